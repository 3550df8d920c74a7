// What the bindings of the block classes share: the place of a setting, the
// unit the environment works in, a sensor read as the logic sees it, the
// post of a switched actuator, the fill of the °C/°F (K/°R) pairs of a
// parameter record from a table of (member, °C member, °F member), and what
// every group of numbered slots does alike: its object table, its count of
// free slots and the definition of the objects its slots hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "control/common/actuator_records.h"
#include "control/common/block_logic.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "values/named_values.h"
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

// ---- A group of numbered slots.

// A group's object table (`<Group>_GetObjekt`): entry n of 1..Slots holds
// slot n's records and value ids, built once by Build(entry, n) from the
// value table, whose places never move; the empty entry, all zero, answers
// for any other number.
template <typename Object, int32_t Slots>
class BlockObjectTable {
 public:
  template <typename Builder>
  explicit BlockObjectTable(Builder Build) {
    for (int32_t N = 1; N <= Slots; ++N) Build(Rows[static_cast<size_t>(N)], N);
  }
  const Object& operator[](int32_t N) const { return Rows[N >= 1 && N <= Slots ? static_cast<size_t>(N) : 0]; }

 private:
  std::array<Object, Slots + 1> Rows{};
};

// The object memory of slot N (1..Slots) in Memory[N - 1], for the object R
// names: a memory last used by another class or instance starts afresh, so
// a function put in a freed slot never inherits its predecessor's state.
// None for a slot outside 1..Slots.
template <typename Memory, size_t Slots>
void* BlockBinding_ObjectMemory(Memory (&Memories)[Slots], int32_t N, const ZccBlockReferenz* R) {
  if (R == nullptr || N < 1 || static_cast<size_t>(N) > Slots) return nullptr;
  Memory& S = Memories[N - 1];
  if (S.Klasse != R->Klasse || S.Instanz != R->Instanz) {
    S = Memory{};
    S.Klasse = R->Klasse;
    S.Instanz = R->Instanz;
  }
  return &S;
}

// Marks slot N as holding a new, unconfirmed function of the class and
// instance R names (its members NeueFunktion, Type and Nr).
template <typename Member>
void BlockBinding_MarkNewSlot(int32_t N, const ZccBlockReferenz* R, Member NeueFunktion, Member Type, Member Nr) {
  App_SetzeWert(Value_IdOf(N, NeueFunktion), 1, 0);
  App_SetzeWert(Value_IdOf(N, Type), R->Klasse, 0);
  App_SetzeWert(Value_IdOf(N, Nr), R->Instanz, 0);
}

// 1 while fewer than all of the slots 1..Slots are in use, a slot being in
// use while its member InUse (its Type or its Nr) is not 0.
template <int32_t Slots, typename Member>
int32_t BlockBinding_HasFreeSlot(Member InUse) {
  int32_t Used = 0;
  for (int32_t N = 1; N <= Slots; ++N) Used += Value_GetMember(N, InUse) != 0 ? 1 : 0;
  return Used < Slots ? 1 : 0;
}

// Defines the object of each slot 1..Slots whose member Type names one of
// the group's classes 1..Classes, with the instance its member Nr holds, and
// flags it new (1: defined, not processed until confirmed) while its member
// NeueFunktion is set. A slot of another type (stored by another release, or
// written raw) stays without object; so does one without its instance
// number (a Type written without adding the function), which the framework
// would refuse and report every second.
template <typename Member>
void BlockBinding_DefineSlotObjects(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t Classes, int32_t Slots,
                                    Member Type, Member Nr, Member NeueFunktion) {
  for (int32_t N = 1; N <= Slots; ++N) {
    const int32_t Typ = Value_GetMember(N, Type), Instanz = Value_GetMember(N, Nr);
    if (Typ < 1 || Typ > Classes || Instanz < 1) continue;
    if (Zcc_DefiniereBlockObjekt(Umgebung, Gruppe, Typ, N, Instanz) == 0) continue;
    if (Value_GetMember(N, NeueFunktion) != 0) Zcc_SetBlockObjektFlags(Umgebung, Gruppe, N, 1);
  }
}
