/*
 * Counts what a walk over settings buffers meets, with a bit per id to tell first sightings from
 * repeats, and counts the values a whole export holds. RedundantStorage_StartTally must run before
 * each walk, or old bits count as repeats.
 */
#include "storage/settings_tally.h"

#include <cstring>

#include "storage/reds_internal.h"
#include "values/value_access.h"

namespace {

// Sets the id's bit; whether it was set before.
bool Mark(uint8_t* Bits, ValueId Id) {
  // Id 10 lands in byte 1 (10 >> 3), bit 2 (10 & 7).
  const auto Bit = static_cast<uint8_t>(1u << (Id & 7));
  const bool Before = (Bits[Id >> 3] & Bit) != 0;
  Bits[Id >> 3] |= Bit;
  return Before;
}

}  // namespace

void RedundantStorage_StartTally(RedsSettingsTally* Tally) {
  if (Tally == nullptr) return;
  std::memset(Tally->Met, 0, sizeof Tally->Met);
  std::memset(Tally->Applied, 0, sizeof Tally->Applied);
  Tally->Count = RedsSettingsCount{};
}

void RedundantStorage_TallyValue(ValueId Id, bool Applied, void* Context) {
  auto* T = static_cast<RedsSettingsTally*>(Context);
  if (T == nullptr) return;
  if (Id == 0) {
    ++T->Count.Unreadable;
    return;
  }
  // An id applied three times gives Repeated 2 but Applied 1, so Applied counts distinct settings.
  if (Mark(T->Met, Id)) ++T->Count.Repeated;
  if (!Applied) {
    ++T->Count.Skipped;
  } else if (!Mark(T->Applied, Id)) {
    ++T->Count.Applied;
  }
}

bool RedundantStorage_IsExportedValue(const RedsState* State, ValueId Id) {
  if (State == nullptr || State->Descriptor == nullptr) return false;
  const ValueDescriptor* Descriptor = Reds_FindStoredValue(State, Id);
  if (Descriptor == nullptr) return false;
  if (!ValueType_IsNumber(Descriptor->Type) && !ValueType_IsByteBlock(Descriptor->Type)) return false;
  return State->Descriptor->KeyOfId(Id) != 0;
}

int32_t RedundantStorage_CountExportedValues(const RedsState* State) {
  if (State == nullptr || State->Descriptor == nullptr) return 0;
  int32_t Count = 0;
  // Id 0 both starts the walk and ends it, so it is never counted.
  for (ValueId Id = State->Descriptor->NextId(0); Id != 0; Id = State->Descriptor->NextId(Id)) {
    if (RedundantStorage_IsExportedValue(State, Id)) ++Count;
  }
  return Count;
}
