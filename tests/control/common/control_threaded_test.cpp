// The control pass in the running controller on the threaded fake host:
// Controller_Run, one-second ticks, the main cycle carrying the steps. Manual
// modes reach the host's output channels within the next second, inputs
// become sensor readings, and an actuator's request runs at full power for
// the first seconds after its start. A block object's request is played by
// a hook in front of the actuator step (ld --wrap of Aktoren_Schritt).
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/controller.h"
#include "control/common/actuators.h"
#include "control/control_fixture.h"
#include "control/scenario.h"
#include "framework/zcc_aktoren.h"
#include "values/named_values.h"

namespace {
// The request the hook posts before every actuator step (0: none).
std::atomic<uint16_t> AnforderungFunktion{0};
std::atomic<int32_t> AnforderungWert{0};
// The actuator record the played block object owns and renews (0: none).
std::atomic<int32_t> BesessenerAktor{0};
}  // namespace

uint32_t Real_Aktoren_Schritt(uint32_t, void*) asm("__real__Z15Aktoren_SchrittjPv");
uint32_t Wrap_Aktoren_Schritt(uint32_t, void*) asm("__wrap__Z15Aktoren_SchrittjPv");
uint32_t Wrap_Aktoren_Schritt(uint32_t Budget, void* Kontext) {
  if (int32_t Nr = BesessenerAktor.load()) Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
  if (uint16_t Funktion = AnforderungFunktion.load()) {
    Zcc_SetEingangsWertByAktorFunktion(Aktoren_GetUmgebung(), Funktion, 1, 50, AnforderungWert.load());
  }
  return Real_Aktoren_Schritt(Budget, Kontext);
}

namespace {

using namespace steuerung;
namespace components = fakehost::components;

class ControlThreadedTest : public szenario::ScenarioTest {
 protected:
  void SetUp() override {
    AnforderungFunktion = 0;
    BesessenerAktor = 0;
    ScenarioTest::SetUp();
  }
  void TearDown() override {
    ScenarioTest::TearDown();
    AnforderungFunktion = 0;
  }
};

TEST_F(ControlThreadedTest, ManualModeReachesTheChannelInTheNextSecond) {
  Sekunden(2);
  EXPECT_EQ(LetzteAusgabe(2), (Ausgabe{2, 0x100, 0})) << "automatic without request";
  Setze("Relais_Regler_R3_Handbetrieb", 4);
  Setze("Relais_Regler_R7_Handbetrieb", 4);
  Setze("Ausgang_Regler_A1_Signal", 1);
  Setze("Ausgang_Regler_A1_Handbetrieb", 4);
  Setze("Relais_Regler_R5_MinDrehzahl", 40);
  Setze("Relais_Regler_R5_Handbetrieb", 1);
  Sekunden(1);
  EXPECT_EQ(LetzteAusgabe(2), (Ausgabe{2, 0x100, 100000}));
  EXPECT_EQ(LetzteAusgabe(6), (Ausgabe{6, 2, 1})) << "relay 7 switches";
  EXPECT_EQ(LetzteAusgabe(7), (Ausgabe{7, 4, 10000000})) << "a signal output";
  EXPECT_EQ(LetzteAusgabe(4), (Ausgabe{4, 0x100, 100000})) << "manual minimum starts at full power";
  Sekunden(10);
  EXPECT_EQ(LetzteAusgabe(4), (Ausgabe{4, 0x100, 40000})) << "then runs at its minimum speed";
  EXPECT_EQ(Wert("Relais_Regler_R3_Status"), 5);
}

TEST_F(ControlThreadedTest, InputsBecomeSensorValues) {
  components::SetInput(0, 32, 1385000);
  components::SetInput(1, 32, 0x7FFFFFFF);
  Sekunden(1);
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 999);
  EXPECT_EQ(Wert("Sensor_Regler_S1_Status"), 7);
  EXPECT_EQ(Wert("Sensor_Regler_S2_Wert_C"), 8888) << "an open input";
  EXPECT_EQ(Wert("Sensor_Regler_S2_Status"), 8);
  components::SetInput(0, 32, 1000000);
  Sekunden(1);
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 0);
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_F"), 320);
}

TEST_F(ControlThreadedTest, TenSecondsOfFullPowerAfterTheStart) {
  // Actuator record 1 drives relay 4 with speed control; its request comes
  // from the hook, as a block object would post it.
  Setze("Aktor1_Funktion", 0x0104);
  Setze("Aktor1_RelaisNr", 4);
  Setze("Relais_Regler_R4_ODrehzahl", 1);
  BesessenerAktor = 1;
  Sekunden(1);
  AnforderungWert = 40;
  AnforderungFunktion = 0x0104;
  std::vector<int32_t> Werte;
  for (int S = 0; S < 13; ++S) {
    Sekunden(1);
    Werte.push_back(LetzteAusgabe(3).Wert / 1000);
  }
  EXPECT_EQ(Werte, (std::vector<int32_t>{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 40, 40, 40}));
  EXPECT_EQ(Wert("Relais_Regler_R4_Status"), 10);
  // Without the request the relay stops, and the next start runs at full
  // power again.
  AnforderungFunktion = 0;
  Sekunden(2);
  EXPECT_EQ(LetzteAusgabe(3).Wert, 0);
  AnforderungFunktion = 0x0104;
  Sekunden(1);
  EXPECT_EQ(LetzteAusgabe(3).Wert, 100000);
}

}  // namespace
