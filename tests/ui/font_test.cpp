#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "ui/fonts.h"
#include "ui/graphics/font.h"
#include "values/text_line.h"

namespace {

std::vector<uint16_t> Utf16(const std::u16string& Text) {
  std::vector<uint16_t> Out(Text.begin(), Text.end());
  Out.push_back(0);
  return Out;
}

std::u16string AsString(const uint16_t* Text) {
  std::u16string Out;
  for (; *Text != 0; ++Text) Out += char16_t(*Text);
  return Out;
}

int32_t Width(const Font& F, char16_t C) { return static_cast<int32_t>(Font_FindGlyph(&F, C)->Width); }

std::vector<uint32_t> Coverage() {
  std::ifstream In(ZVM_FONT_DATA "/coverage.txt");
  std::vector<uint32_t> Codes;
  for (std::string Line; std::getline(In, Line);) {
    Line = Line.substr(0, Line.find('#'));
    if (Line.rfind("U+", 0) == 0) Codes.push_back(std::stoul(Line.substr(2), nullptr, 16));
  }
  return Codes;
}

// The rows of a glyph as '#' and '.'.
std::vector<std::string> Rows(const Bitmap* Glyph) {
  std::vector<std::string> Out(Glyph->Height, std::string(Glyph->Width, '.'));
  const uint8_t* Data = Glyph->Data;
  size_t At = 0;
  for (uint32_t Row = 0; Row < Glyph->Height; ++Row) {
    for (uint32_t Column = 0; Column < Glyph->Width;) {
      if (Data[At] != 0) {
        for (uint32_t I = 0; I < Data[At]; ++I, ++Column) {
          if (Data[At + 1] == 15 && Column < Glyph->Width) Out[Row][Column] = '#';
        }
        At += 2;
      } else {
        for (uint32_t I = 0; I < Data[At + 1]; ++I, ++Column) {
          if (Data[At + 2 + I] == 15 && Column < Glyph->Width) Out[Row][Column] = '#';
        }
        At += 2u + Data[At + 1];
      }
    }
  }
  return Out;
}

TEST(FontCheck, EveryCharacterOfTheCoverageHasAGlyphOfTheFontsMetrics) {
  const std::vector<uint32_t> Codes = Coverage();
  // The coverage: ASCII 32..125 without eight signs, six Latin-1 signs, the
  // accented letters up to 382, delta, 56 Cyrillic letters, check mark and
  // chevron: 214 characters.
  ASSERT_EQ(Codes.size(), 214u);
  std::set<uint32_t> Expected;
  for (uint32_t C = 32; C <= 125; ++C) {
    if (std::string("\"$&@\\^`|").find(char(C)) == std::string::npos) Expected.insert(C);
  }
  for (uint32_t C : {161, 170, 176, 178, 179, 186, 916, 10003, 10095}) Expected.insert(C);
  for (uint32_t C = 1040; C <= 1103; ++C) {
    if (C != 1046 && C != 1049 && (C < 1064 || C > 1068) && C != 1070) Expected.insert(C);
  }
  int Accented = 0;
  for (uint32_t C : Codes) {
    if (Expected.count(C) == 0) {
      EXPECT_TRUE(C >= 0xC0 && C <= 382) << C;
      ++Accented;
    }
  }
  EXPECT_EQ(Accented, 214 - static_cast<int>(Expected.size()));

  struct Metrics {
    const Font* F;
    uint32_t Height, Baseline, Dot;
  };
  for (Metrics M : {Metrics{&Font_Small, 14, 11, 4}, Metrics{&Font_Medium, 16, 13, 4},
                    Metrics{&Font_Large, 21, 17, 6}}) {
    SCOPED_TRACE(M.Height);
    EXPECT_EQ(M.F->GlyphCount, 214u);
    EXPECT_EQ(M.F->Height, M.Height);
    EXPECT_EQ(M.F->Baseline, M.Baseline);
    EXPECT_EQ(M.F->DotWidth, M.Dot);
    EXPECT_EQ(M.F->Fallback, nullptr);
    for (uint32_t C : Codes) {
      const Bitmap* Glyph = Font_FindGlyph(M.F, C);
      ASSERT_NE(Glyph, nullptr) << "U+" << std::hex << C;
      EXPECT_EQ(Glyph->Height, M.Height) << std::hex << C;
      EXPECT_GT(Glyph->Width, 0u) << std::hex << C;
      EXPECT_LE(Glyph->Width, 16u) << std::hex << C;
      // Every character but the space has ink, and its last column is blank
      // (the gap to the next character), bar the chevron pair and '_'.
      const std::vector<std::string> R = Rows(Glyph);
      std::string Ink;
      for (const std::string& Row : R) Ink += Row;
      EXPECT_EQ(Ink.find('#') != std::string::npos, C != ' ') << std::hex << C;
    }
    EXPECT_EQ(Font_FindGlyph(M.F, '.')->Width, M.Dot);
    // Letters and digits without descender stand on the base line: ink in
    // the row above it, none below.
    for (char16_t C : std::u16string(u"0123456789ABCDEFGHIKLMNOPRSTUVWXZabcdehiklmnorstuvwxzÄÖÜБДЯяΔ")) {
      const std::vector<std::string> R = Rows(Font_FindGlyph(M.F, C));
      int32_t Lowest = -1;
      for (int32_t Row = 0; Row < static_cast<int32_t>(R.size()); ++Row) {
        if (R[Row].find('#') != std::string::npos) Lowest = Row;
      }
      const bool HangsBelow = C == u'Д' || C == u'д';
      if (!HangsBelow) {
        EXPECT_EQ(Lowest, static_cast<int32_t>(M.Baseline) - 1) << char(C);
      }
    }
    // Descenders reach below it.
    for (char16_t C : std::u16string(u"gjpqy")) {
      const std::vector<std::string> R = Rows(Font_FindGlyph(M.F, C));
      EXPECT_NE(R[M.Baseline].find('#'), std::string::npos) << char(C);
    }
  }
  // The digits font: sixteen signs, 5 rows, '.' 6 wide.
  EXPECT_EQ(Font_Digits.GlyphCount, 16u);
  EXPECT_EQ(Font_Digits.Height, 5u);
  EXPECT_EQ(Font_Digits.DotWidth, 6u);
  for (char16_t C : std::u16string(u" %-.0123456789:?")) {
    const Bitmap* Glyph = Font_FindGlyph(&Font_Digits, C);
    ASSERT_NE(Glyph, nullptr) << char(C);
    EXPECT_EQ(Glyph->Height, 5u);
  }
  EXPECT_EQ(Font_FindGlyph(&Font_Digits, 'A'), nullptr);
}

TEST(FontCheck, EveryBitmapHasItsSize) {
  struct Size {
    const char* Name;
    uint32_t W, H;
  };
  const Size Sizes[] = {
      {"Bmp_Cursor", 8, 9}, {"Bmp_ToggleOn", 9, 9}, {"Bmp_ToggleOff", 9, 9}, {"Bmp_CheckOn", 9, 9},
      {"Bmp_CheckOff", 9, 9}, {"Bmp_RadioOn", 9, 9}, {"Bmp_RadioOff", 9, 9}, {"Bmp_StoredMark", 9, 9},
      {"Bmp_BarSegment", 16, 8}, {"Bmp_BarFill", 1, 8}, {"Bmp_DigitCursor", 7, 4},
      {"Bmp_MarkedValueMarker", 7, 9}, {"Bmp_CandidateMarker", 7, 9}, {"Bmp_ScaleLeftEnd", 6, 9},
      {"Bmp_ScaleRightEnd", 6, 9}, {"Bmp_SparseCursor", 8, 9}, {"Bmp_SparseChosen", 9, 9},
      {"Bmp_SparseStored", 9, 9}, {"Bmp_SparseOther", 9, 9}, {"Bmp_ScrollUp", 7, 4}, {"Bmp_ScrollDown", 7, 4},
      {"Bmp_LinkLeft", 3, 5}, {"Bmp_LinkRight", 3, 5}, {"Bmp_ChartArrow", 4, 5}, {"Bmp_ChartAxisUp", 5, 4},
      {"Bmp_ChartAxisRight", 7, 5}, {"Bmp_SystemStore", 45, 64}, {"Bmp_SystemCollector", 21, 21},
      {"Bmp_SystemPumpHousing", 11, 11}, {"Bmp_SystemPumpWheel", 5, 4}, {"Bmp_SystemHeatingCircuit", 21, 18},
      {"Bmp_SystemHeatDemand", 32, 36}, {"Bmp_SystemBurner", 15, 30}, {"Bmp_SystemCircuitBranch", 21, 14},
      {"Bmp_SystemPumpBranch", 33, 21}, {"Bmp_SystemWarning", 16, 16}, {"Bmp_Busy1", 128, 64},
      {"Bmp_Busy2", 128, 64},
  };
  for (const Size& S : Sizes) {
    const Bitmap* Found = nullptr;
    for (const NamedBitmap& B : Font_Bitmaps) {
      if (std::strcmp(B.Name, S.Name) == 0) Found = B.Image;
    }
    ASSERT_NE(Found, nullptr) << S.Name;
    EXPECT_EQ(Found->Width, S.W) << S.Name;
    EXPECT_EQ(Found->Height, S.H) << S.Name;
  }
  // The cursors and arrows the lists draw are run-length coded.
  for (const Bitmap* B : {&Bmp_Cursor, &Bmp_SparseCursor, &Bmp_DigitCursor, &Bmp_ScrollUp, &Bmp_ScrollDown}) {
    EXPECT_EQ(B->Format, 1u);
  }
}

const Bitmap* Fallback(uint32_t Code) { return Code == 0x20AC ? &Bmp_ChartArrow : nullptr; }

TEST(FontCheck, FindGlyphSearchesThenAsksTheFallback) {
  for (uint32_t I = 0; I < Font_Medium.GlyphCount; ++I) {
    ASSERT_EQ(Font_FindGlyph(&Font_Medium, Font_Medium.Codes[I]), Font_Medium.Glyphs[I]);
  }
  EXPECT_EQ(Font_FindGlyph(&Font_Medium, 0x20AC), nullptr);
  EXPECT_EQ(Font_FindGlyph(&Font_Medium, '$'), nullptr);
  EXPECT_EQ(Font_FindGlyph(nullptr, 'A'), nullptr);
  Font WithFallback = Font_Small;
  WithFallback.Fallback = Fallback;
  EXPECT_EQ(Font_FindGlyph(&WithFallback, 0x20AC), &Bmp_ChartArrow);
  EXPECT_EQ(Font_FindGlyph(&WithFallback, '$'), Font_FindGlyph(&Font_Small, '?'));
}

class FontTextTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
};

TEST_F(FontTextTest, WidthAndCut) {
  const int32_t Full = Width(Font_Medium, 'V') + Width(Font_Medium, 'o') + Width(Font_Medium, 'r');
  std::vector<uint16_t> Text = Utf16(u"Vor\u20AC");  // the euro sign adds nothing
  EXPECT_EQ(Font_TextWidth(Text.data(), &Font_Medium, 0, 0, 0), Full);
  EXPECT_EQ(AsString(Text.data()), u"Vor\u20AC");  // without the flag nothing changes
  EXPECT_EQ(Font_TextWidth(Text.data(), &Font_Medium, Full, 0, FONT_CUT), Full);  // exactly fits
  EXPECT_EQ(AsString(Text.data()), u"Vor\u20AC");

  // Medium font at 20 pixels: D = 12, the kept characters plus 12 fit in 20.
  std::vector<uint16_t> Long = Utf16(u"Vorlauftemperatur");
  const int32_t Cut = Font_TextWidth(Long.data(), &Font_Medium, 20, 0, FONT_CUT);
  const std::u16string Left = AsString(Long.data());
  ASSERT_GE(Left.size(), 3u);
  EXPECT_EQ(Left.substr(Left.size() - 3), u"...");
  int32_t Kept = 0;
  for (char16_t C : Left.substr(0, Left.size() - 3)) Kept += Width(Font_Medium, C);
  EXPECT_EQ(Cut, Kept + 12);
  EXPECT_LE(Cut, 20);
  const char16_t Dropped = u"Vorlauftemperatur"[Left.size() - 3];  // the first character cut off
  EXPECT_GT(Kept + Width(Font_Medium, Dropped) + 12, 20);
  EXPECT_EQ(Font_TextWidth(Long.data(), &Font_Medium, 0, 0, 0), Cut);  // the cut text measures the same

  // Narrower than the dots: only the dots remain, wider than asked.
  std::vector<uint16_t> Narrow = Utf16(u"Solar");
  EXPECT_EQ(Font_TextWidth(Narrow.data(), &Font_Large, 5, 0, FONT_CUT), 18);
  EXPECT_EQ(AsString(Narrow.data()), u"...");
}

TEST_F(FontTextTest, CutNeverLengthensTheText) {
  // A full text line whose cut falls on its last two characters: the dots
  // move forward to stay within the 31 characters, so the terminator stays
  // inside the line (large font: '!' 4 wide, 'W' 12, the dots 18).
  uint16_t Guarded[TEXT_LINE_SIZE + 4];
  for (uint16_t& C : Guarded) C = 0x7777;
  for (int32_t I = 0; I < 29; ++I) Guarded[I] = '!';
  Guarded[29] = 'W';
  Guarded[30] = 'W';
  Guarded[31] = 0;
  ASSERT_EQ(Width(Font_Large, '!'), 4);
  ASSERT_EQ(Width(Font_Large, 'W'), 12);
  EXPECT_EQ(Font_TextWidth(Guarded, &Font_Large, 18 + 29 * 4 + 5, 0, FONT_CUT), 28 * 4 + 18);
  const std::u16string Cut = AsString(Guarded);
  EXPECT_EQ(Cut.size(), 31u);
  EXPECT_EQ(Cut.substr(28), u"...");
  for (int32_t I = 32; I < TEXT_LINE_SIZE + 4; ++I) EXPECT_EQ(Guarded[I], 0x7777);
  // Two characters too wide: two dots in their place.
  std::vector<uint16_t> Two = Utf16(u"WW");
  EXPECT_EQ(Font_TextWidth(Two.data(), &Font_Medium, 3, 0, FONT_CUT), 8);
  EXPECT_EQ(AsString(Two.data()), u"..");
}

TEST_F(FontTextTest, FitUtf8CutsACopy) {
  static const char* const Constant = "Kollektortemperatur";  // constant text is never written
  char Copy[40];
  const int32_t Full = Font_TextWidthUtf8(Constant, &Font_Small);
  EXPECT_EQ(Font_FitTextUtf8(Constant, &Font_Small, Full, Copy, sizeof Copy), Full);
  EXPECT_STREQ(Copy, Constant);
  const int32_t Cut = Font_FitTextUtf8(Constant, &Font_Small, 40, Copy, sizeof Copy);
  EXPECT_LE(Cut, 40);
  EXPECT_EQ(Font_TextWidthUtf8(Copy, &Font_Small), Cut);
  EXPECT_EQ(std::string(Copy).substr(std::strlen(Copy) - 3), "...");
  EXPECT_STREQ(Constant, "Kollektortemperatur");

  // Multi-byte characters are cut whole; the copy keeps to its size in whole characters.
  const int32_t Fitted = Font_FitTextUtf8("Wärmeübertrager", &Font_Small, 30, Copy, sizeof Copy);
  EXPECT_EQ(Fitted, Font_TextWidthUtf8(Copy, &Font_Small));
  EXPECT_EQ(std::string(Copy).substr(std::strlen(Copy) - 3), "...");
  char Small[4];
  Font_FitTextUtf8("aää", &Font_Small, 1000, Small, sizeof Small);
  EXPECT_STREQ(Small, "aä");
  // A two-byte text too wide: two dots, within its bytes.
  Font_FitTextUtf8("ä", &Font_Large, 1, Small, sizeof Small);
  EXPECT_STREQ(Small, "..");
  EXPECT_EQ(Font_FitTextUtf8(nullptr, &Font_Small, 10, Small, sizeof Small), 0);
  EXPECT_STREQ(Small, "");
}

}  // namespace
