// The solar system's masks in the running controller with scheme 111 (the
// default): collector on S1, store on S2, the classes running in every
// control pass.
#include "app/control_steps.h"
#include "control/actuators.h"
#include "control/scenario.h"
#include "control/solar_system.h"

namespace {

using szenario::SzenarioTest;

class SolarSzenarioTest : public SzenarioTest {
 protected:
  static const SolarLaufzeitTabelle& T() { return *Solar_GetLaufzeitTabelle(Aktoren_GetUmgebung()); }
};

TEST_F(SolarSzenarioTest, Schema111KollektorSpeicherUndFreigabe) {
  Lade("solar_111.txt");
  Sekunden(CONTROLLER_STARTUP_DELAY_SECONDS + 1);
  ASSERT_NE(Solar_GetLaufzeitTabelle(Aktoren_GetUmgebung()), nullptr);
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
