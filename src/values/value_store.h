// The value store: the variables of all values, in two persisted settings
// blocks with constant default images and one volatile block.
#pragma once

#include <cstdint>

constexpr uint32_t VALUE_STORE_BLOCK1_SIZE = 15184;
constexpr uint32_t VALUE_STORE_BLOCK2_SIZE = 2440;
constexpr uint32_t VALUE_STORE_VOLATILE_SIZE = 7068;

// The storage keeps a u16 version word and a u16 CRC in each settings block.
constexpr uint32_t VALUE_STORE_BLOCK1_VERSION_OFFSET = 0;
constexpr uint32_t VALUE_STORE_BLOCK1_CRC_OFFSET = 15180;
constexpr uint32_t VALUE_STORE_BLOCK2_VERSION_OFFSET = 0;
constexpr uint32_t VALUE_STORE_BLOCK2_CRC_OFFSET = 2438;

extern uint8_t ValueStoreBlock1[VALUE_STORE_BLOCK1_SIZE];
extern uint8_t ValueStoreBlock2[VALUE_STORE_BLOCK2_SIZE];
extern uint8_t ValueStoreVolatile[VALUE_STORE_VOLATILE_SIZE];
// The word behind the volatile block; it has a default of its own.
extern uint32_t ValueStoreVolatileWord;

extern const uint8_t ValueStoreBlock1Defaults[VALUE_STORE_BLOCK1_SIZE];
extern const uint8_t ValueStoreBlock2Defaults[VALUE_STORE_BLOCK2_SIZE];
extern const uint32_t ValueStoreVolatileWordDefault;

// Copy each default image over its block (the volatile block is zeroed).
void ValueStore_CopyDefaultsBlock1();
void ValueStore_CopyDefaultsBlock2();
void ValueStore_CopyDefaultsVolatile();

// Reads a variable by its value type: 8- and 16-bit types widened with
// their signedness, the 32-bit type as signed, a bit type as 0 or 1; every
// other type reads 0.
int32_t ValueStore_Read(const void* Variable, uint16_t Type);
// Writes a variable by its value type: the low 8 or 16 bits, the word, or
// the bit (set for a nonzero value); every other type writes nothing.
void ValueStore_Write(void* Variable, uint16_t Type, int32_t Value);

// Which block an address lies in: 1, 2, 3 for the volatile block, 0 for none.
int ValueStore_GetBlock(const void* Address);
