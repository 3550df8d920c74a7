// The generated menus: the pages at their fixed ids, the actions and their
// names, the visibility conditions on real pages, the texts against the
// display width, and a walk through every page at the highest user level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakehost/fake_host.h"
#include "framework/zcc_io.h"
#include "framework/zcc_umgebung.h"
#include "ui/fonts.h"
#include "ui/graphics/font.h"
#include "ui/menu/conditions.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_model.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/test_support.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "values/value_table.h"

namespace {

uint8_t Level = 0;
uint8_t CurrentLevel() { return Level; }

uint16_t ConditionId(const char* Name) {
  for (uint32_t n = 0; n < Conditions_Count; ++n) {
    const char* Found = Bedingung_GetName(CONDITION_ID_BASE + n);
    if (Found != nullptr && std::strcmp(Found, Name) == 0) return static_cast<uint16_t>(CONDITION_ID_BASE + n);
  }
  ADD_FAILURE() << "no condition " << Name;
  return 0;
}

ValueId Id(const char* Name) {
  ValueId Found = Value_FindIdByName(Name);
  EXPECT_NE(Found, 0) << Name;
  return Found;
}

class MenuContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsBlock2();
    ValueStore_CopyDefaultsVolatile();
    Menu_ResetEngineForTest();
    Menu_ResetModelForTest();
    Bedingung_ResetForTest();
    MenuActions_ResetForTest();
    Menu_InstallPages(MenuPages_Table, MenuPages_Count);
    Menu_InstallConditionEvaluator(Bedingung_PruefeMenuZeile);
    Value_InstallMenuActionNames(MenuActions_Table, MenuActions_Names, MenuActions_Count);
    Level = 0;
    Bedingung_InstallUserLevelSource(CurrentLevel);
  }
  void TearDown() override {
    Bedingung_ResetForTest();
    Menu_ResetModelForTest();
    Value_InstallMenuActionNames(nullptr, nullptr, 0);
  }

  // A line record as the engine starts it, then the condition.
  static MenuLine Evaluate(const MenuItem& Item) {
    MenuLine Line{};
    Line.Item = &Item;
    Line.Visible = 1;
    Line.Selectable = 1;
    Bedingung_PruefeMenuZeile(&Item, &Line);
    return Line;
  }
  static MenuLine Evaluate(const char* Condition, ValueId Value = 0) {
    static MenuItem Item;
    Item = MenuItem{nullptr, ConditionId(Condition), 0, Value, 0, nullptr};
    return Evaluate(Item);
  }
  // A condition after one value was set to a number.
  struct ValueCase {
    const char* Condition;
    const char* Value;
    int32_t Number;
    uint32_t Visible;
  };
  template <size_t N>
  static void ExpectVisibility(const ValueCase (&Cases)[N]) {
    for (const ValueCase& C : Cases) {
      Value_SetRawById(Id(C.Value), C.Number);
      EXPECT_EQ(Evaluate(C.Condition).Visible, C.Visible) << C.Condition << " with " << C.Number;
    }
  }
  // The line of a page that edits a setting, as the engine has just built it.
  static const MenuLine* LineOf(uint16_t Page, ValueId Setting) {
    Menu_EnterMenu(Page);
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      const MenuLine& Line = MenuEngine.Lines[i];
      if (Line.Item != nullptr && Line.Item->ValueId == Setting) return &Line;
    }
    ADD_FAILURE() << "page " << Page << " has no line for value " << Setting;
    static MenuLine None{};
    return &None;
  }
};

TEST_F(MenuContentTest, NamedPagesSitAtTheirFixedIds) {
  struct Case {
    const char* Name;
    int32_t Id;
  };
  const Case Cases[] = {
      {"AktorAuswahl", 0},      {"AusgangAuswahl", 181}, {"BarChart", 182},     {"ConfirmDelete", 186},
      {"ConfirmSave", 187},     {"EditSchema", 199},     {"Handbetrieb", 275},  {"Hauptmenu", 276},
      {"Heizung_RelaisAnforderung1", 339},                {"Inbetriebnahme", 414}, {"Splash", 571},
      {"Sprache", 572},         {"Status", 573},         {"Status_Heizung_Heizkreis1", 754},
      {"Status_Heizung_Heizkreis7", 760},                 {"Status_Heizung_RelaisAnforderung2", 762},
      {"Status_Meldungen", 827}, {"Status_Solar_System", 865},
      {"WarnungNichtKonfigurierteSensorRef", 996}, {"DataLoggerBilanzwerte", 191},
      {"EditDateValue", 194},
      // The pages whose ids the controller writes into the functions' page values.
      {"Anlage_Wf1_Boilerladung", 4},    {"Anlage_Wf16_Waermeaustausch", 179},
      {"Status_Anlage_Wf1_Boilerladung", 575}, {"Heizung_Heizkreis1", 281},
      {"Heizung_Wf1_BwVorerwaermung", 350}, {"Heizung_Wf16_Zirkulation", 413},
      {"Status_Heizung_Wf16_Zirkulation", 826}, {"Solar_Wf1_Anstiegsfunktion", 454},
      {"Solar_Wf16_Zwillingspumpe", 570}, {"Status_Solar_Wf1_Bereitschaft", 867},
      {"Status_Solar_Wf16_Zwillingspumpe", 980}, {"Status_Wmz1", 982},
      {"Status_Wmz7_Impulszaehler", 995}, {"Wmz1", 998}, {"Wmz7_Impulszaehler", 1011},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Menu_FindIdByName(C.Name), C.Id) << C.Name;
    const char* Name = Menu_GetName(static_cast<uint32_t>(C.Id));
    ASSERT_NE(Name, nullptr) << C.Id;
    EXPECT_STREQ(Name, C.Name);
  }
  EXPECT_EQ(MenuPages_Count, MENU_PAGE_COUNT);
}

TEST_F(MenuContentTest, ActionTableIsSortedAndNamesEveryAction) {
  ASSERT_GT(MenuActions_Count, 0u);
  for (uint32_t i = 1; i < MenuActions_Count; ++i) {
    EXPECT_LT(std::strcmp(MenuActions_Names[i - 1], MenuActions_Names[i]), 0) << MenuActions_Names[i];
  }
  EXPECT_STREQ(MenuAction_GetName(Menu_ActionMenuBack), "Menu_ActionMenuBack");
  EXPECT_STREQ(MenuAction_GetName(Menu_ActionEditLineValue), "Menu_ActionEditLineValue");
}

// Every command a line offers is in the table under its own name, and the
// table holds exactly the actions the lines use.
TEST_F(MenuContentTest, EveryCommandOfTheLinesIsInTheActionTable) {
  const char* Commands[] = {
      "AktorAuswahl_EditRelaisNr", "AktorAuswahl_PushAnforderungEinstellwerteMenu", "AusgangAuswahl", "Nop",
      "RelaisAuswahl", "RelaisOderAusgangAuswahl", "SDKarte_SettingsLesen", "SensorAuswahl",
      "SensorAuswahlKonfiguration", "SensorKonfiguration", "ShowWochenschaltuhr",
      "SpringeZurErstenFehlerhaftenZwillingspumpe", "ToggleWochenschaltuhrOption", "WmzX_ResetWert",
      "WsuGruppenansicht_BearbeiteZeitfenster", "WsuGruppenansicht_NeuesZeitfenster",
      "WsuGruppenauswahl_WaehleGruppe", "WsuTageauswahl_WaehleTag", "WsuTageauswahl_Uebernahme",
      "WsuUebersicht_WaehleGruppe", "WsuUebersicht_Werkseinstellung", "WsuUebersicht_ZeigeTageauswahl",
      "WsuZeitfensteransicht_BearbeiteZeit", "WsuZeitfensteransicht_SpeichereZeitfenster",
      "WsuZeitfensteransicht_LoescheZeitfenster", "WsuGruppenansicht_KopiereVonGruppe",
      "WsuGruppenansicht_Werkseinstellung", "ZeigeRelaisBilanzwerte", "ZeigeSensorBilanzwerte",
      "ZeigeSensorVolumenstromBilanzwerte", "ZeigeSolarSensorBilanzwerte", "ZeigeWmzGraph"};
  for (const char* Command : Commands) {
    const std::string Name = std::string("Menu_ActionCommand_") + Command;
    bool Found = false;
    for (uint32_t i = 0; i < MenuActions_Count; ++i) Found = Found || Name == MenuActions_Names[i];
    EXPECT_TRUE(Found) << Name;
  }
  std::set<MenuAction> Used;
  for (uint32_t Id = 0; Id < MenuPages_Count; ++Id) {
    const MenuDescriptor* D = Menu_GetDescriptor(static_cast<uint16_t>(Id));
    for (uint32_t i = 0; D != nullptr && i < D->ItemCount; ++i) {
      if (D->Items[i].Action != nullptr) Used.insert(D->Items[i].Action);
    }
  }
  EXPECT_EQ(Used.size(), MenuActions_Count);
  // 807, the weekly-timer group view's copy and reset, and the jumps to the
  // six status pages that fill the page ids the named pages leave free (the
  // shared relays, each shared pump and valve, the holiday days).
  EXPECT_EQ(MenuActions_Count, 815u);
}

// The commands that open a page: each opens its own page for what the line
// names, and nothing for a line that names something else.
TEST_F(MenuContentTest, CommandsOpenThePageOfWhatTheLineNames) {
  const SprachText* Label = Menu_GetDescriptor(MENU_Hauptmenu)->Items[0].Label;
  auto Opens = [](void (*Command)(const MenuItem*), const MenuItem& Item) {
    Menu_ResetEngineForTest();
    Menu_EnterMenu(MENU_Hauptmenu);
    Command(&Item);
    return Menu_GetCurrentMenuId();
  };
  // Flow sensors 16 to 19 and 21 to 26 have detail pages; 20 and the
  // temperature sensors do not.
  EXPECT_EQ(Opens(MenuCommands_ZeigeVolumenstromBilanzwerte,
                  {Label, 0, Value_IdOf(21, SensorVolumenstromWert::Nr), 0, 0, nullptr}),
            MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S21);
  EXPECT_EQ(Opens(MenuCommands_ZeigeVolumenstromBilanzwerte,
                  {Label, 0, Value_IdOf(16, SensorVolumenstromWert::Nr), 0, 0, nullptr}),
            MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S16);
  EXPECT_EQ(Opens(MenuCommands_ZeigeVolumenstromBilanzwerte, {Label, 0, Id("Sensor_Regler_S1_Nr"), 0, 0, nullptr}),
            MENU_Hauptmenu);
  EXPECT_EQ(Opens(MenuCommands_ZeigeVolumenstromBilanzwerte, {Label, 0, 0, 0, 0, nullptr}), MENU_Hauptmenu);

  // The bar chart of the measurement whose history the line names.
  EXPECT_EQ(Opens(MenuCommands_ZeigeWmzGraph, {Label, 0, 0, 0, Value_IdOf(4, WmzWert::Verlauf0_Wh), nullptr}),
            MENU_BarChart);
  EXPECT_EQ(Anzeige_GewaehltesBalkendiagramm(), 4);
  EXPECT_EQ(Opens(MenuCommands_ZeigeWmzGraph, {Label, 0, 0, 0, Value_IdOf(4, WmzWert::Verlauf1_Wh), nullptr}),
            MENU_Hauptmenu);
  EXPECT_EQ(Opens(MenuCommands_ZeigeWmzGraph, {Label, 0, 0, 0, 0, nullptr}), MENU_Hauptmenu);

  // The demand relays 41 and 42 have settings pages; any other relay not.
  const MenuItem Demand{Label, 0, 0, 0, 0, nullptr};
  const std::pair<int32_t, uint16_t> Relays[] = {
      {41, MENU_Heizung_RelaisAnforderung1}, {42, MENU_Heizung_RelaisAnforderung2}, {0, MENU_Hauptmenu},
      {40, MENU_Hauptmenu}, {43, MENU_Hauptmenu}};
  for (const auto& [Relay, Page] : Relays) {
    Value_SetRawById(Id_AktorAuswahl_AnforderungNr, Relay);
    EXPECT_EQ(Opens(MenuCommands_AnforderungEinstellwerte, Demand), Page) << Relay;
  }

  // Without a twin pump whose flow check failed nothing opens.
  for (int32_t n = 1; n <= 16; ++n) Value_SetMemberRaw(n, Solar_WfWert::Status, 8);
  EXPECT_EQ(Opens(MenuCommands_ErsteFehlerhafteZwillingspumpe, Demand), MENU_Hauptmenu);
  // Nothing at all.
  EXPECT_EQ(Opens(MenuCommands_Nop, Demand), MENU_Hauptmenu);
}

// Reading a settings file: the name the line shows is taken over (at most
// 31 characters and always terminated) behind the progress page.
TEST_F(MenuContentTest, ReadingASettingsFileTakesTheNameTheLineShows) {
  const ValueDescriptor* File = Value_FindDescriptor(Id("SDKarte_Settings_FileName3"));
  const ValueDescriptor* Selected = Value_FindDescriptor(Id_SDKarte_Settings_FileNameSelected);
  ASSERT_NE(File, nullptr);
  ASSERT_NE(Selected, nullptr);
  char* Name = static_cast<char*>(File->Target.Variable());
  const char* Chosen = static_cast<const char*>(Selected->Target.Variable());
  const MenuItem Line{Menu_GetDescriptor(MENU_Hauptmenu)->Items[0].Label, 0, Id("SDKarte_Settings_FileName3"), 0, 0,
                      nullptr};
  Menu_EnterMenu(MENU_SDKarte_SettingsAuswahl);

  std::memset(Name, 0, 32);
  Value_SetRawById(Id_SDKarte_Anfrage_LeseEinstellwerte, 0);
  MenuCommands_SDKarteEinstellungenLesen(&Line);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_LeseEinstellwerte), 0) << "an empty name reads nothing";
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_SDKarte_SettingsAuswahl);

  std::strcpy(Name, "SET00003.DAT");
  Value_SetRawById(Id_ModalProgress_Progress, 40);
  MenuCommands_SDKarteEinstellungenLesen(&Line);
  EXPECT_STREQ(Chosen, "SET00003.DAT");
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_LeseEinstellwerte), 1);
  EXPECT_EQ(Value_GetById(Id_ModalProgress_Progress), -1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ModalProgress);

  std::memset(Name, 'A', 32);  // a full field without its terminator
  MenuCommands_SDKarteEinstellungenLesen(&Line);
  EXPECT_EQ(std::strlen(Chosen), 31u);

  const MenuItem NoName{Line.Label, 0, 0, 0, 0, nullptr};
  Value_SetRawById(Id_SDKarte_Anfrage_LeseEinstellwerte, 0);
  MenuCommands_SDKarteEinstellungenLesen(&NoName);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_LeseEinstellwerte), 0);
}

// The settings files the card holds are listed by name at every user
// level; a name slot left empty shows no line (level 4 shows every line).
TEST_F(MenuContentTest, LoadSettingsListsTheCardsFilesAtEveryLevel) {
  auto SetName = [](int32_t Slot, const char* Text) {
    const ValueDescriptor* D = Value_FindDescriptor(static_cast<ValueId>(Id_SDKarte_Settings_FileName1 + Slot - 1));
    ASSERT_NE(D, nullptr);
    char* Name = static_cast<char*>(D->Target.Variable());
    std::memset(Name, 0, ValueType_ByteBlockLength(D->Type));
    std::strcpy(Name, Text);
  };
  for (int32_t Slot = 1; Slot <= 10; ++Slot) SetName(Slot, "");
  SetName(1, "KWVSET01.SET");
  SetName(2, "KWVSET00.SET");
  for (uint8_t L = 0; L <= 4; ++L) {
    SCOPED_TRACE(static_cast<int>(L));
    Level = L;
    Menu_EnterMenu(MENU_SDKarte_SettingsAuswahl);
    std::vector<ValueId> Files;
    for (uint32_t i = 1; i < MenuEngine.VisibleCount; ++i) {
      const MenuLine* Line = MenuEngine.VisibleLines[i];
      if (Line->Item->LabelValueId == 0) continue;
      Files.push_back(Line->Item->LabelValueId);
      EXPECT_EQ(Line->Selectable, 1u);
    }
    const std::vector<ValueId> Named = {Id_SDKarte_Settings_FileName1,
                                        static_cast<ValueId>(Id_SDKarte_Settings_FileName1 + 1)};
    if (L < 4) {
      EXPECT_EQ(Files, Named);
    } else {
      EXPECT_EQ(Files.size(), 10u);
    }
    Menu_ResetEngineForTest();
  }
}

// A line whose condition is a text value is shown exactly while the text is
// not empty, as a number's line is while the number is not 0.
TEST_F(MenuContentTest, AValueConditionOnATextShowsWhileTheTextIsSet) {
  const ValueId File = Id("SDKarte_Settings_FileName4");
  const ValueDescriptor* D = Value_FindDescriptor(File);
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(ValueType_IsByteBlock(D->Type));
  char* Name = static_cast<char*>(D->Target.Variable());
  const MenuItem Item{nullptr, File, 0, 0, 0, nullptr};
  const struct {
    const char* Text;
    uint32_t Visible;
  } Cases[] = {{"", 0}, {"KWVSET03.SET", 1}, {"0", 1}};
  for (const auto& C : Cases) {
    std::memset(Name, 0, ValueType_ByteBlockLength(D->Type));
    std::strcpy(Name, C.Text);
    MenuLine Line{};
    Menu_InitLineRecord(&Item, &Line);
    EXPECT_EQ(Line.Visible, C.Visible) << '"' << C.Text << '"';
    EXPECT_EQ(Value_IsSetById(File), C.Visible) << '"' << C.Text << '"';
  }
}

TEST_F(MenuContentTest, EveryJumpOpensThePageItsNameNames) {
  const std::string Prefix = "Menu_ActionMenuJump_";
  uint32_t Jumps = 0;
  for (uint32_t i = 0; i < MenuActions_Count; ++i) {
    std::string Name = MenuActions_Names[i];
    if (Name.rfind(Prefix, 0) != 0) continue;
    ++Jumps;
    int32_t Target = Menu_FindIdByName(Name.substr(Prefix.size()).c_str());
    ASSERT_GE(Target, 0) << Name;
    Menu_EnterMenu(MENU_Hauptmenu);
    MenuActions_Table[i](nullptr);
    EXPECT_EQ(Menu_GetCurrentMenuId(), Target) << Name;
    EXPECT_EQ(Menu_IsMenuOnStack(MENU_Hauptmenu), 1u) << Name;
    Menu_ResetEngineForTest();
  }
  EXPECT_GT(Jumps, 500u);
}

TEST_F(MenuContentTest, LanguageActionsSetTheLanguageAndLeaveOnlyTheLanguagePage) {
  Menu_EnterMenu(MENU_Hauptmenu);
  Menu_OpenMenu(MENU_Sprache);
  MenuActions_SetLanguage(1);
  EXPECT_EQ(Value_GetById(Id_Language), 1);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Hauptmenu);
  MenuActions_SetLanguage(0);
  EXPECT_EQ(Value_GetById(Id_Language), 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Hauptmenu);
}

TEST_F(MenuContentTest, ActivatingARemoteControlTakesItsFittingAndShowsTheMessage) {
  ValueId Active = Id("Rc3_Aktiviert");
  ValueId Fitted = Id("Rc3_Bestueckung1");
  ValueId Current = Id("Rc3_AktuelleBestueckung1");
  Value_SetRawById(Current, 5);
  Menu_EnterMenu(MENU_Grundeinstellungen_Geraete);
  MenuActions_ToggleActivation(Active, Fitted, Current, MENU_RcVorhanden);
  EXPECT_EQ(Value_GetById(Active), 1);
  EXPECT_EQ(Value_GetById(Fitted), 5);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_RcVorhanden);
  Menu_Back();
  MenuActions_ToggleActivation(Active, Fitted, Current, MENU_RcVorhanden);
  EXPECT_EQ(Value_GetById(Active), 0);
  EXPECT_EQ(Value_GetById(Fitted), 5);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Grundeinstellungen_Geraete);
}

TEST_F(MenuContentTest, AResetAsksFirstAndNothingChangesWithoutTheDialog) {
  ValueId Starts = Id("Heizung_Heizkreis1_Brennerstarts");
  Value_SetById(Starts, 12);
  MenuActions_ResetValue(nullptr, Starts);
  EXPECT_EQ(Value_GetById(Starts), 12);
  static ValueId Asked;
  Asked = 0;
  MenuActions_InstallResetConfirmation([](const MenuItem*, ValueId Which, int32_t Number) {
    Asked = Which;
    Value_SetById(Which, Number);
  });
  MenuActions_ResetValue(nullptr, Starts);
  EXPECT_EQ(Asked, Starts);
  EXPECT_EQ(Value_GetById(Starts), 0);
}

TEST_F(MenuContentTest, SimpleConditionsHideByTheirValues) {
  ValueId System = Id("Heizung_Heizkreis1_Heizsystem");
  const ValueCase Cases[] = {
      {"Heizung_Heizkreis1_Vorhanden", "Heizung_Heizkreis1_Name", 0, 0},
      {"Heizung_Heizkreis1_Vorhanden", "Heizung_Heizkreis1_Name", 3, 1},
      {"Heizung_Heizkreis1_Heizsystem_Raum", "Heizung_Heizkreis1_Heizsystem", 4, 1},
      {"Heizung_Heizkreis1_Heizsystem_Raum", "Heizung_Heizkreis1_Heizsystem", 5, 0},
      {"Heizung_Heizkreis1_Heizsystem_NichtRaum", "Heizung_Heizkreis1_Heizsystem", 4, 0},
      {"Heizung_Heizkreis1_Heizsystem_RaumOderRaumeinfluss", "Heizung_Heizkreis1_Heizsystem", 5, 1},
      {"Heizung_Heizkreis1_Heizsystem_RaumOderRaumeinfluss", "Heizung_Heizkreis1_Heizsystem", 3, 0},
      {"Anlage_SortierteWf1_StatusMenuVorhanden", "Anlage_SortierteWf1_StatusMenuId", 1017, 1},
      {"Anlage_SortierteWf1_StatusMenuVorhanden", "Anlage_SortierteWf1_StatusMenuId", 1018, 0},
      {"Anlage_SortierteWf1_StatusMenuVorhanden", "Anlage_SortierteWf1_StatusMenuId", -1, 0},
      {"Anlage_SortierteWf1_StatusMenuVorhanden", "Anlage_SortierteWf1_StatusMenuId", 0, 0},  // page 0 names none
      {"Heizung_Heizkreis1_StatusMenuVorhanden", "Heizung_Heizkreis1_StatusMenuId", 0, 0},
      {"Heizung_Heizkreis1_StatusMenuVorhanden", "Heizung_Heizkreis1_StatusMenuId", 754, 1},
      {"Solar_Vorhanden", "Solar_SystemId", 9999, 0},
      {"Solar_Vorhanden", "Solar_SystemId", 10000, 1},
      {"Solar_Mehrspeicher", "Solar_SystemId", 10199, 0},
      {"Solar_Mehrspeicher", "Solar_SystemId", 10200, 1},
      {"Heizung_Estrichtrocknung_Heizkreis3_EstrichtrocknungAktiv", "Heizung_Estrichtrocknung_HeizkreisMaske", 4, 1},
      {"Heizung_Estrichtrocknung_Heizkreis3_EstrichtrocknungAktiv", "Heizung_Estrichtrocknung_HeizkreisMaske", 3, 0},
  };
  ExpectVisibility(Cases);
  Value_SetRawById(System, 0);
  EXPECT_EQ(Evaluate("Never").Visible, 0u);
}

// A file name is present by its first character, whatever follows it.
TEST_F(MenuContentTest, ATextIsPresentByItsFirstCharacter) {
  const ValueDescriptor* Name = Value_FindDescriptor(Id("SDKarte_Settings_FileName10"));
  ASSERT_NE(Name, nullptr);
  ASSERT_TRUE(ValueType_IsByteBlock(Name->Type));
  auto* Text = static_cast<char*>(Name->Target.Variable());
  std::memcpy(Text, "\0ld.cfg", 8);
  EXPECT_EQ(Evaluate("SDKarte_Settings_FileName10").Visible, 0u);
  std::memcpy(Text, "a.cfg", 6);
  EXPECT_EQ(Evaluate("SDKarte_Settings_FileName10").Visible, 1u);
  Text[0] = 0;
}

TEST_F(MenuContentTest, CompositesCombineByAndAndLayoutStillApplies) {
  ValueId Name = Id("Heizung_Heizkreis1_Name");
  Value_SetRawById(Name, 0);
  MenuLine Hidden = Evaluate("Heizung_Heizkreis1_Vorhanden,Chevron");
  EXPECT_EQ(Hidden.Visible, 0u);
  EXPECT_EQ(Hidden.Style, MENU_STYLE_SUBMENU);
  Value_SetRawById(Name, 1);
  MenuLine Shown = Evaluate("Heizung_Heizkreis1_Vorhanden,Chevron");
  EXPECT_EQ(Shown.Visible, 1u);
  EXPECT_EQ(Shown.Style, MENU_STYLE_SUBMENU);
  // The first members pass, the last fails: hidden.
  const char* All = "Heizung_Heizkreis1_Vorhanden,Heizung_Heizkreis1_Kuehlsystem_An,UserLevel_I";
  Value_SetRawById(Id("Heizung_Heizkreis1_Kuehlung_Kuehlsystem"), 1);
  EXPECT_EQ(Evaluate(All).Visible, 0u);
  Level = 2;
  EXPECT_EQ(Evaluate(All).Visible, 1u);
  Value_SetRawById(Id("Heizung_Heizkreis1_Kuehlung_Kuehlsystem"), 0);
  EXPECT_EQ(Evaluate(All).Visible, 0u);
  Value_SetRawById(Id("Heizung_Heizkreis1_Kuehlung_Kuehlsystem"), 1);
  Value_SetRawById(Name, 0);
  EXPECT_EQ(Evaluate(All).Visible, 0u);
}

TEST_F(MenuContentTest, UserLevelsHideAndMarkAndLevelFourShowsEverything) {
  Level = 2;
  MenuLine Line = Evaluate("UserLevel_EL2");
  EXPECT_EQ(Line.Visible, 0u);
  EXPECT_EQ(Line.Flags, MENU_LINE_HIDDEN_FOR_LEVEL | MENU_LINE_WAS_VISIBLE);
  Level = 3;
  EXPECT_EQ(Evaluate("UserLevel_EL2").Visible, 1u);
  Level = 4;
  EXPECT_EQ(Evaluate("Never").Visible, 1u);
  Value_SetRawById(Id("Heizung_Heizkreis1_Name"), 0);
  MenuLine Forced = Evaluate("Heizung_Heizkreis1_Vorhanden,Chevron");
  EXPECT_EQ(Forced.Visible, 1u);
  EXPECT_EQ(Forced.Style, MENU_STYLE_SUBMENU);
}

TEST_F(MenuContentTest, IndentedLinesFollowTheirParentLineInTheEngine) {
  ValueId Switch = Id("Heizung_Wf1_OSolarAus");
  ValueId Child = Id("Heizung_Wf1_SolarAus_OTSoll");
  auto ChildLine = [&]() -> const MenuLine* {
    Menu_EnterMenu(MENU_Heizung_Wf1_ThDesinfektion);
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      if (MenuEngine.Lines[i].Item != nullptr && MenuEngine.Lines[i].Item->ValueId == Child) return &MenuEngine.Lines[i];
    }
    return nullptr;
  };
  // The function exists and the plant has a solar part.
  Value_SetRawById(Id("Heizung_Wf1_Name"), 1);
  Value_SetRawById(Id("Solar_SystemId"), 10001);
  Value_SetRawById(Switch, 0);
  const MenuLine* Line = ChildLine();
  ASSERT_NE(Line, nullptr);
  EXPECT_EQ(Line->Indent, 1);
  EXPECT_EQ(Line->Visible, 0u);
  Value_SetRawById(Switch, 1);
  EXPECT_EQ(ChildLine()->Visible, 1u);
  // Without a solar part switching heating off by the sun means nothing.
  Value_SetRawById(Id("Solar_SystemId"), 1);
  EXPECT_EQ(ChildLine()->Visible, 0u);
}

TEST_F(MenuContentTest, SensorLinesFollowWhatTheSlotCanMeasure) {
  ZccUmgebung* Umgebung = Anzeige_GetUmgebung();
  ZccSensorRegister Saved = Umgebung->Sensoren;
  if (Umgebung->Sensoren.Anzahl < 21) Umgebung->Sensoren.Anzahl = 21;
  Umgebung->Sensoren.Slot[20] = ZccSensorSlot{ZCC_GERAET_REGLER, ZCC_SENSOR_DRUCK};
  EXPECT_EQ(Evaluate("SensorDruck_Regler_S21_Verfuegbar").Visible, 1u);
  EXPECT_EQ(Evaluate("SensorTemperatur_Regler_S21_Verfuegbar").Visible, 0u);
  Umgebung->Sensoren.Slot[20].Maske = ZCC_SENSOR_TEMPERATUR;
  EXPECT_EQ(Evaluate("SensorDruck_Regler_S21_Verfuegbar").Visible, 0u);
  EXPECT_EQ(Evaluate("SensorTemperatur_Regler_S21_Verfuegbar").Visible, 1u);
  Umgebung->Sensoren = Saved;
}

// The families that read several values or a record the value names: each
// case sets its values (the fixture starts from the defaults) and expects the
// line shown or hidden.
TEST_F(MenuContentTest, ConditionsOfSeveralValuesAndRecords) {
  struct Setting {
    const char* Value;
    int32_t Number;
  };
  struct Case {
    const char* Condition;
    std::vector<Setting> Settings;
    uint32_t Visible;
  };
  const Case Cases[] = {
      // A switch-type thermostat and one measured by a room unit need no set room temperature.
      {"Heizung_Heizkreis1_Raumthermostat2_NeedsTRaum", {{"Heizung_Heizkreis1_Raumthermostat2_Typ", 1}}, 0},
      {"Heizung_Heizkreis1_Raumthermostat2_NeedsTRaum", {{"Heizung_Heizkreis1_Raumthermostat2_Sensor1_Nr", 3}}, 1},
      {"Heizung_Heizkreis1_Raumthermostat2_NeedsTRaum",
       {{"Heizung_Heizkreis1_Raumthermostat2_Sensor1_Nr", 71}, {"Rc1_Aktiviert", 1}, {"Rc1_Bestueckung1", 0x40}},
       0},
      {"Heizung_Heizkreis1_Raumthermostat2_NeedsTRaum",
       {{"Heizung_Heizkreis1_Raumthermostat2_Sensor1_Nr", 71}, {"Rc1_Aktiviert", 1}, {"Rc1_Bestueckung1", 0x01}},
       1},
      {"Heizung_Heizkreis1_Raumthermostat2_NeedsTRaum",
       {{"Heizung_Heizkreis1_Raumthermostat2_Sensor1_Nr", 71}, {"Rc1_Aktiviert", 0}, {"Rc1_Bestueckung1", 0x40}},
       1},
      // Coupling: the circuit before is in use, or the coupling is on already.
      {"Heizung_Heizkreis2_KopplungMoeglich", {{"Heizung_Heizkreis1_Type", 0}, {"Heizung_Heizkreis2_Kopplung", 0}}, 0},
      {"Heizung_Heizkreis2_KopplungMoeglich", {{"Heizung_Heizkreis1_Type", 1}, {"Heizung_Heizkreis2_Kopplung", 0}}, 1},
      {"Heizung_Heizkreis2_KopplungMoeglich", {{"Heizung_Heizkreis1_Type", 0}, {"Heizung_Heizkreis2_Kopplung", 1}}, 1},
      // Relay 6 as the demand relay: its actuator drives relay 41 or 42.
      {"Heizung_Heizkreis1_Relais6_IstAnforderung", {{"Heizung_Heizkreis1_Relais6_Nr", 7}, {"Aktor7_RelaisNr", 41}}, 1},
      {"Heizung_Heizkreis1_Relais6_IstAnforderung", {{"Heizung_Heizkreis1_Relais6_Nr", 7}, {"Aktor7_RelaisNr", 42}}, 1},
      {"Heizung_Heizkreis1_Relais6_IstAnforderung", {{"Heizung_Heizkreis1_Relais6_Nr", 7}, {"Aktor7_RelaisNr", 40}}, 0},
      {"Heizung_Heizkreis1_Relais6_IstAnforderung", {{"Heizung_Heizkreis1_Relais6_Nr", 0}, {"Aktor7_RelaisNr", 41}}, 0},
      {"Heizung_Heizkreis1_Relais6_IstAnforderung", {{"Heizung_Heizkreis1_Relais6_Nr", 101}}, 0},
      // A solar relay's state only for a pump.
      {"Solar_Status_Relais3_Aktiv", {{"Solar_Status_Relais3_IstPumpe", 0}, {"Solar_Status_Relais3_Aktiv", 1}}, 0},
      {"Solar_Status_Relais3_Inaktiv", {{"Solar_Status_Relais3_IstPumpe", 0}, {"Solar_Status_Relais3_Aktiv", 0}}, 0},
      {"Solar_Status_Relais3_Aktiv", {{"Solar_Status_Relais3_IstPumpe", 1}, {"Solar_Status_Relais3_Aktiv", 1}}, 1},
      {"Solar_Status_Relais3_Inaktiv", {{"Solar_Status_Relais3_IstPumpe", 1}, {"Solar_Status_Relais3_Aktiv", 1}}, 0},
      {"Solar_Status_Relais3_Inaktiv", {{"Solar_Status_Relais3_IstPumpe", 1}, {"Solar_Status_Relais3_Aktiv", 0}}, 1},
      // The store-maximum check: the store exists and its bit is set.
      {"Solar_Funktionskontrolle_SpeicherMaximal_Speicher2Aktiviert",
       {{"Solar_Sp2_Name", 0}, {"Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske", 2}}, 0},
      {"Solar_Funktionskontrolle_SpeicherMaximal_Speicher2Aktiviert",
       {{"Solar_Sp2_Name", 1}, {"Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske", 2}}, 1},
      {"Solar_Funktionskontrolle_SpeicherMaximal_Speicher2Aktiviert",
       {{"Solar_Sp2_Name", 1}, {"Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske", 5}}, 0},
      // The status link's groups.
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Solar", {{"Solar_SystemId", 9999}}, 0},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Solar", {{"Solar_SystemId", 10001}}, 1},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Anlage", {}, 0},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Anlage", {{"Anlage_Wf16_Type", 1}}, 1},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Heizung", {}, 0},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Heizung", {{"Heizung_Heizkreis7_Type", 1}}, 1},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Heizung", {{"Heizung_RelaisAnforderung2_Name", 1}}, 1},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Heizung", {{"Heizung_Wf1_Type", 1}}, 1},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Wmz", {{"Anlage_Wf1_Type", 1}}, 0},
      {"EditStatusMenuVerknuepfungGruppeVerfuegbar_Wmz", {{"Wmz3_Type", 1}}, 1},
      // A new circuit or measurement is offered while a slot is free (a
      // circuit's slot by its Type).
      {"Heizung_NeuerHeizkreis",
       {{"Heizung_Heizkreis1_Type", 1}, {"Heizung_Heizkreis2_Type", 1}, {"Heizung_Heizkreis3_Type", 1},
        {"Heizung_Heizkreis4_Type", 1}, {"Heizung_Heizkreis5_Type", 1}, {"Heizung_Heizkreis6_Type", 1},
        {"Heizung_Heizkreis7_Type", 1}},
       0},
      {"Heizung_NeuerHeizkreis", {{"Heizung_Heizkreis1_Type", 1}, {"Heizung_Heizkreis7_Type", 1}}, 1},
      {"Wmz_NeuerWmz", {{"Wmz1_Name", 0x0101}}, 1},
      // A status category with pages.
      {"Status_Kategorie_Wmz_Vorhanden", {}, 0},
      {"Status_Kategorie_Wmz_Vorhanden", {{"Wmz3_Type", 1}}, 1},
      {"Status_Kategorie_Heizung_Vorhanden", {{"Heizung_Heizkreis2_Type", 1}}, 1},
      {"Status_Kategorie_Anlage_Vorhanden", {{"Heizung_Heizkreis2_Type", 1}}, 0},
      // Options against a solid-fuel boiler need one in use among the system's functions.
      {"Anlage_WfX_IstFeststoffkesselVorhanden", {{"Anlage_Wf3_Name", 0x0306}, {"Anlage_Wf3_Type", 6}}, 1},
      {"Anlage_WfX_IstFeststoffkesselVorhanden", {{"Anlage_Wf3_Name", 0x0305}, {"Anlage_Wf3_Type", 5}}, 0},
      {"Anlage_WfX_IstFeststoffkesselVorhanden", {{"Anlage_Wf3_Name", 0}, {"Anlage_Wf3_Type", 6}}, 0},
      // The weekly-timer editor copies only from another group.
      {"WsuMenu_Gruppenansicht_AndereGruppeVorhanden",
       {{"WsuMenu_Gruppenansicht_Tageauswahl", 0x1F}, {"WsuMenu_Gruppe1_TageauswahlMaske", 0x1F}}, 0},
      {"WsuMenu_Gruppenansicht_AndereGruppeVorhanden",
       {{"WsuMenu_Gruppenansicht_Tageauswahl", 0x1F}, {"WsuMenu_Gruppe1_TageauswahlMaske", 0x1F},
        {"WsuMenu_Gruppe7_TageauswahlMaske", 0x60}},
       1},
      {"WsuMenu_Gruppenansicht_Zeitfenster6_Vorhanden", {{"WsuMenu_Gruppenansicht_Zeitfenster6", 0x05A00000}}, 1},
      {"WsuMenu_Gruppenansicht_Zeitfenster6_Vorhanden", {{"WsuMenu_Gruppenansicht_Zeitfenster6", 0}}, 0},
      {"WsuMenu_Zeitfensteransicht_Bearbeitet", {{"WsuMenu_Zeitfensteransicht_Bearbeitet", 0}}, 0},
      // A shared pump's sensor matters for start-up or run-on by temperature (1), not by time (2).
      {"Heizung_RelaisPumpe2_AnlaufOderNachlaufModusIstTemperatur",
       {{"Heizung_RelaisPumpe2_Anlauf_Modus", 2}, {"Heizung_RelaisPumpe2_Nachlauf_Modus", 1}}, 1},
      {"Heizung_RelaisPumpe2_AnlaufOderNachlaufModusIstTemperatur",
       {{"Heizung_RelaisPumpe2_Anlauf_Modus", 2}, {"Heizung_RelaisPumpe2_Nachlauf_Modus", 0}}, 0},
      // An output that is not defined (status 6) is left out of manual mode.
      {"Ausgang_Regler_A3_Verfuegbar", {{"Ausgang_Regler_A3_Status", 6}}, 0},
      {"Ausgang_Regler_A3_Verfuegbar", {{"Ausgang_Regler_A3_Status", 0}}, 1},
      // Settings go to a card only while it is not write-protected.
      {"SDKarte_Status_KarteBeschreibbar", {{"SDKarte_Status_KarteSchreibgeschuetzt", 1}}, 0},
      {"SDKarte_Status_KarteBeschreibbar", {{"SDKarte_Status_KarteSchreibgeschuetzt", 0}}, 1},
      // Status lines of what is running: none (0 or -1) hides them.
      {"Blockierschutz_Relais_Aktiv", {{"Blockierschutz_RelaisNr", 3}}, 1},
      {"Blockierschutz_Relais_Aktiv", {{"Blockierschutz_RelaisNr", -1}}, 0},
      {"Blockierschutz_Ausgang_Aktiv", {{"Blockierschutz_AusgangNr", 0}}, 0},
      {"Blockierschutz_Ausgang_Aktiv", {{"Blockierschutz_AusgangNr", 2}}, 1},
      {"Anlage_WTUmwaelzpumpe_Status_Nachlauf_Aktiv", {{"Anlage_WTUmwaelzpumpe_Status_Nachlaufzeit_Countdown", 0}}, 0},
      {"Anlage_WTUmwaelzpumpe_Status_Nachlauf_Aktiv", {{"Anlage_WTUmwaelzpumpe_Status_Nachlaufzeit_Countdown", 30}}, 1},
      // The actuator page: speed when allowed and supported; a relay or an output chosen.
      {"AktorAuswahl_DrehzahlEinstellung",
       {{"AktorAuswahl_ErlaubeDrehzahlEinstellung", 1}, {"AktorAuswahl_UnterstuetztDrehzahlEinstellung", 0}}, 0},
      {"AktorAuswahl_DrehzahlEinstellung",
       {{"AktorAuswahl_ErlaubeDrehzahlEinstellung", 1}, {"AktorAuswahl_UnterstuetztDrehzahlEinstellung", 1}}, 1},
      {"AktorAuswahl_RelaisOderAusgang",
       {{"AktorAuswahl_ORelais", 1}, {"AktorAuswahl_RelaisNr", 0}, {"AktorAuswahl_OAusgang", 0}}, 0},
      {"AktorAuswahl_RelaisOderAusgang",
       {{"AktorAuswahl_ORelais", 1}, {"AktorAuswahl_RelaisNr", 3}, {"AktorAuswahl_OAusgang", 0}}, 1},
      {"AktorAuswahl_RelaisOderAusgang",
       {{"AktorAuswahl_ORelais", 0}, {"AktorAuswahl_RelaisNr", 3}, {"AktorAuswahl_OAusgang", 1},
        {"AktorAuswahl_AusgangNr", 0}},
       0},
      {"AktorAuswahl_RelaisOderAusgang",
       {{"AktorAuswahl_ORelais", 0}, {"AktorAuswahl_OAusgang", 1}, {"AktorAuswahl_AusgangNr", 2}}, 1},
      // A function-control message kept once its cause went: the flag set, the message gone.
      {"Solar_Funktionskontrolle_Kurzschluss_Basis_MerkerVorhanden",
       {{"Solar_Funktionskontrolle_Kurzschluss_Basis_MerkerVorhanden", 1},
        {"Solar_Funktionskontrolle_Kurzschluss_Basis_MeldungVorhanden", 0}},
       1},
      {"Solar_Funktionskontrolle_Kurzschluss_Basis_MerkerVorhanden",
       {{"Solar_Funktionskontrolle_Kurzschluss_Basis_MerkerVorhanden", 1},
        {"Solar_Funktionskontrolle_Kurzschluss_Basis_MeldungVorhanden", 1}},
       0},
      {"Solar_Funktionskontrolle_Kurzschluss_Basis_MerkerVorhanden",
       {{"Solar_Funktionskontrolle_Kurzschluss_Basis_MerkerVorhanden", 0},
        {"Solar_Funktionskontrolle_Kurzschluss_Basis_MeldungVorhanden", 0}},
       0},
      // The monitored sensors' error bit of the current mask.
      {"Error_SensorUeberwachung", {{"Error_AktuelleFehlerMaske", 0x8000}}, 1},
      {"Error_SensorUeberwachung", {{"Error_AktuelleFehlerMaske", 0x7FFF}}, 0},
  };
  for (const Case& C : Cases) {
    SetUp();
    std::string Given;
    for (const Setting& S : C.Settings) {
      Value_SetRawById(Id(S.Value), S.Number);
      Given += std::string(" ") + S.Value + "=" + std::to_string(S.Number);
    }
    EXPECT_EQ(Evaluate(C.Condition).Visible, C.Visible) << C.Condition << " with" << Given;
  }
}

// The save line of a set-up page shows while its function is new, the
// delete line once it is confirmed; neither for an id no slot holds.
TEST_F(MenuContentTest, SaveAndDeleteLinesFollowTheFunctionOfThePage) {
  struct Case {
    const char* Prefix;  // the slot's values
    int32_t Name;
    int32_t New;
    uint32_t SaveVisible;
    uint32_t DeleteVisible;
  };
  const Case Cases[] = {
      {"Heizung_Heizkreis2", 0x0201, 1, 1, 0}, {"Heizung_Heizkreis2", 0x0201, 0, 0, 1},
      {"Heizung_Heizkreis2", 0, 1, 0, 0},      {"Wmz4", 0x0102, 1, 1, 0},
      {"Wmz4", 0x0102, 0, 0, 1},               {"Anlage_Wf16", 0x1005, 0, 0, 1},
  };
  const char* Save[] = {"Heizung_HeizkreisX_IstNeueFunktion", "WmzX_IstNeuerWmz", "Anlage_WfX_IstNeueFunktion"};
  const char* Delete[] = {"Heizung_HeizkreisX_IstVorhandeneFunktion", "WmzX_IstVorhandenerWmz",
                          "Anlage_WfX_IstVorhandeneFunktion"};
  for (const Case& C : Cases) {
    SetUp();
    const std::string Prefix = C.Prefix;
    const size_t Family = Prefix.rfind("Heizung", 0) == 0 ? 0 : Prefix.rfind("Wmz", 0) == 0 ? 1 : 2;
    const ValueId Name = Id((Prefix + "_Name").c_str());
    Value_SetRawById(Name, C.Name);
    Value_SetRawById(Id((Prefix + "_NeueFunktion").c_str()), C.New);
    MenuItem SaveItem{nullptr, ConditionId(Save[Family]), 0, 0, Name, nullptr};
    MenuItem DeleteItem{nullptr, ConditionId(Delete[Family]), 0, 0, Name, nullptr};
    EXPECT_EQ(Evaluate(SaveItem).Visible, C.SaveVisible) << C.Prefix << " " << C.Name << " new " << C.New;
    EXPECT_EQ(Evaluate(DeleteItem).Visible, C.DeleteVisible) << C.Prefix << " " << C.Name << " new " << C.New;
  }
  // A line whose value holds an id of another group's slot.
  Value_SetRawById(Id("Wmz1_Name"), 0x0101);
  const MenuItem Other{nullptr, ConditionId("Heizung_HeizkreisX_IstVorhandeneFunktion"), 0, 0, Id("Wmz1_Name"),
                       nullptr};
  EXPECT_EQ(Evaluate(Other).Visible, 0u);
}

// On a real page: the lines of a circuit that does not exist are hidden, and
// the set room temperature of a thermostat shows only for an activated
// sensor-type one.
TEST_F(MenuContentTest, RoomControlPageFollowsTheCircuitAndItsThermostats) {
  ValueId Name = Id("Heizung_Heizkreis2_Name");
  ValueId Activated = Id("Heizung_Heizkreis2_Raumthermostat1_Aktiviert");
  ValueId Type = Id("Heizung_Heizkreis2_Raumthermostat1_Typ");
  auto Shown = [&](ValueId Setting) {
    Menu_EnterMenu(MENU_Heizung_Heizkreis2_Raumregelung);
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      const MenuLine& Line = MenuEngine.Lines[i];
      if (Line.Item != nullptr && Line.Item->ValueId == Setting) return Line.Visible;
    }
    ADD_FAILURE() << "no line for value " << Setting;
    return 2u;
  };
  ValueId RoomTemperature = Id("Heizung_Heizkreis2_Raumthermostat1_TRaum");
  Value_SetRawById(Name, 0);
  Value_SetRawById(Activated, 1);
  Value_SetRawById(Type, 0);
  EXPECT_EQ(Shown(Activated), 0u);
  EXPECT_EQ(Shown(RoomTemperature), 0u);
  Value_SetRawById(Name, 2);
  EXPECT_EQ(Shown(Activated), 1u);
  EXPECT_EQ(Shown(RoomTemperature), 1u);
  Value_SetRawById(Type, 1);
  EXPECT_EQ(Shown(RoomTemperature), 0u);
  EXPECT_EQ(Shown(Type), 1u);
  Value_SetRawById(Activated, 0);
  EXPECT_EQ(Shown(Type), 0u);
  EXPECT_EQ(Shown(Activated), 1u);
}

// A setting that only takes effect while its option is on, or while its
// sensor is used, follows that option.
TEST_F(MenuContentTest, OptionSettingsFollowTheirOption) {
  const ValueCase Cases[] = {
      {"Solar_OPausendrehzahl_An", "Solar_OPausendrehzahl", 0, 0},
      {"Solar_OPausendrehzahl_An", "Solar_OPausendrehzahl", 1, 1},
      {"Solar_OVorlaufSensor_An", "Solar_OVorlaufSensor", 1, 1},
      {"Solar_ORuecklaufSensor_An", "Solar_ORuecklaufSensor", 0, 0},
      {"Anlage_WTUmwaelzpumpe_ORuhemodus_An", "Anlage_WTUmwaelzpumpe_ORuhemodus", 1, 1},
      {"Anlage_WTUmwaelzpumpe_Aktiviert_Modus_Schalter", "Anlage_WTUmwaelzpumpe_Aktiviert_Modus", 2, 1},
      {"Anlage_WTUmwaelzpumpe_Aktiviert_Modus_Schalter", "Anlage_WTUmwaelzpumpe_Aktiviert_Modus", 1, 0},
      {"Heizung_Heizkreis7_OPumpeAus_An", "Heizung_Heizkreis7_OPumpeAus", 1, 1},
      {"Heizung_Heizkreis7_OPumpeAus_An", "Heizung_Heizkreis7_OPumpeAus", 0, 0},
      {"Heizung_RelaisAnforderung2_Ausgang_OVorlauf_An", "Heizung_RelaisAnforderung2_Ausgang_OVorlauf", 0, 0},
      {"Heizung_RelaisAnforderung2_Ausgang_OVorlauf_An", "Heizung_RelaisAnforderung2_Ausgang_OVorlauf", 1, 1},
      {"Heizung_Wf16_OSolarAus_An", "Heizung_Wf16_OSolarAus", 1, 1},
      {"Heizung_Wf16_OFeststoffkesselAus_An", "Heizung_Wf16_OFeststoffkesselAus", 0, 0},
  };
  ExpectVisibility(Cases);
  // The boiler sensor is used while either protection is on.
  ValueId Minimum = Id("Heizung_RelaisAnforderung1_OKesselschutzMin");
  ValueId Maximum = Id("Heizung_RelaisAnforderung1_OKesselschutzMax");
  const int32_t Options[][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (const auto& O : Options) {
    Value_SetRawById(Minimum, O[0]);
    Value_SetRawById(Maximum, O[1]);
    EXPECT_EQ(Evaluate("Heizung_RelaisAnforderung1_Kesselschutz_An").Visible, static_cast<uint32_t>(O[2]))
        << O[0] << "/" << O[1];
  }
}

TEST_F(MenuContentTest, HeatDemandPageShowsTheSettingsOfTheOptionsThatAreOn) {
  ValueId Name = Id("Heizung_RelaisAnforderung1_Name");
  ValueId RunTimeOption = Id("Heizung_RelaisAnforderung1_OMindestlaufzeit");
  ValueId RunTime = Id("Heizung_RelaisAnforderung1_Mindestlaufzeit_tMin");
  ValueId MinimumOption = Id("Heizung_RelaisAnforderung1_OKesselschutzMin");
  ValueId BoilerSensor = Id("Heizung_RelaisAnforderung1_Kesselschutz_Sensor1_Nr");
  auto Line = [](ValueId Setting) { return LineOf(MENU_Heizung_RelaisAnforderung1, Setting); };
  Value_SetRawById(Name, 1);
  Value_SetRawById(RunTimeOption, 0);
  Value_SetRawById(MinimumOption, 0);
  EXPECT_EQ(Line(RunTimeOption)->Visible, 1u);
  EXPECT_EQ(Line(RunTime)->Visible, 0u);
  EXPECT_EQ(Line(BoilerSensor)->Visible, 0u);
  Value_SetRawById(RunTimeOption, 1);
  const MenuLine* Shown = Line(RunTime);
  EXPECT_EQ(Shown->Visible, 1u);
  EXPECT_EQ(Shown->Indent, 1);
  EXPECT_EQ(Line(BoilerSensor)->Visible, 0u);
  Value_SetRawById(MinimumOption, 1);
  EXPECT_EQ(Line(BoilerSensor)->Visible, 1u);
  // Without the demand nothing of it shows.
  Value_SetRawById(Name, 0);
  EXPECT_EQ(Line(RunTime)->Visible, 0u);
}

TEST_F(MenuContentTest, MixerSettingsOfACircuitFollowItsMixerRelay) {
  ValueId Interval = Id("Heizung_Heizkreis3_MischerIntervall");
  ValueId MixerRelay = Id("Heizung_Heizkreis3_Relais2_Nr");
  auto Visible = [&]() { return LineOf(MENU_Heizung_Heizkreis3_Grundeinstellungen, Interval)->Visible; };
  Value_SetRawById(Id("Heizung_Heizkreis3_Name"), 3);
  Value_SetRawById(MixerRelay, 0);
  EXPECT_EQ(Visible(), 0u);
  Value_SetRawById(MixerRelay, 7);
  EXPECT_EQ(Visible(), 1u);
}

// On real pages: a circuit without mixer relays has no mixer status; the
// manual mode lists only outputs that are defined; the save and delete lines
// of a circuit's page follow its new-function flag.
TEST_F(MenuContentTest, StatusAndManualPagesShowWhatThePlantHas) {
  auto Shown = [](uint16_t Page, ValueId Value, ValueId Second = 0) {
    Menu_EnterMenu(Page);
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      const MenuLine& Line = MenuEngine.Lines[i];
      if (Line.Item != nullptr && Line.Item->ValueId == Value && Line.Item->SecondValueId == Second) {
        return Line.Visible;
      }
    }
    ADD_FAILURE() << "page " << Page << ": no line for value " << Value;
    return 2u;
  };
  ValueId Mixer = Id("Heizung_Heizkreis3_MischerStatus");
  Value_SetRawById(Id("Heizung_Heizkreis3_Name"), 0x0301);
  Value_SetRawById(Id("Heizung_Heizkreis3_Relais2_Nr"), 0);
  EXPECT_EQ(Shown(MENU_Status_Heizung_Heizkreis3, Mixer), 0u);
  Value_SetRawById(Id("Heizung_Heizkreis3_Relais2_Nr"), 4);
  EXPECT_EQ(Shown(MENU_Status_Heizung_Heizkreis3, Mixer), 1u);

  ValueId Output = Id("Ausgang_Regler_A2_Handbetrieb");
  Value_SetRawById(Id("Ausgang_Regler_A2_Status"), 6);
  EXPECT_EQ(Shown(MENU_Handbetrieb, Output), 0u);
  Value_SetRawById(Id("Ausgang_Regler_A2_Status"), 9);
  EXPECT_EQ(Shown(MENU_Handbetrieb, Output), 1u);

  // The page's lines carry the circuit's id as their second value.
  ValueId Name = Id("Heizung_Heizkreis3_Name");
  auto VisibleActions = [&]() {
    Menu_EnterMenu(MENU_Heizung_Heizkreis3);
    std::vector<MenuAction> Actions;
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      const MenuLine& Line = MenuEngine.Lines[i];
      if (Line.Item != nullptr && Line.Item->SecondValueId == Name && Line.Visible != 0) {
        Actions.push_back(Line.Item->Action);
      }
    }
    return Actions;
  };
  Level = 2;  // the delete line needs the installer's level
  Value_SetRawById(Id("Heizung_Heizkreis3_NeueFunktion"), 1);
  const std::vector<MenuAction> New = VisibleActions();
  Value_SetRawById(Id("Heizung_Heizkreis3_NeueFunktion"), 0);
  const std::vector<MenuAction> Confirmed = VisibleActions();
  ASSERT_EQ(New.size(), 1u) << "only the save line of a new circuit";
  ASSERT_EQ(Confirmed.size(), 1u) << "only the delete line of a confirmed one";
  EXPECT_NE(New[0], Confirmed[0]);
}

// A shared pump or valve shows its status on its page and its manual mode
// on the manual page while it exists (its Type set); the holiday function's
// page shows what it does.
TEST_F(MenuContentTest, SharedPumpsValvesAndTheHolidayShowTheirStatus) {
  auto Shown = [](uint16_t Page, ValueId Value) {
    Menu_EnterMenu(Page);
    for (uint32_t i = 0; i < MenuEngine.LineCount; ++i) {
      const MenuLine& Line = MenuEngine.Lines[i];
      if (Line.Item != nullptr && Line.Item->ValueId == Value) return Line.Visible;
    }
    ADD_FAILURE() << "page " << Page << ": no line for value " << Value;
    return 2u;
  };
  const struct {
    const char* Family;
    uint16_t Page;
    int32_t Type;
  } Faelle[] = {{"Heizung_RelaisPumpe2", MENU_Heizung_RelaisPumpe2, 2},
                {"Heizung_RelaisVentil1", MENU_Heizung_RelaisVentil1, 3}};
  for (const auto& F : Faelle) {
    const std::string Name = F.Family;
    for (const int32_t Type : {0, F.Type}) {
      Value_SetRawById(Id((Name + "_Type").c_str()), Type);
      const uint32_t Expected = Type != 0 ? 1u : 0u;
      EXPECT_EQ(Shown(F.Page, Id((Name + "_Status").c_str())), Expected) << Name << " type " << Type;
      EXPECT_EQ(Shown(MENU_Handbetrieb, Id((Name + "_Handbetrieb").c_str())), Expected) << Name << " type " << Type;
    }
  }
  EXPECT_EQ(Shown(MENU_Solar_Urlaubsfunktion, Id("Solar_Urlaubsfunktion_Status_Anzeige")), 1u);
}

// The selection pages' lines against the selection they were opened for and
// the registries of the environment copy.
class SelectionConditionTest : public MenuContentTest {
 protected:
  void SetUp() override {
    MenuContentTest::SetUp();
    Umgebung = Anzeige_GetUmgebung();
    Sensors = Umgebung->Sensoren;
    Relays = Umgebung->Relais;
    Outputs = Umgebung->Ausgaenge;
    Umgebung->Sensoren = ZccSensorRegister{};
    Umgebung->Relais = ZccRelaisRegister{};
    Umgebung->Ausgaenge = ZccAusgangRegister{};
  }
  void TearDown() override {
    Umgebung->Sensoren = Sensors;
    Umgebung->Relais = Relays;
    Umgebung->Ausgaenge = Outputs;
    MenuContentTest::TearDown();
  }
  static uint32_t Shown(const char* Condition) { return Evaluate(Condition).Visible; }

  ZccUmgebung* Umgebung = nullptr;
  ZccSensorRegister Sensors{};
  ZccRelaisRegister Relays{};
  ZccAusgangRegister Outputs{};
};

TEST_F(SelectionConditionTest, RelaysAndOutputsThatMayBeChosen) {
  Zcc_DefiniereRelais(Umgebung, 3, ZCC_GERAET_REGLER);
  Zcc_DefiniereRelais(Umgebung, 4, ZCC_GERAET_REGLER);
  Zcc_DefiniereRelais(Umgebung, 18, 2);
  Zcc_DefiniereRelais(Umgebung, 41, 7);
  Zcc_VerbindeRelais(Umgebung, 4, 39, 1);  // relay 4 drives a circuit's pump
  Bedingung_SetzeAuswahl(ConditionSelection{3, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Shown("Relais_Regler_R3_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Relais_Regler_R4_AuswahlVerfuegbar"), 0u);  // in use by another function
  EXPECT_EQ(Shown("Relais_Regler_R5_AuswahlVerfuegbar"), 0u);  // not fitted
  EXPECT_EQ(Shown("Relais_Modul1_R3_AuswahlVerfuegbar"), 1u);  // relay 18
  EXPECT_EQ(Shown("RelaisGruppe_Modul1_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("RelaisGruppe_Modul2_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("Relais_Virtuell_R1_AuswahlVerfuegbar"), 0u);  // the demand pair only for kind 1
  // The relay in use is offered to the setting that holds it.
  Bedingung_SetzeAuswahl(ConditionSelection{4, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Shown("Relais_Regler_R4_AuswahlVerfuegbar"), 1u);
  // Kind 1: only the demand relays.
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(Shown("Relais_Virtuell_R1_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Relais_Regler_R3_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("RelaisGruppe_Regler_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("RelaisGruppe_Virtuell_AuswahlVerfuegbar"), 1u);
  // A device restriction keeps the other devices' relays out.
  Bedingung_SetzeAuswahl(ConditionSelection{0, 2, 0, 0, 0, 0, 0});
  EXPECT_EQ(Shown("Relais_Regler_R3_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("Relais_Modul1_R3_AuswahlVerfuegbar"), 1u);
  // Outputs: fitted and free, or the current one.
  Zcc_DefiniereAusgang(Umgebung, 2, ZCC_GERAET_REGLER, 0);
  Zcc_DefiniereAusgang(Umgebung, 3, ZCC_GERAET_REGLER, 0);
  Zcc_VerbindeAusgang(Umgebung, 3, 39, 1);
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Shown("Ausgang_Regler_A1_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("Ausgang_Regler_A2_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Ausgang_Regler_A3_AuswahlVerfuegbar"), 0u);
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 3, 0, 0, 0});
  EXPECT_EQ(Shown("Ausgang_Regler_A3_AuswahlVerfuegbar"), 1u);
}

TEST_F(SelectionConditionTest, SensorsThatMayBeChosen) {
  Zcc_DefiniereSensor(Umgebung, 1, ZCC_GERAET_REGLER, ZCC_SENSOR_TEMPERATUR);
  Zcc_DefiniereSensor(Umgebung, 11, ZCC_GERAET_REGLER, ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_VOLUMENSTROM);
  Zcc_DefiniereSensor(Umgebung, 16, ZCC_GERAET_REGLER, ZCC_SENSOR_VOLUMENSTROM);
  Zcc_DefiniereSensor(Umgebung, 27, 2, ZCC_SENSOR_TEMPERATUR);
  Zcc_DefiniereSensor(Umgebung, 78, 9, ZCC_SENSOR_TEMPERATUR);
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 0, 0, ZCC_SENSOR_TEMPERATUR, 0});
  EXPECT_EQ(Shown("Sensor_Regler_S1_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Sensor_Regler_S2_AuswahlVerfuegbar"), 0u);  // not defined
  EXPECT_EQ(Shown("Sensor_Regler_S16_AuswahlVerfuegbar"), 0u);  // measures flow only
  EXPECT_EQ(Shown("Sensor_Modul1_S1_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Sensor_Za_AuswahlVerfuegbar"), 0u);  // the outdoor sensor only in mode 2
  EXPECT_EQ(Shown("SensorGruppe_Modul1_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("SensorGruppe_Modul2_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("SensorGruppe_Modul1_Verfuegbar"), 1u);
  EXPECT_EQ(Shown("SensorGruppe_Rc_Verfuegbar"), 0u);
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 0, 0, ZCC_SENSOR_TEMPERATUR, 2});
  EXPECT_EQ(Shown("Sensor_Za_AuswahlVerfuegbar"), 1u);
  // The flow mode: only the flow inputs 11 and 16..19.
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 0, 0, ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_VOLUMENSTROM, 1});
  EXPECT_EQ(Shown("Sensor_Regler_S1_AuswahlVerfuegbar"), 0u);
  EXPECT_EQ(Shown("Sensor_Regler_S11_AuswahlVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Sensor_Regler_S16_AuswahlVerfuegbar"), 1u);
}

TEST_F(SelectionConditionTest, SensorsThatMayBeSetUp) {
  // Sensor 5 is defined and used by a function, sensor 6 is undefined and
  // may be defined here, sensor 7 is undefined and may not.
  Zcc_DefiniereSensor(Umgebung, 5, ZCC_GERAET_REGLER, ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_SCHALTER);
  Zcc_VerbindeSensor(Umgebung, 5, ZCC_SENSOR_TEMPERATUR, 39, 1);
  Zcc_DefiniereSensor(Umgebung, 8, ZCC_GERAET_REGLER, ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_SCHALTER);
  Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 0, 0, ZCC_SENSOR_SCHALTER, 0});
  EXPECT_EQ(Shown("Sensor_Regler_S5_KonfigurationVerfuegbar"), 0u);
  EXPECT_EQ(Shown("Sensor_Regler_S6_KonfigurationVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Sensor_Regler_S7_KonfigurationVerfuegbar"), 0u);
  EXPECT_EQ(Shown("Sensor_Regler_S8_KonfigurationVerfuegbar"), 1u);
  EXPECT_EQ(Shown("Sensor_Regler_S16_KonfigurationVerfuegbar"), 0u);  // a flow input cannot switch
  EXPECT_EQ(Shown("Sensor_Modul1_S1_KonfigurationVerfuegbar"), 0u);  // not defined, not the controller's
  EXPECT_EQ(Shown("SensorGruppe_Regler_KonfigurationVerfuegbar"), 1u);
  EXPECT_EQ(Shown("SensorGruppe_Modul1_KonfigurationVerfuegbar"), 0u);
  Zcc_DefiniereSensor(Umgebung, 27, 2, ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_SCHALTER);
  EXPECT_EQ(Shown("Sensor_Modul1_S1_KonfigurationVerfuegbar"), 1u);
  EXPECT_EQ(Shown("SensorGruppe_Modul1_KonfigurationVerfuegbar"), 1u);
  // Setting up is offered for the masks of the inputs that can be set up.
  for (const auto& [Mask, Offered] : {std::pair<uint16_t, uint32_t>{2, 1}, {32, 1}, {64, 1}, {160, 1}, {256, 1},
                                      {1, 0}, {4, 0}, {0, 0}}) {
    Bedingung_SetzeAuswahl(ConditionSelection{0, 0, 0, 0, 0, Mask, 0});
    EXPECT_EQ(Shown("SensorAuswahl_KonfigurationErlaubt"), Offered) << Mask;
  }
}

// The flow sensor of a heating optional function by what its slot measures.
TEST_F(MenuContentTest, FlowSensorKindFollowsTheSlotTheSettingNames) {
  ZccUmgebung* Umgebung = Anzeige_GetUmgebung();
  ZccSensorRegister Saved = Umgebung->Sensoren;
  if (Umgebung->Sensoren.Anzahl < 17) Umgebung->Sensoren.Anzahl = 17;
  Umgebung->Sensoren.Slot[15] = ZccSensorSlot{ZCC_GERAET_REGLER, ZCC_SENSOR_VOLUMENSTROM};
  Umgebung->Sensoren.Slot[16] = ZccSensorSlot{ZCC_GERAET_REGLER, ZCC_SENSOR_SCHALTER | ZCC_SENSOR_TEMPERATUR};
  ValueId Sensor = Id("Heizung_Wf4_SensorDurchfluss1_Nr");
  struct Case {
    int32_t Slot;
    uint32_t Switch;
    uint32_t Flow;
  };
  for (const Case& C : {Case{16, 0, 1}, Case{17, 1, 0}, Case{0, 0, 0}, Case{-1, 0, 0}}) {
    Value_SetRawById(Sensor, C.Slot);
    EXPECT_EQ(Evaluate("Heizung_Wf4_SensorDurchfluss1_IstSchalter").Visible, C.Switch) << C.Slot;
    EXPECT_EQ(Evaluate("Heizung_Wf4_SensorDurchfluss1_IstVolumenstrom").Visible, C.Flow) << C.Slot;
  }
  Umgebung->Sensoren = Saved;
}

// The wizard asks a heating-circuit controller (the edition's flag) other
// questions than the other editions.
TEST_F(MenuContentTest, ProductCategoryFollowsTheEdition) {
  for (const auto& [Article, Heating] : {std::pair<int32_t, uint32_t>{10386247, 1}, {10386000, 0}}) {
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(Article);
    Edition_Detect();
    EXPECT_EQ(Evaluate("IsProductCategoryHeizkreisregler").Visible, Heating) << Article;
    EXPECT_EQ(Evaluate("IsNotProductCategoryHeizkreisregler").Visible, 1 - Heating) << Article;
  }
  Edition_ResetForTest();
}

TEST_F(MenuContentTest, ConditionIdsWithoutATestChangeNothing) {
  MenuItem Item{nullptr, 0, 0, 0, 0, nullptr};
  MenuLine Line{};
  Line.Visible = 1;
  EXPECT_EQ(Bedingung_PruefeSichtbarkeit(&Item, 0x8CF3, &Line), 0u);
  EXPECT_EQ(Bedingung_PruefeSichtbarkeit(&Item, 86, &Line), 0u);
  EXPECT_EQ(Bedingung_PruefeSichtbarkeit(&Item, ConditionId("Never"), &Line), 1u);
  Item.Condition = 0xFFFF;
  Line.Visible = 1;
  Bedingung_PruefeMenuZeile(&Item, &Line);
  EXPECT_EQ(Line.Visible, 1u);
}

// A line whose OK opens a page of its own carries the submenu marker: the
// jumps and the heat meter's bar chart.
TEST_F(MenuContentTest, EveryLineThatOpensAPageShowsTheSubmenuMarker) {
  const std::set<std::string> Openers = {"Menu_ActionCommand_ZeigeWmzGraph"};
  uint32_t Checked = 0;
  for (uint32_t Page = 0; Page < MenuPages_Count; ++Page) {
    const MenuDescriptor& D = MenuPages_Table[Page];
    for (uint32_t i = 1; i < D.ItemCount; ++i) {
      const char* Action = MenuAction_GetName(D.Items[i].Action);
      if (Action == nullptr) continue;
      const std::string Name = Action;
      if (Name.rfind("Menu_ActionMenuJump_", 0) != 0 && Openers.count(Name) == 0) continue;
      ++Checked;
      EXPECT_EQ(Evaluate(D.Items[i]).Style, MENU_STYLE_SUBMENU) << Menu_GetName(Page) << " item " << i;
    }
  }
  EXPECT_GT(Checked, 500u);
}

// The status link's edit page names each object's line by the object's own
// name: the 64 lines of optional functions, demands, circuits and meters
// carry no text of their own but their object's name value.
TEST_F(MenuContentTest, TheStatusLinksLinesAreNamedByTheirObjects) {
  const MenuDescriptor& D = MenuPages_Table[MENU_EditStatusMenuVerknuepfung];
  uint32_t Named = 0;
  for (uint32_t i = 1; i < D.ItemCount; ++i) {
    const MenuItem& Item = D.Items[i];
    if (Item.Label != nullptr) continue;
    ASSERT_NE(Item.LabelValueId, 0) << i;
    const char* Name = Value_GetName(Item.LabelValueId);
    ASSERT_NE(Name, nullptr) << i;
    EXPECT_TRUE(std::string(Name).size() > 5 && std::string(Name).substr(std::string(Name).size() - 5) == "_Name")
        << Name;
    ++Named;
  }
  EXPECT_EQ(Named, 16u + 16u + 2u + 16u + 7u + 7u);
}

TEST_F(MenuContentTest, EveryLabelFitsTheLineOrIsCutWithDots) {
  uint32_t Texts = 0;
  uint32_t Cut = 0;
  char Copy[128];
  std::set<const SprachText*> Seen;
  for (uint32_t Page = 0; Page < MenuPages_Count; ++Page) {
    const MenuDescriptor& D = MenuPages_Table[Page];
    for (uint32_t i = 0; i < D.ItemCount; ++i) {
      const SprachText* Label = D.Items[i].Label;
      // A line without a label shows only its value's text.
      if (Label == nullptr) {
        EXPECT_TRUE(D.Items[i].LabelValueId != 0 || D.Items[i].ValueId != 0) << Menu_GetName(Page) << " item " << i;
        continue;
      }
      if (!Seen.insert(Label).second) continue;
      for (int32_t Language = 0; Language < TEXT_LANGUAGE_COUNT; ++Language) {
        const char* Text = Label->Text[Language];
        ASSERT_NE(Text, nullptr);
        ++Texts;
        int32_t Width = Font_TextWidthUtf8(Text, &Font_Medium);
        if (Width <= 128) continue;
        ++Cut;
        int32_t Fitted = Font_FitTextUtf8(Text, &Font_Medium, 128, Copy, sizeof Copy);
        EXPECT_LE(Fitted, 128) << Text;
        EXPECT_NE(std::strstr(Copy, "..."), nullptr) << Text;
      }
    }
  }
  std::printf("menu labels: %u texts, %u wider than 128 pixels and cut with \"...\"\n", Texts, Cut);
  EXPECT_GT(Texts, 0u);
}

// Opens every jump line of the current page with OK, checks the page it
// names is entered with every line visible, walks on from there and comes
// back with the back action.
void WalkFrom(std::set<uint16_t>& Reached, uint32_t Depth) {
  const std::string Prefix = "Menu_ActionMenuJump_";
  uint16_t Here = Menu_GetCurrentMenuId();
  const MenuDescriptor* Page = Menu_GetDescriptor(Here);
  ASSERT_NE(Page, nullptr);
  EXPECT_EQ(MenuEngine.VisibleCount, std::min<uint32_t>(Page->ItemCount, MENU_LINE_CAPACITY)) << Menu_GetName(Here);
  for (uint32_t i = 0; i < Page->ItemCount && i < MENU_LINE_CAPACITY; ++i) {
    const MenuItem* Item = &Page->Items[i];
    const char* Name = MenuAction_GetName(Item->Action);
    if (Name == nullptr || std::string(Name).rfind(Prefix, 0) != 0) continue;
    int32_t Target = Menu_FindIdByName(Name + Prefix.size());
    if (Reached.count(static_cast<uint16_t>(Target)) != 0) continue;
    Reached.insert(static_cast<uint16_t>(Target));
    Menu_SelectLineByItem(Item);
    ASSERT_EQ(Menu_GetSelectedItem(), Item) << Name;
    Menu_ActivateLine();
    ASSERT_EQ(Menu_GetCurrentMenuId(), Target) << Name;
    ASSERT_LT(Depth, static_cast<uint32_t>(MENU_STACK_CAPACITY));
    WalkFrom(Reached, Depth + 1);
    Menu_ActionMenuBack(nullptr);
    ASSERT_EQ(Menu_GetCurrentMenuId(), Here) << "back from " << Name;
  }
}

TEST_F(MenuContentTest, WalkOfTheTreeAtTheHighestUserLevelOpensEveryPage) {
  Level = 4;
  std::set<uint16_t> Reached{MENU_Hauptmenu};
  Menu_EnterMenu(MENU_Hauptmenu);
  WalkFrom(Reached, 0);
  // The production test's page, which a key combination on the start screen opens.
  Reached.insert(MENU_Produktionstest_Ostrak);
  Menu_EnterMenu(MENU_Produktionstest_Ostrak);
  WalkFrom(Reached, 0);
  // The pages no line jumps to (screens, dialogs, editors) are entered directly.
  uint32_t Pages = 0;
  uint32_t Lines = 0;
  for (uint32_t Id = 0; Id < MenuPages_Count; ++Id) {
    const MenuDescriptor* D = Menu_GetDescriptor(static_cast<uint16_t>(Id));
    ASSERT_NE(D, nullptr) << Id;
    Menu_EnterMenu(static_cast<uint16_t>(Id));
    if (D->ItemCount == 0) {  // an id without a page: entered, and nothing to show
      EXPECT_EQ(MenuEngine.VisibleCount, 0u) << Id;
      continue;
    }
    ++Pages;
    ASSERT_EQ(Menu_GetCurrentMenuId(), Id);
    EXPECT_EQ(MenuEngine.VisibleCount, std::min<uint32_t>(D->ItemCount, MENU_LINE_CAPACITY)) << Menu_GetName(Id);
    for (uint32_t i = 0; i < D->ItemCount; ++i) {
      const MenuItem& Item = D->Items[i];
      EXPECT_EQ(Evaluate(Item).Visible, 1u) << Menu_GetName(Id) << " line " << i;
      if (Item.ValueId != 0) {
        EXPECT_NE(Value_FindDescriptor(Item.ValueId), nullptr);
      }
      if (Item.Action != nullptr) {
        EXPECT_NE(MenuAction_GetName(Item.Action), nullptr);
      }
      ++Lines;
    }
  }
  std::printf("walk: %zu pages reached from the main menu; %u pages, %u lines entered\n", Reached.size(), Pages,
              Lines);
  // Every page a line can jump to is reached from the main menu.
  for (uint32_t i = 0; i < MenuActions_Count; ++i) {
    std::string Name = MenuActions_Names[i];
    if (Name.rfind("Menu_ActionMenuJump_", 0) != 0) continue;
    int32_t Target = Menu_FindIdByName(Name.c_str() + std::strlen("Menu_ActionMenuJump_"));
    EXPECT_EQ(Reached.count(static_cast<uint16_t>(Target)), 1u) << Name;
  }
  EXPECT_GT(Pages, 600u);
}

}  // namespace

namespace {

// The relay choice lists its relays by device, each group folded under its
// heading: a folded group shows only its heading, and a device with nothing
// to offer shows nothing.
TEST_F(SelectionConditionTest, RelayChoiceFoldsItsGroupsUnderTheirHeadings) {
  Zcc_DefiniereRelais(Umgebung, 3, ZCC_GERAET_REGLER);
  Zcc_DefiniereRelais(Umgebung, 18, 2);
  Bedingung_SetzeAuswahl(ConditionSelection{3, 0, 0, 0, 0, 0, 0});
  auto Shows = [](ValueId LabelValue) {
    for (uint32_t i = 0; i < MenuEngine.VisibleCount; ++i) {
      if (MenuEngine.VisibleLines[i]->Item->LabelValueId == LabelValue) return true;
    }
    return false;
  };
  auto ShowsHeading = [](ValueId Fold) {
    for (uint32_t i = 0; i < MenuEngine.VisibleCount; ++i) {
      const MenuLine* L = MenuEngine.VisibleLines[i];
      if (L->Item->SecondValueId == Fold) return L->Kind == 0x8001u;
    }
    return false;
  };
  const ValueId Relay3 = Id("Relais_Regler_R3_Nr");
  const ValueId Relay18 = Id("Relais_Modul1_R3_Nr");
  Value_SetRawById(Id("Collapsible_RelaisAuswahl_Regler"), 1);
  Value_SetRawById(Id("Collapsible_RelaisAuswahl_Modul1"), 0);
  Menu_EnterMenu(MENU_RelaisAuswahl);
  EXPECT_TRUE(Shows(Relay3));
  EXPECT_FALSE(Shows(Id("Relais_Regler_R4_Nr"))) << "not fitted";
  EXPECT_TRUE(ShowsHeading(Id("Collapsible_RelaisAuswahl_Modul1")));
  EXPECT_FALSE(Shows(Relay18)) << "its group is folded";
  EXPECT_FALSE(ShowsHeading(Id("Collapsible_RelaisAuswahl_Modul2"))) << "nothing to offer";
  Value_SetRawById(Id("Collapsible_RelaisAuswahl_Regler"), 0);
  Value_SetRawById(Id("Collapsible_RelaisAuswahl_Modul1"), 1);
  Menu_EnterMenu(MENU_RelaisAuswahl);
  EXPECT_FALSE(Shows(Relay3));
  EXPECT_TRUE(Shows(Relay18));
  // The "-" line comes first and chooses no relay.
  ASSERT_GT(MenuEngine.VisibleCount, 1u);
  EXPECT_EQ(MenuEngine.VisibleLines[1]->Item->SecondValueId, 0);
  EXPECT_NE(MenuEngine.VisibleLines[1]->Item->Action, nullptr);
}

}  // namespace
