#include "ui/graphics/gfx.h"

#include <algorithm>
#include <cstring>

#include "platform/components.h"
#include "ui/graphics/font.h"
#include "ui/graphics/screen_record.h"
#include "ui/test_support.h"
#include "util/utf8.h"

namespace {

Zvm_Event Dirty;

struct Frame {
  uint8_t* Bytes;
  int32_t Size;
  int32_t Width;
  int32_t Height;
};

Frame CurrentFrame() {
  Frame F{Display_GetFrameBuffer(), Display_GetFrameBufferSize(), Display_GetWidth(), Display_GetHeight()};
  if (F.Bytes == nullptr || F.Size < 0 || F.Width <= 0) F.Size = 0;
  return F;
}

// A pixel by the colour rule. Negative coordinates are off the display; a
// column past the width lands in the next page, and the byte bound keeps
// everything inside the frame.
// Coordinates are 64-bit so that a position plus an offset cannot overflow.
void Plot(const Frame& F, int64_t X, int64_t Y, uint8_t Colour) {
  if ((Colour & 0x0F) == 0 || X < 0 || Y < 0) return;
  int64_t Index = (Y / 8) * F.Width + X;
  if (Index >= F.Size) return;
  uint8_t Bit = static_cast<uint8_t>(1u << (Y % 8));
  if ((Colour & 0x80) != 0) {
    F.Bytes[Index] = static_cast<uint8_t>(F.Bytes[Index] & ~Bit);
  } else {
    F.Bytes[Index] = static_cast<uint8_t>(F.Bytes[Index] | Bit);
  }
}

// Plot's work for the pixels of one row: the row's byte line and bit are
// worked out once (text and icons of the page are drawn every second).
struct RowPen {
  const Frame& F;
  bool Visible;
  int64_t Line;
  uint8_t Bit;

  RowPen(const Frame& OfFrame, int64_t Y)
      : F(OfFrame), Visible(Y >= 0), Line(Y >= 0 ? (Y / 8) * OfFrame.Width : 0),
        Bit(static_cast<uint8_t>(1u << (Y >= 0 ? Y % 8 : 0))) {}

  void Put(int64_t X, uint8_t Colour) const {
    if (!Visible || (Colour & 0x0F) == 0 || X < 0) return;
    const int64_t Index = Line + X;
    if (Index >= F.Size) return;
    Paint(Index, Colour);
  }

  // An index known to be in the frame, a colour known to draw.
  void Paint(int64_t Index, uint8_t Colour) const {
    if ((Colour & 0x80) != 0) {
      F.Bytes[Index] = static_cast<uint8_t>(F.Bytes[Index] & ~Bit);
    } else {
      F.Bytes[Index] = static_cast<uint8_t>(F.Bytes[Index] | Bit);
    }
  }
};

// Columns past the frame's last byte draw nothing, so a run is cut there
// rather than walked pixel by pixel.
int64_t ColumnLimit(const Frame& F, int32_t X, int32_t W) {
  if (W <= 0) return 0;
  const int64_t Last = int64_t{F.Size} - (X < 0 ? 0 : X);
  if (Last < 0) return 0;
  return W < Last ? W : Last;
}

// Run-length packets of one bitmap, row by row.
void DrawRunLength(const Frame& F, int32_t X, int32_t Y, const Bitmap* Image) {
  const uint8_t* Data = Image->Data;
  const bool Even = Image->Format == 2;
  size_t At = 0;
  for (uint32_t Row = 0; Row < Image->Height; ++Row) {
    const RowPen Pen(F, int64_t{Y} + Row);
    uint32_t Column = 0;
    while (Column < Image->Width) {
      uint8_t Count = Data[At];
      if (Count != 0) {
        uint8_t Colour = Data[At + 1];
        if ((Colour & 0x0F) == 0) {
          Column += Count;  // a run that draws nothing
        } else {
          for (uint32_t I = 0; I < Count; ++I, ++Column) {
            if (Column < Image->Width) Pen.Put(int64_t{X} + Column, Colour);
          }
        }
        At += 2;
      } else {
        uint8_t Literal = Data[At + 1];
        for (uint32_t I = 0; I < Literal; ++I, ++Column) {
          if (Column < Image->Width) Pen.Put(int64_t{X} + Column, Data[At + 2 + I]);
        }
        At += 2u + Literal;
      }
      if (Even) At = (At + 1) & ~static_cast<size_t>(1);
    }
  }
}

// A text's next glyph position; past the coordinate range it stays off the
// display rather than wrapping round to the other side.
int32_t Shifted(int32_t X, int32_t Width) {
  const int64_t At = int64_t{X} + Width;
  return At > INT32_MAX ? INT32_MAX : static_cast<int32_t>(At);
}

}  // namespace

void Gfx_SetPixel(int32_t X, int32_t Y, uint8_t Colour) { Plot(CurrentFrame(), X, Y, Colour); }

void Gfx_FillRect(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Colour) {
  Frame F = CurrentFrame();
  const int64_t Columns = ColumnLimit(F, X, W);
  for (int64_t Row = Y; H > 0 && Row < int64_t{Y} + H && Row < F.Height; ++Row) {
    for (int64_t Column = 0; Column < Columns; ++Column) Plot(F, X + Column, Row, Colour);
  }
  if ((Colour & 0x80) != 0) ScreenRecord_Erase(X, Y, W, H);
  Gfx_MarkDirty();
}

void Gfx_DrawRect(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Colour) {
  Frame F = CurrentFrame();
  if (W > 0 && H > 0) {
    const int64_t Right = int64_t{X} + W - 1, Bottom = int64_t{Y} + H - 1;
    for (int64_t Row = Y; Row <= Bottom && Row < F.Height; ++Row) {
      Plot(F, X, Row, Colour);
      Plot(F, Right, Row, Colour);
    }
    for (int64_t Column = X; Column <= Right && Column < F.Width; ++Column) {
      Plot(F, Column, Y, Colour);
      Plot(F, Column, Bottom, Colour);
    }
  }
  Gfx_MarkDirty();
}

void Gfx_DrawLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint8_t Colour) {
  Frame F = CurrentFrame();
  // Only x in 0 .. size - 1 and y in 0 .. height - 1 can land in the frame:
  // a line with an end outside is first cut to that box, so that no walk
  // runs over billions of pixels off the display.
  double Ax = X0, Ay = Y0, Bx = X1, By = Y1;
  const double MaxX = F.Size - 1, MaxY = F.Height - 1;
  const auto Inside = [&](double X, double Y) { return X >= 0 && Y >= 0 && X <= MaxX && Y <= MaxY; };
  if (!Inside(Ax, Ay) || !Inside(Bx, By)) {
    double T0 = 0, T1 = 1;
    const double Dx = Bx - Ax, Dy = By - Ay;
    const double P[4] = {-Dx, Dx, -Dy, Dy}, Q[4] = {Ax, MaxX - Ax, Ay, MaxY - Ay};
    for (int I = 0; I < 4; ++I) {
      if (P[I] == 0) {
        if (Q[I] < 0) return;
      } else {
        const double T = Q[I] / P[I];
        if (P[I] < 0 && T > T0) T0 = T;
        if (P[I] > 0 && T < T1) T1 = T;
      }
    }
    if (T0 > T1) return;
    Bx = Ax + T1 * Dx, By = Ay + T1 * Dy;
    Ax = Ax + T0 * Dx, Ay = Ay + T0 * Dy;
  }
  int32_t X = static_cast<int32_t>(Ax + 0.5), Y = static_cast<int32_t>(Ay + 0.5);
  const int32_t Ex = static_cast<int32_t>(Bx + 0.5), Ey = static_cast<int32_t>(By + 0.5);
  const int32_t Dx = Ex > X ? Ex - X : X - Ex, Dy = Ey > Y ? Y - Ey : Ey - Y;
  const int32_t Sx = X < Ex ? 1 : -1, Sy = Y < Ey ? 1 : -1;
  int32_t Error = Dx + Dy;
  for (;;) {
    Plot(F, X, Y, Colour);
    if (X == Ex && Y == Ey) break;
    const int32_t Twice = 2 * Error;
    if (Twice >= Dy) {
      Error += Dy;
      X += Sx;
    }
    if (Twice <= Dx) {
      Error += Dx;
      Y += Sy;
    }
  }
  Gfx_MarkDirty();
}

namespace {

void DrawImage(int32_t X, int32_t Y, const Bitmap* Image) {
  if (Image == nullptr || Image->Data == nullptr) return;
  Frame F = CurrentFrame();
  if (Image->Format == 0) {
    // Text is drawn glyph by glyph in this format. The columns that land in
    // the frame (x not negative, before the frame's last byte) are worked
    // out once per row.
    for (uint32_t Row = 0; Row < Image->Height; ++Row) {
      const RowPen Pen(F, int64_t{Y} + Row);
      if (!Pen.Visible) continue;
      const uint8_t* Pixels = Image->Data + static_cast<size_t>(Row) * Image->Width;
      const int64_t Start = Pen.Line + X;
      const int64_t First = X < 0 ? -int64_t{X} : 0;
      const int64_t End = std::min<int64_t>(Image->Width, F.Size - Start);
      for (int64_t Column = First; Column < End; ++Column) {
        const uint8_t Colour = Pixels[Column];
        if ((Colour & 0x0F) != 0) Pen.Paint(Start + Column, Colour);
      }
    }
  } else if (Image->Format == 1 || Image->Format == 2) {
    DrawRunLength(F, X, Y, Image);
  } else {
    return;
  }
  Gfx_MarkDirty();
}

}  // namespace

void Gfx_DrawBitmap(int32_t X, int32_t Y, const Bitmap* Image) {
  DrawImage(X, Y, Image);
  ScreenRecord_Image(Image, X, Y);
}

void Gfx_DrawBits(int32_t X, int32_t Y, const uint32_t* Bits, int32_t W, int32_t H, int32_t Mode) {
  if (Bits == nullptr || W <= 0 || H <= 0) return;
  Frame F = CurrentFrame();
  const uint8_t Set = Mode != 0 ? GFX_DARK : GFX_LIGHT;
  for (int32_t Row = 0; Row < H; ++Row) {
    for (int32_t Column = 0; Column < W; ++Column) {
      const int64_t I = static_cast<int64_t>(Row) * W + Column;
      const bool On = ((Bits[I / 32] >> (I % 32)) & 1u) != 0;
      Plot(F, int64_t{X} + Column, int64_t{Y} + Row, On ? Set : GFX_LIGHT);
    }
  }
  Gfx_MarkDirty();
}

int32_t Gfx_DrawText(const uint16_t* Text, const Font* TextFont, int32_t X, int32_t Y) {
  if (Text == nullptr || TextFont == nullptr) return 0;
  const uint16_t* Start = Text;
  int32_t Width = 0;
  for (; *Text != 0; ++Text) {
    const Bitmap* Glyph = Font_FindGlyph(TextFont, *Text);
    if (Glyph == nullptr) continue;
    DrawImage(Shifted(X, Width), Y, Glyph);
    Width += static_cast<int32_t>(Glyph->Width);
  }
  ScreenRecord_Text(Start, X, Y, Width, static_cast<int32_t>(TextFont->Height));
  Gfx_MarkDirty();
  return Width;
}

int32_t Gfx_DrawTextUtf8(const char* Text, const Font* TextFont, int32_t X, int32_t Y) {
  if (Text == nullptr || TextFont == nullptr) return 0;
  int32_t Width = 0;
  int32_t Index = 0;
  uint16_t Drawn[SCREEN_RECORD_TEXT];
  int32_t Length = 0;
  for (uint16_t Character = Zvm_Utf8_Decode(Text, &Index); Character != 0;
       Character = Zvm_Utf8_Decode(Text, &Index)) {
    if (Length < SCREEN_RECORD_TEXT - 1) Drawn[Length++] = Character;
    const Bitmap* Glyph = Font_FindGlyph(TextFont, Character);
    if (Glyph == nullptr) continue;
    DrawImage(Shifted(X, Width), Y, Glyph);
    Width += static_cast<int32_t>(Glyph->Width);
  }
  Drawn[Length] = 0;
  ScreenRecord_Text(Drawn, X, Y, Width, static_cast<int32_t>(TextFont->Height));
  Gfx_MarkDirty();
  return Width;
}

void Gfx_Clear() {
  Frame F = CurrentFrame();
  if (F.Size > 0) std::memset(F.Bytes, 0, static_cast<size_t>(F.Size));
  ScreenRecord_Clear();
  Gfx_MarkDirty();
}

void Gfx_FillTestPattern() {
  Frame F = CurrentFrame();
  for (int32_t I = 0; I < F.Size; ++I) F.Bytes[I] = (I % 2) == 0 ? 0x55 : 0xAA;
  Gfx_MarkDirty();
}

void Gfx_MarkDirty() { Zvm_Event_Set(&Dirty); }

Zvm_Event* Gfx_GetDirtyEvent() { return &Dirty; }

void Gfx_ResetForTest() {
  Zvm_Event_Clear(&Dirty);
  ScreenRecord_Clear();
}
