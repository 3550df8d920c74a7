// The fake host's storage areas as the storage tests see them: the areas'
// bytes, a log of the block writes that reach them, and faults on request.
// The storage's calls of the storage component pass through this spy (the
// tests are linked with --wrap for them).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace storagespy {

// A fresh fake host with two storage areas of these sizes, all 0xFF.
void Reset(uint32_t Area0Size, uint32_t Area1Size);
std::vector<uint8_t>& Area(int32_t Area);
// Every block write fails (-1024) while the predicate says so.
void FailWrites(std::function<bool(int32_t Area, uint32_t Position)> Predicate);
int32_t Writes();  // writes that reached an area
int32_t Reads();
// Area and position of every write that reached an area, in order.
std::vector<std::pair<int32_t, uint32_t>>& WriteLog();
// Every sync that worked: its area and the length of the write log then.
std::vector<std::pair<int32_t, size_t>>& SyncLog();
// Every sync fails (-1024) while the predicate says so; it learns the area
// and how many syncs were asked for before this one since the call.
void FailSyncs(std::function<bool(int32_t Area, size_t Index)> Predicate);
// The continuation call refuses (-1021) as a platform without it would.
void SetContinueRefuses(bool Refuses);

// A write that reached an area: the bytes of its range before and after it.
struct Written {
  int32_t Area;
  uint32_t Position;
  std::vector<uint8_t> Old;
  std::vector<uint8_t> New;
};
// While on, every write that reaches an area is kept with its bytes (a copy
// of its range, not of the whole area, which cost the exhaustive power-cut
// tests most of their time).
void KeepWrittenBytes(bool Keep);
// The writes kept since the last call.
std::vector<Written> TakeWritten();

}  // namespace storagespy
