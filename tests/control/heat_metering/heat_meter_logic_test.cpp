// The heat-quantity measurement apart from the framework: the medium's heat
// capacity against the published water formula, a heat meter's seconds,
// the totals' period rollovers and carries, and the pulse counter.
#include "control/heat_metering/heat_meter_logic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "util/datetime.h"

namespace {

// Water from its published property formula, independently of the code:
// volumetric heat capacity as a polynomial in supply x and return y
// (kJ/(l·K)), then to Wh.
double WaterReference(double X, double Y) {
  const double A = 2.45981e-09 * X * X - 2.98896e-07 * X + 8.50859e-06;
  const double B = -2.44429e-07 * X * X + 3.87766e-05 * X - 0.00101882;
  const double C = -1.10986e-05 * X * X - 0.00135882 * X + 4.21167;
  return (A * Y * Y + B * Y + C) / 3.6;
}

TEST(HeatMeterMedium, WaterAgreesWithThePublishedFormula) {
  EXPECT_NEAR(Wmz_WaermekapazitaetMedium(20, 20, HEAT_MEDIUM_WATER, 0, nullptr), 1.16, 0.005);
  EXPECT_NEAR(Wmz_WaermekapazitaetMedium(60, 40, HEAT_MEDIUM_WATER, 0, nullptr), WaterReference(60, 40), 1e-12);
  // 10 l cooled from 60 to 40 degC give 228.1 Wh.
  EXPECT_NEAR(10 * 20 * Wmz_WaermekapazitaetMedium(60, 40, HEAT_MEDIUM_WATER, 0, nullptr), 228.1, 0.05);
}

TEST(HeatMeterMedium, GlycolRowsInterpolateAndClampTheContent) {
  // The 20 % row of glycol 1 from its fit at 30/30 degC.
  const double Cp = -1.45e-05 * 900 + 0.00208293 * 30 + 3.97030058;
  const double Rho = -0.00114733 * 900 - 0.25668351 * 30 + 1023.91273432;
  EXPECT_NEAR(Wmz_WaermekapazitaetMedium(30, 30, HEAT_MEDIUM_GLYCOL_1, 20, nullptr), Rho * Cp / 3600, 1e-9);
  const auto F = [](int32_t Medium, int32_t Content) {
    return Wmz_WaermekapazitaetMedium(50, 30, Medium, Content, nullptr);
  };
  // Richer mixtures hold less heat; 45 % lies halfway between its rows.
  EXPECT_LT(F(HEAT_MEDIUM_GLYCOL_1, 50), F(HEAT_MEDIUM_GLYCOL_1, 40));
  EXPECT_NEAR(F(HEAT_MEDIUM_GLYCOL_1, 45), (F(HEAT_MEDIUM_GLYCOL_1, 40) + F(HEAT_MEDIUM_GLYCOL_1, 50)) / 2, 1e-12);
  // A content outside the rows is taken at the nearest row, never a zero row.
  EXPECT_EQ(F(HEAT_MEDIUM_GLYCOL_1, 0), F(HEAT_MEDIUM_GLYCOL_1, 20));
  EXPECT_EQ(F(HEAT_MEDIUM_GLYCOL_1, 100), F(HEAT_MEDIUM_GLYCOL_1, 80));
  EXPECT_EQ(F(HEAT_MEDIUM_GLYCOL_2, 75), F(HEAT_MEDIUM_GLYCOL_2, 70));
  EXPECT_EQ(F(HEAT_MEDIUM_GLYCOL_2, -5), F(HEAT_MEDIUM_GLYCOL_2, 20));
  for (const int32_t Medium : {1, 2, 3, 4}) {
    for (int32_t Content = 0; Content <= 100; Content += 5) EXPECT_GT(F(Medium, Content), 0.8) << Medium << " " << Content;
  }
  bool Supported = true;
  EXPECT_EQ(Wmz_WaermekapazitaetMedium(50, 30, 5, 40, &Supported), 0.0);
  EXPECT_FALSE(Supported);
}

// A water meter at 60/40 degC with the fixed flow of 3 l/min.
HeatMeterInputs Warm() {
  HeatMeterInputs E{};
  E.Supply = {600, true};
  E.Return = {400, true};
  return E;
}

struct Case {
  const char* Name;
  void (*Change)(HeatMeterParameters& P, HeatMeterInputs& E);
  int Seconds;
  int32_t Status, Litres, Wh, PowerW;  // litres and Wh summed over the seconds; the last second's power
};

const Case Cases[] = {
    {"3 l/min at 60/40 degC over 200 s: 10 l, 228 Wh, 4106 W", [](HeatMeterParameters&, HeatMeterInputs&) {}, 200,
     HEAT_METER_COUNTING, 10, 228, 4106},
    {"the reference relay at 50 % halves the flow",
     [](HeatMeterParameters& P, HeatMeterInputs& E) {
       P.ReferenceCondition = true;
       E.RelayOutput = 50;
     },
     200, HEAT_METER_COUNTING, 5, 114, 2053},
    {"the reference relay off: no flow", [](HeatMeterParameters& P, HeatMeterInputs& E) {
       P.ReferenceCondition = true;
       E.RelayOutput = 0;
     },
     200, HEAT_METER_COUNTING, 0, 0, 0},
    {"in 0.1 degF: 140/104 degF is 60/40 degC",
     [](HeatMeterParameters& P, HeatMeterInputs& E) {
       P.Fahrenheit = true;
       E.Supply = {1400, true};
       E.Return = {1040, true};
     },
     200, HEAT_METER_COUNTING, 10, 228, 4106},
    {"a return warmer than the supply counts no heat", [](HeatMeterParameters&, HeatMeterInputs& E) {
       E.Supply = {400, true};
       E.Return = {600, true};
     },
     200, HEAT_METER_COUNTING, 10, 0, 0},
    {"a supply sensor that does not read: a fault, the volume still counted",
     [](HeatMeterParameters&, HeatMeterInputs& E) { E.Supply = {8888, false}; }, 200, HEAT_METER_FAULT, 10, 0, 0},
    {"a medium without heat capacity: a fault, not 0 Wh as if valid",
     [](HeatMeterParameters& P, HeatMeterInputs&) { P.Medium = 7; }, 200, HEAT_METER_FAULT, 10, 0, 0},
    {"not enabled: nothing", [](HeatMeterParameters& P, HeatMeterInputs&) { P.Enabled = false; }, 200,
     HEAT_METER_OFF, 0, 0, 0},
    {"a flow sensor: its counter, its rate",
     [](HeatMeterParameters& P, HeatMeterInputs& E) {
       P.FlowSensor = true;
       E.FlowSensor = 16;
       E.FlowCounter = {1000, true};
       E.FlowRate = 180;
     },
     3, HEAT_METER_COUNTING, 0, 0, 4106},
};

TEST(HeatMeterStep, Cases) {
  for (const Case& C : Cases) {
    HeatMeterParameters P{};
    HeatMeterInputs E = Warm();
    C.Change(P, E);
    HeatMeterState Z{};
    HeatMeterResult R{};
    int32_t Litres = 0, Wh = 0;
    for (int S = 0; S < C.Seconds; ++S) {
      HeatMeter_Step(P, E, Z, R);
      Litres += R.Litres;
      Wh += R.Wh;
    }
    EXPECT_EQ(R.Status, C.Status) << C.Name;
    EXPECT_EQ(Litres, C.Litres) << C.Name;
    EXPECT_EQ(Wh, C.Wh) << C.Name;
    EXPECT_EQ(R.PowerW, C.PowerW) << C.Name;
  }
}

TEST(HeatMeterStep, TheFlowCounterRestartsOnAChangeAndWraps) {
  HeatMeterParameters P{};
  P.FlowSensor = true;
  HeatMeterInputs E = Warm();
  E.FlowSensor = 16;
  HeatMeterState Z{};
  HeatMeterResult R{};
  const auto Second = [&](int32_t Counter, bool Valid) {
    E.FlowCounter = {Counter, Valid};
    HeatMeter_Step(P, E, Z, R);
    return R.Litres;
  };
  EXPECT_EQ(Second(999999990, true), 0);  // the first reading is only taken
  EXPECT_EQ(Second(999999995, true), 5);
  EXPECT_EQ(Second(4, true), 9);  // over the wrap at 10^9
  EXPECT_EQ(Second(50, false), 0);
  EXPECT_EQ(Second(60, true), 10);  // on from the reading the fault left
  E.FlowSensor = 17;
  EXPECT_EQ(Second(500, true), 0);  // another sensor starts again
  EXPECT_EQ(Second(503, true), 3);
}

uint32_t At(int32_t Y, int32_t M, int32_t D, int32_t H, int32_t Min, int32_t S) {
  return Zvm_DateTime_Compose(Y, M, D, H, Min, S);
}

TEST(HeatMeterCount, PeriodsRollOverAtMidnightMondayMonthAndYear) {
  struct Step {
    const char* Name;
    uint32_t From, To;
    bool Day, Week, Month, Year;
  };
  const Step Steps[] = {
      {"within a day", At(2024, 5, 15, 10, 0, 0), At(2024, 5, 15, 10, 0, 1), false, false, false, false},
      {"midnight Wednesday", At(2024, 5, 15, 23, 59, 59), At(2024, 5, 16, 0, 0, 0), true, false, false, false},
      {"Sunday to Monday", At(2024, 5, 19, 23, 59, 59), At(2024, 5, 20, 0, 0, 0), true, true, false, false},
      {"month end", At(2024, 2, 29, 23, 59, 59), At(2024, 3, 1, 0, 0, 0), true, false, true, false},
      {"year end (a Monday)", At(2023, 12, 31, 23, 59, 59), At(2024, 1, 1, 0, 0, 0), true, true, true, true},
  };
  for (const Step& S : Steps) {
    HeatMeterTotals T{};
    HeatMeter_Count(T, S.From, 0, 0);  // the first step takes its time
    for (HeatMeterPeriod P : {PERIOD_TOTAL, PERIOD_TODAY, PERIOD_WEEK, PERIOD_MONTH, PERIOD_YEAR}) {
      T.Energy[P] = {1000, 0};
      T.Volume[P] = 100;
    }
    EXPECT_EQ(HeatMeter_Count(T, S.To, 7, 2), S.Day) << S.Name;
    const auto Rolled = [&](HeatMeterPeriod Current, HeatMeterPeriod Previous, bool Expected) {
      EXPECT_EQ(T.Energy[Current].Wh, Expected ? 7u : 1007u) << S.Name << " " << Current;
      EXPECT_EQ(T.Energy[Previous].Wh, Expected ? 1000u : 0u) << S.Name << " " << Previous;
      EXPECT_EQ(T.Volume[Current], Expected ? 2u : 102u) << S.Name;
      EXPECT_EQ(T.Volume[Previous], Expected ? 100u : 0u) << S.Name;
    };
    Rolled(PERIOD_TODAY, PERIOD_YESTERDAY, S.Day);
    Rolled(PERIOD_WEEK, PERIOD_LAST_WEEK, S.Week);
    Rolled(PERIOD_MONTH, PERIOD_LAST_MONTH, S.Month);
    Rolled(PERIOD_YEAR, PERIOD_LAST_YEAR, S.Year);
    EXPECT_EQ(T.Energy[PERIOD_TOTAL].Wh, 1007u) << S.Name;
    EXPECT_EQ(T.LocalTime, S.To);
  }
}

TEST(HeatMeterCount, CarriesAndWraps) {
  EXPECT_EQ(HeatMeter_AddEnergy({999999500, 3}, 1000).Wh, 500u);
  EXPECT_EQ(HeatMeter_AddEnergy({999999500, 3}, 1000).GWh, 4u);
  EXPECT_EQ(HeatMeter_AddEnergy({999999999, 5}, 1000000001).GWh, 7u);  // 10^9 given up twice
  EXPECT_EQ(HeatMeter_AddEnergy({999999999, 999}, 1).GWh, 0u);         // the GWh part stays below 1000
  EXPECT_EQ(HeatMeter_AddEnergy({10, 1}, -20).Wh, 0u);
  EXPECT_EQ(HeatMeter_AddWrapped(999999995, 10), 5u);
  EXPECT_EQ(HeatMeter_AddWrapped(3, -10), 0u);
  // The counting step with a total of 999,999,500 Wh and 1000 Wh more.
  HeatMeterTotals T{};
  T.Energy[PERIOD_TOTAL] = {999999500, 0};
  HeatMeter_Count(T, At(2024, 5, 15, 10, 0, 0), 1000, 0);
  EXPECT_EQ(T.Energy[PERIOD_TOTAL].Wh, 500u);
  EXPECT_EQ(T.Energy[PERIOD_TOTAL].GWh, 1u);
  EXPECT_EQ(T.Energy[PERIOD_TODAY].Wh, 1000u);
  EXPECT_EQ(T.InternalWh, 1000u);
}

TEST(HeatMeterCount, TheAlternativeValueIsReducedByArithmetic) {
  // 1 GWh at the factor 5,000,000: 10^9 * 1e-7 * 5e6 = 5e8.
  EXPECT_EQ(HeatMeter_AlternativeValue({0, 1}, 5000000), 500000000u);
  // 999 GWh at the largest factor: far beyond 10^9, reduced at once.
  const double Exact = std::fmod((999e9 + 999999999.0) * 1e-7 * 4294967295.0, 1e9);
  EXPECT_NEAR(HeatMeter_AlternativeValue({999999999, 999}, 4294967295u), Exact, 1.0);
  EXPECT_LT(HeatMeter_AlternativeValue({999999999, 999}, 4294967295u), 1000000000u);
}

TEST(HeatMeterCount, TheHistoryMovesOnEachDay) {
  HeatMeterTotals T{};
  HeatMeter_Count(T, At(2024, 5, 15, 23, 59, 59), 100, 0);
  EXPECT_EQ(T.History[0], 100);
  EXPECT_EQ(T.History[1], 100);  // no history yet: it takes the value
  EXPECT_EQ(T.History[2], -1);
  HeatMeter_Count(T, At(2024, 5, 16, 0, 0, 0), 50, 0);
  EXPECT_EQ(T.History[0], 150);
  EXPECT_EQ(T.History[1], 100);
  EXPECT_EQ(T.History[2], 100);
  EXPECT_EQ(T.History[3], -1);
}

TEST(PulseCounter, CountsOverTheWrapAndOnlyWhileActive) {
  PulseCounterState Z{};
  HeatMeterTotals T{};
  PulseCounterInputs E{};
  E.Input = 16;
  E.Rate = 12;
  const uint32_t Now = At(2024, 5, 15, 10, 0, 0);
  E.Counter = {999999990, true};
  EXPECT_EQ(PulseCounter_Step(E, Z, T, Now), 12);
  EXPECT_EQ(T.Pulses[PULSE_TOTAL], 0u);  // the first reading is only taken
  E.Counter = {5, true};
  PulseCounter_Step(E, Z, T, Now + 1);
  for (const uint32_t Count : T.Pulses) EXPECT_EQ(Count, 15u);
  E.Active = false;
  E.Counter = {25, true};
  EXPECT_EQ(PulseCounter_Step(E, Z, T, Now + 2), 0);
  EXPECT_EQ(T.Pulses[PULSE_TOTAL], 15u);
  E.Active = true;
  E.Counter = {30, true};
  PulseCounter_Step(E, Z, T, At(2024, 5, 16, 0, 0, 0));  // a new day clears today's count first
  EXPECT_EQ(T.Pulses[PULSE_TOTAL], 20u);  // the pulses of the inactive time are not counted
  EXPECT_EQ(T.Pulses[PULSE_TODAY], 5u);
  EXPECT_EQ(T.Pulses[PULSE_WEEK], 20u);
}

}  // namespace
