// The control-step sequence is not here yet: the start-up and the main cycle
// call these at their places, and each does nothing.
#include "core/control_steps.h"

Zvm_Error Controller_InitFramework() { return ZVM_OK; }

Zvm_Error Controller_StepSequenceSlice() { return ZVM_OK; }

Zvm_Error Controller_OneSecondStep() { return ZVM_OK; }
