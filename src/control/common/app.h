// The control application's entry points that the controller core calls.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Start hook of the application modules, the last step of the application
// start-up; a negative status ends the controller's start-up.
Zvm_Error App_StarteModule();
// The 20-ms step of the switch input.
Zvm_Error App_VerarbeiteSchalteingang();
// 1 when relay 1..46 can run speed-controlled, else 0.
int32_t Aktoren_IstRelaisDrehzahlfaehig(int32_t Relay);
// Marks settings block 1 and/or 2 changed as a whole, quietly: their RAM
// images are refreshed and the bytes go with the next save.
void App_MarkiereBloeckeGeaendert(int32_t Block1, int32_t Block2);
