/*
 * Sets up the environment record and passes framework errors on. Zcc_MeldeFehler notes the code in
 * the environment and calls the application's error slot, for which Zcc_FehlerAusgeben is a ready
 * function. That one keeps its memory of printed errors outside the environment, in one state
 * shared by all of them, and takes its time from DatumZeit.
 */
#include "framework/zcc_umgebung.h"

#include <cstring>

#include "platform/platform.h"
#include "framework/test_support.h"

namespace {

// What Zcc_FehlerAusgeben remembers to hold back repeats.
struct GemeldeterFehler {
  // Only the pointer is kept and compared later, so the string must outlive the entry, as a
  // literal does.
  const char* Funktion;
  uint32_t Zeile;
  int32_t Code;
  int32_t Wert;
  uint32_t Zeit;
  // Without it an empty slot would equal an error with a null function and all numbers 0.
  bool Belegt;
};

constexpr int GEMERKTE_FEHLER = 16;
constexpr uint32_t WIEDERHOLUNG_SEKUNDEN = 3600;
constexpr uint32_t FENSTER_SEKUNDEN = 60;
constexpr int MELDUNGEN_PRO_FENSTER = 8;

struct Ausgabe {
  GemeldeterFehler Gemerkt[GEMERKTE_FEHLER];
  int NaechsterPlatz;
  bool FensterOffen;
  uint32_t FensterBeginn;
  int FensterMeldungen;
  uint32_t Zurueckgehalten;
};

Ausgabe Zustand;

// Path and error name take no part. Equal pointers, two nulls included, settle it before the texts
// are compared.
bool GleicherFehler(const GemeldeterFehler& Eintrag, const char* Funktion, uint32_t Zeile, int32_t Code,
                    int32_t Wert) {
  if (!Eintrag.Belegt || Eintrag.Zeile != Zeile || Eintrag.Code != Code || Eintrag.Wert != Wert) return false;
  if (Eintrag.Funktion == Funktion) return true;
  return Eintrag.Funktion != nullptr && Funktion != nullptr && std::strcmp(Eintrag.Funktion, Funktion) == 0;
}

const char* Text(const char* Wert) { return Wert != nullptr ? Wert : "?"; }

}  // namespace

Zvm_Error Zcc_InitialisiereUmgebung(ZccUmgebung* Umgebung, uint32_t Behalten) {
  ZVM_CHECK_NULL(Umgebung);
  // Both pointers are saved first, because the memset wipes them along with the rest.
  const ZccUmgebungCallbacks* Callbacks = Umgebung->Callbacks;
  ZccLaufzeitDaten* Daten = Umgebung->LaufzeitDaten;
  std::memset(Umgebung, 0, sizeof *Umgebung);
  Umgebung->Schritt = 1;
  if (Behalten != 0) {
    Umgebung->Callbacks = Callbacks;
    Umgebung->LaufzeitDaten = Daten;
  }
  return ZVM_OK;
}

void Zcc_SetUmgebungCallbacks(ZccUmgebung* Umgebung, const ZccUmgebungCallbacks* Callbacks) {
  Umgebung->Callbacks = Callbacks;
}

void Zcc_SetLaufzeitDaten(ZccUmgebung* Umgebung, ZccLaufzeitDaten* Daten) { Umgebung->LaufzeitDaten = Daten; }

ZccLaufzeitDaten* Zcc_GetLaufzeitDaten(const ZccUmgebung* Umgebung) { return Umgebung->LaufzeitDaten; }

int32_t Zcc_HatLaufzeitDaten(const ZccUmgebung* Umgebung) { return Umgebung->LaufzeitDaten != nullptr ? 1 : 0; }

Zvm_Error Zcc_MeldeFehler(ZccUmgebung* Umgebung, const char* Funktion, const char* Pfad, uint32_t Zeile,
                          const char* FehlerName, int32_t FehlerCode, int32_t Wert) {
  // Even without an environment the code goes back, so a caller can return it directly.
  if (Umgebung == nullptr) return FehlerCode;
  // Set before the callback, which can therefore read it from the environment.
  Umgebung->LetzterFehler = FehlerCode;
  if (Umgebung->Callbacks != nullptr && Umgebung->Callbacks->Fehler != nullptr) {
    Umgebung->Callbacks->Fehler(Umgebung, Funktion, Pfad, Zeile, FehlerName, FehlerCode, Wert);
  }
  return FehlerCode;
}

void Zcc_FehlerAusgeben(ZccUmgebung* Umgebung, const char* Funktion, const char* Pfad, uint32_t Zeile,
                        const char* FehlerName, int32_t FehlerCode, int32_t Wert) {
  const uint32_t Jetzt = Umgebung != nullptr ? Umgebung->DatumZeit : 0;
  Ausgabe& A = Zustand;

  GemeldeterFehler* Eintrag = nullptr;
  // At most one slot matches, since a known error reuses its slot below.
  for (GemeldeterFehler& Gemerkt : A.Gemerkt) {
    if (GleicherFehler(Gemerkt, Funktion, Zeile, FehlerCode, Wert)) Eintrag = &Gemerkt;
  }
  // The configuration is derived again every second, so a refused definition
  // comes back every second: once an hour is enough.
  if (Eintrag != nullptr && Jetzt - Eintrag->Zeit < WIEDERHOLUNG_SEKUNDEN) {
    ++A.Zurueckgehalten;
    return;
  }
  // The minute begins with a message, not on a fixed boundary.
  if (!A.FensterOffen || Jetzt - A.FensterBeginn >= FENSTER_SEKUNDEN) {
    A.FensterOffen = true;
    A.FensterBeginn = Jetzt;
    A.FensterMeldungen = 0;
  }
  // Checked before the error is remembered: one dropped here is not taken for a repeat and can be
  // printed in the next window.
  if (A.FensterMeldungen >= MELDUNGEN_PRO_FENSTER) {
    ++A.Zurueckgehalten;
    return;
  }
  ++A.FensterMeldungen;
  if (Eintrag == nullptr) {
    // Slots are taken in turn: a 17th different error replaces the first, even if that was
    // refreshed since.
    Eintrag = &A.Gemerkt[A.NaechsterPlatz];
    A.NaechsterPlatz = (A.NaechsterPlatz + 1) % GEMERKTE_FEHLER;
  }
  *Eintrag = GemeldeterFehler{Funktion, Zeile, FehlerCode, Wert, Jetzt, true};

  // Through the host's print: the trace channel, which error reports use, is
  // off in this system.
  Platform_PrintF("%s: %s (%d) value %d at %s:%u", Text(Funktion), Text(FehlerName), static_cast<int>(FehlerCode),
                  static_cast<int>(Wert), Text(Pfad), static_cast<unsigned>(Zeile));
  if (A.Zurueckgehalten != 0) Platform_PrintF(" (%u held back)", static_cast<unsigned>(A.Zurueckgehalten));
  Platform_PrintF("\n");
  // Reset only after printing, so the count covers everything held back since the previous line,
  // whichever error it was.
  A.Zurueckgehalten = 0;
}

void Zcc_FehlerAusgeben_ResetForTest() { Zustand = Ausgabe{}; }
