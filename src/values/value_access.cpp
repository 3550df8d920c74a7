/*
 * Reads, writes, describes and prints values by id, going from an id to its descriptor and from
 * there to a stored variable, a callback table or the installed hooks. Most operations first swap
 * a unit alias for its selected copy, so what follows sees the copy's id and descriptor. Limiting
 * and step search are built on top: they ask for a value's description with a candidate and act on
 * the limits and the blocked mark in it. The hooks, callback tables and test overrides are plain
 * shared state without a lock, so they have to be installed before values are used.
 */
#include "values/value_access.h"

#include <cmath>
#include <cstdint>

#include "values/value_store.h"
#include "values/text_line.h"
#include "values/test_support.h"

namespace {

void DescribeNothing(ValueId, const ValueDescriptor*, int32_t, ValueInfo*) {}
int32_t GetNothing(ValueId, const ValueDescriptor*) { return VALUE_NO_VALUE; }
uint32_t FormatNothing(ValueId, const ValueDescriptor*, int32_t, uint32_t) { return 0; }
void SetNothingElse(ValueId, const ValueDescriptor*, int32_t) {}
ZccUmgebung* NoEnvironment() { return nullptr; }

// Until the application installs its hooks, values without a variable read
// the no-value marker and nothing is described or printed.
const ValueHooks NoHooks = {DescribeNothing, GetNothing, FormatNothing, SetNothingElse, NoEnvironment};
// Never null, so callers go through it unchecked. Of its members only Environment is tested for
// null; an installed record has to fill in the others.
const ValueHooks* Hooks = &NoHooks;

// Only the pointers are kept, so the installed arrays must stay valid as long as they are in use.
struct CallbackTables {
  const ValueDescribeCallback* Describe;
  uint32_t DescribeCount;
  const ValueFormatCallback* Format;
  uint32_t FormatCount;
};
CallbackTables Callbacks{};

struct DescribeOverride {
  ValueId Id;
  ValueDescribeCallback Describe;
};
constexpr int OverrideSlots = 16;
DescribeOverride Overrides[OverrideSlots];
int OverrideCount = 0;

ValueDescribeCallback FindOverride(ValueId Id) {
  for (int i = 0; i < OverrideCount; ++i) {
    if (Overrides[i].Id == Id) return Overrides[i].Describe;
  }
  return nullptr;
}

// One unit alias is followed: the id of the copy its selector picks, and
// that copy's descriptor (null when the copy does not exist).
void FollowAlias(ValueId* Id, const ValueDescriptor** Descriptor) {
  const ValueDescriptor* D = *Descriptor;
  if (D == nullptr || D->Type != VALUE_TYPE_ALIAS || D->Target.Alias() == nullptr) return;
  *Id = D->Target.Alias()(*Id);
  *Descriptor = Value_FindDescriptor(*Id);
}

// For example, 3000000000 becomes 2147483647.
int32_t Saturate(int64_t V) {
  if (V > INT32_MAX) return INT32_MAX;
  if (V < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(V);
}

// Truncates toward zero; far beyond the 32-bit range every result
// saturates anyway, so the conversion is kept defined for any input.
int64_t Truncate(double V) {
  // Converting a double outside the 64-bit range is undefined in C++, so larger magnitudes stop at
  // 2^32, which still lies beyond every 32-bit result.
  constexpr double Limit = 4294967296.0;
  if (std::isnan(V)) return 0;
  if (V > Limit) return static_cast<int64_t>(Limit);
  if (V < -Limit) return -static_cast<int64_t>(Limit);
  return static_cast<int64_t>(V);
}

// The grid point nearest to X: NominalMin + n * Step, n = (X - NominalMin) /
// Step + 0.5 truncated; a step below 1 counts as 1.
struct GridPoint {
  int64_t Step;
  int64_t Value;
  bool RoundedDown;
};

// With NominalMin 10 and Step 5, X = 17 gives Q = 1.4 and N = 1: the point is 15, rounded down. X
// = 18 gives Q = 1.6 and N = 2: the point is 20, rounded up. SearchFrom uses RoundedDown to walk
// first toward the side on which X lies.
GridPoint NearestOnGrid(const ValueInfo& Info, double X) {
  int64_t Step = Info.Step < 1 ? 1 : Info.Step;
  double Q = (X - Info.NominalMin) / static_cast<double>(Step);
  int64_t N = Truncate(Q + 0.5);
  double Value = Info.NominalMin + static_cast<double>(Step) * static_cast<double>(N);
  return {Step, Truncate(Value), Truncate(Q) == N};
}

// A description with Stage 0 for the candidate: the record is cleared.
void DescribeAtFirstStage(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  // A describe callback may leave fields untouched, as DescribeNothing does, so the record needs
  // defined contents beforehand.
  ValueInfo_Clear(Info);
  Value_GetInfo(Id, Value_FindDescriptor(Id), Candidate, Info, 1);
}

// The limits as asked with Value_LimitById: 0 when they cross, so that no
// value would satisfy both.
bool DescribeForLimit(ValueId Id, int32_t Value, ValueInfo* Info) {
  DescribeAtFirstStage(Id, Value, Info);
  return Info->Min <= Info->Max;
}

}  // namespace

void Value_InstallHooks(const ValueHooks* NewHooks) { Hooks = NewHooks != nullptr ? NewHooks : &NoHooks; }

void Value_InstallCallbacks(const ValueDescribeCallback* Describe, uint32_t DescribeCount,
                            const ValueFormatCallback* Format, uint32_t FormatCount) {
  // A null table gets count 0, so the slot checks below reject every slot without a null test of
  // their own.
  Callbacks = {Describe, Describe != nullptr ? DescribeCount : 0, Format, Format != nullptr ? FormatCount : 0};
}

// Null for a missing descriptor, a slot past the table or an empty slot; Value_GetInfo then turns
// to the hook.
ValueDescribeCallback Value_GetDescribeCallback(const ValueDescriptor* Descriptor) {
  if (Descriptor == nullptr || Descriptor->DescribeSlot >= Callbacks.DescribeCount) return nullptr;
  return Callbacks.Describe[Descriptor->DescribeSlot];
}

ValueFormatCallback Value_GetFormatCallback(const ValueDescriptor* Descriptor) {
  if (Descriptor == nullptr || Descriptor->FormatSlot >= Callbacks.FormatCount) return nullptr;
  return Callbacks.Format[Descriptor->FormatSlot];
}

ZccUmgebung* Value_GetEnvironment() { return Hooks->Environment != nullptr ? Hooks->Environment() : nullptr; }

// The first match answers: a test override, then the table's callback, then the hook. The override
// is looked up after the alias step, so with Follow set it must be registered for the copy's id.
// Info is not cleared here; what the caller put in it reaches the callback.
void Value_GetInfo(ValueId Id, const ValueDescriptor* Descriptor, int32_t Candidate, ValueInfo* Info,
                   uint32_t Follow) {
  if (Info == nullptr) return;
  if (Follow) FollowAlias(&Id, &Descriptor);
  if (OverrideCount != 0) {
    if (ValueDescribeCallback Override = FindOverride(Id)) {
      Override(Id, Candidate, Info);
      return;
    }
  }
  ValueDescribeCallback Describe = Value_GetDescribeCallback(Descriptor);
  if (Describe == nullptr) {
    Hooks->Describe(Id, Descriptor, Candidate, Info);
    return;
  }
  Describe(Id, Candidate, Info);
}

void Value_GetInfoReset(ValueId Id, const ValueDescriptor* Descriptor, int32_t Candidate, ValueInfo* Info,
                        uint32_t Follow) {
  if (Info == nullptr) return;
  ValueInfo_ClearKeepStage(Info);
  Value_GetInfo(Id, Descriptor, Candidate, Info, Follow);
}

int32_t Value_Get(ValueId Id, const ValueDescriptor* Descriptor, uint32_t Follow) {
  if (Follow) FollowAlias(&Id, &Descriptor);
  // An id without a descriptor is treated like a computed value: the hook decides what it reads.
  if (Descriptor == nullptr || Descriptor->Type == VALUE_TYPE_COMPUTED) return Hooks->Get(Id, Descriptor);
  if (!ValueType_IsNumber(Descriptor->Type)) return 0;
  return ValueStore_Read(Descriptor->Target.Variable(), Descriptor->Type);
}

void Value_SetRaw(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value) {
  if (Descriptor == nullptr || !ValueType_IsNumber(Descriptor->Type)) return;
  ValueStore_Write(Descriptor->Target.Variable(), Descriptor->Type, Value);
}

void Value_Set(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value) {
  if (Descriptor == nullptr || !(Descriptor->Flags & VALUE_FLAG_NOTIFY)) {
    Value_SetRaw(Id, Descriptor, Value);
  } else {
    // The old value has to be read before the write, or OnChange would get the new one twice.
    // OnChange runs after the write and also when both values are equal.
    int32_t Old = Value_Get(Id, Descriptor, 1);
    Value_SetRaw(Id, Descriptor, Value);
    ValueInfo Info;
    ValueInfo_Clear(&Info);
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(Id, Descriptor, 0, &Info, 1);
    if (Info.OnChange != nullptr) {
      // Both values travel as unsigned bit patterns: -1 arrives as 0xFFFFFFFF.
      Info.OnChange(Id, Descriptor, static_cast<uint32_t>(Old), static_cast<uint32_t>(Value));
    }
  }
  // Runs last on both paths, even when nothing was stored, and gets the value asked for, not one
  // read back.
  Hooks->Set(Id, Descriptor, Value);
}

uint32_t Value_Format(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags, uint32_t Follow) {
  if (Follow) FollowAlias(&Id, &Descriptor);
  // Emptied before the dispatch, so a value that nothing prints leaves an empty line instead of
  // the previous text.
  if (!(Flags & VALUE_FORMAT_APPEND)) TextLine[0] = 0;
  ValueFormatCallback Format = Value_GetFormatCallback(Descriptor);
  if (Format == nullptr) return Hooks->Format(Id, Descriptor, Value, Flags);
  return Format(Id, Value, Flags);
}

uint32_t Value_IsSetById(ValueId Id) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  FollowAlias(&Id, &Descriptor);
  if (Descriptor != nullptr && ValueType_IsByteBlock(Descriptor->Type)) {
    const auto* Text = static_cast<const uint8_t*>(Descriptor->Target.Variable());
    // A byte block counts as set by its first byte alone.
    return Text != nullptr && ValueType_ByteBlockLength(Descriptor->Type) > 0 && Text[0] != 0 ? 1 : 0;
  }
  return Value_Get(Id, Descriptor, 0) != 0 ? 1 : 0;
}

// Hands over the caller's record as it is, whereas Value_GetInfoById clears it first except for
// the stage.
void Value_DescribeById(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Value_GetInfo(Id, Value_FindDescriptor(Id), Candidate, Info, 1);
}

void Value_GetInfoById(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Value_GetInfoReset(Id, Value_FindDescriptor(Id), Candidate, Info, 1);
}

int32_t Value_GetById(ValueId Id) { return Value_Get(Id, Value_FindDescriptor(Id), 1); }

void Value_SetRawById(ValueId Id, int32_t Value) { Value_SetRaw(Id, Value_FindDescriptor(Id), Value); }

void Value_SetById(ValueId Id, int32_t Value) { Value_Set(Id, Value_FindDescriptor(Id), Value); }

uint32_t Value_FormatById(ValueId Id, int32_t Value, uint32_t Flags) {
  return Value_Format(Id, Value_FindDescriptor(Id), Value, Flags, 1);
}

// A value is active while the value it depends on is not 0. If A depends on B and B on C, with B =
// 1 and C = 0, A is active without Chain, which looks at B only, and inactive with it.
uint32_t Value_IsActiveById(ValueId Id, uint32_t Chain) {
  // A chain longer than the table could only be a loop; it ends there.
  for (uint32_t Links = 0; Id != 0 && Links <= Value_GetCount(); ++Links) {
    ValueInfo Info;
    ValueInfo_Clear(&Info);
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(Id, Value_FindDescriptor(Id), 0, &Info, 1);
    if (Info.DependsOnId == 0) return 1;
    if (Value_GetById(Info.DependsOnId) == 0) return 0;
    if (!Chain) return 1;
    Id = Info.DependsOnId;
  }
  return 1;
}

namespace {

// From the grid point, within the limits of the first description: the
// first candidate that is not blocked, walking on by one step and turning
// round at a limit. Turning round twice means that every candidate between
// the limits is blocked.
bool SearchFrom(ValueId Id, ValueInfo* Info, GridPoint Point, int32_t* Result) {
  if (Info->Min > Info->Max) return false;
  int64_t Direction = Point.RoundedDown ? 1 : -1;
  // A start outside the limits is moved to the nearer one, and the steps then count from there. V
  // has 64 bits, so stepping past the 32-bit range cannot overflow.
  int64_t V = Point.Value < Info->Min ? Info->Min : Point.Value;
  if (V > Info->Max) V = Info->Max;
  int Turns = 0;
  for (int Pass = 0; Pass < 1000; ++Pass) {
    // A candidate that does not fit 32 bits cannot be described; it is judged by the limits of the
    // description before it.
    if (V >= INT32_MIN && V <= INT32_MAX) {
      ValueInfo_ClearKeepStage(Info);
      // Asked anew for each candidate, because limits and the blocked mark may depend on it.
      Value_GetInfo(Id, Value_FindDescriptor(Id), static_cast<int32_t>(V), Info, 1);
      if (Info->Min > Info->Max) return false;
    }
    int64_t NewDirection = Direction;
    if (V < Info->Min) {
      NewDirection = 1;
    } else if (V > Info->Max) {
      NewDirection = -1;
    } else if (Info->CandidateBlocked <= 0) {
      *Result = static_cast<int32_t>(V);
      return true;
    }
    // With limits 0 and 10, Step 5, start 5 going up and all blocked: 5, 10, 15 (first turn), 10,
    // 5, 0, -5 (second turn), then it gives up.
    if (NewDirection != Direction && ++Turns >= 2) return false;
    Direction = NewDirection;
    V += Point.Step * Direction;
  }
  return false;
}

}  // namespace

// Result is written only when 1 is returned.
int32_t Value_SearchStep(ValueId Id, double X, int32_t* Result) {
  ValueInfo Info;
  DescribeAtFirstStage(Id, 0, &Info);
  return SearchFrom(Id, &Info, NearestOnGrid(Info, X), Result) ? 1 : 0;
}

// With Mode 0, or when the search finds nothing, the plain grid point is returned, which may lie
// outside the limits or be blocked.
int32_t Value_RoundToStep(ValueId Id, double X, uint32_t Mode) {
  ValueInfo Info;
  DescribeAtFirstStage(Id, 0, &Info);
  GridPoint Point = NearestOnGrid(Info, X);
  int32_t Found;
  if (Mode != 0 && SearchFrom(Id, &Info, Point, &Found)) return Found;
  return Saturate(Point.Value);
}

void Value_LimitById(ValueId Id) { Value_ClampById(Id, 0); }

// Writes at most once, and not at all when the value already fits, so no change is reported for
// it. With limits 5 and 30, a value of 3 becomes 5. Crossed limits leave the value alone.
void Value_ClampById(ValueId Id, uint32_t Snap) {
  int32_t V = Value_GetById(Id);
  ValueInfo Info;
  if (!DescribeForLimit(Id, V, &Info)) return;
  if (Info.Min > V) {
    Value_SetById(Id, Info.Min);
  } else if (Info.Max < V) {
    Value_SetById(Id, Info.Max);
  } else if (Snap) {
    int32_t R;
    if (Value_SearchStep(Id, V, &R) && R != V) Value_SetById(Id, R);
  }
}

void Value_SetDescribeForTest(ValueId Id, ValueDescribeCallback Describe) {
  for (int i = 0; i < OverrideCount; ++i) {
    if (Overrides[i].Id != Id) continue;
    if (Describe != nullptr) {
      Overrides[i].Describe = Describe;
    } else {
      // The last entry fills the gap; order is irrelevant since an id occurs only once.
      Overrides[i] = Overrides[--OverrideCount];
    }
    return;
  }
  // With all slots taken, a further override is dropped silently.
  if (Describe != nullptr && OverrideCount < OverrideSlots) Overrides[OverrideCount++] = {Id, Describe};
}

// The installed callback tables stay in place.
void Value_ResetForTest() {
  OverrideCount = 0;
  Hooks = &NoHooks;
}
