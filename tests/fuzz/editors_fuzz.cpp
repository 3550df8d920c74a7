// The value editors of the menus fed with key sequences: on the real value
// table, an editor opened for a setting and driven by any keys (and ticks)
// leaves every setting of block 1 that changed inside its nominal range.
#include "fuzz/controller_checks.h"
#include "ui/anzeige.h"
#include "ui/menu_engine.h"
#include "ui/menu_queue.h"

namespace {

constexpr uint16_t Keys[] = {MENU_KEY_UP,       MENU_KEY_DOWN,       MENU_KEY_LEFT,        MENU_KEY_RIGHT,
                             MENU_KEY_OK,       MENU_KEY_BACK,       MENU_KEY_FORWARD,     MENU_KEY_BACKWARD,
                             MENU_KEY_SPECIAL_1, MENU_KEY_SPECIAL_2, MENU_KEY_COMBINATION, MENU_EVENT_TICK};

}  // namespace

// Bytes 0..1: which setting (an index among the numbers of block 1); then a
// key per byte.
ZVM_FUZZ_TARGET(editors) {
  fuzz::StartController();
  Menu_CreateQueue();
  const fuzz::Bytes Before = fuzz::SettingsBlock1();
  fuzz::Input In(Data, Size);
  const std::vector<uint16_t>& All = fuzz::NumberValues(true);
  ValueId Edited = All[In.U16() % All.size()];
  Menu_EnterMenu(MENU_ID_MAIN);
  Menu_DrainQueue();
  Anzeige_BearbeiteWert(Edited);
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
  fuzz::CheckChangedSettingsInRange(Before);
}

ZVM_FUZZ_SEEDS(editors) {
  // A few settings, each stepped up and down and confirmed (keys by index:
  // 0 up, 1 down, 2 left, 3 right, 4 ok, 5 back).
  return {{0, 0, 0, 0, 4, 4}, {10, 0, 1, 1, 1, 4, 4}, {100, 0, 3, 0, 3, 0, 4, 4, 4}, {200, 1, 0, 0, 0, 5},
          {44, 2, 2, 1, 4, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}};
}
