// Block groups, classes and objects: their definition, creation and deletion,
// lookups and the dispatch of user functions; and their processing in
// priority order, in one go or step by step.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"

// Definition. Every refused call reports its error through Zcc_MeldeFehler,
// leaves the tables unchanged and returns the (negative) framework code.
Zvm_Error Zcc_DefiniereBlockGruppe(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t AnzahlKlassen,
                                   int32_t AnzahlObjekte);
Zvm_Error Zcc_DefiniereBlockKlasse(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t MaxInstanzen,
                                   const ZccBlockKlassenBeschreibung* Beschreibung);
Zvm_Error Zcc_SetBlockKlassenIntervall(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, uint16_t Intervall);
uint16_t Zcc_GetBlockKlassenIntervall(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr);
Zvm_Error Zcc_SetBlockKlassenBenutzerPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                int32_t Prioritaet);
Zvm_Error Zcc_SetBlockKlassenBenutzerFunktionen(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                const BenutzerFunktionen* Funktionen);
// Returns the object number, 0 when refused.
int32_t Zcc_DefiniereBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t ObjektNr,
                                 int32_t Instanz);
Zvm_Error Zcc_SetBlockObjektBenutzerPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr,
                                               int32_t Prioritaet);
Zvm_Error Zcc_SetBlockObjektFlags(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr, uint8_t Flags);
uint8_t Zcc_GetBlockObjektFlags(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr);

// Creation at run time: object number 0 takes the group's first free object,
// instance 0 the class's offered instance. Calls the class's create function
// and updates the class. Returns the object number, 0 when refused.
int32_t Zcc_ErzeugeBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t ObjektNr,
                               int32_t Instanz);
int32_t Zcc_ErzeugeBlockObjektMitFreierNr(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t Instanz);
// Calls the class's delete function and updates the class; the entry itself
// stays until the environment is reset and defined anew.
Zvm_Error Zcc_LoescheBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr);

// Lookups: 1 and the filled reference, or 0 and a zeroed one.
int32_t Zcc_GetBlockObjektReferenz(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr,
                                   ZccBlockReferenz* Referenz);
int32_t Zcc_GetBlockKlassenInfo(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                ZccBlockReferenz* Referenz);
// Group 0 searches all classes.
int32_t Zcc_FindeBlockKlasseNachTypId(const ZccUmgebung* Umgebung, int32_t Gruppe, uint32_t TypId,
                                      ZccBlockReferenz* Referenz);
// The first object of the reference's group and class whose instance matches
// (instance > 0) or whose key matches (key >= 0). Returns its number, 0 if none.
int32_t Zcc_FindeBlockObjekt(const ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz);
int32_t Zcc_FindeBlockObjektReferenz(const ZccUmgebung* Umgebung, ZccBlockReferenz* Referenz);
uint32_t Zcc_GetBlockKlassenTypId(const ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz);

// User functions 4, 5 and 6 of the reference's override or its class; 0 when
// there is no such slot.
void* Zcc_GetBlockObjektDaten(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz);
int32_t Zcc_GetBlockObjektParameter(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz, void* Parameter);
int32_t Zcc_SetBlockObjektErgebnisse(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz, const void* Ergebnis,
                                     uint32_t Wort);

// Processing order: classes by (priority, class index), within a class objects
// by (user priority, instance, object index).

// Position of a walk over classes: the classes of the walk in (priority,
// class index) order, taken when the walk starts, and the next one to return.
struct ZccKlassenLauf {
  uint8_t Reihenfolge[ZCC_MAX_BLOCKKLASSEN];
  uint8_t Anzahl;
  uint8_t Position;
};

// Position of a walk over the objects of one class.
struct ZccObjektLauf {
  int16_t Stufe;
  int16_t NaechsteStufe;
  uint8_t Klasse;   // class index walked
  int8_t Instanz;
  uint8_t Index;    // next object index to look at
};

struct ZccBlockIterator;
// Does one piece of work (one callback); returns 1 while work remains, 0 once
// the iterator is done.
using ZccBlockIteratorSchritt = int32_t (*)(ZccBlockIterator* Iterator);

struct ZccBlockIterator {
  ZccBlockIteratorSchritt Schritt;
  ZccUmgebung* Umgebung;
  int8_t Gruppe;      // 0 = all
  int8_t KlassenNr;   // 0 = all of the group
  uint16_t Filter;    // interval filter, or the IO flag of an update
  ZccKlassenLauf Klassen;
  ZccObjektLauf Objekte;
  uint8_t Zustand;
};

// The block update: keys and counts, the IO definitions (when IO is non-zero),
// the groups' first free objects, and the classes' creation offers.
Zvm_Error Zcc_AktualisiereBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t IO);
Zvm_Error Zcc_ErzeugeIterator_AktualisiereBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t IO,
                                                  ZccBlockIterator* Iterator);
// The block pass: classes whose interval equals the filter (0 = all), with
// their before and after hooks; passive objects are skipped.
Zvm_Error Zcc_VerarbeiteBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, uint16_t Intervall);
Zvm_Error Zcc_ErzeugeIterator_VerarbeiteBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                uint16_t Intervall, ZccBlockIterator* Iterator);
// Objects of the group (0 = all) by user priority alone, without class hooks.
Zvm_Error Zcc_VerarbeiteBloeckeSortiertNachBenutzerPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe,
                                                             uint16_t Intervall);
// Processes one object through the reference's descriptor override.
Zvm_Error Zcc_VerarbeiteBlockDirekt(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz);

using ZccBlockRueckruf = void (*)(const ZccBlockReferenz* Referenz, void* Kontext);
Zvm_Error Zcc_IteriereKlassenSortiertNachPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                    int32_t BenutzerPrioritaet, ZccBlockRueckruf Rueckruf,
                                                    void* Kontext);
void Zcc_IteriereObjekteSortiertNachPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                               int32_t BenutzerPrioritaet, ZccBlockRueckruf Rueckruf, void* Kontext);
