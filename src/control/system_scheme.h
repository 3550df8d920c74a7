// The system scheme: the numbered layout of collector fields, stores and
// pumps that Solar_SystemId selects, set up as block group 1 at the end of
// the relay and output set-up.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

// The scheme set-up of a run with the given code (AABBCC).
void Schema_Einrichten(ZccUmgebung* Umgebung, uint32_t Systemcode);
// The updater of group 1, called when the configuration is applied again.
Zvm_Error Solar_AktualisiereModul(ZccUmgebung* Umgebung);
