// The start-up and the main cycle as recorded call lists on the threaded
// fake host: the order of the start-up's steps, where a failure ends it, and
// the order of one pass's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/call_spy.h"
#include "app/controller.h"
#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "ui/menu/menu_queue.h"
#include "util/datetime.h"
#include "util/buttons.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

namespace components = fakehost::components;
using Names = std::vector<std::string>;

const Names StartUpSteps = {
    "Host_BindPlatform",  "Controller_InitPlatform",   "Uart_Initialize",       "Led_Initialize",
    "Display_Initialize", "Buttons_Initialize",        "Input_Initialize",      "Output_Initialize",
    "Rtc_Initialize",     "Storage_Initialize",        "File_Initialize",       "Host_InitializationCompleted",
    "Zvm_Config_Initialize", "RedundantStorage_Initialize", "RedundantStorage_LoadAtStartup",
    "Menu_InitHelpers",   "Controller_InitFramework",  "Anzeige_Initialisiere", "Menu_CreateQueue",
    "Menu_InstallLoop",   "Bus_Initialisiere",         "SdKarte_Initialisiere", "App_StarteModule",
    "Controller_EnableKeyEvents",
    "Platform_RunTimerLoop", "Zvm_Threading_Run",
};

// The thread's sleeps between the passes are not recorded.
const Names PassSteps = {
    "Rtc_SetTime",  "Rtc_GetTime",  "RedundantStorage_ProcessSM", "Platform_EnterIdleMode(0)",
    "Controller_StepSequenceSlice", "Controller_ProductionTestStep", "Bus_Task", "App_VerarbeiteSchalteingang",
    "Bus_Tick20ms", "RedundantStorage_TickSM", "Settings_CountDownWriteLocks", "Controller_OneSecondStep",
    "Bus_TickSekunde", "SdKarte_Wecke",
};

// The steps up to and including Last.
Names Until(const Names& Steps, const std::string& Last) {
  Names Result;
  for (const std::string& Step : Steps) {
    Result.push_back(Step);
    if (Step == Last) break;
  }
  return Result;
}

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    callspy::Reset();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    callspy::Only(StartUpSteps);
  }
  void TearDown() override {
    fakehost::threaded::Stop();
    fakehost::ResetAll();
    callspy::Reset();
  }
};

TEST_F(StartUpTest, RunsEveryStepInItsOrderAndStartsTheKernel) {
  EXPECT_EQ(Controller_Run(), 0);
  EXPECT_EQ(callspy::Take(), StartUpSteps);
  EXPECT_EQ(Zvm_Threading_IsStarted(), 1);
  // The article number (Stage2) is asked for first by the settings load.
  EXPECT_EQ(components::Created(),
            (Names{"Uart", "Led", "Display", "Buttons", "Input", "Output", "Rtc", "Storage", "File", "Stage2"}));
  // The event thread runs its own timer group, where the menu's drain hangs.
  EXPECT_NE(Controller_GetEventTimerGroup()->FirstTrigger, nullptr);
  fakehost::threaded::RunFor(5000);
  EXPECT_EQ(fakehost::threaded::MaxConcurrent(), 1);
}

TEST_F(StartUpTest, AHostWithoutDisplayEndsTheStartUpThere) {
  components::SetMissing("Display");
  EXPECT_EQ(Controller_Run(), -1024);
  EXPECT_EQ(callspy::Take(), Until(StartUpSteps, "Display_Initialize"));
  EXPECT_EQ(components::Created(), (Names{"Uart", "Led"}));
  EXPECT_EQ(Zvm_Threading_IsStarted(), 0);
}

TEST_F(StartUpTest, AFailingApplicationStepEndsTheStartUpWithItsStatus) {
  for (const char* Step : {"Controller_InitFramework", "Anzeige_Initialisiere", "Bus_Initialisiere",
                           "SdKarte_Initialisiere", "App_StarteModule"}) {
    TearDown();
    SetUp();
    callspy::Fail(Step, -77);
    EXPECT_EQ(Controller_Run(), -77) << Step;
    EXPECT_EQ(callspy::Take(), Until(StartUpSteps, Step)) << Step;
    EXPECT_EQ(Zvm_Threading_IsStarted(), 0) << Step;
  }
}

TEST_F(StartUpTest, ButtonEventsDuringTheStartUpPostNoKey) {
  callspy::OnCall("App_StarteModule", [] {
    Controller_OnButtonEvent(BUTTON_EVENT_PRESSED, 4, 0);
    Controller_OnButtonEvent(BUTTON_EVENT_RELEASED, 4, 0);
  });
  ASSERT_EQ(Controller_Run(), 0);
  EXPECT_EQ(Zvm_MessageQueue_GetCount(Menu_GetQueue()), 0u);
}

// Whether Calls are the passes' steps without ticks or clock requests, once or
// more.
bool OnlyPlainPasses(const Names& Calls) {
  const Names Plain = {"RedundantStorage_ProcessSM", "Platform_EnterIdleMode(0)", "Controller_StepSequenceSlice",
                       "Controller_ProductionTestStep", "Bus_Task"};
  if (Calls.empty() || Calls.size() % Plain.size() != 0) return false;
  for (size_t i = 0; i < Calls.size(); ++i) {
    if (Calls[i] != Plain[i % Plain.size()]) return false;
  }
  return true;
}

bool IsPass(const std::string& Call) { return Call.rfind("Controller_MainCycle=0/", 0) == 0; }

TEST_F(StartUpTest, APassRunsItsStepsInOrder) {
  ASSERT_EQ(Controller_Run(), 0);
  // The storage's start-up job is done within some passes.
  fakehost::threaded::RunFor(100000);
  callspy::Only(PassSteps);  // not the sleeps of the threads
  callspy::Take();
  Controller_SetCycleFlags(CYCLE_TICK_20MS | CYCLE_TICK_1S | CYCLE_WRITE_CLOCK);
  fakehost::threaded::RunFor(1);
  // The second's control steps follow in passes of their own, at once.
  Names Second = callspy::Take();
  ASSERT_GT(Second.size(), PassSteps.size());
  EXPECT_EQ(Names(Second.begin(), Second.begin() + static_cast<std::ptrdiff_t>(PassSteps.size())), PassSteps);
  EXPECT_TRUE(OnlyPlainPasses(Names(Second.begin() + static_cast<std::ptrdiff_t>(PassSteps.size()), Second.end())))
      << testing::PrintToString(Second);
  // Without ticks or clock requests a pass is the steps in between.
  fakehost::threaded::RunFor(100000);
  Names Calls = callspy::Take();
  EXPECT_TRUE(OnlyPlainPasses(Calls)) << testing::PrintToString(Calls);
}

TEST_F(StartUpTest, TheClockIsReadFirstAtEveryStartAndAtEachSecond) {
  // The kernel's start, the clock reads and the passes, from the start on.
  const Names Watched = {"Zvm_Threading_Run", "Rtc_GetTime", "Controller_MainCycle"};
  // A fresh start: nothing stored yet, so the defaults stand in; the clock
  // is read all the same, so that the date is the clock's from the first
  // pass and not the defaults' (a time set before the first second would
  // put the clock on that date).
  const auto Utc = static_cast<int32_t>(Zvm_DateTime_Compose(2026, 12, 13, 22, 30, 0));
  components::SetClock(Utc);
  callspy::Only(Watched);
  ASSERT_EQ(Controller_Run(), 0);
  fakehost::threaded::RunFor(100000);
  Names Calls = callspy::Take();
  ASSERT_GE(Calls.size(), 3u);
  EXPECT_EQ(Calls[0], "Zvm_Threading_Run");
  EXPECT_EQ(Calls[1], "Rtc_GetTime");
  EXPECT_TRUE(std::all_of(Calls.begin() + 2, Calls.end(), IsPass)) << testing::PrintToString(Calls);
  // Local winter time: UTC + 1 h, the clock having run the 0.1 s since.
  EXPECT_EQ(Value_GetById(Id_Systemdatum) / 60, (Utc + 3600) / 60);
  // A second between two passes: a pass at once reads the clock (the
  // passes that carry the second's control steps follow it at once, asking
  // for no wait until the last, which waits for what is due next: the
  // bus's next send or the next tick).
  fakehost::threaded::At(fakehost::Now() + 200, [] { Controller_OnTimer1s(); });
  fakehost::threaded::RunFor(201);
  Calls = callspy::Take();
  ASSERT_GE(Calls.size(), 3u) << testing::PrintToString(Calls);
  EXPECT_EQ(Calls[0], "Rtc_GetTime");
  EXPECT_TRUE(std::all_of(Calls.begin() + 1, Calls.end(), IsPass)) << testing::PrintToString(Calls);
  EXPECT_TRUE(std::all_of(Calls.begin() + 1, Calls.end() - 1,
                          [](const std::string& Call) { return Call == "Controller_MainCycle=0/0"; }))
      << testing::PrintToString(Calls);
  EXPECT_NE(Calls.back(), "Controller_MainCycle=0/0");

  // Both blocks saved, as after some time of running.
  Settings_MarkChanged(ValueStoreBlock1 + 100, 1, 0);
  Settings_MarkChanged(ValueStoreBlock2 + 100, 1, 0);
  for (int Second = 1; Second <= 10; ++Second) {
    fakehost::threaded::At(fakehost::Now() + Second * 1000000, [] { Controller_OnTimer1s(); });
  }
  fakehost::threaded::RunFor(10500000);
  std::vector<uint8_t> Areas[2] = {components::StorageArea(0), components::StorageArea(1)};

  // The next start finds them: the first pass reads the clock.
  TearDown();
  SetUp();
  callspy::OnCall("RedundantStorage_Initialize", [&Areas] {
    components::StorageArea(0) = Areas[0];
    components::StorageArea(1) = Areas[1];
  });
  callspy::Only(Watched);
  ASSERT_EQ(Controller_Run(), 0);
  EXPECT_EQ(Controller_GetCycleFlags() & (CYCLE_READ_CLOCK | CYCLE_WRITE_CLOCK), CYCLE_READ_CLOCK);
  fakehost::threaded::RunFor(100000);
  Calls = callspy::Take();
  ASSERT_GE(Calls.size(), 4u);
  EXPECT_EQ(Calls[0], "Zvm_Threading_Run");
  EXPECT_EQ(Calls[1], "Rtc_GetTime");
  EXPECT_TRUE(std::all_of(Calls.begin() + 2, Calls.end(), IsPass)) << testing::PrintToString(Calls);
}

}  // namespace
