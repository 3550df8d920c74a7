// Target temperature (class 4), after-heating suppression (class 6),
// parallel relay (class 7) and excess heat (class 12) of the solar optional
// functions in the framework. The relay classes keep their settings in the
// slot record and drive their relay through the slot's relay function.
#include "control/common/actuator_records.h"
#include "control/common/edition_hooks.h"
#include "control/solar/solar_loading.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_store_logic.h"
#include "framework/zcc_aktoren.h"
#include "values/value_access.h"

namespace {

// Length passed with Id_Solar_Wf1_Zieltemperatur when the range is reset, the same on create and
// on delete.
constexpr int32_t ZielIds = 21;
// Each relay class passes its number twice, when it claims the relay at creation and when it
// connects it in the define-IO step; the two uses must stay equal.
constexpr uint8_t FunktionZielSensor = 11, FunktionNh = 13, FunktionParallel = 14, FunktionUeberwaerme = 17;
constexpr uint16_t Temperatur = 0x01;

// One static record for the class, not slot memory. Its address is published to the solar system's
// table, so it has to stay in place for the whole run.
ZieltemperaturKlasse Ziel;

bool HatDaten(const ZccUmgebung* U) { return U != nullptr && Zcc_HatLaufzeitDaten(U); }
// Slots count from 1. The relay handlers test this before they form a value id from the slot
// number, so a reference outside the range touches no values.
bool SlotGueltig(const ZccBlockReferenz* R) { return SolarWf_Slot(R) >= 1 && SolarWf_Slot(R) <= SOLAR_WF_SLOTS; }

// A function id of 0 stands for no connected relay, and the post is dropped. Otherwise the value
// goes to channel 1 of that function.
void Relais(ZccUmgebung* U, uint16_t Funktion, int32_t Wert) {
  if (Funktion != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, Funktion, 1, Wert);
}

// ---- Class 4: target temperature.

int32_t ZielDarfErzeugen(ZccUmgebung*, const ZccBlockReferenz* R) { return R->Instanz < 2 ? 1 : 0; }
void ZielErzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  // The value ids of this class exist here for Wf1 alone, so the handlers that use them turn away
  // any other instance.
  if (SolarWf_Instanz(R) != 1) return;
  SolarWf_ErzeugeSlot(R);
  SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_Zieltemperatur, ZielIds);
  // The edition hook comes last: values it sets in this range before the reset would be lost
  // again.
  Edition_PasseSolarWfKlasse4An(1);
}
void ZielLoesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  SolarWf_LoescheSlot(U, R);
  // The slot is released for whatever instance is deleted, but the fixed Wf1 range is reset for
  // instance 1 alone, since it belongs to that one.
  if (SolarWf_Instanz(R) == 1) SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_Zieltemperatur, ZielIds);
}
void ZielDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (SolarWf_Instanz(R) != 1) return;
  // Connects the sensor and stores the resulting function id. ZielFuelle reads this id back on a
  // pass, so the process does not have to connect anything itself.
  App_SetzeWert(Id_Solar_Wf1_Zieltemperatur_Sensor1_Funktion,
                Aktoren_VerbindeSensorMitMaske(U, 1, BlockBinding_Variable<int8_t>(Id_Solar_Wf1_Zieltemperatur_Sensor1_Nr),
                                               Temperatur, FunktionZielSensor, static_cast<uint8_t>(R->Schluessel)),
                1);
  // The table receives a pointer, not a copy: what Zieltemperatur_Step later writes into Ziel.Z is
  // visible there without publishing again.
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->Zieltemperatur = &Ziel.Z;
}
// Returns the shared class record, or null as long as there is no environment or runtime data;
// ZielVerarbeite does no step on a null record.
void* ZielDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &Ziel : nullptr; }

struct ZielParameter {
  ZieltemperaturParameters P;
  uint16_t Sensor;
};
// Fills the ZielParameter that ZielVerarbeite supplies as an untyped pointer, so both must use the
// same type. A return of 0 tells that nothing was filled.
int32_t ZielFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Quelle) {
  if (Quelle == nullptr || SolarWf_Instanz(R) != 1) return 0;
  auto& Z = *static_cast<ZielParameter*>(Quelle);
  const bool F = BlockBinding_IsFahrenheit(U);
  Z.P.Enabled = SolarWf_Aktiviert(U, Id_Solar_Wf1_Zieltemperatur_Aktiviert_SensorSchalter_Nr);
  // Target and rise have to come from columns of the same unit system, because the step divides
  // the distance from the target by the rise.
  Z.P.Ziel = Value_GetNumber(F ? Id_Solar_Wf1_Zieltemperatur_Zieltemperatur_F : Id_Solar_Wf1_Zieltemperatur_Zieltemperatur_C);
  Z.P.Anstieg = Value_GetNumber(F ? Id_Solar_Wf1_Zieltemperatur_Anstieg_R : Id_Solar_Wf1_Zieltemperatur_Anstieg_K);
  Z.Sensor = static_cast<uint16_t>(Value_GetNumber(Id_Solar_Wf1_Zieltemperatur_Sensor1_Funktion));
  return 1;
}
int32_t ZielSchreibe(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ZieltemperaturResult*>(Quelle);
  if (E == nullptr || SolarWf_Instanz(R) != 1) return 0;
  const bool F = BlockBinding_IsFahrenheit(U);
  SolarWf_SchreibeStatus(R, E->Status);
  // The display value knows two cases: not active, or 0 for both the active and the error status.
  // The full status goes through SolarWf_SchreibeStatus above.
  Value_SetRawById(Id_Solar_Wf1_Zieltemperatur_Status_Anzeige, E->Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0);
  // The difference goes to the column of the unit in use and the other is set to 0, so no old
  // number remains there after a change of unit.
  Value_SetRawById(Id_Solar_Wf1_Zieltemperatur_Status_dTZiel_K, F ? 0 : E->dTZiel);
  Value_SetRawById(Id_Solar_Wf1_Zieltemperatur_Status_dTZiel_R, F ? E->dTZiel : 0);
  return 1;
}
Zvm_Error ZielVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  ZielParameter P{};
  auto* K = static_cast<ZieltemperaturKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  // Without a record or parameters the pass ends before any result is written, and the last
  // written status stays.
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  ZieltemperaturResult E{};
  Zieltemperatur_Step(P.P, BlockBinding_ReadSensor(U, P.Sensor), *K, E);
  Zcc_SetBlockObjektErgebnisse(U, R, &E, 0);
  return ZVM_OK;
}
// Clears the run flag before the class's objects are processed. An enabled step sets it again, so
// it stays 0 when the function is switched off.
void ZielVor(ZccUmgebung*, const ZccBlockReferenz*) { Zieltemperatur_VorKlasse(Ziel); }

// The entries go by position: counted from 0, the class record is entry 4, the parameter fill 5
// and the result writer 6. Swapping the fill and the write would not match their signatures.
constexpr BenutzerFunktionen ZielFunktionen = {ZielDarfErzeugen, ZielErzeuge, ZielLoesche, ZielDefiniereIO,
                                               ZielDaten,        ZielFuelle,  ZielSchreibe};
// The type id appears again in the SolarWf_Klasse record at the end of the file and must match
// there. Of the four classes here this one alone has a before-class hook.
constexpr ZccBlockKlassenBeschreibung ZielKlasse = {SolarWf_TypId<0xD538AC7Eu>, SolarWf_Prioritaet<-18>, nullptr,
                                                    ZielVerarbeite,             ZielVor,                  nullptr};

// ---- Relay classes: the common parts.

struct RelaisParameter {
  StoreRelayParameters P;
  uint16_t Funktion;
  // Filled by NhFuelle alone; for the parallel relay it keeps the false from the zeroed struct.
  bool OSpSoll;
};
// Result writer of all three relay classes. It reads a single int32_t, so the processes pass the
// address of their status member rather than a differently typed result.
int32_t RelaisSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* Status = static_cast<const int32_t*>(Quelle);
  if (Status == nullptr || !SlotGueltig(R)) return 0;
  SolarWf_SchreibeStatus(R, *Status);
  return 1;
}
// The function number is a template argument because the class tables take a plain function
// pointer with no room for a further parameter.
template <uint8_t Nr>
void RelaisDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (SlotGueltig(R)) SolarWf_VerbindeRelais(U, SolarWf_Slot(R), Nr, R->Instanz);
}

// ---- Class 6: after-heating suppression.

int32_t NhDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) {
  // Both conditions must hold: a store still open to this class and a relay left to drive.
  return SolarWf_FreierSpeicher(U, SOLAR_WF_NHUNTERDRUECKUNG) && SolarWf_FreiesRelais(U) ? 1 : 0;
}
void NhErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  const int32_t N = SolarWf_Slot(R);
  SolarWf_ErzeugeSlot(R);
  SolarWf_BelegeRelais(U, N, FunktionNh, R->Instanz);
  // A new object starts with the stores that SolarWf_FreieSpeicher returns for this class, not
  // with an empty choice.
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::NhUnterdrueckung_SpeicherMaske),
                SolarWf_FreieSpeicher(U, SOLAR_WF_NHUNTERDRUECKUNG), 0);
}
void NhDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  RelaisDefiniereIO<FunktionNh>(U, R);
  // Notes the object's stores under the same class key that NhDarfErzeugen and NhErzeuge pass when
  // they ask for free stores.
  SolarWf_MerkeMaske(U, SOLAR_WF_NHUNTERDRUECKUNG,
                     static_cast<uint8_t>(SolarWf_Lies(SolarWf_Slot(R), SolarWfSlot::NhUnterdrueckung_SpeicherMaske)));
}
int32_t NhFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  auto& P = *static_cast<RelaisParameter*>(Ziel);
  P.P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(N, SolarWfSlot::Aktiviert_SensorSchalter_Nr));
  P.P.SpeicherMaske = static_cast<uint8_t>(SolarWf_Lies(N, SolarWfSlot::NhUnterdrueckung_SpeicherMaske));
  P.OSpSoll = SolarWf_Lies(N, SolarWfSlot::NhUnterdrueckung_OSpSoll) != 0;
  P.Funktion = static_cast<uint16_t>(SolarWf_Lies(N, SolarWfSlot::Relais1_Funktion));
  return 1;
}
Zvm_Error NhVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  RelaisParameter P{};
  if (!Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  // The stores' record is required only if the function waits for the set temperature; otherwise
  // the loading logic's record is enough.
  const bool Daten = T != nullptr && T->Ladelogik != nullptr && (!P.OSpSoll || T->Speicher != nullptr);
  uint8_t Geladen = SolarWf_Geladen(U);
  // Narrows the loaded stores to those at their set temperature. With stores 0b011 loaded and
  // 0b010 at temperature, 0b010 remains, and an object whose mask is 0b001 switches its relay off.
  // The test of Daten keeps a null Speicher from being read.
  if (Daten && P.OSpSoll) Geladen &= T->Speicher->TsollErreicht;
  StoreRelayResult E{};
  StoreRelay_Step(P.P, Daten, Geladen, E);
  // A disabled function posts nothing, not even 0, but its status is still written below.
  if (P.P.Enabled) Relais(U, P.Funktion, E.Relais);
  Zcc_SetBlockObjektErgebnisse(U, R, &E.Status, 0);
  return ZVM_OK;
}

constexpr BenutzerFunktionen NhFunktionen = {NhDarfErzeugen,       NhErzeuge, SolarWf_LoescheSlot, NhDefiniereIO,
                                             SolarWf_ObjektDaten,  NhFuelle,  RelaisSchreibe};
constexpr ZccBlockKlassenBeschreibung NhKlasse = {SolarWf_TypId<0x0CD48621u>, nullptr, nullptr,
                                                  NhVerarbeite,               nullptr, nullptr};

// ---- Class 7: parallel relay.

int32_t ParallelDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) { return SolarWf_FreiesRelais(U) ? 1 : 0; }
// Unlike the other two relay classes it presets no mask. Stores are not reserved either, so
// several parallel relays may follow the same store.
void ParallelErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  SolarWf_ErzeugeSlot(R);
  SolarWf_BelegeRelais(U, SolarWf_Slot(R), FunktionParallel, R->Instanz);
}
int32_t ParallelFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  auto& P = *static_cast<RelaisParameter*>(Ziel);
  P.P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(N, SolarWfSlot::Aktiviert_SensorSchalter_Nr));
  P.P.SpeicherMaske = static_cast<uint8_t>(SolarWf_Lies(N, SolarWfSlot::Parallelrelais_SpeicherMaske));
  P.Funktion = static_cast<uint16_t>(SolarWf_Lies(N, SolarWfSlot::Relais1_Funktion));
  return 1;
}
Zvm_Error ParallelVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  RelaisParameter P{};
  if (!Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  const bool Daten = T != nullptr && T->Ladelogik != nullptr;
  uint8_t Aktiv = 0;
  if (Daten) {
    // Loading, the functions' circulation and flushing, and a pause that
    // runs at the pause speed.
    const LadelogikMasken& A = T->Ladelogik->A;
    // Joins the store masks for index 0. With Laden 0b001, Pausiert 0b110 and Pausendrehzahl 0b010
    // the result is 0b011: the second store counts although it pauses, the third does not.
    Aktiv = static_cast<uint8_t>(A.Laden[0] | A.Funktion[0] | A.Spuelen[0] | (A.Pausiert[0] & A.Pausendrehzahl));
  }
  StoreRelayResult E{};
  StoreRelay_Step(P.P, Daten, Aktiv, E);
  if (P.P.Enabled) Relais(U, P.Funktion, E.Relais);
  Zcc_SetBlockObjektErgebnisse(U, R, &E.Status, 0);
  return ZVM_OK;
}

// The define-IO entry is the shared template itself, as this class has no mask to note.
constexpr BenutzerFunktionen ParallelFunktionen = {ParallelDarfErzeugen, ParallelErzeuge, SolarWf_LoescheSlot,
                                                   RelaisDefiniereIO<FunktionParallel>,
                                                   SolarWf_ObjektDaten,  ParallelFuelle,  RelaisSchreibe};
constexpr ZccBlockKlassenBeschreibung ParallelKlasse = {SolarWf_TypId<0x61A68FAEu>, SolarWf_Prioritaet<50>, nullptr,
                                                        ParallelVerarbeite,         nullptr,                nullptr};

// ---- Class 12: excess heat.

int32_t UeberDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) {
  return SolarWf_FreierKollektor(U, SOLAR_WF_UEBERWAERME) && SolarWf_FreiesRelais(U) ? 1 : 0;
}
void UeberErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  const int32_t N = SolarWf_Slot(R);
  SolarWf_ErzeugeSlot(R);
  SolarWf_BelegeRelais(U, N, FunktionUeberwaerme, R->Instanz);
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::Ueberwaerme_KollektorMaske), SolarWf_FreieKollektoren(U, SOLAR_WF_UEBERWAERME),
                0);
}
void UeberDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  RelaisDefiniereIO<FunktionUeberwaerme>(U, R);
  // Keeps the three lowest bits, one for each collector field: a stored 0x0B becomes 0x03.
  // UeberFuelle trims in the same way, so the noted mask and the one in use agree.
  SolarWf_MerkeMaske(U, SOLAR_WF_UEBERWAERME,
                     static_cast<uint8_t>(SolarWf_Lies(SolarWf_Slot(R), SolarWfSlot::Ueberwaerme_KollektorMaske) & 0x07));
}
struct UeberParameter {
  UeberwaermeParameters P;
  uint16_t Funktion;
};
// Each row names a parameter, its Celsius or kelvin member and its Fahrenheit or Rankine member;
// the fill picks one column for all rows, so limit and margin share a unit.
constexpr UnitColumn<UeberwaermeParameters, SolarWfSlot> UeberEinheiten[] = {
    {&UeberwaermeParameters::TKolMax, SolarWfSlot::Ueberwaerme_TKolMax_C, SolarWfSlot::Ueberwaerme_TKolMax_F},
    {&UeberwaermeParameters::dTVentil, SolarWfSlot::Ueberwaerme_dTKolMaxVentil_K,
     SolarWfSlot::Ueberwaerme_dTKolMaxVentil_R},
};
int32_t UeberFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  auto& Z = *static_cast<UeberParameter*>(Ziel);
  const bool F = BlockBinding_IsFahrenheit(U);
  Z.P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(N, SolarWfSlot::Aktiviert_SensorSchalter_Nr));
  Z.P.KollektorMaske = static_cast<uint8_t>(SolarWf_Lies(N, SolarWfSlot::Ueberwaerme_KollektorMaske) & 0x07);
  Z.P.Variante = SolarWf_Lies(N, SolarWfSlot::Ueberwaerme_Variante) != 0;
  BlockBinding_FillUnitColumns(Z.P, UeberEinheiten, F, [N](SolarWfSlot M) { return SolarWf_Lies(N, M); });
  // The same span in both units: 50 * 9 / 5 = 90. A difference needs the factor alone, not the
  // offset of 32 degrees.
  Z.P.Hysterese = F ? 90 : 50;
  Z.Funktion = static_cast<uint16_t>(SolarWf_Lies(N, SolarWfSlot::Relais1_Funktion));
  return 1;
}
Zvm_Error UeberVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  UeberParameter P{};
  auto* D = static_cast<UeberwaermeDaten*>(Zcc_GetBlockObjektDaten(U, R));
  if (D == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  UeberwaermeInputs E{};
  SolarWf_LiesKollektoren(U, E.Kollektor);
  // The two fallbacks work in opposite ways. A missing release record counts as no store able to
  // take heat, which lets the relay switch on; a missing collector record flags every field, which
  // leaves none to overheat and keeps it off.
  E.FreieSpeicher = T != nullptr && T->Freigabe != nullptr ? T->Freigabe->Ladbar : 0;
  E.Markiert = T != nullptr && T->Kollektoren != nullptr ? T->Kollektoren->Gesperrt : 0xFF;
  UeberwaermeResult Ergebnis{};
  // The step also runs for a disabled function, because it then clears the valve mask in the
  // object's memory.
  Ueberwaerme_Step(P.P, E, *D, Ergebnis);
  if (P.P.Enabled) Relais(U, P.Funktion, Ergebnis.Relais);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis.Status, 0);
  return ZVM_OK;
}

constexpr BenutzerFunktionen UeberFunktionen = {UeberDarfErzeugen,   UeberErzeuge, SolarWf_LoescheSlot, UeberDefiniereIO,
                                                SolarWf_ObjektDaten, UeberFuelle,  RelaisSchreibe};
constexpr ZccBlockKlassenBeschreibung UeberKlasse = {SolarWf_TypId<0xB1579CB5u>, nullptr, nullptr,
                                                     UeberVerarbeite,            nullptr, nullptr};

}  // namespace

// The 1 fits the single instance that the Ziel handlers accept; the relay classes give
// SOLAR_WF_SLOTS, the same bound that SlotGueltig tests.
const SolarWfKlasse SolarWf_KlasseZieltemperatur = {0xD538AC7Eu, 1, &ZielKlasse, &ZielFunktionen};
const SolarWfKlasse SolarWf_KlasseNhUnterdrueckung = {0x0CD48621u, SOLAR_WF_SLOTS, &NhKlasse, &NhFunktionen};
const SolarWfKlasse SolarWf_KlasseParallelrelais = {0x61A68FAEu, SOLAR_WF_SLOTS, &ParallelKlasse, &ParallelFunktionen};
const SolarWfKlasse SolarWf_KlasseUeberwaerme = {0xB1579CB5u, SOLAR_WF_SLOTS, &UeberKlasse, &UeberFunktionen};

// Overwrites the contents but not the address, so a pointer to Ziel.Z published earlier still
// points to the record.
void SolarWfSpeicher_ResetForTest() { Ziel = {}; }
