// The operator codes that open the user levels. They are a setting of the
// host, not constants of the firmware: the device ships with the default
// codes, and the host may replace them with its configuration blob
// CONFIG_BLOB_OPERATOR_CODES (index 0): seven signed 16-bit little-endian
// codes in slot order, level 1 slot 1, level 2 slots 1 to 3, level 3 slots 1
// and 2, level 4 slot 1. A blob of another length, or with a code outside
// 1..9999 or one code in two slots, is not used: the defaults hold.
#pragma once

#include <cstdint>

constexpr int32_t OPERATOR_CODE_LEVELS = 4;
constexpr int32_t OPERATOR_CODE_SLOTS = 7;
// Codes per user level 1..4; 0 for any other level.
constexpr int32_t OperatorCode_SlotCount(int32_t Level) {
  return Level == 1 ? 1 : Level == 2 ? 3 : Level == 3 ? 2 : Level == 4 ? 1 : 0;
}

// Code Slot (1..) of user level Level (1..4); 0 when there is no such slot.
int16_t OperatorCode_Get(int32_t Level, int32_t Slot);
// The user level that Code opens: 1..4, or 0 for any other code.
int32_t OperatorCode_LevelOf(int16_t Code);
