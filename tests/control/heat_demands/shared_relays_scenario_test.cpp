// The heating part's shared pumps and valves in the running controller: a
// real relay follows the virtual relay 43..46 that the heating functions
// switch. Heating circuit 1's pump drives virtual relay 43; pump 1 drives
// relay 4 (host channel 3), valve 1 relay 5 (channel 4); the fixture
// (shared_pump.txt) says how.
#include <gtest/gtest.h>

#include "app/control_steps.h"
#include "control/scenario.h"

namespace {

using szenario::ScenarioTest;
using szenario::Zeile;

constexpr int32_t Ein = 100000;

class SharedRelayTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    Lade("shared_pump.txt");
    Temperatur(1, 35.0);
    Temperatur(2, 20.0);  // summer: the circuit does not heat
    Sekunden(CONTROLLER_STARTUP_DELAY_SECONDS + 5);
  }
};

// The circuit heats in winter: its pump request reaches relay 43, and pump
// 1 switches relay 4 with it; in summer both are off.
TEST_F(SharedRelayTest, ACircuitPumpOnSharedPump1SwitchesItsRelay) {
  Spiele({
      {{}, 1,
       {{"Heizung_Heizkreis1_Status", 9}, {"Relais_Virtuell_R3_Wert", 0}, {"Kanal3", 0},
        {"Heizung_RelaisPumpe1_Status", 9}, {"Heizung_RelaisPumpe1_Name", 0x0102},
        {"Heizung_RelaisPumpe1_Type", 2}}},
      {{{"S2", 0.0}}, 3,
       {{"Heizung_Heizkreis1_Status", 10}, {"Relais_Virtuell_R3_Wert", 100}, {"Kanal3", Ein},
        {"Relais_Regler_R4_Wert", 100}, {"Heizung_RelaisPumpe1_Status", 10}}},
      {{{"S2", 20.0}}, 3, {{"Heizung_Heizkreis1_Status", 9}, {"Kanal3", 0}, {"Heizung_RelaisPumpe1_Status", 9}}},
  });
}

// A heat demand given relay 43 as its relay drives the shared pump the same
// way: in its manual mode "on" relay 4 runs, "off" stops it.
TEST_F(SharedRelayTest, AHeatDemandOnRelay43DrivesTheSharedPump) {
  Setze({{"Heizung_RelaisAnforderung1_Aktiviert_Modus", 1},
         {"Heizung_RelaisAnforderung1_ORelais1", 1},
         {"Heizung_RelaisAnforderung1_Relais1_Nr", 43},
         {"Heizung_RelaisAnforderung1_Handbetrieb", 4}});
  Spiele({
      {{}, 4, {{"Heizung_Heizkreis1_Status", 9}, {"Heizung_RelaisAnforderung1_Status", 10}, {"Kanal3", Ein}}},
      {{{"Heizung_RelaisAnforderung1_Handbetrieb", 0}}, 3,
       {{"Heizung_RelaisAnforderung1_Status", 9}, {"Kanal3", 0}, {"Heizung_RelaisPumpe1_Status", 9}}},
  });
}

// Start by temperature on S5 (60.0 degC) and a timed run-on of 20 s: the
// pump waits for its sensor, then follows the circuit, and keeps running
// 20 s after the circuit stopped. With the run-on by temperature (50.0
// degC) it runs on while S5 stays at or above it.
TEST_F(SharedRelayTest, StartByTemperatureAndRunOn) {
  Setze({{"Heizung_RelaisPumpe1_AnlaufNachlauf_Sensor1_Nr", 5},
         {"Heizung_RelaisPumpe1_Anlauf_Modus", 1},
         {"Heizung_RelaisPumpe1_Nachlauf_Modus", 2},
         {"Heizung_RelaisPumpe1_Nachlauf_dtNachlauf", 20}});
  Temperatur(5, 55.0);
  Spiele({
      {{{"S2", 0.0}}, 5, {{"Relais_Virtuell_R3_Wert", 100}, {"Kanal3", 0}, {"Heizung_RelaisPumpe1_Status", 9}}},
      {{{"S5", 60.0}}, 3, {{"Kanal3", Ein}, {"Heizung_RelaisPumpe1_Status", 10}}},
      {{{"S5", 40.0}}, 3, {{"Kanal3", Ein}}},
      {{{"S2", 20.0}}, 12, {{"Relais_Virtuell_R3_Wert", 0}, {"Kanal3", Ein}, {"Heizung_RelaisPumpe1_Status", 10}}},
      {{}, 12, {{"Kanal3", 0}, {"Heizung_RelaisPumpe1_Status", 9}}},
  });
  Setze("Heizung_RelaisPumpe1_Nachlauf_Modus", 1);
  Spiele({
      {{{"S2", 0.0}, {"S5", 70.0}}, 4, {{"Kanal3", Ein}}},
      {{{"S2", 20.0}}, 30, {{"Relais_Virtuell_R3_Wert", 0}, {"Kanal3", Ein}}},
      {{{"S5", 49.0}}, 3, {{"Kanal3", 0}, {"Heizung_RelaisPumpe1_Status", 9}}},
  });
}

// A valve follows its virtual relay; here relay 45 is switched by hand (the
// virtual relay's manual mode), as any function on it would. The valve's
// own manual modes hold its relay whatever relay 45 does.
TEST_F(SharedRelayTest, AValveFollowsItsVirtualRelay) {
  Spiele({
      {{}, 1, {{"Kanal4", 0}, {"Heizung_RelaisVentil1_Status", 9}, {"Heizung_RelaisVentil1_Name", 0x0103}}},
      {{{"Relais_Virtuell_R5_Handbetrieb", 4}}, 3, {{"Kanal4", Ein}, {"Heizung_RelaisVentil1_Status", 10}}},
      {{{"Heizung_RelaisVentil1_Handbetrieb", 0}}, 2, {{"Kanal4", 0}, {"Heizung_RelaisVentil1_Status", 2}}},
      {{{"Heizung_RelaisVentil1_Handbetrieb", 2}}, 2, {{"Kanal4", Ein}, {"Heizung_RelaisVentil1_Status", 10}}},
      {{{"Relais_Virtuell_R5_Handbetrieb", 2}}, 3, {{"Kanal4", 0}, {"Heizung_RelaisVentil1_Status", 9}}},
      {{{"Heizung_RelaisVentil1_Handbetrieb", 4}}, 2, {{"Kanal4", Ein}, {"Heizung_RelaisVentil1_Status", 5}}},
  });
}

// Deactivating pump 1 as the menu does deletes its object: its settings
// return to their defaults, its record is given back at once and relay 4
// stays off while the circuit heats. Activating it again creates it anew
// with a record that drives no relay until one is chosen.
TEST_F(SharedRelayTest, DeactivatingAPumpDeletesItAndFreesItsRelay) {
  Spiele({{{{"S2", 0.0}}, 3, {{"Kanal3", Ein}}}});
  Value_SetById(Id("Heizung_RelaisPumpe1_Aktiviert_Modus"), 0);
  Spiele({{{}, 3,
           {{"Kanal3", 0}, {"Aktor5_Funktion", 0}, {"Aktor5_RelaisNr", 0}, {"Heizung_RelaisPumpe1_Relais1_Nr", 0},
            {"Heizung_RelaisPumpe1_Relais1_Funktion", 0}, {"Heizung_RelaisPumpe1_Type", 0},
            {"Heizung_RelaisPumpe1_Status", 0}}}});
  Value_SetById(Id("Heizung_RelaisPumpe1_Aktiviert_Modus"), 1);
  Sekunden(3);
  const int32_t Aktor = Lies("Heizung_RelaisPumpe1_Relais1_Nr");
  ASSERT_GT(Aktor, 0);
  EXPECT_EQ(Lies("Heizung_RelaisPumpe1_Relais1_Funktion"), 0x0143);
  EXPECT_EQ(Lies("Aktor" + std::to_string(Aktor) + "_Funktion"), 0x0143);
  EXPECT_EQ(Lies("Aktor" + std::to_string(Aktor) + "_RelaisNr"), 0);
  EXPECT_EQ(Lies("Heizung_RelaisPumpe1_Status"), 10) << "it follows relay 43, with no real relay yet";
  EXPECT_EQ(Kanal(3), 0);
  Setze("Aktor" + std::to_string(Aktor) + "_RelaisNr", 4);
  Sekunden(3);
  EXPECT_EQ(Kanal(3), Ein);
}

}  // namespace
