#include "control/common/edition_presets.h"

#include "presets/scheme_presets.h"

// The write lists are data (data/presets/edition.txt), checked against the
// value list when the build generates them.
int32_t Schema_ApplyEditionPreset(int32_t Nr) { return Schema_WriteEditionPreset(Nr); }

int32_t Schema_PruefeEditionPresets() { return Schema_CountPresetWritesWithoutValue(); }
