/*
 * Checks table lookups, a range test and helpers for byte blocks against fixed expectations. The
 * lookups take a table in ascending order with its entry count and answer with an index, or -1
 * when there is none to give. They are first tried on small tables chosen by hand, then compared
 * with std::lower_bound on random ones. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "util/search.h"

namespace {

// FindU16 wants an exact match, while FindU16OrNext takes the first entry not below the value: 25
// in {10, 20, 30} gives -1 from the one and index 2 from the other. Past the last entry, as with
// 35, both have nothing to return.
TEST(Search, SmallTables) {
  const uint16_t Table[] = {10, 20, 30};
  EXPECT_EQ(Zvm_Search_FindU16(Table, 3, 20), 1);
  EXPECT_EQ(Zvm_Search_FindU16(Table, 3, 25), -1);
  EXPECT_EQ(Zvm_Search_FindU16(Table, 0, 10), -1);
  EXPECT_EQ(Zvm_Search_FindU16OrNext(Table, 3, 25), 2);
  EXPECT_EQ(Zvm_Search_FindU16OrNext(Table, 3, 5), 0);
  EXPECT_EQ(Zvm_Search_FindU16OrNext(Table, 3, 30), 2);
  EXPECT_EQ(Zvm_Search_FindU16OrNext(Table, 3, 35), -1);
  EXPECT_EQ(Zvm_Search_FindU16OrNext(Table, 0, 1), -1);
  // A negative count is treated as an empty table. INT32_MIN is the hardest case, because
  // subtracting 1 from it would overflow.
  EXPECT_EQ(Zvm_Search_FindU16OrNext(Table, INT32_MIN, 1), -1);
  EXPECT_EQ(Zvm_Search_FindU16(Table, -1, 10), -1);
  // Two entries have the top bit set, so comparing them as signed numbers would put them below 0
  // and break the ascending order.
  const uint32_t Wide[] = {0, 0x80000000u, 0xFFFFFFFFu};
  EXPECT_EQ(Zvm_Search_FindU32(Wide, 3, 0xFFFFFFFFu), 2);
  EXPECT_EQ(Zvm_Search_FindU32(Wide, 3, 0), 0);
  EXPECT_EQ(Zvm_Search_FindU32(Wide, 3, 7), -1);
}

// Against the standard library's lower_bound on random ascending tables,
// for values present, missing, below and above.
TEST(Search, AgreesWithLowerBound) {
  // The fixed seed repeats the same tables on each run, so a failure can be reproduced.
  std::mt19937 Random(7);
  for (int Round = 0; Round < 200; ++Round) {
    // Sizes run from 0 to 63, which lets empty tables occur too.
    std::vector<uint16_t> Table(Random() % 64);
    // Ids lie in 1 to 2000, so the values 0 and 2001 tried below are sure to be missing, one below
    // and one above the table.
    for (uint16_t& Id : Table) Id = static_cast<uint16_t>(Random() % 2000 + 1);
    std::sort(Table.begin(), Table.end());
    // Duplicates must go: lower_bound finds the first of equal entries, but the lookups may return
    // another one.
    Table.erase(std::unique(Table.begin(), Table.end()), Table.end());
    std::vector<uint32_t> Wide(Table.begin(), Table.end());
    int32_t Count = static_cast<int32_t>(Table.size());
    for (uint16_t Value = 0; Value <= 2001; ++Value) {
      auto Found = std::lower_bound(Table.begin(), Table.end(), Value);
      int32_t Position = static_cast<int32_t>(Found - Table.begin());
      bool Present = Found != Table.end() && *Found == Value;
      ASSERT_EQ(Zvm_Search_FindU16(Table.data(), Count, Value), Present ? Position : -1);
      ASSERT_EQ(Zvm_Search_FindU32(Wide.data(), Count, Value), Present ? Position : -1);
      ASSERT_EQ(Zvm_Search_FindU16OrNext(Table.data(), Count, Value), Position < Count ? Position : -1);
    }
  }
}

// Any index from 1 to 4 is right here. The lower bound is asserted first, so that a result of -1
// stops the test before it indexes the table.
TEST(Search, DuplicatesGiveAMatchingIndex) {
  const uint16_t Table[] = {1, 5, 5, 5, 5, 9};
  int32_t Index = Zvm_Search_FindU16(Table, 6, 5);
  ASSERT_GE(Index, 1);
  EXPECT_EQ(Table[Index], 5);
}

TEST(Range, ContainsIsHalfOpen) {
  struct Case {
    uint32_t Value, Start, Length;
    int32_t Expected;
  };
  // In the last case Start + Length wraps to 0x10, yet 3 is not inside: a range does not continue
  // at 0. A bare unsigned Value - Start would give 0x13, which is less than 0x20, and wrongly
  // accept it.
  const Case Cases[] = {
      {10, 10, 5, 1}, {14, 10, 5, 1}, {15, 10, 5, 0}, {9, 10, 5, 0}, {10, 10, 0, 0},
      // A range that ends at the top of the 32-bit numbers.
      {0xFFFFFFFFu, 0xFFFFFFF0u, 0x10, 1}, {0xFFFFFFF0u, 0xFFFFFFF0u, 0x10, 1}, {3, 0xFFFFFFF0u, 0x20, 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Zvm_Range_Contains(C.Value, C.Start, C.Length), C.Expected) << C.Value << " in " << C.Start;
  }
}

TEST(Mem, FindMoveCompareZero) {
  const uint8_t Hay[] = {1, 2, 3, 1, 2, 3, 4};
  const uint8_t Needle[] = {2, 3, 4};
  // The 2, 3 at index 1 is followed by 1, so the search has to go on after a partial match and
  // finds the whole needle at index 4.
  EXPECT_EQ(Zvm_Mem_Find(Hay, 7, Needle, 3), Hay + 4);
  EXPECT_EQ(Zvm_Mem_Find(Hay, 7, Needle, 2), Hay + 1);
  EXPECT_EQ(Zvm_Mem_Find(Hay, 6, Needle, 3), nullptr);  // would reach past the haystack
  EXPECT_EQ(Zvm_Mem_Find(Hay, 2, Needle, 3), nullptr);
  EXPECT_EQ(Zvm_Mem_Find(Hay, 7, Hay, 7), Hay);

  uint8_t Block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A plain forward copy would read bytes it had already overwritten and leave 1, 2, 1, 2, 1, 2,
  // 1, 8 instead of the expected block.
  Zvm_Mem_Move(Block + 2, Block, 5);  // overlapping
  const uint8_t Moved[8] = {1, 2, 1, 2, 3, 4, 5, 8};
  EXPECT_EQ(Zvm_Mem_Compare(Block, Moved, 8), 0);
  // The first two bytes agree; the third, 1 against 3, decides the sign.
  EXPECT_LT(Zvm_Mem_Compare(Moved, Hay, 3), 0);
  EXPECT_GT(Zvm_Mem_Compare(Hay, Moved, 3), 0);
  Zvm_Mem_Zero(Block, 8);
  for (uint8_t Byte : Block) EXPECT_EQ(Byte, 0);
}

}  // namespace
