/*
 * Holds the memory of the value store, resets its parts to their defaults and tells which block an
 * address belongs to.
 */
#include "core/value_store.h"

#include <cstring>

alignas(8) uint8_t ValueStoreBlock1[VALUE_STORE_BLOCK1_SIZE];
alignas(8) uint8_t ValueStoreBlock2[VALUE_STORE_BLOCK2_SIZE];
alignas(8) uint8_t ValueStoreVolatile[VALUE_STORE_VOLATILE_SIZE];
uint32_t ValueStoreVolatileWord;

void ValueStore_CopyDefaultsBlock1() {
  // The destination sets the length, so the default image must be at least as large.
  std::memcpy(ValueStoreBlock1, ValueStoreBlock1Defaults, sizeof ValueStoreBlock1);
}

void ValueStore_CopyDefaultsBlock2() {
  std::memcpy(ValueStoreBlock2, ValueStoreBlock2Defaults, sizeof ValueStoreBlock2);
}

void ValueStore_CopyDefaultsVolatile() {
  std::memset(ValueStoreVolatile, 0, sizeof ValueStoreVolatile);
  // This word lies outside the array, so the memset does not reach it.
  ValueStoreVolatileWord = ValueStoreVolatileWordDefault;
}

namespace {

bool IsInside(const void* Address, const uint8_t* Block, uint32_t Size) {
  auto A = reinterpret_cast<uintptr_t>(Address);
  auto Start = reinterpret_cast<uintptr_t>(Block);
  // The first test keeps the unsigned subtraction from wrapping for addresses below the block.
  return A >= Start && A - Start < Size;
}

}  // namespace

int ValueStore_GetBlock(const void* Address) {
  if (IsInside(Address, ValueStoreBlock1, sizeof ValueStoreBlock1)) return 1;
  if (IsInside(Address, ValueStoreBlock2, sizeof ValueStoreBlock2)) return 2;
  if (IsInside(Address, ValueStoreVolatile, sizeof ValueStoreVolatile)) return 3;
  return 0;
}
