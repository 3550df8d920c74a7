/*
 * Sets up the card unit on the fake host and lets a test drive its passes, its clock, its values
 * and the files on its card. StartCardUnit comes first, since it resets the host and rebuilds what
 * the other helpers work on. The installed hooks count into one static object, which Calls hands
 * out by reference. SetTime and AddSeconds both go through SetLocalTime, so the two values that
 * hold the clock change together.
 */
#include "storage/card_test_support.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/host_values.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "presets/settings_defaults.h"
#include "storage/memory_card.h"
#include "storage/test_support.h"
#include "ui/screens/data_logger.h"
#include "util/datetime.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace cardtest {

namespace {

HookCalls Counted;

int32_t DelayOver() { return 1; }
// Nothing is really locked; equal counts show that as many locks were released as taken.
void Lock(int32_t Take) { ++(Take ? Counted.LocksTaken : Counted.LocksReleased); }
void Save() { ++Counted.Saves; }

const MemoryCardHooks TestHooks = {DelayOver, Anzeige_LogDataLogger, Lock, Save, Controller_CountRefusedInChunk};

}  // namespace

void StartCardUnit() {
  fakehost::ResetAll();
  const int32_t Sizes[2] = {0x300000, 0x100000};
  Storage_Initialize(2, Sizes);
  File_Initialize(1, 1);
  Settings_LoadDefaults(1, 1, 1);
  // The counts are static and would otherwise carry over from an earlier start in the same
  // process.
  Counted = HookCalls{};
  SdKarte_Initialisiere();
  SdKarte_InstallHooks(&TestHooks);
}

HookCalls& Calls() { return Counted; }

std::filesystem::path Card() { return fakehost::components::CardDirectory(); }
std::filesystem::path Root() { return Card() / "TK4"; }

void WriteFile(const std::filesystem::path& Path, const std::vector<uint8_t>& Bytes) {
  // An output stream makes no directories of its own.
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& Path) {
  // A file that can't be opened reads as empty.
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::filesystem::path& Path) {
  std::vector<uint8_t> Bytes = ReadFile(Path);
  std::string Text(Bytes.begin(), Bytes.end());
  std::vector<std::string> Result;
  size_t Start = 0;
  // "a", CR LF, CR LF, "b" gives "a", "" and "b": empty lines are kept.
  for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2) {
    Result.push_back(Text.substr(Start, End - Start));
  }
  if (Start < Text.size()) Result.push_back(Text.substr(Start));  // a line without its end
  return Result;
}

void Passes(int Count) {
  for (int i = 0; i < Count; ++i) SdKarte_RunPassForTest();
}

namespace {

// The local date and time as the main cycle keeps them: seconds, and the
// minutes of the day.
void SetLocalTime(Zvm_DateTime Time) {
  int32_t Hour = 0;
  int32_t Minute = 0;
  Zvm_DateTime_Split(Time, nullptr, nullptr, nullptr, nullptr, &Hour, &Minute, nullptr);
  Value_SetRawById(Id_Systemdatum, static_cast<int32_t>(Time));
  // 23:57:30 is stored as 1437; the seconds are dropped here.
  Value_SetRawById(Id_Systemzeit, Hour * 60 + Minute);
}

}  // namespace

void SetTime(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute, int32_t Second) {
  SetLocalTime(Zvm_DateTime_Compose(Year, Month, Day, Hour, Minute, Second));
}

void AddSeconds(int32_t Seconds) {
  // Counting on from the stored seconds carries over midnight: 23:59:30 plus 60 is 00:00:30 of the
  // next day, minute 0.
  SetLocalTime(static_cast<Zvm_DateTime>(Value_GetById(Id_Systemdatum) + Seconds));
}

std::string Text(uint16_t Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  const char* Bytes = static_cast<const char*>(Descriptor->Target.Variable());
  // The length bounds the search, as a text filling its block has no terminating zero.
  return std::string(Bytes, strnlen(Bytes, ValueType_ByteBlockLength(Descriptor->Type)));
}

void SetBytes(uint16_t Id, const std::vector<uint8_t>& Bytes) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  auto* Variable = static_cast<uint8_t*>(Descriptor->Target.Variable());
  const size_t Length = ValueType_ByteBlockLength(Descriptor->Type);
  // Clears what a longer earlier text left behind; bytes beyond the block are cut off below.
  std::memset(Variable, 0, Length);
  if (!Bytes.empty()) std::memcpy(Variable, Bytes.data(), std::min(Length, Bytes.size()));
}

}  // namespace cardtest
