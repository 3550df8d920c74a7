/*
 * Computes the pump raise and the relay demands purely from the parameters and readings passed in.
 * Each step first sets its result to not active and 0, which is what a disabled function returns.
 * Zieltemperatur_VorKlasse has to run before the steps of a pass, or the run flag of an earlier
 * pass would remain. The memory for the hysteresis (Vorher, UeberGrenze, UeberMaximum) lies in the
 * caller's records and must last between passes.
 */
#include "control/solar_opt/solar_opt_store_logic.h"

#include <algorithm>

// The framework's pure division with hysteresis; nothing else of it.
#include "framework/zcc_io.h"

// ---- Target temperature.

void Zieltemperatur_VorKlasse(ZieltemperaturKlasse& K) { K.Z.GelaufenDiesenDurchlauf = 0; }

void Zieltemperatur_Step(const ZieltemperaturParameters& P, SensorReading T, ZieltemperaturKlasse& K,
                         ZieltemperaturResult& R) {
  R = ZieltemperaturResult{SOLAR_WF_NICHT_AKTIV, 0};
  if (!P.Enabled) return;
  K.Z.GelaufenDiesenDurchlauf = 0xFF;
  K.Z.SensorFehler = T.Valid ? 0 : 1;
  // A rise of 0 or less gives no raise (the division never divides by it).
  const int32_t Anhebung = Zcc_DividiereMitHysterese(T.Value - P.Ziel, P.Anstieg, &K.Vorher);
  // A sensor below the target would give a negative raise; it becomes 0, and the upper bound keeps
  // the narrowing to 16 bits from wrapping.
  K.Z.Anhebung = static_cast<int16_t>(std::clamp<int32_t>(Anhebung, 0, INT16_MAX));
  R.Status = T.Valid ? SOLAR_WF_AKTIV : SOLAR_WF_FEHLER;
  R.dTZiel = T.Value - P.Ziel;
}

// ---- After-heating suppression and parallel relay.

void StoreRelay_Step(const StoreRelayParameters& P, bool HatDaten, uint8_t Geladen, StoreRelayResult& R) {
  R = StoreRelayResult{SOLAR_WF_NICHT_AKTIV, 0};
  if (!P.Enabled) return;
  const bool Ein = HatDaten && (P.SpeicherMaske & Geladen) != 0;
  R.Relais = Ein ? 100 : 0;
  R.Status = Ein ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
}

// ---- Excess heat.

void Ueberwaerme_Step(const UeberwaermeParameters& P, const UeberwaermeInputs& E, UeberwaermeDaten& D,
                      UeberwaermeResult& R) {
  R = UeberwaermeResult{SOLAR_WF_NICHT_AKTIV, 0};
  if (!P.Enabled) {
    D.Kopf.Maske = 0;
    return;
  }
  // With TKolMax 1200, dTVentil 100 and Hysterese 50 the variant switches at 1100 and releases
  // once the collector is 50 below that.
  const int32_t Grenze = P.Variante ? P.TKolMax - P.dTVentil : P.TKolMax;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t B = SolarWf_Bit(C + 1);
    // Fields outside the mask keep their old bits; Frei leaves them out below.
    if ((P.KollektorMaske & B) == 0) continue;
    const int32_t Tk = E.Kollektor[C].Value;
    SolarWf_Wende(D.UeberGrenze, B, Schwelle_Int(Tk - Grenze, 0, -P.Hysterese));
    SolarWf_Wende(D.UeberMaximum, B, Schwelle_Int(Tk - P.TKolMax, 0, -P.Hysterese));
  }
  const auto Frei = static_cast<uint8_t>(P.KollektorMaske & ~E.Markiert);
  const bool Ein = E.FreieSpeicher == 0 && (Frei & D.UeberGrenze) != 0;
  R.Relais = Ein ? 100 : 0;
  R.Status = Ein ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
  // The valve waits for the full maximum, so in the variant the relay can come on first.
  D.Kopf.Maske = P.Variante && E.FreieSpeicher == 0 ? static_cast<uint8_t>(Frei & D.UeberMaximum) : 0;
}
