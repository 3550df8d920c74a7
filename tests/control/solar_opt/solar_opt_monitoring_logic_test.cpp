// Flow and pressure monitoring second by second, apart from the framework.
#include "control/solar_opt/solar_opt_monitoring_logic.h"

#include <gtest/gtest.h>

namespace {

// Only the store mask varies between tests; the limit stays at 30 passes and no reset is
// requested.
VolumenstromParameters Fluss(uint8_t Maske = 0xFF) { return VolumenstromParameters{true, Maske, 0xFF, 30, false}; }

// D carries the timer and the lock from one Sekunden call to the next, so a test needs a fresh
// FlussLauf to start unlocked.
struct FlussLauf {
  VolumenstromDaten D{};
  int32_t Status = 0;
  // Each pass stands for one second with unchanged inputs; Status keeps only the last pass's
  // result.
  void Sekunden(const VolumenstromParameters& P, VolumenstromInputs E, int N) {
    for (int S = 0; S < N; ++S) Status = Volumenstrom_Step(P, E, D);
  }
};

TEST(SolarOptVolumenstrom, NoFlowWhileLoadingLocksTheStoreUntilAReset) {
  FlussLauf L;
  const VolumenstromInputs OhneFluss{true, {0, true}, 0x01};
  // With a limit of 30, pass 31 still leaves the store open and pass 32 locks it.
  L.Sekunden(Fluss(), OhneFluss, 31);
  EXPECT_EQ(L.D.Kopf.Maske, 0) << "30 passes counted, not yet locked";
  EXPECT_EQ(L.Status, SOLAR_WF_AKTIV);
  L.Sekunden(Fluss(), OhneFluss, 1);
  EXPECT_EQ(L.D.Kopf.Maske, 0x01);
  EXPECT_EQ(L.Status, SOLAR_WF_FEHLER);
  // The lock stays when the loading stops and the flow returns.
  L.Sekunden(Fluss(), {false, {120, true}, 0}, 5);
  EXPECT_EQ(L.D.Kopf.Maske, 0x01);
  EXPECT_EQ(L.Status, SOLAR_WF_FEHLER);
  VolumenstromParameters R = Fluss();
  R.Ruecksetzen = true;
  L.Sekunden(R, {false, {120, true}, 0}, 1);
  EXPECT_EQ(L.D.Kopf.Maske, 0);
  EXPECT_EQ(L.Status, SOLAR_WF_INAKTIV);
}

TEST(SolarOptVolumenstrom, FlowOrAnIdleRelayKeepsTheTimerAtZero) {
  FlussLauf L;
  // Twenty passes stay below the limit, so the single pass with flow has a running timer to clear
  // and no lock.
  L.Sekunden(Fluss(), {true, {0, true}, 0x01}, 20);
  L.Sekunden(Fluss(), {true, {50, true}, 0x01}, 1);
  EXPECT_EQ(L.D.Timer, 0);
  // Forty passes would be enough to lock if the relay's idle time counted.
  L.Sekunden(Fluss(), {false, {0, true}, 0x01}, 40);
  EXPECT_EQ(L.D.Kopf.Maske, 0);
  EXPECT_EQ(L.Status, SOLAR_WF_INAKTIV);
  // A store outside the watched mask is never locked.
  FlussLauf M;
  M.Sekunden(Fluss(0x02), {true, {0, true}, 0x01}, 40);
  EXPECT_EQ(M.D.Kopf.Maske, 0);
  // Without a reference relay nothing is watched nor published.
  FlussLauf N;
  N.Sekunden(VolumenstromParameters{true, 0, 0, 30, false}, {true, {0, true}, 0x01}, 40);
  EXPECT_EQ(N.D.Kopf.Maske, 0);
  N.Sekunden(VolumenstromParameters{false, 0xFF, 0xFF, 30, false}, {true, {0, true}, 0x01}, 1);
  EXPECT_EQ(N.Status, SOLAR_WF_NICHT_AKTIV);
}

// Pressures are in hundredths of a bar: over-pressure sets at 550 and clears at 500,
// under-pressure sets at 70 and clears at 100.
DruckParameters Druck(bool Abschalten) {
  return DruckParameters{true, {true, Abschalten, 550, 500}, {true, Abschalten, 70, 100}, false, false};
}

TEST(SolarOptDruck, OverAndUnderPressureWithTheirHysteresis) {
  struct Row {
    int32_t P;
    uint8_t Ueber, Minder;
  };
  // Row order matters because D persists: 501 still reports over-pressure only because 550 came
  // before, and 99 still reports under-pressure after 70.
  const Row Rows[] = {{300, 0, 0}, {549, 0, 0}, {550, 1, 0}, {501, 1, 0}, {500, 0, 0},
                      {71, 0, 0},  {70, 0, 1},  {99, 0, 1},  {100, 0, 0}};
  DruckDaten D{};
  for (const Row& R : Rows) {
    EXPECT_EQ(Druck_Step(Druck(true), {R.P, true}, D), SOLAR_WF_AKTIV);
    EXPECT_EQ(D.Kopf.Ueberdruck, R.Ueber) << R.P;
    EXPECT_EQ(D.Kopf.Minderdruck, R.Minder) << R.P;
    EXPECT_EQ(D.Kopf.Maske, (R.Ueber | R.Minder) != 0 ? 0xFF : 0) << R.P;
  }
}

TEST(SolarOptDruck, WithoutShutDownOnlyReportsAndAFaultClearsTheStates) {
  DruckDaten D{};
  Druck_Step(Druck(false), {600, true}, D);
  EXPECT_EQ(D.Kopf.Ueberdruck, 1);
  EXPECT_EQ(D.Kopf.Maske, 0);
  // The invalid 8888 lies above 550, yet the state clears, so validity outranks the value.
  EXPECT_EQ(Druck_Step(Druck(false), {8888, false}, D), SOLAR_WF_FEHLER);
  EXPECT_EQ(D.Kopf.Ueberdruck, 0);
  DruckParameters R = Druck(true);
  R.RuecksetzenUeber = true;
  Druck_Step(R, {600, true}, D);
  EXPECT_EQ(D.Kopf.Ueberdruck, 1);
  EXPECT_EQ(D.Kopf.Maske, 0) << "a reset clears the shut-down for its pass";
  // The pressure stays at 600, so only disabling can explain the cleared state.
  R.Enabled = false;
  EXPECT_EQ(Druck_Step(R, {600, true}, D), SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(D.Kopf.Ueberdruck, 0);
}

}  // namespace
