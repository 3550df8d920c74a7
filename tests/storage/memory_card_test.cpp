// The memory-card task pass by pass on the fake host's card: the status
// values through a card's life, settings files written, listed and read back,
// names and files that are refused, and the daily log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/host_values.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "storage/card_test_support.h"
#include "storage/file_utils.h"
#include "storage/memory_card.h"
#include "storage/redundant_storage.h"
#include "storage/test_support.h"
#include "util/crc.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

namespace components = fakehost::components;
using namespace cardtest;

int32_t Get(ValueId Id) { return Value_GetById(Id); }

struct Status {
  int32_t None, Present, WriteError, Full, Protected, Remove;
  bool operator==(const Status&) const = default;
};

void PrintTo(const Status& S, std::ostream* Out) {
  *Out << "{none " << S.None << ", present " << S.Present << ", write error " << S.WriteError << ", full " << S.Full
       << ", protected " << S.Protected << ", remove " << S.Remove << "}";
}

Status Shown() {
  return {Get(Id_SDKarte_Status_KeineKarte),  Get(Id_SDKarte_Status_KarteVorhanden),
          Get(Id_SDKarte_Status_Schreibfehler), Get(Id_SDKarte_Status_KarteVoll),
          Get(Id_SDKarte_Status_KarteSchreibgeschuetzt), Get(Id_SDKarte_Status_KarteEntfernen)};
}

constexpr Status Ready{0, 1, 0, 0, 0, 0};
constexpr Status NoCard{1, 0, 0, 0, 0, 0};

class MemoryCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartCardUnit();
    SetTime(2024, 1, 31, 23, 50, 0);
  }
  void TearDown() override { fakehost::ResetAll(); }

  // The card in and ready (a settling pass, then the mount).
  void Mount() {
    Passes(2);
    ASSERT_EQ(Shown(), Ready);
  }

  // A request of the menus, carried out by the next pass: the progress
  // page's phase and result.
  std::pair<int32_t, int32_t> Ask(ValueId Request) {
    Value_SetRawById(Id_ModalProgress_Phase, 0);
    Value_SetRawById(Id_ModalProgress_Result, 0);
    Value_SetRawById(Request, 1);
    Passes(1);
    EXPECT_EQ(Get(Request), 0) << "the request ends";
    return {Get(Id_ModalProgress_Phase), Get(Id_ModalProgress_Result)};
  }

  std::pair<int32_t, int32_t> Load(const std::string& Name) {
    std::vector<uint8_t> Bytes(Name.begin(), Name.end());
    SetBytes(Id_SDKarte_Settings_FileNameSelected, Bytes);
    return Ask(Id_SDKarte_Anfrage_LeseEinstellwerte);
  }

  static std::vector<uint8_t> Block1() { return {ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE}; }

  static std::vector<std::string> Listed() {
    std::vector<std::string> Names;
    for (int i = 0; i < 10; ++i) Names.push_back(Text(static_cast<ValueId>(Id_SDKarte_Settings_FileName1 + i)));
    return Names;
  }

  static void MakeSettingsFiles(const std::vector<int32_t>& Numbers) {
    for (int32_t Number : Numbers) {
      char Name[16];
      std::snprintf(Name, sizeof Name, "TK4%05d.SET", Number);
      WriteFile(Root() / Name, std::vector<uint8_t>(512, 0xFF));
    }
  }

  const std::pair<int32_t, int32_t> Done{1, 0};
};

TEST_F(MemoryCardTest, ShowsTheCardThroughItsLife) {
  Passes(1);
  EXPECT_EQ(Shown(), Ready) << "settling: the card is there";
  Passes(1);
  EXPECT_EQ(Shown(), Ready);
  components::SetCardState(FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED);
  Passes(1);
  EXPECT_EQ(Shown(), (Status{0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(Get(Id_SDKarte_Status_Restzeit) & 0xFFFF, 65535) << "no logging on it";
  components::SetCardState(FILE_STATE_INSERTED);
  components::SetCardCapacity(1024);
  Passes(1);
  EXPECT_EQ(Shown(), (Status{0, 1, 0, 1, 0, 0}));
  components::SetCardCapacity(1 << 20);
  Passes(1);
  EXPECT_EQ(Shown(), Ready);
  Value_SetRawById(Id_SDKarte_Anfrage_KarteEntfernen, 1);
  Passes(1);
  EXPECT_EQ(Get(Id_SDKarte_Anfrage_KarteEntfernen), 0);
  EXPECT_EQ(Shown(), (Status{0, 0, 0, 0, 0, 1})) << "the card may be pulled out";
  Passes(3);
  EXPECT_EQ(Shown(), (Status{0, 0, 0, 0, 0, 1})) << "until it is";
  components::SetCardState(0);
  Passes(1);
  EXPECT_EQ(Shown(), NoCard);
  components::SetCardState(FILE_STATE_INSERTED);
  Passes(2);
  EXPECT_EQ(Shown(), Ready) << "remounted";
  // The signature of the firmware is kept in its settings value.
  const auto* Signature = static_cast<const uint8_t*>(Value_FindDescriptor(Id_FirmwareSignature)->Target.Variable());
  EXPECT_EQ(Signature[0] | Signature[1] << 8, 0x3511);
  EXPECT_EQ(Signature[2], 100);
}

TEST_F(MemoryCardTest, ASaveOnACardThatCannotTakeItEndsWithAnError) {
  const struct {
    const char* Case;
    int32_t State;
    int64_t Capacity;
    int32_t Result;
  } Cases[] = {
      {"write-protected", FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED, 1 << 20, FILE_ERROR_WRITE_PROTECTED},
      {"full", FILE_STATE_INSERTED, 1024, ZVM_ERROR_RESULT},
      {"pulled out", 0, 1 << 20, ZVM_ERROR_CARD_GONE},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    StartCardUnit();
    Mount();
    components::SetCardState(Case.State);
    components::SetCardCapacity(Case.Capacity);
    Passes(2);
    EXPECT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), std::make_pair(2, Case.Result));
    components::SetCardState(FILE_STATE_INSERTED);
    components::SetCardCapacity(1 << 20);
    Passes(3);
    EXPECT_EQ(Shown(), Ready);
    EXPECT_FALSE(std::filesystem::exists(Root() / "TK400000.SET")) << "no save pending for later";
    EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u) << "every failure's error object is freed";
  }
}

TEST_F(MemoryCardTest, SavesTheSettingsAndLoadsThemBack) {
  Mount();
  Value_SetById(Id_Bedienercode, 1234);
  const std::vector<uint8_t> Saved = Block1();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  const std::vector<uint8_t> File = ReadFile(Root() / "TK400000.SET");
  EXPECT_GT(File.size(), 512u * 20);
  EXPECT_EQ(File.size() % 512, 0u);
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileName1), "TK400000.SET");
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400001.SET");

  Value_SetById(Id_Bedienercode, 4321);
  Value_SetById(Id_SDKarte_Logging_Intervall, 60);
  const int32_t Now = Get(Id_Systemdatum);
  Calls() = HookCalls{};
  ASSERT_EQ(Load("TK400000.SET"), Done);
  EXPECT_EQ(Get(Id_Bedienercode), 1234);
  EXPECT_EQ(Get(Id_SDKarte_Logging_Intervall), 600);
  EXPECT_EQ(Get(Id_Systemdatum), Now) << "the clock is not taken from the file";
  EXPECT_EQ(Block1(), Saved);
  EXPECT_EQ(Calls().LocksTaken, 1);
  EXPECT_EQ(Calls().LocksReleased, 1);
  EXPECT_EQ(Calls().Saves, 1);
  EXPECT_EQ(Shown(), Ready) << "the card's state is shown again after the load";
}

TEST_F(MemoryCardTest, ListsTheNewestFilesAndNumbersOnAtTheTop) {
  MakeSettingsFiles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  Mount();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"TK400011.SET", "TK400010.SET", "TK400009.SET", "TK400008.SET",
                                                "TK400007.SET", "TK400006.SET", "TK400005.SET", "TK400004.SET",
                                                "TK400003.SET", "TK400002.SET"}));
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400012.SET");

  // Gaps below the highest number are not filled.
  for (const char* Gone : {"TK400000.SET", "TK400005.SET", "TK400010.SET"}) std::filesystem::remove(Root() / Gone);
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  EXPECT_TRUE(std::filesystem::exists(Root() / "TK400012.SET"));
  EXPECT_EQ(Listed()[0], "TK400012.SET");
  EXPECT_EQ(Listed()[9], "TK400001.SET");
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400013.SET");

  // At the top of the numbers, the lowest free one: saving goes on.
  MakeSettingsFiles({99999});
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  EXPECT_TRUE(std::filesystem::exists(Root() / "TK400000.SET"));
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400005.SET");
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  EXPECT_TRUE(std::filesystem::exists(Root() / "TK400005.SET"));
}

TEST_F(MemoryCardTest, APatternWithEveryNumberInUseRefusesASaveAndChangesNoFile) {
  Mount();
  ZfuState Small;
  std::snprintf(Small.RootDirname, sizeof Small.RootDirname, "0:/KWV");
  std::snprintf(Small.SettingsFilenamePattern, sizeof Small.SettingsFilenamePattern, "KWVSET?.SET");
  ASSERT_EQ(Zfu_Initialize(&Small), 0);
  for (int32_t Number = 0; Number < 10; ++Number) {
    WriteFile(Card() / "KWV" / ("KWVSET" + std::to_string(Number) + ".SET"), {static_cast<uint8_t>(Number)});
  }
  Zvm_Error Result = Zfu_Reds2_WriteSettings(&Small);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), FILE_ERROR_EXIST);
  Zvm_Error_Free(&Result);
  for (int32_t Number = 0; Number < 10; ++Number) {
    EXPECT_EQ(ReadFile(Card() / "KWV" / ("KWVSET" + std::to_string(Number) + ".SET")),
              std::vector<uint8_t>{static_cast<uint8_t>(Number)});
  }
  std::filesystem::remove(Card() / "KWV" / "KWVSET3.SET");
  EXPECT_EQ(Zfu_Reds2_WriteSettings(&Small), 0);
  EXPECT_GT(ReadFile(Card() / "KWV" / "KWVSET3.SET").size(), 512u);
}

TEST_F(MemoryCardTest, RefusesANameThatIsNotASettingsFileOfThisController) {
  Mount();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  WriteFile(Card() / "x", ReadFile(Root() / "TK400000.SET"));
  WriteFile(Card() / "A.SET", ReadFile(Root() / "TK400000.SET"));
  Value_SetById(Id_Bedienercode, 4321);
  const std::vector<uint8_t> Before = Block1();
  const std::vector<std::vector<uint8_t>> Names = {
      {'.', '.', '/', 'x'},
      {'/', 'a'},
      {'0', ':', '/', 'A', '.', 'S', 'E', 'T'},
      std::vector<uint8_t>(32, 'A'),  // no end within the value's 32 bytes
      {},
      {'T', 'K', '4', '.', '.', '/', '0', '0', '.', 'S', 'E', 'T'},
      {'T', 'K', '4', '0', '0', '0', '0', '0', '0', '.', 'S', 'E', 'T'},
      {'T', 'K', '4', '0', '0', '0', '0', '0', '.', 'S', 'E', 'T', '/'},
  };
  for (size_t i = 0; i < Names.size(); ++i) {
    SCOPED_TRACE(i);
    Calls() = HookCalls{};
    SetBytes(Id_SDKarte_Settings_FileNameSelected, Names[i]);
    EXPECT_EQ(Ask(Id_SDKarte_Anfrage_LeseEinstellwerte), std::make_pair(2, static_cast<int32_t>(ZVM_ERROR_ARGUMENT)));
    EXPECT_EQ(Block1(), Before);
    EXPECT_EQ(Calls().Saves, 0);
  }
}

// The offset of the first value of the first chunk's map that is a number
// in a one-byte head; 0 when there is none.
static size_t FirstSmallNumberOf(const std::vector<uint8_t>& File) {
  const auto HeadSize = [](uint8_t Initial) -> size_t {
    const uint8_t Info = Initial & 0x1F;
    return Info < 24 ? 1 : Info == 24 ? 2 : Info == 25 ? 3 : 5;
  };
  size_t At = 9;  // behind the header record and the map's start
  while (At < 511 && File[At] != 0xFF) {
    At += HeadSize(File[At]);  // the key
    const uint8_t Initial = File[At];
    if (Initial < 0x18) return At;
    size_t Length = (Initial & 0x1F) < 24 ? Initial & 0x1F : 0;
    for (size_t i = 1; i < HeadSize(Initial); ++i) Length = (Length << 8) | File[At + i];
    At += HeadSize(Initial) + ((Initial >> 5) == 2 ? Length : 0);  // a byte string's bytes
  }
  return 0;
}

std::vector<uint8_t> Joined(const std::vector<uint8_t>& File) {
  std::vector<uint8_t> Twice = File;
  Twice.insert(Twice.end(), File.begin(), File.end());
  return Twice;
}

TEST_F(MemoryCardTest, AMissingShortOrDamagedFileKeepsTheSettings) {
  Mount();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  const std::vector<uint8_t> Whole = ReadFile(Root() / "TK400000.SET");
  std::vector<uint8_t> Short(Whole.begin(), Whole.begin() + 700);
  std::vector<uint8_t> Damaged = Whole;
  Damaged[512 + 6] ^= 1;  // the second chunk's header CRC
  std::vector<uint8_t> Pairs = Whole;
  Pairs[2 * 512 + 9] = 0xFC;  // a key of the third chunk in no valid form
  std::vector<uint8_t> Form = Whole;
  const size_t Number = FirstSmallNumberOf(Form);
  ASSERT_NE(Number, 0u);
  Form[Number] = 0x40;  // a number turned into an empty byte string: the file keeps its length
  std::vector<uint8_t> Empty(Whole.begin(), Whole.begin() + 512);
  std::fill(Empty.begin() + 9, Empty.end(), 0xFF);  // a header and an empty map
  const struct {
    const char* Case;
    std::vector<uint8_t> Bytes;
    int32_t Result;
  } Cases[] = {
      {"cut within a chunk", Short, ZFU_FILE_CUT},
      {"a damaged chunk header", Damaged, ZFU_FILE_DAMAGED},
      {"a damaged pair", Pairs, ZFU_FILE_DAMAGED},
      {"a number in the form of a byte string", Form, ZFU_FILE_FORM},
      {"no settings in it", Empty, ZFU_FILE_INCOMPLETE},
      {"empty", {}, ZFU_FILE_INCOMPLETE},
      {"two files joined", Joined(Whole), ZFU_FILE_REPEATED},
  };
  Value_SetById(Id_Bedienercode, 4321);
  const std::vector<uint8_t> Before = Block1();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    WriteFile(Root() / "TK400001.SET", Case.Bytes);
    Calls() = HookCalls{};
    EXPECT_EQ(Load("TK400001.SET"), std::make_pair(2, Case.Result));
    EXPECT_EQ(Block1(), Before);
    EXPECT_EQ(Calls().Saves, 0);
    Passes(3);  // remounted after the failure
    EXPECT_EQ(Shown(), Ready);
  }
  EXPECT_EQ(Load("TK400007.SET"), std::make_pair(2, static_cast<int32_t>(FILE_ERROR_NO_FILE)));
  EXPECT_EQ(Block1(), Before);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u) << "every failure's error object is freed";
}

// Where the value's pair begins in File (its key's head): the key as the
// settings buffer encodes it; File.size() when it holds none.
static size_t PairOf(const std::vector<uint8_t>& File, ValueId Id, size_t* KeySize) {
  const auto Key = static_cast<int32_t>(Value_GetStorageKey(Id));
  const uint32_t Argument = Key < 0 ? ~static_cast<uint32_t>(Key) : static_cast<uint32_t>(Key);
  const uint8_t Major = Key < 0 ? 0x20 : 0x00;
  std::vector<uint8_t> Head;
  if (Argument < 24) {
    Head = {static_cast<uint8_t>(Major | Argument)};
  } else {
    const int Bytes = Argument <= 0xFF ? 1 : Argument <= 0xFFFF ? 2 : 4;
    Head = {static_cast<uint8_t>(Major | (Bytes == 1 ? 24 : Bytes == 2 ? 25 : 26))};
    for (int i = Bytes - 1; i >= 0; --i) Head.push_back(static_cast<uint8_t>(Argument >> (8 * i)));
  }
  *KeySize = Head.size();
  return static_cast<size_t>(std::search(File.begin(), File.end(), Head.begin(), Head.end()) - File.begin());
}

// One bit changed in a whole file. In a setting's key it loses the setting,
// and the key names no value: damaged, which a file cut short is not. In a
// chunk's header or its CRC the chunk is no settings buffer. In a setting's
// number it reads as another number: the format has no check over numbers.
TEST_F(MemoryCardTest, AChangedBitIsToldFromAFileCutShort) {
  Mount();
  Value_SetById(Id_Language, LANGUAGE_EN);
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  const std::vector<uint8_t> Whole = ReadFile(Root() / "TK400000.SET");
  ASSERT_GT(Whole.size(), 512u * 4);
  size_t KeySize = 0;
  const size_t Language = PairOf(Whole, Id_Language, &KeySize);
  ASSERT_LT(Language + KeySize, Whole.size());
  ASSERT_EQ(KeySize, 5u) << "a key in four bytes";
  ASSERT_EQ(Whole[Language + KeySize], LANGUAGE_EN) << "a number in the head";
  const auto Changed = [&Whole](size_t At, uint8_t Bit) {
    std::vector<uint8_t> Bytes = Whole;
    Bytes[At] ^= Bit;
    return Bytes;
  };
  const size_t Last = Whole.size() - 512;  // the last chunk
  ASSERT_EQ(Whole[Last + 9], 0x1A) << "its first key in four bytes";
  const struct {
    const char* Case;
    std::vector<uint8_t> Bytes;
    std::pair<int32_t, int32_t> Result;
  } Cases[] = {
      {"cut at a chunk's end", std::vector<uint8_t>(Whole.begin(), Whole.end() - 512), {2, ZFU_FILE_INCOMPLETE}},
      {"a bit of a key", Changed(Language + KeySize - 1, 0x10), {2, ZFU_FILE_UNREADABLE}},
      {"a bit of the last chunk's first key", Changed(Last + 10, 0x01), {2, ZFU_FILE_UNREADABLE}},
      {"a bit of a chunk header's CRC", Changed(Last + 6, 0x01), {2, ZFU_FILE_DAMAGED}},
      {"a bit of a chunk header's format", Changed(Last + 4, 0x01), {2, ZFU_FILE_DAMAGED}},
      {"whole", Whole, Done},
      {"a bit of a number", Changed(Language + KeySize, 0x01), Done},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    WriteFile(Root() / "TK400001.SET", Case.Bytes);
    const std::vector<uint8_t> Before = Block1();
    Calls() = HookCalls{};
    EXPECT_EQ(Load("TK400001.SET"), Case.Result);
    if (Case.Result != Done) {
      EXPECT_EQ(Block1(), Before);
      EXPECT_EQ(Calls().Saves, 0);
    }
    Passes(3);  // remounted after a failure
    EXPECT_EQ(Shown(), Ready) << "a file refused is no fault of the card";
  }
  EXPECT_EQ(Get(Id_Language), LANGUAGE_DE) << "the number changed was loaded";
  // Any bit of a key's number.
  for (size_t At = Language + KeySize - 4; At < Language + KeySize; ++At) {
    for (uint8_t Bit = 1; Bit != 0; Bit = static_cast<uint8_t>(Bit << 1)) {
      SCOPED_TRACE(::testing::Message() << "byte " << At << ", bit " << static_cast<int>(Bit));
      WriteFile(Root() / "TK400001.SET", Changed(At, Bit));
      ASSERT_EQ(Load("TK400001.SET"), std::make_pair(2, ZFU_FILE_UNREADABLE));
      Passes(3);
    }
  }
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

// A file cut at a chunk's end is made of whole settings buffers: it is
// refused all the same, as the host's import refuses it, because it holds
// fewer settings than a whole file.
TEST_F(MemoryCardTest, AFileCutAtEveryChunkBoundaryIsRefusedWithTheSettingsUnchanged) {
  Mount();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  const std::vector<uint8_t> Whole = ReadFile(Root() / "TK400000.SET");
  ASSERT_GT(Whole.size(), 512u * 2);
  Value_SetById(Id_Language, LANGUAGE_EN);
  const std::vector<uint8_t> Before = Block1();
  for (size_t Cut = 512; Cut < Whole.size(); Cut += 512) {
    SCOPED_TRACE(Cut);
    WriteFile(Root() / "TK400001.SET", std::vector<uint8_t>(Whole.begin(), Whole.begin() + static_cast<long>(Cut)));
    Calls() = HookCalls{};
    EXPECT_EQ(Load("TK400001.SET"), std::make_pair(2, ZFU_FILE_INCOMPLETE));
    EXPECT_EQ(Block1(), Before);
    EXPECT_EQ(Calls().Saves, 0);
    EXPECT_EQ(Shown(), Ready) << "a file refused is no fault of the card";
  }
  WriteFile(Root() / "TK400001.SET", Whole);
  EXPECT_EQ(Load("TK400001.SET"), Done);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

// A value that this controller's checked write refuses (and the host's
// import with it) is refused from the card too: out of its range, or a
// system number that this article's presets would not keep.
TEST_F(MemoryCardTest, AFileWithAValueThisControllerRefusesIsNotLoaded) {
  Mount();
  const struct {
    const char* Case;
    ValueId Id;
    int32_t Value;
  } Cases[] = {
      {"a language beyond the seventeen", Id_Language, 40},
      {"a solar scheme on an article whose presets keep none", Id_Solar_SystemId, 10101},
  };
  const std::vector<uint8_t> Before = Block1();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    std::filesystem::remove_all(Root());
    const int32_t Kept = Get(Case.Id);
    Value_SetRawById(Case.Id, Case.Value);
    ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
    Value_SetRawById(Case.Id, Kept);
    ASSERT_EQ(Block1(), Before);
    Calls() = HookCalls{};
    EXPECT_EQ(Load("TK400000.SET"), std::make_pair(2, ZFU_FILE_REFUSED));
    EXPECT_EQ(Block1(), Before);
    EXPECT_EQ(Calls().Saves, 0);
  }
}

// The card's system number judged as the host's import judges it: the
// number the controller holds now is its own (its own file loads back), and
// another one that this article's presets would set back is refused, by the
// card and by the import alike.
TEST_F(MemoryCardTest, TheCardAndTheImportJudgeAFilesSystemNumberAlike) {
  const struct {
    const char* Case;
    int32_t Held;
    bool Loads;
  } Cases[] = {
      {"the number the controller holds", 10101, true},
      {"a number this article's presets set back", 1, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    StartCardUnit();
    Mount();
    Value_SetRawById(Id_Solar_SystemId, 10101);
    ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
    const std::vector<uint8_t> File = ReadFile(Root() / "TK400000.SET");
    Value_SetRawById(Id_Solar_SystemId, Case.Held);
    Value_SetById(Id_Bedienercode, 4321);
    const int32_t Refused = Controller_CheckImportValues(File.data(), static_cast<int32_t>(File.size()), nullptr, 0);
    EXPECT_EQ(Refused == 0, Case.Loads) << "the import";
    EXPECT_EQ(Load("TK400000.SET"), Case.Loads ? Done : std::make_pair(2, ZFU_FILE_REFUSED)) << "the card";
    EXPECT_EQ(Get(Id_Solar_SystemId), Case.Loads ? 10101 : Case.Held);
    EXPECT_EQ(Get(Id_Bedienercode), Case.Loads ? 0 : 4321);
  }
}

// The list and the next name follow the card as it is, also between mounts:
// a file or the whole folder removed is noticed before the next save, which
// takes the name the list gives.
TEST_F(MemoryCardTest, TheListFollowsTheCardWhenFilesOrItsFolderVanish) {
  Mount();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  ASSERT_EQ(Listed()[0], "TK400001.SET");
  const std::vector<std::string> None(10, "");
  std::filesystem::remove(Root() / "TK400001.SET");
  Passes(1);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"TK400000.SET", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400001.SET");
  std::filesystem::remove_all(Root());
  Passes(1);
  EXPECT_EQ(Listed(), None);
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400000.SET");
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  EXPECT_TRUE(std::filesystem::exists(Root() / "TK400000.SET"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"TK400000.SET", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400001.SET");
  // Removed in the second before a save: the save's own pass sees it.
  std::filesystem::remove_all(Root());
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  EXPECT_EQ(Listed()[0], "TK400000.SET");
  EXPECT_EQ(Listed()[1], "");
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

// A mounted card that can no longer be read (on the PC its folder was
// replaced by a file) fails at the next pass: no card is shown and none of
// its files offered. It is mounted anew, which fails, so a save asked for
// meanwhile fails and the card waits to be pulled out; put in again, it is
// ready.
TEST_F(MemoryCardTest, ACardThatCannotBeListedFails) {
  Mount();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  ASSERT_EQ(Listed()[0], "TK400000.SET");
  std::filesystem::remove_all(Card());
  WriteFile(Card(), {1, 2, 3});
  Passes(1);
  EXPECT_EQ(Shown(), NoCard);
  EXPECT_EQ(Listed(), std::vector<std::string>(10, ""));
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "");
  Value_SetRawById(Id_ModalProgress_Phase, 0);
  Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
  Passes(4);
  EXPECT_EQ(Get(Id_SDKarte_Anfrage_SchreibeEinstellwerte), 0);
  EXPECT_EQ(Get(Id_ModalProgress_Phase), 2) << "the save fails";
  EXPECT_EQ(Shown(), (Status{0, 0, 0, 0, 0, 1})) << "a card that does not mount waits to be pulled out";
  std::filesystem::remove(Card());
  std::filesystem::create_directory(Card());
  components::SetCardState(0);
  Passes(2);
  components::SetCardState(FILE_STATE_INSERTED);
  Passes(3);
  EXPECT_EQ(Shown(), Ready);
  EXPECT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
}

// What a card played by a directory can hold beside files and folders (a
// pipe, links) and a folder with a settings file's name: none is listed as a
// settings file, a load of it is refused as the entry's own failure (the
// card stays mounted and ready), nothing waits on a pipe, and the next save
// takes a name above every one of the pattern.
TEST_F(MemoryCardTest, AnEntryThatIsNoFileIsNotListedAndItsLoadIsRefused) {
  namespace fs = std::filesystem;
  const struct {
    const char* Case;
    void (*Make)(const fs::path& Entry);
    int32_t Refused;
  } Cases[] = {
      {"a folder", [](const fs::path& Entry) { fs::create_directory(Entry); }, FILE_ERROR_DENIED},
      {"a pipe", [](const fs::path& Entry) { ASSERT_EQ(::mkfifo(Entry.c_str(), 0644), 0); }, FILE_ERROR_DENIED},
      {"a link to a device", [](const fs::path& Entry) { fs::create_symlink("/dev/zero", Entry); },
       FILE_ERROR_INVALID_NAME},
      {"a link to nothing", [](const fs::path& Entry) { fs::create_symlink("nothing", Entry); },
       FILE_ERROR_INVALID_NAME},
      {"a link to a folder", [](const fs::path& Entry) { fs::create_directory_symlink(Card(), Entry); },
       FILE_ERROR_INVALID_NAME},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    StartCardUnit();
    MakeSettingsFiles({0, 1});
    Case.Make(Root() / "TK400009.SET");
    Mount();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"TK400001.SET", "TK400000.SET", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400010.SET");
    EXPECT_EQ(Load("TK400009.SET"), std::make_pair(2, Case.Refused));
    Passes(2);
    EXPECT_EQ(SdKarte_GetZfuStateForTest()->CardState, ZFU_CARD_READY) << "not mounted anew";
    EXPECT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
    EXPECT_TRUE(fs::is_regular_file(Root() / "TK400010.SET"));
    EXPECT_EQ(Listed()[0], "TK400010.SET");
    EXPECT_EQ(Listed()[1], "TK400001.SET");
    EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
  }
}

// A load refused for what its name leads to (no such file, no folder of the
// settings files, no file there, a name the card refuses) is no fault of the
// card: it stays mounted as it is.
TEST_F(MemoryCardTest, ALoadRefusedForItsEntryLeavesTheCardMounted) {
  namespace fs = std::filesystem;
  const struct {
    const char* Case;
    int32_t State;
    void (*Make)();
    int32_t Refused;
  } Cases[] = {
      {"no such file", FILE_STATE_INSERTED, [] {}, FILE_ERROR_NO_FILE},
      {"no folder (a write-protected card may lack it)", FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED,
       [] { fs::remove_all(Root()); }, FILE_ERROR_NO_PATH},
      {"a folder of that name", FILE_STATE_INSERTED, [] { fs::create_directory(Root() / "TK400007.SET"); },
       FILE_ERROR_DENIED},
      {"a link", FILE_STATE_INSERTED, [] { fs::create_symlink("TK400000.SET", Root() / "TK400007.SET"); },
       FILE_ERROR_INVALID_NAME},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    StartCardUnit();
    MakeSettingsFiles({0});
    components::SetCardState(Case.State);
    Passes(2);
    Case.Make();
    const int Mounts = components::CardMounts();
    const uint32_t Mounted = SdKarte_GetZfuStateForTest()->CardState;
    EXPECT_EQ(Load("TK400007.SET"), std::make_pair(2, Case.Refused));
    Passes(3);
    EXPECT_EQ(components::CardMounts(), Mounts) << "not mounted anew";
    EXPECT_EQ(SdKarte_GetZfuStateForTest()->CardState, Mounted);
    EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
  }
}

// The card's own folder (TK4) cannot be made where a file or a link stands:
// such a card is one the controller cannot use, not a ready card whose saves
// fail. It is mounted anew every few passes and is ready once the folder can
// be made.
TEST_F(MemoryCardTest, ACardWhoseFolderCannotBeMadeIsAnErrorOfTheCard) {
  namespace fs = std::filesystem;
  const struct {
    const char* Case;
    void (*Make)(const fs::path& Folder);
  } Cases[] = {
      {"a file", [](const fs::path& Folder) { WriteFile(Folder, {1, 2, 3}); }},
      {"a link to nothing", [](const fs::path& Folder) { fs::create_symlink("nothing", Folder); }},
      {"a link to a folder", [](const fs::path& Folder) { fs::create_directory_symlink(Card() / "real", Folder); }},
  };
  for (const bool WhileRunning : {false, true}) {
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Case) + (WhileRunning ? ", while the card is in" : ", before"));
      StartCardUnit();
      fs::create_directories(Card() / "real");
      if (WhileRunning) Mount();
      fs::remove_all(Root());
      Case.Make(Root());
      for (int Pass = 0; Pass < 6; ++Pass) {
        Passes(1);
        EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "") << "no save is offered, pass " << Pass;
        EXPECT_EQ(Listed()[0], "") << "nor any file, pass " << Pass;
      }
      Value_SetRawById(Id_ModalProgress_Phase, 0);
      Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
      Passes(4);
      EXPECT_EQ(Get(Id_SDKarte_Anfrage_SchreibeEinstellwerte), 0);
      EXPECT_EQ(Get(Id_ModalProgress_Phase), 2) << "the save fails";
      EXPECT_EQ(Get(Id_ModalProgress_Result), ZVM_ERROR_CARD_GONE) << "as the card failed";
      fs::remove(Root());
      Passes(4);
      EXPECT_EQ(Shown(), Ready);
      EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400000.SET");
      EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
    }
  }
}

// A card without room may lack its folder (there was none to make it), or
// have a file where it belongs: it shows full, as it is, at every pass and
// with one mount, rather than failing and being mounted anew.
TEST_F(MemoryCardTest, AFullCardWithoutItsFolderShowsFull) {
  namespace fs = std::filesystem;
  const struct {
    const char* Case;
    void (*Make)(const fs::path& Folder);
    bool FolderInTheWay;
  } Cases[] = {
      {"no folder", [](const fs::path&) {}, false},
      {"a file where it belongs", [](const fs::path& Folder) { WriteFile(Folder, {1, 2, 3}); }, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    StartCardUnit();
    fs::remove_all(Root());
    Case.Make(Root());
    components::SetCardCapacity(1024);
    Passes(2);
    const int Mounts = components::CardMounts();
    EXPECT_EQ(Mounts, 1);
    for (int Pass = 0; Pass < 8; ++Pass) {
      EXPECT_EQ(Shown(), (Status{0, 1, 0, 1, 0, 0})) << "pass " << Pass;
      // No save can write while a file is where the folder belongs.
      EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), Case.FolderInTheWay ? "" : "TK400000.SET") << "pass " << Pass;
      Passes(1);
    }
    EXPECT_EQ(components::CardMounts(), Mounts) << "not mounted anew";
    // Given room, a card whose folder cannot be made is never shown ready.
    components::SetCardCapacity(1 << 20);
    for (int Pass = 0; Case.FolderInTheWay && Pass < 4; ++Pass) {
      Passes(1);
      EXPECT_NE(SdKarte_GetZfuStateForTest()->CardState, ZFU_CARD_READY) << "pass " << Pass;
      EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "") << "no save offered, pass " << Pass;
    }
    fs::remove(Root());
    Passes(3);
    EXPECT_EQ(Shown(), Ready);
    EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400000.SET");
    EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
  }
}

// A name whose entry was no file (a folder, a pipe, a link) and is replaced
// by a settings file is listed at the next pass, though no name changed.
TEST_F(MemoryCardTest, ANameThatBecomesAFileIsListedAtTheNextPass) {
  namespace fs = std::filesystem;
  const struct {
    const char* Case;
    void (*Make)(const fs::path& Entry);
  } Cases[] = {
      {"a folder", [](const fs::path& Entry) { fs::create_directory(Entry); }},
      {"a pipe", [](const fs::path& Entry) { ASSERT_EQ(::mkfifo(Entry.c_str(), 0644), 0); }},
      {"a link", [](const fs::path& Entry) { fs::create_symlink("TK400000.SET", Entry); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    StartCardUnit();
    MakeSettingsFiles({0});
    Case.Make(Root() / "TK400001.SET");
    Mount();
    Passes(2);
    ASSERT_EQ(Listed()[0], "TK400000.SET");
    fs::remove_all(Root() / "TK400001.SET");
    MakeSettingsFiles({1});
    Passes(1);
    EXPECT_EQ(Listed()[0], "TK400001.SET");
    EXPECT_EQ(Listed()[1], "TK400000.SET");
    const int Opened = components::CardOpens();
    Passes(2);
    EXPECT_EQ(components::CardOpens(), Opened) << "a file found is not opened again while the names stay";
  }
}

// Two names that differ only in case (a FAT card holds one of them; a folder
// on a PC both): each is listed as the card holds it, and a load takes the
// very file named.
TEST_F(MemoryCardTest, NamesThatDifferInCaseAreListedAndLoadedAsTheyAre) {
  Mount();
  Value_SetById(Id_Bedienercode, 1111);
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  Value_SetById(Id_Bedienercode, 2222);
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  std::filesystem::rename(Root() / "TK400000.SET", Root() / "tk400001.set");
  Passes(1);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"TK400001.SET", "tk400001.set", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400002.SET");
  const struct {
    const char* Name;
    int32_t Code;
  } Cases[] = {{"tk400001.set", 1111}, {"TK400001.SET", 2222}, {"tk400001.set", 1111}};
  for (const auto& Case : Cases) {
    ASSERT_EQ(Load(Case.Name), Done) << Case.Name;
    EXPECT_EQ(Get(Id_Bedienercode), Case.Code) << Case.Name;
  }
}

// A card with every number of the pattern in use, a hundred thousand files:
// a pass lists the folder once, the list shows the ten highest, no next name
// is offered, and a save is refused at once (as existing). The card is kept
// in memory, where so many files are made in a blink.
TEST_F(MemoryCardTest, ACardWithEveryNumberInUseIsListedOnceAPassAndRefusesASave) {
  struct InMemory {
    InMemory() { components::SetCardInMemory(true); }
    ~InMemory() {
      fakehost::ResetAll();
      components::SetCardInMemory(false);
    }
  } Memory;
  StartCardUnit();
  std::vector<std::string> Names;
  for (int32_t Number = 0; Number < 100000; ++Number) {
    char Name[24];
    std::snprintf(Name, sizeof Name, "TK4%05d.SET", static_cast<int>(Number));
    Names.push_back(Name);
  }
  ASSERT_TRUE(components::PutCardFiles("TK4", Names));
  Mount();
  EXPECT_EQ(Listed()[0], "TK499999.SET");
  EXPECT_EQ(Listed()[9], "TK499990.SET");
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "");
  size_t Before = components::CardListings().size();
  Passes(1);
  EXPECT_EQ(components::CardListings().size() - Before, 1u) << "a pass";
  Before = components::CardListings().size();
  EXPECT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), std::make_pair(2, static_cast<int32_t>(FILE_ERROR_EXIST)));
  EXPECT_LE(components::CardListings().size() - Before, 3u) << "the save's pass: the list, the save, the list anew";
}

// The card's folder is looked at every second: once a pass, whose listing
// gives the ten highest numbers and the next one alike (with the highest at
// the top of the numbers, the next is the lowest one free). The files listed
// are opened (to tell them from what is no file) only when the names
// changed.
TEST_F(MemoryCardTest, APassListsTheSettingsFolderOnce) {
  Mount();
  const auto ListingsOfAPass = [] {
    const size_t Before = components::CardListings().size();
    Passes(1);
    return components::CardListings().size() - Before;
  };
  EXPECT_EQ(ListingsOfAPass(), 1u) << "an empty folder";
  MakeSettingsFiles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  EXPECT_EQ(ListingsOfAPass(), 1u);
  EXPECT_EQ(Listed()[0], "TK400011.SET");
  EXPECT_EQ(Listed()[9], "TK400002.SET");
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400012.SET");
  const int Opened = components::CardOpens();
  EXPECT_EQ(ListingsOfAPass(), 1u);
  EXPECT_EQ(components::CardOpens(), Opened) << "no file opened while the names are the same";
  MakeSettingsFiles({99999});
  Passes(1);
  EXPECT_EQ(Listed()[0], "TK499999.SET");
  EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400012.SET") << "the lowest number free";
}

// A save that is cut off (power, the host killed) at any of its writes
// leaves no file under a settings file's name: the list does not show one,
// and nothing loads from it. The next save clears what was left.
TEST_F(MemoryCardTest, ASaveCutOffAtAnyWriteLeavesNoSettingsFile) {
  Mount();
  // The card as it is before each write of the save.
  static std::vector<std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>>> Moments;
  Moments.clear();
  const auto Snapshot = [] {
    std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> Files;
    // The card's root folder, where settings files live (the daily log is
    // elsewhere).
    for (const auto& Entry : std::filesystem::directory_iterator(Root())) {
      if (Entry.is_regular_file()) Files.emplace_back(Entry.path(), ReadFile(Entry.path()));
    }
    Moments.push_back(Files);
  };
  struct Context {
    RedsState* Reds;
    ValueId Resume;
  };
  static void (*TakeSnapshot)() = nullptr;
  TakeSnapshot = +Snapshot;
  const auto Provider = [](ZfuState*, int32_t BlockIndex, uint8_t* Buffer, int32_t, int32_t* Length,
                           void* Raw) -> Zvm_Error {
    auto* C = static_cast<Context*>(Raw);
    *Length = 0;
    TakeSnapshot();
    if (BlockIndex > 0 && C->Resume == 0) return 0;
    C->Reds->Data = ValueStoreBlock1;
    C->Reds->DataLength = VALUE_STORE_BLOCK1_SIZE;
    RedundantStorage_WriteValuesToBufferKeyed(C->Reds, &C->Resume, 512);
    std::memcpy(Buffer, C->Reds->Buffer, 512);
    *Length = 512;
    return 0;
  };
  RedsState* Reds = nullptr;
  ASSERT_EQ(Zfu_Reds2_GetRedsState(&Reds), 0);
  Context C{Reds, 0};
  ASSERT_EQ(Zfu_WriteSettings(SdKarte_GetZfuStateForTest(), Provider, &C), 0);
  ASSERT_TRUE(std::filesystem::exists(Root() / "TK400000.SET"));
  const std::vector<uint8_t> Whole = ReadFile(Root() / "TK400000.SET");
  ASSERT_GT(Moments.size(), 3u);
  Value_SetById(Id_Language, LANGUAGE_EN);
  const std::vector<uint8_t> Before = Block1();
  for (size_t Moment = 0; Moment < Moments.size(); ++Moment) {
    SCOPED_TRACE(Moment);
    std::filesystem::remove_all(Card());
    std::filesystem::create_directories(Root());
    size_t Bytes = 0;
    for (const auto& [Path, Content] : Moments[Moment]) {
      WriteFile(Path, Content);
      EXPECT_EQ(Path.filename(), ZFU_SETTINGS_TEMPORARY_NAME) << "only the save's own file, under its own name";
      Bytes = Content.size();
    }
    if (Moment > 0) {
      EXPECT_EQ(Bytes, 512 * Moment);
      EXPECT_EQ(std::vector<uint8_t>(Whole.begin(), Whole.begin() + static_cast<long>(Bytes)),
                ReadFile(Root() / ZFU_SETTINGS_TEMPORARY_NAME));
    }
    ASSERT_EQ(SdKarte_AktualisiereDateiliste(), 0);
    EXPECT_EQ(Listed()[0], "");
    EXPECT_EQ(Text(Id_SDKarte_Settings_FileNameNext), "TK400000.SET");
    EXPECT_EQ(Load("TK400000.SET"), std::make_pair(2, static_cast<int32_t>(FILE_ERROR_NO_FILE)));
    Passes(3);
    EXPECT_EQ(Block1(), Before);
  }
  // The next save takes the place of what was left.
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  EXPECT_FALSE(std::filesystem::exists(Root() / ZFU_SETTINGS_TEMPORARY_NAME));
  EXPECT_EQ(Listed()[0], "TK400000.SET");
  EXPECT_EQ(Load("TK400000.SET"), Done);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

// The card's folder deleted while a save writes: the save fails, and no
// settings file is said to be there.
TEST_F(MemoryCardTest, ASaveWhoseFolderIsDeletedMeanwhileFails) {
  Mount();
  const auto Provider = [](ZfuState*, int32_t BlockIndex, uint8_t* Buffer, int32_t, int32_t* Length,
                           void*) -> Zvm_Error {
    *Length = 0;
    if (BlockIndex == 2) std::filesystem::remove_all(Root());
    if (BlockIndex >= 4) return 0;
    std::memset(Buffer, 0xFF, 512);
    *Length = 512;
    return 0;
  };
  Zvm_Error Result = Zfu_WriteSettings(SdKarte_GetZfuStateForTest(), Provider, nullptr);
  EXPECT_LT(Result, 0);
  Zvm_Error_Free(&Result);
  EXPECT_FALSE(std::filesystem::exists(Root() / "TK400000.SET"));
}

// A load asked for before the card is mounted (the host's first command)
// waits for the card instead of answering that there is none.
TEST_F(MemoryCardTest, ALoadAskedBeforeTheCardIsMountedWaitsForIt) {
  Mount();
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  const std::vector<uint8_t> Saved = ReadFile(Root() / "TK400000.SET");
  StartCardUnit();
  SetTime(2024, 1, 31, 23, 50, 0);
  WriteFile(Root() / "TK400000.SET", Saved);
  Value_SetById(Id_Language, LANGUAGE_EN);
  SetBytes(Id_SDKarte_Settings_FileNameSelected, {'T', 'K', '4', '0', '0', '0', '0', '0', '.', 'S', 'E', 'T'});
  Value_SetRawById(Id_ModalProgress_Phase, 0);
  Value_SetRawById(Id_SDKarte_Anfrage_LeseEinstellwerte, 1);
  Passes(1);  // inserted, settling
  EXPECT_EQ(Get(Id_ModalProgress_Phase), 0) << "not answered while the card settles";
  EXPECT_EQ(Get(Id_SDKarte_Anfrage_LeseEinstellwerte), 1);
  Passes(1);  // mounted: the load is carried out
  EXPECT_EQ(Get(Id_ModalProgress_Phase), 1);
  EXPECT_EQ(Get(Id_ModalProgress_Result), 0);
  EXPECT_EQ(Get(Id_Language), LANGUAGE_DE);
}

// Nothing installs firmware from the card: a confirmed update request is
// left standing while the card is ready and has room, and is dropped only
// once the card is not ready.
TEST_F(MemoryCardTest, AnUpdateRequestInstallsNothingAndStandsWhileTheCardIsReady) {
  Mount();
  const std::vector<uint8_t> Before = Block1();
  Value_SetRawById(Id_SDKarte_Anfrage_Update, 1);
  Passes(3);
  EXPECT_EQ(Get(Id_SDKarte_Anfrage_Update), 1);
  EXPECT_EQ(Get(Id_SDKarte_Update_InProgress), 0);
  EXPECT_EQ(Block1(), Before);
  EXPECT_EQ(Shown(), Ready);
  components::SetCardState(FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED);
  Passes(1);
  EXPECT_EQ(Get(Id_SDKarte_Anfrage_Update), 0);
}

// ---- The daily log.

class DailyLogTest : public MemoryCardTest {
 protected:
  void SetUp() override {
    MemoryCardTest::SetUp();
    Value_SetRawById(Id_SDKarte_Logging_Intervall, 60);
    Mount();
  }
  static std::filesystem::path Day(const char* Path) { return Root() / Path; }
};

TEST_F(DailyLogTest, WritesOneRecordPerIntervalWithAHeaderWhenTheColumnsChange) {
  // 23:50:00 was logged by the mount's pass; the rest of the minute adds nothing.
  for (int i = 0; i < 5; ++i) {
    AddSeconds(10);
    Passes(1);
  }
  AddSeconds(15);  // 23:51:05
  Passes(1);
  std::vector<std::string> Lines = cardtest::Lines(Day("2024/01/20240131.TXT"));
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0].rfind("Datum und Uhrzeit\tSensor S1\t", 0), 0u) << Lines[0];
  EXPECT_EQ(Lines[1].rfind("31.01.2024 23:50\t", 0), 0u) << Lines[1];
  EXPECT_EQ(Lines[2].rfind("31.01.2024 23:51\t", 0), 0u) << Lines[2];
  const auto Columns = [](const std::string& Line) { return std::count(Line.begin(), Line.end(), '\t') + 1; };
  EXPECT_EQ(Columns(Lines[1]), Columns(Lines[0]));
  EXPECT_GT(Columns(Lines[0]), 100);
  for (const std::string& Line : Lines) EXPECT_NE(Line.back(), '\t');
  // Days left: free kilobytes x 1024 x interval / bytes of the last record / 86400.
  int32_t Free = 0;
  ASSERT_EQ(File_GetFree(&Free), 0);
  EXPECT_EQ(Get(Id_SDKarte_Status_Restzeit), int64_t{Free} * 1024 * 60 / static_cast<int64_t>(Lines[2].size() + 2) / 86400);

  // Another language: a new header in the same file.
  Value_SetById(Id_Language, LANGUAGE_EN);
  AddSeconds(60);
  Passes(1);
  Lines = cardtest::Lines(Day("2024/01/20240131.TXT"));
  ASSERT_EQ(Lines.size(), 5u);
  EXPECT_EQ(Lines[3].rfind("Date and time\tSensor S1\t", 0), 0u) << Lines[3];
  // A new day: a new file, with its header.
  AddSeconds(8 * 60);  // 00:00:05
  Passes(1);
  Lines = cardtest::Lines(Day("2024/02/20240201.TXT"));
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].rfind("Date and time\t", 0), 0u);
  EXPECT_EQ(Lines[1].rfind("01.02.2024 0:00\t", 0), 0u) << Lines[1];
  // The card pulled and inserted: the next record starts with a header again.
  components::SetCardState(0);
  Passes(2);
  components::SetCardState(FILE_STATE_INSERTED);
  Passes(1);
  AddSeconds(60);
  Passes(1);
  EXPECT_EQ(cardtest::Lines(Day("2024/02/20240201.TXT")).size(), 4u);
}

// The day's file cannot be made (something in its way, as a card without
// room for another entry): the write error is shown, through the remount
// and the intervals that fail too, until a record is written again; then
// the file starts with its header.
TEST_F(DailyLogTest, AWriteErrorStaysShownUntilLoggingResumes) {
  std::filesystem::remove(Day("2024/01/20240131.TXT"));
  std::filesystem::create_directories(Day("2024/01/20240131.TXT"));
  for (int Interval = 0; Interval < 3; ++Interval) {
    SCOPED_TRACE(Interval);
    AddSeconds(60);
    Passes(1);
    EXPECT_EQ(Get(Id_SDKarte_Status_Schreibfehler), 1);
    Passes(3);  // remounted: the card is there, the error still shown
    EXPECT_EQ(Get(Id_SDKarte_Status_KarteVorhanden), 1);
    EXPECT_EQ(Get(Id_SDKarte_Status_Schreibfehler), 1);
  }
  std::filesystem::remove(Day("2024/01/20240131.TXT"));
  AddSeconds(60);
  Passes(1);
  const std::vector<std::string> Lines = cardtest::Lines(Day("2024/01/20240131.TXT"));
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].rfind("Datum und Uhrzeit\t", 0), 0u) << Lines[0];
  EXPECT_EQ(Shown(), Ready);
  // A card pulled takes its error with it.
  std::filesystem::remove(Day("2024/01/20240131.TXT"));
  std::filesystem::create_directories(Day("2024/01/20240131.TXT"));
  AddSeconds(60);
  Passes(1);
  EXPECT_EQ(Get(Id_SDKarte_Status_Schreibfehler), 1);
  components::SetCardState(0);
  Passes(2);
  EXPECT_EQ(Shown(), NoCard);
}

// The day's file deleted under the log (the space check deletes the oldest
// logs, today's among them on a card that is short of room) or emptied: the
// next record starts the file with its header.
TEST_F(DailyLogTest, ADayFileMadeAnewStartsWithItsHeader) {
  const std::filesystem::path File = Day("2024/01/20240131.TXT");
  for (bool Deleted : {true, false}) {
    SCOPED_TRACE(Deleted ? "deleted" : "emptied");
    if (Deleted) {
      std::filesystem::remove(File);
    } else {
      WriteFile(File, {});
    }
    AddSeconds(60);
    Passes(1);
    const std::vector<std::string> Lines = cardtest::Lines(File);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].rfind("Datum und Uhrzeit\t", 0), 0u) << Lines[0];
  }
}

// A record torn by a power cut (the file ends within a line): it is cut back
// before the next one, so that no line is glued to it, whether the next
// record comes with a header (a new start) or without.
TEST_F(DailyLogTest, ATornLastRecordIsCutBackBeforeTheNextOne) {
  const std::filesystem::path File = Day("2024/01/20240131.TXT");
  ASSERT_EQ(cardtest::Lines(File).size(), 2u);
  for (const char* Torn : {"31.01.2024 23:5", "31.01.2024 23:51\t12.3\r", "Datum und"}) {
    SCOPED_TRACE(Torn);
    const std::vector<uint8_t> Before = ReadFile(File);
    std::vector<uint8_t> Bytes = Before;
    Bytes.insert(Bytes.end(), Torn, Torn + std::strlen(Torn));
    WriteFile(File, Bytes);
    AddSeconds(60);
    Passes(1);
    // The lines before, then the new record alone on its line.
    const std::vector<uint8_t> After = ReadFile(File);
    ASSERT_GT(After.size(), Before.size() + 2);
    EXPECT_EQ(std::vector<uint8_t>(After.begin(), After.begin() + static_cast<long>(Before.size())), Before);
    const std::string Record(After.begin() + static_cast<long>(Before.size()), After.end());
    EXPECT_EQ(Record.rfind("31.01.2024 ", 0), 0u) << Record;
    EXPECT_EQ(Record.find("\r\n"), Record.size() - 2) << Record;
  }
  // As after a power cut: a new start writes its header on a line of its own.
  std::vector<uint8_t> Bytes = ReadFile(File);
  const std::string Torn = "31.01.2024 23:5";
  Bytes.insert(Bytes.end(), Torn.begin(), Torn.end());
  WriteFile(File, Bytes);
  components::SetCardState(0);
  Passes(2);
  components::SetCardState(FILE_STATE_INSERTED);
  Passes(2);
  AddSeconds(60);
  Passes(1);
  const std::vector<std::string> Lines = cardtest::Lines(File);
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_EQ(Lines[Lines.size() - 2].rfind("Datum und Uhrzeit\t", 0), 0u) << Lines[Lines.size() - 2];
}

// After a load, the card's readings stand as before: the days of logging
// left are not the 0 the defaults under the file leave.
TEST_F(DailyLogTest, ALoadKeepsTheDaysOfLoggingLeft) {
  AddSeconds(60);
  Passes(1);
  const int32_t DaysLeft = Get(Id_SDKarte_Status_Restzeit);
  ASSERT_GT(DaysLeft, 0);
  ASSERT_NE(DaysLeft, 65535);
  ASSERT_EQ(Ask(Id_SDKarte_Anfrage_SchreibeEinstellwerte), Done);
  ASSERT_EQ(Load("TK400000.SET"), Done);
  EXPECT_EQ(Get(Id_SDKarte_Status_Restzeit), DaysLeft);
}

TEST_F(DailyLogTest, AnIntervalOfZeroOrLessLogsNothing) {
  std::filesystem::remove_all(Root() / "2024");
  for (int32_t Interval : {0, -60}) {
    Value_SetRawById(Id_SDKarte_Logging_Intervall, Interval);
    for (int i = 0; i < 3; ++i) {
      AddSeconds(61);
      Passes(1);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Root() / "2024"));
  EXPECT_EQ(Shown(), Ready);
}

// Thirty columns of sixty characters.
Zvm_Error WideColumns(ZfuState*, int32_t Column, uint32_t* Checksum, char* Header, int32_t HeaderSize, char* Value,
                      int32_t ValueSize, void*) {
  if (Checksum != nullptr) return 0;
  if (Column >= 30) return ZFU_NO_COLUMN;
  char* Text = Header != nullptr ? Header : Value;
  int32_t Size = Header != nullptr ? HeaderSize : ValueSize;
  std::memset(Text, 'w', 60);
  Text[std::min(60, Size - 1)] = 0;
  return 0;
}

TEST_F(DailyLogTest, ARecordIsWrittenWholeOrNotAtAll) {
  // 600 bytes left in the file's cluster and 1 KB on the card: the record's
  // third block of 512 bytes finds no room.
  const std::filesystem::path File = Day("2024/01/20240131.TXT");
  std::vector<uint8_t> Lines(4096 - 600, 'x');
  Lines[Lines.size() - 2] = '\r';
  Lines[Lines.size() - 1] = '\n';
  WriteFile(File, Lines);
  components::SetCardCapacity(1 << 20);
  int32_t Free = 0;
  ASSERT_EQ(File_GetFree(&Free), 0);
  components::SetCardCapacity((1 << 20) - Free + 1);
  AddSeconds(60);
  Zvm_Error Result = Zfu_LogData(SdKarte_GetZfuStateForTest(), 60, WideColumns, nullptr);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_RESULT);
  Zvm_Error_Free(&Result);
  EXPECT_EQ(ReadFile(File), Lines);
}

}  // namespace
