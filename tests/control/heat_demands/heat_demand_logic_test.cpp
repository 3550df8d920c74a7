// A heat demand second by second, apart from the framework: one table of
// cases, each a fresh demand with its settings and inputs changed, run for
// some seconds, and what it posts and shows after them.
#include "control/heat_demands/heat_demand_logic.h"

#include <gtest/gtest.h>

#include "framework/zcc_io_data.h"

namespace {

// A fresh demand's defaults (in degC), activated, automatic, relay and
// signal output in use.
HeatDemandParameters Defaults() {
  // Options not listed here keep their initial values from P{}, so a case switches on just the
  // option it tests. Temperatures are in tenths, 800 being 80.0 degC.
  HeatDemandParameters P{};
  P.Aktiviert = true;
  P.Betriebsart = ZCC_BETRIEBSART_AUTOMATIK;
  P.ORelais = P.OAusgang = true;
  P.T1 = 100;
  P.T2 = 800;
  P.TMin = 100;
  P.TMax = 800;
  // Added to the request to form the target: a request of 500 gives 550, before the limits TMin
  // and TMax are applied.
  P.dTSoll = 50;
  P.Hysterese = 10;
  P.IntervallS = 30;
  // The value that switches the minimum protection on; dTMinMax above it, at 600, it lets go
  // again.
  P.SchutzMin = 550;
  P.SchutzMax = 900;
  P.dTMinMax = 50;
  P.U1 = 10;
  P.U2 = 80;
  P.UDauer = 20;
  P.MindestMin = 10;
  return P;
}

// One row of the table. Change is a plain function pointer, so a row may give a lambda only if it
// captures nothing. The fields after Seconds are the results expected of the last step: Relay 0 or
// 100, Signal in percent, Ziel in tenths of a degree.
struct Case {
  const char* Name;
  void (*Change)(HeatDemandParameters& P, HeatDemandInputs& E);
  int Seconds;
  int32_t Relay, Signal, Status, Ziel;
  bool SchutzMin, SchutzMax, MinimumRunning;
};

// Each case's last second; the inputs stay as the case set them.
HeatDemandResult RunCase(const Case& C, HeatDemandState& Z) {
  HeatDemandParameters P = Defaults();
  HeatDemandInputs E{};
  // Applied once, after the defaults, so a case overrides them and its inputs hold for the whole
  // run.
  C.Change(P, E);
  HeatDemandResult R{};
  for (int S = 0; S < C.Seconds; ++S) {
    // The step comes before the clock moves, so the first one sees Now = 0 and a run of 31 seconds
    // ends with Now = 30. That is one IntervallS after the first correction, which is why the
    // 31-second case shows two steps of 5: 55 to 60 to 65.
    HeatDemand_Step(P, E, Z, R);
    ++E.Now;
  }
  return R;
}

// A request of 50.0 degC (target 55.0) with the flow correction and a flow
// of 50.0 degC.
void FlowTooCold(HeatDemandParameters& P, HeatDemandInputs& E) {
  // The flow lies 50 below the target of 550, well beyond the hysteresis of 10, so the correction
  // has to act.
  P.OVorlauf = true;
  P.dVKorrektur = 5;
  E.Request = {500, true};
  E.Vorlauf = {500, true};
}

const Case Cases[] = {
    {"no request: off, the curve shows no target", [](HeatDemandParameters&, HeatDemandInputs&) {}, 1, 0, 0,
     HEAT_DEMAND_OFF, 0, false, false, false},
    {"a request of 50.0 degC: target 55.0, the curve's signal 10 + 450 * 70 / 700",
     [](HeatDemandParameters&, HeatDemandInputs& E) { E.Request = {500, true}; }, 1, 100, 55, HEAT_DEMAND_ON, 550,
     false, false, false},
    {"a released request asks nothing",
     [](HeatDemandParameters&, HeatDemandInputs& E) { E.Request = {HEAT_DEMAND_NO_REQUEST, true}; }, 1, 0, 0,
     HEAT_DEMAND_OFF, 0, false, false, false},
    {"the target is held within TMin .. TMax",
     [](HeatDemandParameters&, HeatDemandInputs& E) { E.Request = {790, true}; }, 1, 100, 80, HEAT_DEMAND_ON, 800,
     false, false, false},
    {"equal temperatures 1 and 2 give signal 1",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       // The curve divides by T2 - T1, which is 0 here. The signal has to be U1 = 10 without that
       // division, although the target 550 lies far above both temperatures.
       P.T2 = P.T1;
       E.Request = {500, true};
     },
     1, 100, 10, HEAT_DEMAND_ON, 550, false, false, false},
    {"manual off ends a request",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.Betriebsart = ZCC_BETRIEBSART_AUS;
       E.Request = {500, true};
     },
     1, 0, 0, HEAT_DEMAND_OFF, 0, false, false, false},
    {"manual minimum asks for TMin: target TMin + 5 K",
     [](HeatDemandParameters& P, HeatDemandInputs&) { P.Betriebsart = ZCC_BETRIEBSART_MINIMUM; }, 1, 100, 15,
     HEAT_DEMAND_ON, 150, false, false, false},
    {"the permanent signal is the least signal, also while off",
     [](HeatDemandParameters& P, HeatDemandInputs&) { P.ODauer = true; }, 1, 0, 20, HEAT_DEMAND_OFF, 0, false, false,
     false},
    {"without the signal output no target is shown",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       // The relay still switches for the request; only the signal and the shown target depend on
       // this output.
       P.OAusgang = false;
       E.Request = {500, true};
     },
     1, 100, 0, HEAT_DEMAND_ON, HEAT_DEMAND_NO_TARGET, false, false, false},
    {"boiler maximum protection wins over manual on",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.Betriebsart = ZCC_BETRIEBSART_EIN;
       P.OMax = true;
       // Exactly SchutzMax, so the limit itself already counts. Relay and signal go to 0, while
       // the target that manual on asks for, 800, is still shown.
       E.Kessel = {900, true};
     },
     1, 0, 0, HEAT_DEMAND_OFF, 800, false, true, false},
    {"boiler minimum protection switches on without a request",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.OMin = true;
       // Exactly SchutzMin, which is enough to switch on. Only the relay is driven: with no
       // request there is neither a signal nor a target.
       E.Kessel = {550, true};
     },
     1, 100, 0, HEAT_DEMAND_ON, 0, true, false, false},
    {"without the relay no boiler protection acts",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.ORelais = false;
       P.OMin = P.OMax = true;
       // Far below SchutzMin, so the protection would act here if the relay were in use.
       E.Kessel = {400, true};
     },
     1, 0, 0, HEAT_DEMAND_OFF, 0, false, false, false},
    {"an invalid boiler reading clears the protection",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.OMin = true;
       E.Kessel = {400, false};
     },
     1, 0, 0, HEAT_DEMAND_OFF, 0, false, false, false},
    {"a deactivated demand stays off",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       // Unlike manual off, which shows target 0, this leaves the target of 550 visible while
       // relay and signal stay at 0.
       P.Aktiviert = false;
       E.Request = {500, true};
     },
     1, 0, 0, HEAT_DEMAND_OFF, 550, false, false, false},
    {"the flow correction adds its step when the flow is too cold, at the first second",
     FlowTooCold,
     1, 100, 60, HEAT_DEMAND_ON, 550, false, false, false},
    {"and again once per interval",
     FlowTooCold,
     31, 100, 65, HEAT_DEMAND_ON, 550, false, false, false},
    {"a flow too warm takes the step off",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.OVorlauf = true;
       P.dVKorrektur = 5;
       E.Request = {500, true};
       // 50 above the target, so the correction goes downwards: 55 - 5 = 50.
       E.Vorlauf = {600, true};
     },
     1, 100, 50, HEAT_DEMAND_ON, 550, false, false, false},
    {"the minimum run time starts with the demand",
     [](HeatDemandParameters& P, HeatDemandInputs& E) {
       P.OMindest = true;
       E.Request = {500, true};
     },
     1, 100, 55, HEAT_DEMAND_ON, 550, false, false, true},
};

TEST(HeatDemandLogic, Cases) {
  for (const Case& C : Cases) {
    // A new state for each row keeps run times and corrections of one case out of the next, so the
    // rows may stand in any order.
    HeatDemandState Z{};
    const HeatDemandResult R = RunCase(C, Z);
    EXPECT_EQ(R.Relay, C.Relay) << C.Name;
    EXPECT_EQ(R.Signal, C.Signal) << C.Name;
    EXPECT_EQ(R.Status, C.Status) << C.Name;
    EXPECT_EQ(R.Ziel, C.Ziel) << C.Name;
    EXPECT_EQ(R.SchutzMin, C.SchutzMin) << C.Name;
    EXPECT_EQ(R.SchutzMax, C.SchutzMax) << C.Name;
    EXPECT_EQ(R.MinimumRunning, C.MinimumRunning) << C.Name;
  }
}

// Sequences across seconds: a state carried from one second to the next.
TEST(HeatDemandLogic, MinimumRunTimeHoldsTheLastSignal) {
  HeatDemandParameters P = Defaults();
  P.OMindest = true;
  P.MindestMin = 1;
  HeatDemandInputs E{};
  E.Request = {500, true};
  HeatDemandState Z{};
  HeatDemandResult R{};
  // This step starts the run time. E.Now is not advanced in this test, so the minute is measured
  // in steps: this one and the 59 in the loop make 60, and the step after them switches off.
  HeatDemand_Step(P, E, Z, R);
  // With the request gone, the signal of 55 can only come from what the state has kept.
  E.Request = {0, false};
  for (int S = 1; S < 60; ++S) {
    HeatDemand_Step(P, E, Z, R);
    ASSERT_EQ(R.Relay, 100) << S;
    ASSERT_EQ(R.Signal, 55) << S;
  }
  HeatDemand_Step(P, E, Z, R);
  EXPECT_EQ(R.Status, HEAT_DEMAND_OFF) << "after a minute";
  EXPECT_EQ(R.Signal, 0);
}

TEST(HeatDemandLogic, BoilerProtectionKeepsItsHysteresis) {
  HeatDemandParameters P = Defaults();
  P.OMin = true;
  HeatDemandInputs E{};
  HeatDemandState Z{};
  HeatDemandResult R{};
  const struct {
    int32_t Kessel;
    bool On;
  } Steps[] = {{560, false}, {550, true}, {580, true}, {600, false}, {560, false}};
  for (const auto& S : Steps) {
    E.Kessel = {S.Kessel, true};
    HeatDemand_Step(P, E, Z, R);
    EXPECT_EQ(R.Relay == 100, S.On) << S.Kessel;
  }
}

TEST(HeatDemandLogic, ActivationTimeAndItsRecord) {
  HeatDemandParameters P = Defaults();
  HeatDemandInputs E{};
  E.Request = {500, true};
  // A start other than 0, so that the recorded switch-on time can be told from a zeroed state.
  E.Now = 1000;
  HeatDemandState Z{};
  HeatDemandResult R{};
  for (int S = 0; S < 120; ++S, ++E.Now) HeatDemand_Step(P, E, Z, R);
  // The last of the 120 steps runs at Now = 1119, only 119 s after the start; the second in
  // progress counts too, which makes 2 full minutes.
  EXPECT_EQ(R.DauerMin, 2);
  EXPECT_EQ(Z.Einschaltzeit, 1000u);
  E.Request = {0, false};
  // The step without a request closes the activation and moves it into the record: Now is 1120, so
  // 120 s or 120000 ms since 1000.
  HeatDemand_Step(P, E, Z, R);
  EXPECT_TRUE(Z.LetzteGueltig);
  EXPECT_EQ(Z.LetzteEinschaltzeit, 1000u);
  EXPECT_EQ(Z.LetzteDauerMs, 120000u);
}

}  // namespace
