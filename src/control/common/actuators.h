// The binding of the controller framework to the hardware: the live
// environment with its callback table and run-time data, one request slot per
// relay and signal output in which the framework's actuators post what they
// want, the once-a-second evaluation of those slots into the host's outputs,
// the relay anti-seize run, and the application's steps of the control pass.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"

// A relay's or signal output's request, posted during a control pass and
// worked out once a second.
struct AktorAnforderung {
  uint8_t Gesetzt;  // 1 once posted in this pass
  uint8_t Status;   // 9 off, 10 on
  int8_t Wert1;     // % of the first phase; also the level that decides between posts
  int8_t Wert2;     // % of the second phase
  int32_t Zeit1;    // s
  int32_t Zeit2;    // s
  int32_t Phase;    // s into the cycle Zeit1 + Zeit2
  int32_t Start;    // s run at full power since the last start
};

enum : uint8_t {
  ANFORDERUNG_AUS = 9,
  ANFORDERUNG_EIN = 10,
};

// The slot of relay 1..46 (output 1..4); for any other number an empty slot
// that nothing writes.
const AktorAnforderung* Relais_GetRequestSlot(int32_t Relais);
const AktorAnforderung* Ausgang_GetRequestSlot(int32_t Ausgang);
// Clears the posted flag of all 46 relay and 4 output slots.
void Aktoren_LoescheAnforderungen();

// The live environment and the application's callback table.
ZccUmgebung* Aktoren_GetUmgebung();
const ZccUmgebungCallbacks* Aktoren_GetCallbacks();
// Gives the environment the application's callback table and run-time data.
void Aktoren_BindeUmgebung(ZccUmgebung* Umgebung);

// The once-a-second evaluation of the slots (and the manual modes) into the
// relays' and outputs' values and the host's output channels.
void Aktoren_AktualisiereRelais();
void Aktoren_AktualisiereAusgaenge();
// Writes a relay's and a signal output's value (%) straight to the host's
// channels, between the seconds; a number without a host channel is left
// alone, and nothing is written while the production test drives them.
void Aktoren_SchreibeDirekt(int32_t Relais, int32_t RelaisWert, int32_t Ausgang, int32_t AusgangWert);
// 2 when a relay, module relay or signal output that is defined and not in
// fault is switched off by hand, else 1 when one is in another manual mode,
// else 0.
int32_t Aktoren_GetHandbetriebZustand();

// Steps of the control pass (step functions of the framework's step
// sequences, Kontext is the pass's start-up context).
uint32_t App_KonfigurationEinrichten(uint32_t Budget, void* Kontext);  // a fresh reconfiguration run
uint32_t App_KonfigurationScheibe(uint32_t Budget, void* Kontext);     // at most 20 ms of it
uint32_t App_UmgebungUebergeben(uint32_t Budget, void* Kontext);       // the copy for the screens
uint32_t Bloecke_Schritt(uint32_t Budget, void* Kontext);              // the block pass
uint32_t Aktoren_Schritt(uint32_t Budget, void* Kontext);              // the actuator pass
