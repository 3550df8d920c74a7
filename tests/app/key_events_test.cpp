/*
 * Feeds button presses, holds and releases to the controller and checks which key codes reach the
 * menu queue. The fixture resets the fake host, creates the queue and enables key events, in that
 * order; its helpers turn a button bit into an index, send the event and drain the queue. The last
 * test runs without the fixture and drives the queue and its inactivity counter directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controller.h"
#include "fakehost/fake_host.h"
#include "ui/menu/menu_queue.h"
#include "util/buttons.h"

namespace {

class KeyEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    // Must follow the reset, after which there is no queue.
    Menu_CreateQueue();
    Controller_EnableKeyEvents();
  }
  void TearDown() override { fakehost::ResetAll(); }

  // Empties the queue in order, so each check sees only codes posted since the previous call.
  static std::vector<uint16_t> Posted() {
    std::vector<uint16_t> Codes;
    uint16_t Code;
    while (Zvm_MessageQueue_Get(Menu_GetQueue(), &Code, nullptr, nullptr)) Codes.push_back(Code);
    return Codes;
  }

  // Button index from its bit (0x02 .. 0x80).
  static uint16_t Index(uint32_t Bit) {
    // The bit must be a single one from 0x02 up, or the loop finds no match. For 0x08, 2 << 2
    // matches, giving index 2.
    uint16_t Index = 0;
    while ((2u << Index) != Bit) ++Index;
    return Index;
  }
  static void Press(uint32_t Bit) { Controller_OnButtonEvent(BUTTON_EVENT_PRESSED, Index(Bit), 0); }
  static void Held(uint32_t Bit, uint32_t Time) { Controller_OnButtonEvent(BUTTON_EVENT_HELD, Index(Bit), Time); }
  static void Release(uint32_t Bit) { Controller_OnButtonEvent(BUTTON_EVENT_RELEASED, Index(Bit), 0); }
};

TEST_F(KeyEventsTest, RepeatingKeysPostWithEveryHeldEvent) {
  const struct {
    uint32_t Bit;
    uint16_t Key;
  } Cases[] = {{0x08, 0x1100}, {0x10, 0x1101}, {0x02, 0x1102}, {0x04, 0x1103}};
  for (const auto& C : Cases) {
    Press(C.Bit);
    Held(C.Bit, 1);
    Held(C.Bit, 20);
    Held(C.Bit, 36);
    Release(C.Bit);
    EXPECT_EQ(Posted(), (std::vector<uint16_t>{C.Key, C.Key, C.Key})) << C.Bit;
  }
}

TEST_F(KeyEventsTest, ReleaseKeysAndLongPresses) {
  Press(0x40);
  Held(0x40, 1);
  Release(0x40);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1105}));  // a tap of back
  Press(0x40);
  // Times run 1, 20, ... 248, 267, 286: two lie past 250, yet only one code is expected.
  for (uint32_t Time = 1; Time <= 300; Time += 19) Held(0x40, Time);
  Release(0x40);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1113}));  // long press once, nothing on release
  Press(0x80);
  // 249 still counts as a tap; 250 below is the first long press.
  Held(0x80, 249);
  Release(0x80);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1111}));
  Press(0x80);
  Held(0x80, 250);
  Held(0x80, 260);
  Release(0x80);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1112}));
  Press(0x20);
  Held(0x20, 400);
  Release(0x20);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1104}));  // OK has no long press
}

TEST_F(KeyEventsTest, CombinationPostsOnceAndReleasesPostNothing) {
  Press(0x08);
  Held(0x08, 1);
  Press(0x20);
  Held(0x20, 40);
  Held(0x20, 60);
  Held(0x20, 80);
  Release(0x20);
  Release(0x08);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1100, 0x1116}));
}

TEST_F(KeyEventsTest, ReleaseWhileAnotherButtonIsHeldPostsNothing) {
  Press(0x20);
  Press(0x10);
  Release(0x20);
  Held(0x10, 5);  // alone again: the down key repeats
  Release(0x10);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1101}));
}

TEST_F(KeyEventsTest, NothingBeforeKeyEventsAreEnabledButTheMasksFollow) {
  // Undoes the enabling done in SetUp.
  fakehost::ResetAll();
  Menu_CreateQueue();
  Press(0x20);
  Release(0x20);
  // Pressed before enabling and released after, so 0x1105 appears only if the press was
  // remembered.
  Press(0x40);
  Controller_EnableKeyEvents();
  Release(0x40);
  EXPECT_EQ(Posted(), (std::vector<uint16_t>{0x1105}));
}

TEST(MenuQueue, DropsBeforeCreationAndWhenFull) {
  fakehost::ResetAll();
  Menu_PostEvent(0x1104, 0, 0);
  EXPECT_EQ(Menu_GetQueue(), nullptr);
  Menu_CreateQueue();
  // Of 20 posts 14 stay; the other six are dropped.
  for (int i = 0; i < 20; ++i) Menu_PostEvent(0x1100, 0, static_cast<uint32_t>(i));
  EXPECT_EQ(Zvm_MessageQueue_GetCount(Menu_GetQueue()), 14u);
  // Five ticks beyond the limit show that the counter stops at 1000.
  for (int i = 0; i < 1005; ++i) Menu_Tick();
  EXPECT_EQ(Menu_GetInactivityCounter(), 1000);
  Menu_ResetInactivityCounter();
  EXPECT_EQ(Menu_GetInactivityCounter(), 0);
  fakehost::ResetAll();
}

}  // namespace
