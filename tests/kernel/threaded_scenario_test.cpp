// Three kernel threads in virtual time on the threaded fake host.
#include <gtest/gtest.h>

#include <vector>

#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "platform/platform.h"

namespace {

struct Scenario {
  Zvm_Thread Ticker, Receiver, Finisher;
  uint8_t Stacks[3][256];
  Zvm_Timer Periodic, QueueTrigger;
  alignas(4) uint8_t QueueBlock[12 + 8 * 8 + 1];
  Zvm_MessageQueue* Queue;
  Zvm_Event Never;
  std::vector<int64_t> Ticks;
  std::vector<std::pair<int64_t, uint32_t>> Messages;
  int FinisherRuns;
  int FinisherWaits;
};

Scenario* S;

int32_t OnTick(Zvm_Timer*) {
  S->Ticks.push_back(fakehost::Now());
  return 0;
}

int32_t OnMessage(Zvm_Timer*) {
  uint16_t Code;
  uint16_t First;
  uint32_t Second;
  while (Zvm_MessageQueue_Get(S->Queue, &Code, &First, &Second)) S->Messages.emplace_back(fakehost::Now(), Second);
  return 0;
}

// Priority 0: a periodic 10 ms timer in its own group, processed between
// sleeps of 1 ms, as the application thread serves the platform's group.
void TickerEntry() {
  Zvm_TimerGroup* Group = Zvm_Threading_GetCurrentTimerGroup();
  Zvm_Timer_InitPeriodic(Group, &S->Periodic, OnTick, 10000, 0, 0);
  Zvm_Timer_AddToGroup(Group, &S->Periodic);
  for (;;) {
    Zvm_Timer_ProcessGroup(Group, 1);
    Zvm_Threading_Sleep(1000);
  }
}

// Priority 10: the message-queue trigger fed by the interrupt.
void ReceiverEntry() {
  Zvm_TimerGroup* Group = Zvm_Threading_GetCurrentTimerGroup();
  Zvm_Timer_InitMessageQueueTrigger(Group, &S->QueueTrigger, OnMessage, S->Queue);
  Zvm_Timer_AddToGroup(Group, &S->QueueTrigger);
  Zvm_Timer_RunGroup(Group, 0, 0);
}

// Priority 5: waits three times with a time-out and returns from its entry;
// started again, it waits for ever.
void FinisherEntry() {
  S->FinisherRuns += 1;
  if (S->FinisherRuns > 1) {
    Zvm_Threading_WaitForEvent(&S->Never, ZVM_NO_TIMEOUT);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    Zvm_Threading_WaitForEvent(&S->Never, 15000);
    S->FinisherWaits += 1;
  }
}

TEST(ThreadedScenario, InterruptFeedsAQueueTimersKeepTheirGridAThreadEnds) {
  fakehost::ResetAll();
  Scenario Local{};
  S = &Local;
  S->Queue = Zvm_MessageQueue_Create(S->QueueBlock, sizeof S->QueueBlock);
  Zvm_Threading_CreateThread(&S->Ticker, TickerEntry, 0, S->Stacks[0], sizeof S->Stacks[0]);
  Zvm_Threading_CreateThread(&S->Receiver, ReceiverEntry, 10, S->Stacks[1], sizeof S->Stacks[1]);
  Zvm_Threading_CreateThread(&S->Finisher, FinisherEntry, 5, S->Stacks[2], sizeof S->Stacks[2]);
  for (uint32_t i = 1; i <= 5; ++i) {
    fakehost::threaded::At(i * 7000, [i] { Zvm_MessageQueue_Post(S->Queue, 1, 0, i); });
  }

  fakehost::threaded::Start();
  fakehost::threaded::RunFor(100000);
  fakehost::threaded::Stop();

  std::vector<int64_t> Grid;
  for (int64_t Time = 10000; Time <= 100000; Time += 10000) Grid.push_back(Time);
  EXPECT_EQ(S->Ticks, Grid);
  std::vector<std::pair<int64_t, uint32_t>> Expected;
  for (uint32_t i = 1; i <= 5; ++i) Expected.emplace_back(i * 7000, i);
  EXPECT_EQ(S->Messages, Expected);
  EXPECT_EQ(S->FinisherWaits, 3);
  EXPECT_EQ(S->FinisherRuns, 2);
  EXPECT_EQ(fakehost::threaded::FinishedThreads(), 1);
  EXPECT_EQ(fakehost::threaded::MaxConcurrent(), 1);
  EXPECT_GT(fakehost::threaded::Switches(), 10);
  fakehost::ResetAll();
}

// Interrupt calls that mask interrupts for themselves (as the atomic counter
// does), run by the idling kernel thread and by another OS thread, beside a
// kernel thread that masks between them.
struct MaskingInterrupts {
  Zvm_Thread Waiter;
  uint8_t Stack[256];
  Zvm_Event Woken;
  volatile int32_t Counter;
  int Wakes;
};

MaskingInterrupts* M;

void CountAndWake() {
  Zvm_Atomic_Increment(&M->Counter);
  Zvm_Event_Set(&M->Woken);
}

void WaiterEntry() {
  for (;;) {
    Zvm_Threading_WaitForEvent(&M->Woken, ZVM_NO_TIMEOUT);
    Zvm_Event_Clear(&M->Woken);
    Zvm_Atomic_Increment(&M->Counter);
    M->Wakes += 1;
  }
}

TEST(ThreadedScenario, AnInterruptCallMayMaskInterruptsForItself) {
  fakehost::ResetAll();
  MaskingInterrupts Local{};
  M = &Local;
  Zvm_Threading_CreateThread(&M->Waiter, WaiterEntry, 0, M->Stack, sizeof M->Stack);
  fakehost::threaded::At(1000, CountAndWake);
  fakehost::threaded::Start();
  fakehost::threaded::RunFor(2000);
  fakehost::threaded::Interrupt(CountAndWake);
  fakehost::threaded::RunFor(1000);
  fakehost::threaded::Stop();

  EXPECT_EQ(M->Counter, 4);
  EXPECT_EQ(M->Wakes, 2);
  EXPECT_EQ(Platform_GetInterruptNesting(), 0);
  fakehost::ResetAll();
}

}  // namespace
