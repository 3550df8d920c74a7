// Loading the defaults of the value store, and the value presets that the
// host's configuration records carry.
#pragma once

#include <cstdint>

// Zeroes the volatile block; Block1 copies the default image of settings
// block 1 and applies the base presets of the configuration records over it,
// Block2 copies the default image of settings block 2; then the edition's
// scheme presets, the device strings, the screed-drying stop, the
// parameterisation flag, and with Clock the clock values (2024-01-01 12:01).
// Values set here report their changes, but the caller decides about saving
// the blocks.
void Settings_LoadDefaults(int32_t Block1, int32_t Block2, int32_t Clock);
// The same, by another name.
void Settings_ResetToDefaults(int32_t Block1, int32_t Block2, int32_t Clock);
// The defaults of a system scheme: block 1 from its defaults, then the
// scheme's preset set (Schema := Scheme, or 0 without one), and block 1 is
// saved. 1 when the preset set exists, else 0.
int32_t Settings_LoadSchemaDefaults(int32_t Scheme);
// Applies preset set Set to the ids FirstId..LastId (0, 0: all) under a
// write lock. 1 when the set exists, else 0.
int32_t Settings_ApplySchemaPreset(int32_t Set, uint16_t FirstId, uint16_t LastId);
