// The cycle flags: set by the timer interrupts and the change tracking, taken
// by the main cycle's pass. Changed atomically, since interrupt calls run on
// host threads beside the kernel thread.
#pragma once

#include <cstdint>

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

// The cycle flags: set by the tick hooks on host timer threads, consumed by
// the main cycle; every change is one atomic operation so that no tick is
// lost.
uint8_t Controller_GetCycleFlags();
// Sets the bits of Mask: work for the main cycle, which is woken for it.
void Controller_SetCycleFlags(uint8_t Mask);
// Clears the bits of Mask; returns those of them that were set.
uint8_t Controller_TakeCycleFlags(uint8_t Mask);
// Clears the bits of Clear and sets those of Set in one step.
void Controller_UpdateCycleFlags(uint8_t Clear, uint8_t Set);
