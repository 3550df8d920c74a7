/*
 * Turns plain parameters and readings into a relay value or block and a shown status for four
 * switching functions. Each step clears its result, stops early with the not-active status if the
 * function is disabled, and otherwise moves the caller's state on and derives the result from it.
 * Nothing is kept here between calls, so the caller must pass the same state again. The
 * irradiation and flow steps add the seconds they are given, while the parallel relay counts one
 * per call and so must run once a second.
 */
#include "control/system_opt/system_opt_switching_logic.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/zcc_io_data.h"

namespace {

// Timers and counters stop at their top rather than wrap into a short time.
template <typename T>
T Plus(T Wert, int32_t Dazu) {
  // Added in 64 bits so that the sum cannot overflow before it is limited: a 16-bit signed timer
  // at 32760 plus 10 stops at 32767. A negative step counts as 0.
  const int64_t Summe = static_cast<int64_t>(Wert) + std::max(Dazu, 0);
  return static_cast<T>(std::min<int64_t>(Summe, std::numeric_limits<T>::max()));
}

}  // namespace

void ErrorRelay_Step(const ErrorRelayParameters& P, ErrorRelayState& Z, ErrorRelayResult& R) {
  R = ErrorRelayResult{};
  // Stored before the enable check, so the state follows the mask even while the function is off.
  Z.Fehlermaske = P.Fehlermaske;
  if (!P.Enabled) {
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  const bool Fehler = P.Fehlermaske != 0;
  R.Status = Fehler ? ANLAGE_WF_EIN : ANLAGE_WF_AUS;
  R.Relay = Fehler ? 100 : 0;
}

void IrradiationSwitch_Step(const IrradiationSwitchParameters& P, const IrradiationSwitchInputs& E,
                            IrradiationSwitchState& Z, IrradiationSwitchResult& R) {
  R = IrradiationSwitchResult{};
  if (!P.Enabled) {
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  // A reading equal to the threshold already counts as bright.
  const bool Hell = E.Einstrahlung >= P.Schwelle;
  const int32_t D = P.VerzoegerungS;
  switch (Z.Zustand) {
    case STRAHLUNG_AUS:
      if (Hell) {
        Z.Zustand = D > 0 ? STRAHLUNG_EINSCHALTEN : STRAHLUNG_EIN;
        Z.Timer = 0;
      }
      break;
    case STRAHLUNG_EINSCHALTEN:
      Z.Timer = Plus(Z.Timer, E.Sekunden);
      // A change of light is checked before the time, so it cancels the wait even in the second
      // the wait would end. The old timer value does no harm, as entering a wait sets it to 0.
      if (!Hell) {
        Z.Zustand = STRAHLUNG_AUS;
      } else if (Z.Timer >= D) {
        Z.Zustand = STRAHLUNG_EIN;
      }
      break;
    case STRAHLUNG_EIN:
      if (!Hell) {
        Z.Zustand = D < 1 ? STRAHLUNG_AUS : STRAHLUNG_AUSSCHALTEN;
        Z.Timer = 0;
      }
      break;
    case STRAHLUNG_AUSSCHALTEN:
      Z.Timer = Plus(Z.Timer, E.Sekunden);
      if (Hell) {
        Z.Zustand = STRAHLUNG_EIN;
      } else if (Z.Timer >= D) {
        Z.Zustand = STRAHLUNG_AUS;
      }
      break;
    default:
      Z.Zustand = STRAHLUNG_AUS;
      Z.Timer = 0;
      break;
  }
  // The output keeps its old value through both waits.
  const bool Ein = Z.Zustand == STRAHLUNG_EIN || Z.Zustand == STRAHLUNG_AUSSCHALTEN;
  R.Status = Ein ? ANLAGE_WF_EIN : ANLAGE_WF_AUS;
  // Inversion turns only the relay: while off, an inverted switch gives 100 but still shows off.
  R.Relay = Ein != P.Invertiert ? 100 : 0;
  if (Z.Zustand == STRAHLUNG_EINSCHALTEN) {
    R.Phase = 17;
    R.PhaseTimer = D - Z.Timer;
  }
}

void FlowMonitoring_Step(const FlowMonitoringParameters& P, const FlowMonitoringInputs& E, FlowMonitoringState& Z,
                         FlowMonitoringResult& R) {
  R = FlowMonitoringResult{};
  if (!P.Enabled) {
    // Disabling also lifts a block and forgets the counted time.
    Z = FlowMonitoringState{};
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  if (P.Ruecksetzen) {
    Z = FlowMonitoringState{};
  } else if (E.BezugLaeuft && E.Volumenstrom == 0) {
    // Tested before counting: with 30 s and one-second passes, the counter reaches 30 in the 30th
    // pass without flow and the 31st blocks.
    if (Z.Zaehler >= P.UeberwachungS) {
      Z.Gesperrt = 1;
    } else {
      Z.Zaehler = Plus(Z.Zaehler, E.Sekunden);
    }
  } else {
    Z.Zaehler = 0;
  }
  // The block holds until a reset, whatever the flow does meanwhile.
  if (Z.Gesperrt != 0) {
    R.Sperre = true;
    R.Status = ANLAGE_WF_FEHLER;
  } else {
    R.Status = E.BezugsrelaisAktiv ? ANLAGE_WF_EIN : ANLAGE_WF_AUS;
  }
}

void ParallelRelay_Step(const ParallelRelayParameters& P, const ParallelRelayInputs& E, ParallelRelayState& Z,
                        ParallelRelayResult& R) {
  R = ParallelRelayResult{};
  if (!P.Enabled) {
    Z.Zustand = PARALLEL_AUS;
    Z.Timer = 0;
    R.Status = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  int32_t Bezug = E.Bezug;
  // An inverted reference is only on or off: 40 becomes 0, and 0 becomes 100.
  if (P.Invertiert) Bezug = Bezug < 1 ? 100 : 0;
  const bool Laeuft = Bezug >= 1;

  const bool T = P.MitSensor && E.Temperatur.Valid;
  Z.StartErreicht = !P.StartNachTemperatur || (T && E.Temperatur.Value >= P.TStart) ? 1 : 0;
  Z.NachlaufErreicht = !P.NachlaufNachTemperatur || (T && E.Temperatur.Value >= P.TNachlauf) ? 1 : 0;

  enum { Aus, Ein, Halten } Ausgabe = Aus;
  // Entering the delay or the run-on repeats the switch in the same call, so without a delay the
  // relay reacts in the same second. Neither of those states asks for another round, so there are
  // at most two.
  for (bool Weiter = true; Weiter;) {
    Weiter = false;
    switch (Z.Zustand) {
      case PARALLEL_AUS:
        if (!Laeuft) {
          Z.Timer = Plus(Z.Timer, 1);
        } else {
          Z.Zustand = PARALLEL_VERZOEGERUNG;
          Z.Timer = 0;
          Weiter = true;
        }
        break;
      case PARALLEL_VERZOEGERUNG:
        if (!Laeuft) {
          Z.Zustand = PARALLEL_AUS;
          Z.Timer = 1;
        } else if ((P.StartNachTemperatur && Z.StartErreicht == 0) ||
                   (P.OVerzoegerung && Z.Timer < P.VerzoegerungS)) {
          // Both conditions must be met before the start. With 120 s, the first call shows 119
          // left and the relay comes on once the timer stands at 120.
          Z.Timer = Plus(Z.Timer, 1);
          R.Status = ANLAGE_WF_AUS;
          R.Phase = 1;
          R.Rest = std::max(P.VerzoegerungS - Z.Timer, 0);
          Ausgabe = Halten;
        } else {
          Z.Zustand = PARALLEL_EIN;
          Z.Timer = 0;
          Ausgabe = Ein;
        }
        break;
      case PARALLEL_EIN:
        if (Laeuft) {
          Z.Timer = Plus(Z.Timer, 1);
          Ausgabe = Ein;
        } else {
          Z.Zustand = PARALLEL_NACHLAUF;
          Z.Timer = 0;
          Weiter = true;
        }
        break;
      case PARALLEL_NACHLAUF:
        if (Laeuft) {
          Z.Zustand = PARALLEL_EIN;
          Z.Timer = 1;
          Ausgabe = Ein;
        } else if ((P.NachlaufNachTemperatur && Z.NachlaufErreicht != 0) ||
                   (P.ONachlauf && Z.Timer < P.NachlaufS)) {
          Z.Timer = Plus(Z.Timer, 1);
          // Runs on at the last reference value, raised to the minimum: 20 with a minimum of 30
          // gives 30.
          R.Relay = P.Minimum > 0 ? std::max<int32_t>(Z.LetzterWert, P.Minimum) : Z.LetzterWert;
          R.Status = ANLAGE_WF_EIN;
          R.Phase = 2;
          R.Rest = std::max(P.NachlaufS - Z.Timer, 0);
          Ausgabe = Halten;
        } else {
          Z.Zustand = PARALLEL_AUS;
          Z.Timer = 0;
          Z.LetzterWert = 0;
        }
        break;
      default:
        Z.Zustand = PARALLEL_AUS;
        Z.Timer = 1;
        break;
    }
  }
  if (Ausgabe == Ein) {
    // Kept without the minimum, and limited so that it fits its byte.
    Z.LetzterWert = static_cast<uint8_t>(std::clamp(Bezug, 0, 100));
    R.Relay = Bezug > 0 ? std::max(Bezug, P.Minimum) : Bezug;
    R.Status = ANLAGE_WF_EIN;
  } else if (Ausgabe == Aus) {
    Z.LetzterWert = 0;
    R.Status = ANLAGE_WF_AUS;
  }
  // A manual mode overrides what the reference asks; the state above keeps
  // following it, so automatic takes over where the reference stands.
  switch (P.Betriebsart) {
    case ZCC_BETRIEBSART_AUS:
    case ZCC_BETRIEBSART_MINIMUM:
    case ZCC_BETRIEBSART_MAXIMUM:
    case ZCC_BETRIEBSART_EIN:
      // The least running value: the relay's own minimum speed raises it.
      R.Relay = P.Betriebsart == ZCC_BETRIEBSART_AUS ? 0 : P.Betriebsart == ZCC_BETRIEBSART_MINIMUM ? 1 : 100;
      R.Status = P.Betriebsart;
      // The output is now fixed, so no delay or run-on is shown, though the state may still be in
      // one.
      R.Phase = 0;
      R.Rest = 0;
      break;
    default:
      break;
  }
}
