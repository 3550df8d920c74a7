/*
 * Runs the module starts in order; a negative first status skips the pump's start.
 */
#include "control/common/app.h"

#include "control/heat_metering/heat_exchanger_pump.h"
#include "control/solar/solar_function_control.h"

Zvm_Error App_StarteModule() {
  const Zvm_Error Ergebnis = Funktionskontrolle_Starte();
  if (Ergebnis < 0) return Ergebnis;
  return WTPumpe_Starte();
}
