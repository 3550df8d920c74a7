// What the bindings of the solar optional functions share: the slot of an
// object and its settings, the common steps of the user functions (create,
// delete, the slot's 16-byte memory, the may-create tests), the activation
// status, the solar system's records the classes read, and the table of the
// fifteen classes that the group's definer walks.
#pragma once

#include <cstdint>

#include "control/common/block_binding.h"
#include "control/solar/solar_system.h"
#include "control/solar_opt/solar_opt_group.h"
#include "control/solar_opt/solar_opt_logic.h"
#include "values/named_values.h"

using SolarWfSlot = Solar_WfWert;

struct SolarWfKlasse {
  uint32_t TypId;
  int32_t MaxInstanzen;  // 0: collector fields in use, -1: stores in use, else the number
  const ZccBlockKlassenBeschreibung* Beschreibung;
  const BenutzerFunktionen* Funktionen;
};
// One per class, in the class files.
extern const SolarWfKlasse SolarWf_KlasseRoehrenkollektor, SolarWf_KlasseBypass, SolarWf_KlasseCsBypass,
    SolarWf_KlasseZieltemperatur, SolarWf_KlasseFrostschutz, SolarWf_KlasseNhUnterdrueckung,
    SolarWf_KlasseParallelrelais, SolarWf_KlasseBereitschaft, SolarWf_KlasseExtWT, SolarWf_KlasseDrainback,
    SolarWf_KlasseZwillingspumpe, SolarWf_KlasseUeberwaerme, SolarWf_KlasseVolumenstrom, SolarWf_KlasseDruck,
    SolarWf_KlasseAnstiegsfunktion;

// The slot (object number) and instance of a reference, 0 for none.
int32_t SolarWf_Slot(const ZccBlockReferenz* R);
int32_t SolarWf_Instanz(const ZccBlockReferenz* R);
int32_t SolarWf_Lies(int32_t Slot, SolarWfSlot M);
// Enabled: the activation status of the record at Modus's id (Aktiviert_
// SensorSchalter_Nr lies one id before) is 10.
bool SolarWf_Aktiviert(const ZccUmgebung* U, ValueId SensorSchalterNr);
AppAktivierung* SolarWf_Aktivierung(ValueId SensorSchalterNr);

// Collector fields and stores in use (masks), and each class's mask of those
// its objects serve, rebuilt by their define-IO steps.
uint8_t SolarWf_FelderInGebrauch(const ZccUmgebung* U);
uint8_t SolarWf_SpeicherInGebrauch(const ZccUmgebung* U);
uint8_t SolarWf_KlassenMaske(const ZccUmgebung* U, int32_t Klasse);
void SolarWf_MerkeMaske(ZccUmgebung* U, int32_t Klasse, uint8_t Maske);
// The may-create tests: a collector field (store) in use that no object of
// the class serves yet; a relay free on the devices (virtual ones aside).
bool SolarWf_FreierKollektor(const ZccUmgebung* U, int32_t Klasse);
bool SolarWf_FreierSpeicher(const ZccUmgebung* U, int32_t Klasse);
bool SolarWf_FreiesRelais(const ZccUmgebung* U);
uint8_t SolarWf_FreieKollektoren(const ZccUmgebung* U, int32_t Klasse);
uint8_t SolarWf_FreieSpeicher(const ZccUmgebung* U, int32_t Klasse);

// Create (common part): the slot reset, marked new, its class and instance,
// activated. Delete: the slot reset.
void SolarWf_ErzeugeSlot(const ZccBlockReferenz* R);
void SolarWf_LoescheSlot(ZccUmgebung* U, const ZccBlockReferenz* R);
// A class record (the ids after its root, Anzahl of them) back to its
// defaults, its run-time values zeroed.
void SolarWf_SetzeBereichZurueck(ValueId Wurzel, int32_t Anzahl);
// A new relay function (Nr, Instanz) in the slot's Relais1 with a relay
// proposed on the controller; the function id.
uint16_t SolarWf_BelegeRelais(ZccUmgebung* U, int32_t Slot, uint8_t Nr, int32_t Instanz);
// The slot's relay record kept and linked (define IO).
void SolarWf_VerbindeRelais(ZccUmgebung* U, int32_t Slot, uint8_t Nr, int32_t Instanz);

// The 16-byte memory of a slot-class object, zeroed when another function
// takes the slot; null without a run-time data area.
void* SolarWf_SlotDaten(ZccUmgebung* U, const ZccBlockReferenz* R);
// The user-function slot 4 of the slot classes.
void* SolarWf_ObjektDaten(ZccUmgebung* U, const ZccBlockReferenz* R);

// The solar system's records (null while the environment has no run-time
// data area) and the readings through their link ids.
const SolarLaufzeitTabelle* SolarWf_Tabelle(const ZccUmgebung* U);
SensorReading SolarWf_Kollektor(ZccUmgebung* U, int32_t Feld);
SensorReading SolarWf_Speicher(ZccUmgebung* U, int32_t Speicher);
void SolarWf_LiesKollektoren(ZccUmgebung* U, SensorReading (&Werte)[SOLAR_WF_FELDER]);
void SolarWf_LiesSpeicher(ZccUmgebung* U, SensorReading (&Werte)[SOLAR_WF_SPEICHER]);
// The table to publish a class record in (null without a run-time data area).
SolarLaufzeitTabelle* SolarWf_Veroeffentlichung(const ZccUmgebung* U);
// The stores the sun loads now (the loading logic's aggregate loading mask).
uint8_t SolarWf_Geladen(const ZccUmgebung* U);

// The common write-back: the slot's Status and Status_Anzeige (0 while
// enabled, else 6).
void SolarWf_SchreibeStatus(const ZccBlockReferenz* R, int32_t Status);

// The resets of the class files' records (the group's test reset calls them).
void SolarWfKollektor_ResetForTest();
void SolarWfKreis_ResetForTest();
void SolarWfSpeicher_ResetForTest();
void SolarWfBereitschaft_ResetForTest();
void SolarWfTauscher_ResetForTest();

template <uint32_t Typ>
uint32_t SolarWf_TypId() {
  return Typ;
}
template <int8_t P>
int8_t SolarWf_Prioritaet() {
  return P;
}
