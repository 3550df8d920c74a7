// The value info record: what a value's describe callback says about it at
// this moment (kind, current and nominal limits, step, edit increments,
// the sibling values that narrowed the limits, the routine to run after a
// change), and the four setters every describe callback uses.
#pragma once

#include <cstdint>

#include "values/value_table.h"

struct SprachText;

// Called after a notified write: (id, descriptor, old value, new value).
using ValueChangeRoutine = void (*)(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                    uint32_t NewValue);

// Bits of ValueInfo::Flags (set by the asker).
enum : uint32_t {
  // The static description only: no limits taken from sibling values.
  VALUE_INFO_STATIC_ONLY = 0x0001,
};

struct ValueInfo {
  // Input: the editor's position, 0 the first (coarsest); -1 while the
  // editor waits for its first key or its confirmation.
  int32_t Stage;
  // Input: VALUE_INFO_STATIC_ONLY.
  uint32_t Flags;
  // The presentation kind, 1..299; 0 when no callback described the value.
  uint16_t Kind;
  // The limits that apply now (after sibling bounds); they may cross.
  int32_t Min;
  int32_t Max;
  // The amount one key press moves the value at Stage; 0: no such stage.
  int32_t StageIncrement;
  // The grid of the value, starting at NominalMin; below 1 counts as 1.
  int32_t Step;
  // The static limits, before sibling bounds.
  int32_t NominalMin;
  int32_t NominalMax;
  // The sibling values that raised Min and lowered Max (0: none), each with
  // a word the caller stored beside it.
  uint16_t MinSourceId;
  uint16_t MaxSourceId;
  uint32_t MinSourceExtra;
  uint32_t MaxSourceExtra;
  // A per-language title the editor shows instead of the menu line's text.
  const SprachText* LabelText;
  // 1: stepping past Max continues at Min and below Min at Max.
  uint32_t WrapAround;
  // Set above 0 when the candidate handed to the callback may not be chosen.
  int32_t CandidateBlocked;
  // The unit selector that picks the copy of a unit alias (78..82; 0 none).
  uint16_t UnitSelectorId;
  // 1: stepping at Stage stays within one increment of the coarser stage
  // (Stage - 1) instead of carrying into it.
  uint32_t HasNextStage;
  uint32_t Reserved[4];
  // The value that must be nonzero for this one to be available (0: none).
  uint16_t DependsOnId;
  // The physical quantity (QuantityKey_*); 0 none.
  uint32_t QuantityKey;
  // Run by Value_Set after the new value is stored (notified values only).
  ValueChangeRoutine OnChange;
  // For a value that takes a few numbers scattered over a wide range: the
  // smallest number above After that it takes; a number not above After
  // when there is none (null: the candidates are asked one by one).
  int32_t (*NextCandidate)(int32_t After);
};

// Min := NominalMin := V; the minimum's source is cleared.
void ValueInfo_SetMin(ValueInfo* Info, int32_t V);
// Max := NominalMax := V; the maximum's source is cleared.
void ValueInfo_SetMax(ValueInfo* Info, int32_t V);
// Raises Min to V, recording the source, when V lies above Min; the nominal
// minimum stays.
void ValueInfo_RaiseMin(ValueInfo* Info, int32_t V, ValueId SourceId, uint32_t Extra);
// Lowers Max to V, recording the source, when V lies below Max; the nominal
// maximum stays.
void ValueInfo_LowerMax(ValueInfo* Info, int32_t V, ValueId SourceId, uint32_t Extra);

// Clears the whole record.
void ValueInfo_Clear(ValueInfo* Info);
// Clears the record except Stage.
void ValueInfo_ClearKeepStage(ValueInfo* Info);
