// The running controller with the hooks the application installs: the value
// ranges that follow the configured plant (collector fields, stores), the
// preset numbers a device offers, and a preset chosen through the keys.
#include <gtest/gtest.h>

#include <vector>

#include "app/host_values.h"
#include "app/remote_access.h"
#include "app/ui_threaded_fixture.h"
#include "bus/bus_link_spy.h"
#include "bus/bus_task.h"
#include "presets/scheme_presets.h"
#include "ui/menu/menu_edit.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/fonts.h"
#include "ui/graphics/font.h"
#include "values/text_line.h"
#include "values/texts.h"

namespace {

using namespace uitest;

class PlantRangesTest : public ThreadedUiTest {
 protected:
  // The plant of a system number, set as the menus set it, and handed to
  // the user interface's copy.
  static void Plant(int32_t SystemId) {
    ASSERT_EQ(Controller_SetValueChecked(Id_Solar_SystemId, SystemId), 0) << SystemId;
    Run(3000);
  }
  // Enters the four digits of a preset number in the scheme editor, from 0000.
  static void EnterScheme(int32_t Number) {
    ASSERT_TRUE(Select("Grundeinstellungen"));
    Tap(Ok);
    ASSERT_TRUE(Select("Schema"));
    Tap(Ok);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SCHEMA);
    for (int32_t Weight = 1000; Weight >= 1; Weight /= 10) {
      for (int32_t K = 0; K < Number / Weight % 10; ++K) Tap(Up);
      Tap(Ok);
    }
  }
  static ValueInfo Described(ValueId Id) {
    ValueInfo Info{};
    Value_GetInfoById(Id, 0, &Info);
    return Info;
  }
};

// Values of the numbered families, which have no id constant.
ValueId Named(const char* Name) { return Value_FindIdByName(Name); }

constexpr int32_t SolarArticle = 10386000;    // the standard presets 1..27
constexpr int32_t VariantArticle = 10386247;  // variant presets, not 10 and 11

struct PlantCase {
  int32_t SystemId;
  int32_t Fields;  // collector fields of the system
  int32_t Stores;
};

// With the plant of the scheme, through the installed value hooks: the rise
// function's collector field offers 0..fields, a store's priority rank
// 1..stores, the masks the bits of the fields and stores there are; the
// checked write (the path of --set and the remote procedures) refuses a
// number past them and names the limit.
TEST_F(PlantRangesTest, TheRangesFollowTheConfiguredPlant) {
  StartArticle(SolarArticle);
  const std::vector<PlantCase> Cases = {{1, 0, 0}, {10101, 1, 1}, {10201, 1, 2}, {20201, 2, 2}, {10303, 1, 3}};
  for (const PlantCase& C : Cases) {
    SCOPED_TRACE(C.SystemId);
    Plant(C.SystemId);
    ValueInfo Field = Described(Named("Solar_Wf1_Anstiegsfunktion_KollektorNr"));
    EXPECT_EQ(Field.Min, 0);
    EXPECT_EQ(Field.Max, C.Fields);
    // A range of one number leaves nothing to set.
    const int32_t Above = C.Fields == 0 ? HOST_SET_CONSTANT : HOST_SET_ABOVE;
    EXPECT_EQ(Controller_CheckValue(Named("Solar_Wf1_Anstiegsfunktion_KollektorNr"), C.Fields),
              C.Fields == 0 ? HOST_SET_CONSTANT : 0);
    EXPECT_EQ(Controller_CheckValue(Named("Solar_Wf1_Anstiegsfunktion_KollektorNr"), C.Fields + 1), Above);
    EXPECT_EQ(Described(Named("Solar_Wf1_Ueberwaerme_KollektorMaske")).Max, (1 << C.Fields) - 1);
    EXPECT_EQ(Described(Id_Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske).Max, (1 << C.Stores) - 1);
    if (C.Stores == 0) continue;
    ValueInfo Rank = Described(Named("Solar_Sp1_Vorrang"));
    EXPECT_EQ(Rank.Min, 1);
    EXPECT_EQ(Rank.Max, C.Stores);
    EXPECT_EQ(Controller_CheckValue(Named("Solar_Sp1_Vorrang"), C.Stores + 1),
              C.Stores == 1 ? HOST_SET_CONSTANT : HOST_SET_ABOVE);
    EXPECT_EQ(Described(Id_Solar_Wf1_Bereitschaft_Vorrang1).Max, C.Stores);
  }
}

// The solar functions' collector maxima stop 10 K below the emergency
// temperature of a field whose emergency shut-down is on (130.0 degC here).
TEST_F(PlantRangesTest, TheCollectorMaximaStayBelowTheEmergencyTemperature) {
  StartArticle(SolarArticle);
  Plant(10101);
  ASSERT_EQ(Controller_SetValueChecked(Named("Solar_Kol1_Onot"), 1), 0);
  ASSERT_EQ(Controller_SetValueChecked(Named("Solar_Kol1_Tnot"), 1300), 0);
  Run(2000);
  for (ValueId Id : {Named("Solar_Wf1_Ueberwaerme_TKolMax_C"), Id_Solar_Wf1_Bereitschaft_TKolMax_C,
                     Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C}) {
    SCOPED_TRACE(Id);
    EXPECT_EQ(Described(Id).Max, 1200);
    EXPECT_EQ(Controller_CheckValue(Id, 1200), 0);
    EXPECT_EQ(Controller_CheckValue(Id, 1300), HOST_SET_ABOVE);
  }
  EXPECT_EQ(Described(Named("Solar_Wf1_Ueberwaerme_TKolMax_F")).Max, 2660 - 180);
}

// The emergency temperature stays 10 K above the standby function's
// collector maximum while it cools the collectors, and above an excess-heat
// function's, in both units, on the checked path (--set, the remote
// procedures) as in the description the editors read.
TEST_F(PlantRangesTest, TheEmergencyTemperatureStaysAboveTheSolarFunctions) {
  StartArticle(SolarArticle);
  // The functions as a chosen new function leaves its slot: class and
  // instance; the plant's set-up makes them block objects.
  Value_SetRawById(Value_IdOf(1, Solar_WfWert::Type), 8);
  Value_SetRawById(Value_IdOf(1, Solar_WfWert::Nr), 1);
  Value_SetRawById(Id_Solar_Wf1_Bereitschaft_Variante, 2);
  Value_SetRawById(Id_Solar_Wf1_Bereitschaft_TKolMax_C, 900);
  Value_SetRawById(Id_Solar_Wf1_Bereitschaft_TKolMax_F, 1940);
  Plant(20302);
  const struct {
    ValueId Value;
    int32_t Minimum;
  } Standby[] = {{Named("Solar_Kol1_Tnot_C"), 1000}, {Named("Solar_Kol2_Tnot_F"), 2120}};
  for (const auto& C : Standby) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(Described(C.Value).Min, C.Minimum);
    EXPECT_EQ(Controller_CheckValue(C.Value, C.Minimum), 0);
    EXPECT_EQ(Controller_CheckValue(C.Value, C.Minimum - (C.Minimum == 1000 ? 50 : 20)), HOST_SET_BELOW);
  }
  // Through the unit alias the current unit's copy is bound.
  EXPECT_EQ(Controller_SetValueChecked(Named("Solar_Kol1_Tnot"), 950), HOST_SET_BELOW);

  Value_SetRawById(Value_IdOf(4, Solar_WfWert::Type), 12);
  Value_SetRawById(Value_IdOf(4, Solar_WfWert::Nr), 1);
  Value_SetRawById(Value_IdOf(4, Solar_WfWert::Ueberwaerme_TKolMax_C), 1250);
  Value_SetRawById(Value_IdOf(4, Solar_WfWert::Ueberwaerme_TKolMax_F), 2570);
  Plant(20301);
  EXPECT_EQ(Described(Named("Solar_Kol1_Tnot_C")).Min, 1350);
  EXPECT_EQ(Described(Named("Solar_Kol1_Tnot_F")).Min, 2750);
  EXPECT_EQ(Controller_CheckValue(Named("Solar_Kol1_Tnot_C"), 1340), HOST_SET_BELOW);
}

// A peer's write on the device bus (0x0200) is refused where the checked
// write refuses it: on plant 2-3-2 (three stores, two collector fields) a
// store rank of 4 and collector field 3; the value stays and the answer
// (0x0100) shows it. Within the plant's range the write is taken.
TEST_F(PlantRangesTest, ABusWriteOutsideThePlantsRangeIsRefused) {
  StartArticle(SolarArticle);
  Plant(20302);
  const ValueId Rank = Id_Solar_Wf1_Bereitschaft_Vorrang1;          // 4555
  const ValueId Field = Named("Solar_Wf1_Anstiegsfunktion_KollektorNr");  // 4634
  Value_SetRawById(Rank, 2);
  Value_SetRawById(Field, 1);
  constexpr uint16_t Peer = 0x0010;
  const uint16_t Own = BusTask.EigeneAdresse;
  // The answer the controller sends on the bus to a write of the value.
  auto Write = [Own](ValueId Id, uint32_t Value) {
    BusLink Link = bustest::NewLink();
    bustest::Sent.clear();
    BusProto_SendPacket20(&bustest::Ops, &Link, Own, Peer, 0x0200, Id, Value);
    static std::vector<uint8_t> Packet;
    Packet = bustest::Sent;
    fakehost::components::ClearUartSent();
    fakehost::threaded::At(fakehost::Now() + 1000, [] {
      for (uint8_t Byte : Packet) Controller_RouteUartByte(0, Byte);
    });
    Run(500);
    BusLink Listener = bustest::NewLink();
    bustest::Calls.clear();
    bustest::Feed(Listener, fakehost::components::UartSent(0));
    // The answers to this write, whatever else the bus sends meanwhile.
    std::string Head = bustest::Packet20(Peer, Own, 0x0100, Id, 0);
    Head.resize(Head.size() - 8);
    std::vector<std::string> Answers;
    for (const std::string& Call : bustest::Calls) {
      if (Call.rfind(Head, 0) == 0) Answers.push_back(Call);
    }
    return Answers;
  };
  const struct {
    ValueId Id;
    uint32_t Value;
    int32_t Kept;
  } Cases[] = {{Rank, 4, 2}, {Rank, 3, 3}, {Field, 3, 1}, {Field, 2, 2}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Id << " = " << C.Value);
    EXPECT_EQ(Write(C.Id, C.Value),
              std::vector<std::string>{bustest::Packet20(Peer, Own, 0x0100, C.Id, static_cast<uint32_t>(C.Kept))});
    EXPECT_EQ(Value_GetById(C.Id), C.Kept);
    EXPECT_EQ(Controller_CheckValue(C.Id, static_cast<int32_t>(C.Value)),
              C.Kept == static_cast<int32_t>(C.Value) ? 0 : HOST_SET_ABOVE);
  }
}

// Schema takes only the presets of the device: refused on the checked path
// (--set, the remote procedures) with its own status and nothing written;
// 0, the defaults alone, always.
void ExpectPresetNumbers(int32_t Article) {
  const int32_t Before = Value_GetById(Id_Schema);
  EXPECT_EQ(Controller_SetValueChecked(Id_Schema, 9999), HOST_SET_NO_PRESET);
  EXPECT_EQ(Value_GetById(Id_Schema), Before);
  const bool Variant = Article == VariantArticle;
  const std::vector<std::pair<int32_t, bool>> Numbers = {{0, true},  {9, true},        {10, !Variant}, {11, !Variant},
                                                         {21, true}, {27, !Variant},   {28, false},    {100, false}};
  for (const auto& [Number, Offered] : Numbers) {
    EXPECT_EQ(Controller_CheckValue(Id_Schema, Number), Offered ? 0 : HOST_SET_NO_PRESET) << Number;
  }
}

TEST_F(PlantRangesTest, SchemaTakesOnlyTheStandardPresets) {
  StartArticle(SolarArticle);
  ExpectPresetNumbers(SolarArticle);
}

TEST_F(PlantRangesTest, SchemaTakesOnlyTheVariantPresetsOfTheArticle) {
  StartArticle(VariantArticle);
  ExpectPresetNumbers(VariantArticle);
}

// A preset chosen by keys at user level 2 (operator code 8194) with the
// English menus: the preset is written, the user stays at level 2 with the
// code's time-out running from the choice, the menus stay English, and the
// settings are saved.
TEST_F(PlantRangesTest, APresetChosenByKeysKeepsTheLevelAndTheLanguageAndIsSaved) {
  StartArticle(SolarArticle);
  Value_SetById(Id_Language, 1);
  Value_SetById(Id_Bedienercode, 8194);
  int16_t Code = 8194;
  Anzeige_PruefeBedienercode(&Code);
  ASSERT_EQ(Anzeige_GetBenutzerstufe(), 2);
  Run(6000);  // the settings saved so far
  const std::vector<uint8_t> Stored[2] = {fakehost::components::StorageArea(0),
                                          fakehost::components::StorageArea(1)};
  EnterScheme(12);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Tap(Ok);
  Run(6000);
  EXPECT_EQ(Value_GetById(Id_Schema), 12);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 8194);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 2);
  EXPECT_EQ(Value_GetById(Id_Language), 1);
  EXPECT_EQ(Menu_GetLanguage(), 1);
  EXPECT_TRUE(fakehost::components::StorageArea(0) != Stored[0] || fakehost::components::StorageArea(1) != Stored[1]);
  // The code's time-out runs (on a commissioned controller, which the
  // standard preset leaves to the wizard): 1800 ticks without a key end the
  // level.
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
  IdleTicks(1805);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
}

// A preset set by the checked write (--set, the remote procedures) takes the
// level from the operator code kept and restarts its time-out: 1700 idle
// ticks before the choice and 150 after it leave the level; a level the code
// does not give (2 by the wizard, code 9843 of level 1) becomes the code's.
TEST_F(PlantRangesTest, APresetRestartsTheCodesTimeOutAndTakesItsLevel) {
  StartArticle(SolarArticle);
  Value_SetById(Id_Bedienercode, 8194);
  int16_t Code = 8194;
  Anzeige_PruefeBedienercode(&Code);
  IdleTicks(1700);
  ASSERT_EQ(Anzeige_GetBenutzerstufe(), 2);
  ASSERT_EQ(Controller_SetValueChecked(Id_Schema, 12), 0);
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 1);
  IdleTicks(150);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 2);
  IdleTicks(1700);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);

  Value_SetById(Id_Bedienercode, 9843);
  Anzeige_SetBenutzerstufe(2);
  ASSERT_EQ(Controller_SetValueChecked(Id_Schema, 13), 0);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 1);
  EXPECT_EQ(Value_GetById(Id_Bedienercode), 9843);
}

// The scheme editor does not take a number the device has no preset for: it
// says so with the number, nothing is asked or written, and the next key
// starts the entry again at the first digit; a number with a preset goes on
// to the question.
TEST_F(PlantRangesTest, TheSchemeEditorTellsOfANumberWithoutPreset) {
  StartArticle(VariantArticle);
  Anzeige_SetBenutzerstufe(2);
  const int32_t Before = Value_GetById(Id_Schema);
  EnterScheme(1000);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SCHEMA);
  EXPECT_EQ(Screen(), "Schema|Kein Schema mit|dieser Nummer|1000|");
  EXPECT_EQ(Value_GetById(Id_Schema), Before);
  // Any key puts the message away; the digits stay, the first is edited.
  Tap(Up);
  EXPECT_EQ(MenuEdit.Candidate, 1000);
  EXPECT_EQ(MenuEdit_Field, 0);
  EXPECT_EQ(Screen(), "Schema|1000|");
  // Down to 0000, then 0011 (no preset on this article), in English.
  Value_SetById(Id_Language, 1);
  Tap(Down);
  Tap(Ok);
  Tap(Ok);
  Tap(Up);
  Tap(Ok);
  Tap(Up);
  Tap(Ok);
  EXPECT_EQ(Screen(), "Scheme|No scheme with|this number|0011|");
  Tap(Back);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_SCHEMA);
  // 0009 has a preset: the question follows.
  Tap(Ok);
  Tap(Ok);
  Tap(Down);
  Tap(Ok);
  for (int i = 0; i < 8; ++i) Tap(Up);
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  EXPECT_EQ(Value_GetById(Id_Schema), Before);
  // Both lines of the message fit beside the left margin in every language.
  for (const SprachText* Line : {&Txt_M_KeinSchema_Zeile1, &Txt_M_KeinSchema_Zeile2}) {
    for (int32_t Language = 0; Language < TEXT_LANGUAGE_COUNT; ++Language) {
      EXPECT_LE(Font_TextWidthUtf8(Line->Text[Language], &Font_Medium), 128 - 10) << Line->Text[Language];
    }
  }
}

}  // namespace
