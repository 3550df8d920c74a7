// The standby function (class 8 of the solar optional functions), apart from
// the value store and the framework: when the collectors are hot and every
// store is full (kinds 1 and 2), or a store is much warmer than a collector
// (store cooling), it chooses by rank the stores the solar system uses to
// take or give heat. The loading release and the loading logic act on its
// choice. The solar system's holiday function is the same step with the
// holiday's settings and store maxima.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

struct BereitschaftParameters {
  bool Enabled;
  bool Art1, Art2, Kuehlung;
  int8_t Vorrang[SOLAR_WF_SPEICHER];  // 0 = store not used
  int32_t TKolMax, Hysterese;
  int32_t dTEin, dTAus;
  // The solar system's holiday function runs this step too: while its days
  // last, store cooling takes the stores over their holiday maximum rather
  // than those at their loading maximum (the standby function leaves it off).
  bool Urlaub;
  int32_t TSpMax[SOLAR_WF_SPEICHER];
};
struct BereitschaftInputs {
  SensorReading Kollektor[SOLAR_WF_FELDER];
  SensorReading Speicher[SOLAR_WF_SPEICHER];
  uint8_t Voll;          // stores at their maximum
  uint8_t Konfiguriert;  // stores in use
  uint8_t Gesperrt[SOLAR_WF_FELDER];        // stores each field may not load
  uint8_t GesperrtGrenze2[SOLAR_WF_FELDER]; // stores blocked at the upper limit
};
struct BereitschaftKlasse {
  SolarBereitschaftZustand Z;
  uint8_t Rangiert;      // stores with a rank
  uint8_t UeberMaximum;  // collector fields over their maximum
  uint8_t Waermer[SOLAR_WF_FELDER];  // stores warmer than the field by the switching difference
  uint8_t AlleGewaehlt;
  uint8_t Felder;        // collector fields concerned
  uint8_t UeberUrlaubsmaximum;  // stores over their holiday maximum
};
enum : int32_t {
  BEREITSCHAFT_PHASE_ART1 = 22,
  BEREITSCHAFT_PHASE_ART2 = 23,
  BEREITSCHAFT_PHASE_KUEHLUNG = 24,
};
struct BereitschaftResult {
  int32_t Status;
  int32_t Phase;  // 22, 23, 24 by the kind that chose stores, else 0
};
void Bereitschaft_VorKlasse(BereitschaftKlasse& K);
void Bereitschaft_Step(const BereitschaftParameters& P, const BereitschaftInputs& E, BereitschaftKlasse& K,
                       BereitschaftResult& R);
