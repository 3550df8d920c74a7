#include "app/host_transfer.h"

#include <cstring>

#include "presets/settings_defaults.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "storage/memory_card.h"
#include "storage/redundant_storage.h"
#include "storage/settings_storage.h"
#include "storage/settings_tally.h"
#include "app/host_values.h"
#include "app/test_support.h"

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
  auto* Variable = static_cast<uint8_t*>(R.Descriptor->Target.Variable());
  uint32_t Length = ValueType_ByteBlockLength(R.Descriptor->Type);
  uint32_t Offset = R.SubIndex * WordBytes;
  if (Variable == nullptr || Offset >= Length) return nullptr;
  *Count = Length - Offset < WordBytes ? Length - Offset : WordBytes;
  return Variable + Offset;
}

// The settings a walk has met and applied, by id.
RedsSettingsTally Tallied;

}  // namespace

Zvm_Error Controller_CheckSettingsBuffer(const uint8_t* Chunk, int32_t Length) {
  return RedundantStorage_CheckBufferKeyed(Chunk, Length);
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
    // them, so the check of the settings in memory does not undo them. They
    // are the host's changes whatever block holds them: counted as such.
    if (ValueType_IsByteBlock(R.Descriptor->Type)) {
      uint32_t Bytes = 0;
      if (uint8_t* Word = WordOf(R, &Bytes)) {
        std::memcpy(Word, &Values[i], Bytes);
        Settings_MarkChanged(Word, Bytes, 1);
        Settings_CountChange(Word);
      }
    } else if (R.SubIndex == 0) {
      Value_SetRaw(R.Id, R.Descriptor, Values[i]);
      uint32_t Size = Settings_GetValueSize(R.Descriptor->Type);
      if (Size != 0) {
        Settings_MarkChanged(R.Descriptor->Target.Variable(), Size, 1);
        Settings_CountChange(R.Descriptor->Target.Variable());
      }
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

void Controller_WalkSettings(const uint8_t* Buffer, int32_t Length, bool Apply, HostSettingsCount* Count) {
  if (Count == nullptr) return;
  *Count = HostSettingsCount{};
  RedsState State;
  if (Buffer == nullptr || Controller_InitTransferState(&State) < 0) return;
  RedundantStorage_StartTally(&Tallied);
  for (int32_t At = 0; At < Length; At += HOST_TRANSFER_CHUNK) {
    int32_t Chunk = Length - At < HOST_TRANSFER_CHUNK ? Length - At : HOST_TRANSFER_CHUNK;
    if (Controller_CheckSettingsBuffer(Buffer + At, Chunk) < 0) continue;
    std::memcpy(State.Buffer, Buffer + At, static_cast<size_t>(Chunk));
    // Each chunk is a settings buffer of its own, with its own header.
    State.DataVersion = -1;
    if (Apply) {
      RedundantStorage_ReadValuesFromBufferKeyed(&State, Chunk, RedundantStorage_TallyValue, &Tallied);
    } else {
      RedundantStorage_ListValuesInBufferKeyed(&State, Chunk, RedundantStorage_TallyValue, &Tallied);
    }
  }
  *Count = Tallied.Count;
}

namespace {

// The number of settings applied, or a refusal (nothing changed then).
int32_t LoadBuffers(const uint8_t* Buffer, int32_t Length, bool OverCurrent, bool CheckValues) {
  if (Buffer == nullptr || Length <= 0) return 0;
  // Every chunk is checked before anything changes: a broken buffer leaves
  // the settings as they are.
  for (int32_t At = 0; At < Length; At += HOST_TRANSFER_CHUNK) {
    int32_t Chunk = Length - At < HOST_TRANSFER_CHUNK ? Length - At : HOST_TRANSFER_CHUNK;
    Zvm_Error Check = Controller_CheckSettingsBuffer(Buffer + At, Chunk);
    if (Check < 0) return Check;
  }
  // Values too wide for their variable or out of their range are refused as
  // a checked write refuses them, before anything changes.
  if (CheckValues && Controller_CheckImportValues(Buffer, Length, nullptr, 0) > 0) return HOST_IMPORT_VALUES_REFUSED;
  RedsState State;
  Zvm_Error Result = Controller_InitTransferState(&State);
  if (Result < 0) return Result;
  Controller_TakeHostTransferLock();
  // Values missing from the buffer keep their defaults (or, over the current
  // settings, their current values).
  if (!OverCurrent) Settings_ResetToDefaults(1, 0, 0);
  HostSettingsCount Count{};
  Controller_WalkSettings(Buffer, Length, true, &Count);
  // The values were written raw: block 1 is reported whole, so that it is
  // saved with the release below and its RAM image takes the new bytes.
  Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 0);
  Controller_ReleaseHostTransferLock();
  return Count.Applied;
}

}  // namespace

// The raw transfer takes the values as they are, as a raw write by id does.
Zvm_Error Controller_BufferToStorage(const uint8_t* Buffer, int32_t Length) {
  const int32_t Result = LoadBuffers(Buffer, Length, false, false);
  return Result < 0 ? Result : ZVM_OK;
}

int32_t Controller_ImportSettings(const uint8_t* Buffer, int32_t Length, bool OverCurrent) {
  return LoadBuffers(Buffer, Length, OverCurrent, true);
}

uint32_t Controller_RequestSave(bool Everything) {
  return RedundantStorage_RequestSaveNow(Controller_GetRedsState(), REDS_ALL_TARGETS, !Everything);
}

Zvm_Error Controller_GetSaveStatus(RedsSaveStatus* Status) {
  return RedundantStorage_GetSaveStatus(Controller_GetRedsState(), Status);
}

Zvm_Error Controller_TakeHostTransferLock() {
  Settings_TakeWriteLock(&TransferLock);
  return 0;
}

Zvm_Error Controller_ReleaseHostTransferLock() {
  Settings_ReleaseWriteLock(&TransferLock);
  return 0;
}

Zvm_Error Controller_InitTransferState(RedsState* State) { return SdKarte_InitialisiereRedsState(State); }

void Controller_ResetHostTransferForTest() { TransferLock = 0; }
