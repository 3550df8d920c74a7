// What the host's command line and window need of the values beyond reading
// and writing them by id: a value's description (type, where it is kept, its
// limits), its text as the controller prints it, a write that is checked as
// the value's editor would check it, the settings a settings file holds, and
// the resistance a temperature sensor shows at a temperature.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Fields of Controller_DescribeValue's record, in order.
enum HostValueField : int32_t {
  HOST_VALUE_EXISTS,       // 1 when the id names a value
  HOST_VALUE_TYPE,         // the ValueType word
  HOST_VALUE_FLAGS,        // the descriptor's flags
  HOST_VALUE_KEPT,         // HOST_KEPT_*
  HOST_VALUE_KIND,         // the presentation kind; 0: none
  HOST_VALUE_MIN,          // the limits that apply now
  HOST_VALUE_MAX,
  HOST_VALUE_STEP,         // the grid, at least 1, from the nominal minimum
  HOST_VALUE_NOMINAL_MIN,
  HOST_VALUE_NOMINAL_MAX,
  HOST_VALUE_BLOCKED,      // above 0: the candidate may not be chosen
  HOST_VALUE_TARGET,       // the id an alias leads to now (the id itself otherwise)
  HOST_VALUE_ACTIVE,       // 1 when its depends-on chain allows it
  HOST_VALUE_FIELDS
};

// Where a value's variable lives.
enum : int32_t {
  HOST_KEPT_NONE = 0,      // no variable: computed, alias, group node
  HOST_KEPT_SETTINGS = 1,  // settings block 1 (exported and imported)
  HOST_KEPT_STORED = 2,    // settings block 2 (kept, not exported)
  HOST_KEPT_VOLATILE = 3,  // lost at the next start
  HOST_KEPT_CARRIED = 4,   // no variable: a number set is carried into other values (a heat
                           // meter's carry value into its totals)
};

// Why a checked write was refused; 0 when it was written.
enum : int32_t {
  HOST_SET_UNKNOWN = -1,
  HOST_SET_COMPUTED = -2,   // computed from other values
  HOST_SET_GROUP = -3,      // a group node of other values
  HOST_SET_BLOCK = -4,      // a byte block: written a word at a time, raw
  HOST_SET_CONSTANT = -5,   // its range holds one value only
  HOST_SET_BELOW = -6,      // below the current minimum
  HOST_SET_ABOVE = -7,      // above the current maximum
  HOST_SET_OFF_STEP = -8,   // between two steps of its grid
  HOST_SET_BLOCKED = -9,    // the value's own rules refuse this candidate
  HOST_SET_WIDTH = -10,     // does not fit the variable's width
  HOST_SET_ALIAS_RAW = -11, // a raw write of a unit alias stores nothing
  HOST_SET_NOT_KEPT = -12,  // written, but the controller's rules changed it at once
  HOST_SET_NO_SCHEME = -13, // a system number that the scheme table does not offer
  HOST_SET_NO_PRESET = -14, // a preset number (Schema) that this device does not have
  HOST_SET_CARRY_RAW = -15, // a raw write of a carry value runs no change routine, so carries nothing
  HOST_SET_FUNCTION_TYPE = -16,  // the Type of a function slot: set by adding the function, not alone
};

// Fills Out[0 .. min(Count, HOST_VALUE_FIELDS) - 1] for the value with the
// candidate; an unknown id gives HOST_VALUE_EXISTS 0 and zeros.
void Controller_DescribeValue(int32_t Id, int32_t Candidate, int32_t* Out, int32_t Count);
// The value's text as its format callback prints it (number and unit) into
// Out, at most Capacity - 1 characters, terminated; the characters written.
int32_t Controller_FormatValue(int32_t Id, int32_t Value, uint16_t* Out, int32_t Capacity);
// Checks Value against the value's type, width, limits, grid and rules (a
// system number also against the scheme table, a preset number against the
// presets of the device) and, when nothing refuses it,
// writes it as the controller's editor does (change routines, unit copies,
// the settings marked for saving). 0; HOST_SET_NOT_KEPT when the value reads
// back otherwise at once (the change routines or the edition changed it);
// else the refusal, and nothing is written. A carry value (HOST_KEPT_CARRIED)
// is not computed for this: its change routine takes the number, and it
// reads 0 again.
int32_t Controller_SetValueChecked(int32_t Id, int32_t Value);
// The value whose text is Text (Length characters; case and runs of blanks do
// not matter), as Controller_FormatValue prints it in the current language
// or in English, or its number alone: the current value when it reads so, else the first on the
// grid of the nominal range. 0 and *Value; HOST_FIND_NONE when no candidate
// reads so; HOST_FIND_TOO_MANY when the range holds more candidates than are
// looked through.
enum : int32_t { HOST_FIND_NONE = -1, HOST_FIND_TOO_MANY = -2 };
inline constexpr int64_t HOST_FIND_LIMIT = 250000;
int32_t Controller_FindValueByText(int32_t Id, const uint16_t* Text, int32_t Length, int32_t* Value);

// The same checks without the write: 0 or the refusal.
int32_t Controller_CheckValue(int32_t Id, int32_t Value);
// 1 once the user interface holds the controller's environment, so that the
// ranges that follow the plant (collector fields, stores, linked sensors)
// describe it; 0 while the start-up still sets the plant up.
int32_t Controller_IsPlantKnown();
// The refusals of a raw write (--set-raw): unknown, computed, group nodes,
// aliases and a value that does not fit the variable. 0 or HOST_SET_*.
int32_t Controller_CheckRawWrite(int32_t Id, int32_t Value);

// A value of a settings file that an import refuses, and why (HOST_SET_*).
struct HostImportRefusal {
  int32_t Id;
  int32_t Value;
  int32_t Reason;
};
// Checks every number of the Length bytes of settings buffers as a checked
// write checks it: against its variable's width and its range (the nominal
// one: the limits that apply now depend on settings the file may change).
// Fills Refused[0 .. Capacity - 1] in the file's order and answers how many
// values are refused; 0 when the file may be imported.
int32_t Controller_CheckImportValues(const uint8_t* Buffer, int32_t Length, HostImportRefusal* Refused,
                                     int32_t Capacity);
// The same checks on the chunk of Length bytes in a transfer state's
// buffer (a settings file read from the card): how many values are refused.
struct RedsState;
int32_t Controller_CountRefusedInChunk(RedsState* State, int32_t Length);
// Keeps a copy of both settings blocks and the user level (Restore false), or
// puts the copy back and marks the blocks changed (Restore true): the host's
// commands change all of their settings or none. Putting back without a copy
// does nothing.
void Controller_KeepSettings(bool Restore);

// What a settings file holds, chunk by chunk.
struct HostSettingsSurvey {
  int32_t Chunks;        // 512-byte chunks, the last one possibly short
  int32_t BadChunk;      // index of the first chunk that is no settings buffer; -1 none
  int32_t Settings;      // distinct settings of block 1 that the import applies
  int32_t Repeated;      // settings found a second time
  int32_t Expected;      // settings of block 1 that a whole export holds
  int32_t ShortBytes;    // bytes of a last chunk shorter than 512; 0 none
  int32_t Skipped;       // settings found that the import leaves as they are
  int32_t Unreadable;    // pairs whose storage key names no value (changed bytes)
};
// Surveys Length bytes of settings buffers without applying anything, by
// the same walk as the import.
void Controller_SurveySettings(const uint8_t* Buffer, int32_t Length, HostSettingsSurvey* Survey);

// The frame's texts and marks as lines: "T X Y W H" or "B X Y W H", a tab,
// then the text or the bitmap's name, and a line end; as many whole lines as
// Capacity - 1 characters hold, terminated. The characters written.
int32_t Controller_ScreenText(uint16_t* Out, int32_t Capacity);

// The resistance in milliohms at which a sensor of Type (1 KTY, 2 Pt500,
// 3 Pt1000) reads TenthDegrees (0.1 degC) through the controller's own curve;
// ZVM_ERROR_RANGE outside the curve's span or for another type.
Zvm_Error Controller_SensorResistance(int32_t Type, int32_t TenthDegrees, int32_t* Milliohm);
