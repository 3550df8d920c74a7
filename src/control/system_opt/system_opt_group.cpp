/*
 * Manages the sixteen slots of the system optional functions as one block group: it registers them
 * with the framework, creates and clears them, and lends the class bindings their shared helpers.
 * The constant table Klassen drives this, giving each class its creation rule, actuator functions,
 * menu pages and callbacks. At start-up the group is defined from the stored settings, and each
 * update then rebuilds the names, menu ids and sorted list from the defined objects. Creation
 * writes a slot's settings and claims its actuators, while a reset gives back the timer and the
 * first two actuators. Object data lives in one static array, indexed by slot minus one and tagged
 * with the class that last used it.
 */
#include "control/system_opt/system_opt_group.h"

#include <algorithm>
#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/edition_hooks.h"
#include "control/common/test_support.h"
#include "control/common/weekly_timers.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "values/edition.h"
#include "values/settings.h"

namespace {

using W = Anlage_WfWert;

constexpr uint32_t EinstellungGroesse = 204;  // AnlageWfEinstellung
constexpr uint32_t ZustandGroesse = 48;       // AnlageWfZustand
constexpr uint16_t KeinMenue = 0xFFFF;
constexpr int32_t NeuePassiv = 1;  // object flag: defined, not processed until confirmed

// What creation needs: how many relays must be free.
enum class Bedingung {
  EinFreiesRelais,
  ZweiFreieRelais,
  RelaisOhneEditionssperre,  // an available relay, and the edition does not withhold the class
  MehrAlsEinRelais,           // more than one available relay
  Immer,
};
// The edition flag byte that withholds the irradiation switch.
constexpr int32_t EditionOhneStrahlungsschalter = 5;

// One class: what creation needs, the actuator functions it claims, its
// first set-up and status pages, and its tables.
struct Klasse {
  int32_t Nr;
  Bedingung Erzeugen;
  uint8_t Aktoren[3];  // function numbers of Relais1..3, 0 for none
  // Pages of slot 1; slot N uses the base plus N - 1. A mixer in slot 3 gets menu 68 + 2 = 70 and
  // status page 639 + 2 = 641.
  uint16_t Menue, StatusMenue;
  const ZccBlockKlassenBeschreibung* Beschreibung;
  const BenutzerFunktionen* Funktionen;
};

// The page bases lie 16 apart, one page per slot: the mixer's menus run from 68 to 83 and the
// parallel relay's begin at 84. More slots would make these ranges overlap.
constexpr Klasse Klassen[] = {
    {ANLAGE_WF_PARALLELRELAIS, Bedingung::EinFreiesRelais, {19, 0, 0}, 84, 655, &AnlageWf_ParallelrelaisKlasse,
     &AnlageWf_ParallelrelaisFunktionen},
    {ANLAGE_WF_MISCHER, Bedingung::ZweiFreieRelais, {21, 20, 0}, 68, 639, &AnlageWf_MischerKlasse,
     &AnlageWf_MischerFunktionen},
    {ANLAGE_WF_BOILERLADUNG, Bedingung::EinFreiesRelais, {22, 0, 0}, 4, 575, &AnlageWf_BoilerladungKlasse,
     &AnlageWf_BoilerladungFunktionen},
    {ANLAGE_WF_FEHLERRELAIS, Bedingung::EinFreiesRelais, {23, 0, 0}, 20, 591, &AnlageWf_FehlerrelaisKlasse,
     &AnlageWf_FehlerrelaisFunktionen},
    {ANLAGE_WF_WAERMEAUSTAUSCH, Bedingung::EinFreiesRelais, {24, 0, 0}, 164, 735, &AnlageWf_WaermeaustauschKlasse,
     &AnlageWf_WaermeaustauschFunktionen},
    {ANLAGE_WF_FESTSTOFFKESSEL, Bedingung::EinFreiesRelais, {25, 62, 63}, 36, 607, &AnlageWf_FeststoffkesselKlasse,
     &AnlageWf_FeststoffkesselFunktionen},
    {ANLAGE_WF_RUECKLAUFANHEBUNG, Bedingung::EinFreiesRelais, {27, 0, 0}, 116, 687,
     &AnlageWf_RuecklaufanhebungKlasse, &AnlageWf_RuecklaufanhebungFunktionen},
    {ANLAGE_WF_FUNKTIONSBLOCK, Bedingung::EinFreiesRelais, {28, 0, 0}, 52, 623, &AnlageWf_FunktionsblockKlasse,
     &AnlageWf_FunktionsblockFunktionen},
    {ANLAGE_WF_STRAHLUNGSSCHALTER, Bedingung::RelaisOhneEditionssperre, {29, 0, 0}, 132, 703,
     &AnlageWf_StrahlungsschalterKlasse, &AnlageWf_StrahlungsschalterFunktionen},
    {ANLAGE_WF_RLBEIMISCHUNG, Bedingung::MehrAlsEinRelais, {30, 31, 0}, 100, 671, &AnlageWf_RLBeimischungKlasse,
     &AnlageWf_RLBeimischungFunktionen},
    {ANLAGE_WF_VOLUMENSTROMUEBERWACHUNG, Bedingung::Immer, {0, 0, 0}, 148, 719,
     &AnlageWf_VolumenstromueberwachungKlasse, &AnlageWf_VolumenstromueberwachungFunktionen},
};
// The value that names the function a class would create next is the
// class's place in this table (the retired class 7 has none).
static_assert(std::size(Klassen) == Anlage_NeueWfType_Name_LastNumber);

// Null for an empty slot's type 0, for the retired class 7 and for any unknown number, so callers
// test the result before using it.
const Klasse* KlasseNr(int32_t Nr) {
  for (const Klasse& K : Klassen) {
    if (K.Nr == Nr) return &K;
  }
  return nullptr;
}

constexpr W RelaisFunktion[3] = {W::Relais1_Funktion, W::Relais2_Funktion, W::Relais3_Funktion};
constexpr W RelaisNr[3] = {W::Relais1_Nr, W::Relais2_Nr, W::Relais3_Nr};

// Slots count from 1, so this check has to come before any access to Daten[N - 1].
bool Gueltig(int32_t Platz) { return Platz >= 1 && Platz <= ANLAGE_WF_PLAETZE; }

// The objects' data behind its class byte, one per slot.
struct Objektdaten {
  // Tells which member of the union Daten holds. It starts as 0, which is no class number, so the
  // first access by a real class clears the data.
  uint8_t Klasse;
  AnlageWfDaten Daten;
};
Objektdaten Daten[ANLAGE_WF_PLAETZE];

// A signed 8-bit count, as the class's creation check takes it.
int32_t VerfuegbareRelais(const ZccUmgebung* U) { return static_cast<int8_t>(Zcc_ZaehleVerfuegbareRelais(U, 0, 1)); }

// The record of a new actuator: a free relay of the controller or of a
// module, the virtual relays of the heat demands left alone; none when all
// are taken.
int32_t BelegeAktor(ZccUmgebung* U, uint16_t Id) {
  // Devices are tried in ascending order from the controller on, and the first one with an
  // available relay gets the actuator. If none has one, the last call still asks for a record,
  // with relay 0.
  for (uint8_t Geraet = ZCC_GERAET_REGLER; Geraet <= ZCC_GERAET_MODUL5; ++Geraet) {
    if (Zcc_ZaehleVerfuegbareRelais(U, Geraet, 1) > 0) return Aktoren_BelegeAktorAufGeraet(U, Id, Geraet, 0);
  }
  return Aktoren_BelegeAktorMitRelais(U, Id, 0);
}

// Carries the next free place of the sorted list from one callback to the next; it starts at 1.
struct Sortierung {
  ZccUmgebung* Umgebung;
  int32_t Platz;
};

// Called for one object at a time in processing order. It writes the ids twice: under the slot N,
// and under the next place P of the sorted list. If a mixer in slot 5 comes first, slot 5 and
// place 1 both get menu 68 + 4 = 72.
void Einsortieren(const ZccBlockReferenz* R, void* Kontext) {
  auto* S = static_cast<Sortierung*>(Kontext);
  const int32_t N = R->Objekt;
  const Klasse* K = KlasseNr(R->Klasse);
  // Rejected objects return before Platz advances, so the list has no gaps; the last test keeps
  // writes within its sixteen places.
  if (!Gueltig(N) || K == nullptr || S->Platz > ANLAGE_WF_PLAETZE) return;
  const uint16_t Name = App_BildeFunktionsId(static_cast<uint8_t>(R->Klasse), static_cast<uint8_t>(R->Schluessel));
  Value_SetMemberRaw(N, W::Name, Name);
  Value_SetMemberRaw(N, W::MenuId, K->Menue + N - 1);
  Value_SetMemberRaw(N, W::StatusMenuId, K->StatusMenue + N - 1);
  const int32_t P = S->Platz++;
  Value_SetMemberRaw(P, Anlage_SortierteWfWert::Name, Name);
  // A copy taken at the time of the update; AnlageWf_SchreibeStatus later writes only the slot's
  // own status.
  Value_SetMemberRaw(P, Anlage_SortierteWfWert::Status, Value_GetMember(N, W::Status));
  Value_SetMemberRaw(P, Anlage_SortierteWfWert::MenuId, K->Menue + N - 1);
  Value_SetMemberRaw(P, Anlage_SortierteWfWert::StatusMenuId, K->StatusMenue + N - 1);
}

}  // namespace

// ---- The group.

void AnlageWf_DefiniereGruppe(ZccUmgebung* U) {
  // Group, classes and objects are registered in this order because each level refers to the one
  // before. The class count is 12, the highest class number, although the table has eleven rows.
  Zcc_DefiniereBlockGruppe(U, ANLAGE_WF_GRUPPE, ANLAGE_WF_KLASSEN, ANLAGE_WF_PLAETZE);
  for (const Klasse& K : Klassen) {
    Zcc_DefiniereBlockKlasse(U, ANLAGE_WF_GRUPPE, K.Nr, ANLAGE_WF_PLAETZE, K.Beschreibung);
    Zcc_SetBlockKlassenBenutzerFunktionen(U, ANLAGE_WF_GRUPPE, K.Nr, K.Funktionen);
  }
  for (int32_t N = 1; N <= ANLAGE_WF_PLAETZE; ++N) {
    const int32_t Typ = Value_GetMember(N, W::Type);
    if (Typ == ANLAGE_WF_ZIRKULATION_ALT) {
      App_SetzeWert(Value_IdOf(N, W::Type), 0, 0);
      // Typ still holds the retired number here, so falling through would try to define an object
      // of that class.
      continue;
    }
    // A slot without its instance number (a Type written without adding the
    // function) stays without object, unreported; a class or instance the
    // settings should not hold otherwise is refused and reported by the
    // framework.
    const int32_t Instanz = Value_GetMember(N, W::Nr);
    if (Typ == 0 || Instanz < 1) continue;
    // A result of 0 means that no object was made, so there is nothing to set flags on.
    if (Zcc_DefiniereBlockObjekt(U, ANLAGE_WF_GRUPPE, Typ, N, Instanz) == 0) continue;
    // The passive flag is derived again from the stored setting that AnlageWf_Erzeuge sets to 1,
    // so an unconfirmed function is also passive after a restart.
    if (Value_GetMember(N, W::NeueFunktion) != 0) Zcc_SetBlockObjektFlags(U, ANLAGE_WF_GRUPPE, N, NeuePassiv);
  }
  Zcc_AktualisiereBloecke(U, ANLAGE_WF_GRUPPE, 0, 1);
}

// The iteration leaves S.Platz one past the last place filled. With three functions it ends at 4,
// and the loop below empties places 4 to 16, which removes entries of deleted functions.
Zvm_Error AnlageWf_Aktualisiere(ZccUmgebung* U) {
  Sortierung S{U, 1};
  Zcc_IteriereObjekteSortiertNachPrioritaet(U, ANLAGE_WF_GRUPPE, 0, 0, Einsortieren, &S);
  for (int32_t P = S.Platz; P <= ANLAGE_WF_PLAETZE; ++P) {
    Value_SetMemberRaw(P, Anlage_SortierteWfWert::Name, 0);
    Value_SetMemberRaw(P, Anlage_SortierteWfWert::Status, 0);
    // 0xFFFF cannot be mistaken for a real page: the highest one is 735 + 15 = 750.
    Value_SetMemberRaw(P, Anlage_SortierteWfWert::MenuId, KeinMenue);
    Value_SetMemberRaw(P, Anlage_SortierteWfWert::StatusMenuId, KeinMenue);
  }
  // The element is the table place, not the class number: class 8 stands at index 6 and fills
  // element 7. Reordering Klassen therefore moves these names.
  for (int32_t I = 0; I < static_cast<int32_t>(std::size(Klassen)); ++I) {
    Value_SetMemberRaw(I + 1, Anlage_NeueWfType_NameWert::Wurzel,
                       App_GetKlassenFunktionsId(U, ANLAGE_WF_GRUPPE, Klassen[I].Nr));
  }
  return ZVM_OK;
}

// The search is given Nr, not Type: the instance number that AnlageWf_Erzeuge writes and the group
// definition requires to be at least 1.
int32_t AnlageWf_IstFreierPlatzVorhanden() { return BlockBinding_HasFreeSlot<ANLAGE_WF_PLAETZE>(W::Nr); }

void AnlageWf_ZerlegeBezugsrelais(int32_t Referenz, int32_t* Relais, int32_t* Ausgang) {
  Aktoren_ZerlegeAusgangsReferenz(Referenz, Relais, Ausgang);
}

// The table is built on the first call and kept for the life of the program, so callers may hold
// on to the returned reference.
const AnlageWfObjekt& AnlageWf_GetObjekt(int32_t Platz) {
  static const BlockObjectTable<AnlageWfObjekt, ANLAGE_WF_PLAETZE> Tabelle([](AnlageWfObjekt& O, int32_t N) {
    O.Wurzel = Value_IdOf(N, W::Wurzel);
    // The first member's address stands for the whole settings record, and the reset writes 204
    // bytes from here. This member must therefore stay first; the same holds for the 48-byte
    // run-time record below.
    O.Einstellung = BlockBinding_Variable<uint8_t>(Value_IdOf(N, W::Aktiviert_SensorSchalter_Nr));
    O.Zustand = BlockBinding_Variable<uint8_t>(Value_IdOf(N, W::Aktiviert_SensorSchalter_Funktion));
    O.Klasse = &Daten[N - 1].Klasse;
    O.Daten = &Daten[N - 1].Daten;
    O.SortiertName = Value_IdOf(N, Anlage_SortierteWfWert::Name);
    O.SortiertStatus = Value_IdOf(N, Anlage_SortierteWfWert::Status);
    O.SortiertMenuId = Value_IdOf(N, Anlage_SortierteWfWert::MenuId);
    O.SortiertStatusMenuId = Value_IdOf(N, Anlage_SortierteWfWert::StatusMenuId);
  });
  return Tabelle[Platz];
}

// ---- Shared user functions.

int32_t AnlageWf_DarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const Klasse* K = R != nullptr ? KlasseNr(R->Klasse) : nullptr;
  if (K == nullptr) return 0;
  // Two different counts are used: the first two rules count free relays, the next two available
  // relays.
  switch (K->Erzeugen) {
    case Bedingung::EinFreiesRelais:
      return Aktoren_ZaehleFreieRelais(U, 0) >= 1 ? 1 : 0;
    case Bedingung::ZweiFreieRelais:
      return Aktoren_ZaehleFreieRelais(U, 0) >= 2 ? 1 : 0;
    case Bedingung::RelaisOhneEditionssperre:
      // The edition flag is read only when a relay is available; both conditions must hold.
      return VerfuegbareRelais(U) >= 1 && Edition_HasFlag(EditionOhneStrahlungsschalter) == 0 ? 1 : 0;
    case Bedingung::MehrAlsEinRelais:
      return VerfuegbareRelais(U) > 1 ? 1 : 0;
    case Bedingung::Immer:
      return 1;
  }
  // Reached only by a value outside the enumeration; creation is then refused.
  return 0;
}

// The reset comes first because it returns the whole settings record to its defaults, which would
// wipe the values written below. It also releases what the slot still holds.
void AnlageWf_Erzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  const Klasse* K = R != nullptr ? KlasseNr(R->Klasse) : nullptr;
  if (N == 0 || K == nullptr) return;
  AnlageWf_SetzeZurueck(U, R);
  const auto I = static_cast<uint8_t>(R->Instanz);
  App_SetzeWert(Value_IdOf(N, W::NeueFunktion), 1, 0);
  App_SetzeWert(Value_IdOf(N, W::Aktiviert_Modus), 1, 0);
  // Type and Nr belong together: the group definition skips a slot that lacks either one.
  App_SetzeWert(Value_IdOf(N, W::Type), K->Nr, 0);
  App_SetzeWert(Value_IdOf(N, W::Nr), I, 0);
  for (int32_t A = 0; A < 3; ++A) {
    if (K->Aktoren[A] == 0) continue;
    // The id combines the function number with the instance, which keeps several functions of one
    // class apart. For the second mixer the loop builds ids from (21, 2) and (20, 2) and skips the
    // third entry, which is 0.
    const uint16_t Id = App_BildeFunktionsId(K->Aktoren[A], I);
    App_SetzeWert(Value_IdOf(N, RelaisFunktion[A]), Id, 0);
    App_SetzeWert(Value_IdOf(N, RelaisNr[A]), BelegeAktor(U, Id), 0);
  }
  // Runs after the general values are written, so that the edition can override them.
  Edition_PasseAnlageWfAn(N);
  // The edition writes its defaults raw; the record is reported whole.
  if (uint8_t* Satz = AnlageWf_GetObjekt(N).Einstellung) Settings_MarkChanged(Satz, EinstellungGroesse, 0);
}

void AnlageWf_SetzeZurueck(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  // The actuator of Relais3 is left to the records' ageing.
  for (W Nr : {W::Relais1_Nr, W::Relais2_Nr}) {
    // The actuator numbers and the timer number are read before the defaults overwrite the record;
    // afterwards nothing would tell what to release.
    const int32_t Aktor = Value_GetMember(N, Nr);
    if (Aktor > 0) Aktoren_GebeAktorFrei(U, Aktor);
  }
  Wsu_GibSchaltuhrFrei(Value_GetMember(N, W::SchaltuhrNr));
  const AnlageWfObjekt& O = AnlageWf_GetObjekt(N);
  if (O.Einstellung != nullptr) App_SetzeStandard(O.Einstellung, EinstellungGroesse, 0);
  if (O.Zustand != nullptr) std::memset(O.Zustand, 0, ZustandGroesse);
}

// Returns null for an invalid reference or while the environment has no run-time data, so the
// result must be checked.
void* AnlageWf_GetObjektDaten(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0 || !Zcc_HatLaufzeitDaten(U)) return nullptr;
  Objektdaten& D = Daten[N - 1];
  // The classes share the same bytes through a union. When a slot changes from class 5 to class 3,
  // the old heat exchange state would otherwise be read as boiler loading state.
  if (D.Klasse != static_cast<uint8_t>(R->Klasse)) {
    D.Klasse = static_cast<uint8_t>(R->Klasse);
    D.Daten = AnlageWfDaten{};
  }
  return &D.Daten;
}

// ---- Helpers of the class bindings.

int32_t AnlageWf_Platz(const ZccBlockReferenz* R) {
  // A reference to another group also gives 0, so its object number is never taken for a slot
  // here.
  return R != nullptr && R->Gruppe == ANLAGE_WF_GRUPPE && Gueltig(R->Objekt) ? R->Objekt : 0;
}

bool AnlageWf_Aktiviert(const ZccUmgebung* U, int32_t N) {
  const auto* A = BlockBinding_Variable<AppAktivierung>(Value_IdOf(N, W::Aktiviert_SensorSchalter_Nr));
  return A != nullptr && App_GetAktiviertStatus(U, 1, A) == ANLAGE_WF_EIN;
}

int32_t AnlageWf_Schaltuhr(const ZccUmgebung* U, int32_t N) {
  return Wsu_StatusZuDatum(U, Value_GetMember(N, W::OSchaltuhr), Value_GetMember(N, W::SchaltuhrNr));
}

int32_t AnlageWf_MinDrehzahl(int32_t N) { return Aktoren_GetMinDrehzahl(Value_GetMember(N, W::Relais1_Nr)); }

void AnlageWf_VerbindeSensor(ZccUmgebung* U, const ZccBlockReferenz* R, bool Option, W Nr, W Funktion,
                             uint16_t Faehigkeit, uint8_t FunktionsNr) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  const uint16_t Verbindung =
      Aktoren_VerbindeSensorMitMaske(U, Option ? 1 : 0, BlockBinding_Variable<int8_t>(Value_IdOf(N, Nr)), Faehigkeit,
                                     FunktionsNr, static_cast<uint8_t>(R->Schluessel));
  // Written in either case, so that a link from an earlier configuration does not survive.
  Value_SetMemberRaw(N, Funktion, Verbindung);
}

void AnlageWf_VerbindeRelais(ZccUmgebung* U, int32_t N, W Nr) {
  int8_t* Feld = BlockBinding_Variable<int8_t>(Value_IdOf(N, Nr));
  // 0 means that the slot has no actuator; the field is passed by pointer, not by value.
  if (Feld != nullptr && *Feld != 0) Aktoren_VerbindeAktor(U, 1, Feld);
}

void AnlageWf_VerbindeAktivierung(ZccUmgebung* U, int32_t N) {
  auto* A = BlockBinding_Variable<AppAktivierung>(Value_IdOf(N, W::Aktiviert_SensorSchalter_Nr));
  // Starts at 0, so the run-time member never receives an undefined value.
  uint16_t Verbindung = 0;
  Aktoren_VerbindeAktivierungsSchalter(U, 1, A, &Verbindung);
  Value_SetMemberRaw(N, W::Aktiviert_SensorSchalter_Funktion, Verbindung);
}

void AnlageWf_HalteSchaltuhr(ZccUmgebung* U, int32_t N) { Wsu_HalteSchaltuhr(U, 0, Value_GetMember(N, W::SchaltuhrNr)); }

int32_t AnlageWf_Einheit(const ZccUmgebung* U, int32_t N, W Celsius, W Fahrenheit) {
  // Both members are stored settings; one is picked and nothing is converted.
  return Value_GetMember(N, BlockBinding_IsFahrenheit(U) ? Fahrenheit : Celsius);
}

void AnlageWf_Pulse(ZccUmgebung* U, uint16_t Funktion, const Pulse& P) {
  if (Funktion == 0) return;
  // Negative times are raised to 0 before the cast, since -1 would otherwise become 65535 as an
  // unsigned 16-bit number.
  Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(U, Funktion, 1, ZCC_STANDARD_PRIORITAET, 100,
                                                  static_cast<uint16_t>(std::max(P.Ein, 0)),
                                                  static_cast<uint16_t>(std::max(P.Aus, 0)));
}

void AnlageWf_Stelle(ZccUmgebung* U, uint16_t Funktion, int32_t Wert) {
  if (Funktion != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, Funktion, 1, Wert);
}

void AnlageWf_SchreibeStatus(const ZccBlockReferenz* R, int32_t Status, int32_t Anzeige) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  Value_SetMemberRaw(N, W::Status, Status);
  Value_SetMemberRaw(N, W::Status_Anzeige, Anzeige);
}

// Copies the function ids, not the actuator numbers, because requests are addressed by function.
// The array references fix the sizes at four and three.
void AnlageWf_LiesVerbindungen(int32_t N, uint16_t (&Sensor)[4], uint16_t (&Relais)[3]) {
  const W Sensoren[4] = {W::Sensor1_Funktion, W::Sensor2_Funktion, W::Sensor3_Funktion, W::Sensor4_Funktion};
  for (int32_t I = 0; I < 4; ++I) Sensor[I] = static_cast<uint16_t>(Value_GetMember(N, Sensoren[I]));
  for (int32_t I = 0; I < 3; ++I) Relais[I] = static_cast<uint16_t>(Value_GetMember(N, RelaisFunktion[I]));
}

void AnlageWf_ResetForTest() {
  // Also resets the class bytes. The array is overwritten in place, so pointers held by the object
  // table stay valid.
  for (Objektdaten& D : Daten) D = Objektdaten{};
}
