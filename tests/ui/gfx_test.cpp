#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/font.h"
#include "ui/graphics/gfx.h"
#include "ui/graphics/screen_record.h"
#include "ui/test_support.h"
#include "values/named_values.h"

namespace {

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ASSERT_EQ(Display_Initialize(2, 128, 64), 0);
    Gfx_ResetForTest();
  }
  void TearDown() override { fakehost::ResetAll(); }

  static uint8_t* Frame() { return Display_GetFrameBuffer(); }
  static bool Dark(int32_t X, int32_t Y) { return (Frame()[(Y / 8) * 128 + X] >> (Y % 8)) & 1; }
  static int Ink() {
    int Count = 0;
    for (int32_t I = 0; I < 1024; ++I) Count += __builtin_popcount(Frame()[I]);
    return Count;
  }
};

TEST_F(GfxTest, PixelFollowsTheColourRule) {
  Gfx_SetPixel(5, 9, 15);
  EXPECT_EQ(Frame()[128 + 5], 0x02);
  EXPECT_EQ(Zvm_Event_IsSet(Gfx_GetDirtyEvent()), 0);  // a single pixel does not mark the frame
  Gfx_SetPixel(5, 9, 0x80);
  Gfx_SetPixel(5, 9, 0x00);
  EXPECT_EQ(Frame()[128 + 5], 0x02);  // transparent colours leave it
  Gfx_SetPixel(5, 9, 0x8F);
  EXPECT_EQ(Frame()[128 + 5], 0x00);
  Gfx_SetPixel(5, 9, 12);  // any low nibble sets
  EXPECT_EQ(Frame()[128 + 5], 0x02);
}

TEST_F(GfxTest, NothingIsWrittenOutsideTheFrame) {
  // The frame lies inside a larger static array; the bytes behind it and
  // every byte for coordinates off the display stay untouched.
  const int32_t Slack = DISPLAY_FRAME_BUFFER_LIMIT - 1024;
  std::vector<uint8_t> Behind(Frame() + 1024, Frame() + 1024 + Slack);
  struct Case {
    int32_t X, Y, W, H;
  };
  for (Case C : {Case{-5, 10, 3, 3}, Case{10, -5, 3, 3}, Case{-1, -1, 1, 1}, Case{0, 64, 10, 10},
                 Case{127, 63, 100, 1}, Case{INT32_MIN, INT32_MIN, 5, 5}, Case{INT32_MAX - 2, 0, 5, 5},
                 Case{0, INT32_MAX - 2, 5, 5}}) {
    Gfx_SetPixel(C.X, C.Y, 15);
    Gfx_FillRect(C.X, C.Y, C.W, C.H, 15);
    Gfx_DrawRect(C.X, C.Y, C.W, C.H, 15);
    Gfx_DrawBitmap(C.X, C.Y, &Bmp_SystemWarning);
    Gfx_DrawTextUtf8("Wärme", &Font_Large, C.X, C.Y);
    const auto Beyond = [](int32_t V, int32_t D) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{V} + D, INT32_MIN, INT32_MAX));
    };
    Gfx_DrawLine(C.X, C.Y, Beyond(C.X, C.W), Beyond(C.Y, C.H), 15);
  }
  // A line from far off to far off across the display.
  Gfx_DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 15);
  EXPECT_TRUE(std::equal(Behind.begin(), Behind.end(), Frame() + 1024));
  // Off to the left and above: nothing at all.
  Gfx_Clear();
  Gfx_FillRect(-5, 10, 5, 3, 15);
  Gfx_FillRect(10, -8, 3, 8, 15);
  Gfx_DrawBitmap(-16, -16, &Bmp_SystemWarning);
  EXPECT_EQ(Ink(), 0);
  // The far line crosses the display on its diagonal; nothing is drawn off it.
  Gfx_DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 15);
  EXPECT_TRUE(Dark(0, 0) && Dark(63, 63));
  EXPECT_EQ(Ink(), 64);
  Gfx_Clear();
  // Partly off to the left or above: only the part on the display.
  Gfx_FillRect(-2, -2, 4, 4, 15);
  EXPECT_EQ(Ink(), 4);
  EXPECT_TRUE(Dark(0, 0) && Dark(1, 1));
}

TEST_F(GfxTest, ColumnsPastTheRightEdgeWrapIntoTheNextPage) {
  // A column at or past the width lands in the next page's bytes; a row past
  // the last row stops the rectangle.
  Gfx_FillRect(130, 0, 1, 8, 15);
  EXPECT_EQ(Frame()[128 + 2], 0xFF);
  Gfx_Clear();
  Gfx_FillRect(0, 60, 2, 100, 15);
  EXPECT_EQ(Ink(), 8);
  // The last page has no next page: its overflow is dropped.
  Gfx_Clear();
  Gfx_FillRect(126, 56, 4, 8, 15);
  EXPECT_EQ(Ink(), 16);
  // The outline stops at the right edge for its rows, not for its columns.
  Gfx_Clear();
  Gfx_DrawRect(120, 0, 20, 3, 15);
  EXPECT_TRUE(Dark(120, 0) && Dark(127, 2));
  EXPECT_EQ(Frame()[128 + 11], 0x07);  // column 139 wrapped to column 11 of page 1
}

TEST_F(GfxTest, RectanglesLinesAndTestPattern) {
  Gfx_DrawRect(2, 3, 5, 4, 15);
  EXPECT_EQ(Ink(), 14);
  EXPECT_TRUE(Dark(2, 3) && Dark(6, 6) && !Dark(4, 4));
  EXPECT_EQ(Zvm_Event_IsSet(Gfx_GetDirtyEvent()), 1);
  Gfx_FillRect(2, 3, 5, 4, 0x8F);
  EXPECT_EQ(Ink(), 0);
  Gfx_DrawLine(0, 0, 9, 3, 15);
  EXPECT_EQ(Ink(), 10);
  EXPECT_TRUE(Dark(0, 0) && Dark(9, 3));
  Gfx_DrawLine(20, 10, 20, 0, 15);
  EXPECT_EQ(Ink(), 21);

  Gfx_ResetForTest();
  Gfx_FillTestPattern();
  for (int32_t I = 0; I < 1024; ++I) ASSERT_EQ(Frame()[I], I % 2 == 0 ? 0x55 : 0xAA);
  EXPECT_EQ(Zvm_Event_IsSet(Gfx_GetDirtyEvent()), 1);
  Gfx_Clear();
  EXPECT_EQ(Ink(), 0);
}

TEST_F(GfxTest, BitmapFormats) {
  struct Case {
    const char* Name;
    uint32_t Width, Height, Format;
    std::vector<uint8_t> Data;
    const char* Row0;  // '#' dark, '.' light
  };
  const Case Cases[] = {
      {"format 0", 3, 1, 0, {15, 0x8F, 0}, "#.u"},
      {"format 1 repeat", 3, 1, 1, {3, 15}, "###"},
      {"format 1 literal", 3, 1, 1, {0, 3, 15, 0x8F, 0}, "#.u"},
      {"format 1 empty pair", 3, 1, 1, {0, 0, 3, 15}, "###"},
      {"format 1 surplus dropped", 2, 1, 1, {5, 15}, "##u"},
      // The second packet starts at offset 4, after rounding 3 up.
      {"format 2", 3, 1, 2, {0, 1, 15, 0x8F, 2, 15}, "###"},
      {"unknown format", 3, 1, 3, {15, 15, 15}, "uuu"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // 'u' columns keep what was there: column 2 dark, the others light.
    std::memset(Frame(), 0, 1024);
    Gfx_SetPixel(12, 4, 15);
    Bitmap Image{C.Width, C.Height, C.Format, C.Data.data()};
    Gfx_DrawBitmap(10, 4, &Image);
    for (int32_t X = 0; X < 3; ++X) {
      const char Want = C.Row0[X];
      const bool Before = X == 2;
      EXPECT_EQ(Dark(10 + X, 4), Want == '#' || (Want == 'u' && Before)) << "column " << X;
    }
  }
  // Two rows in format 1: the stream runs on from row to row.
  const uint8_t TwoRows[] = {2, 15, 0, 2, 0x8F, 15};
  Bitmap Image{2, 2, 1, TwoRows};
  Gfx_Clear();
  Gfx_DrawBitmap(0, 0, &Image);
  EXPECT_TRUE(Dark(0, 0) && Dark(1, 0) && !Dark(0, 1) && Dark(1, 1));
}

TEST_F(GfxTest, BitmapsPartlyOffTheDisplayDrawWhatTheirPixelsOneByOneDraw) {
  // A bitmap of every kind of colour (transparent, set, clear, any low
  // nibble), as raw pixels and as run-length packets of both formats.
  constexpr uint32_t W = 7;
  constexpr uint32_t H = 11;
  const uint8_t Palette[] = {0, 15, 0x8F, 0x80, 3, 15, 15, 0};
  std::vector<uint8_t> Pixels;
  for (uint32_t I = 0; I < W * H; ++I) Pixels.push_back(Palette[(I * 7 + I / 3) % 8]);
  const auto Packets = [&](bool Even) {
    std::vector<uint8_t> Data;
    for (uint32_t Row = 0; Row < H; ++Row) {
      for (uint32_t Column = 0; Column < W;) {
        uint32_t Run = 1;
        while (Column + Run < W && Pixels[Row * W + Column + Run] == Pixels[Row * W + Column]) ++Run;
        if (Run >= 2) {
          Data.insert(Data.end(), {static_cast<uint8_t>(Run), Pixels[Row * W + Column]});
        } else {
          Data.insert(Data.end(), {0, 1, Pixels[Row * W + Column]});
        }
        Column += Run;
        if (Even && Data.size() % 2 != 0) Data.push_back(0);
      }
    }
    return Data;
  };
  const std::vector<uint8_t> Format1 = Packets(false);
  const std::vector<uint8_t> Format2 = Packets(true);
  const Bitmap Images[] = {{W, H, 0, Pixels.data()}, {W, H, 1, Format1.data()}, {W, H, 2, Format2.data()}};
  struct Where {
    int32_t X, Y;
  };
  // Inside, off to the left and above, over the right edge (into the next
  // page), over the last page and the frame's end.
  for (Where At : {Where{10, 3}, Where{-3, -5}, Where{-6, 20}, Where{30, -10}, Where{124, 9}, Where{125, 58},
                   Where{-2, 60}, Where{200, 40}}) {
    for (const Bitmap& Image : Images) {
      SCOPED_TRACE(testing::Message() << "format " << Image.Format << " at " << At.X << "," << At.Y);
      const auto Background = [] {
        for (int32_t I = 0; I < 1024; ++I) Frame()[I] = static_cast<uint8_t>(I * 37);
      };
      Background();
      for (uint32_t Row = 0; Row < H; ++Row) {
        for (uint32_t Column = 0; Column < W; ++Column) {
          Gfx_SetPixel(At.X + static_cast<int32_t>(Column), At.Y + static_cast<int32_t>(Row), Pixels[Row * W + Column]);
        }
      }
      const std::vector<uint8_t> Want(Frame(), Frame() + DISPLAY_FRAME_BUFFER_LIMIT);
      Background();
      Gfx_DrawBitmap(At.X, At.Y, &Image);
      EXPECT_TRUE(std::equal(Want.begin(), Want.end(), Frame()));
    }
  }
}

TEST_F(GfxTest, DrawBitsSetsAndClears) {
  // 3 x 2: bits 0, 2 and 4 set (word 0x15).
  const uint32_t Bits[] = {0x15};
  Gfx_FillRect(0, 0, 3, 2, 15);
  Gfx_DrawBits(0, 0, Bits, 3, 2, 1);
  EXPECT_TRUE(Dark(0, 0) && !Dark(1, 0) && Dark(2, 0) && !Dark(0, 1) && Dark(1, 1) && !Dark(2, 1));
  Gfx_DrawBits(0, 0, Bits, 3, 2, 0);  // mode 0 clears set bits too
  EXPECT_EQ(Ink(), 0);
  // Bits past the first word.
  uint32_t Wide[2] = {0, 1u << 3};  // bit 35: row 1, column 3 of a 32-wide image
  Gfx_DrawBits(0, 0, Wide, 32, 2, 1);
  EXPECT_EQ(Ink(), 1);
  EXPECT_TRUE(Dark(3, 1));
}

TEST_F(GfxTest, FrameGoesToTheHostInvertedWhenAsked) {
  const int Before = fakehost::components::Frames();
  Gfx_Clear();
  Gfx_SetPixel(0, 0, 15);
  Anzeige_GibBildAus();
  ASSERT_EQ(fakehost::components::Frames(), Before + 1);
  EXPECT_EQ(fakehost::components::Frame()[0], 0x01);
  EXPECT_EQ(fakehost::components::Frame()[1], 0x00);

  Value_SetRawById(Id_Display_Invertiert, 1);
  Gfx_Clear();
  Anzeige_GibBildAus();
  const std::vector<uint8_t> Sent = fakehost::components::Frame();
  ASSERT_EQ(Sent.size(), 1024u);
  for (uint8_t Byte : Sent) ASSERT_EQ(Byte, 0xFF);
  // The complement is applied to the frame itself.
  EXPECT_EQ(Frame()[0], 0xFF);
  Value_SetRawById(Id_Display_Invertiert, 0);
}

TEST_F(GfxTest, TextAdvancesByGlyphWidthAndSkipsMissingCharacters) {
  const uint16_t Text[] = {'A', 0x20AC, 'b', 0};  // the euro sign has no glyph
  const int32_t Width = Gfx_DrawText(Text, &Font_Medium, 0, 0);
  EXPECT_EQ(Width, static_cast<int32_t>(Font_FindGlyph(&Font_Medium, 'A')->Width +
                                        Font_FindGlyph(&Font_Medium, 'b')->Width));
  EXPECT_EQ(Gfx_DrawTextUtf8("A\xE2\x82\xAC" "b", &Font_Medium, 0, 20), Width);
  // The two lines carry the same pixels.
  for (int32_t X = 0; X < 128; ++X) {
    for (int32_t Y = 0; Y < 16; ++Y) ASSERT_EQ(Dark(X, Y), Dark(X, Y + 20)) << X << "," << Y;
  }
}

}  // namespace

namespace {

std::vector<std::u16string> RecordedTexts() {
  const ScreenRecordItem* Items = nullptr;
  std::vector<std::u16string> Texts;
  for (int32_t I = 0, N = ScreenRecord_Get(&Items); I < N; ++I) {
    Texts.emplace_back(Items[I].Image != nullptr ? u"#" : reinterpret_cast<const char16_t*>(Items[I].Text));
  }
  return Texts;
}

}  // namespace

// The host's text form of the screen comes from what was drawn since the
// frame was cleared: texts with their place, named marks, nothing a light
// rectangle covered.
TEST_F(GfxTest, TheFrameRecordsItsTextsAndMarks) {
  const uint16_t Title[] = {'M', 'e', 'n', 'u', 0};
  const uint16_t Line[] = {'S', 'o', 'l', 'a', 'r', 0};
  Gfx_DrawText(Title, &Font_Medium, 0, 0);
  Gfx_Clear();
  EXPECT_TRUE(RecordedTexts().empty()) << "a clear starts a new record";
  int32_t Width = Gfx_DrawText(Title, &Font_Medium, 0, 0);
  Gfx_DrawTextUtf8("Status", &Font_Medium, 10, 20);
  Gfx_DrawText(Line, &Font_Medium, 10, 36);
  Gfx_DrawBitmap(0, 22, &Bmp_Cursor);
  EXPECT_EQ(RecordedTexts(), (std::vector<std::u16string>{u"Menu", u"Status", u"Solar", u"#"}));
  const ScreenRecordItem* Items = nullptr;
  ASSERT_EQ(ScreenRecord_Get(&Items), 4);
  EXPECT_EQ(Items[0].Width, Width);
  EXPECT_EQ(Items[0].Height, static_cast<int16_t>(Font_Medium.Height));
  EXPECT_EQ(Items[1].X, 10);
  EXPECT_EQ(Items[1].Y, 20);
  EXPECT_STREQ(ScreenRecord_ImageName(Items[3].Image), "Bmp_Cursor");
  // Drawn again at its place, a text replaces the old one; a light rectangle
  // erases what lies inside it, a dark one nothing.
  Gfx_DrawText(Line, &Font_Medium, 10, 20);
  Gfx_FillRect(0, 30, 128, 34, GFX_DARK);
  EXPECT_EQ(RecordedTexts(), (std::vector<std::u16string>{u"Menu", u"Solar", u"#", u"Solar"}));
  Gfx_FillRect(0, 30, 128, 34, GFX_LIGHT);
  EXPECT_EQ(RecordedTexts(), (std::vector<std::u16string>{u"Menu", u"#", u"Solar"}));
}
