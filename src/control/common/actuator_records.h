// The routines through which block classes configure themselves: setters
// that report what they change, the 100 actuator records that bind a
// function to a relay and/or a signal output, sensor and relay linking with
// their option checks, the selection tests the menus offer slots by, the
// fixed device and capability tables of the slots, and small conversions.
//
// Nothing here fails: a missing record, a slot out of range or a full table
// gives 0 (100 for Aktoren_GetMinDrehzahl) and writes nothing. Slot numbers
// come from the settings and are checked before they reach the framework.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"
#include "values/value_table.h"

// ---- Setters. Each writes only when the value differs and reports the
// change (not quiet, so that it is saved); 1 when written.
int32_t App_SetzeByte(uint8_t* Feld, int32_t Wert);
int32_t App_SetzeWort(uint16_t* Feld, int32_t Wert);
// The same for a value by id (any width); Leise: refresh the RAM image only.
int32_t App_SetzeWert(ValueId Id, int32_t Wert, int32_t Leise);
// Copies the range from the default image of settings block 1 and reports
// it; a range outside that block is left alone.
void App_SetzeStandard(void* Feld, uint32_t Laenge, int32_t Leise);
// One value back to where a fresh controller has it: a setting of block 1
// to its default (reported), a volatile value to 0; a bit alone in the
// volatile block, the whole byte of a setting. Other values are left alone.
void App_SetzeWertZurueck(ValueId Id);
void App_SpeichereEinstellungen();
// Marks settings block 1 and/or 2 changed as a whole, quietly: their RAM
// images are refreshed and the bytes go with the next save.
void App_MarkiereBloeckeGeaendert(int32_t Block1, int32_t Block2);
// The application's own settings write lock: nonzero takes (or refreshes)
// it; zero releases it and applies the language of Language to the menus
// again (a settings file or preset read under the lock may have changed it).
void App_SperreEinstellungen(int32_t Sperre);
// 1 while any settings write lock is held.
int32_t App_IstEinstellungenGesperrt();
// The settings block 1 range (start, length).
void App_GetEinstellungsBereich(uint8_t** Anfang, uint32_t* Laenge);
uint32_t App_GetSystemdatum();
// The application's value-changed hook: the controller's reaction first,
// then the device bus's and the memory card's notices; the last result.
int32_t App_WertGeaendert(ValueId Id, const ValueDescriptor* Descriptor, int32_t Wert);

// ---- Function ids: number in the low byte, index in the second.
uint16_t App_BildeFunktionsId(uint8_t Nr, uint8_t Index);
uint8_t App_GetFunktionsNr(uint16_t Id);
uint8_t App_GetFunktionsIndex(uint16_t Id);
uint32_t App_BildeId3(uint8_t A, uint8_t B, uint8_t C);
uint8_t App_GetByte2(uint32_t Id);
// The function id (class, instance) of the object the class would create
// next; 0 when it can create none.
uint16_t App_GetKlassenFunktionsId(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t Klasse);

// A temperature in the environment's unit as both units (0.1 units).
void App_CelsiusUndFahrenheit(const ZccUmgebung* Umgebung, int32_t Wert, int16_t* Celsius, int16_t* Fahrenheit);

// ---- Actuator records 1..100.
int32_t App_GetAnzahlAktoren();
int32_t App_GetAnzahlModule();
// Claims the record of the function (found by its id, else the free record
// with the lowest number): age 0, the relay (and output) written. 0 when no
// record is free.
int32_t Aktoren_BelegeAktor(ZccUmgebung* Umgebung, uint16_t Id, int32_t Relais);
// The same with an output, linked at once when an environment is given; a
// newly taken record sets the speed options of its relay and output.
int32_t Aktoren_BelegeAktorMitAusgang(ZccUmgebung* Umgebung, uint16_t Id, int32_t Relais, int32_t Ausgang);
int32_t Aktoren_BelegeAktorMitRelais(ZccUmgebung* Umgebung, uint16_t Id, int32_t Relais);
// With the preferred relay when it is on the device and free, else the first
// such relay 1..45, else without relay.
int32_t Aktoren_BelegeAktorAufGeraet(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Geraet, int32_t Bevorzugt);
// Renews the record named by *Feld (age 0) and, with Verbinden set, links its
// relay and output; returns its function id. A record without function id,
// or Verbinden 0, is cleared and *Feld set to 0.
uint16_t Aktoren_VerbindeAktor(ZccUmgebung* Umgebung, int32_t Verbinden, int8_t* Feld);
// Frees the record; its relay's and output's settings return to their
// defaults.
void Aktoren_GebeAktorFrei(ZccUmgebung* Umgebung, int32_t Nr);
// Once per run of the start-up machine: a record not claimed again is freed
// in the third run after its last claim.
void Aktoren_AltereAktoren(ZccUmgebung* Umgebung);
int32_t Aktoren_ZaehleFreieAktoren();
// The record 1..60 of the function; 0 when none.
int32_t Aktoren_FindeAktor(uint16_t Id);
int32_t Aktoren_GetMinDrehzahl(int32_t Nr);
void Aktoren_SetMinDrehzahl(int32_t Nr, int32_t Wert);
// The output, else the relay, that the record drives: its speed option,
// manual mode and current value (%); 1, or 0 when it drives none.
int32_t Aktoren_GetAktorZuordnung(int32_t Nr, int32_t* Drehzahl, int32_t* Handbetrieb, int32_t* Wert);
int32_t Aktoren_GetAktorZuordnungKurz(int32_t Nr, int32_t* Wert);
// Writes the id into *Feld and into the function of the record *AktorFeld
// names, each only when it differs.
void Aktoren_SetzeFunktion(uint16_t* Feld, const int8_t* AktorFeld, uint16_t Id);
// Relays available and free on all devices, the virtual ones only with
// MitVirtuell.
int32_t Aktoren_ZaehleFreieRelais(const ZccUmgebung* Umgebung, int32_t MitVirtuell);

// ---- Sensor linking (function number and index of the linking function).
uint16_t Aktoren_VerbindeSensorMitMaske(ZccUmgebung* Umgebung, int32_t Aktiv, int8_t* SensorFeld,
                                        uint16_t Faehigkeit, uint8_t Nr, uint8_t Index);
uint16_t Aktoren_VerbindeSensorWennAktiv(ZccUmgebung* Umgebung, int32_t Aktiv, int8_t* SensorFeld, uint8_t Nr,
                                         uint8_t Index);
uint16_t Aktoren_VerbindeFlussOderSchalter(ZccUmgebung* Umgebung, int32_t Aktiv, int8_t* SensorFeld, uint8_t Nr,
                                           uint8_t Index);
// The activation record of an optional function: switch sensor and mode
// (0 off, 1 on, 2 by the switch input).
struct AppAktivierung {
  int8_t SensorSchalter_Nr;
  uint8_t Modus;
};
void Aktoren_VerbindeAktivierungsSchalter(ZccUmgebung* Umgebung, int32_t Aktiv, AppAktivierung* Aktivierung,
                                          uint16_t* Verbindung);
int32_t Sensoren_VerbindeFreienSensor(ZccUmgebung* Umgebung, uint16_t Faehigkeit, uint8_t Geraet,
                                      int32_t Bevorzugt);
// 6 not present, 9 inactive, 10 active.
int32_t App_GetAktiviertStatus(const ZccUmgebung* Umgebung, int32_t Vorhanden, const AppAktivierung* Aktivierung);

// ---- Selection tests of the menus.
int32_t Sensoren_HatFaehigkeit(const ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Maske);
int32_t Sensoren_IstGeraetVorhanden(const ZccUmgebung* Umgebung, uint8_t Geraet);
int32_t Sensoren_IstGeraetEingangMitFaehigkeit(const ZccUmgebung* Umgebung, uint8_t Geraet, uint16_t Maske);
int32_t Sensoren_IstVolumenstromEingang(const ZccUmgebung* Umgebung, int32_t Sensor);
int32_t Sensoren_IstSchaltEingang(const ZccUmgebung* Umgebung, int32_t Sensor);
// Kind: 0 any real relay, 1 the request relays 41 and 42, 2..4 the virtual
// relays 41/42, 43/44, 45/46, 5 any relay on the device (availability alone).
int32_t Aktoren_IstRelaisWaehlbar(const ZccUmgebung* Umgebung, int32_t Relais, uint8_t Geraet, int32_t Aktuell,
                                  int32_t Art);
int32_t Aktoren_IstRelaisAufGeraetWaehlbar(const ZccUmgebung* Umgebung, uint8_t Geraet, int32_t Aktuell,
                                           int32_t Art);
int32_t Aktoren_IstAusgangWaehlbar(const ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Geraet, int32_t Aktuell,
                                   int32_t Art);

// ---- Fixed tables and lookups.
uint8_t Aktoren_GetRelaisGeraetNr(int32_t Relais);
uint8_t Aktoren_GetAusgangGeraetNr(int32_t Ausgang);
uint8_t Sensoren_GetGeraetNr(int32_t Sensor);
uint16_t Sensoren_GetTypMaske(int32_t Sensor);
// 1 when relay 1..46 can run speed-controlled: never relay 7 and the last
// relay of each module; relays 1 and 4 only where the device variant allows
// it; the others always.
int32_t Aktoren_IstRelaisDrehzahlfaehig(int32_t Relais);
int32_t Aktoren_GetRelaisNrVonWertId(ValueId Id);
int32_t Aktoren_GetAusgangNrVonWertId(ValueId Id);
int32_t Sensoren_GetSensorNrVonWertId(ValueId Id);
// Output references: relay | 0x100, output | 0x200, 0 for neither.
void Aktoren_ZerlegeAusgangsReferenz(int32_t Referenz, int32_t* Relais, int32_t* Ausgang);
void Aktoren_BildeAusgangsReferenz(int32_t Relais, int32_t Ausgang, int32_t* Referenz);
int32_t Sensoren_IstRcBestueckungBit6(int32_t Sensor);
