// Object-number maps: for every numbered object (actuators, relays, signal
// outputs, sensors of each kind, room controllers, heat-quantity measurements,
// extension modules) its root value id, the number of a root id and the
// object's data record.
#pragma once

#include <cstdint>

#include "values/value_table.h"

// The object's parts in the value store: one per block in which the object
// has variables, in the order settings block 1, settings block 2, volatile
// block, the blocks without variables left out; unused slots null. Held as
// words of ValueStore_VariableAt.
struct ObjectDataRecord {
  uint32_t Words[3];
  uint8_t* Part(int32_t Index) const { return ValueStore_VariableAt(Words[Index]); }
};

// The maps of one object kind; the generated <Kind>_GetValueId, _GetNumber and
// _GetDataRecord functions forward to these.
struct ObjectMap {
  int32_t FirstNumber;
  int32_t LastNumber;
  const ValueId* RootIds;                   // by number - FirstNumber, 0 = none
  const uint16_t* Records;                  // by number - FirstNumber: in ValueTable_Records, 0xFFFF none
  const ValueId* SortedRootIds;             // ascending
  const uint8_t* SortedNumbers;             // number of each sorted root id
  uint32_t RootCount;
};

ValueId ObjectMap_GetValueId(const ObjectMap& Map, int32_t Number);
int32_t ObjectMap_GetNumber(const ObjectMap& Map, ValueId Id);
const ObjectDataRecord* ObjectMap_GetDataRecord(const ObjectMap& Map, int32_t Number);

#include "values/object_maps_gen.h"
