/*
 * Checks the byte, bit and bit-count helpers of util/bytes.h at their range limits and for their
 * byte order. A table gives the four-byte and two-byte accessors one common signature, so a single
 * loop can run them all over the same offsets and compare them with one range rule. The tests
 * after it use fixed values whose bytes differ, so that a swapped order shows. The tests share no
 * mutable state; each works on a local buffer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "util/bytes.h"

namespace {

constexpr int32_t Size = 8;
constexpr uint8_t Fill = 0xA5;

// A 16-bit reader widened to the accessor signature below; Value keeps its
// marker when nothing was read.
template <typename T, Zvm_Error (*Get)(const uint8_t*, int32_t, int32_t, T*)>
Zvm_Error Get16(uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t* Value) {
  // This marker must equal the one the range test puts in its own Value. A refused read then still
  // widens to 0x5A5A and passes as unchanged.
  T Read = 0x5A5A;
  // The cast to uint16_t below stops sign extension: an int16_t of -128 becomes 0xFF80, not
  // 0xFFFFFF80.
  Zvm_Error Result = Get(Buffer, Offset, Size, &Read);
  *Value = static_cast<uint16_t>(Read);
  return Result;
}

// One accessor under test: it writes a fixed value, or reads into Value.
struct Access {
  const char* Name;
  // Bytes touched by one access; the last accepted offset is Size - Width, so 4 for a width of 4
  // and 6 for a width of 2.
  int32_t Width;
  Zvm_Error (*Run)(uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t* Value);
};

// The lambdas capture nothing, so they convert to plain function pointers. The writing entries
// ignore Value, which therefore keeps its marker.
const Access Accesses[] = {
    {"PutU32LE", 4, [](uint8_t* B, int32_t O, int32_t S, uint32_t*) { return Zvm_Bytes_PutU32LE(B, O, S, 1); }},
    {"PutU16LE", 2, [](uint8_t* B, int32_t O, int32_t S, uint32_t*) { return Zvm_Bytes_PutU16LE(B, O, S, 1); }},
    {"PutU32BE", 4, [](uint8_t* B, int32_t O, int32_t S, uint32_t*) { return Zvm_Bytes_PutU32BE(B, O, S, 1); }},
    {"PutU16BE", 2, [](uint8_t* B, int32_t O, int32_t S, uint32_t*) { return Zvm_Bytes_PutU16BE(B, O, S, 1); }},
    {"PutBytes4", 4,
     [](uint8_t* B, int32_t O, int32_t S, uint32_t*) { return Zvm_Bytes_PutBytes4(B, O, S, 1, 2, 3, 4); }},
    {"GetU32LE", 4, [](uint8_t* B, int32_t O, int32_t S, uint32_t* V) { return Zvm_Bytes_GetU32LE(B, O, S, V); }},
    {"GetU16LE", 2, Get16<uint16_t, Zvm_Bytes_GetU16LE>},
    {"GetI16LE", 2, Get16<int16_t, Zvm_Bytes_GetI16LE>},
    {"GetU32BE", 4, [](uint8_t* B, int32_t O, int32_t S, uint32_t* V) { return Zvm_Bytes_GetU32BE(B, O, S, V); }},
    {"GetU16BE", 2, Get16<uint16_t, Zvm_Bytes_GetU16BE>},
    {"GetI16BE", 2, Get16<int16_t, Zvm_Bytes_GetI16BE>},
};

// Every accessor accepts exactly the offsets 0 .. Size - width, refuses the
// others (negative ones included) and then leaves buffer and result alone.
TEST(Bytes, AccessesOnlyInsideTheBuffer) {
  // Near INT32_MAX, Offset + Width would overflow a signed 32-bit sum and could look small; these
  // offsets must be refused all the same.
  const int32_t Offsets[] = {INT32_MIN, -4, -1, 0, 1, 4, 5, 6, 7, 8, INT32_MAX - 1, INT32_MAX};
  for (const Access& A : Accesses) {
    for (int32_t Offset : Offsets) {
      SCOPED_TRACE(std::string(A.Name) + " at " + std::to_string(Offset));
      // Four guard bytes lie on either side of the Size bytes handed over, so a write at offset -4
      // or 8 would land in the guards and be seen below.
      uint8_t Buffer[Size + 8];
      std::memset(Buffer, Fill, sizeof Buffer);
      uint32_t Value = 0x5A5A;
      Zvm_Error Result = A.Run(Buffer + 4, Offset, Size, &Value);
      bool Inside = Offset >= 0 && Offset <= Size - A.Width;
      EXPECT_EQ(Result, Inside ? 0 : ZVM_ERROR_RANGE);
      if (!Inside) {
        EXPECT_EQ(Value, 0x5A5Au);
        for (uint8_t Byte : Buffer) EXPECT_EQ(Byte, Fill);
      }
    }
  }
  // A buffer smaller than the access.
  uint8_t Small[2] = {1, 2};
  // Size - width is 2 - 4 = -2 here, so even offset 0 is out of range.
  EXPECT_EQ(Zvm_Bytes_PutU32LE(Small, 0, 2, 0), ZVM_ERROR_RANGE);
  EXPECT_EQ(Small[0], 1);
}

TEST(Bytes, ByteOrderOfEveryAccessor) {
  // After the two writes the buffer holds 11 22 33 44 44 33 22 11. Reading each half in the
  // opposite order must give 0x44332211 both times.
  uint8_t Buffer[Size] = {};
  ASSERT_EQ(Zvm_Bytes_PutU32LE(Buffer, 4, Size, 0x11223344u), 0);
  EXPECT_EQ(Buffer[4], 0x44);
  EXPECT_EQ(Buffer[7], 0x11);
  ASSERT_EQ(Zvm_Bytes_PutU32BE(Buffer, 0, Size, 0x11223344u), 0);
  EXPECT_EQ(Buffer[0], 0x11);
  EXPECT_EQ(Buffer[3], 0x44);

  uint32_t U32 = 0;
  ASSERT_EQ(Zvm_Bytes_GetU32LE(Buffer, 0, Size, &U32), 0);
  EXPECT_EQ(U32, 0x44332211u);
  ASSERT_EQ(Zvm_Bytes_GetU32BE(Buffer, 4, Size, &U32), 0);
  EXPECT_EQ(U32, 0x44332211u);

  // 0xFF80 has its top bit set: the signed readers must return -128, the unsigned ones 65408.
  ASSERT_EQ(Zvm_Bytes_PutU16LE(Buffer, 0, Size, 0xFF80), 0);
  ASSERT_EQ(Zvm_Bytes_PutU16BE(Buffer, 2, Size, 0xFF80), 0);
  int16_t I16 = 0;
  uint16_t U16 = 0;
  ASSERT_EQ(Zvm_Bytes_GetI16LE(Buffer, 0, Size, &I16), 0);
  EXPECT_EQ(I16, -128);
  ASSERT_EQ(Zvm_Bytes_GetU16LE(Buffer, 0, Size, &U16), 0);
  EXPECT_EQ(U16, 0xFF80);
  ASSERT_EQ(Zvm_Bytes_GetI16BE(Buffer, 2, Size, &I16), 0);
  EXPECT_EQ(I16, -128);
  ASSERT_EQ(Zvm_Bytes_GetU16BE(Buffer, 2, Size, &U16), 0);
  EXPECT_EQ(U16, 0xFF80);

  ASSERT_EQ(Zvm_Bytes_PutBytes4(Buffer, 4, Size, 1, 2, 3, 4), 0);
  EXPECT_EQ(0, std::memcmp(Buffer + 4, "\x01\x02\x03\x04", 4));

  int32_t I32 = 0;
  ASSERT_EQ(Zvm_Bytes_PutI32LE(Buffer, 0, Size, -2), 0);
  ASSERT_EQ(Zvm_Bytes_GetI32LE(Buffer, 0, Size, &I32), 0);
  EXPECT_EQ(I32, -2);
  // Big-endian -2 is FF FF FF FE, so the low byte comes last.
  ASSERT_EQ(Zvm_Bytes_PutI32BE(Buffer, 4, Size, -2), 0);
  EXPECT_EQ(Buffer[7], 0xFE);
}

TEST(Bytes, BitsAddressedFromAByteOffset) {
  uint8_t Buffer[4] = {};
  // Any nonzero value sets just the one bit: 7 gives 0x04, not three bits.
  ASSERT_EQ(Zvm_Bytes_SetBit(Buffer, 1, 10, 4, 7), 0);  // byte 2, bit 2
  EXPECT_EQ(Buffer[2], 0x04);
  uint8_t Bit = 0;
  ASSERT_EQ(Zvm_Bytes_GetBit(Buffer, 2, 2, 4, &Bit), 0);
  EXPECT_EQ(Bit, 1);
  ASSERT_EQ(Zvm_Bytes_SetBit(Buffer, 0, 18, 4, 0), 0);
  EXPECT_EQ(Buffer[2], 0);

  // Byte Offset + BitIndex / 8 must lie inside; negative positions never do.
  EXPECT_EQ(Zvm_Bytes_GetBit(Buffer, 3, 7, 4, &Bit), 0);
  EXPECT_EQ(Zvm_Bytes_GetBit(Buffer, 3, 8, 4, &Bit), ZVM_ERROR_RANGE);
  // The sum -1 + 8 / 8 is 0 and would lie inside, so the offset must be refused by itself.
  // Likewise -1 / 8 truncates to 0 in the next call, and INT32_MAX + 1 overflows in the one after.
  EXPECT_EQ(Zvm_Bytes_SetBit(Buffer, -1, 8, 4, 1), ZVM_ERROR_RANGE);
  EXPECT_EQ(Zvm_Bytes_SetBit(Buffer, 1, -1, 4, 1), ZVM_ERROR_RANGE);
  EXPECT_EQ(Zvm_Bytes_SetBit(Buffer, INT32_MAX, 8, 4, 1), ZVM_ERROR_RANGE);
  for (uint8_t Byte : Buffer) EXPECT_EQ(Byte, 0);
}

TEST(Bits, CountsAndPositions) {
  struct Case {
    uint32_t Value;
    int32_t Count, Highest, Lowest;
  };
  // Zero has no set bit, so both positions are -1. 0x00F0F000 has bits 12 to 15 and 20 to 23 set,
  // hence 8, 23 and 12.
  const Case Cases[] = {
      {0, 0, -1, -1},          {1, 1, 0, 0},           {0x80000000u, 1, 31, 31},
      {0xFFFFFFFFu, 32, 31, 0}, {0x00F0F000u, 8, 23, 12}, {0x40000001u, 2, 30, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(Zvm_Bits_PopCount(C.Value), C.Count);
    EXPECT_EQ(Zvm_Bits_HighestSetBit(C.Value), C.Highest);
    EXPECT_EQ(Zvm_Bits_LowestSetBit(C.Value), C.Lowest);
  }
}

}  // namespace
