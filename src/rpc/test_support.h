// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// rpc_glue.h
void Rpc_ResetForTest();
