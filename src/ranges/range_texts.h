// The text functions of enumerated values and the format callbacks that
// print a value through them: the text of the current language for a value
// that has one (result 1), nothing for any other value (result 0).
#pragma once

#include <cstdint>

#include "core/value_table.h"

uint32_t Wertebereich_TextSensorTyp(int32_t Value);
uint32_t Wertebereich_TextEinstrahlungTyp(int32_t Value);
uint32_t Wertebereich_TextBetriebsartenschalter(int32_t Value);

uint32_t Wertebereich_FormatSensorTyp(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Wertebereich_FormatEinstrahlungTyp(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Wertebereich_FormatBetriebsartenschalter(ValueId Id, int32_t Value, uint32_t Flags);
