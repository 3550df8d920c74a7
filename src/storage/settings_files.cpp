// Settings files on the memory card: settings block 1 as 512-byte settings
// buffers in numbered files named by the edition's pattern.
#include <cstring>

#include "platform/components.h"
#include "presets/settings_defaults.h"
#include "storage/file_utils.h"
#include "storage/memory_card.h"
#include "storage/redundant_storage.h"
#include "storage/settings_tally.h"
#include "util/crc.h"
#include "values/value_store.h"

namespace {

// The longest name a settings-file value holds (32 bytes with its 0).
constexpr int32_t NameValueSize = 32;

RedsState TransferState;

// The host import's value check, when the application installed it.
int32_t Hooks_CountRefusedValues(RedsState* Reds, int32_t Length) {
  const MemoryCardHooks* Hooks = SdKarte_GetHooks();
  return Hooks != nullptr && Hooks->CountRefusedValues != nullptr ? Hooks->CountRefusedValues(Reds, Length) : 0;
}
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
  ZVM_CHECK_ARG(MaxBufferSize == 512);
  auto* Write = static_cast<WriteContext*>(Context);
  if (BlockIndex > 0 && Write->Resume == 0) return ZVM_OK;
  UseBlock1(Write->Reds);
  RedundantStorage_WriteValuesToBufferKeyed(Write->Reds, &Write->Resume, ZFU_BUFFER_SIZE);
  std::memcpy(Buffer, Write->Reds->Buffer, ZFU_BUFFER_SIZE);
  *GeneratedLength = ZFU_BUFFER_SIZE;
  return ZVM_OK;
}

// The settings a read of a file met; the check's and the load's tallies
// must agree (static: 16 KB each is more than the card thread's stack).
RedsSettingsTally Tally;

struct ReadContext {
  RedsState* Reds;
  bool Apply;
  int32_t Blocks;
  int32_t Refused;  // values the host's import would refuse
  uint32_t Crc;     // over the bytes read
};

// Each block is a settings buffer on its own: it must be whole and pass the
// buffer's check, and none of its values may be one that the host's import
// refuses. Checked into the tally, or applied.
//
// The values are judged once, at the check, against the settings as they
// are then (as the host's import judges them): the load runs over the
// defaults, and a number the controller holds now (its own system number)
// would read as another one there. The load only makes sure that it reads
// the bytes the check judged.
Zvm_Error ReadBlock(ZfuState*, int32_t, const uint8_t* Buffer, int32_t BufferSize, void* Context) {
  auto* Read = static_cast<ReadContext*>(Context);
  Read->Crc = Zvm_Crc32_UpdateBlock(Read->Crc, Buffer, BufferSize);
  // A file cut within a chunk was not written whole.
  if (BufferSize != ZFU_BUFFER_SIZE) return ZVM_ERROR_CREATE(ZFU_FILE_CUT, "Assertion failed: BufferSize == 512");
  if (RedundantStorage_CheckBufferKeyed(Buffer, BufferSize) < 0) {
    return ZVM_ERROR_CREATE(ZFU_FILE_DAMAGED, "RedundantStorage_CheckBufferKeyed(Buffer, 512)");
  }
  RedsState* Reds = Read->Reds;
  std::memcpy(Reds->Buffer, Buffer, ZFU_BUFFER_SIZE);
  UseBlock1(Reds);
  Reds->DataVersion = -1;
  if (Read->Apply) {
    RedundantStorage_ReadValuesFromBufferKeyed(Reds, ZFU_BUFFER_SIZE, RedundantStorage_TallyValue, &Tally);
  } else {
    Read->Refused += Hooks_CountRefusedValues(Reds, ZFU_BUFFER_SIZE);
    Reds->DataVersion = -1;
    RedundantStorage_ListValuesInBufferKeyed(Reds, ZFU_BUFFER_SIZE, RedundantStorage_TallyValue, &Tally);
  }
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
  ZVM_CHECK_STATE(State->SettingsFilenamePattern [0] != 0);
  ZVM_CALL(Zfu_MkDirRecursively(State, State->RootDirname));
  int32_t Number = 0;
  ZVM_CALL(Zfu_NextFileNumber(State, State->RootDirname, State->SettingsFilenamePattern, &Number));
  // Every number of the pattern is in use.
  ZVM_CHECK_CODE(FILE_ERROR_EXIST, Number >= 0);
  char RelFilename[ZFU_PATTERN_SIZE];
  ZVM_CALL(Zfu_FormatPatternFilename(State, State->SettingsFilenamePattern, Number, RelFilename, sizeof RelFilename));
  char AbsFilename[ZFU_NAME_SIZE];
  ZVM_CALL(Zfu_JoinFilename(State, nullptr, RelFilename, AbsFilename, sizeof AbsFilename));
  char TmpFilename[ZFU_NAME_SIZE];
  ZVM_CALL(Zfu_JoinFilename(State, nullptr, ZFU_SETTINGS_TEMPORARY_NAME, TmpFilename, sizeof TmpFilename));
  // What a save cut off (power, a card pulled) left under the temporary name
  // goes first; there is nothing of it to keep.
  Zvm_Error Ignored = File_Unlink(TmpFilename);
  (void)Ignored;
  int32_t FileNr = -1;
  ZVM_CALL(File_Open(TmpFilename, FILE_MODE_WRITE | FILE_MODE_CREATE_NEW, &FileNr));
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
  // On the card before it takes the settings file's name.
  if (Result >= 0) {
    Zvm_Error Synced = File_Sync(FileNr);
    if (Synced < 0) Result = ZVM_ERROR_CREATE(Synced, "File_Sync(FileNr)");
  }
  Zvm_Error Closed = File_Close(FileNr);
  if (Result >= 0 && Closed < 0) Result = ZVM_ERROR_CREATE(Closed, "File_Close(FileNr)");
  if (Result >= 0) {
    // A file (or the card's folder) gone meanwhile fails here: nothing is
    // said to be saved that is not on the card.
    Zvm_Error Renamed = File_Rename(TmpFilename, AbsFilename);
    if (Renamed < 0) Result = ZVM_ERROR_CREATE(Renamed, "File_Rename(TmpFilename, AbsFilename)");
  }
  if (Result < 0) {
    // A file cut short never carries a settings file's name.
    Ignored = File_Unlink(TmpFilename);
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
  // A file that is missing, cut short, damaged, joined, incomplete or holds
  // a value this controller refuses is found before anything changes: the
  // user's settings never give way to defaults for it.
  RedundantStorage_StartTally(&Tally);
  ReadContext Check{Reds, false, 0, 0, Zvm_Crc32_Init()};
  ZVM_CALL(Zfu_ReadSettings(State, RelFilename, ReadBlock, &Check));
  const RedsSettingsCount Checked = Tally.Count;
  UseBlock1(Reds);
  const int32_t Expected = RedundantStorage_CountExportedValues(Reds);
  ZVM_CHECK_CODE(ZFU_FILE_REPEATED, Checked.Repeated == 0);
  ZVM_CHECK_CODE(ZFU_FILE_FORM, Checked.Skipped == 0);
  // Settings missing beside keys that name no value were lost to changed
  // bytes; missing alone, the file ends early. (Unknown keys beside every
  // setting are a newer controller's values, passed over.)
  ZVM_CHECK_CODE(ZFU_FILE_UNREADABLE, Checked.Unreadable == 0 || Checked.Applied >= Expected);
  ZVM_CHECK_CODE(ZFU_FILE_INCOMPLETE, Check.Blocks > 0 && Checked.Applied >= Expected);
  ZVM_CHECK_CODE(ZFU_FILE_REFUSED, Check.Refused == 0);
  TakeSnapshot();
  // Values missing from the file keep their defaults.
  Settings_LoadDefaults(1, 0, 0);
  RedundantStorage_StartTally(&Tally);
  ReadContext Apply{Reds, true, 0, 0, Zvm_Crc32_Init()};
  Zvm_Error Result = Zfu_ReadSettings(State, RelFilename, ReadBlock, &Apply);
  if (Result >= 0 && (Apply.Blocks != Check.Blocks || Apply.Crc != Check.Crc || !(Tally.Count == Checked))) {
    Result = ZVM_ERROR_CREATE(ZFU_FILE_CHANGED,
                              "Apply.Blocks == Check.Blocks && Apply.Crc == Check.Crc && Tally.Count == Checked");
  }
  if (Result < 0) RestoreSnapshot();
  return Result;
}

bool Zfu_IsSettingsFileFault(Zvm_Error Code) { return Code <= ZFU_FILE_CUT && Code >= ZFU_FILE_UNREADABLE; }
