// Storage faults: saves asked for by the host report success only when every
// target is written and verified in both copies, an area that could not be
// read is never overwritten with defaults, damaged copies are rebuilt, the
// copies of one save hold one moment of data, and the user is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "storage/redundant_storage.h"
#include "storage/storage_spy.h"
#include "storage/storage_test_support.h"
#include "util/bytes.h"
#include "util/crc.h"
#include "values/settings.h"
#include "values/value_store.h"

namespace {

using namespace storagetest;
using fakehost::components::SetStorageFault;
using fakehost::components::StorageFault;

constexpr uint32_t StatisticsMirror = Area0 / 2;
constexpr uint32_t Block2RawBytes = 11 * T;

class StorageFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storagespy::Reset(Area0, Area1);
    ResetValueStore();
    EXPECT_EQ(BootAndSaveNewValues(State, 7), 0x11);
    One = Block1();
    Two = Block2();
    fakehost::TakeOutput();
  }

  // Asks for a save and runs the state machine until the storage is idle.
  RedsSaveStatus Save(uint8_t Targets = REDS_ALL_TARGETS, bool OnlyChanged = false) {
    Number = RedundantStorage_RequestSaveNow(State.get(), Targets, OnlyChanged);
    RedundantStorage_RunToCompletion(State.get());
    for (int i = 0; i < 10; ++i) RedundantStorage_RunToCompletion(State.get());
    RedsSaveStatus Status{};
    RedundantStorage_GetSaveStatus(State.get(), &Status);
    return Status;
  }

  std::unique_ptr<RedsState> State;
  Bytes One;
  Bytes Two;
  uint32_t Number = 0;
};

Bytes Range(int32_t Area, uint32_t From, uint32_t Count) {
  const Bytes& A = storagespy::Area(Area);
  return Bytes(A.begin() + From, A.begin() + From + Count);
}

// A value of block 2 written raw and reported quietly, as the host's set does.
void ChangeBlock2Quietly(RedsState* State, uint8_t Seed) {
  ValueStoreBlock2[4] = Seed;
  RedundantStorage_RequestUpdateDataInRamSM(State, 0, 1);
}

// Fault 1: a block-2 change from the host is saved when the host asks, and a
// stop saves what changed (block 2) and nothing else.
TEST_F(StorageFaultTest, Block2ChangedByTheHostIsSavedAndLoaded) {
  ChangeBlock2Quietly(State.get(), 0x66);
  RedsSaveStatus Status = Save();
  Bytes Changed = Block2();
  EXPECT_EQ(Status.Done, Number);
  EXPECT_NE(Status.Failed, Number);
  EXPECT_EQ(Boot(State), 0);
  EXPECT_EQ(Block2(), Changed);

  // The stop: only block 2 changed, so only block 2 (and nothing of block 1) is written.
  Seconds(State.get(), 8);
  ChangeBlock2Quietly(State.get(), 0x67);
  storagespy::WriteLog().clear();
  Status = Save(REDS_ALL_TARGETS, true);
  Changed = Block2();
  EXPECT_EQ(Status.Done, Number);
  ASSERT_FALSE(storagespy::WriteLog().empty());
  for (auto [Area, Position] : storagespy::WriteLog()) {
    EXPECT_TRUE(Area == 0 || Position >= Block2Base) << Area << ":" << Position;
  }
  EXPECT_EQ(Boot(State), 0);
  EXPECT_EQ(Block2(), Changed);
  // Nothing changed since: a stop writes nothing and is done at once.
  Seconds(State.get(), 8);
  storagespy::WriteLog().clear();
  EXPECT_EQ(Save(REDS_TARGET_BIT_BLOCK1 | REDS_TARGET_BIT_BLOCK2, true).Done, Number);
  EXPECT_TRUE(storagespy::WriteLog().empty());
}

// The host tells a save under way from one asked for and not begun: Writing
// only while the write runs, Busy from the request to the write's end.
TEST_F(StorageFaultTest, TheStatusTellsAWriteUnderWay) {
  RedsSaveStatus Status{};
  Seconds(State.get(), 8);
  RedundantStorage_GetSaveStatus(State.get(), &Status);
  EXPECT_EQ(Status.Writing, 0);
  Number = RedundantStorage_RequestSaveNow(State.get(), REDS_ALL_TARGETS, false);
  RedundantStorage_GetSaveStatus(State.get(), &Status);
  EXPECT_EQ(Status.Busy, 1);
  EXPECT_EQ(Status.Writing, 0);
  bool SeenWriting = false;
  for (int Step = 0; Step < 100000 && RedundantStorage_ProcessSM(State.get()) == 1; ++Step) {
    RedundantStorage_GetSaveStatus(State.get(), &Status);
    SeenWriting |= Status.Writing == 1;
  }
  for (int i = 0; i < 10; ++i) RedundantStorage_RunToCompletion(State.get());
  RedundantStorage_GetSaveStatus(State.get(), &Status);
  EXPECT_TRUE(SeenWriting);
  EXPECT_EQ(Status.Done, Number);
  EXPECT_EQ(Status.Writing, 0);
}

// What an end now would lose, as the counts of the settings' changes tell it
// without the controller: every change counted as it is made, the count a
// write took with its data, and the count known on the disk.
TEST_F(StorageFaultTest, TheChangeCountsFollowEachChangeToTheDisk) {
  Settings_SettleStartChanges();
  auto Counts = [](int32_t Block) { return Settings_GetChangeCounts(Block); };
  auto Change1 = [](uint8_t Seed) {
    ValueStoreBlock1[600] = Seed;
    Settings_MarkChanged(&ValueStoreBlock1[600], 1, 0);
  };
  uint32_t Start = Counts(1).Made;
  EXPECT_EQ(Counts(1).Saved, Start);
  EXPECT_EQ(Counts(1).AtStart, Start);

  // A change: counted, not begun.
  Change1(0x11);
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
  EXPECT_EQ(Counts(1).Made, Start + 1);
  EXPECT_EQ(Counts(1).Begun, Start);
  EXPECT_EQ(Counts(1).Saved, Start);

  // Its save: the write takes the count with its data; saved once the copies are synced. A change
  // made while the write runs is not in it.
  Number = RedundantStorage_RequestSaveNow(State.get(), REDS_ALL_TARGETS, false);
  RedsSaveStatus Status{};
  int Steps = 0;
  for (; Steps < 100000 && Counts(1).Begun == Start; ++Steps) RedundantStorage_ProcessSM(State.get());
  EXPECT_EQ(Counts(1).Begun, Start + 1);
  EXPECT_EQ(Counts(1).Saved, Start);
  Change1(0x12);
  RedundantStorage_RunToCompletion(State.get());
  for (int i = 0; i < 10; ++i) RedundantStorage_RunToCompletion(State.get());
  RedundantStorage_GetSaveStatus(State.get(), &Status);
  EXPECT_EQ(Status.Done, Number);
  EXPECT_EQ(Counts(1).Saved, Start + 1);
  EXPECT_EQ(Counts(1).Made, Start + 2);

  // A write that fails took the change: it may be on the disk, and is not counted saved.
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
  SetStorageFault(1, StorageFault::WriteError);
  EXPECT_EQ(Save().Failed, Number);
  SetStorageFault(1, StorageFault::None);
  EXPECT_EQ(Counts(1).Begun, Start + 2);
  EXPECT_EQ(Counts(1).Saved, Start + 1);
  EXPECT_EQ(Save().Done, Number);
  EXPECT_EQ(Counts(1).Saved, Start + 2);

  // A change taken back before the save: the save of what changed finds the disk's data, which
  // hold it.
  Change1(0x13);
  Change1(0x12);
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
  storagespy::WriteLog().clear();
  EXPECT_EQ(Save(REDS_TARGET_BIT_BLOCK1 | REDS_TARGET_BIT_BLOCK2, true).Done, Number);
  EXPECT_TRUE(storagespy::WriteLog().empty());
  EXPECT_EQ(Counts(1).Saved, Start + 4);
  EXPECT_EQ(Counts(1).Made, Start + 4);

  // Block 2: the controller's counters, reported quietly, are no change of the settings; the
  // host's raw write of one is, and so is a change that asks for its save.
  uint32_t Start2 = Counts(2).Made;
  ValueStoreBlock2[4] = 0x77;
  Settings_MarkChanged(&ValueStoreBlock2[4], 1, 1);
  EXPECT_EQ(Counts(2).Made, Start2);
  Settings_CountChange(&ValueStoreBlock2[4]);
  EXPECT_EQ(Counts(2).Made, Start2 + 1);
  Settings_MarkChanged(&ValueStoreBlock2[4], 1, 0);
  EXPECT_EQ(Counts(2).Made, Start2 + 2);
  // Of block 1 a quiet change counts too: it is a setting all the same.
  Settings_MarkChanged(&ValueStoreBlock1[600], 1, 1);
  EXPECT_EQ(Counts(1).Made, Start + 5);
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 1);
  EXPECT_EQ(Save().Done, Number);
  EXPECT_EQ(Counts(1).Saved, Start + 5);
  EXPECT_EQ(Counts(2).Saved, Start2 + 2);
  // What the start changed is its own.
  Change1(0x14);
  Settings_SettleStartChanges();
  EXPECT_EQ(Counts(1).AtStart, Start + 6);
  EXPECT_EQ(Counts(1).Saved, Start + 6);
}

// A write whose syncs the host held in memory (a command line's, until it went through) is begun,
// not saved: its count rises only once a sync after the hold returns with no failed sync of the
// area meanwhile. A hold that ended with a failure leaves the block to be written again, and the
// storage writes it at once; a save of what changed does not pass over a block held in memory.
TEST_F(StorageFaultTest, AWriteHeldInTheHostsMemoryIsSavedOnlyOnceTheDiskHasIt) {
  Settings_SettleStartChanges();
  auto Counts = [](int32_t Block) { return Settings_GetChangeCounts(Block); };
  auto Block1Writes = [] {
    int Count = 0;
    for (auto [Area, Position] : storagespy::WriteLog()) Count += Area == 1 && Position < Block2Base ? 1 : 0;
    return Count;
  };
  uint8_t Seed = 0x21;
  for (bool Fails : {false, true}) {
    SCOPED_TRACE(Fails ? "the hold ends with a failure" : "the hold ends well");
    ValueStoreBlock1[600] = Seed++;
    Settings_MarkChanged(&ValueStoreBlock1[600], 1, 0);
    RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
    uint32_t Made = Counts(1).Made;
    uint32_t Before = Counts(1).Saved;
    SetStorageFault(1, StorageFault::SyncHeld);
    // The save is done as far as the storage goes: written, read back and verified in memory.
    EXPECT_EQ(Save().Done, Number);
    EXPECT_EQ(Counts(1).Begun, Made);
    EXPECT_EQ(Counts(1).Saved, Before);
    // Still held a second later; and a save of what changed writes the block again.
    Seconds(State.get(), 1);
    EXPECT_EQ(Counts(1).Saved, Before);
    storagespy::WriteLog().clear();
    EXPECT_EQ(Save(REDS_TARGET_BIT_BLOCK1, true).Done, Number);
    EXPECT_GT(Block1Writes(), 0);
    EXPECT_EQ(Counts(1).Saved, Before);

    // The hold ends: the host lets the writes out (here they are in the area already), well or not.
    SetStorageFault(1, StorageFault::None);
    if (Fails) fakehost::components::CountFailedSync(1);
    storagespy::WriteLog().clear();
    RedundantStorage_TickSM(State.get());
    RedundantStorage_ProcessSM(State.get());
    if (Fails) {
      // Not saved: the look at the hold asked for the block's write, which has not run yet.
      EXPECT_EQ(Counts(1).Saved, Before);
      EXPECT_EQ(Block1Writes(), 0);
    } else {
      EXPECT_EQ(Counts(1).Saved, Made);
    }
    for (int i = 0; i < 10; ++i) RedundantStorage_RunToCompletion(State.get());
    EXPECT_EQ(Counts(1).Saved, Made);
    EXPECT_EQ(Block1Writes() > 0, Fails);
    // Both copies whole on the disk again: a save of what changed writes nothing more.
    storagespy::WriteLog().clear();
    EXPECT_EQ(Save(REDS_TARGET_BIT_BLOCK1, true).Done, Number);
    EXPECT_EQ(Block1Writes(), 0);
  }
}

// The controller's own change of a settings byte (its firmware signature in a new data directory)
// is counted, but as no one's: someone's last change stays where it was.
TEST_F(StorageFaultTest, TheControllersOwnChangeIsNoOnesChange) {
  Settings_SettleStartChanges();
  auto Counts = [](int32_t Block) { return Settings_GetChangeCounts(Block); };
  uint32_t Start = Counts(1).Made;
  EXPECT_EQ(Counts(1).Someone, Start);
  ValueStoreBlock1[600] = 0x31;
  Settings_MarkChanged(&ValueStoreBlock1[600], 1, SETTINGS_QUIET_OWN);
  EXPECT_EQ(Counts(1).Made, Start + 1);
  EXPECT_EQ(Counts(1).Someone, Start);
  // Quiet all the same: no save is asked for.
  EXPECT_EQ(Counts(1).Begun, Start);
  ValueStoreBlock1[601] = 0x32;
  Settings_MarkChanged(&ValueStoreBlock1[601], 1, 1);
  EXPECT_EQ(Counts(1).Someone, Start + 2);
  Settings_CountChange(&ValueStoreBlock1[602]);
  EXPECT_EQ(Counts(1).Someone, Start + 3);
  Settings_MarkChanged(&ValueStoreBlock1[600], 1, SETTINGS_QUIET_OWN);
  EXPECT_EQ(Counts(1).Made, Start + 4);
  EXPECT_EQ(Counts(1).Someone, Start + 3);
  // The start's changes are its own: someone's count starts there.
  Settings_SettleStartChanges();
  EXPECT_EQ(Counts(1).Someone, Start + 4);
}

// Fault 2 and the fault kinds of a device: a save that cannot reach both
// copies of area 1 fails, however well area 0 takes its statistics.
TEST_F(StorageFaultTest, ASaveFailsWhenArea1CannotBeWritten) {
  struct Case {
    const char* Name;
    StorageFault Fault;
    uint32_t FullAt;
    int32_t Kind;
  };
  const Case Cases[] = {
      {"write error", StorageFault::WriteError, 0, REDS_FAULT_WRITE},
      {"write silently lost", StorageFault::WriteLost, 0, REDS_FAULT_WRITE},
      {"full in the mirror of block 2", StorageFault::Full, Block2Base + Mirror + 5 * T, REDS_FAULT_WRITE},
  };
  for (const Case& C : Cases) {
    ChangeBlock2Quietly(State.get(), static_cast<uint8_t>(C.Kind + 1));
    SetStorageFault(1, C.Fault, C.FullAt);
    RedsSaveStatus Status = Save();
    EXPECT_EQ(Status.Failed, Number) << C.Name;
    EXPECT_NE(Status.Done, Number) << C.Name;
    EXPECT_EQ(Status.FaultArea, 1) << C.Name;
    EXPECT_EQ(Status.FaultKind, C.Kind) << C.Name;
    SetStorageFault(1, StorageFault::None);
    // The fault over, the next save works and rebuilds what it left.
    EXPECT_EQ(Save().Done, Number) << C.Name;
  }
  // Area 0 failing is told, but the settings were saved: the save is done.
  fakehost::TakeOutput();
  SetStorageFault(0, StorageFault::WriteError);
  RedsSaveStatus Status = Save();
  EXPECT_EQ(Status.Done, Number);
  EXPECT_NE(fakehost::TakeOutput().find("copy of the storage statistics could not be written"), std::string::npos);
  SetStorageFault(0, StorageFault::None);
}

// Faults 3 and 4: an area that cannot be read at start-up runs on defaults,
// says so, and is never written in that run, even once it could be.
TEST_F(StorageFaultTest, AnUnreadableAreaIsNeverOverwrittenWithDefaults) {
  Bytes Area1Before = storagespy::Area(1);
  SetStorageFault(1, StorageFault::ReadError);
  EXPECT_NE(Boot(State), 0);
  std::string Told = fakehost::TakeOutput();
  EXPECT_NE(Told.find("Storage: area 1 cannot be read; settings block 1 runs on its defaults"), std::string::npos)
      << Told;
  EXPECT_NE(Told.find("settings block 2 runs on its defaults"), std::string::npos) << Told;
  RedsSaveStatus Status{};
  RedundantStorage_GetSaveStatus(State.get(), &Status);
  EXPECT_EQ(Status.Guarded, REDS_TARGET_BIT_BLOCK1 | REDS_TARGET_BIT_BLOCK2);
  // The area comes back while the controller runs on the defaults.
  SetStorageFault(1, StorageFault::None);
  Seconds(State.get(), 10);
  ChangeBlock2Quietly(State.get(), 0x11);
  RedundantStorage_RequestWriteStorageSM(State.get(), 1, 1);
  Seconds(State.get(), REDS_VERIFY_INTERVAL + 10);
  Status = Save();
  EXPECT_EQ(Status.Failed, Number);
  EXPECT_EQ(Status.FaultKind, REDS_FAULT_NOT_READ);
  EXPECT_EQ(Status.FaultArea, 1);
  EXPECT_TRUE(storagespy::Area(1) == Area1Before) << "area 1 was written";
  // The next start reads the settings that were there.
  EXPECT_EQ(Boot(State), 0);
  EXPECT_EQ(Block1(), One);
  EXPECT_EQ(Block2(), Two);
}

TEST_F(StorageFaultTest, AnUnreadableArea0KeepsItsStatistics) {
  Bytes Area0Before = storagespy::Area(0);
  SetStorageFault(0, StorageFault::ReadError);
  EXPECT_EQ(Boot(State), 0);
  EXPECT_NE(fakehost::TakeOutput().find("Storage: area 0 cannot be read"), std::string::npos);
  SetStorageFault(0, StorageFault::None);
  Seconds(State.get(), 10);
  // The settings are saved; the statistics stay as they were.
  EXPECT_EQ(Save().Done, Number);
  EXPECT_TRUE(storagespy::Area(0) == Area0Before) << "area 0 was written";
}

// Fault 5: both raw copies bad in one block, the block restored from its
// keyed image and saved while its counters change on every step: the copies
// of the save are one moment, equal, and each matches its CRC.
TEST_F(StorageFaultTest, CopiesOfASaveHoldOneMomentOfChangingData) {
  for (uint32_t Copy : {0u, Mirror}) storagespy::Area(1)[Block2Base + Copy + 0 * T + 4] ^= 0x01;
  EXPECT_EQ(Boot(State), 0);
  EXPECT_NE(fakehost::TakeOutput().find("settings block 2 was taken from its keyed image"), std::string::npos);
  Number = RedundantStorage_RequestSaveNow(State.get(), REDS_TARGET_BIT_BLOCK2, false);
  uint8_t Counter = 10;
  for (int Step = 0; Step < 2000; ++Step) {
    ChangeBlock2Quietly(State.get(), Counter++);
    if (RedundantStorage_ProcessSM(State.get()) == 0) break;
  }
  RedsSaveStatus Status{};
  RedundantStorage_GetSaveStatus(State.get(), &Status);
  EXPECT_EQ(Status.Done, Number);
  EXPECT_EQ(Range(1, Block2Base, Block2RawBytes), Range(1, Block2Base + Mirror, Block2RawBytes));
  EXPECT_EQ(Range(1, Block2Base + Slot, 2 * T), Range(1, Block2Base + Mirror + Slot, 2 * T));
  // Each copy alone loads.
  Bytes Primary = Range(1, Block2Base, Block2RawBytes);
  std::fill_n(storagespy::Area(1).begin() + Block2Base + Mirror, Block2RawBytes, 0);
  EXPECT_EQ(Boot(State), 0);
  std::copy(Primary.begin(), Primary.end(), storagespy::Area(1).begin() + Block2Base + Mirror);
  std::fill_n(storagespy::Area(1).begin() + Block2Base, Block2RawBytes, 0);
  EXPECT_EQ(Boot(State), 0);
}

// Fault 6: damaged copies of either block and of the statistics are
// rebuilt by the next save, byte for byte like their other copy; a copy that
// goes bad while the controller runs is found and rebuilt by the periodic check.
TEST_F(StorageFaultTest, DamagedCopiesAreRebuilt) {
  storagespy::Area(1)[Block2Base + 3 * T + 9] ^= 0x40;
  storagespy::Area(1)[Block2Base + Mirror + 7 * T + 9] ^= 0x40;
  storagespy::Area(1)[Mirror + 20 * T + 9] ^= 0x40;
  storagespy::Area(0)[StatisticsMirror + 3] ^= 0x40;
  EXPECT_EQ(Save().Done, Number);
  EXPECT_EQ(Range(1, Block2Base, Block2RawBytes), Range(1, Block2Base + Mirror, Block2RawBytes));
  EXPECT_EQ(Range(1, 0, 64 * T), Range(1, Mirror, 64 * T));
  EXPECT_EQ(Range(0, 0, T), Range(0, StatisticsMirror, T));

  Seconds(State.get(), 8);
  fakehost::TakeOutput();
  storagespy::Area(1)[Block2Base + Mirror + 2 * T + 9] ^= 0x02;
  Seconds(State.get(), REDS_VERIFY_INTERVAL);
  EXPECT_NE(fakehost::TakeOutput().find("the mirror copy of settings block 2 does not read back whole"),
            std::string::npos);
  EXPECT_EQ(Range(1, Block2Base, Block2RawBytes), Range(1, Block2Base + Mirror, Block2RawBytes));

  // Both copies at once: written again from the settings in memory.
  storagespy::Area(1)[Block2Base + 4 * T + 9] ^= 0x02;
  storagespy::Area(1)[Block2Base + Mirror + 4 * T + 9] ^= 0x02;
  Seconds(State.get(), REDS_VERIFY_INTERVAL);
  EXPECT_NE(fakehost::TakeOutput().find("both copies of settings block 2 do not read back whole"), std::string::npos);
  EXPECT_EQ(Range(1, Block2Base, Block2RawBytes), Range(1, Block2Base + Mirror, Block2RawBytes));
}

// Fault 7: the user is told, once per fault, and what happens now.
TEST_F(StorageFaultTest, FaultsAreToldOnce) {
  storagespy::Area(1)[5 * T + 9] ^= 0x40;
  EXPECT_EQ(Boot(State), 0);
  EXPECT_NE(fakehost::TakeOutput().find("Storage: area 1: the primary copy of settings block 1 is damaged or holds "
                                        "an older save; the block was read from the other, and both are saved anew."),
            std::string::npos);
  Seconds(State.get(), 8);
  EXPECT_EQ(Range(1, 0, 64 * T), Range(1, Mirror, 64 * T));

  // An area that was never written is a new data directory, told as such;
  // one that holds something else has lost its blocks.
  storagespy::Reset(Area0, Area1);
  EXPECT_EQ(Boot(State), 0x11);
  std::string Fresh = fakehost::TakeOutput();
  EXPECT_NE(Fresh.find("Storage: a new data directory: the controller starts on its defaults"), std::string::npos)
      << Fresh;
  EXPECT_EQ(Fresh.find("not found whole"), std::string::npos) << Fresh;
  storagespy::Reset(Area0, Area1);
  std::fill(storagespy::Area(1).begin(), storagespy::Area(1).end(), uint8_t{0});
  EXPECT_EQ(Boot(State), 0x11);
  EXPECT_NE(fakehost::TakeOutput().find("settings block 1 was not found whole in area 1"), std::string::npos);

  Seconds(State.get(), 8);
  SetStorageFault(1, StorageFault::WriteError);
  Save();
  Save();
  std::string Told = fakehost::TakeOutput();
  const std::string Line = "Storage: area 1: the primary copy of settings block 1 could not be written";
  size_t First = Told.find(Line);
  EXPECT_NE(First, std::string::npos) << Told;
  EXPECT_EQ(Told.find("settings block 1 could not be written", First + Line.size()), std::string::npos) << Told;
}

// A failing flush: every write reaches the area but reports an error. The
// save fails and ends with the copy it began; the other copy keeps the last
// save, so the next start finds every saved value. A stop during the fault
// (a save of what changed) does the same.
TEST_F(StorageFaultTest, FailingFlushesKeepTheLastSave) {
  for (bool Stop : {false, true}) {
    ChangeBlock2Quietly(State.get(), Stop ? 0x31 : 0x30);
    ValueStoreBlock1[600] ^= 0x01;
    RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
    SetStorageFault(1, StorageFault::FlushError);
    RedsSaveStatus Status = Save(REDS_ALL_TARGETS, Stop);
    EXPECT_EQ(Status.Failed, Number) << Stop;
    EXPECT_EQ(Status.FaultKind, REDS_FAULT_WRITE) << Stop;
    SetStorageFault(1, StorageFault::None);
    EXPECT_EQ(Boot(State), 0) << Stop;
    EXPECT_EQ(Block1(), One) << Stop;
    EXPECT_EQ(Block2(), Two) << Stop;
  }
  // The fault over, a save rebuilds the torn copies.
  EXPECT_EQ(Save().Done, Number);
  EXPECT_EQ(Boot(State), 0);
  EXPECT_EQ(Block1(), One);
  EXPECT_EQ(Range(1, 0, 64 * T), Range(1, Mirror, 64 * T));
  EXPECT_EQ(Range(1, Block2Base, Block2RawBytes), Range(1, Block2Base + Mirror, Block2RawBytes));
}

// A sync that fails is told as a write that could not be written, whatever it
// left in the area: nothing of what it was to put there (the host's write
// failed, and its file holds what the last sync left) or all of it (the
// flush failed), and it says what the other copy holds. The check that
// follows the controller's own save of block 2 calls no copy damaged that
// holds a save whole, and writes the copy left unknown again: the next start
// reads the change.
TEST_F(StorageFaultTest, AFailedSyncIsToldAsAWriteNotAsDamagedCopies) {
  struct Case {
    const char* Name;
    size_t FailingSync;  // of area 1: 0 the first copy's, 1 the second copy's
    bool Lost;           // nothing written since the last sync is in the area
    const char* Other;   // what the line says the other copy holds
  };
  const Case Cases[] = {
      {"the first copy's sync, its writes lost", 0, true, "the other copy keeps the last save"},
      {"the first copy's sync, its writes in the area", 0, false, "the other copy keeps the last save"},
      {"the second copy's sync, its writes lost", 1, true, "the other copy holds this save"},
      {"the second copy's sync, its writes in the area", 1, false, "the other copy holds this save"},
  };
  uint8_t Seed = 0x40;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    uint8_t Changed = Seed++;
    ChangeBlock2Quietly(State.get(), Changed);
    Bytes Synced = storagespy::Area(1);
    size_t Syncs = 0;
    storagespy::FailSyncs([&C, &Synced, &Syncs](int32_t Area, size_t) {
      if (Area != 1) return false;
      if (Syncs++ != C.FailingSync) {
        Synced = storagespy::Area(1);
        return false;
      }
      if (C.Lost) storagespy::Area(1) = Synced;
      return true;
    });
    RedundantStorage_RequestWriteStorageSM(State.get(), 0, 1);
    Seconds(State.get(), 8);
    storagespy::FailSyncs(nullptr);
    std::string Told = fakehost::TakeOutput();
    size_t Lines = 0;
    for (size_t At = Told.find("Storage:"); At != std::string::npos; At = Told.find("Storage:", At + 1)) ++Lines;
    EXPECT_EQ(Lines, 1u) << Told;
    EXPECT_NE(Told.find(std::string("of settings block 2 could not be written (") + C.Other + ")"), std::string::npos)
        << Told;
    EXPECT_EQ(Told.find("read back whole"), std::string::npos) << Told;
    EXPECT_EQ(Range(1, Block2Base, Block2RawBytes), Range(1, Block2Base + Mirror, Block2RawBytes));
    EXPECT_EQ(Boot(State), 0);
    EXPECT_EQ(Block2()[4], Changed);
    fakehost::TakeOutput();
  }
}

// Both copies are looked at when the controller starts: a damaged mirror is
// told and rebuilt by the first save, and of two whole copies the newer save
// is taken (a power cut between the two copies of a save).
TEST_F(StorageFaultTest, BothCopiesAreCheckedAtStartUp) {
  storagespy::Area(1)[Mirror + 5 * T + 9] ^= 0x40;
  EXPECT_EQ(Boot(State), 0);
  EXPECT_NE(fakehost::TakeOutput().find("Storage: area 1: the mirror copy of settings block 1 is damaged or holds an "
                                        "older save"),
            std::string::npos);
  EXPECT_EQ(Block1(), One);
  Seconds(State.get(), 8);
  EXPECT_EQ(Range(1, 0, 64 * T), Range(1, Mirror, 64 * T));

  Bytes OldPrimary = Range(1, 0, 64 * T);
  ValueStoreBlock1[700] ^= 0x10;
  RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 0);
  ASSERT_EQ(Save(REDS_TARGET_BIT_BLOCK1).Done, Number);
  Bytes Newer = Block1();
  // The primary copy as it was: the cut came before it was written.
  std::copy(OldPrimary.begin(), OldPrimary.end(), storagespy::Area(1).begin());
  fakehost::TakeOutput();
  EXPECT_EQ(Boot(State), 0);
  EXPECT_EQ(Block1(), Newer);
  EXPECT_NE(fakehost::TakeOutput().find("the primary copy of settings block 1 is damaged or holds an older save"),
            std::string::npos);
  Seconds(State.get(), 8);
  EXPECT_EQ(Range(1, 0, 64 * T), Range(1, Mirror, 64 * T));
  EXPECT_EQ(Boot(State), 0);
  EXPECT_EQ(Block1(), Newer);
  EXPECT_EQ(fakehost::TakeOutput().find("Storage:"), std::string::npos);
}

// The ids of the values of one keyed chunk (the data of a storage block).
std::vector<ValueId> ValuesOfChunk(uint32_t Position) {
  auto Reader = TransferState(ValueStoreBlock1, sizeof ValueStoreBlock1);
  std::memcpy(Reader->Buffer, storagespy::Area(1).data() + Position, Data);
  std::vector<ValueId> Ids;
  RedundantStorage_ListValuesInBufferKeyed(
      Reader.get(), Data, [](ValueId Id, bool, void* Context) { static_cast<std::vector<ValueId>*>(Context)->push_back(Id); },
      &Ids);
  return Ids;
}

uint32_t OffsetOf(ValueId Id) {
  return static_cast<uint32_t>(static_cast<uint8_t*>(Value_FindDescriptor(Id)->Target.Variable()) - ValueStoreBlock1);
}

// One storage block of the raw image damaged in both copies, and keyed
// chunks damaged in both copies: every value comes from a whole source (its
// raw block, else the keyed image), and those in neither fall back to their
// defaults and are named.
TEST_F(StorageFaultTest, GapsOfTheRawImageComeFromTheKeyedImage) {
  constexpr uint32_t Gap = 20;
  std::mt19937 Random(3);
  ResetValueStore();
  Bytes Defaults = Block1();
  SetBlock1(One);
  // The keyed chunk of the first value in the gap whose saved value is not
  // its default, and the first chunk (Language, Rc1_Bestueckung1).
  ValueId Lost = 0;
  uint32_t LostChunk = 0;
  uint32_t Chunks = 0;
  while (!ValuesOfChunk(Slot + Chunks * T).empty()) ++Chunks;
  for (uint32_t Chunk = 0; Chunk < Chunks && Lost == 0; ++Chunk) {
    for (ValueId Id : ValuesOfChunk(Slot + Chunk * T)) {
      uint32_t Offset = OffsetOf(Id);
      if (Offset / Data == Gap && One[Offset] != Defaults[Offset]) {
        Lost = Id;
        LostChunk = Chunk;
        break;
      }
    }
  }
  ASSERT_NE(Lost, 0);
  ASSERT_NE(LostChunk, 0u);
  std::vector<ValueId> First = ValuesOfChunk(Slot);
  ASSERT_NE(std::find(First.begin(), First.end(), Value_FindIdByName("Language")), First.end());
  for (uint32_t Copy : {0u, Mirror}) {
    storagespy::Area(1)[Copy + Gap * T + 7] ^= 0x01;
    storagespy::Area(1)[Copy + Slot + 9] ^= 0x01;
    storagespy::Area(1)[Copy + Slot + LostChunk * T + 9] ^= 0x01;
  }
  EXPECT_EQ(Boot(State), 0);
  std::string Told = fakehost::TakeOutput();
  EXPECT_NE(Told.find("Storage: area 1: parts of settings block 1 are damaged in both copies; they were taken from "
                      "its keyed image, except "),
            std::string::npos)
      << Told;
  EXPECT_NE(Told.find(Value_GetName(Lost)), std::string::npos) << Told;
  Bytes Loaded = Block1();
  // Outside the gap every byte is the saved one (but the CRC slot).
  for (uint32_t i = 0; i < 15180; ++i) {
    if (i / Data != Gap) {
      ASSERT_EQ(Loaded[i], One[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(Loaded[OffsetOf(Value_FindIdByName("Language"))], One[OffsetOf(Value_FindIdByName("Language"))]);
  EXPECT_EQ(Loaded[OffsetOf(Value_FindIdByName("Rc1_Bestueckung1"))], One[OffsetOf(Value_FindIdByName("Rc1_Bestueckung1"))]);
  EXPECT_EQ(Loaded[OffsetOf(Lost)], Defaults[OffsetOf(Lost)]);
  // In the gap, the values of the keyed chunks that read well are the saved ones.
  for (uint32_t Chunk = 1; Chunk < Chunks; ++Chunk) {
    if (Chunk == LostChunk) continue;
    for (ValueId Id : ValuesOfChunk(Slot + Chunk * T)) {
      uint32_t Offset = OffsetOf(Id);
      if (Offset / Data == Gap) {
        EXPECT_EQ(Loaded[Offset], One[Offset]) << Value_GetName(Id);
      }
    }
  }
  // Saved anew: the next start finds the block whole, as loaded.
  Seconds(State.get(), 8);
  EXPECT_EQ(Boot(State), 0);
  Bytes Now = Block1();
  EXPECT_TRUE(std::equal(Now.begin(), Now.begin() + 15180, Loaded.begin()));
  EXPECT_EQ(fakehost::TakeOutput().find("Storage:"), std::string::npos);
}

// The bytes of a value of block 1: where they begin and how many.
struct ValueBytes {
  ValueId Id;
  uint32_t Offset;
  uint32_t Size;
};

std::vector<ValueBytes> ValuesOfBlock1() {
  std::vector<ValueBytes> Out;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    if (D == nullptr || ValueStore_GetBlock(D->Target.Variable()) != 1) continue;
    uint32_t Size =
        ValueType_IsByteBlock(D->Type) ? ValueType_ByteBlockLength(D->Type) : Settings_GetValueSize(D->Type);
    if (Size > 0) Out.push_back({Id, OffsetOf(Id), Size});
  }
  return Out;
}

// Gives a storage block of area 1 checks that fit its data again.
void Reseal(uint32_t Position) {
  uint8_t* Block = storagespy::Area(1).data() + Position;
  Zvm_Bytes_StoreU32LE(Block + Data + 4, Zvm_Crc32_Calculate(Block, Data));
  Zvm_Bytes_StoreU32LE(Block + Data + 12, Zvm_Crc32_Calculate(Block + Data, 12));
}

// A raw image with a gap is put together from both copies and its keyed
// image, and nothing of it is mixed: a storage block that reads good in
// both copies but with other bytes in each is taken from neither (nothing
// tells which is right), and a byte block that reaches into the gap comes
// whole from the keyed image, not half from the storage block before.
TEST_F(StorageFaultTest, AnImagePutTogetherMixesNothing) {
  std::vector<ValueBytes> Values = ValuesOfBlock1();
  // A byte block across the edge of two storage blocks: the gap is the second.
  auto Across = std::find_if(Values.begin(), Values.end(), [](const ValueBytes& V) {
    return V.Size > 2 && V.Offset / Data != (V.Offset + V.Size - 1) / Data;
  });
  ASSERT_NE(Across, Values.end());
  const uint32_t Gap = (Across->Offset + Across->Size - 1) / Data;
  const uint32_t Disagree = Gap + 2;
  for (uint32_t Copy : {0u, Mirror}) storagespy::Area(1)[Copy + Gap * T + 7] ^= 0x01;
  // Other bytes, with the checks made to fit, in the primary copy only.
  for (uint32_t i = 0; i < Data; ++i) storagespy::Area(1)[Disagree * T + i] ^= 0x5A;
  Reseal(Disagree * T);
  EXPECT_EQ(Boot(State), 0);
  std::string Told = fakehost::TakeOutput();
  EXPECT_NE(Told.find("Storage: area 1: parts of settings block 1 are damaged in both copies; they were taken from "
                      "its keyed image, and the block is saved anew."),
            std::string::npos)
      << Told;
  Bytes Loaded = Block1();
  for (const ValueBytes& V : Values) {
    EXPECT_TRUE(std::equal(Loaded.begin() + V.Offset, Loaded.begin() + V.Offset + V.Size, One.begin() + V.Offset))
        << Value_GetName(V.Id) << " at " << V.Offset;
  }
}

}  // namespace
