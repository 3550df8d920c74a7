// The generated arrays behind the value table's lookups (core only).
#pragma once

#include <cstdint>

#include "values/object_maps.h"
#include "values/unit_values.h"
#include "values/value_table.h"

// Parallel arrays by table position, ids strictly ascending.
extern const uint32_t ValueTable_Count;
extern const ValueId ValueTable_Ids[];
// The table position of every id below the limit; 0xFFFF for none.
extern const uint32_t ValueTable_IdLimit;
extern const uint16_t ValueTable_PositionById[];
// The unit aliases' functions, by the index in their descriptors.
extern const ValueAliasFunction ValueTable_AliasFunctions[];
extern const ValueDescriptor ValueTable_Descriptors[];
// The names, each ending in a 0 byte, and where each begins.
extern const char ValueTable_NameText[];
extern const uint32_t ValueTable_NameOffsets[];
extern const uint32_t ValueTable_StorageKeys[];
// Table positions ordered by name (byte-wise, unsigned).
extern const uint16_t ValueTable_NameOrder[];
// The storage keys: how many, and a hash table of the positions that have one
// (mask + 1 slots, each a position + 1 or 0 for none; a key's search starts at
// the slot of its low bits and steps to the next until the key or a 0). A
// settings load looks up every key it reads.
extern const uint32_t ValueTable_KeyCount;
extern const uint32_t ValueTable_KeySlotMask;
extern const uint16_t ValueTable_KeySlots[];
// The data records that the group nodes' descriptors name.
extern const ObjectDataRecord ValueTable_Records[];

// The unit settings byte (holds the unit selectors).
extern uint8_t* const ValueTable_UnitSettingsByte;

// Names of the user interface, ascending by id (written by tools/gen_menus.py).
struct NamedIds {
  const uint32_t* Ids;
  // The names, each ending in a 0 byte, and where each begins.
  const char* Text;
  const uint32_t* Offsets;
  uint32_t Count;
  const char* Name(uint32_t Position) const { return Text + Offsets[Position]; }
};
extern const NamedIds ValueTable_ConditionNames;
extern const NamedIds ValueTable_MenuNames;
// The positions in ValueTable_MenuNames in byte-wise order of the names.
extern const uint16_t* const ValueTable_MenuPositionsByName;
