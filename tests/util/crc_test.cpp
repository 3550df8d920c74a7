#include <gtest/gtest.h>
#include <zlib.h>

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

}  // namespace
