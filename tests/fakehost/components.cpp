// The host components of both fake hosts: what the Java host's component
// classes do, kept in memory (and a temporary directory for the card, unless
// the card is kept in memory too) so that tests can script and inspect it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "fakehost/common.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"

namespace fs = std::filesystem;

namespace fakehost {
namespace {

// Implements the component calls for LEDs, buttons, display, inputs, outputs, serial ports, clock,
// storage areas and memory card on one in-memory record, which tests script and inspect through
// fakehost::components. A typical call locks the record's mutex, asks Call whether its component
// was created and has a scripted fault, and only then acts. Card paths pass through Resolve and
// then lead either to a temporary folder or to the Entries map, as InMemory decides. Card work by
// path needs File_Initialize and then File_Mount, and whatever changes the card's contents has to
// set UsedBytes back to -1.
constexpr int32_t MaxOpenFiles = 8;
constexpr int32_t MaxOpenDirs = 4;
// The unit in which used space is counted: a file takes whole clusters, a directory one.
constexpr int64_t ClusterBytes = 4096;
// In kilobytes: 4194304 KB, or 4 GiB. FreeBytes multiplies by 1024 in 64 bits.
constexpr int64_t DefaultCapacityKb = 4 * 1024 * 1024;
constexpr int32_t ValidClock = 6;
constexpr size_t KeptInputReads = 1024;
// The size of the fixed button array. SetButton ignores an index outside it, and ReadButton
// reports such a button as not pressed.
constexpr int32_t MaxButtons = 64;

// One slot of the open file table; its index is the file number callers hold. A slot in use has
// either a descriptor (card on disk) or Bytes (card in memory), and the helpers below choose their
// way by Bytes.
struct OpenFile {
  int Fd = -1;
  // Points into a map entry, which stays in place while other entries come and go. Erasing the
  // entry itself would leave this dangling, hence File_Unlink refuses an open path and File_MkFs
  // closes the slots first.
  std::vector<uint8_t>* Bytes = nullptr;  // the file's bytes on a card in memory
  int32_t Mode = 0;
  // The file position is kept here for both kinds of card. On disk pread and pwrite take it as an
  // argument, so the descriptor's own offset plays no part.
  int64_t Position = 0;
  // The path as Resolve spelled it, with the case the card holds, so File_Unlink and File_Rename
  // can find an open file by plain comparison.
  fs::path Path;
  bool Used() const { return Fd >= 0 || Bytes != nullptr; }
};

// A listing is a snapshot of the names at opening time: entries added or removed later do not
// show. Next is the index of the name File_ReadDir hands out next.
struct OpenDir {
  bool Used = false;
  std::vector<std::string> Names;
  size_t Next = 0;
};

// An entry of a card in memory.
struct MemoryEntry {
  bool Directory = false;
  std::vector<uint8_t> Bytes;
};

// Assigning a fresh CardState does not close descriptors, so CloseAll has to run before the card
// is replaced.
struct CardState {
  fs::path Root;
  // The card in memory (SetCardInMemory): every entry by its path below the
  // root ("2024/01/20240101.TXT"); Root stays empty.
  std::map<std::string, MemoryEntry> Entries;
  // Inserted is a separate matter from Mounted, and Ready asks for both.
  int32_t StateBits = FILE_STATE_INSERTED;
  bool Mounted = false;
  int64_t CapacityKb = DefaultCapacityKb;
  OpenFile Files[MaxOpenFiles];
  OpenDir Dirs[MaxOpenDirs];
  // The bytes in use, as last counted; -1 after any change through the host
  // or a look at the directory by a test (which may change it behind the
  // host's back). A count walks the whole card, and the card loop asks for
  // the free space every second.
  int64_t UsedBytes = -1;
  // The directories opened for a listing so far, as the library named them.
  std::vector<std::string> Listings;
  // Counts every File_Open call, those that fail included.
  int Opens = 0;
  int Mounts = 0;  // the library's mounts that succeeded
};

// The host's component classes. Calls name them by this number, not by a
// string to compare, as the threaded tests make millions of calls.
enum class Kind { Uart, Led, Display, Buttons, Input, Output, Rtc, Storage, File, Stage2, Count };
constexpr int KindCount = static_cast<int>(Kind::Count);
// Must stay in the order of Kind, whose number is the index. A kind added without a name would
// leave a null pointer for IndexOf to compare with.
const char* const KindNames[KindCount] = {"Uart",  "Led", "Display", "Buttons", "Input",
                                          "Output", "Rtc", "Storage", "File",    "Stage2"};

// Returns -1 for an unknown name; SetMissing and SetFault then do nothing, so a misspelt component
// goes unnoticed by them.
int IndexOf(const std::string& Name) {
  for (int I = 0; I < KindCount; ++I) {
    if (Name == KindNames[I]) return I;
  }
  return -1;
}

// The whole state of the fake components. Mutex guards the plain fields; the atomic ones can also
// be read or set without it. Reset clears field by field, so a new field needs a line there unless
// it is meant to survive.
struct Components {
  // Kernel threads and interrupt calls meet here.
  std::recursive_mutex Mutex;
  // In order of creation; a component initialized twice is listed twice, while Parameters keeps
  // only the latest values.
  std::vector<std::string> Created;
  std::map<std::string, std::vector<std::vector<int32_t>>> Parameters;
  // By kind: created, its class missing, the fault every call reports.
  // Atomic, like the buttons, for the button reads: 35 every 20 ms take no
  // lock (it was most of a simulated day's locking).
  std::atomic<bool> Present[KindCount] = {};
  bool Missing[KindCount] = {};
  std::atomic<Zvm_Error> Faults[KindCount] = {};
  std::vector<components::LedCall> LedCalls;
  std::atomic<bool> Buttons[MaxButtons] = {};
  std::atomic<int> ButtonReads = 0;
  std::vector<uint8_t> Frame;
  int Frames = 0;
  // -1 until a duty has been set successfully.
  int32_t Backlight = -1;
  // Keyed by channel and kind. A pair that was never set reads as 0.
  std::map<std::pair<int32_t, int32_t>, int32_t> Inputs;
  std::vector<components::InputRead> InputReads;
  std::vector<components::OutputCall> Outputs;
  std::map<int32_t, std::vector<uint8_t>> UartSent;
  std::map<int32_t, std::vector<int32_t>> UartFlushes;
  // The component clock is stored as a start value in seconds and the host clock in microseconds
  // at which it was set. ClockNow derives the time from both, so they must be written together.
  int32_t ClockBase = 0;
  int64_t ClockSetAt = 0;
  std::vector<std::vector<uint8_t>> Areas;
  // The buffers of areas dropped by a reset, taken again by the next test's areas: a test that
  // sets the controller's areas up (4 MiB) then writes bytes into memory it has, where a fresh
  // buffer's pages would first be faulted in (and mapped anew by a sanitizer's allocator).
  std::vector<std::vector<uint8_t>> SpareAreas;
  // The scripted fault of an area with its FullAt limit, which only the Full fault uses. An area
  // without an entry works normally.
  std::map<int32_t, std::pair<components::StorageFault, uint32_t>> AreaFaults;
  std::map<int32_t, uint32_t> SyncFailures;
  CardState Card;
  // Reset writes the same number again, so the two places have to change together.
  int32_t ArticleNumber = 10386247;
  int Stage2Calls = 0;
  // When not empty, these sizes replace the count and sizes passed to Storage_Initialize.
  std::vector<int32_t> StorageSizes;  // kept through a reset
  bool CardInMemory = false;          // kept through a reset
};

Components& C() {
  static Components Instance;
  return Instance;
}

// Drops the areas, keeping the buffers that hold memory for the next areas set up.
void SpareTheAreas(Components& State) {
  for (std::vector<uint8_t>& Area : State.Areas) {
    // Empty areas are skipped, since a vector without capacity would save the next set-up nothing.
    if (Area.capacity() > 0) State.SpareAreas.push_back(std::move(Area));
  }
  State.Areas.clear();
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Tells only whether the component was created; a scripted fault makes no difference here.
bool Exists(Kind What) { return C().Present[static_cast<int>(What)]; }

// The common creation: a missing class makes no object and, where the
// component reports it, the host exception's -1024.
Zvm_Error Create(Kind What, std::vector<std::vector<int32_t>> Parameters, bool ReportsFailure) {
  int Index = static_cast<int>(What);
  // Present stays false for a missing class, so later calls get ZVM_ERROR_NULL even where the
  // creation itself returned 0.
  if (C().Missing[Index]) return ReportsFailure ? ZVM_ERROR_OVERFLOW : 0;
  C().Present[Index] = true;
  C().Created.push_back(KindNames[Index]);
  C().Parameters[KindNames[Index]] = std::move(Parameters);
  return 0;
}

// The common call: no object -1023, a scripted fault its code.
Zvm_Error Call(Kind What) {
  int Index = static_cast<int>(What);
  // Creation is tested first: a fault scripted for a component not yet created shows only once it
  // exists.
  return C().Present[Index] ? C().Faults[Index].load() : ZVM_ERROR_NULL;
}

std::vector<int32_t> Array(int32_t Count, const int32_t* Values) {
  if (Count <= 0 || Values == nullptr) return {};
  return std::vector<int32_t>(Values, Values + Count);
}

// The read function that Buttons_Initialize passes to Buttons_CreateSet. It takes no lock and uses
// relaxed loads, which is enough because each flag is read by itself and none announces other
// data.
int32_t ReadButton(uint16_t Index) {
  Components& S = C();
  S.ButtonReads.fetch_add(1, std::memory_order_relaxed);
  // Call(Kind::Buttons) < 0, without looking the state up again.
  constexpr int Buttons = static_cast<int>(Kind::Buttons);
  // A missing component or a negative fault reads as not pressed, as this return value has no room
  // for an error.
  if (!S.Present[Buttons].load(std::memory_order_relaxed) || S.Faults[Buttons].load(std::memory_order_relaxed) < 0) {
    return 0;
  }
  return Index < MaxButtons && S.Buttons[Index].load(std::memory_order_relaxed) ? 1 : 0;
}

// Adds the whole seconds gone by on the host clock since the clock was set. With a base of 1000
// set at 2000000 and the host clock at 4500000, 2500000 microseconds have passed, giving 1002. Its
// callers hold the mutex.
int32_t ClockNow() {
  return C().ClockBase + static_cast<int32_t>((Now() - C().ClockSetAt) / 1000000);
}

// ---- The card

bool InMemory() { return C().CardInMemory; }

// Resetting the slot is what frees it. For a card in memory nothing else is needed, as the bytes
// stay in Entries.
void CloseFile(OpenFile& File) {
  if (File.Fd >= 0) ::close(File.Fd);
  File = OpenFile{};
}

void CloseAll(CardState& Card) {
  for (OpenFile& File : Card.Files) CloseFile(File);
  for (OpenDir& Dir : Card.Dirs) Dir = OpenDir{};
}

// The card's root on the host's disk, made on first use; empty for a card
// in memory, whose paths are then the keys of its entries.
const fs::path& CardRoot() {
  CardState& Card = C().Card;
  if (Card.Root.empty() && !InMemory()) {
    std::string Template = (fs::temp_directory_path() / "zvm-card-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change. If it
    // fails, Root stays empty and File_Mount answers FILE_ERROR_NOT_READY.
    if (::mkdtemp(Template.data()) != nullptr) Card.Root = Template;
    // The last card of a process goes with it (a reset removes the others):
    // made after the components, this is destroyed before them.
    struct RemoveAtExit {
      ~RemoveAtExit() {
        std::error_code Ignored;
        if (!C().Card.Root.empty()) fs::remove_all(C().Card.Root, Ignored);
      }
    };
    // Built once per process although several cards may follow. Its destructor looks up the
    // current root, so it removes whichever card is left at the end.
    static RemoveAtExit Remover;
  }
  return Card.Root;
}

bool Ready() {
  const CardState& Card = C().Card;
  return Card.Mounted && (Card.StateBits & FILE_STATE_INSERTED) != 0;
}

bool WriteProtected() { return (C().Card.StateBits & FILE_STATE_WRITE_PROTECTED) != 0; }

// Ignores case byte by byte. The casts to unsigned char are needed because tolower is undefined
// for negative values, which bytes above 127 can be where char is signed.
bool SameName(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Checks a single component of 1 to 255 bytes. The separators need no test, since Resolve has
// already split the path at them.
bool ValidName(const std::string& Name) {
  if (Name.empty() || Name.size() > 255) return false;
  for (unsigned char Char : Name) {
    // The control character test comes first for a reason too: strchr would also find a zero byte,
    // at the end of its own list.
    if (Char < 0x20 || std::strchr("\"*:<>?|", Char) != nullptr) return false;
  }
  return true;
}

// The names in a directory of the card, in no particular order.
std::vector<std::string> Names(const fs::path& Directory) {
  std::vector<std::string> Out;
  if (InMemory()) {
    const std::string Prefix = Directory.empty() ? std::string() : Directory.generic_string() + "/";
    const std::map<std::string, MemoryEntry>& Entries = C().Card.Entries;
    // The map is sorted, so the paths below a directory lie together: the loop starts at the first
    // one and stops at the first path without the prefix.
    for (auto It = Entries.lower_bound(Prefix); It != Entries.end() && It->first.starts_with(Prefix); ++It) {
      // A further slash means the entry lies deeper. For the prefix "2024/", the key "2024/01"
      // yields "01", while "2024/01/20240101.TXT" is passed over.
      if (It->first.find('/', Prefix.size()) == std::string::npos) Out.push_back(It->first.substr(Prefix.size()));
    }
    return Out;
  }
  std::error_code Ignored;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Directory, Ignored)) {
    Out.push_back(Entry.path().filename().string());
  }
  return Out;
}

// What a card path leads to. Path is filled in even when the entry does not exist, so a caller can
// create it there. Error has to be checked first, as the other fields count only when it is 0.
struct Resolved {
  Zvm_Error Error = 0;
  fs::path Path;
  // True when the directory that holds the last component exists. It separates FILE_ERROR_NO_PATH
  // from FILE_ERROR_NO_FILE.
  bool ParentExists = false;
  bool Exists = false;
  bool Directory = false;
  // Neither a file nor a directory (a pipe, a device, a socket): a FAT card
  // holds none, so it opens neither as a file nor as a directory.
  bool Other = false;
};

// A card path: an optional "0:" drive, components separated by '/' or '\',
// each matched against the entries on the card without regard to case.
// Nothing resolves outside the card: "..", other drives and links are
// refused.
Resolved Resolve(const char* Path) {
  Resolved Out;
  if (Path == nullptr) {
    Out.Error = ZVM_ERROR_NULL;
    return Out;
  }
  std::string Text = Path;
  // The drive is optional, so "0:/a", "/a" and "a" name the same entry.
  if (Text.rfind("0:", 0) == 0) Text.erase(0, 2);
  std::vector<std::string> Parts;
  std::string Part;
  // The added slash closes the last component, which would otherwise never be stored. "0:/2024/01"
  // gives "2024" and "01".
  for (char Char : Text + "/") {
    if (Char != '/' && Char != '\\') {
      Part += Char;
      continue;
    }
    if (Part == "..") Out.Error = FILE_ERROR_INVALID_NAME;
    // Empty and "." components fall away, so "a//b" and "a/./b" both mean "a/b".
    if (!Part.empty() && Part != ".") {
      if (!ValidName(Part)) Out.Error = FILE_ERROR_INVALID_NAME;
      Parts.push_back(Part);
    }
    Part.clear();
  }
  if (Out.Error < 0) return Out;
  Out.Path = CardRoot();
  std::error_code RootError;
  if (!C().Card.Root.empty() && fs::exists(Out.Path, RootError) && !fs::is_directory(Out.Path, RootError)) {
    // A card whose folder is a file cannot be read, as on the Java host.
    Out.Error = FILE_ERROR_DISK;
    return Out;
  }
  // The walk starts at the root, which exists and is a directory. A path without components, such
  // as "" or "/", therefore resolves to the root itself.
  Out.ParentExists = true;
  Out.Exists = true;
  Out.Directory = true;
  for (size_t i = 0; i < Parts.size(); ++i) {
    // With "a" missing, "a" ends with ParentExists true and Exists false, so it can be created.
    // "a/b" comes through here and ends with ParentExists false.
    if (!Out.Exists || !Out.Directory) {
      // A component below a missing entry or below a file.
      Out.ParentExists = false;
      Out.Exists = false;
      Out.Path /= Parts[i];
      continue;
    }
    std::string Name = Parts[i];
    std::error_code Ignored;
    // The name as given is the usual case: one look-up instead of a listing;
    // on disk its status serves every question below (the card loop resolves
    // its directory every second).
    fs::file_status Status;
    bool Found;
    if (InMemory()) {
      Found = C().Card.Entries.count((Out.Path / Name).generic_string()) != 0;
    } else {
      // symlink_status looks at the link and not at its target, so a link can be recognised and
      // refused below.
      Status = fs::symlink_status(Out.Path / Name, Ignored);
      Found = fs::exists(Status);
    }
    if (!Found) {
      // Only a name not found as given costs a listing, which is searched without regard to case.
      for (const std::string& Candidate : Names(Out.Path)) {
        if (SameName(Candidate, Name)) {
          Name = Candidate;
          Found = true;
          // The status read before belonged to the spelling that was not found, so it is read
          // again for the entry's real name.
          if (!InMemory()) Status = fs::symlink_status(Out.Path / Name, Ignored);
          break;
        }
      }
    }
    // Name is now the card's own spelling if there was a match, else the caller's, which a new
    // entry then takes.
    Out.Path /= Name;
    Out.ParentExists = true;
    Out.Exists = Found;
    Out.Directory = false;
    if (Found && InMemory()) {
      Out.Directory = C().Card.Entries.at(Out.Path.generic_string()).Directory;
    } else if (Found) {
      if (fs::is_symlink(Status)) {
        Out.Error = FILE_ERROR_INVALID_NAME;
        return Out;
      }
      Out.Directory = fs::is_directory(Status);
      Out.Other = !Out.Directory && !fs::is_regular_file(Status);
    }
  }
  return Out;
}

// Null for a number out of range and for a closed slot alike; FileCall turns both into
// FILE_ERROR_INVALID_OBJECT.
OpenFile* FileOf(int32_t FileNr) {
  if (FileNr < 0 || FileNr >= MaxOpenFiles || !C().Card.Files[FileNr].Used()) return nullptr;
  return &C().Card.Files[FileNr];
}

int64_t UsedBytes() {
  // The last count serves until something sets it to -1.
  if (C().Card.UsedBytes >= 0) return C().Card.UsedBytes;
  auto Clusters = [](bool Directory, int64_t Size) {
    // Rounds a file up to whole clusters: 0 bytes take 0, 1 byte takes 4096 and 4097 bytes take
    // 8192.
    return Directory ? ClusterBytes : (Size + ClusterBytes - 1) / ClusterBytes * ClusterBytes;
  };
  int64_t Used = 0;
  if (InMemory()) {
    for (const auto& [Path, Entry] : C().Card.Entries) {
      Used += Clusters(Entry.Directory, static_cast<int64_t>(Entry.Bytes.size()));
    }
  } else {
    std::error_code Ignored;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(CardRoot(), Ignored)) {
      int64_t Size = Entry.is_regular_file(Ignored) ? static_cast<int64_t>(Entry.file_size(Ignored)) : 0;
      Used += Clusters(Entry.is_directory(Ignored), Size);
    }
  }
  C().Card.UsedBytes = Used;
  return Used;
}

// Never below 0, even when a test sets a capacity smaller than what the card already holds.
int64_t FreeBytes() { return std::max<int64_t>(0, C().Card.CapacityKb * 1024 - UsedBytes()); }

enum class EntryKind { None, File, Directory };

// Looks the path up exactly as spelled, so callers sort out the case first. On disk, whatever
// exists and is not a directory counts as a file, a link included, as links are not followed.
EntryKind KindOf(const fs::path& Path) {
  if (InMemory()) {
    auto Found = C().Card.Entries.find(Path.generic_string());
    if (Found == C().Card.Entries.end()) return EntryKind::None;
    return Found->second.Directory ? EntryKind::Directory : EntryKind::File;
  }
  std::error_code Ignored;
  const fs::file_status Status = fs::symlink_status(Path, Ignored);
  return !fs::exists(Status) ? EntryKind::None : fs::is_directory(Status) ? EntryKind::Directory : EntryKind::File;
}

// A new directory (its parent exists, the name is free).
bool MakeDirectory(const fs::path& Path) {
  if (InMemory()) {
    C().Card.Entries[Path.generic_string()].Directory = true;
    return true;
  }
  std::error_code Error;
  return fs::create_directory(Path, Error);
}

// Removes a file, or a directory when it is empty.
bool Remove(const fs::path& Path) {
  if (!InMemory()) {
    std::error_code Error;
    return fs::remove(Path, Error);
  }
  auto Entry = C().Card.Entries.find(Path.generic_string());
  // Mirrors the disk, where fs::remove also refuses a directory that still has entries.
  if (Entry == C().Card.Entries.end() || (Entry->second.Directory && !Names(Path).empty())) return false;
  C().Card.Entries.erase(Entry);
  return true;
}

// Gives a file or directory a new path (its parent exists, the name is free).
bool Rename(const fs::path& From, const fs::path& To) {
  if (!InMemory()) {
    std::error_code Error;
    fs::rename(From, To, Error);
    return !Error;
  }
  const std::string FromKey = From.generic_string();
  const std::string ToKey = To.generic_string();
  // Entries have no parent links, so moving a directory means giving each path below it a new key.
  // They are taken out first and put back afterwards, so the loop never meets a key it has just
  // added.
  std::vector<std::pair<std::string, MemoryEntry>> Moved;
  for (auto It = C().Card.Entries.begin(); It != C().Card.Entries.end();) {
    // The slash keeps neighbours out: renaming "2024" moves "2024/01" but not "20240101.TXT".
    if (It->first == FromKey || It->first.starts_with(FromKey + "/")) {
      // The part after the old name is kept: from "A" to "B", "A/x.txt" becomes "B" plus "/x.txt".
      Moved.emplace_back(ToKey + It->first.substr(FromKey.size()), std::move(It->second));
      It = C().Card.Entries.erase(It);
    } else {
      ++It;
    }
  }
  for (auto& [Key, Entry] : Moved) C().Card.Entries[Key] = std::move(Entry);
  return !Moved.empty();
}

// A file's bytes as the host's file calls see them.
int64_t FileSize(const OpenFile& File) {
  if (File.Bytes != nullptr) return static_cast<int64_t>(File.Bytes->size());
  struct stat Info {};
  ::fstat(File.Fd, &Info);
  return Info.st_size;
}

// Reads at the file's position without moving it; File_Read adds the count. At or past the end the
// count is 0, which is no error.
ssize_t ReadAt(const OpenFile& File, uint8_t* Buffer, size_t Size) {
  if (File.Bytes == nullptr) return ::pread(File.Fd, Buffer, Size, File.Position);
  const auto Position = static_cast<size_t>(File.Position);
  // Cut to what is left: in a file of 10 bytes, reading 4 at position 8 gives 2.
  size_t Count = Position < File.Bytes->size() ? std::min(Size, File.Bytes->size() - Position) : 0;
  if (Count > 0) std::memcpy(Buffer, File.Bytes->data() + Position, Count);
  return static_cast<ssize_t>(Count);
}

// As on a disk, a write past the end fills the gap with zeros.
ssize_t WriteAt(const OpenFile& File, const uint8_t* Buffer, size_t Length) {
  if (File.Bytes == nullptr) return ::pwrite(File.Fd, Buffer, Length, File.Position);
  const auto Position = static_cast<size_t>(File.Position);
  // Grows only as far as needed: 5 bytes at position 20 bring a file of 10 bytes to 25, while a
  // write inside the file leaves its size alone.
  if (File.Bytes->size() < Position + Length) File.Bytes->resize(Position + Length);
  if (Length > 0) std::memcpy(File.Bytes->data() + Position, Buffer, Length);
  return static_cast<ssize_t>(Length);
}

// Cuts the file at its current position, so the caller seeks to the wanted length first.
bool Truncate(const OpenFile& File) {
  if (File.Bytes == nullptr) return ::ftruncate(File.Fd, File.Position) == 0;
  if (static_cast<size_t>(File.Position) < File.Bytes->size()) File.Bytes->resize(static_cast<size_t>(File.Position));
  return true;
}

}  // namespace

namespace components {

std::vector<std::string> Created() {
  Lock Guard(C().Mutex);
  return C().Created;
}

// Gives an empty list for a component that was not created.
std::vector<std::vector<int32_t>> Parameters(const std::string& Component) {
  Lock Guard(C().Mutex);
  return C().Parameters[Component];
}

// Takes effect at the next creation; a component that already exists goes on working.
void SetMissing(const std::string& Component) {
  Lock Guard(C().Mutex);
  if (int Index = IndexOf(Component); Index >= 0) C().Missing[Index] = true;
}

// The fault stays until it is set to 0 or reset, and every call that goes through Call for this
// component reports it.
void SetFault(const std::string& Component, Zvm_Error Result) {
  Lock Guard(C().Mutex);
  if (int Index = IndexOf(Component); Index >= 0) C().Faults[Index] = Result;
}

std::vector<LedCall> LedCalls() {
  Lock Guard(C().Mutex);
  return C().LedCalls;
}

// Sets an atomic flag without the lock, matching ReadButton.
void SetButton(int32_t Index, bool Pressed) {
  if (Index < 0 || Index >= MaxButtons) return;
  C().Buttons[Index] = Pressed;
}

int ButtonReads() {
  return C().ButtonReads;
}

std::vector<uint8_t> Frame() {
  Lock Guard(C().Mutex);
  return C().Frame;
}

int Frames() {
  Lock Guard(C().Mutex);
  return C().Frames;
}

int32_t BacklightDuty() {
  Lock Guard(C().Mutex);
  return C().Backlight;
}

void SetInput(int32_t Channel, int32_t Kind, int32_t Value) {
  Lock Guard(C().Mutex);
  C().Inputs[{Channel, Kind}] = Value;
}

void SetVoltage(int32_t Channel, double Volts) {
  // Stored in millionths of a volt under kind 4, so 1.5 V becomes 1500000. The added 0.5 makes the
  // truncating cast round to the nearest value for voltages from 0 up.
  SetInput(Channel, 4, static_cast<int32_t>(Volts * 1000000.0 + 0.5));
}

std::vector<InputRead> InputReads() {
  Lock Guard(C().Mutex);
  return C().InputReads;
}

std::vector<OutputCall> OutputCalls() {
  Lock Guard(C().Mutex);
  return C().Outputs;
}

void ClearUartSent() {
  Lock Guard(C().Mutex);
  C().UartSent.clear();
}

std::vector<uint8_t> UartSent(int32_t Port) {
  Lock Guard(C().Mutex);
  return C().UartSent[Port];
}

std::vector<int32_t> UartFlushes(int32_t Port) {
  Lock Guard(C().Mutex);
  return C().UartFlushes[Port];
}

// Writes both halves of the clock, so it reads exactly Seconds now and moves on with the host
// clock.
void SetClock(int32_t Seconds) {
  Lock Guard(C().Mutex);
  C().ClockBase = Seconds;
  C().ClockSetAt = Now();
}

int32_t Clock() {
  Lock Guard(C().Mutex);
  return ClockNow();
}

// Has to come before Storage_Initialize, which alone looks at the sizes. An empty list gives the
// caller's own sizes their effect again.
void SetStorageSizes(std::vector<int32_t> Sizes) {
  Lock Guard(C().Mutex);
  C().StorageSizes = std::move(Sizes);
}

// Hands out the live bytes, not a copy, and the lock is gone once it returns. The reference lasts
// until the list grows, the areas are set up again or a reset drops them. Area must not be
// negative; a number past the end adds empty areas.
std::vector<uint8_t>& StorageArea(int32_t Area) {
  Lock Guard(C().Mutex);
  if (C().Areas.size() <= static_cast<size_t>(Area)) C().Areas.resize(Area + 1);
  return C().Areas[Area];
}

// Meant for a fresh card, as after Reset. Nothing carries files from one form to the other, and a
// folder left in Root would still be taken as the start of every path.
void SetCardInMemory(bool InMemory) {
  Lock Guard(C().Mutex);
  C().CardInMemory = InMemory;
}

// Writes a whole file, making missing directories on the way and replacing a file already there.
// It goes around the component, so it needs no mount and ignores write protection. Returns false
// if a file stands where a directory is needed, or the reverse.
bool PutCardFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  const fs::path Relative(Path);
  fs::path Target = CardRoot();
  for (auto Part = Relative.begin(); Part != Relative.end(); ++Part) {
    // A name the card holds already goes by its case there, as on a card
    // (and as the host's calls find it): no second entry that differs in
    // case only.
    std::string Name = Part->string();
    EntryKind Kind = KindOf(Target / Name);
    // The card is listed only when the exact spelling is not there.
    for (const std::string& Candidate : Kind == EntryKind::None ? Names(Target) : std::vector<std::string>{}) {
      if (SameName(Candidate, Name)) {
        Name = Candidate;
        Kind = KindOf(Target / Name);
        break;
      }
    }
    Target /= Name;
    if (std::next(Part) == Relative.end()) {
      if (Kind == EntryKind::Directory) return false;
    } else if (Kind == EntryKind::File || (Kind == EntryKind::None && !MakeDirectory(Target))) {
      return false;
    }
  }
  if (InMemory()) {
    C().Card.Entries[Target.generic_string()].Bytes = Bytes;
    return true;
  }
  std::ofstream Out(Target, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(Out);
}

// Adds many empty files at once. In memory the directory is listed a single time and the keys are
// written directly, where PutCardFile would list it again for each new name. Directory becomes
// part of those keys as given, so it must be spelled as the card holds it.
bool PutCardFiles(const std::string& Directory, const std::vector<std::string>& Names) {
  if (Names.empty()) return true;
  // Going through PutCardFile for the first name also makes the directories the others need.
  if (!PutCardFile(Directory + "/" + Names[0], {})) return false;
  if (!InMemory()) {
    for (size_t i = 1; i < Names.size(); ++i) {
      if (!PutCardFile(Directory + "/" + Names[i], {})) return false;
    }
    return true;
  }
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  const auto Folded = [](std::string Name) {
    for (char& Char : Name) Char = static_cast<char>(std::tolower(static_cast<unsigned char>(Char)));
    return Name;
  };
  std::set<std::string> Held;
  for (const std::string& Name : fakehost::Names(Directory)) Held.insert(Folded(Name));
  for (const std::string& Name : Names) {
    // insert reports false for a name already held, so "a.txt" and "A.TXT" in the same list make
    // one entry.
    if (Held.insert(Folded(Name)).second) C().Card.Entries[Directory + "/" + Name].Bytes.clear();
  }
  return true;
}

// Paths are relative to the root and sorted in both forms: the map is in order by itself, and the
// disk listing is sorted below.
std::vector<std::string> CardFiles() {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  std::vector<std::string> Files;
  if (InMemory()) {
    for (const auto& [Path, Entry] : C().Card.Entries) {
      if (!Entry.Directory) Files.push_back(Path);
    }
    return Files;
  }
  const std::string Root = CardRoot().string() + "/";
  std::error_code Error;
  for (auto It = fs::recursive_directory_iterator(CardRoot(), Error); !Error && It != fs::recursive_directory_iterator();
       It.increment(Error)) {
    if (It->is_regular_file()) Files.push_back(It->path().generic_string().substr(Root.size()));
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Makes the folder if there is none yet. For a card in memory the path is empty.
fs::path CardDirectory() {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  return CardRoot();
}

void SetCardState(int32_t StateBits) {
  Lock Guard(C().Mutex);
  C().Card.StateBits = StateBits;
  // A card pulled out is no longer mounted, and its files are gone.
  if ((StateBits & FILE_STATE_INSERTED) == 0) {
    // Putting the card back in does not restore this: File_Mount has to be called again. The
    // contents stay, while the old file and directory numbers become invalid.
    C().Card.Mounted = false;
    CloseAll(C().Card);
  }
}

void SetCardCapacity(int64_t Kilobytes) {
  Lock Guard(C().Mutex);
  C().Card.CapacityKb = Kilobytes;
}

std::vector<std::string> CardListings() {
  Lock Guard(C().Mutex);
  return C().Card.Listings;
}

int CardOpens() {
  Lock Guard(C().Mutex);
  return C().Card.Opens;
}

int CardMounts() {
  Lock Guard(C().Mutex);
  return C().Card.Mounts;
}

// Counts open directories as well as open files, so a listing left open shows up too.
int OpenFiles() {
  Lock Guard(C().Mutex);
  int Count = 0;
  for (const OpenFile& File : C().Card.Files) Count += File.Used() ? 1 : 0;
  for (const OpenDir& Dir : C().Card.Dirs) Count += Dir.Used ? 1 : 0;
  return Count;
}

// Raises the count that Storage_GetSyncFailures reports without a sync having to fail.
void CountFailedSync(int32_t Area) {
  Lock Guard(C().Mutex);
  ++C().SyncFailures[Area];
}

// An area has one fault at a time; a new one replaces it and None removes it.
void SetStorageFault(int32_t Area, StorageFault Fault, uint32_t FullAt) {
  Lock Guard(C().Mutex);
  if (Fault == StorageFault::None) {
    C().AreaFaults.erase(Area);
  } else {
    C().AreaFaults[Area] = {Fault, FullAt};
  }
}

void Reset() {
  Lock Guard(C().Mutex);
  // Has to come before the folder is deleted and before Card is replaced below, which would lose
  // the open descriptors.
  CloseAll(C().Card);
  if (!C().Card.Root.empty()) {
    std::error_code Ignored;
    // Deleted here because the new CardState forgets the path, after which nothing could find the
    // folder again.
    fs::remove_all(C().Card.Root, Ignored);
  }
  Components& State = C();
  State.Created.clear();
  State.Parameters.clear();
  std::fill(std::begin(State.Present), std::end(State.Present), false);
  std::fill(std::begin(State.Missing), std::end(State.Missing), false);
  std::fill(std::begin(State.Faults), std::end(State.Faults), 0);
  State.LedCalls.clear();
  std::fill(std::begin(State.Buttons), std::end(State.Buttons), false);
  State.ButtonReads = 0;
  State.Frame.clear();
  State.Frames = 0;
  State.Backlight = -1;
  State.Inputs.clear();
  State.InputReads.clear();
  State.Outputs.clear();
  State.UartSent.clear();
  State.UartFlushes.clear();
  State.ClockBase = 0;
  State.ClockSetAt = 0;
  SpareTheAreas(State);
  State.AreaFaults.clear();
  State.SyncFailures.clear();
  State.Card = CardState{};
  State.ArticleNumber = 10386247;
  State.Stage2Calls = 0;
}

void SetArticleNumber(int32_t Number) {
  Lock Guard(C().Mutex);
  C().ArticleNumber = Number;
}

int Stage2Calls() {
  Lock Guard(C().Mutex);
  return C().Stage2Calls;
}

}  // namespace components
}  // namespace fakehost

using fakehost::C;
using fakehost::Call;
using fakehost::Lock;

// ---- LED, buttons, display, inputs, outputs

Zvm_Error Led_Initialize(int32_t Count, const int32_t* Parameters) {
  Lock Guard(C().Mutex);
  return fakehost::Create(fakehost::Kind::Led, {fakehost::Array(Count, Parameters)}, true);
}

Zvm_Error Led_SetLedState(int32_t Led, int32_t Pattern) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Led);
  // Only calls that succeed are recorded, so a scripted fault leaves no trace in LedCalls.
  if (Result == 0) C().LedCalls.push_back({Led, Pattern});
  return Result;
}

Zvm_Error Buttons_Initialize(int32_t Count, const int32_t* Parameters) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = fakehost::Create(fakehost::Kind::Buttons, {fakehost::Array(Count, Parameters)}, true);
  // The button set is made even when the component is missing and is told so by the last argument.
  // The component's own error still wins in the result.
  Zvm_Error SetResult = Buttons_CreateSet(Count, fakehost::ReadButton, fakehost::Exists(fakehost::Kind::Buttons));
  return Result < 0 ? Result : SetResult;
}

Zvm_Error Display_Initialize(int32_t Type, int32_t Width, int32_t Height) {
  // A frame buffer that cannot be prepared ends the call before the component counts as created.
  Zvm_Error Result = Display_PrepareFrameBuffer(Type, Width, Height);
  if (Result < 0) return Result;
  Lock Guard(C().Mutex);
  return fakehost::Create(fakehost::Kind::Display, {{Type, Width, Height}}, true);
}

Zvm_Error Display_Invalidate() {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Display);
  if (Result < 0) return Result;
  const uint8_t* Buffer = Display_GetFrameBuffer();
  // A copy of the whole buffer, so drawing that follows does not alter the frame a test looks at.
  // Only the latest frame is kept.
  C().Frame.assign(Buffer, Buffer + Display_GetFrameBufferSize());
  C().Frames += 1;
  return 0;
}

Zvm_Error Display_SetBacklightDuty(int32_t Duty) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Display);
  if (Result == 0) C().Backlight = Duty;
  return Result;
}

Zvm_Error Input_Initialize(int32_t Count, const int32_t* Parameters) {
  Lock Guard(C().Mutex);
  return fakehost::Create(fakehost::Kind::Input, {fakehost::Array(Count, Parameters)}, true);
}

Zvm_Error Input_GetInputValueForType(int32_t Channel, int32_t Kind, int32_t* Value) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Input);
  if (Result < 0) return Result;
  // The recent reads only: a simulated day reads millions of times.
  std::vector<fakehost::components::InputRead>& Reads = C().InputReads;
  // Trims to the newest 1024 once 2048 are held, so the costly erase at the front comes once in
  // 1024 reads and not with each one.
  if (Reads.size() >= fakehost::KeptInputReads * 2) Reads.erase(Reads.begin(), Reads.end() - fakehost::KeptInputReads);
  Reads.push_back({Channel, Kind});
  auto Found = C().Inputs.find({Channel, Kind});
  if (Value != nullptr) *Value = Found != C().Inputs.end() ? Found->second : 0;
  return 0;
}

Zvm_Error Output_Initialize(int32_t Count, const int32_t* Parameters) {
  Lock Guard(C().Mutex);
  return fakehost::Create(fakehost::Kind::Output, {fakehost::Array(Count, Parameters)}, true);
}

Zvm_Error Output_SetOutputValueForType(int32_t Channel, int32_t Kind, int32_t Value) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Output);
  if (Result == 0) C().Outputs.push_back({Channel, Kind, Value});
  return Result;
}

// ---- Serial ports

Zvm_Error Uart_Initialize(int32_t Count, const int32_t* BaudRates, Zvm_RingBuffer* const* TxBuffers) {
  // Filled in by Uart_SetTxBuffers and recorded as the second parameter list, after the baud
  // rates.
  int32_t Free[UART_PORT_LIMIT] = {};
  Zvm_Error Result = Uart_SetTxBuffers(Count, TxBuffers, Free);
  if (Result < 0) return Result;
  Lock Guard(C().Mutex);
  return fakehost::Create(fakehost::Kind::Uart, {fakehost::Array(Count, BaudRates), fakehost::Array(Count, Free)}, true);
}

Zvm_Error Uart_FlushTxBuffer(int32_t Port, int32_t) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Uart);
  if (Result < 0) return Result;
  if (Port < 0 || Port >= UART_PORT_LIMIT) return ZVM_ERROR_RANGE;
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(Port);
  // Takes everything the ring holds at this moment and so leaves it empty, as if sent at once. An
  // empty ring still counts as a flush, recorded with 0 bytes.
  uint32_t Count = Zvm_RingBuffer_GetUsed(Ring);
  std::vector<uint8_t> Bytes(Count);
  if (Count > 0) Zvm_RingBuffer_Read(Ring, Bytes.data(), Count);
  std::vector<uint8_t>& Sent = C().UartSent[Port];
  Sent.insert(Sent.end(), Bytes.begin(), Bytes.end());
  C().UartFlushes[Port].push_back(static_cast<int32_t>(Count));
  return 0;
}

// ---- Clock

Zvm_Error Rtc_Initialize() {
  Lock Guard(C().Mutex);
  // A missing clock class is not reported here; it shows as ZVM_ERROR_NULL in Rtc_GetTime and
  // Rtc_SetTime.
  return fakehost::Create(fakehost::Kind::Rtc, {}, false);
}

Zvm_Error Rtc_GetTime(int32_t* Time, int32_t* Status) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Rtc);
  if (Result < 0) return Result;
  if (Time != nullptr) *Time = fakehost::ClockNow();
  if (Status != nullptr) *Status = fakehost::ValidClock;
  return 0;
}

Zvm_Error Rtc_SetTime(int32_t Time) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Rtc);
  if (Result < 0) return Result;
  C().ClockBase = Time;
  C().ClockSetAt = fakehost::Now();
  return 0;
}

// ---- Stage2

Zvm_Error Controller_GetDeviceMagicNumber(uint32_t* Number) {
  Lock Guard(C().Mutex);
  // Set before anything can fail, so a caller that gets an error finds 0.
  if (Number != nullptr) *Number = 0;
  // Created on first use, as the Java host's binding does.
  if (!fakehost::Exists(fakehost::Kind::Stage2)) {
    Zvm_Error Result = fakehost::Create(fakehost::Kind::Stage2, {}, true);
    if (Result < 0) return Result;
  }
  Zvm_Error Result = Call(fakehost::Kind::Stage2);
  if (Result < 0) return Result;
  // Counts successful calls only; a missing class or a fault returns earlier.
  C().Stage2Calls += 1;
  if (Number != nullptr) *Number = static_cast<uint32_t>(C().ArticleNumber);
  return 0;
}

// ---- Storage areas

Zvm_Error Storage_Initialize(int32_t Count, const int32_t* Parameters) {
  int32_t Sizes[STORAGE_AREA_LIMIT] = {};
  const std::vector<int32_t>& Instead = C().StorageSizes;
  if (!Instead.empty()) {
    Count = static_cast<int32_t>(Instead.size());
    Parameters = Instead.data();
  }
  // Works without touching the record, so sizes that are refused leave the present areas as they
  // were.
  Zvm_Error Result = Storage_ResolveAreaSizes(Count, Parameters, Sizes);
  if (Result < 0) return Result;
  Lock Guard(C().Mutex);
  // The result is dropped on purpose of the false argument: a missing class gives 0 anyway. The
  // areas are still set up, but reads and writes then fail in Call.
  fakehost::Create(fakehost::Kind::Storage, {fakehost::Array(Count, Sizes)}, false);
  fakehost::SpareTheAreas(C());
  for (int32_t Area = 0; Area < Count; ++Area) {
    const size_t Size = static_cast<size_t>(Sizes[Area]);
    std::vector<uint8_t> Bytes;
    for (auto Spare = C().SpareAreas.begin(); Spare != C().SpareAreas.end(); ++Spare) {
      // The first spare that is large enough is taken, not the best fit.
      if (Spare->capacity() >= Size) {
        Bytes = std::move(*Spare);
        C().SpareAreas.erase(Spare);
        break;
      }
    }
    // Stays within the capacity of a reused buffer, so nothing is allocated, and overwrites each
    // byte an earlier test left in it.
    Bytes.assign(Size, 0xFF);
    C().Areas.push_back(std::move(Bytes));
  }
  return 0;
}

Zvm_Error Storage_ReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Storage);
  // The access is checked before the buffer and before scripted faults, so a bad range is reported
  // as such even on a faulty area.
  if (Result == 0) Result = Storage_CheckAccess(Area, Offset, Length);
  if (Result == 0 && Length > 0 && Buffer == nullptr) Result = ZVM_ERROR_NULL;
  if (Result < 0) return Result;
  auto Fault = C().AreaFaults.find(Area);
  if (Fault != C().AreaFaults.end() && Fault->second.first == fakehost::components::StorageFault::ReadError) {
    return ZVM_ERROR_OVERFLOW;
  }
  // Skipped for length 0, where Buffer may be null.
  if (Length > 0) std::memcpy(Buffer, C().Areas[Area].data() + Offset, static_cast<size_t>(Length));
  return 0;
}

Zvm_Error Storage_WriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Storage);
  if (Result == 0) Result = Storage_CheckAccess(Area, Offset, Length);
  if (Result == 0 && Length > 0 && Buffer == nullptr) Result = ZVM_ERROR_NULL;
  if (Result < 0) return Result;
  auto Fault = C().AreaFaults.find(Area);
  if (Fault != C().AreaFaults.end()) {
    switch (Fault->second.first) {
      // The write faults differ in what is left behind. WriteError stores nothing and says so,
      // WriteLost stores nothing but reports success, and FlushError stores the bytes and still
      // reports failure.
      case fakehost::components::StorageFault::WriteError: return ZVM_ERROR_OVERFLOW;
      case fakehost::components::StorageFault::WriteLost: return 0;
      case fakehost::components::StorageFault::FlushError:
        if (Length > 0) std::memcpy(C().Areas[Area].data() + Offset, Buffer, static_cast<size_t>(Length));
        return ZVM_ERROR_OVERFLOW;
      case fakehost::components::StorageFault::Full:
        // The end of the write is compared with the limit. With a limit of 100, 4 bytes at offset
        // 96 end at 100 and pass, while 5 bytes end at 101 and fail without a single byte stored.
        if (static_cast<uint32_t>(Offset) + static_cast<uint32_t>(Length) > Fault->second.second) {
          return ZVM_ERROR_OVERFLOW;
        }
        break;
      // ReadError and SyncHeld do not concern writes, which go on to the normal copy.
      default: break;
    }
  }
  if (Length > 0) std::memcpy(C().Areas[Area].data() + Offset, Buffer, static_cast<size_t>(Length));
  return 0;
}

// The areas live in memory: a sync has nothing to do, unless the device's
// flushes fail.
Zvm_Error Storage_SyncStorage(int32_t Area) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Storage);
  // A length of 0 at offset 0 checks the area alone.
  if (Result == 0) Result = Storage_CheckAccess(Area, 0, 0);
  if (Result < 0) return Result;
  auto Fault = C().AreaFaults.find(Area);
  if (Fault != C().AreaFaults.end() && Fault->second.first == fakehost::components::StorageFault::FlushError) {
    // Failed syncs add up here and are read back through Storage_GetSyncFailures.
    ++C().SyncFailures[Area];
    return ZVM_ERROR_OVERFLOW;
  }
  if (Fault != C().AreaFaults.end() && Fault->second.first == fakehost::components::StorageFault::SyncHeld) {
    return STORAGE_SYNC_HELD;
  }
  return 0;
}

Zvm_Error Storage_GetSyncFailures(int32_t Area, uint32_t* Count) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::Storage);
  if (Result == 0) Result = Storage_CheckAccess(Area, 0, 0);
  if (Result == 0 && Count == nullptr) Result = ZVM_ERROR_NULL;
  if (Result < 0) return Result;
  auto Failures = C().SyncFailures.find(Area);
  *Count = Failures == C().SyncFailures.end() ? 0 : Failures->second;
  return 0;
}

// ---- Memory card

Zvm_Error File_Initialize(int32_t First, int32_t Second) {
  Lock Guard(C().Mutex);
  return fakehost::Create(fakehost::Kind::File, {{First, Second}}, false);
}

Zvm_Error File_GetState(int32_t* State) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::File);
  // Needs no mount, so a caller can see whether a card is inserted before it tries to mount one.
  if (Result == 0 && State != nullptr) *State = C().Card.StateBits;
  return Result;
}

Zvm_Error File_Mount() {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::File);
  if (Result < 0) return Result;
  // CardRoot makes the folder on first use, so an empty root here means that failed. A card in
  // memory has an empty root by design and is let through.
  if ((C().Card.StateBits & FILE_STATE_INSERTED) == 0 || (fakehost::CardRoot().empty() && !fakehost::InMemory())) {
    return FILE_ERROR_NOT_READY;
  }
  std::error_code Error;
  if (!fakehost::InMemory() && fs::exists(fakehost::CardRoot(), Error) &&
      !fs::is_directory(fakehost::CardRoot(), Error)) {
    // The card's folder is a file: the Java host cannot make its folder.
    return FILE_ERROR_DISK;
  }
  C().Card.Mounted = true;
  ++C().Card.Mounts;
  return 0;
}

// As on the JNI platform, the host is not told.
Zvm_Error File_Unmount() { return 0; }

namespace {

// Every card operation: the component, then a mounted card.
Zvm_Error CardCall() {
  Zvm_Error Result = Call(fakehost::Kind::File);
  if (Result < 0) return Result;
  return fakehost::Ready() ? 0 : FILE_ERROR_NOT_READY;
}

// Every operation on an open file: the component, then the file.
Zvm_Error FileCall(int32_t FileNr, fakehost::OpenFile** File) {
  // Does not ask for a mounted card: pulling the card out closes every slot, so an old number
  // fails as an invalid object.
  Zvm_Error Result = Call(fakehost::Kind::File);
  if (Result < 0) return Result;
  *File = fakehost::FileOf(FileNr);
  return *File != nullptr ? 0 : FILE_ERROR_INVALID_OBJECT;
}

}  // namespace

Zvm_Error File_Open(const char* Path, int32_t Mode, int32_t* FileNr) {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  ++C().Card.Opens;
  Zvm_Error Result = CardCall();
  if (Result < 0) return Result;
  bool Write = (Mode & FILE_MODE_WRITE) != 0;
  if ((Mode & (FILE_MODE_READ | FILE_MODE_WRITE)) == 0) return FILE_ERROR_INVALID_PARAMETER;
  fakehost::Resolved Target = fakehost::Resolve(Path);
  if (Target.Error < 0) return Target.Error;
  if (!Target.ParentExists) return FILE_ERROR_NO_PATH;
  if (Target.Exists && (Target.Directory || Target.Other)) return FILE_ERROR_DENIED;
  bool Creates = (Mode & (FILE_MODE_CREATE_NEW | FILE_MODE_OPEN_ALWAYS)) != 0;
  if ((Mode & FILE_MODE_CREATE_NEW) != 0 && Target.Exists) return FILE_ERROR_EXIST;
  if (!Target.Exists && !Creates) return FILE_ERROR_NO_FILE;
  // An existing file may still be opened for reading on a protected card; writing and creating are
  // refused.
  if ((Write || !Target.Exists) && fakehost::WriteProtected()) return FILE_ERROR_WRITE_PROTECTED;
  int32_t Slot = 0;
  while (Slot < fakehost::MaxOpenFiles && C().Card.Files[Slot].Used()) ++Slot;
  if (Slot == fakehost::MaxOpenFiles) return FILE_ERROR_TOO_MANY_OPEN_FILES;
  fakehost::OpenFile& File = C().Card.Files[Slot];
  if (fakehost::InMemory()) {
    // The index operator also creates the entry when the file is new; it starts as an empty file.
    File.Bytes = &C().Card.Entries[Target.Path.generic_string()].Bytes;
  } else {
    // Not held up by a pipe put there since it was looked at, and nothing but
    // a file is taken.
    int Flags =
        (Write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (Target.Exists ? 0 : O_CREAT | O_EXCL);
    File.Fd = ::open(Target.Path.c_str(), Flags, 0644);
    // ELOOP is what O_NOFOLLOW reports for a link, which gets the same error as in Resolve.
    if (File.Fd < 0) return errno == ELOOP ? FILE_ERROR_INVALID_NAME : FILE_ERROR_DISK;
    struct stat Info {};
    // O_NONBLOCK was only needed for the opening and is taken off again once the descriptor is
    // known to be a regular file.
    if (::fstat(File.Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || ::fcntl(File.Fd, F_SETFL, Flags & ~O_NONBLOCK) != 0) {
      // The slot already holds the descriptor and would count as in use, so it has to be released
      // before the error returns.
      fakehost::CloseFile(File);
      return FILE_ERROR_DENIED;
    }
  }
  File.Mode = Mode;
  File.Path = Target.Path;
  // Records accumulate: a writer that may find the file already there
  // starts at its end.
  File.Position = Write && (Mode & FILE_MODE_OPEN_ALWAYS) != 0 ? fakehost::FileSize(File) : 0;
  if (FileNr != nullptr) *FileNr = Slot;
  return 0;
}

Zvm_Error File_Close(int32_t FileNr) {
  Lock Guard(C().Mutex);
  fakehost::OpenFile* File = nullptr;
  Zvm_Error Result = FileCall(FileNr, &File);
  if (Result < 0) return Result;
  fakehost::CloseFile(*File);
  return 0;
}

Zvm_Error File_Seek(int32_t FileNr, int32_t Offset, int32_t Whence, int32_t* Position) {
  Lock Guard(C().Mutex);
  fakehost::OpenFile* File = nullptr;
  Zvm_Error Result = FileCall(FileNr, &File);
  if (Result < 0) return Result;
  if (Whence < FILE_SEEK_SET || Whence > FILE_SEEK_END) return FILE_ERROR_INVALID_PARAMETER;
  // From the end, an offset of -4 in a file of 10 bytes gives 6. A position past the end is
  // allowed, too.
  int64_t Base = Whence == FILE_SEEK_SET ? 0 : Whence == FILE_SEEK_CUR ? File->Position : fakehost::FileSize(*File);
  int64_t Target = Base + Offset;
  // The position is handed back in 32 bits, so nothing beyond that range is accepted.
  if (Target < 0 || Target > INT32_MAX) return FILE_ERROR_INVALID_PARAMETER;
  File->Position = Target;
  if (Position != nullptr) *Position = static_cast<int32_t>(Target);
  return 0;
}

Zvm_Error File_Read(int32_t FileNr, uint8_t* Buffer, int32_t Size, int32_t* ReadLength) {
  Lock Guard(C().Mutex);
  // Cleared before the checks, so an error never leaves an old length. At the end of the file the
  // result is 0 with this length 0.
  if (ReadLength != nullptr) *ReadLength = 0;
  fakehost::OpenFile* File = nullptr;
  Zvm_Error Result = FileCall(FileNr, &File);
  if (Result < 0) return Result;
  if ((File->Mode & FILE_MODE_READ) == 0) return FILE_ERROR_DENIED;
  if (Size < 0 || (Size > 0 && Buffer == nullptr)) return FILE_ERROR_INVALID_PARAMETER;
  ssize_t Count = fakehost::ReadAt(*File, Buffer, static_cast<size_t>(Size));
  if (Count < 0) return FILE_ERROR_DISK;
  File->Position += Count;
  if (ReadLength != nullptr) *ReadLength = static_cast<int32_t>(Count);
  return 0;
}

Zvm_Error File_Write(int32_t FileNr, const uint8_t* Buffer, int32_t Length, int32_t* WrittenLength) {
  Lock Guard(C().Mutex);
  if (WrittenLength != nullptr) *WrittenLength = 0;
  fakehost::OpenFile* File = nullptr;
  Zvm_Error Result = FileCall(FileNr, &File);
  if (Result < 0) return Result;
  if ((File->Mode & FILE_MODE_WRITE) == 0) return FILE_ERROR_DENIED;
  if (Length < 0 || (Length > 0 && Buffer == nullptr)) return FILE_ERROR_INVALID_PARAMETER;
  if (fakehost::WriteProtected()) return FILE_ERROR_WRITE_PROTECTED;
  // A full card takes what fits, as a card does.
  int64_t Fits = std::min<int64_t>(Length, fakehost::FreeBytes());
  // A short write is no error: with 3072 bytes free and a Length of 5000, 3072 bytes are written
  // and the result is 0. The caller has to compare WrittenLength.
  ssize_t Count = Fits > 0 ? fakehost::WriteAt(*File, Buffer, static_cast<size_t>(Fits)) : 0;
  // FreeBytes has just stored a count from before the write, so it must be dropped after it and
  // not earlier.
  C().Card.UsedBytes = -1;
  if (Count < 0) return FILE_ERROR_DISK;
  File->Position += Count;
  if (WrittenLength != nullptr) *WrittenLength = static_cast<int32_t>(Count);
  return 0;
}

Zvm_Error File_Sync(int32_t FileNr) {
  Lock Guard(C().Mutex);
  fakehost::OpenFile* File = nullptr;
  Zvm_Error Result = FileCall(FileNr, &File);
  if (Result < 0) return Result;
  // In memory the bytes are already where they belong, so only a disk file is synced.
  return File->Bytes != nullptr || ::fsync(File->Fd) == 0 ? 0 : FILE_ERROR_DISK;
}

Zvm_Error File_Truncate(int32_t FileNr) {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  fakehost::OpenFile* File = nullptr;
  Zvm_Error Result = FileCall(FileNr, &File);
  if (Result < 0) return Result;
  if ((File->Mode & FILE_MODE_WRITE) == 0) return FILE_ERROR_DENIED;
  return fakehost::Truncate(*File) ? 0 : FILE_ERROR_DISK;
}

Zvm_Error File_Unlink(const char* Path) {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  Zvm_Error Result = CardCall();
  if (Result < 0) return Result;
  fakehost::Resolved Target = fakehost::Resolve(Path);
  if (Target.Error < 0) return Target.Error;
  if (!Target.ParentExists) return FILE_ERROR_NO_PATH;
  if (!Target.Exists) return FILE_ERROR_NO_FILE;
  if (Target.Path == fakehost::CardRoot()) return FILE_ERROR_DENIED;
  if (fakehost::WriteProtected()) return FILE_ERROR_WRITE_PROTECTED;
  // An open file cannot be removed, since its slot would be left pointing at an erased entry.
  for (const fakehost::OpenFile& File : C().Card.Files) {
    if (File.Used() && File.Path == Target.Path) return FILE_ERROR_DENIED;
  }
  // A directory goes only when it is empty.
  if (!fakehost::Remove(Target.Path)) return FILE_ERROR_DENIED;
  return 0;
}

Zvm_Error File_Rename(const char* From, const char* To) {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  Zvm_Error Result = CardCall();
  if (Result < 0) return Result;
  fakehost::Resolved Source = fakehost::Resolve(From);
  if (Source.Error < 0) return Source.Error;
  fakehost::Resolved Target = fakehost::Resolve(To);
  if (Target.Error < 0) return Target.Error;
  if (!Source.ParentExists || !Target.ParentExists) return FILE_ERROR_NO_PATH;
  if (!Source.Exists) return FILE_ERROR_NO_FILE;
  // Nothing is overwritten. As names match without regard to case, renaming "a.txt" to "A.TXT"
  // finds the file itself and is refused as well.
  if (Target.Exists) return FILE_ERROR_EXIST;
  if (Source.Path == fakehost::CardRoot()) return FILE_ERROR_DENIED;
  if (fakehost::WriteProtected()) return FILE_ERROR_WRITE_PROTECTED;
  for (const fakehost::OpenFile& File : C().Card.Files) {
    if (File.Used() && File.Path == Source.Path) return FILE_ERROR_DENIED;
  }
  return fakehost::Rename(Source.Path, Target.Path) ? 0 : FILE_ERROR_DISK;
}

Zvm_Error File_MkDir(const char* Path) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = CardCall();
  if (Result < 0) return Result;
  fakehost::Resolved Target = fakehost::Resolve(Path);
  if (Target.Error < 0) return Target.Error;
  // Makes one level only: the directory above must already be there.
  if (!Target.ParentExists) return FILE_ERROR_NO_PATH;
  // An existing directory is what the caller wanted.
  if (Target.Exists) return Target.Directory ? 0 : FILE_ERROR_EXIST;
  if (fakehost::WriteProtected()) return FILE_ERROR_WRITE_PROTECTED;
  C().Card.UsedBytes = -1;
  return fakehost::MakeDirectory(Target.Path) ? 0 : FILE_ERROR_DISK;
}

Zvm_Error File_OpenDir(const char* Dirname, int32_t* DirNr) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = CardCall();
  if (Result < 0) return Result;
  fakehost::Resolved Target = fakehost::Resolve(Dirname);
  if (Target.Error < 0) return Target.Error;
  // A path that leads to a file gets the same error as one that leads nowhere.
  if (!Target.Exists || !Target.Directory) return FILE_ERROR_NO_PATH;
  int32_t Slot = 0;
  while (Slot < fakehost::MaxOpenDirs && C().Card.Dirs[Slot].Used) ++Slot;
  if (Slot == fakehost::MaxOpenDirs) return FILE_ERROR_TOO_MANY_OPEN_FILES;
  fakehost::OpenDir& Dir = C().Card.Dirs[Slot];
  Dir = fakehost::OpenDir{};
  Dir.Used = true;
  Dir.Names = fakehost::Names(Target.Path);
  // Names come in no fixed order from a disk; sorting makes listings repeatable and alike for both
  // kinds of card.
  std::sort(Dir.Names.begin(), Dir.Names.end());
  C().Card.Listings.emplace_back(Dirname != nullptr ? Dirname : "");
  if (DirNr != nullptr) *DirNr = Slot;
  return 0;
}

Zvm_Error File_CloseDir(int32_t DirNr) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = Call(fakehost::Kind::File);
  if (Result < 0) return Result;
  if (DirNr < 0 || DirNr >= fakehost::MaxOpenDirs || !C().Card.Dirs[DirNr].Used) return FILE_ERROR_INVALID_OBJECT;
  C().Card.Dirs[DirNr] = fakehost::OpenDir{};
  return 0;
}

Zvm_Error File_ReadDir(int32_t DirNr, char* Name, int32_t NameSize) {
  Lock Guard(C().Mutex);
  if (Name == nullptr) return ZVM_ERROR_NULL;
  // An empty name with result 0 is how the end of the listing is told, so it is set before
  // anything else can return.
  if (NameSize > 0) Name[0] = 0;
  Zvm_Error Result = Call(fakehost::Kind::File);
  if (Result < 0) return Result;
  if (DirNr < 0 || DirNr >= fakehost::MaxOpenDirs || !C().Card.Dirs[DirNr].Used) return FILE_ERROR_INVALID_OBJECT;
  fakehost::OpenDir& Dir = C().Card.Dirs[DirNr];
  if (Dir.Next >= Dir.Names.size() || NameSize <= 1) {
    // A buffer without room for a character still uses up the entry, so a loop over the directory
    // comes to its end.
    Dir.Next += Dir.Next < Dir.Names.size() ? 1 : 0;
    return 0;
  }
  const std::string& Next = Dir.Names[Dir.Next++];
  // Leaves room for the closing zero and cuts longer names: with a NameSize of 5, "README" comes
  // back as "READ".
  size_t Count = std::min(Next.size(), static_cast<size_t>(NameSize - 1));
  std::memcpy(Name, Next.data(), Count);
  Name[Count] = 0;
  return 0;
}

Zvm_Error File_MkFs() {
  Lock Guard(C().Mutex);
  C().Card.UsedBytes = -1;
  Zvm_Error Result = Call(fakehost::Kind::File);
  if (Result < 0) return Result;
  // Formatting needs an inserted card but not a mounted one, and it leaves Mounted as it is.
  if ((C().Card.StateBits & FILE_STATE_INSERTED) == 0) return FILE_ERROR_NOT_READY;
  if (fakehost::WriteProtected()) return FILE_ERROR_WRITE_PROTECTED;
  // Before Entries is cleared, as open slots point into it.
  fakehost::CloseAll(C().Card);
  C().Card.Entries.clear();
  std::error_code Ignored;
  if (!fakehost::InMemory()) {
    // Empties the folder but keeps it, so Root stays valid.
    for (const fs::directory_entry& Entry : fs::directory_iterator(fakehost::CardRoot(), Ignored)) {
      fs::remove_all(Entry.path(), Ignored);
    }
  }
  return 0;
}

Zvm_Error File_GetFree(int32_t* Free) {
  Lock Guard(C().Mutex);
  Zvm_Error Result = CardCall();
  if (Result < 0) return Result;
  // In whole kilobytes, rounded down and capped at what 32 bits can hold.
  if (Free != nullptr) *Free = static_cast<int32_t>(std::min<int64_t>(fakehost::FreeBytes() / 1024, INT32_MAX));
  return 0;
}
