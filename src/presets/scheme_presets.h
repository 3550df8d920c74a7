// The system-scheme presets: the settings of a scheme written in one step,
// chosen by the device's edition.
#pragma once

#include <cstdint>

// Writes the preset of Scheme for the device's edition. Called after every
// load of the defaults and when a scheme is chosen; callers use no result.
void Schema_ApplySchemePresetsByEdition(uint32_t Scheme, int32_t Flag, int32_t Unused);
