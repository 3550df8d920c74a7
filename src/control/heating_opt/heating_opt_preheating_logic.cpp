/*
 * Decides for one second whether a preheating pump runs and how fast. Preheating_Step counts
 * faults, updates the source condition, then either stops the state or lets Regulate step the
 * speed; the outputs follow from the speed left in the state. Speed, timer and condition carry
 * over between calls, so it must run once per second with the same state object.
 */
#include "control/heating_opt/heating_opt_preheating_logic.h"

#include <algorithm>

#include "control/common/switch_thresholds.h"

namespace {

constexpr int32_t Full = 100;

void Stop(PreheatingState& Z) {
  Z.Timer = 0;
  Z.Speed = 0;
  Z.Running = false;
}

int32_t Faults(const PreheatingParameters& P, const PreheatingInputs& E) {
  int32_t N = (E.HotWater.Valid ? 0 : 1) + (E.Flow.Valid ? 0 : 1);
  if (P.ODifferenz) N += (E.Source.Valid ? 0 : 1) + (E.Reference.Valid ? 0 : 1);
  return N;
}

// Without the difference option the source always counts as warm enough.
void Condition(const PreheatingParameters& P, const PreheatingInputs& E, PreheatingState& Z) {
  if (!P.ODifferenz) {
    Z.Condition = true;
  } else if (!E.Source.Valid || !E.Reference.Valid) {
    Z.Condition = false;
  } else {
    // A result that is neither on nor off leaves the condition as it was.
    const Schaltergebnis S = Schwelle_Int(E.Source.Value - E.Reference.Value, P.dTEin, P.dTAus);
    if (S == SCHALTERGEBNIS_EIN) Z.Condition = true;
    if (S == SCHALTERGEBNIS_AUS) Z.Condition = false;
  }
}

// Once per interval: faster while the hot water is well below TMax, slower
// at TMax, held in between.
void Regulate(const PreheatingParameters& P, const PreheatingInputs& E, PreheatingState& Z) {
  if (!Z.Running) {
    Z.Running = true;
    Z.Timer = 1;
    Z.Speed = P.StartSpeed;
    return;
  }
  // Compares the count before the increment: with an interval of 10 the timer starts at 1, and the
  // tenth call after the start changes the speed.
  const int32_t Old = Z.Timer++;
  if (Old < P.Interval) return;
  if (E.HotWater.Value <= P.TMax - P.Margin) {
    Z.Speed = std::min(Z.Speed + P.StepSize, P.MaxSpeed);
  } else if (E.HotWater.Value >= P.TMax) {
    Z.Speed = std::max(Z.Speed - P.StepSize, P.MinSpeed);
  }
  Z.Timer = 1;
}

}  // namespace

void Preheating_Step(const PreheatingParameters& P, const PreheatingInputs& E, PreheatingState& Z,
                     PreheatingResult& R) {
  R = PreheatingResult{};
  if (!P.Enabled) {
    Stop(Z);
    R.Status = 6;
    return;
  }
  const int32_t Fault = Faults(P, E);
  const bool Draw = E.Flow.Valid && E.Flow.Value > 0;
  Condition(P, E, Z);
  if (Fault != 0 || !Draw || !Z.Condition) {
    Stop(Z);
  } else {
    Regulate(P, E, Z);
  }
  if (Z.Speed >= 1) {
    // A start speed of 10 with a minimum of 30 gives 30 here, while the state keeps 10.
    R.Pump = std::min(std::max(Z.Speed, P.MinSpeed), Full);
    R.Valve = P.OVentil ? Full : 0;
  }
  R.Status = Fault != 0 ? 8 : R.Pump > 0 ? 10 : 9;
}
