#include "core/controller.h"

#include <atomic>

#include "kernel/threading.h"
#include "platform/platform.h"
#include "util/config_records.h"

namespace {

constexpr uint32_t EventStackSize = 2048;
constexpr uint32_t EarlyStopWakeUpUs = 100000;

struct ControllerState {
  Zvm_Thread EventThread;
  uint8_t EventStack[EventStackSize];
};

ControllerState State;
std::atomic<uint8_t> CycleFlags{0};

}  // namespace

Zvm_Error Controller_Run() {
  Zvm_Error Result = Platform_Initialize(1);
  Platform_PostInitHook();
  if (Result < 0) return Result;
  // Without records the values keep their own defaults.
  Zvm_Config_Initialize();
  Result = Platform_ServiceHook();
  if (Result < 0) return Result;
  Result = Controller_InitApplication();
  if (Result < 0) return Result;
  Controller_EnableKeyEvents();
  return Platform_RunTimerLoop();
}

Zvm_Error Controller_InitPlatform() {
  Zvm_Threading_CreateThread(&State.EventThread, Controller_EventThread, 10, State.EventStack, EventStackSize);
  return 0;
}

Zvm_Error Controller_InitApplication() { return 0; }

void Controller_EventThread() {
  Zvm_TimerGroup* Group = &State.EventThread.OwnTimerGroup;
  for (;;) {
    Zvm_Timer_RunGroup(Group, 0, 0);
    // An empty group returns at once: wait until work is added instead of
    // spinning, which would starve every other thread.
    Zvm_Threading_WaitForTimerGroup(Group, ZVM_NO_TIMEOUT);
  }
}

Zvm_TimerGroup* Controller_GetEventTimerGroup() { return &State.EventThread.OwnTimerGroup; }

int32_t Controller_MainCycle(uint32_t* WakeUpUs) {
  Controller_TakeCycleFlags(CYCLE_TICK_20MS | CYCLE_TICK_1S);
  Platform_EnterIdleMode(0);
  if (WakeUpUs != nullptr) *WakeUpUs = EarlyStopWakeUpUs;
  return 0;
}

int32_t Controller_OnTimer5ms() { return 0; }

int32_t Controller_OnTimer20ms() {
  Controller_SetCycleFlags(CYCLE_TICK_20MS);
  return 0;
}

int32_t Controller_OnTimer1s() {
  Controller_SetCycleFlags(CYCLE_TICK_1S);
  return 0;
}

uint8_t Controller_GetCycleFlags() { return CycleFlags.load(); }

void Controller_SetCycleFlags(uint8_t Mask) { CycleFlags.fetch_or(Mask); }

uint8_t Controller_TakeCycleFlags(uint8_t Mask) {
  return static_cast<uint8_t>(CycleFlags.fetch_and(static_cast<uint8_t>(~Mask)) & Mask);
}

void Controller_ResetForTest() {
  State = ControllerState{};
  CycleFlags.store(0);
}
