// The application thread on the threaded fake host.
#include <gtest/gtest.h>

#include <vector>

#include "core/controller.h"
#include "fakehost/fake_host.h"
#include "kernel/timer.h"
#include "platform/platform.h"

namespace {

std::vector<int64_t> Passes;
int32_t RecordPass(Zvm_Timer*) {
  Passes.push_back(fakehost::Now());
  return 0;
}

TEST(ApplicationThread, RunsPassesAtMost20msApart) {
  fakehost::ResetAll();
  Passes.clear();
  ASSERT_EQ(Controller_Run(), 0);
  // A timer due at every pass of the platform's timer group.
  static Zvm_Timer EveryPass;
  Zvm_Timer_InitPeriodic(Platform_GetTimerGroup(), &EveryPass, RecordPass, 1, 0, 0);
  Zvm_Timer_AddToGroup(Platform_GetTimerGroup(), &EveryPass);
  fakehost::threaded::RunFor(100000);
  fakehost::threaded::Stop();
  // The pass asks for 100 ms; the application thread sleeps at most 20 ms.
  ASSERT_GE(Passes.size(), 4u);
  for (size_t i = 1; i < Passes.size(); ++i) EXPECT_EQ(Passes[i] - Passes[i - 1], 20000);
  EXPECT_EQ(fakehost::threaded::MaxConcurrent(), 1);
  fakehost::ResetAll();
}

TEST(ApplicationThread, TicksFromTheHostReachTheMainCycle) {
  fakehost::ResetAll();
  ASSERT_EQ(Controller_Run(), 0);
  fakehost::threaded::At(5000, [] { Platform_OnTimer20ms(); });
  fakehost::threaded::At(6000, [] { Platform_OnTimer1s(); });
  fakehost::threaded::RunFor(1000);
  EXPECT_EQ(Controller_GetCycleFlags(), 0);
  fakehost::threaded::RunFor(5500);
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_TICK_20MS | CYCLE_TICK_1S);
  fakehost::threaded::RunFor(20000);  // the next pass consumes both
  EXPECT_EQ(Controller_GetCycleFlags(), 0);
  fakehost::threaded::Stop();
  fakehost::ResetAll();
}

}  // namespace
