// The standby function pass by pass, apart from the framework: store cooling
// and the kinds that choose full stores, by rank.
#include "control/solar_opt/solar_opt_standby_logic.h"

#include <gtest/gtest.h>

namespace {

// Store cooling on, store 1 ranked first, the defaults 20.0 K on, 15.0 K off.
BereitschaftParameters Kuehlung() {
  BereitschaftParameters P{};
  P.Enabled = true;
  P.Kuehlung = true;
  P.Vorrang[0] = 1;
  P.TKolMax = 1000;
  P.Hysterese = 50;
  P.dTEin = 200;
  P.dTAus = 150;
  return P;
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

// The holiday: store cooling takes the stores over their holiday maximum
// (here 45.0 degC), whether or not they are at their loading maximum, and
// lets a store go once it is 5.0 K below it; a store without a reading is
// never cooled.
TEST(SolarOptBereitschaft, TheHolidayCoolsTheStoresOverTheirHolidayMaximum) {
  BereitschaftParameters P = Kuehlung();
  P.Urlaub = true;
  for (int32_t& T : P.TSpMax) T = 450;
  struct Row {
    int32_t Ts;
    bool Gueltig;
    uint8_t Gewaehlt;
  };
  // The collector at night, 15.0 degC; the store not at its loading maximum.
  const Row Rows[] = {{440, true, 0}, {450, true, 1}, {420, true, 1}, {400, true, 0},
                      {430, true, 0}, {470, true, 1}, {470, false, 0}};
  BereitschaftKlasse K{};
  for (const Row& R : Rows) {
    BereitschaftInputs E = Werte(150, R.Ts, 0x00);
    E.Speicher[0].Valid = R.Gueltig;
    const BereitschaftResult Ergebnis = Pass(P, E, K);
    EXPECT_EQ(K.Z.Gewaehlt[BEREITSCHAFT_KUEHLUNG], R.Gewaehlt) << R.Ts;
    EXPECT_EQ(Ergebnis.Phase, R.Gewaehlt != 0 ? BEREITSCHAFT_PHASE_KUEHLUNG : 0) << R.Ts;
  }
  // Outside the holiday a store at its loading maximum is the one cooled,
  // whatever its holiday maximum says.
  P.Urlaub = false;
  BereitschaftKlasse S{};
  EXPECT_EQ(Pass(P, Werte(150, 440, 0x01), S).Status, SOLAR_WF_AKTIV);
  EXPECT_EQ(Pass(P, Werte(150, 600, 0x00), S).Status, SOLAR_WF_INAKTIV);
}

}  // namespace
