// Timer groups on the recording host: the clock moves only when the test
// moves it (1 precision tick = 1 us).
#include <gtest/gtest.h>

#include <vector>

#include "fakehost/fake_host.h"
#include "kernel/listener.h"
#include "kernel/threading.h"
#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "platform/platform.h"

namespace {

std::vector<int64_t> Runs;
int32_t RecordRun(Zvm_Timer*) {
  Runs.push_back(fakehost::Now());
  return 0;
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    Runs.clear();
    Zvm_TimerGroup_Init(&Group);
  }
  void TearDown() override { fakehost::ResetAll(); }

  int32_t ProcessAt(int64_t Time) {
    fakehost::SetNow(Time);
    return Zvm_Timer_ProcessGroup(&Group, 1);
  }

  Zvm_TimerGroup Group;
};

TEST_F(TimerTest, PeriodicTimerKeepsItsGridAndSkipsMissedSlots) {
  const int64_t T = 1000;
  fakehost::SetNow(T);
  Zvm_Timer Timer;
  Zvm_Timer_InitPeriodic(&Group, &Timer, RecordRun, 1000000, 0, 0);
  Zvm_Timer_AddToGroup(&Group, &Timer);
  EXPECT_EQ(Timer.Due.DueTime, T + 1000000);
  EXPECT_EQ(ProcessAt(T + 999999), 1);
  EXPECT_TRUE(Runs.empty());

  // Served 2.5 periods late: it runs once, and its next slot lies on the grid.
  EXPECT_EQ(ProcessAt(T + 3500000), 0);
  EXPECT_EQ(Runs.size(), 1u);
  EXPECT_EQ(Timer.Due.DueTime, T + 3000000);
  // Scheduled during that processing, it waits for a later one, then runs once
  // and is next due one period later.
  ProcessAt(T + 3500000);
  EXPECT_EQ(Runs.size(), 1u);
  ProcessAt(T + 3500001);
  EXPECT_EQ(Runs.size(), 2u);
  EXPECT_EQ(Timer.Due.DueTime, T + 4000000);

  // Late by less than a period: the grid does not drift.
  ProcessAt(T + 4300000);
  EXPECT_EQ(Runs.size(), 3u);
  EXPECT_EQ(Timer.Due.DueTime, T + 5000000);
  EXPECT_EQ(Timer.ExpiryCount, 3u);
}

TEST_F(TimerTest, MaximumCountStopsTheTimer) {
  Zvm_Timer Timer;
  Zvm_Timer_InitPeriodic(&Group, &Timer, RecordRun, 10, 5, 3);
  Zvm_Timer_AddToGroup(&Group, &Timer);
  for (int64_t Time = 10; Time <= 100; Time += 10) ProcessAt(Time);
  EXPECT_EQ(Runs, (std::vector<int64_t>{10, 20, 30}));
  EXPECT_EQ(Group.FirstDue, nullptr);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 0), 1);
}

Zvm_TimerGroup* ReAddGroup;
Zvm_Timer* ReAddTimer;
int32_t ReAddSelf(Zvm_Timer* Timer) {
  Runs.push_back(fakehost::Now());
  Zvm_Timer_AddToGroup(ReAddGroup, ReAddTimer);
  return 0;
}

TEST_F(TimerTest, TimerReAddedWhileItsGroupIsProcessed) {
  Zvm_Timer Timer;
  Zvm_Timer Other;
  ReAddGroup = &Group;
  ReAddTimer = &Timer;
  Zvm_Timer_InitPeriodic(&Group, &Timer, ReAddSelf, 10, 0, 0);
  Zvm_Timer_InitPeriodic(&Group, &Other, RecordRun, 10, 0, 0);
  Zvm_Timer_AddToGroup(&Group, &Timer);
  Zvm_Timer_AddToGroup(&Group, &Other);
  ProcessAt(10);
  EXPECT_EQ(Runs.size(), 2u);  // both ran once, nothing ran twice
  // The lists are intact: two triggers, each timer once on the due list.
  int Triggers = 0;
  for (Zvm_Timer* Entry = Group.FirstTrigger; Entry != nullptr; Entry = Entry->Next) ++Triggers;
  EXPECT_EQ(Triggers, 2);
  int Due = 0;
  for (Zvm_DueEntry* Entry = Group.FirstDue; Entry != nullptr; Entry = Entry->Next) ++Due;
  EXPECT_EQ(Due, 2);
  ProcessAt(20);
  EXPECT_EQ(Runs.size(), 4u);
}

int32_t AddDeferred(Zvm_DueEntry* Entry);
Zvm_DueEntry Extra;
int DeferredCalls;
int32_t CountDeferred(Zvm_DueEntry*) {
  ++DeferredCalls;
  return 0;
}
int32_t AddDeferred(Zvm_DueEntry* Entry) {
  ++DeferredCalls;
  uint32_t Now = static_cast<uint32_t>(fakehost::Now());
  Zvm_Timer_AddDeferredCall(Entry->Group, &Extra, CountDeferred, nullptr, Now, Now, Now);
  return 0;
}

TEST_F(TimerTest, EntryAddedDuringProcessingRunsOnTheNextPass) {
  Zvm_DueEntry First;
  Zvm_Timer_AddDeferredCall(&Group, &First, AddDeferred, nullptr, 0, 5, 5);
  DeferredCalls = 0;
  EXPECT_EQ(ProcessAt(5), 0);
  EXPECT_EQ(DeferredCalls, 1);
  ProcessAt(6);
  EXPECT_EQ(DeferredCalls, 2);
  EXPECT_EQ(Zvm_Timer_RemoveDue(&Group, &Extra), -1);
}

int TriggerCalls;
int32_t CountTrigger(Zvm_Timer*) {
  ++TriggerCalls;
  return 0;
}

TEST_F(TimerTest, TriggersFireWhileTheirObjectIsReady) {
  Zvm_Event Flag = 0;
  alignas(4) uint8_t QueueBlock[12 + 8 * 4];
  Zvm_MessageQueue* Queue = Zvm_MessageQueue_Create(QueueBlock, sizeof QueueBlock);
  Zvm_Timer EventTrigger, QueueTrigger;
  Zvm_Timer_InitEventTrigger(&Group, &EventTrigger, CountTrigger, &Flag);
  Zvm_Timer_InitMessageQueueTrigger(&Group, &QueueTrigger, CountTrigger, Queue);
  Zvm_Timer_AddToGroup(&Group, &EventTrigger);
  Zvm_Timer_AddToGroup(&Group, &QueueTrigger);
  TriggerCalls = 0;
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 1);

  Zvm_Event_Set(&Flag);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 0), 0);  // counting only
  EXPECT_EQ(TriggerCalls, 0);

  Zvm_MessageQueue_Post(Queue, 1, 2, 3);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 0);
  EXPECT_EQ(TriggerCalls, 2);
  // The callbacks left the flag and the message: they fire again.
  Zvm_Timer_ProcessGroup(&Group, 1);
  EXPECT_EQ(TriggerCalls, 4);
}

// A trigger that puts a call due at once on its group.
int32_t PlantDueCall(Zvm_Timer* Trigger) {
  Zvm_Timer_AddDeferredCall(Trigger->Group, &Extra, CountDeferred, nullptr, 0, 0, 0);
  Zvm_Event_Clear(static_cast<Zvm_Event*>(Trigger->Object));
  return 0;
}

TEST_F(TimerTest, AGroupOfTriggersAloneReadsNoClock) {
  // Every read of the precision timer moves the clock by a tick, so the
  // clock counts the reads.
  fakehost::SetClockStepPerRead(1);
  Zvm_Event Flag = 0;
  Zvm_Timer Trigger;
  Zvm_Timer_InitEventTrigger(&Group, &Trigger, PlantDueCall, &Flag);
  Zvm_Timer_AddToGroup(&Group, &Trigger);
  int64_t Before = fakehost::Now();
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 0), 1);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 1);
  Zvm_Event_Set(&Flag);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 0), 0);
  EXPECT_EQ(fakehost::Now(), Before);
  // A call the trigger puts on the list is due, but waits for the next
  // processing, as one put there during the walk of due calls does.
  DeferredCalls = 0;
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 0);
  EXPECT_EQ(DeferredCalls, 0);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 0);
  EXPECT_EQ(DeferredCalls, 1);
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 1);
  fakehost::SetClockStepPerRead(0);
}

TEST_F(TimerTest, UnknownTriggerTypeIsReportedAndSkipped) {
  Zvm_Event Flag = 1;
  Zvm_Timer Good, Bad;
  Zvm_Timer_InitEventTrigger(&Group, &Good, CountTrigger, &Flag);
  Zvm_Timer_InitEventTrigger(&Group, &Bad, CountTrigger, &Flag);
  Bad.Type = 9;
  Zvm_Timer_AddToGroup(&Group, &Good);
  Zvm_Timer_AddToGroup(&Group, &Bad);  // walked first
  Platform_EnableTrace();
  TriggerCalls = 0;
  EXPECT_EQ(Zvm_Timer_ProcessGroup(&Group, 1), 0);
  EXPECT_EQ(TriggerCalls, 1);
  EXPECT_NE(fakehost::TakeOutput().find("Unknown timer trigger type 9"), std::string::npos);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

TEST_F(TimerTest, OneShotAndLimitTimeout) {
  Zvm_DueEntry Entry;
  DeferredCalls = 0;
  fakehost::SetNow(100);
  Zvm_Timer_AddOneShot(&Group, &Entry, CountDeferred, nullptr, 50, 10);
  EXPECT_EQ(Entry.DueTime, 150u);
  EXPECT_EQ(Entry.LatestTime, 160u);
  ProcessAt(149);
  EXPECT_EQ(DeferredCalls, 0);
  ProcessAt(500);  // however late, it runs once
  EXPECT_EQ(DeferredCalls, 1);
  ProcessAt(600);
  EXPECT_EQ(DeferredCalls, 1);

  uint32_t Timeout = 1000;
  Zvm_Timer_LimitTimeout(&Timeout, 2000);
  EXPECT_EQ(Timeout, 1000u);
  Zvm_Timer_LimitTimeout(&Timeout, 300);
  EXPECT_EQ(Timeout, 300u);
  Zvm_Timer_LimitTimeout(nullptr, 1);
}

// Listener registry.
std::vector<int> Calls;
void ListenerA(Zvm_ListenerEvent* Event) { Calls.push_back(static_cast<int>(Event->Argument) * 10 + 1); }
void ListenerB(Zvm_ListenerEvent* Event) { Calls.push_back(static_cast<int>(Event->Argument) * 10 + 2); }
void ListenerC(Zvm_ListenerEvent* Event) { Calls.push_back(static_cast<int>(Event->Argument) * 10 + 3); }
void Stopper(Zvm_ListenerEvent* Event) {
  Calls.push_back(0);
  Event->Stop = 1;
}

TEST(Listener, PriorityOrderStopAndUnknownIds) {
  Zvm_Listener_Init();
  Calls.clear();
  Zvm_ListenerSource Source{0xCAE56377u, nullptr, nullptr};
  Zvm_Listener_AddSource(&Source);
  EXPECT_EQ(Zvm_Listener_HasSource(0xCAE56377u), 1);
  EXPECT_EQ(Zvm_Listener_HasSource(1), 0);
  Zvm_Listener A{ListenerA, 5, nullptr}, B{ListenerB, 10, nullptr}, C{ListenerC, 5, nullptr};
  Zvm_Listener_AddListener(0xCAE56377u, &A);
  Zvm_Listener_AddListener(0xCAE56377u, &B);
  Zvm_Listener_AddListener(0xCAE56377u, &C);
  Zvm_Listener_Notify(0xCAE56377u, 4);
  EXPECT_EQ(Calls, (std::vector<int>{42, 41, 43}));

  Calls.clear();
  Zvm_Listener Stop{Stopper, 7, nullptr};
  Zvm_Listener_AddListener(0xCAE56377u, &Stop);
  Zvm_Listener_Notify(0xCAE56377u, 1);
  EXPECT_EQ(Calls, (std::vector<int>{12, 0}));

  Calls.clear();
  Zvm_Listener Lost{ListenerA, 1, nullptr};
  Zvm_Listener_AddListener(77, &Lost);
  Zvm_Listener_Notify(77, 1);
  EXPECT_TRUE(Calls.empty());
  Zvm_Listener_Init();
}

}  // namespace
