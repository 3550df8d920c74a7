// Block groups, classes and objects: definition, creation, deletion, lookups
// and the dispatch of user functions.
#include "framework/zcc_bloecke.h"

#include <cstring>

#include "framework/zcc_internal.h"

using namespace zcc_intern;

namespace {

// Keeps the block tables of an environment: each group owns one contiguous run of class entries
// and one of object entries, and callers address them by group and number. Groups are defined
// first, then their classes, then objects, because each step is checked against the entries
// reserved before it. Objects made at run time also call the class's user functions and then
// refresh the group's bookkeeping through Zcc_AktualisiereBloecke. Setters report bad numbers,
// while getters and lookups just return 0 or null. The macro expects a variable Umgebung in scope
// and yields the error code, which functions returning a number discard.
#define MELDE(Funktion, Code, Wert) ZCC_MELDE(Umgebung, Funktion, PfadBloecke, Code, Wert)

// Checks of a group and a class or object number, reported under the name of
// the public operation.
Zvm_Error PruefeKlasse(ZccUmgebung* Umgebung, const char* Funktion, int32_t Gruppe, int32_t KlassenNr) {
  // The group is checked first because the class index is worked out from the group's own range.
  if (!GruppeGueltig(Gruppe)) return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR, Gruppe);
  // A number within the group passes even when the class is not defined yet;
  // Zcc_DefiniereBlockKlasse depends on that, so callers that need a defined class must test it
  // themselves.
  if (KlassenIndex(Umgebung, Gruppe, KlassenNr) < 0) return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR, KlassenNr);
  return ZVM_OK;
}

// Tests the numbers only, not whether the entry is in use. Zcc_LoescheBlockObjekt therefore looks
// at the entry's group as well.
Zvm_Error PruefeObjekt(ZccUmgebung* Umgebung, const char* Funktion, int32_t Gruppe, int32_t ObjektNr) {
  if (!GruppeGueltig(Gruppe)) return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR, Gruppe);
  if (ObjektIndex(Umgebung, Gruppe, ObjektNr) < 0) return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, ObjektNr);
  return ZVM_OK;
}

Zvm_Error PruefePrioritaet(ZccUmgebung* Umgebung, const char* Funktion, int32_t Prioritaet) {
  if (Prioritaet < ZCC_MIN_PRIORITAET || Prioritaet > ZCC_MAX_PRIORITAET) {
    return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENPRIORITAET, Prioritaet);
  }
  return ZVM_OK;
}

// Shared path of both creation functions. Everything that can be refused is checked before the
// entry is written, so a refusal leaves the tables as they were. Funktion carries the public
// caller's name into the error report.
int32_t NeuesBlockObjekt(ZccUmgebung* Umgebung, const char* Funktion, int32_t Gruppe, int32_t KlassenNr,
                         int32_t ObjektNr, int32_t Instanz) {
  if (PruefeKlasse(Umgebung, Funktion, Gruppe, KlassenNr) != ZVM_OK) return 0;
  if (ObjektNr == 0) {
    // The helper gives a position counted from 0, or -1 when the group is full, while object
    // numbers count from 1. Position 0 thus becomes number 1, and -1 becomes 0, which is the
    // refusal tested next.
    ObjektNr = ErstesFreiesObjekt(Umgebung, Gruppe) + 1;
    if (ObjektNr == 0) {
      MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, 0);
      return 0;
    }
  }
  const int Index = ObjektIndex(Umgebung, Gruppe, ObjektNr);
  // A group of 0 marks a free entry; an occupied one is refused rather than overwritten.
  if (Index < 0 || Umgebung->Bloecke.Objekt[Index].Gruppe != 0) {
    MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, ObjektNr);
    return 0;
  }
  const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[KlassenIndex(Umgebung, Gruppe, KlassenNr)];
  // The class offers one instance at a time, and an offer of 0 means it has none left to give. An
  // instance named by the caller must lie in 1..MaxInstanzen, so with MaxInstanzen 4 the values -1
  // and 5 are refused.
  if (Instanz == 0) {
    Instanz = K.AngebotInstanz;
    if (Instanz == 0) {
      MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKINSTANZNR, 0);
      return 0;
    }
  } else if (Instanz < 1 || Instanz > K.MaxInstanzen) {
    MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKINSTANZNR, Instanz);
    return 0;
  }
  ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Index];
  // Clears priority, flags and key left from earlier use before the new identity is set. The entry
  // must be filled before ObjektReferenz builds the reference from it.
  O = ZccBlockObjekt{};
  O.Gruppe = static_cast<int8_t>(Gruppe);
  O.Klasse = static_cast<int8_t>(KlassenNr);
  O.Instanz = static_cast<int8_t>(Instanz);
  ZccBlockReferenz Referenz;
  ObjektReferenz(Umgebung, Index, &Referenz);
  // The offered key goes only into the reference handed to the create function, not into the
  // object entry. It has to be read before the update below, which works out new offers.
  Referenz.Schluessel = static_cast<int8_t>(K.AngebotSchluessel);
  // The create function runs while the object is already entered in the table, and nothing it does
  // is checked here: the object number is returned either way.
  if (K.Funktionen != nullptr && K.Funktionen->Erzeuge != nullptr) K.Funktionen->Erzeuge(Umgebung, &Referenz);
  // Brings keys, counts, free objects and offers up to date, so that the next creation does not
  // get the same offer again. The last argument 0 leaves the IO definitions alone.
  Zcc_AktualisiereBloecke(Umgebung, Gruppe, KlassenNr, 0);
  return ObjektNr;
}

// The slot of the reference's user-function override when it has one, else
// the slot of its class's table.
template <typename Slot>
Slot WaehleBenutzerFunktion(const ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz,
                            Slot BenutzerFunktionen::*Feld) {
  if (Referenz == nullptr) return nullptr;
  if (Referenz->Funktionen != nullptr && Referenz->Funktionen->*Feld != nullptr) return Referenz->Funktionen->*Feld;
  const int Klasse = KlassenIndex(Umgebung, Referenz->Gruppe, Referenz->Klasse);
  if (Klasse < 0) return nullptr;
  const BenutzerFunktionen* Tabelle = Umgebung->Bloecke.Klasse[Klasse].Funktionen;
  return Tabelle != nullptr ? Tabelle->*Feld : nullptr;
}

// Lookups call this first, so every failing exit leaves a zeroed reference; null is accepted
// because some callers pass no reference.
void Leere(ZccBlockReferenz* Referenz) {
  if (Referenz != nullptr) std::memset(Referenz, 0, sizeof *Referenz);
}

}  // namespace

// Reserves the next free run of classes and objects for the group by advancing the two table
// totals. With 5 classes already taken, a group of 3 gets entries 5 to 7 and the total becomes 8.
// All limits are tested before the first write.
Zvm_Error Zcc_DefiniereBlockGruppe(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t AnzahlKlassen,
                                   int32_t AnzahlObjekte) {
  ZccBlockTabellen& T = Umgebung->Bloecke;
  if (!GruppeGueltig(Gruppe)) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR, Gruppe);
  if (AnzahlKlassen < 0 || T.AnzahlKlassen + AnzahlKlassen > ZCC_MAX_BLOCKKLASSEN) {
    return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR, AnzahlKlassen);
  }
  if (AnzahlObjekte < 0 || T.AnzahlObjekte + AnzahlObjekte > ZCC_MAX_BLOCKOBJEKTE) {
    return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, AnzahlObjekte);
  }
  ZccBlockGruppe& G = T.Gruppe[Gruppe - 1];
  G.ErsteKlasse = T.AnzahlKlassen;
  G.AnzahlKlassen = static_cast<int8_t>(AnzahlKlassen);
  G.ErstesObjekt = T.AnzahlObjekte;
  G.AnzahlObjekte = static_cast<int8_t>(AnzahlObjekte);
  // A position within the group counted from 0, with -1 for a group without objects.
  G.ErstesFreiesObjekt = static_cast<int8_t>(AnzahlObjekte > 0 ? 0 : -1);
  T.AnzahlKlassen = static_cast<uint8_t>(T.AnzahlKlassen + AnzahlKlassen);
  T.AnzahlObjekte = static_cast<uint8_t>(T.AnzahlObjekte + AnzahlObjekte);
  return ZVM_OK;
}

// Fills a class entry reserved by its group. Only the pointer to the description is kept, so the
// description must live as long as the class. A second definition of the same class is refused.
Zvm_Error Zcc_DefiniereBlockKlasse(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t MaxInstanzen,
                                   const ZccBlockKlassenBeschreibung* Beschreibung) {
  const Zvm_Error Fehler = PruefeKlasse(Umgebung, __func__, Gruppe, KlassenNr);
  if (Fehler != ZVM_OK) return Fehler;
  // A class cannot have more instances than its group has objects. 0 is allowed, but then no
  // explicit instance number can pass the 1..MaxInstanzen test.
  if (MaxInstanzen < 0 || MaxInstanzen > Umgebung->Bloecke.Gruppe[Gruppe - 1].AnzahlObjekte) {
    return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, MaxInstanzen);
  }
  ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[KlassenIndex(Umgebung, Gruppe, KlassenNr)];
  if (KlasseDefiniert(K)) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR, KlassenNr);
  K.Gruppe = static_cast<int8_t>(Gruppe);
  K.MaxInstanzen = static_cast<int8_t>(MaxInstanzen);
  K.Beschreibung = Beschreibung;
  // Priority and interval are asked for once, here; a description that later answers differently
  // has no effect on the entry. Without a description or slot the priority is 0 and the interval
  // ZCC_STANDARD_INTERVALL.
  K.Prioritaet = Beschreibung != nullptr && Beschreibung->Prioritaet != nullptr ? Beschreibung->Prioritaet() : 0;
  K.Intervall = Beschreibung != nullptr && Beschreibung->Intervall != nullptr ? Beschreibung->Intervall()
                                                                              : ZCC_STANDARD_INTERVALL;
  return ZVM_OK;
}

Zvm_Error Zcc_SetBlockKlassenIntervall(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, uint16_t Intervall) {
  const Zvm_Error Fehler = PruefeKlasse(Umgebung, __func__, Gruppe, KlassenNr);
  if (Fehler != ZVM_OK) return Fehler;
  Umgebung->Bloecke.Klasse[KlassenIndex(Umgebung, Gruppe, KlassenNr)].Intervall = Intervall;
  return ZVM_OK;
}

// An unknown class gives 0 without a report, which looks the same as a stored interval of 0.
uint16_t Zcc_GetBlockKlassenIntervall(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr) {
  const int Klasse = KlassenIndex(Umgebung, Gruppe, KlassenNr);
  return Klasse >= 0 ? Umgebung->Bloecke.Klasse[Klasse].Intervall : 0;
}

Zvm_Error Zcc_SetBlockKlassenBenutzerPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                int32_t Prioritaet) {
  Zvm_Error Fehler = PruefeKlasse(Umgebung, __func__, Gruppe, KlassenNr);
  // The priority is tested only when the class is valid, so a call reports at most one error.
  if (Fehler == ZVM_OK) Fehler = PruefePrioritaet(Umgebung, __func__, Prioritaet);
  if (Fehler != ZVM_OK) return Fehler;
  Umgebung->Bloecke.Klasse[KlassenIndex(Umgebung, Gruppe, KlassenNr)].BenutzerPrioritaet =
      static_cast<int8_t>(Prioritaet);
  return ZVM_OK;
}

// Stores the pointer, not a copy, so the table must outlive its use. Null takes the class's
// functions away; creation, deletion and dispatch all test for it.
Zvm_Error Zcc_SetBlockKlassenBenutzerFunktionen(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                const BenutzerFunktionen* Funktionen) {
  const Zvm_Error Fehler = PruefeKlasse(Umgebung, __func__, Gruppe, KlassenNr);
  if (Fehler != ZVM_OK) return Fehler;
  Umgebung->Bloecke.Klasse[KlassenIndex(Umgebung, Gruppe, KlassenNr)].Funktionen = Funktionen;
  return ZVM_OK;
}

// Enters an object with fixed numbers, for the configuration. Unlike creation at run time it picks
// no free number or instance, calls no create function and runs no update, so keys, free objects
// and offers wait for the next Zcc_AktualisiereBloecke.
int32_t Zcc_DefiniereBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t ObjektNr,
                                 int32_t Instanz) {
  if (PruefeKlasse(Umgebung, __func__, Gruppe, KlassenNr) != ZVM_OK) return 0;
  const int Index = ObjektIndex(Umgebung, Gruppe, ObjektNr);
  if (Index < 0) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, ObjektNr);
    return 0;
  }
  const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[KlassenIndex(Umgebung, Gruppe, KlassenNr)];
  if (Instanz < 1 || Instanz > K.MaxInstanzen) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKINSTANZNR, Instanz);
    return 0;
  }
  ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Index];
  if (O.Gruppe != 0) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, ObjektNr);
    return 0;
  }
  // Resets the whole entry, so a priority or flags set on it before this call are lost; set them
  // afterwards.
  O = ZccBlockObjekt{};
  O.Gruppe = static_cast<int8_t>(Gruppe);
  O.Klasse = static_cast<int8_t>(KlassenNr);
  O.Instanz = static_cast<int8_t>(Instanz);
  return ObjektNr;
}

Zvm_Error Zcc_SetBlockObjektBenutzerPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr,
                                               int32_t Prioritaet) {
  Zvm_Error Fehler = PruefeObjekt(Umgebung, __func__, Gruppe, ObjektNr);
  if (Fehler == ZVM_OK) Fehler = PruefePrioritaet(Umgebung, __func__, Prioritaet);
  if (Fehler != ZVM_OK) return Fehler;
  Umgebung->Bloecke.Objekt[ObjektIndex(Umgebung, Gruppe, ObjektNr)].BenutzerPrioritaet =
      static_cast<int8_t>(Prioritaet);
  return ZVM_OK;
}

// Replaces all flags at once. To change a single bit, read the others with Zcc_GetBlockObjektFlags
// and pass them back.
Zvm_Error Zcc_SetBlockObjektFlags(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr, uint8_t Flags) {
  const Zvm_Error Fehler = PruefeObjekt(Umgebung, __func__, Gruppe, ObjektNr);
  if (Fehler != ZVM_OK) return Fehler;
  Umgebung->Bloecke.Objekt[ObjektIndex(Umgebung, Gruppe, ObjektNr)].Flags = Flags;
  return ZVM_OK;
}

uint8_t Zcc_GetBlockObjektFlags(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr) {
  const int Index = ObjektIndex(Umgebung, Gruppe, ObjektNr);
  return Index >= 0 ? Umgebung->Bloecke.Objekt[Index].Flags : 0;
}

int32_t Zcc_ErzeugeBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t ObjektNr,
                               int32_t Instanz) {
  return NeuesBlockObjekt(Umgebung, __func__, Gruppe, KlassenNr, ObjektNr, Instanz);
}

int32_t Zcc_ErzeugeBlockObjektMitFreierNr(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                          int32_t Instanz) {
  return NeuesBlockObjekt(Umgebung, __func__, Gruppe, KlassenNr, 0, Instanz);
}

// Calls the delete function while the entry is still intact, then updates the class.
Zvm_Error Zcc_LoescheBlockObjekt(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr) {
  const Zvm_Error Fehler = PruefeObjekt(Umgebung, __func__, Gruppe, ObjektNr);
  if (Fehler != ZVM_OK) return Fehler;
  const int Index = ObjektIndex(Umgebung, Gruppe, ObjektNr);
  const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Index];
  if (O.Gruppe == 0) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, ObjektNr);
  // The reference is built before the delete function runs, so that function sees the object's
  // full identity, and the update afterwards takes the class from it.
  ZccBlockReferenz Referenz;
  ObjektReferenz(Umgebung, Index, &Referenz);
  const int Klasse = KlassenIndex(Umgebung, Gruppe, O.Klasse);
  const BenutzerFunktionen* Funktionen = Klasse >= 0 ? Umgebung->Bloecke.Klasse[Klasse].Funktionen : nullptr;
  if (Funktionen != nullptr && Funktionen->Loesche != nullptr) Funktionen->Loesche(Umgebung, &Referenz);
  // An object whose class number has no entry skips both the delete function and the update, and
  // the call still returns ZVM_OK.
  if (Klasse >= 0) Zcc_AktualisiereBloecke(Umgebung, Gruppe, Referenz.Klasse, 0);
  return ZVM_OK;
}

int32_t Zcc_GetBlockObjektReferenz(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr,
                                   ZccBlockReferenz* Referenz) {
  Leere(Referenz);
  const int Index = ObjektIndex(Umgebung, Gruppe, ObjektNr);
  // The index is tested before the entry is read, and a free entry counts as not found.
  if (Referenz == nullptr || Index < 0 || Umgebung->Bloecke.Objekt[Index].Gruppe == 0) return 0;
  ObjektReferenz(Umgebung, Index, Referenz);
  return 1;
}

int32_t Zcc_GetBlockKlassenInfo(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                ZccBlockReferenz* Referenz) {
  Leere(Referenz);
  const int Klasse = KlassenIndex(Umgebung, Gruppe, KlassenNr);
  // Stricter than PruefeKlasse: a class that is reserved but not yet defined is not found.
  if (Referenz == nullptr || Klasse < 0 || !KlasseDefiniert(Umgebung->Bloecke.Klasse[Klasse])) return 0;
  KlassenReferenz(Umgebung, Klasse, Referenz);
  return 1;
}

// Returns the first match in table order. Referenz may be null when the caller only wants to know
// whether the type exists.
int32_t Zcc_FindeBlockKlasseNachTypId(const ZccUmgebung* Umgebung, int32_t Gruppe, uint32_t TypId,
                                      ZccBlockReferenz* Referenz) {
  Leere(Referenz);
  int Anfang = 0;
  int Ende = ZCC_MAX_BLOCKKLASSEN;
  if (Gruppe != 0) {
    if (!GruppeGueltig(Gruppe)) return 0;
    Anfang = Umgebung->Bloecke.Gruppe[Gruppe - 1].ErsteKlasse;
    Ende = Anfang + Umgebung->Bloecke.Gruppe[Gruppe - 1].AnzahlKlassen;
  }
  // The second bound keeps the walk inside the table whatever range the group entry holds.
  for (int Klasse = Anfang; Klasse < Ende && Klasse < ZCC_MAX_BLOCKKLASSEN; ++Klasse) {
    const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Klasse];
    if (!KlasseDefiniert(K) || K.Beschreibung == nullptr || K.Beschreibung->TypId == nullptr) continue;
    if (K.Beschreibung->TypId() != TypId) continue;
    if (Referenz != nullptr) KlassenReferenz(Umgebung, Klasse, Referenz);
    return 1;
  }
  return 0;
}

// Instance and key are alternatives, and the lowest object number that meets either wins: asked
// for instance 2 and key 5, an object 1 with key 5 is returned before an object 3 with instance 2.
int32_t Zcc_FindeBlockObjekt(const ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz) {
  if (Referenz == nullptr || !GruppeGueltig(Referenz->Gruppe)) return 0;
  const ZccBlockGruppe& G = Umgebung->Bloecke.Gruppe[Referenz->Gruppe - 1];
  for (int Nr = 1; Nr <= G.AnzahlObjekte; ++Nr) {
    const int Index = ObjektIndex(Umgebung, Referenz->Gruppe, Nr);
    if (Index < 0) break;
    const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Index];
    if (O.Gruppe != Referenz->Gruppe || O.Klasse != Referenz->Klasse) continue;
    // Key 0 is a valid search value, so a zeroed reference with only the instance filled in also
    // matches key 0. To search by instance alone, set Schluessel to a negative value; to search by
    // key alone, set Instanz to 0.
    if ((Referenz->Instanz > 0 && O.Instanz == Referenz->Instanz) ||
        (Referenz->Schluessel >= 0 && O.Schluessel == static_cast<uint8_t>(Referenz->Schluessel))) {
      return Nr;
    }
  }
  return 0;
}

// Uses Referenz both as search pattern and as result, so overrides the caller had put in it are
// replaced.
int32_t Zcc_FindeBlockObjektReferenz(const ZccUmgebung* Umgebung, ZccBlockReferenz* Referenz) {
  const int32_t Nr = Zcc_FindeBlockObjekt(Umgebung, Referenz);
  if (Nr == 0) {
    Leere(Referenz);
    return 0;
  }
  // The group is passed by value, so it survives the clearing of the same reference inside the
  // call.
  return Zcc_GetBlockObjektReferenz(Umgebung, Referenz->Gruppe, Nr, Referenz);
}

uint32_t Zcc_GetBlockKlassenTypId(const ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz) {
  if (Referenz == nullptr) return 0;
  // The reference's own description goes first; if it has no TypId, the class's description is
  // asked instead.
  if (Referenz->Beschreibung != nullptr && Referenz->Beschreibung->TypId != nullptr) {
    return Referenz->Beschreibung->TypId();
  }
  const int Klasse = KlassenIndex(Umgebung, Referenz->Gruppe, Referenz->Klasse);
  if (Klasse < 0) return 0;
  const ZccBlockKlassenBeschreibung* Beschreibung = Umgebung->Bloecke.Klasse[Klasse].Beschreibung;
  return Beschreibung != nullptr && Beschreibung->TypId != nullptr ? Beschreibung->TypId() : 0;
}

void* Zcc_GetBlockObjektDaten(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz) {
  auto Slot = WaehleBenutzerFunktion(Umgebung, Referenz, &BenutzerFunktionen::ObjektDaten);
  return Slot != nullptr ? Slot(Umgebung, Referenz) : nullptr;
}

// A result of 0 can mean a missing slot or be the slot's own answer; the caller cannot tell them
// apart.
int32_t Zcc_GetBlockObjektParameter(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz, void* Parameter) {
  auto Slot = WaehleBenutzerFunktion(Umgebung, Referenz, &BenutzerFunktionen::Parameter);
  return Slot != nullptr ? Slot(Umgebung, Referenz, Parameter) : 0;
}

// Ergebnis and Wort go to the chosen slot unchanged; no result is stored here, so without a slot
// it is dropped.
int32_t Zcc_SetBlockObjektErgebnisse(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz, const void* Ergebnis,
                                     uint32_t Wort) {
  auto Slot = WaehleBenutzerFunktion(Umgebung, Referenz, &BenutzerFunktionen::Ergebnisse);
  return Slot != nullptr ? Slot(Umgebung, Referenz, Ergebnis, Wort) : 0;
}
