// What the range tests share: a value by name, a raw write by name, and a
// description as the editors ask for it (not following a unit alias).
#pragma once

#include <gtest/gtest.h>

#include "values/value_access.h"
#include "values/value_info.h"
#include "values/value_table.h"

namespace valuetest {

inline ValueId Id(const char* Name) {
  ValueId Found = Value_FindIdByName(Name);
  EXPECT_NE(Found, 0) << Name;
  return Found;
}

inline void Set(const char* Name, int32_t Value) { Value_SetRawById(Id(Name), Value); }

inline ValueInfo Describe(ValueId Value, int32_t Candidate = 0, int32_t Level = 0, uint32_t Flags = 0) {
  ValueInfo Info{};
  Info.Stage = Level;
  Info.Flags = Flags;
  Value_GetInfo(Value, Value_FindDescriptor(Value), Candidate, &Info, 0);
  return Info;
}

inline ValueInfo Describe(const char* Name, int32_t Candidate = 0, int32_t Level = 0, uint32_t Flags = 0) {
  return Describe(Id(Name), Candidate, Level, Flags);
}

}  // namespace valuetest
