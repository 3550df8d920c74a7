// What the device bus last received from the extension modules and room
// units: the bus writes it, the sensor conversion reads it.
#pragma once

#include <cstdint>

// A module or room unit counts as online while the age of its last message
// (20-ms ticks) is below this.
constexpr int16_t BUS_ALTER_ONLINE_GRENZE = 9000;
// The age of a device that never answered.
constexpr int16_t BUS_ALTER_NIE = 0x7FFF;
// A module input that no answer has filled yet.
constexpr uint32_t BUS_EINGANG_UNBEKANNT = 0xFFFFFFFFu;

constexpr int32_t BUS_ANZAHL_MODULE = 5;
constexpr int32_t BUS_EINGAENGE_PRO_MODUL = 6;
constexpr int32_t BUS_ANZAHL_RAUMGERAETE = 7;

// Per extension module 1..5 (index 0..4): the age of its last answer.
extern int16_t Bus_ModulAlter[BUS_ANZAHL_MODULE];
// Per module input (sensors 27..56, index 0..29): the raw resistance in
// milliohms as the module last reported it.
extern uint32_t Bus_ModulEingangswerte[BUS_ANZAHL_MODULE * BUS_EINGAENGE_PRO_MODUL];

// Validity bits of a room unit's report.
enum : uint8_t {
  BUS_RC_TEMPERATUR = 0x01,
  BUS_RC_LUFTFEUCHTIGKEIT = 0x02,
  BUS_RC_SOLLTEMPERATUR = 0x04,
  BUS_RC_BETRIEBSART = 0x08,
  BUS_RC_DRUCK = 0x20,
};

// What room unit Rc1..Rc7 (index 0..6) last reported.
struct BusRaumgeraet {
  int16_t Alter;
  int16_t Temperatur;      // 0.01 degC
  int16_t Luftfeuchtigkeit;  // 0.01 %
  int16_t Solltemperatur;  // 0.01 degC
  int16_t Druck;           // 0.01 units
  uint16_t Zustand;
  uint8_t Betriebsart;     // 1..9
  uint8_t Gueltig;         // BUS_RC_ bits
};
extern BusRaumgeraet Bus_Raumgeraet[BUS_ANZAHL_RAUMGERAETE];

// Every device back to never heard of.
void BusInputs_Reset();
