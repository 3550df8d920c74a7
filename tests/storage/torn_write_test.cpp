// Power failures during saves. Every storage write of a save is recorded;
// for every write and several cut points inside it the areas are rebuilt as
// a power failure would leave them (the writes before complete, this one cut
// short, none after), the controller starts again, and each settings block
// must hold exactly the settings before or after the save: never a mix,
// never the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "fakehost/fake_host.h"
#include "storage/test_support.h"
#include "values/value_store.h"
#include "storage/storage_spy.h"
#include "storage/redundant_storage.h"
#include "storage/storage_test_support.h"

namespace {

using namespace storagetest;

struct Write {
  int32_t Area;
  uint32_t Position;
  Bytes Old;
  Bytes New;
};

struct Settings {
  Bytes One;
  Bytes Two;
  bool operator==(const Settings&) const = default;
};

Settings Current() { return {Block1(), Block2()}; }

const uint32_t Cuts[] = {0, 1, 17, 239, 240, 255};

// Every block write since its creation with the bytes it replaced.
struct WriteRecorder {
  std::vector<Write> Writes;

  WriteRecorder() { storagespy::KeepWrittenBytes(true); }
  ~WriteRecorder() { storagespy::KeepWrittenBytes(false); }
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;

  void Take() {
    for (storagespy::Written& W : storagespy::TakeWritten()) {
      EXPECT_EQ(W.New.size(), T) << "a write of another length than a block";
      Writes.push_back({W.Area, W.Position, std::move(W.Old), std::move(W.New)});
    }
  }
};

// Runs the main cycle for some seconds one state-machine call at a time and
// records every block write with the bytes it replaced.
std::vector<Write> RecordSave(RedsState* State, int32_t Count) {
  WriteRecorder Recorder;
  for (int32_t Second = 0; Second < Count; ++Second) {
    RedundantStorage_TickSM(State);
    Zvm_Error Result;
    do {
      Result = RedundantStorage_ProcessSM(State);
      Recorder.Take();
    } while (Result == 1);
  }
  return std::move(Recorder.Writes);
}

void Patch(const Write& W, const Bytes& Source, uint32_t Count) {
  std::copy_n(Source.begin(), Count, storagespy::Area(W.Area).begin() + W.Position);
}

class TornWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storagespy::Reset(Area0, Area1);
    ResetValueStore();
    Boot(State);
    Seconds(State.get(), 6);
    A = Change(1);
  }

  // New values in both blocks, saved: the settings as saved.
  Settings Change(uint32_t Seed) {
    std::mt19937 Random(Seed);
    ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    ScrambleBlockValues(ValueStoreBlock2, sizeof ValueStoreBlock2, Random);
    RedundantStorage_RequestWriteStorageSM(State.get(), 1, 1);
    Seconds(State.get(), 6);
    return Current();
  }

  // Starts a save of new values and records its writes; the settings it saves.
  Settings RecordChange(uint32_t Seed, std::vector<Write>* Writes) {
    std::mt19937 Random(Seed);
    ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    ScrambleBlockValues(ValueStoreBlock2, sizeof ValueStoreBlock2, Random);
    RedundantStorage_RequestWriteStorageSM(State.get(), 1, 1);
    *Writes = RecordSave(State.get(), 6);
    return Current();
  }

  // Restarts on the areas as they are; the blocks must be one of the two
  // (compared where they lie: a copy per restart cost as much as the load).
  ::testing::AssertionResult RestartGives(const Settings& Before, const Settings& After) {
    int32_t Mask = Boot(State);
    if (Mask != 0) return ::testing::AssertionFailure() << "load mask " << Mask;
    auto Holds = [](const uint8_t* Block, const Bytes& Image) {
      return std::equal(Image.begin(), Image.end(), Block);
    };
    if (!Holds(ValueStoreBlock1, Before.One) && !Holds(ValueStoreBlock1, After.One)) {
      return ::testing::AssertionFailure() << "block 1 mixed";
    }
    if (!Holds(ValueStoreBlock2, Before.Two) && !Holds(ValueStoreBlock2, After.Two)) {
      return ::testing::AssertionFailure() << "block 2 mixed";
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<RedsState> State;
  Settings A;
};

TEST_F(TornWriteTest, EveryCutOfOneSave) {
  std::vector<Write> Writes;
  Settings B = RecordChange(2, &Writes);
  ASSERT_GT(Writes.size(), 200u);
  // Back to the areas before the save, then forward one write at a time.
  for (auto W = Writes.rbegin(); W != Writes.rend(); ++W) Patch(*W, W->Old, T);
  for (size_t i = 0; i < Writes.size(); ++i) {
    for (uint32_t Cut : Cuts) {
      Patch(Writes[i], Writes[i].New, Cut);
      ASSERT_TRUE(RestartGives(A, B)) << "write " << i << " at " << Writes[i].Area << ":" << Writes[i].Position
                                      << ", cut after " << Cut << " bytes";
      Patch(Writes[i], Writes[i].Old, Cut);
    }
    Patch(Writes[i], Writes[i].New, T);
  }
  ASSERT_TRUE(RestartGives(B, B));
}

TEST_F(TornWriteTest, TwoInterruptedSavesInARow) {
  std::vector<Write> First;
  Settings B = RecordChange(2, &First);
  for (auto W = First.rbegin(); W != First.rend(); ++W) Patch(*W, W->Old, T);
  int Checked = 0;
  // The areas after the first cut, kept in buffers that each sample reuses.
  Bytes Torn[2];
  for (size_t i = 0; i < First.size(); ++i) {
    const Write& W1 = First[i];
    bool Sample = i % 9 == 4;
    if (Sample) {
      uint32_t Cut1 = Cuts[(i / 9) % 6];
      Patch(W1, W1.New, Cut1);
      Torn[0] = storagespy::Area(0);
      Torn[1] = storagespy::Area(1);
      ASSERT_TRUE(RestartGives(A, B)) << "first cut: write " << i;
      Settings X = Current();
      // The next save, of other values, is cut short too.
      std::vector<Write> Second;
      Settings C = RecordChange(static_cast<uint32_t>(100 + i), &Second);
      for (auto W = Second.rbegin(); W != Second.rend(); ++W) Patch(*W, W->Old, T);
      for (size_t j = 0; j < Second.size(); ++j) {
        if (j % 5 == i % 5) {
          uint32_t Cut2 = Cuts[(i + j) % 6];
          Patch(Second[j], Second[j].New, Cut2);
          ASSERT_TRUE(RestartGives(X, C)) << "first cut: write " << i << " after " << Cut1 << " bytes; second cut: write "
                                          << j << " at " << Second[j].Area << ":" << Second[j].Position << " after "
                                          << Cut2 << " bytes";
          Patch(Second[j], Second[j].Old, Cut2);
          ++Checked;
        }
        Patch(Second[j], Second[j].New, T);
      }
      storagespy::Area(0) = Torn[0];
      storagespy::Area(1) = Torn[1];
      Patch(W1, W1.Old, Cut1);
    }
    Patch(W1, W1.New, T);
  }
  EXPECT_GT(Checked, 1000);
}

TEST_F(TornWriteTest, CutKeyedImagesLoadWholeAfterALayoutChange) {
  // A save cut short in its keyed images, then a start with another version
  // word: the blocks come from the keyed images, which must be one save.
  std::vector<Write> Writes;
  Settings B = RecordChange(2, &Writes);
  RedsDescriptor Other = RedundantStorage_ValueStoreDescriptor;
  Other.VersionWord = static_cast<uint16_t>(Other.VersionWord + 1);
  auto Values = [](const Settings& S) {
    return Settings{Bytes(S.One.begin() + 2, S.One.begin() + 15180), Bytes(S.Two.begin() + 2, S.Two.begin() + 2438)};
  };
  Settings ValuesA = Values(A), ValuesB = Values(B);
  for (auto W = Writes.rbegin(); W != Writes.rend(); ++W) Patch(*W, W->Old, T);
  int Checked = 0;
  for (size_t i = 0; i < Writes.size(); ++i) {
    const Write& W = Writes[i];
    uint32_t InCopy = (W.Position - (W.Position >= Block2Base ? Block2Base : 0)) % Mirror;
    if (W.Area == 1 && InCopy >= Slot) {
      // Two of the cut points per write, in turn.
      for (uint32_t Cut : {Cuts[i % 6], Cuts[(i + 3) % 6]}) {
        Patch(W, W.New, Cut);
        EXPECT_EQ(Boot(State, &Other), 0) << "write " << i << " cut " << Cut;
        Settings Now = Values(Current());
        EXPECT_TRUE(Now.One == ValuesA.One || Now.One == ValuesB.One) << "block 1 mixed: write " << i << " cut " << Cut;
        EXPECT_TRUE(Now.Two == ValuesA.Two || Now.Two == ValuesB.Two) << "block 2 mixed: write " << i << " cut " << Cut;
        Patch(W, W.Old, Cut);
        ++Checked;
      }
    }
    Patch(W, W.New, T);
  }
  EXPECT_GT(Checked, 100);
}

TEST_F(TornWriteTest, AFlippedByteInEitherCopyLoadsTheLastSave) {
  for (uint32_t Base : {0u, Block2Base}) {
    uint32_t Blocks = Base == 0 ? 64 : 11;
    for (uint32_t Copy : {0u, Mirror}) {
      for (uint32_t Block = 0; Block < Blocks; ++Block) {
        uint8_t& Byte = storagespy::Area(1)[Base + Copy + Block * T + (Block * 37) % T];
        Byte ^= 0x10;
        ASSERT_TRUE(RestartGives(A, A)) << Base << "+" << Copy << " block " << Block;
        Byte ^= 0x10;
      }
    }
  }
}

// A save the host asked for while a block-2 counter changes at every step,
// cut at every write, and the same save meeting each fault kind of a device
// from one of its writes on: after any single fault every block and the
// statistics read as before or as after the save, never a mix and never the
// defaults over a good copy.
class TornHostSaveTest : public TornWriteTest {
 protected:
  // The statistics record as the start-up read it (before it counts).
  Bytes BootStatistics() {
    std::memset(ValueStoreBlock1, 0x5A, sizeof ValueStoreBlock1);
    std::memset(ValueStoreBlock2, 0xA5, sizeof ValueStoreBlock2);
    State = MainState();
    RedundantStorage_Initialize(State.get());
    const auto* Record = reinterpret_cast<const uint8_t*>(RedundantStorage_GetStatistics());
    Bytes Read(Record, Record + sizeof(RedsStatistics));
    Mask = RedundantStorage_LoadAtStartup(State.get());
    return Read;
  }

  // New values in both blocks and a save asked for now, one step at a time
  // with the counter changed before each; the writes (none kept when a fault
  // is played, whose writes nobody looks at).
  std::vector<Write> HostSave(std::function<void(size_t Attempt, int32_t Area, uint32_t Position)> OnWrite) {
    std::mt19937 Random(5);
    ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
    ScrambleBlockValues(ValueStoreBlock2, sizeof ValueStoreBlock2, Random);
    RedundantStorage_RequestUpdateDataInRamSM(State.get(), 1, 1);
    // The statistics change too, so that their save can be told from none.
    ++RedundantStorage_GetStatistics()->Block1SaveRequests;
    size_t Attempts = 0;
    storagespy::FailWrites([&](int32_t Area, uint32_t Position) {
      if (OnWrite) OnWrite(Attempts, Area, Position);
      ++Attempts;
      return false;
    });
    RedundantStorage_RequestSaveNow(State.get(), REDS_ALL_TARGETS, false);
    std::optional<WriteRecorder> Recorder;
    if (!OnWrite) Recorder.emplace();
    uint8_t Counter = 0;
    for (int Step = 0; Step < 5000; ++Step) {
      ValueStoreBlock2[4] = ++Counter;
      RedundantStorage_RequestUpdateDataInRamSM(State.get(), 0, 1);
      Zvm_Error Result = RedundantStorage_ProcessSM(State.get());
      if (Recorder) Recorder->Take();
      if (Result == 0) break;
    }
    storagespy::FailWrites(nullptr);
    return Recorder ? std::move(Recorder->Writes) : std::vector<Write>();
  }

  ::testing::AssertionResult OldOrNew(const std::string& Where) {
    Bytes Statistics = BootStatistics();
    Settings Now = Current();
    if (Mask != 0) return ::testing::AssertionFailure() << Where << ": load mask " << Mask;
    if (Now.One != Old.One && Now.One != New.One) return ::testing::AssertionFailure() << Where << ": block 1 mixed";
    if (Now.Two != Old.Two && Now.Two != New.Two) return ::testing::AssertionFailure() << Where << ": block 2 mixed";
    if (Statistics != OldStatistics && Statistics != NewStatistics) {
      return ::testing::AssertionFailure() << Where << ": statistics mixed";
    }
    return ::testing::AssertionSuccess();
  }

  // The areas, settings, statistics and state before the save.
  void Keep() {
    Areas[0] = storagespy::Area(0);
    Areas[1] = storagespy::Area(1);
    Kept = *State;
    KeptStatistics = *RedundantStorage_GetStatistics();
    KeptSettings = Current();
  }
  void Restore() {
    storagespy::Area(0) = Areas[0];
    storagespy::Area(1) = Areas[1];
    RedundantStorage_ResetForTest();
    *RedundantStorage_GetStatistics() = KeptStatistics;
    State = std::make_unique<RedsState>(Kept);
    SetBlock1(KeptSettings.One);
    SetBlock2(KeptSettings.Two);
  }

  int32_t Mask = 0;
  Settings Old, New;
  Bytes OldStatistics, NewStatistics;
  Bytes Areas[2];
  RedsState Kept{};
  RedsStatistics KeptStatistics{};
  Settings KeptSettings;
};

TEST_F(TornHostSaveTest, EveryCutAndEveryFaultKind) {
  Keep();
  OldStatistics = BootStatistics();
  Old = Current();
  Restore();
  std::vector<Write> Writes = HostSave(nullptr);
  ASSERT_GT(Writes.size(), 250u);
  NewStatistics = BootStatistics();
  New = Current();
  ASSERT_EQ(Mask, 0);
  ASSERT_NE(New.Two, Old.Two);
  ASSERT_NE(NewStatistics, OldStatistics);

  // Power failures: back to the areas before the save, then forward.
  for (auto W = Writes.rbegin(); W != Writes.rend(); ++W) Patch(*W, W->Old, T);
  for (size_t i = 0; i < Writes.size(); ++i) {
    for (uint32_t Cut : {Cuts[i % 6], Cuts[(i + 2) % 6]}) {
      Patch(Writes[i], Writes[i].New, Cut);
      ASSERT_TRUE(OldOrNew("write " + std::to_string(i) + " cut after " + std::to_string(Cut)));
      Patch(Writes[i], Writes[i].Old, Cut);
    }
    Patch(Writes[i], Writes[i].New, T);
  }

  // A device fault from one write of the save on; the fault ends with a restart.
  using fakehost::components::SetStorageFault;
  using fakehost::components::StorageFault;
  int Checked = 0;
  for (StorageFault Kind :
       {StorageFault::WriteError, StorageFault::WriteLost, StorageFault::Full, StorageFault::FlushError}) {
    for (size_t From = Kind == StorageFault::Full ? 1 : 0; From < Writes.size(); From += 7) {
      Restore();
      int32_t FaultArea = -1;
      HostSave([&](size_t Attempt, int32_t Area, uint32_t Position) {
        if (Attempt == From) {
          SetStorageFault(Area, Kind, Position);
          FaultArea = Area;
        }
      });
      RedsSaveStatus Status{};
      RedundantStorage_GetSaveStatus(State.get(), &Status);
      // The settings' save fails; statistics that cannot be written fail nothing.
      if (FaultArea == 1) {
        EXPECT_EQ(Status.Failed, Status.Asked) << "fault " << static_cast<int>(Kind) << " from write " << From;
      } else {
        EXPECT_EQ(Status.Done, Status.Asked) << "fault " << static_cast<int>(Kind) << " from write " << From;
      }
      SetStorageFault(0, StorageFault::None);
      SetStorageFault(1, StorageFault::None);
      ASSERT_TRUE(OldOrNew("fault " + std::to_string(static_cast<int>(Kind)) + " from write " + std::to_string(From)));
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 100);
}

}  // namespace
