/*
 * Turns the state of the menu engine and of the value editor into pixels on a screen 128 pixels
 * wide. Text is formatted into the shared TextLine, usually cut there to the free width, and then
 * drawn through a helper that also feeds the test log. As each new text overwrites TextLine, a
 * routine must draw one before it formats the next. The list page hands its rows one by one to the
 * line routine, while the editor screens read MenuEdit and derive their rows from the candidate.
 * Between frames only the marquee counter, the busy phase and the log are kept here.
 */
#include "ui/menu/menu_draw.h"

#include <algorithm>
#include <cstring>

#include "ui/fonts.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/test_support.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"

namespace {

constexpr int32_t ScreenWidth = 128;
constexpr int32_t RuleY = 15;
constexpr int32_t MarkRoom = 12;
// Pixels between a line's label and its value.
constexpr int32_t ValueGap = 4;
// The submenu marker: two heavy right-pointing angle quotation marks.
constexpr const char* SubmenuMarker = "❯❯";
constexpr uint32_t NumberAndUnit = uint32_t{VALUE_FORMAT_NUMBER} | uint32_t{VALUE_FORMAT_UNIT};
// The scale maps the nominal range onto 112 pixels: NominalMin falls on x = 5 and NominalMax on 5
// + 112 = 117. The line itself runs 5 pixels further, to 122, which matches the larger offset
// given to its right end.
constexpr int32_t ScaleSpan = ScreenWidth - 16;
constexpr int32_t ScaleLeft = 5;
constexpr int32_t ScaleRight = 122;
constexpr int32_t ScaleY = 39;
constexpr int32_t MarkerY = 35;

// Filled only while On is set. Count stops at the capacity, so a long run keeps its first calls
// and drops the later ones; entries from Count on hold nothing of the current run.
struct DrawLog {
  bool On;
  uint32_t Count;
  MenuDrawCall Calls[MENU_DRAW_LOG_CAPACITY];
};

DrawLog Log;
// Nonzero once the selected label was found cut in a frame of the fourth tick. It must outlive
// that frame, because the wide label is drawn in the frames that follow.
uint32_t MarqueeCounter;
// Runs from 0 to 7 and advances once per animation drawn, so the speed follows the redraws and not
// a clock.
uint32_t BusyPhase;

void Record(uint32_t Kind, const uint16_t* Text, const Font* TextFont, const Bitmap* Image, int32_t X, int32_t Y,
            int32_t Width) {
  if (!Log.On || Log.Count >= MENU_DRAW_LOG_CAPACITY) return;
  MenuDrawCall& Call = Log.Calls[Log.Count++];
  // The slot may still hold a call of an earlier run; clearing it keeps an old text from showing
  // up in the entry of a bitmap.
  Call = MenuDrawCall{};
  Call.Kind = Kind;
  // The text is copied, not pointed to, because callers mostly pass TextLine, which the next
  // formatting overwrites.
  if (Text != nullptr) Text_CopyLine(Call.Text, MENU_DRAW_LOG_TEXT, Text);
  Call.TextFont = TextFont;
  Call.Image = Image;
  Call.X = X;
  Call.Y = Y;
  Call.Width = Width;
}

int32_t DrawText(const uint16_t* Text, const Font* TextFont, int32_t X, int32_t Y) {
  int32_t Width = Gfx_DrawText(Text, TextFont, X, Y);
  Record(MENU_DRAW_TEXT, Text, TextFont, nullptr, X, Y, Width);
  return Width;
}

void DrawImage(int32_t X, int32_t Y, const Bitmap* Image) {
  Gfx_DrawBitmap(X, Y, Image);
  Record(MENU_DRAW_BITMAP, nullptr, nullptr, Image, X, Y, Image != nullptr ? static_cast<int32_t>(Image->Width) : 0);
}

// A null font counts as height and baseline 0, so the layout sums below need no check of their
// own.
int32_t FontHeight(const Font* F) { return F != nullptr ? static_cast<int32_t>(F->Height) : 0; }
int32_t FontBaseline(const Font* F) { return F != nullptr ? static_cast<int32_t>(F->Baseline) : 0; }

// The width of the text line, cut with "..." in place to MaxWidth.
int32_t FitLine(const Font* TextFont, int32_t MaxWidth) {
  // Without a font nothing is measured or cut, and the width of 0 makes the callers place the text
  // as if it were empty. Further down, the max turns a negative room, as left by a value that
  // fills its row, into 0.
  if (TextFont == nullptr) return 0;
  return Font_TextWidth(TextLine, TextFont, std::max(0, MaxWidth), 0, FONT_CUT);
}

// Measures without cutting, so the result can be compared with the free room before FitLine
// changes the text for good.
int32_t LineWidth(const Font* TextFont) {
  return TextFont != nullptr ? Font_TextWidth(TextLine, TextFont, INT32_MAX, 0, 0) : 0;
}

void FormatValue(uint16_t Id, int32_t Value, uint32_t Flags) {
  // Emptied first, so that a value that yields no text leaves an empty line and not the text drawn
  // before it.
  TextLine[0] = 0;
  Value_FormatById(Id, Value, Flags);
}

// A label followed by the text of its label value, a blank between them
// so that the two never run together ("Relais R1").
void LabelText(const MenuItem* Item) {
  TextLine[0] = 0;
  if (Item == nullptr) return;
  uint32_t Label = Text_AppendText(Item->Label);
  if (Item->LabelValueId == 0) return;
  bool Blank = Label > 0 && TextLine[Label - 1] != ' ';
  if (Blank) Text_AppendUtf8(" ");
  // Start is where the value's text begins. For the label "Relais" Label is 6, the blank goes to
  // index 6 and Start is 7.
  uint32_t Start = Label + (Blank ? 1 : 0);
  Value_FormatById(Item->LabelValueId, Value_GetById(Item->LabelValueId), uint32_t{VALUE_FORMAT_APPEND} | NumberAndUnit);
  // Appending nothing is used here to learn the length of the line after the value was added.
  uint32_t End = Text_AppendUtf8(nullptr);
  // No text, or one that brings its own blank: no blank of ours.
  if (Blank && (End <= Start || TextLine[Start] == ' ')) {
    // Moves the value's text one place left over our blank. The + 1 takes the terminating zero
    // along; when there is no value text, that zero is all that moves and it cuts the blank off.
    std::memmove(&TextLine[Label], &TextLine[Start], (End - Start + 1) * sizeof TextLine[0]);
  }
}

// The editor's title: the value's own title, else the edited line's label.
void EditorTitle() {
  if (MenuEdit.Info.LabelText != nullptr) {
    TextLine[0] = 0;
    Text_AppendText(MenuEdit.Info.LabelText);
  } else {
    LabelText(MenuEdit.Line.Item);
  }
}

void DrawCentred(const Font* TextFont, int32_t Y) {
  int32_t Width = FitLine(TextFont, ScreenWidth);
  DrawText(TextLine, TextFont, (ScreenWidth - Width) / 2, Y);
}

void DrawRightAligned(const Font* TextFont, int32_t Right, int32_t Y, int32_t MaxWidth) {
  int32_t Width = FitLine(TextFont, MaxWidth);
  DrawText(TextLine, TextFont, Right - Width, Y);
}

const MenuItem* TitleItem() {
  // The first visible line serves as the title. Before any line is built the menu's first item
  // stands in for it, and an empty menu gives null, which the callers check.
  const MenuLine* Title = MenuEngine.VisibleLines[0];
  if (Title != nullptr) return Title->Item;
  return MenuEngine.ItemCount > 0 ? MenuEngine.Items : nullptr;
}

// Five segments stand for 20 percent each and have 12 columns to fill. For a value of 50 the first
// two are full; in the third a column is filled while 40 + 20 * Column / 12 is below 50, which
// holds for columns 0 to 5, so half of it is dark. A value of 0 or less fills nothing, and one
// above 98 fills all 60 columns.
void PercentBar(int32_t Centre, int32_t Y, int32_t Value) {
  for (int32_t Segment = 0; Segment < 5; ++Segment) {
    int32_t SegmentX = Centre - 38 + 15 * Segment;
    DrawImage(SegmentX, Y, &Bmp_BarSegment);
    for (int32_t Column = 0; Column < 12; ++Column) {
      if (20 * Segment + (20 * Column) / 12 < Value) DrawImage(SegmentX + 2 + Column, Y, &Bmp_BarFill);
    }
  }
}

void BusyAnimation(int32_t Centre, int32_t Y) {
  for (int32_t Box = 0; Box < 5; ++Box) DrawImage(Centre - 38 + 15 * Box, Y + 3, &Bmp_BarSegment);
  int32_t Phase = static_cast<int32_t>(BusyPhase);
  // Folds the eight phases into a way there and back over the five boxes: 0, 1, 2, 3, 4, 3, 2, 1.
  // The end boxes come up once per cycle, so the block does not rest there.
  int32_t Position = Phase <= 4 ? Phase : 8 - Phase;
  Gfx_FillRect(Centre - 38 + 15 * Position + 2, Y + 5, 12, 4, GFX_DARK);
  BusyPhase = (BusyPhase + 1) % 8;
}

// The mark and text of one editor row: cursor on the candidate, then the
// chosen, stored or other mark, then the value's text.
void EditorRow(int32_t Value, int32_t Y, const Font* LineFont, const Bitmap* Cursor, const Bitmap* Chosen,
               const Bitmap* Stored, const Bitmap* Other, int32_t StoredValue) {
  int32_t MarkY = FontBaseline(LineFont) + Y - 9;
  if (Value == MenuEdit.Candidate) DrawImage(0, MarkY, Cursor);
  // The order of the tests is the priority: a value that is both marked and stored shows the mark
  // of the chosen one, and the stored mark appears only after another value was marked.
  const Bitmap* Mark = Value == MenuEdit.MarkedValue ? Chosen : (Value == StoredValue ? Stored : Other);
  DrawImage(10, MarkY, Mark);
  FormatValue(MenuEdit.ValueId, Value, NumberAndUnit);
  FitLine(LineFont, ScreenWidth - 22);
  DrawText(TextLine, LineFont, 22, Y);
}

// Works in 64 bits because both the span and the product can exceed 32 bits for wide ranges. With
// a nominal range of 0 to 100, a value of 50 gives 112 * 50 / 100 = 56, plus the offset of 5 is
// 61. An empty range would divide by zero and yields the middle, 64. Values outside the nominal
// range are not clamped and land beyond the scale.
int64_t ScalePosition(int64_t Value, int32_t Offset) {
  const ValueInfo& Info = MenuEdit.Info;
  int64_t Span = static_cast<int64_t>(Info.NominalMax) - Info.NominalMin;
  if (Span <= 0) return 64;
  return int64_t{ScaleSpan} * (Value - Info.NominalMin) / Span + Offset;
}

}  // namespace

int32_t MenuDraw_Text(const uint16_t* Text, const Font* TextFont, int32_t X, int32_t Y) {
  return DrawText(Text, TextFont, X, Y);
}

void MenuDraw_Image(int32_t X, int32_t Y, const Bitmap* Image) { DrawImage(X, Y, Image); }

void MenuDraw_ClearWithRule(uint32_t WithRule) {
  Gfx_Clear();
  if (WithRule) Gfx_FillRect(0, RuleY, ScreenWidth, 1, GFX_DARK);
}

void MenuDraw_List(const Font* TitleFont, const Font* LineFont, uint32_t ShowCursor) {
  const MenuEngineState& E = MenuEngine;
  MenuDraw_ClearWithRule(1);
  int32_t Rows = std::min<int32_t>(static_cast<int32_t>(E.Rows), MENU_SCREEN_ROWS);
  for (int32_t Row = 0; Row < Rows; ++Row) {
    int64_t Index = Row == 0 ? 0 : int64_t{E.SelectedLine} + Row - E.CursorRow;
    if (Index < 0 || Index >= E.VisibleCount || Index >= MENU_LINE_CAPACITY) continue;
    int32_t X = Row == 0 ? 0 : 10;
    MenuDraw_Line(E.VisibleLines[Index], X, MENU_ROW_HEIGHT * Row, ScreenWidth - X, MENU_ROW_HEIGHT, TitleFont,
                  LineFont);
  }
  if (ShowCursor && E.CursorRow >= 1) {
    DrawImage(0, (E.CursorRow - 1) * FontHeight(LineFont) + FontBaseline(LineFont) + 7, &Bmp_Cursor);
  }
}

// Draws from the right edge inwards: submenu marker, then value, then label. Each part narrows
// Free for the next one, and the label comes last because it gets what remains and is cut to it.
void MenuDraw_Line(const MenuLine* Line, int32_t X, int32_t Y, int32_t Width, int32_t, const Font* TitleFont,
                   const Font* LineFont) {
  if (Line == nullptr || Line->Item == nullptr) return;
  const MenuItem* Item = Line->Item;
  uint16_t V = Item->ValueId;
  uint16_t S = Item->SecondValueId;
  uint32_t Kind = Line->Kind;
  // The title is recognised by being the very line in slot 0, not by its style, so the same record
  // drawn in another place still counts as the title.
  bool IsTitle = Line == MenuEngine.VisibleLines[0];
  bool IsHeading = Line->Style == MENU_STYLE_HEADING;
  bool Selected = Line == Menu_GetSelectedLine() && !IsTitle;
  int32_t MarkX = X + MENU_INDENT_PIXELS * Line->Indent;
  // The kinds from check to radio reserve 12 pixels for their mark even if none is drawn, so the
  // labels of such lines stay aligned.
  int32_t TextX = MarkX + (Kind >= MENU_KIND_CHECK && Kind <= MENU_KIND_RADIO_ON ? MarkRoom : 0);
  int32_t Free = X + Width - TextX;
  const Font* TextFont = IsTitle || IsHeading ? TitleFont : LineFont;
  // The title sits at the top of its row; other lines stand on the bottom of the 16 pixels, so a
  // font 12 pixels high starts 4 below the row's top.
  int32_t TextY = IsTitle ? Y : Y + MENU_ROW_HEIGHT - FontHeight(TextFont);
  int32_t Centre = X + Width / 2;
  // The marquee: the selected line's label gets the whole width in the
  // frames of the fifth and sixth tick after the last key.
  uint16_t Inactivity = Menu_GetInactivityCounter();
  bool Marquee = Selected && MarqueeCounter != 0 && (Inactivity == 5 || Inactivity == 6);
  int32_t FreeEnd = X + Width;

  if (Line->Style == MENU_STYLE_SUBMENU && !Marquee) {
    TextLine[0] = 0;
    Text_AppendUtf8(SubmenuMarker);
    int32_t MarkerWidth = FitLine(TextFont, Free);
    DrawText(TextLine, TextFont, X + Width - MarkerWidth, TextY);
    // Both numbers shrink by the marker and 2 pixels of gap: Free is the width left for texts,
    // FreeEnd the right edge against which the value is set.
    Free -= MarkerWidth + 2;
    FreeEnd -= MarkerWidth + 2;
  }

  bool ShowValue = false;
  // A toggle shows its state from the second value, which leaves the first one free to appear as
  // text on the right. Without a second value the line falls through to the branches below.
  if (S != 0 && Kind == MENU_KIND_TOGGLE) {
    DrawImage(MarkX, Y + 3, Value_GetById(S) != 0 ? &Bmp_ToggleOn : &Bmp_ToggleOff);
    ShowValue = V != 0;
  } else if (V == 0) {
    if (Kind == MENU_KIND_BUSY) BusyAnimation(Centre, Y);
    if (Kind == MENU_KIND_RADIO_OFF || Kind == MENU_KIND_RADIO_ON) {
      DrawImage(MarkX, Y + 3, Kind == MENU_KIND_RADIO_ON ? &Bmp_RadioOn : &Bmp_RadioOff);
    }
  } else if (Kind == MENU_KIND_CHECK) {
    DrawImage(MarkX, Y + 3, Value_GetById(V) != 0 ? &Bmp_CheckOn : &Bmp_CheckOff);
  } else if (Kind == MENU_KIND_RADIO_OFF || Kind == MENU_KIND_RADIO_ON) {
    DrawImage(MarkX, Y + 3, Kind == MENU_KIND_RADIO_ON ? &Bmp_RadioOn : &Bmp_RadioOff);
  } else if (Kind == MENU_KIND_PERCENT_BAR) {
    PercentBar(Centre, Y + 3, Value_GetById(V));
  } else {
    ShowValue = true;
  }
  if (ShowValue && !Marquee) {
    FormatValue(V, Value_GetById(V), NumberAndUnit);
    // The value is fitted to the whole free width before the label has any, so a long value
    // squeezes the label and not the other way round.
    int32_t ValueWidth = FitLine(TextFont, Free);
    DrawText(TextLine, TextFont, FreeEnd - ValueWidth, TextY);
    // A gap keeps the label from running into the value.
    Free -= ValueWidth + (ValueWidth > 0 ? ValueGap : 0);
  }

  LabelText(Item);
  // Must be asked before FitLine, which cuts the text in place; afterwards the line would always
  // seem to fit.
  bool Cut = LineWidth(TextFont) > Free;
  int32_t LabelWidth = FitLine(TextFont, Free);
  if (IsHeading && !IsTitle) {
    DrawText(TextLine, TextFont, Centre - LabelWidth / 2, TextY);
  } else {
    DrawText(TextLine, TextFont, TextX, TextY);
  }

  // Counted by the selected line only: the title row drawn before it must not
  // end the marquee of the sixth tick's frame.
  if (Selected && Kind == MENU_KIND_PLAIN && Cut && Inactivity == 4) MarqueeCounter += 1;
  // In the frame of tick 6 Marquee was already worked out above, so that frame still shows the
  // wide label and the reset ends it for the next one. A key press brings the count below 4 and
  // resets it too.
  if (Selected && Inactivity != 4 && Inactivity != 5) MarqueeCounter = 0;
}

void MenuDraw_DigitEntry(const Font* TitleFont, const Font* ValueFont, uint32_t ShowCursor, uint32_t HideEntered) {
  MenuDraw_ClearWithRule(1);
  const MenuItem* Title = TitleItem();
  TextLine[0] = 0;
  if (Title != nullptr) Text_AppendText(Title->Label);
  FitLine(TitleFont, ScreenWidth);
  DrawText(TextLine, TitleFont, 0, 0);
  // The value is the title line's; a page whose title names none shows the
  // value being edited, so that no editor page stays blank.
  uint16_t Id = Title != nullptr && Title->ValueId != 0 ? Title->ValueId : MenuEdit.ValueId;
  FormatValue(Id, MenuEdit.Candidate, uint32_t{VALUE_FORMAT_NUMBER} | VALUE_FORMAT_EDITING);
  // Keeps the index inside the text line, since the field may be -1 when no stage is being edited.
  int32_t Field = std::clamp<int32_t>(MenuEdit_Field, 0, TEXT_LINE_SIZE - 1);
  // Masks the digits already entered, those left of the current field. This precedes the
  // measuring, because an asterisk may have another width than the digit it replaces and the text
  // is centred by its final width.
  for (int32_t i = 0; HideEntered && i < Field && TextLine[i] != 0; ++i) TextLine[i] = '*';
  int32_t Width = FitLine(ValueFont, ScreenWidth);
  int32_t Left = (ScreenWidth - Width) / 2;
  DrawText(TextLine, ValueFont, Left, 32);
  if (!ShowCursor || ValueFont == nullptr) return;
  int32_t Before = 0;
  int32_t i = 0;
  // Adds up the glyphs before the current digit to find its left edge; a character without a glyph
  // counts as 0 wide.
  for (; i < Field && TextLine[i] != 0; ++i) {
    const Bitmap* Glyph = Font_FindGlyph(ValueFont, TextLine[i]);
    Before += Glyph != nullptr ? static_cast<int32_t>(Glyph->Width) : 0;
  }
  const Bitmap* Digit = TextLine[i] != 0 ? Font_FindGlyph(ValueFont, TextLine[i]) : nullptr;
  int32_t DigitWidth = Digit != nullptr ? static_cast<int32_t>(Digit->Width) : 0;
  int32_t LeftEdge = Left + Before;
  // Centres a cursor of 7 pixels under the digit: with its left edge at 50 and a width of 9, (100
  // + 9 - 7) / 2 gives 51, one pixel in from either side.
  DrawImage((LeftEdge + LeftEdge + DigitWidth - 7) / 2, 47, &Bmp_DigitCursor);
}

void MenuDraw_YesNo(const Font* TitleFont, const Font* LineFont) {
  MenuDraw_ClearWithRule(1);
  // The top row names the line from which editing began; the question and its answer below come
  // from the page's own title line, whose value turns the answer of 0 or 1 into text.
  LabelText(MenuEdit.Line.Item);
  FitLine(TitleFont, ScreenWidth);
  DrawText(TextLine, TitleFont, 0, 0);
  const MenuItem* Title = TitleItem();
  TextLine[0] = 0;
  if (Title != nullptr) Text_AppendText(Title->Label);
  int32_t LabelWidth = FitLine(LineFont, ScreenWidth - 10);
  DrawText(TextLine, LineFont, 10, 32);
  FormatValue(Title != nullptr ? Title->ValueId : 0, static_cast<int32_t>(MenuEdit.Answer), NumberAndUnit);
  // The answer only gets what the question leaves of the row, so the two cannot overlap.
  DrawRightAligned(LineFont, ScreenWidth, 32, ScreenWidth - 10 - LabelWidth);
}

int32_t MenuDraw_ScaleX(int32_t Value) { return static_cast<int32_t>(ScalePosition(Value, ScaleLeft)); }

void MenuDraw_NumberEditor(const Font* TitleFont, const Font*, const Font* ValueFont, const Font* SmallFont) {
  // The limits, the title and the scale below are all read from Info, so it has to describe the
  // present candidate first.
  MenuEdit_RefreshInfo();
  const ValueInfo& Info = MenuEdit.Info;
  MenuDraw_ClearWithRule(1);
  EditorTitle();
  FitLine(TitleFont, ScreenWidth);
  DrawText(TextLine, TitleFont, 0, 0);

  FormatValue(MenuEdit.ValueId, MenuEdit.Candidate, NumberAndUnit);
  DrawCentred(ValueFont, 16);

  TextLine[0] = 0;
  Text_AppendUtf8(" = ");
  Value_FormatById(MenuEdit.ValueId, MenuEdit.MarkedValue, uint32_t{VALUE_FORMAT_APPEND} | VALUE_FORMAT_NUMBER);
  int32_t MarkedWidth = FitLine(SmallFont, ScreenWidth - 7);
  // Marker and text are centred as one block, with 7 pixels for the marker. A text 41 wide gives
  // (128 - 7 - 41) / 2 = 40, so the marker stands at 40 and the text at 47.
  int32_t MarkerX = (ScreenWidth - 7 - MarkedWidth) / 2;
  DrawImage(MarkerX, FontBaseline(SmallFont) + 33, &Bmp_MarkedValueMarker);
  DrawText(TextLine, SmallFont, MarkerX + 7, 42);

  FormatValue(MenuEdit.ValueId, Info.Min, VALUE_FORMAT_NUMBER);
  FitLine(SmallFont, ScreenWidth / 2);
  DrawText(TextLine, SmallFont, 0, 42);
  FormatValue(MenuEdit.ValueId, Info.Max, VALUE_FORMAT_NUMBER);
  DrawRightAligned(SmallFont, ScreenWidth, 42, ScreenWidth / 2);
  for (int32_t Side = 0; Side < 2; ++Side) {
    uint16_t Source = Side == 0 ? Info.MinSourceId : Info.MaxSourceId;
    if (Source == 0) continue;
    // A description of its own: asking into MenuEdit.Info would overwrite the limits that the
    // scale below still needs.
    ValueInfo SourceInfo;
    ValueInfo_Clear(&SourceInfo);
    Value_GetInfoById(Source, Value_GetById(Source), &SourceInfo);
    if (SourceInfo.LabelText == nullptr) continue;
    TextLine[0] = 0;
    Text_AppendText(SourceInfo.LabelText);
    if (Side == 0) {
      FitLine(SmallFont, ScreenWidth / 2);
      DrawText(TextLine, SmallFont, 0, 52);
    } else {
      DrawRightAligned(SmallFont, ScreenWidth, 52, ScreenWidth / 2);
    }
  }

  int64_t Left = ScalePosition(Info.Min, ScaleLeft);
  // The right end lies 5 pixels beyond the maximum's position. For limits of 20 and 80 in a
  // nominal range of 0 to 100, the left end is 22 + 5 = 27 and the right end 89 + 10 = 99.
  int64_t Right = ScalePosition(Info.Max, ScaleLeft + 5);
  for (int32_t X = ScaleLeft; X <= ScaleRight; ++X) {
    bool Solid = X >= Left && X <= Right;
    // The allowed part is a solid line; outside it only odd columns are set, which gives a dotted
    // line for the rest of the nominal range.
    if (Solid || (X & 1)) Gfx_SetPixel(X, ScaleY, GFX_DARK);
  }
  // End stops are drawn only where stepping halts; a value that wraps around has none. The
  // positions are clamped because limits far outside the nominal range can exceed 32 bits.
  if (!Info.WrapAround) {
    DrawImage(static_cast<int32_t>(std::clamp<int64_t>(Left - 4, INT32_MIN, INT32_MAX)), MarkerY, &Bmp_ScaleLeftEnd);
    DrawImage(static_cast<int32_t>(std::clamp<int64_t>(Right, INT32_MIN, INT32_MAX)), MarkerY, &Bmp_ScaleRightEnd);
  }
  DrawImage(MenuDraw_ScaleX(MenuEdit.MarkedValue), MarkerY, &Bmp_MarkedValueMarker);
  DrawImage(MenuDraw_ScaleX(MenuEdit.Candidate), MarkerY, &Bmp_CandidateMarker);
  Gfx_MarkDirty();
}

void MenuDraw_ListEditor(const Font* TitleFont, const Font* LineFont, uint32_t Ascending) {
  const MenuEngineState& E = MenuEngine;
  const ValueInfo& Info = MenuEdit.Info;
  MenuDraw_ClearWithRule(1);
  EditorTitle();
  DrawCentred(TitleFont, 0);
  int64_t Offset = int64_t{E.SelectedLine} - E.CursorRow;
  int64_t Value = Ascending ? Info.Min + Offset : Info.Max - Offset;
  int32_t Stored = Value_GetById(MenuEdit.ValueId);
  for (int32_t Row = 0; Row < MENU_SCREEN_ROWS - 1; ++Row) {
    if (Value < Info.Min || Value > Info.Max) break;
    EditorRow(static_cast<int32_t>(Value), 16 + Row * FontHeight(LineFont), LineFont, &Bmp_Cursor, &Bmp_RadioOn,
              &Bmp_StoredMark, &Bmp_RadioOff, Stored);
    Value += Ascending ? 1 : -1;
  }
}

void MenuDraw_BitSet(const Font* TitleFont, const Font* LineFont, uint32_t ShowCursor) {
  const MenuEngineState& E = MenuEngine;
  MenuDraw_ClearWithRule(1);
  EditorTitle();
  DrawCentred(TitleFont, 0);
  uint32_t Offered = static_cast<uint32_t>(MenuEdit.Info.Max);
  for (int32_t Row = 1; Row < MENU_SCREEN_ROWS; ++Row) {
    int64_t Index = int64_t{E.SelectedLine} - E.CursorRow + Row;
    if (Index < 1 || Index >= E.VisibleCount || Index >= MENU_LINE_CAPACITY) continue;
    int32_t Y = MENU_ROW_HEIGHT * Row;
    if (ShowCursor && Row == E.CursorRow) DrawImage(0, FontBaseline(LineFont) + Y - 9, &Bmp_Cursor);
    const MenuLine* Line = E.VisibleLines[Index];
    if (Index == 1) {
      MenuDraw_Line(Line, 10, Y, ScreenWidth - 10, MENU_ROW_HEIGHT, TitleFont, LineFont);
      continue;
    }
    // Undoes the numbering of the page handler, which puts bit b into record ItemCount + b. With
    // two items, record 5 is bit 3.
    int32_t Bit = Menu_GetLineIndex(Line) - static_cast<int32_t>(E.ItemCount);
    if (Bit < 0 || Bit >= 32 || !(Offered & (1u << Bit))) continue;
    uint32_t Mask = 1u << Bit;
    DrawImage(10, Y + 4, (static_cast<uint32_t>(MenuEdit.Candidate) & Mask) ? &Bmp_CheckOn : &Bmp_CheckOff);
    // Formats the value as if this bit alone were set, which yields the text of the single bit.
    FormatValue(MenuEdit.ValueId, static_cast<int32_t>(Mask), NumberAndUnit);
    FitLine(LineFont, ScreenWidth - 22);
    DrawText(TextLine, LineFont, 22, Y);
  }
}

void MenuDraw_ValuePage(const Font* TitleFont, const Font*, const Font* ValueFont) {
  MenuDraw_ClearWithRule(0);
  EditorTitle();
  DrawCentred(TitleFont, 0);
  FormatValue(MenuEdit.ValueId, MenuEdit.Candidate, NumberAndUnit | VALUE_FORMAT_EDITING);
  // Subtracting the baseline puts it on y = 40 whatever the font's size.
  DrawCentred(ValueFont, 40 - FontBaseline(ValueFont));
}

int32_t MenuDraw_FieldEditor(const Font* TitleFont, const Font* ValueFont, int32_t X, int32_t Y, int32_t First,
                             int32_t Count) {
  MenuDraw_ClearWithRule(0);
  EditorTitle();
  FitLine(TitleFont, ScreenWidth);
  DrawText(TextLine, TitleFont, 0, 0);
  // The whole value, every field in place: the caret tells which one is
  // being edited (a date shows its day and month while its year is).
  FormatValue(MenuEdit.ValueId, MenuEdit.Candidate, NumberAndUnit);
  int32_t Width = FitLine(ValueFont, ScreenWidth);
  int32_t Left = X >= 0 ? X : (ScreenWidth - Width) / 2;
  DrawText(TextLine, ValueFont, Left, Y);
  if (Count <= 0 || First < 0 || ValueFont == nullptr) return Left;
  int32_t Start = 0;
  int32_t End = 0;
  // Sums the widths up to the field's two edges over the text as cut by FitLine, so characters
  // that were cut off do not count.
  for (int32_t i = 0; i < First + Count && i < TEXT_LINE_SIZE && TextLine[i] != 0; ++i) {
    const Bitmap* Glyph = Font_FindGlyph(ValueFont, TextLine[i]);
    int32_t GlyphWidth = Glyph != nullptr ? static_cast<int32_t>(Glyph->Width) : 0;
    if (i < First) Start += GlyphWidth;
    End += GlyphWidth;
  }
  // A field beyond the text has no caret.
  if (End <= Start) return Left;
  // Places a caret of 7 pixels about the middle of the field: characters 3 and 4 at 8 pixels each
  // span 24 to 40, so it starts at 32 - 3 = 29 from the text's left edge.
  DrawImage(Left + (Start + End) / 2 - 3, Y + FontBaseline(ValueFont) + 2, &Bmp_EditCaret);
  return Left;
}

void MenuDraw_SparseList(const Font* TitleFont, const Font* LineFont, uint32_t Order) {
  // Has to come first: it fills the rows drawn here, may move the engine's cursor row, and leaves
  // Info describing the candidate for the title.
  MenuEdit_BuildSparseRows();
  const MenuEditSparseRows& R = MenuEdit_SparseRows;
  MenuDraw_ClearWithRule(1);
  EditorTitle();
  DrawCentred(TitleFont, 0);
  int32_t Stored = Value_GetById(MenuEdit.ValueId);
  for (int32_t Row = 1; Row <= R.RowCount; ++Row) {
    // The rows are stored from the smallest value up. Order 1 draws them that way; otherwise the
    // index is mirrored, and with three rows the first one shows Values[3].
    int32_t Value = Order == 1 ? R.Values[Row] : R.Values[R.RowCount + 1 - Row];
    EditorRow(Value, 16 + (Row - 1) * FontHeight(LineFont), LineFont, &Bmp_SparseCursor, &Bmp_SparseChosen,
              &Bmp_SparseStored, &Bmp_SparseOther, Stored);
  }
}

// Relies on the rows of the last build, so it belongs after MenuDraw_SparseList. It searches past
// both ends of the shown rows without turning back, and a hit means there is more to scroll to.
void MenuDraw_SparseScrollMarks(uint32_t Order) {
  const MenuEditSparseRows& R = MenuEdit_SparseRows;
  if (Order == 1 || R.RowCount < 2) return;
  int32_t V = R.Values[R.RowCount];
  if (MenuEdit_FindSelectable(&V, 1, 0)) DrawImage(120, 1, &Bmp_ScrollUp);
  V = R.Values[1];
  if (MenuEdit_FindSelectable(&V, -1, 0)) DrawImage(120, 8, &Bmp_ScrollDown);
  // The searches left Info describing some other value; this restores it for the candidate.
  MenuEdit_RefreshInfo();
}

void MenuDraw_BarChart(const MenuChart* Chart) {
  if (Chart == nullptr || Chart->Value == nullptr || Chart->Pixel == nullptr) return;
  const MenuChart& C = *Chart;
  int32_t Count = std::max(0, C.BarCount);
  // Starts at 10, so that small values do not fill the whole height and the division below never
  // meets a zero.
  int64_t Top = 10;
  for (int32_t i = 0; i < Count; ++i) {
    int32_t V = C.Value(i);
    if (V >= C.Lowest && V <= C.Highest) Top = std::max<int64_t>(Top, V);
  }
  int32_t LabelHeight = FontHeight(C.LabelFont);
  int32_t ArrowWidth = C.Arrow != nullptr ? static_cast<int32_t>(C.Arrow->Width) : 0;
  int32_t ArrowHeight = C.Arrow != nullptr ? static_cast<int32_t>(C.Arrow->Height) : 0;
  int32_t H = std::max(LabelHeight, ArrowHeight);
  // The lowest H pixels hold the axis in their middle, tall enough for a label or the arrow,
  // whichever is higher.
  int32_t Axis = C.Y + C.Height - H + H / 2;
  for (int32_t X = C.X; X < C.X + C.Width; ++X) C.Pixel(X, Axis, GFX_DARK);
  if (C.Arrow != nullptr && C.Image != nullptr) C.Image(C.X + C.Width - ArrowWidth, Axis - ArrowHeight / 2, C.Arrow);
  int64_t Bars = int64_t{Count} * C.BarWidth + int64_t{std::max(0, Count - 1)} * C.Gap;
  int64_t BarX = C.X + (C.Width - ArrowWidth - Bars) / 2;
  // The highest bar keeps room for its label above. With a height of 40 and 8 each for label and
  // axis, 24 pixels remain; a top of 10 gives 2.4 pixels per unit.
  double Scale = static_cast<double>(C.Height - LabelHeight - H) / static_cast<double>(Top);
  // BarX advances in the loop header so that a skipped bar still uses up its slot. Value is asked
  // a second time here and must answer as it did in the first pass, or a bar may outgrow the
  // scale.
  for (int32_t i = 0; i < Count; ++i, BarX += int64_t{C.BarWidth} + C.Gap) {
    int32_t V = C.Value(i);
    if (V < C.Lowest || V > C.Highest) continue;
    int32_t BarTop = static_cast<int32_t>((Axis - 1) - V * Scale);
    int32_t Left = static_cast<int32_t>(BarX);
    int32_t Right = Left + C.BarWidth - 1;
    for (int32_t Y = BarTop; Y <= Axis - 1; ++Y) {
      C.Pixel(Left, Y, GFX_DARK);
      C.Pixel(Right, Y, GFX_DARK);
    }
    for (int32_t X = Left; X <= Right; ++X) {
      C.Pixel(X, BarTop, GFX_DARK);
      C.Pixel(X, Axis - 1, GFX_DARK);
    }
    if (C.Label == nullptr || C.Text == nullptr) continue;
    // The label routine writes into the shared line, which is emptied for it. The text is not cut:
    // one wider than its bar sticks out equally on both sides.
    TextLine[0] = 0;
    C.Label(V);
    int32_t Width = LineWidth(C.LabelFont);
    C.Text(TextLine, C.LabelFont, Left + (C.BarWidth - Width) / 2, BarTop - LabelHeight - 1, Width, LabelHeight);
  }
}

void MenuDraw_StartLogForTest() {
  Log.On = true;
  Log.Count = 0;
}

// Hands out the log's own storage, not a copy; the entries are overwritten once a new run is
// recorded.
uint32_t MenuDraw_GetLogForTest(const MenuDrawCall** Calls) {
  if (Calls != nullptr) *Calls = Log.Calls;
  return Log.Count;
}

// Clears what survives between frames, so that the marquee and the animation start alike in each
// test.
void MenuDraw_ResetForTest() {
  Log.On = false;
  Log.Count = 0;
  MarqueeCounter = 0;
  BusyPhase = 0;
}
