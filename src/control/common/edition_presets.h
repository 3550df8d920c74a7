// The two factory set-ups of one edition: relays and signal outputs with
// their speed options, actuator records, the system scheme and a set of
// optional functions, heat demand 1 and heating circuits 1 and 2, written
// into the settings in one step. The caller saves the settings.
#pragma once

#include <cstdint>

// Preset 1 or 2, then the part both share; 1, or 0 (nothing written) for any
// other number. The operator code written is the setting
// EditionPresetOperatorCode.
int32_t Schema_ApplyEditionPreset(int32_t Nr);
// The number of preset writes that name no value (0 in a sound build: the
// generator fails the build on an unknown name, with its file and line).
int32_t Schema_PruefeEditionPresets();
