// The system-scheme presets on the real value store: the choice by edition
// and its fallbacks, the preset chosen by the user, the dispatch by number,
// and what each preset changes in settings block 1.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "presets/preset_tables.h"
#include "presets/scheme_presets.h"
#include "presets/settings_defaults.h"
#include "presets/test_support.h"
#include "ranges/value_hooks.h"
#include "values/edition.h"
#include "values/operator_codes.h"
#include "platform/config_blobs.h"
#include "util/config_records.h"
#include "values/settings.h"
#include "values/test_support.h"
#include "values/value_fixture.h"

namespace valuetest {
namespace {

constexpr uint32_t Varno = EDITION_ARTICLE_VARNO;
constexpr uint32_t Tk4 = EDITION_ARTICLE_TK4;
constexpr uint32_t Lumbrixol = EDITION_ARTICLE_LUMBRIXOL;
constexpr uint32_t Kwv = 10000001;

ValueId Id(const std::string& Name) {
  // Id 0 means that no value has this name. The name goes into the failure message, since the id
  // alone would not tell which lookup went wrong.
  ValueId Found = Value_FindIdByName(Name.c_str());
  EXPECT_NE(Found, 0) << Name;
  return Found;
}
int32_t Get(const std::string& Name) { return Value_GetById(Id(Name)); }
void Set(const std::string& Name, int32_t Value) { Value_SetRawById(Id(Name), Value); }

// Returns a copy, so a snapshot keeps its bytes while later presets change the live block.
std::vector<uint8_t> Block1() { return {ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE}; }

// Byte offset in block 1 and bit mask of a value's variable.
struct Place {
  uint32_t Offset;
  uint32_t Length;
  uint8_t Mask;  // of the first byte; 0xFF for whole bytes
};
Place PlaceOf(ValueId Value) {
  // The value must lie in block 1, since the offset is the distance of its variable from the start
  // of that block. A bit value takes one byte and a mask with one bit, so bit index 3 gives 0x08.
  // Other values take whole bytes, with the length given by their type.
  const ValueDescriptor* D = Value_FindDescriptor(Value);
  auto Offset = static_cast<uint32_t>(static_cast<uint8_t*>(D->Target.Variable()) - ValueStoreBlock1);
  if (ValueType_IsBit(D->Type)) return {Offset, 1, static_cast<uint8_t>(1u << ValueType_BitIndex(D->Type))};
  uint32_t Length = ValueType_IsByteBlock(D->Type) ? ValueType_ByteBlockLength(D->Type) : Settings_GetValueSize(D->Type);
  return {Offset, Length, 0xFF};
}

// Which bits of block 1 the writes of a list may touch.
std::vector<uint8_t> MaskOf(const PresetList& List) {
  std::vector<uint8_t> Mask(VALUE_STORE_BLOCK1_SIZE, 0);
  for (uint32_t I = 0; I < List.Count; ++I) {
    const ValueDescriptor* D = Value_FindDescriptor(PresetWrites[List.First + I].Id);
    // A value stored elsewhere has no byte in this mask, and PlaceOf would work out a meaningless
    // offset for it.
    if (ValueStore_GetBlock(D->Target.Variable()) != 1) continue;
    Place P = PlaceOf(PresetWrites[List.First + I].Id);
    // The masks are joined with or, because several listed bits can share a byte: 0x01 and 0x04
    // together allow 0x05.
    for (uint32_t B = 0; B < P.Length; ++B) Mask[P.Offset + B] |= P.Mask;
  }
  return Mask;
}

class SchemePresetsTest : public ValueTest {
 protected:
  void SetUp() override {
    // The host is reset before the value store is set up, and the edition is detected last,
    // because detection takes the article number from the host. A case therefore starts as the Kwv
    // edition unless it calls Detect itself.
    fakehost::ResetAll();
    ValueTest::SetUp();
    Detect(Kwv);
  }
  void TearDown() override {
    ValueTest::TearDown();
    fakehost::ResetAll();
  }
  static void Detect(uint32_t Article) {
    // Switches the edition, also in the middle of a case. The earlier result is dropped first, and
    // the new article number must be in place before the detection runs.
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(static_cast<int32_t>(Article));
    Edition_Detect();
  }
  // Every bit of block 1 set to Sentinel, then the preset: the bits that
  // changed must lie within the values that the preset lists.
  template <typename Apply>
  static void ExpectChangesOnlyListed(const PresetList& List, Apply ApplyPreset, const std::string& What) {
    const std::vector<uint8_t> Mask = MaskOf(List);
    // A write that repeats what a bit already holds cannot be seen. Under 0x00 a written 1 shows
    // and under 0xFF a written 0 does; 0xA5 and 0x5A are each other's complement and do the same
    // with mixed neighbours.
    for (uint8_t Sentinel : {0x00, 0xFF, 0xA5, 0x5A}) {
      std::memset(ValueStoreBlock1, Sentinel, VALUE_STORE_BLOCK1_SIZE);
      ApplyPreset();
      for (uint32_t B = 0; B < VALUE_STORE_BLOCK1_SIZE; ++B) {
        // The exclusive or leaves a 1 for each bit that differs from the fill. If 0xA5 has become
        // 0xA7, the result is 0x02, which passes only if the mask of this byte contains 0x02.
        const uint8_t Changed = ValueStoreBlock1[B] ^ Sentinel;
        ASSERT_EQ(Changed & ~Mask[B], 0) << What << ": byte " << B << " changed outside the listed values";
      }
    }
  }
};

// The dispatch: 237 valid numbers in 404 entries; every other number writes
// nothing and reports 0.
TEST_F(SchemePresetsTest, SchemeDispatchKnowsTheValidNumbersAndWritesNothingElse) {
  int32_t Valid = 0;
  for (int32_t I = 0; I < PRESET_SCHEME_COUNT; ++I) Valid += SchemePresetValid[I];
  EXPECT_EQ(Valid, 237);
  // The tables are indexed from 0 but the schemes are numbered from PRESET_SCHEME_FIRST, so the
  // offset is added wherever a scheme number is needed. An invalid entry must also have an empty
  // list.
  for (int32_t I = 0; I < PRESET_SCHEME_COUNT; ++I) {
    if (!SchemePresetValid[I]) {
      EXPECT_EQ(SchemePresetLists[I].Count, 0u) << I + PRESET_SCHEME_FIRST;
    }
  }
  const std::vector<uint8_t> Before = Block1();
  // Numbers before, between and after the valid ones. The two extremes would reach far outside the
  // table, or overflow, if an index were used before the range is checked.
  for (int32_t N : {INT_MIN, -1, 0, 1, 27, 99, 182, 199, 265, 299, 336, 399, 450, 499, 504, 1000, INT_MAX}) {
    EXPECT_EQ(Schema_WriteSchemePreset(N), 0) << N;
  }
  EXPECT_EQ(Block1(), Before);
  for (int32_t I = 0; I < PRESET_SCHEME_COUNT; ++I) {
    if (SchemePresetValid[I]) {
      EXPECT_EQ(Schema_WriteSchemePreset(I + PRESET_SCHEME_FIRST), 1) << I + PRESET_SCHEME_FIRST;
    }
  }
}

TEST_F(SchemePresetsTest, EveryPresetChangesExactlyTheValuesItLists) {
  for (int32_t N = 0; N < PRESET_STANDARD_COUNT; ++N) {
    ExpectChangesOnlyListed(StandardPresetLists[N], [N] { Schema_WriteStandardPreset(N); },
                            "standard " + std::to_string(N));
  }
  // Variant presets 10 and 11 write nothing on Tk4, so their lists are really exercised only with
  // this edition.
  Detect(Lumbrixol);
  for (int32_t N = 0; N < PRESET_VARIANT_COUNT; ++N) {
    ExpectChangesOnlyListed(VariantPresetLists[N], [N] { Schema_WriteVariantPreset(N); },
                            "variant " + std::to_string(N));
  }
  for (int32_t I = 0; I < PRESET_SCHEME_COUNT; ++I) {
    const int32_t N = I + PRESET_SCHEME_FIRST;
    ExpectChangesOnlyListed(SchemePresetLists[I], [N] { Schema_WriteSchemePreset(N); },
                            "scheme " + std::to_string(N));
  }
  // Number 0 makes this edition write the store differences alone, so the whole call can be held
  // against that one list. The detection runs inside the measured action and must therefore leave
  // block 1 alone as well.
  ExpectChangesOnlyListed(PresetStoreDifferences, [] {
    Detect(Varno);
    Schema_ApplySchemePresetsByEdition(0, 0, 0);
  }, "store differences");
}

// And it does write each of them: the listed value holds its number
// whatever the block held before.
TEST_F(SchemePresetsTest, EveryListedNumberIsWritten) {
  auto Check = [](const PresetList& List, const std::string& What) {
    // Each listed number is read back after the whole preset has run. A list that named one value
    // twice with different numbers would fail, since only one of them can be in the store at the
    // end.
    for (uint32_t I = 0; I < List.Count; ++I) {
      const PresetWrite& W = PresetWrites[List.First + I];
      // Only entries of this kind carry the number that must be read back. An operator code, for
      // one, comes from a setting when the preset is applied.
      if (W.Kind != PRESET_WRITE_NUMBER) continue;
      const ValueDescriptor* D = Value_FindDescriptor(W.Id);
      // A bit reads back as 0 or 1 whatever number the list holds, so a listed 4 is expected as 1.
      // Other values must return the listed number itself.
      EXPECT_EQ(Value_GetById(W.Id), ValueType_IsBit(D->Type) ? static_cast<int32_t>(W.Value != 0) : W.Value)
          << What << ": " << Value_GetName(W.Id);
    }
  };
  // Opposite fills keep a value from passing by chance: a listed 0 is already there under 0x00 but
  // not under 0xFF.
  for (uint8_t Sentinel : {0x00, 0xFF}) {
    for (int32_t N = 1; N < PRESET_STANDARD_COUNT; ++N) {
      std::memset(ValueStoreBlock1, Sentinel, VALUE_STORE_BLOCK1_SIZE);
      Schema_WriteStandardPreset(N);
      Check(StandardPresetLists[N], "standard " + std::to_string(N));
    }
    for (int32_t I = 0; I < PRESET_SCHEME_COUNT; ++I) {
      std::memset(ValueStoreBlock1, Sentinel, VALUE_STORE_BLOCK1_SIZE);
      Schema_WriteSchemePreset(I + PRESET_SCHEME_FIRST);
      Check(SchemePresetLists[I], "scheme " + std::to_string(I + PRESET_SCHEME_FIRST));
    }
  }
}

TEST_F(SchemePresetsTest, ApplyingAPresetTwiceEqualsApplyingItOnce) {
  auto Twice = [](auto Apply, const std::string& What) {
    // The first run starts from the defaults and the second from its own result. A preset that
    // added to a value, toggled a bit or depended on something it changes itself would give a
    // different block the second time.
    ValueStore_CopyDefaultsBlock1();
    Apply();
    const std::vector<uint8_t> Once = Block1();
    Apply();
    EXPECT_EQ(Block1(), Once) << What;
  };
  for (int32_t N = 0; N < PRESET_STANDARD_COUNT; ++N) Twice([N] { Schema_WriteStandardPreset(N); }, "standard");
  Detect(Lumbrixol);
  for (int32_t N = 0; N < PRESET_VARIANT_COUNT; ++N) Twice([N] { Schema_WriteVariantPreset(N); }, "variant");
  Detect(Varno);
  // The range goes past the last scheme and includes the gaps and the low numbers, so the fallback
  // to the standard presets and the store differences are repeated too.
  for (int32_t N = 0; N < 600; ++N) {
    Twice([N] { Schema_ApplySchemePresetsByEdition(0, N, 0); }, "scheme " + std::to_string(N));
  }
}

// Number 0, as loading the defaults and choosing a system number pass it.
TEST_F(SchemePresetsTest, NumberZeroByEdition) {
  ValueStore_CopyDefaultsBlock1();
  const std::vector<uint8_t> Defaults = Block1();

  Detect(Kwv);
  EXPECT_EQ(Schema_ApplySchemePresetsByEdition(10101, 0, 0), 0);
  EXPECT_EQ(Block1(), Defaults);  // the KWV edition writes nothing

  for (uint32_t Article : {Tk4, Lumbrixol}) {
    ValueStore_CopyDefaultsBlock1();
    Detect(Article);
    Schema_ApplySchemePresetsByEdition(10101, 0, 0);
    EXPECT_EQ(Get("Solar_SystemId"), 1) << Article;
    // Putting the default number back removes the one expected change, so comparing the whole
    // block then exposes any other.
    Set("Solar_SystemId", 10101);
    EXPECT_EQ(Block1(), Defaults) << Article;  // and nothing else
  }

  ValueStore_CopyDefaultsBlock1();
  Detect(Varno);
  Schema_ApplySchemePresetsByEdition(10101, 0, 0);
  // The five stores get the same differences. Each _R number is twice its _K number, as 50 and
  // 100, so both have to be written for the pair to agree.
  for (int S = 1; S <= 5; ++S) {
    const std::string P = "Solar_Sp" + std::to_string(S) + "_";
    EXPECT_EQ(Get(P + "dTein_K"), 50);
    EXPECT_EQ(Get(P + "dTein_R"), 100);
    EXPECT_EQ(Get(P + "dTaus_K"), 30);
    EXPECT_EQ(Get(P + "dTaus_R"), 60);
    EXPECT_EQ(Get(P + "dTsoll_K"), 60);
    EXPECT_EQ(Get(P + "dTsoll_R"), 120);
    EXPECT_EQ(Get(P + "Anstieg_K"), 10);
    EXPECT_EQ(Get(P + "Anstieg_R"), 20);
  }
  // Here the default number stays, unlike on the two editions above, where number 0 sets it to 1.
  EXPECT_EQ(Get("Solar_SystemId"), 10101);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 0);  // no scheme preset ran
}

TEST_F(SchemePresetsTest, LoadingTheDefaultsOnATk4DeviceLeavesSystemNumberOne) {
  Detect(Tk4);
  Settings_LoadDefaults(1, 0, 0);
  // Loading the defaults includes the step for the edition, so the stored default 10101 is not the
  // final value here. The second load, as Kwv, shows that 10101 is what the defaults themselves
  // hold.
  EXPECT_EQ(Get("Solar_SystemId"), 1);
  Detect(Kwv);
  Settings_LoadDefaults(1, 0, 0);
  EXPECT_EQ(Get("Solar_SystemId"), 10101);
}

TEST_F(SchemePresetsTest, VarnoFallsBackToTheStandardPresetsAndKwvHasNoSchemePresets) {
  Detect(Varno);
  ValueStore_CopyDefaultsBlock1();
  Schema_ApplySchemePresetsByEdition(0, 7, 0);
  EXPECT_EQ(Get("Solar_SystemId"), 20101);  // standard preset 7
  // A function value packs two numbers: the function in the low byte and its instance in the next,
  // here 2 and 2, which makes 514. The checks below write their sums in the same way.
  EXPECT_EQ(Get("Aktor2_Funktion"), 2 + 2 * 256);
  EXPECT_EQ(Get("Solar_Sp3_dTein_K"), 50);  // with the store differences

  Detect(Kwv);
  ValueStore_CopyDefaultsBlock1();
  const std::vector<uint8_t> Defaults = Block1();
  // 100 and 300 are scheme presets that Varno would write. For this edition they are just numbers
  // above the last standard preset, 27, so the block keeps its defaults.
  Schema_ApplySchemePresetsByEdition(0, 100, 0);
  Schema_ApplySchemePresetsByEdition(0, 300, 0);
  EXPECT_EQ(Block1(), Defaults);
}

TEST_F(SchemePresetsTest, StandardPresets) {
  const std::vector<uint8_t> Before = Block1();
  // The valid numbers are 1 to 27, so 0 and 28 are the nearest ones that must write nothing.
  for (int32_t N : {INT_MIN, -1, 0, 28, 100, INT_MAX}) Schema_WriteStandardPreset(N);
  EXPECT_EQ(Block1(), Before);

  Schema_WriteStandardPreset(4);
  // Presets 4 and 5 must produce the same block. The first runs on the block as the fixture set it
  // up and the second on freshly copied defaults, so the comparison also needs the fixture to
  // start from the defaults.
  const std::vector<uint8_t> Four = Block1();
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteStandardPreset(5);
  EXPECT_EQ(Block1(), Four);

  // Preset 1: exactly these values, no commissioning bit, no code.
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteStandardPreset(1);
  EXPECT_EQ(Get("Aktor1_Funktion"), 4);
  EXPECT_EQ(Get("Aktor1_RelaisNr"), 1);
  EXPECT_EQ(Get("Aktor1_AusgangNr"), 1);
  EXPECT_EQ(Get("Relais_Regler_R1_MinDrehzahl"), 100);
  EXPECT_EQ(Get("Ausgang_Regler_A1_MinDrehzahl"), 20);
  EXPECT_EQ(Get("Ausgang_Regler_A1_ODrehzahl"), 1);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 0);
  EXPECT_EQ(StandardPresetLists[1].Count, 7u);
}

TEST_F(SchemePresetsTest, VariantPresetsTenAndElevenOnlyOnLumbrixol) {
  Detect(Tk4);
  ValueStore_CopyDefaultsBlock1();
  const std::vector<uint8_t> Defaults = Block1();
  for (int32_t N : {10, 11, 0, 12, 20, 23, -1}) EXPECT_EQ(Schema_WriteVariantPreset(N), 0) << N;
  EXPECT_EQ(Block1(), Defaults);
  // 20201 is neither the default 10101 nor the fallback 1, so reading 1 afterwards proves that the
  // refused preset 10 led to the fallback and that the fallback wrote the number.
  Set("Solar_SystemId", 20201);
  Schema_ApplySchemePresetsByEdition(20201, 10, 0);
  EXPECT_EQ(Get("Solar_SystemId"), 1);  // the fallback
  Set("Solar_SystemId", 10101);
  EXPECT_EQ(Block1(), Defaults);

  Detect(Lumbrixol);
  EXPECT_EQ(Schema_WriteVariantPreset(10), 1);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Sensor2_Nr"), 78);
  EXPECT_EQ(Get("Solar_SystemId"), 1);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 1);
  // With preset 10 above, these are the numbers that this edition accepts: 1 to 11, 21 and 22.
  for (int32_t N : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 21, 22}) EXPECT_EQ(Schema_WriteVariantPreset(N), 1) << N;
}

TEST_F(SchemePresetsTest, VariantPresetsClearOnlyThePumpOffBit) {
  Detect(Tk4);
  const Place Pump1 = PlaceOf(Id("Heizung_Heizkreis1_OPumpeAus"));
  const Place Pump2 = PlaceOf(Id("Heizung_Heizkreis2_OPumpeAus"));
  // All bits of both bytes are set first, so that a neighbour cleared by mistake would show. With
  // a mask of 0x04, for example, the byte has to end as 0xFB.
  ValueStoreBlock1[Pump1.Offset] = 0xFF;
  ValueStoreBlock1[Pump2.Offset] = 0xFF;
  ASSERT_EQ(Schema_WriteVariantPreset(6), 1);  // with heating circuit 2
  EXPECT_EQ(Get("Heizung_Heizkreis1_OPumpeAus"), 0);
  EXPECT_EQ(Get("Heizung_Heizkreis2_OPumpeAus"), 0);
  // Type is a bit of another byte of the record; the pump byte keeps its
  // other bits.
  EXPECT_EQ(ValueStoreBlock1[Pump1.Offset], static_cast<uint8_t>(0xFF & ~Pump1.Mask));
  EXPECT_EQ(ValueStoreBlock1[Pump2.Offset], static_cast<uint8_t>(0xFF & ~Pump2.Mask));
}

// The host's operator codes: seven little-endian codes in slot order.
void SetHostCodes(const std::vector<int16_t>& Codes) {
  std::vector<uint8_t> Bytes;
  for (int16_t Code : Codes) {
    // The low byte goes first: 1001 is 0x03E9 and is sent as E9 03. A negative code keeps its
    // two's complement, so -4 goes out as FC FF and the reader can still recognise it as negative.
    Bytes.push_back(static_cast<uint8_t>(Code & 0xFF));
    Bytes.push_back(static_cast<uint8_t>((Code >> 8) & 0xFF));
  }
  Platform_SetConfiguration(CONFIG_BLOB_OPERATOR_CODES, 0, Bytes.data(), static_cast<uint32_t>(Bytes.size()));
}

// The operator code that a preset writes comes from the operator-code
// setting, not from a number in the preset.
TEST_F(SchemePresetsTest, PresetCodesComeFromTheOperatorCodeSetting) {
  Detect(Lumbrixol);
  Schema_WriteVariantPreset(10);
  EXPECT_EQ(Get("Bedienercode"), 8194);  // the first code of user level 2
  Schema_WriteVariantPreset(4);
  EXPECT_EQ(Get("Bedienercode"), 9614);  // the third
  Schema_WriteSchemePreset(318);
  EXPECT_EQ(Get("Bedienercode"), 9614);

  // The fourth code is the third of level 2, so 4321 takes the place of 9614, and 1111 that of
  // 8194. The presets must pick up the new codes at their next run, without another detection.
  SetHostCodes({1001, 1111, 2222, 4321, 3001, 3002, 4444});
  Schema_WriteSchemePreset(318);
  EXPECT_EQ(Get("Bedienercode"), 4321);
  Schema_WriteVariantPreset(11);
  EXPECT_EQ(Get("Bedienercode"), 1111);
  EXPECT_EQ(OperatorCode_LevelOf(4321), 2);
  EXPECT_EQ(OperatorCode_LevelOf(4444), 4);
  EXPECT_EQ(OperatorCode_LevelOf(9614), 0);  // replaced
}

TEST_F(SchemePresetsTest, OperatorCodeSettingKeepsTheDefaultsAgainstABadBlob) {
  const std::vector<int16_t> Defaults = {9843, 8194, 7648, 9614, 9051, 9736, 7315};
  auto ExpectDefaults = [&](const std::string& What) {
    // The two arrays run parallel to the defaults: level 1 has one slot, level 2 three, level 3
    // two and level 4 one. Index 3 is thus level 2, slot 3, with code 9614.
    const int32_t Levels[] = {1, 2, 2, 2, 3, 3, 4};
    const int32_t Slots[] = {1, 1, 2, 3, 1, 2, 1};
    for (int I = 0; I < 7; ++I) {
      EXPECT_EQ(OperatorCode_Get(Levels[I], Slots[I]), Defaults[I]) << What;
      EXPECT_EQ(OperatorCode_LevelOf(Defaults[I]), Levels[I]) << What;
    }
  };
  // An earlier case may have stored host codes in this process; the fixture must have removed them
  // by now.
  ExpectDefaults("no blob");
  // Levels outside 1 to 4, and slots beyond those of the level, such as slot 2 of level 1, give 0.
  // So 0 means no code, and it can have no level itself.
  for (auto [Level, Slot] : std::vector<std::pair<int, int>>{{0, 1}, {5, 1}, {2, 0}, {2, 4}, {1, 2}, {-1, -1}}) {
    EXPECT_EQ(OperatorCode_Get(Level, Slot), 0);
  }
  EXPECT_EQ(OperatorCode_LevelOf(0), 0);
  EXPECT_EQ(OperatorCode_LevelOf(1234), 0);

  // Each blob breaks one rule and must be refused as a whole: none of the valid codes beside the
  // bad one may come through. In the last one, 2 stands in a slot of level 2 and in that of level
  // 4, so it would have no single level.
  const std::vector<std::pair<std::string, std::vector<int16_t>>> Bad = {
      {"six codes", {1, 2, 3, 4, 5, 6}},
      {"eight codes", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"a code 0", {1, 2, 3, 0, 5, 6, 7}},
      {"a code above 9999", {1, 2, 3, 10000, 5, 6, 7}},
      {"a negative code", {1, 2, 3, -4, 5, 6, 7}},
      {"one code twice", {1, 2, 3, 4, 5, 6, 2}},
  };
  for (const auto& [What, Codes] : Bad) {
    SetHostCodes(Codes);
    ExpectDefaults(What);
  }
  // Three bytes are one whole code and half of another.
  const uint8_t Odd[3] = {1, 0, 2};
  Platform_SetConfiguration(CONFIG_BLOB_OPERATOR_CODES, 0, Odd, sizeof Odd);
  ExpectDefaults("odd length");
}

// --- Schema_ApplyPreset ----------------------------------------------------

struct HookLog {
  std::vector<std::string> Calls;
  int16_t Code = -1;
  // Both this and the code start at -1, which no expected result uses, so a hook that was never
  // called shows up in the checks.
  int32_t SchemaWhenLocked = -1;
};
HookLog Log;
void LogLock(int32_t Lock) {
  Log.Calls.push_back(Lock ? "lock" : "unlock");
  // Schema, id 104, is read as the lock is released: it must be written by then, or its change
  // would fall outside the lock.
  if (!Lock) Log.SchemaWhenLocked = Value_GetById(104);
}
void LogCode(int16_t Code) {
  Log.Calls.push_back("code");
  Log.Code = Code;
}
void LogSave() { Log.Calls.push_back("save"); }
const SchemaPresetHooks LoggingHooks = {LogLock, LogCode, LogSave};

TEST_F(SchemePresetsTest, ApplyPresetKeepsCodeAndLanguageAndWritesSchema) {
  Detect(Lumbrixol);
  Log = {};
  Schema_InstallPresetHooks(&LoggingHooks);
  // Variant preset 4 writes 9614 by itself, so finding 7648 afterwards shows that the earlier code
  // was put back. The language has to outlast the loading of the defaults in the same way.
  Set("Bedienercode", 7648);
  Set("Language", 3);
  EXPECT_EQ(Schema_ApplyPreset(4), 0);  // no host value presets
  EXPECT_EQ(Get("Schema"), 4);
  EXPECT_EQ(Get("Bedienercode"), 7648);  // the preset's code does not survive
  EXPECT_EQ(Get("Language"), 3);
  EXPECT_EQ(Get("Heizung_Wf1_Type"), 2);
  // The code is handed on while the lock is held, and the save comes after its release. Comparing
  // the whole list also catches a hook that runs twice.
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"lock", "code", "unlock", "save"}));
  EXPECT_EQ(Log.Code, 7648);
  EXPECT_EQ(Log.SchemaWhenLocked, 4);
}

// Schema is written directly: a notified write would run the application's
// set hook, which applies the preset once more.
int32_t SchemaSets;
void CountSchemaSets(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value) {
  if (Id == 104) ++SchemaSets;
  // Passing the call on keeps the controller's behaviour, so counting is all that this hook adds.
  Value_ControllerHooks.Set(Id, Descriptor, Value);
}

TEST_F(SchemePresetsTest, ApplyPresetWritesSchemaWithoutItsSetHook) {
  // The copy keeps the other hooks of the controller and exchanges only Set. The controller's own
  // table is installed again at the end, so that later cases do not go through the counter.
  ValueHooks Counting = Value_ControllerHooks;
  Counting.Set = CountSchemaSets;
  Value_InstallHooks(&Counting);
  SchemaSets = 0;
  Detect(Varno);
  Schema_ApplyPreset(300);
  EXPECT_EQ(Get("Schema"), 300);
  EXPECT_EQ(SchemaSets, 0);
  // This is a second way to load the defaults for a preset number, and it must not trigger the set
  // hook either.
  Settings_LoadSchemaDefaults(5);
  EXPECT_EQ(SchemaSets, 0);
  Value_InstallHooks(&Value_ControllerHooks);
}

TEST_F(SchemePresetsTest, ApplyPreset110OnVarno) {
  Detect(Varno);
  // Preset 110 writes no operator code, so this checks that the code survives the loading of the
  // defaults.
  Set("Bedienercode", 9843);
  Schema_ApplyPreset(110);
  EXPECT_EQ(Get("Schema"), 110);
  EXPECT_EQ(Get("Solar_SystemId"), 20201);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 1);
  EXPECT_EQ(Get("Bedienercode"), 9843);
  // The scheme preset comes on top of the store differences, so both must be visible in the same
  // block.
  for (int S = 1; S <= 5; ++S) {
    EXPECT_EQ(Get("Solar_Sp" + std::to_string(S) + "_dTein_K"), 50);
    EXPECT_EQ(Get("Solar_Sp" + std::to_string(S) + "_dTaus_K"), 30);
  }
  // The solid-fuel boiler pump on actuator 1, relay 4; the collector pumps on 2 and 3.
  EXPECT_EQ(Get("Aktor1_Funktion"), 25 + 256);
  EXPECT_EQ(Get("Aktor1_RelaisNr"), 4);
  EXPECT_EQ(Get("Aktor2_Funktion"), 2 + 256);
  EXPECT_EQ(Get("Aktor3_Funktion"), 2 + 512);
  EXPECT_EQ(Get("Anlage_Wf1_Relais1_Nr"), 1);
}

TEST_F(SchemePresetsTest, Preset209LeavesTheCommissioningBit) {
  Detect(Varno);
  Schema_ApplyPreset(209);
  EXPECT_EQ(Get("Schema"), 209);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 0);
  EXPECT_EQ(Get("Solar_Wf1_Type"), 9);
  ValueStore_CopyDefaultsBlock1();
  // The direct call loads no defaults and puts no operator code back, unlike Schema_ApplyPreset
  // above. With the bit set beforehand, a 1 afterwards shows that the preset does not clear it, as
  // the 0 above showed that it does not set it; the preset's own code stays visible too.
  Set("InbetriebnahmeAbgeschlossen", 1);
  Schema_WriteSchemePreset(209);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 1);
  EXPECT_EQ(Get("Bedienercode"), 9614);
}

TEST_F(SchemePresetsTest, SchemesWithTheirOwnTables) {
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(100);
  EXPECT_EQ(Get("Solar_SystemId"), 10101);
  EXPECT_EQ(Get("Aktor1_Funktion"), 4);
  EXPECT_EQ(Get("Ausgang_Regler_A1_MinDrehzahl"), 20);

  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(106);
  EXPECT_EQ(Get("Solar_SystemId"), 1);
  EXPECT_EQ(Get("Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske"), 0);
  EXPECT_EQ(Get("Aktor2_RelaisNr"), 3);
  EXPECT_EQ(Get("Anlage_Wf1_Relais1_Nr"), 2);  // the actuator, not the relay

  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(200);
  EXPECT_EQ(Get("Aktor2_RelaisNr"), 4);
  EXPECT_EQ(Get("Aktor2_AusgangNr"), 2);
  // Both references hold the actuator row, 2, while the relay of that row is 4. Mixing up the two
  // numberings would show here.
  EXPECT_EQ(Get("Solar_Wf1_Relais1_Nr"), 2);
  EXPECT_EQ(Get("Solar_Wf1_ExtWT_Relais1_Nr"), 2);
  EXPECT_EQ(Get("Solar_SystemId"), 10101);

  // Return admixing in system optional function 2; function 1 untouched.
  ValueStore_CopyDefaultsBlock1();
  const std::vector<uint8_t> Defaults = Block1();
  Schema_WriteSchemePreset(212);
  EXPECT_EQ(Get("Anlage_Wf2_Type"), 11);
  const ValueId Wf1Type = Id("Anlage_Wf1_Type");
  const Place P = PlaceOf(Wf1Type);
  EXPECT_EQ(ValueStoreBlock1[P.Offset], Defaults[P.Offset]);

  // The heat exchanger's store mask follows the written mask only.
  for (int32_t Scheme = 200; Scheme <= 264; ++Scheme) {
    ValueStore_CopyDefaultsBlock1();
    // 99 and 98 are markers. If 99 is still there, the scheme wrote no mask and the heat exchanger
    // must keep its 98; if a mask was written, both must hold it. A number without a preset leaves
    // both markers and passes as well.
    Set("Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske", 99);
    Set("Solar_Wf1_ExtWT_SpeicherMaske", 98);
    Schema_WriteSchemePreset(Scheme);
    const int32_t Mask = Get("Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske");
    EXPECT_EQ(Get("Solar_Wf1_ExtWT_SpeicherMaske"), Mask == 99 ? 98 : Mask) << Scheme;
  }
  // The operator code in 114 to 123, 128 to 140, 148 to 154 and 231 to 234 (and 209).
  for (int32_t Scheme : {113, 114, 123, 124, 127, 128, 140, 141, 148, 154, 155, 230, 231, 234, 235}) {
    ValueStore_CopyDefaultsBlock1();
    // The marker 1 survives where a preset writes no code. Numbers such as 113 and 114, or 123 and
    // 124, stand on either side of a range's edge.
    Set("Bedienercode", 1);
    Schema_WriteSchemePreset(Scheme);
    const bool Code = (Scheme >= 114 && Scheme <= 123) || (Scheme >= 128 && Scheme <= 140) ||
                      (Scheme >= 148 && Scheme <= 154) || (Scheme >= 231 && Scheme <= 234);
    EXPECT_EQ(Get("Bedienercode"), Code ? 9614 : 1) << Scheme;
  }
}

// An output's speed bit leaves the output's other option bits alone.
TEST_F(SchemePresetsTest, OutputSpeedBitKeepsTheOtherBits) {
  const Place Speed = PlaceOf(Id("Ausgang_Regler_A2_ODrehzahl"));
  for (uint8_t Others : {0x00, 0x5A, 0xA5, 0xFF}) {
    // The byte starts with the speed bit clear and a pattern in the other bits, so only that bit
    // may be added. With a mask of 0x02 and the pattern 0xA5, it has to go from 0xA5 to 0xA7.
    ValueStoreBlock1[Speed.Offset] = static_cast<uint8_t>(Others & ~Speed.Mask);
    Schema_WriteSchemePreset(101);
    EXPECT_EQ(ValueStoreBlock1[Speed.Offset], static_cast<uint8_t>(Others | Speed.Mask));
  }
}

TEST_F(SchemePresetsTest, ApplyPresetWithoutAPresetLeavesDefaultsAndStoreDifferences) {
  Detect(Varno);
  Set("Aktor5_Funktion", 1234);  // gone with the defaults
  // 190 lies in a gap of the schemes and above the standard presets, so only the defaults and the
  // store differences are written. Schema records the requested number all the same.
  Schema_ApplyPreset(190);
  EXPECT_EQ(Get("Schema"), 190);
  EXPECT_EQ(Get("Aktor5_Funktion"), 0);
  EXPECT_EQ(Get("Solar_SystemId"), 10101);
  EXPECT_EQ(Get("Solar_Sp2_dTein_K"), 50);
  EXPECT_EQ(Get("Solar_Sp2_dTaus_K"), 30);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 0);
}

TEST_F(SchemePresetsTest, ApplyPresetMarksBlock1ChangedUnderItsOwnLock) {
  Detect(Varno);
  Schema_ApplyPreset(300);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);  // every lock released
  EXPECT_EQ(Get("Schema"), 300);
  EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 1);
}

// --- The scheme presets built from blocks -----------------------------------

TEST_F(SchemePresetsTest, BlockSchemesSolarPart) {
  struct Case {
    int32_t Scheme;
    int32_t SystemId;
  };
  // 300, 301 and 302 have the system numbers 10101, 20101 and 10201, and 333 to 335 repeat them in
  // that order. The cases from 400 on with number 1 must also have an empty store mask, which is
  // checked at the end of the loop.
  for (Case C : {Case{300, 10101}, Case{301, 20101}, Case{302, 10201}, Case{333, 10101}, Case{334, 20101},
                 Case{335, 10201}, Case{500, 10101}, Case{503, 10101}, Case{400, 1}, Case{449, 1}}) {
    ValueStore_CopyDefaultsBlock1();
    ASSERT_EQ(Schema_WriteSchemePreset(C.Scheme), 1);
    EXPECT_EQ(Get("Solar_SystemId"), C.SystemId) << C.Scheme;
    EXPECT_EQ(Get("InbetriebnahmeAbgeschlossen"), 1) << C.Scheme;
    EXPECT_EQ(Get("Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Funktion"), 18) << C.Scheme;
    EXPECT_EQ(Get("Solar_Sp5_dTsoll_R"), 120) << C.Scheme;
    if (C.Scheme >= 400 && C.Scheme < 500) {
      EXPECT_EQ(Get("Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske"), 0) << C.Scheme;
    }
  }
}

TEST_F(SchemePresetsTest, BlockSchemesRowsAndReferences) {
  ValueStore_CopyDefaultsBlock1();
  // All 100 rows are marked with 999, so a row that reads otherwise was written by the preset,
  // even if it was written with 0.
  for (int Row = 1; Row <= 100; ++Row) Set("Aktor" + std::to_string(Row) + "_Funktion", 999);
  ASSERT_EQ(Schema_WriteSchemePreset(420), 1);
  for (int Row = 1; Row <= 100; ++Row) {
    const bool Written = Row == 1 || Row == 14 || Row == 15 || Row == 18;
    EXPECT_EQ(Get("Aktor" + std::to_string(Row) + "_Funktion") != 999, Written) << Row;
  }
  // The demand: relay slot R7 and output O4 themselves, the rows by the row rule.
  EXPECT_EQ(Get("Heizung_RelaisAnforderung1_Relais1_Nr"), 7);
  EXPECT_EQ(Get("Heizung_RelaisAnforderung1_Ausgang1_Nr"), 4);
  EXPECT_EQ(Get("Heizung_RelaisAnforderung1_ARelais1_Nr"), 14);
  EXPECT_EQ(Get("Heizung_RelaisAnforderung1_AAusgang1_Nr"), 15);
  // Row 15, which the demand refers to, leads back to output 4, so both ways to the output agree.
  EXPECT_EQ(Get("Aktor15_AusgangNr"), 4);
  EXPECT_EQ(Get("Ausgang_Regler_A4_Signal"), 1);
  EXPECT_EQ(Get("Ausgang_Regler_A4_MinDrehzahl"), 1);
  // Unmixed circuit 1: mixer functions without references.
  EXPECT_EQ(Get("Heizung_Heizkreis1_Relais2_Funktion"), 41 + 256);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Relais2_Nr"), 0);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Relais3_Nr"), 0);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Relais6_Nr"), 18);

  // Several backup-heating rows on V1: each circuit points at its own row.
  ValueStore_CopyDefaultsBlock1();
  ASSERT_EQ(Schema_WriteSchemePreset(408), 1);
  for (int K = 1; K <= 4; ++K) {
    // The row is read from the circuit and then followed, which checks the reference and its
    // target together. Circuits 1 to 4 use rows 18 to 21, all on relay 41, and the function names
    // the circuit: for circuit 3 it is 43 + 768 = 811.
    const int32_t Row = Get("Heizung_Heizkreis" + std::to_string(K) + "_Relais6_Nr");
    EXPECT_EQ(Row, 17 + K);
    EXPECT_EQ(Get("Aktor" + std::to_string(Row) + "_Funktion"), 43 + 256 * K);
    EXPECT_EQ(Get("Aktor" + std::to_string(Row) + "_RelaisNr"), 41);
  }
  EXPECT_EQ(Get("Relais_Virtuell_R1_MinDrehzahl"), 30);  // V1 is in neither relay column of 408
}

TEST_F(SchemePresetsTest, BlockSchemesRelaySettings) {
  // The solid-fuel boiler's relay R3: no relay setting in 312 and 313.
  for (int32_t Scheme : {309, 310, 311, 312, 313, 314, 317, 335}) {
    ValueStore_CopyDefaultsBlock1();
    Schema_WriteSchemePreset(Scheme);
    const bool Full = Scheme != 312 && Scheme != 313;
    // 30 is what the defaults leave, so it stands for a relay that the preset did not set.
    EXPECT_EQ(Get("Relais_Regler_R3_MinDrehzahl"), Full ? 100 : 30) << Scheme;
  }
  // Module relays and the speed bit.
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(318);
  EXPECT_EQ(Get("Relais_Modul1_R1_ODrehzahl"), 1);
  EXPECT_EQ(Get("Relais_Modul1_R1_MinDrehzahl"), 30);
  EXPECT_EQ(Get("Relais_Virtuell_R1_MinDrehzahl"), 100);
  EXPECT_EQ(Get("Modul1_Aktiviert"), 1);
  EXPECT_EQ(Get("Modul2_Aktiviert"), 0);
  EXPECT_EQ(Get("Aktor11_RelaisNr"), 16);  // M1R1
}

TEST_F(SchemePresetsTest, BlockSchemesCircuitsAndOptionalFunctions) {
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(501);
  EXPECT_EQ(Get("Heizung_Heizkreis2_Sensor1_Nr"), 27);
  EXPECT_EQ(Get("Heizung_Heizkreis2_Sensor2_Nr"), 7);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Nachheizung_Modus"), 1);
  EXPECT_EQ(Get("Heizung_Heizkreis2_Sensor5_Nr"), 5);
  EXPECT_EQ(Get("Heizung_Wf1_ThBwErwaermung_TEin_C"), 550);
  EXPECT_EQ(Get("Heizung_Wf1_ThBwErwaermung_TAus_F"), 1400);
  EXPECT_EQ(Get("Solar_Sp1_Tmax_C"), 850);
  EXPECT_EQ(Get("Heizung_Wf1_NhRelais1_Nr"), 8);
  EXPECT_EQ(Get("Wsu2_Belegt"), 1);
  const ValueDescriptor* Day = Value_FindDescriptor(Id("Wsu2_Schaltuhr_Woche_TagSo_Daten"));
  const auto* Bytes = static_cast<const uint8_t*>(Day->Target.Variable());
  // The day is compared as raw bytes through the address of its variable. Only the first pair is
  // used; the ten bytes after it must all be 0xFF, so nothing else may be left in them.
  EXPECT_EQ(Bytes[0], 24);
  EXPECT_EQ(Bytes[1], 88);
  for (int B = 2; B < 12; ++B) EXPECT_EQ(Bytes[B], 0xFF);

  // Circuit 5 of 414 on M2R3 with mixers on M2R4 and M2R5; elsewhere the pump on M2R5.
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(414);
  int32_t Row = Get("Heizung_Heizkreis5_Relais1_Nr");
  // Relay numbers run on across the modules: M1R1 is 16 and the first module takes five, so M2R3
  // is 16 + 5 + 2 = 23. M2R5, checked for 409 below, is 25 by the same count.
  EXPECT_EQ(Get("Aktor" + std::to_string(Row) + "_RelaisNr"), 16 + 5 + 2);
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(409);
  Row = Get("Heizung_Heizkreis5_Relais1_Nr");
  EXPECT_EQ(Get("Aktor" + std::to_string(Row) + "_RelaisNr"), 16 + 5 + 4);

  // Return-flow admixing and a solid-fuel boiler in optional function 2.
  ValueStore_CopyDefaultsBlock1();
  Schema_WriteSchemePreset(335);
  EXPECT_EQ(Get("Anlage_Wf1_Type"), 11);
  // This is again an actuator row and not a relay number.
  EXPECT_EQ(Get("Anlage_Wf1_Relais2_Nr"), 3);
  EXPECT_EQ(Get("Anlage_Wf1_RLBeimischung_Detektionswinkel"), 60);
  EXPECT_EQ(Get("Anlage_Wf2_Type"), 6);
  EXPECT_EQ(Get("Anlage_Wf2_Sensor2_Nr"), 4);
  EXPECT_EQ(Get("Anlage_Wf2_Relais1_Nr"), 8);
  EXPECT_EQ(Get("Anlage_Wf2_Relais2_Funktion"), 62 + 256);
}

TEST_F(SchemePresetsTest, BlockSchemesWriteTheCodeOnlyWhereListed) {
  for (int32_t Scheme = 300; Scheme <= 503; ++Scheme) {
    // An empty list means that the number has no preset, so there is nothing to check for it.
    if (!SchemePresetLists[Scheme - PRESET_SCHEME_FIRST].Count) continue;
    ValueStore_CopyDefaultsBlock1();
    // 1 is not a code that these presets write, so it remains exactly where a preset leaves the
    // operator code alone.
    Set("Bedienercode", 1);
    Schema_WriteSchemePreset(Scheme);
    const bool Code = (Scheme >= 318 && Scheme <= 329) || (Scheme >= 432 && Scheme <= 434) ||
                      (Scheme >= 437 && Scheme <= 439) || Scheme == 443 || Scheme == 444 || Scheme == 448 ||
                      Scheme == 449;
    EXPECT_EQ(Get("Bedienercode"), Code ? 9614 : 1) << Scheme;
  }
}

// The preset numbers each edition offers as Schema: its own presets and the
// fallback the edition writes, 0 (the defaults alone) everywhere; a number
// that would write nothing but the defaults is not offered.
TEST_F(SchemePresetsTest, EachEditionOffersItsOwnPresetNumbers) {
  struct Case {
    uint32_t Article;
    std::vector<int32_t> Offered, NotOffered;
  };
  const std::vector<Case> Cases = {
      {Varno, {0, 1, 27, 100, 181, 200, 264, 335, 449, 503}, {-1, 28, 99, 182, 190, 265, 504, 9999}},
      {Kwv, {0, 1, 12, 27}, {-1, 28, 100, 503, 9999}},
      {Tk4, {0, 1, 9, 21, 22}, {10, 11, 12, 20, 23, 27, 100}},
      {Lumbrixol, {0, 1, 10, 11, 21, 22}, {12, 20, 23, 100}},
  };
  for (const Case& C : Cases) {
    // The answer depends on the detected edition, so the detection comes before the questions: 10
    // is offered on Lumbrixol but not on Tk4, and 100 on Varno but on none of the others.
    Detect(C.Article);
    for (int32_t N : C.Offered) EXPECT_EQ(Schema_IsPresetOffered(N), 1) << C.Article << ": " << N;
    for (int32_t N : C.NotOffered) EXPECT_EQ(Schema_IsPresetOffered(N), 0) << C.Article << ": " << N;
  }
}

}  // namespace
}  // namespace valuetest
