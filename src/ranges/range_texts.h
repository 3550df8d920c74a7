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

// Format functions of the range callbacks that the value formats call.
// A duration below one hour in seconds as "mm:ss" when the flags ask for the
// number (4), returning the line's length; otherwise nothing, returning the
// value.
uint32_t Wertebereich_TextDauerStdMin(ValueId Id, int32_t Value, uint32_t Flags);
// The lock of a twin pump, 0 .. 3 (no, reference relay, twin relay, both),
// returning the line's length; any other value appends nothing and is
// returned.
uint32_t Wertebereich_TextZwillingspumpeGesperrt(ValueId Id, int32_t Value, uint32_t Flags);
