// The host-operations seam: everything the platform layer asks of the host
// that plays the hardware. The JNI binding implements these functions inside
// the shared library; the fake hosts under tests/fakehost implement them for
// tests. Exactly one implementation is linked into a program.
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct Zvm_Thread;

// Time: the precision timer in host ticks, the ticks of a time in
// microseconds, and the host's tick counter of the buttons and pulse inputs.
int64_t Host_GetPrecisionTimer();
int64_t Host_GetPrecisionInterval(int64_t Microseconds);
int64_t Host_GetTicksTimer();

// Masks (false) or unmasks (true) the host's interrupt calls. Called on every
// disable and on the outermost enable only.
void Host_SetInterruptsEnabled(bool Enabled);

// One line of text on the host's console.
void Host_Print(const char* Text);

// Thread switches. Thread is the kernel's new current thread. Start runs it
// from its entry for the first time, Resume continues it. Both return once
// the calling kernel thread is current again; when the caller is not a kernel
// thread (the first start), they return at once.
void Host_StartThread(Zvm_Thread* Thread);
void Host_ResumeThread(Zvm_Thread* Thread);
// Idles the calling kernel thread for at most Ticks precision ticks (-1 = no
// limit); returns early after an interrupt call.
void Host_EnterIdleMode(int64_t Ticks);

// The platform object: looks up the methods the platform needs
// (addPlatformComponent, processTimers, reportFatalError);
// ZVM_ERROR_HOST_MISSING (-1024) when the host lacks one.
Zvm_Error Host_BindPlatform();
// Tells the host that the platform start is complete; -1024 when the host
// lacks the method or raised an exception.
Zvm_Error Host_InitializationCompleted();
// The host's own timers, run before every pass in the unthreaded loop.
void Host_ProcessTimers();
// Informs the host of a fatal stop (after the report was printed).
void Host_ReportFatalError();
// Ends the process after a fatal stop.
[[noreturn]] void Host_Abort();
