// Flow monitoring (class 13) and pressure monitoring (class 14) of the solar
// optional functions, apart from the value store and the framework. Flow
// monitoring locks the stores loaded while its reference relay ran without
// flow for its monitoring time; the lock stays until a reset. Pressure
// monitoring keeps an over-pressure and an under-pressure state with
// hysteresis and, where asked, a shut-down of the solar system. The head of
// each object's memory is what the loading release and the function control
// read.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

// ---- Flow monitoring.

struct VolumenstromParameters {
  bool Enabled;
  uint8_t SpeicherMaske;  // the stores watched (all when the setting is 0); 0 without a reference relay
  uint8_t SperrFilter;    // which locks are published: all with a reference relay, else none
  int32_t Ueberwachungszeit;  // passes
  bool Ruecksetzen;
};
struct VolumenstromInputs {
  bool RelaisAktiv;   // the reference relay runs
  SensorReading Fluss;
  uint8_t Geladen;    // stores the sun loads now
};
struct VolumenstromDaten {
  SolarSperrDaten Kopf;  // Maske: the published lock mask; SensorNr: the flow sensor
  uint8_t GeladenVorher;
  uint8_t Gesperrt;
  uint16_t Timer;
};
// The status (6, 8, 9 or 10).
int32_t Volumenstrom_Step(const VolumenstromParameters& P, const VolumenstromInputs& E, VolumenstromDaten& D);

// ---- Pressure monitoring.

struct DruckGrenze {
  bool Aktiviert;
  bool Abschaltung;  // asks the solar system to shut down while the state holds
  int32_t pEin, pAus;
};
struct DruckParameters {
  bool Enabled;
  DruckGrenze Ueber, Minder;
  bool RuecksetzenUeber, RuecksetzenMinder;
};
struct DruckDaten {
  SolarSperrDaten Kopf;  // Maske: stores to shut down; Ueberdruck, Minderdruck: the states
  uint8_t UeberMaske, MinderMaske;
};
int32_t Druck_Step(const DruckParameters& P, SensorReading Druck, DruckDaten& D);
