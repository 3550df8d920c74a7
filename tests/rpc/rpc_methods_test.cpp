// The menu, key, storage, serial-port, event, version and update methods as
// a peer on the wire sees them.
#include <string>

#include "app/controller.h"
#include "platform/config_blobs.h"
#include "platform/platform.h"
#include "rpc/rpc_test_support.h"
#include "util/config_chain.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/screens/anzeige.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

using namespace rpctest;

// The request [1, method, [parameters...]] from the parameters' CBOR bytes.
Bytes Request(uint8_t Method, const Bytes& Parameters, uint8_t Count) {
  Bytes Out{0x83, 0x01, Method, static_cast<uint8_t>(0x80 + Count)};
  Out.insert(Out.end(), Parameters.begin(), Parameters.end());
  return Out;
}

Bytes UInt(uint64_t Value) {
  if (Value < 24) return {static_cast<uint8_t>(Value)};
  if (Value < 0x100) return {0x18, static_cast<uint8_t>(Value)};
  if (Value < 0x10000) return {0x19, static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)};
  return {0x1A, static_cast<uint8_t>(Value >> 24), static_cast<uint8_t>(Value >> 16), static_cast<uint8_t>(Value >> 8),
          static_cast<uint8_t>(Value)};
}

Bytes Join(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes& P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

Bytes ByteString(size_t Length, uint8_t Fill) {
  Bytes Out = Length < 24 ? Bytes{static_cast<uint8_t>(0x40 + Length)} : UInt(Length);
  if (Length >= 24) Out[0] |= 0x40;
  Out.resize(Out.size() + Length, Fill);
  return Out;
}

class RpcMethodsTest : public RpcFixture {
 protected:
  void SetUp() override {
    RpcFixture::SetUp();
    const int32_t Areas[2] = {0x300000, 0x100000};
    ASSERT_EQ(Storage_Initialize(2, Areas), 0);
    Open();
  }
  void Reopen(uint32_t Allowed) {
    fakehost::ResetAll();
    RpcFixture::SetUp();
    const int32_t Areas[2] = {0x300000, 0x100000};
    ASSERT_EQ(Storage_Initialize(2, Areas), 0);
    Seen = 0;
    Open(Allowed);
  }
};

TEST_F(RpcMethodsTest, MenuPathAndLines) {
  Menu_EnterMenu(MENU_ID_MAIN);
  std::string Where = std::to_string(MENU_ID_MAIN) + ", " + std::to_string(MenuEngine.SelectedLine) + ", " +
                      std::to_string(MenuEngine.CursorRow);
  EXPECT_EQ(Call(Request(1, {}, 0)), "[1, null, [[" + Where + "]]]");
  std::string Menu = Call(Request(2, {}, 0));
  EXPECT_EQ(Menu.rfind("[1, null, [" + Where + ", [_ [_ ", 0), 0u) << Menu;
  // One encoded line per item, hidden ones included.
  size_t Lines = 0;
  for (size_t At = Menu.find("[_ ", 1); At != std::string::npos; At = Menu.find("[_ ", At + 1)) ++Lines;
  EXPECT_EQ(Lines, MenuEngine.ItemCount + 1);  // and the list around them
  // A page opened from the main menu: the main menu is on the stack with
  // the item index of its selected line.
  const MenuItem* Selected = Menu_GetSelectedItem();
  Menu_OpenMenu(MENU_ID_STATUS);
  std::string Path = Call(Request(1, {}, 0));
  std::string Index = Selected != nullptr ? std::to_string(Selected - Menu_GetDescriptor(MENU_ID_MAIN)->Items) : "null";
  EXPECT_EQ(Path.rfind("[1, null, [[" + std::to_string(MENU_ID_MAIN) + ", " + Index + ", ", 0), 0u) << Path;
}

TEST_F(RpcMethodsTest, LineIndexesAreCheckedBeforeUse) {
  Menu_EnterMenu(MENU_ID_MAIN);
  int32_t Hidden = -1, Shown = -1;
  for (uint32_t i = 1; i < MenuEngine.ItemCount; ++i) {
    bool Listed = false;
    for (uint32_t v = 0; v < MenuEngine.VisibleCount; ++v) Listed |= MenuEngine.VisibleLines[v] == &MenuEngine.Lines[i];
    if (!Listed && Hidden < 0) Hidden = static_cast<int32_t>(i);
    if (Listed && Shown < 0 && MenuEngine.Lines[i].Item->Action == nullptr) Shown = static_cast<int32_t>(i);
  }
  ASSERT_GE(Hidden, 0);
  EXPECT_EQ(Call(Request(4, UInt(static_cast<uint64_t>(Hidden)), 1)), "[1, -21096, null]");
  EXPECT_EQ(Call(Request(4, UInt(0xFFFFFFFFu), 1)), "[1, -21097, null]");
  EXPECT_EQ(Call(Request(4, UInt(MenuEngine.ItemCount), 1)), "[1, -21097, null]");
  EXPECT_EQ(Call(Request(4, {0x20}, 1)), "[1, -1024, null]");
  EXPECT_EQ(Call(Request(4, {}, 0)), "[1, -21087, null]");
  if (Shown >= 0) {
    EXPECT_EQ(Call(Request(4, UInt(static_cast<uint64_t>(Shown)), 1)), "[1, null, []]");
    EXPECT_EQ(MenuEngine.VisibleLines[MenuEngine.SelectedLine], &MenuEngine.Lines[Shown]);
  }
  // The first visible line cannot be chosen; nor one past the list.
  EXPECT_EQ(Call(Request(11, UInt(0), 1)), "[1, -21097, null]");
  EXPECT_EQ(Call(Request(11, UInt(MenuEngine.VisibleCount), 1)), "[1, -21097, null]");
  // Method 10: one entry per visible line.
  std::string Virtual = Call(Request(10, {}, 0));
  size_t Entries = 0;
  for (size_t At = Virtual.find("[0, 0, 0, [_ "); At != std::string::npos; At = Virtual.find("[0, 0, 0, [_ ", At + 1)) {
    ++Entries;
  }
  EXPECT_EQ(Entries, MenuEngine.VisibleCount);
  // A page id outside the table.
  MenuEngine.CurrentMenuId = MENU_PAGE_COUNT;
  EXPECT_EQ(Call(Request(4, UInt(1), 1)), "[1, -21098, null]");
}

TEST_F(RpcMethodsTest, KeysGoThroughTheButtonsAndTheCodeSetsTheLevel) {
  Menu_CreateQueue();
  Controller_EnableKeyEvents();
  Zvm_MessageQueue* Queue = Menu_GetQueue();
  ASSERT_NE(Queue, nullptr);
  uint32_t Before = Zvm_MessageQueue_GetCount(Queue);
  EXPECT_EQ(Call(Request(3, UInt(0), 1)), "[1, -1024, null]");
  EXPECT_EQ(Call(Request(3, UInt(8), 1)), "[1, -1024, null]");
  EXPECT_EQ(Zvm_MessageQueue_GetCount(Queue), Before);
  // A key is its low 32 bits: 2^32 + 5 is OK.
  EXPECT_EQ(Call(Request(3, {0x1B, 0, 0, 0, 1, 0, 0, 0, 5}, 1)), "[1, null, []]");
  uint16_t Code = 0;
  ASSERT_EQ(Zvm_MessageQueue_GetCount(Queue), Before + 1);
  for (uint32_t i = 0; i <= Before; ++i) Zvm_MessageQueue_Get(Queue, &Code, nullptr, nullptr);
  EXPECT_EQ(Code, MENU_KEY_OK);
  // Step and confirm: right then OK.
  EXPECT_EQ(Call(Request(9, {0xF5}, 1)), "[1, null, []]");
  Zvm_MessageQueue_Get(Queue, &Code, nullptr, nullptr);
  EXPECT_EQ(Code, MENU_KEY_RIGHT);
  Zvm_MessageQueue_Get(Queue, &Code, nullptr, nullptr);
  EXPECT_EQ(Code, MENU_KEY_OK);
  // The operator code: the peer's level and the display's.
  EXPECT_EQ(Call(Request(5, UInt(static_cast<uint64_t>(OperatorCode_Get(3, 1))), 1)), "[1, null, []]");
  EXPECT_EQ(ZorvoVossaRpc_App_GetPeerLevel(), 3);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 3);
  EXPECT_EQ(Call(Request(5, UInt(1), 1)), "[1, null, []]");
  EXPECT_EQ(ZorvoVossaRpc_App_GetPeerLevel(), 0);
}

TEST_F(RpcMethodsTest, StorageAreasAreCheckedAndWritten) {
  EXPECT_EQ(Call(Request(13, UInt(0), 1)), "[1, null, [256, 12288]]");
  EXPECT_EQ(Call(Request(13, UInt(1), 1)), "[1, null, [256, 4096]]");
  EXPECT_EQ(Call(Request(13, UInt(2), 1)), "[1, -1020, null]");
  EXPECT_EQ(Call(Request(13, {0x20}, 1)), "[1, -1020, null]");
  // Writes need the peer's level 3.
  Bytes Write = Request(15, Join({UInt(1), UInt(0x1000), ByteString(4, 0xA5)}), 3);
  EXPECT_EQ(Call(Write), "[1, -1012, null]");
  EnterLevel(3);
  EXPECT_EQ(Call(Write), "[1, null, []]");
  EXPECT_EQ(fakehost::components::StorageArea(1)[0x1000], 0xA5);
  EXPECT_EQ(fakehost::components::StorageArea(1)[0x1003], 0xA5);
  EXPECT_EQ(Call(Request(15, Join({UInt(1), UInt(0x100000 - 2), ByteString(4, 1)}), 3)), "[1, -1020, null]");
  EXPECT_EQ(Call(Request(15, Join({UInt(7), UInt(0), ByteString(4, 1)}), 3)), "[1, -1020, null]");
  EXPECT_EQ(Call(Request(15, Join({UInt(1), UInt(0), ByteString(513, 1)}), 3)), "[1, -1024, null]");
  EXPECT_EQ(Call(Request(14, Join({UInt(0), UInt(5)}), 2)), "[1, null, [6]]");
  // A host that keeps its storage to itself.
  Reopen(RPC_ALLOW_DEFAULT);
  EnterLevel(4);
  EXPECT_EQ(Call(Write), "[1, -1021, null]");
}

TEST_F(RpcMethodsTest, VersionWithAndWithoutTheCustomizationId) {
  EXPECT_EQ(Call(Request(17, {}, 0)), "[1, null, [256, 1505008322, null, 32254]]");
  const uint8_t Two[] = {1, 2};
  Platform_EnableTrace();
  fakehost::TakeOutput();
  Platform_SetConfiguration(RPC_CUSTOMIZATION_BLOB_ID, 0, Two, 2);
  EXPECT_EQ(Call(Request(17, {}, 0)), "[1, null, [256, 1505008322, null, 32254]]");
  std::string Said = fakehost::TakeOutput();
  EXPECT_NE(Said.find("File: ZorvoVossaRpc/src/ZorvoVossaRpc\n"), std::string::npos) << Said;
  EXPECT_NE(Said.find("Unexpected Customization-ID size 2"), std::string::npos) << Said;
  const uint8_t Six[] = {0x78, 0x56, 0x34, 0x12, 9, 9};
  Platform_SetConfiguration(RPC_CUSTOMIZATION_BLOB_ID, 0, Six, 6);
  EXPECT_EQ(Call(Request(17, {}, 0)), "[1, null, [256, 1505008322, 305419896, 32254]]");
  fakehost::TakeOutput();
}

// Schema is described as the numbers it takes: the article's presets and 0,
// and the value-preset sets of the host's configuration, however far apart.
TEST_F(RpcMethodsTest, SchemaIsDescribedByThePresetNumbersOffered) {
  const Bytes Describe = Request(6, UInt(Id_Schema), 1);
  // The default article: the variant presets without 10 and 11.
  EXPECT_EQ(Call(Describe), "[1, null, [0, 0, 22, 1, [_ [0, 9], [21, 22]], 104, 0, 0]]");
  using namespace configchain;
  ASSERT_EQ(Load(Build({{ZVM_CONFIG_TYPE_VALUE_PRESET, 1000 + 2, 0, Preset(0, {{Id_Language, 1}})},
                        {ZVM_CONFIG_TYPE_VALUE_PRESET, 9999 + 2, 0, Preset(0, {{Id_Language, 2}})},
                        {ZVM_CONFIG_TYPE_VALUE_PRESET, 12000 + 2, 0, Preset(0, {{Id_Language, 3}})},
                        End})),
            0);
  EXPECT_EQ(Call(Describe), "[1, null, [0, 0, 9999, 1, [_ [0, 9], [21, 22], [1000, 1000], [9999, 9999]], 104, 0, 0]]");
  // With the list switched off, the range alone.
  EXPECT_EQ(Call(Request(6, Join({UInt(Id_Schema), Bytes{0xF5}}), 2)), "[1, null, [0, 0, 9999, 1, [_ ], 104, 0, 0]]");
}

TEST_F(RpcMethodsTest, EventsAreReadByPositionAndTheHeartbeatRestarts) {
  for (int i = 0; i < 500; ++i) ZorvoVossaRpc_App_Periodic();
  // The stream from position 0: event 3, then the heartbeat.
  EXPECT_EQ(Call(Request(18, UInt(0), 1)), "[1, null, [0, h'00098203811a59b49ac2000004820780" "00']]");
  uint8_t Flag = 9;
  Platform_GetConfiguration(RPC_EVENTS_BLOB_ID, RPC_EVENTS_BLOB_INDEX, &Flag, 1, nullptr);
  EXPECT_EQ(Flag, 1);
  for (int i = 0; i < 10; ++i) ZorvoVossaRpc_App_Periodic();
  // Acknowledging all 17 bytes empties the buffer, restarts the heartbeat
  // counting and clears the waiting flag.
  EXPECT_EQ(Call(Request(18, UInt(17), 1)), "[1, null, [17, h'']]");
  EXPECT_EQ(State->PeriodicCount, 0u);
  EXPECT_EQ(State->HeartbeatCount, 0u);
  Platform_GetConfiguration(RPC_EVENTS_BLOB_ID, RPC_EVENTS_BLOB_INDEX, &Flag, 1, nullptr);
  EXPECT_EQ(Flag, 0);
}

TEST_F(RpcMethodsTest, BytesForAnotherSerialPort) {
  EnterLevel(3);
  EXPECT_EQ(Call(Request(19, Join({UInt(0), ByteString(3, 0x41)}), 2)), "[1, null, [3]]");
  Bytes Sent = fakehost::components::UartSent(0);
  EXPECT_EQ(Sent, Bytes(3, 0x41));
  EXPECT_EQ(Call(Request(19, Join({UInt(5), ByteString(3, 0x41)}), 2)), "[1, -21091, null]");
  EXPECT_EQ(Call(Request(19, Join({Bytes{0x20}, ByteString(3, 0x41)}), 2)), "[1, -21091, null]");
  Platform_EnableTrace();
  fakehost::TakeOutput();
  // The server's own port is refused whatever the length: its bytes would
  // land inside the reply's frame, which the peer could not read.
  for (uint32_t Length : {1u, 2u, 3u}) {
    EXPECT_EQ(Ask(Request(19, Join({UInt(PeerUart), ByteString(Length, 0x41)}), 2)),
              std::vector<std::string>{"[1, -21091, null]"})
        << Length;
  }
  // The report of the refusal names the server's source and the message.
  std::string Said = fakehost::TakeOutput();
  EXPECT_NE(Said.find("File: ZorvoVossaRpc/src/ZorvoVossaRpc\n"), std::string::npos) << Said;
  EXPECT_NE(Said.find("Unexpected UART index"), std::string::npos) << Said;
  EXPECT_EQ(Said.find("src/rpc/"), std::string::npos) << Said;
  EXPECT_EQ(Call(Request(19, Join({UInt(0), ByteString(600, 0x41)}), 2)), "[1, -1024, null]");
  // Four bytes free in the port's ring: four are queued.
  Bytes Fill(Zvm_RingBuffer_GetFree(TxRings[0]) - 4, 0x42);
  ASSERT_TRUE(Zvm_RingBuffer_Write(TxRings[0], Fill.data(), static_cast<uint32_t>(Fill.size())));
  EXPECT_EQ(Call(Request(19, Join({UInt(0), ByteString(10, 0x41)}), 2)), "[1, null, [4]]");
}

TEST_F(RpcMethodsTest, ResetOnlyWhenTheHostAllowsIt) {
  Reopen(RPC_ALLOW_ALL & ~RPC_ALLOW_RESET);
  EnterLevel(3);
  EXPECT_EQ(Call(Request(16, UInt(7), 1)), "[1, -1021, null]");
  Reopen(RPC_ALLOW_ALL);
  EnterLevel(3);
  Feed(Frame(Request(16, UInt(7), 1)));
  // No reply; a host that cannot restart the controller ends in the fatal stop.
  EXPECT_THROW(Serve(), fakehost::FatalStop);
  EXPECT_TRUE(Frames(TakeSent()).empty());
  fakehost::TakeOutput();
  // A host that restarts it takes the reset once, and the server answers on
  // until the host ends the run.
  Reopen(RPC_ALLOW_ALL);
  fakehost::SetRestartTaken(true);
  EnterLevel(3);
  Feed(Frame(Request(16, UInt(7), 1)));
  Serve();
  EXPECT_TRUE(Frames(TakeSent()).empty());
  EXPECT_EQ(fakehost::Restarts(), 1);
  EXPECT_EQ(fakehost::FatalReports(), 0);
  EXPECT_EQ(Call(Request(12, UInt(Id_Language), 1)).rfind("[1, null, [", 0), 0u);
  EXPECT_EQ(fakehost::Restarts(), 1);
}

TEST_F(RpcMethodsTest, UpdateImagesAreCheckedWholeAndCopied) {
  // The update alone allows the restart after its copy.
  Reopen(RPC_ALLOW_ALL & ~RPC_ALLOW_RESET);
  fakehost::SetRestartTaken(true);
  EnterLevel(3);
  EXPECT_EQ(Call(Request(23, {}, 0)), "[1, -1023, null]");
  std::vector<uint8_t>& Area = fakehost::components::StorageArea(0);
  for (uint32_t i = 0; i < RPC_UPDATE_SIZE; ++i) Area[0x8000 + i] = static_cast<uint8_t>(i * 7);
  // Overlapping the place it is copied to, or reaching past the area: refused.
  for (uint32_t Bad : {100u, 0x300000u - 100u}) {
    EXPECT_EQ(Call(Request(22, UInt(Bad), 1)), "[1, null, []]");
    EXPECT_EQ(Call(Request(23, {}, 0)), "[1, -1020, null]");
  }
  EXPECT_EQ(Call(Request(22, UInt(0x8000), 1)), "[1, null, []]");
  EXPECT_EQ(Value_GetById(Id_Netzwerk_UpdateHeaderOffset), 0x8000);
  EXPECT_EQ(Call(Request(23, {}, 0)), "[1, null, []]");
  for (uint32_t i = 0; i < RPC_UPDATE_SIZE; ++i) ASSERT_EQ(Area[i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(Value_GetById(Id_Netzwerk_UpdateHeaderOffset), 0);
  std::string Said = fakehost::TakeOutput();
  EXPECT_NE(Said.find("Remote update: 4096 bytes copied from 32768 to the start of storage area 0.\n"), std::string::npos)
      << Said;
  EXPECT_EQ(fakehost::Restarts(), 1);
  // A copy that fails part-way is told and leaves no reset behind.
  EXPECT_EQ(Call(Request(22, UInt(0x8000), 1)), "[1, null, []]");
  fakehost::components::SetStorageFault(0, fakehost::components::StorageFault::WriteError);
  EXPECT_EQ(Call(Request(23, {}, 0)), "[1, null, []]");
  Said = fakehost::TakeOutput();
  EXPECT_NE(Said.find("Remote update failed after 0 of 4096 bytes (error -1024); no reset follows.\n"), std::string::npos)
      << Said;
  EXPECT_EQ(Rpc_Status.load() & (Rpc_ResetPending | Rpc_ApplyUpdatePending), 0u);
  EXPECT_EQ(fakehost::Restarts(), 1);
  EXPECT_EQ(Value_GetById(Id_Netzwerk_UpdateHeaderOffset), 0);
  fakehost::components::SetStorageFault(0, fakehost::components::StorageFault::None);
  // Not allowed by the host.
  Reopen(RPC_ALLOW_DEFAULT);
  EnterLevel(4);
  EXPECT_EQ(Call(Request(22, UInt(0x8000), 1)), "[1, -1021, null]");
  EXPECT_EQ(Call(Request(23, {}, 0)), "[1, -1021, null]");
}

TEST_F(RpcMethodsTest, TheApplicationsOwnMethods) {
  EXPECT_EQ(Call(Request(20, {0x20}, 1)), "[1, null, []]");
  EXPECT_EQ(Call(Request(21, Bytes(8, 0), 8)), "[1, null, []]");
  EXPECT_EQ(Call(Request(21, Bytes(7, 0), 7)), "[1, -21087, null]");
}

}  // namespace
