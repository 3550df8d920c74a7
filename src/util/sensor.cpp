#include "util/sensor.h"

#include <cmath>

namespace {

// The curves' constants are single-precision values widened to double.
constexpr double KtyFourBeta = 7.748e-5f;
constexpr double KtyDiscriminant = 1.53856e-5f;
constexpr double KtyAlpha = 0.00788f;
constexpr double KtyTwoBeta = 3.874e-5f;
constexpr double KtyReference = 25.0f;
constexpr double PtVertexRatio = 7.61247f;
constexpr double PtVertexTemperature = 3383.81f;
constexpr double PtScale = 1315.9f;

struct CodedRange {
  uint32_t Lowest;
  uint32_t Base;
};
// Range 1 .. 4 by their lowest input; range 4 reaches up to 2,400,000.
constexpr CodedRange CodedRanges[] = {{30000, 36000}, {590000, 620000}, {1180000, 1200000}, {1750000, 1800000}};
constexpr uint32_t CodedRangeTop = 2400000;

}  // namespace

double Zvm_Sensor_KtyRatioToTemperature(float Resistance, int32_t R25) {
  if (R25 < 1) return ZVM_SENSOR_FAULT_OPEN;
  double Radicand = KtyFourBeta * Resistance / R25 - KtyDiscriminant;
  // Written so that a not-a-number reading also counts as outside.
  if (!(Radicand >= 0.0)) return ZVM_SENSOR_FAULT_SHORT;
  return KtyReference + (std::sqrt(Radicand) - KtyAlpha) / KtyTwoBeta;
}

double Zvm_Sensor_PtRatioToTemperature(float Resistance, int32_t R0) {
  if (R0 < 1) return ZVM_SENSOR_FAULT_OPEN;
  double Radicand = PtVertexRatio - static_cast<double>(Resistance) / R0;
  if (!(Radicand >= 0.0)) return ZVM_SENSOR_FAULT_OPEN;
  return PtVertexTemperature - PtScale * std::sqrt(Radicand);
}

Zvm_Error Zvm_Sensor_DecodeRangedResistance(uint32_t Input, Zvm_SensorRangedResult* Result) {
  if (Result == nullptr) return ZVM_ERROR_NULL;
  if (Input > CodedRangeTop) {
    *Result = {0, 8888, 0, 1};
    return ZVM_OK;
  }
  if (Input < CodedRanges[0].Lowest) {
    *Result = {0, -8888, 0, 2};
    return ZVM_OK;
  }
  uint32_t Range = 1;
  while (Range < 4 && Input >= CodedRanges[Range].Lowest) ++Range;
  // Signed: an input just below its range's base is a negative offset,
  // i.e. the low end of the adjustment.
  int32_t Offset = static_cast<int32_t>(Input) - static_cast<int32_t>(CodedRanges[Range - 1].Base);
  int16_t Value;
  if (Offset <= 40000) {
    Value = -150;
  } else if (Offset >= 460000) {
    Value = 150;
  } else {
    float Kelvin = static_cast<float>(Offset - 250000) / 1000.0f * 30.0f / 420.0f * 10.0f;
    Value = static_cast<int16_t>(Kelvin);
  }
  *Result = {Range, Value, Offset, 0};
  return ZVM_OK;
}
