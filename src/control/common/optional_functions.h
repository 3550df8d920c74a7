// New, confirm and delete of the optional functions the user adds from the
// menus: solar, system and heating optional functions, heating circuits and
// heat-quantity measurements. A function added is created at once as a block
// object (so that its pages can be shown) but stays marked new until the
// user confirms it; leaving it unconfirmed deletes it, and a start deletes
// every function still new. The environment is the user interface's working
// copy; function ids carry the class in the low byte, the instance in the
// high byte.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"
#include "values/value_table.h"

// Shared operations: create (object number, 0 when none could be created),
// find and delete by function id.
int32_t App_NeuesBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, uint16_t Id);
int32_t App_FindeBlockObjekt(const ZccUmgebung* Umgebung, int32_t Gruppe, uint16_t Id);
int32_t App_LoescheBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, uint16_t Id);

// For the menus, from the slots' values (block group 2 solar, 3 system,
// 5 heating optional functions, 6 heating circuits, 7 measurements): a slot
// is free while its name is 0; a function (by id) is 0 not there, 1 there,
// 2 there and not yet confirmed.
int32_t App_IstFreierPlatzVorhanden(int32_t Gruppe);
int32_t App_FunktionsZustand(int32_t Gruppe, uint16_t Id);
// 1 when the value is the Type of a slot of these groups: it is set by the
// creation (with the slot's instance number, relays and defaults) and
// cleared by the deletion, never alone.
int32_t App_IstFunktionsTyp(ValueId Id);
// Some system optional function in use runs a solid-fuel boiler.
int32_t AnlageWf_IstFeststoffkesselVorhanden();

// The family, per group.
#define APP_WAHLFUNKTIONEN(Praefix, Neu, Loesche)                                                  \
  int32_t Praefix##_IstNeueFunktion(ZccUmgebung* Umgebung, uint16_t Id);                            \
  int32_t Praefix##_##Neu(ZccUmgebung* Umgebung, uint16_t Id, uint16_t* MenuId);                    \
  int32_t Praefix##_BestaetigeNeueFunktion(ZccUmgebung* Umgebung, uint16_t Id);                     \
  int32_t Praefix##_##Loesche(ZccUmgebung* Umgebung, uint16_t Id);                                  \
  void Praefix##_VerlasseNeueFunktion(ZccUmgebung* Umgebung, uint16_t Id);                          \
  void Praefix##_AntwortNeueFunktion(int32_t Antwort);
APP_WAHLFUNKTIONEN(SolarWf, NeueWahlfunktion, LoescheWahlfunktion)
APP_WAHLFUNKTIONEN(AnlageWf, NeueWahlfunktion, LoescheWahlfunktion)
APP_WAHLFUNKTIONEN(HeizungWf, NeueWahlfunktion, LoescheWahlfunktion)
APP_WAHLFUNKTIONEN(Heizkreis, NeuerHeizkreis, LoescheHeizkreis)
APP_WAHLFUNKTIONEN(Wmz, NeueWahlfunktion, LoescheWmz)
#undef APP_WAHLFUNKTIONEN

// At start-up, after the first run of the start-up machine: every function
// still new is deleted from the live environment.
void App_LoescheUnbestaetigteFunktionen(ZccUmgebung* Umgebung);
