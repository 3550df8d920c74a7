// The screed-drying programme and the heat-exchanger pump apart from the
// framework: the profile of rise, hold and fall, its abort, and the pump's
// debounce, run-on and rest mode.
#include <gtest/gtest.h>

#include <vector>

#include "control/heat_metering/heat_exchanger_pump_logic.h"
#include "control/screed/screed_drying_logic.h"

namespace {

// 20.0 to 30.0 degC in steps of 2.0 K of one hour, held one day.
ScreedParameters Profile() {
  // Enabled and Abort are left at the struct's own defaults, under which the programme runs; a
  // test that needs either changes it itself.
  ScreedParameters P{};
  P.TStart = 200;
  P.TMax = 300;
  P.Rise = 20;
  P.StepDuration = 3600;
  P.HoldTime = 86400;
  return P;
}

TEST(ScreedLogic, RisesHoldsAndFallsInSteps) {
  const ScreedParameters P = Profile();
  // Five rises of 20 lead from 200 to 300, but the count is 4: the start level has its own hour,
  // 220 to 280 are the four steps, and reaching 300 begins the hold.
  ASSERT_EQ(Screed_Steps(P), 4);
  ScreedState Z{};
  ScreedResult R{};
  std::vector<int32_t> Targets;
  int32_t Seconds = 0;
  int32_t Hold = 0;
  // The bound of 20 days only ends the loop should the programme never finish; the expected run
  // takes 122401 calls.
  while (Seconds < 20 * 86400) {
    Screed_Step(P, Z, R);
    ++Seconds;
    // Leaving before the target is recorded keeps the finishing call out of Targets, while Seconds
    // has already counted it: hence the + 1 below.
    if (!R.Active) break;
    if (Z.Phase == SCREED_HOLDING) ++Hold;
    if (Targets.empty() || Targets.back() != R.Target) Targets.push_back(R.Target);
  }
  EXPECT_EQ(Targets, (std::vector<int32_t>{200, 220, 240, 260, 280, 300, 280, 260, 240, 220, 200}));
  EXPECT_EQ(Z.Phase, SCREED_FINISHED);
  // Status 9 also follows an abort, so the shown phase tells the two apart: 5 here, 7 there.
  EXPECT_EQ(R.Status, 9);
  EXPECT_EQ(Screed_ShownPhase(Z.Phase), 5);
  // Five steps up, the hold, five steps down.
  EXPECT_EQ(Seconds, 5 * 3600 + 86400 + 5 * 3600 + 1);
  EXPECT_EQ(Hold, 86400);
}

TEST(ScreedLogic, TheRemainingTimeCountsDownToTheEnd) {
  const ScreedParameters P = Profile();
  ScreedState Z{};
  ScreedResult R{};
  Screed_Step(P, Z, R);
  // The first call still reports the full 122400 s, so the 7200 calls after it must take off
  // exactly 7200.
  const int32_t Total = R.Remaining;
  EXPECT_EQ(Total, 3600 + 4 * 3600 + 86400 + 5 * 3600);
  for (int S = 0; S < 7200; ++S) Screed_Step(P, Z, R);
  EXPECT_EQ(R.Remaining, Total - 7200);
}

TEST(ScreedLogic, AnAbortInAnyActivePhaseEndsInTheSameSecond) {
  // One second lies in the rise, 18010 is ten seconds into the hold and 104410 ten seconds into
  // the fall.
  for (const int32_t Seconds : {1, 3600 * 5 + 10, 3600 * 5 + 86400 + 10}) {
    ScreedParameters P = Profile();
    ScreedState Z{};
    ScreedResult R{};
    for (int S = 0; S < Seconds; ++S) Screed_Step(P, Z, R);
    ASSERT_TRUE(R.Active) << Seconds;
    P.Abort = true;
    Screed_Step(P, Z, R);
    EXPECT_EQ(Z.Phase, SCREED_ABORTED) << Seconds;
    EXPECT_EQ(R.Status, 9);
    EXPECT_FALSE(R.Active);
    EXPECT_EQ(Screed_ShownPhase(Z.Phase), 7);
  }
}

TEST(ScreedLogic, ARiseOfZeroOrAMaximumBelowTheStartNeverDivides) {
  // A zero rise, a negative rise and a maximum 5.0 K below the start each give no steps, and the
  // target stays at the start.
  for (const auto& [Rise, TMax] : {std::pair{0, 300}, std::pair{-20, 300}, std::pair{20, 150}}) {
    ScreedParameters P = Profile();
    P.Rise = Rise;
    P.TMax = TMax;
    EXPECT_EQ(Screed_Steps(P), 0);
    ScreedState Z{};
    ScreedResult R{};
    Screed_Step(P, Z, R);
    EXPECT_EQ(R.Target, 200);
    EXPECT_GE(R.Remaining, 0);
  }
  ScreedParameters Off = Profile();
  Off.Enabled = false;
  ScreedState Z{};
  ScreedResult R{};
  Screed_Step(Off, Z, R);
  EXPECT_EQ(R.Status, 6);
  EXPECT_EQ(R.Target, 0);
}

TEST(PumpLogic, TheDebounceIgnoresASingleStep) {
  SwitchDebounce D{};
  // The return value is a pulse for the one call in which the level turns active, on the third
  // closed step in a row; D.Level keeps the state afterwards.
  EXPECT_FALSE(SwitchDebounce_Step(D, true));
  EXPECT_FALSE(SwitchDebounce_Step(D, false));  // one step only
  EXPECT_FALSE(SwitchDebounce_Step(D, false));
  EXPECT_FALSE(SwitchDebounce_Step(D, false));
  EXPECT_FALSE(D.Level);
  EXPECT_FALSE(SwitchDebounce_Step(D, true));
  EXPECT_FALSE(SwitchDebounce_Step(D, true));
  EXPECT_TRUE(SwitchDebounce_Step(D, true));  // two further steps: active
  EXPECT_TRUE(D.Level);
  EXPECT_FALSE(SwitchDebounce_Step(D, true));
}

TEST(PumpLogic, OnThenRunOnThenRestThenOff) {
  PumpParameters P{};
  P.TargetSpeed = 70;
  P.RunOn = true;
  P.RunOnTime = 3;
  P.Rest = true;
  P.RestDuration = 120;
  PumpState Z{};
  PumpResult R{};
  PumpInputs E{};
  E.Switch = {1, true};
  Pump_Step(P, E, Z, R);
  EXPECT_EQ(R.PumpStatus, PUMP_ON);
  EXPECT_EQ(R.Relay, 100);
  EXPECT_EQ(R.Signal, 70);
  E.Switch = {0, true};
  // The first call with the switch open already uses up a second, so a run-on of 3 shows 2, 1, 0.
  for (int32_t Left : {2, 1, 0}) {
    Pump_Step(P, E, Z, R);
    EXPECT_EQ(R.PumpStatus, PUMP_RUN_ON);
    EXPECT_EQ(R.RunOnLeft, Left);
    EXPECT_EQ(R.Signal, 70);
  }
  Pump_Step(P, E, Z, R);
  EXPECT_EQ(R.PumpStatus, PUMP_REST);
  // Rest keeps the relay on and takes only the speed signal to 0, unlike off, which drops the
  // relay too.
  EXPECT_EQ(R.Relay, 100);
  EXPECT_EQ(R.Signal, 0);
  EXPECT_EQ(R.RestLeft, 2);  // 119 s, in whole minutes up
  for (int S = 0; S < 120; ++S) Pump_Step(P, E, Z, R);  // 120 s of rest in all
  EXPECT_EQ(R.PumpStatus, PUMP_OFF);
  EXPECT_EQ(R.Relay, 0);
  // The value is the same open 0 as before; the validity flag alone turns off into a fault.
  E.Switch = {0, false};
  Pump_Step(P, E, Z, R);
  EXPECT_EQ(R.PumpStatus, PUMP_INPUT_FAULT);
  EXPECT_EQ(R.Status, 8);
  // The debounced level counts a valid input as closed.
  E = {{0, true}, true};
  Pump_Step(P, E, Z, R);
  EXPECT_EQ(R.PumpStatus, PUMP_ON);
  // The input still asks for the pump, so this shows that disabling overrides it.
  P.Enabled = false;
  Pump_Step(P, E, Z, R);
  EXPECT_EQ(R.PumpStatus, PUMP_DISABLED);
  EXPECT_FALSE(R.Post);
}

}  // namespace
