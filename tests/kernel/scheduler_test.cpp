// Scheduler choices on the recording host: switches are logged and return at
// once, so the test body acts as whichever kernel thread is current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/platform.h"

namespace {

using fakehost::recording::Log;

void Entry() {}

struct ThreadSpec {
  const char* Name;
  uint8_t Priority;
};

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }

  // Creates the threads in order; the first one created becomes current
  // and is started, as the kernel's start does.
  void Create(std::initializer_list<ThreadSpec> Specs) {
    for (const ThreadSpec& Spec : Specs) {
      Zvm_Thread& Thread = Threads[Count++];
      Zvm_Threading_CreateThread(&Thread, Entry, Spec.Priority, Stacks[Count - 1], sizeof Stacks[0]);
      fakehost::recording::Name(&Thread, Spec.Name);
    }
    Zvm_Threading_Run();
    Log().clear();
  }

  Zvm_Thread Threads[4]{};
  uint8_t Stacks[4][64]{};
  int Count = 0;
};

TEST_F(SchedulerTest, CircleOrderFollowsCreationBehindTheCurrentThread) {
  Create({{"A", 0}, {"B", 0}, {"C", 0}});
  // B and C are inserted directly behind A: A -> C -> B -> A.
  EXPECT_EQ(Threads[0].Next, &Threads[2]);
  EXPECT_EQ(Threads[2].Next, &Threads[1]);
  EXPECT_EQ(Threads[1].Next, &Threads[0]);
}

TEST_F(SchedulerTest, ChoicesTable) {
  struct Case {
    const char* What;
    std::vector<ThreadSpec> Specs;
    bool CurrentStaysReady;  // the running thread waits on a ready object
    std::string Expected;
  };
  const Case Cases[] = {
      {"equal priorities: the other thread runs", {{"A", 0}, {"B", 0}}, true, "start:B"},
      {"equal priorities, three threads: the last of the walk", {{"A", 0}, {"B", 0}, {"C", 0}}, true, "start:B"},
      {"higher priority behind", {{"A", 0}, {"B", 0}, {"C", 10}}, true, "start:C"},
      {"higher priority at the end of the walk", {{"A", 0}, {"B", 10}, {"C", 0}}, true, "start:B"},
      {"the current thread of higher priority keeps running", {{"A", 10}, {"B", 0}}, true, "resume:A"},
      {"only the current thread is ready", {{"A", 0}}, true, "resume:A"},
  };
  for (const Case& C : Cases) {
    fakehost::ResetAll();
    Count = 0;
    for (const ThreadSpec& Spec : C.Specs) {
      Zvm_Thread& Thread = Threads[Count++];
      Zvm_Threading_CreateThread(&Thread, Entry, Spec.Priority, Stacks[Count - 1], sizeof Stacks[0]);
      fakehost::recording::Name(&Thread, Spec.Name);
    }
    Zvm_Threading_Run();
    Log().clear();
    Zvm_Event Ready = 1;
    Zvm_Threading_WaitForEvent(&Ready, ZVM_NO_TIMEOUT);
    ASSERT_FALSE(Log().empty()) << C.What;
    EXPECT_EQ(Log().back(), C.Expected) << C.What;
  }
}

TEST_F(SchedulerTest, WaitingThreadWakesWhenItsObjectBecomesReady) {
  Create({{"A", 0}, {"B", 5}});
  Zvm_Event Flag = 0;
  // A waits on a clear flag: B (never started) runs.
  Zvm_Threading_WaitForEvent(&Flag, ZVM_NO_TIMEOUT);
  EXPECT_EQ(Log().back(), "start:B");
  // On this host the wait returned at once; put A back into the wait it
  // would still be blocked in.
  static const uint8_t Types[] = {ZVM_WAIT_RING_BUFFER, ZVM_WAIT_EVENT};
  alignas(4) uint8_t RingBlock[32];
  Zvm_RingBuffer* Ring = Zvm_RingBuffer_Create(RingBlock, sizeof RingBlock);
  void* Objects[] = {Ring, &Flag};
  Threads[0].State = ZVM_THREAD_WAITING;
  Threads[0].WaitCount = 2;
  Threads[0].WaitTypes = Types;
  Threads[0].WaitObjects = Objects;
  // Acting as B: B sleeps while the flag is clear; the host idles.
  Zvm_Threading_Sleep(1000);
  EXPECT_EQ(Log().back(), "resume:B");
  // The flag gets set, B sleeps again: A, waiting on two objects, is ready.
  Zvm_Event_Set(&Flag);
  Zvm_Threading_Sleep(1000);
  EXPECT_EQ(Log().back(), "resume:A");
}

TEST_F(SchedulerTest, IdleWithoutLimitWhenAllWaitForEver) {
  Create({{"A", 0}});
  Zvm_Event Never = 0;
  EXPECT_THROW(Zvm_Threading_WaitForEvent(&Never, ZVM_NO_TIMEOUT), fakehost::Shutdown);
  EXPECT_EQ(Log().back(), "idle:-1");
}

TEST_F(SchedulerTest, IdleForTheShortestTimeout) {
  Create({{"A", 0}, {"B", 0}});
  Zvm_Event Never = 0;
  // A waits 20 ms; acting as B, B waits 5 ms: the host idles 5 ms, then B runs.
  Zvm_Threading_WaitForEvent(&Never, 20000);
  EXPECT_EQ(Log().back(), "start:B");
  Zvm_Threading_WaitForEvent(&Never, 5000);
  std::vector<std::string> Expected = {"start:B", "idle:5000", "resume:B"};
  EXPECT_EQ(Log(), Expected);
  EXPECT_EQ(fakehost::Now(), 5000);
}

TEST_F(SchedulerTest, SleepZeroYieldsToEqualPriority) {
  Create({{"A", 0}, {"B", 0}});
  Zvm_Threading_Sleep(0);
  EXPECT_EQ(Log().back(), "start:B");
}

TEST_F(SchedulerTest, LongTimeoutsAreNeitherExpiredAtOnceNorLost) {
  Create({{"A", 0}});
  Zvm_Event Never = 0;
  std::vector<int64_t> Idles;
  fakehost::recording::OnIdle([&](int64_t Ticks) {
    Idles.push_back(Ticks);
    fakehost::SetNow(fakehost::Now() + Ticks);
  });
  // 0xFFFFFFF0 us lies beyond what a 32-bit time difference can hold: the
  // wait is armed for the longest time it can hold, not expired at once.
  Zvm_Threading_WaitForEvent(&Never, 0xFFFFFFF0u);
  ASSERT_EQ(Idles.size(), 1u);
  EXPECT_EQ(Idles[0], INT32_MAX);

  // A long sleep is served whole, in pieces.
  Idles.clear();
  fakehost::SetNow(0);
  Zvm_Threading_Sleep(0xFFFFFFF0u);
  EXPECT_EQ(fakehost::Now(), int64_t{0xFFFFFFF0});
  EXPECT_EQ(Idles.size(), 2u);
}

TEST_F(SchedulerTest, EndedThreadStartsAgainFromItsEntry) {
  Create({{"A", 0}});
  Zvm_Threading_EndThread();
  EXPECT_EQ(Log().back(), "start:A");
  EXPECT_EQ(Threads[0].SwitchCount, 2u);
}

TEST_F(SchedulerTest, ChangedControlBlockIsAFatalStop) {
  Create({{"A", 0}});
  Threads[0].Priority = 7;  // as a stack overflow would overwrite it
  try {
    Zvm_Threading_Sleep(0);
    FAIL() << "no fatal stop";
  } catch (const fakehost::FatalStop& Stop) {
    EXPECT_NE(Stop.Report.find("File    : ZorvoVM2/src/Kernel/Threading/ThreadingImpl\nLine    : 182\n"),
              std::string::npos);
    EXPECT_NE(Stop.Report.find("CurrentThread got modified, possible stack underflow?"), std::string::npos);
  }
}

TEST(SchedulerBeforeStart, SleepBusyWaitsAndEndlessSleepReturns) {
  fakehost::ResetAll();
  fakehost::SetClockStepPerRead(7);
  Zvm_Threading_Sleep(1000);
  EXPECT_GE(fakehost::Now(), 1000);
  int64_t Before = fakehost::Now();
  Zvm_Threading_Sleep(ZVM_NO_TIMEOUT);
  EXPECT_LT(fakehost::Now() - Before, 100);
  EXPECT_TRUE(fakehost::recording::Log().empty());
  fakehost::ResetAll();
}

TEST(Threads, UnusedStackCountsFromTheBase) {
  fakehost::ResetAll();
  alignas(4) uint8_t Stack[66];
  Zvm_Thread Thread;
  Zvm_Threading_CreateThread(&Thread, Entry, 0, Stack + 1, 65);
  EXPECT_EQ(Thread.StackBase, Stack + 4);
  EXPECT_EQ(Thread.StackSize, 60u);
  EXPECT_EQ(Zvm_Threading_GetUnusedStackOf(&Thread), 60u);
  Thread.StackBase[10] = 0;
  EXPECT_EQ(Zvm_Threading_GetUnusedStackOf(&Thread), 10u);
  Zvm_Thread NoStack;
  Zvm_Threading_CreateThread(&NoStack, Entry, 0, nullptr, 0);
  EXPECT_EQ(Zvm_Threading_GetUnusedStackOf(&NoStack), 0u);
  fakehost::ResetAll();
}

TEST(Interrupts, NestingUnmasksOnceAndIgnoresAnUnmatchedEnable) {
  fakehost::ResetAll();
  Platform_DisableInterrupts();
  Platform_DisableInterrupts();
  Platform_EnableInterrupts();
  EXPECT_EQ(fakehost::InterruptMaskCalls(), (std::vector<bool>{false, false}));
  Platform_EnableInterrupts();
  EXPECT_EQ(fakehost::InterruptMaskCalls(), (std::vector<bool>{false, false, true}));
  Platform_EnableInterrupts();
  EXPECT_EQ(Platform_GetInterruptNesting(), 0);
  EXPECT_EQ(fakehost::InterruptMaskCalls().size(), 3u);

  volatile int32_t Counter = 4;
  EXPECT_EQ(Zvm_Atomic_Increment(&Counter), 5);
  EXPECT_EQ(Zvm_Atomic_Decrement(&Counter), 4);
  EXPECT_EQ(fakehost::InterruptMaskCalls().size(), 7u);
  fakehost::ResetAll();
}

}  // namespace
