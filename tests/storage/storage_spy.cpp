/*
 * Records and steers the storage traffic of a test. Reads, writes, continues and syncs arrive at
 * the Spy functions, which may refuse them through a test's hook or flag and otherwise pass them
 * to the real component, noting successful reads, writes and syncs. All of this lives in one
 * shared state that Reset replaces, so hooks and flags have to be set after Reset.
 */
#include "storage/storage_spy.h"

#include <algorithm>

#include "fakehost/fake_host.h"
#include "platform/components.h"

// The linker sends the storage's calls to the wrappers below and gives the
// component's own functions the "real" names.
Zvm_Error RealReadStorage(int32_t, int32_t, uint8_t*, int32_t) asm("__real__Z19Storage_ReadStorageiiPhi");
// The labels are mangled C++ names: 20 is the length of Storage_WriteStorage and iiPKhi encodes
// its parameters. A changed signature needs a new label here, or the symbols no longer match.
Zvm_Error RealWriteStorage(int32_t, int32_t, const uint8_t*, int32_t) asm("__real__Z20Storage_WriteStorageiiPKhi");
Zvm_Error RealContinueOperation(int32_t, int32_t, uint32_t*) asm("__real__Z25Storage_ContinueOperationiiPj");
Zvm_Error RealSyncStorage(int32_t) asm("__real__Z19Storage_SyncStoragei");
Zvm_Error SpyReadStorage(int32_t, int32_t, uint8_t*, int32_t) asm("__wrap__Z19Storage_ReadStorageiiPhi");
Zvm_Error SpyWriteStorage(int32_t, int32_t, const uint8_t*, int32_t) asm("__wrap__Z20Storage_WriteStorageiiPKhi");
Zvm_Error SpyContinueOperation(int32_t, int32_t, uint32_t*) asm("__wrap__Z25Storage_ContinueOperationiiPj");
Zvm_Error SpySyncStorage(int32_t) asm("__wrap__Z19Storage_SyncStoragei");

namespace storagespy {
namespace {

struct Spy {
  std::function<bool(int32_t, uint32_t)> Fail;
  int32_t Writes = 0;
  int32_t Reads = 0;
  std::vector<std::pair<int32_t, uint32_t>> Log;
  std::vector<std::pair<int32_t, size_t>> Syncs;
  std::function<bool(int32_t, size_t)> FailSync;
  size_t SyncCalls = 0;
  bool ContinueRefuses = false;
  bool KeepBytes = false;
  std::vector<Written> Kept;
};

Spy& State() {
  static Spy Instance;
  return Instance;
}

}  // namespace

void Reset(uint32_t Area0Size, uint32_t Area1Size) {
  fakehost::ResetAll();
  const int32_t Sizes[2] = {static_cast<int32_t>(Area0Size), static_cast<int32_t>(Area1Size)};
  Storage_Initialize(2, Sizes);
  // Comes last so that nothing recorded during initialization stays in the counts or logs. It also
  // drops the hooks and flags.
  State() = Spy{};
}

std::vector<uint8_t>& Area(int32_t Area) { return fakehost::components::StorageArea(Area); }
void FailWrites(std::function<bool(int32_t, uint32_t)> Predicate) { State().Fail = std::move(Predicate); }
int32_t Writes() { return State().Writes; }
int32_t Reads() { return State().Reads; }
std::vector<std::pair<int32_t, uint32_t>>& WriteLog() { return State().Log; }
std::vector<std::pair<int32_t, size_t>>& SyncLog() { return State().Syncs; }
void FailSyncs(std::function<bool(int32_t, size_t)> Predicate) {
  State().FailSync = std::move(Predicate);
  State().SyncCalls = 0;
}
void SetContinueRefuses(bool Refuses) { State().ContinueRefuses = Refuses; }

// Either setting discards what was kept so far, so call TakeWritten before switching off.
void KeepWrittenBytes(bool Keep) {
  State().KeepBytes = Keep;
  State().Kept.clear();
}

std::vector<Written> TakeWritten() {
  std::vector<Written> Taken;
  Taken.swap(State().Kept);
  return Taken;
}

}  // namespace storagespy

using storagespy::State;

Zvm_Error SpyReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length) {
  Zvm_Error Result = RealReadStorage(Area, Offset, Buffer, Length);
  if (Result >= 0) ++State().Reads;
  return Result;
}

Zvm_Error SpyWriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length) {
  // A refused write never gets to the component, and is neither counted nor logged.
  if (State().Fail && State().Fail(Area, static_cast<uint32_t>(Offset))) return ZVM_ERROR_OVERFLOW;
  // The range's bytes before and after, as the area holds them (a write that
  // is lost leaves them as they were).
  auto Range = [Area, Offset, Length] {
    const std::vector<uint8_t>& Bytes = storagespy::Area(Area);
    // Both ends are clamped to the area: with 100 bytes, offset 90 and length 20 give bytes 90 to
    // 99.
    size_t From = std::min(Bytes.size(), static_cast<size_t>(std::max(Offset, 0)));
    size_t To = std::min(Bytes.size(), From + static_cast<size_t>(std::max(Length, 0)));
    return std::vector<uint8_t>(Bytes.begin() + static_cast<std::ptrdiff_t>(From),
                                Bytes.begin() + static_cast<std::ptrdiff_t>(To));
  };
  // Must be copied before the real write, which may change these bytes.
  std::vector<uint8_t> Old = State().KeepBytes ? Range() : std::vector<uint8_t>();
  Zvm_Error Result = RealWriteStorage(Area, Offset, Buffer, Length);
  if (Result >= 0) {
    ++State().Writes;
    State().Log.emplace_back(Area, static_cast<uint32_t>(Offset));
    if (State().KeepBytes) {
      State().Kept.push_back({Area, static_cast<uint32_t>(Offset), std::move(Old), Range()});
    }
  }
  return Result;
}

Zvm_Error SpyContinueOperation(int32_t Area, int32_t Position, uint32_t* PreparedUpTo) {
  // Refuses before the real call, leaving PreparedUpTo unwritten.
  if (State().ContinueRefuses) return ZVM_ERROR_NOT_SUPPORTED;
  return RealContinueOperation(Area, Position, PreparedUpTo);
}

Zvm_Error SpySyncStorage(int32_t Area) {
  // The call index starts at 0 and is shared by both areas. It advances only while a predicate is
  // set, whether or not that sync fails.
  if (State().FailSync && State().FailSync(Area, State().SyncCalls++)) {
    fakehost::components::CountFailedSync(Area);
    return ZVM_ERROR_OVERFLOW;
  }
  Zvm_Error Result = RealSyncStorage(Area);
  // Stores how many writes were logged before this sync: after two writes the entry holds 2, so
  // log entries 0 and 1 precede it.
  if (Result >= 0) State().Syncs.emplace_back(Area, State().Log.size());
  return Result;
}
