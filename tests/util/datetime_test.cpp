/*
 * Checks conversions between 32-bit counts of seconds since 2001-01-01 00:00:00 and calendar
 * fields, local time and Unix time. Expected values come from independent sources: a table of
 * time-zone transitions, the C++ calendar types and the C library's week numbering. Small helpers
 * turn text and split results into one comparable set of fields, which the tests send through
 * composing and splitting in both directions. Further cases pin down what happens at the edges of
 * the range, with invalid dates and with unchecked fields.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/datetime.h"

namespace {

using namespace std::chrono;

// Standard-time offset in seconds. Summer time is not part of it: the conversions add another 3600
// themselves, which makes 7200 in July.
constexpr int32_t Cet = 3600;

struct Fields {
  int32_t Year, Month, Day, Hour, Minute, Second;
  bool operator==(const Fields&) const = default;
};

// Fields that the text does not supply stay 0, because the structure is cleared first and the
// scan's count is not examined.
Fields Parse(const std::string& Text) {
  Fields F{};
  std::sscanf(Text.c_str(), "%d-%d-%d %d:%d:%d", &F.Year, &F.Month, &F.Day, &F.Hour, &F.Minute, &F.Second);
  return F;
}

// The weekday is optional and its null default is passed straight on, so callers without interest
// in it also exercise a split with a null output.
Fields SplitFields(Zvm_DateTime Time, int32_t* Weekday = nullptr) {
  Fields F{};
  Zvm_DateTime_Split(Time, &F.Year, &F.Month, &F.Day, Weekday, &F.Hour, &F.Minute, &F.Second);
  return F;
}

// Pads with zeros to the layout of the table's time columns, so a split time can be compared with
// them as text and a failure prints a readable date.
std::string Show(const Fields& F) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%04d-%02d-%02d %02d:%02d:%02d", F.Year, F.Month, F.Day, F.Hour, F.Minute, F.Second);
  return Text;
}

struct Row {
  std::string Utc, Local;
  int32_t LocalWeekday;
  uint32_t UtcSeconds, LocalSeconds;
  int32_t Offset;
  uint32_t UtcOfLocal;  // the later instant of a repeated local time
};

// Reads tab-separated rows and skips blank lines and those starting with #. A file that cannot be
// opened gives an empty list, not an error, so the caller has to check the row count.
std::vector<Row> LoadCetTable() {
  std::ifstream File(ZVM_UTIL_TEST_DATA "/cet_transitions.tsv");
  std::vector<Row> Rows;
  std::string Line;
  while (std::getline(File, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    std::istringstream Columns(Line);
    Row R;
    // The two time columns contain a space and must be read up to the tab. The numbers after them
    // can use >>, which skips the tabs.
    std::getline(Columns, R.Utc, '\t');
    std::getline(Columns, R.Local, '\t');
    Columns >> R.LocalWeekday >> R.UtcSeconds >> R.LocalSeconds >> R.Offset >> R.UtcOfLocal;
    Rows.push_back(R);
  }
  return Rows;
}

// The time-zone database's Central European time around every change of
// summer time from 2001 to 2099.
TEST(DateTime, MatchesTheTimeZoneDatabaseAroundEveryChange) {
  std::vector<Row> Rows = LoadCetTable();
  // 99 years, two changes a year and 26 rows around each. Without this check a missing table would
  // let the loop pass without testing anything.
  ASSERT_EQ(Rows.size(), 99u * 2 * 26);
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Utc);
    Fields Utc = Parse(R.Utc);
    Fields Local = Parse(R.Local);
    ASSERT_EQ(Zvm_DateTime_Compose(Utc.Year, Utc.Month, Utc.Day, Utc.Hour, Utc.Minute, Utc.Second), R.UtcSeconds);
    ASSERT_EQ(Show(SplitFields(R.UtcSeconds)), R.Utc);
    ASSERT_EQ(Zvm_DateTime_IsSummerTime(R.UtcSeconds), R.Offset == 7200 ? 1 : 0);
    ASSERT_EQ(Zvm_DateTime_UtcToLocal(R.UtcSeconds, Cet), R.LocalSeconds);
    int32_t Weekday = -1;
    ASSERT_EQ(Show(SplitFields(R.LocalSeconds, &Weekday)), R.Local);
    ASSERT_EQ(Weekday, R.LocalWeekday);
    ASSERT_EQ(Zvm_DateTime_Compose(Local.Year, Local.Month, Local.Day, Local.Hour, Local.Minute, Local.Second),
              R.LocalSeconds);
    // Not simply the reverse of the conversion above. On 2024-10-27 local 02:30 occurs at 00:30
    // and again at 01:30 UTC, and 01:30 is expected for both.
    ASSERT_EQ(Zvm_DateTime_LocalToUtc(R.LocalSeconds, Cet), R.UtcOfLocal);
  }
}

TEST(DateTime, SummerTimeBoundaries) {
  struct Case {
    Fields Utc;
    int32_t Summer;
  };
  // Summer time switches at 01:00 UTC on the last Sunday of March and of October. 24 March and 20
  // October 2024 are the Sundays one week earlier, so they catch code that stops at the wrong
  // Sunday.
  const Case Cases[] = {
      {{2024, 3, 31, 0, 59, 59}, 0}, {{2024, 3, 31, 1, 0, 0}, 1},   {{2024, 10, 27, 0, 59, 59}, 1},
      {{2024, 10, 27, 1, 0, 0}, 0},  {{2024, 3, 24, 12, 0, 0}, 0},  {{2024, 10, 20, 12, 0, 0}, 1},
      {{2024, 2, 29, 12, 0, 0}, 0},  {{2024, 12, 31, 23, 0, 0}, 0}, {{2024, 7, 1, 0, 0, 0}, 1},
  };
  for (const Case& C : Cases) {
    const Fields& F = C.Utc;
    EXPECT_EQ(Zvm_DateTime_IsSummerTime(Zvm_DateTime_Compose(F.Year, F.Month, F.Day, F.Hour, F.Minute, F.Second)),
              C.Summer)
        << Show(F);
  }
  Zvm_DateTime July = Zvm_DateTime_Compose(2024, 7, 15, 10, 0, 0);
  EXPECT_EQ(Zvm_DateTime_UtcToLocal(July, Cet), July + 7200);
  EXPECT_EQ(Zvm_DateTime_LocalToUtc(July + 7200, Cet), July);
}

// The ISO week of a Unix time, from the C library.
int32_t IsoWeek(int64_t UnixSeconds, int32_t* IsoYear) {
  time_t Time = static_cast<time_t>(UnixSeconds);
  struct tm Parts;
  gmtime_r(&Time, &Parts);
  char Text[16];
  // %G is the year that the ISO week belongs to, which may differ from the calendar year:
  // 2021-01-01 gives "2020 53".
  strftime(Text, sizeof Text, "%G %V", &Parts);
  int32_t Week = 0;
  std::sscanf(Text, "%d %d", IsoYear, &Week);
  return Week;
}

// Every day from 2001-01-01 to the last one that 32 bits hold (2137-02-07),
// against the standard library's civil calendar.
TEST(DateTime, EveryDayAgreesWithTheCivilCalendar) {
  const sys_days Epoch = sys_days{year{2001} / January / 1};
  ASSERT_EQ(weekday{Epoch}, Monday);
  // 4294967295 / 86400 is 49710 whole days. The last day is incomplete, with 23295 seconds left
  // over.
  const int32_t LastDay = static_cast<int32_t>(0xFFFFFFFFu / 86400);
  for (int32_t Days = 0; Days <= LastDay; ++Days) {
    year_month_day Date{Epoch + days{Days}};
    int32_t Y = static_cast<int>(Date.year());
    int32_t M = static_cast<int32_t>(static_cast<unsigned>(Date.month()));
    int32_t D = static_cast<int32_t>(static_cast<unsigned>(Date.day()));
    // The ISO encoding runs from Monday 1 to Sunday 7, while the tested functions count from
    // Monday 0.
    int32_t Weekday = static_cast<int32_t>(weekday{Epoch + days{Days}}.iso_encoding()) - 1;
    SCOPED_TRACE(Show({Y, M, D, 0, 0, 0}));

    ASSERT_EQ(Zvm_Calendar_DaysSince2001(Y, M, D), Days);
    int32_t Y2, M2, D2;
    Zvm_Calendar_DaysToDate(Days, &Y2, &M2, &D2);
    ASSERT_EQ((Fields{Y2, M2, D2, 0, 0, 0}), (Fields{Y, M, D, 0, 0, 0}));
    ASSERT_EQ(Zvm_Calendar_Weekday(Days), Weekday);
    ASSERT_EQ(Zvm_Calendar_IsValidDate(Y, M, D), 1);

    // Multiplied as unsigned because day 49710 starts at 4294944000, beyond a signed 32-bit value.
    Zvm_DateTime Midnight = static_cast<uint32_t>(Days) * 86400u;
    ASSERT_EQ(Zvm_DateTime_Compose(Y, M, D, 0, 0, 0), Midnight);
    // Uses the day's final second, to show that splitting does not slip into the next day. On the
    // last day adding 86399 would wrap, so the largest count stands in.
    Zvm_DateTime Late = Days == LastDay ? 0xFFFFFFFFu : Midnight + 86399;
    int32_t SplitWeekday = -1;
    Fields Split = SplitFields(Late, &SplitWeekday);
    ASSERT_EQ((Fields{Split.Year, Split.Month, Split.Day, 0, 0, 0}), (Fields{Y, M, D, 0, 0, 0}));
    ASSERT_EQ(SplitWeekday, Weekday);
    ASSERT_EQ(Zvm_DateTime_DayOfYear(Midnight), (sys_days{Date} - sys_days{Date.year() / January / 1}).count() + 1);

    int32_t IsoYear = 0;
    // Widened to 64 bits first, since late days plus the epoch offset exceed 32 bits. For
    // 2023-01-01 the library says week 52 of 2022 and 53 is expected; for 2024-12-30 it says week
    // 1 of 2025 and 1 is expected.
    int32_t Week = IsoWeek(int64_t{Midnight} + ZVM_DATETIME_UNIX_EPOCH_OFFSET, &IsoYear);
    // Early-January days of the previous year's last week count as week 53.
    ASSERT_EQ(Zvm_DateTime_WeekOfYear(Midnight), IsoYear < Y ? 53 : Week);
  }
  int32_t Weekday = -1;
  EXPECT_EQ(Show(SplitFields(0xFFFFFFFFu, &Weekday)), "2137-02-07 06:28:15");
  EXPECT_EQ(Show(SplitFields(0, &Weekday)), "2001-01-01 00:00:00");
  EXPECT_EQ(Weekday, 0);
  // The last second the date values take.
  EXPECT_EQ(Show(SplitFields(ZVM_DATETIME_LAST)), "2052-01-01 23:59:59");
}

TEST(DateTime, ComposeAndUnixTime) {
  EXPECT_EQ(Zvm_DateTime_Compose(2001, 1, 1, 0, 0, 0), 0u);
  // 23 years with five leap days are 8400 days, or 725760000 seconds; 12:01 adds 43260.
  EXPECT_EQ(Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0), 725803260u);
  // Month 13 is the end of the year; months outside 1..13 add nothing.
  EXPECT_EQ(Zvm_DateTime_Compose(2024, 13, 1, 0, 0, 0), Zvm_DateTime_Compose(2025, 1, 1, 0, 0, 0));
  EXPECT_EQ(Zvm_DateTime_Compose(2024, 0, 1, 0, 0, 0), Zvm_DateTime_Compose(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(Zvm_DateTime_Compose(2024, 14, 1, 0, 0, 0), Zvm_DateTime_Compose(2024, 1, 1, 0, 0, 0));
  // Years before 2001 contribute nothing, so the first of January 1990 gives the same count as
  // that of 2001.
  EXPECT_EQ(Zvm_DateTime_Compose(1990, 1, 1, 0, 0, 0), 0u);
  // Unchecked fields simply add up.
  EXPECT_EQ(Zvm_DateTime_Compose(2001, 1, 1, 25, 0, 0), 90000u);

  Zvm_DateTime Time = Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0);
  // Built with the standard calendar types, so the expected Unix time does not depend on the epoch
  // constant under test.
  int64_t Unix = duration_cast<seconds>((sys_days{year{2024} / January / 1} + hours{12} + minutes{1}).time_since_epoch()).count();
  EXPECT_EQ(Zvm_DateTime_ToUnix(Time), static_cast<uint32_t>(Unix));
  EXPECT_EQ(Zvm_DateTime_FromUnix(static_cast<uint32_t>(Unix)), Time);
  EXPECT_EQ(Zvm_DateTime_FromUnix(978307200u), 0u);
  EXPECT_EQ(Zvm_DateTime_AddOffset(100, -50), 50u);
  EXPECT_EQ(Zvm_DateTime_SubtractOffset(100, 30), 70u);
}

TEST(Calendar, Validity) {
  struct Case {
    int32_t Year, Month, Day, Valid;
  };
  // A date before 2001 is invalid even if it exists, as 2000-01-01 shows. 2100 is divisible by 4
  // but is no leap year, so its 29 February is refused.
  const Case Cases[] = {
      {2024, 2, 29, 1}, {2023, 2, 29, 0}, {2000, 1, 1, 0}, {2001, 1, 1, 1}, {2024, 4, 31, 0},
      {2024, 12, 31, 1}, {2024, 13, 1, 0}, {2024, 0, 1, 0}, {2024, 1, 0, 0}, {2100, 2, 29, 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Zvm_Calendar_IsValidDate(C.Year, C.Month, C.Day), C.Valid) << C.Year << "-" << C.Month << "-" << C.Day;
  }
  EXPECT_EQ(Zvm_Calendar_IsLeapYear(2000), 1);
  EXPECT_EQ(Zvm_Calendar_IsLeapYear(2100), 0);
  EXPECT_EQ(Zvm_Calendar_IsLeapYear(2024), 1);
  // Zero and negative years are never leap years, although both values here divide by 4.
  EXPECT_EQ(Zvm_Calendar_IsLeapYear(0), 0);
  EXPECT_EQ(Zvm_Calendar_IsLeapYear(-4), 0);
  EXPECT_EQ(Zvm_DateTime_IsValidTime(23, 59, 59), 1);
  EXPECT_EQ(Zvm_DateTime_IsValidTime(24, 0, 0), 0);
  EXPECT_EQ(Zvm_DateTime_IsValidTime(0, 60, 0), 0);
  EXPECT_EQ(Zvm_DateTime_IsValidTime(0, 0, 60), 0);
  EXPECT_EQ(Zvm_DateTime_IsValidTime(-1, 0, 0), 0);
}

// Day counts before 2001 stay in 2001 as an invalid day instead of sending
// the year search through every year below.
TEST(Calendar, DayCountsOutsideTheCalendar) {
  int32_t Y, M, D;
  Zvm_Calendar_DaysToDate(-1, &Y, &M, &D);
  EXPECT_EQ((Fields{Y, M, D, 0, 0, 0}), (Fields{2001, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Zvm_Calendar_IsValidDate(Y, M, D), 0);
  Zvm_Calendar_DaysToDate(INT32_MIN, &Y, &M, &D);
  EXPECT_EQ(Y, 2001);
  Zvm_Calendar_DaysToDate(INT32_MAX, &Y, &M, &D);
  EXPECT_EQ(Zvm_Calendar_IsValidDate(Y, M, D), 1);
  // The day before the epoch is a Sunday, 6 when Monday is 0. A plain remainder would give -1.
  EXPECT_EQ(Zvm_Calendar_Weekday(-1), 6);
  // January and February of a common year give 31 + 28 = 59 days, and the two years before 2001
  // take nothing away.
  EXPECT_EQ(Zvm_Calendar_DaysSince2001(1999, 3, 1), 59);  // no year lengths before 2001
}

}  // namespace
