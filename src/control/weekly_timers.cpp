/*
 * Lends out numbered weekly timers and tells whether one is on at a given time and when it next
 * changes. A table built on first use links each number to its stored record and its age, and the
 * public functions reach both through it. A user of a timer must keep calling Wsu_HalteSchaltuhr,
 * since each run of Wsu_AltereSchaltuhren ages the timers in use and frees those no longer held.
 * The status queries split a time into day and minute and evaluate that day's windows; the search
 * for the next edge repeats this step by step.
 */
#include "control/weekly_timers.h"

#include <cstring>

#include "control/switch_thresholds.h"
#include "framework/zcc_umgebung.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

// One number addresses both a timer's record and its age, so the two value groups must be equally
// long.
static_assert(WSU_TIMER_COUNT == Wsu_LastNumber && WSU_TIMER_COUNT == WsuTtl_LastNumber);

constexpr uint32_t Days = 7;
constexpr uint32_t SekundenProTag = 86400;
constexpr int32_t MinutenProTag = 1440;
constexpr int32_t SchritteProTag = MinutenProTag / WSU_MINUTEN_PRO_SCHRITT;
// How far the search for the next edge looks.
constexpr int32_t SuchTage = 8;
// A timer not held for more runs than this is freed.
constexpr int32_t HoechstesAlter = 9;

enum : int32_t { StatusFehlt = 6, StatusAus = 9, StatusEin = 10 };

// One window from 06:00 to 22:00, the rest empty.
constexpr WsuTagesprogramm DefaultDay = {{{0x18, 0x58}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}}};

// The slot table, filled from the value table once (entry 0 stays empty).
struct Tabelle {
  WsuSlotEintrag Eintrag[WSU_TIMER_COUNT + 1];
  Tabelle() : Eintrag{} {
    for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) {
      // A timer's record starts at the variable of its Monday programme.
      const ValueDescriptor* Monday = Value_FindDescriptor(Value_IdOf(Nr, WsuWert::Schaltuhr_Woche_TagMo_Daten));
      const ValueDescriptor* Ttl = Value_FindDescriptor(Value_IdOf(Nr, WsuTtlWert::Ttl));
      // A number lacking either variable keeps an empty entry, which Wsu_GetSlot reports as null.
      if (Monday == nullptr || Ttl == nullptr) continue;
      Eintrag[Nr] = {{static_cast<WsuSchaltuhr*>(Monday->Target.Variable()), static_cast<int8_t*>(Ttl->Target.Variable())},
                     Value_IdOf(Nr, WsuWert::Wurzel),
                     Value_IdOf(Nr, WsuWert::Schaltuhr_Woche)};
    }
  }
};

const Tabelle& Slots() {
  static const Tabelle T;
  return T;
}

WsuSchaltuhr* Uhr(int32_t Nr) {
  const WsuDescriptor* D = Wsu_GetDescriptor(Nr);
  return D != nullptr ? D->Schaltuhr : nullptr;
}

// Only the lowest bit of Belegt counts; a missing record is not in use.
bool InBenutzung(const WsuSchaltuhr* U) { return U != nullptr && (U->Belegt & 1) != 0; }

// Needs a valid record. The change is marked after the clearing, over the whole record.
void Leere(WsuSchaltuhr* U) {
  std::memset(U, 0, sizeof *U);
  Settings_MarkChanged(U, sizeof *U, 0);
}

// The timer-number values of the heating circuits and their room thermostats.
bool OwnerGetsDefaultProgramme(ValueId Owner) {
  static constexpr Heizung_HeizkreisWert Owners[] = {
      Heizung_HeizkreisWert::SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat1_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat2_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat3_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat4_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat5_SchaltuhrNr,
  };
  // Compares the owner's id with the ids of these members in each circuit; other owners get a
  // timer without a programme.
  for (int32_t Circuit = Heizung_Heizkreis_FirstNumber; Circuit <= Heizung_Heizkreis_LastNumber; ++Circuit) {
    for (Heizung_HeizkreisWert Member : Owners) {
      if (Value_IdOf(Circuit, Member) == Owner) return true;
    }
  }
  return false;
}

// A stored time in minutes; false for an empty entry or a byte beyond the
// day's end (damaged or foreign settings).
bool Minute(uint8_t Schritt, int32_t* Minuten) {
  // The step equal to the day's length is allowed, so a window can end at 24:00: 96 gives 1440
  // minutes.
  if (Schritt == WSU_LEER || Schritt > SchritteProTag) return false;
  *Minuten = Schritt * WSU_MINUTEN_PRO_SCHRITT;
  return true;
}

int32_t TagesStatus(const WsuSchaltuhr* U, uint32_t Tag, int32_t MinuteDesTages) {
  // Essential for newly allocated timers: their cleared windows read 0 to 0, which further down
  // means on all day. Until the programme is marked as initialised, no window is evaluated.
  if (U == nullptr || (U->Initialisiert & 1) == 0) return SCHALTERGEBNIS_KEINE_AENDERUNG;
  const WsuTagesprogramm& P = U->Tag[Tag % Days];
  int32_t Ergebnis = SCHALTERGEBNIS_KEINE_AENDERUNG;
  for (const auto& F : P.Fenster) {
    int32_t Ein = 0, Aus = 0;
    if (!Minute(F[0], &Ein) || !Minute(F[1], &Aus)) continue;
    int32_t E = SCHALTERGEBNIS_KEINE_AENDERUNG;
    if (Ein == 0 && Aus == 0) {
      E = SCHALTERGEBNIS_EIN;  // the whole day
    } else {
      E = Zeitfenster(MinuteDesTages, Ein, Aus);
    }
    // Windows may overlap; the largest result code among them decides.
    if (E > Ergebnis) Ergebnis = E;
  }
  return Ergebnis;
}

}  // namespace

const WsuSlotEintrag* Wsu_GetSlot(int32_t Nr) {
  if (Nr < 1 || Nr > WSU_TIMER_COUNT) return nullptr;
  const WsuSlotEintrag& E = Slots().Eintrag[Nr];
  return E.Descriptor.Schaltuhr != nullptr ? &E : nullptr;
}

const WsuDescriptor* Wsu_GetDescriptor(int32_t Nr) {
  const WsuSlotEintrag* E = Wsu_GetSlot(Nr);
  return E != nullptr ? &E->Descriptor : nullptr;
}

ValueId Wsu_GetWocheWertId(int32_t Nr) {
  const WsuSlotEintrag* E = Wsu_GetSlot(Nr);
  return E != nullptr ? E->WocheId : 0;
}

int32_t Wsu_ZaehleFreie() {
  int32_t Anzahl = 0;
  for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) Anzahl += InBenutzung(Uhr(Nr)) ? 0 : 1;
  return Anzahl;
}

// Gives the lowest free number, or -1 if none is left. Old contents are cleared first, so no
// programme passes from one owner to the next.
int32_t Wsu_AllocateSchaltuhr(ValueId Owner) {
  for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) {
    WsuSchaltuhr* U = Uhr(Nr);
    if (U == nullptr || InBenutzung(U)) continue;
    std::memset(U, 0, sizeof *U);
    U->Belegt = 1;
    if (OwnerGetsDefaultProgramme(Owner)) {
      U->Initialisiert = 1;
      for (WsuTagesprogramm& Tag : U->Tag) Tag = DefaultDay;
    }
    Settings_MarkChanged(U, sizeof *U, 0);
    *Wsu_GetDescriptor(Nr)->Alter = 0;
    return Nr;
  }
  return -1;
}

void Wsu_HalteSchaltuhr(ZccUmgebung*, int32_t, int32_t Nr) {
  const WsuDescriptor* D = Wsu_GetDescriptor(Nr);
  // Only a timer in use is kept young; holding a freed number does not bring it back.
  if (D != nullptr && InBenutzung(D->Schaltuhr)) *D->Alter = 0;
}

void Wsu_GibSchaltuhrFrei(int32_t Nr) {
  WsuSchaltuhr* U = Uhr(Nr);
  if (InBenutzung(U)) Leere(U);
}

void Wsu_AltereSchaltuhren() {
  for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) {
    const WsuDescriptor* D = Wsu_GetDescriptor(Nr);
    if (D == nullptr) continue;
    if (!InBenutzung(D->Schaltuhr)) {
      *D->Alter = 0;
    } else if (*D->Alter > HoechstesAlter) {
      // Tested before counting: from age 0, ten runs without a hold raise it to 10, and the
      // eleventh frees the timer.
      Leere(D->Schaltuhr);
    } else {
      ++*D->Alter;
    }
  }
}

int32_t Wsu_IstEingeschaltet(const WsuSchaltuhr* Schaltuhr, uint32_t Zeit) {
  // The time is in seconds: 200000 gives day 2 and minute 453, which is 07:33.
  return TagesStatus(Schaltuhr, Zeit / SekundenProTag, static_cast<int32_t>(Zeit % SekundenProTag / 60));
}

int32_t Wsu_FindeNaechstenSchaltpunkt(const WsuSchaltuhr* Schaltuhr, uint32_t* Zeit) {
  if (Schaltuhr == nullptr || Zeit == nullptr) return 0;
  const uint32_t Tag = *Zeit / SekundenProTag;
  const int32_t Jetzt = static_cast<int32_t>(*Zeit % SekundenProTag / 60);
  const bool Ein = TagesStatus(Schaltuhr, Tag, Jetzt) == SCHALTERGEBNIS_EIN;
  // Edges lie on the 15-minute steps after the current minute.
  int32_t Schritt = Jetzt / WSU_MINUTEN_PRO_SCHRITT + 1;
  // Steps count from midnight of the current day: minute 453 starts at step 31, minute 465. Eight
  // days from there still cover a full week when the search starts late in the day.
  for (; Schritt <= SuchTage * SchritteProTag; ++Schritt) {
    const int32_t Minuten = Schritt * WSU_MINUTEN_PRO_SCHRITT;
    // Minutes beyond 1440 carry into the following days: 1800 is minute 360 of the next day.
    const bool Jetzt_Ein =
        TagesStatus(Schaltuhr, Tag + static_cast<uint32_t>(Minuten / MinutenProTag), Minuten % MinutenProTag) ==
        SCHALTERGEBNIS_EIN;
    // Only on or not on is compared, so a gap without a window counts as off.
    if (Jetzt_Ein != Ein) {
      *Zeit += static_cast<uint32_t>(Minuten - Jetzt) * 60u;
      return Jetzt_Ein ? SCHALTERGEBNIS_EIN : SCHALTERGEBNIS_AUS;
    }
  }
  // The state never changes within the search, as with an empty programme, and the time is left as
  // it was.
  return SCHALTERGEBNIS_KEINE_AENDERUNG;
}

int32_t Wsu_StatusZuZeit(const ZccUmgebung*, int32_t Vorhanden, int32_t Nr, uint32_t Zeit) {
  const WsuSchaltuhr* U = Uhr(Nr);
  // A timer that is absent or not in use is reported as missing, not as off.
  if (Vorhanden == 0 || !InBenutzung(U)) return StatusFehlt;
  return Wsu_IstEingeschaltet(U, Zeit) == SCHALTERGEBNIS_EIN ? StatusEin : StatusAus;
}

int32_t Wsu_StatusZuDatum(const ZccUmgebung* Umgebung, int32_t Vorhanden, int32_t Nr) {
  // Checked here because the current time is read from the environment; the query by time does not
  // use it.
  if (Umgebung == nullptr) return StatusFehlt;
  return Wsu_StatusZuZeit(Umgebung, Vorhanden, Nr, Umgebung->DatumZeit);
}

int32_t Wsu_StatusNaechsterSchaltpunkt(const ZccUmgebung*, int32_t Vorhanden, int32_t Nr, uint32_t* Zeit) {
  const WsuSchaltuhr* U = Uhr(Nr);
  if (Vorhanden == 0 || !InBenutzung(U)) return StatusFehlt;
  // The status is the one that holds after the edge, and Zeit is moved there if an edge was found.
  return Wsu_FindeNaechstenSchaltpunkt(U, Zeit) == SCHALTERGEBNIS_EIN ? StatusEin : StatusAus;
}
