// The edition hooks of new block objects.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Edition hooks: defaults of newly created blocks. Each does nothing unless
// the edition has the VARNO flag, and returns 0.
// Solar optional functions: the bypass of collector field Field (1..3), the
// target temperature, the external heat exchanger of store Store (1..5).
Zvm_Error Edition_PasseSolarWfKlasse2An(int32_t Field);
Zvm_Error Edition_PasseSolarWfKlasse4An(int32_t Instance);
Zvm_Error Edition_PasseSolarWfKlasse9An(int32_t Store);
// The system optional function in slot Slot (1..16), by its type.
Zvm_Error Edition_PasseAnlageWfAn(int32_t Slot);
// The heating optional function in slot Slot (1..16) when it heats hot water.
Zvm_Error Edition_PasseHeizungWfAn(int32_t Slot);
// Heating circuit Circuit (1..7).
Zvm_Error Edition_PasseHeizkreisAn(int32_t Circuit);
// Heat-quantity measurement Number (1..7) of the heat-quantity class.
Zvm_Error Edition_PasseWmzAn(int32_t Number);
