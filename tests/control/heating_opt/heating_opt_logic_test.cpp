// The four heating optional functions second by second, apart from the
// framework: for each a table of cases (a fresh function's settings and
// inputs changed, the seconds it runs, what it posts and shows), and the
// sequences whose state matters as tests of their own.
#include <gtest/gtest.h>

#include <string>

#include "control/heating_opt/heating_opt_circulation_logic.h"
#include "control/heating_opt/heating_opt_disinfection_logic.h"
#include "control/heating_opt/heating_opt_hot_water_logic.h"
#include "control/heating_opt/heating_opt_preheating_logic.h"

namespace {

// ---- Thermal disinfection.

// The defaults of a new function (degC), a monitoring period of 100 s and
// a duration of one step (360 s).
DisinfectionParameters Disinfection() {
  // Temperatures are in tenths, so 600 is 60.0 degC, and the after-heating goes off at 600 + 50 =
  // 650. Startzeit is a minute of the day: 1200 is 20:00. The options for start time and abort
  // stay false from the empty initialiser until a test sets them.
  DisinfectionParameters P{};
  P.MayRun = true;
  P.Period = 100;
  P.Duration = 360;
  P.AbortTime = 7200;
  P.dTEin = 20;
  P.dTAus = 50;
  P.TUeberwachung = 600;
  P.Startzeit = 1200;
  P.Temperature = 1000;
  return P;
}

// Keeps parameters, inputs, state and result together, so a test changes one of them between calls
// of Seconds and the state carries on. Successes and Aborts add up over the whole run, because the
// events in R are read after each step.
struct DisinfectionRun {
  DisinfectionParameters P = Disinfection();
  DisinfectionInputs E{{450, true}, 600, 1};
  DisinfectionState Z{};
  DisinfectionResult R{};
  int32_t Successes = 0, Aborts = 0;
  void Seconds(int N) {
    for (int S = 0; S < N; ++S) {
      Disinfection_Step(P, E, Z, R);
      if ((R.Events & DISINFECTION_EVENT_SUCCESS) != 0) ++Successes;
      if ((R.Events & DISINFECTION_EVENT_ABORTED) != 0) ++Aborts;
    }
  }
};

TEST(DisinfectionLogic, AStoreHeldLongEnoughIsNeverHeated) {
  DisinfectionRun D;
  // The period is raised far above the 360 s duration. With the default of 100 s it would run out
  // first, and heating would begin before the hold could complete.
  D.P.Period = 86400;
  D.E.Store = {600, true};
  // The first step only enters monitoring, so 361 steps make a hold of 360 s. The hold must exceed
  // the duration, hence the phase still stands here and changes one second later.
  D.Seconds(361);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_MONITORING);
  EXPECT_EQ(D.R.PhaseCode, DISINFECTION_CODE_MONITORING);
  D.Seconds(1);  // held 361 s > 360 s
  EXPECT_EQ(D.Z.Phase, DISINFECTION_DONE);
  EXPECT_EQ(D.Successes, 1);
  EXPECT_EQ(D.R.AfterHeating, 0);
  D.Seconds(1000);  // waits in phase 4 while the store stays warm
  EXPECT_EQ(D.Z.Phase, DISINFECTION_DONE);
  EXPECT_EQ(D.R.Status, 9);
  EXPECT_EQ(D.Successes, 1);
  // A tenth of a degree below the 60.0 threshold is enough to leave the done phase and begin a new
  // monitoring period.
  D.E.Store = {599, true};
  D.Seconds(1);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_MONITORING);
}

TEST(DisinfectionLogic, APeriodWithoutHoldHeatsUntilTheDurationIsHeld) {
  DisinfectionRun D;
  D.Seconds(100);  // the period of 100 s is over: phase time 99 at the 100th second
  EXPECT_EQ(D.Z.Phase, DISINFECTION_MONITORING);
  EXPECT_EQ(D.R.Minutes, 1);
  D.Seconds(1);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_HEATING);
  EXPECT_EQ(D.R.Status, 10);
  EXPECT_EQ(D.R.Circulation, 100);
  EXPECT_EQ(D.R.AfterHeating, 100);
  EXPECT_EQ(D.R.Temperature, 1000);
  EXPECT_EQ(D.R.TemperaturePriority, 75);
  EXPECT_EQ(D.R.PhaseCode, DISINFECTION_CODE_HEATING);
  // The countdown starts at the full duration: 360 s / 60 = 6 minutes.
  EXPECT_EQ(D.R.Minutes, 6);
  // At 60.0 the demand holds (off only at 65.0), the duration runs.
  D.E.Store = {600, true};
  D.Seconds(300);
  EXPECT_EQ(D.R.AfterHeating, 100);
  // At 65.0 the after-heating stops, circulation and phase go on.
  D.E.Store = {650, true};
  D.Seconds(1);
  EXPECT_EQ(D.R.AfterHeating, 0);
  EXPECT_EQ(D.R.Temperature, DISINFECTION_NO_TEMPERATURE);
  EXPECT_EQ(D.R.TemperaturePriority, 85);
  EXPECT_EQ(D.R.Circulation, 100);
  // The hold adds up across both temperatures: 300 s at 60.0, then 1 s and 60 s at 65.0 give 361
  // s, just over the duration of 360 s. Switching off the after-heating does not interrupt it.
  D.Seconds(60);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_DONE);
  EXPECT_EQ(D.Successes, 1);
  EXPECT_EQ(D.R.Circulation, 0);
}

TEST(DisinfectionLogic, ADipRestartsTheDurationButNotTheAbortTime) {
  DisinfectionRun D;
  D.P.OAbbruch = true;
  D.P.AbortTime = 500;
  D.Seconds(101);
  ASSERT_EQ(D.Z.Phase, DISINFECTION_HEATING);
  D.E.Store = {600, true};
  D.Seconds(300);
  D.E.Store = {590, true};
  // At 59.0 the hold starts over, while the abort clock has counted these seconds too: 300 + 1 =
  // 301, leaving 199 of 500.
  D.Seconds(1);
  EXPECT_EQ(D.Z.PhaseTime, 0);
  EXPECT_EQ(D.R.AbortLeft, 500 - 301);
  D.E.Store = {600, true};
  // The new hold reaches only about 199 s by the abort, well short of 360 s, so no success can end
  // the heating first.
  D.Seconds(198);  // 499 s of heating
  EXPECT_EQ(D.Aborts, 0);
  D.Seconds(1);
  EXPECT_EQ(D.Aborts, 1);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_MONITORING);
  // The abort clock is cleared along with the phase, so that a later heating gets its full 500 s
  // again.
  EXPECT_EQ(D.Z.AbortTime, 0);
  EXPECT_EQ(D.R.Status, 9);
}

TEST(DisinfectionLogic, TheStartTimeCountdownIsTakenModuloADay) {
  DisinfectionRun D;
  D.P.OStartzeit = true;
  D.P.Startzeit = 60;
  // 23:00 with a start at 01:00: 60 - 1380 = -1320, and adding a day of 1440 minutes gives 120.
  D.E.MinuteOfDay = 1380;
  D.Seconds(101);
  ASSERT_EQ(D.Z.Phase, DISINFECTION_WAITING);
  EXPECT_EQ(D.R.PhaseCode, DISINFECTION_CODE_WAITING);
  EXPECT_EQ(D.R.Minutes, 120);  // tomorrow 01:00, not -1320
  D.E.MinuteOfDay = 59;
  D.Seconds(1);
  EXPECT_EQ(D.R.Minutes, 1);
  D.E.MinuteOfDay = 60;
  D.Seconds(1);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_HEATING);
}

TEST(DisinfectionLogic, AStartTimeTheDayNeverReachesWaitsForEver) {
  DisinfectionRun D;
  D.P.OStartzeit = true;
  // A day ends at minute 1439, so 1500 is never equal to the clock. At minute 60 the difference is
  // 1440, which is 0 modulo a day, yet the phase must go on waiting: a countdown of 0 alone must
  // not start the heating.
  D.P.Startzeit = 1500;
  for (int32_t Minute = 0; Minute < MINUTES_PER_DAY; ++Minute) {
    D.E.MinuteOfDay = Minute;
    // The first minute gets 101 steps to let the monitoring period of 100 s pass and reach the
    // waiting phase. After that one step for each minute of the day is enough.
    D.Seconds(Minute == 0 ? 101 : 1);
    ASSERT_EQ(D.Z.Phase, DISINFECTION_WAITING) << Minute;
    ASSERT_GE(D.R.Minutes, 0) << Minute;
  }
}

TEST(DisinfectionLogic, AFaultOrASwitchOff) {
  DisinfectionRun D;
  D.Seconds(101);
  ASSERT_EQ(D.Z.Phase, DISINFECTION_HEATING);
  // The false flag marks the reading as faulty. A fault throws the phase back to the start, so the
  // monitoring period has to pass again before the next heating, unlike the loss of MayRun below,
  // which keeps the phase.
  D.E.Store = {8888, false};
  D.Seconds(1);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_START);
  EXPECT_EQ(D.R.Status, 8);
  EXPECT_EQ(D.R.Circulation + D.R.AfterHeating, 0);
  // May not run: status 6, the relays off, the memory kept.
  D.E.Store = {450, true};
  D.Seconds(102);
  ASSERT_EQ(D.Z.Phase, DISINFECTION_HEATING);
  D.P.MayRun = false;
  D.Seconds(5);
  EXPECT_EQ(D.R.Status, 6);
  EXPECT_EQ(D.R.AfterHeating, 0);
  EXPECT_EQ(D.R.Temperature, DISINFECTION_NO_TEMPERATURE);
  EXPECT_EQ(D.Z.Phase, DISINFECTION_HEATING);
}

// ---- Thermal hot-water heating.

HotWaterParameters HotWater() {
  // The band runs from 40.0 (on) to 45.0 (off). The second sensor, load pump, run-on and manual
  // switch are off by default, so a test shows only what it turns on.
  HotWaterParameters P{};
  P.MayRun = true;
  P.TimerOn = true;
  P.TEin = 400;
  P.TAus = 450;
  P.RunOn = 60;
  P.Temperature = 1000;
  return P;
}

// Both temperatures start at 42.0, inside the band, so a fresh run stays off until a test moves a
// sensor or the switch.
struct HotWaterRun {
  HotWaterParameters P = HotWater();
  HotWaterInputs E{{420, true}, {420, true}, {0, true}};
  HotWaterState Z{};
  HotWaterResult R{};
  void Seconds(int N) {
    for (int S = 0; S < N; ++S) HotWater_Step(P, E, Z, R);
  }
  // The after-heating relay ('H'), the load pump alone ('P') or nothing ('-').
  char Shown() const { return R.AfterHeating != 0 ? 'H' : R.LoadPump != 0 ? 'P' : '-'; }
};

TEST(HotWaterLogic, OnAtTEinOffAtTAusWithTheLoadPumpsRunOn) {
  HotWaterRun H;
  H.P.OLadepumpe = H.P.ONachlaufzeit = true;
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), '-');
  H.E.T1 = {400, true};
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), 'H');
  EXPECT_EQ(H.R.LoadPump, 100);
  EXPECT_EQ(H.R.Temperature, 1000);
  EXPECT_EQ(H.R.Status, 10);
  H.E.T1 = {449, true};
  H.Seconds(10);
  EXPECT_EQ(H.Shown(), 'H');
  // The second that switches on counts as 0, so ten more seconds show 10.
  EXPECT_EQ(H.R.Timer, 10);
  H.E.T1 = {450, true};
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), 'P');
  EXPECT_EQ(H.R.Phase, HOT_WATER_RUN_ON);
  // The run-on begins in the same second the after-heating stops and shows its full 60 s. It reads
  // 1 after 59 more seconds and the pump stops with the 60th. Status stays 10 meanwhile, though no
  // temperature is demanded any more.
  EXPECT_EQ(H.R.RunOnLeft, 60);
  EXPECT_EQ(H.R.Temperature, -9999);
  EXPECT_EQ(H.R.Status, 10);
  H.Seconds(59);
  EXPECT_EQ(H.Shown(), 'P');
  EXPECT_EQ(H.R.RunOnLeft, 1);
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), '-');
  EXPECT_EQ(H.R.Status, 9);
}

// Change is a plain function pointer, so the lambdas in the table cannot capture anything.
// Expected needs one character for each row of Steps, or the comparison fails.
struct HotWaterCase {
  const char* Name;
  void (*Change)(HotWaterRun& H);
  const char* Expected;  // Shown() after each of the steps below
};
// Each case runs these inputs of T1/T2 one second each.
const int32_t Steps[][2] = {{420, 420}, {400, 420}, {400, 400}, {430, 430}, {450, 430}, {450, 450}, {430, 430}};

// With one sensor, 40.0 switches on, 43.0 holds inside the band, 45.0 switches off, and the final
// 43.0 does not switch on again. With two, 40.0/42.0 is not enough to start and 45.0/43.0 not
// enough to stop.
const HotWaterCase HotWaterCases[] = {
    {"one sensor", [](HotWaterRun&) {}, "-HHH---"},
    {"two sensors: on when both are down, off when both are up",
     [](HotWaterRun& H) { H.P.TwoSensors = true; }, "--HHH--"},
    {"without the run-on option the pump stops with the relay",
     [](HotWaterRun& H) { H.P.OLadepumpe = true; }, "-HHH---"},
    {"another source keeps a new heating from starting",
     [](HotWaterRun& H) { H.P.OtherSource = true; }, "-------"},
    {"the timer off starts nothing", [](HotWaterRun& H) { H.P.TimerOn = false; }, "-------"},
    {"may not run", [](HotWaterRun& H) { H.P.MayRun = false; }, "-------"},
};

TEST(HotWaterLogic, Cases) {
  for (const HotWaterCase& C : HotWaterCases) {
    // Each case gets a fresh run, but the state carries from step to step within it; the
    // hysteresis depends on that, so the order of Steps matters.
    HotWaterRun H;
    C.Change(H);
    std::string Shown;
    for (const auto& S : Steps) {
      H.E.T1 = {S[0], true};
      H.E.T2 = {S[1], true};
      H.Seconds(1);
      Shown += H.Shown();
    }
    EXPECT_EQ(Shown, C.Expected) << C.Name;
  }
}

TEST(HotWaterLogic, AnotherSourceLetsARunningHeatingFinish) {
  HotWaterRun H;
  H.E.T1 = {400, true};
  H.Seconds(1);
  // The other source blocks only the start. The running heating goes on at 44.0 and ends normally
  // at 45.0, and only then does 40.0 fail to start a new one.
  H.P.OtherSource = true;
  H.E.T1 = {440, true};
  H.Seconds(5);
  EXPECT_EQ(H.Shown(), 'H');
  H.E.T1 = {450, true};
  H.Seconds(1);
  H.E.T1 = {400, true};
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), '-');
}

TEST(HotWaterLogic, TheSwitchStartsAHeatingOnAnEdgeOnlyWhileBelowTAus) {
  HotWaterRun H;
  H.P.OManuell = true;
  // A switch already closed at the first step must not count as an edge. Both directions do count
  // afterwards: the change from 1 to 0 below starts the heating.
  H.E.Switch = {1, true};
  H.Seconds(3);  // the first reading is only remembered
  EXPECT_EQ(H.Shown(), '-');
  H.E.Switch = {0, true};
  H.Seconds(1);  // an edge, 42.0 < 45.0: heating without demand
  EXPECT_EQ(H.Shown(), 'H');
  H.E.Switch = {1, true};
  H.Seconds(1);  // an edge during the heating changes nothing: it goes on
  EXPECT_EQ(H.R.Timer, 2);
  H.E.T1 = {450, true};
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), '-');
  H.E.Switch = {0, true};
  H.Seconds(1);  // at TAus an edge starts nothing
  EXPECT_EQ(H.Shown(), '-');
}

TEST(HotWaterLogic, AFaultySensorStopsTheHeating) {
  HotWaterRun H;
  H.E.T1 = {400, true};
  H.Seconds(1);
  H.E.T1 = {8888, false};
  H.Seconds(1);
  EXPECT_EQ(H.Shown(), '-');
  EXPECT_EQ(H.R.Status, 8);
}

// ---- Hot-water preheating.

PreheatingParameters Preheating() {
  // The speed rises while the hot water is below TMax - Margin = 600 - 50 = 550, and falls from
  // TMax on. The valve and the temperature difference stay out of play until their options are
  // set.
  PreheatingParameters P{};
  P.Enabled = true;
  P.MinSpeed = 30;
  P.MaxSpeed = 100;
  P.StartSpeed = 50;
  P.StepSize = 10;
  P.Interval = 5;
  P.TMax = 600;
  P.Margin = 50;
  P.dTEin = 50;
  P.dTAus = 30;
  return P;
}

struct PreheatingRun {
  PreheatingParameters P = Preheating();
  PreheatingInputs E{{500, true}, {300, true}, {0, true}, {0, true}};
  PreheatingState Z{};
  PreheatingResult R{};
  void Seconds(int N) {
    for (int S = 0; S < N; ++S) Preheating_Step(P, E, Z, R);
  }
};

TEST(PreheatingLogic, TheSpeedStepsEveryIntervalTowardsTMax) {
  PreheatingRun V;
  V.Seconds(1);
  EXPECT_EQ(V.R.Pump, 50);
  EXPECT_EQ(V.R.Status, 10);
  V.Seconds(4);
  EXPECT_EQ(V.R.Pump, 50);
  V.Seconds(1);  // the old timer reached 5: one step up
  EXPECT_EQ(V.R.Pump, 60);
  // 30 s are six intervals, which from 60 would lead to 120 without the limit.
  V.Seconds(30);
  EXPECT_EQ(V.R.Pump, 100);  // not above the maximum
  V.E.HotWater = {570, true};
  V.Seconds(20);
  EXPECT_EQ(V.R.Pump, 100);  // between TMax - margin and TMax it holds
  V.E.HotWater = {600, true};
  // From 100 to 30 takes seven steps of 10, or 35 s. The remaining 15 s show that the speed does
  // not fall below the minimum.
  V.Seconds(50);
  EXPECT_EQ(V.R.Pump, 30);  // down to the minimum
}

TEST(PreheatingLogic, WithoutADrawThePumpStopsAndStartsAgainAtTheStartSpeed) {
  PreheatingRun V;
  V.Seconds(20);
  // The speed must have climbed first; otherwise the 50 after the restart would not show that the
  // old speed is forgotten.
  ASSERT_GT(V.R.Pump, 50);
  V.E.Flow = {0, true};
  V.Seconds(1);
  EXPECT_EQ(V.R.Pump, 0);
  EXPECT_EQ(V.R.Status, 9);
  V.E.Flow = {300, true};
  V.Seconds(1);
  EXPECT_EQ(V.R.Pump, 50);
}

TEST(PreheatingLogic, Cases) {
  struct Case {
    const char* Name;
    void (*Change)(PreheatingRun& V);
    int32_t Pump, Valve, Status;
  };
  // The difference cases use dTEin = 50: 450 - 400 = 50 just starts the pump, while 440 - 400 = 40
  // lies between dTAus = 30 and dTEin and so leaves a stopped pump off. A faulty sensor counts
  // only when its option is in use: Reference matters here because ODifferenz is set.
  const Case Cases[] = {
      {"a start speed below the minimum runs at the minimum", [](PreheatingRun& V) { V.P.StartSpeed = 10; }, 30, 0, 10},
      {"the valve opens with the pump", [](PreheatingRun& V) { V.P.OVentil = true; }, 50, 100, 10},
      {"a faulty flow sensor", [](PreheatingRun& V) { V.E.Flow = {0, false}; }, 0, 0, 8},
      {"not enabled", [](PreheatingRun& V) { V.P.Enabled = false; }, 0, 0, 6},
      {"the difference reached",
       [](PreheatingRun& V) {
         V.P.ODifferenz = true;
         V.E.Source = {450, true};
         V.E.Reference = {400, true};
       },
       50, 0, 10},
      {"the difference not reached",
       [](PreheatingRun& V) {
         V.P.ODifferenz = true;
         V.E.Source = {440, true};
         V.E.Reference = {400, true};
       },
       0, 0, 9},
      {"a faulty difference sensor",
       [](PreheatingRun& V) {
         V.P.ODifferenz = true;
         V.E.Source = {450, true};
         V.E.Reference = {8888, false};
       },
       0, 0, 8},
  };
  for (const Case& C : Cases) {
    PreheatingRun V;
    C.Change(V);
    V.Seconds(1);
    EXPECT_EQ(V.R.Pump, C.Pump) << C.Name;
    EXPECT_EQ(V.R.Valve, C.Valve) << C.Name;
    EXPECT_EQ(V.R.Status, C.Status) << C.Name;
  }
}

// ---- Circulation.

struct CirculationRun {
  CirculationParameters P{};
  CirculationInputs E{{0, true}, 1};
  CirculationState Z{};
  CirculationResult R{};
  // Circulation_Modes turns the variant number into the modes that decide whether the return
  // temperature, the timer or the switch can ask for a run. Delay stays 0, so a closed switch
  // starts the pump in its first second.
  explicit CirculationRun(int32_t Variante) {
    P.Enabled = true;
    P.Modes = Circulation_Modes(Variante);
    P.TimerOn = true;
    P.TEin = 400;
    P.TAus = 450;
    P.RunTime = 180;
    P.Pause = 1800;
    P.Temperature = 1000;
  }
  void Seconds(int N) {
    for (int S = 0; S < N; ++S) Circulation_Step(P, E, Z, R);
  }
};

TEST(CirculationLogic, ASwitchStartsARunAndThePauseAlwaysFollows) {
  CirculationRun C(3);
  C.Seconds(5);
  EXPECT_EQ(C.R.Pump, 0);
  C.E.Input = {1, true};
  C.Seconds(1);
  EXPECT_EQ(C.R.Pump, 100);
  EXPECT_EQ(C.R.ShownPhase, 18);
  EXPECT_EQ(C.R.PhaseLeft, 180);
  C.E.Input = {0, true};
  // Opening the switch does not shorten the run: with the starting second the pump is on for 180
  // s. Closing it again does not lengthen the run either, and the pause comes first.
  C.Seconds(179);
  EXPECT_EQ(C.R.Pump, 100);
  C.E.Input = {1, true};
  C.Seconds(1);
  EXPECT_EQ(C.R.Pump, 0);
  EXPECT_EQ(C.R.ShownPhase, 19);
  EXPECT_EQ(C.R.PhaseLeft, 1800);
  C.Seconds(1799);
  EXPECT_EQ(C.R.Pump, 0);
  C.Seconds(1);  // the pause is over, the closed switch starts the next run
  C.Seconds(1);
  EXPECT_EQ(C.R.Pump, 100);
}

TEST(CirculationLogic, ADelayNeedsTheSwitchClosedThroughout) {
  CirculationRun C(3);
  C.P.Delay = 5;
  C.E.Input = {1, true};
  // Three of the five seconds are used up when the switch opens, and they are lost. The next
  // closing needs the full delay again: the pump is still off after 5 s and starts in the sixth.
  C.Seconds(3);
  C.E.Input = {0, true};
  C.Seconds(1);
  EXPECT_EQ(C.Z.Phase, CIRCULATION_IDLE);
  C.Seconds(10);
  EXPECT_EQ(C.R.Pump, 0);
  C.E.Input = {1, true};
  C.Seconds(5);
  EXPECT_EQ(C.R.Pump, 0);
  C.Seconds(1);
  EXPECT_EQ(C.R.Pump, 100);
}

TEST(CirculationLogic, Variants) {
  struct Case {
    const char* Name;
    int32_t Variante;
    bool TimerOn;
    SensorReading Input;
    int32_t Pump, Status;
  };
  // Inputs a variant does not use are given as faulty, to show that they cannot raise status 8:
  // variants 1 and 7 ignore them, while 0 and 3 depend on theirs and report the fault. The same
  // number means a temperature for some variants and a switch position for others.
  const Case Cases[] = {
      {"0: a cool return asks", 0, false, {400, true}, 100, 10},
      {"0: a warm return does not", 0, true, {450, true}, 0, 9},
      {"0: a faulty return sensor", 0, true, {8888, false}, 0, 8},
      {"1: the timer on", 1, true, {0, false}, 100, 10},
      {"1: the timer off is no fault without an input", 1, false, {0, false}, 0, 9},
      {"2: a cool return within the timer", 2, true, {400, true}, 100, 10},
      {"2: a cool return outside the timer", 2, false, {400, true}, 0, 9},
      {"3: a faulty switch", 3, true, {0, false}, 0, 8},
      {"4: the switch within the timer", 4, true, {1, true}, 100, 10},
      {"4: the switch outside the timer", 4, false, {1, true}, 0, 9},
      {"another variant runs always", 7, false, {0, false}, 100, 10},
  };
  for (const Case& K : Cases) {
    CirculationRun C(K.Variante);
    C.P.TimerOn = K.TimerOn;
    C.E.Input = K.Input;
    C.Seconds(2);
    EXPECT_EQ(C.R.Pump, K.Pump) << K.Name;
    EXPECT_EQ(C.R.Status, K.Status) << K.Name;
  }
  // Disabled gives status 6, even though variant 0 with an input of 0 would otherwise see a cool
  // return.
  CirculationRun Aus(0);
  Aus.P.Enabled = false;
  Aus.Seconds(1);
  EXPECT_EQ(Aus.R.Status, 6);
}

TEST(CirculationLogic, TheTimerOffEndsTheTemperatureDemand) {
  CirculationRun C(2);
  C.E.Input = {400, true};
  C.Seconds(1);
  ASSERT_EQ(C.R.Pump, 100);
  // The demand has to be cleared, not just masked, while the timer is off. If it were only masked,
  // it would come back with the timer at 42.0, since that is below the switch-off point of 45.0.
  C.P.TimerOn = false;
  C.E.Input = {420, true};
  C.Seconds(1);
  C.P.TimerOn = true;
  C.Seconds(1);  // 42.0 is inside the hysteresis: the demand stays cleared
  EXPECT_EQ(C.R.Pump, 0);
}

}  // namespace
