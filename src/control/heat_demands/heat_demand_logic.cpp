/*
 * Turns one second's settings and readings into relay, signal and status in a fixed order:
 * request, boiler protection, signal curve, minimum run time, decision. What must outlast a call
 * sits in the caller's HeatDemandState, so each demand needs its own. The minimum run time still
 * has to see the previous call's Aktiv flag, which is why the decision that updates it comes last.
 */
#include "control/heat_demands/heat_demand_logic.h"

#include <algorithm>

#include "control/common/switch_thresholds.h"
#include "framework/zcc_io_data.h"

namespace {

// Timers advance by this much per call, not by the clock in E.Now, so a demand must be stepped
// exactly once a second.
constexpr int32_t StepMs = 1000;

// Keeps a flag by the result of a switch rule.
void Keep(bool& Flag, Schaltergebnis E) {
  // Any other result leaves the flag alone, which gives the hysteresis its memory.
  if (E == SCHALTERGEBNIS_EIN) Flag = true;
  if (E == SCHALTERGEBNIS_AUS) Flag = false;
}

// Demand and requested temperature: the requests of the heating functions
// on the temperature input, then the manual mode.
void Demand(const HeatDemandParameters& P, const HeatDemandInputs& E, int32_t& D, int32_t& T) {
  // A function that released its request still posts its marker: that asks
  // for nothing, else every released request would run the boiler.
  const bool Asked = E.Request.Valid && E.Request.Value > HEAT_DEMAND_NO_REQUEST;
  D = Asked ? 1 : 0;
  T = Asked ? E.Request.Value : 0;
  switch (P.Betriebsart) {
    case ZCC_BETRIEBSART_AUS:
      D = 0;
      T = 0;
      break;
    case ZCC_BETRIEBSART_MINIMUM:
      D = 1;
      T = P.TMin;
      break;
    case ZCC_BETRIEBSART_MAXIMUM:
      D = 1;
      T = P.TMax;
      break;
    case ZCC_BETRIEBSART_EIN:
      D = 1;
      T = HEAT_DEMAND_ON_TEMPERATURE;
      break;
    default:
      break;
  }
}

// Boiler protection, with the relay only.
void BoilerProtection(const HeatDemandParameters& P, const HeatDemandInputs& E, HeatDemandState& Z) {
  // Cleared flags keep an old protection state from forcing or blocking a demand that has no
  // relay.
  if (!P.ORelais) {
    Z.SchutzMin = Z.SchutzMax = false;
    return;
  }
  if (P.OMin && E.Kessel.Valid) {
    Keep(Z.SchutzMin, Schwelle_Int(E.Kessel.Value - P.SchutzMin, 0, P.dTMinMax));
  } else {
    // A failed sensor ends the protection too, instead of freezing its last state.
    Z.SchutzMin = false;
  }
  if (P.OMax && E.Kessel.Valid) {
    Keep(Z.SchutzMax, Schwelle_Int(E.Kessel.Value - P.SchutzMax, 0, -P.dTMinMax));
  } else {
    Z.SchutzMax = false;
  }
}

// The signal curve with its flow correction: the signal V, the permanent
// signal and the shown target.
struct Signal {
  int32_t V = 0;
  int32_t Permanent = 0;
  int32_t Shown = HEAT_DEMAND_NO_TARGET;
};
Signal SignalCurve(const HeatDemandParameters& P, const HeatDemandInputs& E, HeatDemandState& Z, int32_t T) {
  Signal S;
  const int32_t Intervall = std::max<int32_t>(0, P.IntervallS) * 1000;
  if (!P.OAusgang) {
    Z.Korrektur = 0;
    Z.IntervallRestMs = Intervall;
    return S;
  }
  int32_t Ziel = 0;
  if (T > 0) {
    // std::clamp needs ordered bounds, so swapped TMin and TMax settings are sorted first.
    Ziel = std::clamp(T + P.dTSoll, std::min(P.TMin, P.TMax), std::max(P.TMin, P.TMax));
    // Multiplying before dividing keeps the integer precision: with T1 300, T2 800, U1 20, U2 100,
    // a target of 550 gives 20 + 250 * 80 / 500 = 60. Equal temperatures would divide by zero.
    S.V = P.T2 == P.T1 ? P.U1 : P.U1 + (Ziel - P.T1) * (P.U2 - P.U1) / (P.T2 - P.T1);
  }
  if (P.OVorlauf) {
    if (!Z.KorrekturLaeuft) {
      Z.KorrekturLaeuft = true;
      Z.Korrektur = 0;
    }
    Z.IntervallRestMs = std::max(0, Z.IntervallRestMs - StepMs);
    if (Z.IntervallRestMs == 0) {
      Z.IntervallRestMs = Intervall;
      if (E.Vorlauf.Valid) {
        const Schaltergebnis Flow = Schwelle_Int(E.Vorlauf.Value - Ziel, -P.Hysterese, P.Hysterese);
        // The limit is tested before the step, so the sum may pass it once: curve 90, correction
        // 10 and step 5 make 105, which the clamp below cuts to 100.
        if (Flow == SCHALTERGEBNIS_EIN && S.V + Z.Korrektur <= 100) Z.Korrektur += P.dVKorrektur;
        if (Flow == SCHALTERGEBNIS_AUS && S.V + Z.Korrektur >= 0) Z.Korrektur -= P.dVKorrektur;
      }
    }
    S.V = std::clamp(S.V + Z.Korrektur, 0, 100);
  } else {
    Z.KorrekturLaeuft = false;
    Z.Korrektur = 0;
    Z.IntervallRestMs = Intervall;
  }
  S.Shown = T > 0 ? Ziel : T;
  S.Permanent = P.ODauer ? P.UDauer : 0;
  return S;
}

// The minimum run time holds a started demand at its last output.
void MinimumRunTime(const HeatDemandParameters& P, HeatDemandState& Z, int32_t& D, int32_t& V) {
  if (!P.OMindest) {
    Z.MindestRestMs = 0;
    return;
  }
  Z.MindestRestMs = std::max(0, Z.MindestRestMs - StepMs);
  if (D == 1) Z.Ausgabe = V;
  // Aktiv is still last second's, so this loads the time only at a start. It follows the countdown
  // so that the first second is not lost: 5 minutes hold for 300 calls.
  if (!Z.Aktiv && D == 1) Z.MindestRestMs = std::max(0, P.MindestMin) * 60000;
  if (Z.MindestRestMs > 0) {
    D = 1;
    V = Z.Ausgabe;
  }
}

}  // namespace

void HeatDemand_Step(const HeatDemandParameters& P, const HeatDemandInputs& E, HeatDemandState& Z,
                     HeatDemandResult& R) {
  int32_t D = 0, T = 0;
  Demand(P, E, D, T);
  BoilerProtection(P, E, Z);
  const Signal S = SignalCurve(P, E, Z, T);
  int32_t V = S.V;
  MinimumRunTime(P, Z, D, V);

  R = HeatDemandResult{};
  // Maximum protection and deactivation beat everything, even a running minimum time; minimum
  // protection switches on without a demand.
  const bool On = !(Z.SchutzMax || !P.Aktiviert) && (Z.SchutzMin || D == 1);
  if (On) {
    if (!Z.Aktiv) {
      Z.Einschaltzeit = E.Now;
      Z.DauerMs = 0;
    }
    Z.Aktiv = true;
    Z.DauerMs += StepMs;
    R.Relay = 100;
    R.Signal = std::max(S.Permanent, V);
    R.Status = HEAT_DEMAND_ON;
  } else {
    // The next start begins from the plain curve.
    Z.Korrektur = 0;
    if (Z.Aktiv) {
      Z.LetzteEinschaltzeit = Z.Einschaltzeit;
      Z.LetzteDauerMs = Z.DauerMs;
      Z.LetzteGueltig = true;
    }
    Z.Aktiv = false;
    // The permanent signal stays on the output while the demand is off.
    R.Signal = std::max(S.Permanent, 0);
    R.Status = HEAT_DEMAND_OFF;
  }
  R.Signal = std::clamp(R.Signal, 0, 100);
  Z.Ziel = S.Shown;
  R.Ziel = S.Shown;
  // DauerMs is cleared only at the next start, so the last activation's minutes remain readable
  // while off.
  R.DauerMin = static_cast<int32_t>(Z.DauerMs / 60000);
  R.SchutzMin = Z.SchutzMin;
  R.SchutzMax = Z.SchutzMax;
  R.MinimumRunning = Z.MindestRestMs > 0;
}
