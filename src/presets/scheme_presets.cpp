#include "presets/scheme_presets.h"

#include <cstring>

#include "presets/preset_tables.h"
#include "presets/settings_defaults.h"
#include "presets/test_support.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/operator_codes.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "util/config_records.h"

namespace {

uint8_t OwnLock;

void LockOwn(int32_t Lock) {
  if (Lock) {
    Settings_TakeWriteLock(&OwnLock);
  } else {
    Settings_ReleaseWriteLock(&OwnLock);
  }
}

void NoOperatorCodeCheck(int16_t) {}

void SaveBlock1() { Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 0); }

const SchemaPresetHooks OwnHooks = {LockOwn, NoOperatorCodeCheck, SaveBlock1};
const SchemaPresetHooks* Hooks = &OwnHooks;

// Straight into the variable: no change hook, no change mark. A bit value
// changes only its own bit.
void WriteOne(const PresetWrite& W) {
  const ValueDescriptor* D = Value_FindDescriptor(W.Id);
  if (D == nullptr) return;
  switch (W.Kind) {
    case PRESET_WRITE_NUMBER:
      Value_SetRaw(W.Id, D, W.Value);
      break;
    case PRESET_WRITE_BYTES:
      if (ValueType_IsByteBlock(D->Type) && D->Target.Variable() != nullptr) {
        std::memcpy(D->Target.Variable(), PresetBytes + W.Value, ValueType_ByteBlockLength(D->Type));
      }
      break;
    case PRESET_WRITE_OPERATOR_CODE:
      Value_SetRaw(W.Id, D, OperatorCode_Get(W.Value / 16, W.Value % 16));
      break;
    case PRESET_WRITE_SETTING:
      Value_SetRaw(W.Id, D, Value_GetNumber(static_cast<ValueId>(W.Value)));
      break;
    default:
      break;
  }
}

int32_t WriteList(const PresetList& List) {
  if (List.Count == 0) return 0;
  for (uint32_t I = 0; I < List.Count; ++I) WriteOne(PresetWrites[List.First + I]);
  return 1;
}

}  // namespace

int32_t Schema_WriteSchemePreset(int32_t Number) {
  if (Number < PRESET_SCHEME_FIRST || Number >= PRESET_SCHEME_FIRST + PRESET_SCHEME_COUNT) return 0;
  return WriteList(SchemePresetLists[Number - PRESET_SCHEME_FIRST]);
}

void Schema_WriteStandardPreset(int32_t Number) {
  if (Number < 0 || Number >= PRESET_STANDARD_COUNT) return;
  WriteList(StandardPresetLists[Number]);
}

int32_t Schema_WriteVariantPreset(int32_t Number) {
  if (Number < 0 || Number >= PRESET_VARIANT_COUNT) return 0;
  if ((Number == 10 || Number == 11) && !Edition_HasFlag(EDITION_FLAG_LUMBRIXOL)) return 0;
  return WriteList(VariantPresetLists[Number]);
}

int32_t Schema_WriteEditionPreset(int32_t Number) {
  if (Number < 1 || Number >= PRESET_EDITION_COUNT) return 0;
  return WriteList(EditionPresetLists[Number]);
}

int32_t Schema_CountPresetWritesWithoutValue() {
  int32_t Count = 0;
  for (uint32_t I = 0; I < PresetWriteCount; ++I) Count += Value_FindDescriptor(PresetWrites[I].Id) == nullptr ? 1 : 0;
  return Count;
}

int32_t Schema_EditionFixesSystemNumber(int32_t* Fixed) {
  Edition_Detect();
  if (Edition_HasFlag(EDITION_FLAG_VARNO) || !Edition_HasFlag(EDITION_FLAG_VARIANT_PRESETS)) return 0;
  // As the presets of number 0 leave it (below): without a variant preset
  // of its own the system number goes back to 1.
  if (PRESET_VARIANT_COUNT > 0 && VariantPresetLists[0].Count != 0) return 0;
  if (Fixed != nullptr) *Fixed = 1;
  return 1;
}

int32_t Schema_ApplySchemePresetsByEdition(int32_t, int32_t Number, int32_t) {
  Edition_Detect();
  if (Edition_HasFlag(EDITION_FLAG_VARNO)) {
    WriteList(PresetStoreDifferences);
    if (!Schema_WriteSchemePreset(Number)) Schema_WriteStandardPreset(Number);
  } else if (Edition_HasFlag(EDITION_FLAG_VARIANT_PRESETS)) {
    if (!Schema_WriteVariantPreset(Number)) Value_SetRawById(Id_Solar_SystemId, 1);
  } else {
    Schema_WriteStandardPreset(Number);
  }
  return 0;
}

int32_t Schema_IsPresetOffered(int32_t Number) {
  if (Number == 0 || Zvm_Config_HasValuePreset(Number)) return 1;
  const bool Standard = Number > 0 && Number < PRESET_STANDARD_COUNT && StandardPresetLists[Number].Count != 0;
  Edition_Detect();
  if (Edition_HasFlag(EDITION_FLAG_VARNO)) {
    const int32_t Index = Number - PRESET_SCHEME_FIRST;
    return (Index >= 0 && Index < PRESET_SCHEME_COUNT && SchemePresetValid[Index] != 0) || Standard ? 1 : 0;
  }
  if (Edition_HasFlag(EDITION_FLAG_VARIANT_PRESETS)) {
    if (Number <= 0 || Number >= PRESET_VARIANT_COUNT || VariantPresetLists[Number].Count == 0) return 0;
    return (Number == 10 || Number == 11) && !Edition_HasFlag(EDITION_FLAG_LUMBRIXOL) ? 0 : 1;
  }
  return Standard ? 1 : 0;
}

int32_t Schema_ApplyPreset(int32_t Number) {
  const auto Code = static_cast<int16_t>(Value_GetById(Id_Bedienercode));
  const int32_t Language = Value_GetById(Id_Language);
  Settings_LoadDefaults(1, 0, 0);
  Hooks->LockSettings(1);
  const int32_t Result = Settings_LoadSchemaDefaults(Number);
  Schema_ApplySchemePresetsByEdition(0, Number, 0);
  // Written directly: setting Schema through its hook would apply the preset
  // once more.
  Value_SetRawById(Id_Language, Language);
  Value_SetRawById(Id_Bedienercode, Code);
  Value_SetRawById(Id_Schema, Number);
  Hooks->CheckOperatorCode(Code);
  Hooks->LockSettings(0);
  Hooks->SaveSettings();
  return Result;
}

void Schema_InstallPresetHooks(const SchemaPresetHooks* NewHooks) {
  Hooks = NewHooks != nullptr ? NewHooks : &OwnHooks;
}

void Schema_ResetPresetsForTest() {
  OwnLock = 0;
  Hooks = &OwnHooks;
}
