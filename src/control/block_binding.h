// What the bindings of the block classes share: the place of a setting, the
// unit the environment works in, a sensor read as the logic sees it, the
// post of a switched actuator, and the fill of the °C/°F (K/°R) pairs of a
// parameter record from a table of (member, °C member, °F member).
#pragma once

#include <cstddef>
#include <cstdint>

#include "control/block_logic.h"
#include "framework/zcc_umgebung.h"
#include "values/value_table.h"

// The variable a value id names; null for an id without descriptor.
template <typename T>
T* BlockBinding_Variable(ValueId Id) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  return D != nullptr ? static_cast<T*>(D->Target.Variable()) : nullptr;
}

inline bool BlockBinding_IsFahrenheit(const ZccUmgebung* Umgebung) {
  return Umgebung->Einheit == ZCC_EINHEIT_FAHRENHEIT;
}

// The sensor linked under the link id; invalid for link 0 or a status
// other than 7.
SensorReading BlockBinding_ReadSensor(ZccUmgebung* Umgebung, uint16_t Verbindung);
// The request posted on input 1 of an actuator function; invalid for
// function 0 or when nothing was posted.
SensorReading BlockBinding_ReadRequest(ZccUmgebung* Umgebung, uint16_t Funktion);
// Posts 100 (on) or 0 on input 1 of an actuator function; nothing for
// function 0.
void BlockBinding_Switch(ZccUmgebung* Umgebung, uint16_t Funktion, bool Ein);

// One row of a unit table: the parameter record's field and the settings
// member it is read from in °C (or K) and in °F (or °R).
template <typename Record, typename Member>
struct UnitColumn {
  int32_t Record::*Field;
  Member Celsius;
  Member Fahrenheit;
};

// Reads every row's member of the environment's unit into its field;
// Read(member) gives the setting's number.
template <typename Record, typename Member, size_t N, typename Reader>
void BlockBinding_FillUnitColumns(Record& Target, const UnitColumn<Record, Member> (&Table)[N], bool Fahrenheit,
                                  Reader Read) {
  for (const UnitColumn<Record, Member>& Row : Table) Target.*Row.Field = Read(Fahrenheit ? Row.Fahrenheit : Row.Celsius);
}
