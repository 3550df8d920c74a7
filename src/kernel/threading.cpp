/*
 * Keeps the threads in a ring and decides which one gets the processor next. A thread gives it up
 * by storing its new state, with a wake-up time or wait objects if needed, and calling
 * Zvm_Threading_Schedule. That polls the ring and hands the chosen thread to the port to start or
 * resume. Waits and sleeps share this path, and Kernel holds the state common to it. At least one
 * thread must exist before the first wait.
 */
#include "kernel/threading.h"

#include <cstring>

#include "kernel/wait_objects.h"
#include "kernel/port.h"

namespace {

// A wait in ticks without a time-out.
constexpr int64_t NoTimeLimit = -1;

// Copy of the fields that must not change while a thread runs. Next is among them, so linking a
// new thread behind the running one also counts as a change at its next suspend.
struct Snapshot {
  Zvm_Thread* Next;
  Zvm_ThreadEntry Entry;
  uint32_t StackSize;
  uint8_t Priority;
  uint8_t* StackBase;
};

struct KernelState {
  Zvm_Thread* Current;
  int32_t Started;
  uint32_t SwitchInTime;
  Snapshot Taken;
};

KernelState Kernel;

uint32_t Now() { return Zvm_Port_GetPrecisionTimer(); }

// A wait can be armed for at most this many ticks; a longer time-out wakes
// the thread early, which its caller treats like any other wake-up.
constexpr int64_t MaxArmedTicks = INT32_MAX;

void TakeSnapshot(const Zvm_Thread* Thread) {
  Kernel.Taken = {Thread->Next, Thread->Entry, Thread->StackSize, Thread->Priority, Thread->StackBase};
}

bool SnapshotMatches(const Zvm_Thread* Thread) {
  const Snapshot& S = Kernel.Taken;
  return S.Next == Thread->Next && S.Entry == Thread->Entry && S.StackSize == Thread->StackSize &&
         S.Priority == Thread->Priority && S.StackBase == Thread->StackBase;
}

// An expired time-out makes a thread runnable whatever else it waits for; a pending one can lower
// Shortest, which bounds the idle time.
bool IsRunnable(const Zvm_Thread* Thread, uint32_t Time, uint32_t& Shortest) {
  uint8_t State = Thread->State;
  if (State & ZVM_THREAD_TIMEOUT) {
    // The signed difference survives the timer's wrap: a wake-up time of 5 seen at 0xFFFFFFFE
    // leaves 7 ticks.
    int32_t Remaining = static_cast<int32_t>(Thread->WakeUpTime - Time);
    if (Remaining <= 0) return true;
    if (static_cast<uint32_t>(Remaining) < Shortest) Shortest = static_cast<uint32_t>(Remaining);
    State &= static_cast<uint8_t>(~ZVM_THREAD_TIMEOUT);
  }
  if (State == ZVM_THREAD_WAITING) {
    // With WaitCount 0, as in a sleep, no object can end the wait, only the time-out or
    // Zvm_Threading_SetReady.
    for (int32_t i = 0; i < Thread->WaitCount; ++i) {
      if (Zvm_Threading_IsObjectReady(Thread->WaitTypes[i], Thread->WaitObjects[i])) return true;
    }
    return false;
  }
  return State == ZVM_THREAD_NOT_STARTED || State == ZVM_THREAD_READY;
}

void SwitchToCurrent() {
  Zvm_Thread* Thread = Kernel.Current;
  // Read before the state is overwritten, since it alone tells a first run from a resume.
  uint8_t Previous = Thread->State;
  Thread->State = ZVM_THREAD_READY;
  Thread->SwitchCount += 1;
  TakeSnapshot(Thread);
  Kernel.SwitchInTime = Now();
  if (Previous == ZVM_THREAD_NOT_STARTED) {
    Zvm_Port_StartThread();
  } else {
    Zvm_Port_ResumeThread();
  }
}

// Gives up the processor with a time-out in ticks (NoTimeLimit: none).
void SuspendForTicks(uint8_t State, int64_t Ticks) {
  Zvm_Thread* Thread = Kernel.Current;
  if (Ticks >= 0) {
    if (Ticks > MaxArmedTicks) Ticks = MaxArmedTicks;
    Thread->State = static_cast<uint8_t>(State | ZVM_THREAD_TIMEOUT);
    Thread->WakeUpTime = Now() + static_cast<uint32_t>(Ticks);
  } else {
    Thread->State = State;
  }
  if (!SnapshotMatches(Thread)) {
    Zvm_Port_Fatal("ZorvoVM2/src/Kernel/Threading/ThreadingImpl", 182, "%s: %s",
                   "Zvm_Threading_SetStateAndSuspend", "CurrentThread got modified, possible stack underflow?");
  }
  Zvm_Threading_Schedule();
}

int64_t TicksOf(uint32_t TimeoutUs) {
  if (TimeoutUs == ZVM_NO_TIMEOUT) return NoTimeLimit;
  int64_t Ticks = Zvm_Port_GetPrecisionInterval(TimeoutUs);
  // A negative count would be taken for a wait without limit, so it becomes 0.
  return Ticks < 0 ? 0 : Ticks;
}

}  // namespace

Zvm_Thread* Zvm_Threading_CreateThread(Zvm_Thread* Thread, Zvm_ThreadEntry Entry, uint8_t Priority, void* Stack,
                                       uint32_t StackSize) {
  std::memset(Thread, 0, sizeof *Thread);
  if (Stack != nullptr && StackSize != 0) std::memset(Stack, 0xA5, StackSize);
  Thread->Priority = Priority;
  Thread->Entry = Entry;
  auto Begin = reinterpret_cast<uintptr_t>(Stack);
  // The start is rounded up and the end down to multiples of 4: a 16-byte stack at 0x1001 gets
  // base 0x1004 and size 12.
  uintptr_t Base = (Begin + 3) & ~uintptr_t{3};
  uintptr_t End = (Begin + StackSize) & ~uintptr_t{3};
  Thread->StackBase = reinterpret_cast<uint8_t*>(Base);
  Thread->StackSize = Stack != nullptr && End > Base ? static_cast<uint32_t>(End - Base) : 0;
  Thread->State = ZVM_THREAD_NOT_STARTED;
  Zvm_TimerGroup_Init(&Thread->OwnTimerGroup);
  if (Kernel.Current == nullptr) {
    Thread->Next = Thread;
    Kernel.Current = Thread;
  } else {
    // A new thread goes directly behind the current one, so A, B and C created before the start
    // form the ring A, C, B.
    Thread->Next = Kernel.Current->Next;
    Kernel.Current->Next = Thread;
  }
  return Thread;
}

void Zvm_Threading_Reset() { Kernel = KernelState{}; }

Zvm_Error Zvm_Threading_Run() {
  Zvm_Port_StartScheduler();
  return 0;
}

void Zvm_Threading_StartScheduling() {
  Kernel.Started = 1;
  if (Kernel.Current != nullptr) SwitchToCurrent();
}

void Zvm_Threading_Schedule() {
  Zvm_Thread* Start = Kernel.Current;
  uint32_t Time = Now();
  Start->SwitchWord = 0;
  Start->RunTime += Time - Kernel.SwitchInTime;
  for (;;) {
    Zvm_Thread* Chosen = nullptr;
    uint8_t Best = 0;
    uint32_t Shortest = ZVM_PORT_IDLE_NO_LIMIT;
    Zvm_Thread* Thread = Start;
    do {
      // Ties go to the thread met last, and the scan begins at the current one, which therefore
      // runs on only if no other runnable thread has an equal or higher priority. In the ring A,
      // C, B with equal priorities, A hands over to B, B to C and C to A.
      if (IsRunnable(Thread, Time, Shortest) && Thread->Priority >= Best) {
        Chosen = Thread;
        Best = Thread->Priority;
        if (Thread->Next == Start) break;
      }
      Thread = Thread->Next;
    } while (Thread != Start);
    if (Chosen != nullptr) {
      Kernel.Current = Chosen;
      SwitchToCurrent();
      return;
    }
    // No thread can run, so idle until the nearest time-out or an interrupt. The ring is then
    // polled again with a fresh time, as waking up does not mean that a thread is ready.
    Zvm_Port_EnterIdleMode(Shortest);
    Time = Now();
  }
}

void Zvm_Threading_SetStateAndSuspend(uint8_t State, uint32_t TimeoutUs) { SuspendForTicks(State, TicksOf(TimeoutUs)); }

// The arrays are borrowed and read again at each poll, so they must stay valid until the return.
// Nothing reports whether an object or the time-out ended the wait; the caller has to check.
void Zvm_Threading_WaitForObjects(int32_t Count, const uint8_t* Types, void* const* Objects, uint32_t TimeoutUs) {
  Zvm_Thread* Thread = Kernel.Current;
  Thread->WaitCount = Count;
  Thread->WaitTypes = Types;
  Thread->WaitObjects = Objects;
  Zvm_Threading_SetStateAndSuspend(ZVM_THREAD_WAITING, TimeoutUs);
  Thread->WaitCount = 0;
  Thread->WaitTypes = nullptr;
  Thread->WaitObjects = nullptr;
}

void Zvm_Threading_WaitForObject(uint8_t Type, void* Object, uint32_t TimeoutUs) {
  const uint8_t Types[1] = {Type};
  void* const Objects[1] = {Object};
  Zvm_Threading_WaitForObjects(1, Types, Objects, TimeoutUs);
}

void Zvm_Threading_WaitForEvent(void* Event, uint32_t TimeoutUs) {
  Zvm_Threading_WaitForObject(ZVM_WAIT_EVENT, Event, TimeoutUs);
}
void Zvm_Threading_WaitForRingBuffer(void* Ring, uint32_t TimeoutUs) {
  Zvm_Threading_WaitForObject(ZVM_WAIT_RING_BUFFER, Ring, TimeoutUs);
}
void Zvm_Threading_WaitForRecordQueue(void* Queue, uint32_t TimeoutUs) {
  Zvm_Threading_WaitForObject(ZVM_WAIT_RECORD_QUEUE, Queue, TimeoutUs);
}
void Zvm_Threading_WaitForMessageQueue(void* Queue, uint32_t TimeoutUs) {
  Zvm_Threading_WaitForObject(ZVM_WAIT_MESSAGE_QUEUE, Queue, TimeoutUs);
}
void Zvm_Threading_WaitForTimerGroup(Zvm_TimerGroup* Group, uint32_t TimeoutUs) {
  Zvm_Threading_WaitForObject(ZVM_WAIT_TIMER_GROUP, Group, TimeoutUs);
}

void Zvm_Threading_Sleep(uint32_t TimeoutUs) {
  int64_t Ticks = TicksOf(TimeoutUs);
  if (!Kernel.Started) {
    // Nothing could end an endless sleep before the threads run.
    if (Ticks <= 0) return;
    while (Ticks > 0) {
      int64_t Chunk = Ticks > MaxArmedTicks ? MaxArmedTicks : Ticks;
      uint32_t Begin = Now();
      while (static_cast<int32_t>(Now() - (Begin + static_cast<uint32_t>(Chunk))) < 0) {
      }
      Ticks -= Chunk;
    }
    return;
  }
  Zvm_Thread* Thread = Kernel.Current;
  Thread->WaitCount = 0;
  if (Ticks < 0) {
    SuspendForTicks(ZVM_THREAD_WAITING, NoTimeLimit);
    return;
  }
  // Long sleeps are served in pieces that the 32-bit wake-up time can hold.
  do {
    int64_t Chunk = Ticks > MaxArmedTicks ? MaxArmedTicks : Ticks;
    // A sleep of 0 ticks still passes here once and so yields to runnable threads of equal or
    // higher priority.
    SuspendForTicks(ZVM_THREAD_WAITING, Chunk);
    Ticks -= Chunk;
  } while (Ticks > 0);
}

// The state goes back to not started, which IsRunnable accepts, so a later turn enters the thread
// through the port's StartThread again.
void Zvm_Threading_EndThread() {
  Zvm_Thread* Thread = Kernel.Current;
  Thread->WaitCount = 0;
  SuspendForTicks(ZVM_THREAD_NOT_STARTED, NoTimeLimit);
}

// This also drops an armed time-out. It does not switch by itself: the thread competes at the next
// Zvm_Threading_Schedule.
void Zvm_Threading_SetReady(Zvm_Thread* Thread) { Thread->State = ZVM_THREAD_READY; }

Zvm_Thread* Zvm_Threading_GetCurrentThread() { return Kernel.Current; }

int32_t Zvm_Threading_IsStarted() { return Kernel.Started; }

Zvm_TimerGroup* Zvm_Threading_GetCurrentTimerGroup() {
  return Kernel.Current ? &Kernel.Current->OwnTimerGroup : nullptr;
}

// Counts the 0xA5 fill left by Zvm_Threading_CreateThread from the low end up to the first changed
// byte, which shows the deepest use so far of a stack that grows downwards.
uint32_t Zvm_Threading_GetUnusedStackOf(const Zvm_Thread* Thread) {
  uint32_t Count = 0;
  while (Count < Thread->StackSize && Thread->StackBase[Count] == 0xA5) ++Count;
  return Count;
}

uint32_t Zvm_Threading_GetUnusedStack() {
  return Kernel.Current ? Zvm_Threading_GetUnusedStackOf(Kernel.Current) : 0;
}

int32_t Zvm_Atomic_Increment(volatile int32_t* Counter) {
  Zvm_Port_DisableInterrupts();
  // Read and write share one masked section, or an interrupt between them could lose a count. The
  // local copy keeps the result fixed after unmasking.
  int32_t Value = *Counter + 1;
  *Counter = Value;
  Zvm_Port_EnableInterrupts();
  return Value;
}

int32_t Zvm_Atomic_Decrement(volatile int32_t* Counter) {
  Zvm_Port_DisableInterrupts();
  int32_t Value = *Counter - 1;
  *Counter = Value;
  Zvm_Port_EnableInterrupts();
  return Value;
}

bool Zvm_Threading_IsObjectReady(uint8_t Type, void* Object) {
  switch (Type) {
    case ZVM_WAIT_EVENT:
      return Zvm_Event_IsSet(static_cast<Zvm_Event*>(Object)) != 0;
    case ZVM_WAIT_RING_BUFFER:
      return Zvm_RingBuffer_GetUsed(static_cast<Zvm_RingBuffer*>(Object)) > 0;
    case ZVM_WAIT_RECORD_QUEUE:
      return Zvm_RecordQueue_GetFirstLength(static_cast<Zvm_RecordQueue*>(Object)) != 0;
    case ZVM_WAIT_MESSAGE_QUEUE:
      return Zvm_MessageQueue_GetCount(static_cast<Zvm_MessageQueue*>(Object)) > 0;
    case ZVM_WAIT_TIMER_GROUP:
      return Object != nullptr && Zvm_Timer_ProcessGroup(static_cast<Zvm_TimerGroup*>(Object), 0) == 0;
    default:
      return false;
  }
}
