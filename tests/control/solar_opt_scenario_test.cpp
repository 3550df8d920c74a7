// The solar optional functions in the running controller with scheme 111
// (collector field 1 on S1, store 1 on S2, the solar pump on relay 1): a
// function stored in slot 1 is defined at start-up and steps every second
// together with the solar system that acts on what it publishes.
#include <gtest/gtest.h>

#include "control/actuators.h"
#include "control/scenario.h"
#include "control/solar_system.h"
#include "control/system_scheme.h"

namespace {

using szenario::ScenarioTest;
using szenario::Zeile;

class SolarOptScenarioTest : public ScenarioTest {
 protected:
  // Scheme 111 with a function of class Klasse (instance 1) stored in slot 1,
  // then past the start-up delay.
  void Starte(int32_t Klasse, std::initializer_list<std::pair<const char*, int32_t>> Einstellungen = {}) {
    Lade("solar_111.txt");
    Setze({{"Solar_Wf1_Type", Klasse}, {"Solar_Wf1_Nr", 1}, {"Solar_Wf1_Aktiviert_Modus", 1}});
    Setze(Einstellungen);
    Sekunden(CONTROLLER_STARTUP_DELAY_SECONDS + 1);
    ASSERT_GT(Lies("Solar_Relais1_Nr"), 0);
    Sekunden(2);
  }
};

// Collector 3.0 degC with the store at 30 degC: the pump runs at 100 % to
// warm the collector from the store; 6.0 degC ends it. A store at or below
// 5.0 degC is never taken as the heat source.
TEST_F(SolarOptScenarioTest, FrostProtectionRunsThePumpFromAWarmStore) {
  Starte(5);
  EXPECT_EQ(Lies("Solar_Wf1_Name"), 0x0105);
  EXPECT_EQ(Lies("Solar_Wf1_Frostschutz_Name"), 0x0105);
  EXPECT_EQ(Lies("Solar_SortierteWf1_MenuId"), 484);
  EXPECT_EQ(Lies("Solar_SortierteWf1_StatusMenuId"), 894);
  Spiele({
      {{{"S1", 10.0}, {"S2", 30.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S1", 3.0}}, 3, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Wf1_Status", 10}}},
      {{{"S1", 5.9}}, 3, {{"Relais_Regler_R1_Wert", 100}}},
      {{{"S1", 6.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S1", 3.0}, {"S2", 5.0}}, 5, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S2", 7.0}}, 5, {{"Relais_Regler_R1_Wert", 100}}},
  });
}

}  // namespace
