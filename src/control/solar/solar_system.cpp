/*
 * Turns the solar sensors and settings into masks that say, per collector field, which stores may
 * be loaded and which are asking for it. The adapters named in the class tables fetch parameters
 * and readings and pass them to step functions that work on the records handed to them. Latched
 * state lives in one static record, which later classes reach through a table of pointers.
 * Collectors must be stepped before the stores, which read the collector sensors noted there, and
 * the release needs both closed first. The pointer table has to be reset before actuators and
 * optional functions are entered in it.
 */
#include "control/solar/solar_system.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "control/common/actuator_records.h"
#include "control/common/switch_thresholds.h"
#include "control/solar_opt/solar_opt_standby.h"
#include "control/solar/solar_excess_heat.h"
#include "control/solar/solar_function_control.h"
#include "control/solar/solar_holiday.h"
#include "control/solar/solar_loading.h"
#include "control/solar/solar_relays.h"
#include "control/system_opt/system_opt_function_block.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

using Kol = Solar_KolWert;
using Sp = Solar_SpWert;

// A reading counts as usable only with exactly this status; any other value is handled as a sensor
// fault or triggers a fallback temperature.
constexpr uint8_t Gueltig = 7;
constexpr uint16_t Temperatur = 0x01;
constexpr uint8_t KollektorSensorFunktion = 3;
constexpr uint8_t SpeicherSensorFunktion = 4;
// Compared for equality, so any other activation status marks the store inactive, which blocks it
// from loading.
constexpr int32_t AktivStatus = 10;
// Which collector fields and stores defined their IO in this set-up.
constexpr int32_t FlagKollektorDefiniert = 0;
constexpr int32_t FlagSpeicherDefiniert = 1;

// The run-time records, zero at start; their hysteresis state lives on
// across reconfigurations.
struct Laufzeit {
  // Holds pointers to the states below and to records kept elsewhere. It is wiped and refilled at
  // set-up, while the states beside it stay untouched.
  SolarLaufzeitTabelle Tabelle;
  KollektorZustand Kollektoren;
  SpeicherZustand Speicher;
  SolarFreigabeZustand Freigabe;
};
Laufzeit L;

// Returns null when the value table has no such id. The cast from the untyped address is
// unchecked, so T must match the type the value is really stored as.
template <typename T>
T* Variable(ValueId Id) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  return D != nullptr ? static_cast<T*>(D->Target.Variable()) : nullptr;
}

bool Fahrenheit(const ZccUmgebung* U) { return U->Einheit == ZCC_EINHEIT_FAHRENHEIT; }
int32_t Instanz(const ZccBlockReferenz* R) { return R != nullptr ? R->Instanz : 0; }
// Instances count from 1, so field 3 gives bit value 4. Zero would shift by a negative amount, so
// callers must rule it out first. The loops that count from 0 shift directly instead.
uint8_t Bit(int32_t Nr) { return static_cast<uint8_t>(1u << (Nr - 1)); }

// Applies a threshold result to bit B of *Maske: 2 sets, 1 clears, 0 keeps.
void Wende(uint8_t* Maske, uint8_t B, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) *Maske |= B;
  if (E == SCHALTERGEBNIS_AUS) *Maske &= static_cast<uint8_t>(~B);
}
// X reaching T with hysteresis H.
Schaltergebnis Erreicht(int32_t X, int32_t T, int32_t H) { return Schwelle_Int(X - T, 0, -H); }
// Unlike Wende this keeps no memory: the bit follows An on each call.
void Setze(uint8_t* Maske, uint8_t B, bool An) {
  *Maske = An ? static_cast<uint8_t>(*Maske | B) : static_cast<uint8_t>(*Maske & ~B);
}

// ---- Class 1: collector fields.

struct KollektorParameterRecord {
  SolarLaufzeitTabelle* Tabelle;
  KollektorParameter P;
};

// The count is read as a signed byte, so a negative result refuses the instance while 0 still
// allows it.
int32_t DarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) {
  return static_cast<int8_t>(Zcc_ZaehleVerfuegbareRelais(U, 0, 1)) >= 0 ? 1 : 0;
}

void KollektorSetzeVorgaben(ZccUmgebung*, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  // An instance outside the range gets the empty slot 0, so this one null test covers both a bad
  // number and a value without storage.
  if (Solar_GetKollektorfeldObjekt(N).Einstellung == nullptr) return;
  // The same defaults whatever the unit: both copies are written.
  App_SetzeWert(Value_IdOf(N, Kol::Tmin_C), 100, 0);
  // The pairs are the same temperature in tenths of a degree: 100 is 10.0 C and 500 is 50.0 F,
  // 1300 is 130.0 C and 2660 is 266.0 F.
  App_SetzeWert(Value_IdOf(N, Kol::Tmin_F), 500, 0);
  App_SetzeWert(Value_IdOf(N, Kol::Tnot_C), 1300, 0);
  App_SetzeWert(Value_IdOf(N, Kol::Tnot_F), 2660, 0);
  App_SetzeWert(Value_IdOf(N, Kol::Omin), 1, 0);
  App_SetzeWert(Value_IdOf(N, Kol::Onot), 1, 0);
  App_SetzeWert(Value_IdOf(N, Kol::Sensor1_Funktion), 0, 1);
  App_SetzeWert(Value_IdOf(N, Kol::Sensor1_Nr), 0, 1);
  App_SetzeWert(Value_IdOf(N, Kol::Name), 0, 1);
}

void KollektorDefiniereSensoren(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  if (Solar_GetKollektorfeldObjekt(N).Einstellung == nullptr) return;
  const uint16_t Id = Aktoren_VerbindeSensorMitMaske(U, 1, Variable<int8_t>(Value_IdOf(N, Kol::Sensor1_Nr)), Temperatur,
                                                     KollektorSensorFunktion, static_cast<uint8_t>(R->Schluessel));
  // The connection id is kept as a value because KollektorParameterFuellen reads it back from
  // there; an id of 0 later makes the field count as not configured.
  App_SetzeWert(Value_IdOf(N, Kol::Sensor1_Funktion), Id, 1);
  U->Anwendung.GesammelteFlags[FlagKollektorDefiniert] |= Bit(N);
}

void* KollektorDaten(ZccUmgebung* U, const ZccBlockReferenz*) {
  return Zcc_HatLaufzeitDaten(U) ? &L.Kollektoren : nullptr;
}

// Returns 0 without touching the target when the instance, the run-time data or the target is
// absent, so the presets of KollektorVerarbeite then stay in force.
int32_t KollektorParameterFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  const int32_t N = Instanz(R);
  if (Solar_GetKollektorfeldObjekt(N).Einstellung == nullptr || !Zcc_HatLaufzeitDaten(U) || Ziel == nullptr) return 0;
  auto* Rec = static_cast<KollektorParameterRecord*>(Ziel);
  const bool F = Fahrenheit(U);
  Rec->Tabelle = &L.Tabelle;
  Rec->P.Sensor = static_cast<uint16_t>(Value_GetMember(N, Kol::Sensor1_Funktion));
  Rec->P.ONot = static_cast<uint8_t>(Value_GetMember(N, Kol::Onot));
  Rec->P.TNot = static_cast<int16_t>(Value_GetMember(N, F ? Kol::Tnot_F : Kol::Tnot_C));
  // This replaces the smaller preset hysteresis. HMin is not written here, so the release
  // hysteresis keeps the value preset by KollektorVerarbeite.
  Rec->P.HNot = static_cast<int16_t>(F ? 180 : 100);
  Rec->P.OMin = static_cast<uint8_t>(Value_GetMember(N, Kol::Omin));
  Rec->P.TMin = static_cast<int16_t>(Value_GetMember(N, F ? Kol::Tmin_F : Kol::Tmin_C));
  return 1;
}

void KollektorVor(ZccUmgebung*, const ZccBlockReferenz*) {
  // Only the configured bits and sensor ids are dropped. A field that no longer has an instance so
  // becomes unconfigured, while the threshold bits must survive from pass to pass or their
  // hysteresis would be lost.
  L.Kollektoren.Konfiguriert = 0;
  for (uint16_t& S : L.Kollektoren.Sensor) S = 0;
}
// The combined masks need the bits of the whole class, so they are formed after the last field has
// been stepped.
void KollektorNach(ZccUmgebung*, const ZccBlockReferenz*) { Kollektor_Abschluss(L.Kollektoren); }

Zvm_Error KollektorVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const bool F = Fahrenheit(U);
  KollektorParameterRecord Rec{};
  // These values apply when the parameter fill declines; they must be in place before the call
  // below, which overwrites most of them.
  Rec.P = {0, 1, static_cast<int16_t>(F ? 2660 : 1300), static_cast<int16_t>(F ? 90 : 50),
           1,  static_cast<int16_t>(F ? 500 : 100),     static_cast<int16_t>(F ? 90 : 50)};
  Zcc_GetBlockObjektParameter(U, R, &Rec);
  auto* Z = static_cast<KollektorZustand*>(Zcc_GetBlockObjektDaten(U, R));
  const int32_t N = Instanz(R);
  // The range test protects the bit shift and the Sensor array in Kollektor_Schritt, neither of
  // which checks the field number.
  if (Z == nullptr || N < 1 || N > SOLAR_KOLLEKTORFELDER) return ZVM_OK;
  uint8_t Status = 0;
  const int32_t T = Zcc_LeseSensorByVerbindung(U, Rec.P.Sensor, &Status);
  Kollektor_Schritt(*Z, Rec.P, N, T, Status);
  return ZVM_OK;
}

// ---- Class 2: stores.

struct SpeicherParameterRecord {
  SolarLaufzeitTabelle* Tabelle;
  SpeicherParameter P;
};

void SpeicherSetzeVorgaben(ZccUmgebung*, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  if (Solar_GetSpeicherObjekt(N).Einstellung == nullptr) return;
  struct Vorgabe {
    Sp Glied;
    int32_t Wert;
  };
  // Both unit copies are written, so a later change of unit finds a complete set. Temperatures and
  // differences are in tenths: Tmax 600 is 60.0 C and 1400 is 140.0 F.
  static constexpr Vorgabe Vorgaben[] = {
      {Sp::Aktiviert_SensorSchalter_Nr, 0}, {Sp::Aktiviert_Modus, 1}, {Sp::dTein_R, 120}, {Sp::dTaus_R, 80},
      {Sp::dTsoll_K, 100},  {Sp::dTsoll_R, 200}, {Sp::Tsoll_C, 450},   {Sp::Tsoll_F, 1140}, {Sp::Tmax_C, 600},
      {Sp::Tmax_F, 1400},   {Sp::Anstieg_R, 40}, {Sp::tMin, 30},       {Sp::dTein_K, 60},   {Sp::dTaus_K, 40},
      {Sp::Hmax_R, 40},     {Sp::Anstieg_K, 20}, {Sp::Hmax_K, 20},     {Sp::Vorrang, 1},    {Sp::MinDrehzahl, 30},
  };
  for (const Vorgabe& V : Vorgaben) App_SetzeWert(Value_IdOf(N, V.Glied), V.Wert, 0);
  // The connections, the sensor number and the name start empty; a sensor id of 0 leaves the store
  // unconfigured until SpeicherDefiniereSensoren has connected one.
  for (Sp G : {Sp::Sensor1_Funktion, Sp::Sensor1_Nr, Sp::Aktiviert_SensorSchalter_Funktion, Sp::Name}) {
    App_SetzeWert(Value_IdOf(N, G), 0, 1);
  }
}

AppAktivierung* Aktivierung(int32_t N) { return Solar_GetSpeicherObjekt(N).Aktivierung; }

void SpeicherDefiniereSensoren(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  if (Solar_GetSpeicherObjekt(N).Einstellung == nullptr) return;
  const uint16_t Id = Aktoren_VerbindeSensorMitMaske(U, 1, Variable<int8_t>(Value_IdOf(N, Sp::Sensor1_Nr)), Temperatur,
                                                     SpeicherSensorFunktion, static_cast<uint8_t>(R->Schluessel));
  App_SetzeWert(Value_IdOf(N, Sp::Sensor1_Funktion), Id, 1);
  U->Anwendung.GesammelteFlags[FlagSpeicherDefiniert] |= Bit(N);
  // The switch is connected here, and its state is what SpeicherParameterFuellen later asks for to
  // decide whether the store is active.
  Aktoren_VerbindeAktivierungsSchalter(U, 1, Aktivierung(N), Solar_GetSpeicherObjekt(N).AktivierungsVerbindung);
}

void* SpeicherDaten(ZccUmgebung* U, const ZccBlockReferenz*) {
  return Zcc_HatLaufzeitDaten(U) ? &L.Speicher : nullptr;
}

int32_t SpeicherParameterFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  const int32_t N = Instanz(R);
  if (Solar_GetSpeicherObjekt(N).Einstellung == nullptr || !Zcc_HatLaufzeitDaten(U) || Ziel == nullptr) return 0;
  auto* Rec = static_cast<SpeicherParameterRecord*>(Ziel);
  SpeicherParameter& P = Rec->P;
  const bool F = Fahrenheit(U);
  auto Lies = [N](Sp G) { return static_cast<int16_t>(Value_GetMember(N, G)); };
  Rec->Tabelle = &L.Tabelle;
  P.Sensor[0] = static_cast<uint16_t>(Value_GetMember(N, Sp::Sensor1_Funktion));
  // The flow and return sensors belong to the plant, not to one store, so each store gets the same
  // two ids. Slot 1 is not filled and stays 0.
  P.Sensor[2] = static_cast<uint16_t>(Value_GetNumber(Id_Solar_VorlaufSensor_Funktion));
  P.Sensor[3] = static_cast<uint16_t>(Value_GetNumber(Id_Solar_RuecklaufSensor_Funktion));
  P.Aktiv = App_GetAktiviertStatus(U, 1, Aktivierung(N)) == AktivStatus ? 1 : 0;
  P.Tmax = Lies(F ? Sp::Tmax_F : Sp::Tmax_C);
  P.Hmax = Lies(F ? Sp::Hmax_R : Sp::Hmax_K);
  P.Tsoll = Lies(F ? Sp::Tsoll_F : Sp::Tsoll_C);
  // The target temperature has no hysteresis setting of its own and shares the one of the maximum.
  P.Hsoll = P.Hmax;
  P.dTein = Lies(F ? Sp::dTein_R : Sp::dTein_K);
  P.dTaus = Lies(F ? Sp::dTaus_R : Sp::dTaus_K);
  P.dTsoll = Lies(F ? Sp::dTsoll_R : Sp::dTsoll_K);
  P.Anstieg = Lies(F ? Sp::Anstieg_R : Sp::Anstieg_K);
  P.Vorrang = static_cast<int8_t>(Lies(Sp::Vorrang));
  P.MinDrehzahl = static_cast<uint8_t>(Lies(Sp::MinDrehzahl));
  P.tMin = Lies(Sp::tMin);
  return 1;
}

void SpeicherVor(ZccUmgebung*, const ZccBlockReferenz*) {
  // As with the collectors, threshold bits and the loading wish are kept on purpose; only what
  // says that a store exists is rebuilt in each pass.
  L.Speicher.Konfiguriert = 0;
  for (uint16_t& S : L.Speicher.Sensor) S = 0;
}

void SpeicherNach(ZccUmgebung* U, const ZccBlockReferenz*) {
  Messung M[SOLAR_SPEICHER]{};
  // Read again here because the sort needs the temperatures of the stores side by side, while a
  // single step sees just its own. The ids are those Speicher_Schritt has just noted.
  for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) M[I].T = Zcc_LeseSensorByVerbindung(U, L.Speicher.Sensor[I], &M[I].Status);
  Speicher_Abschluss(L.Speicher, M);
}

Zvm_Error SpeicherVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const bool F = Fahrenheit(U);
  const int32_t N = Instanz(R);
  SpeicherParameterRecord Rec{};
  SpeicherParameter& P = Rec.P;
  // The process's own presets, kept where the fill does nothing.
  P.FehlerPruefung = P.GrenzPruefung = P.MaxPruefung = 1;
  // The limit, its two hystereses and the check masks are not written by the fill, so these
  // presets hold for every store. 950 is 95.0 C and 2030 is 203.0 F.
  P.TGrenze = static_cast<int16_t>(F ? 2030 : 950);
  P.HGrenze1 = static_cast<int16_t>(F ? 90 : 50);
  P.HGrenze2 = static_cast<int16_t>(F ? 9 : 5);
  P.Tmax = static_cast<int16_t>(F ? 1400 : 600);
  P.Hmax = P.Hsoll = static_cast<int16_t>(F ? 36 : 20);
  P.Tsoll = static_cast<int16_t>(F ? 1130 : 450);
  P.dTein = static_cast<int16_t>(F ? 90 : 50);
  P.dTaus = static_cast<int16_t>(F ? 54 : 30);
  P.dTsoll = static_cast<int16_t>(F ? 180 : 100);
  P.Anstieg = static_cast<int16_t>(F ? 36 : 20);
  // Without a fill the stores rank by their own number, so no two share a priority.
  P.Vorrang = static_cast<int8_t>(N);
  Zcc_GetBlockObjektParameter(U, R, &Rec);
  auto* Z = static_cast<SpeicherZustand*>(Zcc_GetBlockObjektDaten(U, R));
  if (Z == nullptr || N < 1 || N > SOLAR_SPEICHER) return ZVM_OK;
  Messung M[SPEICHER_SENSOREN]{};
  for (int32_t K = 0; K < SPEICHER_SENSOREN; ++K) {
    // A slot without a sensor gets a status that is not the valid one, which makes
    // Speicher_Schritt fall back to the collector or store temperature for a missing flow or
    // return sensor.
    M[K] = {9999, 8};
    if (P.Sensor[K] != 0) M[K].T = Zcc_LeseSensorByVerbindung(U, P.Sensor[K], &M[K].Status);
  }
  Messung Kollektor[SOLAR_KOLLEKTORFELDER]{};
  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    // Needs the ids Kollektor_Schritt stored in this pass, which is why the collector class has to
    // run before the stores.
    Kollektor[C].T = Zcc_LeseSensorByVerbindung(U, L.Kollektoren.Sensor[C], &Kollektor[C].Status);
  }
  Speicher_Schritt(*Z, P, N, F, M, Kollektor);
  return ZVM_OK;
}

// ---- Class 3: the loading release.

void* FreigabeDaten(ZccUmgebung* U, const ZccBlockReferenz*) { return Zcc_HatLaufzeitDaten(U) ? &L.Freigabe : nullptr; }
// Writes a single pointer, so the target must be a table pointer or a record that begins with one.
int32_t TabelleFuellen(ZccUmgebung* U, const ZccBlockReferenz*, void* Ziel) {
  if (!Zcc_HatLaufzeitDaten(U) || Ziel == nullptr) return 0;
  *static_cast<SolarLaufzeitTabelle**>(Ziel) = &L.Tabelle;
  return 1;
}

Zvm_Error FreigabeVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  SolarLaufzeitTabelle* T = nullptr;
  auto* Z = static_cast<SolarFreigabeZustand*>(Zcc_GetBlockObjektDaten(U, R));
  // The fill result is tested as well as the pointers: without run-time data nothing is stepped
  // and the old release state stays.
  if (!Zcc_GetBlockObjektParameter(U, R, &T) || T == nullptr || Z == nullptr) return ZVM_OK;
  FreigabeEingaben E{};
  E.Kollektoren = T->Kollektoren;
  E.Speicher = T->Speicher;
  E.Bypass = T->Bypass;
  E.ExtWT = T->ExtWT;
  E.Drainback = T->Drainback;
  E.Bereitschaft = T->Bereitschaft;
  // Both results are store masks. Freigabe_Schritt applies them to each collector field alike, so
  // a flow or pressure lock on a store holds whichever field would load it.
  E.Volumenstromsperre = Solar_SammleMasken(U, T->KlasseVolumenstrom, SOLAR_TYP_VOLUMENSTROM);
  E.Drucksperre = Solar_SammleMasken(U, T->KlasseDruck, SOLAR_TYP_DRUCK);
  E.Schritt = static_cast<int32_t>(U->Schritt);
  Freigabe_Schritt(*Z, E);
  return ZVM_OK;
}

// ---- Descriptors and user functions.

template <uint32_t Typ>
uint32_t TypId() {
  return Typ;
}
// The class descriptor takes functions rather than numbers, so each constant gets its own small
// function through the template argument.
template <int8_t P>
int8_t Prioritaet() {
  return P;
}

// The priorities follow the data: collectors at -30 before stores at -29, then the release at -23,
// the loading logic at 10 and the relays at 11. Changing one can make a class read values of the
// previous pass.
constexpr ZccBlockKlassenBeschreibung KollektorKlasse = {TypId<SOLAR_TYP_KOL>, Prioritaet<-30>, nullptr,
                                                         KollektorVerarbeite,  KollektorVor,    KollektorNach};
constexpr ZccBlockKlassenBeschreibung SpeicherKlasse = {TypId<SOLAR_TYP_SP>, Prioritaet<-29>, nullptr,
                                                        SpeicherVerarbeite,  SpeicherVor,     SpeicherNach};
constexpr ZccBlockKlassenBeschreibung FreigabeKlasse = {TypId<SOLAR_TYP_FREIGABE>, Prioritaet<-23>, nullptr,
                                                        FreigabeVerarbeite,        nullptr,         nullptr};
constexpr ZccBlockKlassenBeschreibung LadelogikKlasse = {TypId<SOLAR_TYP_LADELOGIK>, Prioritaet<10>, nullptr,
                                                         Ladelogik_Verarbeite,       nullptr,        nullptr};
constexpr ZccBlockKlassenBeschreibung RelaisKlasse = {TypId<SOLAR_TYP_RELAIS>, Prioritaet<11>, nullptr,
                                                      SolarRelais_Verarbeite,  nullptr,        nullptr};
constexpr ZccBlockKlassenBeschreibung KontrollKlasse = {TypId<SOLAR_TYP_FUNKTIONSKONTROLLE>, Prioritaet<80>, nullptr,
                                                        Funktionskontrolle_Verarbeite,       nullptr,        nullptr};
// The holiday function runs the standby function's process and hook with a
// record and a fill of its own.
constexpr ZccBlockKlassenBeschreibung UrlaubKlasse = {TypId<SOLAR_TYP_URLAUB>, Prioritaet<-22>,  nullptr,
                                                      Bereitschaft_Verarbeite, Bereitschaft_Vor, nullptr};
// The holiday excess-heat dissipation runs the system optional functions'
// function block with a fill of its own.
constexpr ZccBlockKlassenBeschreibung UeberwaermeabfuhrKlasse = {nullptr, Prioritaet<25>, nullptr,
                                                                 Funktionsblock_Verarbeite, nullptr, nullptr};

constexpr BenutzerFunktionen KollektorFunktionen = {DarfErzeugen,   KollektorSetzeVorgaben,   KollektorSetzeVorgaben,
                                                    KollektorDefiniereSensoren, KollektorDaten, KollektorParameterFuellen,
                                                    nullptr};
constexpr BenutzerFunktionen SpeicherFunktionen = {DarfErzeugen,   SpeicherSetzeVorgaben,   SpeicherSetzeVorgaben,
                                                   SpeicherDefiniereSensoren, SpeicherDaten, SpeicherParameterFuellen,
                                                   nullptr};
constexpr BenutzerFunktionen FreigabeFunktionen = {nullptr, nullptr, nullptr, nullptr, FreigabeDaten, TabelleFuellen,
                                                   nullptr};
constexpr BenutzerFunktionen LadelogikFunktionen = {
    nullptr, nullptr, nullptr, nullptr, Ladelogik_ObjektDaten, Ladelogik_FuelleParameter, nullptr};
// The relays use the data hook of the function control and the plain table fill of the release;
// only the result hook is their own.
constexpr BenutzerFunktionen RelaisFunktionen = {
    nullptr, nullptr, nullptr, nullptr, Funktionskontrolle_ObjektDaten, TabelleFuellen, SolarRelais_Ergebnisse};
constexpr BenutzerFunktionen KontrollFunktionen = {nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   Funktionskontrolle_ObjektDaten,
                                                   Funktionskontrolle_FuelleParameter,
                                                   Funktionskontrolle_Ergebnisse};

struct KlassenEintrag {
  int32_t MaxInstanzen;
  const ZccBlockKlassenBeschreibung* Beschreibung;
  const BenutzerFunktionen* Funktionen;
};
// Solar_DefiniereKlassen takes row K - 1 for class K, so the order of the rows must match the
// class numbers.
constexpr KlassenEintrag Klassen[SOLAR_KLASSEN] = {
    {SOLAR_KOLLEKTORFELDER, &KollektorKlasse, &KollektorFunktionen},
    {SOLAR_SPEICHER, &SpeicherKlasse, &SpeicherFunktionen},
    {1, &FreigabeKlasse, &FreigabeFunktionen},
    {1, &LadelogikKlasse, &LadelogikFunktionen},
    {1, &RelaisKlasse, &RelaisFunktionen},
    {1, &KontrollKlasse, &KontrollFunktionen},
    {1, &UrlaubKlasse, &Solar_UrlaubFunktionen},
    {1, &UeberwaermeabfuhrKlasse, &Solar_UeberwaermeabfuhrFunktionen},
};

// The class goes in the high byte and the group in the low one: group 2, class 12 gives 12 * 256 +
// 2 = 3074.
constexpr uint16_t KlassenReferenz(int32_t Gruppe, int32_t Klasse) {
  return static_cast<uint16_t>(Klasse << 8 | Gruppe);
}

}  // namespace

// ---- The processes.

void Kollektor_Schritt(KollektorZustand& Z, const KollektorParameter& P, int32_t Feld, int32_t T, uint8_t Status) {
  const uint8_t B = Bit(Feld);
  Setze(&Z.Konfiguriert, B, P.Sensor != 0);
  // The fault bit follows the present status without delay, so a single bad reading blocks the
  // field for that pass.
  Setze(&Z.Sensorfehler, B, Status != Gueltig);
  if (P.ONot != 0) {
    // With TNot 1300 and HNot 100 the cut-out sets at about 130.0 C and stays set until the
    // collector has cooled to about 120.0 C. In between the old bit is kept.
    Wende(&Z.Notabschaltung, B, Erreicht(T, P.TNot, P.HNot));
  } else {
    // Cleared outright, since a bit latched before the option was switched off would otherwise
    // block the field for good.
    Setze(&Z.Notabschaltung, B, false);
  }
  if (P.OMin == 0) {
    // Without a minimum temperature the field is released permanently.
    Setze(&Z.Freigegeben, B, true);
  } else {
    Wende(&Z.Freigegeben, B, Erreicht(T, P.TMin, P.HMin));
  }
  Z.Sensor[Feld - 1] = P.Sensor;
}

void Kollektor_Abschluss(KollektorZustand& Z) {
  // The inverted configured mask also sets the bits of fields that do not exist, so they read as
  // blocked.
  Z.Gesperrt = static_cast<uint8_t>(Z.Sensorfehler | Z.Notabschaltung | ~Z.Konfiguriert);
  // Contains every bit of Gesperrt plus the fields still below their minimum temperature; such a
  // field is not blocked, but it may not start loading.
  Z.LaedtNicht = static_cast<uint8_t>(Z.Gesperrt | ~Z.Freigegeben);
}

void Speicher_Schritt(SpeicherZustand& Z, const SpeicherParameter& P, int32_t Speicher, bool Fahrenheit,
                      const Messung (&Messwerte)[SPEICHER_SENSOREN],
                      const Messung (&Kollektor)[SOLAR_KOLLEKTORFELDER]) {
  const int32_t I = Speicher - 1;
  const uint8_t B = Bit(Speicher);
  for (int32_t K = 0; K < SPEICHER_SENSOREN; ++K) {
    const auto KB = static_cast<uint8_t>(1u << K);
    if (P.Sensor[K] == 0) {
      // A removed sensor must not leave a latched bit behind: an old limit bit would keep blocking
      // the loading of all stores.
      for (uint8_t* M : {&Z.Fehler[I], &Z.Grenze1[I], &Z.Grenze2[I], &Z.Maximum[I]}) Setze(M, KB, false);
      continue;
    }
    const int32_t T = Messwerte[K].T;
    // The check masks go by sensor slot. SpeicherVerarbeite sets them to 1, so only slot 0, the
    // store's own sensor, is tested for faults, limit and maximum.
    Setze(&Z.Fehler[I], KB, (P.FehlerPruefung & KB) != 0 && Messwerte[K].Status != Gueltig);
    if ((P.GrenzPruefung & KB) != 0) {
      // Both bits set at the same limit but clear at different points. With 950, 50 and 5 the
      // first holds down to about 90.0 C, the second only to about 94.5 C.
      Wende(&Z.Grenze1[I], KB, Erreicht(T, P.TGrenze, P.HGrenze1));
      Wende(&Z.Grenze2[I], KB, Erreicht(T, P.TGrenze, P.HGrenze2));
    } else {
      Setze(&Z.Grenze1[I], KB, false);
      Setze(&Z.Grenze2[I], KB, false);
    }
    if ((P.MaxPruefung & KB) != 0) {
      Wende(&Z.Maximum[I], KB, Erreicht(T, P.Tmax, P.Hmax));
    } else {
      Setze(&Z.Maximum[I], KB, false);
    }
  }
  const Messung& Ts = Messwerte[0];
  const Messung& Tvl = Messwerte[2];
  const Messung& Trl = Messwerte[3];
  Setze(&Z.Konfiguriert, B, P.Sensor[0] != 0);
  Setze(&Z.Inaktiv, B, (P.Aktiv & 1) == 0);
  Setze(&Z.Sensorfehler, B, Z.Fehler[I] != 0);
  Setze(&Z.Grenze1Erreicht, B, Z.Grenze1[I] != 0);
  Setze(&Z.Grenze2Erreicht, B, Z.Grenze2[I] != 0);
  Setze(&Z.MaximumErreicht, B, Z.Maximum[I] != 0);
  // The offsets are 5 K or 9 F here and 10 K or 18 F below, again in tenths.
  Wende(&Z.TmaxPlus5, B, Erreicht(Ts.T, P.Tmax + (Fahrenheit ? 90 : 50), P.Hmax));
  Wende(&Z.TmaxPlus10, B, Erreicht(Ts.T, P.Tmax + (Fahrenheit ? 180 : 100), P.Hmax));
  Wende(&Z.TsollErreicht, B, Erreicht(Ts.T, P.Tsoll, P.Hsoll));

  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    SpeicherFeldBlock& F = Z.Feld[C];
    const int32_t Tc = Kollektor[C].T;
    const int32_t dT = Tc - Ts.T;
    F.Differenz[I] = static_cast<uint16_t>(dT);
    F.DifferenzMinusSoll[I] = static_cast<int16_t>(dT - P.dTsoll);
    int32_t Vorher = F.Drehzahlstufen[I];
    // The speed step is the excess over the target difference divided by the rise. With dT 160,
    // dTsoll 100 and Anstieg 20 that is 60 / 20 = 3; the previous step is handed in so that the
    // result does not flicker at a boundary.
    F.Drehzahlstufen[I] = static_cast<int16_t>(Zcc_DividiereMitHysterese(dT - P.dTsoll, P.Anstieg, &Vorher));
    Wende(&F.Einschalten, B, Schwelle_Int(dT, P.dTein, P.dTaus));
    // Each missing sensor is replaced on its own, the flow by the collector and the return by the
    // store. With both missing the second comparison equals the first.
    const int32_t A = Tvl.Status == Gueltig ? Tvl.T : Tc;
    const int32_t Rl = Trl.Status == Gueltig ? Trl.T : Ts.T;
    Wende(&F.EinschaltenVlRl, B, Schwelle_Int(A - Rl, P.dTein, P.dTaus));
    // Only the collector-to-store difference starts the wish, but either difference keeps it. With
    // thresholds 60 and 40, a collector at 500 and a store at 430 start it; once the store is at
    // 470 the difference of 30 no longer suffices, yet a flow-to-return difference of 65 holds the
    // wish.
    if ((F.Einschalten & B) != 0) {
      F.LadenGewuenscht |= B;
    } else if ((F.EinschaltenVlRl & B) == 0) {
      F.LadenGewuenscht &= static_cast<uint8_t>(~B);
    }
  }
  Z.Vorrang[I] = P.Vorrang;
  Z.MinDrehzahl[I] = P.MinDrehzahl;
  Z.tMin[I] = P.tMin;
  Z.dTsoll[I] = P.dTsoll;
  Z.Anstieg[I] = P.Anstieg;
  // Only the store's own sensor is passed on, for the temperature sort in SpeicherNach.
  Z.Sensor[I] = P.Sensor[0];
}

void Speicher_Abschluss(SpeicherZustand& Z, const Messung (&Messwerte)[SOLAR_SPEICHER]) {
  // Inverting the configured mask sets the unused high bits too, so bits beyond the last store
  // stay blocked.
  const auto Grund = static_cast<uint8_t>(~Z.Konfiguriert | Z.Inaktiv | Z.Sensorfehler);
  // A store at its limit blocks loading of every store: the collector
  // circuit is shared.
  const uint8_t Gesperrt = (Z.Konfiguriert & Z.Grenze1Erreicht) != 0 ? 0xFF : Grund;
  Z.GesperrtLaden = Z.GesperrtLaden2 = Gesperrt;
  // Uses the narrow limit hysteresis, so this mask can open again while GesperrtLaden still blocks
  // every store.
  Z.GesperrtGrenze2 = (Z.Konfiguriert & Z.Grenze2Erreicht) != 0 ? 0xFF : Grund;

  // Holds indices from 0, not store numbers, and is swapped in step with the temperatures.
  uint8_t Reihe[SOLAR_SPEICHER] = {0, 1, 2, 3, 4};
  Messung M[SOLAR_SPEICHER];
  std::copy(std::begin(Messwerte), std::end(Messwerte), M);
  for (int32_t Pass = SOLAR_SPEICHER - 1; Pass >= 1; --Pass) {
    for (int32_t J = 0; J < Pass; ++J) {
      const bool GJ = M[J].Status == Gueltig, GN = M[J + 1].Status == Gueltig;
      // Valid readings go before invalid ones, and hotter before cooler. Equal ones are not
      // swapped and keep their order. For 400, 550, invalid, 550 and 300 the result is 1, 3, 0, 4,
      // 2.
      const bool Tausche = (GN && !GJ) || (GN == GJ && M[J + 1].T > M[J].T);
      if (Tausche) {
        std::swap(M[J], M[J + 1]);
        std::swap(Reihe[J], Reihe[J + 1]);
      }
    }
  }
  std::copy(std::begin(Reihe), std::end(Reihe), Z.Reihenfolge);
}

void Freigabe_Schritt(SolarFreigabeZustand& Z, const FreigabeEingaben& E) {
  const SpeicherZustand* S = E.Speicher;
  const KollektorZustand* K = E.Kollektoren;
  // Must be saved before Gesamt overwrites it; the progress search at the end needs the stores
  // that were in a minimum run in the previous pass.
  const uint8_t VorherMindestlauf = Z.MindestlaufVerfuegbar;
  const uint8_t Sperre = static_cast<uint8_t>(E.Volumenstromsperre | E.Drucksperre);
  // The totals start full and are narrowed by AND, so a store stays blocked overall only if each
  // field blocks it.
  Z.GesperrtAlle = Z.NichtLadbarAlle = Z.GesperrtGrenze2Alle = 0xFF;
  Z.FelderOhneSpeicher = Z.FelderOhneSpeicherNichtLadbar = 0xFF;

  for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
    const auto B = static_cast<uint8_t>(1u << C);
    SolarFreigabeFeld& F = Z.Feld[C];
    // Blocked is the starting point, so without store or collector state nothing can be requested
    // and running stores fall back to rest.
    uint8_t B0 = 0xFF, B1 = 0xFF, B2 = 0xFF;
    if (S != nullptr && K != nullptr) {
      B0 = S->GesperrtLaden;
      B1 = S->GesperrtLaden2;
      B2 = S->GesperrtGrenze2;
      if ((K->Gesperrt & B) != 0) B0 = B1 = B2 = 0xFF;
      // Only the second mask is closed. The difference matters in the state machine, which tests
      // starting against B1 and the wish to go on against B0.
      if ((K->LaedtNicht & B) != 0) B1 = 0xFF;
    }
    // The bit here is that of the field, so a bypassed field is closed for every store; the
    // exchanger mask below works by store instead.
    if (E.Bypass != nullptr && (E.Bypass->Umgangen & E.Bypass->LaedtOhneBypass & B) != 0) B0 = B1 = B2 = 0xFF;
    if (E.ExtWT != nullptr) {
      const auto M = static_cast<uint8_t>(E.ExtWT->Behandelt & E.ExtWT->NichtNutzbar);
      B0 |= M;
      B1 |= M;
      B2 |= M;
    }
    B0 |= Sperre;
    B1 |= Sperre;
    B2 |= Sperre;
    F.Gesperrt = B0;
    F.NichtLadbar = B1;
    F.GesperrtGrenze2 = B2;
    Z.GesperrtAlle &= B0;
    Z.NichtLadbarAlle &= B1;
    Z.GesperrtGrenze2Alle &= B2;
    const uint8_t Konfiguriert = S != nullptr ? S->Konfiguriert : 0;
    // The field bit is cleared as soon as one configured store is open to it, so a bit left set
    // means that the field has nowhere to deliver.
    if ((Konfiguriert & ~B0) != 0) Z.FelderOhneSpeicher &= static_cast<uint8_t>(~B);
    if ((Konfiguriert & ~B1) != 0) Z.FelderOhneSpeicherNichtLadbar &= static_cast<uint8_t>(~B);

    // The request machine: a minimum run once a store is wanted, after the
    // drainback filling wait.
    const uint8_t W = S != nullptr ? S->Feld[C].LadenGewuenscht : 0;
    const auto W1 = static_cast<uint8_t>(W & ~B1);
    const auto W0 = static_cast<uint8_t>(W & ~B0);
    const bool Drainback = E.Drainback != nullptr && E.Drainback->GelaufenDiesenDurchlauf != 0;
    F.Anfordernd = F.Mindestlauf = 0;
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      const auto SB = static_cast<uint8_t>(1u << I);
      const int32_t tMin = S != nullptr ? S->tMin[I] : 0;
      const int32_t Fuellen = Drainback ? E.Drainback->Zeit1[C] : 0;
      // With drainback the longer of the two times counts: Zeit2 120 and tMin 30 give a run of at
      // least 120.
      const int32_t H = Drainback ? std::max<int32_t>(E.Drainback->Zeit2[C], tMin) : tMin;
      // With no minimum time the machine skips that state, which also keeps H at 1 or more
      // wherever a percentage is formed from it.
      const uint8_t Lauf = H < 1 ? uint8_t{FREIGABE_LAEUFT} : uint8_t{FREIGABE_MINDESTLAUF};
      const uint8_t Alt = F.Zustand[I];
      uint8_t Neu = FREIGABE_RUHE;
      const uint8_t Ruhe = FREIGABE_RUHE, Fuell = FREIGABE_FUELLEN;
      switch (Alt) {
        case FREIGABE_RUHE:
          // From rest a store first waits for filling if a filling time is set, otherwise it goes
          // straight to the run.
          Neu = (W1 & SB) == 0 ? Ruhe : (Fuellen >= 1 ? Fuell : Lauf);
          break;
        case FREIGABE_FUELLEN:
          // A wish lost during filling sends the store back to rest, and the next start waits the
          // full time again.
          Neu = (W1 & SB) == 0 ? Ruhe : (F.Timer[I] >= Fuellen ? Lauf : Fuell);
          break;
        case FREIGABE_MINDESTLAUF:
          // A block ends the minimum run at once, whereas a lost wish is ignored until the time is
          // up. Only then does the wish decide between running on and rest.
          if ((B1 & SB) != 0) {
            Neu = FREIGABE_RUHE;
          } else if (F.Timer[I] < H) {
            Neu = FREIGABE_MINDESTLAUF;
          } else {
            Neu = (W0 & SB) != 0 ? FREIGABE_LAEUFT : FREIGABE_RUHE;
          }
          break;
        case FREIGABE_LAEUFT:
          Neu = (B1 & SB) != 0 || (W0 & SB) == 0 ? FREIGABE_RUHE : FREIGABE_LAEUFT;
          break;
        // An unknown state keeps the preset value of Neu and so returns to rest.
        default:
          break;
      }
      // The timer restarts with each change, but the present step is added right afterwards. With
      // H 30 and steps of 10 it reads 10, 20, 30, and the pass after that leaves the state.
      if (Neu != Alt) F.Timer[I] = 0;
      F.Zustand[I] = Neu;
      // Held at its top: a long run must not wrap into a short one.
      F.Timer[I] = static_cast<int16_t>(std::min<int32_t>(F.Timer[I] + E.Schritt, INT16_MAX));
      F.Fortschritt[I] = 0;
      if (Neu == FREIGABE_MINDESTLAUF || Neu == FREIGABE_LAEUFT) F.Anfordernd |= SB;
      if (Neu == FREIGABE_MINDESTLAUF) {
        F.Mindestlauf |= SB;
        F.Fortschritt[I] = static_cast<uint8_t>(Zcc_BerechneProzent(F.Timer[I], H));
      }
    }
  }

  const uint8_t Maximum = S != nullptr ? S->MaximumErreicht : 0;
  // Totals are cleared before they are gathered because this may run twice in one pass, the second
  // time with the standby stores in place of the regular ones.
  auto Gesamt = [&Z]() {
    Z.Ladbar = Z.Angefordert = Z.FelderMitAnforderung = Z.MindestlaufVerfuegbar = 0;
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      SolarFreigabeFeld& F = Z.Feld[C];
      F.AnforderndLadbar = static_cast<uint8_t>(F.Anfordernd & F.Verfuegbar);
      Z.Ladbar |= F.Verfuegbar;
      Z.Angefordert |= F.AnforderndLadbar;
      if (F.AnforderndLadbar != 0) Z.FelderMitAnforderung |= static_cast<uint8_t>(1u << C);
      Z.MindestlaufVerfuegbar |= static_cast<uint8_t>(F.Verfuegbar & F.Mindestlauf);
    }
  };
  for (SolarFreigabeFeld& F : Z.Feld) {
    F.Bereitschaft = 0;
    // A store at its maximum is taken out here and not in the state machine, so its request can go
    // on while it is not available for loading.
    F.Verfuegbar = static_cast<uint8_t>(~(Maximum | F.NichtLadbar));
  }
  Gesamt();
  Z.BereitschaftAlle = 0;
  if (Z.Ladbar == 0) {
    // Nowhere to load: the standby function's stores take over.
    const SolarBereitschaftZustand* Bs = E.Bereitschaft;
    for (int32_t C = 0; C < SOLAR_KOLLEKTORFELDER; ++C) {
      SolarFreigabeFeld& F = Z.Feld[C];
      // Both kinds make a store available again, but only the second is also noted in
      // Bereitschaft. Candidates count just where the standby function has chosen them.
      const uint8_t Art1 = Bs != nullptr ? Bs->Kandidaten[C][BEREITSCHAFT_ART1] & Bs->Gewaehlt[BEREITSCHAFT_ART1] : 0;
      F.Bereitschaft = Bs != nullptr ? Bs->Kandidaten[C][BEREITSCHAFT_ART2] & Bs->Gewaehlt[BEREITSCHAFT_ART2] : 0;
      F.Verfuegbar = static_cast<uint8_t>(F.Bereitschaft | Art1);
      Z.BereitschaftAlle |= F.Bereitschaft;
    }
    Gesamt();
  }

  // -1 means nothing found, so that a true progress of 0 percent can still win as the smallest.
  int32_t Kleinster = -1;
  for (const SolarFreigabeFeld& F : Z.Feld) {
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      // A store counts only if it was in an available minimum run in the last pass as well. With
      // 40 and 70 percent left to compare, 40 is reported.
      if ((VorherMindestlauf & F.Mindestlauf & (1u << I)) == 0) continue;
      if (Kleinster < 0 || F.Fortschritt[I] < Kleinster) Kleinster = F.Fortschritt[I];
    }
  }
  Z.KleinsterFortschritt = static_cast<uint8_t>(Kleinster < 0 ? 0 : Kleinster);
}

// ---- The group.

const SolarKollektorfeldObjekt& Solar_GetKollektorfeldObjekt(int32_t N) {
  // Built once from the value table: the places never move.
  static const auto Tabelle = [] {
    std::array<SolarKollektorfeldObjekt, SOLAR_KOLLEKTORFELDER + 1> T{};
    for (int32_t K = 1; K <= SOLAR_KOLLEKTORFELDER; ++K) {
      T[static_cast<size_t>(K)] = {Variable<uint8_t>(Value_IdOf(K, Kol::Tmin_C)),
                                   Variable<uint8_t>(Value_IdOf(K, Kol::Sensor1_Funktion))};
    }
    return T;
  }();
  // Slot 0 is never filled, so a number out of range yields an object of null pointers, not an
  // access outside the array.
  return Tabelle[N >= 1 && N <= SOLAR_KOLLEKTORFELDER ? static_cast<size_t>(N) : 0];
}

const SolarSpeicherObjekt& Solar_GetSpeicherObjekt(int32_t N) {
  static const auto Tabelle = [] {
    std::array<SolarSpeicherObjekt, SOLAR_SPEICHER + 1> T{};
    for (int32_t K = 1; K <= SOLAR_SPEICHER; ++K) {
      // The same place is used twice: as a plain byte address and as the start of the activation
      // record, so the activation values must lie in the table as that record expects.
      T[static_cast<size_t>(K)] = {Variable<uint8_t>(Value_IdOf(K, Sp::Aktiviert_SensorSchalter_Nr)),
                                   Variable<uint8_t>(Value_IdOf(K, Sp::Sensor1_Funktion)),
                                   Variable<AppAktivierung>(Value_IdOf(K, Sp::Aktiviert_SensorSchalter_Nr)),
                                   Variable<uint16_t>(Value_IdOf(K, Sp::Aktiviert_SensorSchalter_Funktion))};
    }
    return T;
  }();
  return Tabelle[N >= 1 && N <= SOLAR_SPEICHER ? static_cast<size_t>(N) : 0];
}

SolarLaufzeitTabelle* Solar_GetLaufzeitRecord(const ZccUmgebung* U) {
  return U != nullptr && Zcc_HatLaufzeitDaten(U) ? &L.Tabelle : nullptr;
}

void Solar_LeereLaufzeitTabelle(const ZccUmgebung* U) {
  SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U);
  if (T == nullptr) return;
  *T = SolarLaufzeitTabelle{};
  // Only the fixed records are entered again. Entries of optional functions stay null, which
  // Freigabe_Schritt takes as the function being absent, so they must register after this call.
  T->Kollektoren = &L.Kollektoren;
  T->Speicher = &L.Speicher;
  T->Freigabe = &L.Freigabe;
  T->Ladelogik = Ladelogik_GetZustand();
  // While the holiday lasts its function takes the standby's place.
  if (Value_GetNumber(Id_Urlaubsfunktion_Tage) != 0) T->Bereitschaft = Solar_UrlaubZustand();
  T->KlasseUeberwaerme = KlassenReferenz(2, 12);
  T->KlasseVolumenstrom = KlassenReferenz(2, 13);
  T->KlasseDruck = KlassenReferenz(2, 14);
}

void Solar_NotiereAktorFunktion(const ZccUmgebung* U, uint16_t FunktionsId) {
  SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U);
  if (T == nullptr) return;
  // The actuator id splits into a function number and an index from 1; together they select the
  // table word.
  const int32_t Nr = App_GetFunktionsNr(FunktionsId), Index = App_GetFunktionsIndex(FunktionsId);
  int32_t Wort = -1;
  // Function 2 fills words 0 to 2 and function 3 words 3 to 5, one per collector field.
  if ((Nr == 2 || Nr == 3) && Index >= 1 && Index <= SOLAR_KOLLEKTORFELDER) Wort = (Nr - 2) * 3 + Index - 1;
  if (Nr == 4) Wort = SOLAR_WORT_GEMEINSAME_PUMPE;
  // Functions 6, 7 and 8 each take five words from 7 on: function 7 with index 2 gives 7 + 5 + 1 =
  // 13. Numbers outside the ranges leave Wort at -1 and are not recorded.
  if (Nr >= 6 && Nr <= 8 && Index >= 1 && Index <= SOLAR_SPEICHER) Wort = 7 + (Nr - 6) * 5 + Index - 1;
  if (Wort >= 0) T->AktorFunktion[Wort] = FunktionsId;
}

void Solar_DefiniereKlassen(ZccUmgebung* U) {
  // The group has to exist before classes can be added to it.
  Zcc_DefiniereBlockGruppe(U, SOLAR_GRUPPE, SOLAR_KLASSEN, SOLAR_OBJEKTE);
  for (int32_t K = 1; K <= SOLAR_KLASSEN; ++K) {
    const KlassenEintrag& E = Klassen[K - 1];
    Zcc_DefiniereBlockKlasse(U, SOLAR_GRUPPE, K, E.MaxInstanzen, E.Beschreibung);
    if (E.Funktionen != nullptr) Zcc_SetBlockKlassenBenutzerFunktionen(U, SOLAR_GRUPPE, K, E.Funktionen);
  }
  // Resetting the table also clears the noted actuator functions, so Solar_NotiereAktorFunktion
  // has to be called after this.
  Solar_LeereLaufzeitTabelle(U);
}

// Objects are numbered in the order they are defined, so the calls below fix the numbers. AA
// limits the collector fields and BB gives the number of stores.
int32_t Solar_DefiniereObjekte(ZccUmgebung* U, int32_t AA, int32_t BB) {
  int32_t Nr = 0;
  auto Kol = [&](int32_t Feld) {
    if (Feld <= AA) Zcc_DefiniereBlockObjekt(U, SOLAR_GRUPPE, SOLAR_KLASSE_KOL, ++Nr, Feld);
  };
  auto Speicher = [&]() {
    for (int32_t S = 1; S <= BB; ++S) Zcc_DefiniereBlockObjekt(U, SOLAR_GRUPPE, SOLAR_KLASSE_SP, ++Nr, S);
  };
  Kol(1);
  // With four stores the second field comes before them, otherwise after. AA 2 and BB 3 give field
  // 1, stores 1 to 3, field 2; AA 2 and BB 4 give fields 1 and 2, then the four stores.
  if (BB == 4) {
    Kol(2);
    Speicher();
  } else {
    Speicher();
    Kol(2);
  }
  Kol(3);
  // Taken before the single objects are added, so the result counts only fields and stores: 5 for
  // AA 2 and BB 3.
  const int32_t Anzahl = Nr;
  for (int32_t K = SOLAR_KLASSE_FREIGABE; K <= SOLAR_KLASSEN; ++K) Zcc_DefiniereBlockObjekt(U, SOLAR_GRUPPE, K, ++Nr, 1);
  return Anzahl;
}

void Solar_ResetForTest() {
  // This also nulls the pointers in the table, so Solar_LeereLaufzeitTabelle must run again before
  // the release finds its inputs.
  L = Laufzeit{};
  *Ladelogik_GetZustand() = LadelogikZustand{};
  Funktionskontrolle_ResetForTest();
}
