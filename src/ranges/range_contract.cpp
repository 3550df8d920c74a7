/*
 * Fills a ValueInfo in layers and steps values through the result. Range_Describe starts from a
 * base routine or a kind, lays the description's own settings over it, tightens the limits by the
 * current values of siblings and lets a last routine adjust the outcome. Range_Step fetches a
 * fresh description through Value_GetInfo for each candidate it tries, so limits and blocking
 * always fit that candidate. Apart from the constant tables nothing is kept between calls.
 */
#include "ranges/range_contract.h"

#include "ranges/value_hooks.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_store.h"

// The kind table, generated from data/ranges/kinds.tsv (index: the kind).
extern const RangeKind Range_Kinds[RANGE_KIND_LAST + 1];

namespace {

// Range_GetKind returns a reference, so a number past the table needs an object that outlives the
// call.
const RangeKind NoKind{};

// The increment at Stage; the stage is compared unsigned, so -1 lies past
// every stage.
int32_t IncrementAt(int32_t Stage, int32_t Step, const int32_t* Table, uint8_t Count) {
  auto Index = static_cast<uint32_t>(Stage);
  if (Table == nullptr) return Index == 0 ? Step : 0;
  return Index < Count ? Table[Index] : 0;
}

// Writes only the fields whose bit is set in Sets; the others keep what the base or kind left.
void RunValueBlock(const RangeDescription& D, ValueInfo* Info) {
  if (D.Sets & RANGE_SET_QUANTITY) Info->QuantityKey = D.QuantityKey;
  if (D.Sets & (RANGE_SET_STEP | RANGE_SET_INCREMENTS)) {
    if (D.Sets & RANGE_SET_STEP) Info->Step = D.Step;
    const int32_t* Table = (D.Sets & RANGE_SET_INCREMENTS) ? D.StageIncrements : nullptr;
    // A new step without a table of its own also replaces the kind's increments: stage 0 gets the
    // step, later stages get 0.
    Info->StageIncrement = IncrementAt(Info->Stage, Info->Step, Table, D.StageCount);
  }
  if (D.Sets & RANGE_SET_MIN) ValueInfo_SetMin(Info, D.Min);
  if (D.Sets & RANGE_SET_MAX) ValueInfo_SetMax(Info, D.Max);
  if (D.Sets & RANGE_SET_MAX_AGAIN) ValueInfo_SetMax(Info, D.MaxAgain);
  if (D.Sets & RANGE_SET_WRAP) Info->WrapAround = 1;
  if (D.Sets & RANGE_SET_CARRY_FREE) {
    auto Stage = static_cast<uint32_t>(Info->Stage);
    // Bit n stands for stage n: a mask of 6 sets the flag at stages 1 and 2. The test against 32
    // comes first because too wide a shift is undefined.
    Info->HasNextStage = (Stage < 32 && (D.CarryFreeStages >> Stage) & 1) ? 1 : 0;
  }
  if (D.Sets & RANGE_SET_LABEL) Info->LabelText = D.Label;
  if (D.Sets & RANGE_SET_ON_CHANGE) Info->OnChange = D.OnChange;
}

void RunBoundBlock(const RangeDescription& D, int32_t Candidate, ValueInfo* Info) {
  if (Info->Flags & VALUE_INFO_STATIC_ONLY) return;
  for (uint8_t i = 0; i < D.BoundCount; ++i) {
    const RangeBound& Bound = D.Bounds[i];
    // A condition that reads 0, which includes an id without a number behind it, switches the
    // bound off.
    if (Bound.Condition != 0 && Range_ReadSibling(Bound.Condition) == 0) continue;
    if (Value_IsActiveById(Bound.Sibling, 1) != 1) continue;
    int32_t Limit = Range_AddOffset(Range_ReadSibling(Bound.Sibling), Bound.Offset);
    switch (Bound.Action) {
      case RANGE_BOUND_RAISE_MIN:
        ValueInfo_RaiseMin(Info, Limit, Bound.Sibling, 0);
        break;
      case RANGE_BOUND_LOWER_MAX:
        ValueInfo_LowerMax(Info, Limit, Bound.Sibling, 0);
        break;
      // Takes out a single candidate and leaves both limits alone.
      case RANGE_BOUND_BLOCK_EQUAL:
        if (Candidate == Limit) Info->CandidateBlocked = 1;
        break;
      default:
        break;
    }
  }
}

}  // namespace

const RangeKind& Range_GetKind(uint16_t Kind) {
  return Kind <= RANGE_KIND_LAST ? Range_Kinds[Kind] : NoKind;
}

void Range_DescribeKind(uint16_t Kind, ValueInfo* Info) {
  const RangeKind& K = Range_GetKind(Kind);
  if (!K.Defined) return;
  Info->Kind = Kind;
  ValueInfo_SetMin(Info, K.Min);
  ValueInfo_SetMax(Info, K.Max);
  // The value block can only turn wrapping on, so it has to be cleared here.
  Info->WrapAround = 0;
  Info->HasNextStage = 0;
  Info->Step = K.Step;
  Info->StageIncrement = IncrementAt(Info->Stage, K.Step, K.StageIncrements, K.StageCount);
  if (K.UnitSelectorId != 0) Info->UnitSelectorId = K.UnitSelectorId;
}

// With a Base routine the Kind is ignored. The bounds run after the value block so that they
// narrow the limits it sets instead of being overwritten by them.
void Range_Describe(const RangeDescription* Description, ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (Description == nullptr || Info == nullptr) return;
  if (Description->Base != nullptr) {
    Description->Base(Id, Candidate, Info);
  } else if (Description->Kind != 0) {
    Range_DescribeKind(Description->Kind, Info);
  }
  RunValueBlock(*Description, Info);
  RunBoundBlock(*Description, Candidate, Info);
  if (Description->After != nullptr) Description->After(Id, Candidate, Info);
}

int32_t Range_ReadSibling(ValueId Sibling) {
  const ValueDescriptor* D = Value_FindDescriptor(Sibling);
  if (D == nullptr || !ValueType_IsNumber(D->Type)) return 0;
  return ValueStore_Read(D->Target.Variable(), D->Type);
}

// Adds in 64 bits and stops at the int32_t limits: 2147483647 plus 5 stays 2147483647.
int32_t Range_AddOffset(int32_t Value, int32_t Offset) {
  int64_t Sum = static_cast<int64_t>(Value) + Offset;
  if (Sum > INT32_MAX) return INT32_MAX;
  if (Sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(Sum);
}

namespace {

ValueInfo DescribeAt(ValueId Id, int32_t Candidate, int32_t Level) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  // Set before the call, since the increment is chosen by the stage.
  Info.Stage = Level;
  Value_GetInfo(Id, Value_FindDescriptor(Id), Candidate, &Info, 1);
  return Info;
}

// Whole increments that bring Candidate up to at least Min (Below) or down
// to at most Max.
int64_t BackInside(int64_t Candidate, int64_t Limit, int64_t Increment, bool Below) {
  // Rounds the gap up to whole increments, which must be above 0: 103 with a maximum of 100 and
  // increment 5 gives one step, so 98.
  int64_t Gap = Below ? Limit - Candidate : Candidate - Limit;
  int64_t Steps = (Gap + Increment - 1) / Increment;
  return Below ? Candidate + Steps * Increment : Candidate - Steps * Increment;
}

}  // namespace

// Only the sign of Direction counts. Value comes back unchanged when the stage has no increment,
// the range is empty or no free candidate turns up within the tries.
int32_t Range_Step(ValueId Id, int32_t Value, int32_t Level, int32_t Direction) {
  constexpr int Tries = 1000;
  ValueInfo Info = DescribeAt(Id, Value, Level);
  int64_t Increment = Info.StageIncrement;
  if (Increment <= 0 || Direction == 0) return Value;
  int64_t Sign = Direction > 0 ? 1 : -1;
  int64_t Candidate = static_cast<int64_t>(Value) + Sign * Increment;
  if (Info.HasNextStage && Level > 0) {
    int64_t Coarser = DescribeAt(Id, Value, Level - 1).StageIncrement;
    // Keeps the coarser digits: with increments 10 and 1, stepping 19 up gives 20, and 10 + 20 %
    // 10 makes it 10.
    if (Coarser > 0) Candidate = (Value - Value % Coarser) + Candidate % Coarser;
  }
  bool PassedBlocked = false;
  for (int Try = 0; Try < Tries; ++Try) {
    if (Info.Min > Info.Max) return Value;
    // A wrap moves by the whole cycle: up to the last grid point and one step
    // on (a time of day on a half-hour grid goes from 0:00 back to 23:30,
    // not to 23:01).
    int64_t Span = static_cast<int64_t>(Info.Max) - Info.Min + (Info.Step > 0 ? Info.Step : 1);
    if (Candidate < Info.Min || Candidate > Info.Max) {
      bool Below = Candidate < Info.Min;
      if (Info.WrapAround) {
        Candidate += Below ? Span : -Span;
        // An increment larger than the cycle can still land outside: in 0..10 with step 1, 25
        // becomes 14, so the opposite end, 0, is taken.
        if (Candidate < Info.Min || Candidate > Info.Max) Candidate = Below ? Info.Max : Info.Min;
      } else {
        // Turning back onto the blocked candidates just passed would never end.
        if (PassedBlocked) return Value;
        Candidate = BackInside(Candidate, Below ? Info.Min : Info.Max, Increment, Below);
        // The range is narrower than one increment and was jumped over.
        if (Candidate < Info.Min || Candidate > Info.Max) return Value;
      }
    }
    ValueInfo Probe = DescribeAt(Id, static_cast<int32_t>(Candidate), Level);
    if (Probe.CandidateBlocked <= 0) return static_cast<int32_t>(Candidate);
    PassedBlocked = true;
    // The next candidate is checked against the limits described for this one.
    Info = Probe;
    Candidate += Sign * Increment;
  }
  return Value;
}

// False does not mean out of range: for most kinds an ordinary value inside the limits gives false
// too, as only special forms are recognised here.
bool Range_IsSetUpForm(ValueId Id, const ValueInfo& Info, int32_t Value) {
  if (Info.NominalMin == Info.NominalMax) return true;
  switch (Info.Kind) {
    case VALUE_KIND_ACTOR_FUNCTION:
    case VALUE_KIND_SENSOR_FUNCTION: {
      // The function number in the low byte is what the range describes.
      const int32_t Function = Value & 0xFF;
      // The high byte may hold anything: 0x0305 passes when 5 lies within the nominal limits,
      // although 773 itself may not.
      return Value >= 0 && Value <= 0xFFFF && Function >= Info.NominalMin && Function <= Info.NominalMax;
    }
    case VALUE_KIND_SENSOR_NUMBER:
      // The bus's remote sensor, which the presets name and no editor offers.
      return Value == Sensor_LastNumber;
    default:
      break;
  }
  // What remains is the value 1, accepted solely for the MinDrehzahl id of one of the outputs.
  if (Value != 1) return false;
  for (int32_t Output = Ausgang_FirstNumber; Output <= Ausgang_LastNumber; ++Output) {
    if (Id == Value_IdOf(Output, AusgangWert::MinDrehzahl)) return true;
  }
  return false;
}
