// The irradiation bypass (class 3) and the drainback (class 10) of the solar
// optional functions in the framework: one instance each, with a record of
// its own; their class records are published in the solar run-time table.
#include "control/common/actuator_records.h"
#include "control/solar/solar_loading.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_circuit_logic.h"
#include "values/edition.h"
#include "values/value_access.h"

namespace {

// The id counts bound the class records: SolarWf_SetzeBereichZurueck resets that many ids after
// the record's root. Adding a value to a record means raising its count, or creating and deleting
// would leave the last value untouched.
constexpr int32_t CsIds = 17, DrainbackIds = 21;
constexpr uint8_t FunktionEinstrahlung = 8, FunktionBooster = 15;
constexpr uint16_t Einstrahlung = 0x10;
constexpr int32_t StandardSensorEinstrahlung = 20;
// The irradiation bypass waits for a store that can take the heat.
constexpr int32_t AnzeigeWartetAufSpeicher = 14;

// One run-time record per class, at a fixed address. The define-IO steps publish pointers to their
// Z parts in the solar run-time table, so other classes read the state here directly and not a
// copy.
CsBypassKlasse Cs;
DrainbackKlasse Db;

// Both classes keep a single record, so the user functions touch it for instance 1 alone; another
// instance must not overwrite it.
bool Einzeln(const ZccBlockReferenz* R) { return SolarWf_Instanz(R) == 1; }
bool HatDaten(const ZccUmgebung* U) { return U != nullptr && Zcc_HatLaufzeitDaten(U); }
// Reduces a step's status to the displayed one: "not active" passes through, every other status
// shows as 0.
int32_t Anzeige(int32_t Status) { return Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0; }

// ---- Class 3: irradiation bypass.

int32_t CsDarfErzeugen(ZccUmgebung*, const ZccBlockReferenz* R) {
  return Edition_HasFlag(EDITION_FLAG_ALWAYS) == 0 && R->Instanz < 2 ? 1 : 0;
}
// The reset has to come first, since it would wipe the two values set after it. The collector mask
// starts with the fields in use at creation; fields added later are not entered here.
void CsErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!Einzeln(R)) return;
  SolarWf_ErzeugeSlot(R);
  SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_CsBypass, CsIds);
  App_SetzeWert(Id_Solar_Wf1_CsBypass_KollektorMaske, SolarWf_FelderInGebrauch(U), 0);
  App_SetzeWert(Id_Solar_Wf1_CsBypass_SensorEinstrahlung_Nr, StandardSensorEinstrahlung, 0);
}
void CsLoesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // The slot is given back for whichever instance is passed, the shared class record only for
  // instance 1.
  SolarWf_LoescheSlot(U, R);
  if (Einzeln(R)) SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_CsBypass, CsIds);
}
void CsDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!Einzeln(R)) return;
  // The link id returned for the chosen sensor number is stored in the record; CsFuelle reads it
  // from there and CsVerarbeite takes the irradiation reading through it. A changed sensor number
  // therefore takes effect only once this step has run again.
  App_SetzeWert(Id_Solar_Wf1_CsBypass_SensorEinstrahlung_Funktion,
                Aktoren_VerbindeSensorMitMaske(
                    U, 1, BlockBinding_Variable<int8_t>(Id_Solar_Wf1_CsBypass_SensorEinstrahlung_Nr), Einstrahlung,
                    FunktionEinstrahlung, static_cast<uint8_t>(R->Schluessel)),
                1);
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Id_Solar_Wf1_CsBypass_Aktiviert_SensorSchalter_Nr),
                                       BlockBinding_Variable<uint16_t>(Id_Solar_Wf1_CsBypass_Aktiviert_SensorSchalter_Funktion));
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->CsBypass = &Cs.Z;
}
// Hands out the class record itself in place of the slot's 16-byte memory. Without a run-time data
// area the result is null, and CsVerarbeite then skips the pass.
void* CsDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &Cs : nullptr; }

struct CsParameter {
  CsBypassParameters P;
  uint16_t Sensor;
};
// Ziel must point to a CsParameter, as CsVerarbeite passes; the cast is unchecked. Returning 0
// leaves the target as it was.
int32_t CsFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !Einzeln(R)) return 0;
  auto& Z = *static_cast<CsParameter*>(Ziel);
  Z.P.Enabled = SolarWf_Aktiviert(U, Id_Solar_Wf1_CsBypass_Aktiviert_SensorSchalter_Nr);
  // Three bits, one for each of the three collector fields; higher bits of the stored number are
  // dropped.
  Z.P.KollektorMaske = static_cast<uint8_t>(Value_GetNumber(Id_Solar_Wf1_CsBypass_KollektorMaske) & 0x07);
  Z.P.OSpMaxAus = Value_GetNumber(Id_Solar_Wf1_CsBypass_OSpMaxAus) != 0;
  Z.P.Einstrahlung = Value_GetNumber(Id_Solar_Wf1_CsBypass_Einstrahlung);
  Z.P.Verzoegerung = Value_GetNumber(Id_Solar_Wf1_CsBypass_Verzoegerung);
  Z.Sensor = static_cast<uint16_t>(Value_GetNumber(Id_Solar_Wf1_CsBypass_SensorEinstrahlung_Funktion));
  return 1;
}
struct CsErgebnis {
  // The step's result plus two facts the display needs, so that CsSchreibe can choose its text
  // without reading the solar table.
  CsBypassResult R;
  bool OSpMaxAus;
  bool Wartet;  // no field of its OSpMaxAus mask loads a store
};
int32_t CsSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const CsErgebnis*>(Quelle);
  if (E == nullptr || !Einzeln(R)) return 0;
  SolarWf_SchreibeStatus(R, E->R.Status);
  int32_t A = Anzeige(E->R.Status);
  // The waiting display replaces only a 0, so "not active" is never hidden. It also needs the
  // option set, the bypass running and no suitable field loading.
  if (A == 0 && E->OSpMaxAus && E->R.Laeuft && E->Wartet) A = AnzeigeWartetAufSpeicher;
  Value_SetRawById(Id_Solar_Wf1_CsBypass_Status_Anzeige, A);
  Value_SetRawById(Id_Solar_Wf1_CsBypass_Status_Verzoegerung, E->R.Verzoegerung);
  return 1;
}
Zvm_Error CsVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  CsParameter P{};
  P.P.Enabled = true;
  auto* K = static_cast<CsBypassKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  CsErgebnis E{};
  CsBypass_Step(P.P, BlockBinding_ReadSensor(U, P.Sensor).Value, *K, E.R);
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  // With no table or no loading logic the mask is 0, which counts as no field loading.
  const uint8_t Laden = T != nullptr && T->Ladelogik != nullptr ? T->Ladelogik->FelderMitAuswahl : 0;
  E.OSpMaxAus = P.P.OSpMaxAus;
  // A field counts only if it is in all three masks. With OSpMaxAus 011, collector mask 001 and
  // loading mask 010 the result is 0, so the bypass waits; with loading mask 001 it is 001 and it
  // does not.
  E.Wartet = (K->Z.OSpMaxAus & P.P.KollektorMaske & Laden) == 0;
  Zcc_SetBlockObjektErgebnisse(U, R, &E, 0);
  return ZVM_OK;
}
void CsVor(ZccUmgebung*, const ZccBlockReferenz*) { CsBypass_VorKlasse(Cs); }

constexpr BenutzerFunktionen CsFunktionen = {CsDarfErzeugen, CsErzeuge, CsLoesche, CsDefiniereIO,
                                             CsDaten,        CsFuelle,  CsSchreibe};
constexpr ZccBlockKlassenBeschreibung CsKlasse = {SolarWf_TypId<0xAC427FA9u>, SolarWf_Prioritaet<-27>, nullptr,
                                                  CsVerarbeite,               CsVor,                    nullptr};

// ---- Class 10: drainback.

int32_t DbDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // A free relay is demanded even though the booster is optional and may stay switched off.
  return R->Instanz < 2 && SolarWf_FreiesRelais(U) && Aktoren_ZaehleFreieAktoren() >= 1 ? 1 : 0;
}
void DbErzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  if (!Einzeln(R)) return;
  SolarWf_ErzeugeSlot(R);
  SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_DrainBack, DrainbackIds);
  // Set after the reset, which would clear it: the relay function id is built from the booster's
  // function number and instance 1, while relay number 0 leaves the choice open.
  App_SetzeWert(Id_Solar_Wf1_DrainBack_Relais1_Funktion, App_BildeFunktionsId(FunktionBooster, 1), 0);
  App_SetzeWert(Id_Solar_Wf1_DrainBack_Relais1_Nr, 0, 0);
}
void DbLoesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  SolarWf_LoescheSlot(U, R);
  if (Einzeln(R)) SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_DrainBack, DrainbackIds);
}
void DbDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!Einzeln(R)) return;
  const int32_t N = SolarWf_Slot(R);
  // The booster's relay is kept only while the booster is wanted.
  if (Value_GetNumber(Id_Solar_Wf1_DrainBack_OBooster) != 0) {
    Aktoren_VerbindeAktor(U, 1, BlockBinding_Variable<int8_t>(Id_Solar_Wf1_DrainBack_Relais1_Nr));
  }
  // The slot gets a copy of the class record's relay, made after the linking step above, which
  // works on the relay number itself. DbFuelle takes the booster's function id from this copy, so
  // it must be refreshed here whenever the record changes.
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::Relais1_Funktion), Value_GetNumber(Id_Solar_Wf1_DrainBack_Relais1_Funktion), 0);
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::Relais1_Nr), Value_GetNumber(Id_Solar_Wf1_DrainBack_Relais1_Nr), 0);
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Id_Solar_Wf1_DrainBack_Aktiviert_SensorSchalter_Nr),
                                       BlockBinding_Variable<uint16_t>(Id_Solar_Wf1_DrainBack_Aktiviert_SensorSchalter_Funktion));
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->Drainback = &Db.Z;
}
void* DbDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &Db : nullptr; }

int32_t DbFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !Einzeln(R)) return 0;
  auto& P = *static_cast<DrainbackParameters*>(Ziel);
  P.Enabled = SolarWf_Aktiviert(U, Id_Solar_Wf1_DrainBack_Aktiviert_SensorSchalter_Nr);
  P.OBooster = Value_GetNumber(Id_Solar_Wf1_DrainBack_OBooster) != 0;
  P.ODrainImpuls = Value_GetNumber(Id_Solar_Wf1_DrainBack_ODrainImpuls) != 0;
  // The times are stored in different scales and brought to the step's scale here: a filling time
  // of 5 becomes 300, a recovery time of 20 becomes 120. The initialisation time and the impulse
  // duration pass unscaled.
  P.Fuellzeit = Value_GetNumber(Id_Solar_Wf1_DrainBack_Befuellzeit) * 60;
  P.Erholungszeit = Value_GetNumber(Id_Solar_Wf1_DrainBack_Erholungszeit) * 6;
  P.Initialisierungszeit = Value_GetNumber(Id_Solar_Wf1_DrainBack_Initialisierungszeit);
  P.ImpulsVerzoegerung = Value_GetNumber(Id_Solar_Wf1_DrainBack_DrainImpuls_Verzoegerung) * 60;
  P.ImpulsDauer = Value_GetNumber(Id_Solar_Wf1_DrainBack_DrainImpuls_Dauer);
  P.BoosterFunktion = static_cast<uint16_t>(SolarWf_Lies(SolarWf_Slot(R), SolarWfSlot::Relais1_Funktion));
  return 1;
}
int32_t DbSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const DrainbackResult*>(Quelle);
  if (E == nullptr || !Einzeln(R)) return 0;
  SolarWf_SchreibeStatus(R, E->Status);
  Value_SetRawById(Id_Solar_Wf1_DrainBack_Status_Anzeige, Anzeige(E->Status));
  Value_SetRawById(Id_Solar_Wf1_DrainBack_Status_Phase, E->Phase);
  Value_SetRawById(Id_Solar_Wf1_DrainBack_Status_PhaseTimer, E->PhaseTimer);
  return 1;
}
// The solar system wants field C's pump: a store of the field wishes loading
// and may be loaded, or is requested.
bool Umwaelzung(const SolarLaufzeitTabelle* T, int32_t C) {
  // Without the store or release records no field counts as wanting its pump.
  if (T == nullptr || T->Speicher == nullptr || T->Freigabe == nullptr) return false;
  const SolarFreigabeFeld& F = T->Freigabe->Feld[C];
  // Bit n-1 stands for store n. Wishes 00110 with not-loadable 00010 leave 00100, so store 3 alone
  // is enough for true. With not-loadable 00110 nothing is left and the requesting stores decide.
  return (T->Speicher->Feld[C].LadenGewuenscht & ~F.NichtLadbar) != 0 || F.AnforderndLadbar != 0;
}
Zvm_Error DbVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  DrainbackParameters P{};
  P.Enabled = true;
  auto* K = static_cast<DrainbackKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  DrainbackInputs E{};
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  // The index runs into the solar system's per-field arrays, so SOLAR_WF_FELDER must not exceed
  // SOLAR_KOLLEKTORFELDER.
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) E.Umwaelzung[C] = Umwaelzung(T, C);
  E.Schritt = static_cast<int32_t>(U->Schritt);
  DrainbackResult Ergebnis{};
  Drainback_Step(P, E, *K, Ergebnis);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}
void DbVor(ZccUmgebung*, const ZccBlockReferenz*) { Drainback_VorKlasse(Db); }

constexpr BenutzerFunktionen DbFunktionen = {DbDarfErzeugen, DbErzeuge, DbLoesche, DbDefiniereIO,
                                             DbDaten,        DbFuelle,  DbSchreibe};
// The type id appears here and again in SolarWf_KlasseDrainback below; the two must stay equal.
constexpr ZccBlockKlassenBeschreibung DbKlasse = {SolarWf_TypId<0xE9926340u>, SolarWf_Prioritaet<-25>, nullptr,
                                                  DbVerarbeite,               DbVor,                    nullptr};

}  // namespace

const SolarWfKlasse SolarWf_KlasseCsBypass = {0xAC427FA9u, -1, &CsKlasse, &CsFunktionen};
const SolarWfKlasse SolarWf_KlasseDrainback = {0xE9926340u, 1, &DbKlasse, &DbFunktionen};

void SolarWfKreis_ResetForTest() {
  // Assigning in place keeps the addresses, so pointers already published in the run-time table
  // remain valid and see the cleared state.
  Cs = {};
  Db = {};
}
