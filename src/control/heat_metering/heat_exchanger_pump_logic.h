// The heat-exchanger circulation pump: a switch input, debounced every
// 20 ms, runs the pump at its target speed, with an optional run-on and an
// optional rest mode (relay on, speed signal 0) after the switch opened.
// Pure: the binding (heat_exchanger_pump.cpp) reads the input and posts the
// outputs.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

// The 20-ms debounce: a changed raw level restarts a count of two steps; a
// level that stays two further steps becomes the debounced level.
struct SwitchDebounce {
  bool Raw = false;
  bool Level = false;
  int32_t Count = 0;
};
// One 20-ms step; true when the debounced level has just become active.
bool SwitchDebounce_Step(SwitchDebounce& D, bool Raw);

struct PumpParameters {
  bool Enabled = true;
  int32_t TargetSpeed = 100;  // %
  bool RunOn = false;
  int32_t RunOnTime = 5;  // s
  bool Rest = false;
  int32_t RestDuration = 3600;  // s
};

struct PumpInputs {
  SensorReading Switch;  // the switch input, closed when non-zero
  bool Debounced = false;  // the 20-ms debounced level
};

enum : int32_t {
  PUMP_STATE_OFF = 6,
  PUMP_STATE_OVER = 9,
  PUMP_STATE_ON = 10,
};
struct PumpState {
  int32_t Pump = PUMP_STATE_OFF;
  int32_t RunOnCounter = 0;
  int32_t Rest = PUMP_STATE_OFF;
  int32_t RestCounter = 0;
};

// The pump status shown: disabled, input fault, off, on, run-on, rest mode.
enum : int32_t {
  PUMP_DISABLED = 1,
  PUMP_INPUT_FAULT = 2,
  PUMP_OFF = 3,
  PUMP_ON = 4,
  PUMP_RUN_ON = 5,
  PUMP_REST = 6,
};
struct PumpResult {
  int32_t Status = 6;  // the object's: 6 disabled, 8 fault, 9 off, 10 running
  int32_t PumpStatus = PUMP_DISABLED;
  bool SwitchOn = false;
  bool Post = false;  // whether the outputs are posted this second
  int32_t Relay = 0;   // relay A, %
  int32_t Signal = 0;  // the speed signal, %
  int32_t RunOnLeft = 0;   // s, in run-on
  int32_t RestLeft = 0;    // min, in rest mode
};

void Pump_Step(const PumpParameters& P, const PumpInputs& E, PumpState& Z, PumpResult& R);
