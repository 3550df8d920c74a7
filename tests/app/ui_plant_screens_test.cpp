// The plant's screens of the generated menus through the buttons of the
// threaded fake host, with what each frame draws checked: the measured
// values, the system picture, the selection pages and the actuator
// assignment, the progress and anti-blocking pages, the bar chart, and the
// walk of adding, confirming and deleting an optional function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ui_threaded_fixture.h"
#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "rpc/rpc_glue.h"
#include "ui/fonts.h"
#include "ui/graphics/font.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "values/object_maps.h"
#include "values/text_line.h"

namespace {

using namespace uitest;

class UiPlantTest : public ThreadedUiTest {
 protected:
  void SetUp() override {
    // A controller of the solar editions (the fake host's default article is
    // a heating-circuit controller, which has no solar system).
    StartArticle(10386000);
  }
  // Opens a status page by its line on the status page, from the main menu.
  static void OpenStatus(const char* Label) {
    Tap(Up);  // the backlight may have gone off: a first key only wakes it
    for (int i = 0; i < 8 && Menu_GetCurrentMenuId() != MENU_Hauptmenu; ++i) Tap(Back);
    ASSERT_TRUE(Select("Status"));
    Tap(Ok);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS);
    ASSERT_TRUE(Select(Label)) << Label;
    Tap(Ok);
  }
};

// The measured values list every input and output of the working copy's
// slot registry, each with the functions linked to it; OK opens the
// entry's detail page, written for sensor 1 and moved to the chosen sensor.
TEST_F(UiPlantTest, TheMeasuredValuesListTheInputsAndOutputsWithTheirFunctions) {
  Value_SetById(Id_Solar_SystemId, 10101);
  fakehost::components::SetInput(0, 32, 1385000);  // S1 at 99.9 degC
  Run(3000);
  OpenStatus("Messwerte");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_BALANCE);
  std::string Frame = Screen();
  std::vector<MenuDrawCall> Log = Calls();
  EXPECT_NE(Frame.find("99.9"), std::string::npos) << Frame;
  const MenuDrawCall* Name = CallOf(Log, "Sensor S1");
  ASSERT_NE(Name, nullptr) << Frame;
  EXPECT_EQ(Name->Y, 16);
  // The collector's sensor: its function, no object name, so at y 41.
  const MenuDrawCall* Function = CallOf(Log, "Kollektor");
  ASSERT_NE(Function, nullptr) << Frame;
  EXPECT_EQ(Function->Y, 41);
  EXPECT_EQ(Function->TextFont, &Font_Small);
  EXPECT_EQ(BitmapsOf(Log, &Bmp_LinkLeft) + BitmapsOf(Log, &Bmp_LinkRight), 0) << "one link, no arrows";
  Tap(Right);  // no further link: the index stays
  EXPECT_NE(Screen().find("Kollektor"), std::string::npos);
  // An unused sensor: "Ohne Funktion".
  Tap(Down);
  Tap(Down);
  Frame = Screen();
  EXPECT_NE(Frame.find("Sensor S3|Ohne Funktion|"), std::string::npos) << Frame;
  // The list: sensors by capability, relays and outputs that exist, and the
  // operating time last.
  const uint32_t Entries = MenuEngine.VisibleCount;
  for (uint32_t i = 0; i < Entries; ++i) Tap(Down);
  EXPECT_NE(Screen().find("Betrieb"), std::string::npos);
  for (uint32_t i = 0; i < Entries && Screen().find("Relais R1") == std::string::npos; ++i) Tap(Up);
  EXPECT_NE(Screen().find("Prim"), std::string::npos) << "the solar pump's relay";
  // OK on a relay: its operating time; resetting it asks first.
  Value_SetRawById(Value_IdOf(1, RelaisWert::Betriebssekunden), 7200);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Status_MessBilanzwerte_Relais);
  ASSERT_TRUE(Select("Betrieb"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Tap(Up);
  Tap(Ok);
  EXPECT_EQ(Value_GetById(Value_IdOf(1, RelaisWert::Betriebssekunden)), 0);
  // The detail page of sensor 5 shows sensor 5's values; its minimum resets
  // to 9999.
  Tap(Back);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_BALANCE);
  for (uint32_t i = 0; i < Entries && Screen().find("Sensor S5|") == std::string::npos; ++i) Tap(Up);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Status_MessBilanzwerte_Sensor);
  ASSERT_TRUE(Select("Minimum"));
  EXPECT_EQ(Menu_GetSelectedItem()->ValueId, Value_IdOf(5, SensorWert::MinimumWert));
  Tap(Ok);
  Tap(Up);
  Tap(Ok);
  EXPECT_EQ(Value_GetById(Value_IdOf(5, SensorWert::MinimumWert)), 9999);
}

// A reference code from outside that names nothing gives an empty line and
// an error, never a stop.
TEST_F(UiPlantTest, AVirtualLineOfACodeThatNamesNothingIsEmpty) {
  for (uint32_t Code : {0u, 5u, 0xFFu, (3u << 16) | (1u << 8) | 1u, (1u << 16) | (79u << 8) | 1u, (47u << 8) | 2u,
                        (5u << 8) | 3u, (2u << 8) | 4u, (1u << 16) | (1u << 8) | 4u}) {
    MenuItem Item{};
    MenuLine Line{};
    EXPECT_LT(Anzeige_ErzeugeVirtuelleZeile(Code, &Item, &Line), 0) << Code;
    EXPECT_EQ(Item.Label, nullptr) << Code;
    EXPECT_EQ(Item.ValueId, 0) << Code;
    int32_t Index = 3;
    EXPECT_EQ(Anzeige_BlaettereVerbindung(Code, 1, &Index), 1u);
    EXPECT_EQ(Index, 0);
  }
  // The remote interface describes the overview's lines by their virtual
  // items, the title by its own.
  OpenStatus("Messwerte");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_BALANCE);
  uint32_t Code = 0;
  MenuItem Remote{};
  MenuLine Record{};
  ASSERT_EQ(ZorvoVossaRpc_App_LookUpLine(nullptr, MenuEngine.VisibleLines[1], &Code, &Remote, &Record), 0);
  EXPECT_EQ(Remote.ValueId, Value_IdOf(1, SensorWert::Wert));
  EXPECT_EQ(Record.Item, &Remote);
  ASSERT_EQ(ZorvoVossaRpc_App_LookUpLine(nullptr, MenuEngine.VisibleLines[0], &Code, &Remote, &Record), 0);
  EXPECT_EQ(Remote.Label, MenuEngine.VisibleLines[0]->Item->Label);
  MenuItem Item{};
  MenuLine Line{};
  ASSERT_EQ(Anzeige_ErzeugeVirtuelleZeile((4u << 16) | (16u << 8) | 1u, &Item, &Line), ZVM_OK);
  EXPECT_EQ(Item.LabelValueId, Value_IdOf(16, SensorWert::Nr));
  EXPECT_EQ(Item.ValueId, Value_IdOf(16, SensorVolumenstromWert::Wert));
  ASSERT_EQ(Anzeige_ErzeugeVirtuelleZeile(260, &Item, &Line), ZVM_OK);
  EXPECT_EQ(Item.ValueId, Id_Betriebssekunden);
  EXPECT_EQ(Item.Action, nullptr);
}

// The system picture: the store with its three temperatures, the collector
// with its temperature, the solar pump that blinks while it runs, and the
// corner's error symbol; no second picture without heating.
TEST_F(UiPlantTest, TheSystemPictureShowsThePlantAndItsPumpBlinks) {
  Value_SetById(Id_Solar_SystemId, 10101);
  fakehost::components::SetInput(0, 32, 1385000);
  Value_SetRawById(Value_IdOf(1, RelaisWert::Handbetrieb), 4);  // the solar pump on by hand
  Run(3000);
  Anzeige_SetBenutzerstufe(3);
  OpenStatus("Info");
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_INFO);
  EXPECT_EQ(MenuEngine.VisibleCount, 2u) << "no second picture without heating";
  Screen();
  std::vector<MenuDrawCall> Log = Calls();
  const int32_t Frames = BitmapsOf(Log, &Bmp_SystemCollector);
  ASSERT_GE(Frames, 1);
  EXPECT_EQ(BitmapsOf(Log, &Bmp_SystemStore), Frames);
  EXPECT_EQ(BitmapsOf(Log, &Bmp_SystemPumpHousing), Frames);
  EXPECT_EQ(BitmapsOf(Log, &Bmp_SystemWarning), Frames) << "the open sensors are errors";
  const MenuDrawCall* S1 = CallOf(Log, "S1");
  ASSERT_NE(S1, nullptr);
  EXPECT_EQ(S1->X, 70);
  EXPECT_EQ(S1->Y, 0);
  const MenuDrawCall* Collector = CallOf(Log, "99");
  ASSERT_NE(Collector, nullptr);
  EXPECT_EQ(Collector->Y, 8);
  EXPECT_EQ(Collector->X + Font_TextWidthUtf8("99", &Font_Small), 65) << "right-aligned to x 65";
  EXPECT_NE(CallOf(Log, "--"), nullptr) << "an open store sensor";
  // Over some ticks the running pump's wheel shows in some frames only.
  MenuDraw_StartLogForTest();
  Run(4000);
  Log = Calls();
  const int32_t Pumps = BitmapsOf(Log, &Bmp_SystemPumpHousing);
  const int32_t Wheels = BitmapsOf(Log, &Bmp_SystemPumpWheel);
  EXPECT_GE(Pumps, 3);
  EXPECT_GT(Wheels, 0);
  EXPECT_LT(Wheels, Pumps);
  // Stopped, it shows in every frame.
  Value_SetRawById(Value_IdOf(1, RelaisWert::Handbetrieb), 0);
  Run(2000);
  MenuDraw_StartLogForTest();
  Run(3000);
  Log = Calls();
  EXPECT_EQ(BitmapsOf(Log, &Bmp_SystemPumpWheel), BitmapsOf(Log, &Bmp_SystemPumpHousing));
  IdleTicks(12);
  EXPECT_EQ(MenuEngine.SelectedLine, 1) << "one picture: the page stays on it";
}

TEST_F(UiPlantTest, TemperatureTextsKeepToTheirLimits) {
  const ValueId Id = 4075;  // Solar_Kol1_Tnot_C, a plain 16-bit temperature
  struct Case {
    int32_t Value;
    int32_t Low, High;
    const char* Text;
  } Cases[] = {{8888, 0, 99, "--"}, {-8888, 0, 99, "--"}, {1234, 0, 99, "99"},
               {-55, 0, 99, "0"},   {-55, -40, 260, "-5"}, {456, -40, 260, "45"}};
  for (const Case& C : Cases) {
    Value_SetRawById(Id, C.Value);
    TextLine[0] = 0;
    Anzeige_TemperaturText(Id, C.Low, C.High);
    std::string Text;
    for (const uint16_t* c = TextLine; *c != 0; ++c) Text += static_cast<char>(*c);
    EXPECT_EQ(Text, C.Text) << C.Value;
  }
}

// The bars of the heat-quantity chart: the difference of two readings, -1
// while one is missing, counting on over 10^9 Wh.
TEST_F(UiPlantTest, TheHistoryGivesTheBarsOfTheChart) {
  const int32_t Readings[8] = {9000, 8000, 7000, 5000, 999999000, -1, -1, -1};  // newest first
  constexpr WmzWert History[] = {WmzWert::Verlauf0_Wh, WmzWert::Verlauf1_Wh, WmzWert::Verlauf2_Wh,
                                 WmzWert::Verlauf3_Wh, WmzWert::Verlauf4_Wh, WmzWert::Verlauf5_Wh,
                                 WmzWert::Verlauf6_Wh, WmzWert::Verlauf7_Wh};
  for (int i = 0; i < 8; ++i) Value_SetRawById(Value_IdOf(2, History[i]), Readings[i]);
  const int32_t Expected[7] = {-1, -1, -1, 6000, 2000, 1000, 1000};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Wmz_VerlaufDifferenz(2, i), Expected[i]) << i;
  EXPECT_EQ(Wmz_VerlaufDifferenz(2, 7), 0);
  EXPECT_EQ(Wmz_VerlaufDifferenz(8, 0), 0);
}

// A user adds an optional function from the menus, chooses its sensor from
// the sensor list and its relay on the actuator page, is warned of the
// sensors still unset, confirms it, finds it running in the control pass,
// and deletes it again.
TEST_F(UiPlantTest, AFunctionIsAddedSetUpConfirmedAndDeletedFromTheMenus) {
  Value_SetById(Id_Solar_SystemId, 10101);
  Run(3000);
  Tap(Up);
  Anzeige_SetBenutzerstufe(3);
  for (const char* Line : {"Heizung", "Wahlfunktionen", "Neue", "Zirkulation"}) {
    ASSERT_TRUE(Select(Line)) << Line;
    Tap(Ok);
  }
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Wf1_Zirkulation);
  const uint16_t Function = static_cast<uint16_t>(Value_GetMember(1, Heizung_WfWert::Name));
  ASSERT_NE(Function, 0);
  EXPECT_NE(Value_GetMember(1, Heizung_WfWert::NeueFunktion), 0);

  // The sensor: the list opens folded with "-" chosen; the controller's
  // group opens by its heading.
  const ValueId Sensor1 = Value_IdOf(1, Heizung_WfWert::Sensor1_Nr);
  ASSERT_TRUE(Select("Sensor 1"));
  ASSERT_EQ(Menu_GetSelectedItem()->ValueId, Sensor1);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_SensorAuswahl);
  std::string Frame = Screen();
  EXPECT_EQ(MenuEngine.SelectedLine, 1);
  EXPECT_EQ(Frame.find("Sensor S1"), std::string::npos) << Frame;
  ASSERT_TRUE(Select("Regler"));
  Tap(Ok);
  Tap(Down);
  Frame = Screen();
  EXPECT_NE(Frame.find("Sensor S1"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("S1 S1"), std::string::npos) << Frame;
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Wf1_Zirkulation);
  EXPECT_EQ(Value_GetById(Sensor1), 1);

  // The relay: the actuator page of the function's first relay, then the
  // relay list with the controller's group open and the relay chosen.
  const ValueId Relay1 = Value_IdOf(1, Heizung_WfWert::Relais1_Nr);
  const int32_t Slot = Value_GetById(Relay1);
  ASSERT_GE(Slot, 1);
  const int32_t Before = Value_GetMember(Slot, AktorWert::RelaisNr);
  ASSERT_TRUE(Select("Relais 1"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_ACTUATOR);
  Frame = Screen();
  EXPECT_NE(Frame.find("Relais nutzen"), std::string::npos) << Frame;
  EXPECT_EQ(Value_GetById(Id_AktorAuswahl_RelaisNr), Before);
  ASSERT_TRUE(Select("Relais w"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_RelaisAuswahl);
  EXPECT_EQ(Menu_GetSelectedItem()->SecondValueId, Value_IdOf(Before, RelaisWert::Nr));
  Tap(Down);
  const int32_t Chosen = Aktoren_GetRelaisNrVonWertId(Menu_GetSelectedItem()->SecondValueId);
  ASSERT_NE(Chosen, Before);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_ACTUATOR);
  EXPECT_EQ(Value_GetById(Id_AktorAuswahl_RelaisNr), Chosen);
  EXPECT_EQ(Value_GetMember(Slot, AktorWert::RelaisNr), Chosen) << "written back to the actuator";
  Tap(Back);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Wf1_Zirkulation);
  EXPECT_EQ(Value_GetById(Relay1), Slot) << "a slot with a relay stays";

  // Saving: an unset sensor that the chosen variant uses is named, with the
  // function it serves; the switch input the variant does not use is not.
  Value_SetRawById(Sensor1, 0);
  ASSERT_TRUE(Select("Speichern"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WarnungNichtKonfigurierteSensorRef);
  Frame = Screen();
  EXPECT_NE(Frame.find("Sensor fehlt:"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("Frei"), std::string::npos) << Frame;
  EXPECT_NE(Value_GetById(Id_WarnungNichtKonfigurierteSensorRef_SensorFunktion), 0);
  EXPECT_EQ(Value_GetById(Id_WarnungNichtKonfigurierteSensorRef_SensorFunktion),
            Value_GetById(static_cast<ValueId>(Sensor1 + 1)));
  ASSERT_TRUE(Select("Ignorieren"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Tap(Ok);  // yes is preset
  EXPECT_NE(Menu_GetCurrentMenuId(), MENU_Heizung_Wf1_Zirkulation);
  EXPECT_EQ(Value_GetMember(1, Heizung_WfWert::NeueFunktion), 0);
  EXPECT_EQ(Value_GetMember(1, Heizung_WfWert::Name), Function);

  // The controller runs it.
  Run(3000);
  ZccBlockReferenz R{};
  EXPECT_EQ(Zcc_GetBlockObjektReferenz(Aktoren_GetUmgebung(), 5, 1, &R), 1);

  // Deleted from its page: asked first, then gone with its pages left.
  for (int i = 0; i < 6 && Menu_GetCurrentMenuId() != MENU_Heizung_Wahlfunktionen; ++i) Tap(Back);
  ASSERT_TRUE(Select("Zirkulation"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Wf1_Zirkulation);
  ASSERT_TRUE(Select("L"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Tap(Up);
  Tap(Ok);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Wahlfunktionen);
  EXPECT_EQ(Value_GetMember(1, Heizung_WfWert::Name), 0);
  Run(3000);
  EXPECT_EQ(Zcc_GetBlockObjektReferenz(Aktoren_GetUmgebung(), 5, 1, &R), 0);
}

// The progress page of a memory-card transfer: back does nothing while the
// card works; once done, the result shows and back leaves.
TEST_F(UiPlantTest, TheProgressPageWaitsForTheCard) {
  Tap(Up);
  for (int i = 0; i < 8 && Menu_GetCurrentMenuId() != MENU_Hauptmenu; ++i) Tap(Back);
  ASSERT_TRUE(Select("SD"));
  Tap(Ok);
  Value_SetRawById(Id_SDKarte_Status_KarteVorhanden, 1);
  Value_SetRawById(Id_SDKarte_Status_KarteSchreibgeschuetzt, 0);
  Tap(Down);  // the lines follow the card's state
  ASSERT_TRUE(Select("Einstellungen s"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ModalProgress);
  Value_SetRawById(Id_ModalProgress_Phase, 0);
  Value_SetRawById(Id_ModalProgress_Progress, 40);
  Tap(Back);
  if (Value_GetById(Id_ModalProgress_Phase) == 0) {
    EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ModalProgress);
  }
  Value_SetRawById(Id_ModalProgress_Phase, 0);
  std::string Frame = Screen();
  std::vector<MenuDrawCall> Log = Calls();
  EXPECT_EQ(Frame.find("Ergebnis"), std::string::npos) << Frame;
  Value_SetRawById(Id_ModalProgress_Phase, 2);
  Frame = Screen();
  Log = Calls();
  const MenuDrawCall* Result = CallOf(Log, "Ergebnis:");
  ASSERT_NE(Result, nullptr) << Frame;
  EXPECT_EQ(Result->Y, 48);
  EXPECT_NE(Frame.find("Einstellungen s"), std::string::npos) << "the title is the line that started it";
  Tap(Back);
  EXPECT_NE(Menu_GetCurrentMenuId(), MENU_ModalProgress);
}

// The anti-blocking run's page: centred lines, the relay it turns, and the
// bar of its progress (50: two segments and six columns of the third).
TEST_F(UiPlantTest, TheAntiBlockingPageShowsItsBar) {
  Tap(Up);
  Value_SetRawById(Id_Blockierschutz_Status, 10);
  Value_SetRawById(Id_Blockierschutz_Progress, 50);
  Value_SetRawById(Id_Blockierschutz_RelaisNr, 3);
  Tap(Function);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_ANTI_BLOCKING);
  Value_SetRawById(Id_Blockierschutz_Progress, 50);
  Value_SetRawById(Id_Blockierschutz_RelaisNr, 3);
  std::string Frame = Screen();
  std::vector<MenuDrawCall> Log = Calls();
  const MenuDrawCall* Active = CallOf(Log, "Blockierschutz aktiv");
  ASSERT_NE(Active, nullptr) << Frame;
  EXPECT_EQ(Active->TextFont, &Font_Medium);
  EXPECT_EQ(Active->X, (128 - Font_TextWidthUtf8("Blockierschutz aktiv", &Font_Medium)) / 2);
  const int32_t Frames = BitmapsOf(Log, &Bmp_BarSegment) / 5;
  ASSERT_GE(Frames, 1);
  EXPECT_EQ(BitmapsOf(Log, &Bmp_BarFill), Frames * (12 + 12 + 6));
  EXPECT_NE(Frame.find("Relais R3"), std::string::npos) << Frame;
}

// The two digital flow inputs cannot take the same special type, nor, while
// the other one is of type 1, its flow range.
TEST_F(UiPlantTest, TheDigitalFlowInputsKeepTheirOptionsApart) {
  const ValueId Type23 = Value_IdOf(23, SensorGrundfosDigitalWert::Type);
  const ValueId Type24 = Value_IdOf(24, SensorGrundfosDigitalWert::Type);
  const ValueId Range23 = Value_IdOf(23, SensorGrundfosDigitalWert::FlowRange);
  const ValueId Range24 = Value_IdOf(24, SensorGrundfosDigitalWert::FlowRange);
  auto Blocked = [](ValueId Id, int32_t Candidate) {
    ValueInfo Info{};
    Value_GetInfoById(Id, Candidate, &Info);
    return Info.CandidateBlocked != 0;
  };
  Value_SetRawById(Type24, 2);
  EXPECT_FALSE(Blocked(Type23, 0));
  EXPECT_FALSE(Blocked(Type23, 1));
  EXPECT_TRUE(Blocked(Type23, 2));
  EXPECT_FALSE(Blocked(Type23, 3));
  Value_SetRawById(Range24, 3);
  EXPECT_FALSE(Blocked(Range23, 3)) << "S24 is not of type 1";
  Value_SetRawById(Type24, 1);
  EXPECT_TRUE(Blocked(Range23, 3));
  EXPECT_FALSE(Blocked(Range23, 2));
}

}  // namespace
