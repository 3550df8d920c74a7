// Two functions of the collector circuit, apart from the value store and the
// framework: the irradiation bypass (class 3), which reports collector fields
// as bypassed while the irradiation has stayed high long enough, and the
// drainback (class 10), which fills each collector field before it runs and
// may drain it by an impulse. Both publish per-field masks for the loading
// release, the loading logic and the solar relays.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

// ---- Irradiation bypass.

struct CsBypassParameters {
  bool Enabled;
  uint8_t KollektorMaske;
  bool OSpMaxAus;
  int32_t Einstrahlung;   // threshold, W/m2
  int32_t Verzoegerung;   // seconds
};
constexpr uint8_t CSBYPASS_RUHE = 0;
constexpr uint8_t CSBYPASS_WARTEN = 1;
constexpr uint8_t CSBYPASS_AKTIV = 2;
constexpr uint8_t CSBYPASS_ENDE = 3;
struct CsBypassKlasse {
  SolarCsBypassZustand Z;
  uint8_t BehandeltVorher;
  uint8_t Phase[SOLAR_WF_FELDER];
  uint16_t Timer[SOLAR_WF_FELDER];
};
struct CsBypassResult {
  int32_t Status;
  int32_t Verzoegerung;  // the largest delay still to run, seconds
  bool Laeuft;           // some field of the mask is not idle
};
void CsBypass_VorKlasse(CsBypassKlasse& K);
void CsBypass_Step(const CsBypassParameters& P, int32_t Einstrahlung, CsBypassKlasse& K, CsBypassResult& R);

// ---- Drainback.

struct DrainbackParameters {
  bool Enabled;
  bool OBooster, ODrainImpuls;
  int32_t Fuellzeit;           // seconds
  int32_t Erholungszeit;       // seconds
  int32_t Initialisierungszeit;
  int32_t ImpulsVerzoegerung;
  int32_t ImpulsDauer;
  uint16_t BoosterFunktion;
};
constexpr uint8_t DRAINBACK_LEER = 0;
constexpr uint8_t DRAINBACK_FUELLEN = 1;
constexpr uint8_t DRAINBACK_LAEUFT = 2;
constexpr uint8_t DRAINBACK_STEHT = 3;
constexpr uint8_t DRAINBACK_IMPULS = 4;
struct DrainbackInputs {
  bool Umwaelzung[SOLAR_WF_FELDER];  // the solar system wants the field's pump
  int32_t Schritt;                   // seconds per pass
};
struct DrainbackKlasse {
  SolarDrainbackZustand Z;
  uint8_t Phase[SOLAR_WF_FELDER];
  uint16_t Timer[SOLAR_WF_FELDER];
  bool Fuellt;
  uint16_t KuerzesterFuellTimer;
};
struct DrainbackResult {
  int32_t Status;
  int32_t Phase;       // 25 while a field fills, else 0
  int32_t PhaseTimer;  // seconds of filling left
};
void Drainback_VorKlasse(DrainbackKlasse& K);
void Drainback_Step(const DrainbackParameters& P, const DrainbackInputs& E, DrainbackKlasse& K, DrainbackResult& R);
