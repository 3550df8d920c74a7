// The storage of the value store's two settings blocks: the one storage state
// the main cycle steps, and the hooks through which the settings change
// tracking asks it to refresh and write.
#pragma once

struct RedsState;

// The storage state of the two settings blocks.
RedsState* Controller_GetRedsState();
// Routes the change tracking's requests to this storage state.
void SettingsStorage_Install();
