// The history of a heat-quantity measurement's meter reading: eight readings
// in Wh (Verlauf0 the newest), a negative one not taken yet; the energy of
// each of the last seven periods is the difference of two readings.
#pragma once

#include <cstdint>

// Shifts the history of measurement N (1..7) one place older when Shift is
// set, then takes the reading as the newest; the first period starts at the
// reading.
void Wmz_VerlaufSchieben(int32_t N, int32_t Shift, uint32_t Reading);
// The energy of period Index (0 the oldest, 6 the newest) of measurement N:
// -1 while a reading is missing; a reading that passed 10^9 Wh counts on
// from 0. An index above 6 gives 0.
int32_t Wmz_VerlaufDifferenz(int32_t N, int32_t Index);
