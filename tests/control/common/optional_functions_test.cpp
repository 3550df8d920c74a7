// New, confirm and delete of optional functions. While a group has no
// classes nothing can be created, so nothing is new, saved or deleted; a
// heating circuit, a heating optional function and a heat-quantity
// measurement are created, confirmed and deleted, and a circuit left
// unconfirmed is gone after a restart.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "control/common/actuators.h"
#include "control/common/optional_functions.h"
#include "control/control_fixture.h"
#include "control/heating_circuits/heating_circuits.h"
#include "framework/zcc_umgebung.h"
#include "ui/menu/conditions.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "values/value_table_data.h"

namespace {

using namespace steuerung;

class OptionalFunctionTest : public SteuerungTest {};

// Every group has its classes now; an answer to a question nobody asked
// must still leave the settings alone.
TEST_F(OptionalFunctionTest, AnAnswerWithNothingAskedChangesNothing) {
  const std::vector<uint8_t> Vorher(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  SolarWf_AntwortNeueFunktion(1);
  EXPECT_TRUE(Vorher == std::vector<uint8_t>(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE))
      << "nothing saved or changed";
}

TEST_F(OptionalFunctionTest, HeatingCircuitNewConfirmedDeleted) {
  using W = Heizung_HeizkreisWert;
  Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  ZccUmgebung* U = Anzeige_GetUmgebung();
  uint16_t Menu = 0;
  ASSERT_EQ(Heizkreis_NeuerHeizkreis(U, 0x0101, &Menu), 1);
  EXPECT_EQ(Menu, 281);
  EXPECT_EQ(Heizkreis_IstNeueFunktion(U, 0x0101), 1);
  EXPECT_EQ(App_FunktionsZustand(6, 0x0101), 2) << "new, for the menus";
  EXPECT_EQ(Value_GetMember(1, W::Type), 1);
  EXPECT_EQ(Value_GetMember(1, W::NeueFunktion), 1);
  EXPECT_EQ(Value_GetMember(1, W::Nr), 1);
  EXPECT_EQ(Value_GetMember(1, W::Name), 0x0101);
  EXPECT_EQ(Value_GetMember(1, W::Relais1_Funktion), 0x0127) << "pump 39.1";
  EXPECT_NE(Value_GetMember(1, W::Relais1_Nr), 0) << "with an actuator record of its own";
  EXPECT_EQ(Value_GetMember(1, W::Raumthermostat1_Relais1_Funktion), 0x012D);
  EXPECT_EQ(Value_GetMember(1, W::Kuehlung_Taupunkt_NotAus_Relais1_Funktion), 0x0145);

  EXPECT_EQ(Heizkreis_BestaetigeNeueFunktion(U, 0x0101), 1);
  EXPECT_EQ(Heizkreis_IstNeueFunktion(U, 0x0101), 0);
  EXPECT_EQ(App_FunktionsZustand(6, 0x0101), 1) << "confirmed";
  EXPECT_EQ(Value_GetMember(1, W::NeueFunktion), 0);
  EXPECT_EQ(Value_GetMember(1, W::Type), 1);

  EXPECT_EQ(Heizkreis_LoescheHeizkreis(U, 0x0101), 1);
  EXPECT_EQ(App_FunktionsZustand(6, 0x0101), 0) << "gone";
  EXPECT_EQ(Value_GetMember(1, W::Type), 0);
  EXPECT_EQ(Value_GetMember(1, W::Relais1_Funktion), 0);
  EXPECT_EQ(Value_GetMember(1, W::Name), 0);
  EXPECT_EQ(Value_GetMember(1, W::OSchornsteinfeger), 1) << "the defaults again";

  // A second new circuit left unconfirmed does not survive a restart.
  ASSERT_EQ(Heizkreis_NeuerHeizkreis(U, 0x0101, &Menu), 1);
  EXPECT_EQ(Value_GetMember(1, W::Type), 1);
  fakehost::TakeOutput();
  Starte();
  EXPECT_EQ(Value_GetMember(1, W::Type), 0);
  EXPECT_EQ(Value_GetMember(1, W::NeueFunktion), 0);
  EXPECT_EQ(Value_GetMember(1, W::Relais1_Funktion), 0);
  EXPECT_EQ(fakehost::TakeOutput(), "") << "a deletion at the start is no fault to tell";

  // Marks of new functions without a block object (a circuit whose type was
  // cleared, an optional function of a class not set up) go at the start,
  // without a framework fault on the terminal.
  Setze("Heizung_Heizkreis2_NeueFunktion", 1);
  Setze("Solar_Wf1_NeueFunktion", 1);
  Setze("Solar_Wf1_Type", 2);
  Setze("Wmz3_NeueFunktion", 1);
  Starte();
  EXPECT_EQ(Value_GetMember(2, W::NeueFunktion), 0);
  EXPECT_EQ(Wert("Solar_Wf1_NeueFunktion"), 0);
  EXPECT_EQ(Wert("Wmz3_NeueFunktion"), 0);
  EXPECT_EQ(fakehost::TakeOutput(), "");
}

// A heating optional function and a measurement of each class: made in the
// first free slot with their pages, confirmed, and deleted back to the
// defaults.
TEST_F(OptionalFunctionTest, HeatingFunctionsAndMeasurementsNewConfirmedDeleted) {
  Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  ZccUmgebung* U = Anzeige_GetUmgebung();
  struct Fall {
    int32_t Gruppe;
    uint16_t Id;
    int32_t (*Neu)(ZccUmgebung*, uint16_t, uint16_t*);
    int32_t (*Bestaetige)(ZccUmgebung*, uint16_t);
    int32_t (*Loesche)(ZccUmgebung*, uint16_t);
    ValueId Type, Neue;
    uint16_t Menu;
  };
  const Fall Faelle[] = {
      {5, 0x0101, HeizungWf_NeueWahlfunktion, HeizungWf_BestaetigeNeueFunktion, HeizungWf_LoescheWahlfunktion,
       Value_IdOf(1, Heizung_WfWert::Type), Value_IdOf(1, Heizung_WfWert::NeueFunktion), 382},
      {5, 0x0104, HeizungWf_NeueWahlfunktion, HeizungWf_BestaetigeNeueFunktion, HeizungWf_LoescheWahlfunktion,
       Value_IdOf(1, Heizung_WfWert::Type), Value_IdOf(1, Heizung_WfWert::NeueFunktion), 398},
      {7, 0x0101, Wmz_NeueWahlfunktion, Wmz_BestaetigeNeueFunktion, Wmz_LoescheWmz, Value_IdOf(1, WmzWert::Type),
       Value_IdOf(1, WmzWert::NeueFunktion), 998},
      {7, 0x0102, Wmz_NeueWahlfunktion, Wmz_BestaetigeNeueFunktion, Wmz_LoescheWmz, Value_IdOf(1, WmzWert::Type),
       Value_IdOf(1, WmzWert::NeueFunktion), 1005},
  };
  for (const Fall& F : Faelle) {
    uint16_t Menu = 0;
    ASSERT_EQ(F.Neu(U, F.Id, &Menu), 1) << F.Gruppe << " " << F.Id;
    EXPECT_EQ(Menu, F.Menu);
    EXPECT_EQ(App_FunktionsZustand(F.Gruppe, F.Id), 2);
    EXPECT_EQ(Value_GetNumber(F.Type), F.Id & 0xFF);
    EXPECT_EQ(F.Bestaetige(U, F.Id), 1);
    EXPECT_EQ(Value_GetNumber(F.Neue), 0);
    EXPECT_EQ(App_FunktionsZustand(F.Gruppe, F.Id), 1);
    EXPECT_EQ(F.Loesche(U, F.Id), 1);
    EXPECT_EQ(App_FunktionsZustand(F.Gruppe, F.Id), 0);
    EXPECT_EQ(Value_GetNumber(F.Type), 0);
  }
}

uint16_t ConditionNamed(const char* Name) {
  const NamedIds& Names = ValueTable_ConditionNames;
  for (uint32_t i = 0; i < Names.Count; ++i) {
    if (std::strcmp(Names.Name(i), Name) == 0) return static_cast<uint16_t>(Names.Ids[i]);
  }
  return 0;
}

// The save line of a circuit's page shows while the circuit is new, the
// delete line once it is confirmed: both ask the working copy by the
// function id the item's second value holds.
TEST_F(OptionalFunctionTest, NewOrPresentAsksTheWorkingCopy) {
  Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  ZccUmgebung* U = Anzeige_GetUmgebung();
  const MenuItem Eintrag{nullptr, 0, 0, 0, Value_IdOf(1, Heizung_HeizkreisWert::Name), nullptr};
  const MenuItem Neu{nullptr, ConditionNamed("Heizung_HeizkreisX_IstNeueFunktion"), 0, 0, Eintrag.SecondValueId, nullptr};
  const MenuItem Vorhanden{nullptr, ConditionNamed("Heizung_HeizkreisX_IstVorhandeneFunktion"), 0, 0,
                           Eintrag.SecondValueId, nullptr};
  ASSERT_NE(Neu.Condition, 0);
  ASSERT_NE(Vorhanden.Condition, 0);
  auto Sichtbar = [](const MenuItem& Item) {
    MenuLine L{&Item, 0, 0, 0, 1, 1, 0};
    Anzeige_BedingungWeiterleiten(&Item, &L);
    return L.Visible;
  };
  // Nothing there: no function id, nothing new.
  EXPECT_EQ(Anzeige_IstNeueFunktion(ANZEIGE_GRUPPE_HEIZKREIS, &Eintrag), 0u);
  EXPECT_EQ(Sichtbar(Neu), 0u);
  EXPECT_EQ(Sichtbar(Vorhanden), 0u);
  uint16_t Menu = 0;
  ASSERT_EQ(Heizkreis_NeuerHeizkreis(U, 0x0101, &Menu), 1);
  EXPECT_EQ(Anzeige_IstNeueFunktion(ANZEIGE_GRUPPE_HEIZKREIS, &Eintrag), 1u);
  for (int32_t Gruppe : std::initializer_list<int32_t>{ANZEIGE_GRUPPE_SOLAR_WF, ANZEIGE_GRUPPE_ANLAGE_WF, ANZEIGE_GRUPPE_HEIZUNG_WF,
                         ANZEIGE_GRUPPE_WMZ, 0, 4, 8}) {
    EXPECT_EQ(Anzeige_IstNeueFunktion(Gruppe, &Eintrag), 0u) << "group " << Gruppe;
  }
  EXPECT_EQ(Sichtbar(Neu), 1u);
  EXPECT_EQ(Sichtbar(Vorhanden), 0u);
  ASSERT_EQ(Heizkreis_BestaetigeNeueFunktion(U, 0x0101), 1);
  EXPECT_EQ(Anzeige_IstNeueFunktion(ANZEIGE_GRUPPE_HEIZKREIS, &Eintrag), 0u);
  EXPECT_EQ(Sichtbar(Neu), 0u);
  EXPECT_EQ(Sichtbar(Vorhanden), 1u);
  EXPECT_EQ(Anzeige_IstNeueFunktion(ANZEIGE_GRUPPE_HEIZKREIS, nullptr), 0u);
  // Deleted: neither.
  ASSERT_EQ(Heizkreis_LoescheHeizkreis(U, 0x0101), 1);
  EXPECT_EQ(Sichtbar(Neu), 0u);
  EXPECT_EQ(Sichtbar(Vorhanden), 0u);
}

// A circuit of a class other than 1 (a function id naming class 2, as the
// settings might hold it) is an empty slot: nothing is created, each user
// function of the class does nothing for it, and the controller runs on.
TEST_F(OptionalFunctionTest, AHeatingCircuitOfAnotherClassIsEmpty) {
  Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  ZccUmgebung* U = Anzeige_GetUmgebung();
  const std::vector<uint8_t> Vorher(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  uint16_t Menu = 0xFFFF;
  EXPECT_EQ(Heizkreis_NeuerHeizkreis(U, 0x0102, &Menu), 0);
  EXPECT_EQ(Menu, 0);
  EXPECT_EQ(Heizkreis_IstNeueFunktion(U, 0x0102), 0);

  const ZccBlockGruppe& G = U->Bloecke.Gruppe[6 - 1];
  const BenutzerFunktionen* F = U->Bloecke.Klasse[G.ErsteKlasse].Funktionen;
  ASSERT_NE(F, nullptr);
  for (int8_t Klasse : {int8_t{0}, int8_t{2}, int8_t{7}}) {
    ZccBlockReferenz R{};
    R.Gruppe = 6;
    R.Klasse = Klasse;
    R.Objekt = 1;
    R.Instanz = 1;
    EXPECT_EQ(F->DarfErzeugen(U, &R), 0) << int(Klasse);
    F->Erzeuge(U, &R);
    F->DefiniereIO(U, &R);
    F->Loesche(U, &R);
    EXPECT_EQ(F->ObjektDaten(U, &R), nullptr);
    alignas(8) uint8_t Satz[4096] = {};
    EXPECT_EQ(F->Parameter(U, &R, Satz), 0);
    EXPECT_EQ(F->Ergebnisse(U, &R, Satz, 0), 0);
  }
  EXPECT_TRUE(Vorher == std::vector<uint8_t>(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE))
      << "no setting changed";
  EXPECT_EQ(Value_GetMember(1, Heizung_HeizkreisWert::Type), 0);

  // The controller goes on, and a circuit of class 1 is still created.
  Durchlaeufe(3);
  EXPECT_EQ(Heizkreis_NeuerHeizkreis(U, 0x0101, &Menu), 1);
  EXPECT_EQ(Value_GetMember(1, Heizung_HeizkreisWert::Type), 1);
}

// The same through the menu commands: add opens the circuit's page and
// leaving it unconfirmed takes the circuit away; saving asks (yes preset) and
// goes back to the list; deleting asks (no preset).
TEST_F(OptionalFunctionTest, HeatingCircuitThroughTheMenuCommands) {
  using W = Heizung_HeizkreisWert;
  Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  static std::array<MenuDescriptor, MENU_PAGE_COUNT> Seiten;
  for (uint32_t Id = 0; Id < MENU_PAGE_COUNT; ++Id) Seiten[Id] = MenuPages_Table[Id];
  for (uint32_t Id = MENU_ID_CONFIRM_CANCEL; Id <= MENU_ID_CONFIRM_UPDATE; ++Id) Seiten[Id].Handler = Anzeige_DialogSeite;
  Menu_ResetEngineForTest();
  Menu_InstallPages(Seiten.data(), MENU_PAGE_COUNT);
  Menu_EnterMenu(MENU_Heizung_Heizkreise);
  Value_SetRawById(Id_Heizung_NeuerHeizkreisTypeIntern_Name, 0x0101);
  const MenuItem Neu{nullptr, 0, 0, 0, Id_Heizung_NeuerHeizkreisTypeIntern_Name, nullptr};
  const MenuItem Dieser{nullptr, 0, 0, 0, Value_IdOf(1, W::Name), nullptr};

  MenuCommands_Heizung_NeuerHeizkreis(&Neu);
  EXPECT_EQ(Menu_GetCurrentMenuId(), 281);
  EXPECT_EQ(Value_GetMember(1, W::NeueFunktion), 1);
  Menu_Back();
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Heizkreise);
  EXPECT_EQ(Value_GetMember(1, W::Type), 0) << "left unconfirmed";

  MenuCommands_Heizung_NeuerHeizkreis(&Neu);
  ASSERT_EQ(Menu_GetCurrentMenuId(), 281);
  MenuCommands_Heizung_SpeichereHeizkreis(&Dieser);
  ASSERT_EQ(Menu_GetCurrentMenuId(), MENU_ID_CONFIRM_SAVE);
  Menu_Dispatch(MENU_KEY_OK, 0, 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Heizkreise);
  EXPECT_EQ(Value_GetMember(1, W::Type), 1);
  EXPECT_EQ(Value_GetMember(1, W::NeueFunktion), 0);

  Menu_OpenMenu(281);
  MenuCommands_Heizung_LoescheHeizkreis(&Dieser);
  Menu_Dispatch(MENU_KEY_OK, 0, 0);  // no
  EXPECT_EQ(Menu_GetCurrentMenuId(), 281);
  EXPECT_EQ(Value_GetMember(1, W::Type), 1);
  MenuCommands_Heizung_LoescheHeizkreis(&Dieser);
  Menu_Dispatch(MENU_KEY_UP, 0, 0);
  Menu_Dispatch(MENU_KEY_OK, 0, 0);
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_Heizung_Heizkreise);
  EXPECT_EQ(Value_GetMember(1, W::Type), 0);
  Menu_ResetEngineForTest();
}

// A circuit can be added while one of the seven has its Type clear; the
// menus ask through the free-slot test of group 6.
TEST_F(OptionalFunctionTest, AFreeHeatingCircuitSlotIsOneWithoutType) {
  for (int32_t N = 1; N <= 7; ++N) Setze("Heizung_Heizkreis" + std::to_string(N) + "_Type", 1);
  EXPECT_EQ(Heizkreis_IstFreierPlatzVorhanden(), 0);
  EXPECT_EQ(App_IstFreierPlatzVorhanden(HEIZKREIS_GRUPPE), 0);
  Setze("Heizung_Heizkreis5_Type", 0);
  EXPECT_EQ(Heizkreis_IstFreierPlatzVorhanden(), 1);
  EXPECT_EQ(App_IstFreierPlatzVorhanden(HEIZKREIS_GRUPPE), 1);
}

}  // namespace
