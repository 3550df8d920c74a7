// The memory-card task: once a second the card's state, the list of settings
// files, the daily log and the requests of the menus.
#include "storage/memory_card.h"

#include <cstring>

#include "kernel/format.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "storage/file_utils.h"
#include "storage/redundant_storage.h"
#include "storage/test_support.h"
#include "util/bytes.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr uint32_t StackSize = 8192;
constexpr uint8_t Priority = 10;
constexpr uint32_t PassMs = 1000;
constexpr uint32_t MinimumFreeKilobytes = 2048;
constexpr int32_t UnknownDaysLeft = 65535;
constexpr int32_t FileListLength = 10;
// The highest numbers looked at for the list: a name whose entry is no file
// (a folder of that name, or what the card cannot open as a file) is passed
// over, and up to this many others still leave ten files listed.
constexpr int32_t ListWindow = 32;
constexpr int32_t NameValueSize = 32;
// The settings-file names formed for the list: at most 31 characters.
constexpr int32_t ListedNameSize = 32;

// Phases of the modal progress page.
constexpr int32_t PhaseDone = 1;
constexpr int32_t PhaseFailed = 2;

struct CardUnit {
  ZfuState Zfu;
  Zvm_Event Event;
  Zvm_Thread Thread;
  uint8_t Stack[StackSize];
  uint8_t Remount;
  uint32_t LastLogTime;
  // Records logged since the card appeared, and the size of the last one.
  uint32_t Records;
  uint32_t LastRecordBytes;
  uint32_t PreviousCardState;
  // The names of the list looked at last (the window of highest numbers) and,
  // for each, whether its entry opened as a file. A pass lists the folder
  // every second, but opens a name found to be a file again only when the
  // window changed or the list is made anew (a mount, a save, a load); a
  // name that was no file is looked at every pass, as what is there may
  // change without a name changing (a folder replaced by a file).
  ZfuPatternName Probed[ListWindow];
  int32_t ProbedCount = -1;
  uint8_t ProbedIsFile[ListWindow];
  // The names of the listing under way.
  ZfuPatternName Listing[ListWindow];
};

CardUnit Unit;
MemoryCardHooks Hooks{};

int32_t Get(ValueId Id) { return Value_GetById(Id); }
void Set(ValueId Id, int32_t Value) { Value_SetRawById(Id, Value); }

// The bytes of a text value (a 32-byte block), or null.
char* TextOf(ValueId Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  if (Descriptor == nullptr || !ValueType_IsByteBlock(Descriptor->Type) || Descriptor->Target.Variable() == nullptr ||
      ValueType_ByteBlockLength(Descriptor->Type) < static_cast<uint32_t>(NameValueSize)) {
    return nullptr;
  }
  return static_cast<char*>(Descriptor->Target.Variable());
}

void SetText(ValueId Id, const char* Text) {
  char* Target = TextOf(Id);
  if (Target == nullptr) return;
  std::memset(Target, 0, NameValueSize);
  Zvm_Format_CopyString(Target, Text, NameValueSize);
}

// A failure's own code for the progress page; the error object is freed.
int32_t Consume(Zvm_Error* Error) {
  Zvm_Error Code = Zvm_Error_GetRootCause(*Error);
  if (Zvm_Error_IsHandle(*Error)) Zvm_Error_Free(Error);
  *Error = 0;
  return Code;
}

void Finish(ValueId Request, Zvm_Error Result) {
  Set(Request, 0);
  Set(Id_ModalProgress_Phase, Result < 0 ? PhaseFailed : PhaseDone);
  Set(Id_ModalProgress_Result, Result);
}

void UpdateFirmwareSignature() {
  uint8_t Signature[32] = {};
  Zvm_Bytes_StoreU16LE(Signature, Edition_GetRecord()->BusAddresses[0]);
  Zvm_Bytes_StoreU16LE(Signature + 2, 100);
  Zvm_Bytes_StoreU32LE(Signature + 4, 1505008322u);
  Zvm_Bytes_StoreU32LE(Signature + 8, EDITION_ARTICLE_TK4);
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id_FirmwareSignature);
  if (Descriptor == nullptr || Descriptor->Target.Variable() == nullptr ||
      ValueType_ByteBlockLength(Descriptor->Type) != sizeof Signature) {
    return;
  }
  if (std::memcmp(Descriptor->Target.Variable(), Signature, sizeof Signature) == 0) return;
  std::memcpy(Descriptor->Target.Variable(), Signature, sizeof Signature);
  // A new data directory gets it at the first pass: no one changed a setting.
  Settings_MarkChanged(Descriptor->Target.Variable(), sizeof Signature, SETTINGS_QUIET_OWN);
}

// The files of a card that is gone (or failed) are not offered.
void ForgetFiles() {
  Unit.ProbedCount = -1;
  for (int32_t i = 0; i < FileListLength; ++i) SetText(static_cast<ValueId>(Id_SDKarte_Settings_FileName1 + i), "");
  SetText(Id_SDKarte_Settings_FileNameNext, "");
}

void Publish(const ZfuLoopInfo& Info, bool Failed) {
  if (Failed) {
    Set(Id_SDKarte_Status_KeineKarte, 1);
    Set(Id_SDKarte_Status_KarteVorhanden, 0);
    Set(Id_SDKarte_Status_KarteVoll, 0);
    Set(Id_SDKarte_Status_KarteEntfernen, 0);
    ForgetFiles();
    return;
  }
  const bool Removing = Info.CardState == ZFU_CARD_REMOVE;
  if (Info.CardState == ZFU_CARD_NONE || Info.CardState == ZFU_CARD_START || Removing) {
    Set(Id_SDKarte_Status_KeineKarte, Removing ? 0 : 1);
    Set(Id_SDKarte_Status_KarteVorhanden, 0);
    Set(Id_SDKarte_Status_KarteVoll, 0);
    Set(Id_SDKarte_Status_KarteSchreibgeschuetzt, 0);
    Set(Id_SDKarte_Status_KarteEntfernen, Removing ? 1 : 0);
    ForgetFiles();
    return;
  }
  Set(Id_SDKarte_Status_KarteVorhanden, 1);
  Set(Id_SDKarte_Status_KeineKarte, 0);
  Set(Id_SDKarte_Status_KarteSchreibgeschuetzt, 0);
  Set(Id_SDKarte_Status_KarteEntfernen, 0);
  if (Info.CardState == ZFU_CARD_WRITE_PROTECTED) {
    Set(Id_SDKarte_Status_KarteSchreibgeschuetzt, 1);
    Set(Id_SDKarte_Status_KarteVoll, 0);
    Set(Id_SDKarte_Status_Restzeit, UnknownDaysLeft);
  } else if (Info.CardState == ZFU_CARD_FULL) {
    Set(Id_SDKarte_Status_KarteVoll, 1);
    Set(Id_SDKarte_Status_Restzeit, UnknownDaysLeft);
  } else {
    Set(Id_SDKarte_Status_KarteVoll, 0);
  }
}

// Whether a failure is of the entry a name leads to, not of the card: no
// such file or folder, a name the card refuses (a link on a card played by
// a directory), or no file there (a folder of that name, a pipe). A load so
// refused does not remount the card.
bool IsEntryRefusal(int32_t Code) {
  return Code == FILE_ERROR_NO_FILE || Code == FILE_ERROR_NO_PATH || Code == FILE_ERROR_INVALID_NAME ||
         Code == FILE_ERROR_DENIED;
}

// Whether the listed name opens to be read: only then is it a settings file
// to offer. Whatever else happened (no file there, or a failure of the
// card) is looked at again at the next pass.
bool OpensAsFile(const char* Directory, const char* Name) {
  char Path[ZFU_NAME_SIZE];
  Zvm_Error Joined = Zfu_JoinFilename(&Unit.Zfu, Directory, Name, Path, sizeof Path);
  if (Joined < 0) {
    Consume(&Joined);
    return false;
  }
  int32_t FileNr = -1;
  if (File_Open(Path, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING, &FileNr) < 0) return false;
  Zvm_Error Ignored = File_Close(FileNr);
  (void)Ignored;
  return true;
}

// Whether nothing is at the path: a folder that cannot be opened is missing
// only when no file (or other entry) is in its place either.
bool NothingAt(const char* Path) {
  int32_t FileNr = -1;
  Zvm_Error Opened = File_Open(Path, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING, &FileNr);
  if (Opened >= 0) {
    Zvm_Error Ignored = File_Close(FileNr);
    (void)Ignored;
    return false;
  }
  const int32_t Code = Consume(&Opened);
  return Code == FILE_ERROR_NO_FILE || Code == FILE_ERROR_NO_PATH;
}

bool SameNames(const ZfuPatternName* Names, int32_t Count) {
  if (Count != Unit.ProbedCount) return false;
  for (int32_t i = 0; i < Count; ++i) {
    if (Names[i].Number != Unit.Probed[i].Number || std::strcmp(Names[i].Name, Unit.Probed[i].Name) != 0) return false;
  }
  return true;
}

// The settings files of the card as it is: the ten files with the highest
// numbers, by their names as the card holds them, and the name the next
// save takes (above every name of the pattern, file or not, so that it is
// free), from one listing. Without MakeFolder a missing folder is not made
// again; it holds no file when MissingIsEmpty, and the next save starts at
// the lowest number; else a folder that is not there after the card's pass
// made it cannot be made: a failure of the card. Something else where the
// folder belongs holds no file either, but no save can be written there: no
// next name is offered.
Zvm_Error ListFiles(bool MakeFolder, bool MissingIsEmpty) {
  const char* Pattern = Unit.Zfu.SettingsFilenamePattern;
  const char* Directory = Edition_GetDirectory();
  if (MakeFolder) ZVM_CALL(Zfu_MkDirRecursively(&Unit.Zfu, Directory));
  ZfuPatternName* Names = Unit.Listing;
  int32_t Count = 0;
  int32_t Next = 0;
  Zvm_Error Listed = Zfu_ListPatternNames(&Unit.Zfu, Directory, Pattern, Names, ListWindow, &Count, &Next);
  if (Listed < 0 && MissingIsEmpty && Zvm_Error_GetRootCause(Listed) == FILE_ERROR_NO_PATH) {
    Consume(&Listed);
    Count = 0;
    Next = NothingAt(Directory) ? 0 : -1;
  } else if (Listed < 0) {
    return Listed;
  }
  if (!SameNames(Names, Count)) {
    std::memcpy(Unit.Probed, Names, sizeof Unit.Probed);
    std::memset(Unit.ProbedIsFile, 0, sizeof Unit.ProbedIsFile);
    Unit.ProbedCount = Count;
  }
  int32_t Shown = 0;
  for (int32_t i = 0; i < Count && Shown < FileListLength; ++i) {
    if (!Unit.ProbedIsFile[i]) Unit.ProbedIsFile[i] = OpensAsFile(Directory, Names[i].Name) ? 1 : 0;
    if (!Unit.ProbedIsFile[i]) continue;
    SetText(static_cast<ValueId>(Id_SDKarte_Settings_FileName1 + Shown++), Names[i].Name);
  }
  for (; Shown < FileListLength; ++Shown) SetText(static_cast<ValueId>(Id_SDKarte_Settings_FileName1 + Shown), "");
  char Name[ListedNameSize] = {};
  if (Next >= 0) ZVM_CALL(Zfu_FormatPatternFilename(&Unit.Zfu, Pattern, Next, Name, sizeof Name));
  SetText(Id_SDKarte_Settings_FileNameNext, Name);
  return ZVM_OK;
}

// Between mounts the list follows the card every pass: a file or folder
// removed (or added) on it is noticed before a save names its file. False
// when the card cannot be listed. The pass of a writable card with room made
// its folder; a write-protected or full one may lack it (or have something
// else where it belongs), as no folder could be made on it.
bool FollowList(const ZfuLoopInfo& Info) {
  Zvm_Error Result =
      ListFiles(false, Info.CardState == ZFU_CARD_WRITE_PROTECTED || Info.CardState == ZFU_CARD_FULL);
  if (Result >= 0) return true;
  Consume(&Result);
  return false;
}

void RefreshList() {
  Zvm_Error Result = SdKarte_AktualisiereDateiliste();
  if (Result < 0) Consume(&Result);
}

// Settings block 1 from the file the user chose. Reading needs no room, but
// a card that has too little is not trusted with the load.
void ReadRequest(Zvm_Error SpaceError, const ZfuLoopInfo& Info) {
  Set(Id_SDKarte_Fortschritt_LeseEinstellwerte, 0);
  Zvm_Error Result = SpaceError;
  if (Result >= 0) {
    char Name[NameValueSize] = {};
    if (const char* Selected = TextOf(Id_SDKarte_Settings_FileNameSelected)) {
      std::memcpy(Name, Selected, sizeof Name);
    }
    if (Hooks.LockSettings != nullptr) Hooks.LockSettings(1);
    const int32_t Date = Get(Id_Systemdatum);
    const int32_t Time = Get(Id_Systemzeit);
    // The card's own readings, which the defaults under the file clear.
    const int32_t WriteError = Get(Id_SDKarte_Status_Schreibfehler);
    const int32_t DaysLeft = Get(Id_SDKarte_Status_Restzeit);
    Result = Zfu_Reds2_ReadSettings(&Unit.Zfu, Name);
    Set(Id_Systemdatum, Date);
    Set(Id_Systemzeit, Time);
    Set(Id_SDKarte_Status_Schreibfehler, WriteError);
    Set(Id_SDKarte_Status_Restzeit, DaysLeft);
    if (Result >= 0 && Hooks.SaveSettings != nullptr) Hooks.SaveSettings();
    if (Hooks.LockSettings != nullptr) Hooks.LockSettings(0);
    // The defaults under the file cleared the volatile values: the card's
    // state is told again.
    Publish(Info, false);
  }
  Set(Id_SDKarte_Anfrage_Update, 0);
  int32_t Code = Consume(&Result);
  // An entry refused drops out of the list (it may have changed in place).
  if (Code >= 0 || IsEntryRefusal(Code)) RefreshList();
  Finish(Id_SDKarte_Anfrage_LeseEinstellwerte, Code);
  // A card that failed is looked at anew; a name, an entry or a file
  // refused is no fault of the card.
  if (Code < 0 && Code != ZVM_ERROR_ARGUMENT && Code != ZVM_ERROR_DATA && !Zfu_IsSettingsFileFault(Code) &&
      !IsEntryRefusal(Code)) {
    Unit.Remount = 1;
  }
  Set(Id_SDKarte_Fortschritt_LeseEinstellwerte, Code < 0 ? 0 : 100);
}

// Free space below the minimum is an error of its own (-1022).
Zvm_Error SpaceCheck(int32_t* Free) {
  *Free = 0;
  Zvm_Error Result = File_GetFree(Free);
  if (Result < 0) return Result;
  return static_cast<uint32_t>(*Free < 0 ? 0 : *Free) < MinimumFreeKilobytes ? ZVM_ERROR_RESULT : ZVM_OK;
}

void NotReady(const ZfuLoopInfo& Info) {
  // A card that can take no file (write-protected or full) ends a save at
  // once instead of keeping it pending.
  if (Get(Id_SDKarte_Anfrage_SchreibeEinstellwerte) != 0) {
    if (Info.CardState == ZFU_CARD_WRITE_PROTECTED) Finish(Id_SDKarte_Anfrage_SchreibeEinstellwerte, FILE_ERROR_WRITE_PROTECTED);
    if (Info.CardState == ZFU_CARD_FULL) Finish(Id_SDKarte_Anfrage_SchreibeEinstellwerte, ZVM_ERROR_RESULT);
  }
  // A card still settling (just inserted, or mounted again after a fault)
  // is ready in a pass or two: its load waits for it rather than fail as
  // if there were none.
  const bool Settling = Info.CardState == ZFU_CARD_INSERTED || Info.CardState == ZFU_CARD_ERROR;
  if (Get(Id_SDKarte_Anfrage_LeseEinstellwerte) != 0 && !Settling) {
    int32_t Free = 0;
    ReadRequest(SpaceCheck(&Free), Info);
    return;
  }
  Set(Id_SDKarte_Anfrage_Update, 0);
}

void Log(bool PassError) {
  const int32_t Interval = Get(Id_SDKarte_Logging_Intervall);
  // An interval of 0 or less (only a raw write can set one) logs nothing.
  if (Interval <= 0) return;
  const auto Now = static_cast<uint32_t>(Get(Id_Systemdatum));
  const auto Period = static_cast<uint32_t>(Interval);
  if (Now / Period == Unit.LastLogTime / Period) return;
  Unit.LastLogTime = Now;
  // A write error stays shown until a record is written again: each
  // interval tries once, so logging resumes as soon as the card takes it.
  if (PassError) {
    Set(Id_SDKarte_Status_Schreibfehler, 1);
    return;
  }
  if (Hooks.IsStartupDelayOver == nullptr || Hooks.IsStartupDelayOver() == 0 || Hooks.LogDataLogger == nullptr) return;
  Zvm_Error Result = Hooks.LogDataLogger(&Unit.Zfu, 1);
  if (Result < 0) {
    int32_t Code = Consume(&Result);
    Set(Id_SDKarte_Status_Schreibfehler, 1);
    if (Get(Id_SDKarte_Anfrage_SchreibeEinstellwerte) != 0) Finish(Id_SDKarte_Anfrage_SchreibeEinstellwerte, Code);
    // The card is looked at anew (full, write-protected, gone); once it is
    // ready again, logging goes on.
    Unit.Remount = 1;
    return;
  }
  Set(Id_SDKarte_Status_Schreibfehler, 0);
  ++Unit.Records;
  Unit.LastRecordBytes = Unit.Zfu.LastRecordBytes;
}

void WriteRequest() {
  if (Get(Id_SDKarte_Anfrage_SchreibeEinstellwerte) == 0) return;
  Set(Id_SDKarte_Fortschritt_SchreibeEinstellwerte, 0);
  Zvm_Error Result = Zfu_Reds2_WriteSettings(&Unit.Zfu);
  RefreshList();
  int32_t Code = Consume(&Result);
  Finish(Id_SDKarte_Anfrage_SchreibeEinstellwerte, Code);
  Set(Id_SDKarte_Fortschritt_SchreibeEinstellwerte, Code < 0 ? 0 : 100);
  if (Code < 0) Unit.Remount = 1;
}

void Ready(const ZfuLoopInfo& Info, bool PassError) {
  Log(PassError);
  WriteRequest();
  int32_t Free = 0;
  Zvm_Error SpaceError = SpaceCheck(&Free);
  if (Unit.Records > 0 && Unit.LastRecordBytes >= 1) {
    Set(Id_SDKarte_Status_Restzeit, Zfu_DaysLeft(Free, Get(Id_SDKarte_Logging_Intervall), Unit.LastRecordBytes));
  } else {
    Set(Id_SDKarte_Status_Restzeit, UnknownDaysLeft);
  }
  if (Get(Id_SDKarte_Anfrage_LeseEinstellwerte) != 0) {
    ReadRequest(SpaceError, Info);
  } else if (SpaceError < 0) {
    Set(Id_SDKarte_Anfrage_Update, 0);
    Unit.Remount = 1;
  }
}

void Pass() {
  UpdateFirmwareSignature();
  ZfuLoopInfo Info{};
  Info.ElapsedMs = PassMs;
  Info.CheckSpace = 1;
  Info.MinimumFreeKilobytes = MinimumFreeKilobytes;
  Info.DeleteOldLogs = 1;
  Info.RemoveRequest = Get(Id_SDKarte_Anfrage_KarteEntfernen) != 0 ? 1 : 0;
  Set(Id_SDKarte_Anfrage_KarteEntfernen, 0);
  Info.RemountRequest = Unit.Remount;
  Unit.Remount = 0;
  Zvm_Error Error = Zfu_LoopHandler(&Unit.Zfu, &Info);
  bool Failed = Error < 0;
  Consume(&Error);
  // A card that becomes ready again (a new one, or one that has room or
  // lost its write protection) is written to again.
  const bool BecameReady = Info.CardState == ZFU_CARD_READY && Unit.PreviousCardState != ZFU_CARD_READY;
  // A mounted card that cannot be listed failed as if the handler had: its
  // file system is gone (the card's folder replaced on the PC, say).
  if (!Failed && !Info.FreshMount && !BecameReady && Info.Mounted &&
      (Info.CardState == ZFU_CARD_READY || Info.CardState == ZFU_CARD_WRITE_PROTECTED ||
       Info.CardState == ZFU_CARD_FULL)) {
    Failed = !FollowList(Info);
  }
  Publish(Info, Failed);
  bool PassError = false;
  if (Failed) {
    Unit.Remount = 1;
  } else {
    if (Info.FreshMount || BecameReady) {
      Zvm_Error Listed = SdKarte_AktualisiereDateiliste();
      PassError = Listed < 0;
      Consume(&Listed);
    }
    if (Info.CardState == ZFU_CARD_READY) {
      Ready(Info, PassError);
    } else {
      NotReady(Info);
    }
  }
  Unit.PreviousCardState = Failed ? ZFU_CARD_ERROR : Info.CardState;
  if (Get(Id_SDKarte_Status_KarteVorhanden) == 0) {
    Unit.Records = 0;
    Unit.LastRecordBytes = 0;
    Set(Id_SDKarte_Status_Restzeit, UnknownDaysLeft);
    // A write error is of the card that was in.
    Set(Id_SDKarte_Status_Schreibfehler, 0);
    // Requests end here rather than wait for a card that may come much
    // later.
    if (Get(Id_SDKarte_Anfrage_SchreibeEinstellwerte) != 0) Finish(Id_SDKarte_Anfrage_SchreibeEinstellwerte, ZVM_ERROR_CARD_GONE);
    if (Get(Id_SDKarte_Anfrage_LeseEinstellwerte) != 0) Finish(Id_SDKarte_Anfrage_LeseEinstellwerte, ZVM_ERROR_CARD_GONE);
  }
}

void Task() {
  for (;;) {
    Zvm_Event_Clear(&Unit.Event);
    Zvm_Threading_WaitForEvent(&Unit.Event, ZVM_NO_TIMEOUT);
    Pass();
  }
}

}  // namespace

void SdKarte_InstallHooks(const MemoryCardHooks* NewHooks) { Hooks = NewHooks != nullptr ? *NewHooks : MemoryCardHooks{}; }

const MemoryCardHooks* SdKarte_GetHooks() { return &Hooks; }

Zvm_Error SdKarte_Initialisiere() {
  Unit = CardUnit{};
  Zvm_Format_SnPrintF(Unit.Zfu.RootDirname, sizeof Unit.Zfu.RootDirname, "0:%s", Edition_GetDirectory());
  Zvm_Format_CopyString(Unit.Zfu.SettingsFilenamePattern, Edition_GetSettingsFilePattern(),
                        sizeof Unit.Zfu.SettingsFilenamePattern);
  RedsState* Reds = nullptr;
  Zvm_Error Result = Zfu_Reds2_GetRedsState(&Reds);
  if (Result < 0) return Result;
  Result = Zfu_Initialize(&Unit.Zfu);
  if (Result < 0) return Result;
  Set(Id_SDKarte_Status_Restzeit, UnknownDaysLeft);
  Zvm_Event_Init(&Unit.Event);
  Zvm_Threading_CreateThread(&Unit.Thread, Task, Priority, Unit.Stack, StackSize);
  return Result;
}

void SdKarte_Wecke() { Zvm_Event_Set(&Unit.Event); }

int32_t SdKarte_WertGeaendert(ValueId, const ValueDescriptor*, int32_t) { return 0; }

Zvm_Error SdKarte_InitialisiereRedsState(RedsState* State) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  std::memset(static_cast<void*>(State), 0, sizeof *State);
  State->Descriptor = &RedundantStorage_ValueStoreDescriptor;
  Zvm_Error Result = RedundantStorage_InitState(State);
  if (Result < 0) return Result;
  State->Data = ValueStoreBlock1;
  State->DataLength = VALUE_STORE_BLOCK1_SIZE;
  State->TransferSize = REDS_TRANSFER_BUFFER_SIZE;
  return ZVM_OK;
}

Zvm_Error SdKarte_AktualisiereDateiliste() {
  // The list made anew: every entry is looked at again.
  Unit.ProbedCount = -1;
  return ListFiles(true, false);
}

void SdKarte_RunPassForTest() { Pass(); }

ZfuState* SdKarte_GetZfuStateForTest() { return &Unit.Zfu; }

void SdKarte_ResetForTest() {
  Unit = CardUnit{};
  Hooks = MemoryCardHooks{};
}
