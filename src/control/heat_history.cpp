/*
 * Keeps eight meter readings per measurement as named values and turns two neighbouring readings
 * into a period's energy. A measurement number outside the valid range is refused by both
 * functions before any value is touched.
 */
#include "control/heat_history.h"

#include "values/named_values.h"
#include "values/value_access.h"

namespace {

constexpr WmzWert History[] = {WmzWert::Verlauf0_Wh, WmzWert::Verlauf1_Wh, WmzWert::Verlauf2_Wh,
                               WmzWert::Verlauf3_Wh, WmzWert::Verlauf4_Wh, WmzWert::Verlauf5_Wh,
                               WmzWert::Verlauf6_Wh, WmzWert::Verlauf7_Wh};
constexpr int64_t Wrap = 1000000000;

bool Valid(int32_t N) { return N >= Wmz_FirstNumber && N <= Wmz_LastNumber; }

int64_t Reading(int32_t N, int32_t Place) {
  return static_cast<int32_t>(Value_GetById(Value_IdOf(N, History[Place])));
}

}  // namespace

void Wmz_VerlaufSchieben(int32_t N, int32_t Shift, uint32_t Reading) {
  if (!Valid(N)) return;
  if (Shift != 0) {
    // Runs from the oldest place down, so each reading is copied on before its own place is
    // overwritten.
    for (int32_t Place = 7; Place >= 1; --Place)
      Value_SetRawById(Value_IdOf(N, History[Place]), Value_GetById(Value_IdOf(N, History[Place - 1])));
  }
  Value_SetRawById(Value_IdOf(N, History[0]), static_cast<int32_t>(Reading));
  if (static_cast<int32_t>(Value_GetById(Value_IdOf(N, History[1]))) < 0)
    Value_SetRawById(Value_IdOf(N, History[1]), static_cast<int32_t>(Reading));
}

int32_t Wmz_VerlaufDifferenz(int32_t N, int32_t Index) {
  if (!Valid(N) || Index < 0 || Index > 6) return 0;
  const int64_t Older = Reading(N, 7 - Index);
  const int64_t Newer = Reading(N, 6 - Index);
  if (Older < 0 || Newer < 0) return -1;
  // Adding Wrap before the remainder keeps the result from going negative: from 999999990 to 5
  // gives 15.
  return static_cast<int32_t>((Newer + Wrap - Older) % Wrap);
}
