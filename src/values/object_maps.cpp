/*
 * Looks up objects in both directions: number to root id or data record by direct index, root id
 * to number by binary search over a sorted copy.
 */
#include "values/object_maps.h"

#include "values/value_table_data.h"

namespace {

bool InRange(const ObjectMap& Map, int32_t Number) {
  return Number >= Map.FirstNumber && Number <= Map.LastNumber;
}

}  // namespace

ValueId ObjectMap_GetValueId(const ObjectMap& Map, int32_t Number) {
  return InRange(Map, Number) ? Map.RootIds[Number - Map.FirstNumber] : 0;
}

const ObjectDataRecord* ObjectMap_GetDataRecord(const ObjectMap& Map, int32_t Number) {
  // Must precede the array access, which is valid only from FirstNumber to LastNumber.
  if (!InRange(Map, Number)) return nullptr;
  uint16_t Index = Map.Records[Number - Map.FirstNumber];
  return Index == 0xFFFF ? nullptr : &ValueTable_Records[Index];
}

int32_t ObjectMap_GetNumber(const ObjectMap& Map, ValueId Id) {
  int32_t Low = 0;
  // The signed cast turns an empty map into High = -1, so the loop is skipped.
  int32_t High = static_cast<int32_t>(Map.RootCount) - 1;
  while (Low <= High) {
    int32_t Middle = Low + (High - Low) / 2;
    if (Map.SortedRootIds[Middle] == Id) return Map.SortedNumbers[Middle];
    if (Id < Map.SortedRootIds[Middle]) {
      High = Middle - 1;
    } else {
      Low = Middle + 1;
    }
  }
  return -1;
}
