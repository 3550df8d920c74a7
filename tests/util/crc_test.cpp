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
