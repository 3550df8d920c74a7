// The settings buffer: one chunk holds a header record, the byte 0xBF, a CBOR
// map of key/value pairs and 0xFF to its end. Every chunk stands by itself.
#include <cstring>

#include "values/value_access.h"
#include "storage/reds_internal.h"
#include "util/bytes.h"
#include "util/crc.h"

namespace {

constexpr uint32_t HeaderSize = 8;
constexpr uint8_t MapStart = 0xBF;  // map of indefinite length
constexpr uint8_t Break = 0xFF;
constexpr uint16_t FormatKeyed = 3;
constexpr uint16_t FormatById = 2;
constexpr uint8_t MajorUnsigned = 0;
constexpr uint8_t MajorNegative = 1;
constexpr uint8_t MajorBytes = 2;

// ---- The integer codec: the four shortest head forms only.

// 1 with the head's argument and major type, Position behind the head; 0 when
// the head does not end at or before Limit or uses another form.
int32_t CborDecodeHead(const uint8_t* Buffer, uint32_t Limit, uint32_t* Position, uint32_t* Argument,
                       uint8_t* Major) {
  uint32_t At = *Position;
  if (At >= Limit) return 0;
  uint8_t Initial = Buffer[At];
  uint8_t Info = Initial & 0x1F;
  uint32_t Extra;
  if (Info < 24) {
    Extra = 0;
  } else if (Info <= 26) {
    Extra = 1u << (Info - 24);
  } else {
    return 0;
  }
  if (Extra > Limit - At - 1) return 0;
  uint32_t Value = Info < 24 ? Info : 0;
  for (uint32_t i = 0; i < Extra; ++i) Value = (Value << 8) | Buffer[At + 1 + i];
  *Argument = Value;
  *Major = static_cast<uint8_t>(Initial >> 5);
  *Position = At + 1 + Extra;
  return 1;
}

int32_t CborEncodeHead(uint8_t* Buffer, uint32_t Limit, uint32_t* Position, uint32_t Argument, uint8_t Major) {
  uint32_t Extra = Argument < 24 ? 0 : Argument <= 0xFF ? 1 : Argument <= 0xFFFF ? 2 : 4;
  uint32_t At = *Position;
  if (At >= Limit || Extra > Limit - At - 1) return 0;
  uint8_t Info = Extra == 0 ? static_cast<uint8_t>(Argument) : Extra == 1 ? 24 : Extra == 2 ? 25 : 26;
  Buffer[At] = static_cast<uint8_t>((Major << 5) | Info);
  for (uint32_t i = 0; i < Extra; ++i) Buffer[At + 1 + i] = static_cast<uint8_t>(Argument >> (8 * (Extra - 1 - i)));
  *Position = At + 1 + Extra;
  return 1;
}

// A signed 32-bit integer item; 0 for another major type (Position then stays
// behind the head) or a head that does not fit.
int32_t CborReadInteger(const uint8_t* Buffer, uint32_t Limit, uint32_t* Position, int32_t* Value) {
  uint32_t Argument;
  uint8_t Major;
  if (!CborDecodeHead(Buffer, Limit, Position, &Argument, &Major)) return 0;
  if (Major == MajorUnsigned) {
    *Value = static_cast<int32_t>(Argument);
  } else if (Major == MajorNegative) {
    *Value = static_cast<int32_t>(~Argument);  // -1 - Argument
  } else {
    return 0;
  }
  return 1;
}

int32_t CborWriteInteger(uint8_t* Buffer, uint32_t Limit, uint32_t* Position, int32_t Value) {
  if (Value >= 0) return CborEncodeHead(Buffer, Limit, Position, static_cast<uint32_t>(Value), MajorUnsigned);
  return CborEncodeHead(Buffer, Limit, Position, ~static_cast<uint32_t>(Value), MajorNegative);
}

bool IsBlob(uint16_t Type) { return (Type & 0xF000) == VALUE_TYPE_BLOB; }

// A keyed image read to fill the gaps of a raw image takes only the values
// whose first byte lies in a gap; the values it takes are marked.
bool Wanted(const RedsState* State, const ValueDescriptor* Descriptor) {
  if (State->OnlyBytes == nullptr) return true;
  auto Offset = static_cast<uint32_t>(static_cast<const uint8_t*>(Descriptor->Target.Variable()) - State->Data);
  return (State->OnlyBytes[Offset / 8] >> (Offset % 8)) & 1;
}

void NoteApplied(const RedsState* State, ValueId Id) {
  if (State->AppliedIds != nullptr) State->AppliedIds[Id / 8] = static_cast<uint8_t>(State->AppliedIds[Id / 8] | (1u << (Id % 8)));
}

// ---- Writing

// Encodes the pair of one value behind *Position; 0 when it does not end at or
// before Limit (the bytes written then do not count).
int32_t EncodePair(const RedsState* State, uint8_t* Buffer, uint32_t Limit, uint32_t* Position, ValueId Id,
                   const ValueDescriptor* Descriptor) {
  const RedsDescriptor* Reds = State->Descriptor;
  int32_t Key = Reds->Keyed ? static_cast<int32_t>(Reds->KeyOfId(Id)) : Id;
  uint32_t At = *Position;
  if (!CborWriteInteger(Buffer, Limit, &At, Key)) return 0;
  if (IsBlob(Descriptor->Type)) {
    uint32_t Length = ValueType_ByteBlockLength(Descriptor->Type);
    if (!CborEncodeHead(Buffer, Limit, &At, Length, MajorBytes)) return 0;
    if (Length > Limit - At) return 0;
    std::memcpy(Buffer + At, Descriptor->Target.Variable(), Length);
    At += Length;
  } else if (!CborWriteInteger(Buffer, Limit, &At, Value_Get(Id, Descriptor, 1))) {
    return 0;
  }
  *Position = At;
  return 1;
}

// ---- Reading

constexpr uint32_t Format0RecordSize = 8;
constexpr uint32_t Format1RecordSize = 10;

// One walk over a chunk decides, pair by pair, what reading it does: the
// reading applies what it decides, the listing only reports it, so the two
// always agree.
struct Walk {
  bool Write;
  RedsValueVisitor Visit;
  RedsPairVisitor Pairs;
  void* Context;
};

// The descriptor of a value the hook accepts and the state's data range
// holds; null for a pair that is no value here (skipped unreported).
const ValueDescriptor* Accept(RedsState* State, ValueId* Id, int32_t* Value) {
  if (!App_RedsWertAnnehmen(State->DataVersion, Id, Value)) return nullptr;
  return Reds_FindStoredValue(State, *Id);
}

// Settles one value the chunk holds as Value (Number false: a byte string of
// Value bytes at Bytes). Fits: the item is in the value's form. The visitors
// learn the decision; a writing walk applies what it decides.
void Settle(RedsState* State, const Walk& W, ValueId Id, const ValueDescriptor* Descriptor, bool Fits,
            int32_t Value, bool Number, const uint8_t* Bytes) {
  const bool Applied = Fits && Wanted(State, Descriptor);
  if (W.Visit != nullptr) W.Visit(Id, Applied, W.Context);
  if (W.Pairs != nullptr) W.Pairs(Id, Value, Number, Applied, W.Context);
  if (!Applied || !W.Write) return;
  if (IsBlob(Descriptor->Type)) {
    std::memcpy(Descriptor->Target.Variable(), Bytes, ValueType_ByteBlockLength(Descriptor->Type));
  } else {
    Value_SetRaw(Id, Descriptor, Value);
  }
  NoteApplied(State, Id);
}

// A storage key that names no value: one this controller's writer never
// writes, so a changed byte (or a value of another controller). The value
// visitor learns it as id 0.
void NoteUnknownKey(const RedsDescriptor* Reds, const Walk& W) {
  if (Reds->Keyed && W.Visit != nullptr) W.Visit(0, false, W.Context);
}

// A fixed record: a 32-bit value, which no byte block is.
void ApplyRecord(RedsState* State, const Walk& W, ValueId Id, int32_t Value) {
  const ValueDescriptor* Descriptor = Accept(State, &Id, &Value);
  if (Descriptor == nullptr) return;
  Settle(State, W, Id, Descriptor, !IsBlob(Descriptor->Type), Value, true, nullptr);
}

// The map of a format-2 or format-3 chunk from *Position on. The result is
// always 1: the chunk had content. A value whose item is of another kind
// than the value (a byte string for a number, a number for a byte block) is
// not applied; a byte string shorter than its block is not applied either
// and ends the walk; a longer one gives the block its first bytes.
int32_t ReadPairs(RedsState* State, const Walk& W, uint32_t Length, uint32_t Format, uint32_t Position) {
  const RedsDescriptor* Reds = State->Descriptor;
  const uint8_t* Buffer = State->Buffer;
  if (Position >= Length || Buffer[Position] != MapStart) return 1;
  ++Position;
  const uint32_t Limit = Length - 1;
  while (Position < Length) {
    if (Buffer[Position] == Break) return 1;
    int32_t Key;
    if (!CborReadInteger(Buffer, Limit, &Position, &Key)) return 1;
    ValueId Id;
    if ((Format & 1) == 0) {
      Id = static_cast<ValueId>(Key);
    } else {
      Id = Reds->Keyed ? Reds->IdOfKey(static_cast<uint32_t>(Key)) : 0;
    }
    uint32_t Argument;
    uint8_t Major;
    if (!CborDecodeHead(Buffer, Limit, &Position, &Argument, &Major)) return 1;
    const bool IsString = Major == MajorBytes;
    const uint32_t Bytes = Position;
    if (IsString) {
      if (Argument > Limit - Position) return 1;
      Position += Argument;
    } else if (Major != MajorUnsigned && Major != MajorNegative) {
      return 1;
    }
    if (Id == 0) {
      // Key 0 is a value without a storage key, which every reader skips.
      if ((Format & 1) != 0 && Key != 0) NoteUnknownKey(Reds, W);
      continue;
    }
    int32_t Value = Major == MajorNegative ? static_cast<int32_t>(~Argument) : static_cast<int32_t>(Argument);
    const ValueDescriptor* Descriptor = Accept(State, &Id, &Value);
    if (Descriptor == nullptr) continue;
    if (!IsBlob(Descriptor->Type)) {
      Settle(State, W, Id, Descriptor, !IsString, Value, !IsString, nullptr);
      continue;
    }
    const uint32_t Size = ValueType_ByteBlockLength(Descriptor->Type);
    const bool Whole = IsString && Argument >= Size;
    Settle(State, W, Id, Descriptor, Whole, Value, !IsString, Buffer + Bytes);
    if (IsString && !Whole) return 1;
  }
  return 1;
}

int32_t ReadChunk(RedsState* State, const Walk& W, int32_t Length) {
  if (State == nullptr || State->Descriptor == nullptr || Length <= 0) return 0;
  if (Length > static_cast<int32_t>(sizeof State->Buffer)) Length = sizeof State->Buffer;
  const RedsDescriptor* Reds = State->Descriptor;
  const uint8_t* Buffer = State->Buffer;
  const uint32_t Size = static_cast<uint32_t>(Length);
  uint32_t Format = 0;
  uint32_t Position = 0;
  bool Content = false;
  while ((Format & 2) == 0) {
    uint32_t RecordSize = Format == 1 ? Format1RecordSize : Format0RecordSize;
    if (Size - Position < RecordSize) return Content ? 1 : 0;
    const uint8_t* Record = Buffer + Position;
    Position += RecordSize;
    uint16_t Crc = Zvm_Bytes_LoadU16LE(Record + RecordSize - 2);
    if (Zvm_Crc16_Calculate(Record, static_cast<int32_t>(RecordSize - 2)) != Crc) {
      Content = true;
      continue;
    }
    uint32_t Key = Format == 1 ? Zvm_Bytes_LoadU32LE(Record) : Zvm_Bytes_LoadU16LE(Record);
    int32_t Value = static_cast<int32_t>(Zvm_Bytes_LoadU32LE(Record + (Format == 1 ? 4 : 2)));
    if (Key == 0) {
      State->DataVersion = Value & 0xFFFF;
      Format = static_cast<uint32_t>(Value) >> 16;
      continue;
    }
    ValueId Id = static_cast<ValueId>(Key);
    if (Format == 1) {
      Id = Reds->Keyed ? Reds->IdOfKey(Key) : 0;
      if (Id == 0) {
        NoteUnknownKey(Reds, W);
        continue;
      }
    }
    Content = true;
    ApplyRecord(State, W, Id, Value);
  }
  return ReadPairs(State, W, Size, Format, Position);
}

// ---- Checking

enum class Item { Good, Cut, Bad };

// One key or value item of a map being checked: an integer or, for a value,
// a byte string, in the codec's head forms. Cut: it runs past Limit.
Item CheckItem(const uint8_t* Buffer, uint32_t Limit, uint32_t* Position, bool Value) {
  if ((Buffer[*Position] & 0x1F) > 26) return Item::Bad;
  uint32_t Argument;
  uint8_t Major;
  if (!CborDecodeHead(Buffer, Limit, Position, &Argument, &Major)) return Item::Cut;
  if (Major == MajorUnsigned || Major == MajorNegative) return Item::Good;
  if (!Value || Major != MajorBytes) return Item::Bad;
  if (Argument > Limit - *Position) return Item::Cut;
  *Position += Argument;
  return Item::Good;
}

}  // namespace

const ValueDescriptor* Reds_FindStoredValue(const RedsState* State, ValueId Id) {
  const RedsDescriptor* Reds = State->Descriptor;
  const ValueDescriptor* Descriptor = Reds->FindDescriptor(Id);
  if (Descriptor == nullptr || Descriptor->Target.Variable() == nullptr) return nullptr;
  auto Address = reinterpret_cast<uintptr_t>(Descriptor->Target.Variable());
  auto Start = reinterpret_cast<uintptr_t>(State->Data);
  if (Address < Start || Address - Start >= State->DataLength) return nullptr;
  return Descriptor;
}

void Reds_PutHeaderRecord(uint8_t* Record, uint16_t Format) {
  const uint8_t Fields[6] = {0, 0, 1, 0, static_cast<uint8_t>(Format), static_cast<uint8_t>(Format >> 8)};
  std::memcpy(Record, Fields, sizeof Fields);
  Zvm_Bytes_StoreU16LE(Record + 6, Zvm_Crc16_Calculate(Fields, sizeof Fields));
}

int32_t RedundantStorage_WriteValuesToBufferKeyed(RedsState* State, ValueId* ResumeId, int32_t Size) {
  if (State == nullptr || ResumeId == nullptr || State->Descriptor == nullptr) return 0;
  const RedsDescriptor* Reds = State->Descriptor;
  ValueId Id = *ResumeId != 0 ? *ResumeId : Reds->NextId(0);
  if (Size > static_cast<int32_t>(sizeof State->Buffer)) Size = sizeof State->Buffer;
  if (Size < static_cast<int32_t>(HeaderSize + 1)) {
    // Not even the header fits: nothing is written, the values remain.
    *ResumeId = Id;
    return Id != 0;
  }
  uint8_t* Buffer = State->Buffer;
  const uint32_t Chunk = static_cast<uint32_t>(Size);
  Reds_PutHeaderRecord(Buffer, Reds->Keyed ? FormatKeyed : FormatById);
  Buffer[HeaderSize] = MapStart;
  uint32_t Committed = HeaderSize + 1;
  bool Full = Chunk == Committed;
  const uint32_t Limit = Chunk - 1;
  while (!Full && Id != 0) {
    const ValueDescriptor* Descriptor = Reds_FindStoredValue(State, Id);
    if (Descriptor != nullptr && !EncodePair(State, Buffer, Limit, &Committed, Id, Descriptor)) {
      // A pair too large for an empty chunk is left out; otherwise the
      // writer would hand out the same empty chunk for ever.
      if (Committed > HeaderSize + 1) {
        Full = true;
        break;
      }
    }
    Id = Reds->NextId(Id);
  }
  std::memset(Buffer + Committed, Break, Chunk - Committed);
  *ResumeId = Full ? Id : 0;
  return Full && Id != 0;
}

int32_t RedundantStorage_ReadValuesFromBufferKeyed(RedsState* State, int32_t Length, RedsValueVisitor Visit,
                                                   void* Context) {
  return ReadChunk(State, Walk{true, Visit, nullptr, Context}, Length);
}

int32_t RedundantStorage_ListValuesInBufferKeyed(RedsState* State, int32_t Length, RedsValueVisitor Visit,
                                                void* Context) {
  return ReadChunk(State, Walk{false, Visit, nullptr, Context}, Length);
}

int32_t RedundantStorage_ListPairsInBufferKeyed(RedsState* State, int32_t Length, RedsPairVisitor Visit,
                                               void* Context) {
  return ReadChunk(State, Walk{false, nullptr, Visit, Context}, Length);
}

Zvm_Error RedundantStorage_CheckBufferKeyed(const uint8_t* Chunk, int32_t Length) {
  if (Chunk == nullptr || Length < static_cast<int32_t>(HeaderSize + 1)) return ZVM_ERROR_DATA;
  // The header record: id 0, data version, format, CRC of the six bytes.
  if (Zvm_Bytes_LoadU16LE(Chunk) != 0 || Zvm_Bytes_LoadU16LE(Chunk + 6) != Zvm_Crc16_Calculate(Chunk, 6)) {
    return ZVM_ERROR_DATA;
  }
  uint16_t Format = Zvm_Bytes_LoadU16LE(Chunk + 4);
  if (Format > FormatKeyed) return ZVM_ERROR_DATA;
  // The older formats are fixed records, each with a CRC of its own.
  if ((Format & 2) == 0) return ZVM_OK;
  if (Chunk[HeaderSize] != MapStart) return ZVM_ERROR_DATA;
  // Every item must end before the chunk's last byte.
  const uint32_t Limit = static_cast<uint32_t>(Length) - 1;
  uint32_t Position = HeaderSize + 1;
  while (Position < Limit) {
    if (Chunk[Position] == Break) return ZVM_OK;
    Item Key = CheckItem(Chunk, Limit, &Position, false);
    if (Key == Item::Bad) return ZVM_ERROR_DATA;
    if (Key == Item::Cut || Position >= Limit) return ZVM_OK;
    Item Value = CheckItem(Chunk, Limit, &Position, true);
    if (Value == Item::Bad) return ZVM_ERROR_DATA;
    if (Value == Item::Cut) return ZVM_OK;
  }
  return ZVM_OK;
}
