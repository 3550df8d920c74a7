// Heating circuit 1 in the running controller: flow on S1, outdoor on S2,
// room on S3 (Pt1000); pump on relay 1 (host channel 0), mixer open on
// relay 2 (channel 1), mixer close on relay 3 (channel 2), the room relay
// of thermostat 1 on relay 4 (channel 3). Outdoor averaging is off so that
// a new outdoor temperature acts in the next second.
#include <gtest/gtest.h>

#include <string>

#include "control/common/actuators.h"
#include "control/heating_circuits/heating_circuits.h"
#include "control/scenario.h"
#include "control/solar/solar_loading.h"

namespace {

using szenario::ScenarioTest;
using szenario::Zeile;

constexpr int32_t Ein = 100000;

class HeatingCircuitTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    Setze({
             {"Solar_SystemId", 1},
             {"InbetriebnahmeAbgeschlossen", 1},
             {"EntwicklerModus_MittelwertbildungAus", 1},
             {"Sensor_Regler_S1_Type", 3},
             {"Sensor_Regler_S2_Type", 3},
             {"Sensor_Regler_S3_Type", 3},
             {"Aktor1_Funktion", 0x0127},
             {"Aktor1_RelaisNr", 1},
             {"Aktor2_Funktion", 0x0129},
             {"Aktor2_RelaisNr", 2},
             {"Aktor3_Funktion", 0x012A},
             {"Aktor3_RelaisNr", 3},
             {"Aktor4_Funktion", 0x012D},
             {"Aktor4_RelaisNr", 4},
             {"Heizung_Heizkreis1_Nr", 1},
             {"Heizung_Heizkreis1_Aktiviert_Modus", 1},
             {"Heizung_Heizkreis1_Betriebsart", Betriebsart()},
             {"Heizung_Heizkreis1_Sensor1_Nr", 1},
             {"Heizung_Heizkreis1_Sensor2_Nr", 2},
             {"Heizung_Heizkreis1_Relais1_Funktion", 0x0127},
             {"Heizung_Heizkreis1_Relais1_Nr", 1},
             {"Heizung_Heizkreis1_Relais2_Funktion", 0x0129},
             {"Heizung_Heizkreis1_Relais2_Nr", 2},
             {"Heizung_Heizkreis1_Relais3_Funktion", 0x012A},
             {"Heizung_Heizkreis1_Relais3_Nr", 3},
             {"Heizung_Heizkreis1_Raumthermostat1_Relais1_Funktion", 0x012D},
             {"Heizung_Heizkreis1_Raumthermostat1_Relais1_Nr", 4},
             {"Heizung_Heizkreis1_Type", 1},
         });
    Temperatur(1, 35.0);
    Temperatur(2, 0.0);
    Temperatur(3, 20.0);
    Sekunden(20);  // past the start-up delay
  }
  virtual int32_t Betriebsart() const { return 1; }
  // The mixer-open channel over the next seconds, '1' while on.
  std::string Oeffnen(int Anzahl) {
    std::string Verlauf;
    for (int S = 0; S < Anzahl; ++S) {
      Sekunden(1);
      Verlauf += Kanal(1) == Ein ? '1' : '0';
    }
    return Verlauf;
  }
};

TEST_F(HeatingCircuitTest, DayModeMixerAndSummer) {
  Spiele({{{}, 1,
           {{"Heizung_Heizkreis1_TVorlaufSoll_C", 421}, {"Heizung_Heizkreis1_Betriebsstatus", 14},
            {"Heizung_Heizkreis1_Status", 10}, {"Kanal0", Ein}, {"Kanal2", 0}}}});
  const std::string Verlauf = Oeffnen(36);
  const size_t Start = Verlauf.find("10");
  ASSERT_NE(Start, std::string::npos) << Verlauf;
  EXPECT_EQ(Verlauf.substr(Start + 1 - 4, 12), "111100000000") << Verlauf;
  Spiele({
      {{{"S1", 41.5}}, 13, {{"Kanal1", 0}, {"Kanal2", 0}, {"Kanal0", Ein}, {"Heizung_Heizkreis1_MischerStatus", 0}}},
      {{{"S1", 43.0}}, 13, {{"Kanal1", 0}, {"Kanal2", 0}}},
      {{{"S1", 43.6}}, 2, {{"Kanal1", 0}, {"Kanal2", Ein}, {"Heizung_Heizkreis1_MischerStatus", 2}}},
      {{{"S2", 20.0}}, 2,
       {{"Heizung_Heizkreis1_Betriebsstatus", 10}, {"Heizung_Heizkreis1_Status", 9},
        {"Heizung_Heizkreis1_TVorlaufSoll_C", 0}, {"Kanal0", 0}, {"Kanal1", 0}, {"Kanal2", 0}}},
  });
}

// Each pulse drives the mixer for the whole interval, then pauses: the
// relay's own cycle, whose position depends on what the relay did before,
// must not cut the pulse short or swallow it. The circuit rests at its set
// point (42.1 degC) for a varying time, then the flow is 1.5 K too cold.
TEST_F(HeatingCircuitTest, MixerPulseIsWholeWhateverTheRelayDidBefore) {
  for (int Ruhe = 1; Ruhe <= 5; ++Ruhe) {
    Temperatur(1, 42.1);
    Sekunden(50 + Ruhe);
    ASSERT_EQ(Kanal(1), 0) << Ruhe;
    Temperatur(1, 40.6);
    const std::string Verlauf = Oeffnen(50);
    const size_t Start = Verlauf.find('1');
    ASSERT_LE(Start, 1u) << Ruhe << " " << Verlauf;
    EXPECT_EQ(Verlauf.substr(Start, 48), std::string(4, '1') + std::string(40, '0') + std::string(4, '1'))
        << Ruhe << " " << Verlauf;
  }
}

// Pump off at high flow withdraws the pump only: the mixer goes on closing
// the overheated circuit (set point 42.1 degC, maximum 50.0 degC, the flow
// at 56.0 degC), and the pump runs again once the flow is back at the
// maximum.
TEST_F(HeatingCircuitTest, PumpOffAtHighFlowKeepsTheMixerClosing) {
  Setze({{"Heizung_Heizkreis1_OPumpeAus", 1},
         {"Heizung_Heizkreis1_TVorlaufMax_C", 500},
         {"Heizung_Heizkreis1_dTPumpeAus_K", 50}});
  Temperatur(1, 56.0);
  std::string Pumpe, Zu, Auf;
  for (int S = 0; S < 16; ++S) {
    Sekunden(1);
    Pumpe += Kanal(0) == Ein ? '1' : '0';
    Zu += Kanal(2) == Ein ? '1' : '0';
    Auf += Kanal(1) == Ein ? '1' : '0';
  }
  EXPECT_EQ(Pumpe, std::string(16, '0'));
  EXPECT_NE(Zu.find("1111"), std::string::npos) << Zu;
  EXPECT_EQ(Auf, std::string(16, '0'));
  Spiele({{{{"S1", 50.0}}, 2, {{"S1", 500}, {"Kanal0", Ein}}}});
}

// Mode "Aus" from the start.
class HeatingCircuitOffTest : public HeatingCircuitTest {
 protected:
  int32_t Betriebsart() const override { return 5; }
};

TEST_F(HeatingCircuitOffTest, FrostAtTheFlow) {
  Spiele({
      {{{"S1", 30.0}}, 2,
       {{"Heizung_Heizkreis1_Betriebsstatus", 12}, {"Kanal0", 0}}},
      {{{"S1", 4.0}}, 2,
       {{"Heizung_Heizkreis1_Betriebsstatus", 8}, {"Heizung_Heizkreis1_TVorlaufSoll_C", 200}, {"Kanal0", Ein}}},
      {{{"S1", 15.0}}, 1790, {{"Heizung_Heizkreis1_Betriebsstatus", 8}, {"Kanal0", Ein}}},
      {{}, 15, {{"Heizung_Heizkreis1_Betriebsstatus", 12}, {"Kanal0", 0}}},
  });
}

TEST_F(HeatingCircuitTest, RoomThermostat) {
  Setze("Heizung_Heizkreis1_Raumthermostat1_Option", 1);
  Setze("Heizung_Heizkreis1_Raumthermostat1_Sensor1_Nr", 3);
  Setze("Heizung_Heizkreis1_RTH_HKaus", 1);
  Spiele({
      {{{"S3", 20.5}}, 2, {{"Heizung_Heizkreis1_Betriebsstatus", 5}, {"Kanal3", 0}, {"Kanal0", 0}}},
      {{{"S3", 17.5}}, 2, {{"Heizung_Heizkreis1_Betriebsstatus", 14}, {"Kanal3", Ein}, {"Kanal0", Ein}}},
      {{{"S3", 20.5}}, 2, {{"Heizung_Heizkreis1_Betriebsstatus", 5}, {"Kanal3", 0}}},
      {{{"R3", 5000.0}}, 2, {{"Heizung_Heizkreis1_Betriebsstatus", 14}, {"Kanal3", Ein}, {"Kanal0", Ein}}},
  });
}

// Screed drying on circuit 1: the programme's set point in mode 6; a flow
// sensor open for more than 10 s latches fault 1 and switches the circuit
// off; the fault still there a second later aborts the programme (phase
// shown 7, status 9), which stays switched on with the circuit off until the
// user stops it; then the circuit's mode is left at "Aus".
TEST_F(HeatingCircuitTest, ScreedDrying) {
  Setze({{"Heizung_Estrichtrocknung_TStart_C", 300},
         {"Heizung_Estrichtrocknung_TMax_C", 450},
         {"Heizung_Estrichtrocknung_dTAnstieg_K", 50},
         {"Heizung_Estrichtrocknung_dtAnstiegszeit", 24},
         {"Heizung_Estrichtrocknung_HeizkreisMaske", 1},
         {"Heizung_Estrichtrocknung_Aktiviert", 1}});
  Spiele({
      {{{"S1", 28.0}}, 2,
       {{"Heizung_Heizkreis1_Betriebsstatus", 16}, {"Heizung_Heizkreis1_TVorlaufSoll_C", 300},
        {"Heizung_Heizkreis1_Betriebsart", 6}, {"Kanal0", Ein}}},
      {{{"R1", 5000.0}}, 10, {{"Heizung_Estrichtrocknung_Heizkreis1_Status", 0}, {"Kanal0", Ein}}},
      {{}, 1,
       {{"Heizung_Estrichtrocknung_Heizkreis1_Status", 1}, {"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 1},
        {"Heizung_Estrichtrocknung_Aktiviert", 1}}},
      {{}, 3,
       {{"Heizung_Estrichtrocknung_Aktiviert", 1}, {"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 1},
        {"Heizung_Estrichtrocknung_Phase", 7}, {"Heizung_Estrichtrocknung_Status", 9},
        {"Heizung_Estrichtrocknung_TVorlaufSoll_C", 0}, {"Heizung_Heizkreis1_Betriebsart", 5}, {"Kanal0", 0}}},
      // A sound sensor again changes nothing: the fault stays latched.
      {{{"S1", 28.0}}, 5,
       {{"Heizung_Estrichtrocknung_Phase", 7}, {"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 1},
        {"Kanal0", 0}}},
  });
  // The user's abort switches the programme off.
  Setze({{"Heizung_Estrichtrocknung_AbbruchAnfrage", 1}, {"Heizung_Estrichtrocknung_Aktiviert", 0}});
  Spiele({
      {{}, 3,
       {{"Heizung_Estrichtrocknung_Aktiviert", 0}, {"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 0},
        {"Heizung_Estrichtrocknung_Status", 6}, {"Heizung_Estrichtrocknung_Phase", 0},
        {"Heizung_Heizkreis1_Betriebsart", 5}}},
      {{}, 2, {{"Heizung_Heizkreis1_Betriebsstatus", 12}, {"Kanal0", 0}}},
  });
}

// The flow fault of screed drying watches the programme's maximum, not the
// circuit's own flow maximum (60.0 degC here): a flow of 47.0 degC with the
// programme's 40.0 degC stands 5 K above it, and after 300 s it latches
// fault 2, which aborts the programme.
TEST_F(HeatingCircuitTest, ScreedDryingFlowFaultWatchesTheProgrammesMaximum) {
  Setze({{"Heizung_Heizkreis1_TVorlaufMax_C", 600},
         {"Heizung_Estrichtrocknung_TStart_C", 250},
         {"Heizung_Estrichtrocknung_TMax_C", 400},
         {"Heizung_Estrichtrocknung_dTAnstieg_K", 50},
         {"Heizung_Estrichtrocknung_dtAnstiegszeit", 24},
         {"Heizung_Estrichtrocknung_HeizkreisMaske", 1},
         {"Heizung_Estrichtrocknung_Aktiviert", 1}});
  Spiele({
      {{{"S1", 47.0}}, 300,
       {{"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 0}, {"Heizung_Estrichtrocknung_Phase", 2}}},
      {{}, 2,
       {{"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 2}, {"Heizung_Estrichtrocknung_Heizkreis1_Status", 2}}},
      {{}, 2,
       {{"Heizung_Estrichtrocknung_Phase", 7}, {"Heizung_Estrichtrocknung_Status", 9},
        {"Heizung_Estrichtrocknung_Aktiviert", 1}, {"Kanal0", 0}}},
  });
}

}  // namespace

namespace {

// Settings the circuit changes itself are reported: an activation switch on
// a slot that reads no switch (S3 is a Pt1000) is cleared, and the storage's
// check of the settings in memory (the fixture's tear-down) finds nothing
// changed unreported, so that a mode written meanwhile is not taken back
// from storage.
TEST_F(HeatingCircuitTest, ADeletedSwitchChoiceStaysAndNothingIsLost) {
  Setze({{"Heizung_Heizkreis1_Aktiviert_Modus", 2},
         {"Heizung_Heizkreis1_Aktiviert_SensorSchalter_Nr", 3},
         {"Heizung_Heizkreis1_ONachheizung", 1},
         {"Heizung_Heizkreis1_Nachheizung_Aktiviert_Modus", 2},
         {"Heizung_Heizkreis1_Nachheizung_Aktiviert_SensorSchalter_Nr", 3},
         {"Heizung_Heizkreis1_ONachkuehlung", 1},
         {"Heizung_Heizkreis1_Nachkuehlung_Aktiviert_Modus", 2},
         {"Heizung_Heizkreis1_Nachkuehlung_Aktiviert_SensorSchalter_Nr", 3}});
  Spiele({{{}, 3,
           {{"Heizung_Heizkreis1_Aktiviert_SensorSchalter_Nr", 0},
            {"Heizung_Heizkreis1_Nachheizung_Aktiviert_SensorSchalter_Nr", 0},
            {"Heizung_Heizkreis1_Nachkuehlung_Aktiviert_SensorSchalter_Nr", 0}}},
          {{{"Heizung_Heizkreis1_Betriebsart", 2}}, 60,
           {{"Heizung_Heizkreis1_Betriebsart", 2}, {"Heizung_Heizkreis1_Aktiviert_SensorSchalter_Nr", 0}}}});
}

}  // namespace

namespace {

// The reheating in mode "Ein/Aus" on relay 5 (host channel 4): it yields to
// a running solid-fuel boiler of its mask, and a chimney sweep lifts that.
// A boiler function that is absent (no type 6 in the slot) or not active
// stops nothing.
TEST_F(HeatingCircuitTest, ReheatingYieldsToTheSolidFuelBoiler) {
  Setze({{"Aktor5_Funktion", 0x012B},
         {"Aktor5_RelaisNr", 5},
         {"Heizung_Heizkreis1_ONachheizung", 1},
         {"Heizung_Heizkreis1_Nachheizung_Modus", 2},
         {"Heizung_Heizkreis1_Relais6_Funktion", 0x012B},
         {"Heizung_Heizkreis1_Relais6_Nr", 5},
         {"Heizung_Heizkreis1_Nachheizung_FeststoffkesselMaske", 2},
         {"Heizung_Heizkreis1_Nachheizung_OFeststoffkesselAus", 1}});
  Spiele({
      {{}, 3, {{"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
      {{{"Anlage_Wf2_Status", 10}}, 2, {{"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
      {{{"Anlage_Wf2_Type", 6}}, 2, {{"Heizung_Heizkreis1_Nachheizung_Zustand", 0}, {"Kanal4", 0}, {"Kanal0", Ein}}},
      {{{"Heizung_HeizkreisX_SchornsteinfegerTimer", 600}}, 2,
       {{"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
      {{{"Heizung_HeizkreisX_SchornsteinfegerTimer", 0}, {"Anlage_Wf2_Status", 9}}, 2,
       {{"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
      {{{"Anlage_Wf2_Status", 10}, {"Heizung_Heizkreis1_Nachheizung_OFeststoffkesselAus", 0}}, 2,
       {{"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
  });
}

// The same with a solid-fuel boiler in slot 2 that runs: boiler on S4,
// store on S5, its pump on relay 6 (host channel 5). While the boiler
// loads the store (status 10) the reheating yields; a boiler that has
// cooled below its minimum (60.0) stops loading and the reheating runs.
TEST_F(HeatingCircuitTest, ReheatingYieldsToARunningSolidFuelBoiler) {
  Setze({{"Sensor_Regler_S4_Type", 3},
         {"Sensor_Regler_S5_Type", 3},
         {"Aktor5_Funktion", 0x012B},
         {"Aktor5_RelaisNr", 5},
         {"Heizung_Heizkreis1_ONachheizung", 1},
         {"Heizung_Heizkreis1_Nachheizung_Modus", 2},
         {"Heizung_Heizkreis1_Relais6_Funktion", 0x012B},
         {"Heizung_Heizkreis1_Relais6_Nr", 5},
         {"Heizung_Heizkreis1_Nachheizung_FeststoffkesselMaske", 2},
         {"Heizung_Heizkreis1_Nachheizung_OFeststoffkesselAus", 1},
         {"Aktor6_Funktion", 0x0119},
         {"Aktor6_RelaisNr", 6},
         {"Anlage_Wf2_Type", 6},
         {"Anlage_Wf2_Nr", 1},
         {"Anlage_Wf2_Sensor1_Nr", 4},
         {"Anlage_Wf2_Sensor2_Nr", 5},
         {"Anlage_Wf2_Relais1_Funktion", 0x0119},
         {"Anlage_Wf2_Relais1_Nr", 6}});
  Spiele({
      {{{"S4", 30.0}, {"S5", 40.0}}, 3,
       {{"Anlage_Wf2_Status", 9}, {"Kanal5", 0}, {"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
      {{{"S4", 75.0}}, 3,
       {{"Anlage_Wf2_Status", 10}, {"Kanal5", Ein}, {"Heizung_Heizkreis1_Nachheizung_Zustand", 0}, {"Kanal4", 0}}},
      {{{"S4", 50.0}}, 3,
       {{"Anlage_Wf2_Status", 9}, {"Kanal5", 0}, {"Heizung_Heizkreis1_Nachheizung_Zustand", 1}, {"Kanal4", Ein}}},
  });
}

// The solar stop reads the stores the loading logic loads now (with the
// set-temperature option only those at their set temperature); without the
// solar records nothing stops.
TEST_F(HeatingCircuitTest, ReheatingYieldsToTheSun) {
  ZccUmgebung* U = Aktoren_GetUmgebung();
  SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U);
  ASSERT_NE(T, nullptr);
  ASSERT_NE(T->Ladelogik, nullptr);
  ASSERT_NE(T->Speicher, nullptr);
  Setze({{"Heizung_Heizkreis1_Nachheizung_SolarAus_SpeicherMaske", 0b110}});
  struct Fall {
    int32_t Option, MitTsoll;
    uint8_t Laden, TsollErreicht;
    bool Gestoppt;
  };
  const Fall Faelle[] = {
      {0, 0, 0b010, 0, false}, {1, 0, 0b000, 0, false}, {1, 0, 0b001, 0, false}, {1, 0, 0b010, 0, true},
      {1, 1, 0b010, 0b001, false}, {1, 1, 0b110, 0b100, true},
  };
  const LadelogikZustand Vorher = *T->Ladelogik;
  const uint8_t TsollVorher = T->Speicher->TsollErreicht;
  for (const Fall& F : Faelle) {
    Setze("Heizung_Heizkreis1_Nachheizung_OSolarAus", F.Option);
    Setze("Heizung_Heizkreis1_Nachheizung_SolarAus_OTSoll", F.MitTsoll);
    T->Ladelogik->A.Laden[0] = F.Laden;
    T->Speicher->TsollErreicht = F.TsollErreicht;
    EXPECT_EQ(Heizkreis_NachheizungGestoppt(U, 1), F.Gestoppt) << int(F.Laden) << " " << F.MitTsoll;
  }
  LadelogikZustand* Ladelogik = T->Ladelogik;
  T->Ladelogik = nullptr;
  EXPECT_FALSE(Heizkreis_NachheizungGestoppt(U, 1)) << "no loading logic";
  T->Ladelogik = Ladelogik;
  *T->Ladelogik = Vorher;
  T->Speicher->TsollErreicht = TsollVorher;
  EXPECT_FALSE(Heizkreis_NachheizungGestoppt(nullptr, 1));
  EXPECT_FALSE(Heizkreis_NachheizungGestoppt(U, 0));
}

}  // namespace

namespace {

// The circuits' virtual sensors: Hk1 (57) shows circuit 1's flow set point in
// both units, with status 8 while the circuit reports a sensor fault; Fv1
// (64) carries the remote value that the app sets while the circuit takes
// its remote adjustment from there (mode 2), and the circuit reads it as its
// adjuster: day mode at 0 degC outdoor is 42.1 degC, 3.0 K more with +3.0 K.
// A free circuit's sensors read 9999 with status 6.
TEST_F(HeatingCircuitTest, VirtualSensors) {
  Spiele({
      {{}, 2,
       {{"Sensor_Virtuell_Hk1_Wert_C", 421}, {"Sensor_Virtuell_Hk1_Wert_F", 421 * 9 / 5 + 320},
        {"Sensor_Virtuell_Hk1_Status", 7}, {"Sensor_Virtuell_Fv1_Status", 6}, {"Sensor_Virtuell_Fv1_Wert_C", 9999},
        {"Sensor_Virtuell_Hk2_Status", 6}, {"Sensor_Virtuell_Hk2_Wert_C", 9999}}},
      {{{"Heizung_Heizkreis1_OFernzugriff", 1},
        {"Heizung_Heizkreis1_Fernzugriff_Modus", 2},
        {"Heizung_Heizkreis1_Fernzugriff_SensorApp_Wert_K", 30},
        {"Heizung_Heizkreis1_Fernzugriff_SensorApp_Wert_R", 54}},
       3,
       {{"Sensor_Virtuell_Fv1_Status", 7}, {"Sensor_Virtuell_Fv1_Wert_C", 30}, {"Sensor_Virtuell_Fv1_Wert_F", 54},
        {"Heizung_Heizkreis1_TVorlaufSoll_C", 451}, {"Sensor_Virtuell_Hk1_Wert_C", 451}}},
      {{{"R1", 5000.0}}, 3,
       {{"Heizung_Heizkreis1_Status", 8}, {"Heizung_Heizkreis1_Betriebsstatus", 3}, {"Sensor_Virtuell_Hk1_Status", 8},
        {"Sensor_Virtuell_Hk1_Wert_C", 0}}},
      {{{"Heizung_Heizkreis1_Fernzugriff_Modus", 0}}, 3,
       {{"Sensor_Virtuell_Fv1_Status", 6}, {"Sensor_Virtuell_Fv1_Wert_C", 9999}}},
  });
}

}  // namespace

namespace {

// Circuits 6 and 7 keep their screed-drying records apart from the
// programme's settings, which lie between circuits 5 and 6: with circuit 6
// in use and outside the programme, the programme stays on and keeps its
// hold time, and circuit 1 in the programme is watched as before.
TEST_F(HeatingCircuitTest, ScreedDryingWithCircuit6) {
  Setze({{"Heizung_Heizkreis6_Nr", 6},
         {"Heizung_Heizkreis6_Type", 1},
         {"Heizung_Estrichtrocknung_TVorlaufSoll_C", 300},
         {"Heizung_Estrichtrocknung_TStart_C", 250},
         {"Heizung_Estrichtrocknung_TMax_C", 450},
         {"Heizung_Estrichtrocknung_dtHaltezeit", 5},
         {"Heizung_Estrichtrocknung_HeizkreisMaske", 1},
         {"Heizung_Estrichtrocknung_Aktiviert", 1}});
  Spiele({
      {{{"S1", 28.0}}, 3,
       {{"Heizung_Estrichtrocknung_Aktiviert", 1}, {"Heizung_Estrichtrocknung_dtHaltezeit", 5},
        {"Heizung_Heizkreis1_Betriebsstatus", 16}, {"Heizung_Heizkreis6_Betriebsstatus", 3}}},
      {{{"R1", 5000.0}}, 12,
       {{"Heizung_Estrichtrocknung_Heizkreis1_FehlerMaske", 1}, {"Heizung_Estrichtrocknung_Heizkreis6_FehlerMaske", 0},
        {"Heizung_Estrichtrocknung_Heizkreis6_Status", 0}, {"Heizung_Estrichtrocknung_Aktiviert", 1}}},
  });
}

}  // namespace

namespace {

// Cooling with dew-point protection, end to end: circuit 1 cools only
// (outdoor condition, constant 20.0 degC), with a combined temperature and
// humidity sensor on the direct input S21 and the humidity emergency stop;
// its emergency relay on relay 5 (host channel 4) and, as after-cooling in
// mode "Ein/Aus", a loading pump on relay 6 (channel 5).
class CoolingTest : public HeatingCircuitTest {
 protected:
  void SetUp() override {
    HeatingCircuitTest::SetUp();
    Setze({{"SensorGrundfosAnalog_Regler_S21_Type", 3},
           {"Aktor5_Funktion", 0x0145},
           {"Aktor5_RelaisNr", 5},
           {"Aktor6_Funktion", 0x0148},
           {"Aktor6_RelaisNr", 6},
           {"Heizung_Heizkreis1_System", 1},
           {"Heizung_Heizkreis1_Kuehlung_Taupunkt_Modus", 2},
           {"Heizung_Heizkreis1_Kuehlung_Taupunkt_ONotAus", 1},
           {"Heizung_Heizkreis1_Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_Nr", 21},
           {"Heizung_Heizkreis1_Kuehlung_Taupunkt_NotAus_Relais1_Funktion", 0x0145},
           {"Heizung_Heizkreis1_Kuehlung_Taupunkt_NotAus_Relais1_Nr", 5},
           {"Heizung_Heizkreis1_ONachkuehlung", 1},
           {"Heizung_Heizkreis1_Nachkuehlung_Modus", 2},
           {"Heizung_Heizkreis1_Nachkuehlung_AktorLadepumpe_Funktion", 0x0148},
           {"Heizung_Heizkreis1_Nachkuehlung_AktorLadepumpe_Nr", 6}});
    Eingabe("S21", 25.0);
    Eingabe("F21", 80.0);
  }
};

TEST_F(CoolingTest, DewPointAndEmergencyStop) {
  Spiele({
      // Too cool outside for cooling, and summer for heating.
      {{{"S2", 20.0}}, 3,
       {{"S21", 250}, {"Heizung_Heizkreis1_Betriebsstatus", 10}, {"Kanal0", 0}, {"Kanal4", 0}, {"Kanal5", 0},
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_Wert_C", 213},
        // The circuit's own readings of the combined sensor, as its menu shows them.
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_TemperaturWert", 250},
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_SensorLuftfeuchtigkeit1_LuftfeuchtigkeitWert", 80}}},
      // 29.0 degC outside, 25 degC at 80 %: dew point 21.3 degC, set point
      // 21.3 + 2.0 = 23.3 degC instead of 20.0.
      {{{"S2", 29.0}, {"S1", 23.3}}, 3,
       {{"Heizung_Heizkreis1_Betriebsstatus", 18}, {"Heizung_Heizkreis1_TVorlaufSoll_C", 233},
        {"Heizung_Heizkreis1_Status", 10}, {"Kanal0", Ein}, {"Kanal4", 0}, {"Kanal5", Ein},
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_NotAus_Gesperrt", 0}}},
      // 95 %: the emergency stop switches the pump off and its relay on.
      {{{"F21", 95.0}}, 3,
       {{"Heizung_Heizkreis1_Betriebsstatus", 21}, {"Heizung_Heizkreis1_TVorlaufSoll_C", 0}, {"Kanal0", 0},
        {"Kanal4", Ein}, {"Heizung_Heizkreis1_Kuehlung_Taupunkt_NotAus_Gesperrt", 1}}},
      // 92 % lies in the hysteresis: the stop holds.
      {{{"F21", 92.0}}, 3, {{"Heizung_Heizkreis1_Betriebsstatus", 21}, {"Kanal0", 0}, {"Kanal4", Ein}}},
      // 90 %: cooling again; the dew point of 23.2 degC + 2.0 K (25.2) is
      // held to the cooling maximum of 25.0.
      {{{"F21", 90.0}}, 3,
       {{"Heizung_Heizkreis1_Betriebsstatus", 18}, {"Heizung_Heizkreis1_TVorlaufSoll_C", 250},
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_Wert_C", 232}, {"Kanal0", Ein}, {"Kanal4", 0},
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_NotAus_Gesperrt", 0}}},
      // A humidity input without its voltage (0 V) is a fault: the
      // emergency stop holds until it reads again.
      {{{"F21", -13.0}}, 2,
       {{"Heizung_Heizkreis1_Betriebsstatus", 21}, {"Kanal0", 0}, {"Kanal4", Ein},
        {"Heizung_Heizkreis1_Kuehlung_Taupunkt_Wert_C", 0}}},
      {{{"F21", 80.0}}, 2, {{"Heizung_Heizkreis1_Betriebsstatus", 18}, {"Kanal0", Ein}, {"Kanal4", 0}}},
      // Cool enough outside again (26.0 degC, 2.0 K below the threshold).
      {{{"S2", 26.0}}, 3, {{"Heizung_Heizkreis1_Betriebsstatus", 10}, {"Kanal0", 0}, {"Kanal5", 0}}},
  });
}

}  // namespace
