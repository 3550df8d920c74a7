#include "control/system_scheme.h"

void Schema_Einrichten(ZccUmgebung* Umgebung, uint32_t Systemcode) {
  // Until the solar system's classes define group 1, the run records only
  // the code it ran with.
  Umgebung->Anwendung.Systemcode = static_cast<uint16_t>(Systemcode);
}

Zvm_Error Solar_AktualisiereModul(ZccUmgebung*) { return ZVM_OK; }
