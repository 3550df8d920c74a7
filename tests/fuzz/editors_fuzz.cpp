// The menus' editors fed with key sequences on the real menus and value
// table: a value editor opened for any setting, or the weekly-timer editor
// opened on a heating circuit's timer, driven by any keys (and ticks). Every
// setting of block 1 that changed is inside its nominal range, and every
// time the timer editor stored is a quarter hour of the day or empty, both
// ends of a window alike.
#include "control/common/weekly_timers.h"
#include "fuzz/controller_checks.h"
#include "platform/components.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/wochenschaltuhr.h"
#include "ui/user_interface.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr uint16_t Keys[] = {MENU_KEY_UP,       MENU_KEY_DOWN,       MENU_KEY_LEFT,        MENU_KEY_RIGHT,
                             MENU_KEY_OK,       MENU_KEY_BACK,       MENU_KEY_FORWARD,     MENU_KEY_BACKWARD,
                             MENU_KEY_SPECIAL_1, MENU_KEY_SPECIAL_2, MENU_KEY_COMBINATION, MENU_EVENT_TICK};

// The stored times of a timer: quarter hours 0..96 or empty, a window's two
// ends both set or both empty.
void CheckTimer(int32_t Nr) {
  const WsuDescriptor* D = Wsu_GetDescriptor(Nr);
  FUZZ_CHECK(D != nullptr);
  for (const WsuTagesprogramm& Day : D->Schaltuhr->Tag) {
    for (const auto& Window : Day.Fenster) {
      for (uint8_t Step : Window) FUZZ_CHECK(Step == WSU_LEER || Step <= 24 * 60 / WSU_MINUTEN_PRO_SCHRITT);
      FUZZ_CHECK((Window[0] == WSU_LEER) == (Window[1] == WSU_LEER));
    }
  }
}

}  // namespace

// Byte 0 bit 0: the weekly-timer editor (set) or a value editor; for a value
// editor bytes 1..2 pick the setting (an index among the numbers of block
// 1). Then a key per byte.
ZVM_FUZZ_TARGET(editors) {
  fuzz::StartController();
  FUZZ_CHECK(Display_Initialize(2, 128, 64) == 0);
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
  FUZZ_CHECK(Anzeige_Initialisiere() == 0);
  Menu_DrainQueue();
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  Menu_DrainQueue();
  fuzz::Input In(Data, Size);
  bool Timer = In.Byte() & 1;
  int32_t Nr = 0;
  if (Timer) {
    // Heating circuit 1's timer, opened from its line as the circuit's page
    // has it.
    const ValueId Owner = Value_IdOf(1, Heizung_HeizkreisWert::SchaltuhrNr);
    Nr = Wsu_AllocateSchaltuhr(Owner);
    FUZZ_CHECK(Nr > 0);
    Value_SetRawById(Owner, Nr);
    const MenuItem Line{nullptr, 0, Owner, 0, Owner, nullptr};
    MenuCommands_ShowWochenschaltuhr(&Line);
  }
  const fuzz::Bytes Before = fuzz::SettingsBlock1();
  if (!Timer) {
    const std::vector<uint16_t>& All = fuzz::NumberValues(true);
    Anzeige_BearbeiteWert(All[In.U16() % All.size()]);
  }
  Menu_DrainQueue();
  for (int n = 0; n < 96 && !In.Empty(); ++n) {
    uint16_t Key = Keys[In.Byte() % (sizeof Keys / sizeof Keys[0])];
    if (Key == MENU_EVENT_TICK) {
      Menu_Tick();
    } else {
      Menu_PostEvent(Key, 0, 0);
    }
    Menu_DrainQueue();
  }
  fuzz::CheckChangedSettingsInRange(Before);
  if (Timer) CheckTimer(Nr);
}

ZVM_FUZZ_SEEDS(editors) {
  // Value editors on a few settings, stepped and confirmed; the timer
  // editor: a group chosen, a window's start and end stepped and saved, a
  // window deleted (keys by index: 0 up, 1 down, 2 left, 3 right, 4 ok,
  // 5 back, 11 a tick).
  return {{0, 0, 0, 0, 4, 4},
          {0, 10, 0, 1, 1, 1, 4, 4},
          {0, 100, 0, 3, 0, 3, 0, 4, 4, 4},
          {0, 44, 2, 2, 1, 4, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
          {1, 4, 4, 4, 0, 0, 4, 0, 0, 0, 4, 4, 1, 4, 4, 4, 5, 5},
          {1, 4, 1, 4, 4, 1, 1, 1, 4, 4, 4, 5, 5, 5},
          {1, 1, 1, 4, 1, 1, 4, 4, 4, 0, 4, 4, 5}};
}
