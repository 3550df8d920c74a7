// Block group 2: the solar optional functions. Sixteen slots (`Solar_Wf1` ..
// `Solar_Wf16`), each holding one object of one of fifteen classes. The
// collector-bound classes (1, 2, 5, 15), the store-bound exchanger (9) and the
// singletons (3, 4, 8, 10) keep their settings in records of their own
// (`Solar_Wf<k>_<Class>` for instance k, whatever slot holds it); the other
// classes keep theirs in the slot's record.
#pragma once

#include <cstdint>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "values/value_table.h"

constexpr int32_t SOLAR_WF_GRUPPE = 2;
constexpr int32_t SOLAR_WF_KLASSEN = 15;
constexpr int32_t SOLAR_WF_SLOTS = 16;

enum : int32_t {
  SOLAR_WF_ROEHRENKOLLEKTOR = 1,
  SOLAR_WF_BYPASS = 2,
  SOLAR_WF_CSBYPASS = 3,
  SOLAR_WF_ZIELTEMPERATUR = 4,
  SOLAR_WF_FROSTSCHUTZ = 5,
  SOLAR_WF_NHUNTERDRUECKUNG = 6,
  SOLAR_WF_PARALLELRELAIS = 7,
  SOLAR_WF_BEREITSCHAFT = 8,
  SOLAR_WF_EXTWT = 9,
  SOLAR_WF_DRAINBACK = 10,
  SOLAR_WF_ZWILLINGSPUMPE = 11,
  SOLAR_WF_UEBERWAERME = 12,
  SOLAR_WF_VOLUMENSTROM = 13,
  SOLAR_WF_DRUCK = 14,
  SOLAR_WF_ANSTIEG = 15,
};

// Step 1 of the start-up machine: the group, its classes and the objects of
// the slots in use, then the group's block update.
void SolarWf_DefiniereGruppe(ZccUmgebung* Umgebung);
// The group's updater: names, menu pages and the sorted list of the slots,
// the names the classes would give a new function, the twin-pump fault.
Zvm_Error SolarWf_AktualisiereGruppe(ZccUmgebung* Umgebung);

// A slot's settings and run-time values: the ids of its `Type` and `Name`
// (0 outside 1..16). The empty entry 0 answers for any other number.
struct SolarWfObjekt {
  ValueId Einstellung;  // the slot's Type value
  ValueId Zustand;      // the slot's Name value
  ValueId SortierterName, SortierteMenuId, SortierteStatusMenuId;
};
const SolarWfObjekt& SolarWf_GetObjekt(int32_t Slot);
// The records of collector field k's bypass, frost protection, tube collector
// and rise function (their root ids; all 0 outside 1..3).
struct SolarWfKollektorObjekte {
  ValueId Bypass, Frostschutz, Roehrenkollektor, Anstiegsfunktion;
};
const SolarWfKollektorObjekte& SolarWf_GetKollektorObjekte(int32_t Feld);
// The root id of store k's exchanger record (0 outside 1..5).
ValueId SolarWf_GetExtWTObjekt(int32_t Speicher);
// 1 while fewer than 16 slots hold a function.
int32_t SolarWf_IstFreierPlatzVorhanden();
// The slot's record back to a fresh slot's, its run-time record zeroed; the
// slot's entry, or null outside 1..16.
const SolarWfObjekt* SolarWf_SetzeSlotZurueck(int32_t Slot);

// The menu page and status page of a function of class Klasse in slot Slot
// with instance Instanz (0xFFFF for none); 0 for a class outside 1..15.
int32_t SolarWf_MenuId(int32_t Klasse, int32_t Slot, int32_t Instanz, uint16_t* Menu, uint16_t* StatusMenu);
