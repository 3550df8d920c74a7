// The frame buffer's drawing: pixels, lines, rectangles, bitmaps and text.
//
// The frame buffer belongs to the display component (platform/components.h):
// pages of 8 rows, the byte at (y / 8) * width + x holds column x of the page,
// bit y % 8 for row y (bit 0 at the top); a set bit is a dark pixel.
//
// Colour byte: when (colour & 0x0F) is 0 the pixel is left as it is; otherwise
// bit 7 set makes the pixel light, bit 7 clear makes it dark.
//
// Edges: a pixel above or left of the display (a negative coordinate) or one
// whose byte lies past the frame is not drawn. A column at or past the width
// is not clipped: it lands in the next page's bytes, as the display's own
// drawing has it, and only the byte bound keeps it inside the frame.
#pragma once

#include <cstdint>

#include "kernel/wait_objects.h"

// A picture. Format 0: one colour byte per pixel, row by row. Formats 1 and
// 2: run-length packets (a count n and one colour repeated n times, or 0, m
// and m colours), a row ending with the end of a packet; in format 2 every
// packet starts at an even offset. A glyph's width is also its advance.
struct Bitmap {
  uint32_t Width;
  uint32_t Height;
  uint32_t Format;
  const uint8_t* Data;
};

struct Font;

inline constexpr uint8_t GFX_DARK = 15;
inline constexpr uint8_t GFX_LIGHT = 0x8F;

// One pixel; does not mark the frame changed.
void Gfx_SetPixel(int32_t X, int32_t Y, uint8_t Colour);
// Rows Y .. Y+H-1 (up to the last row of the display) of columns X .. X+W-1.
void Gfx_FillRect(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Colour);
// The outline: columns X and X+W-1 down to the last row, rows Y and Y+H-1
// across to the last column.
void Gfx_DrawRect(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Colour);
// A straight line between two points, both ends included.
void Gfx_DrawLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint8_t Colour);
// A bitmap with its top-left corner at (X, Y); an unknown format draws nothing.
void Gfx_DrawBitmap(int32_t X, int32_t Y, const Bitmap* Image);
// A 1-bit image of W x H: bit i (row by row) is bit i % 32 of word i / 32. A
// set bit makes the pixel dark when Mode is not 0 and light when it is 0; a
// clear bit makes it light.
void Gfx_DrawBits(int32_t X, int32_t Y, const uint32_t* Bits, int32_t W, int32_t H, int32_t Mode);
// Draws each character's glyph from (X, Y) on, the glyph's width apart;
// characters without glyph are skipped. Returns the width drawn.
int32_t Gfx_DrawText(const uint16_t* Text, const Font* TextFont, int32_t X, int32_t Y);
int32_t Gfx_DrawTextUtf8(const char* Text, const Font* TextFont, int32_t X, int32_t Y);
// Every byte 0.
void Gfx_Clear();
// Bytes alternately 0x55 and 0xAA: a checkerboard.
void Gfx_FillTestPattern();

// The frame-changed event: set by every drawing but the single pixel, for a
// refresh that sends changed frames on (the host takes whole frames instead).
void Gfx_MarkDirty();
Zvm_Event* Gfx_GetDirtyEvent();

