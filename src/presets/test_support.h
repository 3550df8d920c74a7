// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// settings_defaults.h
// Test support: the locks these functions own back to not held.
void Settings_ResetDefaultsForTest();

// scheme_presets.h
// Test support: the hooks of this layer, its own lock not held.
void Schema_ResetPresetsForTest();
