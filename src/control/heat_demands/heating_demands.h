// Block group 4: the heating's shared actuators on the virtual relays 41..46.
// Two heat demands turn the requests of the heating functions into one heat
// source (a relay and/or a signal output) with boiler protection, a signal
// curve with flow correction and a minimum run time; two pumps and two valves
// make a real relay follow theirs (a pump with a start and a run-on by
// temperature or time).
#pragma once

#include <cstdint>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "values/value_table.h"

constexpr int32_t HEIZUNG_GRUPPE = 4;
constexpr int32_t HEIZUNG_ANFORDERUNGEN = 2;
constexpr int32_t HEIZUNG_QUELLEN = 22;
// Function numbers of a demand's actuators and sensors (index: the demand).
constexpr uint8_t HEIZUNG_FUNKTION_RELAIS = 56;
constexpr uint8_t HEIZUNG_FUNKTION_AUSGANG = 57;
constexpr uint8_t HEIZUNG_FUNKTION_TEMPERATUR = 58;
constexpr uint8_t HEIZUNG_FUNKTION_KESSELSENSOR = 39;
constexpr uint8_t HEIZUNG_FUNKTION_VORLAUFSENSOR = 40;
constexpr uint8_t HEIZUNG_FUNKTION_PUMPE = 67;
constexpr uint8_t HEIZUNG_FUNKTION_VENTIL = 68;

// Step 4 of the start-up machine: the group, its three classes and the
// objects of the activated demands, pumps and valves, then their IO.
void Heizung_DefiniereGruppe(ZccUmgebung* Umgebung);
// The group's updater: each object's name is its function id.
Zvm_Error Heizung_AktualisiereModul(ZccUmgebung* Umgebung);

// Object n (1..6: demands 1 and 2, pumps 1 and 2, valves 1 and 2): its class
// and instance, the setting that activates it, its settings record (whose
// first 16-bit word is the function id stored there), its object memory
// and its Name value. Any other number gives the empty
// entry, all zero.
struct HeizungRelaisObjekt {
  int32_t Klasse;
  int32_t Instanz;
  ValueId Modus;
  uint8_t* Einstellung;
  void* Daten;
  ValueId NameId;
};
const HeizungRelaisObjekt& Heizung_GetRelaisObjekt(int32_t N);
// 1 while object n (as above) can be given its relay function: it is
// activated already, or a relay is free for it (what its creation asks).
int32_t Heizung_IstRelaisFunktionMoeglich(const ZccUmgebung* Umgebung, int32_t N);

// The process of a heat demand, once a second.
Zvm_Error HeizungAnforderung_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);

// A requesting function whose actuator record uses relay 41 (42) gets a
// switch (number, index) into demand 1's (2's) temperature input; the new
// function id, 0 when nothing was done.
uint16_t HeizungAnforderung_VerbindeTemperatur(ZccUmgebung* Umgebung, int32_t Aktor, uint8_t Nr, uint8_t Index);
// Registers the requesting object in the source list of the demand its
// record's relay (41 or 42) names.
struct HeizungAnforderungQuelle {
  uint16_t Funktion;
  int8_t Aktor;
};
void HeizungAnforderung_MeldeQuelle(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt,
                                    const HeizungAnforderungQuelle* Quelle);
