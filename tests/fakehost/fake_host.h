// The C++ fake hosts that stand in for the Java host in tests.
//
// RecordingHost: thread switches return at once and are logged, time only
// moves when a test or an idle call moves it. For scheduler and platform
// tests on one OS thread.
//
// ThreadedHost: every kernel thread runs on a stack of its own, one at a
// time, switched on the test's thread (the kernel runs inside RunFor, until
// it parks; a start only readies the first thread); a virtual clock in
// microseconds moves only when all kernel threads idle, and scripted
// interrupt calls fire at their virtual times. Other OS threads meet the
// kernel through the interrupt gate and the host-call gate.
#pragma once

#include <cstdint>
#include <filesystem>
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
// Whether the host takes a reset as a restart (else the reset is the fatal
// stop), and how many it took.
void SetRestartTaken(bool Taken);
int Restarts();
std::vector<bool> InterruptMaskCalls();  // arguments of every setInterruptsEnabled call

// The host components (both hosts): RAM storage areas, a temporary directory
// (or memory) as memory card, a captured frame buffer, scripted buttons and inputs,
// recorded outputs and UART bytes, a settable clock.
namespace components {
// Component classes created so far, in order ("Uart", "Led", "Display", ...).
std::vector<std::string> Created();
// The constructor's integer arrays of a created component.
std::vector<std::vector<int32_t>> Parameters(const std::string& Component);
// The host lacks the component's class: its creation fails as a host
// exception would (Rtc, Storage and File report nothing), and its calls find
// no object.
void SetMissing(const std::string& Component);
// Every call of the component's host methods fails with Result (a host
// exception is -1024); 0 ends the fault.
void SetFault(const std::string& Component, Zvm_Error Result);

struct LedCall {
  int32_t Led;
  int32_t Pattern;
};
std::vector<LedCall> LedCalls();

void SetButton(int32_t Index, bool Pressed);
int ButtonReads();

// The frame buffer as the last Display_Invalidate handed it over.
std::vector<uint8_t> Frame();
int Frames();
int32_t BacklightDuty();  // -1 before the first call

void SetInput(int32_t Channel, int32_t Kind, int32_t Value);
// A voltage input (kind 4, microvolts), as the direct analogue sensors read
// theirs: channels 12 and 13 for S21, 10 and 11 for S22.
void SetVoltage(int32_t Channel, double Volts);
struct InputRead {
  int32_t Channel;
  int32_t Kind;
};
// The last reads, at least the last 1,024, oldest first.
std::vector<InputRead> InputReads();

struct OutputCall {
  int32_t Channel;
  int32_t Kind;
  int32_t Value;
};
std::vector<OutputCall> OutputCalls();

// Bytes the port flushed so far, and the length of every flush.
std::vector<uint8_t> UartSent(int32_t Port);
void ClearUartSent();
std::vector<int32_t> UartFlushes(int32_t Port);

// The clock runs with the virtual clock from the time set.
void SetClock(int32_t Seconds);
int32_t Clock();

// A storage area's bytes (0xFF until written).
std::vector<uint8_t>& StorageArea(int32_t Area);
// Areas of these sizes instead of those the controller asks for (none: as
// asked), so that a test that restores or searches whole areas many times
// stays fast; kept through ResetAll.
void SetStorageSizes(std::vector<int32_t> Sizes);
// Faults of a storage area, as a device shows them: every write reports an
// error; every write reports success and does nothing; every read reports an
// error; the device is full from byte FullAt on (a write that reaches past
// it reports an error, the rest work); every write reaches the area but its
// flush reports an error, and so does every sync of the area (a failing disk,
// a lost network share); every sync answers that the host holds the writes
// in memory (STORAGE_SYNC_HELD: a command line's, until it went through; they
// are in the area all the same, and a later sync finds them on the disk
// unless CountFailedSync says that letting them out failed). None ends the
// fault.
enum class StorageFault { None, WriteError, WriteLost, ReadError, Full, FlushError, SyncHeld };
void SetStorageFault(int32_t Area, StorageFault Fault, uint32_t FullAt = 0);
// A sync of the area failed (another writer's, say): counted as the host
// counts it (Storage_GetSyncFailures).
void CountFailedSync(int32_t Area);

// The memory card: a temporary directory, removed by ResetAll.
std::filesystem::path CardDirectory();
// The card kept in memory instead (kept through ResetAll): no directory on
// the disk, for tests that make and list many files (a fuzz target), which
// reach its files through PutCardFile and CardFiles only.
void SetCardInMemory(bool InMemory);
// A file on the card (either kind) by its plain path below the root
// ("TK4/2024/01/20240101.TXT"), with its directories; false where a
// directory stands in its way or a file in its directories' way.
bool PutCardFile(const std::string& Path, const std::vector<uint8_t>& Bytes);
// Empty files of these names in a directory (as the card holds it) at once,
// each that is not there in either case: a card in memory takes a hundred
// thousand in a blink, where one file at a time compares each with the
// directory's names.
bool PutCardFiles(const std::string& Directory, const std::vector<std::string>& Names);
// Every file on the card (either kind) by its path below the root, sorted.
std::vector<std::string> CardFiles();
void SetCardState(int32_t StateBits);  // FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED
// Free space: the capacity less the files' clusters of 4 KiB.
void SetCardCapacity(int64_t Kilobytes);
int OpenFiles();  // files and directories still open
// The directories the library opened for a listing so far, as it named them.
std::vector<std::string> CardListings();
// How many files the library opened (or tried to) so far.
int CardOpens();
// How many times the library mounted the card so far.
int CardMounts();

// The article number the host's Stage2 reports (10386247 until set); Stage2
// is created on its first call, unless SetMissing("Stage2").
void SetArticleNumber(int32_t Number);
int Stage2Calls();  // calls of Stage2_GetMagicNumber

// Back to no component (called by ResetAll).
void Reset();
}  // namespace components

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
// Starts the kernel (Zvm_Threading_Run) from the test thread: its first
// thread runs in the next RunFor.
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
