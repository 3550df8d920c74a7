/*
 * Drives bus ports by hand: bytes enter through BusPort_ByteReceived, BusPort_PollAll advances the
 * state machines and BusPort_Tick20ms or the fake clock moves time. Results are read from the
 * bytes the fake UART sent, from the port's fields and from a Log that the callbacks fill.
 * Expected wire bytes come from the packet layer's own transmitters, captured by the link spy. The
 * fixture prepares one port but does not add it, because a test must set queue sizes and limits
 * before BusPort_Add.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bus/bus_link_spy.h"
#include "bus/bus_port.h"
#include "bus/bus_proto.h"
#include "fakehost/fake_host.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace components = fakehost::components;

using bustest::TestPort;

// What the callbacks saw.
struct Log {
  // Step numbers from StepCallback and RecordHandler end up in this one list, in call order.
  std::vector<uint32_t> Steps;
  std::vector<std::string> Records;  // "v dst src cmd extra data" or "none"
  int32_t StepResult = BUS_PORT_DONE;
  int32_t HandlerResult = BUS_PORT_DONE;
  // When set, this decides the result of a step and StepResult is not used.
  std::function<int32_t(BusPort*, uint32_t)> Step;
};
// The port's callbacks are plain functions without a capture, so they reach the running test's log
// through this pointer.
Log* Seen = nullptr;

// Data bytes are printed in memory order, so a version 0x20 value of 0x1234 reads "34120000". A
// record without data ends in a space.
std::string Describe(const BusRxRecord* Record, uint32_t DataBytes) {
  if (Record == nullptr) return "none";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%02x %04x %04x %04x %04x ", Record->Protocol, Record->Destination,
                Record->Source, Record->Command, Record->Extra);
  std::string Result = Text;
  for (uint32_t i = 0; i < DataBytes; ++i) {
    std::snprintf(Text, sizeof Text, "%02x", BusRxRecord_Data(Record)[i]);
    Result += Text;
  }
  return Result;
}

// Gives the payload size from the frame count in the record: a version 0x10 record with Extra
// 0x0002 has 2 * 4 = 8 bytes. Version 0x20 has one 32-bit value, and the default branch counts
// frames of seven bytes.
uint32_t DataBytesOf(const BusRxRecord* Record) {
  switch (BusRxRecord_Version(Record)) {
    case BUS_VERSION_10:
      return 4u * (Record->Extra & 0xFF);
    case BUS_VERSION_20:
      return 4;
    default:
      return 7u * BusRxRecord_FrameCount30(Record);
  }
}

int32_t StepCallback(BusPort* Port, uint32_t Step) {
  Seen->Steps.push_back(Step);
  return Seen->Step ? Seen->Step(Port, Step) : Seen->StepResult;
}

// Logs the record on each call, so a handler result that makes the port call again would log the
// same record twice.
int32_t RecordHandler(BusPort*, BusRxRecord* Record, uint32_t Step) {
  Seen->Steps.push_back(Step);
  Seen->Records.push_back(Describe(Record, DataBytesOf(Record)));
  return Seen->HandlerResult;
}

// The port passes a null record when the answer timed out; it is logged as "none".
int32_t AnswerHandler(BusPort*, BusRxRecord* Record) {
  Seen->Records.push_back(Record ? Describe(Record, DataBytesOf(Record)) : "none");
  return Seen->HandlerResult;
}

// The wire bytes of packets built by the packet layer's transmitters.
Bytes Wire(const std::function<void(BusLink*)>& Send) {
  // Sent is shared by all calls, so it is emptied first and returned as a copy. The fresh link
  // keeps one call's bytes independent of the call before.
  bustest::Clear();
  BusLink Link{};
  BusProto_Reset(&bustest::Ops, &Link);
  Send(&Link);
  return bustest::Sent;
}

class BusPortTest : public ::testing::Test {
 protected:
  // The reset comes first because BusPort_Init refuses a second call, and each test runs this
  // again. The rings must exist before Uart_Initialize receives them.
  void SetUp() override {
    fakehost::ResetAll();
    Seen = &L;
    for (int i = 0; i < 2; ++i) TxRings[i] = Zvm_RingBuffer_Create(TxRingMemory[i], sizeof TxRingMemory[i]);
    const int32_t Rates[2] = {9600, 9600};
    ASSERT_EQ(Uart_Initialize(2, Rates, TxRings), 0);
    ASSERT_EQ(BusPort_Init(), 0);
    T.Port.SessionStep = StepCallback;
    T.Port.DefaultHandler = RecordHandler;
  }
  // The port and the log are members of the fixture, so the global pointer and the host state are
  // reset before they are destroyed.
  void TearDown() override {
    Seen = nullptr;
    fakehost::ResetAll();
  }

  // Only feeds bytes; handlers see the finished records during a later Poll.
  void Receive(const Bytes& Data, uint32_t Uart = 0) {
    for (uint8_t Byte : Data) BusPort_ByteReceived(Uart, Byte);
  }
  // A port needs several polls to get through a session or a record, so the tests pass a count
  // large enough for the states they expect to cross.
  void Poll(int Times = 1) {
    for (int i = 0; i < Times; ++i) BusPort_PollAll();
  }
  uint8_t State() const { return T.Port.Machine.CurrentState; }

  alignas(4) uint8_t TxRingMemory[2][64];
  Zvm_RingBuffer* TxRings[2];
  TestPort T;
  Log L;
};

// SetUp has already made the first, successful call.
TEST_F(BusPortTest, InitOnlyOnce) { EXPECT_EQ(BusPort_Init(), ZVM_ERROR_ALREADY_INITIALIZED); }

TEST_F(BusPortTest, AddEntersIdleAndDisablingTakesEffectAtTheNextPoll) {
  // A null port is accepted and adds nothing.
  EXPECT_EQ(BusPort_Add(nullptr), 0);
  BusPort_Add(&T.Port);
  EXPECT_EQ(State(), BUS_PORT_IDLE);
  T.Port.Enabled = 0;
  Poll();
  EXPECT_EQ(State(), BUS_PORT_DISABLED);
  // A disabled port does not act on the request: it stays disabled and no step runs.
  BusPort_RequestSession(0);
  Poll();
  EXPECT_EQ(State(), BUS_PORT_DISABLED);
  EXPECT_TRUE(L.Steps.empty());
  T.Port.Enabled = 1;
  Poll();
  EXPECT_EQ(State(), BUS_PORT_IDLE);
}

TEST_F(BusPortTest, QueuedPacketsAreTheWireFormat) {
  BusPort_Add(&T.Port);
  // 0x83 and 0xFF have the top bit set, so the comparison also covers how such bytes are encoded.
  const uint8_t Data[] = {1, 2, 0x83, 4, 5, 0xFF};
  struct Case {
    const char* Name;
    // Queue runs later, in the loop, while Expected is computed as the array is built.
    std::function<int32_t()> Queue;
    Bytes Expected;
  } Cases[] = {
      {"header 10 with two frames",
       [&] { return BusPort_QueueHeader10(&T.Port, 0x0010, 0x6651, 0x0100, 2, Data, 6); },
       Wire([](BusLink* K) {
         BusProto_SendHeader10(&bustest::Ops, K, 0x0010, 0x6651, 0x0100, 2);
         BusProto_SendFrame10(&bustest::Ops, K, 1, 2, 0x83, 4);
         // Six data bytes fill one frame of four and half of the next, so the last two bytes are
         // padded with zeros.
         BusProto_SendFrame10(&bustest::Ops, K, 5, 0xFF, 0, 0);
       })},
      {"frames 10", [&] { return BusPort_QueueFrames10(&T.Port, Data, 4); },
       Wire([](BusLink* K) { BusProto_SendFrame10(&bustest::Ops, K, 1, 2, 0x83, 4); })},
      {"packet 20", [&] { return BusPort_QueuePacket20(&T.Port, 0x3411, 0x0010, 0x0300, 0x8001, 0xFF00807Fu); },
       Wire([](BusLink* K) { BusProto_SendPacket20(&bustest::Ops, K, 0x3411, 0x0010, 0x0300, 0x8001, 0xFF00807Fu); })},
      {"header 30 with one frame", [&] { return BusPort_QueueHeader30(&T.Port, 0x0010, 0x2161, 5, 1, Data, 6); },
       Wire([](BusLink* K) {
         BusProto_SendHeader30(&bustest::Ops, K, 0x0010, 0x2161, 5, 1);
         // Six data bytes leave one of the seven places in the frame, which is padded with zero.
         BusProto_SendFrame30(&bustest::Ops, K, 1, 2, 0x83, 4, 5, 0xFF, 0);
       })},
      {"frames 30", [&] { return BusPort_QueueFrames30(&T.Port, Data, 6); },
       Wire([](BusLink* K) { BusProto_SendFrame30(&bustest::Ops, K, 1, 2, 0x83, 4, 5, 0xFF, 0); })},
  };
  // Each case looks at the first record in the queue, so it must drop its own record before the
  // next case runs. A header and its data share one record, which is why one length covers both.
  for (Case& C : Cases) {
    ASSERT_EQ(C.Queue(), BUS_PORT_NEXT) << C.Name;
    uint32_t Length = Zvm_RecordQueue_GetFirstLength(T.Port.TxQueue);
    const auto* Record = static_cast<const uint8_t*>(Zvm_RecordQueue_GetFirst(T.Port.TxQueue));
    EXPECT_EQ(Bytes(Record, Record + Length), C.Expected) << C.Name;
    Zvm_RecordQueue_DropFirst(T.Port.TxQueue);
  }
  EXPECT_EQ(BusPort_QueueFrames10(&T.Port, Data, 0), BUS_PORT_NEXT);  // nothing to send
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(T.Port.TxQueue), 0u);
}

TEST_F(BusPortTest, FullTransmitQueueAsksForARepeat) {
  T.Port.TxQueueSize = 8 + 8 + 20;  // head, one 16-byte record with its words
  BusPort_Add(&T.Port);
  EXPECT_EQ(BusPort_QueuePacket20(&T.Port, 1, 2, 3, 4, 5), BUS_PORT_NEXT);
  // Nothing polls between the two calls, so the first packet still occupies the queue.
  EXPECT_EQ(BusPort_QueuePacket20(&T.Port, 1, 2, 3, 4, 5), BUS_PORT_REPEAT);
  // Not even an empty record finds room.
  EXPECT_EQ(BusPort_AllocTxRecord(&T.Port, 0), nullptr);
}

TEST_F(BusPortTest, SessionStepSendsThenGoesOnWithTheNextStep) {
  BusPort_Add(&T.Port);
  // A successful queue call returns BUS_PORT_NEXT, and the step hands that on. The port then sends
  // the packet and calls step 1, which ends the session.
  L.Step = [](BusPort* Port, uint32_t Step) {
    if (Step == 0) return BusPort_QueuePacket20(Port, 0x3411, 0x0010, 0x0300, 7, 0);
    return int32_t{BUS_PORT_DONE};
  };
  EXPECT_EQ(BusPort_QuerySession(0), 0);
  EXPECT_EQ(BusPort_RequestSession(0), 0);
  // The request counts as an active session before any poll has started it.
  EXPECT_EQ(BusPort_QuerySession(0), 1);
  Poll(8);
  EXPECT_EQ(L.Steps, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(components::UartSent(0), Wire([](BusLink* K) {
              BusProto_SendPacket20(&bustest::Ops, K, 0x3411, 0x0010, 0x0300, 7, 0);
            }));
  EXPECT_EQ(State(), BUS_PORT_IDLE);
  EXPECT_EQ(BusPort_QuerySession(0), 0);
}

TEST_F(BusPortTest, SeveralRecordsOfOneStepAllGoOut) {
  BusPort_Add(&T.Port);
  const uint8_t Data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  L.Step = [&](BusPort* Port, uint32_t Step) {
    if (Step > 0) return int32_t{BUS_PORT_DONE};
    // With no data this queues the header alone, announcing two frames; the frames follow as a
    // second record from the same step.
    BusPort_QueueHeader10(Port, 0x0010, 0x0001, 0x0100, 2, nullptr, 0);
    return BusPort_QueueFrames10(Port, Data, 8);
  };
  BusPort_RequestSession(0);
  Poll(12);
  EXPECT_EQ(State(), BUS_PORT_IDLE);
  // Two records were queued, yet the step number advanced by one.
  EXPECT_EQ(L.Steps, (std::vector<uint32_t>{0, 1}));
  // A header takes 10 bytes and each of the two frames 6.
  EXPECT_EQ(components::UartSent(0).size(), 10u + 12u);
}

TEST_F(BusPortTest, ExpectedAnswerArrivesOrTimesOut) {
  BusPort_Add(&T.Port);
  // Steps 0 and 1 both send a request and wait, so one run covers an answer and a timeout; step 2
  // ends the session.
  L.Step = [](BusPort* Port, uint32_t Step) {
    if (Step > 1) return int32_t{BUS_PORT_DONE};
    // The expectation is set before the step returns, so the port knows to wait once the packet is
    // out.
    BusPort_ExpectAnswer(Port, AnswerHandler, 100);
    return BusPort_QueuePacket20(Port, 0x3411, 0x0010, 0x0300, 1, 0);
  };
  BusPort_RequestSession(0);
  Poll(4);
  ASSERT_EQ(State(), BUS_PORT_AWAIT_ANSWER);
  Receive(Wire([](BusLink* K) { BusProto_SendPacket20(&bustest::Ops, K, 0x0010, 0x3411, 0x0100, 1, 0x1234); }));
  Poll();
  EXPECT_EQ(L.Records, std::vector<std::string>{"20 0010 3411 0100 0001 34120000"});
  // Taking the answer clears the expectation. The handler's BUS_PORT_DONE finishes the answer, not
  // the session, which goes on with step 1.
  EXPECT_EQ(T.Port.AnswerFlags, 0);
  Poll(4);
  ASSERT_EQ(State(), BUS_PORT_AWAIT_ANSWER);  // second step's request
  for (int i = 0; i < 4; ++i) BusPort_Tick20ms();
  Poll();
  EXPECT_EQ(State(), BUS_PORT_AWAIT_ANSWER);  // 80 ms of 100
  // The fifth tick makes 5 * 20 = 100 ms, which reaches the timeout, and the handler is called
  // with a null record.
  BusPort_Tick20ms();
  Poll(3);
  EXPECT_EQ(L.Records.back(), "none");
  EXPECT_EQ(L.Steps, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(State(), BUS_PORT_IDLE);
}

TEST_F(BusPortTest, AnswerTimeoutExtension) {
  BusPort_Add(&T.Port);
  BusPort_ExtendAnswerTimeout(&T.Port, 50, 1000);
  EXPECT_EQ(T.Port.AnswerTimeoutMs, 0u);  // nothing expected
  // The extension is added to the current timeout and the sum is capped by the last argument: 100
  // + 50 = 150, then 150 + 5000 is cut to 1000.
  BusPort_ExpectAnswer(&T.Port, AnswerHandler, 100);
  BusPort_ExtendAnswerTimeout(&T.Port, 50, 1000);
  EXPECT_EQ(T.Port.AnswerTimeoutMs, 150u);
  BusPort_ExtendAnswerTimeout(&T.Port, 5000, 1000);
  EXPECT_EQ(T.Port.AnswerTimeoutMs, 1000u);
}

TEST_F(BusPortTest, HoldOffEndsTheSessionBeforeItsStep) {
  BusPort_Add(&T.Port);
  // The request is used up although its step never ran; a caller that still wants the session must
  // ask again.
  BusPort_SetHoldOff(&T.Port, 30);
  BusPort_RequestSession(0);
  Poll(3);
  EXPECT_TRUE(L.Steps.empty());
  EXPECT_EQ(State(), BUS_PORT_IDLE);
  BusPort_Tick20ms();
  BusPort_Tick20ms();
  // 30 - 20 - 20 stops at zero instead of wrapping round.
  EXPECT_EQ(T.Port.HoldOffMs, 0u);
  Poll(3);
  EXPECT_TRUE(L.Steps.empty());  // not resumed without a new request
}

TEST_F(BusPortTest, BudgetWithoutCreditIsLimitMinusBusy) {
  T.Port.BusyLimit = 5;
  BusPort_Add(&T.Port);
  // The packet is queued before the session starts; step 0 adds nothing and just returns
  // BUS_PORT_NEXT.
  BusPort_QueuePacket20(&T.Port, 1, 2, 3, 4, 5);
  BusPort_RequestSession(0);
  L.StepResult = BUS_PORT_NEXT;
  L.Step = [](BusPort*, uint32_t Step) { return int32_t{Step == 0 ? BUS_PORT_NEXT : BUS_PORT_DONE}; };
  Poll(10);
  // The 16 bytes go out at most 5 per flush, the busy limit with no load: 5 + 5 + 5 + 1.
  EXPECT_EQ(components::UartFlushes(0), (std::vector<int32_t>{5, 5, 5, 1}));
}

TEST_F(BusPortTest, ReceivedBytesMakeTheBusBusy) {
  T.Port.BusyCreditPerByte = 10;
  T.Port.BusyDecayPerMs = 1;
  T.Port.BusyLimit = 40;
  BusPort_Add(&T.Port);
  Receive(Bytes{0x01, 0x02, 0x03});  // no sync: no record, only load
  // Each byte adds its credit at once, without a poll: 3 * 10 = 30.
  EXPECT_EQ(T.Port.Busy, 30);
  L.Step = [](BusPort* Port, uint32_t Step) {
    return Step == 0 ? BusPort_QueuePacket20(Port, 1, 2, 3, 4, 5) : int32_t{BUS_PORT_DONE};
  };
  BusPort_RequestSession(0);
  Poll(5);
  EXPECT_EQ(State(), BUS_PORT_WAIT_BUS);
  EXPECT_TRUE(components::UartSent(0).empty());
  BusPort_Tick20ms();  // 30 - 20 = 10
  Poll();
  // A load of 10 is well below the limit of 40, but the port keeps waiting until the load is zero.
  EXPECT_EQ(State(), BUS_PORT_WAIT_BUS);
  // 10 - 20 stops at zero, which ends the wait.
  BusPort_Tick20ms();  // 0
  Poll(6);
  // Budget (40 - 0) / 10 = 4 bytes per poll.
  EXPECT_EQ(components::UartFlushes(0), (std::vector<int32_t>{4, 4, 4, 4}));
}

TEST_F(BusPortTest, TransmitDelayHoldsThePacketBack) {
  T.Port.TransmitDelayUs = 5000;
  BusPort_Add(&T.Port);
  fakehost::SetNow(1000);
  L.Step = [](BusPort* Port, uint32_t Step) {
    return Step == 0 ? BusPort_QueuePacket20(Port, 1, 2, 3, 4, 5) : int32_t{BUS_PORT_DONE};
  };
  BusPort_RequestSession(0);
  Poll(5);
  // Polling alone does not end the wait, because the fake clock stands at 1000.
  EXPECT_EQ(State(), BUS_PORT_WAIT_BUS);
  // At 6000 a delay of 5000 counted from 1000 has just run out, and that is enough.
  fakehost::SetNow(6000);
  Poll(3);
  EXPECT_EQ(components::UartSent(0).size(), 16u);
}

TEST_F(BusPortTest, ResponderAnswersAndSeesTheRecordAgain) {
  // Set for version 0x20, this handler gets the record in place of DefaultHandler.
  T.Port.Handler20 = [](BusPort* Port, BusRxRecord* Record, uint32_t Step) -> int32_t {
    Seen->Steps.push_back(Step);
    Seen->Records.push_back(Describe(Record, 4));
    // Answers to the sender with the request's id. The BUS_PORT_NEXT this returns keeps the record
    // in the queue, so the handler is called with it again as step 1 once the answer is sent.
    if (Step == 0) return BusPort_QueuePacket20(Port, Record->Source, 0x0010, 0x0100, Record->Extra, 42);
    return BUS_PORT_DONE;
  };
  BusPort_Add(&T.Port);
  Receive(Wire([](BusLink* K) {
    BusProto_SendPacket20(&bustest::Ops, K, 0x0010, 0x3411, 0x0300, 0x80FF, 0x8000007Fu);
  }));
  Poll(8);
  EXPECT_EQ(L.Steps, (std::vector<uint32_t>{0, 1}));
  // The value 0x8000007F appears with its low byte first.
  const std::string Request = "20 0010 3411 0300 80ff 7f000080";
  EXPECT_EQ(L.Records, (std::vector<std::string>{Request, Request}));
  EXPECT_EQ(components::UartSent(0), Wire([](BusLink* K) {
              BusProto_SendPacket20(&bustest::Ops, K, 0x3411, 0x0010, 0x0100, 0x80FF, 42);
            }));
  EXPECT_EQ(State(), BUS_PORT_IDLE);
  // BUS_PORT_DONE from step 1 released the record.
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(T.Port.RxQueue), 0u);
}

TEST_F(BusPortTest, RecordWithoutHandlerIsDropped) {
  T.Port.DefaultHandler = nullptr;
  BusPort_Add(&T.Port);
  // A header that announces no frames is a complete record by itself.
  Receive(Wire([](BusLink* K) { BusProto_SendHeader10(&bustest::Ops, K, 1, 2, 3, 0); }));
  Poll(3);
  EXPECT_EQ(State(), BUS_PORT_IDLE);
  // The record must leave the queue even though nobody took it, or it would block those behind it.
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(T.Port.RxQueue), 0u);
}

TEST_F(BusPortTest, SessionRequestsByOwner) {
  BusPort_Add(&T.Port);
  EXPECT_EQ(BusPort_RequestSession(3), ZVM_ERROR_RANGE);
  EXPECT_EQ(BusPort_RequestSessionFor(3, 1), ZVM_ERROR_RANGE);
  EXPECT_EQ(BusPort_QuerySession(3), ZVM_ERROR_RANGE);
  // A waiting request belongs to its owner: the same owner may repeat it and gets 0, while another
  // owner, or a request without one, gets 1.
  EXPECT_EQ(BusPort_RequestSessionFor(0, 7), 0);
  EXPECT_EQ(BusPort_RequestSessionFor(0, 7), 0);
  EXPECT_EQ(BusPort_RequestSessionFor(0, 8), 1);
  EXPECT_EQ(BusPort_RequestSession(0), 1);
  L.StepResult = BUS_PORT_REPEAT;  // the session keeps running
  // This poll starts the session: the waiting owner becomes SessionOwner and the place for a
  // request is free again. No step has run yet, so the two polls further down give exactly two
  // calls.
  Poll();
  EXPECT_EQ(T.Port.SessionOwner, 7u);
  EXPECT_EQ(BusPort_QuerySession(0), 1);
  EXPECT_EQ(BusPort_RequestSessionFor(0, 8), 0);  // the next one may queue up now
  Poll(2);
  EXPECT_EQ(L.Steps, (std::vector<uint32_t>{0, 0}));  // repeated, not advanced
}

TEST_F(BusPortTest, SetStepSkipsTheAutomaticAdvance) {
  BusPort_Add(&T.Port);
  L.Step = [](BusPort* Port, uint32_t Step) -> int32_t {
    if (Step == 0) {
      // The step set here is taken as it is: BUS_PORT_NEXT leads to step 5, not to 6 or 1.
      BusPort_SetStep(Port, 5);
      return BUS_PORT_NEXT;
    }
    return BUS_PORT_DONE;
  };
  BusPort_RequestSession(0);
  Poll(3);
  EXPECT_EQ(L.Steps, (std::vector<uint32_t>{0, 5}));
}

TEST_F(BusPortTest, TickCallbackFailureStopsTheTick) {
  TestPort Second;
  Second.Port.UartIndex = 1;
  Second.Port.BusyDecayPerMs = 1;
  // Fails on the regular 20 ms tick, and BusPort_Tick20ms passes the error on.
  T.Port.TickCallback = [](uint32_t, uint32_t Elapsed) -> Zvm_Error { return Elapsed == 20 ? -5 : 0; };
  BusPort_Add(&T.Port);
  BusPort_Add(&Second.Port);
  BusPort_ByteReceived(1, 0x01);
  Second.Port.Busy = 100;
  EXPECT_EQ(BusPort_Tick20ms(), -5);
  // Ports are ticked in the order they were added, so the failure of the first leaves the second
  // without its decay.
  EXPECT_EQ(Second.Port.Busy, 100);
  T.Port.TickCallback = nullptr;
  EXPECT_EQ(BusPort_Tick20ms(), 0);
  // 100 - 20 * 1 = 80, from the successful tick alone.
  EXPECT_EQ(Second.Port.Busy, 80);
  // Two ticks were made but 20 ms counted: the callback runs before the port's own timer, so the
  // failed tick did not advance it.
  EXPECT_EQ(T.Port.StateTimerMs, 20u);
  // A byte for a UART without a port is ignored and is no error.
  EXPECT_EQ(BusPort_ByteReceived(7, 0x01), 0);
}

// Packets of every version through the port's receiver: the records hold
// what the transmitters sent.
TEST_F(BusPortTest, ReceiveRecordsOfEveryVersion) {
  L.HandlerResult = BUS_PORT_DONE;
  BusPort_Add(&T.Port);
  Receive(Wire([](BusLink* K) {
    BusProto_SendHeader10(&bustest::Ops, K, 0x0010, 0x6651, 0x0100, 2);
    BusProto_SendFrame10(&bustest::Ops, K, 0x81, 2, 3, 4);
    BusProto_SendFrame10(&bustest::Ops, K, 5, 6, 7, 0xFF);
    BusProto_SendPacket20(&bustest::Ops, K, 0x0010, 0x3411, 0x0300, 0x8001, 0x01020380u);
    BusProto_SendHeader30(&bustest::Ops, K, 0x0010, 0x2161, 5, 1);
    BusProto_SendFrame30(&bustest::Ops, K, 1, 2, 3, 4, 5, 6, 0x87);
    BusProto_SendHeader30(&bustest::Ops, K, 0x0010, 0x2162, 6, 0);
  }));
  // Four records are waiting and each takes several polls to be noticed, handled and dropped.
  Poll(12);
  // The frames of a packet are joined into one record. In version 0x10 the count is in Extra, here
  // 0002; in version 0x30 it is the high byte of Command, so command 5 with one frame reads 0105
  // and command 6 with none reads 0006.
  EXPECT_EQ(L.Records, (std::vector<std::string>{
                           "10 0010 6651 0100 0002 81020304050607ff",
                           "20 0010 3411 0300 8001 80030201",
                           "30 0010 2161 0105 0000 01020304050687",
                           "30 0010 2162 0006 0000 ",
                       }));
}

TEST_F(BusPortTest, RecordThatDoesNotFitIsLostAtItsOverflow) {
  // The sum is 48 bytes, of which 16 are lost to bookkeeping, leaving the 32 checked below.
  T.Port.RxQueueSize = 8 + 4 + 16 + 4 * 4 + 4;  // room for a record of 32 bytes
  T.Port.DefaultHandler = nullptr;
  BusPort_Add(&T.Port);
  ASSERT_EQ(Zvm_RecordQueue_GetFree(T.Port.RxQueue), 32u);
  T.Port.Enabled = 0;  // nothing takes records out
  // Disabling takes effect at a poll, so this one must come before the packets.
  Poll();
  Receive(Wire([](BusLink* K) {
    BusProto_SendHeader10(&bustest::Ops, K, 0x0010, 0x6651, 0x0100, 5);  // needs 16 + 20
    for (int i = 0; i < 5; ++i) BusProto_SendFrame10(&bustest::Ops, K, 1, 2, 3, 4);
  }));
  Poll();
  // The packet needs 36 bytes and 32 are free. Nothing of it may stay behind, or the next packet,
  // which needs all 32, would not fit.
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(T.Port.RxQueue), 0u);
  Receive(Wire([](BusLink* K) {
    BusProto_SendHeader10(&bustest::Ops, K, 0x0010, 0x6651, 0x0100, 4);  // 16 + 16 fits exactly
    for (int i = 0; i < 4; ++i) BusProto_SendFrame10(&bustest::Ops, K, 1, 2, 3, 4);
  }));
  Poll();
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(T.Port.RxQueue), 32u);
}

// A record taken out while the next one is half received: the half moves
// along with the queue and the packet completes unchanged.
TEST_F(BusPortTest, DroppingARecordKeepsTheOneInProgress) {
  BusPort_Add(&T.Port);
  Bytes First = Wire([](BusLink* K) { BusProto_SendPacket20(&bustest::Ops, K, 0x0010, 0x3411, 0x0300, 1, 2); });
  Bytes Second = Wire([](BusLink* K) {
    BusProto_SendHeader30(&bustest::Ops, K, 0x0010, 0x2161, 5, 1);
    BusProto_SendFrame30(&bustest::Ops, K, 9, 8, 7, 6, 5, 4, 3);
  });
  // The cut falls inside the second packet, so its record is begun but not complete when the first
  // one is dropped.
  Bytes Head(Second.begin(), Second.begin() + 11);
  Bytes Tail(Second.begin() + 11, Second.end());
  Receive(First);
  Receive(Head);
  Poll();  // First recorded, Second half way; Idle -> Respond
  Poll();  // the handler takes First, which is dropped
  // The unfinished record must not be handed out yet.
  EXPECT_EQ(L.Records.size(), 1u);
  Receive(Tail);
  Poll(3);
  EXPECT_EQ(L.Records, (std::vector<std::string>{"20 0010 3411 0300 0001 02000000",
                                                 "30 0010 2161 0105 0000 09080706050403"}));
}

TEST_F(BusPortTest, ChaosIntoThePortReceiver) {
  T.Port.RxQueueSize = 120;  // small, so that overflows happen too
  L.HandlerResult = BUS_PORT_DONE;
  BusPort_Add(&T.Port);
  // The fixed seed makes each run the same, so the round number in a failure message is enough to
  // find the case again.
  std::mt19937 Random(4711);
  auto Any = [&](uint32_t Below) { return static_cast<uint32_t>(Random() % Below); };
  for (int Round = 0; Round < 400; ++Round) {
    Bytes Stream;
    for (int p = 0; p < 6; ++p) {
      Bytes P = Wire([&](BusLink* K) {
        switch (Any(3)) {
          case 0:
            // The header announces 0 to 7 frames while the loop sends 0 to 8, so packets also come
            // with missing or surplus frames. The version 0x30 case does the same with 0 to 3
            // announced and 0 to 4 sent.
            BusProto_SendHeader10(&bustest::Ops, K, 0x0010, 0x6651, 0x0100, static_cast<uint8_t>(Any(8)));
            for (uint32_t i = Any(9); i > 0; --i) BusProto_SendFrame10(&bustest::Ops, K, uint8_t(Any(256)), 1, 2, 3);
            break;
          case 1:
            BusProto_SendPacket20(&bustest::Ops, K, 1, 2, 3, uint16_t(Any(65536)), static_cast<uint32_t>(Random()));
            break;
          default:
            BusProto_SendHeader30(&bustest::Ops, K, 1, 2, 5, static_cast<uint8_t>(Any(4)));
            for (uint32_t i = Any(5); i > 0; --i) BusProto_SendFrame30(&bustest::Ops, K, 1, 2, 3, 4, 5, 6, 0xFF);
            break;
        }
      });
      Stream.insert(Stream.end(), P.begin(), P.end());
    }
    // Erasing can empty the stream; the check stops the loop then, since Any(0) would divide by
    // zero.
    for (int m = 1 + static_cast<int>(Any(8)); m > 0 && !Stream.empty(); --m) {
      size_t i = Any(static_cast<uint32_t>(Stream.size()));
      switch (Any(4)) {
        case 0:
          Stream[i] ^= static_cast<uint8_t>(1u << Any(8));
          break;
        case 1:
          Stream.insert(Stream.begin() + static_cast<long>(i), uint8_t(Any(256)));
          break;
        case 2:
          Stream.erase(Stream.begin() + static_cast<long>(i));
          break;
        default:
          Stream.insert(Stream.begin() + static_cast<long>(i), BUS_SYNC);
          break;
      }
    }
    // Feeding 40 bytes at a time with one to three polls between lets records be taken out while
    // others are half received, and lets the small queue fill up at times.
    for (size_t At = 0; At < Stream.size(); At += 40) {
      Receive(Bytes(Stream.begin() + static_cast<long>(At),
                    Stream.begin() + static_cast<long>(std::min(Stream.size(), At + 40))));
      Poll(1 + static_cast<int>(Any(3)));
    }
    // Gives the port time to work off what the damaged stream left in its queue, so that the probe
    // packet finds room.
    Poll(20);
    L.Records.clear();
    Receive(Wire([](BusLink* K) { BusProto_SendPacket20(&bustest::Ops, K, 0x0010, 0x3411, 0x0300, 7, 9); }));
    Poll(4);
    ASSERT_FALSE(L.Records.empty()) << "round " << Round;
    // Only the last record is compared, because remains of the damaged stream may still be
    // delivered ahead of the probe.
    ASSERT_EQ(L.Records.back(), "20 0010 3411 0300 0007 09000000") << "round " << Round;
  }
}

}  // namespace
