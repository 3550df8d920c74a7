// Shared between the storage state machine and the persistence cycle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/value_store.h"
#include "storage/redundant_storage.h"

// One static copy of a target, big enough for either settings block: taken
// before a keyed image is applied (so that a rejected image can be undone)
// and around defaults that must not touch a block that loaded well.
constexpr uint32_t REDS_BACKUP_SIZE = VALUE_STORE_BLOCK1_SIZE;
static_assert(REDS_BACKUP_SIZE >= VALUE_STORE_BLOCK2_SIZE);
uint8_t* Reds_GetBackup();
// A second such copy, free while no write runs.
uint8_t* Reds_GetScratch();

// The statistics record's CRC covers the fields before it.
constexpr uint32_t REDS_STATISTICS_CRC_LENGTH = offsetof(RedsStatistics, Crc);

// CRC-16 of a settings block up to its CRC slot.
uint16_t Reds_BlockCrc(const uint8_t* Start, const uint8_t* CrcSlot);

// An 8-byte header record of the settings buffer {u16 0, u16 data version 1,
// u16 Format, u16 CRC-16 of the six bytes before}; with format 0 it is the
// empty header record that terminator blocks are filled with.
void Reds_PutHeaderRecord(uint8_t* Record, uint16_t Format);

// The RAM check, run as a job of the state machine; the mask of what failed.
int32_t Reds_CheckDataInRam(RedsState* State);

// The descriptor of a value whose variable lies in the state's data range, or
// null.
const ValueDescriptor* Reds_FindStoredValue(const RedsState* State, ValueId Id);
