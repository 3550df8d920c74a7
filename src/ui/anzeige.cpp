/*
 * Creates the menu queue and ties the menu loop to the controller's event timer group at start-up.
 */
#include "ui/anzeige.h"

#include "core/controller.h"
#include "ui/menu_engine.h"
#include "ui/menu_queue.h"

Zvm_Error Anzeige_Initialisiere() {
  Menu_CreateQueue();
  Menu_InstallLoop(Controller_GetEventTimerGroup());
  return ZVM_OK;
}

int32_t Anzeige_Sekundentakt() { return 0; }

uint32_t Anzeige_MenueSeitenHandler(uint16_t, uint16_t, uint32_t) { return 0; }
