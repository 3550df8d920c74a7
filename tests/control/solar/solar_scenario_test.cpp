// The solar system's masks in the running controller with scheme 111 (the
// default): collector on S1, store on S2, the classes running in every
// control pass.
#include "app/control_steps.h"
#include "control/common/actuators.h"
#include "control/common/system_scheme.h"
#include "control/scenario.h"
#include "control/solar/solar_holiday.h"
#include "control/solar/solar_system.h"

namespace {

using szenario::ScenarioTest;

class SolarScenarioTest : public ScenarioTest {
 protected:
  static const SolarLaufzeitTabelle& T() { return *Solar_GetLaufzeitRecord(Aktoren_GetUmgebung()); }
  // The fixture, relay 1 paired with output 1 as choosing the scheme does
  // (the relay switches at 100 %, the output carries the speed), and the
  // start-up delay passed.
  static void Starte(const std::string& Fixtur) {
    Lade(Fixtur);
    Sekunden(CONTROLLER_STARTUP_DELAY_SECONDS + 1);
    ASSERT_GT(Lies("Solar_Relais1_Nr"), 0);
    Schema_VerbindeAktorMitAusgang(1, 1, Lies("Solar_Relais1_Nr"));
    Sekunden(2);
  }
};

TEST_F(SolarScenarioTest, Scheme111CollectorStoreAndRelease) {
  Lade("solar_111.txt");
  Sekunden(CONTROLLER_STARTUP_DELAY_SECONDS + 1);
  ASSERT_NE(Solar_GetLaufzeitRecord(Aktoren_GetUmgebung()), nullptr);
  struct Zeile {
    double Kol, Sp;
    int Sekunden;
    int Not, Wunsch, Angefordert;
    uint8_t Gesperrt;
  };
  // Stores 2..5 are not configured and always blocked. From 95.0 degC the
  // store blocks itself until 90.0; above Tmax it is never available.
  const Zeile Tabelle[] = {
      {30.0, 40.0, 3, 0, 0, 0, 0xFE},  {46.0, 40.0, 2, 0, 1, 1, 0xFE},  {130.0, 40.0, 2, 1, 1, 0, 0xFE},
      {121.0, 40.0, 2, 1, 1, 0, 0xFE}, {120.0, 40.0, 2, 0, 1, 1, 0xFE}, {120.0, 95.0, 2, 0, 1, 0, 0xFF},
      {120.0, 90.5, 2, 0, 1, 0, 0xFF}, {120.0, 90.0, 2, 0, 1, 0, 0xFE}, {120.0, 40.0, 2, 0, 1, 1, 0xFE},
  };
  int Nr = 0;
  for (const Zeile& Z : Tabelle) {
    ++Nr;
    Temperatur(1, Z.Kol);
    Temperatur(2, Z.Sp);
    Sekunden(Z.Sekunden);
    EXPECT_EQ(T().Kollektoren->Konfiguriert & 1, 1) << "row " << Nr;
    EXPECT_EQ(T().Speicher->Konfiguriert, 1) << "row " << Nr;
    EXPECT_EQ(T().Kollektoren->Notabschaltung & 1, Z.Not) << "row " << Nr;
    EXPECT_EQ(T().Speicher->Feld[0].LadenGewuenscht & 1, Z.Wunsch) << "row " << Nr;
    EXPECT_EQ(T().Freigabe->Angefordert & 1, Z.Angefordert) << "row " << Nr;
    EXPECT_EQ(T().Speicher->GesperrtLaden, Z.Gesperrt) << "row " << Nr;
  }
}

}  // namespace

namespace {

using szenario::Zeile;

// Scheme 111 with its defaults (dTein 6.0 K, dTaus 4.0 K, dTsoll 10.0 K,
// rise 2.0 K, minimum speed 30 %, tMin 30 s, Tmax 60.0 with 2.0 K).
TEST_F(SolarScenarioTest, Scheme111PumpAndSpeed) {
  Starte("solar_111.txt");
  Spiele({
      {{{"S1", 30.0}, {"S2", 40.0}}, 3, {{"Relais_Regler_R1_Wert", 0}, {"Ausgang_Regler_A1_Wert", 0}}},
      {{{"S1", 46.0}}, 3, {{"Relais_Regler_R1_Wert", 100}, {"Ausgang_Regler_A1_Wert", 30}}},
      {{{"S1", 54.0}}, 3, {{"Relais_Regler_R1_Wert", 100}, {"Ausgang_Regler_A1_Wert", 50}}},
      {{{"S1", 44.5}}, 30, {{"Relais_Regler_R1_Wert", 100}, {"Ausgang_Regler_A1_Wert", 30}}},
      {{{"S1", 44.0}}, 3, {{"Relais_Regler_R1_Wert", 0}, {"Ausgang_Regler_A1_Wert", 0}}},
      // A wish of 5 s holds the pump for its 30 s minimum run.
      {{{"S1", 46.0}}, 5, {{"Relais_Regler_R1_Wert", 100}, {"Ausgang_Regler_A1_Wert", 30}}},
      {{{"S1", 44.0}}, 20, {{"Relais_Regler_R1_Wert", 100}, {"Ausgang_Regler_A1_Wert", 30}}},
      {{}, 8, {{"Relais_Regler_R1_Wert", 0}, {"Ausgang_Regler_A1_Wert", 0}}},
      // The store's maximum: off at 60.0, on again at 58.0.
      {{{"S1", 80.0}, {"S2", 60.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S2", 58.5}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S2", 58.0}}, 3, {{"Relais_Regler_R1_Wert", 100}, {"Ausgang_Regler_A1_Wert", 90}}},
      // The collector's emergency shut-down: off at 130.0, on at 120.0.
      {{{"S2", 40.0}, {"S1", 130.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S1", 121.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}},
      {{{"S1", 120.0}}, 3, {{"Relais_Regler_R1_Wert", 100}, {"Solar_Status_StatusAnzeige", 2}}},
  });
  EXPECT_EQ(Lies("Solar_Status_Relais1_IstPumpe"), 1);
  EXPECT_EQ(Lies("Solar_Status_Relais1_Aktiv"), 1);
  EXPECT_EQ(Lies("Solar_Status_Sp1_Aktiv"), 1);
}

// Scheme 123: the common pump on relay 1, the valves of stores 1 and 2 on
// relays 2 and 3, parallel loading possible.
TEST_F(SolarScenarioTest, Scheme123PriorityAndParallel) {
  Starte("solar_123.txt");
  Spiele({
      {{{"S1", 60.0}, {"S2", 30.0}, {"S4", 30.0}},
       3,
       {{"Relais_Regler_R1_Wert", 100}, {"Relais_Regler_R2_Wert", 100}, {"Relais_Regler_R3_Wert", 0}}},
      // Store 1 at its nominal 45.0 falls back five ranks.
      {{{"S2", 45.0}}, 3, {{"Relais_Regler_R2_Wert", 0}, {"Relais_Regler_R3_Wert", 100}}},
      {{{"S2", 30.0}, {"Solar_Sp2_Vorrang", 1}},
       3,
       {{"Relais_Regler_R1_Wert", 100}, {"Relais_Regler_R2_Wert", 100}, {"Relais_Regler_R3_Wert", 100}}},
  });
  EXPECT_EQ(Lies("Solar_Status_Relais2_IstPumpe"), 0);
}

// Scheme 133 (no parallel loading): three stores of one rank take turns,
// the coldest first.
TEST_F(SolarScenarioTest, Scheme133PendulumTakesTheColdest) {
  Starte("solar_133.txt");
  Spiele({
      {{{"S1", 80.0}, {"S2", 47.0}, {"S4", 40.0}, {"S5", 45.0}},
       3,
       {{"Relais_Regler_R1_Wert", 100}, {"Relais_Regler_R2_Wert", 0}, {"Relais_Regler_R3_Wert", 100}}},
  });
}

}  // namespace

namespace {

using szenario::Zeile;

// The function control in the running controller: a 55.0 K difference
// while the store loads raises its message after 20 minutes; it stays
// latched after the difference goes, until its reset bit (consumed in the
// same pass).
TEST_F(SolarScenarioTest, FunctionControlDifferenceLatchAndReset) {
  Starte("solar_111.txt");
  const std::string M = "Solar_Funktionskontrolle_dTZuHoch_Basis_";
  Spiele({
      {{{"S1", 100.0}, {"S2", 45.0}}, 1195, {{M + "MeldungVorhanden", 0}, {"Relais_Regler_R1_Wert", 100}}},
      {{}, 10, {{M + "MeldungVorhanden", 1}, {M + "MerkerVorhanden", 1}, {M + "ZuSenden", 255}}},
      {{{"S1", 60.0}}, 3, {{M + "MeldungVorhanden", 0}, {M + "MerkerVorhanden", 1}}},
      {{{M + "Ruecksetzen", 1}}, 2, {{M + "MerkerVorhanden", 0}, {M + "Ruecksetzen", 0}}},
  });
}

// The start of the controller is a restart the function control reports
// and counts once, in its first pass after the start-up delay.
TEST_F(SolarScenarioTest, FunctionControlCountsTheStart) {
  const std::string M = "Solar_Funktionskontrolle_Neustarts_";
  Lade("solar_111.txt");
  EXPECT_EQ(Lies(M + "Erkannt"), 1) << "noted by the start";
  Spiele({
      {{}, CONTROLLER_STARTUP_DELAY_SECONDS + 2,
       {{M + "Erkannt", 0}, {M + "Neustarts", 1}, {M + "Basis_MerkerVorhanden", 1}, {M + "Basis_MeldungVorhanden", 0}}},
      {{}, 3, {{M + "Neustarts", 1}}},
  });
}

// Five loadings in which the collector does not warm by 2.0 K within 300 s.
TEST_F(SolarScenarioTest, FunctionControlFlowAndReturnSwapped) {
  Starte("solar_111.txt");
  const std::string M = "Solar_Funktionskontrolle_VlRlVertauscht_Basis_";
  std::vector<Zeile> Tabelle;
  for (int I = 0; I < 5; ++I) {
    Tabelle.push_back({{{"S1", 60.0}, {"S2", 40.0}}, 305, {{"Relais_Regler_R1_Wert", 100}}});
    Tabelle.push_back({{{"S1", 30.0}}, 3, {{"Relais_Regler_R1_Wert", 0}}});
  }
  Tabelle.push_back({{}, 1, {{M + "MeldungVorhanden", 1}, {M + "MerkerVorhanden", 1}}});
  Spiele(Tabelle);
}

// The holiday function with scheme 111, store cooling on for store 1 with a
// holiday maximum of 45.0 degC. At night (collector 15.0 degC) a store at
// 55.0 degC, below its loading maximum of 60.0, is cooled through the
// collector while the holiday lasts: the solar pump runs until the store is
// 5.0 K below its holiday maximum, and stops when the days run out at
// midnight.
TEST_F(SolarScenarioTest, TheHolidayCoolsAStoreOverItsHolidayMaximumAtNight) {
  Starte("solar_111.txt");
  Setze({{"Solar_Urlaubsfunktion_Speicherkuehlung_Aktiviert", 1},
         {"Solar_Urlaubsfunktion_Vorrang1", 1},
         {"Solar_Urlaubsfunktion_TSp1Max_C", 450}});
  Spiele({
      {{{"S1", 15.0}, {"S2", 55.0}}, 3,
       {{"Relais_Regler_R1_Wert", 0}, {"Solar_Urlaubsfunktion_Status", 9},
        {"Solar_Urlaubsfunktion_Status_Anzeige", 9}}},
      {{{"Urlaubsfunktion_Tage", 1}}, 3,
       {{"Relais_Regler_R1_Wert", 100}, {"Solar_Urlaubsfunktion_Status", 10},
        {"Solar_Urlaubsfunktion_Status_Anzeige", 24}}},
      {{{"S2", 41.0}}, 3, {{"Relais_Regler_R1_Wert", 100}}},
      {{{"S2", 40.0}}, 40, {{"Relais_Regler_R1_Wert", 0}, {"Solar_Urlaubsfunktion_Status_Anzeige", 10}}},
      {{{"S2", 46.0}}, 3, {{"Relais_Regler_R1_Wert", 100}}},
  });
  EXPECT_EQ(T().Bereitschaft, Solar_UrlaubZustand()) << "the holiday holds the standby entry";
  // The last holiday day ends with the next day on the clock.
  fakehost::components::SetClock(fakehost::components::Clock() + 86400);
  Spiele({{{}, 40,
           {{"Urlaubsfunktion_Tage", 0}, {"Relais_Regler_R1_Wert", 0}, {"Solar_Urlaubsfunktion_Status", 9},
            {"Solar_Urlaubsfunktion_Status_Anzeige", 9}}}});
  EXPECT_EQ(T().Bereitschaft, nullptr) << "without a standby function the entry stays empty";
}

}  // namespace
