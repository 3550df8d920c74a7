// Version information: the software identity as values of the value table.
// Three constant texts of the build are computed values whose format
// callbacks print them; the strings of a second processor (from the host's
// configuration records), the boot firmware's version and the edition's
// customization id are variables of the volatile block, filled after every
// load of the defaults.
#pragma once

#include <cstdint>

#include "values/named_values.h"

// The identity of this build. The build identifier is the changeset's full
// form (twelve hexadecimal digits), the short form its first four, so that
// the start-up screen and the version page name the same build.
inline constexpr const char* VERSION_ARTICLE_NUMBER = "10386247";
inline constexpr const char* VERSION_BUILD = "rc3";
inline constexpr const char* VERSION_BUILD_ID = "59b45e1d0a7c";
inline constexpr int32_t VERSION_CHANGESET_LENGTH = 4;

// The device strings are text blocks of this many bytes, terminator included.
inline constexpr int32_t VERSION_STRING_SIZE = 32;

// Fills Vado_Versionsnummer ("-" unless a configuration string record
// supplies it), Vado_Artikelnummer (empty unless supplied), Bios_Versionsnummer
// ("-") and Bios_CustomizationId (the edition's id). Called after every load
// of the defaults.
void Controller_InitDeviceInfo();
// The article number the controller runs with: the one the host reports, or
// the plain product's when it reports none.
uint32_t Version_GetArticleNumber();
// One configuration string record: String1 becomes Vado_Versionsnummer and
// String2 Vado_Artikelnummer, each cut to 31 bytes; a missing string leaves
// its value as it is. Returns 0.
int32_t Controller_SetDeviceStrings(int32_t RecordIndex, const char* String1, const char* String2,
                                    const char* String3);

// Writes Text into the device string Id (a text block of at least
// VERSION_STRING_SIZE bytes), cut to 31 bytes; the rest of the block is
// cleared. A null text or another value changes nothing.
void Version_SetString(ValueId Id, const char* Text);

// The format callbacks: the constant texts whatever the flags, and the
// customization id as a plain number.
uint32_t Format_Softwareartikelnummer(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_Buildversion(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_ShortChangesetId(ValueId Id, int32_t Value, uint32_t Flags);
uint32_t Format_Bios_CustomizationId(ValueId Id, int32_t Value, uint32_t Flags);
