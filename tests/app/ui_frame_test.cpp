// The user-interface frame on the controller's real value table, driven
// event by event: user levels and the editing rule, the operator-code page,
// the start-up screen's phases, the list header and scroll arrows, the
// dialogs and the commissioning wizard.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/layer_hooks.h"
#include "app/ui_test_pages.h"
#include "fakehost/fake_host.h"
#include "ui/anzeige.h"
#include "ui/fonts.h"
#include "ui/menu_actions.h"
#include "ui/menu_edit.h"
#include "ui/menu_engine.h"
#include "ui/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "values/value_table.h"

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


const MenuItem TwoLines[] = {{&Title, 0, 0, 0, 0, nullptr}, {&Line, 0, 0, 0, 0, nullptr}};
const MenuItem FiveLines[] = {{&Title, 0, 0, 0, 0, nullptr}, {&Line, 0, 0, 0, 0, nullptr},
                              {&Line, 0, 0, 0, 0, nullptr},  {&Line, 0, 0, 0, 0, nullptr},
                              {&Line, 0, 0, 0, 0, nullptr},  {&Line, 0, 0, 0, 0, nullptr}};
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
  P[MENU_ID_COMMISSIONING] = {WizardItems, 4, Anzeige_InbetriebnahmeSeite};
  P[MENU_ID_CONFIRM_SAVE] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_CONFIRM_DELETE] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_CONFIRM_START] = {TwoLines, 2, Anzeige_DialogSeite};
  P[MENU_ID_CONFIRM_CANCEL] = {TwoLines, 2, Anzeige_DialogSeite};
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
  // A held down key shows the build identifier and starts the count again.
  Press(MENU_KEY_DOWN, 150);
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
  Press(MENU_KEY_OK);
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

}  // namespace

namespace {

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

TEST(UiFrameNames, ScreensOfTheMenuDataFindTheirHandlers) {
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Splash"), &Anzeige_StartSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Bedienercode"), &Anzeige_BedienercodeSeite);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Inbetriebnahme"), &Anzeige_InbetriebnahmeSeite);
  // A screen the frame does not have yet stays a list; a name that is no screen finds nothing.
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Anzeige_Anlagenbild"), &Anzeige_MenueSeitenHandler);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName(nullptr), &Anzeige_MenueSeitenHandler);
  EXPECT_EQ(Anzeige_SeitenHandlerFuerName("Splash"), nullptr);
}

}  // namespace
