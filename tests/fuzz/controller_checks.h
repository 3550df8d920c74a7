// What the targets that run the controller share: a fresh start on the
// recording fake host and the check of the settings a parser changed.
#pragma once

#include "fuzz/fuzz_target.h"

namespace fuzz {

// A fresh controller: the fake host reset with small storage areas (no
// target that uses this reads the storage), every block with its defaults.
void StartController();
// The ids of the values that hold a number: all of them, or those of
// settings block 1.
const std::vector<uint16_t>& NumberValues(bool Block1Only);
// Settings block 1 as it is now.
Bytes SettingsBlock1();
// Every number of settings block 1 whose value differs from Before (a
// SettingsBlock1 taken earlier) lies in its nominal range, or is a form the
// controller's own set-up stores beyond it (a function's instance number and
// function ids, a signal output's speed 1, the remote sensor): whatever
// outside input changes a setting, it changes it to a value the setting
// allows.
void CheckChangedSettingsInRange(const Bytes& Before);

}  // namespace fuzz
