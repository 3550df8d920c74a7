// Drawing of the menu pages and the editor screens on the 128 x 64 frame:
// the title row with its rule, three list rows with cursor, marks and
// right-aligned values, the editors' screens with their scale and markers,
// and a bar chart. Every routine clears the frame and draws it anew; the
// page handler hands the frame to the host on the draw event.
#pragma once

#include <cstdint>

#include "ui/graphics/font.h"
#include "ui/menu/menu_model.h"

// A bar chart: drawing routines, the area, the arrow at the end of the axis,
// the label font, the bars' values and the label of a value.
struct MenuChart {
  void (*Pixel)(int32_t X, int32_t Y, uint8_t Colour);
  void (*Image)(int32_t X, int32_t Y, const Bitmap* Picture);
  void (*Text)(const uint16_t* Text, const Font* TextFont, int32_t X, int32_t Y, int32_t Width, int32_t Height);
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
  const Bitmap* Arrow;
  const Font* LabelFont;
  int32_t (*Value)(int32_t Index);
  int32_t BarCount;
  int32_t BarWidth;
  int32_t Gap;
  int32_t Lowest;   // values outside Lowest .. Highest leave their slot empty
  int32_t Highest;
  // Writes the value's text into the text line.
  void (*Label)(int32_t Value);
};

// Screen rows of a list page, each 16 pixels high; row 0 is the title.
constexpr int32_t MENU_ROW_HEIGHT = 16;
constexpr int32_t MENU_SCREEN_ROWS = 4;

void MenuDraw_ClearWithRule(uint32_t WithRule);
// A text or bitmap of a screen of its own, recorded like the engine's.
int32_t MenuDraw_Text(const uint16_t* Text, const Font* TextFont, int32_t X, int32_t Y);
void MenuDraw_Image(int32_t X, int32_t Y, const Bitmap* Image);
void MenuDraw_List(const Font* TitleFont, const Font* LineFont, uint32_t ShowCursor);
void MenuDraw_Line(const MenuLine* Line, int32_t X, int32_t Y, int32_t Width, int32_t Height, const Font* TitleFont,
                   const Font* LineFont);
void MenuDraw_DigitEntry(const Font* TitleFont, const Font* ValueFont, uint32_t ShowCursor, uint32_t HideEntered);
void MenuDraw_YesNo(const Font* TitleFont, const Font* LineFont);
void MenuDraw_NumberEditor(const Font* TitleFont, const Font* IgnoredFont, const Font* ValueFont,
                           const Font* SmallFont);
void MenuDraw_ListEditor(const Font* TitleFont, const Font* LineFont, uint32_t Ascending);
void MenuDraw_BitSet(const Font* TitleFont, const Font* LineFont, uint32_t ShowCursor);
void MenuDraw_ValuePage(const Font* TitleFont, const Font* IgnoredFont, const Font* ValueFont);
// An editor page of fields: the editor's title at the top left, the value
// (number and unit) with its left edge at X (centred when X is negative) and
// its top at Y, and the caret under the characters First .. First + Count - 1
// of the value's text (none when Count is 0). Returns the value's left edge.
int32_t MenuDraw_FieldEditor(const Font* TitleFont, const Font* ValueFont, int32_t X, int32_t Y, int32_t First,
                             int32_t Count);
void MenuDraw_SparseList(const Font* TitleFont, const Font* LineFont, uint32_t Order);
void MenuDraw_SparseScrollMarks(uint32_t Order);
// x of a value on the number editor's scale (64 when the nominal range is
// empty).
int32_t MenuDraw_ScaleX(int32_t Value);
void MenuDraw_BarChart(const MenuChart* Chart);
