// One second of a thermal hot-water heating (block group 5, class 2), apart
// from the value store and the framework: the after-heating relay with a set
// temperature on its temperature actuator switches on when the store falls to
// TEin and off at TAus (with two sensors: on when both are at or below TEin,
// off once both are at or above TAus), optionally within the weekly timer,
// optionally started by hand through a switch input, with a load pump and
// its run-on. Another heat source (the sun, a solid-fuel boiler) only keeps
// a new heating from starting. Temperatures in 0.1 of the environment's unit.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

enum : int32_t {
  HOT_WATER_OFF = 0,
  HOT_WATER_HEATING = 1,
  HOT_WATER_RUN_ON = 3,
};

struct HotWaterParameters {
  bool MayRun;        // the shared switch-off conditions passed
  bool OtherSource;   // the sun or a solid-fuel boiler supplies the store
  bool TimerOn;       // within the weekly timer (always without the timer option)
  bool OLadepumpe, ONachlaufzeit, TwoSensors, OManuell;
  int32_t RunOn;      // s of the load pump's run-on
  int32_t TEin, TAus;
  int32_t Temperature;  // the set temperature (100.0 degC or 212.0 degF)
};

struct HotWaterInputs {
  SensorReading T1, T2, Switch;
};

// The object memory of one hot-water heating.
struct HotWaterState {
  bool Demand1, Demand2;
  bool SwitchSeen;
  int32_t LastSwitch;
  int32_t Phase;
  int32_t Timer;  // s of the heating or of the run-on
};

struct HotWaterResult {
  int32_t Status;  // 6 may not run, 8 fault, 9 off, 10 heating or running on
  int32_t AfterHeating, LoadPump;  // 0 or 100
  int32_t Temperature;             // the temperature actuator's request (-9999 none)
  int32_t TemperaturePriority;
  int32_t Phase, Timer;
  int32_t RunOnLeft;  // s of the run-on left, 0 outside it
};

void HotWater_Step(const HotWaterParameters& P, const HotWaterInputs& E, HotWaterState& Z, HotWaterResult& R);
