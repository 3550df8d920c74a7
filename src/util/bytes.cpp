/*
 * Reads and writes 16- and 32-bit integers and single bits in byte buffers, in either byte order
 * and independent of the host's own order and alignment. The checked accessors go through Get or
 * Put, which test the range with Fits before they touch the buffer and then use the shared load
 * and store loops. The unchecked ones call the little-endian loops directly.
 */
#include "util/bytes.h"

#include <bit>

namespace {

// Width bytes at Offset lie inside a buffer of Size bytes. A negative offset
// is refused as well as one past the end.
bool Fits(int32_t Offset, int32_t Width, int32_t Size) {
  // Compared by subtraction, because Offset + Width could overflow. With Size 8 and Width 4 the
  // last offset accepted is 4.
  return Offset >= 0 && Size >= Width && Offset <= Size - Width;
}

// Starts at the last byte, which is the highest: the bytes 34 12 give 0x1234.
uint32_t LoadLE(const uint8_t* Bytes, int Width) {
  uint32_t Value = 0;
  for (int i = Width - 1; i >= 0; --i) Value = (Value << 8) | Bytes[i];
  return Value;
}

// The same bytes 34 12 give 0x3412 here.
uint32_t LoadBE(const uint8_t* Bytes, int Width) {
  uint32_t Value = 0;
  for (int i = 0; i < Width; ++i) Value = (Value << 8) | Bytes[i];
  return Value;
}

// Only the low Width bytes of Value are stored, higher ones are dropped.
void StoreLE(uint8_t* Bytes, int Width, uint32_t Value) {
  for (int i = 0; i < Width; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

void StoreBE(uint8_t* Bytes, int Width, uint32_t Value) {
  for (int i = 0; i < Width; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * (Width - 1 - i)));
}

// The width follows from T. For a signed 16-bit T the final cast restores the sign: the
// little-endian bytes FE FF load as 0xFFFE and become -2. On a range error Value is left
// untouched.
template <typename T>
Zvm_Error Get(const uint8_t* Buffer, int32_t Offset, int32_t Size, T* Value, bool BigEndian) {
  constexpr int Width = sizeof(T);
  if (!Fits(Offset, Width, Size)) return ZVM_ERROR_RANGE;
  uint32_t Raw = BigEndian ? LoadBE(Buffer + Offset, Width) : LoadLE(Buffer + Offset, Width);
  *Value = static_cast<T>(Raw);
  return ZVM_OK;
}

// The width is a parameter here, since every value arrives widened to 32 bits and its type no
// longer tells it.
Zvm_Error Put(uint8_t* Buffer, int32_t Offset, int32_t Size, int Width, uint32_t Value, bool BigEndian) {
  if (!Fits(Offset, Width, Size)) return ZVM_ERROR_RANGE;
  if (BigEndian) {
    StoreBE(Buffer + Offset, Width, Value);
  } else {
    StoreLE(Buffer + Offset, Width, Value);
  }
  return ZVM_OK;
}

// The byte of a bit access, or -1 when it lies outside the buffer.
int32_t BitByte(int32_t Offset, int32_t BitIndex, int32_t Size) {
  if (BitIndex < 0) return -1;
  // Summed in 64 bits, so that a large offset and bit index cannot wrap to a valid position.
  // Offset 2 with bit index 13 gives byte 3.
  int64_t Byte = static_cast<int64_t>(Offset) + BitIndex / 8;
  if (Offset < 0 || Byte >= Size) return -1;
  return static_cast<int32_t>(Byte);
}

}  // namespace

Zvm_Error Zvm_Bytes_GetU32LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t* Value) {
  return Get(Buffer, Offset, Size, Value, false);
}
Zvm_Error Zvm_Bytes_PutU32LE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t Value) {
  return Put(Buffer, Offset, Size, 4, Value, false);
}
Zvm_Error Zvm_Bytes_GetU16LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t* Value) {
  return Get(Buffer, Offset, Size, Value, false);
}
Zvm_Error Zvm_Bytes_PutU16LE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t Value) {
  return Put(Buffer, Offset, Size, 2, Value, false);
}
Zvm_Error Zvm_Bytes_GetI16LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, int16_t* Value) {
  return Get(Buffer, Offset, Size, Value, false);
}
Zvm_Error Zvm_Bytes_PutBytes4(uint8_t* Buffer, int32_t Offset, int32_t Size, uint8_t Byte0, uint8_t Byte1,
                              uint8_t Byte2, uint8_t Byte3) {
  // Byte0 lands at the lowest address. Byte3 is made unsigned before the shift, since from 0x80 on
  // it would reach the sign bit of an int.
  uint32_t Bytes = Byte0 | (Byte1 << 8) | (Byte2 << 16) | (static_cast<uint32_t>(Byte3) << 24);
  return Put(Buffer, Offset, Size, 4, Bytes, false);
}
Zvm_Error Zvm_Bytes_GetU32BE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t* Value) {
  return Get(Buffer, Offset, Size, Value, true);
}
Zvm_Error Zvm_Bytes_PutU32BE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t Value) {
  return Put(Buffer, Offset, Size, 4, Value, true);
}
Zvm_Error Zvm_Bytes_GetU16BE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t* Value) {
  return Get(Buffer, Offset, Size, Value, true);
}
Zvm_Error Zvm_Bytes_PutU16BE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t Value) {
  return Put(Buffer, Offset, Size, 2, Value, true);
}
Zvm_Error Zvm_Bytes_GetI16BE(const uint8_t* Buffer, int32_t Offset, int32_t Size, int16_t* Value) {
  return Get(Buffer, Offset, Size, Value, true);
}

// The caller guarantees four readable bytes. No alignment is needed, as they are read one by one.
uint32_t Zvm_Bytes_LoadU32LE(const uint8_t* Bytes) { return LoadLE(Bytes, 4); }
uint16_t Zvm_Bytes_LoadU16LE(const uint8_t* Bytes) { return static_cast<uint16_t>(LoadLE(Bytes, 2)); }
void Zvm_Bytes_StoreU32LE(uint8_t* Bytes, uint32_t Value) { StoreLE(Bytes, 4, Value); }
void Zvm_Bytes_StoreU16LE(uint8_t* Bytes, uint16_t Value) { StoreLE(Bytes, 2, Value); }

// Bits count from the lowest: bit index 13 is bit 5 of its byte. On a range error Bit is not
// written.
Zvm_Error Zvm_Bytes_GetBit(const uint8_t* Buffer, int32_t Offset, int32_t BitIndex, int32_t Size, uint8_t* Bit) {
  int32_t Byte = BitByte(Offset, BitIndex, Size);
  if (Byte < 0) return ZVM_ERROR_RANGE;
  *Bit = (Buffer[Byte] >> (BitIndex % 8)) & 1;
  return ZVM_OK;
}

Zvm_Error Zvm_Bytes_SetBit(uint8_t* Buffer, int32_t Offset, int32_t BitIndex, int32_t Size, uint8_t Value) {
  int32_t Byte = BitByte(Offset, BitIndex, Size);
  if (Byte < 0) return ZVM_ERROR_RANGE;
  // The byte is read, changed and written back, so its other seven bits keep their values.
  uint8_t Mask = static_cast<uint8_t>(1u << (BitIndex % 8));
  if (Value != 0) {
    Buffer[Byte] |= Mask;
  } else {
    Buffer[Byte] &= static_cast<uint8_t>(~Mask);
  }
  return ZVM_OK;
}

int32_t Zvm_Bits_PopCount(uint32_t Value) { return std::popcount(Value); }

// 0x50 has 25 leading zeros, which gives bit 6. Zero is singled out to keep its result at -1.
int32_t Zvm_Bits_HighestSetBit(uint32_t Value) { return Value == 0 ? -1 : 31 - std::countl_zero(Value); }

// 0x50 gives 4. Without the test, zero would give 32.
int32_t Zvm_Bits_LowestSetBit(uint32_t Value) { return Value == 0 ? -1 : std::countr_zero(Value); }
