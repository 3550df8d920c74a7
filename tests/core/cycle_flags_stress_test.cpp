// Timer ticks from a host thread while main-cycle passes update the same
// flag byte: every tick is seen by a pass, none is lost to a pass's own
// update of the clock bits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/controller.h"
#include "core/value_store.h"
#include "fakehost/fake_host.h"
#include "platform/platform.h"

namespace {

constexpr int Ticks = 20000;

TEST(CycleFlagsStress, NoTickIsLostToAPass) {
  fakehost::ResetAll();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsVolatile();
  ASSERT_EQ(Platform_Initialize(1), 0);
  // The recording host logs every idle; this test makes a great many.
  fakehost::recording::OnIdle([](int64_t) {});

  std::atomic<bool> Done{false};
  std::atomic<int> Lost{0};
  std::thread Timer([&] {
    for (int i = 0; i < Ticks; ++i) {
      // Every tenth tick is a second: its pass reads the clock and rewrites
      // the clock bits.
      uint8_t Tick = i % 10 == 9 ? CYCLE_TICK_1S : CYCLE_TICK_20MS;
      if (i % 3 == 0) Controller_SetCycleFlags(CYCLE_WRITE_CLOCK);
      Tick == CYCLE_TICK_1S ? Controller_OnTimer1s() : Controller_OnTimer20ms();
      auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (Controller_GetCycleFlags() & Tick) {
        if (std::chrono::steady_clock::now() > Deadline) {
          Lost.fetch_add(1);
          break;
        }
        std::this_thread::yield();
      }
    }
    Done.store(true);
  });
  while (!Done.load()) Controller_MainCycle(nullptr);
  Timer.join();
  EXPECT_EQ(Lost.load(), 0);
  fakehost::ResetAll();
}

}  // namespace
