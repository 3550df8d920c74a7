// The user-interface frame on the controller's real value table, driven
// event by event: user levels and the editing rule, the operator-code page,
// the start-up screen's phases, the list header and scroll arrows, the
// dialogs and the commissioning wizard.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/layer_hooks.h"
#include "app/ui_test_pages.h"
#include "control/common/actuator_records.h"
#include "control/common/weekly_timers.h"
#include "fakehost/fake_host.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "storage/settings_storage.h"
#include "ui/fonts.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/wochenschaltuhr.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/settings.h"
#include "values/test_support.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/value_access.h"
#include "values/value_formats.h"
#include "values/value_store.h"
#include "util/datetime.h"
#include "values/value_table.h"
#include "values/value_table_data.h"

namespace {

namespace components = fakehost::components;
using uitest::EditLineValue;
using uitest::Text;

const SprachText Title = Text("Titel");
const SprachText Line = Text("Zeile");
const SprachText CodeText = Text("Bedienercode:");
const SprachText Done = Text("zurueck");

constexpr uint16_t CodePage = 20;
constexpr uint16_t LongPage = 21;
constexpr uint16_t HeadingsPage = 22;

uint16_t TopHeader() {
  const NamedIds& Names = ValueTable_ConditionNames;
  for (uint32_t i = 0; i < Names.Count; ++i) {
    if (std::string(Names.Name(i)) == "TopHeader") return static_cast<uint16_t>(Names.Ids[i]);
  }
  return 0;
}


const MenuItem TwoLines[] = {{&Title, 0, 0, 0, 0, nullptr}, {&Line, 0, 0, 0, 0, nullptr}};
const MenuItem FiveLines[] = {{&Title, 0, 0, 0, 0, nullptr}, {&Line, 0, 0, 0, 0, nullptr},
                              {&Line, 0, 0, 0, 0, nullptr},  {&Line, 0, 0, 0, 0, nullptr},
                              {&Line, 0, 0, 0, 0, nullptr},  {&Line, 0, 0, 0, 0, nullptr}};
// A heat-quantity status page: headings on lines 2 and 5.
const MenuItem HeadingItems[] = {
    {&Title, 0, 0, 0, 0, nullptr}, {&Line, 0, 0, 0, 0, nullptr}, {&Line, TopHeader(), 0, 0, 0, nullptr},
    {&Line, 0, 0, 0, 0, nullptr},  {&Line, 0, 0, 0, 0, nullptr}, {&Line, TopHeader(), 0, 0, 0, nullptr},
    {&Line, 0, 0, 0, 0, nullptr},  {&Line, 0, 0, 0, 0, nullptr}, {&Line, 0, 0, 0, 0, nullptr}};
const MenuItem CodeItems[] = {{&CodeText, 0, 0, Id_Bedienercode, 0, nullptr}};
const MenuItem WizardItems[] = {
    {&Title, 0, 0, 0, 0, nullptr},
    {&Line, 0, 0, Id_Urlaubsfunktion_Tage, 0, EditLineValue},
    {&Line, 0, 0, Id_InbetriebnahmeAbschliessen, 0, EditLineValue},
    {&Done, 0, 0, 0, 0, nullptr},
};

std::array<MenuDescriptor, MENU_PAGE_COUNT> Pages() {
  uitest::PageArray P = uitest::BasePages();
  P[MENU_ID_MAIN] = {TwoLines, 2, Anzeige_MenueSeitenHandler};
  P[MENU_ID_STATUS] = {TwoLines, 2, Anzeige_MenueSeitenHandler};
  P[LongPage] = {FiveLines, 6, Anzeige_MenueSeitenHandler};
  P[CodePage] = {CodeItems, 1, Anzeige_BedienercodeSeite};
  P[HeadingsPage] = {HeadingItems, 9, Anzeige_WmzStatusSeite};
  P[MENU_ID_CHIMNEY_SWEEP] = {TwoLines, 2, Anzeige_MenueSeitenHandler};
  P[MENU_ID_COMMISSIONING] = {WizardItems, 4, Anzeige_InbetriebnahmeSeite};
  P[MENU_ID_CONFIRM_SAVE] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_CONFIRM_DELETE] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_CONFIRM_UPDATE] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_UPDATE_FAILED] = {TwoLines, 2, Anzeige_MeldungsSeite};
  P[MENU_ID_EDIT_DATE_TIME] = {uitest::EditItems, 1, Anzeige_DatumZeitEditorSeite};
  P[MENU_ID_EDIT_DIGITWISE] = {uitest::EditItems, 1, Anzeige_ZiffernEditorSeite};
  P[MENU_ID_EDIT_SCHEMA] = {uitest::EditItems, 1, Anzeige_SchemaEditorSeite};
  P[MENU_ID_EDIT_SYSTEM_ID] = {uitest::EditItems, 1, Anzeige_SolarsystemEditorSeite};
  P[MENU_ID_EDIT_STATUS_LINK] = {uitest::EditItems, 1, Statusmenue_EditSeite};
  P[MENU_ID_EDIT_TIME] = {uitest::EditItems, 1, Anzeige_ZeitEditorSeite};
  P[MENU_ID_EDIT_DISPLAY_FACTOR] = {uitest::EditItems, 1, Anzeige_FaktorEditorSeite};
  P[MENU_ID_CONFIRM_START] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_CONFIRM_CANCEL] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_BUSY] = {TwoLines, 2, Anzeige_BeschaeftigtSeite};
  P[MENU_OutOfWochenschaltuhren] = {TwoLines, 2, Anzeige_MeldungsSeite};
  return P;
}

const std::array<MenuDescriptor, MENU_PAGE_COUNT> PageTable = Pages();

class UiFrameUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    App_InstallHooks();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    Menu_InstallPages(PageTable.data(), PageTable.size());
    Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
    ASSERT_EQ(Anzeige_Initialisiere(), 0);
    Drain();
  }
  void TearDown() override {
    MenuDraw_ResetForTest();
    fakehost::ResetAll();
  }
  static void Drain() { Menu_DrainQueue(); }
  static void Press(uint16_t Key, uint16_t Argument = 0) {
    Menu_PostEvent(Key, Argument, 0);
    Drain();
  }
  static void Ticks(int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
      Anzeige_Takt();
      Drain();
    }
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> Out;
    const MenuDrawCall* Calls = nullptr;
    uint32_t Count = MenuDraw_GetLogForTest(&Calls);
    for (uint32_t i = 0; i < Count; ++i) {
      std::string S;
      for (const uint16_t* c = Calls[i].Text; *c != 0; ++c) S += static_cast<char>(*c < 0x80 ? *c : '?');
      if (Calls[i].Kind == MENU_DRAW_TEXT) Out.push_back(S + "@" + std::to_string(Calls[i].X));
      if (Calls[i].Kind == MENU_DRAW_BITMAP) {
        if (Calls[i].Image == &Bmp_ScrollUp) Out.push_back("up");
        if (Calls[i].Image == &Bmp_ScrollDown) Out.push_back("down");
      }
    }
    return Out;
  }
  static bool Has(const std::vector<std::string>& List, const std::string& Item) {
    return std::find(List.begin(), List.end(), Item) != List.end();
  }
  static std::vector<std::string> DrawNow() {
    MenuDraw_StartLogForTest();
    Menu_Dispatch(MENU_EVENT_DRAW, 0, 0);
    return Texts();
  }
  // The x of every caret the last frame drew.
  static std::vector<int32_t> Carets() {
    std::vector<int32_t> Out;
    const MenuDrawCall* Calls = nullptr;
    uint32_t Count = MenuDraw_GetLogForTest(&Calls);
    for (uint32_t i = 0; i < Count; ++i) {
      if (Calls[i].Kind == MENU_DRAW_BITMAP && Calls[i].Image == &Bmp_EditCaret) Out.push_back(Calls[i].X);
    }
    return Out;
  }
  // The caret's x on each of the editor's fields in turn (one caret each),
  // OK after each field and the up key first on the fields in Ups.
  static std::vector<int32_t> CaretsThroughFields(int32_t Fields, std::initializer_list<int32_t> Ups = {}) {
    std::vector<int32_t> X;
    for (int32_t Field = 0; Field < Fields; ++Field) {
      DrawNow();
      std::vector<int32_t> C = Carets();
      EXPECT_EQ(C.size(), 1u) << Field;
      X.push_back(C.empty() ? -1 : C[0]);
      if (std::find(Ups.begin(), Ups.end(), Field) != Ups.end()) Press(MENU_KEY_UP);
      Press(MENU_KEY_OK);
    }
    return X;
  }
  static void EnterCode(int32_t Code) {
    Menu_OpenMenu(CodePage);
    for (int32_t Weight = 1000; Weight > 0; Weight /= 10) {
      for (int32_t i = 0; i < Code / Weight % 10; ++i) Press(MENU_KEY_UP);
      Press(MENU_KEY_OK);
    }
  }
};

TEST_F(UiFrameUnitTest, CodesGiveTheirLevels) {
  const struct {
    int16_t Code;
    int32_t Level;
  } Cases[] = {{7315, 4}, {9051, 3}, {9736, 3}, {8194, 2}, {7648, 2}, {9614, 2},
               {9843, 1}, {0, 0},    {1234, 0}, {-7315, 0}, {9999, 0}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(Menu_BenutzerstufeFuerCode(Case.Code), Case.Level) << Case.Code;
    int16_t Code = Case.Code;
    Value_SetRawById(Id_Bedienercode, Case.Code);
    Anzeige_PruefeBedienercode(&Code);
    EXPECT_EQ(Anzeige_GetBenutzerstufe(), Case.Level) << Case.Code;
    // A code that opens nothing is not kept.
    EXPECT_EQ(Value_GetById(Id_Bedienercode), Case.Level == 0 ? 0 : Case.Code) << Case.Code;
  }
}

// Clearing a stored code that opens nothing is a reported change of settings
// block 1: unreported, the storage's check of the settings in memory would
// fail and take the code back from storage.
TEST_F(UiFrameUnitTest, ClearedCodeIsReported) {
  static int Block1Reports;
  static const SettingsStorageHooks Recorder = {[](int32_t Block1, int32_t) { Block1Reports += Block1 != 0; },
                                                [](int32_t, int32_t) {}};
  Settings_InstallStorageHooks(&Recorder);
  for (int16_t Stored : {int16_t{1234}, int16_t{0}, int16_t{7315}}) {
    Block1Reports = 0;
    Value_SetRawById(Id_Bedienercode, Stored);
    int16_t Code = Stored;
    Anzeige_PruefeBedienercode(&Code);
    EXPECT_EQ(Block1Reports, Stored == 1234 ? 1 : 0) << Stored;
  }
  SettingsStorage_Install();
}

TEST_F(UiFrameUnitTest, WhatEachLevelMayEdit) {
  const struct {
    int32_t Level;
    uint16_t Id;
    uint32_t Editable;
  } Cases[] = {
      {0, Id_Language, 1},           {0, Id_Urlaubsfunktion_Tage, 1}, {0, 14279, 1}, {0, 18109, 1},
      {0, Id_Bedienercode, 0},       {1, Id_Bedienercode, 1},         {1, Id_Schema, 0},
      {2, Id_Schema, 1},             {1, Id_Solar_SystemId, 0},       {2, Id_Solar_SystemId, 1},
      {0, Id_Systemzeit, 1},         {0, Id_Relais_Alle_Handbetrieb, 1},
  };
  for (const auto& Case : Cases) {
    Anzeige_SetBenutzerstufe(Case.Level);
    ValueInfo Info;
    EXPECT_EQ(Anzeige_IstWertBearbeitbar(Case.Id, &Info), Case.Editable) << Case.Level << " " << Case.Id;
  }
}

TEST_F(UiFrameUnitTest, OperatorCodePageStoresOnlyAWholeCode) {
  Menu_EnterMenu(MENU_ID_MAIN);
  // The digits entered show as '*', the one being entered in the clear.
  Menu_OpenMenu(CodePage);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_UP);
  std::vector<std::string> Drawn = DrawNow();
  bool Masked = std::any_of(Drawn.begin(), Drawn.end(), [](const std::string& S) { return S.rfind("*200@", 0) == 0; });
  EXPECT_TRUE(Masked) << ::testing::PrintToString(Drawn);
  // Back after two digits stores nothing.
  Press(MENU_KEY_BACK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 0);
  // Eleven ticks without a key leave the page without storing.
  Menu_OpenMenu(CodePage);
  Press(MENU_KEY_DOWN);
  Ticks(10);
  EXPECT_EQ(Menu_GetCurrentMenuId(), CodePage);
  Ticks(1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
  // The fourth OK stores the code and sets the level.
  EnterCode(8194);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 8194);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 2);
  // A wrong code drops the level and clears the code.
  EnterCode(1111);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 0);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
}

TEST_F(UiFrameUnitTest, CodeTimesOutOnlyOnceCommissioned) {
  Menu_EnterMenu(MENU_ID_MAIN);
  EnterCode(9051);
  ASSERT_EQ(Anzeige_GetBenutzerstufe(), 3);
  Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  // A key at tick 1799 starts the count again.
  for (int i = 0; i < 1799; ++i) Anzeige_Takt();
  Menu_DrainQueue();
  Press(MENU_KEY_DOWN);
  for (int i = 0; i < 1799; ++i) Anzeige_Takt();
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 3);
  Anzeige_Takt();
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 0);
  // Not commissioned, or the trade-fair setting: the level stays.
  const struct {
    int32_t Commissioned;
    int32_t FairReset;
  } Cases[] = {{0, 0}, {1, 1}};
  for (const auto& Case : Cases) {
    Anzeige_SetBenutzerstufe(2);
    Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, Case.Commissioned);
    Value_SetRawById(Id_MesseModus_BedienercodeReset, Case.FairReset);
    for (int i = 0; i < 2000; ++i) Anzeige_Takt();
    Menu_DrainQueue();
    EXPECT_EQ(Anzeige_GetBenutzerstufe(), 2) << Case.Commissioned;
  }
}

TEST_F(UiFrameUnitTest, SplashPhasesAndWhereItLeadsTo) {
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_SPLASH);
  // Phase 0 already shows the version line (no partner edition here).
  EXPECT_TRUE(Has(DrawNow(), "Version 1.00@" + std::to_string(64 - Font_TextWidthUtf8("Version 1.00", &Font_Medium) / 2)));
  Ticks(2);
  EXPECT_EQ(Anzeige_GetStartPhase(), 0);
  Ticks(1);
  EXPECT_EQ(Anzeige_GetStartPhase(), 1);
  // A short hold of the down button changes nothing; a longer one shows the
  // build identifier and starts the count again.
  Menu_PostEvent(MENU_KEY_DOWN, 3, 100);
  Drain();
  EXPECT_EQ(Anzeige_GetStartPhase(), 1);
  Menu_PostEvent(MENU_KEY_DOWN, 3, 150);
  Drain();
  EXPECT_EQ(Anzeige_GetStartPhase(), 2);
  Ticks(5);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_SPLASH);
  Ticks(1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(MenuEngine.StackDepth, 0);
  // Not commissioned: the wizard on top of the main menu, at level 2.
  Menu_EnterMenu(MENU_ID_SPLASH);
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 0);
  Anzeige_SetBenutzerstufe(0);
  Ticks(6);
  // The wizard has opened the editor of its first line at once.
  EXPECT_TRUE(Menu_IsMenuOnStack(MENU_ID_COMMISSIONING));
  EXPECT_TRUE(Menu_IsMenuOnStack(MENU_ID_MAIN));
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 2);
  // Up and OK together on the start screen open the production test over the main menu.
  Menu_ResetEngineForTest();
  Menu_EnterMenu(MENU_ID_SPLASH);
  Press(MENU_KEY_COMBINATION);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Produktionstest_Ostrak);
  EXPECT_TRUE(Menu_IsMenuOnStack(MENU_ID_MAIN));
}

TEST_F(UiFrameUnitTest, APartnerEditionShowsItsNameFirstAndTheCombinationKeyLeavesAtOnce) {
  Edition_ResetForTest();
  components::SetArticleNumber(10386250);
  ASSERT_STREQ(Edition_GetDisplayName(), "Lumbrixol GD");
  Menu_EnterMenu(MENU_ID_SPLASH);
  const std::string Name = "Lumbrixol GD@" + std::to_string(64 - Font_TextWidthUtf8("Lumbrixol GD", &Font_Medium) / 2);
  EXPECT_TRUE(Has(DrawNow(), Name));
  Ticks(3);
  EXPECT_FALSE(Has(DrawNow(), Name));
  EXPECT_TRUE(Has(DrawNow(), "Version 1.00@" + std::to_string(64 - Font_TextWidthUtf8("Version 1.00", &Font_Medium) / 2)));
  // Up and OK together: the production-test page at once, over the main menu.
  Press(MENU_KEY_COMBINATION);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Produktionstest_Ostrak);
  ASSERT_EQ(MenuEngine.StackDepth, 1);
  EXPECT_EQ(MenuEngine.Stack[0].MenuId, MENU_ID_MAIN);
}

TEST_F(UiFrameUnitTest, ListHeaderAndScrollArrows) {
  Menu_EnterMenu(MENU_ID_MAIN);
  // The main menu shows the time at the right of its title.
  std::vector<std::string> Drawn = DrawNow();
  EXPECT_TRUE(std::any_of(Drawn.begin(), Drawn.end(), [](const std::string& S) { return S.find("@87") != S.npos; }));
  EXPECT_FALSE(Has(Drawn, "up"));
  EXPECT_FALSE(Has(Drawn, "down"));
  // Elsewhere an "E" at level 2 and above.
  Menu_OpenMenu(LongPage);
  Anzeige_SetBenutzerstufe(1);
  EXPECT_FALSE(Has(DrawNow(), "E@110"));
  Anzeige_SetBenutzerstufe(2);
  Drawn = DrawNow();
  EXPECT_TRUE(Has(Drawn, "E@110"));
  EXPECT_FALSE(Has(Drawn, "up"));
  EXPECT_TRUE(Has(Drawn, "down"));
  for (int i = 0; i < 4; ++i) Press(MENU_KEY_DOWN);
  Drawn = DrawNow();
  EXPECT_TRUE(Has(Drawn, "up"));
  EXPECT_FALSE(Has(Drawn, "down"));
}

TEST_F(UiFrameUnitTest, HeatQuantityPagesKeepASectionUnderItsHeading) {
  ASSERT_NE(TopHeader(), 0);
  Menu_EnterMenu(HeadingsPage);
  // Each step: the key, then the selected line and its row.
  struct Step {
    uint16_t Key;
    int32_t Line, Row;
  };
  const Step Steps[] = {
      {MENU_KEY_DOWN, 2, 1},      // onto a heading: it goes to the top row
      {MENU_KEY_DOWN, 3, 2},      {MENU_KEY_FORWARD, 4, 3}, {MENU_KEY_DOWN, 5, 1},
      {MENU_KEY_UP, 4, 3},        // the heading two lines up stays in the top row
      {MENU_KEY_BACKWARD, 3, 2},  {MENU_KEY_UP, 2, 1},      {MENU_KEY_UP, 1, 1},
      {MENU_KEY_UP, 1, 1},        // no wrap
  };
  for (const Step& S : Steps) {
    Press(S.Key);
    EXPECT_EQ(MenuEngine.SelectedLine, S.Line) << std::hex << S.Key;
    EXPECT_EQ(MenuEngine.CursorRow, S.Row) << std::hex << S.Key;
  }
}

TEST_F(UiFrameUnitTest, ADialogGoesBackOnlyWhenTheCallbackLeftItCurrent) {
  Menu_EnterMenu(MENU_ID_MAIN);
  static uint32_t Answer;
  static uint32_t Argument;
  Answer = 99;
  Anzeige_OeffneBestaetigungsdialog(7, 1, [](uint32_t A, uint32_t Yes) {
    Argument = A;
    Answer = Yes;
  });
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Answer, 0u);
  EXPECT_EQ(Argument, 7u);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  // A callback that went back itself is not followed by a second step back.
  Menu_OpenMenu(MENU_ID_STATUS);
  Anzeige_OeffneBestaetigungsdialog(0, 1, [](uint32_t, uint32_t) { Menu_Back(); });
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS);
  // The reset dialog sets its value on yes only.
  Value_SetRawById(Id_Urlaubsfunktion_Tage, 4);
  Anzeige_OeffneRuecksetzdialog(0, Id_Urlaubsfunktion_Tage, 0);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_Urlaubsfunktion_Tage), 4);
  Anzeige_OeffneRuecksetzdialog(0, Id_Urlaubsfunktion_Tage, 0);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_Urlaubsfunktion_Tage), 0);
}

TEST_F(UiFrameUnitTest, ADialogLeftWithBackHasNoSayInTheNextEditorsQuestion) {
  // An article that keeps a solar scheme.
  Edition_ResetForTest();
  components::SetArticleNumber(1);
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(2);
  static int32_t Calls;
  Calls = 0;
  // Declined with back: its callback must not answer a later question.
  Anzeige_OeffneLoeschdialog(0, [](uint32_t, uint32_t) { Calls += 1; });
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Press(MENU_KEY_BACK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  Value_SetRawById(Id_Solar_SystemId, 10101);
  Anzeige_BearbeiteWert(Id_Solar_SystemId);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Value_GetById(Id_Solar_SystemId), 20101);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

TEST_F(UiFrameUnitTest, UpdateIsAskedOnceAndItsFailureShown) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_FrageUpdate();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_UPDATE);
  EXPECT_EQ(MenuEngine.StackDepth, 1);
  Anzeige_FrageUpdate();  // already asking: no second dialog
  EXPECT_EQ(MenuEngine.StackDepth, 1);
  EXPECT_EQ(MenuEdit.Answer, 0u);  // preset no
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_Update), 1);
  // A failure shows its root cause on its page, opened once.
  Zvm_Error Failure = Zvm_Error_Create(ZVM_ERROR_RANGE, "update", 1, "test", "no image");
  ASSERT_TRUE(Zvm_Error_IsHandle(Failure));
  Anzeige_ZeigeUpdateFehler(Failure);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_UPDATE_FAILED);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Update_Fehler), ZVM_ERROR_RANGE);
  Anzeige_ZeigeUpdateFehler(Failure);
  EXPECT_EQ(MenuEngine.StackDepth, 1);  // opened once
  Zvm_Error_Free(&Failure);
}

TEST_F(UiFrameUnitTest, WizardWalksItsLinesAndStartsAgainOnAnEditorLeftUnconfirmed) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 0);
  Anzeige_SetBenutzerstufe(2);
  Menu_OpenMenu(MENU_ID_COMMISSIONING);
  Drain();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  ASSERT_EQ(MenuEdit.ValueId, Id_Urlaubsfunktion_Tage);
  // Left without confirming: the wizard starts again at its first line.
  Press(MENU_KEY_BACK);
  Drain();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  EXPECT_EQ(MenuEdit.ValueId, Id_Urlaubsfunktion_Tage);
  // Confirmed: the final question comes, preset yes.
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_OK);
  Drain();
  ASSERT_EQ(MenuEdit.ValueId, Id_InbetriebnahmeAbschliessen);
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbschliessen), 1);
  // Answered no: back to the first line, the value kept.
  int32_t Days = Value_GetById(Id_Urlaubsfunktion_Tage);
  EXPECT_GT(Days, 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_ENUM);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_OK);  // marks the new answer
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_ENUM);
  Press(MENU_KEY_OK);  // sets it
  Drain();
  EXPECT_EQ(MenuEdit.ValueId, Id_Urlaubsfunktion_Tage);
  EXPECT_EQ(Value_GetById(Id_Urlaubsfunktion_Tage), Days);
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbgeschlossen), 0);
  // Through again with yes: commissioning ends, level 2, the wizard is left.
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_OK);
  Drain();
  ASSERT_EQ(MenuEdit.ValueId, Id_InbetriebnahmeAbschliessen);
  Press(MENU_KEY_OK);
  Drain();
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbgeschlossen), 1);
  EXPECT_FALSE(Menu_IsMenuOnStack(MENU_ID_COMMISSIONING));
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 2);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}


TEST_F(UiFrameUnitTest, EachKindOpensItsEditorPage) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(2);
  const ValueId Carry = Value_IdOf(3, WmzWert::WertUebertrag);
  const ValueId Pulses = Value_IdOf(7, WmzWert::Impulszaehler_Uebertrag);
  const struct {
    ValueId Id;
    uint16_t Page;
    uint16_t FollowUp;
  } Cases[] = {
      {Id_Systemzeit, MENU_ID_EDIT_TIME, 0},
      {Id_Systemdatum, MENU_ID_EDIT_DATE_TIME, 0},
      {Value_IdOf(2, WmzWert::AlternativAnzeigeFaktor), MENU_ID_EDIT_DISPLAY_FACTOR, 0},
      {Id_Solar_SystemId, MENU_ID_EDIT_SYSTEM_ID, MENU_ID_CONFIRM_SAVE},
      {Id_EditableStatusMenuVerknuepfung, MENU_ID_EDIT_STATUS_LINK, 0},
      {Id_Schema, MENU_ID_EDIT_SCHEMA, MENU_ID_CONFIRM_SAVE},
      {Carry, MENU_ID_EDIT_DIGITWISE, MENU_ID_CONFIRM_SAVE},
      {Pulses, MENU_ID_EDIT_DIGITWISE, MENU_ID_CONFIRM_SAVE},
      {Id_Urlaubsfunktion_Tage, MENU_ID_EDIT_NUMBER, 0},
      {Value_IdOf(4, Solar_WfWert::Ueberwaerme_Variante), MENU_ID_EDIT_ENUM, 0},
  };
  for (const auto& Case : Cases) {
    MenuEdit.Answer = 0;
    ASSERT_EQ(Anzeige_BearbeiteWert(Case.Id), 0);
    EXPECT_EQ(Menu_GetCurrentMenuId(), Case.Page) << Case.Id;
    EXPECT_EQ(MenuEdit.ValueId, Case.Id);
    EXPECT_EQ(MenuEdit.ConfirmationPage, Case.FollowUp) << Case.Id;
    // With a confirmation to come the answer is preset yes.
    EXPECT_EQ(MenuEdit.Answer, Case.FollowUp != 0 ? 1u : 0u) << Case.Id;
    Menu_Back();
    EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  }
  // The scheme and the system number need level 2.
  Anzeige_SetBenutzerstufe(1);
  Anzeige_BearbeiteWert(Id_Solar_SystemId);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

TEST_F(UiFrameUnitTest, HolidayModeWithoutDaysOpensTheDaysEditor) {
  Menu_EnterMenu(MENU_ID_MAIN);
  const ValueId Mode = Value_IdOf(3, Heizung_HeizkreisWert::Betriebsart);
  // With holiday days set, nothing opens; other modes never open it.
  Value_SetRawById(Id_Urlaubsfunktion_Tage, 5);
  Value_SetById(Mode, 4);
  Drain();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  Value_SetRawById(Id_Urlaubsfunktion_Tage, 0);
  Value_SetById(Mode, 1);
  Drain();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  Value_SetById(Mode, 4);
  ASSERT_EQ(Value_GetById(Mode), 4);
  Drain();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  EXPECT_EQ(MenuEdit.ValueId, Id_Urlaubsfunktion_Tage);
}

TEST_F(UiFrameUnitTest, TimeOfDayEditsHoursThenMinutesWithTheCaretUnderEach) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  Value_SetRawById(Id_Systemzeit, 14 * 60 + 50);
  Anzeige_BearbeiteWert(Id_Systemzeit);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_TIME);
  DrawNow();
  std::vector<int32_t> Hours = Carets();
  Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 15 * 60 + 50);
  Press(MENU_KEY_OK);
  DrawNow();
  std::vector<int32_t> Minutes = Carets();
  ASSERT_EQ(Hours.size(), 1u);
  ASSERT_EQ(Minutes.size(), 1u);
  EXPECT_GT(Minutes[0], Hours[0]);
  // The minutes wrap within the hour.
  for (int i = 0; i < 10; ++i) Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 15 * 60);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Systemzeit), 15 * 60);
}

TEST_F(UiFrameUnitTest, DisplayFactorStepsItsDigitsUnderACaret) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  const ValueId Factor = Value_IdOf(1, WmzWert::AlternativAnzeigeFaktor);
  Value_SetRawById(Factor, 15000000);  // 1.5: the units' digit, then seven decimals
  Anzeige_BearbeiteWert(Factor);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_DISPLAY_FACTOR);
  std::vector<int32_t> X = CaretsThroughFields(8, {0, 2});
  // Each field's caret stands right of the one before.
  for (size_t i = 1; i < X.size(); ++i) EXPECT_GT(X[i], X[i - 1]) << i;
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Factor), 25100000);
}

TEST_F(UiFrameUnitTest, SystemNumberStepsByRowAndAsksBeforeItIsStored) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(2);
  Value_SetRawById(Id_Solar_SystemId, 10101);
  Anzeige_BearbeiteWert(Id_Solar_SystemId);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SYSTEM_ID);
  DrawNow();
  std::vector<int32_t> Collectors = Carets();
  Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 20101);
  Press(MENU_KEY_OK);
  DrawNow();
  std::vector<int32_t> StoreRow = Carets();
  ASSERT_EQ(Collectors.size(), 1u);
  ASSERT_EQ(StoreRow.size(), 1u);
  EXPECT_GT(StoreRow[0], Collectors[0]);
  Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 20201);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 20202);
  // The picture: two collectors, two stores and a symbol behind each row.
  DrawNow();
  int32_t CollectorIcons = 0, Stores = 0;
  const MenuDrawCall* Calls = nullptr;
  uint32_t Count = MenuDraw_GetLogForTest(&Calls);
  for (uint32_t i = 0; i < Count; ++i) {
    CollectorIcons += Calls[i].Image == &Bmp_EditCollector ? 1 : 0;
    Stores += Calls[i].Image == &Bmp_EditStore ? 1 : 0;
  }
  EXPECT_EQ(CollectorIcons, 2);
  EXPECT_EQ(Stores, 2);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  // Declined: the number stays.
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Solar_SystemId), 10101);
  // Only the scheme table's numbers: three collector fields at most, two
  // store rows with three collector fields, and 2-3 has no variant 3.
  const struct {
    int32_t Start;
    std::vector<uint16_t> Keys;
    int32_t Candidate;
  } Steps[] = {
      {30101, {MENU_KEY_UP}, 30101},
      {30201, {MENU_KEY_OK, MENU_KEY_UP}, 30201},
      {20302, {MENU_KEY_OK, MENU_KEY_OK, MENU_KEY_UP}, 20304},
      {20305, {MENU_KEY_OK, MENU_KEY_OK, MENU_KEY_DOWN, MENU_KEY_DOWN}, 20302},
      // A row of stores the new collector count lacks: the first it has.
      {10401, {MENU_KEY_UP, MENU_KEY_OK}, 20101},
      // An existing row keeps its variant.
      {20202, {MENU_KEY_OK, MENU_KEY_OK}, 20202},
  };
  for (const auto& Step : Steps) {
    Value_SetRawById(Id_Solar_SystemId, Step.Start);
    Anzeige_BearbeiteWert(Id_Solar_SystemId);
    for (uint16_t Key : Step.Keys) Press(Key);
    EXPECT_EQ(MenuEdit.Candidate, Step.Candidate) << Step.Start;
    Press(MENU_KEY_BACK);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  }
  Value_SetRawById(Id_Solar_SystemId, 10101);
  // No collector field: the editor goes on with the system without solar part.
  Anzeige_BearbeiteWert(Id_Solar_SystemId);
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(MenuEdit.Candidate, 101);
  Press(MENU_KEY_OK);
  EXPECT_EQ(MenuEdit.Candidate, 1);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Solar_SystemId), 1);
}

TEST_F(UiFrameUnitTest, DateAndTimeCaretWalksYearMonthDay) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  Anzeige_BearbeiteWert(Id_Systemdatum);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_DATE_TIME);
  std::vector<int32_t> X = CaretsThroughFields(3);
  // Year at the right, then month, then day at the left.
  EXPECT_GT(X[0], X[1]);
  EXPECT_GT(X[1], X[2]);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

// The date editor shows the whole date while each field is edited: the
// caret, not blanks, tells which field it is.
TEST_F(UiFrameUnitTest, DateEditorShowsTheWholeDateWhileAFieldIsEdited) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  Anzeige_BearbeiteWert(Id_Systemdatum);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_DATE_TIME);
  for (int32_t Field = 0; Field < 3; ++Field) {
    int32_t Year = 0, Month = 0, Day = 0;
    Zvm_DateTime_Split(static_cast<Zvm_DateTime>(MenuEdit.Candidate), &Year, &Month, &Day, nullptr, nullptr,
                       nullptr, nullptr);
    char Shown[16];
    std::snprintf(Shown, sizeof Shown, "%02d.%02d.%04d", Day, Month, Year);
    bool Found = false;
    for (const std::string& T : DrawNow()) Found = Found || T.rfind(Shown, 0) == 0;
    EXPECT_TRUE(Found) << Shown << " on field " << Field;
    Press(MENU_KEY_UP);
    Press(MENU_KEY_OK);
  }
}

TEST_F(UiFrameUnitTest, StatusLinkCodesFindTheirObjectsAndPages) {
  // Fixed codes come back as they are and lead to their pages.
  const struct {
    int32_t Code;
    uint16_t Page;
  } Fixed[] = {{0, MENU_ID_STATUS_SOLAR}, {49, 754}, {55, 760}, {63, MENU_ID_STATUS_BALANCE},
               {64, MENU_ID_STATUS_MESSAGES}, {65, 761}, {66, 762}, {67, MENU_ID_STATUS_INFO}, {68, 0}, {-1, 0}};
  for (const auto& Case : Fixed) {
    if (Case.Code >= 49) {
      EXPECT_EQ(Statusmenue_FindeObjekt(Case.Code), static_cast<uint16_t>(Case.Code));
    }
    EXPECT_EQ(Statusmenue_SeiteFuerCode(Case.Code), Case.Page) << Case.Code;
  }
  // An optional function or measurement without a block object: no object, no page.
  for (int32_t Code : {1, 16, 17, 32, 33, 48, 56, 62}) {
    EXPECT_EQ(Statusmenue_FindeObjekt(Code), 65535) << Code;
    EXPECT_EQ(Statusmenue_SeiteFuerCode(Code), 0) << Code;
  }
  // Solar optional function 3 as block object 3 (class 9, instance 2).
  ZccUmgebung* U = Anzeige_GetUmgebung();
  static const ZccBlockKlassenBeschreibung Klasse = {};
  Zcc_DefiniereBlockGruppe(U, 2, 10, 16);
  ASSERT_EQ(Zcc_DefiniereBlockKlasse(U, 2, 9, 5, &Klasse), 0);
  ASSERT_EQ(Zcc_DefiniereBlockObjekt(U, 2, 9, 3, 2), 3);
  // Its settings are not held by any slot yet.
  EXPECT_EQ(Statusmenue_FindeObjekt(3), 65535);
  auto HoldInSlot = [](int32_t Slot, int32_t Page) {
    Value_SetRawById(Value_IdOf(Slot, Solar_WfWert::Type), 9);
    Value_SetRawById(Value_IdOf(Slot, Solar_WfWert::Nr), 2);
    Value_SetRawById(Value_IdOf(Slot, Solar_WfWert::StatusMenuId), Page);
  };
  HoldInSlot(3, 700);
  EXPECT_EQ(Statusmenue_FindeObjekt(3), 3);
  EXPECT_EQ(Statusmenue_CodeFuerAuswahl(3), 3);
  EXPECT_EQ(Statusmenue_SeiteFuerCode(3), 700);
  // The first slot that holds the function id is the one found.
  HoldInSlot(1, 701);
  EXPECT_EQ(Statusmenue_FindeObjekt(3), 1);
  EXPECT_EQ(Statusmenue_SeiteFuerCode(3), 701);
  // Slot 1's settings name block object 3.
  EXPECT_EQ(Statusmenue_CodeFuerAuswahl(1), 3);
  // A status page id past the page table opens nothing.
  Value_SetRawById(Value_IdOf(1, Solar_WfWert::StatusMenuId), 1018);
  EXPECT_EQ(Statusmenue_SeiteFuerCode(3), 0);
  // The groups: solar by the system number, system by its slots' settings.
  Value_SetRawById(Id_Solar_SystemId, 1);
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(0), 0u);
  Value_SetRawById(Id_Solar_SystemId, 10101);
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(0), 1u);
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(1), 0u);
  Value_SetRawById(Value_IdOf(16, Anlage_WfWert::Type), 5);
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(1), 1u);
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(3), 0u);
  // Heating: a pump of the heating part (block object 3 of group 4) is in use.
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(2), 0u);
  Zcc_DefiniereBlockGruppe(U, 4, 10, 6);
  ASSERT_EQ(Zcc_DefiniereBlockKlasse(U, 4, 7, 5, &Klasse), 0);
  ASSERT_EQ(Zcc_DefiniereBlockObjekt(U, 4, 7, 3, 1), 3);
  EXPECT_EQ(Statusmenue_IstGruppeBelegt(2), 1u);
}

std::string Formatted(ValueId Id, int32_t Value) {
  TextLine[0] = 0;
  Value_FormatById(Id, Value, VALUE_FORMAT_NUMBER);
  std::string Out;
  for (const uint16_t* c = TextLine; *c != 0; ++c) Out += static_cast<char>(*c < 0x80 ? *c : '?');
  return Out;
}

TEST_F(UiFrameUnitTest, StatusLinkTextsNameTheLinkedObject) {
  Menu_SetLanguage(LANGUAGE_EN);
  const ValueId CircuitName = Value_IdOf(2, Heizung_HeizkreisWert::Name);
  Value_SetRawById(CircuitName, App_BildeFunktionsId(1, 2));
  const std::string Circuit = Formatted(CircuitName, Value_GetById(CircuitName));
  ASSERT_FALSE(Circuit.empty());
  const struct {
    int32_t Code;
    std::string Link;
    std::string Choice;
  } Cases[] = {
      {50, Circuit, Circuit},    // heating circuit 2: its name
      {51, "", ""},              // heating circuit 3 does not exist
      {64, "Messages", ""},      // no object: the link's list text
      {5, "", ""},               // an optional function that does not exist
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Formatted(Id_StatusMenuVerknuepfung, Case.Code), Case.Link) << Case.Code;
    EXPECT_EQ(Formatted(Id_EditableStatusMenuVerknuepfung, Case.Code), Case.Choice) << Case.Code;
  }
}

TEST_F(UiFrameUnitTest, IdleTicksReturnToTheStatusScreen) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Menu_OpenMenu(LongPage);
  Ticks(240);
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  Ticks(1);
  // The status page, and on it the page of the status link (0: the solar system).
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_SOLAR);
  EXPECT_TRUE(Menu_IsMenuOnStack(MENU_ID_STATUS));
  EXPECT_EQ(MenuEngine.StackDepth, 2);  // the main menu below them
  // A link to an optional function whose page is not known opens nothing more.
  Value_SetRawById(Id_StatusMenuVerknuepfung, 5);
  Anzeige_ZurueckZumStatus();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS);
  // Not while the trade-fair setting holds the page, nor before commissioning.
  const struct {
    int32_t HomeTimeout;
    int32_t Commissioned;
  } Cases[] = {{1, 1}, {0, 0}};
  for (const auto& Case : Cases) {
    Menu_OpenMenu(LongPage);
    Value_SetRawById(Id_MesseModus_HomeTimeout, Case.HomeTimeout);
    Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, Case.Commissioned);
    Ticks(300);
    EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage) << Case.HomeTimeout;
  }
}

TEST_F(UiFrameUnitTest, RemoteAccessRunsItsPeriodAndRefusesARestartForThreeTicks) {
  Menu_EnterMenu(MENU_ID_MAIN);
  ASSERT_EQ(Anzeige_StarteFernzugriff(), 0);
  EXPECT_EQ(Anzeige_IstFernzugriffAktiv(), 1u);
  Ticks(119);
  EXPECT_EQ(Anzeige_IstFernzugriffAktiv(), 1u);
  Ticks(1);
  EXPECT_EQ(Anzeige_IstFernzugriffAktiv(), 0u);
  EXPECT_EQ(Anzeige_StarteFernzugriff(), ANZEIGE_REMOTE_REFUSED);
  Ticks(2);
  EXPECT_EQ(Anzeige_StarteFernzugriff(), ANZEIGE_REMOTE_REFUSED);
  Ticks(1);
  EXPECT_EQ(Anzeige_StarteFernzugriff(), 0);
  // The back key ends a running period.
  Press(MENU_KEY_BACK);
  EXPECT_EQ(Anzeige_IstFernzugriffAktiv(), 0u);
}

TEST_F(UiFrameUnitTest, ChimneySweepNeedsAnActiveCircuitThatAllowsItAndEndsByItself) {
  using W = Heizung_HeizkreisWert;
  Menu_EnterMenu(MENU_ID_MAIN);
  for (int32_t N = 1; N <= 7; ++N) Value_SetMemberRaw(N, W::Type, 0);
  // Circuit 2 exists and is active but does not allow the mode; circuit 3
  // allows it but is switched off by its activation switch.
  Value_SetMemberRaw(2, W::Type, 1);
  Value_SetMemberRaw(2, W::Aktiviert_Modus, 1);
  Value_SetMemberRaw(2, W::OSchornsteinfeger, 0);
  Value_SetMemberRaw(3, W::Type, 1);
  Value_SetMemberRaw(3, W::Aktiviert_Modus, 0);
  Value_SetMemberRaw(3, W::OSchornsteinfeger, 1);
  Press(MENU_KEY_SPECIAL_2);
  EXPECT_EQ(Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer), 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  Value_SetMemberRaw(3, W::Aktiviert_Modus, 1);
  Press(MENU_KEY_SPECIAL_2);
  EXPECT_EQ(Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer), 1800);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CHIMNEY_SWEEP);
  // Pressed again it ends at once.
  Press(MENU_KEY_SPECIAL_2);
  EXPECT_EQ(Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer), 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  // Left running, the page closes after 1800 ticks.
  Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  Press(MENU_KEY_SPECIAL_2);
  Ticks(1799);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CHIMNEY_SWEEP);
  Ticks(1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

TEST_F(UiFrameUnitTest, SettingTheLanguageOrTheSchemeActsOnceTheSettingsAreFree) {
  // The language turns the menus at once and asks for a new frame.
  Menu_TakeRedrawRequest();
  Value_SetById(Id_Language, 1);
  EXPECT_EQ(Menu_GetLanguage(), 1);
  EXPECT_EQ(Menu_TakeRedrawRequest(), 1u);
  // A scheme chosen while a settings file is being read applies nothing.
  Value_SetRawById(Id_Display_Invertiert, 1);
  uint8_t Lock = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&Lock), 0);
  Value_SetById(Id_Schema, 1);
  EXPECT_EQ(Value_GetById(Id_Display_Invertiert), 1);
  ASSERT_EQ(Settings_ReleaseWriteLock(&Lock), 0);
  // Chosen by the user: the settings start from their defaults with the
  // scheme's preset, keeping the language.
  Value_SetById(Id_Schema, 2);
  EXPECT_EQ(Value_GetById(Id_Display_Invertiert), 0);
  EXPECT_EQ(Value_GetById(Id_Schema), 2);
  EXPECT_EQ(Value_GetById(Id_Language), 1);
}

// The remote interface's time-out event: sent once when a period ends, and
// an error it reports is freed.
int TimeoutsSent = 0;
Zvm_Error SendTimeout() {
  ++TimeoutsSent;
  return Zvm_Error_Create(ZVM_ERROR_OVERFLOW, __FILE__, __LINE__, __func__, "no room for the event");
}

TEST_F(UiFrameUnitTest, AnEndedRemoteAccessPeriodSendsTheTimeoutEvent) {
  Anzeige_SetzeFernzugriffEndeMelder(SendTimeout);
  TimeoutsSent = 0;
  Zvm_Error_ResetPool();
  Anzeige_BeendeFernzugriff();  // no period runs: nothing is sent
  EXPECT_EQ(TimeoutsSent, 0);
  for (int Period = 1; Period <= ZVM_ERROR_OBJECT_COUNT + 1; ++Period) {
    ASSERT_EQ(Anzeige_StarteFernzugriff(), 0);
    Ticks(Period % 2 == 0 ? 120 : 1);
    if (Period % 2 != 0) Press(MENU_KEY_BACK);
    EXPECT_EQ(TimeoutsSent, Period);
    EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);  // each error freed
    Ticks(ANZEIGE_REMOTE_GUARD_TICKS);
  }
  Anzeige_SetzeFernzugriffEndeMelder(nullptr);
}

}  // namespace

namespace {

// The status link's edit page as the menu data has it.
class UiFrameMenuDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    App_InstallHooks();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
    ASSERT_EQ(Anzeige_Initialisiere(), 0);
    Menu_DrainQueue();
  }
  void TearDown() override { fakehost::ResetAll(); }
  static void Press(uint16_t Key) {
    Menu_PostEvent(Key, 0, 0);
    Menu_DrainQueue();
  }
  // The page the value's editor opens from the main menu (which it goes
  // back to), and the value's kind.
  static uint16_t EditorPageOf(ValueId Id, uint16_t* Kind) {
    ValueInfo Info{};
    Value_GetInfoById(Id, Value_GetById(Id), &Info);
    *Kind = Info.Kind;
    EXPECT_EQ(Anzeige_BearbeiteWert(Id), ZVM_OK) << Id;
    const uint16_t Page = Menu_GetCurrentMenuId();
    for (int i = 0; i < 4 && Menu_GetCurrentMenuId() != MENU_ID_MAIN; ++i) Menu_Back();
    EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN) << Id;
    return Page;
  }
};

// The update page: back is held off while the update runs; its ticks keep
// the inactivity count at 0, so neither the backlight nor the return to the
// status screen takes the page away; other keys do nothing.
TEST_F(UiFrameMenuDataTest, TheUpdatePageHoldsBackWhileTheUpdateRuns) {
  Value_SetRawById(Id_MesseModus_HomeTimeout, 0);
  Menu_EnterMenu(MENU_ID_MAIN);
  Menu_OpenMenu(MENU_SDKarte_UpdateInProgress);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_SDKarte_UpdateInProgress);
  Value_SetRawById(Id_SDKarte_Update_InProgress, 1);
  MenuDraw_StartLogForTest();
  Menu_DrainQueue();
  Menu_Dispatch(MENU_EVENT_DRAW, 0, 0);
  bool Waiting = false;
  const MenuDrawCall* Calls = nullptr;
  const uint32_t Count = MenuDraw_GetLogForTest(&Calls);
  for (uint32_t i = 0; i < Count; ++i) {
    std::string S;
    for (const uint16_t* c = Calls[i].Text; c != nullptr && *c != 0; ++c) S += static_cast<char>(*c < 0x80 ? *c : '?');
    Waiting = Waiting || S == "Bitte warten";
  }
  EXPECT_TRUE(Waiting);
  MenuDraw_ResetForTest();
  Press(MENU_KEY_BACK);
  Press(MENU_KEY_OK);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_SPECIAL_1);  // no return to the status screen either
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_SDKarte_UpdateInProgress);
  for (int32_t i = 0; i < 300; ++i) {
    Anzeige_Takt();
    Menu_DrainQueue();
  }  // past the backlight's 59 and the status return's 241 ticks
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_SDKarte_UpdateInProgress);
  EXPECT_EQ(Menu_GetInactivityCounter(), 0);
  Value_SetRawById(Id_SDKarte_Update_InProgress, 0);
  Press(MENU_KEY_BACK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

TEST_F(UiFrameMenuDataTest, StatusLinkMarksALineAndStoresItOnTheSecondOk) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  Value_SetRawById(Id_StatusMenuVerknuepfung, 63);
  Statusmenue_BearbeiteVerknuepfung(nullptr);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_STATUS_LINK);
  EXPECT_EQ(Value_GetById(Id_EditableStatusMenuVerknuepfung), 63);
  // Entered on the stored choice, which is marked; the others are not.
  const MenuLine* Selected = Menu_GetSelectedLine();
  ASSERT_NE(Selected, nullptr);
  EXPECT_EQ(Selected->Kind, MENU_KIND_RADIO_ON);
  uint32_t Marked = 0;
  for (uint32_t i = 1; i < MenuEngine.VisibleCount; ++i) {
    Marked += MenuEngine.VisibleLines[i]->Kind == MENU_KIND_RADIO_ON ? 1 : 0;
    EXPECT_TRUE(MenuEngine.VisibleLines[i]->Kind == MENU_KIND_RADIO_ON ||
                MenuEngine.VisibleLines[i]->Kind == MENU_KIND_RADIO_OFF);
  }
  EXPECT_EQ(Marked, 1u);
  // No optional function, circuit or measurement exists: the solar system,
  // the measured values, the messages and the info.
  EXPECT_EQ(MenuEngine.VisibleCount, 5u);
  // One line down (the messages): OK marks it, nothing is stored yet.
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_STATUS_LINK);
  EXPECT_EQ(Value_GetById(Id_EditableStatusMenuVerknuepfung), 64);
  EXPECT_EQ(Value_GetById(Id_StatusMenuVerknuepfung), 63);
  EXPECT_EQ(Menu_GetSelectedLine()->Kind, MENU_KIND_RADIO_ON);
  // The second OK stores it and leaves; the status screen then opens the messages.
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_StatusMenuVerknuepfung), 64);
  Anzeige_ZurueckZumStatus();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  // Without a system number with collectors the solar line is hidden.
  Value_SetRawById(Id_Solar_SystemId, 1);
  Statusmenue_BearbeiteVerknuepfung(nullptr);
  EXPECT_EQ(MenuEngine.VisibleCount, 4u);
}

// Writes the storage is asked for while a test runs.
int32_t SaveRequests = 0;
const SettingsStorageHooks CountingStorage = {
    [](int32_t, int32_t) {}, [](int32_t Block1, int32_t Block2) { SaveRequests += Block1 + Block2; }};

TEST_F(UiFrameUnitTest, AResetActionAsksAndOnlyYesResetsAndSaves) {
  Settings_InstallStorageHooks(&CountingStorage);
  const ValueId Starts = Value_FindIdByName("Heizung_Heizkreis1_Brennerstarts");
  ASSERT_NE(Starts, 0);
  Menu_EnterMenu(LongPage);
  Value_SetRawById(Starts, 12);
  SaveRequests = 0;
  MenuActions_ResetValue(nullptr, Starts);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Press(MENU_KEY_OK);  // the dialog starts on no
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  EXPECT_EQ(Value_GetById(Starts), 12);
  EXPECT_EQ(SaveRequests, 0);
  MenuActions_ResetValue(nullptr, Starts);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  EXPECT_EQ(Value_GetById(Starts), 0);
  EXPECT_GT(SaveRequests, 0);
  Settings_InstallStorageHooks(nullptr);
}

TEST_F(UiFrameUnitTest, BalanceResetsWriteTheirOwnNumberAfterAYes) {
  struct Case {
    void (*Command)(const MenuItem*);
    ValueId Id;
    int32_t Before;
    int32_t After;
  };
  const Case Cases[] = {
      {MenuCommands_ResetSensorBilanzwert, Value_FindIdByName("Sensor_Regler_S1_MinimumWert_C"), 35, 9999},
      {MenuCommands_ResetSensorDruckBilanzwert, Value_FindIdByName("SensorDruck_Regler_S21_MaximumWert_Bar"), 30, 9999},
      {MenuCommands_ResetSensorLuftfeuchtigkeitBilanzwert, Value_FindIdByName("SensorLuftfeuchtigkeit_Rc1_MinimumWert"), 40, -1},
      {MenuCommands_ResetRelaisBilanzwert, Value_FindIdByName("Relais_Regler_R1_Betriebssekunden"), 3600, 0},
      {MenuCommands_EinstrahlungOffsetAbgleich, Value_FindIdByName("SensorEinstrahlung_Regler_S20_Offset"), 12, -1},
  };
  Menu_EnterMenu(LongPage);
  for (const Case& C : Cases) {
    const MenuItem Item{&Line, 0, 0, C.Id, 0, C.Command};
    Value_SetRawById(C.Id, C.Before);
    C.Command(&Item);
    Press(MENU_KEY_OK);
    EXPECT_EQ(Value_GetById(C.Id), C.Before) << C.Id;
    C.Command(&Item);
    Press(MENU_KEY_UP);
    Press(MENU_KEY_OK);
    EXPECT_EQ(Value_GetById(C.Id), C.After) << C.Id;
    EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  }
  // A check's acknowledgement writes its second value.
  const ValueId Ack = Value_FindIdByName("Solar_Funktionskontrolle_Kurzschluss_Basis_Ruecksetzen");
  const MenuItem Acknowledge{&Line, 0, 0, 0, Ack, MenuCommands_FunktionskontrolleQuittieren};
  Value_SetRawById(Ack, 0);
  MenuCommands_FunktionskontrolleQuittieren(&Acknowledge);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_NE(Value_GetById(Ack), 0);
  // A line without a value asks nothing.
  const MenuItem NoValue{&Line, 0, 0, 0, 0, MenuCommands_ResetRelaisBilanzwert};
  MenuCommands_ResetRelaisBilanzwert(&NoValue);
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
}

TEST_F(UiFrameUnitTest, PulseCounterResetClearsTheReadingOfItsOwnMeasurement) {
  const ValueId Reading3 = Value_IdOf(3, WmzWert::Impulszaehler_Zaehlerstand);
  const ValueId Locked3 = Value_IdOf(3, WmzWert::Impulszaehler_UebertragGesperrt);
  const ValueId Reading2 = Value_IdOf(2, WmzWert::Impulszaehler_Zaehlerstand);
  Value_SetRawById(Reading3, 500);
  Value_SetRawById(Locked3, 1);
  Value_SetRawById(Reading2, 200);
  const MenuItem Item{&Line, 0, 0, Reading3, Reading3, MenuCommands_WmzImpulszaehlerReset};
  Menu_EnterMenu(LongPage);
  MenuCommands_WmzImpulszaehlerReset(&Item);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Reading3), 500);
  MenuCommands_WmzImpulszaehlerReset(&Item);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Reading3), 0);
  EXPECT_EQ(Value_GetById(Locked3), 0);
  EXPECT_EQ(Value_GetById(Reading2), 200);
}

TEST_F(UiFrameUnitTest, TotalEnergyResetClearsItsOwnMeasurementAfterAYes) {
  Settings_InstallStorageHooks(&CountingStorage);
  const ValueId Wh3 = Value_IdOf(3, WmzWert::Wert_Wh);
  const ValueId GWh3 = Value_IdOf(3, WmzWert::Wert_GWh);
  const ValueId Locked3 = Value_IdOf(3, WmzWert::WertUebertragGesperrt);
  const ValueId Wh2 = Value_IdOf(2, WmzWert::Wert_Wh);
  Value_SetRawById(Wh3, 123456);
  Value_SetRawById(GWh3, 2);
  Value_SetRawById(Locked3, 1);
  Value_SetRawById(Wh2, 777);
  // Any value of measurement 3 names it.
  const MenuItem Item{&Line, 0, 0, Value_IdOf(3, WmzWert::Wert), Value_IdOf(3, WmzWert::Wert), nullptr};
  Menu_EnterMenu(LongPage);
  MenuCommands_WmzResetWert(&Item);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Press(MENU_KEY_OK);  // no
  EXPECT_EQ(Value_GetById(Wh3), 123456);
  EXPECT_EQ(Value_GetById(Locked3), 1);
  SaveRequests = 0;
  MenuCommands_WmzResetWert(&Item);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  EXPECT_EQ(Value_GetById(Wh3), 0);
  EXPECT_EQ(Value_GetById(GWh3), 0);
  EXPECT_EQ(Value_GetById(Locked3), 0);
  EXPECT_EQ(Value_GetById(Wh2), 777);
  EXPECT_GT(SaveRequests, 0);
  // A line that names no measurement asks nothing.
  for (ValueId Other : {ValueId{0}, Id_ModalProgress_Result}) {
    const MenuItem Stray{&Line, 0, 0, 0, Other, nullptr};
    MenuCommands_WmzResetWert(&Stray);
    EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage) << Other;
  }
  Settings_InstallStorageHooks(nullptr);
}

TEST_F(UiFrameUnitTest, ATimerOptionTakesATimerFromThePoolFirst) {
  const ValueId Option = Value_FindIdByName("Anlage_Wf1_OSchaltuhr");
  const ValueId Timer = Value_FindIdByName("Anlage_Wf1_SchaltuhrNr");
  ASSERT_NE(Option, 0);
  ASSERT_NE(Timer, 0);
  Anzeige_SetBenutzerstufe(4);  // a level that may edit it
  Menu_EnterMenu(LongPage);
  const MenuItem Item{&Line, 0, 0, Option, Timer, nullptr};
  // Every timer taken: the message page, and the function keeps none.
  for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) Wsu_GetDescriptor(Nr)->Schaltuhr->Belegt = 1;
  Value_SetRawById(Timer, 0);
  MenuCommands_ToggleWochenschaltuhrOption(&Item);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_OutOfWochenschaltuhren);
  EXPECT_EQ(Value_GetById(Timer), 0);
  Menu_EnterMenu(LongPage);
  // Timer 7 free: it is taken for the function, then the option is edited.
  Wsu_GetDescriptor(7)->Schaltuhr->Belegt = 0;
  MenuCommands_ToggleWochenschaltuhrOption(&Item);
  EXPECT_EQ(Value_GetById(Timer), 7);
  EXPECT_EQ(Value_GetById(Value_FindIdByName("Wsu7_Belegt")), 1);
  EXPECT_EQ(MenuEdit.ValueId, Option) << "the option's editor";
  // A function that has its timer edits the option at once.
  Menu_EnterMenu(LongPage);
  MenuCommands_ToggleWochenschaltuhrOption(&Item);
  EXPECT_EQ(Value_GetById(Timer), 7);
  EXPECT_NE(Menu_GetCurrentMenuId(), LongPage);
}

TEST_F(UiFrameUnitTest, FactoryDefaultsOnlyAfterAYes) {
  Settings_InstallStorageHooks(&CountingStorage);
  Menu_EnterMenu(LongPage);
  ASSERT_EQ(Value_GetById(Id_AutoSommerWinterzeit), 1);
  Value_SetById(Id_AutoSommerWinterzeit, 0);
  MenuCommands_ResetToDefaults(nullptr);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_AutoSommerWinterzeit), 0);
  SaveRequests = 0;
  MenuCommands_ResetToDefaults(nullptr);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_AutoSommerWinterzeit), 1);
  EXPECT_GT(SaveRequests, 0);
  Settings_InstallStorageHooks(nullptr);
}

TEST_F(UiFrameUnitTest, MemoryCardCommandsSetTheirRequests) {
  MenuCommands_SDKarteAuswerfen(nullptr);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_KarteEntfernen), 1);
  Value_SetRawById(Id_ModalProgress_Progress, 50);
  MenuCommands_SDKarteEinstellungenSpeichern(nullptr);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_SchreibeEinstellwerte), 1);
  EXPECT_EQ(Value_GetById(Id_ModalProgress_Progress), -1);
  EXPECT_EQ(Value_GetById(Id_ModalProgress_Phase), 0);
}

TEST_F(UiFrameUnitTest, TheProductionTestsCommandRunsThroughItsMenuAction) {
  MenuAction Action = nullptr;
  for (uint32_t i = 0; i < MenuActions_Count; ++i) {
    if (std::string(MenuActions_Names[i]) == "Menu_ActionCommand_Produktionstest_CycleValue") {
      Action = MenuActions_Table[i];
    }
  }
  ASSERT_NE(Action, nullptr);
  const MenuItem Item{&Line, 0, 0, Id_Produktionstest_Led_Test, 0, Action};
  Value_SetRawById(Id_Produktionstest_Led_Test, 0);
  Action(&Item);
  EXPECT_EQ(Value_GetById(Id_Produktionstest_Led_Test), 1);
}

TEST_F(UiFrameUnitTest, ScreedDryingStartsAndStopsOnlyAfterAYes) {
  Menu_EnterMenu(LongPage);
  Value_SetRawById(Id_Heizung_Estrichtrocknung_HeizkreisMaske, 0);
  MenuCommands_EstrichtrocknungStarten(nullptr);
  EXPECT_EQ(Menu_GetCurrentMenuId(), 279);  // a notice, no question
  Menu_Back();
  Value_SetRawById(Id_Heizung_Estrichtrocknung_HeizkreisMaske, 1);
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 0);  // no return to the status screen
  MenuCommands_EstrichtrocknungStarten(nullptr);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_START);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_Heizung_Estrichtrocknung_Aktiviert), 0);
  MenuCommands_EstrichtrocknungStarten(nullptr);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_Heizung_Estrichtrocknung_Aktiviert), 1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  MenuCommands_EstrichtrocknungAbbrechen(nullptr);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_CANCEL);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Value_GetById(Id_Heizung_Estrichtrocknung_Aktiviert), 0);
  EXPECT_EQ(Value_GetById(Id_Heizung_Estrichtrocknung_AbbruchAnfrage), 1);
}

TEST_F(UiFrameUnitTest, APageHeldByAValueOpensOnlyWhenItIsAPage) {
  const ValueId Held = Id_ModalProgress_Result;  // any value that holds a number
  const MenuItem Item{&Line, 0, 0, 0, Held, MenuCommands_ExtraRefMenuJump};
  for (int32_t Number : {1018, -1, 65535}) {
    Menu_EnterMenu(LongPage);
    Value_SetRawById(Held, Number);
    MenuCommands_ExtraRefMenuJump(&Item);
    EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage) << Number;
  }
  Value_SetRawById(Held, MENU_ID_STATUS);
  MenuCommands_ExtraRefMenuJump(&Item);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS);
  EXPECT_EQ(Menu_IsMenuOnStack(LongPage), 1u);
}

TEST_F(UiFrameUnitTest, FunctionCommandsWithoutAFunctionDoNothing) {
  Menu_EnterMenu(LongPage);
  // No id offered (the class is full, or nothing computed the next id yet).
  const MenuItem NoId{&Line, 0, 0, 0, Id_ModalProgress_Result, nullptr};
  Value_SetRawById(Id_ModalProgress_Result, 0);
  for (auto Command : {MenuCommands_Solar_NeueWf, MenuCommands_Heizung_NeuerHeizkreis, MenuCommands_Wmz_LoescheWf,
                       MenuCommands_Anlage_SpeichereWf}) {
    Command(&NoId);
    Command(nullptr);
    EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
  }
  // Deleting a function that does not exist leaves the pages where they are.
  Value_SetRawById(Id_ModalProgress_Result, 0x0302);
  MenuCommands_Solar_LoescheWf(&NoId);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), LongPage);
}

uint16_t ConditionNamed(const char* Name) {
  const NamedIds& Names = ValueTable_ConditionNames;
  for (uint32_t i = 0; i < Names.Count; ++i) {
    if (std::string(Names.Name(i)) == Name) return static_cast<uint16_t>(Names.Ids[i]);
  }
  return 0;
}

MenuAction ActionNamed(const char* Name) {
  for (uint32_t i = 0; i < MenuActions_Count; ++i) {
    if (std::string(MenuActions_Names[i]) == Name) return MenuActions_Table[i];
  }
  return nullptr;
}

// A line record as the engine starts it, evaluated by the item's condition.
MenuLine Evaluated(const MenuItem& Item) {
  MenuLine L{&Item, 0, 0, 0, 1, 1, 0};
  Anzeige_BedingungWeiterleiten(&Item, &L);
  return L;
}

TEST_F(UiFrameUnitTest, SensorQueriesAskTheWorkingCopysSlots) {
  ZccUmgebung* U = Anzeige_GetUmgebung();
  Zcc_DefiniereSensor(U, 1, 1, 0x0001);         // temperature only
  Zcc_DefiniereSensor(U, 16, 1, 0x0001 | 0x0004);  // temperature and flow
  Zcc_DefiniereSensor(U, 2, 1, 0x0001 | 0x0020);   // temperature and switch
  // Mode 0: the type mask against the mask asked for.
  EXPECT_EQ(Anzeige_SensorPruefen(1, 0x0001, 0), 1u);
  EXPECT_EQ(Anzeige_SensorPruefen(1, 0x0004, 0), 0u);
  EXPECT_EQ(Anzeige_SensorPruefen(16, 0x0024, 0), 4u);
  EXPECT_EQ(Anzeige_SensorPruefen(3, 0x0001, 0), 0u) << "a slot not defined";
  // Other modes: one of the slot's links carries the function id.
  ASSERT_EQ(Zcc_VerbindeSensor(U, 2, 0x0001, 9, 2), 0x0209);
  ASSERT_EQ(Zcc_VerbindeSensor(U, 2, 0x0020, 12, 1), 0x010C);
  EXPECT_EQ(Anzeige_SensorPruefen(2, 0x0209, 1), 1u);
  EXPECT_EQ(Anzeige_SensorPruefen(2, 0x010C, 1), 1u) << "the second link too";
  EXPECT_EQ(Anzeige_SensorPruefen(2, 0x0309, 1), 0u);
  EXPECT_EQ(Anzeige_SensorPruefen(1, 0x0209, 1), 0u) << "a slot without links";
  // Flow and switch inputs by the sensor number a setting holds.
  const struct {
    uint8_t Sensor;
    uint32_t Flow;
    uint32_t Switch;
  } Cases[] = {{1, 0, 0}, {16, 1, 0}, {2, 0, 1}, {0, 0, 0}, {200, 0, 0}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(Anzeige_SensorIstVolumenstrom(&Case.Sensor), Case.Flow) << int{Case.Sensor};
    EXPECT_EQ(Anzeige_SensorIstSchalteingang(&Case.Sensor), Case.Switch) << int{Case.Sensor};
  }
  EXPECT_EQ(Anzeige_SensorIstVolumenstrom(nullptr), 0u);
  // The flow-sensor conditions of a heating optional function follow its slot.
  const ValueId Setting = Value_FindIdByName("Heizung_Wf1_SensorDurchfluss1_Nr");
  ASSERT_NE(Setting, 0);
  const MenuItem IsSwitch{&Line, ConditionNamed("Heizung_Wf1_SensorDurchfluss1_IstSchalter"), 0, 0, 0, nullptr};
  const MenuItem IsFlow{&Line, ConditionNamed("Heizung_Wf1_SensorDurchfluss1_IstVolumenstrom"), 0, 0, 0, nullptr};
  Value_SetRawById(Setting, 2);
  EXPECT_EQ(Evaluated(IsSwitch).Visible, 1u);
  EXPECT_EQ(Evaluated(IsFlow).Visible, 0u);
  Value_SetRawById(Setting, 16);
  EXPECT_EQ(Evaluated(IsSwitch).Visible, 0u);
  EXPECT_EQ(Evaluated(IsFlow).Visible, 1u);
}

TEST_F(UiFrameUnitTest, AnActuatorOnRelay41Or42IsAHeatingDemand) {
  const ValueId Row = Value_FindIdByName("Heizung_Heizkreis1_Relais6_Nr");
  ASSERT_NE(Row, 0);
  const MenuItem Item{&Line, 0, 0, 0, Row, nullptr};
  const MenuItem Demand{&Line, ConditionNamed("Heizung_Heizkreis1_Relais6_IstAnforderung"), 0, 0, 0, nullptr};
  Value_SetRawById(Row, 5);
  for (int32_t Relay : {0, 1, 40, 41, 42, 43, 46}) {
    Value_SetRawById(Value_IdOf(5, AktorWert::RelaisNr), Relay);
    const uint32_t Expected = Relay == 41 || Relay == 42 ? 1 : 0;
    EXPECT_EQ(Anzeige_AktorIstAnforderung(&Item), Expected) << Relay;
    EXPECT_EQ(Evaluated(Demand).Visible, Expected) << Relay;
  }
  // No row, or an item without a second value: no demand.
  Value_SetRawById(Row, 0);
  EXPECT_EQ(Anzeige_AktorIstAnforderung(&Item), 0u);
  const MenuItem Bare{&Line, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(Anzeige_AktorIstAnforderung(&Bare), 0u);
  EXPECT_EQ(Anzeige_AktorIstAnforderung(nullptr), 0u);
}

TEST_F(UiFrameUnitTest, LinesAreLockedByTheValueTheirActionEdits) {
  const MenuAction EditExtra = ActionNamed("Menu_ActionCommand_EditExtraValue");
  const MenuAction EditLink = ActionNamed("Menu_ActionCommand_EditStatusMenuVerknuepfung");
  ASSERT_NE(EditExtra, nullptr);
  ASSERT_NE(EditLink, nullptr);
  const struct {
    MenuItem Item;
    ValueId Edited;
  } Cases[] = {
      {{&Line, 0, 0, Id_Bedienercode, 0, Menu_ActionEditLineValue}, Id_Bedienercode},
      {{&Line, 0, 0, Id_Language, Id_Bedienercode, EditExtra}, Id_Bedienercode},
      {{&Line, 0, 0, Id_Language, 0, Menu_ActionEditValue_Schema}, Id_Schema},
      {{&Line, 0, 0, 0, 0, EditLink}, Id_EditableStatusMenuVerknuepfung},
      // A line that only leads somewhere, or has no action, edits nothing.
      {{&Line, 0, 0, Id_Bedienercode, 0, Menu_ActionMenuBack}, 0},
      {{&Line, 0, 0, Id_Bedienercode, 0, nullptr}, 0},
      {{&Line, 0, 0, 0, 0, Menu_ActionEditLineValue}, 0},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Anzeige_BearbeiteterWertDerZeile(&Case.Item), Case.Edited);
    for (int32_t Level : {0, 1, 2}) {
      Anzeige_SetBenutzerstufe(Level);
      MenuLine L{&Case.Item, 0, 0, 0, 1, 1, 0};
      Anzeige_BenutzerstufeFuerZeile(&L);
      ValueInfo Info;
      const bool Locked = Case.Edited != 0 && Anzeige_IstWertBearbeitbar(Case.Edited, &Info) == 0;
      EXPECT_EQ(L.Selectable, Locked ? 0u : 1u) << Case.Edited << " at " << Level;
      EXPECT_EQ((L.Flags & MENU_LINE_LOCKED_BY_LEVEL) != 0, Locked) << Case.Edited << " at " << Level;
    }
  }
  // The operator code from level 1 on, the scheme from level 2 on.
  Anzeige_SetBenutzerstufe(1);
  MenuLine Code{&Cases[0].Item, 0, 0, 0, 1, 1, 0};
  MenuLine Scheme{&Cases[2].Item, 0, 0, 0, 1, 1, 0};
  Anzeige_BenutzerstufeFuerZeile(&Code);
  Anzeige_BenutzerstufeFuerZeile(&Scheme);
  EXPECT_EQ(Code.Selectable, 1u);
  EXPECT_EQ(Scheme.Selectable, 0u);
}

TEST_F(UiFrameUnitTest, AJumpLineIsMarkedOnlyWhenItsValueNamesAPage) {
  const MenuAction Jump = ActionNamed("Menu_ActionCommand_ExtraRefMenuJump");
  ASSERT_NE(Jump, nullptr);
  const uint16_t Chevron = ConditionNamed("ChevronIfMenuJump");
  ASSERT_NE(Chevron, 0);
  const ValueId PageValue = Value_IdOf(1, Solar_WfWert::StatusMenuId);
  const MenuItem ToPage{&Line, Chevron, 0, 0, PageValue, Jump};
  const MenuItem NoValue{&Line, Chevron, 0, 0, 0, Jump};
  const MenuItem OtherAction{&Line, Chevron, 0, 0, 0, Menu_ActionMenuBack};
  const MenuItem NoAction{&Line, Chevron, 0, 0, 0, nullptr};
  const struct {
    const MenuItem* Item;
    int32_t Page;
    uint32_t Style;
  } Cases[] = {{&ToPage, 1, MENU_STYLE_SUBMENU},   {&ToPage, 1017, MENU_STYLE_SUBMENU}, {&ToPage, 1018, 0},
               {&ToPage, 0, 0},  // 0 names no page
               {&ToPage, -1, 0},                   {&NoValue, 5, 0},                    {&OtherAction, 0, MENU_STYLE_SUBMENU},
               {&NoAction, 0, 0}};
  for (const auto& Case : Cases) {
    Value_SetRawById(PageValue, Case.Page);
    EXPECT_EQ(Evaluated(*Case.Item).Style, Case.Style) << Case.Page;
  }
}

TEST_F(UiFrameUnitTest, LevelRulesOfTheLines) {
  // Shown from a level on: below it flagged, and flagged as was visible only when it was.
  Anzeige_SetBenutzerstufe(1);
  MenuLine L{nullptr, 0, 0, 0, 1, 1, 0};
  EXPECT_EQ(Anzeige_ZeileAbStufe(&L, 1), 1u);
  EXPECT_EQ(L.Flags, 0);
  EXPECT_EQ(Anzeige_ZeileAbStufe(&L, 2), 0u);
  EXPECT_EQ(L.Flags, MENU_LINE_HIDDEN_FOR_LEVEL | MENU_LINE_WAS_VISIBLE);
  MenuLine Hidden{nullptr, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(Anzeige_ZeileAbStufe(&Hidden, 3), 0u);
  EXPECT_EQ(Hidden.Flags, MENU_LINE_HIDDEN_FOR_LEVEL);
  // Selectable from a level on.
  MenuLine Choice{nullptr, 0, 0, 0, 1, 1, 0};
  Anzeige_ZeileWaehlbarAbStufe(nullptr, &Choice, 1);
  EXPECT_EQ(Choice.Selectable, 1u);
  Anzeige_ZeileWaehlbarAbStufe(nullptr, &Choice, 2);
  EXPECT_EQ(Choice.Selectable, 0u);
  // A value shown while the switch 8 ids below it is on, indented above level 2.
  const ValueId Switch = Id_Language;
  const MenuItem Emergency{&Line, 0, 0, static_cast<uint16_t>(Switch + 8), 0, nullptr};
  for (int32_t Level : {2, 3}) {
    Anzeige_SetBenutzerstufe(Level);
    for (int32_t On : {0, 1}) {
      Value_SetRawById(Switch, On);
      MenuLine E{&Emergency, 0, 0, 0, 1, 1, 0};
      Anzeige_ZeileMitWertStufe3(&Emergency, &E);
      EXPECT_EQ(E.Visible, static_cast<uint32_t>(On)) << Level;
      EXPECT_EQ(E.Indent, Level > 2 ? 1 : 0);
    }
  }
}

TEST_F(UiFrameUnitTest, TheBusyPageWaitsForTheSettingsLockAndBlinks) {
  auto BusyImage = []() -> const Bitmap* {
    MenuDraw_StartLogForTest();
    Menu_Dispatch(MENU_EVENT_DRAW, 0, 0);
    const MenuDrawCall* Calls = nullptr;
    uint32_t Count = MenuDraw_GetLogForTest(&Calls);
    for (uint32_t i = 0; i < Count; ++i) {
      if (Calls[i].Kind == MENU_DRAW_BITMAP) return Calls[i].Image;
    }
    return nullptr;
  };
  Menu_EnterMenu(MENU_ID_MAIN);
  Menu_OpenMenu(MENU_ID_BUSY);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_BUSY);
  EXPECT_EQ(BusyImage(), &Bmp_Busy1);
  // Keys do nothing here.
  Press(MENU_KEY_BACK);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_BUSY);
  // While the settings are locked the page stays, blinking each tick.
  uint8_t Lock = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&Lock), 0);
  Ticks(1);
  EXPECT_EQ(BusyImage(), &Bmp_Busy2);
  Ticks(9);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_BUSY);
  ASSERT_EQ(Settings_ReleaseWriteLock(&Lock), 0);
  // Free again: it leaves once the tick's count is above 4.
  Ticks(4);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_BUSY);
  Ticks(1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

// Every sensor reference opens the sensor list, each of its own kind (the
// list offers the inputs of that kind).
TEST_F(UiFrameMenuDataTest, EverySensorReferenceOpensTheSensorListOfItsKind) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(2);
  const struct {
    const char* Name;
    uint16_t Kind;
    uint16_t Page;
  } Cases[] = {
      {"Solar_Sp1_Sensor1_Nr", 188, MENU_SensorAuswahl},
      {"Heizung_Wf1_Sensor1_Nr", 188, MENU_SensorAuswahl},
      {"Solar_Sp1_Aktiviert_SensorSchalter_Nr", 192, MENU_SensorAuswahl},
      {"Anlage_Wf1_SensorSchalter1_Nr", 191, MENU_SensorAuswahl},
      {"Heizung_Wf1_SensorDurchfluss1_Nr", 164, MENU_SensorAuswahl},
      {"Heizung_Wf1_SensorVolumenstrom1_Nr", 198, MENU_SensorAuswahl},
      {"Heizung_Wf1_SensorBetriebsartenschalter1_Nr", 160, MENU_SensorAuswahl},
      {"Solar_Wf1_Druckueberwachung_Sensor1_Nr", 162, MENU_SensorAuswahl},
      {"Heizung_Heizkreis1_Fernzugriff_SensorFV_Nr", 173, MENU_SensorAuswahl},
      {"Heizung_Heizkreis1_Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_Nr", 184, MENU_SensorAuswahl},
      {"Wmz1_Impulszaehler_Sensor1_Nr", 197, MENU_SensorAuswahl},
      {"Solar_Wf1_CsBypass_SensorEinstrahlung_Nr", 171, MENU_SensorAuswahl},
  };
  for (const auto& Case : Cases) {
    const ValueId Id = Value_FindIdByName(Case.Name);
    ASSERT_NE(Id, 0) << Case.Name;
    uint16_t Kind = 0;
    EXPECT_EQ(EditorPageOf(Id, &Kind), Case.Page) << Case.Name;
    EXPECT_EQ(Kind, Case.Kind) << Case.Name;
  }
}

// The irradiation sensor is chosen on the sensor list, which offers the
// inputs that measure irradiation and no other, and reads back as its name.
TEST_F(UiFrameMenuDataTest, TheIrradiationSensorIsChosenAmongTheInputsThatMeasureIt) {
  // The inputs, again after each choice (a choice sets the copy up afresh
  // from the settings, which define no irradiation input).
  auto DefineInputs = [] {
    ZccUmgebung* U = Anzeige_GetUmgebung();
    const struct {
      int32_t Sensor;
      uint16_t Mask;
    } Inputs[] = {{1, 0x0001}, {20, 0x0010}, {2, 0x0020}};  // temperature, irradiation, switch
    for (const auto& Input : Inputs) {
      if (Zcc_GetSensorGeraetNr(U, Input.Sensor) == 0) Zcc_DefiniereSensor(U, Input.Sensor, 1, Input.Mask);
    }
  };
  DefineInputs();
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(1);
  const ValueId Reference = Id_Solar_Wf1_CsBypass_SensorEinstrahlung_Nr;
  const ValueId Irradiation = Value_IdOf(20, SensorWert::Nr);
  auto Offered = [] {
    std::vector<int32_t> Sensors;
    for (uint32_t i = 1; i < MenuEngine.VisibleCount; ++i) {
      const MenuItem* Item = MenuEngine.VisibleLines[i]->Item;
      const int32_t Sensor = Item->SecondValueId != 0 ? Sensoren_GetSensorNrVonWertId(Item->SecondValueId) : 0;
      if (Sensor > 0) Sensors.push_back(Sensor);
    }
    return Sensors;
  };
  // The stored input: its group open, its line chosen.
  Value_SetRawById(Reference, 20);
  ASSERT_EQ(Anzeige_BearbeiteWert(Reference), ZVM_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_SensorAuswahl);
  EXPECT_EQ(Offered(), std::vector<int32_t>{20});
  ASSERT_NE(Menu_GetSelectedItem(), nullptr);
  EXPECT_EQ(Menu_GetSelectedItem()->SecondValueId, Irradiation);
  // "-" (above the group's heading) takes it away.
  Press(MENU_KEY_UP);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Reference), 0);
  // None stored: the list opens folded on "-"; the input is chosen again.
  DefineInputs();
  ASSERT_EQ(Anzeige_BearbeiteWert(Reference), ZVM_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_SensorAuswahl);
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
  EXPECT_TRUE(Offered().empty());
  Press(MENU_KEY_DOWN);  // the controller's group
  Press(MENU_KEY_OK);
  Press(MENU_KEY_DOWN);
  ASSERT_EQ(Menu_GetSelectedItem()->SecondValueId, Irradiation);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Reference), 20);
  TextLine[0] = 0;
  Value_FormatById(Reference, Value_GetById(Reference), VALUE_FORMAT_NUMBER);
  std::string Read;
  for (const uint16_t* C = TextLine; *C != 0; ++C) Read += static_cast<char>(*C < 128 ? *C : '?');
  EXPECT_EQ(Read, "LX58");
}

// The status link's fixed targets read whole in every language, none cut
// with "...": on the link's edit page beside their mark, and as the link's
// value beside the whole label of its line on the settings page.
TEST_F(UiFrameMenuDataTest, TheStatusLinksFixedTargetsReadWholeInEveryLanguage) {
  Value_SetRawById(Id_Solar_SystemId, 10101);  // the solar group offers "System"
  Anzeige_SetBenutzerstufe(2);
  const struct {
    int32_t Code;
    const char* German;       // the edit page's line
    const SprachText* Item;   // on the edit page
    const SprachText* Value;  // as the setting reads
  } Targets[] = {{0, "System", &Txt_M_System, &Txt_System},
                 {63, "Mess-/Bilanzwerte", &Txt_M_MessBilanzwerteVerknuepfung, &Txt_MessBilanzwerte},
                 {64, "Meldungen", &Txt_M_Meldungen, &Txt_Meldungen},
                 {67, "Info", &Txt_M_Info, &Txt_Info}};
  // What a frame drew, each text as UTF-16, and a record's text the same way.
  auto Drawn = [] {
    std::vector<std::vector<uint16_t>> Out;
    const MenuDrawCall* Calls = nullptr;
    const uint32_t Count = MenuDraw_GetLogForTest(&Calls);
    for (uint32_t i = 0; i < Count; ++i) {
      if (Calls[i].Kind != MENU_DRAW_TEXT) continue;
      std::vector<uint16_t> Text;
      for (const uint16_t* C = Calls[i].Text; *C != 0; ++C) Text.push_back(*C);
      Out.push_back(Text);
    }
    return Out;
  };
  auto Utf16 = [](const char* Utf8) {
    TextLine[0] = 0;
    Text_AppendUtf8(Utf8);
    std::vector<uint16_t> Text;
    for (const uint16_t* C = TextLine; *C != 0; ++C) Text.push_back(*C);
    return Text;
  };
  auto Shows = [&](const std::vector<std::vector<uint16_t>>& Frame, const char* Utf8) {
    return std::find(Frame.begin(), Frame.end(), Utf16(Utf8)) != Frame.end();
  };
  const MenuDescriptor* Settings = Menu_GetDescriptor(MENU_Grundeinstellungen);
  ASSERT_NE(Settings, nullptr);
  const MenuItem* LinkLine = nullptr;
  for (uint32_t i = 0; i < Settings->ItemCount; ++i) {
    if (Settings->Items[i].ValueId == Id_StatusMenuVerknuepfung) LinkLine = &Settings->Items[i];
  }
  ASSERT_NE(LinkLine, nullptr);
  for (int32_t Language = 0; Language < TEXT_LANGUAGE_COUNT; ++Language) {
    Value_SetById(Id_Language, Language);
    for (const auto& Target : Targets) {
      SCOPED_TRACE(std::string(Target.Item->Text[Language]) + " in language " + std::to_string(Language));
      Value_SetRawById(Id_StatusMenuVerknuepfung, Target.Code);
      Menu_EnterMenu(MENU_Grundeinstellungen);
      Menu_SelectLineByItem(LinkLine);
      MenuDraw_StartLogForTest();
      Menu_Dispatch(MENU_EVENT_DRAW, 0, 0);
      std::vector<std::vector<uint16_t>> Frame = Drawn();
      EXPECT_TRUE(Shows(Frame, Txt_M_Status.Text[Language]));
      EXPECT_TRUE(Shows(Frame, Target.Value->Text[Language]));
      // The edit page opens on the stored target's line.
      ASSERT_NE(LinkLine->Action, nullptr);
      LinkLine->Action(LinkLine);
      ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_STATUS_LINK);
      MenuDraw_StartLogForTest();
      Menu_Dispatch(MENU_EVENT_DRAW, 0, 0);
      Frame = Drawn();
      EXPECT_TRUE(Shows(Frame, Target.Item->Text[Language]));
      if (Language == 0) {
        EXPECT_TRUE(Shows(Frame, Target.German));
      }
    }
  }
  Value_SetById(Id_Language, 0);
}

// The references to a relay or a signal output open their selection page
// with the list of their kind, and read back as the name of what was chosen.
TEST_F(UiFrameMenuDataTest, EveryRelayAndOutputReferenceOpensItsSelectionPage) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(2);
  const struct {
    const char* Name;
    uint16_t Kind;
    uint16_t Page;
    int32_t Chosen;
    const char* Read;
  } Cases[] = {
      {"Solar_Wf1_Bezugsrelais1_Nr", 148, MENU_RelaisAuswahl, 3, "R3"},
      {"Wmz7_Bezugsrelais1_Nr", 148, MENU_RelaisAuswahl, 17, "M1-R2"},
      {"Solar_Wf16_Bezugsaktor1_Nr", 152, MENU_RelaisOderAusgangAuswahl, 0x200 | 2, "B"},
      {"Anlage_Wf1_Bezugsrelais1_Nr", 152, MENU_RelaisOderAusgangAuswahl, 0x100 | 3, "R3"},
      {"Anlage_Wf9_Funktionsblock_Bezugsrelais5_Nr", 152, MENU_RelaisOderAusgangAuswahl, 0x100 | 15, "R15"},
      {"Aktor1_RelaisNr", 151, MENU_RelaisAuswahl, 4, "R4"},
      {"Heizung_RelaisAnforderung1_Relais1_Nr", 151, MENU_RelaisAuswahl, 5, "R5"},
      {"Aktor100_AusgangNr", 35, MENU_AusgangAuswahl, 1, "A"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const ValueId Id = Value_FindIdByName(Case.Name);
    ASSERT_NE(Id, 0);
    uint16_t Kind = 0;
    EXPECT_EQ(EditorPageOf(Id, &Kind), Case.Page);
    EXPECT_EQ(Kind, Case.Kind);
    TextLine[0] = 0;
    Value_FormatById(Id, Case.Chosen, VALUE_FORMAT_NUMBER);
    std::string Read;
    for (const uint16_t* C = TextLine; *C != 0; ++C) Read += static_cast<char>(*C < 128 ? *C : '?');
    EXPECT_EQ(Read, Case.Read);
  }
}

namespace {

bool EndsWith(const std::string& Text, const std::string& End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// A reference: "..._RelaisNr", "..._AusgangNr", or "_Nr" after a word that
// holds Relais, Ausgang, Aktor, Sensor or Bezugs ("Aktiviert_SensorSchalter_Nr").
bool NamesAReference(const std::string& Name) {
  if (EndsWith(Name, "_RelaisNr") || EndsWith(Name, "_AusgangNr")) return true;
  if (!EndsWith(Name, "_Nr")) return false;
  const std::string Stem = Name.substr(0, Name.size() - 3);
  const std::string Word = Stem.substr(Stem.find_last_of('_') == std::string::npos ? 0 : Stem.find_last_of('_') + 1);
  for (const char* Part : {"Relais", "Ausgang", "Aktor", "Sensor", "Bezugs"}) {
    if (Word.find(Part) != std::string::npos) return true;
  }
  return false;
}

// The numbers of the heating part's own relay objects
// (Heizung_RelaisPumpe1_Nr), not references.
bool IsAHeatingRelayObjectNumber(const std::string& Name) {
  for (const char* Kind : {"Anforderung", "Pumpe", "Ventil"}) {
    for (const char* N : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}) {
      if (Name == std::string("Heizung_Relais") + Kind + N + "_Nr") return true;
    }
  }
  return false;
}

}  // namespace

// No setting that names a relay, a signal output or a sensor is edited with
// the number editor: each opens a selection page (or the actuator page).
TEST_F(UiFrameMenuDataTest, NoRelayOutputOrSensorSettingOpensTheNumberEditor) {
  Menu_EnterMenu(MENU_ID_MAIN);
  Anzeige_SetBenutzerstufe(2);
  int32_t Checked = 0;
  std::vector<std::string> Numbered;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const char* Name = Value_GetName(Id);
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    if (Name == nullptr || D == nullptr || ValueStore_GetBlock(D->Target.Variable()) != 1) continue;
    if (!NamesAReference(Name) || IsAHeatingRelayObjectNumber(Name)) continue;
    ++Checked;
    uint16_t Kind = 0;
    const uint16_t Page = EditorPageOf(Id, &Kind);
    if (Page == MENU_ID_EDIT_NUMBER || Page == MENU_ID_EDIT_ENUM) Numbered.push_back(Name);
  }
  EXPECT_GT(Checked, 1000);
  EXPECT_TRUE(Numbered.empty()) << Numbered.size() << " first: " << Numbered.front();
}

// A function's activation switch shows on its page only while the function
// is switched by a sensor: a hidden, unset reference must not stop its save
// with a missing-sensor warning.
TEST_F(UiFrameMenuDataTest, TheActivationSwitchShowsOnlyWhileItSwitches) {
  const ValueId Switch = Value_FindIdByName("Solar_Wf1_Frostschutz_Aktiviert_SensorSchalter_Nr");
  const ValueId Mode = Value_FindIdByName("Solar_Wf1_Frostschutz_Aktiviert_Modus");
  ASSERT_NE(Switch, 0);
  ASSERT_NE(Mode, 0);
  auto Shown = [&] {
    Menu_EnterMenu(MENU_Solar_Wf1_Frostschutz);
    bool Found = false;
    for (uint32_t i = 1; i < MenuEngine.VisibleCount; ++i) {
      const MenuItem* Item = MenuEngine.VisibleLines[i] != nullptr ? MenuEngine.VisibleLines[i]->Item : nullptr;
      Found = Found || (Item != nullptr && Item->ValueId == Switch);
    }
    Menu_Back();
    return Found;
  };
  Value_SetRawById(Mode, 1);
  EXPECT_FALSE(Shown());
  Value_SetRawById(Mode, 2);
  EXPECT_TRUE(Shown());
}

// The heating's shared relay functions are offered while they are active
// or a relay is free for them; the demands' pages offer their activation
// alone until they are active.
TEST_F(UiFrameMenuDataTest, SharedRelayFunctionsAreOfferedWhileTheyCanBeHad) {
  Anzeige_SetBenutzerstufe(2);
  auto Offered = [](uint16_t Page, const char* Label) {
    Menu_EnterMenu(Page);
    bool Found = false;
    for (uint32_t i = 1; i < MenuEngine.VisibleCount; ++i) {
      const MenuItem* Item = MenuEngine.VisibleLines[i]->Item;
      Found = Found || (Item->Label != nullptr && std::string(Item->Label->Text[0]) == Label);
    }
    return Found;
  };
  const bool Free = Zcc_ZaehleVerfuegbareRelais(Anzeige_GetUmgebung(), 0, 1) > 0;
  const struct {
    const char* Mode;
    uint16_t Page;
    const char* Label;
  } Cases[] = {{"Heizung_RelaisPumpe1_Aktiviert_Modus", MENU_Heizung_GemeinsameRelais, "Pumpe 1"},
               {"Heizung_RelaisVentil2_Aktiviert_Modus", MENU_Heizung_GemeinsameRelais, "Ventil 2"},
               {"Heizung_RelaisAnforderung1_Aktiviert_Modus", MENU_Heizung, "Anforderung 1"}};
  for (const auto& C : Cases) {
    const ValueId Mode = Value_FindIdByName(C.Mode);
    ASSERT_NE(Mode, 0) << C.Mode;
    Value_SetRawById(Mode, 0);
    EXPECT_EQ(Offered(C.Page, C.Label), Free) << C.Label;
    Value_SetRawById(Mode, 1);
    EXPECT_TRUE(Offered(C.Page, C.Label)) << C.Label;
    Value_SetRawById(Mode, 0);
  }
}

// Every page id of the table opens a page of its own.
TEST_F(UiFrameMenuDataTest, EveryPageIdOpensAPage) {
  for (uint32_t Id = 0; Id < MENU_PAGE_COUNT; ++Id) {
    const MenuDescriptor* Page = Menu_GetDescriptor(static_cast<uint16_t>(Id));
    ASSERT_NE(Page, nullptr) << Id;
    EXPECT_GE(Page->ItemCount, 1u) << Id;
    EXPECT_NE(Menu_GetName(Id), nullptr) << Id;
  }
}

// The heat meters' and the pulse counters' status pages step to their
// neighbours and keep their headings in view.
TEST_F(UiFrameMenuDataTest, MeterAndPulseCounterStatusPagesStep) {
  for (uint16_t n = 0; n < 7; ++n) {
    const MenuDescriptor* Meter = Menu_GetDescriptor(static_cast<uint16_t>(MENU_Status_Wmz1 + n));
    const MenuDescriptor* Counter = Menu_GetDescriptor(static_cast<uint16_t>(MENU_Status_Wmz1_Impulszaehler + n));
    ASSERT_NE(Meter, nullptr);
    ASSERT_NE(Counter, nullptr);
    EXPECT_EQ(Meter->Handler, &Anzeige_WmzStatusSeite) << n;
    EXPECT_EQ(Counter->Handler, &Anzeige_WmzStatusSeite) << n;
  }
}

TEST(UiFrameNames, ScreensOfTheMenuDataFindTheirHandlers) {
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Splash"), &Anzeige_StartSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Bedienercode"), &Anzeige_BedienercodeSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Inbetriebnahme"), &Anzeige_InbetriebnahmeSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_BearbeiteZeit"), &Anzeige_ZeitEditorSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_BearbeiteFaktor"), &Anzeige_FaktorEditorSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_BearbeiteSolarsystem"), &Anzeige_SolarsystemEditorSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_BearbeiteStatusVerknuepfung"), &Statusmenue_EditSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Beschaeftigt"), &Anzeige_BeschaeftigtSeite);
  // A screen the frame does not have yet stays a list; a name that is no screen finds nothing.
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Anlagenbild"), &Anzeige_MenueSeitenHandler);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName(nullptr), &Anzeige_MenueSeitenHandler);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Splash"), nullptr);
}

}  // namespace
