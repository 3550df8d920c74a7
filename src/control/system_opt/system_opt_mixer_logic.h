// One second of the mixer (class 2) and of the return-flow increase (class
// 8) of the system optional functions, apart from the value store and the
// framework. The mixer holds a flow temperature at its target by pulsing one
// of two relays, with pauses that shorten as the deviation grows; the
// return-flow increase switches one relay by the difference of two sensors,
// optionally off in summer by a third. Temperatures in 0.1 of the
// environment's unit.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"
#include "control/system_opt/system_opt_heat_transfer_logic.h"

// ---- Mixer.
struct MixerParameters {
  bool Enabled;
  bool Fahrenheit;  // the fixed dead band and its hysteresis in the environment's unit
  int32_t TZiel;
  int32_t Intervall;  // pulse length, seconds
};
struct MixerInputs {
  SensorReading Vorlauf;
};
struct MixerState {
  uint8_t AusserhalbTotband;
};
struct MixerResult {
  int32_t Status, Anzeige;
  Pulse Relais1, Relais2;  // Relais1 pulses while too warm, Relais2 while too cold
  int32_t Richtung;        // 0 none, 1 Relais2 pulsing, 2 Relais1 pulsing
};
void Mixer_Step(const MixerParameters& P, const MixerInputs& E, MixerState& Z, MixerResult& R);

// ---- Return-flow increase.
struct ReturnIncreaseParameters {
  bool Enabled;
  bool Fahrenheit;
  bool OSommerAus;
  int32_t dTEin, dTAus, TSommerAus;
};
struct ReturnIncreaseInputs {
  SensorReading Sensor1, Sensor2, Sommer;
};
struct ReturnIncreaseState {
  uint8_t Differenz, Sommer;
};
struct ReturnIncreaseResult {
  int32_t Status, Relay, Anzeige;
  bool SommerGesperrt;
};
void ReturnIncrease_Step(const ReturnIncreaseParameters& P, const ReturnIncreaseInputs& E, ReturnIncreaseState& Z,
                         ReturnIncreaseResult& R);
