// An OS thread plays the host's interrupt calls and writes into a ring
// buffer and a record queue while a kernel thread drains both.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t Count = 20000;

struct Shared {
  alignas(4) uint8_t RingBlock[12 + 64];
  alignas(4) uint8_t QueueBlock[8 + 4 * 32];
  Zvm_RingBuffer* Ring;
  Zvm_RecordQueue* Queue;
  std::vector<uint32_t> FromRing;
  std::vector<uint32_t> FromQueue;
  Zvm_Thread Drainer;
  uint8_t Stack[256];
  Zvm_Event Never;
  // Either side that finds nothing to do (the buffers full, or empty) sleeps
  // until the other has done something, instead of spinning on a processor
  // the other needs; both work at once while there is work.
  std::mutex Mutex;
  std::condition_variable Changed;
  uint64_t Moves = 0;
};


Shared* S;

// Tells the other side of a move, or waits a moment for one when there was none.
void Moved(bool Any, uint64_t& Seen) {
  std::unique_lock<std::mutex> Lock(S->Mutex);
  if (Any) {
    ++S->Moves;
    S->Changed.notify_all();
  } else if (S->Moves == Seen) {
    S->Changed.wait_for(Lock, std::chrono::milliseconds(1), [&] { return S->Moves != Seen; });
  }
  Seen = S->Moves;
}

void DrainerEntry() {
  uint64_t Seen = 0;
  while (S->FromRing.size() < Count || S->FromQueue.size() < Count) {
    size_t Before = S->FromRing.size() + S->FromQueue.size();
    uint32_t Value;
    while (Zvm_RingBuffer_Read(S->Ring, &Value, sizeof Value)) S->FromRing.push_back(Value);
    // The record queue moves its content on removal: only inside the
    // interrupt bracket.
    Platform_DisableInterrupts();
    while (Zvm_RecordQueue_GetFirstLength(S->Queue) != 0) {
      std::memcpy(&Value, Zvm_RecordQueue_GetFirst(S->Queue), sizeof Value);
      S->FromQueue.push_back(Value);
      Zvm_RecordQueue_DropFirst(S->Queue);
    }
    Platform_EnableInterrupts();
    Moved(S->FromRing.size() + S->FromQueue.size() != Before, Seen);
    Zvm_Threading_Sleep(10);
  }
  Zvm_Threading_WaitForEvent(&S->Never, ZVM_NO_TIMEOUT);
}

TEST(InterruptStress, NothingLostNothingDuplicated) {
  fakehost::ResetAll();
  Shared Local{};
  S = &Local;
  S->Ring = Zvm_RingBuffer_Create(S->RingBlock, sizeof S->RingBlock);
  S->Queue = Zvm_RecordQueue_Create(S->QueueBlock, sizeof S->QueueBlock);
  Zvm_Threading_CreateThread(&S->Drainer, DrainerEntry, 0, S->Stack, sizeof S->Stack);
  fakehost::threaded::Start();

  std::thread Interrupts([] {
    uint32_t NextRing = 0;
    uint32_t NextQueue = 0;
    uint64_t Seen = 0;
    while (NextRing < Count || NextQueue < Count) {
      uint32_t Before = NextRing + NextQueue;
      fakehost::threaded::Interrupt([&] {
        if (NextRing < Count && Zvm_RingBuffer_Write(S->Ring, &NextRing, sizeof NextRing)) ++NextRing;
        if (NextQueue < Count && Zvm_RecordQueue_GetFree(S->Queue) >= sizeof NextQueue) {
          std::memcpy(Zvm_RecordQueue_GetWritePointer(S->Queue), &NextQueue, sizeof NextQueue);
          Zvm_RecordQueue_Commit(S->Queue, sizeof NextQueue);
          ++NextQueue;
        }
      });
      Moved(NextRing + NextQueue != Before, Seen);
    }
  });
  fakehost::threaded::RunFor(INT64_MAX / 4);  // until the drainer waits for ever
  Interrupts.join();
  fakehost::threaded::Stop();

  ASSERT_EQ(S->FromRing.size(), Count);
  ASSERT_EQ(S->FromQueue.size(), Count);
  for (uint32_t i = 0; i < Count; ++i) {
    ASSERT_EQ(S->FromRing[i], i);
    ASSERT_EQ(S->FromQueue[i], i);
  }
  fakehost::ResetAll();
}

}  // namespace
