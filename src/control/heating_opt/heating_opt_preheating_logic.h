// One second of a hot-water preheating (block group 5, class 3), apart from
// the value store and the framework: while hot water is drawn (and, with the
// difference option, the heat source is warm enough) a speed-controlled pump
// starts at its start speed and is stepped up or down every interval to keep
// the hot water below TMax; with the valve option a valve opens while the
// pump runs. Temperatures in 0.1 of the environment's unit, speeds in percent.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

struct PreheatingParameters {
  bool Enabled;       // activation status 10
  bool ODifferenz, OVentil;
  int32_t MinSpeed, MaxSpeed, StartSpeed, StepSize;
  int32_t Interval;   // s between two speed steps
  int32_t TMax, Margin, dTEin, dTAus;
};

struct PreheatingInputs {
  SensorReading HotWater;  // T1
  SensorReading Flow;      // a draw while above 0
  SensorReading Source, Reference;  // T2 and T3 of the difference option
};

// The object memory of one preheating.
struct PreheatingState {
  bool Condition;
  int32_t Speed;
  bool Running;
  int32_t Timer;
};

struct PreheatingResult {
  int32_t Status;  // 6 not enabled, 8 fault, 9 off, 10 pumping
  int32_t Pump;    // percent
  int32_t Valve;   // 0 or 100
};

void Preheating_Step(const PreheatingParameters& P, const PreheatingInputs& E, PreheatingState& Z,
                     PreheatingResult& R);
