// The bus task on the recording host: a started bus with the default
// settings and the plain product's addresses (own 0x3511), packets built by
// the packet layer's transmitters, and what the controller sent, decoded by
// the link spy ("20 dst src cmd id value", "10 dst src cmd N index data").
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_link_spy.h"
#include "bus/bus_task.h"
#include "fakehost/fake_host.h"
#include "platform/platform.h"
#include "values/value_store.h"

namespace bustest {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t Own = 0x3511;
constexpr uint16_t Tool = 0x0010;

inline Bytes Encode20(uint16_t Destination, uint16_t Source, uint16_t Command, uint16_t Id, uint32_t Value) {
  BusLink Link = NewLink();
  Sent.clear();
  BusProto_SendPacket20(&Ops, &Link, Destination, Source, Command, Id, Value);
  return Sent;
}

// A version 0x10 packet with the given frames of 4 bytes; Count overrides
// the header's frame count.
inline Bytes Encode10(uint16_t Destination, uint16_t Source, uint16_t Command, const std::vector<Bytes>& Frames,
                      int Count = -1) {
  BusLink Link = NewLink();
  Sent.clear();
  BusProto_SendHeader10(&Ops, &Link, Destination, Source, Command,
                        static_cast<uint8_t>(Count < 0 ? Frames.size() : static_cast<size_t>(Count)));
  for (const Bytes& F : Frames) BusProto_SendFrame10(&Ops, &Link, F[0], F[1], F[2], F[3]);
  return Sent;
}

inline Bytes Encode30(uint16_t Destination, uint16_t Source, uint8_t Command, const std::vector<Bytes>& Frames,
                      int Count = -1) {
  BusLink Link = NewLink();
  Sent.clear();
  BusProto_SendHeader30(&Ops, &Link, Destination, Source, Command,
                        static_cast<uint8_t>(Count < 0 ? Frames.size() : static_cast<size_t>(Count)));
  for (const Bytes& F : Frames) BusProto_SendFrame30(&Ops, &Link, F[0], F[1], F[2], F[3], F[4], F[5], F[6]);
  return Sent;
}

inline std::vector<std::string> Decode(const Bytes& Data) {
  BusLink Link = NewLink();
  Calls.clear();
  Feed(Link, Data);
  std::vector<std::string> Result = Calls;
  Calls.clear();
  return Result;
}

class BusTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsBlock2();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Platform_Initialize(1), 0);
    ASSERT_EQ(Bus_Initialisiere(), 0);
  }
  void TearDown() override { fakehost::ResetAll(); }

  // Bytes as the host's serial thread hands them over, then a pass of the
  // bus task.
  static void Receive(int32_t Port, const Bytes& Data) {
    for (uint8_t Byte : Data) Bus_EmpfangeByte(Port, Byte);
    uint32_t WakeUp = 100000;
    Bus_Task(&WakeUp);
  }
  // What the controller sent on the port since the last call.
  Bytes TakeSent(int32_t Port) {
    Bytes All = fakehost::components::UartSent(Port);
    size_t& Seen = Port == 0 ? Seen0 : Seen1;
    Bytes Fresh(All.begin() + static_cast<long>(Seen), All.end());
    Seen = All.size();
    return Fresh;
  }
  std::vector<std::string> TakeDecoded(int32_t Port) { return Decode(TakeSent(Port)); }

  // A request to the controller on UART 0 and what it answered.
  std::vector<std::string> Ask(uint16_t Command, uint16_t Id, uint32_t Value, uint16_t From = Tool) {
    TakeSent(0);
    Receive(0, Encode20(Own, From, Command, Id, Value));
    return TakeDecoded(0);
  }
  static std::string Answer(uint16_t Command, uint16_t Id, uint32_t Value, uint16_t To = Tool) {
    return Packet20(To, Own, Command, Id, Value);
  }

  size_t Seen0 = 0;
  size_t Seen1 = 0;
};

}  // namespace bustest
