#include "control/common/weekly_timers.h"

#include <cstring>

#include "control/common/switch_thresholds.h"
#include "framework/zcc_umgebung.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

static_assert(WSU_TIMER_COUNT == Wsu_LastNumber && WSU_TIMER_COUNT == WsuTtl_LastNumber);

constexpr uint32_t Days = 7;
constexpr uint32_t SekundenProTag = 86400;
constexpr int32_t MinutenProTag = 1440;
constexpr int32_t SchritteProTag = MinutenProTag / WSU_MINUTEN_PRO_SCHRITT;
// How far the search for the next edge looks: today and seven days more,
// at most 11,520 minutes ahead.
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

bool InBenutzung(const WsuSchaltuhr* U) { return U != nullptr && (U->Belegt & 1) != 0; }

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
  if (Schritt == WSU_LEER || Schritt > SchritteProTag) return false;
  *Minuten = Schritt * WSU_MINUTEN_PRO_SCHRITT;
  return true;
}

// A window of a day in minutes: (0, 0) is the whole day, 0 to 1440.
struct Fenster {
  int32_t Ein;
  int32_t Aus;
};

// The windows of a day that count; a window with an empty time, or with a
// start equal to a nonzero end, is none. Returns their number.
int32_t TagesFenster(const WsuSchaltuhr* U, uint32_t Tag, Fenster (&Aus)[WSU_FENSTER_PRO_TAG]) {
  if (U == nullptr || (U->Initialisiert & 1) == 0) return 0;
  int32_t Anzahl = 0;
  for (const auto& F : U->Tag[Tag % Days].Fenster) {
    Fenster W{};
    if (!Minute(F[0], &W.Ein) || !Minute(F[1], &W.Aus)) continue;
    if (W.Ein == 0 && W.Aus == 0) W.Aus = MinutenProTag;
    if (W.Ein == W.Aus) continue;
    Aus[Anzahl++] = W;
  }
  return Anzahl;
}

// A window that starts after it ends crosses midnight: on its own day it
// holds before its end and from its start on.
bool Haelt(const Fenster& F, int32_t Minute) {
  if (F.Ein < F.Aus) return Minute >= F.Ein && Minute < F.Aus;
  return Minute >= F.Ein || Minute < F.Aus;
}

int32_t TagesStatus(const WsuSchaltuhr* U, uint32_t Tag, int32_t MinuteDesTages) {
  Fenster F[WSU_FENSTER_PRO_TAG];
  const int32_t Anzahl = TagesFenster(U, Tag, F);
  if (Anzahl == 0) return SCHALTERGEBNIS_KEINE_AENDERUNG;
  for (int32_t i = 0; i < Anzahl; ++i) {
    if (Haelt(F[i], MinuteDesTages)) return SCHALTERGEBNIS_EIN;
  }
  return SCHALTERGEBNIS_AUS;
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
      Leere(D->Schaltuhr);
    } else {
      ++*D->Alter;
    }
  }
}

int32_t Wsu_IstEingeschaltet(const WsuSchaltuhr* Schaltuhr, uint32_t Zeit) {
  return TagesStatus(Schaltuhr, Zeit / SekundenProTag, static_cast<int32_t>(Zeit % SekundenProTag / 60));
}

int32_t Wsu_FindeNaechstenSchaltpunkt(const WsuSchaltuhr* Schaltuhr, uint32_t* Zeit) {
  if (Schaltuhr == nullptr || Zeit == nullptr) return SCHALTERGEBNIS_KEINE_AENDERUNG;
  const uint32_t Heute = *Zeit / SekundenProTag;
  const int32_t Jetzt = static_cast<int32_t>(*Zeit % SekundenProTag / 60);
  int32_t Abstand = SuchTage * MinutenProTag;
  int32_t Ergebnis = SCHALTERGEBNIS_KEINE_AENDERUNG;
  // An edge closer than the best so far, or as close and a start where the
  // best is not one (the horizon itself counts).
  auto Naeher = [&](int32_t Minuten, int32_t Art) {
    if (Minuten <= 0 || Minuten > Abstand) return;
    if (Minuten == Abstand && Ergebnis != SCHALTERGEBNIS_KEINE_AENDERUNG &&
        (Ergebnis == SCHALTERGEBNIS_EIN || Art != SCHALTERGEBNIS_EIN))
      return;
    Abstand = Minuten;
    Ergebnis = Art;
  };
  // Every window edge of today and the next seven days; of two edges at the
  // same minute a start wins.
  for (int32_t Tag = 0; Tag < SuchTage; ++Tag) {
    Fenster F[WSU_FENSTER_PRO_TAG];
    const int32_t Anzahl = TagesFenster(Schaltuhr, Heute + static_cast<uint32_t>(Tag), F);
    for (int32_t i = 0; i < Anzahl; ++i) {
      Naeher(Tag * MinutenProTag + F[i].Ein - Jetzt, SCHALTERGEBNIS_EIN);
      Naeher(Tag * MinutenProTag + F[i].Aus - Jetzt, SCHALTERGEBNIS_AUS);
    }
    // Each day reads its own programme, so the state may also change at
    // midnight without an edge there (a window over midnight on a day the
    // next day does not continue): that change is a switching point too.
    const uint32_t Morgen = Heute + static_cast<uint32_t>(Tag) + 1;
    const bool Abends = TagesStatus(Schaltuhr, Morgen - 1, MinutenProTag - 1) == SCHALTERGEBNIS_EIN;
    const bool Morgens = TagesStatus(Schaltuhr, Morgen, 0) == SCHALTERGEBNIS_EIN;
    if (Abends != Morgens)
      Naeher((Tag + 1) * MinutenProTag - Jetzt, Morgens ? SCHALTERGEBNIS_EIN : SCHALTERGEBNIS_AUS);
  }
  if (Ergebnis != SCHALTERGEBNIS_KEINE_AENDERUNG) *Zeit += static_cast<uint32_t>(Abstand) * 60u;
  return Ergebnis;
}

int32_t Wsu_StatusZuZeit(const ZccUmgebung*, int32_t Vorhanden, int32_t Nr, uint32_t Zeit) {
  const WsuSchaltuhr* U = Uhr(Nr);
  if (Vorhanden == 0 || !InBenutzung(U)) return StatusFehlt;
  return Wsu_IstEingeschaltet(U, Zeit) == SCHALTERGEBNIS_EIN ? StatusEin : StatusAus;
}

int32_t Wsu_StatusZuDatum(const ZccUmgebung* Umgebung, int32_t Vorhanden, int32_t Nr) {
  if (Umgebung == nullptr) return StatusFehlt;
  return Wsu_StatusZuZeit(Umgebung, Vorhanden, Nr, Umgebung->DatumZeit);
}

int32_t Wsu_StatusNaechsterSchaltpunkt(const ZccUmgebung*, int32_t Vorhanden, int32_t Nr, uint32_t* Zeit) {
  const WsuSchaltuhr* U = Uhr(Nr);
  if (Vorhanden == 0 || !InBenutzung(U)) return StatusFehlt;
  return Wsu_FindeNaechstenSchaltpunkt(U, Zeit) == SCHALTERGEBNIS_EIN ? StatusEin : StatusAus;
}
