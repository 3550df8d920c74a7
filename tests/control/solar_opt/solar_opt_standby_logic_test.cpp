// The standby function pass by pass, apart from the framework: store cooling
// and the kinds that choose full stores, by rank.
#include "control/solar_opt/solar_opt_standby_logic.h"

#include <gtest/gtest.h>

namespace {

// Store cooling on, store 1 ranked first, the defaults 20.0 K on, 15.0 K off.
BereitschaftParameters Kuehlung() {
  return BereitschaftParameters{true, false, false, true, {1, 0, 0, 0, 0}, 1000, 50, 200, 150};
}
BereitschaftInputs Werte(int32_t Tk, int32_t Ts, uint8_t Voll) {
  BereitschaftInputs E{};
  for (SensorReading& K : E.Kollektor) K = {Tk, true};
  for (SensorReading& S : E.Speicher) S = {Ts, true};
  E.Voll = Voll;
  E.Konfiguriert = 0x01;
  for (uint8_t& G : E.Gesperrt) G = 0xFE;
  for (uint8_t& G : E.GesperrtGrenze2) G = 0xFE;
  return E;
}

BereitschaftResult Pass(const BereitschaftParameters& P, const BereitschaftInputs& E, BereitschaftKlasse& K) {
  BereitschaftResult R{};
  Bereitschaft_VorKlasse(K);
  Bereitschaft_Step(P, E, K, R);
  return R;
}

TEST(SolarOptBereitschaft, StoreCoolingMarksAStoreWarmerThanTheCollector) {
  struct Row {
    int32_t Tk;
    uint8_t Gewaehlt;
    int32_t Phase;
  };
  // The store at its maximum, 60.0 degC.
  const Row Rows[] = {{410, 0, 0}, {400, 1, BEREITSCHAFT_PHASE_KUEHLUNG}, {440, 1, BEREITSCHAFT_PHASE_KUEHLUNG},
                      {450, 0, 0}, {420, 0, 0}};
  BereitschaftKlasse K{};
  for (const Row& R : Rows) {
    const BereitschaftResult E = Pass(Kuehlung(), Werte(R.Tk, 600, 0x01), K);
    EXPECT_EQ(K.Z.Gewaehlt[BEREITSCHAFT_KUEHLUNG], R.Gewaehlt) << R.Tk;
    EXPECT_EQ(E.Phase, R.Phase) << R.Tk;
    EXPECT_EQ(E.Status, R.Gewaehlt != 0 ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV) << R.Tk;
  }
  EXPECT_EQ(K.Felder, 0);
}

TEST(SolarOptBereitschaft, AllRanksZeroChooseNothingAndDisabledClears) {
  BereitschaftParameters P = Kuehlung();
  P.Vorrang[0] = 0;
  BereitschaftKlasse K{};
  EXPECT_EQ(Pass(P, Werte(200, 600, 0x01), K).Status, SOLAR_WF_INAKTIV);
  EXPECT_EQ(K.AlleGewaehlt, 0);
  BereitschaftKlasse A{};
  Pass(Kuehlung(), Werte(200, 600, 0x01), A);
  ASSERT_EQ(A.Z.Gewaehlt[BEREITSCHAFT_KUEHLUNG], 1);
  P = Kuehlung();
  P.Enabled = false;
  EXPECT_EQ(Pass(P, Werte(200, 600, 0x01), A).Status, SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(A.Z.Gewaehlt[BEREITSCHAFT_KUEHLUNG], 0);
}

TEST(SolarOptBereitschaft, FullStoresByKindOneAndKindTwoOverTheMaximum) {
  BereitschaftParameters P = Kuehlung();
  P.Kuehlung = false;
  P.Art2 = true;
  BereitschaftKlasse K{};
  // Every store full or blocked: kind 1's candidates; kind 2 only over 100.0.
  EXPECT_EQ(Pass(P, Werte(900, 600, 0x01), K).Status, SOLAR_WF_INAKTIV);
  EXPECT_EQ(K.Z.Kandidaten[0][BEREITSCHAFT_ART1], 0x01);
  BereitschaftResult R = Pass(P, Werte(1000, 600, 0x01), K);
  EXPECT_EQ(K.Z.Gewaehlt[BEREITSCHAFT_ART2], 0x01);
  EXPECT_EQ(R.Phase, BEREITSCHAFT_PHASE_ART2);
  EXPECT_EQ(K.Felder, 0x07);
  // A store that is not full leaves no candidate.
  R = Pass(P, Werte(1000, 500, 0x00), K);
  EXPECT_EQ(R.Status, SOLAR_WF_INAKTIV);
  P.Art1 = true;
  P.Art2 = false;
  R = Pass(P, Werte(900, 600, 0x01), K);
  EXPECT_EQ(R.Phase, BEREITSCHAFT_PHASE_ART1);
}

}  // namespace
