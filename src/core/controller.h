// Controller start-up, the main cycle and the tick hooks.
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct Zvm_TimerGroup;

// CycleFlags bits.
enum : uint8_t {
  CYCLE_TICK_20MS = 0x01,
  CYCLE_TICK_1S = 0x02,
  CYCLE_READ_CLOCK = 0x04,
  CYCLE_WRITE_CLOCK = 0x08,
  CYCLE_CLOCK_VALID = 0x10,
  CYCLE_SAVE_BLOCK1 = 0x20,
  CYCLE_SAVE_BLOCK2 = 0x40,
};

Zvm_Error Controller_Run();
Zvm_Error Controller_InitPlatform();
Zvm_Error Controller_InitApplication();
void Controller_EventThread();
Zvm_TimerGroup* Controller_GetEventTimerGroup();

int32_t Controller_MainCycle(uint32_t* WakeUpUs);

// Button events of the button state machine become key events for the menu;
// dropped until key events are enabled at the end of the start-up.
void Controller_OnButtonEvent(uint16_t Event, uint16_t Button, uint32_t Time);
void Controller_EnableKeyEvents();
void Controller_ResetKeyEventsForTest();
int32_t Controller_OnTimer5ms();
int32_t Controller_OnTimer20ms();
int32_t Controller_OnTimer1s();

// The cycle flags: set by the tick hooks on host timer threads, consumed by
// the main cycle; every change is atomic so that no tick is lost.
uint8_t Controller_GetCycleFlags();
void Controller_SetCycleFlags(uint8_t Mask);
uint8_t Controller_TakeCycleFlags(uint8_t Mask);

// Test support: back to the state before Controller_Run.
void Controller_ResetForTest();
