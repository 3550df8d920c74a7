// Controller start-up, the main cycle and the tick hooks.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "values/cycle_flags.h"
#include "util/pulse_input.h"

struct Zvm_TimerGroup;

// The wake-up time of a pass unless a step lowers it, in microseconds.
constexpr uint32_t CONTROLLER_WAKE_UP_US = 100000;
// Ticks without a pulse after which the pulse input counts as stopped.
constexpr uint32_t CONTROLLER_PULSE_TIMEOUT_TICKS = 30000;

// The start-up: 0 once the kernel runs, else the first negative status.
Zvm_Error Controller_Run();
// The settings storage's start-up and the settings load; when both blocks
// loaded, the first pass reads the clock.
void Controller_LoadSettings();
// The event thread and the host components, in their order.
Zvm_Error Controller_InitPlatform();
// Framework, user interface, device bus, memory card and the modules.
Zvm_Error Controller_InitApplication();
void Controller_EventThread();
Zvm_TimerGroup* Controller_GetEventTimerGroup();
// The pulse input of index 0 (null for any other index); a TimeoutTicks of 0
// or more becomes the pulse time-out.
PulseInput* Controller_GetPulseInput(int32_t Index, int32_t TimeoutTicks);

// One pass of the main cycle: 0 or the first negative status of a step that
// ends the pass; *WakeUpUs (may be null) receives the time until the next.
int32_t Controller_MainCycle(uint32_t* WakeUpUs);

// Button events of the button state machine become key events for the menu;
// dropped until key events are enabled at the end of the start-up. Time is
// how long the button has been held, in milliseconds (the platform turns the
// state machine's ticks into them): a long press is 250 ms, the up-and-OK
// combination 50 ms.
void Controller_OnButtonEvent(uint16_t Event, uint16_t Button, uint32_t Time);
void Controller_EnableKeyEvents();
int32_t Controller_OnTimer5ms();
int32_t Controller_OnTimer20ms();
int32_t Controller_OnTimer1s();

