// The return admixing second by second, apart from the framework: the
// daily adjustment, regulation with its dead band, the closing conditions,
// detection and internal circuits.
#include "control/system_opt/system_opt_return_admixing_logic.h"

#include <gtest/gtest.h>

namespace {

constexpr SensorReading Gut(int32_t T) { return {T, true}; }

// External circuits (degC): switch-on 5.0 K, off 3.0 K, nominal 7.0 K,
// boiler return at most 60.0; a mixer of 100 s run time with 2 s pulses,
// adjusted at 10:00, detection angle 50 %.
ReturnAdmixingParameters Extern() {
  ReturnAdmixingParameters P{};
  P.Enabled = true;
  P.HoechsterSoll = RL_BEIMISCHUNG_KEIN_SOLL;
  P.dTEin = 50;
  P.dTAus = 30;
  P.dTSoll = 70;
  P.TMax = 600;
  P.Laufzeit = 100;
  P.Stellzeit = 2;
  P.Justierzeit = 600;
  P.Detektionswinkel = 50;
  return P;
}

ReturnAdmixingInputs Temperaturen(int32_t T1, int32_t T2, int32_t T3, int32_t Tageszeit = 0) {
  return {Gut(T1), Gut(T2), Gut(T3), Tageszeit};
}

ReturnAdmixingResult Lauf(const ReturnAdmixingParameters& P, const ReturnAdmixingInputs& E, ReturnAdmixingState& Z,
                          int Sekunden = 1) {
  ReturnAdmixingResult R{};
  for (int S = 0; S < Sekunden; ++S) ReturnAdmixing_Step(P, E, Z, R);
  return R;
}

// A mixer adjusted already, at rest.
ReturnAdmixingState Justiert() {
  ReturnAdmixingState Z{};
  Z.Justiert = 1;
  return Z;
}

void ErwartePulse(const ReturnAdmixingResult& R, Pulse Auf, Pulse Zu, const char* Name) {
  EXPECT_EQ(R.Relais1.Ein, Auf.Ein) << Name;
  EXPECT_EQ(R.Relais1.Aus, Auf.Aus) << Name;
  EXPECT_EQ(R.Relais2.Ein, Zu.Ein) << Name;
  EXPECT_EQ(R.Relais2.Aus, Zu.Aus) << Name;
}

// A new mixer of external circuits is first closed for 1.5 times its run
// time, then regulates: a deviation of 3.0 K gives 2 s pulses with 20 s
// pauses, nothing inside 1.0 K until the deviation reaches 1.5 K.
TEST(ReturnAdmixingLogic, AdjustmentThenRegulation) {
  const ReturnAdmixingParameters P = Extern();
  ReturnAdmixingState Z{};
  for (int S = 1; S <= 150; ++S) {
    const ReturnAdmixingResult R = Lauf(P, Temperaturen(700, 400, 450), Z);
    ASSERT_EQ(R.Phase, 31) << S;
    ASSERT_EQ(R.Status, 9) << S;
    ErwartePulse(R, {0, 0}, {1, 0}, "adjusting");
  }
  EXPECT_EQ(Z.Zu, 150);
  ReturnAdmixingResult R = Lauf(P, Temperaturen(700, 400, 450), Z);
  EXPECT_EQ(Z.Justiert, 1);
  EXPECT_EQ(R.Phase, 0);
  EXPECT_EQ(R.Status, 9) << "the previous pass was still adjusting";
  ErwartePulse(R, {2, 30}, {0, 0}, "2.0 K too cold: opening");
  EXPECT_EQ(R.Richtung, 1);
  R = Lauf(P, Temperaturen(700, 400, 500), Z);
  EXPECT_EQ(R.Status, 10);
  ErwartePulse(R, {0, 0}, {2, 20}, "3.0 K too warm: closing, 20 s pauses");
  EXPECT_EQ(R.Richtung, 2);
  R = Lauf(P, Temperaturen(700, 400, 475), Z);
  ErwartePulse(R, {0, 0}, {0, 0}, "0.5 K: the dead band");
  R = Lauf(P, Temperaturen(700, 400, 482), Z);
  ErwartePulse(R, {0, 0}, {0, 0}, "1.2 K: still inside");
  R = Lauf(P, Temperaturen(700, 400, 485), Z);
  ErwartePulse(R, {0, 0}, {2, 40}, "1.5 K: out again");
  EXPECT_EQ(Z.Ziel, 470);
}

// At the adjustment time the mixer closes for 1.5 times its run time before
// regulating again, once per occurrence.
TEST(ReturnAdmixingLogic, DailyAdjustment) {
  const ReturnAdmixingParameters P = Extern();
  ReturnAdmixingState Z = Justiert();
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 450, 599), Z).Phase, 0);
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 450, 600), Z).Phase, 31);
  EXPECT_EQ(Z.Zu, 1);
  Lauf(P, Temperaturen(700, 400, 450, 601), Z, 148);
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 450, 601), Z).Phase, 31);
  EXPECT_EQ(Z.Zu, 150);
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 450, 601), Z).Phase, 0);
  // The same minute again (the clock set back) adjusts again; standing in
  // it does not.
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 450, 600), Z).Phase, 31);
  Lauf(P, Temperaturen(700, 400, 450, 600), Z, 150);
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 450, 600), Z).Phase, 0);
}

TEST(ReturnAdmixingLogic, ClosingAndFault) {
  const ReturnAdmixingParameters P = Extern();
  {
    ReturnAdmixingState Z = Justiert();
    const ReturnAdmixingResult R = Lauf(P, Temperaturen(420, 400, 450), Z);
    EXPECT_EQ(R.Phase, 27) << "below the switch-on difference: closed";
    EXPECT_EQ(R.Status, 9);
    ErwartePulse(R, {0, 0}, {1, 0}, "closing");
    Lauf(P, Temperaturen(420, 400, 450), Z, 160);
    EXPECT_EQ(Z.Zu, 150) << "closing stops at 1.5 times the run time";
    ErwartePulse(Lauf(P, Temperaturen(420, 400, 450), Z), {0, 0}, {0, 0}, "closed");
  }
  {
    ReturnAdmixingState Z = Justiert();
    EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 660), Z).Phase, 27) << "the boiler return more than 5.0 K over TMax";
    EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 620), Z).Phase, 27) << "still over TMax";
    EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 590), Z).Phase, 0) << "below TMax: regulation";
  }
  {
    ReturnAdmixingState Z = Justiert();
    const ReturnAdmixingResult R = Lauf(P, {{8888, false}, Gut(400), Gut(450), 0}, Z);
    EXPECT_EQ(Z.Phase, RL_PHASE_FEHLER);
    EXPECT_EQ(R.Phase, 0);
    ErwartePulse(R, {0, 0}, {1, 0}, "a fault closes");
  }
  {
    ReturnAdmixingParameters Aus = P;
    Aus.Enabled = false;
    ReturnAdmixingState Z = Justiert();
    const ReturnAdmixingResult R = Lauf(Aus, Temperaturen(700, 400, 450), Z);
    EXPECT_EQ(R.Status, 9);
    EXPECT_EQ(R.Anzeige, 6);
    ErwartePulse(R, {0, 0}, {0, 0}, "not enabled");
    EXPECT_EQ(Z.Justiert, 0);
  }
}

// A boiler return close to the store's: the mixer moves to the detection
// angle (half of its run time) and waits there.
TEST(ReturnAdmixingLogic, Detection) {
  const ReturnAdmixingParameters P = Extern();
  ReturnAdmixingState Z = Justiert();
  ReturnAdmixingResult R = Lauf(P, Temperaturen(700, 400, 410), Z);
  EXPECT_EQ(R.Phase, 26);
  ErwartePulse(R, {1, 0}, {0, 0}, "opening to the angle");
  Lauf(P, Temperaturen(700, 400, 410), Z, 60);
  EXPECT_EQ(Z.Auf, 48);
  ErwartePulse(Lauf(P, Temperaturen(700, 400, 410), Z), {0, 0}, {0, 0}, "at the angle");
  // Between the two limits the detection stays; above half the switch-on
  // difference regulation takes over.
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 425), Z).Phase, 26);
  EXPECT_EQ(Lauf(P, Temperaturen(700, 400, 426), Z).Phase, 0);
  EXPECT_EQ(Z.Phase, RL_PHASE_REGELUNG);
}

// Internal circuits: no admixing while no circuit of the mask runs; else the
// target is the highest flow set point plus the nominal difference, and the
// positions are not estimated.
TEST(ReturnAdmixingLogic, InternalCircuits) {
  ReturnAdmixingParameters P = Extern();
  P.Intern = true;
  P.Justierzeit = RL_BEIMISCHUNG_NIE;
  ReturnAdmixingState Z{};
  ReturnAdmixingResult R = Lauf(P, Temperaturen(700, 400, 450), Z, 200);
  EXPECT_EQ(R.Phase, 27);
  ErwartePulse(R, {0, 0}, {1, 0}, "closing without a limit");
  EXPECT_EQ(Z.Zu, 0);
  P.AktiveKreise = 1;
  P.HoechsterSoll = 450;
  R = Lauf(P, Temperaturen(700, 400, 490), Z);
  EXPECT_EQ(Z.Ziel, 520);
  ErwartePulse(R, {2, 20}, {0, 0}, "3.0 K below 52.0: opening");
  P.HoechsterSoll = 580;
  Lauf(P, Temperaturen(700, 400, 630), Z);
  EXPECT_EQ(Z.Ziel, 600) << "at most TMax";
}

}  // namespace
