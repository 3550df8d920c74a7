// The value editors: the number step with wrap, skips and carry-free fields,
// the date editor, the modes of OK, the digit-wise entry, the yes/no, list,
// sparse list and bit-set editors and the automatic close.
#include "menu_fixture.h"
#include "ui/menu/menu_edit.h"
#include "util/datetime.h"
#include "values/test_support.h"

namespace menutest {
namespace {

// The list page holds a title and one line bound to ValueA. The second editor line is used by the
// bit-set test alone, where it is the confirm line.
const SprachText Label = Text("Line");
const MenuItem ListItems[] = {{&Label, 0, 0, 0, 0, nullptr}, {&Label, 0, 0, ValueA, 0, nullptr}};
const MenuItem EditorItems[] = {{&Label, 0, 0, 0, 0, nullptr}, {&Label, 0, 0, 0, 0, nullptr}};

enum : uint16_t { PageList = 1, PageEditor = 2, PageConfirm = 3, PageCount = 4 };

// Not const: Open swaps the editor entry after SetUp has installed the table, so these tests rely
// on the engine reading the table in place.
MenuDescriptor Pages[PageCount];

uint32_t ListPage(uint16_t Code, uint16_t A1, uint32_t A2) { return Menu_DefaultListHandler(Code, A1, A2, 1); }

class MenuEditTest : public MenuTest {
 protected:
  // The base set-up runs first, then the pages are installed, then the list page is entered. That
  // page is what the editors return to, so a finished editor shows up as PageList at stack depth
  // 0.
  void SetUp() override {
    MenuTest::SetUp();
    Pages[0] = MenuDescriptor{ListItems, 1, ListPage};
    Pages[PageList] = MenuDescriptor{ListItems, 2, ListPage};
    Pages[PageEditor] = MenuDescriptor{EditorItems, 1, MenuEdit_DirectHandler};
    Pages[PageConfirm] = MenuDescriptor{EditorItems, 1, MenuEdit_YesNoHandler};
    Menu_InstallPages(Pages, PageCount);
    Menu_EnterMenu(PageList);
  }
  // Opens the editor page with the given handler on the value.
  static void Open(MenuPageHandler Handler, int32_t Value, uint32_t Items = 1) {
    // The handler must be in the table before MenuEdit_Start opens the page. The confirmation page
    // is passed for all handlers, including those that set without asking.
    Pages[PageEditor] = MenuDescriptor{EditorItems, Items, Handler};
    MenuEdit_Start(ValueA, Value, PageEditor, PageConfirm);
  }
};

TEST_F(MenuEditTest, NumberStepsWithinItsLimits) {
  struct Case {
    const char* Name;
    TestInfo Info;
    int32_t Field, From, Direction, To;
    // The expected return of MenuEdit_Step: 1 when the candidate moved, 0 when the step was
    // refused and the candidate stays as it was.
    uint32_t Changed;
  };
  // Wrapping counts both ends: 0 to 100 are 101 values, so 100 + 5 - 101 = 4 and 0 - 5 + 101 = 96.
  // Without wrap a step past a limit is refused, not clamped: 2 - 5 leaves 2. Carry-free fields
  // wrap inside the next larger step: 890 is 14 * 60 + 50, and 50 + 15 becomes 5, giving 845 with
  // the hour unchanged.
  const Case Cases[] = {
      {"at the maximum", {.Steps = {5}}, 0, 100, 1, 100, 0},
      {"wraps from the maximum", {.Steps = {5}, .Wrap = 1}, 0, 100, 1, 4, 1},
      {"wraps from the minimum", {.Steps = {5}, .Wrap = 1}, 0, 0, -1, 96, 1},
      {"at the minimum", {.Steps = {5}}, 0, 2, -1, 2, 0},
      {"passes over a blocked candidate", {.Blocked = {3}}, 0, 2, 1, 4, 1},
      {"carry-free minutes", {.Max = 1439, .Steps = {60, 15}, .CarryFree = 1}, 1, 890, 1, 845, 1},
      {"carry-free minutes down", {.Max = 1439, .Steps = {60, 15}, .CarryFree = 1}, 1, 840, -1, 885, 1},
      {"a field without step", {.Steps = {1}}, 1, 50, 1, 50, 0},
      {"every candidate blocked", {.Max = 3, .Wrap = 1, .Blocked = {0, 1, 2, 3}}, 0, 1, 1, 1, 0},
      {"the whole 32-bit range", {.Min = INT32_MIN, .Max = INT32_MAX, .Steps = {1}, .Wrap = 1}, 0, INT32_MAX, 1,
       INT32_MIN, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Set before Open, so that the editor starts with this case's limits and steps.
    Infos()[ValueA] = C.Info;
    Open(MenuEdit_DirectHandler, C.From);
    // Comes after Open so that the case decides the field, whatever opening the page selected.
    MenuEdit_Field = C.Field;
    EXPECT_EQ(MenuEdit_Step(C.Direction), C.Changed);
    EXPECT_EQ(MenuEdit.Candidate, C.To);
    // Leaves the editor without setting, so that the next case opens from the list page again
    // instead of stacking a second editor.
    Menu_PopMenu(0, 1);
  }
}

TEST_F(MenuEditTest, DateStepsByField) {
  struct Case {
    // Field 0 is the year, 1 the month and 2 the day.
    int32_t Field, Y, M, D, Direction, ToY, ToM, ToD;
  };
  // A year or month step keeps the day if the new month has it and otherwise falls to the 1st, not
  // to the month's last day: 29.02.2024 plus a year gives 01.02.2025. Days wrap inside their
  // month.
  const Case Cases[] = {
      {1, 2024, 1, 31, 1, 2024, 2, 1},   // 31.02. does not exist: the 1st
      {2, 2024, 2, 29, 1, 2024, 2, 1},   // up from the last day: the 1st
      {2, 2024, 3, 1, -1, 2024, 3, 31},  // down from the 1st: the last day
      {0, 2050, 6, 1, 1, 2050, 6, 1},    // the year stays within 2001 .. 2050
      {0, 2001, 6, 1, -1, 2001, 6, 1},
      {1, 2024, 12, 5, 1, 2024, 1, 5},   // months wrap inside the year
      {0, 2024, 2, 29, 1, 2025, 2, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.D << "." << C.M << "." << C.Y << " field " << C.Field);
    // The candidate carries the date packed into one 32-bit number, so the expected fields are
    // compared after splitting it again.
    Open(MenuEdit_DateHandler, static_cast<int32_t>(Zvm_DateTime_Compose(C.Y, C.M, C.D, 0, 0, 0)));
    MenuEdit_Field = C.Field;
    MenuEdit_StepDate(C.Direction);
    int32_t Y = 0, M = 0, D = 0;
    Zvm_DateTime_Split(static_cast<Zvm_DateTime>(MenuEdit.Candidate), &Y, &M, &D, nullptr, nullptr, nullptr,
                       nullptr);
    EXPECT_EQ(Y, C.ToY);
    EXPECT_EQ(M, C.ToM);
    EXPECT_EQ(D, C.ToD);
    Menu_PopMenu(0, 1);
  }
}

// A date keeps its three fields when its description offers one stage only.
TEST_F(MenuEditTest, DateOkMovesYearMonthDayEvenWithOneStage) {
  Open(MenuEdit_DateHandler, static_cast<int32_t>(Zvm_DateTime_Compose(2024, 5, 10, 0, 0, 0)));
  // One step means one stage, with which a plain number would be set at the first OK. The date
  // handler still walks from field 0 to field 2, so the first two OKs set nothing.
  Infos()[ValueA] = TestInfo{.Steps = {1}};
  Press(MENU_KEY_OK);
  Press(MENU_KEY_OK);
  EXPECT_TRUE(Sets().empty());
  EXPECT_EQ(MenuEdit_Field, 2);
  Press(MENU_KEY_UP);  // the 11th
  Press(MENU_KEY_OK);
  ASSERT_EQ(Sets().size(), 1u);
  EXPECT_EQ(Sets()[0].second, static_cast<int32_t>(Zvm_DateTime_Compose(2024, 5, 11, 0, 0, 0)));
}

TEST_F(MenuEditTest, DateOkMovesYearMonthDayThenSets) {
  Open(MenuEdit_DateHandler, static_cast<int32_t>(Zvm_DateTime_Compose(2024, 5, 10, 0, 0, 0)));
  // Here each field has its own step. Every key pair changes one field and moves on, so a single
  // set at the end must carry all three changes.
  Infos()[ValueA] = TestInfo{.Steps = {1, 1, 1}};
  Press(MENU_KEY_UP);   // 2025
  Press(MENU_KEY_OK);
  Press(MENU_KEY_DOWN);  // April
  Press(MENU_KEY_OK);
  Press(MENU_KEY_UP);  // the 11th
  Press(MENU_KEY_OK);
  ASSERT_EQ(Sets().size(), 1u);
  EXPECT_EQ(Sets()[0].second, static_cast<int32_t>(Zvm_DateTime_Compose(2025, 4, 11, 0, 0, 0)));
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);
}

TEST_F(MenuEditTest, DigitEntryBuildsTheCodeDigitByDigit) {
  Open(MenuEdit_DigitHandler, 0);
  // Four digits, the most significant first: up gives 1, two ups give 2, the third is confirmed
  // untouched as 0, and down from 0 wraps to 9. Together they make 1209.
  const uint16_t Keys[] = {MENU_KEY_UP, MENU_KEY_OK,   MENU_KEY_UP, MENU_KEY_UP,
                           MENU_KEY_OK, MENU_KEY_OK,   MENU_KEY_DOWN};
  for (uint16_t Key : Keys) Press(Key);
  EXPECT_EQ(MenuEdit.Candidate, 1209);
  EXPECT_EQ(MenuEdit_Field, 3);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);  // the caller's callback reads the candidate
  EXPECT_TRUE(Sets().empty());
  Open(MenuEdit_DigitHandler, 0);
  Press(MENU_KEY_UP);
  // Back throws away the digit entered so far and leaves the candidate at 0.
  Press(MENU_KEY_BACK);
  EXPECT_EQ(MenuEdit.Candidate, 0);
}

TEST_F(MenuEditTest, ConfirmInPlaceMarksAChangedChoiceFirst) {
  Infos()[ValueA] = TestInfo{.Steps = {1}};
  Open(MenuEdit_ConfirmInPlaceHandler, 7);
  // OK compares the candidate with the marked value. Both are 7 here, so there is nothing to mark
  // first.
  Press(MENU_KEY_OK);  // unchanged: set at once
  EXPECT_EQ(Sets(), (std::vector<std::pair<ValueId, int32_t>>{{ValueA, 7}}));
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);

  // The log of sets still holds the 7 from the first half and would hide whether the marking OK
  // sets anything.
  Sets().clear();
  Open(MenuEdit_ConfirmInPlaceHandler, 7);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);  // marks 8
  EXPECT_TRUE(Sets().empty());
  EXPECT_EQ(MenuEdit.MarkedValue, 8);
  // Field -1 goes with the marked state: no field is being edited while the second OK is awaited.
  EXPECT_EQ(MenuEdit_Field, -1);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Sets(), (std::vector<std::pair<ValueId, int32_t>>{{ValueA, 8}}));
}

TEST_F(MenuEditTest, ModeZeroAsksOnTheConfirmationPage) {
  Infos()[ValueA] = TestInfo{.Steps = {1}};
  // The last argument is the mode. The lambda binds it because a page handler takes three
  // arguments.
  Open([](uint16_t Code, uint16_t A1, uint32_t A2) { return MenuEdit_NumberPageHandler(Code, A1, A2, 0); }, 5);
  Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);
  ASSERT_EQ(Menu_GetCurrentMenuId(), PageConfirm);
  // Only the list page lies below, so answering leads straight back to it and not into the editor.
  EXPECT_EQ(MenuEngine.StackDepth, 1);  // the confirmation replaced the editor
  // The question opens with yes preselected, so an OK without a move would set the value.
  EXPECT_EQ(MenuEdit.Answer, 1u);
  Press(MENU_KEY_DOWN);  // no
  Press(MENU_KEY_OK);
  EXPECT_TRUE(Sets().empty());
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);

  Open([](uint16_t Code, uint16_t A1, uint32_t A2) { return MenuEdit_NumberPageHandler(Code, A1, A2, 0); }, 5);
  // No move this time: mode 0 asks even when the candidate is unchanged, unlike the in-place
  // confirmation.
  Press(MENU_KEY_OK);
  Press(MENU_KEY_RIGHT);  // yes
  Press(MENU_KEY_OK);
  EXPECT_EQ(Sets(), (std::vector<std::pair<ValueId, int32_t>>{{ValueA, 5}}));
  EXPECT_EQ(MenuEngine.StackDepth, 0);
}

TEST_F(MenuEditTest, EditorsCloseAfterElevenTicksWithoutAKey) {
  Infos()[ValueA] = TestInfo{.Steps = {1}};
  Open(MenuEdit_DirectHandler, 5);
  Press(MENU_KEY_UP);
  // The key press starts the count, so ten ticks keep the page open and the eleventh closes it.
  // The changed candidate 6 is dropped, not set.
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageEditor);
  Tick();
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);
  EXPECT_TRUE(Sets().empty());
  EXPECT_EQ(Menu_GetInactivityCounter(), 0);
}

TEST_F(MenuEditTest, ListEditorCursorFollowsTheValue) {
  Infos()[ValueA] = TestInfo{.Min = 10, .Max = 20, .Steps = {1}};
  Open([](uint16_t Code, uint16_t A1, uint32_t A2) { return MenuEdit_ListPageHandler(Code, A1, A2, 1); }, 15);
  EXPECT_EQ(MenuEngine.VisibleCount, 12u);
  EXPECT_EQ(MenuEngine.SelectedLine, 6);
  EXPECT_EQ(MenuEngine.CursorRow, 3);
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(MenuEdit.Candidate, 14);
  EXPECT_EQ(MenuEngine.SelectedLine, 5);
  Menu_PopMenu(0, 1);

  Open(MenuEdit_DescendingListHandler, 15);
  EXPECT_EQ(MenuEngine.SelectedLine, 6);
  Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEdit.Candidate, 16);
  EXPECT_EQ(MenuEngine.SelectedLine, 5);
  Press(MENU_KEY_OK);  // marks
  Press(MENU_KEY_OK);  // sets
  EXPECT_EQ(Sets(), (std::vector<std::pair<ValueId, int32_t>>{{ValueA, 16}}));
}

TEST_F(MenuEditTest, SparseSearchEndsAndFindsOnlyChoosableValues) {
  // Leaves 0, 2, 4, 6 and 8 to choose. The start value 3 is blocked.
  Infos()[ValueA] = TestInfo{.Min = 0, .Max = 10, .Blocked = {1, 3, 5, 7, 9, 10}};
  Open([](uint16_t Code, uint16_t A1, uint32_t A2) { return MenuEdit_SparseListHandler(Code, A1, A2, 1); }, 3);
  EXPECT_EQ(MenuEdit.Candidate, 4);  // normalised upward
  EXPECT_EQ(MenuEngine.CursorRow, 3);
  // The row table is counted by display row below the title, so the values sit at indices 1 to 3.
  EXPECT_EQ(MenuEdit_SparseRows.RowCount, 3);
  EXPECT_EQ(MenuEdit_SparseRows.Values[1], 0);
  EXPECT_EQ(MenuEdit_SparseRows.Values[2], 2);
  EXPECT_EQ(MenuEdit_SparseRows.Values[3], 4);
  struct Case {
    int32_t From, Direction;
    uint32_t Turn, Found;
    int32_t To;
  };
  // A failed search leaves the value untouched. With Turn set, a search from 8 upward meets the
  // blocked 9 and 10, turns, and finds 8 again. Starts outside the limits are brought in: -5 gives
  // 0, and 20 downward gives 8.
  const Case Cases[] = {
      // Turning at an end comes back to where it started.
      {4, 1, 0, 1, 6}, {8, 1, 0, 0, 8}, {8, 1, 1, 1, 8}, {0, -1, 0, 0, 0}, {0, -1, 1, 1, 0}, {-5, 0, 0, 1, 0},
      {20, -1, 0, 1, 8},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.From << " by " << C.Direction);
    int32_t V = C.From;
    EXPECT_EQ(MenuEdit_FindSelectable(&V, C.Direction, C.Turn), C.Found);
    EXPECT_EQ(V, C.To);
  }
  Press(MENU_KEY_DOWN);
  EXPECT_EQ(MenuEdit.Candidate, 6);
  // The cursor is already on the last row, so the list scrolls under it. The later up moves the
  // cursor to row 2 instead.
  EXPECT_EQ(MenuEngine.CursorRow, 3);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_DOWN);  // 8 is the last: stays
  EXPECT_EQ(MenuEdit.Candidate, 8);
  Press(MENU_KEY_UP);
  EXPECT_EQ(MenuEngine.CursorRow, 2);

  // Nothing may be chosen: every search ends.
  static int32_t Calls;
  Calls = 0;
  // Blocks each candidate over the whole wrapping 32-bit range, where a plain walk would find no
  // end. Counting the descriptions shows that the search is bounded by its rounds.
  Value_SetDescribeForTest(ValueA, [](ValueId, int32_t, ValueInfo* Info) {
    ++Calls;
    Info->Min = INT32_MIN;
    Info->Max = INT32_MAX;
    Info->StageIncrement = 1;
    Info->WrapAround = 1;
    Info->CandidateBlocked = 1;
  });
  int32_t V = 0;
  EXPECT_EQ(MenuEdit_FindSelectable(&V, 1, 1), 0u);
  EXPECT_LE(Calls, MENU_EDIT_SEARCH_ROUNDS + 1);
  int32_t Before = MenuEdit.Candidate;
  EXPECT_EQ(MenuEdit_Step(1), 0u);
  EXPECT_EQ(MenuEdit.Candidate, Before);
}

// The choice lists confirm as the number editor does: after a move the
// first OK marks the new choice and keeps the page, the second sets it; OK
// on the value marked (no move, or moved back to it) sets at once.
TEST_F(MenuEditTest, SparseListOkAfterAMoveMarksAndASecondOkSets) {
  using Sets_t = std::vector<std::pair<ValueId, int32_t>>;
  struct Case {
    const char* Name;
    std::vector<uint16_t> Keys;
    Sets_t Set;
    bool StaysOpen;
    // Read after the last key, also when the page has closed, so the marked value must outlive the
    // page.
    int32_t Marked;
  };
  // In the moved-back case the first OK has marked 6, so returning to the original 4 is a new
  // change: the next OK marks 4 and keeps the page open.
  const Case Cases[] = {
      {"no move: the first OK sets", {MENU_KEY_OK}, {{ValueA, 4}}, false, 4},
      {"a move: the first OK only marks", {MENU_KEY_DOWN, MENU_KEY_OK}, {}, true, 6},
      {"a move: the second OK sets", {MENU_KEY_DOWN, MENU_KEY_OK, MENU_KEY_OK}, {{ValueA, 6}}, false, 6},
      {"moved back to the marked value", {MENU_KEY_DOWN, MENU_KEY_OK, MENU_KEY_UP, MENU_KEY_OK}, {}, true, 4},
      {"a mark moved on and set", {MENU_KEY_DOWN, MENU_KEY_OK, MENU_KEY_DOWN, MENU_KEY_OK, MENU_KEY_OK},
       {{ValueA, 8}}, false, 8},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Sets().clear();
    Infos()[ValueA] = TestInfo{.Min = 0, .Max = 10, .Blocked = {1, 3, 5, 7, 9, 10}};
    Open([](uint16_t Code, uint16_t A1, uint32_t A2) { return MenuEdit_SparseListHandler(Code, A1, A2, 1); }, 4);
    for (uint16_t Key : C.Keys) Press(Key);
    EXPECT_EQ(Sets(), C.Set);
    EXPECT_EQ(Menu_GetCurrentMenuId(), C.StaysOpen ? PageEditor : PageList);
    EXPECT_EQ(MenuEdit.MarkedValue, C.Marked);
    // A case that set its value has already left the editor, so popping then would act on the list
    // page.
    if (C.StaysOpen) Menu_PopMenu(0, 1);
  }
}

TEST_F(MenuEditTest, BitSetTogglesOfferedBits) {
  // For a bit set the maximum is the mask of offered bits, here 0, 1 and 3. The start value 0b0110
  // loses bit 2 and becomes 0b0010.
  Infos()[ValueA] = TestInfo{.Max = 0b1011, .Steps = {0}};
  Open(MenuEdit_BitSetHandler, 0b0110, 2);
  EXPECT_EQ(MenuEdit.Candidate, 0b0010);  // masked with the offered bits
  ASSERT_EQ(MenuEngine.VisibleCount, 5u);  // title, confirm, bits 0, 1 and 3
  // A bit's line index is 2 plus its number, after the two fixed lines. Bit 2 is hidden but keeps
  // its index, so the fifth visible line has index 5.
  EXPECT_EQ(Menu_GetLineIndex(MenuEngine.VisibleLines[4]), 2 + 3);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_OK);  // bit 0
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_DOWN);
  Press(MENU_KEY_DOWN);  // no wrap: stays on bit 3
  Press(MENU_KEY_OK);
  EXPECT_EQ(MenuEdit.Candidate, 0b1011);
  for (int i = 0; i < 3; ++i) Press(MENU_KEY_UP);
  Press(MENU_KEY_OK);  // the confirm line
  EXPECT_EQ(Sets(), (std::vector<std::pair<ValueId, int32_t>>{{ValueA, 0b1011}}));
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageList);
}

TEST_F(MenuEditTest, AChangeHookThatOpensAPageLeadsOn) {
  // The value-set hook enters a page of its own: the editor does not go back.
  static const ValueHooks Opening = {Describe, Get, Format,
                                     [](ValueId Id, const ValueDescriptor* D, int32_t V) {
                                       // Records the set first, then opens the page while the
                                       // editor is still handling its OK.
                                       Set(Id, D, V);
                                       Menu_EnterMenu(PageConfirm);
                                     },
                                     nullptr};
  Value_InstallHooks(&Opening);
  Infos()[ValueA] = TestInfo{.Steps = {1}};
  Open(MenuEdit_DirectHandler, 5);
  Press(MENU_KEY_OK);
  EXPECT_EQ(Sets().size(), 1u);
  EXPECT_EQ(Menu_GetCurrentMenuId(), PageConfirm);
  // The new page stands directly on the list page: the editor is gone from the stack, and its
  // usual step back has not closed the page just opened.
  EXPECT_EQ(MenuEngine.StackDepth, 1);
}

}  // namespace
}  // namespace menutest
