#include "values/operator_codes.h"

#include "values/test_support.h"

namespace {

struct Slot {
  int16_t Level;
  int16_t Code;
};

// The default codes in the order of their slots within each level.
constexpr Slot Defaults[] = {
    {1, 9843}, {2, 8194}, {2, 7648}, {2, 9614}, {3, 9051}, {3, 9736}, {4, 7315},
};
constexpr int32_t SlotTotal = sizeof Defaults / sizeof Defaults[0];
static_assert(OperatorCode_SlotCount(1) + OperatorCode_SlotCount(2) + OperatorCode_SlotCount(3) +
                  OperatorCode_SlotCount(4) ==
              SlotTotal);

Slot Codes[SlotTotal] = {Defaults[0], Defaults[1], Defaults[2], Defaults[3], Defaults[4], Defaults[5], Defaults[6]};

// Index of Slot of Level in Codes, or -1.
int32_t IndexOf(int32_t Level, int32_t SlotNumber) {
  if (SlotNumber < 1 || SlotNumber > OperatorCode_SlotCount(Level)) return -1;
  for (int32_t I = 0; I < SlotTotal; ++I) {
    if (Codes[I].Level == Level) return I + SlotNumber - 1;
  }
  return -1;
}

}  // namespace

int16_t OperatorCode_Get(int32_t Level, int32_t SlotNumber) {
  int32_t I = IndexOf(Level, SlotNumber);
  return I < 0 ? 0 : Codes[I].Code;
}

Zvm_Error OperatorCode_Set(int32_t Level, int32_t SlotNumber, int16_t Code) {
  int32_t I = IndexOf(Level, SlotNumber);
  if (I < 0 || Code < 1 || Code > 9999) return ZVM_ERROR_ARGUMENT;
  for (int32_t J = 0; J < SlotTotal; ++J) {
    if (J != I && Codes[J].Code == Code) return ZVM_ERROR_ARGUMENT;
  }
  Codes[I].Code = Code;
  return ZVM_OK;
}

int32_t OperatorCode_LevelOf(int16_t Code) {
  if (Code == 0) return 0;
  for (const Slot& S : Codes) {
    if (S.Code == Code) return S.Level;
  }
  return 0;
}

void OperatorCode_ResetForTest() {
  for (int32_t I = 0; I < SlotTotal; ++I) Codes[I] = Defaults[I];
}
