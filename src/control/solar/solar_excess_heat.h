// The solar system's holiday excess-heat dissipation (block group 1, class
// 8): while the holiday runs, a relay dumps heat when a sensor gets too hot.
// It runs the function block's process with a fill of its own.
#pragma once

#include "framework/zcc_bloecke.h"

extern const BenutzerFunktionen Solar_UeberwaermeabfuhrFunktionen;
