// Change tracking: which changes refresh and save which settings block, how
// write locks defer the save, and what a value set reports.
#include <gtest/gtest.h>

#include "core/value_fixture.h"

namespace valuetest {
namespace {

class SettingsTest : public ValueTest {
 protected:
  static const SettingsStorageRequests& Requests() { return Settings_GetStorageRequests(); }
  static uint8_t SaveBits() { return Controller_GetCycleFlags() & (CYCLE_SAVE_BLOCK1 | CYCLE_SAVE_BLOCK2); }
};

TEST_F(SettingsTest, ChangeOfABlockRefreshesAndSavesThatBlock) {
  struct Case {
    void* Address;
    uint32_t Length;
    int32_t Quiet;
    uint32_t Refresh1, Refresh2, Write1, Write2;
  } Cases[] = {
      {ValueStoreBlock1 + 100, 2, 0, 1, 0, 1, 0},
      {ValueStoreBlock2 + 100, 4, 0, 0, 1, 0, 1},
      {ValueStoreBlock1 + 100, 2, 1, 1, 0, 0, 0},    // quiet: the RAM image only
      {ValueStoreBlock1 + 15183, 8, 0, 1, 0, 1, 0},  // the start address decides
      {ValueStoreVolatile + 10, 1, 0, 0, 0, 0, 0},   // volatile values are never saved
      {ValueStoreBlock1 + 100, 0, 0, 0, 0, 0, 0},    // empty range
      {nullptr, 4, 0, 0, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    Settings_ResetForTest();
    EXPECT_EQ(Settings_MarkChanged(C.Address, C.Length, C.Quiet), ZVM_OK);
    EXPECT_EQ(Requests().Refresh[0], C.Refresh1);
    EXPECT_EQ(Requests().Refresh[1], C.Refresh2);
    EXPECT_EQ(Requests().Write[0], C.Write1);
    EXPECT_EQ(Requests().Write[1], C.Write2);
    EXPECT_EQ(SaveBits(), 0);
  }
}

TEST_F(SettingsTest, SaveWaitsForTheLastLock) {
  uint8_t First = 0, Second = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&First), ZVM_OK);
  ASSERT_EQ(Settings_TakeWriteLock(&Second), ZVM_OK);
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Second, 2);
  EXPECT_EQ(Settings_IsWriteLocked(), 1);

  Settings_MarkChanged(ValueStoreBlock1 + 50, 1, 0);
  EXPECT_EQ(SaveBits(), CYCLE_SAVE_BLOCK1);
  EXPECT_EQ(Requests().Write[0], 0u);

  Settings_ReleaseWriteLock(&First);
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Requests().Write[0], 0u);
  EXPECT_EQ(Requests().Refresh[0], 2u);  // the change, then the release
  EXPECT_EQ(SaveBits(), CYCLE_SAVE_BLOCK1);

  Settings_ReleaseWriteLock(&Second);
  EXPECT_EQ(Requests().Write[0], 1u);
  EXPECT_EQ(SaveBits(), 0);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
}

TEST_F(SettingsTest, EmptyReportWritesPendingSavesWhenNoLockIsLeft) {
  Controller_SetCycleFlags(CYCLE_SAVE_BLOCK2);
  uint8_t Handle = 0;
  Settings_TakeWriteLock(&Handle);
  Settings_MarkChanged(nullptr, 0, 0);
  EXPECT_EQ(Requests().Write[1], 0u);
  EXPECT_EQ(SaveBits(), CYCLE_SAVE_BLOCK2);
  Settings_MarkChanged(nullptr, 0, 1);  // quiet: nothing at all
  Handle = 1;
  Settings_ReleaseWriteLock(&Handle);
  EXPECT_EQ(Requests().Write[1], 1u);
  Controller_SetCycleFlags(CYCLE_SAVE_BLOCK1);
  Settings_MarkChanged(nullptr, 0, 0);
  EXPECT_EQ(Requests().Write[0], 1u);
}

TEST_F(SettingsTest, LockHandles) {
  EXPECT_EQ(Settings_TakeWriteLock(nullptr), ZVM_ERROR_NULL);
  uint8_t Stale = 7;
  EXPECT_EQ(Settings_TakeWriteLock(&Stale), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);

  uint8_t Owners[SETTINGS_LOCK_SLOTS] = {};
  for (uint8_t& Owner : Owners) EXPECT_EQ(Settings_TakeWriteLock(&Owner), ZVM_OK);
  uint8_t Sixth = 0;
  EXPECT_EQ(Settings_TakeWriteLock(&Sixth), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Sixth, 0);
  // Taking a held lock again refreshes it.
  EXPECT_EQ(Settings_TakeWriteLock(&Owners[2]), ZVM_OK);
  // A foreign handle: the caller's byte is cleared, the slot stays.
  uint8_t Foreign = Owners[0];
  EXPECT_EQ(Settings_TakeWriteLock(&Foreign), ZVM_ERROR_OVERFLOW);
  Settings_ReleaseWriteLock(&Foreign);
  EXPECT_EQ(Foreign, 0);
  EXPECT_EQ(Settings_IsWriteLocked(), 1);
  for (uint8_t& Owner : Owners) Settings_ReleaseWriteLock(&Owner);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
}

TEST_F(SettingsTest, SettingAValueReportsItsBytes) {
  Value_SetById(Bedienercode, 1234);  // block 1
  EXPECT_EQ(Requests().Write[0], 1u);
  Value_SetById(RelaisR1Wert, 50);  // volatile
  EXPECT_EQ(Requests().Write[0], 1u);
  EXPECT_EQ(Requests().Refresh[0], 1u);
  // The clock values ask for the clock write instead.
  Value_SetById(Systemzeit, 721);
  EXPECT_TRUE(Controller_GetCycleFlags() & CYCLE_WRITE_CLOCK);
  EXPECT_EQ(Requests().Refresh[0], 1u);
  // Values without a size of their own mark nothing.
  Value_SetById(Modul1, 1);
  Value_SetById(VadoVersionsnummer, 1);
  EXPECT_EQ(Requests().Refresh[0], 1u);
}

TEST_F(SettingsTest, ValueSizes) {
  struct Case {
    uint16_t Type;
    uint32_t Size;
  } Cases[] = {
      {VALUE_TYPE_BIT0, 1}, {VALUE_TYPE_BIT7, 1}, {VALUE_TYPE_S8, 1},  {VALUE_TYPE_U8, 1},
      {VALUE_TYPE_S16, 2},  {VALUE_TYPE_U16, 2},  {VALUE_TYPE_32, 4},  {VALUE_TYPE_COMPUTED, 0},
      {VALUE_TYPE_ALIAS, 0}, {VALUE_TYPE_GROUP, 0}, {VALUE_TYPE_RAW + 32, 0}, {VALUE_TYPE_BLOB + 12, 0},
  };
  for (const Case& C : Cases) EXPECT_EQ(Settings_GetValueSize(C.Type), C.Size) << C.Type;
}

}  // namespace
}  // namespace valuetest
