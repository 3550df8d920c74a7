#include "ui/graphics/font.h"

#include "util/search.h"
#include "util/utf8.h"

namespace {

int32_t GlyphWidth(const Font* TextFont, uint32_t Code) {
  const Bitmap* Glyph = Font_FindGlyph(TextFont, Code);
  return Glyph != nullptr ? static_cast<int32_t>(Glyph->Width) : 0;
}

// Where the "..." cut goes: the first character that no longer fits before
// the dots (Width(i) is character i's glyph width). The dots replace that
// character and the rest and must not make the text longer than it was:
// with room for fewer than three behind the cut (Room(i) characters or
// bytes), the cut moves forward until they fit. Kept is the width before it.
template <typename WidthAt, typename RoomAt>
int32_t CutPosition(int32_t Count, int32_t Dots, int32_t MaxWidth, WidthAt Width, RoomAt Room, int32_t* Kept) {
  int32_t Sum = 0;
  int32_t Cut = 0;
  while (Cut < Count && Dots + Sum + Width(Cut) <= MaxWidth) Sum += Width(Cut++);
  while (Cut > 0 && Room(Cut) < 3) Sum -= Width(--Cut);
  *Kept = Sum;
  return Cut;
}

// Writes the dots at the cut (fewer when a short text has no room for
// three) and the terminator; returns the cut text's width.
template <typename Character>
int32_t PutDots(Character* At, int32_t Room, int32_t Kept, int32_t DotWidth) {
  const int32_t Dots = Room < 3 ? Room : 3;
  for (int32_t I = 0; I < Dots; ++I) At[I] = '.';
  At[Dots] = 0;
  return Kept + Dots * DotWidth;
}

}  // namespace

const Bitmap* Font_FindGlyph(const Font* TextFont, uint32_t Code) {
  if (TextFont == nullptr || TextFont->Codes == nullptr || TextFont->Glyphs == nullptr) return nullptr;
  int32_t Index = Zvm_Search_FindU32(TextFont->Codes, static_cast<int32_t>(TextFont->GlyphCount), Code);
  if (Index >= 0) return TextFont->Glyphs[Index];
  if (TextFont->Fallback == nullptr) return nullptr;
  if (const Bitmap* Glyph = TextFont->Fallback(Code)) return Glyph;
  Index = Zvm_Search_FindU32(TextFont->Codes, static_cast<int32_t>(TextFont->GlyphCount), '?');
  return Index >= 0 ? TextFont->Glyphs[Index] : nullptr;
}

int32_t Font_TextWidth(uint16_t* Text, const Font* TextFont, int32_t MaxWidth, int32_t, uint32_t Flags) {
  if (Text == nullptr || TextFont == nullptr) return 0;
  int32_t Count = 0;
  int32_t Width = 0;
  for (; Text[Count] != 0; ++Count) Width += GlyphWidth(TextFont, Text[Count]);
  if ((Flags & FONT_CUT) == 0 || Width <= MaxWidth) return Width;

  const int32_t Dot = static_cast<int32_t>(TextFont->DotWidth);
  int32_t Kept = 0;
  const int32_t Cut = CutPosition(
      Count, 3 * Dot, MaxWidth, [&](int32_t I) { return GlyphWidth(TextFont, Text[I]); },
      [&](int32_t I) { return Count - I; }, &Kept);
  return PutDots(Text + Cut, Count - Cut, Kept, Dot);
}

int32_t Font_TextWidthUtf8(const char* Text, const Font* TextFont) {
  if (Text == nullptr || TextFont == nullptr) return 0;
  int32_t Width = 0;
  int32_t Index = 0;
  for (uint16_t Character = Zvm_Utf8_Decode(Text, &Index); Character != 0;
       Character = Zvm_Utf8_Decode(Text, &Index)) {
    Width += GlyphWidth(TextFont, Character);
  }
  return Width;
}

int32_t Font_FitTextUtf8(const char* Text, const Font* TextFont, int32_t MaxWidth, char* Copy, int32_t CopySize) {
  if (Copy == nullptr || CopySize <= 0) return 0;
  Copy[0] = 0;
  if (Text == nullptr || TextFont == nullptr) return 0;

  // The copy takes whole characters only. Starts[i] is where character i
  // begins in the copy, Widths[i] its glyph width.
  constexpr int32_t MaxCharacters = 256;
  int32_t Starts[MaxCharacters + 1];
  int32_t Widths[MaxCharacters];
  int32_t Count = 0;
  int32_t Width = 0;
  int32_t Read = 0;
  int32_t Length = 0;
  while (Count < MaxCharacters) {
    const int32_t Start = Read;
    const uint16_t Character = Zvm_Utf8_Decode(Text, &Read);
    if (Character == 0 || Length + (Read - Start) > CopySize - 1) break;
    for (int32_t I = Start; I < Read; ++I) Copy[Length + I - Start] = Text[I];
    Starts[Count] = Length;
    Widths[Count] = GlyphWidth(TextFont, Character);
    Width += Widths[Count];
    Length += Read - Start;
    ++Count;
  }
  Copy[Length] = 0;
  Starts[Count] = Length;
  if (Width <= MaxWidth) return Width;

  // The room behind the cut counts in bytes here.
  const int32_t Dot = static_cast<int32_t>(TextFont->DotWidth);
  int32_t Kept = 0;
  const int32_t Cut = CutPosition(
      Count, 3 * Dot, MaxWidth, [&](int32_t I) { return Widths[I]; }, [&](int32_t I) { return Length - Starts[I]; },
      &Kept);
  return PutDots(Copy + Starts[Cut], Length - Starts[Cut], Kept, Dot);
}
