// The memory-card thread in the running controller on the threaded fake host:
// created at the start-up, woken by the main cycle once a second, it shows
// the card's state and carries out a save request of the menus.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/controller.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "storage/card_test_support.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

namespace components = fakehost::components;

class CardThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Controller_Run(), 0);
    NextSecond = fakehost::Now() + 1000000;
  }
  void TearDown() override {
    fakehost::threaded::Stop();
    fakehost::ResetAll();
  }
  // Seconds of the controller with its one-second interrupt.
  void Run(int32_t Seconds) {
    int64_t End = fakehost::Now() + int64_t{Seconds} * 1000000;
    for (; NextSecond <= End; NextSecond += 1000000) {
      fakehost::threaded::At(NextSecond, [] { Platform_OnTimer1s(); });
    }
    fakehost::threaded::RunFor(End - fakehost::Now());
  }
  int64_t NextSecond = 0;
};

TEST_F(CardThreadTest, TheThreadFollowsTheCardAndSavesTheSettings) {
  Run(3);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Status_KarteVorhanden), 1);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Status_KeineKarte), 0);
  Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
  Run(2);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Anfrage_SchreibeEinstellwerte), 0);
  EXPECT_EQ(Value_GetById(Id_ModalProgress_Phase), 1);
  EXPECT_TRUE(std::filesystem::exists(cardtest::Root() / "TK400000.SET"));
  components::SetCardState(0);
  Run(3);
  EXPECT_EQ(Value_GetById(Id_SDKarte_Status_KeineKarte), 1);
  EXPECT_EQ(fakehost::threaded::MaxConcurrent(), 1);
}

}  // namespace
