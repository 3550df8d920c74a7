// The application thread on the threaded fake host.
#include <gtest/gtest.h>

#include <vector>

#include <algorithm>

#include "app/controller.h"
#include "bus/bus.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "fakehost/fake_host.h"
#include "kernel/timer.h"
#include "platform/components.h"
#include "platform/platform.h"

namespace {

std::vector<int64_t> Passes;
int32_t RecordPass(Zvm_Timer*) {
  Passes.push_back(fakehost::Now());
  return 0;
}

bool PassAt(int64_t Time) { return std::find(Passes.begin(), Passes.end(), Time) != Passes.end(); }

TEST(ApplicationThread, IdlesUntilSomethingIsDueAndAtMost20msApart) {
  fakehost::ResetAll();
  Passes.clear();
  ASSERT_EQ(Controller_Run(), 0);
  // A timer due at every pass of the platform's timer group.
  static Zvm_Timer EveryPass;
  Zvm_Timer_InitPeriodic(Platform_GetTimerGroup(), &EveryPass, RecordPass, 1, 0, 0);
  Zvm_Timer_AddToGroup(Platform_GetTimerGroup(), &EveryPass);
  // The storage's start-up job has its steps in passes that follow each
  // other at once, at the start (the timer counts no pass in the same
  // microsecond): the next pass is the first idle one, 20 ms on.
  int64_t Start = fakehost::Now();
  fakehost::threaded::RunFor(100000);
  ASSERT_GE(Passes.size(), 4u);
  EXPECT_EQ(Passes[0], Start + 20000);
  for (size_t i = 1; i < Passes.size(); ++i) EXPECT_EQ(Passes[i] - Passes[i - 1], 20000) << i;
  Passes.clear();
  fakehost::threaded::RunFor(100000);
  // Nothing due: the pass's 100 ms, clamped to 20 ms.
  ASSERT_GE(Passes.size(), 4u);
  for (size_t i = 1; i < Passes.size(); ++i) EXPECT_EQ(Passes[i] - Passes[i - 1], 20000);

  // A tick, a received byte and a clock request between two passes: each
  // brings a pass at once, at its own time.
  int64_t Base = fakehost::Now();
  Passes.clear();
  fakehost::threaded::At(Base + 3000, [] { Platform_OnTimer20ms(); });
  fakehost::threaded::At(Base + 7000, [] { Uart_DeliverReceived(0, 0x55); });
  fakehost::threaded::At(Base + 11000, [] { Controller_SetCycleFlags(CYCLE_WRITE_CLOCK); });
  fakehost::threaded::RunFor(14000);
  EXPECT_TRUE(PassAt(Base + 3000) && PassAt(Base + 7000) && PassAt(Base + 11000)) << Passes.size();
  EXPECT_LE(Passes.size(), 4u);

  // An outputs-only transmit cycle with no module or room controller active:
  // its steps send nothing and set no delay, so their passes follow each
  // other at once (the timer counts one pass in that microsecond), up to the
  // end-of-cycle packet, which waits for its ticks; then the bus asks for no
  // early pass.
  Base = fakehost::Now();
  fakehost::components::ClearUartSent();
  fakehost::threaded::At(Base + 1000, [] {
    Bus_StarteSendezyklus(1);
    Platform_WakeMainCycle();
  });
  fakehost::threaded::RunFor(12000);
  std::vector<int64_t> Steps;
  for (int64_t Pass : Passes) {
    if (Pass >= Base + 1000) Steps.push_back(Pass);
  }
  ASSERT_EQ(Steps.size(), 1u);
  EXPECT_EQ(Steps[0], Base + 1000);
  EXPECT_FALSE(fakehost::components::UartSent(0).empty());
  fakehost::threaded::RunFor(30000);
  // A clock that cannot be written ends every pass early, asking for 100 ms;
  // the application thread sleeps at most 20 ms.
  fakehost::components::SetFault("Rtc", -1024);
  Controller_SetCycleFlags(CYCLE_WRITE_CLOCK);
  fakehost::threaded::RunFor(20000);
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
  // The first pass read the clock (at every start); its status is cleared
  // here, so that the one-second tick's read shows.
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
  EXPECT_EQ(Value_GetById(74), 6);  // SystemdatumLevel
  Value_SetRawById(74, 0);
  // The next passes consume both ticks; the one-second tick has the clock read.
  fakehost::threaded::RunFor(10000);
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
  EXPECT_EQ(Value_GetById(74), 6);
  fakehost::threaded::Stop();
  fakehost::ResetAll();
}

}  // namespace
