/*
 * Keeps the contents of two byte vectors and serves the storage calls from them with memcpy. The
 * vectors, counters, log and fault settings sit in one shared instance, so a test calls Reset
 * first to size the areas and drop what an earlier test left. Reads and writes pass the same range
 * check before they touch a vector.
 */
#include "storage/ram_storage.h"

#include <cstring>

#include "storage/storage_areas.h"

namespace ramstorage {
namespace {

constexpr uint32_t BlockSize = 256;

struct Areas {
  std::vector<uint8_t> Bytes[2];
  std::function<bool(int32_t, uint32_t)> Fail;
  int32_t Writes = 0;
  int32_t Reads = 0;
  std::vector<std::pair<int32_t, uint32_t>> Log;
  bool ContinueRefuses = false;
};

Areas& State() {
  static Areas Instance;
  return Instance;
}

// The area is checked first because it indexes the array. The sum is taken in 64 bits since two
// large int32_t values would overflow. With 256 bytes, offset 250 and length 6 fit, length 7 does
// not.
bool Inside(int32_t Area, int32_t Offset, int32_t Length) {
  if (Area < 0 || Area > 1 || Offset < 0 || Length < 0) return false;
  return static_cast<uint64_t>(Offset) + static_cast<uint64_t>(Length) <= State().Bytes[Area].size();
}

}  // namespace

void Reset(uint32_t Area0Size, uint32_t Area1Size) {
  State().Bytes[0].assign(Area0Size, 0xFF);
  State().Bytes[1].assign(Area1Size, 0xFF);
  State().Fail = nullptr;
  State().Writes = 0;
  State().Reads = 0;
  State().Log.clear();
  State().ContinueRefuses = false;
}

// Hands out the live bytes: changes made through it skip the counters, the log and the fault
// predicate.
std::vector<uint8_t>& Area(int32_t Area) { return State().Bytes[Area]; }

void FailWrites(std::function<bool(int32_t, uint32_t)> Predicate) { State().Fail = std::move(Predicate); }

int32_t Writes() { return State().Writes; }
int32_t Reads() { return State().Reads; }
std::vector<std::pair<int32_t, uint32_t>>& WriteLog() { return State().Log; }
void SetContinueRefuses(bool Refuses) { State().ContinueRefuses = Refuses; }

}  // namespace ramstorage

using ramstorage::Inside;
using ramstorage::State;

Zvm_Error Storage_ReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length) {
  if (!Inside(Area, Offset, Length)) return ZVM_ERROR_RANGE;
  ++State().Reads;
  std::memcpy(Buffer, State().Bytes[Area].data() + Offset, static_cast<size_t>(Length));
  return 0;
}

Zvm_Error Storage_WriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length) {
  if (!Inside(Area, Offset, Length)) return ZVM_ERROR_RANGE;
  // Asked before anything changes, so a refused write leaves the bytes, the counter and the log as
  // they were.
  if (State().Fail && State().Fail(Area, static_cast<uint32_t>(Offset))) return ZVM_ERROR_OVERFLOW;
  ++State().Writes;
  State().Log.emplace_back(Area, static_cast<uint32_t>(Offset));
  std::memcpy(State().Bytes[Area].data() + Offset, Buffer, static_cast<size_t>(Length));
  return 0;
}

Zvm_Error Storage_GetGeometry(int32_t Area, Storage_Geometry* Geometry, int32_t, int32_t* Out) {
  if (Area < 0 || Area > 1) return ZVM_ERROR_RANGE;
  if (Geometry != nullptr) {
    *Geometry = Storage_Geometry{0, ramstorage::BlockSize, static_cast<uint32_t>(State().Bytes[Area].size()), 0};
  }
  // The size is reported even when no geometry buffer is given.
  if (Out != nullptr) *Out = sizeof(Storage_Geometry);
  return 0;
}

Zvm_Error Storage_PrepareBlock(int32_t, int32_t) { return 0; }

Zvm_Error Storage_ContinueOperation(int32_t Area, int32_t Position, uint32_t* PreparedUpTo) {
  if (Area < 0 || Area > 1) return ZVM_ERROR_RANGE;
  if (State().ContinueRefuses) return ZVM_ERROR_NOT_SUPPORTED;
  // RAM needs no preparation, so the asked position is reported as reached at once.
  if (PreparedUpTo != nullptr) *PreparedUpTo = static_cast<uint32_t>(Position);
  return 0;
}
