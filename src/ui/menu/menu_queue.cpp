#include "ui/menu/menu_queue.h"

#include <atomic>
#include <mutex>
#include "ui/test_support.h"

namespace {

constexpr uint32_t QueueBlockSize = 128;
constexpr int32_t InactivityLimit = 1000;

struct QueueState {
  alignas(4) uint8_t Block[QueueBlockSize];
  Zvm_MessageQueue* Queue;
  int32_t Inactivity;
};

QueueState State;
// Set once the queue exists; posts come from the host's timer thread too.
std::atomic<uint32_t> LoopRunning{0};
// Key events are posted from the host's timer thread while kernel threads
// post ticks and page events: the ring has one writer at a time.
std::mutex PostMutex;

}  // namespace

void Menu_CreateQueue() {
  State.Queue = Zvm_MessageQueue_Create(State.Block, QueueBlockSize);
  LoopRunning.store(1, std::memory_order_release);
}

Zvm_MessageQueue* Menu_GetQueue() { return LoopRunning.load(std::memory_order_acquire) ? State.Queue : nullptr; }

void Menu_PostEvent(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  if (!LoopRunning.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> Lock(PostMutex);
  Zvm_MessageQueue_Post(State.Queue, Code, Argument1, Argument2);
}

void Menu_Tick() {
  if (State.Inactivity < InactivityLimit) State.Inactivity += 1;
  Menu_PostEvent(MENU_EVENT_TICK, static_cast<uint16_t>(State.Inactivity), 0);
}

uint16_t Menu_GetInactivityCounter() { return static_cast<uint16_t>(State.Inactivity); }

void Menu_ResetInactivityCounter() { State.Inactivity = 0; }

void Menu_ResetQueueForTest() {
  LoopRunning.store(0);
  State = QueueState{};
}
