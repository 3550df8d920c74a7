// One second of a thermal disinfection (block group 5, class 1), apart from
// the value store and the framework: within a monitoring period the store
// must have been held at or above the monitoring temperature for the
// duration; if it was not, the store is heated (the after-heating relay with
// a set temperature on its temperature actuator, and the circulation relay)
// until it has been held for the duration, or until the abort period is over.
// Temperatures in 0.1 of the environment's unit, times in seconds.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

enum : int32_t {
  DISINFECTION_START = 0,
  DISINFECTION_MONITORING = 1,
  DISINFECTION_WAITING = 2,
  DISINFECTION_HEATING = 3,
  DISINFECTION_DONE = 4,
};
// The phase codes the write-back turns into the shown phase.
enum : int32_t {
  DISINFECTION_CODE_NONE = 0,
  DISINFECTION_CODE_MONITORING = 1,
  DISINFECTION_CODE_HEATING = 2,
  DISINFECTION_CODE_WAITING = 3,
};
// Event bits of a second.
constexpr int32_t DISINFECTION_EVENT_SUCCESS = 1;
constexpr int32_t DISINFECTION_EVENT_ABORTED = 2;
// What the temperature actuator gets while nothing is asked.
constexpr int32_t DISINFECTION_NO_TEMPERATURE = -9999;
constexpr int32_t MINUTES_PER_DAY = 1440;

struct DisinfectionParameters {
  bool MayRun;     // the shared switch-off conditions passed
  bool OStartzeit, OAbbruch;
  int32_t Period;     // monitoring period, s
  int32_t Duration;   // s at or above the monitoring temperature
  int32_t AbortTime;  // s of heating before it is given up
  int32_t dTEin, dTAus, TUeberwachung;
  int32_t Startzeit;     // minute of the day
  int32_t Temperature;   // the heating's set temperature (100.0 degC or 212.0 degF)
};

struct DisinfectionInputs {
  SensorReading Store;
  int32_t MinuteOfDay;
  int32_t Step;  // seconds of this pass (the environment's step word)
};

// The object memory of one disinfection.
struct DisinfectionState {
  int32_t Phase;
  bool Demand;
  int32_t PhaseTime;  // s since the phase began
  int32_t Held;       // s continuously at or above the monitoring temperature
  int32_t AbortTime;  // s of heating counted against the abort period
};

struct DisinfectionResult {
  int32_t Status;  // 6 may not run, 8 fault, 9 not heating, 10 heating
  int32_t Circulation, AfterHeating;  // 0 or 100
  int32_t Temperature;                // the temperature actuator's request
  int32_t TemperaturePriority;        // 75 while asked, else 85
  int32_t PhaseCode;
  int32_t Minutes;    // minutes left of the phase
  int32_t AbortLeft;  // s of heating left before the abort
  int32_t Events;     // DISINFECTION_EVENT_...
};

void Disinfection_Step(const DisinfectionParameters& P, const DisinfectionInputs& E, DisinfectionState& Z,
                       DisinfectionResult& R);
