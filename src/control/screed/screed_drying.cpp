/*
 * Binds the screed-drying step to the value store and the block framework. For a run, Daten
 * supplies the one static state, Fuelle turns settings into parameters, Estrich_Verarbeite calls
 * Screed_Step and hands over the result, and Schreibe puts state, set point and faults back into
 * the values. Those values are also what Lade resumes from after a restart. Faults abort through
 * the store: the request that Schreibe raises in one second is read by Fuelle in the next.
 */
#include "control/screed/screed_drying.h"

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/test_support.h"
#include "control/screed/screed_drying_logic.h"
#include "framework/zcc_bloecke.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

constexpr int8_t Prioritaet = -15;
constexpr int32_t Heizkreise = 7;
constexpr uint32_t ZustandGroesse = 12;  // the phase state in settings block 2
constexpr ValueId FehlerMasken[Heizkreise] = {
    Id_Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske, Id_Heizung_Estrichtrocknung_Heizkreis2_FehlerMaske,
    Id_Heizung_Estrichtrocknung_Heizkreis3_FehlerMaske, Id_Heizung_Estrichtrocknung_Heizkreis4_FehlerMaske,
    Id_Heizung_Estrichtrocknung_Heizkreis5_FehlerMaske, Id_Heizung_Estrichtrocknung_Heizkreis6_FehlerMaske,
    Id_Heizung_Estrichtrocknung_Heizkreis7_FehlerMaske};

int32_t Lies(ValueId Id) { return Value_GetNumber(Id); }
void Setze(ValueId Id, int32_t Wert) { Value_SetRawById(Id, Wert); }

// The object memory, and whether it was taken up from the stored state.
struct Speicher {
  ScreedState Zustand;
  bool Geladen;
};
// Daten returns this memory whatever the block reference says, so a second object of the class
// would share it.
Speicher Programm;

bool HeizkreisInBenutzung(int32_t N) { return Value_GetMember(N, Heizung_HeizkreisWert::Type) != 0; }

// A running programme goes on after a restart where the stored state left
// it, not from its first step.
void Lade(Speicher& S) {
  // Set before the check for a switched-off programme, so that one switched on later starts at its
  // first step instead of taking up old stored values.
  S.Geladen = true;
  if (Lies(Id_Heizung_Estrichtrocknung_Aktiviert) == 0) return;
  const int32_t Gezeigt = Lies(Id_Heizung_Estrichtrocknung_Phase);
  // An aborted programme stays aborted: it does not heat again by itself.
  for (int32_t Phase = SCREED_RISING; Phase <= SCREED_ABORTED; ++Phase) {
    // The store holds the shown code, so the loop looks for the phase that gives it: a stored 3
    // matches SCREED_HOLDING, which is 2. The start is not searched for, as the fresh state
    // already stands for it.
    if (Phase == SCREED_FINISHED || Screed_ShownPhase(Phase) != Gezeigt) continue;
    S.Zustand.Phase = Phase;
    S.Zustand.Step = Lies(Id_Heizung_Estrichtrocknung_Stufe);
    S.Zustand.PhaseTimer = Lies(Id_Heizung_Estrichtrocknung_PhaseTimer);
    S.Zustand.StepTimer = Lies(Id_Heizung_Estrichtrocknung_StufeTimer);
  }
}

void* Daten(ZccUmgebung*, const ZccBlockReferenz*) {
  if (!Programm.Geladen) Lade(Programm);
  return &Programm;
}

struct Parameter {
  ScreedParameters Logik;
};

int32_t Fuelle(ZccUmgebung* U, const ZccBlockReferenz*, void* Ziel) {
  auto* Z = static_cast<Parameter*>(Ziel);
  if (Z == nullptr) return 0;
  const bool F = BlockBinding_IsFahrenheit(U);
  ScreedParameters& P = Z->Logik;
  P.Enabled = Lies(Id_Heizung_Estrichtrocknung_Aktiviert) != 0;
  P.Abort = Lies(Id_Heizung_Estrichtrocknung_AbbruchAnfrage) != 0;
  P.TStart = Lies(F ? Id_Heizung_Estrichtrocknung_TStart_F : Id_Heizung_Estrichtrocknung_TStart_C);
  P.TMax = Lies(F ? Id_Heizung_Estrichtrocknung_TMax_F : Id_Heizung_Estrichtrocknung_TMax_C);
  P.Rise = Lies(F ? Id_Heizung_Estrichtrocknung_dTAnstieg_R : Id_Heizung_Estrichtrocknung_dTAnstieg_K);
  // The rise time is set in hours and the hold in days: 24 becomes 86400 s, and a hold of 3
  // becomes 259200 s.
  P.StepDuration = Lies(Id_Heizung_Estrichtrocknung_dtAnstiegszeit) * 3600;
  P.HoldTime = Lies(Id_Heizung_Estrichtrocknung_dtHaltezeit) * 86400;
  return 1;
}

// The abort request is read once: the fill took it.
void LoescheAbbruchAnfrage() { Setze(Id_Heizung_Estrichtrocknung_AbbruchAnfrage, 0); }

struct Ergebnis {
  ScreedResult Logik;
  ScreedState Zustand;
  bool Aktiviert;
};

Zvm_Error Estrich_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  Parameter P{};
  if (S == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  // Comes after the fill, which must see the request, and before the results are handed over, as
  // Schreibe may raise a new request for the next second. If the fill fails, the request stays.
  LoescheAbbruchAnfrage();
  Ergebnis E{};
  Screed_Step(P.Logik, S->Zustand, E.Logik);
  E.Zustand = S->Zustand;
  E.Aktiviert = P.Logik.Enabled;
  Zcc_SetBlockObjektErgebnisse(U, R, &E, 0);
  return ZVM_OK;
}

// The circuits of the mask in use that report a screed fault.
int32_t Fehlermaske() {
  const int32_t Maske = Lies(Id_Heizung_Estrichtrocknung_HeizkreisMaske);
  int32_t Fehler = 0;
  for (int32_t N = 1; N <= Heizkreise; ++N) {
    const int32_t Bit = 1 << (N - 1);
    if ((Maske & Bit) != 0 && HeizkreisInBenutzung(N) && Lies(FehlerMasken[N - 1]) != 0) Fehler |= Bit;
  }
  return Fehler;
}

// The programme has run to its end.
void Beende() { App_SetzeWert(Id_Heizung_Estrichtrocknung_Aktiviert, 0, 0); }

void SchreibeSollwert(const ZccUmgebung* U, int32_t Wert) {
  int16_t C = 0, F = 0;
  // 0 means no set point and stays 0 in both units; converted as a temperature, 0 degC would show
  // as 32 degF.
  if (Wert != 0) App_CelsiusUndFahrenheit(U, Wert, &C, &F);
  Setze(Id_Heizung_Estrichtrocknung_TVorlaufSoll_C, C);
  Setze(Id_Heizung_Estrichtrocknung_TVorlaufSoll_F, F);
}

int32_t Schreibe(ZccUmgebung* U, const ZccBlockReferenz*, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const Ergebnis*>(Quelle);
  if (E == nullptr) return 0;
  Setze(Id_Heizung_Estrichtrocknung_PhaseTimer, E->Zustand.PhaseTimer);
  Setze(Id_Heizung_Estrichtrocknung_StufeTimer, E->Zustand.StepTimer);
  Setze(Id_Heizung_Estrichtrocknung_Stufe, E->Zustand.Step);
  Setze(Id_Heizung_Estrichtrocknung_Status, E->Logik.Status);
  if (!E->Aktiviert) {
    Setze(Id_Heizung_Estrichtrocknung_Phase, 0);
    Setze(Id_Heizung_Estrichtrocknung_dtRestzeit, 0);
    Setze(Id_Heizung_Estrichtrocknung_FehlerMaske, 0);
    SchreibeSollwert(U, 0);
  } else {
    Estrich_BereinigeMaske();
    Setze(Id_Heizung_Estrichtrocknung_Phase, Screed_ShownPhase(E->Zustand.Phase));
    Setze(Id_Heizung_Estrichtrocknung_dtRestzeit, E->Logik.Remaining);
    SchreibeSollwert(U, E->Logik.Target);
    const int32_t Fehler = Fehlermaske();
    // A fault that a circuit still reports a second later aborts: the
    // programme shows its aborted phase and stays switched on until the
    // user stops it; the circuits keep their latched faults meanwhile.
    if (Fehler != 0 && Fehler == Lies(Id_Heizung_Estrichtrocknung_FehlerMaske)) {
      // Whole masks are compared: circuit 1 alone and then circuits 1 and 2 (mask 1, then 3) waits
      // a second more. The step ignores the request once the programme is finished or aborted.
      Setze(Id_Heizung_Estrichtrocknung_AbbruchAnfrage, 1);
    }
    // Stored after the comparison, which needs the previous second's mask.
    Setze(Id_Heizung_Estrichtrocknung_FehlerMaske, Fehler);
    if (E->Zustand.Phase == SCREED_FINISHED && Fehler == 0) {
      // Switching off makes the next step reset the state, so a later start begins anew.
      Beende();
      Setze(Id_Heizung_Estrichtrocknung_FehlerMaske, 0);
      App_SpeichereEinstellungen();
    }
  }
  if (auto* Block2 = BlockBinding_Variable<uint8_t>(Id_Heizung_Estrichtrocknung_PhaseTimer)) {
    // The length counts from PhaseTimer, so a value moved out of those 12 bytes would no longer be
    // marked here.
    Settings_MarkChanged(Block2, ZustandGroesse, 1);
  }
  return 1;
}

int8_t KlassenPrioritaet() { return Prioritaet; }

constexpr ZccBlockKlassenBeschreibung Beschreibung = {nullptr, KlassenPrioritaet, nullptr, Estrich_Verarbeite,
                                                      nullptr, nullptr};
constexpr BenutzerFunktionen Funktionen = {nullptr, nullptr, nullptr, nullptr, Daten, Fuelle, Schreibe};

}  // namespace

void Estrichtrocknung_DefiniereKlasse(ZccUmgebung* U) {
  Zcc_DefiniereBlockKlasse(U, ESTRICH_GRUPPE, ESTRICH_KLASSE, 1, &Beschreibung);
  Zcc_SetBlockKlassenBenutzerFunktionen(U, ESTRICH_GRUPPE, ESTRICH_KLASSE, &Funktionen);
  Zcc_DefiniereBlockObjekt(U, ESTRICH_GRUPPE, ESTRICH_KLASSE, 1, 1);
  Zcc_AktualisiereBloecke(U, ESTRICH_GRUPPE, ESTRICH_KLASSE, 1);
}

// Clearing Geladen as well makes the next Daten call load from the stored values, as after a
// restart.
void Estrich_ResetForTest() { Programm = Speicher{}; }

void Estrich_BereinigeMaske() {
  const int32_t Maske = Lies(Id_Heizung_Estrichtrocknung_HeizkreisMaske);
  int32_t Bleibt = Maske;
  for (int32_t N = 1; N <= Heizkreise; ++N) {
    if (!HeizkreisInBenutzung(N)) Bleibt &= ~(1 << (N - 1));
  }
  // Written only on a change, as this runs every second while the programme is on. A mask of 5
  // with circuit 3 out of use becomes 1.
  if (Bleibt != Maske) App_SetzeWert(Id_Heizung_Estrichtrocknung_HeizkreisMaske, Bleibt, 0);
}
