// The function block second by second, apart from the framework: a table of
// cases (each a fresh block's defaults changed, run for some seconds), the
// program table, and the sequences whose state matters.
#include "control/system_opt/system_opt_function_block_logic.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A fresh block of the system optional functions (degC): enabled, every
// option off, no timer, the defaults of its settings, a minimum speed of 30 %.
FunctionBlockParameters Defaults() {
  FunctionBlockParameters P{};
  P.Enabled = true;
  P.Bezugsmodus = FUNKTIONSBLOCK_BEZUG_EINER;
  P.TTh1Ein = P.TTh2Ein = 400;
  P.TTh1Aus = P.TTh2Aus = 450;
  P.dTEin = 50;
  P.dTAus = 30;
  P.dTSoll = 100;
  P.Anstieg = 20;
  P.MinDrehzahl = 30;
  P.VolumenstromEin = 480;
  P.VolumenstromAus = 450;
  P.Timer = FUNKTIONSBLOCK_NICHT_AKTIV;
  return P;
}

struct Case {
  const char* Name;
  void (*Change)(FunctionBlockParameters& P, FunctionBlockInputs& E);
  int32_t Status, Relay, Anzeige;
};

constexpr SensorReading Gut(int32_t T) { return {T, true}; }

// Inputs with thermostat 1 at T, nothing else.
FunctionBlockInputs Thermostat(int32_t T) {
  FunctionBlockInputs E{};
  E.Thermostat1 = Gut(T);
  return E;
}

const Case Cases[] = {
    {"every option off and no timer: the combination holds but nothing asks for speed",
     [](FunctionBlockParameters&, FunctionBlockInputs&) {}, FUNKTIONSBLOCK_AUS, 0, 0},
    {"not enabled", [](FunctionBlockParameters& P, FunctionBlockInputs&) { P.Enabled = false; },
     FUNKTIONSBLOCK_NICHT_AKTIV, 0, 6},
    {"the weekly timer alone runs the relay at 100 % inside its windows",
     [](FunctionBlockParameters& P, FunctionBlockInputs&) { P.Timer = FUNKTIONSBLOCK_EIN; }, FUNKTIONSBLOCK_EIN, 100,
     0},
    {"outside the timer's windows the relay is off and the slot shows 11",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.Timer = FUNKTIONSBLOCK_AUS;
       P.OThermostat1 = true;
       E.Thermostat1 = Gut(300);
     },
     FUNKTIONSBLOCK_AUS, 0, 11},
    {"thermostat 1 at 40.0 degC switches on",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OThermostat1 = true;
       E.Thermostat1 = Gut(400);
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"thermostat 1 at 42.0 degC from off stays off",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OThermostat1 = true;
       E.Thermostat1 = Gut(420);
     },
     FUNKTIONSBLOCK_AUS, 0, 0},
    {"both thermostats must hold",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OThermostat1 = P.OThermostat2 = true;
       E.Thermostat1 = Gut(300);
       E.Thermostat2 = Gut(500);
     },
     FUNKTIONSBLOCK_AUS, 0, 0},
    {"difference 14.0 K with dTSoll 10.0 K, rise 2.0 K and 30 %: 50 %",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.ODifferenz = true;
       E.Quelle = Gut(540);
       E.Senke = Gut(400);
     },
     FUNKTIONSBLOCK_EIN, 50, 0},
    {"the difference's speed stops at 100 %",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.ODifferenz = true;
       E.Quelle = Gut(900);
       E.Senke = Gut(100);
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"the difference speed replaces a thermostat's 100 %",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OThermostat1 = P.ODifferenz = true;
       E.Thermostat1 = Gut(300);
       E.Quelle = Gut(540);
       E.Senke = Gut(400);
     },
     FUNKTIONSBLOCK_EIN, 50, 0},
    {"a faulty sensor of a used condition: fault, whatever the others say",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.Timer = FUNKTIONSBLOCK_EIN;
       P.OThermostat2 = true;
       E.Thermostat2 = {8888, false};
     },
     FUNKTIONSBLOCK_FEHLER, 0, 0},
    {"a faulty sensor of an unused condition does nothing",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.Timer = FUNKTIONSBLOCK_EIN;
       E.Thermostat2 = {8888, false};
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"flow at its switch-on threshold",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OVolumenstrom = true;
       E.Volumenstrom = Gut(480);
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"reference mode any: one of two active",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OBezug = true;
       E.BezugKonfiguriert = 2;
       E.BezugAktiv = 1;
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"reference mode any: none active",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OBezug = true;
       E.BezugKonfiguriert = 2;
     },
     FUNKTIONSBLOCK_AUS, 0, 0},
    {"reference mode all holds with none configured",
     [](FunctionBlockParameters& P, FunctionBlockInputs&) {
       P.OBezug = true;
       P.Bezugsmodus = FUNKTIONSBLOCK_BEZUG_ALLE;
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"reference mode all: one of two active",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OBezug = true;
       P.Bezugsmodus = FUNKTIONSBLOCK_BEZUG_ALLE;
       E.BezugKonfiguriert = 2;
       E.BezugAktiv = 1;
     },
     FUNKTIONSBLOCK_AUS, 0, 0},
    {"reference mode none: none active",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OBezug = true;
       P.Bezugsmodus = FUNKTIONSBLOCK_BEZUG_KEINER;
       E.BezugKonfiguriert = 2;
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"reference mode not all: one of two active",
     [](FunctionBlockParameters& P, FunctionBlockInputs& E) {
       P.OBezug = true;
       P.Bezugsmodus = FUNKTIONSBLOCK_BEZUG_NICHT_ALLE;
       E.BezugKonfiguriert = 2;
       E.BezugAktiv = 1;
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
    {"the push-false program holds the relay off",
     [](FunctionBlockParameters& P, FunctionBlockInputs&) {
       P.Timer = FUNKTIONSBLOCK_EIN;
       P.Programm = FUNKTIONSBLOCK_PROGRAMM_AUS;
       P.ProgrammLaenge = 1;
     },
     FUNKTIONSBLOCK_AUS, 0, 0},
    {"a program's true runs the relay at 100 % where nothing gave speed",
     [](FunctionBlockParameters& P, FunctionBlockInputs&) {
       static const uint8_t Wahr[] = {FB_OP_WAHR};
       P.Programm = Wahr;
       P.ProgrammLaenge = 1;
     },
     FUNKTIONSBLOCK_EIN, 100, 0},
};

TEST(FunctionBlockLogic, Cases) {
  for (const Case& C : Cases) {
    FunctionBlockParameters P = Defaults();
    FunctionBlockInputs E{};
    C.Change(P, E);
    FunctionBlockState Z{};
    FunctionBlockResult R{};
    FunctionBlock_Step(P, E, Z, R);
    EXPECT_EQ(R.Status, C.Status) << C.Name;
    EXPECT_EQ(R.Relay, C.Relay) << C.Name;
    EXPECT_EQ(R.Anzeige, C.Anzeige) << C.Name;
  }
}

// Thermostat 1 with its defaults: on at or below 40.0 degC, off at or above
// 45.0 degC, and the conditions' statuses.
TEST(FunctionBlockLogic, ThermostatHysteresis) {
  FunctionBlockParameters P = Defaults();
  P.OThermostat1 = true;
  FunctionBlockState Z{};
  FunctionBlockResult R{};
  const struct {
    int32_t T, Relay, Status;
  } Folge[] = {{460, 0, 9}, {410, 0, 9}, {400, 100, 10}, {440, 100, 10}, {450, 0, 9}, {420, 0, 9}};
  for (const auto& S : Folge) {
    FunctionBlock_Step(P, Thermostat(S.T), Z, R);
    EXPECT_EQ(R.Relay, S.Relay) << S.T;
    EXPECT_EQ(R.Thermostat1, S.Status) << S.T;
    EXPECT_EQ(R.Thermostat2, FUNKTIONSBLOCK_NICHT_AKTIV);
  }
}

// Outside the timer's windows the thermostat's memory is cleared: back
// inside, a temperature between the thresholds keeps it off.
TEST(FunctionBlockLogic, TimerClearsTheFlags) {
  FunctionBlockParameters P = Defaults();
  P.OThermostat1 = true;
  P.Timer = FUNKTIONSBLOCK_EIN;
  FunctionBlockState Z{};
  FunctionBlockResult R{};
  FunctionBlock_Step(P, Thermostat(350), Z, R);
  EXPECT_EQ(R.Relay, 100);
  P.Timer = FUNKTIONSBLOCK_AUS;
  FunctionBlock_Step(P, Thermostat(420), Z, R);
  EXPECT_EQ(R.Relay, 0);
  EXPECT_EQ(R.Timer, FUNKTIONSBLOCK_AUS);
  P.Timer = FUNKTIONSBLOCK_EIN;
  FunctionBlock_Step(P, Thermostat(420), Z, R);
  EXPECT_EQ(R.Relay, 0);
}

// The program table: each program run over the same conditions (thermostat
// 1 option on and on, thermostat 2 option on and off, the difference's
// option off, no timer, the reference on); 1 means it leaves true, 0 false,
// -1 no single value (ignored).
TEST(FunctionBlockLogic, ProgramTable) {
  const FunctionBlockProgramInputs E = {true, true, false, false, true, true, false, false, false, true};
  const struct {
    std::vector<uint8_t> Programm;
    int32_t Ergebnis;
  } Tabelle[] = {
      {{}, -1},
      {{FB_OP_WAHR}, 1},
      {{FB_OP_FALSCH}, 0},
      {{FB_OP_OPTION_THERMOSTAT1}, 1},
      {{FB_OP_OPTION_THERMOSTAT2}, 1},
      {{FB_OP_OPTION_DIFFERENZ}, 0},
      {{FB_OP_TIMER_VORHANDEN}, 0},
      {{FB_OP_OPTION_BEZUG}, 1},
      {{FB_OP_THERMOSTAT1}, 1},
      {{FB_OP_THERMOSTAT2}, 0},
      {{FB_OP_DIFFERENZ}, 0},
      {{FB_OP_TIMER_EIN}, 0},
      {{FB_OP_BEZUG_EIN}, 1},
      {{FB_OP_THERMOSTAT1, FB_OP_THERMOSTAT2, FB_OP_UND}, 0},
      {{FB_OP_THERMOSTAT1, FB_OP_THERMOSTAT2, FB_OP_ODER}, 1},
      {{FB_OP_THERMOSTAT1, FB_OP_THERMOSTAT2, FB_OP_NAND}, 1},
      {{FB_OP_THERMOSTAT1, FB_OP_THERMOSTAT2, FB_OP_NOR}, 0},
      {{FB_OP_THERMOSTAT1, FB_OP_THERMOSTAT2, FB_OP_XOR}, 1},
      {{FB_OP_WAHR, FB_OP_WAHR, FB_OP_XOR}, 0},
      {{FB_OP_WAHR, FB_OP_NICHT}, 0},
      {{FB_OP_NICHT, FB_OP_WAHR}, 1},                       // negating an empty stack does nothing
      {{FB_OP_WAHR, FB_OP_UND}, 1},                         // too few for a pair: nothing
      {{FB_OP_DUPLIZIERE, FB_OP_FALSCH}, 0},                // duplicating an empty stack goes on
      {{FB_OP_FALSCH, FB_OP_DUPLIZIERE, FB_OP_ODER}, 0},
      {{FB_OP_WAHR, FB_OP_WAHR}, -1},                       // two values left
      {{FB_OP_WAHR, 0, 20, 255}, 1},                        // unknown opcodes do nothing
      {{FB_OP_WAHR, FB_OP_WAHR, FB_OP_WAHR, FB_OP_WAHR, FB_OP_WAHR, FB_OP_UND, FB_OP_UND, FB_OP_UND, FB_OP_UND},
       -1},  // five on the stack: ignored
      {{FB_OP_WAHR, FB_OP_WAHR, FB_OP_WAHR, FB_OP_WAHR, FB_OP_UND, FB_OP_UND, FB_OP_UND}, 1},
  };
  for (const auto& Zeile : Tabelle) {
    bool Ergebnis = false;
    const int32_t Gegeben = FunctionBlock_RunProgram(Zeile.Programm.data(),
                                                     static_cast<int32_t>(Zeile.Programm.size()), E, &Ergebnis);
    const int32_t Erhalten = Gegeben == 0 ? -1 : (Ergebnis ? 1 : 0);
    std::string Name;
    for (uint8_t Op : Zeile.Programm) Name += std::to_string(Op) + " ";
    EXPECT_EQ(Erhalten, Zeile.Ergebnis) << "program " << Name;
  }
}

// The minimum switch-off time of 1 minute: after the block went off its
// relay is held off for 60 passes, then the conditions decide again.
TEST(FunctionBlockLogic, MinimumOffTime) {
  FunctionBlockParameters P = Defaults();
  P.Timer = FUNKTIONSBLOCK_EIN;
  FunctionBlockState Z{};
  FunctionBlockResult R{};
  FunctionBlockMinimumOff M{};
  // Runs one pass as the system optional function does: the program while
  // the countdown runs, then the phase step.
  auto Pass = [&](int32_t Timer) {
    P.Timer = Timer;
    P.Programm = M.Phase == 2 ? FUNKTIONSBLOCK_PROGRAMM_AUS : nullptr;
    P.ProgrammLaenge = P.Programm != nullptr ? 1 : 0;
    FunctionBlock_Step(P, {}, Z, R);
    return FunctionBlock_MinimumOffStep(true, R.Status, 1, M);
  };
  EXPECT_EQ(Pass(FUNKTIONSBLOCK_EIN), 1);
  EXPECT_EQ(M.Phase, 1);
  EXPECT_EQ(Pass(FUNKTIONSBLOCK_AUS), 1);  // the relay has just gone off
  EXPECT_EQ(M.Phase, 2);
  EXPECT_EQ(M.Countdown, 60u);
  int32_t Gehalten = 0;
  while (M.Phase == 2 && Gehalten < 100) {
    EXPECT_EQ(Pass(FUNKTIONSBLOCK_EIN), 2);
    EXPECT_EQ(R.Relay, 0);
    ++Gehalten;
  }
  EXPECT_EQ(Gehalten, 60);
  EXPECT_EQ(M.Phase, 3);
  Pass(FUNKTIONSBLOCK_EIN);
  EXPECT_EQ(R.Relay, 100);
  EXPECT_EQ(M.Phase, 1);
  // Without the option: phase 0.
  EXPECT_EQ(FunctionBlock_MinimumOffStep(false, FUNKTIONSBLOCK_AUS, 1, M), 1);
  EXPECT_EQ(M.Phase, 0);
}

}  // namespace
