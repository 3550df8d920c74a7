#include "values/named_values.h"

#include "values/value_access.h"

int32_t Value_GetNumber(ValueId Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  return Descriptor != nullptr ? Value_Get(Id, Descriptor, 1) : 0;
}

