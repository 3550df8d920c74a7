// The memory card's file utilities: one state record with the card's root
// directory and settings-file pattern, the loop handler that follows the card
// through insertion, mounting, free-space checks and removal, and what the
// settings files and daily logs are built from: joining names, making
// directories, finding numbered files by a '?' pattern, forming a numbered
// name and deleting the oldest daily logs until enough space is free.
//
// Every failed check or card call is recorded as an error object whose
// message is the failing expression; its handle is returned and the caller
// frees it.
#pragma once

#include <cstdint>

#include "kernel/error.h"

constexpr uint32_t ZFU_LOADED = 0x11111111;
constexpr uint32_t ZFU_INITIALIZED = 0x22222222;
constexpr int32_t ZFU_ROOT_DIRNAME_SIZE = 64;
constexpr int32_t ZFU_PATTERN_SIZE = 16;
constexpr int32_t ZFU_BUFFER_SIZE = 512;
// The checks spell these numbers out, so their messages show them.
static_assert(ZFU_LOADED == 0x11111111 && ZFU_INITIALIZED == 0x22222222 && ZFU_BUFFER_SIZE == 512);
// Names read from a listing, and paths formed on the card.
constexpr int32_t ZFU_NAME_SIZE = 64;
// The numbers a listing can mark as in use at once: every number of the
// editions' patterns (five digits at most), so that the lowest free one is
// found in one listing.
constexpr int32_t ZFU_NUMBER_BITS = 100000;

enum : int32_t {
  ZFU_SORTORDER_ASCENDING = 0,
  ZFU_SORTORDER_DESCENDING = 1,
};

// The card's states in the loop handler.
enum : uint32_t {
  ZFU_CARD_START = 0,
  ZFU_CARD_NONE = 1,
  ZFU_CARD_INSERTED = 2,         // settling before the mount
  ZFU_CARD_WRITE_PROTECTED = 3,  // mounted
  ZFU_CARD_FULL = 4,             // mounted
  ZFU_CARD_READY = 5,
  ZFU_CARD_REMOVE = 6,           // to be pulled out
  ZFU_CARD_ERROR = 7,            // mounted again after 100 ms
};

struct ZfuState {
  uint32_t Initialized = ZFU_LOADED;
  char RootDirname[ZFU_ROOT_DIRNAME_SIZE] = {};
  char SettingsFilenamePattern[ZFU_PATTERN_SIZE] = {};
  // Shared by the settings-file reader and writer and the log writer.
  uint8_t TmpBuffer[ZFU_BUFFER_SIZE] = {};
  // The daily log.
  uint32_t RecordBytes = 0;      // of the record being written
  uint32_t LastRecordBytes = 0;  // of the last record written whole
  int32_t DaysLeft = 0;          // estimated days of logging left
  uint8_t LogStarted = 0;
  uint32_t LastLogTime = 0;
  // A header line was written since start-up and since the card was last
  // found missing; with the date code and checksum of that header.
  uint8_t HeaderValid = 0;
  int32_t HeaderDateCode = 0;
  uint32_t HeaderChecksum = 0;
  // The loop handler.
  uint32_t CardState = ZFU_CARD_START;
  uint32_t TimeInState = 0;  // milliseconds, saturating
  uint8_t Mounted = 0;
  uint8_t PresentAtStart = 0;
  // The numbers of the settings-file pattern a listing found in use, a bit
  // each, from the first number of the range it marked.
  uint8_t UsedNumbers[ZFU_NUMBER_BITS / 8] = {};
};

// A name of a pattern's file as the card holds it (in its own case), with
// its number; a name of the pattern is as long as the pattern.
struct ZfuPatternName {
  int32_t Number;
  char Name[ZFU_PATTERN_SIZE];
};

// One step of the loop handler: what the caller asks for, then the results.
struct ZfuLoopInfo {
  uint32_t ElapsedMs;
  uint8_t CheckSpace;
  uint32_t MinimumFreeKilobytes;
  uint8_t DeleteOldLogs;  // make room by deleting old logs rather than only compare
  uint8_t RemoveRequest;
  uint8_t RemountRequest;
  uint32_t CardState;
  uint8_t FreshMount;
  uint8_t PresentAtStart;
  uint8_t InsertedWhileRunning;
  uint8_t Mounted;
  uint8_t Ready;
};

Zvm_Error Zfu_Initialize(ZfuState* State);
Zvm_Error Zfu_EnsureInitialized(const ZfuState* State);
// Dirname (null: the root), a '/' unless it is empty or ends with one, then
// RelFilename. A result that does not fit leaves AbsFilename empty (-1020).
Zvm_Error Zfu_JoinFilename(const ZfuState* State, const char* Dirname, const char* RelFilename, char* AbsFilename,
                           int32_t AbsFilenameSize);
// Every prefix that ends before a '/', then the whole path; a directory that
// exists is no failure (nor is any single step). At most 63 characters.
Zvm_Error Zfu_MkDirRecursively(const ZfuState* State, const char* AbsDirname);
// The numbers of the names in Dirname that match the pattern: letters in
// either case, '?' a digit (the digits, left to right, are the number), any
// other character itself. Numbers below MinNumber are left out; the result
// holds the MaxNumbersCount smallest (ascending) or largest (descending) in
// that order.
Zvm_Error Zfu_FindFilesMatchingPattern(const ZfuState* State, const char* Dirname, const char* FilenamePattern,
                                       int32_t MinNumber, int32_t SortOrder, int32_t* Numbers,
                                       int32_t MaxNumbersCount, int32_t* pNumbersCount);
// The pattern with the decimal digits of Number (modulo 10 to the power of
// the '?' count) in its '?' characters, most significant first.
Zvm_Error Zfu_FormatPatternFilename(const ZfuState* State, const char* FilenamePattern, int32_t Number,
                                    char* RelFilename, int32_t RelFilenameSize);
// Deletes the oldest daily logs (root/YYYY/MM/YYYYMMDD.TXT) until the free
// space reaches the minimum; directories and settings files stay.
Zvm_Error Zfu_EnsureSpace(ZfuState* State, uint32_t MinimumFreeKilobytes, int32_t* HasEnoughSpace);
// One step of the card's state machine; called once a second.
Zvm_Error Zfu_LoopHandler(ZfuState* State, ZfuLoopInfo* Info);

// ---- Helpers of this system.
// 1 when Name matches the pattern as Zfu_FindFilesMatchingPattern matches
// (its number in *Number when not null), else 0.
int32_t Zfu_MatchPattern(const char* Name, const char* Pattern, int32_t* Number);
// How many numbers the pattern's '?' characters can hold (10 to the power of
// their count, at most 10^9).
int32_t Zfu_PatternNumberSpace(const char* Pattern);
// The number the next settings file in Dirname gets: one above the highest,
// 0 for none, and when the highest is at the top of the pattern's numbers,
// the lowest one not in use (-1 when every number is in use). One listing
// (more only for a pattern of more numbers than ZFU_NUMBER_BITS, all in use
// up to the lowest free one).
Zvm_Error Zfu_NextFileNumber(ZfuState* State, const char* Dirname, const char* Pattern, int32_t* Number);
// The same, and from the same listing the MaxCount names of the pattern with
// the highest numbers, in that order (names of one number in different case
// each, in the order of their bytes): *Count of them in Names.
Zvm_Error Zfu_ListPatternNames(ZfuState* State, const char* Dirname, const char* Pattern, ZfuPatternName* Names,
                               int32_t MaxCount, int32_t* Count, int32_t* Next);

// ---- Settings files: 512-byte settings buffers in numbered files named by
// the pattern, in the root directory.
//
// The format carries no check over the settings themselves (a chunk's CRC
// covers its header record only): a bit changed inside a value reads as
// another value. What can be checked is: whole chunks, each a settings
// buffer, every setting of a whole file once and in its value's form, and
// values this controller's checked write takes. A bit changed in a key
// loses its setting; the key then names no value, which tells a damaged
// file from one cut short.
//
// Why a settings file is not loaded (the failure's code on the progress
// page); nothing changes for it.
constexpr Zvm_Error ZFU_FILE_CUT = -2101;         // not a whole number of 512-byte chunks
constexpr Zvm_Error ZFU_FILE_DAMAGED = -2102;     // a chunk that is no settings buffer
constexpr Zvm_Error ZFU_FILE_INCOMPLETE = -2103;  // fewer settings than a whole file holds
constexpr Zvm_Error ZFU_FILE_REPEATED = -2104;    // settings in it more than once
constexpr Zvm_Error ZFU_FILE_FORM = -2105;        // a setting not in its value's form
constexpr Zvm_Error ZFU_FILE_REFUSED = -2106;     // a value this controller refuses
constexpr Zvm_Error ZFU_FILE_CHANGED = -2107;     // the file changed between its check and its load
constexpr Zvm_Error ZFU_FILE_UNREADABLE = -2108;  // settings missing, and keys that name no value: damaged
// Whether Code is one of the above (a fault of the file, not of the card).
bool Zfu_IsSettingsFileFault(Zvm_Error Code);
// The name a settings file is written under until it is whole; it matches
// no pattern, so it is never listed or loaded.
constexpr const char* ZFU_SETTINGS_TEMPORARY_NAME = "SETTINGS.TMP";
using ZfuWriteProvider = Zvm_Error (*)(ZfuState* State, int32_t BlockIndex, uint8_t* Buffer, int32_t MaxBufferSize,
                                       int32_t* GeneratedLength, void* Context);
using ZfuReadProvider = Zvm_Error (*)(ZfuState* State, int32_t BlockIndex, const uint8_t* Buffer, int32_t BufferSize,
                                      void* Context);
// Writes a new settings file with the next number, block by block until the
// provider gives 0 bytes: under the temporary name, which it leaves for the
// settings file's name only once it is whole (a save cut off leaves no file
// of the pattern). A file that could not be written whole is removed.
Zvm_Error Zfu_WriteSettings(ZfuState* State, ZfuWriteProvider Provider, void* Context);
// Reads root/RelFilename in blocks of up to 512 bytes, each to the provider.
Zvm_Error Zfu_ReadSettings(ZfuState* State, const char* RelFilename, ZfuReadProvider Provider, void* Context);
// Settings block 1 into the next settings file.
Zvm_Error Zfu_Reds2_WriteSettings(ZfuState* State);
// Settings block 1 from a settings file: the name must match the pattern;
// the whole file is checked first with the host's import's checks (whole
// chunks, each a settings buffer, every setting once and in its form, no
// key that names no value where settings are missing, no value the checked
// write refuses: ZFU_FILE_*), and a file that fails changes nothing. Then
// the block-1 defaults and the file's values; a file that reads otherwise
// the second time puts the settings back.
Zvm_Error Zfu_Reds2_ReadSettings(ZfuState* State, const char* RelFilename);
// The name checks of Zfu_Reds2_ReadSettings: a 0 within Size bytes, at most
// 31 characters, no path separator, drive or "..", and the pattern matched.
Zvm_Error Zfu_CheckSettingsFilename(const ZfuState* State, const char* Name, int32_t Size);
struct RedsState;
Zvm_Error Zfu_Reds2_GetRedsState(RedsState** State);

// ---- Daily logs: root/YYYY/MM/YYYYMMDD.TXT, columns separated by TAB, lines
// ended by CR LF, a header line whenever the columns change.
//
// A log provider gives, per column, the header checksum (column 0 only,
// Checksum not null), the column's title or its value text; 0, or -1 when
// there is no such column, or an error.
constexpr Zvm_Error ZFU_NO_COLUMN = -1;
constexpr int32_t ZFU_COLUMN_TEXT_SIZE = 65;
using ZfuLogProvider = Zvm_Error (*)(ZfuState* State, int32_t Column, uint32_t* Checksum, char* Header,
                                     int32_t HeaderSize, char* Value, int32_t ValueSize, void* Context);
// One record when a new interval of the local time (Systemdatum) has begun.
Zvm_Error Zfu_LogData(ZfuState* State, int32_t Interval, ZfuLogProvider Provider, void* Context);
// Days of logging left: free kilobytes x 1024 x Interval / record bytes /
// 86400, within 0 .. 9999 (no overflow on a large card).
int32_t Zfu_DaysLeft(int64_t FreeKilobytes, int32_t Interval, uint32_t RecordBytes);
