// The device information that depends on the edition.
#include "values/edition.h"
#include "values/value_access.h"
#include "values/version.h"
#include "util/config_records.h"

namespace {

void OnStringRecord(int32_t RecordIndex, const char* String1, const char* String2, const char* String3,
                    void* User) {
  Controller_SetDeviceStrings(RecordIndex, String1, String2, String3);
}

}  // namespace

void Controller_InitDeviceInfo() {
  Version_SetString(Id_Vado_Versionsnummer, "-");
  Version_SetString(Id_Vado_Artikelnummer, "");
  // Without a loaded chain there are no records and nothing happens; a later
  // record overwrites an earlier one.
  Zvm_Config_ForEachStringRecord(OnStringRecord, nullptr);
  Version_SetString(Id_Bios_Versionsnummer, "-");
  Value_SetRawById(Id_Bios_CustomizationId, static_cast<int32_t>(Edition_GetId()));
}
