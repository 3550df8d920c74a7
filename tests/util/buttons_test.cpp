// The button state machine with scripted presses; one step per tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "util/buttons.h"

namespace {

uint32_t DownMask;
std::vector<std::string> Events;

int32_t Read(uint16_t Index) { return (DownMask >> Index) & 1u; }

void Post(uint16_t Event, uint16_t Index, uint32_t Argument) {
  const char* Name = Event == BUTTON_EVENT_PRESSED    ? "press"
                     : Event == BUTTON_EVENT_RELEASED ? "release"
                     : Event == BUTTON_EVENT_HELD     ? "hold"
                     : Event == BUTTON_EVENT_CLICK    ? "click"
                                                      : "double";
  std::string Text = std::string(Name) + std::to_string(Index);
  if (Event == BUTTON_EVENT_HELD) Text += "@" + std::to_string(Argument);
  Events.push_back(Text);
}

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    DownMask = 0;
    Events.clear();
    Controller = {Read, Post, 7, Entries};
    Buttons_Init(&Controller, &Result);
  }
  void TearDown() override { fakehost::ResetAll(); }

  // Runs one step per tick from the current tick up to and including Until,
  // with the given buttons held.
  void Hold(uint32_t Mask, int64_t Until) {
    DownMask = Mask;
    for (; Tick <= Until; ++Tick) {
      fakehost::SetTicks(Tick);
      Buttons_Process(&Controller, &Result);
    }
  }

  Buttons_Entry Entries[7]{};
  Buttons_Controller Controller{};
  Buttons_Result Result{};
  int64_t Tick = 1;
};

TEST_F(ButtonsTest, ShortPressGivesPressHoldReleaseAndLaterAClick) {
  Hold(0x1, 2);
  Hold(0x0, 7);  // released at tick 3; 5 ticks later: no click yet
  // The first hold comes in the step of the press, held 0 ticks.
  EXPECT_EQ(Events, (std::vector<std::string>{"press0", "hold0@0", "release0"}));
  Hold(0x0, 9);  // 6 ticks after the release
  EXPECT_EQ(Events.back(), "click0");
  EXPECT_EQ(Events.size(), 4u);
}

TEST_F(ButtonsTest, RepeatIntervalShrinksToThreeTicks) {
  Hold(0x4, 120);
  std::vector<int64_t> HoldTimes;
  for (const std::string& Event : Events) {
    if (Event.rfind("hold2@", 0) == 0) HoldTimes.push_back(std::stoll(Event.substr(6)));
  }
  std::vector<int64_t> Gaps;
  for (size_t i = 1; i < HoldTimes.size(); ++i) Gaps.push_back(HoldTimes[i] - HoldTimes[i - 1]);
  ASSERT_GE(Gaps.size(), 8u);
  // Each interval of n ticks fires once n ticks have passed.
  std::vector<int64_t> Expected = {18, 15, 12, 9, 6, 3, 3, 3};
  EXPECT_EQ(std::vector<int64_t>(Gaps.begin(), Gaps.begin() + 8), Expected);
}

TEST_F(ButtonsTest, SecondPressWithinTheWindowIsADoublePressWithOneHold) {
  Hold(0x2, 1);
  Hold(0x0, 3);
  Hold(0x2, 30);
  Hold(0x0, 40);
  // Both presses hold once (each tap is a key); the second holds no more.
  EXPECT_EQ(Events, (std::vector<std::string>{"press1", "hold1@0", "release1", "press1", "hold1@0", "double1",
                                              "release1"}));
}

TEST_F(ButtonsTest, TwoButtonsInOneStepHoldOnlyTheHigherOne) {
  Hold(0x9, 3);  // buttons 0 and 3
  EXPECT_EQ(Events, (std::vector<std::string>{"press0", "press3", "hold3@0"}));
  EXPECT_EQ(Result.LastPressed, 3);
}

TEST_F(ButtonsTest, ResetAndRestartRepeatOnOneButton) {
  Hold(0x1, 1);
  Buttons_RestartRepeat(&Controller, 0, 0);
  EXPECT_EQ(Entries[0].RepeatInterval, 18);
  Buttons_Reset(&Controller, 0, 0);
  EXPECT_EQ(Entries[0].Pressed, 0u);
  EXPECT_EQ(Entries[0].Phase, 0);
  Buttons_Reset(&Controller, 0, 9);  // out of range: ignored
  Buttons_ClearPhase(&Controller, 0, 0);
  EXPECT_EQ(Entries[0].Phase, 0);
}

}  // namespace
