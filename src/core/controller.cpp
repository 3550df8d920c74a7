/*
 * Brings the controller up and runs its periodic work. Start-up loads the settings before it
 * enables key events, then hands over to the platform's timer loop. The timer hooks do no work
 * themselves beyond setting bits in one atomic byte; the main cycle takes the tick bits, advances
 * the settings storage and does the once-a-second work. A separate event thread runs the timers of
 * its own group and waits while that group is empty.
 */
#include "core/controller.h"

#include <atomic>

#include "core/settings.h"

#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "storage/redundant_storage.h"
#include "util/config_records.h"

namespace {

constexpr uint32_t EventStackSize = 2048;
constexpr uint32_t EarlyStopWakeUpUs = 100000;
constexpr uint32_t UartTxBufferSize = 144;

// The constructor parameters of the host components.
struct ComponentParameters {
  int32_t UartBaudRates[2];
  int32_t Led[1];
  int32_t DisplayType;
  int32_t DisplayWidth;
  int32_t DisplayHeight;
  int32_t Buttons[7];
  int32_t InputTypeMasks[15];
  int32_t OutputTypeMasks[11];
  int32_t StorageAreaSizes[2];
  int32_t File[2];
};

constexpr ComponentParameters Platform_ComponentParameters = {
    {9600, 9600},
    {0x000FFF0F},
    2,
    128,
    64,
    {1, 2, 3, 4, 5, 6, 7},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x04, 0x04, 0x04, 0x04, 0x20C2},
    {0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x02, 0x104, 0x104, 0x104, 0x104},
    {0x300000, 0x100000},
    {1, 1},
};

// Taking the array by reference keeps its length in the type, so the count passed to a component
// follows the table: OutputTypeMasks gives 11. A plain pointer does not compile here.
template <typename T, size_t N>
constexpr int32_t CountOf(const T (&)[N]) {
  return static_cast<int32_t>(N);
}

// Kept in static storage because the thread goes on using its stack, and the UARTs their buffers,
// after Controller_InitPlatform has returned.
struct ControllerState {
  Zvm_Thread EventThread;
  uint8_t EventStack[EventStackSize];
  // 144 is a multiple of 4, so the second buffer starts aligned as well; keep that when changing
  // the size.
  alignas(4) uint8_t UartTx[2][UartTxBufferSize];
};

ControllerState State;
std::atomic<uint8_t> CycleFlags{0};

}  // namespace

Zvm_Error Controller_Run() {
  Zvm_Error Result = Platform_Initialize(1);
  // Runs before the result is checked, so the hook is called after a failed initialization too.
  Platform_PostInitHook();
  if (Result < 0) return Result;
  // Without records the values keep their own defaults.
  Zvm_Config_Initialize();
  // The settings: defaults, then what the storage areas hold. When both
  // blocks loaded, the first pass takes the time from the clock.
  RedsState* Storage = Controller_GetRedsState();
  RedundantStorage_Initialize(Storage);
  // Any other result does not stop the start-up; it only leaves the clock request unset.
  if (RedundantStorage_LoadAtStartup(Storage) == 0) Controller_SetCycleFlags(CYCLE_READ_CLOCK);
  Result = Platform_ServiceHook();
  if (Result < 0) return Result;
  Result = Controller_InitApplication();
  if (Result < 0) return Result;
  Controller_EnableKeyEvents();
  return Platform_RunTimerLoop();
}

Zvm_Error Controller_InitPlatform() {
  const ComponentParameters& P = Platform_ComponentParameters;
  Zvm_Threading_CreateThread(&State.EventThread, Controller_EventThread, 10, State.EventStack, EventStackSize);
  Zvm_RingBuffer* TxBuffers[2] = {Zvm_RingBuffer_Create(State.UartTx[0], UartTxBufferSize),
                                  Zvm_RingBuffer_Create(State.UartTx[1], UartTxBufferSize)};
  // From here the first negative result skips the remaining components and is returned unchanged.
  Zvm_Error Result = Uart_Initialize(CountOf(P.UartBaudRates), P.UartBaudRates, TxBuffers);
  if (Result >= 0) Result = Led_Initialize(CountOf(P.Led), P.Led);
  if (Result >= 0) Result = Display_Initialize(P.DisplayType, P.DisplayWidth, P.DisplayHeight);
  if (Result >= 0) Result = Buttons_Initialize(CountOf(P.Buttons), P.Buttons);
  if (Result >= 0) Result = Input_Initialize(CountOf(P.InputTypeMasks), P.InputTypeMasks);
  if (Result >= 0) Result = Output_Initialize(CountOf(P.OutputTypeMasks), P.OutputTypeMasks);
  if (Result >= 0) Result = Rtc_Initialize();
  if (Result >= 0) Result = Storage_Initialize(CountOf(P.StorageAreaSizes), P.StorageAreaSizes);
  if (Result >= 0) Result = File_Initialize(P.File[0], P.File[1]);
  return Result;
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
  // Only the tick bits are taken, so requests such as CYCLE_READ_CLOCK stay pending. A bit holds
  // no count: two one-second ticks before a pass give one second step.
  uint8_t Ticks = Controller_TakeCycleFlags(CYCLE_TICK_20MS | CYCLE_TICK_1S);
  RedsState* Storage = Controller_GetRedsState();
  RedundantStorage_ProcessSM(Storage);
  Platform_EnterIdleMode(0);
  if (Ticks & CYCLE_TICK_1S) {
    RedundantStorage_TickSM(Storage);
    Settings_CountDownWriteLocks();
  }
  // The caller may pass null when it does not need the wake-up time, which is 100 ms.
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
  // Reading and clearing are one atomic step, so a bit set by a timer thread in between cannot be
  // wiped unseen. With flags 0x06 and mask 0x03 the result is 0x02 and 0x04 stays set.
  return static_cast<uint8_t>(CycleFlags.fetch_and(static_cast<uint8_t>(~Mask)) & Mask);
}

void Controller_ResetForTest() {
  // This overwrites the event thread's stack and the transmit buffers, so neither may be in use at
  // this point.
  State = ControllerState{};
  CycleFlags.store(0);
}
