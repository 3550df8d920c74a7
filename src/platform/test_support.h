// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// components.h
// Test support: forget the shared component state.
void Components_ResetForTest();

// config_blobs.h
// Test support: forget every blob.
void Platform_ClearConfigurationForTest();

// platform.h
// Test support: back to the state before Platform_Initialize.
void Platform_ResetForTest();
