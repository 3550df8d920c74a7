#include "core/device_info.h"

#include "core/edition.h"
#include "core/value_access.h"
#include "kernel/format.h"
#include "util/config_records.h"

namespace {

constexpr ValueId VadoVersionsnummerId = 19947;
constexpr ValueId VadoArtikelnummerId = 19948;
constexpr ValueId BiosVersionsnummerId = 19949;
constexpr ValueId BiosCustomizationIdId = 19951;

// The text of a raw text value, cut to its block with the terminator.
void SetText(ValueId Id, const char* Text) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  if (Descriptor == nullptr || Descriptor->Target.Variable == nullptr ||
      (Descriptor->Type & 0xF000) != VALUE_TYPE_RAW) {
    return;
  }
  Zvm_Format_CopyString(static_cast<char*>(Descriptor->Target.Variable), Text != nullptr ? Text : "",
                        static_cast<int32_t>(ValueType_ByteBlockLength(Descriptor->Type)));
}

void SetStrings(int32_t RecordIndex, const char* String1, const char* String2, const char* String3, void* User) {
  Controller_SetDeviceStrings(RecordIndex, String1, String2, String3, User);
}

}  // namespace

int32_t Controller_SetDeviceStrings(int32_t, const char* String1, const char* String2, const char*, void*) {
  SetText(VadoVersionsnummerId, String1);
  SetText(VadoArtikelnummerId, String2);
  return 0;
}

void Controller_InitDeviceInfo() {
  SetText(VadoVersionsnummerId, "-");
  SetText(VadoArtikelnummerId, "");
  Zvm_Config_ForEachStringRecord(SetStrings, nullptr);
  SetText(BiosVersionsnummerId, "-");
  Value_SetRawById(BiosCustomizationIdId, static_cast<int32_t>(Edition_GetId()));
}
