// The host seam's contract: exactly the functions a host implements, and
// nothing else. The JNI binding (src/jni) implements them inside the shared
// library; the fake hosts under tests/fakehost implement them for tests.
// Exactly one implementation is linked into a program. What both need lives
// once in the platform layer (platform.h, components.h); the kernel's port
// (kernel/port.h) is the platform's, which fills it from these functions.
//
// Contexts a function is called in:
// - start: the thread inside the host's nativeRun, before any kernel thread
//   runs and before the host's timers start;
// - kernel: a kernel thread (the application or the event thread), one at a
//   time, with the kernel's interrupt mask possibly held;
// - interrupt: one of the host's interrupt calls (the 5 ms, 20 ms and 1 s
//   ticks, a received byte), through its interrupt gate, one at a time;
// - fatal: the fatal stop, on whatever thread stopped.
// "Returns at once" means the call does no waiting of its own; "blocks" names
// what it waits for. Results are by name (kernel/error.h, the card's below):
// ZVM_OK; ZVM_ERROR_NULL when the host has no object or method for the
// component (no call is made); ZVM_ERROR_HOST_EXCEPTION when the host raised
// an exception (described and cleared, never left pending).
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct Zvm_Thread;
struct Zvm_RingBuffer;

// The idle without a time limit: it ends only with an interrupt call.
constexpr int64_t HOST_IDLE_NO_LIMIT = -1;

// ---- Time. Any context; return at once.
// The precision timer in host ticks (microseconds on both hosts).
int64_t Host_GetPrecisionTimer();
// The host ticks of a time in microseconds.
int64_t Host_GetPrecisionInterval(int64_t Microseconds);
// The host's tick counter of the buttons and pulse inputs (20 ms a tick).
int64_t Host_GetTicksTimer();

// ---- Interrupt mask. Start or kernel. Masks (false) or unmasks (true) the
// host's interrupt calls; called on every disable and on the outermost enable
// only. A mask blocks until a running interrupt call has finished, unless it
// comes from inside that call.
void Host_SetInterruptsEnabled(bool Enabled);

// ---- Console. Any context but interrupt; blocks for the console's output.
// One line of text.
void Host_Print(const char* Text);

// ---- Thread switches. Kernel (the first start: start). Thread is the
// kernel's new current thread. Start runs it from its entry for the first
// time, Resume continues it. Both block until the calling kernel thread is
// current again; when the caller is not a kernel thread (the first start),
// they return at once.
void Host_StartThread(Zvm_Thread* Thread);
void Host_ResumeThread(Zvm_Thread* Thread);
// Kernel. Idles the calling kernel thread: blocks for at most Ticks precision
// ticks (HOST_IDLE_NO_LIMIT: until an interrupt call; 0: lets a waiting host
// call in and returns); returns early after an interrupt call.
void Host_EnterIdleMode(int64_t Ticks);

// ---- The platform object. Start; return at once.
// Looks up the methods the platform needs (addPlatformComponent,
// processTimers, reportFatalError): ZVM_OK, ZVM_ERROR_NULL without a host
// object, ZVM_ERROR_HOST_MISSING when the host lacks one.
Zvm_Error Host_BindPlatform();
// Tells the host that the platform start is complete (the host starts its
// timers): ZVM_OK, ZVM_ERROR_NULL without a host object,
// ZVM_ERROR_HOST_EXCEPTION when the host lacks the method or raised one.
Zvm_Error Host_InitializationCompleted();
// Kernel, the unthreaded loop only: the host's own timers, before every pass.
void Host_ProcessTimers();
// Fatal. Informs the host of a fatal stop (after the report was printed).
void Host_ReportFatalError();
// Fatal. Ends the process.
[[noreturn]] void Host_Abort();
// Asks the host to restart the controller as the device's reset does: ZVM_OK
// when the host takes it (it saves what is pending, ends this run and starts
// the controller anew; the call returns at once and the controller runs on
// meanwhile), ZVM_ERROR_NOT_SUPPORTED when it cannot.
Zvm_Error Host_RequestRestart();

// ---- Components. Each component's Initialize runs at start; it makes the
// host's object and registers it. A failed creation ends the start-up, except
// for Rtc, Storage and File, whose calls answer ZVM_ERROR_NULL afterwards.
// Every other call: kernel unless said otherwise, and ZVM_OK, ZVM_ERROR_NULL
// or ZVM_ERROR_HOST_EXCEPTION unless said otherwise.

// LED: returns at once.
Zvm_Error Led_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Led_SetLedState(int32_t Led, int32_t Pattern);

// Buttons: the host's buttons are read by the state-machine set on the
// 20 ms interrupt call (a button the host cannot tell counts as released).
Zvm_Error Buttons_Initialize(int32_t Count, const int32_t* Parameters);

// Display: Invalidate hands the frame buffer to the host (a copy, returns at
// once); the backlight in percent.
Zvm_Error Display_Initialize(int32_t Type, int32_t Width, int32_t Height);
Zvm_Error Display_Invalidate();
Zvm_Error Display_SetBacklightDuty(int32_t Duty);

// Inputs and outputs: return at once. The input is also read on the 20 ms
// interrupt call (the pulse input).
Zvm_Error Input_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Input_GetInputValueForType(int32_t Channel, int32_t Kind, int32_t* Value);
Zvm_Error Output_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Output_SetOutputValueForType(int32_t Channel, int32_t Kind, int32_t Value);

// Serial ports: the flush hands the port's transmit ring buffer to the host
// and returns at once; the bytes leave the ring buffer once the host took
// them. ZVM_ERROR_HOST_REFUSED when the host's machine refused the array.
Zvm_Error Uart_Initialize(int32_t Count, const int32_t* BaudRates, Zvm_RingBuffer* const* TxBuffers);
Zvm_Error Uart_FlushTxBuffer(int32_t Port, int32_t Flag);

// Clock, seconds since 2001-01-01 00:00 UTC: returns at once; GetTime sets
// *Status := 6 (valid) on success.
Zvm_Error Rtc_Initialize();
Zvm_Error Rtc_GetTime(int32_t* Time, int32_t* Status);
Zvm_Error Rtc_SetTime(int32_t Time);

// Storage areas: block for the host's file. A write returns once the host
// holds its bytes (a read gives them back); they are on the disk once a sync
// of the area returns, which the storage asks for at the points where its
// order on the disk matters (a copy whole before the other is overwritten, a
// save on the disk before it is reported). STORAGE_ERROR_TOLD for a storage fault the host has told
// the user itself (one line: the controller need not tell it again),
// ZVM_ERROR_HOST_EXCEPTION for another exception, ZVM_ERROR_HOST_REFUSED when a
// local frame was refused.
constexpr Zvm_Error STORAGE_ERROR_TOLD = -1019;
// A sync that the host answers from memory: it holds the area's writes and
// syncs there (a command line's, until its commands went through) and lets
// them out later in their order. Nothing of them is on the disk until a sync
// after that returns with no failed sync of the area meanwhile; the host
// counts a letting out that failed as a failed sync.
constexpr Zvm_Error STORAGE_SYNC_HELD = 1;
Zvm_Error Storage_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Storage_ReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length);
Zvm_Error Storage_WriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length);
Zvm_Error Storage_SyncStorage(int32_t Area);
// The syncs of the area that failed so far in this run, whoever asked for
// them. A failed sync may have lost any write of the area since the last
// good one, and the system reports it to one sync only: a later sync that
// succeeds says nothing of those writes. A writer that sees the count move
// between its writes and its own good sync holds them as not on the disk.
Zvm_Error Storage_GetSyncFailures(int32_t Area, uint32_t* Count);

// Stage2, the device's article number: its object is made and registered on
// first use (kernel, serialised with the kernel); ZVM_OK with the number, or
// the failure with *Number 0 (ZVM_ERROR_HOST_EXCEPTION when the host has no
// Stage2; it is looked for again at the next call). Returns at once.
Zvm_Error Controller_GetDeviceMagicNumber(uint32_t* Number);

// ---- Memory card: FAT-like paths ("0:" drive prefix, '/' separators, names
// compared without regard to case), confined to the card.
enum : int32_t {
  FILE_MODE_READ = 0x01,
  FILE_MODE_WRITE = 0x02,
  FILE_MODE_OPEN_EXISTING = 0x04,  // fails for a missing file
  FILE_MODE_OPEN_ALWAYS = 0x08,    // creates a missing file; a writer starts at the end (appends)
  FILE_MODE_CREATE_NEW = 0x10,     // fails for an existing file
};

// File_GetState bits.
enum : int32_t {
  FILE_STATE_INSERTED = 0x01,
  FILE_STATE_WRITE_PROTECTED = 0x02,
};

// File_Seek origins.
enum : int32_t {
  FILE_SEEK_SET = 0,
  FILE_SEEK_CUR = 1,
  FILE_SEEK_END = 2,
};

// The card's failures, numbered after the usual FAT results.
enum : Zvm_Error {
  FILE_ERROR_DISK = -2001,
  FILE_ERROR_NOT_READY = -2003,      // no card, or not mounted
  FILE_ERROR_NO_FILE = -2004,
  FILE_ERROR_NO_PATH = -2005,
  FILE_ERROR_INVALID_NAME = -2006,   // bad characters, "..", another drive, a link
  FILE_ERROR_DENIED = -2007,         // wrong kind (a directory opened as a file), full card, wrong mode
  FILE_ERROR_EXIST = -2008,
  FILE_ERROR_INVALID_OBJECT = -2009, // unknown file or directory number
  FILE_ERROR_WRITE_PROTECTED = -2010,
  FILE_ERROR_TOO_MANY_OPEN_FILES = -2018,
  FILE_ERROR_INVALID_PARAMETER = -2019,
};

// The card's operations block for the host's directory. The methods that
// answer a number give a FILE_ERROR_* code on failure; the others throw,
// which is ZVM_ERROR_HOST_EXCEPTION.
Zvm_Error File_Initialize(int32_t First, int32_t Second);
Zvm_Error File_GetState(int32_t* State);
Zvm_Error File_Mount();
Zvm_Error File_Unmount();
Zvm_Error File_Open(const char* Path, int32_t Mode, int32_t* FileNr);
Zvm_Error File_Close(int32_t FileNr);
Zvm_Error File_Seek(int32_t FileNr, int32_t Offset, int32_t Whence, int32_t* Position);
Zvm_Error File_Read(int32_t FileNr, uint8_t* Buffer, int32_t Size, int32_t* ReadLength);
Zvm_Error File_Write(int32_t FileNr, const uint8_t* Buffer, int32_t Length, int32_t* WrittenLength);
Zvm_Error File_Sync(int32_t FileNr);
Zvm_Error File_Truncate(int32_t FileNr);
Zvm_Error File_Unlink(const char* Path);
// Gives a closed file a new name in the same or another directory; a name
// that exists fails (FILE_ERROR_EXIST), as does a file that is gone.
Zvm_Error File_Rename(const char* From, const char* To);
Zvm_Error File_MkDir(const char* Path);
Zvm_Error File_OpenDir(const char* Dirname, int32_t* DirNr);
Zvm_Error File_CloseDir(int32_t DirNr);
// The next entry's name (without "." and ".."); an empty name at the end.
Zvm_Error File_ReadDir(int32_t DirNr, char* Name, int32_t NameSize);
Zvm_Error File_MkFs();
// Free space in kilobytes.
Zvm_Error File_GetFree(int32_t* Free);
