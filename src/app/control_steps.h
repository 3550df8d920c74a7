// The controller's side of the once-a-second control pass: the framework
// set-up at start-up, the control-step sequence whose steps the main cycle
// runs one per pass, the one-second step that finishes a run and starts the
// next, the start-up delay and input hold, and the last step of every run:
// statistics, status masks and the status LED.
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct ZccUmgebung;

// Seconds after a start during which the actuators do not act on requests.
constexpr int8_t CONTROLLER_STARTUP_DELAY_SECONDS = 15;
// Seconds during which the inputs are not read after Controller_SetInputHold(0).
constexpr int8_t CONTROLLER_INPUT_HOLD_SECONDS = 30;

// Clears the actuator requests, arms the start-up delay, resets the
// control-step sequence, runs the application's start-up machine to its end
// and deletes every block object that was created but never confirmed.
Zvm_Error Controller_InitFramework();
// One slice of the control-step sequence (one step); every main-cycle pass.
Zvm_Error Controller_StepSequenceSlice();
// 1 while a run of the control steps is under way (a pass should follow soon).
int32_t Controller_IsStepSequenceActive();
// Once a second: while a settings write lock is held only the manual modes
// act; otherwise the rest of the last run is finished and the next started.
Zvm_Error Controller_OneSecondStep();
// The last step of every run: relay and output evaluation, statistics,
// masks, the bus's transmit cycle, the countdowns. 0.
Zvm_Error Controller_PerSecondStep(ZccUmgebung* Umgebung);
void Controller_UpdateStatistics(ZccUmgebung* Umgebung);
void Controller_UpdateStatusMasks(ZccUmgebung* Umgebung);

// 1 once the start-up delay has run out.
int32_t Controller_IsStartupDelayOver();
// Resume 0 holds the input conversion for 30 runs; any other value ends the
// hold.
void Controller_SetInputHold(int32_t Resume);
// Runs the input conversion still waits.
int32_t Controller_GetInputHold();
