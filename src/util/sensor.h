// Characteristic curves that turn a temperature sensor's resistance into
// degrees Celsius, and the decoding of range-coded resistance inputs.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Results of a curve for a resistance outside its domain: the sensor fault
// values 8888 (open circuit, above range) and -8888 (short circuit, below
// range) of the 0.1-unit readings, in degrees.
constexpr double ZVM_SENSOR_FAULT_OPEN = 888.8;
constexpr double ZVM_SENSOR_FAULT_SHORT = -888.8;

// Silicon sensor with the quadratic characteristic
// R/R25 = 1 + 7.88e-3 (T - 25) + 1.937e-5 (T - 25)^2, solved for T. Below the
// parabola's vertex (R/R25 < about 0.199) there is no solution: short circuit.
// A nominal resistance below 1 gives the open-circuit result.
double Zvm_Sensor_KtyRatioToTemperature(float Resistance, int32_t R25);
// Platinum sensor: the inverse of the quadratic platinum characteristic
// (0 degrees at R0). Above its vertex (R/R0 > 7.61247) there is no solution:
// open circuit. A nominal resistance below 1 gives the open-circuit result.
double Zvm_Sensor_PtRatioToTemperature(float Resistance, int32_t R0);

struct Zvm_SensorRangedResult {
  uint32_t Range;   // 1..4, 0 outside the coded ranges
  int16_t Value;    // 0.1 K, -150..150; 8888 / -8888 outside
  int32_t Offset;   // input - base of the range; negative just below a base
  uint32_t Status;  // 0 in range, 1 above, 2 below the coded ranges
};

// Decodes a range-coded input (milliohms, 1000 units per ohm): 30 K per 420
// ohm around 250 ohm above the range's base, limited to +-15.0 K.
Zvm_Error Zvm_Sensor_DecodeRangedResistance(uint32_t Input, Zvm_SensorRangedResult* Result);
