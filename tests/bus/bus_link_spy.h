// A packet-layer user that records every callback as text and every sent
// byte, for the tests of the packet layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_port.h"
#include "bus/bus_proto.h"

namespace bustest {

// One callback as text: "10 dst src cmd N index data" with hex fields,
// "20 dst src cmd id value", "30 dst src cmd N index data"; a header has
// index -1 and data "-".
extern std::vector<std::string> Calls;
extern std::vector<uint8_t> Sent;
extern int Inits;
extern const BusLinkOps Ops;

// Two hex digits per byte; "-" for null.
std::string Hex(const uint8_t* Data, size_t Count);

// A port on UART 0 with generous queues; a test changes what it needs before
// BusPort_Add.
struct TestPort {
  alignas(4) uint8_t TxMemory[512];
  alignas(4) uint8_t RxMemory[512];
  alignas(4) uint8_t RingMemory[300];
  BusPort Port{};

  TestPort() {
    Port.Enabled = 1;
    Port.TxQueueMemory = TxMemory;
    Port.TxQueueSize = sizeof TxMemory;
    Port.RxQueueMemory = RxMemory;
    Port.RxQueueSize = sizeof RxMemory;
    Port.RxRingMemory = RingMemory;
    Port.RxRingSize = sizeof RingMemory;
    Port.UartIndex = 0;
    Port.TickIncrementMs = 20;
    Port.BusyLimit = 1000;
  }
};

void Clear();
BusLink NewLink();
void Feed(BusLink& Link, const std::vector<uint8_t>& Bytes);

std::string Header10(uint16_t Destination, uint16_t Source, uint16_t Command, int N);
std::string Frame10(uint16_t Destination, uint16_t Source, uint16_t Command, int N, int Index,
                    const std::vector<uint8_t>& Data);
std::string Packet20(uint16_t Destination, uint16_t Source, uint16_t Command, uint16_t Id, uint32_t Value);
std::string Header30(uint16_t Destination, uint16_t Source, int Command, int N);
std::string Frame30(uint16_t Destination, uint16_t Source, int Command, int N, int Index,
                    const std::vector<uint8_t>& Data);

}  // namespace bustest
