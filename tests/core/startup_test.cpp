// The start-up and the main cycle as recorded call lists on the threaded
// fake host: the order of the start-up's steps, where a failure ends it, and
// the order of one pass's steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/call_spy.h"
#include "core/controller.h"
#include "core/value_store.h"
#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "ui/menu_queue.h"
#include "util/buttons.h"

namespace {

namespace components = fakehost::components;
using Names = std::vector<std::string>;

const Names StartUpSteps = {
    "Host_BindPlatform",  "Controller_InitPlatform",   "Uart_Initialize",       "Led_Initialize",
    "Display_Initialize", "Buttons_Initialize",        "Input_Initialize",      "Output_Initialize",
    "Rtc_Initialize",     "Storage_Initialize",        "File_Initialize",       "Host_InitializationCompleted",
    "Zvm_Config_Initialize",
    "Menu_InitHelpers",   "Controller_InitFramework",  "Anzeige_Initialisiere", "Menu_CreateQueue",
    "Menu_InstallLoop",   "Bus_Initialisiere",         "App_StarteModule",
    "Controller_EnableKeyEvents",
    "Platform_RunTimerLoop", "Zvm_Threading_Run",
};

// The thread's sleeps between the passes are not recorded.
const Names PassSteps = {
    "Rtc_SetTime",  "Rtc_GetTime",  "Platform_EnterIdleMode(0)", "Controller_StepSequenceSlice",
    "Controller_ProductionTestStep", "Bus_Task", "App_VerarbeiteSchalteingang", "Bus_Tick20ms",
    "Controller_OneSecondStep", "Bus_TickSekunde",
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
  EXPECT_EQ(components::Created(),
            (Names{"Uart", "Led", "Display", "Buttons", "Input", "Output", "Rtc", "Storage", "File"}));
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
                           "App_StarteModule"}) {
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

TEST_F(StartUpTest, APassRunsItsStepsInOrder) {
  ASSERT_EQ(Controller_Run(), 0);
  fakehost::threaded::RunFor(500);
  callspy::Only(PassSteps);  // not the sleeps of the threads
  callspy::Take();
  Controller_SetCycleFlags(CYCLE_TICK_20MS | CYCLE_TICK_1S | CYCLE_WRITE_CLOCK);
  fakehost::threaded::RunFor(1000);
  EXPECT_EQ(callspy::Take(), PassSteps);
  // Without ticks or clock requests a pass is the steps in between.
  fakehost::threaded::RunFor(1000);
  EXPECT_EQ(callspy::Take(), (Names{"Platform_EnterIdleMode(0)", "Controller_StepSequenceSlice",
                                  "Controller_ProductionTestStep", "Bus_Task"}));
}

}  // namespace
