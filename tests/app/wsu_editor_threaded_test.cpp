// A heating circuit's weekly timer end to end on the threaded fake host:
// buttons through the 20 ms interrupt and the button state machine to the
// editor's screens on the event thread, the frames handed to the host, and
// the running controller switching the circuit between day and night at the
// edges of the window set through the keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controller.h"
#include "app/host_values.h"
#include "app/timer_frame.h"
#include "app/ui_threaded_fixture.h"
#include "control/common/weekly_timers.h"
#include "fakehost/fake_host.h"
#include "platform/platform.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "util/datetime.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

using timerframe::Dark;
using timerframe::Runs;

namespace components = fakehost::components;

using uitest::Down;
using uitest::Ok;
using uitest::Up;
constexpr int32_t Day = 14;
constexpr int32_t Night = 13;
constexpr int32_t Pt1000 = 3;

void Set(const char* Name, int32_t Value) {
  const ValueId Id = Value_FindIdByName(Name);
  ASSERT_NE(Id, 0) << Name;
  Value_SetRawById(Id, Value);
}
int32_t Get(const char* Name) { return Value_GetById(Value_FindIdByName(Name)); }

void Temperature(int32_t Input, int32_t Tenths) {
  int32_t Milliohm = 0;
  ASSERT_EQ(Controller_SensorResistance(Pt1000, Tenths, &Milliohm), 0);
  components::SetInput(Input - 1, 32, Milliohm);
}

// Local time on Monday 2024-01-01 (winter: the clock keeps local - 1 h).
void ClockAt(int32_t Hour, int32_t Minute) {
  components::SetClock(static_cast<int32_t>(Zvm_DateTime_Compose(2024, 1, 1, Hour, Minute, 0)) - 3600);
}

class WsuEditorThreadedTest : public uitest::ThreadedUiTest {
 protected:
  void SetUp() override {
    Start();
    // Heating circuit 1: flow on S1, outdoor on S2, pump on relay 1, the
    // mixer on relays 2 and 3.
    Set("Solar_SystemId", 1);
    Set("EntwicklerModus_MittelwertbildungAus", 1);
    Set("Sensor_Regler_S1_Type", Pt1000);
    Set("Sensor_Regler_S2_Type", Pt1000);
    Set("Aktor1_Funktion", 0x0127);
    Set("Aktor1_RelaisNr", 1);
    Set("Aktor2_Funktion", 0x0129);
    Set("Aktor2_RelaisNr", 2);
    Set("Aktor3_Funktion", 0x012A);
    Set("Aktor3_RelaisNr", 3);
    Set("Heizung_Heizkreis1_Nr", 1);
    Set("Heizung_Heizkreis1_Aktiviert_Modus", 1);
    Set("Heizung_Heizkreis1_Betriebsart", 0);  // automatic: the timer decides
    Set("Heizung_Heizkreis1_Sensor1_Nr", 1);
    Set("Heizung_Heizkreis1_Sensor2_Nr", 2);
    Set("Heizung_Heizkreis1_Relais1_Funktion", 0x0127);
    Set("Heizung_Heizkreis1_Relais1_Nr", 1);
    Set("Heizung_Heizkreis1_Relais2_Funktion", 0x0129);
    Set("Heizung_Heizkreis1_Relais2_Nr", 2);
    Set("Heizung_Heizkreis1_Relais3_Funktion", 0x012A);
    Set("Heizung_Heizkreis1_Relais3_Nr", 3);
    Set("Heizung_Heizkreis1_Type", 1);
    Temperature(1, 350);
    Temperature(2, 0);
    ClockAt(7, 0);
  }
  static void Tap(int32_t Button, int Times = 1) {
    for (int i = 0; i < Times; ++i) ThreadedUiTest::Tap(Button);
  }
  // Down to the line of the page whose item has the label value or value
  // Id, then OK.
  static void ChooseLineOf(ValueId Id) {
    for (int Guard = 0; Guard < 40; ++Guard) {
      const MenuItem* Item = Menu_GetSelectedItem();
      if (Item != nullptr && (Item->ValueId == Id || Item->LabelValueId == Id)) {
        Tap(Ok);
        return;
      }
      Tap(Down);
    }
    ADD_FAILURE() << "no line of value " << Id << " on page " << Menu_GetCurrentMenuId() << " of "
                  << MenuEngine.VisibleCount << " lines";
  }
};

TEST_F(WsuEditorThreadedTest, AWindowSetThroughTheKeysSwitchesTheCircuitsDayAndNight) {
  AfterSplash();
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_MAIN);
  Run(20000);  // past the start-up delay
  EXPECT_EQ(Get("Heizung_Heizkreis1_Betriebsstatus"), Day) << "no timer: always its day time";

  // The circuit's basic settings, as the heating menu opens them.
  Anzeige_SetBenutzerstufe(1);
  Menu_OpenMenu(MENU_Heizung_Heizkreis1_Grundeinstellungen);
  Run(100);
  const ValueId Option = Value_IdOf(1, Heizung_HeizkreisWert::OSchaltuhr);
  const ValueId Timer = Value_IdOf(1, Heizung_HeizkreisWert::SchaltuhrNr);
  ASSERT_EQ(Value_GetById(Timer), 0);
  // "Use timer": a timer is taken from the pool (06:00-22:00 every day for a
  // circuit) and the option's editor opens; yes is chosen.
  ChooseLineOf(Option);
  const int32_t Nr = Value_GetById(Timer);
  ASSERT_GE(Nr, 1);
  ASSERT_EQ(MenuEdit.ValueId, Option);
  for (int Guard = 0; Guard < 4 && MenuEdit.Candidate != 1; ++Guard) Tap(Up);
  while (Menu_GetCurrentMenuId() != MENU_Heizung_Heizkreis1_Grundeinstellungen && MenuEdit.ValueId == Option) Tap(Ok);
  ASSERT_EQ(Value_GetById(Option), 1);

  // "Timer" opens the editor: the overview, then the group of every day.
  ChooseLineOf(Timer);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuUebersicht);
  Tap(Down);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Runs(18), "40-103") << "06:00-22:00";
  EXPECT_EQ(Runs(24), "16-111") << "the day axis";
  // The window's start from 06:00 to 08:00, saved after the question.
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuZeitfensteransicht);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_EDIT_NUMBER);
  Tap(Up);
  Tap(Up);  // 08:00 by whole hours
  Tap(Ok);  // the quarter hours
  Tap(Ok);  // marked
  Tap(Ok);  // set
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuZeitfensteransicht);
  EXPECT_EQ(Value_GetById(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tAnfang), 480);
  Tap(Down, 2);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WsuGruppenansicht);
  EXPECT_EQ(Runs(18), "48-103") << "08:00-22:00 on the frame the host shows";
  EXPECT_EQ(Wsu_GetDescriptor(Nr)->Schaltuhr->Tag[0].Fenster[0][0], 32);

  // The controller switches at the window's edges.
  ClockAt(7, 58);
  Run(3000);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Betriebsstatus"), Night);
  Run(120000);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Betriebsstatus"), Day) << "08:00 has passed";
  ClockAt(21, 59);
  Run(3000);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Betriebsstatus"), Day);
  Run(60000);
  EXPECT_EQ(Get("Heizung_Heizkreis1_Betriebsstatus"), Night) << "22:00 has passed";
}

}  // namespace
