// Damaged streams into the packet layer's receiver: whatever arrives, it
// neither crashes nor delivers a damaged unit, and it finds the next packet.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bus/bus_link_spy.h"
#include "bus/bus_proto.h"

using namespace bustest;

namespace {

using Bytes = std::vector<uint8_t>;

// One header, frame or version 0x20 packet on the wire with the callback it
// causes.
struct Unit {
  Bytes Wire;
  std::string Call;
};
using Packet = std::vector<Unit>;

class Generator {
 public:
  explicit Generator(uint32_t Seed) : Random(Seed) {}

  uint32_t Any(uint32_t Below) { return static_cast<uint32_t>(Random() % Below); }

  Packet Make() {
    BusLink Sender{};
    BusProto_SetChecksumMode(&Sender, static_cast<uint8_t>(Any(2)));
    Packet Result;
    uint16_t D = Address(), S = Address();
    auto Take = [&](const std::string& Call) {
      Result.push_back(Unit{Sent, Call});
      Sent.clear();
    };
    Sent.clear();
    switch (Any(3)) {
      case 0: {
        uint16_t C = Address();
        int N = static_cast<int>(Any(4));
        BusProto_SendHeader10(&Ops, &Sender, D, S, C, static_cast<uint8_t>(N));
        Take(Header10(D, S, C, N));
        for (int i = 0; i < N; ++i) {
          Bytes F = Data(4);
          BusProto_SendFrame10(&Ops, &Sender, F[0], F[1], F[2], F[3]);
          Take(Frame10(D, S, C, N, i, F));
        }
        break;
      }
      case 1: {
        uint16_t C = Address(), Id = static_cast<uint16_t>(Any(0x10000));
        uint32_t Value = static_cast<uint32_t>(Random());
        BusProto_SendPacket20(&Ops, &Sender, D, S, C, Id, Value);
        Take(Packet20(D, S, C, Id, Value));
        break;
      }
      default: {
        int C = static_cast<int>(Any(32)), N = static_cast<int>(Any(4));
        BusProto_SendHeader30(&Ops, &Sender, D, S, static_cast<uint8_t>(C), static_cast<uint8_t>(N));
        Take(Header30(D, S, C, N));
        for (int i = 0; i < N; ++i) {
          Bytes F = Data(7);
          BusProto_SendFrame30(&Ops, &Sender, F[0], F[1], F[2], F[3], F[4], F[5], F[6]);
          Take(Frame30(D, S, C, N, i, F));
        }
        break;
      }
    }
    return Result;
  }

  std::mt19937 Random;

 private:
  uint16_t Address() { return static_cast<uint16_t>(Any(0x80) | Any(0x80) << 8); }
  Bytes Data(int Count) {
    Bytes F(static_cast<size_t>(Count));
    for (uint8_t& Byte : F) Byte = static_cast<uint8_t>(Any(256));
    return F;
  }
};

uint8_t HighByte(Generator& G) {
  uint8_t Byte;
  do Byte = static_cast<uint8_t>(0x80 + G.Any(0x80));
  while (Byte == BUS_SYNC);
  return Byte;
}

// Damage that every check catches: one flipped bit (a flip of the protocol
// byte only where it gives an unknown mode or version) or a byte replaced by a
// high byte. The damaged unit and the rest of its packet are lost; all else
// arrives.
TEST(BusProtoFuzz, DetectableDamageLosesExactlyTheDamagedUnits) {
  Generator G(2718);
  BusLink Link{};
  BusProto_Reset(&Ops, &Link);
  for (int Round = 0; Round < 1500; ++Round) {
    Bytes Wire;
    std::vector<std::string> Expected;
    for (int p = 0; p < 12; ++p) {
      Packet P = G.Make();
      bool Damage = G.Any(2) == 0;
      size_t Total = 0;
      for (const Unit& U : P) Total += U.Wire.size();
      size_t Position = 1 + G.Any(static_cast<uint32_t>(Total - 1));  // never the sync byte
      size_t Offset = 0;
      bool Lost = false;
      for (const Unit& U : P) {
        Bytes W = U.Wire;
        if (Damage && Position >= Offset && Position < Offset + W.size()) {
          size_t i = Position - Offset;
          if (G.Any(2) == 0) {
            W[i] = HighByte(G);
          } else if (Position == 5) {
            static const uint8_t Bits[] = {1, 2, 3, 6};
            W[i] ^= static_cast<uint8_t>(1u << Bits[G.Any(4)]);
          } else {
            W[i] ^= static_cast<uint8_t>(1u << G.Any(7));
          }
          Lost = true;
        }
        if (!Lost) Expected.push_back(U.Call);
        Wire.insert(Wire.end(), W.begin(), W.end());
        Offset += U.Wire.size();
      }
    }
    Calls.clear();
    Feed(Link, Wire);
    ASSERT_EQ(Calls, Expected) << "round " << Round;
  }
}

// Anything at all: inserted, dropped and flipped bytes, stray sync and high
// bytes. The receiver stays in bounds and the packet after the chaos arrives
// whole.
TEST(BusProtoFuzz, ChaosThenResynchronisation) {
  Generator G(31415);
  BusLink Link{};
  BusProto_Reset(&Ops, &Link);
  for (int Round = 0; Round < 1500; ++Round) {
    Bytes Wire;
    for (int p = 0; p < 8; ++p) {
      for (const Unit& U : G.Make()) Wire.insert(Wire.end(), U.Wire.begin(), U.Wire.end());
    }
    int Mutations = 1 + static_cast<int>(G.Any(12));
    for (int m = 0; m < Mutations && !Wire.empty(); ++m) {
      size_t i = G.Any(static_cast<uint32_t>(Wire.size()));
      switch (G.Any(5)) {
        case 0:
          Wire[i] ^= static_cast<uint8_t>(1u << G.Any(8));
          break;
        case 1:
          Wire.insert(Wire.begin() + static_cast<long>(i), static_cast<uint8_t>(G.Any(256)));
          break;
        case 2:
          Wire.erase(Wire.begin() + static_cast<long>(i));
          break;
        case 3:
          Wire.insert(Wire.begin() + static_cast<long>(i), BUS_SYNC);
          break;
        default:
          Wire[i] = HighByte(G);
          break;
      }
    }
    Calls.clear();
    for (uint8_t Byte : Wire) {
      BusProto_ReceiveByte(&Ops, &Link, Byte);
      ASSERT_GE(Link.ByteCount, -1);
      ASSERT_LE(Link.ByteCount, BUS_LINK_BUFFER_SIZE);
    }
    Packet Last = G.Make();
    Calls.clear();
    for (const Unit& U : Last) Feed(Link, U.Wire);
    std::vector<std::string> Expected;
    for (const Unit& U : Last) Expected.push_back(U.Call);
    ASSERT_EQ(Calls, Expected) << "round " << Round;
  }
}

}  // namespace
