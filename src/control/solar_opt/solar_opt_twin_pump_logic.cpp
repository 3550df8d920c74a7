/*
 * Runs one time step of two pumps that share one demand. Zwilling_Step lets Fluss update the locks
 * first and then has Zustaende advance the state machine and pick the output, so a hand-over for
 * missing flow already shows in the same step's output. Lock code, status and standby pump are
 * derived last from the updated memory. That memory belongs to the caller and must survive between
 * steps. Its Laufzeit times both the switch-over and the test runs, so changes of pump set it back
 * to zero.
 */
#include "control/solar_opt/solar_opt_twin_pump_logic.h"

namespace {

enum : int32_t { ReserveKeine = 0, ReserveZwilling = 1, ReserveReferenz = 2 };

bool Laeuft(uint8_t Zustand) {
  return Zustand == ZWILLING_REFERENZ || Zustand == ZWILLING_ZWILLING || Zustand == ZWILLING_TEST_REFERENZ ||
         Zustand == ZWILLING_TEST_ZWILLING;
}

// Flow monitoring: a reset unlocks (and test-runs the locked pump), no flow
// for the delay locks the running pump and hands over to the other.
void Fluss(const ZwillingParameters& P, const ZwillingInputs& E, ZwillingDaten& D) {
  if (!P.Flussueberwachung) {
    D.ZwillingGesperrt = D.ReferenzGesperrt = 0;
    D.OhneFluss = 0;
    return;
  }
  if (P.Ruecksetzen) {
    // With both pumps locked, the reference pump gets the test run. The flags are cleared below,
    // so a reset that stays set does not choose again, but it keeps restarting the test time.
    if (D.ReferenzGesperrt != 0) {
      D.Zustand = ZWILLING_TEST_REFERENZ;
    } else if (D.ZwillingGesperrt != 0) {
      D.Zustand = ZWILLING_TEST_ZWILLING;
    }
    D.Laufzeit = D.OhneFluss = 0;
    D.ZwillingGesperrt = D.ReferenzGesperrt = 0;
    return;
  }
  const bool Beide = D.ZwillingGesperrt != 0 && D.ReferenzGesperrt != 0;
  // An invalid reading counts as no flow, so a failed sensor also leads to a lock. Any flow other
  // than zero restarts the delay.
  const int32_t F = E.Fluss.Valid ? E.Fluss.Value : 0;
  if (Beide || F != 0 || !Laeuft(D.Zustand)) {
    D.OhneFluss = 0;
    return;
  }
  // The time is compared before it is added: with a delay of 30 and steps of 1, thirty steps count
  // up and the next one locks.
  if (D.OhneFluss < P.Verzoegerung) {
    D.OhneFluss += E.Schritt;
    return;
  }
  const bool Referenz = D.Zustand == ZWILLING_REFERENZ || D.Zustand == ZWILLING_TEST_REFERENZ;
  if (Referenz) {
    D.ReferenzGesperrt = 1;
  } else {
    D.ZwillingGesperrt = 1;
  }
  const bool AndereGesperrt = Referenz ? D.ZwillingGesperrt != 0 : D.ReferenzGesperrt != 0;
  D.Zustand = AndereGesperrt ? ZWILLING_GESPERRT : (Referenz ? ZWILLING_ZWILLING : ZWILLING_REFERENZ);
  D.Laufzeit = D.OhneFluss = 0;
}

// The turns of the two pumps.
ZwillingAusgabe Zustaende(const ZwillingParameters& P, const ZwillingInputs& E, ZwillingDaten& D) {
  const bool A = E.Anforderung;
  switch (D.Zustand) {
    case ZWILLING_BEREIT_REFERENZ:
      if (!A) return ZwillingAusgabe::Aus;
      D.Zustand = ZWILLING_REFERENZ;
      return ZwillingAusgabe::Referenz;
    case ZWILLING_REFERENZ:
      if (A) {
        D.Laufzeit += E.Schritt;
        return ZwillingAusgabe::Referenz;
      }
      // Pumps change only once the demand ends, and Laufzeit adds up over short demands. With a
      // switch-over time of 3600, a demand ending at 2000 keeps the pump, and a second one ending
      // at 4000 changes it.
      if (D.ZwillingGesperrt == 0 && D.Laufzeit >= P.Laufzeit) {
        D.Zustand = ZWILLING_BEREIT_ZWILLING;
        D.Laufzeit = 0;
      } else {
        D.Zustand = ZWILLING_BEREIT_REFERENZ;
        if (D.ZwillingGesperrt != 0) D.Laufzeit = 0;
      }
      return ZwillingAusgabe::Aus;
    case ZWILLING_BEREIT_ZWILLING:
      if (!A) return ZwillingAusgabe::Aus;
      D.Zustand = ZWILLING_ZWILLING;
      return ZwillingAusgabe::Zwilling;
    case ZWILLING_ZWILLING:
      if (A) {
        D.Laufzeit += E.Schritt;
        return ZwillingAusgabe::Zwilling;
      }
      if (D.ReferenzGesperrt != 0) {
        D.Zustand = ZWILLING_BEREIT_ZWILLING;
        D.Laufzeit = 0;
      } else if (D.Laufzeit < P.Laufzeit) {
        D.Zustand = ZWILLING_BEREIT_ZWILLING;
      } else {
        D.Zustand = ZWILLING_BEREIT_REFERENZ;
        D.Laufzeit = 0;
      }
      return ZwillingAusgabe::Aus;
    case ZWILLING_TEST_REFERENZ:
    case ZWILLING_TEST_ZWILLING: {
      const bool Referenz = D.Zustand == ZWILLING_TEST_REFERENZ;
      // The test ignores the demand and outlasts the flow delay, so a pump still without flow is
      // locked again before its test ends.
      if (D.Laufzeit <= P.Verzoegerung + ZWILLING_TESTZUSCHLAG) {
        D.Laufzeit += E.Schritt;
        return Referenz ? ZwillingAusgabe::TestReferenz : ZwillingAusgabe::TestZwilling;
      }
      D.Zustand = Referenz ? ZWILLING_REFERENZ : ZWILLING_ZWILLING;
      D.Laufzeit = 0;
      return Referenz ? ZwillingAusgabe::Referenz : ZwillingAusgabe::Zwilling;
    }
    case ZWILLING_GESPERRT:
      return ZwillingAusgabe::Gesperrt;
    default:
      D.Zustand = ZWILLING_BEREIT_REFERENZ;
      return ZwillingAusgabe::Aus;
  }
}

}  // namespace

void Zwilling_Step(const ZwillingParameters& P, const ZwillingInputs& E, ZwillingDaten& D, ZwillingResult& R) {
  R = ZwillingResult{SOLAR_WF_NICHT_AKTIV, 0, ZwillingAusgabe::Aus, ReserveKeine};
  if (!P.Enabled) {
    // The lock flags, the state and the times stay, so the block resumes where it stopped when
    // enabled again.
    D.Sperrcode = 0;
    return;
  }
  Fluss(P, E, D);
  R.Ausgabe = Zustaende(P, E, D);
  D.Sperrcode = static_cast<uint8_t>((D.ReferenzGesperrt != 0 ? 1 : 0) | (D.ZwillingGesperrt != 0 ? 2 : 0));
  R.Sperrcode = D.Sperrcode;
  if (D.Sperrcode != 0) {
    R.Status = SOLAR_WF_FEHLER;
  } else {
    R.Status = E.Anforderung ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
  }
  switch (D.Zustand) {
    case ZWILLING_BEREIT_REFERENZ:
    case ZWILLING_REFERENZ:
    case ZWILLING_TEST_REFERENZ:
      R.Reserve = ReserveZwilling;
      break;
    case ZWILLING_BEREIT_ZWILLING:
    case ZWILLING_ZWILLING:
    case ZWILLING_TEST_ZWILLING:
      R.Reserve = ReserveReferenz;
      break;
    default:
      break;
  }
}
