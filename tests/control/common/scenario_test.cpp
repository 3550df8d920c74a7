// Scenarios as tables in the running controller: inputs become readings,
// manual modes reach the host's channels, and settings out of range that the
// host writes raw leave the controller running.
#include <gtest/gtest.h>

#include "control/scenario.h"

namespace {

using szenario::ScenarioTest;
using szenario::Zeile;

TEST_F(ScenarioTest, InputsAndManualMode) {
  Spiele({
      {{{"Sensor_Regler_S1_Type", 3}, {"S1", 40.0}, {"R2", 1000.0}},
       1,
       {{"S1", 400}, {"Sensor_Regler_S1_Status", 7}, {"S2", 0}, {"Kanal0", 0}}},
      {{{"Relais_Regler_R1_Handbetrieb", 4}}, 1, {{"Kanal0", 100000}, {"Relais_Regler_R1_Status", 5}}},
      {{{"R1", 3000.0}}, 1, {{"S1", 8888}, {"Sensor_Regler_S1_Status", 8}, {"Kanal0", 100000}}},
      {{{"Sensor_Regler_S1_Type", 2}, {"S1", -12.3}}, 1, {{"S1", -123}, {"Sensor_Regler_S1_Status", 7}}},
      {{{"Relais_Regler_R1_Handbetrieb", 0}, {"Relais_Regler_R7_Handbetrieb", 4}},
       2,
       {{"Kanal0", 0}, {"Relais_Regler_R1_Status", 2}, {"Kanal6", 1}, {"Relais_Regler_R7_Wert", 100}}},
  });
}

// Values the host writes raw may lie outside every range the menus keep to:
// the configuration refuses what it cannot follow, and the controller goes
// on converting inputs and driving outputs.
TEST_F(ScenarioTest, ForeignSettingsDoNotStopTheController) {
  Lade("anlage_basic.txt");
  const std::pair<const char*, int32_t> Fremd[] = {
      {"Sensor_Regler_S2_Type", 200},         {"SensorGrundfosAnalog_Regler_S21_Type", 50},
      {"Sensor_Modul1_S1_Type", -7},          {"Relais_Regler_R5_Handbetrieb", 9},
      {"Ausgang_Regler_A1_Handbetrieb", -4},  {"Aktor1_RelaisNr", 127},
      {"Aktor2_AusgangNr", -1},               {"Aktor75_Funktion", 0x0101},
      {"Aktor75_RelaisNr", 2},                {"Aktor4_Funktion", 0},
      {"Solar_SystemId", 999999},             {"Heizung_Heizkreis1_Type", 1},
      {"Heizung_Heizkreis1_OFernzugriff", 1}, {"Heizung_Heizkreis1_Fernzugriff_Modus", 9},
      {"Relais_Regler_R2_MinDrehzahl", -100}, {"Relais_Regler_R2_MaxDrehzahl", 120},
      {"Blockierschutz_dtLaufzeit", 0},       {"Wsu3_Belegt", 1},
      {"Wsu3_Schaltuhr_Woche_Initialisiert", 1}, {"InbetriebnahmeAbgeschlossen", 1},
  };
  for (const auto& [Name, Wert] : Fremd) Setze(Name, Wert);
  Spiele({
      {{{"S1", 55.5}, {"Relais_Regler_R3_Handbetrieb", 4}},
       3,
       {{"S1", 555}, {"Kanal2", 100000}, {"Sensor_Regler_S2_Status", 6}}},
      {{{"S1", 20.0}, {"Relais_Regler_R3_Handbetrieb", 0}}, 20, {{"S1", 200}, {"Kanal2", 0}}},
  });
  EXPECT_EQ(Lies("Relais_Regler_R5_Status"), 9) << "relay 5 runs automatic, off without a request";
}

}  // namespace

namespace {

// Heat demand 1 switches relay 2 (host channel 1) by the boiler minimum
// protection on S3 (Pt1000): on at or below 55 degC, off at 60 degC.
class HeatDemandScenarioTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    for (const auto& [Name, Wert] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"Solar_SystemId", 1},
             {"InbetriebnahmeAbgeschlossen", 1},
             {"Sensor_Regler_S3_Type", 3},
             {"Heizung_RelaisAnforderung1_Aktiviert_Modus", 1},
             {"Heizung_RelaisAnforderung1_ORelais1", 1},
             {"Heizung_RelaisAnforderung1_Relais1_Nr", 2},
             {"Heizung_RelaisAnforderung1_OKesselschutzMin", 1},
             {"Heizung_RelaisAnforderung1_Kesselschutz_Sensor1_Nr", 3},
         }) {
      Setze(Name, Wert);
    }
  }
};

TEST_F(HeatDemandScenarioTest, BoilerMinimumProtectionSwitchesRelay2) {
  Temperatur(3, 40.0);
  std::vector<int32_t> Verlauf;
  int32_t Ein = 0;
  for (int S = 1; S <= 20; ++S) {
    Sekunden(1);
    Verlauf.push_back(Kanal(1));
    if (Ein == 0 && Kanal(1) == 100000) Ein = S;
  }
  for (int S = 1; S <= 15; ++S) EXPECT_EQ(Verlauf[S - 1], 0) << "second " << S << ": the start-up delay";
  EXPECT_GE(Ein, 16);
  EXPECT_LE(Ein, 18) << "on within about 18 seconds";
  Spiele({
      {{}, 0, {{"Kanal1", 100000}, {"Relais_Regler_R2_Status", 10}, {"Heizung_RelaisAnforderung1_Status", 10},
               {"Heizung_RelaisAnforderung1_Status_Anzeige", 29}}},
      {{{"S3", 57.0}}, 5, {{"Kanal1", 100000}, {"Relais_Regler_R2_Status", 10}}},
      {{{"S3", 61.0}}, 3, {{"Kanal1", 0}, {"Relais_Regler_R2_Status", 9}, {"Heizung_RelaisAnforderung1_Status", 9}}},
      {{{"S3", 56.0}}, 3, {{"Kanal1", 0}}},
      {{{"S3", 55.0}}, 3, {{"Kanal1", 100000}}},
  });
  EXPECT_EQ(Lies("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 2);
}

// Variants, each from a running demand: the maximum protection beats manual
// on; without the relay option no protection acts; the minimum run time
// holds the relay after the demand ends.
TEST_F(HeatDemandScenarioTest, Variants) {
  Temperatur(3, 70.0);
  Sekunden(17);
  Spiele({
      {{}, 1, {{"Kanal1", 0}}},
      {{{"Heizung_RelaisAnforderung1_Handbetrieb", 4}}, 2, {{"Kanal1", 100000}}},
      {{{"Heizung_RelaisAnforderung1_OKesselschutzMax", 1}, {"S3", 90.0}},
       3,
       {{"Kanal1", 0}, {"Heizung_RelaisAnforderung1_Status_Anzeige", 29}}},
      {{{"S3", 85.0}}, 3, {{"Kanal1", 100000}}},
      {{{"Heizung_RelaisAnforderung1_Handbetrieb", 2}, {"S3", 40.0}}, 3, {{"Kanal1", 100000}}},
      {{{"Heizung_RelaisAnforderung1_ORelais1", 0}}, 3, {{"Kanal1", 0}}},
      {{{"Heizung_RelaisAnforderung1_ORelais1", 1},
        {"S3", 70.0},
        {"Heizung_RelaisAnforderung1_OMindestlaufzeit", 1},
        {"Heizung_RelaisAnforderung1_Mindestlaufzeit_tMin", 1},
        {"Heizung_RelaisAnforderung1_Handbetrieb", 4}},
       3,
       {{"Kanal1", 100000}}},
      {{{"Heizung_RelaisAnforderung1_Handbetrieb", 2}},
       30,
       {{"Kanal1", 100000}, {"Heizung_RelaisAnforderung1_Status_Anzeige", 28}}},
      {{}, 35, {{"Kanal1", 0}, {"Heizung_RelaisAnforderung1_Status", 9}}},
  });
}

}  // namespace
