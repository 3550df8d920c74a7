// The value table: every parameter, measurement, status item and group of the
// controller is a value with a 16-bit id, a constant descriptor, a name and,
// when it is persisted, a 31-bit storage key. The table is generated from
// data/values at build time and never changes at run time.
#pragma once

#include <cstdint>

#include "values/value_store.h"

using ValueId = uint16_t;

struct ValueInfo;
struct ObjectDataRecord;
struct MenuItem;

// Fills a ValueInfo for the value (the callers use no result).
using ValueDescribeCallback = void (*)(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Appends the value's text to the shared text line.
using ValueFormatCallback = uint32_t (*)(ValueId Id, int32_t Value, uint32_t Flags);
// A unit alias: the id of the copy in the selected unit.
using ValueAliasFunction = ValueId (*)(ValueId Id);
// A menu action; only its address is used here.
using MenuActionFunction = void (*)(const MenuItem* Item);

// ValueType words.
enum : uint16_t {
  VALUE_TYPE_COMPUTED = 0,
  VALUE_TYPE_S8 = 7,
  VALUE_TYPE_U8 = 8,
  VALUE_TYPE_S16 = 15,
  VALUE_TYPE_U16 = 16,
  VALUE_TYPE_32 = 31,
  VALUE_TYPE_ALIAS = 0x1000,
  VALUE_TYPE_GROUP = 0x2000,
  VALUE_TYPE_RAW = 0x3000,   // plus the length in bytes
  VALUE_TYPE_BLOB = 0x4000,  // plus the length in bytes
  VALUE_TYPE_BIT0 = 0xFFFF,  // bit n of a byte is VALUE_TYPE_BIT0 - n
  VALUE_TYPE_BIT7 = 0xFFF8,
};

// Descriptor flags.
enum : uint16_t {
  VALUE_FLAG_NOTIFY = 0x0001,
};

inline bool ValueType_IsBit(uint16_t Type) { return Type >= VALUE_TYPE_BIT7; }
inline int ValueType_BitIndex(uint16_t Type) { return VALUE_TYPE_BIT0 - Type; }
// A type whose variable holds a number (8, 16 or 32 bits, or one bit).
inline bool ValueType_IsNumber(uint16_t Type) {
  return ValueType_IsBit(Type) || Type == VALUE_TYPE_S8 || Type == VALUE_TYPE_U8 || Type == VALUE_TYPE_S16 ||
         Type == VALUE_TYPE_U16 || Type == VALUE_TYPE_32;
}
// Whether Value fits the variable of a number type as it is (no bits lost);
// the 32-bit type takes any value.
inline bool ValueType_FitsNumber(uint16_t Type, int32_t Value) {
  if (ValueType_IsBit(Type)) return Value == 0 || Value == 1;
  switch (Type) {
    case VALUE_TYPE_S8:
      return Value >= -128 && Value <= 127;
    case VALUE_TYPE_U8:
      return Value >= 0 && Value <= 255;
    case VALUE_TYPE_S16:
      return Value >= -32768 && Value <= 32767;
    case VALUE_TYPE_U16:
      return Value >= 0 && Value <= 65535;
    default:
      return true;
  }
}
inline bool ValueType_IsByteBlock(uint16_t Type) {
  return (Type & 0xF000) == VALUE_TYPE_RAW || (Type & 0xF000) == VALUE_TYPE_BLOB;
}
inline uint32_t ValueType_ByteBlockLength(uint16_t Type) { return Type & 0x0FFF; }

// A variable in the value store as one word: the block in the top byte
// (1 settings block 1, 2 settings block 2, 3 the volatile block), the offset
// in the block below; null for any other word. The generated tables hold such
// words instead of pointers, so they are plain constant data that the
// library's loader need not relocate.
inline uint8_t* ValueStore_VariableAt(uint32_t Word) {
  uint32_t Offset = Word & 0xFFFFFFu;
  switch (Word >> 24) {
    case 1:
      return ValueStoreBlock1 + Offset;
    case 2:
      return ValueStoreBlock2 + Offset;
    case 3:
      return ValueStoreVolatile + Offset;
    default:
      return nullptr;
  }
}

// Where a value lives, by its type: the variable in the value store, the
// alias function of a unit alias, the data record of a group node; none for a
// computed value. One word: a variable as ValueStore_VariableAt reads it, or
// the kind in the top byte and the index in the kind's table below.
struct ValueTarget {
  uint32_t Word;

  enum : uint32_t { None = 0, Block1 = 1, Block2 = 2, Volatile = 3, AliasKind = 4, RecordKind = 5 };
  // Null unless the value has a variable.
  void* Variable() const { return ValueStore_VariableAt(Word); }
  // Null unless the value is a unit alias.
  ValueAliasFunction Alias() const;
  // Null unless the value is a group node.
  const ObjectDataRecord* Record() const;
};

struct ValueDescriptor {
  ValueTarget Target;
  uint16_t Type;
  uint16_t Flags;
  // The callbacks by slot in the tables the application installs
  // (Value_InstallCallbacks); 0: none.
  uint16_t DescribeSlot;
  uint16_t FormatSlot;
};

// The descriptor of a value, or null when the id does not exist.
const ValueDescriptor* Value_FindDescriptor(ValueId Id);
// The id after Id in ascending order; 0 after the last id; the first id for an
// id that does not exist (0 included).
ValueId Value_GetNextId(ValueId Id);
// The first id at or above Id in ascending order; 0 when there is none.
ValueId Value_GetFirstIdFrom(ValueId Id);
// The value's name, or null when the id does not exist.
const char* Value_GetName(ValueId Id);
// The id whose name equals Name byte for byte, or 0.
ValueId Value_FindIdByName(const char* Name);
// The value's storage key, or 0 when the id does not exist or has no key.
uint32_t Value_GetStorageKey(ValueId Id);
// The id that carries Key, or 0.
ValueId Value_FindIdByStorageKey(uint32_t Key);
// Number of values in the table.
uint32_t Value_GetCount();

// Names of the user interface's conditions, menus and menu actions.
const char* Bedingung_GetName(uint32_t ConditionId);
const char* Menu_GetName(uint32_t MenuId);
int32_t Menu_FindIdByName(const char* Name);
const char* MenuAction_GetName(MenuActionFunction Action);
// The table of menu actions and their names that MenuAction_GetName walks;
// null or 0 installs none.
void Value_InstallMenuActionNames(const MenuActionFunction* Actions, const char* const* Names, uint32_t Count);
