// The main cycle on the application thread of the threaded fake host: an
// edited date and time reach the clock as UTC and come back as local time; a
// failing storage step ends the pass early.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/call_spy.h"
#include "app/controller.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "fakehost/fake_host.h"
#include "util/datetime.h"

namespace {

namespace components = fakehost::components;

// A pass that returned 0, whatever wake-up time it asked for.
bool Succeeded(const std::string& Call) { return Call.rfind("Controller_MainCycle=0/", 0) == 0; }

enum : ValueId {
  AutoSommerWinterzeit = 72,
  Systemdatum = 73,
  SystemdatumLevel = 74,
  Systemzeit = 75,
};

class ClockCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    callspy::Reset();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Controller_Run(), 0);
    fakehost::threaded::RunFor(500);
  }
  void TearDown() override {
    fakehost::threaded::Stop();
    fakehost::ResetAll();
  }

  // An edit of the time of day as the menu's editor makes it.
  static void EditTime(int32_t Minutes) { Value_SetById(Systemzeit, Minutes); }
};

TEST_F(ClockCycleTest, NoonOnTheFirstOfJulyIsWrittenInUtc) {
  const struct {
    int32_t Rule;
    int32_t UtcHour;
  } Cases[] = {{1, 10}, {0, 11}};
  for (const auto& Case : Cases) {
    Value_SetRawById(AutoSommerWinterzeit, Case.Rule);
    // Any time of the day: only the day counts, the edited minute replaces it.
    Value_SetRawById(Systemdatum, static_cast<int32_t>(Zvm_DateTime_Compose(2024, 7, 1, 6, 45, 12)));
    EditTime(12 * 60);
    ASSERT_EQ(Controller_GetCycleFlags() & CYCLE_WRITE_CLOCK, CYCLE_WRITE_CLOCK);
    fakehost::threaded::RunFor(1000);
    EXPECT_EQ(static_cast<uint32_t>(components::Clock()), Zvm_DateTime_Compose(2024, 7, 1, Case.UtcHour, 0, 0))
        << Case.Rule;
    // The same pass reads it back as local time.
    EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Zvm_DateTime_Compose(2024, 7, 1, 12, 0, 0));
    EXPECT_EQ(Value_GetById(Systemzeit), 720);
    EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
  }
}

TEST_F(ClockCycleTest, MidnightIsTheStartOfTheEditedDay) {
  Value_SetRawById(AutoSommerWinterzeit, 1);
  for (int Month : {1, 3, 7, 10, 12}) {
    Value_SetRawById(Systemdatum, static_cast<int32_t>(Zvm_DateTime_Compose(2025, Month, 28, 18, 30, 0)));
    EditTime(0);
    fakehost::threaded::RunFor(1000);
    Zvm_DateTime Midnight = Zvm_DateTime_Compose(2025, Month, 28, 0, 0, 0);
    EXPECT_EQ(static_cast<uint32_t>(components::Clock()), Zvm_DateTime_LocalToUtc(Midnight, 3600)) << Month;
    EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Midnight) << Month;
    EXPECT_EQ(Value_GetById(Systemzeit), 0) << Month;
  }
}

TEST_F(ClockCycleTest, TheSecondTickKeepsTheDateRunning) {
  Value_SetRawById(AutoSommerWinterzeit, 0);
  components::SetClock(static_cast<int32_t>(Zvm_DateTime_Compose(2024, 12, 31, 22, 59, 58)));
  for (int Second = 1; Second <= 3; ++Second) {
    fakehost::threaded::At(fakehost::Now() + 1000000, [] { Controller_OnTimer1s(); });
    fakehost::threaded::RunFor(1000500);
  }
  EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Zvm_DateTime_Compose(2025, 1, 1, 0, 0, 1));
  EXPECT_EQ(Value_GetById(Systemzeit), 0);
}

// The clock runs on past the last date: the date stands there, the clock
// counts as not valid, until an edit sets the clock back within the dates.
TEST_F(ClockCycleTest, TheDateStandsAtItsEndUntilTheClockIsSetBack) {
  Value_SetRawById(AutoSommerWinterzeit, 1);
  components::SetClock(static_cast<int32_t>(ZVM_DATETIME_LAST - 3600 - 1));  // 23:59:58 local
  const struct {
    Zvm_DateTime Date;
    int32_t Level;
  } Seconds[] = {{ZVM_DATETIME_LAST, 6}, {ZVM_DATETIME_LAST, 3}, {ZVM_DATETIME_LAST, 3}};
  for (const auto& Second : Seconds) {
    fakehost::threaded::At(fakehost::Now() + 1000000, [] { Controller_OnTimer1s(); });
    fakehost::threaded::RunFor(1000500);
    EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Second.Date);
    EXPECT_EQ(Value_GetById(Systemzeit), 23 * 60 + 59);
    EXPECT_EQ(Value_GetById(SystemdatumLevel), Second.Level);
    EXPECT_EQ(Controller_GetCycleFlags() & CYCLE_CLOCK_VALID, Second.Level == 6 ? CYCLE_CLOCK_VALID : 0);
  }
  EditTime(12 * 60);
  fakehost::threaded::RunFor(1000);
  EXPECT_EQ(static_cast<uint32_t>(components::Clock()), Zvm_DateTime_Compose(2052, 1, 1, 11, 0, 0));
  EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Zvm_DateTime_Compose(2052, 1, 1, 12, 0, 0));
  EXPECT_EQ(Value_GetById(SystemdatumLevel), 6);
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_CLOCK_VALID);
}

TEST_F(ClockCycleTest, AFailingStorageStepEndsThePassBeforeTheBus) {
  // A changed setting is saved after the storage's save delay; the storage
  // areas fail every call meanwhile.
  components::SetFault("Storage", -1024);
  ASSERT_EQ(Settings_MarkChanged(ValueStoreBlock1 + 100, 1, 0), 0);
  callspy::Only({"Controller_MainCycle", "RedundantStorage_ProcessSM", "Bus_Task", "Controller_ProductionTestStep"});
  for (int Second = 1; Second <= 8; ++Second) {
    fakehost::threaded::At(fakehost::Now() + Second * 1000000, [] { Controller_OnTimer1s(); });
  }
  fakehost::threaded::RunFor(8500000);
  std::vector<std::string> Calls = callspy::Take();
  // The failing pass: the storage step, then nothing but the pass's end with
  // the storage's status and its wait: 100,000 us, or none while the
  // second's control steps are under way (neither the production test nor
  // the bus task).
  auto Failed = std::find_if(Calls.begin(), Calls.end(),
                             [](const std::string& Call) { return Call.rfind("Controller_MainCycle=-", 0) == 0; });
  ASSERT_NE(Failed, Calls.end());
  EXPECT_TRUE(*Failed == "Controller_MainCycle=-1024/100000" || *Failed == "Controller_MainCycle=-1024/0") << *Failed;
  ASSERT_NE(Failed, Calls.begin());
  EXPECT_EQ(*(Failed - 1), "RedundantStorage_ProcessSM");
  // Every other pass ran the production test and the bus task.
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Bus_Task"), std::count_if(Calls.begin(), Calls.end(), Succeeded));
}

TEST(HostWithoutComponent, RunsOnWithTheFailurePaths) {
  const struct {
    const char* Missing;
    int32_t ClockLevel;  // SystemdatumLevel after the run
    bool SavesFail;      // the changed setting's save fails
  } Cases[] = {{"Rtc", 3, false}, {"Storage", 6, true}, {"File", 6, false}};
  for (const auto& Case : Cases) {
    fakehost::ResetAll();
    callspy::Reset();
    components::SetMissing(Case.Missing);
    ASSERT_EQ(Controller_Run(), 0) << Case.Missing;
    Settings_MarkChanged(ValueStoreBlock1 + 100, 1, 0);
    callspy::Only({"Controller_MainCycle"});
    callspy::Take();
    for (int Second = 1; Second <= 10; ++Second) {
      fakehost::threaded::At(fakehost::Now() + Second * 1000000, [] { Controller_OnTimer1s(); });
    }
    fakehost::threaded::RunFor(10500000);
    std::vector<std::string> Passes = callspy::Take();
    auto Failed = std::count_if(Passes.begin(), Passes.end(),
                                [](const std::string& Pass) { return !Succeeded(Pass); });
    // A pass every 20 ms, and one at each second.
    EXPECT_GT(Passes.size(), 500u) << Case.Missing;
    EXPECT_EQ(Failed > 0, Case.SavesFail) << Case.Missing;
    EXPECT_LT(Failed, 10) << Case.Missing;
    EXPECT_EQ(Value_GetById(74), Case.ClockLevel) << Case.Missing;
    if (Case.ClockLevel == 3) {
      EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Systemdatum)), Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0));
    }
    fakehost::threaded::Stop();
  }
  fakehost::ResetAll();
  callspy::Reset();
}

}  // namespace
