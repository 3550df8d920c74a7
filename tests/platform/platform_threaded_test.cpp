// The application thread on the threaded fake host.
#include <gtest/gtest.h>

#include <vector>

#include "app/controller.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "fakehost/fake_host.h"
#include "kernel/timer.h"
#include "platform/platform.h"

namespace {

std::vector<int64_t> Passes;
int32_t RecordPass(Zvm_Timer*) {
  Passes.push_back(fakehost::Now());
  return 0;
}

TEST(ApplicationThread, RunsAPassEveryMillisecondAndAtMost20msApartAfterAnEarlyStop) {
  fakehost::ResetAll();
  Passes.clear();
  ASSERT_EQ(Controller_Run(), 0);
  // A timer due at every pass of the platform's timer group.
  static Zvm_Timer EveryPass;
  Zvm_Timer_InitPeriodic(Platform_GetTimerGroup(), &EveryPass, RecordPass, 1, 0, 0);
  Zvm_Timer_AddToGroup(Platform_GetTimerGroup(), &EveryPass);
  fakehost::threaded::RunFor(10000);
  // The bus task asks for the next pass within a millisecond.
  ASSERT_GE(Passes.size(), 9u);
  for (size_t i = 1; i < Passes.size(); ++i) EXPECT_EQ(Passes[i] - Passes[i - 1], 1000);
  // A clock that cannot be written ends every pass early, asking for 100 ms;
  // the application thread sleeps at most 20 ms.
  fakehost::components::SetFault("Rtc", -1024);
  Controller_SetCycleFlags(CYCLE_WRITE_CLOCK);
  fakehost::threaded::RunFor(2000);
  Passes.clear();
  fakehost::threaded::RunFor(100000);
  fakehost::threaded::Stop();
  ASSERT_GE(Passes.size(), 4u);
  for (size_t i = 1; i < Passes.size(); ++i) EXPECT_EQ(Passes[i] - Passes[i - 1], 20000);
  EXPECT_EQ(fakehost::threaded::MaxConcurrent(), 1);
  fakehost::ResetAll();
}

TEST(ApplicationThread, TicksFromTheHostReachTheMainCycle) {
  fakehost::ResetAll();
  ValueStore_CopyDefaultsVolatile();
  ASSERT_EQ(Controller_Run(), 0);
  fakehost::threaded::At(5000, [] { Platform_OnTimer20ms(); });
  fakehost::threaded::At(6000, [] { Platform_OnTimer1s(); });
  fakehost::threaded::RunFor(1000);
  EXPECT_EQ(Controller_GetCycleFlags(), 0);
  EXPECT_EQ(Value_GetById(74), 0);  // SystemdatumLevel: no clock read yet
  // The next passes consume both ticks; the one-second tick has the clock read.
  fakehost::threaded::RunFor(10000);
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
  EXPECT_EQ(Value_GetById(74), 6);
  fakehost::threaded::Stop();
  fakehost::ResetAll();
}

}  // namespace
