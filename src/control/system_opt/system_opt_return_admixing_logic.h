// One second of the return admixing (system optional function, class 11),
// apart from the value store and the framework: a mixer motor on two relays
// holds the temperature at Sensor3 at a target (Sensor2 plus a nominal
// difference, or for internal heating circuits the highest flow set point of
// the active circuits plus it), never above a maximum boiler return, while
// Sensor1 is warmer than Sensor2 by the switch-on difference. For external
// circuits the mixer's position is estimated from the pulses sent, and it is
// driven fully closed once a day to adjust that estimate.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"
#include "control/system_opt/system_opt_heat_transfer_logic.h"

constexpr int32_t RL_BEIMISCHUNG_NIE = 0xFFFF;  // no adjustment time
constexpr int32_t RL_BEIMISCHUNG_KEIN_SOLL = -9999;

enum : uint8_t {
  RL_PHASE_KEINE = 0,
  RL_PHASE_FEHLER = 1,
  RL_PHASE_JUSTIERUNG = 2,
  RL_PHASE_ZU = 3,
  RL_PHASE_DETEKTION = 4,
  RL_PHASE_REGELUNG = 5,
};

struct ReturnAdmixingParameters {
  bool Enabled, Fahrenheit;
  bool Intern;               // internal heating circuits (else external)
  int32_t AktiveKreise;      // internal circuits of the mask that are active
  int32_t HoechsterSoll;     // their highest flow set point; RL_BEIMISCHUNG_KEIN_SOLL for none
  int32_t dTEin, dTAus, dTSoll, TMax;
  int32_t Laufzeit, Stellzeit;   // mixer run time and pulse, seconds
  int32_t Justierzeit;           // minute of the day; RL_BEIMISCHUNG_NIE for none
  int32_t Detektionswinkel;      // percent of the run time
};

struct ReturnAdmixingInputs {
  SensorReading T1, T2, T3;
  int32_t Tageszeit;  // minute of the day
};

// The function's memory between seconds (it fits the slot's object data).
struct ReturnAdmixingState {
  uint8_t Aktiviert;
  uint8_t DifferenzEin, UeberMaximum, Beimischen, Detektion, JustierzeitGesehen, Justiert, Justierung;
  uint8_t Totband, Schliessen, Phase;
  int16_t T1, T3, T2;
  int16_t Zyklus;
  int16_t Auf, Zu;  // estimated open and closed position, seconds
  int16_t Relais1Ein, Relais1Aus, Relais2Ein, Relais2Aus;
  int16_t Ziel;
};

struct ReturnAdmixingResult {
  int32_t Status, Anzeige;
  int32_t Phase;     // the shown phase: 31 adjusting, 27 closed, 26 detecting, else 0
  int32_t Richtung;  // 1 Relais1 (open) pulsing, 2 Relais2 (close), else 0
  Pulse Relais1, Relais2;
};

void ReturnAdmixing_Step(const ReturnAdmixingParameters& P, const ReturnAdmixingInputs& E, ReturnAdmixingState& Z,
                         ReturnAdmixingResult& R);
