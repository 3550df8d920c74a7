// The external heat exchanger (class 9 of the solar optional functions),
// apart from the value store and the framework. Instance k (1..5) serves the
// stores of its mask: whether loading through the exchanger pays (primary
// warmer than the store), frost guards of exchanger and store, a limit by the
// collectors' emergency temperature, and the speed that holds the secondary
// side at its target. The loading logic and the solar relays read the class
// record and run the pumps.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

struct ExtWTParameters {
  uint8_t SpeicherMaske;
  bool OZieltemperatur;
  int32_t Ziel;            // secondary target
  int32_t Anstieg;         // rise per speed step; 0 or less: the speed never moves
  int32_t MinIntervall;    // seconds between single steps
  int32_t dTein, dTaus;
  int32_t FrostGrenze, FrostHysterese;
  bool OSpeicherFrost;
  int32_t SpeicherFrostGrenze, SpeicherFrostHysterese;
  bool KollektorPruefung;  // some collector field has its emergency shut-down on
  int32_t KollektorGrenze, KollektorHysterese;
  uint8_t MinDrehzahl;
  int32_t Nachlauf;        // seconds
  uint16_t RelaisFunktion6, RelaisFunktion24;  // the pump's function by the scheme's pump kind (the other 0)
};
struct ExtWTInputs {
  SensorReading Primaer, Sekundaer;
  SensorReading Speicher[SOLAR_WF_SPEICHER];
  uint8_t Tauscher;  // stores the exchanger loads now
  int16_t dTsoll[SOLAR_WF_SPEICHER], SpeicherAnstieg[SOLAR_WF_SPEICHER];
  int32_t Schritt;
};
struct ExtWTSpeicher {
  int16_t DiffPrimaer;  // primary minus store
  int16_t DiffZiel;     // secondary minus target
  int8_t Drehzahl;      // 0..100
  int8_t Stufe;
  int16_t StufenTimer;
};
struct ExtWTKlasse {
  SolarExtWTZustand Z;
  uint8_t PrimaerFehler, SekundaerFehler, SpeicherFrost, Kollektor;
  ExtWTSpeicher Speicher[SOLAR_WF_SPEICHER];
  int32_t VorherDrehzahl2[SOLAR_WF_SPEICHER];
};
struct ExtWTResult {
  int32_t Status;   // 7 or 8 (a sensor of a store of its mask is faulty)
  bool Frost;       // the exchanger's frost guard holds for a store of its mask
  int32_t dTZiel;   // secondary minus target of its highest store, 0 without OZieltemperatur
};
void ExtWT_VorKlasse(ExtWTKlasse& K);
void ExtWT_NachKlasse(ExtWTKlasse& K);
// Instanz: 1..5.
void ExtWT_Step(const ExtWTParameters& P, const ExtWTInputs& E, int32_t Instanz, ExtWTKlasse& K, ExtWTResult& R);
