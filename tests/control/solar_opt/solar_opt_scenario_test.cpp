// The solar optional functions in the running controller with scheme 111
// (collector field 1 on S1, store 1 on S2, the solar pump on relay 1): a
// function stored in slot 1 is defined at start-up and steps every second
// together with the solar system that acts on what it publishes.
#include <gtest/gtest.h>

#include "control/common/actuators.h"
#include "control/common/system_scheme.h"
#include "control/scenario.h"
#include "control/solar/solar_holiday.h"
#include "control/solar/solar_system.h"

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
  EXPECT_NE(Lies("Solar_Kol1_Name"), 0) << "the collector's name, as after a direct configuration update";
  Spiele({
      {{{"S1", 10.0}, {"S2", 30.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S1", 3.0}}, 3, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Wf1_Status", 10}}},
      {{{"S1", 5.9}}, 3, {{"Relais_Regler_R1_Wert", 100}}},
      {{{"S1", 6.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S1", 3.0}, {"S2", 5.0}}, 5, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S2", 7.0}}, 5, {{"Relais_Regler_R1_Wert", 100}}},
  });
}

// The pressure sensor on the direct input S21 (10.0 bar at 3.5 V): over-
// pressure from 5.50 bar until 5.00 bar and under-pressure from 0.70 bar
// until 1.00 bar, each asking the solar system to shut down.
TEST_F(SolarOptScenarioTest, PressureThresholdsShutTheSolarSystemDown) {
  Starte(14, {{"SensorGrundfosAnalog_Regler_S21_Type", 2},
              {"SensorGrundfosAnalog_Regler_S21_DruckMaximum", 100},
              {"Solar_Wf1_Druckueberwachung_Sensor1_Nr", 21},
              {"Solar_Wf1_Druckueberwachung_Ueberdruck_Aktiviert", 1},
              {"Solar_Wf1_Druckueberwachung_Ueberdruck_OAbschaltung", 1},
              {"Solar_Wf1_Druckueberwachung_Minderdruck_Aktiviert", 1},
              {"Solar_Wf1_Druckueberwachung_Minderdruck_OAbschaltung", 1}});
  const auto Bar = [](double B) { fakehost::components::SetVoltage(13, 0.5 + 3.0 * B / 10.0 + 0.0005); };
  Bar(3.0);
  Spiele({{{{"S1", 80.0}, {"S2", 20.0}}, 5, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Wf1_Status", 10}}}});
  struct Schritt {
    double Bar;
    int32_t Relais;
  };
  const Schritt Tabelle[] = {{5.49, 100}, {5.50, 0}, {5.01, 0}, {5.00, 100}, {0.71, 100},
                             {0.70, 0},   {0.99, 0}, {1.00, 100}};
  int Nr = 0;
  for (const Schritt& S : Tabelle) {
    ++Nr;
    Bar(S.Bar);
    Sekunden(5);
    EXPECT_EQ(Lies("Relais_Regler_R1_Wert"), S.Relais) << "row " << Nr << ": " << S.Bar << " bar";
  }
  // Without the shut-down the states are reported and the pump runs on.
  Setze("Solar_Wf1_Druckueberwachung_Ueberdruck_OAbschaltung", 0);
  Bar(6.0);
  Sekunden(5);
  EXPECT_EQ(Lies("Relais_Regler_R1_Wert"), 100);
}

// A flow sensor on S21 watches the solar pump (reference relay R1): no flow
// for the 30 s monitoring time while store 1 loads locks the store, which
// stops the pump; the lock and its message stay until a reset.
TEST_F(SolarOptScenarioTest, NoFlowWhileLoadingLocksTheStoreUntilAReset) {
  Starte(13, {{"SensorGrundfosAnalog_Regler_S21_Type", 1},
              {"Solar_Wf1_Volumenstromueberwachung_Sensor1_Nr", 21},
              {"Solar_Wf1_Bezugsrelais1_Nr", 1}});
  const auto Volt = [](double V) { fakehost::components::SetVoltage(13, V); };
  Volt(2.0);
  Spiele({
      {{{"S1", 80.0}, {"S2", 20.0}}, 5, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Wf1_Status", 10}}},
  });
  ASSERT_GT(Lies("SensorVolumenstrom_Regler_S21_Wert_LpH"), 0);
  Volt(0.3);  // below the sensor's minimum: no flow
  Spiele({
      {{}, 25, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Wf1_Volumenstromueberwachung_Status_Gesperrt", 0}}},
      {{}, 10, {{"Relais_Regler_R1_Wert", 0}, {"Solar_Wf1_Volumenstromueberwachung_Status_Gesperrt", 1},
                {"Solar_Wf1_Status", 8}}},
  });
  // The flow returns: the store stays locked.
  Volt(2.0);
  Spiele({{{}, 10, {{"Relais_Regler_R1_Wert", 0}, {"Solar_Wf1_Volumenstromueberwachung_Status_Gesperrt", 1}}}});
  Setze("Solar_Wf1_Volumenstromueberwachung_Status_Ruecksetzen", 1);
  Spiele({{{}, 10, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Wf1_Volumenstromueberwachung_Status_Gesperrt", 0},
                    {"Solar_Wf1_Status", 10}}}});
}

// The standby function (class 8) holds the solar run-time table's standby
// entry, except while the holiday lasts: then the holiday function's record
// takes it, and gives it back when the days are over.
TEST_F(SolarOptScenarioTest, TheHolidayTakesTheStandbyEntryWhileItLasts) {
  Starte(8);
  const auto Eintrag = [] { return Solar_GetLaufzeitRecord(Aktoren_GetUmgebung())->Bereitschaft; };
  const SolarBereitschaftZustand* Standby = Eintrag();
  ASSERT_NE(Standby, nullptr);
  EXPECT_NE(Standby, Solar_UrlaubZustand());
  Setze("Urlaubsfunktion_Tage", 3);
  Sekunden(2);
  EXPECT_EQ(Eintrag(), Solar_UrlaubZustand());
  EXPECT_EQ(Lies("Solar_Urlaubsfunktion_Status"), 10);
  Setze("Urlaubsfunktion_Tage", 0);
  Sekunden(2);
  EXPECT_EQ(Eintrag(), Standby);
  EXPECT_EQ(Lies("Solar_Urlaubsfunktion_Status"), 9);
}

}  // namespace
