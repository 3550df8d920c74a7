#include "ui/user_interface.h"

#include <cstring>

#include "control/startup_context.h"
#include "framework/zcc_umgebung.h"
#include "ui/display_output.h"
#include "ui/gfx.h"
#include "ui/menu_engine.h"
#include "ui/menu_queue.h"
#include "ui/test_support.h"

namespace {

struct Arbeitskopie {
  ZccUmgebung Umgebung;
  uint32_t Neu;
};

Arbeitskopie Kopie;
Zvm_TimerGroup* EventGroup;

}  // namespace

void Anzeige_SetEventTimerGroup(Zvm_TimerGroup* Group) { EventGroup = Group; }

Zvm_Error Anzeige_Initialisiere() {
  Menu_CreateQueue();
  Menu_InstallLoop(EventGroup);
  // No page draws yet: the display gets a clear frame (inverted by the
  // setting) in place of the host's empty one.
  Gfx_Clear();
  Anzeige_GibBildAus();
  return ZVM_OK;
}

int32_t Anzeige_Sekundentakt() { return 0; }

uint32_t Anzeige_MenueSeitenHandler(uint16_t, uint16_t, uint32_t) { return 0; }

void Anzeige_UebernimmUmgebung(const ZccUmgebung* Umgebung) {
  if (Umgebung == nullptr) return;
  std::memcpy(static_cast<void*>(&Kopie.Umgebung), Umgebung, sizeof Kopie.Umgebung);
  Zcc_SetUmgebungCallbacks(&Kopie.Umgebung, nullptr);
  Kopie.Neu = 1;
}

ZccUmgebung* Anzeige_GetUmgebung() { return &Kopie.Umgebung; }

Zvm_Error Anzeige_KonfiguriereArbeitskopie() {
  App_KonfiguriereKopie(&Kopie.Umgebung);
  return App_AktualisiereKonfiguration(&Kopie.Umgebung);
}

uint32_t Anzeige_NimmNeueUmgebung() {
  uint32_t Neu = Kopie.Neu;
  Kopie.Neu = 0;
  return Neu;
}

void Anzeige_ResetForTest() { Kopie = Arbeitskopie{}; }
