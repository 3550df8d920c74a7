#include "presets/settings_defaults.h"

#include "values/named_values.h"
#include "values/version.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "platform/config_blobs.h"
#include "presets/scheme_presets.h"
#include "util/config_records.h"
#include "util/datetime.h"
#include "presets/test_support.h"

namespace {

constexpr int16_t DefaultTimeOfDay = 721;  // 12:01 in minutes
constexpr int32_t BaseSet = -1;

// The write locks that the defaults and presets hold while they write.
uint8_t PresetLock;
uint8_t SchemeLock;

void ApplyPresetLocked(int32_t Set, uint16_t FirstId, uint16_t LastId) {
  Settings_TakeWriteLock(&PresetLock);
  Zvm_Config_ApplyValuePreset(Set, FirstId, LastId);
  Settings_ReleaseWriteLock(&PresetLock);
}

void SetPresetValue(uint16_t Id, uint32_t Value, void*) { Value_SetById(Id, static_cast<int32_t>(Value)); }

// The host may mark the device as one that is only parameterised: one byte,
// bit 0.
void ReadParameterizationOnly() {
  uint8_t Bytes[2] = {};
  int32_t Length = 0;
  if (Platform_GetConfiguration(CONFIG_BLOB_PARAMETERIZATION_ONLY, 0, Bytes, sizeof Bytes, &Length) < 0) return;
  if (Length == 1) Value_SetRawById(Id_IsParameterizationOnly, Bytes[0] & 1);
}

}  // namespace

Zvm_Error Zvm_Config_ApplyValuePreset(int32_t N, uint16_t FirstId, uint16_t LastId) {
  return Zvm_Config_VisitValuePreset(N, FirstId, LastId, SetPresetValue, nullptr);
}

void Settings_LoadDefaults(int32_t Block1, int32_t Block2, int32_t Clock) {
  ValueStore_CopyDefaultsVolatile();
  if (Block1) {
    ValueStore_CopyDefaultsBlock1();
    if (Zvm_Config_HasValuePreset(BaseSet)) ApplyPresetLocked(BaseSet, 0, 0);
  }
  if (Block2) ValueStore_CopyDefaultsBlock2();
  Schema_ApplySchemePresetsByEdition(Value_GetById(Id_Solar_SystemId), 0, 0);
  Controller_InitDeviceInfo();
  // A screed drying that was running is asked to stop.
  if (Block1) Value_SetRawById(Id_Heizung_Estrichtrocknung_AbbruchAnfrage, 1);
  ReadParameterizationOnly();
  if (Clock) {
    Value_SetRawById(Id_Systemzeit, DefaultTimeOfDay);
    Value_SetRawById(Id_Systemdatum, static_cast<int32_t>(Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0)));
  }
}

void Settings_ResetToDefaults(int32_t Block1, int32_t Block2, int32_t Clock) {
  Settings_LoadDefaults(Block1, Block2, Clock);
}

int32_t Settings_LoadSchemaDefaults(int32_t Scheme) {
  Settings_TakeWriteLock(&SchemeLock);
  Settings_LoadDefaults(1, 0, 0);
  int32_t Exists = Zvm_Config_HasValuePreset(Scheme);
  if (Exists) ApplyPresetLocked(Scheme, 0, 0);
  // Written directly: setting Schema through its hook would apply the preset
  // once more.
  Value_SetRawById(Id_Schema, Exists ? Scheme : 0);
  // Saved once the scheme lock is gone.
  Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 0);
  Settings_ReleaseWriteLock(&SchemeLock);
  return Exists;
}

int32_t Settings_ApplySchemaPreset(int32_t Set, uint16_t FirstId, uint16_t LastId) {
  if (!Zvm_Config_HasValuePreset(Set)) return 0;
  ApplyPresetLocked(Set, FirstId, LastId);
  return 1;
}

void Settings_ResetDefaultsForTest() {
  PresetLock = 0;
  SchemeLock = 0;
}
