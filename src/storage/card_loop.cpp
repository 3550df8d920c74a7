// The card's state machine: no card, inserted (settling for 100 ms), mounted
// as write-protected, full or ready, to be removed, and the error state from
// which the mount is tried again 100 ms later.
#include "storage/file_utils.h"

#include "platform/components.h"

namespace {

constexpr uint32_t SettleMs = 99;

void Enter(ZfuState* State, uint32_t CardState) {
  State->CardState = CardState;
  State->TimeInState = 0;
}

// The card is gone for the log: its next record starts with a header.
void NoCard(ZfuState* State) {
  State->PresentAtStart = 0;
  State->HeaderValid = 0;
}

void Unmount(ZfuState* State) {
  if (!State->Mounted) return;
  Zvm_Error Ignored = File_Unmount();
  (void)Ignored;
  State->Mounted = 0;
}

// 1 when mounted; a failed mount is recorded and released, and the handler
// goes on unmounted.
int32_t EnsureMounted(ZfuState* State) {
  if (State->Mounted) return 1;
  Zvm_Error Result = File_Mount();
  if (Result < 0) {
    Result = ZVM_ERROR_CREATE(Result, "File_Mount()");
    Zvm_Error_Free(&Result);
    return 0;
  }
  State->Mounted = 1;
  return 1;
}

Zvm_Error EnsureHasEnoughSpace(ZfuState* State, const ZfuLoopInfo* Info, int32_t* HasEnoughSpace) {
  if (Info->DeleteOldLogs) {
    ZVM_CALL(Zfu_EnsureSpace(State, Info->MinimumFreeKilobytes, HasEnoughSpace));
    return ZVM_OK;
  }
  int32_t CurrentlyFree = 0;
  ZVM_CALL(File_GetFree(&CurrentlyFree));
  *HasEnoughSpace = static_cast<uint32_t>(CurrentlyFree < 0 ? 0 : CurrentlyFree) >= Info->MinimumFreeKilobytes ? 1 : 0;
  return ZVM_OK;
}

// A mounted, writable card: full, or ready once its root directory stands.
Zvm_Error CheckWritable(ZfuState* State, const ZfuLoopInfo* Info) {
  int32_t HasEnoughSpace = 0;
  Zvm_Error Result = EnsureHasEnoughSpace(State, Info, &HasEnoughSpace);
  if (Result < 0) return ZVM_ERROR_CREATE(Result, "__EnsureHasEnoughSpace(State, Info, &HasEnoughSpace)");
  if (!HasEnoughSpace) {
    if (State->CardState != ZFU_CARD_FULL) Enter(State, ZFU_CARD_FULL);
    return ZVM_OK;
  }
  // Zfu_EnsureSpace made the root directory already.
  if (!Info->DeleteOldLogs) {
    Result = Zfu_MkDirRecursively(State, State->RootDirname);
    if (Result < 0) return ZVM_ERROR_CREATE(Result, "Zfu_MkDirRecursively(State, State->RootDirname)");
  }
  if (State->CardState != ZFU_CARD_READY) Enter(State, ZFU_CARD_READY);
  return ZVM_OK;
}

// A folder proven by opening and closing its listing.
Zvm_Error ProveListing(const char* Dirname) {
  int32_t DirNr = -1;
  Zvm_Error Result = File_OpenDir(Dirname, &DirNr);
  if (Result < 0) return ZVM_ERROR_CREATE(Result, "File_OpenDir(Dirname, &DirNr)");
  Result = File_CloseDir(DirNr);
  if (Result < 0) return ZVM_ERROR_CREATE(Result, "File_CloseDir(DirNr)");
  return ZVM_OK;
}

Zvm_Error Mount(ZfuState* State, ZfuLoopInfo* Info, int32_t FileState) {
  if (!EnsureMounted(State)) {
    Enter(State, ZFU_CARD_REMOVE);
    return ZVM_OK;
  }
  Info->FreshMount = 1;
  Info->PresentAtStart = State->PresentAtStart;
  Info->InsertedWhileRunning = State->PresentAtStart ? 0 : 1;
  // Listing the root proves the file system.
  Zvm_Error Result = ProveListing("/");
  if (Result >= 0 && (FileState & FILE_STATE_WRITE_PROTECTED) != 0) {
    Enter(State, ZFU_CARD_WRITE_PROTECTED);
    return ZVM_OK;
  }
  if (Result >= 0) Result = CheckWritable(State, Info);
  // Making the root directory passes over a failure; a file (or anything
  // else) where it belongs makes a ready card one this controller cannot
  // use, an error of the card. (Each pass after follows it by the list.) A
  // full card may lack the folder: no room was left to make it.
  if (Result >= 0 && State->CardState == ZFU_CARD_READY) Result = ProveListing(State->RootDirname);
  if (Result < 0) {
    Unmount(State);
    Enter(State, ZFU_CARD_ERROR);
  }
  return Result;
}

}  // namespace

Zvm_Error Zfu_LoopHandler(ZfuState* State, ZfuLoopInfo* Info) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(Info);
  Info->CardState = State->CardState;
  Info->FreshMount = 0;
  Info->PresentAtStart = 0;
  Info->InsertedWhileRunning = 0;
  Info->Mounted = 0;
  Info->Ready = 0;
  Zvm_Error Result = ZVM_OK;
  int32_t FileState = 0;
  Zvm_Error StateResult = File_GetState(&FileState);
  if (StateResult < 0) {
    // The card cannot tell its state: an error of the card.
    Result = ZVM_ERROR_CREATE(StateResult, "File_GetState(&FileState)");
    Unmount(State);
    if (State->CardState != ZFU_CARD_ERROR) Enter(State, ZFU_CARD_ERROR);
  } else {
    uint64_t Time = static_cast<uint64_t>(State->TimeInState) + Info->ElapsedMs;
    State->TimeInState = Time > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(Time);
    const bool Inserted = (FileState & FILE_STATE_INSERTED) != 0;
    const bool Protected = (FileState & FILE_STATE_WRITE_PROTECTED) != 0;
    const bool Gone = !Inserted || Info->RemoveRequest != 0;
    if (Info->RemountRequest && State->Mounted) {
      Unmount(State);
      Enter(State, ZFU_CARD_ERROR);
    }
    switch (State->CardState) {
      case ZFU_CARD_START:
        if (Gone) {
          NoCard(State);
          Enter(State, ZFU_CARD_NONE);
        } else {
          State->PresentAtStart = 1;
          Enter(State, ZFU_CARD_INSERTED);
        }
        break;
      case ZFU_CARD_NONE:
        NoCard(State);
        if (!Gone) Enter(State, ZFU_CARD_INSERTED);
        break;
      case ZFU_CARD_INSERTED:
        if (Gone) {
          Enter(State, ZFU_CARD_REMOVE);
        } else if (State->TimeInState > SettleMs) {
          Result = Mount(State, Info, FileState);
        }
        break;
      case ZFU_CARD_WRITE_PROTECTED:
      case ZFU_CARD_FULL:
      case ZFU_CARD_READY:
        if (Gone) {
          Enter(State, ZFU_CARD_REMOVE);
          break;
        }
        if (!EnsureMounted(State)) {
          Enter(State, ZFU_CARD_REMOVE);
          break;
        }
        // The lock switch is followed while the card is in; a full card is
        // looked at again, so that room made on it is found.
        if (Protected) {
          if (State->CardState != ZFU_CARD_WRITE_PROTECTED) Enter(State, ZFU_CARD_WRITE_PROTECTED);
        } else if (State->CardState != ZFU_CARD_READY || Info->CheckSpace) {
          const bool WasReady = State->CardState == ZFU_CARD_READY;
          Result = CheckWritable(State, Info);
          // A card that becomes ready (it got room, or lost its protection)
          // proves its folder as a mount does.
          if (Result >= 0 && !WasReady && State->CardState == ZFU_CARD_READY) {
            Result = ProveListing(State->RootDirname);
          }
          if (Result < 0) {
            Unmount(State);
            Enter(State, ZFU_CARD_ERROR);
          }
        }
        break;
      case ZFU_CARD_REMOVE:
        Unmount(State);
        if (!Inserted) {
          NoCard(State);
          Enter(State, ZFU_CARD_NONE);
        }
        break;
      case ZFU_CARD_ERROR:
      default:
        if (Gone) {
          Unmount(State);
          Enter(State, ZFU_CARD_REMOVE);
        } else if (State->TimeInState > SettleMs) {
          Enter(State, ZFU_CARD_INSERTED);
        }
        break;
    }
  }
  Info->CardState = State->CardState;
  Info->Mounted = State->Mounted;
  Info->Ready = State->CardState == ZFU_CARD_READY && State->Mounted ? 1 : 0;
  return Result;
}
