// Records of the actuator network: actuator types with their regulation,
// actuator functions, and the connections between them that carry requests.
#pragma once

#include <cstdint>

struct ZccUmgebung;

constexpr int ZCC_ANZAHL_AKTORTYPEN = 5;
constexpr int ZCC_MAX_AKTORFUNKTIONEN = 60;
constexpr int ZCC_MAX_AKTORVERBINDUNGEN = 100;

// A function as its regulation and callbacks see it: the function id and a
// channel (-1 = the function itself).
struct ZccAktorFunktionsSchluessel {
  uint16_t FunktionsId;
  int8_t Kanal;
};

// Regulation of one actuator type.
struct ZccAktorRegelungsFunktionen {
  void (*Regeln)(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion);
  // Non-zero when the event was handled.
  int32_t (*Ereignis)(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion, uint8_t Ereignis);
};

// What the application lets a relay or output regulation do.
struct ZccAktorGrenzen {
  uint8_t Slot;         // relay 1..46 or output 1..4, 0 = none
  int32_t Minimum;      // default 100
  int32_t Maximum;      // default 100
  uint8_t Invertieren;  // default 0
};

// The application's callbacks of one actuator function; any slot may be null.
struct ZccAktorFunktionsCallbacks {
  uint32_t (*Beginn)(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion);
  void (*Grenzen)(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion, ZccAktorGrenzen* Grenzen);
  void (*Ende)(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion, ZccAktorGrenzen* Grenzen, uint32_t Wort);
};

// Flag of an actuator function: it must be regulated in the next pass.
constexpr uint8_t ZCC_AKTOR_REGELN = 0x08;

struct ZccAktorFunktion {
  uint8_t Typ;
  uint16_t Id;  // 0 = free entry
  const ZccAktorFunktionsCallbacks* Callbacks;
  uint32_t BenutzerDaten;
  uint8_t Flags;
};

struct ZccAktorTabellen {
  const ZccAktorRegelungsFunktionen* Typ[ZCC_ANZAHL_AKTORTYPEN];  // null = type not defined
  uint8_t Anzahl;
  ZccAktorFunktion Funktion[ZCC_MAX_AKTORFUNKTIONEN];
  // Dependency depth of each connection while sorting; wide enough for sums
  // over long chains, saturated rather than wrapped.
  int32_t Tiefe[ZCC_MAX_AKTORVERBINDUNGEN];
};

// State bits of a connection.
enum : uint8_t {
  ZCC_VERBINDUNG_FREI = 0,
  ZCC_VERBINDUNG_GUELTIG = 1,
  ZCC_VERBINDUNG_NEU = 2,          // valid, and survives the next sweep
  ZCC_VERBINDUNG_ZUSTANDSMASKE = 0x03,
  ZCC_VERBINDUNG_GESETZT = 0x04,   // request set since the last sweep
  ZCC_VERBINDUNG_GEAENDERT = 0x08, // request changed since its target was regulated
};

struct ZccAktorVerbindung {
  uint8_t Zustand;
  uint16_t QuellId;
  uint8_t QuellKanal;
  uint16_t ZielId;
  uint8_t ZielKanal;
  int8_t Prioritaet;
  int32_t Wert;
  uint16_t Taktzeit1;
  uint16_t Taktzeit2;
};

// The connection table, kept at the start of the run-time data area.
struct ZccAktorVerbindungen {
  ZccAktorVerbindung Verbindung[ZCC_MAX_AKTORVERBINDUNGEN];
  uint32_t Sortiert;  // 0 = the processing order must be worked out again
  uint8_t Reihenfolge[ZCC_MAX_AKTORVERBINDUNGEN];
};
