// Single passes of the main cycle and the tick hooks on the recording host:
// wake-up times, the clock steps, their failure paths and a clock outside the
// dates, the reset request and the pulse input fed by the 20-ms tick.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/controller.h"
#include "app/host_values.h"
#include "bus/bus.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "rpc/rpc_glue.h"
#include "util/datetime.h"

namespace {

namespace components = fakehost::components;

enum : ValueId {
  AutoSommerWinterzeit = 72,
  Systemdatum = 73,
  SystemdatumLevel = 74,
  Systemzeit = 75,
};

class MainCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Platform_Initialize(1), 0);
  }
  void TearDown() override { fakehost::ResetAll(); }

  static uint32_t Date() { return static_cast<uint32_t>(Value_GetById(Systemdatum)); }
};

TEST_F(MainCycleTest, APassAsksFor100msOrNoWaitWhileABusStepIsDue) {
  uint32_t WakeUp = 0;
  EXPECT_EQ(Controller_MainCycle(&WakeUp), 0);
  EXPECT_EQ(WakeUp, 100000u);  // an idle bus leaves it alone
  // An outputs-only cycle: its steps without a delay follow each other
  // without a wait, until its last packet waits for the 20 ms ticks.
  ASSERT_EQ(Bus_Initialisiere(), 0);
  Bus_StarteSendezyklus(1);
  int Quick = 0;
  for (; Quick < 30; ++Quick) {
    EXPECT_EQ(Controller_MainCycle(&WakeUp), 0);
    if (WakeUp != 0u) break;
  }
  EXPECT_GE(Quick, 10);
  EXPECT_EQ(WakeUp, 100000u);
  EXPECT_EQ(Controller_MainCycle(nullptr), 0);

  // A clock that cannot be written ends the pass before the bus task; the
  // write stays asked for and is tried again.
  components::SetFault("Rtc", -1024);
  Controller_SetCycleFlags(CYCLE_WRITE_CLOCK);
  for (int Pass = 0; Pass < 3; ++Pass) {
    WakeUp = 0;
    EXPECT_EQ(Controller_MainCycle(&WakeUp), -1024);
    EXPECT_EQ(WakeUp, 100000u);
    EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_WRITE_CLOCK);
  }
  // Once it is written, the same pass reads the clock back.
  components::SetFault("Rtc", 0);
  EXPECT_EQ(Controller_MainCycle(&WakeUp), 0);
  EXPECT_EQ(WakeUp, 100000u);
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
  EXPECT_EQ(Value_GetById(SystemdatumLevel), 6);
}

TEST_F(MainCycleTest, TicksAreConsumedAndTheSecondReadsTheClock) {
  const Zvm_DateTime Winter = Zvm_DateTime_Compose(2024, 1, 15, 8, 30, 20);  // UTC
  const Zvm_DateTime Summer = Zvm_DateTime_Compose(2024, 7, 15, 8, 30, 20);
  const struct {
    Zvm_DateTime Utc;
    int32_t Rule;
    Zvm_DateTime Local;
  } Cases[] = {
      {Winter, 1, Winter + 3600}, {Summer, 1, Summer + 7200}, {Summer, 0, Summer + 3600}, {Winter, 0, Winter + 3600}};
  for (const auto& Case : Cases) {
    Value_SetRawById(AutoSommerWinterzeit, Case.Rule);
    components::SetClock(static_cast<int32_t>(Case.Utc));
    Controller_OnTimer20ms();
    EXPECT_EQ(Controller_MainCycle(nullptr), 0);
    // A 20-ms tick alone reads nothing.
    EXPECT_EQ(Controller_GetCycleFlags() & (CYCLE_TICK_20MS | CYCLE_READ_CLOCK), 0);
    EXPECT_EQ(Controller_OnTimer1s(), 0);
    EXPECT_EQ(Controller_GetCycleFlags() & CYCLE_TICK_1S, CYCLE_TICK_1S);
    EXPECT_EQ(Controller_MainCycle(nullptr), 0);
    EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
    EXPECT_EQ(Date(), Case.Local);
    EXPECT_EQ(Value_GetById(Systemzeit), static_cast<int32_t>(Case.Local % 86400 / 60));
    EXPECT_EQ(Value_GetById(SystemdatumLevel), 6);
  }
}

TEST_F(MainCycleTest, AFailedClockReadKeepsTheDateOrSetsTheDefaultOne) {
  const Zvm_DateTime Default = Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0);
  const struct {
    bool Missing;  // no Rtc object on the host, else a failing one
    uint32_t Before;
    uint32_t After;
  } Cases[] = {{true, 0, Default}, {false, 0, Default}, {true, 777777, 777777}, {false, 777777, 777777}};
  for (const auto& Case : Cases) {
    SetUp();
    if (Case.Missing) {
      fakehost::ResetAll();
      components::SetMissing("Rtc");
      ASSERT_EQ(Platform_Initialize(1), 0);
    } else {
      components::SetFault("Rtc", -1024);
    }
    Value_SetRawById(Systemdatum, static_cast<int32_t>(Case.Before));
    Value_SetRawById(Systemzeit, 5);
    Controller_SetCycleFlags(CYCLE_READ_CLOCK | CYCLE_CLOCK_VALID);
    EXPECT_EQ(Controller_MainCycle(nullptr), 0);
    EXPECT_EQ(Date(), Case.After);
    EXPECT_EQ(Value_GetById(Systemzeit), 5);
    EXPECT_EQ(Value_GetById(SystemdatumLevel), 3);
    EXPECT_EQ(Controller_GetCycleFlags(), 0);
  }
}

// A clock whose time the dates do not reach (run on past their end, or a
// PC's clock before 2001) leaves the date at the nearer end, as a date the
// value takes, and is not taken as valid; the clock itself is not written.
TEST_F(MainCycleTest, AClockOutsideTheDatesLeavesTheDateAtTheirNearerEnd) {
  const Zvm_DateTime Last = ZVM_DATETIME_LAST;
  const struct {
    const char* Case;
    int32_t Utc;
    Zvm_DateTime Local;
    int32_t Level;
  } Cases[] = {
      {"the last second", static_cast<int32_t>(Last - 3600), Last, 6},
      {"a second past it", static_cast<int32_t>(Last - 3600 + 1), Last, 3},
      {"a day past it", static_cast<int32_t>(Last - 3600 + 86400), Last, 3},
      {"the clock's own end", INT32_MAX, Last, 3},
      {"the first second", -3600, 0, 6},
      {"a second before it", -3601, 0, 3},
      {"the clock's own start", INT32_MIN, 0, 3},
  };
  const Zvm_DateTime Before = Zvm_DateTime_Compose(2030, 6, 1, 12, 0, 0);
  for (int32_t Rule : {0, 1}) {
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Case) + (Rule ? ", summer-time rule on" : ", summer-time rule off"));
      Value_SetRawById(AutoSommerWinterzeit, Rule);
      Value_SetRawById(Systemdatum, static_cast<int32_t>(Before));
      components::SetClock(Case.Utc);
      // Only the read: the check below asked for a write as well.
      Controller_UpdateCycleFlags(0xFF, CYCLE_READ_CLOCK);
      EXPECT_EQ(Controller_MainCycle(nullptr), 0);
      EXPECT_EQ(Date(), Case.Local);
      EXPECT_EQ(Value_GetById(Systemzeit), static_cast<int32_t>(Case.Local % 86400 / 60));
      EXPECT_EQ(Value_GetById(SystemdatumLevel), Case.Level);
      EXPECT_EQ(Controller_GetCycleFlags(), Case.Level == 6 ? CYCLE_CLOCK_VALID : 0);
      EXPECT_EQ(components::Clock(), Case.Utc) << "the clock runs on as it is";
      // What the date reads is what a checked write of it takes.
      const int32_t Shown = Value_GetById(Systemdatum);
      EXPECT_EQ(Controller_SetValueChecked(Systemdatum, Shown), 0);
      EXPECT_EQ(Value_GetById(Systemdatum), Shown);
    }
  }
}

TEST_F(MainCycleTest, AResetRequestIsTakenAndEndsInTheFatalReport) {
  Rpc_Status.store(Rpc_ResetAnfrage | 0x01);
  std::string Report;
  try {
    Controller_MainCycle(nullptr);
  } catch (const fakehost::FatalStop& Stop) {
    Report = Stop.Report;
  }
  EXPECT_NE(Report.find("Error: -1021\nMessage: Reset requested\n"), std::string::npos) << Report;
  EXPECT_NE(Report.find("Not supported on JNI platform"), std::string::npos);
  EXPECT_EQ(Rpc_Status.load(), 0x01u);
  EXPECT_EQ(fakehost::FatalReports(), 1);
}

TEST_F(MainCycleTest, AResetRequestIsARestartOnAHostThatRestarts) {
  fakehost::SetRestartTaken(true);
  Rpc_Status.store(Rpc_ResetAnfrage | 0x01);
  EXPECT_GE(Controller_MainCycle(nullptr), 0);
  EXPECT_EQ(fakehost::Restarts(), 1);
  EXPECT_EQ(fakehost::FatalReports(), 0);
  EXPECT_EQ(Rpc_Status.load(), 0x01u);
  // Taken once: the next pass asks for nothing.
  Controller_MainCycle(nullptr);
  EXPECT_EQ(fakehost::Restarts(), 1);
}

TEST_F(MainCycleTest, AnUnrefreshedWriteLockLapsesAtTheTenthSecond) {
  uint8_t Handle = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&Handle), 0);
  for (int Second = 1; Second <= 10; ++Second) {
    // Passes without the second's tick count nothing down.
    Controller_OnTimer20ms();
    Controller_MainCycle(nullptr);
    EXPECT_EQ(Settings_IsWriteLocked(), 1) << Second;
    Controller_OnTimer1s();
    Controller_MainCycle(nullptr);
    EXPECT_EQ(Settings_IsWriteLocked(), Second < 10 ? 1 : 0) << Second;
  }
  EXPECT_EQ(Handle, 0);
}

TEST_F(MainCycleTest, TheTwentyMillisecondTickFeedsThePulseInput) {
  PulseInput* Pulse = Controller_GetPulseInput(0, -1);
  ASSERT_NE(Pulse, nullptr);
  EXPECT_EQ(Controller_GetPulseInput(1, -1), nullptr);
  const int32_t Levels[] = {0, 1, 1, 0, 5, 0, 1};
  for (int i = 0; i < 7; ++i) {
    fakehost::SetTicks(i * 10);
    components::SetInput(14, 2, Levels[i]);
    EXPECT_EQ(Controller_OnTimer20ms(), 0);
    EXPECT_EQ(Controller_TakeCycleFlags(CYCLE_TICK_20MS), CYCLE_TICK_20MS);
  }
  EXPECT_EQ(Pulse->PulseCount, 3u);
  EXPECT_EQ(Pulse->Period, 20u);  // the edges at ticks 40 and 60
  EXPECT_EQ(components::InputReads().back().Channel, 14);
  EXPECT_EQ(components::InputReads().back().Kind, 2);

  // A time-out of 0 stops every measurement.
  Controller_GetPulseInput(0, 0);
  components::SetInput(14, 2, 0);
  Controller_OnTimer20ms();
  EXPECT_EQ(Pulse->Running, 0u);

  // A failed read is no level: no edge is made of it.
  Controller_GetPulseInput(0, 1000);
  components::SetInput(14, 2, 1);
  Controller_OnTimer20ms();
  components::SetFault("Input", -1024);
  Controller_OnTimer20ms();
  components::SetFault("Input", 0);
  Controller_OnTimer20ms();
  EXPECT_EQ(Pulse->PulseCount, 4u);
  EXPECT_EQ(Controller_GetCycleFlags() & CYCLE_TICK_20MS, CYCLE_TICK_20MS);
}

TEST_F(MainCycleTest, StartUpResetsThePulseInputAndItsTimeOut) {
  Controller_GetPulseInput(0, 5);
  fakehost::SetTicks(0);
  components::SetInput(14, 2, 0);
  Controller_OnTimer20ms();
  ASSERT_EQ(Controller_GetPulseInput(0, -1)->Initialised, 1u);
  fakehost::ResetAll();
  ASSERT_EQ(Platform_Initialize(1), 0);
  EXPECT_EQ(Controller_GetPulseInput(0, -1)->Initialised, 0u);
  // The time-out is 30,000 ticks again: an edge 29,000 ticks after the last
  // one still measures a period.
  const int64_t Ticks[] = {0, 10, 20, 29010};
  const int32_t Levels[] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    fakehost::SetTicks(Ticks[i]);
    components::SetInput(14, 2, Levels[i]);
    Controller_OnTimer20ms();
  }
  EXPECT_EQ(Controller_GetPulseInput(0, -1)->Period, 29000u);
}

}  // namespace
