// The external heat exchanger pass by pass, apart from the framework.
#include "control/solar_opt/solar_opt_exchanger_logic.h"

#include <gtest/gtest.h>

namespace {

// Instance 1 on store 1, the record's defaults in degC: target 60.0, rise
// 5.0 K, interval 120 s, 10.0 K on, 5.0 K off, frost 10.0 with 2.0 K.
ExtWTParameters Tauscher() {
  ExtWTParameters P{};
  P.SpeicherMaske = 0x01;
  P.OZieltemperatur = true;
  P.Ziel = 600;
  P.Anstieg = 50;
  P.MinIntervall = 120;
  P.dTein = 100;
  P.dTaus = 50;
  P.FrostGrenze = 100;
  P.FrostHysterese = 20;
  P.OSpeicherFrost = true;
  P.SpeicherFrostGrenze = 100;
  P.SpeicherFrostHysterese = 20;
  P.MinDrehzahl = 30;
  P.Nachlauf = 120;
  P.RelaisFunktion24 = 0x010C;
  return P;
}
ExtWTInputs Werte(int32_t T1, int32_t T2, int32_t Ts, uint8_t Laedt) {
  ExtWTInputs E{};
  E.Primaer = {T1, true};
  E.Sekundaer = {T2, true};
  for (SensorReading& S : E.Speicher) S = {Ts, true};
  E.Tauscher = Laedt;
  E.Schritt = 1;
  return E;
}
ExtWTResult Pass(const ExtWTParameters& P, const ExtWTInputs& E, ExtWTKlasse& K) {
  ExtWTResult R{};
  ExtWT_VorKlasse(K);
  ExtWT_Step(P, E, 1, K, R);
  ExtWT_NachKlasse(K);
  return R;
}

TEST(SolarOptExtWT, LoadingConditionFrostAndUsability) {
  ExtWTKlasse K{};
  ExtWTResult R = Pass(Tauscher(), Werte(500, 550, 400, 0), K);
  EXPECT_EQ(K.Z.Ladebedingung, 0x01);
  EXPECT_EQ(K.Z.NichtNutzbar & 0x1F, 0x1E) << "only its store is handled";
  EXPECT_EQ(K.Z.Worte[0][3], 0x010C);
  EXPECT_EQ(K.Z.InstanzMaske[0], 0x01);
  EXPECT_EQ(R.Status, SOLAR_WF_OK);
  EXPECT_EQ(R.dTZiel, -50);
  // The exchanger input at the frost limit sets the frost bit; it clears
  // only 2.0 K above; with the store cold too the store becomes unusable.
  R = Pass(Tauscher(), Werte(100, 550, 100, 0), K);
  EXPECT_TRUE(R.Frost);
  EXPECT_EQ(K.Z.NichtNutzbar & 1, 1);
  Pass(Tauscher(), Werte(119, 550, 200, 0), K);
  EXPECT_EQ(K.Z.Frost & 1, 1);
  Pass(Tauscher(), Werte(120, 550, 200, 0), K);
  EXPECT_EQ(K.Z.Frost & 1, 0);
  EXPECT_EQ(K.Z.NichtNutzbar & 1, 0);
  // A faulty secondary sensor with the target option is a fault.
  ExtWTInputs E = Werte(500, 550, 400, 0);
  E.Sekundaer.Valid = false;
  EXPECT_EQ(Pass(Tauscher(), E, K).Status, SOLAR_WF_FEHLER);
  EXPECT_EQ(K.Z.NichtNutzbar & 1, 1);
}

TEST(SolarOptExtWT, SpeedStepsTowardsTheSecondaryTarget) {
  ExtWTKlasse K{};
  // One rise step above the target: level 1, the first time one step.
  Pass(Tauscher(), Werte(700, 650, 400, 0x01), K);
  EXPECT_EQ(K.Speicher[0].Drehzahl, 1);
  EXPECT_EQ(K.Z.HalbAuf[0], 1);
  EXPECT_EQ(K.Z.HalbAb[0], 0);
  // Held: one more step per interval.
  for (int S = 0; S < 119; ++S) Pass(Tauscher(), Werte(700, 650, 400, 0x01), K);
  EXPECT_EQ(K.Speicher[0].Drehzahl, 1);
  Pass(Tauscher(), Werte(700, 650, 400, 0x01), K);
  EXPECT_EQ(K.Speicher[0].Drehzahl, 2);
  // Three steps above: up by the difference of the levels at once.
  Pass(Tauscher(), Werte(700, 750, 400, 0x01), K);
  EXPECT_EQ(K.Speicher[0].Drehzahl, 4);
  // Not loading through the exchanger: speed 0, the timer stands.
  Pass(Tauscher(), Werte(700, 750, 400, 0x00), K);
  EXPECT_EQ(K.Speicher[0].Drehzahl, 0);
  const int16_t Timer = K.Speicher[0].StufenTimer;
  Pass(Tauscher(), Werte(700, 750, 400, 0x00), K);
  EXPECT_EQ(K.Speicher[0].StufenTimer, Timer);
  // A rise of 0 or less (read from the settings) never divides: the level
  // stays 0.
  for (const int32_t Anstieg : {0, -50}) {
    ExtWTParameters P = Tauscher();
    P.Anstieg = Anstieg;
    ExtWTKlasse N{};
    Pass(P, Werte(700, 900, 400, 0x01), N);
    Pass(P, Werte(700, 300, 400, 0x01), N);
    EXPECT_EQ(N.Speicher[0].Drehzahl, 0) << Anstieg;
    EXPECT_EQ(N.Speicher[0].Stufe, 0) << Anstieg;
  }
}

TEST(SolarOptExtWT, CollectorLimitMakesTheExchangerUnusable) {
  ExtWTParameters P = Tauscher();
  P.KollektorPruefung = true;
  P.KollektorGrenze = 1300;
  P.KollektorHysterese = 100;
  ExtWTKlasse K{};
  Pass(P, Werte(1300, 600, 400, 0), K);
  EXPECT_EQ(K.Z.NichtNutzbar & 1, 1);
  Pass(P, Werte(1201, 600, 400, 0), K);
  EXPECT_EQ(K.Z.NichtNutzbar & 1, 1);
  Pass(P, Werte(1200, 600, 400, 0), K);
  EXPECT_EQ(K.Z.NichtNutzbar & 1, 0);
}

}  // namespace
