// The operator codes that open the user levels. They are a setting of the
// host, not constants of the firmware: the device ships with the default
// codes, and the host may replace any of them.
#pragma once

#include <cstdint>

#include "kernel/error.h"

constexpr int32_t OPERATOR_CODE_LEVELS = 4;
// Codes per user level 1..4; 0 for any other level.
constexpr int32_t OperatorCode_SlotCount(int32_t Level) {
  return Level == 1 ? 1 : Level == 2 ? 3 : Level == 3 ? 2 : Level == 4 ? 1 : 0;
}

// Code Slot (1..) of user level Level (1..4); 0 when there is no such slot.
int16_t OperatorCode_Get(int32_t Level, int32_t Slot);
// The host's setting: replaces one code. A code must be 1..9999 and belong
// to one slot only, so that it names one level.
Zvm_Error OperatorCode_Set(int32_t Level, int32_t Slot, int16_t Code);
// The user level that Code opens: 1..4, or 0 for any other code.
int32_t OperatorCode_LevelOf(int16_t Code);
