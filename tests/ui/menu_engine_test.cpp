// The menu model and engine on small test menus: visibility, the visible
// list, navigation with its stack and return callbacks, the cursor, the
// queue drain with its key block, and the inactivity counter.
#include <algorithm>
#include <array>

#include "menu_fixture.h"
#include "ui/menu/menu_edit.h"

namespace menutest {
namespace {

const SprachText Label = Text("Line");

// Page ids of the test table.
enum : uint16_t { PageList = 1, PageOther = 2, PageBig = 3, PageNested = 4, PageCount = 20 };

std::vector<uint16_t> Events;  // events the test pages received
uint32_t Draws;

uint32_t ListPage(uint16_t Code, uint16_t A1, uint32_t A2) {
  Events.push_back(Code);
  if (Code == MENU_EVENT_DRAW) ++Draws;
  return Menu_DefaultListHandler(Code, A1, A2, 1);
}

// Title, four always-shown lines, one shown while ValueA is non-zero.
const MenuItem ListItems[] = {
    {&Label, 0, 0, 0, 0, nullptr},      {&Label, 0, 0, 0, 0, nullptr}, {&Label, 0, 0, 0, 0, nullptr},
    {&Label, 0, 0, 0, 0, nullptr},      {&Label, 0, 0, 0, 0, nullptr}, {&Label, ValueA, 0, 0, 0, nullptr},
};

// Nesting by condition: 0x8000 + n gives indent n; the evaluator applies the
// parent rule.
const MenuItem NestedItems[] = {
    {&Label, 0, 0, 0, 0, nullptr},
    {&Label, ValueB, 0, 0, 0, nullptr},  // indent 0, hidden while ValueB is 0
    {&Label, 0x8001, 0, 0, 0, nullptr},  // indent 1 under it
    {&Label, 0x8002, 0, 0, 0, nullptr},  // indent 2 under that
    {&Label, 0, 0, 0, 0, nullptr},
};

std::array<MenuItem, 300> BigItems;
std::array<MenuDescriptor, PageCount> Pages;

uint32_t NestingEvaluator(const MenuItem* Item, MenuLine* Line) {
  if (Item->Condition >= 0x8000) {
    Line->Indent = Item->Condition - 0x8000;
    Menu_ParentVisibility(Line, -1, 0, 0);
  }
  return 0;
}

class MenuEngineTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Events.clear();
    Draws = 0;
    for (auto& Item : BigItems) Item = MenuItem{&Label, 0, 0, 0, 0, nullptr};
    for (uint16_t Id = 0; Id < PageCount; ++Id) Pages[Id] = MenuDescriptor{ListItems, 1, ListPage};
    Pages[PageList] = MenuDescriptor{ListItems, 6, ListPage};
    Pages[PageBig] = MenuDescriptor{BigItems.data(), BigItems.size(), ListPage};
    Pages[PageNested] = MenuDescriptor{NestedItems, 5, ListPage};
    Menu_InstallPages(Pages.data(), PageCount);
  }
};

TEST_F(MenuEngineTest, ConditionsDecideTheVisibleLines) {
  Menu_EnterMenu(PageList);
  ASSERT_EQ(MenuEngine.VisibleCount, 5u);
  EXPECT_EQ(MenuEngine.VisibleLines[0]->Item, &ListItems[0]);  // the title
  Values()[ValueA] = 1;
  EXPECT_EQ(Menu_BuildVisibleLines(), 1u);
  EXPECT_EQ(MenuEngine.VisibleCount, 6u);
  EXPECT_EQ(Menu_BuildVisibleLines(), 0u);  // nothing changed

  // The evaluator runs for every line with a condition after the value test:
  // one that shows every line (the highest user level) brings it back.
  Values()[ValueA] = 0;
  Menu_InstallConditionEvaluator([](const MenuItem*, MenuLine* Line) -> uint32_t {
    Line->Visible = 1;
    return 0;
  });
  EXPECT_EQ(Menu_BuildVisibleLines(), 0u);
  EXPECT_EQ(MenuEngine.VisibleCount, 6u);

  // It runs on lines without a condition too: it gives them their kind.
  Menu_InstallConditionEvaluator([](const MenuItem*, MenuLine* Line) -> uint32_t {
    Line->Kind = MENU_KIND_CHECK;
    return 0;
  });
  Menu_BuildVisibleLines();
  EXPECT_EQ(MenuEngine.Lines[1].Kind, MENU_KIND_CHECK);
}

TEST_F(MenuEngineTest, LineHookLocksLinesBeforeTheCondition) {
  Menu_InstallLineHook([](MenuLine* Line) {
    if (Line->Item == &ListItems[2]) {
      Line->Flags |= MENU_LINE_LOCKED_BY_LEVEL;
      Line->Selectable = 0;
    }
  });
  Menu_EnterMenu(PageList);
  EXPECT_EQ(MenuEngine.Lines[2].Selectable, 0u);
  EXPECT_EQ(MenuEngine.Lines[2].Flags, MENU_LINE_LOCKED_BY_LEVEL);
  EXPECT_EQ(MenuEngine.Lines[1].Selectable, 1u);
}

TEST_F(MenuEngineTest, NestedLinesFollowTheirParent) {
  Menu_InstallConditionEvaluator(NestingEvaluator);
  Menu_EnterMenu(PageNested);
  // ValueB is 0: its line, the line under it and the one under that are hidden.
  EXPECT_EQ(MenuEngine.VisibleCount, 2u);
  EXPECT_EQ(MenuEngine.Lines[3].Visible, 0u);
  EXPECT_EQ(Menu_ParentVisibility(&MenuEngine.Lines[3], -1, 0, 0), 2);
  EXPECT_EQ(Menu_ParentVisibility(&MenuEngine.Lines[1], -1, 0, 0), -1);  // no parent
  EXPECT_EQ(Menu_ParentVisibility(nullptr, -1, 0, 0), -1);
  Values()[ValueB] = 1;
  EXPECT_EQ(Menu_BuildVisibleLines(), 1u);
  EXPECT_EQ(MenuEngine.VisibleCount, 5u);
  EXPECT_EQ(Menu_GetLineIndex(&MenuEngine.Lines[4]), 4);
  EXPECT_EQ(Menu_GetLineIndex(&MenuEngine.Lines[5]), -1);  // beyond the records in use
  EXPECT_EQ(Menu_FindVisibleLineBefore(&MenuEngine.Lines[3]), &MenuEngine.Lines[2]);
  EXPECT_EQ(Menu_FindVisibleLineBefore(&MenuEngine.Lines[0]), nullptr);
}

TEST_F(MenuEngineTest, APageWithMoreItemsThanRecordsShowsItsFirstItems) {
  Menu_EnterMenu(PageBig);
  EXPECT_EQ(MenuEngine.LineCount, MENU_LINE_CAPACITY);
  EXPECT_EQ(MenuEngine.VisibleCount, MENU_LINE_CAPACITY);
  EXPECT_EQ(MenuEngine.VisibleLines[MENU_LINE_CAPACITY - 1]->Item, &BigItems[MENU_LINE_CAPACITY - 1]);
  Menu_MoveCursor(-1, 1);  // wraps to the last line
  EXPECT_EQ(Menu_GetSelectedItem(), &BigItems[MENU_LINE_CAPACITY - 1]);
  EXPECT_EQ(Menu_RebuildVisibleFromRecords(), 0u);
}

TEST_F(MenuEngineTest, PageIdsOutsideTheTableOpenNothing) {
  Menu_EnterMenu(PageList);
  for (uint16_t Id : {uint16_t{PageCount}, uint16_t{1017}, uint16_t{1018}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(Id);
    EXPECT_EQ(Menu_EnterMenu(Id), 0u);
    Menu_OpenMenu(Id);
    EXPECT_EQ(Menu_PushEntry(Id), 0u);
    EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);
    EXPECT_EQ(MenuEngine.StackDepth, 0);
    EXPECT_EQ(Menu_GetDescriptor(Id), nullptr);
  }
  // A table longer than the menu ids: ids from 1018 on stay outside.
  static const std::array<MenuDescriptor, MENU_PAGE_COUNT + 2> Long{};
  Menu_InstallPages(Long.data(), Long.size());
  EXPECT_NE(Menu_GetDescriptor(1017), nullptr);
  EXPECT_EQ(Menu_GetDescriptor(1018), nullptr);
  // No table at all.
  Menu_InstallPages(nullptr, 5);
  EXPECT_EQ(Menu_GetDescriptor(0), nullptr);
}

TEST_F(MenuEngineTest, EnteringSendsLeavingBuildAndEntered) {
  Menu_EnterMenu(PageList);
  Events.clear();
  Menu_OpenMenu(PageOther);
  EXPECT_EQ(Events, (std::vector<uint16_t>{MENU_EVENT_BEFORE_PUSH, MENU_EVENT_LEAVING, MENU_EVENT_BUILD_LINES,
                                            MENU_EVENT_ENTERED}));
  Events.clear();
  Menu_Back();
  EXPECT_EQ(Events.back(), MENU_EVENT_RETURNED);
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);
}

TEST_F(MenuEngineTest, CursorMovesWithWrapAndScrolling) {
  struct Case {
    int32_t Cursor, Row, Delta;
    uint32_t Wrap;
    int32_t NewCursor, NewRow;
    uint32_t Result;
  };
  // Five visible lines (title and four), four rows.
  const Case Cases[] = {
      {4, 3, +1, 1, 1, 1, 1},  // down from the last line wraps to line 1 on row 1
      {4, 3, +1, 0, 4, 3, 0},  // without wrap nothing changes
      {1, 1, -1, 1, 4, 1, 1},  // up from line 1 selects the last line, on row 1
      {1, 1, -1, 0, 1, 1, 0},
      {3, 3, +1, 0, 4, 3, 1},  // scrolling: the row stays at the bottom
      {2, 2, -1, 0, 1, 1, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Cursor << "/" << C.Row << " by " << C.Delta << " wrap " << C.Wrap);
    Menu_EnterMenu(PageList);
    MenuEngine.SelectedLine = C.Cursor;
    MenuEngine.CursorRow = C.Row;
    EXPECT_EQ(Menu_MoveCursor(C.Delta, C.Wrap), C.Result);
    EXPECT_EQ(MenuEngine.SelectedLine, C.NewCursor);
    EXPECT_EQ(MenuEngine.CursorRow, C.NewRow);
  }
}

TEST_F(MenuEngineTest, SelectingALineByItemFillsTheScreen) {
  Values()[ValueA] = 1;  // six visible lines
  Menu_EnterMenu(PageList);
  EXPECT_EQ(Menu_SelectLineByItem(&ListItems[5]), 1u);
  EXPECT_EQ(MenuEngine.SelectedLine, 5);
  EXPECT_EQ(MenuEngine.CursorRow, 3);  // the list ends at the bottom row
  EXPECT_EQ(Menu_SelectLineByItem(&ListItems[5]), 0u);
  MenuItem Stranger{};
  EXPECT_EQ(Menu_SelectLineByItem(&Stranger), 1u);  // not found: line 1, row 1
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
  EXPECT_EQ(MenuEngine.CursorRow, 1);
}

TEST_F(MenuEngineTest, RefreshKeepsTheSelectedLineAndReselectTakesTheNearestAbove) {
  Values()[ValueA] = 1;
  Menu_EnterMenu(PageList);
  Menu_SelectLineByItem(&ListItems[5]);
  Values()[ValueA] = 0;
  EXPECT_EQ(Menu_RebuildAndReselect(), 1u);
  EXPECT_EQ(Menu_GetSelectedItem(), &ListItems[4]);
  Values()[ValueA] = 1;
  Menu_SelectLineByItem(&ListItems[3]);
  EXPECT_EQ(Menu_RefreshLines(), 1);
  EXPECT_EQ(Menu_GetSelectedItem(), &ListItems[3]);
  EXPECT_EQ(Menu_RefreshLines(), 0);  // nothing changed
}

TEST_F(MenuEngineTest, ATickRefreshesAListAndReselectFallsBackToLineOne) {
  Values()[ValueA] = 1;
  Menu_EnterMenu(PageList);
  Menu_SelectLineByItem(&ListItems[5]);
  Values()[ValueA] = 0;
  Draws = 0;
  Tick();
  EXPECT_EQ(MenuEngine.VisibleCount, 5u);
  EXPECT_EQ(Menu_GetSelectedItem(), &ListItems[1]);  // the selected line went away
  EXPECT_EQ(MenuEngine.CursorRow, 1);
  EXPECT_EQ(Draws, 1u);

  // Reselecting after a rebuild takes the nearest visible line above.
  Menu_InstallConditionEvaluator(NestingEvaluator);
  Menu_EnterMenu(PageNested);
  Values()[ValueB] = 1;
  Menu_RebuildLines();
  Menu_SelectLineByItem(&NestedItems[3]);
  Values()[ValueB] = 0;
  EXPECT_EQ(Menu_RebuildAndReselect(), 1u);
  EXPECT_EQ(Menu_GetSelectedItem(), &NestedItems[4]);  // nothing visible above but the title: line 1
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
  EXPECT_EQ(Menu_RebuildAndReselect(), 0u);
}

TEST_F(MenuEngineTest, AFullStackTakesNoMoreEntries) {
  Menu_EnterMenu(PageList);
  for (int32_t i = 0; i < MENU_STACK_CAPACITY; ++i) Menu_OpenMenu(static_cast<uint16_t>(5 + i % 10));
  ASSERT_EQ(MenuEngine.StackDepth, MENU_STACK_CAPACITY);
  uint16_t Stored = MenuEngine.Stack[MENU_STACK_CAPACITY - 1].MenuId;
  Menu_OpenMenu(PageOther);  // entered, not recorded
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageOther);
  EXPECT_EQ(MenuEngine.StackDepth, MENU_STACK_CAPACITY);
  EXPECT_EQ(Menu_PushEntry(PageList), 0u);
  Menu_Back();
  EXPECT_EQ(Menu_GetCurrentMenuId(), Stored);
  EXPECT_EQ(MenuEngine.StackDepth, MENU_STACK_CAPACITY - 1);
  EXPECT_EQ(Menu_IsMenuOnStack(PageList), 1u);
  EXPECT_EQ(Menu_IsMenuOnStack(PageBig), 0u);
}

uint32_t CallbackCalls;
uint16_t CallbackTarget;
uint32_t CallbackArgument;

TEST_F(MenuEngineTest, AReturnCallbackThatOpensAPageKeepsItsEntry) {
  Menu_EnterMenu(PageList);
  CallbackCalls = 0;
  Menu_PushAndEnter(PageOther, [](uint16_t, uint16_t Target, uint32_t Argument) -> uint32_t {
    ++CallbackCalls;
    CallbackTarget = Target;
    CallbackArgument = Argument;
    Menu_EnterMenu(PageNested);
    return 0;
  }, 77);
  Menu_Back();
  EXPECT_EQ(CallbackCalls, 1u);
  EXPECT_EQ(CallbackTarget, PageOther);
  EXPECT_EQ(CallbackArgument, 77u);
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageNested);
  EXPECT_EQ(MenuEngine.StackDepth, 1);
  Menu_Back();
  EXPECT_EQ(CallbackCalls, 2u);
  // Skipping the callback goes back.
  Menu_PopMenu(0, 1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);
  EXPECT_EQ(MenuEngine.StackDepth, 0);
  EXPECT_EQ(Menu_PopMenu(0, 0), 0u);  // empty stack
}

TEST_F(MenuEngineTest, AReturnCallbackThatGoesBackDoesNotCallItselfAgain) {
  Menu_EnterMenu(PageList);
  Menu_OpenMenu(PageNested);
  CallbackCalls = 0;
  Menu_PushAndEnter(PageOther, [](uint16_t, uint16_t, uint32_t) -> uint32_t {
    ++CallbackCalls;
    Menu_Back();
    return 0;
  }, 0);
  Menu_Back();
  EXPECT_EQ(CallbackCalls, 1u);
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageNested);
  EXPECT_EQ(MenuEngine.StackDepth, 1);
}

TEST_F(MenuEngineTest, ThreeKeysInOneDrainDrawOneFrame) {
  Menu_EnterMenu(PageList);
  Post(MENU_KEY_DOWN);
  Post(MENU_KEY_DOWN);
  Post(MENU_KEY_UP);
  Menu_DrainQueue();
  EXPECT_EQ(Draws, 1u);
  EXPECT_EQ(MenuEngine.SelectedLine, 2);
  Menu_DrainQueue();  // nothing queued, nothing changed
  EXPECT_EQ(Draws, 1u);
}

TEST_F(MenuEngineTest, ABlockedKeyDoesNotReachThePageUntilTheNextDrain) {
  Pages[PageOther].Handler = [](uint16_t Code, uint16_t A1, uint32_t A2) -> uint32_t {
    if (Code == MENU_KEY_OK) Menu_BlockKey(MENU_KEY_DOWN);
    EXPECT_EQ(Menu_GetCurrentEvent(), Code >= 0x1100 && Code <= 0x111F ? Code : 0);
    return ListPage(Code, A1, A2);
  };
  Menu_EnterMenu(PageOther);
  Events.clear();
  Post(MENU_KEY_OK);
  Post(MENU_KEY_DOWN);
  Menu_DrainQueue();
  EXPECT_EQ(std::count(Events.begin(), Events.end(), MENU_KEY_DOWN), 0);
  EXPECT_EQ(Menu_Dispatch(MENU_KEY_DOWN, 0, 0), 1u);
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), MENU_KEY_DOWN), 1);
  Menu_BlockKey(0x1000);  // not a key: ignored
  Menu_BlockKey(0x1120);
  EXPECT_EQ(MenuEngine.KeyBlockMask, 0u);
}

TEST_F(MenuEngineTest, TheFilterSeesEveryEventFirst) {
  Menu_InstallEventFilter([](uint16_t Code, uint16_t, uint32_t) -> uint32_t { return Code == MENU_KEY_OK; });
  Menu_EnterMenu(PageList);
  Events.clear();
  Press(MENU_KEY_OK);
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), MENU_KEY_OK), 0);
  EXPECT_EQ(std::count(Events.begin(), Events.end(), MENU_KEY_DOWN), 1);
}

TEST_F(MenuEngineTest, InactivitySaturatesAndKeysResetIt) {
  Menu_EnterMenu(PageList);
  for (int i = 0; i < 1005; ++i) Menu_Tick();
  EXPECT_EQ(Menu_GetInactivityCounter(), 1000);
  Menu_DrainQueue();
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(Menu_GetInactivityCounter(), 0);
  Menu_Tick();
  Press(MENU_KEY_SPECIAL_1);  // not a list key
  EXPECT_EQ(Menu_GetInactivityCounter(), 1);
}

TEST_F(MenuEngineTest, PostsBeforeTheQueueExistsAreDropped) {
  Menu_ResetQueueForTest();
  Menu_EnterMenu(PageList);
  Events.clear();
  Post(MENU_KEY_DOWN);
  Menu_Tick();
  Menu_CreateQueue();
  Menu_DrainQueue();
  EXPECT_EQ(std::count(Events.begin(), Events.end(), MENU_KEY_DOWN), 0);
}

TEST_F(MenuEngineTest, OkRunsTheActionOrSwitchesAToggle) {
  static const MenuItem* Activated;
  static const MenuItem Items[] = {
      {&Label, 0, 0, 0, 0, nullptr},
      {&Label, 0, 0, 0, 0, [](const MenuItem* Item) { Activated = Item; }},
      {&Label, 0, 0, 0, ValueC, nullptr},  // second value without descriptor
  };
  Pages[PageOther] = MenuDescriptor{Items, 3, ListPage};
  Menu_InstallLineHook([](MenuLine* Line) {
    if (Line->Item->SecondValueId != 0) Line->Kind = MENU_KIND_TOGGLE;
  });
  Menu_EnterMenu(PageOther);
  Activated = nullptr;
  Press(MENU_KEY_OK);
  EXPECT_EQ(Activated, &Items[1]);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_OK);
  EXPECT_TRUE(Sets().empty());  // a toggle whose value does not exist does nothing
  MenuEngine.Lines[1].Selectable = 0;
  Activated = nullptr;
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Activated, nullptr);
}

// The end to end run: a list whose line opens a number editor; keys move the
// cursor with wrap and scrolling, the editor steps within its limits and OK
// sets the value by id.
TEST_F(MenuEngineTest, KeysEditAValueOnASmallMenu) {
  static const MenuItem Items[] = {
      {&Label, 0, 0, 0, 0, nullptr},
      {&Label, 0, 0, 0, 0, nullptr},
      {&Label, 0, 0, 0, 0, nullptr},
      {&Label, 0, 0, 0, 0, nullptr},
      {&Label, 0, 0, ValueA, 0, [](const MenuItem* Item) { MenuEdit_StartWithCurrent(Item->ValueId, 9, 0); }},
  };
  static const MenuItem EditorItems[] = {{&Label, 0, 0, 0, 0, nullptr}};
  Pages[PageOther] = MenuDescriptor{Items, 5, ListPage};
  Pages[9] = MenuDescriptor{EditorItems, 1, MenuEdit_DirectHandler};
  Infos()[ValueA] = TestInfo{.Min = 10, .Max = 12, .Steps = {1}};
  Values()[ValueA] = 11;
  Menu_EnterMenu(PageOther);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(MenuEngine.SelectedLine, 3);
  EXPECT_EQ(MenuEngine.CursorRow, 3);
  Press(MENU_KEY_DOWN);  // scrolls: the row stays at the bottom
  EXPECT_EQ(MenuEngine.SelectedLine, 4);
  EXPECT_EQ(MenuEngine.CursorRow, 3);
  Press(MENU_KEY_DOWN);  // wraps to the first line
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
  EXPECT_EQ(MenuEngine.CursorRow, 1);
  Press(MENU_KEY_UP);
  EXPECT_EQ(Menu_GetSelectedItem(), &Items[4]);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), 9);
  for (int i = 0; i < 3; ++i) Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 12);  // the maximum holds
  EXPECT_TRUE(Sets().empty());
  Press(MENU_KEY_OK);
  EXPECT_EQ(Sets(), (std::vector<std::pair<ValueId, int32_t>>{{ValueA, 12}}));
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageOther);
  EXPECT_EQ(Menu_GetSelectedItem(), &Items[4]);
  EXPECT_EQ(MenuEngine.StackDepth, 0);
}

}  // namespace
}  // namespace menutest
