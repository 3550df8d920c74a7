// The generated arrays behind the value table's lookups (core only).
#pragma once

#include <cstdint>

#include "values/object_maps.h"
#include "values/unit_values.h"
#include "values/value_table.h"

// Parallel arrays by table position, ids strictly ascending.
extern const uint32_t ValueTable_Count;
extern const ValueId ValueTable_Ids[];
extern const ValueDescriptor ValueTable_Descriptors[];
extern const char* const ValueTable_Names[];
extern const uint32_t ValueTable_StorageKeys[];
// Table positions ordered by name (byte-wise, unsigned) and by storage key.
extern const uint16_t ValueTable_NameOrder[];
extern const uint32_t ValueTable_KeyCount;
extern const uint16_t ValueTable_KeyOrder[];
// The data records that the group nodes' descriptors name.
extern const ObjectDataRecord ValueTable_Records[];

// The unit settings byte (holds the unit selectors).
extern uint8_t* const ValueTable_UnitSettingsByte;

// Names of the user interface, ascending by id (written by tools/gen_menus.py).
struct NamedIds {
  const uint32_t* Ids;
  const char* const* Names;
  uint32_t Count;
};
extern const NamedIds ValueTable_ConditionNames;
extern const NamedIds ValueTable_MenuNames;
// The menu names in byte-wise order with the menu id of each.
extern const char* const* const ValueTable_MenuNamesSorted;
extern const uint16_t* const ValueTable_MenuNamesSortedIds;
