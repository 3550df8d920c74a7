// The range callbacks of the value table as the menus meet them: every value
// is described, and the families of kind blocks, change routines and
// wrappers, times and durations, the collector emergency bound and the plain
// numbers describe their values as their tables say, stepped as the numeric
// editor steps them.
#include <gtest/gtest.h>

#include "framework/zcc_umgebung.h"
#include "ranges/change_hooks.h"
#include "ranges/range_contract.h"
#include "ranges/test_support.h"
#include "ranges/value_callbacks.h"
#include "ranges/value_hooks.h"
#include "values/test_support.h"
#include "values/texts.h"
#include "ranges/range_test_helpers.h"
#include "values/value_fixture.h"

namespace valuetest {
namespace {

class RangeFamiliesTest : public ValueTest {
 protected:
  void TearDown() override {
    Range_ResetChangeHooksForTest();
    ValueTest::TearDown();
  }
};

// One key press of the numeric editor at Level (Direction +1 or -1).
int32_t Step(const char* Name, int32_t Value, int32_t Level, int32_t Direction) {
  return Range_Step(Id(Name), Value, Level, Direction);
}

TEST_F(RangeFamiliesTest, EveryValueHasADescribeCallback) {
  uint32_t Without = 0;
  for (uint32_t i = 0; i < ValueTable_Count; ++i) {
    const ValueDescriptor* Descriptor = Value_FindDescriptor(ValueTable_Ids[i]);
    ASSERT_NE(Descriptor, nullptr);
    if (Value_GetDescribeCallback(Descriptor) == nullptr) {
      ++Without;
      ADD_FAILURE() << ValueTable_Ids[i] << " has no describe callback";
      if (Without > 10) break;
    }
  }
  EXPECT_EQ(Without, 0u);
}

TEST_F(RangeFamiliesTest, KindBlocks) {
  struct Case {
    const char* Name;
    uint16_t Kind;
    int32_t Min, Max;
    uint16_t Selector;
  } Cases[] = {
      {"Status_TeskalinLumbrixolRsInfoMenu_Bild2Vorhanden", 39, 0, 1, 0},
      {"Relais_Regler_R1_AktorFunktion", 5, 0, 73, 0},
      {"Solar_Relais1_Nr", 8, 0, 100, 0},
      {"Heizung_WfX_ThDesinfektion_ErfolgreichNr", 126, 1, 16, 0},
      {"Wmz1_Wert_Anzeige", 42, 0, 999999999, 0},
      {"Anlage", 15, 0, 0, 0},  // a heading
      {"Aktor1", 4, 0, 0, 0},   // an object
      {"Heizung_Heizkreis1_Kuehlung_Kuehlsystem", 96, 0, 1, 0},
      {"Netzwerk_VossaUpdateProgress", 143, 0, 100, 0},
      {"Wmz1_Leistung", 137, 0, 0, 82},
      {"SensorDruck_Regler_S21_Wert", 138, 0, 0, 80},
      {"Sensor_Regler_S1_Offset", 127, 0, 0, 78},
  };
  for (const Case& C : Cases) {
    ValueInfo Info = Describe(C.Name);
    EXPECT_EQ(Info.Kind, C.Kind) << C.Name;
    EXPECT_EQ(Info.Min, C.Min) << C.Name;
    EXPECT_EQ(Info.Max, C.Max) << C.Name;
    EXPECT_EQ(Info.Step, 1) << C.Name;
    EXPECT_EQ(Info.StageIncrement, 1) << C.Name;
    EXPECT_EQ(Describe(C.Name, 0, 1).StageIncrement, 0) << C.Name;  // one edit position
    EXPECT_EQ(Describe(C.Name, 0, -1).StageIncrement, 0) << C.Name;
    EXPECT_EQ(Info.UnitSelectorId, C.Selector) << C.Name;
    EXPECT_EQ(Info.QuantityKey, 0u) << C.Name;
    EXPECT_EQ(Info.OnChange, nullptr) << C.Name;
  }
  // A temperature alias names its selector whatever the candidate.
  EXPECT_EQ(Describe("Sensor_Regler_S1_Wert", 250).UnitSelectorId, 78);
  EXPECT_EQ(Describe("Sensor_Regler_S1_Wert", 250).Kind, 253);

  const char* Switch = "Status_TeskalinLumbrixolRsInfoMenu_Bild2Vorhanden";
  EXPECT_EQ(Step(Switch, 1, 0, +1), 1);  // 2 lies above 1 and is moved back
  EXPECT_EQ(Step(Switch, 1, 0, -1), 0);
  EXPECT_EQ(Step("Anlage", 0, 0, +1), 0);  // a 0..0 kind stays 0
  EXPECT_EQ(Step("Anlage", 0, 0, -1), 0);

  // The alternative display factor: eight decimal positions that carry.
  const char* Faktor = "Wmz1_AlternativAnzeigeFaktor";
  const int32_t Increments[] = {10000000, 1000000, 100000, 10000, 1000, 100, 10, 1, 0};
  for (int32_t Level = 0; Level <= 8; ++Level) {
    ValueInfo Info = Describe(Faktor, 0, Level);
    EXPECT_EQ(Info.Kind, 275);
    EXPECT_EQ(Info.Min, 1);
    EXPECT_EQ(Info.Max, 1000000000);
    EXPECT_EQ(Info.StageIncrement, Increments[Level]) << Level;
    EXPECT_EQ(Info.HasNextStage, 0u);
  }
  EXPECT_EQ(Step(Faktor, 999999999, 0, +1), 999999999);
  EXPECT_EQ(Step(Faktor, 999999999, 7, +1), 1000000000);
  EXPECT_EQ(Step(Faktor, 1000000000, 7, +1), 1000000000);
}

int Calls = 0;
ValueId CalledWith = 0;
void CountCall(ValueId Value, const ValueDescriptor*, uint32_t, uint32_t) {
  ++Calls;
  CalledWith = Value;
}

TEST_F(RangeFamiliesTest, ChangeRoutinesAndWrappers) {
  struct Case {
    const char* Name;
    uint16_t Kind;
    int32_t Min, Max;
    ValueChangeRoutine OnChange;
    uint32_t Quantity;
  } Cases[] = {
      {"SensorSchalter_Regler_S1_Wert", 248, 0, 1, nullptr, QuantityKey_Switch},
      {"SensorSchalter_Modul5_S6_Wert", 248, 0, 1, nullptr, QuantityKey_Switch},
      {"Heizung_Heizkreis1_Heizsystem", 78, 1, 5, nullptr, 0},  // no longer 0
      {"Heizung_WfX_ThDesinfektion_Anzahl", 126, 0, 16, nullptr, 0},
      {"EinheitenSelector", 259, 0, 1, Value_OnChangeEinheitenSelector, 0},
      {"Netzwerk_UpdateAktion", 135, 0, 2, Netzwerk_UpdateAktion, 0},
      {"AktorAuswahl_Modus", 256, 0, 1, AktorAuswahl_OnChangeModus, 0},
      {"AktorAuswahl_ORelais", 39, 0, 1, AktorAuswahl_OnChangeORelais, 0},
      {"AktorAuswahl_OBlockierschutz", 39, 0, 1, AktorAuswahl_OnChange, 0},
      {"Heizung_Wf3_ThDesinfektion_OAbbruch", 39, 0, 1, Value_OnChangeThDesinfektionAbbruch, 0},
      // Only "Deaktiviert" and "Aktiviert", not "Schalter".
      {"Heizung_RelaisPumpe1_Aktiviert_Modus", 3, 0, 1, Value_OnChangeRelaisAktivierung, 0},
      {"Heizung_RelaisVentil2_Aktiviert_Modus", 3, 0, 1, Value_OnChangeRelaisAktivierung, 0},
      {"Heizung_RelaisAnforderung1_Relais1_Nr", 151, 0, 46, Value_OnChangeAnforderungRelais, 0},
      {"Heizung_RelaisAnforderung2_Ausgang1_Nr", 35, 0, 4, Value_OnChangeAnforderungAusgang, 0},
      {"AktorAuswahl_AnforderungNr", 149, 0, 46, AktorAuswahl_OnChange, 0},
      {"Heizung_Heizkreis1_Betriebsart", 74, 0, 5, Value_OnChangeBetriebsart, 0},
      {"SensorGrundfosDigital_Regler_S23_Type", 181, 0, 3, Value_OnChangeGrundfosTyp, 0},
  };
  for (const Case& C : Cases) {
    for (uint32_t Flags : {0u, static_cast<uint32_t>(VALUE_INFO_STATIC_ONLY)}) {
      ValueInfo Info = Describe(C.Name, 0, 0, Flags);
      EXPECT_EQ(Info.Kind, C.Kind) << C.Name;
      EXPECT_EQ(Info.Min, C.Min) << C.Name;
      EXPECT_EQ(Info.NominalMin, C.Min) << C.Name;
      EXPECT_EQ(Info.Max, C.Max) << C.Name;
      EXPECT_EQ(Info.OnChange, C.OnChange) << C.Name;  // on every path
      EXPECT_EQ(Info.QuantityKey, C.Quantity) << C.Name;
    }
  }
  // Snapping starts the grid of the heating system at 1.
  EXPECT_EQ(Value_RoundToStep(Id("Heizung_Heizkreis1_Heizsystem"), 0, 1), 1);

  // The wrappers set the minimum to 0 and keep the hand-written maximum: with
  // no collector field configured the range is 0..0.
  ZccUmgebung Environment{};
  static ZccUmgebung* Installed = nullptr;
  Installed = &Environment;
  const ValueHooks WithEnvironment = {Value_ControllerHooks.Describe, Value_ControllerHooks.Get,
                                      Value_ControllerHooks.Format, Value_ControllerHooks.Set,
                                      [] { return Installed; }};
  Value_InstallHooks(&WithEnvironment);
  Environment.Anwendung.Kollektorfelder = 0;
  ValueInfo Field = Describe("Solar_Wf1_Anstiegsfunktion_KollektorNr");
  EXPECT_EQ(Field.Kind, 136);
  EXPECT_EQ(Field.Min, 0);
  EXPECT_EQ(Field.NominalMin, 0);
  EXPECT_EQ(Field.MinSourceId, 0);
  EXPECT_EQ(Field.Max, 0);
  Environment.Anwendung.Kollektorfelder = 2;
  EXPECT_EQ(Describe("Solar_Wf1_Anstiegsfunktion_KollektorNr").Max, 2);
  Environment.Anwendung.Speicher = 3;
  ValueInfo Rank = Describe("Solar_Urlaubsfunktion_Vorrang5");
  EXPECT_EQ(Rank.Min, 0);
  EXPECT_EQ(Rank.Max, 3);
  EXPECT_EQ(Rank.NominalMax, 3);

  // A type of a digital flow input that the other input has is passed over;
  // types 0 and 1 may be shared.
  Value_SetRawById(Id("SensorGrundfosDigital_Regler_S24_Type"), 2);
  EXPECT_EQ(Describe("SensorGrundfosDigital_Regler_S23_Type", 2).CandidateBlocked, 1);
  EXPECT_EQ(Describe("SensorGrundfosDigital_Regler_S23_Type", 3).CandidateBlocked, 0);
  EXPECT_EQ(Step("SensorGrundfosDigital_Regler_S23_Type", 1, 0, +1), 3);
  Value_SetRawById(Id("SensorGrundfosDigital_Regler_S24_Type"), 1);
  EXPECT_EQ(Describe("SensorGrundfosDigital_Regler_S23_Type", 1).CandidateBlocked, 0);

  // The routines of the layers above run once installed, with the value's id.
  RangeChangeHooks Hooks{};
  Hooks.Value_OnChangeRelaisAktivierung = CountCall;
  Range_InstallChangeHooks(&Hooks);
  Calls = 0;
  ValueId Pumpe = Id("Heizung_RelaisPumpe2_Aktiviert_Modus");
  Describe(Pumpe, 0, 0, VALUE_INFO_STATIC_ONLY).OnChange(Pumpe, Value_FindDescriptor(Pumpe), 0, 1);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(CalledWith, Pumpe);
  AktorAuswahl_OnChange(Pumpe, nullptr, 0, 1);  // not installed: nothing
  EXPECT_EQ(Calls, 1);
  Range_ResetChangeHooksForTest();
  Value_OnChangeRelaisAktivierung(Pumpe, nullptr, 0, 1);
  EXPECT_EQ(Calls, 1);
}

TEST_F(RangeFamiliesTest, TimesOfDayAndDurations) {
  struct Case {
    const char* Name;
    int32_t Min, Max;
    uint32_t Cyclic;
    int32_t Step, Level0, Level1;
    uint32_t Finer1;
  } Cases[] = {
      {"Solar_Wf1_Frostschutz_Status_dtDauer", 0, 0, 0, 60, 60, 0, 0},  // set by the application only
      {"Heizung_Wf1_ThBwErwaermung_Status_dtDauer", 0, 0, 0, 60, 60, 0, 0},
      {"Heizung_HeizkreisX_SchornsteinfegerTimer", 0, 3600, 0, 60, 60, 0, 0},
      {"Anlage_WTUmwaelzpumpe_Status_Ruhemodus_Countdown", 0, 1440, 0, 60, 60, 0, 0},
      {"Anlage_Wf16_RLBeimischung_Justierzeit", 0, 1380, 1, 60, 60, 0, 0},
      {"Blockierschutz_tStartzeit", 0, 1425, 1, 15, 15, 0, 0},  // its own step, not the kind's 60
      {"Heizung_Heizkreis7_Kuehlung_Timer_tAus", 0, 1425, 1, 15, 15, 0, 0},
      {"Heizung_Heizkreis1_tSommerTagEin", 0, 1425, 1, 15, 60, 15, 0},  // hours first
      {"Heizung_Wf1_ThDesinfektion_tStartzeit", 0, 1410, 1, 30, 30, 0, 0},
      {"Heizung_Wf1_ThDesinfektion_Status_Ereignis_Uhrzeit", 0, 1439, 1, 1, 1, 0, 0},
      {"Systemzeit", 0, 1439, 1, 1, 60, 1, 1},
      {"Heizung_Wf1_Zirkulation_dtLaufzeit", 60, 900, 0, 15, 15, 0, 0},
      {"Anlage_Wf1_Funktionsblock_dtMindestausschaltzeit", 1, 1439, 0, 1, 60, 1, 0},
      {"SDKarte_Logging_Intervall", 1, 1200, 0, 1, 60, 1, 1},
      {"Solar_Wf2_Anstiegsfunktion_tEin", 0, 1380, 1, 30, 30, 0, 0},
  };
  for (const Case& C : Cases) {
    ValueInfo Info = Describe(C.Name, 0, 0, VALUE_INFO_STATIC_ONLY);
    EXPECT_EQ(Info.Kind, 254) << C.Name;
    EXPECT_EQ(Info.Min, C.Min) << C.Name;
    EXPECT_EQ(Info.Max, C.Max) << C.Name;
    EXPECT_EQ(Info.NominalMax, C.Max) << C.Name;  // the later maximum wins
    EXPECT_EQ(Info.WrapAround, C.Cyclic) << C.Name;
    EXPECT_EQ(Info.Step, C.Step) << C.Name;
    EXPECT_EQ(Info.StageIncrement, C.Level0) << C.Name;
    EXPECT_EQ(Info.HasNextStage, 0u) << C.Name;
    ValueInfo Finer = Describe(C.Name, 0, 1, VALUE_INFO_STATIC_ONLY);
    EXPECT_EQ(Finer.StageIncrement, C.Level1) << C.Name;
    EXPECT_EQ(Finer.HasNextStage, C.Finer1) << C.Name;
    EXPECT_EQ(Describe(C.Name, 0, 2).StageIncrement, 0) << C.Name;
    EXPECT_EQ(Describe(C.Name, 0, -1).StageIncrement, 0) << C.Name;
  }

  // The system time through its grid: whole hours wrap round midnight, the
  // minutes wrap within their hour.
  struct Press {
    int32_t From, Level, Direction, To;
  } Presses[] = {
      {659, 1, +1, 600},   // 10:59 -> 10:00
      {600, 1, -1, 659},   // 10:00 -> 10:59
      {659, 0, +1, 719},   // 10:59 -> 11:59
      {1410, 0, +1, 30},   // 23:30 -> 0:30
      {30, 0, -1, 1410},   // 0:30 -> 23:30
      {1439, 1, +1, 1380},  // 23:59 -> 23:00
  };
  for (const Press& P : Presses) {
    EXPECT_EQ(Step("Systemzeit", P.From, P.Level, P.Direction), P.To) << P.From << " " << P.Level;
  }
  // Without the finer-level mark a minute carries into the hour.
  EXPECT_EQ(Step("Anlage_Wf1_Funktionsblock_dtMindestausschaltzeit", 119, 1, +1), 120);
  // Not cyclic: 0:30 less an hour is moved back up to 0:30.
  EXPECT_EQ(Step("SDKarte_Logging_Intervall", 30, 0, -1), 30);
  // 23:59 + 1 minute wraps to 0:00.
  EXPECT_EQ(Step("Heizung_Wf1_ThDesinfektion_Status_Ereignis_Uhrzeit", 1439, 0, +1), 0);
  // Wrapping keeps a time on its grid: the disinfection start goes from 0:00
  // back to 23:30, a summer-day time from 23:45 on to 0:00, a mixer's
  // adjustment time from 23:00 on to 0:00.
  EXPECT_EQ(Step("Heizung_Wf1_ThDesinfektion_tStartzeit", 1380, 0, +1), 1410);
  EXPECT_EQ(Step("Heizung_Wf1_ThDesinfektion_tStartzeit", 0, 0, -1), 1410);
  EXPECT_EQ(Step("Heizung_Wf1_ThDesinfektion_tStartzeit", 1410, 0, +1), 0);
  EXPECT_EQ(Step("Heizung_Heizkreis1_tSommerTagEin", 1425, 1, +1), 0);
  EXPECT_EQ(Step("Heizung_Heizkreis1_tSommerTagEin", 1410, 0, +1), 30);
  EXPECT_EQ(Step("Heizung_Heizkreis1_tSommerTagEin", 0, 1, -1), 1425);
  EXPECT_EQ(Step("Anlage_Wf1_RLBeimischung_Justierzeit", 1380, 0, +1), 0);
  // A value of the kind-254 base alone is not stepped away from 0.
  EXPECT_EQ(Step("Solar_Wf1_Frostschutz_Status_dtDauer", 0, 0, +1), 0);

  // The rise function's switch-on time stays 30 minutes before its
  // switch-off time (the next id).
  ValueId Ein = Id("Solar_Wf1_Anstiegsfunktion_tEin");
  ValueId Aus = Id("Solar_Wf1_Anstiegsfunktion_tAus");
  EXPECT_EQ(Aus, Ein + 1);
  Value_SetRawById(Aus, 600);
  ValueInfo Bound = Describe(Ein);
  EXPECT_EQ(Bound.Max, 570);
  EXPECT_EQ(Bound.MaxSourceId, Aus);
  EXPECT_EQ(Bound.NominalMax, 1380);
  Value_SetRawById(Aus, 20);
  Bound = Describe(Ein);
  EXPECT_EQ(Bound.Max, -10);  // crossed: below the minimum 0
  EXPECT_EQ(Bound.Min, 0);
  ValueInfo Static = Describe(Ein, 0, 0, VALUE_INFO_STATIC_ONLY);
  EXPECT_EQ(Static.Max, 1380);
  EXPECT_EQ(Static.MaxSourceId, 0);
  Value_SetRawById(Aus, 1439);
  EXPECT_EQ(Describe(Ein).Max, 1380);  // beyond the static maximum: no source
  EXPECT_EQ(Describe(Ein).MaxSourceId, 0);
}

TEST_F(RangeFamiliesTest, CollectorEmergencyTemperature) {
  struct Case {
    const char* Minimum;
    int32_t Setting;
    const char* Emergency;
    int32_t Min, NominalMin;
    bool Source;
  } Cases[] = {
      {"Solar_Kol1_Tmin_C", 1000, "Solar_Kol1_Tnot_C", 1100, 800, true},
      {"Solar_Kol1_Tmin_C", 500, "Solar_Kol1_Tnot_C", 800, 800, false},  // below the static minimum
      {"Solar_Kol1_Tmin_F", 2120, "Solar_Kol1_Tnot_F", 2320, 1760, true},  // + 20 degF
      {"Solar_Kol3_Tmin_C", 1500, "Solar_Kol3_Tnot_C", 1600, 800, true},
  };
  for (const Case& C : Cases) {
    Value_SetRawById(Id(C.Minimum), C.Setting);
    ValueInfo Info = Describe(C.Emergency);
    EXPECT_EQ(Info.Kind, 136) << C.Emergency;
    EXPECT_EQ(Info.Min, C.Min) << C.Emergency;
    EXPECT_EQ(Info.NominalMin, C.NominalMin) << C.Emergency;
    EXPECT_EQ(Info.MinSourceId, C.Source ? Id(C.Minimum) : 0) << C.Emergency;
    EXPECT_EQ(Info.QuantityKey, QuantityKey_Temperature) << C.Emergency;
    ValueInfo Static = Describe(C.Emergency, 0, 0, VALUE_INFO_STATIC_ONLY);
    EXPECT_EQ(Static.Min, C.NominalMin) << C.Emergency;
    EXPECT_EQ(Static.MinSourceId, 0) << C.Emergency;
  }
  EXPECT_EQ(Describe("Solar_Kol2_Tnot_F").Step, 20);
  EXPECT_EQ(Describe("Solar_Kol2_Tnot_F").Max, 3920);
  EXPECT_EQ(Describe("Solar_Kol2_Tnot_C").StageIncrement, 10);
}

TEST_F(RangeFamiliesTest, PlainNumbers) {
  struct Case {
    const char* Name;
    int32_t Min, Max;
    uint32_t Quantity;
  } Cases[] = {
      {"Wmz1_Verlauf0_Wh", -1, 999999999, 0},  // one below the other counters
      {"Wmz7_WertJahr_Wh", 0, 999999999, 0},
      {"SDKarte_Status_Restzeit", -1, 9999, 0},
      {"Sensor_Regler_S1_Wert_C", -9999, 9999, QuantityKey_Temperature},
      {"Heizung_Heizkreis1_TVorlaufSoll_F", -9999, 9999, QuantityKey_Temperature},
      {"Sensor_Regler_S1_Offset_K", -150, 150, QuantityKey_TemperatureDifference},
      {"SensorLuftfeuchtigkeit_Regler_S21_Wert", 0, 100, QuantityKey_Humidity},
      {"SensorLuftfeuchtigkeit_Rc7_MinimumWert", -1, 100, 0},
      {"SensorEinstrahlung_Regler_S20_Wert", 0, 1500, QuantityKey_Irradiance},
      {"Relais_Regler_R1_Wert", 0, 100, 0},
      {"Heizung_Heizkreis1_Heizkurve", 3, 30, 0},
      {"Heizung_RelaisAnforderung2_Status_SollTemperatur_F", 500, 1940, QuantityKey_Temperature},
      {"Heizung_Heizkreis7_Brennerstarts", 0, 9999999, 0},
  };
  for (const Case& C : Cases) {
    ValueInfo Info = Describe(C.Name);
    EXPECT_EQ(Info.Kind, 136) << C.Name;
    EXPECT_EQ(Info.Min, C.Min) << C.Name;
    EXPECT_EQ(Info.NominalMin, C.Min) << C.Name;
    EXPECT_EQ(Info.Max, C.Max) << C.Name;
    EXPECT_EQ(Info.Step, 1) << C.Name;
    EXPECT_EQ(Info.StageIncrement, 1) << C.Name;
    EXPECT_EQ(Describe(C.Name, 0, 1).StageIncrement, 0) << C.Name;
    EXPECT_EQ(Info.QuantityKey, C.Quantity) << C.Name;
    EXPECT_EQ(Info.LabelText, nullptr) << C.Name;
  }
  // Open and short-circuited sensors lie inside the reading's range, an
  // unsupported type at its maximum.
  ValueInfo Reading = Describe("Sensor_Regler_S1_Wert_C");
  EXPECT_LE(Reading.Min, -8888);
  EXPECT_EQ(Reading.Max, 9999);
  // The heating curve's grid starts at 3.
  EXPECT_EQ(Value_RoundToStep(Id("Heizung_Heizkreis1_Heizkurve"), 3.6, 0), 4);
  EXPECT_EQ(Value_RoundToStep(Id("Heizung_Heizkreis1_Heizkurve"), 1, 1), 3);
  // The holiday days carry the editor's title.
  EXPECT_EQ(Describe("Urlaubsfunktion_Tage").LabelText, &Txt_Urlaubstage);
  EXPECT_EQ(Describe("Urlaubsfunktion_Tage").Max, 200);
}

}  // namespace
}  // namespace valuetest
