// Sensor readings: a resistance or voltage from the host through the sensor
// conversion, against reference models of the curves and the fault rules;
// a valid reading is never a fault value and reads the temperature whose
// resistance the curve gives. The host's inverse (the resistance at which a
// sensor reads a temperature) reads back the temperature asked for.
#include <algorithm>
#include <cmath>

#include "app/host_values.h"
#include "control/common/sensors.h"
#include "fuzz/fuzz_target.h"
#include "util/sensor.h"

namespace {

// The resistance ratio of each curve at a temperature (degC): the silicon
// sensor's quadratic around 25 degC, the platinum sensor's above 0 degC.
double KtyRatio(double T) { return 1 + 7.88e-3 * (T - 25) + 1.937e-5 * (T - 25) * (T - 25); }
double PtRatio(double T) { return 1 + 3.9083e-3 * T - 5.775e-7 * T * T; }

// The temperature at which the rising branch of the curve reaches Ratio, by
// bisection; NaN where the curve never does.
double ReferenceTemperature(double (*Ratio)(double), double Low, double High, double Target) {
  if (!(Target >= Ratio(Low) && Target <= Ratio(High))) return NAN;
  for (int i = 0; i < 200; ++i) {
    double Middle = (Low + High) / 2;
    (Ratio(Middle) < Target ? Low : High) = Middle;
  }
  return Low;
}

void ExpectFault(const SensorErgebnis& E, int16_t Value) {
  FUZZ_CHECK(E.Status == SENSORSTATUS_FEHLER && E.Wert_C == Value && E.Wert_F == Value);
}

// A valid reading: within one tenth of the reference (the curves' constants
// are single precision), and never a fault value.
void ExpectValid(const SensorErgebnis& E, double Celsius, int16_t OffsetK, int16_t OffsetR) {
  FUZZ_CHECK(E.Status == SENSORSTATUS_GUELTIG);
  FUZZ_CHECK(std::fabs(E.Wert_C - (std::trunc(10 * Celsius) + OffsetK)) <= 1.0);
  FUZZ_CHECK(std::fabs(E.Wert_F - (std::trunc(10 * Celsius * 9 / 5 + 320) + OffsetR)) <= 2.0);
  for (int16_t Fault : {SENSOR_OFFEN, SENSOR_KURZSCHLUSS, SENSOR_KEIN_WERT}) {
    FUZZ_CHECK(E.Wert_C - OffsetK != Fault && E.Wert_F - OffsetR != Fault);
  }
}

void CheckResistance(int32_t Type, double Ohm, int16_t OffsetK, int16_t OffsetR) {
  SensorErgebnis E = Sensoren_WandleWiderstand(Type, Ohm, OffsetK, OffsetR);
  double Open = Type == SENSORTYP_KTY ? 5000 : Type == SENSORTYP_PT500 ? 1250 : 2500;
  if (Ohm <= 100) return ExpectFault(E, SENSOR_KURZSCHLUSS);
  if (Ohm >= Open) return ExpectFault(E, SENSOR_OFFEN);
  double Celsius = Type == SENSORTYP_KTY ? ReferenceTemperature(KtyRatio, -178.4, 300, Ohm / 2000)
                                         : ReferenceTemperature(PtRatio, -1000, 3383.8, Ohm / (Type == SENSORTYP_PT500 ? 500 : 1000));
  if (std::isnan(Celsius)) {
    // Between the short-circuit limit and the curve's lowest point no
    // temperature has that resistance: a short circuit, not a reading.
    return ExpectFault(E, SENSOR_KURZSCHLUSS);
  }
  ExpectValid(E, Celsius, OffsetK, OffsetR);
}

double Trunc10(double X) { return std::trunc(10 * X); }

void CheckAdjuster(double Ohm, int16_t OffsetK, int16_t OffsetR) {
  SensorErgebnis E = Sensoren_WandleWiderstand(SENSORTYP_RAUMVERSTELLER, Ohm, OffsetK, OffsetR);
  if (Ohm <= 100) return ExpectFault(E, SENSOR_KURZSCHLUSS);
  if (Ohm >= 2500) return ExpectFault(E, SENSOR_OFFEN);
  double Kelvin = (Ohm - 1360) * 30 / 420;
  FUZZ_CHECK(E.Status == SENSORSTATUS_GUELTIG);
  FUZZ_CHECK(E.Wert_C == std::clamp(Trunc10(Kelvin) + OffsetK, -150.0, 150.0));
  FUZZ_CHECK(std::fabs(E.Wert_F - std::clamp(Trunc10(Kelvin * 9 / 5) + OffsetR, -300.0, 300.0)) <= 1.0);
}

void CheckRanged(uint32_t Milliohm) {
  int8_t Mode = -1;
  SensorErgebnis E = Sensoren_WandleBereichscodiert(Milliohm, &Mode);
  static const struct {
    uint32_t Lowest, Base;
    int8_t Mode;
  } Ranges[] = {{1750000, 1800000, 1}, {1180000, 1200000, 6}, {590000, 620000, 5}, {30000, 36000, 3}};
  if (Milliohm > 2400000 || Milliohm < 30000) {
    FUZZ_CHECK(Mode == 0);
    return ExpectFault(E, Milliohm > 2400000 ? SENSOR_OFFEN : SENSOR_KURZSCHLUSS);
  }
  for (const auto& R : Ranges) {
    if (Milliohm < R.Lowest) continue;
    double Offset = static_cast<double>(Milliohm) - R.Base;
    double Tenths = Offset <= 40000 ? -150 : Offset >= 460000 ? 150 : (Offset - 250000) / 1000 * 30 / 420 * 10;
    FUZZ_CHECK(Mode == R.Mode && E.Status == SENSORSTATUS_GUELTIG);
    FUZZ_CHECK(std::fabs(E.Wert_C - std::trunc(Tenths)) <= 1.0 && E.Wert_C >= -150 && E.Wert_C <= 150);
    FUZZ_CHECK(E.Wert_F == E.Wert_C * 18 / 10);
    return;
  }
  FUZZ_CHECK(false);
}

void CheckVoltage(double Volt, int16_t OffsetK, int16_t OffsetR) {
  SensorErgebnis E = Sensoren_WandleSpannungsTemperatur(Volt, OffsetK, OffsetR);
  if (Volt <= 0.075) return ExpectFault(E, SENSOR_OFFEN);
  if (Volt >= 3.9) return ExpectFault(E, SENSOR_KURZSCHLUSS);
  ExpectValid(E, std::max(0.0, (Volt - 0.5) / 3 * 100), OffsetK, OffsetR);

  E = Sensoren_WandleRatiometrisch(Volt, OffsetK, OffsetR);
  if (Volt <= 0.31) return ExpectFault(E, SENSOR_OFFEN);
  if (Volt >= 3.12) return ExpectFault(E, SENSOR_KURZSCHLUSS);
  FUZZ_CHECK(E.Status == SENSORSTATUS_GUELTIG);
  FUZZ_CHECK(std::fabs(E.Wert_C - (Trunc10(218.75 * Volt / 3.3 - 66.875) + OffsetK)) <= 1.0);
  FUZZ_CHECK(std::fabs(E.Wert_F - (Trunc10(393.75 * Volt / 3.3 - 88.375) + OffsetR)) <= 1.0);
}

// The host's inverse and the conversion agree.
void CheckInverse(int32_t Type, int32_t Tenths) {
  int32_t Milliohm = -1;
  if (Controller_SensorResistance(Type, Tenths, &Milliohm) != ZVM_OK) return;
  SensorErgebnis E = Sensoren_WandleWiderstand(Type, Milliohm / 1000.0, 0, 0);
  FUZZ_CHECK(E.Status == SENSORSTATUS_GUELTIG && E.Wert_C == Tenths);
  FUZZ_CHECK(Tenths != SENSOR_OFFEN && Tenths != SENSOR_KURZSCHLUSS);
}

}  // namespace

// Byte 0 picks the conversion; the rest gives the reading (a milliohm count
// as the host delivers it, or microvolts) and the offsets.
ZVM_FUZZ_TARGET(sensor) {
  fuzz::Input In(Data, Size);
  uint8_t Kind = In.Byte();
  uint32_t Reading = In.U32();
  // Offsets as the settings allow them: a few kelvin either way.
  auto OffsetK = static_cast<int16_t>(static_cast<int8_t>(In.Byte()) % 100);
  auto OffsetR = static_cast<int16_t>(OffsetK * 9 / 5);
  switch (Kind % 6) {
    case 0:
    case 1:
    case 2:
      CheckResistance(SENSORTYP_KTY + Kind % 3, (Reading % 6000000) / 1000.0, OffsetK, OffsetR);
      break;
    case 3:
      CheckAdjuster((Reading % 3000000) / 1000.0, OffsetK, OffsetR);
      break;
    case 4:
      CheckRanged(Reading % 2600000);
      CheckVoltage((Reading % 4200000) / 1e6, OffsetK, OffsetR);
      break;
    default:
      CheckInverse(SENSORTYP_KTY + (Kind / 6) % 4, static_cast<int16_t>(Reading));
      break;
  }
}

ZVM_FUZZ_SEEDS(sensor) {
  auto Seed = [](uint8_t Kind, uint32_t Reading, int8_t Offset) {
    return fuzz::Bytes{Kind, static_cast<uint8_t>(Reading), static_cast<uint8_t>(Reading >> 8),
                       static_cast<uint8_t>(Reading >> 16), static_cast<uint8_t>(Reading >> 24),
                       static_cast<uint8_t>(Offset)};
  };
  // 25 degC on each curve, 0 degC on the platinum ones, the adjuster at
  // rest, a range-coded input in range 1, 2 V, and the inverse at 60 degC.
  return {Seed(0, 2000000, 0), Seed(1, 500000, 5), Seed(2, 1097350, -3), Seed(3, 1360000, 0),
          Seed(4, 286000, 0), Seed(4, 2000000, 2), Seed(5, 600, 0), Seed(17, 0xFFFFFE00u, 0)};
}
