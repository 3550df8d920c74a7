#include "values/named_values.h"

#include "values/value_access.h"
#include "values/value_table_data.h"

int32_t Value_GetNumber(ValueId Id) {
  if (Id >= ValueTable_IdLimit) return 0;
  const uint16_t Position = ValueTable_PositionById[Id];
  if (Position == 0xFFFF) return 0;
  const ValueDescriptor* Descriptor = &ValueTable_Descriptors[Position];
  // Code reads some 1,800 values a second, nearly all of them plain
  // variables: those are read here, without the general path's alias,
  // computed-value and type checks. Anything else goes the general way.
  const uint16_t Type = Descriptor->Type;
  if (ValueType_IsNumber(Type)) {
    if (const uint8_t* Bytes = ValueStore_VariableAt(Descriptor->Target.Word)) return ValueStore_Read(Bytes, Type);
  }
  return Value_Get(Id, Descriptor, 1);
}
