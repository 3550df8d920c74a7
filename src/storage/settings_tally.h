// What a walk over settings buffers met, value by value as the reading
// decides about it: the host's survey and import and the memory card's
// settings files count alike, so a file is judged whole by the same rule
// wherever it is loaded.
#pragma once

#include <cstdint>

#include "values/value_table.h"

struct RedsState;

// Distinct settings applied (or, listed only, that the reading would apply),
// settings met a second time, values left as they were because the buffer
// holds them in a form that is not theirs, pairs whose storage key names no
// value (a whole file of this controller has none: its bytes were changed).
struct RedsSettingsCount {
  int32_t Applied;
  int32_t Repeated;
  int32_t Skipped;
  int32_t Unreadable;
  bool operator==(const RedsSettingsCount&) const = default;
};

// The ids met and applied, a bit each (static storage of the caller: 16 KB).
struct RedsSettingsTally {
  uint8_t Met[65536 / 8];
  uint8_t Applied[65536 / 8];
  RedsSettingsCount Count;
};

void RedundantStorage_StartTally(RedsSettingsTally* Tally);
// A RedsValueVisitor whose context is the tally.
void RedundantStorage_TallyValue(ValueId Id, bool Applied, void* Tally);
// Whether a whole export of the state's data range holds the value: its
// variable lies in the range, it is a number or a byte block, and it has a
// storage key.
bool RedundantStorage_IsExportedValue(const RedsState* State, ValueId Id);
// How many values a whole export of the state's data range holds.
int32_t RedundantStorage_CountExportedValues(const RedsState* State);
