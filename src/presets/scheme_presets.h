// The system-scheme presets: the settings of a plumbing layout written into
// settings block 1 in one step, chosen by preset number and the device's
// edition. A preset writes the values' variables directly: no change hook
// runs and nothing is marked changed; its callers mark and save.
#pragma once

#include <cstdint>

#include "values/value_info.h"

// Applies preset Number of the device's edition: the VARNO edition writes the
// store differences and its scheme preset, or else the standard preset; the
// editions with heating-circuit presets write their variant preset, or else
// set the system number to 1; every other edition writes its standard
// preset. SystemId and Unused are not read. Always 0.
int32_t Schema_ApplySchemePresetsByEdition(int32_t SystemId, int32_t Number, int32_t Unused);
// 1 when the edition's presets set every system number the user chooses
// back to one value (*Fixed): its scheme is chosen otherwise. Else 0.
int32_t Schema_EditionFixesSystemNumber(int32_t* Fixed);
// Scheme preset Number (100..503): 1 when written, 0 (nothing written) when
// the number has no scheme preset.
int32_t Schema_WriteSchemePreset(int32_t Number);
// Standard preset 1..27; any other number writes nothing.
void Schema_WriteStandardPreset(int32_t Number);
// Variant preset 1..11, 21, 22: 1 when written; 0 for any other number, and
// for 10 and 11 on a device that is not of the Lumbrixol GD edition.
int32_t Schema_WriteVariantPreset(int32_t Number);
// The edition's factory set-up 1 or 2 with its common part: 1 when written;
// 0 (nothing written) for any other number.
int32_t Schema_WriteEditionPreset(int32_t Number);
// The writes of all presets whose value the table lacks (0 in a sound build:
// the generator checks every name).
int32_t Schema_CountPresetWritesWithoutValue();

// 1 when choosing Number as Schema writes something of this device's own:
// a preset of its edition or value presets of the host's configuration; and
// for 0, the defaults alone (the value's default, which a settings file
// carries back). 0 for any other number, which would only wipe the
// settings.
int32_t Schema_IsPresetOffered(int32_t Number);
// The preset numbers in order, for a list of what a device offers: the
// smallest number above After, up to SCHEMA_NUMBER_LAST, that
// Schema_IsPresetOffered takes; -1 when there is none.
int32_t Schema_NextPresetOffered(int32_t After);
// The highest number Schema takes (its four digits).
constexpr int32_t SCHEMA_NUMBER_LAST = 9999;

// Schema's describe callback: the four-digit range 0..9999 as its row gives
// it, and, unless only the static description is asked, the limit lowered to
// the highest preset number offered, a candidate without a preset blocked and
// the numbers offered named one by one (NextCandidate).
void Wertebereich_Schema(ValueId Id, int32_t Candidate, ValueInfo* Info);

// A preset chosen by the user: block 1 from its defaults, the host's value
// presets of set Number, then preset Number of the edition, keeping the
// operator code and the language; Schema := Number; block 1 is saved. 1 when
// the host holds value presets for Number, else 0.
int32_t Schema_ApplyPreset(int32_t Number);

// What the higher layers add to Schema_ApplyPreset: the application's
// settings write lock (Lock 0 releases it and applies the language again),
// the user level recomputed from the operator code kept (restarting its
// time-out when it is above 0), and the save of the whole of block 1.
struct SchemaPresetHooks {
  void (*LockSettings)(int32_t Lock);
  void (*CheckOperatorCode)(int16_t Code);
  void (*SaveSettings)();
};
// Null brings back the hooks of this layer: a write lock of its own, no user
// level, block 1 marked changed for saving.
void Schema_InstallPresetHooks(const SchemaPresetHooks* Hooks);
