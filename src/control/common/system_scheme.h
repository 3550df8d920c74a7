// The system scheme: the numbered layout of collector fields, stores and
// pumps that Solar_SystemId selects (decimal AABBCC: AA collector fields,
// BB stores, CC the variant), set up as block group 1 at the end of the
// relay and output set-up.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

// A row of the scheme table: the schemes offered for choice.
struct SchemaEintrag {
  uint8_t AA, BB, CC;
  uint8_t Byte3, Byte4;   // read by the menus
  uint8_t AusgangsMaske;  // outputs the scheme takes when chosen
  uint8_t Byte6;
  uint8_t Null;
};
constexpr int32_t SCHEMA_ZEILEN = 28;
const SchemaEintrag* Schema_GetTabelle();

// A scheme of the set-up's list (48 codes, a superset of the table).
constexpr int32_t SCHEMA_MAX_RELAIS = 8;
constexpr int32_t SCHEMA_MAX_PAARE = 5;
struct SchemaListenEintrag {
  uint16_t Code;                                   // AA * 100 + BB * 10 + CC
  uint8_t Parallel;                                // parallel loading of stores possible
  uint8_t PumpenFunktion;                          // 2, 4 or 6
  uint16_t Relais[SCHEMA_MAX_RELAIS];              // function ids of relay slots 1.. (0 ends)
  uint8_t Paare[SCHEMA_MAX_PAARE][2];              // relay-output pairs applied on choice (output 0: none)
};
constexpr int32_t SCHEMA_CODES = 48;
const SchemaListenEintrag* Schema_GetListe();
// The list entry of a code; null when the list has none.
const SchemaListenEintrag* Schema_FindeCode(int32_t Code);

void Schema_SplitNumber(uint32_t Nummer, int32_t* AA, int32_t* BB, int32_t* CC);
// The row with exactly these digits (the last match), or null.
const SchemaEintrag* Schema_FindRow(int32_t AA, int32_t BB, int32_t CC);
// The best row for the given digits, -1 standing for any.
const SchemaEintrag* Schema_FindBestRow(int32_t AA, int32_t BB, int32_t CC);
// Bytes 3 and 4 of the row of a full scheme number (0 and 0 when none).
void Schema_GetRowFields(uint32_t Nummer, int32_t* Byte3, int32_t* Byte4);
// AABB00 + the highest variant of AA and BB (0 when none), also through
// *Variante.
uint32_t Schema_GetLastVariant(uint32_t Nummer, uint32_t* Variante);

// The record of scheme relay slot n (1..10): the function id of its relay
// and its actuator record; slot 1's for any other n.
struct SchemaRelaisSlot {
  uint16_t Funktion;
  int8_t Nr;
};
SchemaRelaisSlot Schema_GetRelaisSlot(int32_t N);

// The sensor slot of collector field 1..3 or store 1..5 in a scheme with
// BB stores.
int32_t Schema_KollektorSensor(int32_t Feld);
int32_t Schema_SpeicherSensor(int32_t Speicher, int32_t Kollektorfelder);

// The scheme set-up of a run with the given number: sensors of the collector
// fields and stores, the scheme's actuator records on relays 1.., the flow
// and return sensors, and the scheme's figures in the environment. A number
// whose code the list lacks is reported and set up as code 1 (no solar
// circuit).
void Schema_BaueSolarsystem(ZccUmgebung* Umgebung, uint32_t Nummer);
void Schema_Einrichten(ZccUmgebung* Umgebung, uint32_t Systemcode);
// The updater of group 1: the names of the collector fields and stores and
// the parallel-loading flag from the scheme the run set up.
Zvm_Error Solar_AktualisiereModul(ZccUmgebung* Umgebung);

// Choosing a new scheme (on the user interface's working copy): the old
// scheme's records are released, the new scheme is set up, the solar
// settings return to their defaults, records of other functions on relays or
// outputs the new scheme takes lose their slot (keeping their function), the
// number is stored, the scheme's relay-output pairs and the edition's preset
// of the scheme are applied, and the configuration is run again.
void Schema_ApplySystemId(ZccUmgebung* Umgebung, uint32_t Nummer);
// A pair of the scheme: the record's output, and the relay switching and the
// output speed-controlled (output 0: the relay alone).
void Schema_VerbindeAktorMitAusgang(int32_t Relais, int32_t Ausgang, int32_t Aktor);
