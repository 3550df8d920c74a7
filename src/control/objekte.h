// The values of the numbered objects that the control application reads and
// writes each second: relays, signal outputs, actuator records, sensors and
// their typed views, extension modules and room units. Each object is a block
// of value ids from its root (Relais_GetValueId and its kin); the members lie
// at fixed distances from it.
#pragma once

#include <cstdint>

#include "core/object_maps.h"
#include "core/value_table.h"

constexpr int32_t APP_ANZAHL_RELAIS = 46;
constexpr int32_t APP_ANZAHL_AUSGAENGE = 4;
constexpr int32_t APP_ANZAHL_AKTOREN = 100;
// The framework holds at most 60 actuator functions: records beyond them are
// kept but drive nothing.
constexpr int32_t APP_ANZAHL_DEFINIERBARE_AKTOREN = 60;
constexpr int32_t APP_ANZAHL_SENSOREN = 78;
constexpr int32_t APP_ANZAHL_MODULE = 5;
constexpr int32_t APP_ANZAHL_RAUMGERAETE = 7;
constexpr int32_t APP_ANZAHL_HEIZKREISE = 7;

// Members of a relay (Relais_Regler_R1 and its kin).
enum class RelaisWert : ValueId {
  AktorFunktion = 2,
  Status = 3,
  Wert = 4,
  MinDrehzahl = 5,
  MaxDrehzahl = 6,
  Handbetrieb = 7,
  ODrehzahl = 8,
  OAdapter = 9,
  OInvertiert = 10,
  OBlockierschutz = 11,
  Betriebssekunden = 12,
};

// Members of a signal output (Ausgang_Regler_A1 and its kin).
enum class AusgangWert : ValueId {
  AktorFunktion = 2,
  Status = 3,
  Wert = 4,
  MinDrehzahl = 5,
  MaxDrehzahl = 6,
  Handbetrieb = 7,
  Signal = 8,
  Profil = 9,
  ODrehzahl = 10,
  OAdapter = 11,
  OInvertiert = 12,
  OBlockierschutz = 13,
};

// Members of an actuator record (Aktor1 and its kin).
enum class AktorWert : ValueId {
  Funktion = 1,
  RelaisNr = 2,
  AusgangNr = 3,
  Alter = 4,
};

// Members of a sensor's temperature view (Sensor_Regler_S1 and its kin).
enum class SensorWert : ValueId {
  Status = 2,
  Wert_C = 5,
  Wert_F = 6,
  Type = 7,
  Offset_K = 9,
  Offset_R = 10,
  MinimumWert_C = 12,
  MinimumWert_F = 13,
  MaximumWert_C = 15,
  MaximumWert_F = 16,
};

// Members of the typed views of a sensor.
enum class SchalterWert : ValueId { Wert = 2, Invertiert = 3 };
enum class BetriebsartenschalterWert : ValueId { Type = 2, Status = 3, Betriebsart = 4 };
enum class VolumenstromWert : ValueId {
  Status = 2,
  TotalWertInternal_L = 3,
  Wert_LpH = 5,
  Wert_GpH = 6,
  MaximumWert_LpH = 8,
  MaximumWert_GpH = 9,
  TotalWert_L = 11,
  TotalWert_G = 12,
};
enum class DruckWert : ValueId {
  Wert_Bar = 3,
  Wert_Psi = 4,
  MaximumWert_Bar = 6,
  MaximumWert_Psi = 7,
  MinimumWert_Bar = 9,
  MinimumWert_Psi = 10,
};
enum class LuftfeuchtigkeitWert : ValueId { Wert = 2, MaximumWert = 3, MinimumWert = 4 };
enum class SolltemperaturWert : ValueId { Wert_C = 3, Wert_F = 4 };
enum class AnalogWert : ValueId {
  Type = 1,
  Spannung2 = 2,
  VolumenstromMinimum = 3,
  VolumenstromMaximum = 4,
  DruckMaximum = 5,
};

// Members of an extension module and of a room unit.
enum class ModulWert : ValueId { Aktiviert = 1, Status = 2, Vorhanden = 3, Online = 4 };
enum class RcWert : ValueId { Aktiviert = 1, Bestueckung1 = 3 };

// The id of a member of object Nr; 0 when the object does not exist.
ValueId App_WertId(ValueId (*Wurzel)(int32_t Nr), int32_t Nr, ValueId Glied);

// Reads (0 for an object or member that does not exist) and raw writes
// (nothing then) of the members above.
int32_t Relais_Lies(int32_t Relais, RelaisWert Glied);
void Relais_Schreibe(int32_t Relais, RelaisWert Glied, int32_t Wert);
int32_t Ausgang_Lies(int32_t Ausgang, AusgangWert Glied);
void Ausgang_Schreibe(int32_t Ausgang, AusgangWert Glied, int32_t Wert);
int32_t Aktor_Lies(int32_t Aktor, AktorWert Glied);
int32_t Sensor_Lies(int32_t Sensor, SensorWert Glied);
void Sensor_Schreibe(int32_t Sensor, SensorWert Glied, int32_t Wert);
int32_t Schalter_Lies(int32_t Sensor, SchalterWert Glied);
void Schalter_Schreibe(int32_t Sensor, SchalterWert Glied, int32_t Wert);
int32_t Betriebsartenschalter_Lies(int32_t Sensor, BetriebsartenschalterWert Glied);
void Betriebsartenschalter_Schreibe(int32_t Sensor, BetriebsartenschalterWert Glied, int32_t Wert);
int32_t Volumenstrom_Lies(int32_t Sensor, VolumenstromWert Glied);
void Volumenstrom_Schreibe(int32_t Sensor, VolumenstromWert Glied, int32_t Wert);
int32_t Druck_Lies(int32_t Sensor, DruckWert Glied);
void Druck_Schreibe(int32_t Sensor, DruckWert Glied, int32_t Wert);
int32_t Luftfeuchtigkeit_Lies(int32_t Sensor, LuftfeuchtigkeitWert Glied);
void Luftfeuchtigkeit_Schreibe(int32_t Sensor, LuftfeuchtigkeitWert Glied, int32_t Wert);
int32_t Solltemperatur_Lies(int32_t Sensor, SolltemperaturWert Glied);
void Solltemperatur_Schreibe(int32_t Sensor, SolltemperaturWert Glied, int32_t Wert);
int32_t Analog_Lies(int32_t Sensor, AnalogWert Glied);
void Analog_Schreibe(int32_t Sensor, AnalogWert Glied, int32_t Wert);
int32_t Modul_Lies(int32_t Modul, ModulWert Glied);
void Modul_Schreibe(int32_t Modul, ModulWert Glied, int32_t Wert);
int32_t Rc_Lies(int32_t Raumgeraet, RcWert Glied);

// What relays and signal outputs have alike: their members by the value ids'
// distance from each object's root.
struct Stellglieder {
  int32_t Anzahl;
  ValueId (*Wurzel)(int32_t Nr);
  ValueId AktorFunktion;
  ValueId Status;
  ValueId Wert;
  ValueId MinDrehzahl;
  ValueId MaxDrehzahl;
  ValueId Handbetrieb;
  ValueId ODrehzahl;
  ValueId OInvertiert;
  ValueId OBlockierschutz;
};
extern const Stellglieder App_Relais;
extern const Stellglieder App_Ausgaenge;
int32_t Stellglied_Lies(const Stellglieder& Art, int32_t Nr, ValueId Glied);
void Stellglied_Schreibe(const Stellglieder& Art, int32_t Nr, ValueId Glied, int32_t Wert);

// Manual modes of relays and signal outputs as the settings hold them. A
// setting outside 0..4 is refused by the set-up, so it counts as automatic
// everywhere.
enum : int32_t {
  HANDBETRIEB_AUS = 0,
  HANDBETRIEB_MINIMUM = 1,
  HANDBETRIEB_AUTOMATIK = 2,
  HANDBETRIEB_MAXIMUM = 3,
  HANDBETRIEB_EIN = 4,
};
inline bool Handbetrieb_Gueltig(int32_t Modus) { return Modus >= HANDBETRIEB_AUS && Modus <= HANDBETRIEB_EIN; }
inline int32_t Handbetrieb_Wirksam(int32_t Modus) {
  return Handbetrieb_Gueltig(Modus) ? Modus : HANDBETRIEB_AUTOMATIK;
}
// A percent setting brought into 0..100: a speed outside it would drive the
// host beyond full scale.
inline int32_t Prozent_Begrenzt(int32_t Wert) { return Wert < 0 ? 0 : (Wert > 100 ? 100 : Wert); }
