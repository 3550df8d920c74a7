/*
 * Keeps one static list of the frame's texts and named images in drawing order, for reading back
 * as data. Texts and images both enter through Next, which drops an older item at the same
 * position and appends the new one at the end. Marking goes through the index of the last text, so
 * it has to come before a removal that resets that index.
 */
#include "ui/graphics/screen_record.h"

#include "ui/fonts.h"
#include "ui/graphics/gfx.h"

namespace {

struct Record {
  int32_t Count;
  ScreenRecordItem Items[SCREEN_RECORD_CAPACITY];
  int32_t LastText;  // index of the text recorded last, -1 for none
};

Record Screen{0, {}, -1};

int16_t Clamped(int32_t V) { return static_cast<int16_t>(V < -32768 ? -32768 : V > 32767 ? 32767 : V); }

ScreenRecordItem* Next(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  // Drawn again at the same place (a blinking mark, a value redrawn): the
  // newer one stands.
  for (int32_t I = 0; I < Screen.Count; ++I) {
    ScreenRecordItem& Item = Screen.Items[I];
    if (Item.X == X && Item.Y == Y) {
      for (int32_t J = I + 1; J < Screen.Count; ++J) Screen.Items[J - 1] = Screen.Items[J];
      --Screen.Count;
      // Later items have moved down one place, so the stored index could now name a different
      // item.
      Screen.LastText = -1;
      break;
    }
  }
  // Checked after the removal, so a redraw in place still succeeds when the list is full.
  if (Screen.Count >= SCREEN_RECORD_CAPACITY) return nullptr;
  ScreenRecordItem* Item = &Screen.Items[Screen.Count++];
  *Item = ScreenRecordItem{};
  Item->X = Clamped(X);
  Item->Y = Clamped(Y);
  Item->Width = Clamped(Width);
  Item->Height = Clamped(Height);
  return Item;
}

}  // namespace

void ScreenRecord_Clear() {
  Screen.Count = 0;
  Screen.LastText = -1;
}

void ScreenRecord_Text(const uint16_t* Text, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  if (Text == nullptr || Text[0] == 0) return;
  ScreenRecordItem* Item = Next(X, Y, Width, Height);
  // Set after Next, which may reset it; a new item is always the last one.
  Screen.LastText = Item != nullptr ? Screen.Count - 1 : -1;
  if (Item == nullptr) return;
  int32_t I = 0;
  for (; I < SCREEN_RECORD_TEXT - 1 && Text[I] != 0; ++I) Item->Text[I] = Text[I];
  Item->Text[I] = 0;
}

void ScreenRecord_MarkLastText(int32_t First, int32_t Count) {
  if (Screen.LastText < 0 || Screen.LastText >= Screen.Count || First < 0 || Count <= 0) return;
  ScreenRecordItem& Item = Screen.Items[Screen.LastText];
  int32_t Length = 0;
  while (Length < SCREEN_RECORD_TEXT && Item.Text[Length] != 0) ++Length;
  if (First >= Length) return;
  Item.MarkFirst = static_cast<int16_t>(First);
  // With 5 characters, First 3 and Count 4, the mark is cut to 2.
  Item.MarkCount = static_cast<int16_t>(Count < Length - First ? Count : Length - First);
}

void ScreenRecord_Image(const Bitmap* Image, int32_t X, int32_t Y) {
  // Images without a name take no place in the list.
  if (Image == nullptr || ScreenRecord_ImageName(Image) == nullptr) return;
  ScreenRecordItem* Item = Next(X, Y, static_cast<int32_t>(Image->Width), static_cast<int32_t>(Image->Height));
  if (Item != nullptr) Item->Image = Image;
}

void ScreenRecord_Erase(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  int32_t Kept = 0;
  for (int32_t I = 0; I < Screen.Count; ++I) {
    const ScreenRecordItem& Item = Screen.Items[I];
    // An item only partly covered stays.
    bool Inside = Item.X >= X && Item.Y >= Y && Item.X + Item.Width <= X + Width && Item.Y + Item.Height <= Y + Height;
    // Kept never passes I, so compacting in place overwrites no unread item.
    if (!Inside) Screen.Items[Kept++] = Item;
  }
  if (Kept != Screen.Count) Screen.LastText = -1;
  Screen.Count = Kept;
}

int32_t ScreenRecord_Get(const ScreenRecordItem** Items) {
  if (Items != nullptr) *Items = Screen.Items;
  return Screen.Count;
}

const char* ScreenRecord_ImageName(const Bitmap* Image) {
  for (const NamedBitmap& Named : Font_Bitmaps) {
    if (Named.Image == Image) return Named.Name;
  }
  return nullptr;
}
