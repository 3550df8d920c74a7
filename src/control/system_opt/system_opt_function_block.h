// The function block's process, shared by the system optional functions'
// class 9 and the solar system's holiday excess-heat dissipation (group 1,
// class 8): each class fills the parameter record below with its own
// user-function slot 5 and keeps a FunctionBlockState as its object data.
#pragma once

#include <cstdint>

#include "control/system_opt/system_opt_function_block_logic.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

constexpr int32_t FUNKTIONSBLOCK_BEZUEGE = 5;

struct FunktionsblockParameter {
  // Sensor links: thermostat 1 and 2, difference source and sink, flow.
  uint16_t Thermostat1, Thermostat2, Quelle, Senke, Volumenstrom;
  uint16_t Relais;  // the relay's actuator function
  // Reference relays and signal outputs; 0 for none.
  uint8_t BezugRelais[FUNKTIONSBLOCK_BEZUEGE], BezugAusgang[FUNKTIONSBLOCK_BEZUEGE];
  FunctionBlockParameters Logik;
};

// The process: the record is cleared with the block enabled, then filled by
// the class; the relay's request goes on its function and the result to
// the class's write-back (slot 6, when it has one).
Zvm_Error Funktionsblock_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
