/*
 * Holds the single storage state behind the value store and passes refresh and write requests for
 * its two blocks on to it, through a hook table that SettingsStorage_Install hands over.
 */
#include "storage/settings_storage.h"

#include "storage/redundant_storage.h"
#include "values/settings.h"
#include "storage/test_support.h"

namespace {

RedsState StorageOfTheValueStore() {
  RedsState Fresh{};
  Fresh.Descriptor = &RedundantStorage_ValueStoreDescriptor;
  return Fresh;
}

RedsState Storage = StorageOfTheValueStore();

void RequestRamRefresh(int32_t Block1, int32_t Block2) {
  RedundantStorage_RequestUpdateDataInRamSM(&Storage, Block1, Block2);
}

void RequestWrite(int32_t Block1, int32_t Block2) { RedundantStorage_RequestWriteStorageSM(&Storage, Block1, Block2); }

const SettingsStorageHooks Hooks = {RequestRamRefresh, RequestWrite};

}  // namespace

RedsState* Controller_GetRedsState() { return &Storage; }

void SettingsStorage_Install() { Settings_InstallStorageHooks(&Hooks); }

// Assigns into the same object, so pointers already returned by Controller_GetRedsState stay
// valid.
void SettingsStorage_ResetForTest() { Storage = StorageOfTheValueStore(); }
