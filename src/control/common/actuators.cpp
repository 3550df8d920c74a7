/*
 * Collects what the control wants from the relays and signal outputs and turns it, second by
 * second, into percentages on the host's channels. The framework posts requests through callbacks
 * into one slot per actuator; the two update routines then settle each slot with manual mode,
 * speed limits and start-up boost, store the value and drive the channel. A pass has to begin with
 * Aktoren_LoescheAnforderungen, take its posts next and be evaluated last, because a slot without
 * a new post is switched off at evaluation. An anti-seize run, kept in the value store, adds its
 * own requests before the actuators are processed. The step functions at the end set up the
 * configuration in time slices, hand over the environment and run blocks and actuators.
 */
#include "control/common/actuators.h"

#include "control/common/control_hooks.h"

#include <algorithm>

#include "control/common/objects.h"
#include "control/common/sensors.h"
#include "control/common/startup_context.h"
#include "control/common/test_support.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "framework/zcc_schrittfolgen.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {


// Host output channels: relays 1..7 on channels 0..6, signal outputs 1..4 on
// 7..10.
constexpr int32_t RelaisMitKanal = 7;
// Relay 7 is switched with 0 or 1, while relays 1 to 6 get a percentage.
constexpr int32_t SchaltRelais = 7;
constexpr int32_t ErsterAusgangsKanal = 7;
constexpr int32_t ArtEinAus = 2;
constexpr int32_t ArtSignal = 4;       // percent * 100000
constexpr int32_t ArtProzent = 0x100;  // percent * 1000

// The first seconds after a start run at full power.
constexpr int32_t Anlaufsekunden = 10;

// Anti-seize run.
constexpr int32_t BlockierschutzLaeuft = 10;
constexpr int32_t BlockierschutzRuht = 9;
// PhaseFertig does not outlast a step: the step that reaches it goes to rest, which stores
// PhaseStart again.
enum : int32_t { PhaseStart = 0, PhaseRelais = 1, PhaseAusgaenge = 2, PhaseFertig = 3 };
constexpr int8_t BlockierschutzPrioritaet = 35;
constexpr uint16_t BlockierschutzMenue = 752;
constexpr uint16_t MenueInaktivMindestens = 30;

constexpr uint8_t AktorEreignis = 2;
constexpr uint32_t SekundenProTag = 86400;
constexpr uint32_t ScheibeMikrosekunden = 20000;

// The application's run-time data lent to the environment: the framework's
// actuator connections first.
struct AppLaufzeitDaten {
  ZccLaufzeitDaten Framework;
};

// Slots are stored from index 0 while actuator numbers start at 1, so access goes through
// RelaisSlot and AusgangSlot.
struct Zustand {
  ZccUmgebung Umgebung;
  AppLaufzeitDaten Laufzeit;
  AktorAnforderung Relais[APP_ANZAHL_RELAIS];
  AktorAnforderung Ausgang[APP_ANZAHL_AUSGAENGE];
};

// The one instance. The callbacks ignore the environment they are given and work on these slots,
// whichever environment calls them.
Zustand Z;

// Null for a number outside the range, 0 included; code that takes numbers from elsewhere has to
// test for it.
AktorAnforderung* RelaisSlot(int32_t Relais) {
  return Relais >= 1 && Relais <= APP_ANZAHL_RELAIS ? &Z.Relais[Relais - 1] : nullptr;
}

AktorAnforderung* AusgangSlot(int32_t Ausgang) {
  return Ausgang >= 1 && Ausgang <= APP_ANZAHL_AUSGAENGE ? &Z.Ausgang[Ausgang - 1] : nullptr;
}

// Clamped before the cast, since the plain cast would wrap: 200 becomes 127 and not -56.
int8_t Prozent8(int32_t Wert) { return static_cast<int8_t>(std::clamp<int32_t>(Wert, -128, 127)); }

// A level counts only together with a time: 50 % for 1 s is on, 50 % for 0 s is off.
uint8_t StatusVon(const AktorAnforderung& A) {
  return (A.Wert1 > 0 && A.Zeit1 > 0) || (A.Wert2 > 0 && A.Zeit2 > 0) ? ANFORDERUNG_EIN : ANFORDERUNG_AUS;
}

// A post within one control pass: the higher first value wins, equal levels
// go to the newer post. Posts are taken whenever they come: block objects
// also set linked relays directly during the block pass.
uint8_t Poste(AktorAnforderung* A, int32_t Wert1, uint16_t Zeit1, int32_t Wert2, uint16_t Zeit2) {
  if (A == nullptr) return ZCC_STATUS_KEIN_SLOT;
  const int8_t Neu1 = Prozent8(Wert1);
  // Values left from the previous pass do not compete, because Gesetzt is 0 until the first post.
  // Only the first values are compared, but the request is replaced as a whole, so levels and
  // times of two posts never mix. Posts of 40, 70 and 60 leave 70.
  if (!(A->Gesetzt && Neu1 < A->Wert1)) {
    A->Wert1 = Neu1;
    A->Wert2 = Prozent8(Wert2);
    A->Zeit1 = Zeit1;
    A->Zeit2 = Zeit2;
  }
  // Set for a losing post too; the status returned is that of the request that won, not of the one
  // just posted.
  A->Gesetzt = 1;
  A->Status = StatusVon(*A);
  return A->Status;
}

// Gives the highest level of the cycle, not that of the current phase: 30 % for 5 s and 80 % for
// 10 s give 80 throughout. A phase without time does not count, and Status may be null.
int32_t StatusUndWert(const AktorAnforderung* A, uint8_t* Status) {
  if (A == nullptr) {
    if (Status != nullptr) *Status = ZCC_STATUS_KEIN_SLOT;
    return 0;
  }
  int32_t Wert = 0;
  if (A->Zeit1 > 0) Wert = std::max<int32_t>(Wert, A->Wert1);
  if (A->Zeit2 > 0) Wert = std::max<int32_t>(Wert, A->Wert2);
  if (Status != nullptr) *Status = A->Status;
  return Wert;
}

uint8_t RelaisSetzen(ZccUmgebung*, uint8_t Relais, int32_t Wert1, uint16_t Zeit1, int32_t Wert2, uint16_t Zeit2) {
  return Poste(RelaisSlot(Relais), Wert1, Zeit1, Wert2, Zeit2);
}

int32_t RelaisStatus(ZccUmgebung*, uint8_t Relais, uint8_t* Status) { return StatusUndWert(RelaisSlot(Relais), Status); }

// The first number is the target, the second the source. The copy skips the comparison in Poste,
// so it also replaces a higher request, and it is a snapshot: later posts to the source do not
// follow. Phase and Start remain the target's own.
uint8_t RelaisKopieren(ZccUmgebung*, uint8_t Relais, uint8_t FolgeRelais) {
  AktorAnforderung* Ziel = RelaisSlot(Relais);
  const AktorAnforderung* Quelle = RelaisSlot(FolgeRelais);
  if (Ziel == nullptr || Quelle == nullptr) return ZCC_STATUS_KEIN_SLOT;
  Ziel->Wert1 = Quelle->Wert1;
  Ziel->Wert2 = Quelle->Wert2;
  Ziel->Zeit1 = Quelle->Zeit1;
  Ziel->Zeit2 = Quelle->Zeit2;
  Ziel->Status = Quelle->Status;
  Ziel->Gesetzt = 1;
  return Ziel->Status;
}

// Counts as a post of level 0, so it also beats a higher request made earlier in the pass; a later
// post above 0 takes the slot again.
void RelaisZuruecksetzen(ZccUmgebung*, uint8_t Relais) {
  AktorAnforderung* A = RelaisSlot(Relais);
  if (A == nullptr) return;
  A->Gesetzt = 1;
  A->Wert1 = A->Wert2 = 0;
  A->Zeit1 = A->Zeit2 = 0;
}

uint8_t AusgangSetzen(ZccUmgebung*, uint8_t Ausgang, int32_t Wert1, uint16_t Zeit1, int32_t Wert2, uint16_t Zeit2) {
  return Poste(AusgangSlot(Ausgang), Wert1, Zeit1, Wert2, Zeit2);
}

int32_t AusgangStatus(ZccUmgebung*, uint8_t Ausgang, uint8_t* Status) {
  return StatusUndWert(AusgangSlot(Ausgang), Status);
}

// A refused definition or link is printed, so that a setting the controller
// cannot follow is seen (repeats held back).
constexpr ZccUmgebungCallbacks Callbacks = {
    Sensoren_Lesen, RelaisSetzen,  RelaisStatus,  RelaisKopieren,
    RelaisZuruecksetzen, AusgangSetzen, AusgangStatus, Zcc_FehlerAusgeben,
};

// ---- The once-a-second evaluation.

// What a relay or output runs at in a manual mode.
int32_t Handwert(int32_t Modus, int32_t Minimum, int32_t Maximum) {
  switch (Modus) {
    case HANDBETRIEB_MINIMUM:
      return Prozent_Begrenzt(Minimum);
    case HANDBETRIEB_MAXIMUM:
      return Prozent_Begrenzt(Maximum);
    case HANDBETRIEB_EIN:
      return 100;
    // Off ends here, as does any mode without a level of its own.
    default:
      return 0;
  }
}

// Makes the request a constant level: a cycle of one second, after which NaechsteSekunde returns
// the phase to 0.
void Uebernimm(AktorAnforderung* A, int32_t Wert) {
  A->Wert1 = Prozent8(Wert);
  A->Wert2 = 0;
  A->Zeit1 = 1;
  A->Zeit2 = 0;
}

// The value of the current phase of the cycle Zeit1 + Zeit2 (0 without one).
int32_t PhasenWert(AktorAnforderung* A) {
  if (A->Zeit1 + A->Zeit2 <= 0) {
    A->Start = 0;
    return 0;
  }
  // With Wert1 for 3 s and Wert2 for 7 s, phases 0 to 2 give Wert1 and phases 3 to 9 give Wert2.
  return A->Phase < A->Zeit1 ? A->Wert1 : A->Wert2;
}

// Wraps at the end of the cycle: with 3 s and 7 s, phase 9 is followed by 0. A phase beyond a
// newly shortened cycle returns to 0 as well.
void NaechsteSekunde(AktorAnforderung* A) {
  const int32_t Periode = A->Zeit1 + A->Zeit2;
  A->Phase = Periode > 0 && A->Phase + 1 < Periode ? A->Phase + 1 : 0;
}

int32_t InAutomatikGrenzen(int32_t Wert, int32_t Minimum, int32_t Maximum) {
  // An actuator that is off must stay off and not be lifted to its minimum.
  if (Wert <= 0) return Wert;
  // The maximum is applied last and wins if the two settings cross. With limits 30 and 80, 10
  // becomes 30 and 95 becomes 80.
  return std::min(std::max(Wert, Prozent_Begrenzt(Minimum)), Prozent_Begrenzt(Maximum));
}

void Zuruecksetzen(AktorAnforderung* A) {
  A->Status = ANFORDERUNG_AUS;
  A->Wert1 = A->Wert2 = 0;
  A->Zeit1 = A->Zeit2 = 0;
}

// The value of this second from the slot and the manual mode; relays run at
// full power for the first seconds after each start. Written as the relay's
// or output's value.
int32_t Bewerte(const Stellglieder& Art, int32_t Nr, AktorAnforderung* A, bool Anlauf, bool Blockierschutz) {
  // Nothing was posted since the last clearing, so the old request must not run on.
  if (!A->Gesetzt) Zuruecksetzen(A);
  const int32_t Modus = Handbetrieb_Wirksam(Stellglied_Lies(Art, Nr, Art.Handbetrieb));
  const int32_t Minimum = Stellglied_Lies(Art, Nr, Art.MinDrehzahl);
  const int32_t Maximum = Stellglied_Lies(Art, Nr, Art.MaxDrehzahl);
  if (Modus != HANDBETRIEB_AUTOMATIK) Uebernimm(A, Handwert(Modus, Minimum, Maximum));
  // Follows the manual mode and therefore replaces its level.
  if (Blockierschutz) Uebernimm(A, 100);
  int32_t Wert = PhasenWert(A);
  if (Anlauf) {
    // A second at 0 restarts the count, so each new switch-on gets its own ten seconds.
    if (Wert == 0) {
      A->Start = 0;
    } else if (A->Start < Anlaufsekunden) {
      Wert = 100;
      ++A->Start;
    }
  }
  // The limits come after boost and anti-seize, so in automatic mode a maximum of 80 holds both at
  // 80. Levels set by hand are not limited here.
  if (Modus == HANDBETRIEB_AUTOMATIK) Wert = InAutomatikGrenzen(Wert, Minimum, Maximum);
  Wert = Prozent_Begrenzt(Wert);
  Stellglied_Schreibe(Art, Nr, Art.Wert, Wert);
  return Wert;
}

// ---- Anti-seize run.

struct Blockierschutz {
  int32_t Status;
  int32_t Phase;
  int32_t AktorNr;
  int32_t RelaisNr;
  int32_t AusgangNr;
  int32_t Timer;
};

Blockierschutz LiesBlockierschutz() {
  // Filled by position, so the order here has to match the fields of the struct.
  return {Value_GetNumber(Id_Blockierschutz_Status), Value_GetNumber(Id_Blockierschutz_Phase),
          Value_GetNumber(Id_Blockierschutz_AktorNr), Value_GetNumber(Id_Blockierschutz_RelaisNr),
          Value_GetNumber(Id_Blockierschutz_AusgangNr), Value_GetNumber(Id_Blockierschutz_dtTimer)};
}

void SchreibeBlockierschutz(const Blockierschutz& B) {
  Value_SetRawById(Id_Blockierschutz_Status, B.Status);
  Value_SetRawById(Id_Blockierschutz_Phase, B.Phase);
  Value_SetRawById(Id_Blockierschutz_AktorNr, B.AktorNr);
  Value_SetRawById(Id_Blockierschutz_RelaisNr, B.RelaisNr);
  Value_SetRawById(Id_Blockierschutz_AusgangNr, B.AusgangNr);
  Value_SetRawById(Id_Blockierschutz_dtTimer, B.Timer);
}

void RuheBlockierschutz() {
  SchreibeBlockierschutz({BlockierschutzRuht, PhaseStart, 0, 0, 0, 0});
  Value_SetRawById(Id_Blockierschutz_Progress, 0);
}

// The first actuator record that drives the relay alone (or the output).
int32_t AktorFuer(int32_t Relais, int32_t Ausgang) {
  for (int32_t Nr = 1; Nr <= APP_ANZAHL_AKTOREN; ++Nr) {
    if (Value_GetMember(Nr, AktorWert::Funktion) == 0) continue;
    const int32_t R = Value_GetMember(Nr, AktorWert::RelaisNr);
    const int32_t O = Value_GetMember(Nr, AktorWert::AusgangNr);
    // A record with both a relay and an output belongs to its output; looking for its relay does
    // not find it.
    if (Ausgang != 0 ? O == Ausgang : (R == Relais && O == 0)) return Nr;
  }
  return 0;
}

// On to the next relay, then output, with its anti-seize option set.
void Weiter(Blockierschutz* B) {
  B->Timer = 0;
  // With the option set on relay 2 and output 1 only, successive calls give relay 2, output 1 and
  // then PhaseFertig.
  int32_t Ab = 1;
  if (B->Phase == PhaseStart) {
    B->Phase = PhaseRelais;
  } else if (B->Phase == PhaseRelais) {
    Ab = B->RelaisNr + 1;
  } else if (B->Phase == PhaseAusgaenge) {
    Ab = B->AusgangNr + 1;
  }
  B->RelaisNr = B->AusgangNr = B->AktorNr = 0;
  if (B->Phase == PhaseRelais) {
    for (int32_t Relais = Ab; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
      if (Value_GetMember(Relais, RelaisWert::OBlockierschutz) == 0) continue;
      B->RelaisNr = Relais;
      B->AktorNr = AktorFuer(Relais, 0);
      return;
    }
    // With no relay left, the search goes on to the outputs within the same call, so no step
    // passes without an actuator.
    B->Phase = PhaseAusgaenge;
    Ab = 1;
  }
  if (B->Phase == PhaseAusgaenge) {
    for (int32_t Ausgang = Ab; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
      if (Value_GetMember(Ausgang, AusgangWert::OBlockierschutz) == 0) continue;
      B->AusgangNr = Ausgang;
      B->AktorNr = AktorFuer(0, Ausgang);
      return;
    }
  }
  B->Phase = PhaseFertig;
}

bool Laeuft(const Blockierschutz& B) { return B.Phase == PhaseRelais || B.Phase == PhaseAusgaenge; }

// The running actuator at full power, every other one under the anti-seize
// option held off.
void FordereAn(ZccUmgebung* U, const Blockierschutz& B) {
  for (int32_t Nr = 1; Nr <= APP_ANZAHL_AKTOREN; ++Nr) {
    const auto Id = static_cast<uint16_t>(Value_GetMember(Nr, AktorWert::Funktion));
    if (Id == 0) continue;
    const int32_t Relais = Value_GetMember(Nr, AktorWert::RelaisNr);
    const int32_t Ausgang = Value_GetMember(Nr, AktorWert::AusgangNr);
    // The option of the output decides when the record has one, otherwise that of its relay.
    // Records without the option get no request and keep working normally during the run.
    const bool Option = Ausgang != 0 ? Value_GetMember(Ausgang, AusgangWert::OBlockierschutz) != 0
                                     : Value_GetMember(Relais, RelaisWert::OBlockierschutz) != 0;
    // AktorNr 0 matches no record. A relay without a record still runs, because Bewerte forces it
    // by its number; an output is driven only through this request.
    if (Nr == B.AktorNr) {
      Zcc_SetEingangsWertByAktorFunktion(U, Id, 1, BlockierschutzPrioritaet, 100);
    } else if (Option) {
      Zcc_SetEingangsWertByAktorFunktion(U, Id, 1, BlockierschutzPrioritaet, 0);
    }
  }
}

void VerarbeiteAktoren(ZccUmgebung* U) {
  Zcc_SendeAktorEreignis(U, AktorEreignis);
  Zcc_VerarbeiteAktoren(U);
}

// Both conditions hold back the blocks and the anti-seize run; actuators are processed regardless.
bool InBetrieb() { return Control_AppHooks().IsStartupDelayOver() && Value_GetNumber(Id_InbetriebnahmeAbgeschlossen) != 0; }

void Blockierschutz_Schritt(ZccUmgebung* U) {
  Blockierschutz B = LiesBlockierschutz();
  if (U->Tageszeit == static_cast<uint16_t>(Value_GetNumber(Id_Blockierschutz_tStartzeit))) {
    // The time of day can match for several steps in a row. The flag lets only the first of them
    // start a run and is released when the time differs; without it a run that ended quickly would
    // start again.
    if (Value_GetNumber(Id_Blockierschutz_StartzeitErreicht) == 0) {
      Value_SetRawById(Id_Blockierschutz_StartzeitErreicht, 1);
      // A run still going at the start time carries on and is not restarted.
      if (B.Status != BlockierschutzLaeuft) B = {BlockierschutzLaeuft, PhaseStart, 0, 0, 0, 0};
    }
  } else {
    Value_SetRawById(Id_Blockierschutz_StartzeitErreicht, 0);
  }
  if (B.Status != BlockierschutzLaeuft) {
    RuheBlockierschutz();
    return;
  }
  // At least a second per actuator: the progress divides by it.
  const int32_t Laufzeit = std::max<int32_t>(1, Value_GetNumber(Id_Blockierschutz_dtLaufzeit));
  // Taken before Weiter changes the phase, so that the menu is opened only in the first step of a
  // run.
  const bool Anfang = B.Phase == PhaseStart;
  // Read anew in each step: clearing the option during the run ends that actuator's turn at once.
  // In the other phases the result is not used, as Laeuft is tested first.
  const bool Gewaehlt = B.Phase == PhaseRelais ? Value_GetMember(B.RelaisNr, RelaisWert::OBlockierschutz) != 0
                                               : Value_GetMember(B.AusgangNr, AusgangWert::OBlockierschutz) != 0;
  if (Laeuft(B) && Gewaehlt && B.Timer < Laufzeit) {
    // With a run time of 3 the timer goes 0, 1, 2, 3, which shows as a progress of 0, 33, 66 and
    // 100; the next step moves on.
    ++B.Timer;
  } else {
    Weiter(&B);
  }
  SchreibeBlockierschutz(B);
  if (Laeuft(B)) {
    FordereAn(U, B);
    Value_SetRawById(Id_Blockierschutz_Progress, B.Timer * 100 / Laufzeit);
    // Opens the menu only when the user has left the controller alone long enough, and not when it
    // is already open.
    if (Anfang && Control_AppHooks().GetMenuInactivity() >= MenueInaktivMindestens &&
        Control_AppHooks().GetCurrentMenuId() != BlockierschutzMenue) {
      Control_AppHooks().OpenMenu(BlockierschutzMenue);
    }
  } else {
    // Also reached in the very first step when no actuator has the option set; the run then ends
    // without opening its menu.
    RuheBlockierschutz();
    if (Control_AppHooks().GetCurrentMenuId() == BlockierschutzMenue) Control_AppHooks().MenuBack();
  }
}

// Relays of a module that reports a fault are not counted as set by hand.
bool ImFehler(uint8_t Geraet) {
  // Devices MODUL1 to MODUL5 map to module numbers 1 to 5; for other devices no module status is
  // read.
  return Geraet >= ZCC_GERAET_MODUL1 && Geraet <= ZCC_GERAET_MODUL5 &&
         Value_GetMember(Geraet - ZCC_GERAET_MODUL1 + 1, ModulWert::Status) == 8;
}

}  // namespace

// Never null: a number out of range gives a shared empty slot. A valid number gives the live slot,
// which changes with later posts.
const AktorAnforderung* Relais_GetRequestSlot(int32_t Relais) {
  static const AktorAnforderung Leer{};
  const AktorAnforderung* A = RelaisSlot(Relais);
  return A != nullptr ? A : &Leer;
}

const AktorAnforderung* Ausgang_GetRequestSlot(int32_t Ausgang) {
  static const AktorAnforderung Leer{};
  const AktorAnforderung* A = AusgangSlot(Ausgang);
  return A != nullptr ? A : &Leer;
}

void Aktoren_LoescheAnforderungen() {
  // Only the flag is cleared. Levels and times stay readable through the status callbacks until a
  // new post or the evaluation replaces them.
  for (AktorAnforderung& A : Z.Relais) A.Gesetzt = 0;
  for (AktorAnforderung& A : Z.Ausgang) A.Gesetzt = 0;
}

ZccUmgebung* Aktoren_GetUmgebung() { return &Z.Umgebung; }

const ZccUmgebungCallbacks* Aktoren_GetCallbacks() { return &Callbacks; }

// The environment gets pointers into this module's static data, so they stay valid as long as the
// program runs.
void Aktoren_BindeUmgebung(ZccUmgebung* Umgebung) {
  Zcc_SetUmgebungCallbacks(Umgebung, &Callbacks);
  Zcc_SetLaufzeitDaten(Umgebung, &Z.Laufzeit.Framework);
}

void Aktoren_AktualisiereRelais() {
  ZccUmgebung* U = &Z.Umgebung;
  // The production test drives the outputs itself.
  const bool Ausgeben = !Control_AppHooks().IsProductionTestActive();
  const bool BlockierschutzLaeuftGerade = Value_GetNumber(Id_Blockierschutz_Status) == BlockierschutzLaeuft;
  // 0 matches no relay, since the loop starts at 1.
  const int32_t BlockierschutzRelais = BlockierschutzLaeuftGerade ? Value_GetNumber(Id_Blockierschutz_RelaisNr) : 0;
  for (int32_t Relais = 1; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
    AktorAnforderung* A = RelaisSlot(Relais);
    const int32_t Wert = Bewerte(App_Relais, Relais, A, true, BlockierschutzRelais == Relais);
    Value_SetMemberRaw(Relais, RelaisWert::Status, Zcc_GetRelaisStatus(U, Relais));
    // With the adapter option the channel knows only 0 and 100: a value of 40 goes out as 100
    // while the stored value stays 40.
    const int32_t Host = Value_GetMember(Relais, RelaisWert::OAdapter) != 0 && Wert != 0 ? 100 : Wert;
    if (Ausgeben && Relais <= RelaisMitKanal) {
      if (Relais == SchaltRelais) {
        Output_SetOutputValueForType(Relais - 1, ArtEinAus, Host != 0 ? 1 : 0);
      } else {
        Output_SetOutputValueForType(Relais - 1, ArtProzent, Host * 1000);
      }
    }
    // Moves the cycle on by one second, so this routine must run exactly once a second; an extra
    // call would shorten the cycles. It also advances during the production test.
    NaechsteSekunde(A);
  }
}

// Bypasses slots, manual mode and limits and stores no value, so the next regular update drives
// the channels from the slots again. A number of 0 skips that half.
void Aktoren_SchreibeDirekt(int32_t Relais, int32_t RelaisWert, int32_t Ausgang, int32_t AusgangWert) {
  if (Control_AppHooks().IsProductionTestActive()) return;
  // Only the host's own channels: a number from the settings reaches no
  // other channel.
  if (Relais >= 1 && Relais <= RelaisMitKanal) {
    const int32_t Wert = std::clamp(RelaisWert, 0, 100);
    if (Relais == SchaltRelais) {
      Output_SetOutputValueForType(Relais - 1, ArtEinAus, Wert != 0 ? 1 : 0);
    } else {
      Output_SetOutputValueForType(Relais - 1, ArtProzent, Wert * 1000);
    }
  }
  if (Ausgang >= 1 && Ausgang <= APP_ANZAHL_AUSGAENGE) {
    const int32_t Wert = std::clamp(AusgangWert, 0, 100);
    // A nonzero profile inverts the signal: 30 goes out as 70, and 0 as 100. The parameter
    // AusgangWert hides the type of that name, but in front of :: only types and namespaces are
    // looked up, so this still compiles.
    const int32_t Host = Value_GetMember(Ausgang, AusgangWert::Profil) != 0 ? 100 - Wert : Wert;
    const bool Signal = Value_GetMember(Ausgang, AusgangWert::Signal) != 0;
    // Output 2 is channel 7 + 2 - 1 = 8. A level of 70 is sent as 7000000 as a signal, otherwise
    // as 70000.
    Output_SetOutputValueForType(ErsterAusgangsKanal + Ausgang - 1, Signal ? ArtSignal : ArtProzent,
                                 Host * (Signal ? 100000 : 1000));
  }
}

void Aktoren_AktualisiereAusgaenge() {
  ZccUmgebung* U = &Z.Umgebung;
  const bool Ausgeben = !Control_AppHooks().IsProductionTestActive();
  for (int32_t Ausgang = 1; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
    AktorAnforderung* A = AusgangSlot(Ausgang);
    // Outputs get no start-up boost, and the anti-seize run reaches them through their actuator
    // record instead of being forced here.
    const int32_t Wert = Bewerte(App_Ausgaenge, Ausgang, A, false, false);
    Value_SetMemberRaw(Ausgang, AusgangWert::Status, Zcc_GetAusgangStatus(U, Ausgang));
    // Inverted after Bewerte has stored the value, so the stored value remains the real demand.
    const int32_t Host = Value_GetMember(Ausgang, AusgangWert::Profil) != 0 ? 100 - Wert : Wert;
    if (Ausgeben) {
      const bool Signal = Value_GetMember(Ausgang, AusgangWert::Signal) != 0;
      Output_SetOutputValueForType(ErsterAusgangsKanal + Ausgang - 1, Signal ? ArtSignal : ArtProzent,
                                   Host * (Signal ? 100000 : 1000));
    }
    NaechsteSekunde(A);
  }
}

// Gives 2 when an actuator is off by hand, 1 when one is in another manual mode, and 0 when those
// counted are in automatic mode.
int32_t Aktoren_GetHandbetriebZustand() {
  ZccUmgebung* U = &Z.Umgebung;
  int32_t Zustand = 0;
  auto Beachte = [&Zustand](uint8_t Geraet, int32_t Handbetrieb) {
    // Device number 0 leaves the actuator out, whatever its manual setting.
    if (Geraet == 0 || ImFehler(Geraet)) return;
    const int32_t Modus = Handbetrieb_Wirksam(Handbetrieb);
    if (Modus == HANDBETRIEB_AUS) {
      Zustand = 2;
    } else if (Modus != HANDBETRIEB_AUTOMATIK && Zustand == 0) {
      Zustand = 1;
    }
  };
  for (int32_t Relais = 1; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
    Beachte(Zcc_GetRelaisGeraetNr(U, Relais), Value_GetMember(Relais, RelaisWert::Handbetrieb));
  }
  for (int32_t Ausgang = 1; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
    Beachte(Zcc_GetAusgangGeraetNr(U, Ausgang), Value_GetMember(Ausgang, AusgangWert::Handbetrieb));
  }
  return Zustand;
}

uint32_t App_KonfigurationEinrichten(uint32_t, void* Kontext) {
  // Kontext has to point to an AppStartKontext; App_KonfigurationScheibe expects the same type.
  App_InitStartKontext(&Z.Umgebung, 1, static_cast<AppStartKontext*>(Kontext));
  return ZCC_SCHRITT_FERTIG;
}

uint32_t App_KonfigurationScheibe(uint32_t, void* Kontext) {
  auto* K = static_cast<AppStartKontext*>(Kontext);
  const uint32_t Beginn = Platform_GetPrecisionTimer();
  const int64_t Scheibe = Platform_GetPrecisionInterval(ScheibeMikrosekunden);
  while (K->Schritt != nullptr && K->Schritt(K) != 0) {
    // Checked after each step, so every call gets at least one step done when there is work, and a
    // long step can exceed the 20 ms. The position is kept in the context, where the next call
    // goes on.
    if (static_cast<int64_t>(Platform_GetPrecisionTimer() - Beginn) >= Scheibe) return ZccSchrittWarten(0);
  }
  return ZCC_SCHRITT_FERTIG;
}

uint32_t App_UmgebungUebergeben(uint32_t, void*) {
  Control_AppHooks().TakeEnvironment(&Z.Umgebung);
  // Binds after the takeover, so that the environment ends up with these callbacks and this
  // run-time data whatever the takeover wrote.
  Aktoren_BindeUmgebung(&Z.Umgebung);
  return ZCC_SCHRITT_FERTIG;
}

uint32_t Bloecke_Schritt(uint32_t, void*) {
  if (!InBetrieb()) return ZCC_SCHRITT_FERTIG;
  ZccUmgebung* U = &Z.Umgebung;
  const ValueDescriptor* Tage = Value_FindDescriptor(Id_Urlaubsfunktion_Tage);
  const ValueDescriptor* Zeit = Value_FindDescriptor(Id_Urlaubsfunktion_LokaleZeit);
  if (Value_GetNumber(Id_Urlaubsfunktion_LokaleZeitGueltig) != 0) {
    const auto Gestempelt = static_cast<uint32_t>(Value_GetNumber(Id_Urlaubsfunktion_LokaleZeit));
    const int32_t Rest = Value_GetNumber(Id_Urlaubsfunktion_Tage);
    // Compares whole days: stamps 86399 and 86400 are days 0 and 1 and count one holiday day down,
    // 86400 and 172799 are both day 1. The new stamp below makes a change of day count once, and
    // the test for 0 keeps the count from going negative.
    if (Gestempelt / SekundenProTag != U->DatumZeit / SekundenProTag && Rest != 0) {
      Value_SetRawById(Id_Urlaubsfunktion_Tage, Rest - 1);
      if (Tage != nullptr) Settings_MarkChanged(Tage->Target.Variable(), 1, 0);
    }
  } else {
    // Without a valid stamp there is no day to compare with, so the first run only sets one and
    // leaves the days alone.
    Value_SetRawById(Id_Urlaubsfunktion_LokaleZeitGueltig, 1);
    Settings_MarkChanged(ValueStoreBlock2, VALUE_STORE_BLOCK2_SIZE, 0);
  }
  // The stamp goes with the next save of its block: a save asked for every
  // second would keep putting the block's save off.
  Value_SetRawById(Id_Urlaubsfunktion_LokaleZeit, static_cast<int32_t>(U->DatumZeit));
  if (Zeit != nullptr) Settings_MarkChanged(Zeit->Target.Variable(), 4, 1);
  // Runs after the countdown, so the blocks work with the day count of the new date.
  Zcc_VerarbeiteBloecke(U, 0, 0, 0);
  return ZCC_SCHRITT_FERTIG;
}

uint32_t Aktoren_Schritt(uint32_t, void*) {
  ZccUmgebung* U = &Z.Umgebung;
  // Comes before the processing, so that the run's requests count in the same step.
  if (InBetrieb()) Blockierschutz_Schritt(U);
  VerarbeiteAktoren(U);
  return ZCC_SCHRITT_FERTIG;
}

// Drops the environment's binding along with the slots, so Aktoren_BindeUmgebung has to be called
// again. The anti-seize state lives in the value store and is not reset here.
void Aktoren_ResetForTest() { Z = Zustand{}; }
