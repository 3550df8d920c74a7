// Records of the block configuration: groups, classes and objects as the
// environment holds them, the two per-class tables of function slots through
// which the framework reaches a class's code, and the reference handed to it.
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct ZccUmgebung;
struct ZccBlockReferenz;

constexpr int ZCC_MAX_BLOCKGRUPPEN = 8;
constexpr int ZCC_MAX_BLOCKKLASSEN = 53;
constexpr int ZCC_MAX_BLOCKOBJEKTE = 90;
constexpr int ZCC_MIN_PRIORITAET = -100;
constexpr int ZCC_MAX_PRIORITAET = 100;
constexpr uint16_t ZCC_STANDARD_INTERVALL = 1000;  // ms

// Object flag: the object is passive and is not processed.
constexpr uint8_t ZCC_BLOCKOBJEKT_PASSIV = 0x01;

// A block class's descriptor; any slot may be null.
struct ZccBlockKlassenBeschreibung {
  uint32_t (*TypId)();        // the class's fixed type constant
  int8_t (*Prioritaet)();     // processing priority (0 without slot)
  uint16_t (*Intervall)();    // processing interval in ms (1000 without slot)
  Zvm_Error (*Verarbeite)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
  void (*VorKlasse)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Klasse);
  void (*NachKlasse)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Klasse);
};

// A block class's user functions; any slot may be null.
struct BenutzerFunktionen {
  // Non-zero when an object with the reference's instance and key may be created now.
  int32_t (*DarfErzeugen)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Klasse);
  // Writes a new object's parameter defaults.
  void (*Erzeuge)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
  void (*Loesche)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
  // Links the object's sensors, relays, outputs and actuators.
  void (*DefiniereIO)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
  // The object's run-time data record.
  void* (*ObjektDaten)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
  // Fills the process function's parameter record from the object's settings.
  int32_t (*Parameter)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, void* Parameter);
  // Stores the process function's results.
  int32_t (*Ergebnisse)(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, const void* Ergebnis, uint32_t Wort);
};

// The record handed to every class and user function. For a class reference
// Instanz and Schluessel are the class's offered instance and key. Built whole:
// all fields zero, then filled from the tables.
struct ZccBlockReferenz {
  int8_t Gruppe;
  int8_t Klasse;      // class number within the group
  int8_t Objekt;      // object number within the group
  int8_t Instanz;
  int8_t Schluessel;  // a search with a negative key ignores it
  uint8_t Flags;
  const ZccBlockKlassenBeschreibung* Beschreibung;  // override, normally null
  const BenutzerFunktionen* Funktionen;             // override, normally null
  uint32_t Reserve[3];
};

struct ZccBlockGruppe {
  uint8_t ErsteKlasse;         // class index of the group's class 1
  int8_t AnzahlKlassen;
  uint8_t ErstesObjekt;        // object index of the group's object 1
  int8_t AnzahlObjekte;
  int8_t ErstesFreiesObjekt;   // position in the group from 0, -1 = none; worked out by every update
};

struct ZccBlockKlasse {
  int8_t Gruppe;               // 0 = class not defined
  int8_t MaxInstanzen;
  const ZccBlockKlassenBeschreibung* Beschreibung;
  int8_t Prioritaet;
  uint16_t Intervall;          // ms
  int8_t BenutzerPrioritaet;
  const BenutzerFunktionen* Funktionen;
  uint8_t AnzahlObjekte;
  uint8_t AngebotInstanz;      // instance a new object would get, 0 = none
  uint8_t AngebotSchluessel;
};

struct ZccBlockObjekt {
  int8_t Gruppe;               // 0 = free entry
  int8_t Klasse;               // class number within the group
  int8_t Instanz;
  uint8_t Schluessel;
  uint8_t Flags;
  int8_t BenutzerPrioritaet;
};

struct ZccBlockTabellen {
  uint8_t AnzahlKlassen;       // classes given out to groups so far
  uint8_t AnzahlObjekte;       // objects given out to groups so far
  ZccBlockGruppe Gruppe[ZCC_MAX_BLOCKGRUPPEN];
  ZccBlockKlasse Klasse[ZCC_MAX_BLOCKKLASSEN];
  ZccBlockObjekt Objekt[ZCC_MAX_BLOCKOBJEKTE];
  uint8_t AktuellesObjekt;     // object index + 1 whose IO is being defined, 0 = none
};
