// One second of a heat demand (block group 4, class 1), apart from the value
// store and the framework: the demand and its requested temperature, the
// boiler protection, the signal curve with its flow correction, the minimum
// run time and the decision. The block class (heating_demands.cpp) fills
// the parameters from the settings, reads the inputs, runs the step and
// posts the result. Temperatures are in 0.1 of the environment's unit,
// differences in 0.1 K or 0.1 degR.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

enum : int32_t {
  HEAT_DEMAND_OFF = 9,
  HEAT_DEMAND_ON = 10,
};
// The shown target while the signal output is not in use.
constexpr int32_t HEAT_DEMAND_NO_TARGET = 9999;
// What a requesting function posts while it asks nothing (the request
// stays posted with a low priority): no demand.
constexpr int32_t HEAT_DEMAND_NO_REQUEST = -9999;
// What the manual mode "on" requests.
constexpr int32_t HEAT_DEMAND_ON_TEMPERATURE = 1000;

// The settings a demand's step reads, in the environment's unit.
struct HeatDemandParameters {
  bool Aktiviert;       // Aktiviert_Modus non-zero
  int32_t Betriebsart;  // framework mode: 1 automatic, 2 off, 3 minimum, 4 maximum, 5 on
  bool ORelais, OAusgang, ODauer, OVorlauf, OMin, OMax, OMindest;
  int32_t T1, T2, TMin, TMax, dTSoll, Hysterese, IntervallS, SchutzMin, SchutzMax, dTMinMax;
  int32_t U1, U2, UDauer, dVKorrektur, MindestMin;
};

struct HeatDemandInputs {
  SensorReading Request;  // the requests posted on the demand's temperature input
  SensorReading Kessel;   // the boiler sensor
  SensorReading Vorlauf;  // the flow sensor
  uint32_t Now;           // the environment's date and time
};

// The demand's memory between seconds (its object memory).
struct HeatDemandState {
  bool SchutzMin, SchutzMax;
  bool KorrekturLaeuft;
  int32_t Korrektur;
  int32_t IntervallRestMs;
  int32_t Ausgabe;
  int32_t Ziel;
  bool Aktiv;
  uint32_t Einschaltzeit;
  uint32_t DauerMs;
  uint32_t LetzteEinschaltzeit, LetzteDauerMs;
  bool LetzteGueltig;
  int32_t MindestRestMs;
};

struct HeatDemandResult {
  int32_t Relay;    // the relay actuator's value: 0 or 100
  int32_t Signal;   // the signal output actuator's value, 0..100
  int32_t Status;   // HEAT_DEMAND_OFF or HEAT_DEMAND_ON
  int32_t Ziel;     // the shown target temperature
  int32_t DauerMin; // minutes of the present activation
  // What the status shown beside the status needs.
  bool SchutzMin, SchutzMax;
  bool MinimumRunning;
};

void HeatDemand_Step(const HeatDemandParameters& P, const HeatDemandInputs& E, HeatDemandState& Z,
                     HeatDemandResult& R);
