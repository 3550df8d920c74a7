// The production test on the recording host: arming by its page, the
// measurements, the outputs it drives, its page handlers and the value
// stepping of its menu action.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/production_test.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "values/edition.h"
#include "values/test_support.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

namespace components = fakehost::components;
using Calls = std::vector<std::vector<int32_t>>;

// Checks a step function that reads analogue inputs, drives eleven outputs, looks at the card and
// finally sets the LED, all through values in the global value store. A test puts selections and
// fake readings in place, arms the step by sending the page's entered event, runs it, and compares
// the stored results and the recorded calls. Store, menu engine and fake host are shared global
// state, so the fixture resets the host and loads the defaults before each test body. The later
// tests call the page handlers, the cycling action and the value descriptions directly, without
// running a step.
enum : ValueId {
  Systemdatum = 73,
  SensorS21 = 628,
  SensorS22 = 645,
  SpannungS21 = 936,
  SpannungS22 = 942,
  RelaisR1 = 19963,
  RelaisR2 = 19964,
  RelaisR4 = 19966,
  RelaisR7 = 19969,
  TestModus = 19978,
  AusgangA1 = 19979,
  SdKarteTest = 19983,
  TastenTest = 19984,
  LedTest = 19985,
};

constexpr uint16_t TestPage = 700;
constexpr uint16_t SubPage = 701;
constexpr uint16_t MainMenu = 573;

class ProductionTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Platform_Initialize(1), 0);
    // Pages without items or handlers: only their ids matter here.
    static const MenuDescriptor Pages[MENU_PAGE_COUNT] = {};
    // The table is static so that it outlives SetUp, since the menu engine goes on working with
    // the installed pages during the test.
    Menu_InstallPages(Pages, MENU_PAGE_COUNT);
  }
  void TearDown() override { fakehost::ResetAll(); }

  // The installed pages have no handlers, so entering the page by itself would reach nobody; the
  // entered event is therefore handed to the handler directly. The page is entered first because
  // the test counts as active only while its page is open or lies below a submenu.
  static void Arm() {
    Menu_EnterMenu(TestPage);
    Controller_ProductionTestPageHandler(MENU_EVENT_ENTERED, 0, 0);
  }
  // Flattens the recorded calls to {channel, kind, value} in the order they were made, so one
  // comparison covers order, count and arguments.
  static Calls Outputs() {
    Calls Result;
    for (const auto& Call : components::OutputCalls()) Result.push_back({Call.Channel, Call.Kind, Call.Value});
    return Result;
  }
  static std::vector<int32_t> LedPatterns() {
    std::vector<int32_t> Result;
    for (const auto& Call : components::LedCalls()) Result.push_back(Call.Pattern);
    return Result;
  }
};

// The expected values follow (microvolts - 500000) / 3000, cut off towards zero: 2000000 gives
// 1500000 / 3000 = 500, and 1234567 gives 244.86, hence 244. From 240000 up to 500000 the result
// is held at 0, while above 3500000 it may pass 1000, up to 1133 at 3900000. One microvolt outside
// 240000..3900000 gives a marker instead: 8888 below, -8888 above.
TEST(ProductionTestVoltage, MicrovoltsToPermilleOfTheRange) {
  const struct {
    int32_t Microvolts;
    int16_t Expected;
  } Cases[] = {
      {2000000, 500},   {200000, 8888},   {4000000, -8888}, {400000, 0},    {500000, 0},
      {3500000, 1000},  {239999, 8888},   {240000, 0},      {3900000, 1133}, {3900001, -8888},
      {-5, 8888},       {1234567, 244},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ProductionTest_VoltageToPermille(Case.Microvolts), Case.Expected) << Case.Microvolts;
  }
}

// An unarmed step reports success (0) and touches no hardware; even the inputs are not read.
TEST_F(ProductionTestTest, DoesNothingUntilItsPageArmsIt) {
  EXPECT_EQ(Controller_IsProductionTestActive(), 0);
  EXPECT_EQ(Controller_ProductionTestStep(), 0);
  EXPECT_TRUE(components::OutputCalls().empty());
  EXPECT_TRUE(components::LedCalls().empty());
  EXPECT_TRUE(components::InputReads().empty());
}

// Being active depends on the page still being on the menu stack, not on it being the one shown:
// main menu, test page, submenu keeps it active, and only the second step back ends it.
TEST_F(ProductionTestTest, StaysArmedInASubmenuAndDisarmsOnceThePageIsLeft) {
  Menu_EnterMenu(MainMenu);
  Menu_OpenMenu(TestPage);
  Controller_ProductionTestPageHandler(MENU_EVENT_ENTERED, 0, 0);
  EXPECT_EQ(Controller_IsProductionTestActive(), 1);
  Menu_OpenMenu(SubPage);
  EXPECT_EQ(Controller_IsProductionTestActive(), 1);
  Menu_Back();
  EXPECT_EQ(Controller_IsProductionTestActive(), 1);
  Menu_Back();  // the main menu
  EXPECT_EQ(Controller_IsProductionTestActive(), 0);
  // Disarmed for good: coming back to the page id without entering it again
  // drives nothing.
  Menu_EnterMenu(TestPage);
  EXPECT_EQ(Controller_IsProductionTestActive(), 0);
  EXPECT_EQ(Controller_ProductionTestStep(), 0);
  EXPECT_TRUE(components::OutputCalls().empty());
}

TEST_F(ProductionTestTest, MeasuresDrivesChecksTheCardAndShowsTheLed) {
  // Channels 12 and 10 end up as permille in SensorS21 and SensorS22, channels 13 and 11 as
  // millivolts in the two voltage values. So 1234567 microvolts read back as 1234, and 200000 on
  // channel 10 lies below the valid range and gives 8888.
  components::SetInput(12, 4, 2000000);
  components::SetInput(13, 4, 1234567);
  components::SetInput(10, 4, 200000);
  components::SetInput(11, 4, 4321000);
  components::SetCardState(FILE_STATE_INSERTED | FILE_STATE_WRITE_PROTECTED);
  const int32_t Relays[] = {1, 2, 3, 0, 7, 3, 2};  // R1..R7; 7 is no selection
  // Relies on the ids of R1 to R7 being consecutive (19963..19969), as the loop below does for the
  // four signal outputs from 19979 on. Raw writes bypass the blocking of candidates, so R7 can
  // hold 2 here although the menu would never offer it.
  for (int i = 0; i < 7; ++i) Value_SetRawById(static_cast<ValueId>(RelaisR1 + i), Relays[i]);
  const int32_t Outputs_[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) Value_SetRawById(static_cast<ValueId>(AusgangA1 + i), Outputs_[i]);
  Value_SetRawById(LedTest, 2);
  Arm();

  EXPECT_EQ(Controller_ProductionTestStep(), 0);
  EXPECT_EQ(Value_GetById(SensorS21), 500);
  EXPECT_EQ(Value_GetById(SpannungS21), 1234);
  EXPECT_EQ(Value_GetById(SensorS22), 8888);
  EXPECT_EQ(Value_GetById(SpannungS22), 4321);
  EXPECT_EQ(Value_GetById(SdKarteTest), 1);
  // Selections 1, 2, 3 and 0 become 30000, 70000, 100000 and 0; the out-of-range 7 on R5 drives 0
  // like an unselected relay. R7 on channel 6 gets a different call kind with only 0 or 1, so its
  // selection 2 simply means on.
  EXPECT_EQ(Outputs(), (Calls{{0, 0x100, 30000},
                              {1, 0x100, 70000},
                              {2, 0x100, 100000},
                              {3, 0x100, 0},
                              {4, 0x100, 0},
                              {5, 0x100, 100000},
                              {6, 2, 1},
                              {7, 0x100, 30000},
                              {8, 0x100, 70000},
                              {9, 0x100, 100000},
                              {10, 0x100, 0}}));
  EXPECT_EQ(LedPatterns(), (std::vector<int32_t>{0xF000}));

  // The voltage mode of the signal outputs; R7 off; the card taken out; the
  // LED's selection 0.
  Value_SetRawById(TestModus, 1);
  Value_SetRawById(RelaisR7, 0);
  Value_SetRawById(LedTest, 0);
  components::SetCardState(0);
  EXPECT_EQ(Controller_ProductionTestStep(), 0);
  Calls All = Outputs();
  ASSERT_EQ(All.size(), 22u);
  // The call list keeps growing over both steps, 7 relays plus 4 signal outputs each, so the
  // second step's calls begin at index 11. Within them index 6 is R7 and 7 to 10 are the signal
  // outputs.
  Calls Second(All.begin() + 11, All.end());
  EXPECT_EQ(Second[6], (std::vector<int32_t>{6, 2, 0}));
  EXPECT_EQ((Calls(Second.begin() + 7, Second.end())),
            (Calls{{7, 4, 3000000}, {8, 4, 7000000}, {9, 4, 10000000}, {10, 4, 0}}));
  EXPECT_EQ(Value_GetById(SdKarteTest), 0);
  EXPECT_EQ(LedPatterns().back(), 0xF);
}

TEST_F(ProductionTestTest, AFailingStepEndsTheSequenceButTheLedIsStillSet) {
  // The counts show the order of the step: a failing input stops it before anything is driven, a
  // failing output leaves no recorded call, and a failing card check comes after all 11 outputs.
  const struct {
    const char* Component;
    size_t OutputCalls;
  } Cases[] = {{"Input", 0}, {"Output", 0}, {"File", 11}};
  for (const auto& Case : Cases) {
    // Run again for each case, as the expected LED list has exactly one entry and would otherwise
    // include the calls of the case before.
    SetUp();
    components::SetCardState(FILE_STATE_INSERTED);
    // Preset to 1 so that the 0 expected below proves that the step cleared it; a stale "card
    // present" must not survive a failed step.
    Value_SetRawById(SdKarteTest, 1);
    Value_SetRawById(LedTest, 3);
    Arm();
    components::SetFault(Case.Component, -1024);
    // The failure is the step's result, although the LED was set.
    EXPECT_EQ(Controller_ProductionTestStep(), -1024) << Case.Component;
    EXPECT_EQ(components::OutputCalls().size(), Case.OutputCalls) << Case.Component;
    EXPECT_EQ(Value_GetById(SdKarteTest), 0) << Case.Component;
    EXPECT_EQ(LedPatterns(), (std::vector<int32_t>{0xF0000})) << Case.Component;
    components::SetFault(Case.Component, 0);
    // With the earlier steps working again, the LED's own failure becomes the result.
    components::SetFault("Led", -1023);
    EXPECT_EQ(Controller_ProductionTestStep(), -1023) << Case.Component;
  }
}

TEST_F(ProductionTestTest, AHostWithoutTheCardTakesTheFailurePath) {
  fakehost::ResetAll();
  // Has to come between the reset, which would undo it, and the initialization, which still
  // succeeds without this component. The lack shows only when the step reaches the card.
  components::SetMissing("File");
  ASSERT_EQ(Platform_Initialize(1), 0);
  Value_SetRawById(SdKarteTest, 1);
  Arm();
  EXPECT_EQ(Controller_ProductionTestStep(), -1023);
  EXPECT_EQ(Value_GetById(SdKarteTest), 0);
  EXPECT_EQ(components::LedCalls().size(), 1u);
}

TEST_F(ProductionTestTest, PageHandlerReportsKeysAndKeepsThePage) {
  Menu_CreateQueue();
  const struct {
    uint16_t Event;
    int32_t Key;       // Produktionstest_Tasten_Test afterwards (-1: unchanged)
    uint32_t Consumed;  // the handler's answer (the list handler takes the navigation keys)
  } Cases[] = {
      {0x1100, 3, 1}, {0x1101, 4, 1}, {0x1102, 1, 1}, {0x1103, 2, 1}, {0x1104, 5, 1},
      {0x1105, 6, 1}, {0x1111, 7, 1}, {0x1110, -1, 1}, {0x1112, -1, 1}, {0x1113, -1, 1},
      {0x1114, -1, 1}, {0x1116, -1, 0},
  };
  for (const auto& Case : Cases) {
    // 99 is no key number, so finding it again shows that the event left the value alone. Being
    // consumed and being reported are separate: 0x1110 is consumed but stores nothing, 0x1116 does
    // neither.
    Value_SetRawById(TastenTest, 99);
    EXPECT_EQ(Controller_ProductionTestPageHandler(Case.Event, 0, 0), Case.Consumed) << Case.Event;
    EXPECT_EQ(Value_GetById(TastenTest), Case.Key < 0 ? 99 : Case.Key) << Case.Event;
  }
  // The tick keeps the page from timing out.
  for (int i = 0; i < 10; ++i) Menu_Tick();
  ASSERT_EQ(Menu_GetInactivityCounter(), 10);
  Controller_ProductionTestPageHandler(MENU_EVENT_TICK, 10, 0);
  EXPECT_EQ(Menu_GetInactivityCounter(), 0);
  // Keys do not arm; entering does.
  EXPECT_EQ(Controller_IsProductionTestActive(), 0);
  Controller_ProductionTestPageHandler(MENU_EVENT_ENTERED, 0, 0);
  EXPECT_EQ(Controller_IsProductionTestActive(), 1);
}

TEST_F(ProductionTestTest, DisplayTestLightsOrClearsTheWholeFrame) {
  const struct {
    int32_t Line;
    uint8_t Before;
    uint8_t After;
  } Cases[] = {{1, 0x00, 0xFF}, {2, 0xFF, 0x00}, {3, 0x5A, 0x5A}, {0, 0x5A, 0x5A}};
  for (const auto& Case : Cases) {
    std::memset(Display_GetFrameBuffer(), Case.Before, static_cast<size_t>(Display_GetFrameBufferSize()));
    Menu_AktuelleZeile = Case.Line;
    int Frames = components::Frames();
    EXPECT_EQ(Controller_ProductionTestDisplayHandler(MENU_EVENT_DRAW, 0, 0), 1u);
    EXPECT_EQ(components::Frames(), Frames + 1);
    EXPECT_EQ(components::Frame(), std::vector<uint8_t>(1024, Case.After)) << Case.Line;
  }
  // Other events go to the default handler (which takes the tick) and draw nothing.
  int Frames = components::Frames();
  EXPECT_EQ(Controller_ProductionTestDisplayHandler(MENU_EVENT_TICK, 0, 0), 1u);
  EXPECT_EQ(components::Frames(), Frames);
}

TEST_F(ProductionTestTest, CycleStepsToTheNextSelectableValue) {
  // Calls through the item's action pointer, as a menu line would. The value stays in the store
  // between calls, so repeated calls walk on from where the last one ended.
  auto Cycle = [](ValueId Id) {
    MenuItem Item{nullptr, 0, 0, Id, 0, Controller_ProductionTestCycleValue};
    Item.Action(&Item);
    return Value_GetById(Id);
  };
  // R2 runs speed-controlled: every selection in turn, then round to 0.
  std::vector<int32_t> Seen;
  for (int i = 0; i < 5; ++i) Seen.push_back(Cycle(RelaisR2));
  EXPECT_EQ(Seen, (std::vector<int32_t>{1, 2, 3, 0, 1}));
  // R7 only switches: 30 % and 70 % are passed over.
  Seen.clear();
  // From 0 the candidates 1 and 2 are blocked, so the first step lands on 3; the next wraps to 0.
  for (int i = 0; i < 3; ++i) Seen.push_back(Cycle(RelaisR7));
  EXPECT_EQ(Seen, (std::vector<int32_t>{3, 0, 3}));
  // A signal output has every selection.
  EXPECT_EQ(Cycle(AusgangA1), 1);
  EXPECT_EQ(Cycle(AusgangA1), 2);
  // A value above the range starts over at the minimum.
  Value_SetRawById(RelaisR2, 9);
  EXPECT_EQ(Cycle(RelaisR2), 0);
  // An item without a value changes nothing.
  MenuItem Empty{nullptr, 0, 0, 0, 0, Controller_ProductionTestCycleValue};
  Empty.Action(&Empty);
  Controller_ProductionTestCycleValue(nullptr);
}

TEST_F(ProductionTestTest, SelectionInfoBlocksTheSpeedsOfSwitchingRelays) {
  const struct {
    ValueId Id;
    int32_t Candidate;
    int32_t Blocked;
  } Cases[] = {
      {RelaisR7, 1, 1}, {RelaisR7, 2, 1}, {RelaisR7, 3, 0}, {RelaisR7, 0, 0},
      {RelaisR2, 1, 0}, {RelaisR2, 2, 0}, {AusgangA1, 1, 0}, {static_cast<ValueId>(RelaisR1 + 19), 1, 0},
  };
  for (const auto& Case : Cases) {
    ValueInfo Info;
    Value_GetInfoById(Case.Id, Case.Candidate, &Info);
    EXPECT_EQ(Info.Min, 0) << Case.Id;
    EXPECT_EQ(Info.Max, 3) << Case.Id;
    EXPECT_EQ(Info.CandidateBlocked > 0 ? 1 : 0, Case.Blocked) << Case.Id << " " << Case.Candidate;
  }
}

// Relays 1 and 4 run speed-controlled only where the device variant allows
// it: the plain product (the default article) and the Lumbrixol edition
// switch them, the others drive them at 30 % and 70 % too.
TEST_F(ProductionTestTest, RelaysOneAndFourFollowTheDeviceVariant) {
  const struct {
    int32_t Article;
    bool Speeds;
  } Articles[] = {{10386247, false}, {10386250, false}, {10387739, true}, {1, true}};
  for (const auto& A : Articles) {
    // Done before the new article number is set, so that the variant found for the previous
    // article does not carry over.
    Edition_ResetForTest();
    components::SetArticleNumber(A.Article);
    for (ValueId Relay : {RelaisR1, RelaisR4}) {
      for (int32_t Candidate : {1, 2}) {
        ValueInfo Info;
        Value_GetInfoById(Relay, Candidate, &Info);
        EXPECT_EQ(Info.CandidateBlocked > 0, !A.Speeds) << A.Article << " " << Relay << " " << Candidate;
      }
    }
    // The menu action steps R1 over what it may not take.
    Value_SetRawById(RelaisR1, 0);
    MenuItem Item{nullptr, 0, 0, RelaisR1, 0, Controller_ProductionTestCycleValue};
    Item.Action(&Item);
    // Starting from 0, a relay with speeds goes to 1; one that only switches skips 1 and 2 and
    // lands on 3.
    EXPECT_EQ(Value_GetById(RelaisR1), A.Speeds ? 1 : 3) << A.Article;
  }
}

TEST_F(ProductionTestTest, SecondsOfTheSystemDateAsTwoDigits) {
  const struct {
    uint32_t Date;
    const char16_t* Text;
  } Cases[] = {{86400u * 9 + 3605, u"05"}, {59, u"59"}, {0, u"00"}, {0xFFFFFFFFu, u"15"}};
  // The date counts seconds as an unsigned number: 0xFFFFFFFF is 4294967295, which leaves 15 after
  // division by 60, whereas a signed reading would be -1. The value passed to the formatter is 0
  // throughout, so the digits come from the stored system date.
  for (const auto& Case : Cases) {
    Value_SetRawById(Systemdatum, static_cast<int32_t>(Case.Date));
    Value_FormatById(19962, 0, 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(TextLine)), Case.Text) << Case.Date;
  }
}

}  // namespace
