// The solar loading logic (class 4 of the solar system): which stores each
// collector field loads, by rank, pendulum and spread loading and the
// pendulum pause, turned into store masks per field for four actuator
// channels, each through a pump-delay machine. It switches nothing; the
// solar relays read its record.
#pragma once

#include <cstdint>

#include "control/solar/solar_system.h"

constexpr int32_t LADELOGIK_KANAELE = 4;

// The 22 mask fields of a field's block, and of the aggregate over the
// three blocks.
struct LadelogikMasken {
  uint8_t Laden[LADELOGIK_KANAELE];
  uint8_t BereitLaden[LADELOGIK_KANAELE];  // loading masks that are standby stores
  uint8_t Pausiert[LADELOGIK_KANAELE];
  uint8_t Funktion[LADELOGIK_KANAELE];     // standby cooling, frost, excess-heat valve, drainback, rise
  uint8_t Spuelen[LADELOGIK_KANAELE];      // tube-collector flushing, irradiation bypass
  uint8_t AlleFunktionen;
  uint8_t Pausendrehzahl;
};

struct LadelogikFeld {
  uint8_t Spreiz;
  LadelogikMasken M;
  uint8_t WtZustand[SOLAR_SPEICHER];  // exchanger run-on: 0 off, 1 loading, 2 run-on
  int16_t WtTimer[SOLAR_SPEICHER];
};

enum : uint8_t { PENDEL_KEINER = 0, PENDEL_STUFEN = 1, PENDEL_NIVEAU = 3 };
enum : uint8_t { PAUSE_RUHE = 0, PAUSE_UMWAELZEN = 1, PAUSE_PAUSE = 2 };

struct LadelogikVerzoegerung {
  uint8_t Zustand[SOLAR_SPEICHER];  // 0 off, 1 delaying, 2 on
  int16_t Timer[SOLAR_SPEICHER];
};

struct LadelogikZustand {
  LadelogikFeld Feld[SOLAR_KOLLEKTORFELDER];
  uint8_t FelderMitAuswahl;
  LadelogikMasken A;  // OR over the three fields
  uint8_t PendelErreicht, PendelKandidaten, PendelGewaehlt, PendelModus;
  int16_t PendelReferenz;
  uint8_t PauseZustand;
  int16_t PauseTimer;
  int16_t PauseKollektor[SOLAR_KOLLEKTORFELDER];
  uint8_t PausendrehzahlEin, Pausendrehzahl;
  LadelogikVerzoegerung Verzoegerung[LADELOGIK_KANAELE];
  uint8_t Verzoegert[LADELOGIK_KANAELE];
};

struct LadelogikParameter {
  SolarLaufzeitTabelle* Tabelle;
  uint8_t Parallel;
  uint16_t Umwaelzzeit, Pendelpause;  // seconds
  int16_t Anstieg, Hysterese, Schrittweite;
  uint8_t Spreizladung;
  int16_t SpreizEin, SpreizAus;
  uint8_t PausendrehzahlEin, Pausendrehzahl;
  uint8_t PumpenverzoegerungEin, Pumpenverzoegerung;
  uint8_t Strikt;
  uint8_t Ergebnis;  // stores loaded this pass
};

// Everything the loading logic reads in one pass.
struct LadelogikEingaben {
  const SpeicherZustand* Speicher;
  const SolarFreigabeZustand* Freigabe;
  const SolarLaufzeitTabelle* Tabelle;  // the optional functions' records
  Messung Speichertemperatur[SOLAR_SPEICHER];
  int32_t Kollektortemperatur[SOLAR_KOLLEKTORFELDER];
  uint8_t Ueberwaermeventil;  // collector fields to circulate for the excess-heat valve
  int32_t Schritt;
};

LadelogikZustand* Ladelogik_GetZustand();
void Ladelogik_Schritt(LadelogikZustand& Z, LadelogikParameter& P, const LadelogikEingaben& E);

// The class's process and user functions.
Zvm_Error Ladelogik_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
void* Ladelogik_ObjektDaten(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
int32_t Ladelogik_FuelleParameter(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, void* Parameter);
// The parameters of the environment's unit before the fill.
void Ladelogik_Voreinstellen(const ZccUmgebung* Umgebung, LadelogikParameter& P);
// The collected masks of an object of the class the reference names
// (class << 8 | group), when it has the type: the OR of their first bytes.
uint8_t Solar_SammleMasken(ZccUmgebung* Umgebung, uint16_t Klasse, uint32_t TypId);
