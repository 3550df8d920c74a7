/*
 * Encodes CBOR items and hands each piece straight to the caller's write function. The typed
 * functions either pick a major type and go through CborWriter_WriteHead or send one fixed byte;
 * both ways meet in CborWriter_WriteRaw, which checks the writer and makes the call.
 * CborWriter_End calls the write function itself, because CborWriter_WriteRaw would replace its
 * null pointer. CborWriter_Init must come first. Array nesting and item counts are not tracked, so
 * the caller has to match them.
 */
#include "rpc/cbor_writer.h"

#include <cstring>

namespace {

constexpr uint8_t MajorUnsigned = 0;
constexpr uint8_t MajorNegative = 1;
constexpr uint8_t MajorBytes = 2;
constexpr uint8_t MajorText = 3;
constexpr uint8_t MajorArray = 4;

// Complete initial bytes, major type in the top three bits: 0x9F is 4 << 5 | 31, 0xF4 is 7 << 5 |
// 20.
constexpr uint8_t ByteIndefiniteArray = 0x9F;
constexpr uint8_t ByteBreak = 0xFF;
constexpr uint8_t ByteFalse = 0xF4;
constexpr uint8_t ByteTrue = 0xF5;
constexpr uint8_t ByteNull = 0xF6;

// Stands in for the content of an empty string given without a pointer: a
// null pointer with length 0 would tell the write function that the message
// has ended.
constexpr uint8_t NoContent = 0;

bool Usable(const CborWriter* Writer) { return Writer != nullptr && Writer->Write != nullptr; }

Zvm_Error WriteByte(CborWriter* Writer, uint8_t Byte) { return CborWriter_WriteRaw(Writer, &Byte, 1); }

// A head followed by Length content bytes.
Zvm_Error WriteString(CborWriter* Writer, uint8_t Major, const void* Bytes, uint32_t Length) {
  // Checked before the head goes out, since a head announcing Length bytes with none following
  // would spoil the rest of the stream.
  if (!Usable(Writer) || (Bytes == nullptr && Length > 0)) return ZVM_ERROR_NULL_STATE;
  Zvm_Error Head = CborWriter_WriteHead(Writer, Major, Length);
  if (Head < 0) return Head;
  return CborWriter_WriteRaw(Writer, Bytes, Length);
}

}  // namespace

Zvm_Error CborWriter_Init(CborWriter* Writer, CborWriter_WriteFunction Write, void* Context) {
  if (Writer == nullptr) return ZVM_ERROR_NULL_STATE;
  // A null Write is accepted here; Usable then turns down the later writes.
  Writer->Write = Write;
  Writer->Context = Context;
  return ZVM_OK;
}

Zvm_Error CborWriter_End(CborWriter* Writer) {
  if (!Usable(Writer)) return ZVM_ERROR_NULL_STATE;
  Zvm_Error Result = Writer->Write(nullptr, 0, Writer->Context);
  // Positive results are folded into ZVM_OK here, whereas the item functions pass them on.
  return Result < 0 ? Result : ZVM_OK;
}

Zvm_Error CborWriter_Release(CborWriter*) { return ZVM_OK; }

Zvm_Error CborWriter_WriteRaw(CborWriter* Writer, const void* Bytes, uint32_t Length) {
  if (!Usable(Writer)) return ZVM_ERROR_NULL_STATE;
  if (Bytes == nullptr) {
    if (Length > 0) return ZVM_ERROR_NULL_STATE;
    Bytes = &NoContent;
  }
  return Writer->Write(static_cast<const uint8_t*>(Bytes), Length, Writer->Context);
}

Zvm_Error CborWriter_WriteInitialByte(CborWriter* Writer, uint8_t Major, uint8_t Info) {
  // Major has three bits and Info five; a larger Info would spill into the major type.
  if (Major > 7 || Info > 31) return ZVM_ERROR_MALFORMED;
  return WriteByte(Writer, static_cast<uint8_t>(Major << 5 | Info));
}

Zvm_Error CborWriter_WriteArgument(CborWriter* Writer, uint64_t Value, uint32_t Count) {
  if (!Usable(Writer)) return ZVM_ERROR_NULL_STATE;
  if (Count > 8) return ZVM_ERROR_OVERFLOW;
  if (Count == 0) return ZVM_OK;
  uint8_t Bytes[8];
  // Big-endian: 500 (0x01F4) with Count 2 is shifted by 8, then by 0, giving 01 F4.
  for (uint32_t i = 0; i < Count; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * (Count - 1 - i)));
  return CborWriter_WriteRaw(Writer, Bytes, Count);
}

Zvm_Error CborWriter_WriteHead(CborWriter* Writer, uint8_t Major, uint64_t Argument) {
  uint8_t Info;
  uint32_t Count;
  // Up to 23 the argument sits in the initial byte itself; 24 to 27 announce 1, 2, 4 or 8 bytes. A
  // text of 500 bytes gets 79 01 F4.
  if (Argument <= 23) {
    Info = static_cast<uint8_t>(Argument);
    Count = 0;
  } else if (Argument <= 0xFF) {
    Info = 24;
    Count = 1;
  } else if (Argument <= 0xFFFF) {
    Info = 25;
    Count = 2;
  } else if (Argument <= 0xFFFFFFFFull) {
    Info = 26;
    Count = 4;
  } else {
    Info = 27;
    Count = 8;
  }
  Zvm_Error Result = CborWriter_WriteInitialByte(Writer, Major, Info);
  if (Result < 0 || Count == 0) return Result;
  return CborWriter_WriteArgument(Writer, Argument, Count);
}

Zvm_Error CborWriter_WriteUInt(CborWriter* Writer, uint64_t Value) {
  return CborWriter_WriteHead(Writer, MajorUnsigned, Value);
}

Zvm_Error CborWriter_WriteInt(CborWriter* Writer, int64_t Value) {
  if (Value >= 0) return CborWriter_WriteHead(Writer, MajorUnsigned, static_cast<uint64_t>(Value));
  // -1 - Value, computed without overflow for the smallest value.
  return CborWriter_WriteHead(Writer, MajorNegative, ~static_cast<uint64_t>(Value));
}

Zvm_Error CborWriter_WriteBytes(CborWriter* Writer, const void* Bytes, uint32_t Length) {
  return WriteString(Writer, MajorBytes, Bytes, Length);
}

Zvm_Error CborWriter_WriteTextN(CborWriter* Writer, const char* Text, uint32_t Length) {
  return WriteString(Writer, MajorText, Text, Length);
}

Zvm_Error CborWriter_WriteText(CborWriter* Writer, const char* Text) {
  // Must precede strlen, which may not be given a null pointer.
  if (Text == nullptr) return ZVM_ERROR_NULL_STATE;
  return WriteString(Writer, MajorText, Text, static_cast<uint32_t>(std::strlen(Text)));
}

Zvm_Error CborWriter_WriteArrayHead(CborWriter* Writer, uint32_t Count) {
  // The marker value is taken out of the definite counts, so the largest definite array has
  // 0xFFFFFFFE items.
  if (Count == CBOR_WRITER_INDEFINITE) return WriteByte(Writer, ByteIndefiniteArray);
  return CborWriter_WriteHead(Writer, MajorArray, Count);
}

Zvm_Error CborWriter_WriteBreak(CborWriter* Writer) { return WriteByte(Writer, ByteBreak); }

Zvm_Error CborWriter_WriteBool(CborWriter* Writer, bool Value) {
  return WriteByte(Writer, Value ? ByteTrue : ByteFalse);
}

Zvm_Error CborWriter_WriteNull(CborWriter* Writer) { return WriteByte(Writer, ByteNull); }
