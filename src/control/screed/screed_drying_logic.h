// The screed-drying programme's second: a rise in steps from the start to
// the maximum temperature, a hold, and a fall in the same steps, over days.
// Pure: the binding (screed_drying.cpp) fills the parameters from the
// settings and writes the result back.
#pragma once

#include <cstdint>

enum ScreedPhase : int32_t {
  SCREED_START = 0,
  SCREED_RISING = 1,
  SCREED_HOLDING = 2,
  SCREED_FALLING = 3,
  SCREED_FINISHED = 4,
  SCREED_ABORTED = 5,
};

struct ScreedParameters {
  bool Enabled = true;
  bool Abort = false;  // the abort request, read and cleared by the fill
  int32_t TStart = 250, TMax = 450, Rise = 50;  // 0.1 of the environment's unit
  int32_t StepDuration = 24 * 3600;              // s
  int32_t HoldTime = 3 * 86400;                  // s
};

// The object memory.
struct ScreedState {
  int32_t Phase = SCREED_START;
  int32_t Step = 0;
  int32_t PhaseTimer = 0, StepTimer = 0;  // s
};

struct ScreedResult {
  int32_t Status = 6;  // 6 off, 9 finished or aborted, 10 running
  int32_t Target = 0;  // the flow set point, 0.1 of the environment's unit
  int32_t Remaining = 0;  // s
  bool Active = false;
};

// The number of the highest step: (TMax - TStart - 1) / rise, 0 for a rise
// of 0 or less or a maximum not above the start.
int32_t Screed_Steps(const ScreedParameters& P);
// The phase code shown for a phase (0..5: 1, 2, 3, 4, 5, 7).
int32_t Screed_ShownPhase(int32_t Phase);

void Screed_Step(const ScreedParameters& P, ScreedState& Z, ScreedResult& R);
