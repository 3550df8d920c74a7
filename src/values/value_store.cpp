/*
 * Holds the variables of all values in static byte blocks and moves numbers in and out of them by
 * type word. Reading and writing mirror each other, so a number that fits its type comes back
 * unchanged, and a null variable reads 0 and ignores writes. The blocks start zeroed, so the
 * default copies have to run before reads give the default values.
 */
#include "values/value_store.h"

#include <cstring>

#include "values/value_table.h"

// 16: the x86-64 ABI aligns arrays of 16 bytes or more so, and code that
// sees only the declaration may use aligned 16-byte stores on them.
alignas(16) uint8_t ValueStoreBlock1[VALUE_STORE_BLOCK1_SIZE];
alignas(16) uint8_t ValueStoreBlock2[VALUE_STORE_BLOCK2_SIZE];
alignas(16) uint8_t ValueStoreVolatile[VALUE_STORE_VOLATILE_SIZE];
uint32_t ValueStoreVolatileWord;

void ValueStore_CopyDefaultsBlock1() {
  std::memcpy(ValueStoreBlock1, ValueStoreBlock1Defaults, sizeof ValueStoreBlock1);
}

void ValueStore_CopyDefaultsBlock2() {
  std::memcpy(ValueStoreBlock2, ValueStoreBlock2Defaults, sizeof ValueStoreBlock2);
}

void ValueStore_CopyDefaultsVolatile() {
  std::memset(ValueStoreVolatile, 0, sizeof ValueStoreVolatile);
  // This word lies outside the array, so the memset does not reach it, and ValueStore_GetBlock
  // answers 0 for its address.
  ValueStoreVolatileWord = ValueStoreVolatileWordDefault;
}

namespace {

bool IsInside(const void* Address, const uint8_t* Block, uint32_t Size) {
  auto A = reinterpret_cast<uintptr_t>(Address);
  auto Start = reinterpret_cast<uintptr_t>(Block);
  // Testing A >= Start first keeps the unsigned subtraction from wrapping. In block 2, offset 2439
  // is inside and 2440 is not.
  return A >= Start && A - Start < Size;
}

}  // namespace

int ValueStore_GetBlock(const void* Address) {
  if (IsInside(Address, ValueStoreBlock1, sizeof ValueStoreBlock1)) return 1;
  if (IsInside(Address, ValueStoreBlock2, sizeof ValueStoreBlock2)) return 2;
  if (IsInside(Address, ValueStoreVolatile, sizeof ValueStoreVolatile)) return 3;
  return 0;
}

int32_t ValueStore_Read(const void* Variable, uint16_t Type) {
  const auto* Bytes = static_cast<const uint8_t*>(Variable);
  if (Bytes == nullptr) return 0;
  // Type 0xFFFD is bit 2, so a byte of 0x04 reads 1.
  if (ValueType_IsBit(Type)) return (*Bytes >> ValueType_BitIndex(Type)) & 1;
  switch (Type) {
    case VALUE_TYPE_S8:
      return static_cast<int8_t>(*Bytes);
    case VALUE_TYPE_U8:
      return *Bytes;
    case VALUE_TYPE_S16: {
      int16_t Number;
      // memcpy works at any alignment, which a cast to int16_t* would not.
      std::memcpy(&Number, Bytes, sizeof Number);
      return Number;
    }
    case VALUE_TYPE_U16: {
      uint16_t Number;
      std::memcpy(&Number, Bytes, sizeof Number);
      return Number;
    }
    case VALUE_TYPE_32: {
      int32_t Number;
      std::memcpy(&Number, Bytes, sizeof Number);
      return Number;
    }
    default:
      return 0;
  }
}

void ValueStore_Write(void* Variable, uint16_t Type, int32_t Value) {
  auto* Bytes = static_cast<uint8_t*>(Variable);
  if (Bytes == nullptr) return;
  if (ValueType_IsBit(Type)) {
    // The byte is read, changed and written back to keep its other seven bits; this is not atomic.
    // With type 0xFFFD, 0x81 becomes 0x85.
    auto Mask = static_cast<uint8_t>(1u << ValueType_BitIndex(Type));
    *Bytes = static_cast<uint8_t>(Value != 0 ? (*Bytes | Mask) : (*Bytes & ~Mask));
    return;
  }
  switch (Type) {
    case VALUE_TYPE_S8:
    case VALUE_TYPE_U8:
      *Bytes = static_cast<uint8_t>(Value);
      return;
    case VALUE_TYPE_S16:
    case VALUE_TYPE_U16: {
      // Higher bits are dropped without a report: 70000 is stored as 4464. Callers that need to
      // know can ask ValueType_FitsNumber first.
      auto Low = static_cast<uint16_t>(Value);
      std::memcpy(Bytes, &Low, sizeof Low);
      return;
    }
    case VALUE_TYPE_32:
      std::memcpy(Bytes, &Value, sizeof Value);
      return;
    default:
      return;
  }
}
