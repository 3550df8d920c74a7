// Shared between the storage state machine and the persistence cycle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/value_store.h"
#include "storage/redundant_storage.h"

// One static copy of a target, big enough for either settings block: taken
// before a keyed image is applied (so that a rejected image can be undone)
// and around defaults that must not touch a block that loaded well.
constexpr uint32_t REDS_BACKUP_SIZE = VALUE_STORE_BLOCK1_SIZE;
static_assert(REDS_BACKUP_SIZE >= VALUE_STORE_BLOCK2_SIZE);

// The statistics record's CRC covers the fields before it.
constexpr uint32_t REDS_STATISTICS_CRC_LENGTH = offsetof(RedsStatistics, Crc);
uint8_t* Reds_GetBackup();

// The u16 slots of a settings block, little-endian.
uint16_t Reds_GetSlot(const uint8_t* Slot);
void Reds_SetSlot(uint8_t* Slot, uint16_t Value);
// CRC-16 of a settings block up to its CRC slot.
uint16_t Reds_BlockCrc(const uint8_t* Start, const uint8_t* CrcSlot);

// The RAM check, run as a job of the state machine; the mask of what failed.
int32_t Reds_CheckDataInRam(RedsState* State);
