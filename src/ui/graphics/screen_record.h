// The texts and marks of the frame, recorded as they are drawn, so that the
// host can show the screen as lines of text (its "screen" command). A clear of
// the frame starts a new record; a light rectangle drops what it covers.
#pragma once

#include <cstdint>

struct Bitmap;

inline constexpr int32_t SCREEN_RECORD_CAPACITY = 96;
inline constexpr int32_t SCREEN_RECORD_TEXT = 48;

struct ScreenRecordItem {
  const Bitmap* Image;  // null for a text
  int16_t X;
  int16_t Y;
  int16_t Width;
  int16_t Height;
  // The characters an editor's cursor stands under (first, count; count 0
  // for none), which the display shows by its caret alone.
  int16_t MarkFirst;
  int16_t MarkCount;
  uint16_t Text[SCREEN_RECORD_TEXT];  // the text, cut to fit, terminated
};

void ScreenRecord_Clear();
void ScreenRecord_Text(const uint16_t* Text, int32_t X, int32_t Y, int32_t Width, int32_t Height);
void ScreenRecord_Image(const Bitmap* Image, int32_t X, int32_t Y);
// Marks characters of the text recorded last as the ones under the cursor
// (cut to the text; nothing when that text was not recorded).
void ScreenRecord_MarkLastText(int32_t First, int32_t Count);
// Drops the items that lie inside the rectangle.
void ScreenRecord_Erase(int32_t X, int32_t Y, int32_t Width, int32_t Height);
// The items of the frame in the order drawn; their count.
int32_t ScreenRecord_Get(const ScreenRecordItem** Items);
// The name of one of the display's named bitmaps ("Bmp_Cursor"), or null.
const char* ScreenRecord_ImageName(const Bitmap* Image);
