#include "core/host_transfer.h"

#include <cstring>

#include "core/settings.h"
#include "core/value_access.h"
#include "core/value_store.h"
#include "storage/redundant_storage.h"
#include "util/cbor.h"
#include "util/crc.h"

namespace {

// The host-transfer lock's handle.
uint8_t TransferLock;

constexpr uint32_t WordBytes = 4;

struct Request {
  ValueId Id;
  uint32_t SubIndex;
  const ValueDescriptor* Descriptor;
};

Request Decode(int32_t Word) {
  auto Bits = static_cast<uint32_t>(Word);
  auto Id = static_cast<ValueId>(Bits & 0xFFFF);
  return {Id, (Bits >> 16) & 0xFF, Value_FindDescriptor(Id)};
}

// The bytes of a byte-block value that the sub-index's word covers; null
// when the word starts past the block.
uint8_t* WordOf(const Request& R, uint32_t* Count) {
  auto* Variable = static_cast<uint8_t*>(R.Descriptor->Target.Variable);
  uint32_t Length = ValueType_ByteBlockLength(R.Descriptor->Type);
  uint32_t Offset = R.SubIndex * WordBytes;
  if (Variable == nullptr || Offset >= Length) return nullptr;
  *Count = Length - Offset < WordBytes ? Length - Offset : WordBytes;
  return Variable + Offset;
}

// ---- The check of a settings buffer.

constexpr uint32_t HeaderBytes = 8;
constexpr uint8_t MapStart = 0xBF;
constexpr uint8_t Break = 0xFF;
constexpr uint8_t MajorUnsigned = 0;
constexpr uint8_t MajorNegative = 1;
constexpr uint8_t MajorBytes = 2;
constexpr uint32_t LongestHead = 5;  // the codec's heads carry at most 4 argument bytes

uint16_t Little16(const uint8_t* Bytes) { return static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8); }

enum class Item { Good, Cut, Bad };

// One key or value item of the map: an integer, or (for a value) a byte
// string, in the codec's head forms. Cut: the item runs past the end.
Item SkipItem(Zvm_CborBuffer* Reader, bool Value) {
  uint8_t Major;
  uint64_t Argument;
  uint32_t HeadLength;
  uint8_t Initial = Reader->ReadData[Reader->ReadIndex];
  if ((Initial & 0x1F) > 26) return Item::Bad;
  if (Zvm_Cbor_PeekHead(Reader, &Major, &Argument, &HeadLength) < 0) return Item::Cut;
  if (HeadLength > LongestHead) return Item::Bad;
  bool Integer = Major == MajorUnsigned || Major == MajorNegative;
  if (!Integer && !(Value && Major == MajorBytes)) return Item::Bad;
  uint64_t Size = HeadLength + (Integer ? 0 : Argument);
  if (Size > Reader->WriteIndex - Reader->ReadIndex) return Item::Cut;
  Reader->ReadIndex += static_cast<uint32_t>(Size);
  return Item::Good;
}

}  // namespace

Zvm_Error Controller_CheckSettingsBuffer(const uint8_t* Chunk, int32_t Length) {
  if (Chunk == nullptr || Length < static_cast<int32_t>(HeaderBytes + 1)) return ZVM_ERROR_DATA;
  // The header record: id 0, data version, format, CRC of the six bytes.
  if (Little16(Chunk) != 0 || Little16(Chunk + 6) != Zvm_Crc16_Calculate(Chunk, 6)) return ZVM_ERROR_DATA;
  uint16_t Format = Little16(Chunk + 4);
  if (Format > 3) return ZVM_ERROR_DATA;
  // The older formats are fixed records, each with a CRC of its own.
  if ((Format & 2) == 0) return ZVM_OK;
  if (Chunk[HeaderBytes] != MapStart) return ZVM_ERROR_DATA;
  // Every item must end before the chunk's last byte.
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, Chunk, static_cast<uint32_t>(Length - 1));
  Reader.ReadIndex = HeaderBytes + 1;
  while (Reader.ReadIndex < Reader.WriteIndex) {
    if (Chunk[Reader.ReadIndex] == Break) return ZVM_OK;
    Item Key = SkipItem(&Reader, false);
    if (Key == Item::Bad) return ZVM_ERROR_DATA;
    if (Key == Item::Cut || Reader.ReadIndex >= Reader.WriteIndex) return ZVM_OK;
    Item Value = SkipItem(&Reader, true);
    if (Value == Item::Bad) return ZVM_ERROR_DATA;
    if (Value == Item::Cut) return ZVM_OK;
  }
  return ZVM_OK;
}

void Controller_GetValuesById(int32_t Count, const int32_t* Ids, int32_t* Values) {
  if (Ids == nullptr || Values == nullptr) return;
  for (int32_t i = 0; i < Count; ++i) {
    Request R = Decode(Ids[i]);
    if (R.Descriptor == nullptr) continue;
    if (ValueType_IsByteBlock(R.Descriptor->Type)) {
      uint32_t Bytes = 0;
      if (const uint8_t* Word = WordOf(R, &Bytes)) std::memcpy(&Values[i], Word, Bytes);
    } else if (R.SubIndex == 0) {
      Values[i] = Value_Get(R.Id, R.Descriptor, 1);
    }
  }
}

void Controller_SetValuesById(int32_t Count, const int32_t* Ids, const int32_t* Values) {
  if (Ids == nullptr || Values == nullptr) return;
  Controller_TakeHostTransferLock();
  for (int32_t i = 0; i < Count; ++i) {
    Request R = Decode(Ids[i]);
    if (R.Descriptor == nullptr) continue;
    // Settings bytes written raw are reported quietly: the RAM image takes
    // them, so the check of the settings in memory does not undo them.
    if (ValueType_IsByteBlock(R.Descriptor->Type)) {
      uint32_t Bytes = 0;
      if (uint8_t* Word = WordOf(R, &Bytes)) {
        std::memcpy(Word, &Values[i], Bytes);
        Settings_MarkChanged(Word, Bytes, 1);
      }
    } else if (R.SubIndex == 0) {
      Value_SetRaw(R.Id, R.Descriptor, Values[i]);
      uint32_t Size = Settings_GetValueSize(R.Descriptor->Type);
      if (Size != 0) Settings_MarkChanged(R.Descriptor->Target.Variable, Size, 1);
    }
  }
  Controller_ReleaseHostTransferLock();
}

int32_t Controller_StorageToBuffer(uint8_t* Buffer, int32_t Capacity) {
  if (Buffer == nullptr) return 0;
  RedsState State;
  if (Controller_InitTransferState(&State) < 0) return 0;
  ValueId Resume = 0;
  int32_t Total = 0;
  do {
    // Only whole chunks, and only where the buffer has room for them.
    if (Capacity - Total < HOST_TRANSFER_CHUNK) break;
    if (RedundantStorage_WriteValuesToBufferKeyed(&State, &Resume, HOST_TRANSFER_CHUNK) < 0) return 0;
    std::memcpy(Buffer + Total, State.Buffer, HOST_TRANSFER_CHUNK);
    Total += HOST_TRANSFER_CHUNK;
  } while (Resume != 0);
  return Total;
}

Zvm_Error Controller_BufferToStorage(const uint8_t* Buffer, int32_t Length) {
  if (Buffer == nullptr || Length <= 0) return ZVM_OK;
  // Every chunk is checked before anything changes: a broken buffer leaves
  // the settings as they are.
  for (int32_t At = 0; At < Length; At += HOST_TRANSFER_CHUNK) {
    int32_t Chunk = Length - At < HOST_TRANSFER_CHUNK ? Length - At : HOST_TRANSFER_CHUNK;
    Zvm_Error Check = Controller_CheckSettingsBuffer(Buffer + At, Chunk);
    if (Check < 0) return Check;
  }
  RedsState State;
  Zvm_Error Result = Controller_InitTransferState(&State);
  if (Result < 0) return Result;
  Controller_TakeHostTransferLock();
  // Values missing from the buffer keep their defaults.
  Settings_ResetToDefaults(1, 0, 0);
  for (int32_t At = 0; At < Length && Result >= 0; At += HOST_TRANSFER_CHUNK) {
    int32_t Chunk = Length - At < HOST_TRANSFER_CHUNK ? Length - At : HOST_TRANSFER_CHUNK;
    std::memcpy(State.Buffer, Buffer + At, static_cast<size_t>(Chunk));
    // Each chunk is a settings buffer of its own, with its own header.
    State.DataVersion = -1;
    Result = RedundantStorage_ReadValuesFromBufferKeyed(&State, Chunk);
    if (Result < 0) Settings_ResetToDefaults(1, 0, 0);
  }
  // The values were written raw: block 1 is reported whole, so that it is
  // saved with the release below and its RAM image takes the new bytes.
  Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 0);
  Controller_ReleaseHostTransferLock();
  return Result < 0 ? Result : ZVM_OK;
}

Zvm_Error Controller_TakeHostTransferLock() {
  Settings_TakeWriteLock(&TransferLock);
  return 0;
}

Zvm_Error Controller_ReleaseHostTransferLock() {
  Settings_ReleaseWriteLock(&TransferLock);
  return 0;
}

Zvm_Error Controller_InitTransferState(RedsState* State) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  std::memset(static_cast<void*>(State), 0, sizeof *State);
  State->Descriptor = &RedundantStorage_ValueStoreDescriptor;
  Zvm_Error Result = RedundantStorage_InitState(State);
  if (Result < 0) return Result;
  State->Data = ValueStoreBlock1;
  State->DataLength = VALUE_STORE_BLOCK1_SIZE;
  State->TransferSize = REDS_TRANSFER_BUFFER_SIZE;
  return 0;
}

void Controller_ResetHostTransferForTest() { TransferLock = 0; }
