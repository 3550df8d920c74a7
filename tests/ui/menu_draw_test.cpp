// The menu drawing, checked through the draw-call log: where texts and marks
// land, in which font, how values align and how long texts are cut.
#include <algorithm>

#include "menu_fixture.h"
#include "ui/fonts.h"
#include "ui/graphics/screen_record.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_edit.h"

namespace menutest {
namespace {

const SprachText TitleText = Text("Title");
const SprachText Short = Text("Pump");
const SprachText Long = Text("A label far too long for one row of the display");

enum : uint16_t { PageList = 1, PageEditor = 2, PageCount = 3 };
MenuDescriptor Pages[PageCount];

uint32_t ListPage(uint16_t Code, uint16_t A1, uint32_t A2) { return Menu_DefaultListHandler(Code, A1, A2, 1); }

std::vector<MenuDrawCall> Log() {
  const MenuDrawCall* Calls = nullptr;
  uint32_t Count = MenuDraw_GetLogForTest(&Calls);
  return std::vector<MenuDrawCall>(Calls, Calls + Count);
}

std::vector<MenuDrawCall> Texts() {
  std::vector<MenuDrawCall> Out;
  for (const MenuDrawCall& Call : Log()) {
    if (Call.Kind == MENU_DRAW_TEXT) Out.push_back(Call);
  }
  return Out;
}

std::vector<MenuDrawCall> Images(const Bitmap* Image) {
  std::vector<MenuDrawCall> Out;
  for (const MenuDrawCall& Call : Log()) {
    if (Call.Kind == MENU_DRAW_BITMAP && Call.Image == Image) Out.push_back(Call);
  }
  return Out;
}

// The characters of the frame's record that stand under an editor's cursor.
std::string MarkedText() {
  const ScreenRecordItem* Items = nullptr;
  std::string Marked;
  for (int32_t I = 0, N = ScreenRecord_Get(&Items); I < N; ++I) {
    const ScreenRecordItem& Item = Items[I];
    for (int32_t J = Item.MarkFirst; J < Item.MarkFirst + Item.MarkCount; ++J) Marked += static_cast<char>(Item.Text[J]);
  }
  return Marked;
}

class MenuDrawTest : public MenuTest {
 protected:
  void Show(const MenuItem* Items, uint32_t Count, MenuLineHook Hook = nullptr) {
    Pages[0] = MenuDescriptor{Items, 1, ListPage};
    Pages[PageList] = MenuDescriptor{Items, Count, ListPage};
    Pages[PageEditor] = MenuDescriptor{Items, 1, MenuEdit_DirectHandler};
    Menu_InstallPages(Pages, PageCount);
    Menu_InstallLineHook(Hook);
    Menu_EnterMenu(PageList);
  }
  static void Draw() {
    MenuDraw_StartLogForTest();
    MenuDraw_List(&Font_Small, &Font_Medium, 1);
  }
};

TEST_F(MenuDrawTest, AListPageWithTwoLinesDrawsTheTitleAndOneRow) {
  const MenuItem Items[] = {{&TitleText, 0, 0, 0, 0, nullptr}, {&Short, 0, 0, 0, 0, nullptr}};
  Show(Items, 2);
  Draw();
  auto T = Texts();
  ASSERT_EQ(T.size(), 2u);
  EXPECT_EQ(Utf8(T[0].Text), "Title");
  EXPECT_EQ(T[0].TextFont, &Font_Small);
  EXPECT_EQ(T[0].X, 0);
  EXPECT_EQ(T[0].Y, 0);
  EXPECT_EQ(Utf8(T[1].Text), "Pump");
  EXPECT_EQ(T[1].TextFont, &Font_Medium);
  EXPECT_EQ(T[1].X, 10);
  EXPECT_EQ(T[1].Y, 16 + 16 - static_cast<int32_t>(Font_Medium.Height));
  auto Cursor = Images(&Bmp_Cursor);
  ASSERT_EQ(Cursor.size(), 1u);
  EXPECT_EQ(Cursor[0].X, 0);
  EXPECT_EQ(Cursor[0].Y, static_cast<int32_t>(Font_Medium.Baseline) + 7);
}

TEST_F(MenuDrawTest, ValuesAreRightAlignedAndLongLabelsCut) {
  Values()[ValueA] = 42;
  static const MenuItem Items[] = {{&TitleText, 0, 0, 0, 0, nullptr},
                                   {&Short, 0, 0, ValueA, 0, nullptr},
                                   {&Long, 0, 0, ValueA, 0, nullptr},
                                   {&Short, 0, 0, ValueA, 0, nullptr}};
  Show(Items, 4, [](MenuLine* Line) {
    if (Line->Item == &Items[3]) Line->Style = MENU_STYLE_SUBMENU;
  });
  Draw();
  auto T = Texts();
  ASSERT_EQ(T.size(), 8u);
  // Row 1: the value ends at the right edge (last column 127), the label at x 10.
  EXPECT_EQ(Utf8(T[1].Text), "42%");
  EXPECT_EQ(T[1].X + T[1].Width, 128);
  EXPECT_EQ(Utf8(T[2].Text), "Pump");
  // Row 2: the label is cut with "..." to end before the value.
  EXPECT_EQ(Utf8(T[3].Text), "42%");
  std::string Cut = Utf8(T[4].Text);
  EXPECT_EQ(Cut.substr(Cut.size() - 3), "...");
  EXPECT_LE(T[4].X + T[4].Width, T[3].X);
  // Row 3: the chevrons at the right edge, the value left of them.
  EXPECT_EQ(Utf8(T[5].Text), "\u276F\u276F");
  EXPECT_EQ(T[5].X + T[5].Width, 128);
  EXPECT_EQ(Utf8(T[6].Text), "42%");
  EXPECT_EQ(T[6].X + T[6].Width, T[5].X - 2);
}

TEST_F(MenuDrawTest, MarksShowTheLineKinds) {
  Values()[ValueA] = 50;
  Values()[ValueB] = 1;
  static const MenuItem Items[] = {{&TitleText, 0, 0, 0, 0, nullptr},
                                   {&Short, 0, 0, ValueC, ValueB, nullptr},  // toggle with a value
                                   {&Short, 0, 0, ValueA, 0, nullptr},       // percentage
                                   {&Short, 0, 0, ValueC, 0, nullptr}};      // check
  Show(Items, 4, [](MenuLine* Line) {
    if (Line->Item == &Items[1]) Line->Kind = MENU_KIND_TOGGLE;
    if (Line->Item == &Items[2]) Line->Kind = MENU_KIND_PERCENT_BAR;
    if (Line->Item == &Items[3]) Line->Kind = MENU_KIND_CHECK;
  });
  Draw();
  auto Toggle = Images(&Bmp_ToggleOn);
  ASSERT_EQ(Toggle.size(), 1u);
  EXPECT_EQ(Toggle[0].X, 10);
  EXPECT_EQ(Toggle[0].Y, 16 + 3);
  auto T = Texts();
  EXPECT_EQ(Utf8(T[1].Text), "0%");  // the toggle line's value, right-aligned
  EXPECT_EQ(T[1].X + T[1].Width, 128);
  // 50 fills segments 0 and 1 and six columns of segment 2.
  EXPECT_EQ(Images(&Bmp_BarSegment).size(), 5u);
  auto Fill = Images(&Bmp_BarFill);
  ASSERT_EQ(Fill.size(), 30u);
  int32_t Centre = 10 + 118 / 2;
  int32_t Segment2 = Centre - 38 + 30;
  EXPECT_EQ(Fill.back().X, Segment2 + 2 + 5);
  EXPECT_EQ(Fill[12].X, Centre - 38 + 15 + 2);
  // The check mark's value is 0; its text is moved right of the mark.
  auto Check = Images(&Bmp_CheckOff);
  ASSERT_EQ(Check.size(), 1u);
  EXPECT_EQ(Check[0].Y, 48 + 3);
  EXPECT_EQ(T.back().X, 10 + 12);
}

TEST_F(MenuDrawTest, HeadingsAreCentredInTheTitleFontAndIndentMovesText) {
  static const MenuItem Items[] = {{&TitleText, 0, 0, 0, 0, nullptr},
                                   {&Short, 0, 0, 0, 0, nullptr},
                                   {&Short, 0, 0, 0, 0, nullptr}};
  Show(Items, 3, [](MenuLine* Line) {
    if (Line->Item == &Items[1]) Line->Style = MENU_STYLE_HEADING;
    if (Line->Item == &Items[2]) Line->Indent = 2;
  });
  Draw();
  auto T = Texts();
  ASSERT_EQ(T.size(), 3u);
  EXPECT_EQ(T[1].TextFont, &Font_Small);
  EXPECT_EQ(T[1].X, 10 + 118 / 2 - T[1].Width / 2);
  EXPECT_EQ(T[1].Y, 16 + 16 - static_cast<int32_t>(Font_Small.Height));
  EXPECT_EQ(T[2].X, 10 + 24);
}

TEST_F(MenuDrawTest, TheSelectedCutLabelRunsAcrossTheRowAtTheFifthAndSixthTick) {
  Values()[ValueA] = 42;
  const MenuItem Items[] = {{&TitleText, 0, 0, 0, 0, nullptr}, {&Long, 0, 0, ValueA, 0, nullptr}};
  Show(Items, 2);
  for (int i = 0; i < 4; ++i) Menu_Tick();
  Draw();
  EXPECT_EQ(Texts().size(), 3u);  // title, value, label
  Menu_Tick();
  Draw();
  auto T = Texts();
  ASSERT_EQ(T.size(), 2u);  // the value makes room for the label
  EXPECT_LE(T[1].X + T[1].Width, 128);
  EXPECT_GT(T[1].Width, 80);
  Draw();  // a second frame at the same tick
  EXPECT_EQ(Texts().size(), 2u);
  // The frame of the sixth tick still shows it (the title line drawn
  // before the selected one does not end it); the seventh does not.
  Menu_Tick();
  Draw();
  EXPECT_EQ(Texts().size(), 2u);
  Menu_Tick();
  Draw();
  EXPECT_EQ(Texts().size(), 3u);
  // A key starts the count again.
  Menu_ResetInactivityCounter();
  Draw();
  EXPECT_EQ(Texts().size(), 3u);
}

TEST_F(MenuDrawTest, TheNumberEditorScale) {
  const MenuItem Items[] = {{&TitleText, 0, 0, 0, 0, nullptr}, {&Short, 0, 0, ValueA, 0, nullptr}};
  Show(Items, 2);
  Menu_MoveCursor(1, 0);
  Infos()[ValueA] = TestInfo{.Min = 20, .Max = 80, .NominalMin = 0, .NominalMax = 100, .Steps = {1}};
  MenuEdit_Start(ValueA, 50, PageEditor, 0);
  MenuDraw_StartLogForTest();
  MenuDraw_NumberEditor(&Font_Small, nullptr, &Font_Large, &Font_Small);
  auto T = Texts();
  ASSERT_GE(T.size(), 4u);
  EXPECT_EQ(Utf8(T[0].Text), "Pump");  // the edited line's label
  EXPECT_EQ(Utf8(T[1].Text), "50%");
  EXPECT_EQ(T[1].TextFont, &Font_Large);
  EXPECT_EQ(T[1].Y, 16);
  EXPECT_EQ(Utf8(T[2].Text), " = 50");
  EXPECT_EQ(Utf8(T[3].Text), "20");
  EXPECT_EQ(Utf8(T[4].Text), "80");
  EXPECT_EQ(T[4].X + T[4].Width, 128);
  EXPECT_EQ(Images(&Bmp_ScaleLeftEnd).at(0).X, 112 * 20 / 100 + 5 - 4);
  EXPECT_EQ(Images(&Bmp_ScaleRightEnd).at(0).X, 112 * 80 / 100 + 10);
  EXPECT_EQ(Images(&Bmp_CandidateMarker).at(0).X, 112 * 50 / 100 + 5);

  // An empty nominal range puts every marker in the middle.
  Infos()[ValueA] = TestInfo{.Min = 5, .Max = 5, .NominalMin = 5, .NominalMax = 5, .Steps = {1}};
  MenuDraw_StartLogForTest();
  MenuDraw_NumberEditor(&Font_Small, nullptr, &Font_Large, &Font_Small);
  EXPECT_EQ(Images(&Bmp_CandidateMarker).at(0).X, 64);
  EXPECT_EQ(Images(&Bmp_MarkedValueMarker).back().X, 64);
  EXPECT_EQ(Images(&Bmp_ScaleRightEnd).at(0).X, 64);
  // The whole 32-bit range computes without overflow.
  Infos()[ValueA] = TestInfo{.Min = INT32_MIN, .Max = INT32_MAX, .NominalMin = INT32_MIN, .NominalMax = INT32_MAX};
  MenuEdit_RefreshInfo();
  EXPECT_EQ(MenuDraw_ScaleX(INT32_MIN), 5);
  EXPECT_EQ(MenuDraw_ScaleX(INT32_MAX), 117);
}

TEST_F(MenuDrawTest, EditorScreensMarkTheirValues) {
  const MenuItem Items[] = {{&TitleText, 0, 0, ValueB, 0, nullptr}, {&Short, 0, 0, ValueA, 0, nullptr}};
  Show(Items, 2);
  Menu_MoveCursor(1, 0);
  Values()[ValueA] = 11;
  Infos()[ValueA] = TestInfo{.Min = 10, .Max = 20, .Steps = {1}};
  Pages[PageEditor].Handler = [](uint16_t C, uint16_t A1, uint32_t A2) {
    return MenuEdit_ListPageHandler(C, A1, A2, 1);
  };
  MenuEdit_Start(ValueA, 12, PageEditor, 0);
  MenuDraw_StartLogForTest();
  MenuDraw_ListEditor(&Font_Small, &Font_Medium, 1);
  auto T = Texts();
  ASSERT_EQ(T.size(), 4u);  // the title and the values 10, 11, 12
  EXPECT_EQ(Utf8(T[1].Text), "10%");
  EXPECT_EQ(T[1].X, 22);
  EXPECT_EQ(Utf8(T[3].Text), "12%");
  EXPECT_EQ(Images(&Bmp_Cursor).at(0).Y, static_cast<int32_t>(Font_Medium.Baseline) + T[3].Y - 9);
  EXPECT_EQ(Images(&Bmp_RadioOn).at(0).Y, Images(&Bmp_Cursor).at(0).Y);  // the marked value
  EXPECT_EQ(Images(&Bmp_StoredMark).at(0).Y, static_cast<int32_t>(Font_Medium.Baseline) + T[2].Y - 9);
  EXPECT_EQ(Images(&Bmp_RadioOff).size(), 1u);

  // The digit entry hides the digits already entered.
  Pages[PageEditor].Handler = MenuEdit_DigitHandler;
  Menu_PopMenu(0, 1);
  Menu_EnterMenu(PageEditor);
  MenuEdit.Candidate = 1234;
  MenuEdit_Field = 2;
  MenuDraw_StartLogForTest();
  MenuDraw_DigitEntry(&Font_Small, &Font_Large, 1, 1);
  T = Texts();
  ASSERT_EQ(T.size(), 2u);
  EXPECT_EQ(Utf8(T[1].Text), "**34");
  EXPECT_EQ(Images(&Bmp_DigitCursor).at(0).Y, 47);
  // The record of the frame knows the digit under the cursor.
  EXPECT_EQ(MarkedText(), "3");

  // The field editor: the field under the caret.
  MenuEdit.ValueId = ValueA;
  MenuEdit.Candidate = 12;
  MenuDraw_StartLogForTest();
  MenuDraw_FieldEditor(&Font_Small, &Font_Large, -1, 20, 0, 2);
  EXPECT_EQ(MarkedText(), "12");
  MenuDraw_FieldEditor(&Font_Small, &Font_Large, -1, 20, 1, 1);
  EXPECT_EQ(MarkedText(), "2");

  // Yes/no: the answer's text right-aligned on the row at y 32.
  MenuEdit.Answer = 1;
  MenuDraw_StartLogForTest();
  MenuDraw_YesNo(&Font_Small, &Font_Medium);
  T = Texts();
  ASSERT_EQ(T.size(), 3u);
  EXPECT_EQ(Utf8(T[1].Text), "Title");
  EXPECT_EQ(T[1].X, 10);
  EXPECT_EQ(Utf8(T[2].Text), "1%");
  EXPECT_EQ(T[2].X + T[2].Width, 128);
  EXPECT_EQ(T[2].Y, 32);
}

std::vector<std::pair<int32_t, int32_t>> Pixels;

TEST_F(MenuDrawTest, ABarChartOfSmallValuesScalesToTen) {
  Pixels.clear();
  static const int32_t Bars[] = {5, 10, -1, 200};
  MenuChart Chart{};
  Chart.Pixel = [](int32_t X, int32_t Y, uint8_t) { Pixels.push_back({X, Y}); };
  Chart.X = 0;
  Chart.Y = 0;
  Chart.Width = 100;
  Chart.Height = 50;
  Chart.LabelFont = &Font_Small;
  Chart.Value = [](int32_t Index) { return Bars[Index]; };
  Chart.BarCount = 4;
  Chart.BarWidth = 10;
  Chart.Gap = 2;
  Chart.Lowest = 0;
  Chart.Highest = 100;  // -1 and 200 leave their slots empty
  MenuDraw_BarChart(&Chart);
  int32_t H = static_cast<int32_t>(Font_Small.Height);
  int32_t Axis = 50 - H + H / 2;
  int32_t X0 = (100 - 4 * 10 - 3 * 2) / 2;
  auto Has = [](int32_t X, int32_t Y) {
    return std::find(Pixels.begin(), Pixels.end(), std::make_pair(X, Y)) != Pixels.end();
  };
  int32_t Top5 = static_cast<int32_t>((Axis - 1) - 5 * static_cast<double>(50 - H - H) / 10);
  int32_t Top10 = Axis - 1 - (50 - H - H);
  EXPECT_TRUE(Has(X0, Top5));
  EXPECT_FALSE(Has(X0, Top5 - 1));
  EXPECT_TRUE(Has(X0 + 12 + 9, Top10));
  EXPECT_FALSE(Has(X0 + 24, Axis - 1));  // the empty slot
  EXPECT_TRUE(Has(99, Axis));            // the axis
}

}  // namespace
}  // namespace menutest
