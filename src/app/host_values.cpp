#include "app/host_values.h"

#include <cstdio>
#include <cstring>

#include "app/host_transfer.h"
#include "control/common/optional_functions.h"
#include "control/common/sensors.h"
#include "control/common/system_scheme.h"
#include "presets/scheme_presets.h"
#include "ranges/range_contract.h"
#include "ranges/value_hooks.h"
#include "storage/redundant_storage.h"
#include "storage/settings_tally.h"
#include "ui/graphics/screen_record.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"
#include "values/value_store.h"

namespace {

int32_t KeptOf(ValueId Id, const ValueDescriptor* Descriptor) {
  if (Value_IsCarryValue(Id, Descriptor)) return HOST_KEPT_CARRIED;
  uint16_t Type = Descriptor->Type;
  if (!ValueType_IsNumber(Type) && !ValueType_IsByteBlock(Type)) return HOST_KEPT_NONE;
  switch (ValueStore_GetBlock(Descriptor->Target.Variable())) {
    case 1:
      return HOST_KEPT_SETTINGS;
    case 2:
      return HOST_KEPT_STORED;
    case 3:
      return HOST_KEPT_VOLATILE;
    default:
      return HOST_KEPT_NONE;
  }
}

// The refusals that depend on the type alone.
int32_t CheckType(const ValueDescriptor* Descriptor) {
  if (Descriptor == nullptr) return HOST_SET_UNKNOWN;
  uint16_t Type = Descriptor->Type;
  if (Type == VALUE_TYPE_COMPUTED) return HOST_SET_COMPUTED;
  if (Type == VALUE_TYPE_GROUP) return HOST_SET_GROUP;
  if (ValueType_IsByteBlock(Type)) return HOST_SET_BLOCK;
  return 0;
}

// A system number the scheme table offers; the menus offer no other, and
// the set-up would stop at a code its list lacks.
bool IsOfferedScheme(int32_t Value) {
  int32_t AA = 0, BB = 0, CC = 0;
  Schema_SplitNumber(static_cast<uint32_t>(Value), &AA, &BB, &CC);
  return Value <= 999999 && Schema_FindRow(AA, BB, CC) != nullptr && Schema_FindeCode(AA * 100 + BB * 10 + CC) != nullptr;
}

// A system number in a settings file: on an edition whose presets set every
// choice back to one number only that one is this controller's (a file of
// another article holds a scheme it would not keep), else a scheme offered.
// The number the controller holds now is its own: its own export imports.
int32_t ImportedSystemNumberRefusal(int32_t Value) {
  if (Value == Value_GetById(Id_Solar_SystemId)) return 0;
  int32_t Fixed = 0;
  if (Schema_EditionFixesSystemNumber(&Fixed)) return Value == Fixed ? 0 : HOST_SET_NOT_KEPT;
  return IsOfferedScheme(Value) ? 0 : HOST_SET_NO_SCHEME;
}

struct ImportCheck {
  HostImportRefusal* Refused;
  int32_t Capacity;
  int32_t Count;
};
ImportCheck Checking;

// Only what the import would apply is checked: a value in another form is
// left as it is, and the survey counts it as not applied.
void CheckImportValue(ValueId Id, int32_t Value, bool Number, bool Applied, void* Context) {
  auto* C = static_cast<ImportCheck*>(Context);
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  if (!Applied || !Number || Descriptor == nullptr || !ValueType_IsNumber(Descriptor->Type)) return;
  int32_t Reason = 0;
  if (!ValueType_FitsNumber(Descriptor->Type, Value)) {
    Reason = HOST_SET_WIDTH;
  } else {
    ValueInfo Info{};
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfo(Id, Descriptor, Value, &Info, 1);
    Reason = Value < Info.NominalMin ? HOST_SET_BELOW : Value > Info.NominalMax ? HOST_SET_ABOVE : 0;
    // The controller's own export holds what its set-up stores beyond the
    // ranges (function ids, instance numbers): a file of its own imports.
    if (Reason != 0 && Range_IsSetUpForm(Id, Info, Value)) Reason = 0;
    if (Reason == 0 && Id == Id_Solar_SystemId) Reason = ImportedSystemNumberRefusal(Value);
  }
  if (Reason == 0) return;
  if (C->Count < C->Capacity) C->Refused[C->Count] = HostImportRefusal{Id, Value, Reason};
  ++C->Count;
}

int32_t ReadingAt(int32_t Type, int32_t Milliohm, uint8_t* Status) {
  SensorErgebnis E = Sensoren_WandleWiderstand(Type, Milliohm / 1000.0, 0, 0);
  *Status = E.Status;
  return E.Wert_C;
}

// A character as the search compares it: letters of ASCII and Latin-1 in
// lower case.
uint16_t Folded(uint16_t C) {
  if (C >= 'A' && C <= 'Z') return static_cast<uint16_t>(C + 32);
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return static_cast<uint16_t>(C + 32);
  return C;
}

bool IsBlank(uint16_t C) { return C == ' ' || C == '\t' || C == 0xA0; }

// Whether the text line reads as the text: blanks at the ends left out, runs
// of blanks taken as one, case not counted.
bool LineReads(const uint16_t* Text, int32_t Length) {
  const uint16_t* Line = TextLine;
  int32_t At = 0;
  while (At < Length && IsBlank(Text[At])) ++At;
  int32_t End = Length;
  while (End > At && IsBlank(Text[End - 1])) --End;
  while (*Line != 0 && IsBlank(*Line)) ++Line;
  while (At < End) {
    if (IsBlank(Text[At])) {
      if (!IsBlank(*Line)) return false;
      while (At < End && IsBlank(Text[At])) ++At;
      while (IsBlank(*Line)) ++Line;
      continue;
    }
    if (Folded(Text[At]) != Folded(*Line)) return false;
    ++At;
    ++Line;
  }
  while (IsBlank(*Line)) ++Line;
  return *Line == 0;
}

// Whether the candidate prints as the text, with its unit or as the number
// alone (a threshold shown divided, 5.1 for 510 in 0.01 bar, is typed so).
bool Reads(ValueId Id, const ValueDescriptor* Descriptor, int32_t Candidate, const uint16_t* Text, int32_t Length) {
  TextLine[0] = 0;
  Value_Format(Id, Descriptor, Candidate, VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT, 1);
  if (LineReads(Text, Length)) return true;
  TextLine[0] = 0;
  Value_Format(Id, Descriptor, Candidate, VALUE_FORMAT_NUMBER, 1);
  return TextLine[0] != 0 && LineReads(Text, Length);
}

}  // namespace

int32_t Controller_FindValueByText(int32_t Id, const uint16_t* Text, int32_t Length, int32_t* Value) {
  const ValueDescriptor* Descriptor = Id > 0 && Id <= 0xFFFF ? Value_FindDescriptor(static_cast<ValueId>(Id)) : nullptr;
  if (Descriptor == nullptr || Text == nullptr || Value == nullptr || Length <= 0) return HOST_FIND_NONE;
  auto V = static_cast<ValueId>(Id);
  ValueInfo Info{};
  Value_GetInfo(V, Descriptor, Value_GetById(V), &Info, 1);
  const int64_t Step = Info.Step < 1 ? 1 : Info.Step;
  const int64_t Count = (int64_t{Info.NominalMax} - Info.NominalMin) / Step + 1;
  const int32_t Language = Menu_GetLanguage();
  int32_t Result = Count > HOST_FIND_LIMIT ? HOST_FIND_TOO_MANY : HOST_FIND_NONE;
  // The current language first, then English, so that a script written in
  // English runs whatever language the controller shows.
  for (int32_t Pass = 0; Pass < 2 && Result != 0; ++Pass) {
    if (Pass == 1) {
      if (Language == LANGUAGE_EN) break;
      Menu_SetLanguage(LANGUAGE_EN);
    }
    const int32_t Current = Value_GetById(V);
    if (Reads(V, Descriptor, Current, Text, Length)) {
      *Value = Current;
      Result = 0;
      break;
    }
    for (int64_t I = 0; I < Count && Count <= HOST_FIND_LIMIT; ++I) {
      const auto Candidate = static_cast<int32_t>(Info.NominalMin + I * Step);
      if (Reads(V, Descriptor, Candidate, Text, Length)) {
        *Value = Candidate;
        Result = 0;
        break;
      }
    }
  }
  Menu_SetLanguage(Language);
  return Result;
}

void Controller_DescribeValue(int32_t Id, int32_t Candidate, int32_t* Out, int32_t Count) {
  if (Out == nullptr || Count <= 0) return;
  int32_t Record[HOST_VALUE_FIELDS] = {};
  const ValueDescriptor* Descriptor = Id > 0 && Id <= 0xFFFF ? Value_FindDescriptor(static_cast<ValueId>(Id)) : nullptr;
  if (Descriptor != nullptr) {
    auto Value = static_cast<ValueId>(Id);
    ValueInfo Info{};
    Value_GetInfo(Value, Descriptor, Candidate, &Info, 1);
    Record[HOST_VALUE_EXISTS] = 1;
    Record[HOST_VALUE_TYPE] = Descriptor->Type;
    Record[HOST_VALUE_FLAGS] = Descriptor->Flags;
    Record[HOST_VALUE_KEPT] = KeptOf(Value, Descriptor);
    Record[HOST_VALUE_KIND] = Info.Kind;
    Record[HOST_VALUE_MIN] = Info.Min;
    Record[HOST_VALUE_MAX] = Info.Max;
    Record[HOST_VALUE_STEP] = Info.Step < 1 ? 1 : Info.Step;
    Record[HOST_VALUE_NOMINAL_MIN] = Info.NominalMin;
    Record[HOST_VALUE_NOMINAL_MAX] = Info.NominalMax;
    Record[HOST_VALUE_BLOCKED] = Info.CandidateBlocked;
    Record[HOST_VALUE_TARGET] =
        Descriptor->Type == VALUE_TYPE_ALIAS && Descriptor->Target.Alias() != nullptr ? Descriptor->Target.Alias()(Value)
                                                                                    : Id;
    Record[HOST_VALUE_ACTIVE] = static_cast<int32_t>(Value_IsActiveById(Value, 1));
  }
  std::memcpy(Out, Record, sizeof(int32_t) * static_cast<size_t>(Count < HOST_VALUE_FIELDS ? Count : HOST_VALUE_FIELDS));
}

int32_t Controller_FormatValue(int32_t Id, int32_t Value, uint16_t* Out, int32_t Capacity) {
  if (Out == nullptr || Capacity <= 0) return 0;
  Out[0] = 0;
  const ValueDescriptor* Descriptor = Id > 0 && Id <= 0xFFFF ? Value_FindDescriptor(static_cast<ValueId>(Id)) : nullptr;
  if (Descriptor == nullptr) return 0;
  Value_Format(static_cast<ValueId>(Id), Descriptor, Value, VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT, 1);
  return Text_CopyLine(Out, Capacity, TextLine);
}

int32_t Controller_CheckValue(int32_t Id, int32_t Value) {
  const ValueDescriptor* Descriptor = Id > 0 && Id <= 0xFFFF ? Value_FindDescriptor(static_cast<ValueId>(Id)) : nullptr;
  auto Target = static_cast<ValueId>(Id);
  // A carry value has no variable of its own; its change routine takes the
  // number within its range.
  const bool Carried = Value_IsCarryValue(Target, Descriptor);
  int32_t Refused = Carried ? 0 : CheckType(Descriptor);
  if (Refused < 0) return Refused;
  const ValueDescriptor* Variable = Descriptor;
  if (Descriptor->Type == VALUE_TYPE_ALIAS) {
    // The alias is written as its editor writes it: both unit copies follow.
    Target = Descriptor->Target.Alias() != nullptr ? Descriptor->Target.Alias()(Target) : 0;
    Variable = Value_FindDescriptor(Target);
    Refused = CheckType(Variable);
    if (Refused < 0) return Refused;
  }
  // Schema's range and blocked candidates are its preset numbers: a number
  // outside them is told as such.
  if (Id == Id_Schema && !Schema_IsPresetOffered(Value)) return HOST_SET_NO_PRESET;
  ValueInfo Info{};
  Value_GetInfo(static_cast<ValueId>(Id), Descriptor, Value, &Info, 1);
  if (Info.NominalMin == Info.NominalMax && Info.Min == Info.Max) return HOST_SET_CONSTANT;
  if (Value < Info.Min) return HOST_SET_BELOW;
  if (Value > Info.Max) return HOST_SET_ABOVE;
  // A range wider than the variable must not let a value lose its high bits.
  if (!ValueType_FitsNumber(Variable->Type, Value)) return HOST_SET_WIDTH;
  int32_t Step = Info.Step < 1 ? 1 : Info.Step;
  if ((static_cast<int64_t>(Value) - Info.NominalMin) % Step != 0) return HOST_SET_OFF_STEP;
  if (Info.CandidateBlocked > 0) return HOST_SET_BLOCKED;
  if (Id == Id_Solar_SystemId && !IsOfferedScheme(Value)) return HOST_SET_NO_SCHEME;
  // A slot's Type alone would leave the slot without its instance number,
  // relays and defaults, which only adding the function gives it.
  if (App_IstFunktionsTyp(static_cast<ValueId>(Id)) && Value != Value_GetById(static_cast<ValueId>(Id))) {
    return HOST_SET_FUNCTION_TYPE;
  }
  return 0;
}

int32_t Controller_IsPlantKnown() { return Anzeige_HatUmgebung() != 0 ? 1 : 0; }

int32_t Controller_SetValueChecked(int32_t Id, int32_t Value) {
  int32_t Refused = Controller_CheckValue(Id, Value);
  if (Refused < 0) return Refused;
  auto Value16 = static_cast<ValueId>(Id);
  Value_SetById(Value16, Value);
  // Carried into the totals, it reads 0 again.
  if (Value_IsCarryValue(Value16, Value_FindDescriptor(Value16))) return 0;
  // The operator code sets the user level as its page does; a code that is
  // none of the operator codes is cleared now, not only at the next start.
  if (Value16 == Id_Bedienercode) {
    auto Code = static_cast<int16_t>(Value_GetById(Value16));
    Anzeige_PruefeBedienercode(&Code);
  }
  return Value_GetById(Value16) == Value ? 0 : HOST_SET_NOT_KEPT;
}

int32_t Controller_CheckRawWrite(int32_t Id, int32_t Value) {
  const ValueDescriptor* Descriptor = Id > 0 && Id <= 0xFFFF ? Value_FindDescriptor(static_cast<ValueId>(Id)) : nullptr;
  if (Descriptor == nullptr) return HOST_SET_UNKNOWN;
  if (Descriptor->Type == VALUE_TYPE_ALIAS) return HOST_SET_ALIAS_RAW;
  if (Value_IsCarryValue(static_cast<ValueId>(Id), Descriptor)) return HOST_SET_CARRY_RAW;
  int32_t Refused = CheckType(Descriptor);
  if (Refused == HOST_SET_BLOCK) return 0;  // a word of the block
  if (Refused < 0) return Refused;
  return ValueType_FitsNumber(Descriptor->Type, Value) ? 0 : HOST_SET_WIDTH;
}

int32_t Controller_CheckImportValues(const uint8_t* Buffer, int32_t Length, HostImportRefusal* Refused,
                                     int32_t Capacity) {
  if (Buffer == nullptr || Length <= 0) return 0;
  Checking = ImportCheck{Refused, Refused != nullptr && Capacity > 0 ? Capacity : 0, 0};
  RedsState State;
  if (Controller_InitTransferState(&State) < 0) return 0;
  for (int32_t At = 0; At < Length; At += HOST_TRANSFER_CHUNK) {
    int32_t Chunk = Length - At < HOST_TRANSFER_CHUNK ? Length - At : HOST_TRANSFER_CHUNK;
    std::memcpy(State.Buffer, Buffer + At, static_cast<size_t>(Chunk));
    State.DataVersion = -1;
    RedundantStorage_ListPairsInBufferKeyed(&State, Chunk, CheckImportValue, &Checking);
  }
  return Checking.Count;
}

int32_t Controller_CountRefusedInChunk(RedsState* State, int32_t Length) {
  if (State == nullptr || Length <= 0) return 0;
  Checking = ImportCheck{nullptr, 0, 0};
  const int32_t DataVersion = State->DataVersion;
  RedundantStorage_ListPairsInBufferKeyed(State, Length, CheckImportValue, &Checking);
  State->DataVersion = DataVersion;
  return Checking.Count;
}

namespace {

struct KeptSettings {
  bool Held;
  uint8_t Block1[VALUE_STORE_BLOCK1_SIZE];
  uint8_t Block2[VALUE_STORE_BLOCK2_SIZE];
  int32_t Level;  // the user level that goes with the kept operator code
};
KeptSettings Kept;

// Puts back the bytes that differ from the kept copy and marks only those
// for the save, as a save may have taken them meanwhile: the next save
// writes what was changed, not the whole block.
void RestoreChangedRuns(uint8_t* Block, const uint8_t* Copy, size_t Size) {
  size_t At = 0;
  while (At < Size) {
    if (Block[At] == Copy[At]) {
      ++At;
      continue;
    }
    size_t End = At;
    while (End < Size && Block[End] != Copy[End]) ++End;
    std::memcpy(Block + At, Copy + At, End - At);
    Settings_MarkChanged(Block + At, static_cast<uint32_t>(End - At), 0);
    At = End;
  }
}

}  // namespace

void Controller_KeepSettings(bool Restore) {
  if (!Restore) {
    std::memcpy(Kept.Block1, ValueStoreBlock1, sizeof Kept.Block1);
    std::memcpy(Kept.Block2, ValueStoreBlock2, sizeof Kept.Block2);
    Kept.Level = Anzeige_GetBenutzerstufe();
    Kept.Held = true;
    return;
  }
  if (!Kept.Held) return;
  RestoreChangedRuns(ValueStoreBlock1, Kept.Block1, sizeof Kept.Block1);
  RestoreChangedRuns(ValueStoreBlock2, Kept.Block2, sizeof Kept.Block2);
  if (Anzeige_GetBenutzerstufe() != Kept.Level) Anzeige_SetBenutzerstufe(Kept.Level);
}

void Controller_SurveySettings(const uint8_t* Buffer, int32_t Length, HostSettingsSurvey* Survey) {
  if (Survey == nullptr) return;
  *Survey = HostSettingsSurvey{0, -1, 0, 0, 0, 0, 0, 0};
  RedsState State;
  if (Controller_InitTransferState(&State) < 0) {
    Survey->BadChunk = 0;
    return;
  }
  Survey->Expected = RedundantStorage_CountExportedValues(&State);
  if (Buffer == nullptr || Length <= 0) return;
  for (int32_t At = 0; At < Length; At += HOST_TRANSFER_CHUNK) {
    int32_t Chunk = Length - At < HOST_TRANSFER_CHUNK ? Length - At : HOST_TRANSFER_CHUNK;
    ++Survey->Chunks;
    if (Chunk < HOST_TRANSFER_CHUNK) Survey->ShortBytes = Chunk;
    if (Controller_CheckSettingsBuffer(Buffer + At, Chunk) < 0 && Survey->BadChunk < 0) {
      Survey->BadChunk = Survey->Chunks - 1;
    }
  }
  HostSettingsCount Count{};
  Controller_WalkSettings(Buffer, Length, false, &Count);
  Survey->Settings = Count.Applied;
  Survey->Repeated = Count.Repeated;
  Survey->Skipped = Count.Skipped;
  Survey->Unreadable = Count.Unreadable;
}

int32_t Controller_ScreenText(uint16_t* Out, int32_t Capacity) {
  if (Out == nullptr || Capacity <= 0) return 0;
  const ScreenRecordItem* Items = nullptr;
  int32_t Count = ScreenRecord_Get(&Items);
  int32_t Length = 0;
  for (int32_t I = 0; I < Count; ++I) {
    const ScreenRecordItem& Item = Items[I];
    char Head[64];
    int Written = std::snprintf(Head, sizeof Head, "%c %d %d %d %d\t", Item.Image != nullptr ? 'B' : 'T', Item.X, Item.Y,
                                Item.Width, Item.Height);
    uint16_t Line[SCREEN_RECORD_TEXT + 96];
    int32_t At = 0;
    for (int J = 0; J < Written; ++J) Line[At++] = static_cast<uint8_t>(Head[J]);
    if (Item.Image != nullptr) {
      for (const char* Name = ScreenRecord_ImageName(Item.Image); *Name != 0; ++Name) {
        Line[At++] = static_cast<uint8_t>(*Name);
      }
    } else {
      // The characters under an editor's cursor stand in brackets.
      const int32_t MarkEnd = Item.MarkFirst + Item.MarkCount;
      for (int32_t J = 0; Item.Text[J] != 0; ++J) {
        if (Item.MarkCount > 0 && J == Item.MarkFirst) Line[At++] = '[';
        Line[At++] = Item.Text[J] == '\n' ? ' ' : Item.Text[J];
        if (Item.MarkCount > 0 && J + 1 == MarkEnd) Line[At++] = ']';
      }
    }
    Line[At++] = '\n';
    if (Length + At >= Capacity) break;
    std::memcpy(Out + Length, Line, sizeof(uint16_t) * static_cast<size_t>(At));
    Length += At;
  }
  Out[Length] = 0;
  return Length;
}

Zvm_Error Controller_SensorResistance(int32_t Type, int32_t TenthDegrees, int32_t* Milliohm) {
  if (Milliohm == nullptr) return ZVM_ERROR_NULL;
  if (Type != SENSORTYP_KTY && Type != SENSORTYP_PT500 && Type != SENSORTYP_PT1000) return ZVM_ERROR_RANGE;
  // The reading rises with the resistance: the first milliohm that reads the
  // temperature and the first that reads more bound the span; its middle is
  // the resistance asked for.
  auto FirstReading = [Type](int32_t Tenths) {
    int32_t Low = 100000;
    int32_t High = 5000000;
    while (Low < High) {
      int32_t Middle = Low + (High - Low) / 2;
      uint8_t Status;
      int32_t Reading = ReadingAt(Type, Middle, &Status);
      bool Below = Status == SENSORSTATUS_GUELTIG ? Reading < Tenths : Reading == SENSOR_KURZSCHLUSS;
      if (Below) {
        Low = Middle + 1;
      } else {
        High = Middle;
      }
    }
    return Low;
  };
  int32_t From = FirstReading(TenthDegrees);
  int32_t To = FirstReading(TenthDegrees + 1);
  uint8_t Status;
  if (To <= From || ReadingAt(Type, From, &Status) != TenthDegrees || Status != SENSORSTATUS_GUELTIG) {
    return ZVM_ERROR_RANGE;
  }
  *Milliohm = From + (To - 1 - From) / 2;
  return 0;
}
