// Step sequences: a control pass split into budgeted steps that run one at a
// time between the main cycle's other work; and the framework's counter
// arithmetic modulo 1,000,000,000.
#pragma once

#include <cstdint>

struct ZccSchrittfolgenTabelle;
struct ZccSchrittfolge;
struct ZccSchritt;

// Step function results: 0 done, 1 again at once, (wait << 8) | 2 again after
// wait time units.
constexpr uint32_t ZCC_SCHRITT_FERTIG = 0;
constexpr uint32_t ZCC_SCHRITT_NOCHMAL = 1;
constexpr uint32_t ZccSchrittWarten(uint32_t Zeit) { return (Zeit << 8) | 2; }

using ZccSchrittFunktion = uint32_t (*)(uint32_t RestBudget, void* Kontext);

struct ZccSchrittStatistik {
  uint32_t Abschluesse;
  uint32_t LaengsteVerzoegerung;  // from run start to step start
  uint32_t LaengsterSchritt;
  uint32_t GesamtZeit;
  void (*BeiStart)(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag, ZccSchritt* Schritt);
  void (*BeiEnde)(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag, ZccSchritt* Schritt);
};

struct ZccSchritt {
  uint32_t Budget;
  ZccSchrittFunktion Funktion;
  ZccSchrittStatistik* Statistik;  // may be null
};

// The time fields may be written by a tick from another thread; they are read
// together by rereading until the first word is unchanged.
struct ZccSchrittfolgenLauf {
  uint32_t Zeit;         // current time
  uint32_t LaufStart;
  uint32_t Faellig;      // next due time
  uint32_t SchrittStart;
  uint32_t NeustartAnstehend;
  int32_t AktuellerSchritt;  // 0 no run, 1..count running that step, count + 1 all done
};

struct ZccSchrittfolgenStatistik {
  uint32_t GestarteteLaeufe;
  uint32_t Ueberlaeufe;
  uint32_t Wort;
  uint32_t LaengsterLauf;
  uint32_t GesamtLaufzeit;
  void (*BeiLaufStart)(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag);
  void (*BeiLaufEnde)(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag);
  void (*BeiUeberlauf)(ZccSchrittfolgenTabelle* Tabelle, ZccSchrittfolge* Eintrag);
};

struct ZccSchrittfolge {
  uint32_t Periode;  // 0 = started only on request
  void (*Start)(void* Kontext);  // may be null
  int32_t AnzahlSchritte;
  ZccSchritt* Schritte;
  ZccSchrittfolgenLauf Lauf;
  ZccSchrittfolgenStatistik* Statistik;  // may be null
};

struct ZccSchrittfolgenTabelle {
  void* Kontext;  // passed to every step and start function
  int32_t AnzahlEintraege;
  ZccSchrittfolge* Eintraege;
};

// Zeroes every run record, then starts every periodic entry that is due.
void Zcc_InitialisiereSchrittfolgen(ZccSchrittfolgenTabelle* Tabelle);
// Moves every entry's time on; starts due periodic entries, counting an
// overrun (and asking for a restart) when the entry is still running.
void Zcc_TickSchrittfolgen(ZccSchrittfolgenTabelle* Tabelle, uint32_t Vergangen);
// Entries are numbered from 1.
void Zcc_StarteSchrittfolge(ZccSchrittfolgenTabelle* Tabelle, int32_t Eintrag);
int32_t Zcc_IstSchrittfolgeAktiv(const ZccSchrittfolgenTabelle* Tabelle, int32_t Eintrag);
// Runs steps within the budget. Returns 0 when a step finished and its run
// goes on (call again), else (remaining budget << 8) + 2: the time until
// something wants to run.
uint32_t Zcc_VerarbeiteSchrittfolgen(ZccSchrittfolgenTabelle* Tabelle, uint32_t Budget);

ZccSchrittfolge* Zcc_GetSchrittfolgenEintrag(ZccSchrittfolgenTabelle* Tabelle, int32_t Nr);
ZccSchritt* Zcc_GetSchritt(ZccSchrittfolge* Eintrag, int32_t Nr);
// Times of an entry, each at least 0.
uint32_t Zcc_GetSchrittfolgeLaufzeit(const ZccSchrittfolge* Eintrag);      // since the run started
uint32_t Zcc_GetSchrittfolgeZeitBisFaellig(const ZccSchrittfolge* Eintrag);  // 0 while a restart is pending
uint32_t Zcc_GetSchrittLaufzeit(const ZccSchrittfolge* Eintrag);           // since the current step started

// Counter arithmetic on counters kept below 1,000,000,000.
constexpr int32_t ZCC_MODULO = 1000000000;
// Time from the stamp to now modulo 10^9; the stamp becomes now.
int32_t Zcc_GetVergangeneZeit(uint32_t* Stempel, uint32_t Jetzt);
// Adds and wraps at 10^9, counting the wraps in the carry counter (may be
// null); a negative sum becomes 0.
void Zcc_AddiereMitUebertrag(uint32_t* Zaehler, int32_t Summand, uint32_t* Uebertrag);
void Zcc_AddiereModulo(uint32_t* Zaehler, int32_t Summand);
// Adds a step but stays within the limits.
void Zcc_AddiereBegrenzt(int32_t* Wert, int32_t Schritt, int32_t Minimum, int32_t Maximum);
void Zcc_AddiereGesaettigt(int32_t* Wert, int32_t Schritt);
