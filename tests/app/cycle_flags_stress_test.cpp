// Timer ticks from a host thread while main-cycle passes update the same
// flag byte: every tick reaches the work of its pass, none is lost to a
// pass's own update of the clock bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
  // A pass that does a tick's work tells the timer thread, which sleeps
  // meanwhile instead of taking the processor that the passes need (a spin
  // of yields took minutes on a loaded machine).
  std::mutex WorkMutex;
  std::condition_variable WorkDone;
  auto Tell = [&] {
    std::lock_guard<std::mutex> Lock(WorkMutex);
    WorkDone.notify_all();
  };
  callspy::OnCall("Bus_Tick20ms", Tell);
  callspy::OnCall("Bus_TickSekunde", Tell);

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
      auto Taken = [&] { return (Controller_GetCycleFlags() & Tick) == 0; };
      // A pass takes the flag at its start: a short spin often sees it there.
      for (int Spin = 0; Spin < 1000 && !Taken(); ++Spin) {
      }
      std::unique_lock<std::mutex> Lock(WorkMutex);
      while (!Taken() && std::chrono::steady_clock::now() < Deadline) {
        WorkDone.wait_for(Lock, std::chrono::milliseconds(1));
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
