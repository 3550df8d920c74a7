/*
 * Turns raw readings into sensor records and hands those records out again. Sensoren_Schritt
 * drives one conversion pass, in which the resistance inputs, the pulse input, the two analogue
 * sensors, the modules, the heating circuits and the room units write their own ranges of sensor
 * numbers into the value table. The conversions work without side effects on the records; the
 * update functions add the presence flag and store the result. Sensoren_Lesen later picks a stored
 * value by capability and unit, without touching the hardware. What has to survive between passes,
 * namely volume remainders and humidity validity, lives in Z.
 */
#include "control/common/sensors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "control/common/actuators.h"
#include "control/common/bus_inputs.h"
#include "control/common/control_hooks.h"
#include "control/common/objects.h"
#include "control/common/test_support.h"
#include "framework/zcc_io.h"
#include "framework/zcc_schrittfolgen.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "util/pulse_input.h"
#include "util/sensor.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr int32_t ArtWiderstand = 32;  // milliohms
constexpr int32_t ArtSpannung = 4;     // microvolts

constexpr double LiterProGallone = 3.785411784;
// Stored pressures are in 0.01 bar and 0.1 psi, so dividing 100 * bar by this constant gives the
// psi value directly: 1 bar becomes 100 / 0.689 = 145, that is 14.5 psi.
constexpr double BarProZehnPsi = 0.689475729;

// The sensor numbers are split into fixed ranges that must not overlap. From the start numbers
// below, 30 module inputs fit in 27..56, seven circuits in 57..63 and seven remote values in
// 64..70; room units start at 71. Raising one of the counts means moving the ranges behind it.
constexpr int32_t Regeleingaenge = 15;
constexpr int32_t EingaengeMitKanal = 10;
constexpr int32_t ImpulsSensor = 16;
constexpr int32_t ErsterModulSensor = 27;
constexpr int32_t ErsterHeizkreisSensor = 57;
constexpr int32_t ErsterFernwertSensor = 64;
constexpr int32_t ErsterRaumgeraetSensor = 71;

// The pulse input's time-out per unit of pulse volume, in 20-ms ticks.
constexpr int32_t ImpulsTimeoutProVolumen = 300;
constexpr int32_t ImpulsVolumenEinheit = 10;  // pulse volumes are in 0.1 l
constexpr int32_t FlussMaximum = 99999;       // l/h
constexpr int32_t VolumenstromBytes = 20;     // the maxima and totals saved together

// Switch inputs: closed below 1000 ohm.
constexpr int64_t SchalterGeschlossenBis = 999999;
// The two limits differ by one milliohm: at exactly 1000000 a normal input is already open and an
// inverted one is not yet closed, so both read open.
constexpr int64_t SchalterInvertiertOffenBis = 1000000;

// The operating mode of each range of a range-coded adjuster.
constexpr int8_t BereichsBetriebsart[] = {0, 3, 5, 6, 1};

struct Analogsensor {
  int32_t Sensor;
  int32_t TemperaturKanal;
  int32_t ZweiterKanal;
};
// The position in this table also selects the remainder in Z.AnalogRest, so a further row needs a
// further element there.
constexpr Analogsensor Analogsensoren[] = {{21, 12, 13}, {22, 10, 11}};

struct Zustand {
  // Whether each sensor's humidity reading is valid (the humidity value has
  // no status of its own): a direct sensor's voltage within range, a room
  // unit's reported value.
  bool FeuchteGueltig[APP_ANZAHL_SENSOREN + 1];
  // Pulse volume not yet moved into the totals (0.1 l).
  uint32_t ImpulsRest;
  // Flow volume of the analogue sensors not yet moved into the totals (ul).
  int64_t AnalogRest[2];
};

Zustand Z;

// Cuts toward zero and then saturates, so that an extreme reading ends at the limit of the 16-bit
// record field instead of wrapping to the other sign.
int16_t Auf16(double Wert) {
  const double Abgeschnitten = std::trunc(Wert);
  return static_cast<int16_t>(std::clamp(Abgeschnitten, -32768.0, 32767.0));
}

int16_t Auf16(int32_t Wert) { return static_cast<int16_t>(std::clamp<int32_t>(Wert, -32768, 32767)); }

// Saturates both values after the caller has added its offsets. Flags starts at 0, so the caller
// has to set SENSOR_MOEGLICH before storing the result.
SensorErgebnis Ergebnis(int32_t Celsius, int32_t Fahrenheit, uint8_t Status) {
  return SensorErgebnis{Auf16(Celsius), Auf16(Fahrenheit), Status, 0, 0};
}

SensorErgebnis KeinWert(uint8_t Status) { return Ergebnis(SENSOR_KEIN_WERT, SENSOR_KEIN_WERT, Status); }

// The part of an object's data record that lies in the block (1, 2, 3 for
// the volatile block); null when it has none there.
uint8_t* Teil(const ObjectDataRecord* Datensatz, int Block) {
  if (Datensatz == nullptr) return nullptr;
  // The parts are told apart by the block their address lies in, not by their index, so a record
  // may hold its parts in any order.
  for (int32_t Index = 0; Index < 3; ++Index) {
    uint8_t* Part = Datensatz->Part(Index);
    if (Part != nullptr && ValueStore_GetBlock(Part) == Block) return Part;
  }
  return nullptr;
}

// The one selector decides between metric and US units for temperatures, flows and pressures
// alike.
bool Fahrenheit() { return Value_GetNumber(Id_TemperatureHysteresisSelector) != 0; }

int16_t OffsetK(int32_t Sensor) { return static_cast<int16_t>(Value_GetMember(Sensor, SensorWert::Offset_K)); }
int16_t OffsetR(int32_t Sensor) { return static_cast<int16_t>(Value_GetMember(Sensor, SensorWert::Offset_R)); }

// Whole units of an accumulator moved into a pair of totals kept below 10^9.
void ZaehleVolumen(int32_t Sensor, uint32_t Einheiten) {
  // Leaving early keeps a pass without a whole litre from marking the settings as changed.
  if (Einheiten == 0) return;
  auto L = static_cast<uint32_t>(Value_GetMember(Sensor, SensorVolumenstromWert::TotalWert_L));
  auto Intern = static_cast<uint32_t>(Value_GetMember(Sensor, SensorVolumenstromWert::TotalWertInternal_L));
  Zcc_AddiereModulo(&L, static_cast<int32_t>(Einheiten));
  Zcc_AddiereModulo(&Intern, static_cast<int32_t>(Einheiten));
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::TotalWert_L, static_cast<int32_t>(L));
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::TotalWertInternal_L, static_cast<int32_t>(Intern));
  // The gallons are derived afresh from the litre total rather than counted up, so rounding losses
  // do not add up: 100 l gives 26 gallons. They start over together with the litres.
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::TotalWert_G, static_cast<int32_t>(L / LiterProGallone));
  // The totals must outlast a restart, so their bytes in block 2 are reported as changed; a sensor
  // with no part there is skipped.
  if (uint8_t* Summen = Teil(SensorVolumenstrom_GetDataRecord(Sensor), 2)) {
    Settings_MarkChanged(Summen, VolumenstromBytes, 1);
  }
}

void SchreibeFluss(int32_t Sensor, int32_t LiterProStunde, uint8_t Status) {
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::Wert_LpH, LiterProStunde);
  // Cut to whole gallons: 1000 l/h is stored as 264.
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::Wert_GpH, static_cast<int32_t>(LiterProStunde / LiterProGallone));
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::Status, Status);
}

void SchreibeDruck(int32_t Sensor, int32_t Bar, int32_t Psi) {
  Value_SetMemberRaw(Sensor, SensorDruckWert::Wert_Bar, Bar);
  Value_SetMemberRaw(Sensor, SensorDruckWert::Wert_Psi, Psi);
}

// A resistance input of the controller or of a module: its temperature
// record, switch state and operating-mode switch by its type. A module's
// switch input has no temperature (status 6).
void WandleEingang(int32_t Sensor, bool Gelesen, int64_t Milliohm, bool Modul) {
  const int32_t Typ = Value_GetMember(Sensor, SensorWert::Type);
  SensorErgebnis E = KeinWert(SENSORSTATUS_NICHT_KONFIGURIERT);
  int32_t Geschlossen = 0;
  int8_t Betriebsart = 0;
  uint8_t BetriebsartStatus = SENSORSTATUS_NICHT_KONFIGURIERT;
  // A failed read is handled before the type is looked at, so that the meaningless resistance is
  // not converted. The switch then stays at its default, open.
  if (!Gelesen) {
    // The host gave no reading: a missing value.
    E = KeinWert(SENSORSTATUS_FEHLER);
    if (Typ == SENSORTYP_BEREICHSCODIERT) BetriebsartStatus = SENSORSTATUS_FEHLER;
  } else if (Typ == SENSORTYP_SCHALTER) {
    const bool Invertiert = Value_GetMember(Sensor, SensorSchalterWert::Invertiert) != 0;
    // 500 ohm arrives as 500000 and is closed on a normal input, open on an inverted one.
    Geschlossen = Invertiert ? Milliohm > SchalterInvertiertOffenBis : Milliohm <= SchalterGeschlossenBis;
    // The temperature fields of a switch carry a marker instead of a temperature: -9999 closed,
    // 9999 open.
    const int32_t Wert = Geschlossen ? -SENSOR_KEIN_WERT : SENSOR_KEIN_WERT;
    E = Ergebnis(Wert, Wert, Modul ? SENSORSTATUS_NICHT_KONFIGURIERT : SENSORSTATUS_GUELTIG);
  } else if (Typ == SENSORTYP_BEREICHSCODIERT) {
    // Without the clamp a negative reading would wrap to a huge unsigned resistance and pass for
    // an open input.
    const auto Eingang = static_cast<uint32_t>(std::clamp<int64_t>(Milliohm, 0, UINT32_MAX));
    E = Sensoren_WandleBereichscodiert(Eingang, &Betriebsart);
    BetriebsartStatus = E.Status;
  } else {
    // Takes the remaining types, in ohms. A type that is no resistance sensor comes back as not
    // configured.
    E = Sensoren_WandleWiderstand(Typ, static_cast<double>(Milliohm) / 1000.0, OffsetK(Sensor), OffsetR(Sensor));
  }
  // Set after the conversion, because each result is built with Flags 0. The input counts as
  // present even when its reading is a fault.
  E.Flags = SENSOR_MOEGLICH;
  Sensoren_SetErgebnis(Sensor, E);
  // Switch state and operating mode are written for every type, so changing an input's type leaves
  // no value of the old type behind.
  Value_SetMemberRaw(Sensor, SensorSchalterWert::Wert, Geschlossen);
  Value_SetMemberRaw(Sensor, SensorBetriebsartenschalterWert::Betriebsart, Betriebsart);
  Value_SetMemberRaw(Sensor, SensorBetriebsartenschalterWert::Status, BetriebsartStatus);
}

// An input without reading: no value with the status, switch open.
void OhneEingang(int32_t Sensor, uint8_t Status, uint8_t Flags) {
  SensorErgebnis E = KeinWert(Status);
  E.Flags = Flags;
  Sensoren_SetErgebnis(Sensor, E);
  Value_SetMemberRaw(Sensor, SensorSchalterWert::Wert, 0);
  Value_SetMemberRaw(Sensor, SensorBetriebsartenschalterWert::Status, Status);
}

void Regeleingaenge_Aktualisiere() {
  for (int32_t Sensor = 1; Sensor <= Regeleingaenge; ++Sensor) {
    // Inputs 11 to 15 have sensor numbers but no channel to read; they are kept at not configured
    // and not present.
    if (Sensor > EingaengeMitKanal) {
      OhneEingang(Sensor, SENSORSTATUS_NICHT_KONFIGURIERT, 0);
      continue;
    }
    int32_t Milliohm = 0;
    // Channels count from 0 and sensors from 1. A negative return is a failed read.
    const bool Gelesen = Input_GetInputValueForType(Sensor - 1, ArtWiderstand, &Milliohm) >= 0;
    WandleEingang(Sensor, Gelesen, Milliohm, false);
  }
}

void Impulseingang_Aktualisiere() {
  const auto Volumen =
      static_cast<uint32_t>(Value_GetMember(ImpulsSensor, SensorVolumenstromImpulsWert::VolumenProImpuls));
  // The time-out grows with the pulse volume: 1 l per pulse (10) gives 3000 ticks, or 60 s. A
  // period as long as the time-out corresponds to 60 l/h whatever the volume.
  PulseInput* Puls = Control_AppHooks().GetPulseInput(0, static_cast<int32_t>(Volumen) * ImpulsTimeoutProVolumen);
  // The record is read back first so that just the flags change and its temperature and status
  // stay as they are.
  SensorErgebnis E = Sensoren_GetErgebnis(ImpulsSensor);
  E.Flags = Puls != nullptr ? SENSOR_MOEGLICH : 0;
  Sensoren_SetErgebnis(ImpulsSensor, E);
  if (Puls == nullptr) return;
  // The 20-ms tick feeds the record from the host's timer thread.
  Platform_DisableInterrupts();
  // The period is copied along with its valid flags while the tick cannot run, so they belong
  // together. The test for 0 protects the division below.
  const bool Periode = Puls->Running != 0 && Puls->PeriodValid != 0 && Puls->Period != 0;
  const uint32_t Ticks = Puls->Period;
  const uint32_t Impulse = Puls->PulseCount;
  // Reading and clearing the count inside the same locked section keeps a pulse from getting lost
  // between the two.
  Puls->PulseCount = 0;
  Platform_EnableInterrupts();

  int32_t Fluss = 0;
  if (Periode && Volumen != 0) {
    // An hour has 180000 ticks and the volume is in 0.1 l, which leaves the factor 18000. 1 l per
    // 500 ticks (10 s) gives 10 * 18000 / 500 = 360 l/h. The product is formed in 64 bits, as a
    // short period or a large volume could exceed 32.
    Fluss = static_cast<int32_t>(std::min<uint64_t>(uint64_t{Volumen} * 18000u / Ticks, FlussMaximum));
  }
  SchreibeFluss(ImpulsSensor, Fluss, SENSORSTATUS_GUELTIG);
  if (Impulse == 0) return;
  // Tenths of a litre that do not fill a litre are carried to the next pass: 3 pulses of 2.5 l
  // with a remainder of 4 make 79, so 7 l are counted and 9 stay.
  const uint64_t Summe = uint64_t{Volumen} * Impulse + Z.ImpulsRest;
  Z.ImpulsRest = static_cast<uint32_t>(Summe % ImpulsVolumenEinheit);
  ZaehleVolumen(ImpulsSensor, static_cast<uint32_t>(std::min<uint64_t>(Summe / ImpulsVolumenEinheit, ZCC_MODULO)));
}

double LiesVolt(int32_t Kanal) {
  int32_t Mikrovolt = 0;
  // A failed read is no voltage, which every conversion takes as a fault.
  if (Input_GetInputValueForType(Kanal, ArtSpannung, &Mikrovolt) < 0) return 0.0;
  return Mikrovolt / 1000000.0;
}

// The same limits as in Sensoren_WandleSpannungsTemperatur, so flow or pressure and the
// temperature call a voltage a fault at the same points. Change them together.
bool SpannungImBereich(double Volt) { return Volt > 0.075 && Volt < 3.9; }

void AnalogFluss(int32_t Sensor, int64_t* Rest, double Volt) {
  if (!SpannungImBereich(Volt)) {
    // On a fault the flow shows 0 and nothing is added to the volume; the remainder waits for the
    // next good reading.
    SchreibeFluss(Sensor, 0, SENSORSTATUS_FEHLER);
    return;
  }
  const double Minimum = Value_GetMember(Sensor, SensorGrundfosAnalogWert::VolumenstromMinimum);
  const double Maximum = Value_GetMember(Sensor, SensorGrundfosAnalogWert::VolumenstromMaximum);
  // 0.5 V stands for the minimum and 3.5 V for the maximum, in l/min. With 2 and 40, a voltage of
  // 2.0 V gives 2 + 38 * 0.5 = 21 l/min, stored as 1260 l/h.
  double LiterProMinute = Minimum + (Maximum - Minimum) * (Volt - 0.5) / 3.0;
  // Below 0.5 V the line would run under the sensor's minimum; that counts as no flow, not as a
  // small one.
  if (LiterProMinute < Minimum) LiterProMinute = 0.0;
  const auto LiterProStunde = static_cast<int32_t>(std::trunc(LiterProMinute * 60.0));
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::Wert_LpH, LiterProStunde);
  // Computed from the uncut flow, which is why SchreibeFluss, working from whole l/h, is not used
  // here.
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::Wert_GpH,
                        static_cast<int32_t>(std::trunc(LiterProMinute * 60.0 / LiterProGallone)));
  Value_SetMemberRaw(Sensor, SensorVolumenstromWert::Status, SENSORSTATUS_GUELTIG);
  *Rest += std::llround(LiterProMinute / 60.0 * 1000000.0);
  // One call adds a sixtieth of the flow per minute, so the totals rest on one conversion pass per
  // second. At 21 l/min each pass adds 350000 ul; the third reaches 1050000, which counts 1 l and
  // keeps 50000.
  const int64_t Liter = *Rest / 1000000;
  *Rest %= 1000000;
  if (Liter > 0) ZaehleVolumen(Sensor, static_cast<uint32_t>(std::min<int64_t>(Liter, ZCC_MODULO)));
}

void AnalogDruck(int32_t Sensor, double Volt) {
  if (!SpannungImBereich(Volt)) {
    SchreibeDruck(Sensor, SENSOR_KEIN_WERT, SENSOR_KEIN_WERT);
    return;
  }
  // The maximum is set in 0.1 bar, hence the last division. With 100 (10 bar), 2.0 V gives 5 bar,
  // stored as 500 and as 725 (72.5 psi).
  double Bar = Value_GetMember(Sensor, SensorGrundfosAnalogWert::DruckMaximum) * (Volt - 0.5) / 3.0 / 10.0;
  if (Bar < 0.0) Bar = 0.0;
  SchreibeDruck(Sensor, Auf16(100.0 * Bar), Auf16(100.0 * Bar / BarProZehnPsi));
}

void AnalogFeuchte(int32_t Sensor, double Volt) {
  int32_t Prozent = 0;
  // The same limits as in Sensoren_WandleRatiometrisch, which converts this sensor type's
  // temperature channel.
  const bool Gueltig = Volt > 0.31 && Volt < 3.12;
  // The humidity follows the ratio to 3.3 V: 0.33 V is 0 %, 1.65 V is 50 % and 2.97 V is 100 %.
  // Beyond that the result is held at the ends.
  if (Gueltig) Prozent = std::clamp(static_cast<int32_t>(std::trunc(125.0 * Volt / 3.3 - 12.5)), 0, 100);
  Value_SetMemberRaw(Sensor, SensorLuftfeuchtigkeitWert::Wert, Prozent);
  // An invalid voltage stores 0 %, so this flag is what tells a fault from a real 0 %.
  Z.FeuchteGueltig[Sensor] = Gueltig;
}

void Analogsensoren_Aktualisiere() {
  for (size_t I = 0; I < std::size(Analogsensoren); ++I) {
    const Analogsensor& A = Analogsensoren[I];
    // The type says what the second channel carries: 1 flow, 2 pressure, 3 humidity. Any other
    // type leaves the sensor not configured.
    const int32_t Art = Value_GetMember(A.Sensor, SensorGrundfosAnalogWert::Type);
    const double Temperatur = LiesVolt(A.TemperaturKanal);
    const double Zweite = LiesVolt(A.ZweiterKanal);
    SensorErgebnis E = KeinWert(SENSORSTATUS_NICHT_KONFIGURIERT);
    if (Art == 1 || Art == 2) E = Sensoren_WandleSpannungsTemperatur(Temperatur, OffsetK(A.Sensor), OffsetR(A.Sensor));
    if (Art == 3) E = Sensoren_WandleRatiometrisch(Temperatur, OffsetK(A.Sensor), OffsetR(A.Sensor));
    E.Flags = SENSOR_MOEGLICH;
    Sensoren_SetErgebnis(A.Sensor, E);
    if (Art == 1) {
      AnalogFluss(A.Sensor, &Z.AnalogRest[I], Zweite);
    } else {
      // The quantities that the type does not deliver are reset in each pass, so a changed type
      // does not leave an old flow, pressure or humidity standing.
      SchreibeFluss(A.Sensor, 0, SENSORSTATUS_NICHT_KONFIGURIERT);
    }
    if (Art == 2) {
      AnalogDruck(A.Sensor, Zweite);
    } else {
      SchreibeDruck(A.Sensor, SENSOR_KEIN_WERT, SENSOR_KEIN_WERT);
    }
    if (Art == 3) {
      AnalogFeuchte(A.Sensor, Zweite);
    } else {
      Value_SetMemberRaw(A.Sensor, SensorLuftfeuchtigkeitWert::Wert, 0);
      Z.FeuchteGueltig[A.Sensor] = false;
    }
  }
}

void Module_Aktualisiere() {
  const int32_t Bedient = Edition_GetRecord()->ModuleCount;
  for (int32_t Modul = 1; Modul <= APP_ANZAHL_MODULE; ++Modul) {
    const bool Aktiviert = Value_GetMember(Modul, ModulWert::Aktiviert) != 0;
    // Online depends on the age of the module's last data alone and is shown for modules that are
    // not activated too.
    const bool Online = Bus_ModulAlter[Modul - 1] < BUS_ALTER_ONLINE_GRENZE;
    Value_SetMemberRaw(Modul, ModulWert::Vorhanden, Modul <= Bedient ? 1 : 0);
    Value_SetMemberRaw(Modul, ModulWert::Online, Online ? 1 : 0);
    // Being deactivated outranks being offline. Status 9 means activated and online, and it alone
    // lets the inputs below be converted.
    const uint8_t Status = !Aktiviert ? SENSORSTATUS_NICHT_KONFIGURIERT : (Online ? 9 : SENSORSTATUS_FEHLER);
    Value_SetMemberRaw(Modul, ModulWert::Status, Status);
    for (int32_t Eingang = 0; Eingang < BUS_EINGAENGE_PRO_MODUL; ++Eingang) {
      const int32_t Index = (Modul - 1) * BUS_EINGAENGE_PRO_MODUL + Eingang;
      const int32_t Sensor = ErsterModulSensor + Index;
      if (Status == 9) {
        WandleEingang(Sensor, true, Bus_ModulEingangswerte[Index], true);
      } else {
        // An input of an activated module that is offline stays marked present, with a fault; on a
        // deactivated module it is not present at all.
        OhneEingang(Sensor, Status, Aktiviert ? SENSOR_MOEGLICH : 0);
      }
    }
  }
}

// The heating circuits show their flow set point, and their remote set value
// when they take it from the app (mode 2).
void Heizkreise_Aktualisiere() {
  for (int32_t Kreis = 1; Kreis <= APP_ANZAHL_HEIZKREISE; ++Kreis) {
    const bool Aktiv = Value_GetMember(Kreis, Heizung_HeizkreisWert::Type) != 0;
    SensorErgebnis E = KeinWert(SENSORSTATUS_NICHT_KONFIGURIERT);
    if (Aktiv) {
      // A circuit in fault still passes on its set point, and just the status tells of the fault.
      const bool Fehler = Value_GetMember(Kreis, Heizung_HeizkreisWert::Status) == SENSORSTATUS_FEHLER;
      E = Ergebnis(Value_GetMember(Kreis, Heizung_HeizkreisWert::TVorlaufSoll_C),
                   Value_GetMember(Kreis, Heizung_HeizkreisWert::TVorlaufSoll_F),
                   Fehler ? SENSORSTATUS_FEHLER : SENSORSTATUS_GUELTIG);
      E.Flags = SENSOR_MOEGLICH;
    }
    Sensoren_SetErgebnis(ErsterHeizkreisSensor + Kreis - 1, E);

    SensorErgebnis Fern = KeinWert(SENSORSTATUS_NICHT_KONFIGURIERT);
    // The remote value needs an active circuit, remote access switched on and mode 2; if one of
    // them is lacking, the sensor falls back to not configured.
    if (Aktiv && Value_GetMember(Kreis, Heizung_HeizkreisWert::OFernzugriff) != 0 &&
        Value_GetMember(Kreis, Heizung_HeizkreisWert::Fernzugriff_Modus) == 2) {
      Fern = Ergebnis(Value_GetMember(Kreis, Heizung_HeizkreisWert::Fernzugriff_SensorApp_Wert_K),
                      Value_GetMember(Kreis, Heizung_HeizkreisWert::Fernzugriff_SensorApp_Wert_R),
                      SENSORSTATUS_GUELTIG);
      Fern.Flags = SENSOR_MOEGLICH;
    }
    Sensoren_SetErgebnis(ErsterFernwertSensor + Kreis - 1, Fern);
  }
}

void Raumgeraete_Aktualisiere() {
  for (int32_t Rc = 1; Rc <= APP_ANZAHL_RAUMGERAETE; ++Rc) {
    const int32_t Sensor = ErsterRaumgeraetSensor + Rc - 1;
    const BusRaumgeraet& R = Bus_Raumgeraet[Rc - 1];
    if (Value_GetMember(Rc, RcWert::Aktiviert) == 0) {
      // A deactivated unit has each of its quantities reset, so nothing from its last report stays
      // visible.
      OhneEingang(Sensor, SENSORSTATUS_NICHT_KONFIGURIERT, 0);
      Value_SetMemberRaw(Sensor, SensorSolltemperaturWert::Wert_C, SENSOR_KEIN_WERT);
      Value_SetMemberRaw(Sensor, SensorSolltemperaturWert::Wert_F, SENSOR_KEIN_WERT);
      SchreibeDruck(Sensor, SENSOR_KEIN_WERT, SENSOR_KEIN_WERT);
      Value_SetMemberRaw(Sensor, SensorLuftfeuchtigkeitWert::Wert, 0);
      Z.FeuchteGueltig[Sensor] = false;
      continue;
    }
    // A unit that stopped reporting has no valid value left.
    const uint8_t Gueltig = R.Alter < BUS_ALTER_ONLINE_GRENZE ? R.Gueltig : 0;

    SensorErgebnis E = KeinWert(SENSORSTATUS_FEHLER);
    if (Gueltig & BUS_RC_TEMPERATUR) {
      // The unit reports hundredths of a degree: 2150 becomes 215, and in Fahrenheit 215 * 9 / 5 +
      // 320 = 707, that is 70.7.
      const int32_t Celsius = R.Temperatur / 10;
      E = Ergebnis(Celsius, Celsius * 9 / 5 + 320, SENSORSTATUS_GUELTIG);
    }
    E.Flags = SENSOR_MOEGLICH;
    Sensoren_SetErgebnis(Sensor, E);

    // An activated unit without a set temperature shows the open marker, a deactivated one the
    // no-value marker; StatusNachWert takes both as a fault.
    int32_t SollC = SENSOR_OFFEN;
    int32_t SollF = SENSOR_OFFEN;
    if (Gueltig & BUS_RC_SOLLTEMPERATUR) {
      SollC = R.Solltemperatur / 10;
      SollF = SollC * 9 / 5 + 320;
    }
    Value_SetMemberRaw(Sensor, SensorSolltemperaturWert::Wert_C, SollC);
    Value_SetMemberRaw(Sensor, SensorSolltemperaturWert::Wert_F, SollF);

    Value_SetMemberRaw(Sensor, SensorLuftfeuchtigkeitWert::Wert,
                              (Gueltig & BUS_RC_LUFTFEUCHTIGKEIT) ? R.Luftfeuchtigkeit / 100 : 0);
    Z.FeuchteGueltig[Sensor] = (Gueltig & BUS_RC_LUFTFEUCHTIGKEIT) != 0;

    const bool MitBetriebsart = (Gueltig & BUS_RC_BETRIEBSART) != 0;
    // A reported mode outside 1..9 becomes 0, while the status still says that the unit reported
    // one.
    const int32_t Betriebsart = MitBetriebsart && R.Betriebsart >= 1 && R.Betriebsart <= 9 ? R.Betriebsart : 0;
    Value_SetMemberRaw(Sensor, SensorBetriebsartenschalterWert::Betriebsart, Betriebsart);
    Value_SetMemberRaw(Sensor, SensorBetriebsartenschalterWert::Status,
                                   MitBetriebsart ? SENSORSTATUS_GUELTIG : SENSORSTATUS_FEHLER);

    if (Gueltig & BUS_RC_DRUCK) {
      // A reported 15000 becomes 150, that is 1.50 bar. The psi value comes from the uncut number
      // and gives 217, or 21.7 psi.
      const int32_t Wert = R.Druck / 100;
      SchreibeDruck(Sensor, Wert, static_cast<int32_t>(R.Druck / 100.0 / BarProZehnPsi));
    } else {
      SchreibeDruck(Sensor, SENSOR_KEIN_WERT, SENSOR_KEIN_WERT);
    }
  }
}

// The status of a reading kept without one of its own: a fault value
// marks it.
uint8_t StatusNachWert(int32_t Wert) {
  // Pressure and set temperature have no status field, so the three marker values are reserved in
  // them and must not be used for real readings.
  return Wert == SENSOR_KEIN_WERT || Wert == SENSOR_OFFEN || Wert == SENSOR_KURZSCHLUSS ? SENSORSTATUS_FEHLER
                                                                                         : SENSORSTATUS_GUELTIG;
}

uint8_t Fehlt(int32_t* Wert) {
  *Wert = 0;
  return SENSORSTATUS_FEHLER;
}

}  // namespace

// Reads the hardware directly, past the stored record, which changes once per pass at most. The
// closing limits are those of WandleEingang and have to stay the same in both, or the two would
// disagree about one switch.
int32_t Sensoren_LiesSchalterJetzt(int32_t Sensor) {
  if (Sensor < 1 || Sensor > EingaengeMitKanal) return -1;
  if (Value_GetMember(Sensor, SensorWert::Type) != SENSORTYP_SCHALTER) return -1;
  int32_t Milliohm = 0;
  if (Input_GetInputValueForType(Sensor - 1, ArtWiderstand, &Milliohm) < 0) return -1;
  const bool Invertiert = Value_GetMember(Sensor, SensorSchalterWert::Invertiert) != 0;
  return (Invertiert ? Milliohm > SchalterInvertiertOffenBis : Milliohm <= SchalterGeschlossenBis) ? 1 : 0;
}

SensorErgebnis Sensoren_GetErgebnis(int32_t Sensor) {
  SensorErgebnis E{};
  const uint8_t* Teil3 = Teil(Sensor_GetDataRecord(Sensor), 3);
  // A sensor without a record gives status 0, which is none of the defined status values.
  if (Teil3 == nullptr) return E;
  std::memcpy(&E.Wert_C, Teil3 + 0, 2);
  std::memcpy(&E.Wert_F, Teil3 + 2, 2);
  E.Status = Teil3[4];
  E.Flags = Teil3[6];
  return E;
}

void Sensoren_SetErgebnis(int32_t Sensor, const SensorErgebnis& E) {
  uint8_t* Teil3 = Teil(Sensor_GetDataRecord(Sensor), 3);
  if (Teil3 == nullptr) return;
  // The offsets are the layout of the volatile part and must match those in Sensoren_GetErgebnis.
  // Byte 5 is left untouched.
  std::memcpy(Teil3 + 0, &E.Wert_C, 2);
  std::memcpy(Teil3 + 2, &E.Wert_F, 2);
  Teil3[4] = E.Status;
  Teil3[6] = E.Flags;
}

SensorErgebnis Sensoren_WandleWiderstand(int32_t Typ, double Ohm, int16_t Offset_K, int16_t Offset_R) {
  if (Typ == SENSORTYP_RAUMVERSTELLER) {
    if (Ohm <= 100.0) return Ergebnis(SENSOR_KURZSCHLUSS, SENSOR_KURZSCHLUSS, SENSORSTATUS_FEHLER);
    if (Ohm >= 2500.0) return Ergebnis(SENSOR_OFFEN, SENSOR_OFFEN, SENSORSTATUS_FEHLER);
    // 1360 ohm is no adjustment, 30 K per 420 ohm, at most 15.0 K either way.
    const double Kelvin = (Ohm - 1360.0) * 30.0 / 420.0;
    // The offset is added before the limit, so it cannot push the adjustment past 15.0 K. 1430 ohm
    // is 70 * 30 / 420 = 5 K, giving 50 and 90.
    return Ergebnis(std::clamp<int32_t>(Auf16(10.0 * Kelvin) + Offset_K, -150, 150),
                    std::clamp<int32_t>(Auf16(10.0 * Kelvin * 9.0 / 5.0) + Offset_R, -300, 300), SENSORSTATUS_GUELTIG);
  }
  double Offen;
  // The open limit is two and a half times the sensor's nominal resistance, for instance 2500 ohm
  // for a nominal 1000.
  switch (Typ) {
    case SENSORTYP_KTY:
      Offen = 5000.0;
      break;
    case SENSORTYP_PT500:
      Offen = 1250.0;
      break;
    case SENSORTYP_PT1000:
      Offen = 2500.0;
      break;
    default:
      return KeinWert(SENSORSTATUS_NICHT_KONFIGURIERT);
  }
  // Short and open are decided before the curve is asked, so the curve sees just resistances
  // between the two limits.
  if (Ohm <= 100.0) return Ergebnis(SENSOR_KURZSCHLUSS, SENSOR_KURZSCHLUSS, SENSORSTATUS_FEHLER);
  if (Ohm >= Offen) return Ergebnis(SENSOR_OFFEN, SENSOR_OFFEN, SENSORSTATUS_FEHLER);
  const auto R = static_cast<float>(Ohm);
  const double Grad = Typ == SENSORTYP_KTY ? Zvm_Sensor_KtyRatioToTemperature(R, 2000)
                                           : Zvm_Sensor_PtRatioToTemperature(R, Typ == SENSORTYP_PT500 ? 500 : 1000);
  // A resistance past the end of the curve gives the curve's fault marker,
  // not a temperature: below the silicon curve's lowest point is a short.
  if (Grad == ZVM_SENSOR_FAULT_SHORT) return Ergebnis(SENSOR_KURZSCHLUSS, SENSOR_KURZSCHLUSS, SENSORSTATUS_FEHLER);
  if (Grad == ZVM_SENSOR_FAULT_OPEN) return Ergebnis(SENSOR_OFFEN, SENSOR_OFFEN, SENSORSTATUS_FEHLER);
  // Each unit has its own offset, already in its own tenths, so 0.5 K pairs with 5 and 9. The
  // shift of 320 belongs to the temperature and not to the offset. 21.5 degC gives 215 and 707.
  return Ergebnis(Auf16(10.0 * Grad) + Offset_K, Auf16(10.0 * Grad * 9.0 / 5.0 + 320.0) + Offset_R,
                  SENSORSTATUS_GUELTIG);
}

SensorErgebnis Sensoren_WandleBereichscodiert(uint32_t Milliohm, int8_t* Betriebsart) {
  Zvm_SensorRangedResult R{};
  Zvm_Sensor_DecodeRangedResistance(Milliohm, &R);
  *Betriebsart = R.Range < std::size(BereichsBetriebsart) ? BereichsBetriebsart[R.Range] : 0;
  // The decoder's status 1 is an open input and 2 a short; the switch position has been set by
  // then in either case.
  if (R.Status == 1) return Ergebnis(SENSOR_OFFEN, SENSOR_OFFEN, SENSORSTATUS_FEHLER);
  if (R.Status == 2) return Ergebnis(SENSOR_KURZSCHLUSS, SENSOR_KURZSCHLUSS, SENSORSTATUS_FEHLER);
  // A difference: no 32-degree shift.
  return Ergebnis(R.Value, R.Value * 18 / 10, SENSORSTATUS_GUELTIG);
}

SensorErgebnis Sensoren_WandleSpannungsTemperatur(double Volt, int16_t Offset_K, int16_t Offset_R) {
  // Here a missing voltage means open and a high one a short, the reverse of a resistance input,
  // where a low reading is the short.
  if (Volt <= 0.075) return Ergebnis(SENSOR_OFFEN, SENSOR_OFFEN, SENSORSTATUS_FEHLER);
  if (Volt >= 3.9) return Ergebnis(SENSOR_KURZSCHLUSS, SENSOR_KURZSCHLUSS, SENSORSTATUS_FEHLER);
  // 0.5 .. 3.5 V is 0 .. 100 degC; below 0 reads 0.
  const double Grad = std::max(0.0, (Volt - 0.5) / 3.0 * 100.0);
  // 2.0 V is 50 degC and gives 500 and 1220.
  return Ergebnis(Auf16(10.0 * Grad) + Offset_K, Auf16(10.0 * (Grad * 9.0 / 5.0 + 32.0)) + Offset_R,
                  SENSORSTATUS_GUELTIG);
}

SensorErgebnis Sensoren_WandleRatiometrisch(double Volt, int16_t Offset_K, int16_t Offset_R) {
  if (Volt <= 0.31) return Ergebnis(SENSOR_OFFEN, SENSOR_OFFEN, SENSORSTATUS_FEHLER);
  if (Volt >= 3.12) return Ergebnis(SENSOR_KURZSCHLUSS, SENSOR_KURZSCHLUSS, SENSORSTATUS_FEHLER);
  const double X = Volt / 3.3;
  // Both lines describe the same temperature from the ratio to 3.3 V. At 1.65 V the ratio is 0.5,
  // which gives 42.5 degC and 108.5 degF, stored as 425 and 1085.
  return Ergebnis(Auf16(10.0 * (218.75 * X - 66.875)) + Offset_K, Auf16(10.0 * (393.75 * X - 88.375)) + Offset_R,
                  SENSORSTATUS_GUELTIG);
}

void Sensoren_Aktualisiere() {
  Regeleingaenge_Aktualisiere();
  Impulseingang_Aktualisiere();
  Analogsensoren_Aktualisiere();
  Module_Aktualisiere();
  Heizkreise_Aktualisiere();
  Raumgeraete_Aktualisiere();
}

uint32_t Sensoren_Schritt(uint32_t, void*) {
  Aktoren_LoescheAnforderungen();
  // While the hold counts, the records keep their last values, yet the requests above are cleared
  // all the same. Pulses arriving meanwhile stay in the pulse record's count until the next
  // conversion.
  if (Control_AppHooks().GetInputHold() <= 0) Sensoren_Aktualisiere();
  return ZCC_SCHRITT_FERTIG;
}

uint8_t Sensoren_Lesen(ZccUmgebung*, uint8_t Sensor, uint16_t Faehigkeit, int32_t* Wert) {
  int32_t Ablage = 0;
  // A caller interested in the status alone may pass null; the value then goes to a local that is
  // thrown away.
  if (Wert == nullptr) Wert = &Ablage;
  if (Sensor_GetDataRecord(Sensor) == nullptr) {
    *Wert = 0;
    return ZCC_STATUS_KEIN_SLOT;
  }
  const bool F = Fahrenheit();
  switch (Faehigkeit) {
    case ZCC_SENSOR_TEMPERATUR:
    case ZCC_SENSOR_TEMPERATUR2: {
      const SensorErgebnis E = Sensoren_GetErgebnis(Sensor);
      *Wert = F ? E.Wert_F : E.Wert_C;
      return E.Status;
    }
    case ZCC_SENSOR_VOLUMENSTROM:
      // Not every sensor has an object for each quantity; a lacking one is answered with 0 and a
      // fault before its members are read.
      if (SensorVolumenstrom_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, F ? SensorVolumenstromWert::Wert_GpH : SensorVolumenstromWert::Wert_LpH);
      return static_cast<uint8_t>(Value_GetMember(Sensor, SensorVolumenstromWert::Status));
    case ZCC_SENSOR_DRUCK:
      if (SensorDruck_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, F ? SensorDruckWert::Wert_Psi : SensorDruckWert::Wert_Bar);
      // The status is taken from the bar value whichever unit is delivered, as the markers are
      // written to both fields alike.
      return StatusNachWert(Value_GetMember(Sensor, SensorDruckWert::Wert_Bar));
    case ZCC_SENSOR_SOLLTEMPERATUR:
      if (SensorSolltemperatur_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, F ? SensorSolltemperaturWert::Wert_F : SensorSolltemperaturWert::Wert_C);
      return StatusNachWert(Value_GetMember(Sensor, SensorSolltemperaturWert::Wert_C));
    case ZCC_SENSOR_EINSTRAHLUNG:
      if (SensorEinstrahlung_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, SensorEinstrahlungWert::Wert);
      return SENSORSTATUS_GUELTIG;
    case ZCC_SENSOR_SCHALTER:
    case ZCC_SENSOR_SCHALTER | ZCC_SENSOR_NULL:
      if (SensorSchalter_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, SensorSchalterWert::Wert) & 1;
      return SENSORSTATUS_GUELTIG;
    case ZCC_SENSOR_BETRIEBSARTENSCHALTER:
      if (SensorBetriebsartenschalter_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, SensorBetriebsartenschalterWert::Betriebsart);
      return SENSORSTATUS_GUELTIG;
    case ZCC_SENSOR_NULL:
      *Wert = 0;
      return SENSORSTATUS_GUELTIG;
    case ZCC_SENSOR_LUFTFEUCHTIGKEIT:
      if (SensorLuftfeuchtigkeit_GetValueId(Sensor) == 0) return Fehlt(Wert);
      *Wert = Value_GetMember(Sensor, SensorLuftfeuchtigkeitWert::Wert);
      // The validity comes from Z, written by the last conversion, because the stored percentage
      // cannot show a fault itself.
      return Z.FeuchteGueltig[Sensor] ? SENSORSTATUS_GUELTIG : SENSORSTATUS_FEHLER;
    default:
      return Fehlt(Wert);
  }
}

// Drops the volume remainders and humidity flags, so that one test's fractions of a litre do not
// reach the next; the stored records are not touched.
void Sensoren_ResetForTest() { Z = Zustand{}; }
