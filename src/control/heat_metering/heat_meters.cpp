/*
 * Binds heat meters and pulse counters to the block framework, keeping settings, links and totals
 * in named values addressed by measurement number N. For a heat meter, the IO definition stores
 * the sensor links, the fill function collects them with the settings, and the processing step
 * reads the inputs and posts a result; the counting step then adds such a result to the totals. A
 * pulse counter does all of this in its processing step. Both classes load the totals into a
 * HeatMeterTotals, let the logic change that copy and write it back whole. Only the sub-unit
 * fractions and last counter readings live in static memory.
 */
#include "control/heat_metering/heat_meters.h"

#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/edition_hooks.h"
#include "control/common/test_support.h"
#include "control/heat_metering/heat_meter_logic.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

using W = WmzWert;

// The class tables below have one entry more than this, so that a class number indexes them
// directly; entry 0 is a filler.
constexpr int32_t Klassen = 2;
// Byte sizes of the three blocks of a measurement. Each block starts at the member whose address
// Wmz_GetObjekt takes for it, so a size must change together with the layout of its record.
constexpr uint32_t EinstellungGroesse = 28;
constexpr uint32_t SummenGroesse = 176;
constexpr uint32_t LaufzeitGroesse = 28;
constexpr int32_t KeinMenu = 0xFFFF;
// A pulse counter may be made for the instances below this.
constexpr int32_t ImpulszaehlerInstanzen = 4;

// The sensors' function numbers.
enum : uint8_t {
  FnVorlauf = 65,
  FnRuecklauf = 66,
  FnDurchfluss = 67,
  FnImpulseingang = 75,
};

// The pages of measurement n by class: settings page, status page.
struct Seiten {
  int32_t Menu, Status;
};
// Measurement N has the page base + N - 1: for class 2 and N = 3 that is settings page 1005 + 2 =
// 1007 and status page 989 + 2 = 991.
constexpr Seiten SeitenVonKlasse[Klassen + 1] = {{0, 0}, {998, 982}, {1005, 989}};

// The object memory: the step's state of the class and instance it was made
// for.
struct Speicher {
  int32_t Klasse, Instanz;
  HeatMeterState Waermemenge;
  PulseCounterState Impulse;
};
// Indexed by N - 1. After a start the state is empty, so the first valid counter reading only
// becomes the base for later differences and the litres or pulses before it are not added.
Speicher Speichern[WMZ_ANZAHL];

// The totals record's energy pairs and volumes, in the order of
// HeatMeterPeriod, and the pulse readings in the order of the logic's.
struct Periode {
  W Wh, GWh, Liter;
};
// LiesSummen and SchreibeSummen index these rows by HeatMeterPeriod; a row out of order would mix
// up the stored periods without any error.
constexpr Periode Perioden[PERIOD_COUNT] = {
    {W::Wert_Wh, W::Wert_GWh, W::Volumen_L},
    {W::WertHeute_Wh, W::WertHeute_GWh, W::VolumenHeute_L},
    {W::WertGestern_Wh, W::WertGestern_GWh, W::VolumenGestern_L},
    {W::WertWoche_Wh, W::WertWoche_GWh, W::VolumenWoche_L},
    {W::WertVorwoche_Wh, W::WertVorwoche_GWh, W::VolumenVorwoche_L},
    {W::WertMonat_Wh, W::WertMonat_GWh, W::VolumenMonat_L},
    {W::WertVormonat_Wh, W::WertVormonat_GWh, W::VolumenVormonat_L},
    {W::WertJahr_Wh, W::WertJahr_GWh, W::VolumenJahr_L},
    {W::WertVorjahr_Wh, W::WertVorjahr_GWh, W::VolumenVorjahr_L},
};
constexpr W Impulse[PULSE_COUNT] = {W::Impulszaehler_Zaehlerstand, W::Impulszaehler_ZaehlerstandHeute,
                                    W::Impulszaehler_ZaehlerstandWoche, W::Impulszaehler_ZaehlerstandMonat,
                                    W::Impulszaehler_ZaehlerstandJahr};
// The index is the age in days: entry 0 follows the running total, entry 1 belongs to the day
// before.
constexpr W Verlauf[HEAT_METER_HISTORY] = {W::Verlauf0_Wh, W::Verlauf1_Wh, W::Verlauf2_Wh, W::Verlauf3_Wh,
                                           W::Verlauf4_Wh, W::Verlauf5_Wh, W::Verlauf6_Wh, W::Verlauf7_Wh};

int32_t Lies(int32_t N, W M) { return Value_GetMember(N, M); }
// The value access carries int32_t. Counters stay below 10^9 and fit; for a larger local time the
// casts here and in SetzeU keep the bit pattern.
uint32_t LiesU(int32_t N, W M) { return static_cast<uint32_t>(Value_GetMember(N, M)); }
ValueId IdVon(int32_t N, W M) { return Value_IdOf(N, M); }
void Setze(int32_t N, W M, int32_t Wert) { Value_SetMemberRaw(N, M, Wert); }
void SetzeU(int32_t N, W M, uint32_t Wert) { Value_SetMemberRaw(N, M, static_cast<int32_t>(Wert)); }
template <typename T>
T* Variable(int32_t N, W M) {
  return BlockBinding_Variable<T>(IdVon(N, M));
}

bool Gueltig(int32_t N) { return N >= 1 && N <= WMZ_ANZAHL; }
// Gives 0 for a null reference or a number outside 1 .. WMZ_ANZAHL. Callers test for 0 before they
// use N, since Speichern is indexed with N - 1.
int32_t Messung(const ZccBlockReferenz* R) { return R != nullptr && Gueltig(R->Objekt) ? R->Objekt : 0; }

// Loads every field, also those the calling class does not change: SchreibeSummen writes all of
// them back, and a field left at its default would overwrite the stored value.
HeatMeterTotals LiesSummen(int32_t N) {
  HeatMeterTotals T{};
  for (int32_t P = 0; P < PERIOD_COUNT; ++P) {
    T.Energy[P] = {LiesU(N, Perioden[P].Wh), LiesU(N, Perioden[P].GWh)};
    T.Volume[P] = LiesU(N, Perioden[P].Liter);
  }
  for (int32_t P = 0; P < PULSE_COUNT; ++P) T.Pulses[P] = LiesU(N, Impulse[P]);
  for (int32_t P = 0; P < HEAT_METER_HISTORY; ++P) T.History[P] = Lies(N, Verlauf[P]);
  T.InternalWh = LiesU(N, W::WertIntern_Wh);
  T.LocalTime = LiesU(N, W::LokaleZeit);
  T.LocalTimeValid = Lies(N, W::LokaleZeitGueltig) != 0;
  return T;
}

// The totals back, and the record marked for saving.
void SchreibeSummen(int32_t N, const HeatMeterTotals& T) {
  for (int32_t P = 0; P < PERIOD_COUNT; ++P) {
    SetzeU(N, Perioden[P].Wh, T.Energy[P].Wh);
    SetzeU(N, Perioden[P].GWh, T.Energy[P].GWh);
    SetzeU(N, Perioden[P].Liter, T.Volume[P]);
  }
  for (int32_t P = 0; P < PULSE_COUNT; ++P) SetzeU(N, Impulse[P], T.Pulses[P]);
  for (int32_t P = 0; P < HEAT_METER_HISTORY; ++P) Setze(N, Verlauf[P], T.History[P]);
  SetzeU(N, W::WertIntern_Wh, T.InternalWh);
  SetzeU(N, W::LokaleZeit, T.LocalTime);
  Setze(N, W::LokaleZeitGueltig, T.LocalTimeValid ? 1 : 0);
  // The record is marked as one block after all members are written; a measurement without a
  // totals record is skipped.
  if (uint8_t* Summen = Wmz_GetObjekt(N).Summen) Settings_MarkChanged(Summen, SummenGroesse, 1);
}

// ---- Shared user functions of the two classes.

void* Daten(ZccUmgebung*, const ZccBlockReferenz* R) { return BlockBinding_ObjectMemory(Speichern, Messung(R), R); }

int32_t WaermemengeDarfErzeugen(ZccUmgebung*, const ZccBlockReferenz*) { return 1; }
int32_t ImpulszaehlerDarfErzeugen(ZccUmgebung*, const ZccBlockReferenz* R) {
  // With a limit of 4, instance 3 may still be made and instance 4 may not.
  return R != nullptr && R->Instanz < ImpulszaehlerInstanzen ? 1 : 0;
}

// The settings' defaults; the totals stay (a meter keeps what it counted).
void Standard(int32_t N) {
  const WmzObjekt& O = Wmz_GetObjekt(N);
  if (O.Einstellung == nullptr) return;
  App_SetzeStandard(O.Einstellung, EinstellungGroesse, 0);
}

// Returns the measurement number, or 0 when nothing was set up, so that the caller can leave out
// its own further steps.
int32_t NeueMessung(const ZccBlockReferenz* R) {
  const int32_t N = Messung(R);
  if (N == 0) return 0;
  Standard(N);
  BlockBinding_MarkNewSlot(N, R, W::NeueFunktion, W::Type, W::Nr);
  return N;
}

void WaermemengeErzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  // The edition's adjustment comes after the defaults, which would otherwise overwrite any setting
  // it changes.
  if (const int32_t N = NeueMessung(R)) Edition_PasseWmzAn(N);
}
void ImpulszaehlerErzeuge(ZccUmgebung*, const ZccBlockReferenz* R) { NeueMessung(R); }

void Loesche(ZccUmgebung*, const ZccBlockReferenz* R) {
  const int32_t N = Messung(R);
  if (N == 0) return;
  Standard(N);
  // The runtime block holds the links made by the IO definition; zeroing it keeps the next
  // function in this slot from starting with the old ones.
  if (uint8_t* L = Wmz_GetObjekt(N).Laufzeit) std::memset(L, 0, LaufzeitGroesse);
}

// The returned link goes into the matching _Funktion member, from which the inputs are read later.
// An input that is not needed is still passed on, with 0 as the first flag.
uint16_t Sensor(ZccUmgebung* U, bool Noetig, int32_t N, W Nr, uint16_t Faehigkeit, uint8_t FunktionsNr,
                uint8_t I) {
  return Aktoren_VerbindeSensorMitMaske(U, Noetig ? 1 : 0, Variable<int8_t>(N, Nr), Faehigkeit, FunktionsNr, I);
}

void Aktivierung(ZccUmgebung* U, int32_t N) {
  // Starts at 0, so that a missing activation setting stores no link instead of keeping an earlier
  // one.
  uint16_t Verbindung = 0;
  if (auto* A = Variable<AppAktivierung>(N, W::Aktiviert_SensorSchalter_Nr)) {
    Aktoren_VerbindeAktivierungsSchalter(U, 1, A, &Verbindung);
  }
  Setze(N, W::Aktiviert_SensorSchalter_Funktion, Verbindung);
}

bool Aktiv(const ZccUmgebung* U, int32_t N) {
  return App_GetAktiviertStatus(U, 1, Variable<const AppAktivierung>(N, W::Aktiviert_SensorSchalter_Nr)) == 10;
}

// The sensor's volume counter (litres) and flow (l/h); invalid for an input
// without flow view or whose flow does not read.
SensorReading Zaehler(int32_t Sensor, int32_t* Fluss) {
  *Fluss = 0;
  // The number is tested first, so that 0 for "no sensor" never reaches the lookup.
  if (Sensor < 1 || SensorVolumenstrom_GetValueId(Sensor) == 0) return {0, false};
  *Fluss = Value_GetMember(Sensor, SensorVolumenstromWert::Wert_LpH);
  // Counter and flow are handed over even when the status is not valid. The heat meter then takes
  // the counter as its new base and adds no litres; an active pulse counter keeps its last reading
  // and adds the whole difference once the input reads again.
  const bool Ok = Value_GetMember(Sensor, SensorVolumenstromWert::Status) == ZCC_SENSORSTATUS_GUELTIG;
  return {Value_GetMember(Sensor, SensorVolumenstromWert::TotalWertInternal_L), Ok};
}

// ---- Class 1: heat quantity.

void WaermemengeDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Messung(R);
  if (N == 0) return;
  const auto I = static_cast<uint8_t>(R->Instanz);
  Setze(N, W::Sensor1_Funktion, Sensor(U, true, N, W::Sensor1_Nr, ZCC_SENSOR_TEMPERATUR, FnVorlauf, I));
  Setze(N, W::Sensor2_Funktion, Sensor(U, true, N, W::Sensor2_Nr, ZCC_SENSOR_TEMPERATUR, FnRuecklauf, I));
  // The flow sensor is needed only when the litres come from its counter; with the fixed flow this
  // input is marked as not needed.
  Setze(N, W::Sensor3_Funktion, Sensor(U, Lies(N, W::OVolumenstromSensor) != 0, N, W::Sensor3_Nr,
                                       ZCC_SENSOR_VOLUMENSTROM, FnDurchfluss, I));
  Aktivierung(U, N);
}

// Supply and return are links made by WaermemengeDefiniereIO, while the flow sensor and the
// reference relay are plain numbers with 0 for none.
struct WaermemengeParameter {
  HeatMeterParameters Logik;
  uint16_t Vorlauf, Ruecklauf;
  int32_t Durchflusssensor;
  int32_t Bezugsrelais;
};

int32_t WaermemengeFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  // The target must be a WaermemengeParameter, as Wmz_Verarbeite provides; the untyped pointer
  // gives no check of this.
  auto* Z = static_cast<WaermemengeParameter*>(Ziel);
  const int32_t N = Messung(R);
  if (Z == nullptr || N == 0) return 0;
  *Z = WaermemengeParameter{};
  HeatMeterParameters& P = Z->Logik;
  P.Enabled = Aktiv(U, N);
  P.FlowSensor = Lies(N, W::OVolumenstromSensor) != 0;
  P.ReferenceCondition = Lies(N, W::OBezugsrelais1) != 0;
  P.Fahrenheit = BlockBinding_IsFahrenheit(U);
  // In 0.1 l/min: 30 at a relay output of 100 % is 3 l/min or 0.05 l per second, so a whole litre
  // comes up about every 20 s.
  P.FixedFlow = Lies(N, W::Durchfluss_LpMin);
  P.Medium = Lies(N, W::FrostschutzArt);
  P.Content = Lies(N, W::FrostschutzGehalt);
  Z->Vorlauf = static_cast<uint16_t>(Lies(N, W::Sensor1_Funktion));
  Z->Ruecklauf = static_cast<uint16_t>(Lies(N, W::Sensor2_Funktion));
  // The 0 makes Zaehler return an invalid counter, which the logic ignores as long as it uses the
  // fixed flow.
  Z->Durchflusssensor = P.FlowSensor ? Lies(N, W::Sensor3_Nr) : 0;
  Z->Bezugsrelais = P.ReferenceCondition ? Lies(N, W::Bezugsrelais1_Nr) : 0;
  return 1;
}

Zvm_Error Wmz_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  WaermemengeParameter P{};
  if (S == nullptr || Messung(R) == 0 || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  HeatMeterInputs E{};
  E.Supply = BlockBinding_ReadSensor(U, P.Vorlauf);
  E.Return = BlockBinding_ReadSensor(U, P.Ruecklauf);
  E.FlowSensor = P.Durchflusssensor;
  E.FlowCounter = Zaehler(P.Durchflusssensor, &E.FlowRate);
  // Without a reference relay the output keeps its default of 100 %, so the fixed flow counts in
  // full and the reference condition does not stop it.
  if (P.Bezugsrelais > 0) {
    uint8_t Status = 0;
    E.RelayOutput = Zcc_GetRelaisWertUndStatus(U, P.Bezugsrelais, &Status);
  }
  HeatMeterResult Ergebnis{};
  HeatMeter_Step(P.Logik, E, S->Waermemenge, Ergebnis);
  // The result is posted when disabled or in fault, too. After a temperature fault its Wh are 0,
  // but its litres remain and still count towards the volumes.
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

// Wmz_Zaehlschritt: the second's litres and Wh into the totals at the
// environment's local time, the alternative value and the power.
int32_t Wmz_Zaehlschritt(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const HeatMeterResult*>(Quelle);
  const int32_t N = Messung(R);
  if (E == nullptr || N == 0) return 0;
  // Load, count and write back belong together. A result of 0 Wh and 0 litres still matters here,
  // because HeatMeter_Count also rolls the periods over and moves the history on.
  HeatMeterTotals T = LiesSummen(N);
  HeatMeter_Count(T, U->DatumZeit, E->Wh, E->Litres);
  SchreibeSummen(N, T);
  // Uses the total after this second was added. For example 25,000,000 Wh with factor 3 is 2.5 · 3
  // = 7.5, stored as 7.
  SetzeU(N, W::AlternativWert, HeatMeter_AlternativeValue(T.Energy[PERIOD_TOTAL], LiesU(N, W::AlternativAnzeigeFaktor)));
  Setze(N, W::Leistung_W, E->PowerW);
  return 1;
}

// ---- Class 2: pulse counter.

void ImpulszaehlerDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Messung(R);
  if (N == 0) return;
  Setze(N, W::Impulszaehler_Sensor1_Funktion, Sensor(U, true, N, W::Impulszaehler_Sensor1_Nr,
                                                     ZCC_SENSOR_VOLUMENSTROM, FnImpulseingang,
                                                     static_cast<uint8_t>(R->Instanz)));
  Aktivierung(U, N);
}

// Reads its settings directly and updates the totals itself, so class 2 needs neither a fill
// function nor a counting step in the table below.
Zvm_Error Wmz_VerarbeiteImpulszaehler(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  const int32_t N = Messung(R);
  if (S == nullptr || N == 0) return ZVM_OK;
  PulseCounterInputs E{};
  E.Active = Aktiv(U, N);
  E.Input = Lies(N, W::Impulszaehler_Sensor1_Nr);
  E.Counter = Zaehler(E.Input, &E.Rate);
  HeatMeterTotals T = LiesSummen(N);
  // Also called while not active: the periods still roll over and the reading is followed, so
  // pulses from that time are not added afterwards.
  const int32_t Rate = PulseCounter_Step(E, S->Impulse, T, U->DatumZeit);
  SchreibeSummen(N, T);
  Setze(N, W::Impulszaehler_Impulsrate, Rate);
  return ZVM_OK;
}

// ---- The class tables.

constexpr ZccBlockKlassenBeschreibung Beschreibungen[Klassen + 1] = {
    {},
    {nullptr, nullptr, nullptr, Wmz_Verarbeite, nullptr, nullptr},
    {nullptr, nullptr, nullptr, Wmz_VerarbeiteImpulszaehler, nullptr, nullptr},
};

constexpr BenutzerFunktionen Funktionen[Klassen + 1] = {
    {},
    {WaermemengeDarfErzeugen, WaermemengeErzeuge, Loesche, WaermemengeDefiniereIO, Daten, WaermemengeFuelle,
     Wmz_Zaehlschritt},
    {ImpulszaehlerDarfErzeugen, ImpulszaehlerErzeuge, Loesche, ImpulszaehlerDefiniereIO, Daten, nullptr, nullptr},
};

}  // namespace

const WmzObjekt& Wmz_GetObjekt(int32_t N) {
  // Filled once, at the first call, and shared by all later ones. The index given to the function
  // starts at 1, hence the I - 1 for the object memory.
  static const BlockObjectTable<WmzObjekt, WMZ_ANZAHL> Tabelle([](WmzObjekt& O, int32_t I) {
    O.Einstellung = Variable<uint8_t>(I, W::Aktiviert_SensorSchalter_Nr);
    O.Summen = Variable<uint8_t>(I, W::Wert_Wh);
    O.Laufzeit = Variable<uint8_t>(I, W::Aktiviert_SensorSchalter_Funktion);
    O.Daten = &Speichern[I - 1];
    O.Name = Value_IdOf(I, Wmz_SortierterWmzWert::Name);
    O.MenuId = Value_IdOf(I, Wmz_SortierterWmzWert::MenuId);
    O.StatusMenuId = Value_IdOf(I, Wmz_SortierterWmzWert::StatusMenuId);
  });
  return Tabelle[N];
}

int32_t Wmz_HatFreienPlatz() { return BlockBinding_HasFreeSlot<WMZ_ANZAHL>(W::Type); }

void Wmz_DefiniereGruppe(ZccUmgebung* U) {
  Zcc_DefiniereBlockGruppe(U, WMZ_GRUPPE, Klassen, WMZ_ANZAHL);
  // Starts at 1 because entry 0 of both tables is empty. The classes are defined before the slot
  // objects that use them, and the update of the blocks comes last.
  for (int32_t K = 1; K <= Klassen; ++K) {
    Zcc_DefiniereBlockKlasse(U, WMZ_GRUPPE, K, WMZ_ANZAHL, &Beschreibungen[K]);
    Zcc_SetBlockKlassenBenutzerFunktionen(U, WMZ_GRUPPE, K, &Funktionen[K]);
  }
  BlockBinding_DefineSlotObjects(U, WMZ_GRUPPE, Klassen, WMZ_ANZAHL, W::Type, W::Nr, W::NeueFunktion);
  Zcc_AktualisiereBloecke(U, WMZ_GRUPPE, 0, 1);
}

Zvm_Error Wmz_Aktualisiere(ZccUmgebung* U) {
  for (int32_t N = 1; N <= WMZ_ANZAHL; ++N) {
    const WmzObjekt& O = Wmz_GetObjekt(N);
    ZccBlockReferenz R{};
    // The values of an empty slot. They are written below as well, so that a deleted measurement
    // loses its name and pages.
    int32_t Name = 0, Menu = KeinMenu, Status = KeinMenu;
    // The class range is checked before the class indexes SeitenVonKlasse, which has entries only
    // up to Klassen.
    if (Zcc_GetBlockObjektReferenz(U, WMZ_GRUPPE, N, &R) != 0 && R.Klasse >= 1 && R.Klasse <= Klassen) {
      Name = App_BildeFunktionsId(static_cast<uint8_t>(R.Klasse), static_cast<uint8_t>(R.Instanz));
      Menu = SeitenVonKlasse[R.Klasse].Menu + N - 1;
      Status = SeitenVonKlasse[R.Klasse].Status + N - 1;
    }
    Setze(N, W::Name, Name);
    Setze(N, W::MenuId, Menu);
    // The same name and settings page go to the entries of the sorted list, whose ids
    // Wmz_GetObjekt holds; the status page is written only there.
    Value_SetRawById(O.Name, Name);
    Value_SetRawById(O.MenuId, Menu);
    Value_SetRawById(O.StatusMenuId, Status);
  }
  Value_SetRawById(Id_Wmz_NeuerWmzTypeWmz_Name, App_GetKlassenFunktionsId(U, WMZ_GRUPPE, WMZ_WAERMEMENGE));
  Value_SetRawById(Id_Wmz_NeuerWmzTypeImpulszaehler_Name, App_GetKlassenFunktionsId(U, WMZ_GRUPPE, WMZ_IMPULSZAEHLER));
  return ZVM_OK;
}

void Wmz_ResetForTest() {
  // Clears the step memory only; totals and settings keep their values.
  for (Speicher& S : Speichern) S = Speicher{};
}
