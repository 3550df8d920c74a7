// The device information that depends on the edition; apart from the other
// version values so that only the defaults loading pulls the edition in.
#include "core/value_access.h"
#include "core/version.h"
#include "util/config_records.h"

// The edition's customization id (the edition module detects the edition on
// first use).
uint32_t Edition_GetId();

namespace {

void OnStringRecord(int32_t RecordIndex, const char* String1, const char* String2, const char* String3,
                    void* User) {
  Controller_SetDeviceStrings(RecordIndex, String1, String2, String3);
}

}  // namespace

void Controller_InitDeviceInfo() {
  Version_SetString(VersionId_VadoVersionsnummer, "-");
  Version_SetString(VersionId_VadoArtikelnummer, "");
  // Without a loaded chain there are no records and nothing happens; a later
  // record overwrites an earlier one.
  Zvm_Config_ForEachStringRecord(OnStringRecord, nullptr);
  Version_SetString(VersionId_BiosVersionsnummer, "-");
  Value_SetRawById(VersionId_BiosCustomizationId, static_cast<int32_t>(Edition_GetId()));
}
