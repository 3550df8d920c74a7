#include "values/object_maps.h"

namespace {

bool InRange(const ObjectMap& Map, int32_t Number) {
  return Number >= Map.FirstNumber && Number <= Map.LastNumber;
}

}  // namespace

ValueId ObjectMap_GetValueId(const ObjectMap& Map, int32_t Number) {
  return InRange(Map, Number) ? Map.RootIds[Number - Map.FirstNumber] : 0;
}

const ObjectDataRecord* ObjectMap_GetDataRecord(const ObjectMap& Map, int32_t Number) {
  return InRange(Map, Number) ? Map.Records[Number - Map.FirstNumber] : nullptr;
}

int32_t ObjectMap_GetNumber(const ObjectMap& Map, ValueId Id) {
  int32_t Low = 0;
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
