/*
 * Looks up values in ascending arrays by halving, tests ranges and wraps the C library's block
 * functions. The public searches share one template, which reports a hit by index and a miss by
 * its insertion point; only the OrNext variant uses the latter. The block functions do not call
 * the library for a size of zero.
 */
#include "util/search.h"

#include <cstring>

namespace {

// The halving search; Low ends where a missing value would be inserted.
template <typename T>
int32_t Find(const T* Array, int32_t Count, T Value, int32_t* Low) {
  // The insertion point is set only on a miss; after a hit *Low is still 0.
  int32_t L = 0;
  *Low = 0;
  if (Count < 1) return -1;
  int32_t High = Count - 1;
  while (L <= High) {
    // Halving the distance avoids the overflow that L + High could reach.
    int32_t Middle = L + (High - L) / 2;
    if (Array[Middle] == Value) return Middle;
    if (Value < Array[Middle]) {
      High = Middle - 1;
    } else {
      L = Middle + 1;
    }
  }
  *Low = L;
  return -1;
}

}  // namespace

int32_t Zvm_Search_FindU32(const uint32_t* Array, int32_t Count, uint32_t Value) {
  int32_t Low;
  return Find(Array, Count, Value, &Low);
}

int32_t Zvm_Search_FindU16(const uint16_t* Array, int32_t Count, uint16_t Value) {
  int32_t Low;
  return Find(Array, Count, Value, &Low);
}

int32_t Zvm_Search_FindU16OrNext(const uint16_t* Array, int32_t Count, uint16_t Value) {
  int32_t Low = 0;
  int32_t Index = Find(Array, Count, Value, &Low);
  if (Index >= 0) return Index;
  // In {10, 20, 30}, 25 gives Low 2 and so index 2, while 35 gives Low 3, which equals Count, and
  // so -1.
  return Low < Count ? Low : -1;
}

int32_t Zvm_Range_Contains(uint32_t Value, uint32_t Start, uint32_t Length) {
  // Measured from Start, so a range that reaches the top of the 32-bit
  // numbers does not wrap around to an empty one.
  return Value >= Start && Value - Start < Length ? 1 : 0;
}

void Zvm_Mem_Zero(void* Block, uint32_t Size) {
  if (Size > 0) std::memset(Block, 0, Size);
}

void Zvm_Mem_Move(void* Target, const void* Source, uint32_t Size) {
  if (Size > 0) std::memmove(Target, Source, Size);
}

int32_t Zvm_Mem_Compare(const void* A, const void* B, uint32_t Size) {
  return Size > 0 ? std::memcmp(A, B, Size) : 0;
}

const void* Zvm_Mem_Find(const void* Haystack, uint32_t HaystackSize, const void* Needle, uint32_t NeedleSize) {
  if (NeedleSize > HaystackSize) return nullptr;
  const auto* Bytes = static_cast<const uint8_t*>(Haystack);
  // The size check above keeps this subtraction from wrapping.
  for (uint32_t Start = 0; Start <= HaystackSize - NeedleSize; ++Start) {
    // An empty needle matches at once, giving Haystack itself.
    if (NeedleSize == 0 || std::memcmp(Bytes + Start, Needle, NeedleSize) == 0) return Bytes + Start;
  }
  return nullptr;
}
