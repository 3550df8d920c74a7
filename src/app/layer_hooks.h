// The application wires the layers together: every hook through which a lower
// layer reaches a higher one is installed here, before anything starts.
#pragma once

// Installs the hooks of every layer (platform, values, settings storage,
// control application, user interface). Idempotent.
void App_InstallHooks();
