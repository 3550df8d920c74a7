// The storage state machine: one block of storage input or output per call.
//
// Layout of a region (one target): the primary copy at the region base, the
// mirror copy at base + mirror offset. Each copy holds the raw image of the
// target from its start and, one image slot further, the keyed image followed
// by five terminator blocks. Every block ends with a 16-byte trailer
// {magic, CRC-32 of the data, image tag, CRC-32 of the first 12 bytes}.
//
// Writing order: the copy that is not known to be good goes first, so that a
// power failure at any moment leaves one whole copy (raw and keyed image) of
// either the old or the new settings; a copy that cannot be written ends the
// write, so the other keeps the last whole save. Image tags count up from
// write to write. The host may hold written blocks back from the disk, in
// any order, until the area is synced: a write syncs once its first copy
// (its raw image, then its keyed image) is written, before the other copy is
// begun, and once more at its end, so that a save is on the disk before it
// counts as written (and the next write of the target finds both copies
// there). A sync that fails, this writer's or another's of the same area,
// leaves the copy written since the last good one unknown on the disk until
// it is written again whole: the host forgets a failed write-back once it
// has told one sync, and what reads back is its cache, not the disk.
// The start-up read looks at both copies and takes the whole one with the
// newer tag; with neither whole, it takes every block it can of one save
// from either copy and marks the rest as missing (filled from the keyed
// image by the persistence cycle). Whole means every block good, one image
// tag throughout and, for the settings blocks, the block's own CRC-16 right.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "storage/reds_internal.h"
#include "util/bytes.h"
#include "util/crc.h"
#include "values/settings.h"
#include "storage/test_support.h"

namespace {

RedsStatistics Statistics;
// Failed block writes, counted across all jobs and states; cleared at 3.
int32_t FailedBlocks;
alignas(8) uint8_t Backup[REDS_BACKUP_SIZE];
// A written block as the storage gives it back.
uint8_t ReadBack[REDS_TRANSFER_BUFFER_SIZE];
// The data of the running write, taken at its start; the mirror copy while
// the start-up read looks at both.
alignas(8) uint8_t Snapshot[REDS_BACKUP_SIZE];
// The start-up read: per copy and raw-image block, whether it read good and
// its tag; and per settings block the bytes found in neither copy.
constexpr uint32_t MaxRawBlocks = REDS_BACKUP_SIZE / (REDS_TRAILER_SIZE + 1) + 1;
uint8_t CopyGood[2][MaxRawBlocks];
uint32_t CopyTags[2][MaxRawBlocks];
uint8_t MissingBytes[2][REDS_BACKUP_SIZE / 8 + 1];

constexpr int32_t MaxFailedBlocks = 3;
constexpr int32_t MaxBadKeyedBlocks = 10;
constexpr uint8_t RawFill = 0xAA;
constexpr uint8_t OptionSkipKeyed = 0x01;
constexpr int32_t ChangedSaveDelay = 5;
// Rewrites of a target whose copies failed their check, before the storage
// gives up until the next save.
constexpr uint8_t MaxRewrites = 2;

// Step functions answer a status, or Continue when they did no input or
// output and the next step may run in the same call.
constexpr Zvm_Error Continue = 2;

enum : uint8_t { PassPrimary, PassMirror, PassEither };

// The value store's settings block (1 or 2) that a target of the state is,
// whose changes are counted; 0 for any other.
int32_t CountedBlock(const RedsState* State, int32_t Target) {
  if (State->Descriptor != &RedundantStorage_ValueStoreDescriptor) return 0;
  return Target == REDS_TARGET_BLOCK1 ? 1 : Target == REDS_TARGET_BLOCK2 ? 2 : 0;
}

// The target's data as its last write took them are on the disk, unless
// the host holds that write in memory.
void NoteTargetSaved(const RedsState* State, int32_t Target) {
  if (State->Held & (1u << Target)) return;
  if (int32_t Block = CountedBlock(State, Target)) Settings_NoteSaved(Block, State->WrittenChanges[Target]);
}

uint32_t DataBytes(const RedsState* State) { return State->TransferSize - REDS_TRAILER_SIZE; }
uint32_t MirrorStart(const RedsState* State) { return State->RegionBase + State->MirrorOffset; }
uint32_t RegionEnd(const RedsState* State) { return State->RegionBase + State->RegionLength; }

void RefreshStatistics() {
  Statistics.Marker = 0;
  Statistics.Crc = Zvm_Crc16_Calculate(&Statistics, REDS_STATISTICS_CRC_LENGTH);
}

void UpdateRam(const RedsDescriptor* Reds, uint8_t* Start, uint8_t* Version, uint8_t* Crc) {
  Zvm_Bytes_StoreU16LE(Version, Reds->VersionWord);
  Zvm_Bytes_StoreU16LE(Crc, Reds_BlockCrc(Start, Crc));
}

// The RAM updates asked for: version word and CRC of the blocks stored anew.
void UpdateRamAsked(RedsState* State) {
  const RedsDescriptor* Reds = State->Descriptor;
  if (State->Flags & REDS_UPDATE_RAM_BLOCK1) {
    State->Flags &= ~REDS_UPDATE_RAM_BLOCK1;
    UpdateRam(Reds, Reds->Block1Start, Reds->Block1Version, Reds->Block1Crc);
  }
  if (State->Flags & REDS_UPDATE_RAM_BLOCK2) {
    State->Flags &= ~REDS_UPDATE_RAM_BLOCK2;
    UpdateRam(Reds, Reds->Block2Start, Reds->Block2Version, Reds->Block2Crc);
  }
}

// ---- Blocks

void SealBlock(RedsState* State) {
  uint32_t Data = DataBytes(State);
  uint8_t* Trailer = State->Buffer + Data;
  Zvm_Bytes_StoreU32LE(Trailer, REDS_TRAILER_MAGIC);
  Zvm_Bytes_StoreU32LE(Trailer + 4, Zvm_Crc32_Calculate(State->Buffer, static_cast<int32_t>(Data)));
  Zvm_Bytes_StoreU32LE(Trailer + 8, State->Tag);
  Zvm_Bytes_StoreU32LE(Trailer + 12, Zvm_Crc32_Calculate(Trailer, 12));
}

uint32_t BlockTag(const RedsState* State) { return Zvm_Bytes_LoadU32LE(State->Buffer + DataBytes(State) + 8); }

// Serial order of tags: A was written after B.
bool Newer(uint32_t A, uint32_t B) { return static_cast<int32_t>(A - B) > 0; }

// Every good block read shows a tag that the next write must pass, so that
// no two writes of a target share a tag.
void NoteTag(RedsState* State, uint32_t Tag) {
  int32_t Target = State->Target;
  auto Bit = static_cast<uint8_t>(1u << Target);
  if ((State->TagSeen & Bit) == 0 || Newer(Tag, State->NewestTag[Target])) State->NewestTag[Target] = Tag;
  State->TagSeen |= Bit;
}

// Reads a block and checks its trailer: the read's error, -1024 for a bad
// block, else the read's result. A read the platform refused is noted in
// the state: a copy that could not be read is not a copy found bad.
Zvm_Error ReadBlockChecked(RedsState* State, uint32_t Position, uint8_t* Buffer, uint32_t Size) {
  Zvm_Error Result =
      Storage_ReadStorage(State->Area, static_cast<int32_t>(Position), Buffer, static_cast<int32_t>(Size));
  if (Result < 0) {
    State->ReadFault = 1;
    return Result;
  }
  uint32_t Data = Size - REDS_TRAILER_SIZE;
  const uint8_t* Trailer = Buffer + Data;
  if (Zvm_Bytes_LoadU32LE(Trailer) != REDS_TRAILER_MAGIC ||
      Zvm_Bytes_LoadU32LE(Trailer + 12) != Zvm_Crc32_Calculate(Trailer, 12) ||
      Zvm_Bytes_LoadU32LE(Trailer + 4) != Zvm_Crc32_Calculate(Buffer, static_cast<int32_t>(Data))) {
    return ZVM_ERROR_BAD_BLOCK;
  }
  NoteTag(State, Zvm_Bytes_LoadU32LE(Trailer + 8));
  return Result;
}

Zvm_Error PrepareBlockForWrite(RedsState* State) {
  if (State->Position < State->PreparedUpTo) return 0;
  if (State->Geometry[State->Area].PerBlockFlag == 0) {
    Zvm_Error Result = Storage_PrepareBlock(State->Area, static_cast<int32_t>(State->Position));
    if (Result < 0) return Result;
  }
  return Storage_ContinueOperation(State->Area, static_cast<int32_t>(State->Position + 1), &State->PreparedUpTo);
}

// Seals and writes the buffer at the position, which moves on by one block
// whether the write worked or not. A block is read back: a write that
// reports success and does not hold counts as failed.
Zvm_Error WriteBlock(RedsState* State) {
  SealBlock(State);
  Zvm_Error Result = PrepareBlockForWrite(State);
  if (Result >= 0) {
    Result = Storage_WriteStorage(State->Area, static_cast<int32_t>(State->Position), State->Buffer,
                                  static_cast<int32_t>(State->TransferSize));
    if (Result == STORAGE_ERROR_TOLD) State->FaultTold = 1;
  }
  if (Result >= 0) {
    Zvm_Error Back = Storage_ReadStorage(State->Area, static_cast<int32_t>(State->Position), ReadBack,
                                         static_cast<int32_t>(State->TransferSize));
    if (Back < 0 || std::memcmp(ReadBack, State->Buffer, State->TransferSize) != 0) Result = ZVM_ERROR_NOT_READ_BACK;
  }
  State->Position += State->TransferSize;
  return Result;
}

// Asks the platform where a copy begins. A platform that cannot say leaves
// the copy where the layout puts it, never at a position a job before left.
void LocateCopy(RedsState* State, uint32_t Start) {
  State->CopyStart = Start;
  State->Position = Start;
  if (Storage_ContinueOperation(State->Area, static_cast<int32_t>(Start), &State->Position) < 0) {
    State->Position = Start;
  }
  State->PreparedUpTo = State->Position;
}

// A failed block write: true while the copy is to be started again, false
// when the third failure gives the copy up.
bool RetryAfterFailure() {
  if (++FailedBlocks < MaxFailedBlocks) return true;
  FailedBlocks = 0;
  return false;
}

void WriteEnded(RedsState* State, int32_t Fault);
Zvm_Error FinishJob(RedsState* State);

// The next write of the target begins with its copy that is not known to be
// on the disk whole: the primary when Primary, else the mirror.
void WriteFirstNext(RedsState* State, bool Primary);

Zvm_Error EndJob(RedsState* State, Zvm_Error Result) {
  if (State->Job == REDS_JOB_WRITE) {
    // Past the sync in the middle of the write, the copy begun after it is
    // the one to repair first: the other is on the disk.
    if (State->FirstKept) WriteFirstNext(State, State->FirstMirror != 0);
    WriteEnded(State, State->TransferSize <= 2 * REDS_TRAILER_SIZE ? REDS_FAULT_NO_STORAGE : REDS_FAULT_WRITE);
  }
  State->Job = REDS_JOB_IDLE;
  State->Step = 0;
  return Result;
}

// ---- Targets

void SetTarget(RedsState* State, int32_t Target) {
  const RedsDescriptor* Reds = State->Descriptor;
  State->Target = Target;
  if (Target == REDS_TARGET_STATISTICS) {
    uint32_t Size = State->Geometry[0].AreaSize;
    State->Area = 0;
    State->Data = reinterpret_cast<uint8_t*>(&Statistics);
    State->DataLength = sizeof Statistics;
    State->CrcLength = REDS_STATISTICS_CRC_LENGTH;
    State->RegionBase = 0;
    State->RegionLength = Size;
    State->MirrorOffset = Size / 2;
    return;
  }
  uint32_t Size = State->Geometry[1].AreaSize;
  bool First = Target == REDS_TARGET_BLOCK1;
  State->Area = 1;
  State->Data = First ? Reds->Block1Start : Reds->Block2Start;
  State->DataLength = First ? Reds->Block1Size : Reds->Block2Size;
  State->CrcLength = static_cast<uint32_t>((First ? Reds->Block1Crc : Reds->Block2Crc) - State->Data);
  State->RegionBase = First ? 0 : Size / 2;
  State->RegionLength = Size / 2;
  State->MirrorOffset = Size / 4;
}

const uint8_t* TargetCrcSlot(const RedsState* State) { return State->Data + State->CrcLength; }

int32_t AreaOf(int32_t Target) { return Target == REDS_TARGET_STATISTICS ? 0 : 1; }
uint8_t BitOf(int32_t Target) { return static_cast<uint8_t>(1u << Target); }
// A copy's bit of Unsure.
uint8_t CopyBit(bool Primary) { return Primary ? 1 : 2; }

const char* NameOf(int32_t Target) {
  return Target == REDS_TARGET_BLOCK1   ? "settings block 1"
         : Target == REDS_TARGET_BLOCK2 ? "settings block 2"
                                        : "the storage statistics";
}

// A target's data in RAM, without touching the state's current target.
const uint8_t* TargetData(const RedsState* State, int32_t Target, uint32_t* Length) {
  const RedsDescriptor* Reds = State->Descriptor;
  if (Target == REDS_TARGET_STATISTICS) {
    *Length = sizeof Statistics;
    return reinterpret_cast<const uint8_t*>(&Statistics);
  }
  bool First = Target == REDS_TARGET_BLOCK1;
  *Length = First ? Reds->Block1Size : Reds->Block2Size;
  return First ? Reds->Block1Start : Reds->Block2Start;
}

uint32_t TargetCrc32(const RedsState* State, int32_t Target) {
  uint32_t Length = 0;
  const uint8_t* Data = TargetData(State, Target, &Length);
  return Zvm_Crc32_Calculate(Data, static_cast<int32_t>(Length));
}

uint32_t WriteRequestOf(int32_t Target) {
  return Target == REDS_TARGET_BLOCK1   ? REDS_WRITE_BLOCK1
         : Target == REDS_TARGET_BLOCK2 ? REDS_WRITE_BLOCK2
                                        : REDS_WRITE_STATISTICS;
}

uint32_t VerifyRequestOf(int32_t Target) {
  return Target == REDS_TARGET_BLOCK1   ? REDS_VERIFY_BLOCK1
         : Target == REDS_TARGET_BLOCK2 ? REDS_VERIFY_BLOCK2
                                        : REDS_VERIFY_STATISTICS;
}

// One line per fault of a target, until a check finds it whole again.
bool FirstReport(RedsState* State, int32_t Target, int32_t Fault) {
  uint8_t Bit = static_cast<uint8_t>(1u << Fault);
  if (State->Reported[Target] & Bit) return false;
  State->Reported[Target] |= Bit;
  return true;
}

// A target of the save asked for is done: written and verified, or failed.
void EndSaveTarget(RedsState* State, int32_t Target, int32_t Fault) {
  uint8_t Bit = BitOf(Target);
  if ((State->SaveTargets & Bit) == 0) return;
  State->SaveTargets &= static_cast<uint8_t>(~Bit);
  State->SaveWriting &= static_cast<uint8_t>(~Bit);
  State->SaveVerifying &= static_cast<uint8_t>(~Bit);
  // The statistics are saved along, but the save is of the settings: a
  // statistics area that cannot be written is told and fails nothing.
  if (Fault != REDS_FAULT_NONE && Target != REDS_TARGET_STATISTICS && !State->SaveFaulted) {
    State->SaveFaulted = 1;
    State->FaultArea = AreaOf(Target);
    State->FaultTarget = Target;
    State->FaultKind = Fault;
  }
  if (State->SaveTargets == 0) {
    if (State->SaveFaulted) {
      State->SaveFailed = State->SaveAsked;
    } else {
      State->SaveDone = State->SaveAsked;
    }
  }
}

const char* CopiesNamed(uint16_t PrimaryBad, uint16_t MirrorBad) {
  if (PrimaryBad && MirrorBad) return "both copies";
  return PrimaryBad ? "the primary copy" : "the mirror copy";
}

// The end of a write job, whole (Fault 0) or not. A write of the save asked
// for, and a rewrite after a failed check, is verified next.
void WriteEnded(RedsState* State, int32_t Fault) {
  int32_t Target = State->Target;
  uint8_t Bit = BitOf(Target);
  constexpr uint16_t PrimaryBits = REDS_ERROR_PRIMARY | REDS_ERROR_PRIMARY_SLOT_FULL | REDS_ERROR_PRIMARY_KEYED |
                                   REDS_ERROR_PRIMARY_KEYED_FULL;
  constexpr uint16_t MirrorBits =
      REDS_ERROR_MIRROR | REDS_ERROR_MIRROR_SLOT_FULL | REDS_ERROR_MIRROR_KEYED | REDS_ERROR_MIRROR_KEYED_FULL;
  uint16_t PrimaryBad = State->ErrorFlags & PrimaryBits;
  uint16_t MirrorBad = State->ErrorFlags & MirrorBits;
  if (Fault == REDS_FAULT_NONE && (PrimaryBad || MirrorBad)) Fault = REDS_FAULT_WRITE;
  // One fault, one line: a fault the platform told is not told again.
  bool Told = Fault == REDS_FAULT_WRITE && State->FaultTold;
  if (Fault != REDS_FAULT_NONE && FirstReport(State, Target, Fault) && !Told) {
    if (Fault == REDS_FAULT_NO_STORAGE) {
      Platform_PrintF("Storage: area %d has no usable geometry; %s is not saved.\n", static_cast<int>(State->Area),
                      NameOf(Target));
    } else {
      bool Both = PrimaryBad && MirrorBad;
      bool PrimaryNamed = PrimaryBad || !MirrorBad;
      // What the other copy holds: the last save it kept untouched, this
      // save where its sync came first, or nothing known (a hold that
      // failed took both).
      const char* Other = " (the other copy keeps the last save)";
      if (Both) {
        Other = "";
      } else if (State->Unsure[Target] & CopyBit(!PrimaryNamed)) {
        Other = " (the other copy is not known whole either)";
      } else if (State->FirstKept) {
        Other = " (the other copy holds this save)";
      }
      Platform_PrintF("Storage: area %d: %s of %s could not be written%s; the controller goes on with the "
                      "settings in memory and tries again at the next save.\n",
                      static_cast<int>(State->Area), CopiesNamed(PrimaryNamed, MirrorBad != 0), NameOf(Target), Other);
    }
  }
  bool Asked = (State->SaveWriting & Bit) != 0;
  State->SaveWriting &= static_cast<uint8_t>(~Bit);
  if (Fault != REDS_FAULT_NONE) {
    if (Asked) EndSaveTarget(State, Target, Fault);
    return;
  }
  // Every block read back as written and both copies synced: they hold this
  // data until it changes, verified or not (a save asked for only if changed
  // leaves the target out).
  if (State->Unsure[Target] == 0) {
    State->Verified |= Bit;
    State->SavedCrc[Target] = State->WrittenCrc[Target];
    if (State->SyncHeld) {
      State->Held |= Bit;
      State->HeldFailures[Target] = State->SyncFailures;
    }
    NoteTargetSaved(State, Target);
  }
  if (Asked) State->SaveVerifying |= Bit;
  if (Asked || State->Rewrites[Target] > 0) State->Flags |= VerifyRequestOf(Target);
}

// The end of a verify, which checks both copies: a copy that fails is
// written again (twice at most in a row).
Zvm_Error FinishVerify(RedsState* State) {
  int32_t Target = State->Target;
  uint8_t Bit = BitOf(Target);
  bool Asked = (State->SaveVerifying & Bit) != 0;
  if (State->CopyBad & 1) {
    State->ErrorFlags |= REDS_ERROR_PRIMARY;
  } else {
    State->PrimaryGood |= Bit;
  }
  if (State->CopyBad & 2) State->ErrorFlags |= REDS_ERROR_MIRROR;
  // A copy that a failed write left unknown on the disk is written again,
  // whatever it reads as (what it holds is the host's guess). Its failure
  // was told as the write's: only a copy known whole that now reads
  // otherwise is told here.
  uint8_t Unknown = State->Unsure[Target] & (CopyBit(true) | CopyBit(false));
  uint8_t Damaged = State->CopyBad & static_cast<uint8_t>(~Unknown);
  if ((State->CopyBad | Unknown) == 0) {
    if (State->TagWritten & Bit) {
      State->Verified |= Bit;
      State->SavedCrc[Target] = State->WrittenCrc[Target];
      NoteTargetSaved(State, Target);
    }
    State->Rewrites[Target] = 0;
    State->Reported[Target] = 0;
    if (Asked) EndSaveTarget(State, Target, REDS_FAULT_NONE);
    return FinishJob(State);
  }
  State->Verified &= static_cast<uint8_t>(~Bit);
  bool Again = State->Rewrites[Target] < MaxRewrites;
  if (Damaged != 0 && FirstReport(State, Target, REDS_FAULT_VERIFY)) {
    Platform_PrintF("Storage: area %d: %s of %s %s not read back whole; %s\n", static_cast<int>(State->Area),
                    CopiesNamed(Damaged & 1, Damaged & 2), NameOf(Target), Damaged == 3 ? "do" : "does",
                    Again ? "it is written again." : "it is written again at the next save.");
  }
  if (Asked) EndSaveTarget(State, Target, Damaged != 0 ? REDS_FAULT_VERIFY : REDS_FAULT_WRITE);
  if (Again) {
    ++State->Rewrites[Target];
    State->Flags |= WriteRequestOf(Target);
  }
  return EndJob(State, ZVM_ERROR_NOT_READ_BACK);
}

// A write the host held in memory: on the disk once a sync of its area
// after the hold returns with no failed sync meanwhile (the host counts a
// hold let out with a failure as one), so its changes count as saved only
// then. One that did not get there is written again; neither copy is known
// on the disk.
void LookAtHeldWrite(RedsState* State, int32_t Target) {
  uint8_t Bit = BitOf(Target);
  if ((State->Held & Bit) == 0) return;
  uint32_t Failures = State->HeldFailures[Target];
  Zvm_Error Result = Storage_SyncWrites(AreaOf(Target), &Failures);
  if (Result == STORAGE_SYNC_HELD) return;
  State->Held &= static_cast<uint8_t>(~Bit);
  if (Result >= 0) {
    NoteTargetSaved(State, Target);
    return;
  }
  State->Verified &= static_cast<uint8_t>(~Bit);
  State->Unsure[Target] = static_cast<uint8_t>(CopyBit(true) | CopyBit(false));
  State->Flags |= WriteRequestOf(Target);
}

// A write of a target whose area could not be read at start-up is refused
// (the step fails): what the area holds may be the only good copy. False
// when refused.
bool StartWrite(RedsState* State, int32_t Target) {
  if (State->Guarded & BitOf(Target)) {
    EndSaveTarget(State, Target, REDS_FAULT_NOT_READ);
    return false;
  }
  // Before the write takes new data: a hold let out since counts for the old.
  LookAtHeldWrite(State, Target);
  State->Held &= static_cast<uint8_t>(~BitOf(Target));
  SetTarget(State, Target);
  if (State->SaveTargets & BitOf(Target)) State->SaveWriting |= BitOf(Target);
  State->Job = REDS_JOB_WRITE;
  // Cleared with the choice, not in the write's first step: an abort that
  // comes between them counts.
  State->Options &= ~OptionSkipKeyed;
  State->FirstKept = 0;
  State->CheckChange = 0;
  State->CountdownToReset = nullptr;
  if (Target == REDS_TARGET_BLOCK1) {
    State->CheckChange = 1;
    State->CountdownToReset = &State->SaveCountdown1;
    ++State->Block1WritesStarted;
    State->Flags |= REDS_WRITTEN_BLOCK1;
  } else if (Target == REDS_TARGET_BLOCK2) {
    ++State->Block2WritesStarted;
    State->Flags |= REDS_WRITTEN_BLOCK2;
  } else {
    ++State->StatisticsWritesStarted;
  }
  return true;
}

// The data of the write, taken once: both copies, both images and the tag
// hold this moment, however the data change while the write runs.
void TakeSnapshot(RedsState* State) {
  int32_t Target = State->Target;
  // Counted before the data are taken: every change counted so far is in them.
  if (int32_t Block = CountedBlock(State, Target)) {
    State->WrittenChanges[Target] = Settings_GetChangeCounts(Block).Made;
    Settings_NoteWriteBegun(Block, State->WrittenChanges[Target]);
  }
  State->Source = State->Data;
  if (State->DataLength <= sizeof Snapshot) {
    std::memcpy(Snapshot, State->Data, State->DataLength);
    State->Source = Snapshot;
  }
  if (Target != REDS_TARGET_STATISTICS) State->Crc = Zvm_Bytes_LoadU16LE(State->Source + State->CrcLength);
  State->WrittenCrc[Target] = Zvm_Crc32_Calculate(State->Source, static_cast<int32_t>(State->DataLength));
  State->Verified &= static_cast<uint8_t>(~BitOf(Target));
}

// The keyed image is written from the snapshot as well: its values are read
// from the block's own bytes, so the snapshot stands in for them meanwhile.
void SwapSnapshot(RedsState* State) {
  if (State->Source != Snapshot) return;
  // In pieces through a buffer: a byte at a time costs the save more than
  // its writes.
  uint8_t Piece[512];
  for (uint32_t Offset = 0; Offset < State->DataLength; Offset += sizeof Piece) {
    size_t Count = std::min<size_t>(sizeof Piece, State->DataLength - Offset);
    std::memcpy(Piece, State->Data + Offset, Count);
    std::memcpy(State->Data + Offset, Snapshot + Offset, Count);
    std::memcpy(Snapshot + Offset, Piece, Count);
  }
}

void StartJob(RedsState* State, int32_t Job, int32_t Target) {
  SetTarget(State, Target);
  State->Job = Job;
}

// Takes the first request in priority order; 1 when a job was chosen, 0 when
// there is nothing to do.
Zvm_Error ChooseJob(RedsState* State) {
  State->Step = 0;
  State->ReadFault = 0;
  if (State->LookAtHeld) {
    State->LookAtHeld = 0;
    for (int32_t Target = REDS_TARGET_BLOCK1; Target <= REDS_TARGET_STATISTICS; ++Target) {
      LookAtHeldWrite(State, Target);
    }
  }
  for (;;) {
    uint32_t& Flags = State->Flags;
    auto Take = [&Flags](uint32_t Bit) {
      if ((Flags & Bit) == 0) return false;
      Flags &= ~Bit;
      return true;
    };
    if (Take(REDS_PAUSE)) {
      State->Job = REDS_JOB_PAUSE;
    } else if (Take(REDS_WRITE_BLOCK1)) {
      if (!StartWrite(State, REDS_TARGET_BLOCK1)) return ZVM_ERROR_TARGET_GUARDED;
    } else if (Take(REDS_WRITE_BLOCK2)) {
      if (!StartWrite(State, REDS_TARGET_BLOCK2)) return ZVM_ERROR_TARGET_GUARDED;
    } else if (Take(REDS_READ_BLOCK1)) {
      StartJob(State, REDS_JOB_READ, REDS_TARGET_BLOCK1);
    } else if (Take(REDS_LOAD_KEYED_BLOCK1)) {
      StartJob(State, REDS_JOB_LOAD_KEYED, REDS_TARGET_BLOCK1);
    } else if (Take(REDS_READ_BLOCK2)) {
      StartJob(State, REDS_JOB_READ, REDS_TARGET_BLOCK2);
    } else if (Take(REDS_LOAD_KEYED_BLOCK2)) {
      StartJob(State, REDS_JOB_LOAD_KEYED, REDS_TARGET_BLOCK2);
    } else if (Take(REDS_WRITE_STATISTICS)) {
      RefreshStatistics();
      if (!StartWrite(State, REDS_TARGET_STATISTICS)) return ZVM_ERROR_TARGET_GUARDED;
    } else if (Take(REDS_READ_STATISTICS)) {
      StartJob(State, REDS_JOB_READ, REDS_TARGET_STATISTICS);
    } else if (Flags & (REDS_CHECK_RAM1 | REDS_CHECK_RAM2)) {
      Flags &= ~(REDS_CHECK_RAM1 | REDS_CHECK_RAM2);
      State->Job = REDS_JOB_CHECK_RAM;
      Reds_CheckDataInRam(State);
      State->Job = REDS_JOB_IDLE;
      continue;
    } else if (Take(REDS_VERIFY_BLOCK1)) {
      if (State->Guarded & REDS_TARGET_BIT_BLOCK1) continue;
      StartJob(State, REDS_JOB_VERIFY, REDS_TARGET_BLOCK1);
    } else if (Take(REDS_VERIFY_BLOCK2)) {
      if (State->Guarded & REDS_TARGET_BIT_BLOCK2) continue;
      StartJob(State, REDS_JOB_VERIFY, REDS_TARGET_BLOCK2);
    } else if (Take(REDS_VERIFY_STATISTICS)) {
      if (State->Guarded & REDS_TARGET_BIT_STATISTICS) continue;
      StartJob(State, REDS_JOB_VERIFY, REDS_TARGET_STATISTICS);
    } else {
      State->Job = REDS_JOB_IDLE;
      return 0;
    }
    return 1;
  }
}

Zvm_Error FinishJob(RedsState* State) {
  State->Job = REDS_JOB_IDLE;
  return ChooseJob(State);
}

// ---- Write job

// Steps: 0 choose the first copy; 1/3 start, 2/4 write the primary/mirror raw
// image; 5/7 start, 6/8 write the primary/mirror keyed image; 9/11 start,
// 10/12 write the primary/mirror terminators; 13 sync and finish; 14 sync in
// the middle. The order: the first copy's raw image, keyed image and
// terminators, 14, the second copy's, 13.
// The primary-good bit of the state's target.
uint8_t TargetBit(const RedsState* State) { return static_cast<uint8_t>(1u << State->Target); }
bool PrimaryIsGood(const RedsState* State) { return (State->PrimaryGood & TargetBit(State)) != 0; }

constexpr int32_t StepSyncFirstCopy = 14;


// After a copy's raw image its keyed image: the copy goes on the disk whole
// before the other is touched.
int32_t AfterRawImage(bool Primary) { return Primary ? 5 : 7; }

// The sync after a copy: in the middle after the first, at the end after
// the second.
int32_t SyncAfterCopy(const RedsState* State) { return State->FirstKept ? 13 : StepSyncFirstCopy; }

void WriteFirstNext(RedsState* State, bool Primary) {
  if (Primary) {
    State->PrimaryGood &= static_cast<uint8_t>(~TargetBit(State));
  } else {
    State->PrimaryGood |= TargetBit(State);
  }
}

// A raw copy that could not be written whole ends the write: the other copy
// keeps the last whole save (a write that reported failure may have changed
// its copy all the same), and the next write starts with this copy.
Zvm_Error RawCopyFailed(RedsState* State, bool Primary) {
  WriteFirstNext(State, Primary);
  return EndJob(State, ZVM_ERROR_OVERFLOW);
}

// Asks the host to put what the write wrote so far on the disk. A sync that
// fails leaves the copy written since the last one unknown on the disk: it
// counts as a copy that could not be written. So does a sync that succeeds
// after another sync of the area failed meanwhile (the remote procedures'
// storage write, say): that one may have taken the fault of this copy's
// blocks with it.
Zvm_Error SyncWritten(RedsState* State) {
  Zvm_Error Result = Storage_SyncWrites(State->Area, &State->SyncFailures);
  bool Primary = (State->FirstMirror != 0) == (State->FirstKept != 0);
  if (Result >= 0) {
    // The host lets held writes out in their order: the copy is whole
    // before the other once the hold ends well (LookAtHeldWrite).
    State->SyncHeld = Result == STORAGE_SYNC_HELD ? 1 : 0;
    State->Unsure[State->Target] &= static_cast<uint8_t>(~CopyBit(Primary));
    // A verify expects this write's tag once a copy of it is on the disk;
    // until then the copies keep the tag of the write before.
    State->WrittenTag[State->Target] = State->Tag;
    State->TagWritten |= TargetBit(State);
    return Continue;
  }
  if (Result == STORAGE_ERROR_TOLD) State->FaultTold = 1;
  // After a sync held in memory, the copy let out before this one may have
  // failed with it: neither is known on the disk.
  if (State->SyncHeld) State->Unsure[State->Target] = static_cast<uint8_t>(CopyBit(true) | CopyBit(false));
  State->ErrorFlags |= Primary ? REDS_ERROR_PRIMARY : REDS_ERROR_MIRROR;
  return RawCopyFailed(State, Primary);
}

Zvm_Error WriteRawBlock(RedsState* State) {
  bool Primary = State->Step == 2;
  if (State->Progress >= State->DataLength) {
    State->Step = AfterRawImage(Primary);
    return Continue;
  }
  if (State->CheckChange && State->CountdownToReset != nullptr &&
      Reds_BlockCrc(State->Data, TargetCrcSlot(State)) != State->Crc) {
    // The data changed while it is being written: save it again soon (the
    // change waits from now).
    *State->CountdownToReset = ChangedSaveDelay;
    if (State->CountdownToReset == &State->SaveCountdown1 && State->SaveWaiting1 <= 0) State->SaveWaiting1 = 1;
  }
  uint32_t Data = DataBytes(State);
  uint32_t Count = State->DataLength - State->Progress;
  if (Count > Data) Count = Data;
  std::memcpy(State->Buffer, State->Source + State->Progress, Count);
  std::memset(State->Buffer + Count, RawFill, Data - Count);
  if (WriteBlock(State) < 0) {
    if (RetryAfterFailure()) {
      State->Step = Primary ? 1 : 3;
      return 1;
    }
    State->ErrorFlags |= Primary ? REDS_ERROR_PRIMARY : REDS_ERROR_MIRROR;
    return RawCopyFailed(State, Primary);
  }
  State->Progress += Count;
  if (State->Progress < State->DataLength && State->Position >= State->CopyStart + State->SlotSize) {
    State->ErrorFlags |= Primary ? REDS_ERROR_PRIMARY_SLOT_FULL : REDS_ERROR_MIRROR_SLOT_FULL;
    return RawCopyFailed(State, Primary);
  }
  return 1;
}

// The end of the room of a keyed image: the mirror copy for the primary, the
// region's end for the mirror.
bool KeyedRoomUsed(RedsState* State, bool Primary) {
  if (Primary && State->Position >= MirrorStart(State)) {
    State->ErrorFlags |= REDS_ERROR_PRIMARY_KEYED_FULL;
    return true;
  }
  if (!Primary && State->Position >= RegionEnd(State)) {
    State->ErrorFlags |= REDS_ERROR_MIRROR_KEYED_FULL;
    return true;
  }
  return false;
}

// The third failed block of a keyed image or its terminators ends the write:
// the mirror's keyed image, not yet begun, keeps a whole image of an older
// save (and so does the second raw copy, not yet begun either; after the
// mirror's the raw copies hold the new one).
Zvm_Error KeyedImageFailed(RedsState* State, bool Primary) {
  if (Primary) {
    State->ErrorFlags |= REDS_ERROR_PRIMARY_KEYED;
    return EndJob(State, ZVM_ERROR_OVERFLOW);
  }
  State->ErrorFlags |= REDS_ERROR_MIRROR_KEYED;
  if (State->Position >= RegionEnd(State)) State->ErrorFlags |= REDS_ERROR_MIRROR_KEYED_FULL;
  return EndJob(State, ZVM_ERROR_OVERFLOW);
}

Zvm_Error WriteKeyedBlock(RedsState* State) {
  bool Primary = State->Step == 6;
  ValueId Next = State->ResumeId;
  SwapSnapshot(State);
  int32_t Remain = RedundantStorage_WriteValuesToBufferKeyed(State, &Next, static_cast<int32_t>(DataBytes(State)));
  SwapSnapshot(State);
  if (WriteBlock(State) < 0) {
    if (RetryAfterFailure()) {
      State->Step = Primary ? 5 : 7;
      return 1;
    }
    return KeyedImageFailed(State, Primary);
  }
  State->ResumeId = Next;
  if (!Remain) {
    State->Step = Primary ? 9 : 11;
    return 1;
  }
  if (KeyedRoomUsed(State, Primary)) return EndJob(State, ZVM_ERROR_OVERFLOW);
  return 1;
}

// Thirty empty header records: a chunk without content ends a keyed image.
void FillTerminator(RedsState* State) {
  uint32_t Data = DataBytes(State);
  uint32_t At = 0;
  for (; At + 8 <= Data; At += 8) Reds_PutHeaderRecord(State->Buffer + At, 0);
  std::memset(State->Buffer + At, 0xFF, Data - At);
}

Zvm_Error WriteTerminatorBlock(RedsState* State) {
  bool Primary = State->Step == 10;
  FillTerminator(State);
  if (WriteBlock(State) < 0) {
    if (RetryAfterFailure()) {
      State->Step = Primary ? 9 : 11;
      return 1;
    }
    return KeyedImageFailed(State, Primary);
  }
  if (++State->Progress >= REDS_TERMINATOR_BLOCKS) {
    State->Step = SyncAfterCopy(State);
    return 1;
  }
  if (KeyedRoomUsed(State, Primary)) return EndJob(State, ZVM_ERROR_OVERFLOW);
  return 1;
}

Zvm_Error StepWrite(RedsState* State) {
  for (;;) {
    Zvm_Error Result = Continue;
    switch (State->Step) {
      case 0:
        State->FaultTold = 0;
        State->SyncHeld = 0;
        // A write may end with its first copy: flags of copies it never
        // reaches must not stay from a read before.
        State->ErrorFlags = 0;
        TakeSnapshot(State);
        // The next tag after every one met: a later save has a newer tag.
        State->Tag = ++State->NewestTag[State->Target];
        State->TagSeen |= TargetBit(State);
        // A copy not known on the disk goes first; else the one the last
        // read did not depend on.
        if (State->Unsure[State->Target] == CopyBit(true)) {
          State->FirstMirror = 0;
        } else if (State->Unsure[State->Target] == CopyBit(false)) {
          State->FirstMirror = 1;
        } else {
          State->FirstMirror = PrimaryIsGood(State) ? 1 : 0;
        }
        State->FirstKept = 0;
        State->SyncFailures = Storage_CountSyncFailures(State->Area);
        State->Step = State->FirstMirror ? 3 : 1;
        break;
      case 1:
      case 3: {
        bool Primary = State->Step == 1;
        State->Progress = 0;
        State->Unsure[State->Target] |= CopyBit(Primary);
        LocateCopy(State, State->RegionBase + (Primary ? 0 : State->MirrorOffset));
        State->ErrorFlags &= ~(Primary ? REDS_ERROR_PRIMARY | REDS_ERROR_PRIMARY_SLOT_FULL
                                       : REDS_ERROR_MIRROR | REDS_ERROR_MIRROR_SLOT_FULL);
        ++State->Step;
        break;
      }
      case 2:
      case 4: Result = WriteRawBlock(State); break;
      case 5:
      case 7: {
        bool Primary = State->Step == 5;
        if (State->FirstKept) {
          // Both raw images are done: the next save starts with a copy that
          // failed now, so that the other stays whole meanwhile.
          if (State->ErrorFlags & REDS_ERROR_PRIMARY) {
            State->PrimaryGood &= static_cast<uint8_t>(~TargetBit(State));
          } else if (State->ErrorFlags & REDS_ERROR_MIRROR) {
            State->PrimaryGood |= TargetBit(State);
          }
        }
        if (State->Options & OptionSkipKeyed) {
          State->Step = SyncAfterCopy(State);
          break;
        }
        State->ResumeId = 0;
        LocateCopy(State, State->RegionBase + (Primary ? 0 : State->MirrorOffset) + State->SlotSize);
        State->ErrorFlags &= ~(Primary ? REDS_ERROR_PRIMARY_KEYED | REDS_ERROR_PRIMARY_KEYED_FULL
                                       : REDS_ERROR_MIRROR_KEYED | REDS_ERROR_MIRROR_KEYED_FULL);
        ++State->Step;
        break;
      }
      case 6:
      case 8: Result = WriteKeyedBlock(State); break;
      case 9:
      case 11:
        State->Progress = 0;
        ++State->Step;
        break;
      case 10:
      case 12: Result = WriteTerminatorBlock(State); break;
      case StepSyncFirstCopy:
        // The first copy is on the disk before the second is overwritten.
        Result = SyncWritten(State);
        if (Result != Continue) return Result;
        State->FirstKept = 1;
        State->Step = State->FirstMirror ? 1 : 3;
        break;
      default:
        // The save is on the disk before it counts as written.
        Result = SyncWritten(State);
        if (Result != Continue) return Result;
        if (State->Target == REDS_TARGET_BLOCK1) {
          ++State->Block1WritesCompleted;
        } else if (State->Target == REDS_TARGET_BLOCK2) {
          ++State->Block2WritesCompleted;
        } else {
          ++State->StatisticsWritesCompleted;
        }
        WriteEnded(State, REDS_FAULT_NONE);
        return FinishJob(State);
    }
    if (Result != Continue) return Result;
  }
}

// ---- Passes over the primary copy, the mirror copy, then either

void StartPass(RedsState* State, uint8_t Pass) {
  State->Pass = Pass;
  State->Position = State->CopyStart;
  State->Progress = 0;
  State->Crc = Zvm_Crc16_Init();
  State->StoredCrcBytes = 0;
  State->StoredCrc = 0;
  State->TagKnown = 0;
  State->BadBlocks = 0;
  State->KeyedSkipped = 0;
  if (State->Job == REDS_JOB_LOAD_KEYED && State->AppliedIds != nullptr) {
    std::memset(State->AppliedIds, 0, 65536 / 8);
  }
  // A verify after a write of this run expects that write's tag in every
  // block: a write that silently did nothing leaves an older image.
  if (State->Job == REDS_JOB_VERIFY && (State->TagWritten & TargetBit(State))) {
    State->TagKnown = 1;
    State->Tag = State->WrittenTag[State->Target];
  }
}

// The block at the position from the copy the pass reads. In the pass over
// either copy, a bad primary block is taken from the mirror; with SameTag,
// only blocks of the image's tag count as good there.
Zvm_Error ReadPassBlock(RedsState* State, bool SameTag) {
  uint32_t Size = State->TransferSize;
  auto Fits = [State](Zvm_Error Result) {
    return Result >= 0 && (!State->TagKnown || BlockTag(State) == State->Tag);
  };
  Zvm_Error Result;
  if (State->Pass == PassPrimary || State->Pass == PassMirror) {
    uint32_t Offset = State->Pass == PassMirror ? State->MirrorOffset : 0;
    Result = ReadBlockChecked(State, State->Position + Offset, State->Buffer, Size);
    if (Result >= 0 && !Fits(Result)) Result = ZVM_ERROR_BAD_BLOCK;
  } else {
    Result = ReadBlockChecked(State, State->Position, State->Buffer, Size);
    if (Result < 0 || (SameTag && !Fits(Result))) {
      State->PrimaryBlockBad = 1;
      Result = ReadBlockChecked(State, State->Position + State->MirrorOffset, State->Buffer, Size);
      if (Result >= 0 && SameTag && !Fits(Result)) Result = ZVM_ERROR_BAD_BLOCK;
    }
  }
  if (Result >= 0 && !State->TagKnown) {
    State->Tag = BlockTag(State);
    State->TagKnown = 1;
  }
  return Result;
}

// Feeds Count data bytes of the target from the buffer into the running
// CRC-16 and picks up the stored CRC behind the covered bytes.
void FeedCrc(RedsState* State, uint32_t Count) {
  uint32_t Covered = State->Progress < State->CrcLength ? State->CrcLength - State->Progress : 0;
  if (Covered > Count) Covered = Count;
  State->Crc = Zvm_Crc16_UpdateBlock(State->Crc, State->Buffer, static_cast<int32_t>(Covered));
  for (uint32_t i = Covered; i < Count; ++i) {
    uint32_t Offset = State->Progress + i;
    if (Offset >= State->CrcLength + 2) break;
    State->StoredCrc =
        static_cast<uint16_t>(State->StoredCrc | (State->Buffer[i] << (8 * (Offset - State->CrcLength))));
    ++State->StoredCrcBytes;
  }
}

bool PassConsistent(const RedsState* State) {
  return State->CrcLength == 0 || (State->StoredCrcBytes == 2 && Zvm_Crc16_Final(State->Crc) == State->StoredCrc);
}

// ---- Verify job (5): both copies checked, neither copied

Zvm_Error StepVerify(RedsState* State) {
  if (State->Step == 0) {
    State->ErrorFlags &= ~(REDS_ERROR_PRIMARY | REDS_ERROR_MIRROR);
    State->PrimaryGood &= static_cast<uint8_t>(~TargetBit(State));
    State->CopyBad = 0;
    State->CopyStart = State->RegionBase;
    StartPass(State, PassPrimary);
    State->Step = 1;
  }
  bool Ended = State->Progress >= State->DataLength;
  if (!Ended) {
    if (ReadPassBlock(State, false) < 0) {
      State->CopyBad |= State->Pass == PassPrimary ? 1 : 2;
      Ended = true;
    } else {
      uint32_t Count = State->DataLength - State->Progress;
      if (Count > DataBytes(State)) Count = DataBytes(State);
      FeedCrc(State, Count);
      State->Progress += Count;
      State->Position += State->TransferSize;
      if (State->Progress < State->DataLength) return 1;
      if (!PassConsistent(State)) State->CopyBad |= State->Pass == PassPrimary ? 1 : 2;
    }
  } else if (!PassConsistent(State)) {
    State->CopyBad |= State->Pass == PassPrimary ? 1 : 2;
  }
  if (State->Pass != PassPrimary) return FinishVerify(State);
  StartPass(State, PassMirror);
  return 1;
}

// ---- Start-up read (job 2): every block of both copies, then the choice

uint32_t RawBlocks(const RedsState* State) { return (State->DataLength + DataBytes(State) - 1) / DataBytes(State); }

bool CanHold(const RedsState* State) {
  return State->DataLength <= REDS_BACKUP_SIZE && RawBlocks(State) <= MaxRawBlocks;
}

uint8_t* CopyData(RedsState* State, int32_t Copy) { return Copy == 0 ? State->Data : Snapshot; }

// A copy read whole: every block good, one tag, and its own CRC right.
bool CopyWhole(RedsState* State, int32_t Copy, uint32_t* Tag) {
  uint32_t Blocks = RawBlocks(State);
  for (uint32_t i = 0; i < Blocks; ++i) {
    if (!CopyGood[Copy][i] || CopyTags[Copy][i] != CopyTags[Copy][0]) return false;
  }
  *Tag = CopyTags[Copy][0];
  const uint8_t* Bytes = CopyData(State, Copy);
  return State->CrcLength == 0 ||
         Zvm_Crc16_Calculate(Bytes, static_cast<int32_t>(State->CrcLength)) == Zvm_Bytes_LoadU16LE(Bytes + State->CrcLength);
}

void MarkMissing(RedsState* State, uint32_t From, uint32_t Count) {
  if (State->Target == REDS_TARGET_STATISTICS) return;
  uint8_t* Bits = MissingBytes[State->Target];
  for (uint32_t i = From; i < From + Count; ++i) Bits[i / 8] = static_cast<uint8_t>(Bits[i / 8] | (1u << (i % 8)));
}

// A value of the target with a byte in a gap is taken whole from what the
// target held before the read and marked missing whole: the keyed image then
// gives all of it or none, never a value half from a storage block and half
// not.
void WidenGapsToValues(RedsState* State) {
  const RedsDescriptor* Reds = State->Descriptor;
  uint8_t* Bits = MissingBytes[State->Target];
  auto IsMissing = [Bits](uint32_t Offset) { return ((Bits[Offset / 8] >> (Offset % 8)) & 1) != 0; };
  for (ValueId Id = Reds->NextId(0); Id != 0; Id = Reds->NextId(Id)) {
    const ValueDescriptor* Descriptor = Reds->FindDescriptor(Id);
    if (Descriptor == nullptr || Descriptor->Target.Variable() == nullptr) continue;
    const auto* Address = static_cast<const uint8_t*>(Descriptor->Target.Variable());
    if (Address < State->Data || Address >= State->Data + State->DataLength) continue;
    auto Offset = static_cast<uint32_t>(Address - State->Data);
    uint32_t Size = ValueType_IsByteBlock(Descriptor->Type) ? ValueType_ByteBlockLength(Descriptor->Type)
                                                             : Settings_GetValueSize(Descriptor->Type);
    Size = std::min(Size, State->DataLength - Offset);
    bool Any = false;
    bool All = true;
    for (uint32_t i = Offset; i < Offset + Size; ++i) {
      Any = Any || IsMissing(i);
      All = All && IsMissing(i);
    }
    if (!Any || All) continue;
    std::memcpy(State->Data + Offset, Backup + Offset, Size);
    MarkMissing(State, Offset, Size);
  }
}

// The read found nothing it can use: the target keeps what it held before.
Zvm_Error ReadFailed(RedsState* State) {
  std::memcpy(State->Data, Backup, State->DataLength);
  if (State->Target != REDS_TARGET_STATISTICS) std::memset(MissingBytes[State->Target], 0, sizeof MissingBytes[0]);
  State->ErrorFlags |= REDS_ERROR_PRIMARY | REDS_ERROR_MIRROR;
  return EndJob(State, ZVM_ERROR_BAD_BLOCK);
}

// Neither copy whole: each block of one save (the tag found in most blocks,
// the newer of two as many) from either copy; a block of that save in
// neither copy keeps what it held before the read and is marked missing. So
// is a block that both copies hold good with that save's tag but with other
// bytes: nothing tells which is right (without the gaps filled, the block's
// own CRC cannot be checked).
Zvm_Error AssembleCopies(RedsState* State) {
  uint32_t Blocks = RawBlocks(State);
  auto Covered = [Blocks](uint32_t Tag) {
    uint32_t Count = 0;
    for (uint32_t i = 0; i < Blocks; ++i) {
      Count += (CopyGood[0][i] && CopyTags[0][i] == Tag) || (CopyGood[1][i] && CopyTags[1][i] == Tag) ? 1 : 0;
    }
    return Count;
  };
  uint32_t Best = 0;
  uint32_t BestCount = 0;
  for (int32_t Copy = 0; Copy < 2; ++Copy) {
    for (uint32_t i = 0; i < Blocks; ++i) {
      if (!CopyGood[Copy][i] || CopyTags[Copy][i] == Best) continue;
      uint32_t Count = Covered(CopyTags[Copy][i]);
      if (Count > BestCount || (Count == BestCount && Newer(CopyTags[Copy][i], Best))) {
        Best = CopyTags[Copy][i];
        BestCount = Count;
      }
    }
  }
  // A block the platform refused to read may be the only good one: nothing
  // is put together around it.
  if (BestCount == 0 || State->ReadFault) return ReadFailed(State);
  uint32_t Missing = 0;
  for (uint32_t i = 0; i < Blocks; ++i) {
    uint32_t From = i * DataBytes(State);
    uint32_t Count = State->DataLength - From < DataBytes(State) ? State->DataLength - From : DataBytes(State);
    bool Good0 = CopyGood[0][i] && CopyTags[0][i] == Best;
    bool Good1 = CopyGood[1][i] && CopyTags[1][i] == Best;
    bool Differ = Good0 && Good1 && std::memcmp(State->Data + From, Snapshot + From, Count) != 0;
    if (Good0 && !Differ) continue;
    if (Good1 && !Differ) {
      std::memcpy(State->Data + From, Snapshot + From, Count);
      continue;
    }
    std::memcpy(State->Data + From, Backup + From, Count);
    MarkMissing(State, From, Count);
    ++Missing;
  }
  State->ErrorFlags |= REDS_ERROR_PRIMARY;
  State->CopyBad = 3;
  if (Missing == 0) {
    if (State->CrcLength == 0 || Reds_BlockCrc(State->Data, TargetCrcSlot(State)) ==
                                     Zvm_Bytes_LoadU16LE(TargetCrcSlot(State))) {
      return FinishJob(State);
    }
    return ReadFailed(State);
  }
  // Only a settings block whose first storage block (its version word) was
  // found is put together; the rest comes from its keyed image.
  if (State->Target == REDS_TARGET_STATISTICS || (MissingBytes[State->Target][0] & 1) != 0) return ReadFailed(State);
  WidenGapsToValues(State);
  State->Partial |= TargetBit(State);
  State->ErrorFlags |= REDS_ERROR_MIRROR;
  return EndJob(State, ZVM_ERROR_BAD_BLOCK);
}

// Both copies read: the whole one, of two the newer; else put together.
Zvm_Error ChooseCopy(RedsState* State) {
  uint32_t Tags[2] = {0, 0};
  bool Whole[2] = {CopyWhole(State, 0, &Tags[0]), CopyWhole(State, 1, &Tags[1])};
  if (!Whole[0] && !Whole[1]) return AssembleCopies(State);
  if (!Whole[0] || (Whole[1] && Newer(Tags[1], Tags[0]))) {
    std::memcpy(State->Data, Snapshot, State->DataLength);
    State->ErrorFlags |= REDS_ERROR_PRIMARY;
    State->CopyBad = 1;
  } else {
    State->PrimaryGood |= TargetBit(State);
    if (!Whole[1] || Tags[1] != Tags[0]) State->CopyBad = 2;
  }
  return FinishJob(State);
}

Zvm_Error StepRead(RedsState* State) {
  if (State->Step == 0) {
    State->ErrorFlags &= ~(REDS_ERROR_PRIMARY | REDS_ERROR_MIRROR);
    State->PrimaryGood &= static_cast<uint8_t>(~TargetBit(State));
    State->Partial &= static_cast<uint8_t>(~TargetBit(State));
    State->CopyBad = 0;
    if (!CanHold(State)) {
      State->ErrorFlags |= REDS_ERROR_PRIMARY | REDS_ERROR_MIRROR;
      return EndJob(State, ZVM_ERROR_RANGE);
    }
    if (State->Target != REDS_TARGET_STATISTICS) std::memset(MissingBytes[State->Target], 0, sizeof MissingBytes[0]);
    // What the target holds now stays where both copies are bad.
    std::memcpy(Backup, State->Data, State->DataLength);
    LocateCopy(State, State->RegionBase);
    State->Pass = PassPrimary;
    State->Progress = 0;
    State->Step = 1;
  }
  int32_t Copy = State->Pass == PassMirror ? 1 : 0;
  uint32_t Index = State->Progress;
  uint32_t Position = State->CopyStart + Index * State->TransferSize + (Copy ? State->MirrorOffset : 0);
  bool Good = ReadBlockChecked(State, Position, State->Buffer, State->TransferSize) >= 0;
  CopyGood[Copy][Index] = Good ? 1 : 0;
  CopyTags[Copy][Index] = Good ? BlockTag(State) : 0;
  if (Good) {
    uint32_t From = Index * DataBytes(State);
    uint32_t Count = State->DataLength - From < DataBytes(State) ? State->DataLength - From : DataBytes(State);
    std::memcpy(CopyData(State, Copy) + From, State->Buffer, Count);
  }
  if (++State->Progress < RawBlocks(State)) return 1;
  if (Copy == 0) {
    State->Pass = PassMirror;
    State->Progress = 0;
    return 1;
  }
  return ChooseCopy(State);
}

// ---- Load-keyed job (3)

bool CanUndo(const RedsState* State) { return State->DataLength <= REDS_BACKUP_SIZE; }

void UndoKeyedPass(RedsState* State) {
  if (CanUndo(State)) std::memcpy(State->Data, Backup, State->DataLength);
  State->DataVersion = -1;
}

// A pass that found no whole image: the next pass, or the job's end.
Zvm_Error KeyedPassFailed(RedsState* State, Zvm_Error Result) {
  UndoKeyedPass(State);
  if (State->Pass == PassEither) return EndJob(State, Result);
  StartPass(State, static_cast<uint8_t>(State->Pass + 1));
  return 1;
}

Zvm_Error StepLoadKeyed(RedsState* State) {
  if (State->Step == 0) {
    State->ResumeId = 0;
    State->DataVersion = -1;
    LocateCopy(State, State->RegionBase + State->SlotSize);
    if (CanUndo(State)) std::memcpy(Backup, State->Data, State->DataLength);
    StartPass(State, PassPrimary);
    State->Step = 1;
  }
  if (State->Position >= MirrorStart(State)) return KeyedPassFailed(State, ZVM_ERROR_OVERFLOW);
  Zvm_Error Result = ReadPassBlock(State, true);
  if (Result < 0) {
    if (State->Pass != PassEither) return KeyedPassFailed(State, Result);
    // Both copies bad: the chunk is lost, the image goes on.
    State->Position += State->TransferSize;
    ++State->KeyedSkipped;
    if (++State->BadBlocks > MaxBadKeyedBlocks) return KeyedPassFailed(State, Result);
    if (State->Position >= MirrorStart(State)) return KeyedPassFailed(State, ZVM_ERROR_OVERFLOW);
    return 1;
  }
  int32_t Content = RedundantStorage_ReadValuesFromBufferKeyed(State, static_cast<int32_t>(DataBytes(State)));
  State->Position += State->TransferSize;
  State->BadBlocks = 0;
  if (Content == 0) {
    App_RedsPufferGeladen(State->DataVersion);
    if (State->Position >= MirrorStart(State)) return EndJob(State, ZVM_ERROR_OVERFLOW);
    return FinishJob(State);
  }
  if (State->Position >= MirrorStart(State)) return KeyedPassFailed(State, ZVM_ERROR_OVERFLOW);
  return 1;
}

bool UsesStorage(int32_t Job) { return Job != REDS_JOB_IDLE && Job != REDS_JOB_PAUSE && Job != REDS_JOB_CHECK_RAM; }

}  // namespace

uint8_t* Reds_GetBackup() { return Backup; }
uint8_t* Reds_GetScratch() { return Snapshot; }

uint16_t Reds_BlockCrc(const uint8_t* Start, const uint8_t* CrcSlot) {
  return Zvm_Crc16_Calculate(Start, static_cast<int32_t>(CrcSlot - Start));
}

RedsStatistics* RedundantStorage_GetStatistics() { return &Statistics; }

const uint8_t* RedundantStorage_GetMissingBytes(int32_t Target) {
  return MissingBytes[Target == REDS_TARGET_BLOCK2 ? REDS_TARGET_BLOCK2 : REDS_TARGET_BLOCK1];
}

Zvm_Error RedundantStorage_InitState(RedsState* State) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  const RedsDescriptor* Descriptor = State->Descriptor;
  std::memset(static_cast<void*>(State), 0, sizeof *State);
  State->Descriptor = Descriptor;
  for (int32_t Area = 0; Area < 2; ++Area) {
    if (Storage_GetGeometry(Area, &State->Geometry[Area], sizeof State->Geometry[Area], nullptr) < 0) {
      State->Geometry[Area] = Storage_Geometry{};
    }
  }
  State->Options &= ~OptionSkipKeyed;
  State->VerifyCountdown = REDS_VERIFY_INTERVAL;
  uint32_t BlockSize = State->Geometry[1].BlockSize;
  State->TransferSize = BlockSize < REDS_TRANSFER_BUFFER_SIZE ? BlockSize : REDS_TRANSFER_BUFFER_SIZE;
  // Room for a raw image of up to 65,535 bytes; none without a usable block size.
  State->SlotSize = BlockSize > REDS_TRAILER_SIZE
                        ? ((REDS_MAX_IMAGE_BYTES + BlockSize) / (BlockSize - REDS_TRAILER_SIZE)) * BlockSize
                        : 0;
  return 0;
}

Zvm_Error RedundantStorage_ProcessSM(RedsState* State) {
  if (State == nullptr || State->Descriptor == nullptr) return ZVM_ERROR_NULL;
  Platform_ServiceHook();
  uint32_t& Flags = State->Flags;
  UpdateRamAsked(State);
  if (Flags & REDS_REFRESH_STATISTICS) {
    Flags &= ~REDS_REFRESH_STATISTICS;
    RefreshStatistics();
  }
  if (Flags & REDS_VERIFY_WRITTEN) {
    Flags &= ~(REDS_VERIFY_WRITTEN | REDS_VERIFY_BLOCK1 | REDS_VERIFY_BLOCK2);
    if (Flags & REDS_WRITTEN_BLOCK1) Flags |= REDS_VERIFY_BLOCK1;
    if (Flags & REDS_WRITTEN_BLOCK2) Flags |= REDS_VERIFY_BLOCK2;
  }
  // Without a usable block size no job can touch the storage.
  if (UsesStorage(State->Job) && State->TransferSize <= 2 * REDS_TRAILER_SIZE) {
    return EndJob(State, ZVM_ERROR_RANGE);
  }
  switch (State->Job) {
    case REDS_JOB_WRITE: return StepWrite(State);
    case REDS_JOB_READ: return StepRead(State);
    case REDS_JOB_VERIFY: return StepVerify(State);
    case REDS_JOB_LOAD_KEYED: return StepLoadKeyed(State);
    default: return FinishJob(State);
  }
}

Zvm_Error RedundantStorage_RunToCompletion(RedsState* State) {
  Zvm_Error Result = RedundantStorage_ProcessSM(State);
  while (Result == 1) {
    Platform_ServiceHook();
    Result = RedundantStorage_ProcessSM(State);
  }
  return Result;
}

Zvm_Error RedundantStorage_AbortWrite(RedsState* State) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  ++State->AbortRequests;
  if (State->Job == REDS_JOB_WRITE) {
    ++State->AbortsOfWrites;
    // No jump to the end: the other raw copy, perhaps not begun, would keep
    // the older save beside a write counted as completed.
    State->Options |= OptionSkipKeyed;
  }
  return 0;
}

uint32_t RedundantStorage_RequestSaveNow(RedsState* State, uint8_t Targets, bool OnlyChanged) {
  if (State == nullptr || State->Descriptor == nullptr) return 0;
  uint32_t& Flags = State->Flags;
  // The changes counted before the data are looked at: a target found as
  // saved holds them all.
  uint32_t Made[3] = {};
  for (int32_t Target = REDS_TARGET_BLOCK1; Target <= REDS_TARGET_BLOCK2; ++Target) {
    if (int32_t Block = CountedBlock(State, Target)) Made[Target] = Settings_GetChangeCounts(Block).Made;
  }
  // Changes reported so far count: their RAM images are refreshed first.
  UpdateRamAsked(State);
  if (++State->SaveAsked == 0) State->SaveAsked = 1;
  // A write running now began with older data: it does not count.
  State->SaveTargets = 0;
  State->SaveWriting = 0;
  State->SaveVerifying = 0;
  State->SaveFaulted = 0;
  State->FaultArea = 0;
  State->FaultTarget = 0;
  State->FaultKind = REDS_FAULT_NONE;
  for (int32_t Target = REDS_TARGET_BLOCK1; Target <= REDS_TARGET_STATISTICS; ++Target) {
    uint8_t Bit = BitOf(Target);
    if ((Targets & Bit) == 0) continue;
    // A target the host holds in memory is written again: it is not known
    // on the disk.
    if (OnlyChanged && (State->Verified & Bit) && State->Unsure[Target] == 0 && (State->Held & Bit) == 0 &&
        State->SavedCrc[Target] == TargetCrc32(State, Target)) {
      // What changed was changed back, or is saved already.
      if (int32_t Block = CountedBlock(State, Target)) Settings_NoteSaved(Block, Made[Target]);
      continue;
    }
    State->SaveTargets |= Bit;
    State->Rewrites[Target] = 0;
    Flags |= WriteRequestOf(Target);
    // The delayed save of the block is this one.
    if (Target == REDS_TARGET_BLOCK1) {
      Flags &= ~REDS_SAVE_BLOCK1;
      State->SaveCountdown1 = 0;
      State->SaveWaiting1 = 0;
    } else if (Target == REDS_TARGET_BLOCK2) {
      Flags &= ~REDS_SAVE_BLOCK2;
      State->SaveCountdown2 = 0;
      State->SaveWaiting2 = 0;
    }
  }
  if (State->SaveTargets == 0) State->SaveDone = State->SaveAsked;
  return State->SaveAsked;
}

Zvm_Error RedundantStorage_GetSaveStatus(const RedsState* State, RedsSaveStatus* Status) {
  if (State == nullptr || Status == nullptr) return ZVM_ERROR_NULL;
  uint32_t Flags = State->Flags;
  constexpr uint32_t Writes =
      REDS_WRITE_BLOCK1 | REDS_WRITE_BLOCK2 | REDS_WRITE_STATISTICS | REDS_SAVE_BLOCK1 | REDS_SAVE_BLOCK2;
  bool Busy = State->Job == REDS_JOB_WRITE || (Flags & Writes) != 0 || State->SaveCountdown1 > 0 ||
              (State->SaveCountdown2 > 0 && State->SaveCountdown2 <= ChangedSaveDelay) || State->SaveTargets != 0;
  *Status = RedsSaveStatus{State->SaveAsked,   State->SaveDone,  State->SaveFailed,
                           State->FaultArea,   State->FaultTarget, State->FaultKind,
                           Busy ? 1 : 0,       State->Guarded,   State->Job == REDS_JOB_WRITE ? 1 : 0};
  return 0;
}

Zvm_Error RedundantStorage_GetStatus(RedsState* State, uint16_t* Status) {
  if (State == nullptr || Status == nullptr) return ZVM_ERROR_NULL;
  uint16_t Word = static_cast<uint16_t>(*Status & 0xF006);
  uint32_t Flags = State->Flags;
  bool Writing = State->Job == REDS_JOB_WRITE;
  auto Counting = [](int32_t Countdown) { return Countdown >= 1 && Countdown <= 5; };
  bool Pending1 = (Flags & (REDS_SAVE_BLOCK1 | REDS_WRITE_BLOCK1)) != 0 || Counting(State->SaveCountdown1);
  bool Pending2 = (Flags & (REDS_SAVE_BLOCK2 | REDS_WRITE_BLOCK2)) != 0 || Counting(State->SaveCountdown2);
  if (Writing || Pending1 || Pending2) Word |= 0x0001;
  if (Writing) {
    if (State->Area == 0) Word |= 0x0040;
    if (State->Target == REDS_TARGET_BLOCK1) Word |= 0x0100;
    if (State->Target == REDS_TARGET_BLOCK2) Word |= 0x0400;
    Word |= State->Step <= 4 ? 0x0008 : State->Step <= 8 ? 0x0010 : State->Step <= 12 ? 0x0020 : 0;
  }
  if (Pending1) Word |= 0x0200;
  if (Pending2) Word |= 0x0800;
  if (Flags & REDS_WRITE_STATISTICS) Word |= 0x0080;
  *Status = Word;
  return 0;
}

void RedundantStorage_ResetForTest() {
  std::memset(&Statistics, 0, sizeof Statistics);
  std::memset(MissingBytes, 0, sizeof MissingBytes);
  FailedBlocks = 0;
}
