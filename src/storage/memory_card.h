// The memory-card unit's entry points that the controller core calls.
#pragma once

#include "kernel/error.h"

// Memory-card start-up; a negative status ends the controller's start-up.
Zvm_Error SdKarte_Initialisiere();
// Wakes the memory-card thread; the main cycle calls it once a second.
void SdKarte_Wecke();
