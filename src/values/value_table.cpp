/*
 * Translates between ids, names, storage keys and action addresses. An id goes through a direct
 * index to a table position, and that position selects the entry in each parallel array. Names are
 * found by halving search over an order array, storage keys by hash probing. The generated tables
 * are constant; only the action table is installed at run time, and until then MenuAction_GetName
 * finds nothing.
 */
#include "values/value_table.h"

#include <cstring>

#include "util/search.h"
#include "values/value_table_data.h"

namespace {

// Halving search over ascending entries; the position of Key or -1.
template <typename Less, typename Equal>
int32_t FindPosition(uint32_t Count, Less IsBelow, Equal IsEqual) {
  // With a Count of 0, High starts at -1 and the loop never runs. With 5 entries, position 2 is
  // tried first, then 0 and 1 or 3 and 4.
  int32_t Low = 0;
  int32_t High = static_cast<int32_t>(Count) - 1;
  while (Low <= High) {
    int32_t Middle = Low + (High - Low) / 2;
    if (IsEqual(Middle)) return Middle;
    // IsBelow tells whether the key sorts before the entry, not the reverse. Both predicates must
    // follow the array's own order, or entries are missed.
    if (IsBelow(Middle)) {
      High = Middle - 1;
    } else {
      Low = Middle + 1;
    }
  }
  return -1;
}

int32_t FindById(ValueId Id) {
  // The index array ends at the limit, so this test has to come before the access.
  if (Id >= ValueTable_IdLimit) return -1;
  uint16_t Position = ValueTable_PositionById[Id];
  return Position == 0xFFFF ? -1 : Position;
}

const char* NameAt(uint32_t Position) { return ValueTable_NameText + ValueTable_NameOffsets[Position]; }

// Byte-wise comparison as unsigned bytes (strcmp compares as unsigned char).
int CompareNames(const char* A, const char* B) { return std::strcmp(A, B); }

}  // namespace

const ValueDescriptor* Value_FindDescriptor(ValueId Id) {
  int32_t Position = FindById(Id);
  return Position < 0 ? nullptr : &ValueTable_Descriptors[Position];
}

ValueAliasFunction ValueTarget::Alias() const {
  // The word 0x04000002 selects alias function 2. The kind must match first, because the same low
  // bits are an offset or a record index under other kinds.
  return Word >> 24 == AliasKind ? ValueTable_AliasFunctions[Word & 0xFFFFFFu] : nullptr;
}

const ObjectDataRecord* ValueTarget::Record() const {
  return Word >> 24 == RecordKind ? &ValueTable_Records[Word & 0xFFFFFFu] : nullptr;
}

ValueId Value_GetNextId(ValueId Id) {
  // An unknown id gives -1 + 1 = 0, the first position, so a walk can start from id 0 and end when
  // 0 comes back.
  uint32_t Next = static_cast<uint32_t>(FindById(Id) + 1);
  return Next < ValueTable_Count ? ValueTable_Ids[Next] : 0;
}

ValueId Value_GetFirstIdFrom(ValueId Id) {
  // Searches the id array itself, because the direct index cannot tell which id follows a gap.
  int32_t Position = Zvm_Search_FindU16OrNext(ValueTable_Ids, static_cast<int32_t>(ValueTable_Count), Id);
  return Position < 0 ? 0 : ValueTable_Ids[Position];
}

const char* Value_GetName(ValueId Id) {
  int32_t Position = FindById(Id);
  return Position < 0 ? nullptr : NameAt(static_cast<uint32_t>(Position));
}

ValueId Value_FindIdByName(const char* Name) {
  if (Name == nullptr) return 0;
  // P is a rank in name order, not a table position; ValueTable_NameOrder converts it, here and
  // for the result.
  int32_t Found = FindPosition(
      ValueTable_Count,
      [Name](int32_t P) { return CompareNames(Name, NameAt(ValueTable_NameOrder[P])) < 0; },
      [Name](int32_t P) { return CompareNames(Name, NameAt(ValueTable_NameOrder[P])) == 0; });
  return Found < 0 ? 0 : ValueTable_Ids[ValueTable_NameOrder[Found]];
}

uint32_t Value_GetStorageKey(ValueId Id) {
  int32_t Position = FindById(Id);
  return Position < 0 ? 0 : ValueTable_StorageKeys[Position];
}

ValueId Value_FindIdByStorageKey(uint32_t Key) {
  // A stored key of 0 means that the value has none, so it identifies no value.
  if (Key == 0) return 0;
  // The table is at most half full: the search ends at a free slot.
  for (uint32_t Slot = Key & ValueTable_KeySlotMask;; Slot = (Slot + 1) & ValueTable_KeySlotMask) {
    // Different keys can share a start slot, so the full key is compared. With a mask of 7, keys 3
    // and 11 both start at slot 3, and the one placed second is found further on.
    uint32_t Entry = ValueTable_KeySlots[Slot];
    if (Entry == 0) return 0;
    if (ValueTable_StorageKeys[Entry - 1] == Key) return ValueTable_Ids[Entry - 1];
  }
}

uint32_t Value_GetCount() { return ValueTable_Count; }

namespace {

const char* FindNamedId(const NamedIds& Table, uint32_t Id) {
  int32_t Found = FindPosition(
      Table.Count, [&](int32_t P) { return Id < Table.Ids[P]; },
      [&](int32_t P) { return Id == Table.Ids[P]; });
  return Found < 0 ? nullptr : Table.Name(static_cast<uint32_t>(Found));
}

}  // namespace

const char* Bedingung_GetName(uint32_t ConditionId) {
  return FindNamedId(ValueTable_ConditionNames, ConditionId);
}

const char* Menu_GetName(uint32_t MenuId) { return FindNamedId(ValueTable_MenuNames, MenuId); }

int32_t Menu_FindIdByName(const char* Name) {
  if (Name == nullptr) return -1;
  const NamedIds& Menus = ValueTable_MenuNames;
  // Hides the file's own NameAt: this one takes a rank in menu name order.
  auto NameAt = [&](int32_t P) { return Menus.Name(ValueTable_MenuPositionsByName[P]); };
  int32_t Found = FindPosition(
      Menus.Count, [&](int32_t P) { return CompareNames(Name, NameAt(P)) < 0; },
      [&](int32_t P) { return CompareNames(Name, NameAt(P)) == 0; });
  return Found < 0 ? -1 : static_cast<int32_t>(Menus.Ids[ValueTable_MenuPositionsByName[Found]]);
}

namespace {

// The action table lives with the actions in the user interface, which
// installs it at start-up.
const MenuActionFunction* ActionTable = nullptr;
const char* const* ActionNames = nullptr;
uint32_t ActionCount = 0;

}  // namespace

// Only the pointers are kept, so both arrays must outlive their use and hold at least Count
// entries. Each call replaces the earlier table, and one null array removes it entirely.
void Value_InstallMenuActionNames(const MenuActionFunction* Actions, const char* const* Names, uint32_t Count) {
  bool Valid = Actions != nullptr && Names != nullptr;
  ActionTable = Valid ? Actions : nullptr;
  ActionNames = Valid ? Names : nullptr;
  ActionCount = Valid ? Count : 0;
}

const char* MenuAction_GetName(MenuActionFunction Action) {
  if (Action == nullptr) return nullptr;
  // Walks the table in order, so an action listed twice gets its first name.
  for (uint32_t i = 0; i < ActionCount; ++i) {
    if (ActionTable[i] == Action) return ActionNames[i];
  }
  return nullptr;
}
