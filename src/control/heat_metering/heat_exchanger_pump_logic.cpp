/*
 * Decides the pump's state by precedence: closed switch, run-on, rest mode, off. On arms the two
 * later phases and clears their counters; each then counts one per call until it is over.
 */
#include "control/heat_metering/heat_exchanger_pump_logic.h"

namespace {

constexpr int32_t DebounceSteps = 2;

void On(const PumpParameters& P, PumpState& Z, PumpResult& R) {
  Z.Pump = P.RunOn ? PUMP_STATE_ON : PUMP_STATE_OFF;
  Z.RunOnCounter = 0;
  Z.Rest = P.Rest ? PUMP_STATE_ON : PUMP_STATE_OFF;
  Z.RestCounter = 0;
  R.PumpStatus = PUMP_ON;
  R.SwitchOn = true;
  R.Status = 10;
  R.Relay = 100;
  R.Signal = P.TargetSpeed;
}

// After the switch opened: the run-on first, then the rest mode; true while
// either still runs.
bool RunOn(const PumpParameters& P, PumpState& Z, PumpResult& R) {
  if (!P.RunOn || Z.Pump != PUMP_STATE_ON) return false;
  // With a RunOnTime of 3, three calls show 2, 1 and 0 left; the fourth ends the phase and lets
  // Rest start in that same call.
  if (Z.RunOnCounter >= P.RunOnTime) {
    Z.Pump = PUMP_STATE_OVER;
    return false;
  }
  ++Z.RunOnCounter;
  R.PumpStatus = PUMP_RUN_ON;
  R.RunOnLeft = P.RunOnTime - Z.RunOnCounter;
  R.Status = 10;
  R.Relay = 100;
  R.Signal = P.TargetSpeed;
  return true;
}

bool Rest(const PumpParameters& P, PumpState& Z, PumpResult& R) {
  if (!P.Rest || Z.Rest != PUMP_STATE_ON) return false;
  if (Z.RestCounter >= P.RestDuration) {
    Z.Rest = PUMP_STATE_OVER;
    return false;
  }
  ++Z.RestCounter;
  R.PumpStatus = PUMP_REST;
  // Rounds up: 61 steps left show 2, 60 show 1.
  R.RestLeft = (P.RestDuration - Z.RestCounter + 59) / 60;
  R.Status = 9;
  R.Relay = 100;
  R.Signal = 0;
  return true;
}

}  // namespace

bool SwitchDebounce_Step(SwitchDebounce& D, bool Raw) {
  if (Raw != D.Raw) {
    D.Raw = Raw;
    D.Count = DebounceSteps;
    return false;
  }
  if (D.Count == 0) return false;
  // A change is accepted on the third equal sample; a bounce back restarts the count and ends
  // without a report.
  if (--D.Count != 0 || D.Level == Raw) return false;
  D.Level = Raw;
  return Raw;
}

void Pump_Step(const PumpParameters& P, const PumpInputs& E, PumpState& Z, PumpResult& R) {
  R = PumpResult{};
  if (!P.Enabled) return;
  R.Post = true;
  // An invalid switch counts as open even when debounced on, but a run-on or rest already armed
  // continues.
  const bool S = E.Switch.Valid && (E.Switch.Value != 0 || E.Debounced);
  if (S) {
    On(P, Z, R);
    return;
  }
  if (RunOn(P, Z, R) || Rest(P, Z, R)) return;
  R.PumpStatus = E.Switch.Valid ? PUMP_OFF : PUMP_INPUT_FAULT;
  R.Status = E.Switch.Valid ? 9 : 8;
}
