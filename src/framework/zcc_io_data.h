// Records of the IO slot registry: sensor, relay and signal-output slots and
// the links that block objects make to them.
#pragma once

#include <cstdint>

#include "values/named_values.h"

// One slot per sensor, relay and signal output of the value list.
constexpr int ZCC_ANZAHL_SENSOREN = Sensor_LastNumber;
constexpr int ZCC_ANZAHL_RELAIS = Relais_LastNumber;
constexpr int ZCC_ANZAHL_AUSGAENGE = Ausgang_LastNumber;
constexpr int ZCC_MAX_SENSORVERBINDUNGEN = 256;
constexpr int ZCC_MAX_RELAISVERBINDUNGEN = 60;
constexpr int ZCC_MAX_AUSGANGSVERBINDUNGEN = 4;

// Device numbers of a slot; 0 = slot not defined.
enum : uint8_t {
  ZCC_GERAET_REGLER = 1,
  ZCC_GERAET_MODUL1 = 2,  // modules 1..5 are devices 2..6
  ZCC_GERAET_MODUL5 = 6,
  ZCC_GERAET_VIRTUELL = 7,
  ZCC_GERAET_RAUMGERAET = 8,
  ZCC_GERAET_ZUSATZSENSOR = 9,
};

// Capability bits of a sensor slot; a link and a read name exactly one.
enum : uint16_t {
  ZCC_SENSOR_TEMPERATUR = 0x0001,
  ZCC_SENSOR_TEMPERATUR2 = 0x0002,
  ZCC_SENSOR_VOLUMENSTROM = 0x0004,
  ZCC_SENSOR_DRUCK = 0x0008,
  ZCC_SENSOR_EINSTRAHLUNG = 0x0010,
  ZCC_SENSOR_SCHALTER = 0x0020,
  ZCC_SENSOR_BETRIEBSARTENSCHALTER = 0x0040,
  ZCC_SENSOR_NULL = 0x0080,
  ZCC_SENSOR_LUFTFEUCHTIGKEIT = 0x0100,
  ZCC_SENSOR_SOLLTEMPERATUR = 0x0800,
};

// Operating modes of relays and outputs (outputs treat 5 and any other value
// as automatic).
enum : uint8_t {
  ZCC_BETRIEBSART_AUTOMATIK = 1,
  ZCC_BETRIEBSART_AUS = 2,
  ZCC_BETRIEBSART_MINIMUM = 3,
  ZCC_BETRIEBSART_MAXIMUM = 4,
  ZCC_BETRIEBSART_EIN = 5,
};

// Status codes of the value and set operations; the application's callbacks
// add their own (9 automatic off, 10 automatic on, 11 automatic, active).
enum : uint8_t {
  ZCC_STATUS_KEIN_SLOT = 1,
  ZCC_STATUS_HAND_AUS = 2,
  ZCC_STATUS_HAND_MINIMUM = 3,
  ZCC_STATUS_HAND_MAXIMUM = 4,
  ZCC_STATUS_HAND_EIN = 5,
  ZCC_STATUS_NICHT_DEFINIERT = 6,
  ZCC_STATUS_AUTOMATIK_AUS = 9,
  ZCC_STATUS_AUTOMATIK_EIN = 10,
  ZCC_STATUS_AUTOMATIK_AKTIV = 11,
};

// Sensor values and states of an impossible read.
constexpr int32_t ZCC_SENSOR_KEIN_WERT = 9999;
constexpr uint8_t ZCC_SENSORSTATUS_GUELTIG = 7;
constexpr uint8_t ZCC_SENSORSTATUS_FEHLER = 8;

// The three registries share one shape: slots 1..N (index N-1) and a table of
// links, appended in the order they are made.
struct ZccSensorSlot {
  uint8_t Geraet;   // 0 = not defined
  uint16_t Maske;   // capability bits
};

struct ZccSensorVerbindung {
  uint8_t Slot;
  uint16_t Faehigkeit;
  uint16_t VerbindungsId;
  int8_t BlockObjekt;  // object index that made the link, -1 = none
};

struct ZccSensorRegister {
  uint8_t Anzahl;
  ZccSensorSlot Slot[ZCC_ANZAHL_SENSOREN];
  int32_t AnzahlVerbindungen;
  ZccSensorVerbindung Verbindung[ZCC_MAX_SENSORVERBINDUNGEN];
};

struct ZccRelaisSlot {
  uint8_t Geraet;
  uint8_t Mehrfach;      // may be linked more than once
  uint8_t Minimum;       // %
  uint8_t Betriebsart;
};

struct ZccRelaisVerbindung {
  uint8_t Slot;
  uint16_t VerbindungsId;
  int8_t BlockObjekt;
};

struct ZccRelaisRegister {
  uint8_t Anzahl;
  ZccRelaisSlot Slot[ZCC_ANZAHL_RELAIS];
  int32_t AnzahlVerbindungen;
  ZccRelaisVerbindung Verbindung[ZCC_MAX_RELAISVERBINDUNGEN];
};

struct ZccAusgangSlot {
  uint8_t Geraet;
  uint8_t Typ;
  uint8_t Mehrfach;
  uint16_t Minimum;
  uint8_t Betriebsart;
};

struct ZccAusgangVerbindung {
  uint8_t Slot;
  uint16_t VerbindungsId;
  int8_t BlockObjekt;
};

struct ZccAusgangRegister {
  uint8_t Anzahl;
  ZccAusgangSlot Slot[ZCC_ANZAHL_AUSGAENGE];
  int32_t AnzahlVerbindungen;
  ZccAusgangVerbindung Verbindung[ZCC_MAX_AUSGANGSVERBINDUNGEN];
};
