// Every value prints a text wherever its range reaches: the menus show that
// text and the host prints it, so a number in range that prints nothing (a
// format callback not written yet, a list of words shorter than the range)
// shows as a blank line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/named_values.h"
#include "values/value_fixture.h"
#include "values/value_formats.h"
#include "values/value_info.h"
#include "values/text_line.h"
#include "values/texts.h"

namespace valuetest {
namespace {

constexpr uint32_t NumberAndUnit = VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT;
// Ranges up to this many candidates are printed whole; of wider ones the ends.
constexpr int64_t WholeRanges = 64;

std::u16string Line() {
  std::u16string Text;
  for (int32_t Index = 0; Index < TEXT_LINE_SIZE && TextLine[Index] != 0; ++Index) Text += char16_t(TextLine[Index]);
  return Text;
}

std::u16string Printed(ValueId Id, int32_t Value) {
  TextLine[0] = 0;
  Value_FormatById(Id, Value, NumberAndUnit);
  return Line();
}

ValueId IdOf(const char* Name) {
  ValueId Id = Value_FindIdByName(Name);
  EXPECT_NE(Id, 0) << Name;
  return Id;
}

ValueInfo StaticInfo(ValueId Id) {
  ValueInfo Info{};
  Info.Flags = VALUE_INFO_STATIC_ONLY;
  Value_GetInfoById(Id, 0, &Info);
  return Info;
}

class ValueTextCoverageTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    Menu_SetLanguage(LANGUAGE_DE);
  }
};

// Values that print nothing on purpose, and why.
bool PrintsNothingOnPurpose(ValueId Id, const ValueDescriptor* Descriptor) {
  const uint16_t Type = Descriptor->Type;
  if (Type == VALUE_TYPE_GROUP || Type == VALUE_TYPE_ALIAS || (Type >= VALUE_TYPE_RAW && !ValueType_IsBit(Type))) {
    return true;  // nodes, unit aliases and byte blocks hold no text of their own
  }
  // A status-page link names an optional function or a heat meter by its
  // code: the code of one that is not set up reads as nothing. The weekly
  // timer's heading is drawn by its editor only, the status picture by its
  // screen.
  return Id == Id_StatusMenuVerknuepfung || Id == Id_EditableStatusMenuVerknuepfung ||
         Id == Id_WsuMenu_Ueberschrift || Id == Id_Status_TeskalinLumbrixolRsInfoMenu;
}

TEST_F(ValueTextCoverageTest, EveryValuePrintsATextAcrossItsRange) {
  std::vector<std::string> Blank;
  for (uint32_t Index = 0; Index < ValueTable_Count; ++Index) {
    const ValueId Id = ValueTable_Ids[Index];
    const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
    ASSERT_NE(Descriptor, nullptr) << Id;
    if (PrintsNothingOnPurpose(Id, Descriptor)) continue;
    const ValueInfo Info = StaticInfo(Id);
    const int64_t Step = Info.Step < 1 ? 1 : Info.Step;
    const int64_t Count = (int64_t{Info.NominalMax} - Info.NominalMin) / Step + 1;
    std::vector<int64_t> Candidates{Info.NominalMin, Info.NominalMax};
    for (int64_t At = 1; Count <= WholeRanges && At < Count - 1; ++At) Candidates.push_back(Info.NominalMin + At * Step);
    for (int64_t Candidate : Candidates) {
      if (Printed(Id, static_cast<int32_t>(Candidate)).empty()) {
        Blank.push_back(std::string(Value_GetName(Id)) + " at " + std::to_string(Candidate));
        break;
      }
    }
  }
  std::string Named;
  for (size_t At = 0; At < Blank.size() && At < 20; ++At) Named += "\n  " + Blank[At];
  EXPECT_TRUE(Blank.empty()) << Blank.size() << " values print nothing within their range:" << Named;
}

// The values whose own format is not written yet print as their type does:
// the number of a number (the fitting word a room unit reports, the type of
// an operating-mode switch, a heat meter's total in its other unit, the
// network update's state and action).
TEST_F(ValueTextCoverageTest, AValueWithoutAFormatOfItsOwnPrintsItsNumber) {
  struct Case {
    const char* Name;
    int32_t Value;
    std::u16string Text;
  } Cases[] = {
      {"Rc1_Bestueckung1", 4242, u"4242"},
      {"Rc7_AktuelleBestueckung1", 65535, u"65535"},
      {"SensorBetriebsartenschalter_Regler_S1_Type", 0, u"0"},
      {"Wmz3_AlternativWert", 123456, u"123456"},
      {"Netzwerk_VossaUpdateState", 2, u"2"},
      {"Netzwerk_UpdateAktion", 1, u"1"},
      {"Netzwerk_UpdateAktion", VALUE_NO_VALUE, u"---"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Printed(IdOf(C.Name), C.Value), C.Text) << C.Name << " " << C.Value;
}

// The heat-exchanger pump writes its statuses 0 to 6, each a word; its range
// ends there, not at the objects' status 10.
TEST_F(ValueTextCoverageTest, TheHeatExchangerPumpsStatusEndsAtItsLastWord) {
  const ValueId Id = IdOf("Anlage_WTUmwaelzpumpe_Status");
  const ValueInfo Info = StaticInfo(Id);
  EXPECT_EQ(Info.Kind, 270);
  EXPECT_EQ(Info.NominalMin, 0);
  EXPECT_EQ(Info.NominalMax, 6);
  EXPECT_EQ(Printed(Id, 0), u"-");
  EXPECT_EQ(Printed(Id, 6), u"Ruhemodus");
}

}  // namespace
}  // namespace valuetest
