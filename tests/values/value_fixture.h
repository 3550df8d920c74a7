// Shared set-up of the value tests: the value store at its defaults, no
// change reports or locks, the controller's own hooks, and helpers that give
// a value a description of the test's choosing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "app/controller.h"
#include "app/layer_hooks.h"
#include "values/settings.h"
#include "values/unit_values.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "values/value_table.h"
#include "values/value_table_data.h"
#include "storage/redundant_storage.h"
#include "values/text_line.h"
#include "app/test_support.h"
#include "storage/test_support.h"
#include "values/test_support.h"

// The value callbacks by slot, generated from the value list.
extern const ValueDescribeCallback ValueBindings_Describe[];
extern const uint32_t ValueBindings_DescribeCount;
extern const ValueFormatCallback ValueBindings_Format[];
extern const uint32_t ValueBindings_FormatCount;

namespace valuetest {

// Callbacks of the tests' own descriptors get slots after the generated ones.
inline ValueDescribeCallback TestDescribeTable[4096];
inline ValueFormatCallback TestFormatTable[4096];
inline uint32_t TestDescribeExtra = 0;
inline uint32_t TestFormatExtra = 0;

inline void InstallTestCallbacks() {
  std::copy(ValueBindings_Describe, ValueBindings_Describe + ValueBindings_DescribeCount, TestDescribeTable);
  std::copy(ValueBindings_Format, ValueBindings_Format + ValueBindings_FormatCount, TestFormatTable);
  Value_InstallCallbacks(TestDescribeTable, ValueBindings_DescribeCount + TestDescribeExtra, TestFormatTable,
                         ValueBindings_FormatCount + TestFormatExtra);
}
inline uint16_t TestDescribeSlot(ValueDescribeCallback Describe) {
  uint32_t Slot = ValueBindings_DescribeCount + TestDescribeExtra++;
  TestDescribeTable[Slot] = Describe;
  InstallTestCallbacks();
  return static_cast<uint16_t>(Slot);
}
inline uint16_t TestFormatSlot(ValueFormatCallback Format) {
  uint32_t Slot = ValueBindings_FormatCount + TestFormatExtra++;
  TestFormatTable[Slot] = Format;
  InstallTestCallbacks();
  return static_cast<uint16_t>(Slot);
}
// The hooks of every layer, as the application installs them, with the
// tests' own callbacks beside the generated ones.
inline void InstallLayerHooks() {
  App_InstallHooks();
  InstallTestCallbacks();
}

// Ids of the table the tests lean on.
enum : ValueId {
  Bedienercode = 71,
  AutoSommerWinterzeit = 72,
  Systemdatum = 73,
  Systemzeit = 75,
  SystemdatumUndZeit = 76,
  EinheitenSelector = 77,
  TemperatureSelector = 78,
  InbetriebnahmeAbgeschlossen = 86,
  NetzwerkVossaUpdateState = 64,
  Language = 70,
  AktorAuswahlRelaisNr = 143,
  Modul1 = 218,
  Rc1Bestueckung1 = 251,
  SensorS1 = 283,
  SensorS1Wert = 287,
  SensorS1WertC = 288,
  SensorS1WertF = 289,
  SensorS1Offset = 291,
  SensorS1OffsetK = 292,
  SensorS1OffsetR = 293,
  FlowS16Wert = 729,
  FlowS16WertLpH = 730,
  FlowS16WertGpH = 731,
  DruckS21Wert = 862,
  DruckS21WertBar = 863,
  DruckS21WertPsi = 864,
  RelaisR1Wert = 2490,
  RelaisR1MinDrehzahl = 2491,
  RelaisR1Handbetrieb = 2493,
  RelaisAlleHandbetrieb = 3130,
  AusgangA1Handbetrieb = 3138,
  VadoVersionsnummer = 19947,
  NoSuchId = 286,
};

inline void SetUnitBit(int Bit, bool On) {
  auto Mask = static_cast<uint8_t>(1u << Bit);
  if (On) {
    *ValueTable_UnitSettingsByte |= Mask;
  } else {
    *ValueTable_UnitSettingsByte &= static_cast<uint8_t>(~Mask);
  }
}

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsBlock2();
    ValueStore_CopyDefaultsVolatile();
    Controller_ResetForTest();
    Settings_ResetForTest();
    RedundantStorage_ResetForTest();
    Value_ResetForTest();
    Text_ResetForTest();
    InstallLayerHooks();
  }
  // Saves of settings block 1 or 2 requested from the storage so far.
  static uint32_t SaveRequests(int Block) {
    const RedsStatistics* Statistics = RedundantStorage_GetStatistics();
    return Block == 1 ? Statistics->Block1SaveRequests : Statistics->Block2SaveRequests;
  }
  void TearDown() override {
    Value_ResetForTest();
    Text_ResetForTest();
    InstallLayerHooks();
  }
};

}  // namespace valuetest
