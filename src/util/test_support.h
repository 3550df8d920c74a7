// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// config_records.h
// Test support: no chain, not loaded, source not registered.
void Zvm_Config_ResetForTest();
