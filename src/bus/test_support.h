// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// bus.h
// Test support: every device back to never heard of, the bus not started.
void Bus_ResetForTest();
// The free bytes of a channel's receive ring (0 before the bus starts).
uint32_t Bus_EmpfangsringFreiForTest(int32_t Kanal);

// bus_port.h
// Test support: no port, not initialised.
void BusPort_ResetForTest();
