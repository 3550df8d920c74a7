// The heating optional functions in the running controller: each in slot 1
// with its sensors on the controller's inputs (Pt1000 unless said) and its
// relays on relays 1..3 (host channels 0..2) through actuator records, past
// the start-up delay.
#include <gtest/gtest.h>

#include "control/scenario.h"

namespace {

using szenario::ScenarioTest;

constexpr int32_t Ein = 100000;

class HeatingOptTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    Setze({{"Solar_SystemId", 1}, {"InbetriebnahmeAbgeschlossen", 1}, {"Sensor_Regler_S1_Type", 3}});
  }
  // Function f.1 on actuator record A, driving relay R.
  void Aktor(int32_t A, int32_t Funktion, int32_t Relais) {
    Setze("Aktor" + std::to_string(A) + "_Funktion", 0x0100 | Funktion);
    Setze("Aktor" + std::to_string(A) + "_RelaisNr", Relais);
  }
  void Slot1(int32_t Klasse) {
    Setze({{"Heizung_Wf1_Type", Klasse}, {"Heizung_Wf1_Nr", 1}, {"Heizung_Wf1_Aktiviert_Modus", 1}});
  }
};

// A hot-water heating on S1: after-heating relay 1, load pump on relay 2
// with a run-on of one minute; on at 40.0, off at 45.0 degC.
TEST_F(HeatingOptTest, HotWaterHeatingWithTheLoadPumpsRunOn) {
  Aktor(1, 35, 1);
  Aktor(2, 36, 2);
  Setze({{"Heizung_Wf1_Sensor1_Nr", 1},
         {"Heizung_Wf1_NhRelais1_Funktion", 0x0123},
         {"Heizung_Wf1_NhRelais1_Nr", 1},
         {"Heizung_Wf1_Relais2_Funktion", 0x0124},
         {"Heizung_Wf1_Relais2_Nr", 2},
         {"Heizung_Wf1_ThBwErwaermung_OLadepumpe", 1},
         {"Heizung_Wf1_ThBwErwaermung_ONachlaufzeit", 1},
         {"Heizung_Wf1_ThBwErwaermung_Nachlaufzeit", 1}});
  Slot1(2);
  Temperatur(1, 42.0);
  Sekunden(20);
  Spiele({
      {{}, 1, {{"Kanal0", 0}, {"Kanal1", 0}, {"Heizung_Wf1_Status", 9}, {"Heizung_Wf1_Name", 0x0102}}},
      {{{"S1", 40.0}}, 2, {{"Kanal0", Ein}, {"Kanal1", Ein}, {"Heizung_Wf1_Status", 10}}},
      {{{"S1", 44.9}}, 30, {{"Kanal0", Ein}, {"Kanal1", Ein}}},
      {{{"S1", 45.0}}, 2,
       {{"Kanal0", 0}, {"Kanal1", Ein}, {"Heizung_Wf1_Status", 10}, {"Heizung_Wf1_Status_Phase", 16}}},
      {{}, 57, {{"Kanal0", 0}, {"Kanal1", Ein}}},
      {{}, 2, {{"Kanal0", 0}, {"Kanal1", 0}, {"Heizung_Wf1_Status", 9}, {"Heizung_Wf1_Status_Phase", 0}}},
  });
  EXPECT_GE(Lies("Heizung_Wf1_ThBwErwaermung_Status_dtLetzteDauer"), 30);
}

// A disinfection of the store on S1 with a monitoring period of one hour
// and a duration of one step (360 s): its after-heating asks heat demand 1
// (virtual relay 41, the demand's relay 2 on host channel 1), its
// circulation runs relay 3 (host channel 2).
TEST_F(HeatingOptTest, DisinfectionHeatsThroughTheHeatDemandUntilHeld) {
  Aktor(1, 33, 41);
  Aktor(2, 34, 3);
  Setze({{"Heizung_RelaisAnforderung1_Aktiviert_Modus", 1},
         {"Heizung_RelaisAnforderung1_ORelais1", 1},
         {"Heizung_RelaisAnforderung1_Relais1_Nr", 2},
         {"Heizung_Wf1_Sensor1_Nr", 1},
         {"Heizung_Wf1_NhRelais1_Funktion", 0x0121},
         {"Heizung_Wf1_NhRelais1_Nr", 1},
         {"Heizung_Wf1_Relais2_Funktion", 0x0122},
         {"Heizung_Wf1_Relais2_Nr", 2},
         {"Heizung_Wf1_ThDesinfektion_OUmwaelzung", 1},
         {"Heizung_Wf1_ThDesinfektion_dtUeberwachung", 1},
         {"Heizung_Wf1_ThDesinfektion_dtDauer", 1}});
  Slot1(1);
  Temperatur(1, 50.0);
  Sekunden(20);
  Spiele({
      {{}, 1,
       {{"Kanal1", 0}, {"Kanal2", 0}, {"Heizung_Wf1_Status", 9}, {"Heizung_Wf1_Status_Phase", 20},
        {"Heizung_Wf1_Status_PhaseTimer", 60}}},
      {{}, 3600,
       {{"Kanal1", Ein}, {"Kanal2", Ein}, {"Heizung_Wf1_Status", 10}, {"Heizung_Wf1_Status_Phase", 21},
        {"Heizung_RelaisAnforderung1_Status", 10}}},
      {{{"S1", 60.0}}, 355, {{"Kanal1", Ein}, {"Heizung_Wf1_ThDesinfektion_Status_Ereignis_Zaehler", 0}}},
      {{}, 10,
       {{"Kanal1", 0}, {"Kanal2", 0}, {"Heizung_Wf1_Status", 9}, {"Heizung_Wf1_Status_Phase", 0},
        {"Heizung_Wf1_ThDesinfektion_Status_Ereignis_Zaehler", 1},
        {"Heizung_Wf1_ThDesinfektion_Status_ZuletztErfolgreich", 1}, {"Heizung_RelaisAnforderung1_Status", 9}}},
  });
}

// A circulation by a demand switch on S4: a run of 180 s, then a pause of
// one minute whatever the switch does.
TEST_F(HeatingOptTest, CirculationByADemandSwitch) {
  Aktor(1, 66, 1);
  Setze({{"Sensor_Regler_S4_Type", 6},
         {"Heizung_Wf1_Zirkulation_Variante", 3},
         {"Heizung_Wf1_SensorSchalter1_Nr", 4},
         {"Heizung_Wf1_Relais1_Funktion", 0x0142},
         {"Heizung_Wf1_Relais1_Nr", 1},
         {"Heizung_Wf1_Zirkulation_dtPausenzeit", 1}});
  Slot1(4);
  Widerstand(4, 5000.0);
  Sekunden(20);
  Spiele({
      {{}, 1, {{"Kanal0", 0}, {"Heizung_Wf1_Status", 9}}},
      {{{"R4", 100.0}}, 2, {{"Kanal0", Ein}, {"Heizung_Wf1_Status_Phase", 18}}},
      {{{"R4", 5000.0}}, 170, {{"Kanal0", Ein}}},
      {{{"R4", 100.0}}, 10, {{"Kanal0", 0}, {"Heizung_Wf1_Status_Phase", 19}}},
      {{}, 57, {{"Kanal0", 0}}},
      {{}, 4, {{"Kanal0", Ein}}},
  });
}

// Circulation variant 1 binds no input: with its timer off it shows no
// fault.
TEST_F(HeatingOptTest, CirculationByTheTimerAloneShowsNoFault) {
  Aktor(1, 66, 1);
  Setze({{"Heizung_Wf1_Zirkulation_Variante", 1}, {"Heizung_Wf1_Relais1_Funktion", 0x0142},
         {"Heizung_Wf1_Relais1_Nr", 1}});
  Slot1(4);
  Sekunden(20);
  Spiele({{{}, 2, {{"Kanal0", 0}, {"Heizung_Wf1_Status", 9}, {"Heizung_Wf1_Status_Anzeige", 11}}}});
}

// The holiday holds a hot-water heating that must yield to it off.
TEST_F(HeatingOptTest, TheHolidayHoldsAFunctionOff) {
  Aktor(1, 35, 1);
  Setze({{"Heizung_Wf1_Sensor1_Nr", 1}, {"Heizung_Wf1_NhRelais1_Funktion", 0x0123}, {"Heizung_Wf1_NhRelais1_Nr", 1},
         {"Heizung_Wf1_OUrlaubAus", 1}, {"Urlaubsfunktion_Tage", 3}});
  Slot1(2);
  Temperatur(1, 30.0);
  Sekunden(20);
  Spiele({
      {{}, 2, {{"Kanal0", 0}, {"Heizung_Wf1_Status", 6}, {"Heizung_Wf1_Status_Anzeige", 13}}},
      {{{"Heizung_Wf1_OUrlaubAus", 0}}, 2, {{"Kanal0", Ein}, {"Heizung_Wf1_Status_Anzeige", 0}}},
  });
}

}  // namespace

namespace {

using szenario::ScenarioTest;

class MeasurementTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    Setze({{"Solar_SystemId", 1}, {"InbetriebnahmeAbgeschlossen", 1}, {"Sensor_Regler_S1_Type", 3},
           {"Sensor_Regler_S2_Type", 3}});
  }
};

// A water meter on S1/S2 at 60/40 degC with the fixed flow of 3 l/min:
// 4106 W, and 228 Wh and 10 l in 200 s.
TEST_F(MeasurementTest, AHeatMeterCountsAtTheFixedFlow) {
  Setze({{"Wmz1_Type", 1}, {"Wmz1_Nr", 1}, {"Wmz1_Sensor1_Nr", 1}, {"Wmz1_Sensor2_Nr", 2}});
  Temperatur(1, 60.0);
  Temperatur(2, 40.0);
  Sekunden(20);
  EXPECT_EQ(Lies("Wmz1_Name"), 0x0101);
  EXPECT_EQ(Lies("Wmz1_MenuId"), 998);
  EXPECT_EQ(Lies("Wmz_SortierterWmz1_StatusMenuId"), 982);
  EXPECT_EQ(Lies("Wmz_SortierterWmz2_StatusMenuId"), -1) << "0xFFFF: no page";
  const int32_t Wh = Lies("Wmz1_WertHeute_Wh");
  const int32_t Liter = Lies("Wmz1_VolumenHeute_L");
  Sekunden(200);
  EXPECT_EQ(Lies("Wmz1_Leistung_W"), 4106);
  EXPECT_NEAR(Lies("Wmz1_WertHeute_Wh") - Wh, 228, 1);
  EXPECT_EQ(Lies("Wmz1_VolumenHeute_L") - Liter, 10);
  EXPECT_EQ(Lies("Wmz1_Wert_Wh"), Lies("Wmz1_WertHeute_Wh"));
  EXPECT_EQ(Lies("Wmz1_Verlauf0_Wh"), Lies("Wmz1_Wert_Wh"));
}

// The heat-exchanger pump on relay 1 by a switch on S4: on while the switch
// is closed, 5 s of run-on after it opened, then off.
TEST_F(MeasurementTest, TheHeatExchangerPumpRunsOnAfterItsSwitch) {
  Setze({{"Sensor_Regler_S4_Type", 6}, {"Aktor1_Funktion", 0x0143}, {"Aktor1_RelaisNr", 1},
         {"Anlage_WTUmwaelzpumpe_Relais_Funktion", 0x0143}, {"Anlage_WTUmwaelzpumpe_Relais_Nr", 1},
         {"Anlage_WTUmwaelzpumpe_SensorSchalter_Nr", 4}, {"Anlage_WTUmwaelzpumpe_ONachlauf", 1},
         {"Anlage_WTUmwaelzpumpe_Nachlaufzeit", 5}});
  Widerstand(4, 5000.0);
  Sekunden(20);
  Spiele({
      {{}, 1, {{"Kanal0", 0}, {"Anlage_WTUmwaelzpumpe_Status", 3}}},
      {{{"R4", 100.0}}, 2, {{"Kanal0", Ein}, {"Anlage_WTUmwaelzpumpe_Status", 4}, {"Anlage_WTUmwaelzpumpe_SchalterZustand", 1}}},
      {{{"R4", 5000.0}}, 2, {{"Kanal0", Ein}, {"Anlage_WTUmwaelzpumpe_Status", 5}}},
      {{}, 5, {{"Kanal0", 0}, {"Anlage_WTUmwaelzpumpe_Status", 3}, {"Anlage_WTUmwaelzpumpe_Status_Nachlaufzeit_Countdown", 0}}},
  });
}

// The screed programme drives circuit 1's flow set point: 25.0 degC in its
// first step.
TEST_F(MeasurementTest, TheScreedProgrammeShowsItsPhaseAndTarget) {
  Sekunden(20);
  // Started as the menu starts it: an abort asked before is dropped.
  Setze({{"Heizung_Estrichtrocknung_TStart_C", 250}, {"Heizung_Estrichtrocknung_HeizkreisMaske", 1},
         {"Heizung_Estrichtrocknung_AbbruchAnfrage", 0}, {"Heizung_Estrichtrocknung_Aktiviert", 1}});
  Sekunden(3);
  EXPECT_EQ(Lies("Heizung_Estrichtrocknung_Status"), 10);
  EXPECT_EQ(Lies("Heizung_Estrichtrocknung_Phase"), 2);
  EXPECT_EQ(Lies("Heizung_Estrichtrocknung_TVorlaufSoll_C"), 250);
  EXPECT_EQ(Lies("Heizung_Estrichtrocknung_HeizkreisMaske"), 0) << "no circuit in use: the mask is cleaned";
  EXPECT_GT(Lies("Heizung_Estrichtrocknung_dtRestzeit"), 86400);
}

}  // namespace
