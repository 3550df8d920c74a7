// Values named in code. The value list fixes every id, so the generator
// writes them as constants (values/value_ids_gen.h): Id_<name> for a value of
// no numbered family, and for each numbered family (a name with '#', or an
// object) the first id of every instance, its members' distances from it
// (enum class <Family>Wert) and Value_IdOf(Number, <Family>Wert::Member).
// Code names values through them rather than searching the table by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/value_access.h"
#include "values/value_table.h"

// The id of a member of instance Number of a numbered family: Ids holds the
// first id of each instance from number First on (0 where there is none).
// 0 for a number without instance.
template <size_t Count>
constexpr ValueId ValueFamily_Id(const ValueId (&Ids)[Count], int32_t First, int32_t Number, ValueId Member) {
  if (Number < First || static_cast<size_t>(Number - First) >= Count) return 0;
  const ValueId Root = Ids[Number - First];
  return Root != 0 ? static_cast<ValueId>(Root + Member) : 0;
}

#include "values/value_ids_gen.h"

// The value's number; 0 for an id without descriptor (0 included), so that a
// missing value reads as clear rather than as the no-value marker.
int32_t Value_GetNumber(ValueId Id);

// A member of instance Number of its family: read (0 when the instance or
// the member does not exist) and written raw (nothing then).
template <typename Member>
int32_t Value_GetMember(int32_t Number, Member M) {
  return Value_GetNumber(Value_IdOf(Number, M));
}
template <typename Member>
void Value_SetMemberRaw(int32_t Number, Member M, int32_t Value) {
  Value_SetRawById(Value_IdOf(Number, M), Value);
}

