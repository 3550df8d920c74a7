// The value editors of the menus fed with key sequences: on the real value
// table, an editor opened for a setting and driven by any keys (and ticks)
// leaves every setting of block 1 that changed inside its nominal range.
#include "fakehost/fake_host.h"
#include "fuzz/fuzz_target.h"
#include "ui/anzeige.h"
#include "ui/menu_engine.h"
#include "ui/menu_queue.h"
#include "values/value_access.h"
#include "values/value_info.h"
#include "values/value_store.h"

namespace {

struct Setting {
  ValueId Id;
  const ValueDescriptor* D;
  int32_t Default;
};

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> All = [] {
    std::vector<Setting> Out;
    for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
      const ValueDescriptor* D = Value_FindDescriptor(Id);
      if (D == nullptr || !ValueType_IsNumber(D->Type) || ValueStore_GetBlock(D->Target.Variable) != 1) continue;
      Out.push_back({Id, D, Value_Get(Id, D, 0)});
    }
    return Out;
  }();
  return All;
}

constexpr uint16_t Keys[] = {MENU_KEY_UP,       MENU_KEY_DOWN,       MENU_KEY_LEFT,        MENU_KEY_RIGHT,
                             MENU_KEY_OK,       MENU_KEY_BACK,       MENU_KEY_FORWARD,     MENU_KEY_BACKWARD,
                             MENU_KEY_SPECIAL_1, MENU_KEY_SPECIAL_2, MENU_KEY_COMBINATION, MENU_EVENT_TICK};

}  // namespace

// Bytes 0..1: which setting (an index among the numbers of block 1); then a
// key per byte.
ZVM_FUZZ_TARGET(editors) {
  fakehost::components::SetStorageSizes({4096, 4096});
  fakehost::ResetAll();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsBlock2();
  ValueStore_CopyDefaultsVolatile();
  Menu_CreateQueue();
  const std::vector<Setting>& All = Settings();
  fuzz::Input In(Data, Size);
  const Setting& Edited = All[In.U16() % All.size()];
  Menu_EnterMenu(MENU_ID_MAIN);
  Menu_DrainQueue();
  Anzeige_BearbeiteWert(Edited.Id);
  Menu_DrainQueue();
  for (int n = 0; n < 64 && !In.Empty(); ++n) {
    uint16_t Key = Keys[In.Byte() % (sizeof Keys / sizeof Keys[0])];
    if (Key == MENU_EVENT_TICK) {
      Menu_Tick();
    } else {
      Menu_PostEvent(Key, 0, 0);
    }
    Menu_DrainQueue();
  }
  for (const Setting& S : All) {
    int32_t Now = Value_Get(S.Id, S.D, 0);
    if (Now == S.Default) continue;
    ValueInfo Info;
    ValueInfo_Clear(&Info);
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(S.Id, S.D, Now, &Info, 0);
    if (Info.Kind == 0) continue;
    FUZZ_CHECK(Now >= Info.NominalMin && Now <= Info.NominalMax);
  }
}

ZVM_FUZZ_SEEDS(editors) {
  // A few settings, each stepped up and down and confirmed (keys by index:
  // 0 up, 1 down, 2 left, 3 right, 4 ok, 5 back).
  return {{0, 0, 0, 0, 4, 4}, {10, 0, 1, 1, 1, 4, 4}, {100, 0, 3, 0, 3, 0, 4, 4, 4}, {200, 1, 0, 0, 0, 5},
          {44, 2, 2, 1, 4, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}};
}
