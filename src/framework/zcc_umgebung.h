// The controller framework's environment: the one record that holds the slot
// registry, the block tables and the actuator tables, the application's
// callback table through which the framework reaches the hardware, and the
// framework's error codes and error reporter.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "framework/zcc_aktoren_data.h"
#include "framework/zcc_bloecke_data.h"
#include "framework/zcc_io_data.h"

struct ZccUmgebung;

// Framework error codes; their names are the error-name strings passed to the
// error callback. -16376 and -16372 are not used.
enum : Zvm_Error {
  ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS = -16383,
  ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR = -16382,
  ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR = -16381,
  ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENPRIORITAET = -16380,
  ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR = -16379,
  ZCC_FEHLER_UNGUELTIGEBLOCKINSTANZNR = -16378,
  ZCC_FEHLER_UNGUELTIGERBLOCKKONTEXT = -16377,
  ZCC_FEHLER_UNGUELTIGERAKTORTYP = -16375,
  ZCC_FEHLER_UNGUELTIGERAKTORREGELUNGSFUNKTIONEN = -16374,
  ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSID = -16373,
  ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSINDEX = -16371,
  ZCC_FEHLER_UNGUELTIGERAKTORFUNKTION = -16370,
};

// The application's table of eight operations. A null table or slot makes the
// framework use the fallback noted at each slot.
struct ZccUmgebungCallbacks {
  // Sensor slot 1..78 read with one capability bit. Fallback: value 9999, status 8.
  uint8_t (*SensorLesen)(ZccUmgebung* Umgebung, uint8_t Sensor, uint16_t Faehigkeit, int32_t* Wert);
  // Relay slot 1..46 request (values in %). Fallback: status 1.
  uint8_t (*RelaisSetzen)(ZccUmgebung* Umgebung, uint8_t Relais, int32_t Wert1, uint16_t Taktzeit1, int32_t Wert2,
                          uint16_t Taktzeit2);
  // Current value (%) and status of a relay. Fallback: value 0, status 1.
  int32_t (*RelaisStatus)(ZccUmgebung* Umgebung, uint8_t Relais, uint8_t* Status);
  // The relay takes over the request of the relay it follows. Fallback: status 1.
  uint8_t (*RelaisKopieren)(ZccUmgebung* Umgebung, uint8_t Relais, uint8_t FolgeRelais);
  // The relay's request is cleared. Fallback: nothing.
  void (*RelaisZuruecksetzen)(ZccUmgebung* Umgebung, uint8_t Relais);
  // Signal output 1..4 request. Fallback: status 1.
  uint8_t (*AusgangSetzen)(ZccUmgebung* Umgebung, uint8_t Ausgang, int32_t Wert1, uint16_t Taktzeit1, int32_t Wert2,
                           uint16_t Taktzeit2);
  // Current value and status of a signal output. Fallback: value 0, status 1.
  int32_t (*AusgangStatus)(ZccUmgebung* Umgebung, uint8_t Ausgang, uint8_t* Status);
  // A framework error. Fallback: nothing.
  void (*Fehler)(ZccUmgebung* Umgebung, const char* Funktion, const char* Pfad, uint32_t Zeile, const char* FehlerName,
                 int32_t FehlerCode, int32_t Wert);
};

// The run-time data area lent to the environment by the application. The
// framework keeps its actuator connections at the start; the application puts
// its own run-time records behind them (a record of its own whose first member
// is this one).
struct ZccLaufzeitDaten {
  ZccAktorVerbindungen Aktoren;
};

// Fields the application keeps in the environment, so that a copy of the
// environment carries them along: which relays and outputs a stretch of the
// configuration took (bit n-1 = relay or output n), the system scheme it ran
// with, and flags the solar classes collect in every pass.
struct ZccAnwendungsFelder {
  uint16_t RelaisBelegtNachEinrichtung;
  uint16_t RelaisBelegtNachGruppe2;
  uint16_t RelaisBelegtNachGruppe7;
  uint16_t AusgaengeBelegtNachEinrichtung;
  uint16_t AusgaengeBelegtNachGruppe2;
  uint16_t AusgaengeBelegtNachGruppe7;
  uint16_t Systemcode;
  uint8_t Kollektorfelder;
  uint8_t Speicher;
  uint8_t ParallelLadung;
  uint8_t PumpenFunktion;
  uint8_t GesammelteFlags[12];
};

// Units of the framework's callers (ZccUmgebung::Einheit).
constexpr uint32_t ZCC_EINHEIT_FAHRENHEIT = 1;

// The environment. Plain data: it owns nothing and may be copied byte for byte
// (the user interface works on such a copy, with the callback table cleared).
struct ZccUmgebung {
  const ZccUmgebungCallbacks* Callbacks;  // null in the user interface's copy
  uint32_t Einheit;                       // 1: temperatures in 0.1 degF, else 0.1 degC
  uint32_t Schritt;                       // added to the block classes' time counters per pass
  uint32_t DatumZeit;                     // seconds of the system's date-time
  uint16_t Tageszeit;                     // minutes of the day
  int8_t DatumLevel;                      // how far the date can be trusted (the clock's status)
  int32_t LetzterFehler;                  // last code given to Zcc_MeldeFehler
  ZccSensorRegister Sensoren;
  ZccRelaisRegister Relais;
  ZccAusgangRegister Ausgaenge;
  ZccBlockTabellen Bloecke;
  ZccAktorTabellen Aktoren;
  ZccAnwendungsFelder Anwendung;
  ZccLaufzeitDaten* LaufzeitDaten;  // lent by the application, never allocated here
};

// Clears the environment and sets the step word to 1; with Behalten non-zero
// the callback table and the run-time data area survive. Returns 0.
Zvm_Error Zcc_InitialisiereUmgebung(ZccUmgebung* Umgebung, uint32_t Behalten);
void Zcc_SetUmgebungCallbacks(ZccUmgebung* Umgebung, const ZccUmgebungCallbacks* Callbacks);
void Zcc_SetLaufzeitDaten(ZccUmgebung* Umgebung, ZccLaufzeitDaten* Daten);
ZccLaufzeitDaten* Zcc_GetLaufzeitDaten(const ZccUmgebung* Umgebung);
int32_t Zcc_HatLaufzeitDaten(const ZccUmgebung* Umgebung);

// Stores the code as the last error and hands all seven arguments to the
// application's error slot. Returns the code, so that callers can pass it up.
Zvm_Error Zcc_MeldeFehler(ZccUmgebung* Umgebung, const char* Funktion, const char* Pfad, uint32_t Zeile,
                          const char* FehlerName, int32_t FehlerCode, int32_t Wert);

// Reports an error with the line of the check and the name of its code;
// Funktion is the operation that failed, Pfad the source path reported with
// it.
#define ZCC_MELDE(Umgebung, Funktion, Pfad, Code, Wert) \
  Zcc_MeldeFehler((Umgebung), (Funktion), (Pfad), __LINE__, #Code, (Code), static_cast<int32_t>(Wert))

// A ready error slot for the application's table: prints each framework error
// as one line through the host's print, so that a refused definition is seen.
// Repeats are held back: the same error (function, line, code, value) again
// within an hour of the environment's date-time, and anything beyond eight
// lines in one minute; the next line that goes out tells how many were held
// back.
void Zcc_FehlerAusgeben(ZccUmgebung* Umgebung, const char* Funktion, const char* Pfad, uint32_t Zeile,
                        const char* FehlerName, int32_t FehlerCode, int32_t Wert);
