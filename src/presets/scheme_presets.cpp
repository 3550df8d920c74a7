#include "presets/scheme_presets.h"

#include <algorithm>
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

// The generated plain range Schema starts from.
void Wertebereich_Zahl_0_9999(ValueId Id, int32_t Candidate, ValueInfo* Info);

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

// Whether the edition's own presets (or the standard ones it falls back
// to) have Number; the edition is detected.
bool EditionOffers(int32_t Number) {
  const bool Standard = Number > 0 && Number < PRESET_STANDARD_COUNT && StandardPresetLists[Number].Count != 0;
  if (Edition_HasFlag(EDITION_FLAG_VARNO)) {
    const int32_t Index = Number - PRESET_SCHEME_FIRST;
    return (Index >= 0 && Index < PRESET_SCHEME_COUNT && SchemePresetValid[Index] != 0) || Standard;
  }
  if (Edition_HasFlag(EDITION_FLAG_VARIANT_PRESETS)) {
    if (Number <= 0 || Number >= PRESET_VARIANT_COUNT || VariantPresetLists[Number].Count == 0) return false;
    return !((Number == 10 || Number == 11) && !Edition_HasFlag(EDITION_FLAG_LUMBRIXOL));
  }
  return Standard;
}

// One past the highest number any edition's tables hold.
constexpr int32_t EditionPresetLimit() {
  return std::max({PRESET_SCHEME_FIRST + PRESET_SCHEME_COUNT, PRESET_STANDARD_COUNT, PRESET_VARIANT_COUNT});
}

// The value-preset sets of the host's configuration that Schema can name:
// the smallest above After and the highest.
struct ValuePresetSets {
  int32_t After;
  int32_t Next;     // -1 while none
  int32_t Highest;  // -1 while none
};

int32_t NoteValuePresetSet(int16_t Subtype, const uint8_t*, uint32_t, void* User) {
  auto* Sets = static_cast<ValuePresetSets*>(User);
  // Subtype 1 is the base set, N + 2 set N.
  const int32_t Set = static_cast<uint16_t>(Subtype) - 2;
  if (Set < 0 || Set > SCHEMA_NUMBER_LAST) return 0;
  if (Set > Sets->After && (Sets->Next < 0 || Set < Sets->Next)) Sets->Next = Set;
  Sets->Highest = std::max(Sets->Highest, Set);
  return 0;
}

// Nothing when the configuration did not load.
ValuePresetSets FindValuePresetSets(int32_t After) {
  ValuePresetSets Sets{After, -1, -1};
  Zvm_Config_ForEachRecordChecked(ZVM_CONFIG_TYPE_VALUE_PRESET, 0, NoteValuePresetSet, &Sets);
  return Sets;
}

// The highest number offered (0 at least); the edition is detected.
int32_t HighestPresetOffered() {
  const int32_t Configured = std::max(FindValuePresetSets(-1).Highest, 0);
  for (int32_t Number = EditionPresetLimit() - 1; Number > Configured; --Number) {
    if (EditionOffers(Number)) return Number;
  }
  return Configured;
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
  Edition_Detect();
  return EditionOffers(Number) ? 1 : 0;
}

int32_t Schema_NextPresetOffered(int32_t After) {
  if (After < 0) return 0;
  if (After >= SCHEMA_NUMBER_LAST) return -1;
  const int32_t Next = FindValuePresetSets(After).Next;
  Edition_Detect();
  const int32_t Limit = std::min(Next < 0 ? SCHEMA_NUMBER_LAST + 1 : Next, EditionPresetLimit());
  for (int32_t Number = After + 1; Number < Limit; ++Number) {
    if (EditionOffers(Number)) return Number;
  }
  return Next;
}

void Wertebereich_Schema(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_Zahl_0_9999(Id, Candidate, Info);
  if ((Info->Flags & VALUE_INFO_STATIC_ONLY) != 0) return;
  // A number without a preset would only wipe the settings.
  Edition_Detect();
  const int32_t Highest = HighestPresetOffered();
  if (Highest < Info->Max) Info->Max = Highest;
  if (!Schema_IsPresetOffered(Candidate)) Info->CandidateBlocked = 1;
  Info->NextCandidate = Schema_NextPresetOffered;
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
