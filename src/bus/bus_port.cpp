/*
 * Drives the serial ports of the bus, each as a state machine over its own queues. Received bytes
 * wait in a ring until a poll builds them into records; the machine then passes a record to its
 * handler, or runs a requested session step by step. Either way the packets to send are queued
 * first and leave through the same two states, one waiting for a quiet bus and one feeding the
 * UART, before control returns to the handler or session. BusPort_Init comes first, then
 * BusPort_Add for each port, then regular calls of BusPort_PollAll and BusPort_Tick20ms, the tick
 * driving the timers and the bus load.
 */
#include "bus/bus_port.h"
#include "bus/test_support.h"

#include <algorithm>
#include <cstring>

#include "bus/bus_proto.h"
#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/platform.h"

namespace {

// The flag bits live in different bytes of the port: AnswerFlags, Flags and SessionFlags in this
// order, the last holding two of them. Equal values therefore do not clash.
constexpr uint8_t ANSWER_EXPECTED = 0x01;
constexpr uint8_t RESPONDING = 0x01;
constexpr uint8_t SESSION_REQUESTED = 0x01;
constexpr uint8_t STEP_SET = 0x02;
constexpr uint32_t TICK_MS = 20;
constexpr uint32_t TIMER_PERIOD_US = 1000000;
constexpr uint32_t TIMER_WINDOW_US = 5000;

// First heads a list linked through the ports' own Next fields. The ports belong to the caller and
// must stay in place while they are listed.
struct Layer {
  bool Initialised = false;
  BusPort* First = nullptr;
  Zvm_Timer Timer{};
};
Layer L;

BusPort* Of(void* EventData) { return static_cast<BusPort*>(EventData); }

// A handler must return this result at once: the target state counts only together with the
// transition code.
uint32_t Go(uint8_t* Next, uint8_t State) {
  *Next = State;
  return ZVM_HSM_TRANSITION;
}

// Length 0 stands for an empty queue, which is why records without bytes are never allocated.
bool TxPending(const BusPort* Port) { return Zvm_RecordQueue_GetFirstLength(Port->TxQueue) != 0; }

BusRxRecord* FirstReceived(BusPort* Port) {
  if (Zvm_RecordQueue_GetFirstLength(Port->RxQueue) == 0) return nullptr;
  return static_cast<BusRxRecord*>(Zvm_RecordQueue_GetFirst(Port->RxQueue));
}

// Drops the oldest receive record. The queue moves the records behind it to
// the front, but not the record the receiver is still building behind the
// last one: that one is moved along, or its first bytes would be lost.
void DropReceived(BusPort* Port) {
  // The room and the old write pointer must be read before the drop, which changes both.
  uint32_t Room = Zvm_RecordQueue_GetFree(Port->RxQueue);
  auto* Old = static_cast<uint8_t*>(Zvm_RecordQueue_GetWritePointer(Port->RxQueue));
  Zvm_RecordQueue_DropFirst(Port->RxQueue);
  auto* New = static_cast<uint8_t*>(Zvm_RecordQueue_GetWritePointer(Port->RxQueue));
  // RecordLength may already count a frame that has not been checked against the free room, so the
  // copy is limited to the room there was. The two places can overlap, hence memmove.
  if (Port->Receiver.State >= 0 && New != Old && Old != nullptr && New != nullptr) {
    std::memmove(New, Old, std::min<uint32_t>(Port->Receiver.RecordLength, Room));
  }
}

// The step counter moves on after a step or handler unless it set the step
// itself or asked for a repeat.
void Advance(BusPort* Port, int32_t Result) {
  // Relies on the caller having cleared STEP_SET before it called the step or handler; a flag left
  // from an earlier call would hold the counter still.
  if ((Port->SessionFlags & STEP_SET) == 0 && Result != BUS_PORT_REPEAT) ++Port->Step;
}

// ---- Receiver: builds the record in place behind the last one.

bool IsCheckByte(uint8_t Version, int32_t State) {
  // State is the position in the packet of the byte now expected, the sync being 0. Version 0x10
  // has its header check at 9 and each frame's check at 15, version 0x20 one check at 15, version
  // 0x30 checks at 7 and 16.
  switch (Version) {
    case BUS_VERSION_10:
      return State == 9 || State == 15;
    case BUS_VERSION_20:
      return State == 15;
    default:
      return State == 7 || State == 16;
  }
}

// The stamp goes in before the commit, since the commit is what makes the record visible to
// FirstReceived. State -1 then ignores further bytes until the next sync.
void Complete(BusPort* Port, BusRxRecord* Record) {
  Record->Stamp = Platform_GetPrecisionTimer();
  Zvm_RecordQueue_Commit(Port->RxQueue, Port->Receiver.RecordLength);
  Port->Receiver.State = -1;
}

// After a frame check (or a header check with frames to come): the record
// completes or grows by one frame.
void NextFrame(BusPort* Port, BusRxRecord* Record, uint32_t FrameCount, uint16_t FrameSize, int32_t FrameState) {
  BusPortReceiver& R = Port->Receiver;
  // A packet announcing no frames completes right after its header check. With two frames of 4
  // bytes, the header check opens offset 0, the first frame check offset 4, and the second finds
  // FrameIndex 2 and completes.
  if (static_cast<uint32_t>(R.FrameIndex) >= FrameCount) return Complete(Port, Record);
  R.DataOffset = static_cast<uint16_t>(BUS_RX_DATA_OFFSET + FrameSize * R.FrameIndex);
  R.RecordLength = static_cast<uint16_t>(R.RecordLength + FrameSize);
  ++R.FrameIndex;
  R.Check = 0xFF;
  // Replaces the State + 1 that ReceiveByte has already stored, so each frame runs through the
  // same positions again.
  R.State = FrameState;
}

// Takes one byte of a packet. Nothing is visible to the state machine until Complete commits the
// record, so a packet given up halfway needs no clean-up: its bytes are simply overwritten by the
// next one.
void ReceiveByte(BusPort* Port, uint8_t Byte) {
  BusPortReceiver& R = Port->Receiver;
  // A sync restarts the receiver at any position, so a packet cut short does not cost the one
  // behind it.
  if (Byte == BUS_SYNC) {
    R.State = 1;
    R.RecordLength = BUS_RX_LENGTH_START;
    R.Check = 0xFF;
    R.FrameIndex = 0;
    return;
  }
  // Within a packet bytes carry 7 bits; the top bits of data bytes travel in a septet byte of
  // their own. Any other byte with bit 7 set therefore ends the packet.
  if (Byte & 0x80) {
    R.State = -1;
    return;
  }
  if (R.State < 0) return;
  // RecordLength is raised before the bytes it covers arrive, so this test precedes every write
  // into the queue's memory.
  if (R.RecordLength > Zvm_RecordQueue_GetFree(Port->RxQueue)) {
    R.State = -1;  // the record does not fit: the packet is lost
    return;
  }
  auto* Record = static_cast<BusRxRecord*>(Zvm_RecordQueue_GetWritePointer(Port->RxQueue));
  auto* Bytes = reinterpret_cast<uint8_t*>(Record);
  int32_t State = R.State;
  // The protocol byte is stored at position 5. Before that this reads leftover or cleared memory,
  // which is why the check test below starts at position 6.
  uint8_t Version = Record->Protocol & 0xF0;
  if (State > 5 && IsCheckByte(Version, State)) {
    if (Byte != R.Check) {
      R.State = -1;
      return;
    }
  } else {
    // Counts down from 0xFF modulo 128, without the sync. Bytes 0x01 and 0x02 give 0x7E and then
    // 0x7C, and 0x7C is the check byte that must follow.
    R.Check = static_cast<uint8_t>((R.Check - Byte) & 0x7F);
  }
  // Stored before the switch so that the cases below can override it with -1 or with the start of
  // a frame.
  R.State = State + 1;
  switch (State) {
    case 1:
      std::memset(Bytes, 0, BUS_RX_LENGTH_START);
      Bytes[6] = Byte;
      return;
    case 2:
    case 3:
    case 4:
      Bytes[5 + State] = Byte;  // destination high, source low and high
      return;
    case 5:
      Record->Protocol = Byte;
      // Versions 0x10 and 0x30 start with the header length and grow frame by frame; version 0x20
      // has its full length at once. Another version ends the packet.
      if ((Byte & 0xF0) == BUS_VERSION_10 || (Byte & 0xF0) == BUS_VERSION_30) {
        R.RecordLength = BUS_RX_LENGTH_10;
      } else if ((Byte & 0xF0) == BUS_VERSION_20) {
        R.RecordLength = BUS_RX_LENGTH_20;
      } else {
        R.State = -1;
      }
      return;
    case 6:
      // The rest of the record can be cleared only now: its length follows from the version, and
      // the room test above has just covered it.
      std::memset(Bytes + BUS_RX_LENGTH_START, 0, R.RecordLength - BUS_RX_LENGTH_START);
      if (Version == BUS_VERSION_30) {
        // One byte holds both the command and the frame count: 0x45 gives command 5 and 2 frames.
        // With 7 bits per byte the count cannot exceed 3.
        Bytes[10] = Byte & 0x1F;
        Bytes[11] = Byte >> 5;
      } else {
        Bytes[10] = Byte;
      }
      return;
    default:
      break;
  }
  if (Version == BUS_VERSION_20) {
    if (State == 7 || State == 8 || State == 9) {
      Bytes[4 + State] = Byte;  // command high, id low and high
    } else if (State <= 13) {
      Bytes[BUS_RX_DATA_OFFSET + State - 10] = Byte;
    } else if (State == 14) {
      // One septet byte serves two places: bits 0 and 1 are the top bits of the id bytes, bits 2
      // to 5 those of the four data bytes, hence the shift.
      BusProto_SeptetUnpack(Bytes, 12, 2, Byte);
      BusProto_SeptetUnpack(Bytes, BUS_RX_DATA_OFFSET, 4, static_cast<uint8_t>(Byte >> 2));
    } else {
      Complete(Port, Record);
    }
    return;
  }
  if (Version == BUS_VERSION_10) {
    if (State == 7) {
      Bytes[11] = Byte;
    } else if (State == 8) {
      Bytes[12] = Byte;  // frame count
    } else if (State == 9) {
      // The check has already matched above, here as in the other check positions; a mismatch
      // never gets this far.
      NextFrame(Port, Record, Bytes[12], 4, 10);
    } else if (State <= 13) {
      Bytes[R.DataOffset + State - 10] = Byte;
    } else if (State == 14) {
      BusProto_SeptetUnpack(Bytes, R.DataOffset, 4, Byte);
    } else {
      NextFrame(Port, Record, Bytes[12], 4, 10);
    }
    return;
  }
  // Version 0x30.
  if (State == 7) {
    NextFrame(Port, Record, Bytes[11], 7, 8);
  } else if (State <= 14) {
    Bytes[R.DataOffset + State - 8] = Byte;
  } else if (State == 15) {
    BusProto_SeptetUnpack(Bytes, R.DataOffset, 7, Byte);
  } else {
    NextFrame(Port, Record, Bytes[11], 7, 8);
  }
}

// Empties the ring completely, so one poll can complete several records; they wait in the receive
// queue and are handled one after another.
void ReceiveWaiting(BusPort* Port) {
  uint8_t Byte = 0;
  while (Zvm_RingBuffer_GetUsed(Port->RxRing) > 0 && Zvm_RingBuffer_Read(Port->RxRing, &Byte, 1)) {
    ReceiveByte(Port, Byte);
  }
}

// ---- State handlers.

uint32_t Disabled(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  if (Kind == BUS_PORT_EVENT_POLL && Of(Data)->Enabled) return Go(Next, BUS_PORT_ENABLED);
  return ZVM_HSM_NOT_HANDLED;
}

// Parent of the working states. The tick is counted here alone, so a child state has to pass it up
// as not handled or its timer stands still. Likewise a cleared Enabled takes effect at a poll that
// the child passes up.
uint32_t Enabled(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  switch (Kind) {
    case ZVM_HSM_ENTRY:
      Port->StateTimerMs = 0;
      return ZVM_HSM_HANDLED;
    case BUS_PORT_EVENT_POLL:
      if (!Port->Enabled) return Go(Next, BUS_PORT_DISABLED);
      return ZVM_HSM_NOT_HANDLED;
    case BUS_PORT_EVENT_TICK:
      Port->StateTimerMs += Port->TickIncrementMs;
      return ZVM_HSM_NOT_HANDLED;
    default:
      return ZVM_HSM_NOT_HANDLED;
  }
}

// The resting state, where a received record goes before a requested session. Step is cleared on
// leaving, so a response and a session both begin at step 0.
uint32_t Idle(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  switch (Kind) {
    case ZVM_HSM_ENTRY:
      Port->Flags &= static_cast<uint8_t>(~RESPONDING);
      Port->SessionOwner = 0;
      return ZVM_HSM_HANDLED;
    case ZVM_HSM_EXIT:
      Port->Step = 0;
      return ZVM_HSM_HANDLED;
    case BUS_PORT_EVENT_POLL:
      if (FirstReceived(Port) != nullptr) {
        Port->Flags |= RESPONDING;
        return Go(Next, BUS_PORT_RESPOND);
      }
      if (Port->SessionFlags & SESSION_REQUESTED) {
        Port->SessionFlags &= static_cast<uint8_t>(~SESSION_REQUESTED);
        // The owner moves over from the request, so BusPort_QuerySession goes on reporting an
        // owned session as busy while it runs.
        Port->SessionOwner = Port->RequestedOwner;
        Port->RequestedOwner = 0;
        return Go(Next, BUS_PORT_SESSION);
      }
      return ZVM_HSM_NOT_HANDLED;
    default:
      return ZVM_HSM_NOT_HANDLED;
  }
}

uint32_t HandlesNothing(Zvm_Hsm*, void*, uint8_t, uint8_t*) { return ZVM_HSM_NOT_HANDLED; }

// Asks the session for its next step, which may queue packets. After they are sent the machine
// comes back here, until the step returns BUS_PORT_DONE. A step that queues nothing is followed by
// the next one at the next poll.
uint32_t SessionStep(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  if (Kind == ZVM_HSM_ENTRY) {
    Port->BytesSent = 0;
    return ZVM_HSM_HANDLED;
  }
  if (Kind != BUS_PORT_EVENT_POLL) return ZVM_HSM_NOT_HANDLED;
  // Records still queued (a step may queue several) go out before the next
  // step is asked for more.
  if (TxPending(Port)) return Go(Next, BUS_PORT_WAIT_BUS);
  // A hold-off ends the session here rather than pausing it: a new request is needed, and it
  // starts again at step 0.
  if (Port->HoldOffMs > 0) return Go(Next, BUS_PORT_IDLE);
  Port->SessionFlags &= static_cast<uint8_t>(~STEP_SET);
  int32_t Result = Port->SessionStep != nullptr ? Port->SessionStep(Port, Port->Step) : BUS_PORT_DONE;
  Advance(Port, Result);
  if (Result == BUS_PORT_DONE) return Go(Next, BUS_PORT_IDLE);
  if (TxPending(Port)) return Go(Next, BUS_PORT_WAIT_BUS);
  return ZVM_HSM_HANDLED;
}

// Waits for the answer to a packet sent. Leaving clears the expectation on every path, so the next
// packet does not wait unless its step asks for it again.
uint32_t AwaitAnswer(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  switch (Kind) {
    case ZVM_HSM_ENTRY:
      Port->StateTimerMs = 0;
      return ZVM_HSM_HANDLED;
    case ZVM_HSM_EXIT:
      Port->AnswerFlags &= static_cast<uint8_t>(~ANSWER_EXPECTED);
      Port->AnswerHandler = nullptr;
      Port->AnswerTimeoutMs = 0;
      return ZVM_HSM_HANDLED;
    case BUS_PORT_EVENT_POLL:
      break;
    default:
      return ZVM_HSM_NOT_HANDLED;
  }
  // Looked at before the timeout, so an answer already received counts even when the time has run
  // out. A result other than BUS_PORT_DONE keeps waiting for further records on the same timer.
  if (BusRxRecord* Record = FirstReceived(Port)) {
    int32_t Result = Port->AnswerHandler != nullptr ? Port->AnswerHandler(Port, Record) : BUS_PORT_DONE;
    DropReceived(Port);
    return Result == BUS_PORT_DONE ? Go(Next, BUS_PORT_SESSION_STEP) : ZVM_HSM_NOT_HANDLED;
  }
  if (Port->StateTimerMs < Port->AnswerTimeoutMs) return ZVM_HSM_NOT_HANDLED;
  // A null record tells the handler that the time has run out; its result does not matter here.
  if (Port->AnswerHandler != nullptr) Port->AnswerHandler(Port, nullptr);
  return Go(Next, BUS_PORT_SESSION_STEP);
}

BusPortReceiveHandler HandlerFor(const BusPort* Port, const BusRxRecord* Record) {
  BusPortReceiveHandler Handler = nullptr;
  switch (BusRxRecord_Version(Record)) {
    case BUS_VERSION_10:
      Handler = Port->Handler10;
      break;
    case BUS_VERSION_20:
      Handler = Port->Handler20;
      break;
    case BUS_VERSION_30:
      Handler = Port->Handler30;
      break;
    default:
      break;
  }
  return Handler != nullptr ? Handler : Port->DefaultHandler;
}

// Calls the handler for the oldest record again and again with a rising step until it returns
// BUS_PORT_DONE. The record stays at the head of the queue meanwhile, so the handler can read it
// at every step, also after packets have gone out in between.
uint32_t Respond(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  if (Kind == ZVM_HSM_ENTRY) {
    Port->BytesSent = 0;
    return ZVM_HSM_HANDLED;
  }
  if (Kind != BUS_PORT_EVENT_POLL) return ZVM_HSM_NOT_HANDLED;
  BusRxRecord* Record = FirstReceived(Port);
  if (Record == nullptr) return ZVM_HSM_NOT_HANDLED;
  Port->SessionFlags &= static_cast<uint8_t>(~STEP_SET);
  BusPortReceiveHandler Handler = HandlerFor(Port, Record);
  if (Handler == nullptr) {
    ++Port->Step;
    DropReceived(Port);
    return Go(Next, BUS_PORT_IDLE);
  }
  int32_t Result = Handler(Port, Record, Port->Step);
  Advance(Port, Result);
  if (Result == BUS_PORT_DONE) {
    DropReceived(Port);
    return Go(Next, BUS_PORT_IDLE);
  }
  if (TxPending(Port)) return Go(Next, BUS_PORT_WAIT_BUS);
  return ZVM_HSM_HANDLED;
}

uint32_t WaitBus(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  if (Kind == ZVM_HSM_ENTRY) {
    Port->StateTimerMs = 0;
    return ZVM_HSM_HANDLED;
  }
  if (Kind != BUS_PORT_EVENT_POLL) return ZVM_HSM_NOT_HANDLED;
  // The signed difference survives a wrap of the timer: at 0xFFFFFFFB with NotBefore 5 it is -10,
  // so the port still waits although the timer reads higher.
  if (Port->TransmitDelayUs != 0 &&
      static_cast<int32_t>(Platform_GetPrecisionTimer() - Port->NotBefore) < 0) {
    return ZVM_HSM_HANDLED;
  }
  // Busy rises with received bytes and decays with the tick; sending starts only once it is back
  // at 0.
  if (Port->Busy > 0) return ZVM_HSM_HANDLED;
  return Go(Next, BUS_PORT_TRANSMIT);
}

uint32_t Transmit(Zvm_Hsm*, void* Data, uint8_t Kind, uint8_t* Next) {
  BusPort* Port = Of(Data);
  if (Kind != BUS_PORT_EVENT_POLL) return ZVM_HSM_NOT_HANDLED;
  uint32_t Length = Zvm_RecordQueue_GetFirstLength(Port->TxQueue);
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(static_cast<int32_t>(Port->UartIndex));
  if (Ring == nullptr) return ZVM_HSM_HANDLED;  // nowhere to send: the port waits here
  if (!Uart_IsTransmitting(static_cast<int32_t>(Port->UartIndex)) && Port->BytesSent < Length) {
    int64_t Count = std::min<int64_t>(Zvm_RingBuffer_GetFree(Ring), Length - Port->BytesSent);
    // Limits the chunk to what the bus load still allows: a limit of 100, a load of 20 and a
    // credit of 4 per byte leave 20 bytes. When nothing is left the port waits for the bus again,
    // and BytesSent lets it resume within the same record.
    int64_t Budget = static_cast<int64_t>(Port->BusyLimit) - Port->Busy;
    if (Port->BusyCreditPerByte != 0) Budget /= Port->BusyCreditPerByte;
    if (Budget < 1) return Go(Next, BUS_PORT_WAIT_BUS);
    Count = std::min(Count, Budget);
    if (Count >= 1) {
      const auto* Bytes = static_cast<const uint8_t*>(Zvm_RecordQueue_GetFirst(Port->TxQueue));
      Zvm_RingBuffer_Write(Ring, Bytes + Port->BytesSent, static_cast<uint32_t>(Count));
      Uart_FlushTxBuffer(static_cast<int32_t>(Port->UartIndex), 0);
      Port->BytesSent += static_cast<uint32_t>(Count);
    }
  }
  // The record is done only when all of it was handed over and the UART's ring has drained; until
  // then each poll comes back here.
  if (Port->BytesSent < Length || Zvm_RingBuffer_GetUsed(Ring) > 0) return ZVM_HSM_HANDLED;
  Zvm_RecordQueue_DropFirst(Port->TxQueue);
  Port->BytesSent = 0;
  // Transmit is shared by responses and sessions, and this flag, set on leaving idle, tells them
  // apart. It is tested first, so a response never waits for an answer.
  if (Port->Flags & RESPONDING) return Go(Next, BUS_PORT_RESPOND);
  if (Port->AnswerFlags & ANSWER_EXPECTED) return Go(Next, BUS_PORT_AWAIT_ANSWER);
  return Go(Next, BUS_PORT_SESSION_STEP);
}

// Indexed by the BUS_PORT_ state numbers, so the rows must keep their order. Each row gives the
// handler, the parent state and the child entered first. Waiting and transmitting hang under the
// enabled state, not under the session, because responses use them too.
constexpr Zvm_HsmState StateTable[] = {
    {Disabled, ZVM_HSM_NONE, ZVM_HSM_NONE, {}},
    {Enabled, ZVM_HSM_NONE, BUS_PORT_IDLE, {}},
    {Idle, BUS_PORT_ENABLED, ZVM_HSM_NONE, {}},
    {HandlesNothing, BUS_PORT_ENABLED, BUS_PORT_SESSION_STEP, {}},
    {SessionStep, BUS_PORT_SESSION, ZVM_HSM_NONE, {}},
    {AwaitAnswer, BUS_PORT_SESSION, ZVM_HSM_NONE, {}},
    {Respond, BUS_PORT_ENABLED, ZVM_HSM_NONE, {}},
    {Transmit, BUS_PORT_ENABLED, ZVM_HSM_NONE, {}},
    {WaitBus, BUS_PORT_ENABLED, ZVM_HSM_NONE, {}},
    {HandlesNothing, BUS_PORT_ENABLED, ZVM_HSM_NONE, {}},
};

BusPort* ByIndex(uint32_t UartIndex) {
  for (BusPort* Port = L.First; Port != nullptr; Port = Port->Next) {
    if (Port->UartIndex == UartIndex) return Port;
  }
  return nullptr;
}

// The layer's periodic timer: walks the ports and has nothing to do for any.
int32_t OnTimer(Zvm_Timer*) {
  int32_t Ports = 0;
  for (BusPort* Port = L.First; Port != nullptr; Port = Port->Next) ++Ports;
  return 0;
}

// Header bytes shared by every version: sync, addresses, protocol byte.
void PutStart(uint8_t* Bytes, uint16_t Destination, uint16_t Source, uint8_t Version) {
  // The address bytes go out as they are, without a septet, so each must stay below 0x80 for a
  // receiver such as ReceiveByte to accept it.
  Bytes[0] = BUS_SYNC;
  Bytes[1] = static_cast<uint8_t>(Destination);
  Bytes[2] = static_cast<uint8_t>(Destination >> 8);
  Bytes[3] = static_cast<uint8_t>(Source);
  Bytes[4] = static_cast<uint8_t>(Source >> 8);
  Bytes[5] = Version;
}

// Frames of FrameData data bytes, a septet and a check each.
void PutFrames(uint8_t* Bytes, uint32_t Frames, int32_t FrameData, const uint8_t* Data, uint32_t Length) {
  uint32_t Taken = 0;
  for (uint32_t Frame = 0; Frame < Frames; ++Frame) {
    uint8_t* F = Bytes + Frame * static_cast<uint32_t>(FrameData + 2);
    // The last frame is filled up with zeros: 6 bytes in frames of 4 give a second frame with two
    // data bytes and two zeros. The receiver cannot tell the filling from data.
    for (int32_t i = 0; i < FrameData; ++i) F[i] = Taken < Length ? Data[Taken++] : 0;
    // The septet must be made before the check, which covers it as well.
    F[FrameData] = BusProto_SeptetPack(F, 0, FrameData);
    F[FrameData + 1] = BusProto_Checksum7(F, 0, FrameData + 1);
  }
}

// Rounds up: 9 bytes in frames of 7 give 2 frames. Null data gives none whatever the length, so a
// header can be queued alone.
uint32_t FramesFor(const uint8_t* Data, uint32_t Length, uint32_t FrameData) {
  if (Data == nullptr) return 0;
  return (Length + FrameData - 1) / FrameData;
}

// Room for Fixed + Frames x FrameSize bytes; null when it does not fit.
uint8_t* Alloc(BusPort* Port, uint32_t Fixed, uint32_t Frames, uint32_t FrameSize) {
  // Computed in 64 bits, because a product wrapped to 32 bits would reserve less than PutFrames
  // writes.
  uint64_t Size = Fixed + static_cast<uint64_t>(Frames) * FrameSize;
  if (Size > UINT32_MAX) return nullptr;
  return BusPort_AllocTxRecord(Port, static_cast<uint32_t>(Size));
}

// Frames only, as a record of their own.
int32_t QueueFrames(BusPort* Port, const uint8_t* Data, uint32_t Length, uint32_t FrameData) {
  uint32_t Frames = FramesFor(Data, Length, FrameData);
  if (Frames == 0) return BUS_PORT_NEXT;  // nothing to send
  uint8_t* Bytes = Alloc(Port, 0, Frames, FrameData + 2);
  // When a step or handler passes this result on, Advance leaves the step where it is, and the
  // same frames are tried again at a later poll.
  if (Bytes == nullptr) return BUS_PORT_REPEAT;
  PutFrames(Bytes, Frames, static_cast<int32_t>(FrameData), Data, Length);
  return BUS_PORT_NEXT;
}

}  // namespace

// Must run before any BusPort_Add, since it empties the list of ports. A second call is refused
// and changes nothing.
Zvm_Error BusPort_Init() {
  if (L.Initialised) return ZVM_ERROR_ALREADY_INITIALIZED;
  L.Initialised = true;
  L.First = nullptr;
  Zvm_TimerGroup* Group = Platform_GetTimerGroup();
  Zvm_Timer_InitPeriodic(Group, &L.Timer, OnTimer, TIMER_PERIOD_US, TIMER_WINDOW_US, 0);
  Zvm_Timer_AddToGroup(Group, &L.Timer);
  return ZVM_OK;
}

// Resets the running state and builds the queues and the ring in the memory the port names. The
// caller must have filled in the memory, sizes, UART index, handlers and load settings beforehand;
// they are not touched here.
Zvm_Error BusPort_Add(BusPort* Port) {
  if (Port == nullptr) return ZVM_OK;
  Port->AnswerFlags = 0;
  Port->AnswerTimeoutMs = 0;
  Port->AnswerHandler = nullptr;
  Port->Flags = 0;
  Port->HoldOffMs = 0;
  Port->NotBefore = 0;
  Port->SessionFlags = 0;
  Port->Step = 0;
  Port->SessionOwner = 0;
  Port->RequestedOwner = 0;
  Port->Busy = 0;
  Port->BytesSent = 0;
  Port->StateTimerMs = 0;
  Port->TxQueue = Zvm_RecordQueue_Create(Port->TxQueueMemory, Port->TxQueueSize);
  Port->RxQueue = Zvm_RecordQueue_Create(Port->RxQueueMemory, Port->RxQueueSize);
  Port->RxRing = Zvm_RingBuffer_Create(Port->RxRingMemory, Port->RxRingSize);
  // State -1 makes the receiver ignore everything up to the first sync.
  Port->Receiver = BusPortReceiver{-1, 0, 0xFF, 0, 0};
  Port->Next = nullptr;
  BusPort** Link = &L.First;
  while (*Link != nullptr && *Link != Port) Link = &(*Link)->Next;
  *Link = Port;  // a port added again keeps its place
  Zvm_Hsm_Init(&Port->Machine, StateTable, BUS_PORT_IDLE);
  Zvm_Hsm_Start(&Port->Machine, Port);
  return ZVM_OK;
}

// Each machine gets one poll event per call, after its waiting bytes were parsed. Sending a packet
// therefore takes several calls: queueing, waiting for the bus, transmitting and going on.
Zvm_Error BusPort_PollAll() {
  for (BusPort* Port = L.First; Port != nullptr; Port = Port->Next) {
    ReceiveWaiting(Port);
    Zvm_Hsm_Dispatch(&Port->Machine, Port, BUS_PORT_EVENT_POLL);
  }
  return ZVM_OK;
}

Zvm_Error BusPort_Tick20ms() {
  for (BusPort* Port = L.First; Port != nullptr; Port = Port->Next) {
    // In 64 bits so that a large decay cannot overflow. A load of 100 with a decay of 2 per ms
    // falls to 60 in one tick and stops at 0.
    int64_t Busy = static_cast<int64_t>(Port->Busy) - static_cast<int64_t>(TICK_MS) * Port->BusyDecayPerMs;
    Port->Busy = Busy > 0 ? static_cast<int32_t>(Busy) : 0;
    // Raising the value to at least one tick first keeps the unsigned subtraction from wrapping:
    // 10 ms left becomes 20 - 20 = 0.
    Port->HoldOffMs = std::max(Port->HoldOffMs, TICK_MS) - TICK_MS;
    if (Port->TickCallback != nullptr) {
      Zvm_Error Result = Port->TickCallback(Port->UartIndex, TICK_MS);
      // A negative status ends the tick for the ports behind this one as well.
      if (Result < 0) return Result;
    }
    Zvm_Error Result = Zvm_Hsm_Dispatch(&Port->Machine, Port, BUS_PORT_EVENT_TICK);
    if (Result < 0) return Result;
  }
  return ZVM_OK;
}

// Only counts the load and stores the byte; parsing is left to the poll. The load rises even when
// the ring is full and the byte is lost, since the bus was in use all the same.
Zvm_Error BusPort_ByteReceived(uint32_t UartIndex, uint8_t Byte) {
  BusPort* Port = ByIndex(UartIndex);
  if (Port == nullptr) return ZVM_OK;
  int64_t Busy = static_cast<int64_t>(Port->Busy) + Port->BusyCreditPerByte;
  Port->Busy = static_cast<int32_t>(std::min<int64_t>(Busy, INT32_MAX));
  if (Zvm_RingBuffer_GetFree(Port->RxRing) > 0) Zvm_RingBuffer_Write(Port->RxRing, &Byte, 1);
  return ZVM_OK;
}

Zvm_Error BusPort_RequestSession(uint32_t UartIndex) { return BusPort_RequestSessionFor(UartIndex, 0); }

// Returns 1 when another owner's request is still pending; repeating one's own is accepted. A
// request made while the port is at work stays pending until it is idle again.
Zvm_Error BusPort_RequestSessionFor(uint32_t UartIndex, uint32_t Owner) {
  BusPort* Port = ByIndex(UartIndex);
  if (Port == nullptr) return ZVM_ERROR_RANGE;
  if ((Port->SessionFlags & SESSION_REQUESTED) && Port->RequestedOwner != Owner) return 1;
  Port->SessionFlags |= SESSION_REQUESTED;
  Port->RequestedOwner = Owner;
  return ZVM_OK;
}

// Returns 1 while a request is pending or an owned session runs. A session requested with owner 0
// counts only until the port takes it up.
Zvm_Error BusPort_QuerySession(uint32_t UartIndex) {
  BusPort* Port = ByIndex(UartIndex);
  if (Port == nullptr) return ZVM_ERROR_RANGE;
  if (Port->SessionOwner != 0) return 1;
  return (Port->SessionFlags & SESSION_REQUESTED) ? 1 : 0;
}

// Meant to be called from within a step or handler: the flag is cleared before each such call, and
// leaving idle sets the step back to 0.
Zvm_Error BusPort_SetStep(BusPort* Port, uint32_t Step) {
  Port->Step = Step;
  Port->SessionFlags |= STEP_SET;
  return ZVM_OK;
}

// Takes effect once the next record has been sent, so a step calls it together with queueing its
// packet.
Zvm_Error BusPort_ExpectAnswer(BusPort* Port, BusPortAnswerHandler Handler, uint32_t TimeoutMs) {
  Port->AnswerHandler = Handler;
  Port->AnswerTimeoutMs = TimeoutMs;
  Port->AnswerFlags |= ANSWER_EXPECTED;
  return ZVM_OK;
}

// The timeout counts from the start of the wait, so the extension adds to the total: 100 ms plus
// 50 with a maximum of 120 gives 120. The maximum applies even where nothing was extended.
Zvm_Error BusPort_ExtendAnswerTimeout(BusPort* Port, uint32_t ExtraMs, uint32_t MaximumMs) {
  if ((Port->AnswerFlags & ANSWER_EXPECTED) && Port->AnswerTimeoutMs != 0) {
    uint64_t Extended = static_cast<uint64_t>(Port->AnswerTimeoutMs) + ExtraMs;
    Port->AnswerTimeoutMs = static_cast<uint32_t>(std::min<uint64_t>(Extended, UINT32_MAX));
  }
  Port->AnswerTimeoutMs = std::min(Port->AnswerTimeoutMs, MaximumMs);
  return ZVM_OK;
}

// Counts down in steps of the 20 ms tick. It stops sessions; responses to received records do not
// look at it.
Zvm_Error BusPort_SetHoldOff(BusPort* Port, uint32_t Ms) {
  Port->HoldOffMs = Ms;
  return ZVM_OK;
}

Zvm_Error BusPort_ClearHoldOff(BusPort* Port) {
  Port->HoldOffMs = 0;
  return ZVM_OK;
}

uint8_t* BusPort_AllocTxRecord(BusPort* Port, uint32_t Size) {
  // A record of no bytes would read as the end of the queue.
  if (Port == nullptr || Size == 0 || Zvm_RecordQueue_GetFree(Port->TxQueue) < Size) return nullptr;
  auto* Bytes = static_cast<uint8_t*>(Zvm_RecordQueue_GetWritePointer(Port->TxQueue));
  // Committed before it is filled, so the caller must write all its bytes before the next poll can
  // send them. The transmit delay starts anew with each record.
  Zvm_RecordQueue_Commit(Port->TxQueue, Size);
  if (Port->TransmitDelayUs != 0) {
    Port->NotBefore =
        Platform_GetPrecisionTimer() + static_cast<uint32_t>(Platform_GetPrecisionInterval(Port->TransmitDelayUs));
  }
  return Bytes;
}

// FrameCount is what the header announces, and Data may hold fewer frames; the rest must follow
// through BusPort_QueueFrames10, or the receiver waits for them.
int32_t BusPort_QueueHeader10(BusPort* Port, uint16_t Destination, uint16_t Source, uint16_t Command,
                              uint8_t FrameCount, const uint8_t* Data, uint32_t Length) {
  uint32_t Frames = FramesFor(Data, Length, 4);
  uint8_t* Bytes = Alloc(Port, BUS_HEADER10_SIZE, Frames, BUS_FRAME10_SIZE);
  if (Bytes == nullptr) return BUS_PORT_REPEAT;
  PutStart(Bytes, Destination, Source, BUS_VERSION_10);
  Bytes[6] = static_cast<uint8_t>(Command);
  Bytes[7] = static_cast<uint8_t>(Command >> 8);
  Bytes[8] = FrameCount;
  // The sync at index 0 is left out, as the receiver leaves it out of its own count.
  Bytes[9] = BusProto_Checksum7(Bytes, 1, 8);
  PutFrames(Bytes + BUS_HEADER10_SIZE, Frames, 4, Data, Length);
  return BUS_PORT_NEXT;
}

int32_t BusPort_QueueFrames10(BusPort* Port, const uint8_t* Data, uint32_t Length) {
  return QueueFrames(Port, Data, Length, 4);
}

int32_t BusPort_QueuePacket20(BusPort* Port, uint16_t Destination, uint16_t Source, uint16_t Command, uint16_t Id,
                              uint32_t Value) {
  uint8_t* Bytes = BusPort_AllocTxRecord(Port, BUS_PACKET20_SIZE);
  if (Bytes == nullptr) return BUS_PORT_REPEAT;
  PutStart(Bytes, Destination, Source, BUS_VERSION_20);
  Bytes[6] = static_cast<uint8_t>(Command);
  Bytes[7] = static_cast<uint8_t>(Command >> 8);
  Bytes[8] = static_cast<uint8_t>(Id);
  Bytes[9] = static_cast<uint8_t>(Id >> 8);
  for (int32_t i = 0; i < 4; ++i) Bytes[10 + i] = static_cast<uint8_t>(Value >> (8 * i));
  // Covers the id and the value, bytes 8 to 13. A value of 0x80 has its top bit in byte 10, the
  // third of them, and so sets bit 2. The command bytes are not covered and must stay below 0x80.
  Bytes[14] = BusProto_SeptetPack(Bytes, 8, 6);
  Bytes[15] = BusProto_Checksum7(Bytes, 1, 14);
  return BUS_PORT_NEXT;
}

int32_t BusPort_QueueHeader30(BusPort* Port, uint16_t Destination, uint16_t Source, uint8_t Command,
                              uint8_t FrameCount, const uint8_t* Data, uint32_t Length) {
  uint32_t Frames = FramesFor(Data, Length, 7);
  uint8_t* Bytes = Alloc(Port, BUS_HEADER30_SIZE, Frames, BUS_FRAME30_SIZE);
  if (Bytes == nullptr) return BUS_PORT_REPEAT;
  PutStart(Bytes, Destination, Source, BUS_VERSION_30);
  // The command must stay below 32 and the count below 4, or they run into each other or into bit
  // 7. Command 5 with 2 frames gives 0x45.
  Bytes[6] = static_cast<uint8_t>(Command | FrameCount << 5);
  Bytes[7] = BusProto_Checksum7(Bytes, 1, 6);
  PutFrames(Bytes + BUS_HEADER30_SIZE, Frames, 7, Data, Length);
  return BUS_PORT_NEXT;
}

int32_t BusPort_QueueFrames30(BusPort* Port, const uint8_t* Data, uint32_t Length) {
  return QueueFrames(Port, Data, Length, 7);
}

// Forgets the ports without touching them; their own state is reset when BusPort_Add takes them in
// again.
void BusPort_ResetForTest() {
  L.Initialised = false;
  L.First = nullptr;
}
