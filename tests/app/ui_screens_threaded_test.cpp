// The screens of the generated menus as a user meets them, through the
// buttons of the threaded fake host, with what each frame draws checked.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_test_pages.h"
#include "app/ui_threaded_fixture.h"
#include "control/heat_metering/heat_meters.h"
#include "control/heating_opt/heating_opt_functions.h"
#include "control/solar_opt/solar_opt_group.h"
#include "ui/fonts.h"
#include "ui/menu/menu_edit.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "values/text_line.h"
#include "values/value_formats.h"
#include "values/value_table.h"

namespace {

using namespace uitest;

class UiScreensTest : public ThreadedUiTest {
 protected:
  void SetUp() override {
    Start();
    Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  }

  // A scheme with a collector field (collector on S1, store on S2), so that
  // the solar functions can be defined and the solar system has a status page.
  static void SchemeWithCollectorField() {
    Value_SetRawById(Id_Solar_SystemId, 10101);
    for (int32_t Sensor : {1, 2}) Value_SetRawById(Value_IdOf(Sensor, SensorWert::Type), 3);
  }

  // From the main menu to the solar system's status page, as a user goes.
  void OpenSolarSystemStatus() {
    ASSERT_TRUE(Select("Status"));
    Tap(Ok);
    ASSERT_TRUE(Select("Solarsystem"));
    Tap(Ok);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_SOLAR);
  }
};

// Taps 0.2 s apart (0.1 s down, 0.1 s up) each count: the operator code's
// digits show while they are entered, those entered as '*', and the whole
// code is stored.
TEST_F(UiScreensTest, TheOperatorCodeShowsItsDigitsWhileQuickTapsEnterThem) {
  AfterSplash();
  ASSERT_TRUE(Select("Bedienercode"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Bedienercode);
  Screen();
  std::vector<MenuDrawCall> Log = Calls();
  const MenuDrawCall* Digits = CallOf(Log, "0000");
  ASSERT_NE(Digits, nullptr) << Drawn();
  EXPECT_EQ(Digits->Y, 32);
  EXPECT_EQ(Digits->TextFont, &Font_Medium);
  EXPECT_EQ(Digits->X, (128 - Digits->Width) / 2);  // centred
  EXPECT_EQ(BitmapsOf(Log, &Bmp_DigitCursor), 1);
  ASSERT_NE(CallOf(Log, "Bedienercode:"), nullptr);
  EXPECT_EQ(CallOf(Log, "Bedienercode:")->TextFont, &Font_Small);

  auto QuickTap = [](int32_t Button) { Press(Button, 100, 100); };
  QuickTap(Down);  // 9
  QuickTap(Ok);
  EXPECT_NE(Screen().find("*000"), std::string::npos) << Drawn();
  QuickTap(Ok);  // 0
  for (int i = 0; i < 5; ++i) QuickTap(Up);
  EXPECT_NE(Screen().find("**5"), std::string::npos) << Drawn();
  QuickTap(Ok);
  QuickTap(Up);
  EXPECT_NE(Screen().find("***1"), std::string::npos) << Drawn();
  QuickTap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Hauptmenu);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 9051);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 3);
}

// The scheme's editor shows the number it edits, digit by digit.
TEST_F(UiScreensTest, TheSchemeEditorShowsItsDigits) {
  AfterSplash();
  Anzeige_SetBenutzerstufe(2);
  ASSERT_TRUE(Select("Grundeinstellungen"));
  Tap(Ok);
  ASSERT_TRUE(Select("Schema"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SCHEMA);
  EXPECT_NE(Screen().find("0000"), std::string::npos) << Drawn();
  Tap(Up);
  EXPECT_NE(Screen().find("1000"), std::string::npos) << Drawn();
  Tap(Ok);
  Tap(Up);
  Tap(Up);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("1200"), std::string::npos) << Frame;
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_DigitCursor), 1);
}

// Held times in milliseconds, as the hold events carry them (the first at
// the press, the next 360 ms later): back held 300 ms is still back, held
// 400 ms the holiday key (250 ms or more at a hold event); the splash takes
// a down key held more than 100 ms.
TEST_F(UiScreensTest, LongPressesCountInMilliseconds) {
  Press(Down, 400, 40);
  EXPECT_EQ(Anzeige_GetStartPhase(), 2);
  AfterSplash();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Hauptmenu);
  Tap(Down);
  Press(Back, 300, 200);  // past the click window: the next press is no double press
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Hauptmenu);
  Press(Back, 400, 100);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  EXPECT_EQ(MenuEdit.ValueId, Id_Urlaubsfunktion_Tage);
}

// Quick taps of an arrow key each move the selection, a second tap within
// the click window included.
TEST_F(UiScreensTest, EveryQuickTapMovesTheSelection) {
  AfterSplash();
  ASSERT_EQ(MenuEngine.SelectedLine, 1);
  for (int i = 0; i < 3; ++i) Press(Down, 40, 60);
  EXPECT_EQ(MenuEngine.SelectedLine, 4);
  for (int i = 0; i < 2; ++i) Press(Up, 20, 20);
  EXPECT_EQ(MenuEngine.SelectedLine, 2);
}

// The status page lists an optional function only when it has a status
// page: an empty slot shows no line, a bypass defined in slot 1 adds one
// that opens the bypass's page.
TEST_F(UiScreensTest, TheStatusPageListsOnlyTheFunctionsWithAStatusPage) {
  SchemeWithCollectorField();
  AfterSplash();
  ASSERT_TRUE(Select("Status"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS);
  Run(1100);
  std::string Frame = Screen();
  EXPECT_EQ(Frame.find("Bypass"), std::string::npos) << Frame;
  EXPECT_LT(MenuEngine.VisibleCount, 12u);
  const uint32_t Without = MenuEngine.VisibleCount;
  // A bypass stored in slot 1: the next second's reconfiguration defines it
  // and lists it with its status page, and a tick rebuilds the lines.
  Value_SetRawById(Value_IdOf(1, Solar_WfWert::Type), SOLAR_WF_BYPASS);
  Value_SetRawById(Value_IdOf(1, Solar_WfWert::Nr), 1);
  Run(2100);
  ASSERT_EQ(Value_GetNumber(Value_IdOf(1, Solar_SortierteWfWert::StatusMenuId)), MENU_Status_Solar_Wf1_Bypass);
  EXPECT_EQ(MenuEngine.VisibleCount, Without + 1);
  Frame = Screen();
  EXPECT_NE(Frame.find("Bypass"), std::string::npos) << Frame;
  ASSERT_TRUE(Select("Solarsystem"));
  Tap(Down);  // the line after the solar system's: the bypass
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Status_Solar_Wf1_Bypass);
}

// A heating optional function's status page is one of those the left and
// right keys step through, next to the solar system's page.
TEST_F(UiScreensTest, AHeatingFunctionsStatusPageIsSteppedTo) {
  SchemeWithCollectorField();
  Value_SetRawById(Value_IdOf(1, Heizung_WfWert::Type), HEIZUNG_WF_ZIRKULATION);
  Value_SetRawById(Value_IdOf(1, Heizung_WfWert::Nr), 1);
  AfterSplash();
  Run(2100);
  ASSERT_EQ(Value_GetNumber(Value_IdOf(1, Heizung_SortierteWfWert::StatusMenuId)), MENU_Status_Heizung_Wf1_Zirkulation);
  ASSERT_NO_FATAL_FAILURE(OpenSolarSystemStatus());
  Tap(Right);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Status_Heizung_Wf1_Zirkulation);
  Tap(Left);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_SOLAR);
}

// A pulse counter's status page steps to its neighbours like a heat
// meter's.
TEST_F(UiScreensTest, APulseCountersStatusPageSteps) {
  SchemeWithCollectorField();
  Value_SetRawById(Value_IdOf(1, WmzWert::Type), WMZ_IMPULSZAEHLER);
  Value_SetRawById(Value_IdOf(1, WmzWert::Nr), 1);
  AfterSplash();
  Run(2100);
  ASSERT_NO_FATAL_FAILURE(OpenSolarSystemStatus());
  Tap(Left);  // before the first: the last, the counter
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Status_Wmz1_Impulszaehler);
  Tap(Right);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_SOLAR);
}

// The status screens a user lands on show what the menus give: F opens the
// solar system's page (the status link's default), and the version and
// measured-values pages list their values, not template lines.
TEST_F(UiScreensTest, TheStatusScreensShowTheirValues) {
  AfterSplash();
  Run(10000);  // past the start's settings lock, under which objects read no value
  Tap(Function);
  ASSERT_EQ(Path(), (std::vector<uint16_t>{MENU_Hauptmenu, MENU_ID_STATUS, MENU_ID_STATUS_SOLAR}));
  Run(1100);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("Zustand"), std::string::npos) << Frame;
  Tap(Back);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS);
  ASSERT_TRUE(Select("Version"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Status_Version);
  Frame = Screen();
  EXPECT_NE(Frame.find("10386247|Artikelnr.|"), std::string::npos) << Frame;
  EXPECT_NE(Frame.find("rc3|Build|"), std::string::npos) << Frame;
  Tap(Back);
  ASSERT_TRUE(Select("Messwerte"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_BALANCE);
  Frame = Screen();
  EXPECT_NE(Frame.find("Sensor S1"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("S1S1"), std::string::npos) << Frame;
  EXPECT_GT(MenuEngine.VisibleCount, 4u);
}

// The messages page lists only the faults there are; resetting one asks on
// the confirmation dialog, which shows its two answers by their texts.
TEST_F(UiScreensTest, MessagesShowTheFaultsThereAreAndAResetAsksWithItsAnswers) {
  AfterSplash();
  ASSERT_TRUE(Select("Status"));
  Tap(Ok);
  ASSERT_TRUE(Select("Meldungen"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("Keine Meldungen"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("Modulfehler"), std::string::npos) << Frame;
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_CheckOff), 0);

  Value_SetRawById(Id_Error_ModulFehler, 1);
  Run(1100);  // a tick rebuilds the lines
  ASSERT_TRUE(Select("Modulfehler"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Screen();
  std::vector<MenuDrawCall> Log = Calls();
  const MenuDrawCall* Title = CallOf(Log, "L?schen?");
  ASSERT_NE(Title, nullptr) << Drawn();
  EXPECT_EQ(Title->TextFont, &Font_Small);
  EXPECT_EQ(Title->X, (128 - Title->Width) / 2);
  const MenuDrawCall* Yes = CallOf(Log, "Ja");
  const MenuDrawCall* No = CallOf(Log, "Nein");
  ASSERT_NE(Yes, nullptr) << Drawn();
  ASSERT_NE(No, nullptr) << Drawn();
  EXPECT_EQ(Yes->X, 22);
  EXPECT_EQ(No->X, 22);
  EXPECT_EQ(No->Y - Yes->Y, 16);
  EXPECT_EQ(BitmapsOf(Log, &Bmp_RadioOn), 1);  // the preset answer, no
  EXPECT_EQ(BitmapsOf(Log, &Bmp_RadioOff), 1);
  Tap(Up);  // yes
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  EXPECT_EQ(Value_GetById(Id_Error_ModulFehler), 0);
}

// A new function's set-up page left with the back key asks whether to keep
// the function: yes keeps it, no deletes it. Ended by the back key that
// closes a remote-access period, the return to the status screen deletes it
// without asking (and ends).
TEST_F(UiScreensTest, BackFromANewFunctionsPageAsksWhetherToKeepIt) {
  AfterSplash();
  Run(10000);
  const ValueId Type = Value_IdOf(1, Anlage_WfWert::Type);
  const struct {
    std::vector<int32_t> Answer;
    bool Remote;
    int32_t KeptType;
  } Cases[] = {{{Ok}, false, 5}, {{Down, Ok}, false, 0}, {{}, true, 0}};
  for (const auto& Case : Cases) {
    Value_SetRawById(Type, 0);
    Menu_EnterMenu(MENU_ID_MAIN);
    ASSERT_TRUE(Select("Anlage"));
    for (int32_t Button : {Ok, Ok, Ok, Down, Down, Down, Down, Ok}) Tap(Button);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Anlage_Wf1_Waermeaustausch);
    ASSERT_EQ(Value_GetById(Type), 5);
    if (Case.Remote) {
      ASSERT_EQ(Anzeige_StarteFernzugriff(), 0);
    }
    Tap(Back);
    if (!Case.Remote) {
      EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
    }
    for (int32_t Button : Case.Answer) Tap(Button);
    EXPECT_EQ(Value_GetById(Type), Case.KeptType) << Case.Remote;
    EXPECT_NE(Menu_GetCurrentMenuId(), MENU_Anlage_Wf1_Waermeaustausch);
    EXPECT_NE(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
    if (Case.KeptType != 0) {
      EXPECT_EQ(Value_GetById(Value_IdOf(1, Anlage_WfWert::NeueFunktion)), 0);
    }
  }
}

// The chimney sweep's page: F held opens it for a circuit that allows it;
// it shows its remaining time, keeps the backlight on, is never drawn
// inverted, ignores back and is not replaced by the return to the status
// screen; F held again ends it.
TEST_F(UiScreensTest, TheChimneySweepPageRunsUntilFEndsIt) {
  AfterSplash();
  Value_SetRawById(Id_MesseModus_HomeTimeout, 0);
  Value_SetRawById(Value_IdOf(1, Heizung_HeizkreisWert::Type), 1);
  Value_SetRawById(Id_Display_Invertiert, 1);
  Hold(Function);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CHIMNEY_SWEEP);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("Restzeit"), std::string::npos) << Frame;
  EXPECT_TRUE(Frame.find("30:00") != std::string::npos || Frame.find("29:5") != std::string::npos) << Frame;
  // Drawn as it is: the blank corner stays light.
  EXPECT_EQ(fakehost::components::Frame().back(), 0);
  Tap(Back);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CHIMNEY_SWEEP);
  IdleTicks(300);  // past the backlight's 59 and the status return's 241 ticks
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CHIMNEY_SWEEP);
  EXPECT_EQ(fakehost::components::BacklightDuty(), 100);
  EXPECT_LE(Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer), 1800 - 300);
  // One tick a second, shown in minutes and seconds.
  Frame = Screen();
  EXPECT_TRUE(Frame.find("|25:00|") != std::string::npos || Frame.find("|24:5") != std::string::npos) << Frame;
  Hold(Function);
  EXPECT_NE(Menu_GetCurrentMenuId(), MENU_ID_CHIMNEY_SWEEP);
  EXPECT_EQ(Value_GetById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer), 0);
}

// The status link's editor shows the link stored now marked, also when its
// group has nothing to offer (no solar part: the solar system's line).
TEST_F(UiScreensTest, TheStatusLinkEditorMarksTheStoredLink) {
  AfterSplash();
  Value_SetRawById(Id_Solar_SystemId, 1);  // a plant without a solar part
  Value_SetRawById(Id_StatusMenuVerknuepfung, 0);
  Anzeige_SetBenutzerstufe(1);
  Run(1100);
  ASSERT_TRUE(Select("Grundeinstellungen"));
  Tap(Ok);
  ASSERT_TRUE(Select("Status"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_STATUS_LINK);
  std::string Frame = Screen();
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_RadioOn), 1) << Frame;
  ASSERT_NE(Menu_GetSelectedItem(), nullptr);
  EXPECT_STREQ(Menu_GetSelectedItem()->Label->Text[0], "System");
  Tap(Ok);  // OK on the marked line keeps it
  EXPECT_EQ(Value_GetById(Id_StatusMenuVerknuepfung), 0);
  EXPECT_NE(Menu_GetCurrentMenuId(), MENU_ID_EDIT_STATUS_LINK);
}

// The module lines show whether each module is activated, and follow it.
TEST_F(UiScreensTest, TheModuleLinesShowTheirActivation) {
  AfterSplash();
  Anzeige_SetBenutzerstufe(4);
  Run(1100);
  ASSERT_TRUE(Select("Grundeinstellungen"));
  Tap(Ok);
  ASSERT_TRUE(Select("Module"));
  Tap(Ok);
  Screen();
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_ToggleOff), 3);  // three rows of inactive modules
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_ToggleOn), 0);
  Tap(Ok);  // module 1 on: the message, then back to the list
  EXPECT_EQ(Value_GetById(Value_IdOf(1, ModulWert::Aktiviert)), 1);
  Tap(Back);
  Screen();
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_ToggleOn), 1);
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_ToggleOff), 2);
}

// A reset to the factory settings asks first, then restarts the wizard in
// the language the settings now hold.
TEST_F(UiScreensTest, AFactoryResetRestartsTheWizardInTheLanguageOfTheSettings) {
  AfterSplash();
  ASSERT_TRUE(Select("Sprache"));
  Tap(Ok);
  ASSERT_TRUE(Select("English"));
  Tap(Ok);
  ASSERT_EQ(Value_GetById(Id_Language), 1);
  Anzeige_SetBenutzerstufe(2);
  Run(1100);
  ASSERT_TRUE(Select("Grundeinstellungen"));
  Tap(Ok);
  ASSERT_TRUE(Select("Werkseinstellungen"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("|Yes|"), std::string::npos) << Frame;
  EXPECT_NE(Frame.find("|No|"), std::string::npos) << Frame;
  Tap(Up);  // yes
  Tap(Ok);
  EXPECT_EQ(Value_GetById(Id_Language), 0);
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbgeschlossen), 0);
  EXPECT_TRUE(Menu_IsMenuOnStack(MENU_ID_COMMISSIONING) || Menu_GetCurrentMenuId() == MENU_ID_COMMISSIONING);
  Frame = Screen();
  EXPECT_NE(Frame.find("Sprache"), std::string::npos) << Frame;  // the wizard's first step, in German
  EXPECT_EQ(Frame.find("Language"), std::string::npos) << Frame;
}

// The screed drying's circuits are a bit set: their line opens the bit-set
// editor with one box per circuit in use, and the chosen boxes are stored.
TEST_F(UiScreensTest, TheScreedCircuitsOpenTheBitSetEditor) {
  AfterSplash();
  Value_SetRawById(Value_IdOf(1, Heizung_HeizkreisWert::Type), 1);
  Value_SetRawById(Value_IdOf(3, Heizung_HeizkreisWert::Type), 1);
  Anzeige_SetBenutzerstufe(2);
  Run(1100);
  ASSERT_TRUE(Select("Heizung"));
  Tap(Ok);
  ASSERT_TRUE(Select("Estrichtrocknung"));
  Tap(Ok);
  ASSERT_TRUE(Select("Heizkreise"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_MASK);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("bernehmen"), std::string::npos) << Frame;
  EXPECT_EQ(BitmapsOf(Calls(), &Bmp_CheckOff), 2) << Frame;  // circuits 1 and 3
  Tap(Down);
  Tap(Down);
  Tap(Ok);  // circuit 3
  Tap(Up);
  Tap(Up);
  Tap(Ok);  // the line that sets them
  EXPECT_EQ(Value_GetById(Id_Heizung_Estrichtrocknung_HeizkreisMaske), 4);
  EXPECT_NE(Menu_GetCurrentMenuId(), MENU_ID_EDIT_MASK);
}

// A line's value shows a text: a user never meets a line whose value is a
// blank (marks and bars aside), on any page of the menus.
TEST_F(UiScreensTest, EveryValueOfALineShowsAText) {
  std::set<ValueId> Seen;
  std::string Blank;
  for (uint16_t Page = 0; Page < MENU_PAGE_COUNT; ++Page) {
    // The data logger's column lists are no pages a user opens.
    if (Page == MENU_DataLoggerBilanzwerte || Page == MENU_DataLoggerSensoren) continue;
    const MenuDescriptor* D = Menu_GetDescriptor(Page);
    for (uint32_t i = 1; D != nullptr && i < D->ItemCount; ++i) {
      const MenuItem& Item = D->Items[i];
      ValueId V = Item.ValueId;
      if (V == 0 || !Seen.insert(V).second) continue;
      MenuLine Line{};
      Line.Item = &Item;
      Line.Visible = 1;
      if (Item.Condition != 0) Anzeige_BedingungWeiterleiten(&Item, &Line);
      if (Line.Kind != 0) continue;
      TextLine[0] = 0;
      Value_FormatById(V, Value_GetById(V), uint32_t{VALUE_FORMAT_NUMBER} | VALUE_FORMAT_UNIT);
      if (TextLine[0] == 0) Blank += std::string(Menu_GetName(Page)) + ": " + Value_GetName(V) + "\n";
    }
  }
  EXPECT_EQ(Blank, "");
}

}  // namespace

namespace {

using namespace uitest;

// A main menu whose first line's label is cut beside its value.
const SprachText MainTitle = Text("Hauptmenu");
const SprachText LongLabel = Text("Urlaubstage bis zur Rueckkehr");
const SprachText ShortLabel = Text("Zweite");
const MenuItem MarqueeItems[] = {{&MainTitle, 0, 0, 0, 0, nullptr},
                                 {&LongLabel, 0, 0, Id_Urlaubsfunktion_Tage, 0, nullptr},
                                 {&ShortLabel, 0, 0, 0, 0, nullptr}};

std::array<MenuDescriptor, MENU_PAGE_COUNT> MarqueePages() {
  PageArray P = BasePages();
  P[MENU_ID_MAIN] = {MarqueeItems, 3, Anzeige_MenueSeitenHandler};
  return P;
}
const std::array<MenuDescriptor, MENU_PAGE_COUNT> MarqueeTable = MarqueePages();

class UiMarqueeTest : public ThreadedUiTest {
 protected:
  void SetUp() override {
    Start(MarqueeTable.data(), MarqueeTable.size());
    Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  }
};

// The selected line's label, cut beside its value, runs across the row in
// the frames of the fifth and sixth tick after the last key, and only then.
TEST_F(UiMarqueeTest, ACutLabelShowsWholeAtTheFifthAndSixthTick) {
  AfterSplash();
  Tap(Down);
  Tap(Up);  // the key: the ticks count from here
  std::vector<int32_t> Whole;
  for (int32_t Tick = 1; Tick <= 8; ++Tick) {
    MenuDraw_StartLogForTest();
    IdleTicks(1);
    std::string Frame = Drawn();
    if (Frame.find("|0 d|") == std::string::npos) Whole.push_back(Tick);
  }
  EXPECT_EQ(Whole, (std::vector<int32_t>{5, 6}));
}

}  // namespace

namespace {

using namespace uitest;

class UiWizardTest : public ThreadedUiTest {
 protected:
  void SetUp() override { Start(nullptr, 0, false); }
};

// The commissioning wizard through its steps by the buttons: every step
// shows its page with its value, the time set shows at once, and the wizard
// ends in the main menu with the new time in its header.
TEST_F(UiWizardTest, EveryStepShowsItsValueAndTheNewTimeShowsAtOnce) {
  AfterSplash();
  ASSERT_EQ(Path(), (std::vector<uint16_t>{MENU_ID_MAIN, MENU_ID_COMMISSIONING, MENU_ID_LANGUAGE}));
  EXPECT_NE(Screen().find("Deutsch"), std::string::npos) << Drawn();
  Tap(Ok);  // Deutsch
  EXPECT_NE(Screen().find("Einheiten"), std::string::npos) << Drawn();
  Tap(Ok);
  EXPECT_NE(Screen().find("Sommer/Winter"), std::string::npos) << Drawn();
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_TIME);
  const int32_t Before = Value_GetById(Id_Systemzeit);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("Uhrzeit"), std::string::npos) << Frame;
  Tap(Up);  // an hour later
  Tap(Ok);
  Tap(Ok);
  EXPECT_EQ(Value_GetById(Id_Systemzeit), Before + 60);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_DATE_TIME);
  EXPECT_NE(Screen().find("Datum"), std::string::npos) << Drawn();
  Run(2000);  // the clock is written and read back
  EXPECT_EQ(Value_GetById(Id_Systemzeit) / 60, (Before + 60) / 60);
  for (int i = 0; i < 3; ++i) Tap(Ok);  // year, month, day
  // The edition decides the scheme's questions; answer each as it comes
  // until the wizard ends, every page showing something.
  for (int i = 0; i < 12 && Menu_IsMenuOnStack(MENU_ID_COMMISSIONING); ++i) {
    EXPECT_NE(Screen(), "") << Menu_GetCurrentMenuId();
    Tap(Ok);
  }
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbgeschlossen), 1);
  TextLine[0] = 0;
  Value_FormatById(Id_Systemzeit, Value_GetById(Id_Systemzeit), VALUE_FORMAT_NUMBER);
  const std::string Time = Ascii(TextLine);
  EXPECT_EQ(Value_GetById(Id_Systemzeit) / 60, (Before + 60) / 60);
  Frame = Screen();
  EXPECT_EQ(Frame.find(Time + "|"), 0u) << Frame;  // the header's clock comes first
}

// A minute and more without a key: the wizard's language page is a list
// and goes dark, and the key that lights it again does nothing else; the
// editors the wizard opens after it keep their idle count low, so the
// display stays lit and the first key acts; the question that follows a
// scheme number is no editor and goes dark again.
TEST_F(UiWizardTest, TheLanguagePageGoesDarkTheWizardsEditorsStayLit) {
  AfterSplash();
  const auto GoesDarkAndWakesOnly = [] {
    IdleTicks(64);
    EXPECT_EQ(fakehost::components::BacklightDuty(), 0);
    const std::pair<int32_t, uint32_t> Marked{MenuEngine.SelectedLine, MenuEdit.Answer};
    Tap(Down);
    EXPECT_EQ(fakehost::components::BacklightDuty(), 100);
    EXPECT_EQ((std::pair<int32_t, uint32_t>{MenuEngine.SelectedLine, MenuEdit.Answer}), Marked);
  };
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_LANGUAGE);
  GoesDarkAndWakesOnly();
  Tap(Ok);  // Deutsch
  // Each editor with a key that moves its mark from the default (a choice
  // editor its choice, the time and date editors their first field) and the
  // key back; the last one's answer is kept.
  struct Step {
    const char* Title;
    uint16_t Value;
    int32_t Key;
    int32_t KeyBack;
  };
  for (const Step& Page : {Step{"Einheiten", Id_EinheitenSelector, Up, Down},
                           Step{"Sommer/Winter", Id_AutoSommerWinterzeit, Down, Up},
                           Step{"Uhrzeit", Id_Systemzeit, Down, Up}, Step{"Datum", Id_Systemdatum, Up, Down},
                           Step{"Schema", Id_InbetriebnahmeSchemaBoolean, Up, -1}}) {
    SCOPED_TRACE(Page.Title);
    ASSERT_EQ(MenuEdit.ValueId, Page.Value);
    ASSERT_NE(Screen().find(Page.Title), std::string::npos) << Drawn();
    IdleTicks(64);
    EXPECT_EQ(fakehost::components::BacklightDuty(), 100);
    EXPECT_EQ(MenuEdit.ValueId, Page.Value);  // not closed for want of a key either
    const int32_t Before = MenuEdit.Candidate;
    Tap(Page.Key);
    EXPECT_NE(MenuEdit.Candidate, Before);  // the first key moved the mark
    if (Page.KeyBack >= 0) Tap(Page.KeyBack);
    // OK on each field: the value as it was leaves at once, a new one is
    // marked, then set.
    for (int Field = 0; Field < 3 && MenuEdit.ValueId == Page.Value; ++Field) Tap(Ok);
  }
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SCHEMA);
  IdleTicks(64);
  EXPECT_EQ(fakehost::components::BacklightDuty(), 100);
  for (int Digit = 0; Digit < 3; ++Digit) Tap(Ok);
  Tap(Up);
  Tap(Ok);  // scheme 0001
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  GoesDarkAndWakesOnly();
}

}  // namespace
