// The pulse input: a pulse-output flow sensor sampled every 20 ms. The record
// counts rising edges, measures the time between two edges and notices when
// the pulses stop. Times are ticks of the host's tick counter, unsigned,
// differences taken modulo 2^32.
#pragma once

#include <cstdint>

struct PulseInput {
  uint32_t Initialised;   // 0 until the first feed
  uint32_t Running;       // 1 after a rising edge; 0 at start and after a time-out
  uint32_t Level;         // the last level fed (0 or 1)
  uint32_t EdgeSeen;      // 1 after the first rising edge
  uint32_t PeriodValid;   // 1 once a period was measured; also set at a time-out
  uint32_t LastEdgeTime;  // tick time of the last rising edge (or of the time-out)
  uint32_t Period;        // ticks between the last two rising edges
  uint32_t PulseCount;    // rising edges since the reader last cleared it
  uint32_t TimeoutLimit;  // upper bound of the time-out
};
static_assert(sizeof(PulseInput) == 9 * 4);

// Feeds the sampled level (non-zero = high) with the time-out in ticks;
// returns the current tick time.
uint32_t PulseInput_Feed(PulseInput* Input, int32_t Level, uint32_t TimeoutTicks);
// The next feed starts afresh.
void PulseInput_Reset(PulseInput* Input);
