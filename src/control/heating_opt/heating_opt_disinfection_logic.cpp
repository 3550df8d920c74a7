/*
 * Runs the phase machine of a thermal disinfection on a state the caller keeps between passes.
 * Disinfection_Step updates the demand latch and the phase time, lets Advance change the phase at
 * most to one successor, and then derives the outputs from the phase just reached. Success and
 * abort are reported as event bits for the one pass in which they happen. An invalid store reading
 * sends the machine back to its start.
 */
#include "control/heating_opt/heating_opt_disinfection_logic.h"

#include "control/common/switch_thresholds.h"

namespace {

constexpr int32_t Full = 100;
constexpr int32_t PriorityAsked = 75;
constexpr int32_t PriorityReleased = 85;

void Keep(bool& Flag, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Flag = true;
  if (E == SCHALTERGEBNIS_AUS) Flag = false;
}

// A new phase always starts its times afresh.
void Enter(DisinfectionState& Z, int32_t Phase) {
  // AbortTime is left alone here: Heat enters its own phase again after a dip, and the abort
  // period must go on counting through that.
  Z.Phase = Phase;
  Z.PhaseTime = 0;
  Z.Held = 0;
}

void Off(DisinfectionResult& R) {
  R.Circulation = R.AfterHeating = 0;
  R.Temperature = DISINFECTION_NO_TEMPERATURE;
  R.TemperaturePriority = PriorityReleased;
}

// Monitoring: held long enough within the period is success; a period
// without it asks for heating (at the start time with that option).
void Monitor(const DisinfectionParameters& P, const DisinfectionInputs& E, DisinfectionState& Z,
             DisinfectionResult& R) {
  Z.Held = E.Store.Value >= P.TUeberwachung ? Z.Held + E.Step : 0;
  // The comparison is strict: with Duration 3600 and a step of 1, success comes at Held 3601.
  if (Z.Held > P.Duration) {
    Enter(Z, DISINFECTION_DONE);
    R.Events |= DISINFECTION_EVENT_SUCCESS;
  } else if (Z.PhaseTime >= P.Period) {
    Enter(Z, P.OStartzeit ? DISINFECTION_WAITING : DISINFECTION_HEATING);
  }
}

// Heating: a dip below the monitoring temperature restarts the duration
// (not the abort time); held past the duration is success; the abort period
// ends it unsuccessfully.
void Heat(const DisinfectionParameters& P, const DisinfectionInputs& E, DisinfectionState& Z,
          DisinfectionResult& R) {
  if (E.Store.Value < P.TUeberwachung) {
    Enter(Z, DISINFECTION_HEATING);
  } else if (Z.PhaseTime > P.Duration) {
    Enter(Z, DISINFECTION_DONE);
    R.Events |= DISINFECTION_EVENT_SUCCESS;
    return;
  }
  // Success has already returned above, so one pass cannot report both success and abort.
  if (!P.OAbbruch) return;
  Z.AbortTime += E.Step;
  if (Z.AbortTime >= P.AbortTime) {
    Z.AbortTime = 0;
    R.Events |= DISINFECTION_EVENT_ABORTED;
    Enter(Z, DISINFECTION_MONITORING);
  }
}

void Advance(const DisinfectionParameters& P, const DisinfectionInputs& E, DisinfectionState& Z,
             DisinfectionResult& R) {
  switch (Z.Phase) {
    case DISINFECTION_START:
      Enter(Z, DISINFECTION_MONITORING);
      break;
    case DISINFECTION_MONITORING:
      Monitor(P, E, Z, R);
      break;
    case DISINFECTION_WAITING:
      if (!P.OStartzeit || E.MinuteOfDay == P.Startzeit) Enter(Z, DISINFECTION_HEATING);
      break;
    case DISINFECTION_HEATING:
      Heat(P, E, Z, R);
      break;
    case DISINFECTION_DONE:
      if (E.Store.Value < P.TUeberwachung) Enter(Z, DISINFECTION_MONITORING);
      break;
    default:
      Enter(Z, DISINFECTION_START);
      break;
  }
  // The abort count belongs to one heating phase; a later one starts from 0.
  if (Z.Phase != DISINFECTION_HEATING || !P.OAbbruch) Z.AbortTime = 0;
}

// Rounds up to whole minutes: 3600 s less 3541 s leaves 59 s, and (59 + 59) / 60 shows 1.
int32_t MinutesLeft(int32_t Total, int32_t Elapsed) { return (Total - Elapsed + 59) / 60; }

// The minutes until today's (or, once it has passed, tomorrow's) start time.
int32_t MinutesToStart(const DisinfectionParameters& P, const DisinfectionInputs& E) {
  // The remainder keeps its sign: start 120 at minute 1380 gives -1260, and adding 1440 gives 180
  // minutes.
  const int32_t Difference = (P.Startzeit - E.MinuteOfDay) % MINUTES_PER_DAY;
  return Difference < 0 ? Difference + MINUTES_PER_DAY : Difference;
}

void Outputs(const DisinfectionParameters& P, const DisinfectionInputs& E, const DisinfectionState& Z,
             DisinfectionResult& R) {
  Off(R);
  R.Status = 9;
  switch (Z.Phase) {
    case DISINFECTION_HEATING:
      R.Status = 10;
      R.Circulation = Full;
      // Circulation runs through the whole heating phase, the after-heating only while the latch
      // asks for it.
      if (Z.Demand) {
        R.AfterHeating = Full;
        R.Temperature = P.Temperature;
        R.TemperaturePriority = PriorityAsked;
      }
      R.PhaseCode = DISINFECTION_CODE_HEATING;
      R.Minutes = MinutesLeft(P.Duration, Z.PhaseTime);
      R.AbortLeft = P.AbortTime - Z.AbortTime;
      break;
    case DISINFECTION_START:
    case DISINFECTION_MONITORING:
      R.PhaseCode = DISINFECTION_CODE_MONITORING;
      R.Minutes = MinutesLeft(P.Period, Z.PhaseTime);
      break;
    case DISINFECTION_WAITING:
      R.PhaseCode = DISINFECTION_CODE_WAITING;
      R.Minutes = MinutesToStart(P, E);
      break;
    default:
      break;
  }
}

}  // namespace

void Disinfection_Step(const DisinfectionParameters& P, const DisinfectionInputs& E, DisinfectionState& Z,
                       DisinfectionResult& R) {
  R = DisinfectionResult{};
  if (!P.MayRun) {
    // The state is not touched, so a blocked disinfection resumes in the phase and at the time
    // where it stopped.
    Off(R);
    R.Status = 6;
    return;
  }
  Keep(Z.Demand, Schwelle_Int(E.Store.Value - P.TUeberwachung, P.dTEin, P.dTAus));
  // Counted before Advance, so a phase entered in this pass starts at 0.
  Z.PhaseTime += E.Step;
  if (!E.Store.Valid) {
    Enter(Z, DISINFECTION_START);
    Z.AbortTime = 0;
    Off(R);
    R.Status = 8;
    return;
  }
  Advance(P, E, Z, R);
  Outputs(P, E, Z, R);
}
