// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>

#include "values/value_table.h"

// cycle_flags.h
void Controller_ResetCycleFlagsForTest();

// edition.h
// Test support: back to undetected.
void Edition_ResetForTest();

// settings.h
void Settings_ResetForTest();

// text_line.h
// Test support: empty line, capacity 32, language 0, editor field -1.
void Text_ResetForTest();

// value_access.h
// Test support: a describe callback that takes the place of the table's for
// one id (a handful at once; null removes it); Value_ResetForTest forgets
// them and brings back the hooks that do nothing.
void Value_SetDescribeForTest(ValueId Id, ValueDescribeCallback Describe);

// value_access.h
void Value_ResetForTest();
