// The user interface end to end on the threaded fake host: buttons pressed
// on the host's button set go through the 20 ms interrupt, the button state
// machine, the key mapping and the menu event queue to the screens on the
// event thread, on a small page table with the frame's real page handlers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/controller.h"
#include "app/test_support.h"
#include "app/ui_test_pages.h"
#include "app/ui_threaded_fixture.h"
#include "fakehost/fake_host.h"
#include "framework/zcc_umgebung.h"
#include "platform/platform.h"
#include "storage/redundant_storage.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

namespace components = fakehost::components;
using uitest::EditLineValue;
using uitest::Text;

constexpr uint16_t CodePage = 20;

const SprachText MainTitle = Text("Hauptmenu");
const SprachText HolidayText = Text("Urlaub");
const SprachText CodeText = Text("Bedienercode");
const SprachText SchemaText = Text("Schema");
const SprachText StatusTitle = Text("Status");
const SprachText CarryText = Text("Uebertrag");
const SprachText SaveTitle = Text("Speichern");

void OpenCodePage(const MenuItem*) { Menu_OpenMenu(CodePage); }

const MenuItem MainItems[] = {
    {&MainTitle, 0, 0, 0, 0, nullptr},
    {&HolidayText, 0, 0, Id_Urlaubsfunktion_Tage, 0, nullptr},
    {&CodeText, 0, 0, 0, 0, OpenCodePage},
    {&SchemaText, 0, 0, Id_Schema, 0, EditLineValue},
    {&CarryText, 0, 0, Value_IdOf(1, WmzWert::WertUebertrag), 0, EditLineValue},
};
const MenuItem SaveItems[] = {{&SaveTitle, 0, 0, 0, 0, nullptr}, {&SaveTitle, 0, 0, 0, 0, nullptr}};
const MenuItem StatusItems[] = {{&StatusTitle, 0, 0, 0, 0, nullptr}};
const MenuItem CodeItems[] = {{&CodeText, 0, 0, Id_Bedienercode, 0, nullptr}};

std::array<MenuDescriptor, MENU_PAGE_COUNT> Pages() {
  uitest::PageArray P = uitest::BasePages();
  P[MENU_ID_MAIN] = {MainItems, 5, Anzeige_MenueSeitenHandler};
  P[MENU_ID_EDIT_DIGITWISE] = {uitest::EditItems, 1, Anzeige_ZiffernEditorSeite};
  P[MENU_ID_EDIT_SCHEMA] = {uitest::EditItems, 1, Anzeige_SchemaEditorSeite};
  P[MENU_ID_CONFIRM_SAVE] = {SaveItems, 2, Anzeige_DialogSeite};
  P[MENU_ID_STATUS] = {StatusItems, 1, Anzeige_MenueSeitenHandler};
  P[CodePage] = {CodeItems, 1, Anzeige_BedienercodeSeite};
  return P;
}

const std::array<MenuDescriptor, MENU_PAGE_COUNT> PageTable = Pages();

using uitest::Back;
using uitest::Down;
using uitest::Ok;
using uitest::Up;

class UiFrameTest : public uitest::ThreadedUiTest {
 protected:
  void SetUp() override { Start(PageTable.data(), PageTable.size()); }
  static const MenuLine* LineOf(const SprachText* Label) {
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      if (MenuEngine.Lines[i].Item != nullptr && MenuEngine.Lines[i].Item->Label == Label) return &MenuEngine.Lines[i];
    }
    return nullptr;
  }
};

TEST_F(UiFrameTest, SplashThenMainMenu) {
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_SPLASH);
  EXPECT_EQ(components::BacklightDuty(), 100);
  AfterSplash();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  MenuDraw_StartLogForTest();
  Tap(Down);
  EXPECT_NE(Drawn().find("Hauptmenu"), std::string::npos) << Drawn();
  MenuDraw_ResetForTest();
}

TEST_F(UiFrameTest, HoldingDownOnTheSplashShowsTheBuildAndTheKeysWorkAfterIt) {
  ASSERT_EQ(Anzeige_GetStartPhase(), 0);
  Hold(Down);
  EXPECT_EQ(Anzeige_GetStartPhase(), 2);
  AfterSplash();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  Tap(Down);
  EXPECT_EQ(MenuEngine.SelectedLine, 2);
  Tap(Up);
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
}

TEST_F(UiFrameTest, HolidayKeyEditsTheDaysAndTheListShowsThem) {
  AfterSplash();
  Hold(Back);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  EXPECT_EQ(MenuEdit.ValueId, Id_Urlaubsfunktion_Tage);
  Tap(Up);
  Tap(Up);
  Tap(Ok);
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Urlaubsfunktion_Tage), 3);
  MenuDraw_StartLogForTest();
  Run(1100);  // a tick redraws the list
  EXPECT_NE(Drawn().find("3 d"), std::string::npos) << Drawn();
  MenuDraw_ResetForTest();
}

TEST_F(UiFrameTest, OperatorCodeOpensALockedLineAndFallsBack) {
  AfterSplash();
  ASSERT_EQ(Anzeige_GetBenutzerstufe(), 0);
  ASSERT_NE(LineOf(&SchemaText), nullptr);
  EXPECT_EQ(LineOf(&SchemaText)->Selectable, 0u);
  Tap(Down);
  Tap(Ok);  // the operator-code line
  ASSERT_EQ(Menu_GetCurrentMenuId(), CodePage);
  Tap(Down);  // 9
  Tap(Ok);
  Tap(Ok);  // 0
  for (int i = 0; i < 5; ++i) Tap(Up);
  Tap(Ok);
  Tap(Up);
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 9051);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 3);
  ASSERT_NE(LineOf(&SchemaText), nullptr);
  EXPECT_EQ(LineOf(&SchemaText)->Selectable, 1u);
  // 1800 ticks without a key: level 0 and the code cleared.
  Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  IdleTicks(1799);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 3);
  IdleTicks(1);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 0);
}

TEST_F(UiFrameTest, BacklightWakesOnTheFirstKeyOnly) {
  AfterSplash();
  Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  IdleTicks(61);
  EXPECT_EQ(components::BacklightDuty(), 0);
  Tap(Down);
  EXPECT_EQ(components::BacklightDuty(), 100);
  EXPECT_EQ(MenuEngine.SelectedLine, 1);  // the key did nothing else
  Tap(Down);
  EXPECT_EQ(MenuEngine.SelectedLine, 2);
}

TEST_F(UiFrameTest, AnIdleEditorClosesWithoutStoring) {
  AfterSplash();
  Value_SetRawById(Id_Urlaubsfunktion_Tage, 5);
  Hold(Back);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  Tap(Up);
  IdleTicks(11);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Urlaubsfunktion_Tage), 5);
}

// The status pages that step to their neighbours, on a lookup page whose
// lines show by values the test sets: line 0 the solar picture, line 49 the
// first relay request, lines 58.. pages named by a value.
namespace steps {

const SprachText LookupTitle = Text("Status");
const SprachText Line = Text("Seite");
const SprachText StatusLink = Text("Statusseiten");
const SprachText FirstLink = Text("Erste");
const SprachText PageTitle = Text("Statusseite");

constexpr uint16_t FirstPage = 754;
constexpr uint16_t SecondPage = 756;
constexpr uint16_t RelayRequestPage = 761;
constexpr uint16_t SolarPage = MENU_ID_STATUS_SOLAR;
constexpr uint16_t Hidden = Id_IsParameterizationOnly;  // 0 throughout: the line is hidden
constexpr uint16_t SolarShown = Id_Urlaubsfunktion_Tage;

// Values that only a heat meter's second writes, and no meter runs here
// (the updater writes the measurements' page lists at every start).
uint16_t PageValue(int32_t n) { return Value_IdOf(n, WmzWert::AlternativWert); }
uint16_t RelayRequestShown() { return Value_IdOf(7, WmzWert::Leistung_W); }

void OpenStatus(const MenuItem*) { Menu_OpenMenu(MENU_ID_STATUS); }
void OpenFirst(const MenuItem*) { Menu_OpenMenu(FirstPage); }

std::array<MenuItem, 66> LookupItems() {
  std::array<MenuItem, 66> Items{};
  Items[0] = {&LookupTitle, 0, 0, 0, 0, nullptr};
  for (int32_t Line = 0; Line < 65; ++Line) Items[Line + 1] = {&steps::Line, Hidden, 0, 0, 0, nullptr};
  Items[1].Condition = SolarShown;
  Items[50].Condition = RelayRequestShown();
  for (int32_t n = 1; n <= 7; ++n) Items[58 + n].Condition = Items[58 + n].SecondValueId = PageValue(n);
  return Items;
}
const std::array<MenuItem, 66> Lookup = LookupItems();

const MenuItem MainItems[] = {{&MainTitle, 0, 0, 0, 0, nullptr}, {&StatusLink, 0, 0, 0, 0, OpenStatus}};
const MenuItem StatusItems[] = {{&StatusTitle, 0, 0, 0, 0, nullptr}, {&FirstLink, 0, 0, 0, 0, OpenFirst}};
const MenuItem PageItems[] = {{&PageTitle, 0, 0, 0, 0, nullptr}, {&steps::Line, 0, 0, 0, 0, nullptr}};

std::array<MenuDescriptor, MENU_PAGE_COUNT> Pages() {
  uitest::PageArray P = uitest::BasePages();
  P[MENU_ID_MAIN] = {MainItems, 2, Anzeige_MenueSeitenHandler};
  P[MENU_ID_STATUS] = {StatusItems, 2, Anzeige_MenueSeitenHandler};
  P[MENU_PageableStatusMenuLookup] = {Lookup.data(), 66, Anzeige_MenueSeitenHandler};
  for (uint16_t Id : {FirstPage, SecondPage, RelayRequestPage, SolarPage}) {
    P[Id] = {PageItems, 2, Anzeige_StatusSeiteBlaetternd};
  }
  return P;
}
const std::array<MenuDescriptor, MENU_PAGE_COUNT> PageTable = Pages();

}  // namespace steps

using uitest::Left;
using uitest::Right;

class StatusStepTest : public UiFrameTest {
 protected:
  void SetUp() override {
    Start(steps::PageTable.data(), steps::PageTable.size());
    Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
    Value_SetRawById(steps::PageValue(1), steps::FirstPage);
    Value_SetRawById(steps::PageValue(2), steps::SecondPage);
    AfterSplash();
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
    Tap(Ok);  // the status overview
    Tap(Ok);  // its first page
  }
};

TEST_F(StatusStepTest, RightAndLeftStepThroughTheShownPagesAndWrap) {
  using V = std::vector<uint16_t>;
  ASSERT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::FirstPage}));
  Tap(Right);
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::SecondPage}));
  Tap(Right);  // past the last shown page: the first again
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::FirstPage}));
  Tap(Left);  // before the first: the last
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::SecondPage}));
  // Pages whose condition holds join the ring in the lookup's order; the
  // solar picture and the relay request have pages of their own.
  Value_SetRawById(steps::SolarShown, 1);
  Value_SetRawById(steps::RelayRequestShown(), 1);
  Tap(Right);
  EXPECT_EQ(Menu_GetCurrentMenuId(), steps::SolarPage);
  Tap(Right);
  EXPECT_EQ(Menu_GetCurrentMenuId(), steps::RelayRequestPage);
  Tap(Right);
  EXPECT_EQ(Menu_GetCurrentMenuId(), steps::FirstPage);
  Tap(Left);
  EXPECT_EQ(Menu_GetCurrentMenuId(), steps::RelayRequestPage);
  // Back leaves for the overview, not for the page stepped from.
  Tap(Back);
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS}));
}

TEST_F(StatusStepTest, TheOnlyShownPageStaysInPlace) {
  using V = std::vector<uint16_t>;
  Value_SetRawById(steps::PageValue(2), 0);  // hidden
  // A line that names no page of the table (read as page 0) is no status
  // page: it does not join the ring.
  Value_SetRawById(steps::PageValue(3), 2000);
  Tap(Right);
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::FirstPage}));
  Tap(Left);
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::FirstPage}));
  // The other keys are the list's: down moves to the page's line.
  Tap(Down);
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
}

TEST_F(StatusStepTest, APageThatNoLongerShowsStaysInPlace) {
  using V = std::vector<uint16_t>;
  // The page shown is no longer among the lookup's lines (its function was
  // removed): neither key leaves it, and the lookup page is not left open.
  Value_SetRawById(steps::PageValue(1), 0);
  Value_SetRawById(steps::PageValue(3), steps::SolarPage);
  Value_SetRawById(steps::PageValue(4), steps::RelayRequestPage);
  Tap(Right);
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::FirstPage}));
  Tap(Left);
  EXPECT_EQ(Path(), (V{MENU_ID_MAIN, MENU_ID_STATUS, steps::FirstPage}));
}

// The values edited on a page of digits and then confirmed: the heat
// meter's carry and the scheme, through the buttons.
TEST_F(UiFrameTest, CarryValuesAreStoredAndSavedOnlyWhenConfirmed) {
  AfterSplash();
  Anzeige_SetBenutzerstufe(2);
  Run(1100);  // a tick rebuilds the lines for the level
  // The carry is taken over into the meter's total (in block 2).
  const ValueId Total = Value_IdOf(1, WmzWert::Wert_Wh);
  Value_SetRawById(Total, 7000);
  Run(10000);  // past the first start's own save of what its start-up changed
  auto SelectLine = [](const SprachText* Label) {
    for (int i = 0; i < 6; ++i) Tap(Up);
    for (int i = 0; i < 6 && Menu_GetSelectedLine()->Item->Label != Label; ++i) Tap(Down);
    return Menu_GetSelectedLine()->Item->Label == Label;
  };
  for (int32_t Answer : {0, 1}) {
    ASSERT_TRUE(SelectLine(&CarryText));
    Tap(Ok);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_DIGITWISE);
    // Nine digits: up twice on the units.
    for (int32_t Field = 0; Field < 8; ++Field) Tap(Ok);
    Tap(Up);
    Tap(Up);
    EXPECT_EQ(MenuEdit.Candidate, 2);
    Tap(Ok);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
    EXPECT_EQ(MenuEdit.Answer, 1u);  // preset yes
    if (Answer == 0) Tap(Down);
    EXPECT_EQ(Value_GetById(Total), 7000);  // nothing before the answer
    const uint16_t Requests = RedundantStorage_GetStatistics()->Block2SaveRequests;
    Tap(Ok);
    EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
    EXPECT_EQ(Value_GetById(Total), Answer == 1 ? 2000 : 7000) << Answer;
    // Yes asks for the block's save; no asks for nothing.
    Run(6000);
    EXPECT_EQ(RedundantStorage_GetStatistics()->Block2SaveRequests - Requests, Answer == 1 ? 1 : 0) << Answer;
  }
  // The scheme: its four digits, then the same question; no keeps it.
  const int32_t Scheme = Value_GetById(Id_Schema);
  ASSERT_TRUE(SelectLine(&SchemaText));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SCHEMA);
  // Preset 1 (0001): a number of the device's presets.
  for (int32_t Digit = 0; Digit < 3; ++Digit) Tap(Ok);
  Tap(Up);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Tap(Down);
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  EXPECT_EQ(Value_GetById(Id_Schema), Scheme);
}

}  // namespace

namespace {

// The same start on the generated pages the running controller installs.
class UiFrameGeneratedPagesTest : public UiFrameTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(UiFrameGeneratedPagesTest, SplashThenMainMenu) {
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_SPLASH);
  AfterSplash();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
}

TEST_F(UiFrameGeneratedPagesTest, StatusPagesOfTheMenusStepToTheirNeighbours) {
  for (uint16_t Id : {MENU_Status_Heizung_Heizkreis1, MENU_Status_Heizung_RelaisAnforderung2,
                      MENU_Status_Solar_Wf1_Bypass, MENU_Status_Anlage_Wf16_Mischer, MENU_Status_Heizung_Wf3_Zirkulation}) {
    ASSERT_NE(Menu_GetDescriptor(Id), nullptr);
    EXPECT_EQ(Menu_GetDescriptor(Id)->Handler, &Anzeige_StatusSeiteBlaetternd) << Id;
  }
  EXPECT_EQ(Menu_GetDescriptor(MENU_Status_Wmz7)->Handler, &Anzeige_WmzStatusSeite);
  // The lookup's measurement lines show only with a page.
  const MenuDescriptor* Lookup = Menu_GetDescriptor(MENU_PageableStatusMenuLookup);
  ASSERT_NE(Lookup, nullptr);
  ASSERT_EQ(Lookup->ItemCount, 66u);
  EXPECT_NE(Lookup->Items[59].Condition, 0);
}

}  // namespace
