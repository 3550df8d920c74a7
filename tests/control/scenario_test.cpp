// Scenarios as tables in the running controller: inputs become readings,
// manual modes reach the host's channels, and settings out of range that the
// host writes raw leave the controller running.
#include <gtest/gtest.h>

#include "control/scenario.h"

namespace {

using szenario::SzenarioTest;
using szenario::Zeile;

TEST_F(SzenarioTest, EingaengeUndHandbetrieb) {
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
TEST_F(SzenarioTest, FremdeEinstellungenHaltenDenReglerNichtAn) {
  Lade("anlage_grund.txt");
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
