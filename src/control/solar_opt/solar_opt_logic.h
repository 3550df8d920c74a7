// What the logic of the solar optional functions (block group 2) shares:
// their status codes, the bit of a collector field or store, and a
// threshold's result applied to one bit of a mask. Each class's step lies in
// its own solar_opt_<kind>_logic.h and reads plain records only.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"
#include "control/common/switch_thresholds.h"
#include "control/solar/solar_function_records.h"

// The status of an optional function (the slot's `Status`).
enum : int32_t {
  SOLAR_WF_NICHT_AKTIV = 6,  // not present or not enabled
  SOLAR_WF_OK = 7,
  SOLAR_WF_FEHLER = 8,
  SOLAR_WF_INAKTIV = 9,
  SOLAR_WF_AKTIV = 10,
};

// Bit of collector field or store N (1-based); 0 outside 1..8.
constexpr uint8_t SolarWf_Bit(int32_t N) { return N >= 1 && N <= 8 ? static_cast<uint8_t>(1u << (N - 1)) : 0; }

// A threshold's result on bit B of Maske: on sets, off clears, no change keeps.
inline void SolarWf_Wende(uint8_t& Maske, uint8_t B, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Maske = static_cast<uint8_t>(Maske | B);
  if (E == SCHALTERGEBNIS_AUS) Maske = static_cast<uint8_t>(Maske & ~B);
}
inline void SolarWf_Setze(uint8_t& Maske, uint8_t B, bool An) {
  Maske = An ? static_cast<uint8_t>(Maske | B) : static_cast<uint8_t>(Maske & ~B);
}

// The lowest set bit of a mask (0 for none).
constexpr uint8_t SolarWf_Niedrigstes(uint8_t M) { return static_cast<uint8_t>(M & (~M + 1)); }
