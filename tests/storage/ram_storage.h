// Two storage areas in RAM behind the storage component's calls, for the
// storage tests: 0xFF until written, block size 256, and faults on request.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ramstorage {

// Sets up the areas with these sizes (bytes), all 0xFF.
void Reset(uint32_t Area0Size, uint32_t Area1Size);
std::vector<uint8_t>& Area(int32_t Area);
// Every block write from now on fails while the predicate says so.
void FailWrites(std::function<bool(int32_t Area, uint32_t Position)> Predicate);
int32_t Writes();  // block writes so far
int32_t Reads();
// Area and position of every write that reached an area, in order.
std::vector<std::pair<int32_t, uint32_t>>& WriteLog();
// The continuation call refuses (-1021) as an unsupported platform would.
void SetContinueRefuses(bool Refuses);

}  // namespace ramstorage
