#include "control/screed/screed_drying_logic.h"

#include <algorithm>

namespace {

// A new phase starts at step 0 with both timers at 1.
void Enter(ScreedState& Z, int32_t Phase) {
  Z.Phase = Phase;
  Z.Step = 0;
  Z.PhaseTimer = 1;
  Z.StepTimer = 1;
}

void Count(ScreedState& Z) {
  ++Z.PhaseTimer;
  ++Z.StepTimer;
}

bool StepOver(const ScreedParameters& P, const ScreedState& Z) { return Z.StepTimer >= P.StepDuration; }

// Each phase's move for this second; returns whether the phase changed, so
// that the new phase gives the second's output.
bool Rising(const ScreedParameters& P, int32_t N, ScreedState& Z) {
  if (Z.Step > N) {
    Enter(Z, SCREED_HOLDING);
    return true;
  }
  if (!StepOver(P, Z)) {
    Count(Z);
  } else if (Z.Step >= N) {
    Enter(Z, SCREED_HOLDING);
    return true;
  } else {
    ++Z.Step;
    ++Z.PhaseTimer;
    Z.StepTimer = 1;
  }
  return false;
}

bool Holding(const ScreedParameters& P, ScreedState& Z) {
  if (Z.PhaseTimer >= P.HoldTime) {
    Enter(Z, SCREED_FALLING);
    return true;
  }
  Count(Z);
  return false;
}

bool Falling(const ScreedParameters& P, int32_t N, ScreedState& Z) {
  if (Z.Step <= N && !StepOver(P, Z)) {
    Count(Z);
  } else if (StepOver(P, Z) && Z.Step < N) {
    ++Z.Step;
    ++Z.PhaseTimer;
    Z.StepTimer = 1;
  } else {
    Enter(Z, SCREED_FINISHED);
    return true;
  }
  return false;
}

bool Move(const ScreedParameters& P, int32_t N, ScreedState& Z) {
  const bool Running = Z.Phase >= SCREED_START && Z.Phase <= SCREED_FALLING;
  if (Running && P.Abort) {
    Enter(Z, SCREED_ABORTED);
    return false;
  }
  switch (Z.Phase) {
    case SCREED_START:
      Enter(Z, SCREED_RISING);
      return false;
    case SCREED_RISING:
      return Rising(P, N, Z);
    case SCREED_HOLDING:
      return Holding(P, Z);
    case SCREED_FALLING:
      return Falling(P, N, Z);
    default:
      Count(Z);
      return false;
  }
}

void Output(const ScreedParameters& P, int32_t N, const ScreedState& Z, ScreedResult& R) {
  const int32_t D = P.StepDuration;
  R.Active = true;
  R.Status = 10;
  switch (Z.Phase) {
    case SCREED_RISING:
      R.Target = P.TStart + P.Rise * Z.Step;
      R.Remaining = (D - Z.StepTimer) + 1 + (N - Z.Step) * D + P.HoldTime + (N + 1) * D;
      break;
    case SCREED_HOLDING:
      R.Target = P.TMax;
      R.Remaining = (P.HoldTime - Z.PhaseTimer) + 1 + (N + 1) * D;
      break;
    case SCREED_FALLING:
      R.Target = P.TStart + P.Rise * (N - Z.Step);
      R.Remaining = (D - Z.StepTimer) + 1 + D * (N - Z.Step);
      break;
    default:
      R.Active = false;
      R.Status = 9;
      R.Target = 0;
      R.Remaining = 1;
      break;
  }
  R.Remaining = std::max(0, R.Remaining);
}

}  // namespace

int32_t Screed_Steps(const ScreedParameters& P) {
  // A rise of 0 or less would divide by it, or count for ever.
  if (P.Rise <= 0 || P.TMax <= P.TStart) return 0;
  return (P.TMax - P.TStart - 1) / P.Rise;
}

int32_t Screed_ShownPhase(int32_t Phase) {
  constexpr int32_t Shown[] = {1, 2, 3, 4, 5, 7};
  return Phase >= 0 && Phase <= SCREED_ABORTED ? Shown[Phase] : 0;
}

void Screed_Step(const ScreedParameters& P, ScreedState& Z, ScreedResult& R) {
  R = ScreedResult{};
  if (!P.Enabled) {
    Z = ScreedState{};
    return;
  }
  const int32_t N = Screed_Steps(P);
  // A phase entered by a move gives its output in the same second; the
  // start moves on at once to the rise.
  Move(P, N, Z);
  Output(P, N, Z, R);
}
