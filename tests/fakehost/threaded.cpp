// The threaded host: each kernel thread on a std::thread, one at a time, and
// a virtual clock that moves when every kernel thread idles.
#include <algorithm>
#include <map>
#include <thread>

#include "fakehost/common.h"
#include "kernel/threading.h"
#include "platform/host.h"

namespace fakehost {
namespace {

constexpr int64_t Forever = INT64_MAX;

struct Threaded {
  std::mutex Mutex;
  // Each party waits on a condition of its own, so that a hand-over wakes
  // the one thread it is for (a condition shared by all woke every waiting
  // thread at every hand-over): the test's thread for the end of a run, each
  // kernel thread for its turn or its return from the park.
  std::condition_variable TestChanged;
  std::map<const Zvm_Thread*, std::condition_variable*> TurnChanged;
  std::condition_variable* ParkedOn = nullptr;
  Zvm_Thread* Turn = nullptr;
  bool Stopping = false;
  bool Parked = false;
  int64_t EndTime = 0;
  std::vector<std::thread> Threads;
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

// The kernel thread that this OS thread runs; none on the test's own thread.
thread_local Zvm_Thread* Self = nullptr;
// Set once the thread's entry has returned: its next hand-over is its last.
thread_local bool EntryReturned = false;
// The condition this OS thread waits on.
thread_local std::condition_variable OwnChanged;

// Wakes everyone for the stop; the caller holds the lock.
void NotifyAll(Threaded& H) {
  H.TestChanged.notify_all();
  for (auto& Waiting : H.TurnChanged) Waiting.second->notify_all();
  if (H.ParkedOn != nullptr) H.ParkedOn->notify_all();
}

void WaitForTurn(std::unique_lock<std::mutex>& Lock) {
  Threaded& H = T();
  H.TurnChanged[Self] = &OwnChanged;
  OwnChanged.wait(Lock, [&] { return H.Turn == Self || H.Stopping; });
  if (H.Stopping) throw Shutdown{};
  H.Running += 1;
  H.MaxRunning = std::max(H.MaxRunning, H.Running);
}

// Lets Target run and blocks the calling kernel thread until it is its turn
// again. The test thread and a thread whose entry returned leave at once.
void HandOver(std::unique_lock<std::mutex>& Lock, Zvm_Thread* Target) {
  Threaded& H = T();
  if (H.Stopping) throw Shutdown{};
  if (Self != nullptr) H.Running -= 1;
  if (Target != Self) H.Switches += 1;
  H.Turn = Target;
  if (auto Waiting = H.TurnChanged.find(Target); Waiting != H.TurnChanged.end()) Waiting->second->notify_all();
  if (Self == nullptr || EntryReturned) return;
  WaitForTurn(Lock);
}

void Body(Zvm_Thread* Thread) {
  Self = Thread;
  EntryReturned = false;
  try {
    {
      std::unique_lock<std::mutex> Lock(T().Mutex);
      WaitForTurn(Lock);
    }
    Thread->HostThread = Thread;
    Thread->Entry();
    EntryReturned = true;
    Zvm_Threading_EndThread();
    std::lock_guard<std::mutex> Lock(T().Mutex);
    T().Finished += 1;
  } catch (const Shutdown&) {
  }
  // The condition ends with this OS thread.
  std::lock_guard<std::mutex> Lock(T().Mutex);
  if (auto Own = T().TurnChanged.find(Thread); Own != T().TurnChanged.end() && Own->second == &OwnChanged) {
    T().TurnChanged.erase(Own);
  }
  if (T().ParkedOn == &OwnChanged) T().ParkedOn = nullptr;
}

}  // namespace

void ResetAll() {
  threaded::Stop();
  ResetCommon();
  ResetSystem();
  Threaded& H = T();
  std::lock_guard<std::mutex> Lock(H.Mutex);
  H.Turn = nullptr;
  H.TurnChanged.clear();
  H.ParkedOn = nullptr;
  H.Stopping = false;
  H.Parked = false;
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
  std::unique_lock<std::mutex> Lock(H.Mutex);
  H.EndTime = State().Clock.load() + Microseconds;
  H.Parked = false;
  if (H.ParkedOn != nullptr) H.ParkedOn->notify_all();
  H.TestChanged.wait(Lock, [&] { return H.Parked || H.Stopping; });
  return State().Clock.load();
}

void Stop() {
  Threaded& H = T();
  std::vector<std::thread> Threads;
  {
    std::lock_guard<std::mutex> Lock(H.Mutex);
    H.Stopping = true;
    Threads.swap(H.Threads);
    NotifyAll(H);
  }
  // Threads blocked in the interrupt gate must see the stop as well.
  State().GateChanged.notify_all();
  for (std::thread& Thread : Threads) Thread.join();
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

void Host_StartThread(Zvm_Thread* Thread) {
  std::unique_lock<std::mutex> Lock(T().Mutex);
  if (T().Stopping) throw fakehost::Shutdown{};
  T().Threads.emplace_back(fakehost::Body, Thread);
  fakehost::HandOver(Lock, Thread);
}

void Host_ResumeThread(Zvm_Thread* Thread) {
  if (Thread == fakehost::Self) return;
  std::unique_lock<std::mutex> Lock(T().Mutex);
  fakehost::HandOver(Lock, Thread);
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
  H.Parked = true;
  H.ParkedOn = &fakehost::OwnChanged;
  H.TestChanged.notify_all();
  fakehost::OwnChanged.wait(Lock, [&] { return !H.Parked || H.Stopping; });
  if (H.Stopping) throw fakehost::Shutdown{};
}
