// The threaded host: each kernel thread on a context (stack) of its own, one
// at a time, and a virtual clock that moves when every kernel thread idles.
//
// The contexts run on the OS thread that drives the host (the test's thread,
// inside RunFor and Stop): a hand-over between two
// kernel threads is a switch of stacks, not a wake-up of another OS thread
// through the OS scheduler, which cost tens of microseconds each. Interrupt
// calls from other OS threads still meet the kernel through the interrupt
// gate, as on the device.
//
// On x86-64 the switch is a few instructions of our own that keep the signal
// mask as it is (swapcontext saves and sets it, a system call on every
// switch: a simulated day makes 345,600 switches); elsewhere it is ucontext.
#include <sys/mman.h>
#include <ucontext.h>

#include <algorithm>
#include <map>
#include <memory>

#include "fakehost/common.h"
#include "kernel/threading.h"
#include "platform/host.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZVM_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZVM_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZVM_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZVM_FIBER_TSAN 1
#endif
#endif
#ifdef ZVM_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef ZVM_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

#if defined(__x86_64__)
#define ZVM_FIBER_OWN_SWITCH 1
// Saves the callee-saved registers, the SSE and x87 control words on the
// stack, stores the stack pointer in *Save and continues on Next's stack
// (pushed the same way, or laid out so by NewStack).
extern "C" void zvm_fakehost_switch_stack(void** Save, void* Next);
asm(R"(
  .text
  .p2align 4
  .type zvm_fakehost_switch_stack, @function
zvm_fakehost_switch_stack:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size zvm_fakehost_switch_stack, .-zvm_fakehost_switch_stack
)");
#endif

namespace fakehost {
namespace {

constexpr int64_t Forever = INT64_MAX;
// Reserved, not committed: pages are taken as the stack grows.
constexpr size_t StackBytes = size_t{8} << 20;

// A context: a kernel thread's own, or the driving OS thread's (Main).
struct Context {
#ifdef ZVM_FIBER_OWN_SWITCH
  void* StackPointer = nullptr;
#else
  ucontext_t Registers{};
#endif
  // The stack, for the sanitizers' bookkeeping of stack switches.
  const void* StackBottom = nullptr;
  size_t StackSize = 0;
  void* FakeStack = nullptr;
  void* TsanFiber = nullptr;
};

struct Fiber {
  Context Own;
  Zvm_Thread* Thread = nullptr;
  void* Stack = nullptr;
  bool EntryReturned = false;
  // Its body has ended: never switched to again.
  bool Done = false;
  // Where a thread whose entry returned goes on its last hand-over.
  Fiber* Next = nullptr;
};

struct Threaded {
  std::mutex Mutex;
  Context Main;
  std::vector<std::unique_ptr<Fiber>> Fibers;
  Fiber* Current = nullptr;  // the running kernel thread; none in Main
  Fiber* ParkedFiber = nullptr;
  Context* SwitchedFrom = nullptr;
  bool Stopping = false;
  int64_t EndTime = 0;
  std::multimap<int64_t, std::function<void()>> Events;
  int Running = 0;
  int MaxRunning = 0;
  int64_t Switches = 0;
  int Finished = 0;
};

Threaded& T() {
  static Threaded Instance;
  return Instance;
}

Context& ContextOf(Fiber* F) { return F != nullptr ? F->Own : T().Main; }

// After a switch has arrived: the sanitizers learn the stack left behind.
void ArriveFrom(Context& Here) {
#ifdef ZVM_FIBER_ASAN
  Context* From = T().SwitchedFrom;
  const void* Bottom = nullptr;
  size_t Size = 0;
  __sanitizer_finish_switch_fiber(Here.FakeStack, &Bottom, &Size);
  if (From == &T().Main) {
    From->StackBottom = Bottom;
    From->StackSize = Size;
  }
#else
  (void)Here;
#endif
}

// Runs To on the calling OS thread; returns when something switches back.
// A context that will never run again (Leaving) gives up its fake stack.
void SwitchTo(Fiber* To, bool Leaving = false) {
  Threaded& H = T();
  Context& From = ContextOf(H.Current);
  Context& Target = ContextOf(To);
  H.SwitchedFrom = &From;
  H.Current = To;
#ifdef ZVM_FIBER_ASAN
  __sanitizer_start_switch_fiber(Leaving ? nullptr : &From.FakeStack, Target.StackBottom, Target.StackSize);
#else
  (void)Leaving;
#endif
#ifdef ZVM_FIBER_TSAN
  if (H.Main.TsanFiber == nullptr) H.Main.TsanFiber = __tsan_get_current_fiber();
  __tsan_switch_to_fiber(Target.TsanFiber, 0);
#endif
#ifdef ZVM_FIBER_OWN_SWITCH
  zvm_fakehost_switch_stack(&From.StackPointer, Target.StackPointer);
#else
  swapcontext(&From.Registers, &Target.Registers);
#endif
  ArriveFrom(From);
}

// Counts the calling kernel thread as running once it has its turn again.
void TakeTurn() {
  Threaded& H = T();
  std::lock_guard<std::mutex> Lock(H.Mutex);
  if (H.Stopping) throw Shutdown{};
  H.Running += 1;
  H.MaxRunning = std::max(H.MaxRunning, H.Running);
}

void Body();

// The context that runs Thread: a new one for a start (a thread started
// again gets a fresh run of its entry, while its old context ends).
Fiber* FiberOf(Zvm_Thread* Thread, bool Start) {
  for (auto& F : T().Fibers) {
    if (!Start && F->Thread == Thread && !F->Done && !F->EntryReturned) return F.get();
  }
  auto F = std::make_unique<Fiber>();
  F->Thread = Thread;
  F->Stack = mmap(nullptr, StackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                  -1, 0);
  if (F->Stack == MAP_FAILED) throw std::bad_alloc();
  F->Own.StackBottom = F->Stack;
  F->Own.StackSize = StackBytes;
#ifdef ZVM_FIBER_OWN_SWITCH
  // The first switch to it pops what a switch away pushed, then "returns"
  // into Body as a call would enter it: the stack 16-byte aligned plus the
  // return address (none: Body never returns).
  auto* Top = reinterpret_cast<uint64_t*>(static_cast<char*>(F->Stack) + StackBytes);
  uint64_t* Sp = Top - 9;
  uint32_t Mxcsr = 0;
  uint16_t FpuControl = 0;
  asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(Mxcsr), "=m"(FpuControl));
  Sp[0] = Mxcsr | static_cast<uint64_t>(FpuControl) << 32;
  for (int i = 1; i <= 6; ++i) Sp[i] = 0;  // r15, r14, r13, r12, rbx, rbp
  Sp[7] = reinterpret_cast<uint64_t>(&Body);
  Sp[8] = 0;
  F->Own.StackPointer = Sp;
#else
  getcontext(&F->Own.Registers);
  F->Own.Registers.uc_stack.ss_sp = F->Stack;
  F->Own.Registers.uc_stack.ss_size = StackBytes;
  F->Own.Registers.uc_link = nullptr;
  makecontext(&F->Own.Registers, Body, 0);
#endif
#ifdef ZVM_FIBER_TSAN
  F->Own.TsanFiber = __tsan_create_fiber(0);
#endif
  T().Fibers.push_back(std::move(F));
  return T().Fibers.back().get();
}

// Lets Target run (Start: a fresh run of its entry) and blocks the calling
// kernel thread until it is its turn again. From the driving thread (no
// kernel thread) Target is only made the one to run: the kernel runs in the
// next RunFor, so that a test sees the state that the start left. A thread
// whose entry returned goes on to Target when its body ends.
void HandOver(Zvm_Thread* Target, bool Start) {
  Threaded& H = T();
  Fiber* Self = H.Current;
  {
    std::lock_guard<std::mutex> Lock(H.Mutex);
    if (H.Stopping) throw Shutdown{};
    if (Self != nullptr) H.Running -= 1;
    if (Self == nullptr || Target != Self->Thread) H.Switches += 1;
  }
  if (!Start && Self != nullptr && Target == Self->Thread) {
    TakeTurn();
    return;
  }
  Fiber* To = FiberOf(Target, Start);
  if (Self == nullptr) {
    H.ParkedFiber = To;
    return;
  }
  if (Self->EntryReturned) {
    Self->Next = To;
    return;
  }
  SwitchTo(To);
  TakeTurn();
}

void Body() {
  Threaded& H = T();
  Fiber* F = H.Current;
  ArriveFrom(F->Own);
  try {
    TakeTurn();
    F->Thread->HostThread = F->Thread;
    F->Thread->Entry();
    F->EntryReturned = true;
    Zvm_Threading_EndThread();
    std::lock_guard<std::mutex> Lock(H.Mutex);
    H.Finished += 1;
  } catch (const Shutdown&) {
    F->Next = nullptr;
  }
  F->Done = true;
  if (H.ParkedFiber == F) H.ParkedFiber = nullptr;
  // Never returns: a context without a link would end the OS thread.
  SwitchTo(H.Stopping ? nullptr : F->Next, true);
  std::abort();
}

}  // namespace

void ResetAll() {
  threaded::Stop();
  ResetCommon();
  ResetSystem();
  Threaded& H = T();
  std::lock_guard<std::mutex> Lock(H.Mutex);
  H.Stopping = false;
  H.EndTime = 0;
  H.Events.clear();
  H.Running = 0;
  H.MaxRunning = 0;
  H.Switches = 0;
  H.Finished = 0;
}

namespace threaded {

void Start() {
  {
    std::lock_guard<std::mutex> Lock(T().Mutex);
    T().EndTime = State().Clock.load();
  }
  Zvm_Threading_Run();
}

int64_t RunFor(int64_t Microseconds) {
  Threaded& H = T();
  Fiber* Parked = nullptr;
  {
    std::lock_guard<std::mutex> Lock(H.Mutex);
    H.EndTime = State().Clock.load() + Microseconds;
    if (!H.Stopping) std::swap(Parked, H.ParkedFiber);
  }
  if (Parked != nullptr && H.Current == nullptr) SwitchTo(Parked);
  return State().Clock.load();
}

void Stop() {
  Threaded& H = T();
  {
    std::lock_guard<std::mutex> Lock(H.Mutex);
    H.Stopping = true;
  }
  // Threads blocked in the interrupt gate must see the stop as well.
  State().GateChanged.notify_all();
  // Each kernel thread ends where it waits, its stack unwound.
  for (size_t i = 0; i < H.Fibers.size(); ++i) {
    if (!H.Fibers[i]->Done && H.Current == nullptr) SwitchTo(H.Fibers[i].get());
  }
  for (auto& F : H.Fibers) {
#ifdef ZVM_FIBER_TSAN
    __tsan_destroy_fiber(F->Own.TsanFiber);
#endif
    munmap(F->Stack, StackBytes);
  }
  H.Fibers.clear();
  H.ParkedFiber = nullptr;
}

void At(int64_t Microseconds, std::function<void()> Interrupt) {
  std::lock_guard<std::mutex> Lock(T().Mutex);
  T().Events.emplace(Microseconds, std::move(Interrupt));
}

void Interrupt(const std::function<void()>& Call) { RunInterrupt(Call); }

int MaxConcurrent() {
  std::lock_guard<std::mutex> Lock(T().Mutex);
  return T().MaxRunning;
}

int64_t Switches() {
  std::lock_guard<std::mutex> Lock(T().Mutex);
  return T().Switches;
}

int FinishedThreads() {
  std::lock_guard<std::mutex> Lock(T().Mutex);
  return T().Finished;
}

}  // namespace threaded
}  // namespace fakehost

using fakehost::T;

void Host_StartThread(Zvm_Thread* Thread) { fakehost::HandOver(Thread, true); }

void Host_ResumeThread(Zvm_Thread* Thread) {
  if (T().Current != nullptr && Thread == T().Current->Thread) return;
  fakehost::HandOver(Thread, false);
}

void Host_EnterIdleMode(int64_t Ticks) {
  fakehost::Threaded& H = T();
  std::unique_lock<std::mutex> Lock(H.Mutex);
  if (H.Stopping) throw fakehost::Shutdown{};
  int64_t Clock = fakehost::State().Clock.load();
  int64_t Target = Ticks < 0 ? fakehost::Forever : Clock + Ticks;
  if (!H.Events.empty()) {
    auto Next = H.Events.begin();
    if (Next->first <= Target && Next->first <= H.EndTime) {
      fakehost::State().Clock.store(std::max(Clock, Next->first));
      std::function<void()> Call = std::move(Next->second);
      H.Events.erase(Next);
      Lock.unlock();
      // An interrupt call ends the idle early.
      fakehost::RunInterrupt(Call);
      return;
    }
  }
  if (Target <= H.EndTime) {
    fakehost::State().Clock.store(Target);
    return;
  }
  // The run has reached its end: park until the test runs on or stops.
  if (H.EndTime > Clock) fakehost::State().Clock.store(H.EndTime);
  H.ParkedFiber = H.Current;
  Lock.unlock();
  fakehost::SwitchTo(nullptr);
  Lock.lock();
  if (H.Stopping) throw fakehost::Shutdown{};
}
