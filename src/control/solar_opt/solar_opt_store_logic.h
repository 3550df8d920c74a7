// Four store and relay functions of the solar optional functions, apart from
// the value store and the framework: the target temperature (class 4, a
// speed raise of the solar pump), the after-heating suppression (class 6)
// and the parallel relay (class 7), relays that follow the solar loading of
// chosen stores, and the excess heat (class 12), a relay for collectors that
// overheat while no store is free.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

// ---- Target temperature.

struct ZieltemperaturParameters {
  bool Enabled;
  int32_t Ziel, Anstieg;
};
struct ZieltemperaturKlasse {
  SolarZieltemperaturZustand Z;
  int32_t Vorher;  // the last raise, for the division's hysteresis
};
struct ZieltemperaturResult {
  int32_t Status;
  int32_t dTZiel;  // sensor minus target
};
void Zieltemperatur_VorKlasse(ZieltemperaturKlasse& K);
void Zieltemperatur_Step(const ZieltemperaturParameters& P, SensorReading T, ZieltemperaturKlasse& K,
                         ZieltemperaturResult& R);

// ---- After-heating suppression and parallel relay: a relay on while the sun
// loads one of the function's stores.

struct StoreRelayParameters {
  bool Enabled;
  uint8_t SpeicherMaske;
};
struct StoreRelayResult {
  int32_t Status;
  int32_t Relais;  // 0 or 100
};
// Geladen: the stores the sun loads now (already narrowed to those at their
// set temperature where the function asks for it); HatDaten: the solar
// system's records exist.
void StoreRelay_Step(const StoreRelayParameters& P, bool HatDaten, uint8_t Geladen, StoreRelayResult& R);

// ---- Excess heat.

struct UeberwaermeParameters {
  bool Enabled;
  uint8_t KollektorMaske;
  bool Variante;          // the switching limit lies the valve margin below the maximum; a valve circulates
  int32_t TKolMax, Hysterese, dTVentil;
};
struct UeberwaermeInputs {
  SensorReading Kollektor[SOLAR_WF_FELDER];
  uint8_t FreieSpeicher;     // stores that can still take heat
  uint8_t Markiert;          // collector fields the solar system flags (locked)
};
// The object's memory; its head is what the solar system reads.
struct UeberwaermeDaten {
  SolarSperrDaten Kopf;  // Maske: the valve mask
  uint8_t UeberGrenze, UeberMaximum;
};
struct UeberwaermeResult {
  int32_t Status;
  int32_t Relais;
};
void Ueberwaerme_Step(const UeberwaermeParameters& P, const UeberwaermeInputs& E, UeberwaermeDaten& D,
                      UeberwaermeResult& R);
