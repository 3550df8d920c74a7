// The heat-quantity measurement's logic: the heat medium's volumetric heat
// capacity, the second of a heat meter (litres and Wh of the second, the
// power), the counting step that adds them to the day, week, month and year
// totals, and the second of a pulse counter. Pure: the binding
// (heat_meters.cpp) reads the sensors and the totals and stores the results.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

// The heat media (Wmz_FrostschutzArt): water, the two glycol mixtures by
// content, and two ready mixtures.
enum : int32_t {
  HEAT_MEDIUM_WATER = 0,
  HEAT_MEDIUM_GLYCOL_1 = 1,
  HEAT_MEDIUM_GLYCOL_2 = 2,
  HEAT_MEDIUM_MIXTURE_3 = 3,
  HEAT_MEDIUM_MIXTURE_4 = 4,
};

// Wh per litre and kelvin of the medium between supply T1 and return T2
// (°C); a content outside the glycol table's rows is taken at its nearest
// row. *Supported (may be null) gets false for a medium the table does not
// know, whose factor is 0.
double Wmz_WaermekapazitaetMedium(double T1, double T2, int32_t Medium, int32_t Content, bool* Supported);

// Status of a measurement: not enabled, counting, a fault (a temperature
// that does not read, or a medium without heat capacity).
enum : int32_t {
  HEAT_METER_OFF = 6,
  HEAT_METER_FAULT = 8,
  HEAT_METER_COUNTING = 10,
};

struct HeatMeterParameters {
  bool Enabled = true;
  bool FlowSensor = false;          // Wmz_OVolumenstromSensor: litres from the flow sensor's counter
  bool ReferenceCondition = false;  // Wmz_OBezugsrelais1: no flow while the reference relay is off
  bool Fahrenheit = false;          // the temperatures come in 0.1 °F
  int32_t FixedFlow = 30;           // 0.1 l/min while the reference relay runs at 100 %
  int32_t Medium = HEAT_MEDIUM_WATER;
  int32_t Content = 40;  // %
};

struct HeatMeterInputs {
  SensorReading Supply;  // T1
  SensorReading Return;  // T2
  int32_t FlowSensor = 0;     // the flow sensor's number
  SensorReading FlowCounter;  // its volume counter in litres (below 10^9)
  int32_t FlowRate = 0;       // its flow in l/h
  int32_t RelayOutput = 100;  // the reference relay's output in %
};

// The object memory: the flow sensor counted last, its counter then, and the
// fractions of a litre and a Wh kept for the next second.
struct HeatMeterState {
  int32_t FlowSensor = 0;
  uint32_t LastCounter = 0;
  double LitreFraction = 0.0;
  double WhFraction = 0.0;
};

struct HeatMeterResult {
  int32_t Status = HEAT_METER_OFF;
  int32_t Litres = 0;   // whole litres of the second
  int32_t Wh = 0;       // whole Wh of the second
  int32_t PowerW = 0;
  int32_t FlowLph = 0;
};

void HeatMeter_Step(const HeatMeterParameters& P, const HeatMeterInputs& E, HeatMeterState& Z, HeatMeterResult& R);

// The totals of a measurement (WmzSummen). Energies are pairs of a Wh part
// (0 .. 999,999,999) and a GWh part (below 1000).
struct EnergyPair {
  uint32_t Wh = 0;
  uint32_t GWh = 0;
};
enum HeatMeterPeriod : int32_t {
  PERIOD_TOTAL,
  PERIOD_TODAY,
  PERIOD_YESTERDAY,
  PERIOD_WEEK,
  PERIOD_LAST_WEEK,
  PERIOD_MONTH,
  PERIOD_LAST_MONTH,
  PERIOD_YEAR,
  PERIOD_LAST_YEAR,
  PERIOD_COUNT
};
// The pulse counter's readings: total, today, week, month, year.
enum : int32_t { PULSE_TOTAL, PULSE_TODAY, PULSE_WEEK, PULSE_MONTH, PULSE_YEAR, PULSE_COUNT };
constexpr int32_t HEAT_METER_HISTORY = 8;

struct HeatMeterTotals {
  EnergyPair Energy[PERIOD_COUNT];
  uint32_t Volume[PERIOD_COUNT] = {};
  uint32_t Pulses[PULSE_COUNT] = {};
  uint32_t InternalWh = 0;
  uint32_t LocalTime = 0;  // the local date-time of the last step
  bool LocalTimeValid = false;
  int32_t History[HEAT_METER_HISTORY] = {-1, -1, -1, -1, -1, -1, -1, -1};  // Wh part of the total, day by day
};

// Which periods changed between two local date-times (seconds since
// 2001-01-01, a Monday).
struct PeriodChange {
  bool Day, Week, Month, Year;
};
PeriodChange HeatMeter_PeriodChange(uint32_t Last, uint32_t Now);

// The energy pair after adding Wh: the Wh part gives whole 10^9 to the GWh
// part, a negative Wh part becomes 0, the GWh part stays below 1000.
EnergyPair HeatMeter_AddEnergy(EnergyPair P, int64_t Wh);
// A counter that wraps at 10^9; a negative result becomes 0.
uint32_t HeatMeter_AddWrapped(uint32_t Counter, int64_t Add);

// The counting step of a heat meter (Wmz_Zaehlschritt): the periods rolled
// over at Now, then the second's Wh and litres added, and the history moved
// on. Returns whether the day changed.
bool HeatMeter_Count(HeatMeterTotals& T, uint32_t Now, int32_t Wh, int32_t Litres);
// The alternative display value: the total in 10^7 Wh times the factor,
// reduced modulo 10^9 and truncated (0 for a negative result).
uint32_t HeatMeter_AlternativeValue(EnergyPair Total, uint32_t Factor);

// The pulse counter's second: its memory, what it reads, what it adds.
struct PulseCounterState {
  int32_t Input = 0;
  bool Valid = false;
  uint32_t Last = 0;
};
struct PulseCounterInputs {
  bool Active = true;  // the object's state is 10
  int32_t Input = 0;   // the pulse input's number
  SensorReading Counter;
  int32_t Rate = 0;
};
// Rolls the periods of the pulse readings over at Now and adds the pulses
// since the last reading; returns the rate to show (0 while not active).
int32_t PulseCounter_Step(const PulseCounterInputs& E, PulseCounterState& Z, HeatMeterTotals& T, uint32_t Now);
