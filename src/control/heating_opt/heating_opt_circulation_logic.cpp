/*
 * Decides in each pass whether a circulation pump runs, from parameters, one input reading and a
 * state the caller keeps between passes. Circulation_Step first updates the demand latch and the
 * switch cycle, then PumpOn combines them with the timer window, so a change takes effect in the
 * same pass. The cycle is forced back to idle while the circulation is disabled, its input is
 * invalid or its variant has no switch.
 */
#include "control/heating_opt/heating_opt_circulation_logic.h"

#include "control/common/switch_thresholds.h"

namespace {

constexpr int32_t Full = 100;
constexpr int32_t NoTemperature = -9999;
constexpr int32_t ShownRunning = 18;
constexpr int32_t ShownPause = 19;

void Enter(CirculationState& Z, int32_t Phase) {
  Z.Phase = Phase;
  Z.Timer = 0;
}

// The demand switch's cycle: a closed switch starts a run (after the delay,
// during which it must stay closed); every run is followed by the pause.
void SwitchCycle(const CirculationParameters& P, const CirculationInputs& E, CirculationState& Z) {
  const bool Closed = E.Input.Value != 0;
  switch (Z.Phase) {
    case CIRCULATION_IDLE:
      if (Closed) Enter(Z, P.Delay == 0 ? CIRCULATION_RUNNING : CIRCULATION_DELAY);
      break;
    case CIRCULATION_RUNNING:
      // With RunTime 180 and a step of 1 the pump is on for 180 passes: the starting one with
      // Timer 0 and those with Timer 1 to 179.
      Z.Timer += E.Step;
      if (Z.Timer >= P.RunTime) Enter(Z, CIRCULATION_PAUSE);
      break;
    case CIRCULATION_PAUSE:
      Z.Timer += E.Step;
      if (Z.Timer >= P.Pause) Enter(Z, CIRCULATION_IDLE);
      break;
    case CIRCULATION_DELAY:
      Z.Timer += E.Step;
      if (!Closed) {
        Enter(Z, CIRCULATION_IDLE);
      } else if (Z.Timer >= P.Delay) {
        Enter(Z, CIRCULATION_RUNNING);
      }
      break;
    default:
      Enter(Z, CIRCULATION_IDLE);
      break;
  }
}

bool PumpOn(const CirculationParameters& P, const CirculationInputs& E, CirculationState& Z) {
  const CirculationModes& M = P.Modes;
  const bool Valid = E.Input.Valid;
  if (M.Timer && !P.TimerOn) {
    // A closed window also drops the latched demand, so the temperature has to ask anew.
    Z.Demand = false;
    return false;
  }
  if (M.Temperature) return Valid && Z.Demand;
  if (M.Switch) return Z.Phase == CIRCULATION_RUNNING && Valid;
  // The timer alone, or no mode at all.
  return true;
}

}  // namespace

CirculationModes Circulation_Modes(int32_t Variante) {
  switch (Variante) {
    case 0:
      return {true, false, false};
    case 1:
      return {false, true, false};
    case 2:
      return {true, true, false};
    case 3:
      return {false, false, true};
    case 4:
      return {false, true, true};
    default:
      // An unknown variant has no mode, and PumpOn answers that with a pump that runs as long as
      // the circulation is enabled.
      return {false, false, false};
  }
}

void Circulation_Step(const CirculationParameters& P, const CirculationInputs& E, CirculationState& Z,
                      CirculationResult& R) {
  R = CirculationResult{};
  if (!P.Enabled) {
    Enter(Z, CIRCULATION_IDLE);
    Z.SetTemperature = NoTemperature;
    R.Status = 6;
    return;
  }
  const Schaltergebnis S = Schwelle_Int(E.Input.Value, P.TEin, P.TAus);
  // When neither result comes back the latch keeps its last value.
  if (S == SCHALTERGEBNIS_EIN) Z.Demand = true;
  if (S == SCHALTERGEBNIS_AUS) Z.Demand = false;
  if (!E.Input.Valid || !P.Modes.Switch) {
    Enter(Z, CIRCULATION_IDLE);
  } else {
    SwitchCycle(P, E, Z);
  }
  if (PumpOn(P, E, Z)) {
    R.Pump = Full;
    Z.SetTemperature = P.Temperature;
    R.Status = 10;
  } else {
    Z.SetTemperature = NoTemperature;
    // Only a variant that reads its input can fail by it: the timer alone
    // binds none.
    const bool UsesInput = P.Modes.Temperature || P.Modes.Switch;
    R.Status = UsesInput && !E.Input.Valid ? 8 : 9;
  }
  if (Z.Phase == CIRCULATION_RUNNING) {
    R.ShownPhase = ShownRunning;
    R.PhaseLeft = P.RunTime - Z.Timer;
  } else if (Z.Phase == CIRCULATION_PAUSE) {
    R.ShownPhase = ShownPause;
    R.PhaseLeft = P.Pause - Z.Timer;
  }
}
