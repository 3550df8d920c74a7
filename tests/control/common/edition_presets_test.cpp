// The edition's factory set-ups: only 1 and 2 write anything; both complete
// commissioning and choose scheme 121; every entry names a value; the
// operator code comes from its setting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "control/common/edition_presets.h"
#include "control/control_fixture.h"
#include "values/value_store.h"

namespace {

using namespace steuerung;

// Guards the preset tables from two sides. Refused numbers are checked by comparing a copy of the
// whole first value-store block before and after the call, so a change to any setting in it shows.
// The two working presets are applied to fresh defaults and then read back by name.
class EditionPresetTest : public SteuerungTest {
 protected:
  static std::vector<uint8_t> Block1() { return {ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE}; }
};

TEST_F(EditionPresetTest, EveryRowNamesAValue) { EXPECT_EQ(Schema_PruefeEditionPresets(), 0); }

TEST_F(EditionPresetTest, OtherNumbersWriteNothing) {
  const std::vector<uint8_t> Vorher = Block1();
  // 0 and 3 lie directly beside the valid numbers 1 and 2; -1 and 100 stand for negative and
  // far-off input.
  for (int32_t N : {0, 3, -1, 100}) {
    EXPECT_EQ(Schema_ApplyEditionPreset(N), 0) << N;
    EXPECT_TRUE(Vorher == Block1()) << N;
  }
}

TEST_F(EditionPresetTest, BothPresets) {
  struct Fall {
    int32_t Nr;
    std::vector<std::pair<const char*, int32_t>> Werte;
  };
  const Fall Faelle[] = {
      {1,
       {{"Aktor1_Funktion", 0x0004}, {"Aktor16_RelaisNr", 4}, {"Aktor16_AusgangNr", 3},
        {"Heizung_RelaisAnforderung1_ARelais1_Funktion", 0x0138}, {"Heizung_RelaisAnforderung1_ARelais1_Nr", 5},
        {"Anlage_Wf2_Waermeaustausch_TMax_F", 1500}, {"Heizung_Heizkreis2_Sensor4_Nr", 5},
        {"Heizung_Heizkreis2_Nachkuehlung_AktorAnforderung_Funktion", 0x0247}}},
      {2,
       {{"Aktor9_Funktion", 0x010C}, {"Aktor9_AusgangNr", 2}, {"Solar_Sp2_Tmax_C", 800},
        {"Heizung_Wf1_ThBwErwaermung_OLadepumpe", 1}, {"Heizung_Heizkreis2_Sensor1_Nr", 12},
        {"Heizung_Heizkreis2_Relais6_Nr", 14}}},
  };
  for (const Fall& F : Faelle) {
    // Each preset starts from the defaults, so values left by preset 1 cannot pass for those of
    // preset 2. The copy also resets the operator code setting, so it has to come before that is
    // set.
    ValueStore_CopyDefaultsBlock1();
    Setze("EditionPresetOperatorCode", 4321);
    Setze("Heizung_RelaisAnforderung1_OKesselschutzMax", 1);  // a neighbouring bit the preset leaves alone
    EXPECT_EQ(Schema_ApplyEditionPreset(F.Nr), 1);
    EXPECT_EQ(Wert("InbetriebnahmeAbgeschlossen"), 1) << F.Nr;
    EXPECT_EQ(Wert("Solar_SystemId"), 10201) << F.Nr;
    EXPECT_EQ(Wert("Bedienercode"), 4321) << F.Nr << ": the operator code from its setting";
    EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_ORelais1"), 1) << F.Nr;
    EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_OKesselschutzMax"), 1) << F.Nr;
    for (const auto& [Name, W] : F.Werte) EXPECT_EQ(Wert(Name), W) << F.Nr << " " << Name;
  }
  // The loop leaves 4321 in the setting; only a fresh copy of the defaults shows 9614 again.
  ValueStore_CopyDefaultsBlock1();
  EXPECT_EQ(Wert("EditionPresetOperatorCode"), 9614) << "the factory code by default";
}

}  // namespace
