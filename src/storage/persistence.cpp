// The persistence cycle of the main storage state: bringing the storage up,
// loading the settings at start-up with their fallbacks, turning save
// requests into delayed writes, and the RAM check of the persistent blocks.
#include <cstring>

#include "platform/components.h"
#include "platform/platform.h"
#include "presets/settings_defaults.h"
#include "values/value_store.h"
#include "storage/reds_internal.h"
#include "util/bytes.h"
#include "util/crc.h"

const RedsDescriptor RedundantStorage_ValueStoreDescriptor = {
    ValueStoreBlock1,
    ValueStoreBlock1 + VALUE_STORE_BLOCK1_VERSION_OFFSET,
    ValueStoreBlock1 + VALUE_STORE_BLOCK1_CRC_OFFSET,
    0,
    VALUE_STORE_BLOCK1_SIZE,
    ValueStoreBlock2,
    ValueStoreBlock2 + VALUE_STORE_BLOCK2_VERSION_OFFSET,
    ValueStoreBlock2 + VALUE_STORE_BLOCK2_CRC_OFFSET,
    0,
    VALUE_STORE_BLOCK2_SIZE,
    REDS_BLOCK2_WRITE_INTERVAL,
    REDS_VERSION_WORD,
    Value_FindDescriptor,
    Value_GetNextId,
    Value_GetStorageKey,
    Value_FindIdByStorageKey,
    1,
};

namespace {

constexpr int32_t Block1Bits = REDS_LOAD_BLOCK1_UNREADABLE | REDS_LOAD_BLOCK1_VERSION | REDS_LOAD_BLOCK1_CRC;
constexpr int32_t Block2Bits = REDS_LOAD_BLOCK2_UNREADABLE | REDS_LOAD_BLOCK2_VERSION | REDS_LOAD_BLOCK2_CRC;
constexpr int32_t Block1SaveDelay = 4;
constexpr int32_t Block2SaveDelay = 5;
constexpr int16_t RamCheckReloadAfter = 19;

Zvm_Error RunJob(RedsState* State, uint32_t Request) {
  State->Flags |= Request;
  return RedundantStorage_RunToCompletion(State);
}

// The state of a block in RAM: 0 good, else its version or CRC bit (masks
// of REDS_LOAD_...). The start-up load names a wrong CRC first, the RAM
// check a wrong version.
int32_t BlockState(const RedsDescriptor* Reds, bool First, bool CrcFirst) {
  const uint8_t* Start = First ? Reds->Block1Start : Reds->Block2Start;
  const uint8_t* Crc = First ? Reds->Block1Crc : Reds->Block2Crc;
  const uint8_t* Version = First ? Reds->Block1Version : Reds->Block2Version;
  bool VersionWrong = Zvm_Bytes_LoadU16LE(Version) != Reds->VersionWord;
  if ((CrcFirst || !VersionWrong) && Reds_BlockCrc(Start, Crc) != Zvm_Bytes_LoadU16LE(Crc)) {
    return First ? REDS_LOAD_BLOCK1_CRC : REDS_LOAD_BLOCK2_CRC;
  }
  if (VersionWrong) return First ? REDS_LOAD_BLOCK1_VERSION : REDS_LOAD_BLOCK2_VERSION;
  return 0;
}

// The state of a block as read: 0 good, else the unreadable, CRC or version bit.
int32_t CheckBlock(const RedsDescriptor* Reds, Zvm_Error ReadResult, bool First) {
  if (ReadResult < 0) return First ? REDS_LOAD_BLOCK1_UNREADABLE : REDS_LOAD_BLOCK2_UNREADABLE;
  return BlockState(Reds, First, true);
}

void RequestSave1(RedsState* State) {
  ++RedundantStorage_GetStatistics()->Block1SaveRequests;
  State->Flags |= REDS_UPDATE_RAM_BLOCK1 | REDS_SAVE_BLOCK1;
}

void RequestSave2(RedsState* State) {
  ++RedundantStorage_GetStatistics()->Block2SaveRequests;
  State->Flags |= REDS_UPDATE_RAM_BLOCK2 | REDS_SAVE_BLOCK2;
}

// Defaults (and the clock) for the blocks that need them; a block that holds
// what was read keeps its bytes, whatever the defaults do besides.
void LoadDefaultsKeeping(const RedsDescriptor* Reds, bool Need1, bool Need2) {
  if (!Need1 && !Need2) return;
  bool Keep1 = !Need1 && Reds->Block1Size <= REDS_BACKUP_SIZE;
  bool Keep2 = !Need2 && Reds->Block2Size <= REDS_BACKUP_SIZE;
  if (Keep1) std::memcpy(Reds_GetBackup(), Reds->Block1Start, Reds->Block1Size);
  if (Keep2) std::memcpy(Reds_GetScratch(), Reds->Block2Start, Reds->Block2Size);
  Settings_LoadDefaults(Need1 ? 1 : 0, Need2 ? 1 : 0, 1);
  if (Keep1) std::memcpy(Reds->Block1Start, Reds_GetBackup(), Reds->Block1Size);
  if (Keep2) std::memcpy(Reds->Block2Start, Reds_GetScratch(), Reds->Block2Size);
}

void CountRamCheck(RedsState* State, bool Good, int16_t* Failures, uint16_t* Statistic, uint32_t Reload) {
  if (Good) {
    *Failures = 0;
    return;
  }
  ++*Statistic;
  if (*Failures < 0) return;
  if (*Failures > RamCheckReloadAfter) {
    // Wrong for too long: take the block from its keyed image, once.
    State->Flags |= Reload;
    *Failures = -1;
  } else {
    ++*Failures;
  }
}

// What the start-up read of one settings block found.
struct BlockLoad {
  int32_t Target;
  int32_t Bits;       // its bits of the load mask
  bool Unread;        // the platform refused to read its area
  uint8_t CopyBad;    // read whole; bit 0 the primary, bit 1 the mirror copy damaged or older
  bool Partial;       // put together from both copies, with storage blocks bad in both
  bool Restored;      // taken (or its gaps) from its keyed image
  int32_t Fallen;     // values that fell back to their defaults
  ValueId FallenIds[4];
};

// The ids of the values a keyed image load applied.
uint8_t AppliedIds[65536 / 8];

bool Applied(ValueId Id) { return (AppliedIds[Id / 8] >> (Id % 8)) & 1; }

BlockLoad ReadBlock(RedsState* State, int32_t Target, int32_t* Mask) {
  bool First = Target == REDS_TARGET_BLOCK1;
  Zvm_Error Result = RunJob(State, First ? REDS_READ_BLOCK1 : REDS_READ_BLOCK2);
  BlockLoad Load{Target, First ? Block1Bits : Block2Bits, Result < 0 && State->ReadFault != 0,
                 Result < 0 ? uint8_t{0} : State->CopyBad, (State->Partial & (1u << Target)) != 0, false, 0, {}};
  // Put together under another layout, the storage blocks are no use.
  const RedsDescriptor* Reds = State->Descriptor;
  if (Load.Partial && Zvm_Bytes_LoadU16LE(First ? Reds->Block1Version : Reds->Block2Version) != Reds->VersionWord) {
    Load.Partial = false;
  }
  *Mask |= CheckBlock(Reds, Result, First);
  return Load;
}

// Whether settings area 1 was never written: every byte erased, as in a new
// data directory (not a damaged one).
bool AreaIsBlank() {
  Storage_Geometry Geometry{};
  int32_t Written = 0;
  if (Storage_GetGeometry(1, &Geometry, sizeof Geometry, &Written) < 0 || Geometry.AreaSize == 0) return false;
  static uint8_t Chunk[65536];
  for (uint32_t At = 0; At < Geometry.AreaSize; At += sizeof Chunk) {
    const auto Length = static_cast<int32_t>(Geometry.AreaSize - At < sizeof Chunk ? Geometry.AreaSize - At : sizeof Chunk);
    if (Storage_ReadStorage(1, static_cast<int32_t>(At), Chunk, Length) < 0) return false;
    for (int32_t I = 0; I < Length; ++I) {
      if (Chunk[I] != 0xFF) return false;
    }
  }
  return true;
}

// Notes the values of the block that fell back to their defaults: with gaps,
// those in the gaps that the keyed image did not give; otherwise, when the
// keyed image itself had chunks bad in both copies, those it did not give.
void NoteFallen(RedsState* State, BlockLoad* Load, bool KeyedLoaded) {
  const RedsDescriptor* Reds = State->Descriptor;
  bool First = Load->Target == REDS_TARGET_BLOCK1;
  if (!Load->Partial && !(KeyedLoaded && State->KeyedSkipped > 0)) return;
  const uint8_t* Start = First ? Reds->Block1Start : Reds->Block2Start;
  uint32_t Size = First ? Reds->Block1Size : Reds->Block2Size;
  const uint8_t* Missing = RedundantStorage_GetMissingBytes(Load->Target);
  for (ValueId Id = Reds->NextId(0); Id != 0; Id = Reds->NextId(Id)) {
    const ValueDescriptor* Descriptor = Reds->FindDescriptor(Id);
    if (Descriptor == nullptr || Descriptor->Target.Variable() == nullptr) continue;
    auto Offset = static_cast<uintptr_t>(static_cast<const uint8_t*>(Descriptor->Target.Variable()) - Start);
    if (static_cast<const uint8_t*>(Descriptor->Target.Variable()) < Start || Offset >= Size) continue;
    if (Load->Partial && ((Missing[Offset / 8] >> (Offset % 8)) & 1) == 0) continue;
    if (KeyedLoaded && Applied(Id)) continue;
    if (Load->Fallen < 4) Load->FallenIds[Load->Fallen] = Id;
    ++Load->Fallen;
  }
}

// Loads a bad block from its keyed image: only its gaps when its storage
// blocks were put together. True when the block now holds stored settings.
bool LoadKeyed(RedsState* State, BlockLoad* Load) {
  bool First = Load->Target == REDS_TARGET_BLOCK1;
  State->OnlyBytes = Load->Partial ? RedundantStorage_GetMissingBytes(Load->Target) : nullptr;
  State->AppliedIds = AppliedIds;
  bool Loaded = RunJob(State, First ? REDS_LOAD_KEYED_BLOCK1 : REDS_LOAD_KEYED_BLOCK2) == 0;
  State->OnlyBytes = nullptr;
  State->AppliedIds = nullptr;
  if (Loaded || Load->Partial) NoteFallen(State, Load, Loaded);
  Load->Restored = Loaded || Load->Partial;
  return Load->Restored;
}

// ", except 2 values on their defaults: Language, Rc1_Bestueckung1"
void PrintFallen(const BlockLoad& Load) {
  if (Load.Fallen == 0) return;
  Platform_PrintF(", except %d value%s on %s defaults: ", static_cast<int>(Load.Fallen), Load.Fallen == 1 ? "" : "s",
                  Load.Fallen == 1 ? "its" : "their");
  int32_t Named = Load.Fallen < 4 ? Load.Fallen : 4;
  for (int32_t i = 0; i < Named; ++i) {
    const char* Name = Value_GetName(Load.FallenIds[i]);
    Platform_PrintF("%s%s", i == 0 ? "" : ", ", Name != nullptr ? Name : "?");
  }
  if (Load.Fallen > Named) Platform_PrintF(" and %d more", static_cast<int>(Load.Fallen - Named));
}

// After the load: a block whose area could not be read runs on its defaults
// and is never written in this run, so that the copies it could not read
// stay; the user is told what was lost and what happens now.
void ConcludeLoad(RedsState* State, const BlockLoad& Load, int32_t Mask, bool Blank) {
  auto Bit = static_cast<uint8_t>(1u << Load.Target);
  int Number = Load.Target == REDS_TARGET_BLOCK1 ? 1 : 2;
  uint32_t Requests = Load.Target == REDS_TARGET_BLOCK1 ? REDS_SAVE_BLOCK1 | REDS_WRITE_BLOCK1
                                                        : REDS_SAVE_BLOCK2 | REDS_WRITE_BLOCK2;
  if ((Mask & Load.Bits) != 0 && Load.Unread) {
    State->Guarded |= Bit;
    State->Flags &= ~Requests;
    Platform_PrintF("Storage: area 1 cannot be read; settings block %d runs on its defaults, and the area is not "
                    "written until the next start.\n",
                    Number);
  } else if ((Mask & Load.Bits) != 0 && Blank) {
    // A first start is no fault: said once, for both blocks.
    if (Load.Target == REDS_TARGET_BLOCK1) {
      Platform_PrintF("Storage: a new data directory: the controller starts on its defaults.\n");
    }
  } else if ((Mask & Load.Bits) != 0) {
    Platform_PrintF("Storage: settings block %d was not found whole in area 1 (a first start, or both copies "
                    "damaged); it runs on its defaults.\n",
                    Number);
  } else if (Load.Partial) {
    Platform_PrintF("Storage: area 1: parts of settings block %d are damaged in both copies; they were taken from "
                    "its keyed image",
                    Number);
    PrintFallen(Load);
    Platform_PrintF(", and the block is saved anew.\n");
  } else if (Load.Restored) {
    Platform_PrintF("Storage: settings block %d was taken from its keyed image in area 1", Number);
    PrintFallen(Load);
    Platform_PrintF("; it is saved anew.\n");
  } else if (Load.CopyBad != 0) {
    Platform_PrintF("Storage: area 1: the %s copy of settings block %d is damaged or holds an older save; the "
                    "block was read from the other, and both are saved anew.\n",
                    (Load.CopyBad & 1) != 0 ? "primary" : "mirror", Number);
    if (Load.Target == REDS_TARGET_BLOCK1) {
      RequestSave1(State);
    } else {
      RequestSave2(State);
    }
  } else {
    uint32_t Length = Load.Target == REDS_TARGET_BLOCK1 ? State->Descriptor->Block1Size
                                                        : State->Descriptor->Block2Size;
    const uint8_t* Data = Load.Target == REDS_TARGET_BLOCK1 ? State->Descriptor->Block1Start
                                                            : State->Descriptor->Block2Start;
    State->Verified |= Bit;
    State->SavedCrc[Load.Target] = Zvm_Crc32_Calculate(Data, static_cast<int32_t>(Length));
  }
}

}  // namespace

int32_t Reds_CheckDataInRam(RedsState* State) {
  const RedsDescriptor* Reds = State->Descriptor;
  RedsStatistics* Statistics = RedundantStorage_GetStatistics();
  int32_t State1 = BlockState(Reds, true, false);
  int32_t State2 = BlockState(Reds, false, false);
  CountRamCheck(State, State1 == 0, &State->RamCheckFailures1, &Statistics->Block1RamCheckFailures,
                REDS_LOAD_KEYED_BLOCK1);
  CountRamCheck(State, State2 == 0, &State->RamCheckFailures2, &Statistics->Block2RamCheckFailures,
                REDS_LOAD_KEYED_BLOCK2);
  return State1 | State2;
}

Zvm_Error RedundantStorage_Initialize(RedsState* State) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  RedundantStorage_InitState(State);
  Zvm_Error Result = RunJob(State, REDS_READ_STATISTICS);
  bool Unread = Result < 0 && State->ReadFault != 0;
  RedsStatistics* Statistics = RedundantStorage_GetStatistics();
  if (Result == 0 && Statistics->Marker == 0 &&
      Zvm_Crc16_Calculate(Statistics, REDS_STATISTICS_CRC_LENGTH) == Statistics->Crc) {
    ++Statistics->Starts;
  } else {
    std::memset(Statistics, 0, sizeof *Statistics);
    Statistics->Starts = 1;
  }
  if (Unread) {
    // The record it could not read is left in place.
    State->Guarded |= REDS_TARGET_BIT_STATISTICS;
    Platform_PrintF("Storage: area 0 cannot be read; the storage statistics start anew, and the area is not "
                    "written until the next start.\n");
  }
  return 0;
}

int32_t RedundantStorage_LoadAtStartup(RedsState* State) {
  if (State == nullptr || State->Descriptor == nullptr) return Block1Bits | Block2Bits;
  const RedsDescriptor* Reds = State->Descriptor;
  RedsStatistics* Statistics = RedundantStorage_GetStatistics();
  Settings_LoadDefaults(1, 1, 1);
  int32_t Mask = 0;
  BlockLoad Load1 = ReadBlock(State, REDS_TARGET_BLOCK1, &Mask);
  BlockLoad Load2 = ReadBlock(State, REDS_TARGET_BLOCK2, &Mask);
  if (Mask != 0) {
    bool Bad1 = (Mask & Block1Bits) != 0;
    bool Bad2 = (Mask & Block2Bits) != 0;
    if (Bad1) ++Statistics->Block1LoadFailures;
    if (Bad2) ++Statistics->Block2LoadFailures;
    // Defaults again over what the read left in the bad blocks; blocks put
    // together from their storage blocks hold defaults in their gaps already.
    LoadDefaultsKeeping(Reds, Bad1 && !Load1.Partial, Bad2 && !Load2.Partial);
    if (Reds->Block1Options != 0 && (Mask & REDS_LOAD_BLOCK1_VERSION)) {
      Mask &= ~REDS_LOAD_BLOCK1_VERSION;
      RequestSave1(State);
    }
    if (Reds->Block2Options != 0 && (Mask & REDS_LOAD_BLOCK2_VERSION)) {
      Mask &= ~REDS_LOAD_BLOCK2_VERSION;
      RequestSave2(State);
    }
    if ((Mask & Block1Bits) && LoadKeyed(State, &Load1)) {
      RequestSave1(State);
      Mask &= ~Block1Bits;
    }
    if (Mask & Block2Bits) {
      if (LoadKeyed(State, &Load2)) {
        RequestSave2(State);
        Mask &= ~Block2Bits;
      } else {
        ++Statistics->Block2Fallbacks;
      }
    }
  }
  bool Restored1 = Load1.Restored;
  bool Restored2 = Load2.Restored;
  if (Mask != 0) {
    bool Still1 = (Mask & Block1Bits) != 0;
    bool Still2 = (Mask & Block2Bits) != 0;
    if (Still2 && !Still1) {
      LoadDefaultsKeeping(Reds, false, true);
      // A block 1 taken from its keyed image keeps its save.
      if (!Restored1) State->Flags &= ~REDS_SAVE_BLOCK1;
      State->Flags |= REDS_WRITTEN_BLOCK1;
      RequestSave2(State);
    } else if (Still2) {
      ++Statistics->Block1Fallbacks;
      Settings_LoadDefaults(1, 1, 1);
      RequestSave1(State);
      RequestSave2(State);
    } else {
      ++Statistics->Block1Fallbacks;
      if (!Restored2) State->Flags &= ~REDS_SAVE_BLOCK2;
      State->Flags |= REDS_WRITTEN_BLOCK2;
      LoadDefaultsKeeping(Reds, true, false);
      RequestSave1(State);
    }
    State->Flags |= REDS_WRITE_STATISTICS | REDS_REFRESH_STATISTICS;
    const bool Blank = (Mask & Block1Bits) != 0 && !Load1.Unread && AreaIsBlank();
    ConcludeLoad(State, Load1, Mask, Blank);
    ConcludeLoad(State, Load2, Mask, Blank);
    return Mask;
  }
  // Blocks taken from their keyed images are saved again in the current layout.
  State->Flags |= REDS_WRITTEN_BLOCK1 | REDS_WRITTEN_BLOCK2;
  if (!Restored1) State->Flags &= ~REDS_SAVE_BLOCK1;
  if (!Restored2) State->Flags &= ~REDS_SAVE_BLOCK2;
  State->Flags |= REDS_WRITE_STATISTICS | REDS_REFRESH_STATISTICS;
  ConcludeLoad(State, Load1, 0, false);
  ConcludeLoad(State, Load2, 0, false);
  return 0;
}

Zvm_Error RedundantStorage_RequestUpdateDataInRamSM(RedsState* State, int32_t Block1, int32_t Block2) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  if (Block1) State->Flags |= REDS_UPDATE_RAM_BLOCK1;
  if (Block2) State->Flags |= REDS_UPDATE_RAM_BLOCK2;
  return 0;
}

Zvm_Error RedundantStorage_RequestWriteStorageSM(RedsState* State, int32_t Block1, int32_t Block2) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  if (Block1) RequestSave1(State);
  if (Block2) RequestSave2(State);
  return 0;
}

namespace {

// The delay after a save request: Delay seconds, each request starting it
// again, but never past REDS_SAVE_DELAY_BOUND seconds after the first
// request that waits. True when that bound is reached: the save is due now.
bool DelaySave(int32_t* Countdown, int32_t* Waiting, int32_t Delay) {
  if (*Waiting <= 0) *Waiting = 1;
  const int32_t Left = REDS_SAVE_DELAY_BOUND - (*Waiting - 1);
  if (Left <= 0) {
    *Countdown = 0;
    *Waiting = 0;
    return true;
  }
  *Countdown = Delay < Left ? Delay : Left;
  return false;
}

constexpr uint32_t WriteBlock1 = REDS_WRITE_BLOCK1 | REDS_UPDATE_RAM_BLOCK1;
constexpr uint32_t WriteBlock2 =
    REDS_WRITE_BLOCK2 | REDS_WRITE_STATISTICS | REDS_REFRESH_STATISTICS | REDS_VERIFY_WRITTEN;

}  // namespace

Zvm_Error RedundantStorage_TickSM(RedsState* State) {
  if (State == nullptr || State->Descriptor == nullptr) return ZVM_ERROR_NULL;
  uint32_t& Flags = State->Flags;
  // The seconds the first unwritten request of each block has waited.
  if (State->SaveWaiting1 > 0) ++State->SaveWaiting1;
  if (State->SaveWaiting2 > 0) ++State->SaveWaiting2;
  if (Flags & REDS_SAVE_BLOCK1) {
    Flags &= ~REDS_SAVE_BLOCK1;
    if (Flags & REDS_SAVE_BLOCK2) {
      Flags &= ~REDS_SAVE_BLOCK2;
      if (DelaySave(&State->SaveCountdown2, &State->SaveWaiting2, Block2SaveDelay)) Flags |= WriteBlock2;
    }
    if (DelaySave(&State->SaveCountdown1, &State->SaveWaiting1, Block1SaveDelay)) Flags |= WriteBlock1;
  } else {
    if (Flags & REDS_SAVE_BLOCK2) {
      Flags &= ~REDS_SAVE_BLOCK2;
      if (DelaySave(&State->SaveCountdown2, &State->SaveWaiting2, Block2SaveDelay)) Flags |= WriteBlock2;
    }
    if (State->SaveCountdown1 > 0) {
      if (--State->SaveCountdown1 == 0) {
        Flags |= WriteBlock1;
        State->SaveWaiting1 = 0;
      }
    } else {
      State->SaveCountdown1 = 0;
    }
  }
  if (State->SaveCountdown2 > 0) {
    if (--State->SaveCountdown2 == 0) {
      Flags |= WriteBlock2;
      State->SaveWaiting2 = 0;
    }
  } else {
    State->SaveCountdown2 = static_cast<int32_t>(State->Descriptor->Block2WriteInterval);
  }
  Flags |= REDS_CHECK_RAM1 | REDS_CHECK_RAM2;
  if (State->Held) State->LookAtHeld = 1;
  // Now and then every copy is checked, so that one that went bad while the
  // controller runs is written again.
  if (State->VerifyCountdown > 0 && --State->VerifyCountdown == 0) {
    State->VerifyCountdown = REDS_VERIFY_INTERVAL;
    Flags |= REDS_VERIFY_BLOCK1 | REDS_VERIFY_BLOCK2 | REDS_VERIFY_STATISTICS;
  }
  return 0;
}
