// One second of a function block (system optional function, class 9; the
// solar system's holiday excess-heat dissipation runs the same step), apart
// from the value store and the framework: up to six conditions (two
// thermostats, a difference with speed, a flow threshold, reference relays
// and outputs, the weekly timer), each with its option, an optional logic
// program over them, and the decision. The bindings fill the parameters,
// read the inputs, run the step and post the result. Temperatures are in 0.1
// of the environment's unit, differences in 0.1 K or 0.1 degR.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

// Status codes of the conditions and of the block.
enum : int32_t {
  FUNKTIONSBLOCK_NICHT_AKTIV = 6,  // option off, not enabled, no timer
  FUNKTIONSBLOCK_FEHLER = 8,
  FUNKTIONSBLOCK_AUS = 9,
  FUNKTIONSBLOCK_EIN = 10,
};

// Reference modes: the reference condition holds when ...
enum : int32_t {
  FUNKTIONSBLOCK_BEZUG_EINER = 0,      // at least one reference is active
  FUNKTIONSBLOCK_BEZUG_ALLE = 1,       // every configured reference is active (also none)
  FUNKTIONSBLOCK_BEZUG_KEINER = 2,     // none is active
  FUNKTIONSBLOCK_BEZUG_NICHT_ALLE = 3, // some configured reference is not active
};

// Opcodes of the logic program.
enum : uint8_t {
  FB_OP_OPTION_THERMOSTAT1 = 1,
  FB_OP_OPTION_THERMOSTAT2 = 2,
  FB_OP_OPTION_DIFFERENZ = 3,
  FB_OP_TIMER_VORHANDEN = 4,
  FB_OP_OPTION_BEZUG = 5,
  FB_OP_THERMOSTAT1 = 6,
  FB_OP_THERMOSTAT2 = 7,
  FB_OP_DIFFERENZ = 8,
  FB_OP_TIMER_EIN = 9,
  FB_OP_BEZUG_EIN = 10,
  FB_OP_DUPLIZIERE = 11,
  FB_OP_NICHT = 12,
  FB_OP_UND = 13,
  FB_OP_ODER = 14,
  FB_OP_NAND = 15,
  FB_OP_NOR = 16,
  FB_OP_XOR = 17,
  FB_OP_FALSCH = 18,
  FB_OP_WAHR = 19,
};
constexpr int32_t FUNKTIONSBLOCK_STAPEL = 5;

struct FunctionBlockParameters {
  bool Enabled;
  bool OThermostat1, OThermostat2, ODifferenz, OBezug, OVolumenstrom;
  int32_t Bezugsmodus;  // FUNKTIONSBLOCK_BEZUG_...
  int32_t TTh1Ein, TTh1Aus, TTh2Ein, TTh2Aus;
  int32_t dTEin, dTAus, dTSoll, Anstieg;
  int32_t MinDrehzahl;                       // % of the relay's actuator
  int32_t VolumenstromEin, VolumenstromAus;  // in the flow value's unit
  int32_t Timer;                             // weekly-timer state: 6 none, 9 outside, 10 inside
  const uint8_t* Programm;                   // null: no program
  int32_t ProgrammLaenge;
};

struct FunctionBlockInputs {
  SensorReading Thermostat1, Thermostat2, Quelle, Senke, Volumenstrom;
  // The configured reference relays and outputs, and how many of them
  // report status 10.
  int32_t BezugKonfiguriert, BezugAktiv;
};

// The block's memory between seconds (it fits the slot's object data).
struct FunctionBlockState {
  uint8_t Thermostat1, Thermostat2, Differenz, Volumenstrom;
  int32_t Drehzahlstufen;
};

struct FunctionBlockResult {
  int32_t Status;  // FUNKTIONSBLOCK_...
  int32_t Relay;   // 0..100
  int32_t Thermostat1, Thermostat2, Differenz, Timer, Bezug, Volumenstrom;  // each condition's status
  int32_t Anzeige;  // the slot's shown status: 6 not enabled, 11 outside the timer's windows, else 0
};

void FunctionBlock_Step(const FunctionBlockParameters& P, const FunctionBlockInputs& E, FunctionBlockState& Z,
                        FunctionBlockResult& R);

// The program over the conditions: 1 and the value it leaves, or 0 when it
// leaves no single value (or fills the stack).
struct FunctionBlockProgramInputs {
  bool OThermostat1, OThermostat2, ODifferenz, TimerVorhanden, OBezug;
  bool Thermostat1, Thermostat2, Differenz, TimerEin, BezugEin;
};
int32_t FunctionBlock_RunProgram(const uint8_t* Programm, int32_t Laenge, const FunctionBlockProgramInputs& E,
                                 bool* Ergebnis);

// The minimum switch-off time of the system optional function: after the
// block went off its program keeps it off for the minutes set. Phase 0 none,
// 1 the relay runs, 2 counting down, 3 ran out; the display 2 while
// counting, else 1.
struct FunctionBlockMinimumOff {
  int32_t Phase;
  uint32_t Countdown;  // seconds
};
int32_t FunctionBlock_MinimumOffStep(bool Option, int32_t Status, int32_t Minuten, FunctionBlockMinimumOff& Z);
// The one-byte program that holds the relay off while the countdown runs.
extern const uint8_t FUNKTIONSBLOCK_PROGRAMM_AUS[1];
