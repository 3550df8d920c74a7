// The hysteresis rule and the time windows: both switching directions, the
// thresholds themselves, equal thresholds, the float tolerance, windows over
// midnight and the largest of several windows.
#include <gtest/gtest.h>

#include "control/common/switch_thresholds.h"

namespace {

// Ergebnis is 2 for on, 1 for off and 0 for no decision. The time window tests reuse the struct
// with Wert, Ein and Aus as minutes of the day.
struct IntFall {
  int32_t Wert, Ein, Aus, Ergebnis;
};

TEST(SwitchThresholds, IntegersInBothDirections) {
  // The order of the thresholds sets the direction: with 500 and 450 a value switches on from 500
  // upwards, with 30 and 50 from 30 downwards. Between them, as at 470, the result is 0, and equal
  // thresholds give 0 for any value listed.
  const IntFall Faelle[] = {
      {500, 500, 450, 2}, {450, 500, 450, 1}, {470, 500, 450, 0}, {501, 500, 450, 2}, {449, 500, 450, 1},
      {30, 30, 50, 2},    {50, 30, 50, 1},    {29, 30, 50, 2},    {40, 30, 50, 0},    {51, 30, 50, 1},
      {-100, 40, 40, 0},  {40, 40, 40, 0},    {1000, 40, 40, 0},
      // Whole 32-bit range: no overflow in the comparisons.
      {INT32_MIN, INT32_MAX, INT32_MIN, 1}, {INT32_MAX, INT32_MAX, INT32_MIN, 2},
  };
  for (const IntFall& F : Faelle) {
    EXPECT_EQ(Schwelle_Int(F.Wert, F.Ein, F.Aus), F.Ergebnis) << F.Wert << " " << F.Ein << " " << F.Aus;
  }
}

struct FloatFall {
  float Wert, Ein, Aus;
  int32_t Ergebnis;
};

TEST(SwitchThresholds, FloatsWithTolerance) {
  // 49.99995 counts as having reached 50, while 49.99 does not.
  const FloatFall Faelle[] = {
      {50.0f, 50.0f, 45.0f, 2},     {49.99995f, 50.0f, 45.0f, 2}, {49.99f, 50.0f, 45.0f, 0},
      {45.00005f, 50.0f, 45.0f, 1}, {44.0f, 50.0f, 45.0f, 1},     {47.0f, 50.0f, 45.0f, 0},
      {3.0f, 3.0f, 5.0f, 2},        {3.00005f, 3.0f, 5.0f, 2},    {4.99995f, 3.0f, 5.0f, 1},
      {6.0f, 3.0f, 5.0f, 1},        {4.0f, 3.0f, 5.0f, 0},
      // Thresholds closer than the tolerance never switch.
      {10.0f, 10.0f, 10.00005f, 0}, {10.0f, 10.00005f, 10.0f, 0}, {0.0f, 1.0f, 1.0f, 0},
  };
  for (const FloatFall& F : Faelle) {
    EXPECT_EQ(Schwelle_Float(F.Wert, F.Ein, F.Aus), F.Ergebnis) << F.Wert << " " << F.Ein << " " << F.Aus;
  }
}

TEST(SwitchThresholds, TimeWindow) {
  // The start belongs to the window and the end does not: 1380 gives 2, 60 gives 1. A start later
  // than the end spans midnight, so 1439 and 0 are both inside.
  const IntFall Faelle[] = {
      {1439, 1380, 60, 2}, {600, 1380, 60, 1}, {60, 1380, 60, 1}, {0, 1380, 60, 2}, {1380, 1380, 60, 2},
      {360, 360, 1320, 2}, {1320, 360, 1320, 1}, {359, 360, 1320, 1}, {720, 720, 720, 0},
  };
  for (const IntFall& F : Faelle) {
    EXPECT_EQ(Zeitfenster(F.Wert, F.Ein, F.Aus), F.Ergebnis) << F.Wert << " " << F.Ein << " " << F.Aus;
  }
}

TEST(SwitchThresholds, TimeWindowMaximum) {
  // The highest single result wins: the empty window gives 0 and the missed one 1, so the total is
  // 1.
  const int16_t LeerUndAussen[][2] = {{100, 100}, {200, 300}};
  EXPECT_EQ(Zeitfenster_Max(50, LeerUndAussen, 2), 1);
  const int16_t MitTreffer[][2] = {{200, 300}, {1380, 60}, {100, 100}};
  EXPECT_EQ(Zeitfenster_Max(30, MitTreffer, 3), 2);
  // With no windows to look at, the result is 0 and not 1, even though 30 lies inside one of those
  // passed.
  EXPECT_EQ(Zeitfenster_Max(30, MitTreffer, 0), 0);
  EXPECT_EQ(Zeitfenster_Max(30, MitTreffer, -1), 0);
  EXPECT_EQ(Zeitfenster_Max(30, nullptr, 3), 0);
  const int16_t NurLeer[][2] = {{5, 5}};
  EXPECT_EQ(Zeitfenster_Max(5, NurLeer, 1), 0);
}

}  // namespace
