// The collector-bound solar optional functions second by second, apart from
// the framework: bypass, tube-collector flushing, frost protection and the
// rise function, each from a fresh class record.
#include "control/solar_opt/solar_opt_collector_logic.h"

#include <gtest/gtest.h>

namespace {

// ---- Bypass: a table of difference bypass minus store 1 and what the
// store's bit is after it (the defaults 6.0 K on, 4.0 K off).

BypassParameters Bypass(int32_t dTein = 60, int32_t dTaus = 40) {
  // Temperature differences are in tenths of a kelvin, so 60 is 6.0 K. Tests pass their own pair
  // to move or close the hysteresis band.
  return BypassParameters{true, 0x01, false, false, dTein, dTaus, 0x0109};
}
// All stores get the same valid temperature, so the difference under test depends on the bypass
// sensor alone.
BypassInputs Temperaturen(int32_t Bypass, int32_t Speicher) {
  BypassInputs E{};
  E.Bypass = {Bypass, true};
  for (SensorReading& S : E.Speicher) S = {Speicher, true};
  return E;
}

TEST(SolarOptBypass, StoreMaskFollowsTheDifferenceWithHysteresis) {
  struct Row {
    int32_t Tb;
    uint8_t Bit;
  };
  // Against a store at 400 the differences are 50, 60, 45, 40, 59 and 100. Both thresholds count
  // when met exactly: 60 sets the bit and 40 clears it. 45 and 59 lie between them and keep
  // whatever the row before left, so the rows cannot be reordered.
  const Row Rows[] = {{450, 0}, {460, 1}, {445, 1}, {440, 0}, {459, 0}, {500, 1}};
  BypassKlasse K{};
  for (const Row& R : Rows) {
    Bypass_VorKlasse(K);
    EXPECT_EQ(Bypass_Step(Bypass(), Temperaturen(R.Tb, 400), K), SOLAR_WF_OK);
    Bypass_NachKlasse(K);
    EXPECT_EQ(K.Z.SpeicherMaske[0] & 1, R.Bit) << R.Tb;
    // The difference is recorded on every pass, also where the bit does not change.
    EXPECT_EQ(K.Differenz[0][0], R.Tb - 400);
  }
  EXPECT_EQ(K.Z.Umgangen, 0x01);
  // Without the variant option the relay word goes to variant 0 and variant 1 stays empty; the
  // faulty-sensor test below sets the option and finds them swapped.
  EXPECT_EQ(K.Z.RelaisVariante0[0], 0x0109);
  EXPECT_EQ(K.Z.RelaisVariante1[0], 0);
  EXPECT_EQ(K.Z.LaedtOhneBypass & 0x07, 0x06);  // fields 2 and 3 have no bypass
}

TEST(SolarOptBypass, EqualThresholdsNeverChangeTheMask) {
  BypassKlasse K{};
  // Starting with store 1 clear and store 2 set checks both directions at once: differences of
  // -100, 100 and 300 neither clear the set bit nor set the clear one.
  K.Z.SpeicherMaske[0] = 0x02;
  for (int32_t Tb : {300, 500, 700}) Bypass_Step(Bypass(50, 50), Temperaturen(Tb, 400), K);
  EXPECT_EQ(K.Z.SpeicherMaske[0], 0x02);
}

TEST(SolarOptBypass, FaultyBypassSensorLoadsWithoutBypassAndVariantPlacesTheRelay) {
  BypassParameters P = Bypass();
  P.Variante = true;
  P.VentilInvertiert = true;
  BypassInputs E = Temperaturen(0, 400);
  E.Bypass.Valid = false;
  BypassKlasse K{};
  Bypass_VorKlasse(K);
  EXPECT_EQ(Bypass_Step(P, E, K), SOLAR_WF_FEHLER);
  Bypass_NachKlasse(K);
  // Both masks must have bit 0 set for this to be 1: the field still counts as bypassed, but loads
  // without its bypass.
  EXPECT_EQ(K.Z.Umgangen & K.Z.LaedtOhneBypass & 1, 1);
  EXPECT_EQ(K.Z.RelaisVariante0[0], 0);
  EXPECT_EQ(K.Z.RelaisVariante1[0], 0x0109);
  EXPECT_EQ(K.Z.VentilInvertiert, 0x01);
  // The sensor is still faulty here, so the result also shows that being disabled takes precedence
  // over the fault.
  P.Enabled = false;
  Bypass_VorKlasse(K);
  EXPECT_EQ(Bypass_Step(P, E, K), SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(K.Z.Umgangen, 0);
}

// ---- Tube-collector flushing.

RoehrenkollektorParameters Roehre() {
  // The window is in minutes of the day, 480 to 1140 being 08:00 to 19:00, while the pause of 1800
  // and the flushing time of 30 are in seconds.
  return RoehrenkollektorParameters{true, 0x01, 480, 1140, 30 * 60, 0, 30, true};
}
RoehrenkollektorInputs Mittag() { return RoehrenkollektorInputs{720, 0, 0, 0}; }

// Runs the class for Sekunden passes; the last result.
RoehrenkollektorResult Laufe(const RoehrenkollektorParameters& P, const RoehrenkollektorInputs& E,
                             RoehrenkollektorKlasse& K, int Sekunden) {
  RoehrenkollektorResult R{};
  // Each pass needs all three calls in this order. K is the caller's, so a later call resumes
  // where the last one stopped; only the result starts empty.
  for (int S = 0; S < Sekunden; ++S) {
    Roehrenkollektor_VorKlasse(K);
    Roehrenkollektor_Step(P, E, 1, K, R);
    Roehrenkollektor_NachKlasse(K);
  }
  return R;
}

TEST(SolarOptRoehrenkollektor, PauseThenFlushingThenPauseAgain) {
  RoehrenkollektorKlasse K{};
  RoehrenkollektorResult R = Laufe(Roehre(), Mittag(), K, 1);
  EXPECT_EQ(R.Status, SOLAR_WF_AKTIV);
  EXPECT_EQ(R.ProgressPhase, 3);
  EXPECT_EQ(K.Z.Phase1, 0x01);
  // After 1 + 1800 passes the field is still in its pause; the next pass ends it.
  R = Laufe(Roehre(), Mittag(), K, 1800);
  EXPECT_EQ(K.Instanz[0].Phase, 1);
  R = Laufe(Roehre(), Mittag(), K, 1);
  EXPECT_EQ(K.Instanz[0].Phase, 3);  // no pump delay: straight to flushing
  EXPECT_EQ(K.Z.Phase3, 0x01);
  EXPECT_EQ(R.ProgressPhase, 5);
  R = Laufe(Roehre(), Mittag(), K, 30);
  EXPECT_EQ(K.Instanz[0].Phase, 1);
  // One second of the new 1800 s pause has already been counted by this pass.
  EXPECT_EQ(R.Countdown, 1800 - 1);
}

TEST(SolarOptRoehrenkollektor, EdgeCasesOfPauseDelayAndWindow) {
  RoehrenkollektorParameters P = Roehre();
  P.Pause = 0;
  P.Pumpenverzoegerung = 20;
  RoehrenkollektorKlasse K{};
  Laufe(P, Mittag(), K, 2);
  EXPECT_EQ(K.Instanz[0].Phase, 2) << "pause 0: on to the pump delay at once";
  EXPECT_EQ(K.Z.Phase2, 0x01);
  // A window with begin after end never holds the time of day.
  P = Roehre();
  P.tBeginn = 1200;
  P.tEnde = 300;
  RoehrenkollektorKlasse W{};
  // 1300 is 21:40, which a window running from 20:00 over midnight to 05:00 would contain. The
  // class does not wrap it and reports the field as outside.
  const RoehrenkollektorResult R = Laufe(P, RoehrenkollektorInputs{1300, 0, 0, 0}, W, 3);
  EXPECT_EQ(R.Status, SOLAR_WF_INAKTIV);
  EXPECT_EQ(W.Grund[0], ROEHRE_AUSSERHALB);
  // Field 2 is not in the collector mask 0x01, so it gets this reason whatever the window says.
  EXPECT_EQ(W.Grund[1], ROEHRE_NICHT_ERLAUBT);
}

TEST(SolarOptRoehrenkollektor, ReasonsOfAField) {
  struct Row {
    const char* Name;
    bool Enabled;
    RoehrenkollektorInputs E;
    int8_t Grund;
  };
  const Row Rows[] = {
      {"not enabled", false, {720, 0, 0, 0}, ROEHRE_NICHT_AKTIV},
      {"locked by its collector", true, {720, 1, 0, 0}, ROEHRE_GESPERRT},
      {"blocked by another function", true, {720, 0, 1, 0}, ROEHRE_BLOCKIERT},
      {"outside its window", true, {300, 0, 0, 0}, ROEHRE_AUSSERHALB},
      {"allowed", true, {720, 0, 0, 0}, ROEHRE_ERLAUBT},
  };
  for (const Row& R : Rows) {
    RoehrenkollektorParameters P = Roehre();
    P.Enabled = R.Enabled;
    // A fresh record for each row keeps one reason from carrying over into the next; every row but
    // the last has a single cause that stops the field.
    RoehrenkollektorKlasse K{};
    const RoehrenkollektorResult E = Laufe(P, R.E, K, 1);
    EXPECT_EQ(K.Grund[0], R.Grund) << R.Name;
    EXPECT_EQ(K.Instanz[0].Erlaubt, R.Grund == ROEHRE_ERLAUBT ? 1 : 0) << R.Name;
    if (!R.Enabled) {
      EXPECT_EQ(E.Status, SOLAR_WF_NICHT_AKTIV);
    }
  }
  // With OSpMaxAus a field whose stores are all full waits.
  RoehrenkollektorKlasse K{};
  Laufe(Roehre(), RoehrenkollektorInputs{720, 0, 0, 1}, K, 1);
  EXPECT_EQ(K.Instanz[0].Erlaubt, 0);
}

// ---- Frost protection (defaults: on at 4.0, off at 6.0, stores at least
// 5.0 with 2.0 K, ranks 1).

FrostschutzParameters Frost() {
  // The switch-off points are sums: 40 + 20 gives 6.0 for the collector, and a store dropped at
  // 5.0 is taken again at 50 + 20, which is 7.0.
  return FrostschutzParameters{true, 40, 20, 50, 20, 0x01, {1, 1, 1, 1, 1}};
}
FrostschutzInputs Frostwerte(int32_t Tk, int32_t Ts) {
  FrostschutzInputs E{};
  for (SensorReading& K : E.Kollektor) K = {Tk, true};
  for (SensorReading& S : E.Speicher) S = {Ts, true};
  E.SpeicherGesperrt[0] = 0xFE;  // only store 1 in use
  return E;
}

TEST(SolarOptFrostschutz, RunsBelowItsThresholdAndStopsAtTheSwitchOff) {
  struct Row {
    int32_t Tk, Ts;
    int32_t Status;
    uint8_t Speicher;
  };
  const Row Rows[] = {
      {100, 300, SOLAR_WF_INAKTIV, 0}, {30, 300, SOLAR_WF_AKTIV, 1}, {50, 300, SOLAR_WF_AKTIV, 1},
      {60, 300, SOLAR_WF_INAKTIV, 0},  {30, 50, SOLAR_WF_INAKTIV, 0}, {30, 60, SOLAR_WF_INAKTIV, 0},
      {30, 70, SOLAR_WF_AKTIV, 1},
  };
  // The record is shared because both hystereses need the past. A collector at 50 keeps running
  // only because 30 came before, and 60 stops it. A store at 50 is dropped, at 60 it is still
  // refused and at 70 it is accepted again.
  FrostschutzKlasse K{};
  for (const Row& R : Rows) {
    FrostschutzResult E{};
    Frostschutz_VorKlasse(K);
    Frostschutz_Step(Frost(), Frostwerte(R.Tk, R.Ts), K, E);
    EXPECT_EQ(E.Status, R.Status) << R.Tk << " " << R.Ts;
    EXPECT_EQ(E.SpeicherMaske, R.Speicher) << R.Tk << " " << R.Ts;
    EXPECT_EQ(K.Z.Laeuft, R.Speicher != 0 ? 1 : 0);
  }
}

TEST(SolarOptFrostschutz, RanksChooseAndRankZeroNeverRuns) {
  FrostschutzParameters P = Frost();
  P.Vorrang[0] = 2;
  P.Vorrang[1] = 1;
  P.Vorrang[2] = 1;
  FrostschutzInputs E = Frostwerte(30, 300);
  // The locked mask has one bit per store, so 0xF8 leaves bits 0 to 2 free. Store 1 has rank 2,
  // stores 2 and 3 share rank 1, and the lower number wins: 0x06.
  E.SpeicherGesperrt[0] = 0xF8;  // stores 1..3
  FrostschutzKlasse K{};
  FrostschutzResult R{};
  Frostschutz_Step(P, E, K, R);
  EXPECT_EQ(R.SpeicherMaske, 0x06) << "the stores of the best rank, together";
  P.Vorrang[0] = P.Vorrang[1] = P.Vorrang[2] = 0;
  // A new record, so that the run above cannot influence the result with all ranks at zero.
  FrostschutzKlasse K0{};
  Frostschutz_Step(P, E, K0, R);
  EXPECT_EQ(R.Status, SOLAR_WF_INAKTIV);
  EXPECT_EQ(K0.Frost, 0x01) << "the frost condition is on all the same";
}

// ---- Rise function (2.0 K, 08:00 .. 19:00, 30 s).

AnstiegsfunktionParameters Anstieg() { return AnstiegsfunktionParameters{true, 20, 480, 1140, 30, 1, true}; }

TEST(SolarOptAnstieg, RiseStartsThePumpForItsRunTime) {
  AnstiegsfunktionKlasse K{};
  AnstiegsfunktionInputs E{{300, true}, 720, false, false, false};
  const int32_t Phasen[] = {ANSTIEG_BEOBACHTEN, ANSTIEG_BEOBACHTEN};
  for (int32_t Ph : Phasen) EXPECT_EQ(Anstiegsfunktion_Step(Anstieg(), E, K), Ph);
  // The rise from 300 to 320 is exactly the 2.0 K set, and meeting it is enough to start the pump.
  E.Kollektor.Value = 320;
  Anstiegsfunktion_VorKlasse(K);
  EXPECT_EQ(Anstiegsfunktion_Step(Anstieg(), E, K), ANSTIEG_PUMPE);
  EXPECT_EQ(K.Z.PumpeLaeuft, 0x01);
  // With the starting pass this makes the 30 seconds of run time. The pass after the loop returns
  // to observing although the collector still reads 320.
  for (int S = 0; S < 29; ++S) {
    Anstiegsfunktion_VorKlasse(K);
    EXPECT_EQ(Anstiegsfunktion_Step(Anstieg(), E, K), ANSTIEG_PUMPE) << S;
  }
  Anstiegsfunktion_VorKlasse(K);
  EXPECT_EQ(Anstiegsfunktion_Step(Anstieg(), E, K), ANSTIEG_BEOBACHTEN);
  EXPECT_EQ(K.Z.PumpeLaeuft, 0);
}

TEST(SolarOptAnstieg, FallingTemperatureMovesTheReferenceAndTheStops) {
  AnstiegsfunktionKlasse K{};
  AnstiegsfunktionInputs E{{300, true}, 720, false, false, false};
  for (int32_t T = 300; T > 200; T -= 5) {
    E.Kollektor.Value = T;
    EXPECT_NE(Anstiegsfunktion_Step(Anstieg(), E, K), ANSTIEG_PUMPE);
  }
  // The last value of the loop is 205, so the reference has followed the temperature all the way
  // down. A later rise is measured from there, not from 300.
  EXPECT_EQ(K.Feld[0].Referenz, 205);
  struct Row {
    AnstiegsfunktionInputs E;
    bool Enabled;
    int32_t Phase;
  };
  const Row Rows[] = {
      {{{300, true}, 720, false, false, false}, false, ANSTIEG_NICHT_AKTIV},
      {{{300, false}, 720, false, false, false}, true, ANSTIEG_LAEUFT_SCHON},
      {{{300, true}, 720, true, false, false}, true, ANSTIEG_LAEUFT_SCHON},
      {{{300, true}, 720, false, true, false}, true, ANSTIEG_BLOCKIERT},
      {{{300, true}, 720, false, false, true}, true, ANSTIEG_SPEICHER_VOLL},
      {{{300, true}, 1200, false, false, false}, true, ANSTIEG_AUSSERHALB},
  };
  for (const Row& R : Rows) {
    AnstiegsfunktionParameters P = Anstieg();
    P.Enabled = R.Enabled;
    // Each row starts without history, so its phase comes from its inputs alone. An invalid sensor
    // yields the same phase as a pump that is already running.
    AnstiegsfunktionKlasse K2{};
    EXPECT_EQ(Anstiegsfunktion_Step(P, R.E, K2), R.Phase);
  }
  // A window with equal ends is never outside.
  AnstiegsfunktionParameters P = Anstieg();
  P.tEin = P.tAus = 600;
  AnstiegsfunktionKlasse K3{};
  EXPECT_EQ(Anstiegsfunktion_Step(P, {{300, true}, 100, false, false, false}, K3), ANSTIEG_BEOBACHTEN);
  P.KollektorNr = 0;
  // Collector number 0 names no field: the step returns 0, though the same record was observing
  // one pass earlier.
  EXPECT_EQ(Anstiegsfunktion_Step(P, {{300, true}, 100, false, false, false}, K3), 0);
}

}  // namespace
