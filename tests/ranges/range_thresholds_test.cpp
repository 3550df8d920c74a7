// The per-instance threshold families: relay speeds and disinfection
// durations, pressure thresholds, the heat meters' carry editors, the
// optional functions' switch-on and switch-off pairs, the solid-fuel boiler,
// return-flow increase and function-block thresholds with the thermostats'
// exclusion, and the store and collector times.
#include <gtest/gtest.h>

#include <string>

#include "ranges/change_hooks.h"
#include "ranges/range_contract.h"
#include "ranges/value_callbacks.h"
#include "values/test_support.h"
#include "ranges/range_test_helpers.h"
#include "values/value_fixture.h"

namespace valuetest {
namespace {

// Checks thresholds whose limits depend on neighbouring settings of the same instance, and the
// stepping that respects those limits. A test writes the neighbours raw with Set and passes the
// expected limits and sources to Check, which takes a fresh description. Later checks build on
// values written earlier in the same test, so statements cannot be reordered freely. Static
// descriptions and change routines are tested without such neighbours, while the thermostat test
// uses a blocked candidate in place of moved limits.
class RangeThresholdsTest : public ValueTest {};

// The described limits and which neighbour moved each (nullptr: none).
struct Expect {
  const char* Name;
  // Min may be greater than Max: crossed limits are expected exactly as computed.
  int32_t Min, Max;
  // A null name also covers a neighbour that was consulted but did not tighten the limit.
  const char* MinSource;
  const char* MaxSource;
};

// Describes with candidate 0, level 0 and no flags, so the neighbours' current values count.
// Sources are given by name and resolved here, with null standing for the id 0.
void Check(const Expect& E) {
  ValueInfo Info = Describe(E.Name);
  EXPECT_EQ(Info.Min, E.Min) << E.Name;
  EXPECT_EQ(Info.Max, E.Max) << E.Name;
  EXPECT_EQ(Info.MinSourceId, E.MinSource ? Id(E.MinSource) : 0) << E.Name;
  EXPECT_EQ(Info.MaxSourceId, E.MaxSource ? Id(E.MaxSource) : 0) << E.Name;
  EXPECT_EQ(Info.MinSourceExtra, 0u) << E.Name;
  EXPECT_EQ(Info.MaxSourceExtra, 0u) << E.Name;
}

// The table is read with the static flag, so its expectations hold whatever the neighbouring
// settings contain. The increments per level are checked separately after the loop.
TEST_F(RangeThresholdsTest, StaticDescriptions) {
  struct Case {
    const char* Name;
    uint16_t Kind;
    // Level0 is the increment at level 0 and may be a multiple of Step: the carry editors have a
    // step of 1 but start at 100000000.
    int32_t Min, Max, Step, Level0;
    // Cyclic is the expected WrapAround. It can differ between rows of the same Kind: the tBeginn
    // row has 0, the tAus row 1.
    uint32_t Quantity, Cyclic;
  } Cases[] = {
      {"Heizung_Wf1_ThDesinfektion_dtDauer", 136, 5, 240, 5, 5, 0, 0},
      {"Heizung_Wf16_ThDesinfektion_dtAbbruch", 136, 10, 480, 5, 5, 0, 0},
      {"Relais_Regler_R1_MinDrehzahl", 136, 20, 100, 1, 1, 0, 0},
      {"Relais_Modul5_R5_MaxDrehzahl", 136, 20, 100, 1, 1, 0, 0},
      {"Relais_Virtuell_R6_MinDrehzahl", 136, 20, 100, 1, 1, 0, 0},
      {"AktorAuswahl_MaxDrehzahl", 136, 20, 100, 1, 1, 0, 0},
      {"Solar_Wf1_Druckueberwachung_Minderdruck_pEin_Bar", 136, 0, 1000, 10, 10, QuantityKey_Pressure, 0},
      {"Solar_Wf16_Druckueberwachung_Ueberdruck_pEin_Psi", 136, 0, 1450, 10, 10, QuantityKey_Pressure, 0},
      {"Wmz1_WertUebertrag", 278, 0, 999999999, 1, 100000000, 0, 0},
      {"Wmz7_Impulszaehler_Uebertrag", 288, 0, 999999999, 1, 100000000, 0, 0},
      {"Heizung_Wf1_ThDesinfektion_dTEin_K", 136, 10, 190, 10, 10, QuantityKey_TemperatureDifference, 0},
      {"Heizung_Wf1_ThBwErwaermung_TEin_C", 136, 0, 940, 10, 10, QuantityKey_Temperature, 0},
      {"Anlage_Wf1_Funktionsblock_dTSoll_K", 136, 20, 1000, 10, 10, QuantityKey_TemperatureDifference, 0},
      {"Anlage_Wf1_Funktionsblock_dTSoll_R", 136, 40, 2000, 20, 20, QuantityKey_TemperatureDifference, 0},
      {"Anlage_Wf1_Feststoffkessel_dTAus_K", 136, 10, 290, 10, 10, QuantityKey_TemperatureDifference, 0},
      {"Anlage_Wf1_Funktionsblock_VolumenstromAus_GpMin", 136, 1, 2638, 1, 10, QuantityKey_Flow, 0},
      {"Anlage_Wf1_Funktionsblock_TTh2Aus_F", 136, -400, 4820, 20, 20, QuantityKey_Temperature, 0},
      {"Solar_Wf1_Roehrenkollektor_tBeginn", 254, 0, 1410, 30, 30, 0, 0},
      {"Solar_Wf2_Anstiegsfunktion_tAus", 254, 30, 1410, 30, 30, 0, 1},
      {"Solar_Sp1_dTaus_R", 136, 10, 390, 10, 10, QuantityKey_TemperatureDifference, 0},
  };
  for (const Case& C : Cases) {
    ValueInfo Info = Describe(C.Name, 0, 0, VALUE_INFO_STATIC_ONLY);
    EXPECT_EQ(Info.Kind, C.Kind) << C.Name;
    EXPECT_EQ(Info.Min, C.Min) << C.Name;
    EXPECT_EQ(Info.Max, C.Max) << C.Name;
    EXPECT_EQ(Info.NominalMin, C.Min) << C.Name;
    EXPECT_EQ(Info.NominalMax, C.Max) << C.Name;
    EXPECT_EQ(Info.MinSourceId, 0) << C.Name;
    EXPECT_EQ(Info.MaxSourceId, 0) << C.Name;
    EXPECT_EQ(Info.Step, C.Step) << C.Name;
    EXPECT_EQ(Info.StageIncrement, C.Level0) << C.Name;
    EXPECT_EQ(Info.QuantityKey, C.Quantity) << C.Name;
    EXPECT_EQ(Info.WrapAround, C.Cyclic) << C.Name;
    EXPECT_EQ(Info.CandidateBlocked, 0) << C.Name;
  }
  // The carry editors: nine digits, most significant first.
  EXPECT_EQ(Describe("Wmz3_WertUebertrag", 0, 8).StageIncrement, 1);
  // Level 0 moves by 100000000 and level 8 by 1, so level 9 is the first one past the last digit
  // and has no increment.
  EXPECT_EQ(Describe("Wmz3_WertUebertrag", 0, 9).StageIncrement, 0);
  EXPECT_EQ(Describe("Wmz3_WertUebertrag", 0, -1).StageIncrement, 0);
  // Two levels for the function block's flow thresholds.
  EXPECT_EQ(Describe("Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin", 0, 1).StageIncrement, 1);
  EXPECT_EQ(Describe("Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin", 0, 2).StageIncrement, 0);
  EXPECT_EQ(Describe("Relais_Regler_R1_MinDrehzahl", 0, 1).StageIncrement, 0);
}

// The change routine must be present in a static description too, so a caller that skips the
// neighbours still learns what to run after a change.
TEST_F(RangeThresholdsTest, ChangeRoutinesOnEveryPath) {
  for (uint32_t Flags : {0u, static_cast<uint32_t>(VALUE_INFO_STATIC_ONLY)}) {
    EXPECT_EQ(Describe("AktorAuswahl_MinDrehzahl", 0, 0, Flags).OnChange, AktorAuswahl_DrehzahlGeaendert);
    EXPECT_EQ(Describe("AktorAuswahl_MaxDrehzahl", 0, 0, Flags).OnChange, AktorAuswahl_DrehzahlGeaendert);
    EXPECT_EQ(Describe("Wmz4_WertUebertrag", 0, 0, Flags).OnChange, Wmz_WertUebertragGeaendert);
    EXPECT_EQ(Describe("Wmz4_Impulszaehler_Uebertrag", 0, 0, Flags).OnChange, Wmz_ImpulszaehlerUebertragGeaendert);
    // The speeds of a single relay have no routine, unlike the AktorAuswahl pair, where both
    // limits share one.
    EXPECT_EQ(Describe("Relais_Regler_R1_MinDrehzahl", 0, 0, Flags).OnChange, nullptr);
  }
}

// The duration and the abort time stay 5 apart, but only while the option is on. The relay speeds
// have no distance between them and may be equal.
TEST_F(RangeThresholdsTest, DisinfectionAndSpeeds) {
  // Abort option off: the two are independent.
  Set("Heizung_Wf1_ThDesinfektion_OAbbruch", 0);
  // 240 and 10 would clash if the option were on: the maximum would be 5 and the abort minimum
  // 245. Full static ranges therefore prove that the option is respected.
  Set("Heizung_Wf1_ThDesinfektion_dtDauer", 240);
  Set("Heizung_Wf1_ThDesinfektion_dtAbbruch", 10);
  Check({"Heizung_Wf1_ThDesinfektion_dtDauer", 5, 240, nullptr, nullptr});
  Check({"Heizung_Wf1_ThDesinfektion_dtAbbruch", 10, 480, nullptr, nullptr});
  Set("Heizung_Wf1_ThDesinfektion_OAbbruch", 1);
  // 30 - 5 gives the maximum 25. With 480 further down, 475 lies above the static 240 and the
  // abort time is no longer a source.
  Set("Heizung_Wf1_ThDesinfektion_dtAbbruch", 30);
  Check({"Heizung_Wf1_ThDesinfektion_dtDauer", 5, 25, nullptr, "Heizung_Wf1_ThDesinfektion_dtAbbruch"});
  Set("Heizung_Wf1_ThDesinfektion_dtAbbruch", 480);
  Check({"Heizung_Wf1_ThDesinfektion_dtDauer", 5, 240, nullptr, nullptr});
  // 5 + 5 equals the static minimum 10, and an equal bound names no source; 240 + 5 = 245 does.
  Set("Heizung_Wf1_ThDesinfektion_dtDauer", 5);
  Check({"Heizung_Wf1_ThDesinfektion_dtAbbruch", 10, 480, nullptr, nullptr});
  Set("Heizung_Wf1_ThDesinfektion_dtDauer", 240);
  Check({"Heizung_Wf1_ThDesinfektion_dtAbbruch", 245, 480, "Heizung_Wf1_ThDesinfektion_dtDauer", nullptr});
  // Switching the option on brings the abort time into its new limits.
  Set("Heizung_Wf1_ThDesinfektion_OAbbruch", 0);
  Set("Heizung_Wf1_ThDesinfektion_dtAbbruch", 100);
  // Written through Value_SetById, unlike the raw writes elsewhere in this test, because this
  // write must also adjust the dependent setting. The duration is still 240 from above, so the
  // abort time moves from 100 up to 245.
  Value_SetById(Id("Heizung_Wf1_ThDesinfektion_OAbbruch"), 1);
  EXPECT_EQ(Value_GetById(Id("Heizung_Wf1_ThDesinfektion_dtAbbruch")), 245);

  Set("Relais_Modul2_R3_MaxDrehzahl", 60);
  Check({"Relais_Modul2_R3_MinDrehzahl", 20, 60, nullptr, "Relais_Modul2_R3_MaxDrehzahl"});
  Set("Relais_Modul2_R3_MinDrehzahl", 60);
  Check({"Relais_Modul2_R3_MaxDrehzahl", 60, 100, "Relais_Modul2_R3_MinDrehzahl", nullptr});
  // 20 is the static minimum already, so the neighbour does not count as a source.
  Set("Relais_Regler_R7_MinDrehzahl", 20);
  Check({"Relais_Regler_R7_MaxDrehzahl", 20, 100, nullptr, nullptr});
}

// Four thresholds form a chain in which each stays 10 away from its direct neighbours. The inner
// two are bound on both sides, the outer two on one side only.
TEST_F(RangeThresholdsTest, PressureThresholdsKeepTheirOrder) {
  const char* P = "Solar_Wf4_Druckueberwachung_";
  // Returns a std::string by value. Where c_str is taken from such a temporary inside a call, the
  // pointer is valid until the full expression ends, which covers the run of Set or Check.
  auto Name = [P](const char* Rest) { return std::string(P) + Rest; };
  Set(Name("Minderdruck_pEin_Bar").c_str(), 100);
  Set(Name("Minderdruck_pAus_Bar").c_str(), 150);
  Set(Name("Ueberdruck_pAus_Bar").c_str(), 500);
  Set(Name("Ueberdruck_pEin_Bar").c_str(), 600);
  // The array keeps the names alive across several statements, since Expect stores plain pointers
  // into them.
  std::string N[4] = {Name("Minderdruck_pEin_Bar"), Name("Minderdruck_pAus_Bar"), Name("Ueberdruck_pAus_Bar"),
                      Name("Ueberdruck_pEin_Bar")};
  Check({N[0].c_str(), 0, 140, nullptr, N[1].c_str()});
  // The neighbours 100 and 500 give 100 + 10 and 500 - 10.
  Check({N[1].c_str(), 110, 490, N[0].c_str(), N[2].c_str()});
  Check({N[2].c_str(), 160, 590, N[1].c_str(), N[3].c_str()});
  Check({N[3].c_str(), 510, 1000, N[2].c_str(), nullptr});
  // The psi copies are bound by psi neighbours only.
  Set(Name("Minderdruck_pEin_Psi").c_str(), 0);
  Set(Name("Ueberdruck_pAus_Psi").c_str(), 1440);
  Check({Name("Minderdruck_pAus_Psi").c_str(), 10, 1430, Name("Minderdruck_pEin_Psi").c_str(),
         Name("Ueberdruck_pAus_Psi").c_str()});
  // Repeated after the psi writes to show that the bar limits have not moved.
  Check({N[1].c_str(), 110, 490, N[0].c_str(), N[2].c_str()});
  Set(N[0].c_str(), 0);
  EXPECT_EQ(Describe(N[1].c_str()).Min, 10);
  EXPECT_EQ(Describe(N[1].c_str()).MinSourceId, Id(N[0].c_str()));
  Set(N[3].c_str(), 1000);
  EXPECT_EQ(Describe(N[2].c_str()).Max, 990);
  // 995 is above this threshold's own live maximum of 990; the raw write stores it all the same,
  // which is what makes the next limit cross.
  Set(N[2].c_str(), 995);
  EXPECT_EQ(Describe(N[3].c_str()).Min, 1005);  // above the maximum 1000: left so
  EXPECT_EQ(Describe(N[3].c_str()).Max, 1000);
}

// Covers pairs with one neighbour and a threshold with two. With two, the tighter bound wins and
// its neighbour becomes the source.
TEST_F(RangeThresholdsTest, OptionalFunctionPairs) {
  Set("Heizung_Wf1_ThDesinfektion_dTAus_K", 150);
  Check({"Heizung_Wf1_ThDesinfektion_dTEin_K", 10, 140, nullptr, "Heizung_Wf1_ThDesinfektion_dTAus_K"});
  Set("Heizung_Wf1_ThDesinfektion_dTAus_K", 200);  // the byte 0xC8 reads 200, not -56
  Check({"Heizung_Wf1_ThDesinfektion_dTEin_K", 10, 190, nullptr, nullptr});
  // 0 - 10 gives a maximum of -10, below the minimum 10. The bound still applies and names its
  // source, although no value satisfies both limits.
  Set("Heizung_Wf1_ThDesinfektion_dTAus_K", 0);
  Check({"Heizung_Wf1_ThDesinfektion_dTEin_K", 10, -10, nullptr, "Heizung_Wf1_ThDesinfektion_dTAus_K"});

  Set("Anlage_Wf3_Waermeaustausch_dTEin_K", 100);
  // Both neighbours limit dTAus with a distance of 5. 60 is less than 100, so dTSoll sets the
  // maximum 55.
  Set("Anlage_Wf3_Waermeaustausch_dTSoll_K", 60);
  Check({"Anlage_Wf3_Waermeaustausch_dTAus_K", 5, 55, nullptr, "Anlage_Wf3_Waermeaustausch_dTSoll_K"});
  // Now both neighbours are 60 and give the same maximum. On this tie dTEin is named as the
  // source, so the order in which the neighbours are considered is visible to callers.
  Set("Anlage_Wf3_Waermeaustausch_dTEin_K", 60);
  Check({"Anlage_Wf3_Waermeaustausch_dTAus_K", 5, 55, nullptr, "Anlage_Wf3_Waermeaustausch_dTEin_K"});

  Set("Anlage_Wf1_Funktionsblock_dTAus_K", 50);
  Check({"Anlage_Wf1_Funktionsblock_dTSoll_K", 60, 1000, "Anlage_Wf1_Funktionsblock_dTAus_K", nullptr});
  // 5 + 10 = 15 is below the static minimum 20 and changes nothing.
  Set("Anlage_Wf1_Funktionsblock_dTAus_K", 5);
  Check({"Anlage_Wf1_Funktionsblock_dTSoll_K", 20, 1000, nullptr, nullptr});

  Set("Heizung_Wf1_ThBwErwaermung_TAus_C", 300);
  Check({"Heizung_Wf1_ThBwErwaermung_TEin_C", 0, 290, nullptr, "Heizung_Wf1_ThBwErwaermung_TAus_C"});
  Set("Heizung_Wf2_Zirkulation_TAus_C", 300);
  // The degF copy must use 1000 - 20 = 980; the 300 in the degC copy serves to reveal a mix-up.
  Set("Heizung_Wf2_Zirkulation_TAus_F", 1000);
  Check({"Heizung_Wf2_Zirkulation_TEin_F", 500, 980, nullptr, "Heizung_Wf2_Zirkulation_TAus_F"});
}

// The distances differ by family: 10 for the boiler, 5 for the return flow, 1 for the flow
// thresholds in LpMin and 20 for the boiler's R copy.
TEST_F(RangeThresholdsTest, SolidFuelReturnFlowAndFunctionBlock) {
  Set("Anlage_Wf1_Feststoffkessel_dTEin_K", 80);
  Set("Anlage_Wf1_Feststoffkessel_dTSoll_K", 60);
  Check({"Anlage_Wf1_Feststoffkessel_dTAus_K", 10, 50, nullptr, "Anlage_Wf1_Feststoffkessel_dTSoll_K"});
  // The same tie as for the heat exchange: with both neighbours at 60, dTEin is the source.
  Set("Anlage_Wf1_Feststoffkessel_dTEin_K", 60);
  Check({"Anlage_Wf1_Feststoffkessel_dTAus_K", 10, 50, nullptr, "Anlage_Wf1_Feststoffkessel_dTEin_K"});
  Set("Anlage_Wf3_Ruecklaufanhebung_dTAus_K", 285);
  Check({"Anlage_Wf3_Ruecklaufanhebung_dTEin_K", 290, 300, "Anlage_Wf3_Ruecklaufanhebung_dTAus_K", nullptr});
  // 15 + 5 equals the static minimum 20, so there is no source, while 285 + 5 above raised it to
  // 290.
  Set("Anlage_Wf3_Ruecklaufanhebung_dTAus_K", 15);
  Check({"Anlage_Wf3_Ruecklaufanhebung_dTEin_K", 20, 300, nullptr, nullptr});
  Set("Anlage_Wf1_Funktionsblock_VolumenstromAus_LpMin", 200);
  Check({"Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin", 201, 9990,
         "Anlage_Wf1_Funktionsblock_VolumenstromAus_LpMin", nullptr});
  // 70000 also needs more than 16 bits; a narrowed copy would read 4464 and give a minimum of
  // 4465.
  Set("Anlage_Wf1_Funktionsblock_VolumenstromAus_LpMin", 70000);  // outside its range: crossed, left so
  Check({"Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin", 70001, 9990,
         "Anlage_Wf1_Funktionsblock_VolumenstromAus_LpMin", nullptr});
  Set("Anlage_Wf2_Feststoffkessel_dTAus_K", 200);
  Set("Anlage_Wf2_Feststoffkessel_dTAus_R", 100);
  Check({"Anlage_Wf2_Feststoffkessel_dTEin_R", 120, 600, "Anlage_Wf2_Feststoffkessel_dTAus_R", nullptr});
}

// A partner here forbids one single value and leaves the limits alone. The caller passes the value
// it intends to set as the candidate, and the record says whether it is blocked.
TEST_F(RangeThresholdsTest, ThermostatsCannotTakeTheirPartnersValue) {
  const char* Ein = "Anlage_Wf1_Funktionsblock_TTh1Ein_C";
  Set("Anlage_Wf1_Funktionsblock_TTh1Aus_C", 450);
  struct Case {
    int32_t Candidate;
    int32_t Blocked;
  } Cases[] = {{450, 1}, {440, 0}, {460, 0}};
  // One step of 10 to either side of 450 is free, so only equality blocks. Limits and sources must
  // stay static in all three cases.
  for (const Case& C : Cases) {
    ValueInfo Info = Describe(Ein, C.Candidate);
    EXPECT_EQ(Info.CandidateBlocked, C.Blocked) << C.Candidate;
    EXPECT_EQ(Info.Min, -400);
    EXPECT_EQ(Info.Max, 2500);
    EXPECT_EQ(Info.MinSourceId, 0);
    EXPECT_EQ(Info.MaxSourceId, 0);
  }
  // The static flag leaves the partner out, so even an equal candidate is not blocked.
  EXPECT_EQ(Describe(Ein, 450, 0, VALUE_INFO_STATIC_ONLY).CandidateBlocked, 0);
  Set("Anlage_Wf1_Funktionsblock_TTh1Aus_C", -55);
  EXPECT_EQ(Describe(Ein, -55).CandidateBlocked, 1);
  // The other thermostat and the other unit copy are not concerned.
  EXPECT_EQ(Describe("Anlage_Wf1_Funktionsblock_TTh2Ein_C", -55).CandidateBlocked, 0);
  // The exclusion works in both directions: Ein now holds -55 and blocks it for Aus.
  Set("Anlage_Wf1_Funktionsblock_TTh1Ein_C", -55);
  EXPECT_EQ(Describe("Anlage_Wf1_Funktionsblock_TTh1Aus_C", -55).CandidateBlocked, 1);

  // Stepping passes over the partner's value ...
  ValueId Which = Id(Ein);
  Set("Anlage_Wf1_Funktionsblock_TTh1Aus_C", 450);
  // 440 + 10 lands on the blocked 450, so the step goes on in the same direction to 460.
  EXPECT_EQ(Range_Step(Which, 440, 0, +1), 460);
  EXPECT_EQ(Range_Step(Which, 460, 0, -1), 440);
  // ... and snapping too.
  EXPECT_EQ(Value_RoundToStep(Which, 450, 1), 460);
  // With the partner's value at the limit the step has nowhere to go: the
  // value stays as it is instead of turning back onto the blocked candidate.
  Set("Anlage_Wf1_Funktionsblock_TTh1Aus_C", 2500);
  // 2490 + 10 is the blocked 2500, and the next step would exceed the maximum 2500, so the old
  // value is returned.
  EXPECT_EQ(Range_Step(Which, 2490, 0, +1), 2490);
  Set("Anlage_Wf1_Funktionsblock_TTh1Aus_C", -400);
  EXPECT_EQ(Range_Step(Which, -390, 0, -1), -390);
  // Only the direction towards the blocked limit is closed; a step the other way works as usual.
  EXPECT_EQ(Range_Step(Which, -390, 0, +1), -380);
}

// Start and end times keep 30 apart, so 600 gives a latest start of 570. The store thresholds at
// the end keep 5 apart and take the tighter of two neighbours.
TEST_F(RangeThresholdsTest, StoreAndCollectorTimes) {
  Set("Solar_Wf2_Roehrenkollektor_tEnde", 600);
  Check({"Solar_Wf2_Roehrenkollektor_tBeginn", 0, 570, nullptr, "Solar_Wf2_Roehrenkollektor_tEnde"});
  // 1410 + 30 = 1440 passes the end time's maximum of 1410, so the limits cross.
  Set("Solar_Wf1_Roehrenkollektor_tBeginn", 1410);
  Check({"Solar_Wf1_Roehrenkollektor_tEnde", 1440, 1410, "Solar_Wf1_Roehrenkollektor_tBeginn", nullptr});
  // Crossed limits: a key press leaves the end time as it is.
  EXPECT_EQ(Range_Step(Id("Solar_Wf1_Roehrenkollektor_tEnde"), 1200, 0, +1), 1200);
  // 1380 + 30 equals the maximum, leaving 1410 as the single value within the limits, which is not
  // yet a crossing.
  Set("Solar_Wf3_Anstiegsfunktion_tEin", 1380);
  Check({"Solar_Wf3_Anstiegsfunktion_tAus", 1410, 1410, "Solar_Wf3_Anstiegsfunktion_tEin", nullptr});
  Set("Solar_Wf3_Anstiegsfunktion_tEin", 0);
  Check({"Solar_Wf3_Anstiegsfunktion_tAus", 30, 1410, nullptr, nullptr});
  EXPECT_EQ(Describe("Solar_Wf3_Anstiegsfunktion_tAus", 0, 1).StageIncrement, 0);

  Set("Solar_Sp1_dTein_K", 100);
  Set("Solar_Sp1_dTsoll_K", 150);
  Check({"Solar_Sp1_dTaus_K", 5, 95, nullptr, "Solar_Sp1_dTein_K"});
  // dTein at 100 would allow 95, but 90 - 5 = 85 is tighter, so the source changes to dTsoll.
  Set("Solar_Sp1_dTsoll_K", 90);
  Check({"Solar_Sp1_dTaus_K", 5, 85, nullptr, "Solar_Sp1_dTsoll_K"});
  Set("Solar_Sp1_dTsoll_K", 300);
  // 300 - 5 and 240 - 5 both exceed the static maximum 195, so neither neighbour is named. Read as
  // -16, dTein would give -21 and cross the limits.
  Set("Solar_Sp1_dTein_K", 240);  // unsigned: 240, not -16
  Check({"Solar_Sp1_dTaus_K", 5, 195, nullptr, nullptr});
}

}  // namespace
}  // namespace valuetest
