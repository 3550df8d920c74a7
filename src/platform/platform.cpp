/*
 * Connects the kernel to the host: a port table gives the kernel functions that mostly forward to
 * Host_ calls, and the controller's own work is reached through a replaceable table of hooks.
 * Platform_Initialize comes first; Platform_RunTimerLoop then runs the main cycle, in an
 * application thread under the scheduler or in a plain loop. A gate gives the controller's data
 * either to the kernel or to one host call at a time, and the kernel opens it whenever it idles.
 * Fatal stops from the kernel and the platform end in one report that aborts the process.
 */
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "kernel/format.h"
#include "kernel/port.h"
#include "kernel/threading.h"
#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/config_blobs.h"
#include "platform/host.h"
#include "platform/test_support.h"

namespace {

constexpr uint32_t ApplicationStackSize = 2048;
// Upper bound of the wait between two passes, so the timer group is looked at again even when the
// cycle asks for no wake-up.
constexpr uint32_t MaxPassWaitUs = 20000;
constexpr int32_t FatalDetailSize = 10000;
constexpr int32_t PrintBufferSize = 10000;

struct PlatformState {
  int32_t Threaded;
  int32_t TraceEnabled;
  Zvm_TimerGroup TimerGroup;
  // Set when something is due for the main cycle before its wake-up time.
  Zvm_Event MainCycleDue;
  Zvm_Thread ApplicationThread;
  uint8_t ApplicationStack[ApplicationStackSize];
};

PlatformState State;
std::atomic<int32_t> InterruptNesting{0};
char FatalDetail[FatalDetailSize];

// Who may touch the controller's data: the kernel or one host call.
struct KernelGate {
  // Guards the fields below and is held only while they change; the right to the data itself is
  // carried by the two flags.
  std::mutex Mutex;
  std::condition_variable Changed;
  bool KernelRunning = false;
  bool HostCallRunning = false;
  int32_t HostCallsWaiting = 0;
};

// Never destroyed: host calls and kernel threads may still wait at the gate
// while the process exits, and destroying a condition variable with a waiter
// hangs the exit.
KernelGate& Gate = *new KernelGate;

Zvm_Error NoInitPlatform() { return 0; }
int32_t NoMainCycle(uint32_t*) { return 0; }
void NoButtonEvent(uint16_t, uint16_t, uint32_t) {}
int32_t NoTimer() { return 0; }
// Empty hooks in place until a controller installs its own, and again after a null install, so
// Hooks() always has a table to return.
const PlatformControllerHooks NoController = {NoInitPlatform, NoMainCycle, NoButtonEvent, NoTimer, NoTimer, NoTimer};
std::atomic<const PlatformControllerHooks*> Controller{&NoController};

// The acquire pairs with the release in Platform_InstallControllerHooks: a thread that sees a new
// table also sees its contents.
const PlatformControllerHooks& Hooks() { return *Controller.load(std::memory_order_acquire); }

[[noreturn]] void ReportFatal(int32_t Code, const char* Message, const char* File, int32_t Line, const char* Format,
                              va_list Args) {
  Platform_ReportFatalError(Code, Message, File, Line, Format, Args);
}

Zvm_Error GetConfiguration(uint32_t Id, uint32_t Index, uint8_t* Buffer, int32_t Size, int32_t* Length) {
  return Platform_GetConfiguration(Id, Index, Buffer, Size, Length);
}

const Zvm_Port KernelPort = {Platform_DisableInterrupts, Platform_EnableInterrupts, Platform_GetPrecisionTimer,
                             Platform_GetPrecisionInterval, Platform_GetTicksTimer, Platform_StartThread,
                             Platform_ResumeThread, Platform_StartScheduler, Platform_EnterIdleMode, ReportFatal,
                             Platform_TraceSink, GetConfiguration};

// Timers run before the cycle, so the cycle sees what they changed in the same pass. A cycle that
// asks for 50,000 us gets 20,000; one that asks for 5,000 keeps it.
void RunPass(uint32_t& WakeUpUs) {
  Zvm_Timer_ProcessGroup(&State.TimerGroup, 1);
  WakeUpUs = ZVM_NO_TIMEOUT;  // until the cycle asks for less
  Hooks().MainCycle(&WakeUpUs);
  if (WakeUpUs > MaxPassWaitUs) WakeUpUs = MaxPassWaitUs;
}

}  // namespace

void Platform_InstallPort() { Zvm_Port_Install(&KernelPort); }

void Platform_InstallControllerHooks(const PlatformControllerHooks* Hooks) {
  Controller.store(Hooks != nullptr ? Hooks : &NoController, std::memory_order_release);
}

const PlatformControllerHooks& Platform_GetControllerHooks() { return Hooks(); }

Zvm_Error Platform_Initialize(int32_t Threaded) {
  Platform_InstallPort();
  State.Threaded = Threaded;
  // Interrupt calls stay masked for the whole start, so no tick meets half-built state. The enable
  // below runs after a failure too, to keep the count balanced.
  Platform_DisableInterrupts();
  Zvm_Error Result = Host_BindPlatform();
  if (Result >= 0) {
    Zvm_TimerGroup_Init(&State.TimerGroup);
    if (Threaded) {
      Zvm_Threading_Reset();
      Zvm_Threading_CreateThread(&State.ApplicationThread, Platform_ApplicationThread, 0, State.ApplicationStack,
                                 ApplicationStackSize);
    }
    Result = Hooks().InitPlatform();
    if (Result >= 0) Result = Host_InitializationCompleted();
  }
  Platform_EnableInterrupts();
  return Result < 0 ? Result : 0;
}

Zvm_Error Platform_PostInitHook() { return 0; }

Zvm_Error Platform_ServiceHook() { return 0; }

Zvm_Error Platform_RunTimerLoop() {
  if (State.Threaded) {
    Zvm_Threading_Run();
    return 0;
  }
  for (;;) {
    Host_ProcessTimers();
    uint32_t WakeUpUs = 0;
    RunPass(WakeUpUs);
    // Whole milliseconds only: 2,500 us sleeps for 2 ms, and 999 us starts the next pass at once.
    if (WakeUpUs >= 1000) std::this_thread::sleep_for(std::chrono::milliseconds(WakeUpUs / 1000));
  }
}

void Platform_ApplicationThread() {
  for (;;) {
    // Cleared before the pass: what becomes due while it runs brings the
    // next pass at once.
    Zvm_Event_Clear(&State.MainCycleDue);
    uint32_t WakeUpUs = 0;
    RunPass(WakeUpUs);
    Zvm_Threading_WaitForEvent(&State.MainCycleDue, WakeUpUs);
  }
}

void Platform_WakeMainCycle() { Zvm_Event_Set(&State.MainCycleDue); }

Zvm_TimerGroup* Platform_GetTimerGroup() { return &State.TimerGroup; }

Zvm_Error Platform_StartThreads() {
  Platform_StartScheduler();
  return 0;
}

Zvm_Error Platform_ProcessRequest() { return ZVM_ERROR_NOT_SUPPORTED; }

int32_t Platform_IsThreaded() { return State.Threaded; }

// Returns when the host accepts the restart, and the controller runs on until the host ends the
// run. Otherwise this is a fatal stop and does not return.
void Platform_Reset() {
  if (Host_RequestRestart() == ZVM_OK) return;
  Platform_FatalError(ZVM_ERROR_NOT_SUPPORTED, "Reset requested", "ZorvoVM2/src/Platform/JniPlatform", 147,
                      "Not supported on JNI platform");
}

void Platform_Fatal(const char* File, int32_t Line, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Platform_ReportFatalError(ZVM_ERROR_FATAL_REPORT, "Fatal error occured!", File, Line, Format, Args);
}

void Platform_FatalError(int32_t Code, const char* Message, const char* File, int32_t Line, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Platform_ReportFatalError(Code, Message, File, Line, Format, Args);
}

// Prints the header and the detail before it informs the host, because Host_Abort ends the
// process. The detail is built in a static buffer, which spares the stopped thread's stack 10,000
// bytes.
void Platform_ReportFatalError(int32_t Code, const char* Message, const char* File, int32_t Line,
                               const char* Format, va_list Args) {
  // The detail is cut at 9,999 characters rather than dropped when one piece
  // does not fit.
  Zvm_FormatBuffer Detail{FatalDetail, FatalDetailSize - 1, 0};
  Zvm_Format_Core(Zvm_Format_BufferSinkTruncating, &Detail, Format ? Format : "", Args);
  FatalDetail[Detail.Position] = 0;
  // Header and detail go out separately, so a detail of full length is not
  // cut by the print buffer.
  Platform_PrintF("\n\n==== FATAL ERROR - GURU MEDITATION ====\nError: %d\nMessage: %s\nFile    : %s\nLine    : %d\n",
                  Code, Message ? Message : "", File ? File : "", Line);
  Host_Print(FatalDetail);
  Host_Print("\n\n");
  Host_ReportFatalError();
  Host_Abort();
}

// Text comes with a length, so it is copied into terminated chunks of at most 31 characters: 70
// characters go out as 31, 31 and 8. The first negative result ends the loop and is returned.
Zvm_Error Platform_TraceSink(const char* Text, int32_t Length, void*) {
  if (Length < 1) return 0;
  Zvm_Error Result = 0;
  for (int32_t Offset = 0; Offset < Length; Offset += 31) {
    char Chunk[32];
    int32_t Count = Length - Offset < 31 ? Length - Offset : 31;
    std::memcpy(Chunk, Text + Offset, static_cast<size_t>(Count));
    Chunk[Count] = 0;
    Result = Platform_TracePrint(Chunk);
    if (Result < 0) break;
  }
  return Result;
}

Zvm_Error Platform_TracePrint(const char* Chunk) {
  // The chunk is passed as an argument, so a percent sign in it is printed as it stands.
  if (State.TraceEnabled) Platform_PrintF("%s", Chunk);
  return 0;
}

Zvm_Error Platform_TracePrintF(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Zvm_Error Result = Zvm_Format_Core(Platform_TraceSink, nullptr, Format, Args);
  va_end(Args);
  return Result;
}

Zvm_Error Platform_EnableTrace() {
  State.TraceEnabled = 1;
  return 0;
}

// Text beyond 9,999 characters is cut, as vsnprintf keeps the last byte for the terminator.
void Platform_PrintF(const char* Format, ...) {
  static char Buffer[PrintBufferSize];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Buffer, sizeof Buffer, Format, Args);
  va_end(Args);
  Host_Print(Buffer);
}

uint32_t Platform_GetTicksTimer() { return static_cast<uint32_t>(Host_GetTicksTimer()); }

// Keeps the low 32 bits: with microsecond ticks the value wraps after about 71 minutes, and
// unsigned differences over shorter spans stay right.
uint32_t Platform_GetPrecisionTimer() { return static_cast<uint32_t>(Host_GetPrecisionTimer()); }

int64_t Platform_GetPrecisionInterval(uint32_t Microseconds) { return Host_GetPrecisionInterval(Microseconds); }

// The host masks first and the count rises after, so once the count has risen, an interrupt call
// running on another thread has finished.
void Platform_DisableInterrupts() {
  Host_SetInterruptsEnabled(false);
  InterruptNesting.fetch_add(1);
}

void Platform_EnableInterrupts() {
  // An enable without its disable leaves the counter at 0.
  int32_t Nesting = InterruptNesting.load();
  // A failed exchange reloads Nesting, so the test against 0 uses the current value. Afterwards
  // Nesting holds the count before the decrement: of two nested enables the first sees 2 and stays
  // silent, the second sees 1 and unmasks.
  while (Nesting > 0 && !InterruptNesting.compare_exchange_weak(Nesting, Nesting - 1)) {
  }
  if (Nesting == 1) Host_SetInterruptsEnabled(true);
}

int32_t Platform_GetInterruptNesting() { return InterruptNesting.load(); }

// The kernel takes the gate before its first thread runs; host calls then wait until it idles.
void Platform_StartScheduler() {
  Platform_EnterKernel();
  Zvm_Threading_StartScheduling();
}

void Platform_StartThread() { Host_StartThread(Zvm_Threading_GetCurrentThread()); }

void Platform_Schedule() { Zvm_Threading_Schedule(); }

void Platform_ResumeThread() { Host_ResumeThread(Zvm_Threading_GetCurrentThread()); }

// The gate is open exactly for the length of the idle. If the kernel kept it, a host call in
// Platform_BeginHostCall could not get in to make work for the kernel.
void Platform_EnterIdleMode(uint32_t Ticks) {
  // Even an idle of no time lets a waiting host call in.
  Platform_LeaveKernel();
  // The kernel's 32-bit no-limit value is mapped to the host's own, since widening it would give a
  // finite time.
  Host_EnterIdleMode(Ticks == ZVM_PORT_IDLE_NO_LIMIT ? HOST_IDLE_NO_LIMIT : static_cast<int64_t>(Ticks));
  Platform_EnterKernel();
}

// Pairs with Platform_EndHostCall and does not nest: a second begin before the end would wait for
// itself. The call counts as waiting before it blocks, which is what holds Platform_EnterKernel
// back.
void Platform_BeginHostCall() {
  std::unique_lock<std::mutex> Lock(Gate.Mutex);
  ++Gate.HostCallsWaiting;
  Gate.Changed.wait(Lock, [] { return !Gate.KernelRunning && !Gate.HostCallRunning; });
  --Gate.HostCallsWaiting;
  Gate.HostCallRunning = true;
}

void Platform_EndHostCall() {
  std::lock_guard<std::mutex> Lock(Gate.Mutex);
  Gate.HostCallRunning = false;
  // Kernel and host calls wait on the same condition variable for different conditions, so all of
  // them are woken to check their own.
  Gate.Changed.notify_all();
}

void Platform_EnterKernel() {
  std::unique_lock<std::mutex> Lock(Gate.Mutex);
  // The flag belongs to the kernel as a whole, not to a thread, so entering again while it is set
  // does nothing.
  if (Gate.KernelRunning) return;
  // Host calls that wait go first, so that a kernel that idles for no time
  // cannot keep them out.
  Gate.Changed.wait(Lock, [] { return !Gate.HostCallRunning && Gate.HostCallsWaiting == 0; });
  Gate.KernelRunning = true;
}

void Platform_LeaveKernel() {
  std::lock_guard<std::mutex> Lock(Gate.Mutex);
  Gate.KernelRunning = false;
  Gate.Changed.notify_all();
}

void Platform_OnTimer5ms() { Hooks().OnTimer5ms(); }

void Platform_OnTimer20ms() {
  // The buttons step before the controller's tick, so their events are posted by the time it runs.
  // The result is ignored, so a failed step does not hold the tick back.
  Buttons_ProcessIfPresent();
  Hooks().OnTimer20ms();
}

void Platform_OnTimer1s() { Hooks().OnTimer1s(); }

// Zeroing the state also turns trace and threading off; installed controller hooks stay. The
// gate's waiting count is set to 0 without waking anyone, so no thread may be waiting there.
void Platform_ResetForTest() {
  Platform_InstallPort();
  std::memset(static_cast<void*>(&State), 0, sizeof State);
  InterruptNesting.store(0);
  std::lock_guard<std::mutex> Lock(Gate.Mutex);
  Gate.KernelRunning = false;
  Gate.HostCallRunning = false;
  Gate.HostCallsWaiting = 0;
}
