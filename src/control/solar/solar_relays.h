// The solar relays (class 5 of the solar system): the loading logic's store
// masks turned into values (0 off, else a speed in percent) for the
// collector pumps and valves, the common pump, the store pumps and valves,
// the bypass relays, the external heat exchangers' pumps and the drainback
// booster; and the solar status values.
#pragma once

#include <cstdint>

#include "control/solar/solar_loading.h"

// The values of one pass, by table word (collector pumps, collector valves,
// the common pump, store pumps, store valves, second store valves), and
// the active collector fields and stores.
struct SolarRelaisWerte {
  int16_t Wert[SOLAR_AKTOR_IDS];
  int16_t BypassV0[SOLAR_KOLLEKTORFELDER];  // -1: no bypass this pass
  int16_t BypassV1[SOLAR_KOLLEKTORFELDER];
  int16_t ExtPrimaer[SOLAR_SPEICHER];       // -1: no exchanger instance
  int16_t ExtSekundaer[SOLAR_SPEICHER];
  int16_t Booster;                          // -1: no drainback this pass
  uint8_t KollektorAktiv;
  uint8_t SpeicherAktiv;
};

struct SolarRelaisEingaben {
  const LadelogikZustand* Ladelogik;
  const SpeicherZustand* Speicher;
  const SolarFreigabeZustand* Freigabe;
  const SolarLaufzeitTabelle* Tabelle;  // the optional functions' records
};

void SolarRelais_Berechne(const SolarRelaisEingaben& E, SolarRelaisWerte& W);

Zvm_Error SolarRelais_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
int32_t SolarRelais_Ergebnisse(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, const void* Ergebnis,
                               uint32_t Wort);
