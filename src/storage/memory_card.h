// The memory-card unit: a thread of its own, woken once a second, that
// follows the card through the loop handler, publishes its state in the
// SDKarte_ status values the menus show, keeps the list of settings files,
// writes the daily log at the logging interval and carries out the requests
// of the user interface (save settings to a file, load them from one, eject
// the card).
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "values/value_table.h"

struct RedsState;
struct ValueDescriptor;
struct ZfuState;

// What the unit needs of the layers above it; the application installs it.
// Without it the controller has not started: nothing is logged, and a
// settings file is read without a lock and not saved.
struct MemoryCardHooks {
  int32_t (*IsStartupDelayOver)();
  // Appends a record of the data logger's page to the day's log file.
  Zvm_Error (*LogDataLogger)(ZfuState* State, int32_t Interval);
  // The application's settings lock around the reading of a settings file
  // (1 take, 0 release), and the save of settings block 1 after it.
  void (*LockSettings)(int32_t Lock);
  void (*SaveSettings)();
  // How many values of the settings buffer in the state's transfer buffer
  // (Length bytes) the host's import would refuse as a checked write does;
  // a settings file with any is not loaded.
  int32_t (*CountRefusedValues)(RedsState* State, int32_t Length);
};
// Null brings back the answers of a controller that has not started.
void SdKarte_InstallHooks(const MemoryCardHooks* Hooks);
// The hooks installed (those of a controller that has not started: all null).
const MemoryCardHooks* SdKarte_GetHooks();

// Memory-card start-up: the card's paths from the edition, the file
// utilities, the card event and the thread; a negative status ends the
// controller's start-up.
Zvm_Error SdKarte_Initialisiere();
// Wakes the memory-card thread; the main cycle calls it once a second.
void SdKarte_Wecke();
// The unit's value-changed hook: nothing to do, 0.
int32_t SdKarte_WertGeaendert(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);
// Prepares a state for a transfer of settings block 1 in 512-byte settings
// buffers (the host's export and import, the settings files).
Zvm_Error SdKarte_InitialisiereRedsState(RedsState* State);
// Lists the ten settings files with the highest numbers and the name the
// next one gets.
Zvm_Error SdKarte_AktualisiereDateiliste();
