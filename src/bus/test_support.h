// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// bus.h
// Test support: every device back to never heard of.
void Bus_ResetForTest();

// bus_port.h
// Test support: no port, not initialised.
void BusPort_ResetForTest();
