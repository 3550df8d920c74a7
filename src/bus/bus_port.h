// The bus port layer: bus sessions on a UART port, run by a hierarchical
// state machine. A port answers packets that arrive (responder) or, once a
// session is requested, calls its session step callback, which queues
// packets; they are sent within a bus-load budget and answers are awaited
// with a time-out. Transmit records hold packets exactly as they go on the
// line (7-bit sum checks); received packets become receive records with a
// precision-timer stamp.
//
// Everything runs on the application thread: the bus task polls, the 20 ms
// tick ages the timers, received bytes go to the port of their UART.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "util/hsm.h"

struct BusPort;
struct Zvm_RecordQueue;
struct Zvm_RingBuffer;

// Step and handler results: 0 done (the port goes back to Idle), 1 repeat
// the step, 2 go on with the next step. The queueing calls return 1 or 2 so
// that a step can pass them on.
enum : int32_t {
  BUS_PORT_DONE = 0,
  BUS_PORT_REPEAT = 1,
  BUS_PORT_NEXT = 2,
};

// State machine states (rows of the port's state table).
enum : uint8_t {
  BUS_PORT_DISABLED = 0,
  BUS_PORT_ENABLED = 1,
  BUS_PORT_IDLE = 2,
  BUS_PORT_SESSION = 3,
  BUS_PORT_SESSION_STEP = 4,
  BUS_PORT_AWAIT_ANSWER = 5,
  BUS_PORT_RESPOND = 6,
  BUS_PORT_TRANSMIT = 7,
  BUS_PORT_WAIT_BUS = 8,
  BUS_PORT_SPARE = 9,
};

// Events besides the engine's entry (0) and exit (1).
enum : uint8_t {
  BUS_PORT_EVENT_POLL = ZVM_HSM_STEP,
  BUS_PORT_EVENT_TICK = ZVM_HSM_EVENT,
};

// A receive record: the fixed part, then the frame data (or the value) from
// BUS_RX_DATA_OFFSET on. Version 0x30 keeps its 5-bit command in the low byte
// of Command and its frame count in the high byte; version 0x10 keeps its
// frame count in Extra, version 0x20 its id.
struct BusRxRecord {
  uint32_t Stamp;  // precision-timer ticks when the packet completed
  uint8_t Protocol;  // as received: version and check mode
  uint8_t Spare;
  uint16_t Destination;
  uint16_t Source;
  uint16_t Command;
  uint16_t Extra;
  uint16_t Spare2;
};
static_assert(sizeof(BusRxRecord) == 16);
constexpr uint32_t BUS_RX_DATA_OFFSET = 16;
// Record length before the version is known, and the fixed parts per version.
constexpr uint16_t BUS_RX_LENGTH_START = 12;
constexpr uint16_t BUS_RX_LENGTH_10 = 16;
constexpr uint16_t BUS_RX_LENGTH_20 = 20;
constexpr uint16_t BUS_RX_LENGTH_30 = 16;

inline uint8_t BusRxRecord_Version(const BusRxRecord* Record) { return Record->Protocol & 0xF0; }
inline const uint8_t* BusRxRecord_Data(const BusRxRecord* Record) {
  return reinterpret_cast<const uint8_t*>(Record) + BUS_RX_DATA_OFFSET;
}
inline uint8_t BusRxRecord_Command30(const BusRxRecord* Record) { return Record->Command & 0xFF; }
inline uint8_t BusRxRecord_FrameCount30(const BusRxRecord* Record) { return Record->Command >> 8; }
inline uint32_t BusRxRecord_Value20(const BusRxRecord* Record) {
  const uint8_t* D = BusRxRecord_Data(Record);
  return static_cast<uint32_t>(D[0]) | static_cast<uint32_t>(D[1]) << 8 | static_cast<uint32_t>(D[2]) << 16 |
         static_cast<uint32_t>(D[3]) << 24;
}

using BusPortTickCallback = Zvm_Error (*)(uint32_t UartIndex, uint32_t ElapsedMs);
using BusPortStepCallback = int32_t (*)(BusPort* Port, uint32_t Step);
using BusPortReceiveHandler = int32_t (*)(BusPort* Port, BusRxRecord* Record, uint32_t Step);
// Gets the answer, or null when the time-out passed; 0 ends the wait.
using BusPortAnswerHandler = int32_t (*)(BusPort* Port, BusRxRecord* Record);

// The receiver of a port: builds the record in place in the receive queue.
struct BusPortReceiver {
  int32_t State;  // the offset of the next byte in its unit; -1 waiting for a sync byte
  int8_t FrameIndex;
  uint8_t Check;
  uint16_t DataOffset;
  uint16_t RecordLength;
};

struct BusPort {
  // ---- Configuration, filled by the caller before BusPort_Add.
  uint8_t Enabled;  // while 0 the port stays Disabled
  void* TxQueueMemory;
  uint32_t TxQueueSize;
  void* RxQueueMemory;
  uint32_t RxQueueSize;
  void* RxRingMemory;
  uint32_t RxRingSize;
  uint32_t UartIndex;
  uint16_t TickIncrementMs;     // added to the state timer per 20 ms tick
  uint32_t BusyCreditPerByte;   // added to the busy counter per received byte
  uint32_t BusyDecayPerMs;      // the tick lowers the busy counter by 20 times this
  int32_t BusyLimit;            // sending is allowed up to this busy counter
  uint32_t TransmitDelayUs;     // 0, or the least time between queueing and sending
  BusPortTickCallback TickCallback;  // optional
  BusPortStepCallback SessionStep;
  BusPortReceiveHandler DefaultHandler;  // optional, like the three below
  BusPortReceiveHandler Handler10;
  BusPortReceiveHandler Handler20;
  BusPortReceiveHandler Handler30;

  // ---- Run time, owned by the layer.
  Zvm_Hsm Machine;
  uint8_t AnswerFlags;  // bit 0: an answer is expected
  uint32_t AnswerTimeoutMs;
  BusPortAnswerHandler AnswerHandler;
  uint8_t Flags;  // bit 0: responding to a received record
  uint32_t HoldOffMs;
  uint32_t NotBefore;  // precision ticks
  uint8_t SessionFlags;  // bit 0: session requested, bit 1: step set explicitly
  uint32_t Step;
  uint32_t SessionOwner;
  uint32_t RequestedOwner;
  int32_t Busy;
  uint32_t BytesSent;  // of the first transmit record
  uint32_t StateTimerMs;
  Zvm_RecordQueue* TxQueue;
  BusPortReceiver Receiver;
  Zvm_RecordQueue* RxQueue;
  Zvm_RingBuffer* RxRing;
  BusPort* Next;
};

// Once at bus start-up: empties the port list and starts the layer's
// periodic timer (1 s) on the platform's timer group. -1015 when called again.
Zvm_Error BusPort_Init();
// Appends the port, lays out its queues and ring buffer, and enters Enabled
// and Idle. A null port is ignored.
Zvm_Error BusPort_Add(BusPort* Port);
// For each port: received bytes into records, then one poll.
Zvm_Error BusPort_PollAll();
// Ages busy counters, hold-offs and state timers by 20 ms; stops early with
// a negative result of a tick callback or tick dispatch.
Zvm_Error BusPort_Tick20ms();
// A byte received on a UART: goes to the first port of that index (lost when
// its ring buffer is full). 0 also without such a port.
Zvm_Error BusPort_ByteReceived(uint32_t UartIndex, uint8_t Byte);

// -1020 without a port of that index; 1 when another owner's request is
// pending; otherwise requests a session and returns 0.
Zvm_Error BusPort_RequestSession(uint32_t UartIndex);
Zvm_Error BusPort_RequestSessionFor(uint32_t UartIndex, uint32_t Owner);
// 1 while a session owner is set or a request is pending, else 0; -1020
// without a port.
Zvm_Error BusPort_QuerySession(uint32_t UartIndex);

Zvm_Error BusPort_SetStep(BusPort* Port, uint32_t Step);
Zvm_Error BusPort_ExpectAnswer(BusPort* Port, BusPortAnswerHandler Handler, uint32_t TimeoutMs);
Zvm_Error BusPort_ExtendAnswerTimeout(BusPort* Port, uint32_t ExtraMs, uint32_t MaximumMs);
Zvm_Error BusPort_SetHoldOff(BusPort* Port, uint32_t Ms);
Zvm_Error BusPort_ClearHoldOff(BusPort* Port);

// Queueing: 2 when queued, 1 when the transmit queue has no room. Data is cut
// into frames of 4 (0x10) or 7 (0x30) bytes, the last one padded with 0.
int32_t BusPort_QueueHeader10(BusPort* Port, uint16_t Destination, uint16_t Source, uint16_t Command,
                              uint8_t FrameCount, const uint8_t* Data, uint32_t Length);
int32_t BusPort_QueueFrames10(BusPort* Port, const uint8_t* Data, uint32_t Length);
int32_t BusPort_QueuePacket20(BusPort* Port, uint16_t Destination, uint16_t Source, uint16_t Command, uint16_t Id,
                              uint32_t Value);
int32_t BusPort_QueueHeader30(BusPort* Port, uint16_t Destination, uint16_t Source, uint8_t Command,
                              uint8_t FrameCount, const uint8_t* Data, uint32_t Length);
int32_t BusPort_QueueFrames30(BusPort* Port, const uint8_t* Data, uint32_t Length);
// A transmit record of Size bytes, committed at once; null without room.
uint8_t* BusPort_AllocTxRecord(BusPort* Port, uint32_t Size);

