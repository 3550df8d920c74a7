// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// zcc_umgebung.h
// Test support: forget what Zcc_FehlerAusgeben has reported.
void Zcc_FehlerAusgeben_ResetForTest();
