// Boiler loading, heat exchange and the solid-fuel boiler second by second,
// apart from the framework: a case table per class and the sequences whose
// hysteresis matters.
#include "control/system_opt/system_opt_heat_transfer_logic.h"

#include <gtest/gtest.h>

namespace {

// Readings are in tenths of a degree, so 450 is 45.0 degC; differences use the same unit, 60 being
// 6.0 K.
constexpr SensorReading Gut(int32_t T) { return {T, true}; }
// The false flag marks the fault, and each step must answer it with status 8 instead of
// calculating with the number beside it.
constexpr SensorReading Kaputt = {8888, false};

// ---- Boiler loading (45.0 / 60.0 degC).

BoilerLoadingParameters Boiler() { return {true, 6, 450, 600}; }

TEST(BoilerLoadingLogic, Cases) {
  // The timer row differs from Boiler() in its second value alone, 9 instead of 6; the last row
  // differs in the enable flag alone.
  const struct {
    const char* Name;
    BoilerLoadingParameters P;
    SensorReading Oben, Unten;
    // In these rows status 10 means running, 9 idle or held back by the timer, 8 a sensor fault
    // and 6 not enabled. Anzeige gives the reason for the last two rows.
    int32_t Status, Relay, Anzeige;
  } Faelle[] = {
      {"both at the switch-on temperature: loading", Boiler(), Gut(450), Gut(400), 10, 100, 0},
      {"one cold sensor alone does not start", Boiler(), Gut(450), Gut(500), 9, 0, 0},
      {"a new slot between the two temperatures does not load", Boiler(), Gut(500), Gut(550), 9, 0, 0},
      {"a sensor fault", Boiler(), Kaputt, Gut(400), 8, 0, 0},
      {"outside the weekly timer's windows", {true, 9, 450, 600}, Gut(400), Gut(400), 9, 0, 11},
      {"not enabled", {false, 6, 450, 600}, Gut(400), Gut(400), 6, 0, 6},
  };
  for (const auto& F : Faelle) {
    // A fresh state for each row keeps demands from carrying over. That is why 50.0/55.0, between
    // the two limits, must stay off here.
    BoilerLoadingState Z{};
    BoilerLoadingResult R{};
    BoilerLoading_Step(F.P, {F.Oben, F.Unten}, Z, R);
    EXPECT_EQ(R.Status, F.Status) << F.Name;
    EXPECT_EQ(R.Relay, F.Relay) << F.Name;
    EXPECT_EQ(R.Anzeige, F.Anzeige) << F.Name;
  }
}

// Loading goes on until both sensors reached 60.0 degC; a fault stops it at
// once and clears the demands.
TEST(BoilerLoadingLogic, LoadsUntilBothAreWarm) {
  // State is kept across the rows. Starting needs both sensors at or below 45.0, but one still
  // short of 60.0 keeps loading: 60.0/59.0 runs, 61.0/60.0 stops. After that 50.0/50.0 stays off
  // until both are back at 45.0.
  BoilerLoadingState Z{};
  BoilerLoadingResult R{};
  const struct {
    int32_t Oben, Unten, Relay;
  } Folge[] = {{440, 430, 100}, {600, 500, 100}, {600, 590, 100}, {610, 600, 0}, {500, 500, 0}, {450, 450, 100}};
  for (const auto& S : Folge) {
    BoilerLoading_Step(Boiler(), {Gut(S.Oben), Gut(S.Unten)}, Z, R);
    EXPECT_EQ(R.Relay, S.Relay) << S.Oben << "/" << S.Unten;
  }
  BoilerLoading_Step(Boiler(), {Gut(440), Kaputt}, Z, R);
  EXPECT_EQ(R.Status, 8);
  EXPECT_EQ(R.Relay, 0);
  // 50.0 lies between the limits, so the relay depends on remembered demands alone; one that
  // outlived the fault would switch it on.
  BoilerLoading_Step(Boiler(), {Gut(500), Gut(500)}, Z, R);
  EXPECT_EQ(R.Relay, 0) << "the fault cleared the demands";
}

// ---- Heat exchange: the defaults (6.0/4.0 K, nominal 10.0 K, rise 2.0 K,
// sink max 60.0, source min 10.0, hysteresis 2.0 K) and 30 % minimum speed.

HeatExchangeParameters Austausch() { return {true, 6, 60, 40, 100, 20, 600, 100, 20, 30}; }

TEST(HeatExchangeLogic, Cases) {
  // The two limit rows keep the difference well above 6.0 K (9.0 K and 30.0 K), so it is the limit
  // that blocks. The 100 % row would otherwise reach 30 + 30 * 10 = 330 %.
  const struct {
    const char* Name;
    HeatExchangeParameters P;
    SensorReading Quelle, Senke;
    int32_t Status, Relay, Differenz;
  } Faelle[] = {
      {"source 60, sink 40: 30 % + (20.0 - 10.0) / 2.0 steps of 10 %", Austausch(), Gut(600), Gut(400), 10, 80, 200},
      {"at dTSoll + 4.0 K: 50 %", Austausch(), Gut(540), Gut(400), 10, 50, 140},
      {"never above 100 %", Austausch(), Gut(900), Gut(200), 10, 100, 700},
      {"below the switch-on difference", Austausch(), Gut(450), Gut(400), 9, 0, 0},
      {"the source below its minimum", Austausch(), Gut(90), Gut(0), 9, 0, 0},
      {"the sink at its maximum", Austausch(), Gut(900), Gut(600), 9, 0, 0},
      {"a faulty sink", Austausch(), Gut(600), Kaputt, 8, 0, 0},
      {"outside the weekly timer's windows", {true, 9, 60, 40, 100, 20, 600, 100, 20, 30}, Gut(600), Gut(400), 9, 0,
       0},
  };
  for (const auto& F : Faelle) {
    HeatExchangeState Z{};
    HeatExchangeResult R{};
    HeatExchange_Step(F.P, {F.Quelle, F.Senke}, Z, R);
    EXPECT_EQ(R.Status, F.Status) << F.Name;
    EXPECT_EQ(R.Relay, F.Relay) << F.Name;
    // A row that does not run expects 0, not the measured difference: 45.0 against 40.0 reports 0,
    // not 50.
    EXPECT_EQ(R.Differenz, F.Differenz) << F.Name;
  }
}

// The sink at its maximum stops the exchange even with a large difference;
// it resumes once the sink has fallen by the hysteresis.
TEST(HeatExchangeLogic, SinkAtMaximum) {
  // The block set at 60.0 has to survive the 59.0 row and end at 58.0. There the difference is
  // 22.0 K, giving 30 + (22.0 - 10.0) / 2.0 * 10 = 90 %.
  HeatExchangeState Z{};
  HeatExchangeResult R{};
  const struct {
    int32_t Quelle, Senke, Status, Relay;
  } Folge[] = {{600, 400, 10, 80}, {800, 600, 9, 0}, {800, 590, 9, 0}, {800, 580, 10, 90}};
  for (const auto& S : Folge) {
    HeatExchange_Step(Austausch(), {Gut(S.Quelle), Gut(S.Senke)}, Z, R);
    EXPECT_EQ(R.Status, S.Status) << S.Quelle << "/" << S.Senke;
    EXPECT_EQ(R.Relay, S.Relay) << S.Quelle << "/" << S.Senke;
  }
}

// ---- Solid-fuel boiler: difference 6.0/4.0 K, nominal 10.0 K, rise 2.0 K,
// store max 60.0, boiler min 60.0, target 65.0, mixer open 5.0 K, close 2.0
// K, pulses of 4 s, 30 % minimum speed.

SolidFuelBoilerParameters Kessel() {
  SolidFuelBoilerParameters P{};
  P.Enabled = true;
  P.dTEin = 60;
  P.dTAus = 40;
  P.dTSoll = 100;
  P.Anstieg = 20;
  P.TMax = 600;
  P.TMin = 600;
  P.TZiel = 650;
  // Both mixer offsets count from TMin: it closes up to 62.0, opens from 65.0 and holds between
  // them, as at 64.0.
  P.MischerAuf = 50;
  P.MischerZu = 20;
  P.MischerIntervall = 4;
  P.MinDrehzahl = 30;
  return P;
}

TEST(SolidFuelBoilerLogic, Cases) {
  // Each helper switches on one option, so a changed result can be traced to it.
  auto MitZiel = [] {
    SolidFuelBoilerParameters P = Kessel();
    P.OZieltemperatur = true;
    return P;
  };
  auto MitMischer = [] {
    SolidFuelBoilerParameters P = Kessel();
    P.OMischer = true;
    return P;
  };
  const struct {
    const char* Name;
    SolidFuelBoilerParameters P;
    // The order is boiler, store, target, mixer sensor. A reading left as {} belongs to an option
    // that is off in that row and must not cause status 8.
    SolidFuelBoilerInputs E;
    // Richtung is 1 while the mixer opens, 2 while it closes and 0 at rest.
    int32_t Status, Pumpe, Richtung;
    // Each pulse is on time, then pause. At 67.0 the mixer is 7.0 K over TMin, so the pause is 600
    // / (70 - 50 + 10) = 20 s.
    Pulse Auf, Zu;
  } Faelle[] = {
      {"boiler 75, store 40: 30 % + 25.0 - 10.0 over 2.0", Kessel(), {Gut(750), Gut(400), {}, {}}, 10, 100, 0, {}, {}},
      {"boiler 70, store 56: 50 %", Kessel(), {Gut(700), Gut(560), {}, {}}, 10, 50, 0, {}, {}},
      {"the boiler below its minimum", Kessel(), {Gut(590), Gut(400), {}, {}}, 9, 0, 0, {}, {}},
      {"the store at its maximum", Kessel(), {Gut(900), Gut(600), {}, {}}, 9, 0, 0, {}, {}},
      {"a faulty boiler sensor", Kessel(), {Kaputt, Gut(400), {}, {}}, 8, 0, 0, {}, {}},
      {"with the target option below the target: the minimum speed", MitZiel(),
       {Gut(800), Gut(400), Gut(640), {}}, 10, 30, 0, {}, {}},
      {"with the target option above it: steps of the excess", MitZiel(), {Gut(800), Gut(400), Gut(690), {}}, 10, 50,
       0, {}, {}},
      {"the mixer closes at or below TMin + dTZu", MitMischer(), {Gut(800), Gut(400), {}, Gut(620)}, 10, 100, 2, {},
       {4, 4}},
      {"the mixer opens at TMin + dTAuf and more: pause 600 / (y - dTAuf + 1.0 K)", MitMischer(),
       {Gut(800), Gut(400), {}, Gut(670)}, 10, 100, 1, {4, 20}, {}},
      {"the mixer holds in between", MitMischer(), {Gut(800), Gut(400), {}, Gut(640)}, 10, 100, 0, {}, {}},
      {"no mixer pulses while the store is at its maximum", MitMischer(), {Gut(900), Gut(600), {}, Gut(620)}, 9, 0,
       0, {}, {}},
  };
  for (const auto& F : Faelle) {
    SolidFuelBoilerState Z{};
    SolidFuelBoilerResult R{};
    SolidFuelBoiler_Step(F.P, F.E, Z, R);
    EXPECT_EQ(R.Status, F.Status) << F.Name;
    EXPECT_EQ(R.Pumpe, F.Pumpe) << F.Name;
    EXPECT_EQ(R.Richtung, F.Richtung) << F.Name;
    EXPECT_EQ(R.Auf.Ein, F.Auf.Ein) << F.Name;
    EXPECT_EQ(R.Auf.Aus, F.Auf.Aus) << F.Name;
    EXPECT_EQ(R.Zu.Ein, F.Zu.Ein) << F.Name;
    EXPECT_EQ(R.Zu.Aus, F.Zu.Aus) << F.Name;
  }
}

// The target reached holds until the target sensor falls 2.0 K below it.
TEST(SolidFuelBoilerLogic, TargetHysteresis) {
  // Boiler 80.0 and store 40.0 would give full speed by their difference; with the target option
  // the target sensor sets the speed instead. At 67.0 the excess of 2.0 K adds one step: 40 %.
  SolidFuelBoilerParameters P = Kessel();
  P.OZieltemperatur = true;
  SolidFuelBoilerState Z{};
  SolidFuelBoilerResult R{};
  const struct {
    int32_t Ziel, Pumpe;
  } Folge[] = {{640, 30}, {650, 30}, {640, 30}, {630, 30}, {650, 30}, {670, 40}};
  for (const auto& S : Folge) {
    SolidFuelBoiler_Step(P, {Gut(800), Gut(400), Gut(S.Ziel), {}}, Z, R);
    EXPECT_EQ(R.Pumpe, S.Pumpe) << S.Ziel;
  }
  // At or below the target the speed is 30 % whether or not the target counts as reached, so the
  // flag itself is checked.
  EXPECT_EQ(Z.ZielErreicht, 1);
  // 63.0 is exactly 2.0 K below the target, and that already clears the flag.
  SolidFuelBoiler_Step(P, {Gut(800), Gut(400), Gut(630), {}}, Z, R);
  EXPECT_EQ(Z.ZielErreicht, 0);
}

}  // namespace
