// The memory card: names found on the card and files read from it. A
// settings-file name passes the check only when it is a plain name of the
// pattern (against a reference check); the next file number names no file
// there is; making room deletes daily logs only, oldest first, and nothing
// else; a settings file either loads as the same bytes transferred by the
// host would, or changes nothing. A load takes only a whole file (every
// setting, whole buffers, each undamaged): a file of the fuzzer's bytes alone
// is refused before it, so the load itself is reached by a whole file the
// controller exports with the fuzzer's bytes laid over its values; such a
// file loads with every setting at its value exactly when the host's import
// takes each value, and is otherwise refused for that alone. The fake host
// keeps the card in memory: a directory on the disk made and removed per
// input cost most of the time.
#include <set>

#include "app/host_transfer.h"
#include "app/host_values.h"
#include "fakehost/fake_host.h"
#include "fuzz/fuzz_target.h"
#include "platform/components.h"
#include "storage/card_test_support.h"
#include "storage/file_utils.h"
#include "storage/redundant_storage.h"
#include "storage/test_support.h"
#include "values/value_access.h"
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

constexpr size_t BufferSize = 512;

// One value item of a settings file, read from the format's description:
// where its head lies, how many argument bytes follow it (a number), or
// where its bytes lie and how many (a byte block), and the id of its key.
struct ValueItem {
  size_t Head;
  size_t Extra;   // a number's argument bytes: 0, 1, 2 or 4
  bool Block;
  size_t Length;  // a byte block's bytes, behind its head
  ValueId Id;
};

// The head of an item at At: its argument bytes (or -1 past the forms the
// writer uses), its argument and major type.
int HeadExtra(const fuzz::Bytes& File, size_t At, uint32_t* Argument, uint8_t* Major) {
  const uint8_t Info = File[At] & 0x1F;
  const int Extra = Info < 24 ? 0 : Info <= 26 ? 1 << (Info - 24) : -1;
  if (Extra < 0 || At + 1 + static_cast<size_t>(Extra) > File.size()) return -1;
  uint32_t Value = Info < 24 ? Info : 0;
  for (int i = 0; i < Extra; ++i) Value = Value << 8 | File[At + 1 + static_cast<size_t>(i)];
  *Argument = Value;
  *Major = static_cast<uint8_t>(File[At] >> 5);
  return Extra;
}

// The value items of the keyed buffers of a file in order: a header record
// of 8 bytes, the map's start 0xBF, key and value items up to 0xFF.
std::vector<ValueItem> ValueItems(const fuzz::Bytes& File) {
  std::vector<ValueItem> Items;
  for (size_t Chunk = 0; Chunk + BufferSize <= File.size(); Chunk += BufferSize) {
    const size_t End = Chunk + BufferSize - 1;
    size_t At = Chunk + 9;
    FUZZ_CHECK(File[At - 1] == 0xBF);
    while (At < End && File[At] != 0xFF) {
      uint32_t Key = 0, Argument = 0;
      uint8_t Major = 0;
      const int KeyExtra = HeadExtra(File, At, &Key, &Major);
      FUZZ_CHECK(KeyExtra >= 0 && Major == 0);
      At += 1 + static_cast<size_t>(KeyExtra);
      ValueItem Item{At, 0, false, 0, RedundantStorage_ValueStoreDescriptor.IdOfKey(Key)};
      const int Extra = HeadExtra(File, At, &Argument, &Major);
      FUZZ_CHECK(Extra >= 0 && Major <= 2 && Item.Id != 0);
      Item.Extra = static_cast<size_t>(Extra);
      At += 1 + Item.Extra;
      if (Major == 2) {
        Item.Block = true;
        Item.Length = Argument;
        At += Argument;
      }
      FUZZ_CHECK(At <= End);
      Items.push_back(Item);
    }
  }
  return Items;
}

// The whole settings file the controller exports from its defaults (the
// writer of the card's settings files and of the host's export), made once.
const fuzz::Bytes& WholeFile() {
  static const fuzz::Bytes File = [] {
    Start();
    fuzz::Bytes Export(256 * BufferSize);
    Export.resize(static_cast<size_t>(Controller_StorageToBuffer(Export.data(), static_cast<int32_t>(Export.size()))));
    FUZZ_CHECK(!Export.empty() && Export.size() < 256 * BufferSize);
    return Export;
  }();
  return File;
}

// The values' bytes of a file: each number's head, then its argument bytes;
// each byte block's bytes.
size_t ValueBytes(const ValueItem& Item) { return Item.Block ? Item.Length : 1 + Item.Extra; }

// The whole file's value items, and how many values' bytes they hold.
const std::vector<ValueItem>& WholeItems() {
  static const std::vector<ValueItem> Items = ValueItems(WholeFile());
  return Items;
}
size_t WholeValueBytes() {
  static const size_t Count = [] {
    size_t Sum = 0;
    for (const ValueItem& Item : WholeItems()) Sum += ValueBytes(Item);
    return Sum;
  }();
  return Count;
}

// The whole file with its values' bytes laid over by Over from the values'
// byte Offset on. Replace: the input's bytes stand for the file's, else
// they are XORed onto them. A head keeps its form: only its sign bit
// changes, and the value itself where the head holds it (0..23). The
// buffers' structure stays, so every check of a whole file passes but the
// values' own.
fuzz::Bytes LaidOver(const fuzz::Bytes& Over, size_t Offset, bool Replace) {
  fuzz::Bytes File = WholeFile();
  size_t Byte = 0, Next = 0;
  auto Lay = [&](uint8_t Old) {
    if (Byte++ < Offset || Next >= Over.size()) return Old;
    const uint8_t New = Over[Next++];
    return Replace ? New : static_cast<uint8_t>(Old ^ New);
  };
  for (const ValueItem& Item : WholeItems()) {
    if (Next >= Over.size()) break;
    if (Byte + ValueBytes(Item) <= Offset) {
      Byte += ValueBytes(Item);
      continue;
    }
    if (Item.Block) {
      for (size_t i = 0; i < Item.Length; ++i) {
        uint8_t& Laid = File[Item.Head + 1 + Item.Extra + i];
        Laid = Lay(Laid);
      }
      continue;
    }
    uint8_t& Head = File[Item.Head];
    const uint8_t New = Lay(Head);
    uint8_t Info = Head & 0x1F;
    if (Item.Extra == 0) {
      Info = New & 0x1F;
      if (Info > 23) Info = static_cast<uint8_t>(Info - 8);
    }
    Head = static_cast<uint8_t>((New & 0x20) | Info);
    for (size_t i = 1; i <= Item.Extra; ++i) File[Item.Head + i] = Lay(File[Item.Head + i]);
  }
  return File;
}

// What each value of the whole file laid over holds for its id, as the
// format says: a number, or a byte block's bytes (the file's form is the
// whole file's).
struct FileValue {
  ValueId Id;
  bool Block;
  int32_t Number;
  fuzz::Bytes Bytes;
};
std::vector<FileValue> FileValues(const fuzz::Bytes& File) {
  std::vector<FileValue> Values;
  for (const ValueItem& Item : WholeItems()) {
    uint32_t Argument = 0;
    uint8_t Major = 0;
    HeadExtra(File, Item.Head, &Argument, &Major);
    const auto Number = static_cast<int32_t>(Major == 1 ? ~Argument : Argument);
    FileValue Value{Item.Id, Item.Block, Number, {}};
    if (Item.Block) {
      const auto First = File.begin() + static_cast<std::ptrdiff_t>(Item.Head + 1 + Item.Extra);
      Value.Bytes.assign(First, First + static_cast<std::ptrdiff_t>(Item.Length));
    }
    Values.push_back(Value);
  }
  return Values;
}

// The settings the load may change, and those a refused file leaves.
fuzz::Bytes Settings() {
  fuzz::Bytes Out(VALUE_STORE_BLOCK1_SIZE + VALUE_STORE_VOLATILE_SIZE);
  std::memcpy(Out.data(), ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE);
  std::memcpy(Out.data() + VALUE_STORE_BLOCK1_SIZE, ValueStoreVolatile, VALUE_STORE_VOLATILE_SIZE);
  return Out;
}

// A settings file of the pattern's first name with the input as content
// (up to four buffers), or (Whole) the controller's whole file laid over by
// the input from the offset its first two bytes give.
void CheckSettingsFile(fuzz::Input& In, bool Whole, bool Replace) {
  fuzz::Bytes Content;
  if (Whole) {
    const size_t Offset = In.U16() % WholeValueBytes();
    Content = LaidOver(In.Take(4 * BufferSize), Offset, Replace);
  } else {
    Content = In.Take(4 * BufferSize);
  }
  ZfuState* State = Start();
  char Name[ZFU_NAME_SIZE];
  FUZZ_CHECK(Zfu_FormatPatternFilename(State, State->SettingsFilenamePattern, 1, Name, sizeof Name) == ZVM_OK);
  FUZZ_CHECK(fakehost::components::PutCardFile(Root + Name, Content));
  const fuzz::Bytes Before = Settings();
  Zvm_Error Result = Zfu_Reds2_ReadSettings(State, Name);
  const Zvm_Error Cause = Zvm_Error_GetRootCause(Result);
  Zvm_Error_ResetPool();
  const fuzz::Bytes Read = Settings();
  FUZZ_CHECK(fakehost::components::OpenFiles() == 0);
  if (Whole) {
    // Whole and in form: refused for a value the host's import refuses, and
    // for nothing else.
    const int32_t Refused =
        Controller_CheckImportValues(Content.data(), static_cast<int32_t>(Content.size()), nullptr, 0);
    FUZZ_CHECK(Result >= 0 ? Refused == 0 : Refused > 0 && Cause == ZFU_FILE_REFUSED);
  }
  if (Result < 0) {
    FUZZ_CHECK(Read == Before);
    return;
  }
  if (Whole) {
    // Every setting holds the file's value.
    for (const FileValue& Value : FileValues(Content)) {
      const ValueDescriptor* Descriptor = Value_FindDescriptor(Value.Id);
      FUZZ_CHECK(Descriptor != nullptr && Descriptor->Target.Variable() != nullptr);
      if (!Value.Block) {
        FUZZ_CHECK(Value_Get(Value.Id, Descriptor, 0) == Value.Number);
      } else {
        const auto* Variable = static_cast<const uint8_t*>(Descriptor->Target.Variable());
        FUZZ_CHECK(fuzz::Bytes(Variable, Variable + ValueType_ByteBlockLength(Descriptor->Type)) == Value.Bytes);
      }
    }
  }
  std::memcpy(ValueStoreBlock1, Before.data(), VALUE_STORE_BLOCK1_SIZE);
  FUZZ_CHECK(Controller_BufferToStorage(Content.data(), static_cast<int32_t>(Content.size())) == ZVM_OK);
  FUZZ_CHECK(fuzz::Bytes(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE) ==
             fuzz::Bytes(Read.begin(), Read.begin() + VALUE_STORE_BLOCK1_SIZE));
}

}  // namespace

// Byte 0 even: names on the card; odd: a settings file, bit 1 clear: of the
// input's bytes; set: the whole file with the input laid over its values,
// bit 2 set: in their place, else XORed onto them.
ZVM_FUZZ_TARGET(card) {
  fuzz::Input In(Data, Size);
  const uint8_t Flags = In.Byte();
  if (Flags % 2 == 0) {
    CheckNames(In);
  } else {
    CheckSettingsFile(In, (Flags & 2) != 0, (Flags & 4) != 0);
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
  std::vector<fuzz::Bytes> Seeds{Names({First, "2024/01/20240101.TXT", "2024/01/20240102.txt", "2023/12/20231231.TXT",
                                        "2000/01/20000101.TXT", "2024/01/x.TXT", "DATA.TXT"}),
                                 Names({"../x", "a/b", "SET.DAT", "a:b"}), Settings};
  // The whole file as exported, then with one value put in place: a number
  // at an end of its nominal range, which loads, or past it, which is
  // refused; a byte block's bytes.
  Seeds.push_back({3});
  auto Put = [](size_t Offset, const fuzz::Bytes& Bytes) {
    fuzz::Bytes Out{7, static_cast<uint8_t>(Offset), static_cast<uint8_t>(Offset >> 8)};
    Out.insert(Out.end(), Bytes.begin(), Bytes.end());
    return Out;
  };
  auto Loads = [](const fuzz::Bytes& Input) {
    fuzz::Input In(Input.data(), Input.size());
    In.Byte();
    const size_t Offset = In.U16() % WholeValueBytes();
    const fuzz::Bytes File = LaidOver(In.Rest(), Offset, true);
    return Controller_CheckImportValues(File.data(), static_cast<int32_t>(File.size()), nullptr, 0) == 0;
  };
  std::vector<fuzz::Bytes> Loading, Refused;
  bool Block = false;
  size_t Offset = 0;
  Start();
  for (const ValueItem& Item : WholeItems()) {
    const size_t At = Offset;
    Offset += ValueBytes(Item);
    if (Item.Block) {
      if (!Block) Seeds.push_back(Put(At, fuzz::Bytes(Item.Length, 'Z')));
      Block = true;
      continue;
    }
    ValueInfo Info{};
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(Item.Id, Value_FindDescriptor(Item.Id), 0, &Info, 1);
    for (int64_t Wide : {int64_t{Info.NominalMax}, int64_t{Info.NominalMax} + 1}) {
      if (Wide > INT32_MAX) continue;
      const auto Value = static_cast<int32_t>(Wide);
      const uint32_t Argument = Value < 0 ? ~static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
      if (Item.Extra == 0 ? Argument > 23 : Item.Extra < 4 && Argument >> (8 * Item.Extra) != 0) continue;
      fuzz::Bytes Bytes{static_cast<uint8_t>((Value < 0 ? 0x20 : 0) | (Item.Extra == 0 ? Argument : 0))};
      for (size_t i = Item.Extra; i > 0; --i) Bytes.push_back(static_cast<uint8_t>(Argument >> (8 * (i - 1))));
      const fuzz::Bytes Input = Put(At, Bytes);
      (Loads(Input) ? Loading : Refused).push_back(Input);
    }
  }
  for (size_t i = 0; i < 4 && !Loading.empty(); ++i) Seeds.push_back(Loading[i * (Loading.size() - 1) / 3]);
  if (!Refused.empty()) Seeds.push_back(Refused.front());
  return Seeds;
}
