/*
 * Resets the volatile values on every call and the two settings blocks and the clock on request,
 * writing the clock values straight to their variables.
 */
#include "core/settings_defaults.h"

#include <cstring>

#include "core/value_store.h"
#include "core/value_table.h"
#include "util/datetime.h"

namespace {

constexpr ValueId SystemdatumId = 73;
constexpr ValueId SystemzeitId = 75;
constexpr int16_t DefaultTimeOfDay = 721;  // 12:01 in minutes

// T must have the width of the variable behind Id: memcpy writes sizeof Value bytes without
// looking at the descriptor's type.
template <typename T>
void StoreVariable(ValueId Id, T Value) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  if (Descriptor == nullptr || Descriptor->Target.Variable == nullptr) return;
  std::memcpy(Descriptor->Target.Variable, &Value, sizeof Value);
}

}  // namespace

void Settings_LoadDefaults(int32_t Block1, int32_t Block2, int32_t Clock) {
  ValueStore_CopyDefaultsVolatile();
  if (Block1) ValueStore_CopyDefaultsBlock1();
  if (Block2) ValueStore_CopyDefaultsBlock2();
  if (Clock) {
    StoreVariable<int16_t>(SystemzeitId, DefaultTimeOfDay);
    StoreVariable<uint32_t>(SystemdatumId, Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0));
  }
}
