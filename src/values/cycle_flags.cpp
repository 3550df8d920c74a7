/*
 * Keeps one atomic byte of flags that several threads may change without losing each other's bits.
 */
#include "values/cycle_flags.h"

#include <atomic>

#include "platform/platform.h"
#include "values/test_support.h"

namespace {

std::atomic<uint8_t> CycleFlags{0};

}  // namespace

uint8_t Controller_GetCycleFlags() { return CycleFlags.load(); }

void Controller_SetCycleFlags(uint8_t Mask) {
  CycleFlags.fetch_or(Mask);
  Platform_WakeMainCycle();
}

uint8_t Controller_TakeCycleFlags(uint8_t Mask) {
  return static_cast<uint8_t>(CycleFlags.fetch_and(static_cast<uint8_t>(~Mask)) & Mask);
}

void Controller_UpdateCycleFlags(uint8_t Clear, uint8_t Set) {
  uint8_t Old = CycleFlags.load();
  // A failed exchange reloads Old, so the retry starts from the current flags; a bit in both masks
  // ends up set.
  while (!CycleFlags.compare_exchange_weak(Old, static_cast<uint8_t>((Old & ~Clear) | Set))) {
  }
}

void Controller_ResetCycleFlagsForTest() { CycleFlags.store(0); }
