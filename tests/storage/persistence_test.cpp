// The persistence cycle: start-up loads with their fallbacks, the save
// countdowns of the tick, the RAM check and the statistics record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "values/value_store.h"
#include "storage/storage_spy.h"
#include "storage/redundant_storage.h"
#include "storage/storage_test_support.h"
#include "util/crc.h"

namespace {

using storagetest::Bytes;

using namespace storagetest;

void PutU32(uint8_t* Bytes, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

// Recomputes a stored block's trailer CRCs after its data was changed, so
// that the block reads good with the changed data.
void Reseal(uint32_t Position) {
  uint8_t* Block = storagespy::Area(1).data() + Position;
  PutU32(Block + 240 + 4, Zvm_Crc32_Calculate(Block, 240));
  PutU32(Block + 240 + 12, Zvm_Crc32_Calculate(Block + 240, 12));
}

void Damage(uint32_t Position) { storagespy::Area(1)[Position + 17] ^= 0x5A; }

// Settings block bytes without the version and CRC slots.
Bytes Values1(const Bytes& Block) {
  Bytes Out(Block.begin() + 2, Block.begin() + 15180);
  return Out;
}
Bytes Values2(const Bytes& Block) { return Bytes(Block.begin() + 2, Block.begin() + 2438); }

class PersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storagespy::Reset(Area0, Area1);
    storagetest::ResetValueStore();
    Defaults1 = storagetest::Block1();
    Defaults2 = storagetest::Block2();
  }

  int32_t Boot(const RedsDescriptor* Descriptor = &RedundantStorage_ValueStoreDescriptor) {
    return storagetest::Boot(State, Descriptor);
  }
  void Seconds(int32_t Count) { storagetest::Seconds(State.get(), Count); }

  // Settings A: changed values in both blocks, saved.
  void SaveA() {
    EXPECT_EQ(Boot(), 0x11);
    Seconds(6);
    std::mt19937 Random(42);
    storagetest::ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    storagetest::ScrambleBlockValues(ValueStoreBlock2, sizeof ValueStoreBlock2, Random);
    RedundantStorage_RequestWriteStorageSM(State.get(), 1, 1);
    Seconds(6);
    A1 = storagetest::Block1();
    A2 = storagetest::Block2();
  }

  std::unique_ptr<RedsState> State;
  Bytes Defaults1, Defaults2, A1, A2;
};

enum class Expect { Exactly, ValuesOnly, Defaults };

struct StartupCase {
  const char* Name;
  bool Saved;                            // settings A were saved before
  std::function<void()> Damage;          // what happened to the storage
  bool OtherVersion;                     // the restart runs with another version word
  int32_t Mask;
  Expect Block1, Block2;
  uint32_t SaveBits;                     // REDS_SAVE_BLOCK1/2 after the load
};

TEST_F(PersistenceTest, StartupTable) {
  // Both keyed images gone.
  auto WipeKeyed = [](uint32_t Base) {
    auto& A = storagespy::Area(1);
    std::fill(A.begin() + Base + Slot, A.begin() + Base + Mirror, 0xFF);
    std::fill(A.begin() + Base + Mirror + Slot, A.begin() + Base + 2 * Mirror, 0xFF);
  };
  // A raw image whose own CRC slot is wrong in both copies, blocks sealed.
  auto WrongCrc = [](uint32_t Base, uint32_t CrcOffset) {
    for (uint32_t Copy : {0u, Mirror}) {
      uint32_t Block = Base + Copy + (CrcOffset / 240) * T;
      storagespy::Area(1)[Block + CrcOffset % 240] ^= 0xFF;
      Reseal(Block);
    }
  };
  const StartupCase Cases[] = {
      {"empty storage", false, [] {}, false, 0x11, Expect::Defaults, Expect::Defaults,
       REDS_SAVE_BLOCK1 | REDS_SAVE_BLOCK2},
      {"good image", true, [] {}, false, 0, Expect::Exactly, Expect::Exactly, 0},
      {"another version, keyed images good", true, [] {}, true, 0, Expect::ValuesOnly, Expect::ValuesOnly,
       REDS_SAVE_BLOCK1 | REDS_SAVE_BLOCK2},
      {"block 1 CRC wrong", true, [&] { WrongCrc(0, 15180); }, false, 0, Expect::ValuesOnly, Expect::Exactly,
       REDS_SAVE_BLOCK1},
      {"block 2 CRC wrong", true, [&] { WrongCrc(Block2Base, 2438); }, false, 0, Expect::Exactly,
       Expect::ValuesOnly, REDS_SAVE_BLOCK2},
      // The damaged copy is rebuilt by a save asked for at once.
      {"bad primary block", true, [] { Damage(10 * T); }, false, 0, Expect::Exactly, Expect::Exactly,
       REDS_SAVE_BLOCK1},
      {"bad mirror block", true, [] { Damage(Mirror + 63 * T); }, false, 0, Expect::Exactly, Expect::Exactly,
       REDS_SAVE_BLOCK1},
      {"raw block bad in both copies", true,
       [] {
         Damage(20 * T);
         Damage(Mirror + 20 * T);
       },
       false, 0, Expect::ValuesOnly, Expect::Exactly, REDS_SAVE_BLOCK1},
      // Without its first storage block (the version word) the raw image is no use.
      {"block 1 all bad", true,
       [&] {
         Damage(0);
         Damage(Mirror);
         WipeKeyed(0);
       },
       false, 0x01, Expect::Defaults, Expect::Exactly, REDS_SAVE_BLOCK1},
      {"block 2 all bad", true,
       [&] {
         Damage(Block2Base);
         Damage(Block2Base + Mirror);
         WipeKeyed(Block2Base);
       },
       false, 0x10, Expect::Exactly, Expect::Defaults, REDS_SAVE_BLOCK2},
      {"everything bad", true,
       [&] {
         for (uint32_t Base : {0u, Block2Base}) {
           Damage(Base);
           Damage(Base + Mirror);
           WipeKeyed(Base);
         }
       },
       false, 0x11, Expect::Defaults, Expect::Defaults, REDS_SAVE_BLOCK1 | REDS_SAVE_BLOCK2},
  };
  for (const StartupCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    if (C.Saved) SaveA();
    C.Damage();
    RedsDescriptor Other = RedundantStorage_ValueStoreDescriptor;
    Other.VersionWord = static_cast<uint16_t>(Other.VersionWord + 1);
    EXPECT_EQ(Boot(C.OtherVersion ? &Other : &RedundantStorage_ValueStoreDescriptor), C.Mask);
    auto Check = [](Expect E, const Bytes& Now, const Bytes& A, const Bytes& Defaults, Bytes (*Values)(const Bytes&)) {
      const Bytes& Want = E == Expect::Defaults ? Defaults : A;
      if (E == Expect::ValuesOnly) {
        EXPECT_EQ(Values(Now), Values(Want));
      } else {
        EXPECT_EQ(Now, Want);
      }
    };
    Check(C.Block1, storagetest::Block1(), A1, Defaults1, Values1);
    Check(C.Block2, storagetest::Block2(), A2, Defaults2, Values2);
    EXPECT_EQ(State->Flags & (REDS_SAVE_BLOCK1 | REDS_SAVE_BLOCK2), C.SaveBits);
    EXPECT_TRUE(State->Flags & REDS_WRITE_STATISTICS);
    // The next saves leave storage that loads without a fallback.
    Bytes Loaded1 = storagetest::Block1();
    Bytes Loaded2 = storagetest::Block2();
    Seconds(6);
    EXPECT_EQ(Boot(C.OtherVersion ? &Other : &RedundantStorage_ValueStoreDescriptor), 0);
    EXPECT_EQ(Values1(storagetest::Block1()), Values1(Loaded1));
    EXPECT_EQ(Values2(storagetest::Block2()), Values2(Loaded2));
  }
}

TEST_F(PersistenceTest, StatisticsCountStartsAndFallbacks) {
  EXPECT_EQ(Boot(), 0x11);
  RedsStatistics* S = RedundantStorage_GetStatistics();
  EXPECT_EQ(S->Starts, 1);
  EXPECT_EQ(S->Block1LoadFailures, 1);
  EXPECT_EQ(S->Block1Fallbacks, 1);
  EXPECT_EQ(S->Block2LoadFailures, 1);
  EXPECT_EQ(S->Block2Fallbacks, 1);
  EXPECT_EQ(S->Block1SaveRequests, 1);
  EXPECT_EQ(S->Block2SaveRequests, 1);
  Seconds(6);
  EXPECT_EQ(Boot(), 0);
  EXPECT_EQ(S->Starts, 2);
  EXPECT_EQ(S->Block1Fallbacks, 1);
  EXPECT_EQ(S->Marker, 0);
  // A record that fails its CRC starts over.
  Seconds(6);
  storagespy::Area(0)[3] ^= 1;
  storagespy::Area(0)[Area0 / 2 + 3] ^= 1;
  Boot();
  EXPECT_EQ(S->Starts, 1);
  EXPECT_EQ(S->Block1Fallbacks, 0);
}

TEST_F(PersistenceTest, SaveCountdowns) {
  SaveA();
  uint32_t Started = State->Block1WritesStarted;
  // Two requests three seconds apart: one write, four seconds after the second.
  RedundantStorage_RequestWriteStorageSM(State.get(), 1, 0);
  Seconds(3);
  RedundantStorage_RequestWriteStorageSM(State.get(), 1, 0);
  Seconds(4);
  EXPECT_EQ(State->Block1WritesStarted, Started);
  Seconds(1);
  EXPECT_EQ(State->Block1WritesStarted, Started + 1);
  Seconds(10);
  EXPECT_EQ(State->Block1WritesStarted, Started + 1);
  // Block 2: five seconds after its request, with the statistics and a verify.
  uint32_t Started2 = State->Block2WritesStarted;
  uint32_t Statistics = State->StatisticsWritesStarted;
  RedundantStorage_RequestWriteStorageSM(State.get(), 0, 1);
  Seconds(4);
  EXPECT_EQ(State->Block2WritesStarted, Started2);
  Seconds(1);
  EXPECT_EQ(State->Block2WritesStarted, Started2 + 1);
  EXPECT_EQ(State->StatisticsWritesStarted, Statistics + 1);
  EXPECT_EQ(State->Flags & (REDS_VERIFY_BLOCK1 | REDS_VERIFY_BLOCK2), 0u);  // verified
}

// A setting changed every 2 seconds for a minute, and the power cut then:
// every change older than the bound (and the write that takes it) is in
// storage, for the settings and for the counters alike.
TEST_F(PersistenceTest, AStreamOfChangesCannotKeepAnEarlierOneOutOfStorage) {
  const struct {
    const char* Case;
    uint8_t* Byte;
    int32_t Block1, Block2;
  } Cases[] = {
      {"settings block 1", ValueStoreBlock1 + 100, 1, 0},
      {"the counters' block 2", ValueStoreBlock2 + 100, 0, 1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    SetUp();
    SaveA();
    *Case.Byte = 0;
    RedundantStorage_RequestWriteStorageSM(State.get(), Case.Block1, Case.Block2);
    Seconds(6);
    constexpr int32_t Run = 60;
    for (int32_t Second = 1; Second <= Run; ++Second) {
      if (Second % 2 == 0) {
        *Case.Byte = static_cast<uint8_t>(Second);
        RedundantStorage_RequestWriteStorageSM(State.get(), Case.Block1, Case.Block2);
      }
      Seconds(1);
    }
    // The power cut: what the next start finds.
    EXPECT_EQ(Boot(), 0);
    const int32_t Kept = *Case.Byte;
    EXPECT_GT(Kept, 0) << "a change of the stream was stored";
    EXPECT_LE(Run - Kept, REDS_SAVE_DELAY_BOUND + 2) << "the change kept is at most the bound old";
  }
}

TEST_F(PersistenceTest, Block2IsWrittenEvery3601Seconds) {
  EXPECT_EQ(Boot(), 0x11);
  uint32_t Started = State->Block2WritesStarted;
  std::vector<int32_t> At;
  for (int32_t Second = 1; Second <= 7300; ++Second) {
    Seconds(1);
    if (State->Block2WritesStarted != Started) {
      At.push_back(Second);
      Started = State->Block2WritesStarted;
    }
  }
  EXPECT_EQ(At, (std::vector<int32_t>{5, 3606, 7207}));
}

TEST_F(PersistenceTest, ChangeDuringAWriteSavesAgain) {
  SaveA();
  uint32_t Started = State->Block1WritesStarted;
  RedundantStorage_RequestWriteStorageSM(State.get(), 1, 0);
  for (int i = 0; i < 5; ++i) RedundantStorage_TickSM(State.get());
  ASSERT_TRUE(State->Flags & REDS_WRITE_BLOCK1);
  for (int i = 0; i < 20; ++i) RedundantStorage_ProcessSM(State.get());
  ASSERT_EQ(State->Job, REDS_JOB_WRITE);
  ValueStoreBlock1[3] ^= 1;  // a change arrives, marked as the value store does
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
  RedundantStorage_RunToCompletion(State.get());
  EXPECT_EQ(State->SaveCountdown1, 5);
  Seconds(5);
  EXPECT_EQ(State->Block1WritesStarted, Started + 2);
  Bytes Now = storagetest::Block1();
  EXPECT_EQ(Boot(), 0);
  EXPECT_EQ(storagetest::Block1(), Now);
}

TEST_F(PersistenceTest, RamCheckReloadsAWrongBlockOnce) {
  SaveA();
  // A value byte changed behind the storage's back.
  ValueStoreBlock1[2] ^= 1;
  Seconds(20);
  EXPECT_EQ(State->RamCheckFailures1, 20);
  EXPECT_EQ(ValueStoreBlock1[2], A1[2] ^ 1);
  Seconds(1);
  EXPECT_EQ(storagetest::Block1(), A1);
  Seconds(1);
  EXPECT_EQ(State->RamCheckFailures1, 0);
  EXPECT_EQ(RedundantStorage_GetStatistics()->Block1RamCheckFailures, 21);
  // A wrong version word is not repaired by the reload: one reload, then the
  // counter stays at -1.
  uint32_t Reads = static_cast<uint32_t>(storagespy::Reads());
  ValueStoreBlock2[0] ^= 1;
  Seconds(21);
  EXPECT_EQ(State->RamCheckFailures2, -1);
  uint32_t AfterReload = static_cast<uint32_t>(storagespy::Reads());
  EXPECT_GT(AfterReload, Reads);
  Seconds(30);
  EXPECT_EQ(State->RamCheckFailures2, -1);
  EXPECT_EQ(static_cast<uint32_t>(storagespy::Reads()), AfterReload);
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 0, 1);
  Seconds(2);
  EXPECT_EQ(State->RamCheckFailures2, 0);
}

TEST_F(PersistenceTest, RequestsSetTheirBits) {
  State = storagetest::MainState();
  RedundantStorage_InitState(State.get());
  EXPECT_EQ(RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 1), 0);
  EXPECT_EQ(State->Flags, REDS_UPDATE_RAM_BLOCK1 | REDS_UPDATE_RAM_BLOCK2);
  State->Flags = 0;
  EXPECT_EQ(RedundantStorage_RequestWriteStorageSM(State.get(), 0, 1), 0);
  EXPECT_EQ(State->Flags, REDS_UPDATE_RAM_BLOCK2 | REDS_SAVE_BLOCK2);
  EXPECT_EQ(RedundantStorage_GetStatistics()->Block2SaveRequests, 1);
  EXPECT_EQ(RedundantStorage_RequestWriteStorageSM(nullptr, 1, 1), ZVM_ERROR_NULL);
}

}  // namespace
