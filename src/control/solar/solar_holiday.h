// The solar system's holiday function (block group 1, class 7): while the
// holiday days last it runs the standby function's process with the holiday's
// settings, so that the collectors are cooled through the stores and the
// stores over their holiday maximum are cooled through the collectors at
// night. It takes the solar run-time table's standby entry while the holiday
// lasts.
#pragma once

#include "control/solar/solar_function_records.h"
#include "framework/zcc_bloecke.h"

extern const BenutzerFunktionen Solar_UrlaubFunktionen;

// The holiday function's record as the loading release and logic read it.
SolarBereitschaftZustand* Solar_UrlaubZustand();
