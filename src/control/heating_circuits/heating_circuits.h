// Block group 6: up to seven heating circuits, one block class. Each circuit
// keeps its settings record, status record and 548 value ids from
// 14279 + 548(n-1); its process (heating_circuit_logic.h) runs once a second.
#pragma once

#include <cstdint>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "values/value_table.h"

constexpr int32_t HEIZKREIS_GRUPPE = 6;
constexpr int32_t HEIZKREIS_ANZAHL = 7;
constexpr ValueId HEIZKREIS_ERSTE_ID = 14279;
constexpr ValueId HEIZKREIS_ABSTAND = 548;

// The places of circuit n's records: its settings record (HeizkreisEinstellung,
// 350 bytes of settings block 1), its burner starts (settings block 2) and
// its status record (HeizkreisStatus, volatile).
struct HeizkreisDeskriptor {
  uint8_t* Einstellung;
  uint32_t* Brennerstarts;
  uint8_t* Status;
};

// One circuit: its records, its run-time data, the first id of its value
// block, its screed-drying monitoring record and the id of its Name value.
// Entry 0, the empty entry, is all zero.
struct HeizkreisObjekt {
  HeizkreisDeskriptor Deskriptor;
  void* Daten;
  ValueId Basis;
  uint8_t* Estrichueberwachung;
  ValueId NameId;
};

// The entry of circuit n; the empty entry outside 1..7.
const HeizkreisObjekt& Heizkreis_GetObjekt(int32_t N);
// The record places of circuit n; null outside 1..7.
const HeizkreisDeskriptor* Heizkreis_GetDescriptor(int32_t N);

// The circuit (1..7) whose value block holds the id; 0 when none.
int32_t Heizkreis_FindeObjektVonWertId(ValueId Id);
// The first id of circuit n's block; 0 outside 1..7.
ValueId Heizkreis_GetBasis(int32_t N);
// 1 while one of the seven circuits has its Type bit clear (a new circuit
// can be added), else 0.
int32_t Heizkreis_IstFreierPlatzVorhanden();

// Another heat source than the after-heating: the sun loading a store of
// SpeicherMaske (with OTSoll, one at its set temperature), or a running
// solid-fuel boiler among the system optional functions of
// FeststoffkesselMaske (bit n-1: function n).
struct AndereWaermequelle {
  bool OSolar, OTSoll;
  int32_t SpeicherMaske;
  bool OFeststoffkessel;
  int32_t FeststoffkesselMaske;
};
bool Heizung_AndereWaermequelleAktiv(const ZccUmgebung* Umgebung, const AndereWaermequelle& Quelle);

// Whether circuit n's reheating yields now: the sun loads a store of its
// solar mask (at its set temperature, with that option) or a solid-fuel
// boiler of its boiler mask runs; a running chimney sweep lifts the stop.
bool Heizkreis_NachheizungGestoppt(const ZccUmgebung* Umgebung, int32_t N);

// Step 5 of the start-up machine: the group, its class and the circuits in use.
void Heizkreis_DefiniereGruppe(ZccUmgebung* Umgebung);
// Names and menu ids after every configuration change.
Zvm_Error Heizkreis_Aktualisiere(ZccUmgebung* Umgebung);

Zvm_Error Heizkreis_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
