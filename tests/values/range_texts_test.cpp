// The text functions of enumerated values (generated from data/formats) and
// the format path that prints them into the shared text line.
#include <gtest/gtest.h>

#include <string>

#include "values/formats_gen.h"
#include "values/value_fixture.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/test_support.h"

namespace valuetest {
namespace {

// Reads the shared line up to its terminator. The TEXT_LINE_SIZE bound ends the loop inside the
// array even when no terminator is left in it.
std::u16string Line() {
  std::u16string Text;
  for (int32_t Index = 0; Index < TEXT_LINE_SIZE && TextLine[Index] != 0; ++Index) Text += char16_t(TextLine[Index]);
  return Text;
}

class RangeTextTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    Text_ResetForTest();
    // Set after the reset, because the format test expects the German texts.
    Menu_SetLanguage(LANGUAGE_DE);
  }
  void TearDown() override {
    Text_ResetForTest();
    ValueTest::TearDown();
  }
};

TEST_F(RangeTextTest, TextFunctions) {
  // An empty Appended stands for a value without a text and sets both expectations: return value 0
  // and a line left empty.
  struct Case {
    uint32_t (*Text)(int32_t);
    int32_t Value;
    int32_t Language;
    std::u16string Appended;
  } Cases[] = {
      {Wertebereich_TextSensorTyp, 0, LANGUAGE_DE, u"Keine"},
      {Wertebereich_TextSensorTyp, 0, LANGUAGE_EN, u"None"},
      {Wertebereich_TextSensorTyp, 3, LANGUAGE_DE, u"Pt1000"},
      {Wertebereich_TextSensorTyp, 4, LANGUAGE_FR, u"BAS"},
      {Wertebereich_TextSensorTyp, 6, LANGUAGE_EN, u"Switch"},
      {Wertebereich_TextSensorTyp, 7, LANGUAGE_EN, u"Impulse"},
      {Wertebereich_TextSensorTyp, 7, LANGUAGE_RU, u"Импульс"},
      {Wertebereich_TextSensorTyp, 8, LANGUAGE_DE, u""},
      {Wertebereich_TextSensorTyp, -1, LANGUAGE_DE, u""},
      {Wertebereich_TextEinstrahlungTyp, 0, LANGUAGE_DE, u"A"},
      {Wertebereich_TextEinstrahlungTyp, 8, LANGUAGE_DE, u"J"},  // no I
      {Wertebereich_TextEinstrahlungTyp, 9, LANGUAGE_DE, u"K"},
      {Wertebereich_TextEinstrahlungTyp, 10, LANGUAGE_DE, u""},
      {Wertebereich_TextBetriebsartenschalter, 0, LANGUAGE_HU, u"Nincs"},
      {Wertebereich_TextBetriebsartenschalter, 9, LANGUAGE_DE, u"9"},
      {Wertebereich_TextBetriebsartenschalter, 10, LANGUAGE_DE, u""},
  };
  for (const Case& C : Cases) {
    Menu_SetLanguage(C.Language);
    // The text functions append, so a zero in the first position empties the line; otherwise the
    // second case would read "KeineNone".
    TextLine[0] = 0;
    EXPECT_EQ(C.Text(C.Value), C.Appended.empty() ? 0u : 1u) << C.Value;
    EXPECT_EQ(Line(), C.Appended) << C.Value;
  }
}

TEST_F(RangeTextTest, EveryMemberHasItsTextInEveryLanguage) {
  // Members is one more than the highest valid number: sensor types run from 0 to 7, so 8 entries
  // are looked up.
  struct Case {
    const TextList* List;
    int32_t Members;
  } Cases[] = {{&TxtListe_SensorTyp, 8}, {&TxtListe_EinstrahlungTyp, 10}, {&TxtListe_Betriebsartenschalter, 10}};
  for (const Case& C : Cases) {
    for (int32_t Member = 0; Member < C.Members; ++Member) {
      const SprachText* Text = Text_ListEntry(C.List, Member);
      // Stops the test before a null entry would be dereferenced.
      ASSERT_NE(Text, nullptr) << Member;
      for (const char* Language : Text->Text) EXPECT_NE(Language, nullptr);
    }
  }
}

TEST_F(RangeTextTest, FormatEmptiesTheLineUnlessAppending) {
  const ValueId SensorS1Type = 290;
  Text_AppendUtf8("alt");
  // Without the append flag the old "alt" goes first; member 6 then gives "Schalter".
  EXPECT_EQ(Value_FormatById(SensorS1Type, 6, 0), 1u);
  EXPECT_EQ(Line(), u"Schalter");
  EXPECT_EQ(Value_FormatById(SensorS1Type, 2, VALUE_FORMAT_APPEND), 1u);
  EXPECT_EQ(Line(), u"SchalterPt500");
  // 99 has no text, yet the line is emptied all the same, so a return of 0 does not mean that the
  // line was left as it was.
  EXPECT_EQ(Value_FormatById(SensorS1Type, 99, 0), 0u);
  EXPECT_EQ(Line(), u"");
  // A value whose format does not exist yet prints nothing; an unknown id
  // goes to the default format hook.
  Text_AppendUtf8("alt");
  EXPECT_EQ(Value_FormatById(SensorS1Wert, 215, 0), 0u);
  EXPECT_EQ(Line(), u"");
  Text_AppendUtf8("alt");
  EXPECT_EQ(Value_FormatById(NoSuchId, 5, VALUE_FORMAT_APPEND), 0u);
  // With the append flag the line keeps its text even though nothing is printed.
  EXPECT_EQ(Line(), u"alt");
}

}  // namespace
}  // namespace valuetest
