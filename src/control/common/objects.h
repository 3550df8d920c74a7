// The numbered objects that the control application reads and writes each
// second: relays, signal outputs, actuator records, sensors and their typed
// views, extension modules and room units; what relays and signal outputs
// have alike; manual modes and percent settings.
#pragma once

#include <cstdint>

#include "values/named_values.h"
#include "values/object_maps.h"

// The counts of the numbered objects are the value list's.
constexpr int32_t APP_ANZAHL_RELAIS = Relais_LastNumber;
constexpr int32_t APP_ANZAHL_AUSGAENGE = Ausgang_LastNumber;
constexpr int32_t APP_ANZAHL_AKTOREN = Aktor_LastNumber;
// The framework holds at most 60 actuator functions: records beyond them are
// kept but drive nothing.
constexpr int32_t APP_ANZAHL_DEFINIERBARE_AKTOREN = 60;
constexpr int32_t APP_ANZAHL_SENSOREN = Sensor_LastNumber;
constexpr int32_t APP_ANZAHL_MODULE = Modul_LastNumber;
constexpr int32_t APP_ANZAHL_RAUMGERAETE = Rc_LastNumber;
constexpr int32_t APP_ANZAHL_HEIZKREISE = Heizung_Heizkreis_LastNumber;
static_assert(Relais_FirstNumber == 1 && Ausgang_FirstNumber == 1 && Aktor_FirstNumber == 1 &&
              Sensor_FirstNumber == 1 && Modul_FirstNumber == 1 && Rc_FirstNumber == 1 &&
              Heizung_Heizkreis_FirstNumber == 1);

// The members of the objects (RelaisWert, SensorWert, SensorDruckWert, ...)
// and their reads and raw writes (Value_GetMember, Value_SetMemberRaw) come
// from values/named_values.h.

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
