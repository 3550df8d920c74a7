// One second of a hot-water circulation (block group 5, class 4), apart from
// the value store and the framework: the pump runs by one of five variants,
// by a return temperature, by its weekly timer, by both, by a demand switch,
// or by a demand switch within the weekly timer. A demand switch starts a run
// (after an optional delay during which it must stay closed) that is always
// followed by a pause. Temperatures in 0.1 of the environment's unit.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

enum : int32_t {
  CIRCULATION_IDLE = 0,
  CIRCULATION_RUNNING = 1,
  CIRCULATION_PAUSE = 2,
  CIRCULATION_DELAY = 3,
};

// The modes a variant (Zirkulation_Variante) runs in.
struct CirculationModes {
  bool Temperature, Timer, Switch;
};
CirculationModes Circulation_Modes(int32_t Variante);

struct CirculationParameters {
  bool Enabled;  // activation status 10
  CirculationModes Modes;
  bool TimerOn;  // the weekly timer's window is open
  int32_t TEin, TAus;
  int32_t RunTime, Pause, Delay;  // s
  int32_t Temperature;            // the set temperature while the pump runs
};

struct CirculationInputs {
  SensorReading Input;  // the return temperature or the demand switch
  int32_t Step;         // seconds of this pass
};

// The object memory of one circulation.
struct CirculationState {
  int32_t SetTemperature;
  bool Demand;
  int32_t Phase;
  int32_t Timer;
};

struct CirculationResult {
  int32_t Status;  // 6 not enabled, 8 fault, 9 off, 10 pumping
  int32_t Pump;    // 0 or 100
  int32_t ShownPhase, PhaseLeft;  // 18 running, 19 pause and the seconds left; else 0
};

void Circulation_Step(const CirculationParameters& P, const CirculationInputs& E, CirculationState& Z,
                      CirculationResult& R);
