// Device variant and edition: one firmware serves several variants, told
// apart by the article number the host reports. The edition record derived
// from it selects the partner edition (names, memory-card directory and
// settings-file pattern, presets), the extension modules' bus addresses and
// their number, and the defaults that the edition hooks give new blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/error.h"

// Flag bytes, numbered from the start of the record.
enum : int32_t {
  EDITION_FLAG_ALWAYS = 5,        // set for every variant
  EDITION_FLAG_TK4 = 11,          // the plain product
  EDITION_FLAG_VARNO = 13,        // the PELIK VARNO3 edition: edition hooks and presets
  EDITION_FLAG_BEMJQ2 = 15,       // the DOSKAR BEM JQ 2 edition (no article number selects it)
  EDITION_FLAG_LUMBRIXOL = 17,    // the Lumbrixol GD edition
  EDITION_FLAG_FIVE_MODULES = 19, // the variants with five extension modules
  EDITION_FLAG_VARIANT_PRESETS = 19,  // the same variants: heating-circuit presets instead of solar ones
  EDITION_FLAG_HEATING_CIRCUIT_CONTROLLER = 19,  // the same variants: the product category the menus ask
  EDITION_FLAG_FIRST = 4,
  EDITION_FLAG_LAST = 19,
};

constexpr uint32_t EDITION_ARTICLE_TK4 = 10386247;
constexpr uint32_t EDITION_ARTICLE_LUMBRIXOL = 10386250;
constexpr uint32_t EDITION_ARTICLE_VARNO = 10387739;

struct EditionRecord {
  uint32_t CustomizationId;  // the article number as reported
  uint8_t Flags[EDITION_FLAG_LAST - EDITION_FLAG_FIRST + 1];  // flag bytes 4..19, each 0 or 1
  // The device bus's addresses, in this order: the controller's own, and the
  // source-address bases of the live values of heating circuits, heat
  // meters, extension modules and pulse meters (item N sends as base + N - 1).
  uint16_t BusAddresses[5];
  uint8_t ModuleCount;       // 3 or 5
};
static_assert(offsetof(EditionRecord, Flags) == 4);
static_assert(offsetof(EditionRecord, BusAddresses) == 20);
static_assert(offsetof(EditionRecord, ModuleCount) == 30);

// Fills the record from the article number, once; the module count.
int32_t Edition_Detect();
// Each of these detects first when that has not happened yet.
uint32_t Edition_GetId();
const EditionRecord* Edition_GetRecord();
// 1 when the flag byte (4..19) is set.
int32_t Edition_HasFlag(int32_t FlagByte);
// The partner edition's display name (UTF-8), or null.
const char* Edition_GetDisplayName();
// The settings directory on the memory card, beginning with '/'.
const char* Edition_GetDirectory();
// The settings-file name pattern: '?' for each digit of the file number.
const char* Edition_GetSettingsFilePattern();
// The edition's start-up picture; this platform has none.
const uint8_t* Edition_GetBootBitmap();
