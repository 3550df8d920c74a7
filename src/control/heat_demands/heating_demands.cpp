#include "control/heat_demands/heating_demands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/io_setup.h"
#include "control/common/objects.h"
#include "control/common/test_support.h"
#include "control/heat_demands/heat_demand_logic.h"
#include "control/system_opt/system_opt_parallel_relay.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

using W = Heizung_RelaisAnforderungWert;

constexpr int32_t Klassen = 3;
constexpr int32_t Objekte = 6;
constexpr int32_t MaxInstanzen = 6;
enum : int32_t { KlasseAnforderung = 1, KlassePumpe = 2, KlasseVentil = 3 };
constexpr int8_t Prioritaet = 60;
constexpr uint16_t IntervallMs = 1000;

enum : int32_t { AnzeigeMindestlaufzeit = 28, AnzeigeKesselschutz = 29 };
constexpr int32_t ZaehlerMaximum = 9999;
constexpr int32_t QuelleAlterMaximum = 4;
// The source entries: six ids apart, their members after the entry's root.
constexpr int32_t QuelleAbstand = 6;

// What the process reads besides the logic's settings: the links of the
// demand's actuator functions and sensors.
struct Parameter {
  HeatDemandParameters Logik;
  uint16_t RelaisFunktion, AusgangFunktion, TemperaturFunktion, KesselSensor, VorlaufSensor;
};

// The object memory of a demand: the logic's state of the instance it was
// made for.
struct Speicher {
  int32_t Instanz;
  HeatDemandState Zustand;
};
Speicher Speichern[HEIZUNG_ANFORDERUNGEN];

int32_t Lies(int32_t N, W M) { return Value_GetMember(N, M); }
ValueId IdVon(int32_t N, W M) { return Value_IdOf(N, M); }

template <typename T>
T* Variable(ValueId Id) {
  return BlockBinding_Variable<T>(Id);
}

int32_t Instanz(const ZccBlockReferenz* R) { return R != nullptr ? R->Instanz : 0; }
bool AnforderungGueltig(int32_t N) { return N >= 1 && N <= HEIZUNG_ANFORDERUNGEN; }

ValueId QuelleId(int32_t N, int32_t Q, W Glied) {
  return static_cast<ValueId>(IdVon(N, Glied) + QuelleAbstand * (Q - 1));
}

// Every value of an object (the ids after its root that carry its name) back
// to a fresh controller's: settings to their defaults, volatile values 0.
void SetzeObjektZurueck(ValueId Wurzel) {
  const char* Name = Value_GetName(Wurzel);
  if (Name == nullptr) return;
  const size_t Laenge = std::strlen(Name);
  for (ValueId Id = Value_GetNextId(Wurzel); Id != 0; Id = Value_GetNextId(Id)) {
    const char* N = Value_GetName(Id);
    if (N == nullptr || std::strncmp(N, Name, Laenge) != 0 || N[Laenge] != '_') break;
    App_SetzeWertZurueck(Id);
  }
}

// ---- Class 1: heat demand.

void* AnforderungDaten(ZccUmgebung*, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  if (!AnforderungGueltig(N)) return nullptr;
  Speicher& S = Speichern[N - 1];
  if (S.Instanz != N) {
    S = Speicher{};
    S.Instanz = N;
  }
  return &S;
}

int32_t AnforderungDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) {
  return Zcc_ZaehleVerfuegbareRelais(U, 0, 1) > 0 ? 1 : 0;
}

// A new demand: the defaults, activated, its two actuator functions each
// with a record that drives nothing yet.
void AnforderungErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  if (!AnforderungGueltig(N)) return;
  SetzeObjektZurueck(IdVon(N, W::Wurzel));
  App_SetzeWert(IdVon(N, W::Aktiviert_Modus), 1, 0);
  const auto I = static_cast<uint8_t>(N);
  const uint16_t Relais = App_BildeFunktionsId(HEIZUNG_FUNKTION_RELAIS, I);
  const uint16_t Ausgang = App_BildeFunktionsId(HEIZUNG_FUNKTION_AUSGANG, I);
  App_SetzeWert(IdVon(N, W::ARelais1_Funktion), Relais, 0);
  App_SetzeWert(IdVon(N, W::ARelais1_Nr), Aktoren_BelegeAktorMitRelais(U, Relais, 0), 0);
  App_SetzeWert(IdVon(N, W::AAusgang1_Funktion), Ausgang, 0);
  App_SetzeWert(IdVon(N, W::AAusgang1_Nr), Aktoren_BelegeAktorMitRelais(U, Ausgang, 0), 0);
}

void AnforderungLoesche(ZccUmgebung*, const ZccBlockReferenz* R) {
  if (AnforderungGueltig(Instanz(R))) SetzeObjektZurueck(IdVon(Instanz(R), W::Wurzel));
}

// Points the demand's record of the function at the relay and the output
// and links it. The record the field names while it still holds the
// function; else the function's record found or taken without anything to
// drive, so that a claim never sets the speed options the user chose.
void HalteAktor(ZccUmgebung* U, int32_t N, W NrGlied, uint16_t Id, int32_t Relais, int32_t Ausgang) {
  int8_t* Feld = Variable<int8_t>(IdVon(N, NrGlied));
  if (Feld == nullptr) return;
  int32_t Aktor = *Feld;
  if (Aktor < 1 || Aktor > Aktor_LastNumber || Value_GetMember(Aktor, AktorWert::Funktion) != Id) {
    Aktor = Aktoren_BelegeAktorMitAusgang(U, Id, 0, 0);
    App_SetzeWert(IdVon(N, NrGlied), Aktor, 0);
    if (Aktor == 0) return;
  }
  App_SetzeWert(Value_IdOf(Aktor, AktorWert::RelaisNr), Relais, 0);
  App_SetzeWert(Value_IdOf(Aktor, AktorWert::AusgangNr), Ausgang, 0);
  Aktoren_VerbindeAktor(U, 1, Feld);
}

void AnforderungDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Instanz(R);
  if (!AnforderungGueltig(N)) return;
  const auto I = static_cast<uint8_t>(N);
  const bool Schutz = Lies(N, W::OKesselschutzMin) != 0 || Lies(N, W::OKesselschutzMax) != 0;
  App_SetzeWert(IdVon(N, W::Kesselschutz_Sensor1_Funktion),
                Aktoren_VerbindeSensorWennAktiv(U, Schutz, Variable<int8_t>(IdVon(N, W::Kesselschutz_Sensor1_Nr)),
                                                HEIZUNG_FUNKTION_KESSELSENSOR, I),
                1);
  App_SetzeWert(IdVon(N, W::Ausgang_Vorlauf_Sensor1_Funktion),
                Aktoren_VerbindeSensorWennAktiv(U, Lies(N, W::Ausgang_OVorlauf),
                                                Variable<int8_t>(IdVon(N, W::Ausgang_Vorlauf_Sensor1_Nr)),
                                                HEIZUNG_FUNKTION_VORLAUFSENSOR, I),
                1);
  // The two records are renewed on every run: the relay one drives the
  // chosen relay, the output one the chosen signal output, and nothing else
  // of them changes.
  uint16_t Relais = static_cast<uint16_t>(Lies(N, W::ARelais1_Funktion));
  if (Relais == 0) Relais = App_BildeFunktionsId(HEIZUNG_FUNKTION_RELAIS, I);
  uint16_t Ausgang = static_cast<uint16_t>(Lies(N, W::AAusgang1_Funktion));
  if (Ausgang == 0) Ausgang = App_BildeFunktionsId(HEIZUNG_FUNKTION_AUSGANG, I);
  App_SetzeWert(IdVon(N, W::ARelais1_Funktion), Relais, 0);
  App_SetzeWert(IdVon(N, W::AAusgang1_Funktion), Ausgang, 0);
  const int32_t RelaisNr = Lies(N, W::ORelais1) != 0 ? Lies(N, W::Relais1_Nr) : 0;
  const int32_t AusgangNr = Lies(N, W::OAusgang1) != 0 ? Lies(N, W::Ausgang1_Nr) : 0;
  HalteAktor(U, N, W::ARelais1_Nr, Relais, RelaisNr, 0);
  HalteAktor(U, N, W::AAusgang1_Nr, Ausgang, 0, AusgangNr);
  Value_SetMemberRaw(N, W::TemperaturAktorFunktion,
                     Zcc_DefiniereAktor(U, ZCC_AKTORTYP_SCHALTER, HEIZUNG_FUNKTION_TEMPERATUR, I, nullptr));
}

// The settings in pairs of units, read in the environment's.
constexpr UnitColumn<HeatDemandParameters, W> Einheitenspalten[] = {
    {&HeatDemandParameters::T1, W::Ausgang_Temperatur1_C, W::Ausgang_Temperatur1_F},
    {&HeatDemandParameters::T2, W::Ausgang_Temperatur2_C, W::Ausgang_Temperatur2_F},
    {&HeatDemandParameters::TMin, W::Ausgang_TMin_C, W::Ausgang_TMin_F},
    {&HeatDemandParameters::TMax, W::Ausgang_TMax_C, W::Ausgang_TMax_F},
    {&HeatDemandParameters::dTSoll, W::Ausgang_dTSollVorlauf_K, W::Ausgang_dTSollVorlauf_R},
    {&HeatDemandParameters::Hysterese, W::Ausgang_Vorlauf_dTHysterese_K, W::Ausgang_Vorlauf_dTHysterese_R},
    {&HeatDemandParameters::SchutzMin, W::KesselschutzMin_TMin_C, W::KesselschutzMin_TMin_F},
    {&HeatDemandParameters::SchutzMax, W::KesselschutzMax_TMax_C, W::KesselschutzMax_TMax_F},
    {&HeatDemandParameters::dTMinMax, W::Kesselschutz_dTMinMax_K, W::Kesselschutz_dTMinMax_R},
};

int32_t HeizungAnforderung_FuelleParameter(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<Parameter*>(Ziel);
  const int32_t N = Instanz(R);
  if (Z == nullptr || !AnforderungGueltig(N)) return 0;
  *Z = Parameter{};
  Z->RelaisFunktion = static_cast<uint16_t>(Lies(N, W::ARelais1_Funktion));
  Z->AusgangFunktion = static_cast<uint16_t>(Lies(N, W::AAusgang1_Funktion));
  Z->TemperaturFunktion = static_cast<uint16_t>(Lies(N, W::TemperaturAktorFunktion));
  Z->KesselSensor = static_cast<uint16_t>(Lies(N, W::Kesselschutz_Sensor1_Funktion));
  Z->VorlaufSensor = static_cast<uint16_t>(Lies(N, W::Ausgang_Vorlauf_Sensor1_Funktion));
  HeatDemandParameters& P = Z->Logik;
  P.Aktiviert = Lies(N, W::Aktiviert_Modus) != 0;
  P.Betriebsart = App_Betriebsart(Lies(N, W::Handbetrieb));
  P.ORelais = Lies(N, W::ORelais1) != 0;
  P.OAusgang = Lies(N, W::OAusgang1) != 0;
  P.ODauer = Lies(N, W::Ausgang_ODauerSpannung) != 0;
  P.OVorlauf = Lies(N, W::Ausgang_OVorlauf) != 0;
  P.OMin = Lies(N, W::OKesselschutzMin) != 0;
  P.OMax = Lies(N, W::OKesselschutzMax) != 0;
  P.OMindest = Lies(N, W::OMindestlaufzeit) != 0;
  BlockBinding_FillUnitColumns(P, Einheitenspalten, BlockBinding_IsFahrenheit(U), [N](W M) { return Lies(N, M); });
  P.IntervallS = Lies(N, W::Ausgang_Vorlauf_dtIntervall);
  P.U1 = Lies(N, W::Ausgang_Spannung1);
  P.U2 = Lies(N, W::Ausgang_Spannung2);
  P.UDauer = Lies(N, W::Ausgang_DauerSpannung);
  P.dVKorrektur = Lies(N, W::Ausgang_Vorlauf_dVKorrektur);
  P.MindestMin = Lies(N, W::Mindestlaufzeit_tMin);
  return 1;
}

// Ages the source entries, drops those that stopped posting and sorts the
// rest: named before empty, active before inactive, the active ones longest
// on first, the inactive ones most recent change first. The number of active
// ones.
int32_t PflegeQuellen(int32_t N) {
  struct Eintrag {
    uint32_t Name, Wechsel;
    int32_t Funktion, Alter, Zustand;
  };
  Eintrag E[HEIZUNG_QUELLEN];
  int32_t Aktive = 0;
  for (int32_t Q = 1; Q <= HEIZUNG_QUELLEN; ++Q) {
    Eintrag& X = E[Q - 1];
    X = {static_cast<uint32_t>(Value_GetNumber(QuelleId(N, Q, W::Quelle1_GruppeObjektName))),
         static_cast<uint32_t>(Value_GetNumber(QuelleId(N, Q, W::Quelle1_LetzterZustandWechsel))),
         Value_GetNumber(QuelleId(N, Q, W::Quelle1_AktorFunktion)), Value_GetNumber(QuelleId(N, Q, W::Quelle1_Alter)),
         Value_GetNumber(QuelleId(N, Q, W::Quelle1_Zustand))};
    if (X.Name == 0) continue;
    if (++X.Alter >= QuelleAlterMaximum) {
      X = {};
      continue;
    }
    if (X.Zustand != 0) ++Aktive;
  }
  std::stable_sort(E, E + HEIZUNG_QUELLEN, [](const Eintrag& A, const Eintrag& B) {
    if ((A.Name != 0) != (B.Name != 0)) return A.Name != 0;
    if (A.Zustand != B.Zustand) return A.Zustand > B.Zustand;
    return A.Zustand != 0 ? A.Wechsel < B.Wechsel : A.Wechsel > B.Wechsel;
  });
  for (int32_t Q = 1; Q <= HEIZUNG_QUELLEN; ++Q) {
    const Eintrag& X = E[Q - 1];
    Value_SetRawById(QuelleId(N, Q, W::Quelle1_GruppeObjektName), static_cast<int32_t>(X.Name));
    Value_SetRawById(QuelleId(N, Q, W::Quelle1_LetzterZustandWechsel), static_cast<int32_t>(X.Wechsel));
    Value_SetRawById(QuelleId(N, Q, W::Quelle1_AktorFunktion), X.Funktion);
    Value_SetRawById(QuelleId(N, Q, W::Quelle1_Alter), X.Alter);
    Value_SetRawById(QuelleId(N, Q, W::Quelle1_Zustand), X.Zustand);
  }
  return Aktive;
}

// The switch-on counter: reset when the relay or output changes, then every
// change to on counts, wrapping from 9999 to 0.
void ZaehleEinschaltungen(int32_t N, int32_t Status) {
  int32_t Zaehler = Lies(N, W::AnzahlAnforderungen);
  int32_t Letzter = Lies(N, W::AnzahlAnforderungen_LetzterZustand);
  if (Lies(N, W::Relais1_Nr) != Lies(N, W::AnzahlAnforderungen_LetzteRelaisNr)) {
    Value_SetMemberRaw(N, W::AnzahlAnforderungen_LetzteRelaisNr, Lies(N, W::Relais1_Nr));
    Letzter = 0;
    Zaehler = 0;
  }
  if (Lies(N, W::Ausgang1_Nr) != Lies(N, W::AnzahlAnforderungen_LetzteAusgangNr)) {
    Value_SetMemberRaw(N, W::AnzahlAnforderungen_LetzteAusgangNr, Lies(N, W::Ausgang1_Nr));
    Letzter = 0;
    Zaehler = 0;
  }
  const int32_t Ein = Status != HEAT_DEMAND_OFF ? 1 : 0;
  if (Ein != 0 && Letzter == 0) Zaehler = Zaehler >= ZaehlerMaximum ? 0 : Zaehler + 1;
  Value_SetMemberRaw(N, W::AnzahlAnforderungen_LetzterZustand, Ein);
  App_SetzeWert(IdVon(N, W::AnzahlAnforderungen), Zaehler, 0);
}

int32_t HeizungAnforderung_SchreibeZurueck(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const HeatDemandResult*>(Quelle);
  const int32_t N = Instanz(R);
  if (E == nullptr || !AnforderungGueltig(N)) return 0;
  const int32_t Aktive = PflegeQuellen(N);
  int32_t Anzeige = E->Status;
  if (E->SchutzMax) {
    Anzeige = AnzeigeKesselschutz;
  } else if (E->Status == HEAT_DEMAND_OFF) {
    Anzeige = HEAT_DEMAND_OFF;
  } else if (Aktive > 0) {
    Anzeige = HEAT_DEMAND_ON;
  } else if (E->SchutzMin) {
    Anzeige = AnzeigeKesselschutz;
  } else if (E->MinimumRunning) {
    Anzeige = AnzeigeMindestlaufzeit;
  } else {
    Anzeige = HEAT_DEMAND_ON;
  }
  Value_SetMemberRaw(N, W::Status, E->Status);
  Value_SetMemberRaw(N, W::Status_Anzeige, Anzeige);
  int16_t C = 0, F = 0;
  App_CelsiusUndFahrenheit(U, E->Ziel, &C, &F);
  Value_SetMemberRaw(N, W::Status_SollTemperatur_C, C);
  Value_SetMemberRaw(N, W::Status_SollTemperatur_F, F);
  Value_SetMemberRaw(N, W::Status_AktuelleAktivierungDauer, E->DauerMin);
  ZaehleEinschaltungen(N, E->Status);
  return 1;
}

constexpr BenutzerFunktionen AnforderungFunktionen = {
    AnforderungDarfErzeugen, AnforderungErzeuge, AnforderungLoesche, AnforderungDefiniereIO,
    AnforderungDaten,        HeizungAnforderung_FuelleParameter,   HeizungAnforderung_SchreibeZurueck,
};

int8_t AnforderungPrioritaet() { return Prioritaet; }
uint16_t AnforderungIntervall() { return IntervallMs; }

constexpr ZccBlockKlassenBeschreibung AnforderungKlasse = {
    nullptr, AnforderungPrioritaet, AnforderungIntervall, HeizungAnforderung_Verarbeite, nullptr, nullptr,
};

// ---- Classes 2 and 3: the shared pumps and valves. The real relay of an
// object's actuator record follows its virtual relay (43/44 for the pumps,
// 45/46 for the valves) through the parallel relay's process; a pump can
// hold its start until a temperature or a time and run on by either.

constexpr int32_t PumpeSensorFunktion = 72;
// Whatever the reference asks, a pump or valve that runs runs fully: the
// real relay's own speed settings shape it.
constexpr int32_t RelaisMinimum = 100;

// The state the parallel relay keeps of one pump or valve, first so that
// the process takes the memory as its state.
struct RelaisSpeicher {
  ParallelRelayState Zustand;
  int32_t Klasse, Instanz;
};
RelaisSpeicher RelaisSpeichern[4];

bool RelaisInstanzGueltig(int32_t N) { return N >= 1 && N <= 2; }
// The virtual relay of pump or valve N: its class's pair after the demands'.
int32_t VirtuellesRelais(int32_t Klasse, int32_t N) { return 41 + (Klasse - 1) * 2 + N - 1; }

template <typename Glied>
constexpr bool IstPumpe = std::is_same_v<Glied, Heizung_RelaisPumpeWert>;
template <typename Glied>
constexpr int32_t KlasseVon = IstPumpe<Glied> ? KlassePumpe : KlasseVentil;

// A new pump or valve: the defaults, activated, its relay function with a
// record that drives nothing yet.
template <typename Glied>
void RelaisErzeuge(ZccUmgebung* U, int32_t N, uint8_t FunktionsNr) {
  if (!RelaisInstanzGueltig(N)) return;
  SetzeObjektZurueck(Value_IdOf(N, Glied::Wurzel));
  App_SetzeWert(Value_IdOf(N, Glied::Aktiviert_Modus), 1, 0);
  const uint16_t Id = App_BildeFunktionsId(FunktionsNr, static_cast<uint8_t>(N));
  App_SetzeWert(Value_IdOf(N, Glied::Relais1_Funktion), Id, 0);
  App_SetzeWert(Value_IdOf(N, Glied::Relais1_Nr), Aktoren_BelegeAktorMitRelais(U, Id, 0), 0);
}

// A deleted pump or valve gives its record back at once, so its real relay
// is free for another function; then its settings return to the defaults.
template <typename Glied>
void RelaisLoesche(ZccUmgebung* U, int32_t N) {
  if (!RelaisInstanzGueltig(N)) return;
  const int32_t Aktor = Value_GetMember(N, Glied::Relais1_Nr);
  const int32_t Funktion = Value_GetMember(N, Glied::Relais1_Funktion);
  if (Aktor >= 1 && Aktor <= APP_ANZAHL_AKTOREN && Funktion != 0 &&
      Value_GetMember(Aktor, AktorWert::Funktion) == Funktion) {
    Aktoren_GebeAktorFrei(U, Aktor);
  }
  SetzeObjektZurueck(Value_IdOf(N, Glied::Wurzel));
}

template <typename Glied>
void RelaisDefiniereIO(ZccUmgebung* U, int32_t N, uint8_t FunktionsNr) {
  if (!RelaisInstanzGueltig(N)) return;
  // Class and instance stand in the settings while the object exists, as
  // for the optional functions: the manual-mode page lists it by them.
  App_SetzeWert(Value_IdOf(N, Glied::Type), KlasseVon<Glied>, 0);
  App_SetzeWert(Value_IdOf(N, Glied::Nr), N, 0);
  uint16_t Id = static_cast<uint16_t>(Value_GetMember(N, Glied::Relais1_Funktion));
  if (Id == 0) Id = App_BildeFunktionsId(FunktionsNr, static_cast<uint8_t>(N));
  App_SetzeWert(Value_IdOf(N, Glied::Relais1_Funktion), Id, 0);
  int8_t* Feld = Variable<int8_t>(Value_IdOf(N, Glied::Relais1_Nr));
  if (Feld != nullptr && *Feld != 0) Aktoren_VerbindeAktor(U, 1, Feld);
  if constexpr (IstPumpe<Glied>) {
    // The sensor counts only while the start or the run-on goes by it.
    const bool Temperatur =
        Value_GetMember(N, Glied::Anlauf_Modus) == 1 || Value_GetMember(N, Glied::Nachlauf_Modus) == 1;
    App_SetzeWert(Value_IdOf(N, Glied::AnlaufNachlauf_Sensor1_Funktion),
                  Aktoren_VerbindeSensorWennAktiv(U, Temperatur,
                                                  Variable<int8_t>(Value_IdOf(N, Glied::AnlaufNachlauf_Sensor1_Nr)),
                                                  PumpeSensorFunktion, static_cast<uint8_t>(N)),
                  1);
  }
}

// The memory of the object R names: objects 3..6 of the group.
void* RelaisDaten(ZccUmgebung*, const ZccBlockReferenz* R) {
  if (R == nullptr || (R->Klasse != KlassePumpe && R->Klasse != KlasseVentil) || !RelaisInstanzGueltig(R->Instanz)) {
    return nullptr;
  }
  return BlockBinding_ObjectMemory(RelaisSpeichern, (R->Klasse - KlassePumpe) * 2 + R->Instanz, R);
}

// A pump's start and run-on temperatures in the environment's unit.
struct PumpenTemperaturen {
  int32_t TStart, TNachlauf;
};
constexpr UnitColumn<PumpenTemperaturen, Heizung_RelaisPumpeWert> PumpenEinheiten[] = {
    {&PumpenTemperaturen::TStart, Heizung_RelaisPumpeWert::Anlauf_TAnlauf_C, Heizung_RelaisPumpeWert::Anlauf_TAnlauf_F},
    {&PumpenTemperaturen::TNachlauf, Heizung_RelaisPumpeWert::Nachlauf_TNachlauf_C,
     Heizung_RelaisPumpeWert::Nachlauf_TNachlauf_F},
};

// The parallel relay's record: the relay function, the virtual relay as
// its reference, the activation and the manual mode; a pump adds its start
// (mode 1 by temperature, 2 by time) and its run-on alike.
template <typename Glied>
int32_t RelaisFuelleParameter(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<ParallelrelaisParameter*>(Ziel);
  const int32_t N = Instanz(R);
  if (P == nullptr || !RelaisInstanzGueltig(N)) return 0;
  *P = ParallelrelaisParameter{};
  P->Relais = static_cast<uint16_t>(Value_GetMember(N, Glied::Relais1_Funktion));
  P->BezugRelais = VirtuellesRelais(KlasseVon<Glied>, N);
  ParallelRelayParameters& L = P->L;
  L.Enabled = Value_GetMember(N, Glied::Aktiviert_Modus) != 0;
  L.Minimum = RelaisMinimum;
  L.Betriebsart = App_Betriebsart(Value_GetMember(N, Glied::Handbetrieb));
  if constexpr (IstPumpe<Glied>) {
    const int32_t Anlauf = Value_GetMember(N, Glied::Anlauf_Modus);
    const int32_t Nachlauf = Value_GetMember(N, Glied::Nachlauf_Modus);
    PumpenTemperaturen T{};
    BlockBinding_FillUnitColumns(T, PumpenEinheiten, BlockBinding_IsFahrenheit(U),
                                 [N](Glied M) { return Value_GetMember(N, M); });
    L.OVerzoegerung = Anlauf == 2;
    L.VerzoegerungS = Value_GetMember(N, Glied::Anlauf_dtAnlauf);
    L.ONachlauf = Nachlauf == 2;
    L.NachlaufS = Value_GetMember(N, Glied::Nachlauf_dtNachlauf);
    P->Sensor = static_cast<uint16_t>(Value_GetMember(N, Glied::AnlaufNachlauf_Sensor1_Funktion));
    L.MitSensor = P->Sensor != 0;
    L.StartNachTemperatur = Anlauf == 1;
    L.TStart = T.TStart;
    L.NachlaufNachTemperatur = Nachlauf == 1;
    L.TNachlauf = T.TNachlauf;
  }
  return 1;
}

template <typename Glied>
int32_t RelaisSchreibeZurueck(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ParallelRelayResult*>(Quelle);
  const int32_t N = Instanz(R);
  if (E == nullptr || !RelaisInstanzGueltig(N)) return 0;
  Value_SetMemberRaw(N, Glied::Status, E->Status);
  return 1;
}

// The user functions of the pump and valve classes.
template <typename Glied, uint8_t FunktionsNr>
struct RelaisObjekt {
  static void Erzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) { RelaisErzeuge<Glied>(U, Instanz(R), FunktionsNr); }
  static void Loesche(ZccUmgebung* U, const ZccBlockReferenz* R) { RelaisLoesche<Glied>(U, Instanz(R)); }
  static void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
    RelaisDefiniereIO<Glied>(U, Instanz(R), FunktionsNr);
  }
  static constexpr BenutzerFunktionen Funktionen = {
      AnforderungDarfErzeugen,       Erzeuge, Loesche, DefiniereIO, RelaisDaten, RelaisFuelleParameter<Glied>,
      RelaisSchreibeZurueck<Glied>,
  };
};
using Pumpe = RelaisObjekt<Heizung_RelaisPumpeWert, HEIZUNG_FUNKTION_PUMPE>;
using Ventil = RelaisObjekt<Heizung_RelaisVentilWert, HEIZUNG_FUNKTION_VENTIL>;
// Their only slot: the parallel relay's process.
constexpr ZccBlockKlassenBeschreibung RelaisKlasse = {nullptr, nullptr, nullptr, Parallelrelais_Verarbeite,
                                                      nullptr, nullptr};

// An object's entry from its family's members.
template <typename Glied>
HeizungRelaisObjekt Eintrag(int32_t Klasse, int32_t N, Glied Funktion, void* Daten) {
  return {Klasse, N, Value_IdOf(N, Glied::Aktiviert_Modus), Variable<uint8_t>(Value_IdOf(N, Funktion)), Daten,
          Value_IdOf(N, Glied::Name)};
}

}  // namespace

const HeizungRelaisObjekt& Heizung_GetRelaisObjekt(int32_t N) {
  // Built once from the value table: the places never move.
  static const auto Tabelle = [] {
    std::array<HeizungRelaisObjekt, Objekte + 1> T{};
    for (int32_t I = 1; I <= HEIZUNG_ANFORDERUNGEN; ++I) {
      T[static_cast<size_t>(I)] = Eintrag(KlasseAnforderung, I, W::ARelais1_Funktion, &Speichern[I - 1]);
      T[static_cast<size_t>(I + 2)] =
          Eintrag(KlassePumpe, I, Heizung_RelaisPumpeWert::Relais1_Funktion, &RelaisSpeichern[I - 1]);
      T[static_cast<size_t>(I + 4)] =
          Eintrag(KlasseVentil, I, Heizung_RelaisVentilWert::Relais1_Funktion, &RelaisSpeichern[I + 1]);
    }
    return T;
  }();
  return Tabelle[N >= 1 && N <= Objekte ? static_cast<size_t>(N) : 0];
}

int32_t Heizung_IstRelaisFunktionMoeglich(const ZccUmgebung* U, int32_t N) {
  if (N < 1 || N > Objekte || U == nullptr) return 0;
  if (Value_GetNumber(Heizung_GetRelaisObjekt(N).Modus) != 0) return 1;
  return Zcc_ZaehleVerfuegbareRelais(U, 0, 1) > 0 ? 1 : 0;
}

void Heizung_DefiniereGruppe(ZccUmgebung* U) {
  Zcc_DefiniereBlockGruppe(U, HEIZUNG_GRUPPE, Klassen, Objekte);
  Zcc_DefiniereBlockKlasse(U, HEIZUNG_GRUPPE, KlasseAnforderung, MaxInstanzen, &AnforderungKlasse);
  Zcc_SetBlockKlassenBenutzerFunktionen(U, HEIZUNG_GRUPPE, KlasseAnforderung, &AnforderungFunktionen);
  Zcc_DefiniereBlockKlasse(U, HEIZUNG_GRUPPE, KlassePumpe, MaxInstanzen, &RelaisKlasse);
  Zcc_SetBlockKlassenBenutzerFunktionen(U, HEIZUNG_GRUPPE, KlassePumpe, &Pumpe::Funktionen);
  Zcc_DefiniereBlockKlasse(U, HEIZUNG_GRUPPE, KlasseVentil, MaxInstanzen, &RelaisKlasse);
  Zcc_SetBlockKlassenBenutzerFunktionen(U, HEIZUNG_GRUPPE, KlasseVentil, &Ventil::Funktionen);
  for (int32_t Objekt = 1; Objekt <= Objekte; ++Objekt) {
    const HeizungRelaisObjekt& E = Heizung_GetRelaisObjekt(Objekt);
    if (Value_GetNumber(E.Modus) != 0) Zcc_DefiniereBlockObjekt(U, HEIZUNG_GRUPPE, E.Klasse, Objekt, E.Instanz);
  }
  Zcc_AktualisiereBloecke(U, HEIZUNG_GRUPPE, 0, 1);
}

Zvm_Error Heizung_AktualisiereModul(ZccUmgebung* U) {
  for (int32_t Objekt = 1; Objekt <= Objekte; ++Objekt) {
    ZccBlockReferenz R{};
    if (!Zcc_GetBlockObjektReferenz(U, HEIZUNG_GRUPPE, Objekt, &R)) continue;
    const uint16_t Name = App_BildeFunktionsId(static_cast<uint8_t>(R.Klasse), static_cast<uint8_t>(R.Instanz));
    // The entry of the object's class and instance: two of each class.
    const bool Passt = R.Instanz >= 1 && R.Instanz <= 2 && R.Klasse >= KlasseAnforderung && R.Klasse <= KlasseVentil;
    if (Passt) Value_SetRawById(Heizung_GetRelaisObjekt((R.Klasse - 1) * 2 + R.Instanz).NameId, Name);
  }
  return ZVM_OK;
}

Zvm_Error HeizungAnforderung_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* Objekt) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, Objekt));
  Parameter P{};
  if (S == nullptr || !Zcc_GetBlockObjektParameter(U, Objekt, &P)) return ZVM_OK;
  HeatDemandInputs E{};
  E.Request = BlockBinding_ReadRequest(U, P.TemperaturFunktion);
  E.Kessel = BlockBinding_ReadSensor(U, P.KesselSensor);
  E.Vorlauf = BlockBinding_ReadSensor(U, P.VorlaufSensor);
  E.Now = U->DatumZeit;
  HeatDemandResult R{};
  HeatDemand_Step(P.Logik, E, S->Zustand, R);
  if (P.RelaisFunktion != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, P.RelaisFunktion, 1, R.Relay);
  if (P.AusgangFunktion != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, P.AusgangFunktion, 1, R.Signal);
  Zcc_SetBlockObjektErgebnisse(U, Objekt, &R, 0);
  return ZVM_OK;
}

uint16_t HeizungAnforderung_VerbindeTemperatur(ZccUmgebung* U, int32_t Aktor, uint8_t Nr, uint8_t Index) {
  if (Aktor < 1 || Aktor > APP_ANZAHL_AKTOREN) return 0;
  const int32_t Relais = Value_GetMember(Aktor, AktorWert::RelaisNr);
  const int32_t N = Relais - 40;
  if (!AnforderungGueltig(N)) return 0;
  const auto Ziel = static_cast<uint16_t>(Lies(N, W::TemperaturAktorFunktion));
  if (Ziel == 0) return 0;
  const uint16_t Id = Zcc_DefiniereAktor(U, ZCC_AKTORTYP_SCHALTER, Nr, Index, nullptr);
  if (Id == 0) return 0;
  Zcc_VerbindeAktoren(U, Id, 1, Ziel, 1);
  return Id;
}

void HeizungAnforderung_MeldeQuelle(ZccUmgebung* U, const ZccBlockReferenz* Objekt,
                                    const HeizungAnforderungQuelle* Quelle) {
  if (Objekt == nullptr || Quelle == nullptr || Quelle->Aktor < 1 || Quelle->Aktor > APP_ANZAHL_AKTOREN) return;
  const int32_t N = Value_GetMember(Quelle->Aktor, AktorWert::RelaisNr) - 40;
  if (!AnforderungGueltig(N)) return;
  const uint32_t Name = App_BildeId3(static_cast<uint8_t>(Objekt->Gruppe), static_cast<uint8_t>(Objekt->Klasse),
                                     static_cast<uint8_t>(Objekt->Schluessel));
  int32_t Platz = 0;
  for (int32_t Q = 1; Q <= HEIZUNG_QUELLEN && Platz == 0; ++Q) {
    if (static_cast<uint32_t>(Value_GetNumber(QuelleId(N, Q, W::Quelle1_GruppeObjektName))) == Name &&
        Value_GetNumber(QuelleId(N, Q, W::Quelle1_AktorFunktion)) == Quelle->Funktion) {
      Platz = Q;
    }
  }
  for (int32_t Q = 1; Q <= HEIZUNG_QUELLEN && Platz == 0; ++Q) {
    if (Value_GetNumber(QuelleId(N, Q, W::Quelle1_GruppeObjektName)) == 0) {
      Platz = Q;
      Value_SetRawById(QuelleId(N, Q, W::Quelle1_GruppeObjektName), static_cast<int32_t>(Name));
      Value_SetRawById(QuelleId(N, Q, W::Quelle1_AktorFunktion), Quelle->Funktion);
      Value_SetRawById(QuelleId(N, Q, W::Quelle1_Zustand), 0);
    }
  }
  if (Platz == 0) return;
  Value_SetRawById(QuelleId(N, Platz, W::Quelle1_Alter), 0);
  int8_t Prio = 0;
  int32_t Wert = 0;
  const int32_t Zustand =
      Zcc_GetEingangsWertByAktorFunktion(U, Quelle->Funktion, 1, &Prio, &Wert) != 0 && Wert > 0 ? 1 : 0;
  if (Zustand != Value_GetNumber(QuelleId(N, Platz, W::Quelle1_Zustand))) {
    Value_SetRawById(QuelleId(N, Platz, W::Quelle1_Zustand), Zustand);
    Value_SetRawById(QuelleId(N, Platz, W::Quelle1_LetzterZustandWechsel), static_cast<int32_t>(U->DatumZeit));
  }
}

void Heizung_ResetForTest() {
  for (Speicher& S : Speichern) S = Speicher{};
  for (RelaisSpeicher& S : RelaisSpeichern) S = RelaisSpeicher{};
}
