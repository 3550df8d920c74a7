#include "storage/file_utils.h"

#include <cstring>

#include "kernel/format.h"
#include "platform/components.h"

namespace {

constexpr int32_t FirstLogYear = 2001;

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
char Upper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// Whether A comes before B in the order asked for.
bool Before(int32_t A, int32_t B, int32_t SortOrder) { return SortOrder == ZFU_SORTORDER_ASCENDING ? A < B : A > B; }

// Keeps Items (Count of at most Max) the first ones in an order, in that
// order, the new one where Ahead (whether it comes before a kept item) puts
// it and written by Put: one step of a listing costs at most Max moves.
template <typename Item, typename AheadOf, typename Writer>
void KeepFirst(Item* Items, int32_t* Count, int32_t Max, AheadOf Ahead, Writer Put) {
  if (*Count == Max && !Ahead(Items[*Count - 1])) return;
  int32_t At = *Count < Max ? (*Count)++ : *Count - 1;
  for (; At > 0 && Ahead(Items[At - 1]); --At) Items[At] = Items[At - 1];
  Put(Items[At]);
}

// Keeps Numbers the first ones in the order asked for.
void KeepNumber(int32_t* Numbers, int32_t* Count, int32_t Max, int32_t SortOrder, int32_t Number) {
  KeepFirst(
      Numbers, Count, Max, [&](int32_t Kept) { return Before(Number, Kept, SortOrder); },
      [&](int32_t& Slot) { Slot = Number; });
}

// Keeps Names the first ones in a list of names: the higher number first, one
// number's names in the order of their bytes.
void KeepName(ZfuPatternName* Names, int32_t* Count, int32_t Max, int32_t Number, const char* Name) {
  KeepFirst(
      Names, Count, Max,
      [&](const ZfuPatternName& Kept) {
        return Kept.Number != Number ? Number > Kept.Number : std::strcmp(Kept.Name, Name) >= 0;
      },
      [&](ZfuPatternName& Slot) {
        Slot.Number = Number;
        Zvm_Format_CopyString(Slot.Name, Name, sizeof Slot.Name);
      });
}

// Each name in Dirname that matches the pattern, with its number, to Visit:
// one listing.
template <typename Visitor>
Zvm_Error VisitPatternNames(const char* Dirname, const char* Pattern, Visitor Visit) {
  int32_t DirNr = -1;
  ZVM_CALL(File_OpenDir(Dirname, &DirNr));
  char Name[ZFU_NAME_SIZE];
  for (;;) {
    Zvm_Error Result = File_ReadDir(DirNr, Name, ZFU_NAME_SIZE);
    if (Result < 0) {
      Zvm_Error Ignored = File_CloseDir(DirNr);
      (void)Ignored;
      return ZVM_ERROR_CREATE(Result, "File_ReadDir(DirNr, Name, sizeof Name)");
    }
    if (Name[0] == 0) break;
    int32_t Number = 0;
    if (Zfu_MatchPattern(Name, Pattern, &Number)) Visit(Name, Number);
  }
  ZVM_CALL(File_CloseDir(DirNr));
  return ZVM_OK;
}

// One listing of Dirname: the numbers of the pattern from Base on that fit
// the state's bits are marked there, the highest number in use is found (-1:
// none), and with Names the MaxCount first names by NameBefore are kept.
Zvm_Error MarkNumbers(ZfuState* State, const char* Dirname, const char* Pattern, int32_t Base, ZfuPatternName* Names,
                      int32_t MaxCount, int32_t* Count, int32_t* Highest) {
  std::memset(State->UsedNumbers, 0, sizeof State->UsedNumbers);
  *Highest = -1;
  return VisitPatternNames(Dirname, Pattern, [&](const char* Name, int32_t Number) {
    if (Number > *Highest) *Highest = Number;
    if (Number >= Base && Number - Base < ZFU_NUMBER_BITS) {
      const int32_t Bit = Number - Base;
      State->UsedNumbers[Bit / 8] = static_cast<uint8_t>(State->UsedNumbers[Bit / 8] | 1u << (Bit % 8));
    }
    // A name of the pattern is as long as the pattern, which fits.
    if (Names != nullptr && std::strlen(Name) < sizeof Names[0].Name) KeepName(Names, Count, MaxCount, Number, Name);
  });
}

// The lowest number not marked from Base on, below Space; -1 when every one
// the bits hold is marked.
int32_t LowestUnmarked(const ZfuState* State, int32_t Base, int32_t Space) {
  const int32_t Limit = Space - Base < ZFU_NUMBER_BITS ? Space - Base : ZFU_NUMBER_BITS;
  for (int32_t Bit = 0; Bit < Limit; ++Bit) {
    if (State->UsedNumbers[Bit / 8] == 0xFF && Bit % 8 == 0 && Bit + 8 <= Limit) {
      Bit += 7;
      continue;
    }
    if ((State->UsedNumbers[Bit / 8] & 1u << (Bit % 8)) == 0) return Base + Bit;
  }
  return -1;
}

// The oldest entry matching Pattern in Dirname from MinNumber on; -1 when
// there is none or the directory cannot be listed (a file where a directory
// is expected is passed over, not a failure of the housekeeping).
int32_t Oldest(const ZfuState* State, const char* Dirname, const char* Pattern, int32_t MinNumber) {
  int32_t Number = -1;
  int32_t Count = 0;
  Zvm_Error Result =
      Zfu_FindFilesMatchingPattern(State, Dirname, Pattern, MinNumber, ZFU_SORTORDER_ASCENDING, &Number, 1, &Count);
  if (Result < 0) {
    Zvm_Error_Free(&Result);
    return -1;
  }
  return Count > 0 ? Number : -1;
}

}  // namespace

Zvm_Error Zfu_Initialize(ZfuState* State) {
  ZVM_CHECK_NULL(State);
  // The checks are written with their numbers, as their messages name them.
  ZVM_CHECK_STATE(State->Initialized == 0x11111111);
  ZVM_CHECK_STATE(State->RootDirname [0] != 0);
  State->Initialized = ZFU_INITIALIZED;
  return ZVM_OK;
}

Zvm_Error Zfu_EnsureInitialized(const ZfuState* State) {
  ZVM_CHECK_NULL(State);
  ZVM_CHECK_STATE(State->Initialized == 0x22222222);
  return ZVM_OK;
}

Zvm_Error Zfu_JoinFilename(const ZfuState* State, const char* Dirname, const char* RelFilename, char* AbsFilename,
                           int32_t AbsFilenameSize) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(RelFilename);
  ZVM_CHECK_NULL(AbsFilename);
  ZVM_CHECK_INDEX(AbsFilenameSize > 0);
  if (Dirname == nullptr) Dirname = State->RootDirname;
  int32_t Index = 0;
  auto Append = [&](const char* Text) {
    for (; *Text != 0; ++Text) {
      if (Index >= AbsFilenameSize - 1) return false;
      AbsFilename[Index++] = *Text;
    }
    return true;
  };
  bool Fits = Append(Dirname);
  if (Fits && Index > 0 && AbsFilename[Index - 1] != '/') Fits = Append("/");
  if (Fits) Fits = Append(RelFilename);
  if (!Fits) {
    AbsFilename[0] = 0;
    return ZVM_ERROR_CREATE(ZVM_ERROR_RANGE, "Assertion failed: Index < (AbsFilenameSize - 1)");
  }
  AbsFilename[Index] = 0;
  return ZVM_OK;
}

Zvm_Error Zfu_MkDirRecursively(const ZfuState* State, const char* AbsDirname) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(AbsDirname);
  constexpr int32_t DirnameSize = ZFU_NAME_SIZE;
  char Dirname[DirnameSize];
  int32_t Length = 0;
  {
    int32_t Index = 0;
    while (Index < DirnameSize && AbsDirname[Index] != 0) ++Index;
    ZVM_CHECK_INDEX(Index < DirnameSize);
    Length = Index;
  }
  std::memcpy(Dirname, AbsDirname, static_cast<size_t>(Length) + 1);
  // Each step's failure is passed over: most are directories that exist, and
  // a real fault shows in the step after.
  for (int32_t Index = 1; Index < Length; ++Index) {
    if (Dirname[Index] != '/' || Dirname[Index - 1] == ':' || Dirname[Index - 1] == '/') continue;
    Dirname[Index] = 0;
    Zvm_Error Ignored = File_MkDir(Dirname);
    (void)Ignored;
    Dirname[Index] = '/';
  }
  if (Length > 0 && Dirname[Length - 1] != ':') {
    Zvm_Error Ignored = File_MkDir(Dirname);
    (void)Ignored;
  }
  return ZVM_OK;
}

int32_t Zfu_MatchPattern(const char* Name, const char* Pattern, int32_t* Number) {
  if (Name == nullptr || Pattern == nullptr) return 0;
  uint64_t Value = 0;
  size_t Index = 0;
  for (; Pattern[Index] != 0; ++Index) {
    char C = Name[Index];
    char P = Pattern[Index];
    if (C == 0) return 0;
    if (P == '?') {
      if (C < '0' || C > '9') return 0;
      Value = Value * 10 + static_cast<uint64_t>(C - '0');
      if (Value > 0x7FFFFFFF) return 0;
    } else if (IsLetter(P) ? Upper(C) != Upper(P) : C != P) {
      return 0;
    }
  }
  if (Name[Index] != 0) return 0;
  if (Number != nullptr) *Number = static_cast<int32_t>(Value);
  return 1;
}

int32_t Zfu_PatternNumberSpace(const char* Pattern) {
  int32_t Space = 1;
  for (const char* P = Pattern; P != nullptr && *P != 0; ++P) {
    if (*P == '?' && Space <= 100000000) Space *= 10;
  }
  return Space;
}

Zvm_Error Zfu_FindFilesMatchingPattern(const ZfuState* State, const char* Dirname, const char* FilenamePattern,
                                       int32_t MinNumber, int32_t SortOrder, int32_t* Numbers,
                                       int32_t MaxNumbersCount, int32_t* pNumbersCount) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(Dirname);
  ZVM_CHECK_NULL(FilenamePattern);
  ZVM_CHECK_NULL(Numbers);
  ZVM_CHECK_NULL(pNumbersCount);
  ZVM_CHECK_INDEX(MaxNumbersCount > 0);
  *pNumbersCount = 0;
  int32_t Count = 0;
  Zvm_Error Result = VisitPatternNames(Dirname, FilenamePattern, [&](const char*, int32_t Number) {
    if (Number >= MinNumber) KeepNumber(Numbers, &Count, MaxNumbersCount, SortOrder, Number);
  });
  if (Result >= 0) *pNumbersCount = Count;
  return Result;
}

Zvm_Error Zfu_FormatPatternFilename(const ZfuState* State, const char* FilenamePattern, int32_t Number,
                                    char* RelFilename, int32_t RelFilenameSize) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(FilenamePattern);
  ZVM_CHECK_NULL(RelFilename);
  int32_t Length = 0;
  while (FilenamePattern[Length] != 0 && Length < RelFilenameSize) ++Length;
  if (Length >= RelFilenameSize) {
    if (RelFilenameSize > 0) RelFilename[0] = 0;
    return ZVM_ERROR_CREATE(ZVM_ERROR_RANGE, "Assertion failed: Index < RelFilenameSize");
  }
  // The digits fill the '?' from the last one backwards.
  auto Rest = static_cast<uint32_t>(Number < 0 ? -static_cast<int64_t>(Number) : Number);
  for (int32_t Index = Length; Index >= 0; --Index) {
    char P = FilenamePattern[Index];
    if (P == '?') {
      RelFilename[Index] = static_cast<char>('0' + Rest % 10);
      Rest /= 10;
    } else {
      RelFilename[Index] = P;
    }
  }
  return ZVM_OK;
}

Zvm_Error Zfu_NextFileNumber(ZfuState* State, const char* Dirname, const char* Pattern, int32_t* Number) {
  return Zfu_ListPatternNames(State, Dirname, Pattern, nullptr, 0, nullptr, Number);
}

Zvm_Error Zfu_ListPatternNames(ZfuState* State, const char* Dirname, const char* Pattern, ZfuPatternName* Names,
                               int32_t MaxCount, int32_t* Count, int32_t* Next) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(Dirname);
  ZVM_CHECK_NULL(Pattern);
  ZVM_CHECK_NULL(Next);
  const bool Keeps = Names != nullptr;
  if (Keeps) ZVM_CHECK_NULL(Count);
  if (Keeps) ZVM_CHECK_INDEX(MaxCount > 0);
  *Next = 0;
  int32_t Kept = 0;
  if (Keeps) *Count = 0;
  int32_t Highest = -1;
  ZVM_CALL(MarkNumbers(State, Dirname, Pattern, 0, Names, MaxCount, &Kept, &Highest));
  if (Keeps) *Count = Kept;
  const int32_t Space = Zfu_PatternNumberSpace(Pattern);
  if (Highest + 1 < Space) {
    *Next = Highest + 1;
    return ZVM_OK;
  }
  // At the top of the numbers: the lowest one not in use, so that saving goes
  // on rather than failing on a name that exists.
  for (int32_t Base = 0;;) {
    *Next = LowestUnmarked(State, Base, Space);
    Base += ZFU_NUMBER_BITS;
    if (*Next >= 0 || Base >= Space) return ZVM_OK;
    ZVM_CALL(MarkNumbers(State, Dirname, Pattern, Base, nullptr, 0, &Kept, &Highest));
  }
}

Zvm_Error Zfu_EnsureSpace(ZfuState* State, uint32_t MinimumFreeKilobytes, int32_t* HasEnoughSpace) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_NULL(HasEnoughSpace);
  *HasEnoughSpace = 0;
  ZVM_CALL(Zfu_MkDirRecursively(State, State->RootDirname));
  int32_t CurrentlyFree = 0;
  ZVM_CALL(File_GetFree(&CurrentlyFree));
  int32_t MinYear = FirstLogYear;
  int32_t MinMonth = 1;
  int32_t MinDate = 0;
  char Year[ZFU_NAME_SIZE];
  char Month[ZFU_NAME_SIZE];
  char Log[ZFU_NAME_SIZE];
  char Name[16];
  while (static_cast<uint32_t>(CurrentlyFree < 0 ? 0 : CurrentlyFree) < MinimumFreeKilobytes) {
    int32_t YearNumber = Oldest(State, State->RootDirname, "????", MinYear);
    if (YearNumber < 0) break;
    Zvm_Format_SnPrintF(Name, sizeof Name, "%04d", static_cast<int>(YearNumber));
    ZVM_CALL(Zfu_JoinFilename(State, nullptr, Name, Year, sizeof Year));
    int32_t MonthNumber = Oldest(State, Year, "??", MinMonth);
    if (MonthNumber < 0) {
      MinYear = YearNumber + 1;
      MinMonth = 1;
      MinDate = 0;
      continue;
    }
    Zvm_Format_SnPrintF(Name, sizeof Name, "%02d", static_cast<int>(MonthNumber));
    ZVM_CALL(Zfu_JoinFilename(State, Year, Name, Month, sizeof Month));
    int32_t DateCode = Oldest(State, Month, "????????.TXT", MinDate);
    if (DateCode < 0) {
      MinMonth = MonthNumber + 1;
      MinDate = 0;
      continue;
    }
    Zvm_Format_SnPrintF(Name, sizeof Name, "%08d.TXT", static_cast<int>(DateCode));
    ZVM_CALL(Zfu_JoinFilename(State, Month, Name, Log, sizeof Log));
    ZVM_CALL(File_Unlink(Log));
    ZVM_CALL(File_GetFree(&CurrentlyFree));
    MinDate = DateCode + 1;
  }
  *HasEnoughSpace = static_cast<uint32_t>(CurrentlyFree < 0 ? 0 : CurrentlyFree) >= MinimumFreeKilobytes ? 1 : 0;
  return ZVM_OK;
}
