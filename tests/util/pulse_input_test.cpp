// The pulse input: edges, periods and time-outs on the host's tick counter.
#include <gtest/gtest.h>

#include "fakehost/fake_host.h"
#include "util/pulse_input.h"

namespace {

class PulseInputTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }

  PulseInput Input{};
  uint32_t Feed(int64_t Tick, int32_t Level, uint32_t Timeout) {
    fakehost::SetTicks(Tick);
    return PulseInput_Feed(&Input, Level, Timeout);
  }
};

TEST_F(PulseInputTest, TheFirstFeedCountsNoEdgeWhateverItsLevel) {
  EXPECT_EQ(Feed(7, 1, 1000), 7u);
  EXPECT_EQ(Input.Initialised, 1u);
  EXPECT_EQ(Input.Level, 1u);
  EXPECT_EQ(Input.PulseCount, 0u);
  EXPECT_EQ(Input.Running, 0u);
  EXPECT_EQ(Input.LastEdgeTime, 7u);
  EXPECT_EQ(Input.TimeoutLimit, 0xFFFFFFFFu);
  // Staying high is no edge either.
  Feed(8, 5, 1000);
  EXPECT_EQ(Input.PulseCount, 0u);
}

TEST_F(PulseInputTest, TwoRisingEdgesMeasureOnePeriod) {
  Feed(0, 0, 1000);
  Feed(100, 1, 1000);
  EXPECT_EQ(Input.PeriodValid, 0u);  // the first edge only starts the measurement
  EXPECT_EQ(Input.Running, 1u);
  EXPECT_EQ(Input.EdgeSeen, 1u);
  Feed(120, 0, 1000);
  Feed(150, 1, 1000);
  EXPECT_EQ(Input.Period, 50u);
  EXPECT_EQ(Input.PeriodValid, 1u);
  EXPECT_EQ(Input.PulseCount, 2u);
  EXPECT_EQ(Input.LastEdgeTime, 150u);
}

TEST_F(PulseInputTest, APauseOfTheTimeOutIsNoPeriod) {
  Feed(0, 0, 100);
  Feed(10, 1, 100);
  Feed(20, 0, 100);
  // No edge for the time-out: the measurement stops.
  for (int64_t Tick = 30; Tick <= 110; Tick += 10) Feed(Tick, 0, 100);
  EXPECT_EQ(Input.Running, 0u);
  EXPECT_EQ(Input.PeriodValid, 1u);
  EXPECT_EQ(Input.LastEdgeTime, 110u);
  // Fed every 10 ticks, the time-out comes round again every 100 ticks; the
  // next edge starts anew instead of measuring the pause.
  for (int64_t Tick = 120; Tick < 300; Tick += 10) Feed(Tick, 0, 100);
  EXPECT_EQ(Input.LastEdgeTime, 210u);
  Feed(300, 1, 100);
  EXPECT_EQ(Input.Period, 0u);
  EXPECT_EQ(Input.Running, 1u);
  EXPECT_EQ(Input.PulseCount, 2u);
  Feed(320, 0, 100);
  Feed(340, 1, 100);
  EXPECT_EQ(Input.Period, 40u);
}

TEST_F(PulseInputTest, ATimeOutOfZeroCountsEdgesButNeverMeasures) {
  for (int64_t Tick = 0; Tick < 20; ++Tick) Feed(Tick * 10, static_cast<int32_t>(Tick % 2), 0);
  EXPECT_EQ(Input.PulseCount, 10u);
  EXPECT_EQ(Input.Running, 0u);
  EXPECT_EQ(Input.Period, 0u);
}

TEST_F(PulseInputTest, TimesWrapAroundTheTickCounter) {
  Feed(0xFFFFFFF0ll, 0, 1000);
  Feed(0xFFFFFFF8ll, 1, 1000);
  Feed(0xFFFFFFFCll, 0, 1000);
  Feed(0x100000008ll, 1, 1000);  // the counter's low 32 bits: 8
  EXPECT_EQ(Input.Period, 16u);
  EXPECT_EQ(Input.Running, 1u);
}

TEST_F(PulseInputTest, ResetStartsAfreshAndClearsTheCount) {
  Feed(0, 0, 1000);
  Feed(10, 1, 1000);
  Feed(20, 0, 1000);
  Feed(30, 1, 1000);
  ASSERT_EQ(Input.PulseCount, 2u);
  PulseInput_Reset(&Input);
  EXPECT_EQ(Input.PulseCount, 2u);  // kept until the next feed
  Feed(40, 0, 1000);
  EXPECT_EQ(Input.PulseCount, 0u);
  EXPECT_EQ(Input.PeriodValid, 0u);
  EXPECT_EQ(Input.Running, 0u);
  EXPECT_EQ(Input.LastEdgeTime, 40u);
}

}  // namespace
