// Values found by name: the numbered families whose members the control code
// reads by their number ("Heizung_Heizkreis%d_Type" with 1..7), and reads
// that stay quiet about an id that does not exist.
#pragma once

#include <cstdint>

#include "core/value_table.h"

// The id of the value named by Pattern with its one %d replaced by Number;
// 0 when there is none.
ValueId Value_IdByPattern(const char* Pattern, int32_t Number);
// The value's number; 0 for an id without descriptor (0 included), so that a
// missing value reads as clear rather than as the no-value marker.
int32_t Value_GetNumber(ValueId Id);
// Value_GetNumber of the value named by the pattern.
int32_t Value_GetByPattern(const char* Pattern, int32_t Number);
// Writes the value's variable (raw); nothing for an id without descriptor.
void Value_SetByPattern(const char* Pattern, int32_t Number, int32_t Value);
