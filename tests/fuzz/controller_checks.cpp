#include "fuzz/controller_checks.h"

#include "fakehost/fake_host.h"
#include "values/value_access.h"
#include "values/value_info.h"
#include "values/value_store.h"

namespace fuzz {

namespace {

struct Setting {
  ValueId Id;
  const ValueDescriptor* D;
  size_t Offset;  // in settings block 1
};

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> All = [] {
    std::vector<Setting> Out;
    for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
      const ValueDescriptor* D = Value_FindDescriptor(Id);
      if (D == nullptr || !ValueType_IsNumber(D->Type) || ValueStore_GetBlock(D->Target.Variable()) != 1) continue;
      Out.push_back({Id, D, static_cast<size_t>(static_cast<const uint8_t*>(D->Target.Variable()) - ValueStoreBlock1)});
    }
    return Out;
  }();
  return All;
}

}  // namespace

const std::vector<uint16_t>& NumberValues(bool Block1Only) {
  static const auto Make = [](bool Only) {
    std::vector<uint16_t> Out;
    for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
      const ValueDescriptor* D = Value_FindDescriptor(Id);
      if (D == nullptr || !ValueType_IsNumber(D->Type)) continue;
      if (!Only || ValueStore_GetBlock(D->Target.Variable()) == 1) Out.push_back(Id);
    }
    return Out;
  };
  static const std::vector<uint16_t> All = Make(false), Block1 = Make(true);
  return Block1Only ? Block1 : All;
}

void StartController() {
  fakehost::components::SetStorageSizes({4096, 4096});
  fakehost::ResetAll();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsBlock2();
  ValueStore_CopyDefaultsVolatile();
}

Bytes SettingsBlock1() { return Bytes(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE); }

void CheckChangedSettingsInRange(const Bytes& Before) {
  if (std::memcmp(Before.data(), ValueStoreBlock1, Before.size()) == 0) return;
  for (const Setting& S : Settings()) {
    int32_t Now = Value_Get(S.Id, S.D, 0);
    if (Now == ValueStore_Read(Before.data() + S.Offset, S.D->Type)) continue;
    ValueInfo Info;
    ValueInfo_Clear(&Info);
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(S.Id, S.D, Now, &Info, 0);
    // A value that nothing describes has no range beyond its type.
    if (Info.Kind == 0) continue;
    FUZZ_CHECK(Now >= Info.NominalMin && Now <= Info.NominalMax);
  }
}

}  // namespace fuzz
