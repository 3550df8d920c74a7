// The weekly-timer editor on the controller's real menus and value table,
// key by key through the menu event queue: a timer edited by day groups, its
// windows drawn as bars on the day axis, the day and group choices, saving
// and deleting windows, and what lands in the stored record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/layer_hooks.h"
#include "app/timer_frame.h"
#include "control/common/weekly_timers.h"
#include "fakehost/fake_host.h"
#include "platform/host.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/wochenschaltuhr.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"
#include "values/value_store.h"

namespace {

using timerframe::Dark;
using timerframe::Runs;

namespace components = fakehost::components;

const ValueId CircuitTimer = Value_IdOf(1, Heizung_HeizkreisWert::SchaltuhrNr);
const ValueId CircuitOption = Value_IdOf(1, Heizung_HeizkreisWert::OSchaltuhr);

class WsuEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    App_InstallHooks();
    ASSERT_EQ(Display_Initialize(2, 128, 64), 0);
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
    Value_SetRawById(Id_Language, 1);  // English
    ASSERT_EQ(Anzeige_Initialisiere(), 0);
    Menu_DrainQueue();
    Menu_EnterMenu(MENU_ID_MAIN);
    Anzeige_SetBenutzerstufe(1);
    Menu_DrainQueue();
  }
  void TearDown() override {
    MenuDraw_ResetForTest();
    fakehost::ResetAll();
  }
  static void Press(uint16_t Key, int Times = 1) {
    for (int i = 0; i < Times; ++i) {
      Menu_PostEvent(Key, 0, 0);
      Menu_DrainQueue();
    }
  }
  // The texts of the current page's lines as drawn (label and value).
  static std::vector<std::string> Lines() {
    std::vector<std::string> Out;
    for (uint32_t i = 1; i < MenuEngine.VisibleCount; ++i) {
      const MenuItem* Item = MenuEngine.VisibleLines[i]->Item;
      TextLine[0] = 0;
      Text_AppendText(Item->Label);
      if (Item->LabelValueId != 0)
        Value_FormatById(Item->LabelValueId, Value_GetById(Item->LabelValueId), uint32_t{VALUE_FORMAT_APPEND} | VALUE_FORMAT_NUMBER);
      if (Item->ValueId != 0) {
        Text_AppendUtf8("=");
        Value_FormatById(Item->ValueId, Value_GetById(Item->ValueId), uint32_t{VALUE_FORMAT_APPEND} | VALUE_FORMAT_NUMBER);
      }
      std::string S;
      for (const uint16_t* c = TextLine; *c != 0; ++c) S += static_cast<char>(*c < 0x80 ? *c : '?');
      Out.push_back(S);
    }
    return Out;
  }
  static std::string Title() {
    const MenuItem* Item = MenuEngine.VisibleLines[0]->Item;
    TextLine[0] = 0;
    Text_AppendText(Item->Label);
    if (Item->LabelValueId != 0)
      Value_FormatById(Item->LabelValueId, Value_GetById(Item->LabelValueId), uint32_t{VALUE_FORMAT_APPEND} | VALUE_FORMAT_NUMBER);
    std::string S;
    for (const uint16_t* c = TextLine; *c != 0; ++c) S += static_cast<char>(*c < 0x80 ? *c : '?');
    return S;
  }
  // Moves the cursor to the line whose text starts with Text and presses OK.
  static void Choose(const std::string& Text) {
    const std::vector<std::string> L = Lines();
    for (size_t i = 0; i < L.size(); ++i) {
      if (L[i].rfind(Text, 0) != 0) continue;
      const int32_t Target = static_cast<int32_t>(i) + 1;
      while (MenuEngine.SelectedLine < Target) Press(MENU_KEY_DOWN);
      while (MenuEngine.SelectedLine > Target) Press(MENU_KEY_UP);
      Press(MENU_KEY_OK);
      return;
    }
    ADD_FAILURE() << "no line " << Text;
  }
  // A time in the number editor: a key starts on the hours (up and down,
  // nothing changed yet), Hours up, OK, Quarters up on the quarter hours,
  // OK marks a changed time, and a further OK sets it.
  static void EnterTime(int32_t Hours, int32_t Quarters) {
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
    Press(MENU_KEY_UP);
    Press(MENU_KEY_DOWN);
    Press(MENU_KEY_UP, Hours);
    Press(MENU_KEY_OK);
    Press(MENU_KEY_UP, Quarters);
    Press(MENU_KEY_OK);
    if (Menu_GetCurrentMenuId() == MENU_ID_EDIT_NUMBER) Press(MENU_KEY_OK);
  }
  static WsuSchaltuhr* Record(int32_t Nr) { return Wsu_GetDescriptor(Nr)->Schaltuhr; }
  // Heating circuit 1's timer (the default programme: 06:00-22:00 each day),
  // opened from its line as the circuit's page has it.
  static int32_t OpenCircuitTimer() {
    const int32_t Nr = Wsu_AllocateSchaltuhr(CircuitTimer);
    Value_SetRawById(CircuitTimer, Nr);
    const MenuItem Line{nullptr, 0, CircuitTimer, 0, CircuitTimer, nullptr};
    MenuCommands_ShowWochenschaltuhr(&Line);
    Menu_DrainQueue();
    return Nr;
  }
};

TEST_F(WsuEditorTest, WindowValuesPackAndShow) {
  struct Case {
    int32_t Start, End;
    uint32_t Packed;
    const char* Text;
  };
  const Case Cases[] = {
      {360, 1320, 360u | 1320u << 16, "06:00-22:00"},
      {0, 0, 0x05A00000u, "00:00-24:00"},  // the whole day, not no window
      {1200, 240, 1200u | 240u << 16, "20:00-04:00"},
      {-1, 600, 0, "--:-----:--"},  // an unset time packs to no window
  };
  for (const Case& C : Cases) {
    const uint32_t W = Menu_Wochenschaltuhr_PackeZeitfenster(C.Start, C.End);
    EXPECT_EQ(W, C.Packed) << C.Start;
    TextLine[0] = 0;
    Format_WsuZeitfenster(0, static_cast<int32_t>(W), 0);
    std::string S;
    for (const uint16_t* c = TextLine; *c != 0; ++c) S += static_cast<char>(*c);
    EXPECT_EQ(S, C.Text) << C.Start;
  }
  int32_t S = 0, E = 0;
  Menu_Wochenschaltuhr_EntpackeZeitfenster(0x05A00000u, &S, &E);
  EXPECT_EQ(S, 0);
  EXPECT_EQ(E, 0) << "an end of 1440 reads as 00:00";
  Menu_Wochenschaltuhr_EntpackeZeitfenster(0, &S, &E);
  EXPECT_EQ(S, -1);
  EXPECT_EQ(E, -1);
}

TEST_F(WsuEditorTest, BarsOnTheDayAxis) {
  auto Draw = [](std::initializer_list<uint32_t> Windows, int32_t Marked) {
    uint32_t W[6] = {};
    int i = 0;
    for (uint32_t V : Windows) W[i++] = V;
    Gfx_Clear();
    Anzeige_ZeichneWochenschaltuhrTag(W, Marked);
    Anzeige_GibBildAus();
  };
  Draw({Menu_Wochenschaltuhr_PackeZeitfenster(1200, 240)}, 0);
  EXPECT_EQ(Runs(18), "16-31 96-111") << "over midnight: two bars";
  EXPECT_EQ(Runs(23), "16-31 96-111");
  EXPECT_FALSE(Dark(16, 17));
  Draw({Menu_Wochenschaltuhr_PackeZeitfenster(0, 10)}, 0);
  EXPECT_EQ(Runs(18), "16-16") << "the end goes up to the next quarter hour";
  Draw({Menu_Wochenschaltuhr_PackeZeitfenster(0, 0), Menu_Wochenschaltuhr_PackeZeitfenster(600, 600)}, 0);
  EXPECT_EQ(Runs(20), "16-111") << "the whole day; a window that never holds has no bar";
  // The axis with its ticks and hour labels.
  EXPECT_EQ(Runs(24), "16-111");
  for (int32_t Hour : {0, 6, 12, 18}) {
    EXPECT_TRUE(Dark(16 + 4 * Hour, 28)) << Hour;
  }
  EXPECT_TRUE(Dark(20, 26));
  EXPECT_FALSE(Dark(20, 27));
  // The marked window is checkered: row offset and column offset odd.
  Draw({Menu_Wochenschaltuhr_PackeZeitfenster(360, 1320)}, 1);
  EXPECT_EQ(Runs(18), "40-103");
  EXPECT_FALSE(Dark(40, 19));  // 5 + 24
  EXPECT_TRUE(Dark(41, 19));
  EXPECT_TRUE(Dark(40, 20));
  EXPECT_FALSE(Dark(103, 22));  // 2 + 87
}

TEST_F(WsuEditorTest, EditingByDayGroupsThroughTheKeys) {
  const int32_t Nr = OpenCircuitTimer();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuUebersicht);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Day selection", "Mon-Sun", "Reset", "Back"}));

  // The group's view: its days as the heading, its window and its bar, the
  // window of the current line checkered.
  Choose("Mon-Sun");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Title(), "Mon-Sun");
  EXPECT_EQ(Lines()[0], "=06:00-22:00");
  EXPECT_EQ(Runs(18), "40-103");
  EXPECT_FALSE(Dark(40, 19));
  EXPECT_EQ(MenuEngine.Rows, 3u);
  Press(MENU_KEY_BACK);

  // A new group of Saturday and Sunday: Sa-So hides Mo-So, Saturday and
  // Sunday, but not Mo-Fr or the other days.
  Choose("Day selection");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuTageauswahl);
  Choose("Sat-Sun");
  std::vector<std::string> Names;
  for (const std::string& L : Lines()) Names.push_back(L.substr(0, L.find('=')));
  EXPECT_EQ(Names, (std::vector<std::string>{"Mon-Fri", "Sat-Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Continue",
                                             "Back"}));
  Choose("Continue");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Title(), "Sat,Sun");

  // Its window deleted (the question is answered yes), then a new one.
  Choose("=06:00-22:00");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuZeitfensteransicht);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Start=06:00", "Stop=22:00", "Save", "Delete", "Back"}));
  Choose("Delete");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Runs(18), "");
  EXPECT_EQ(Record(Nr)->Tag[5].Fenster[0][0], 0xFF);
  EXPECT_EQ(Record(Nr)->Tag[0].Fenster[0][0], 24) << "the other days keep theirs";

  Choose("New time frame");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuZeitfensteransicht);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Start=--:--", "Stop=--:--", "Back"}));
  Choose("Start");
  EnterTime(8, 2);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuZeitfensteransicht);
  Choose("Stop");
  EnterTime(12, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Start=08:30", "Stop=12:00", "Save", "Back"}));
  Choose("Save");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Press(MENU_KEY_OK);  // yes is preset
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Lines()[0], "=08:30-12:00");
  EXPECT_EQ(Runs(18), "50-63");
  for (int32_t Day : {5, 6}) {
    EXPECT_EQ(Record(Nr)->Tag[Day].Fenster[0][0], 34) << Day;
    EXPECT_EQ(Record(Nr)->Tag[Day].Fenster[0][1], 48) << Day;
  }
  EXPECT_EQ(Record(Nr)->Initialisiert & 1, 1);
  uint32_t Zeit = 9128 * 86400u + 5 * 86400u + 9 * 3600u;  // a Saturday 09:00
  EXPECT_EQ(Wsu_IstEingeschaltet(Record(Nr), Zeit), 2);
  Press(MENU_KEY_BACK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuUebersicht);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Day selection", "Mon-Fri", "Sat,Sun", "Reset", "Back"}));

  // Copy from: the group choice offers the other group with its bars; the
  // weekend takes its windows and the days form one group again.
  Choose("Sat,Sun");
  Choose("Copy from");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenauswahl);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Mon-Fri"}));
  EXPECT_EQ(Runs(18), "40-103");
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Lines()[0], "=06:00-22:00");
  Press(MENU_KEY_BACK);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Day selection", "Mon-Sun", "Reset", "Back"}));

  // Reset empties every day after a yes: no group is left.
  Choose("Reset");
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuUebersicht);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Day selection", "Reset", "Back"}));
  for (const WsuTagesprogramm& Day : Record(Nr)->Tag) EXPECT_EQ(Day.Fenster[0][0], 0xFF);
  Press(MENU_KEY_BACK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

TEST_F(WsuEditorTest, AWholeDayAndSixWindows) {
  const int32_t Nr = OpenCircuitTimer();
  Choose("Mon-Sun");
  // 00:00-00:00 is the whole day, not no window.
  Choose("=06:00-22:00");
  Choose("Start");
  EnterTime(18, 0);  // 06:00 + 18 h wraps round to 00:00
  Choose("Stop");
  EnterTime(2, 0);  // 22:00 + 2 h: 00:00
  EXPECT_EQ(Lines()[0], "Start=00:00");
  EXPECT_EQ(Lines()[1], "Stop=00:00");
  Choose("Save");
  Press(MENU_KEY_OK);
  EXPECT_EQ(Lines()[0], "=00:00-24:00");
  EXPECT_EQ(Runs(18), "16-111");
  EXPECT_EQ(Record(Nr)->Tag[3].Fenster[0][0], 0);
  EXPECT_EQ(Record(Nr)->Tag[3].Fenster[0][1], 0);
  EXPECT_EQ(Wsu_IstEingeschaltet(Record(Nr), 9128 * 86400u + 3 * 86400u + 23 * 3600u), 2);
  // Five more windows; a new one sorts into its place and after the sixth
  // no new one is offered.
  for (int32_t Hour = 1; Hour <= 5; ++Hour) {
    Choose("New time frame");
    Choose("Start");
    EnterTime(6 - Hour, 0);
    Choose("Stop");
    EnterTime(7 - Hour, 0);
    Choose("Save");
    Press(MENU_KEY_OK);
  }
  std::vector<std::string> L = Lines();
  EXPECT_EQ(L[0], "=01:00-02:00") << "sorted by end";
  EXPECT_EQ(L[4], "=05:00-06:00");
  EXPECT_EQ(L[5], "=00:00-24:00") << "the whole day ends last";
  for (const std::string& Line : L) EXPECT_NE(Line, "New time frame");
  MenuCommands_WsuGruppenansicht_NeuesZeitfenster(nullptr);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht) << "nothing happens with six windows";
}

TEST_F(WsuEditorTest, TheOutOfTimersPageAndTheHeading) {
  // Every timer taken: the option line opens the message page.
  for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) Record(Nr)->Belegt = 1;
  const MenuItem Option{nullptr, 0, 0, CircuitOption, CircuitTimer, nullptr};
  MenuCommands_ToggleWochenschaltuhrOption(&Option);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_OutOfWochenschaltuhren);
  EXPECT_EQ(Title(), "Timer");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ATTENTION! All", "timers", "occupied"}));
  Press(MENU_KEY_BACK);
  // Without a heading on the page the editor heads with "Weekly timer".
  Record(3)->Belegt = 1;
  Value_SetRawById(CircuitTimer, 3);
  const MenuItem Line{nullptr, 0, 0, 0, CircuitTimer, nullptr};
  MenuCommands_ShowWochenschaltuhr(&Line);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuUebersicht);
  EXPECT_EQ(Menu_Wochenschaltuhr_GetNummer(), 3);
  EXPECT_EQ(Title(), "Weekly timer");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Day selection", "Reset", "Back"})) << "an empty timer";
}

// Opened from a function's page, the overview heads with that page's title:
// the function's name and its number, not the number alone.
TEST_F(WsuEditorTest, TheOverviewHeadsWithTheTitleOfThePageItCameFrom) {
  Menu_OpenMenu(MENU_Anlage_Wf1_Mischer);
  Menu_DrainQueue();
  const std::string PageTitle = Title();
  ASSERT_EQ(PageTitle.rfind("Mixer", 0), 0u) << PageTitle;
  Record(4)->Belegt = 1;
  Value_SetRawById(CircuitTimer, 4);
  const MenuItem Line{nullptr, 0, 0, 0, CircuitTimer, nullptr};
  MenuCommands_ShowWochenschaltuhr(&Line);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuUebersicht);
  EXPECT_EQ(Title(), PageTitle);
}

}  // namespace
