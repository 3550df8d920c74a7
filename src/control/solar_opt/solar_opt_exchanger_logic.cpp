/*
 * Works out, store by store, whether loading through an external heat exchanger pays, whether
 * frost or collector limits forbid it, and how fast its pump should turn. A pass runs
 * ExtWT_VorKlasse, then ExtWT_Step once per instance, then ExtWT_NachKlasse, which merges the
 * collected bits into the mask of unusable stores. Switching states, speed levels and timers stay
 * in the class record between passes, because the hysteresis and the stepwise speed build on the
 * previous pass.
 */
#include "control/solar_opt/solar_opt_exchanger_logic.h"

#include <algorithm>

// The framework's pure division with hysteresis; nothing else of it.
#include "framework/zcc_io.h"

namespace {

int16_t Kurz(int32_t V) { return static_cast<int16_t>(std::clamp<int32_t>(V, INT16_MIN, INT16_MAX)); }

// The speed step of store S: a level per rise step that the secondary side
// stands above (below) its target; a higher level raises the speed at once,
// a level held raises it by one per interval.
void Drehzahl(const ExtWTParameters& P, const ExtWTInputs& E, ExtWTSpeicher& S, bool Laedt) {
  if (!Laedt) {
    S.Drehzahl = 0;
    return;
  }
  if (!E.Sekundaer.Valid) {
    S.Stufe = 0;
    S.StufenTimer = 0;
    S.Drehzahl = 0;
  } else {
    const int32_t D = E.Sekundaer.Value - P.Ziel;
    int32_t Stufe = 0;
    // Below the target the level starts at -1 at once, above it only after a full step. With a
    // rise of 20, a difference of 19 gives 0, 20 gives 1, -1 gives -1 and -20 gives -2.
    if (P.Anstieg > 0) Stufe = D / P.Anstieg - (D < 0 ? 1 : 0);
    Stufe = std::clamp<int32_t>(Stufe, -100, 100);
    int32_t V = S.Drehzahl;
    if (Stufe >= 1 && Stufe > S.Stufe) {
      // Only the gain over the stored level is added: from level 1 to 3 the speed rises by 2, from
      // a negative level by the full 3. The stored level does not drop with a smaller positive
      // one, so returning to 3 causes no second jump.
      V += Stufe - (S.Stufe <= 0 ? 0 : S.Stufe);
      S.Stufe = static_cast<int8_t>(Stufe);
      S.StufenTimer = 0;
    } else if (Stufe >= 1) {
      if (S.StufenTimer >= P.MinIntervall) {
        ++V;
        S.StufenTimer = 0;
      }
    } else if (Stufe < 0 && Stufe < S.Stufe) {
      V += Stufe - (S.Stufe >= 0 ? 0 : S.Stufe);
      S.Stufe = static_cast<int8_t>(Stufe);
      S.StufenTimer = 0;
    } else if (Stufe < 0) {
      if (S.StufenTimer >= P.MinIntervall) {
        --V;
        S.StufenTimer = 0;
      }
    }
    S.Drehzahl = static_cast<int8_t>(std::clamp<int32_t>(V, 0, 100));
  }
  // The cap keeps the timer within its 16 bits however long a level lasts.
  S.StufenTimer = Kurz(std::min<int32_t>(S.StufenTimer + E.Schritt, 30000));
}

}  // namespace

void ExtWT_VorKlasse(ExtWTKlasse& K) {
  for (uint8_t& M : K.Z.InstanzMaske) M = 0;
  K.Z.Behandelt = 0;
}

void ExtWT_NachKlasse(ExtWTKlasse& K) {
  // The inverted Behandelt marks every store that no instance served as unusable. A faulty
  // secondary sensor counts only where the target temperature is on.
  K.Z.NichtNutzbar = static_cast<uint8_t>(K.PrimaerFehler | K.Kollektor | (K.Z.OZieltemperatur & K.SekundaerFehler) |
                                          K.SpeicherFrost | ~K.Z.Behandelt);
}

void ExtWT_Step(const ExtWTParameters& P, const ExtWTInputs& E, int32_t Instanz, ExtWTKlasse& K, ExtWTResult& R) {
  R = ExtWTResult{SOLAR_WF_OK, false, 0};
  if (Instanz < 1 || Instanz > SOLAR_WF_SPEICHER) return;
  SolarExtWTZustand& Z = K.Z;
  uint16_t* W = Z.Worte[Instanz - 1];
  W[0] = W[1] = 0;
  W[2] = P.RelaisFunktion6;
  W[3] = P.RelaisFunktion24;
  Z.InstanzMaske[Instanz - 1] = static_cast<uint8_t>(P.SpeicherMaske & 0x1F);
  bool Fehler = false;
  for (int32_t I = 0; I < SOLAR_WF_SPEICHER; ++I) {
    const uint8_t B = SolarWf_Bit(I + 1);
    if ((P.SpeicherMaske & B) == 0) continue;
    ExtWTSpeicher& S = K.Speicher[I];
    const int32_t T1 = E.Primaer.Value, Ts = E.Speicher[I].Value;
    Z.Behandelt |= B;
    SolarWf_Setze(K.PrimaerFehler, B, !E.Primaer.Valid);
    SolarWf_Setze(Z.OZieltemperatur, B, P.OZieltemperatur);
    SolarWf_Setze(K.SekundaerFehler, B, !E.Sekundaer.Valid);
    S.DiffPrimaer = Kurz(T1 - Ts);
    S.DiffZiel = Kurz(E.Sekundaer.Value - P.Ziel);
    SolarWf_Wende(Z.Ladebedingung, B, Schwelle_Int(T1 - Ts, P.dTein, P.dTaus));
    SolarWf_Wende(Z.Frost, B, Schwelle_Int(T1 - P.FrostGrenze, 0, P.FrostHysterese));
    if (P.OSpeicherFrost) {
      SolarWf_Wende(K.SpeicherFrost, B, Schwelle_Int(Ts - P.SpeicherFrostGrenze, 0, P.SpeicherFrostHysterese));
      // The store's guard holds only while the exchanger's own frost bit is set, so that bit must
      // be updated first.
      if ((Z.Frost & B) == 0) K.SpeicherFrost = static_cast<uint8_t>(K.SpeicherFrost & ~B);
    } else {
      SolarWf_Setze(K.SpeicherFrost, B, false);
    }
    if (P.KollektorPruefung) {
      // The negative hysteresis puts the second switching point below the limit: 1200 with 100
      // gives 1200 and 1100.
      SolarWf_Wende(K.Kollektor, B, Schwelle_Int(T1 - P.KollektorGrenze, 0, -P.KollektorHysterese));
    } else {
      SolarWf_Setze(K.Kollektor, B, false);
    }
    Drehzahl(P, E, S, (E.Tauscher & B) != 0);
    Z.Drehzahl2[I] = Kurz(Zcc_DividiereMitHysterese(T1 - Ts - E.dTsoll[I], E.SpeicherAnstieg[I], &K.VorherDrehzahl2[I]));
    // The halves always add up to the speed: 51 splits into 26 and 25.
    Z.HalbAuf[I] = static_cast<int8_t>((S.Drehzahl + 1) / 2);
    Z.HalbAb[I] = static_cast<int8_t>(S.Drehzahl / 2);
    Z.Nachlaufzeit[I] = static_cast<uint16_t>(std::clamp<int32_t>(P.Nachlauf, 0, UINT16_MAX));
    Z.MinDrehzahl[I] = P.MinDrehzahl;
    if (!E.Primaer.Valid || (P.OZieltemperatur && !E.Sekundaer.Valid)) Fehler = true;
    if ((Z.Frost & B) != 0) R.Frost = true;
    R.dTZiel = P.OZieltemperatur ? S.DiffZiel : 0;
  }
  R.Status = Fehler ? SOLAR_WF_FEHLER : SOLAR_WF_OK;
}
