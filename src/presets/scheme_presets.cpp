#include "presets/scheme_presets.h"

// The preset tables are not part of the controller yet: every scheme keeps
// the settings that the defaults gave it.
void Schema_ApplySchemePresetsByEdition(uint32_t, int32_t, int32_t) {}
