// System optional functions in the running controller on the threaded fake
// host, with the default scheme (its solar pump on R1): source S3 and sink
// S4 (Pt1000); the functions' relays R2 to R5 through actuator records 10
// to 13, as the menus' choice of a relay leaves them. A relay switches at
// 100 %; the speed goes to the signal output paired with it.
#include <gtest/gtest.h>

#include <string>

#include "control/common/optional_functions.h"
#include "control/scenario.h"

namespace {

using szenario::ScenarioTest;
using szenario::Zeile;

class SystemOptScenarioTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    Setze({{"InbetriebnahmeAbgeschlossen", 1},
           {"EntwicklerModus_MittelwertbildungAus", 1},
           {"Sensor_Regler_S3_Type", 3},
           {"Sensor_Regler_S4_Type", 3},
           {"Sensor_Regler_S5_Type", 3}});
  }
  // Slot N holds a function of class Klasse (instance 1) whose Relais1 is
  // actuator function (FunktionsNr, 1) on relay Relais, through record
  // Aktor.
  static void Funktion(int32_t N, int32_t Klasse, int32_t FunktionsNr, int32_t Aktor, int32_t Relais) {
    const std::string Platz = "Anlage_Wf" + std::to_string(N) + "_";
    Setze(Platz + "Type", Klasse);
    Setze(Platz + "Nr", 1);
    if (FunktionsNr == 0) return;
    const int32_t Id = FunktionsNr | 0x100;
    Setze(Platz + "Relais1_Funktion", Id);
    Setze(Platz + "Relais1_Nr", Aktor);
    Setze("Aktor" + std::to_string(Aktor) + "_Funktion", Id);
    Setze("Aktor" + std::to_string(Aktor) + "_RelaisNr", Relais);
  }
  // A heat exchange in slot 1 from S3 to S4 on R2 at 30 % minimum speed.
  static void Waermeaustausch() {
    Funktion(1, 5, 24, 10, 2);
    Setze({{"Aktor10_AusgangNr", 2}, {"Ausgang_Regler_A2_MinDrehzahl", 30}, {"Ausgang_Regler_A2_ODrehzahl", 1}});
    Setze({{"Anlage_Wf1_Sensor1_Nr", 3}, {"Anlage_Wf1_Sensor2_Nr", 4}});
  }
  static void InBetrieb() { Sekunden(CONTROLLER_STARTUP_DELAY_SECONDS + 1); }
};

// Heat exchange with its defaults (6.0/4.0 K, nominal 10.0 K, rise 2.0 K,
// sink maximum 60.0 with 2.0 K) and 30 % minimum speed. The sink at its
// maximum stops the exchange whatever the difference; it resumes at 58.0
// (the source is raised to 80.0 there, as at 60.0 the difference of 2.0 K
// would be below the switch-off difference).
TEST_F(SystemOptScenarioTest, HeatExchangeSpeedAndSinkMaximum) {
  Waermeaustausch();
  InBetrieb();
  Spiele({
      {{{"S3", 60.0}, {"S4", 40.0}}, 3,
       {{"Anlage_Wf1_Status", 10}, {"Ausgang_Regler_A2_Wert", 80}}},
      {{{"S3", 80.0}, {"S4", 60.0}}, 2, {{"Anlage_Wf1_Status", 9}, {"Ausgang_Regler_A2_Wert", 0}}},
      {{{"S4", 59.0}}, 2, {{"Anlage_Wf1_Status", 9}, {"Ausgang_Regler_A2_Wert", 0}}},
      {{{"S4", 58.0}}, 2, {{"Anlage_Wf1_Status", 10}, {"Ausgang_Regler_A2_Wert", 90}}},
      {{{"S3", 50.0}, {"S4", 40.0}}, 2, {{"Anlage_Wf1_Status", 10}, {"Ausgang_Regler_A2_Wert", 30}}},
      {{{"Anlage_Wf1_Aktiviert_Modus", 0}}, 2, {{"Anlage_Wf1_Status", 6}, {"Ausgang_Regler_A2_Wert", 0}}},
  });
}

// Flow monitoring of R3, which a parallel relay (slot 2) drives after the
// heat exchange's pump R2: with no flow on the pulse input for the 30 s
// monitoring time R3 is held at 0 by the block at priority 55 (the parallel
// relay still asks for it at 75), until the reset is set.
TEST_F(SystemOptScenarioTest, FlowMonitoringBlocksTheParallelRelayUntilReset) {
  Waermeaustausch();
  Funktion(2, 1, 19, 11, 3);
  Setze({{"Anlage_Wf2_Bezugsrelais1_Nr", 2}, {"Relais_Regler_R3_ODrehzahl", 1}});
  Funktion(3, 12, 0, 0, 0);
  Setze({{"Anlage_Wf3_Volumenstromueberwachung_Sensor1_Nr", 16}, {"Anlage_Wf3_Bezugsrelais1_Nr", 3}});
  InBetrieb();
  // R3 follows R2 on and off (the speed goes to R2's output); the block
  // comes in the pass after the counter has reached 30 s.
  Spiele({
      {{{"S3", 30.0}, {"S4", 40.0}}, 2,
       {{"Relais_Regler_R2_Wert", 0}, {"Relais_Regler_R3_Wert", 0}, {"Anlage_Wf2_Status", 9}, {"Anlage_Wf3_Status", 9}}},
      {{{"S3", 60.0}}, 3,
       {{"Relais_Regler_R2_Wert", 100}, {"Relais_Regler_R3_Wert", 100}, {"Anlage_Wf2_Status", 10}, {"Anlage_Wf3_Status", 10}}},
      {{}, 26, {{"Relais_Regler_R3_Wert", 100}, {"Anlage_Wf3_Status", 10}, {"Anlage_Wf3_Volumenstromueberwachung_Status_Gesperrt", 0}}},
      {{}, 4,
       {{"Relais_Regler_R3_Wert", 0},
        {"Anlage_Wf3_Status", 8},
        {"Anlage_Wf3_Volumenstromueberwachung_Status_Gesperrt", 1},
        {"Anlage_Wf2_Status", 10},
        {"Relais_Regler_R2_Wert", 100}}},
      {{}, 60, {{"Relais_Regler_R3_Wert", 0}, {"Anlage_Wf3_Status", 8}, {"Relais_Regler_R2_Wert", 100}}},
      {{{"Anlage_Wf3_Volumenstromueberwachung_Status_Ruecksetzen", 1}}, 2,
       {{"Relais_Regler_R3_Wert", 100},
        {"Anlage_Wf3_Status", 10},
        {"Anlage_Wf3_Volumenstromueberwachung_Status_Gesperrt", 0},
        {"Anlage_Wf3_Volumenstromueberwachung_Status_Ruecksetzen", 0}}},
  });
}

// The holiday excess-heat dissipation runs the function block: while the
// holiday is on, S5 at 80.0 switches its relay R5 on and 70.0 off again.
// The scheme names its relay function (18, 0); the actuator record carries
// it as the menus' choice of a relay leaves it.
TEST_F(SystemOptScenarioTest, HolidayExcessHeatDissipation) {
  Setze({{"Aktor13_Funktion", 0x0012},
         {"Aktor13_RelaisNr", 5},
         {"Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Nr", 13},
         {"Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Sensor1_Nr", 5},
         {"Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Aktiviert", 1}});
  InBetrieb();
  Spiele({
      {{{"S5", 85.0}}, 2, {{"Relais_Regler_R5_Wert", 0}}},
      {{{"Urlaubsfunktion_Tage", 3}}, 2, {{"Relais_Regler_R5_Wert", 100}}},
      {{{"S5", 75.0}}, 2, {{"Relais_Regler_R5_Wert", 100}}},
      {{{"S5", 70.0}}, 2, {{"Relais_Regler_R5_Wert", 0}}},
      {{{"S5", 80.0}}, 2, {{"Relais_Regler_R5_Wert", 100}}},
      {{{"Urlaubsfunktion_Tage", 0}}, 2, {{"Relais_Regler_R5_Wert", 0}}},
  });
}

}  // namespace

namespace {

// A system or solar slot is taken while its Nr is set, whatever its name
// holds: with all sixteen numbered, none is free, though no name has been
// written; one slot's Nr cleared frees it again, though its name stays.
TEST_F(SystemOptScenarioTest, AFreeSlotIsOneWithoutNr) {
  InBetrieb();
  for (const char* Gruppe : {"Anlage_Wf", "Solar_Wf"}) {
    const int32_t Nr = std::string(Gruppe) == "Anlage_Wf" ? 3 : 2;
    EXPECT_EQ(App_IstFreierPlatzVorhanden(Nr), 1) << Gruppe;
    for (int32_t N = 1; N <= 16; ++N) {
      Setze(Gruppe + std::to_string(N) + "_Nr", N);
      Setze(Gruppe + std::to_string(N) + "_Name", 0);
    }
    Sekunden(2);
    EXPECT_EQ(App_IstFreierPlatzVorhanden(Nr), 0) << Gruppe;
    Setze(std::string(Gruppe) + "16_Nr", 0);
    Setze(std::string(Gruppe) + "16_Name", 0x0105);
    Sekunden(2);
    EXPECT_EQ(App_IstFreierPlatzVorhanden(Nr), 1) << Gruppe;
  }
}

}  // namespace
