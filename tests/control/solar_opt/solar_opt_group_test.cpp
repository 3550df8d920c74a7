// The group of the solar optional functions as the menus use it, with scheme
// 111 (one collector field, one store): what each class offers to create,
// creating, confirming and deleting against that offer, the sorted list with
// its menu pages, a stored type no class has, and the records a created
// function keeps over restarts.
#include <gtest/gtest.h>

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/optional_functions.h"
#include "control/common/startup_context.h"
#include "control/control_fixture.h"
#include "control/solar_opt/solar_opt_group.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

using namespace steuerung;
using Slot = Solar_WfWert;
using Sortiert = Solar_SortierteWfWert;

class SolarOptGroupTest : public SteuerungTest {
 protected:
  void SetUp() override {
    SteuerungTest::SetUp();
    Setze("Solar_SystemId", 10101);
    Lauf();
    Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  }
  // One run of the start-up machine on the live environment, then the
  // updaters, as the controller runs them after it.
  static void Lauf() {
    App_KonfiguriereVollstaendig(Aktoren_GetUmgebung(), 1);
    App_AktualisiereKonfiguration(Aktoren_GetUmgebung());
  }
  static ZccUmgebung* U() { return Anzeige_GetUmgebung(); }
  static int32_t Neu(uint16_t Id, uint16_t* Menu = nullptr) {
    uint16_t Seite = 0;
    const int32_t Objekt = SolarWf_NeueWahlfunktion(U(), Id, &Seite);
    if (Menu != nullptr) *Menu = Seite;
    return Objekt;
  }
  static int32_t Angebot(const char* Klasse) { return Wert(std::string("Solar_NeueWfType") + Klasse + "_Name"); }
};

TEST_F(SolarOptGroupTest, CreateConfirmAndDeleteAgainstTheOffer) {
  // One collector field and one store: each bound class offers instance 1
  // (key 0); the rise function needs an edition feature, the irradiation
  // bypass an edition without it.
  EXPECT_EQ(Angebot("Frostschutz"), 0x0005);
  EXPECT_EQ(Angebot("Bypass"), 0x0002);
  EXPECT_EQ(Angebot("ExtWT"), 0x0009);
  EXPECT_EQ(Angebot("Volumenstromueberwachung"), 0x000D);
  EXPECT_EQ(Angebot("Anstiegsfunktion"), 0);

  uint16_t Menu = 0;
  ASSERT_EQ(Neu(0x0005, &Menu), 1);
  EXPECT_EQ(Menu, 484);
  EXPECT_EQ(Value_GetMember(1, Slot::Type), SOLAR_WF_FROSTSCHUTZ);
  EXPECT_EQ(Value_GetMember(1, Slot::Nr), 1);
  EXPECT_EQ(Value_GetMember(1, Slot::NeueFunktion), 1);
  EXPECT_EQ(Wert("Solar_Wf1_Frostschutz_KollektorMaske"), 1);
  EXPECT_EQ(Wert("Solar_Wf1_Frostschutz_Vorrang1"), 1) << "one store in use: rank 1";
  EXPECT_EQ(Wert("Solar_Wf1_Frostschutz_Vorrang2"), 0);
  EXPECT_EQ(Angebot("Frostschutz"), 0) << "the only collector field has one";
  EXPECT_EQ(Neu(0x0105), 0) << "a second is refused";
  EXPECT_EQ(SolarWf_BestaetigeNeueFunktion(U(), 0x0105), 1);
  EXPECT_EQ(Value_GetMember(1, Slot::NeueFunktion), 0);

  // A bypass takes a relay of its own (function 9, instance 1) and is listed
  // before the frost protection (user priorities 0 and 5).
  ASSERT_EQ(Neu(0x0002, &Menu), 2);
  EXPECT_EQ(Menu, 458);
  EXPECT_EQ(Wert("Solar_Wf1_Bypass_Relais1_Funktion"), 0x0109);
  EXPECT_GT(Wert("Solar_Wf1_Bypass_Relais1_Nr"), 0);
  SolarWf_BestaetigeNeueFunktion(U(), 0x0102);
  EXPECT_EQ(Value_GetMember(1, Sortiert::Name), 0x0102);
  EXPECT_EQ(Value_GetMember(1, Sortiert::MenuId), 458);
  EXPECT_EQ(Value_GetMember(1, Sortiert::StatusMenuId), 868);
  EXPECT_EQ(Value_GetMember(2, Sortiert::Name), 0x0105);
  EXPECT_EQ(Value_GetMember(2, Sortiert::MenuId), 484);
  EXPECT_EQ(Value_GetMember(2, Sortiert::StatusMenuId), 894);
  EXPECT_EQ(static_cast<uint16_t>(Value_GetMember(3, Sortiert::MenuId)), 0xFFFF);
  EXPECT_EQ(Value_GetMember(2, Slot::Name), 0x0102);
  EXPECT_EQ(Value_GetMember(2, Slot::MenuId), 458);

  // Deleted: the slot and the class record back to their defaults, the
  // class offers again, the list closes up.
  Setze("Solar_Wf1_Frostschutz_TKolEin_C", 20);
  EXPECT_EQ(SolarWf_LoescheWahlfunktion(U(), 0x0105), 1);
  EXPECT_EQ(Value_GetMember(1, Slot::Type), 0);
  EXPECT_EQ(Value_GetMember(1, Slot::Nr), 0);
  EXPECT_EQ(Wert("Solar_Wf1_Frostschutz_TKolEin_C"), 40);
  EXPECT_EQ(Angebot("Frostschutz"), 0x0005);
  EXPECT_EQ(Value_GetMember(1, Sortiert::Name), 0x0102);
  EXPECT_EQ(Value_GetMember(2, Sortiert::Name), 0);
  EXPECT_EQ(SolarWf_IstFreierPlatzVorhanden(), 1);
}

// The slot classes take any free slot up to sixteen; then nothing more is
// offered and the menus see no free slot.
TEST_F(SolarOptGroupTest, SixteenSlotsThenNoneFree) {
  for (int32_t I = 1; I <= SOLAR_WF_SLOTS; ++I) {
    ASSERT_EQ(Neu(static_cast<uint16_t>(Angebot("Volumenstromueberwachung"))), I) << "slot " << I;
    SolarWf_BestaetigeNeueFunktion(U(), static_cast<uint16_t>(Value_GetMember(I, Slot::Name)));
  }
  EXPECT_EQ(SolarWf_IstFreierPlatzVorhanden(), 0);
  EXPECT_EQ(App_IstFreierPlatzVorhanden(SOLAR_WF_GRUPPE), 0);
  EXPECT_EQ(Angebot("Volumenstromueberwachung"), 0);
  EXPECT_EQ(Angebot("Frostschutz"), 0);
  EXPECT_EQ(Value_GetMember(16, Slot::StatusMenuId), 948 + 16 - 1);
}

// A type no class has, read from the settings, is an empty slot: the
// controller starts, nothing is listed, the others run.
TEST_F(SolarOptGroupTest, AStoredTypeAboveFifteenIsAnEmptySlot) {
  Value_SetMemberRaw(3, Slot::Type, 16);
  Value_SetMemberRaw(3, Slot::Nr, 1);
  Value_SetMemberRaw(5, Slot::Type, SOLAR_WF_DRUCK);
  Value_SetMemberRaw(5, Slot::Nr, 1);
  Lauf();
  EXPECT_EQ(Value_GetMember(3, Slot::Name), 0);
  EXPECT_EQ(Value_GetMember(5, Slot::Name), 0x010E);
  EXPECT_EQ(Value_GetMember(1, Sortiert::Name), 0x010E);
  EXPECT_EQ(Value_GetMember(2, Sortiert::Name), 0);
}

// The relay records of a created function are renewed by its define-IO step
// in every run of the start-up machine: they outlive any number of restarts.
TEST_F(SolarOptGroupTest, ACreatedFunctionKeepsItsRelayRecordOverRestarts) {
  ASSERT_EQ(Neu(0x0002), 1);
  SolarWf_BestaetigeNeueFunktion(U(), 0x0102);
  const int32_t Aktor = Aktoren_FindeAktor(0x0109);
  ASSERT_GT(Aktor, 0);
  for (int I = 0; I < 5; ++I) Lauf();
  EXPECT_EQ(Aktoren_FindeAktor(0x0109), Aktor);
  EXPECT_EQ(Value_GetMember(1, Slot::Type), SOLAR_WF_BYPASS);
}

}  // namespace
