// The memory card: names found on the card and files read from it. A
// settings-file name passes the check only when it is a plain name of the
// pattern (against a reference check); the next file number names no file
// there is; making room deletes daily logs only, oldest first, and nothing
// else; a settings file either loads as the same bytes transferred by the
// host would, or changes nothing. The fake host keeps the card in memory: a
// directory on the disk made and removed per input cost most of the time.
#include <set>

#include "app/host_transfer.h"
#include "fakehost/fake_host.h"
#include "fuzz/fuzz_target.h"
#include "platform/components.h"
#include "storage/card_test_support.h"
#include "storage/file_utils.h"
#include "storage/test_support.h"
#include "values/value_store.h"

namespace {

// The edition's directory on the card (cardtest::Root()).
const std::string Root = "TK4/";

ZfuState* Start() {
  fakehost::components::SetStorageSizes({4096, 4096});
  fakehost::components::SetCardInMemory(true);
  cardtest::StartCardUnit();
  FUZZ_CHECK(File_Mount() == 0);
  ZfuState* State = SdKarte_GetZfuStateForTest();
  FUZZ_CHECK(Zfu_MkDirRecursively(State, State->RootDirname) == ZVM_OK);
  return State;
}

// The reference check of a settings-file name: ended within Size bytes,
// 1..31 characters, no '/', '\\', ':' or "..", and the pattern's shape:
// letters in either case, a digit for each '?', the rest as it stands.
bool ReferenceNameCheck(const std::string& Name, const char* Pattern) {
  if (Name.empty() || Name.size() > 31) return false;
  if (Name.find_first_of("/\\:") != std::string::npos || Name.find("..") != std::string::npos) return false;
  if (Name.size() != std::strlen(Pattern)) return false;
  uint64_t Number = 0;
  for (size_t i = 0; i < Name.size(); ++i) {
    char C = Name[i], P = Pattern[i];
    if (P == '?') {
      if (C < '0' || C > '9') return false;
      Number = Number * 10 + static_cast<uint64_t>(C - '0');
    } else if (std::isalpha(static_cast<unsigned char>(P)) ? std::toupper(C) != std::toupper(P) : C != P) {
      return false;
    }
  }
  return Number <= 0x7FFFFFFF;
}

// A daily log by its path below the root: YYYY/MM/NNNNNNNN.TXT, the year
// from 2001 on, the month from 01 on, letters in either case; its age as
// making room walks the logs: by year directory, month directory, then the
// date code of the name (a log filed under another date goes by its
// directories); -1 for any other file.
int64_t LogAge(const std::string& Path) {
  auto Digits = [&](size_t At, size_t N) {
    for (size_t i = At; i < At + N; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(Path[i]))) return false;
    }
    return true;
  };
  if (Path.size() != 20 || Path[4] != '/' || Path[7] != '/' || !Digits(0, 4) || !Digits(5, 2) || !Digits(8, 8)) {
    return -1;
  }
  std::string Ext = Path.substr(16);
  for (char& C : Ext) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  const int64_t Year = std::stoi(Path.substr(0, 4)), Month = std::stoi(Path.substr(5, 2));
  if (Ext != ".TXT" || Year < 2001 || Month < 1) return -1;
  return (Year * 100 + Month) * 100000000 + std::stoi(Path.substr(8, 8));
}

// Every file below the root, by its path there.
std::set<std::string> Files() {
  std::set<std::string> Out;
  for (const std::string& File : fakehost::components::CardFiles()) {
    if (File.starts_with(Root)) Out.insert(File.substr(Root.size()));
  }
  return Out;
}

void CheckNames(fuzz::Input& In) {
  ZfuState* State = Start();
  const char* Pattern = State->SettingsFilenamePattern;
  // Names out of an alphabet that reaches the pattern, the logs' shape and
  // the separators; each becomes a file on the card.
  static const char Alphabet[] = "0123456789/.\\:?TXtxDATSEPRabcz_-";
  std::vector<std::string> Names;
  for (int n = 0; n < 12 && !In.Empty(); ++n) {
    size_t Length = In.Byte() % 34;
    std::string Name;
    for (size_t i = 0; i < Length; ++i) Name += Alphabet[In.Byte() % (sizeof Alphabet - 1)];
    Names.push_back(Name);
    // The check takes the bytes as a value holds them: Size bytes, maybe
    // without their end.
    char Value[32];
    std::memset(Value, 'x', sizeof Value);
    std::memcpy(Value, Name.data(), std::min(Name.size(), sizeof Value));
    if (Name.size() < sizeof Value) Value[Name.size()] = 0;
    bool Passed = Zfu_CheckSettingsFilename(State, Value, sizeof Value) == ZVM_OK;
    Zvm_Error_ResetPool();
    FUZZ_CHECK(Passed == (Name.size() < sizeof Value && ReferenceNameCheck(Name, Pattern)));
    // A file on the card, where the host's file system takes the name.
    if (Name.empty() || Name.find_first_of("\\:?") != std::string::npos || Name.front() == '/' ||
        Name.find("..") != std::string::npos || Name.find("//") != std::string::npos || Name.back() == '/' ||
        Name.find("/./") != std::string::npos || Name[0] == '.') {
      continue;
    }
    fakehost::components::PutCardFile(Root + Name, {1, 2, 3});
  }
  const std::set<std::string> Before = Files();

  int32_t Next = -2;
  FUZZ_CHECK(Zfu_NextFileNumber(State, State->RootDirname, Pattern, &Next) == ZVM_OK);
  FUZZ_CHECK(Next >= -1);
  if (Next >= 0) {
    char Name[ZFU_NAME_SIZE];
    FUZZ_CHECK(Zfu_FormatPatternFilename(State, Pattern, Next, Name, sizeof Name) == ZVM_OK);
    int32_t Number = -1;
    FUZZ_CHECK(Zfu_MatchPattern(Name, Pattern, &Number) == 1 && Number == Next);
    for (const std::string& File : Before) FUZZ_CHECK(Zfu_MatchPattern(File.c_str(), Name, nullptr) == 0);
  }

  // Room for more than the card holds: every daily log goes, oldest first,
  // and nothing else.
  fakehost::components::SetCardCapacity(64 + In.Byte() % 64);
  int32_t Enough = -1;
  Zvm_Error Result = Zfu_EnsureSpace(State, 60, &Enough);
  Zvm_Error_ResetPool();
  const std::set<std::string> After = Files();
  int64_t NewestDeleted = -1, OldestKept = INT64_MAX;
  for (const std::string& File : Before) {
    int64_t Age = LogAge(File);
    bool Kept = After.count(File) != 0;
    if (Age < 0) {
      FUZZ_CHECK(Kept);
    } else if (Kept) {
      OldestKept = std::min(OldestKept, Age);
    } else {
      NewestDeleted = std::max(NewestDeleted, Age);
    }
  }
  FUZZ_CHECK(NewestDeleted <= OldestKept || Result < 0);
  FUZZ_CHECK(fakehost::components::OpenFiles() == 0);
}

// A settings file of the pattern's first name with the input as content.
void CheckSettingsFile(fuzz::Input& In) {
  ZfuState* State = Start();
  fuzz::Bytes Content = In.Take(4 * 512);
  char Name[ZFU_NAME_SIZE];
  FUZZ_CHECK(Zfu_FormatPatternFilename(State, State->SettingsFilenamePattern, 1, Name, sizeof Name) == ZVM_OK);
  FUZZ_CHECK(fakehost::components::PutCardFile(Root + Name, Content));
  const fuzz::Bytes Before(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  Zvm_Error Result = Zfu_Reds2_ReadSettings(State, Name);
  Zvm_Error_ResetPool();
  const fuzz::Bytes Read(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  FUZZ_CHECK(fakehost::components::OpenFiles() == 0);
  if (Result < 0) {
    FUZZ_CHECK(Read == Before);
    return;
  }
  std::memcpy(ValueStoreBlock1, Before.data(), Before.size());
  FUZZ_CHECK(Controller_BufferToStorage(Content.data(), static_cast<int32_t>(Content.size())) == ZVM_OK);
  FUZZ_CHECK(fuzz::Bytes(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE) == Read);
}

}  // namespace

// Byte 0 even: names on the card; odd: a settings file's content.
ZVM_FUZZ_TARGET(card) {
  fuzz::Input In(Data, Size);
  if (In.Byte() % 2 == 0) {
    CheckNames(In);
  } else {
    CheckSettingsFile(In);
  }
}

ZVM_FUZZ_SEEDS(card) {
  static const std::string Alphabet = "0123456789/.\\:?TXtxDATSEPRabcz_-";
  auto Names = [](std::initializer_list<std::string> List) {
    fuzz::Bytes Out{0};
    for (const std::string& Name : List) {
      Out.push_back(static_cast<uint8_t>(Name.size()));
      for (char C : Name) Out.push_back(static_cast<uint8_t>(Alphabet.find(C)));
    }
    return Out;
  };
  ZfuState* State = Start();
  char First[ZFU_NAME_SIZE];
  Zfu_FormatPatternFilename(State, State->SettingsFilenamePattern, 7, First, sizeof First);
  fuzz::Bytes Settings{1};
  fuzz::Bytes Export(64 * 512);
  Export.resize(static_cast<size_t>(Controller_StorageToBuffer(Export.data(), static_cast<int32_t>(Export.size()))));
  Settings.insert(Settings.end(), Export.begin(), Export.begin() + std::min<size_t>(Export.size(), 3 * 512));
  return {Names({First, "2024/01/20240101.TXT", "2024/01/20240102.txt", "2023/12/20231231.TXT", "2000/01/20000101.TXT",
                 "2024/01/x.TXT", "DATA.TXT"}),
          Names({"../x", "a/b", "SET.DAT", "a:b"}), Settings};
}
