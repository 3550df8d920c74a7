// The mixer and the return-flow increase second by second, apart from the
// framework.
#include "control/system_opt/system_opt_mixer_logic.h"

#include <gtest/gtest.h>

namespace {

constexpr SensorReading Gut(int32_t T) { return {T, true}; }

// A mixer with target 60.0 degC and pulses of 4 s: each row one second on
// the same object (the dead band's flag is kept), the pulse expected on
// Relais1 (too warm) and Relais2 (too cold) as (on, pause).
TEST(MixerLogic, DeadBandAndPauses) {
  const MixerParameters P{true, false, 600, 4};
  MixerState Z{};
  const struct {
    SensorReading T;
    int32_t Status, Ein1, Pause1, Ein2, Pause2, Richtung;
  } Folge[] = {
      {Gut(609), 9, 0, 0, 0, 0, 0},    // inside 1.0 K from a clear flag: no pulse
      {Gut(610), 10, 4, 60, 0, 60, 2},  // 1.0 K sets the flag: Relais1, pause 60 s
      {Gut(650), 10, 4, 12, 0, 12, 2},  // 5.0 K: pause 12 s
      {Gut(606), 10, 4, 60, 0, 60, 2},  // 0.6 K: still outside (the flag holds), pause at most 60 s
      {Gut(605), 9, 0, 0, 0, 0, 0},    // 0.5 K clears the flag
      {Gut(580), 10, 0, 30, 4, 30, 1},  // too cold by 2.0 K: Relais2, pause 30 s
      {Gut(0), 10, 0, 1, 4, 1, 1},      // far too cold: the pause is at least 1 s
      {{8888, false}, 8, 0, 0, 0, 0, 0},  // a failed sensor: neither pulses
  };
  int Zeile = 0;
  for (const auto& S : Folge) {
    ++Zeile;
    MixerResult R{};
    Mixer_Step(P, {S.T}, Z, R);
    EXPECT_EQ(R.Status, S.Status) << "row " << Zeile;
    EXPECT_EQ(R.Relais1.Ein, S.Ein1) << "row " << Zeile;
    EXPECT_EQ(R.Relais1.Aus, S.Pause1) << "row " << Zeile;
    EXPECT_EQ(R.Relais2.Ein, S.Ein2) << "row " << Zeile;
    EXPECT_EQ(R.Relais2.Aus, S.Pause2) << "row " << Zeile;
    EXPECT_EQ(R.Richtung, S.Richtung) << "row " << Zeile;
  }
  MixerResult R{};
  Mixer_Step({false, false, 600, 4}, {Gut(700)}, Z, R);
  EXPECT_EQ(R.Status, 6);
  EXPECT_EQ(R.Anzeige, 6);
  EXPECT_EQ(R.Relais1.Ein + R.Relais2.Ein, 0);
}

// The return-flow increase: difference 6.0/4.0 K, summer switch-off at 20.0
// degC with 2.0 K hysteresis; rows on one object.
TEST(ReturnIncreaseLogic, DifferenceAndSummer) {
  ReturnIncreaseParameters P{true, false, true, 60, 40, 200};
  ReturnIncreaseState Z{};
  const struct {
    int32_t T1, T2;
    SensorReading Sommer;
    int32_t Status, Relay, Anzeige;
  } Folge[] = {
      {500, 450, Gut(100), 9, 0, 0},     // 5.0 K: below the switch-on difference
      {500, 440, Gut(100), 10, 100, 0},  // 6.0 K
      {500, 455, Gut(100), 10, 100, 0},  // 4.5 K: keeps
      {500, 440, Gut(200), 9, 0, 12},    // summer: blocked
      {500, 440, Gut(190), 9, 0, 12},    // 1.0 K below: still summer
      {500, 440, Gut(180), 10, 100, 0},  // 2.0 K below: summer ends
      {500, 440, Gut(250), 9, 0, 12},
      {500, 440, {8888, false}, 10, 100, 0},  // an invalid summer sensor clears summer
  };
  int Zeile = 0;
  for (const auto& S : Folge) {
    ++Zeile;
    ReturnIncreaseResult R{};
    ReturnIncrease_Step(P, {Gut(S.T1), Gut(S.T2), S.Sommer}, Z, R);
    EXPECT_EQ(R.Status, S.Status) << "row " << Zeile;
    EXPECT_EQ(R.Relay, S.Relay) << "row " << Zeile;
    EXPECT_EQ(R.Anzeige, S.Anzeige) << "row " << Zeile;
    EXPECT_EQ(R.SommerGesperrt, S.Anzeige == 12) << "row " << Zeile;
  }
  // Without the summer option the third sensor is ignored.
  P.OSommerAus = false;
  ReturnIncreaseResult R{};
  ReturnIncrease_Step(P, {Gut(500), Gut(440), Gut(300)}, Z, R);
  EXPECT_EQ(R.Relay, 100);
  // A faulty first sensor, and a function not enabled.
  ReturnIncrease_Step(P, {{8888, false}, Gut(440), {}}, Z, R);
  EXPECT_EQ(R.Status, 8);
  EXPECT_EQ(R.Relay, 0);
  P.Enabled = false;
  ReturnIncrease_Step(P, {Gut(500), Gut(440), {}}, Z, R);
  EXPECT_EQ(R.Status, 6);
  EXPECT_EQ(R.Anzeige, 6);
}

}  // namespace
