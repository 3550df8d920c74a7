// The control application's entry points that the controller core calls.
#pragma once

#include "kernel/error.h"

// Start hook of the application modules, the last step of the application
// start-up: the solar function control notes the restart, then the
// heat-exchanger pump starts at rest. A negative status ends the
// controller's start-up.
Zvm_Error App_StarteModule();
// The 20-ms step of the switch input (the heat-exchanger pump's).
Zvm_Error App_VerarbeiteSchalteingang();
