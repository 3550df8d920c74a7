// The hand-written describe callbacks that narrow by siblings or by the
// configured objects of the environment, and the switch of all manual modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ranges/value_callbacks.h"
#include "values/value_fixture.h"
#include "ranges/value_hooks.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "framework/zcc_umgebung.h"
#include "ranges/range_contract.h"
#include "values/test_support.h"

namespace valuetest {
namespace {

// The environment outlives the single test, and the tests share it through TheEnvironment. SetUp
// therefore initialises it again before each test; otherwise counts, slots, relays and sensor
// links from one test would change the limits another expects.
ZccUmgebung Environment;
ZccUmgebung* TheEnvironment() { return &Environment; }

// The entries are positional: the first four are the controller's own hooks, and the last one
// hands out Environment. A callback therefore finds configured objects once a test installs this
// table, and the tests fill Environment directly.
const ValueHooks WithEnvironment = {
    Value_ControllerHooks.Describe, Value_ControllerHooks.Get, Value_ControllerHooks.Format,
    Value_ControllerHooks.Set,      TheEnvironment,
};

// The failed lookup is reported with EXPECT and the id 0 is still returned, because the ASSERT
// macros work only in functions that return void. The message names the missing value.
ValueId Id(const char* Name) {
  ValueId Found = Value_FindIdByName(Name);
  EXPECT_NE(Found, 0) << Name;
  return Found;
}

// A raw write stores the number without running a change routine or limiting it to its range, so a
// test can build up any state without side effects.
void Set(const char* Name, int32_t Value) { Value_SetRawById(Id(Name), Value); }

// A wide base, so that every narrowing shows.
ValueInfo Narrowed(ValueDescribeCallback Narrow, const char* Name, int32_t Candidate = 0, uint32_t Flags = 0) {
  // The flags go in before the callback runs, since it has to see VALUE_INFO_STATIC_ONLY. The kind
  // comes before the wide limits, so -10000..10000 is the base whatever limits the kind brings. A
  // limit still at that value afterwards was left alone by the callback.
  ValueInfo Info{};
  Info.Flags = Flags;
  Range_DescribeKind(136, &Info);
  ValueInfo_SetMin(&Info, -10000);
  ValueInfo_SetMax(&Info, 10000);
  Narrow(Id(Name), Candidate, &Info);
  return Info;
}

class ValueCallbacksTest : public ValueTest {
 protected:
  // The base fixture is set up first, then the environment is emptied.
  void SetUp() override {
    ValueTest::SetUp();
    Zcc_InitialisiereUmgebung(&Environment, 0);
  }
};

// Temperatures are in tenths of a degree, and the two settings must stay 1 K (2 degF) apart. A
// minimum of 150 gives the flow a lower limit of 150 + 10 = 160, or 590 + 20 = 610 in Fahrenheit.
// A flow of 200 gives the minimum an upper limit of 200 - 10 = 190, or 680 - 20 = 660.
TEST_F(ValueCallbacksTest, CoolingFlowAndItsMinimumBoundEachOther) {
  Set("Heizung_Heizkreis3_Kuehlung_TVorlaufMin_C", 150);
  Set("Heizung_Heizkreis3_Kuehlung_TVorlaufMin_F", 590);
  Set("Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf_C", 200);
  Set("Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf_F", 680);
  struct Case {
    ValueDescribeCallback Narrow;
    const char* Value;
    // The unit bit matters for the names without a suffix: with it set, TVorlauf is bounded in
    // Fahrenheit. A name ending in _F is bounded in Fahrenheit even with the bit clear, as the
    // second row shows.
    bool Imperial;
    int32_t Min, Max;
    // The source is the sibling that gave the limit. The flow callback names the _C or _F value
    // even for a name without suffix, while the minimum callback names the suffixless flow for a
    // suffixless minimum.
    const char* Source;
  } Cases[] = {
      {ValueInfo_NarrowKuehlungTVorlauf, "Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf_C", false, 160, 10000,
       "Heizung_Heizkreis3_Kuehlung_TVorlaufMin_C"},
      {ValueInfo_NarrowKuehlungTVorlauf, "Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf_F", false, 610, 10000,
       "Heizung_Heizkreis3_Kuehlung_TVorlaufMin_F"},
      {ValueInfo_NarrowKuehlungTVorlauf, "Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf", true, 610, 10000,
       "Heizung_Heizkreis3_Kuehlung_TVorlaufMin_F"},
      {ValueInfo_NarrowKuehlungTVorlaufMin, "Heizung_Heizkreis3_Kuehlung_TVorlaufMin_C", false, -10000, 190,
       "Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf_C"},
      {ValueInfo_NarrowKuehlungTVorlaufMin, "Heizung_Heizkreis3_Kuehlung_TVorlaufMin", false, -10000, 190,
       "Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf"},
      {ValueInfo_NarrowKuehlungTVorlaufMin, "Heizung_Heizkreis3_Kuehlung_TVorlaufMin_F", true, -10000, 660,
       "Heizung_Heizkreis3_Kuehlung_Kuehlsystem_TVorlauf_F"},
  };
  for (const Case& C : Cases) {
    // The bit stays as the previous row left it, so it is written for metric rows too.
    SetUnitBit(UNIT_BIT_TEMPERATURE, C.Imperial);
    ValueInfo Info = Narrowed(C.Narrow, C.Value);
    EXPECT_EQ(Info.Min, C.Min) << C.Value;
    EXPECT_EQ(Info.Max, C.Max) << C.Value;
    // A row moves one limit only. If its Min differs from the base, the lower limit was narrowed
    // and MinSourceId is checked, otherwise MaxSourceId.
    EXPECT_EQ(C.Min != -10000 ? Info.MinSourceId : Info.MaxSourceId, Id(C.Source)) << C.Value;
    // The circuit's cooling-system option lifts the bound; so does a static
    // description.
    Set("Heizung_Heizkreis3_Kuehlung_Kuehlsystem", 1);
    Info = Narrowed(C.Narrow, C.Value);
    EXPECT_EQ(Info.Min, -10000);
    EXPECT_EQ(Info.Max, 10000);
    // The option goes back to 0 before the static description is asked for. Left at 1 it would
    // lift the bound by itself, and the check would prove nothing about the flag; the next row
    // also needs the bound in force.
    Set("Heizung_Heizkreis3_Kuehlung_Kuehlsystem", 0);
    Info = Narrowed(C.Narrow, C.Value, 0, VALUE_INFO_STATIC_ONLY);
    EXPECT_EQ(Info.Max, 10000);
    EXPECT_EQ(Info.Min, -10000);
  }
}

// The margin between the collector temperatures is 10 K, stored as 100 in Celsius and 180 in
// Fahrenheit. It works both ways: the cooling maximum stays below the emergency temperature, and
// the emergency temperature stays above the cooling maximum.
TEST_F(ValueCallbacksTest, CollectorTemperatures) {
  Set("Solar_Kol1_Tnot_C", 1300);
  Set("Solar_Kol1_Tnot_F", 2660);
  // 1300 - 100 = 1200, and below 2660 - 180 = 2480. The source is the suffixless emergency
  // temperature, although a value with suffix was asked for.
  ValueInfo Cooling = Narrowed(ValueInfo_NarrowKollektorkuehlungTKolMax,
                               "Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C");
  EXPECT_EQ(Cooling.Max, 1200);
  EXPECT_EQ(Cooling.MaxSourceId, Id("Solar_Kol1_Tnot"));
  Cooling = Narrowed(ValueInfo_NarrowKollektorkuehlungTKolMax, "Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_F");
  EXPECT_EQ(Cooling.Max, 2480);

  // The emergency temperature: static 80..200 degC; above the holiday
  // cooling maximum + 10 K only while the holiday function cools.
  Set("Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C", 1250);
  Set("Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_F", 2570);
  // This callback describes the value completely, so it starts from an empty ValueInfo instead of
  // the wide base. The cooling maximum of 1250 is already stored, but the minimum stays at 800
  // until the holiday function's cooling is set to 2.
  ValueInfo Info{};
  ValueInfo_DescribeKolTnot_C(Id("Solar_Kol1_Tnot_C"), 0, &Info);
  EXPECT_EQ(Info.NominalMin, 800);
  EXPECT_EQ(Info.Min, 800);
  EXPECT_EQ(Info.Max, 2000);
  EXPECT_EQ(Info.Step, 10);
  EXPECT_EQ(Info.QuantityKey, QuantityKey_Temperature);
  Set("Solar_Urlaubsfunktion_Kuehlung", 2);
  Info = {};
  ValueInfo_DescribeKolTnot_C(Id("Solar_Kol1_Tnot_C"), 0, &Info);
  // 1250 + 100 = 1350 replaces the static 800. In Fahrenheit 2570 + 180 = 2750 replaces 1760,
  // while NominalMin keeps the static value in both.
  EXPECT_EQ(Info.Min, 1350);
  EXPECT_EQ(Info.MinSourceId, Id("Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax"));
  Info = {};
  ValueInfo_DescribeKolTnot_F(Id("Solar_Kol1_Tnot_F"), 0, &Info);
  EXPECT_EQ(Info.NominalMin, 1760);
  EXPECT_EQ(Info.Min, 2750);
  // Clearing removes the source left by the previous call; without it the check for a source of 0
  // could meet the old id. The flag is set after clearing for the same reason.
  Info = {};
  Info.Flags = VALUE_INFO_STATIC_ONLY;
  ValueInfo_DescribeKolTnot_F(Id("Solar_Kol1_Tnot_F"), 0, &Info);
  EXPECT_EQ(Info.Min, 1760);
  EXPECT_EQ(Info.MinSourceId, 0);

  // Temperature maxima of the solar functions stay below the emergency
  // temperature of every configured field with emergency shut-down.
  Set("Solar_Kol2_Tnot_C", 1100);
  Set("Solar_Kol1_Onot", 1);
  Set("Solar_Kol2_Onot", 1);
  ValueInfo Without = Narrowed(ValueInfo_NarrowUeberwaermeTKolMax, "Solar_Wf1_Ueberwaerme_TKolMax_C");
  EXPECT_EQ(Without.Max, 10000);  // no environment, no configured fields
  Value_InstallHooks(&WithEnvironment);
  Environment.Anwendung.Kollektorfelder = 1;
  // With one field configured, only collector 1 counts: 1300 - 100 = 1200. Collector 2 has the
  // lower emergency temperature and its shut-down switched on, but lies beyond the configured
  // count.
  EXPECT_EQ(Narrowed(ValueInfo_NarrowUeberwaermeTKolMax, "Solar_Wf1_Ueberwaerme_TKolMax_C").Max, 1200);
  Environment.Anwendung.Kollektorfelder = 2;
  ValueInfo Two = Narrowed(ValueInfo_NarrowUeberwaermeTKolMax, "Solar_Wf1_Ueberwaerme_TKolMax_C");
  // Collector 2 now counts and gives 1100 - 100 = 1000, which is lower than 1200. The limit comes
  // from a comparison over several fields, and no source is named for it.
  EXPECT_EQ(Two.Max, 1000);
  EXPECT_EQ(Two.MaxSourceId, 0);
  Set("Solar_Kol2_Onot", 0);
  // Without its emergency shut-down, collector 2 drops out although it is still configured, and
  // the limit returns to the 1200 of collector 1.
  EXPECT_EQ(Narrowed(ValueInfo_NarrowUeberwaermeTKolMax, "Solar_Wf1_Ueberwaerme_TKolMax_C").Max, 1200);
}

// A solar optional function of the class in the slot, as the set-up leaves
// it: the block object and the slot's settings.
void Configure(int32_t Slot, int32_t Number, int32_t Instance) {
  // The slot returned must be the one asked for, because the settings below are written to that
  // slot. A failed ASSERT leaves this helper only; the calling test runs on.
  ASSERT_EQ(Zcc_DefiniereBlockObjekt(&Environment, 2, Number, Slot, Instance), Slot);
  // The function has to appear in both places, as block object and as Type in the settings.
  // Clearing the Type later is enough to make it stop counting.
  Value_SetRawById(Value_IdOf(Slot, Solar_WfWert::Type), Number);
  Value_SetRawById(Value_IdOf(Slot, Solar_WfWert::Nr), Instance);
}

// The emergency temperature stays 10 K (18 degF) above the collector
// maximum of the solar optional functions the plant has: the standby
// function (class 8) while it cools the collectors (variant 2) and each
// excess-heat function (class 12); the raised minimum names no source.
TEST_F(ValueCallbacksTest, TheEmergencyTemperatureStaysAboveTheSolarFunctionsCollectorMaxima) {
  Value_InstallHooks(&WithEnvironment);
  static const ZccBlockKlassenBeschreibung Class = {};
  // The group comes first, then the classes 8 and 12 in it, then the objects that Configure adds.
  // Any failure ends the test here, since the later steps would have nothing to work on.
  ASSERT_EQ(Zcc_DefiniereBlockGruppe(&Environment, 2, 15, 16), 0);
  for (int32_t Number : {8, 12}) ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Environment, 2, Number, 16, &Class), 0);
  Set("Solar_Wf1_Bereitschaft_TKolMax_C", 900);
  Set("Solar_Wf1_Bereitschaft_TKolMax_F", 1940);
  Set("Solar_Wf5_Ueberwaerme_TKolMax_C", 1150);
  Set("Solar_Wf5_Ueberwaerme_TKolMax_F", 2390);
  Set("Solar_Wf9_Ueberwaerme_TKolMax_C", 1200);
  // 2300 is deliberately not the Fahrenheit equivalent of 1200. In Celsius slot 9 is higher than
  // slot 5 (1200 against 1150), in Fahrenheit slot 5 is higher (2390 against 2300), so the test
  // shows that each unit picks its own highest value.
  Set("Solar_Wf9_Ueberwaerme_TKolMax_F", 2300);
  // Each call starts with an empty ValueInfo and also checks that no source is named and that the
  // nominal minimum stays static. The holiday case further down does name a source and therefore
  // cannot use this helper.
  auto Minimum = [](bool Imperial, uint32_t Flags = 0) {
    ValueInfo Info{};
    Info.Flags = Flags;
    if (Imperial) {
      ValueInfo_DescribeKolTnot_F(Id("Solar_Kol2_Tnot_F"), 0, &Info);
    } else {
      ValueInfo_DescribeKolTnot_C(Id("Solar_Kol2_Tnot_C"), 0, &Info);
    }
    EXPECT_EQ(Info.MinSourceId, 0);
    EXPECT_EQ(Info.NominalMin, Imperial ? 1760 : 800);
    return Info.Min;
  };
  // The steps build on one another, so their order matters. Variant 2 gives 900 + 100 = 1000 and
  // 1940 + 180 = 2120. Slot 5 raises this to 1150 + 100 = 1250 and 2390 + 180 = 2570. Slot 9
  // raises Celsius to 1200 + 100 = 1300, while Fahrenheit stays at 2570.
  const struct {
    const char* Step;
    // A plain function pointer suffices because the lambdas capture nothing; they act through the
    // helpers and the shared Environment.
    void (*Apply)();
    int32_t Celsius, Fahrenheit;
  } Steps[] = {
      {"no function: the static minimum", [] {}, 800, 1760},
      {"the standby function in variant 1 does not cool the collectors", [] {
         // The standby function sits in slot 3, yet its variant and collector maximum are set
         // under the Wf1 names. The excess-heat functions in slots 5 and 9 take theirs from Wf5
         // and Wf9.
         Configure(3, 8, 1);
         Set("Solar_Wf1_Bereitschaft_Variante", 1);
       }, 800, 1760},
      {"in variant 2 it does", [] { Set("Solar_Wf1_Bereitschaft_Variante", 2); }, 1000, 2120},
      {"an excess-heat function above it", [] { Configure(5, 12, 1); }, 1250, 2570},
      {"the highest of two", [] { Configure(9, 12, 2); }, 1300, 2570},
      {"a function deleted leaves its slot free at once", [] {
         // The block object stays in Environment; the Type of 0 alone takes slot 9 out, and the
         // limit falls back to the 1250 of slot 5.
         Value_SetRawById(Value_IdOf(9, Solar_WfWert::Type), 0);
       }, 1250, 2570},
  };
  for (const auto& Step : Steps) {
    Step.Apply();
    EXPECT_EQ(Minimum(false), Step.Celsius) << Step.Step;
    EXPECT_EQ(Minimum(true), Step.Fahrenheit) << Step.Step;
  }
  // The excess-heat function in slot 5 is still active, so 800 and 1760 show that the static
  // description leaves it out.
  EXPECT_EQ(Minimum(false, VALUE_INFO_STATIC_ONLY), 800);
  EXPECT_EQ(Minimum(true, VALUE_INFO_STATIC_ONLY), 1760);
  // The holiday function's cooling takes part as before, with its source.
  Set("Solar_Urlaubsfunktion_Kuehlung", 2);
  // 1400 + 100 = 1500 is above the 1250 of the excess-heat function, so the holiday function
  // decides the limit and is named as its source.
  Set("Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C", 1400);
  ValueInfo Holiday{};
  ValueInfo_DescribeKolTnot_C(Id("Solar_Kol2_Tnot_C"), 0, &Holiday);
  EXPECT_EQ(Holiday.Min, 1500);
  EXPECT_EQ(Holiday.MinSourceId, Id("Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax"));
}

TEST_F(ValueCallbacksTest, CountsAndMasksOfTheConfiguredObjects) {
  // One name serves all four callbacks, as the expected limits follow from the counts in
  // Environment. A mask for n objects goes up to 2^n - 1: 2 fields give 3, 3 stores give 7. The
  // count callbacks give n itself.
  const char* Any = "Solar_Wf1_Roehrenkollektor_KollektorMaske";
  Value_InstallHooks(&Value_ControllerHooks);  // the controller's own: no environment
  EXPECT_EQ(Narrowed(ValueInfo_NarrowKollektorMaske, Any).Max, 10000);
  Value_InstallHooks(&WithEnvironment);
  Environment.Anwendung.Kollektorfelder = 2;
  Environment.Anwendung.Speicher = 3;
  EXPECT_EQ(Narrowed(ValueInfo_NarrowKollektorMaske, Any).Max, 3);
  EXPECT_EQ(Narrowed(ValueInfo_NarrowSpeicherMaske, Any).Max, 7);
  EXPECT_EQ(Narrowed(ValueInfo_NarrowAnzahlSpeicher, Any).Max, 3);
  EXPECT_EQ(Narrowed(ValueInfo_NarrowAnzahlKollektorfelder, Any).Max, 2);
  // No configured field gives a limit of 0. That differs from having no environment, where the
  // limit is left as it was.
  Environment.Anwendung.Kollektorfelder = 0;
  EXPECT_EQ(Narrowed(ValueInfo_NarrowKollektorMaske, Any).Max, 0);
  ValueInfo Rank{};
  // The rank runs from 1 to the 3 stores configured; the static description ignores the
  // environment and goes up to 5.
  ValueInfo_DescribeVorrang(Id("Solar_Sp1_Vorrang"), 0, &Rank);
  EXPECT_EQ(Rank.Min, 1);
  EXPECT_EQ(Rank.Max, 3);
  Rank = {};
  Rank.Flags = VALUE_INFO_STATIC_ONLY;
  ValueInfo_DescribeVorrang(Id("Solar_Sp1_Vorrang"), 0, &Rank);
  EXPECT_EQ(Rank.Max, 5);
  ValueInfo Field{};
  ValueInfo_DescribeKollektorNr(Id("Solar_Wf1_Anstiegsfunktion_KollektorNr"), 0, &Field);
  EXPECT_EQ(Field.Min, 1);
  // The maximum is not raised to the minimum, so code using this range must cope with Max below
  // Min.
  EXPECT_EQ(Field.Max, 0);  // no field configured: nothing to choose

  Set("Heizung_Heizkreis1_Type", 1);
  Set("Heizung_Heizkreis4_Type", 1);
  // Heating circuit n owns bit n - 1: circuits 1 and 4 give 0x1 + 0x8 = 0x9.
  EXPECT_EQ(Narrowed(ValueInfo_NarrowHeizkreisInternMaske, "Anlage_Wf1_RLBeimischung_HeizkreisInternMaske").Max, 0x9);
  Set("Anlage_Wf2_Type", 6);
  Set("Anlage_Wf7_Type", 6);
  Set("Anlage_Wf8_Type", 6);  // only the functions 1..7 count
  Set("Anlage_Wf3_Type", 5);
  // Functions 2 and 7 have type 6 and give 0x02 + 0x40 = 0x42. Function 3 has another type, so its
  // bit 0x04 stays out, as does the bit 0x80 of function 8.
  EXPECT_EQ(Narrowed(ValueInfo_NarrowFeststoffkesselMaske, "Heizung_Wf1_FeststoffkesselMaske").Max, 0x42);
}

TEST_F(ValueCallbacksTest, BlockedCandidates) {
  // 15 and 20 lie just outside the open group 16..19, so a limit that is off by one shows up. 0 is
  // open as well.
  for (int32_t Candidate : {0, 16, 17, 18, 19, 1, 15, 20, 70}) {
    bool Allowed = Candidate == 0 || (Candidate >= 16 && Candidate <= 19);
    EXPECT_EQ(Narrowed(ValueInfo_NarrowImpulsSensor, "Wmz1_Impulszaehler_Sensor1_Nr", Candidate).CandidateBlocked,
              Allowed ? 0 : 1)
        << Candidate;
  }
  // With an operating-mode switch in charge, only the holiday mode is open.
  ValueId Mode = Id("Heizung_Heizkreis2_Betriebsart");
  for (bool Switched : {false, true}) {
    Set("Heizung_Heizkreis2_BetriebsartenschalterAktiv", Switched);
    for (int32_t Candidate = 0; Candidate <= 5; ++Candidate) {
      ValueInfo Info{};
      // The block applies to the candidate alone: the range stays at 5 whether or not the switch
      // is active. The unswitched pass shows that nothing is blocked without it.
      ValueInfo_DescribeHeizkreisBetriebsart(Mode, Candidate, &Info);
      EXPECT_EQ(Info.Kind, 74);
      EXPECT_EQ(Info.Max, 5);
      EXPECT_EQ(Info.CandidateBlocked, Switched && Candidate != 4 ? 1 : 0) << Candidate;
    }
  }
}

TEST_F(ValueCallbacksTest, SensorTypesThatCannotGiveWhatTheLinkedFunctionsRead) {
  Value_InstallHooks(&WithEnvironment);
  struct Case {
    int32_t Sensor;
    // One entry for each linked function, holding the bit of what it reads. The blocked types of
    // several links add up: on input 11, 0x0004 leaves type 7 and 0x0001 blocks it, so together no
    // type is left.
    std::vector<uint16_t> Linked;
    std::vector<int32_t> Blocked;
  } Cases[] = {
      {3, {}, {7}},                          // nothing linked: every type but the pulse type
      {3, {0x0001}, {0, 4, 5, 6, 7}},        // a temperature: only the resistance types
      {3, {0x0002}, {0, 1, 2, 3, 6, 7}},     // a second temperature: BAS or remote
      {3, {0x0020, 0x0020}, {0, 1, 2, 3, 4, 5, 7}},
      {3, {0x0040}, {0, 1, 2, 3, 5, 6, 7}},  // operating-mode switch: BAS
      {11, {}, {}},                          // input 11 may count pulses
      {11, {0x0004}, {0, 1, 2, 3, 4, 5, 6}},
      {11, {0x0004, 0x0001}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& C : Cases) {
    // Links would otherwise pile up from case to case. The sensor is defined before functions are
    // linked to it.
    Zcc_InitialisiereUmgebung(&Environment, 0);
    Zcc_DefiniereSensor(&Environment, C.Sensor, 1, 0x0967);
    // Each link gets its own function number, so the case with 0x0020 twice stands for two
    // functions reading the same thing, not for one link made twice.
    uint8_t Function = 1;
    for (uint16_t Bit : C.Linked) Zcc_VerbindeSensor(&Environment, C.Sensor, Bit, Function++, 0);
    char Name[32];
    std::snprintf(Name, sizeof Name, "Sensor_Regler_S%d_Type", C.Sensor);
    for (int32_t Candidate = 0; Candidate <= 7; ++Candidate) {
      ValueInfo Info{};
      // The question goes through the value's id, so the test also covers that the table leads to
      // the right describe callback.
      Value_GetInfoById(Id(Name), Candidate, &Info);
      bool Blocked = std::find(C.Blocked.begin(), C.Blocked.end(), Candidate) != C.Blocked.end();
      EXPECT_EQ(Info.CandidateBlocked, Blocked ? 1 : 0) << Name << " candidate " << Candidate;
      EXPECT_EQ(Info.Kind, 156);
    }
  }
}

// Type 2 and Status 10 must hold together. The Status is still 10 in the last step, so the changed
// Type alone ends the activity.
TEST_F(ValueCallbacksTest, HotWaterHeatingActive) {
  EXPECT_EQ(HeizungWf_IsThBwErwaermungActive(), 0);
  Set("Heizung_Wf16_Type", 2);
  EXPECT_EQ(HeizungWf_IsThBwErwaermungActive(), 0);
  Set("Heizung_Wf16_Status", 10);
  EXPECT_EQ(HeizungWf_IsThBwErwaermungActive(), 1);
  Set("Heizung_Wf16_Type", 3);
  EXPECT_EQ(HeizungWf_IsThBwErwaermungActive(), 0);
}

void DescribeCarry(ValueId, int32_t, ValueInfo* Info) {
  Range_DescribeKind(278, Info);
  // Setting the value finds its change routine through the description, so it is entered here
  // after the kind has been filled in.
  Info->OnChange = Wmz_WertUebertragGeaendert;
}

TEST_F(ValueCallbacksTest, HeatMeterTotalTakesTheEnteredKilowattHours) {
  ValueId Carry = Id("Wmz3_WertUebertrag");
  // What follows depends on the change routine running after a set, so a missing notify flag ends
  // the test here.
  ASSERT_TRUE(Value_FindDescriptor(Carry)->Flags & VALUE_FLAG_NOTIFY);
  Value_SetDescribeForTest(Carry, DescribeCarry);
  // The total is split at one GWh: 123456789 kWh are 123 GWh and 456789 kWh, the latter stored as
  // 456789000 Wh. The whole amount in Wh would not fit into 32 bits.
  Value_SetById(Carry, 123456789);  // kWh
  EXPECT_EQ(Value_GetById(Id("Wmz3_Wert_Wh")), 456789000);
  EXPECT_EQ(Value_GetById(Id("Wmz3_Wert_GWh")), 123);
  // The set also puts the lock value of the same meter to 1. Meter 2 stays at 0, so the meter is
  // worked out from the id.
  EXPECT_EQ(Value_GetById(Id("Wmz3_WertUebertragGesperrt")), 1);
  EXPECT_EQ(Value_GetById(Id("Wmz2_Wert_Wh")), 0);
  EXPECT_EQ(SaveRequests(2), 1u);
  // Another id changes nothing.
  Wmz_WertUebertragGeaendert(Id("Wmz3_Wert_Wh"), nullptr, 0, 5);
  EXPECT_EQ(Value_GetById(Id("Wmz3_Wert_GWh")), 123);
}

TEST_F(ValueCallbacksTest, AllManualModesAtOnce) {
  Zcc_DefiniereRelais(&Environment, 1, 1);
  Zcc_DefiniereRelais(&Environment, 41, 7);
  Zcc_DefiniereAusgang(&Environment, 1, 1, 0);
  Value_InstallHooks(&WithEnvironment);
  // The starting mode 4 is neither of the two results, 2 and 0, so a switched value can be told
  // from an untouched one.
  Set("Relais_Regler_R1_Handbetrieb", 4);
  Set("Relais_Regler_R2_Handbetrieb", 4);
  Set("Relais_Virtuell_R1_Handbetrieb", 4);
  Set("Ausgang_Regler_A1_Handbetrieb", 4);

  uint8_t Lock = 0;
  // While another holder has the settings lock, the switch must not alter the relays.
  Settings_TakeWriteLock(&Lock);
  Value_SetById(RelaisAlleHandbetrieb, 1);
  EXPECT_EQ(Value_GetById(Id("Relais_Regler_R1_Handbetrieb")), 4);  // locked: no relay changes
  Settings_ReleaseWriteLock(&Lock);
  // The count is taken after the locked attempt, so the comparison below covers only the set that
  // follows.
  uint32_t Writes = SaveRequests(1);

  Value_SetById(RelaisAlleHandbetrieb, 1);
  EXPECT_EQ(Value_GetById(Id("Relais_Regler_R1_Handbetrieb")), 2);
  EXPECT_EQ(Value_GetById(Id("Relais_Regler_R2_Handbetrieb")), 2);  // not defined: not virtual either
  // Relay 41 is the first virtual relay. It is defined in Environment and skipped, so it keeps
  // mode 4.
  EXPECT_EQ(Value_GetById(Id("Relais_Virtuell_R1_Handbetrieb")), 4);
  EXPECT_EQ(Value_GetById(Id("Ausgang_Regler_A1_Handbetrieb")), 2);
  EXPECT_EQ(Value_GetById(Id("Heizung_RelaisAnforderung1_Handbetrieb")), 2);
  EXPECT_EQ(Value_GetById(Id("Heizung_RelaisAnforderung2_Handbetrieb")), 2);
  const ValueDescriptor* All = Value_FindDescriptor(RelaisAlleHandbetrieb);
  // The switch's own state is one bit in a byte, so bit 0x08 is tested rather than the whole byte.
  EXPECT_TRUE(*static_cast<uint8_t*>(All->Target.Variable()) & 0x08);
  EXPECT_GT(SaveRequests(1), Writes);
  // Switching off writes mode 0; the earlier mode 4 is not restored.
  Value_SetById(RelaisAlleHandbetrieb, 0);
  EXPECT_EQ(Value_GetById(Id("Relais_Regler_R1_Handbetrieb")), 0);
  EXPECT_EQ(Value_GetById(Id("Heizung_RelaisAnforderung1_Handbetrieb")), 0);
}

}  // namespace
}  // namespace valuetest
