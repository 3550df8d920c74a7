#include <gtest/gtest.h>

#include <vector>

#include "util/utf8.h"

namespace {

// Every character of the Basic Multilingual Plane encodes to the standard
// byte count and decodes back to itself, one after another in one text.
TEST(Utf8, RoundTripOverTheBasicMultilingualPlane) {
  std::vector<char> Text(3 * 0x10000 + 1, 0);
  int32_t Written = 0;
  for (uint32_t Character = 1; Character <= 0xFFFF; ++Character) {
    int32_t Before = Written;
    Zvm_Utf8_Encode(Text.data(), &Written, static_cast<uint16_t>(Character));
    int32_t Expected = Character < 0x80 ? 1 : Character < 0x800 ? 2 : 3;
    ASSERT_EQ(Written - Before, Expected) << Character;
  }
  int32_t Read = 0;
  for (uint32_t Character = 1; Character <= 0xFFFF; ++Character) {
    ASSERT_EQ(Zvm_Utf8_Decode(Text.data(), &Read), Character);
  }
  EXPECT_EQ(Read, Written);
  EXPECT_EQ(Zvm_Utf8_Decode(Text.data(), &Read), 0);
  EXPECT_EQ(Read, Written);
}

TEST(Utf8, KnownEncodings) {
  char Buffer[4] = {};
  int32_t Index = 0;
  Zvm_Utf8_Encode(Buffer, &Index, 0x20AC);
  EXPECT_EQ(Index, 3);
  EXPECT_EQ(std::string(Buffer, 3), "\xE2\x82\xAC");
  Index = 0;
  Zvm_Utf8_Encode(Buffer, &Index, 0);
  EXPECT_EQ(Index, 0);
}

// Malformed input never reads past the terminating 0.
TEST(Utf8, DecodesMalformedTextWithoutPassingTheEnd) {
  struct Case {
    const char* Text;
    uint16_t Character;
    int32_t Advance;
  };
  const Case Cases[] = {
      {"\xC3\xA4", 0x00E4, 2},
      {"A", 'A', 1},
      {"", 0, 0},
      {"\x80", 0x00, 1},  // stray continuation byte: its low 7 bits
      {"\xBF", 0x3F, 1},
      {"\xC3", 0xC0, 1},  // two-byte lead cut short
      {"\xE2", 0x2000, 1},  // three-byte lead cut short: lead << 12
      {"\xE2\x82", 0x2080, 2},  // third byte missing
      {"\xF0\x9F\x98\x80", 0x07D8, 3},  // four-byte leads are taken as three-byte leads
  };
  for (const Case& C : Cases) {
    int32_t Index = 0;
    EXPECT_EQ(Zvm_Utf8_Decode(C.Text, &Index), C.Character) << C.Text;
    EXPECT_EQ(Index, C.Advance) << C.Text;
  }
}

}  // namespace
