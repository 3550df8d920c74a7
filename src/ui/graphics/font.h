// Proportional bitmap fonts: the font record, the glyph of a character, the
// width of a text and its cut with "..." to a width.
#pragma once

#include <cstdint>

#include "ui/graphics/gfx.h"

struct Font {
  uint32_t GlyphCount;
  uint32_t Height;                    // line height in pixels, also every glyph's height
  uint32_t Baseline;                  // rows from the top of a line to the text's base line
  const uint32_t* Codes;              // ascending
  const Bitmap* const* Glyphs;        // in the order of Codes
  uint32_t DotWidth;                  // the width of '.', for the "..." cut
  const Bitmap* (*Fallback)(uint32_t Code);  // none in the display's fonts
};

// Asks Font_TextWidth to cut a text wider than the width with "...".
inline constexpr uint32_t FONT_CUT = 0x4000;

// The glyph of a character, or null. A font with a fallback asks it for a
// character it lacks, and takes '?' when the fallback has none either.
const Bitmap* Font_FindGlyph(const Font* TextFont, uint32_t Code);

// The width of a 16-bit text; characters without glyph count 0. With
// FONT_CUT a text wider than MaxWidth is cut in place: the characters that
// fit with "..." after them, then "..." and a 0; the width of the cut text is
// returned. The cut never makes the text longer than it was, so it stays
// within the caller's buffer. Height is not used.
int32_t Font_TextWidth(uint16_t* Text, const Font* TextFont, int32_t MaxWidth, int32_t Height, uint32_t Flags);
// The width of a UTF-8 text.
int32_t Font_TextWidthUtf8(const char* Text, const Font* TextFont);
// The UTF-8 text copied into Copy (whole characters, at most CopySize - 1
// bytes) and the copy cut with "..." when wider than MaxWidth; the text
// itself is never written, so constant texts can be fitted. Returns the
// copy's width.
int32_t Font_FitTextUtf8(const char* Text, const Font* TextFont, int32_t MaxWidth, char* Copy, int32_t CopySize);
