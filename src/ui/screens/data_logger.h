// The daily log's columns: the visible lines of a menu page, each titled by
// its label (and the text of its label value) in the current language, with
// the text of its value in each record.
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct ZfuState;

// One record of the page's lines when a new interval has begun (Interval
// above 0, MenuId a page of the table).
Zvm_Error Zfu_Rms4_LogData(ZfuState* State, int32_t Interval, int32_t MenuId);
// The data logger's page (the memory-card task's log).
Zvm_Error Anzeige_LogDataLogger(ZfuState* State, int32_t Interval);
