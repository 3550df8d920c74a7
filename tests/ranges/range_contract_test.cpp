// The range contract: the kind block, the value block and the bound block in
// their order, the kind table and the generated default ranges.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <vector>

#include "values/value_fixture.h"
#include "ranges/range_contract.h"
#include "values/test_support.h"

namespace valuetest {
namespace {

// Adds no state or set-up of its own; what the tests below need beyond ValueTest they write
// themselves through Value_SetRawById.
class RangeTest : public ValueTest {};

// Builds the input side of a description. Stage and Flags are read by the describe calls, and the
// other fields start at zero, so a nonzero value found later was written by the call under test.
ValueInfo AtStage(int32_t Stage, uint32_t Flags = 0) {
  ValueInfo Info{};
  Info.Stage = Stage;
  Info.Flags = Flags;
  return Info;
}

// Runs the kind table alone, without a RangeDescription. Rows that repeat a kind at another stage
// show that the limits and the step stay fixed while the increment depends on the stage.
TEST_F(RangeTest, KindBlock) {
  struct Case {
    uint16_t Kind;
    int32_t Stage;
    // Step is the grid of the kind, Increment what one edit at Stage adds, 0 where the kind has no
    // such stage. The two can differ: kind 275 has step 1, yet adds 10000000 at stage 0, 1 at
    // stage 7 and nothing at stage 8.
    int32_t Min, Max, Step, Increment;
    uint16_t Selector;
  } Cases[] = {
      {39, 0, 0, 1, 1, 1, 0},
      {39, 1, 0, 1, 1, 0, 0},              // a single stage
      {39, -1, 0, 1, 1, 0, 0},             // -1 lies past every stage
      {253, 0, 0, 0, 1, 1, 78},            // unit aliases name their selector
      {127, 0, 0, 0, 1, 1, 78},
      {43, 0, 0, 0, 1, 1, 79},
      {138, 0, 0, 0, 1, 1, 80},
      {137, 0, 0, 0, 1, 1, 82},
      {254, 0, 0, 0, 60, 60, 0},
      {292, 0, -1, 1439, 15, 15, 0},
      {275, 0, 1, 1000000000, 1, 10000000, 0},
      {275, 7, 1, 1000000000, 1, 1, 0},
      {275, 8, 1, 1000000000, 1, 0, 0},
      {275, -1, 1, 1000000000, 1, 0, 0},
      {288, 8, 0, 999999999, 1, 1, 0},
      {224, 0, 1, 999999, 1, 1, 0},
  };
  for (const Case& C : Cases) {
    ValueInfo Info = AtStage(C.Stage);
    // These three fields are filled with nonzero values on purpose. The zeros expected below then
    // prove that the kind block clears them, rather than that nobody touched them.
    Info.WrapAround = 1;
    Info.HasNextStage = 1;
    Info.MinSourceId = 5;
    Range_DescribeKind(C.Kind, &Info);
    EXPECT_EQ(Info.Kind, C.Kind);
    EXPECT_EQ(Info.Min, C.Min) << C.Kind;
    EXPECT_EQ(Info.NominalMin, C.Min) << C.Kind;
    EXPECT_EQ(Info.Max, C.Max) << C.Kind;
    EXPECT_EQ(Info.NominalMax, C.Max) << C.Kind;
    EXPECT_EQ(Info.Step, C.Step) << C.Kind;
    EXPECT_EQ(Info.StageIncrement, C.Increment) << C.Kind << " stage " << C.Stage;
    EXPECT_EQ(Info.UnitSelectorId, C.Selector) << C.Kind;
    EXPECT_EQ(Info.WrapAround, 0u);
    EXPECT_EQ(Info.HasNextStage, 0u);
    EXPECT_EQ(Info.MinSourceId, 0);
  }
  // Numbers without an entry in the kind table: the requested number is not stored, Kind reads 0
  // and Step stays 0. The largest uint16_t also checks that the lookup copes with a number far
  // beyond the table.
  for (uint16_t Missing : {uint16_t{0}, uint16_t{300}, uint16_t{65535}}) {
    ValueInfo Info = AtStage(0);
    Range_DescribeKind(Missing, &Info);
    EXPECT_EQ(Info.Kind, 0);
    EXPECT_EQ(Info.Step, 0);
  }
}

TEST_F(RangeTest, DefaultRanges) {
  struct Case {
    ValueDescribeCallback Describe;
    uint16_t Kind;
    // The _F limits are the _C limits converted in tenths of a degree: 700 * 1.8 + 320 = 1580 and
    // 1900 * 1.8 + 320 = 3740. The steps are round numbers instead, 10 and 20, where an exact
    // conversion would give 18. Change both units together.
    int32_t Min, Max, Step;
    uint32_t Quantity;
  } Cases[] = {
      {Wertebereich_RelaisHandbetrieb, 70, 0, 4, 1, 0},
      {Wertebereich_AusgangHandbetrieb, 70, 0, 4, 1, 0},
      {Wertebereich_RelaisAnforderungHandbetrieb, 70, 0, 4, 1, 0},
      {Wertebereich_RelaisPumpeHandbetrieb, 70, 0, 4, 1, 0},
      {Wertebereich_RelaisVentilHandbetrieb, 70, 0, 4, 1, 0},
      {Wertebereich_HeizkreisOSchornsteinfeger, 39, 0, 1, 1, 0},
      {Wertebereich_HeizkreisBetriebsart, 74, 0, 6, 1, 0},
      {Wertebereich_SensorTyp, 156, 0, 7, 1, 0},
      {Wertebereich_SensorAnalogTyp, 178, 0, 3, 1, 0},
      {Wertebereich_SensorQuindavelTyp, 175, 0, 4, 1, 0},
      {Wertebereich_SensorDigitalTyp, 181, 0, 3, 1, 0},
      {Wertebereich_SensorDigitalFlowRange, 180, 0, 5, 1, 0},
      {Wertebereich_BereitschaftTKolMax_C, 136, 700, 1900, 10, QuantityKey_Temperature},
      {Wertebereich_KollektorkuehlungTKolMax_C, 136, 700, 1900, 10, QuantityKey_Temperature},
      {Wertebereich_BereitschaftTKolMax_F, 136, 1580, 3740, 20, QuantityKey_Temperature},
      {Wertebereich_KollektorkuehlungTKolMax_F, 136, 1580, 3740, 20, QuantityKey_Temperature},
  };
  for (const Case& C : Cases) {
    // These ranges have a single edit stage: at stage 0 the increment equals the step, at stage 1
    // it is 0 while the limits stay the same.
    for (int32_t Stage : {0, 1}) {
      ValueInfo Info = AtStage(Stage);
      C.Describe(1, 0, &Info);
      EXPECT_EQ(Info.Kind, C.Kind);
      EXPECT_EQ(Info.NominalMin, C.Min);
      EXPECT_EQ(Info.NominalMax, C.Max);
      EXPECT_EQ(Info.Min, C.Min);
      EXPECT_EQ(Info.Max, C.Max);
      EXPECT_EQ(Info.MinSourceId, 0);
      EXPECT_EQ(Info.MaxSourceId, 0);
      EXPECT_EQ(Info.Step, C.Step);
      EXPECT_EQ(Info.StageIncrement, Stage == 0 ? C.Step : 0) << C.Kind << " stage " << Stage;
      EXPECT_EQ(Info.QuantityKey, C.Quantity);
      EXPECT_EQ(Info.WrapAround, 0u);
      EXPECT_EQ(Info.HasNextStage, 0u);
    }
  }
}

// Does nothing, because the test compares only its address with Info.OnChange and does not call
// it.
void Recorded(ValueId, const ValueDescriptor*, uint32_t, uint32_t) {}

// Kind 254 alone gives 0..0 with step and increment 60, as KindBlock checks. Each flag in Sets
// lets the matching field of D replace that result, so the expected values differ from the kind's
// own wherever an override has to show.
TEST_F(RangeTest, ValueBlockOverridesTheKindBlock) {
  // Indexed by stage. D keeps only a pointer to this array, so it has to outlive the
  // Range_Describe calls. StageCount is its length: stages 2 and -1 fall outside and must give 0.
  const int32_t Increments[] = {60, 15};
  RangeDescription D{.Kind = 254,
                     .Sets = RANGE_SET_QUANTITY | RANGE_SET_STEP | RANGE_SET_INCREMENTS | RANGE_SET_MIN |
                             RANGE_SET_MAX | RANGE_SET_MAX_AGAIN | RANGE_SET_WRAP | RANGE_SET_CARRY_FREE |
                             RANGE_SET_ON_CHANGE,
                     .QuantityKey = QuantityKey_Switch,
                     .Step = 15,
                     .StageIncrements = Increments,
                     .StageCount = 2,
                     .Min = 0,
                     .Max = 1439,
                     .MaxAgain = 1425,
                     .CarryFreeStages = 0x2,
                     .OnChange = Recorded};
  struct Case {
    int32_t Stage;
    int32_t Increment;
    // The bit of CarryFreeStages at position Stage, seen through HasNextStage. With 0x2 only bit 1
    // is set, so stage 1 expects 1 and stage 0 expects 0; stages outside the table expect 0 as
    // well.
    uint32_t CarryFree;
  } Cases[] = {{0, 60, 0}, {1, 15, 1}, {2, 0, 0}, {-1, 0, 0}};
  for (const Case& C : Cases) {
    ValueInfo Info = AtStage(C.Stage);
    Range_Describe(&D, 1, 0, &Info);
    EXPECT_EQ(Info.Kind, 254);
    EXPECT_EQ(Info.Step, 15);
    EXPECT_EQ(Info.StageIncrement, C.Increment) << C.Stage;
    EXPECT_EQ(Info.HasNextStage, C.CarryFree) << C.Stage;
    EXPECT_EQ(Info.Max, 1425);  // the second maximum wins
    EXPECT_EQ(Info.NominalMax, 1425);
    EXPECT_EQ(Info.WrapAround, 1u);
    EXPECT_EQ(Info.QuantityKey, QuantityKey_Switch);
    EXPECT_EQ(Info.OnChange, Recorded);
  }
  // A step of its own without a table: the step at stage 0 only.
  RangeDescription Own{.Kind = 254, .Sets = RANGE_SET_STEP, .Step = 15};
  // The kind's increment at stage 0 would be 60, so reading 15 shows that the increment follows
  // the overridden step even though no table is given.
  ValueInfo Info = AtStage(0);
  Range_Describe(&Own, 1, 0, &Info);
  EXPECT_EQ(Info.StageIncrement, 15);
}

// Stands in for a hand-written describe callback: it fills the range from a kind and then adds a
// marking that depends on the candidate, something a plain RangeDescription field cannot carry
// over by itself.
void BaseWithBlockedCandidate(ValueId, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(151, Info);
  if (Candidate == 7) Info->CandidateBlocked = 1;
}

// D leaves Kind at 0. Had the kind block run as well, Info.Kind would read 0, as it does for an
// unknown kind; 151 and the maximum 46 can therefore only come from the base.
TEST_F(RangeTest, WrapperRunsItsBaseInPlaceOfTheKindBlock) {
  RangeDescription D{.Base = BaseWithBlockedCandidate, .Sets = RANGE_SET_MIN, .Min = 0};
  ValueInfo Info = AtStage(0);
  // Candidate 7 is the one the base blocks, so this also shows that the candidate is handed
  // through to it.
  Range_Describe(&D, 1, 7, &Info);
  EXPECT_EQ(Info.Kind, 151);
  EXPECT_EQ(Info.Max, 46);
  EXPECT_EQ(Info.CandidateBlocked, 1);  // the base's marking stays
}

// Siblings of every width the bounds read.
constexpr ValueId U8Sibling = Language, I8Sibling = RelaisR1MinDrehzahl, I16Sibling = Bedienercode,
                  U16Sibling = Rc1Bestueckung1, W32Sibling = Systemdatum, Switch = InbetriebnahmeAbgeschlossen;

// Describes a 0..1000 range narrowed by the given bounds, at stage 0. Takes at most eight bounds,
// the size of Stored. Later calls overwrite the array from index 0, and BoundCount keeps entries
// left by an earlier, longer call from being read.
ValueInfo DescribeWithBounds(std::initializer_list<RangeBound> Bounds, int32_t Candidate = 0, uint32_t Flags = 0) {
  static RangeBound Stored[8];
  uint8_t Count = 0;
  for (const RangeBound& B : Bounds) Stored[Count++] = B;
  RangeDescription D{.Kind = 136, .Sets = RANGE_SET_MIN | RANGE_SET_MAX, .Min = 0, .Max = 1000,
                     .Bounds = Stored, .BoundCount = Count};
  ValueInfo Info = AtStage(0, Flags);
  Range_Describe(&D, 1, Candidate, &Info);
  return Info;
}

TEST_F(RangeTest, BoundsNarrowFromTheSiblingsCurrentSettings) {
  Value_SetRawById(U8Sibling, 200);
  Value_SetRawById(I8Sibling, 200);  // -56 as a signed byte
  Value_SetRawById(I16Sibling, 300);
  // Above the signed 16-bit range: read as signed it would be -25536. The "u16 sibling" row
  // expects 40000 - 39500 = 500, which only an unsigned read gives.
  Value_SetRawById(U16Sibling, 40000);
  struct Case {
    const char* What;
    // The parts of a bound are the action, the sibling's id, the offset added to its setting, and
    // the id of a switch the bound depends on, 0 for none.
    std::vector<RangeBound> Bounds;
    int32_t Min, Max;
    // The sibling that set the final limit, or 0 while the static limit stands. Only a strictly
    // tighter bound takes over: 300 - 250 = 50 is replaced by 200 - 140 = 60, but a second 60
    // after a first 60 leaves the first sibling as source.
    ValueId MinSource, MaxSource;
  } Cases[] = {
      {"u8 sibling reads 200", {{RANGE_BOUND_RAISE_MIN, U8Sibling, 0, 0}}, 200, 1000, U8Sibling, 0},
      {"i8 sibling reads -56", {{RANGE_BOUND_LOWER_MAX, I8Sibling, 0, 0}}, 0, -56, 0, I8Sibling},
      {"i8 below the minimum raises nothing", {{RANGE_BOUND_RAISE_MIN, I8Sibling, 10, 0}}, 0, 1000, 0, 0},
      {"u16 sibling", {{RANGE_BOUND_LOWER_MAX, U16Sibling, -39500, 0}}, 0, 500, 0, U16Sibling},
      {"offset", {{RANGE_BOUND_LOWER_MAX, I16Sibling, -10, 0}}, 0, 290, 0, I16Sibling},
      {"equal to the limit: no source", {{RANGE_BOUND_RAISE_MIN, I16Sibling, -300, 0}}, 0, 1000, 0, 0},
      {"beyond the limit: nothing", {{RANGE_BOUND_LOWER_MAX, I16Sibling, 800, 0}}, 0, 1000, 0, 0},
      {"tighter second bound wins",
       {{RANGE_BOUND_RAISE_MIN, I16Sibling, -250, 0}, {RANGE_BOUND_RAISE_MIN, U8Sibling, -140, 0}},
       60, 1000, U8Sibling, 0},
      {"looser second bound leaves the first",
       {{RANGE_BOUND_RAISE_MIN, I16Sibling, -240, 0}, {RANGE_BOUND_RAISE_MIN, U8Sibling, -150, 0}},
       60, 1000, I16Sibling, 0},
      {"equal second bound keeps the first source",
       {{RANGE_BOUND_RAISE_MIN, I16Sibling, -240, 0}, {RANGE_BOUND_RAISE_MIN, U8Sibling, -140, 0}},
       60, 1000, I16Sibling, 0},
      {"crossed bounds stay crossed",
       {{RANGE_BOUND_RAISE_MIN, I16Sibling, 500, 0}, {RANGE_BOUND_LOWER_MAX, U8Sibling, 0, 0}},
       800, 200, I16Sibling, U8Sibling},
      {"condition off", {{RANGE_BOUND_LOWER_MAX, I16Sibling, 0, Switch}}, 0, 1000, 0, 0},
  };
  for (const Case& C : Cases) {
    static RangeBound Stored[4];
    uint8_t Count = 0;
    for (const RangeBound& B : C.Bounds) Stored[Count++] = B;
    RangeDescription D{.Kind = 136, .Sets = RANGE_SET_MIN | RANGE_SET_MAX, .Min = 0, .Max = 1000,
                       .Bounds = Stored, .BoundCount = Count};
    ValueInfo Info = AtStage(0);
    Range_Describe(&D, 1, 0, &Info);
    EXPECT_EQ(Info.Min, C.Min) << C.What;
    EXPECT_EQ(Info.Max, C.Max) << C.What;
    EXPECT_EQ(Info.MinSourceId, C.MinSource) << C.What;
    EXPECT_EQ(Info.MaxSourceId, C.MaxSource) << C.What;
    // Bounds move only Min and Max. The nominal pair keeps the static limits, even where the
    // bounds cross at 800 and 200.
    EXPECT_EQ(Info.NominalMin, 0) << C.What;
    EXPECT_EQ(Info.NominalMax, 1000) << C.What;
    // Asked for the static description, no bound applies.
    Info = AtStage(0, VALUE_INFO_STATIC_ONLY);
    Range_Describe(&D, 1, 0, &Info);
    EXPECT_EQ(Info.Min, Info.NominalMin) << C.What;
    EXPECT_EQ(Info.Max, Info.NominalMax) << C.What;
    EXPECT_EQ(Info.MinSourceId, 0);
    EXPECT_EQ(Info.MaxSourceId, 0);
  }
  // Has to follow the loop, since the "condition off" row counts on this switch still being 0.
  // With it on, the same bound lowers the maximum from 1000 to 300.
  Value_SetRawById(Switch, 1);
  ValueInfo On = DescribeWithBounds({{RANGE_BOUND_LOWER_MAX, I16Sibling, 0, Switch}});
  EXPECT_EQ(On.Max, 300);
}

// A wrapped sum would hide itself here: INT32_MAX + 10 would turn negative and no longer raise the
// minimum 0, and INT32_MIN - 10 would turn into a large positive number and leave the maximum at
// 1000. Clamping keeps both bounds effective.
TEST_F(RangeTest, SiblingPlusOffsetSaturates) {
  Value_SetRawById(W32Sibling, INT32_MAX);
  ValueInfo High = DescribeWithBounds({{RANGE_BOUND_RAISE_MIN, W32Sibling, 10, 0}});
  EXPECT_EQ(High.Min, INT32_MAX);
  Value_SetRawById(W32Sibling, INT32_MIN);
  ValueInfo Low = DescribeWithBounds({{RANGE_BOUND_LOWER_MAX, W32Sibling, -10, 0}});
  EXPECT_EQ(Low.Max, INT32_MIN);
  EXPECT_EQ(Range_AddOffset(INT32_MAX, INT32_MAX), INT32_MAX);
  EXPECT_EQ(Range_AddOffset(INT32_MIN, INT32_MIN), INT32_MIN);
  EXPECT_EQ(Range_AddOffset(-5, 3), -2);
}

TEST_F(RangeTest, BlockedCandidateAndUnavailableSibling) {
  Value_SetRawById(I16Sibling, 300);
  // The blocked number is setting plus offset, here 300 + 0, and only a candidate equal to it is
  // marked; 301 passes.
  EXPECT_EQ(DescribeWithBounds({{RANGE_BOUND_BLOCK_EQUAL, I16Sibling, 0, 0}}, 300).CandidateBlocked, 1);
  EXPECT_EQ(DescribeWithBounds({{RANGE_BOUND_BLOCK_EQUAL, I16Sibling, 0, 0}}, 301).CandidateBlocked, 0);
  // A sibling that is not available bounds nothing.
  Value_SetDescribeForTest(I16Sibling, [](ValueId, int32_t, ValueInfo* Info) { Info->DependsOnId = Language; });
  // Language now acts as the dependency of I16Sibling, whose replaced description names it in
  // DependsOnId. At 0 the sibling is unavailable and its 300 is ignored; at 1 the same bound
  // applies.
  Value_SetRawById(Language, 0);
  EXPECT_EQ(DescribeWithBounds({{RANGE_BOUND_LOWER_MAX, I16Sibling, 0, 0}}).Max, 1000);
  Value_SetRawById(Language, 1);
  EXPECT_EQ(DescribeWithBounds({{RANGE_BOUND_LOWER_MAX, I16Sibling, 0, 0}}).Max, 300);
}

// The alias reads 0 although the copy it follows holds 215, so a bound on a temperature has to
// name the copy. Modul1 and an unknown id also read 0, which a caller cannot tell from a stored 0.
TEST_F(RangeTest, SiblingsAreReadWithoutTheirAlias) {
  Value_SetRawById(SensorS1WertC, 215);
  EXPECT_EQ(Range_ReadSibling(SensorS1Wert), 0);
  EXPECT_EQ(Range_ReadSibling(SensorS1WertC), 215);
  EXPECT_EQ(Range_ReadSibling(Modul1), 0);
  EXPECT_EQ(Range_ReadSibling(NoSuchId), 0);
  Value_SetRawById(Switch, 1);
  EXPECT_EQ(Range_ReadSibling(Switch), 1);
}

TEST_F(RangeTest, EveryValueHasBothCallbacks) {
  // Value_GetNextId(0) starts the walk and a returned 0 ends it, so 0 cannot be the id of a value.
  // ASSERT stops the test at the first value lacking a callback and prints its name.
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    ASSERT_NE(Value_GetDescribeCallback(D), nullptr) << Value_GetName(Id);
    ASSERT_NE(Value_GetFormatCallback(D), nullptr) << Value_GetName(Id);
  }
}

TEST_F(RangeTest, DefaultsByTypeUntilAValuesOwnRangeExists) {
  struct Case {
    ValueId Id;
    uint16_t Kind;
    // The output reference's 516 is 0x200 | 4. The store rank's 1..0 is an empty range, reported
    // as it is: Min may lie above Max, and code using a range has to cope with that.
    int32_t Min, Max;
    uint16_t Selector;
  } Cases[] = {
      // Values whose family has no description here yet: the type's whole range.
      {Value_FindIdByName("Anlage_WTUmwaelzpumpe_ARelais_OutputValue"), 136, 0, 255, 0},
      {Bedienercode, 136, 0, 9999, 0},  // four digits, a range of its own
      {Rc1Bestueckung1, 136, 0, 65535, 0},
      {Value_FindIdByName("Anlage_Wf1_Funktionsblock_Status_Mindestausschaltzeit_dtCountdown"), 136, INT32_MIN,
       INT32_MAX, 0},
      // Values whose family has its description: that, not the type's.
      {AutoSommerWinterzeit, 39, 0, 1, 0},  // a switch
      {Value_FindIdByName("Anlage_Wf1_Aktiviert_SensorSchalter_Nr"), 192, 0, 70, 0},  // a switch input
      {Value_FindIdByName("Solar_Wf1_CsBypass_SensorEinstrahlung_Nr"), 171, 0, 70, 0},
      // An output reference: relay | 0x100 or signal output | 0x200, up to output 4.
      {Value_FindIdByName("Anlage_Wf1_Bezugsrelais1_Nr"), 152, 0, 516, 0},
      {Value_FindIdByName("Wmz1_Bezugsrelais1_Nr"), 148, 0, 46, 0},
      {RelaisR1MinDrehzahl, 136, 20, 100, 0},
      // A store rank from 1 up to the stores of the plant: none before the
      // controller hands its environment over.
      {Value_FindIdByName("Solar_Sp1_Vorrang"), 136, 1, 0, 0},
      {NetzwerkVossaUpdateState, 134, 0, 3, 0},
      {Bedienercode, 136, 0, 9999, 0},
      {SystemdatumUndZeit, 267, 0, 0, 0},
      {Modul1, 132, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    ValueInfo Info{};
    Value_GetInfoById(C.Id, 0, &Info);
    EXPECT_EQ(Info.Kind, C.Kind) << C.Id;
    EXPECT_EQ(Info.Min, C.Min) << C.Id;
    EXPECT_EQ(Info.Max, C.Max) << C.Id;
  }
  // An alias is described through the copy it follows; unfollowed it has its
  // kind and selector.
  ValueInfo Info{};
  // Calls Value_GetInfo with the alias's own descriptor, which leaves the alias unfollowed and
  // shows the same kind and selector pair as the kind table: 253 with 78, and 138 with 80 below.
  Value_GetInfo(SensorS1Wert, Value_FindDescriptor(SensorS1Wert), 0, &Info, 0);
  EXPECT_EQ(Info.Kind, 253);
  EXPECT_EQ(Info.UnitSelectorId, 78);
  // Cleared so that kind 253 and selector 78 from the temperature alias cannot carry over into the
  // pressure checks.
  Info = {};
  Value_GetInfo(DruckS21Wert, Value_FindDescriptor(DruckS21Wert), 0, &Info, 0);
  EXPECT_EQ(Info.Kind, 138);
  EXPECT_EQ(Info.UnitSelectorId, 80);
}

}  // namespace
}  // namespace valuetest
