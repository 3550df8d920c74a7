// Settings files on the memory card: settings block 1 as 512-byte settings
// buffers in numbered files named by the edition's pattern.
#include <cstring>

#include "platform/components.h"
#include "presets/settings_defaults.h"
#include "storage/file_utils.h"
#include "storage/memory_card.h"
#include "storage/redundant_storage.h"
#include "values/value_store.h"

namespace {

// The longest name a settings-file value holds (32 bytes with its 0).
constexpr int32_t NameValueSize = 32;

RedsState TransferState;
bool TransferStateReady = false;

// The settings as they were before a file is applied, to be put back when
// the file fails on the way.
struct SettingsSnapshot {
  uint8_t Block1[VALUE_STORE_BLOCK1_SIZE];
  uint8_t Volatile[VALUE_STORE_VOLATILE_SIZE];
  uint32_t VolatileWord;
};
SettingsSnapshot Snapshot;

void TakeSnapshot() {
  std::memcpy(Snapshot.Block1, ValueStoreBlock1, sizeof Snapshot.Block1);
  std::memcpy(Snapshot.Volatile, ValueStoreVolatile, sizeof Snapshot.Volatile);
  Snapshot.VolatileWord = ValueStoreVolatileWord;
}

void RestoreSnapshot() {
  std::memcpy(ValueStoreBlock1, Snapshot.Block1, sizeof Snapshot.Block1);
  std::memcpy(ValueStoreVolatile, Snapshot.Volatile, sizeof Snapshot.Volatile);
  ValueStoreVolatileWord = Snapshot.VolatileWord;
}

void UseBlock1(RedsState* Reds) {
  Reds->Data = ValueStoreBlock1;
  Reds->DataLength = VALUE_STORE_BLOCK1_SIZE;
}

struct WriteContext {
  RedsState* Reds;
  ValueId Resume;
};

Zvm_Error WriteBlock(ZfuState*, int32_t BlockIndex, uint8_t* Buffer, int32_t MaxBufferSize, int32_t* GeneratedLength,
                     void* Context) {
  ZVM_CHECK_NULL(GeneratedLength);
  *GeneratedLength = 0;
  ZVM_CHECK_ARG(MaxBufferSize == ZFU_BUFFER_SIZE);
  auto* Write = static_cast<WriteContext*>(Context);
  if (BlockIndex > 0 && Write->Resume == 0) return ZVM_OK;
  UseBlock1(Write->Reds);
  RedundantStorage_WriteValuesToBufferKeyed(Write->Reds, &Write->Resume, ZFU_BUFFER_SIZE);
  std::memcpy(Buffer, Write->Reds->Buffer, ZFU_BUFFER_SIZE);
  *GeneratedLength = ZFU_BUFFER_SIZE;
  return ZVM_OK;
}

struct ReadContext {
  RedsState* Reds;
  int32_t Blocks;
  int32_t Values;
  int32_t Skipped;  // values in a form not their own: the reading leaves them
};

void CountValue(ValueId, bool Applied, void* Context) {
  auto* Read = static_cast<ReadContext*>(Context);
  ++(Applied ? Read->Values : Read->Skipped);
}

// One whole settings buffer into the transfer state's buffer.
Zvm_Error TakeBlock(RedsState* Reds, const uint8_t* Buffer, int32_t BufferSize) {
  ZVM_CHECK_ARG(BufferSize == ZFU_BUFFER_SIZE);
  ZVM_CALL(RedundantStorage_CheckBufferKeyed(Buffer, BufferSize));
  std::memcpy(Reds->Buffer, Buffer, ZFU_BUFFER_SIZE);
  UseBlock1(Reds);
  Reds->DataVersion = -1;
  return ZVM_OK;
}

// The first pass changes nothing: every block must be a whole settings
// buffer, and the file must hold settings.
Zvm_Error CheckBlock(ZfuState*, int32_t, const uint8_t* Buffer, int32_t BufferSize, void* Context) {
  auto* Read = static_cast<ReadContext*>(Context);
  ZVM_CALL(TakeBlock(Read->Reds, Buffer, BufferSize));
  RedundantStorage_ListValuesInBufferKeyed(Read->Reds, ZFU_BUFFER_SIZE, CountValue, Read);
  ++Read->Blocks;
  return ZVM_OK;
}

Zvm_Error ApplyBlock(ZfuState*, int32_t, const uint8_t* Buffer, int32_t BufferSize, void* Context) {
  auto* Read = static_cast<ReadContext*>(Context);
  ZVM_CALL(TakeBlock(Read->Reds, Buffer, BufferSize));
  ZVM_CALL(RedundantStorage_ReadValuesFromBufferKeyed(Read->Reds, ZFU_BUFFER_SIZE));
  ++Read->Blocks;
  return ZVM_OK;
}

}  // namespace

Zvm_Error Zfu_Reds2_GetRedsState(RedsState** State) {
  ZVM_CHECK_NULL(State);
  if (!TransferStateReady) {
    ZVM_CALL(SdKarte_InitialisiereRedsState(&TransferState));
    TransferStateReady = true;
  }
  *State = &TransferState;
  return ZVM_OK;
}

Zvm_Error Zfu_WriteSettings(ZfuState* State, ZfuWriteProvider Provider, void* Context) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(Provider);
  ZVM_CHECK_STATE(State->SettingsFilenamePattern[0] != 0);
  ZVM_CALL(Zfu_MkDirRecursively(State, State->RootDirname));
  int32_t Number = 0;
  ZVM_CALL(Zfu_NextFileNumber(State, State->RootDirname, State->SettingsFilenamePattern, &Number));
  // Every number of the pattern is in use.
  ZVM_CHECK_CODE(FILE_ERROR_EXIST, Number >= 0);
  char RelFilename[ZFU_PATTERN_SIZE];
  ZVM_CALL(Zfu_FormatPatternFilename(State, State->SettingsFilenamePattern, Number, RelFilename, sizeof RelFilename));
  char AbsFilename[ZFU_NAME_SIZE];
  ZVM_CALL(Zfu_JoinFilename(State, nullptr, RelFilename, AbsFilename, sizeof AbsFilename));
  int32_t FileNr = -1;
  ZVM_CALL(File_Open(AbsFilename, FILE_MODE_WRITE | FILE_MODE_CREATE_NEW, &FileNr));
  Zvm_Error Result = ZVM_OK;
  for (int32_t BlockIndex = 0;; ++BlockIndex) {
    int32_t GeneratedLength = 0;
    Zvm_Error Step = Provider(State, BlockIndex, State->TmpBuffer, ZFU_BUFFER_SIZE, &GeneratedLength, Context);
    if (Step < 0) {
      Result = ZVM_ERROR_CREATE(Step, "Provider(State, BlockIndex, State->TmpBuffer, 512, &GeneratedLength, Context)");
      break;
    }
    if (GeneratedLength <= 0) break;
    if (GeneratedLength > ZFU_BUFFER_SIZE) GeneratedLength = ZFU_BUFFER_SIZE;
    int32_t WrittenLength = 0;
    Step = File_Write(FileNr, State->TmpBuffer, GeneratedLength, &WrittenLength);
    if (Step < 0) {
      Result = ZVM_ERROR_CREATE(Step, "File_Write(FileNr, State->TmpBuffer, GeneratedLength, &WrittenLength)");
      break;
    }
    if (WrittenLength != GeneratedLength) {
      Result = ZVM_ERROR_CREATE(ZVM_ERROR_RESULT, "WrittenLength == GeneratedLength");
      break;
    }
  }
  Zvm_Error Closed = File_Close(FileNr);
  if (Result >= 0 && Closed < 0) Result = ZVM_ERROR_CREATE(Closed, "File_Close(FileNr)");
  if (Result < 0) {
    // A file cut short would look like a settings file in the list.
    Zvm_Error Ignored = File_Unlink(AbsFilename);
    (void)Ignored;
  }
  return Result;
}

Zvm_Error Zfu_ReadSettings(ZfuState* State, const char* RelFilename, ZfuReadProvider Provider, void* Context) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(RelFilename);
  ZVM_CHECK_NULL(Provider);
  char AbsFilename[ZFU_NAME_SIZE];
  ZVM_CALL(Zfu_JoinFilename(State, nullptr, RelFilename, AbsFilename, sizeof AbsFilename));
  int32_t FileNr = -1;
  ZVM_CALL(File_Open(AbsFilename, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING, &FileNr));
  Zvm_Error Result = ZVM_OK;
  for (int32_t BlockIndex = 0; Result >= 0; ++BlockIndex) {
    // A block is what the file gives up to 512 bytes, however the host cuts
    // its reads.
    int32_t ReadLength = 0;
    while (ReadLength < ZFU_BUFFER_SIZE) {
      int32_t Count = 0;
      Zvm_Error Step = File_Read(FileNr, State->TmpBuffer + ReadLength, ZFU_BUFFER_SIZE - ReadLength, &Count);
      if (Step < 0) {
        Result = ZVM_ERROR_CREATE(Step, "File_Read(FileNr, State->TmpBuffer, 512, &ReadLength)");
        break;
      }
      if (Count <= 0) break;
      ReadLength += Count;
    }
    if (Result < 0 || ReadLength == 0) break;
    Zvm_Error Step = Provider(State, BlockIndex, State->TmpBuffer, ReadLength, Context);
    if (Step < 0) Result = ZVM_ERROR_CREATE(Step, "Provider(State, BlockIndex, State->TmpBuffer, ReadLength, Context)");
  }
  Zvm_Error Closed = File_Close(FileNr);
  if (Result >= 0 && Closed < 0) Result = ZVM_ERROR_CREATE(Closed, "File_Close(FileNr)");
  return Result;
}

Zvm_Error Zfu_Reds2_WriteSettings(ZfuState* State) {
  RedsState* Reds = nullptr;
  ZVM_CALL(Zfu_Reds2_GetRedsState(&Reds));
  WriteContext Context{Reds, 0};
  ZVM_CALL(Zfu_WriteSettings(State, WriteBlock, &Context));
  return ZVM_OK;
}

Zvm_Error Zfu_CheckSettingsFilename(const ZfuState* State, const char* Name, int32_t Size) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(Name);
  int32_t Length = 0;
  while (Length < Size && Name[Length] != 0) ++Length;
  // The name comes from a value that the host, the bus or a file can set:
  // only a plain name of the edition's pattern names a file to read.
  ZVM_CHECK_ARG(Length < Size);
  ZVM_CHECK_ARG(Length > 0 && Length < NameValueSize);
  for (int32_t i = 0; i < Length; ++i) {
    ZVM_CHECK_ARG(Name[i] != '/' && Name[i] != '\\' && Name[i] != ':');
    ZVM_CHECK_ARG(!(Name[i] == '.' && Name[i + 1] == '.'));
  }
  ZVM_CHECK_ARG(Zfu_MatchPattern(Name, State->SettingsFilenamePattern, nullptr));
  return ZVM_OK;
}

Zvm_Error Zfu_Reds2_ReadSettings(ZfuState* State, const char* RelFilename) {
  ZVM_CALL(Zfu_CheckSettingsFilename(State, RelFilename, NameValueSize));
  RedsState* Reds = nullptr;
  ZVM_CALL(Zfu_Reds2_GetRedsState(&Reds));
  // A file that is missing, cut short or damaged is found before anything
  // changes: the user's settings never give way to defaults for it.
  ReadContext Check{Reds, 0, 0, 0};
  ZVM_CALL(Zfu_ReadSettings(State, RelFilename, CheckBlock, &Check));
  // A value the file holds in another form would be left on its default.
  ZVM_CHECK_DATA(Check.Blocks > 0 && Check.Values > 0 && Check.Skipped == 0);
  TakeSnapshot();
  // Values missing from the file keep their defaults.
  Settings_LoadDefaults(1, 0, 0);
  ReadContext Apply{Reds, 0, 0, 0};
  Zvm_Error Result = Zfu_ReadSettings(State, RelFilename, ApplyBlock, &Apply);
  if (Result >= 0 && Apply.Blocks != Check.Blocks) {
    Result = ZVM_ERROR_CREATE(ZVM_ERROR_DATA, "Apply.Blocks == Check.Blocks");
  }
  if (Result < 0) RestoreSnapshot();
  return Result;
}
