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

// The descriptor of a value whose variable lies in the state's data range, or
// null.
const ValueDescriptor* FindStoredValue(const RedsState* State, ValueId Id) {
  const RedsDescriptor* Reds = State->Descriptor;
  const ValueDescriptor* Descriptor = Reds->FindDescriptor(Id);
  if (Descriptor == nullptr || Descriptor->Target.Variable() == nullptr) return nullptr;
  auto Address = reinterpret_cast<uintptr_t>(Descriptor->Target.Variable());
  auto Start = reinterpret_cast<uintptr_t>(State->Data);
  if (Address < Start || Address - Start >= State->DataLength) return nullptr;
  return Descriptor;
}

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

// While a chunk is only listed, the values it holds go to this visitor
// instead of their variables.
RedsPairVisitor ListVisitor;
void* ListContext;
RedsValueVisitor ListIds;

void ApplyValue(RedsState* State, ValueId Id, int32_t Value) {
  if (!App_RedsWertAnnehmen(State->DataVersion, &Id, &Value)) return;
  const ValueDescriptor* Descriptor = FindStoredValue(State, Id);
  if (Descriptor == nullptr) return;
  if (ListVisitor != nullptr) {
    ListVisitor(Id, Value, !IsBlob(Descriptor->Type), ListContext);
    return;
  }
  if (IsBlob(Descriptor->Type) || !Wanted(State, Descriptor)) return;
  Value_SetRaw(Id, Descriptor, Value);
  NoteApplied(State, Id);
}

enum class PairEnd { Next, Stop };

// Applies a blob pair whose byte string begins at ItemStart; copies as many
// bytes as the variable holds. A short string ends the walk.
PairEnd ApplyBlob(RedsState* State, ValueId Id, const ValueDescriptor* Descriptor, uint32_t Limit,
                  uint32_t ItemStart, uint32_t* Position) {
  const uint8_t* Buffer = State->Buffer;
  uint32_t At = ItemStart;
  uint32_t Length;
  uint8_t Major;
  if (!CborDecodeHead(Buffer, Limit, &At, &Length, &Major)) return PairEnd::Stop;
  if (Major != MajorBytes) return PairEnd::Next;  // another type under this key: not this value
  if (Length > Limit - At) return PairEnd::Stop;
  uint32_t Size = ValueType_ByteBlockLength(Descriptor->Type);
  std::memcpy(Descriptor->Target.Variable(), Buffer + At, Length < Size ? Length : Size);
  NoteApplied(State, Id);
  *Position = At + Length;
  return Length < Size ? PairEnd::Stop : PairEnd::Next;
}

// The map of a format-2 or format-3 chunk from *Position on. The result is
// always 1: the chunk had content.
int32_t ReadPairs(RedsState* State, uint32_t Length, uint32_t Format, uint32_t Position) {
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
    uint32_t ItemStart = Position;
    uint32_t Argument;
    uint8_t Major;
    if (!CborDecodeHead(Buffer, Limit, &Position, &Argument, &Major)) return 1;
    bool IsString = Major == MajorBytes;
    if (IsString) {
      if (Argument > Limit - Position) return 1;
      Position += Argument;
    } else if (Major != MajorUnsigned && Major != MajorNegative) {
      return 1;
    }
    if (Id == 0) continue;
    int32_t Value = Major == MajorNegative ? static_cast<int32_t>(~Argument) : static_cast<int32_t>(Argument);
    if (!App_RedsWertAnnehmen(State->DataVersion, &Id, &Value)) continue;
    const ValueDescriptor* Descriptor = FindStoredValue(State, Id);
    if (Descriptor == nullptr) continue;
    if (ListVisitor != nullptr) {
      ListVisitor(Id, Value, !IsString, ListContext);
    } else if (!Wanted(State, Descriptor)) {
      continue;
    } else if (IsBlob(Descriptor->Type)) {
      uint32_t After = Position;
      if (ApplyBlob(State, Id, Descriptor, Limit, ItemStart, &After) == PairEnd::Stop) return 1;
      Position = After;
    } else if (!IsString) {
      // A byte string under the key of a number is not that number.
      Value_SetRaw(Id, Descriptor, Value);
      NoteApplied(State, Id);
    }
  }
  return 1;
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
    const ValueDescriptor* Descriptor = FindStoredValue(State, Id);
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

int32_t RedundantStorage_ReadValuesFromBufferKeyed(RedsState* State, int32_t Length) {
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
      if (Id == 0) continue;
    }
    Content = true;
    ApplyValue(State, Id, Value);
  }
  return ReadPairs(State, Size, Format, Position);
}

int32_t RedundantStorage_ListPairsInBufferKeyed(RedsState* State, int32_t Length, RedsPairVisitor Visit,
                                               void* Context) {
  ListVisitor = Visit;
  ListContext = Context;
  int32_t Result = RedundantStorage_ReadValuesFromBufferKeyed(State, Length);
  ListVisitor = nullptr;
  ListContext = nullptr;
  return Result;
}

int32_t RedundantStorage_ListValuesInBufferKeyed(RedsState* State, int32_t Length, RedsValueVisitor Visit,
                                                void* Context) {
  ListIds = Visit;
  int32_t Result = RedundantStorage_ListPairsInBufferKeyed(
      State, Length, [](ValueId Id, int32_t, bool, void* Pass) { ListIds(Id, Pass); }, Context);
  ListIds = nullptr;
  return Result;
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
