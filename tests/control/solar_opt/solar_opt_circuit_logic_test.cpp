// The irradiation bypass and the drainback second by second, apart from the
// framework.
#include "control/solar_opt/solar_opt_circuit_logic.h"

#include <gtest/gtest.h>

namespace {

// ---- Irradiation bypass: 200 W/m2 for 3 s.

CsBypassParameters Cs(int32_t Verzoegerung = 3) { return CsBypassParameters{true, 0x01, true, 200, Verzoegerung}; }

// One pass; whether field 1 is active after it.
bool Pass(const CsBypassParameters& P, int32_t E, CsBypassKlasse& K, CsBypassResult* R = nullptr) {
  // The class is prepared before every step, and K carries phase and delay from one pass to the
  // next. Bit 0 of Aktiv stands for field 1. The result goes to a local first, so callers that
  // only want the active bit can leave R out.
  CsBypassResult X{};
  CsBypass_VorKlasse(K);
  CsBypass_Step(P, E, K, X);
  if (R != nullptr) *R = X;
  return (K.Z.Aktiv & 1) != 0;
}

TEST(SolarOptCsBypass, IrradiationMustHoldForTheDelayBothWays) {
  struct Row {
    int32_t E;
    bool Aktiv;
    uint8_t Phase;
  };
  // The first pass only notes the field; irradiation at the threshold counts.
  const Row Rows[] = {
      {300, false, CSBYPASS_RUHE},  {200, false, CSBYPASS_WARTEN}, {200, false, CSBYPASS_WARTEN},
      {200, false, CSBYPASS_WARTEN}, {200, true, CSBYPASS_AKTIV},   {100, true, CSBYPASS_ENDE},
      {300, true, CSBYPASS_AKTIV},   {100, true, CSBYPASS_ENDE},    {100, true, CSBYPASS_ENDE},
      {100, true, CSBYPASS_ENDE},    {100, false, CSBYPASS_RUHE},
  };
  // One record serves the whole table, so the order of the rows matters. Waiting starts in row 2
  // and ends in row 5, three passes later. Row 7 cancels the ending begun in row 6; row 8 starts
  // it afresh with the full delay, which runs out in row 11.
  CsBypassKlasse K{};
  int Nr = 0;
  for (const Row& R : Rows) {
    ++Nr;
    CsBypassResult Ergebnis{};
    EXPECT_EQ(Pass(Cs(), R.E, K, &Ergebnis), R.Aktiv) << "row " << Nr;
    EXPECT_EQ(K.Phase[0], R.Phase) << "row " << Nr;
    EXPECT_EQ(Ergebnis.Status, R.Aktiv ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV) << "row " << Nr;
  }
}

TEST(SolarOptCsBypass, ZeroDelayAndAFieldThatComesBack) {
  CsBypassKlasse K{};
  Pass(Cs(0), 300, K);
  EXPECT_FALSE(Pass(Cs(0), 300, K)) << "phase 1 reached";
  EXPECT_TRUE(Pass(Cs(0), 300, K)) << "active on the pass after";
  EXPECT_TRUE(Pass(Cs(0), 0, K)) << "phase 3 reached";
  EXPECT_FALSE(Pass(Cs(0), 0, K)) << "and left on the pass after";
  // A field that leaves the mask and comes back starts from idle.
  CsBypassKlasse W{};
  // With a delay of 3 the field is noted on pass 1, waits from pass 2 and is active from pass 5,
  // so six passes leave one to spare.
  for (int S = 0; S < 6; ++S) Pass(Cs(), 300, W);
  ASSERT_EQ(W.Phase[0], CSBYPASS_AKTIV);
  CsBypassParameters Ohne = Cs();
  Ohne.KollektorMaske = 0x02;
  Pass(Ohne, 300, W);
  // At 300 a field that had kept its phase would still be active; idle here means it is noted
  // anew, as in row 1 of the table above.
  EXPECT_FALSE(Pass(Cs(), 300, W));
  EXPECT_EQ(W.Phase[0], CSBYPASS_RUHE);
  CsBypassResult R{};
  CsBypassParameters Aus = Cs();
  Aus.Enabled = false;
  Pass(Aus, 300, W, &R);
  EXPECT_EQ(R.Status, SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(W.Z.Behandelt, 0);
}

// ---- Drainback: filling 5 min, recovery 2 min, initialisation 60 s.

DrainbackParameters Db() { return DrainbackParameters{true, true, false, 300, 120, 60, 180, 10, 0x010F}; }

struct DbLauf {
  DrainbackKlasse K{};
  DrainbackResult R{};
  // K and R belong to the struct, so successive calls continue the same run and their seconds add
  // up.
  void Sekunden(const DrainbackParameters& P, bool Gewuenscht, int N) {
    DrainbackInputs E{{Gewuenscht, false, false}, 1};
    for (int S = 0; S < N; ++S) {
      Drainback_VorKlasse(K);
      Drainback_Step(P, E, K, R);
    }
  }
};

TEST(SolarOptDrainback, FillsForItsFillTimeThenRuns) {
  DbLauf L;
  L.Sekunden(Db(), false, 3);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_LEER);
  EXPECT_EQ(L.R.Status, SOLAR_WF_INAKTIV);
  EXPECT_EQ(L.K.Z.Zeit1[0], 60);
  // Fill time plus recovery time, 300 + 120; the three seconds without demand have taken nothing
  // off it.
  EXPECT_EQ(L.K.Z.Zeit2[0], 420);
  L.Sekunden(Db(), true, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_FUELLEN);
  EXPECT_EQ(L.K.Z.PumpeVoll, 0x01);
  EXPECT_EQ(L.K.Z.BoosterAktiv, 1);
  EXPECT_EQ(L.R.Status, SOLAR_WF_AKTIV);
  EXPECT_EQ(L.R.Phase, 25);
  // The pass that enters filling already counts one of the 300 seconds. The field therefore still
  // fills after 299 more passes and runs on the next one.
  EXPECT_EQ(L.R.PhaseTimer, 299);
  L.Sekunden(Db(), true, 299);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_FUELLEN);
  L.Sekunden(Db(), true, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_LAEUFT);
  EXPECT_EQ(L.K.Z.PumpeVoll, 0);
  EXPECT_EQ(L.K.Z.Zeit2[0], 420) << "within its recovery time";
  L.Sekunden(Db(), true, 120);
  EXPECT_EQ(L.K.Z.Zeit1[0], 0);
  EXPECT_EQ(L.K.Z.Zeit2[0], 0);
  // Without a drain impulse a stop drains the field on the pass after.
  L.Sekunden(Db(), false, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_STEHT);
  L.Sekunden(Db(), false, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_LEER);
}

TEST(SolarOptDrainback, DrainImpulseHoldsBackADemand) {
  DrainbackParameters P = Db();
  P.ODrainImpuls = true;
  DbLauf L;
  L.Sekunden(P, true, 400);
  // The first pass without demand brings the field to a stop, and 180 more seconds lead to the
  // impulse, hence 181. The 400 seconds before it cover the 300 of filling, so the field was
  // running.
  L.Sekunden(P, false, 181);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_IMPULS);
  EXPECT_EQ(L.K.Z.Ablassimpuls, 0x01);
  L.Sekunden(P, true, 5);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_IMPULS) << "the demand waits for the impulse's end";
  L.Sekunden(P, true, 5);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_LEER);
  // The demand was present all along, yet the field spends one pass empty before it fills.
  L.Sekunden(P, true, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_FUELLEN);
}

TEST(SolarOptDrainback, ZeroFillTimeAndDisabled) {
  DrainbackParameters P = Db();
  P.Fuellzeit = 0;
  DbLauf L;
  L.Sekunden(P, true, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_FUELLEN);
  L.Sekunden(P, true, 1);
  EXPECT_EQ(L.K.Phase[0], DRAINBACK_LAEUFT);
  P.Enabled = false;
  L.Sekunden(P, true, 1);
  EXPECT_EQ(L.R.Status, SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(L.K.Z.GelaufenDiesenDurchlauf, 0);
}

}  // namespace
