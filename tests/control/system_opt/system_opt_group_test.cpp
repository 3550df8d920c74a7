// The system optional functions as a group: a slot's life cycle (new,
// confirmed, deleted with its relays and weekly timer given back, a new one
// gone after a restart), creation against the classes' relay needs, the
// list of functions in processing order with their pages, the retired class,
// and the same through the menu commands.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/optional_functions.h"
#include "control/common/startup_context.h"
#include "control/common/weekly_timers.h"
#include "control/control_fixture.h"
#include "control/system_opt/system_opt_group.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"

namespace {

using namespace steuerung;
using W = Anlage_WfWert;

int32_t Lies(int32_t Platz, W Glied) { return Value_GetMember(Platz, Glied); }
std::string Aktor(int32_t Nr, const char* Glied) { return "Aktor" + std::to_string(Nr) + "_" + Glied; }

class SystemOptGroupTest : public SteuerungTest {
 protected:
  void SetUp() override {
    SteuerungTest::SetUp();
    Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  }
  static ZccUmgebung* U() { return Anzeige_GetUmgebung(); }
  // The function a class would create next, as the menus read it.
  static uint16_t Angebot(const char* Klasse) {
    App_AktualisiereKonfiguration(U());
    return static_cast<uint16_t>(Wert(std::string("Anlage_NeueWfType") + Klasse + "_Name"));
  }
};

TEST_F(SystemOptGroupTest, NewConfirmedDeleted) {
  const uint16_t Id = Angebot("Funktionsblock");
  ASSERT_EQ(Id, 0x0109) << "function block, instance 1";
  uint16_t Menu = 0;
  ASSERT_EQ(AnlageWf_NeueWahlfunktion(U(), Id, &Menu), 1);
  EXPECT_EQ(Menu, 52) << "the first slot's function-block page";
  EXPECT_EQ(Lies(1, W::Type), 9);
  EXPECT_EQ(Lies(1, W::Nr), 1);
  EXPECT_EQ(Lies(1, W::NeueFunktion), 1);
  EXPECT_EQ(Lies(1, W::Aktiviert_Modus), 1);
  EXPECT_EQ(Lies(1, W::StatusMenuId), 623);
  EXPECT_EQ(Lies(1, W::Name), 0x0009) << "the only function block: key 0";
  EXPECT_EQ(Lies(1, W::Relais1_Funktion), 0x011C) << "actuator function 28, instance 1";
  const int32_t Nr = Lies(1, W::Relais1_Nr);
  ASSERT_GT(Nr, 0);
  EXPECT_EQ(Wert(Aktor(Nr, "Funktion")), 0x011C);
  const int32_t Relais = Wert(Aktor(Nr, "RelaisNr"));
  EXPECT_GE(Relais, 1) << "a free relay of the controller";
  EXPECT_LE(Relais, 7);
  // The menus find it by its name.
  EXPECT_EQ(AnlageWf_IstNeueFunktion(U(), 0x0009), 1);
  EXPECT_EQ(App_FunktionsZustand(3, 0x0009), 2);

  // A weekly timer of its own, as the menu's option takes one.
  const int32_t Uhr = Wsu_AllocateSchaltuhr(AnlageWf_Id(1, W::SchaltuhrNr));
  ASSERT_GT(Uhr, 0);
  Setze("Anlage_Wf1_SchaltuhrNr", Uhr);
  Setze("Anlage_Wf1_Funktionsblock_OThermostat1", 1);
  Setze("Anlage_Wf1_Funktionsblock_TTh1Ein_C", 300);

  ASSERT_EQ(AnlageWf_BestaetigeNeueFunktion(U(), 0x0009), 1);
  EXPECT_EQ(Lies(1, W::NeueFunktion), 0);
  EXPECT_EQ(App_FunktionsZustand(3, 0x0009), 1);

  // A second function block: the first one's key becomes its instance.
  ASSERT_EQ(Angebot("Funktionsblock"), 0x0209);
  ASSERT_EQ(AnlageWf_NeueWahlfunktion(U(), 0x0209, &Menu), 2);
  EXPECT_EQ(Menu, 53);
  App_AktualisiereKonfiguration(U());
  EXPECT_EQ(Lies(1, W::Name), 0x0109);
  EXPECT_EQ(Lies(2, W::Name), 0x0209);
  const int32_t Nr2 = Lies(2, W::Relais1_Nr);
  EXPECT_NE(Wert(Aktor(Nr2, "RelaisNr")), Relais) << "another relay";

  // Deleting the first gives its relay and timer back and restores every
  // default of the slot.
  ASSERT_EQ(AnlageWf_LoescheWahlfunktion(U(), 0x0109), 1);
  EXPECT_EQ(Lies(1, W::Type), 0);
  EXPECT_EQ(Lies(1, W::Nr), 0);
  EXPECT_EQ(Lies(1, W::Name), 0);
  EXPECT_EQ(Lies(1, W::Aktiviert_Modus), 1);
  EXPECT_EQ(Lies(1, W::Funktionsblock_OThermostat1), 0);
  EXPECT_EQ(Lies(1, W::Funktionsblock_TTh1Ein_C), 400);
  EXPECT_EQ(Lies(1, W::SchaltuhrNr), 0);
  EXPECT_EQ(Lies(1, W::Relais1_Funktion), 0);
  EXPECT_EQ(Wert(Aktor(Nr, "Funktion")), 0) << "its actuator record is free";
  EXPECT_EQ(Wert("Wsu" + std::to_string(Uhr) + "_Belegt"), 0) << "its weekly timer is free";

  // The second, left unconfirmed, does not survive a restart.
  Starte();
  EXPECT_EQ(Lies(2, W::Type), 0);
  EXPECT_EQ(Lies(2, W::NeueFunktion), 0);
}

// Which classes can be created with how many free relays: one free relay
// admits a parallel relay but no mixer; with none only the flow monitoring;
// the irradiation switch is withheld by the edition.
TEST_F(SystemOptGroupTest, CreationByFreeRelays) {
  EXPECT_NE(Angebot("Mischer"), 0);
  EXPECT_EQ(Angebot("Strahlungsschalter"), 0) << "withheld in every edition";
  EXPECT_NE(Angebot("RLBeimischung"), 0);
  uint16_t Menu = 0;
  int32_t Frei = Aktoren_ZaehleFreieRelais(U(), 0);
  ASSERT_GE(Frei, 2);
  while (Aktoren_ZaehleFreieRelais(U(), 0) > 1) {
    ASSERT_GT(AnlageWf_NeueWahlfunktion(U(), Angebot("Parallelrelais"), &Menu), 0);
    ASSERT_LT(Aktoren_ZaehleFreieRelais(U(), 0), Frei) << "each took a relay";
    Frei = Aktoren_ZaehleFreieRelais(U(), 0);
  }
  EXPECT_EQ(Angebot("Mischer"), 0) << "a mixer needs two free relays";
  EXPECT_EQ(AnlageWf_NeueWahlfunktion(U(), 0x0102, &Menu), 0);
  EXPECT_EQ(Menu, 0);
  EXPECT_NE(Angebot("Parallelrelais"), 0);
  ASSERT_GT(AnlageWf_NeueWahlfunktion(U(), Angebot("Parallelrelais"), &Menu), 0);
  EXPECT_EQ(Aktoren_ZaehleFreieRelais(U(), 0), 0);
  EXPECT_EQ(Angebot("Parallelrelais"), 0);
  EXPECT_EQ(Angebot("Fehlerrelais"), 0);
  EXPECT_NE(Angebot("Volumenstromueberwachung"), 0) << "needs no relay";
  ASSERT_GT(AnlageWf_NeueWahlfunktion(U(), Angebot("Volumenstromueberwachung"), &Menu), 0);
  EXPECT_EQ(AnlageWf_IstFreierPlatzVorhanden(), 1);
}

// Three functions in slots 2, 9 and 16 are listed in processing order: the
// classes of priority 0 by number (mixer, flow monitoring), then the
// function block; the places after them are empty.
TEST_F(SystemOptGroupTest, ListInProcessingOrder) {
  Setze("Anlage_Wf2_Type", 9);
  Setze("Anlage_Wf2_Nr", 1);
  Setze("Anlage_Wf9_Type", 2);
  Setze("Anlage_Wf9_Nr", 1);
  Setze("Anlage_Wf16_Type", 12);
  Setze("Anlage_Wf16_Nr", 1);
  Setze("Anlage_Wf5_Type", 7);  // the retired class
  Setze("Anlage_Wf5_Nr", 1);
  Starte();
  App_AktualisiereKonfiguration(Aktoren_GetUmgebung());
  const struct {
    int32_t Name, MenuId, StatusMenuId;
  } Erwartet[] = {{0x0002, 76, 647}, {0x000C, 163, 734}, {0x0009, 53, 624}};
  for (int32_t P = 1; P <= 16; ++P) {
    const std::string Platz = "Anlage_SortierteWf" + std::to_string(P) + "_";
    if (P <= 3) {
      EXPECT_EQ(Wert(Platz + "Name"), Erwartet[P - 1].Name) << P;
      EXPECT_EQ(Wert(Platz + "MenuId"), Erwartet[P - 1].MenuId) << P;
      EXPECT_EQ(Wert(Platz + "StatusMenuId"), Erwartet[P - 1].StatusMenuId) << P;
    } else {
      EXPECT_EQ(Wert(Platz + "Name"), 0) << P;
      EXPECT_EQ(Wert(Platz + "Status"), 0) << P;
      EXPECT_EQ(Wert(Platz + "MenuId") & 0xFFFF, 0xFFFF) << P;
      EXPECT_EQ(Wert(Platz + "StatusMenuId") & 0xFFFF, 0xFFFF) << P;
    }
  }
  EXPECT_EQ(Lies(5, W::Type), 0) << "a slot of the retired class is cleared";
  ZccBlockReferenz R{};
  EXPECT_EQ(Zcc_GetBlockObjektReferenz(Aktoren_GetUmgebung(), ANLAGE_WF_GRUPPE, 5, &R), 0);
  EXPECT_EQ(AnlageWf_IstFreierPlatzVorhanden(), 1);
  for (int32_t P = 1; P <= 16; ++P) Setze("Anlage_Wf" + std::to_string(P) + "_Nr", 1);
  EXPECT_EQ(AnlageWf_IstFreierPlatzVorhanden(), 0);
}

// The object data of a slot belongs to its class: a slot taken by another
// class starts from zero.
TEST_F(SystemOptGroupTest, ObjectDataPerClass) {
  ZccBlockReferenz R{};
  R.Gruppe = ANLAGE_WF_GRUPPE;
  R.Klasse = ANLAGE_WF_FUNKTIONSBLOCK;
  R.Objekt = 4;
  auto* D = static_cast<AnlageWfDaten*>(AnlageWf_GetObjektDaten(Aktoren_GetUmgebung(), &R));
  ASSERT_NE(D, nullptr);
  D->Funktionsblock.Thermostat1 = 1;
  EXPECT_EQ(static_cast<AnlageWfDaten*>(AnlageWf_GetObjektDaten(Aktoren_GetUmgebung(), &R))->Funktionsblock.Thermostat1, 1);
  R.Klasse = ANLAGE_WF_MISCHER;
  EXPECT_EQ(static_cast<AnlageWfDaten*>(AnlageWf_GetObjektDaten(Aktoren_GetUmgebung(), &R))->Bytes[0], 0);
  R.Objekt = 17;
  EXPECT_EQ(AnlageWf_GetObjektDaten(Aktoren_GetUmgebung(), &R), nullptr);
  EXPECT_EQ(AnlageWf_GetObjekt(17).Einstellung, nullptr);
  EXPECT_NE(AnlageWf_GetObjekt(16).Einstellung, nullptr);
}

// Through the menu commands: adding opens the function's page, saving asks
// and confirms it, deleting asks and leaves its pages.
TEST_F(SystemOptGroupTest, ThroughTheMenuCommands) {
  static std::array<MenuDescriptor, MENU_PAGE_COUNT> Seiten;
  for (uint32_t Id = 0; Id < MENU_PAGE_COUNT; ++Id) Seiten[Id] = MenuPages_Table[Id];
  for (uint32_t Id = MENU_ID_CONFIRM_CANCEL; Id <= MENU_ID_CONFIRM_UPDATE; ++Id) Seiten[Id].Handler = Anzeige_DialogSeite;
  Menu_ResetEngineForTest();
  Menu_InstallPages(Seiten.data(), MENU_PAGE_COUNT);
  Menu_EnterMenu(MENU_Anlage_Wahlfunktionen);
  Menu_OpenMenu(MENU_Anlage_NeueWahlfunktion);
  Angebot("Mischer");
  const MenuItem Neu{nullptr, 0, 0, 0, Id("Anlage_NeueWfTypeMischer_Name"), nullptr};
  const MenuItem Dieser{nullptr, 0, 0, 0, AnlageWf_Id(1, W::Name), nullptr};

  MenuCommands_Anlage_NeueWf(&Neu);
  ASSERT_EQ(Menu_GetCurrentMenuId(), 68) << "the first slot's mixer page";
  EXPECT_EQ(Lies(1, W::Type), 2);
  // Its sensor is not chosen yet: saving warns first, and ignoring the
  // warning goes on to the question.
  MenuCommands_Anlage_SpeichereWf(&Dieser);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_WarnungNichtKonfigurierteSensorRef);
  MenuCommands_WarnungIgnorieren(nullptr);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Menu_Dispatch(MENU_KEY_OK, 0, 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Anlage_Wahlfunktionen);
  EXPECT_EQ(Lies(1, W::NeueFunktion), 0);
  EXPECT_EQ(Lies(1, W::Type), 2);

  Menu_OpenMenu(68);
  MenuCommands_Anlage_LoescheWf(&Dieser);
  Menu_Dispatch(MENU_KEY_UP, 0, 0);
  Menu_Dispatch(MENU_KEY_OK, 0, 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Anlage_Wahlfunktionen);
  EXPECT_EQ(Lies(1, W::Type), 0);
  Menu_ResetEngineForTest();
}

}  // namespace
