// Binary search in ascending id tables, a range test and memory wrappers.
#pragma once

#include <cstdint>

// Index of Value in an ascending array, -1 when it is missing or Count is 0.
// With duplicates, the first match the halving meets is returned.
int32_t Zvm_Search_FindU32(const uint32_t* Array, int32_t Count, uint32_t Value);
int32_t Zvm_Search_FindU16(const uint16_t* Array, int32_t Count, uint16_t Value);
// As FindU16, but a missing value gives the index where it would be inserted,
// or -1 when that is past the end.
int32_t Zvm_Search_FindU16OrNext(const uint16_t* Array, int32_t Count, uint16_t Value);

// 1 when Start <= Value < Start + Length, else 0.
int32_t Zvm_Range_Contains(uint32_t Value, uint32_t Start, uint32_t Length);

void Zvm_Mem_Zero(void* Block, uint32_t Size);
// Overlapping blocks are allowed.
void Zvm_Mem_Move(void* Target, const void* Source, uint32_t Size);
int32_t Zvm_Mem_Compare(const void* A, const void* B, uint32_t Size);
// The first occurrence of Needle in Haystack, or null.
const void* Zvm_Mem_Find(const void* Haystack, uint32_t HaystackSize, const void* Needle, uint32_t NeedleSize);
