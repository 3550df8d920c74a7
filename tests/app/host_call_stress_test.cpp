// The host's value calls come from host threads while a kernel thread works
// on the same values: each call sees the kernel between two of its idles,
// never in the middle of its work.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/host_transfer.h"
#include "values/value_access.h"
#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/platform.h"

namespace {

constexpr int32_t Rounds = 5000;
constexpr ValueId First = 71;   // Bedienercode
constexpr ValueId Second = 104; // Schema

struct Shared {
  Zvm_Thread Writer;
  uint8_t Stack[512];
  Zvm_Event Never;
  std::atomic<bool> Done{false};
  std::atomic<bool> HostStarted{false};
};

Shared* S;

// Writes both values, then idles; the two always agree between idles.
void WriterEntry() {
  // A busy machine may start the host thread late: the writing waits for it,
  // so that the calls overlap the work.
  while (!S->HostStarted.load()) std::this_thread::yield();
  for (int32_t Round = 1; Round <= Rounds; ++Round) {
    Value_SetRawById(First, Round);
    // Some time between the two writes.
    for (int Read = 0; Read < 20; ++Read) Platform_GetPrecisionTimer();
    Value_SetRawById(Second, Round);
    Zvm_Threading_Sleep(10);
  }
  S->Done.store(true);
  Zvm_Threading_WaitForEvent(&S->Never, ZVM_NO_TIMEOUT);
}

TEST(HostCallStress, HostCallsSeeTheKernelOnlyBetweenIdles) {
  fakehost::ResetAll();
  Shared Local{};
  S = &Local;
  Value_SetRawById(First, 0);
  Value_SetRawById(Second, 0);
  Zvm_Threading_CreateThread(&S->Writer, WriterEntry, 0, S->Stack, sizeof S->Stack);
  fakehost::threaded::Start();

  int32_t Mismatches = 0;
  int32_t Calls = 0;
  std::thread Host([&] {
    const int32_t Ids[2] = {First, Second};
    S->HostStarted.store(true);
    do {
      int32_t Values[2] = {-1, -1};
      Platform_BeginHostCall();
      Controller_GetValuesById(2, Ids, Values);
      Platform_EndHostCall();
      if (Values[0] != Values[1]) ++Mismatches;
      ++Calls;
    } while (!S->Done.load());
  });
  fakehost::threaded::RunFor(INT64_MAX / 4);  // until the writer waits for ever
  Host.join();
  fakehost::threaded::Stop();

  EXPECT_EQ(Mismatches, 0);
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(Value_GetById(Second), Rounds);
}

}  // namespace
