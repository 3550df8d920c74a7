// Value formats: the format callbacks that print a value into the shared text
// line. Every value prints itself through the callback of its descriptor; the
// same callbacks serve the menus, the status screens and the remote
// interface. No callback writes past the line: what does not fit is cut.
//
// A format callback takes (id, value, flags) and appends; the families of
// number formatters, unit-picking formatters and enumerated types are
// generated from data/formats (declared in values/formats_gen.h), the rest is
// here.
#pragma once

#include <cstdint>

#include "values/value_table.h"

struct TextList;

// Format flags (third argument of every format callback).
enum : uint32_t {
  VALUE_FORMAT_NUMBER = 0x04,   // print the number
  VALUE_FORMAT_UNIT = 0x08,     // print the unit suffix
  VALUE_FORMAT_EDITING = 0x10,  // the value is being edited (dates, masks)
};

// What the number formatters print for the no-value marker.
inline constexpr const char* VALUE_FORMAT_NO_VALUE_TEXT = "---";

// The number formatter of the generated family: "---" for the no-value
// marker; else Value / Divisor (truncated) with Decimals decimals when Flags
// ask for the number, then Suffix when they ask for the unit. Returns the
// line's length.
uint32_t Format_AppendNumber(int32_t Value, int32_t Divisor, int32_t Decimals, const char* Suffix, uint32_t Flags);
// The unit-picking formatter: "---" for the no-value marker, "-" below Floor,
// else Imperial when the unit settings byte has Bit set, otherwise Metric.
uint32_t Format_AppendByUnit(ValueId Id, int32_t Value, uint32_t Flags, uint8_t Bit, int32_t Floor,
                             ValueFormatCallback Metric, ValueFormatCallback Imperial);
// The text function of an enumerated type: the member's text in the current
// language and 1, or nothing and 0 for a member outside the list.
uint32_t Format_AppendMemberText(const TextList* List, int32_t Member);

// Short names of sensors 1..78 and relays 1..46 ("S3", "M2-S1", "Anf.1");
// nothing for a number without one. Return the line's length.
uint32_t Format_AppendSensorName(int32_t Number);
uint32_t Format_AppendRelayName(int32_t Number);

// The special formatters.
// Sensor and relay numbers: "-" for 0, nothing for negative numbers, else the
// short name.
uint32_t Format_SensorNr(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_RelaisNr(ValueId Id, int32_t Value, uint32_t Flags);
// A signal output: "-" for 0, "A" .. "D" for 1 .. 4.
uint32_t Format_AusgangNr(ValueId Id, int32_t Value, uint32_t Flags);
// A relay or signal output as one reference (relay | 0x100, output | 0x200;
// a relay also under 0): the relay's short name or the output's letter, "-"
// for 0.
uint32_t Format_AusgangsReferenz(ValueId Id, int32_t Value, uint32_t Flags);
// Actuator record 1..100: its relay's short name, ";" and its output letter
// when it has both, only the letter without relay, "-" without either or for
// a record that does not exist.
uint32_t Format_AktorZuordnung(ValueId Id, int32_t Value, uint32_t Flags);
// A count of days: -1 is "none" in the current language, else the number and
// " d" (by the flags).
uint32_t Format_Tage(ValueId Id, int32_t Value, uint32_t Flags);
// Energy from its two stored parts (low counter in Wh two ids below, high
// counter in 10^9 Wh one id below): kWh, MWh or GWh, or MBTU, MMBTU or
// MMMBTU by EnergySelector, two decimals, grouped.
uint32_t Format_Energie(ValueId Id, int32_t Value, uint32_t Flags);
// Litres read one id below: litres or m³, or US gallons or m³ by FlowSelector.
uint32_t Format_Volumen(ValueId Id, int32_t Value, uint32_t Flags);
// Counter readings: nine digits with leading zeros; the second one with " kWh".
uint32_t Format_Zaehler(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_ZaehlerKwh(ValueId Id, int32_t Value, uint32_t Flags);
// Minutes as a time "h:mm" ("-" for a negative value).
uint32_t Format_Uhrzeit(ValueId Id, int32_t Value, uint32_t Flags);
// Seconds as a time "h:mm:ss".
uint32_t Format_UhrzeitSekunden(ValueId Id, int32_t Value, uint32_t Flags);
// The time left in a heating optional function's phase, in the unit its
// class counts it: minutes ("h:mm") in the disinfection's monitoring and
// disinfection phases (Status_Phase, one id below, 20 and 21), seconds
// ("h:mm:ss") in the others.
uint32_t Format_HeizungWfPhaseTimer(ValueId Id, int32_t Value, uint32_t Flags);
// Seconds of a day, rounded up to minutes, as "h:mm".
uint32_t Format_MinutenDesTages(ValueId Id, int32_t Value, uint32_t Flags);
// Seconds as a duration: "1 d, 1 h" from a whole day on, "-" below 1, else
// "hh:mm" (rounded up to the minute).
uint32_t Format_Dauer(ValueId Id, int32_t Value, uint32_t Flags);
// Seconds as a duration: "hh:mm" below a day, else "1 d, 1 h".
uint32_t Format_DauerTage(ValueId Id, int32_t Value, uint32_t Flags);
// Hours as "1d 2h".
uint32_t Format_TageStunden(ValueId Id, int32_t Value, uint32_t Flags);
// Seconds as a long duration: "-" for 0 (and below), "mm:ss" below an hour,
// else "1d 2h".
uint32_t Format_DauerLang(ValueId Id, int32_t Value, uint32_t Flags);
// Seconds since 2001 as "DD.MM.YYYY"; while edited, the fields not reached
// yet show "??".
uint32_t Format_Datum(ValueId Id, int32_t Value, uint32_t Flags);
// The date of Systemdatum and the time of Systemzeit.
uint32_t Format_SystemdatumUndZeit(ValueId Id, int32_t Value, uint32_t Flags);
// The system scheme number AABBCC as "AA-BB-CC".
uint32_t Format_Schema(ValueId Id, int32_t Value, uint32_t Flags);
// Four digits with leading zeros (operator code, preset number).
uint32_t Format_Vierstellig(ValueId Id, int32_t Value, uint32_t Flags);
// The bytes of a raw text block as UTF-8, up to the first zero byte.
uint32_t Format_Text(ValueId Id, int32_t Value, uint32_t Flags);
// The same, or "-" when the block holds no text (an address the device has not).
uint32_t Format_TextOderStrich(ValueId Id, int32_t Value, uint32_t Flags);
// A mask of the numbers 1..32: "-" for none, runs of three or more as
// "1-3", others separated by ","; while edited the lowest number and "+".
uint32_t Format_Bitmaske(ValueId Id, int32_t Value, uint32_t Flags);
// The function of a sensor or relay (function number in the low byte, the
// instance in the high bits): its text, else the value in hexadecimal; then
// " " and the instance for values above 255.
uint32_t Value_FormatFunktionSensor(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Value_FormatFunktionRelais(ValueId Id, int32_t Value, uint32_t Flags);
// A heat source of a heating demand: group (bits 16..31) 5 a heating
// optional function, 6 a heating circuit, by its type (low byte), then its
// instance (bits 8..15); "-" for 0.
uint32_t Format_AnforderungQuelleName(ValueId Id, int32_t Value, uint32_t Flags);
// The lock of a twin pump: the locked reference actuator, the twin relay or
// both; other values through the range callbacks' text.
uint32_t Format_ZwillingspumpeGesperrt(ValueId Id, int32_t Value, uint32_t Flags);
// A weekly timer of the pool: its number 1..50, "-" for none (0 or any
// other number).
uint32_t Format_SchaltuhrNr(ValueId Id, int32_t Value, uint32_t Flags);
// What an actuator does now: a level "n%" (0 and above), or a state coded
// below 0: "Off" (-1) and "On" (-2) for a relay without speed control, the
// manual modes off, minimum, maximum and on (-3 .. -6); "---" for the
// no-value marker. The state-or-value, status-or-value and value readings
// share the code.
uint32_t Format_RelaisZustandOderWert(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_RelaisStatusOderWert(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_RelaisWert(ValueId Id, int32_t Value, uint32_t Flags);
// The name of a block object, its function id (class in the low byte, number
// in the second): the class's type text, then " " and the number unless 0
// (the only object of its class); "-" for 0 (no object), "???" for a class
// without text. Solar, system and heating optional functions, heating
// circuits, the shared heating relays (demand, pump, valve) and the
// heat-quantity measurements (heat quantity, pulse counter).
uint32_t Format_SolarWfName(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_AnlageWfName(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_HeizungWfName(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_HeizkreisName(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_HeizungRelaisName(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_WmzName(ValueId Id, int32_t Value, uint32_t Flags);
// The room value a heating circuit's room influence follows: lowest (1),
// mean (2) or highest (3).
uint32_t Format_HeizkreisRaumeinflussAbweichung(ValueId Id, int32_t Value, uint32_t Flags);

// The weekly-timer editor: a time of day in minutes ("--:--" when not set),
// a window (start minutes in the low, end minutes in the high half; 0 none),
// a mask of days (bit 0 Monday; runs of three or more days as "Mo-Fr").
uint32_t Format_WsuUhrzeit(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_WsuZeitfenster(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_WsuTageauswahlMaske(ValueId Id, int32_t Value, uint32_t Flags);
