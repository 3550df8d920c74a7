// The shared static ranges (temperatures, differences, times, counters and
// other numbers) and the settings bound by a partner of the same instance:
// their descriptions, how each pair binds back, and what clamping and
// snapping do with a pair whose limits cross.
#include <gtest/gtest.h>

#include <algorithm>

#include "ranges/range_contract.h"
#include "values/test_support.h"
#include "ranges/range_test_helpers.h"
#include "values/value_fixture.h"

namespace valuetest {
namespace {

// Checks that a value's description follows from its static range and, where it has one, from the
// raw setting its partner holds at the time of the call. The table tests write a partner with Set,
// describe the value again and compare live limits, nominal limits and source ids with literal
// numbers. A description asked for with VALUE_INFO_STATIC_ONLY serves as the reference that
// partners do not touch. The later tests write through the limits as an editor would, then clamp,
// and also cover limits that cross or leave the 16-bit range. Writes stay in force within a test,
// so the order of its statements matters.
class RangeSharedTest : public ValueTest {};

// The description at Level with Flags (candidate 0).
ValueInfo DescribeAt(const char* Name, int32_t Level = 0, uint32_t Flags = 0) {
  return Describe(Name, 0, Level, Flags);
}

// One row of a range without a partner, so a single Min and Max stand for both the live and the
// nominal limits. Level0 and Level1 are the increments of the first two editing levels; a Level1
// of 0 means there is no second one.
struct Static {
  const char* Name;
  // Step and Level0 can differ: the row with 1, 720, 1, 24, 1 has a step of 1 but moves by 24 at
  // level 0 and by 1 at level 1.
  int32_t Min, Max, Step, Level0, Level1;
  uint32_t Quantity;
};

// Describes the value twice, with and without the static flag, and expects the same record both
// times. A range that began to depend on another value would differ between the two passes or show
// a source id.
void ExpectStatic(const Static& C) {
  // The cast gives both list elements the type uint32_t; a braced list in a range-based for needs
  // one common element type.
  for (uint32_t Flags : {0u, static_cast<uint32_t>(VALUE_INFO_STATIC_ONLY)}) {
    ValueInfo Info = DescribeAt(C.Name, 0, Flags);
    EXPECT_EQ(Info.Kind, 136) << C.Name;
    EXPECT_EQ(Info.Min, C.Min) << C.Name;
    EXPECT_EQ(Info.NominalMin, C.Min) << C.Name;
    EXPECT_EQ(Info.Max, C.Max) << C.Name;
    EXPECT_EQ(Info.NominalMax, C.Max) << C.Name;
    EXPECT_EQ(Info.Step, C.Step) << C.Name;
    EXPECT_EQ(Info.StageIncrement, C.Level0) << C.Name;
    EXPECT_EQ(Info.QuantityKey, C.Quantity) << C.Name;
    EXPECT_EQ(Info.MinSourceId, 0) << C.Name;
    EXPECT_EQ(Info.MaxSourceId, 0) << C.Name;
    EXPECT_EQ(Info.WrapAround, 0u) << C.Name;
    // Zero is expected even for rows whose level 1 has an increment, so this flag does not tell
    // whether a second level exists.
    EXPECT_EQ(Info.HasNextStage, 0u) << C.Name;
  }
  EXPECT_EQ(DescribeAt(C.Name, 1).StageIncrement, C.Level1) << C.Name;
  EXPECT_EQ(DescribeAt(C.Name, 1).HasNextStage, 0u) << C.Name;
  // Levels past the last one, and negative levels, yield an increment of 0 and not that of the
  // nearest valid level.
  EXPECT_EQ(DescribeAt(C.Name, 2).StageIncrement, 0) << C.Name;
  EXPECT_EQ(DescribeAt(C.Name, -1).StageIncrement, 0) << C.Name;
}

constexpr uint32_t Temp = QuantityKey_Temperature;
constexpr uint32_t Diff = QuantityKey_TemperatureDifference;

// Where a K and an R copy of one setting are both listed, as for dTRaum, the R row has twice the
// limits and step: 5 to 200 by 1 becomes 10 to 400 by 2. The Betriebssekunden rows expect 0 for
// both limits while still having a nonzero step.
TEST_F(RangeSharedTest, StaticRanges) {
  const Static Cases[] = {
      // Temperatures.
      {"Heizung_Heizkreis1_Kuehlung_Taupunkt_Wert_C", -400, 400, 10, 10, 0, Temp},
      {"Heizung_Heizkreis1_Kuehlung_Taupunkt_Wert_F", -400, 1040, 20, 20, 0, Temp},
      {"Heizung_Heizkreis1_TSommerTag_F", 320, 1040, 20, 20, 0, Temp},
      {"Heizung_Heizkreis7_TSommerNacht_C", 0, 400, 10, 10, 0, Temp},
      {"Heizung_RelaisAnforderung2_Ausgang_Temperatur1_F", 500, 1800, 100, 100, 0, Temp},
      {"Heizung_Heizkreis3_Raumthermostat5_TRaum_C", 100, 300, 10, 10, 0, Temp},
      {"Solar_Urlaubsfunktion_TSp3Max_F", 400, 2040, 20, 20, 0, Temp},
      {"Anlage_Wf16_Feststoffkessel_TMax_C", 40, 950, 10, 10, 0, Temp},
      {"Heizung_Wf9_BwVorerwaermung_TMax_F", 680, 1940, 20, 20, 0, Temp},
      {"Sensor_Regler_S1_Wert_F", -9999, 9999, 1, 1, 0, Temp},
      {"Sensor_Modul5_S6_MaximumWert_F", -9999, 9999, 1, 1, 0, Temp},
      {"Sensor_Za_MinimumWert_F", -9999, 9999, 1, 1, 0, Temp},
      // Differences.
      {"Heizung_Heizkreis1_Raumthermostat1_dTRaum_K", 5, 200, 1, 1, 0, Diff},
      {"Heizung_Heizkreis1_Raumthermostat1_dTRaum_R", 10, 400, 2, 2, 0, Diff},
      {"Heizung_Heizkreis3_dTNachtkorrektur_R", -400, 600, 20, 20, 0, Diff},
      {"Anlage_Wf1_Waermeaustausch_Anstieg_K", 10, 200, 5, 5, 0, Diff},
      {"Solar_Spreizladung_dTDifferenz_R", 400, 1800, 20, 20, 0, Diff},
      {"Sensor_Regler_S21_Offset_R", -300, 300, 2, 2, 0, Diff},
      {"Solar_Sp4_Hmax_R", 2, 200, 2, 2, 0, Diff},
      // Times, counters and other numbers.
      {"Heizung_Wf2_ThDesinfektion_dtUeberwachung", 1, 720, 1, 24, 1, 0},  // days, then hours
      {"SensorVolumenstromImpuls_Regler_S17_VolumenProImpuls", 1, 1000, 1, 10, 1, 0},
      {"Relais_Regler_R3_Betriebssekunden", 0, 0, 3600, 3600, 0, 0},
      {"Relais_Modul5_R5_Betriebssekunden", 0, 0, 3600, 3600, 0, 0},
      {"Betriebssekunden", 0, 0, 86400, 86400, 0, 0},
      {"SensorDruck_Rc2_Wert_Psi", 0, 9999, 1, 1, 0, QuantityKey_Pressure},
      {"SensorDruck_Rc2_Wert_Bar", 0, 9999, 1, 1, 0, QuantityKey_Pressure},
      {"SensorDruck_Regler_S26_MinimumWert_Bar", 0, 9999, 1, 1, 0, QuantityKey_Pressure},
      {"Solar_Pausendrehzahl", 20, 100, 1, 1, 0, 0},
      {"Anlage_Wf3_Strahlungsschalter_Einstrahlung", 50, 1000, 10, 10, 0, QuantityKey_Irradiance},
      {"Solar_Wf1_CsBypass_Einstrahlung", 100, 500, 50, 50, 0, QuantityKey_Irradiance},
      {"Heizung_Heizkreis4_Frostschutz_dtLaufzeit", 15, 240, 15, 15, 0, 0},
      // The heat meters' flow rates: whole units, then tenths, no partner.
      {"Wmz3_Durchfluss_LpMin", 10, 5000, 1, 10, 1, QuantityKey_Flow},
      {"Wmz7_Durchfluss_GpMin", 3, 1320, 1, 10, 1, QuantityKey_Flow},
  };
  for (const Static& C : Cases) ExpectStatic(C);
  // A sensor reading's range does not follow what the sensor reads.
  Set("Sensor_Regler_S1_Wert_F", 8888);
  // Index 9, counted from 0, is the Sensor_Regler_S1_Wert_F row just written. A row inserted above
  // it shifts the index, and this check would then repeat a different row and miss the effect of
  // the write.
  ExpectStatic(Cases[9]);
}

// One partner setting and the limits it must produce. The two flags are true only where the
// partner really moves that limit; a partner that is read but leaves the static limit standing is
// not named as the source.
struct Bound {
  const char* Partner;
  int32_t PartnerSetting;
  const char* Name;
  int32_t Min, Max;
  bool MinFromPartner, MaxFromPartner;
  // The limits before the partner is applied. They are listed apart from Min and Max because the
  // record keeps both: with the partner at 40, dTein has Min 45 and NominalMin 10.
  int32_t NominalMin, NominalMax;
};

// A lower bound is the partner plus a distance, an upper bound the partner minus it, and the
// result counts only if it is tighter than the static limit. With a distance of 5, a partner at 40
// gives Min 45, while a partner at 5 gives 10, which equals the static minimum and leaves the
// source id at 0. Likewise 3000 - 200 = 2800 does not lower a maximum of 1940.
TEST_F(RangeSharedTest, BoundsByThePartner) {
  const Bound Cases[] = {
      {"Solar_Sp1_Tmax_C", 600, "Solar_Sp1_Tsoll_C", 40, 600, false, true, 40, 950},
      {"Solar_Sp1_Tmax_C", 950, "Solar_Sp1_Tsoll_C", 40, 950, false, false, 40, 950},  // does not narrow
      {"Solar_Sp5_Tsoll_F", 1000, "Solar_Sp5_Tmax_F", 1000, 2040, true, false, 400, 2040},
      {"Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TEin_C", 300, "Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_C",
       40, 290, false, true, 40, 950},
      {"Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_F", 1000, "Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TEin_F",
       1020, 2040, true, false, 400, 2040},
      {"Solar_Sp2_dTaus_K", 40, "Solar_Sp2_dTein_K", 45, 200, true, false, 10, 200},
      {"Solar_Sp2_dTaus_K", 5, "Solar_Sp2_dTein_K", 10, 200, false, false, 10, 200},  // equal: no source
      {"Solar_Sp2_dTaus_K", 195, "Solar_Sp2_dTein_K", 200, 200, true, false, 10, 200},
      // Unsigned siblings stay positive.
      {"Solar_Wf1_Bypass_dTaus_K", 180, "Solar_Wf1_Bypass_dTein_K", 185, 200, true, false, 10, 200},
      {"Solar_Sp1_dTaus_K", 200, "Solar_Sp1_dTsoll_K", 205, 300, true, false, 15, 300},
      {"Heizung_Heizkreis1_Mischer_dTEin_K", 30, "Heizung_Heizkreis1_Mischer_dTAus_K", 0, 25, false, true, 0, 45},
      {"Heizung_Heizkreis1_Mischer_dTEin_K", 50, "Heizung_Heizkreis1_Mischer_dTAus_K", 0, 45, false, false, 0, 45},
      // A signed 8-bit partner at 0xFB is -5: the bound 0 does not raise 5.
      {"Heizung_Heizkreis1_Mischer_dTAus_K", -5, "Heizung_Heizkreis1_Mischer_dTEin_K", 5, 50, false, false, 5, 50},
      {"Heizung_Heizkreis2_TVorlaufMax_F", 1500, "Heizung_Heizkreis2_TVorlaufMin_F", 680, 1480, false, true, 680,
       1920},
      {"Heizung_Heizkreis7_Nachheizung_dTEin_R", 0, "Heizung_Heizkreis7_Nachheizung_dTAus_R", 10, 900, true, false,
       -290, 900},
      {"Solar_Kol2_Tnot_F", 3000, "Solar_Kol2_Tmin_F", 500, 1940, false, false, 500, 1940},
      {"Solar_Kol2_Tnot_F", 2000, "Solar_Kol2_Tmin_F", 500, 1800, false, true, 500, 1940},
      {"Solar_Wf3_Frostschutz_TKolEin_C", 0, "Solar_Wf3_Frostschutz_TKolAus_C", 10, 160, true, false, -390, 160},
      {"SensorGrundfosAnalog_Regler_S22_VolumenstromMaximum", 100, "SensorGrundfosAnalog_Regler_S22_VolumenstromMinimum",
       1, 99, false, true, 1, 400},
      {"Heizung_Estrichtrocknung_TStart_C", 250, "Heizung_Estrichtrocknung_TMax_C", 260, 600, true, false, 200, 600},
  };
  for (const Bound& C : Cases) {
    // The partner has to be written before the description is taken, since the limits reflect its
    // value at that moment.
    Set(C.Partner, C.PartnerSetting);
    ValueInfo Info = DescribeAt(C.Name);
    EXPECT_EQ(Info.Min, C.Min) << C.Name << " " << C.PartnerSetting;
    EXPECT_EQ(Info.Max, C.Max) << C.Name << " " << C.PartnerSetting;
    // The id 0 stands for no source. Id itself reports a failure when a name resolves to 0, so a
    // misspelt partner cannot pass for a missing one.
    EXPECT_EQ(Info.MinSourceId, C.MinFromPartner ? Id(C.Partner) : 0) << C.Name;
    EXPECT_EQ(Info.MaxSourceId, C.MaxFromPartner ? Id(C.Partner) : 0) << C.Name;
    EXPECT_EQ(Info.MinSourceExtra, 0u);
    EXPECT_EQ(Info.MaxSourceExtra, 0u);
    EXPECT_EQ(Info.NominalMin, C.NominalMin) << C.Name;
    EXPECT_EQ(Info.NominalMax, C.NominalMax) << C.Name;
    // The static description never looks at the partner.
    ValueInfo Static = DescribeAt(C.Name, 0, VALUE_INFO_STATIC_ONLY);
    EXPECT_EQ(Static.Min, C.NominalMin) << C.Name;
    EXPECT_EQ(Static.Max, C.NominalMax) << C.Name;
    EXPECT_EQ(Static.MinSourceId, 0) << C.Name;
    EXPECT_EQ(Static.MaxSourceId, 0) << C.Name;
  }
  // The unit copies are bound independently: the degC copies do not bound
  // the degF ones.
  Set("Heizung_Heizkreis2_TVorlaufMax_C", 300);
  // The two copies get unrelated numbers so that a bound taken from the wrong one shows: 1500 - 20
  // gives 1480, and 300 - 10 gives 290.
  Set("Heizung_Heizkreis2_TVorlaufMax_F", 1500);
  EXPECT_EQ(DescribeAt("Heizung_Heizkreis2_TVorlaufMin_F").Max, 1480);
  EXPECT_EQ(DescribeAt("Heizung_Heizkreis2_TVorlaufMin_C").Max, 290);
}

// Tests the binding from both ends: the upper member limits the lower one's maximum and the lower
// member limits the upper one's minimum, by the same distance. The pair is then pushed together
// from each side to show that editing stops at that distance.
TEST_F(RangeSharedTest, EachPairBindsBack) {
  // Lower member, upper member and the distance they keep.
  struct Pair {
    const char* Lower;
    const char* Upper;
    // Lower.Max is Upper - Distance and Upper.Min is Lower + Distance. A distance of 0, as for
    // Tsoll and Tmax, lets the two be equal.
    int32_t Distance;
  } Pairs[] = {
      {"Solar_Sp3_Tsoll_C", "Solar_Sp3_Tmax_C", 0},
      {"Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_F", "Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TEin_F", 20},
      {"Heizung_Heizkreis4_Mischer_dTAus_R", "Heizung_Heizkreis4_Mischer_dTEin_R", 10},
      {"Heizung_Heizkreis4_Nachheizung_dTEin_K", "Heizung_Heizkreis4_Nachheizung_dTAus_K", 5},
      {"Heizung_Heizkreis5_Nachkuehlung_dTAus_K", "Heizung_Heizkreis5_Nachkuehlung_dTEin_K", 5},
      {"Heizung_Heizkreis5_Nachkuehlung_TAus_F", "Heizung_Heizkreis5_Nachkuehlung_TEin_F", 20},
      {"Heizung_Heizkreis6_TVorlaufMin_C", "Heizung_Heizkreis6_TVorlaufMax_C", 10},
      {"Heizung_Estrichtrocknung_TStart_F", "Heizung_Estrichtrocknung_TMax_F", 20},
      {"Solar_Kol3_Tmin_C", "Solar_Kol3_Tnot_C", 100},
      {"Solar_Kol1_Tmin_F", "Solar_Kol1_Tnot_F", 200},
      {"Solar_Wf2_Bypass_dTaus_K", "Solar_Wf2_Bypass_dTein_K", 5},
      {"Solar_Wf5_ExtWT_dTaus_R", "Solar_Wf5_ExtWT_dTein_R", 10},
      {"Solar_Wf1_Frostschutz_TKolEin_F", "Solar_Wf1_Frostschutz_TKolAus_F", 20},
      {"SensorGrundfosAnalog_Regler_S21_VolumenstromMinimum", "SensorGrundfosAnalog_Regler_S21_VolumenstromMaximum", 1},
  };
  for (const Pair& P : Pairs) {
    ValueId Lower = Id(P.Lower), Upper = Id(P.Upper);
    // Start both sides in their static ranges, the distance apart.
    ValueInfo LowerStatic = DescribeAt(P.Lower, 0, VALUE_INFO_STATIC_ONLY);
    ValueInfo UpperStatic = DescribeAt(P.Upper, 0, VALUE_INFO_STATIC_ONLY);
    // The midpoint of the overlap of both static ranges, which keeps the start away from the
    // static limits. Ranges of 0 to 45 and 5 to 50 overlap from 5 to 45 and give 25.
    int32_t Middle = (std::max(LowerStatic.Min, UpperStatic.Min) + std::min(LowerStatic.Max, UpperStatic.Max)) / 2;
    // Moves Middle down onto the lower member's step grid, counted from its minimum: with minimum
    // 10 and step 5, 103 becomes 100. The remainder is not negative because Middle is at least
    // that minimum when the ranges overlap.
    Middle -= (Middle - LowerStatic.Min) % LowerStatic.Step;
    Value_SetRawById(Lower, Middle);
    // Adding one extra step leaves a gap, so the lower member's limit becomes Middle +
    // UpperStatic.Step and the presses below have somewhere to go.
    Value_SetRawById(Upper, Middle + P.Distance + UpperStatic.Step);
    EXPECT_EQ(DescribeAt(P.Lower).Max, Value_GetById(Upper) - P.Distance) << P.Lower;
    EXPECT_EQ(DescribeAt(P.Lower).MaxSourceId, Upper) << P.Lower;
    EXPECT_EQ(DescribeAt(P.Upper).Min, Value_GetById(Lower) + P.Distance) << P.Upper;
    EXPECT_EQ(DescribeAt(P.Upper).MinSourceId, Lower) << P.Upper;
    // Raising the lower side as far as its editor lets it never crosses.
    for (int Press = 0; Press < 100; ++Press) {
      // The raw write may overshoot the limit; the clamp after it brings the value back. The
      // increment and the current value are read again on every press, as an editor would do. The
      // gap is one step wide, so most of the 100 presses push against the limit.
      int32_t Next = Value_GetById(Lower) + DescribeAt(P.Lower).StageIncrement;
      Value_SetRawById(Lower, Next);
      Value_ClampById(Lower, 1);
    }
    EXPECT_EQ(Value_GetById(Lower), Value_GetById(Upper) - P.Distance) << P.Lower;
    // The pair already touches here, so every press tries to cross, and the clamp must return the
    // upper member to where it was.
    for (int Press = 0; Press < 100; ++Press) {
      int32_t Next = Value_GetById(Upper) - DescribeAt(P.Upper).StageIncrement;
      Value_SetRawById(Upper, Next);
      Value_ClampById(Upper, 1);
    }
    EXPECT_EQ(Value_GetById(Upper), Value_GetById(Lower) + P.Distance) << P.Upper;
  }
}

TEST_F(RangeSharedTest, CrossedLimitsLeaveTheValueAsItIs) {
  // The switch-on temperature at its minimum 40: the switch-off maximum 30
  // lies below its minimum 40, and the record says so.
  Set("Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TEin_C", 40);
  // The distance is 10, so 40 - 10 gives the maximum 30. The bound is reported as computed,
  // without being pulled up to the minimum.
  ValueInfo Info = DescribeAt("Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_C");
  EXPECT_EQ(Info.Min, 40);
  EXPECT_EQ(Info.Max, 30);
  // Clamping and snapping change nothing and end.
  ValueId Aus = Id("Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_C");
  // 123 lies above both 30 and 40, so a clamp to either limit would be noticed.
  Value_SetRawById(Aus, 123);
  Value_ClampById(Aus, 1);
  EXPECT_EQ(Value_GetById(Aus), 123);
  // Starting at -1 shows that a search without a result returns 0 and does not write its output.
  int32_t Found = -1;
  EXPECT_EQ(Value_SearchStep(Aus, 123, &Found), 0);
  EXPECT_EQ(Found, -1);
  // The after-cooling thresholds: a switch-on threshold at its minimum -150
  // leaves the switch-off threshold with the maximum -160 below -140.
  Set("Heizung_Heizkreis1_Nachkuehlung_TEin_C", -150);
  Info = DescribeAt("Heizung_Heizkreis1_Nachkuehlung_TAus_C");
  EXPECT_EQ(Info.Min, -140);
  EXPECT_EQ(Info.Max, -160);
  // The static range confirms that -150 is an allowed setting for the switch-on threshold, so
  // crossed limits can arise from ordinary settings and not just from raw writes out of range.
  EXPECT_EQ(DescribeAt("Heizung_Heizkreis1_Nachkuehlung_TEin_C", 0, VALUE_INFO_STATIC_ONLY).Min, -150);
  EXPECT_EQ(DescribeAt("Heizung_Heizkreis1_Nachkuehlung_TEin_C", 0, VALUE_INFO_STATIC_ONLY).Max, 440);
  ValueId Ausk = Id("Heizung_Heizkreis1_Nachkuehlung_TAus_C");
  // 0 is above both -160 and -140, so again either limit would change it if the clamp took effect.
  Value_SetRawById(Ausk, 0);
  Value_ClampById(Ausk, 1);
  EXPECT_EQ(Value_GetById(Ausk), 0);
}

TEST_F(RangeSharedTest, APartnerPlusItsOffsetNeverOverflows) {
  // The widest partners are 16-bit; even at their extremes the bound is the
  // plain sum, and the sum saturates at the 32-bit limits.
  Set("Heizung_Heizkreis1_TVorlaufMin_C", 32767);
  // 32767 + 10 no longer fits 16 bits; narrowing the limit to the partner's width would turn it
  // into -32759.
  EXPECT_EQ(DescribeAt("Heizung_Heizkreis1_TVorlaufMax_C").Min, 32777);
  Set("Heizung_Heizkreis1_TVorlaufMax_C", -32768);
  EXPECT_EQ(DescribeAt("Heizung_Heizkreis1_TVorlaufMin_C").Max, -32778);
  // Signed 32-bit overflow is undefined in C++, so the helper has to stop at the limit and not
  // rely on wrapping.
  EXPECT_EQ(Range_AddOffset(INT32_MAX, 100), INT32_MAX);
  EXPECT_EQ(Range_AddOffset(INT32_MIN, -100), INT32_MIN);
}

}  // namespace
}  // namespace valuetest
