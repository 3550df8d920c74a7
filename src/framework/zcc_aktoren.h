// Actuator types, actuator functions and the connections between them: block
// objects post requests on a function's inputs, each function's regulation
// picks the winning request and drives its outputs, the last functions of the
// network a relay or a signal output.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"

// Function ids: function number in the low byte, index in the high byte.
constexpr uint16_t Zcc_BildeAktorFunktionsId(uint8_t Nr, uint8_t Index) {
  return static_cast<uint16_t>(Index << 8 | Nr);
}
constexpr uint8_t Zcc_GetAktorFunktionsNr(uint16_t Id) { return static_cast<uint8_t>(Id & 0xFF); }
constexpr uint8_t Zcc_GetAktorFunktionsIndex(uint16_t Id) { return static_cast<uint8_t>(Id >> 8); }

// Priority of a request on an actuator function: 0 = no request, the smallest
// other one wins; class 1 (10..19) forces the actuator off.
constexpr int32_t Zcc_GetPrioritaetsKlasse(int32_t Prioritaet) { return Prioritaet / 10; }
constexpr int8_t ZCC_STANDARD_PRIORITAET = 75;

// The application's types 1..4 use the framework's regulations.
enum : uint8_t {
  ZCC_AKTORTYP_SCHALTER = 1,
  ZCC_AKTORTYP_RELAIS = 2,
  ZCC_AKTORTYP_AUSGANG = 3,
  ZCC_AKTORTYP_ZWEIKANAL = 4,
};
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenSchalter();
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenRelais();
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenAusgang();
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenZweikanal();

Zvm_Error Zcc_DefiniereAktorTyp(ZccUmgebung* Umgebung, int32_t Typ, const ZccAktorRegelungsFunktionen* Tabelle);
// Defines a function with its default input (source 0, channel 0 into its
// channel 1). Returns its id, 0 when refused.
uint16_t Zcc_DefiniereAktor(ZccUmgebung* Umgebung, int32_t Typ, uint8_t Nr, uint8_t Index,
                            const ZccAktorFunktionsCallbacks* Callbacks);
Zvm_Error Zcc_SetBenutzerDatenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint32_t Daten);
uint32_t Zcc_GetBenutzerDatenByAktorFunktion(const ZccUmgebung* Umgebung, uint16_t Id);

// Makes a connection, or marks an existing one with this key as renewed (it
// survives the next sweep).
Zvm_Error Zcc_VerbindeAktoren(ZccUmgebung* Umgebung, uint16_t QuellId, uint8_t QuellKanal, uint16_t ZielId,
                              uint8_t ZielKanal);
// The configuration sweep: requests not repeated since the last sweep lapse,
// connections neither renewed nor revived since then are freed.
Zvm_Error Zcc_InvalidiereAktoren(ZccUmgebung* Umgebung);
Zvm_Error Zcc_BelebeAktorVerbindung(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal);

// Posting requests on the connections into (Eingang) or fed by (Ausgang) a
// function's channel.
struct ZccAktorVerbindungsSchluessel {
  uint16_t QuellId;
  uint8_t QuellKanal;
  uint16_t ZielId;
  uint8_t ZielKanal;
};
Zvm_Error Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                          int8_t Prioritaet, int32_t Wert, uint16_t Taktzeit1,
                                                          uint16_t Taktzeit2);
Zvm_Error Zcc_SetEingangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t Prioritaet,
                                             int32_t Wert);
Zvm_Error Zcc_SetStandardEingangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int32_t Wert);
Zvm_Error Zcc_SetAusgangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                          int8_t Prioritaet, int32_t Wert, uint16_t Taktzeit1,
                                                          uint16_t Taktzeit2);
Zvm_Error Zcc_SetAusgangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t Prioritaet,
                                             int32_t Wert);
Zvm_Error Zcc_SetEingangsWertUndTaktzeitenByVerbindung(ZccUmgebung* Umgebung, ZccAktorVerbindungsSchluessel Schluessel,
                                                       int8_t Prioritaet, int32_t Wert, uint16_t Taktzeit1,
                                                       uint16_t Taktzeit2);

// The winning request into a function's channel (0 = all channels): non-zero
// when there is one; else everything 0. Outputs may be null.
int32_t Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                        int8_t* Prioritaet, int32_t* Wert, uint16_t* Taktzeit1,
                                                        uint16_t* Taktzeit2);
int32_t Zcc_GetEingangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t* Prioritaet,
                                           int32_t* Wert);
// The request on the first connection fed by a function's channel (0 = any):
// 1, or 0 with zeroes.
int32_t Zcc_GetAusgangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                        int8_t* Prioritaet, int32_t* Wert, uint16_t* Taktzeit1,
                                                        uint16_t* Taktzeit2);
int32_t Zcc_GetAusgangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t* Prioritaet,
                                           int32_t* Wert);

using ZccAktorAnforderungRueckruf = void (*)(ZccUmgebung* Umgebung, int8_t Prioritaet, int32_t Wert,
                                             uint16_t Taktzeit1, uint16_t Taktzeit2, void* Kontext);
// Calls back for each connection into / fed by the channel (0 = all); returns
// the number of calls.
int32_t Zcc_IteriereEingangsVerbindungen(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                         ZccAktorAnforderungRueckruf Rueckruf, void* Kontext);
int32_t Zcc_IteriereAusgangsVerbindungen(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                         ZccAktorAnforderungRueckruf Rueckruf, void* Kontext);

// Works out the processing order (by dependency depth) when it is stale.
Zvm_Error Zcc_SortiereAktorVerbindungen(ZccUmgebung* Umgebung);
// Regulates every function whose inputs changed, in dependency order, so a
// change runs through the whole network in one pass. Returns the number of
// regulations run.
int32_t Zcc_VerarbeiteAktoren(ZccUmgebung* Umgebung);
// Hands an event to every defined function's type; returns how many handled it.
int32_t Zcc_SendeAktorEreignis(ZccUmgebung* Umgebung, uint8_t Ereignis);
