// Timer ticks from a host thread while main-cycle passes update the same
// flag byte: every tick reaches the work of its pass, none is lost to a
// pass's own update of the clock bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/call_spy.h"
#include "app/controller.h"
#include "values/value_store.h"
#include "fakehost/fake_host.h"
#include "platform/platform.h"

namespace {

constexpr int Ticks = 20000;

TEST(CycleFlagsStress, EveryTickReachesAPass) {
  fakehost::ResetAll();
  callspy::Reset();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsVolatile();
  ASSERT_EQ(Platform_Initialize(1), 0);
  Controller_LoadSettings();
  // The recording host logs every idle; this test makes a great many.
  fakehost::recording::OnIdle([](int64_t) {});
  callspy::Only({"Bus_Tick20ms", "Bus_TickSekunde"});

  std::atomic<bool> Done{false};
  int Seconds = 0;
  std::thread Timer([&] {
    for (int i = 0; i < Ticks; ++i) {
      // Every tenth tick is a second: its pass reads the clock and rewrites
      // the clock bits; now and then the clock is also to be written.
      bool Second = i % 10 == 9;
      if (i % 3 == 0) Controller_SetCycleFlags(CYCLE_WRITE_CLOCK);
      Second ? Controller_OnTimer1s() : Controller_OnTimer20ms();
      Seconds += Second ? 1 : 0;
      uint8_t Tick = Second ? CYCLE_TICK_1S : CYCLE_TICK_20MS;
      // The deadline only keeps a broken pass from hanging the test; on a loaded
      // machine under a sanitizer one pass can take seconds.
      auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while ((Controller_GetCycleFlags() & Tick) && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::yield();
      }
    }
    Done.store(true);
  });
  while (!Done.load()) Controller_MainCycle(nullptr);
  Timer.join();
  std::vector<std::string> Calls = callspy::Take();
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Bus_Tick20ms"), Ticks - Seconds);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Bus_TickSekunde"), Seconds);
  callspy::Reset();
  fakehost::ResetAll();
}

}  // namespace
