/*
 * Decides for three heat-moving functions whether a pump or relay runs, and for two of them how
 * fast, from the parameters and readings passed in. Threshold comparisons turn temperatures into
 * on/off flags, which live in the caller's state Z and must survive between calls, because a
 * reading between two levels leaves its flag as it was. Each result is cleared first, so a path
 * that only sets a status leaves the relay or pump at 0. Nothing is switched here; the caller
 * applies R.
 */
#include "control/system_opt/system_opt_heat_transfer_logic.h"

#include <algorithm>

#include "control/common/switch_thresholds.h"
// The speed steps use the framework's division with hysteresis, a pure
// function of its arguments.
#include "framework/zcc_io.h"

namespace {

// A result that is neither of the two leaves Flag alone, which holds the state inside a hysteresis
// band.
void Schalte(uint8_t& Flag, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Flag = 1;
  if (E == SCHALTERGEBNIS_AUS) Flag = 0;
}

int32_t Stufen(int32_t Wert, int32_t Anstieg, int32_t& Vorher) {
  return Zcc_DividiereMitHysterese(Wert, Anstieg, &Vorher);
}

// Only the top is capped: a minimum of 30 with 80 steps gives 100, not 110.
int32_t Drehzahl(int32_t Minimum, int32_t Stufen) { return std::min(Minimum + Stufen, 100); }

}  // namespace

int32_t AnlageWf_Anzeige(bool Enabled, int32_t Timer) {
  if (!Enabled) return ANLAGE_WF_NICHT_AKTIV;
  return Timer == ANLAGE_WF_AUS ? ANLAGE_WF_ANZEIGE_SCHALTUHR : 0;
}

void BoilerLoading_Step(const BoilerLoadingParameters& P, const BoilerLoadingInputs& E, BoilerLoadingState& Z,
                        BoilerLoadingResult& R) {
  R = BoilerLoadingResult{};
  R.Anzeige = AnlageWf_Anzeige(P.Enabled, P.Timer);
  if (!P.Enabled) {
    Z = BoilerLoadingState{};
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  // The switch-on level lies below the switch-off level: a demand starts at
  // or below the one and ends at or above the other.
  Schalte(Z.Bedarf1, Schwelle_Int(E.Oben.Value, P.TEin, P.TAus));
  Schalte(Z.Bedarf2, Schwelle_Int(E.Unten.Value, P.TEin, P.TAus));
  // The flags were already updated from these readings, so a fault wipes them along with a running
  // load.
  if (!E.Oben.Valid || !E.Unten.Valid) {
    Z = BoilerLoadingState{};
    R.Status = ANLAGE_WF_FEHLER;
    return;
  }
  if (P.Timer == ANLAGE_WF_AUS) {
    Z = BoilerLoadingState{};
    R.Status = ANLAGE_WF_AUS;
    return;
  }
  // Both demands start a load and only the loss of both ends it. With TEin 500 and TAus 600, 480
  // above and 450 below start it; at 610 above and 550 below Bedarf2 still stands and loading goes
  // on until the lower sensor reaches 600.
  if (Z.Bedarf1 != 0 && Z.Bedarf2 != 0) {
    Z.Laden = 255;
  } else if (Z.Bedarf1 == 0 && Z.Bedarf2 == 0) {
    Z.Laden = 0;
  }
  R.Status = Z.Laden != 0 ? ANLAGE_WF_EIN : ANLAGE_WF_AUS;
  R.Relay = Z.Laden != 0 ? 100 : 0;
}

void HeatExchange_Step(const HeatExchangeParameters& P, const HeatExchangeInputs& E, HeatExchangeState& Z,
                       HeatExchangeResult& R) {
  R = HeatExchangeResult{};
  R.Anzeige = AnlageWf_Anzeige(P.Enabled, P.Timer);
  if (!P.Enabled) {
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  const int32_t T1 = E.Quelle.Value, T2 = E.Senke.Value;
  // Shifting by the limit puts the on level at the limit and the off level HMinMax below it: TMin
  // 600 with HMinMax 50 sets the flag at 600 and drops it at 550.
  Schalte(Z.QuelleMinimum, Schwelle_Int(T1 - P.TMin, 0, -P.HMinMax));
  Schalte(Z.SenkeMaximum, Schwelle_Int(T2 - P.TMax, 0, -P.HMinMax));
  Schalte(Z.Differenz, Schwelle_Int(T1 - T2, P.dTEin, P.dTAus));
  // With the flags cleared, the exchange has to pass its switch-on levels afresh once the timer
  // window opens.
  if (P.Timer == ANLAGE_WF_AUS) Z.QuelleMinimum = Z.SenkeMaximum = Z.Differenz = 0;
  // The steps are updated even while the exchange is off, so their hysteresis memory follows the
  // temperatures.
  const int32_t S = Stufen(T1 - T2 - P.dTSoll, P.Anstieg, Z.Drehzahlstufen);
  if (!E.Quelle.Valid || !E.Senke.Valid) {
    R.Status = ANLAGE_WF_FEHLER;
  } else if (Z.QuelleMinimum == 0 || Z.SenkeMaximum != 0 || Z.Differenz == 0 || P.Timer == ANLAGE_WF_AUS) {
    R.Status = ANLAGE_WF_AUS;
  } else {
    R.Status = ANLAGE_WF_EIN;
    R.Relay = Drehzahl(P.MinDrehzahl, S);
    R.Differenz = T1 - T2;
  }
}

void SolidFuelBoiler_Step(const SolidFuelBoilerParameters& P, const SolidFuelBoilerInputs& E, SolidFuelBoilerState& Z,
                          SolidFuelBoilerResult& R) {
  R = SolidFuelBoilerResult{};
  R.Anzeige = P.Enabled ? 0 : ANLAGE_WF_NICHT_AKTIV;
  if (!P.Enabled) {
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  const bool F = P.Fahrenheit;
  // Tenths of a degree: 90 degR tenths equal 50 K tenths, and 36 equal 20.
  const int32_t HGrenze = F ? 90 : 50, HZiel = F ? 36 : 20;
  const int32_t T1 = E.Kessel.Value, T2 = E.Speicher.Value;
  Schalte(Z.KesselMinimum, Schwelle_Int(T1 - P.TMin, 0, -HGrenze));
  Schalte(Z.SpeicherMaximum, Schwelle_Int(T2 - P.TMax, 0, -HGrenze));
  Schalte(Z.Differenz, Schwelle_Int(T1 - T2, P.dTEin, P.dTAus));

  // Speed: with the target option the pump runs at its minimum until the
  // boiler reaches its target, then rises with the excess.
  int32_t S = 0;
  if (P.OZieltemperatur && E.Ziel.Valid) {
    Schalte(Z.ZielErreicht, Schwelle_Int(E.Ziel.Value - P.TZiel, 0, -HZiel));
    if (Z.ZielErreicht != 0) {
      S = Stufen(E.Ziel.Value - P.TZiel, P.Anstieg, Z.Drehzahlstufen);
    } else {
      Z.Drehzahlstufen = 0;
    }
  } else {
    // Counts the target as reached, so if its sensor becomes usable later, speed control goes on
    // unless the reading is 2 K below TZiel.
    Z.ZielErreicht = 1;
    S = Stufen(T1 - T2 - P.dTSoll, P.Anstieg, Z.Drehzahlstufen);
  }

  if (!E.Kessel.Valid || !E.Speicher.Valid) {
    R.Status = ANLAGE_WF_FEHLER;
  } else if (Z.KesselMinimum != 0 && Z.Differenz != 0 && Z.SpeicherMaximum == 0) {
    R.Status = ANLAGE_WF_EIN;
    R.Pumpe = Drehzahl(P.MinDrehzahl, S);
  } else {
    R.Status = ANLAGE_WF_AUS;
  }

  // The mixer holds the boiler's return above its minimum.
  const int32_t Y = E.Mischer.Value - P.TMin;
  // The mixer does not depend on the pump's status. It rests when the store is full or the return
  // is 10 K or more below TMin.
  if (!P.OMischer || !E.Mischer.Valid || Z.SpeicherMaximum != 0 || Y <= (F ? -180 : -100)) return;
  if (Y <= P.MischerZu) {
    R.Zu = {P.MischerIntervall, P.MischerIntervall};
    R.Richtung = 2;
  } else if (Y >= P.MischerAuf) {
    // The pause shrinks as the return gets warmer: at Y equal to MischerAuf it is 600 / 10 = 60
    // seconds, 10 K higher 600 / 110 = 5.
    const int32_t Teiler = std::max(Y - P.MischerAuf + (F ? 18 : 10), 1);
    R.Auf = {P.MischerIntervall, 600 / Teiler};
    R.Richtung = 1;
  }
}
