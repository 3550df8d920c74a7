/*
 * Turns an object number and a member into a value id and reads or writes the value behind it.
 * App_WertId does the address sum for both ways in: the typed functions, which fix root and member
 * enum per kind of object, and the Stellglied functions, which take root and member ids from a
 * table so that the same code can serve relays and signal outputs. No values are kept here; they
 * lie in the value store.
 */
#include "control/objekte.h"

#include "core/named_values.h"
#include "core/value_access.h"

// A root of 0 means that the object does not exist, and it is passed on instead of being added to:
// otherwise member 4 of a missing relay would become id 4, which could belong to another value.
// With a root of 200 the same member is id 204.
ValueId App_WertId(ValueId (*Wurzel)(int32_t Nr), int32_t Nr, ValueId Glied) {
  ValueId Id = Wurzel(Nr);
  return Id != 0 ? static_cast<ValueId>(Id + Glied) : 0;
}

namespace {

template <typename Glied>
constexpr ValueId G(Glied Wert) {
  return static_cast<ValueId>(Wert);
}

}  // namespace

// Filled by position, so the entries must follow the field order of Stellglieder. The fields after
// the root share one type, and the compiler would not notice a swap.
const Stellglieder App_Relais = {
    APP_ANZAHL_RELAIS,           Relais_GetValueId,          G(RelaisWert::AktorFunktion),
    G(RelaisWert::Status),       G(RelaisWert::Wert),        G(RelaisWert::MinDrehzahl),
    G(RelaisWert::MaxDrehzahl),  G(RelaisWert::Handbetrieb), G(RelaisWert::ODrehzahl),
    G(RelaisWert::OInvertiert),  G(RelaisWert::OBlockierschutz),
};

// The distances differ from those of a relay: ODrehzahl is 10 here and 8 there, so a member id
// from one table must not be used with the other.
const Stellglieder App_Ausgaenge = {
    APP_ANZAHL_AUSGAENGE,        Ausgang_GetValueId,          G(AusgangWert::AktorFunktion),
    G(AusgangWert::Status),      G(AusgangWert::Wert),        G(AusgangWert::MinDrehzahl),
    G(AusgangWert::MaxDrehzahl), G(AusgangWert::Handbetrieb), G(AusgangWert::ODrehzahl),
    G(AusgangWert::OInvertiert), G(AusgangWert::OBlockierschutz),
};

int32_t Stellglied_Lies(const Stellglieder& Art, int32_t Nr, ValueId Glied) {
  return Value_GetNumber(App_WertId(Art.Wurzel, Nr, Glied));
}

void Stellglied_Schreibe(const Stellglieder& Art, int32_t Nr, ValueId Glied, int32_t Wert) {
  const ValueId Id = App_WertId(Art.Wurzel, Nr, Glied);
  // For a missing object the write is dropped, and the caller gets no sign of it.
  if (Id != 0) Value_SetRawById(Id, Wert);
}

namespace {

// The template accepts a member enum with whatever root it is given, so the typed functions below
// are what keeps the two matched.
template <typename Glied>
int32_t Lies(ValueId (*Wurzel)(int32_t), int32_t Nr, Glied G) {
  return Value_GetNumber(App_WertId(Wurzel, Nr, static_cast<ValueId>(G)));
}

template <typename Glied>
void Schreibe(ValueId (*Wurzel)(int32_t), int32_t Nr, Glied G, int32_t Wert) {
  ValueId Id = App_WertId(Wurzel, Nr, static_cast<ValueId>(G));
  if (Id != 0) Value_SetRawById(Id, Wert);
}

}  // namespace

int32_t Relais_Lies(int32_t Relais, RelaisWert Glied) { return Lies(Relais_GetValueId, Relais, Glied); }
void Relais_Schreibe(int32_t Relais, RelaisWert Glied, int32_t Wert) {
  Schreibe(Relais_GetValueId, Relais, Glied, Wert);
}
int32_t Ausgang_Lies(int32_t Ausgang, AusgangWert Glied) { return Lies(Ausgang_GetValueId, Ausgang, Glied); }
void Ausgang_Schreibe(int32_t Ausgang, AusgangWert Glied, int32_t Wert) {
  Schreibe(Ausgang_GetValueId, Ausgang, Glied, Wert);
}
int32_t Aktor_Lies(int32_t Aktor, AktorWert Glied) { return Lies(Aktor_GetValueId, Aktor, Glied); }
int32_t Sensor_Lies(int32_t Sensor, SensorWert Glied) { return Lies(Sensor_GetValueId, Sensor, Glied); }
void Sensor_Schreibe(int32_t Sensor, SensorWert Glied, int32_t Wert) {
  Schreibe(Sensor_GetValueId, Sensor, Glied, Wert);
}
// The typed views take a sensor number too but have their own roots, so the same distance means
// something else: 2 is Wert here and Status in the temperature view.
int32_t Schalter_Lies(int32_t Sensor, SchalterWert Glied) { return Lies(SensorSchalter_GetValueId, Sensor, Glied); }
void Schalter_Schreibe(int32_t Sensor, SchalterWert Glied, int32_t Wert) {
  Schreibe(SensorSchalter_GetValueId, Sensor, Glied, Wert);
}
int32_t Betriebsartenschalter_Lies(int32_t Sensor, BetriebsartenschalterWert Glied) {
  return Lies(SensorBetriebsartenschalter_GetValueId, Sensor, Glied);
}
void Betriebsartenschalter_Schreibe(int32_t Sensor, BetriebsartenschalterWert Glied, int32_t Wert) {
  Schreibe(SensorBetriebsartenschalter_GetValueId, Sensor, Glied, Wert);
}
int32_t Volumenstrom_Lies(int32_t Sensor, VolumenstromWert Glied) {
  return Lies(SensorVolumenstrom_GetValueId, Sensor, Glied);
}
void Volumenstrom_Schreibe(int32_t Sensor, VolumenstromWert Glied, int32_t Wert) {
  Schreibe(SensorVolumenstrom_GetValueId, Sensor, Glied, Wert);
}
int32_t Druck_Lies(int32_t Sensor, DruckWert Glied) { return Lies(SensorDruck_GetValueId, Sensor, Glied); }
void Druck_Schreibe(int32_t Sensor, DruckWert Glied, int32_t Wert) {
  Schreibe(SensorDruck_GetValueId, Sensor, Glied, Wert);
}
int32_t Luftfeuchtigkeit_Lies(int32_t Sensor, LuftfeuchtigkeitWert Glied) {
  return Lies(SensorLuftfeuchtigkeit_GetValueId, Sensor, Glied);
}
void Luftfeuchtigkeit_Schreibe(int32_t Sensor, LuftfeuchtigkeitWert Glied, int32_t Wert) {
  Schreibe(SensorLuftfeuchtigkeit_GetValueId, Sensor, Glied, Wert);
}
int32_t Solltemperatur_Lies(int32_t Sensor, SolltemperaturWert Glied) {
  return Lies(SensorSolltemperatur_GetValueId, Sensor, Glied);
}
void Solltemperatur_Schreibe(int32_t Sensor, SolltemperaturWert Glied, int32_t Wert) {
  Schreibe(SensorSolltemperatur_GetValueId, Sensor, Glied, Wert);
}
int32_t Analog_Lies(int32_t Sensor, AnalogWert Glied) { return Lies(SensorGrundfosAnalog_GetValueId, Sensor, Glied); }
void Analog_Schreibe(int32_t Sensor, AnalogWert Glied, int32_t Wert) {
  Schreibe(SensorGrundfosAnalog_GetValueId, Sensor, Glied, Wert);
}
int32_t Modul_Lies(int32_t Modul, ModulWert Glied) { return Lies(Modul_GetValueId, Modul, Glied); }
void Modul_Schreibe(int32_t Modul, ModulWert Glied, int32_t Wert) { Schreibe(Modul_GetValueId, Modul, Glied, Wert); }
int32_t Rc_Lies(int32_t Raumgeraet, RcWert Glied) { return Lies(Rc_GetValueId, Raumgeraet, Glied); }
