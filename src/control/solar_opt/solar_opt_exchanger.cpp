// The external heat exchanger (class 9 of the solar optional functions) in
// the framework: instance k (one per store at most) keeps its settings in the
// record `Solar_Wf<k>_ExtWT`; the class record is published in the solar
// run-time table, from which the loading logic and the solar relays run its
// pump.
#include <algorithm>

#include "control/common/actuator_records.h"
#include "control/common/edition_hooks.h"
#include "control/solar/solar_loading.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_exchanger_logic.h"
#include "values/value_access.h"

namespace {

using Ex = Solar_Wf_ExtWTWert;

// SolarWf_SetzeBereichZurueck starts one id after the root, so a reset covers root + 1 to root +
// 47. A value added to the record beyond that span would keep its old content when an instance is
// created or deleted.
constexpr int32_t ExtWTIds = 48;
constexpr uint8_t FunktionPrimaer = 9, FunktionSekundaer = 10;
constexpr uint8_t FunktionPumpe6 = 11, FunktionPumpe24 = 12;
constexpr uint16_t Temperatur = 0x01;
constexpr int32_t AnzeigeFrost = 15;

// One record serves every instance, each writing only the bits and entries of its own stores.
// DefiniereIO publishes a pointer to its Z part, so it has to outlive the pass and stay at a fixed
// address.
ExtWTKlasse Ext;

// A null reference counts as instance 0 and is refused here too, so callers may use R->Instanz
// right after this check.
bool InstanzGueltig(const ZccBlockReferenz* R) {
  return SolarWf_Instanz(R) >= 1 && SolarWf_Instanz(R) <= SOLAR_WF_SPEICHER;
}

// The pump's function number by the scheme's pump kind; 0 for a scheme whose
// pumps are of no kind the exchanger can work with.
uint8_t PumpenFunktion(const ZccUmgebung* U) {
  switch (U->Anwendung.PumpenFunktion) {
    case 6:
      return FunktionPumpe6;
    case 2:
    case 4:
      return FunktionPumpe24;
    default:
      return 0;
  }
}

// The free stores come from the masks that DefiniereIO collects, so a new instance is offered only
// while some store in use belongs to no exchanger. The scheme must also have a free relay, a pump
// kind known here and at least as many stores as the instance number.
int32_t DarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return SolarWf_FreierSpeicher(U, SOLAR_WF_EXTWT) && R->Instanz <= U->Anwendung.Speicher && SolarWf_FreiesRelais(U) &&
                 PumpenFunktion(U) != 0
             ? 1
             : 0;
}
// The reset has to come first: it would otherwise wipe the relay, the mask and what the edition
// hook has set.
void Erzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  SolarWf_ErzeugeSlot(R);
  SolarWf_SetzeBereichZurueck(Value_IdOf(K, Ex::Wurzel), ExtWTIds);
  Edition_PasseSolarWfKlasse9An(K);
  const uint16_t Id = App_BildeFunktionsId(PumpenFunktion(U), static_cast<uint8_t>(K));
  App_SetzeWert(Value_IdOf(K, Ex::Relais1_Funktion), Id, 0);
  App_SetzeWert(Value_IdOf(K, Ex::Relais1_Nr), Id != 0 ? Aktoren_BelegeAktorAufGeraet(U, Id, 0, 3) : 0, 0);
  // A new exchanger takes all stores that no other one claims. With three stores in use and store
  // 1 taken, the mask is 0b111 without 0b001, that is 6 for stores 2 and 3.
  App_SetzeWert(Value_IdOf(K, Ex::SpeicherMaske), SolarWf_FreieSpeicher(U, SOLAR_WF_EXTWT), 0);
}
// The slot is cleared even if the instance number is out of range; only the record's reset depends
// on a valid one.
void Loesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  SolarWf_LoescheSlot(U, R);
  if (InstanzGueltig(R)) SolarWf_SetzeBereichZurueck(Value_IdOf(R->Instanz, Ex::Wurzel), ExtWTIds);
}
void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!InstanzGueltig(R)) return;
  const int32_t K = R->Instanz;
  const auto Index = static_cast<uint8_t>(R->Schluessel);
  // The secondary sensor matters only for the target temperature, so without that option it is
  // connected with a count of 0.
  const bool OZiel = Value_GetMember(K, Ex::OZieltemperatur) != 0;
  Value_SetMemberRaw(K, Ex::Sensor1_Funktion,
                     Aktoren_VerbindeSensorMitMaske(U, 1, BlockBinding_Variable<int8_t>(Value_IdOf(K, Ex::Sensor1_Nr)),
                                                    Temperatur, FunktionPrimaer, Index));
  Value_SetMemberRaw(K, Ex::Sensor2_Funktion,
                     Aktoren_VerbindeSensorMitMaske(U, OZiel ? 1 : 0,
                                                    BlockBinding_Variable<int8_t>(Value_IdOf(K, Ex::Sensor2_Nr)),
                                                    Temperatur, FunktionSekundaer, Index));
  // The pump's function follows the scheme's pump kind.
  int8_t* Relais = BlockBinding_Variable<int8_t>(Value_IdOf(K, Ex::Relais1_Nr));
  // For an unknown pump kind the stored function stays as it is, and the relay is still connected
  // below.
  if (const uint8_t Nr = PumpenFunktion(U); Nr != 0) {
    Aktoren_SetzeFunktion(BlockBinding_Variable<uint16_t>(Value_IdOf(K, Ex::Relais1_Funktion)), Relais,
                          App_BildeFunktionsId(Nr, static_cast<uint8_t>(K)));
  }
  Aktoren_VerbindeAktor(U, 1, Relais);
  // From these collected masks SolarWf_FreieSpeicher tells which stores are taken. The 0x1F keeps
  // the five store bits.
  SolarWf_MerkeMaske(U, SOLAR_WF_EXTWT, static_cast<uint8_t>(Value_GetMember(K, Ex::SpeicherMaske) & 0x1F));
  // Each instance publishes the same address, so repeating it is harmless and their order does not
  // matter.
  if (SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U); T != nullptr) T->ExtWT = &Ext.Z;
}
// Without run-time data there is no record to work on; Verarbeite then leaves the pass with
// ZVM_OK.
void* Daten(ZccUmgebung* U, const ZccBlockReferenz*) { return U != nullptr && Zcc_HatLaufzeitDaten(U) ? &Ext : nullptr; }

// The two sensor functions travel beside the logic's parameters, because ExtWT_Step takes finished
// readings and knows nothing of sensor assignment.
struct Parameter {
  ExtWTParameters P;
  uint16_t Primaer, Sekundaer;
};
// Each row ties one parameter to its two stored values, one per temperature unit, and Fuelle picks
// the column by the environment's unit. A new temperature setting needs a row here, or its
// parameter stays 0.
constexpr UnitColumn<ExtWTParameters, Ex> Einheiten[] = {
    {&ExtWTParameters::Ziel, Ex::ZieltemperaturSekundaer_C, Ex::ZieltemperaturSekundaer_F},
    {&ExtWTParameters::Anstieg, Ex::dTAnstieg_K, Ex::dTAnstieg_R},
    {&ExtWTParameters::dTein, Ex::dTein_K, Ex::dTein_R},
    {&ExtWTParameters::dTaus, Ex::dTaus_K, Ex::dTaus_R},
    {&ExtWTParameters::FrostGrenze, Ex::TFrost_C, Ex::TFrost_F},
    {&ExtWTParameters::SpeicherFrostGrenze, Ex::TSpeicherFrost_C, Ex::TSpeicherFrost_F},
    {&ExtWTParameters::SpeicherFrostHysterese, Ex::dTSpeicherFrost_K, Ex::dTSpeicherFrost_R},
};

// The collectors' limit: the lowest emergency temperature of the fields in
// use whose emergency shut-down is on.
void Kollektorgrenze(const ZccUmgebung* U, ExtWTParameters& P) {
  // KollektorPruefung doubles as the mark that a limit was already found: the first field with the
  // option sets the limit, later ones can only lower it. Limits of 1300 and 1200 give 1200. With
  // no such field the limit is not set, and ExtWT_Step does not look at it.
  const bool F = BlockBinding_IsFahrenheit(U);
  P.KollektorPruefung = false;
  for (int32_t C = 1; C <= U->Anwendung.Kollektorfelder && C <= SOLAR_WF_FELDER; ++C) {
    if (Value_GetMember(C, Solar_KolWert::Onot) == 0) continue;
    const int32_t T = Value_GetMember(C, F ? Solar_KolWert::Tnot_F : Solar_KolWert::Tnot_C);
    P.KollektorGrenze = P.KollektorPruefung ? std::min(P.KollektorGrenze, T) : T;
    P.KollektorPruefung = true;
  }
  // Both numbers are the same span, since a difference in Fahrenheit is 9/5 of that in Celsius:
  // 100 becomes 180. FrostHysterese in Fuelle pairs 20 and 36 the same way.
  P.KollektorHysterese = F ? 180 : 100;
}

int32_t Fuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  auto& Z = *static_cast<Parameter*>(Ziel);
  ExtWTParameters& P = Z.P;
  const bool F = BlockBinding_IsFahrenheit(U);
  P.SpeicherMaske = static_cast<uint8_t>(Value_GetMember(K, Ex::SpeicherMaske) & 0x1F);
  P.OZieltemperatur = Value_GetMember(K, Ex::OZieltemperatur) != 0;
  BlockBinding_FillUnitColumns(P, Einheiten, F, [K](Ex M) { return Value_GetMember(K, M); });
  // The setting is in minutes while the step timer counts seconds, so 5 becomes 300. The run-on
  // time below is converted likewise.
  P.MinIntervall = Value_GetMember(K, Ex::Mindestlaufzeit) * 60;
  P.FrostHysterese = F ? 36 : 20;
  P.OSpeicherFrost = Value_GetMember(K, Ex::OSpeicherFrost) != 0;
  Kollektorgrenze(U, P);
  const int32_t Aktor = Value_GetMember(K, Ex::Relais1_Nr);
  P.MinDrehzahl = static_cast<uint8_t>(Aktor != 0 ? Aktoren_GetMinDrehzahl(Aktor) : 0);
  P.Nachlauf = Value_GetMember(K, Ex::Nachlaufzeit) * 60;
  const auto Funktion = static_cast<uint16_t>(Value_GetMember(K, Ex::Relais1_Funktion));
  // Exactly one of the two fields takes the relay's function and the other is 0. The relays find
  // the pump by which one is filled, so both must be written on every pass.
  P.RelaisFunktion6 = U->Anwendung.PumpenFunktion == 6 ? Funktion : 0;
  P.RelaisFunktion24 = U->Anwendung.PumpenFunktion == 6 ? 0 : Funktion;
  Z.Primaer = static_cast<uint16_t>(Value_GetMember(K, Ex::Sensor1_Funktion));
  Z.Sekundaer = static_cast<uint16_t>(Value_GetMember(K, Ex::Sensor2_Funktion));
  return 1;
}

struct Ergebnis {
  ExtWTResult R;
  bool Laedt;  // the exchanger loads a store of its mask
};
int32_t Schreibe(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const Ergebnis*>(Quelle);
  if (E == nullptr || !InstanzGueltig(R)) return 0;
  const int32_t K = R->Instanz;
  const bool F = BlockBinding_IsFahrenheit(U);
  // A sensor fault stays a fault, whether the exchanger loads or not.
  int32_t Status = E->R.Status;
  // Only an OK status is refined into active or inactive.
  if (Status == SOLAR_WF_OK) Status = E->Laedt ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
  SolarWf_SchreibeStatus(R, Status);
  Value_SetMemberRaw(K, Ex::Status_Anzeige, E->R.Frost ? AnzeigeFrost : 0);
  // The value of the unit not in use is set to 0, so no old difference remains there after a
  // change of unit.
  Value_SetMemberRaw(K, Ex::Status_dTZiel_K, F ? 0 : E->R.dTZiel);
  Value_SetMemberRaw(K, Ex::Status_dTZiel_R, F ? E->R.dTZiel : 0);
  return 1;
}
Zvm_Error Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  Parameter P{};
  auto* K = static_cast<ExtWTKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  ExtWTInputs E{};
  E.Primaer = BlockBinding_ReadSensor(U, P.Primaer);
  E.Sekundaer = BlockBinding_ReadSensor(U, P.Sekundaer);
  SolarWf_LiesSpeicher(U, E.Speicher);
  // A store counts as loaded if either byte names it. Without the loading logic's record the mask
  // stays 0, and ExtWT_Step then sets the speeds of its stores to 0.
  if (T != nullptr && T->Ladelogik != nullptr) E.Tauscher = T->Ladelogik->A.Laden[3] | T->Ladelogik->A.Funktion[3];
  if (T != nullptr && T->Speicher != nullptr) {
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      E.dTsoll[S] = T->Speicher->dTsoll[S];
      E.SpeicherAnstieg[S] = T->Speicher->Anstieg[S];
    }
  }
  E.Schritt = static_cast<int32_t>(U->Schritt);
  Ergebnis Erg{};
  ExtWT_Step(P.P, E, R->Instanz, *K, Erg.R);
  // The mask is cut to this instance's stores, so loading through another exchanger does not show
  // this one as active.
  Erg.Laedt = (E.Tauscher & P.P.SpeicherMaske) != 0;
  Zcc_SetBlockObjektErgebnisse(U, R, &Erg, 0);
  return ZVM_OK;
}
// The framework's class hooks frame the instances: the masks are cleared before the first one
// runs, and the stores that cannot be used are worked out after the last.
void Vor(ZccUmgebung*, const ZccBlockReferenz*) { ExtWT_VorKlasse(Ext); }
void Nach(ZccUmgebung*, const ZccBlockReferenz*) { ExtWT_NachKlasse(Ext); }

constexpr BenutzerFunktionen Funktionen = {DarfErzeugen, Erzeuge, Loesche, DefiniereIO, Daten, Fuelle, Schreibe};
constexpr ZccBlockKlassenBeschreibung Klasse = {SolarWf_TypId<0xA63F3B8Eu>, SolarWf_Prioritaet<-26>, nullptr,
                                                Verarbeite,                 Vor,                      Nach};

}  // namespace

// The negative maximum makes SolarWf_DefiniereGruppe allow as many instances as the scheme has
// stores.
const SolarWfKlasse SolarWf_KlasseExtWT = {0xA63F3B8Eu, -1, &Klasse, &Funktionen};

void SolarWfTauscher_ResetForTest() { Ext = {}; }
