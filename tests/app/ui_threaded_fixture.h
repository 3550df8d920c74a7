// The user interface on the threaded fake host, driven through its buttons:
// a press on the host's button set goes through the 20 ms interrupt, the
// button state machine, the key mapping and the menu event queue to the
// screens on the event thread. The fixture runs the virtual time, presses
// buttons and reads what the screens drew.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/controller.h"
#include "app/test_support.h"
#include "fakehost/fake_host.h"
#include "framework/zcc_umgebung.h"
#include "platform/platform.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace uitest {

// Buttons by index.
enum : int32_t { Left = 0, Right = 1, Up = 2, Down = 3, Ok = 4, Back = 5, Function = 6 };

class ThreadedUiTest : public ::testing::Test {
 protected:
  // Starts the controller on the page table (null: the generated menus),
  // commissioned unless asked otherwise.
  void Start(const MenuDescriptor* Pages = nullptr, uint32_t Count = 0, bool Commissioned = true) {
    fakehost::ResetAll();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    if (Pages != nullptr) App_UsePagesForTest(Pages, Count);
    ASSERT_EQ(Controller_Run(), 0);
    if (Commissioned) Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
    NextSecond = fakehost::Now() + 1000000;
  }
  // Starts the controller of the given article, commissioned, the home
  // page's time-out off, and runs it past the start's settings lock.
  void StartArticle(int32_t Article) {
    fakehost::ResetAll();
    fakehost::components::SetArticleNumber(Article);
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Controller_Run(), 0);
    Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
    NextSecond = fakehost::Now() + 1000000;
    Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
    AfterSplash();
    Run(10000);
  }
  void TearDown() override {
    MenuDraw_ResetForTest();
    fakehost::threaded::Stop();
    fakehost::ResetAll();
  }

  // Runs the controller with its 20 ms interrupt and its second for the
  // given virtual time.
  static void Run(int64_t Milliseconds) {
    int64_t Start = fakehost::Now();
    int64_t End = Start + Milliseconds * 1000;
    for (int64_t t = 20; t <= Milliseconds; t += 20) {
      // The host's tick counter counts 20 ms per tick, as the Java host's.
      fakehost::threaded::At(Start + t * 1000, [] {
        fakehost::SetTicks(fakehost::Now() / 20000);
        Platform_OnTimer20ms();
      });
    }
    for (; NextSecond <= End; NextSecond += 1000000) {
      fakehost::threaded::At(NextSecond, [] { Platform_OnTimer1s(); });
    }
    fakehost::threaded::RunFor(Milliseconds * 1000);
  }
  static inline int64_t NextSecond = 0;
  // A press of the given length and then the given time released.
  static void Press(int32_t Button, int64_t HeldMs, int64_t ReleasedMs) {
    fakehost::components::SetButton(Button, true);
    Run(HeldMs);
    fakehost::components::SetButton(Button, false);
    Run(ReleasedMs);
  }
  // A short tap: the keys that repeat while held act once.
  static void Tap(int32_t Button) { Press(Button, 40, 100); }
  // Long enough for the long-press keys.
  static void Hold(int32_t Button) { Press(Button, 700, 100); }
  // The controller hands its environment to the user interface once a
  // second here; long idle stretches are run with extra hand-overs from an
  // interrupt, 5 ms apart, each of them one user-interface tick.
  static void IdleTicks(int32_t Ticks) {
    static ZccUmgebung Copy;
    std::memcpy(static_cast<void*>(&Copy), Anzeige_GetUmgebung(), sizeof Copy);
    int64_t Start = fakehost::Now();
    for (int32_t i = 1; i <= Ticks; ++i) {
      fakehost::threaded::At(Start + i * 5000, [] { Anzeige_UebernimmUmgebung(&Copy); });
    }
    fakehost::threaded::RunFor(int64_t{Ticks} * 5000 + 2500);
  }
  static void AfterSplash() {
    for (int i = 0; i < 2000 && Menu_GetCurrentMenuId() == 571; ++i) Run(20);
  }
  // The texts drawn since the log started, each followed by '|' (characters
  // beyond ASCII as '?').
  static std::string Drawn() {
    std::string Out;
    for (const MenuDrawCall& Call : Calls()) {
      if (Call.Kind != MENU_DRAW_TEXT) continue;
      Out += Ascii(Call.Text);
      Out += '|';
    }
    return Out;
  }
  static std::vector<MenuDrawCall> Calls() {
    const MenuDrawCall* Log = nullptr;
    uint32_t Count = MenuDraw_GetLogForTest(&Log);
    return std::vector<MenuDrawCall>(Log, Log + Count);
  }
  static std::string Ascii(const uint16_t* Text) {
    std::string Out;
    for (const uint16_t* c = Text; *c != 0; ++c) Out += static_cast<char>(*c < 0x80 ? *c : '?');
    return Out;
  }
  // The frame the current page draws now, as its draw log.
  static std::string Screen() {
    MenuDraw_StartLogForTest();
    // Asked for from an interrupt call, as the keys are.
    fakehost::threaded::At(fakehost::Now() + 1000, [] {
      Menu_RequestRedraw();
      Menu_PostEvent(0, 0, 0);
    });
    fakehost::threaded::RunFor(5000);
    return Drawn();
  }
  // Moves the selection onto the line whose German label starts with the
  // text (down from the first line); false when the page has none.
  static bool Select(const char* Label) {
    for (int i = 0; i < 40 && MenuEngine.SelectedLine > 1; ++i) Tap(Up);
    for (int i = 0; i < 60; ++i) {
      const MenuItem* Item = Menu_GetSelectedItem();
      if (Item != nullptr && Item->Label != nullptr && std::strncmp(Item->Label->Text[0], Label, std::strlen(Label)) == 0)
        return true;
      int32_t Before = MenuEngine.SelectedLine;
      Tap(Down);
      if (MenuEngine.SelectedLine == Before) return false;
    }
    return false;
  }
  // The draw call whose text is the given one, or null.
  static const MenuDrawCall* CallOf(const std::vector<MenuDrawCall>& Log, const std::string& Text) {
    for (const MenuDrawCall& Call : Log) {
      if (Call.Kind == MENU_DRAW_TEXT && Ascii(Call.Text) == Text) return &Call;
    }
    return nullptr;
  }
  static int32_t BitmapsOf(const std::vector<MenuDrawCall>& Log, const Bitmap* Image) {
    int32_t Count = 0;
    for (const MenuDrawCall& Call : Log) Count += Call.Kind == MENU_DRAW_BITMAP && Call.Image == Image ? 1 : 0;
    return Count;
  }
  // The stack's pages, bottom first, and the current one.
  static std::vector<uint16_t> Path() {
    std::vector<uint16_t> Ids;
    for (int32_t i = 0; i < MenuEngine.StackDepth; ++i) Ids.push_back(MenuEngine.Stack[i].MenuId);
    Ids.push_back(Menu_GetCurrentMenuId());
    return Ids;
  }
};

}  // namespace uitest
