// The readings of the actuators that block functions show beside their
// relay choice: a value computed from the actuator record that the value
// before it names (the relay or output it drives, that slot's manual mode,
// speed option and current value).
#pragma once

#include <cstdint>

#include "values/value_table.h"

// The application's getter of values without a variable: the actuator
// readings here, every other kind as the controller's getter computes it.
int32_t Aktoren_GetComputed(ValueId Id, const ValueDescriptor* Descriptor);
