// The device bus's entry points that the controller core calls, and the
// records of the extension modules and room units that the bus keeps for the
// sensor conversion.
#pragma once

#include <cstdint>

#include "control/bus_inputs.h"
#include "kernel/error.h"

// Bus start-up; a negative status ends the controller's start-up.
Zvm_Error Bus_Initialisiere();
// One step of the bus task. While the bus has something to send or receive it
// lowers *WakeUpUs to at most 1000, so that the main cycle comes back within
// a millisecond; an idle bus leaves the wake-up time alone.
Zvm_Error Bus_Task(uint32_t* WakeUpUs);
// Whether the bus has something to send or receive: set by its transmit and
// receive paths while a packet is under way, cleared when it is done.
void Bus_SetTrafficPending(bool Pending);
bool Bus_IsTrafficPending();
Zvm_Error Bus_Tick20ms();
Zvm_Error Bus_TickSekunde();
// Starts a transmit cycle (only the module outputs when NurAusgaenge is
// non-zero) once a second.
Zvm_Error Bus_StarteSendezyklus(int32_t NurAusgaenge);
