// Bounds-checked little- and big-endian access to byte buffers, and bit helpers.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Every accessor checks that the whole access lies inside the buffer
// (0 <= Offset and Offset + width <= Size) and returns ZVM_ERROR_RANGE
// otherwise, reading or writing nothing.
Zvm_Error Zvm_Bytes_GetU32LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t* Value);
Zvm_Error Zvm_Bytes_PutU32LE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t Value);
Zvm_Error Zvm_Bytes_GetU16LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t* Value);
Zvm_Error Zvm_Bytes_PutU16LE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t Value);
Zvm_Error Zvm_Bytes_GetI16LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, int16_t* Value);
Zvm_Error Zvm_Bytes_PutBytes4(uint8_t* Buffer, int32_t Offset, int32_t Size, uint8_t Byte0, uint8_t Byte1,
                              uint8_t Byte2, uint8_t Byte3);
Zvm_Error Zvm_Bytes_GetU32BE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t* Value);
Zvm_Error Zvm_Bytes_PutU32BE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint32_t Value);
Zvm_Error Zvm_Bytes_GetU16BE(const uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t* Value);
Zvm_Error Zvm_Bytes_PutU16BE(uint8_t* Buffer, int32_t Offset, int32_t Size, uint16_t Value);
Zvm_Error Zvm_Bytes_GetI16BE(const uint8_t* Buffer, int32_t Offset, int32_t Size, int16_t* Value);

// The signed 32-bit accesses are the unsigned ones.
inline Zvm_Error Zvm_Bytes_GetI32LE(const uint8_t* Buffer, int32_t Offset, int32_t Size, int32_t* Value) {
  return Zvm_Bytes_GetU32LE(Buffer, Offset, Size, reinterpret_cast<uint32_t*>(Value));
}
inline Zvm_Error Zvm_Bytes_PutI32LE(uint8_t* Buffer, int32_t Offset, int32_t Size, int32_t Value) {
  return Zvm_Bytes_PutU32LE(Buffer, Offset, Size, static_cast<uint32_t>(Value));
}
inline Zvm_Error Zvm_Bytes_PutI32BE(uint8_t* Buffer, int32_t Offset, int32_t Size, int32_t Value) {
  return Zvm_Bytes_PutU32BE(Buffer, Offset, Size, static_cast<uint32_t>(Value));
}

// Unchecked little-endian loads and stores, for records whose bounds the
// caller has checked once (headers, trailers, fixed records).
uint32_t Zvm_Bytes_LoadU32LE(const uint8_t* Bytes);
uint16_t Zvm_Bytes_LoadU16LE(const uint8_t* Bytes);
void Zvm_Bytes_StoreU32LE(uint8_t* Bytes, uint32_t Value);
void Zvm_Bytes_StoreU16LE(uint8_t* Bytes, uint16_t Value);

// Bit BitIndex % 8 of byte Offset + BitIndex / 8. SetBit sets the bit for a
// non-zero Value and clears it for 0.
Zvm_Error Zvm_Bytes_GetBit(const uint8_t* Buffer, int32_t Offset, int32_t BitIndex, int32_t Size, uint8_t* Bit);
Zvm_Error Zvm_Bytes_SetBit(uint8_t* Buffer, int32_t Offset, int32_t BitIndex, int32_t Size, uint8_t Value);

int32_t Zvm_Bits_PopCount(uint32_t Value);
// 31 when the value is negative as signed, else the highest set bit; -1 for 0.
int32_t Zvm_Bits_HighestSetBit(uint32_t Value);
// The lowest set bit 0..31; -1 for 0.
int32_t Zvm_Bits_LowestSetBit(uint32_t Value);
