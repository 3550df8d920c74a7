// Value access by id: typed reads and writes, unit aliases, notified writes
// and their order, availability, rounding to the step grid and limiting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/value_fixture.h"
#include "ranges/value_hooks.h"
#include "values/test_support.h"

namespace valuetest {
namespace {

// Descriptions a test gives values: limits, step, blocked candidates, a
// depends-on id and a change routine, per id.
struct Script {
  ValueId Id;
  uint16_t Kind;
  int32_t NominalMin, NominalMax, Min, Max, Step;
  std::vector<int32_t> Blocked;
  ValueId DependsOn;
  ValueChangeRoutine OnChange;
};
std::vector<Script> Scripts;
int DescribeCalls = 0;

void DescribeScripted(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  ++DescribeCalls;
  for (const Script& S : Scripts) {
    if (S.Id != Id) continue;
    Info->Kind = S.Kind;
    ValueInfo_SetMin(Info, S.NominalMin);
    ValueInfo_SetMax(Info, S.NominalMax);
    ValueInfo_RaiseMin(Info, S.Min, 1, 0);
    ValueInfo_LowerMax(Info, S.Max, 1, 0);
    Info->Step = S.Step;
    Info->StageIncrement = Info->Stage == 0 ? S.Step : 0;
    for (int32_t B : S.Blocked) {
      if (B == Candidate) Info->CandidateBlocked = 1;
    }
    Info->DependsOnId = S.DependsOn;
    Info->OnChange = S.OnChange;
  }
}

void Describe(Script S) {
  Scripts.push_back(S);
  Value_SetDescribeForTest(S.Id, DescribeScripted);
}

// What the notified write and the set hook saw, in order.
struct Event {
  std::string What;
  ValueId Id;
  int32_t Old;
  int32_t New;
  int32_t Stored;
};
std::vector<Event> Events;

void RecordChange(ValueId Id, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  Events.push_back({"change", Id, static_cast<int32_t>(Old), static_cast<int32_t>(New), Value_GetById(Id)});
}

void RecordSet(ValueId Id, const ValueDescriptor* D, int32_t Value) {
  Events.push_back({"set", Id, 0, Value, Value_GetById(Id)});
  Value_DefaultSetHook(Id, D, Value);
}

int32_t ComputedAsked = 0;
int32_t RecordGet(ValueId Id, const ValueDescriptor* D) {
  ComputedAsked = Id;
  return Value_GetComputed(Id, D);
}

const ValueHooks RecordingHooks = {
    Value_ControllerHooks.Describe,
    RecordGet,
    Value_ControllerHooks.Format,
    RecordSet,
    Value_ControllerHooks.Environment,
};

class ValueAccessTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    Scripts.clear();
    Events.clear();
    ComputedAsked = 0;
  }
};

TEST_F(ValueAccessTest, WritesAndReadsByType) {
  struct Case {
    ValueId Id;
    int32_t Written;
    int32_t Read;
  } Cases[] = {
      {InbetriebnahmeAbgeschlossen, 5, 1},  // a bit stores 1 for any nonzero value
      {InbetriebnahmeAbgeschlossen, 2, 1},
      {InbetriebnahmeAbgeschlossen, 0, 0},
      {RelaisR1MinDrehzahl, 300, 44},       // signed 8 bits: the low byte
      {RelaisR1MinDrehzahl, -1, -1},
      {Language, 255, 255},                 // unsigned 8 bits
      {Language, 256, 0},
      {Bedienercode, 70000, 4464},          // signed 16 bits: the low half
      {Bedienercode, -5, -5},
      {Rc1Bestueckung1, -1, 65535},         // unsigned 16 bits
      {Systemdatum, -2, -2},                // 32 bits read as signed
      {Modul1, 5, 0},                       // a group node has no variable
      {VadoVersionsnummer, 5, 0},           // byte blocks read 0 typed
  };
  for (const Case& C : Cases) {
    Value_SetRawById(C.Id, C.Written);
    EXPECT_EQ(Value_GetById(C.Id), C.Read) << C.Id << " raw " << C.Written;
    Value_SetById(C.Id, C.Written);
    EXPECT_EQ(Value_GetById(C.Id), C.Read) << C.Id << " set " << C.Written;
  }
}

TEST_F(ValueAccessTest, BitWriteLeavesTheOtherBitsOfItsByte) {
  uint8_t Before = *ValueTable_UnitSettingsByte;
  Value_SetById(InbetriebnahmeAbgeschlossen, 5);
  EXPECT_EQ(*ValueTable_UnitSettingsByte, Before | 0x40);
  Value_SetById(InbetriebnahmeAbgeschlossen, 0);
  EXPECT_EQ(*ValueTable_UnitSettingsByte, Before & ~0x40);
}

TEST_F(ValueAccessTest, AliasReadsTheCopyItsSelectorPicks) {
  Value_SetRawById(SensorS1WertC, 200);
  Value_SetRawById(SensorS1WertF, 680);
  SetUnitBit(UNIT_BIT_TEMPERATURE, false);
  EXPECT_EQ(Value_GetById(SensorS1Wert), 200);
  SetUnitBit(UNIT_BIT_TEMPERATURE, true);
  EXPECT_EQ(Value_GetById(SensorS1Wert), 680);
  // Without following, an alias has no variable of its own.
  EXPECT_EQ(Value_Get(SensorS1Wert, Value_FindDescriptor(SensorS1Wert), 0), 0);
}

TEST_F(ValueAccessTest, AliasWriteFillsBothCopiesConverted) {
  struct Case {
    ValueId Alias;
    int Bit;
    bool Imperial;
    int32_t Written;
    int32_t Metric;
    int32_t Other;
  } Cases[] = {
      {SensorS1Wert, UNIT_BIT_TEMPERATURE, false, 200, 200, 680},    // 20.0 degC is 68.0 degF
      {SensorS1Wert, UNIT_BIT_TEMPERATURE, true, 680, 200, 680},
      {SensorS1Wert, UNIT_BIT_TEMPERATURE, false, -400, -400, -400}, // -40 is -40 in both
      {SensorS1Wert, UNIT_BIT_TEMPERATURE, false, 8888, 8888, 8888}, // open circuit: no conversion
      {SensorS1Wert, UNIT_BIT_TEMPERATURE, true, -8001, -8001, -8001},
      {SensorS1Offset, UNIT_BIT_TEMPERATURE, false, 50, 50, 100},    // 5.0 K is 10.0 R
      {SensorS1Offset, UNIT_BIT_TEMPERATURE, true, 100, 50, 100},
      {DruckS21Wert, UNIT_BIT_PRESSURE, false, 100, 100, 145},       // 1.00 bar is 14.5 psi
      {DruckS21Wert, UNIT_BIT_PRESSURE, true, 145, 100, 145},
      {DruckS21Wert, UNIT_BIT_PRESSURE, false, 9999, 9999, 9999},    // no reading: both as given
      {FlowS16Wert, UNIT_BIT_FLOW, false, 1000, 1000, 264},          // l/h to gal/h
      {FlowS16Wert, UNIT_BIT_FLOW, true, 264, 999, 264},
  };
  for (const Case& C : Cases) {
    SetUnitBit(C.Bit, C.Imperial);
    Value_SetById(C.Alias, C.Written);
    EXPECT_EQ(Value_GetById(static_cast<ValueId>(C.Alias + 1)), C.Metric) << C.Alias << " " << C.Written;
    EXPECT_EQ(Value_GetById(static_cast<ValueId>(C.Alias + 2)), C.Other) << C.Alias << " " << C.Written;
    EXPECT_EQ(Value_GetById(C.Alias), C.Imperial ? C.Other : C.Metric);
  }
}

TEST_F(ValueAccessTest, RawWriteOfAnAliasChangesNeitherCopy) {
  Value_SetRawById(SensorS1OffsetK, 7);
  Value_SetRawById(SensorS1OffsetR, 14);
  Value_SetRawById(SensorS1Offset, 50);
  EXPECT_EQ(Value_GetById(SensorS1OffsetK), 7);
  EXPECT_EQ(Value_GetById(SensorS1OffsetR), 14);
}

TEST_F(ValueAccessTest, ConvertedCopyIsRoundedOntoItsStepGridAndKeptWhenNothingFits) {
  // The degF copy on a grid of 5 from 0: 68.3 degF rounds to 68.5.
  Describe({SensorS1WertF, 136, 0, 3000, 0, 3000, 5, {}, 0, nullptr});
  Value_SetById(SensorS1Wert, 202);  // 20.2 degC = 68.36 degF
  EXPECT_EQ(Value_GetById(SensorS1WertF), 685);
  // Crossed limits on the degF copy: no value fits, the copy keeps its value.
  Scripts.clear();
  Describe({SensorS1WertF, 136, 0, 3000, 900, 800, 5, {}, 0, nullptr});
  Value_SetById(SensorS1Wert, 300);
  EXPECT_EQ(Value_GetById(SensorS1WertC), 300);
  EXPECT_EQ(Value_GetById(SensorS1WertF), 685);
}

TEST_F(ValueAccessTest, NotifiedWriteShowsTheOldValueBeforeTheSetHook) {
  Value_InstallHooks(&RecordingHooks);
  Describe({AktorAuswahlRelaisNr, 151, 0, 46, 0, 46, 1, {}, 0, RecordChange});
  ASSERT_TRUE(Value_FindDescriptor(AktorAuswahlRelaisNr)->Flags & VALUE_FLAG_NOTIFY);
  Value_SetRawById(AktorAuswahlRelaisNr, 4);
  Value_SetById(AktorAuswahlRelaisNr, 9);
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].What, "change");
  EXPECT_EQ(Events[0].Old, 4);
  EXPECT_EQ(Events[0].New, 9);
  EXPECT_EQ(Events[0].Stored, 9);  // the new value is stored before the routine runs
  EXPECT_EQ(Events[1].What, "set");
  EXPECT_EQ(Events[1].New, 9);

  // A value without the notify flag only stores; the set hook still runs.
  Events.clear();
  Describe({RelaisR1MinDrehzahl, 136, 0, 100, 0, 100, 1, {}, 0, RecordChange});
  Value_SetById(RelaisR1MinDrehzahl, 40);
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].What, "set");
}

TEST_F(ValueAccessTest, ComputedValuesReadThroughTheGetter) {
  Value_InstallHooks(&RecordingHooks);
  Value_SetById(Systemdatum, 123456);
  EXPECT_EQ(Value_GetById(SystemdatumUndZeit), 123456);
  EXPECT_EQ(ComputedAsked, SystemdatumUndZeit);
  EXPECT_EQ(Value_GetById(EinheitenSelector), 0);
}

TEST_F(ValueAccessTest, UnknownIdReadsNoValueAndWritesNothing) {
  ASSERT_EQ(Value_FindDescriptor(NoSuchId), nullptr);
  EXPECT_EQ(Value_GetById(NoSuchId), VALUE_NO_VALUE);
  EXPECT_EQ(Value_GetById(0), VALUE_NO_VALUE);
  uint8_t Before[VALUE_STORE_BLOCK1_SIZE];
  std::memcpy(Before, ValueStoreBlock1, sizeof Before);
  Value_SetById(NoSuchId, 5);
  Value_SetRawById(NoSuchId, 5);
  EXPECT_EQ(std::memcmp(Before, ValueStoreBlock1, sizeof Before), 0);
  // The describe hook leaves the record as it was handed in.
  ValueInfo Info{};
  Info.Kind = 77;
  Info.Max = 9;
  Value_DescribeById(NoSuchId, 0, &Info);
  EXPECT_EQ(Info.Kind, 77);
  EXPECT_EQ(Info.Max, 9);
  Value_GetInfoById(NoSuchId, 0, &Info);
  EXPECT_EQ(Info.Kind, 0);
  EXPECT_EQ(Info.Max, 0);
}

TEST_F(ValueAccessTest, GetInfoByIdClearsAllButTheStage) {
  ValueInfo Info{};
  Info.Stage = 1;
  Info.CandidateBlocked = 3;
  Info.QuantityKey = 5;
  Value_GetInfoById(Language, 0, &Info);
  EXPECT_EQ(Info.Stage, 1);
  EXPECT_EQ(Info.CandidateBlocked, 0);
  EXPECT_EQ(Info.QuantityKey, 0u);
  EXPECT_EQ(Info.StageIncrement, 0);  // a single-stage value has no stage 1
  Info.Stage = 0;
  Value_GetInfoById(Language, 0, &Info);
  EXPECT_EQ(Info.StageIncrement, 1);
}

TEST_F(ValueAccessTest, AvailabilityFollowsTheDependsOnChain) {
  const ValueId A = Bedienercode, B = Language, C = RelaisR1MinDrehzahl;
  EXPECT_EQ(Value_IsActiveById(0, 1), 1u);
  EXPECT_EQ(Value_IsActiveById(A, 1), 1u);
  Describe({A, 136, 0, 100, 0, 100, 1, {}, B, nullptr});
  Describe({B, 136, 0, 100, 0, 100, 1, {}, C, nullptr});
  Value_SetById(B, 1);
  Value_SetById(C, 0);
  EXPECT_EQ(Value_IsActiveById(A, 0), 1u);  // one link: B is nonzero
  EXPECT_EQ(Value_IsActiveById(A, 1), 0u);  // the chain reaches C = 0
  Value_SetById(B, 0);
  EXPECT_EQ(Value_IsActiveById(A, 0), 0u);
  // A chain that runs round in a loop ends.
  Value_SetById(B, 1);
  Value_SetById(C, 1);
  Describe({C, 136, 0, 100, 0, 100, 1, {}, A, nullptr});
  Value_SetById(A, 1);
  EXPECT_EQ(Value_IsActiveById(A, 1), 1u);
}

TEST_F(ValueAccessTest, RoundToStep) {
  const ValueId V = Bedienercode;
  struct Case {
    int32_t NominalMin, Min, Max, Step;
    std::vector<int32_t> Blocked;
    double X;
    uint32_t Mode;
    int32_t Result;
  } Cases[] = {
      {-1, -1, 1439, 15, {}, 8, 0, 14},          // q = 0.6 rounds up to n = 1
      {-1, -1, 1439, 15, {}, 8, 1, 14},
      {0, 0, 100, 0, {}, 7.4, 0, 7},             // a step below 1 counts as 1
      {0, 0, 100, 10, {}, 250, 0, 250},          // mode 0 ignores the limits
      {0, 0, 100, 10, {}, 250, 1, 100},          // mode 1 brings the value inside
      {0, 20, 100, 10, {}, 3, 1, 20},
      {-1, -1, 1439, 15, {14}, 8, 1, -1},        // rounded up: passes on downward
      {-1, -1, 1439, 15, {14}, 20, 1, 29},       // rounded down: passes on upward
      {0, 0, 30, 15, {15, 30}, 30, 1, 0},        // turns round at the limit
      {0, 50, 40, 10, {}, 45, 1, 50},            // crossed limits: the grid value
      {0, 0, 30, 15, {0, 15, 30}, 20, 1, 15},    // every candidate blocked: the grid value
  };
  for (const Case& C : Cases) {
    Scripts.clear();
    Describe({V, 136, C.NominalMin, 10000, C.Min, C.Max, C.Step, C.Blocked, 0, nullptr});
    EXPECT_EQ(Value_RoundToStep(V, C.X, C.Mode), C.Result) << C.X << " step " << C.Step;
  }
  // With every candidate blocked the search gives up once it has walked the
  // range both ways, not after a thousand tries.
  DescribeCalls = 0;
  int32_t Found = 12345;
  EXPECT_EQ(Value_SearchStep(V, 20, &Found), 0);
  EXPECT_EQ(Found, 12345);
  EXPECT_LT(DescribeCalls, 20);
}

TEST_F(ValueAccessTest, LimitAndClampBringTheStoredValueIntoItsLimits) {
  const ValueId V = Bedienercode;
  struct Case {
    int32_t Min, Max;
    int32_t Stored;
    uint32_t Snap;
    int32_t After;
  } Cases[] = {
      {10, 100, 5, 0, 10},
      {10, 100, 200, 0, 100},
      {10, 100, 37, 0, 37},
      {10, 100, 37, 1, 35},    // onto the grid 10, 15, 20, ...
      {10, 100, 38, 1, 40},
      {50, 40, 45, 1, 45},     // crossed limits: left unchanged
      {50, 40, 100, 0, 100},
      {50, 40, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    Scripts.clear();
    Describe({V, 136, 10, 100, C.Min, C.Max, 5, {}, 0, nullptr});
    Value_SetRawById(V, C.Stored);
    if (C.Snap) {
      Value_ClampById(V, 1);
    } else {
      Value_LimitById(V);
    }
    EXPECT_EQ(Value_GetById(V), C.After) << C.Min << ".." << C.Max << " " << C.Stored;
  }
}

TEST_F(ValueAccessTest, ClampWithEveryGridCandidateBlockedLeavesTheValue) {
  Describe({Bedienercode, 136, 0, 30, 0, 30, 15, {0, 15, 30}, 0, nullptr});
  Value_SetRawById(Bedienercode, 7);
  Value_ClampById(Bedienercode, 1);
  EXPECT_EQ(Value_GetById(Bedienercode), 7);
}

}  // namespace
}  // namespace valuetest
