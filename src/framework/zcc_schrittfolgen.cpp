/*
 * Advances every entry's clock in Zcc_TickSchrittfolgen and does the step work in
 * Zcc_VerarbeiteSchrittfolgen. The two meet in the entry's Lauf record: the tick opens a run or
 * sets NeustartAnstehend, and the processing call runs the current step, moves on when it is done
 * and closes the run after the last one. Zcc_InitialisiereSchrittfolgen has to come first, since
 * it clears these records. The counter functions at the end share no state with the sequences.
 */
#include "framework/zcc_schrittfolgen.h"

#include <cstdint>
#include <limits>

namespace {

// The wait in a result is 24 bits wide; a longer one is cut to fit instead of
// losing its high bits in the shift.
constexpr uint32_t MAX_WARTEZEIT = 0x00FFFFFF;

// Acquire keeps the loads in LeseZeiten in their written order, so the second look at Zeit cannot
// move ahead of the other fields.
uint32_t Lade(const uint32_t& Feld) { return __atomic_load_n(&Feld, __ATOMIC_ACQUIRE); }
void Speichere(uint32_t& Feld, uint32_t Wert) { __atomic_store_n(&Feld, Wert, __ATOMIC_RELEASE); }

struct Zeiten {
  uint32_t Zeit;
  uint32_t LaufStart;
  uint32_t Faellig;
  uint32_t SchrittStart;
};

// A tick may move the time on while the fields are read: read again until the
// first word stayed the same.
Zeiten LeseZeiten(const ZccSchrittfolgenLauf& Lauf) {
  Zeiten Z;
  do {
    Z.Zeit = Lade(Lauf.Zeit);
    Z.LaufStart = Lade(Lauf.LaufStart);
    Z.Faellig = Lade(Lauf.Faellig);
    Z.SchrittStart = Lade(Lauf.SchrittStart);
  } while (Lade(Lauf.Zeit) != Z.Zeit);
  return Z;
}

// The signed difference survives a wrap of the 32-bit time: from 0xFFFFFFFB to 5 gives 10. If
// Frueher is in fact the later one, the result is 0 instead of a huge number. Holds for distances
// below 2^31.
uint32_t NichtNegativ(uint32_t Spaeter, uint32_t Frueher) {
  const int32_t Differenz = static_cast<int32_t>(Spaeter - Frueher);
  return Differenz > 0 ? static_cast<uint32_t>(Differenz) : 0;
}

// Null for step 0 and for count + 1, which lets callers pass AktuellerSchritt in any state of the
// run.
ZccSchritt* SchrittNr(ZccSchrittfolge* Eintrag, int32_t Nr) {
  if (Eintrag->Schritte == nullptr || Nr < 1 || Nr > Eintrag->AnzahlSchritte) return nullptr;
  return &Eintrag->Schritte[Nr - 1];
}

void Maximum(uint32_t& Ziel, uint32_t Wert) {
  if (Wert > Ziel) Ziel = Wert;
}

// Opens the statistics of the current step.
void OeffneSchritt(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag, uint32_t Jetzt) {
  ZccSchrittfolgenLauf& Lauf = Eintrag->Lauf;
  // Stored before the early return, because Zcc_GetSchrittLaufzeit needs it for steps without
  // statistics too.
  Speichere(Lauf.SchrittStart, Jetzt);
  ZccSchritt* Schritt = SchrittNr(Eintrag, Lauf.AktuellerSchritt);
  if (Schritt == nullptr || Schritt->Statistik == nullptr) return;
  Maximum(Schritt->Statistik->LaengsteVerzoegerung, NichtNegativ(Jetzt, Lade(Lauf.LaufStart)));
  if (Schritt->Statistik->BeiStart != nullptr) Schritt->Statistik->BeiStart(Tabelle, Eintrag, Schritt);
}

// Ends the current step and opens the next with the same time reading, so no time is lost between
// the two. BeiEnde still sees the finished step's number. After the last step the number becomes
// count + 1; OeffneSchritt then finds no step and only stores the time.
void WechsleSchritt(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag) {
  ZccSchrittfolgenLauf& Lauf = Eintrag->Lauf;
  const Zeiten Z = LeseZeiten(Lauf);
  ZccSchritt* Schritt = SchrittNr(Eintrag, Lauf.AktuellerSchritt);
  if (Schritt != nullptr && Schritt->Statistik != nullptr) {
    ZccSchrittStatistik& S = *Schritt->Statistik;
    const uint32_t Dauer = NichtNegativ(Z.Zeit, Z.SchrittStart);
    ++S.Abschluesse;
    S.GesamtZeit += Dauer;
    Maximum(S.LaengsterSchritt, Dauer);
    if (S.BeiEnde != nullptr) S.BeiEnde(Tabelle, Eintrag, Schritt);
  }
  ++Lauf.AktuellerSchritt;
  OeffneSchritt(Tabelle, Eintrag, Z.Zeit);
}

void StarteLauf(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag) {
  ZccSchrittfolgenLauf& Lauf = Eintrag->Lauf;
  const uint32_t Jetzt = Lade(Lauf.Zeit);
  // Must precede OeffneSchritt, which measures the step's delay from LaufStart; for step 1 that
  // delay is 0.
  Speichere(Lauf.LaufStart, Jetzt);
  Lauf.AktuellerSchritt = 1;
  OeffneSchritt(Tabelle, Eintrag, Jetzt);
  if (Eintrag->Start != nullptr) Eintrag->Start(Tabelle->Kontext);
  if (Eintrag->Statistik != nullptr) {
    ++Eintrag->Statistik->GestarteteLaeufe;
    if (Eintrag->Statistik->BeiLaufStart != nullptr) Eintrag->Statistik->BeiLaufStart(Tabelle, Eintrag);
  }
}

// Leaves AktuellerSchritt alone: the caller resets it afterwards, so during BeiLaufEnde the entry
// still counts as active.
void SchliesseLauf(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag) {
  if (Eintrag->Statistik == nullptr) return;
  const Zeiten Z = LeseZeiten(Eintrag->Lauf);
  ZccSchrittfolgenStatistik& S = *Eintrag->Statistik;
  const uint32_t Dauer = NichtNegativ(Z.Zeit, Z.LaufStart);
  Maximum(S.LaengsterLauf, Dauer);
  S.GesamtLaufzeit += Dauer;
  if (S.BeiLaufEnde != nullptr) S.BeiLaufEnde(Tabelle, Eintrag);
}

// The null past the last entry is also what ends the loops over the table; a null table gives no
// pass at all.
ZccSchrittfolge* EintragNr(const ZccSchrittfolgenTabelle* Tabelle, int32_t Nr) {
  if (Tabelle == nullptr || Tabelle->Eintraege == nullptr || Nr < 1 || Nr > Tabelle->AnzahlEintraege) return nullptr;
  return &Tabelle->Eintraege[Nr - 1];
}

}  // namespace

void Zcc_InitialisiereSchrittfolgen(ZccSchrittfolgenTabelle* Tabelle) {
  // Cleared with plain writes, not through Speichere, so no tick may run alongside.
  for (int32_t Nr = 1; ZccSchrittfolge* Eintrag = EintragNr(Tabelle, Nr); ++Nr) Eintrag->Lauf = ZccSchrittfolgenLauf{};
  // With time and due time both 0, a tick of 0 finds each periodic entry due, starts it and sets
  // its next due time to one period.
  Zcc_TickSchrittfolgen(Tabelle, 0);
}

void Zcc_TickSchrittfolgen(ZccSchrittfolgenTabelle* Tabelle, uint32_t Vergangen) {
  for (int32_t Nr = 1; ZccSchrittfolge* Eintrag = EintragNr(Tabelle, Nr); ++Nr) {
    ZccSchrittfolgenLauf& Lauf = Eintrag->Lauf;
    const uint32_t Jetzt = Lade(Lauf.Zeit) + Vergangen;
    Speichere(Lauf.Zeit, Jetzt);
    if (Eintrag->Periode == 0) continue;
    const int32_t Rueckstand = static_cast<int32_t>(Jetzt - Lade(Lauf.Faellig));
    if (Rueckstand < 0) continue;
    // Every due time passed moves the next one on by a period; the first
    // starts a run unless one is in progress, the others are overruns.
    uint32_t Faelligkeiten = static_cast<uint32_t>(Rueckstand) / Eintrag->Periode + 1;
    Speichere(Lauf.Faellig, Lade(Lauf.Faellig) + Faelligkeiten * Eintrag->Periode);
    if (Lauf.AktuellerSchritt <= 0) {
      StarteLauf(Tabelle, Eintrag);
      --Faelligkeiten;
    }
    if (Faelligkeiten == 0) continue;
    // A flag, not a count: however many due times were missed, one restart follows the run.
    Lauf.NeustartAnstehend = 1;
    if (Eintrag->Statistik != nullptr) {
      Eintrag->Statistik->Ueberlaeufe += Faelligkeiten;
      if (Eintrag->Statistik->BeiUeberlauf != nullptr) Eintrag->Statistik->BeiUeberlauf(Tabelle, Eintrag);
    }
  }
}

// A request during a run is dropped without asking for a restart. The due time of a periodic entry
// stays as it was.
void Zcc_StarteSchrittfolge(ZccSchrittfolgenTabelle* Tabelle, int32_t Nr) {
  ZccSchrittfolge* Eintrag = EintragNr(Tabelle, Nr);
  if (Eintrag != nullptr && Eintrag->Lauf.AktuellerSchritt <= 0) StarteLauf(Tabelle, Eintrag);
}

int32_t Zcc_IstSchrittfolgeAktiv(const ZccSchrittfolgenTabelle* Tabelle, int32_t Nr) {
  const ZccSchrittfolge* Eintrag = EintragNr(Tabelle, Nr);
  return Eintrag != nullptr && Eintrag->Lauf.AktuellerSchritt > 0 ? 1 : 0;
}

uint32_t Zcc_VerarbeiteSchrittfolgen(ZccSchrittfolgenTabelle* Tabelle, uint32_t Budget) {
  uint32_t Rest = Budget;
  for (int32_t Nr = 1; ZccSchrittfolge* Eintrag = EintragNr(Tabelle, Nr); ++Nr) {
    ZccSchrittfolgenLauf& Lauf = Eintrag->Lauf;
    if (Lauf.AktuellerSchritt > 0 && Lauf.AktuellerSchritt <= Eintrag->AnzahlSchritte) {
      ZccSchritt* Schritt = SchrittNr(Eintrag, Lauf.AktuellerSchritt);
      // A step that needs more than is left is passed over; later entries still get their turn.
      if (Schritt != nullptr && Schritt->Budget > Rest) continue;
      // A step without a function counts as done, so the run moves past it.
      const uint32_t Ergebnis =
          Schritt != nullptr && Schritt->Funktion != nullptr ? Schritt->Funktion(Rest, Tabelle->Kontext) : 0;
      if (Ergebnis == ZCC_SCHRITT_FERTIG) {
        WechsleSchritt(Tabelle, Eintrag);
        // Ends the call at the first finished step; the next call begins again at entry 1, so
        // earlier entries go first.
        return 0;
      }
      // A wait of 5 arrives as (5 << 8) | 2 = 1282, and 1282 >> 8 = 5. The smaller rest also
      // limits the steps of the entries after this one.
      if (Ergebnis != ZCC_SCHRITT_NOCHMAL && (Ergebnis >> 8) < Rest) Rest = Ergebnis >> 8;
      continue;
    }
    // Still above 0 here means past the last step. The entry then falls through to the restart
    // check in the same pass.
    if (Lauf.AktuellerSchritt > 0) {
      SchliesseLauf(Tabelle, Eintrag);
      Lauf.AktuellerSchritt = 0;
    }
    if (Lauf.NeustartAnstehend != 0) {
      Lauf.NeustartAnstehend = 0;
      StarteLauf(Tabelle, Eintrag);
      return 0;
    }
    const uint32_t BisFaellig = Zcc_GetSchrittfolgeZeitBisFaellig(Eintrag);
    if (BisFaellig < Rest) Rest = BisFaellig;
  }
  if (Rest > MAX_WARTEZEIT) Rest = MAX_WARTEZEIT;
  return (Rest << 8) + 2;
}

ZccSchrittfolge* Zcc_GetSchrittfolgenEintrag(ZccSchrittfolgenTabelle* Tabelle, int32_t Nr) {
  return EintragNr(Tabelle, Nr);
}

ZccSchritt* Zcc_GetSchritt(ZccSchrittfolge* Eintrag, int32_t Nr) {
  return Eintrag != nullptr ? SchrittNr(Eintrag, Nr) : nullptr;
}

// Goes on growing after the run has closed, since LaufStart stays until the next start.
uint32_t Zcc_GetSchrittfolgeLaufzeit(const ZccSchrittfolge* Eintrag) {
  const Zeiten Z = LeseZeiten(Eintrag->Lauf);
  return NichtNegativ(Z.Zeit, Z.LaufStart);
}

uint32_t Zcc_GetSchrittfolgeZeitBisFaellig(const ZccSchrittfolge* Eintrag) {
  if (Eintrag->Lauf.NeustartAnstehend != 0) return 0;
  const Zeiten Z = LeseZeiten(Eintrag->Lauf);
  return NichtNegativ(Z.Faellig, Z.Zeit);
}

uint32_t Zcc_GetSchrittLaufzeit(const ZccSchrittfolge* Eintrag) {
  const Zeiten Z = LeseZeiten(Eintrag->Lauf);
  return NichtNegativ(Z.Zeit, Z.SchrittStart);
}

// Example across the wrap: stamp 999,999,990 and now 5 differ by -999,999,985; adding 10^9 gives
// 15.
int32_t Zcc_GetVergangeneZeit(uint32_t* Stempel, uint32_t Jetzt) {
  const int32_t Differenz = static_cast<int32_t>(Jetzt - *Stempel);
  *Stempel = Jetzt;
  // 64 bits: a difference above 1,147,483,647 would overflow the sum in 32.
  const int64_t Ergebnis = (static_cast<int64_t>(Differenz) + ZCC_MODULO) % ZCC_MODULO;
  // A difference below -10^9 leaves a negative remainder, which is answered as 0.
  return Ergebnis > 0 ? static_cast<int32_t>(Ergebnis) : 0;
}

void Zcc_AddiereMitUebertrag(uint32_t* Zaehler, int32_t Summand, uint32_t* Uebertrag) {
  const int64_t Summe = static_cast<int64_t>(*Zaehler) + Summand;
  if (Summe < 0) {
    *Zaehler = 0;
    // No borrow is taken: the carry counter keeps its value.
    return;
  }
  // A large summand can wrap more than twice: take all the wraps at once.
  *Zaehler = static_cast<uint32_t>(Summe % ZCC_MODULO);
  // Example: 999,999,990 + 25 = 1,000,000,015 leaves 15 and carries 1.
  if (Uebertrag != nullptr) *Uebertrag += static_cast<uint32_t>(Summe / ZCC_MODULO);
}

void Zcc_AddiereModulo(uint32_t* Zaehler, int32_t Summand) { Zcc_AddiereMitUebertrag(Zaehler, Summand, nullptr); }

// Compares against the limit less the step, in 64 bits, so nothing overflows: 95 + 10 with maximum
// 100 tests 95 < 90 and yields 100. Only the limit in the step's direction is checked, and a step
// of 0 changes nothing, even outside the limits.
void Zcc_AddiereBegrenzt(int32_t* Wert, int32_t Schritt, int32_t Minimum, int32_t Maximum) {
  const int64_t Alt = *Wert;
  if (Schritt > 0) {
    *Wert = Alt < static_cast<int64_t>(Maximum) - Schritt ? static_cast<int32_t>(Alt + Schritt) : Maximum;
  } else if (Schritt < 0) {
    *Wert = Alt > static_cast<int64_t>(Minimum) - Schritt ? static_cast<int32_t>(Alt + Schritt) : Minimum;
  }
}

void Zcc_AddiereGesaettigt(int32_t* Wert, int32_t Schritt) {
  Zcc_AddiereBegrenzt(Wert, Schritt, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
