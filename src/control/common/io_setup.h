// Relay and output set-up, the first step of every run of the start-up
// machine: the environment is reset and its IO registry filled from the
// settings (which inputs exist and what each measures, which relays and
// signal outputs exist in which operating mode), the actuator types and the
// actuator functions that drive the relays and outputs are defined.
//
// Settings are outside input: a sensor type, analogue kind or manual mode out
// of range, or an actuator record naming a relay or output that does not
// exist, is refused and reported through the environment's error slot; the
// slot stays undefined (sensors) or automatic (relays and outputs).
#pragma once

#include <cstdint>

#include "framework/zcc_aktoren.h"
#include "framework/zcc_umgebung.h"

// Function numbers of the actuator functions of relays and signal outputs
// that several records share.
constexpr uint8_t APP_FUNKTION_RELAIS = 52;
constexpr uint8_t APP_FUNKTION_AUSGANG = 53;

// The set-up in its fixed order. Systemcode is the system scheme the scheme
// set-up would run with.
void App_DefiniereEinUndAusgaenge(ZccUmgebung* Umgebung, uint32_t Argument, uint32_t Systemcode);
// Actuator functions from the relays, outputs and actuator records 1..60.
void Aktoren_DefiniereAlle(ZccUmgebung* Umgebung);
// The function of relay (output) Nr, defined on first need; its id.
uint16_t Aktoren_DefiniereRelaisFunktion(ZccUmgebung* Umgebung, int32_t Relais);
uint16_t Aktoren_DefiniereAusgangFunktion(ZccUmgebung* Umgebung, int32_t Ausgang);

// The limits callbacks of the relay and output functions: the slot that the
// function drives, its speed range and inversion.
void Aktoren_RelaisGrenzen(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion, ZccAktorGrenzen* Grenzen);
void Aktoren_AusgangGrenzen(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion, ZccAktorGrenzen* Grenzen);

// Which relays 1..14 (bit n-1) and outputs 1..4 are not available any more.
uint16_t App_BelegteRelais(const ZccUmgebung* Umgebung);
uint16_t App_BelegteAusgaenge(const ZccUmgebung* Umgebung);

// The framework operating mode of a manual-mode setting 0..4.
uint8_t App_Betriebsart(int32_t Handbetrieb);
