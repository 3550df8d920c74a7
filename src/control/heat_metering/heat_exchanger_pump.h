// Block group 8, class 2: the heat-exchanger circulation pump (one object),
// switched by a switch input that is also debounced every 20 ms so that the
// pump starts without waiting for the next second. Its settings and live
// values are the Anlage_WTUmwaelzpumpe values; its second is Pump_Step
// (heat_exchanger_pump_logic.h).
#pragma once

#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

constexpr int32_t WT_PUMPE_GRUPPE = 8;
constexpr int32_t WT_PUMPE_KLASSE = 2;

// Step 3 of the start-up machine: the class and its object 2, only while the
// pump's switch input is enabled.
void WTPumpe_DefiniereKlasse(ZccUmgebung* Umgebung);
// The start of the application: the pump starts at rest, its switch input
// not yet debounced.
Zvm_Error WTPumpe_Starte();
