// Settings change tracking and write locks: every change of a settings byte
// range is reported here; the block that holds it gets its RAM image
// refreshed and is saved at once, or, while a settings write lock is held,
// when the last lock is released.
#pragma once

#include <cstdint>

#include "values/value_table.h"
#include "kernel/error.h"

constexpr int SETTINGS_LOCK_SLOTS = 5;
// Seconds a lock lives unless its owner takes it again.
constexpr int32_t SETTINGS_LOCK_SECONDS = 10;

// Marks Length bytes at Address changed. Only the start address decides the
// block. Quiet: refresh the RAM image only, no save. A null or empty range
// with Quiet clear writes the saves that are pending (when no lock is held).
Zvm_Error Settings_MarkChanged(void* Address, uint32_t Length, int32_t Quiet);
// Quiet for a change the controller makes of its own accord (its firmware
// signature in a new data directory): counted, but as no one's change.
constexpr int32_t SETTINGS_QUIET_OWN = 2;
// Copies Length bytes at Address from the default image of their settings
// block and marks them changed; inside the volatile block the bytes are
// zeroed without a change report; anywhere else nothing happens.
Zvm_Error Settings_RestoreDefaults(void* Address, uint32_t Length, int32_t Quiet);

// Write locks. A handle is a byte its owner keeps: 0 not held, 1..5 the slot
// number + 1. Taking a held lock again refreshes its countdown.
Zvm_Error Settings_TakeWriteLock(uint8_t* Handle);
Zvm_Error Settings_ReleaseWriteLock(uint8_t* Handle);
int32_t Settings_IsWriteLocked();
// Once a second: every held lock counts down; a lock that reaches 0 is
// released as its owner would release it (its handle byte becomes 0).
void Settings_CountDownWriteLocks();

// The controller's reaction to a value that was set: a clock value asks for
// the clock write, any other value marks its variable changed.
void Controller_OnValueChanged(ValueId Id, const ValueDescriptor* Descriptor);

// Bytes that a change report covers for a value of this type: 1 for bits and
// 8-bit types, 2 for 16-bit, 4 for 32-bit, 0 for every other type.
uint32_t Settings_GetValueSize(uint16_t Type);

// The changes of the settings blocks, counted as they are made, and how far
// the storage has got with them, so that whoever must say what an end now
// would lose can tell without waiting for the controller (a storage call that
// does not return holds it). Every change of block 1 counts, quiet or not; of
// block 2 (the controller's counters, saved now and then) only a change that
// asks for its save, or one counted on purpose (Settings_CountChange). Each
// figure of a block only grows (and wraps); they are read without a lock.
struct SettingsChangeCounts {
  // Changes counted so far.
  uint32_t Made;
  // Made as of the last change that someone made (the user, a peer, the
  // keys, the card, a command): the controller's own changes
  // (SETTINGS_QUIET_OWN) after it lose nothing that anyone set.
  uint32_t Someone;
  // Made when the running or last write of the block took its data.
  uint32_t Begun;
  // Made when the data of the block last known on the disk were taken: a
  // write whose copies were synced, or a save that found them equal.
  uint32_t Saved;
  // Made when the controller's start was over: what its start changed is
  // its own, not this run's.
  uint32_t AtStart;
};
// Block 1 or 2; zeros for any other.
SettingsChangeCounts Settings_GetChangeCounts(int32_t Block);
// A change of the bytes at Address counted whatever its kind (a raw write of
// a host); nothing outside the two blocks.
void Settings_CountChange(const void* Address);
// The storage took the block's data for a write (Begun), or knows them on
// the disk (Saved: the flush that put them there returned and they read
// back as written) as of the count Made it read before it took them.
void Settings_NoteWriteBegun(int32_t Block, uint32_t Made);
void Settings_NoteSaved(int32_t Block, uint32_t Made);
// The start is over: everything it changed counts as its own.
void Settings_SettleStartChanges();

// Where the change reports send their requests: the storage of the two
// settings blocks installs them (refresh the RAM image, write to storage; each
// with one flag per block).
struct SettingsStorageHooks {
  void (*RequestRamRefresh)(int32_t Block1, int32_t Block2);
  void (*RequestWrite)(int32_t Block1, int32_t Block2);
};
// Null brings back the hooks that do nothing.
void Settings_InstallStorageHooks(const SettingsStorageHooks* Hooks);
