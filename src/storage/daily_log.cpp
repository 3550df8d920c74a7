// Daily log files: one file a day, root/YYYY/MM/YYYYMMDD.TXT, one line of
// tab-separated values per record, a header line of column titles whenever
// the day, the columns or their titles change.
#include <cstring>

#include "kernel/format.h"
#include "platform/components.h"
#include "storage/file_utils.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "util/datetime.h"

namespace {

constexpr int32_t MaxDaysLeft = 9999;
constexpr int64_t SecondsPerDay = 86400;

// The output of one record, through the state's 512-byte buffer.
struct LogOutput {
  ZfuState* State;
  int32_t FileNr;
  int32_t Used;
};

Zvm_Error Flush(LogOutput* Out) {
  if (Out->Used == 0) return ZVM_OK;
  int32_t BufferSize = Out->Used;
  int32_t WrittenLength = 0;
  Out->Used = 0;
  ZVM_CALL(File_Write(Out->FileNr, Out->State->TmpBuffer, BufferSize, &WrittenLength));
  ZVM_CHECK_RESULT(WrittenLength == BufferSize);
  Out->State->RecordBytes += static_cast<uint32_t>(WrittenLength);
  return ZVM_OK;
}

Zvm_Error Put(LogOutput* Out, const char* Text) {
  for (; *Text != 0; ++Text) {
    if (Out->Used == ZFU_BUFFER_SIZE) ZVM_CALL(Flush(Out));
    Out->State->TmpBuffer[Out->Used++] = static_cast<uint8_t>(*Text);
  }
  return ZVM_OK;
}

// One line: each column's title (Header) or value text, TAB between them,
// CR LF at the end.
Zvm_Error PutLine(LogOutput* Out, ZfuLogProvider Provider, void* Context, bool Header) {
  char Text[ZFU_COLUMN_TEXT_SIZE];
  for (int32_t Column = 0;; ++Column) {
    Text[0] = 0;
    Zvm_Error Result = Header ? Provider(Out->State, Column, nullptr, Text, sizeof Text, nullptr, 0, Context)
                              : Provider(Out->State, Column, nullptr, nullptr, 0, Text, sizeof Text, Context);
    if (Result == ZFU_NO_COLUMN) break;
    if (Result < 0) return ZVM_ERROR_CREATE(Result, "Provider(State, Column, ...)");
    Text[sizeof Text - 1] = 0;
    if (Column > 0) ZVM_CALL(Put(Out, "\t"));
    ZVM_CALL(Put(Out, Text));
  }
  ZVM_CALL(Put(Out, "\r\n"));
  return ZVM_OK;
}

// The position after the file's last line end, looking back from End (the
// file's size): End when the file ends with a whole line, else where the
// torn last line begins (0 when there is no line end at all).
Zvm_Error WholeLinesEnd(ZfuState* State, int32_t FileNr, int32_t End, int32_t* WholeEnd) {
  *WholeEnd = End;
  int32_t At = End;
  while (At > 0) {
    const int32_t Count = At < ZFU_BUFFER_SIZE ? At : ZFU_BUFFER_SIZE;
    int32_t Position = 0;
    ZVM_CALL(File_Seek(FileNr, At - Count, FILE_SEEK_SET, &Position));
    // However the host cuts its reads.
    int32_t ReadLength = 0;
    while (ReadLength < Count) {
      int32_t Part = 0;
      ZVM_CALL(File_Read(FileNr, State->TmpBuffer + ReadLength, Count - ReadLength, &Part));
      ZVM_CHECK_RESULT(Part > 0);
      ReadLength += Part;
    }
    for (int32_t i = Count - 1; i >= 0; --i) {
      if (State->TmpBuffer[i] == '\n') {
        *WholeEnd = At - Count + i + 1;
        return ZVM_OK;
      }
    }
    At -= Count;
  }
  *WholeEnd = 0;
  return ZVM_OK;
}

// Where the record begins: the end of the last whole line. A line torn by a
// power cut is cut off first, so that nothing is glued to it.
Zvm_Error RecordStart(ZfuState* State, int32_t FileNr, int32_t* Start) {
  int32_t End = 0;
  ZVM_CALL(File_Seek(FileNr, 0, FILE_SEEK_END, &End));
  *Start = End;
  if (End == 0) return ZVM_OK;
  ZVM_CALL(WholeLinesEnd(State, FileNr, End, Start));
  int32_t Position = 0;
  ZVM_CALL(File_Seek(FileNr, *Start, FILE_SEEK_SET, &Position));
  if (*Start < End) ZVM_CALL(File_Truncate(FileNr));
  return ZVM_OK;
}

}  // namespace

int32_t Zfu_DaysLeft(int64_t FreeKilobytes, int32_t Interval, uint32_t RecordBytes) {
  if (RecordBytes == 0 || Interval <= 0) return MaxDaysLeft;
  if (FreeKilobytes <= 0) return 0;
  // Free kilobytes up to 2^31, intervals up to 2^15: the product fits 64 bits.
  int64_t Days = FreeKilobytes * 1024 * Interval / static_cast<int64_t>(RecordBytes) / SecondsPerDay;
  return Days > MaxDaysLeft ? MaxDaysLeft : static_cast<int32_t>(Days);
}

Zvm_Error Zfu_LogData(ZfuState* State, int32_t Interval, ZfuLogProvider Provider, void* Context) {
  ZVM_CALL(Zfu_EnsureInitialized(State));
  ZVM_CHECK_ARG(Interval > 0);
  ZVM_CHECK_NULL(Provider);
  const auto Now = static_cast<uint32_t>(Value_GetById(Id_Systemdatum));
  const auto Period = static_cast<uint32_t>(Interval);
  if (State->LogStarted && Now / Period == State->LastLogTime / Period) return ZVM_OK;
  // Taken before the record: a record that fails is not tried again in the
  // same interval.
  State->LogStarted = 1;
  State->LastLogTime = Now;
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  Zvm_DateTime_Split(Now, &Year, &Month, &Day, nullptr, nullptr, nullptr, nullptr);
  uint32_t Checksum = 0;
  Zvm_Error Result = Provider(State, 0, &Checksum, nullptr, 0, nullptr, 0, Context);
  if (Result < 0 && Result != ZFU_NO_COLUMN) return ZVM_ERROR_CREATE(Result, "Provider(State, 0, &Checksum, ...)");
  char Name[ZFU_PATTERN_SIZE];
  char Dirname[ZFU_NAME_SIZE];
  char AbsFilename[ZFU_NAME_SIZE];
  Zvm_Format_SnPrintF(Name, sizeof Name, "%04d/%02d", static_cast<int>(Year), static_cast<int>(Month));
  ZVM_CALL(Zfu_JoinFilename(State, nullptr, Name, Dirname, sizeof Dirname));
  ZVM_CALL(Zfu_MkDirRecursively(State, Dirname));
  Zvm_Format_SnPrintF(Name, sizeof Name, "%04d%02d%02d.TXT", static_cast<int>(Year), static_cast<int>(Month),
                      static_cast<int>(Day));
  ZVM_CALL(Zfu_JoinFilename(State, Dirname, Name, AbsFilename, sizeof AbsFilename));
  const int32_t DateCode = Year * 10000 + Month * 100 + Day;
  bool Header = !State->HeaderValid || DateCode != State->HeaderDateCode || Checksum != State->HeaderChecksum;
  // Until this record is written whole, the next one starts with a header.
  State->HeaderValid = 0;
  LogOutput Out{State, -1, 0};
  // Read as well: the end of the file is looked at before anything is added.
  ZVM_CALL(File_Open(AbsFilename, FILE_MODE_READ | FILE_MODE_WRITE | FILE_MODE_OPEN_ALWAYS, &Out.FileNr));
  State->RecordBytes = 0;
  // Where the record begins, so that a record that fails on the way leaves
  // no part of a line behind.
  int32_t Start = -1;
  Result = RecordStart(State, Out.FileNr, &Start);
  if (Result < 0) Start = -1;
  // A new day's file, or one made anew (the space check deleted it, a
  // person emptied it), starts with its header.
  if (Start == 0) Header = true;
  if (Result >= 0) Result = Header ? PutLine(&Out, Provider, Context, true) : ZVM_OK;
  if (Result >= 0) Result = PutLine(&Out, Provider, Context, false);
  if (Result >= 0) Result = Flush(&Out);
  if (Result < 0 && Start >= 0) {
    int32_t Position = 0;
    if (File_Seek(Out.FileNr, Start, FILE_SEEK_SET, &Position) >= 0) {
      Zvm_Error Ignored = File_Truncate(Out.FileNr);
      (void)Ignored;
    }
  }
  Zvm_Error Closed = File_Close(Out.FileNr);
  if (Result >= 0 && Closed < 0) Result = ZVM_ERROR_CREATE(Closed, "File_Close(FileNr)");
  if (Result < 0) return Result;
  State->HeaderValid = 1;
  State->HeaderDateCode = DateCode;
  State->HeaderChecksum = Checksum;
  State->LastRecordBytes = State->RecordBytes;
  int32_t Free = 0;
  ZVM_CALL(File_GetFree(&Free));
  State->DaysLeft = Zfu_DaysLeft(Free, Interval, State->LastRecordBytes);
  return ZVM_OK;
}
