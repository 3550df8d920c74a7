// Shared set-up of the value tests: the value store at its defaults, no
// change reports or locks, the controller's own hooks, and helpers that give
// a value a description of the test's choosing.
#pragma once

#include <gtest/gtest.h>

#include "core/controller.h"
#include "core/settings.h"
#include "core/unit_values.h"
#include "core/value_access.h"
#include "core/value_store.h"
#include "core/value_table.h"
#include "core/value_table_data.h"
#include "storage/redundant_storage.h"
#include "ui/text_line.h"

namespace valuetest {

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
  }
  // Saves of settings block 1 or 2 requested from the storage so far.
  static uint32_t SaveRequests(int Block) {
    const RedsStatistics* Statistics = RedundantStorage_GetStatistics();
    return Block == 1 ? Statistics->Block1SaveRequests : Statistics->Block2SaveRequests;
  }
  void TearDown() override {
    Value_ResetForTest();
    Text_ResetForTest();
  }
};

}  // namespace valuetest
