// Format functions of the range callbacks that the value formats call. The
// text functions of the enumerated types are generated from data/formats
// (values/formats_gen.h).
#pragma once

#include <cstdint>

#include "values/value_table.h"

// A duration below one hour in seconds as "mm:ss" when the flags ask for the
// number (4), returning the line's length; otherwise nothing, returning the
// value.
uint32_t Wertebereich_TextDauerStdMin(ValueId Id, int32_t Value, uint32_t Flags);
// The lock of a twin pump, 0 .. 3 (no, reference relay, twin relay, both),
// returning the line's length; any other value appends nothing and is
// returned.
uint32_t Wertebereich_TextZwillingspumpeGesperrt(ValueId Id, int32_t Value, uint32_t Flags);
