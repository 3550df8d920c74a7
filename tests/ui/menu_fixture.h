// A fixture for the menu tests: values of their own (ids the value table
// does not know, served by value hooks), small page tables and helpers to
// post keys and drain the menu event queue.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/test_support.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"
#include "values/value_table.h"

namespace menutest {

// The describe data of a test value (ranges and steps by field).
struct TestInfo {
  int32_t Min = 0;
  int32_t Max = 100;
  int32_t NominalMin = 0;
  int32_t NominalMax = 100;
  std::vector<int32_t> Steps = {1};  // per field; fields past the list have none
  uint32_t Wrap = 0;
  uint32_t CarryFree = 0;            // the field wraps inside the coarser one
  std::vector<int32_t> Blocked = {};  // candidates passed over
  const SprachText* Title = nullptr;
  uint16_t MinSource = 0;
  uint16_t MaxSource = 0;
};

inline std::map<ValueId, int32_t>& Values() {
  static std::map<ValueId, int32_t> Map;
  return Map;
}
inline std::map<ValueId, TestInfo>& Infos() {
  static std::map<ValueId, TestInfo> Map;
  return Map;
}
inline std::vector<std::pair<ValueId, int32_t>>& Sets() {
  static std::vector<std::pair<ValueId, int32_t>> List;
  return List;
}

inline void Describe(ValueId Id, const ValueDescriptor*, int32_t Candidate, ValueInfo* Info) {
  auto Found = Infos().find(Id);
  if (Found == Infos().end()) return;
  const TestInfo& T = Found->second;
  Info->Min = T.Min;
  Info->Max = T.Max;
  Info->NominalMin = T.NominalMin;
  Info->NominalMax = T.NominalMax;
  Info->StageIncrement =
      Info->Stage >= 0 && static_cast<size_t>(Info->Stage) < T.Steps.size() ? T.Steps[Info->Stage] : 0;
  Info->WrapAround = T.Wrap;
  Info->HasNextStage = T.CarryFree;
  for (int32_t B : T.Blocked) {
    if (B == Candidate) Info->CandidateBlocked = 1;
  }
  Info->LabelText = T.Title;
  Info->MinSourceId = T.MinSource;
  Info->MaxSourceId = T.MaxSource;
}

inline int32_t Get(ValueId Id, const ValueDescriptor*) {
  auto Found = Values().find(Id);
  return Found == Values().end() ? 0 : Found->second;
}

// Numbers with a "%" unit.
inline uint32_t Format(ValueId, const ValueDescriptor*, int32_t Value, uint32_t Flags) {
  uint32_t Length = 0;
  if (Flags & VALUE_FORMAT_NUMBER) Length = Text_AppendNumber(Value, 10, 10, 0, 0);
  if (Flags & VALUE_FORMAT_UNIT) Length = Text_AppendUtf8("%");
  return Length;
}

inline void Set(ValueId Id, const ValueDescriptor*, int32_t Value) {
  Values()[Id] = Value;
  Sets().push_back({Id, Value});
}

inline const ValueHooks Hooks = {Describe, Get, Format, Set, nullptr};

// Test value ids: far above the table's ids.
constexpr ValueId ValueA = 30001;
constexpr ValueId ValueB = 30002;
constexpr ValueId ValueC = 30003;
constexpr ValueId Source = 30004;

inline SprachText Text(const char* English) {
  SprachText T{};
  for (auto& Entry : T.Text) Entry = English;
  return T;
}

inline std::string Utf8(const uint16_t* Text) {
  std::string Out;
  for (; *Text != 0; ++Text) {
    uint16_t C = *Text;
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x800) {
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Out += static_cast<char>(0xE0 | (C >> 12));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    Values().clear();
    Infos().clear();
    Sets().clear();
    Value_InstallHooks(&Hooks);
    ASSERT_EQ(Value_FindDescriptor(ValueA), nullptr);
    Menu_CreateQueue();
  }
  void TearDown() override { fakehost::ResetAll(); }

  static void Post(uint16_t Code, uint16_t Argument1 = 0) { Menu_PostEvent(Code, Argument1, 0); }
  static void Press(uint16_t Key) {
    Post(Key);
    Menu_DrainQueue();
  }
  static void Tick() {
    Menu_Tick();
    Menu_DrainQueue();
  }
};

}  // namespace menutest
