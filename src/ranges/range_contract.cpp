#include "ranges/range_contract.h"

#include "values/value_access.h"
#include "values/value_store.h"

// The kind table, generated from data/ranges/kinds.tsv (index: the kind).
extern const RangeKind Range_Kinds[RANGE_KIND_LAST + 1];

namespace {

const RangeKind NoKind{};

// The increment at Stage; the stage is compared unsigned, so -1 lies past
// every stage.
int32_t IncrementAt(int32_t Stage, int32_t Step, const int32_t* Table, uint8_t Count) {
  auto Index = static_cast<uint32_t>(Stage);
  if (Table == nullptr) return Index == 0 ? Step : 0;
  return Index < Count ? Table[Index] : 0;
}

void RunValueBlock(const RangeDescription& D, ValueInfo* Info) {
  if (D.Sets & RANGE_SET_QUANTITY) Info->QuantityKey = D.QuantityKey;
  if (D.Sets & (RANGE_SET_STEP | RANGE_SET_INCREMENTS)) {
    if (D.Sets & RANGE_SET_STEP) Info->Step = D.Step;
    const int32_t* Table = (D.Sets & RANGE_SET_INCREMENTS) ? D.StageIncrements : nullptr;
    Info->StageIncrement = IncrementAt(Info->Stage, Info->Step, Table, D.StageCount);
  }
  if (D.Sets & RANGE_SET_MIN) ValueInfo_SetMin(Info, D.Min);
  if (D.Sets & RANGE_SET_MAX) ValueInfo_SetMax(Info, D.Max);
  if (D.Sets & RANGE_SET_MAX_AGAIN) ValueInfo_SetMax(Info, D.MaxAgain);
  if (D.Sets & RANGE_SET_WRAP) Info->WrapAround = 1;
  if (D.Sets & RANGE_SET_CARRY_FREE) {
    auto Stage = static_cast<uint32_t>(Info->Stage);
    Info->HasNextStage = (Stage < 32 && (D.CarryFreeStages >> Stage) & 1) ? 1 : 0;
  }
  if (D.Sets & RANGE_SET_LABEL) Info->LabelText = D.Label;
  if (D.Sets & RANGE_SET_ON_CHANGE) Info->OnChange = D.OnChange;
}

void RunBoundBlock(const RangeDescription& D, int32_t Candidate, ValueInfo* Info) {
  if (Info->Flags & VALUE_INFO_STATIC_ONLY) return;
  for (uint8_t i = 0; i < D.BoundCount; ++i) {
    const RangeBound& Bound = D.Bounds[i];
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
  Info->WrapAround = 0;
  Info->HasNextStage = 0;
  Info->Step = K.Step;
  Info->StageIncrement = IncrementAt(Info->Stage, K.Step, K.StageIncrements, K.StageCount);
  if (K.UnitSelectorId != 0) Info->UnitSelectorId = K.UnitSelectorId;
}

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
  return ValueStore_Read(D->Target.Variable, D->Type);
}

int32_t Range_AddOffset(int32_t Value, int32_t Offset) {
  int64_t Sum = static_cast<int64_t>(Value) + Offset;
  if (Sum > INT32_MAX) return INT32_MAX;
  if (Sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(Sum);
}
