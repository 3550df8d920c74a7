// Whole frames compared with reviewed text dumps (tests/ui/data/*.frame: 64
// lines of 128 characters, '#' dark). Run with ZVM_UPDATE_GOLDEN=1 to write
// them again, then look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/font.h"
#include "ui/graphics/gfx.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

// Unpacks the paged frame layout into rows of text: a byte holds eight pixels of one column, with
// bit 0 at the top. Pixel (5, 9) is therefore bit 1 of byte 128 + 5 = 133. Frame must hold at
// least 1024 bytes, since the size is not checked.
std::string Dump(const std::vector<uint8_t>& Frame) {
  std::string Out;
  for (int32_t Y = 0; Y < 64; ++Y) {
    for (int32_t X = 0; X < 128; ++X) Out += ((Frame[(Y / 8) * 128 + X] >> (Y % 8)) & 1) ? '#' : '.';
    Out += '\n';
  }
  return Out;
}

// Compares what the host received, not the drawing buffer, so the output step is covered as well.
// A failing ASSERT returns from this function only; the calling test goes on to its next Check.
void Check(const std::string& Name, const std::function<void()>& Draw) {
  fakehost::ResetAll();
  ASSERT_EQ(Display_Initialize(2, 128, 64), 0);
  // With this value at 1 the output step complements the frame, which would flip every character
  // of the dump.
  Value_SetRawById(Id_Display_Invertiert, 0);
  Gfx_Clear();
  Draw();
  Anzeige_GibBildAus();
  const std::string Got = Dump(fakehost::components::Frame());
  const std::string Path = std::string(ZVM_GOLDEN_DATA) + "/" + Name + ".frame";
  // Update mode returns before the comparison, so such a run says nothing about whether the
  // drawing is right.
  if (std::getenv("ZVM_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(Path) << Got;
    return;
  }
  std::ifstream In(Path);
  ASSERT_TRUE(In.good()) << Path;
  std::stringstream Want;
  Want << In.rdbuf();
  EXPECT_EQ(Got, Want.str()) << Name << " differs from " << Path;
}

TEST(GoldenFrames, Fonts) {
  Check("fonts", [] {
    // The literal is split before "C" because a hex escape takes in every hex digit that follows
    // it; unsplit, \xB0 would swallow the C.
    Gfx_DrawTextUtf8("Vorlauf 21.5\xC2\xB0" "C \xE2\x9D\xAF\xE2\x9D\xAF", &Font_Small, 0, 0);
    Gfx_DrawTextUtf8("Kollektor T1 \xE2\x9C\x93", &Font_Medium, 0, 13);
    Gfx_DrawTextUtf8("65.0\xC2\xB0" "C", &Font_Large, 0, 30);
    Gfx_DrawTextUtf8("00 06 12 18 -5% 12:30", &Font_Digits, 0, 56);
  });
}

TEST(GoldenFrames, LanguagesAndCut) {
  Check("languages", [] {
    Gfx_DrawTextUtf8("Temp\xC3\xA9rature \xC5\x99\xC3\xA1\xC4\x8F\xC5\xBE \xC4\x85\xC4\x99\xC5\x82", &Font_Small, 0, 0);
    Gfx_DrawTextUtf8("\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD1\x83\xD1\x80\xD0\xB0 \xCE\x94T",
                     &Font_Medium, 0, 14);
    char Copy[64];
    // The limit of 118 pixels plus the start column 10 used below gives 128, so the cut text ends
    // at the right edge.
    Font_FitTextUtf8("Solarkreispumpe Drehzahl minimal", &Font_Medium, 118, Copy, sizeof Copy);
    Gfx_DrawTextUtf8(Copy, &Font_Medium, 10, 30);
    Gfx_DrawTextUtf8("\xC3\x9C" "bertr\xC3\xA4ger \xC5\x9Eo\xC4\x9F" "uk", &Font_Medium, 0, 46);
  });
}

TEST(GoldenFrames, Marks) {
  Check("marks", [] {
    Gfx_FillRect(0, 15, 128, 1, 15);
    Gfx_DrawTextUtf8("Men\xC3\xBC", &Font_Small, 0, 0);
    Gfx_DrawBitmap(120, 1, &Bmp_ScrollUp);
    Gfx_DrawBitmap(120, 8, &Bmp_ScrollDown);
    Gfx_DrawBitmap(0, 20, &Bmp_Cursor);
    int32_t X = 10;
    for (const Bitmap* B : {&Bmp_ToggleOn, &Bmp_ToggleOff, &Bmp_CheckOn, &Bmp_CheckOff, &Bmp_RadioOn,
                            &Bmp_RadioOff, &Bmp_StoredMark, &Bmp_SparseChosen, &Bmp_SparseStored,
                            &Bmp_SparseOther}) {
      Gfx_DrawBitmap(X, 19, B);
      X += 11;
    }
    // The segments start at columns 26, 41, 56, 71 and 86.
    for (int32_t K = 0; K < 5; ++K) Gfx_DrawBitmap(64 - 38 + 15 * K, 35, &Bmp_BarSegment);
    // Six steps of one column, 58 to 63, start two columns inside the third segment. The two
    // rectangles below fill 12 columns each at the same offset in the first and second, so the bar
    // shows two full segments and a partial one.
    for (int32_t C = 0; C < 6; ++C) Gfx_DrawBitmap(64 - 38 + 30 + 2 + C, 35, &Bmp_BarFill);
    Gfx_FillRect(64 - 38 + 2, 35, 12, 8, 15);
    Gfx_FillRect(64 - 38 + 17, 35, 12, 8, 15);
    Gfx_DrawLine(5, 56, 122, 56, 15);
    Gfx_DrawBitmap(1, 52, &Bmp_ScaleLeftEnd);
    Gfx_DrawBitmap(122, 52, &Bmp_ScaleRightEnd);
    Gfx_DrawBitmap(40, 47, &Bmp_MarkedValueMarker);
    Gfx_DrawBitmap(80, 52, &Bmp_CandidateMarker);
    Gfx_DrawBitmap(0, 45, &Bmp_LinkLeft);
    Gfx_DrawBitmap(125, 45, &Bmp_LinkRight);
    Gfx_DrawBitmap(100, 40, &Bmp_DigitCursor);
  });
}

TEST(GoldenFrames, SystemPicture) {
  // The parts at the places the system picture puts them.
  Check("system", [] {
    Gfx_DrawBitmap(0, 0, &Bmp_SystemStore);
    Gfx_DrawTextUtf8("58", &Font_Small, 16, 10);
    Gfx_DrawTextUtf8("41", &Font_Small, 16, 26);
    Gfx_DrawTextUtf8("22", &Font_Small, 16, 42);
    Gfx_DrawBitmap(59, 12, &Bmp_SystemCollector);
    Gfx_DrawTextUtf8("S1", &Font_Small, 70, 0);
    Gfx_DrawBitmap(81, 22, &Bmp_SystemPumpHousing);
    // The wheel sits 3 pixels right of and below the housing's corner, here and in the second
    // picture, and is drawn after it so that its pixels win.
    Gfx_DrawBitmap(84, 25, &Bmp_SystemPumpWheel);
    Gfx_DrawBitmap(51, 40, &Bmp_SystemHeatingCircuit);
    Gfx_DrawBitmap(108, 46, &Bmp_SystemWarning);
  });
  Check("system2", [] {
    Gfx_DrawBitmap(11, 25, &Bmp_SystemHeatDemand);
    Gfx_DrawBitmap(16, 29, &Bmp_SystemBurner);
    Gfx_DrawTextUtf8("0012 I", &Font_Small, 5, 12);
    Gfx_DrawBitmap(56, 15, &Bmp_SystemCircuitBranch);
    Gfx_DrawBitmap(61, 3, &Bmp_SystemPumpHousing);
    Gfx_DrawBitmap(64, 6, &Bmp_SystemPumpWheel);
    Gfx_DrawBitmap(55, 39, &Bmp_SystemPumpBranch);
    Gfx_DrawBitmap(75, 45, &Bmp_SystemPumpHousing);
    // Subtracting the text width right-aligns the label: it ends at column 121, inside the box
    // that spans columns 105 to 124.
    Gfx_DrawTextUtf8("OK", &Font_Small, 122 - Font_TextWidthUtf8("OK", &Font_Small), 48);
    Gfx_DrawRect(105, 48, 20, 14, 15);
  });
}

TEST(GoldenFrames, Busy) {
  Check("busy", [] { Gfx_DrawBitmap(0, 0, &Bmp_Busy1); });
}

}  // namespace
