// The controller's side of the once-a-second control pass: the framework
// set-up at start-up, the slice of the control-step sequence that every
// main-cycle pass runs, and the one-second step that finishes a run and
// starts the next.
#pragma once

#include <cstdint>

#include "kernel/error.h"

Zvm_Error Controller_InitFramework();
Zvm_Error Controller_StepSequenceSlice();
Zvm_Error Controller_OneSecondStep();
