// Processing order of block classes and objects: one sorted walk, kept in a
// small position record, serves the update, the block pass, the stepwise
// iterators and the iteration calls. A class walk sorts its classes when it
// starts (the configuration walks all classes several times a second, and
// a scan per priority level cost levels x classes); an object walk looks
// for the next object among its group's entries only.
#include <cstring>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_internal.h"

using namespace zcc_intern;

namespace {

#define MELDE(Funktion, Code, Wert) ZCC_MELDE(Umgebung, Funktion, PfadBloecke, Code, Wert)

// Above every priority: no further level.
constexpr int16_t KEINE_STUFE = ZCC_MAX_PRIORITAET + 1;

struct Bereich {
  int Anfang;
  int Ende;
};

// Class indices of group 0 (all), of a group (class 0) or of one class.
bool KlassenBereich(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, Bereich* B) {
  if (Gruppe == 0 && KlassenNr == 0) {
    *B = Bereich{0, ZCC_MAX_BLOCKKLASSEN};
    return true;
  }
  if (!GruppeGueltig(Gruppe)) return false;
  if (KlassenNr == 0) {
    const ZccBlockGruppe& G = Umgebung->Bloecke.Gruppe[Gruppe - 1];
    B->Anfang = G.ErsteKlasse;
    B->Ende = G.ErsteKlasse + G.AnzahlKlassen;
    if (B->Ende > ZCC_MAX_BLOCKKLASSEN) B->Ende = ZCC_MAX_BLOCKKLASSEN;
    return true;
  }
  const int Klasse = KlassenIndex(Umgebung, Gruppe, KlassenNr);
  if (Klasse < 0) return false;
  *B = Bereich{Klasse, Klasse + 1};
  return true;
}

Zvm_Error PruefeBereich(ZccUmgebung* Umgebung, const char* Funktion, int32_t Gruppe, int32_t KlassenNr) {
  if (Gruppe != 0 && !GruppeGueltig(Gruppe)) return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR, Gruppe);
  Bereich B;
  if (!KlassenBereich(Umgebung, Gruppe, KlassenNr, &B)) {
    return MELDE(Funktion, ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR, KlassenNr);
  }
  return ZVM_OK;
}

// A walk over the defined classes of the range whose interval equals the
// filter (0 = all), in (priority, index) order; a priority outside the valid
// levels is never walked. The order is taken now: nothing the walk calls
// changes a class's definition or priority.
void StarteKlassen(const ZccUmgebung* Umgebung, const Bereich& B, uint16_t Filter, bool Benutzer,
                   ZccKlassenLauf* Lauf) {
  int8_t Stufe[ZCC_MAX_BLOCKKLASSEN];
  int Anzahl = 0;
  for (int Klasse = B.Anfang; Klasse < B.Ende; ++Klasse) {
    const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Klasse];
    if (!KlasseDefiniert(K) || (Filter != 0 && K.Intervall != Filter)) continue;
    const int8_t Prioritaet = Benutzer ? K.BenutzerPrioritaet : K.Prioritaet;
    if (Prioritaet < ZCC_MIN_PRIORITAET || Prioritaet > ZCC_MAX_PRIORITAET) continue;
    // Insertion after the equal levels keeps the index order within a level.
    int Stelle = Anzahl++;
    for (; Stelle > 0 && Stufe[Stelle - 1] > Prioritaet; --Stelle) {
      Stufe[Stelle] = Stufe[Stelle - 1];
      Lauf->Reihenfolge[Stelle] = Lauf->Reihenfolge[Stelle - 1];
    }
    Stufe[Stelle] = Prioritaet;
    Lauf->Reihenfolge[Stelle] = static_cast<uint8_t>(Klasse);
  }
  Lauf->Anzahl = static_cast<uint8_t>(Anzahl);
  Lauf->Position = 0;
}

// The next class of the walk; -1 at the end.
int NaechsteKlasse(ZccKlassenLauf* Lauf) {
  return Lauf->Position < Lauf->Anzahl ? Lauf->Reihenfolge[Lauf->Position++] : -1;
}

// The object entries of a group: every object of the group lies there (an
// object is only ever defined at a position in its group).
Bereich ObjektBereich(const ZccUmgebung* Umgebung, int Gruppe) {
  const ZccBlockGruppe& G = Umgebung->Bloecke.Gruppe[Gruppe - 1];
  const int Ende = G.ErstesObjekt + G.AnzahlObjekte;
  return Bereich{G.ErstesObjekt, Ende < ZCC_MAX_BLOCKOBJEKTE ? Ende : ZCC_MAX_BLOCKOBJEKTE};
}

void StarteObjekte(ZccObjektLauf* Lauf, int Klasse) {
  Lauf->Stufe = ZCC_MIN_PRIORITAET;
  Lauf->NaechsteStufe = KEINE_STUFE;
  Lauf->Klasse = static_cast<uint8_t>(Klasse);
  Lauf->Instanz = 1;
  Lauf->Index = 0;
}

// The next object of the class in (user priority, instance, index) order; -1
// at the end. The position is the smallest key still to come, so one scan of
// the group's object entries finds each object (a scan per priority level and
// instance cost up to levels x instances scans of mostly empty entries).
int NaechstesObjekt(const ZccUmgebung* Umgebung, ZccObjektLauf* Lauf) {
  const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Lauf->Klasse];
  if (!KlasseDefiniert(K) || Lauf->Stufe > ZCC_MAX_PRIORITAET) return -1;
  const int KlassenNr = KlassenNrVon(Umgebung, Lauf->Klasse);
  const auto Schluessel = [](int Stufe, int Instanz, int Index) {
    return (Stufe - ZCC_MIN_PRIORITAET) << 16 | Instanz << 8 | Index;
  };
  const int Ab = Schluessel(Lauf->Stufe, Lauf->Instanz, Lauf->Index);
  int Bester = -1;
  int BesterSchluessel = 0;
  const Bereich Objekte = ObjektBereich(Umgebung, K.Gruppe);
  for (int Objekt = Objekte.Anfang; Objekt < Objekte.Ende; ++Objekt) {
    const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Objekt];
    if (O.Gruppe != K.Gruppe || O.Klasse != KlassenNr) continue;
    if (O.Instanz < 1 || O.Instanz > K.MaxInstanzen) continue;
    if (O.BenutzerPrioritaet < ZCC_MIN_PRIORITAET || O.BenutzerPrioritaet > ZCC_MAX_PRIORITAET) continue;
    const int S = Schluessel(O.BenutzerPrioritaet, O.Instanz, Objekt);
    if (S >= Ab && (Bester < 0 || S < BesterSchluessel)) {
      Bester = Objekt;
      BesterSchluessel = S;
    }
  }
  Lauf->NaechsteStufe = KEINE_STUFE;
  if (Bester < 0) {
    Lauf->Stufe = KEINE_STUFE;
    return -1;
  }
  const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Bester];
  Lauf->Stufe = O.BenutzerPrioritaet;
  Lauf->Instanz = O.Instanz;
  Lauf->Index = static_cast<uint8_t>(Bester + 1);
  return Bester;
}

// Update phase 1 for one class: its object count and its objects' keys.
void ZaehleObjekte(ZccUmgebung* Umgebung, int Klasse) {
  ZccBlockTabellen& T = Umgebung->Bloecke;
  const int Gruppe = T.Klasse[Klasse].Gruppe;
  const int KlassenNr = KlassenNrVon(Umgebung, Klasse);
  const Bereich Objekte = ObjektBereich(Umgebung, Gruppe);
  int Anzahl = 0;
  for (int Objekt = Objekte.Anfang; Objekt < Objekte.Ende; ++Objekt) {
    const ZccBlockObjekt& O = T.Objekt[Objekt];
    if (O.Gruppe == Gruppe && O.Klasse == KlassenNr) ++Anzahl;
  }
  T.Klasse[Klasse].AnzahlObjekte = static_cast<uint8_t>(Anzahl);
  if (Anzahl == 0) return;
  for (int Objekt = Objekte.Anfang; Objekt < Objekte.Ende; ++Objekt) {
    ZccBlockObjekt& O = T.Objekt[Objekt];
    if (O.Gruppe != Gruppe || O.Klasse != KlassenNr) continue;
    O.Schluessel = static_cast<uint8_t>(O.Instanz == 1 && Anzahl == 1 ? 0 : O.Instanz);
  }
}

// Update phase 3 for the groups of the range.
void SucheFreieObjekte(ZccUmgebung* Umgebung, int32_t Gruppe) {
  for (int G = 1; G <= ZCC_MAX_BLOCKGRUPPEN; ++G) {
    if (Gruppe != 0 && G != Gruppe) continue;
    Umgebung->Bloecke.Gruppe[G - 1].ErstesFreiesObjekt = static_cast<int8_t>(ErstesFreiesObjekt(Umgebung, G));
  }
}

// Update phase 4 for one class: the instance and key a new object would get,
// if the class's user function 0 allows a creation now.
void BieteInstanzAn(ZccUmgebung* Umgebung, int Klasse) {
  ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Klasse];
  int Instanz = 0;
  if (K.MaxInstanzen > 0 && Umgebung->Bloecke.Gruppe[K.Gruppe - 1].ErstesFreiesObjekt >= 0) {
    // The instances in use, in one scan of the objects.
    bool Belegt[128] = {};
    const int KlassenNr = KlassenNrVon(Umgebung, Klasse);
    const Bereich Objekte = ObjektBereich(Umgebung, K.Gruppe);
    for (int Objekt = Objekte.Anfang; Objekt < Objekte.Ende; ++Objekt) {
      const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Objekt];
      if (O.Gruppe == K.Gruppe && O.Klasse == KlassenNr && O.Instanz > 0) Belegt[O.Instanz] = true;
    }
    for (int Kandidat = 1; Kandidat <= K.MaxInstanzen && Instanz == 0; ++Kandidat) {
      if (!Belegt[Kandidat]) Instanz = Kandidat;
    }
  }
  const int Schluessel = Instanz == 1 && K.AnzahlObjekte == 0 ? 0 : Instanz;
  K.AngebotInstanz = 0;
  K.AngebotSchluessel = 0;
  if (Instanz == 0 || K.Funktionen == nullptr || K.Funktionen->DarfErzeugen == nullptr) return;
  ZccBlockReferenz Referenz;
  KlassenReferenz(Umgebung, Klasse, &Referenz);
  Referenz.Instanz = static_cast<int8_t>(Instanz);
  Referenz.Schluessel = static_cast<int8_t>(Schluessel);
  if (K.Funktionen->DarfErzeugen(Umgebung, &Referenz) != 0) {
    K.AngebotInstanz = static_cast<uint8_t>(Instanz);
    K.AngebotSchluessel = static_cast<uint8_t>(Schluessel);
  }
}

// States of the update iterator.
enum : uint8_t {
  AKT_SCHLUESSEL,
  AKT_IO_KLASSE,
  AKT_IO_OBJEKT,
  AKT_FREIE_OBJEKTE,
  AKT_ANGEBOT,
  AKT_FERTIG,
};

int32_t SchrittAktualisieren(ZccBlockIterator* It) {
  ZccUmgebung* Umgebung = It->Umgebung;
  Bereich B;
  if (!KlassenBereich(Umgebung, It->Gruppe, It->KlassenNr, &B)) It->Zustand = AKT_FERTIG;
  for (;;) {
    switch (It->Zustand) {
      case AKT_SCHLUESSEL: {
        const int Klasse = NaechsteKlasse(&It->Klassen);
        if (Klasse >= 0) {
          ZaehleObjekte(Umgebung, Klasse);
          return 1;
        }
        It->Zustand = It->Filter != 0 ? AKT_IO_KLASSE : AKT_FREIE_OBJEKTE;
        StarteKlassen(Umgebung, B, 0, false, &It->Klassen);
        break;
      }
      case AKT_IO_KLASSE: {
        const int Klasse = NaechsteKlasse(&It->Klassen);
        if (Klasse < 0) {
          It->Zustand = AKT_FREIE_OBJEKTE;
        } else {
          StarteObjekte(&It->Objekte, Klasse);
          It->Zustand = AKT_IO_OBJEKT;
        }
        break;
      }
      case AKT_IO_OBJEKT: {
        const int Objekt = NaechstesObjekt(Umgebung, &It->Objekte);
        if (Objekt < 0) {
          It->Zustand = AKT_IO_KLASSE;
          break;
        }
        const BenutzerFunktionen* F = Umgebung->Bloecke.Klasse[It->Objekte.Klasse].Funktionen;
        if (F == nullptr || F->DefiniereIO == nullptr) break;
        ZccBlockReferenz Referenz;
        ObjektReferenz(Umgebung, Objekt, &Referenz);
        // Links made during the call record the object that made them.
        Umgebung->Bloecke.AktuellesObjekt = static_cast<uint8_t>(Objekt + 1);
        F->DefiniereIO(Umgebung, &Referenz);
        Umgebung->Bloecke.AktuellesObjekt = 0;
        return 1;
      }
      case AKT_FREIE_OBJEKTE:
        SucheFreieObjekte(Umgebung, It->Gruppe);
        It->Zustand = AKT_ANGEBOT;
        StarteKlassen(Umgebung, B, 0, false, &It->Klassen);
        return 1;
      case AKT_ANGEBOT: {
        const int Klasse = NaechsteKlasse(&It->Klassen);
        if (Klasse >= 0) {
          BieteInstanzAn(Umgebung, Klasse);
          return 1;
        }
        It->Zustand = AKT_FERTIG;
        break;
      }
      default:
        It->Zustand = AKT_FERTIG;
        return 0;
    }
  }
}

// States of the processing iterator.
enum : uint8_t {
  VER_KLASSE,
  VER_OBJEKT,
  VER_NACH_KLASSE,
  VER_FERTIG,
};

int32_t SchrittVerarbeiten(ZccBlockIterator* It) {
  ZccUmgebung* Umgebung = It->Umgebung;
  Bereich B;
  if (!KlassenBereich(Umgebung, It->Gruppe, It->KlassenNr, &B)) It->Zustand = VER_FERTIG;
  for (;;) {
    const ZccBlockKlassenBeschreibung* Beschreibung = Umgebung->Bloecke.Klasse[It->Objekte.Klasse].Beschreibung;
    switch (It->Zustand) {
      case VER_KLASSE: {
        const int Klasse = NaechsteKlasse(&It->Klassen);
        if (Klasse < 0) {
          It->Zustand = VER_FERTIG;
          break;
        }
        StarteObjekte(&It->Objekte, Klasse);
        It->Zustand = VER_OBJEKT;
        Beschreibung = Umgebung->Bloecke.Klasse[Klasse].Beschreibung;
        if (Beschreibung == nullptr || Beschreibung->VorKlasse == nullptr) break;
        ZccBlockReferenz Referenz;
        KlassenReferenz(Umgebung, Klasse, &Referenz);
        Beschreibung->VorKlasse(Umgebung, &Referenz);
        return 1;
      }
      case VER_OBJEKT: {
        const int Objekt = NaechstesObjekt(Umgebung, &It->Objekte);
        if (Objekt < 0) {
          It->Zustand = VER_NACH_KLASSE;
          break;
        }
        if ((Umgebung->Bloecke.Objekt[Objekt].Flags & ZCC_BLOCKOBJEKT_PASSIV) != 0) break;
        if (Beschreibung == nullptr || Beschreibung->Verarbeite == nullptr) break;
        ZccBlockReferenz Referenz;
        ObjektReferenz(Umgebung, Objekt, &Referenz);
        Beschreibung->Verarbeite(Umgebung, &Referenz);
        return 1;
      }
      case VER_NACH_KLASSE: {
        It->Zustand = VER_KLASSE;
        if (Beschreibung == nullptr || Beschreibung->NachKlasse == nullptr) break;
        ZccBlockReferenz Referenz;
        KlassenReferenz(Umgebung, It->Objekte.Klasse, &Referenz);
        Beschreibung->NachKlasse(Umgebung, &Referenz);
        return 1;
      }
      default:
        It->Zustand = VER_FERTIG;
        return 0;
    }
  }
}

void LeereIterator(ZccBlockIterator* Iterator, ZccBlockIteratorSchritt Schritt, ZccUmgebung* Umgebung,
                   uint8_t Zustand) {
  std::memset(Iterator, 0, sizeof *Iterator);
  Iterator->Schritt = Schritt;
  Iterator->Umgebung = Umgebung;
  Iterator->Zustand = Zustand;
}

// KlassenFilter: the interval the class walk keeps (0 = all).
Zvm_Error StarteIterator(ZccUmgebung* Umgebung, const char* Funktion, ZccBlockIteratorSchritt Schritt,
                         int32_t Gruppe, int32_t KlassenNr, uint16_t Filter, uint16_t KlassenFilter,
                         ZccBlockIterator* Iterator, uint8_t Fertig) {
  const Zvm_Error Fehler = PruefeBereich(Umgebung, Funktion, Gruppe, KlassenNr);
  // A refused iterator still gets its step function, which then ends at once.
  LeereIterator(Iterator, Schritt, Umgebung, Fehler == ZVM_OK ? 0 : Fertig);
  if (Fehler != ZVM_OK) return Fehler;
  Iterator->Gruppe = static_cast<int8_t>(Gruppe);
  Iterator->KlassenNr = static_cast<int8_t>(KlassenNr);
  Iterator->Filter = Filter;
  Bereich B;
  KlassenBereich(Umgebung, Gruppe, KlassenNr, &B);
  StarteKlassen(Umgebung, B, KlassenFilter, false, &Iterator->Klassen);
  return ZVM_OK;
}

// The one-shot form of an iterator: set up and run to its end.
Zvm_Error LaufeGanz(ZccUmgebung* Umgebung, const char* Funktion, ZccBlockIteratorSchritt Schritt, int32_t Gruppe,
                    int32_t KlassenNr, uint16_t Filter, uint16_t KlassenFilter, uint8_t Fertig) {
  ZccBlockIterator Iterator;
  const Zvm_Error Fehler =
      StarteIterator(Umgebung, Funktion, Schritt, Gruppe, KlassenNr, Filter, KlassenFilter, &Iterator, Fertig);
  while (Iterator.Schritt(&Iterator) != 0) {
  }
  return Fehler;
}

}  // namespace

Zvm_Error Zcc_ErzeugeIterator_AktualisiereBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t IO,
                                                  ZccBlockIterator* Iterator) {
  return StarteIterator(Umgebung, __func__, SchrittAktualisieren, Gruppe, KlassenNr, IO != 0 ? 1 : 0, 0, Iterator,
                        AKT_FERTIG);
}

Zvm_Error Zcc_AktualisiereBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, int32_t IO) {
  return LaufeGanz(Umgebung, __func__, SchrittAktualisieren, Gruppe, KlassenNr, IO != 0 ? 1 : 0, 0, AKT_FERTIG);
}

Zvm_Error Zcc_ErzeugeIterator_VerarbeiteBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                uint16_t Intervall, ZccBlockIterator* Iterator) {
  return StarteIterator(Umgebung, __func__, SchrittVerarbeiten, Gruppe, KlassenNr, Intervall, Intervall, Iterator,
                        VER_FERTIG);
}

Zvm_Error Zcc_VerarbeiteBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr, uint16_t Intervall) {
  return LaufeGanz(Umgebung, __func__, SchrittVerarbeiten, Gruppe, KlassenNr, Intervall, Intervall, VER_FERTIG);
}

Zvm_Error Zcc_VerarbeiteBloeckeSortiertNachBenutzerPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe,
                                                             uint16_t Intervall) {
  if (Gruppe != 0 && !GruppeGueltig(Gruppe)) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR, Gruppe);
  int Stufe = ZCC_MIN_PRIORITAET;
  while (Stufe <= ZCC_MAX_PRIORITAET) {
    int Naechste = KEINE_STUFE;
    for (int Objekt = 0; Objekt < ZCC_MAX_BLOCKOBJEKTE; ++Objekt) {
      const ZccBlockObjekt& O = Umgebung->Bloecke.Objekt[Objekt];
      if (!GruppeGueltig(O.Gruppe) || (Gruppe != 0 && O.Gruppe != Gruppe)) continue;
      if ((O.Flags & ZCC_BLOCKOBJEKT_PASSIV) != 0) continue;
      const int Klasse = KlassenIndex(Umgebung, O.Gruppe, O.Klasse);
      if (Klasse < 0) continue;
      const ZccBlockKlasse& K = Umgebung->Bloecke.Klasse[Klasse];
      if (Intervall != 0 && K.Intervall != Intervall) continue;
      if (O.BenutzerPrioritaet > Stufe && O.BenutzerPrioritaet < Naechste) Naechste = O.BenutzerPrioritaet;
      if (O.BenutzerPrioritaet != Stufe || K.Beschreibung == nullptr || K.Beschreibung->Verarbeite == nullptr) continue;
      ZccBlockReferenz Referenz;
      ObjektReferenz(Umgebung, Objekt, &Referenz);
      K.Beschreibung->Verarbeite(Umgebung, &Referenz);
    }
    Stufe = Naechste;
  }
  return ZVM_OK;
}

Zvm_Error Zcc_VerarbeiteBlockDirekt(ZccUmgebung* Umgebung, const ZccBlockReferenz* Referenz) {
  if (Referenz == nullptr) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERBLOCKKONTEXT, 0);
  if (Referenz->Beschreibung == nullptr) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERBLOCKKONTEXT, 1);
  if (Referenz->Funktionen == nullptr) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERBLOCKKONTEXT, 2);
  if (Referenz->Beschreibung->Verarbeite != nullptr) Referenz->Beschreibung->Verarbeite(Umgebung, Referenz);
  return ZVM_OK;
}

Zvm_Error Zcc_IteriereKlassenSortiertNachPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                                    int32_t BenutzerPrioritaet, ZccBlockRueckruf Rueckruf,
                                                    void* Kontext) {
  const Zvm_Error Fehler = PruefeBereich(Umgebung, __func__, Gruppe, KlassenNr);
  if (Fehler != ZVM_OK) return Fehler;
  Bereich B;
  KlassenBereich(Umgebung, Gruppe, KlassenNr, &B);
  ZccKlassenLauf Lauf;
  StarteKlassen(Umgebung, B, 0, BenutzerPrioritaet != 0, &Lauf);
  for (int Klasse; (Klasse = NaechsteKlasse(&Lauf)) >= 0;) {
    ZccBlockReferenz Referenz;
    KlassenReferenz(Umgebung, Klasse, &Referenz);
    if (Rueckruf != nullptr) Rueckruf(&Referenz, Kontext);
  }
  return ZVM_OK;
}

void Zcc_IteriereObjekteSortiertNachPrioritaet(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t KlassenNr,
                                               int32_t BenutzerPrioritaet, ZccBlockRueckruf Rueckruf, void* Kontext) {
  Bereich B;
  if (Rueckruf == nullptr || !KlassenBereich(Umgebung, Gruppe, KlassenNr, &B)) return;
  ZccKlassenLauf Klassen;
  StarteKlassen(Umgebung, B, 0, BenutzerPrioritaet != 0, &Klassen);
  for (int Klasse; (Klasse = NaechsteKlasse(&Klassen)) >= 0;) {
    ZccObjektLauf Objekte;
    StarteObjekte(&Objekte, Klasse);
    for (int Objekt; (Objekt = NaechstesObjekt(Umgebung, &Objekte)) >= 0;) {
      ZccBlockReferenz Referenz;
      ObjektReferenz(Umgebung, Objekt, &Referenz);
      Rueckruf(&Referenz, Kontext);
    }
  }
}
