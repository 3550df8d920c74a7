// Platform start, the forwarding entries the kernel and the controller call,
// the tick entries, the trace channel and the fatal-error report.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kernel/error.h"

struct Zvm_TimerGroup;
struct Zvm_Thread;

// What the platform calls in the controller: its start-up step, one pass of
// the main cycle, a button event and the three timer ticks. The application
// installs them before the platform starts; until then nothing is called.
struct PlatformControllerHooks {
  Zvm_Error (*InitPlatform)();
  int32_t (*MainCycle)(uint32_t* WakeUpUs);
  void (*OnButtonEvent)(uint16_t Event, uint16_t Button, uint32_t Time);
  int32_t (*OnTimer5ms)();
  int32_t (*OnTimer20ms)();
  int32_t (*OnTimer1s)();
};
// Null brings back the hooks that do nothing.
void Platform_InstallControllerHooks(const PlatformControllerHooks* Hooks);
const PlatformControllerHooks& Platform_GetControllerHooks();
// Installs the platform's functions as the kernel's port (the start does it).
void Platform_InstallPort();

Zvm_Error Platform_Initialize(int32_t Threaded);
Zvm_Error Platform_PostInitHook();
Zvm_Error Platform_ServiceHook();
Zvm_Error Platform_RunTimerLoop();
// Runs a pass, then waits until the wake-up time the pass asked for (at most
// 20 ms) or until Platform_WakeMainCycle, whichever comes first.
void Platform_ApplicationThread();
// Something is due for the main cycle (a tick, a received byte, a clock or
// settings request): the application thread runs its next pass at once
// instead of at its wake-up time. Safe from interrupt calls.
void Platform_WakeMainCycle();
Zvm_TimerGroup* Platform_GetTimerGroup();
Zvm_Error Platform_StartThreads();
Zvm_Error Platform_ProcessRequest();
int32_t Platform_IsThreaded();

// The device's reset. A host that restarts the controller takes it: the call
// returns and the controller runs on until the host has saved what is
// pending and ended the run. On any other host it is the fatal stop with
// -1021 "Reset requested", which does not return.
void Platform_Reset();
[[noreturn]] void Platform_Fatal(const char* File, int32_t Line, const char* Format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void Platform_FatalError(int32_t Code, const char* Message, const char* File, int32_t Line,
                                      const char* Format, ...) __attribute__((format(printf, 5, 6)));
[[noreturn]] void Platform_ReportFatalError(int32_t Code, const char* Message, const char* File, int32_t Line,
                                            const char* Format, va_list Args);

// Trace channel: dropped unless tracing was enabled.
Zvm_Error Platform_TraceSink(const char* Text, int32_t Length, void* Context);
Zvm_Error Platform_TracePrint(const char* Chunk);
Zvm_Error Platform_TracePrintF(const char* Format, ...) __attribute__((format(printf, 1, 2)));
Zvm_Error Platform_EnableTrace();

// Host print of a formatted line (cut at 9,999 characters).
void Platform_PrintF(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// Forwarding entries.
uint32_t Platform_GetTicksTimer();
uint32_t Platform_GetPrecisionTimer();
// Precision ticks of a time in microseconds, 64 bits wide so that long
// time-outs stay exact.
int64_t Platform_GetPrecisionInterval(uint32_t Microseconds);
void Platform_DisableInterrupts();
void Platform_EnableInterrupts();
int32_t Platform_GetInterruptNesting();
void Platform_StartScheduler();
void Platform_StartThread();
void Platform_Schedule();
void Platform_ResumeThread();
void Platform_EnterIdleMode(uint32_t Ticks);

// Calls from host threads that are not interrupt calls (the host's value and
// storage functions) touch what the kernel's threads work on, so they run
// only while the kernel idles: a host call waits until the running kernel
// thread idles, and a kernel thread that wakes up waits until the host call
// has ended. The kernel counts as running from the start of the start-up
// (Platform_EnterKernel) and from the start of its threads on.
void Platform_BeginHostCall();
void Platform_EndHostCall();
// The kernel runs (waits for a host call to end) or idles. Entering while
// it runs does nothing.
void Platform_EnterKernel();
void Platform_LeaveKernel();

// Tick entries behind the host's timer interrupts.
void Platform_OnTimer5ms();
void Platform_OnTimer20ms();
void Platform_OnTimer1s();
