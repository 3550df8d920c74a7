// The host components on the recording host: the start-up's components and
// parameters, the logic shared by both hosts, and the fake components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controller.h"
#include "fakehost/fake_host.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "ui/menu/menu_queue.h"
#include "util/config_records.h"

namespace {

namespace components = fakehost::components;
using Ints = std::vector<int32_t>;

// The fake host's state is shared by the whole program. Resetting it before and after a test keeps
// missing components, faults and recorded calls from reaching the next one.
class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }
};

// Pins the whole start-up: the order of creation and the numbers handed to each component. A
// deliberate change to the platform's set-up has to be repeated here.
TEST_F(ComponentsTest, StartUpCreatesEveryComponentInOrderWithItsParameters) {
  ASSERT_EQ(Platform_Initialize(1), 0);
  EXPECT_EQ(components::Created(),
            (std::vector<std::string>{"Uart", "Led", "Display", "Buttons", "Input", "Output", "Rtc", "Storage", "File"}));
  // Each transmit ring buffer of 144 bytes holds 131.
  EXPECT_EQ(components::Parameters("Uart"), (std::vector<Ints>{{9600, 9600}, {131, 131}}));
  EXPECT_EQ(components::Parameters("Led"), (std::vector<Ints>{{0x000FFF0F}}));
  EXPECT_EQ(components::Parameters("Display"), (std::vector<Ints>{{2, 128, 64}}));
  EXPECT_EQ(components::Parameters("Buttons"), (std::vector<Ints>{{1, 2, 3, 4, 5, 6, 7}}));
  // Fifteen inputs: 0 to 9 have 0x20, 10 to 13 have 0x04 and the last has 0x20C2.
  Ints Inputs(15, 0x20);
  for (int i = 10; i < 14; ++i) Inputs[i] = 0x04;
  Inputs[14] = 0x20C2;
  EXPECT_EQ(components::Parameters("Input"), (std::vector<Ints>{Inputs}));
  EXPECT_EQ(components::Parameters("Output"),
            (std::vector<Ints>{{0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x02, 0x104, 0x104, 0x104, 0x104}}));
  // The clock is created, as the list above shows, but no parameters are recorded for it.
  EXPECT_EQ(components::Parameters("Rtc"), (std::vector<Ints>{}));
  EXPECT_EQ(components::Parameters("Storage"), (std::vector<Ints>{{0x300000, 0x100000}}));
  EXPECT_EQ(components::Parameters("File"), (std::vector<Ints>{{1, 1}}));

  // Display type 2 packs 8 pixels into a byte: 128 * 64 / 8 = 1024.
  EXPECT_EQ(Display_GetFrameBufferSize(), 1024);
  EXPECT_EQ(Display_GetWidth(), 128);
  EXPECT_EQ(Display_GetHeight(), 64);
  Storage_Geometry Geometry{};
  int32_t Out = 0;
  EXPECT_EQ(Storage_GetGeometry(1, &Geometry, sizeof Geometry, &Out), 0);
  EXPECT_EQ(Geometry.FirstBlock, 0u);
  EXPECT_EQ(Geometry.BlockSize, 256u);
  // The second area's size, 0x100000 as passed at start-up.
  EXPECT_EQ(Geometry.AreaSize, 1048576u);
  EXPECT_EQ(Geometry.PerBlockFlag, 0u);
  // The number of bytes stored in the geometry, four fields of 4 bytes.
  EXPECT_EQ(Out, 16);
  EXPECT_EQ(Uart_GetPortCount(), 2);
  EXPECT_EQ(Zvm_RingBuffer_GetFree(Uart_GetTxBuffer(1)), 131u);
  // With two ports the valid indexes are 0 and 1.
  EXPECT_EQ(Uart_GetTxBuffer(2), nullptr);
}

TEST_F(ComponentsTest, AMissingComponentEndsTheStartUpWhereItReportsFailure) {
  // Without the UART, display or output the start-up stops with -1024, and nothing after the
  // missing component is created. Without the clock or the file component it carries on and still
  // returns 0, with just that name absent from the list.
  const struct {
    const char* Missing;
    Zvm_Error Result;
    std::vector<std::string> Created;
  } Cases[] = {
      {"Uart", -1024, {}},
      {"Display", -1024, {"Uart", "Led"}},
      {"Output", -1024, {"Uart", "Led", "Display", "Buttons", "Input"}},
      {"Rtc", 0, {"Uart", "Led", "Display", "Buttons", "Input", "Output", "Storage", "File"}},
      {"File", 0, {"Uart", "Led", "Display", "Buttons", "Input", "Output", "Rtc", "Storage"}},
  };
  for (const auto& Case : Cases) {
    // The reset has to come before SetMissing, as it also clears the component missing in the
    // previous case.
    fakehost::ResetAll();
    components::SetMissing(Case.Missing);
    EXPECT_EQ(Platform_Initialize(1), Case.Result) << Case.Missing;
    EXPECT_EQ(components::Created(), Case.Created) << Case.Missing;
  }
  // The calls of a component without object find nothing to call.
  int32_t Value = 7;
  // Relies on the last case of the table, which leaves the file component missing.
  EXPECT_EQ(File_GetState(&Value), -1023);
  fakehost::ResetAll();
  // Missing components add up: both the clock and the storage are absent in the start-up that
  // follows.
  components::SetMissing("Rtc");
  components::SetMissing("Storage");
  ASSERT_EQ(Platform_Initialize(1), 0);
  EXPECT_EQ(Rtc_GetTime(&Value, nullptr), -1023);
  uint8_t Byte = 0;
  EXPECT_EQ(Storage_ReadStorage(0, 0, &Byte, 1), -1023);
}

TEST_F(ComponentsTest, FrameBufferSizeFollowsTheDisplayType) {
  // Types 2, 1 and 10 scale with the area: 128 * 64 pixels give 1024, 4096 and 16384 bytes, that
  // is an eighth, a half and two bytes per pixel. Types such as 4 and 6 give 32 whatever the
  // dimensions. For type 2 a width of 0 gives 0 and a negative one gives -1.
  const struct {
    int32_t Type, Width, Height, Size;
  } Cases[] = {
      {2, 128, 64, 1024}, {1, 128, 64, 4096}, {10, 128, 64, 16384}, {7, 128, 64, 128}, {3, 128, 64, 16},
      {8, 1, 1, 16},      {5, 128, 64, 40},   {0, 128, 64, 32},     {4, 9, 9, 32},      {6, 0, 0, 32},
      {9, 128, 64, 32},   {11, 128, 64, 32},  {-3, 128, 64, 32},    {2, 0, 64, 0},      {2, -1, 64, -1},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Display_FrameBufferSizeFor(Case.Type, Case.Width, Case.Height), Case.Size)
        << Case.Type << " " << Case.Width << "x" << Case.Height;
  }
  // Two bytes for each of 65536 * 65536 pixels is 2 to the power of 33, beyond a 32-bit size, so
  // the result is -1 and not a wrapped number.
  EXPECT_EQ(Display_FrameBufferSizeFor(10, 65536, 65536), -1);
  // The frame buffer is static: a frame beyond it makes no display.
  EXPECT_EQ(Display_Initialize(10, 256, 64), -1020);
  // A negative dimension has an error code of its own, different from that of a frame that is too
  // large.
  EXPECT_EQ(Display_Initialize(2, -128, 64), -1018);
  // Both refusals come before anything is created.
  EXPECT_EQ(components::Created(), std::vector<std::string>{});
  // This frame needs 16384 bytes and fits, while 256 * 64 at the same depth would need 32768.
  EXPECT_EQ(Display_Initialize(10, 128, 64), 0);
  EXPECT_EQ(Display_GetFrameBufferSize(), 16384);
}

TEST_F(ComponentsTest, StorageSizesComeFromTheBudget) {
  // An entry is a plain size or one of two codes. -1024 gives 0x80000; -1025 gives what the
  // entries before it leave of 0x200000, so after one -1024 it is 0x180000 and in first place the
  // full 0x200000. Order therefore matters, and a -1024 that follows still gets its 0x80000.
  const struct {
    Ints Parameters;
    Zvm_Error Result;
    Ints Sizes;
  } Cases[] = {
      {{0x300000, 0x100000}, 0, {0x300000, 0x100000}},
      {{-1024, -1025}, 0, {0x80000, 0x180000}},
      {{-1025, -1024}, 0, {0x200000, 0x80000}},
      {{-1024, -1024, -1025}, 0, {0x80000, 0x80000, 0x100000}},
      // Plain sizes beyond the budget leave nothing for the rest.
      {{0x300000, -1025}, 0, {0x300000, 0}},
      {{100, -7}, -1018, {}},
      {Ints(9, 256), -1020, {}},
  };
  for (const auto& Case : Cases) {
    Ints Sizes(Case.Parameters.size(), -1);
    EXPECT_EQ(Storage_ResolveAreaSizes(static_cast<int32_t>(Case.Parameters.size()), Case.Parameters.data(),
                                       Sizes.data()),
              Case.Result);
    // The sizes are compared on success alone; a refused list makes no promise about the output.
    if (Case.Result == 0) {
      EXPECT_EQ(Sizes, Case.Sizes);
    }
  }
  // The component is created with the resolved sizes, not with the codes it was asked for.
  ASSERT_EQ(Storage_Initialize(2, Ints{-1024, -1025}.data()), 0);
  EXPECT_EQ(components::Parameters("Storage"), (std::vector<Ints>{{0x80000, 0x180000}}));
  Storage_Geometry Geometry{};
  // The count of bytes stored is optional: null is accepted in its place.
  EXPECT_EQ(Storage_GetGeometry(1, &Geometry, sizeof Geometry, nullptr), 0);
  EXPECT_EQ(Geometry.AreaSize, 0x180000u);
  // Two areas exist, so index 2 is the first one out of range.
  EXPECT_EQ(Storage_GetGeometry(2, &Geometry, sizeof Geometry, nullptr), -1020);
  EXPECT_EQ(Storage_GetGeometry(-1, &Geometry, sizeof Geometry, nullptr), -1020);
  int32_t BlockSize = 0;
  EXPECT_EQ(Storage_GetBlockSize(&BlockSize), 0);
  EXPECT_EQ(BlockSize, 256);
  // Blocks are always writable: the prepared end is the position asked for.
  uint32_t Prepared = 0;
  EXPECT_EQ(Storage_PrepareBlock(0, 512), 0);
  // The position need not lie on a block boundary: 513 is reported back as it is, although blocks
  // have 256 bytes.
  EXPECT_EQ(Storage_ContinueOperation(0, 513, &Prepared), 0);
  EXPECT_EQ(Prepared, 513u);
  EXPECT_EQ(Storage_ContinueOperation(5, 1, &Prepared), -1020);
}

TEST_F(ComponentsTest, StorageKeepsItsBytesInsideTheAreas) {
  ASSERT_EQ(Platform_Initialize(1), 0);
  const uint8_t Block[4] = {1, 2, 3, 4};
  // The last four bytes of area 1: the end of the range may touch the end of the area.
  EXPECT_EQ(Storage_WriteStorage(1, 0x100000 - 4, Block, 4), 0);
  uint8_t Back[4] = {};
  EXPECT_EQ(Storage_ReadStorage(1, 0x100000 - 4, Back, 4), 0);
  EXPECT_EQ(std::vector<uint8_t>(Back, Back + 4), std::vector<uint8_t>(Block, Block + 4));
  // Area 0 still has its initial 0xFF here, so the write to area 1 did not land in it.
  EXPECT_EQ(components::StorageArea(0)[0], 0xFF);
  // The first case ends one byte past the area. The last would overflow if offset and length were
  // added in 32 bits, and must still be refused. A negative length gives -1018, the bad areas and
  // offsets -1020.
  const struct {
    int32_t Area, Offset, Length;
    Zvm_Error Result;
  } Refused[] = {{1, 0x100000 - 3, 4, -1020}, {2, 0, 1, -1020}, {-1, 0, 1, -1020},
                 {0, -1, 1, -1020},           {0, 0, -1, -1018}, {0, INT32_MAX, 4, -1020}};
  for (const auto& Case : Refused) {
    // Reading and writing share the same limits, so a case must give the same result for both.
    EXPECT_EQ(Storage_WriteStorage(Case.Area, Case.Offset, Block, Case.Length), Case.Result);
    EXPECT_EQ(Storage_ReadStorage(Case.Area, Case.Offset, Back, Case.Length), Case.Result);
  }
  // A host fault is a failure, and the next call works again.
  components::SetFault("Storage", -1024);
  EXPECT_EQ(Storage_WriteStorage(0, 0, Block, 4), -1024);
  // A fault lasts until it is set back to 0.
  components::SetFault("Storage", 0);
  EXPECT_EQ(Storage_WriteStorage(0, 0, Block, 4), 0);
}

TEST_F(ComponentsTest, UartFlushHandsTheRingBufferToTheHost) {
  ASSERT_EQ(Platform_Initialize(1), 0);
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(0);
  ASSERT_NE(Ring, nullptr);
  // Even the empty flush reaches the host and is recorded, as the 0 in the list of flushes below.
  EXPECT_EQ(Uart_FlushTxBuffer(0, 0), 0);  // empty: a flush of nothing
  ASSERT_EQ(Zvm_RingBuffer_Write(Ring, "\xAA\x01\x02", 3), 1);
  EXPECT_EQ(Uart_FlushTxBuffer(0, 1), 0);
  // The flush takes the bytes out of the ring buffer, so the whole of it is free for the next
  // message.
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(Ring), 0u);
  EXPECT_EQ(components::UartFlushes(0), (Ints{0, 3}));
  EXPECT_EQ(components::UartSent(0), (std::vector<uint8_t>{0xAA, 0x01, 0x02}));
  EXPECT_EQ(Uart_FlushTxBuffer(1, 0), 0);
  EXPECT_EQ(Uart_FlushTxBuffer(10, 0), -1020);
  EXPECT_EQ(Uart_FlushTxBuffer(-1, 0), -1020);
  EXPECT_EQ(Uart_GetTxBuffer(10), nullptr);
  EXPECT_EQ(Uart_GetTxBuffer(-1), nullptr);
  EXPECT_EQ(Uart_IsTransmitting(0), 0);
  // The results are combined with a bitwise or, which is 0 just when all three calls returned 0.
  EXPECT_EQ(Uart_Configure(0, 1) | Uart_Enable(0, 1) | Uart_SetOutputEnable(0, 0), 0);
  // More ports than the table holds make no UART.
  std::vector<Zvm_RingBuffer*> Rings(11, Ring);
  EXPECT_EQ(Uart_Initialize(11, Ints(11, 9600).data(), Rings.data()), -1020);
  // The refused call left the ports of the earlier start-up as they were.
  EXPECT_EQ(Uart_GetTxBuffer(0), Ring);
}

// The hook is a plain function without a context argument, so what it receives goes into a global,
// which the test clears first.
std::vector<std::pair<int32_t, int>> Received;
void RecordReceived(int32_t Port, uint8_t Byte) { Received.emplace_back(Port, Byte); }

TEST_F(ComponentsTest, ReceivedBytesReachTheHookOfTheirPort) {
  Received.clear();
  ASSERT_EQ(Platform_Initialize(1), 0);
  EXPECT_EQ(Uart_DeliverReceived(0, 0x10), 0);  // no hook yet: dropped
  Uart_SetReceiveHook(RecordReceived);
  EXPECT_EQ(Uart_DeliverReceived(1, 0xFF), 0);
  EXPECT_EQ(Uart_DeliverReceived(2, 0x11), -1020);
  EXPECT_EQ(Uart_DeliverReceived(-1, 0x12), -1020);
  // One entry alone: the byte sent before the hook was set is not delivered later, and the bad
  // ports never reach the hook. 0xFF arrives as 255, without a sign.
  EXPECT_EQ(Received, (std::vector<std::pair<int32_t, int>>{{1, 0xFF}}));
}

// Empties the menu's queue and returns the key codes, oldest first. As nothing stays behind, the
// next call shows just the keys posted since. The two values that come with a code are not wanted,
// hence the nulls.
std::vector<uint16_t> TakeKeys() {
  std::vector<uint16_t> Keys;
  uint16_t Code = 0;
  while (Zvm_MessageQueue_Get(Menu_GetQueue(), &Code, nullptr, nullptr)) Keys.push_back(Code);
  return Keys;
}

TEST_F(ComponentsTest, TheTwentyMillisecondTickPollsTheHostsButtons) {
  ASSERT_EQ(Platform_Initialize(1), 0);
  // The queue must exist and key events must be enabled before the tick, or the key would have
  // nowhere to go.
  Menu_CreateQueue();
  Controller_EnableKeyEvents();
  components::SetButton(2, true);  // bit 0x08: up
  Platform_OnTimer20ms();          // pressed and its first hold: the key acts at once
  EXPECT_EQ(TakeKeys(), (std::vector<uint16_t>{MENU_KEY_UP}));
  // One tick on, the button is still held, but its repeat is not due and no second key comes.
  fakehost::SetTicks(1);
  Platform_OnTimer20ms();  // the repeat waits
  EXPECT_EQ(TakeKeys(), (std::vector<uint16_t>{}));
  // Seven buttons are read in each of two ticks, whether pressed or not.
  EXPECT_EQ(components::ButtonReads(), 14);
  EXPECT_NE(Controller_GetCycleFlags() & CYCLE_TICK_20MS, 0);
  // A reset starts the held button over, under the interrupt lock.
  Buttons_Controller* Set = Buttons_GetSet();
  ASSERT_NE(Set, nullptr);
  // All bits are set for a button that is held; the reset below brings them back to 0.
  EXPECT_EQ(Set->Entries[2].Pressed, 0xFFFFFFFFu);
  // Earlier calls are recorded too, so the count is compared with this one: the reset adds two,
  // one to lock and one to restore.
  size_t Masks = fakehost::InterruptMaskCalls().size();
  EXPECT_EQ(Buttons_ResetButton(2), 0);
  EXPECT_EQ(Set->Entries[2].Pressed, 0u);
  EXPECT_EQ(fakehost::InterruptMaskCalls().size(), Masks + 2);
  // Buttons 0 to 6 exist, so 7 is refused, while 6 is accepted further down.
  EXPECT_EQ(Buttons_ResetButton(7), -1020);
  EXPECT_EQ(Buttons_ClearButtonPhase(-1), -1020);
  EXPECT_EQ(Buttons_RestartButtonRepeat(6), 0);
  EXPECT_EQ(Set->Entries[6].RepeatInterval, 18);
}

// The tick has to survive a failed initialization: it reads no button but still sets its flag for
// the main cycle.
TEST_F(ComponentsTest, WithoutAButtonsObjectTheTickPollsNothing) {
  components::SetMissing("Buttons");
  EXPECT_EQ(Buttons_Initialize(7, Ints{1, 2, 3, 4, 5, 6, 7}.data()), -1024);
  Platform_OnTimer20ms();
  EXPECT_EQ(components::ButtonReads(), 0);
  EXPECT_NE(Controller_GetCycleFlags() & CYCLE_TICK_20MS, 0);
}

TEST_F(ComponentsTest, FakeComponentsRecordAndAnswer) {
  ASSERT_EQ(Platform_Initialize(1), 0);
  EXPECT_EQ(Led_SetLedState(0, 0xF000), 0);
  ASSERT_EQ(components::LedCalls().size(), 1u);
  EXPECT_EQ(components::LedCalls()[0].Pattern, 0xF000);

  // The first and the last of the 1024 bytes are marked, which shows that Invalidate hands over
  // the whole frame.
  Display_GetFrameBuffer()[0] = 0x81;
  Display_GetFrameBuffer()[1023] = 0x01;
  EXPECT_EQ(Display_Invalidate(), 0);
  EXPECT_EQ(Display_SetBacklightDuty(100), 0);
  std::vector<uint8_t> Frame = components::Frame();
  ASSERT_EQ(Frame.size(), 1024u);
  EXPECT_EQ(Frame[0], 0x81);
  EXPECT_EQ(Frame[1023], 0x01);
  EXPECT_EQ(components::Frames(), 1);
  EXPECT_EQ(components::BacklightDuty(), 100);
  EXPECT_EQ(Display_WriteCommand(0xAF) | Display_WriteData(nullptr, 0) | Display_ResetController(), 0);

  // The fake keeps a value for an input together with a type. Asked for type 32, input 3 gives it
  // back; asked without a type, it gives 0.
  components::SetInput(3, 32, 1077900);
  int32_t Value = 0;
  EXPECT_EQ(Input_GetInputValueForType(3, 32, &Value), 0);
  EXPECT_EQ(Value, 1077900);
  EXPECT_EQ(Input_GetInputValue(3, &Value), 0);
  EXPECT_EQ(Value, 0);
  EXPECT_EQ(Input_ProcessRequest(), -1021);

  EXPECT_EQ(Output_SetOutputValueForType(7, 4, 5000000), 0);
  EXPECT_EQ(Output_SetOutputValue(6, 1), 0);
  ASSERT_EQ(components::OutputCalls().size(), 2u);
  // A value set without a type is recorded with kind 0.
  EXPECT_EQ(components::OutputCalls()[1].Kind, 0);

  components::SetClock(1000);
  // The card clock follows the host's time: 5000000 microseconds later it has moved on by 5
  // seconds, from 1000 to 1005.
  fakehost::SetNow(fakehost::Now() + 5000000);
  int32_t Time = 0;
  int32_t Status = 0;
  EXPECT_EQ(Rtc_GetTime(&Time, &Status), 0);
  EXPECT_EQ(Time, 1005);
  EXPECT_EQ(Status, 6);
  EXPECT_EQ(Rtc_SetTime(50), 0);
  EXPECT_EQ(components::Clock(), 50);
  // Comes last because the fault would make later display calls fail; the fixture's reset removes
  // it.
  components::SetFault("Display", -1024);
  EXPECT_EQ(Display_Invalidate(), -1024);
}

TEST_F(ComponentsTest, RunLoadsTheConfigurationRecordsAfterThePlatform) {
  // Before the run no records are loaded, and the call reports that with an error instead of an
  // empty pass. The callback does nothing, as just the result matters.
  EXPECT_EQ(Zvm_Config_ForEachStringRecord([](int32_t, const char*, const char*, const char*, void*) {}, nullptr),
            -10239);
  // The run both starts the platform and loads the records, so the same call that failed above
  // returns 0 afterwards.
  ASSERT_EQ(Controller_Run(), 0);
  Zvm_ConfigStatus Status{};
  EXPECT_EQ(Zvm_Config_GetStatus(0, &Status), 0);
  EXPECT_EQ(Status.Status, 0);
  EXPECT_EQ(Zvm_Config_ForEachStringRecord([](int32_t, const char*, const char*, const char*, void*) {}, nullptr),
            0);
}

}  // namespace
