// Date and time as seconds since 2001-01-01 00:00:00 (a Monday), the EU
// summer-time rule, and a day-based calendar (days since 2001-01-01).
#pragma once

#include <cstdint>

using Zvm_DateTime = uint32_t;

constexpr uint32_t ZVM_DATETIME_UNIX_EPOCH_OFFSET = 978307200u;
// The last local time the controller's dates take (Systemdatum and the other
// date values end there): 01.01.2052 23:59:59.
constexpr Zvm_DateTime ZVM_DATETIME_LAST = 1609459199u;

int32_t Zvm_Calendar_IsLeapYear(int32_t Year);

// Sums the fields without validating them (unsigned 32-bit); a month outside
// 1..13 adds nothing, 13 adds the whole year.
Zvm_DateTime Zvm_DateTime_Compose(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute,
                                  int32_t Second);
// Every out-parameter may be null. Weekday 0 = Monday .. 6 = Sunday.
void Zvm_DateTime_Split(Zvm_DateTime Time, int32_t* Year, int32_t* Month, int32_t* Day, int32_t* Weekday,
                        int32_t* Hour, int32_t* Minute, int32_t* Second);
Zvm_DateTime Zvm_DateTime_FromUnix(uint32_t UnixTime);
uint32_t Zvm_DateTime_ToUnix(Zvm_DateTime Time);
// 1 while EU summer time is in force: from 01:00 UTC on the last Sunday of
// March to 01:00 UTC on the last Sunday of October.
int32_t Zvm_DateTime_IsSummerTime(Zvm_DateTime UtcTime);
Zvm_DateTime Zvm_DateTime_AddOffset(Zvm_DateTime Time, int32_t Offset);
Zvm_DateTime Zvm_DateTime_SubtractOffset(Zvm_DateTime Time, int32_t Offset);
// Offset is the standard-time offset from UTC in seconds; summer time adds an hour.
Zvm_DateTime Zvm_DateTime_UtcToLocal(Zvm_DateTime UtcTime, int32_t Offset);
// A local time of the repeated hour in autumn is taken as standard time.
Zvm_DateTime Zvm_DateTime_LocalToUtc(Zvm_DateTime LocalTime, int32_t Offset);
int32_t Zvm_DateTime_DayOfYear(Zvm_DateTime Time);
// Weeks start on Monday; week 1 is the week holding the year's first
// Thursday. Early-January days before it give 53; late-December days in the
// next year's week 1 give 1.
int32_t Zvm_DateTime_WeekOfYear(Zvm_DateTime Time);
int32_t Zvm_DateTime_IsValidTime(int32_t Hour, int32_t Minute, int32_t Second);

int32_t Zvm_Calendar_DaysSince2001(int32_t Year, int32_t Month, int32_t Day);
int32_t Zvm_Calendar_Weekday(int32_t Days);
void Zvm_Calendar_DaysToDate(int32_t Days, int32_t* Year, int32_t* Month, int32_t* Day);
int32_t Zvm_Calendar_IsValidDate(int32_t Year, int32_t Month, int32_t Day);
