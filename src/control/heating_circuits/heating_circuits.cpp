/*
 * Runs the heating circuits as objects of one block class: creating or deleting a circuit resets
 * its values, a definition step links its sensors and relays and stores the link ids among those
 * values, and a processing step turns settings and readings into actuator requests.
 * Heizkreis_Verarbeite leads each pass: it fetches the circuit's state and a freshly filled
 * Parameter, stores setting changes, reads the inputs, calls Heizkreis_Sekunde, posts the outputs
 * and hands over the results. State that lasts between passes lives in Speichern, settings and
 * results in the value store. Definition has to come before processing, since inputs and outputs
 * are reached through the stored link ids.
 */
#include "control/heating_circuits/heating_circuits.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/edition_hooks.h"
#include "control/common/test_support.h"
#include "control/common/weekly_timers.h"
#include "control/heat_demands/heating_demands.h"
#include "control/heating_circuits/heating_circuit_logic.h"
#include "control/solar/solar_loading.h"
#include "control/solar/solar_system.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

using W = Heizung_HeizkreisWert;

// A block reference with another class number is treated as an empty slot, not as an error.
constexpr int32_t Klasse = 1;
constexpr int32_t MaxInstanzen = 7;
constexpr uint32_t EinstellungGroesse = 350;  // HeizkreisEinstellung, from its first member
// Room thermostat k's values lie this many ids after thermostat k-1's.
constexpr ValueId RaumAbstand = Value_IdOf(1, W::Raumthermostat2) - Value_IdOf(1, W::Raumthermostat1);
// The screed-drying monitoring record of circuit n: root, status, fault
// mask, five fault timers. The roots are not evenly spaced (the programme's
// own settings lie between circuits 5 and 6).
constexpr ValueId EstrichWurzel[HEIZKREIS_ANZAHL] = {
    Id_Heizung_Estrichtrocknung_Heizkreis1, Id_Heizung_Estrichtrocknung_Heizkreis2,
    Id_Heizung_Estrichtrocknung_Heizkreis3, Id_Heizung_Estrichtrocknung_Heizkreis4,
    Id_Heizung_Estrichtrocknung_Heizkreis5, Id_Heizung_Estrichtrocknung_Heizkreis6,
    Id_Heizung_Estrichtrocknung_Heizkreis7};
// Passes a fault condition may last before it is raised, in the order of the fault bits. The fifth
// entry is a placeholder that EstrichUeberwachung replaces with the rise time from the settings.
constexpr uint32_t EstrichGrenzen[5] = {10, 300, 1800, 7200, 0};

// Function numbers of the circuit's sensors and actuators.
enum : uint8_t {
  // Each number is packed with the circuit's instance into a function id. Numbers repeat between
  // actuators and sensors: 51 is both FnTaupunkt and FnFernversteller, 73 both
  // FnNachkuehlTemperatur and FnFeuchte. Uniqueness therefore matters within the actuators and
  // within the sensors, not across the two.
  FnPumpe = 39,
  FnMischerAuf = 41,
  FnMischerZu = 42,
  FnNachheizung = 43,
  FnNachheizung2 = 44,
  // Base of a run: room K uses 45 + K. FnKuehlung at 50 ends the run, so it has space for five
  // rooms.
  FnRaumRelais1 = 45,
  FnKuehlung = 50,
  FnTaupunkt = 51,
  FnPumpeKombiniert = 55,
  FnNotAus = 69,
  FnNachkuehlungAnforderung = 71,
  FnNachkuehlungLadepumpe = 72,
  FnVorlauf = 48,
  FnAussen = 49,
  FnFernversteller = 51,
  FnBas = 52,
  FnSpeicher1 = 53,
  FnSpeicher2 = 54,
  FnNachheizungTemperatur = 59,
  FnNachkuehl1 = 76,
  FnNachkuehl2 = 77,
  FnNachkuehlTemperatur = 73,
  FnEnergie = 61,
  FnUeberwaerme = 62,
  FnExtSchalter = 63,
  FnTaupunktSchalter = 64,
  // Base of a run like the room relays: room K uses 56 + K, and FnEnergie at 61 is the next sensor
  // number.
  FnRaumSensor1 = 56,
  FnFeuchte = 73,
  FnFeuchteTemperatur = 74,
};
// Single bits, handed over as the mask of what a sensor must be able to deliver when it is linked
// to a function.
enum : uint16_t { FaehigkeitTemperatur = 1, FaehigkeitFv = 2, FaehigkeitSchalter = 32, FaehigkeitBas = 64,
                  FaehigkeitFeuchte = 256 };

// What one circuit carries from pass to pass. Instanz records which instance the state belongs to,
// so that a slot taken by another instance can be recognised and cleared.
struct Speicher {
  int32_t Instanz;
  HkZustand Zustand;
  HkErgebnis Ergebnis;
};
// Indexed by circuit number minus one. It starts zeroed, so the first access by a circuit with a
// non-zero instance finds a mismatch and initialises the entry.
Speicher Speichern[HEIZKREIS_ANZAHL];

// Circuit numbers count from 1, which leaves 0 free to mean "no circuit" throughout.
bool Gueltig(int32_t N) { return N >= 1 && N <= HEIZKREIS_ANZAHL; }
int32_t Lies(int32_t N, W M) { return Value_GetMember(N, M); }
ValueId IdVon(int32_t N, W M) { return Value_IdOf(N, M); }
// K counts from 0 and M has to be a member of the first thermostat: K = 0 yields that member
// itself, K = 2 the same member of the third thermostat. This relies on all thermostats having the
// same layout and spacing.
ValueId RaumId(int32_t N, int32_t K, W M) { return static_cast<ValueId>(IdVon(N, M) + RaumAbstand * K); }
int32_t LiesRaum(int32_t N, int32_t K, W M) { return Value_GetNumber(RaumId(N, K, M)); }

// T has to match the width in which the value is stored, because callers bind, read and change the
// value through this pointer.
template <typename T>
T* Variable(ValueId Id) {
  return BlockBinding_Variable<T>(Id);
}

bool Fahrenheit(const ZccUmgebung* U) { return BlockBinding_IsFahrenheit(U); }

// The circuit of a block reference; 0 for any other class or number.
int32_t Kreis(const ZccBlockReferenz* R) {
  // Callers index Speichern with N - 1 and compute ids from N without further checks, so the null,
  // class and range tests all have to happen here.
  if (R == nullptr || R->Klasse != Klasse || !Gueltig(R->Objekt)) return 0;
  return R->Objekt;
}

// Every value of the circuit's block back to a fresh controller's, its
// weekly timers freed first.
void SetzeZurueck(int32_t N) {
  // The timer numbers are themselves among the values reset below; once those are reset, nothing
  // would tell which timers to free.
  Wsu_GibSchaltuhrFrei(Lies(N, W::SchaltuhrNr));
  for (int32_t K = 0; K < HK_RAEUME; ++K) Wsu_GibSchaltuhrFrei(LiesRaum(N, K, W::Raumthermostat1_SchaltuhrNr));
  const ValueId Basis = Heizkreis_GetBasis(N);
  for (ValueId Id = Basis; Id < Basis + HEIZKREIS_ABSTAND; ++Id) {
    // The id range of a circuit may have gaps, and ids without a descriptor are passed over.
    if (Value_FindDescriptor(Id) != nullptr) App_SetzeWertZurueck(Id);
  }
}

int32_t Heizkreis_KannErzeugen(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (R == nullptr || R->Klasse != Klasse) return 0;  // another class is an empty slot
  // One available relay is enough, because just the pump must have one; the mixer gets relays in
  // Heizkreis_Erzeuge if enough are left. The eleven free actuators are demanded up front, so
  // creation does not begin with fewer.
  return Zcc_ZaehleVerfuegbareRelais(U, 0, 1) > 0 && Aktoren_ZaehleFreieAktoren() >= 11 ? 1 : 0;
}

void Heizkreis_Erzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Kreis(R);
  if (N == 0) return;  // another class is an empty slot, not a stop
  const auto I = static_cast<uint8_t>(R->Instanz);
  // Has to come before the first value is set, as it would wipe whatever was already stored for
  // the new circuit.
  SetzeZurueck(N);
  App_SetzeWert(IdVon(N, W::Aktiviert_Modus), 1, 0);
  App_SetzeWert(IdVon(N, W::Nr), I, 0);
  App_SetzeWert(IdVon(N, W::Type), 1, 0);
  // Heizkreis_DefiniereGruppe passes this mark on to the framework as an object flag.
  App_SetzeWert(IdVon(N, W::NeueFunktion), 1, 0);
  const uint16_t Pumpe = App_BildeFunktionsId(FnPumpe, I);
  App_SetzeWert(IdVon(N, W::Relais1_Funktion), Pumpe, 0);
  // The pump takes its relay before the relays for the mixer are counted, so a shortage falls on
  // the mixer and not on the pump.
  App_SetzeWert(IdVon(N, W::Relais1_Nr), Aktoren_BelegeAktorMitRelais(U, Pumpe, 0), 0);
  // The mixer needs one relay to open and one to close, so it gets both or neither. Counts of 5
  // and 3 leave 2 and both are assigned; 4 and 3 leave 1 and neither is.
  const bool MitRelais = Zcc_ZaehleVerfuegbareRelais(U, 0, 1) - Zcc_ZaehleVerfuegbareRelais(U, 7, 1) >= 2;
  const uint16_t Auf = App_BildeFunktionsId(FnMischerAuf, I), Zu = App_BildeFunktionsId(FnMischerZu, I);
  // The function ids are stored even if no relay follows, so both mixer directions have their
  // function independently of the relay numbers.
  App_SetzeWert(IdVon(N, W::Relais2_Funktion), Auf, 0);
  App_SetzeWert(IdVon(N, W::Relais3_Funktion), Zu, 0);
  if (MitRelais) {
    App_SetzeWert(IdVon(N, W::Relais2_Nr), Aktoren_BelegeAktorMitRelais(U, Auf, 0), 0);
    App_SetzeWert(IdVon(N, W::Relais3_Nr), Aktoren_BelegeAktorMitRelais(U, Zu, 0), 0);
  }
  // The pairing is crossed: relay record 6 holds the first reheating function and record 5 the
  // second. PostOutputs matches this by posting NhRelais1 on record 6 and NhRelais2 on record 5.
  App_SetzeWert(IdVon(N, W::Relais5_Funktion), App_BildeFunktionsId(FnNachheizung2, I), 0);
  App_SetzeWert(IdVon(N, W::Relais6_Funktion), App_BildeFunktionsId(FnNachheizung, I), 0);
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    App_SetzeWert(RaumId(N, K, W::Raumthermostat1_Relais1_Funktion),
                  App_BildeFunktionsId(static_cast<uint8_t>(FnRaumRelais1 + K), I), 0);
  }
  App_SetzeWert(IdVon(N, W::Kuehlung_Relais1_Funktion), App_BildeFunktionsId(FnKuehlung, I), 0);
  App_SetzeWert(IdVon(N, W::Kuehlung_Taupunkt_Relais1_Funktion), App_BildeFunktionsId(FnTaupunkt, I), 0);
  App_SetzeWert(IdVon(N, W::Kuehlung_Taupunkt_NotAus_Relais1_Funktion), App_BildeFunktionsId(FnNotAus, I), 0);
  // Called after the common defaults are stored, so that the edition's values replace them and not
  // the other way round.
  Edition_PasseHeizkreisAn(N);
  // The edition writes its defaults raw; the record is reported whole.
  if (auto* Satz = Variable<uint8_t>(IdVon(N, W::Aktiviert_SensorSchalter_Nr))) {
    Settings_MarkChanged(Satz, EinstellungGroesse, 0);
  }
}

void Heizkreis_Loesche(ZccUmgebung*, const ZccBlockReferenz* R) {
  const int32_t N = Kreis(R);
  if (N != 0) SetzeZurueck(N);
}

// Links the sensor slot of a selection when needed (the link id, or 0 with
// the slot cleared).
uint16_t Sensor(ZccUmgebung* U, bool Noetig, int32_t N, W Nr, uint16_t Faehigkeit, uint8_t Funktion, uint8_t I) {
  return Aktoren_VerbindeSensorMitMaske(U, Noetig ? 1 : 0, Variable<int8_t>(IdVon(N, Nr)), Faehigkeit, Funktion, I);
}
// A room's temperature sensor and its switch share one function number. That works because the
// thermostat's type lets at most one of the two be linked.
uint16_t RaumSensor(ZccUmgebung* U, bool Noetig, int32_t N, int32_t K, W Nr, uint16_t Faehigkeit, uint8_t I) {
  return Aktoren_VerbindeSensorMitMaske(U, Noetig ? 1 : 0, Variable<int8_t>(RaumId(N, K, Nr)), Faehigkeit,
                                        static_cast<uint8_t>(FnRaumSensor1 + K), I);
}
// The slot is passed by address rather than by value, so linking works on the stored relay number
// itself.
void Relais(ZccUmgebung* U, bool Noetig, ValueId Nr) {
  int8_t* Feld = Variable<int8_t>(Nr);
  if (Feld != nullptr) Aktoren_VerbindeAktor(U, Noetig ? 1 : 0, Feld);
}
// An activation switch (slot number and mode side by side in the record),
// bound in place so that a slot it clears is reported as changed: a byte of
// the settings changed unreported fails the storage's check of the block in
// memory, which then takes the block back from storage.
uint16_t AktivierungsSchalter(ZccUmgebung* U, bool Option, int32_t N, W Nr, W Modus) {
  auto* Aktivierung = Variable<AppAktivierung>(IdVon(N, Nr));
  // AppAktivierung is laid over the slot number, which is correct only if the mode is stored
  // exactly where the struct expects it. If the record's layout ever differs, the switch stays
  // unlinked instead of a foreign byte being taken for the mode.
  if (Aktivierung == nullptr || Variable<uint8_t>(IdVon(N, Modus)) != &Aktivierung->Modus) return 0;
  uint16_t Verbindung = 0;
  // Mode 2 alone depends on a switch. Mode 1 means permanently active and needs no sensor, as the
  // parameter fill shows.
  Aktoren_VerbindeAktivierungsSchalter(U, Option && Aktivierung->Modus == 2, Aktivierung, &Verbindung);
  return Verbindung;
}
// Fills a function id that is still 0 and leaves an existing one alone, so it can run at each
// definition. The after-cooling ids get their values this way, since Heizkreis_Erzeuge itself does
// not set them.
void FunktionWennLeer(int32_t N, W Feld, uint8_t Nr, uint8_t I) {
  if (Lies(N, Feld) == 0) App_SetzeWert(IdVon(N, Feld), App_BildeFunktionsId(Nr, I), 1);
}

// Derives from the current options which sensors and relays the circuit needs and links just
// those. What an option does not need is passed with a false condition rather than skipped, so
// that a link left from an earlier configuration is dropped. The ids stored here are what
// ReadInputs and PostOutputs use.
void Heizkreis_DefiniereSensorenUndAktoren(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Kreis(R);
  if (N == 0) return;
  const auto I = static_cast<uint8_t>(R->Instanz);
  // System 1 is cooling alone and system 2 heating with cooling; other values have no cooling.
  const bool Kuehlen = Lies(N, W::System) == 1 || Lies(N, W::System) == 2;
  const bool Fern = Lies(N, W::OFernzugriff) != 0;
  const int32_t FernModus = Lies(N, W::Fernzugriff_Modus);
  const int32_t TpModus = Lies(N, W::Kuehlung_Taupunkt_Modus);
  auto Setze = [&](W Feld, uint16_t Wert) { Value_SetMemberRaw(N, Feld, Wert); };
  Setze(W::Sensor1_Funktion, Sensor(U, true, N, W::Sensor1_Nr, FaehigkeitTemperatur, FnVorlauf, I));
  Setze(W::Sensor2_Funktion, Sensor(U, true, N, W::Sensor2_Nr, FaehigkeitTemperatur, FnAussen, I));
  uint16_t Fv = 0;
  // In mode 2 the adjuster has no selectable slot: its sensor number is 63 plus the instance, so
  // instance 1 reads 64 and instance 3 reads 66.
  if (Fern && FernModus == 2) {
    Fv = Zcc_VerbindeSensor(U, 63 + R->Instanz, FaehigkeitFv, FnFernversteller, I);
  } else {
    // Mode 0 takes the adjuster from the same slot that is linked again below for the operating
    // mode switch. One device then delivers two readings, told apart by the requested capability.
    Fv = Sensor(U, Fern, N, FernModus == 1 ? W::Fernzugriff_SensorFV_Nr : W::Fernzugriff_SensorBAS_Nr, FaehigkeitFv,
                FnFernversteller, I);
  }
  Setze(W::Fernzugriff_SensorFV_Funktion, Fv);
  Setze(W::Fernzugriff_SensorBAS_Funktion,
        Sensor(U, Fern && FernModus == 0, N, W::Fernzugriff_SensorBAS_Nr, FaehigkeitBas, FnBas, I));
  Setze(W::Kuehlung_ExtSchalter_Sensor1_Funktion, Sensor(U, Kuehlen && Lies(N, W::Kuehlung_Modus) != 0, N,
                                                         W::Kuehlung_ExtSchalter_Sensor1_Nr, FaehigkeitSchalter,
                                                         FnExtSchalter, I));
  Setze(W::Kuehlung_Taupunkt_SensorSchalter1_Funktion,
        Sensor(U, Kuehlen && TpModus == 1, N, W::Kuehlung_Taupunkt_SensorSchalter1_Nr, FaehigkeitSchalter,
               FnTaupunktSchalter, I));
  Setze(W::Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_LuftfeuchtigkeitFunktion,
        Sensor(U, Kuehlen && TpModus == 2, N, W::Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_Nr, FaehigkeitFeuchte,
               FnFeuchte, I));
  // Second link to the same slot as above: the dew point needs humidity and temperature, and one
  // sensor delivers both under two function numbers.
  Setze(W::Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_TemperaturFunktion,
        Sensor(U, Kuehlen && TpModus == 2, N, W::Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_Nr, FaehigkeitTemperatur,
               FnFeuchteTemperatur, I));
  const bool Nh = Lies(N, W::ONachheizung) != 0;
  const int32_t NhModus = Lies(N, W::Nachheizung_Modus);
  // The modes differ in their store sensors: mode 1 uses two, mode 2 none, and the others just the
  // first.
  Setze(W::Sensor4_Funktion, Sensor(U, Nh && NhModus != 2, N, W::Sensor4_Nr, FaehigkeitTemperatur, FnSpeicher1, I));
  Setze(W::Sensor5_Funktion, Sensor(U, Nh && NhModus == 1, N, W::Sensor5_Nr, FaehigkeitTemperatur, FnSpeicher2, I));
  Setze(W::Nachheizung_Aktiviert_SensorSchalter_Funktion,
        AktivierungsSchalter(U, Nh, N, W::Nachheizung_Aktiviert_SensorSchalter_Nr, W::Nachheizung_Aktiviert_Modus));
  Setze(W::Energiesparbetrieb_Sensor1_Funktion, Sensor(U, Lies(N, W::OEnergiesparbetrieb) != 0, N,
                                                       W::Energiesparbetrieb_Sensor1_Nr, FaehigkeitTemperatur,
                                                       FnEnergie, I));
  Sensor(U, Lies(N, W::OUeberwaermeabfuhr) != 0, N, W::Ueberwaermeabfuhr_Sensor1_Nr, FaehigkeitTemperatur,
         FnUeberwaerme, I);
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    // With the option off both links below are dropped. With it on, the type picks one: a
    // temperature sensor for 0, a switch for other values.
    const bool Option = LiesRaum(N, K, W::Raumthermostat1_Option) != 0;
    const bool Typ = LiesRaum(N, K, W::Raumthermostat1_Typ) != 0;
    Value_SetRawById(RaumId(N, K, W::Raumthermostat1_Sensor1_Funktion),
                     RaumSensor(U, Option && !Typ, N, K, W::Raumthermostat1_Sensor1_Nr, FaehigkeitTemperatur, I));
    Value_SetRawById(
        RaumId(N, K, W::Raumthermostat1_SensorSchalter1_Funktion),
        RaumSensor(U, Option && Typ, N, K, W::Raumthermostat1_SensorSchalter1_Nr, FaehigkeitSchalter, I));
    Relais(U, Option, RaumId(N, K, W::Raumthermostat1_Relais1_Nr));
    Wsu_HalteSchaltuhr(U, 0, LiesRaum(N, K, W::Raumthermostat1_SchaltuhrNr));
  }
  Relais(U, true, IdVon(N, W::Relais1_Nr));
  Relais(U, true, IdVon(N, W::Relais2_Nr));
  Relais(U, true, IdVon(N, W::Relais3_Nr));
  FunktionWennLeer(N, W::Relais5_Funktion, FnNachheizung2, I);
  Relais(U, Lies(N, W::ONachheizung) != 0, IdVon(N, W::Relais5_Nr));
  Relais(U, Lies(N, W::ONachheizung) != 0, IdVon(N, W::Relais6_Nr));
  // The reheating's temperature goes to the heat demand its relay record
  // names (relay 41 or 42).
  Setze(W::Relais6_TemperaturAktorFunktion,
        Nh ? HeizungAnforderung_VerbindeTemperatur(U, Lies(N, W::Relais6_Nr), FnNachheizungTemperatur, I) : 0);
  Relais(U, Kuehlen, IdVon(N, W::Kuehlung_Relais1_Nr));
  FunktionWennLeer(N, W::Kuehlung_Taupunkt_Relais1_Funktion, FnTaupunkt, I);
  FunktionWennLeer(N, W::Kuehlung_Taupunkt_NotAus_Relais1_Funktion, FnNotAus, I);
  FunktionWennLeer(N, W::Nachkuehlung_AktorAnforderung_Funktion, FnNachkuehlungAnforderung, I);
  FunktionWennLeer(N, W::Nachkuehlung_AktorLadepumpe_Funktion, FnNachkuehlungLadepumpe, I);
  // The two dew-point relays exclude each other: this one belongs to the guard by switch (mode 1),
  // the next to the guard by humidity (mode 2) with its emergency stop option.
  Relais(U, Kuehlen && TpModus == 1, IdVon(N, W::Kuehlung_Taupunkt_Relais1_Nr));
  Relais(U, Kuehlen && TpModus == 2 && Lies(N, W::Kuehlung_Taupunkt_ONotAus) != 0,
         IdVon(N, W::Kuehlung_Taupunkt_NotAus_Relais1_Nr));
  const bool Nachkuehlung = Lies(N, W::ONachkuehlung) != 0;
  const int32_t NkModus = Lies(N, W::Nachkuehlung_Modus);
  // Follows the same mode scheme as the reheating: first sensor unless the mode is 2, second
  // sensor in mode 1.
  Setze(W::Nachkuehlung_Sensor1_Funktion, Sensor(U, Nachkuehlung && NkModus != 2, N, W::Nachkuehlung_Sensor1_Nr,
                                                 FaehigkeitTemperatur, FnNachkuehl1, I));
  Setze(W::Nachkuehlung_Sensor2_Funktion, Sensor(U, Nachkuehlung && NkModus == 1, N, W::Nachkuehlung_Sensor2_Nr,
                                                 FaehigkeitTemperatur, FnNachkuehl2, I));
  Setze(W::Nachkuehlung_Aktiviert_SensorSchalter_Funktion,
        AktivierungsSchalter(U, Nachkuehlung, N, W::Nachkuehlung_Aktiviert_SensorSchalter_Nr,
                             W::Nachkuehlung_Aktiviert_Modus));
  Setze(W::Nachkuehlung_AktorAnforderung_TemperaturAktorFunktion,
        Nachkuehlung ? HeizungAnforderung_VerbindeTemperatur(U, Lies(N, W::Nachkuehlung_AktorAnforderung_Nr),
                                                             FnNachkuehlTemperatur, I)
                     : 0);
  Relais(U, Nachkuehlung, IdVon(N, W::Nachkuehlung_AktorAnforderung_Nr));
  Relais(U, Nachkuehlung, IdVon(N, W::Nachkuehlung_AktorLadepumpe_Nr));
  Setze(W::Aktiviert_SensorSchalter_Funktion,
        AktivierungsSchalter(U, true, N, W::Aktiviert_SensorSchalter_Nr, W::Aktiviert_Modus));
  Wsu_HalteSchaltuhr(U, 0, Lies(N, W::SchaltuhrNr));
  // One or two pump relays: two are driven through one combined actuator.
  const auto P1 = static_cast<uint16_t>(Lies(N, W::Relais1_Funktion));
  const auto P4 = static_cast<uint16_t>(Lies(N, W::Relais4_Funktion));
  // A single pump function is used directly, and with none the result is 0. With both set it stays
  // 0 here until the combined actuator below supplies its id.
  uint16_t Pumpe = P4 == 0 ? P1 : P1 == 0 ? P4 : 0;
  if (P1 != 0 && P4 != 0) {
    Pumpe = Zcc_DefiniereAktor(U, ZCC_AKTORTYP_SCHALTER, FnPumpeKombiniert, I, nullptr);
    // Both relays are fed from the combined actuator, so PostOutputs needs one request to switch
    // the two together. If the actuator cannot be defined, 0 is stored as the pump function.
    if (Pumpe != 0) {
      Zcc_VerbindeAktoren(U, Pumpe, 1, P1, 1);
      Zcc_VerbindeAktoren(U, Pumpe, 1, P4, 1);
    }
  }
  Setze(W::AktorFunktionPumpe, Pumpe);
}

void* Heizkreis_GetObjektDaten(ZccUmgebung*, const ZccBlockReferenz* R) {
  const int32_t N = Kreis(R);
  if (N == 0) return nullptr;
  Speicher& S = Speichern[N - 1];
  // Another instance in this slot means another circuit, which must not inherit the timers and
  // locks of the one before it. For the same instance the state is returned untouched.
  if (S.Instanz != R->Instanz) {
    S = Speicher{};
    S.Instanz = R->Instanz;
  }
  return &S;
}

// Status 9 is the timer's inactive state; any other status counts as active.
bool SchaltuhrAktiv(const ZccUmgebung* U, bool Option, int32_t Nr) {
  // Without a timer the circuit counts as in its day time.
  return !Option || Wsu_StatusZuDatum(U, 1, Nr) != 9;
}

// Bit N - 1 of the mask stands for circuit N, so circuit 3 takes part when the bit with value 4 is
// set. The programme itself must be switched on as well.
bool Estrich(int32_t N) {
  return Value_GetNumber(Id_Heizung_Estrichtrocknung_Aktiviert) != 0 &&
         (Value_GetNumber(Id_Heizung_Estrichtrocknung_HeizkreisMaske) & (1 << (N - 1))) != 0;
}
// Glied is the offset within the record: 1 is the first fault's number, 2 the fault mask and 3 to
// 7 the fault timers.
ValueId EstrichId(int32_t N, int32_t Glied) {
  return static_cast<ValueId>(EstrichWurzel[N - 1] + Glied);
}

// An activation switch input reads closed.
bool Schalter(ZccUmgebung* U, int32_t Verbindung) {
  const SensorReading R = BlockBinding_ReadSensor(U, static_cast<uint16_t>(Verbindung));
  return R.Valid && R.Value != 0;
}

// The circuit's timer for the reheating: an inactive timer that turns
// active within the early-start minutes counts as active, an active one that
// turns inactive within the blocking minutes as inactive.
bool NhSchaltuhr(const ZccUmgebung* U, int32_t N, bool Aktiv) {
  if (Lies(N, W::OSchaltuhr) == 0) return Aktiv;
  // Starts at the current time and is passed by address for the call to set the switching time.
  uint32_t Zeit = U->DatumZeit;
  const int32_t Naechster = Wsu_StatusNaechsterSchaltpunkt(U, 1, Lies(N, W::SchaltuhrNr), &Zeit);
  // Whole minutes, rounded down: a switch 30 minutes 59 seconds away still falls within a setting
  // of 30.
  const uint32_t Minuten = (Zeit - U->DatumZeit) / 60;
  // Example: the timer is off, turns on in 25 minutes and the early start is 30, so reheating
  // already counts as on. A negative setting is treated as 0.
  if (!Aktiv && Lies(N, W::Nachheizung_OFruehstart) != 0 && Naechster == 10 &&
      Minuten <= static_cast<uint32_t>(std::max(0, Lies(N, W::Nachheizung_tFruehstart)))) {
    return true;
  }
  // The mirror case: with a blocking time of 20 and the switch to off 15 minutes away, reheating
  // is already held back.
  if (Aktiv && Lies(N, W::Nachheizung_OBlockierung) != 0 && Naechster == 9 &&
      Minuten <= static_cast<uint32_t>(std::max(0, Lies(N, W::Nachheizung_tBlockierung)))) {
    return false;
  }
  return Aktiv;
}

// A running solid-fuel boiler: a system optional function of that type
// whose process reports it active.
constexpr int32_t AnlageFeststoffkessel = 6;
// The status value of a running function; FuelleKurve compares with the same 10 for hot water.
constexpr int32_t StatusAktiv = 10;

// The parameter record: the logic's settings, the circuit, and the settings
// writes the fill decided on, which the write-back step carries out.
struct Parameter {
  HkParameter P;
  int32_t N;
  // Kept apart from P.Betriebsart, which coupling and screed drying may replace for the
  // calculation.
  int32_t GespeicherteBetriebsart;  // the stored mode after the holiday rule
  bool BetriebsartGeaendert;         // ... which differs from the stored one
};

// The settings in pairs of units, read in the environment's (°C/K or °F/°R).
using HkSpalte = UnitColumn<HkParameter, W>;
// One row per setting that exists in both units: target field, metric member, imperial member.
// Heizkreis_FuelleParameter copies the column that fits the environment, so the logic works in one
// unit throughout. Thresholds that also depend on a mode, such as TFrost, are read separately.
constexpr HkSpalte Einheitenspalten[] = {
    {&HkParameter::RaumBasis, W::Heizsystem_Raum_TStart_C, W::Heizsystem_Raum_TStart_F},
    {&HkParameter::dTTag, W::dTTageskorrektur_K, W::dTTageskorrektur_R},
    {&HkParameter::dTNacht, W::dTNachtkorrektur_K, W::dTNachtkorrektur_R},
    {&HkParameter::TVorgabe, W::TVorlaufVorgabe_C, W::TVorlaufVorgabe_F},
    {&HkParameter::TVorlaufMin, W::TVorlaufMin_C, W::TVorlaufMin_F},
    {&HkParameter::TVorlaufMax, W::TVorlaufMax_C, W::TVorlaufMax_F},
    {&HkParameter::GeradeTA1, W::Heizsystem_Gerade_TAussen1_C, W::Heizsystem_Gerade_TAussen1_F},
    {&HkParameter::GeradeTV1, W::Heizsystem_Gerade_TVorlauf1_C, W::Heizsystem_Gerade_TVorlauf1_F},
    {&HkParameter::GeradeTA2, W::Heizsystem_Gerade_TAussen2_C, W::Heizsystem_Gerade_TAussen2_F},
    {&HkParameter::GeradeTV2, W::Heizsystem_Gerade_TVorlauf2_C, W::Heizsystem_Gerade_TVorlauf2_F},
    {&HkParameter::TSommerTag, W::TSommerTag_C, W::TSommerTag_F},
    {&HkParameter::TSommerNacht, W::TSommerNacht_C, W::TSommerNacht_F},
    {&HkParameter::TFrostSoll, W::TFrostschutzVorlaufSoll_C, W::TFrostschutzVorlaufSoll_F},
    {&HkParameter::UeberwaermeEin, W::Ueberwaermeabfuhr_TEin_C, W::Ueberwaermeabfuhr_TEin_F},
    {&HkParameter::UeberwaermeAus, W::Ueberwaermeabfuhr_TAus_C, W::Ueberwaermeabfuhr_TAus_F},
    {&HkParameter::UeberwaermeSoll, W::Ueberwaermeabfuhr_TVorlaufSoll_C, W::Ueberwaermeabfuhr_TVorlaufSoll_F},
    {&HkParameter::MischerEin, W::Mischer_dTEin_K, W::Mischer_dTEin_R},
    {&HkParameter::MischerAus, W::Mischer_dTAus_K, W::Mischer_dTAus_R},
    {&HkParameter::dTPumpeAus, W::dTPumpeAus_K, W::dTPumpeAus_R},
    {&HkParameter::NhEin, W::Nachheizung_dTEin_K, W::Nachheizung_dTEin_R},
    {&HkParameter::NhAus, W::Nachheizung_dTAus_K, W::Nachheizung_dTAus_R},
    {&HkParameter::NkEin, W::Nachkuehlung_dTEin_K, W::Nachkuehlung_dTEin_R},
    {&HkParameter::NkAus, W::Nachkuehlung_dTAus_K, W::Nachkuehlung_dTAus_R},
    {&HkParameter::NkTEin, W::Nachkuehlung_TEin_C, W::Nachkuehlung_TEin_F},
    {&HkParameter::NkTAus, W::Nachkuehlung_TAus_C, W::Nachkuehlung_TAus_F},
    {&HkParameter::EnergieAus, W::Energiesparbetrieb_dTAus_K, W::Energiesparbetrieb_dTAus_R},
    {&HkParameter::KuehlTAussen, W::Kuehlung_Aussen_TAussen_C, W::Kuehlung_Aussen_TAussen_F},
    {&HkParameter::KuehlTV, W::Kuehlung_Kuehlsystem_TVorlauf_C, W::Kuehlung_Kuehlsystem_TVorlauf_F},
    {&HkParameter::KuehlTA1, W::Kuehlung_Kuehlsystem_TAussen1_C, W::Kuehlung_Kuehlsystem_TAussen1_F},
    {&HkParameter::KuehlTV1, W::Kuehlung_Kuehlsystem_TVorlauf1_C, W::Kuehlung_Kuehlsystem_TVorlauf1_F},
    {&HkParameter::KuehlTA2, W::Kuehlung_Kuehlsystem_TAussen2_C, W::Kuehlung_Kuehlsystem_TAussen2_F},
    {&HkParameter::KuehlTV2, W::Kuehlung_Kuehlsystem_TVorlauf2_C, W::Kuehlung_Kuehlsystem_TVorlauf2_F},
    {&HkParameter::KuehlMin, W::Kuehlung_TVorlaufMin_C, W::Kuehlung_TVorlaufMin_F},
    {&HkParameter::KuehlMax, W::Kuehlung_TVorlaufMax_C, W::Kuehlung_TVorlaufMax_F},
    {&HkParameter::TaupunktErhoehung, W::Kuehlung_Taupunkt_dTErhoehung_K, W::Kuehlung_Taupunkt_dTErhoehung_R},
};
// A room thermostat's pairs, read from room k's ids.
constexpr UnitColumn<HkRaumParameter, W> Raumspalten[] = {
    {&HkRaumParameter::TRaum, W::Raumthermostat1_TRaum_C, W::Raumthermostat1_TRaum_F},
    {&HkRaumParameter::dTRaum, W::Raumthermostat1_dTRaum_K, W::Raumthermostat1_dTRaum_R},
    {&HkRaumParameter::dTAbsenkung, W::Raumthermostat1_dTAbsenkung_K, W::Raumthermostat1_dTAbsenkung_R},
};

// The operating mode: holiday with no days left goes back to auto, auto with
// holiday days and the holiday option becomes holiday (stored by the
// write-back step); a coupled circuit follows circuit 1.
void FuelleBetriebsart(int32_t N, bool Gekoppelt, Parameter& Z) {
  HkParameter& P = Z.P;
  const int32_t Tage = Value_GetNumber(Id_Urlaubsfunktion_Tage);
  const int32_t Gespeichert = Lies(N, W::Betriebsart);
  int32_t Betriebsart = Gespeichert;
  // The two rules cannot undo each other: this one needs zero days, the next more than zero. A
  // stored 4 with no days becomes 0 and stays 0; a stored 0 with 5 days and the option becomes 4.
  if (Betriebsart == 4 && Tage == 0) Betriebsart = 0;
  if (Betriebsart == 0 && Lies(N, W::OUrlaub) != 0 && Tage > 0) Betriebsart = 4;
  Z.GespeicherteBetriebsart = Betriebsart;
  Z.BetriebsartGeaendert = Betriebsart != Gespeichert;
  // The range stops at 5 because 6 is set for screed drying by FuelleEstrich. A 6 still stored
  // after the programme has ended therefore becomes 5 here.
  P.Betriebsart = std::clamp(Betriebsart, 0, 5);
  // Takes circuit 1's mode as stored and clamps it as well, since it has not passed through the
  // lines above. The circuit's own result stays in Z for the write-back.
  if (Gekoppelt) P.Betriebsart = std::clamp(Lies(1, W::Betriebsart), 0, 5);
  // Evaluated after the coupling, so a coupled circuit treats holiday as night when circuit 1 is
  // in holiday mode.
  P.UrlaubAlsNacht = P.Betriebsart == 4 && Tage > 0;
}

// Curve, room influence, timer, summer, frost and the remote adjuster.
void FuelleKurve(ZccUmgebung* U, int32_t N, bool F, bool Gekoppelt, HkParameter& P) {
  const int32_t Heizsystem = Lies(N, W::Heizsystem);
  P.Kurvenart = Heizkreis_Kurvenart(Heizsystem, Lies(N, W::System));
  P.Heizkurve = Lies(N, W::Heizkurve);
  // Heating system 4 gives room mode 3, system 5 gives room mode 2, the rest mode 1.
  P.Raummodus = Heizsystem == 4 ? 3 : Heizsystem == 5 ? 2 : 1;
  P.RaumAuswahl = Lies(N, W::Heizsystem_Raumeinfluss_Abweichung);
  // The configured factor applies in room mode 2 alone, where a setting of 5 becomes 50. The other
  // modes work with the fixed 3.
  P.RaumFaktor = P.Raummodus == 2 ? Lies(N, W::Heizsystem_Raumeinfluss_Faktor) * 10 : 3;
  P.SchaltuhrAktiv = SchaltuhrAktiv(U, Lies(N, W::OSchaltuhr) != 0, Lies(N, W::SchaltuhrNr));
  P.ModusSchaltuhr = Lies(N, W::ModusSchaltuhr) != 0;
  P.OHeizgrenze = Lies(N, W::OHeizgrenze) != 0;
  P.Heizgrenze = Lies(N, W::Heizgrenze) != 0;
  P.tSommerTagEin = Lies(N, W::tSommerTagEin);
  P.tSommerTagAus = Lies(N, W::tSommerTagAus);
  // Seconds since midnight in whole minutes: 45000 seconds into the day give 750, which is 12:30.
  P.MinuteDesTages = static_cast<int32_t>(U->DatumZeit % 86400 / 60);
  // 0 is off, 1 watches the flow sensor and 2 the outside sensor. The next statement picks the
  // threshold that belongs to the chosen sensor.
  P.FrostModus = Lies(N, W::OFrostschutz) == 0 ? 0 : Lies(N, W::Frostschutz_Sensor) != 0 ? 2 : 1;
  P.TFrost = P.FrostModus == 1   ? Lies(N, F ? W::TFrostschutzVorlauf_F : W::TFrostschutzVorlauf_C)
             : P.FrostModus == 2 ? Lies(N, F ? W::TFrostschutzAussen_F : W::TFrostschutzAussen_C)
                                 : (F ? 320 : 0);
  // The setting is in minutes and the logic counts seconds.
  P.FrostLaufzeitS = Lies(N, W::Frostschutz_dtLaufzeit) * 60;
  // The countdown is shared by the circuits; the option decides whether this one takes part.
  P.SchornsteinfegerLaeuft =
      Lies(N, W::OSchornsteinfeger) != 0 && Value_GetNumber(Id_Heizung_HeizkreisX_SchornsteinfegerTimer) > 0;
  P.OBwVorrang = Lies(N, W::OBwVorrang) != 0;
  // Domestic hot water heats while a heating optional function of type 2 is active.
  for (int32_t Wf = 1; Wf <= Heizung_Wf_LastNumber && !P.BwLaeuft; ++Wf) {
    // Stops at the first active function, as one is enough.
    P.BwLaeuft = Value_GetMember(Wf, Heizung_WfWert::Type) == 2 && Value_GetMember(Wf, Heizung_WfWert::Status) == 10;
  }
  P.OFernzugriff = Lies(N, W::OFernzugriff) != 0;
  // A coupled circuit gets its mode from circuit 1, so its own remote mode switch is ignored.
  P.BasModus = P.OFernzugriff && Lies(N, W::Fernzugriff_Modus) == 0 && !Gekoppelt;
  // The stored value switches averaging off, hence the inverted test.
  P.Mittelwert = Value_GetNumber(Id_EntwicklerModus_MittelwertbildungAus) == 0;
  P.Sekunden = U->DatumZeit;
  P.RTH_HKaus = Lies(N, W::RTH_HKaus) != 0;
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    HkRaumParameter& RP = P.Raum[K];
    // The room has to be configured and also activated; this flag later decides whether its relay
    // is posted.
    RP.InBenutzung = LiesRaum(N, K, W::Raumthermostat1_Option) != 0 && LiesRaum(N, K, W::Raumthermostat1_Aktiviert) != 0;
    RP.Schalter = LiesRaum(N, K, W::Raumthermostat1_Typ) != 0;
    // The table names the first thermostat's members, and the lambda shifts them to room K.
    BlockBinding_FillUnitColumns(RP, Raumspalten, F, [N, K](W M) { return LiesRaum(N, K, M); });
    RP.SchaltuhrAktiv = SchaltuhrAktiv(U, LiesRaum(N, K, W::Raumthermostat1_OSchaltuhr) != 0,
                                       LiesRaum(N, K, W::Raumthermostat1_SchaltuhrNr));
  }
}

// Heat dump, mixer and pump, reheating, after-cooling and energy saving.
void FuelleZusatzfunktionen(ZccUmgebung* U, int32_t N, HkParameter& P) {
  P.OUeberwaerme = Lies(N, W::OUeberwaermeabfuhr) != 0;
  P.MischerIntervall = Lies(N, W::MischerIntervall);
  P.OPumpeAus = Lies(N, W::OPumpeAus) != 0;
  P.ONachheizung = Lies(N, W::ONachheizung) != 0;
  const int32_t NhModus = Lies(N, W::Nachheizung_Aktiviert_Modus);
  // Mode 1 is permanently active, mode 2 follows the switch linked by the definition step, and
  // other modes are inactive.
  P.NhAktiv = NhModus == 1 || (NhModus == 2 && Schalter(U, Lies(N, W::Nachheizung_Aktiviert_SensorSchalter_Funktion)));
  P.NhModus = Lies(N, W::Nachheizung_Modus);
  // Starts from the circuit's own timer state and shifts it by the early-start and blocking times;
  // the circuit's P.SchaltuhrAktiv stays unchanged.
  P.NhSchaltuhrAktiv = NhSchaltuhr(U, N, P.SchaltuhrAktiv);
  P.NhStopp = Heizkreis_NachheizungGestoppt(U, N);
  P.ONachkuehlung = Lies(N, W::ONachkuehlung) != 0;
  const int32_t NkAktiviert = Lies(N, W::Nachkuehlung_Aktiviert_Modus);
  P.NkAktiv = NkAktiviert == 1 ||
              (NkAktiviert == 2 && Schalter(U, Lies(N, W::Nachkuehlung_Aktiviert_SensorSchalter_Funktion)));
  P.NkModus = Lies(N, W::Nachkuehlung_Modus);
  P.NkOStart = Lies(N, W::Nachkuehlung_OStartOptimierung) != 0;
  P.NkOStopp = Lies(N, W::Nachkuehlung_OStoppOptimierung) != 0;
  P.NkStartMin = Lies(N, W::Nachkuehlung_dtStartOptimierung);
  P.NkStoppMin = Lies(N, W::Nachkuehlung_dtStoppOptimierung);
  P.OEnergiespar = Lies(N, W::OEnergiesparbetrieb) != 0;
  P.EnergiePauseS = Lies(N, W::Energiesparbetrieb_dtPause) * 60;
  P.EnergieLaufS = Lies(N, W::Energiesparbetrieb_dtLaufzeit) * 60;
}

// Cooling and its dew-point guard.
void FuelleKuehlung(int32_t N, HkParameter& P) {
  const int32_t System = Lies(N, W::System);
  P.Kuehlung = System == 1 || System == 2;
  P.NurKuehlung = System == 1;
  P.KuehlModus = Lies(N, W::Kuehlung_Modus);
  P.ExtInvertiert = Lies(N, W::Kuehlung_ExtSchalter_Invertiert) != 0;
  P.KuehlGerade = Lies(N, W::Kuehlung_Kuehlsystem) != 0;
  P.KuehlOTimer = Lies(N, W::Kuehlung_OTimer) != 0;
  P.KuehlTimerEin = Lies(N, W::Kuehlung_Timer_tEin);
  P.KuehlTimerAus = Lies(N, W::Kuehlung_Timer_tAus);
  // Without cooling the guard's mode is forced to 0, whatever is stored, so a setting left behind
  // has no effect.
  P.TaupunktModus = P.Kuehlung ? Lies(N, W::Kuehlung_Taupunkt_Modus) : 0;
  P.ONotAus = Lies(N, W::Kuehlung_Taupunkt_ONotAus) != 0;
  P.NotAusFeuchte = Lies(N, W::Kuehlung_Taupunkt_NotAus_Feuchte);
  P.NotAusHysterese = Lies(N, W::Kuehlung_Taupunkt_NotAus_Hysterese);
  // A one-shot request, cleared by the write-back step.
  P.UnterMinRuecksetzen = Lies(N, W::Kuehlung_UnterVorlaufMin_Ruecksetzen) != 0;
}

// Screed drying overrides mode, curve and limits.
void FuelleEstrich(int32_t N, bool F, HkParameter& P) {
  if (!Estrich(N)) return;
  // The mask is the one EstrichUeberwachung latched in an earlier pass. A fault turns the override
  // around: mode 5, curve type 0 and a set temperature of 0 instead of drying.
  const bool Fehler = Value_GetNumber(EstrichId(N, 2)) != 0;
  P.Betriebsart = Fehler ? 5 : 6;
  P.Kurvenart = Fehler ? 0 : 2;
  P.EstrichSoll = Fehler ? 0 : Value_GetNumber(F ? Id_Heizung_Estrichtrocknung_TVorlaufSoll_F
                                                 : Id_Heizung_Estrichtrocknung_TVorlaufSoll_C);
  // Curve type 2 works with the given flow temperature, so the programme's set temperature is put
  // in its place.
  P.TVorgabe = P.EstrichSoll;
  P.TVorlaufMax = Value_GetNumber(F ? Id_Heizung_Estrichtrocknung_TMax_F : Id_Heizung_Estrichtrocknung_TMax_C);
  P.TVorlaufMin = Value_GetNumber(F ? Id_Heizung_Estrichtrocknung_TStart_F : Id_Heizung_Estrichtrocknung_TStart_C);
  // A chimney sweep run must not interfere with the drying temperature.
  P.SchornsteinfegerLaeuft = false;
}

// Fills the parameters from the settings in the environment's unit; writes
// nothing (the write-back step stores what it decided).
int32_t Heizkreis_FuelleParameter(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<Parameter*>(Ziel);
  const int32_t N = Kreis(R);
  if (Z == nullptr || N == 0) return 0;
  const bool F = Fahrenheit(U);
  *Z = Parameter{};
  Z->N = N;
  HkParameter& P = Z->P;
  P.Fahrenheit = F;
  const int32_t Modus = Lies(N, W::Aktiviert_Modus);
  P.Aktiviert = Modus == 1 || (Modus == 2 && Schalter(U, Lies(N, W::Aktiviert_SensorSchalter_Funktion)));
  // Circuit 1 cannot follow itself, and its Type must be set, as without an existing circuit 1
  // there is no mode to follow.
  const bool Gekoppelt = N > 1 && Lies(N, W::Kopplung) != 0 && Lies(1, W::Type) != 0;
  BlockBinding_FillUnitColumns(P, Einheitenspalten, F, [N](W M) { return Lies(N, M); });
  // The order from here matters twice: FuelleZusatzfunktionen uses the timer state from
  // FuelleKurve, and FuelleEstrich must come last to override the others.
  FuelleBetriebsart(N, Gekoppelt, *Z);
  FuelleKurve(U, N, F, Gekoppelt, P);
  FuelleZusatzfunktionen(U, N, P);
  FuelleKuehlung(N, P);
  FuelleEstrich(N, F, P);
  return 1;
}

// The settings the fill decided to change: the stored mode after the
// holiday rule (reported, so it is saved) and the one-shot reset of the
// below-minimum lock.
void WriteBackSettings(int32_t N, const Parameter& Z) {
  // Stores the circuit's own mode after the holiday rule, not the one taken over from circuit 1.
  if (Z.BetriebsartGeaendert) App_SetzeWert(IdVon(N, W::Betriebsart), Z.GespeicherteBetriebsart, 0);
  // Clears the stored request while Z keeps it, so the logic sees the reset in this pass and no
  // longer in the next.
  if (Z.P.UnterMinRuecksetzen) Value_SetMemberRaw(N, W::Kuehlung_UnterVorlaufMin_Ruecksetzen, 0);
}

HkMessung Messe(ZccUmgebung* U, int32_t Verbindung) {
  const SensorReading R = BlockBinding_ReadSensor(U, static_cast<uint16_t>(Verbindung));
  return {R.Value, R.Valid};
}

void Stelle(ZccUmgebung* U, int32_t Funktion, bool Ein) {
  BlockBinding_Switch(U, static_cast<uint16_t>(Funktion), Ein);
}

// The screed programme's watch over one circuit: faults latch until the
// circuit stops taking part.
void EstrichUeberwachung(const ZccUmgebung* U, int32_t N, const HkEingaben& E) {
  if (!Estrich(N)) {
    // Clears status, mask and timers; the root at offset 0 is left alone. This is the one place
    // where a latched fault is released.
    for (int32_t G = 1; G <= 7; ++G) Value_SetRawById(EstrichId(N, G), 0);
    return;
  }
  // Once a fault is latched nothing is evaluated any more: status, mask and timers keep the values
  // they had at the fault.
  if (Value_GetNumber(EstrichId(N, 2)) != 0) return;
  const bool F = Fahrenheit(U);
  const int32_t Soll = Value_GetNumber(F ? Id_Heizung_Estrichtrocknung_TVorlaufSoll_F
                                         : Id_Heizung_Estrichtrocknung_TVorlaufSoll_C);
  const int32_t TMax = Value_GetNumber(F ? Id_Heizung_Estrichtrocknung_TMax_F : Id_Heizung_Estrichtrocknung_TMax_C);
  const int32_t Anstieg =
      Value_GetNumber(F ? Id_Heizung_Estrichtrocknung_dTAnstieg_R : Id_Heizung_Estrichtrocknung_dTAnstieg_K);
  // The programme's maximum stands for the circuit's own while it runs.
  const int32_t Max = TMax + (F ? 90 : 50);
  const int32_t T = E.Vorlauf.Wert;
  // In bit order: no valid flow reading, above the maximum with margin, above the maximum by the
  // rise step, above the set temperature by the step, below it by the step. An invalid reading
  // feeds the first condition alone, so a broken sensor is not also reported as a wrong
  // temperature.
  const bool Bedingung[5] = {!E.Vorlauf.Gueltig, E.Vorlauf.Gueltig && T >= Max,
                             E.Vorlauf.Gueltig && T >= TMax + Anstieg, E.Vorlauf.Gueltig && T >= Soll + Anstieg,
                             E.Vorlauf.Gueltig && T <= Soll - Anstieg};
  uint32_t Grenzen[5];
  std::copy(std::begin(EstrichGrenzen), std::end(EstrichGrenzen), Grenzen);
  // The setting is in hours and a negative one counts as 0. The flow gets this long to climb
  // before being too cold is a fault.
  Grenzen[4] = static_cast<uint32_t>(std::max(0, Value_GetNumber(Id_Heizung_Estrichtrocknung_dtAnstiegszeit))) * 3600;
  int32_t Maske = 0;
  for (int32_t K = 0; K < 5; ++K) {
    // Counts passes in a row: one pass without the condition puts the timer back to 0.
    uint32_t Zeit = Bedingung[K] ? static_cast<uint32_t>(Value_GetNumber(EstrichId(N, 3 + K))) + 1 : 0;
    // The limit must be exceeded, so with a limit of 10 the fault comes in the eleventh pass.
    if (Zeit > Grenzen[K]) Maske |= 1 << K;
    // Capped one above the limit, which is enough to keep the fault condition true and keeps the
    // stored count from growing.
    Value_SetRawById(EstrichId(N, 3 + K), static_cast<int32_t>(std::min(Zeit, Grenzen[K] + 1)));
  }
  Value_SetRawById(EstrichId(N, 2), Maske);
  int32_t Erster = 0;
  // Runs downwards so that the lowest set bit is written last and wins. Mask 20 has bits 4 and 2:
  // Erster becomes 5, then 3. Without a fault it stays 0.
  for (int32_t K = 4; K >= 0; --K) {
    if ((Maske & (1 << K)) != 0) Erster = K + 1;
  }
  Value_SetRawById(EstrichId(N, 1), Erster);
}

int32_t Heizkreis_SchreibeErgebnisse(ZccUmgebung* U, const ZccBlockReferenz* Ref, const void* Quelle, uint32_t) {
  const int32_t N = Kreis(Ref);
  const auto* S = static_cast<const Speicher*>(Quelle);
  if (N == 0 || S == nullptr) return 0;
  const HkErgebnis& R = S->Ergebnis;
  Value_SetMemberRaw(N, W::Status, R.Status);
  Value_SetMemberRaw(N, W::Betriebsstatus, R.Code);
  if (Fahrenheit(U)) {
    Value_SetMemberRaw(N, W::TVorlaufSoll_F, R.Soll);
    // Divides before multiplying, so the metric value moves in steps of half a degree: 1040 gives
    // 720 / 9 * 5 = 400, and 1045 also gives 400.
    Value_SetMemberRaw(N, W::TVorlaufSoll_C, (R.Soll - 320) / 9 * 5);
  } else {
    Value_SetMemberRaw(N, W::TVorlaufSoll_C, R.Soll);
    // Multiplies first: 400 becomes 3600 / 5 + 320 = 1040.
    Value_SetMemberRaw(N, W::TVorlaufSoll_F, R.Soll * 9 / 5 + 320);
  }
  int8_t Prio = 0;
  int32_t Wert = 0;
  uint16_t T1 = 0, T2 = 0;
  const auto Zu = static_cast<uint16_t>(Lies(N, W::Relais3_Funktion));
  const auto Auf = static_cast<uint16_t>(Lies(N, W::Relais2_Funktion));
  int32_t Mischer = 0;
  // The status comes from the request on the actuator's input 1, the input PostOutputs writes, and
  // not from the result record. Closing is asked first and wins: 2 is closing, 1 opening, 0
  // standing still.
  if (Zu != 0 && Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(U, Zu, 1, &Prio, &Wert, &T1, &T2) && Wert != 0) {
    Mischer = 2;
  } else if (Auf != 0 && Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(U, Auf, 1, &Prio, &Wert, &T1, &T2) &&
             Wert != 0) {
    Mischer = 1;
  }
  Value_SetMemberRaw(N, W::MischerStatus, Mischer);
  Value_SetMemberRaw(N, W::BetriebsartenschalterAktiv, R.SchalterAktiv ? 1 : 0);
  Value_SetMemberRaw(N, W::BetriebsartenschalterBetriebsart, R.SchalterBetriebsart);
  // Burner starts count the rising edges of the reheating request.
  const bool Nh = R.NhRelais1;
  // BrennerstartsStatus remembers that the current request was already counted. A request lasting
  // 600 passes adds one start, and the next can be counted after the request has dropped once. The
  // counter returns to 0 after 999999999.
  if (Nh && Lies(N, W::BrennerstartsStatus) == 0) {
    Value_SetMemberRaw(N, W::BrennerstartsStatus, 1);
    // A counter of settings block 2: reported quietly, saved with the block.
    App_SetzeWert(IdVon(N, W::Brennerstarts),
                  static_cast<int32_t>((static_cast<uint32_t>(Lies(N, W::Brennerstarts)) + 1) % 1000000000u), 1);
  }
  if (!Nh) Value_SetMemberRaw(N, W::BrennerstartsStatus, 0);
  Value_SetMemberRaw(N, W::Nachheizung_Zustand, Nh ? 1 : 0);
  const int32_t Nh6 = Lies(N, W::Relais6_Nr);
  // A source is reported just when the definition step obtained a temperature link, that is, when
  // the relay record names a heat demand.
  if (Nh6 != 0 && Lies(N, W::Relais6_TemperaturAktorFunktion) != 0) {
    const HeizungAnforderungQuelle Quelle{static_cast<uint16_t>(Lies(N, W::Relais6_Funktion)), static_cast<int8_t>(Nh6)};
    HeizungAnforderung_MeldeQuelle(U, Ref, &Quelle);
  }
  const int32_t Nk = Lies(N, W::Nachkuehlung_AktorAnforderung_Nr);
  if (Nk != 0 && Lies(N, W::Nachkuehlung_AktorAnforderung_TemperaturAktorFunktion) != 0) {
    const HeizungAnforderungQuelle Quelle{static_cast<uint16_t>(Lies(N, W::Nachkuehlung_AktorAnforderung_Funktion)),
                                          static_cast<int8_t>(Nk)};
    HeizungAnforderung_MeldeQuelle(U, Ref, &Quelle);
  }
  Value_SetMemberRaw(N, W::Kuehlung_Taupunkt_Wert_C, R.Taupunkt_C);
  Value_SetMemberRaw(N, W::Kuehlung_Taupunkt_Wert_F, R.Taupunkt_F);
  // The two locks come from the lasting state and not from the result, because they persist
  // between passes.
  Value_SetMemberRaw(N, W::Kuehlung_Taupunkt_NotAus_Gesperrt, S->Zustand.NotAus ? 1 : 0);
  Value_SetMemberRaw(N, W::Kuehlung_UnterVorlaufMin_Gesperrt, S->Zustand.UnterMin ? 1 : 0);
  return 1;
}

// The entries are assigned by position, so their order has to match the declaration of
// BenutzerFunktionen.
constexpr BenutzerFunktionen Funktionen = {
    Heizkreis_KannErzeugen,        Heizkreis_Erzeuge,         Heizkreis_Loesche, Heizkreis_DefiniereSensorenUndAktoren,
    Heizkreis_GetObjektDaten, Heizkreis_FuelleParameter, Heizkreis_SchreibeErgebnisse};
constexpr ZccBlockKlassenBeschreibung KlassenBeschreibung = {nullptr, nullptr, nullptr, Heizkreis_Verarbeite,
                                                             nullptr, nullptr};

}  // namespace

// The table is built on the first call and kept, so the returned references stay valid. N must lie
// between 1 and HEIZKREIS_ANZAHL; Heizkreis_GetDescriptor checks that before it calls.
const HeizkreisObjekt& Heizkreis_GetObjekt(int32_t N) {
  static const BlockObjectTable<HeizkreisObjekt, HEIZKREIS_ANZAHL> Tabelle([](HeizkreisObjekt& O, int32_t K) {
    // The addresses of three separate blocks: the settings, the counters and the values the
    // control writes at run time.
    O.Deskriptor = {Variable<uint8_t>(IdVon(K, W::Aktiviert_SensorSchalter_Nr)),
                    Variable<uint32_t>(IdVon(K, W::Brennerstarts)),
                    Variable<uint8_t>(IdVon(K, W::Aktiviert_SensorSchalter_Funktion))};
    O.Daten = &Speichern[K - 1];
    O.Basis = Heizkreis_GetBasis(K);
    // Offset 3 is the first of the five fault timers.
    O.Estrichueberwachung = Variable<uint8_t>(EstrichId(K, 3));
    O.NameId = IdVon(K, W::Name);
  });
  return Tabelle[N];
}

const HeizkreisDeskriptor* Heizkreis_GetDescriptor(int32_t N) {
  return Gueltig(N) ? &Heizkreis_GetObjekt(N).Deskriptor : nullptr;
}

// Tells whether the sun or a solid-fuel boiler currently supplies heat, so that reheating can
// pause. One source suffices, and the boilers are not examined once the sun has given the answer.
bool Heizung_AndereWaermequelleAktiv(const ZccUmgebung* U, const AndereWaermequelle& Q) {
  bool Aktiv = false;
  if (Q.OSolar) {
    // The stores the sun loads now; with the set-temperature option only
    // those at their set temperature. Without the solar records none.
    const SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U);
    uint8_t Laden = T != nullptr && T->Ladelogik != nullptr ? T->Ladelogik->A.Laden[0] : 0;
    // Example: stores 1 and 3 are loading (5) and store 3 is at its set temperature (4), so 4
    // remains. A mask naming store 3 makes the source active, one naming just store 1 does not.
    if (Q.OTSoll) Laden &= T != nullptr && T->Speicher != nullptr ? T->Speicher->TsollErreicht : 0;
    Aktiv = (Laden & Q.SpeicherMaske) != 0;
  }
  if (Q.OFeststoffkessel) {
    // Bit n-1: system optional function n; one that is no solid-fuel boiler
    // or does not run (an absent function) does not count.
    for (int32_t Wf = 1; Wf <= Anlage_Wf_LastNumber && Wf <= 16 && !Aktiv; ++Wf) {
      // Selection, type and status must hold for the same function. The loop ends at 16 at the
      // latest and at the first match.
      Aktiv = (Q.FeststoffkesselMaske & (1 << (Wf - 1))) != 0 &&
              Value_GetMember(Wf, Anlage_WfWert::Type) == AnlageFeststoffkessel &&
              Value_GetMember(Wf, Anlage_WfWert::Status) == StatusAktiv;
    }
  }
  return Aktiv;
}

// An invalid circuit number gives no stop. FuelleZusatzfunktionen takes the answer over as
// NhStopp.
bool Heizkreis_NachheizungGestoppt(const ZccUmgebung* U, int32_t N) {
  if (!Gueltig(N)) return false;
  const AndereWaermequelle Q = {Lies(N, W::Nachheizung_OSolarAus) != 0, Lies(N, W::Nachheizung_SolarAus_OTSoll) != 0,
                                Lies(N, W::Nachheizung_SolarAus_SpeicherMaske),
                                Lies(N, W::Nachheizung_OFeststoffkesselAus) != 0,
                                Lies(N, W::Nachheizung_FeststoffkesselMaske)};
  bool Stopp = Heizung_AndereWaermequelleAktiv(U, Q);
  // A running chimney sweep lifts the stop.
  if (Stopp && Lies(N, W::OSchornsteinfeger) != 0 && Value_GetNumber(Id_Heizung_HeizkreisX_SchornsteinfegerTimer) > 0) {
    Stopp = false;
  }
  return Stopp;
}

ValueId Heizkreis_GetBasis(int32_t N) {
  // Circuit blocks lie evenly spaced, so circuit 3 starts two spacings after the first id. An
  // invalid number gives 0.
  return Gueltig(N) ? static_cast<ValueId>(HEIZKREIS_ERSTE_ID + HEIZKREIS_ABSTAND * (N - 1)) : 0;
}

int32_t Heizkreis_IstFreierPlatzVorhanden() { return BlockBinding_HasFreeSlot<HEIZKREIS_ANZAHL>(W::Type); }

// The inverse of Heizkreis_GetBasis for ids inside a block: the first id gives 1, the id one
// spacing later gives 2. Ids outside the circuits' range give 0.
int32_t Heizkreis_FindeObjektVonWertId(ValueId Id) {
  if (Id < HEIZKREIS_ERSTE_ID || Id >= HEIZKREIS_ERSTE_ID + HEIZKREIS_ABSTAND * HEIZKREIS_ANZAHL) return 0;
  return (Id - HEIZKREIS_ERSTE_ID) / HEIZKREIS_ABSTAND + 1;
}

void Heizkreis_DefiniereGruppe(ZccUmgebung* U) {
  // Goes from the outside in: group, class, the class's functions, then the objects. The update at
  // the end comes after all of them are known.
  Zcc_DefiniereBlockGruppe(U, HEIZKREIS_GRUPPE, 7, HEIZKREIS_ANZAHL);
  Zcc_DefiniereBlockKlasse(U, HEIZKREIS_GRUPPE, Klasse, MaxInstanzen, &KlassenBeschreibung);
  Zcc_SetBlockKlassenBenutzerFunktionen(U, HEIZKREIS_GRUPPE, Klasse, &Funktionen);
  for (int32_t N = 1; N <= HEIZKREIS_ANZAHL; ++N) {
    // A circuit without its instance number (its Type written without
    // adding it) is no circuit, as the framework would refuse it.
    if (Lies(N, W::Type) == 0 || Lies(N, W::Nr) < 1) continue;
    // N is the slot in the group and Nr the instance within the class; the two need not be equal.
    Zcc_DefiniereBlockObjekt(U, HEIZKREIS_GRUPPE, Klasse, N, Lies(N, W::Nr));
    if (Lies(N, W::NeueFunktion) != 0) Zcc_SetBlockObjektFlags(U, HEIZKREIS_GRUPPE, N, 1);
  }
  Zcc_AktualisiereBloecke(U, HEIZKREIS_GRUPPE, 0, 1);
}

Zvm_Error Heizkreis_Aktualisiere(ZccUmgebung* U) {
  for (int32_t N = 1; N <= HEIZKREIS_ANZAHL; ++N) {
    ZccBlockReferenz R{};
    if (Lies(N, W::Type) != 0 && Zcc_GetBlockObjektReferenz(U, HEIZKREIS_GRUPPE, N, &R)) {
      // The name is a function id made of class and instance. Slots without a circuit get 0 for
      // the name and both menus, so nothing of a deleted circuit remains.
      Value_SetMemberRaw(N, W::Name, App_BildeFunktionsId(static_cast<uint8_t>(R.Klasse), static_cast<uint8_t>(R.Instanz)));
      // Menus are numbered by slot and not by instance: 281 for slot 1 here, and 754 for its
      // status menu.
      Value_SetMemberRaw(N, W::MenuId, 280 + N);
      Value_SetMemberRaw(N, W::StatusMenuId, 753 + N);
    } else {
      Value_SetMemberRaw(N, W::Name, 0);
      Value_SetMemberRaw(N, W::MenuId, 0);
      Value_SetMemberRaw(N, W::StatusMenuId, 0);
    }
  }
  ZccBlockReferenz Info{};
  // The name a new circuit would get, built from the instance the class information offers; 0 if
  // it offers none.
  Value_SetRawById(Id_Heizung_NeuerHeizkreisTypeIntern_Name,
                   Zcc_GetBlockKlassenInfo(U, HEIZKREIS_GRUPPE, Klasse, &Info) && Info.Instanz > 0
                       ? App_BildeFunktionsId(1, static_cast<uint8_t>(Info.Instanz))
                       : 0);
  return ZVM_OK;
}

namespace {

// The sensors of a second, as the circuit's links name them.
HkEingaben ReadInputs(ZccUmgebung* U, int32_t N) {
  HkEingaben E{};
  E.Vorlauf = Messe(U, Lies(N, W::Sensor1_Funktion));
  E.Aussen = Messe(U, Lies(N, W::Sensor2_Funktion));
  E.Fernversteller = Messe(U, Lies(N, W::Fernzugriff_SensorFV_Funktion));
  E.Bas = Messe(U, Lies(N, W::Fernzugriff_SensorBAS_Funktion));
  E.Energie = Messe(U, Lies(N, W::Energiesparbetrieb_Sensor1_Funktion));
  E.Speicher1 = Messe(U, Lies(N, W::Sensor4_Funktion));
  E.Speicher2 = Messe(U, Lies(N, W::Sensor5_Funktion));
  E.Nachkuehl1 = Messe(U, Lies(N, W::Nachkuehlung_Sensor1_Funktion));
  E.Nachkuehl2 = Messe(U, Lies(N, W::Nachkuehlung_Sensor2_Funktion));
  E.ExtSchalter = Messe(U, Lies(N, W::Kuehlung_ExtSchalter_Sensor1_Funktion));
  E.TaupunktSchalter = Messe(U, Lies(N, W::Kuehlung_Taupunkt_SensorSchalter1_Funktion));
  E.Feuchte = Messe(U, Lies(N, W::Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_LuftfeuchtigkeitFunktion));
  E.FeuchteTemperatur = Messe(U, Lies(N, W::Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_TemperaturFunktion));
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    // The type picks the same link that the definition step filled; the other one is 0.
    const bool Typ = LiesRaum(N, K, W::Raumthermostat1_Typ) != 0;
    E.Raum[K] = Messe(U, LiesRaum(N, K, Typ ? W::Raumthermostat1_SensorSchalter1_Funktion
                                            : W::Raumthermostat1_Sensor1_Funktion));
  }
  return E;
}

// Posts the second's result on the circuit's actuator functions.
void PostOutputs(ZccUmgebung* U, int32_t N, const HkParameter& P, const HkErgebnis& R) {
  // One request covers both pump relays when the definition step has combined them.
  Stelle(U, Lies(N, W::AktorFunktionPumpe), R.Pumpe);
  // The circuit's own pulse cycle times the mixer second by second, so the
  // request is a plain one: with the pulse and pause as cycle times the
  // relay ran a second cycle of its own, out of step with this one, and cut
  // each pulse short or swallowed it.
  const int32_t Auf = Lies(N, W::Relais2_Funktion), Zu = Lies(N, W::Relais3_Funktion);
  // Posts 0 as well as 100, since the request has to be withdrawn when a pulse ends.
  if (Auf != 0) Zcc_SetEingangsWertByAktorFunktion(U, static_cast<uint16_t>(Auf), 1, 75, R.Oeffnen ? 100 : 0);
  if (Zu != 0) Zcc_SetEingangsWertByAktorFunktion(U, static_cast<uint16_t>(Zu), 1, 75, R.Schliessen ? 100 : 0);
  for (int32_t K = 0; K < HK_RAEUME; ++K) {
    if (P.Raum[K].InBenutzung) Stelle(U, LiesRaum(N, K, W::Raumthermostat1_Relais1_Funktion), R.RaumRelais[K]);
  }
  if (P.ONachheizung) {
    Stelle(U, Lies(N, W::Relais6_Funktion), R.NhRelais1);
    Stelle(U, Lies(N, W::Relais5_Funktion), R.NhRelais2);
    const int32_t Temperatur = Lies(N, W::Relais6_TemperaturAktorFunktion);
    // The temperature link is 0 unless the relay record names a heat demand; then just the relays
    // are posted.
    if (Temperatur != 0) {
      Zcc_SetEingangsWertByAktorFunktion(U, static_cast<uint16_t>(Temperatur), 1, R.NhRelais1 ? 75 : 85,
                                         R.NhTemperatur);
    }
  }
  if (P.ONachkuehlung) {
    // Demand and loading pump follow the same flag and therefore start and stop together.
    Stelle(U, Lies(N, W::Nachkuehlung_AktorAnforderung_Funktion), R.NkRelais);
    Stelle(U, Lies(N, W::Nachkuehlung_AktorLadepumpe_Funktion), R.NkRelais);
    const int32_t Temperatur = Lies(N, W::Nachkuehlung_AktorAnforderung_TemperaturAktorFunktion);
    if (Temperatur != 0) {
      Zcc_SetEingangsWertByAktorFunktion(U, static_cast<uint16_t>(Temperatur), 1, R.NkRelais ? 75 : 85, 100);
    }
  }
  // The cooling outputs are posted just for systems with cooling; both dew-point relays belong to
  // it.
  if (P.Kuehlung) {
    Stelle(U, Lies(N, W::Kuehlung_Relais1_Funktion), R.KuehlRelais);
    Stelle(U, Lies(N, W::Kuehlung_Taupunkt_Relais1_Funktion), R.TaupunktRelais);
    Stelle(U, Lies(N, W::Kuehlung_Taupunkt_NotAus_Relais1_Funktion), R.NotAusRelais);
  }
}

}  // namespace

Zvm_Error Heizkreis_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* Objekt) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, Objekt));
  Parameter Z{};
  // Without state or parameters the pass ends before anything is posted or stored, and it still
  // reports success.
  if (S == nullptr || !Zcc_GetBlockObjektParameter(U, Objekt, &Z)) return ZVM_OK;
  const int32_t N = Z.N;
  // Comes before the comparison of modes at the end, which reads the stored mode again.
  WriteBackSettings(N, Z);
  const HkEingaben E = ReadInputs(U, N);
  Heizkreis_Sekunde(Z.P, E, S->Zustand, S->Ergebnis);
  PostOutputs(U, N, Z.P, S->Ergebnis);
  // Handed over after the outputs are posted, because Heizkreis_SchreibeErgebnisse reads the
  // mixer's requests back from the actuators.
  Zcc_SetBlockObjektErgebnisse(U, Objekt, S, 0);
  // A fault found here takes effect in the next pass, when FuelleEstrich reads the mask.
  EstrichUeberwachung(U, N, E);
  // What the framework stores back follows the effective mode.
  if (Z.P.Betriebsart != Lies(N, W::Betriebsart)) {
    // Mode 6 may be stored just while the circuit takes part in screed drying; otherwise the value
    // is capped at 5.
    App_SetzeWert(IdVon(N, W::Betriebsart), std::min(Z.P.Betriebsart, Estrich(N) ? 6 : 5), 1);
  }
  return ZVM_OK;
}

// Clears the state in memory so that one test does not see the timers of another; the value store
// is not touched.
void Heizkreis_ResetForTest() {
  for (Speicher& S : Speichern) S = Speicher{};
}
