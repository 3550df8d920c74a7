#include "storage/file_utils.h"

#include <cstring>

#include "kernel/format.h"
#include "platform/components.h"

namespace {

constexpr int32_t FirstLogYear = 2001;

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
char Upper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

void InsertSorted(int32_t* Numbers, int32_t Count, int32_t SortOrder) {
  if (SortOrder != ZFU_SORTORDER_ASCENDING && SortOrder != ZFU_SORTORDER_DESCENDING) return;
  // Few numbers: a bubble sort is enough.
  for (int32_t Pass = 0; Pass + 1 < Count; ++Pass) {
    for (int32_t i = 0; i + 1 < Count - Pass; ++i) {
      bool Swap = SortOrder == ZFU_SORTORDER_ASCENDING ? Numbers[i] > Numbers[i + 1] : Numbers[i] < Numbers[i + 1];
      if (Swap) {
        int32_t Kept = Numbers[i];
        Numbers[i] = Numbers[i + 1];
        Numbers[i + 1] = Kept;
      }
    }
  }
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
  int32_t DirNr = -1;
  ZVM_CALL(File_OpenDir(Dirname, &DirNr));
  int32_t Count = 0;
  bool Sorted = false;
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
    if (!Zfu_MatchPattern(Name, FilenamePattern, &Number) || Number < MinNumber) continue;
    if (Count < MaxNumbersCount) {
      Numbers[Count++] = Number;
      Sorted = false;
      continue;
    }
    if (!Sorted) {
      InsertSorted(Numbers, Count, SortOrder);
      Sorted = true;
    }
    bool Better = SortOrder == ZFU_SORTORDER_ASCENDING    ? Number < Numbers[Count - 1]
                  : SortOrder == ZFU_SORTORDER_DESCENDING ? Number > Numbers[Count - 1]
                                                          : false;
    if (Better) {
      Numbers[Count - 1] = Number;
      Sorted = false;
    }
  }
  InsertSorted(Numbers, Count, SortOrder);
  *pNumbersCount = Count;
  ZVM_CALL(File_CloseDir(DirNr));
  return ZVM_OK;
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

Zvm_Error Zfu_NextFileNumber(const ZfuState* State, const char* Dirname, const char* Pattern, int32_t* Number) {
  ZVM_CHECK_NULL(Number);
  *Number = 0;
  int32_t Highest = 0;
  int32_t Count = 0;
  ZVM_CALL(Zfu_FindFilesMatchingPattern(State, Dirname, Pattern, 0, ZFU_SORTORDER_DESCENDING, &Highest, 1, &Count));
  return Zfu_NextFileNumberAbove(State, Dirname, Pattern, Count > 0 ? Highest : -1, Number);
}

Zvm_Error Zfu_NextFileNumberAbove(const ZfuState* State, const char* Dirname, const char* Pattern, int32_t Highest,
                                  int32_t* Number) {
  ZVM_CHECK_NULL(Number);
  *Number = 0;
  if (Highest < 0) return ZVM_OK;
  const int32_t Space = Zfu_PatternNumberSpace(Pattern);
  if (Highest + 1 < Space) {
    *Number = Highest + 1;
    return ZVM_OK;
  }
  // At the top of the numbers: the lowest one not in use, so that saving goes
  // on rather than failing on a name that exists.
  constexpr int32_t Batch = 16;
  int32_t Used[Batch];
  int32_t Count = 0;
  int32_t Expected = 0;
  for (;;) {
    ZVM_CALL(Zfu_FindFilesMatchingPattern(State, Dirname, Pattern, Expected, ZFU_SORTORDER_ASCENDING, Used, Batch,
                                          &Count));
    for (int32_t i = 0; i < Count; ++i) {
      if (Used[i] > Expected) break;
      Expected = Used[i] + 1;
    }
    if (Count < Batch || Expected < Used[Count - 1] + 1 || Expected >= Space) break;
  }
  *Number = Expected < Space ? Expected : -1;
  return ZVM_OK;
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
