// Visibility conditions of menu lines: the condition id of an item decides
// whether its line is shown and, for the layout conditions, how it is drawn.
// The conditions are generated from data/conditions (tools/gen_menus.py):
// one record per simple condition, and per composite the list of its
// simple members, which combine by AND.
#pragma once

#include <cstdint>

#include "ui/menu/menu_model.h"

// The tests of the simple conditions (the record's Test field).
enum : uint8_t {
  CONDITION_NONE = 0,  // a composite: its members are in the member table
  CONDITION_PRESENT = 1,
  CONDITION_ABSENT = 2,
  CONDITION_BIT_SET = 3,
  CONDITION_BIT_CLEAR = 4,
  CONDITION_EQUALS = 5,
  CONDITION_DIFFERS = 6,
  CONDITION_ONE_OF = 7,  // Constant is a mask of the allowed numbers 0..31
  CONDITION_COUNTER = 8,
  CONDITION_MENU_LINK = 9,
  CONDITION_MENU_LINK_NONZERO = 10,
  CONDITION_ABOVE = 11,
  CONDITION_BELOW = 12,
  CONDITION_NEVER = 13,
  CONDITION_USER_LEVEL = 14,
  CONDITION_MESSAGES = 15,
  CONDITION_SCHEME_SOLAR = 16,
  CONDITION_SCHEME_MULTISTORE = 17,
  CONDITION_BOTH = 18,
  CONDITION_MASK_BIT = 19,
  CONDITION_APPLICATION = 20,
  CONDITION_DAY_CHOICE = 21,  // hidden while the entry's name is negative; a yes/no line
  CONDITION_SENSOR_CAPABILITY = 22,  // Constant: slot << 16 | capability mask
  CONDITION_EDITION = 23,  // shown while the heating-circuit-controller flag is Constant (1 set, 0 clear)
  CONDITION_EITHER = 24,   // shown while the value or the second value is nonzero
  CONDITION_ROOM_TEMPERATURE_NEEDED = 25,  // Value: the thermostat's type bit, SecondValue: its first sensor
  CONDITION_SENSOR_OF_SETTING = 26,  // the sensor the value names has a capability of the Constant mask
  CONDITION_DEMAND_RELAY = 27,  // the actuator the value names drives relay 41 or 42
  CONDITION_PUMP_STATE = 28,  // Value: is a pump, SecondValue: on; Constant 1 shows it on, 0 off
  CONDITION_STORE_MAXIMUM = 29,  // Value: the store's name, SecondValue: the mask, Constant: the bit
  CONDITION_RELAY_OR_OUTPUT = 30,  // Value/SecondValue: the switches; Constant: their numbers' ids (hi, lo)
  CONDITION_STATUS_LINK_GROUP = 31,  // Constant: the group (0 solar, 1 system, 2 heating, 3 heat quantity)
  // The user's functions (Constant: the block group, 2 solar, 3 system, 5
  // heating optional functions, 6 heating circuits, 7 measurements): a slot
  // is free; the function whose id the item's second value holds is still
  // new, or is there and confirmed.
  CONDITION_FREE_SLOT = 57,
  CONDITION_FUNCTION_NEW = 58,
  CONDITION_FUNCTION_EXISTING = 59,
  CONDITION_SOLID_FUEL_BOILER = 60,  // a system optional function runs a solid-fuel boiler
  CONDITION_OTHER_TIMER_GROUP = 61,  // a weekly-timer group other than the one being edited
  CONDITION_EITHER_EQUALS = 62,      // the value or the second value equals the Constant
  CONDITION_LATCHED = 70,            // shown while the value is set and the second value is clear
  // The availability on the selection pages (Constant: the relay, output,
  // sensor or device the line stands for), against the selection context.
  CONDITION_RELAY_CHOICE = 48,
  CONDITION_RELAY_GROUP_CHOICE = 49,
  CONDITION_OUTPUT_CHOICE = 50,
  CONDITION_SENSOR_CHOICE = 51,
  CONDITION_SENSOR_GROUP_CHOICE = 52,
  CONDITION_SENSOR_GROUP_PRESENT = 53,
  CONDITION_SENSOR_CONFIGURABLE = 54,
  CONDITION_SENSOR_GROUP_CONFIGURABLE = 55,
  CONDITION_CONFIGURATION_OFFERED = 56,
  // Layout conditions: they never hide a line.
  CONDITION_NOP = 32,
  CONDITION_SUBHEADER = 33,
  CONDITION_CHEVRON = 34,
  CONDITION_CHEVRON_IF_JUMP = 35,
  CONDITION_LEVEL1 = 36,
  CONDITION_INDENTED1 = 37,
  CONDITION_INDENTED2 = 38,
  CONDITION_COLLAPSED1 = 39,
  CONDITION_COLLAPSIBLE0 = 40,
  CONDITION_PROGRESS_BAR = 41,
  CONDITION_DISABLE_BY_LEVEL = 42,
  CONDITION_STATUS_LINK_SELECTABLE = 43,
  CONDITION_COLLECTOR_EMERGENCY = 44,
};

struct ConditionRecord {
  uint8_t Test;
  uint16_t ValueId;
  uint16_t SecondValueId;
  int32_t Constant;
};

constexpr uint16_t CONDITION_ID_BASE = 0x8000;

// The generated tables: one record and one composite index per condition
// (index 0: no members), and the member lists, each closed by a 0.
extern const uint32_t Conditions_Count;
extern const ConditionRecord Conditions_Records[];
extern const uint16_t Conditions_CompositeIndex[];
extern const uint32_t Conditions_MemberCount;
extern const uint16_t Conditions_Members[];

// Questions that only the application can answer (a free slot for a new
// optional function, a status category with entries); the number is the
// condition's constant. Until one is installed every answer is yes.
using ConditionApplicationQuery = uint32_t (*)(int32_t Question);
void Bedingung_InstallApplicationQuery(ConditionApplicationQuery Query);
// The current user level 0..4; until one is installed the level is 0.
using ConditionUserLevelSource = uint8_t (*)();
void Bedingung_InstallUserLevelSource(ConditionUserLevelSource Source);
// The level the conditions go by.
uint32_t Bedingung_GetBenutzerstufe();
// The capabilities a flow-sensor setting's condition asks about.
constexpr int32_t SENSOR_CAPABILITY_FLOW = 4;
constexpr int32_t SENSOR_CAPABILITY_SWITCH = 32;

// What the relay, output and sensor selection pages offer: their page sets
// the context when it is prepared, and the availability conditions of their
// lines test against it. Relays: the current relay, a device restriction (0
// any) and the kind (0 any real relay, 1 the demand relays 41/42, 2..4 the
// virtual pairs, 5 any relay of the device); outputs: the current output and
// the mode; sensors: the capability mask asked for and the mode (1: only the
// flow inputs 11 and 16..19; 2: the outdoor sensor 78 too).
struct ConditionSelection {
  int32_t Relay;
  uint8_t RelayDevice;
  int32_t RelayKind;
  int32_t Output;
  int32_t OutputMode;
  uint16_t SensorMask;
  int32_t SensorMode;
};
void Bedingung_SetzeAuswahl(const ConditionSelection& Selection);

// The engine's evaluator (Menu_InstallConditionEvaluator): evaluates the
// item's condition for the line after the engine's value-id test; 0.
uint32_t Bedingung_PruefeMenuZeile(const MenuItem* Item, MenuLine* Line);
// One condition id for the line, then the user-level override (level 4
// shows every line); 0.
uint32_t Bedingung_PruefeZeile(const MenuItem* Item, uint16_t ConditionId, MenuLine* Line);
// The application's menu-line routine: the condition (a composite's members
// one by one while it hides nothing), then the line kind of the item's value
// (a yes/no value a check line, a progress value a bar); 0.
uint32_t Value_PrepareMenuLine(const MenuItem* Item, uint16_t ConditionId, MenuLine* Line);
// The test of one simple condition: 1 when the id has a test, 0 for value
// ids, composites and ids beyond the table.
uint32_t Bedingung_PruefeSichtbarkeit(const MenuItem* Item, uint16_t ConditionId, MenuLine* Line);
// Whether the condition is Wanted or a composite with Wanted among its members.
bool Bedingung_EnthaeltBedingung(uint16_t ConditionId, uint16_t Wanted);
