// Loading the defaults, the value presets of the configuration records and
// the scheme defaults built on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presets/settings_defaults.h"
#include "values/edition.h"
#include "values/storage_requests_spy.h"
#include "values/value_fixture.h"
#include "fakehost/fake_host.h"
#include "values/text_line.h"
#include "util/config_chain.h"
#include "util/datetime.h"

namespace valuetest {
namespace {

using namespace configchain;

constexpr ValueId Schema = 104;
constexpr ValueId ParameterizationOnly = 19922;
constexpr uint16_t BaseSubtype = 1;

// Maps a preset set to the subtype its records carry: a negative set is the base preset with
// subtype 1, set 0 gives 2 and set 7 gives 9.
uint16_t SubtypeOfSet(int32_t Set) { return static_cast<uint16_t>(Set < 0 ? BaseSubtype : Set + 2); }

// Builds one preset record from pairs of value id and value. Order decides the sequence in which
// records of the same subtype are applied, not their place in the list.
Record PresetRecord(int32_t Set, int8_t Order, const std::vector<std::pair<uint16_t, uint32_t>>& Entries,
                    uint32_t Flags = 0) {
  return {ZVM_CONFIG_TYPE_VALUE_PRESET, SubtypeOfSet(Set), Order, Preset(Flags, Entries)};
}

// Reads the value's variable directly as a C string, so the id needs a descriptor whose target is
// zero-terminated text.
std::string TextOf(ValueId Id) {
  return static_cast<const char*>(Value_FindDescriptor(Id)->Target.Variable());
}

class SettingsDefaultsTest : public ValueTest {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ValueTest::SetUp();
    requestspy::Clear();
  }
  void TearDown() override {
    ValueTest::TearDown();
    fakehost::ResetAll();
  }
  static ValueId Id(const char* Name) { return Value_FindIdByName(Name); }
};

TEST_F(SettingsDefaultsTest, PresetsApplyInOrderWithinTheRangeThroughNotifiedWrites) {
  const ValueId Aktiviert = Id("Heizung_Heizkreis2_Aktiviert_Modus");
  // Order 5 is listed before order -3: applying by order writes 3333 first and 5555 over it, while
  // applying by position would leave 3333.
  ASSERT_EQ(Load(Build({
                PresetRecord(-1, 5, {{Bedienercode, 5555}, {Language, 3}}),
                PresetRecord(-1, -3, {{Bedienercode, 3333}, {Aktiviert, 2}}),
                PresetRecord(-1, 0, {{Bedienercode, 1}}, 1),  // flag bit 0: ignored
                {ZVM_CONFIG_TYPE_VALUE_PRESET, BaseSubtype, 0, {0, 0, 0, 0, 0x47, 0, 9, 0, 0}},  // 9 bytes: too short
                PresetRecord(0, 0, {{Bedienercode, 42}}),
                End,
            })),
            0);
  // Set -1 picks subtype 1, so the 42 in the record of set 0 stays out; the range 0 to 0 sets no
  // limit here.
  EXPECT_EQ(Zvm_Config_ApplyValuePreset(-1, 0, 0), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 5555);  // the record of order 5 comes last
  EXPECT_EQ(Value_GetById(Aktiviert), 2);
  EXPECT_EQ(Menu_GetLanguage(), 3);              // notified: the set hook ran
  // Two applied records with two entries each give 2 + 2 = 4 writes; the flagged and the short
  // record add none.
  EXPECT_EQ(requestspy::Count('W', 1), 4);       // and each write was reported

  ValueStore_CopyDefaultsBlock1();
  // Both ends of the range are included: with Language as first and last id only that entry is
  // written, and Bedienercode keeps its default 0.
  Zvm_Config_ApplyValuePreset(-1, Language, Language);
  EXPECT_EQ(Value_GetById(Language), 3);
  EXPECT_EQ(Value_GetById(Bedienercode), 0);
  Zvm_Config_ApplyValuePreset(0, 0, 0);  // set 0 is subtype 2
  EXPECT_EQ(Value_GetById(Bedienercode), 42);
}

TEST_F(SettingsDefaultsTest, LoadDefaultsFillsTheBlocksAndTheAfterDefaultsValues) {
  ASSERT_EQ(Load(Build({PresetRecord(-1, 0, {{Bedienercode, 2468}}), End})), 0);
  const uint8_t Parameterization = 0x03;
  Platform_SetConfiguration(CONFIG_BLOB_PARAMETERIZATION_ONLY, 0, &Parameterization, 1);
  std::memset(ValueStoreBlock1 + 100, 0x5A, 8);
  std::memset(ValueStoreBlock2 + 100, 0x5A, 8);
  std::memset(ValueStoreVolatile, 0x5A, VALUE_STORE_VOLATILE_SIZE);

  Settings_LoadDefaults(1, 1, 1);
  EXPECT_EQ(std::memcmp(ValueStoreBlock1 + 100, ValueStoreBlock1Defaults + 100, 8), 0);
  EXPECT_EQ(std::memcmp(ValueStoreBlock2 + 100, ValueStoreBlock2Defaults + 100, 8), 0);
  EXPECT_EQ(ValueStoreVolatile[0], 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 2468);  // the base preset over the defaults
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
  // 721 is the minute of the day, 12 * 60 + 1, the same 12:01 that the composed date below
  // carries.
  EXPECT_EQ(Value_GetById(Systemzeit), 721);
  EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0));
  EXPECT_EQ(Value_GetById(Id("Heizung_Estrichtrocknung_AbbruchAnfrage")), 1);
  EXPECT_EQ(Value_GetById(ParameterizationOnly), 1);
  EXPECT_EQ(TextOf(Id("Vado_Versionsnummer")), "-");
  EXPECT_EQ(TextOf(Id("Vado_Artikelnummer")), "");
  EXPECT_EQ(TextOf(Id("Bios_Versionsnummer")), "-");
  EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Id("Bios_CustomizationId"))), EDITION_ARTICLE_TK4);

  // Block 1 and the clock left alone; a flag of two bytes is not taken.
  Platform_SetConfiguration(CONFIG_BLOB_PARAMETERIZATION_ONLY, 0, std::vector<uint8_t>{1, 1}.data(), 2);
  // 99 is neither the default 0 nor the preset's 2468, so its survival shows that keeping block 1
  // also skips the base preset.
  Value_SetRawById(Bedienercode, 99);
  Value_SetRawById(Systemzeit, 5);
  Settings_LoadDefaults(0, 1, 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 99);
  EXPECT_EQ(Value_GetById(Systemzeit), 0);  // volatile: zeroed, not set
  EXPECT_EQ(Value_GetById(Id("Heizung_Estrichtrocknung_AbbruchAnfrage")), 0);
  EXPECT_EQ(Value_GetById(ParameterizationOnly), 0);
}

TEST_F(SettingsDefaultsTest, DeviceStringsComeFromTheLastStringRecord) {
  const std::string Long(40, 'x');
  ASSERT_EQ(Load(Build({
                {ZVM_CONFIG_TYPE_STRINGS, 0, 0, Text(std::string("V1") + '\0' + "A1" + '\0' + "-" + '\0')},
                {ZVM_CONFIG_TYPE_STRINGS, 0, 1, Text(Long + '\0' + "A2" + '\0' + "-" + '\0')},
                End,
            })),
            0);
  // The strings are loaded even with all three arguments 0. The record of order 1 wins over order
  // 0, giving "A2" and not "A1".
  Settings_LoadDefaults(0, 0, 0);
  EXPECT_EQ(TextOf(Id("Vado_Versionsnummer")), std::string(31, 'x'));
  EXPECT_EQ(TextOf(Id("Vado_Artikelnummer")), "A2");
}

TEST_F(SettingsDefaultsTest, SchemeDefaultsTakeTheSchemesPresetAndSaveBlockOne) {
  ASSERT_EQ(Load(Build({PresetRecord(7, 0, {{Bedienercode, 700}}), End})), 0);
  Value_SetRawById(Language, 4);

  EXPECT_EQ(Settings_LoadSchemaDefaults(7), 1);
  EXPECT_EQ(Value_GetById(Bedienercode), 700);
  EXPECT_EQ(Value_GetById(Schema), 7);
  EXPECT_EQ(Value_GetById(Language), 0);  // block 1 from its defaults first
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
  // Everything waited for the scheme lock: one write at its release.
  EXPECT_EQ(requestspy::Count('W', 1), 1);
  EXPECT_EQ(requestspy::Log().back(), "write 1");

  requestspy::Clear();
  // Set 8 has no record: the call returns 0 and the scheme becomes 0, but block 1 has still gone
  // back to its defaults and is saved once.
  EXPECT_EQ(Settings_LoadSchemaDefaults(8), 0);
  EXPECT_EQ(Value_GetById(Schema), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 0);
  EXPECT_EQ(requestspy::Count('W', 1), 1);
}

TEST_F(SettingsDefaultsTest, SchemaPresetAppliesARangeUnderALock) {
  ASSERT_EQ(Load(Build({PresetRecord(-1, 0, {{Language, 2}, {Bedienercode, 11}}), End})), 0);
  uint8_t Editing = 0;
  Settings_TakeWriteLock(&Editing);
  // The range begins at Bedienercode, so Language, outside it, keeps 0 although the record has an
  // entry for it.
  EXPECT_EQ(Settings_ApplySchemaPreset(-1, Bedienercode, Bedienercode + 100), 1);
  EXPECT_EQ(Value_GetById(Bedienercode), 11);
  EXPECT_EQ(Value_GetById(Language), 0);
  EXPECT_EQ(requestspy::Count('W', 1), 0);  // another lock still holds the save
  Settings_ReleaseWriteLock(&Editing);
  EXPECT_EQ(requestspy::Count('W', 1), 1);
  EXPECT_EQ(Settings_ApplySchemaPreset(3, 0, 0), 0);
}

TEST_F(SettingsDefaultsTest, WithoutRecordsNothingIsApplied) {
  Value_SetRawById(Bedienercode, 5);
  // No Load ran, so this call reports an error code, while Settings_ApplySchemaPreset turns the
  // same state into a plain 0.
  EXPECT_EQ(Zvm_Config_ApplyValuePreset(-1, 0, 0), ZVM_CONFIG_ERROR_NOT_LOADED);
  EXPECT_EQ(Settings_ApplySchemaPreset(-1, 0, 0), 0);
  Settings_LoadDefaults(1, 0, 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 0);
  // Neither the raw set nor loading the defaults asks for a save by itself.
  EXPECT_EQ(requestspy::Count('W', 1), 0);
}

}  // namespace
}  // namespace valuetest
