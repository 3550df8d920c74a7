/*
 * Turns a name pattern and a number into a value id and reads or writes through it, with id 0
 * standing for a failed lookup.
 */
#include "core/named_values.h"

#include <cstdio>

#include "core/value_access.h"

ValueId Value_IdByPattern(const char* Pattern, int32_t Number) {
  char Name[96];
  int Length = std::snprintf(Name, sizeof Name, Pattern, static_cast<int>(Number));
  // snprintf returns the full length, so 96 or more means a cut-off name.
  if (Length < 0 || Length >= static_cast<int>(sizeof Name)) return 0;
  return Value_FindIdByName(Name);
}

int32_t Value_GetNumber(ValueId Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  return Descriptor != nullptr ? Value_Get(Id, Descriptor, 1) : 0;
}

int32_t Value_GetByPattern(const char* Pattern, int32_t Number) {
  return Value_GetNumber(Value_IdByPattern(Pattern, Number));
}

void Value_SetByPattern(const char* Pattern, int32_t Number, int32_t Value) {
  Value_SetRawById(Value_IdByPattern(Pattern, Number), Value);
}
