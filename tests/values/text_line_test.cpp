#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fakehost/fake_host.h"
#include "values/text_line.h"

namespace {

// The line as UTF-16 up to its terminator.
std::u16string Line() {
  std::u16string Text;
  for (int32_t Index = 0; Index < TEXT_LINE_SIZE && TextLine[Index] != 0; ++Index) Text += char16_t(TextLine[Index]);
  return Text;
}

std::u16string Ascii(const std::string& Text) { return std::u16string(Text.begin(), Text.end()); }

class TextLineTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }
};

TEST_F(TextLineTest, AppendsUtf8AndCutsAtTheCapacity) {
  EXPECT_EQ(Text_AppendUtf8("Vorlauf "), 8u);
  EXPECT_EQ(Text_AppendUtf8("21 \xC2\xB0" "C"), 13u);  // degree sign, two bytes
  EXPECT_EQ(Line(), u"Vorlauf 21 \u00B0C");

  // 40 characters into an empty line keep 31 and the terminator.
  TextLine[0] = 0;
  EXPECT_EQ(Text_AppendUtf8("0123456789012345678901234567890123456789"), 31u);
  EXPECT_EQ(Line(), Ascii("0123456789012345678901234567890"));
  EXPECT_EQ(TextLine[31], 0);
  // A full line takes nothing more and stays terminated.
  EXPECT_EQ(Text_AppendUtf8("x"), 31u);
  EXPECT_EQ(Text_AppendNumber(7, 10, 12, 0, 0), 31u);
  EXPECT_EQ(Text_AppendTimeOfDay(125, 1), 31u);
  EXPECT_EQ(TextLine[31], 0);

  // Three-byte characters count as one each.
  TextLine[0] = 0;
  EXPECT_EQ(Text_AppendUtf8("\xE2\x9C\x93\xE2\x9D\xAF"), 2u);
  EXPECT_EQ(Line(), u"\u2713\u276F");

  // Null appends nothing and reports the length.
  EXPECT_EQ(Text_AppendUtf8(nullptr), 2u);
}

// A smaller capacity cuts earlier; one beyond the array, 0, or a line whose
// terminator was overwritten never lets an appender leave the array.
TEST_F(TextLineTest, CapacityIsKeptWithinTheArray) {
  TextLine_Capacity = 6;
  EXPECT_EQ(Text_AppendUtf8("abcdefgh"), 5u);
  EXPECT_EQ(Line(), u"abcde");

  TextLine_Capacity = 1000;
  TextLine[0] = 0;
  EXPECT_EQ(Text_AppendNumber(5, 10, 200, 0, 1), 31u);
  EXPECT_EQ(TextLine[31], 0);

  TextLine_Capacity = 0;
  EXPECT_EQ(Text_AppendUtf8("a"), 0u);
  EXPECT_EQ(TextLine[0], 0);

  TextLine_Capacity = TEXT_LINE_SIZE;
  for (uint16_t& Character : TextLine) Character = 'x';
  EXPECT_EQ(Text_AppendUtf8("y"), 31u);
  EXPECT_EQ(TextLine[31], 0);
}

TEST_F(TextLineTest, Numbers) {
  struct Case {
    int32_t Value, Radix, Width, Decimals;
    uint32_t LeadingZeros;
    const char* Text;
  };
  const Case Cases[] = {
      {-42, 10, 12, 0, 0, "-42"},
      {7, 10, 3, 0, 1, "007"},
      {12345, 10, 2, 0, 0, "45"},  // only the lowest width digits
      {255, 16, 12, 0, 0, "FF"},
      {-5, 10, 12, 1, 0, "-0.5"},
      {5, 10, 12, 1, 0, "0.5"},
      {123, 10, 12, 1, 0, "12.3"},
      {215, 10, 12, 1, 0, "21.5"},
      {7, 10, 12, 3, 0, "0.007"},
      {1234, 10, 12, 2, 1, "0000000012.34"},
      {0, 10, 12, 0, 0, "0"},
      {0, 10, 0, 0, 0, "0"},  // at least one digit
      {987, 10, -3, 0, 0, "7"},
      {42, 10, 12, -2, 0, "42"},  // no decimals below 1
      {35, 36, 12, 0, 0, "Z"},
      {5, 2, 8, 0, 1, "00000101"},
      {INT32_MAX, 10, 12, 0, 0, "2147483647"},
      {INT32_MIN, 10, 12, 0, 0, "-2147483648"},
      {INT32_MIN, 16, 12, 0, 0, "-80000000"},
      {-1, 2, 40, 0, 0, "-1"},
      {12, 10, 12, 0, 1, "000000000012"},
      {12, 1, 12, 0, 0, ""},  // no such radix
      {12, 0, 12, 0, 0, ""},
      {12, 37, 12, 0, 0, ""},
  };
  for (const Case& C : Cases) {
    TextLine[0] = 0;
    uint32_t Length = Text_AppendNumber(C.Value, C.Radix, C.Width, C.Decimals, C.LeadingZeros);
    EXPECT_EQ(Line(), Ascii(C.Text)) << C.Value << " radix " << C.Radix << " width " << C.Width;
    EXPECT_EQ(Length, std::string(C.Text).size()) << C.Value;
  }
}

// Numbers are cut at the capacity like texts, from the lowest digits; very
// wide or very long counts of digits cost nothing beyond the line.
TEST_F(TextLineTest, NumbersAreCutAtTheCapacity) {
  Text_AppendUtf8("Leistung 1234567890123456 ");
  EXPECT_EQ(Text_AppendNumber(-98765, 10, 12, 0, 0), 31u);
  EXPECT_EQ(Line(), u"Leistung 1234567890123456 -9876");

  TextLine[0] = 0;
  EXPECT_EQ(Text_AppendNumber(3, 10, INT32_MAX, 0, 1), 31u);
  EXPECT_EQ(Line(), Ascii(std::string(31, '0')));

  TextLine[0] = 0;
  EXPECT_EQ(Text_AppendNumber(3, 10, 1, INT32_MAX, 0), 31u);
  EXPECT_EQ(Line(), Ascii("0." + std::string(29, '0')));  // all but the first digit are decimals
}

TEST_F(TextLineTest, GroupedNumbers) {
  struct Case {
    int32_t Value, Width, Decimals;
    uint32_t LeadingZeros;
    uint16_t DecimalChar, GroupChar;
    const char* Text;
  };
  const Case Cases[] = {
      {1234567, 12, 0, 0, '.', ',', "1,234,567"},
      {200000, 12, 2, 0, '.', ' ', "2 000.00"},   // 2,000,000,000 Wh in MWh
      {12345, 12, 2, 0, '.', ' ', "123.45"},      // 123,456 Wh in kWh
      {999, 12, 0, 0, '.', ' ', "999"},
      {1000, 12, 0, 0, '.', ' ', "1 000"},
      {-1234567, 12, 3, 0, ',', '.', "-1.234,567"},
      {1234567, 12, 0, 0, '.', 0, "1234567"},     // no group character
      {42, 6, 0, 1, '.', '\'', "000'042"},
      {5, 12, 1, 0, 0, ' ', "05"},               // a 0 decimal character is left out
  };
  for (const Case& C : Cases) {
    TextLine[0] = 0;
    Text_AppendNumberGrouped(C.Value, 10, C.Width, C.Decimals, C.LeadingZeros, C.DecimalChar, C.GroupChar);
    EXPECT_EQ(Line(), Ascii(C.Text)) << C.Value;
  }
}

TEST_F(TextLineTest, TimesOfDay) {
  struct Case {
    int32_t Minutes;
    uint32_t LeadingZeros;
    const char* Text;
  };
  const Case Cases[] = {
      {0, 1, "00:00"}, {1439, 0, "23:59"}, {125, 0, "2:05"}, {125, 1, "02:05"}, {600, 0, "10:00"}, {59, 0, "0:59"},
  };
  for (const Case& C : Cases) {
    TextLine[0] = 0;
    EXPECT_EQ(Text_AppendTimeOfDay(C.Minutes, C.LeadingZeros), std::string(C.Text).size());
    EXPECT_EQ(Line(), Ascii(C.Text)) << C.Minutes;
  }
}

TEST_F(TextLineTest, Dates) {
  const int32_t March15 = 2024 * 10000 + 3 * 100 + 15;
  struct Case {
    uint32_t Flags;
    int32_t Field;
    const char* Text;
  };
  // The line starts with "am " each time: shown dates append to it, the
  // month and year fields being entered write the line from its start.
  const Case Cases[] = {
      {0, -1, "am 15.03.2024"},
      {0, 0, "am 15.03.2024"},  // the field counts only while editing
      {TEXT_DATE_EDITING, -1, "am 15.03.2024"},
      {TEXT_DATE_EDITING, 2, "am 15.03.2024"},
      {TEXT_DATE_EDITING, 1, "___.03.2024"},
      {TEXT_DATE_EDITING, 0, "___.___.2024"},
  };
  for (const Case& C : Cases) {
    TextLine[0] = 0;
    Text_AppendUtf8("am ");
    MenuEdit_Field = C.Field;
    EXPECT_EQ(Text_AppendDate(March15, C.Flags), std::string(C.Text).size());
    EXPECT_EQ(Line(), Ascii(C.Text)) << C.Flags << " field " << C.Field;
  }

  TextLine[0] = 0;
  MenuEdit_Field = -1;
  Text_AppendDate(20010101, 0);
  EXPECT_EQ(Line(), u"01.01.2001");

  // Cut at the capacity like the other appenders.
  TextLine[0] = 0;
  Text_AppendUtf8("Datum der letzten Messung: ");
  EXPECT_EQ(Text_AppendDate(March15, 0), 31u);
  EXPECT_EQ(Line(), u"Datum der letzten Messung: 15.0");
}

TEST_F(TextLineTest, LanguageAndTextRecords) {
  const SprachText Greeting = {{"Hallo", "Hello", "Bonjour", "", nullptr, "Hei", "Hallo", "Ahoj", "Hej",
                                "\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB5\xD0\xB9", "Bok", "Cze\xC5\x9B\xC4\x87",
                                "Salut", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "Ol\xC3\xA1",
                                "Merhaba", "Szia"}};
  struct Case {
    int32_t Index;
    int32_t Selected;
    std::u16string Text;
  };
  const Case Cases[] = {
      {LANGUAGE_DE, 0, u"Hallo"},
      {LANGUAGE_EN, 1, u"Hello"},
      {LANGUAGE_PL, 11, u"Cze\u015B\u0107"},
      {LANGUAGE_RU, 13, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {LANGUAGE_HU, 16, u"Szia"},
      {LANGUAGE_ES, 3, u""},  // an empty string appends nothing
      {LANGUAGE_IT, 4, u""},  // so does a language without string
      {17, 0, u"Hallo"},
      {-1, 0, u"Hallo"},
      {INT32_MIN, 0, u"Hallo"},
  };
  for (const Case& C : Cases) {
    Menu_SetLanguage(C.Index);
    EXPECT_EQ(Menu_GetLanguage(), C.Selected) << C.Index;
    TextLine[0] = 0;
    Text_AppendUtf8("> ");
    EXPECT_EQ(Text_AppendText(&Greeting), 2 + C.Text.size()) << C.Index;
    EXPECT_EQ(Line(), u"> " + C.Text) << C.Index;
  }
  TextLine[0] = 0;
  EXPECT_EQ(Text_AppendText(nullptr), 0u);
}

TEST_F(TextLineTest, ListEntries) {
  const SprachText First = {};
  const SprachText Third = {};
  const SprachText* const Entries[] = {&First, nullptr, &Third};
  const TextList List = {Entries, 3};
  EXPECT_EQ(Text_ListEntry(&List, 0), &First);
  EXPECT_EQ(Text_ListEntry(&List, 1), nullptr);
  EXPECT_EQ(Text_ListEntry(&List, 2), &Third);
  EXPECT_EQ(Text_ListEntry(&List, 3), nullptr);
  EXPECT_EQ(Text_ListEntry(&List, -1), nullptr);
  EXPECT_EQ(Text_ListEntry(nullptr, 0), nullptr);
}

TEST_F(TextLineTest, BoundedCopy) {
  Text_AppendUtf8("Kollektor");
  uint16_t Buffer[6];
  for (uint16_t& Character : Buffer) Character = 0xFFFF;
  EXPECT_EQ(Text_CopyLine(Buffer, 6, TextLine), 5);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Buffer)), u"Kolle");

  const uint16_t Empty[] = {0};
  EXPECT_EQ(Text_CopyLine(Buffer, 6, Empty), 0);
  EXPECT_EQ(Buffer[0], 0);

  Buffer[0] = 'x';
  EXPECT_EQ(Text_CopyLine(Buffer, 1, TextLine), 0);
  EXPECT_EQ(Buffer[0], 0);

  Buffer[0] = 'x';
  EXPECT_EQ(Text_CopyLine(Buffer, 0, TextLine), 0);
  EXPECT_EQ(Text_CopyLine(Buffer, -5, TextLine), 0);
  EXPECT_EQ(Buffer[0], 'x');  // no room, nothing written

  EXPECT_EQ(Text_CopyLine(Buffer, 6, nullptr), 0);
  EXPECT_EQ(Buffer[0], 0);
}

}  // namespace
