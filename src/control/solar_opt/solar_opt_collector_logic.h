// The collector-bound solar optional functions, apart from the value store
// and the framework: bypass (class 2), tube-collector flushing (class 1),
// frost protection (class 5) and the rise function (class 15). None switches
// a relay: each writes per-field decisions into its class's data record (one
// for all instances), which the loading logic and the solar relays read.
// Temperatures in 0.1 of the environment's unit; masks bit c-1 for collector
// field c and bit s-1 for store s.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

constexpr int32_t SOLAR_WF_INSTANZEN_FELD = 3;

// ---- Bypass.

struct BypassParameters {
  bool Enabled;
  uint8_t KollektorMaske;
  bool Variante;          // the relay is a valve of kind 1 (function 10) rather than 0 (function 9)
  bool VentilInvertiert;
  int32_t dTein, dTaus;
  uint16_t RelaisFunktion;
};
struct BypassInputs {
  SensorReading Bypass;
  SensorReading Speicher[SOLAR_WF_SPEICHER];
};
struct BypassKlasse {
  SolarBypassZustand Z;  // what the solar system reads
  int16_t Differenz[SOLAR_WF_FELDER][SOLAR_WF_SPEICHER];  // bypass minus store, last pass
};
void Bypass_VorKlasse(BypassKlasse& K);
void Bypass_NachKlasse(BypassKlasse& K);
// The status (6, 7 or 8).
int32_t Bypass_Step(const BypassParameters& P, const BypassInputs& E, BypassKlasse& K);

// ---- Tube-collector flushing.

enum : int8_t {
  ROEHRE_ERLAUBT = 0,
  ROEHRE_NICHT_AKTIV = -1,
  ROEHRE_GESPERRT = -2,
  ROEHRE_BLOCKIERT = -3,
  ROEHRE_AUSSERHALB = -4,
  ROEHRE_NICHT_ERLAUBT = -5,
};
struct RoehrenkollektorParameters {
  bool Enabled;
  uint8_t KollektorMaske;
  int32_t tBeginn, tEnde;  // minutes of the day
  int32_t Pause;           // seconds
  int32_t Pumpenverzoegerung;
  int32_t Laufzeit;
  bool OSpMaxAus;
};
struct RoehrenkollektorInputs {
  int32_t Tageszeit;          // minutes of the day
  uint8_t Gesperrt;           // collector fields locked by their collector record
  uint8_t Blockiert;          // collector fields blocked by other functions
  uint8_t SpeicherVoll;       // collector fields whose stores are all at their maximum
};
struct RoehrenkollektorInstanz {
  uint8_t Erlaubt;  // its collector fields allowed now
  int8_t Phase;     // 0 idle, 1 pause, 2 pump delay, 3 flushing
  uint16_t Timer;   // seconds
};
struct RoehrenkollektorKlasse {
  SolarRoehrenkollektorZustand Z;
  uint8_t InstanzenBehandelt;
  uint8_t ImFenster;
  int8_t Grund[SOLAR_WF_FELDER];
  RoehrenkollektorInstanz Instanz[SOLAR_WF_INSTANZEN_FELD];
};
struct RoehrenkollektorResult {
  int32_t Status;
  int32_t ProgressPhase, Progress, Countdown;
};
void Roehrenkollektor_VorKlasse(RoehrenkollektorKlasse& K);
void Roehrenkollektor_NachKlasse(RoehrenkollektorKlasse& K);
// Instanz: 1..3.
void Roehrenkollektor_Step(const RoehrenkollektorParameters& P, const RoehrenkollektorInputs& E, int32_t Instanz,
                           RoehrenkollektorKlasse& K, RoehrenkollektorResult& R);

// ---- Frost protection.

struct FrostschutzParameters {
  bool Enabled;
  int32_t TKolEin, dTKol;  // switch-on temperature; switch-off minus switch-on
  int32_t TSpMin, Hysterese;
  uint8_t KollektorMaske;
  int8_t Vorrang[SOLAR_WF_SPEICHER];
};
struct FrostschutzInputs {
  SensorReading Kollektor[SOLAR_WF_FELDER];
  SensorReading Speicher[SOLAR_WF_SPEICHER];
  uint8_t SpeicherGesperrt[SOLAR_WF_FELDER];  // stores each field may not use
};
struct FrostschutzKlasse {
  SolarFrostschutzZustand Z;
  uint8_t Frost;  // fields whose frost condition is on
  uint8_t ZuKalt[SOLAR_WF_FELDER];
  uint8_t Gewaehlt[SOLAR_WF_FELDER];
  uint8_t Verfuegbar[SOLAR_WF_FELDER];
};
struct FrostschutzResult {
  int32_t Status;
  uint8_t SpeicherMaske;  // stores in use of its fields
};
void Frostschutz_VorKlasse(FrostschutzKlasse& K);
void Frostschutz_Step(const FrostschutzParameters& P, const FrostschutzInputs& E, FrostschutzKlasse& K,
                      FrostschutzResult& R);
// The running time shown while the function runs: seconds, saturating.
constexpr uint32_t FROSTSCHUTZ_DAUER_MAXIMUM = 1800000;

// ---- Rise function.

enum : uint8_t {
  ANSTIEG_NICHT_AKTIV = 1,
  ANSTIEG_LAEUFT_SCHON = 2,
  ANSTIEG_SPEICHER_VOLL = 3,
  ANSTIEG_AUSSERHALB = 4,
  ANSTIEG_BEOBACHTEN = 5,
  ANSTIEG_PUMPE = 6,
  ANSTIEG_BLOCKIERT = 7,
};
struct AnstiegsfunktionParameters {
  bool Enabled;
  int32_t dTEin;
  int32_t tEin, tAus;  // minutes of the day
  int32_t Laufzeit;    // seconds
  int32_t KollektorNr;
  bool OSpMaxAus;
};
struct AnstiegsfunktionInputs {
  SensorReading Kollektor;  // of KollektorNr
  int32_t Tageszeit;
  bool Laeuft;       // the collector's own loading runs
  bool Blockiert;    // blocked by another function
  bool SpeicherVoll; // its stores all at their maximum
};
struct AnstiegsfunktionFeld {
  uint8_t Phase;
  uint16_t Timer;
  int16_t Referenz;
};
struct AnstiegsfunktionKlasse {
  SolarAnstiegZustand Z;
  AnstiegsfunktionFeld Feld[SOLAR_WF_FELDER];
};
void Anstiegsfunktion_VorKlasse(AnstiegsfunktionKlasse& K);
// The phase of its collector field after the pass (0 when KollektorNr is none).
int32_t Anstiegsfunktion_Step(const AnstiegsfunktionParameters& P, const AnstiegsfunktionInputs& E,
                              AnstiegsfunktionKlasse& K);
