// Change tracking: which changes refresh and save which settings block, how
// write locks defer the save, how locks lapse, and what a value set reports;
// the storage requests are recorded on their way to the storage.
#include <gtest/gtest.h>

#include <cstring>

#include "values/storage_requests_spy.h"
#include "values/value_fixture.h"
#include "app/test_support.h"
#include "values/test_support.h"

namespace valuetest {
namespace {

using Log = std::vector<std::string>;

class SettingsTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    requestspy::Clear();
  }
  static Log Requests() { return requestspy::Log(); }
  static uint8_t SaveBits() { return Controller_GetCycleFlags() & (CYCLE_SAVE_BLOCK1 | CYCLE_SAVE_BLOCK2); }
  static void Tick(int Seconds) {
    for (int i = 0; i < Seconds; ++i) Settings_CountDownWriteLocks();
  }
};

TEST_F(SettingsTest, ChangeOfABlockRefreshesAndSavesThatBlock) {
  struct Case {
    void* Address;
    uint32_t Length;
    int32_t Quiet;
    uint8_t PendingBefore;
    Log Expected;
  } Cases[] = {
      {ValueStoreBlock1 + 100, 2, 0, 0, {"refresh 1", "write 1"}},
      {ValueStoreBlock2 + 100, 4, 0, 0, {"refresh 2", "write 2"}},
      {ValueStoreBlock1 + 100, 2, 1, 0, {"refresh 1"}},             // quiet: the RAM image only
      {ValueStoreBlock1 + 15183, 8, 0, 0, {"refresh 1", "write 1"}},  // the start address decides
      {ValueStoreVolatile + 10, 1, 0, 0, {}},                        // volatile values are never saved
      {ValueStoreBlock1 + 100, 0, 0, 0, {}},                         // empty range
      {nullptr, 4, 0, 0, {}},
      // A save left pending goes along with the next one.
      {ValueStoreBlock1 + 100, 2, 0, CYCLE_SAVE_BLOCK2, {"refresh 1", "write 1+2"}},
      {nullptr, 0, 0, CYCLE_SAVE_BLOCK1, {"write 1"}},
      {nullptr, 0, 1, CYCLE_SAVE_BLOCK1, {}},
  };
  for (const Case& C : Cases) {
    Settings_ResetForTest();
    Controller_ResetForTest();
    requestspy::Clear();
    Controller_SetCycleFlags(C.PendingBefore);
    EXPECT_EQ(Settings_MarkChanged(C.Address, C.Length, C.Quiet), ZVM_OK);
    EXPECT_EQ(Requests(), C.Expected);
    if (!C.Quiet) {
      EXPECT_EQ(SaveBits(), 0);
    }
  }
}

TEST_F(SettingsTest, EditWithoutLockSavesAtOnceAndWithALockAtItsRelease) {
  Value_SetById(Bedienercode, 1234);
  EXPECT_EQ(Requests(), (Log{"refresh 1", "write 1"}));

  requestspy::Clear();
  uint8_t Handle = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&Handle), ZVM_OK);
  Value_SetById(Bedienercode, 4321);
  EXPECT_EQ(Requests(), (Log{"refresh 1"}));
  EXPECT_EQ(SaveBits(), CYCLE_SAVE_BLOCK1);
  Settings_ReleaseWriteLock(&Handle);
  EXPECT_EQ(Requests(), (Log{"refresh 1", "write 1"}));
  EXPECT_EQ(SaveBits(), 0);
  EXPECT_EQ(Handle, 0);
}

TEST_F(SettingsTest, TwoOwnersTheLastReleaseWrites) {
  uint8_t First = 0, Second = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&First), ZVM_OK);
  ASSERT_EQ(Settings_TakeWriteLock(&Second), ZVM_OK);
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Second, 2);
  EXPECT_EQ(Settings_IsWriteLocked(), 1);

  Settings_MarkChanged(ValueStoreBlock1 + 50, 1, 0);
  Settings_MarkChanged(ValueStoreBlock2 + 50, 1, 0);
  EXPECT_EQ(SaveBits(), CYCLE_SAVE_BLOCK1 | CYCLE_SAVE_BLOCK2);

  Settings_ReleaseWriteLock(&First);
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Requests(), (Log{"refresh 1", "refresh 2", "refresh 1+2"}));
  EXPECT_EQ(SaveBits(), CYCLE_SAVE_BLOCK1 | CYCLE_SAVE_BLOCK2);

  Settings_ReleaseWriteLock(&Second);
  EXPECT_EQ(Requests().back(), "write 1+2");
  EXPECT_EQ(SaveBits(), 0);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
}

TEST_F(SettingsTest, LocksLapseAfterTenSecondsUnlessTakenAgain) {
  uint8_t Forgotten = 0, Kept = 0;
  Settings_TakeWriteLock(&Forgotten);
  Tick(3);
  Settings_TakeWriteLock(&Kept);
  Value_SetById(Bedienercode, 77);
  Tick(6);
  EXPECT_EQ(Forgotten, 1);  // 9 seconds: still held
  Settings_TakeWriteLock(&Kept);  // refreshed to 10 again
  Tick(1);
  EXPECT_EQ(Forgotten, 0);  // gone after 10 ticks; the owner's byte tells it
  EXPECT_EQ(Kept, 2);
  EXPECT_EQ(Settings_IsWriteLocked(), 1);
  EXPECT_EQ(requestspy::Count('W', 1), 0);
  Tick(8);
  EXPECT_EQ(Kept, 2);
  Tick(1);
  EXPECT_EQ(Kept, 0);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
  // The lapse of the last lock writes what waited for it.
  EXPECT_EQ(requestspy::Count('W', 1), 1);
  EXPECT_EQ(SaveBits(), 0);
}

TEST_F(SettingsTest, LapsedLockWhoseOwnerLostItsHandleStillSaves) {
  uint8_t Handle = 0;
  Settings_TakeWriteLock(&Handle);
  Settings_MarkChanged(ValueStoreBlock1 + 8, 2, 0);
  Handle = 3;  // the owner's byte was overwritten
  Tick(10);
  EXPECT_EQ(Handle, 0);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
  EXPECT_EQ(requestspy::Count('W', 1), 1);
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
  Settings_ReleaseWriteLock(nullptr);
}

TEST_F(SettingsTest, RestoreDefaults) {
  const uint32_t Offset = 200;
  std::memset(ValueStoreBlock1 + Offset, 0x5A, 16);
  EXPECT_EQ(Settings_RestoreDefaults(ValueStoreBlock1 + Offset, 16, 0), ZVM_OK);
  EXPECT_EQ(std::memcmp(ValueStoreBlock1 + Offset, ValueStoreBlock1Defaults + Offset, 16), 0);
  EXPECT_EQ(Requests(), (Log{"refresh 1", "write 1"}));

  requestspy::Clear();
  std::memset(ValueStoreVolatile + 40, 0x5A, 8);
  Settings_RestoreDefaults(ValueStoreVolatile + 40, 8, 0);
  EXPECT_EQ(ValueStoreVolatile[40], 0);
  EXPECT_EQ(ValueStoreVolatile[47], 0);
  EXPECT_TRUE(Requests().empty());

  // A range that runs past its block stops at the block's end.
  uint8_t* Last = ValueStoreBlock2 + VALUE_STORE_BLOCK2_SIZE - 2;
  Last[0] = Last[1] = 0x5A;
  Settings_RestoreDefaults(Last, 100, 1);
  EXPECT_EQ(Last[1], ValueStoreBlock2Defaults[VALUE_STORE_BLOCK2_SIZE - 1]);
  EXPECT_EQ(Requests(), (Log{"refresh 2"}));
  requestspy::Clear();
  Settings_RestoreDefaults(ValueStoreVolatile + VALUE_STORE_VOLATILE_SIZE - 1, 100, 0);

  // Outside the value store, or empty: nothing.
  uint8_t Elsewhere[4] = {1, 2, 3, 4};
  Settings_RestoreDefaults(Elsewhere, 4, 0);
  Settings_RestoreDefaults(nullptr, 4, 0);
  Settings_RestoreDefaults(ValueStoreBlock1, 0, 0);
  EXPECT_EQ(Elsewhere[0], 1);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(SettingsTest, SettingAValueReportsItsBytes) {
  Value_SetById(Bedienercode, 1234);  // block 1
  Value_SetById(RelaisR1Wert, 50);    // volatile
  EXPECT_EQ(Requests(), (Log{"refresh 1", "write 1"}));
  // The clock values ask for the clock write instead.
  Value_SetById(Systemzeit, 721);
  EXPECT_TRUE(Controller_GetCycleFlags() & CYCLE_WRITE_CLOCK);
  // Values without a size of their own mark nothing.
  Value_SetById(Modul1, 1);
  Value_SetById(VadoVersionsnummer, 1);
  EXPECT_EQ(Requests(), (Log{"refresh 1", "write 1"}));
}

// A counter of block 2 that is set with notification (the menu, the host's
// console, the bus) asks for its block's save at once, as a setting of block
// 1 does; only the controller's own quiet counting waits for a later save.
TEST_F(SettingsTest, ACounterSetWithNotificationAsksForTheSaveOfBlock2) {
  const ValueId Counter = Value_FindIdByName("Wmz1_Impulszaehler_Zaehlerstand");
  ASSERT_NE(Counter, 0);
  Value_SetById(Counter, 4242);
  EXPECT_EQ(Requests(), (Log{"refresh 2", "write 2"}));
  EXPECT_EQ(SaveBits(), 0);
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
