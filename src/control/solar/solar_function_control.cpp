/*
 * Judges one pass of sensor readings and solar records against thresholds, timers and counters,
 * and turns the outcome into message flags. Funktionskontrolle_Verarbeite drives the pass: it
 * fetches the parameters, gathers readings and alarms as inputs, runs Funktionskontrolle_Schritt
 * and hands the parameter record on as results. Filling the parameters consumes one-shot values
 * (reset bits, the restart mark, new storage errors), so it should run once per pass. The static
 * Zustand carries timers and latched flags between passes and is shared by fill, step and results.
 * The timers count passes, not clock time.
 */
#include "control/solar/solar_function_control.h"

#include <algorithm>

#include "control/common/actuator_records.h"
#include "control/common/switch_thresholds.h"
#include "framework/zcc_io.h"
#include "storage/redundant_storage.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

constexpr uint8_t Gueltig = 7;
// Counters stop here, below the int16_t limit of 32767; a wrap to negative would silently end a
// message that is still due.
constexpr int32_t ZaehlerMax = 30000;
constexpr int32_t KurzschlussGrenze = -8000;
constexpr uint16_t KurzschlussFaehigkeiten = 0x03;
// Compared with "greater than", so the message comes on pass 1201 of counting; NachtZeit is
// compared the same way, while VlRlZeit and UhrZeit already act on reaching their value.
constexpr int32_t DTZeit = 1200;
constexpr int32_t NachtBeginn = 1380, NachtEnde = 300;  // 23:00 to 05:00
constexpr int32_t NachtZeit = 60;
constexpr int32_t VlRlAnzahl = 5, VlRlZeit = 300;
constexpr int32_t VlRlKeineReferenz = 9999;
constexpr int32_t DatenspeicherGrenze = 10;
constexpr int32_t DatenspeicherVersatz = 50;
constexpr int32_t UhrZeit = 180;
constexpr uint8_t ZuSendenNeu = 255;
constexpr int32_t KlasseVolumenstrom = 13, KlasseDruck = 14, OptionalGruppe = 2;
enum : uint8_t { VlRlBereit = 1, VlRlLaden = 2, VlRlGestiegen = 3, VlRlGezaehlt = 4 };

FunktionskontrolleZustand Zustand;

uint8_t Bit(int32_t I) { return static_cast<uint8_t>(1u << I); }
int16_t Zaehle(int32_t T) { return static_cast<int16_t>(std::min(T + 1, ZaehlerMax)); }

// The values of a check: its enable bit (0: always enabled) and its flags.
struct PruefungsWerte {
  ValueId Aktiviert, ZuSenden, Vorhanden, Merker, Ruecksetzen, Neu;
};
// The order must match the members of PruefungsWerte after Aktiviert. They share one type, so a
// swap would compile and write flags to the wrong values.
#define FK_WERTE(N)                                                                                          \
  Id_Solar_Funktionskontrolle_##N##_Basis_ZuSenden, Id_Solar_Funktionskontrolle_##N##_Basis_MeldungVorhanden, \
      Id_Solar_Funktionskontrolle_##N##_Basis_MerkerVorhanden, Id_Solar_Funktionskontrolle_##N##_Basis_Ruecksetzen, \
      Id_Solar_Funktionskontrolle_##N##_Basis_NeueMeldungVorhanden
#define FK_MIT(N) {Id_Solar_Funktionskontrolle_##N##_Basis_Aktiviert, FK_WERTE(N)}
#define FK_OHNE(N) {0, FK_WERTE(N)}
// Indexed by the FK_ constants, so the rows must keep the order of that enum. A row left out would
// compile too, shifting the later checks and leaving id 0 at the end.
constexpr PruefungsWerte Werte[FK_PRUEFUNGEN] = {
    FK_MIT(Unterbrechung),   FK_MIT(Kurzschluss), FK_MIT(dTZuHoch),       FK_MIT(Nachtzirkulation),
    FK_MIT(VlRlVertauscht),  FK_OHNE(Volumenstromueberwachung),           FK_OHNE(Ueberdruck),
    FK_OHNE(Minderdruck),    FK_MIT(SpeicherMaximal), FK_MIT(Datenspeicher), FK_MIT(Echtzeituhr),
    FK_MIT(Neustarts),
};
#undef FK_MIT
#undef FK_OHNE
#undef FK_WERTE

// New is the rising edge: it needs the condition now and Vorhanden still 0 from the previous pass,
// which is why Vorhanden is written last. The condition wins over a reset, so a latched flag
// clears only in a pass where the condition is false.
void Melde(FunktionskontrolleZustand& Z, FunktionskontrolleParameter& P, int32_t K, bool Bedingung) {
  P.Neu[K] = Bedingung && Z.Vorhanden[K] == 0 ? 1 : 0;
  if (Bedingung) {
    Z.Gemerkt[K] = 1;
  } else if (P.Ruecksetzen[K] != 0) {
    Z.Gemerkt[K] = 0;
  }
  Z.Vorhanden[K] = Bedingung ? 1 : 0;
}

// For the checks that ask this, a reset acts like one disabled pass: their timers or counts
// restart and the condition turns false, which lets Melde drop the latched flag. A fault that
// persists must then build up again and comes back as new.
bool Ein(const FunktionskontrolleParameter& P, int32_t K) { return P.Aktiviert[K] != 0 && P.Ruecksetzen[K] == 0; }

// Keeps the highest slot number seen since the last reset. With 3 latched, a 7 gives 7 and a later
// 0 leaves 7; a reset while slot 3 is still faulty gives 3 again.
void SensorNr(int8_t* Gemerkt, bool Ruecksetzen, int32_t Nr) {
  if (Ruecksetzen) *Gemerkt = 0;
  *Gemerkt = static_cast<int8_t>(std::max<int32_t>(*Gemerkt, Nr));
}

}  // namespace

int32_t Funktionskontrolle_DatenspeicherInkrement(int32_t Statistik, int32_t* Gezaehlt) {
  // The first 50 errors of the statistic are ignored, and the count taken stays untouched up to
  // there. At 53 with 0 taken the result is 3 and 3 is stored; if the statistic then reads 51, the
  // result is 0 and 1 is stored.
  if (Statistik < DatenspeicherVersatz + 1) return 0;
  const int32_t Stand = Statistik - DatenspeicherVersatz;
  const int32_t Inkrement = Stand - *Gezaehlt;
  // A statistic below the count taken (a fresh statistics record) starts the
  // count again; it must not read as a burst of errors.
  if (Inkrement != 0) *Gezaehlt = Stand;
  return std::max(Inkrement, 0);
}

namespace {

// Collector to store difference too high while the store loads.
bool DifferenceTooHigh(FunktionskontrolleZustand& Z, const FunktionskontrolleParameter& P,
                       const FunktionskontrolleEingaben& E) {
  // Tenths of a degree: on at 50 K, off at 48 K. These are differences, so Fahrenheit only scales
  // by 1.8 (500 becomes 900) without the offset of 32.
  const int32_t DTEin = E.Fahrenheit ? 900 : 500, DTAus = E.Fahrenheit ? 864 : 480;
  bool DTZuHoch = false;
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    FunktionskontrolleFeld& F = Z.Feld[C];
    const LadelogikMasken* M = E.Ladelogik != nullptr ? &E.Ladelogik->Feld[C].M : nullptr;
    for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
      const uint8_t B = Bit(S);
      // One unusable reading, a disabled check or a reset clears this pair of field and store, so
      // its time starts from zero afterwards.
      if (!Ein(P, FK_DT_ZU_HOCH) || E.Kollektor[C].Status != Gueltig || E.Speicher[S].Status != Gueltig) {
        F.dTMaske &= static_cast<uint8_t>(~B);
        F.dTTimer[S] = 0;
        continue;
      }
      const Schaltergebnis R = Schwelle_Int(E.Kollektor[C].T - E.Speicher[S].T, DTEin, DTAus);
      // A result that is neither on nor off leaves the bit as it was; this memory is what makes
      // the hysteresis work.
      if (R == SCHALTERGEBNIS_EIN) F.dTMaske |= B;
      if (R == SCHALTERGEBNIS_AUS) F.dTMaske &= static_cast<uint8_t>(~B);
      const bool Laedt = M != nullptr && (M->Laden[3] & B) != 0;
      const bool Pausiert = M != nullptr && (M->Pausiert[3] & B) != 0;
      // The timer has three courses: it counts while the store loads with the difference too high,
      // holds while the loading is merely paused, and otherwise returns to zero. Without the hold,
      // a loading with regular pauses could keep restarting the 1200 passes.
      if (Laedt && (F.dTMaske & B) != 0) {
        F.dTTimer[S] = Zaehle(F.dTTimer[S]);
      } else if (!(Pausiert && !Laedt)) {
        F.dTTimer[S] = 0;
      }
      if (F.dTTimer[S] > DTZeit) DTZuHoch = true;
    }
  }
  return DTZuHoch;
}

// Night circulation: a warm collector at night, unless the standby function
// cooled stores through it.
bool NightCirculation(FunktionskontrolleZustand& Z, const FunktionskontrolleParameter& P,
                      const FunktionskontrolleEingaben& E, int32_t Hyst) {
  bool Nacht = false;
  const bool Fenster = Zeitfenster(E.Tageszeit, NachtBeginn, NachtEnde) == SCHALTERGEBNIS_EIN;
  // The window crosses midnight, so the state is cleared outside it rather than at a date change.
  // This is also what ends HeuteGekuehlt: a cooling seen at 23:30 mutes the check until the window
  // closes at 05:00.
  if (!Fenster || !Ein(P, FK_NACHTZIRKULATION)) {
    Z.NachtMaske = 0;
    Z.HeuteGekuehlt = 0;
    for (FunktionskontrolleFeld& F : Z.Feld) F.NachtTimer = 0;
    return false;
  }
  bool Kuehlung = false;
  if (const SolarBereitschaftZustand* B = E.Bereitschaft; B != nullptr) {
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      // Cooling counts when a store that is a candidate for some field is also among the chosen
      // ones. One such field is enough to mute the check for the others as well.
      if ((B->Kandidaten[C][BEREITSCHAFT_KUEHLUNG] & B->Gewaehlt[BEREITSCHAFT_KUEHLUNG]) != 0) Kuehlung = true;
    }
  }
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    FunktionskontrolleFeld& F = Z.Feld[C];
    // An invalid reading freezes this field's timer and mask bit, and the field cannot raise the
    // message in that pass.
    if (E.Kollektor[C].Status != Gueltig) continue;
    if (Kuehlung) {
      Z.HeuteGekuehlt = 1;
      Z.NachtMaske = 0;
    }
    if (Z.HeuteGekuehlt != 0) continue;
    // An absolute temperature this time, so the offset applies: 40.0 degrees C is 104.0 degrees F.
    // With Hyst the bit clears 2 K (3.6 degrees F) lower.
    const int32_t Grenze = E.Fahrenheit ? 1040 : 400;
    const Schaltergebnis R = Schwelle_Int(E.Kollektor[C].T - Grenze, 0, -Hyst);
    if (R == SCHALTERGEBNIS_EIN) Z.NachtMaske |= Bit(C);
    if (R == SCHALTERGEBNIS_AUS) Z.NachtMaske &= static_cast<uint8_t>(~Bit(C));
    F.NachtTimer = (Z.NachtMaske & Bit(C)) != 0 ? Zaehle(F.NachtTimer) : 0;
    if (F.NachtTimer > NachtZeit) Nacht = true;
  }
  return Nacht;
}

// One field's watch of flow and return: a loading in which the collector
// does not warm counts.
void WatchFlowAndReturn(FunktionskontrolleFeld& F, bool Laedt, int32_t Tc, int32_t Hyst) {
  switch (F.VlRlZustand) {
    case VlRlLaden:
      // A loading that ends before either verdict proves nothing, so the count stays as it is.
      if (!Laedt) {
        F.VlRlZustand = VlRlBereit;
      } else if (Tc >= F.VlRlReferenz + Hyst) {
        F.VlRlZustand = VlRlGestiegen;
      } else if (++F.VlRlTimer >= VlRlZeit) {
        // Capped because the count is a uint8_t; a wrap to 0 would withdraw the message during a
        // lasting fault.
        F.VlRlAnzahl = static_cast<uint8_t>(std::min(F.VlRlAnzahl + 1, 255));
        F.VlRlZustand = VlRlGezaehlt;
      }
      break;
    case VlRlGestiegen:
      if (!Laedt) {
        F.VlRlAnzahl = 0;
        F.VlRlZustand = VlRlBereit;
      }
      break;
    case VlRlGezaehlt:
      // Waiting for the end of the loading keeps one long loading from being counted several
      // times.
      if (!Laedt) F.VlRlZustand = VlRlBereit;
      break;
    // Also takes the state 0 of a freshly cleared record, so no separate initialisation is needed.
    // The reference is set before VlRlLaden is entered, which relies on it.
    default:
      if (Laedt) {
        F.VlRlReferenz = static_cast<int16_t>(Tc);
        F.VlRlTimer = 0;
        F.VlRlZustand = VlRlLaden;
      } else {
        F.VlRlZustand = VlRlBereit;
      }
      break;
  }
}

// Flow and return swapped: loadings in which the collector does not warm.
bool FlowAndReturnSwapped(FunktionskontrolleZustand& Z, const FunktionskontrolleParameter& P,
                          const FunktionskontrolleEingaben& E, int32_t Hyst) {
  bool Vertauscht = false;
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    FunktionskontrolleFeld& F = Z.Feld[C];
    const LadelogikMasken* M = E.Ladelogik != nullptr ? &E.Ladelogik->Feld[C].M : nullptr;
    // A pause in this mask, for whichever store, counts as the end of the loading; the next pass
    // without one starts a new watch with a new reference.
    const bool Laedt = M != nullptr && M->Laden[0] != 0 && M->Pausiert[0] == 0;
    if (!Ein(P, FK_VLRL_VERTAUSCHT) || E.Kollektor[C].Status != Gueltig) {
      F.VlRlAnzahl = 0;
      F.VlRlReferenz = VlRlKeineReferenz;
      F.VlRlZustand = VlRlBereit;
    } else {
      WatchFlowAndReturn(F, Laedt, E.Kollektor[C].T, Hyst);
    }
    if (F.VlRlAnzahl >= VlRlAnzahl) Vertauscht = true;
  }
  return Vertauscht;
}

// Stores over their maximum (Tmax + 5 K), apart from the standby function's
// own stores; the stores newly over it.
uint8_t StoresOverMaximum(FunktionskontrolleZustand& Z, const FunktionskontrolleParameter& P,
                          const FunktionskontrolleEingaben& E) {
  // Kept from before the loop so that the return value can single out the bits that were added:
  // 0x01 before and 0x03 after gives 0x02.
  const uint8_t Vorher = Z.SpeicherMaxMaske;
  if (const SpeicherZustand* S = E.Speicherzustand; S != nullptr) {
    const SolarBereitschaftZustand* B = E.Bereitschaft;
    const uint8_t Gewaehlt =
        B != nullptr ? static_cast<uint8_t>(B->Gewaehlt[BEREITSCHAFT_ART1] | B->Gewaehlt[BEREITSCHAFT_ART2]) : 0;
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      const uint8_t Sb = Bit(I);
      const bool Aus = P.Ruecksetzen[FK_SPEICHER_MAXIMAL] != 0 || P.Aktiviert[FK_SPEICHER_MAXIMAL] == 0 ||
                       (P.SpeicherMaske & Sb) == 0 || (S->Konfiguriert & Sb) == 0 || (S->Sensorfehler & Sb) != 0;
      const bool Ueber = (S->TmaxPlus5 & Sb) != 0;
      if (Aus) {
        Z.SpeicherMaxMaske &= static_cast<uint8_t>(~Sb);
      } else if ((Gewaehlt & Sb) == 0 && (Z.BereitschaftMaxMaske & Sb) == 0) {
        Z.SpeicherMaxMaske = Ueber ? (Z.SpeicherMaxMaske | Sb) : (Z.SpeicherMaxMaske & ~Sb);
      } else {
        Z.SpeicherMaxMaske &= static_cast<uint8_t>(~Sb);
        Z.BereitschaftMaxMaske = Ueber ? (Z.BereitschaftMaxMaske | Sb) : (Z.BereitschaftMaxMaske & ~Sb);
      }
    }
  }
  return static_cast<uint8_t>(Z.SpeicherMaxMaske & ~Vorher);
}

// The data store's errors counted since the check was enabled.
bool DataStoreErrors(FunktionskontrolleZustand& Z, const FunktionskontrolleParameter& P) {
  // Errors that arrive in such a pass are dropped for good, because the fill has already added
  // them to the count taken.
  if (!Ein(P, FK_DATENSPEICHER)) {
    Z.DatenspeicherZaehler = 0;
  } else {
    Z.DatenspeicherZaehler = static_cast<int16_t>(std::min(Z.DatenspeicherZaehler + P.DatenspeicherInkrement, ZaehlerMax));
  }
  return Z.DatenspeicherZaehler >= DatenspeicherGrenze;
}

// A clock that stands.
bool ClockStands(FunktionskontrolleZustand& Z, const FunktionskontrolleParameter& P,
                 const FunktionskontrolleEingaben& E) {
  // LetzteZeit keeps following the clock while the check is off, so enabling it starts from the
  // current time. From then on 180 passes with an unchanged value raise the message.
  if (!Ein(P, FK_ECHTZEITUHR) || E.DatumZeit != Z.LetzteZeit) {
    Z.LetzteZeit = E.DatumZeit;
    Z.UhrZaehler = 0;
  } else {
    Z.UhrZaehler = Zaehle(Z.UhrZaehler);
  }
  return Z.UhrZaehler >= UhrZeit;
}

}  // namespace

// P is both input and output: enable and reset flags come in, Neu and SpeicherMaxNeu go out. Z
// must be the same record from pass to pass, since the edges and timers depend on it.
void Funktionskontrolle_Schritt(FunktionskontrolleZustand& Z, FunktionskontrolleParameter& P,
                                const FunktionskontrolleEingaben& E) {
  for (uint8_t& N : P.Neu) N = 0;
  P.SpeicherMaxNeu = 0;
  const int32_t Hyst = E.Fahrenheit ? 36 : 20;

  // Open and short circuits.
  const int32_t Unterbrechung = P.Aktiviert[FK_UNTERBRECHUNG] != 0 ? E.UnterbrechungNr : 0;
  // Disabling ends the message but leaves the latched sensor number, which takes a reset to clear.
  const int32_t Kurzschluss = P.Aktiviert[FK_KURZSCHLUSS] != 0 ? E.KurzschlussNr : 0;
  SensorNr(&Z.UnterbrechungNr, P.Ruecksetzen[FK_UNTERBRECHUNG] != 0, Unterbrechung);
  SensorNr(&Z.KurzschlussNr, P.Ruecksetzen[FK_KURZSCHLUSS] != 0, Kurzschluss);
  Melde(Z, P, FK_UNTERBRECHUNG, Unterbrechung != 0);
  Melde(Z, P, FK_KURZSCHLUSS, Kurzschluss != 0);

  Melde(Z, P, FK_DT_ZU_HOCH, DifferenceTooHigh(Z, P, E));
  Melde(Z, P, FK_NACHTZIRKULATION, NightCirculation(Z, P, E, Hyst));
  Melde(Z, P, FK_VLRL_VERTAUSCHT, FlowAndReturnSwapped(Z, P, E, Hyst));
  // These three conditions do not pass through Ein, so a reset during a standing alarm leaves the
  // latched flag set and the message is not reported as new again.
  Melde(Z, P, FK_VOLUMENSTROM, E.Volumenstromalarm);
  Melde(Z, P, FK_UEBERDRUCK, E.Ueberdruck);
  Melde(Z, P, FK_MINDERDRUCK, E.Minderdruck);
  // Must come before the Melde call below, which reads the mask updated here.
  P.SpeicherMaxNeu = StoresOverMaximum(Z, P, E);
  Melde(Z, P, FK_SPEICHER_MAXIMAL, Z.SpeicherMaxMaske != 0);
  Melde(Z, P, FK_DATENSPEICHER, DataStoreErrors(Z, P));
  Melde(Z, P, FK_ECHTZEITUHR, ClockStands(Z, P, E));
  Melde(Z, P, FK_NEUSTARTS, P.NeustartErkannt != 0);
}

// ---- The class.

void* Funktionskontrolle_ObjektDaten(ZccUmgebung* U, const ZccBlockReferenz*) {
  return Zcc_HatLaufzeitDaten(U) ? &Zustand : nullptr;
}

void Funktionskontrolle_ResetForTest() { Zustand = FunktionskontrolleZustand{}; }

// Reading has side effects here: what is taken from the value table is cleared or booked at once,
// and a second call before the step would lose it.
int32_t Funktionskontrolle_FuelleParameter(ZccUmgebung* U, const ZccBlockReferenz*, void* Ziel) {
  if (!Zcc_HatLaufzeitDaten(U) || Ziel == nullptr) return 0;
  auto& P = *static_cast<FunktionskontrolleParameter*>(Ziel);
  for (int32_t K = 0; K < FK_PRUEFUNGEN; ++K) {
    // Checks without an enable value have id 0 in the table and count as enabled.
    P.Aktiviert[K] = Werte[K].Aktiviert == 0 ? 1 : static_cast<uint8_t>(Value_GetNumber(Werte[K].Aktiviert));
    P.Ruecksetzen[K] = static_cast<uint8_t>(Value_GetNumber(Werte[K].Ruecksetzen));
    // A latched flag cleared from outside (the fair mode clears every
    // message) is cleared here too, or the next pass would bring it back.
    if (Value_GetNumber(Werte[K].Merker) == 0) Zustand.Gemerkt[K] = 0;
    // Taken once, so a reset lasts a single pass; P keeps the copy that the step works with.
    if (P.Ruecksetzen[K] != 0) Value_SetRawById(Werte[K].Ruecksetzen, 0);
  }
  P.SpeicherMaske = static_cast<uint8_t>(Value_GetNumber(Id_Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske));
  const RedsStatistics* S = RedundantStorage_GetStatistics();
  int32_t Gezaehlt = Value_GetNumber(Id_Solar_Funktionskontrolle_Datenspeicher_Zaehler);
  const int32_t Vorher = Gezaehlt;
  P.DatenspeicherInkrement =
      static_cast<int16_t>(Funktionskontrolle_DatenspeicherInkrement(S != nullptr ? S->Block1RamCheckFailures : 0, &Gezaehlt));
  if (Gezaehlt != Vorher) App_SetzeWert(Id_Solar_Funktionskontrolle_Datenspeicher_Zaehler, Gezaehlt, 0);
  // Restarts: the flag set at start-up is taken once and counted.
  P.NeustartErkannt = static_cast<uint8_t>(Value_GetNumber(Id_Solar_Funktionskontrolle_Neustarts_Erkannt));
  // P already holds the mark, so clearing the value does not hide the restart from the step, and
  // later passes cannot count it again.
  if (P.NeustartErkannt != 0) {
    Value_SetRawById(Id_Solar_Funktionskontrolle_Neustarts_Erkannt, 0);
    if (P.Aktiviert[FK_NEUSTARTS] != 0) {
      App_SetzeWert(Id_Solar_Funktionskontrolle_Neustarts_Neustarts,
                    Value_GetNumber(Id_Solar_Funktionskontrolle_Neustarts_Neustarts) + 1, 0);
    }
  }
  // Placed after the increment, so a reset in the same pass as a restart leaves the counter at 0.
  if (P.Ruecksetzen[FK_NEUSTARTS] != 0) App_SetzeWert(Id_Solar_Funktionskontrolle_Neustarts_Neustarts, 0, 0);
  return 1;
}

namespace {

// The monitoring objects of the solar optional functions in alarm: the
// function id of the highest-numbered one.
struct Alarmsuche {
  ZccUmgebung* U;
  int32_t Art;  // 0 flow lock, 1 over-pressure, 2 under-pressure
  int32_t HoechstesObjekt;
  uint16_t Wf;
  int8_t SensorNr;
};
// Called per object; the comparison makes the result independent of the order of visits. With
// objects 2 and 5 in alarm, 5 remains whichever comes first. Objects without a data record are
// skipped.
void SucheAlarm(const ZccBlockReferenz* R, void* Kontext) {
  auto* A = static_cast<Alarmsuche*>(Kontext);
  const auto* D = static_cast<const SolarSperrDaten*>(Zcc_GetBlockObjektDaten(A->U, R));
  if (D == nullptr) return;
  const bool Alarm = A->Art == 0 ? D->Maske != 0 : (A->Art == 1 ? D->Ueberdruck != 0 : D->Minderdruck != 0);
  if (!Alarm || R->Objekt < A->HoechstesObjekt) return;
  A->HoechstesObjekt = R->Objekt;
  A->Wf = App_BildeFunktionsId(static_cast<uint8_t>(R->Klasse), static_cast<uint8_t>(R->Instanz));
  A->SensorNr = D->SensorNr;
}
Alarmsuche Suche(ZccUmgebung* U, int32_t Klasse, uint32_t TypId, int32_t Art) {
  // The start value -1 lets object 0 win too, and callers read a value still below 0 as no alarm.
  Alarmsuche A{U, Art, -1, 0, 0};
  ZccBlockReferenz R{};
  // The type must match before the search, because SucheAlarm casts the object data to
  // SolarSperrDaten without a check of its own.
  if (Zcc_GetBlockKlassenInfo(U, OptionalGruppe, Klasse, &R) && Zcc_GetBlockKlassenTypId(U, &R) == TypId) {
    Zcc_IteriereObjekteSortiertNachPrioritaet(U, OptionalGruppe, Klasse, ZCC_MAX_PRIORITAET, SucheAlarm, &A);
  }
  return A;
}

// The sensor slots whose first faulty link reads open or short this pass.
void SucheSensorfehler(ZccUmgebung* U, int32_t* Offen, int32_t* Kurz) {
  const ZccSensorRegister& R = U->Sensoren;
  for (int32_t Slot = 1; Slot <= ZCC_ANZAHL_SENSOREN; ++Slot) {
    const uint16_t Maske = R.Slot[Slot - 1].Maske;
    bool Fertig = false;
    for (int32_t B = 0; B < 16 && !Fertig; ++B) {
      const auto F = static_cast<uint16_t>(1u << B);
      if ((Maske & F) == 0) continue;
      for (int32_t V = 0; V < R.AnzahlVerbindungen && V < ZCC_MAX_SENSORVERBINDUNGEN; ++V) {
        if (R.Verbindung[V].Slot != Slot || (R.Verbindung[V].Faehigkeit & F) == 0) continue;
        uint8_t Status = 0;
        const int32_t Wert = Zcc_LeseSensor(U, Slot, F, &Status);
        if (Status != Gueltig) {
          // Only the capabilities in the mask can read as short; a bad status on another one
          // counts as open, however low the value.
          if ((F & KurzschlussFaehigkeiten) != 0 && Wert < KurzschlussGrenze) {
            *Kurz = Slot;
          } else {
            *Offen = Slot;
          }
          Fertig = true;
        }
        // Ends the search at the first matching link, good or bad; further links of the same
        // capability are not read.
        break;
      }
    }
  }
}

}  // namespace

Zvm_Error Funktionskontrolle_Starte() {
  Value_SetRawById(Id_Solar_Funktionskontrolle_Neustarts_Erkannt, 1);
  return ZVM_OK;
}

Zvm_Error Funktionskontrolle_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  FunktionskontrolleParameter P{};
  if (!Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  auto* Z = static_cast<FunktionskontrolleZustand*>(Zcc_GetBlockObjektDaten(U, R));
  const SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U);
  // Collector and store records are dereferenced below and must exist. The loading logic and the
  // standby record may be null, which the checks handle themselves.
  if (Z == nullptr || T == nullptr || T->Kollektoren == nullptr || T->Speicher == nullptr) return ZVM_OK;
  FunktionskontrolleEingaben E{};
  E.Fahrenheit = U->Einheit == ZCC_EINHEIT_FAHRENHEIT;
  int32_t Offen = 0, Kurz = 0;
  SucheSensorfehler(U, &Offen, &Kurz);
  E.UnterbrechungNr = Offen;
  E.KurzschlussNr = Kurz;
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    E.Kollektor[C].T = Zcc_LeseSensorByVerbindung(U, T->Kollektoren->Sensor[C], &E.Kollektor[C].Status);
  }
  for (int32_t S = 0; S < SOLAR_SPEICHER; ++S) {
    E.Speicher[S].T = Zcc_LeseSensorByVerbindung(U, T->Speicher->Sensor[S], &E.Speicher[S].Status);
  }
  E.Speicherzustand = T->Speicher;
  E.Ladelogik = T->Ladelogik;
  E.Bereitschaft = T->Bereitschaft;
  const Alarmsuche Fluss = Suche(U, KlasseVolumenstrom, SOLAR_TYP_VOLUMENSTROM, 0);
  const Alarmsuche Ueber = Suche(U, KlasseDruck, SOLAR_TYP_DRUCK, 1);
  // The same class is searched twice, since one object may report over-pressure and another
  // under-pressure.
  const Alarmsuche Minder = Suche(U, KlasseDruck, SOLAR_TYP_DRUCK, 2);
  E.Volumenstromalarm = Fluss.HoechstesObjekt >= 0;
  E.Ueberdruck = Ueber.HoechstesObjekt >= 0;
  E.Minderdruck = Minder.HoechstesObjekt >= 0;
  E.Tageszeit = U->Tageszeit;
  E.DatumZeit = U->DatumZeit;
  Funktionskontrolle_Schritt(*Z, P, E);
  // Set after the step but before the results are handed over, because
  // Funktionskontrolle_Ergebnisse takes the function ids from P.
  P.VolumenstromWf = static_cast<int16_t>(Fluss.Wf);
  P.VolumenstromSensorNr = Fluss.SensorNr;
  P.UeberdruckWf = static_cast<int16_t>(Ueber.Wf);
  P.MinderdruckWf = static_cast<int16_t>(Minder.Wf);
  Zcc_SetBlockObjektErgebnisse(U, R, &P, 0);
  return ZVM_OK;
}

int32_t Funktionskontrolle_Ergebnisse(ZccUmgebung* U, const ZccBlockReferenz*, const void* Ergebnis, uint32_t) {
  if (Ergebnis == nullptr || !Zcc_HatLaufzeitDaten(U)) return 0;
  const auto& P = *static_cast<const FunktionskontrolleParameter*>(Ergebnis);
  const FunktionskontrolleZustand& Z = Zustand;
  for (int32_t K = 0; K < FK_PRUEFUNGEN; ++K) {
    Value_SetRawById(Werte[K].Vorhanden, Z.Vorhanden[K]);
    Value_SetRawById(Werte[K].Merker, Z.Gemerkt[K]);
    Value_SetRawById(Werte[K].Neu, P.Neu[K]);
    // Raised on the new edge and not cleared here, so the request to send outlasts the pass in
    // which the message came up.
    if (P.Neu[K] != 0) Value_SetRawById(Werte[K].ZuSenden, ZuSendenNeu);
  }
  Value_SetRawById(Id_Solar_Funktionskontrolle_Unterbrechung_SensorFehlerNr, Z.UnterbrechungNr);
  Value_SetRawById(Id_Solar_Funktionskontrolle_Kurzschluss_SensorFehlerNr, Z.KurzschlussNr);
  // The ids are written on the edge alone and so keep naming the object that raised the message,
  // even if the alarm ends or a higher-numbered object joins later.
  if (P.Neu[FK_VOLUMENSTROM] != 0) {
    Value_SetRawById(Id_Solar_Funktionskontrolle_Volumenstromueberwachung_NumerischHoechsteWf, P.VolumenstromWf);
    Value_SetRawById(Id_Solar_Funktionskontrolle_Volumenstromueberwachung_SensorNr, P.VolumenstromSensorNr);
  }
  if (P.Neu[FK_UEBERDRUCK] != 0) {
    Value_SetRawById(Id_Solar_Funktionskontrolle_Ueberdruck_NumerischHoechsteWf, P.UeberdruckWf);
  }
  if (P.Neu[FK_MINDERDRUCK] != 0) {
    Value_SetRawById(Id_Solar_Funktionskontrolle_Minderdruck_NumerischHoechsteWf, P.MinderdruckWf);
  }
  constexpr ValueId Zaehler[] = {Id_Solar_Funktionskontrolle_SpeicherMaximalCount_Speicher1,
                                 Id_Solar_Funktionskontrolle_SpeicherMaximalCount_Speicher2};
  // Two stores have a counter; bits of further stores are passed over. SpeicherMaxNeu carries new
  // bits only, so a store that stays too hot counts once.
  for (int32_t S = 0; S < 2; ++S) {
    if ((P.SpeicherMaxNeu & Bit(S)) != 0) Value_SetRawById(Zaehler[S], Value_GetNumber(Zaehler[S]) + 1);
  }
  return 1;
}
