#include "util/datetime.h"

namespace {

constexpr int64_t SecondsPerDay = 86400;
constexpr int32_t EpochYear = 2001;

// Days before each month 1..12, and 13 for the whole year.
constexpr int32_t DaysBeforeMonth[2][14] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Leap years among 1..Year.
int64_t LeapYearsUpTo(int64_t Year) { return Year / 4 - Year / 100 + Year / 400; }

// Days of the years 2001..Year-1; none for Year <= 2001.
int64_t DaysBeforeYear(int32_t Year) {
  if (Year <= EpochYear) return 0;
  int64_t Years = static_cast<int64_t>(Year) - EpochYear;
  return 365 * Years + LeapYearsUpTo(Year - 1) - LeapYearsUpTo(EpochYear - 1);
}

int32_t DaysBefore(int32_t Year, int32_t Month) {
  if (Month < 1 || Month > 13) return 0;
  return DaysBeforeMonth[Zvm_Calendar_IsLeapYear(Year)][Month];
}

// The composed time without the 32-bit wrap, so that the date search of
// Split never compares against a month start that wrapped around.
int64_t ComposeWide(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute, int32_t Second) {
  return (DaysBeforeYear(Year) + DaysBefore(Year, Month) + (static_cast<int64_t>(Day) - 1)) * SecondsPerDay +
         static_cast<int64_t>(Hour) * 3600 + static_cast<int64_t>(Minute) * 60 + Second;
}

int32_t Modulo(int64_t Value, int32_t Divisor) {
  int64_t Rest = Value % Divisor;
  return static_cast<int32_t>(Rest < 0 ? Rest + Divisor : Rest);
}

void SplitDate(Zvm_DateTime Time, int32_t* Year, int32_t* Month, int32_t* Day) {
  int64_t Wide = Time;
  int32_t Y = static_cast<int32_t>(Time / 31536000u) + EpochYear;
  while (Wide < ComposeWide(Y, 1, 1, 0, 0, 0)) --Y;
  int32_t M = static_cast<int32_t>((Wide - ComposeWide(Y, 1, 1, 0, 0, 0)) / 2678400) + 1;
  while (M <= 12 && Wide >= ComposeWide(Y, M + 1, 1, 0, 0, 0)) ++M;
  *Year = Y;
  *Month = M;
  *Day = static_cast<int32_t>((Wide - ComposeWide(Y, M, 1, 0, 0, 0)) / SecondsPerDay) + 1;
}

// Days since 2001-01-01 without the 32-bit wrap; February 29 counts only
// in leap years, the months as in a common year.
int64_t DaysSinceWide(int32_t Year, int32_t Month, int32_t Day) {
  int32_t CommonDays = DaysBefore(1, Month);  // year 1 is a common year
  int32_t LeapDay = Zvm_Calendar_IsLeapYear(Year) && Month >= 3 && Month <= 13 ? 1 : 0;
  return DaysBeforeYear(Year) + CommonDays + Day - 1 + LeapDay;
}

int32_t DaysInMonth(int32_t Year, int32_t Month) { return DaysBefore(Year, Month + 1) - DaysBefore(Year, Month); }

}  // namespace

int32_t Zvm_Calendar_IsLeapYear(int32_t Year) {
  if (Year < 1) return 0;
  return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0 ? 1 : 0;
}

Zvm_DateTime Zvm_DateTime_Compose(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute,
                                  int32_t Second) {
  return static_cast<Zvm_DateTime>(ComposeWide(Year, Month, Day, Hour, Minute, Second));
}

void Zvm_DateTime_Split(Zvm_DateTime Time, int32_t* Year, int32_t* Month, int32_t* Day, int32_t* Weekday,
                        int32_t* Hour, int32_t* Minute, int32_t* Second) {
  if (Year != nullptr || Month != nullptr || Day != nullptr) {
    int32_t Y, M, D;
    SplitDate(Time, &Y, &M, &D);
    if (Year != nullptr) *Year = Y;
    if (Month != nullptr) *Month = M;
    if (Day != nullptr) *Day = D;
  }
  uint32_t OfDay = Time % SecondsPerDay;
  if (Weekday != nullptr) *Weekday = static_cast<int32_t>(Time / SecondsPerDay % 7);
  if (Hour != nullptr) *Hour = static_cast<int32_t>(OfDay / 3600);
  if (Minute != nullptr) *Minute = static_cast<int32_t>(OfDay / 60 % 60);
  if (Second != nullptr) *Second = static_cast<int32_t>(OfDay % 60);
}

Zvm_DateTime Zvm_DateTime_FromUnix(uint32_t UnixTime) { return UnixTime - ZVM_DATETIME_UNIX_EPOCH_OFFSET; }

uint32_t Zvm_DateTime_ToUnix(Zvm_DateTime Time) { return Time + ZVM_DATETIME_UNIX_EPOCH_OFFSET; }

int32_t Zvm_DateTime_IsSummerTime(Zvm_DateTime UtcTime) {
  int32_t Month, Day, Weekday, Hour;
  Zvm_DateTime_Split(UtcTime, nullptr, &Month, &Day, &Weekday, &Hour, nullptr, nullptr);
  if (Month < 3 || Month > 10) return 0;
  if (Month > 3 && Month < 10) return 1;
  // The Sunday on or before today; March and October have 31 days, so their
  // last Sunday falls on the 25th or later.
  int32_t LastSunday = Day - (Weekday + 1) % 7;
  bool BeforeLastSunday = LastSunday < 25;
  bool OnLastSunday = !BeforeLastSunday && LastSunday == Day;
  if (Month == 3) {
    if (BeforeLastSunday) return 0;
    return OnLastSunday ? (Hour > 0 ? 1 : 0) : 1;
  }
  if (BeforeLastSunday) return 1;
  return OnLastSunday ? (Hour == 0 ? 1 : 0) : 0;
}

Zvm_DateTime Zvm_DateTime_AddOffset(Zvm_DateTime Time, int32_t Offset) {
  return Time + static_cast<uint32_t>(Offset);
}

Zvm_DateTime Zvm_DateTime_SubtractOffset(Zvm_DateTime Time, int32_t Offset) {
  return Time - static_cast<uint32_t>(Offset);
}

Zvm_DateTime Zvm_DateTime_UtcToLocal(Zvm_DateTime UtcTime, int32_t Offset) {
  Zvm_DateTime Local = Zvm_DateTime_AddOffset(UtcTime, Offset);
  return Zvm_DateTime_IsSummerTime(UtcTime) ? Local + 3600 : Local;
}

Zvm_DateTime Zvm_DateTime_LocalToUtc(Zvm_DateTime LocalTime, int32_t Offset) {
  Zvm_DateTime Standard = Zvm_DateTime_SubtractOffset(LocalTime, Offset);
  return Zvm_DateTime_IsSummerTime(Standard) ? Standard - 3600 : Standard;
}

int32_t Zvm_DateTime_DayOfYear(Zvm_DateTime Time) {
  int32_t Year, Month, Day;
  SplitDate(Time, &Year, &Month, &Day);
  return DaysBefore(Year, Month) + Day;
}

int32_t Zvm_DateTime_WeekOfYear(Zvm_DateTime Time) {
  int32_t Year, Month, Day;
  SplitDate(Time, &Year, &Month, &Day);
  int32_t Weekday = static_cast<int32_t>(Time / SecondsPerDay % 7);
  // The week's Thursday decides the year the week belongs to.
  int32_t Thursday = DaysBefore(Year, Month) + Day - Weekday + 3;
  if (Thursday < 1) return 53;
  if (Thursday > DaysBefore(Year, 13)) return 1;
  return (Thursday - 1) / 7 + 1;
}

int32_t Zvm_DateTime_IsValidTime(int32_t Hour, int32_t Minute, int32_t Second) {
  return Hour >= 0 && Hour < 24 && Minute >= 0 && Minute < 60 && Second >= 0 && Second <= 59 ? 1 : 0;
}

int32_t Zvm_Calendar_DaysSince2001(int32_t Year, int32_t Month, int32_t Day) {
  return static_cast<int32_t>(DaysSinceWide(Year, Month, Day));
}

int32_t Zvm_Calendar_Weekday(int32_t Days) { return Modulo(Days, 7); }

void Zvm_Calendar_DaysToDate(int32_t Days, int32_t* Year, int32_t* Month, int32_t* Day) {
  // Every year up to 2001 starts at day 0, so the search stays at 2001 and
  // above: a negative day count must not send it down through all the years.
  int32_t Y = Days > 0 ? Days / 365 + EpochYear : EpochYear;
  while (Y > EpochYear && Days < DaysSinceWide(Y, 1, 1)) --Y;
  int32_t M = 1;
  while (M < 12 && DaysSinceWide(Y, M + 1, 1) <= Days) ++M;
  *Year = Y;
  *Month = M;
  *Day = static_cast<int32_t>(int64_t{Days} + 1 - DaysSinceWide(Y, M, 1));
}

int32_t Zvm_Calendar_IsValidDate(int32_t Year, int32_t Month, int32_t Day) {
  if (Year < EpochYear || Month < 1 || Month > 12) return 0;
  return Day >= 1 && Day <= DaysInMonth(Year, Month) ? 1 : 0;
}
