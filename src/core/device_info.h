// The device strings of the version information: the second processor's
// version and article number (from the host's configuration records), the
// boot firmware's version, and the edition's customization id.
#pragma once

#include <cstdint>

// Fills the four values; run after every load of the defaults.
void Controller_InitDeviceInfo();
// A string record of the configuration: the first string becomes the second
// processor's version, the second its article number, each cut to 31 bytes.
// 0.
int32_t Controller_SetDeviceStrings(int32_t RecordIndex, const char* String1, const char* String2,
                                    const char* String3, void* User);
