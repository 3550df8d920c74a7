// The storage state machine: block trailers, the layout of copies and
// images, the order of writes, reading around bad blocks, verify, failures,
// room limits, job priority, abort and status.
#include <gtest/gtest.h>

#include <cstring>

#include "values/value_store.h"
#include "storage/storage_spy.h"
#include "storage/redundant_storage.h"
#include "storage/storage_test_support.h"
#include "util/crc.h"

namespace {

using storagetest::Bytes;

using namespace storagetest;

uint32_t U32(const uint8_t* Bytes) {
  return Bytes[0] | (Bytes[1] << 8) | (Bytes[2] << 16) | (static_cast<uint32_t>(Bytes[3]) << 24);
}

// Number of 240-byte chunks of the keyed image of a block.
uint32_t KeyedChunks(uint8_t* Block, uint32_t Size) {
  auto State = storagetest::TransferState(Block, Size);
  ValueId Resume = 0;
  uint32_t Count = 0;
  do ++Count;
  while (RedundantStorage_WriteValuesToBufferKeyed(State.get(), &Resume, Data) == 1);
  return Count;
}

class RedundantStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storagespy::Reset(Area0, Area1);
    storagetest::ResetValueStore();
    State = storagetest::MainState();
    RedundantStorage_InitState(State.get());
  }

  Zvm_Error Run(uint32_t Request) {
    State->Flags |= Request;
    return RedundantStorage_RunToCompletion(State.get());
  }

  // Changes block 1 and block 2 and writes both with fresh version and CRC.
  void SaveBoth(uint32_t Seed) {
    std::mt19937 Random(Seed);
    storagetest::ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    storagetest::ScrambleBlockValues(ValueStoreBlock2, sizeof ValueStoreBlock2, Random);
    ASSERT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_UPDATE_RAM_BLOCK2 | REDS_WRITE_BLOCK1 | REDS_WRITE_BLOCK2), 0);
  }

  Bytes AreaBytes(int32_t Area, uint32_t Position, uint32_t Count) {
    auto& A = storagespy::Area(Area);
    return Bytes(A.begin() + Position, A.begin() + Position + Count);
  }

  std::unique_ptr<RedsState> State;
};

TEST_F(RedundantStorageTest, InitStateTakesTheGeometry) {
  EXPECT_EQ(State->TransferSize, 256u);
  EXPECT_EQ(State->SlotSize, Slot);
  EXPECT_EQ(State->Geometry[0].AreaSize, Area0);
  EXPECT_EQ(State->Geometry[1].AreaSize, Area1);
  EXPECT_EQ(State->Descriptor, &RedundantStorage_ValueStoreDescriptor);
  EXPECT_EQ(RedundantStorage_ProcessSM(State.get()), 0);
}

TEST_F(RedundantStorageTest, BlocksCarryTheTrailer) {
  SaveBoth(1);
  Bytes Block = AreaBytes(1, 0, T);
  const uint8_t* Trailer = Block.data() + Data;
  EXPECT_EQ(Bytes(Trailer, Trailer + 4), (Bytes{0x15, 0x08, 0x11, 0x47}));
  EXPECT_EQ(U32(Trailer + 4), Zvm_Crc32_Calculate(Block.data(), Data));
  EXPECT_EQ(U32(Trailer + 12), Zvm_Crc32_Calculate(Trailer, 12));
  EXPECT_EQ(Bytes(Block.begin(), Block.begin() + Data), Bytes(ValueStoreBlock1, ValueStoreBlock1 + Data));
  // The tag is the same in every block of one save, and differs between saves.
  uint32_t Tag = U32(Trailer + 8);
  EXPECT_EQ(U32(AreaBytes(1, 40 * T, T).data() + Data + 8), Tag);
  EXPECT_EQ(U32(AreaBytes(1, Mirror + Slot, T).data() + Data + 8), Tag);
  ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);
  EXPECT_NE(U32(AreaBytes(1, 0, T).data() + Data + 8), Tag);
}

TEST_F(RedundantStorageTest, LayoutOfAllTargets) {
  SaveBoth(2);
  ASSERT_EQ(Run(REDS_WRITE_STATISTICS), 0);
  // Block 1: 64 raw blocks, the last with 64 data bytes and 176 bytes of 0xAA.
  Bytes Last = AreaBytes(1, 63 * T, Data);
  EXPECT_EQ(Bytes(Last.begin(), Last.begin() + 64), Bytes(ValueStoreBlock1 + 63 * Data, ValueStoreBlock1 + 15184));
  EXPECT_EQ(Bytes(Last.begin() + 64, Last.end()), Bytes(176, 0xAA));
  EXPECT_EQ(AreaBytes(1, 64 * T, T), Bytes(T, 0xFF));  // nothing between raw image and keyed image
  EXPECT_EQ(AreaBytes(1, Mirror, 63 * T), AreaBytes(1, 0, 63 * T));
  // Keyed image: chunks, then five terminators, in both copies.
  uint32_t K1 = KeyedChunks(ValueStoreBlock1, sizeof ValueStoreBlock1);
  for (uint32_t Copy : {0u, Mirror}) {
    Bytes First = AreaBytes(1, Copy + Slot, 9);
    EXPECT_EQ(First, (Bytes{0, 0, 1, 0, 3, 0, 0x5C, 0xC1, 0xBF}));
    for (uint32_t i = 0; i < 5; ++i) {
      Bytes Term = AreaBytes(1, Copy + Slot + (K1 + i) * T, 8);
      EXPECT_EQ(Term, (Bytes{0, 0, 1, 0, 0, 0, 0x34, 0xEB}));
    }
    EXPECT_EQ(AreaBytes(1, Copy + Slot + (K1 + 5) * T, T), Bytes(T, 0xFF));
  }
  // Block 2: 11 raw blocks at half the area.
  EXPECT_EQ(AreaBytes(1, Block2Base + 10 * T, 40), Bytes(ValueStoreBlock2 + 2400, ValueStoreBlock2 + 2440));
  EXPECT_EQ(AreaBytes(1, Block2Base + 11 * T, T), Bytes(T, 0xFF));
  // Statistics: one block in area 0 and its mirror at half the area.
  EXPECT_EQ(AreaBytes(0, 0, 22), Bytes(reinterpret_cast<uint8_t*>(RedundantStorage_GetStatistics()),
                                       reinterpret_cast<uint8_t*>(RedundantStorage_GetStatistics()) + 22));
  EXPECT_EQ(AreaBytes(0, Area0 / 2, 22), AreaBytes(0, 0, 22));
  EXPECT_EQ(State->Block1WritesCompleted, 1u);
  EXPECT_EQ(State->Block2WritesCompleted, 1u);
  EXPECT_EQ(State->StatisticsWritesCompleted, 1u);
  EXPECT_EQ(State->ErrorFlags, 0);
}

TEST_F(RedundantStorageTest, WriteOrderFollowsThePrimaryCopy) {
  uint32_t K1 = KeyedChunks(ValueStoreBlock1, sizeof ValueStoreBlock1);
  auto Expected = [K1](bool PrimaryGood) {
    std::vector<std::pair<int32_t, uint32_t>> Log;
    auto Raw = [&Log](uint32_t Start) {
      for (uint32_t i = 0; i < 64; ++i) Log.emplace_back(1, Start + i * T);
    };
    auto Keyed = [&Log, K1](uint32_t Start) {
      for (uint32_t i = 0; i < K1 + 5; ++i) Log.emplace_back(1, Start + Slot + i * T);
    };
    // The first copy whole, its raw image and its keyed image, then the
    // other copy.
    uint32_t First = PrimaryGood ? Mirror : 0;
    uint32_t Second = PrimaryGood ? 0 : Mirror;
    Raw(First);
    Keyed(First);
    Raw(Second);
    Keyed(Second);
    return Log;
  };
  // The area is synced once the first half is written, before the other copy
  // is overwritten, and at the end: twice a write, whatever its size.
  const size_t Half = 64 + K1 + 5;
  const std::vector<std::pair<int32_t, size_t>> Syncs{{1, Half}, {1, 2 * Half}};
  // Unknown primary: primary raw image first.
  ASSERT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), 0);
  EXPECT_EQ(storagespy::WriteLog(), Expected(false));
  EXPECT_EQ(storagespy::SyncLog(), Syncs);
  // A read that found the primary good: the mirror goes first, and the write
  // starts at the copy start, not where the read stopped.
  ASSERT_EQ(Run(REDS_READ_BLOCK1), 0);
  EXPECT_EQ(State->PrimaryGood, 1 << REDS_TARGET_BLOCK1);
  storagespy::WriteLog().clear();
  storagespy::SyncLog().clear();
  ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);
  EXPECT_EQ(storagespy::WriteLog(), Expected(true));
  EXPECT_EQ(storagespy::SyncLog(), Syncs);
}

// A sync that fails leaves the copy written since the last one unknown on
// the disk: the write fails, and the next one begins with that copy. A sync
// in the middle fails before the other copy is touched. The same holds when
// the sync that failed was another writer's of the same area (the remote
// procedures' storage write flushes the settings' area too): the system told
// the fault to that sync alone, and the write's own sync succeeds for blocks
// that may never reach the disk. Neither a verify (which reads back what the
// host holds) nor a save asked for only if changed passes such a copy by.
TEST_F(RedundantStorageTest, AFailedSyncEndsTheWriteAndItsCopyGoesFirstNext) {
  struct Case {
    const char* Name;
    int32_t FailingSync;     // the write's own sync that fails (0 the middle one), or -1
    int32_t ForeignBefore;   // else another writer's flush fails before this sync step
    bool MirrorTouched;
    uint32_t NextFirst;
  };
  const Case Cases[] = {
      {"its middle sync", 0, 0, false, 0},
      {"its last sync", 1, 0, true, Mirror},
      {"another writer's before its middle sync", -1, 14, false, 0},
      {"another writer's before its last sync", -1, 13, true, Mirror},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    SaveBoth(1);
    Bytes MirrorBefore = AreaBytes(1, Mirror, 64 * T);
    std::mt19937 Random(2);
    storagetest::ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    State->Flags |= REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1;
    if (C.FailingSync >= 0) {
      storagespy::FailSyncs([&C](int32_t, size_t Index) { return Index == static_cast<size_t>(C.FailingSync); });
    } else {
      while (State->Job != REDS_JOB_WRITE || State->Step != C.ForeignBefore) {
        ASSERT_EQ(RedundantStorage_ProcessSM(State.get()), 1);
      }
      // The other writer: a block at the area's end, and its flush fails.
      Bytes Block(T, 0x5A);
      ASSERT_EQ(Storage_WriteStorage(1, static_cast<int32_t>(Area1 - T), Block.data(), T), 0);
      storagespy::FailSyncs([](int32_t, size_t Index) { return Index == 0; });
      EXPECT_LT(Storage_SyncStorage(1), 0);
      storagespy::FailSyncs(nullptr);
    }
    EXPECT_LT(RedundantStorage_RunToCompletion(State.get()), 0);
    storagespy::FailSyncs(nullptr);
    EXPECT_EQ(State->Block1WritesCompleted, 1u);
    EXPECT_EQ(AreaBytes(1, Mirror, 64 * T) != MirrorBefore, C.MirrorTouched);
    Run(REDS_VERIFY_BLOCK1);
    RedundantStorage_RequestSaveNow(State.get(), REDS_TARGET_BIT_BLOCK1, true);
    EXPECT_TRUE(State->Flags & REDS_WRITE_BLOCK1) << "the save passed the copy by";
    storagespy::WriteLog().clear();
    ASSERT_EQ(RedundantStorage_RunToCompletion(State.get()), 0);
    EXPECT_EQ(storagespy::WriteLog().front(), std::make_pair(1, C.NextFirst));
    EXPECT_EQ(State->Block1WritesCompleted, 2u);
  }
}

TEST_F(RedundantStorageTest, OneBlockPerCall) {
  State->Flags |= REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1;
  Zvm_Error Result;
  do {
    int32_t Before = storagespy::Writes();
    Result = RedundantStorage_ProcessSM(State.get());
    ASSERT_LE(storagespy::Writes() - Before, 1);
  } while (Result == 1);
  EXPECT_EQ(Result, 0);
  EXPECT_GT(storagespy::Writes(), 128);
}

TEST_F(RedundantStorageTest, ReadRestoresTheBlock) {
  SaveBoth(3);
  Bytes One = storagetest::Block1();
  Bytes Two = storagetest::Block2();
  storagetest::ResetValueStore();
  EXPECT_EQ(Run(REDS_READ_BLOCK1 | REDS_READ_BLOCK2), 0);
  EXPECT_EQ(storagetest::Block1(), One);
  EXPECT_EQ(storagetest::Block2(), Two);
  EXPECT_EQ(State->ErrorFlags, 0);
  EXPECT_EQ(State->PrimaryGood, (1 << REDS_TARGET_BLOCK1) | (1 << REDS_TARGET_BLOCK2));
}

TEST_F(RedundantStorageTest, BadPrimaryIsReadFromTheMirror) {
  SaveBoth(4);
  Bytes One = storagetest::Block1();
  auto& A = storagespy::Area(1);
  std::fill(A.begin(), A.begin() + 64 * T, 0xFF);  // the whole primary raw image gone
  storagetest::ResetValueStore();
  EXPECT_EQ(Run(REDS_READ_BLOCK1), 0);
  EXPECT_EQ(storagetest::Block1(), One);
  EXPECT_EQ(State->ErrorFlags & (REDS_ERROR_PRIMARY | REDS_ERROR_MIRROR), REDS_ERROR_PRIMARY);
  EXPECT_EQ(State->PrimaryGood, 0);  // for block 1
  // The next write repairs the primary first.
  storagespy::WriteLog().clear();
  ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);
  EXPECT_EQ(storagespy::WriteLog().front(), std::make_pair(1, 0u));
}

TEST_F(RedundantStorageTest, BadBlocksInBothCopiesAreMergedBlockByBlock) {
  SaveBoth(5);
  Bytes One = storagetest::Block1();
  storagespy::Area(1)[5 * T + 7] ^= 0x40;           // primary block 5
  storagespy::Area(1)[Mirror + 9 * T + 200] ^= 1;   // mirror block 9
  storagetest::ResetValueStore();
  EXPECT_EQ(Run(REDS_READ_BLOCK1), 0);
  EXPECT_EQ(storagetest::Block1(), One);
  EXPECT_EQ(State->ErrorFlags & (REDS_ERROR_PRIMARY | REDS_ERROR_MIRROR), REDS_ERROR_PRIMARY);
  // The same block bad in both copies ends the read.
  storagespy::Area(1)[Mirror + 5 * T + 7] ^= 0x40;
  EXPECT_EQ(Run(REDS_READ_BLOCK1), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(State->ErrorFlags & 0x11, 0x11);
  EXPECT_EQ(State->Job, REDS_JOB_IDLE);
}

TEST_F(RedundantStorageTest, VerifyRequestsARewriteOfAWrongImage) {
  SaveBoth(6);
  // Bit 0 turns "written" into "verify".
  EXPECT_EQ(Run(REDS_VERIFY_WRITTEN), 0);
  EXPECT_EQ(State->PrimaryGood, (1 << REDS_TARGET_BLOCK1) | (1 << REDS_TARGET_BLOCK2));
  // A raw image whose stored CRC does not match its data, in both copies.
  ValueStoreBlock1[100] ^= 0xFF;
  ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);  // written without refreshing the CRC
  State->Flags |= REDS_VERIFY_BLOCK1;
  Zvm_Error Result = RedundantStorage_ProcessSM(State.get());
  while (Result == 1 && State->Job == REDS_JOB_VERIFY) Result = RedundantStorage_ProcessSM(State.get());
  EXPECT_EQ(Result, ZVM_ERROR_OVERFLOW);
  EXPECT_TRUE(State->Flags & REDS_WRITE_BLOCK1);
  // The rewrite with a fresh CRC verifies.
  EXPECT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_VERIFY_BLOCK1), 0);
  EXPECT_FALSE(State->Flags & REDS_WRITE_BLOCK1);
}

TEST_F(RedundantStorageTest, KeyedImageLoadsIntoItsBlockOnly) {
  SaveBoth(7);
  Bytes One = storagetest::Block1();
  Bytes Two = storagetest::Block2();
  storagetest::ResetValueStore();
  EXPECT_EQ(Run(REDS_LOAD_KEYED_BLOCK1), 0);
  EXPECT_EQ(State->DataVersion, 1);
  EXPECT_EQ(Bytes(One.begin() + 2, One.begin() + 15180), Bytes(ValueStoreBlock1 + 2, ValueStoreBlock1 + 15180));
  EXPECT_NE(storagetest::Block2(), Two);
  EXPECT_EQ(Run(REDS_LOAD_KEYED_BLOCK2), 0);
  EXPECT_EQ(Bytes(Two.begin() + 2, Two.begin() + 2438), Bytes(ValueStoreBlock2 + 2, ValueStoreBlock2 + 2438));
}

TEST_F(RedundantStorageTest, KeyedImageStartingWithATerminatorLoadsNothing) {
  SaveBoth(8);
  uint32_t K1 = KeyedChunks(ValueStoreBlock1, sizeof ValueStoreBlock1);
  storagetest::ResetValueStore();
  Bytes Defaults = storagetest::Block1();
  // Move the terminators to the front of both copies.
  auto& A = storagespy::Area(1);
  for (uint32_t Copy : {0u, Mirror}) {
    std::copy_n(A.begin() + Copy + Slot + K1 * T, T, A.begin() + Copy + Slot);
  }
  EXPECT_EQ(Run(REDS_LOAD_KEYED_BLOCK1), 0);
  EXPECT_EQ(storagetest::Block1(), Defaults);
}

TEST_F(RedundantStorageTest, KeyedLoadOfEmptyStorageFails) {
  EXPECT_EQ(Run(REDS_LOAD_KEYED_BLOCK1), ZVM_ERROR_OVERFLOW);
  // It gave up after eleven chunks bad in both copies, and changed nothing.
  EXPECT_LE(storagespy::Reads(), 2 * 11 + 2);
}

// A copy that cannot be written ends the write: the other copy, never
// touched, keeps the last whole save, and the next write starts with the
// copy that failed.
TEST_F(RedundantStorageTest, ThreeFailedBlocksEndTheWrite) {
  ASSERT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), 0);
  Bytes Saved = storagetest::Block1();
  Bytes MirrorBefore = AreaBytes(1, Mirror, 2 * Slot);
  // Every write to the primary raw image fails.
  storagespy::FailWrites([](int32_t Area, uint32_t Position) { return Area == 1 && Position < Slot; });
  ValueStoreBlock1[2] ^= 1;
  State->PrimaryGood = 0;
  ASSERT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(State->ErrorFlags, REDS_ERROR_PRIMARY);
  EXPECT_EQ(State->Block1WritesCompleted, 1u);
  EXPECT_EQ(AreaBytes(1, Mirror, 2 * Slot), MirrorBefore) << "the mirror copy was touched";
  EXPECT_EQ(State->PrimaryGood & 1, 0);
  // The mirror holds the last save.
  storagetest::ResetValueStore();
  EXPECT_EQ(Run(REDS_READ_BLOCK1), 0);
  EXPECT_EQ(storagetest::Block1(), Saved);
  // A good write makes the primary whole again (it went first, as the copy
  // the failed write left unknown).
  storagespy::FailWrites(nullptr);
  ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);
  // The same for the mirror written first: the primary stays as it was.
  storagespy::FailWrites([](int32_t Area, uint32_t Position) { return Area == 1 && Position >= Mirror; });
  Bytes PrimaryBefore = AreaBytes(1, 0, 2 * Slot);
  ValueStoreBlock1[2] ^= 1;
  State->PrimaryGood = 1;
  EXPECT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(State->ErrorFlags, REDS_ERROR_MIRROR);
  EXPECT_EQ(AreaBytes(1, 0, 2 * Slot), PrimaryBefore) << "the primary copy was touched";
  EXPECT_EQ(State->PrimaryGood & 1, 1);
}

TEST_F(RedundantStorageTest, FailingPrimaryTerminatorsLeaveTheMirrorKeyedImage) {
  uint32_t K1 = KeyedChunks(ValueStoreBlock1, sizeof ValueStoreBlock1);
  uint32_t FirstTerminator = Slot + K1 * T;
  storagespy::FailWrites([FirstTerminator](int32_t Area, uint32_t Position) {
    return Area == 1 && Position >= FirstTerminator && Position < Mirror;
  });
  ASSERT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(State->ErrorFlags, REDS_ERROR_PRIMARY_KEYED);
  // The primary raw copy was written; the mirror copy, its raw image and its
  // keyed image, was not begun: it keeps the last save (none here).
  EXPECT_EQ(AreaBytes(1, Mirror + Slot, 9), Bytes(9, 0xFF));
  EXPECT_EQ(AreaBytes(1, Mirror, 64 * T), Bytes(64 * T, 0xFF));
  EXPECT_NE(AreaBytes(1, 0, 64 * T), Bytes(64 * T, 0xFF));
}

TEST_F(RedundantStorageTest, RefusingPlatformFailsEveryWrite) {
  storagespy::SetContinueRefuses(true);
  State->Flags |= REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1;
  EXPECT_EQ(RedundantStorage_RunToCompletion(State.get()), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(State->ErrorFlags, REDS_ERROR_PRIMARY);
  EXPECT_EQ(storagespy::Writes(), 0);
  EXPECT_EQ(State->Block1WritesCompleted, 0u);
}

TEST_F(RedundantStorageTest, KeyedImageRunningOutOfRoom) {
  // Room for three keyed blocks before the mirror copy.
  storagespy::Reset(Area0, 4 * (Slot + 3 * T));
  RedundantStorage_InitState(State.get());
  EXPECT_EQ(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(State->ErrorFlags, REDS_ERROR_PRIMARY_KEYED_FULL);
}

TEST_F(RedundantStorageTest, WriteComesBeforeAPendingRead) {
  SaveBoth(10);
  // A read runs; a write and another read are requested meanwhile.
  State->Flags |= REDS_READ_BLOCK2;
  ASSERT_EQ(RedundantStorage_ProcessSM(State.get()), 1);
  ASSERT_EQ(RedundantStorage_ProcessSM(State.get()), 1);
  EXPECT_EQ(State->Job, REDS_JOB_READ);
  State->Flags |= REDS_READ_BLOCK1 | REDS_WRITE_BLOCK1;
  while (State->Job == REDS_JOB_READ) ASSERT_EQ(RedundantStorage_ProcessSM(State.get()), 1);
  EXPECT_EQ(State->Job, REDS_JOB_WRITE);
  EXPECT_TRUE(State->Flags & REDS_READ_BLOCK1);
  EXPECT_EQ(RedundantStorage_RunToCompletion(State.get()), 0);
  EXPECT_EQ(State->Flags & REDS_READ_BLOCK1, 0u);
}

// An abort skips the keyed images not begun yet; the write goes on to both
// raw copies, so that a write counted as completed holds one save (one tag)
// in both, wherever the abort came.
TEST_F(RedundantStorageTest, AbortSkipsTheKeyedImagesNotBegun) {
  State->Flags |= REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1;
  for (int i = 0; i < 10; ++i) RedundantStorage_ProcessSM(State.get());
  ASSERT_LT(State->Step, 5);
  uint16_t Status = 0x8002;
  EXPECT_EQ(RedundantStorage_GetStatus(State.get(), &Status), 0);
  EXPECT_EQ(Status, 0x8002 | 0x0001 | 0x0100 | 0x0008);
  RedundantStorage_AbortWrite(State.get());
  EXPECT_EQ(RedundantStorage_RunToCompletion(State.get()), 0);
  EXPECT_EQ(storagespy::Writes(), 128);  // the raw images only
  EXPECT_EQ(State->Block1WritesCompleted, 1u);
  // The tag of every block of a raw copy of block 1, in order.
  auto RawTags = [this](uint32_t Copy) {
    std::vector<uint32_t> Tags;
    for (uint32_t i = 0; i < 64; ++i) Tags.push_back(U32(AreaBytes(1, Copy + i * T + Data + 8, 4).data()));
    return Tags;
  };
  struct Case {
    const char* Where;
    bool (*Reached)(const RedsState&);
    uint32_t KeyedImages;  // keyed images written whole
  };
  const Case Cases[] = {
      // Steps of either copy: 2/4 raw image, 6/8 keyed image, 10/12 terminators.
      {"as the write is chosen", [](const RedsState& S) { return S.Step == 0; }, 0},
      {"in the first raw image", [](const RedsState& S) { return (S.Step == 2 || S.Step == 4) && !S.FirstKept; }, 0},
      {"in the first keyed image", [](const RedsState& S) { return (S.Step == 6 || S.Step == 8) && !S.FirstKept; }, 1},
      {"in the first terminators", [](const RedsState& S) { return (S.Step == 10 || S.Step == 12) && !S.FirstKept; }, 1},
      {"at the middle sync", [](const RedsState& S) { return S.Step == 14; }, 1},
      {"in the second raw image", [](const RedsState& S) { return (S.Step == 2 || S.Step == 4) && S.FirstKept; }, 1},
      {"in the second keyed image", [](const RedsState& S) { return (S.Step == 6 || S.Step == 8) && S.FirstKept; }, 2},
  };
  uint32_t K1 = KeyedChunks(ValueStoreBlock1, sizeof ValueStoreBlock1);
  uint32_t Completed = State->Block1WritesCompleted;
  uint32_t Aborts = State->AbortsOfWrites;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Where);
    ValueStoreBlock1[2] ^= 1;
    State->Flags |= REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1;
    int32_t Before = storagespy::Writes();
    while (State->Job != REDS_JOB_WRITE || !C.Reached(*State)) ASSERT_EQ(RedundantStorage_ProcessSM(State.get()), 1);
    RedundantStorage_AbortWrite(State.get());
    ASSERT_EQ(RedundantStorage_RunToCompletion(State.get()), 0);
    EXPECT_EQ(State->Block1WritesCompleted, ++Completed);
    EXPECT_EQ(State->AbortsOfWrites, ++Aborts);
    EXPECT_EQ(storagespy::Writes() - Before, static_cast<int32_t>(2 * 64 + C.KeyedImages * (K1 + 5)));
    EXPECT_EQ(RawTags(0), std::vector<uint32_t>(64, State->WrittenTag[REDS_TARGET_BLOCK1]));
    EXPECT_EQ(RawTags(Mirror), RawTags(0));
    storagetest::ResetValueStore();
    EXPECT_EQ(Run(REDS_READ_BLOCK1), 0);
    EXPECT_EQ(State->CopyBad, 0);
  }
  EXPECT_EQ(State->AbortRequests, Aborts);
  EXPECT_EQ(RedundantStorage_AbortWrite(nullptr), ZVM_ERROR_NULL);
  EXPECT_EQ(RedundantStorage_GetStatus(State.get(), nullptr), ZVM_ERROR_NULL);
}

// A failed sync leaves the copy written since the last good one unknown on
// the disk: the next write begins with that copy, raw image and keyed image,
// and touches nothing of the other before its first sync. A verify between,
// which reads back what the host holds, changes nothing of that.
TEST_F(RedundantStorageTest, TheCopyAFailedSyncLeftUnknownGoesFirstWhole) {
  struct Case {
    const char* Name;
    bool MirrorFirst;    // the failing write's first copy
    size_t FailingSync;  // 0 the middle one, 1 the last
    uint32_t Unknown;    // start of the copy left unknown
  };
  const Case Cases[] = {
      {"primary first, middle sync", false, 0, 0},
      {"primary first, last sync", false, 1, Mirror},
      {"mirror first, middle sync", true, 0, Mirror},
      {"mirror first, last sync", true, 1, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    SaveBoth(1);
    ASSERT_EQ(Run(REDS_READ_BLOCK1), 0);
    if (!C.MirrorFirst) State->PrimaryGood = 0;
    std::mt19937 Random(2);
    storagetest::ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    storagespy::FailSyncs([&C](int32_t, size_t Index) { return Index == C.FailingSync; });
    EXPECT_LT(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), 0);
    storagespy::FailSyncs(nullptr);
    Run(REDS_VERIFY_BLOCK1);
    storagespy::WriteLog().clear();
    storagespy::SyncLog().clear();
    ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);
    ASSERT_FALSE(storagespy::SyncLog().empty());
    size_t FirstHalf = storagespy::SyncLog().front().second;
    ASSERT_GT(FirstHalf, 0u);
    for (size_t i = 0; i < FirstHalf; ++i) {
      uint32_t Position = storagespy::WriteLog()[i].second;
      ASSERT_TRUE(Position >= C.Unknown && Position < C.Unknown + Mirror)
          << "write " << i << " at " << Position << " touches the other copy before the first sync";
    }
  }
}

TEST_F(RedundantStorageTest, UnusableGeometryEndsJobs) {
  storagespy::Reset(0, 0);
  storagetest::ResetValueStore();
  State = storagetest::MainState();
  // A geometry without blocks: no job may divide by it or touch the areas.
  RedundantStorage_InitState(State.get());
  State->Geometry[1].BlockSize = 0;
  State->TransferSize = 0;
  EXPECT_EQ(Run(REDS_WRITE_BLOCK1), ZVM_ERROR_RANGE);
  EXPECT_EQ(Run(REDS_READ_BLOCK2), ZVM_ERROR_RANGE);
  EXPECT_EQ(RedundantStorage_ProcessSM(State.get()), 0);
  EXPECT_EQ(RedundantStorage_ProcessSM(nullptr), ZVM_ERROR_NULL);
}

}  // namespace
