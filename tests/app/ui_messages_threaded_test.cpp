// What a user meets when something is wrong, through the buttons of the
// threaded fake host: the messages page with its texts, the LED and the
// status masks agreeing with it; and a reference relay chosen on its
// selection page and kept.
#include <gtest/gtest.h>

#include <string>

#include "app/ui_threaded_fixture.h"
#include "fakehost/fake_host.h"
#include "ui/menu/menu_edit.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_formats.h"
#include "values/value_access.h"

namespace {

using namespace uitest;
namespace components = fakehost::components;

constexpr int32_t LedFehler = 0x0202;
constexpr int32_t OhmOffen = 2600000;   // milliohm: beyond the sensor's range, an open circuit
constexpr int32_t Ohm20Grad = 1077900;  // a Pt1000 at about 20 degC

class UiMessagesTest : public ThreadedUiTest {
 protected:
  void SetUp() override {
    Start();
    Value_SetRawById(Id_MesseModus_HomeTimeout, 1);
  }

  static int32_t Led() {
    const auto Calls = components::LedCalls();
    return Calls.empty() ? -1 : Calls.back().Pattern;
  }

  // Down the current page until the selected line's second value is the
  // given one.
  static bool SelectBySecondValue(ValueId Id) {
    for (int i = 0; i < 40 && MenuEngine.SelectedLine > 1; ++i) Tap(Up);
    for (int i = 0; i < 80; ++i) {
      const MenuItem* Item = Menu_GetSelectedItem();
      if (Item != nullptr && Item->SecondValueId == Id) return true;
      int32_t Before = MenuEngine.SelectedLine;
      Tap(Down);
      if (MenuEngine.SelectedLine == Before) return false;
    }
    return false;
  }

  void OpenMessages() {
    ASSERT_TRUE(Select("Status"));
    Tap(Ok);
    ASSERT_TRUE(Select("Meldungen"));
    Tap(Ok);
    ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  }
};

// S1, the collector's sensor, opens: the function control's message shows
// on the messages page with its text and the sensor, the LED blinks the
// error and the masks hold it. S1 reads again: the message goes, the LED
// with it; the message stays kept (the unacknowledged mask) until it is
// deleted from its line, and then the page has no messages.
TEST_F(UiMessagesTest, AnOpenSensorIsListedUntilItReadsAgainAndIsDeletedWhenKept) {
  Value_SetRawById(Id_Solar_SystemId, 10101);  // collector on S1, store on S2
  for (int32_t Sensor : {1, 2}) Value_SetRawById(Value_IdOf(Sensor, SensorWert::Type), 3);
  components::SetInput(0, 32, OhmOffen);
  components::SetInput(1, 32, Ohm20Grad);
  AfterSplash();
  Run(20000);  // past the start-up delay: the function blocks run
  ASSERT_EQ(Value_GetById(Id_Solar_Funktionskontrolle_Unterbrechung_Basis_MeldungVorhanden), 1);
  EXPECT_EQ(Led(), LedFehler);
  EXPECT_NE(Value_GetById(Id_Error_AktuelleFehlerMaske) & 1, 0);
  EXPECT_NE(Value_GetById(Id_Error_UnquittierteFehlerMaske) & 1, 0);

  ASSERT_NO_FATAL_FAILURE(OpenMessages());
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("S1|Leitungsbruch|"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("Keine Meldungen"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("Leitungsbr. Meld."), std::string::npos) << Frame;

  components::SetInput(0, 32, Ohm20Grad);
  Run(3000);
  EXPECT_EQ(Value_GetById(Id_Solar_Funktionskontrolle_Unterbrechung_Basis_MeldungVorhanden), 0);
  EXPECT_EQ(Value_GetById(Id_Error_AktuelleFehlerMaske), 0);
  EXPECT_NE(Led(), LedFehler);
  Frame = Screen();
  EXPECT_EQ(Frame.find("Leitungsbruch"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("Keine Meldungen"), std::string::npos) << Frame;  // still kept
  ASSERT_TRUE(Select("Leitungsbr. Meld."));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_DELETE);
  Tap(Up);  // yes
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  Run(3000);
  EXPECT_EQ(Value_GetById(Id_Error_UnquittierteFehlerMaske), 0);
  Frame = Screen();
  EXPECT_NE(Frame.find("Keine Meldungen"), std::string::npos) << Frame;
  EXPECT_EQ(Frame.find("Leitungsbr"), std::string::npos) << Frame;
}

// Each message of the masks has its line, shown exactly while it stands
// (one at a time, the others clear), in German and in English.
TEST_F(UiMessagesTest, EveryMessageOfTheMasksHasItsText) {
  struct Case {
    const char* Name;
    ValueId Id;
    const char* German;
    const char* English;
  };
  const Case Cases[] = {
      {"short circuit", Id_Solar_Funktionskontrolle_Kurzschluss_Basis_MeldungVorhanden, "Kurzschluss", "Short circuit"},
      {"over-pressure", Id_Solar_Funktionskontrolle_Ueberdruck_Basis_MeldungVorhanden, "berdruck", "Overpressure"},
      {"kept only", Id_Solar_Funktionskontrolle_Echtzeituhr_Basis_MerkerVorhanden, "Echtz. Meldung", "Clock message"},
      {"cooling locked", Value_IdOf(2, Heizung_HeizkreisWert::Kuehlung_UnterVorlaufMin_Gesperrt), "hlung gesperrt",
       "Cooling locked"},
      {"dew point", Value_IdOf(1, Heizung_HeizkreisWert::Kuehlung_Taupunkt_NotAus_Gesperrt), "Taupunkt Not-Aus",
       "Dew point stop"},
      {"disinfection", Value_IdOf(3, Heizung_WfWert::ThDesinfektion_Status_ZuletztAbgebrochen), "Desinfekt. abgebr.",
       "Disinfect. aborted"},
      {"module", Id_Error_ModulFehler, "Modulfehler", "Module error"},
  };
  Value_SetRawById(Id_Solar_SystemId, 1);  // no solar part: nothing rewrites the flags set here
  AfterSplash();
  ASSERT_NO_FATAL_FAILURE(OpenMessages());
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Value_SetRawById(Id_Language, 0);
    Value_SetRawById(C.Id, 1);
    Run(1100);  // a tick rebuilds the lines
    std::string Frame = Screen();
    EXPECT_NE(Frame.find(C.German), std::string::npos) << Frame;
    Value_SetById(Id_Language, 1);
    Run(1100);
    Frame = Screen();
    EXPECT_NE(Frame.find(C.English), std::string::npos) << Frame;
    Value_SetById(Id_Language, 0);
    Value_SetRawById(C.Id, 0);
    Run(1100);
    EXPECT_EQ(Screen().find(C.German), std::string::npos);
  }
}

// The function key and the status link both reach the messages page.
TEST_F(UiMessagesTest, TheFunctionKeyAndTheStatusLinkReachTheMessages) {
  Value_SetRawById(Id_Solar_SystemId, 1);
  AfterSplash();
  Value_SetRawById(Id_StatusMenuVerknuepfung, 64);
  Tap(Function);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  Tap(Back);
  Tap(Back);
  Value_SetRawById(Id_StatusMenuVerknuepfung, 0);
  // An unacknowledged message puts the messages page on top by itself.
  Value_SetRawById(Id_Solar_Funktionskontrolle_Datenspeicher_Basis_MerkerVorhanden, 1);
  Run(2100);
  ASSERT_NE(Value_GetById(Id_Error_UnquittierteFehlerMaske), 0);
  Tap(Function);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_STATUS_MESSAGES);
  EXPECT_NE(Screen().find("Datens. Meldung"), std::string::npos);
}

// A new parallel relay's reference relay is chosen from the relay list (not
// with a number editor): R3 is chosen, shown on the function's page and kept
// once the function is saved.
TEST_F(UiMessagesTest, ANewParallelRelaysReferenceRelayIsChosenFromTheRelayList) {
  AfterSplash();
  Anzeige_SetBenutzerstufe(2);
  ASSERT_TRUE(Select("Anlage"));
  Tap(Ok);
  ASSERT_TRUE(Select("Wahlfunktionen"));
  Tap(Ok);
  ASSERT_TRUE(Select("Neue Wahlfunktion"));
  Tap(Ok);
  ASSERT_TRUE(Select("Parallelrelais"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Anlage_Wf1_Parallelrelais);
  const ValueId Reference = Value_IdOf(1, Anlage_WfWert::Bezugsrelais1_Nr);
  ASSERT_TRUE(Select("Bezugsrelais 1"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_RelaisOderAusgangAuswahl);
  // Nothing chosen yet: the groups are folded; the controller's opens on OK.
  EXPECT_FALSE(SelectBySecondValue(Value_IdOf(3, RelaisWert::Nr)));
  ASSERT_TRUE(SelectBySecondValue(Id_Collapsible_RelaisAuswahl_Regler));
  Tap(Ok);
  ASSERT_TRUE(SelectBySecondValue(Value_IdOf(3, RelaisWert::Nr)));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_Anlage_Wf1_Parallelrelais);
  EXPECT_EQ(Value_GetById(Reference), 0x100 | 3);
  std::string Frame = Screen();
  EXPECT_NE(Frame.find("R3|Bezugsrelais 1|"), std::string::npos) << Frame;

  ASSERT_TRUE(Select("Speichern"));
  Tap(Ok);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Tap(Ok);  // yes, preset
  Run(3000);
  EXPECT_EQ(Value_GetById(Value_IdOf(1, Anlage_WfWert::NeueFunktion)), 0);
  EXPECT_EQ(Value_GetById(Reference), 0x100 | 3);
  Value_FormatById(Reference, Value_GetById(Reference), VALUE_FORMAT_NUMBER);
  EXPECT_EQ(Ascii(TextLine), "R3");
}

}  // namespace
