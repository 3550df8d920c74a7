// The edition: the record of each article number, the names and paths it
// chooses, and the defaults its hooks give new blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/common/edition_hooks.h"
#include "control/common/weekly_timers.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "values/edition.h"
#include "values/object_maps.h"
#include "values/test_support.h"
#include "values/text_line.h"
#include "values/value_formats.h"
#include "values/version.h"
#include "values/value_fixture.h"

namespace valuetest {
namespace {

// Starts each test with a reset host and a fresh value store, and gives it short ways to choose an
// edition and to reach values by name. The edition is kept once detected, so a test that changes
// the article number midway has to go through Detect.
class EditionTest : public ValueTest {
 protected:
  // The host is reset first, so that the base fixture sets itself up on a clean host.
  void SetUp() override {
    fakehost::ResetAll();
    ValueTest::SetUp();
  }
  // Runs in the reverse order: the base fixture finishes with the host still as the test left it,
  // then the reset drops the article number or missing component so that it can't reach the next
  // test.
  void TearDown() override {
    ValueTest::TearDown();
    fakehost::ResetAll();
  }
  // The reset has to come first. Without it Edition_Detect would keep the record of the article
  // detected earlier and ignore the new number.
  static void Detect(uint32_t Article) {
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(static_cast<int32_t>(Article));
    Edition_Detect();
  }
  static ValueId Id(const std::string& Name) { return Value_FindIdByName(Name.c_str()); }
  static int32_t Get(const std::string& Name) { return Value_GetById(Id(Name)); }
  static void Set(const std::string& Name, int32_t Value) { Value_SetRawById(Id(Name), Value); }
};

// Turns the record's flag array into the list of flag numbers that are set. The array starts at
// EDITION_FLAG_FIRST, so that number is taken off for the index. The result is ascending, and
// lists compared with it must be written in that order too.
std::vector<int32_t> SetFlags(const EditionRecord* Record) {
  std::vector<int32_t> Flags;
  for (int32_t Byte = EDITION_FLAG_FIRST; Byte <= EDITION_FLAG_LAST; ++Byte) {
    if (Record->Flags[Byte - EDITION_FLAG_FIRST] != 0) Flags.push_back(Byte);
  }
  return Flags;
}

// Makes a null result comparable and printable, since a std::string must not be built from a null
// pointer.
std::string OrNull(const char* Text) { return Text != nullptr ? Text : "(null)"; }

// Runs detection afresh for each row and compares the record and the getters with it. An article
// without a row of its own, such as 10386248, gets the fallback's flags, addresses and paths but
// keeps its own number as the id.
TEST_F(EditionTest, EachArticleNumberHasItsRow) {
  struct Row {
    uint32_t Article;
    std::vector<int32_t> Flags;
    uint16_t FirstAddress;
    int32_t Modules;
    std::string DisplayName, Directory, Pattern;
  } Rows[] = {
      {10386247, {5, 9, 11, 19}, 0x3511, 5, "(null)", "/TK4", "TK4?????.SET"},
      {10386250, {5, 16, 17, 19}, 0x3711, 5, "Lumbrixol GD", "/TESKALIN/GD", "GDSET???.SET"},
      {10387739, {5, 12, 13, 18}, 0x1F11, 3, "(null)", "/PELIK/VARNO3", "VARNO???.SET"},
      {10386248, {5, 9, 18}, 0x3411, 3, "(null)", "/KWV", "KWVSET??.SET"},  // unknown: KWV
      {0, {5, 9, 18}, 0x3411, 3, "(null)", "/KWV", "KWVSET??.SET"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Article);
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(static_cast<int32_t>(R.Article));
    EXPECT_EQ(Edition_Detect(), R.Modules);
    const EditionRecord* Record = Edition_GetRecord();
    EXPECT_EQ(Record->CustomizationId, R.Article);
    EXPECT_EQ(Edition_GetId(), R.Article);
    EXPECT_EQ(SetFlags(Record), R.Flags);
    // Addresses rise by 0x10 per module, so 0x3511 is followed by 0x3521 and ends at 0x3551. All
    // five slots are filled, even where ModuleCount is 3.
    for (int Module = 0; Module < 5; ++Module) {
      EXPECT_EQ(Record->BusAddresses[Module], R.FirstAddress + 0x10 * Module);
    }
    EXPECT_EQ(Record->ModuleCount, R.Modules);
    EXPECT_EQ(OrNull(Edition_GetDisplayName()), R.DisplayName);
    EXPECT_EQ(OrNull(Edition_GetDirectory()), R.Directory);
    EXPECT_EQ(OrNull(Edition_GetSettingsFilePattern()), R.Pattern);
    EXPECT_EQ(Edition_GetBootBitmap(), nullptr);
  }
}

// The first query triggers the detection. The article number changed afterwards has no effect,
// neither on the id nor on an explicit Edition_Detect, and the host has been asked just once.
TEST_F(EditionTest, TheRecordIsReadOnceOnFirstUse) {
  fakehost::components::SetArticleNumber(10387739);
  EXPECT_EQ(Edition_HasFlag(EDITION_FLAG_VARNO), 1);  // detects
  fakehost::components::SetArticleNumber(10386247);
  EXPECT_EQ(Edition_GetId(), 10387739u);
  EXPECT_EQ(Edition_Detect(), 3);
  EXPECT_EQ(fakehost::components::Stage2Calls(), 1);
  // Flag numbers that are not set in this article's record, here below and above its 5, 12, 13 and
  // 18, answer 0.
  EXPECT_EQ(Edition_HasFlag(3), 0);
  EXPECT_EQ(Edition_HasFlag(20), 0);
}

// The version page names the article the controller runs with, and the
// plain product's when the host reports none.
TEST_F(EditionTest, TheVersionPageShowsTheArticleRunWith) {
  // Article 1 has no row but is still shown as reported. For 0 the page shows 10386247, although
  // the edition record itself falls back to KWV with the id 0.
  const struct {
    uint32_t Reported;
    const char* Shown;
  } Cases[] = {{EDITION_ARTICLE_VARNO, "10387739"}, {1, "1"}, {0, "10386247"}};
  for (const auto& C : Cases) {
    Detect(C.Reported);
    EXPECT_EQ(Version_GetArticleNumber(), static_cast<uint32_t>(std::stoul(C.Shown))) << C.Reported;
    // Ends the line at its first character, so that text from the previous case can't be taken for
    // this one's output.
    TextLine[0] = 0;
    Value_FormatById(Id_Softwareartikelnummer, 0, 0);
    std::string Printed;  // digits only
    for (int32_t I = 0; I < TEXT_LINE_SIZE && TextLine[I] != 0; ++I) Printed += static_cast<char>(TextLine[I]);
    EXPECT_EQ(Printed, C.Shown) << C.Reported;
  }
}

// Relay 11 reads "RMS" on the edition with its own hooks, as the relay's
// short name elsewhere.
TEST_F(EditionTest, RelayElevenIsRmsOnlyOnTheEditionWithItsHooks) {
  // Both conditions have to hold: relay 10 on the same edition stays R10, and relay 11 stays R11
  // on another edition and on an article without a row.
  const struct {
    uint32_t Article;
    int32_t Relay;
    const char* Shown;
  } Cases[] = {{EDITION_ARTICLE_VARNO, 11, "RMS"}, {EDITION_ARTICLE_VARNO, 10, "R10"},
               {EDITION_ARTICLE_TK4, 11, "R11"}, {1, 11, "R11"}};
  for (const auto& C : Cases) {
    Detect(C.Article);
    TextLine[0] = 0;
    Format_RelaisNr(0, C.Relay, VALUE_FORMAT_NUMBER);
    std::string Printed;
    for (int32_t I = 0; I < TEXT_LINE_SIZE && TextLine[I] != 0; ++I) Printed += static_cast<char>(TextLine[I]);
    EXPECT_EQ(Printed, C.Shown) << C.Article << " " << C.Relay;
  }
}

// The output is preset to 77 to show that a failed read overwrites it with 0. A null pointer gives
// the same error, and the edition then falls back as it does for article 0.
TEST_F(EditionTest, WithoutStage2TheArticleNumberIsZero) {
  fakehost::components::SetMissing("Stage2");
  uint32_t Number = 77;
  EXPECT_EQ(Controller_GetDeviceMagicNumber(&Number), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Number, 0u);
  EXPECT_EQ(Controller_GetDeviceMagicNumber(nullptr), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Edition_GetId(), 0u);
  EXPECT_EQ(std::string(Edition_GetDirectory()), "/KWV");
}

TEST_F(EditionTest, NewHeatingCircuitGetsTheVarnoDefaultsAndATimer) {
  Detect(EDITION_ARTICLE_TK4);
  // Brings the block to its defaults, so that the comparison of the whole block shows that the
  // hook wrote nothing on this edition.
  ValueStore_CopyDefaultsBlock1();
  Edition_PasseHeizkreisAn(2);
  EXPECT_EQ(std::memcmp(ValueStoreBlock1, ValueStoreBlock1Defaults, VALUE_STORE_BLOCK1_SIZE), 0);

  Detect(EDITION_ARTICLE_VARNO);
  EXPECT_EQ(Edition_PasseHeizkreisAn(2), 0);
  EXPECT_EQ(Get("Heizung_Heizkreis2_OSchaltuhr"), 1);
  EXPECT_EQ(Get("Heizung_Heizkreis2_Nachheizung_Modus"), 2);
  EXPECT_EQ(Get("Heizung_Heizkreis2_OHeizgrenze"), 1);
  EXPECT_EQ(Get("Heizung_Heizkreis2_Heizgrenze"), 1);
  EXPECT_EQ(Get("Heizung_Heizkreis2_tSommerTagEin"), 360);
  EXPECT_EQ(Get("Heizung_Heizkreis2_tSommerTagAus"), 1320);
  EXPECT_EQ(Get("Heizung_Heizkreis2_SchaltuhrNr"), 1);
  EXPECT_EQ(Get("Wsu1_Belegt"), 1);
  EXPECT_EQ(Get("Wsu1_Schaltuhr_Woche_Initialisiert"), 1);
  // The day's switching data is a run of bytes, so it is read in place through the descriptor's
  // address instead of as a number.
  const auto* Sunday = static_cast<const uint8_t*>(Value_FindDescriptor(Id("Wsu1_Schaltuhr_Woche_TagSo_Daten"))->Target.Variable());
  EXPECT_EQ(Sunday[0], 0x18);
  EXPECT_EQ(Sunday[1], 0x58);
  EXPECT_EQ(Sunday[2], 0xFF);
  // Other circuits are untouched; a circuit with a timer keeps it.
  EXPECT_EQ(Get("Heizung_Heizkreis1_tSommerTagEin"), 540);
  // A second call must find timer 1 already assigned. If it allocated again, each repeat would use
  // up another timer of the pool, starting with Wsu2.
  Edition_PasseHeizkreisAn(2);
  EXPECT_EQ(Get("Heizung_Heizkreis2_SchaltuhrNr"), 1);
  EXPECT_EQ(Get("Wsu2_Belegt"), 0);
  // These calls just have to return; nothing is expected of their results.
  Edition_PasseHeizkreisAn(8);
  Edition_PasseHeizkreisAn(0);
}

TEST_F(EditionTest, WeeklyTimersForOtherOwnersStayEmptyAndThePoolEnds) {
  ValueId Owner = Id("Anlage_Wf3_SchaltuhrNr");
  ASSERT_NE(Owner, 0);
  // With timer 1 taken, the first free one is 2.
  Set("Wsu1_Belegt", 1);
  uint8_t* Second = static_cast<uint8_t*>(Value_FindDescriptor(Id("Wsu2_Schaltuhr_Woche_TagMo_Daten"))->Target.Variable());
  // Stale data shows that the allocation clears the record. The occupied flag is not among these
  // bytes: they are all 0 afterwards while Wsu2_Belegt reads 1.
  std::memset(Second, 0x33, WSU_RECORD_SIZE - 1);
  EXPECT_EQ(Wsu_AllocateSchaltuhr(Owner), 2);
  for (uint32_t i = 0; i < WSU_RECORD_SIZE - 1; ++i) EXPECT_EQ(Second[i], 0) << i;
  EXPECT_EQ(Get("Wsu2_Belegt"), 1);
  EXPECT_EQ(SaveRequests(1), 1u);

  // The remaining timers are handed out in ascending order until the pool is used up.
  for (int Timer = 3; Timer <= WSU_TIMER_COUNT; ++Timer) EXPECT_EQ(Wsu_AllocateSchaltuhr(Owner), Timer);
  // A failed allocation must leave no trace, so the whole block is kept for comparison.
  std::vector<uint8_t> Before(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  EXPECT_EQ(Wsu_AllocateSchaltuhr(Owner), -1);
  EXPECT_EQ(std::memcmp(Before.data(), ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE), 0);
}

TEST_F(EditionTest, SolarHeatingAndHeatMeterHooks) {
  Detect(EDITION_ARTICLE_VARNO);
  // One hook call and the values it must leave behind. Differences are set in both units, the _R
  // value being twice the _K value, as with 50 and 100.
  struct Case {
    Zvm_Error (*Hook)(int32_t);
    int32_t Instance;
    std::vector<std::pair<std::string, int32_t>> Expected;
  } Cases[] = {
      {Edition_PasseSolarWfKlasse2An, 3,
       {{"Solar_Wf3_Bypass_dTein_R", 60}, {"Solar_Wf3_Bypass_dTaus_R", 40},
        {"Solar_Wf3_Bypass_dTein_K", 30}, {"Solar_Wf3_Bypass_dTaus_K", 20}}},
      {Edition_PasseSolarWfKlasse9An, 5,
       {{"Solar_Wf5_ExtWT_dTein_K", 50}, {"Solar_Wf5_ExtWT_dTaus_K", 30},
        {"Solar_Wf5_ExtWT_dTein_R", 100}, {"Solar_Wf5_ExtWT_dTaus_R", 60}}},
      {Edition_PasseSolarWfKlasse4An, 1,
       {{"Solar_Wf1_Zieltemperatur_Anstieg_K", 10}, {"Solar_Wf1_Zieltemperatur_Anstieg_R", 20}}},
      {Edition_PasseHeizungWfAn, 4,
       {{"Heizung_Wf4_ThBwErwaermung_TEin_C", 500}, {"Heizung_Wf4_ThBwErwaermung_TEin_F", 1220},
        {"Heizung_Wf4_ThBwErwaermung_TAus_C", 550}, {"Heizung_Wf4_ThBwErwaermung_TAus_F", 1320}}},
      {Edition_PasseWmzAn, 6, {{"Wmz6_FrostschutzArt", 1}, {"Wmz6_FrostschutzGehalt", 45}}},
  };
  // The heating and heat meter hooks depend on the instance's type, so the types must be in place
  // before the loop calls them.
  Set("Heizung_Wf4_Type", 2);
  Set("Wmz6_Type", 1);
  for (const Case& C : Cases) {
    EXPECT_EQ(C.Hook(C.Instance), 0);
    for (const auto& [Name, Value] : C.Expected) EXPECT_EQ(Get(Name), Value) << Name;
  }
  // Other types, and other editions, get nothing.
  Set("Heizung_Wf5_Type", 3);
  // Type 3 is not the type this hook serves, so the value stays at 400 instead of becoming 500.
  Edition_PasseHeizungWfAn(5);
  EXPECT_EQ(Get("Heizung_Wf5_ThBwErwaermung_TEin_C"), 400);
  Detect(EDITION_ARTICLE_LUMBRIXOL);
  // Instance 1 is used because its bypass values have not been touched above: 120 is still the
  // default, where the other edition's hook would have written 60.
  Edition_PasseSolarWfKlasse2An(1);
  EXPECT_EQ(Get("Solar_Wf1_Bypass_dTein_R"), 120);
}

// The hook goes from the function's relay number to the actuator record, and from there to the
// relay and output whose speed control it switches off. Here Relais1_Nr 3 leads to Aktor3 and so
// to R2 and A1. Relais2_Nr is 0 and leads nowhere, and R1, which no record used here names, keeps
// its flag.
TEST_F(EditionTest, SystemFunctionLosesSpeedControlAndGetsItsTypesDefaults) {
  Detect(EDITION_ARTICLE_VARNO);
  Set("Anlage_Wf2_Type", 5);  // heat exchange
  Set("Anlage_Wf2_Relais1_Nr", 3);
  Set("Anlage_Wf2_Relais2_Nr", 0);
  Set("Aktor3_RelaisNr", 2);
  Set("Aktor3_AusgangNr", 1);
  Set("Relais_Regler_R2_ODrehzahl", 1);
  Set("Ausgang_Regler_A1_ODrehzahl", 1);
  Set("Relais_Regler_R1_ODrehzahl", 1);
  EXPECT_EQ(Edition_PasseAnlageWfAn(2), 0);
  EXPECT_EQ(Get("Relais_Regler_R2_ODrehzahl"), 0);
  EXPECT_EQ(Get("Ausgang_Regler_A1_ODrehzahl"), 0);
  EXPECT_EQ(Get("Relais_Regler_R1_ODrehzahl"), 1);
  EXPECT_EQ(SaveRequests(1), 2u);  // each changed flag byte
  EXPECT_EQ(Get("Anlage_Wf2_Waermeaustausch_dTEin_K"), 50);
  EXPECT_EQ(Get("Anlage_Wf2_Waermeaustausch_dTEin_R"), 100);
  EXPECT_EQ(Get("Anlage_Wf2_Waermeaustausch_dTAus_K"), 30);
  EXPECT_EQ(Get("Anlage_Wf2_Waermeaustausch_dTAus_R"), 60);
  EXPECT_EQ(Get("Anlage_Wf2_Waermeaustausch_dTSoll_K"), 60);
  EXPECT_EQ(Get("Anlage_Wf2_Waermeaustausch_dTSoll_R"), 120);

  struct TypeCase {
    int32_t Type;
    std::vector<std::pair<std::string, int32_t>> Expected;
  } Types[] = {
      {2, {{"Anlage_Wf7_Mischer_dtIntervall", 2}}},
      {6, {{"Anlage_Wf7_Feststoffkessel_Mischer_dtIntervall", 2}}},
      {8, {{"Anlage_Wf7_Ruecklaufanhebung_dTEin_K", 50}, {"Anlage_Wf7_Ruecklaufanhebung_dTEin_R", 100},
           {"Anlage_Wf7_Ruecklaufanhebung_dTAus_K", 30}, {"Anlage_Wf7_Ruecklaufanhebung_dTAus_R", 60}}},
      {11, {{"Anlage_Wf7_RLBeimischung_Detektionswinkel", 60}, {"Anlage_Wf7_RLBeimischung_dTSoll_K", 150},
            {"Anlage_Wf7_RLBeimischung_dTSoll_R", 300}, {"Anlage_Wf7_RLBeimischung_Mischerlaufzeit", 140}}},
  };
  // The type is set before the call because the hook chooses the defaults by it. Instance 7 can be
  // reused, as each type is checked on fields of its own.
  for (const TypeCase& T : Types) {
    Set("Anlage_Wf7_Type", T.Type);
    Edition_PasseAnlageWfAn(7);
    for (const auto& [Name, Value] : T.Expected) EXPECT_EQ(Get(Name), Value) << Name;
  }
  // An actuator record pointing at no relay or output is passed over.
  Set("Anlage_Wf9_Relais1_Nr", 4);
  // Wf9's relay number 4 leads to this record. The hook finds nothing to switch off there and
  // still reports success.
  Set("Aktor4_RelaisNr", 0);
  Set("Aktor4_AusgangNr", 9);
  Set("Anlage_Wf9_Type", 4);
  EXPECT_EQ(Edition_PasseAnlageWfAn(9), 0);
}

}  // namespace
}  // namespace valuetest
