// The controller's start-up: platform and host components, configuration
// records, settings, the application, then the kernel; the event thread; the
// tick hooks and the cycle flags they share with the main cycle.
#include "app/controller.h"

#include "app/layer_hooks.h"

#include <atomic>

#include "app/control_steps.h"
#include "app/production_test.h"
#include "app/test_support.h"
#include "bus/bus.h"
#include "control/common/app.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "storage/memory_card.h"
#include "storage/redundant_storage.h"
#include "storage/settings_storage.h"
#include "ui/menu/menu_engine.h"
#include "ui/user_interface.h"
#include "util/config_records.h"
#include "values/settings.h"
#include "values/test_support.h"

namespace {

constexpr uint32_t EventStackSize = 2048;
constexpr uint8_t EventThreadPriority = 10;
constexpr uint32_t UartTxBufferSize = 144;
constexpr int32_t PulseChannel = 14;
constexpr int32_t KindDigital = 2;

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
    {
#include "app/input_channels.inc"
    },
    {0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x02, 0x104, 0x104, 0x104, 0x104},
    {0x300000, 0x100000},
    {1, 1},
};

constexpr bool EveryInputHasAKind(const ComponentParameters& P) {
  for (int32_t Mask : P.InputTypeMasks) {
    if (Mask == 0) return false;
  }
  return true;
}
static_assert(EveryInputHasAKind(Platform_ComponentParameters),
              "app/input_channels.inc holds a type mask for each input channel");

template <typename T, size_t N>
constexpr int32_t CountOf(const T (&)[N]) {
  return static_cast<int32_t>(N);
}

struct ControllerState {
  Zvm_Thread EventThread;
  uint8_t EventStack[EventStackSize];
  alignas(4) uint8_t UartTx[2][UartTxBufferSize];
  // Fed by the 20-ms tick on the host's timer thread; its readers take the
  // interrupt lock.
  PulseInput Pulse;
};

ControllerState State;
// Changed by kernel threads, read by the 20-ms tick.
std::atomic<uint32_t> PulseTimeoutTicks{CONTROLLER_PULSE_TIMEOUT_TICKS};

}  // namespace

Zvm_Error Controller_Run() {
  App_InstallHooks();
  Zvm_Error Result = Platform_Initialize(1);
  Platform_PostInitHook();
  if (Result < 0) return Result;
  // Without records the values keep their own defaults.
  Zvm_Config_Initialize();
  Result = Platform_ServiceHook();
  if (Result < 0) return Result;
  Controller_LoadSettings();
  Result = Platform_ServiceHook();
  if (Result < 0) return Result;
  Result = Controller_InitApplication();
  if (Result < 0) return Result;
  Controller_EnableKeyEvents();
  // What the start changed (defaults where no settings were, links it mended)
  // is its own: the changes of the run are counted from here.
  Settings_SettleStartChanges();
  return Platform_RunTimerLoop();
}

void Controller_LoadSettings() {
  RedsState* Storage = Controller_GetRedsState();
  Storage->Descriptor = &RedundantStorage_ValueStoreDescriptor;
  // The result is not needed: without the storage areas the defaults stand.
  RedundantStorage_Initialize(Storage);
  // Defaults stand in for a block that failed its check. The first pass
  // takes the time from the clock either way: the defaults' date (a first
  // start) must not be what a value read or a time set before the first
  // second sees. A clock that cannot be read keeps the date as it is.
  RedundantStorage_LoadAtStartup(Storage);
  Controller_UpdateCycleFlags(CYCLE_WRITE_CLOCK, CYCLE_READ_CLOCK);
}

Zvm_Error Controller_InitPlatform() {
  const ComponentParameters& P = Platform_ComponentParameters;
  Zvm_Threading_CreateThread(&State.EventThread, Controller_EventThread, EventThreadPriority, State.EventStack,
                             EventStackSize);
  Zvm_RingBuffer* TxBuffers[2] = {Zvm_RingBuffer_Create(State.UartTx[0], UartTxBufferSize),
                                  Zvm_RingBuffer_Create(State.UartTx[1], UartTxBufferSize)};
  Zvm_Error Result = Uart_Initialize(CountOf(P.UartBaudRates), P.UartBaudRates, TxBuffers);
  if (Result < 0) return Result;
  Result = Led_Initialize(CountOf(P.Led), P.Led);
  if (Result < 0) return Result;
  Result = Display_Initialize(P.DisplayType, P.DisplayWidth, P.DisplayHeight);
  if (Result < 0) return Result;
  Result = Buttons_Initialize(CountOf(P.Buttons), P.Buttons);
  if (Result < 0) return Result;
  PulseInput_Reset(&State.Pulse);
  PulseTimeoutTicks.store(CONTROLLER_PULSE_TIMEOUT_TICKS);
  Result = Input_Initialize(CountOf(P.InputTypeMasks), P.InputTypeMasks);
  if (Result < 0) return Result;
  Result = Output_Initialize(CountOf(P.OutputTypeMasks), P.OutputTypeMasks);
  if (Result < 0) return Result;
  Result = Rtc_Initialize();
  if (Result < 0) return Result;
  Result = Storage_Initialize(CountOf(P.StorageAreaSizes), P.StorageAreaSizes);
  if (Result < 0) return Result;
  return File_Initialize(P.File[0], P.File[1]);
}

Zvm_Error Controller_InitApplication() {
  Menu_InitHelpers();
  Zvm_Error Result = Controller_InitFramework();
  if (Result < 0) return Result;
  Result = Anzeige_Initialisiere();
  if (Result < 0) return Result;
  Result = Bus_Initialisiere();
  if (Result < 0) return Result;
  Result = SdKarte_Initialisiere();
  if (Result < 0) return Result;
  return App_StarteModule();
}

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

PulseInput* Controller_GetPulseInput(int32_t Index, int32_t TimeoutTicks) {
  if (TimeoutTicks >= 0) PulseTimeoutTicks.store(static_cast<uint32_t>(TimeoutTicks));
  return Index == 0 ? &State.Pulse : nullptr;
}

int32_t Controller_OnTimer5ms() { return 0; }

int32_t Controller_OnTimer20ms() {
  Controller_SetCycleFlags(CYCLE_TICK_20MS);
  int32_t Level = 0;
  // A failed read is no level: it must not fake an edge.
  if (Input_GetInputValueForType(PulseChannel, KindDigital, &Level) >= 0) {
    PulseInput_Feed(&State.Pulse, Level != 0 ? 1 : 0, PulseTimeoutTicks.load());
  }
  return 0;
}

int32_t Controller_OnTimer1s() {
  Controller_SetCycleFlags(CYCLE_TICK_1S);
  return Anzeige_Sekundentakt();
}

void Controller_ResetForTest() {
  State = ControllerState{};
  Controller_ResetCycleFlagsForTest();
  PulseTimeoutTicks.store(CONTROLLER_PULSE_TIMEOUT_TICKS);
  ProductionTest_ResetForTest();
  Controller_ResetMainCycleForTest();
  Controller_ResetControlStepsForTest();
}
