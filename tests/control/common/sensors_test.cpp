// Sensor conversion: the conversions of one reading, the inputs of the
// controller, its modules and room units converted in a control run, and
// the framework's sensor read by capability and unit.
#include <gtest/gtest.h>

#include "bus/bus.h"
#include "control/common/actuators.h"
#include "control/common/sensors.h"
#include "control/control_fixture.h"
#include "framework/zcc_io.h"

namespace {

using namespace steuerung;
namespace components = fakehost::components;

// Temperatures are held in tenths, so 999 and 2119 mean 99.9 degC and 211.9 degF. The two units
// are expected separately because degF is not derived from the truncated degC figure: 99.9 degC
// would give only 211.8. The same fields also carry the codes 8888, -8888, 9999 and -9999, which
// mean something only together with Status.
struct Erwartet {
  int16_t C;
  int16_t F;
  uint8_t Status;
};

// EXPECT rather than ASSERT lets one bad row report all of its wrong fields and the table run on.
// Fall has to identify the row, because a failure is reported at these lines and not at the
// caller's. Flags are not compared here.
void PruefeErgebnis(const SensorErgebnis& E, const Erwartet& Soll, const std::string& Fall) {
  EXPECT_EQ(E.Wert_C, Soll.C) << Fall;
  EXPECT_EQ(E.Wert_F, Soll.F) << Fall;
  EXPECT_EQ(E.Status, Soll.Status) << Fall;
}

TEST(SensorConversion, Resistances) {
  const struct {
    int32_t Typ;
    double Ohm;
    // Both offsets are in tenths and neither is converted into the other: at 1000 ohm, 15 and -4
    // turn 0 and 320 into 15 and 316. For the room adjuster the result is a difference, so degF
    // has no 32-degree shift (-100 goes with -180), and each unit has its own limit: the upper one
    // is 150 in K but 300 in degF, not 270.
    int16_t OffsetK, OffsetR;
    Erwartet Soll;
  } Faelle[] = {
      {SENSORTYP_PT1000, 1000.0, 0, 0, {0, 320, 7}},
      {SENSORTYP_PT1000, 1385.0, 0, 0, {999, 2119, 7}},  // just below 100.0 degC: truncated
      {SENSORTYP_PT1000, 1000.0, 15, -4, {15, 316, 7}},   // offsets added to each unit
      {SENSORTYP_PT1000, 2500.0, 0, 0, {8888, 8888, 8}},
      {SENSORTYP_PT1000, 2499.0, 0, 0, {4081, 7667, 7}},
      {SENSORTYP_PT1000, 100.0, 0, 0, {-8888, -8888, 8}},
      {SENSORTYP_PT500, 500.0, 0, 0, {0, 320, 7}},
      {SENSORTYP_PT500, 1250.0, 0, 0, {8888, 8888, 8}},
      {SENSORTYP_KTY, 5000.0, 0, 0, {8888, 8888, 8}},
      {SENSORTYP_KTY, 50.0, 0, 0, {-8888, -8888, 8}},
      {SENSORTYP_RAUMVERSTELLER, 1360.0, 0, 0, {0, 0, 7}},
      {SENSORTYP_RAUMVERSTELLER, 1780.0, 0, 0, {150, 300, 7}},  // +30 K held at +15.0 K
      {SENSORTYP_RAUMVERSTELLER, 1220.0, 0, 0, {-100, -180, 7}},
      {SENSORTYP_RAUMVERSTELLER, 2500.0, 0, 0, {8888, 8888, 8}},
      {SENSORTYP_KEINER, 1000.0, 0, 0, {9999, 9999, 6}},
      {SENSORTYP_SCHALTER, 1000.0, 0, 0, {9999, 9999, 6}},
  };
  for (const auto& Fall : Faelle) {
    PruefeErgebnis(Sensoren_WandleWiderstand(Fall.Typ, Fall.Ohm, Fall.OffsetK, Fall.OffsetR), Fall.Soll,
                   "type " + std::to_string(Fall.Typ) + " at " + std::to_string(Fall.Ohm));
  }
  // The silicon sensor reads its nominal 25 degC at 2000 ohm.
  const SensorErgebnis Kty = Sensoren_WandleWiderstand(SENSORTYP_KTY, 2000.0, 0, 0);
  // The curve may round to either side of the nominal point, so one tenth of a degree is allowed
  // in each unit. The status must still match exactly.
  EXPECT_NEAR(Kty.Wert_C, 250, 1);
  EXPECT_NEAR(Kty.Wert_F, 770, 1);
  EXPECT_EQ(Kty.Status, 7);
}

// Every kind at and around both ends of its curve: a reading past an end is
// the fault value of that end in both units with the fault status, never a
// temperature; just inside an end it is a temperature.
TEST(SensorConversion, EveryKindAtBothEndsOfItsCurve) {
  // The names go by the side of the temperature range that was passed, not by the size of the
  // reading: a resistance that is too low expects Kurz, but a voltage that is too low expects
  // Offen.
  constexpr Erwartet Kurz{-8888, -8888, 8};
  constexpr Erwartet Offen{8888, 8888, 8};
  // Selects which conversion function a row goes through. Typ matters only for Widerstand; the
  // other rows either repeat their kind or leave it 0.
  enum Art { Widerstand, Bereich, Spannung, Ratiometrisch };
  const struct {
    const char* Name;
    Art Eingang;
    int32_t Typ;
    // One double serves all units. Whole milliohm values up to 2400001 are exact in it, so the
    // cast to uint32_t below keeps the single milliohm that separates the last valid reading from
    // the fault.
    double Lesung;  // ohm, milliohm or volt
    Erwartet Soll;
  } Faelle[] = {
      {"KTY", Widerstand, SENSORTYP_KTY, 100.0, Kurz},
      {"KTY", Widerstand, SENSORTYP_KTY, 100.5, Kurz},  // below the curve's lowest point
      {"KTY", Widerstand, SENSORTYP_KTY, 300.0, Kurz},
      {"KTY", Widerstand, SENSORTYP_KTY, 397.1, Kurz},
      {"KTY", Widerstand, SENSORTYP_KTY, 397.2, {-1772, -2870, 7}},
      {"KTY", Widerstand, SENSORTYP_KTY, 397.9, {-1740, -2812, 7}},
      {"KTY", Widerstand, SENSORTYP_KTY, 4999.0, {1662, 3312, 7}},
      {"KTY", Widerstand, SENSORTYP_KTY, 5000.0, Offen},
      {"Pt500", Widerstand, SENSORTYP_PT500, 100.0, Kurz},
      {"Pt500", Widerstand, SENSORTYP_PT500, 100.5, {-1985, -3254, 7}},
      {"Pt500", Widerstand, SENSORTYP_PT500, 1249.0, {4078, 7661, 7}},
      {"Pt500", Widerstand, SENSORTYP_PT500, 1250.0, Offen},
      {"Pt1000", Widerstand, SENSORTYP_PT1000, 100.0, Kurz},
      {"Pt1000", Widerstand, SENSORTYP_PT1000, 100.5, {-2228, -3690, 7}},
      {"Pt1000", Widerstand, SENSORTYP_PT1000, 2499.0, {4081, 7667, 7}},
      {"Pt1000", Widerstand, SENSORTYP_PT1000, 2500.0, Offen},
      {"adjuster", Widerstand, SENSORTYP_RAUMVERSTELLER, 100.0, Kurz},
      {"adjuster", Widerstand, SENSORTYP_RAUMVERSTELLER, 100.5, {-150, -300, 7}},
      {"adjuster", Widerstand, SENSORTYP_RAUMVERSTELLER, 2499.0, {150, 300, 7}},
      {"adjuster", Widerstand, SENSORTYP_RAUMVERSTELLER, 2500.0, Offen},
      {"range-coded", Bereich, SENSORTYP_BEREICHSCODIERT, 29999, Kurz},
      {"range-coded", Bereich, SENSORTYP_BEREICHSCODIERT, 30000, {-150, -270, 7}},
      {"range-coded", Bereich, SENSORTYP_BEREICHSCODIERT, 2400000, {150, 270, 7}},
      {"range-coded", Bereich, SENSORTYP_BEREICHSCODIERT, 2400001, Offen},
      // The voltage inputs rise as the temperature falls: the top end is below range.
      {"voltage", Spannung, 0, 0.075, Offen},
      {"voltage", Spannung, 0, 0.076, {0, 320, 7}},
      {"voltage", Spannung, 0, 3.899, {1133, 2359, 7}},
      {"voltage", Spannung, 0, 3.9, Kurz},
      {"ratiometric", Ratiometrisch, 0, 0.31, Offen},
      {"ratiometric", Ratiometrisch, 0, 0.311, {-462, -512, 7}},
      {"ratiometric", Ratiometrisch, 0, 3.119, {1398, 2837, 7}},
      {"ratiometric", Ratiometrisch, 0, 3.12, Kurz},
  };
  for (const auto& Fall : Faelle) {
    // The zeroed Status of 0 matches no row, since each expects 7 or 8. An Art added without its
    // own case would therefore fail and not pass unnoticed.
    SensorErgebnis E{};
    // Only receives the switch position that the range-coded conversion writes; VoltagesAndRanges
    // checks its value.
    int8_t Betriebsart = 0;
    switch (Fall.Eingang) {
      case Widerstand:
        E = Sensoren_WandleWiderstand(Fall.Typ, Fall.Lesung, 0, 0);
        break;
      case Bereich:
        E = Sensoren_WandleBereichscodiert(static_cast<uint32_t>(Fall.Lesung), &Betriebsart);
        break;
      case Spannung:
        E = Sensoren_WandleSpannungsTemperatur(Fall.Lesung, 0, 0);
        break;
      case Ratiometrisch:
        E = Sensoren_WandleRatiometrisch(Fall.Lesung, 0, 0);
        break;
    }
    PruefeErgebnis(E, Fall.Soll, std::string(Fall.Name) + " at " + std::to_string(Fall.Lesung));
  }
  // Offsets move a temperature, never a fault value.
  PruefeErgebnis(Sensoren_WandleWiderstand(SENSORTYP_KTY, 300.0, 25, 45), Kurz, "KTY below its curve with offsets");
}

TEST(SensorConversion, VoltagesAndRanges) {
  // The valid rows here and in the table above fit a line of 100 K over 3 V starting at 0.5 V:
  // (2.0 - 0.5) / 3 * 100 gives 50.0 degC. Below 0.5 V the result is held at 0, so 0.3 V reads 0.0
  // degC and not a negative temperature, until 0.075 V counts as a fault.
  const struct {
    double Volt;
    Erwartet Soll;
  } Spannung[] = {{2.0, {500, 1220, 7}}, {0.3, {0, 320, 7}}, {0.075, {8888, 8888, 8}}, {3.9, {-8888, -8888, 8}}};
  for (const auto& Fall : Spannung) {
    PruefeErgebnis(Sensoren_WandleSpannungsTemperatur(Fall.Volt, 0, 0), Fall.Soll, std::to_string(Fall.Volt) + " V");
  }
  // Both limits themselves are already faults; 0.311 V and 3.119 V in the table above still
  // convert.
  PruefeErgebnis(Sensoren_WandleRatiometrisch(0.31, 0, 0), {8888, 8888, 8}, "ratiometric low");
  PruefeErgebnis(Sensoren_WandleRatiometrisch(3.12, 0, 0), {-8888, -8888, 8}, "ratiometric high");
  PruefeErgebnis(Sensoren_WandleRatiometrisch(1.65, 0, 0), {425, 1085, 7}, "ratiometric half");

  // A range-coded adjuster: the range gives the switch position, the offset
  // within it the difference (no 32-degree shift in degF).
  const struct {
    // Four readings sit at the neutral point of their range and differ only in the position.
    // 656000 lies in the same range as 870000, so the position stays 5 while the difference
    // reaches its lower limit of -15.0 K, which is -27.0 in degF.
    uint32_t Milliohm;
    int8_t Betriebsart;
    Erwartet Soll;
  } Bereiche[] = {
      {286000, 3, {0, 0, 7}},        {870000, 5, {0, 0, 7}},   {1450000, 6, {0, 0, 7}},
      {2050000, 1, {0, 0, 7}},       {656000, 5, {-150, -270, 7}},
      {2400001, 0, {8888, 8888, 8}}, {29999, 0, {-8888, -8888, 8}},
  };
  for (const auto& Fall : Bereiche) {
    // Starts at -1, a value no row expects, so the 0 in the two fault rows shows that the
    // conversion writes the position even when it rejects the reading.
    int8_t Betriebsart = -1;
    PruefeErgebnis(Sensoren_WandleBereichscodiert(Fall.Milliohm, &Betriebsart), Fall.Soll,
                   std::to_string(Fall.Milliohm) + " mOhm");
    EXPECT_EQ(Betriebsart, Fall.Betriebsart) << Fall.Milliohm;
  }
}

class SensorPassTest : public SteuerungTest {};

TEST_F(SensorPassTest, ControllerInputsByTheirType) {
  // S1 Pt1000 (the default) at 1000 ohm, S2 open, S3 short, S4 a switch,
  // S5 an inverted switch, S6 a range-coded adjuster, S7 no sensor.
  components::SetInput(0, 32, 1000000);
  // Channels count from 0 while sensors count from 1, and resistances are given in milliohm: this
  // is S2 at 2600 ohm, past the upper end of 2500. S3 gets 50 ohm, below the lower end of 100.
  components::SetInput(1, 32, 2600000);
  components::SetInput(2, 32, 50000);
  Setze("Sensor_Regler_S4_Type", SENSORTYP_SCHALTER);
  // One milliohm under 1000 ohm, which still counts as closed. S5 gets the same reading, so only
  // the inversion can make the two differ.
  components::SetInput(3, 32, 999999);
  Setze("Sensor_Regler_S5_Type", SENSORTYP_SCHALTER);
  Setze("SensorSchalter_Regler_S5_Invertiert", 1);
  components::SetInput(4, 32, 999999);
  Setze("Sensor_Regler_S6_Type", SENSORTYP_BEREICHSCODIERT);
  components::SetInput(5, 32, 870000);
  Setze("Sensor_Regler_S7_Type", SENSORTYP_KEINER);
  Setze("Sensor_Regler_S8_Type", SENSORTYP_KTY);
  // 300 ohm is above 100 ohm but below the lowest point of the KTY curve, so S8 must report the
  // fault value and not a temperature.
  components::SetInput(7, 32, 300000);
  Durchlauf();

  // A switch shows its state in the temperature fields: -9999 for S4, whose value is 1, and 9999
  // for S5, whose value is 0. S5 and the absent S7 thus share 9999, and only the status, 7 against
  // 6, tells them apart.
  const struct {
    int32_t Sensor;
    Erwartet Soll;
  } Faelle[] = {{1, {0, 320, 7}},         {2, {8888, 8888, 8}}, {3, {-8888, -8888, 8}},
                {4, {-9999, -9999, 7}},   {5, {9999, 9999, 7}}, {6, {0, 0, 7}},
                {7, {9999, 9999, 6}},     {8, {-8888, -8888, 8}}, {11, {9999, 9999, 6}}};
  for (const auto& Fall : Faelle) {
    PruefeErgebnis(Sensoren_GetErgebnis(Fall.Sensor), Fall.Soll, "S" + std::to_string(Fall.Sensor));
  }
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 0);
  EXPECT_EQ(Wert("Sensor_Regler_S1_Status"), 7);
  EXPECT_EQ(Sensoren_GetErgebnis(1).Flags, SENSOR_MOEGLICH);
  EXPECT_EQ(Sensoren_GetErgebnis(11).Flags, 0) << "S11 has no input channel";
  EXPECT_EQ(Wert("SensorSchalter_Regler_S4_Wert"), 1);
  EXPECT_EQ(Wert("SensorSchalter_Regler_S5_Wert"), 0) << "inverted: closed only above 1000 ohm";
  EXPECT_EQ(Wert("SensorBetriebsartenschalter_Regler_S6_Betriebsart"), 5);
  EXPECT_EQ(Wert("SensorBetriebsartenschalter_Regler_S6_Status"), 7);
  EXPECT_EQ(Wert("SensorBetriebsartenschalter_Regler_S4_Status"), 6);
}

TEST_F(SensorPassTest, AHeldInputIsNotRead) {
  components::SetInput(0, 32, 1000000);
  Controller_SetInputHold(0);
  // Uses up the whole hold, so the very next run reads the input again and sees the 2600 ohm set
  // after it.
  Durchlaeufe(CONTROLLER_INPUT_HOLD_SECONDS);
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 0) << "the volatile block starts at 0 and stays";
  components::SetInput(0, 32, 2600000);
  Durchlauf();
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 8888) << "the hold is over after 30 runs";
  components::SetInput(0, 32, 1000000);
  Controller_SetInputHold(0);
  // Ends the hold before any run has taken place. If it were still active, the 8888 from the
  // previous run would remain and not give way to 0.
  Controller_SetInputHold(1);
  Durchlauf();
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 0) << "any other argument ends the hold";
}

TEST_F(SensorPassTest, ModuleInputsOnlyOnline) {
  Setze("Modul2_Aktiviert", 1);
  Setze("Sensor_Modul2_S1_Type", SENSORTYP_PT1000);
  Setze("Sensor_Modul2_S2_Type", SENSORTYP_SCHALTER);
  // Entries 6 and 7 feed S1 and S2 of module 2, which are sensors 33 and 34. The unit is milliohm,
  // as for the controller's own inputs.
  Bus_ModulEingangswerte[6] = 1000000;
  Bus_ModulEingangswerte[7] = 10;
  Durchlauf();
  EXPECT_EQ(Wert("Modul2_Status"), 8) << "activated, never answered";
  EXPECT_EQ(Wert("Modul1_Status"), 6) << "not activated";
  // An offline input has 9999 like an absent sensor, but status 8 and not 6.
  PruefeErgebnis(Sensoren_GetErgebnis(33), {9999, 9999, 8}, "offline module input");

  // Index 1 is module 2. An age below the limit makes it online at the next run, with no change to
  // its settings or input values.
  Bus_ModulAlter[1] = 0;
  Durchlauf();
  EXPECT_EQ(Wert("Modul2_Status"), 9);
  EXPECT_EQ(Wert("Modul2_Online"), 1);
  PruefeErgebnis(Sensoren_GetErgebnis(33), {0, 320, 7}, "online module input");
  // A switch on a module has no temperature.
  PruefeErgebnis(Sensoren_GetErgebnis(34), {-9999, -9999, 6}, "module switch");
  // 10 milliohm reads as closed. Unlike the controller's switch S4, which has status 7, the
  // temperature record of a module switch has status 6.
  EXPECT_EQ(Wert("SensorSchalter_Modul2_S2_Wert"), 1);
  // The limit itself already counts as offline.
  Bus_ModulAlter[1] = BUS_ALTER_ONLINE_GRENZE;
  Durchlauf();
  EXPECT_EQ(Wert("Modul2_Status"), 8);
}

TEST_F(SensorPassTest, RoomUnitAndAnalogueSensor) {
  Setze("Rc3_Aktiviert", 1);
  // Temperatures and humidity arrive in hundredths and are cut down: 2150 becomes 215 tenths and
  // 4567 becomes 45. The set temperature of 2000 is filled in, but its flag is missing, so it must
  // be reported as 8888.
  Bus_Raumgeraet[2] = BusRaumgeraet{0, 2150, 4567, 2000, 150, 0, 4,
                                    BUS_RC_TEMPERATUR | BUS_RC_LUFTFEUCHTIGKEIT | BUS_RC_BETRIEBSART};
  Setze("SensorGrundfosAnalog_Regler_S21_Type", 2);
  // The maximum is in tenths of a bar. Half of 10.0 bar is expected as 500, in hundredths, while
  // 72.5 psi is expected as 725, in tenths.
  Setze("SensorGrundfosAnalog_Regler_S21_DruckMaximum", 100);
  components::SetInput(12, 4, 2000000);
  components::SetInput(13, 4, 2000000);
  Durchlauf();
  PruefeErgebnis(Sensoren_GetErgebnis(73), {215, 707, 7}, "room temperature");
  EXPECT_EQ(Wert("SensorLuftfeuchtigkeit_Rc3_Wert"), 45);
  EXPECT_EQ(Wert("SensorBetriebsartenschalter_Rc3_Betriebsart"), 4);
  EXPECT_EQ(Wert("SensorSolltemperatur_Rc3_Wert_C"), 8888) << "no set temperature reported";
  EXPECT_EQ(Wert("SensorDruck_Rc3_Wert_Bar"), 9999);
  PruefeErgebnis(Sensoren_GetErgebnis(74), {9999, 9999, 6}, "room unit not activated");
  // 2.0 V is half the range: 50.0 degC, and half of 10.0 bar.
  PruefeErgebnis(Sensoren_GetErgebnis(21), {500, 1220, 7}, "analogue temperature");
  EXPECT_EQ(Wert("SensorDruck_Regler_S21_Wert_Bar"), 500);
  EXPECT_EQ(Wert("SensorDruck_Regler_S21_Wert_Psi"), 725);
}

TEST_F(SensorPassTest, ReadByCapabilityAndUnit) {
  components::SetInput(0, 32, 1385000);
  Setze("Rc1_Aktiviert", 1);
  Setze("Rc1_Bestueckung1", 0x04 | 0x40);
  Bus_Raumgeraet[0] = BusRaumgeraet{0, 0, 0, 2000, 0, 0, 0, BUS_RC_SOLLTEMPERATUR};
  Starte();
  Durchlauf();
  ZccUmgebung* U = Aktoren_GetUmgebung();
  uint8_t Status = 0;
  EXPECT_EQ(Zcc_LeseSensor(U, 1, ZCC_SENSOR_TEMPERATUR, &Status), 999);
  EXPECT_EQ(Status, 7);
  EXPECT_EQ(Zcc_LeseSensor(U, 71, ZCC_SENSOR_SOLLTEMPERATUR, &Status), 200);
  EXPECT_EQ(Status, 7);
  // A capability the slot lacks reads as no value.
  EXPECT_EQ(Zcc_LeseSensor(U, 1, ZCC_SENSOR_DRUCK, &Status), 9999);
  EXPECT_EQ(Status, 8);
  // No control run follows, so the unit is chosen when the sensor is read: the same readings now
  // come back as 211.9 and 68.0 degF.
  Setze("TemperatureHysteresisSelector", 1);
  EXPECT_EQ(Zcc_LeseSensor(U, 1, ZCC_SENSOR_TEMPERATUR, &Status), 2119);
  EXPECT_EQ(Zcc_LeseSensor(U, 71, ZCC_SENSOR_SOLLTEMPERATUR, &Status), 680);

  // The callback itself: no sensor, a kind without record, an unknown bit.
  int32_t W = 5;
  // W starts at 5, so the 0 checked next shows that the callback overwrites it even without a
  // sensor. The return value is the status.
  EXPECT_EQ(Sensoren_Lesen(U, 79, ZCC_SENSOR_TEMPERATUR, &W), 1);
  EXPECT_EQ(W, 0);
  EXPECT_EQ(Sensoren_Lesen(U, 1, ZCC_SENSOR_VOLUMENSTROM, &W), 8);
  EXPECT_EQ(W, 0);
  EXPECT_EQ(Sensoren_Lesen(U, 1, 0x0200, &W), 8);
  EXPECT_EQ(Sensoren_Lesen(U, 1, ZCC_SENSOR_NULL, &W), 7);
}

}  // namespace
