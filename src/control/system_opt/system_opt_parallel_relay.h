// The parallel relay's process, shared by the system optional functions'
// class 1 and the heat demands' pumps and valves (group 4, classes 2 and 3):
// each class fills the record below with its own user-function slot 5 and
// keeps a ParallelRelayState as its object data.
#pragma once

#include <cstdint>

#include "control/system_opt/system_opt_switching_logic.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

struct ParallelrelaisParameter {
  uint16_t Relais;                    // the relay's actuator function
  int32_t BezugRelais, BezugAusgang;  // the reference; 0 for none
  uint16_t Sensor;                    // the temperature conditions' sensor link
  ParallelRelayParameters L;
};

// The relay follows the larger of its reference relay's and reference
// output's values; the result goes to the class's write-back.
Zvm_Error Parallelrelais_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
