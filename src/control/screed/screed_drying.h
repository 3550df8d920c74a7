// Block group 8, class 1: the screed-drying programme (one object). Its
// settings and state are the Heizung_Estrichtrocknung values; the heating
// circuits of its mask take its flow set point and report their faults
// (heating_circuits.cpp); its second is Screed_Step (screed_drying_logic.h).
#pragma once

#include "framework/zcc_umgebung.h"

constexpr int32_t ESTRICH_GRUPPE = 8;
constexpr int32_t ESTRICH_KLASSE = 1;

// Step 6 of the start-up machine: the class, its object and the group's
// block update for it.
void Estrichtrocknung_DefiniereKlasse(ZccUmgebung* Umgebung);
// Drops from the circuit mask every circuit that is not in use.
void Estrich_BereinigeMaske();
