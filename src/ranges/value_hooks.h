// The application's value hooks: what a value without a variable reads, what
// else happens when a value is set, what a value without a format callback
// prints; and the hand-written value callbacks the value table names.
#pragma once

#include <cstdint>

#include "values/value_access.h"
#include "values/value_info.h"
#include "values/value_table.h"

struct ZccUmgebung;

// Kinds the hooks compute with (the full table lives with the range data).
enum : uint16_t {
  VALUE_KIND_ACTOR_FUNCTION = 5,
  VALUE_KIND_ACTOR_REQUEST = 7,
  VALUE_KIND_ACTOR_STATE_OR_VALUE = 9,
  VALUE_KIND_ACTOR_SHORT = 10,
  VALUE_KIND_ACTOR_STATE = 11,
  VALUE_KIND_ACTOR_STATE_OR_VALUE_2 = 12,
  VALUE_KIND_OUTPUT_NUMBER = 35,
  VALUE_KIND_YES_NO = 39,
  VALUE_KIND_HEAT_DISPLAY = 42,
  VALUE_KIND_VOLUME = 43,
  VALUE_KIND_TEMPERATURE_DIFFERENCE = 127,
  VALUE_KIND_PLAIN_NUMBER = 136,
  VALUE_KIND_POWER = 137,
  VALUE_KIND_PRESSURE = 138,
  VALUE_KIND_REQUEST_NUMBER = 149,
  VALUE_KIND_RELAY_NUMBER = 151,
  VALUE_KIND_OUTPUT_REFERENCE_VALUE = 153,
  VALUE_KIND_PRESSURE_READING = 163,
  VALUE_KIND_FLOW_TOTAL_READING = 166,
  VALUE_KIND_FLOW_OR_NONE_READING = 167,
  VALUE_KIND_SWITCH_OR_NONE_READING = 168,
  VALUE_KIND_IRRADIATION_READING = 172,
  VALUE_KIND_SENSOR_FUNCTION = 176,
  VALUE_KIND_HUMIDITY_READING = 186,
  VALUE_KIND_HUMIDITY_TEMPERATURE_READING = 187,
  VALUE_KIND_SENSOR_NUMBER = 188,
  VALUE_KIND_TEMPERATURE_READING = 189,
  VALUE_KIND_SWITCH_READING = 193,
  VALUE_KIND_FLOW_READING = 199,
  VALUE_KIND_TEMPERATURE = 253,
  VALUE_KIND_VOLUME_DISPLAY = 255,
  VALUE_KIND_HEAT_CARRY = 278,
  VALUE_KIND_HEAT_QUANTITY = 282,
  VALUE_KIND_HEAT_VOLUME = 286,
  VALUE_KIND_PULSE_CARRY = 288,
};

// The getter of values without a variable (computed values and ids without a
// descriptor): by the value's kind, from the objects it refers to; the
// no-value marker when the object is missing, and while a settings write
// lock is held for the kinds that read object records.
int32_t Value_GetComputed(ValueId Id, const ValueDescriptor* Descriptor);

// A computed value that takes a number only to hand it to its change
// routine: the heat meters' carry values, a pulse-counter reading or an
// energy total in kWh that a set carries into the meter's totals. It holds
// nothing and reads 0.
bool Value_IsCarryValue(ValueId Id, const ValueDescriptor* Descriptor);

// The part of the set hook that serves unit aliases (both copies, the other
// one converted and rounded onto its step grid) and the group nodes of heat
// quantities and volumes. The environment names the framework's slots.
void Value_SetUnitVariants(ZccUmgebung* Environment, ValueId Id, const ValueDescriptor* Descriptor,
                           int32_t Value);

// The controller's hook after a write: the unit copies of an alias and the
// group-node actions (Value_SetUnitVariants), the menu language for
// Language, then the change report.
void Value_DefaultSetHook(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);

// The controller's value hooks: describe nothing, read Value_GetComputed,
// format through Value_FormatDefault, after a write Value_DefaultSetHook, and
// the application's environment. The application installs them at start-up.
extern const ValueHooks Value_ControllerHooks;

// The default format hook: describes the value and prints nothing.
uint32_t Value_FormatDefault(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags);

// On-change routines that describe callbacks install.
// EinheitenSelector: bit 0 of the new value becomes the temperature, flow,
// pressure and energy selectors; the power selector is cleared.
void Value_OnChangeEinheitenSelector(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                     uint32_t NewValue);
// Heizung_Wf#_ThDesinfektion_OAbbruch: switched on, the abort duration (the
// next id) is brought into its limits.
void Value_OnChangeThDesinfektionAbbruch(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                         uint32_t NewValue);
// Netzwerk_UpdateAktion: nothing to do.
void Netzwerk_UpdateAktion(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                           uint32_t NewValue);

// Hand-written describe callbacks.
// The heating circuits of the screed drying: a bit mask (kind 128) whose
// offered bits are the circuits in use (bit n - 1 for circuit n).
void Wertebereich_Estrichtrocknung_HeizkreisMaske(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeRelaisNr(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeAnforderungNr(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeAusgangNr(ValueId Id, int32_t Candidate, ValueInfo* Info);
// The manual modes of relays and signal outputs: speed-controlled modes
// (1 and 3) are blocked where the slot does not allow speed control.
void ValueInfo_DescribeRelaisHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeAusgangHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
// The manual modes of the heating's request, pump and valve relays: 0..3.
void ValueInfo_DescribeRelaisAnforderungHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeRelaisPumpeHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeRelaisVentilHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Dates in seconds since 2001 (Systemdatum, ChartLocalTime): up to
// ZVM_DATETIME_LAST, 01.01.2052 23:59:59.
void ValueInfo_DescribeSystemdatum(ValueId Id, int32_t Candidate, ValueInfo* Info);

// The empty format: prints nothing (also what a value prints whose format
// callback does not exist yet).
uint32_t Format_Leer(ValueId Id, int32_t Value, uint32_t Flags);
