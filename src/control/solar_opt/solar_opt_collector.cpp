// The collector-bound solar optional functions in the framework: tube
// collector (class 1), bypass (class 2), frost protection (class 5) and rise
// function (class 15). Instance k keeps its settings in the k-th record of
// its class, whatever slot holds it; the class's data record (one for all
// instances) is published in the solar run-time table.
#include <algorithm>

#include "control/common/actuator_records.h"
#include "control/common/edition_hooks.h"
#include "control/solar/solar_loading.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_collector_logic.h"
#include "values/edition.h"
#include "values/value_access.h"

namespace {

using Ro = Solar_Wf_RoehrenkollektorWert;
using By = Solar_Wf_BypassWert;
using Fr = Solar_Wf_FrostschutzWert;
using An = Solar_Wf_AnstiegsfunktionWert;

// Number of consecutive ids, counted from the record's Wurzel, that are reset when an instance is
// created or deleted. A count has to follow its record's layout: too small leaves old settings
// behind, too large reaches into neighbouring values.
constexpr int32_t RoehreIds = 18, BypassIds = 24, FrostIds = 28, AnstiegIds = 16;
// The first two are the alternatives for the bypass relay, chosen by Variante in
// BypassFunktionsNr; the third is the function under which the bypass sensor is bound.
constexpr uint8_t FunktionBypass = 9, FunktionBypassVariante = 10, FunktionBypassSensor = 7;
constexpr uint16_t Temperatur = 0x01;
// Rise function: the edition feature byte that offers it.
constexpr int32_t MerkmalAnstieg = 15;

// One record per class, shared by its instances, which write their own fields' bits into it.
// Static storage keeps the addresses published in the run-time table valid between passes.
RoehrenkollektorKlasse Roehre;
BypassKlasse BypassDaten;
FrostschutzKlasse Frost;
AnstiegsfunktionKlasse Anstieg;
// Seconds of uninterrupted frost protection, indexed by instance minus 1. It is kept beside the
// class record because FrostSchreibe, not the step, does the counting.
uint32_t FrostDauer[SOLAR_WF_FELDER];

// Instances count from 1. The callbacks test this before they use the number to address a record,
// since there is one record per possible collector field.
bool InstanzGueltig(const ZccBlockReferenz* R) {
  return SolarWf_Instanz(R) >= 1 && SolarWf_Instanz(R) <= SOLAR_WF_FELDER;
}
// Without run-time data the data callbacks return null, and the Verarbeite functions then leave
// the pass without stepping.
bool HatDaten(const ZccUmgebung* U) { return U != nullptr && Zcc_HatLaufzeitDaten(U); }
// Keeps the bits of three collector fields and drops the rest of the stored value, so 0x0B becomes
// 0x03.
uint8_t Feldmaske(int32_t Wert) { return static_cast<uint8_t>(Wert & 0x07); }

// The collector fields whose stores are all at their maximum.
uint8_t SpeicherVoll(const ZccUmgebung* U) {
  // Stores that are not configured are counted as full, so the byte reaches 0xFF once the
  // configured ones are at their maximum. With Konfiguriert 0x03, MaximumErreicht 0x01 gives 0xFD
  // and the result 0, while 0x03 gives 0xFF and the result 0x07. The cast matters because ~ works
  // on an int. Without published store data nothing counts as full.
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  if (T == nullptr || T->Speicher == nullptr) return 0;
  const auto Alle = static_cast<uint8_t>(T->Speicher->MaximumErreicht | ~T->Speicher->Konfiguriert);
  return Alle == 0xFF ? 0x07 : 0;
}
// The collector fields blocked by other functions: no store they could load.
uint8_t Blockiert(const ZccUmgebung* U) {
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  // Absent release data means that no field is blocked.
  return T != nullptr && T->Freigabe != nullptr ? static_cast<uint8_t>(T->Freigabe->FelderOhneSpeicher & 0x07) : 0;
}
// Unlike the two functions above, absent data gives the restrictive answer here: all fields count
// as locked, so no flushing starts before collector data is published.
uint8_t KollektorGesperrt(const ZccUmgebung* U) {
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  return T != nullptr && T->Kollektoren != nullptr ? T->Kollektoren->Gesperrt : 0xFF;
}

// The class records' common create and delete.
template <typename Glied>
void RecordZurueck(int32_t K, int32_t Anzahl) {
  // The reset starts at the first id of instance K's record and covers Anzahl ids.
  SolarWf_SetzeBereichZurueck(Value_IdOf(K, Glied::Wurzel), Anzahl);
}
// A template, so that each class gets a plain function of the signature its callback table needs,
// with record type and length built in.
template <typename Glied, int32_t Anzahl>
void Loesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // The slot is cleared even when the instance number is out of range; the record is touched only
  // for a valid number, as the id would otherwise lie outside the class's records.
  SolarWf_LoescheSlot(U, R);
  if (InstanzGueltig(R)) RecordZurueck<Glied>(SolarWf_Instanz(R), Anzahl);
}

// ---- Class 1: tube collector.

int32_t RoehreDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // The instance number may not exceed the number of collector fields in the application: with two
  // fields, a third instance is refused even if a collector were free.
  return SolarWf_FreierKollektor(U, SOLAR_WF_ROEHRENKOLLEKTOR) && R->Instanz <= U->Anwendung.Kollektorfelder ? 1 : 0;
}
void RoehreErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  SolarWf_ErzeugeSlot(R);
  // The reset has to precede the mask below, or it would wipe the preset. A new instance starts
  // out with the collector fields this class has not yet taken.
  RecordZurueck<Ro>(K, RoehreIds);
  App_SetzeWert(Value_IdOf(K, Ro::KollektorMaske), SolarWf_FreieKollektoren(U, SOLAR_WF_ROEHRENKOLLEKTOR), 0);
}
void RoehreDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  // The activation setting is passed on together with the variable for the switch's function;
  // RoehreFuelle later asks SolarWf_Aktiviert about the same setting.
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Value_IdOf(K, Ro::Aktiviert_SensorSchalter_Nr)),
                                       BlockBinding_Variable<uint16_t>(Value_IdOf(K, Ro::Aktiviert_SensorSchalter_Funktion)));
  SolarWf_MerkeMaske(U, SOLAR_WF_ROEHRENKOLLEKTOR, Feldmaske(Value_GetMember(K, Ro::KollektorMaske)));
  // Each instance publishes the same address, so repeating this for a second instance changes
  // nothing. Without a table to publish in, the step still runs but its record is not announced
  // here.
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->Roehrenkollektor = &Roehre.Z;
}
void* RoehreDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &Roehre : nullptr; }

// RoehreFuelle casts its untyped target to this type, so RoehreVerarbeite has to hand in exactly
// this struct. The compiler can't check that the two agree.
struct RoehreParameter {
  RoehrenkollektorParameters P;
};
int32_t RoehreFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  // A return of 0 leaves the target untouched; 1 means that the whole parameter set was written.
  if (Ziel == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  RoehrenkollektorParameters& P = static_cast<RoehreParameter*>(Ziel)->P;
  P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(K, Ro::Aktiviert_SensorSchalter_Nr));
  P.KollektorMaske = Feldmaske(Value_GetMember(K, Ro::KollektorMaske));
  P.tBeginn = Value_GetMember(K, Ro::tBeginn);
  P.tEnde = Value_GetMember(K, Ro::tEnde);
  // The pause setting is scaled by 60 to the count of the step's timer, so 30 becomes 1800.
  // Laufzeit below is passed on unscaled.
  P.Pause = Value_GetMember(K, Ro::Pausezeit) * 60;
  // This setting is common to the solar system, not part of the instance's record. With the option
  // off the value is 0, and the step then goes from the pause straight to flushing.
  P.Pumpenverzoegerung =
      Value_GetNumber(Id_Solar_OPumpenverzoegerung) != 0 ? (Value_GetNumber(Id_Solar_Pumpenverzoegerung) & 0xFF) : 0;
  P.Laufzeit = Value_GetMember(K, Ro::Laufzeit);
  P.OSpMaxAus = Value_GetMember(K, Ro::OSpMaxAus) != 0;
  return 1;
}
// The source must be the RoehrenkollektorResult that RoehreVerarbeite hands over; the untyped
// pointer carries no check of its own.
int32_t RoehreSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const RoehrenkollektorResult*>(Quelle);
  if (E == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  SolarWf_SchreibeStatus(R, E->Status);
  // The display value knows two states, not active or 0. Whether the function is running or idle
  // shows in the status written above and in the progress values.
  Value_SetMemberRaw(K, Ro::Status_Anzeige, E->Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0);
  Value_SetMemberRaw(K, Ro::Status_ProgressPhase, E->ProgressPhase);
  Value_SetMemberRaw(K, Ro::Status_Progress, E->Progress);
  Value_SetMemberRaw(K, Ro::Status_ProgressCountdown, E->Countdown);
  return 1;
}
// Fetches the class record and the parameters, gathers the inputs from the run-time table, runs
// the step and hands the result back for RoehreSchreibe. Instances run one after the other on the
// same record.
Zvm_Error RoehreVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  RoehreParameter P{};
  auto* K = static_cast<RoehrenkollektorKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  // Missing data or parameters are not reported as an error. The instance is skipped for this
  // pass, and since it is then not marked as handled, RoehreNach leaves its fields out of the
  // phase masks.
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const RoehrenkollektorInputs E{U->Tageszeit, KollektorGesperrt(U), Blockiert(U), SpeicherVoll(U)};
  RoehrenkollektorResult Ergebnis{};
  Roehrenkollektor_Step(P.P, E, R->Instanz, *K, Ergebnis);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}
// These two enclose the instances of a pass: the first clears the marks, the second builds the
// phase masks from the instances that ran in between.
void RoehreVor(ZccUmgebung*, const ZccBlockReferenz*) { Roehrenkollektor_VorKlasse(Roehre); }
void RoehreNach(ZccUmgebung*, const ZccBlockReferenz*) { Roehrenkollektor_NachKlasse(Roehre); }

// The entries are matched by position, so their order has to follow BenutzerFunktionen.
constexpr BenutzerFunktionen RoehreFunktionen = {RoehreDarfErzeugen, RoehreErzeuge, Loesche<Ro, RoehreIds>,
                                                 RoehreDefiniereIO,  RoehreDaten,   RoehreFuelle,
                                                 RoehreSchreibe};
// The type id is repeated in SolarWf_KlasseRoehrenkollektor at the end, so a change has to be made
// in both places.
constexpr ZccBlockKlassenBeschreibung RoehreKlasse = {SolarWf_TypId<0x1B9B71EBu>, SolarWf_Prioritaet<-19>, nullptr,
                                                      RoehreVerarbeite,           RoehreVor,                RoehreNach};

// ---- Class 2: bypass.

uint8_t BypassFunktionsNr(int32_t K) {
  // The function number depends on the stored Variante, so a relay id built before a change of
  // that setting is out of date. BypassDefiniereIO therefore builds it anew.
  return Value_GetMember(K, By::Variante) != 0 ? FunktionBypassVariante : FunktionBypass;
}
int32_t BypassDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // A free relay is a condition as well, because BypassErzeuge assigns one to the new instance.
  return SolarWf_FreierKollektor(U, SOLAR_WF_BYPASS) && R->Instanz <= U->Anwendung.Kollektorfelder &&
                 SolarWf_FreiesRelais(U)
             ? 1
             : 0;
}
void BypassErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  SolarWf_ErzeugeSlot(R);
  RecordZurueck<By>(K, BypassIds);
  // The edition hook runs after the reset, which would undo its changes, and before the function
  // id is built, so that a Variante set by it would count.
  Edition_PasseSolarWfKlasse2An(K);
  const uint16_t Id = App_BildeFunktionsId(BypassFunktionsNr(K), static_cast<uint8_t>(K));
  App_SetzeWert(Value_IdOf(K, By::Relais1_Funktion), Id, 0);
  // The relay is requested for the id just stored, so function and relay number in the record
  // belong together.
  App_SetzeWert(Value_IdOf(K, By::Relais1_Nr), Aktoren_BelegeAktorAufGeraet(U, Id, 0, 3), 0);
  App_SetzeWert(Value_IdOf(K, By::KollektorMaske), SolarWf_FreieKollektoren(U, SOLAR_WF_BYPASS), 0);
}
void BypassDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  // K addresses the instance's record and N the slot that shows it. The two numbers can differ, so
  // By members go with K and SolarWfSlot members with N.
  const int32_t K = R->Instanz, N = SolarWf_Slot(R);
  const auto Index = static_cast<uint8_t>(R->Schluessel);
  // The binding returns the sensor's function, which is stored because BypassFuelle reads it back
  // as the handle for reading the temperature.
  App_SetzeWert(Value_IdOf(K, By::Sensor1_Funktion),
                Aktoren_VerbindeSensorMitMaske(U, 1, BlockBinding_Variable<int8_t>(Value_IdOf(K, By::Sensor1_Nr)),
                                               Temperatur, FunktionBypassSensor, Index),
                1);
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Value_IdOf(K, By::Aktiviert_SensorSchalter_Nr)),
                                       BlockBinding_Variable<uint16_t>(Value_IdOf(K, By::Aktiviert_SensorSchalter_Funktion)));
  // The relay's function follows the kind of valve.
  int8_t* Relais = BlockBinding_Variable<int8_t>(Value_IdOf(K, By::Relais1_Nr));
  Aktoren_SetzeFunktion(BlockBinding_Variable<uint16_t>(Value_IdOf(K, By::Relais1_Funktion)), Relais,
                        App_BildeFunktionsId(BypassFunktionsNr(K), static_cast<uint8_t>(K)));
  // The relay is bound after its function has been brought up to date, through the same variable
  // that holds its number.
  Aktoren_VerbindeAktor(U, 1, Relais);
  // The slot shows the function's sensor and relay.
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::Sensor1_Nr), Value_GetMember(K, By::Sensor1_Nr), 0);
  // The copies are taken after the sensor and relay have been bound, so the slot shows the
  // assignment made above and not that of an earlier call.
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::Relais1_Funktion), Value_GetMember(K, By::Relais1_Funktion), 0);
  App_SetzeWert(Value_IdOf(N, SolarWfSlot::Relais1_Nr), Value_GetMember(K, By::Relais1_Nr), 0);
  Value_SetMemberRaw(N, SolarWfSlot::Sensor1_Funktion, Value_GetMember(K, By::Sensor1_Funktion));
  SolarWf_MerkeMaske(U, SOLAR_WF_BYPASS, Feldmaske(Value_GetMember(K, By::KollektorMaske)));
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->Bypass = &BypassDaten.Z;
}
void* BypassObjektDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &BypassDaten : nullptr; }

// The sensor's function travels beside the step's parameters because the step has no access to the
// environment. BypassVerarbeite uses it to read the value first.
struct BypassParameter {
  BypassParameters P;
  uint16_t Sensor;
};
// Each row names a parameter and its two settings, one per unit system. The thresholds are stored
// separately for both, so switching the unit selects another setting instead of converting one.
constexpr UnitColumn<BypassParameters, By> BypassEinheiten[] = {
    {&BypassParameters::dTein, By::dTein_K, By::dTein_R},
    {&BypassParameters::dTaus, By::dTaus_K, By::dTaus_R},
};
int32_t BypassFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  auto& Z = *static_cast<BypassParameter*>(Ziel);
  BypassParameters& P = Z.P;
  P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(K, By::Aktiviert_SensorSchalter_Nr));
  P.KollektorMaske = Feldmaske(Value_GetMember(K, By::KollektorMaske));
  P.Variante = Value_GetMember(K, By::Variante) != 0;
  P.VentilInvertiert = Value_GetMember(K, By::VentilInvertiert) != 0;
  BlockBinding_FillUnitColumns(P, BypassEinheiten, BlockBinding_IsFahrenheit(U),
                               [K](By M) { return Value_GetMember(K, M); });
  // The step publishes this id under one of two relay entries, depending on Variante.
  P.RelaisFunktion = static_cast<uint16_t>(Value_GetMember(K, By::Relais1_Funktion));
  Z.Sensor = static_cast<uint16_t>(Value_GetMember(K, By::Sensor1_Funktion));
  return 1;
}
// The source is a bare int32_t status, matching what BypassVerarbeite passes; there is no result
// struct in this class.
int32_t BypassSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* Status = static_cast<const int32_t*>(Quelle);
  if (Status == nullptr || !InstanzGueltig(R)) return 0;
  SolarWf_SchreibeStatus(R, *Status);
  Value_SetMemberRaw(R->Instanz, By::Status_Anzeige, *Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0);
  return 1;
}
Zvm_Error BypassVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  BypassParameter P{};
  auto* K = static_cast<BypassKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  BypassInputs E{};
  // An invalid reading is passed on with its Valid flag; the step turns it into the error status
  // and the field's sensor-error bit.
  E.Bypass = BlockBinding_ReadSensor(U, P.Sensor);
  SolarWf_LiesSpeicher(U, E.Speicher);
  const int32_t Status = Bypass_Step(P.P, E, *K);
  Zcc_SetBlockObjektErgebnisse(U, R, &Status, 0);
  return ZVM_OK;
}
void BypassVor(ZccUmgebung*, const ZccBlockReferenz*) { Bypass_VorKlasse(BypassDaten); }
// Needed after the last instance, because the mask of fields loading without a bypass is the
// complement of what the instances have collected.
void BypassNach(ZccUmgebung*, const ZccBlockReferenz*) { Bypass_NachKlasse(BypassDaten); }

constexpr BenutzerFunktionen BypassFunktionen = {BypassDarfErzeugen, BypassErzeuge,     Loesche<By, BypassIds>,
                                                 BypassDefiniereIO,  BypassObjektDaten, BypassFuelle,
                                                 BypassSchreibe};
constexpr ZccBlockKlassenBeschreibung BypassKlasseB = {SolarWf_TypId<0x914539D3u>, SolarWf_Prioritaet<-28>, nullptr,
                                                       BypassVerarbeite,           BypassVor,                BypassNach};

// ---- Class 5: frost protection.

int32_t FrostDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return SolarWf_FreierKollektor(U, SOLAR_WF_FROSTSCHUTZ) && R->Instanz <= U->Anwendung.Kollektorfelder ? 1 : 0;
}
void FrostErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  SolarWf_ErzeugeSlot(R);
  RecordZurueck<Fr>(K, FrostIds);
  App_SetzeWert(Value_IdOf(K, Fr::KollektorMaske), SolarWf_FreieKollektoren(U, SOLAR_WF_FROSTSCHUTZ), 0);
  // The stores in use ranked from the last: store 1 gets the highest rank number.
  constexpr Fr Vorrang[SOLAR_WF_SPEICHER] = {Fr::Vorrang1, Fr::Vorrang2, Fr::Vorrang3, Fr::Vorrang4, Fr::Vorrang5};
  // With three stores in use the ranks become 3, 2, 1, 0, 0. The step tries rank 1 first, so the
  // last store is preferred, and rank 0 is never tried, which leaves out the stores not in use.
  for (int32_t J = 1; J <= SOLAR_WF_SPEICHER; ++J) {
    App_SetzeWert(Value_IdOf(K, Vorrang[J - 1]), std::max<int32_t>(U->Anwendung.Speicher - J + 1, 0), 0);
  }
}
void FrostDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Value_IdOf(K, Fr::Aktiviert_SensorSchalter_Nr)),
                                       BlockBinding_Variable<uint16_t>(Value_IdOf(K, Fr::Aktiviert_SensorSchalter_Funktion)));
  SolarWf_MerkeMaske(U, SOLAR_WF_FROSTSCHUTZ, Feldmaske(Value_GetMember(K, Fr::KollektorMaske)));
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->Frostschutz = &Frost.Z;
}
void* FrostDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &Frost : nullptr; }

// The second row puts the switch-off temperature into dTKol for the moment; FrostFuelle turns it
// into a difference afterwards.
constexpr UnitColumn<FrostschutzParameters, Fr> FrostEinheiten[] = {
    {&FrostschutzParameters::TKolEin, Fr::TKolEin_C, Fr::TKolEin_F},
    {&FrostschutzParameters::dTKol, Fr::TKolAus_C, Fr::TKolAus_F},
    {&FrostschutzParameters::TSpMin, Fr::TSpMin_C, Fr::TSpMin_F},
};
int32_t FrostFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  auto& P = *static_cast<FrostschutzParameters*>(Ziel);
  const bool F = BlockBinding_IsFahrenheit(U);
  P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(K, Fr::Aktiviert_SensorSchalter_Nr));
  BlockBinding_FillUnitColumns(P, FrostEinheiten, F, [K](Fr M) { return Value_GetMember(K, M); });
  // Has to come after the table has filled both members. With 50 to switch on and 70 to switch
  // off, dTKol becomes 20, the distance that the step compares with.
  P.dTKol -= P.TKolEin;  // the table read the switch-off temperature
  // The same difference in both unit systems: 20 times 1.8 is 36.
  P.Hysterese = F ? 36 : 20;
  P.KollektorMaske = Feldmaske(Value_GetMember(K, Fr::KollektorMaske));
  constexpr Fr Vorrang[SOLAR_WF_SPEICHER] = {Fr::Vorrang1, Fr::Vorrang2, Fr::Vorrang3, Fr::Vorrang4, Fr::Vorrang5};
  for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) P.Vorrang[S] = static_cast<int8_t>(Value_GetMember(K, Vorrang[S]));
  return 1;
}
int32_t FrostSchreibe(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const FrostschutzResult*>(Quelle);
  const int32_t K = SolarWf_Instanz(R);
  if (E == nullptr || K < 1 || K > SOLAR_WF_FELDER) return 0;
  SolarWf_SchreibeStatus(R, E->Status);
  Value_SetMemberRaw(K, Fr::Status_Anzeige, E->Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0);
  Value_SetMemberRaw(K, Fr::Status_SpeicherMaske, E->SpeicherMaske);
  // A reference into the static array, so the sum carries over to the next pass. The range check
  // above protects the index.
  uint32_t& Dauer = FrostDauer[K - 1];
  // The time grows by the length of the pass and stops at the maximum. Any status other than
  // active sets it back to 0, so separate frost periods are not added up.
  Dauer = E->Status == SOLAR_WF_AKTIV ? std::min<uint32_t>(Dauer + U->Schritt, FROSTSCHUTZ_DAUER_MAXIMUM) : 0;
  Value_SetMemberRaw(K, Fr::Status_dtDauerSekunden, static_cast<int32_t>(Dauer));
  // Whole minutes, rounded down: 125 seconds are shown as 2.
  Value_SetMemberRaw(K, Fr::Status_dtDauer, static_cast<int32_t>(Dauer / 60));
  return 1;
}
Zvm_Error FrostVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  FrostschutzParameters P{};
  auto* K = static_cast<FrostschutzKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  FrostschutzInputs E{};
  SolarWf_LiesKollektoren(U, E.Kollektor);
  SolarWf_LiesSpeicher(U, E.Speicher);
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    // Without release data all stores count as locked, so the step finds none to draw heat from
    // and stays inactive.
    E.SpeicherGesperrt[C] = T != nullptr && T->Freigabe != nullptr ? T->Freigabe->Feld[C].Gesperrt : 0xFF;
  }
  FrostschutzResult Ergebnis{};
  Frostschutz_Step(P, E, *K, Ergebnis);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}
void FrostVor(ZccUmgebung*, const ZccBlockReferenz*) { Frostschutz_VorKlasse(Frost); }

constexpr BenutzerFunktionen FrostFunktionen = {FrostDarfErzeugen, FrostErzeuge, Loesche<Fr, FrostIds>,
                                                FrostDefiniereIO,  FrostDaten,   FrostFuelle,
                                                FrostSchreibe};
// No function is needed after the instances, because Frostschutz_Step completes its published
// masks itself.
constexpr ZccBlockKlassenBeschreibung FrostKlasse = {SolarWf_TypId<0x7C2378D0u>, SolarWf_Prioritaet<-21>, nullptr,
                                                     FrostVerarbeite,            FrostVor,                 nullptr};

// ---- Class 15: rise function.

int32_t AnstiegDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // In addition to a free collector and a permitted instance number, the edition has to offer the
  // function.
  return SolarWf_FreierKollektor(U, SOLAR_WF_ANSTIEG) && R->Instanz <= U->Anwendung.Kollektorfelder &&
                 Edition_HasFlag(MerkmalAnstieg) != 0
             ? 1
             : 0;
}
void AnstiegErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  SolarWf_ErzeugeSlot(R);
  RecordZurueck<An>(K, AnstiegIds);
  const uint8_t Frei = SolarWf_FreieKollektoren(U, SOLAR_WF_ANSTIEG);
  int32_t Feld = 0;
  // Counting down makes the lowest free field win: with Frei 0x06, Feld is first 3 and then 2. If
  // none is free it stays 0, a number that the step rejects.
  for (int32_t C = SOLAR_WF_FELDER; C >= 1; --C) {
    if ((Frei & SolarWf_Bit(C)) != 0) Feld = C;
  }
  App_SetzeWert(Value_IdOf(K, An::KollektorNr), Feld, 0);
}
void AnstiegDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Value_IdOf(K, An::Aktiviert_SensorSchalter_Nr)),
                                       BlockBinding_Variable<uint16_t>(Value_IdOf(K, An::Aktiviert_SensorSchalter_Funktion)));
  // This class stores one field number instead of a mask, so the number is turned into its bit for
  // the common bookkeeping.
  SolarWf_MerkeMaske(U, SOLAR_WF_ANSTIEG, SolarWf_Bit(Value_GetMember(K, An::KollektorNr)));
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->Anstieg = &Anstieg.Z;
}
void* AnstiegDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return HatDaten(U) ? &Anstieg : nullptr; }

int32_t AnstiegFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  auto& P = *static_cast<AnstiegsfunktionParameters*>(Ziel);
  P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(K, An::Aktiviert_SensorSchalter_Nr));
  // The rise threshold is read from the setting of the active unit, without conversion.
  P.dTEin = Value_GetMember(K, BlockBinding_IsFahrenheit(U) ? An::dTEin_R : An::dTEin_K);
  P.tEin = Value_GetMember(K, An::tEin);
  P.tAus = Value_GetMember(K, An::tAus);
  P.Laufzeit = Value_GetMember(K, An::dtLaufzeit);
  P.KollektorNr = Value_GetMember(K, An::KollektorNr);
  P.OSpMaxAus = Value_GetMember(K, An::OSpMaxAus) != 0;
  return 1;
}
int32_t AnstiegSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* Phase = static_cast<const int32_t*>(Quelle);
  if (Phase == nullptr || !InstanzGueltig(R)) return 0;
  // Phase 0 is what the step returns for an invalid field number; it is shown like a disabled
  // function. Of the remaining phases the running pump counts as active, while watching and the
  // various holds count as inactive.
  const bool Aus = *Phase == 0 || *Phase == ANSTIEG_NICHT_AKTIV;
  SolarWf_SchreibeStatus(R, Aus ? SOLAR_WF_NICHT_AKTIV : (*Phase == ANSTIEG_PUMPE ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV));
  Value_SetMemberRaw(R->Instanz, An::Status_Anzeige, Aus ? SOLAR_WF_NICHT_AKTIV : 0);
  return 1;
}
Zvm_Error AnstiegVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const bool F = BlockBinding_IsFahrenheit(U);
  AnstiegsfunktionParameters P{true, F ? 36 : 20, 480, 1140, 30, 0, true};
  auto* K = static_cast<AnstiegsfunktionKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  const uint8_t B = SolarWf_Bit(P.KollektorNr);
  AnstiegsfunktionInputs E{};
  E.Kollektor = SolarWf_Kollektor(U, P.KollektorNr);
  E.Tageszeit = U->Tageszeit;
  // A field counts as running when the loading logic has a selection for it. The step then holds
  // back, and without loading data the field counts as not running.
  E.Laeuft = T != nullptr && T->Ladelogik != nullptr && (T->Ladelogik->FelderMitAuswahl & B) != 0;
  E.Blockiert = (Blockiert(U) & B) != 0;
  E.SpeicherVoll = (SpeicherVoll(U) & B) != 0;
  const int32_t Phase = Anstiegsfunktion_Step(P, E, *K);
  Zcc_SetBlockObjektErgebnisse(U, R, &Phase, 0);
  return ZVM_OK;
}
void AnstiegVor(ZccUmgebung*, const ZccBlockReferenz*) { Anstiegsfunktion_VorKlasse(Anstieg); }

constexpr BenutzerFunktionen AnstiegFunktionen = {AnstiegDarfErzeugen, AnstiegErzeuge, Loesche<An, AnstiegIds>,
                                                  AnstiegDefiniereIO,  AnstiegDaten,   AnstiegFuelle,
                                                  AnstiegSchreibe};
// This class has no priority entry and needs no function after its instances, since the step keeps
// the pump mask up to date by itself.
constexpr ZccBlockKlassenBeschreibung AnstiegKlasse = {SolarWf_TypId<0x108535BEu>, nullptr, nullptr,
                                                       AnstiegVerarbeite,          AnstiegVor, nullptr};

}  // namespace

// These four objects are what the rest of the program sees of the classes. Each joins a type id
// with the class description and the callbacks, while the functions behind them stay local.
const SolarWfKlasse SolarWf_KlasseRoehrenkollektor = {0x1B9B71EBu, 0, &RoehreKlasse, &RoehreFunktionen};
const SolarWfKlasse SolarWf_KlasseBypass = {0x914539D3u, 0, &BypassKlasseB, &BypassFunktionen};
const SolarWfKlasse SolarWf_KlasseFrostschutz = {0x7C2378D0u, 0, &FrostKlasse, &FrostFunktionen};
const SolarWfKlasse SolarWf_KlasseAnstiegsfunktion = {0x108535BEu, 0, &AnstiegKlasse, &AnstiegFunktionen};

void SolarWfKollektor_ResetForTest() {
  Roehre = {};
  BypassDaten = {};
  Frost = {};
  Anstieg = {};
  // The frost times lie outside the class record, so clearing Frost does not reach them.
  for (uint32_t& D : FrostDauer) D = 0;
}
