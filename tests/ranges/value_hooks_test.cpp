// The application's value hooks: computed values by kind, the copies a group
// node writes, the change routines and the hand-written describe callbacks.
#include <gtest/gtest.h>

#include <utility>

#include "values/value_fixture.h"
#include "ranges/value_hooks.h"
#include "ranges/range_contract.h"
#include "values/text_line.h"
#include "values/test_support.h"

namespace valuetest {
namespace {

// The kind that the fake description reports. It keeps its value between calls and tests, so it
// has to be set before each use of the descriptors below.
uint16_t FakeKind = 0;
void DescribeFakeKind(ValueId, int32_t, ValueInfo* Info) { Info->Kind = FakeKind; }

// A value without a variable whose describe callback gives FakeKind.
const ValueDescriptor Computed = {{ValueTarget::None}, VALUE_TYPE_COMPUTED, 0, TestDescribeSlot(DescribeFakeKind),
                                   TestFormatSlot(Format_Leer)};
// Passed in place of the descriptor from the table: the test chooses the kind freely while the
// ids, and so the variables written, are real ones.
const ValueDescriptor Group = {{ValueTarget::None}, VALUE_TYPE_GROUP, 0, TestDescribeSlot(DescribeFakeKind),
                                TestFormatSlot(Format_Leer)};

int32_t Computed_(uint16_t Kind, ValueId Id) {
  // Must come before the read, because the kind is fetched through the describe callback during
  // Value_GetComputed.
  FakeKind = Kind;
  return Value_GetComputed(Id, &Computed);
}

// A narrow range of 10..100, so that a stored 500 shows whether a routine has limited the value.
void DescribeLimit10To100(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(VALUE_KIND_PLAIN_NUMBER, Info);
  ValueInfo_SetMin(Info, 10);
  ValueInfo_SetMax(Info, 100);
}

void DescribeEinheitenSelector(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(259, Info);
  // Without this entry a set of the selector would find no routine to run in the tests that use
  // this description.
  Info->OnChange = Value_OnChangeEinheitenSelector;
}

class ValueHooksTest : public ValueTest {};

TEST_F(ValueHooksTest, ComputedReadingsFollowTheObjectNumberBelowThem) {
  // The number sits 2, 3 or 4 ids below the computed value: the minimum
  // speed of relay 1 (2491) serves as that number for the ids 2493..2495.
  const ValueId Below2 = 2493, Below3 = 2494, Below4 = 2495;
  // The stored readings all differ, so a result also tells which variable it came from. Celsius
  // and Fahrenheit, or litres and gallons, need not match exactly.
  Value_SetRawById(SensorS1WertC, 215);
  Value_SetRawById(SensorS1WertF, 707);
  Value_SetRawById(FlowS16WertLpH, 1200);
  Value_SetRawById(FlowS16WertGpH, 317);
  Value_SetRawById(736, 5000);   // SensorVolumenstrom_Regler_S16_TotalWert_L
  Value_SetRawById(737, 1321);   // .._G
  Value_SetRawById(962, 1);      // SensorSchalter_Regler_S1_Wert
  Value_SetRawById(856, 850);    // SensorEinstrahlung_Regler_S20_Wert
  Value_SetRawById(DruckS21WertBar, 150);
  Value_SetRawById(DruckS21WertPsi, 218);
  Value_SetRawById(1097, -3);    // SensorLuftfeuchtigkeit_Regler_S21_Wert
  // Number is the object number placed below the computed value, Read the expected result. A
  // number outside the sensors, such as 0 or 79, gives VALUE_NO_VALUE, and so does an input that
  // has no reading of the kind asked for.
  struct Case {
    uint16_t Kind;
    ValueId Id;
    int32_t Number;
    bool Imperial;
    int32_t Read;
  } Cases[] = {
      {VALUE_KIND_TEMPERATURE_READING, Below2, 1, false, 215},
      {VALUE_KIND_TEMPERATURE_READING, Below2, 1, true, 707},
      {VALUE_KIND_HUMIDITY_TEMPERATURE_READING, Below2, 1, false, 215},
      {VALUE_KIND_TEMPERATURE_READING, Below2, 0, false, VALUE_NO_VALUE},
      {VALUE_KIND_TEMPERATURE_READING, Below2, 79, false, VALUE_NO_VALUE},
      {VALUE_KIND_FLOW_READING, Below2, 16, false, 1200},
      {VALUE_KIND_FLOW_READING, Below2, 16, true, 317},
      {VALUE_KIND_FLOW_READING, Below2, 1, false, VALUE_NO_VALUE},  // no flow input
      {VALUE_KIND_FLOW_OR_NONE_READING, Below2, 16, false, 1200},
      {VALUE_KIND_FLOW_OR_NONE_READING, Below2, 2, false, VALUE_NO_VALUE},
      {VALUE_KIND_FLOW_TOTAL_READING, Below3, 16, false, 5000},
      {VALUE_KIND_FLOW_TOTAL_READING, Below3, 16, true, 1321},
      {VALUE_KIND_SWITCH_READING, Below2, 1, false, 1},
      {VALUE_KIND_SWITCH_OR_NONE_READING, Below4, 1, false, 1},
      {VALUE_KIND_SWITCH_OR_NONE_READING, Below4, 20, false, VALUE_NO_VALUE},
      {VALUE_KIND_IRRADIATION_READING, Below2, 20, false, 850},
      {VALUE_KIND_PRESSURE_READING, Below2, 21, false, 150},
      {VALUE_KIND_PRESSURE_READING, Below2, 21, true, 218},
      {VALUE_KIND_HUMIDITY_READING, Below3, 21, false, -3},
      {VALUE_KIND_ACTOR_REQUEST, Below2, 1, false, VALUE_NO_VALUE},
  };
  for (const Case& C : Cases) {
    // The three unit bits change together, so a row need not say which one its kind follows. They
    // are written for metric rows too, because the previous row's bits would otherwise remain.
    SetUnitBit(UNIT_BIT_TEMPERATURE, C.Imperial);
    SetUnitBit(UNIT_BIT_FLOW, C.Imperial);
    SetUnitBit(UNIT_BIT_PRESSURE, C.Imperial);
    // Written raw, so that numbers outside the setting's range reach the reading unchanged.
    Value_SetRawById(RelaisR1MinDrehzahl, C.Number);
    EXPECT_EQ(Computed_(C.Kind, C.Id), C.Read) << "kind " << C.Kind << " number " << C.Number;
  }
}

// While the lock is held, a reading gives the same VALUE_NO_VALUE as a missing sensor, so a caller
// cannot tell the two apart. The sensor number follows from the id alone and stays available.
// After the release the same call gives 215 again.
TEST_F(ValueHooksTest, ObjectReadingsWaitForTheSettingsLock) {
  Value_SetRawById(SensorS1WertC, 215);
  Value_SetRawById(RelaisR1MinDrehzahl, 1);
  uint8_t Handle = 0;
  Settings_TakeWriteLock(&Handle);
  EXPECT_EQ(Computed_(VALUE_KIND_TEMPERATURE_READING, 2493), VALUE_NO_VALUE);
  EXPECT_EQ(Computed_(VALUE_KIND_SENSOR_NUMBER, 284), 1);  // no object record read
  Settings_ReleaseWriteLock(&Handle);
  EXPECT_EQ(Computed_(VALUE_KIND_TEMPERATURE_READING, 2493), 215);
}

TEST_F(ValueHooksTest, OutputReferenceReadsTheRelayOrOutputLevel) {
  // The reference sits 3 ids below: Bedienercode (71) for id 74.
  Value_SetRawById(2504, 55);  // Relais_Regler_R2_Wert
  Value_SetRawById(3135, -7);  // Ausgang_Regler_A1_Wert
  // The high byte of the reference chooses the kind of object, the low byte its number: 0 and 1
  // mean a relay, 2 an output. 0x0102 is relay 2 and reads 55, 0x0201 is output 1 and reads -7. An
  // unknown kind (0x0305) or a number too high (relay 71 in 0x0147, output 5 in 0x0205) reads 0,
  // not VALUE_NO_VALUE.
  struct Case {
    int32_t Reference;
    int32_t Read;
  } Cases[] = {
      {0x0002, 55}, {0x0102, 55}, {0x0201, -7}, {0x0305, 0}, {0x0147, 0}, {0x0205, 0},
  };
  for (const Case& C : Cases) {
    Value_SetRawById(Bedienercode, C.Reference);
    EXPECT_EQ(Computed_(VALUE_KIND_OUTPUT_REFERENCE_VALUE, 74), C.Read) << C.Reference;
  }
}

TEST_F(ValueHooksTest, NumbersOfTheObjectBlocksAndFixedReadings) {
  // Object numbers come from the position of the id in its block: sensors are 17 ids apart (284,
  // 301), relays 14 and outputs 15, so 2487 + 14 is relay 2. An id outside the sensor block gives
  // 0. A plain number is known for certain ids and otherwise gives VALUE_NO_VALUE.
  struct Case {
    uint16_t Kind;
    ValueId Id;
    int32_t Read;
  } Cases[] = {
      {VALUE_KIND_SENSOR_NUMBER, 284, 1},       // Sensor_Regler_S1_Nr
      {VALUE_KIND_SENSOR_NUMBER, 301, 2},       // Sensor_Regler_S2_Nr
      {VALUE_KIND_SENSOR_NUMBER, 100, 0},
      {VALUE_KIND_RELAY_NUMBER, 2487, 1},       // Relais_Regler_R1_Nr
      {VALUE_KIND_RELAY_NUMBER, 2487 + 14, 2},
      {VALUE_KIND_OUTPUT_NUMBER, 3132, 1},      // Ausgang_Regler_A1_Nr
      {VALUE_KIND_OUTPUT_NUMBER, 3132 + 15, 2},
      {VALUE_KIND_VOLUME_DISPLAY, 100, 0},
      {VALUE_KIND_HEAT_DISPLAY, 100, 0},
      {VALUE_KIND_HEAT_CARRY, 100, 0},
      {VALUE_KIND_PULSE_CARRY, 100, 0},
      {VALUE_KIND_PLAIN_NUMBER, EinheitenSelector, 0},
      {VALUE_KIND_PLAIN_NUMBER, 2, 0},
      {VALUE_KIND_PLAIN_NUMBER, 19962, 0},
      {VALUE_KIND_PLAIN_NUMBER, Bedienercode, VALUE_NO_VALUE},
  };
  for (const Case& C : Cases) EXPECT_EQ(Computed_(C.Kind, C.Id), C.Read) << C.Kind << " " << C.Id;
  Value_SetById(Systemdatum, 777);
  // The combined value has nothing stored of its own here; it follows what was set for
  // Systemdatum.
  EXPECT_EQ(Computed_(VALUE_KIND_PLAIN_NUMBER, SystemdatumUndZeit), 777);
}

// The kind decides what a group node does with its two copies. A heat quantity goes into the first
// and clears the second, a heat volume goes into the first and leaves the second alone, and a
// plain number writes neither.
TEST_F(ValueHooksTest, GroupNodesOfHeatQuantitiesWriteTheirCopies) {
  Value_SetRawById(SensorS1WertC, 1);
  Value_SetRawById(SensorS1WertF, 2);
  FakeKind = VALUE_KIND_HEAT_QUANTITY;
  Value_SetUnitVariants(nullptr, SensorS1Wert, &Group, 300);
  EXPECT_EQ(Value_GetById(SensorS1WertC), 300);
  EXPECT_EQ(Value_GetById(SensorS1WertF), 0);
  // The first call cleared this copy. It gets a value again, so that left alone (2) and cleared
  // (0) can be told apart.
  Value_SetRawById(SensorS1WertF, 2);
  FakeKind = VALUE_KIND_HEAT_VOLUME;
  Value_SetUnitVariants(nullptr, SensorS1Wert, &Group, 400);
  EXPECT_EQ(Value_GetById(SensorS1WertC), 400);
  EXPECT_EQ(Value_GetById(SensorS1WertF), 2);
  FakeKind = VALUE_KIND_PLAIN_NUMBER;
  Value_SetUnitVariants(nullptr, SensorS1Wert, &Group, 500);
  // Still the 400 of the previous call: the 500 was not written.
  EXPECT_EQ(Value_GetById(SensorS1WertC), 400);
}

TEST_F(ValueHooksTest, LanguageSwitchesTheMenuLanguage) {
  // Starting with a language other than the first makes the later fall back to 0 visible as a
  // change.
  Value_SetById(Language, 16);
  EXPECT_EQ(Menu_GetLanguage(), 16);
  Value_SetById(Language, 200);  // out of range: the first language
  EXPECT_EQ(Menu_GetLanguage(), 0);
  Value_SetRawById(Language, 5);
  EXPECT_EQ(Menu_GetLanguage(), 0);  // a raw write is no set
}

TEST_F(ValueHooksTest, EinheitenSelectorSwitchesAllUnitsAndSavesTheChoice) {
  Value_SetDescribeForTest(EinheitenSelector, DescribeEinheitenSelector);
  *ValueTable_UnitSettingsByte = 0x61;  // clock rule, power selector, commissioning
  // The value 1 sets the unit bits 0x1E and clears 0x20; bits 0x01 and 0x40 are kept. So 0x61
  // becomes 0x40 + 0x1E + 0x01 = 0x5F.
  Value_SetById(EinheitenSelector, 1);
  EXPECT_EQ(*ValueTable_UnitSettingsByte, 0x5F);
  // The selector keeps no choice of its own and reads 0; the result is found in the unit bits.
  EXPECT_EQ(Value_GetById(EinheitenSelector), 0);
  // Saved like any other setting, not only refreshed in memory.
  EXPECT_EQ(SaveRequests(1), 1u);
  Value_SetById(EinheitenSelector, 2);  // bit 0 decides
  // The unit bits 0x1E are cleared and 0x01 and 0x40 remain. Bit 0x20 was cleared by the first set
  // and does not come back.
  EXPECT_EQ(*ValueTable_UnitSettingsByte, 0x41);
  EXPECT_EQ(SaveRequests(1), 2u);
}

TEST_F(ValueHooksTest, AllRelaysManualSetsBothHeatingRequestsAndSavesIt) {
  const ValueId Requests[] = {Value_FindIdByName("Heizung_RelaisAnforderung1_Handbetrieb"),
                              Value_FindIdByName("Heizung_RelaisAnforderung2_Handbetrieb")};
  const ValueId All = Value_FindIdByName("Relais_Alle_Handbetrieb");
  // A name not found would give id 0, and the writes below would then go to the wrong value.
  for (ValueId Request : Requests) ASSERT_NE(Request, 0);
  // Switching on (1) writes mode 2, switching off (0) writes mode 0.
  for (const auto& [Set, Mode] : {std::pair{1, 2}, std::pair{0, 0}}) {
    SCOPED_TRACE(Set);
    // Mode 4 is neither result, so both passes must really write the requests, including the one
    // whose result is 0.
    for (ValueId Request : Requests) Value_SetRawById(Request, 4);
    const uint32_t SavesBefore = SaveRequests(1);
    Value_SetById(All, Set);
    for (ValueId Request : Requests) EXPECT_EQ(Value_GetById(Request), Mode);
    EXPECT_GT(SaveRequests(1), SavesBefore);
  }
}

TEST_F(ValueHooksTest, ChangeRoutinesRunFromTheTable) {
  // EinheitenSelector's own description installs its change routine.
  *ValueTable_UnitSettingsByte = 0x20;
  // No test description is installed here, so the routine must come from the table. 0x20 is
  // cleared and the unit bits 0x1E are set.
  Value_SetById(EinheitenSelector, 1);
  EXPECT_EQ(*ValueTable_UnitSettingsByte, 0x1E);
  EXPECT_EQ(Value_GetById(EinheitenSelector), 0);
  // Switching a disinfection abort on limits the abort time that follows it.
  const ValueId Abort = Value_FindIdByName("Heizung_Wf5_ThDesinfektion_OAbbruch");
  ASSERT_NE(Abort, 0);
  // The abort time has the id right after the abort option. With the range 10..100 its stored 500
  // is too high and is cut to 100 when the option goes from 0 to 1.
  Value_SetDescribeForTest(static_cast<ValueId>(Abort + 1), DescribeLimit10To100);
  Value_SetRawById(static_cast<ValueId>(Abort + 1), 500);
  Value_SetById(Abort, 1);
  EXPECT_EQ(Value_GetById(static_cast<ValueId>(Abort + 1)), 100);
  Value_SetRawById(static_cast<ValueId>(Abort + 1), 500);
  // The set leaves the option at 1, so no limiting takes place and the out-of-range 500 remains.
  Value_SetById(Abort, 1);  // 1 to 1: nothing
  EXPECT_EQ(Value_GetById(static_cast<ValueId>(Abort + 1)), 500);
}

TEST_F(ValueHooksTest, DisinfectionAbortLimitsTheNextValueOnlyWhenSwitchedOn) {
  // The routine is called directly with Language as the changed id, and the value after it,
  // Bedienercode, is the one limited. Any neighbouring pair would do, since the routine goes by
  // the id.
  Value_SetDescribeForTest(Bedienercode, DescribeLimit10To100);
  struct Case {
    // Of the four transitions only 0 to 1 limits the next value; the other three leave the 500
    // standing.
    uint32_t Old, New;
    int32_t After;
  } Cases[] = {{0, 1, 100}, {1, 0, 500}, {1, 1, 500}, {0, 0, 500}};
  for (const Case& C : Cases) {
    // Restored for each case, because the first one cuts the value to 100.
    Value_SetRawById(Bedienercode, 500);
    Value_OnChangeThDesinfektionAbbruch(Language, nullptr, C.Old, C.New);
    EXPECT_EQ(Value_GetById(Bedienercode), C.After) << C.Old << " -> " << C.New;
  }
}

TEST_F(ValueHooksTest, ManualModesBlockSpeedControlWhereTheSlotHasNone) {
  struct Case {
    ValueId Mode;
    // The option in the same relay or output slot that says whether speed control is available: id
    // 2494 for relay 1, id 3141 for output 1.
    ValueId SpeedOption;
    bool Speed;
    int32_t Candidate;
    // Without speed control the modes 1 and 3 are blocked on the relay and mode 3 on the output,
    // while 2 or 4 stay open. With it, the same candidates are open.
    int32_t Blocked;
  } Cases[] = {
      {RelaisR1Handbetrieb, 2494, false, 1, 1}, {RelaisR1Handbetrieb, 2494, false, 3, 1},
      {RelaisR1Handbetrieb, 2494, false, 2, 0}, {RelaisR1Handbetrieb, 2494, true, 1, 0},
      {AusgangA1Handbetrieb, 3141, false, 3, 1}, {AusgangA1Handbetrieb, 3141, true, 3, 0},
      {AusgangA1Handbetrieb, 3141, false, 4, 0},
  };
  for (const Case& C : Cases) {
    Value_SetRawById(C.SpeedOption, C.Speed);
    ValueInfo Info{};
    Value_GetInfoById(C.Mode, C.Candidate, &Info);
    EXPECT_EQ(Info.Kind, 70);
    // The range keeps its full width in each case; an unavailable mode is refused through
    // CandidateBlocked, not through a lower maximum.
    EXPECT_EQ(Info.Max, 4);
    EXPECT_EQ(Info.CandidateBlocked, C.Blocked) << C.Mode << " candidate " << C.Candidate;
  }
}

TEST_F(ValueHooksTest, HandWrittenRanges) {
  ValueInfo Info{};
  ValueInfo_DescribeRelaisAnforderungHandbetrieb(1, 0, &Info);
  // The heating requests offer one mode fewer than the nominal range of the kind, so Max and
  // NominalMax differ.
  EXPECT_EQ(Info.Max, 3);
  EXPECT_EQ(Info.NominalMax, 4);
  Value_GetInfoById(Systemdatum, 0, &Info);
  EXPECT_EQ(Info.Kind, 40);
  EXPECT_EQ(Info.Min, 0);
  EXPECT_EQ(Info.Max, 1609459199);
  Value_GetInfoById(2487, 0, &Info);  // Relais_Regler_R1_Nr
  EXPECT_EQ(Info.Kind, VALUE_KIND_RELAY_NUMBER);
  // The highest relay number is 46 and the highest output number below is 4, which is why the
  // references to relay 71 and output 5 in the earlier test lead nowhere.
  EXPECT_EQ(Info.Max, 46);
  ValueInfo_DescribeAusgangNr(1, 0, &Info);
  EXPECT_EQ(Info.Kind, VALUE_KIND_OUTPUT_NUMBER);
  EXPECT_EQ(Info.Max, 4);
  EXPECT_EQ(Format_Leer(70, 5, 0x0C), 0u);
  EXPECT_EQ(Value_FormatDefault(70, Value_FindDescriptor(70), 5, 0x0C), 0u);
}

}  // namespace
}  // namespace valuetest
