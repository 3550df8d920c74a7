/*
 * Regulates a mixer by pulses and switches a return-flow relay by a temperature difference. Both
 * steps clear the result, update their hysteresis flags in Z, then choose a status, with a sensor
 * fault taking precedence over the normal states. Z must persist between calls.
 */
#include "control/system_opt/system_opt_mixer_logic.h"

#include <algorithm>
#include <cstdlib>

#include "control/common/switch_thresholds.h"

namespace {

void Schalte(uint8_t& Flag, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Flag = 1;
  if (E == SCHALTERGEBNIS_AUS) Flag = 0;
}

constexpr int32_t AnzeigeSommer = 12;

}  // namespace

void Mixer_Step(const MixerParameters& P, const MixerInputs& E, MixerState& Z, MixerResult& R) {
  R = MixerResult{};
  R.Anzeige = P.Enabled ? 0 : ANLAGE_WF_NICHT_AKTIV;
  if (!P.Enabled) {
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  const int32_t Totband = P.Fahrenheit ? 18 : 10, Hysterese = P.Fahrenheit ? 9 : 5;
  const int32_t D = E.Vorlauf.Value - P.TZiel;
  const int32_t A = std::abs(D);
  // Pulsing starts at a deviation of 1.0 K and ends at 0.5 K, so a value of 0.7 K keeps whatever
  // was going on.
  const Schaltergebnis Band = Schwelle_Int(A - Totband, 0, -Hysterese);
  Schalte(Z.AusserhalbTotband, Band);
  if (!E.Vorlauf.Valid) {
    R.Status = ANLAGE_WF_FEHLER;
    return;
  }
  if (Band == SCHALTERGEBNIS_AUS || Z.AusserhalbTotband == 0) {
    R.Status = ANLAGE_WF_AUS;
    return;
  }
  R.Status = ANLAGE_WF_EIN;
  // A deviation of 30 tenths gives 600 / 30 = 20 seconds; 8 tenths would give 75 and is held at
  // 60.
  const int32_t Pause = A == 0 ? 0 : std::clamp(600 / A, 1, 60);
  if (D >= 1) {
    R.Relais1 = {P.Intervall, Pause};
    R.Relais2 = {0, Pause};
    R.Richtung = 2;
  } else if (D < 0) {
    R.Relais2 = {P.Intervall, Pause};
    R.Relais1 = {0, Pause};
    R.Richtung = 1;
  }
}

void ReturnIncrease_Step(const ReturnIncreaseParameters& P, const ReturnIncreaseInputs& E, ReturnIncreaseState& Z,
                         ReturnIncreaseResult& R) {
  R = ReturnIncreaseResult{};
  if (!P.Enabled) {
    R.Status = R.Anzeige = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  Schalte(Z.Differenz, Schwelle_Int(E.Sensor1.Value - E.Sensor2.Value, P.dTEin, P.dTAus));
  Schalte(Z.Sommer, Schwelle_Int(E.Sommer.Value - P.TSommerAus, 0, P.Fahrenheit ? -36 : -20));
  // Without a valid summer reading the lock is lifted, so the difference alone decides.
  if (!E.Sommer.Valid) Z.Sommer = 0;
  if (!E.Sensor1.Valid || !E.Sensor2.Valid) {
    R.Status = ANLAGE_WF_FEHLER;
  } else if (P.OSommerAus && Z.Sommer != 0) {
    R.Status = ANLAGE_WF_AUS;
    R.SommerGesperrt = true;
    R.Anzeige = AnzeigeSommer;
  } else if (Z.Differenz != 0) {
    R.Status = ANLAGE_WF_EIN;
    R.Relay = 100;
  } else {
    R.Status = ANLAGE_WF_AUS;
  }
}
