/*
 * Checks the bus wire format by sending packets through the transmitters and feeding the bytes
 * back into the receiver. The spy collects what goes out in Sent and what the receiver delivers in
 * Calls, as strings that the tests compare with ones built by helpers such as Packet20 and
 * Header10. Both recordings are shared and grow until cleared, so a header and its frames form one
 * packet in Sent, and a test that starts over must clear them first. The first tests cover the
 * check and septet arithmetic alone, the last one sends random packets of all three versions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bus/bus_link_spy.h"
#include "bus/bus_proto.h"

using namespace bustest;

namespace {

using Bytes = std::vector<uint8_t>;

class BusProtoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear();
    Link = NewLink();
    // Cleared a second time so that nothing recorded while the link was set up counts in a test,
    // such as the one that expects exactly one init.
    Clear();
  }
  BusLink Link{};
};

TEST(Crc7, CheckValueAndEmptyInput) {
  const char* Digits = "123456789";
  EXPECT_EQ(Crc7_Compute(reinterpret_cast<const uint8_t*>(Digits), 9), 0x75);
  EXPECT_EQ(Crc7_Compute(reinterpret_cast<const uint8_t*>(Digits), 0), 0);
  // A null pointer gives 0 even with a nonzero length.
  EXPECT_EQ(Crc7_Compute(nullptr, 3), 0);
  uint8_t Crc = Crc7_Init();
  for (int i = 0; i < 9; ++i) Crc = Crc7_Update(Crc, static_cast<uint8_t>(Digits[i]));
  EXPECT_EQ(Crc7_Final(Crc), 0x75);
}

TEST(Crc7, EveryValueIsSevenBit) {
  for (int Value = 0; Value < 256; ++Value) {
    uint8_t Byte = static_cast<uint8_t>(Value);
    // A check byte of 0x80 or more could be confused with the sync byte 0xAA, which relies on its
    // high bit being unique on the line.
    EXPECT_LT(Crc7_Compute(&Byte, 1), 0x80);
  }
}

TEST(BusProtoChecks, SevenBitSum) {
  const uint8_t Two[] = {0x01, 0x02};
  // The arguments are offset and length. The result is 0x7F minus the sum, cut to seven bits, so
  // an empty range gives 0x7F and 1 + 2 gives 0x7C.
  EXPECT_EQ(BusProto_Checksum7(Two, 0, 0), 0x7F);
  EXPECT_EQ(BusProto_Checksum7(Two, 0, 2), 0x7C);
  EXPECT_EQ(BusProto_Checksum7(Two, 1, 1), 0x7D);
  const uint8_t Wraps[] = {0x7F, 0x7F, 0x7F};  // sum 0x17D
  EXPECT_EQ(BusProto_Checksum7(Wraps, 0, 3), (0x7F - 0x7D) & 0x7F);
}

TEST(BusProtoChecks, SeptetPackAndUnpack) {
  uint8_t Data[] = {0x00, 0x80, 0xFF, 0x7F, 0xAA, 0x01, 0x81};
  const Bytes Original(Data, Data + 7);
  uint8_t Septet = BusProto_SeptetPack(Data, 0, 7);
  // Bit i holds the high bit of byte i: bytes 1, 2, 4 and 6 are 0x80 or more, which gives
  // 0b1010110. Packing also strips those bits from the data in place.
  EXPECT_EQ(Septet, 0b1010110);
  for (uint8_t Byte : Data) EXPECT_LT(Byte, 0x80);
  BusProto_SeptetUnpack(Data, 0, 7, Septet);
  EXPECT_EQ(Bytes(Data, Data + 7), Original);
}

TEST_F(BusProtoTest, ReadRequestGoldenVector) {
  // Command 0x0300 reads with sub-index 0.
  BusProto_SendPacket20(&Ops, &Link, 0x3411, 0x0010, 0x0300, 0, 0);
  // Addresses and command go low byte first. Bytes 1 to 14 add up to 0x78, so the check is 0x7F -
  // 0x78 = 0x07.
  EXPECT_EQ(Sent, (Bytes{0xaa, 0x11, 0x34, 0x10, 0x00, 0x20, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x07}));
  Feed(Link, Sent);
  EXPECT_EQ(Calls, std::vector<std::string>{Packet20(0x3411, 0x0010, 0x0300, 0, 0)});
}

TEST_F(BusProtoTest, SetChecksumModeAndReset) {
  EXPECT_EQ(BusProto_SetChecksumMode(&Link, 1), 1);
  EXPECT_EQ(Link.ChecksumMode, 1);
  // An unknown mode is not stored: the link falls back to mode 0, and the return value is the mode
  // now in force.
  EXPECT_EQ(BusProto_SetChecksumMode(&Link, 7), 0);
  EXPECT_EQ(Link.ChecksumMode, 0);
  BusProto_SetChecksumMode(&Link, 1);
  Link.ByteCount = 5;
  BusProto_Reset(&Ops, &Link);
  EXPECT_EQ(Inits, 1);
  // -1 means that no packet is being collected and the receiver waits for a sync byte.
  EXPECT_EQ(Link.ByteCount, -1);
  EXPECT_EQ(Link.ChecksumMode, 0);
}

TEST_F(BusProtoTest, DataBytesTravelWithSeptet) {
  BusProto_SendPacket20(&Ops, &Link, 0x0015, 0x0010, 0x0102, 0x80FF, 0x80FF7F01u);
  ASSERT_EQ(Sent.size(), 16u);
  for (size_t i = 1; i < Sent.size(); ++i) EXPECT_LT(Sent[i], 0x80) << i;
  EXPECT_EQ(Sent[14], 0b110011);  // id bytes 0 and 1, value bytes 2 and 3
  Feed(Link, Sent);
  EXPECT_EQ(Calls, std::vector<std::string>{Packet20(0x0015, 0x0010, 0x0102, 0x80FF, 0x80FF7F01u)});
}

TEST_F(BusProtoTest, Header10WithoutFramesCompletesAtOnce) {
  BusProto_SendHeader10(&Ops, &Link, 0x0010, 0x6651, 0x0203, 0);
  ASSERT_EQ(Sent.size(), 10u);
  Bytes Wire = Sent;
  Wire.push_back(0x01);  // not collected: the packet is complete
  Feed(Link, Wire);
  EXPECT_EQ(Calls, std::vector<std::string>{Header10(0x0010, 0x6651, 0x0203, 0)});
  EXPECT_EQ(Link.ByteCount, -1);
}

TEST_F(BusProtoTest, FailedFrameEndsThePacketButKeepsWhatWasDelivered) {
  BusProto_SendHeader10(&Ops, &Link, 0x0010, 0x6651, 7, 3);
  BusProto_SendFrame10(&Ops, &Link, 1, 2, 3, 4);
  BusProto_SendFrame10(&Ops, &Link, 5, 6, 7, 8);
  BusProto_SendFrame10(&Ops, &Link, 9, 10, 11, 12);
  Bytes Wire = Sent;
  // 10 header bytes, 6 bytes of the first frame, then index 5 of the second, after its four data
  // bytes and septet. The third frame is intact but is not delivered either, since the packet has
  // ended.
  Wire[10 + 6 + 5] ^= 0x01;  // the check of the second frame
  Feed(Link, Wire);
  EXPECT_EQ(Calls, (std::vector<std::string>{Header10(0x0010, 0x6651, 7, 3),
                                             Frame10(0x0010, 0x6651, 7, 3, 0, {1, 2, 3, 4})}));
}

TEST_F(BusProtoTest, SyncByteAnywhereRestarts) {
  BusProto_SendHeader30(&Ops, &Link, 0x0010, 0x2161, 5, 2);
  BusProto_SendFrame30(&Ops, &Link, 1, 2, 3, 4, 5, 6, 7);
  BusProto_SendFrame30(&Ops, &Link, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0xFF);
  const Bytes Packet = Sent;
  const std::vector<std::string> Whole = {Header30(0x0010, 0x2161, 5, 2),
                                          Frame30(0x0010, 0x2161, 5, 2, 0, {1, 2, 3, 4, 5, 6, 7}),
                                          Frame30(0x0010, 0x2161, 5, 2, 1, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0xFF})};
  // The packet is 8 + 9 + 9 = 26 bytes long and is cut at each inner position, then sent whole.
  // With a cut at 20, the header and first frame have been delivered, and the new sync byte drops
  // the three bytes of the second.
  for (size_t Cut = 1; Cut < Packet.size(); ++Cut) {
    Clear();
    Bytes Wire(Packet.begin(), Packet.begin() + static_cast<long>(Cut));
    Wire.insert(Wire.end(), Packet.begin(), Packet.end());
    Feed(Link, Wire);
    // Units completed before the cut stay delivered; the rest is lost.
    size_t Before = Cut >= 8 + 9 ? 2 : Cut >= 8 ? 1 : 0;
    std::vector<std::string> Expected(Whole.begin(), Whole.begin() + static_cast<long>(Before));
    Expected.insert(Expected.end(), Whole.begin(), Whole.end());
    EXPECT_EQ(Calls, Expected) << "cut at " << Cut;
  }
}

TEST_F(BusProtoTest, Header30WithFourFramesCannotPass) {
  BusProto_SendHeader30(&Ops, &Link, 0x0010, 0x2161, 1, 4);
  // Command and frame count share one byte, the count from bit 5 up: 1 + (4 << 5) = 0x81. Its high
  // bit is set, so the receiver delivers nothing. Counts up to 3 and commands up to 31 fit.
  EXPECT_EQ(Sent[6], 0x81);
  Feed(Link, Sent);
  EXPECT_TRUE(Calls.empty());
}

TEST_F(BusProtoTest, ModeOfEachPacketDecidesNotTheLinks) {
  BusLink Sender{};
  BusProto_Reset(&Ops, &Sender);
  BusProto_SetChecksumMode(&Sender, 1);
  Clear();
  BusProto_SendPacket20(&Ops, &Sender, 0x3411, 0x0010, 3, 0x1234, 0xDEADBEEF);
  // The high digit is the version and the low digit the checksum mode, so the receiver can choose
  // the check from the packet itself.
  EXPECT_EQ(Sent[5], 0x21);
  uint8_t Covered[14];
  std::memcpy(Covered, Sent.data() + 1, 14);
  EXPECT_EQ(Sent[15], Crc7_Compute(Covered, 14));
  Feed(Link, Sent);  // Link transmits with the sum
  EXPECT_EQ(Calls, std::vector<std::string>{Packet20(0x3411, 0x0010, 3, 0x1234, 0xDEADBEEF)});
}

TEST_F(BusProtoTest, UnknownModeOrVersionNeverDelivers) {
  BusProto_SendPacket20(&Ops, &Link, 0x3411, 0x0010, 3, 1, 2);
  const Bytes Good = Sent;
  for (uint8_t Protocol : {0x22, 0x2F, 0x40, 0x00, 0x50}) {
    Clear();
    Bytes Bad = Good;
    Bad[5] = Protocol;
    // Without a matching check the packet could be dropped for its sum alone, and the test would
    // say nothing about the protocol byte.
    Bad[15] = BusProto_Checksum7(Bad.data(), 1, 14);  // a check that fits the changed byte
    Bad.push_back(0x00);
    Bad.push_back(0x00);
    Bad.insert(Bad.end(), Good.begin(), Good.end());
    Feed(Link, Bad);
    EXPECT_EQ(Calls, std::vector<std::string>{Packet20(0x3411, 0x0010, 3, 1, 2)}) << int(Protocol);
  }
}

TEST_F(BusProtoTest, ZeroedLinkWaitsForSync) {
  BusLink Zeroed{};
  BusProto_SendHeader10(&Ops, &Link, 0x0010, 0x6651, 1, 0);
  Bytes Wire(Sent.begin() + 1, Sent.end());  // without its sync byte
  Wire.insert(Wire.end(), Sent.begin(), Sent.end());
  Feed(Zeroed, Wire);
  EXPECT_EQ(Calls, std::vector<std::string>{Header10(0x0010, 0x6651, 1, 0)});
}

TEST_F(BusProtoTest, SendDataByteCollectsTheHighBit) {
  uint8_t Check = BusProto_CheckStart(&Link);
  uint8_t Septet = 0;
  uint8_t Mask = 1;
  BusProto_SendDataByte(&Ops, &Link, 0x85, &Check, &Septet, &Mask);
  BusProto_SendDataByte(&Ops, &Link, 0x05, &Check, &Septet, &Mask);
  BusProto_SendDataByte(&Ops, &Link, 0xFF, &Check, &Septet, &Mask);
  EXPECT_EQ(Sent, (Bytes{0x05, 0x05, 0x7F}));
  EXPECT_EQ(Septet, 0b101);
  EXPECT_EQ(Mask, 0b1000);
  // The running check starts at 0xFF and subtracts each byte as sent, without its high bit. The
  // mask moves up one bit per byte, set or not, which is why the third byte lands in bit 2.
  EXPECT_EQ(Check, static_cast<uint8_t>(0xFF - 0x05 - 0x05 - 0x7F));
}

// Random packets of every version in both modes: what the transmitters send,
// the receiver gives back unchanged.
TEST_F(BusProtoTest, RandomRoundTrip) {
  // The fixed seed repeats the same packets on every run, so a reported round can be reproduced.
  std::mt19937 Random(12345);
  auto Any = [&](uint32_t Below) { return static_cast<uint32_t>(Random() % Below); };
  // Both bytes stay below 0x80 because addresses and commands have no septet to carry their high
  // bits. Ids, values and frame data do, and take the full range.
  auto Address = [&] { return static_cast<uint16_t>(Any(0x80) | Any(0x80) << 8); };
  for (int Round = 0; Round < 2000; ++Round) {
    BusLink Sender{};
    BusProto_SetChecksumMode(&Sender, static_cast<uint8_t>(Any(2)));
    Clear();
    std::vector<std::string> Expected;
    uint16_t D = Address(), S = Address();
    switch (Any(3)) {
      case 0: {
        uint16_t C = Address();
        int N = static_cast<int>(Any(6));
        BusProto_SendHeader10(&Ops, &Sender, D, S, C, static_cast<uint8_t>(N));
        Expected.push_back(Header10(D, S, C, N));
        for (int i = 0; i < N; ++i) {
          Bytes F{uint8_t(Any(256)), uint8_t(Any(256)), uint8_t(Any(256)), uint8_t(Any(256))};
          BusProto_SendFrame10(&Ops, &Sender, F[0], F[1], F[2], F[3]);
          Expected.push_back(Frame10(D, S, C, N, i, F));
        }
        break;
      }
      case 1: {
        uint16_t C = Address(), Id = static_cast<uint16_t>(Any(0x10000));
        uint32_t Value = static_cast<uint32_t>(Random());
        BusProto_SendPacket20(&Ops, &Sender, D, S, C, Id, Value);
        Expected.push_back(Packet20(D, S, C, Id, Value));
        break;
      }
      default: {
        // These limits keep the shared command and count byte at or below 31 + (3 << 5) = 0x7F.
        int C = static_cast<int>(Any(32)), N = static_cast<int>(Any(4));
        BusProto_SendHeader30(&Ops, &Sender, D, S, static_cast<uint8_t>(C), static_cast<uint8_t>(N));
        Expected.push_back(Header30(D, S, C, N));
        for (int i = 0; i < N; ++i) {
          Bytes F(7);
          for (uint8_t& Byte : F) Byte = static_cast<uint8_t>(Any(256));
          BusProto_SendFrame30(&Ops, &Sender, F[0], F[1], F[2], F[3], F[4], F[5], F[6]);
          Expected.push_back(Frame30(D, S, C, N, i, F));
        }
        break;
      }
    }
    Bytes Wire = Sent;
    for (size_t i = 1; i < Wire.size(); ++i) ASSERT_LT(Wire[i], 0x80);
    Calls.clear();
    // The same Link receives all rounds, so state left over from one packet would show up in the
    // next.
    Feed(Link, Wire);
    ASSERT_EQ(Calls, Expected) << "round " << Round;
  }
}

}  // namespace
