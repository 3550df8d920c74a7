// Block group 7: the heat-quantity measurements Wmz1..Wmz7, each an object
// of the heat meter (class 1: supply and return temperature with a flow
// sensor or a fixed flow) or the pulse counter (class 2). Their settings
// (28 bytes of block 1), totals (176 bytes of block 2) and live values (28
// bytes, volatile) are the Wmz values; the seconds are the pure steps of
// heat_meter_logic.h.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "values/value_table.h"

constexpr int32_t WMZ_GRUPPE = 7;
constexpr int32_t WMZ_ANZAHL = 7;
enum : int32_t {
  WMZ_WAERMEMENGE = 1,
  WMZ_IMPULSZAEHLER = 2,
};

// Measurement n (1..7): its settings, totals and run-time records, its
// object memory, and the ids its name and pages are shown by. Any other
// number gives the empty entry, all zero.
struct WmzObjekt {
  uint8_t* Einstellung;
  uint8_t* Summen;
  uint8_t* Laufzeit;
  void* Daten;
  ValueId Name, MenuId, StatusMenuId;
};
const WmzObjekt& Wmz_GetObjekt(int32_t N);
// 1 while fewer than seven measurements are in use.
int32_t Wmz_HatFreienPlatz();

// Step 8 of the start-up machine: the group, its two classes and the
// measurements in use.
void Wmz_DefiniereGruppe(ZccUmgebung* Umgebung);
// The group's updater: names, pages, the status list and the names a new
// measurement of each class would get.
Zvm_Error Wmz_Aktualisiere(ZccUmgebung* Umgebung);
