// Loading the defaults of the value store.
#pragma once

#include <cstdint>

// Zeroes the volatile block and copies the default image of each settings
// block asked for; Clock sets the clock values to 2024-01-01 12:01. Nothing is
// marked changed: the caller decides about saving.
void Settings_LoadDefaults(int32_t Block1, int32_t Block2, int32_t Clock);
