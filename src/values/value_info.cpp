/*
 * Keeps each limit of a value's record together with its origin. The Set pair writes the current
 * and the nominal limit alike and erases the source, while the Raise and Lower pair can only
 * tighten the current one, so a later Set discards any narrowing.
 */
#include "values/value_info.h"

void ValueInfo_SetMin(ValueInfo* Info, int32_t V) {
  Info->Min = V;
  Info->NominalMin = V;
  Info->MinSourceId = 0;
  Info->MinSourceExtra = 0;
}

void ValueInfo_SetMax(ValueInfo* Info, int32_t V) {
  Info->Max = V;
  Info->NominalMax = V;
  Info->MaxSourceId = 0;
  Info->MaxSourceExtra = 0;
}

void ValueInfo_RaiseMin(ValueInfo* Info, int32_t V, ValueId SourceId, uint32_t Extra) {
  // An equal bound returns too, so the first sibling to reach a limit stays its recorded source.
  if (Info->Min >= V) return;
  Info->Min = V;
  Info->MinSourceId = SourceId;
  Info->MinSourceExtra = Extra;
}

void ValueInfo_LowerMax(ValueInfo* Info, int32_t V, ValueId SourceId, uint32_t Extra) {
  if (Info->Max <= V) return;
  Info->Max = V;
  Info->MaxSourceId = SourceId;
  Info->MaxSourceExtra = Extra;
}

void ValueInfo_Clear(ValueInfo* Info) { *Info = ValueInfo{}; }

void ValueInfo_ClearKeepStage(ValueInfo* Info) {
  int32_t Stage = Info->Stage;
  *Info = ValueInfo{};
  Info->Stage = Stage;
}
