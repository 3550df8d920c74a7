/*
 * Defines the group of solar optional functions in the framework, keeps its sorted display list
 * and gives the class bindings their common helpers. SolarWf_DefiniereGruppe registers the classes
 * and then the slot objects; SolarWf_AktualisiereGruppe later walks the objects by priority and
 * writes names, menu pages and what could be created next. The bindings share three things through
 * the helpers: the collected masks of claimed fields and stores, a small memory per slot, and the
 * solar run-time table. Masks have to be collected before the free fields or stores derived from
 * them mean anything.
 */
#include "control/solar_opt/solar_opt_group.h"

#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/test_support.h"
#include "control/solar/solar_loading.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "framework/zcc_io.h"
#include "values/value_access.h"

namespace {

using Slot = Solar_WfWert;
using Sortiert = Solar_SortierteWfWert;

// Stored in the 16-bit signed values it becomes -1.
constexpr uint16_t KeinMenu = 0xFFFF;
// The first of the environment's collected flags that hold the classes'
// masks (0 and 1 are the solar system's).
constexpr int32_t ErsteKlassenMaske = 2;
// The slot's run-time record spans the ids after its root up to the next.
constexpr int32_t SlotIds = 110;

// The classes in their class numbers.
const SolarWfKlasse* Klasse(int32_t K) {
  // The place in the table is the class number less one, so entries may not be reordered or left
  // out. MenuTabelle follows the same numbering.
  static const SolarWfKlasse* const Tabelle[SOLAR_WF_KLASSEN] = {
      &SolarWf_KlasseRoehrenkollektor, &SolarWf_KlasseBypass,          &SolarWf_KlasseCsBypass,
      &SolarWf_KlasseZieltemperatur,   &SolarWf_KlasseFrostschutz,     &SolarWf_KlasseNhUnterdrueckung,
      &SolarWf_KlasseParallelrelais,   &SolarWf_KlasseBereitschaft,    &SolarWf_KlasseExtWT,
      &SolarWf_KlasseDrainback,        &SolarWf_KlasseZwillingspumpe,  &SolarWf_KlasseUeberwaerme,
      &SolarWf_KlasseVolumenstrom,     &SolarWf_KlasseDruck,           &SolarWf_KlasseAnstiegsfunktion,
  };
  return K >= 1 && K <= SOLAR_WF_KLASSEN ? Tabelle[K - 1] : nullptr;
}
// The order in which the definer defines them; their user priorities are
// 0, 1, 2, ... in this order.
constexpr int32_t Definitionsfolge[SOLAR_WF_KLASSEN] = {2, 3, 9, 1, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};

// Menu page and status page by class: base ids, and whether k is the
// instance (classes with records) or the slot.
struct Menues {
  int32_t Menu, Status;
  bool NachInstanz;
};
// The two bases count differently: Menu is the number before the first page, Status the first page
// itself. A Status of -1 means the class has no status page.
constexpr Menues MenuTabelle[SOLAR_WF_KLASSEN] = {
    {518, 929, true},  {457, 868, true},  {460, 871, true},  {553, 964, true},  {483, 894, true},
    {486, 897, false}, {502, 913, false}, {456, 867, true},  {478, 889, true},  {461, 872, true},
    {554, 965, false}, {521, 932, false}, {537, 948, false}, {462, 873, false}, {453, -1, true},
};

const SolarWfObjekt& ObjektTabelle(int32_t N) {
  static const BlockObjectTable<SolarWfObjekt, SOLAR_WF_SLOTS> Tabelle([](SolarWfObjekt& O, int32_t S) {
    O = {Value_IdOf(S, Slot::Type), Value_IdOf(S, Slot::Name), Value_IdOf(S, Sortiert::Name),
         Value_IdOf(S, Sortiert::MenuId), Value_IdOf(S, Sortiert::StatusMenuId)};
  });
  return Tabelle[N];
}

// The class record's Name value of the classes that have one.
ValueId KlassenName(int32_t K, int32_t Instanz) {
  // Classes with one record per instance look the id up by instance. Those with a single record
  // answer for instance 1 only, and 0 tells SortiereObjekt that there is no name to write.
  switch (K) {
    case SOLAR_WF_ROEHRENKOLLEKTOR:
      return Value_IdOf(Instanz, Solar_Wf_RoehrenkollektorWert::Name);
    case SOLAR_WF_BYPASS:
      return Value_IdOf(Instanz, Solar_Wf_BypassWert::Name);
    case SOLAR_WF_CSBYPASS:
      return Instanz == 1 ? Id_Solar_Wf1_CsBypass_Name : 0;
    case SOLAR_WF_ZIELTEMPERATUR:
      return Instanz == 1 ? Id_Solar_Wf1_Zieltemperatur_Name : 0;
    case SOLAR_WF_FROSTSCHUTZ:
      return Value_IdOf(Instanz, Solar_Wf_FrostschutzWert::Name);
    case SOLAR_WF_BEREITSCHAFT:
      return Instanz == 1 ? Id_Solar_Wf1_Bereitschaft_Name : 0;
    case SOLAR_WF_EXTWT:
      return Value_IdOf(Instanz, Solar_Wf_ExtWTWert::Name);
    case SOLAR_WF_DRAINBACK:
      return Instanz == 1 ? Id_Solar_Wf1_DrainBack_Name : 0;
    case SOLAR_WF_ANSTIEG:
      return Value_IdOf(Instanz, Solar_Wf_AnstiegsfunktionWert::Name);
    default:
      return 0;
  }
}

// The sort step: each object in priority order gets its place in the
// sorted list, its slot its name and pages.
struct Sortierung {
  // The next free place in the sorted list, counted from 1; after the walk it is the first place
  // to be blanked.
  int32_t Position;
  int32_t Zwillingsfehler;
};
void SortiereObjekt(const ZccBlockReferenz* R, void* Kontext) {
  auto* S = static_cast<Sortierung*>(Kontext);
  const int32_t K = R->Klasse, N = R->Objekt, I = R->Instanz;
  uint16_t Menu = KeinMenu, Status = KeinMenu;
  // A class the table does not know is refused, not a stop: nothing of it
  // is listed.
  if (SolarWf_MenuId(K, N, I, &Menu, &Status) == 0) return;
  const uint16_t Name = App_BildeFunktionsId(static_cast<uint8_t>(K), static_cast<uint8_t>(I));
  // An object is written twice, under its slot and under its place in the list. If the first
  // object by priority sits in slot 4, its pages go to slot 4 and to list place 1.
  if (N >= 1 && N <= SOLAR_WF_SLOTS) {
    Value_SetMemberRaw(N, Slot::Name, Name);
    Value_SetMemberRaw(N, Slot::MenuId, static_cast<int16_t>(Menu));
    Value_SetMemberRaw(N, Slot::StatusMenuId, static_cast<int16_t>(Status));
    // Relies on the status that the class's own processing stored in the slot through
    // SolarWf_SchreibeStatus.
    if (K == SOLAR_WF_ZWILLINGSPUMPE && Value_GetMember(N, Slot::Status) == SOLAR_WF_FEHLER) ++S->Zwillingsfehler;
  }
  if (S->Position >= 1 && S->Position <= SOLAR_WF_SLOTS) {
    Value_SetMemberRaw(S->Position, Sortiert::Name, Name);
    Value_SetMemberRaw(S->Position, Sortiert::MenuId, static_cast<int16_t>(Menu));
    Value_SetMemberRaw(S->Position, Sortiert::StatusMenuId, static_cast<int16_t>(Status));
  }
  if (const ValueId Id = KlassenName(K, I); Id != 0) Value_SetRawById(Id, Name);
  // Reached only by objects with a known class, so a refused one leaves no gap in the list.
  ++S->Position;
}

}  // namespace

int32_t SolarWf_MenuId(int32_t K, int32_t Slot, int32_t Instanz, uint16_t* Menu, uint16_t* StatusMenu) {
  // Returns 0 for an unknown class and leaves both outputs untouched; either output pointer may be
  // null.
  if (K < 1 || K > SOLAR_WF_KLASSEN) return 0;
  const Menues& M = MenuTabelle[K - 1];
  const int32_t Nr = M.NachInstanz ? Instanz : Slot;
  if (Menu != nullptr) *Menu = static_cast<uint16_t>(M.Menu + Nr);
  // Class 1 with instance 1 gives menu page 518 + 1 = 519 and status page 929 + 1 - 1 = 929.
  if (StatusMenu != nullptr) *StatusMenu = M.Status < 0 ? KeinMenu : static_cast<uint16_t>(M.Status + Nr - 1);
  return 1;
}

const SolarWfObjekt& SolarWf_GetObjekt(int32_t N) { return ObjektTabelle(N); }

const SolarWfKollektorObjekte& SolarWf_GetKollektorObjekte(int32_t Feld) {
  static const BlockObjectTable<SolarWfKollektorObjekte, SOLAR_WF_FELDER> Tabelle(
      [](SolarWfKollektorObjekte& O, int32_t C) {
        O = {Value_IdOf(C, Solar_Wf_BypassWert::Wurzel), Value_IdOf(C, Solar_Wf_FrostschutzWert::Wurzel),
             Value_IdOf(C, Solar_Wf_RoehrenkollektorWert::Wurzel), Value_IdOf(C, Solar_Wf_AnstiegsfunktionWert::Wurzel)};
      });
  return Tabelle[Feld];
}

ValueId SolarWf_GetExtWTObjekt(int32_t Speicher) {
  // Yields 0 instead of an id for a store number out of range.
  return Speicher >= 1 && Speicher <= SOLAR_WF_SPEICHER ? Value_IdOf(Speicher, Solar_Wf_ExtWTWert::Wurzel) : 0;
}

int32_t SolarWf_IstFreierPlatzVorhanden() { return BlockBinding_HasFreeSlot<SOLAR_WF_SLOTS>(Slot::Nr); }

const SolarWfObjekt* SolarWf_SetzeSlotZurueck(int32_t N) {
  // The null result also tells SolarWf_ErzeugeSlot that there is no slot to fill.
  if (N < 1 || N > SOLAR_WF_SLOTS) return nullptr;
  // Every slot's defaults are the first slot's.
  SolarWf_SetzeBereichZurueck(Value_IdOf(N, Slot::Wurzel), SlotIds);
  return &ObjektTabelle(N);
}

void SolarWf_DefiniereGruppe(ZccUmgebung* U) {
  // The group comes first, then its classes with their functions and priorities, then the slot
  // objects; the refresh at the end works on the finished definition.
  Zcc_DefiniereBlockGruppe(U, SOLAR_WF_GRUPPE, SOLAR_WF_KLASSEN, SOLAR_WF_SLOTS);
  const int32_t Felder = U->Anwendung.Kollektorfelder, Speicher = U->Anwendung.Speicher;
  for (int32_t P = 0; P < SOLAR_WF_KLASSEN; ++P) {
    const int32_t K = Definitionsfolge[P];
    const SolarWfKlasse& E = *Klasse(K);
    // MaxInstanzen is either a fixed count or a rule: 0 stands for the number of collector fields,
    // a negative value for the number of stores. The exchanger's -1 gives three instances in a
    // scheme with three stores.
    const int32_t Max = E.MaxInstanzen == 0 ? Felder : (E.MaxInstanzen < 0 ? Speicher : E.MaxInstanzen);
    Zcc_DefiniereBlockKlasse(U, SOLAR_WF_GRUPPE, K, Max, E.Beschreibung);
    Zcc_SetBlockKlassenBenutzerFunktionen(U, SOLAR_WF_GRUPPE, K, E.Funktionen);
    // The priority is the place in Definitionsfolge, not the class number: class 2 gets 0 and
    // class 9 gets 2.
    Zcc_SetBlockKlassenBenutzerPrioritaet(U, SOLAR_WF_GRUPPE, K, P);
  }
  BlockBinding_DefineSlotObjects(U, SOLAR_WF_GRUPPE, SOLAR_WF_KLASSEN, SOLAR_WF_SLOTS, Slot::Type, Slot::Nr,
                                 Slot::NeueFunktion);
  Zcc_AktualisiereBloecke(U, SOLAR_WF_GRUPPE, 0, 1);
}

Zvm_Error SolarWf_AktualisiereGruppe(ZccUmgebung* U) {
  Sortierung S{1, 0};
  Zcc_IteriereObjekteSortiertNachPrioritaet(U, SOLAR_WF_GRUPPE, 0, 1, SortiereObjekt, &S);
  // The places behind the last object are blanked, so a shorter list shows no old entries. With
  // three objects this starts at place 4.
  for (int32_t P = S.Position; P <= SOLAR_WF_SLOTS; ++P) {
    if (P < 1) continue;
    Value_SetMemberRaw(P, Sortiert::Name, 0);
    Value_SetMemberRaw(P, Sortiert::MenuId, static_cast<int16_t>(KeinMenu));
    Value_SetMemberRaw(P, Sortiert::StatusMenuId, static_cast<int16_t>(KeinMenu));
  }
  // What each class would create next: the class with the key it offers.
  for (int32_t K = 1; K <= SOLAR_WF_KLASSEN; ++K) {
    ZccBlockReferenz R{};
    const bool Angeboten = Zcc_GetBlockKlassenInfo(U, SOLAR_WF_GRUPPE, K, &R) != 0 && R.Instanz != 0;
    // The id is built from the key on offer, not from the instance number; a class that offers
    // nothing gets 0.
    const uint16_t Id = Angeboten ? App_BildeFunktionsId(static_cast<uint8_t>(K), static_cast<uint8_t>(R.Schluessel)) : 0;
    Value_SetMemberRaw(K, Solar_NeueWfType_NameWert::Wurzel, Id);
  }
  // Written on every update, so the error goes away once no listed twin pump reports a fault.
  Value_SetRawById(Id_Error_ZwillingspumpeFehler, S.Zwillingsfehler != 0 ? 1 : 0);
  return ZVM_OK;
}

// ---- What the bindings share.

int32_t SolarWf_Slot(const ZccBlockReferenz* R) { return R != nullptr ? R->Objekt : 0; }
int32_t SolarWf_Instanz(const ZccBlockReferenz* R) { return R != nullptr ? R->Instanz : 0; }
int32_t SolarWf_Lies(int32_t N, Slot M) { return Value_GetMember(N, M); }

AppAktivierung* SolarWf_Aktivierung(ValueId SensorSchalterNr) {
  return BlockBinding_Variable<AppAktivierung>(SensorSchalterNr);
}
bool SolarWf_Aktiviert(const ZccUmgebung* U, ValueId SensorSchalterNr) {
  const AppAktivierung* A = SolarWf_Aktivierung(SensorSchalterNr);
  // A value without an activation record counts as not activated.
  return A != nullptr && App_GetAktiviertStatus(U, 1, A) == SOLAR_WF_AKTIV;
}

uint8_t SolarWf_FelderInGebrauch(const ZccUmgebung* U) {
  const int32_t N = U->Anwendung.Kollektorfelder;
  // One bit per field in use: three fields give (1 << 3) - 1 = 7. The count is limited first, so a
  // negative or too large one cannot produce a wrong shift or bits of fields that do not exist.
  return static_cast<uint8_t>((1u << (N < 0 ? 0 : (N > SOLAR_WF_FELDER ? SOLAR_WF_FELDER : N))) - 1);
}
uint8_t SolarWf_SpeicherInGebrauch(const ZccUmgebung* U) {
  const int32_t N = U->Anwendung.Speicher;
  return static_cast<uint8_t>((1u << (N < 0 ? 0 : (N > SOLAR_WF_SPEICHER ? SOLAR_WF_SPEICHER : N))) - 1);
}

namespace {
// The flag byte of each class's mask (-1 for the classes without one).
int32_t MaskenPlatz(int32_t K) {
  // A class that claims fields or stores needs its own place here. Without one its masks are
  // dropped, and SolarWf_FreieKollektoren or SolarWf_FreieSpeicher would offer it everything in
  // use.
  switch (K) {
    case SOLAR_WF_ROEHRENKOLLEKTOR:
      return 0;
    case SOLAR_WF_BYPASS:
      return 1;
    case SOLAR_WF_FROSTSCHUTZ:
      return 2;
    case SOLAR_WF_NHUNTERDRUECKUNG:
      return 3;
    case SOLAR_WF_EXTWT:
      return 4;
    case SOLAR_WF_UEBERWAERME:
      return 5;
    case SOLAR_WF_ANSTIEG:
      return 6;
    default:
      return -1;
  }
}
}  // namespace

uint8_t SolarWf_KlassenMaske(const ZccUmgebung* U, int32_t K) {
  const int32_t P = MaskenPlatz(K);
  // The exchanger has place 4 and so uses flag byte 2 + 4 = 6.
  return P < 0 ? 0 : U->Anwendung.GesammelteFlags[ErsteKlassenMaske + P];
}
void SolarWf_MerkeMaske(ZccUmgebung* U, int32_t K, uint8_t Maske) {
  const int32_t P = MaskenPlatz(K);
  // The bits are added, so the byte holds the claims of all instances of the class together.
  if (P >= 0) U->Anwendung.GesammelteFlags[ErsteKlassenMaske + P] |= Maske;
}
uint8_t SolarWf_FreieKollektoren(const ZccUmgebung* U, int32_t K) {
  // Free means in use and not yet claimed by this class: fields 0b111 with 0b001 claimed leave
  // 0b110. Claims of other classes do not count.
  return static_cast<uint8_t>(SolarWf_FelderInGebrauch(U) & ~SolarWf_KlassenMaske(U, K));
}
uint8_t SolarWf_FreieSpeicher(const ZccUmgebung* U, int32_t K) {
  return static_cast<uint8_t>(SolarWf_SpeicherInGebrauch(U) & ~SolarWf_KlassenMaske(U, K));
}
bool SolarWf_FreierKollektor(const ZccUmgebung* U, int32_t K) { return SolarWf_FreieKollektoren(U, K) != 0; }
bool SolarWf_FreierSpeicher(const ZccUmgebung* U, int32_t K) { return SolarWf_FreieSpeicher(U, K) != 0; }
bool SolarWf_FreiesRelais(const ZccUmgebung* U) { return Aktoren_ZaehleFreieRelais(U, 0) >= 1; }

void SolarWf_SetzeBereichZurueck(ValueId Wurzel, int32_t Anzahl) {
  // Begins one after the root, so Anzahl counts the root although it is not reset.
  for (int32_t I = 1; I < Anzahl; ++I) App_SetzeWertZurueck(static_cast<ValueId>(Wurzel + I));
}

void SolarWf_ErzeugeSlot(const ZccBlockReferenz* R) {
  const int32_t N = SolarWf_Slot(R);
  // The slot goes back to its defaults before it is marked as new, or the type and number just
  // written would be lost. A slot out of range ends here with nothing changed.
  if (SolarWf_SetzeSlotZurueck(N) == nullptr) return;
  BlockBinding_MarkNewSlot(N, R, Slot::NeueFunktion, Slot::Type, Slot::Nr);
  App_SetzeWert(Value_IdOf(N, Slot::Aktiviert_Modus), 1, 0);
}

void SolarWf_LoescheSlot(ZccUmgebung*, const ZccBlockReferenz* R) { SolarWf_SetzeSlotZurueck(SolarWf_Slot(R)); }

uint16_t SolarWf_BelegeRelais(ZccUmgebung* U, int32_t N, uint8_t Nr, int32_t Instanz) {
  // Looks for an actuator for the new function and stores its number, whereas
  // SolarWf_VerbindeRelais keeps the stored number and only connects it.
  const uint16_t Id = App_BildeFunktionsId(Nr, static_cast<uint8_t>(Instanz));
  App_SetzeWert(Value_IdOf(N, Slot::Relais1_Funktion), Id, 0);
  App_SetzeWert(Value_IdOf(N, Slot::Relais1_Nr), Aktoren_BelegeAktorAufGeraet(U, Id, 0, 3), 0);
  return Id;
}

void SolarWf_VerbindeRelais(ZccUmgebung* U, int32_t N, uint8_t Nr, int32_t Instanz) {
  const uint16_t Id = App_BildeFunktionsId(Nr, static_cast<uint8_t>(Instanz));
  // The function is written again at each connection, so the slot follows a caller that passes
  // another function number.
  App_SetzeWert(Value_IdOf(N, Slot::Relais1_Funktion), Id, 0);
  Aktoren_VerbindeAktor(U, 1, BlockBinding_Variable<int8_t>(Value_IdOf(N, Slot::Relais1_Nr)));
}

namespace {
// The slots' memories: each guarded by the class and key of the object it
// was made for.
struct SlotSpeicher {
  int8_t Klasse, Schluessel;
  // A binding's data must fit into 16 bytes with an alignment of 8 at most, and all bytes zero
  // must be a valid start state for it.
  alignas(8) uint8_t Daten[16];
};
SlotSpeicher SlotSpeichern[SOLAR_WF_SLOTS];
}  // namespace

void* SolarWf_SlotDaten(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = SolarWf_Slot(R);
  if (U == nullptr || !Zcc_HatLaufzeitDaten(U) || N < 1 || N > SOLAR_WF_SLOTS) return nullptr;
  SlotSpeicher& S = SlotSpeichern[N - 1];
  // If the slot now holds an object of another class or key, its memory is cleared, so the new
  // object does not read the timers or states of the old one as its own.
  if (S.Klasse != R->Klasse || S.Schluessel != R->Schluessel) {
    S.Klasse = R->Klasse;
    S.Schluessel = R->Schluessel;
    std::memset(S.Daten, 0, sizeof(S.Daten));
  }
  return S.Daten;
}
void* SolarWf_ObjektDaten(ZccUmgebung* U, const ZccBlockReferenz* R) { return SolarWf_SlotDaten(U, R); }

// Same record as SolarWf_Veroeffentlichung, but read-only; that one is for bindings that enter
// their own results.
const SolarLaufzeitTabelle* SolarWf_Tabelle(const ZccUmgebung* U) { return Solar_GetLaufzeitRecord(U); }

SensorReading SolarWf_Kollektor(ZccUmgebung* U, int32_t Feld) {
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  // A field without a table or out of range yields an invalid reading, so callers have to look at
  // Valid before using the 9999.
  if (T == nullptr || T->Kollektoren == nullptr || Feld < 1 || Feld > SOLAR_WF_FELDER) return {9999, false};
  return BlockBinding_ReadSensor(U, T->Kollektoren->Sensor[Feld - 1]);
}
SensorReading SolarWf_Speicher(ZccUmgebung* U, int32_t Speicher) {
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  if (T == nullptr || T->Speicher == nullptr || Speicher < 1 || Speicher > SOLAR_WF_SPEICHER) return {9999, false};
  return BlockBinding_ReadSensor(U, T->Speicher->Sensor[Speicher - 1]);
}
void SolarWf_LiesKollektoren(ZccUmgebung* U, SensorReading (&Werte)[SOLAR_WF_FELDER]) {
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) Werte[C] = SolarWf_Kollektor(U, C + 1);
}
void SolarWf_LiesSpeicher(ZccUmgebung* U, SensorReading (&Werte)[SOLAR_WF_SPEICHER]) {
  for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) Werte[S] = SolarWf_Speicher(U, S + 1);
}
SolarLaufzeitTabelle* SolarWf_Veroeffentlichung(const ZccUmgebung* U) { return Solar_GetLaufzeitRecord(U); }
uint8_t SolarWf_Geladen(const ZccUmgebung* U) {
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  // Without the loading logic's record no store counts as loaded.
  return T != nullptr && T->Ladelogik != nullptr ? T->Ladelogik->A.Laden[0] : 0;
}

void SolarWf_SchreibeStatus(const ZccBlockReferenz* R, int32_t Status) {
  const int32_t N = SolarWf_Slot(R);
  if (N < 1 || N > SOLAR_WF_SLOTS) return;
  Value_SetMemberRaw(N, Slot::Status, Status);
  // The display value repeats only the status for not active; any other status sets it to 0.
  Value_SetMemberRaw(N, Slot::Status_Anzeige, Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0);
}

void SolarWf_ResetForTest() {
  // Clears the slot memories here and then the state that the bindings keep for themselves, so one
  // test does not carry over into the next.
  for (SlotSpeicher& S : SlotSpeichern) S = SlotSpeicher{};
  SolarWfKollektor_ResetForTest();
  SolarWfKreis_ResetForTest();
  SolarWfSpeicher_ResetForTest();
  SolarWfBereitschaft_ResetForTest();
  SolarWfTauscher_ResetForTest();
}
