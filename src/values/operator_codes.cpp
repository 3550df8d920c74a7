#include "values/operator_codes.h"

#include "platform/config_blobs.h"
#include "util/config_records.h"

namespace {

// The shipped codes in slot order.
constexpr int16_t Defaults[OPERATOR_CODE_SLOTS] = {9843, 8194, 7648, 9614, 9051, 9736, 7315};
static_assert(OperatorCode_SlotCount(1) + OperatorCode_SlotCount(2) + OperatorCode_SlotCount(3) +
                  OperatorCode_SlotCount(4) ==
              OPERATOR_CODE_SLOTS);

struct Codes {
  int16_t Code[OPERATOR_CODE_SLOTS];
};

// The host's codes when its blob is sound, else the defaults. Read on every
// use: codes are looked up only when one is entered or a preset writes one.
Codes Current() {
  Codes Result{};
  for (int32_t I = 0; I < OPERATOR_CODE_SLOTS; ++I) Result.Code[I] = Defaults[I];
  uint8_t Bytes[2 * OPERATOR_CODE_SLOTS + 1] = {};
  int32_t Length = 0;
  if (Platform_GetConfiguration(CONFIG_BLOB_OPERATOR_CODES, 0, Bytes, sizeof Bytes, &Length) < 0 ||
      Length != 2 * OPERATOR_CODE_SLOTS) {
    return Result;
  }
  Codes Host{};
  for (int32_t I = 0; I < OPERATOR_CODE_SLOTS; ++I) {
    Host.Code[I] = static_cast<int16_t>(Bytes[2 * I] | Bytes[2 * I + 1] << 8);
    if (Host.Code[I] < 1 || Host.Code[I] > 9999) return Result;
    for (int32_t J = 0; J < I; ++J) {
      if (Host.Code[J] == Host.Code[I]) return Result;
    }
  }
  return Host;
}

// Slot index of the first slot of Level.
int32_t FirstSlot(int32_t Level) {
  int32_t First = 0;
  for (int32_t L = 1; L < Level; ++L) First += OperatorCode_SlotCount(L);
  return First;
}

}  // namespace

int16_t OperatorCode_Get(int32_t Level, int32_t Slot) {
  if (Slot < 1 || Slot > OperatorCode_SlotCount(Level)) return 0;
  return Current().Code[FirstSlot(Level) + Slot - 1];
}

int32_t OperatorCode_LevelOf(int16_t Code) {
  if (Code == 0) return 0;
  const Codes All = Current();
  for (int32_t Level = 1; Level <= OPERATOR_CODE_LEVELS; ++Level) {
    for (int32_t Slot = 0; Slot < OperatorCode_SlotCount(Level); ++Slot) {
      if (All.Code[FirstSlot(Level) + Slot] == Code) return Level;
    }
  }
  return 0;
}
