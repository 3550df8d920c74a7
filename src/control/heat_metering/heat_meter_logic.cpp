#include "control/heat_metering/heat_meter_logic.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "util/datetime.h"

namespace {

constexpr int64_t Modulo = 1000000000;
constexpr uint32_t SecondsPerDay = 86400;
constexpr uint32_t SecondsPerWeek = 604800;

// a·T² + b·T + c
struct Quadratic {
  double A, B, C;
  [[nodiscard]] double At(double T) const { return (A * T + B) * T + C; }
};
// One row of a glycol table: specific heat capacity (kJ/(kg·K)) and density
// (kg/m³) over the temperature (°C).
struct MediumRow {
  Quadratic Cp, Rho;
};

// Rows by 10 % of content from 20 %. The 20 % rows are the measured fits;
// the richer rows keep their temperature slopes and move their constant
// terms by the change of heat capacity and density at 20 °C that published
// property tables of aqueous glycol give for that content (within a few
// per cent of those tables).
MediumRow Shifted(const MediumRow& Base, double dCp, double dRho) {
  return {{Base.Cp.A, Base.Cp.B, Base.Cp.C + dCp}, {Base.Rho.A, Base.Rho.B, Base.Rho.C + dRho}};
}
constexpr MediumRow Glycol1At20 = {{-1.45e-05, 0.00208293, 3.97030058}, {-0.00114733, -0.25668351, 1023.91273432}};
constexpr MediumRow Glycol2At20 = {{-2.258e-05, 0.00384116, 3.91242}, {-0.0021978, -0.281319, 1035.25}};
const MediumRow Glycol1[] = {
    Glycol1At20,
    Shifted(Glycol1At20, -0.11, 9.0),   // 30 %
    Shifted(Glycol1At20, -0.24, 17.0),  // 40 %
    Shifted(Glycol1At20, -0.40, 24.0),  // 50 %
    Shifted(Glycol1At20, -0.59, 30.0),  // 60 %
    Shifted(Glycol1At20, -0.80, 35.0),  // 70 %
    Shifted(Glycol1At20, -1.02, 38.0),  // 80 %
};
const MediumRow Glycol2[] = {
    Glycol2At20,
    Shifted(Glycol2At20, -0.17, 13.0),  // 30 %
    Shifted(Glycol2At20, -0.34, 26.0),  // 40 %
    Shifted(Glycol2At20, -0.54, 39.0),  // 50 %
    Shifted(Glycol2At20, -0.74, 52.0),  // 60 %
    Shifted(Glycol2At20, -0.96, 63.0),  // 70 %
};
constexpr MediumRow Mixture3 = {{0.0, 0.004, 3.52}, {-0.0018544, -0.48706, 1044.45}};
constexpr MediumRow Mixture4 = {{3.57143e-06, 0.00157857, 3.02014}, {-0.000714286, -0.415714, 1273.97}};

double FromRow(const MediumRow& Row, double T1, double T2) {
  return Row.Rho.At(T2) * (Row.Cp.At(T1) + Row.Cp.At(T2)) / 2.0 / 3600.0;
}

// A glycol mixture between its two rows around the content; the content
// held within the rows the table has.
template <size_t N>
double FromTable(const MediumRow (&Rows)[N], double T1, double T2, int32_t Content) {
  const int32_t Highest = 20 + 10 * static_cast<int32_t>(N - 1);
  const int32_t C = std::clamp(Content, 20, Highest);
  const auto Row = static_cast<size_t>((C - 20) / 10);
  const double Below = FromRow(Rows[Row], T1, T2);
  if (Row + 1 >= N) return Below;
  const double Share = (C % 10) / 10.0;
  return Below + (FromRow(Rows[Row + 1], T1, T2) - Below) * Share;
}

double Water(double T1, double T2) {
  const double R0 = (2.45981e-09 * T1 - 2.98896e-07) * T1 + 8.50859e-06;
  const double R1 = (-2.44429e-07 * T1 + 3.87766e-05) * T1 - 0.00101882;
  const double R2 = (-1.10986e-05 * T1 - 0.00135882) * T1 + 4.21167;
  return ((R0 * T2 + R1) * T2 + R2) / 3.6;
}

int32_t ToCelsius(int32_t Tenths, bool Fahrenheit) { return Fahrenheit ? (Tenths * 5 - 1600) / 9 : Tenths; }

// Litres of the second from the flow sensor's counter; a new sensor or a
// counter that does not read starts again from the reading.
int32_t FromCounter(const HeatMeterInputs& E, HeatMeterState& Z) {
  if (E.FlowSensor != Z.FlowSensor || !E.FlowCounter.Valid) {
    Z.FlowSensor = E.FlowSensor;
    Z.LastCounter = static_cast<uint32_t>(std::max(0, E.FlowCounter.Value));
    return 0;
  }
  const auto Now = static_cast<uint32_t>(std::max(0, E.FlowCounter.Value));
  const int64_t Difference = ((int64_t{Now} - Z.LastCounter) % Modulo + Modulo) % Modulo;
  Z.LastCounter = Now;
  return static_cast<int32_t>(Difference);
}

// Litres of the second from the fixed flow scaled by the reference relay.
int32_t FromFixedFlow(const HeatMeterParameters& P, const HeatMeterInputs& E, HeatMeterState& Z, double& LitresPerHour) {
  const int32_t Output = std::clamp(E.RelayOutput, 0, 100);
  const double PerMinute = P.FixedFlow / 10.0 * Output / 100.0;
  LitresPerHour = PerMinute * 60.0;
  Z.LitreFraction += PerMinute / 60.0;
  const double Whole = std::floor(Z.LitreFraction);
  Z.LitreFraction -= Whole;
  return static_cast<int32_t>(Whole);
}

// Period rollover of one value: the current period moves to the previous
// one and starts again at 0.
template <typename T>
void Roll(T& Current, T& Previous) {
  Previous = Current;
  Current = T{};
}

void RollPeriods(HeatMeterTotals& T, const PeriodChange& C) {
  const struct {
    bool Changed;
    HeatMeterPeriod Current, Previous;
  } Pairs[] = {{C.Day, PERIOD_TODAY, PERIOD_YESTERDAY},
               {C.Week, PERIOD_WEEK, PERIOD_LAST_WEEK},
               {C.Month, PERIOD_MONTH, PERIOD_LAST_MONTH},
               {C.Year, PERIOD_YEAR, PERIOD_LAST_YEAR}};
  for (const auto& P : Pairs) {
    if (!P.Changed) continue;
    Roll(T.Energy[P.Current], T.Energy[P.Previous]);
    Roll(T.Volume[P.Current], T.Volume[P.Previous]);
  }
}

// The first step takes now as the last time; every step the periods that
// changed since.
PeriodChange Advance(HeatMeterTotals& T, uint32_t Now) {
  if (!T.LocalTimeValid) {
    T.LocalTimeValid = true;
    T.LocalTime = Now;
  }
  const PeriodChange C = HeatMeter_PeriodChange(T.LocalTime, Now);
  T.LocalTime = Now;
  return C;
}

// Wmz_VerlaufFortschreiben: the day's history moves on at a new day; the
// newest entry follows the total.
void History(HeatMeterTotals& T, bool NewDay, int32_t Value) {
  if (NewDay) {
    std::copy_backward(std::begin(T.History) + 1, std::end(T.History) - 1, std::end(T.History));
    T.History[1] = T.History[0];
  }
  T.History[0] = Value;
  if (T.History[1] < 0) T.History[1] = Value;
}

}  // namespace

double Wmz_WaermekapazitaetMedium(double T1, double T2, int32_t Medium, int32_t Content, bool* Supported) {
  if (Supported != nullptr) *Supported = true;
  switch (Medium) {
    case HEAT_MEDIUM_WATER:
      return Water(T1, T2);
    case HEAT_MEDIUM_GLYCOL_1:
      return FromTable(Glycol1, T1, T2, Content);
    case HEAT_MEDIUM_GLYCOL_2:
      return FromTable(Glycol2, T1, T2, Content);
    case HEAT_MEDIUM_MIXTURE_3:
      return FromRow(Mixture3, T1, T2);
    case HEAT_MEDIUM_MIXTURE_4:
      return FromRow(Mixture4, T1, T2);
    default:
      if (Supported != nullptr) *Supported = false;
      return 0.0;
  }
}

void HeatMeter_Step(const HeatMeterParameters& P, const HeatMeterInputs& E, HeatMeterState& Z, HeatMeterResult& R) {
  R = HeatMeterResult{};
  if (!P.Enabled) {
    Z.LitreFraction = 0.0;
    Z.WhFraction = 0.0;
    return;
  }
  double LitresPerHour = 0.0;
  if (P.FlowSensor) {
    R.Litres = FromCounter(E, Z);
    LitresPerHour = std::max(0, E.FlowRate);
  } else {
    R.Litres = FromFixedFlow(P, E, Z, LitresPerHour);
  }
  if (P.ReferenceCondition && E.RelayOutput <= 0) {
    R.Litres = 0;
    LitresPerHour = 0.0;
  }
  R.FlowLph = static_cast<int32_t>(LitresPerHour);

  bool Supported = false;
  if (!E.Supply.Valid || !E.Return.Valid) {
    R.Status = HEAT_METER_FAULT;
    return;
  }
  const int32_t T1 = ToCelsius(E.Supply.Value, P.Fahrenheit);
  const int32_t T2 = ToCelsius(E.Return.Value, P.Fahrenheit);
  const double Factor = Wmz_WaermekapazitaetMedium(T1 / 10.0, T2 / 10.0, P.Medium, P.Content, &Supported);
  // A medium without heat capacity measures nothing: a fault, not 0 Wh.
  if (!Supported) {
    R.Status = HEAT_METER_FAULT;
    return;
  }
  R.Status = HEAT_METER_COUNTING;
  const double PerKelvin = Factor * (T1 - T2) / 10.0;
  // Heat flowing back (return above supply) is not counted.
  if (PerKelvin <= 0.0) return;
  Z.WhFraction += R.Litres * PerKelvin;
  const double Whole = std::floor(Z.WhFraction);
  Z.WhFraction -= Whole;
  R.Wh = static_cast<int32_t>(std::min(Whole, 2.0e9));
  R.PowerW = static_cast<int32_t>(std::min(PerKelvin * LitresPerHour, 2.0e9));
}

PeriodChange HeatMeter_PeriodChange(uint32_t Last, uint32_t Now) {
  PeriodChange C{};
  C.Day = Last / SecondsPerDay != Now / SecondsPerDay;
  C.Week = Last / SecondsPerWeek != Now / SecondsPerWeek;
  int32_t Y1 = 0, M1 = 0, Y2 = 0, M2 = 0;
  Zvm_DateTime_Split(Last, &Y1, &M1, nullptr, nullptr, nullptr, nullptr, nullptr);
  Zvm_DateTime_Split(Now, &Y2, &M2, nullptr, nullptr, nullptr, nullptr, nullptr);
  C.Year = Y1 != Y2;
  C.Month = C.Year || M1 != M2;
  return C;
}

EnergyPair HeatMeter_AddEnergy(EnergyPair P, int64_t Wh) {
  int64_t Part = int64_t{P.Wh} + Wh;
  int64_t Giga = P.GWh;
  if (Part >= Modulo) {
    Giga += Part / Modulo;
    Part %= Modulo;
  }
  if (Part < 0) Part = 0;
  return {static_cast<uint32_t>(Part), static_cast<uint32_t>(Giga % 1000)};
}

uint32_t HeatMeter_AddWrapped(uint32_t Counter, int64_t Add) {
  const int64_t Sum = int64_t{Counter} + Add;
  return Sum < 0 ? 0 : static_cast<uint32_t>(Sum % Modulo);
}

bool HeatMeter_Count(HeatMeterTotals& T, uint32_t Now, int32_t Wh, int32_t Litres) {
  const PeriodChange C = Advance(T, Now);
  RollPeriods(T, C);
  T.InternalWh = HeatMeter_AddWrapped(T.InternalWh, Wh);
  for (const HeatMeterPeriod Period : {PERIOD_TOTAL, PERIOD_TODAY, PERIOD_WEEK, PERIOD_MONTH, PERIOD_YEAR}) {
    T.Energy[Period] = HeatMeter_AddEnergy(T.Energy[Period], Wh);
    T.Volume[Period] = HeatMeter_AddWrapped(T.Volume[Period], Litres);
  }
  History(T, C.Day, static_cast<int32_t>(T.Energy[PERIOD_TOTAL].Wh));
  return C.Day;
}

uint32_t HeatMeter_AlternativeValue(EnergyPair Total, uint32_t Factor) {
  const double Energy = static_cast<double>(Total.GWh) * 1e9 + Total.Wh;
  // One reduction instead of subtracting 10^9 up to 10^5 times.
  const double Value = std::fmod(Energy * 1e-7 * Factor, 1e9);
  return Value > 0.0 ? static_cast<uint32_t>(Value) : 0;
}

int32_t PulseCounter_Step(const PulseCounterInputs& E, PulseCounterState& Z, HeatMeterTotals& T, uint32_t Now) {
  const PeriodChange C = Advance(T, Now);
  if (C.Day) T.Pulses[PULSE_TODAY] = 0;
  if (C.Week) T.Pulses[PULSE_WEEK] = 0;
  if (C.Month) T.Pulses[PULSE_MONTH] = 0;
  if (C.Year) T.Pulses[PULSE_YEAR] = 0;
  if (!E.Counter.Valid) return E.Active ? E.Rate : 0;
  const auto Reading = static_cast<uint32_t>(std::max(0, E.Counter.Value));
  // While not active the reading is only followed: pulses of that time are
  // not counted later.
  if (!E.Active || !Z.Valid || Z.Input != E.Input) {
    Z = {E.Input, true, Reading};
    return E.Active ? E.Rate : 0;
  }
  int64_t Difference = int64_t{Reading} - Z.Last;
  if (Difference < 0) Difference += Modulo;
  Z.Last = Reading;
  if (Difference > 0) {
    for (uint32_t& Count : T.Pulses) Count = HeatMeter_AddWrapped(Count, Difference);
  }
  return E.Rate;
}
