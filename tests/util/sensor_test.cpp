#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/sensor.h"

namespace {

// IEC 60751 (Callendar-Van Dusen) resistance ratio of a platinum sensor.
double PlatinumRatio(double T) {
  const double A = 3.9083e-3, B = -5.775e-7, C = -4.183e-12;
  double Ratio = 1 + A * T + B * T * T;
  if (T < 0) Ratio += C * (T - 100) * T * T * T;
  return Ratio;
}

// The silicon sensor's characteristic, R/R25 = 1 + a (T - 25) + b (T - 25)^2.
double SiliconRatio(double T) {
  const double Alpha = 7.88e-3, Beta = 1.937e-5;
  double D = T - 25;
  return 1 + Alpha * D + Beta * D * D;
}

// The curves invert the reference characteristics to within 0.02 K over the
// sensors' working ranges, fed with the float resistance the input delivers.
TEST(Sensor, CurvesMatchTheReferenceCharacteristics) {
  for (int32_t R0 : {500, 1000}) {
    for (int Tenths = -500; Tenths <= 4000; ++Tenths) {
      double T = Tenths / 10.0;
      float R = static_cast<float>(R0 * PlatinumRatio(T));
      ASSERT_NEAR(Zvm_Sensor_PtRatioToTemperature(R, R0), T, 0.02) << "Pt" << R0 << " at " << T;
    }
  }
  for (int Tenths = -500; Tenths <= 1500; ++Tenths) {
    double T = Tenths / 10.0;
    float R = static_cast<float>(2000 * SiliconRatio(T));
    ASSERT_NEAR(Zvm_Sensor_KtyRatioToTemperature(R, 2000), T, 0.02) << "silicon at " << T;
  }
}

TEST(Sensor, NominalPoints) {
  EXPECT_NEAR(Zvm_Sensor_PtRatioToTemperature(1000.0f, 1000), 0.0, 0.01);
  EXPECT_NEAR(Zvm_Sensor_PtRatioToTemperature(692.5f, 500), 100.0, 0.02);
  EXPECT_NEAR(Zvm_Sensor_KtyRatioToTemperature(2000.0f, 2000), 25.0, 0.01);
}

// Outside a curve's domain there is no real solution: the fault result
// comes back instead of a not-a-number.
TEST(Sensor, OutsideTheDomainGivesTheFaultResult) {
  const float NotANumber = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Zvm_Sensor_KtyRatioToTemperature(200.0f, 2000), ZVM_SENSOR_FAULT_SHORT);
  EXPECT_EQ(Zvm_Sensor_KtyRatioToTemperature(-5.0f, 2000), ZVM_SENSOR_FAULT_SHORT);
  EXPECT_EQ(Zvm_Sensor_KtyRatioToTemperature(NotANumber, 2000), ZVM_SENSOR_FAULT_SHORT);
  EXPECT_EQ(Zvm_Sensor_KtyRatioToTemperature(2000.0f, 0), ZVM_SENSOR_FAULT_OPEN);
  EXPECT_EQ(Zvm_Sensor_PtRatioToTemperature(8000.0f, 1000), ZVM_SENSOR_FAULT_OPEN);
  EXPECT_EQ(Zvm_Sensor_PtRatioToTemperature(NotANumber, 1000), ZVM_SENSOR_FAULT_OPEN);
  EXPECT_EQ(Zvm_Sensor_PtRatioToTemperature(1000.0f, 0), ZVM_SENSOR_FAULT_OPEN);
  EXPECT_EQ(Zvm_Sensor_PtRatioToTemperature(1000.0f, -1000), ZVM_SENSOR_FAULT_OPEN);
  // Just inside: the vertex itself is a real solution.
  EXPECT_FALSE(std::isnan(Zvm_Sensor_KtyRatioToTemperature(398.0f, 2000)));
  EXPECT_FALSE(std::isnan(Zvm_Sensor_PtRatioToTemperature(7612.0f, 1000)));
}

TEST(Sensor, RangedResistance) {
  struct Case {
    uint32_t Input;
    uint32_t Range;
    int16_t Value;
    int32_t Offset;
    uint32_t Status;
  };
  const Case Cases[] = {
      {286000, 1, 0, 250000, 0},
      {300000, 1, 10, 264000, 0},  // 14 ohm above the middle: 1.0 K
      {76001, 1, -149, 40001, 0},
      {76000, 1, -150, 40000, 0},
      {495999, 1, 149, 459999, 0},
      {496000, 1, 150, 460000, 0},
      // Just below a range's base: the low end, not the high end.
      {30000, 1, -150, -6000, 0},
      {35999, 1, -150, -1, 0},
      {589999, 1, 150, 553999, 0},
      {590000, 2, -150, -30000, 0},
      {870000, 2, 0, 250000, 0},
      {1180000, 3, -150, -20000, 0},
      {1749999, 3, 150, 549999, 0},
      {1750000, 4, -150, -50000, 0},
      {2050000, 4, 0, 250000, 0},
      {2400000, 4, 150, 600000, 0},
      {2400001, 0, 8888, 0, 1},
      {0xFFFFFFFFu, 0, 8888, 0, 1},
      {29999, 0, -8888, 0, 2},
      {0, 0, -8888, 0, 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Input);
    Zvm_SensorRangedResult Result{};
    ASSERT_EQ(Zvm_Sensor_DecodeRangedResistance(C.Input, &Result), 0);
    EXPECT_EQ(Result.Range, C.Range);
    EXPECT_EQ(Result.Value, C.Value);
    EXPECT_EQ(Result.Offset, C.Offset);
    EXPECT_EQ(Result.Status, C.Status);
  }
  EXPECT_EQ(Zvm_Sensor_DecodeRangedResistance(286000, nullptr), ZVM_ERROR_NULL);
}

}  // namespace
