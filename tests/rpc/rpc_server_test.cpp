// The server through its glue: frames, CRC, replies and error replies,
// events, and the value methods, as a peer on the wire sees them.
#include <chrono>
#include <cstring>
#include <set>

#include "platform/config_blobs.h"
#include "rpc/rpc_internal.h"
#include "rpc/rpc_test_support.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_info.h"

extern const ValueDescribeCallback ValueBindings_Describe[];
extern const uint32_t ValueBindings_DescribeCount;
extern const ValueFormatCallback ValueBindings_Format[];
extern const uint32_t ValueBindings_FormatCount;

namespace {

using namespace rpctest;

class RpcServerTest : public RpcFixture {
 protected:
  void SetUp() override {
    RpcFixture::SetUp();
    Open();
  }
  // The event stream the buffer holds, from its oldest byte.
  Bytes HeldEvents() {
    uint8_t Out[ZVM_EVENT_BUFFER_AREA_SIZE];
    uint16_t Position = 0;
    uint32_t Length = 0;
    EXPECT_EQ(Zvm_EventBuffer_Read(State->Events, 0, Out, sizeof Out, &Position, &Length), 0);
    return Bytes(Out, Out + Length);
  }
};

TEST_F(RpcServerTest, TheWorkedExampleByteForByte) {
  // [1, 12, [70]]: the value Language, 0.
  Feed(Hex("00 09 83 01 0C 81 18 46 73 48 00"));
  EXPECT_TRUE(Serve().empty());
  EXPECT_EQ(TakeSent(), Hex("00 05 83 01 F6 81 03 AC 8B 00"));
  // [1, 0, []]: the leading delimiter, the cut of the (empty) reply, then
  // the error reply [1, -21085, null] as a frame of its own.
  Feed(Frame(Hex("83 01 00 80")));
  Serve();
  EXPECT_EQ(TakeSent(), Hex("00 00 09 83 01 39 52 5C F6 30 9E 00"));
}

TEST_F(RpcServerTest, MalformedInputIsAnsweredOrDroppedAndTheNextRequestServed) {
  struct Case {
    const char* What;
    Bytes Wire;
    std::vector<std::string> Replies;
    std::vector<Zvm_Error> Failures;
  };
  Bytes Long{0x59, 0x02, 0xB8};  // a byte string of 696 bytes: a frame of 701
  Long.resize(3 + 696, 0x41);
  const Case Cases[] = {
      {"CRC high byte first", Frame(Hex("83 01 0C 81 18 46"), true), {}, {RPC_ERROR_CRC}},
      {"empty frame", Hex("00 00"), {}, {}},
      {"two-element array", Frame(Hex("82 01 0C")), {"[null, -21088, null]"}, {}},
      {"text request id", Frame(Hex("83 61 61 0C 80")), {"[null, -1024, null]"}, {}},
      {"method 0", Frame(Hex("83 07 00 80")), {"[7, -21085, null]"}, {}},
      {"method 24", Frame(Hex("83 07 18 18 80")), {"[7, -21085, null]"}, {}},
      {"method 2^32+1", Frame(Hex("83 07 1B 00 00 00 01 00 00 00 01 80")), {"[7, -21085, null]"}, {}},
      {"missing parameters", Frame(Hex("83 07 0C 80")), {"[7, -21087, null]"}, {}},
      {"indefinite parameter array", Frame(Hex("83 07 0C 9F FF")), {"[7, -1024, null]"}, {}},
      {"700-byte frame", Frame(Long), {}, {ZVM_ERROR_MALFORMED}},
      {"cut frame", Hex("00 05 83 01"), {}, {}},
  };
  uint64_t Id = 100;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(FeedAndServe(C.Wire), C.Failures);
    EXPECT_EQ(Frames(TakeSent()), C.Replies);
    // The next good request is answered.
    Bytes Good = Hex("83 18 00 0C 81 18 46");
    Good[2] = static_cast<uint8_t>(++Id);
    EXPECT_EQ(Call(Good), "[" + std::to_string(Id) + ", null, [0]]");
  }
}

TEST_F(RpcServerTest, AFullReceiveQueueDropsBytesAndRecovers) {
  Feed(Bytes(1000, 0x05));
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(State->RxQueue), 643u);
  Serve();
  EXPECT_EQ(Call(Hex("83 02 0C 81 18 46")), "[2, null, [0]]");
  // Bytes above 255 are no bytes.
  ZorvoVossaRpc_PutRxByte(State, 256);
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(State->RxQueue), 0u);
}

TEST_F(RpcServerTest, OpeningNeedsATransmitRingAndHappensOnce) {
  fakehost::ResetAll();
  App_InstallHooks();
  const int32_t Rates[2] = {9600, 9600};
  ASSERT_EQ(Uart_Initialize(2, Rates, TxRings), 0);
  // The glue's own port 4 does not exist on this host.
  Zvm_Error Result = ZorvoVossaRpc_App_Init();
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_RANGE);
  Zvm_Error_Free(&Result);
  EXPECT_EQ(ZorvoVossaRpc_App_IsOpen(), 0u);
  EXPECT_NE(ZorvoVossaRpc_App_GetInstance()->Magic, ZORVO_VOSSA_RPC_MAGIC);
  // Closed: events and bytes do nothing.
  EXPECT_EQ(ZorvoVossaRpc_App_SendSessionTimeout(), 0);
  EXPECT_EQ(ZorvoVossaRpc_App_OnUartByte(1, 0), 0);
  ZorvoVossaRpc_App_Configure(9, RPC_ALLOW_ALL);
  Result = ZorvoVossaRpc_App_Init();
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_RANGE);
  Zvm_Error_Free(&Result);
  Open();
  Result = ZorvoVossaRpc_App_Init();
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), ZVM_ERROR_ALREADY_INITIALIZED);
  Zvm_Error_Free(&Result);
}

TEST_F(RpcServerTest, EventsWaitAsFramesAndTheHeartbeatComesEvery500Calls) {
  // Event 3 right after the opening.
  EXPECT_EQ(HeldEvents(), Hex("00 09 82 03 81 1A 59 B4 9A C2 00"));
  uint8_t Flag = 0;
  ASSERT_EQ(Platform_GetConfiguration(RPC_EVENTS_BLOB_ID, RPC_EVENTS_BLOB_INDEX, &Flag, 1, nullptr), 0);
  EXPECT_EQ(Flag, 1);
  for (int i = 0; i < 499; ++i) ZorvoVossaRpc_App_Periodic();
  EXPECT_EQ(HeldEvents().size(), 11u);
  ZorvoVossaRpc_App_Periodic();
  EXPECT_EQ(HeldEvents(), Hex("00 09 82 03 81 1A 59 B4 9A C2 00 00 04 82 07 80 00"));
  ZorvoVossaRpc_SendEvent2(State);
  ZorvoVossaRpc_App_SendSessionTimeout();
  EXPECT_EQ(Frames(HeldEvents(), false),
            (std::vector<std::string>{"[3, [1505008322]]", "[7, []]", "[2, [2362909073]]", "[6, []]"}));
}

TEST_F(RpcServerTest, ForwardedBytesGoOutAsEvent1InPiecesOf122) {
  for (int i = 0; i < 200; ++i) ZorvoVossaRpc_App_OnUartByte(0, static_cast<uint32_t>(1 + i % 200));
  // The forwarding queue holds 131 of them; a ring of 200 shows the cut.
  alignas(4) uint8_t Memory[300];
  Zvm_RingBuffer* Ring = Zvm_RingBuffer_Create(Memory, sizeof Memory);
  Bytes Data(200, 0x33);
  ASSERT_TRUE(Zvm_RingBuffer_Write(Ring, Data.data(), 200));
  Zvm_EventBuffer_Reset(State->Events);
  EXPECT_EQ(ZorvoVossaRpc_EncodeCobsEvent_UartRx(State, 0, Ring), 0);
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(Ring), 78u);
  std::vector<std::string> Events = Frames(HeldEvents(), false);
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0], "[1, [0, h'" + std::string(244, '3') + "']]");
  // Nothing waiting: no event; an index above 23 and a missing ring fail.
  Zvm_RingBuffer* Empty = Zvm_RingBuffer_Create(Memory, sizeof Memory);
  EXPECT_EQ(ZorvoVossaRpc_EncodeCobsEvent_UartRx(State, 0, Empty), 0);
  Zvm_Error Result = ZorvoVossaRpc_EncodeCobsEvent_UartRx(State, 24, Empty);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), RPC_ERROR_UART_INDEX);
  Zvm_Error_Free(&Result);
  Result = ZorvoVossaRpc_EncodeCobsEvent_UartRx(State, 0, nullptr);
  EXPECT_EQ(Zvm_Error_GetRootCause(Result), RPC_ERROR_RX_BUFFER_NULL);
  Zvm_Error_Free(&Result);
  // The glue's periodic call forwards what port 0 received.
  Zvm_EventBuffer_Reset(State->Events);
  ZorvoVossaRpc_App_Periodic();
  Events = Frames(HeldEvents(), false);
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].substr(0, 10), "[1, [0, h'");
  EXPECT_EQ(Events[0].size(), 10 + 2 * 122 + 3u);
}

// ---- Value methods

// A range of 5..200 step 1 whose callback excludes the candidates of a set.
std::set<int32_t> Excluded;
void TestRange(ValueId, int32_t Candidate, ValueInfo* Info) {
  Info->Kind = 136;
  ValueInfo_SetMin(Info, 5);
  ValueInfo_SetMax(Info, 200);
  Info->Step = 1;
  if (Excluded.count(Candidate) != 0) Info->CandidateBlocked = 1;
}

// The list of runs in a descriptor reply (the indefinite array).
std::string Runs(const std::string& Reply) {
  size_t Start = Reply.find("[_");
  if (Start == std::string::npos) return Reply;
  int Depth = 0;
  size_t End = Start;
  for (; End < Reply.size(); ++End) {
    if (Reply[End] == '[') ++Depth;
    if (Reply[End] == ']' && --Depth == 0) break;
  }
  return Reply.substr(Start, End - Start + 1);
}

TEST_F(RpcServerTest, DescriptorRunsSkipExcludedCandidates) {
  std::vector<ValueDescribeCallback> Table(ValueBindings_DescribeCount, TestRange);
  Value_InstallCallbacks(Table.data(), ValueBindings_DescribeCount, ValueBindings_Format, ValueBindings_FormatCount);
  const struct {
    std::set<int32_t> Excluded;
    const char* Runs;
  } Cases[] = {
      {{}, "[_ [5, 200]]"},
      {{7}, "[_ [5, 6], [8, 200]]"},
      {{200}, "[_ [5, 199]]"},
      {{5, 6, 100}, "[_ [7, 99], [101, 200]]"},
  };
  for (const auto& C : Cases) {
    Excluded = C.Excluded;
    EXPECT_EQ(Runs(Call(Hex("83 01 06 81 18 46"))), C.Runs);
  }
  Excluded.clear();
  for (int32_t v = 5; v <= 200; ++v) Excluded.insert(v);
  EXPECT_EQ(Call(Hex("83 01 06 81 18 46")), "[1, null, [0, 5, 200, 1, [_ ], 70, 0, 0]]");
  Excluded.clear();
  // The list switched off.
  EXPECT_EQ(Call(Hex("83 01 06 82 18 46 F5")), "[1, null, [0, 5, 200, 1, [_ ], 70, 0, 0]]");
  Value_InstallCallbacks(ValueBindings_Describe, ValueBindings_DescribeCount, ValueBindings_Format,
                         ValueBindings_FormatCount);
}

TEST_F(RpcServerTest, DescriptorOfAnAliasAndOfAHugeRange) {
  // A unit alias names the copy the unit selector picks (metric: X + 1).
  ValueId Alias = Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax;
  Bytes Request = Hex("83 01 06 81 19 00 00");
  Request[5] = static_cast<uint8_t>(Alias >> 8);
  Request[6] = static_cast<uint8_t>(Alias);
  std::string Reply = Call(Request);
  EXPECT_NE(Reply.find(", " + std::to_string(Alias + 1) + ", "), std::string::npos) << Reply;
  // 0 .. 999,999,999 in steps of 1: one run, answered at once.
  ValueId Huge = Value_FindIdByName("Wmz1_WertUebertrag");
  ASSERT_NE(Huge, 0);
  Request[5] = static_cast<uint8_t>(Huge >> 8);
  Request[6] = static_cast<uint8_t>(Huge);
  auto Start = std::chrono::steady_clock::now();
  Reply = Call(Request);
  auto Took = std::chrono::steady_clock::now() - Start;
  EXPECT_NE(Reply.find("999999999, 1, [_ [0, 999999999]]"), std::string::npos) << Reply;
  // A walk over the values would take many seconds; a loaded machine may take a second.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Took).count(), 5000);
  // Unknown ids, also as the low 16 bits of a wider number.
  EXPECT_EQ(Call(Hex("83 01 06 81 19 FF FF")), "[1, -21095, null]");
  EXPECT_EQ(Call(Hex("83 01 06 81 1A 00 01 FF FF")), "[1, -21095, null]");
}

TEST_F(RpcServerTest, AValueIdIsItsLow16BitsInEveryValueMethod) {
  // Language (70 = 0x46) as 0x46, 0x10046 and 0x100000046.
  struct Case {
    const char* Method;  // the request up to the id
    const char* After;   // the parameters behind it
  };
  const Case Cases[] = {{"83 01 06 81", ""}, {"83 01 07 83", "01 0C"}, {"83 01 0C 81", ""}, {"83 01 06 82", "F5"}};
  for (const Case& C : Cases) {
    std::string Narrow = Call(Hex(std::string(C.Method) + " 18 46 " + C.After));
    EXPECT_EQ(Narrow.find("-21095"), std::string::npos) << C.Method;
    for (const char* Wide : {"1A 00 01 00 46", "1B 00 00 00 01 00 00 00 46"}) {
      EXPECT_EQ(Call(Hex(std::string(C.Method) + " " + Wide + " " + C.After)), Narrow) << C.Method << " " << Wide;
    }
  }
  EnterLevel(1);
  EXPECT_EQ(Call(Hex("83 01 08 82 1A 00 01 00 46 01")), "[1, null, []]");
  EXPECT_EQ(Value_GetById(Id_Language), 1);
  EXPECT_EQ(Call(Hex("83 01 08 82 1B 00 00 00 01 00 00 00 46 02")), "[1, null, []]");
  EXPECT_EQ(Value_GetById(Id_Language), 2);
}

TEST_F(RpcServerTest, DisplayValueFormatsTheGivenValue) {
  EXPECT_EQ(Call(Hex("83 03 07 83 18 46 01 0C")), "[3, null, [\"English\"]]");
  EXPECT_EQ(Call(Hex("83 03 07 82 18 46 01")), "[3, -21087, null]");
  // A text is cut before the character that would start at byte 60.
  const uint16_t Wide[] = {0x00E9, 0x20AC};  // 2 and 3 bytes in UTF-8
  const uint32_t Expected[] = {60, 60};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < TEXT_LINE_SIZE - 1; ++i) TextLine[i] = Wide[k];
    TextLine[TEXT_LINE_SIZE - 1] = 0;
    char Out[64];
    EXPECT_EQ(Rpc_TextLineToUtf8(Out), Expected[k]);
    EXPECT_EQ(std::strlen(Out), Expected[k]);
  }
  TextLine[0] = 'a';
  TextLine[1] = 0;
  char Out[64];
  EXPECT_EQ(Rpc_TextLineToUtf8(Out), 1u);
}

TEST_F(RpcServerTest, SetValueIsCheckedAndNeedsTheHostsConsentAndALevel) {
  // Without an operator code of the peer: refused.
  EXPECT_EQ(Call(Hex("83 01 08 82 18 46 01")), "[1, -1012, null]");
  EnterLevel(1);
  EXPECT_EQ(ZorvoVossaRpc_App_GetPeerLevel(), 1);
  EXPECT_EQ(Call(Hex("83 01 08 82 18 46 01")), "[1, null, []]");
  EXPECT_EQ(Value_GetById(Id_Language), 1);
  // Outside the value's range: refused, nothing written.
  EXPECT_EQ(Call(Hex("83 01 08 82 18 46 18 63")), "[1, -1020, null]");
  EXPECT_EQ(Value_GetById(Id_Language), 1);
  // An empty byte string is the value 0; a longer one is no number.
  EXPECT_EQ(Call(Hex("83 01 08 82 18 46 40")), "[1, null, []]");
  EXPECT_EQ(Value_GetById(Id_Language), 0);
  EXPECT_EQ(Call(Hex("83 01 08 82 18 46 41 01")), "[1, -21093, null]");
  EXPECT_EQ(Call(Hex("83 01 08 82 18 46 61 61")), "[1, -21086, null]");
  EXPECT_EQ(Call(Hex("83 01 08 81 18 46")), "[1, -21087, null]");
  // A heat meter's carry value (Wmz1_WertUebertrag, 0x4779) takes a total of
  // 1 234 567 kWh into the meter's totals; ten digits are refused.
  ASSERT_EQ(Value_FindIdByName("Wmz1_WertUebertrag"), 0x4779);
  EXPECT_EQ(Call(Hex("83 01 08 82 19 47 79 1A 00 12 D6 87")), "[1, null, []]");
  EXPECT_EQ(Value_GetById(Value_IdOf(1, WmzWert::Wert_GWh)), 1);
  EXPECT_EQ(Value_GetById(Value_IdOf(1, WmzWert::Wert_Wh)), 234567000);
  EXPECT_EQ(Call(Hex("83 01 08 82 19 47 79 1A 3B 9A CA 00")), "[1, -1020, null]");
  EXPECT_EQ(Value_GetById(Value_IdOf(1, WmzWert::Wert_GWh)), 1);
}

TEST_F(RpcServerTest, ByteBlocksAreWrittenWholeAndReadAsBytes) {
  EnterLevel(1);
  ValueId Block = Id_Wsu0_Schaltuhr_Woche_TagMo_Daten;
  const ValueDescriptor* D = Value_FindDescriptor(Block);
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(ValueType_IsByteBlock(D->Type));
  ASSERT_EQ(ValueType_ByteBlockLength(D->Type), 12u);
  Bytes Head = Hex("83 01 08 82 19 4B 3D");
  auto With = [&](size_t Length) {
    Bytes Request = Head;
    Request.push_back(static_cast<uint8_t>(0x40 + Length));
    for (size_t i = 0; i < Length; ++i) Request.push_back(static_cast<uint8_t>(0x10 + i));
    return Request;
  };
  EXPECT_EQ(Call(With(12)), "[1, null, []]");
  EXPECT_EQ(Call(Hex("83 02 0C 81 19 4B 3D")), "[2, null, [h'101112131415161718191a1b']]");
  EXPECT_EQ(Call(With(11)), "[1, -21094, null]");
  Bytes Twenty = Head;
  Twenty.push_back(0x54);
  Twenty.resize(Twenty.size() + 20, 0x01);
  EXPECT_EQ(Call(Twenty), "[1, -1024, null]");
  // The host that keeps values to itself.
  fakehost::ResetAll();
  App_InstallHooks();
  const int32_t Rates[2] = {9600, 9600};
  ASSERT_EQ(Uart_Initialize(2, Rates, TxRings), 0);
  Seen = 0;
  Open(0);
  EnterLevel(4);
  EXPECT_EQ(Call(With(12)), "[1, -1021, null]");
}

TEST_F(RpcServerTest, GetValueOfAGroupIsZero) {
  ValueId Group = 0;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    if (D != nullptr && D->Type == VALUE_TYPE_GROUP) {
      Group = Id;
      break;
    }
  }
  ASSERT_NE(Group, 0);
  Bytes Request = Hex("83 01 0C 81 19 00 00");
  Request[5] = static_cast<uint8_t>(Group >> 8);
  Request[6] = static_cast<uint8_t>(Group);
  EXPECT_EQ(Call(Request), "[1, null, [0]]");
  EXPECT_EQ(Call(Hex("83 01 0C 81 19 FF FF")), "[1, -21095, null]");
}

}  // namespace
