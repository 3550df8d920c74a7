// Helpers shared by the framework's own sources.
#pragma once

#include <cstring>

#include "framework/zcc_umgebung.h"

namespace zcc_intern {

inline constexpr const char* PfadBloecke = "ZorvoControllerFramework/src/ZccBloecke.cpp";
inline constexpr const char* PfadAktoren = "ZorvoControllerFramework/src/ZccAktoren.cpp";

inline bool GruppeGueltig(int32_t Gruppe) { return Gruppe >= 1 && Gruppe <= ZCC_MAX_BLOCKGRUPPEN; }

// Class index of a class number of a group, -1 when either is out of range.
inline int KlassenIndex(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr) {
  if (!GruppeGueltig(Gruppe)) return -1;
  const ZccBlockGruppe& G = Umgebung->Bloecke.Gruppe[Gruppe - 1];
  if (KlassenNr < 1 || KlassenNr > G.AnzahlKlassen) return -1;
  const int Index = G.ErsteKlasse + KlassenNr - 1;
  return Index < ZCC_MAX_BLOCKKLASSEN ? Index : -1;
}

// Object index of an object number of a group, -1 when either is out of range.
inline int ObjektIndex(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t ObjektNr) {
  if (!GruppeGueltig(Gruppe)) return -1;
  const ZccBlockGruppe& G = Umgebung->Bloecke.Gruppe[Gruppe - 1];
  if (ObjektNr < 1 || ObjektNr > G.AnzahlObjekte) return -1;
  const int Index = G.ErstesObjekt + ObjektNr - 1;
  return Index < ZCC_MAX_BLOCKOBJEKTE ? Index : -1;
}

inline bool KlasseDefiniert(const ZccBlockKlasse& Klasse) { return GruppeGueltig(Klasse.Gruppe); }

// Class number within its group of a defined class index.
inline int KlassenNrVon(const ZccUmgebung* Umgebung, int Klasse) {
  const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Klasse];
  return Klasse - Umgebung->Bloecke.Gruppe[K.Gruppe - 1].ErsteKlasse + 1;
}

// Position in the group of its first free object, -1 when none is free.
inline int ErstesFreiesObjekt(const ZccUmgebung* Umgebung, int32_t Gruppe) {
  const ZccBlockGruppe& G = Umgebung->Bloecke.Gruppe[Gruppe - 1];
  for (int Position = 0; Position < G.AnzahlObjekte; ++Position) {
    const int Index = G.ErstesObjekt + Position;
    if (Index < ZCC_MAX_BLOCKOBJEKTE && Umgebung->Bloecke.Objekt[Index].Gruppe == 0) return Position;
  }
  return -1;
}

// The class reference of a defined class: group, class number, offered
// instance and key.
inline void KlassenReferenz(const ZccUmgebung* Umgebung, int Klasse, ZccBlockReferenz* Referenz) {
  std::memset(Referenz, 0, sizeof *Referenz);
  const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Klasse];
  Referenz->Gruppe = K.Gruppe;
  Referenz->Klasse = static_cast<int8_t>(KlassenNrVon(Umgebung, Klasse));
  Referenz->Instanz = static_cast<int8_t>(K.AngebotInstanz);
  Referenz->Schluessel = static_cast<int8_t>(K.AngebotSchluessel);
}

// The reference of a defined object.
inline void ObjektReferenz(const ZccUmgebung* Umgebung, int Objekt, ZccBlockReferenz* Referenz) {
  std::memset(Referenz, 0, sizeof *Referenz);
  const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Objekt];
  Referenz->Gruppe = O.Gruppe;
  Referenz->Klasse = O.Klasse;
  Referenz->Objekt = static_cast<int8_t>(Objekt - Umgebung->Bloecke.Gruppe[O.Gruppe - 1].ErstesObjekt + 1);
  Referenz->Instanz = O.Instanz;
  Referenz->Schluessel = static_cast<int8_t>(O.Schluessel);
  Referenz->Flags = O.Flags;
}

}  // namespace zcc_intern
