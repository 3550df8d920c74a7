#include "fuzz/controller_checks.h"

#include "fakehost/fake_host.h"
#include "values/named_values.h"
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

// Kinds whose values are function ids: the function's number in the low
// byte, which the kind's range describes, its instance in the high byte.
constexpr uint16_t KIND_AKTOR_FUNKTION = 5;
constexpr uint16_t KIND_SENSOR_FUNKTION = 176;
constexpr uint16_t KIND_SENSOR_NR = 188;

// Whether Now is a form that the controller's own set-up stores in the
// setting although it lies outside the range the editors offer. A range is
// what a user may choose, not all a setting holds: creating a function
// writes its function ids and its instance number, a heat demand gives the
// signal output it drives the minimum speed 1, so that its signal is not
// raised to the editors' 20 %, and presets name sensors the editors do not.
bool StoredBySetUp(const Setting& S, const ValueInfo& Info, int32_t Now) {
  // A number whose range is one point has none: the editors do not step it
  // (an object's instance number, a mask, an offset).
  if (Info.NominalMin == Info.NominalMax) return true;
  // The presets name the bus's remote sensor, the last sensor slot, which
  // the editors of sensor numbers do not offer.
  if (Info.Kind == KIND_SENSOR_NR) return Now == Sensor_LastNumber;
  if (Info.Kind == KIND_AKTOR_FUNKTION || Info.Kind == KIND_SENSOR_FUNKTION) {
    const int32_t Function = Now & 0xFF;
    return Now >= 0 && Now <= 0xFFFF && Function >= Info.NominalMin && Function <= Info.NominalMax;
  }
  // A demand's output keeps the 1 when the demand is written elsewhere, and
  // a peer writing a configuration back may write the speed before the
  // demand: any output may hold it.
  if (Now == 1) {
    for (int32_t Output = Ausgang_FirstNumber; Output <= Ausgang_LastNumber; ++Output) {
      if (S.Id == Value_IdOf(Output, AusgangWert::MinDrehzahl)) return true;
    }
  }
  return false;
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
  auto Changed = [&](const Setting& S) {
    return Value_Get(S.Id, S.D, 0) != ValueStore_Read(Before.data() + S.Offset, S.D->Type);
  };
  // A new scheme or system number writes its preset: its values pass the
  // same check (the presets store only the forms above beyond the ranges).
  for (const Setting& S : Settings()) {
    if (!Changed(S)) continue;
    int32_t Now = Value_Get(S.Id, S.D, 0);
    ValueInfo Info;
    ValueInfo_Clear(&Info);
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(S.Id, S.D, Now, &Info, 0);
    // A value that nothing describes has no range beyond its type.
    if (Info.Kind == 0) continue;
    if ((Now < Info.NominalMin || Now > Info.NominalMax) && !StoredBySetUp(S, Info, Now)) {
      std::fprintf(stderr, "value %u is %d, outside %d..%d\n", static_cast<unsigned>(S.Id), static_cast<int>(Now),
                   static_cast<int>(Info.NominalMin), static_cast<int>(Info.NominalMax));
      FUZZ_CHECK(!"a setting changed to a value outside its range");
    }
  }
}

}  // namespace fuzz
