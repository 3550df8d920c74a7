// The twin pump's turns and locks second by second, apart from the framework.
#include "control/solar_opt/solar_opt_twin_pump_logic.h"

#include <gtest/gtest.h>

namespace {

// Switch-over after 1 h, flow monitoring with 5 min delay.
ZwillingParameters Zwilling(uint32_t Laufzeit = 3600) { return ZwillingParameters{true, Laufzeit, true, false, 300}; }

struct Lauf {
  ZwillingDaten D{};
  ZwillingResult R{};
  void Sekunden(const ZwillingParameters& P, bool Anforderung, int32_t Fluss, int N) {
    for (int S = 0; S < N; ++S) Zwilling_Step(P, {Anforderung, {Fluss, true}, 1}, D, R);
  }
};

TEST(SolarOptZwilling, PumpsTakeTurnsByRunTime) {
  Lauf L;
  L.Sekunden(Zwilling(), false, 0, 1);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::Aus);
  EXPECT_EQ(L.R.Status, SOLAR_WF_INAKTIV);
  EXPECT_EQ(L.R.Reserve, 1);
  L.Sekunden(Zwilling(), true, 40, 1800);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::Referenz);
  EXPECT_EQ(L.R.Status, SOLAR_WF_AKTIV);
  // A demand that ends before the switch-over time keeps the same pump.
  L.Sekunden(Zwilling(), false, 40, 1);
  EXPECT_EQ(L.D.Zustand, ZWILLING_BEREIT_REFERENZ);
  L.Sekunden(Zwilling(), true, 40, 1800);
  EXPECT_EQ(L.D.Laufzeit, 3598u) << "the run timer went on where it stood";
  L.Sekunden(Zwilling(), true, 40, 2);
  L.Sekunden(Zwilling(), false, 40, 1);
  EXPECT_EQ(L.D.Zustand, ZWILLING_BEREIT_ZWILLING);
  L.Sekunden(Zwilling(), true, 40, 1);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::Zwilling);
  EXPECT_EQ(L.R.Reserve, 2);
  // Switch-over time 0: every demand period ends with a change.
  Lauf N;
  for (int Runde = 0; Runde < 4; ++Runde) {
    N.Sekunden(Zwilling(0), true, 40, 1);
    EXPECT_EQ(N.R.Ausgabe, Runde % 2 == 0 ? ZwillingAusgabe::Referenz : ZwillingAusgabe::Zwilling) << Runde;
    N.Sekunden(Zwilling(0), false, 40, 1);
  }
}

TEST(SolarOptZwilling, NoFlowLocksTheRunningPumpAndHandsOver) {
  Lauf L;
  L.Sekunden(Zwilling(), true, 0, 301);
  EXPECT_EQ(L.D.ReferenzGesperrt, 0);
  L.Sekunden(Zwilling(), true, 0, 1);
  EXPECT_EQ(L.D.ReferenzGesperrt, 1);
  EXPECT_EQ(L.D.Zustand, ZWILLING_ZWILLING);
  EXPECT_EQ(L.R.Status, SOLAR_WF_FEHLER);
  EXPECT_EQ(L.R.Sperrcode, 1);
  // The twin fails too: both locked, nothing runs.
  L.Sekunden(Zwilling(), true, 0, 302);
  EXPECT_EQ(L.D.Zustand, ZWILLING_GESPERRT);
  EXPECT_EQ(L.R.Sperrcode, 3);
  L.Sekunden(Zwilling(), true, 0, 1);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::Gesperrt);
  // A reset unlocks and test-runs the reference for the delay and 29 s more.
  ZwillingParameters R = Zwilling();
  R.Ruecksetzen = true;
  L.Sekunden(R, true, 50, 1);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::TestReferenz);
  EXPECT_EQ(L.R.Sperrcode, 0);
  L.Sekunden(Zwilling(), true, 50, 329);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::TestReferenz);
  L.Sekunden(Zwilling(), true, 50, 1);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::Referenz);
}

TEST(SolarOptZwilling, WithoutFlowMonitoringNothingLocksAndDisabledIsQuiet) {
  ZwillingParameters P = Zwilling();
  P.Flussueberwachung = false;
  Lauf L;
  L.Sekunden(P, true, 0, 1000);
  EXPECT_EQ(L.R.Sperrcode, 0);
  EXPECT_EQ(L.R.Ausgabe, ZwillingAusgabe::Referenz);
  P.Enabled = false;
  L.Sekunden(P, true, 0, 1);
  EXPECT_EQ(L.R.Status, SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(L.R.Sperrcode, 0);
}

}  // namespace
