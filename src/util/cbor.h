// A small CBOR (RFC 8949) writer and reader on bounded buffers, without
// allocation: unsigned and negative integers up to 64 bits, byte and text
// strings of definite length, arrays and maps of definite or indefinite
// length, the break code, false, true, null and undefined. No tags, no floats.
//
// Every operation returns 0 or -1024: ZVM_ERROR_MALFORMED for input that is
// short, malformed or outside the subset, ZVM_ERROR_OVERFLOW for a buffer too
// small, ZVM_ERROR_WRONG_MODE for a write to a reader. A failed write
// leaves what was written before the failing step (a head may stand without
// its content); callers treat the whole encoding as failed. A failed read
// zeroes its out-parameters; the read index stays where the failing step left
// it (behind the head when the content was the problem).
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct Zvm_CborBuffer {
  uint8_t* WriteData;        // null for a read-only buffer
  const uint8_t* ReadData;
  uint32_t Capacity;         // bytes that may be written
  uint32_t WriteIndex;       // bytes written; for a reader the data length
  uint32_t ReadIndex;
};

// The count of an indefinite-length array or map when writing.
constexpr uint32_t ZVM_CBOR_INDEFINITE = 0xFFFFFFFFu;
// Arrays and maps that Zvm_Cbor_Skip enters inside one another at most.
constexpr int32_t ZVM_CBOR_MAX_DEPTH = 16;

void Zvm_Cbor_InitBuffer(Zvm_CborBuffer* Buffer, uint8_t* Data, uint32_t Capacity);
void Zvm_Cbor_InitReader(Zvm_CborBuffer* Buffer, const uint8_t* Data, uint32_t Length);
void Zvm_Cbor_Reset(Zvm_CborBuffer* Buffer);
// Clears the buffer record and merges its success into *Result.
void Zvm_Cbor_Dispose(Zvm_CborBuffer* Buffer, Zvm_Error* Result);

Zvm_Error Zvm_Cbor_WriteBytes(Zvm_CborBuffer* Buffer, const void* Bytes, uint32_t Count);
Zvm_Error Zvm_Cbor_PeekBytes(Zvm_CborBuffer* Buffer, void* Out, uint32_t Count);
Zvm_Error Zvm_Cbor_ReadBytes(Zvm_CborBuffer* Buffer, void* Out, uint32_t Count);
Zvm_Error Zvm_Cbor_SkipBytes(Zvm_CborBuffer* Buffer, uint32_t Count);
// The low Count (<= 8) bytes of Value, most significant first.
Zvm_Error Zvm_Cbor_WriteBigEndian(Zvm_CborBuffer* Buffer, uint64_t Value, uint32_t Count);
Zvm_Error Zvm_Cbor_PeekBigEndian(Zvm_CborBuffer* Buffer, uint32_t Count, uint64_t* Value);
Zvm_Error Zvm_Cbor_ReadBigEndian(Zvm_CborBuffer* Buffer, uint32_t Count, uint64_t* Value);

Zvm_Error Zvm_Cbor_WriteInitialByte(Zvm_CborBuffer* Buffer, uint8_t Major, uint8_t Info);
Zvm_Error Zvm_Cbor_PeekInitialByte(Zvm_CborBuffer* Buffer, uint8_t* Major, uint8_t* Info);
Zvm_Error Zvm_Cbor_ReadInitialByte(Zvm_CborBuffer* Buffer, uint8_t* Major, uint8_t* Info);
// The shortest head for Argument.
Zvm_Error Zvm_Cbor_WriteHead(Zvm_CborBuffer* Buffer, uint8_t Major, uint64_t Argument);
// A definite head; additional information 28..31 fails. Never moves the read index.
Zvm_Error Zvm_Cbor_PeekHead(Zvm_CborBuffer* Buffer, uint8_t* Major, uint64_t* Argument, uint32_t* HeadLength);
Zvm_Error Zvm_Cbor_ReadHead(Zvm_CborBuffer* Buffer, uint8_t* Major, uint64_t* Argument);

Zvm_Error Zvm_Cbor_WriteUInt(Zvm_CborBuffer* Buffer, uint64_t Value);
Zvm_Error Zvm_Cbor_ReadUInt(Zvm_CborBuffer* Buffer, uint64_t* Value);
Zvm_Error Zvm_Cbor_WriteInt(Zvm_CborBuffer* Buffer, int64_t Value);
// Fails for integers outside the signed 64-bit range.
Zvm_Error Zvm_Cbor_ReadInt(Zvm_CborBuffer* Buffer, int64_t* Value);
Zvm_Error Zvm_Cbor_WriteByteString(Zvm_CborBuffer* Buffer, const void* Data, uint32_t Length);
// Fails when the string is longer than OutSize.
Zvm_Error Zvm_Cbor_ReadByteString(Zvm_CborBuffer* Buffer, void* Out, uint32_t OutSize, uint32_t* Length);
// Text bytes are not checked as UTF-8.
Zvm_Error Zvm_Cbor_WriteTextString(Zvm_CborBuffer* Buffer, const char* Text, uint32_t Length);
Zvm_Error Zvm_Cbor_WriteCString(Zvm_CborBuffer* Buffer, const char* Text);
Zvm_Error Zvm_Cbor_ReadTextString(Zvm_CborBuffer* Buffer, char* Out, uint32_t OutSize, uint32_t* Length);
// Reads a text of at most OutSize - 1 bytes and terminates it with 0.
Zvm_Error Zvm_Cbor_ReadCString(Zvm_CborBuffer* Buffer, char* Out, uint32_t OutSize);
// Count ZVM_CBOR_INDEFINITE writes an indefinite-length head. Reading one
// gives Count -1; a definite count above 2^31 - 1 fails.
Zvm_Error Zvm_Cbor_WriteArrayHead(Zvm_CborBuffer* Buffer, uint32_t Count);
Zvm_Error Zvm_Cbor_ReadArrayHead(Zvm_CborBuffer* Buffer, int32_t* Count);
Zvm_Error Zvm_Cbor_WriteMapHead(Zvm_CborBuffer* Buffer, uint32_t Count);
Zvm_Error Zvm_Cbor_ReadMapHead(Zvm_CborBuffer* Buffer, int32_t* Count);
// The optional readers consume their item only when it is there and report
// whether it was; an empty input fails.
Zvm_Error Zvm_Cbor_WriteBreak(Zvm_CborBuffer* Buffer);
Zvm_Error Zvm_Cbor_ReadBreak(Zvm_CborBuffer* Buffer, uint8_t* IsBreak);
Zvm_Error Zvm_Cbor_WriteBool(Zvm_CborBuffer* Buffer, uint8_t Value);
Zvm_Error Zvm_Cbor_ReadBool(Zvm_CborBuffer* Buffer, uint8_t* Value);
Zvm_Error Zvm_Cbor_WriteNull(Zvm_CborBuffer* Buffer);
Zvm_Error Zvm_Cbor_ReadNull(Zvm_CborBuffer* Buffer, uint8_t* IsNull);
Zvm_Error Zvm_Cbor_WriteUndefined(Zvm_CborBuffer* Buffer);
Zvm_Error Zvm_Cbor_ReadUndefined(Zvm_CborBuffer* Buffer, uint8_t* IsUndefined);

// Moves past one complete item. Fails on tags, floats, other simple values,
// a stray break, indefinite-length strings, negative integers below the
// signed 64-bit range and nesting deeper than ZVM_CBOR_MAX_DEPTH.
Zvm_Error Zvm_Cbor_Skip(Zvm_CborBuffer* Reader);
// Skips one item of Reader and appends its bytes to Writer.
Zvm_Error Zvm_Cbor_CopyItem(Zvm_CborBuffer* Writer, Zvm_CborBuffer* Reader);
