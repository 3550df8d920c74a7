// The pool of fifty weekly timers shared by every function that switches by
// time of day.
#pragma once

#include <cstdint>

#include "values/value_table.h"

constexpr int32_t WSU_TIMER_COUNT = 50;
constexpr uint32_t WSU_RECORD_SIZE = 88;

// Takes the free timer with the lowest number for the value Owner (the
// owner's timer-number value): cleared, in use, age 0, and for the timers of
// heating circuits and their room thermostats set up with the default day
// programme on every day; its record is reported changed. The timer number,
// or -1 when every timer is in use.
int32_t Wsu_AllocateSchaltuhr(ValueId Owner);
