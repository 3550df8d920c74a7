/*
 * Writes and reads a subset of CBOR (RFC 8949) in a caller's buffer: integers, strings, arrays,
 * maps and the simple values false, true, null and undefined. Writes append at WriteIndex, reads
 * advance ReadIndex and never pass WriteIndex, which marks the end of the data. Most items go
 * through one pair of functions for the head, the initial byte plus its argument, and the typed
 * functions add their checks and content. A reader usually peeks first and consumes only after the
 * checks, and Zvm_Cbor_Skip passes over a whole nested item with the same pieces.
 */
#include "util/cbor.h"

#include <cstring>

namespace {

// Read: input too short, malformed or outside the subset; written or read:
// a buffer too small; written: a read-only buffer.
constexpr Zvm_Error Malformed = ZVM_ERROR_MALFORMED;
constexpr Zvm_Error Full = ZVM_ERROR_OVERFLOW;
constexpr Zvm_Error WrongMode = ZVM_ERROR_WRONG_MODE;

// The major type fills the upper three bits of an initial byte. The lower five hold the argument
// itself or say how it is stored.
constexpr uint8_t MajorUnsigned = 0;
constexpr uint8_t MajorNegative = 1;
constexpr uint8_t MajorBytes = 2;
constexpr uint8_t MajorText = 3;
constexpr uint8_t MajorArray = 4;
constexpr uint8_t MajorMap = 5;
constexpr uint8_t MajorTag = 6;
// In an array or map head this stands for a length left open, with the end marked by a break byte.
constexpr uint8_t InfoIndefinite = 31;

// The simple values are major type 7 with info 20 to 23: 7 << 5 | 20 is 0xF4. The break byte is
// the same type with info 31.
constexpr uint8_t ByteFalse = 0xF4;
constexpr uint8_t ByteTrue = 0xF5;
constexpr uint8_t ByteNull = 0xF6;
constexpr uint8_t ByteUndefined = 0xF7;
constexpr uint8_t ByteBreak = 0xFF;

constexpr uint64_t Int64Max = 0x7FFFFFFFFFFFFFFFull;

// Gives 0 rather than a wrapped difference when ReadIndex is at or past the end.
uint32_t Remaining(const Zvm_CborBuffer* Buffer) {
  return Buffer->ReadIndex < Buffer->WriteIndex ? Buffer->WriteIndex - Buffer->ReadIndex : 0;
}

// Count further bytes lie inside the data (64-bit so that no count wraps).
bool Readable(const Zvm_CborBuffer* Buffer, uint64_t Count) { return Count <= Remaining(Buffer); }

// Reads the next byte without consuming it.
Zvm_Error PeekByte(Zvm_CborBuffer* Buffer, uint8_t* Byte) {
  if (!Readable(Buffer, 1)) return Malformed;
  *Byte = Buffer->ReadData[Buffer->ReadIndex];
  return ZVM_OK;
}

// A head of the given major type with its argument, not consumed.
Zvm_Error PeekTyped(Zvm_CborBuffer* Buffer, uint8_t Major, uint64_t* Argument, uint32_t* HeadLength) {
  uint8_t Found;
  // A wrong type gives the same error as broken input. As nothing is consumed, the caller can
  // still try to read another type.
  Zvm_Error Result = Zvm_Cbor_PeekHead(Buffer, &Found, Argument, HeadLength);
  if (Result < 0 || Found != Major) {
    *Argument = 0;
    return Malformed;
  }
  return ZVM_OK;
}

// A one-byte simple value when present: consumed, *Present = 1.
Zvm_Error ReadOptional(Zvm_CborBuffer* Buffer, uint8_t Expected, uint8_t* Present) {
  // Fails only at the end of the data. Any other byte is a success with Present 0 and stays
  // unread, so the caller can go on to read it as an item.
  uint8_t Byte;
  *Present = 0;
  if (PeekByte(Buffer, &Byte) < 0) return Malformed;
  if (Byte == Expected) {
    Buffer->ReadIndex += 1;
    *Present = 1;
  }
  return ZVM_OK;
}

Zvm_Error WriteByte(Zvm_CborBuffer* Buffer, uint8_t Byte) { return Zvm_Cbor_WriteBytes(Buffer, &Byte, 1); }

// Head and content of a byte or text string, content bounded by OutSize.
Zvm_Error ReadString(Zvm_CborBuffer* Buffer, uint8_t Major, void* Out, uint32_t OutSize, uint32_t* Length) {
  uint64_t Argument;
  uint32_t HeadLength;
  *Length = 0;
  if (PeekTyped(Buffer, Major, &Argument, &HeadLength) < 0) return Malformed;
  // The head is consumed before the content is tested, so after Full the reader stands at the
  // content and Length is 0. Strings of indefinite length already fail at the head.
  Buffer->ReadIndex += HeadLength;
  if (Argument > OutSize || Zvm_Cbor_ReadBytes(Buffer, Out, static_cast<uint32_t>(Argument)) < 0) return Full;
  *Length = static_cast<uint32_t>(Argument);
  return ZVM_OK;
}

// The head of an array or map; an indefinite one gives -1. Counts that do
// not fit a signed 32-bit count fail.
Zvm_Error ReadContainerHead(Zvm_CborBuffer* Buffer, uint8_t Major, int32_t* Count) {
  uint8_t Found;
  uint8_t Info;
  *Count = 0;
  if (Zvm_Cbor_PeekInitialByte(Buffer, &Found, &Info) < 0 || Found != Major) return Malformed;
  // Tested before the full head is read, because Zvm_Cbor_PeekHead refuses this info value.
  if (Info == InfoIndefinite) {
    Buffer->ReadIndex += 1;
    *Count = -1;
    return ZVM_OK;
  }
  uint64_t Argument;
  uint32_t HeadLength;
  // The limit keeps a count positive as signed, so that -1 can only mean indefinite.
  if (Zvm_Cbor_PeekHead(Buffer, &Found, &Argument, &HeadLength) < 0 || Argument > 0x7FFFFFFFu) return Malformed;
  Buffer->ReadIndex += HeadLength;
  *Count = static_cast<int32_t>(Argument);
  return ZVM_OK;
}

// ZVM_CBOR_INDEFINITE is a reserved count, and the caller then has to end the container with
// Zvm_Cbor_WriteBreak.
Zvm_Error WriteContainerHead(Zvm_CborBuffer* Buffer, uint8_t Major, uint32_t Count) {
  if (Count == ZVM_CBOR_INDEFINITE) return Zvm_Cbor_WriteInitialByte(Buffer, Major, InfoIndefinite);
  return Zvm_Cbor_WriteHead(Buffer, Major, Count);
}

// One open array or map while skipping.
struct SkipLevel {
  uint64_t Items;  // definite: items still to skip; indefinite: items skipped
  bool Indefinite;
  bool Map;
};

// A definite level counts down to its end. An indefinite one counts up, which Zvm_Cbor_Skip needs
// only to tell an even number from an odd one.
void CountItem(SkipLevel* Level) {
  if (Level->Indefinite) {
    ++Level->Items;
  } else {
    --Level->Items;
  }
}

// Consumes the head of the next item and, for a string, its content. A
// container reports its number of items (keys and values counted apart) or
// that it is indefinite; everything else has Items 0.
Zvm_Error SkipHead(Zvm_CborBuffer* Buffer, SkipLevel* Opened, bool* IsContainer) {
  uint8_t Major;
  uint8_t Info;
  *IsContainer = false;
  if (Zvm_Cbor_PeekInitialByte(Buffer, &Major, &Info) < 0) return Malformed;
  uint64_t Argument;
  switch (Major) {
    case MajorUnsigned:
      return Zvm_Cbor_ReadHead(Buffer, &Major, &Argument);
    case MajorNegative: {
      int64_t Value;
      // Goes through the signed reader, so a negative number below the 64-bit signed range is
      // refused, while unsigned ones may use all 64 bits.
      return Zvm_Cbor_ReadInt(Buffer, &Value);
    }
    case MajorBytes:
    case MajorText:
      if (Zvm_Cbor_ReadHead(Buffer, &Major, &Argument) < 0 || !Readable(Buffer, Argument)) return Malformed;
      // The cast loses nothing, since Readable has just bounded the length by the remaining 32-bit
      // count.
      Buffer->ReadIndex += static_cast<uint32_t>(Argument);
      return ZVM_OK;
    case MajorArray:
    case MajorMap:
      *IsContainer = true;
      Opened->Map = Major == MajorMap;
      Opened->Indefinite = Info == InfoIndefinite;
      Opened->Items = 0;
      if (Opened->Indefinite) {
        Buffer->ReadIndex += 1;
        return ZVM_OK;
      }
      if (Zvm_Cbor_ReadHead(Buffer, &Major, &Argument) < 0) return Malformed;
      // Every item takes at least one byte: a count beyond the data is a
      // short input, found before any loop over it.
      if (!Readable(Buffer, Argument) || (Opened->Map && !Readable(Buffer, 2 * Argument))) return Malformed;
      // The count is already bounded by the remaining bytes, so doubling it cannot wrap. A map of
      // 3 pairs gives 6 items.
      Opened->Items = Opened->Map ? 2 * Argument : Argument;
      return ZVM_OK;
    // Tags are outside the subset, so an item that contains one cannot be skipped or copied.
    case MajorTag:
      return Malformed;
    default: {
      // Major type 7 is put back together as one byte. Floats fall outside the accepted range, and
      // so does a break with no open indefinite container.
      uint8_t Byte = static_cast<uint8_t>(Major << 5 | Info);
      if (Byte < ByteFalse || Byte > ByteUndefined) return Malformed;
      Buffer->ReadIndex += 1;
      return ZVM_OK;
    }
  }
}

}  // namespace

// Reads and writes share the memory, so what has been written can be read back, up to WriteIndex.
// The caller keeps ownership of Data.
void Zvm_Cbor_InitBuffer(Zvm_CborBuffer* Buffer, uint8_t* Data, uint32_t Capacity) {
  *Buffer = {Data, Data, Capacity, 0, 0};
}

// WriteIndex starts at Length, because it marks the end of the readable data. The null write
// pointer makes every write fail with WrongMode.
void Zvm_Cbor_InitReader(Zvm_CborBuffer* Buffer, const uint8_t* Data, uint32_t Length) {
  *Buffer = {nullptr, Data, Length, Length, 0};
}

// Meant for a buffer that is written again: on a reader it leaves nothing to read, as the end of
// the data moves to 0.
void Zvm_Cbor_Reset(Zvm_CborBuffer* Buffer) {
  Buffer->WriteIndex = 0;
  Buffer->ReadIndex = 0;
}

void Zvm_Cbor_Dispose(Zvm_CborBuffer* Buffer, Zvm_Error* Result) {
  *Buffer = {nullptr, nullptr, 0, 0, 0};
  Zvm_Error Success = ZVM_OK;
  Zvm_Error_Merge(&Success, Result);
}

Zvm_Error Zvm_Cbor_WriteBytes(Zvm_CborBuffer* Buffer, const void* Bytes, uint32_t Count) {
  if (Buffer->WriteData == nullptr) return WrongMode;
  // Added in 64 bits, so that a large Count cannot wrap past the test. Nothing is copied when the
  // whole of it does not fit.
  if (static_cast<uint64_t>(Buffer->WriteIndex) + Count > Buffer->Capacity) return Full;
  // With a Count of 0 Bytes may be null, which must not reach memcpy.
  if (Count > 0) std::memcpy(Buffer->WriteData + Buffer->WriteIndex, Bytes, Count);
  Buffer->WriteIndex += Count;
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_PeekBytes(Zvm_CborBuffer* Buffer, void* Out, uint32_t Count) {
  if (!Readable(Buffer, Count)) return Malformed;
  if (Count > 0) std::memcpy(Out, Buffer->ReadData + Buffer->ReadIndex, Count);
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_ReadBytes(Zvm_CborBuffer* Buffer, void* Out, uint32_t Count) {
  if (Zvm_Cbor_PeekBytes(Buffer, Out, Count) < 0) return Malformed;
  Buffer->ReadIndex += Count;
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_SkipBytes(Zvm_CborBuffer* Buffer, uint32_t Count) {
  if (!Readable(Buffer, Count)) return Malformed;
  Buffer->ReadIndex += Count;
  return ZVM_OK;
}

// The highest of the Count bytes comes first: 0x1234 with Count 2 is written as 12 34. Bits above
// Count bytes are dropped, and more than 8 would overrun the local array.
Zvm_Error Zvm_Cbor_WriteBigEndian(Zvm_CborBuffer* Buffer, uint64_t Value, uint32_t Count) {
  if (Count > 8) return Full;
  uint8_t Bytes[8];
  for (uint32_t i = 0; i < Count; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * (Count - 1 - i)));
  return Zvm_Cbor_WriteBytes(Buffer, Bytes, Count);
}

// On failure Value is 0, never a partial number.
Zvm_Error Zvm_Cbor_PeekBigEndian(Zvm_CborBuffer* Buffer, uint32_t Count, uint64_t* Value) {
  uint8_t Bytes[8];
  *Value = 0;
  if (Count > 8 || Zvm_Cbor_PeekBytes(Buffer, Bytes, Count) < 0) return Malformed;
  uint64_t Result = 0;
  for (uint32_t i = 0; i < Count; ++i) Result = (Result << 8) | Bytes[i];
  *Value = Result;
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_ReadBigEndian(Zvm_CborBuffer* Buffer, uint32_t Count, uint64_t* Value) {
  if (Zvm_Cbor_PeekBigEndian(Buffer, Count, Value) < 0) return Malformed;
  Buffer->ReadIndex += Count;
  return ZVM_OK;
}

// Info has to stay within 0 to 31, as higher bits would run into the major type.
Zvm_Error Zvm_Cbor_WriteInitialByte(Zvm_CborBuffer* Buffer, uint8_t Major, uint8_t Info) {
  return WriteByte(Buffer, static_cast<uint8_t>(Major << 5 | Info));
}

Zvm_Error Zvm_Cbor_PeekInitialByte(Zvm_CborBuffer* Buffer, uint8_t* Major, uint8_t* Info) {
  // Preset to 0, so that at the end of the data both outputs are defined beside the error.
  uint8_t Byte = 0;
  Zvm_Error Result = PeekByte(Buffer, &Byte);
  *Major = Byte >> 5;
  *Info = Byte & 0x1F;
  return Result;
}

Zvm_Error Zvm_Cbor_ReadInitialByte(Zvm_CborBuffer* Buffer, uint8_t* Major, uint8_t* Info) {
  if (Zvm_Cbor_PeekInitialByte(Buffer, Major, Info) < 0) return Malformed;
  Buffer->ReadIndex += 1;
  return ZVM_OK;
}

// Picks the shortest form. As an unsigned integer 23 is the single byte 17, 24 becomes 18 18 and
// 500 becomes 19 01 F4.
Zvm_Error Zvm_Cbor_WriteHead(Zvm_CborBuffer* Buffer, uint8_t Major, uint64_t Argument) {
  if (Argument <= 23) return Zvm_Cbor_WriteInitialByte(Buffer, Major, static_cast<uint8_t>(Argument));
  uint8_t Info;
  uint32_t Count;
  if (Argument <= 0xFF) {
    Info = 24, Count = 1;
  } else if (Argument <= 0xFFFF) {
    Info = 25, Count = 2;
  } else if (Argument <= 0xFFFFFFFFu) {
    Info = 26, Count = 4;
  } else {
    Info = 27, Count = 8;
  }
  if (Zvm_Cbor_WriteInitialByte(Buffer, Major, Info) < 0) return Malformed;
  return Zvm_Cbor_WriteBigEndian(Buffer, Argument, Count);
}

Zvm_Error Zvm_Cbor_PeekHead(Zvm_CborBuffer* Buffer, uint8_t* Major, uint64_t* Argument, uint32_t* HeadLength) {
  uint8_t Info;
  *Argument = 0;
  *HeadLength = 0;
  if (Zvm_Cbor_PeekInitialByte(Buffer, Major, &Info) < 0) return Malformed;
  if (Info <= 23) {
    *Argument = Info;
    *HeadLength = 1;
    return ZVM_OK;
  }
  // 28 to 30 are reserved and 31 has no argument. Callers that accept an indefinite length look at
  // the initial byte first.
  if (Info >= 28) return Malformed;
  // Info 24 to 27 gives 1, 2, 4 or 8 bytes: 0x19 has info 25, so 2 bytes follow and the head is 3
  // long. Longer forms than needed are accepted, 18 05 reads as 5.
  uint32_t Count = 1u << (Info - 24);
  // The argument bytes follow the initial byte.
  Zvm_CborBuffer After = *Buffer;
  // Only the local copy moves, so the caller's buffer stays at the initial byte.
  After.ReadIndex += 1;
  if (Zvm_Cbor_PeekBigEndian(&After, Count, Argument) < 0) return Malformed;
  *HeadLength = 1 + Count;
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_ReadHead(Zvm_CborBuffer* Buffer, uint8_t* Major, uint64_t* Argument) {
  uint32_t HeadLength;
  if (Zvm_Cbor_PeekHead(Buffer, Major, Argument, &HeadLength) < 0) return Malformed;
  Buffer->ReadIndex += HeadLength;
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_WriteUInt(Zvm_CborBuffer* Buffer, uint64_t Value) {
  return Zvm_Cbor_WriteHead(Buffer, MajorUnsigned, Value);
}

Zvm_Error Zvm_Cbor_ReadUInt(Zvm_CborBuffer* Buffer, uint64_t* Value) {
  uint32_t HeadLength;
  if (PeekTyped(Buffer, MajorUnsigned, Value, &HeadLength) < 0) return Malformed;
  Buffer->ReadIndex += HeadLength;
  return ZVM_OK;
}

// A negative number is stored as -1 - Value: -1 gives argument 0, and -500 gives 499, written as
// 39 01 F3.
Zvm_Error Zvm_Cbor_WriteInt(Zvm_CborBuffer* Buffer, int64_t Value) {
  if (Value >= 0) return Zvm_Cbor_WriteHead(Buffer, MajorUnsigned, static_cast<uint64_t>(Value));
  // -1 - Value without overflow for the most negative value.
  return Zvm_Cbor_WriteHead(Buffer, MajorNegative, ~static_cast<uint64_t>(Value));
}

Zvm_Error Zvm_Cbor_ReadInt(Zvm_CborBuffer* Buffer, int64_t* Value) {
  uint8_t Major;
  uint64_t Argument;
  uint32_t HeadLength;
  *Value = 0;
  if (Zvm_Cbor_PeekHead(Buffer, &Major, &Argument, &HeadLength) < 0) return Malformed;
  // With this limit both results fit: the largest argument gives the largest int64_t, or as a
  // negative number the smallest. Nothing is consumed when the test fails.
  if ((Major != MajorUnsigned && Major != MajorNegative) || Argument > Int64Max) return Malformed;
  Buffer->ReadIndex += HeadLength;
  *Value = Major == MajorUnsigned ? static_cast<int64_t>(Argument) : -1 - static_cast<int64_t>(Argument);
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_WriteByteString(Zvm_CborBuffer* Buffer, const void* Data, uint32_t Length) {
  if (Zvm_Cbor_WriteHead(Buffer, MajorBytes, Length) < 0) return Malformed;
  return Zvm_Cbor_WriteBytes(Buffer, Data, Length);
}

Zvm_Error Zvm_Cbor_ReadByteString(Zvm_CborBuffer* Buffer, void* Out, uint32_t OutSize, uint32_t* Length) {
  return ReadString(Buffer, MajorBytes, Out, OutSize, Length);
}

Zvm_Error Zvm_Cbor_WriteTextString(Zvm_CborBuffer* Buffer, const char* Text, uint32_t Length) {
  if (Zvm_Cbor_WriteHead(Buffer, MajorText, Length) < 0) return Malformed;
  return Zvm_Cbor_WriteBytes(Buffer, Text, Length);
}

// The length written excludes the terminating zero, which is not stored.
Zvm_Error Zvm_Cbor_WriteCString(Zvm_CborBuffer* Buffer, const char* Text) {
  return Zvm_Cbor_WriteTextString(Buffer, Text, static_cast<uint32_t>(std::strlen(Text)));
}

Zvm_Error Zvm_Cbor_ReadTextString(Zvm_CborBuffer* Buffer, char* Out, uint32_t OutSize, uint32_t* Length) {
  return ReadString(Buffer, MajorText, Out, OutSize, Length);
}

Zvm_Error Zvm_Cbor_ReadCString(Zvm_CborBuffer* Buffer, char* Out, uint32_t OutSize) {
  if (OutSize < 1) return Full;
  uint32_t Length;
  // One byte is held back for the terminator, so a text of OutSize bytes already fails.
  Zvm_Error Result = ReadString(Buffer, MajorText, Out, OutSize - 1, &Length);
  // On failure ReadString leaves Length at 0, so Out is then an empty string and still terminated.
  Out[Length] = 0;
  return Result;
}

// Only the head is written: the caller has to follow with exactly Count items, or with a break
// when the count is indefinite.
Zvm_Error Zvm_Cbor_WriteArrayHead(Zvm_CborBuffer* Buffer, uint32_t Count) {
  return WriteContainerHead(Buffer, MajorArray, Count);
}

Zvm_Error Zvm_Cbor_ReadArrayHead(Zvm_CborBuffer* Buffer, int32_t* Count) {
  return ReadContainerHead(Buffer, MajorArray, Count);
}

// Count is in pairs, so twice as many items have to follow, each key before its value.
Zvm_Error Zvm_Cbor_WriteMapHead(Zvm_CborBuffer* Buffer, uint32_t Count) {
  return WriteContainerHead(Buffer, MajorMap, Count);
}

Zvm_Error Zvm_Cbor_ReadMapHead(Zvm_CborBuffer* Buffer, int32_t* Count) {
  return ReadContainerHead(Buffer, MajorMap, Count);
}

Zvm_Error Zvm_Cbor_WriteBreak(Zvm_CborBuffer* Buffer) { return WriteByte(Buffer, ByteBreak); }

// For an indefinite container this is called before every item: while IsBreak is 0, nothing is
// consumed and the next item is there to be read.
Zvm_Error Zvm_Cbor_ReadBreak(Zvm_CborBuffer* Buffer, uint8_t* IsBreak) {
  return ReadOptional(Buffer, ByteBreak, IsBreak);
}

Zvm_Error Zvm_Cbor_WriteBool(Zvm_CborBuffer* Buffer, uint8_t Value) {
  // Any non-zero value is true, so no other simple value can slip out.
  return WriteByte(Buffer, Value != 0 ? ByteTrue : ByteFalse);
}

Zvm_Error Zvm_Cbor_ReadBool(Zvm_CborBuffer* Buffer, uint8_t* Value) {
  uint8_t Byte;
  *Value = 0;
  // Only the two boolean bytes pass, so null or the integers 0 and 1 are refused and stay unread.
  if (PeekByte(Buffer, &Byte) < 0 || (Byte != ByteFalse && Byte != ByteTrue)) return Malformed;
  Buffer->ReadIndex += 1;
  *Value = Byte == ByteTrue ? 1 : 0;
  return ZVM_OK;
}

Zvm_Error Zvm_Cbor_WriteNull(Zvm_CborBuffer* Buffer) { return WriteByte(Buffer, ByteNull); }

// Serves as a probe for a value that may be missing: when IsNull is 0, the value itself is still
// unread.
Zvm_Error Zvm_Cbor_ReadNull(Zvm_CborBuffer* Buffer, uint8_t* IsNull) { return ReadOptional(Buffer, ByteNull, IsNull); }

Zvm_Error Zvm_Cbor_WriteUndefined(Zvm_CborBuffer* Buffer) { return WriteByte(Buffer, ByteUndefined); }

Zvm_Error Zvm_Cbor_ReadUndefined(Zvm_CborBuffer* Buffer, uint8_t* IsUndefined) {
  return ReadOptional(Buffer, ByteUndefined, IsUndefined);
}

// Iterative, over a fixed stack of open containers, so that untrusted input
// can neither exhaust the thread's stack nor make it loop over a count that
// the data cannot hold.
Zvm_Error Zvm_Cbor_Skip(Zvm_CborBuffer* Reader) {
  SkipLevel Open[ZVM_CBOR_MAX_DEPTH];
  int32_t Depth = 0;
  // For 82 01 81 02 the outer array opens with 2 items, the 1 leaves 1, the inner array opens with
  // 1 and the 2 empties it. Closing it empties the outer array as well, and that ends the loop.
  for (;;) {
    if (Depth > 0) {
      SkipLevel* Top = &Open[Depth - 1];
      bool Closed = false;
      if (Top->Indefinite) {
        uint8_t Byte;
        if (PeekByte(Reader, &Byte) < 0) return Malformed;
        if (Byte == ByteBreak) {
          if (Top->Map && (Top->Items & 1) != 0) return Malformed;  // a key without its value
          Reader->ReadIndex += 1;
          Closed = true;
        }
      } else {
        Closed = Top->Items == 0;
      }
      if (Closed) {
        if (--Depth == 0) return ZVM_OK;
        // A container counts as one item of its parent, and only once it is closed.
        CountItem(&Open[Depth - 1]);
        continue;
      }
    }
    SkipLevel Opened{};
    bool IsContainer;
    if (SkipHead(Reader, &Opened, &IsContainer) < 0) return Malformed;
    // An empty definite container is complete with its head. It is counted like a plain value and
    // takes no level of the stack.
    if (IsContainer && (Opened.Indefinite || Opened.Items > 0)) {
      // Tested before the push, so the array is never written past its end. Input nested deeper is
      // refused.
      if (Depth == ZVM_CBOR_MAX_DEPTH) return Malformed;
      Open[Depth++] = Opened;
      continue;
    }
    // With no container open, the item just consumed was the whole one.
    if (Depth == 0) return ZVM_OK;
    CountItem(&Open[Depth - 1]);
  }
}

Zvm_Error Zvm_Cbor_CopyItem(Zvm_CborBuffer* Writer, Zvm_CborBuffer* Reader) {
  uint32_t Start = Reader->ReadIndex;
  // Skipping both checks the item and finds its end. The bytes are then copied as they stand, so
  // the original encoding is kept, longer heads included.
  if (Zvm_Cbor_Skip(Reader) < 0) return Malformed;
  return Zvm_Cbor_WriteBytes(Writer, Reader->ReadData + Start, Reader->ReadIndex - Start);
}
