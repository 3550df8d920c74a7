// Received bytes come from the host's serial thread while the bus task reads
// them on the application thread: the receive ring is their only meeting
// point (run under ThreadSanitizer too).
#include <atomic>
#include <thread>

#include "bus/bus_task_fixture.h"
#include "bus/test_support.h"
#include "kernel/wait_objects.h"

namespace bustest {
namespace {

using BusReceiveStressTest = BusTaskTest;

TEST_F(BusReceiveStressTest, EveryRequestFromTheSerialThreadIsAnsweredInOrder) {
  constexpr int Requests = 3000;
  // Built here: the encoder's spy belongs to this thread.
  std::vector<Bytes> Packets;
  for (int i = 0; i < Requests; ++i) {
    Packets.push_back(Encode20(Own, Tool, 0x1700, static_cast<uint16_t>(i), 0x80000000u + static_cast<uint32_t>(i)));
  }
  std::atomic<bool> Done{false};
  std::thread Serial([&Done, &Packets] {
    for (const Bytes& Packet : Packets) {
      // A peer that waits until the line is free: nothing is lost.
      while (Bus_EmpfangsringFreiForTest(0) < Packet.size()) std::this_thread::yield();
      for (uint8_t Byte : Packet) Bus_EmpfangeByte(0, Byte);
    }
    Done.store(true);
  });
  BusLink Reader = NewLink();
  Calls.clear();
  size_t Seen = 0;
  while (!Done.load() || Bus_EmpfangsringFreiForTest(0) < BUS_EMPFANGSRING_GROESSE - ZVM_RING_BUFFER_HEAD - 1) {
    uint32_t WakeUp = 100000;
    Bus_Task(&WakeUp);
    Bytes All = fakehost::components::UartSent(0);
    Feed(Reader, Bytes(All.begin() + static_cast<long>(Seen), All.end()));
    Seen = All.size();
  }
  uint32_t WakeUp = 100000;
  Bus_Task(&WakeUp);
  Bytes All = fakehost::components::UartSent(0);
  Feed(Reader, Bytes(All.begin() + static_cast<long>(Seen), All.end()));
  Serial.join();
  ASSERT_EQ(Calls.size(), static_cast<size_t>(Requests));
  for (int i = 0; i < Requests; ++i) {
    ASSERT_EQ(Calls[static_cast<size_t>(i)], Answer(0x1701, static_cast<uint16_t>(i), 0x80000000u + static_cast<uint32_t>(i)))
        << i;
  }
}

}  // namespace
}  // namespace bustest
