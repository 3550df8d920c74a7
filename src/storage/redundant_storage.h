// Redundant storage of the settings: the two persisted blocks of the value
// store and the storage statistics, each kept as a primary and a mirror copy
// in the host's storage areas, every copy as a raw image of the RAM block and
// as a keyed image in the settings-buffer format (which survives a change of
// the block's layout). Every storage block carries a CRC-32 trailer.
//
// All traffic runs in a resumable state machine that does at most one block
// of storage input or output per call; requests are bits in the state's flag
// word.
#pragma once

#include <cstdint>

#include "values/value_table.h"
#include "kernel/error.h"
#include "platform/components.h"

// Which storage targets a state serves and how to walk the values.
struct RedsDescriptor {
  uint8_t* Block1Start;
  uint8_t* Block1Version;  // u16 slot: the first two bytes of the block
  uint8_t* Block1Crc;      // u16 slot: CRC-16 of the bytes before it
  uint32_t Block1Options;
  uint32_t Block1Size;
  uint8_t* Block2Start;
  uint8_t* Block2Version;
  uint8_t* Block2Crc;
  uint32_t Block2Options;
  uint32_t Block2Size;
  uint32_t Block2WriteInterval;  // seconds between unrequested writes of block 2
  uint16_t VersionWord;
  const ValueDescriptor* (*FindDescriptor)(ValueId Id);
  ValueId (*NextId)(ValueId Id);
  uint32_t (*KeyOfId)(ValueId Id);
  ValueId (*IdOfKey)(uint32_t Key);
  uint32_t Keyed;  // 1: keyed images use storage keys (format 3)
};

// The descriptor of the value store's two settings blocks.
extern const RedsDescriptor RedundantStorage_ValueStoreDescriptor;

constexpr uint16_t REDS_VERSION_WORD = 32254;
constexpr uint32_t REDS_BLOCK2_WRITE_INTERVAL = 3600;
constexpr uint32_t REDS_TRANSFER_BUFFER_SIZE = 512;
constexpr uint32_t REDS_TRAILER_SIZE = 16;
constexpr uint32_t REDS_TRAILER_MAGIC = 0x47110815;
constexpr uint32_t REDS_TERMINATOR_BLOCKS = 5;
constexpr uint32_t REDS_MAX_IMAGE_BYTES = 65535;

// Request and status bits of RedsState::Flags.
enum : uint32_t {
  REDS_VERIFY_WRITTEN = 0x1,   // bit 12 := bit 13, bit 19 := bit 20
  REDS_PAUSE = 0x2,
  REDS_READ_STATISTICS = 0x4,
  REDS_WRITE_STATISTICS = 0x8,
  REDS_REFRESH_STATISTICS = 0x10,
  REDS_WRITE_BLOCK1 = 0x80,
  REDS_READ_BLOCK1 = 0x100,
  REDS_LOAD_KEYED_BLOCK1 = 0x200,
  REDS_UPDATE_RAM_BLOCK1 = 0x400,
  REDS_CHECK_RAM1 = 0x800,
  REDS_VERIFY_BLOCK1 = 0x1000,
  REDS_WRITTEN_BLOCK1 = 0x2000,
  REDS_WRITE_BLOCK2 = 0x4000,
  REDS_READ_BLOCK2 = 0x8000,
  REDS_LOAD_KEYED_BLOCK2 = 0x10000,
  REDS_UPDATE_RAM_BLOCK2 = 0x20000,
  REDS_CHECK_RAM2 = 0x40000,
  REDS_VERIFY_BLOCK2 = 0x80000,
  REDS_WRITTEN_BLOCK2 = 0x100000,
  REDS_SAVE_BLOCK1 = 0x200000,
  REDS_SAVE_BLOCK2 = 0x400000,
  REDS_VERIFY_STATISTICS = 0x800000,
};

// Storage targets as bits, for saves asked for and for targets kept from
// writing.
enum : uint8_t {
  REDS_TARGET_BIT_BLOCK1 = 0x1,
  REDS_TARGET_BIT_BLOCK2 = 0x2,
  REDS_TARGET_BIT_STATISTICS = 0x4,
  REDS_ALL_TARGETS = 0x7,
};

// Why a save asked for failed.
enum : int32_t {
  REDS_FAULT_NONE = 0,
  REDS_FAULT_WRITE = 1,       // a copy could not be written whole
  REDS_FAULT_VERIFY = 2,      // a written copy does not read back as written
  REDS_FAULT_NOT_READ = 3,    // the area could not be read at start-up: its copies are left as they are
  REDS_FAULT_NO_STORAGE = 4,  // the storage has no usable geometry
};

// Seconds between two checks of every copy of every target.
constexpr int32_t REDS_VERIFY_INTERVAL = 3600;
// A settings block is written a few seconds after its last save request,
// but at most this many seconds after the first request not yet written:
// a stream of changes cannot keep an earlier one out of storage.
constexpr int32_t REDS_SAVE_DELAY_BOUND = 20;

// RedsState::ErrorFlags.
enum : uint16_t {
  REDS_ERROR_PRIMARY = 0x01,            // primary block bad on reading, or its raw write failed
  REDS_ERROR_PRIMARY_SLOT_FULL = 0x02,  // primary raw image reached the end of its slot
  REDS_ERROR_PRIMARY_KEYED = 0x04,      // primary keyed image or terminators failed
  REDS_ERROR_PRIMARY_KEYED_FULL = 0x08, // primary keyed image reached the mirror copy
  REDS_ERROR_MIRROR = 0x10,             // bad in both copies, or the mirror raw write failed
  REDS_ERROR_MIRROR_SLOT_FULL = 0x20,
  REDS_ERROR_MIRROR_KEYED = 0x40,
  REDS_ERROR_MIRROR_KEYED_FULL = 0x80,  // mirror keyed image reached the region end
};

enum : int32_t {
  REDS_JOB_IDLE = 0,
  REDS_JOB_WRITE = 1,
  REDS_JOB_READ = 2,
  REDS_JOB_LOAD_KEYED = 3,
  REDS_JOB_CHECK_RAM = 4,
  REDS_JOB_VERIFY = 5,
  REDS_JOB_PAUSE = 6,
};

enum : int32_t {
  REDS_TARGET_BLOCK1 = 0,
  REDS_TARGET_BLOCK2 = 1,
  REDS_TARGET_STATISTICS = 2,
};

// The storage statistics, kept as the third storage target (area 0). All
// fields are u16 and wrap; the last is the CRC-16/X-25 of the 20 bytes before.
struct RedsStatistics {
  uint16_t Marker;  // 0 whenever the CRC is refreshed
  uint16_t Starts;
  uint16_t Block1SaveRequests;
  uint16_t Block1LoadFailures;
  uint16_t Block1Fallbacks;
  uint16_t Block1RamCheckFailures;
  uint16_t Block2SaveRequests;
  uint16_t Block2LoadFailures;
  uint16_t Block2Fallbacks;
  uint16_t Block2RamCheckFailures;
  uint16_t Crc;
};
static_assert(sizeof(RedsStatistics) == 22);

// The state of one user of the redundant storage. The main state is stepped
// by the main cycle; transfers of settings buffers use local ones.
struct RedsState {
  const RedsDescriptor* Descriptor;
  uint32_t Flags;
  int32_t SaveCountdown1;
  uint32_t Block1WritesStarted;
  uint32_t Block1WritesCompleted;
  int32_t SaveCountdown2;
  uint32_t Block2WritesStarted;
  uint32_t Block2WritesCompleted;
  uint32_t StatisticsWritesStarted;
  uint32_t StatisticsWritesCompleted;
  int32_t Job;
  int32_t Area;
  uint8_t* Data;        // current target, also the data range of the settings buffer
  uint32_t DataLength;
  uint32_t CrcLength;   // offset of the target's CRC slot (0: none)
  int32_t Step;
  uint32_t SlotSize;
  uint32_t MirrorOffset;
  uint32_t Position;    // byte offset in the area of the next block
  uint32_t PreparedUpTo;
  int32_t Target;       // REDS_TARGET_...
  uint32_t RegionBase;
  uint32_t RegionLength;
  uint32_t Progress;    // bytes of the target done, or terminator blocks written
  int32_t BadBlocks;
  uint8_t Buffer[REDS_TRANSFER_BUFFER_SIZE];
  uint32_t TransferSize;
  ValueId ResumeId;
  uint8_t Options;      // bit 0: skip the keyed images of the running write
  uint32_t AbortRequests;
  uint32_t AbortsOfWrites;
  Storage_Geometry Geometry[2];
  int32_t* CountdownToReset;
  // Bit n: the primary copy of target n read whole and consistent at its
  // last read or verify. Kept per target: the copy written first must be
  // one that the last read did not depend on.
  uint8_t PrimaryGood;
  uint8_t CheckChange;
  uint16_t Crc;
  int16_t RamCheckFailures1;
  int16_t RamCheckFailures2;
  uint16_t ErrorFlags;
  int32_t DataVersion;
  // Where the copy being written or read begins.
  uint32_t CopyStart;
  // The image tag: every block of one write job carries the same tag in its
  // trailer, so a reader can tell an image of one save from a mix of two.
  uint32_t Tag;
  // Reading: which copies the current pass takes blocks from (see the .cpp).
  uint8_t Pass;
  uint8_t TagKnown;
  uint8_t PrimaryBlockBad;
  uint8_t StoredCrcBytes;
  uint16_t StoredCrc;
  // A write takes its data from a snapshot made at its start, so that both
  // copies and their CRC hold one moment of data that changes meanwhile.
  const uint8_t* Source;
  // A read of the running job was refused by the platform (not a bad block).
  uint8_t ReadFault;
  // Verify: bit 0 the primary, bit 1 the mirror copy failed its check.
  uint8_t CopyBad;
  // Target bits: not written in this run, because their area could not be
  // read at start-up (a copy that could not be read is never replaced by
  // defaults).
  uint8_t Guarded;
  // Target bits: WrittenTag holds the tag of the last write of this run
  // that put a copy on the disk; its copies verified.
  uint8_t TagWritten;
  uint8_t Verified;
  // The save asked for (RedundantStorage_RequestSaveNow): its number, the
  // targets still to write and verify, those written and being verified,
  // and the first fault met.
  uint32_t SaveAsked;
  uint32_t SaveDone;
  uint32_t SaveFailed;
  uint8_t SaveTargets;
  uint8_t SaveWriting;
  uint8_t SaveVerifying;
  uint8_t SaveFaulted;
  int32_t FaultArea;
  int32_t FaultTarget;
  int32_t FaultKind;
  // Per target: the newest image tag met in its copies or written (tags
  // count up, so of two whole copies the one with the newer tag is the later
  // save), the tag of the last write that put a copy on the disk, the data
  // CRC-32 of the last write, the data CRC-32 of what both copies hold when
  // verified, rewrites after failed checks in a row, and the faults already
  // reported (bits of REDS_FAULT_...).
  uint32_t NewestTag[3];
  uint8_t TagSeen;  // target bits: NewestTag holds a tag met or written
  uint32_t WrittenTag[3];
  uint32_t WrittenCrc[3];
  // Per target: the settings changes counted when its last write took its
  // data (Settings_GetChangeCounts), for the value store's blocks.
  uint32_t WrittenChanges[3];
  uint32_t SavedCrc[3];
  uint8_t Rewrites[3];
  uint8_t Reported[3];
  int32_t VerifyCountdown;
  // Target bits: the start-up read found the raw image whole in neither copy
  // and took every storage block it could from either; the bytes of the
  // blocks bad in both copies kept what they held before the read (see
  // RedundantStorage_GetMissingBytes).
  uint8_t Partial;
  // Loading a keyed image: when set, only values whose first byte is marked
  // here (a bit per byte of the data range) are taken; and the ids of the
  // values taken are marked in AppliedIds (a bit per id), when set.
  const uint8_t* OnlyBytes;
  uint8_t* AppliedIds;
  // Chunks of the last keyed image loaded that were bad in both copies.
  int32_t KeyedSkipped;
  // The running write met a fault that the platform told the user itself.
  uint8_t FaultTold;
  // Per settings block: 0 when no save request waits; else 1 + the seconds
  // since the first request not yet written (REDS_SAVE_DELAY_BOUND).
  int32_t SaveWaiting1;
  int32_t SaveWaiting2;
  // The running write: its first copy is the mirror; that copy (raw image
  // and, for the primary, the keyed image) is on the disk, synced before the
  // other copy is begun.
  uint8_t FirstMirror;
  uint8_t FirstKept;
  // Per target, bit 0 the primary, bit 1 the mirror copy: begun by a write
  // and not yet put on the disk by a sync that counts. Only a write of the
  // copy and its own good sync clear it; a read or a verify cannot, as it
  // reads what the host holds, not the disk. The next write begins with
  // such a copy, and a save asked for only if changed never leaves it out.
  uint8_t Unsure[3];
  // The area's failed syncs, whoever asked for them, as the platform counted
  // them when the running write began or last synced: a count that moved
  // until the write's own sync means that sync's success says nothing of
  // the write's blocks.
  uint32_t SyncFailures;
  // The running write's last sync was held in memory by the host
  // (STORAGE_SYNC_HELD): what it wrote is not on the disk yet.
  uint8_t SyncHeld;
  // Target bits: the last write ended whole, read back and synced, but the
  // host held its syncs in memory: its data count as saved only once a sync
  // of the area after the hold returns with no failed sync meanwhile
  // (HeldFailures: the count when the write ended); a target whose hold was
  // let out with a failure is written again. Looked at once a second
  // (LookAtHeld, set by the tick) and before the target's next write.
  uint8_t Held;
  uint8_t LookAtHeld;
  uint32_t HeldFailures[3];
};

// The state of the saves for the host.
struct RedsSaveStatus {
  uint32_t Asked;      // number of the last save asked for (0: none)
  uint32_t Done;       // number of the last save written and verified in both copies
  uint32_t Failed;     // number of the last save that failed
  int32_t FaultArea;   // of the first fault of the failed save
  int32_t FaultTarget; // REDS_TARGET_...
  int32_t FaultKind;   // REDS_FAULT_...
  int32_t Busy;        // 1 while a write runs or one is due within seconds
  int32_t Guarded;     // target bits not written in this run
  int32_t Writing;     // 1 while a write runs (begun and not ended)
};

// Clears the record except the descriptor, reads the areas' geometry and
// sets the transfer and image-slot sizes. 0.
Zvm_Error RedundantStorage_InitState(RedsState* State);
// One step: 1 call again, 0 idle, negative: the job ended with this error.
Zvm_Error RedundantStorage_ProcessSM(RedsState* State);
// Steps while the machine answers 1; the last result (0 or an error).
Zvm_Error RedundantStorage_RunToCompletion(RedsState* State);
// Skips the keyed images of a running write that are not begun yet: a keyed
// image already begun is finished, and both raw copies are written, so that
// one whole copy is on the disk at every step and a write counted as
// completed holds the same save in both copies.
Zvm_Error RedundantStorage_AbortWrite(RedsState* State);
// Summary of the state in *Status (bits 1, 2 and 12..15 are kept).
Zvm_Error RedundantStorage_GetStatus(RedsState* State, uint16_t* Status);

// The settings buffer: one chunk of Size bytes in the state's transfer
// buffer, starting at *ResumeId (0: the first value). 1 while values remain
// (*ResumeId is the first one not written), 0 at the end (*ResumeId 0).
int32_t RedundantStorage_WriteValuesToBufferKeyed(RedsState* State, ValueId* ResumeId, int32_t Size);
// What a walk over a chunk did with a value of the state's data range that
// the chunk holds: Applied, or left as it was because the chunk holds it in
// a form that is not this value's (a byte string for a number, a number or
// a short byte string for a byte block, a fixed record for a byte block) or,
// filling the gaps of a raw image (RedsState::OnlyBytes), it lies outside
// them. Id 0 (Applied false): a pair whose storage key names no value of
// this controller, which cannot be read.
using RedsValueVisitor = void (*)(ValueId Id, bool Applied, void* Context);
// Applies the chunk of Length bytes in the transfer buffer to the values in
// the state's data range, telling Visit (when given) about each value in
// the chunk's order. 0 when the chunk has no content, else 1.
int32_t RedundantStorage_ReadValuesFromBufferKeyed(RedsState* State, int32_t Length,
                                                   RedsValueVisitor Visit = nullptr, void* Context = nullptr);
// The same walk with nothing written: Visit learns what the reading would do.
int32_t RedundantStorage_ListValuesInBufferKeyed(RedsState* State, int32_t Length, RedsValueVisitor Visit,
                                                void* Context);
// The same walk with each value as the chunk holds it: Number is false for a
// byte string (Value is then its length); Applied as above.
using RedsPairVisitor = void (*)(ValueId Id, int32_t Value, bool Number, bool Applied, void* Context);
int32_t RedundantStorage_ListPairsInBufferKeyed(RedsState* State, int32_t Length, RedsPairVisitor Visit,
                                               void* Context);
// Checks a chunk of Length bytes before anything of it is applied: 0 when it
// is a settings buffer (a header record with its CRC and, in the map
// formats, keys and values in the codec's forms; a map cut by the end of the
// bytes counts), else -1014.
Zvm_Error RedundantStorage_CheckBufferKeyed(const uint8_t* Chunk, int32_t Length);

// Asks for a save of the Targets (REDS_TARGET_BIT_...) now, without the save
// delays; with OnlyChanged, a target whose data both copies already hold is
// left out. The save's number, which RedundantStorage_GetSaveStatus reports
// done once every target is written and verified in both copies, or failed.
uint32_t RedundantStorage_RequestSaveNow(RedsState* State, uint8_t Targets, bool OnlyChanged);
Zvm_Error RedundantStorage_GetSaveStatus(const RedsState* State, RedsSaveStatus* Status);

// The persistence cycle of the main state.
Zvm_Error RedundantStorage_Initialize(RedsState* State);
// Loads both settings blocks with their fallbacks; 0 when both came from
// storage, otherwise the mask of what fell back (REDS_LOAD_...).
int32_t RedundantStorage_LoadAtStartup(RedsState* State);
Zvm_Error RedundantStorage_RequestUpdateDataInRamSM(RedsState* State, int32_t Block1, int32_t Block2);
Zvm_Error RedundantStorage_RequestWriteStorageSM(RedsState* State, int32_t Block1, int32_t Block2);
// The once-a-second step of the save countdowns and the RAM check.
Zvm_Error RedundantStorage_TickSM(RedsState* State);
RedsStatistics* RedundantStorage_GetStatistics();
// The bytes of a settings block (REDS_TARGET_BLOCK1 or 2) that the last
// start-up read found in neither copy, a bit per byte (bit n of byte n / 8);
// all clear after a whole read.
const uint8_t* RedundantStorage_GetMissingBytes(int32_t Target);

// Result mask of RedundantStorage_LoadAtStartup.
enum : int32_t {
  REDS_LOAD_BLOCK1_UNREADABLE = 0x01,
  REDS_LOAD_BLOCK1_VERSION = 0x02,
  REDS_LOAD_BLOCK1_CRC = 0x04,
  REDS_LOAD_BLOCK2_UNREADABLE = 0x10,
  REDS_LOAD_BLOCK2_VERSION = 0x20,
  REDS_LOAD_BLOCK2_CRC = 0x40,
};

// Hooks of the application, called by the settings-buffer reader and the
// keyed-image loader.
int32_t App_RedsWertAnnehmen(int32_t DataVersion, ValueId* Id, int32_t* Value);
int32_t App_RedsPufferGeladen(int32_t DataVersion);
