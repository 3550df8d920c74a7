// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

// change_hooks.h
// Test support: no change routines of the layers above installed.
void Range_ResetChangeHooksForTest();
