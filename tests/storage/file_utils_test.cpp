// The memory card's file utilities on the fake host's card: numbered names
// and patterns, paths, the housekeeping of old logs and the card's state
// machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "storage/card_test_support.h"
#include "storage/file_utils.h"
#include "storage/test_support.h"
#include "ui/screens/data_logger.h"

namespace {

namespace components = fakehost::components;
using namespace cardtest;

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartCardUnit();
    State = SdKarte_GetZfuStateForTest();
    ASSERT_EQ(File_Mount(), 0);
  }
  void TearDown() override { fakehost::ResetAll(); }

  std::vector<int32_t> Find(const char* Dirname, const char* Pattern, int32_t Min, int32_t Order, int32_t Max) {
    std::vector<int32_t> Numbers(static_cast<size_t>(Max));
    int32_t Count = -1;
    Zvm_Error Result = Zfu_FindFilesMatchingPattern(State, Dirname, Pattern, Min, Order, Numbers.data(), Max, &Count);
    EXPECT_EQ(Result, 0);
    Numbers.resize(static_cast<size_t>(std::max(Count, 0)));
    return Numbers;
  }

  ZfuState* State = nullptr;
};

TEST_F(FileUtilsTest, FormsNumberedNamesFromThePattern) {
  const struct {
    const char* Pattern;
    int32_t Number;
    int32_t Size;
    const char* Name;
    Zvm_Error Result;
  } Cases[] = {
      {"TK4?????.SET", 42, 16, "TK400042.SET", 0},
      {"JQSET???.SET", 1000, 16, "JQSET000.SET", 0},  // the number modulo 10^3
      {"KWVSET??.SET", 7, 16, "KWVSET07.SET", 0},
      {"", 5, 16, "", 0},
      {"TK4?????.SET", 42, 12, "", ZVM_ERROR_RANGE},  // 12 characters need 13 bytes
  };
  for (const auto& Case : Cases) {
    char Name[16] = "rubbish";
    Zvm_Error Result = Zfu_FormatPatternFilename(State, Case.Pattern, Case.Number, Name, Case.Size);
    EXPECT_EQ(Zvm_Error_GetRootCause(Result), Case.Result) << Case.Pattern;
    EXPECT_STREQ(Name, Case.Name) << Case.Pattern;
    Zvm_Error_Free(&Result);
  }
}

// The message of the object at the end of an error's chain: the check that
// failed first.
std::string FirstMessage(Zvm_Error Error) {
  const char* Message = "";
  for (int Step = 0; Step < 6 && Zvm_Error_IsHandle(Error); ++Step) {
    Zvm_Error_GetInfo(Error, &Error, &Message, nullptr, nullptr, nullptr);
  }
  return Message;
}

Zvm_Error NoBlocks(ZfuState*, int32_t, uint8_t*, int32_t, int32_t* GeneratedLength, void*) {
  *GeneratedLength = 0;
  return ZVM_OK;
}

// A failed check's message is its condition as the source writes it; the
// names and numbers in it are the ones a reader of a report looks for.
TEST_F(FileUtilsTest, AFailedCheckIsRecordedWithItsConditionsText) {
  static ZfuState Fresh;
  Fresh = ZfuState{};
  static ZfuState NoPattern;
  NoPattern = *State;
  NoPattern.SettingsFilenamePattern[0] = 0;
  const std::string Long = "0:/" + std::string(61, 'a');
  char Path[16];
  const struct {
    const char* Case;
    std::function<Zvm_Error()> Call;
    Zvm_Error Code;
    const char* Message;
  } Cases[] = {
      {"no state", [] { return Zfu_EnsureInitialized(nullptr); }, ZVM_ERROR_NULL, "Assertion failed: State"},
      {"not initialised", [] { return Zfu_EnsureInitialized(&Fresh); }, ZVM_ERROR_STATE,
       "Assertion failed: State->Initialized == 0x22222222"},
      {"initialised twice", [this] { return Zfu_Initialize(State); }, ZVM_ERROR_STATE,
       "Assertion failed: State->Initialized == 0x11111111"},
      {"no root", [] { return Zfu_Initialize(&Fresh); }, ZVM_ERROR_STATE,
       "Assertion failed: State->RootDirname [0] != 0"},
      {"a joined name too long", [&] { return Zfu_JoinFilename(State, "0:/TK4", "0123456789", Path, 16); },
       ZVM_ERROR_RANGE, "Assertion failed: Index < (AbsFilenameSize - 1)"},
      {"a directory too long", [&] { return Zfu_MkDirRecursively(State, Long.c_str()); }, ZVM_ERROR_RANGE,
       "Assertion failed: Index < DirnameSize"},
      {"a numbered name too long", [&] { return Zfu_FormatPatternFilename(State, "TK4?????.SET", 1, Path, 12); },
       ZVM_ERROR_RANGE, "Assertion failed: Index < RelFilenameSize"},
      {"no settings file pattern", [] { return Zfu_WriteSettings(&NoPattern, NoBlocks, nullptr); }, ZVM_ERROR_STATE,
       "Assertion failed: State->SettingsFilenamePattern [0] != 0"},
      {"no provider", [this] { return Zfu_WriteSettings(State, nullptr, nullptr); }, ZVM_ERROR_NULL,
       "Assertion failed: Provider"},
      {"a page log without an interval", [this] { return Zfu_Rms4_LogData(State, 0, 0); }, ZVM_ERROR_ARGUMENT,
       "Assertion failed: Interval > 0"},
      {"a page beyond the menu", [this] { return Zfu_Rms4_LogData(State, 60, 1018); }, ZVM_ERROR_ARGUMENT,
       "Assertion failed: (MenuId >= 0) && (MenuId < Menu_MenuCount)"},
      {"a negative page", [this] { return Zfu_Rms4_LogData(State, 60, -1); }, ZVM_ERROR_ARGUMENT,
       "Assertion failed: (MenuId >= 0) && (MenuId < Menu_MenuCount)"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    Zvm_Error Result = Case.Call();
    EXPECT_EQ(Zvm_Error_GetRootCause(Result), Case.Code);
    EXPECT_EQ(FirstMessage(Result), Case.Message);
    Zvm_Error_Free(&Result);
  }
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

// A settings file cut within a chunk names the size check it failed.
TEST_F(FileUtilsTest, ASettingsFileCutWithinAChunkNamesTheSizeCheck) {
  ASSERT_EQ(Zfu_Reds2_WriteSettings(State), 0);
  const std::vector<uint8_t> Whole = ReadFile(Root() / "TK400000.SET");
  ASSERT_GT(Whole.size(), 700u);
  WriteFile(Root() / "TK400001.SET", std::vector<uint8_t>(Whole.begin(), Whole.begin() + 700));
  Zvm_Error Result = Zfu_Reds2_ReadSettings(State, "TK400001.SET");
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZFU_FILE_CUT);
  EXPECT_EQ(FirstMessage(Result), "Assertion failed: BufferSize == 512");
  Zvm_Error_Free(&Result);
}

TEST_F(FileUtilsTest, FindsNumberedFilesByPatternWithoutRegardToCase) {
  for (const char* Name : {"tk400007.set", "TK400003.SET", "TK4A0007.SET", "TK4000007.SET", "TK40007.SET", "x.txt"}) {
    WriteFile(Root() / Name, {1});
  }
  EXPECT_EQ(Find("0:/TK4", "TK4?????.SET", 0, ZFU_SORTORDER_DESCENDING, 5), (std::vector<int32_t>{7, 3}));
  EXPECT_EQ(Find("0:/TK4", "TK4?????.SET", 4, ZFU_SORTORDER_ASCENDING, 5), (std::vector<int32_t>{7}));
  int32_t Number = -1;
  EXPECT_EQ(Zfu_MatchPattern("tk400007.set", "TK4?????.SET", &Number), 1);
  EXPECT_EQ(Number, 7);
  for (const char* Name : {"TK4A0007.SET", "TK4000007.SET", "TK40007.SET", "TK400007.SE", "TK400007_SET"}) {
    EXPECT_EQ(Zfu_MatchPattern(Name, "TK4?????.SET", nullptr), 0) << Name;
  }
}

TEST_F(FileUtilsTest, KeepsTheLargestOrSmallestNumbersInOrder) {
  // Written in a mixed order, so that the listing does not hand them over sorted.
  for (int32_t Number : {9, 3, 14, 0, 7, 12, 1, 5, 11, 2, 8, 13, 4, 10, 6}) {
    char Name[16];
    Zfu_FormatPatternFilename(State, "TK4?????.SET", Number, Name, sizeof Name);
    WriteFile(Root() / Name, {1});
  }
  EXPECT_EQ(Find("0:/TK4", "TK4?????.SET", 0, ZFU_SORTORDER_DESCENDING, 10),
            (std::vector<int32_t>{14, 13, 12, 11, 10, 9, 8, 7, 6, 5}));
  EXPECT_EQ(Find("0:/TK4", "TK4?????.SET", 0, ZFU_SORTORDER_ASCENDING, 10),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  int32_t Numbers[1];
  int32_t Count = 0;
  Zvm_Error Result = Zfu_FindFilesMatchingPattern(State, "0:/none", "????", 0, 0, Numbers, 1, &Count);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), FILE_ERROR_NO_PATH);
  Zvm_Error_Free(&Result);
  Result = Zfu_FindFilesMatchingPattern(State, "0:/TK4", "????", 0, 0, Numbers, 0, &Count);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_RANGE);
  Zvm_Error_Free(&Result);
}

// The card kept in memory for a test (a hundred thousand files are made in a
// blink), and on the disk again after it.
struct CardInMemory {
  CardInMemory() {
    components::SetCardInMemory(true);
    StartCardUnit();
  }
  ~CardInMemory() {
    fakehost::ResetAll();
    components::SetCardInMemory(false);
  }
};

// The next number costs one listing of the folder, however many names it
// holds and whichever are in use: one above the highest; at the top of the
// pattern's numbers the lowest one free; none when every number is in use.
TEST_F(FileUtilsTest, TheNextNumberTakesOneListingHoweverManyFilesThereAre) {
  const struct {
    const char* Case;
    int32_t Below;  // every number below this one is in use
    std::vector<int32_t> Also;
    std::vector<int32_t> Free;  // of those below
    int32_t Next;
  } Cases[] = {
      {"an empty folder", 0, {}, {}, 0},
      {"files 0 to 11", 12, {}, {}, 12},
      {"a gap below the highest", 12, {}, {5}, 12},
      {"20,000 files and the top number", 20000, {99999}, {}, 20000},
      {"the top number and a gap low down", 20000, {99999}, {7}, 7},
      {"every number but one", 100000, {}, {54321}, 54321},
      {"every number", 100000, {}, {}, -1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    CardInMemory Memory;
    ZfuState* Zfu = SdKarte_GetZfuStateForTest();
    ASSERT_EQ(File_Mount(), 0);
    ASSERT_EQ(Zfu_MkDirRecursively(Zfu, Zfu->RootDirname), 0);
    std::vector<bool> Used(100000, false);
    for (int32_t Number = 0; Number < Case.Below; ++Number) Used[static_cast<size_t>(Number)] = true;
    for (int32_t Number : Case.Also) Used[static_cast<size_t>(Number)] = true;
    for (int32_t Number : Case.Free) Used[static_cast<size_t>(Number)] = false;
    std::vector<std::string> Names;
    for (int32_t Number = 0; Number < 100000; ++Number) {
      char Name[24];
      std::snprintf(Name, sizeof Name, "TK4%05d.SET", static_cast<int>(Number));
      if (Used[static_cast<size_t>(Number)]) Names.push_back(Name);
    }
    ASSERT_TRUE(components::PutCardFiles("TK4", Names));
    const size_t Listings = components::CardListings().size();
    int32_t Next = -2;
    EXPECT_EQ(Zfu_NextFileNumber(Zfu, Zfu->RootDirname, Zfu->SettingsFilenamePattern, &Next), 0);
    EXPECT_EQ(Next, Case.Next);
    EXPECT_EQ(components::CardListings().size() - Listings, 1u);
  }
}

TEST_F(FileUtilsTest, JoinsNamesAndMakesDirectories) {
  char Path[64];
  const struct {
    const char* Dirname;
    const char* Name;
    const char* Joined;
  } Cases[] = {
      {"0:/TK4", "2024", "0:/TK4/2024"},
      {"0:/TK4/", "2024", "0:/TK4/2024"},
      {"", "2024", "2024"},
      {nullptr, "TK400001.SET", "0:/TK4/TK400001.SET"},  // the root
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Zfu_JoinFilename(State, Case.Dirname, Case.Name, Path, sizeof Path), 0);
    EXPECT_STREQ(Path, Case.Joined);
  }
  Zvm_Error Result = Zfu_JoinFilename(State, "0:/TK4", "0123456789", Path, 16);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_RANGE);
  EXPECT_STREQ(Path, "");
  Zvm_Error_Free(&Result);

  EXPECT_EQ(Zfu_MkDirRecursively(State, "0:/TK4/2024/01"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Root() / "2024" / "01"));
  EXPECT_EQ(Zfu_MkDirRecursively(State, "0:/TK4/2024/01"), 0);  // again: no failure
  std::string Long = "0:/" + std::string(61, 'a');
  Result = Zfu_MkDirRecursively(State, Long.c_str());
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_RANGE);
  Zvm_Error_Free(&Result);
  EXPECT_FALSE(std::filesystem::exists(Card() / std::string(61, 'a')));
}

TEST_F(FileUtilsTest, MakesRoomByDeletingTheOldestLogsFirst) {
  const std::vector<uint8_t> Log(100 * 1024, 'x');
  for (const char* Path : {"2023/12/20231230.TXT", "2023/12/20231231.TXT", "2024/01/20240101.TXT",
                           "2024/01/20240102.TXT"}) {
    WriteFile(Root() / Path, Log);
  }
  WriteFile(Root() / "TK400000.SET", Log);
  // Room for 150 KB less than the minimum: two logs must go.
  constexpr int64_t Large = 1 << 20;
  components::SetCardCapacity(Large);
  int32_t Free = 0;
  ASSERT_EQ(File_GetFree(&Free), 0);
  const int64_t Used = Large - Free;
  constexpr uint32_t Minimum = 2048;
  components::SetCardCapacity(Used + Minimum - 150);
  int32_t HasEnough = -1;
  EXPECT_EQ(Zfu_EnsureSpace(State, Minimum, &HasEnough), 0);
  EXPECT_EQ(HasEnough, 1);
  EXPECT_FALSE(std::filesystem::exists(Root() / "2023/12/20231230.TXT"));
  EXPECT_FALSE(std::filesystem::exists(Root() / "2023/12/20231231.TXT"));
  EXPECT_TRUE(std::filesystem::exists(Root() / "2024/01/20240101.TXT"));
  EXPECT_TRUE(std::filesystem::exists(Root() / "2024/01/20240102.TXT"));
  EXPECT_TRUE(std::filesystem::is_directory(Root() / "2023/12"));  // directories stay
  // Too little room even without logs: every log goes, the settings file stays.
  components::SetCardCapacity(Used);
  EXPECT_EQ(Zfu_EnsureSpace(State, Minimum, &HasEnough), 0);
  EXPECT_EQ(HasEnough, 0);
  EXPECT_FALSE(std::filesystem::exists(Root() / "2024/01/20240102.TXT"));
  EXPECT_TRUE(std::filesystem::exists(Root() / "TK400000.SET"));
}

TEST_F(FileUtilsTest, EstimatesTheDaysOfLoggingLeftWithoutOverflow) {
  const struct {
    int64_t FreeKilobytes;
    int32_t Interval;
    uint32_t RecordBytes;
    int32_t Days;
  } Cases[] = {
      {4096, 60, 256, 11},
      {0x7FFFFFFF, 1200, 1, 9999},  // a large card: capped, not wrapped
      {0x7FFFFFFF, 32767, 1, 9999},
      {100, 60, 0, 9999},           // no record yet
      {100, 0, 256, 9999},          // no interval: nothing divides by it
      {0, 60, 256, 0},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Zfu_DaysLeft(Case.FreeKilobytes, Case.Interval, Case.RecordBytes), Case.Days) << Case.FreeKilobytes;
  }
}

class LoopHandlerTest : public FileUtilsTest {
 protected:
  void SetUp() override {
    StartCardUnit();
    State = SdKarte_GetZfuStateForTest();
  }
  // A step of 50 ms (or Elapsed) with the requests given; the state reached.
  uint32_t Step(uint32_t Elapsed = 50, uint8_t Remove = 0, uint8_t Remount = 0) {
    Info = ZfuLoopInfo{Elapsed, 1, 2048, 1, Remove, Remount, 0, 0, 0, 0, 0, 0};
    Result = Zfu_LoopHandler(State, &Info);
    return Info.CardState;
  }
  ZfuLoopInfo Info{};
  Zvm_Error Result = 0;
};

TEST_F(LoopHandlerTest, FollowsTheCardThroughItsStates) {
  // Present at the start: settling for the first 100 ms, then mounted and ready.
  EXPECT_EQ(Step(), ZFU_CARD_INSERTED);
  EXPECT_EQ(Step(), ZFU_CARD_INSERTED);  // 50 ms
  EXPECT_EQ(Step(), ZFU_CARD_READY);     // 100 ms
  EXPECT_TRUE(Info.FreshMount && Info.PresentAtStart && !Info.InsertedWhileRunning && Info.Mounted && Info.Ready);
  EXPECT_TRUE(std::filesystem::is_directory(Root()));
  EXPECT_EQ(Step(), ZFU_CARD_READY);
  EXPECT_FALSE(Info.FreshMount);

  // The lock switch is followed while the card is in; a full card that gets room is ready again.
  components::SetCardState(FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED);
  EXPECT_EQ(Step(), ZFU_CARD_WRITE_PROTECTED);
  EXPECT_FALSE(Info.Ready);
  components::SetCardState(FILE_STATE_INSERTED);
  EXPECT_EQ(Step(), ZFU_CARD_READY);
  components::SetCardCapacity(1024);
  EXPECT_EQ(Step(), ZFU_CARD_FULL);
  components::SetCardCapacity(1 << 20);
  EXPECT_EQ(Step(), ZFU_CARD_READY);

  // Ejected: unmounted, and to be removed until it is pulled out.
  EXPECT_EQ(Step(50, 1), ZFU_CARD_REMOVE);
  EXPECT_EQ(Step(), ZFU_CARD_REMOVE);
  EXPECT_FALSE(Info.Mounted);
  components::SetCardState(0);
  EXPECT_EQ(Step(), ZFU_CARD_NONE);
  EXPECT_EQ(Step(1000), ZFU_CARD_NONE);

  // Inserted while running.
  components::SetCardState(FILE_STATE_INSERTED);
  EXPECT_EQ(Step(), ZFU_CARD_INSERTED);
  EXPECT_EQ(Step(1000), ZFU_CARD_READY);
  EXPECT_TRUE(Info.FreshMount && !Info.PresentAtStart && Info.InsertedWhileRunning);

  // A remount: the error state, mounted again 100 ms and more later.
  EXPECT_EQ(Step(1000, 0, 1), ZFU_CARD_ERROR);
  EXPECT_FALSE(Info.Mounted);
  EXPECT_EQ(Step(1000), ZFU_CARD_INSERTED);
  EXPECT_EQ(Step(1000), ZFU_CARD_READY);

  // Pulled out while mounted.
  components::SetCardState(0);
  EXPECT_EQ(Step(), ZFU_CARD_REMOVE);
  EXPECT_EQ(Step(), ZFU_CARD_NONE);
  EXPECT_EQ(Result, 0);
}

TEST_F(LoopHandlerTest, AFailingCardIsAnErrorAndIsMountedAgainOnceItWorks) {
  EXPECT_EQ(Step(1000), ZFU_CARD_INSERTED);
  EXPECT_EQ(Step(1000), ZFU_CARD_READY);
  components::SetFault("File", FILE_ERROR_DISK);
  EXPECT_EQ(Step(1000), ZFU_CARD_ERROR);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), FILE_ERROR_DISK);
  Zvm_Error_Free(&Result);
  components::SetFault("File", 0);
  EXPECT_EQ(Step(1000), ZFU_CARD_INSERTED);
  EXPECT_EQ(Step(1000), ZFU_CARD_READY);
  // A card whose start-up card was write-protected is mounted as such.
  components::SetCardState(0);
  Step(1000);
  Step(1000);
  components::SetCardState(FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED);
  Step(1000);
  EXPECT_EQ(Step(1000), ZFU_CARD_WRITE_PROTECTED);
  EXPECT_TRUE(Info.FreshMount && Info.Mounted && !Info.Ready);
}

}  // namespace
