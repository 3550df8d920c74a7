// The error relay, the irradiation switch, the flow monitoring and the
// parallel relay second by second, apart from the framework.
#include "control/system_opt/system_opt_switching_logic.h"
#include "framework/zcc_io_data.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorRelayLogic, Cases) {
  const struct {
    ErrorRelayParameters P;
    int32_t Status, Relay;
  } Faelle[] = {
      {{true, 0}, 9, 0}, {{true, 1}, 10, 100}, {{true, 0x80000000u}, 10, 100}, {{false, 4}, 6, 0}};
  for (const auto& F : Faelle) {
    ErrorRelayState Z{};
    ErrorRelayResult R{};
    ErrorRelay_Step(F.P, Z, R);
    EXPECT_EQ(R.Status, F.Status) << F.P.Fehlermaske;
    EXPECT_EQ(R.Relay, F.Relay) << F.P.Fehlermaske;
    EXPECT_EQ(Z.Fehlermaske, F.P.Fehlermaske);
  }
}

// The irradiation switch, threshold 200: each row one second, with the
// relay and the shown phase (17 with the seconds left while switching on).
struct StrahlungZeile {
  int32_t E, Relay, Phase, Rest;
};

void Spiele(const IrradiationSwitchParameters& P, std::initializer_list<StrahlungZeile> Folge, const char* Name) {
  IrradiationSwitchState Z{};
  int Zeile = 0;
  for (const StrahlungZeile& S : Folge) {
    ++Zeile;
    IrradiationSwitchResult R{};
    IrradiationSwitch_Step(P, {S.E, 1}, Z, R);
    EXPECT_EQ(R.Relay, S.Relay) << Name << " row " << Zeile;
    EXPECT_EQ(R.Phase, S.Phase) << Name << " row " << Zeile;
    EXPECT_EQ(R.PhaseTimer, S.Rest) << Name << " row " << Zeile;
  }
}

TEST(IrradiationSwitchLogic, Delay) {
  Spiele({true, false, 200, 0}, {{199, 0, 0, 0}, {200, 100, 0, 0}, {150, 0, 0, 0}}, "without delay");
  // A delay of 3 s: a dip while switching on restarts the wait, a dip while
  // on shorter than the delay keeps it on.
  Spiele({true, false, 200, 3},
         {{250, 0, 17, 3},
          {250, 0, 17, 2},
          {100, 0, 0, 0},
          {250, 0, 17, 3},
          {250, 0, 17, 2},
          {250, 0, 17, 1},
          {250, 100, 0, 0},
          {100, 100, 0, 0},
          {100, 100, 0, 0},
          {250, 100, 0, 0},
          {100, 100, 0, 0},
          {100, 100, 0, 0},
          {100, 100, 0, 0},
          {100, 0, 0, 0}},
         "with a delay");
  Spiele({true, true, 200, 0}, {{100, 100, 0, 0}, {300, 0, 0, 0}}, "inverted");
  Spiele({false, true, 200, 0}, {{100, 0, 0, 0}, {300, 0, 0, 0}}, "not enabled, also inverted");
}

// Flow monitoring with a monitoring time of 30 s: the reference runs without
// flow; the block comes at the pass after the counter reached 30 s and
// holds, whatever the flow does, until a reset.
TEST(FlowMonitoringLogic, BlockUntilReset) {
  FlowMonitoringParameters P{true, 30, false};
  FlowMonitoringState Z{};
  FlowMonitoringResult R{};
  FlowMonitoringInputs E{true, true, 0, 1};
  for (int S = 0; S < 30; ++S) {
    FlowMonitoring_Step(P, E, Z, R);
    ASSERT_FALSE(R.Sperre) << S;
    EXPECT_EQ(R.Status, 10);
  }
  EXPECT_EQ(Z.Zaehler, 30);
  FlowMonitoring_Step(P, E, Z, R);
  EXPECT_TRUE(R.Sperre);
  EXPECT_EQ(R.Status, 8);
  E = {false, false, 120, 1};  // blocked: the reference is off; flow arrives
  FlowMonitoring_Step(P, E, Z, R);
  EXPECT_TRUE(R.Sperre);
  P.Ruecksetzen = true;
  FlowMonitoring_Step(P, E, Z, R);
  EXPECT_FALSE(R.Sperre);
  EXPECT_EQ(R.Status, 9);
  // Flow while running restarts the count.
  P.Ruecksetzen = false;
  E = {true, true, 0, 1};
  for (int S = 0; S < 20; ++S) FlowMonitoring_Step(P, E, Z, R);
  E.Volumenstrom = 50;
  FlowMonitoring_Step(P, E, Z, R);
  EXPECT_EQ(Z.Zaehler, 0);
  P.Enabled = false;
  FlowMonitoring_Step(P, E, Z, R);
  EXPECT_EQ(R.Status, 6);
}

// The parallel relay: each row one pass with the reference's value; the
// relay, the status and the phase with the seconds left.
struct ParallelZeile {
  int32_t Bezug, Relay, Status, Phase, Rest;
};

void Spiele(const ParallelRelayParameters& P, ParallelRelayState& Z, std::initializer_list<ParallelZeile> Folge,
            const char* Name) {
  int Zeile = 0;
  for (const ParallelZeile& S : Folge) {
    ++Zeile;
    ParallelRelayResult R{};
    ParallelRelay_Step(P, {S.Bezug, {}}, Z, R);
    EXPECT_EQ(R.Relay, S.Relay) << Name << " row " << Zeile;
    EXPECT_EQ(R.Status, S.Status) << Name << " row " << Zeile;
    EXPECT_EQ(R.Phase, S.Phase) << Name << " row " << Zeile;
    EXPECT_EQ(R.Rest, S.Rest) << Name << " row " << Zeile;
  }
}

TEST(ParallelRelayLogic, FollowsTheReference) {
  ParallelRelayParameters P{};
  P.Enabled = true;
  ParallelRelayState Z{};
  Spiele(P, Z, {{0, 0, 9, 0, 0}, {60, 60, 10, 0, 0}, {100, 100, 10, 0, 0}, {0, 0, 9, 0, 0}}, "follows the speed");
  P.Invertiert = true;
  Spiele(P, Z, {{0, 100, 10, 0, 0}, {40, 0, 9, 0, 0}}, "inverted");
  P.Invertiert = false;
  P.Minimum = 30;
  Spiele(P, Z, {{10, 30, 10, 0, 0}}, "raised to the minimum");
  P.Enabled = false;
  Spiele(P, Z, {{100, 0, 6, 0, 0}}, "not enabled");
}

// A start delay of 1 minute: 60 passes off (phase 1 counting down), then
// the relay follows; the reference going off during the delay resets it.
TEST(ParallelRelayLogic, StartDelay) {
  ParallelRelayParameters P{};
  P.Enabled = true;
  P.OVerzoegerung = true;
  P.VerzoegerungS = 60;
  ParallelRelayState Z{};
  ParallelRelayResult R{};
  for (int S = 1; S <= 60; ++S) {
    ParallelRelay_Step(P, {80, {}}, Z, R);
    ASSERT_EQ(R.Relay, 0) << S;
    EXPECT_EQ(R.Phase, 1);
    EXPECT_EQ(R.Rest, 60 - S);
  }
  ParallelRelay_Step(P, {80, {}}, Z, R);
  EXPECT_EQ(R.Relay, 80);
  Spiele(P, Z, {{0, 0, 9, 0, 0}, {80, 0, 9, 1, 59}, {80, 0, 9, 1, 58}, {0, 0, 9, 0, 0}, {80, 0, 9, 1, 59}},
         "an interrupted delay starts again");
}

// A run-on of 2 minutes: after the reference goes off the relay keeps its
// last value for 120 passes (phase 2); the reference coming back returns it
// to following at once.
TEST(ParallelRelayLogic, RunOn) {
  ParallelRelayParameters P{};
  P.Enabled = true;
  P.ONachlauf = true;
  P.NachlaufS = 120;
  ParallelRelayState Z{};
  ParallelRelayResult R{};
  ParallelRelay_Step(P, {60, {}}, Z, R);
  EXPECT_EQ(R.Relay, 60);
  for (int S = 1; S <= 120; ++S) {
    ParallelRelay_Step(P, {0, {}}, Z, R);
    ASSERT_EQ(R.Relay, 60) << S;
    EXPECT_EQ(R.Status, 10);
    EXPECT_EQ(R.Phase, 2);
    EXPECT_EQ(R.Rest, 120 - S);
  }
  ParallelRelay_Step(P, {0, {}}, Z, R);
  EXPECT_EQ(R.Relay, 0);
  Spiele(P, Z, {{70, 70, 10, 0, 0}, {0, 70, 10, 2, 119}, {90, 90, 10, 0, 0}}, "back during the run-on");
}

// The temperature conditions of the heat demands' pumps: start only at the
// start temperature, run on while above the run-on temperature.
TEST(ParallelRelayLogic, TemperatureConditions) {
  ParallelRelayParameters P{};
  P.Enabled = true;
  P.MitSensor = true;
  P.StartNachTemperatur = true;
  P.TStart = 600;
  P.NachlaufNachTemperatur = true;
  P.TNachlauf = 500;
  ParallelRelayState Z{};
  const struct {
    int32_t Bezug;
    SensorReading T;
    int32_t Relay, Phase;
  } Folge[] = {{100, {550, true}, 0, 1}, {100, {600, true}, 100, 0}, {0, {550, true}, 100, 2},
               {0, {490, true}, 0, 0},   {100, {700, false}, 0, 1}};
  int Zeile = 0;
  for (const auto& S : Folge) {
    ++Zeile;
    ParallelRelayResult R{};
    ParallelRelay_Step(P, {S.Bezug, S.T}, Z, R);
    EXPECT_EQ(R.Relay, S.Relay) << "row " << Zeile;
    EXPECT_EQ(R.Phase, S.Phase) << "row " << Zeile;
  }
}

// The manual modes of a shared pump or valve: off, minimum, maximum and on
// fix the relay whatever the reference does and show as the status; the
// state keeps following the reference, so automatic takes over at once.
TEST(ParallelRelayLogic, ManualModes) {
  ParallelRelayParameters P{};
  P.Enabled = true;
  P.Minimum = 100;
  ParallelRelayState Z{};
  const struct {
    uint8_t Betriebsart;
    int32_t Bezug, Relay, Status;
  } Faelle[] = {
      {ZCC_BETRIEBSART_AUS, 100, 0, 2},        {ZCC_BETRIEBSART_MINIMUM, 0, 1, 3},
      {ZCC_BETRIEBSART_MAXIMUM, 0, 100, 4},    {ZCC_BETRIEBSART_EIN, 0, 100, 5},
      {ZCC_BETRIEBSART_AUTOMATIK, 40, 100, 10}, {0, 0, 0, 9},
  };
  for (const auto& F : Faelle) {
    P.Betriebsart = F.Betriebsart;
    ParallelRelayResult R{};
    ParallelRelay_Step(P, {F.Bezug, {}}, Z, R);
    EXPECT_EQ(R.Relay, F.Relay) << int{F.Betriebsart};
    EXPECT_EQ(R.Status, F.Status) << int{F.Betriebsart};
  }
  // Off while the reference runs: back in automatic the relay follows in
  // the same pass, without a start delay begun anew.
  P.OVerzoegerung = true;
  P.VerzoegerungS = 30;
  ParallelRelayResult R{};
  P.Betriebsart = ZCC_BETRIEBSART_AUTOMATIK;
  for (int S = 0; S < 31; ++S) ParallelRelay_Step(P, {100, {}}, Z, R);
  ASSERT_EQ(R.Relay, 100);
  P.Betriebsart = ZCC_BETRIEBSART_AUS;
  ParallelRelay_Step(P, {100, {}}, Z, R);
  EXPECT_EQ(R.Relay, 0);
  P.Betriebsart = ZCC_BETRIEBSART_AUTOMATIK;
  ParallelRelay_Step(P, {100, {}}, Z, R);
  EXPECT_EQ(R.Relay, 100);
}

}  // namespace
