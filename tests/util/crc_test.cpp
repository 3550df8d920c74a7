#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "util/crc.h"

namespace {

const char Digits[] = "123456789";

// CRC-16/X-25 computed bit by bit, as a reference independent of the table.
uint16_t X25BitByBit(const std::vector<uint8_t>& Data) {
  uint16_t Crc = 0xFFFF;
  for (uint8_t Byte : Data) {
    Crc ^= Byte;
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 1) ? (Crc >> 1) ^ 0x8408 : Crc >> 1;
  }
  return static_cast<uint16_t>(~Crc);
}

std::vector<uint8_t> RandomBytes(std::mt19937& Random, size_t Length) {
  std::vector<uint8_t> Data(Length);
  for (uint8_t& Byte : Data) Byte = static_cast<uint8_t>(Random());
  return Data;
}

TEST(Crc, CheckValuesOfThePublishedAlgorithms) {
  EXPECT_EQ(Zvm_Crc16_Calculate(Digits, 9), 0x906E);
  EXPECT_EQ(Zvm_Crc32_Calculate(Digits, 9), 0xCBF43926u);
  EXPECT_EQ(Zvm_Crc16_Calculate(Digits, 0), 0);
  EXPECT_EQ(Zvm_Crc32_Calculate(Digits, 0), 0u);
  EXPECT_EQ(Zvm_Crc16_Calculate(Digits, -1), 0);
  EXPECT_EQ(Zvm_Crc32_Calculate(Digits, -5), 0u);
}

// The step functions chained by hand give the same as the whole.
TEST(Crc, StepsComposeToTheWhole) {
  uint16_t Crc16 = Zvm_Crc16_Init();
  uint32_t Crc32 = Zvm_Crc32_Init();
  for (int i = 0; i < 9; ++i) {
    Crc16 = Zvm_Crc16_Update(Crc16, static_cast<uint8_t>(Digits[i]));
    Crc32 = Zvm_Crc32_Update(Crc32, static_cast<uint8_t>(Digits[i]));
  }
  EXPECT_EQ(Zvm_Crc16_Final(Crc16), 0x906E);
  EXPECT_EQ(Zvm_Crc32_Final(Crc32), 0xCBF43926u);
}

TEST(Crc, AgreesWithZlibAndABitwiseReferenceOnRandomData) {
  std::mt19937 Random(20240131);
  std::vector<size_t> Lengths;
  for (size_t Length = 1; Length <= 300; ++Length) Lengths.push_back(Length);
  for (size_t Length : {511u, 512u, 513u, 4096u, 15184u, 65537u}) Lengths.push_back(Length);
  for (size_t Length : Lengths) {
    std::vector<uint8_t> Data = RandomBytes(Random, Length);
    int32_t Count = static_cast<int32_t>(Length);
    uLong Zlib = crc32(crc32(0L, Z_NULL, 0), Data.data(), static_cast<uInt>(Length));
    ASSERT_EQ(Zvm_Crc32_Calculate(Data.data(), Count), Zlib) << "length " << Length;
    ASSERT_EQ(Zvm_Crc16_Calculate(Data.data(), Count), X25BitByBit(Data)) << "length " << Length;
  }
}

// A run through the block form gives what its bytes one at a time give, for
// any register it starts from, any alignment of its first byte and lengths
// on both sides of every multiple of 16 (long runs take another way than
// short ones where the processor has a carry-less multiply).
TEST(Crc, BlocksGiveWhatTheirBytesOneAtATimeGive) {
  std::mt19937 Random(53);
  const std::vector<uint8_t> Data = RandomBytes(Random, 2100);
  for (int32_t Length = 0; Length <= 1040; Length += Length < 300 ? 1 : 13) {
    for (size_t Offset = 0; Offset < 16; Offset += Length < 300 ? 5 : 1) {
      const auto Start16 = static_cast<uint16_t>(Random());
      const auto Start32 = static_cast<uint32_t>(Random());
      uint16_t Plain16 = Start16;
      uint32_t Plain32 = Start32;
      for (int32_t i = 0; i < Length; ++i) {
        Plain16 = Zvm_Crc16_Update(Plain16, Data[Offset + static_cast<size_t>(i)]);
        Plain32 = Zvm_Crc32_Update(Plain32, Data[Offset + static_cast<size_t>(i)]);
      }
      ASSERT_EQ(Zvm_Crc16_UpdateBlock(Start16, Data.data() + Offset, Length), Plain16)
          << "length " << Length << " offset " << Offset;
      ASSERT_EQ(Zvm_Crc32_UpdateBlock(Start32, Data.data() + Offset, Length), Plain32)
          << "length " << Length << " offset " << Offset;
    }
  }
  // Long runs of all ones (every product bit set).
  const std::vector<uint8_t> Ones(20000, 0xFF);
  for (int32_t Length : {64, 65, 8191, 15184, 20000}) {
    uint16_t Plain16 = 0xFFFF;
    for (int32_t i = 0; i < Length; ++i) Plain16 = Zvm_Crc16_Update(Plain16, Ones[static_cast<size_t>(i)]);
    ASSERT_EQ(Zvm_Crc16_UpdateBlock(0xFFFF, Ones.data(), Length), Plain16) << "length " << Length;
  }
}

// Runs fed in pieces of any length (sixteen-byte slices and the bytes left
// over) and single bytes mixed give the whole block's CRC.
TEST(Crc, PiecesOfAnyLengthComposeToTheWhole) {
  std::mt19937 Random(7);
  std::vector<uint8_t> Data = RandomBytes(Random, 1000);
  const uint32_t Whole32 = Zvm_Crc32_Calculate(Data.data(), 1000);
  const uint16_t Whole16 = Zvm_Crc16_Calculate(Data.data(), 1000);
  for (int Round = 0; Round < 50; ++Round) {
    uint32_t Crc32 = Zvm_Crc32_Init();
    uint16_t Crc16 = Zvm_Crc16_Init();
    size_t At = 0;
    while (At < Data.size()) {
      size_t Piece = std::min<size_t>(Random() % 40, Data.size() - At);
      if (Piece == 1) {
        Crc32 = Zvm_Crc32_Update(Crc32, Data[At]);
        Crc16 = Zvm_Crc16_Update(Crc16, Data[At]);
      } else {
        Crc32 = Zvm_Crc32_UpdateBlock(Crc32, Data.data() + At, static_cast<int32_t>(Piece));
        Crc16 = Zvm_Crc16_UpdateBlock(Crc16, Data.data() + At, static_cast<int32_t>(Piece));
      }
      At += Piece;
    }
    ASSERT_EQ(Zvm_Crc32_Final(Crc32), Whole32) << "round " << Round;
    ASSERT_EQ(Zvm_Crc16_Final(Crc16), Whole16) << "round " << Round;
  }
  EXPECT_EQ(Zvm_Crc32_UpdateBlock(0x12345678u, Data.data(), 0), 0x12345678u);
  EXPECT_EQ(Zvm_Crc16_UpdateBlock(0x1234, Data.data(), -1), 0x1234);
}

}  // namespace
