// Block group 5: the heating optional functions in sixteen slots
// (Heizung_Wf1..16), each holding one object of four classes: thermal
// disinfection (1), thermal hot-water heating (2), hot-water preheating (3)
// and circulation (4). All four keep their settings in the slot's record
// (88 bytes of settings block 1) and their live values in its run-time
// record (52 bytes, volatile); their seconds are the pure steps of
// heating_opt_*_logic.h.
#pragma once

#include <cstdint>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "values/value_table.h"

constexpr int32_t HEIZUNG_WF_GRUPPE = 5;
constexpr int32_t HEIZUNG_WF_SLOTS = 16;
enum : int32_t {
  HEIZUNG_WF_THDESINFEKTION = 1,
  HEIZUNG_WF_THBWERWAERMUNG = 2,
  HEIZUNG_WF_BWVORERWAERMUNG = 3,
  HEIZUNG_WF_ZIRKULATION = 4,
};
// The shown switch-off codes beside the status: the weekly timer is off,
// the holiday runs, the operating-mode switch holds the function off.
enum : int32_t {
  HEIZUNG_WF_ANZEIGE_SCHALTUHR_AUS = 11,
  HEIZUNG_WF_ANZEIGE_URLAUB = 13,
  HEIZUNG_WF_ANZEIGE_BETRIEBSARTENSCHALTER = 30,
};

// Slot n (1..16): its settings record, its run-time record, its object
// memory and the ids of its place in the menus' sorted list. Any other
// number gives the empty entry, all zero.
struct HeizungWfObjekt {
  uint8_t* Einstellung;
  uint8_t* Zustand;
  void* Daten;
  ValueId SortName, SortMenuId, SortStatusMenuId;
};
const HeizungWfObjekt& HeizungWf_GetObjekt(int32_t N);
// 1 while fewer than sixteen slots hold a function.
int32_t HeizungWf_IstFreierPlatzVorhanden();

// Step 7 of the start-up machine: the group, its classes and the objects of
// the slots in use.
void HeizungWf_DefiniereGruppe(ZccUmgebung* Umgebung);
// The group's updater: names, menu pages, the sorted list and the names a
// new function of each class would get.
Zvm_Error HeizungWf_AktualisiereGruppe(ZccUmgebung* Umgebung);

// Releases slot n's relays and weekly timer and brings its records back to
// a fresh controller's.
void HeizungWf_SetzeSlotZurueck(ZccUmgebung* Umgebung, int32_t N);
// The switch-off conditions the disinfection and the hot-water heating
// share: 1 when slot n's function may run. *Status gets 0, or the reason it
// may not: 6 not activated, 13 holiday, 30 operating-mode switch.
int32_t HeizungWf_PruefeFreigabe(ZccUmgebung* Umgebung, int32_t N, int32_t* Status);
