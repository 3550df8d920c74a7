// The IO slot registry: which sensor inputs, relays and signal outputs exist,
// their manual modes and minimum values, and the links block objects make to
// them; reads and writes through the application's callbacks; and the pure
// helpers the block classes share (unit conversion, percent, division with
// hysteresis, interpolation, weekday masks).
#pragma once

#include <cstdint>

#include "framework/zcc_aktoren.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"

// Definition. The hardware set-up calls these with its own constants, so a
// bad slot or device, or a second definition, is a fatal stop.
void Zcc_DefiniereSensor(ZccUmgebung* Umgebung, int32_t Sensor, uint8_t Geraet, uint16_t Maske);
void Zcc_DefiniereRelais(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Geraet);
void Zcc_DefiniereAusgang(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Geraet, uint8_t Typ);

// Per slot. The device getters, the mask getter and the relay's linkable
// getter give 0 for a bad slot; the others stop on one.
uint8_t Zcc_GetSensorGeraetNr(const ZccUmgebung* Umgebung, int32_t Sensor);
uint16_t Zcc_GetSensorTypMaske(const ZccUmgebung* Umgebung, int32_t Sensor);
uint8_t Zcc_GetRelaisGeraetNr(const ZccUmgebung* Umgebung, int32_t Relais);
uint8_t Zcc_GetRelaisMehrfachBelegbar(const ZccUmgebung* Umgebung, int32_t Relais);
void Zcc_SetRelaisMehrfachBelegbar(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Mehrfach);
uint8_t Zcc_GetRelaisMinimalWert(const ZccUmgebung* Umgebung, int32_t Relais);
void Zcc_SetRelaisMinimalWert(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Minimum);
uint8_t Zcc_GetRelaisBetriebsart(const ZccUmgebung* Umgebung, int32_t Relais);
void Zcc_SetRelaisBetriebsart(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Betriebsart);
uint8_t Zcc_GetAusgangGeraetNr(const ZccUmgebung* Umgebung, int32_t Ausgang);
uint8_t Zcc_GetAusgangMehrfachBelegbar(const ZccUmgebung* Umgebung, int32_t Ausgang);
void Zcc_SetAusgangMehrfachBelegbar(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Mehrfach);
uint16_t Zcc_GetAusgangMinimalWert(const ZccUmgebung* Umgebung, int32_t Ausgang);
void Zcc_SetAusgangMinimalWert(ZccUmgebung* Umgebung, int32_t Ausgang, uint16_t Minimum);
uint8_t Zcc_GetAusgangBetriebsart(const ZccUmgebung* Umgebung, int32_t Ausgang);
void Zcc_SetAusgangBetriebsart(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Betriebsart);
uint8_t Zcc_GetAnzahlSensoren(const ZccUmgebung* Umgebung);
uint8_t Zcc_GetAnzahlRelais(const ZccUmgebung* Umgebung);
uint8_t Zcc_GetAnzahlAusgaenge(const ZccUmgebung* Umgebung);

// Links, made while a block object defines its IO. The slot comes from the
// settings, so a slot out of range, a capability the sensor lacks or a full
// link table refuses the link and reports it (0 is returned); function number
// 0 is a fatal stop. Returns the link id (index << 8 | number).
uint16_t Zcc_VerbindeSensor(ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Faehigkeit, uint8_t FunktionsNr,
                            uint8_t Index);
uint16_t Zcc_VerbindeRelais(ZccUmgebung* Umgebung, int32_t Relais, uint8_t FunktionsNr, uint8_t Index);
uint16_t Zcc_VerbindeAusgang(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t FunktionsNr, uint8_t Index);

// Finding links (the first made wins).
int32_t Zcc_FindeSensorVerbindung(const ZccUmgebung* Umgebung, uint16_t VerbindungsId, uint8_t* Sensor,
                                  uint16_t* Faehigkeit);
uint8_t Zcc_GetRelaisByVerbindung(const ZccUmgebung* Umgebung, uint16_t VerbindungsId);
uint8_t Zcc_GetAusgangByVerbindung(const ZccUmgebung* Umgebung, uint16_t VerbindungsId);
// The I-th link (from 0) of a slot: 1, or 0 with zeroed outputs. Outputs may be null.
int32_t Zcc_GetSensorVerbindung(const ZccUmgebung* Umgebung, int32_t Sensor, uint16_t* VerbindungsId,
                                uint16_t* Faehigkeit, int32_t I);
int32_t Zcc_GetRelaisVerbindung(const ZccUmgebung* Umgebung, int32_t Relais, uint16_t* VerbindungsId, int32_t I);
int32_t Zcc_GetAusgangVerbindung(const ZccUmgebung* Umgebung, int32_t Ausgang, uint16_t* VerbindungsId, int32_t I);
// The same with the reference of the block object that made the link (zeroed
// when none); for sensors only links of the capability (0 = any) count.
int32_t Zcc_GetSensorVerbindungUndBlockObjekt(const ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Faehigkeit,
                                              uint16_t* VerbindungsId, ZccBlockReferenz* Referenz, int32_t I);
int32_t Zcc_GetRelaisVerbindungUndBlockObjekt(const ZccUmgebung* Umgebung, int32_t Relais, uint16_t* VerbindungsId,
                                              ZccBlockReferenz* Referenz, int32_t I);
int32_t Zcc_GetAusgangVerbindungUndBlockObjekt(const ZccUmgebung* Umgebung, int32_t Ausgang,
                                               uint16_t* VerbindungsId, ZccBlockReferenz* Referenz, int32_t I);
// The function number a link id carries.
inline uint8_t Zcc_GetSensorVerbindungFunktionsNr(uint16_t VerbindungsId) {
  return Zcc_GetAktorFunktionsNr(VerbindungsId);
}
inline uint8_t Zcc_GetRelaisVerbindungFunktionsNr(uint16_t VerbindungsId) {
  return Zcc_GetAktorFunktionsNr(VerbindungsId);
}
inline uint8_t Zcc_GetAusgangVerbindungFunktionsNr(uint16_t VerbindungsId) {
  return Zcc_GetAktorFunktionsNr(VerbindungsId);
}

// Availability: defined, on the device (0 = any), with a bit of the mask
// (sensors; 0 = any), and with NurFrei set also free (no link, or linkable
// more than once).
int32_t Zcc_IstSensorVerfuegbar(const ZccUmgebung* Umgebung, int32_t Sensor, uint8_t Geraet, uint16_t Maske,
                                int32_t NurFrei);
int32_t Zcc_IstRelaisVerfuegbar(const ZccUmgebung* Umgebung, int32_t Relais, uint8_t Geraet, int32_t NurFrei);
int32_t Zcc_IstAusgangVerfuegbar(const ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Geraet, int32_t NurFrei);
int32_t Zcc_ZaehleVerfuegbareSensoren(const ZccUmgebung* Umgebung, uint8_t Geraet, uint16_t Maske, int32_t NurFrei);
int32_t Zcc_ZaehleVerfuegbareRelais(const ZccUmgebung* Umgebung, uint8_t Geraet, int32_t NurFrei);
int32_t Zcc_ZaehleVerfuegbareAusgaenge(const ZccUmgebung* Umgebung, uint8_t Geraet, int32_t NurFrei);

// Reading and writing; these never stop, an impossible operation gives its
// status (sensors: 9999 with status 8).
int32_t Zcc_LeseSensor(ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Faehigkeit, uint8_t* Status);
int32_t Zcc_LeseSensorByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, uint8_t* Status);
int32_t Zcc_GetRelaisWertUndStatus(ZccUmgebung* Umgebung, int32_t Relais, uint8_t* Status);
uint8_t Zcc_GetRelaisStatus(ZccUmgebung* Umgebung, int32_t Relais);
int32_t Zcc_IstRelaisAktiv(ZccUmgebung* Umgebung, int32_t Relais);
int32_t Zcc_GetAusgangWertUndStatus(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t* Status);
uint8_t Zcc_GetAusgangStatus(ZccUmgebung* Umgebung, int32_t Ausgang);
int32_t Zcc_IstAusgangAktiv(ZccUmgebung* Umgebung, int32_t Ausgang);
uint8_t Zcc_SetRelaisWertUndTaktzeiten(ZccUmgebung* Umgebung, int32_t Relais, int32_t Wert1, uint16_t Taktzeit1,
                                       int32_t Wert2, uint16_t Taktzeit2);
uint8_t Zcc_SetRelaisWert(ZccUmgebung* Umgebung, int32_t Relais, int32_t Wert);
uint8_t Zcc_SetRelaisWertUndTaktzeitenByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int32_t Wert1,
                                                   uint16_t Taktzeit1, int32_t Wert2, uint16_t Taktzeit2);
uint8_t Zcc_SetRelaisWertByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int32_t Wert);
uint8_t Zcc_KopiereRelaisAnforderung(ZccUmgebung* Umgebung, int32_t Relais, int32_t FolgeRelais);
uint8_t Zcc_KopiereRelaisAnforderungByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int32_t FolgeRelais);
void Zcc_LoescheRelaisAnforderung(ZccUmgebung* Umgebung, int32_t Relais);
uint8_t Zcc_SetAusgangWertUndTaktzeiten(ZccUmgebung* Umgebung, int32_t Ausgang, int16_t Wert1, uint16_t Taktzeit1,
                                        int16_t Wert2, uint16_t Taktzeit2);
uint8_t Zcc_SetAusgangWert(ZccUmgebung* Umgebung, int32_t Ausgang, int16_t Wert);
uint8_t Zcc_SetAusgangWertUndTaktzeitenByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int16_t Wert1,
                                                    uint16_t Taktzeit1, int16_t Wert2, uint16_t Taktzeit2);
uint8_t Zcc_SetAusgangWertByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int16_t Wert);

// Pure helpers. Temperatures in 0.1 units; values outside -7999..7999 (the
// fault markers among them) pass unchanged.
int16_t Zcc_CelsiusNachFahrenheit(int16_t Wert);
int16_t Zcc_FahrenheitNachCelsius(int16_t Wert);
// Between the environment's unit and Celsius (only a Fahrenheit unit converts).
int16_t Zcc_EinheitNachCelsius(const ZccUmgebung* Umgebung, int16_t Wert);
int16_t Zcc_CelsiusNachEinheit(const ZccUmgebung* Umgebung, int16_t Wert);
// A * 100 / B within 0..100; 0 for B = 0.
int32_t Zcc_BerechneProzent(int32_t A, int32_t B);
uint32_t Zcc_GetNiedrigstesBit(uint32_t Maske);
// Bit (weekday) of the mask for a time in seconds since the epoch (a Monday).
int32_t Zcc_IstWochentagInMaske(uint32_t Zeit, uint32_t Maske);
int32_t Zcc_IstWochentagInMaskeDatum(const uint32_t* DatumZeit, uint32_t Maske);
// A / B in tenths, moving up by a tenth only once the exact quotient reaches
// it; Vorher holds the last result. 0 for B <= 0.
int32_t Zcc_DividiereMitHysterese(int32_t A, int32_t B, int32_t* Vorher);
// A / B + 1 in whole units with the same hysteresis.
int32_t Zcc_DividiereAufrundendMitHysterese(int32_t A, int32_t B, int32_t* Vorher);
// The line through (X0, Y0) and (X1, Y1) at X, kept between Y0 and Y1 unless
// Unbegrenzt; NaN for X0 = X1.
float Zcc_InterpoliereLinear(float X0, float Y0, float X1, float Y1, float X, int32_t Unbegrenzt);

// A configuration-record visitor that keeps the first 32-bit word (little
// endian) of a payload of at least 4 bytes; Ergebnis is a ZccU32Eintrag.
struct ZccU32Eintrag {
  uint32_t Wert;
  uint32_t Gefunden;
};
int32_t Zcc_LeseU32Eintrag(int16_t Untertyp, const uint8_t* Nutzdaten, int32_t Laenge, void* Ergebnis);
