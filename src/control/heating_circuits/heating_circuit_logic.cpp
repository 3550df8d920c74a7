/*
 * Computes one second of a heating circuit from its parameters, its readings and the state kept in
 * HkZustand. Heizkreis_Sekunde first lets Prepare bring the averaged and latched state up to date,
 * then OperatingState picks set point, level and reason code from it. Energy saving, mixer and
 * pump, reheating, after-cooling and relays follow in that order, since later steps read what
 * earlier ones left in the result or the state. The counters advance by calls, not by a clock, so
 * the run times hold only with one call per second and the same HkZustand each time.
 */
#include "control/heating_circuits/heating_circuit_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/common/switch_thresholds.h"

namespace {

constexpr uint32_t MittelFensterS = 300;

// Keeps a flag by the result of a switch rule.
void Schalte(bool& Flag, Schaltergebnis E) {
  // A result that is neither on nor off leaves the flag as it was; this memory is what gives the
  // callers their hysteresis between the two thresholds.
  if (E == SCHALTERGEBNIS_EIN) Flag = true;
  if (E == SCHALTERGEBNIS_AUS) Flag = false;
}

int32_t Grad(const HkParameter& P, int32_t K, int32_t R) { return P.Fahrenheit ? R : K; }

// For absolute temperatures only, because of the offset: 100 (10.0 degC) becomes 100 * 9 / 5 + 320
// = 500 (50.0 degF).
int32_t CelsiusNachEinheit(int32_t C, bool F) { return F ? C * 9 / 5 + 320 : C; }

// The minimum is applied last, so it wins if the two limits are set crosswise.
int32_t Begrenze(const HkParameter& P, int32_t W) { return std::max(std::min(W, P.TVorlaufMax), P.TVorlaufMin); }

// The line through two points, continued beyond both of them. With (-100, 600) and (200, 300), T =
// 50 gives 600 + 300 * 150 / -300 = 450. Multiplying before dividing keeps the tenths.
int32_t Gerade(int32_t T, int32_t TA1, int32_t TV1, int32_t TA2, int32_t TV2) {
  // Two equal outdoor points would divide by zero; the first flow value then holds for all
  // temperatures.
  if (TA1 == TA2) return TV1;
  return TV1 + (TV1 - TV2) * (T - TA1) / (TA1 - TA2);
}

// The outdoor temperature the curve and the summer flags use.
void MittleAussen(const HkParameter& P, const HkEingaben& E, HkZustand& Z) {
  if (!P.Mittelwert) {
    Z.Aussen = E.Aussen.Gueltig ? E.Aussen.Wert : HK_KEIN_WERT;
    Z.MittelLaeuft = false;
    return;
  }
  // A lost sensor discards the running window, so the next valid reading starts a new average
  // instead of joining an old sum.
  if (!E.Aussen.Gueltig) {
    Z.Aussen = HK_KEIN_WERT;
    Z.MittelLaeuft = false;
    Z.Summe = Z.Anzahl = 0;
    return;
  }
  // Windows follow the seconds counter, not the first reading: starting at second 1000 (window 3),
  // the first change comes at second 1200, after 200 s.
  const uint32_t Fenster = P.Sekunden / MittelFensterS;
  if (!Z.MittelLaeuft) {
    Z.MittelLaeuft = true;
    Z.Fenster = Fenster;
    Z.Summe = E.Aussen.Wert;
    Z.Anzahl = 1;
    // The first reading counts at once, so the curve need not wait for a full window.
    Z.Aussen = E.Aussen.Wert;
  } else if (Fenster == Z.Fenster) {
    // Z.Aussen stays untouched here: during a window the curve goes on using the mean of the
    // window before, or the first reading.
    Z.Summe += E.Aussen.Wert;
    ++Z.Anzahl;
  } else {
    Z.Aussen = Z.Anzahl < 1 ? HK_KEIN_WERT : Z.Summe / Z.Anzahl;
    Z.Fenster = Fenster;
    Z.Summe = E.Aussen.Wert;
    Z.Anzahl = 1;
  }
}

void Fernversteller(const HkParameter& P, const HkEingaben& E, HkZustand& Z) {
  if (!P.OFernzugriff) {
    Z.FvZustand = Z.FvKorrektur = 0;
    return;
  }
  if (!E.Fernversteller.Gueltig) {
    Z.FvZustand = 1;
    Z.FvKorrektur = 0;
    return;
  }
  const int32_t Voll = Grad(P, 150, 270);
  // For whole tenths, below -149 means -150 or lower, the mirror of the upper end stop. The end
  // stops are states of their own: FirstChecks switches the circuit off in state 2 and raises it
  // to the maximum in state 3.
  if (E.Fernversteller.Wert < -Grad(P, 149, 269)) {
    Z.FvZustand = 2;
    Z.FvKorrektur = -Voll;
  } else if (E.Fernversteller.Wert >= Voll) {
    Z.FvZustand = 3;
    Z.FvKorrektur = Voll;
  } else {
    Z.FvZustand = 4;
    Z.FvKorrektur = E.Fernversteller.Wert;
  }
}

void Sommer(const HkParameter& P, const HkEingaben& E, HkZustand& Z) {
  // Without an outdoor value neither summer nor outdoor frost can be judged, so the latched flags
  // are dropped rather than kept.
  if (!E.Aussen.Gueltig || Z.Aussen == HK_KEIN_WERT) {
    Z.SommerTag = Z.SommerNacht = Z.AussenFrost = false;
    return;
  }
  const int32_t T = std::clamp(Z.Aussen, Grad(P, -200, -40), Grad(P, 400, 1040));
  // The summer flags get 1 K of hysteresis below their limit, the frost flag 2 K above its own, so
  // a reading hovering at a limit does not toggle the circuit.
  Schalte(Z.SommerTag, Schwelle_Int(T - P.TSommerTag, 0, -Grad(P, 10, 18)));
  Schalte(Z.SommerNacht, Schwelle_Int(T - P.TSommerNacht, 0, -Grad(P, 10, 18)));
  Schalte(Z.AussenFrost, Schwelle_Int(T - P.TFrost, 0, Grad(P, 20, 36)));
}

bool SommerInKraft(const HkParameter& P, const HkZustand& Z) {
  if (!P.OHeizgrenze) return false;
  // The night limit applies only with Heizgrenze set and outside the day window; otherwise the day
  // limit holds around the clock.
  const bool Nacht =
      P.Heizgrenze && Zeitfenster(P.MinuteDesTages, P.tSommerTagEin, P.tSommerTagAus) != SCHALTERGEBNIS_EIN;
  return Nacht ? Z.SommerNacht : Z.SommerTag;
}

// The frost run: at least the run time once started, then as long as the
// frost flag holds.
bool Frostlauf(const HkParameter& P, const HkEingaben& E, HkZustand& Z) {
  if (P.FrostModus == 1 && E.Vorlauf.Gueltig) {
    Schalte(Z.VorlaufFrost, Schwelle_Int(E.Vorlauf.Wert - P.TFrost, 0, Grad(P, 20, 36)));
  } else {
    Z.VorlaufFrost = false;
  }
  const bool Flag = P.FrostModus == 1 ? Z.VorlaufFrost : P.FrostModus == 2 ? Z.AussenFrost : false;
  // The counter starts at 1 and the run ends on the first call without the flag once it has
  // reached the run time. With FrostLaufzeitS = 3 and a flag of one second, three calls return
  // true and the fourth false.
  if (!Z.FrostLauf) {
    if (Flag) {
      Z.FrostLauf = true;
      Z.FrostZaehler = 1;
    }
  } else if (Z.FrostZaehler < P.FrostLaufzeitS) {
    ++Z.FrostZaehler;
  } else if (!Flag) {
    Z.FrostLauf = false;
    Z.FrostZaehler = 0;
  }
  return Z.FrostLauf;
}

struct RaumErgebnis {
  bool InBenutzung, HeizenZufrieden, KuehlenZufrieden, Frost;
};

RaumErgebnis Raeume(const HkParameter& P, const HkEingaben& E, HkZustand& Z, bool FrostZwang) {
  // Both satisfied values start true and a single room can withdraw them; the case of no room in
  // use is put right after the loop.
  RaumErgebnis R{false, true, true, false};
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    const HkRaumParameter& RP = P.Raum[K];
    HkRaumZustand& S = Z.Raum[K];
    if (!RP.InBenutzung) {
      // Clearing the whole record keeps old latches from taking effect when the room is put into
      // use again.
      S = HkRaumZustand{};
      continue;
    }
    S.InBenutzung = true;
    const HkMessung& M = E.Raum[K];
    bool Zufrieden = false;
    if (RP.Schalter) {
      // A closed switch asks for heat. An open or invalid one counts as satisfied for heating and
      // leaves the cooling output on.
      const bool Zu = M.Gueltig && M.Wert != 0;
      S.Heizen = Zu;
      S.Kuehlen = !Zu;
      Zufrieden = !Zu;
      S.UnterSoll = S.Warm = S.Frost = S.Gueltig = false;
      S.Abweichung = 0;
    } else if (!M.Gueltig) {
      S.UnterSoll = S.Warm = S.Frost = S.Gueltig = false;
      S.Abweichung = 0;
      // A room with a failed sensor requests both heating and cooling, so it cannot make the
      // thermostats switch the circuit off.
      S.Heizen = true;
      S.Kuehlen = true;
    } else {
      Schalte(S.UnterSoll, Schwelle_Int(M.Wert - RP.TRaum, 0, RP.dTRaum));
      // Outside the room's timer the reading is raised instead of lowering the set point. With
      // TRaum 200, a setback of 30 and a reading of 175, T is 205: the room counts as warm and its
      // deviation is -5. UnterSoll above uses the plain reading, so cooling knows no setback.
      const int32_t T = RP.SchaltuhrAktiv ? M.Wert : M.Wert + RP.dTAbsenkung;
      Schalte(S.Warm, Schwelle_Int(T - RP.TRaum, 0, -RP.dTRaum));
      Schalte(S.Frost, Schwelle_Int(T, Grad(P, 50, 410), Grad(P, 60, 428)));
      S.Gueltig = true;
      S.Abweichung = RP.TRaum - T;
      S.Heizen = !S.Warm;
      S.Kuehlen = !S.UnterSoll;
      Zufrieden = S.Warm;
    }
    if (FrostZwang) {
      S.Heizen = S.Kuehlen = true;
      Zufrieden = false;
    }
    R.InBenutzung = true;
    if (!Zufrieden) R.HeizenZufrieden = false;
    if (S.Kuehlen) R.KuehlenZufrieden = false;
    if (S.Frost) R.Frost = true;
  }
  // With no room in use nothing counts as satisfied; otherwise RTH_HKaus would switch off a
  // circuit that has no thermostats.
  if (!R.InBenutzung) R.HeizenZufrieden = R.KuehlenZufrieden = false;
  if (P.FrostModus == 0) R.Frost = false;
  return R;
}

// The selected room deviation over the rooms in use with a valid reading.
int32_t Raumabweichung(const HkParameter& P, const HkZustand& Z, int32_t Hoechstens) {
  int32_t Min = 0, Max = 0, Summe = 0, Anzahl = 0;
  for (int32_t K = 0; K < HK_RAEUME && Anzahl < Hoechstens; ++K) {
    const HkRaumZustand& S = Z.Raum[K];
    if (!S.InBenutzung || !S.Gueltig) continue;
    // Deviations are positive when a room is too cold. For 10, -5 and 0, selection 1 gives -5,
    // selection 2 gives 5 / 3 = 1 and selection 3 gives 10.
    Min = Anzahl == 0 ? S.Abweichung : std::min(Min, S.Abweichung);
    Max = Anzahl == 0 ? S.Abweichung : std::max(Max, S.Abweichung);
    Summe += S.Abweichung;
    ++Anzahl;
  }
  if (Anzahl == 0) return 0;
  switch (P.RaumAuswahl) {
    case 1:
      return Min;
    case 2:
      return Summe / Anzahl;
    case 3:
      return Max;
    default:
      return 0;
  }
}

int32_t Kurvensoll(const HkParameter& P, const HkEingaben& E, const HkZustand& Z) {
  const bool Gueltig = E.Aussen.Gueltig && Z.Aussen != HK_KEIN_WERT;
  // Stands in for the curve when the outdoor value is missing: 5 K below the maximum flow
  // temperature.
  const int32_t Ersatz = P.TVorlaufMax - Grad(P, 50, 90);
  switch (P.Kurvenart) {
    case 2:
      return Begrenze(P, P.TVorgabe);
    case 3:
      return Begrenze(P, Gueltig ? Gerade(Z.Aussen, P.GeradeTA1, P.GeradeTV1, P.GeradeTA2, P.GeradeTV2) : Ersatz);
    case 1:
      // The room mode needs no outdoor value, so it comes before that check. Each 1 K of room
      // deviation moves the flow by 3 K.
      if (P.Raummodus == 3) return Begrenze(P, P.RaumBasis + 3 * Raumabweichung(P, Z, HK_RAEUME));
      if (!Gueltig) return Begrenze(P, Ersatz);
      if (P.Raummodus == 2) {
        // RaumFaktor acts as a percentage of the same factor 3: 50 with a deviation of 20 adds 50
        // * 3 * 20 / 100 = 30, that is 3.0 K.
        return Begrenze(P, Heizkreis_Kurve(Z.Aussen, P.Heizkurve, P.Fahrenheit) +
                               P.RaumFaktor * 3 * Raumabweichung(P, Z, HK_RAEUME) / 100);
      }
      return Begrenze(P, Heizkreis_Kurve(Z.Aussen, P.Heizkurve, P.Fahrenheit));
    default:
      return 0;
  }
}

void Taupunkt(const HkParameter& P, const HkEingaben& E, HkErgebnis& R) {
  R.TaupunktGueltig = false;
  R.Taupunkt = R.Taupunkt_C = R.Taupunkt_F = 0;
  if (!P.Kuehlung || P.TaupunktModus != 2 || !E.Feuchte.Gueltig || !E.FeuchteTemperatur.Gueltig) return;
  // The formula works in degC, so 770 (77.0 degF) first becomes 450 * 5 / 9 = 250.
  const int32_t T_C = P.Fahrenheit ? (E.FeuchteTemperatur.Wert - 320) * 5 / 9 : E.FeuchteTemperatur.Wert;
  R.Taupunkt_C = Heizkreis_Taupunkt(T_C, E.Feuchte.Wert);
  R.Taupunkt_F = CelsiusNachEinheit(R.Taupunkt_C, true);
  R.Taupunkt = CelsiusNachEinheit(R.Taupunkt_C, P.Fahrenheit);
  R.TaupunktGueltig = true;
}

// Cooling request, emergency stop and the below-minimum lock; the cooling
// set point (0 without one).
int32_t Kuehlung(const HkParameter& P, const HkEingaben& E, HkZustand& Z, const HkErgebnis& R) {
  const bool Feuchtemodus = P.Kuehlung && P.TaupunktModus == 2;
  if (Feuchtemodus && P.ONotAus) {
    if (E.Feuchte.Gueltig) {
      Schalte(Z.NotAus, Schwelle_Int(E.Feuchte.Wert, P.NotAusFeuchte, P.NotAusFeuchte - P.NotAusHysterese));
    } else {
      // A missing humidity reading trips the stop, as the risk of condensation can then not be
      // judged.
      Z.NotAus = true;
    }
  } else {
    Z.NotAus = false;
  }
  // The below-minimum lock outlasts the cooling request; within this logic only this reset
  // releases it.
  if (P.UnterMinRuecksetzen) Z.UnterMin = Z.UnterMinErsteSekunde = false;
  if (!P.Kuehlung) {
    Z.KuehlAnforderung = Z.KuehlAussen = false;
    return 0;
  }
  // Each condition in use is counted and, if met, counted again as fulfilled. Cooling is requested
  // only when both counts agree and at least one condition is in use.
  int32_t InBenutzung = 0, Erfuellt = 0;
  if (P.KuehlModus == 0 || P.KuehlModus == 2) {
    ++InBenutzung;
    int32_t Schwelle = P.KuehlTAussen;
    // Cooling never starts below the daytime summer limit, which keeps it apart from the heating
    // range.
    if (P.OHeizgrenze && Schwelle < P.TSommerTag) Schwelle = P.TSommerTag;
    if (E.Aussen.Gueltig) {
      Schalte(Z.KuehlAussen, Schwelle_Int(E.Aussen.Wert - Schwelle, 0, -Grad(P, 20, 36)));
    } else {
      Z.KuehlAussen = false;
    }
    if (Z.KuehlAussen) ++Erfuellt;
  }
  if (P.KuehlModus == 1 || P.KuehlModus == 2) {
    ++InBenutzung;
    if (E.ExtSchalter.Gueltig && ((E.ExtSchalter.Wert != 0) != P.ExtInvertiert)) ++Erfuellt;
  }
  if (P.TaupunktModus == 1) {
    ++InBenutzung;
    if (E.TaupunktSchalter.Gueltig && E.TaupunktSchalter.Wert == 0) ++Erfuellt;
  }
  if (Feuchtemodus && P.ONotAus) {
    ++InBenutzung;
    if (!Z.NotAus) ++Erfuellt;
  }
  if (P.OFernzugriff && P.BasModus && E.Bas.Gueltig) {
    ++InBenutzung;
    // SwitchPosition maps these positions to modes 0, 1 and 3, which Cooling accepts.
    if (E.Bas.Wert == 3 || E.Bas.Wert == 4 || E.Bas.Wert == 6) ++Erfuellt;
  }
  Z.KuehlAnforderung = InBenutzung > 0 && Erfuellt == InBenutzung;
  if (!Z.KuehlAnforderung) {
    // Clearing the first-second mark makes the lock need two seconds in a row within the same
    // request.
    Z.UnterMinErsteSekunde = false;
    return 0;
  }
  // Two seconds in a row well below the minimum lock the cooling.
  if (E.Vorlauf.Gueltig && E.Vorlauf.Wert <= P.KuehlMin - Grad(P, 50, 90)) {
    if (Z.UnterMinErsteSekunde) Z.UnterMin = true;
    Z.UnterMinErsteSekunde = true;
  } else {
    Z.UnterMinErsteSekunde = false;
  }
  int32_t Soll = 0;
  if (!P.KuehlGerade) {
    Soll = P.KuehlTV;
  } else if (E.Aussen.Gueltig) {
    Soll = Gerade(E.Aussen.Wert, P.KuehlTA1, P.KuehlTV1, P.KuehlTA2, P.KuehlTV2);
  } else {
    return 0;
  }
  // Keeps the flow above the dew point by the set margin: with a set point of 160, a dew point of
  // 155 and a margin of 20, the result is 175 before the limits. Taupunkt must therefore have run
  // already.
  if (R.TaupunktGueltig) Soll = std::max(Soll, R.Taupunkt + P.TaupunktErhoehung);
  return std::max(std::min(Soll, P.KuehlMax), P.KuehlMin);
}

void Energiesparen(const HkParameter& P, const HkEingaben& E, HkZustand& Z, int32_t Stufe) {
  if (!P.OEnergiespar) {
    Z.EsZustand = Z.EsZaehler = 0;
    return;
  }
  // During a pause Heizkreis_Sekunde itself sets the level to 0, so a low level must not end state
  // 1, or the pause would cancel itself.
  if (!E.Energie.Gueltig || !E.Vorlauf.Gueltig || (Stufe < 2 && Z.EsZustand != 1)) {
    Z.EsZustand = Z.EsZustand >= 0 && Z.EsZustand <= 3 ? 3 : 0;
    return;
  }
  const bool Nah = std::abs(E.Vorlauf.Wert - E.Energie.Wert) <= P.EnergieAus;
  switch (Z.EsZustand) {
    case 0:
      if (Nah) Z.EsZustand = 1, Z.EsZaehler = 0;
      break;
    case 1:
      if (++Z.EsZaehler >= P.EnergiePauseS) Z.EsZustand = 2, Z.EsZaehler = 0;
      break;
    case 2:
      // After the run phase the circuit pauses again if the two temperatures are still close, else
      // it returns to idle.
      if (++Z.EsZaehler >= P.EnergieLaufS) Z.EsZustand = Nah ? 1 : 0, Z.EsZaehler = 0;
      break;
    default:
      // Coming back from waiting leads into the run phase, not straight into a pause, so the
      // circuit runs for EnergieLaufS first.
      if (Nah) Z.EsZustand = 2, Z.EsZaehler = 0;
      break;
  }
}

// The reheating request from the store sensors against the reference (the
// set point under the reheating's timer state).
void Nachheizung(const HkParameter& P, const HkEingaben& E, HkZustand& Z, HkErgebnis& R, int32_t Bezug) {
  R.NhTemperatur = HK_KEINE_ANFORDERUNG;
  if (!P.ONachheizung || !P.Aktiviert || !P.NhAktiv || P.NhStopp || R.Kuehlt || R.Modus == 8 || Z.Ueberwaerme) {
    Z.NhZustand = 0;
    Z.NhAnf1 = Z.NhAnf2 = Z.NhAngefordert = false;
    return;
  }
  bool Fehlt = false;
  if (P.NhModus == 2) {
    // Follows the pump of this same second, which is why MixerAndPump has to run before.
    Z.NhAngefordert = R.Pumpe;
  } else {
    auto Fuehler = [&](const HkMessung& M, bool& Anf) {
      if (!M.Gueltig) {
        Anf = false;
        Fehlt = true;
        return;
      }
      Schalte(Anf, Schwelle_Int(M.Wert - Bezug, P.NhEin, P.NhAus));
    };
    Fuehler(E.Speicher1, Z.NhAnf1);
    // With one sensor both flags see the same reading and switch together, so the rule below also
    // serves mode 0.
    Fuehler(P.NhModus == 0 ? E.Speicher1 : E.Speicher2, Z.NhAnf2);
    // With two sensors the request starts when both ask and ends when neither does; in between it
    // keeps its last value. A failed sensor ends it at once.
    if (Z.NhAnf1 && Z.NhAnf2) Z.NhAngefordert = true;
    if ((!Z.NhAnf1 && !Z.NhAnf2) || Fehlt) Z.NhAngefordert = false;
  }
  const bool Vorrang = P.OBwVorrang && P.BwLaeuft;
  if (Z.NhAngefordert && !Fehlt && !Vorrang) {
    // When the request ends, state 1 passes through state 2 for one call, which holds relay 2 a
    // second longer than relay 1. Hot-water priority skips this run-on and goes straight to 0.
    Z.NhZustand = 1;
  } else if (Z.NhZustand == 1 && !Vorrang) {
    Z.NhZustand = 2;
  } else {
    Z.NhZustand = 0;
  }
  R.NhRelais1 = Z.NhZustand == 1;
  R.NhRelais2 = (Z.NhZustand == 1 || Z.NhZustand == 2) && !Fehlt;
  if (P.SchornsteinfegerLaeuft && !Fehlt) R.NhRelais1 = R.NhRelais2 = true;
  if (Z.NhZustand == 1) R.NhTemperatur = P.NhModus == 2 ? R.Soll : R.Soll + P.NhAus;
}

// Minutes forward to a time of day, across midnight: from 1420 to 30 is (30 + 1440 - 1420) % 1440
// = 50. The second modulo keeps the result from going negative for inputs outside one day.
int32_t MinutenBis(int32_t Minute, int32_t Jetzt) { return ((Minute + 1440 - Jetzt) % 1440 + 1440) % 1440; }

// The after-cooling timer state: 6 without the timer, else 10 inside the
// cooling window and 9 outside, moved by the start and stop optimisation.
int8_t NachkuehlTimer(const HkParameter& P) {
  if (!P.ONachkuehlung || !P.KuehlOTimer) return 6;
  int8_t Zustand =
      Zeitfenster(P.MinuteDesTages, P.KuehlTimerEin, P.KuehlTimerAus) == SCHALTERGEBNIS_EIN ? 10 : 9;
  if (P.NkModus == 0 || P.NkModus == 1) {
    if (Zustand == 9 && P.NkOStart && MinutenBis(P.KuehlTimerEin, P.MinuteDesTages) <= P.NkStartMin) Zustand = 10;
    // Sees the state the early start may just have set, so a stop time that is near enough wins
    // over it.
    if (Zustand == 10 && P.NkOStopp && MinutenBis(P.KuehlTimerAus, P.MinuteDesTages) <= P.NkStoppMin) Zustand = 9;
  }
  return Zustand;
}

void Nachkuehlung(const HkParameter& P, const HkEingaben& E, HkZustand& Z, HkErgebnis& R, int32_t KuehlSoll) {
  R.NkTimer = NachkuehlTimer(P);
  // R.NkTimer is already reported at this point; R.Kuehlt must have been set by the caller before.
  if (!P.Aktiviert || !P.ONachkuehlung || !P.NkAktiv || !R.Kuehlt || R.NkTimer == 9) {
    Z.NkAnf1 = Z.NkAnf2 = Z.NkAnforderung = false;
    return;
  }
  auto Regel = [&](const HkMessung& M, bool& Flag, int32_t Bezug, int32_t Ein, int32_t Aus) {
    if (M.Gueltig) {
      Schalte(Flag, Schwelle_Int(M.Wert - Bezug, Ein, Aus));
    } else {
      Flag = false;
    }
  };
  switch (P.NkModus) {
    case 0:
      Regel(E.Nachkuehl1, Z.NkAnf1, KuehlSoll, P.NkEin, P.NkAus);
      Z.NkAnforderung = Z.NkAnf1;
      break;
    case 1:
      Regel(E.Nachkuehl1, Z.NkAnf1, KuehlSoll, P.NkEin, P.NkAus);
      Regel(E.Nachkuehl2, Z.NkAnf2, KuehlSoll, P.NkEin, P.NkAus);
      // While the two sensors disagree the last request stands.
      if (Z.NkAnf1 == Z.NkAnf2) Z.NkAnforderung = Z.NkAnf1;
      break;
    case 2:
      Z.NkAnforderung = true;
      break;
    default:
      // A reference of 0 turns the difference rule into one with absolute switching temperatures.
      Regel(E.Nachkuehl1, Z.NkAnf1, 0, P.NkTEin, P.NkTAus);
      Z.NkAnforderung = Z.NkAnf1;
      break;
  }
  R.NkRelais = Z.NkAnforderung;
}

// The operating state: the set point, the request kind and level and the
// reason.
class Zustand {
 public:
  Zustand(const HkParameter& P, const HkEingaben& E, HkErgebnis& R) : P(P), E(E), R(R) {}

  void Aus(int8_t Code) {
    R.Soll = 0;
    R.Art = R.Stufe = 1;
    Grund(Code);
  }
  void Grund(int8_t Code) {
    R.Code = Code;
    // The mask collects the reasons met on the way, while Code keeps the one that took hold last.
    // Codes must stay below 32 to fit the mask.
    R.Maske |= 1u << Code;
  }
  void Setze(int32_t Soll, int8_t Art, int8_t Stufe, int8_t Code) {
    R.Soll = Soll;
    // A set point of 0 or less records the reason but leaves kind and level alone.
    if (Soll > 0) {
      R.Art = Art;
      R.Stufe = Stufe;
    }
    Grund(Code);
  }
  // Raised: the value replaces a lower set point; the code when they agree.
  void Hebe(int32_t Wert, int8_t Art, int8_t Stufe, int8_t Code) {
    // From 150, a frost value of 200 takes over set point, kind, level and code. From 350 it only
    // adds its bit to the mask.
    if (Wert > R.Soll) {
      R.Soll = Wert;
      R.Art = Art;
      R.Stufe = Stufe;
    }
    R.Maske |= 1u << Code;
    if (R.Soll == Wert) R.Code = Code;
  }

  const HkParameter& P;
  const HkEingaben& E;
  HkErgebnis& R;
};

}  // namespace

int32_t Heizkreis_Kurve(int32_t Aussen, int32_t Heizkurve, bool Fahrenheit) {
  const double Basis = Fahrenheit ? 68.0 : 20.0;
  // The Fahrenheit factor is the Celsius one times 1.8 to the power 1 - 0.828739627, so both units
  // describe the same curve.
  const double Faktor = Fahrenheit ? 2.038513218 : 1.843297641;
  const double T = Aussen / 10.0;
  // Also keeps a negative base away from pow, which would give NaN for this exponent.
  if (T >= Basis) return static_cast<int32_t>(Basis * 10.0);
  // At -100 (-10.0 degC) and steepness 10 the rise is about 30.9 K, giving a flow temperature of
  // 509.
  const double V = Basis + Faktor * std::pow(Basis - T, 0.828739627) * (Heizkurve / 10.0);
  return static_cast<int32_t>(V * 10.0 + 0.5);
}

int32_t Heizkreis_Taupunkt(int32_t Temperatur_C, int32_t Feuchte) {
  const double T = Temperatur_C / 10.0;
  // The logarithm needs a value above zero, hence the lower bound of 1 %. For 200 (20.0 degC) and
  // 50 % the result is 93 (9.3 degC).
  const double Phi = std::log(std::max(Feuchte, 1) / 100.0);
  const double Tp = 243.12 * (17.62 * T / (243.12 + T) + Phi) / (4283.7744 / (243.12 + T) - Phi);
  // floor with the added half also rounds negative dew points to the nearest tenth, where a plain
  // cast would cut towards zero.
  return static_cast<int32_t>(std::floor(Tp * 10.0 + 0.5));
}

int32_t Heizkreis_Kurvenart(int32_t Heizsystem, int32_t System) {
  if (System == 1) return 0;
  switch (Heizsystem) {
    case 0:
      return 0;
    case 2:
      return 2;
    case 3:
      return 3;
    default:
      return 1;
  }
}

namespace {

// What a second found before its operating state is decided.
struct Lage {
  int32_t KuehlSoll;
  bool Kuehlt;
  bool Frost;
  RaumErgebnis Rm;
  int32_t Kurve, Korrektur;
  bool Sommerflag, VorlaufDefekt;
};

// Outdoor averaging, remote adjuster, dew point, cooling, heat dump, summer,
// frost and the room thermostats.
Lage Prepare(const HkParameter& P, const HkEingaben& E, HkZustand& Z, HkErgebnis& Ergebnis) {
  Lage L{};
  // The order counts: the averaged outdoor value feeds Sommer and the curve, the dew point feeds
  // Kuehlung, and the outdoor frost flag feeds Frostlauf, whose result Raeume takes.
  MittleAussen(P, E, Z);
  Fernversteller(P, E, Z);
  Taupunkt(P, E, Ergebnis);
  L.KuehlSoll = Kuehlung(P, E, Z, Ergebnis);
  // A tripped emergency stop withdraws the cooling request, so it is added here; without it the
  // circuit would fall into the heating rules.
  L.Kuehlt = Z.KuehlAnforderung || (P.Kuehlung && Z.NotAus);
  if (P.OUeberwaerme && !P.Kuehlung && E.Ueberwaerme.Gueltig) {
    Schalte(Z.Ueberwaerme, Schwelle_Int(E.Ueberwaerme.Wert, P.UeberwaermeEin, P.UeberwaermeAus));
  } else {
    Z.Ueberwaerme = false;
  }
  Sommer(P, E, Z);
  const bool Lauf = Frostlauf(P, E, Z);
  L.Rm = Raeume(P, E, Z, Lauf);
  L.Frost = Lauf || L.Rm.Frost;
  // Room frost is known only after the loop over the rooms, so the rooms in use are opened here,
  // as Raeume does itself for a frost run.
  if (L.Frost && !Lauf) {
    for (HkRaumZustand& S : Z.Raum) {
      if (S.InBenutzung) S.Heizen = S.Kuehlen = true;
    }
  }
  L.Kurve = Kurvensoll(P, E, Z);
  L.Korrektur = P.Raummodus != 3 ? Z.FvKorrektur : 0;
  L.Sommerflag = SommerInKraft(P, Z);
  L.VorlaufDefekt = !E.Vorlauf.Gueltig;
  return L;
}

// The operating state and flow set point of one evaluation: the room unit's
// mode switch, then the rules of the cooling or of the heating mode.
class OperatingState {
 public:
  OperatingState(const HkParameter& P, const HkEingaben& E, const HkZustand& Z, const Lage& L, HkErgebnis& R)
      : P(P), E(E), Z(Z), L(L), R(R), S(P, E, R) {}

  void Decide(bool Schaltuhr) {
    const int32_t Modus = SwitchPosition();
    if (L.Kuehlt) {
      Cooling(Modus);
    } else {
      Heating(Modus, Schaltuhr);
    }
  }

 private:
  // The room unit's mode switch; the effective mode.
  int32_t SwitchPosition() {
    int32_t Modus = P.Betriebsart;
    R.SchalterBetriebsart = static_cast<int8_t>(Modus);
    if (P.OFernzugriff && P.BasModus && E.Bas.Gueltig) {
      // Indexed by switch position; -1 marks positions that leave the set mode in force. Position
      // 3, for example, gives mode 0.
      static constexpr int8_t Stellungen[10] = {-1, 5, -1, 0, 1, 2, 3, 4, 7, 8};
      const int32_t Stellung = E.Bas.Wert;
      if (Stellung >= 0 && Stellung <= 9 && Stellungen[Stellung] >= 0) {
        R.SchalterAktiv = true;
        R.SchalterBetriebsart = Stellungen[Stellung];
        // Mode 4 is not overridden, though the switch position is still reported.
        if (Modus != 4) Modus = Stellungen[Stellung];
      }
    }
    R.Modus = static_cast<int8_t>(Modus);
    return Modus;
  }

  void Cooling(int32_t Modus) {
    const bool ImFenster =
        !P.KuehlOTimer || Zeitfenster(P.MinuteDesTages, P.KuehlTimerEin, P.KuehlTimerAus) == SCHALTERGEBNIS_EIN;
    if (Modus == 1 || ((Modus == 0 || Modus == 3 || Modus == 8) && ImFenster)) {
      // A third of the remote adjustment, then the cooling limits (maximum
      // first): the installer's limits bound the dew-point raise too; the
      // humidity emergency stop and the dew-point switch guard against
      // condensation.
      int32_t Soll = std::max(std::min(L.KuehlSoll + Z.FvKorrektur / 3, P.KuehlMax), P.KuehlMin);
      // The limits above lift even a missing set point to KuehlMin, so it must be cleared again
      // when only the emergency stop brought the circuit here.
      if (!Z.KuehlAnforderung) Soll = 0;
      S.Setze(Soll, 4, 5, HK_CODE_KUEHLUNG);
    } else {
      S.Aus(HK_CODE_HK_AUS);
    }
    // From here on a later check overwrites the code of an earlier one, so the order is the
    // precedence.
    if (P.RTH_HKaus && L.Rm.KuehlenZufrieden) S.Aus(HK_CODE_RTH_AUS);
    if (Z.NotAus) S.Aus(HK_CODE_NOTAUS);
    if (Z.UnterMin) S.Aus(HK_CODE_HK_AUS);
    if (L.VorlaufDefekt) S.Aus(HK_CODE_DEFEKT);
    if (!P.Aktiviert) S.Aus(HK_CODE_DEAKTIVIERT);
  }

  void Heating(int32_t Modus, bool Schaltuhr) {
    switch (Modus) {
      case 1:
        Day();
        FirstChecks();
        FixedChecks();
        break;
      case 2:
        Night();
        FirstChecks();
        FixedChecks();
        break;
      case 3:
        S.Aus(HK_CODE_SOMMER);
        FixedChecks();
        break;
      case 5:
      case 8:
        S.Aus(HK_CODE_HK_AUS);
        FixedChecks();
        break;
      case 6:
        // Mode 6 bypasses FirstChecks and FixedChecks; among the rules of this class only
        // deactivation withdraws its set point.
        S.Setze(Begrenze(P, P.EstrichSoll), 4, 4, HK_CODE_ESTRICH);
        if (R.Soll != Begrenze(P, P.EstrichSoll)) R.Code = 0;
        if (!P.Aktiviert) S.Aus(HK_CODE_DEAKTIVIERT);
        break;
      default:
        if (Modus == 4 && P.UrlaubAlsNacht) {
          Night();
          FirstChecks();
          FixedChecks();
          break;
        }
        Automatic(Schaltuhr);
        break;
    }
  }

  // Auto: the weekly timer decides.
  void Automatic(bool Schaltuhr) {
    if (Schaltuhr) {
      Day();
    } else {
      Night();
    }
    FirstChecks();
    if (Z.Ueberwaerme && R.Soll == 0) S.Setze(Begrenze(P, P.UeberwaermeSoll), 4, 4, HK_CODE_UEBERWAERME);
    // In Auto, hot-water priority comes after the heat dump and switches it off; in the fixed
    // modes a running heat dump suppresses the priority instead.
    if (P.OBwVorrang && P.BwLaeuft) S.Aus(HK_CODE_BW_VORRANG);
    FrostCheck();
    if (P.SchornsteinfegerLaeuft) S.Hebe(P.TVorlaufMax, 3, 4, HK_CODE_SCHORNSTEINFEGER);
    if (L.VorlaufDefekt) S.Aus(HK_CODE_DEFEKT);
    if (P.Kurvenart == 0) S.Aus(HK_CODE_DEAKTIVIERT);
    Deactivated();
  }

  void FrostCheck() {
    if (L.Frost) S.Hebe(Begrenze(P, P.TFrostSoll), 11, 4, HK_CODE_FROSTSCHUTZ);
  }
  void Deactivated() {
    if (P.Aktiviert) return;
    S.Aus(HK_CODE_DEAKTIVIERT);
    // Frost protection survives deactivation, but only with a valid flow reading to control by.
    if (E.Vorlauf.Gueltig && L.Frost) S.Hebe(Begrenze(P, P.TFrostSoll), 11, 4, HK_CODE_FROSTSCHUTZ);
  }
  void FirstChecks() {
    if (Z.FvZustand == 2) S.Aus(HK_CODE_FV_AUS);
    if (L.Sommerflag) S.Aus(HK_CODE_SOMMER);
    if (P.RTH_HKaus && L.Rm.HeizenZufrieden) S.Aus(HK_CODE_RTH_AUS);
    // Comes after the three switch-offs, so the adjuster's upper end stop lifts the set point even
    // in summer.
    if (Z.FvZustand == 3) S.Hebe(std::max(P.TVorlaufMax, P.TVorlaufMin), 3, 4, HK_CODE_PARTY);
  }
  void Day() {
    S.Setze(std::max(std::min(L.Kurve + P.dTTag + L.Korrektur, P.TVorlaufMax), P.TVorlaufMin), 6, 4, HK_CODE_TAG);
  }
  void Night() {
    if (P.ModusSchaltuhr) {
      S.Aus(HK_CODE_HK_AUS);
    } else {
      S.Setze(std::max(std::min(L.Kurve + P.dTNacht + L.Korrektur, P.TVorlaufMax), P.TVorlaufMin), 9, 4,
              HK_CODE_NACHT);
    }
  }
  void FixedChecks() {
    if (!Z.Ueberwaerme && P.OBwVorrang && P.BwLaeuft) S.Aus(HK_CODE_BW_VORRANG);
    if (Z.Ueberwaerme && R.Soll == 0) S.Setze(Begrenze(P, P.UeberwaermeSoll), 4, 4, HK_CODE_UEBERWAERME);
    FrostCheck();
    if (P.SchornsteinfegerLaeuft) S.Hebe(P.TVorlaufMax, 3, 4, HK_CODE_SCHORNSTEINFEGER);
    if (L.VorlaufDefekt) S.Aus(HK_CODE_DEFEKT);
    Deactivated();
  }

  const HkParameter& P;
  const HkEingaben& E;
  const HkZustand& Z;
  const Lage& L;
  HkErgebnis& R;
  Zustand S;
};

// The mixer's rest band and pulse cycle, and the pump.
void MixerAndPump(const HkParameter& P, const HkEingaben& E, HkZustand& Z, HkErgebnis& R) {
  // Level 4 is heating and level 5 cooling; the levels set by Aus and by the pause drive nothing.
  const bool Fordert = R.Stufe == 4 || R.Stufe == 5;
  int32_t D = 0;
  if (Fordert && E.Vorlauf.Gueltig) {
    D = E.Vorlauf.Wert - R.Soll;
    Schalte(Z.MischerRuht, Schwelle_Int(std::abs(D), P.MischerAus, P.MischerEin));
  } else {
    Z.MischerRuht = false;
  }
  if (P.OPumpeAus && E.Vorlauf.Gueltig) {
    Schalte(Z.PumpeAus, Schwelle_Int(E.Vorlauf.Wert - P.TVorlaufMax, P.dTPumpeAus, 0));
  } else {
    Z.PumpeAus = false;
  }
  // The energy-saving pause withdraws pump and mixer; pump-off at high flow
  // withdraws the pump alone, so that the mixer goes on closing an
  // overheated circuit.
  const bool Treibt = Fordert && Z.EsZustand != 1;
  R.Pumpe = Treibt && !Z.PumpeAus;
  bool Auf = false, Zu = false;
  if (Treibt && !Z.MischerRuht) {
    const bool Heizen = R.Stufe == 4;
    // Opening brings more heat in heating and more cold in cooling, so the sign of the deviation
    // swaps its meaning.
    Auf = Heizen ? D < 0 : D > 0;
    Zu = Heizen ? D > 0 : D < 0;
  }
  if (Auf || Zu) {
    const int32_t Betrag = std::abs(D);
    // The pause shrinks as the deviation grows: 20 (2.0 K) gives 30 s, 100 gives 6 s.
    R.Pause = Betrag < 1 ? 1 : 600 / Betrag;
    const int32_t Zyklus = P.MischerIntervall + R.Pause;
    // With an interval of 5 and a pause of 30, counts 0 to 4 drive the mixer and 5 to 34 rest. The
    // comparison is against this second's cycle, so a growing deviation can end a long pause
    // early.
    if (Z.Zyklus >= Zyklus) Z.Zyklus = 0;
    R.Oeffnen = Auf && Z.Zyklus < P.MischerIntervall;
    R.Schliessen = Zu && Z.Zyklus < P.MischerIntervall;
    ++Z.Zyklus;
  } else {
    // Starting from 0 means the next deviation gets its pulse at once.
    Z.Zyklus = 0;
  }
}

// The room, cooling, dew-point and emergency relays, and the status.
void RelaysAndStatus(const HkParameter& P, const HkEingaben& E, const HkZustand& Z, bool Kuehlt, HkErgebnis& R) {
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    R.RaumRelais[K] = Z.Raum[K].InBenutzung && (Kuehlt ? Z.Raum[K].Kuehlen : Z.Raum[K].Heizen);
  }
  R.KuehlRelais = Kuehlt && R.Stufe == 5;
  // An invalid switch reading counts as condensation and sets the relay.
  R.TaupunktRelais = P.Kuehlung && P.TaupunktModus == 1 && !(E.TaupunktSchalter.Gueltig && E.TaupunktSchalter.Wert == 0);
  R.NotAusRelais = Z.NotAus;
  // Reads the mask rather than the code, so a sensor defect still shows after deactivation has
  // replaced the code.
  if ((R.Maske & (1u << HK_CODE_DEFEKT)) != 0) {
    R.Status = 8;
  } else if ((R.Maske & (1u << HK_CODE_DEAKTIVIERT)) != 0) {
    R.Status = 6;
  } else {
    R.Status = R.Pumpe ? 10 : 9;
  }
}

}  // namespace

void Heizkreis_Sekunde(const HkParameter& P, const HkEingaben& E, HkZustand& Z, HkErgebnis& Ergebnis) {
  Ergebnis = HkErgebnis{};
  const Lage L = Prepare(P, E, Z, Ergebnis);

  // Evaluated once with the reheating's timer state (its set point is the
  // reheating's reference) and last with the circuit's, whose result holds.
  int32_t Bezug = 0;
  if (P.ONachheizung) {
    // Works on a copy and with a constant state, so this extra evaluation advances no timer and
    // leaves only its set point behind.
    HkErgebnis Nh = Ergebnis;
    OperatingState(P, E, Z, L, Nh).Decide(P.NhSchaltuhrAktiv);
    Bezug = Nh.Soll;
  }
  HkErgebnis& R = Ergebnis;
  OperatingState(P, E, Z, L, R).Decide(P.SchaltuhrAktiv);
  R.Kuehlt = L.Kuehlt;
  R.Sommer = R.Code == HK_CODE_SOMMER;
  // Acts on the state left by the previous second; Energiesparen moves it on just below, and the
  // pump then follows the new state.
  if (Z.EsZustand == 1) {
    R.Soll = 0;
    R.Art = R.Stufe = 0;
    Zustand(P, E, R).Grund(HK_CODE_PAUSE);
  }
  Energiesparen(P, E, Z, R.Stufe);
  R.Frost = L.Frost;

  MixerAndPump(P, E, Z, R);
  Nachheizung(P, E, Z, R, Bezug);
  Nachkuehlung(P, E, Z, R, L.KuehlSoll);
  RelaysAndStatus(P, E, Z, L.Kuehlt, R);
}
