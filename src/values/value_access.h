// Value access: the one road by which values are described, read, written and
// brought into their limits, given a value id or its descriptor. Operations
// with Follow set follow one unit alias to the copy its selector picks.
#pragma once

#include <cstdint>

#include "values/value_info.h"
#include "values/value_table.h"

struct ZccUmgebung;

// The no-value marker: what a computed value reads when its object is missing.
constexpr int32_t VALUE_NO_VALUE = static_cast<int32_t>(0xDEADDEADu);

// Format flags (the bits the access layer itself reads).
enum : uint32_t {
  VALUE_FORMAT_APPEND = 0x01,  // append instead of emptying the line first
};

// The application's hooks: what a value without a describe callback, without
// a variable or without a format callback does, what follows every notifying
// write, and the framework environment whose configured objects (collector
// fields, stores, relay slots) the value callbacks look at.
struct ValueHooks {
  void (*Describe)(ValueId Id, const ValueDescriptor* Descriptor, int32_t Candidate, ValueInfo* Info);
  int32_t (*Get)(ValueId Id, const ValueDescriptor* Descriptor);
  uint32_t (*Format)(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags);
  void (*Set)(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);
  ZccUmgebung* (*Environment)();
};
// Installs the hooks of a higher layer; null restores the hooks that do
// nothing (describe and print nothing, the no-value marker for values without
// a variable).
void Value_InstallHooks(const ValueHooks* Hooks);
// Installs the tables of describe and format callbacks that the descriptors'
// slots index (slot 0 is none; a slot outside a table is none).
void Value_InstallCallbacks(const ValueDescribeCallback* Describe, uint32_t DescribeCount,
                            const ValueFormatCallback* Format, uint32_t FormatCount);
// The callback a descriptor's slot names, or null.
ValueDescribeCallback Value_GetDescribeCallback(const ValueDescriptor* Descriptor);
ValueFormatCallback Value_GetFormatCallback(const ValueDescriptor* Descriptor);
// The environment of the installed hooks (null when there is none).
ZccUmgebung* Value_GetEnvironment();

// Descriptor forms (the descriptor may be null).
void Value_GetInfo(ValueId Id, const ValueDescriptor* Descriptor, int32_t Candidate, ValueInfo* Info,
                   uint32_t Follow);
void Value_GetInfoReset(ValueId Id, const ValueDescriptor* Descriptor, int32_t Candidate, ValueInfo* Info,
                        uint32_t Follow);
int32_t Value_Get(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Follow);
void Value_SetRaw(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);
void Value_Set(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);
// Prints Value through the value's format callback into the shared text
// line, which is emptied first unless Flags has VALUE_FORMAT_APPEND; the
// callback's result is returned.
uint32_t Value_Format(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags, uint32_t Follow);

// By-id forms: the descriptor is looked up and one alias is followed.
void Value_DescribeById(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Value_GetInfoById(ValueId Id, int32_t Candidate, ValueInfo* Info);
int32_t Value_GetById(ValueId Id);
// 1 while the value is set: a number while it is nonzero, a text (a byte
// block) while its first character is not the terminator. One alias is
// followed.
uint32_t Value_IsSetById(ValueId Id);
// Writes the variable only; an alias is not followed, so it stores nothing.
void Value_SetRawById(ValueId Id, int32_t Value);
void Value_SetById(ValueId Id, int32_t Value);
uint32_t Value_FormatById(ValueId Id, int32_t Value, uint32_t Flags);

// 1 when the value is available: its depends-on value is nonzero (and, with
// Chain set, so is every value further along the chain).
uint32_t Value_IsActiveById(ValueId Id, uint32_t Chain);

// The value on the step grid nearest to X. Mode 1 also brings it into the
// current limits and passes over blocked candidates; when no candidate
// within the limits may be chosen (crossed bounds, every candidate blocked)
// the nearest grid value is returned as mode 0 gives it.
int32_t Value_RoundToStep(ValueId Id, double X, uint32_t Mode);
// The search of Value_RoundToStep mode 1: 1 with the value in *Result, or 0
// (and *Result untouched) when no candidate within the limits may be chosen.
int32_t Value_SearchStep(ValueId Id, double X, int32_t* Result);
// Brings the stored value into its current limits (nothing when the limits
// cross); Value_ClampById with Snap also puts it onto the step grid.
void Value_LimitById(ValueId Id);
void Value_ClampById(ValueId Id, uint32_t Snap);

