// Value range callbacks: every value's describe callback fills its ValueInfo
// in three blocks, always in this order:
//   1. the kind block: Kind, the kind's range (static), no wrap, no carry-free
//      stage, the kind's step, the increment of the asked stage, and the unit
//      selector of the unit-alias kinds; or, for a wrapper, a hand-written
//      callback in its place;
//   2. the value block: only what the value needs, each overriding the kind
//      block: quantity key, step and stage increments, static limits (the
//      maximum possibly twice, the later one winning), wrap, carry-free
//      stages, label, change routine;
//   3. the bound block, skipped with VALUE_INFO_STATIC_ONLY: each bound whose
//      sibling is available raises the minimum, lowers the maximum or blocks
//      the candidate, taking the sibling's variable plus an offset and
//      recording the sibling as the source. Bounds only narrow and never look
//      at the other limit, so they may cross;
//   4. a hand-written narrowing routine, for limits that come from the
//      configured objects rather than from one sibling.
// The callbacks are generated from data/ranges; this is the routine that
// runs a generated description, and the kind table it starts from.
#pragma once

#include <cstdint>

#include "values/quantity_keys.h"
#include "values/value_info.h"
#include "values/value_table.h"

// Kinds are numbered 1..RANGE_KIND_LAST.
constexpr uint16_t RANGE_KIND_LAST = 299;

// One kind of the kind table.
struct RangeKind {
  int32_t Min;
  int32_t Max;
  int32_t Step;
  uint16_t UnitSelectorId;  // for the unit-alias kinds, else 0
  // Increments by stage; null: Step at stage 0 and no further stage.
  const int32_t* StageIncrements;
  uint8_t StageCount;
  uint8_t Defined;  // 0: no such kind
};

// What a bound does with its sibling's current setting (plus the offset).
enum : uint8_t {
  RANGE_BOUND_RAISE_MIN = 1,
  RANGE_BOUND_LOWER_MAX = 2,
  RANGE_BOUND_BLOCK_EQUAL = 3,  // the candidate may not equal the sibling
};

struct RangeBound {
  uint8_t Action;
  ValueId Sibling;
  int32_t Offset;
  ValueId Condition;  // a switch of the same instance that must be on; 0 none
};

// What the value block sets.
enum : uint16_t {
  RANGE_SET_QUANTITY = 0x0001,
  RANGE_SET_STEP = 0x0002,
  RANGE_SET_INCREMENTS = 0x0004,
  RANGE_SET_MIN = 0x0008,
  RANGE_SET_MAX = 0x0010,
  RANGE_SET_MAX_AGAIN = 0x0020,
  RANGE_SET_WRAP = 0x0040,
  RANGE_SET_CARRY_FREE = 0x0080,
  RANGE_SET_LABEL = 0x0100,
  RANGE_SET_ON_CHANGE = 0x0200,
};

struct RangeDescription {
  // The kind block: Kind 0 runs none (the value block alone describes).
  uint16_t Kind{};
  // A wrapper's hand-written callback, run in place of the kind block.
  ValueDescribeCallback Base{};
  // The value block.
  uint16_t Sets{};
  uint32_t QuantityKey{};
  int32_t Step{};
  const int32_t* StageIncrements{};  // with RANGE_SET_INCREMENTS; else Step at stage 0
  uint8_t StageCount{};
  int32_t Min{};
  int32_t Max{};
  int32_t MaxAgain{};
  uint32_t CarryFreeStages{};  // bit n: stage n does not carry into stage n - 1
  const SprachText* Label{};
  ValueChangeRoutine OnChange{};
  // The bound block.
  const RangeBound* Bounds{};
  uint8_t BoundCount{};
  // Run last, with the same arguments; it skips its own narrowing when the
  // asker wants the static description.
  ValueDescribeCallback After{};
};

// Runs the three blocks of a description.
void Range_Describe(const RangeDescription* Description, ValueId Id, int32_t Candidate, ValueInfo* Info);
// The kind block of one kind (nothing for a kind that does not exist).
void Range_DescribeKind(uint16_t Kind, ValueInfo* Info);
// The kind table entry (Defined 0 for a kind that does not exist).
const RangeKind& Range_GetKind(uint16_t Kind);

// One key press of the numeric editor on Value at Level (Direction +1 or -1):
// the candidate moves by the level's increment (within the coarser position
// where the level does not carry), is brought back into the limits by
// wrapping (by the whole cycle: the range and one step, so that a value
// stays on its grid) or by whole increments, and passes over blocked
// candidates in the same direction. The value stays as it is when the level does not exist,
// when the limits cross, and when the only candidates left are blocked ones
// at a limit (the search would turn back onto them for ever).
int32_t Range_Step(ValueId Id, int32_t Value, int32_t Level, int32_t Direction);

// Whether Value, outside the static range that Info describes for the
// setting Id (a description with VALUE_INFO_STATIC_ONLY), is still a form
// that the controller's own set-up stores there. A range is what the editors
// offer a user, not all that a setting holds: creating a function writes its
// instance number (a number the editors do not step, its range one point)
// and function ids with the instance in the high byte; a heat demand gives
// the signal output it drives the minimum speed 1; presets name the bus's
// remote sensor, the last sensor slot, which no editor offers. What writes a
// whole configuration back (the bus, a settings import) accepts these.
bool Range_IsSetUpForm(ValueId Id, const ValueInfo& Info, int32_t Value);

// A sibling's current setting as a bound reads it: its variable by its own
// width and signedness (a bit as 0 or 1), never through a unit alias.
int32_t Range_ReadSibling(ValueId Sibling);
// Sibling plus offset, saturated to the 32-bit range.
int32_t Range_AddOffset(int32_t Value, int32_t Offset);

// Generated default ranges that hand-written callbacks start from.
void Wertebereich_RelaisHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_AusgangHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_RelaisAnforderungHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_RelaisPumpeHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_RelaisVentilHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_HeizkreisOSchornsteinfeger(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_HeizkreisBetriebsart(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_SensorTyp(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_SensorAnalogTyp(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_SensorQuindavelTyp(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_SensorDigitalTyp(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_SensorDigitalFlowRange(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_BereitschaftTKolMax_C(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_BereitschaftTKolMax_F(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_KollektorkuehlungTKolMax_C(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_KollektorkuehlungTKolMax_F(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_KollektorTnot_C(ValueId Id, int32_t Candidate, ValueInfo* Info);
void Wertebereich_KollektorTnot_F(ValueId Id, int32_t Candidate, ValueInfo* Info);
