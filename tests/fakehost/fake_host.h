// The C++ fake hosts that stand in for the Java host in tests.
//
// RecordingHost: thread switches return at once and are logged, time only
// moves when a test or an idle call moves it. For scheduler and platform
// tests on one OS thread.
//
// ThreadedHost: every kernel thread runs on a std::thread of its own, one at
// a time; a virtual clock in microseconds moves only when all kernel threads
// idle, and scripted interrupt calls fire at their virtual times.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/error.h"

struct Zvm_Thread;

namespace fakehost {

// Thrown by Host_Abort: a fatal stop reaches the test instead of ending the
// process.
struct FatalStop {
  std::string Report;
};

// Thrown inside kernel threads when a threaded test ends.
struct Shutdown {};

// Common to both hosts.
void ResetAll();               // fake host state, kernel, platform, controller, error pool
std::string TakeOutput();      // everything printed since the last call
int64_t Now();                 // virtual microseconds (1 precision tick = 1 us)
void SetNow(int64_t Microseconds);
void SetTicks(int64_t Ticks);  // the host tick counter
// Every read of the precision timer moves the clock by this many microseconds
// (0 by default), so that busy-waits end.
void SetClockStepPerRead(int64_t Microseconds);
void SetBindResult(Zvm_Error Result);
void SetInitializationCompletedResult(Zvm_Error Result);
int FatalReports();            // number of reportFatalError calls
std::vector<bool> InterruptMaskCalls();  // arguments of every setInterruptsEnabled call

namespace recording {
// Every switch and idle call, for example "start:App", "resume:Event", "idle:-1".
std::vector<std::string>& Log();
// Names used in the log; unnamed threads show their address.
void Name(const Zvm_Thread* Thread, const std::string& Name);
// Called by every idle call after the log entry; the default moves the clock
// by the ticks and stops the test (throws Shutdown) on an idle without limit.
void OnIdle(std::function<void(int64_t Ticks)> Handler);
}  // namespace recording

namespace threaded {
// Starts the kernel (Zvm_Threading_Run) from the test thread.
void Start();
// Lets the kernel run until the virtual clock reaches Now() + Microseconds,
// or until every thread idles without limit. Returns the virtual time reached.
int64_t RunFor(int64_t Microseconds);
// Ends every kernel thread and joins them.
void Stop();
// An interrupt call at a virtual time, run from the idle loop like a host
// timer thread would run it.
void At(int64_t Microseconds, std::function<void()> Interrupt);
// An interrupt call from the calling OS thread, through the interrupt gate:
// waits while interrupts are masked, one interrupt call at a time.
void Interrupt(const std::function<void()>& Call);
// Number of kernel threads that ran at the same time at most (must stay 1).
int MaxConcurrent();
// Number of switches between different kernel threads.
int64_t Switches();
// Number of OS threads whose kernel thread's entry returned and that ended.
int FinishedThreads();
}  // namespace threaded

}  // namespace fakehost
