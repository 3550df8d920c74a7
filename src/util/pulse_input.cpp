/*
 * Turns a sampled level into a pulse count and the ticks between rising edges, all kept in the
 * caller's record. The first feed after a reset sets the record up without counting an edge, even
 * if the level is high; later feeds compare against the stored level, then test for a time-out.
 */
#include "util/pulse_input.h"

#include "kernel/port.h"

uint32_t PulseInput_Feed(PulseInput* Input, int32_t Level, uint32_t TimeoutTicks) {
  uint32_t Now = Zvm_Port_GetTicksTimer();
  if (Input == nullptr) return Now;
  uint32_t High = Level != 0 ? 1 : 0;
  uint32_t Elapsed = 0;
  uint32_t Timeout = TimeoutTicks;
  if (!Input->Initialised) {
    *Input = PulseInput{};
    Input->Level = High;
    Input->LastEdgeTime = Now;
    Input->TimeoutLimit = 0xFFFFFFFFu;
    Input->Initialised = 1;
  } else {
    // Unsigned subtraction survives a counter wrap: 0x10 - 0xFFFFFFF0 is 0x20.
    Elapsed = Now - Input->LastEdgeTime;
    if (Input->TimeoutLimit < Timeout) Timeout = Input->TimeoutLimit;
    if (High != Input->Level) {
      Input->Level = High;
      if (High) {
        if (Input->Running) {
          Input->Period = Elapsed;
          Input->PeriodValid = 1;
        }
        Input->PulseCount += 1;
        Input->LastEdgeTime = Now;
        Input->Running = 1;
        Input->EdgeSeen = 1;
      }
    }
  }
  // The pause before the next edge is not a period: after a time-out the
  // next edge starts a new measurement.
  if (Elapsed >= Timeout) {
    Input->LastEdgeTime = Now;
    Input->Running = 0;
    Input->PeriodValid = 1;
  }
  return Now;
}

void PulseInput_Reset(PulseInput* Input) {
  if (Input != nullptr) Input->Initialised = 0;
}
