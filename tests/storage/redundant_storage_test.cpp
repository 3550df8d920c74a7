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
    // The first copy's raw image and the primary keyed image, then the
    // other copy's.
    Raw(PrimaryGood ? Mirror : 0);
    Keyed(0);
    Raw(PrimaryGood ? 0 : Mirror);
    Keyed(Mirror);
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
// in the middle fails before the other copy is touched.
TEST_F(RedundantStorageTest, AFailedSyncEndsTheWriteAndItsCopyGoesFirstNext) {
  struct Case {
    size_t FailingSync;
    bool MirrorTouched;
    uint32_t NextFirst;
  };
  for (const Case& C : {Case{0, false, 0}, Case{1, true, Mirror}}) {
    SCOPED_TRACE(C.FailingSync);
    SetUp();
    SaveBoth(1);
    Bytes MirrorBefore = AreaBytes(1, Mirror, 64 * T);
    std::mt19937 Random(2);
    storagetest::ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    storagespy::FailSyncs([&C](int32_t, size_t Index) { return Index == C.FailingSync; });
    EXPECT_LT(Run(REDS_UPDATE_RAM_BLOCK1 | REDS_WRITE_BLOCK1), 0);
    EXPECT_EQ(State->Block1WritesCompleted, 1u);
    EXPECT_EQ(AreaBytes(1, Mirror, 64 * T) != MirrorBefore, C.MirrorTouched);
    storagespy::FailSyncs(nullptr);
    storagespy::WriteLog().clear();
    ASSERT_EQ(Run(REDS_WRITE_BLOCK1), 0);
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

TEST_F(RedundantStorageTest, AbortSkipsOrFinishes) {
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
  // In the keyed image the abort finishes the job at once.
  State->Flags |= REDS_WRITE_BLOCK1;
  while (State->Step < 6 || State->Job != REDS_JOB_WRITE) RedundantStorage_ProcessSM(State.get());
  int32_t Before = storagespy::Writes();
  RedundantStorage_AbortWrite(State.get());
  EXPECT_EQ(RedundantStorage_ProcessSM(State.get()), 0);
  EXPECT_EQ(storagespy::Writes(), Before);
  EXPECT_EQ(State->AbortRequests, 2u);
  EXPECT_EQ(State->AbortsOfWrites, 2u);
  EXPECT_EQ(RedundantStorage_AbortWrite(nullptr), ZVM_ERROR_NULL);
  EXPECT_EQ(RedundantStorage_GetStatus(State.get(), nullptr), ZVM_ERROR_NULL);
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
