// Actuator types, functions and connections, and the framework's regulations.
#include "framework/zcc_aktoren.h"

#include <cstring>
#include <limits>

#include "framework/zcc_internal.h"
#include "framework/zcc_io.h"

using namespace zcc_intern;

namespace {

// Needs a variable called Umgebung in the calling function. Its result serves as the return value
// where a Zvm_Error is returned.
#define MELDE(Funktion, Code, Wert) ZCC_MELDE(Umgebung, Funktion, PfadAktoren, Code, Wert)

// Depths are sums over all predecessors and can grow fast in a wide network:
// they stop at this value instead of wrapping.
constexpr int32_t MAX_TIEFE = std::numeric_limits<int32_t>::max();
// Settled depths start at 1, so neither marker can be mistaken for one. Being negative, TIEFE_FREI
// also sorts unused entries to the front.
constexpr int32_t TIEFE_OFFEN = 0;
constexpr int32_t TIEFE_FREI = -1;

// The connection table, or a report and null without a run-time data area.
ZccAktorVerbindungen* Netz(ZccUmgebung* Umgebung, const char* Funktion) {
  if (Umgebung->LaufzeitDaten != nullptr) return &Umgebung->LaufzeitDaten->Aktoren;
  MELDE(Funktion, ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
  return nullptr;
}

// The state shares its byte with the GESETZT and GEAENDERT bits, so it has to be masked before
// comparing.
bool Gueltig(const ZccAktorVerbindung& V) {
  const uint8_t Zustand = V.Zustand & ZCC_VERBINDUNG_ZUSTANDSMASKE;
  return Zustand == ZCC_VERBINDUNG_GUELTIG || Zustand == ZCC_VERBINDUNG_NEU;
}

// Replaces the state bits only; the GESETZT and GEAENDERT marks survive a change of state.
void SetzeZustand(ZccAktorVerbindung& V, uint8_t Zustand) {
  V.Zustand = static_cast<uint8_t>((V.Zustand & ~ZCC_VERBINDUNG_ZUSTANDSMASKE) | Zustand);
}

// Channel 0 is a wildcard here and in Heraus: Kanal 0 accepts connections into any channel of the
// function, Kanal 2 only those into channel 2.
bool Hinein(const ZccAktorVerbindung& V, uint16_t Id, uint8_t Kanal) {
  return Gueltig(V) && V.ZielId == Id && (Kanal == 0 || V.ZielKanal == Kanal);
}

bool Heraus(const ZccAktorVerbindung& V, uint16_t Id, uint8_t Kanal) {
  return Gueltig(V) && V.QuellId == Id && (Kanal == 0 || V.QuellKanal == Kanal);
}

ZccAktorFunktion* FunktionVon(ZccUmgebung* Umgebung, uint16_t Id) {
  // Id 0 marks an empty slot in the function table; without this test the search would return the
  // first empty slot as a function.
  if (Id == 0) return nullptr;
  for (ZccAktorFunktion& F : Umgebung->Aktoren.Funktion) {
    if (F.Id == Id) return &F;
  }
  return nullptr;
}

// Shares the search above by casting const away; the result is const again, so nothing is written
// through it.
const ZccAktorFunktion* FunktionVon(const ZccUmgebung* Umgebung, uint16_t Id) {
  return FunktionVon(const_cast<ZccUmgebung*>(Umgebung), Id);
}

// Types count from 1, so type 1 is found in slot 0. Null for a number out of range or a type that
// has not been defined.
const ZccAktorRegelungsFunktionen* TypVon(const ZccUmgebung* Umgebung, const ZccAktorFunktion& F) {
  return F.Typ >= 1 && F.Typ <= ZCC_ANZAHL_AKTORTYPEN ? Umgebung->Aktoren.Typ[F.Typ - 1] : nullptr;
}

// A request on its way through the network. Priority 0 means that there is no request; among the
// others the smaller number wins.
struct Anforderung {
  int8_t Prioritaet;
  int32_t Wert;
  uint16_t Taktzeit1;
  uint16_t Taktzeit2;
};

void Speichere(ZccAktorVerbindung& V, const Anforderung& A) {
  V.Prioritaet = A.Prioritaet;
  V.Wert = A.Wert;
  V.Taktzeit1 = A.Taktzeit1;
  V.Taktzeit2 = A.Taktzeit2;
  // GESETZT carries the values over the next Zcc_InvalidiereAktoren, GEAENDERT makes the target
  // function regulate. Both are set even when the new values equal the old ones.
  V.Zustand |= ZCC_VERBINDUNG_GESETZT | ZCC_VERBINDUNG_GEAENDERT;
}

// Stores the request on every valid connection that passes the test.
template <typename Test>
Zvm_Error Setze(ZccUmgebung* Umgebung, const char* Funktion, uint16_t Id, const Anforderung& A, Test Passt) {
  ZccAktorVerbindungen* N = Netz(Umgebung, Funktion);
  if (N == nullptr) return ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS;
  // Id 0 is the source of all default inputs, so writing to its outputs would overwrite the inputs
  // of many functions at once. The call is ignored without a report.
  if (Id == 0) return ZVM_OK;
  for (ZccAktorVerbindung& V : N->Verbindung) {
    if (Gueltig(V) && Passt(V)) Speichere(V, A);
  }
  return ZVM_OK;
}

// The winning request: the smallest non-zero priority, then the larger value,
// then the first in table order.
const ZccAktorVerbindung* Gewinner(const ZccAktorVerbindungen& N, uint16_t Id, uint8_t Kanal) {
  const ZccAktorVerbindung* Bester = nullptr;
  for (const ZccAktorVerbindung& V : N.Verbindung) {
    if (!Hinein(V, Id, Kanal) || V.Prioritaet == 0) continue;
    // With priority/value pairs 0/90, 3/80, 2/10 and 2/40 the last one wins: 0 is skipped, 2 beats
    // 3, and 40 beats 10. The strict comparisons keep the earlier entry when both are equal.
    if (Bester == nullptr || V.Prioritaet < Bester->Prioritaet ||
        (V.Prioritaet == Bester->Prioritaet && V.Wert > Bester->Wert)) {
      Bester = &V;
    }
  }
  return Bester;
}

// Fills the outputs the caller asked for and returns whether there was a request. Without a
// connection they become 0, so callers never see stale contents.
int32_t GibAnforderung(const ZccAktorVerbindung* V, int8_t* Prioritaet, int32_t* Wert, uint16_t* Taktzeit1,
                       uint16_t* Taktzeit2) {
  if (Prioritaet != nullptr) *Prioritaet = V != nullptr ? V->Prioritaet : 0;
  if (Wert != nullptr) *Wert = V != nullptr ? V->Wert : 0;
  if (Taktzeit1 != nullptr) *Taktzeit1 = V != nullptr ? V->Taktzeit1 : 0;
  if (Taktzeit2 != nullptr) *Taktzeit2 = V != nullptr ? V->Taktzeit2 : 0;
  return V != nullptr ? 1 : 0;
}

// Counts the matches even without a callback, so a null Rueckruf just asks for their number.
// Unlike Gewinner it also visits connections whose priority is 0.
template <typename Test>
int32_t Iteriere(ZccUmgebung* Umgebung, const char* Funktion, ZccAktorAnforderungRueckruf Rueckruf, void* Kontext,
                 Test Passt) {
  ZccAktorVerbindungen* N = Netz(Umgebung, Funktion);
  if (N == nullptr) return 0;
  int32_t Aufrufe = 0;
  for (const ZccAktorVerbindung& V : N->Verbindung) {
    if (!Passt(V)) continue;
    if (Rueckruf != nullptr) Rueckruf(Umgebung, V.Prioritaet, V.Wert, V.Taktzeit1, V.Taktzeit2, Kontext);
    ++Aufrufe;
  }
  return Aufrufe;
}

// Dependency depth of every connection: 1 from outside the network (source
// 0), else 1 plus the depths of the connections into its source function.
// A cycle is broken by counting its unsettled predecessors as 1.
void BerechneTiefen(ZccUmgebung* Umgebung, const ZccAktorVerbindungen& N) {
  // The result stays in the environment's Tiefe table, indexed like the connections. In a chain 0
  // to A, A to B, B to C the depths are 1, 2 and 3; with two outside inputs into A, the connection
  // A to B gets 1 + 1 + 1 = 3.
  int32_t* Tiefe = Umgebung->Aktoren.Tiefe;
  for (int I = 0; I < ZCC_MAX_AKTORVERBINDUNGEN; ++I) Tiefe[I] = Gueltig(N.Verbindung[I]) ? TIEFE_OFFEN : TIEFE_FREI;
  // Each round settles at least one connection, either because its predecessors are done or by
  // force at the end, so the loop terminates.
  for (;;) {
    bool Offen = false;
    bool Geklaert = false;
    int ErsteOffene = -1;
    for (int I = 0; I < ZCC_MAX_AKTORVERBINDUNGEN; ++I) {
      if (Tiefe[I] != TIEFE_OFFEN) continue;
      // 64 bits, because adding depths that already stand at MAX_TIEFE would overflow 32 bits
      // before the cap is applied.
      int64_t Summe = 1;
      bool Bereit = true;
      if (N.Verbindung[I].QuellId != 0) {
        for (int J = 0; J < ZCC_MAX_AKTORVERBINDUNGEN; ++J) {
          if (Tiefe[J] == TIEFE_FREI || N.Verbindung[J].ZielId != N.Verbindung[I].QuellId) continue;
          // An open predecessor adds 0 to the sum, which does no harm: the sum is dropped when
          // Bereit is false.
          if (Tiefe[J] == TIEFE_OFFEN) Bereit = false;
          Summe += Tiefe[J];
        }
      }
      if (Bereit) {
        Tiefe[I] = static_cast<int32_t>(Summe < MAX_TIEFE ? Summe : MAX_TIEFE);
        Geklaert = true;
      } else {
        Offen = true;
        if (ErsteOffene < 0) ErsteOffene = I;
      }
    }
    if (!Offen) return;
    // What was settled in this round may free others in the next one, so a cycle is assumed only
    // after a round without progress.
    if (Geklaert) continue;
    int64_t Summe = 1;
    for (int J = 0; J < ZCC_MAX_AKTORVERBINDUNGEN; ++J) {
      if (Tiefe[J] == TIEFE_FREI || N.Verbindung[J].ZielId != N.Verbindung[ErsteOffene].QuellId) continue;
      // For a cycle of just A to B and B to A, the first one counts the other as 1 and gets depth
      // 2. The next round then finds its predecessor settled and gives the second one 3.
      Summe += Tiefe[J] == TIEFE_OFFEN ? 1 : Tiefe[J];
    }
    Tiefe[ErsteOffene] = static_cast<int32_t>(Summe < MAX_TIEFE ? Summe : MAX_TIEFE);
  }
}

void Sortiere(ZccUmgebung* Umgebung, ZccAktorVerbindungen& N) {
  // Zcc_VerbindeAktoren clears the mark when it adds a connection. Removing one does not, because
  // the remaining order still holds and Zcc_VerarbeiteAktoren skips the freed entry.
  if (N.Sortiert != 0) return;
  BerechneTiefen(Umgebung, N);
  const int32_t* Tiefe = Umgebung->Aktoren.Tiefe;
  // Insertion sort keeps equal depths in index order.
  for (int I = 0; I < ZCC_MAX_AKTORVERBINDUNGEN; ++I) {
    int Stelle = I;
    while (Stelle > 0 && Tiefe[N.Reihenfolge[Stelle - 1]] > Tiefe[I]) {
      N.Reihenfolge[Stelle] = N.Reihenfolge[Stelle - 1];
      --Stelle;
    }
    // The index is kept in one byte, which limits the connection table to 256 entries.
    N.Reihenfolge[Stelle] = static_cast<uint8_t>(I);
  }
  N.Sortiert = 1;
}

// Regulates the function when it or one of its inputs changed.
int32_t RegleBeiAenderung(ZccUmgebung* Umgebung, ZccAktorVerbindungen& N, uint16_t Id) {
  ZccAktorFunktion* F = FunktionVon(Umgebung, Id);
  if (F == nullptr) return 0;
  bool Geaendert = (F->Flags & ZCC_AKTOR_REGELN) != 0;
  // The marks are taken back before Regeln runs, so a change raised during the regulation is kept
  // for the next visit.
  F->Flags &= static_cast<uint8_t>(~ZCC_AKTOR_REGELN);
  for (ZccAktorVerbindung& V : N.Verbindung) {
    // The loop runs on after the first hit to collect the marks of all inputs: three changed
    // inputs lead to one regulation, not three.
    if (!Hinein(V, Id, 0) || (V.Zustand & ZCC_VERBINDUNG_GEAENDERT) == 0) continue;
    V.Zustand &= static_cast<uint8_t>(~ZCC_VERBINDUNG_GEAENDERT);
    Geaendert = true;
  }
  const ZccAktorRegelungsFunktionen* Typ = TypVon(Umgebung, *F);
  // By now the marks are used up, even when the type has no regulation.
  if (!Geaendert || Typ == nullptr || Typ->Regeln == nullptr) return 0;
  Typ->Regeln(Umgebung, ZccAktorFunktionsSchluessel{Id, -1});
  return 1;
}

// The framework's regulations: each reads the winning request over all input
// channels and writes its output channels.

Anforderung Eingang(ZccUmgebung* Umgebung, uint16_t Id) {
  // Without a request all fields are 0. The regulations pass such a result on like any other, and
  // Gewinner ignores it at the next function because of its priority 0.
  Anforderung A{};
  Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, 0, &A.Prioritaet, &A.Wert, &A.Taktzeit1,
                                                  &A.Taktzeit2);
  return A;
}

// Storing marks the outgoing connections as changed, and this is what makes the functions behind
// regulate in turn.
void Ausgang(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, const Anforderung& A) {
  Zcc_SetAusgangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, Kanal, A.Prioritaet, A.Wert, A.Taktzeit1,
                                                  A.Taktzeit2);
}

// Priority class 1 forces off, whatever value the request carries.
bool ErzwingtAus(const Anforderung& A) { return Zcc_GetPrioritaetsKlasse(A.Prioritaet) == 1; }

// The application's callbacks of a function around a regulation.
struct Rahmen {
  // Null when the function is unknown or was defined without callbacks; the methods below then do
  // nothing.
  const ZccAktorFunktionsCallbacks* Callbacks;
  ZccAktorFunktionsSchluessel Schluessel;
  ZccAktorGrenzen Grenzen;
  // The answer of the Beginn callback, kept for Ende; it stays 0 when there is no such callback.
  uint32_t Wort;

  Rahmen(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion)
      : Callbacks(nullptr), Schluessel(Funktion), Grenzen{0, 100, 100, 0}, Wort(0) {
    const ZccAktorFunktion* F = FunktionVon(Umgebung, Funktion.FunktionsId);
    if (F != nullptr) Callbacks = F->Callbacks;
  }
  // RegleSchalter passes null for Ziel, so a callback used for a function of that type must not
  // rely on getting limits.
  void Begrenze(ZccUmgebung* Umgebung, ZccAktorGrenzen* Ziel) {
    if (Callbacks != nullptr && Callbacks->Grenzen != nullptr) Callbacks->Grenzen(Umgebung, Schluessel, Ziel);
  }
  void Beginne(ZccUmgebung* Umgebung) {
    if (Callbacks != nullptr && Callbacks->Beginn != nullptr) Wort = Callbacks->Beginn(Umgebung, Schluessel);
  }
  void Beende(ZccUmgebung* Umgebung, ZccAktorGrenzen* Ziel, uint32_t Mit) {
    if (Callbacks != nullptr && Callbacks->Ende != nullptr) Callbacks->Ende(Umgebung, Schluessel, Ziel, Mit);
  }
};

void RegleSchalter(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion) {
  Rahmen R(Umgebung, Funktion);
  Anforderung A = Eingang(Umgebung, Funktion.FunktionsId);
  R.Begrenze(Umgebung, nullptr);
  // The priority is kept, so the functions behind recognise the forcing class as well and switch
  // off themselves.
  if (ErzwingtAus(A)) A = Anforderung{A.Prioritaet, 0, 1, 0};
  Ausgang(Umgebung, Funktion.FunktionsId, 1, A);
  R.Beende(Umgebung, nullptr, 0);
}

// Relay and signal output: inversion, forced off, the limits; then the slot
// is set and the result passed on.
void RegleStellglied(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion, bool IstRelais) {
  Rahmen R(Umgebung, Funktion);
  Anforderung A = Eingang(Umgebung, Funktion.FunktionsId);
  // Must come before G is used: the callback can supply the slot, the inversion and the limits for
  // this function.
  R.Begrenze(Umgebung, &R.Grenzen);
  R.Beginne(Umgebung);
  const ZccAktorGrenzen& G = R.Grenzen;
  int32_t Wert = A.Wert;
  // Inversion knows only on and off. With Maximum 100 a request of 0 becomes 100, and a request of
  // 30 becomes 0.
  if (G.Invertieren != 0) Wert = A.Wert < 1 ? G.Maximum : 0;
  // Tested after the inversion, so that forcing off also gives 0 on an inverted output instead of
  // its maximum.
  if (ErzwingtAus(A)) {
    Wert = 0;
    A.Taktzeit1 = 1;
    A.Taktzeit2 = 0;
  } else if (Wert > 0) {
    // Only positive values are limited, so off stays off: with Minimum 20 a request of 5 becomes
    // 20, but 0 remains 0. Maximum is applied last and wins if the two contradict each other.
    if (Wert < G.Minimum) Wert = G.Minimum;
    if (Wert > G.Maximum) Wert = G.Maximum;
  }
  if (IstRelais) {
    Zcc_SetRelaisWertUndTaktzeiten(Umgebung, G.Slot, Wert, A.Taktzeit1, 0, A.Taktzeit2);
    // The value read back from the relay is passed on instead of the requested one, so the
    // functions behind follow what the slot reports.
    A.Wert = Zcc_GetRelaisWertUndStatus(Umgebung, G.Slot, nullptr);
  } else {
    // Limited rather than cut to 16 bits: 40000 becomes 32767, where a plain cast would give a
    // negative number. The limited value is also the one passed on.
    const int16_t Ausgabe = static_cast<int16_t>(Wert < INT16_MIN ? INT16_MIN : Wert > INT16_MAX ? INT16_MAX : Wert);
    Zcc_SetAusgangWertUndTaktzeiten(Umgebung, G.Slot, Ausgabe, A.Taktzeit1, 0, A.Taktzeit2);
    A.Wert = Ausgabe;
  }
  Ausgang(Umgebung, Funktion.FunktionsId, 1, A);
  R.Beende(Umgebung, &R.Grenzen, R.Wort);
}

void RegleRelais(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion) {
  RegleStellglied(Umgebung, Funktion, true);
}

void RegleAusgang(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion) {
  RegleStellglied(Umgebung, Funktion, false);
}

// Two channels: the request unchanged on 1, on/off on 2. Requests of the
// forcing class pass unchanged; the functions behind decide.
void RegleZweikanal(ZccUmgebung* Umgebung, ZccAktorFunktionsSchluessel Funktion) {
  Rahmen R(Umgebung, Funktion);
  const Anforderung A = Eingang(Umgebung, Funktion.FunktionsId);
  // The limits do not touch the request here; they are only handed on to the Ende callback.
  R.Begrenze(Umgebung, &R.Grenzen);
  R.Beginne(Umgebung);
  Ausgang(Umgebung, Funktion.FunktionsId, 1, A);
  // A request of 35 appears as 35 on channel 1 and as 100 on channel 2. The comparison is with 0,
  // so a negative value counts as on too.
  Ausgang(Umgebung, Funktion.FunktionsId, 2, Anforderung{A.Prioritaet, A.Wert != 0 ? 100 : 0, 1, 0});
  R.Beende(Umgebung, &R.Grenzen, R.Wort);
}

// None of the four tables has an event handler, so Zcc_SendeAktorEreignis passes over functions of
// these types.
const ZccAktorRegelungsFunktionen Schalter{RegleSchalter, nullptr};
const ZccAktorRegelungsFunktionen Relais{RegleRelais, nullptr};
const ZccAktorRegelungsFunktionen AusgangTyp{RegleAusgang, nullptr};
const ZccAktorRegelungsFunktionen Zweikanal{RegleZweikanal, nullptr};

}  // namespace

const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenSchalter() { return &Schalter; }
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenRelais() { return &Relais; }
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenAusgang() { return &AusgangTyp; }
const ZccAktorRegelungsFunktionen* Zcc_GetAktorRegelungsFunktionenZweikanal() { return &Zweikanal; }

Zvm_Error Zcc_DefiniereAktorTyp(ZccUmgebung* Umgebung, int32_t Typ, const ZccAktorRegelungsFunktionen* Tabelle) {
  if (Typ < 1 || Typ > ZCC_ANZAHL_AKTORTYPEN) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORTYP, Typ);
  if (Tabelle == nullptr) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORREGELUNGSFUNKTIONEN, 0);
  // A type can be defined only once; a second table is reported and the first one stays in force.
  if (Umgebung->Aktoren.Typ[Typ - 1] != nullptr) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORTYP, Typ);
  // Only the pointer is kept, so the table must live as long as the environment uses it.
  Umgebung->Aktoren.Typ[Typ - 1] = Tabelle;
  return ZVM_OK;
}

uint16_t Zcc_DefiniereAktor(ZccUmgebung* Umgebung, int32_t Typ, uint8_t Nr, uint8_t Index,
                            const ZccAktorFunktionsCallbacks* Callbacks) {
  if (Netz(Umgebung, __func__) == nullptr) return 0;
  ZccAktorTabellen& T = Umgebung->Aktoren;
  // The type has to be defined with Zcc_DefiniereAktorTyp first; a number in range is not enough.
  if (Typ < 1 || Typ > ZCC_ANZAHL_AKTORTYPEN || T.Typ[Typ - 1] == nullptr) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORTYP, Typ);
    return 0;
  }
  if (Nr == 0) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSID, 0);
    return 0;
  }
  if (T.Anzahl >= ZCC_MAX_AKTORFUNKTIONEN) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSINDEX, T.Anzahl);
    return 0;
  }
  const uint16_t Id = Zcc_BildeAktorFunktionsId(Nr, Index);
  // Ids must be unique, because FunktionVon stops at the first match and a second entry would
  // never be found.
  if (FunktionVon(Umgebung, Id) != nullptr) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORFUNKTION, Id);
    return 0;
  }
  ZccAktorFunktion* F = nullptr;
  for (ZccAktorFunktion& Eintrag : T.Funktion) {
    if (Eintrag.Id == 0) {
      F = &Eintrag;
      break;
    }
  }
  if (F == nullptr) {
    MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSINDEX, T.Anzahl);
    return 0;
  }
  // Field by field on a cleared entry: the padding stays zero, so that two
  // runs that define the same functions leave the same bytes.
  std::memset(static_cast<void*>(F), 0, sizeof *F);
  F->Typ = static_cast<uint8_t>(Typ);
  F->Id = Id;
  F->Callbacks = Callbacks;
  F->BenutzerDaten = 0;
  // Makes the first Zcc_VerarbeiteAktoren regulate the function even if no request has arrived.
  F->Flags = ZCC_AKTOR_REGELN;
  ++T.Anzahl;
  // The default input: source 0, channel 0 into channel 1. It gives requests from outside a place
  // to be stored, and Zcc_InvalidiereAktoren keeps it without renewal.
  Zcc_VerbindeAktoren(Umgebung, 0, 0, Id, 1);
  return Id;
}

Zvm_Error Zcc_SetBenutzerDatenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint32_t Daten) {
  ZccAktorFunktion* F = FunktionVon(Umgebung, Id);
  if (F == nullptr) return MELDE(__func__, ZCC_FEHLER_UNGUELTIGERAKTORFUNKTION, Id);
  F->BenutzerDaten = Daten;
  return ZVM_OK;
}

uint32_t Zcc_GetBenutzerDatenByAktorFunktion(const ZccUmgebung* Umgebung, uint16_t Id) {
  const ZccAktorFunktion* F = FunktionVon(Umgebung, Id);
  // An unknown id gives 0 without a report, which looks the same as stored data of 0.
  return F != nullptr ? F->BenutzerDaten : 0;
}

// Adds a connection or renews an existing one. Callers have to repeat it between calls of
// Zcc_InvalidiereAktoren, or the connection expires; a renewed one keeps its stored request.
Zvm_Error Zcc_VerbindeAktoren(ZccUmgebung* Umgebung, uint16_t QuellId, uint8_t QuellKanal, uint16_t ZielId,
                              uint8_t ZielKanal) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS;
  ZccAktorVerbindung* Frei = nullptr;
  for (ZccAktorVerbindung& V : N->Verbindung) {
    if (!Gueltig(V)) {
      // Only remembers the free slot and searches on, since the same connection may stand further
      // back and must not be entered twice.
      if (Frei == nullptr && (V.Zustand & ZCC_VERBINDUNG_ZUSTANDSMASKE) == ZCC_VERBINDUNG_FREI) Frei = &V;
      continue;
    }
    if (V.QuellId != QuellId || V.QuellKanal != QuellKanal || V.ZielId != ZielId || V.ZielKanal != ZielKanal) continue;
    // A connection that is already NEU is left alone, so repeating the call before the next
    // invalidation triggers no further regulation.
    if ((V.Zustand & ZCC_VERBINDUNG_ZUSTANDSMASKE) != ZCC_VERBINDUNG_NEU) {
      SetzeZustand(V, ZCC_VERBINDUNG_NEU);
      V.Zustand |= ZCC_VERBINDUNG_GEAENDERT;
    }
    return ZVM_OK;
  }
  // A full table loses the connection: say so rather than drop it unseen.
  if (Frei == nullptr) return MELDE(__func__, ZVM_ERROR_OVERFLOW, ZielId);
  *Frei = ZccAktorVerbindung{};
  Frei->Zustand = ZCC_VERBINDUNG_NEU | ZCC_VERBINDUNG_GEAENDERT;
  Frei->QuellId = QuellId;
  Frei->QuellKanal = QuellKanal;
  Frei->ZielId = ZielId;
  Frei->ZielKanal = ZielKanal;
  // A new connection can change the depths of others; a renewed one cannot, so only this path asks
  // for sorting.
  N->Sortiert = 0;
  return ZVM_OK;
}

// Ages requests and connections in two steps. A new connection with a request, not renewed, loses
// its NEU state and GESETZT mark in the first call; the second call clears the request and frees
// the entry.
Zvm_Error Zcc_InvalidiereAktoren(ZccUmgebung* Umgebung) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS;
  for (ZccAktorVerbindung& V : N->Verbindung) {
    if ((V.Zustand & ZCC_VERBINDUNG_GESETZT) != 0) {
      V.Zustand &= static_cast<uint8_t>(~ZCC_VERBINDUNG_GESETZT);
    } else {
      V.Prioritaet = 0;
      V.Wert = 0;
      V.Taktzeit1 = 0;
      V.Taktzeit2 = 0;
    }
    const uint8_t Zustand = V.Zustand & ZCC_VERBINDUNG_ZUSTANDSMASKE;
    if (Zustand == ZCC_VERBINDUNG_FREI) continue;
    ZccAktorFunktion* Ziel = FunktionVon(Umgebung, V.ZielId);
    // Applies only while the target function exists; otherwise a default input ages like the rest.
    if (Ziel != nullptr && V.QuellId == 0 && V.QuellKanal == 0) continue;  // a default input stays
    if (Zustand == ZCC_VERBINDUNG_NEU) {
      SetzeZustand(V, ZCC_VERBINDUNG_GUELTIG);
      continue;
    }
    V = ZccAktorVerbindung{};
    // The freed entry can no longer carry a change mark, so the function's own flag makes it
    // regulate without the lost input.
    if (Ziel != nullptr) Ziel->Flags |= ZCC_AKTOR_REGELN;
  }
  return ZVM_OK;
}

Zvm_Error Zcc_BelebeAktorVerbindung(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS;
  for (ZccAktorVerbindung& V : N->Verbindung) {
    // Saves the connections from the next invalidation without marking a change, so unlike
    // Zcc_VerbindeAktoren this does not cause a regulation.
    if (Gueltig(V) && V.ZielId == Id && V.ZielKanal == Kanal) SetzeZustand(V, ZCC_VERBINDUNG_NEU);
  }
  return ZVM_OK;
}

Zvm_Error Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                          int8_t Prioritaet, int32_t Wert, uint16_t Taktzeit1,
                                                          uint16_t Taktzeit2) {
  // The channel must match exactly: unlike in the reading functions, 0 is no wildcard here.
  return Setze(Umgebung, __func__, Id, Anforderung{Prioritaet, Wert, Taktzeit1, Taktzeit2},
               [Id, Kanal](const ZccAktorVerbindung& V) { return V.ZielId == Id && V.ZielKanal == Kanal; });
}

Zvm_Error Zcc_SetEingangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t Prioritaet,
                                             int32_t Wert) {
  return Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, Kanal, Prioritaet, Wert, 1, 0);
}

Zvm_Error Zcc_SetStandardEingangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                     int32_t Wert) {
  return Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, Kanal, ZCC_STANDARD_PRIORITAET, Wert, 1, 0);
}

Zvm_Error Zcc_SetAusgangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                          int8_t Prioritaet, int32_t Wert, uint16_t Taktzeit1,
                                                          uint16_t Taktzeit2) {
  // Reaches all connections leaving this channel, so one output can feed several functions.
  // Without a connection the value is stored nowhere and the call still returns ZVM_OK.
  return Setze(Umgebung, __func__, Id, Anforderung{Prioritaet, Wert, Taktzeit1, Taktzeit2},
               [Id, Kanal](const ZccAktorVerbindung& V) { return V.QuellId == Id && V.QuellKanal == Kanal; });
}

Zvm_Error Zcc_SetAusgangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t Prioritaet,
                                             int32_t Wert) {
  return Zcc_SetAusgangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, Kanal, Prioritaet, Wert, 1, 0);
}

Zvm_Error Zcc_SetEingangsWertUndTaktzeitenByVerbindung(ZccUmgebung* Umgebung, ZccAktorVerbindungsSchluessel S,
                                                       int8_t Prioritaet, int32_t Wert, uint16_t Taktzeit1,
                                                       uint16_t Taktzeit2) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS;
  for (ZccAktorVerbindung& V : N->Verbindung) {
    // Source 0 is allowed here, so a single default input can be addressed. If no connection
    // matches, nothing is written and nothing reported.
    if (Gueltig(V) && V.QuellId == S.QuellId && V.QuellKanal == S.QuellKanal && V.ZielId == S.ZielId &&
        V.ZielKanal == S.ZielKanal) {
      Speichere(V, Anforderung{Prioritaet, Wert, Taktzeit1, Taktzeit2});
      break;
    }
  }
  return ZVM_OK;
}

int32_t Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                        int8_t* Prioritaet, int32_t* Wert, uint16_t* Taktzeit1,
                                                        uint16_t* Taktzeit2) {
  const ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  return GibAnforderung(N != nullptr ? Gewinner(*N, Id, Kanal) : nullptr, Prioritaet, Wert, Taktzeit1, Taktzeit2);
}

int32_t Zcc_GetEingangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t* Prioritaet,
                                           int32_t* Wert) {
  return Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, Kanal, Prioritaet, Wert, nullptr, nullptr);
}

int32_t Zcc_GetAusgangsWertUndTaktzeitenByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                                        int8_t* Prioritaet, int32_t* Wert, uint16_t* Taktzeit1,
                                                        uint16_t* Taktzeit2) {
  const ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  const ZccAktorVerbindung* Gefunden = nullptr;
  // Takes the first match in table order without weighing priorities, so with Kanal 0 the position
  // in the table decides which channel is read.
  for (int I = 0; N != nullptr && Id != 0 && I < ZCC_MAX_AKTORVERBINDUNGEN && Gefunden == nullptr; ++I) {
    if (Heraus(N->Verbindung[I], Id, Kanal)) Gefunden = &N->Verbindung[I];
  }
  return GibAnforderung(Gefunden, Prioritaet, Wert, Taktzeit1, Taktzeit2);
}

int32_t Zcc_GetAusgangsWertByAktorFunktion(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal, int8_t* Prioritaet,
                                           int32_t* Wert) {
  return Zcc_GetAusgangsWertUndTaktzeitenByAktorFunktion(Umgebung, Id, Kanal, Prioritaet, Wert, nullptr, nullptr);
}

int32_t Zcc_IteriereEingangsVerbindungen(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                         ZccAktorAnforderungRueckruf Rueckruf, void* Kontext) {
  return Iteriere(Umgebung, __func__, Rueckruf, Kontext,
                  [Id, Kanal](const ZccAktorVerbindung& V) { return Hinein(V, Id, Kanal); });
}

int32_t Zcc_IteriereAusgangsVerbindungen(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Kanal,
                                         ZccAktorAnforderungRueckruf Rueckruf, void* Kontext) {
  return Iteriere(Umgebung, __func__, Rueckruf, Kontext,
                  [Id, Kanal](const ZccAktorVerbindung& V) { return Heraus(V, Id, Kanal); });
}

// Sorting ahead of time is optional, as Zcc_VerarbeiteAktoren and Zcc_SendeAktorEreignis sort on
// their own when needed.
Zvm_Error Zcc_SortiereAktorVerbindungen(ZccUmgebung* Umgebung) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS;
  Sortiere(Umgebung, *N);
  return ZVM_OK;
}

int32_t Zcc_VerarbeiteAktoren(ZccUmgebung* Umgebung) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return 0;
  Sortiere(Umgebung, *N);
  int32_t Regelungen = 0;
  // Rising depth puts a function's inputs before its outputs. If a switch feeds a relay, the
  // switch's default input has depth 1 and the link depth 2: the switch regulates first, marks the
  // link, and the relay follows in the same run.
  for (uint8_t Index : N->Reihenfolge) {
    // The order covers the whole table, unused entries included. A function with several inputs is
    // visited once for each, but regulates again only if something has changed since.
    if (Index < ZCC_MAX_AKTORVERBINDUNGEN && Gueltig(N->Verbindung[Index])) {
      Regelungen += RegleBeiAenderung(Umgebung, *N, N->Verbindung[Index].ZielId);
    }
  }
  // Functions without input connections are reached here.
  for (const ZccAktorFunktion& F : Umgebung->Aktoren.Funktion) {
    // Also picks up marks raised after a function's last visit, as can happen in a cycle.
    if (F.Id != 0) Regelungen += RegleBeiAenderung(Umgebung, *N, F.Id);
  }
  return Regelungen;
}

int32_t Zcc_SendeAktorEreignis(ZccUmgebung* Umgebung, uint8_t Ereignis) {
  ZccAktorVerbindungen* N = Netz(Umgebung, __func__);
  if (N == nullptr) return 0;
  Sortiere(Umgebung, *N);
  int32_t Behandelt = 0;
  for (const ZccAktorFunktion& F : Umgebung->Aktoren.Funktion) {
    const ZccAktorRegelungsFunktionen* Typ = F.Id != 0 ? TypVon(Umgebung, F) : nullptr;
    // The event goes to all functions whose type has a handler, without stopping at the first that
    // accepts it; a result other than 0 counts as handled.
    if (Typ != nullptr && Typ->Ereignis != nullptr &&
        Typ->Ereignis(Umgebung, ZccAktorFunktionsSchluessel{F.Id, -1}, Ereignis) != 0) {
      ++Behandelt;
    }
  }
  return Behandelt;
}
