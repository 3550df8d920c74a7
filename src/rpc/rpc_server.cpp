/*
 * Runs the server's frame protocol over a serial port: received bytes wait in a queue, are
 * COBS-decoded, checked by CRC and read as a CBOR request, and the method's reply takes the same
 * path backwards into the port's transmit ring. Events take a separate path, with an encoder of
 * their own, into an event buffer instead of the port. The state object holds the buffers, CRCs
 * and coders of these paths, and initialization must succeed before the other calls do their work.
 * A failed request is answered with an error frame after whatever part of its reply has already
 * left.
 */
#include "rpc/rpc_server.h"

#include <cstring>

#include "platform/components.h"
#include "platform/host.h"
#include "rpc/rpc_glue.h"
#include "rpc/rpc_internal.h"
#include "util/crc.h"

namespace {

// The CRC-16/X-25 residue: the final value over a payload and its own CRC.
constexpr uint16_t CrcResidue = 0x0F47;
// The CRC follows the payload, low byte first, inside the same COBS frame.
constexpr uint32_t CrcBytes = 2;

// Magic is set as the last step of the initialization, so a zeroed or half-initialized instance
// counts as closed.
bool IsOpen(const ZorvoVossaRpc_State* State) { return State != nullptr && State->Magic == ZORVO_VOSSA_RPC_MAGIC; }

// ---- Transmit path

// A COBS block of a reply goes into the UART's transmit ring. This host's
// flush empties the ring at once, so a block longer than the ring's free room
// goes in pieces with a flush between them; only a ring that the flush does
// not empty leaves a block unsent.
Zvm_Error TxCobsStreamCallback(const uint8_t* Bytes, uint32_t Length, void* Context) {
  auto* State = static_cast<ZorvoVossaRpc_State*>(Context);
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(static_cast<int32_t>(State->UartIndex));
  Zvm_Error Space = 0;
  uint32_t Done = 0;
  // With 300 bytes and 128 free after each flush, the pieces are 128, 128 and 44. A missing ring
  // counts as no free room and ends in the space error.
  while (Done < Length) {
    uint32_t Free = Ring != nullptr ? Zvm_RingBuffer_GetFree(Ring) : 0;
    uint32_t Piece = Length - Done < Free ? Length - Done : Free;
    if (Piece == 0 || Zvm_RingBuffer_Write(Ring, Bytes + Done, Piece) == 0) {
      Space = RPC_ERROR_CREATE(RPC_ERROR_TX_SPACE, "Not enough TX buffer space (wanted: %d)",
                               static_cast<int>(Length - Done));
      break;
    }
    Done += Piece;
    if (Done < Length) {
      Zvm_Error Flushed = Uart_FlushTxBuffer(static_cast<int32_t>(State->UartIndex), 1);
      if (Flushed < 0) return RPC_ERROR_CREATE(Flushed, "Trace: %s", "Uart_FlushTxBuffer(State->UartIndex, 1)");
    }
  }
  // The port is flushed even after a space error, so that the pieces already written leave. If
  // both failed, the merge puts both errors into Space.
  Zvm_Error Flushed = Uart_FlushTxBuffer(static_cast<int32_t>(State->UartIndex), 1);
  if (Space < 0) {
    Zvm_Error_Merge(&Flushed, &Space);
    return Space;
  }
  if (Flushed < 0) return RPC_ERROR_CREATE(Flushed, "Trace: %s", "Uart_FlushTxBuffer(State->UartIndex, 1)");
  return 0;
}

// The writer's output passes through here on its way to the COBS encoder. A null pointer with
// length 0 marks the end of the message: the CRC is appended, then the frame is closed.
Zvm_Error TxCborWriteCallback(const uint8_t* Bytes, uint32_t Length, void* Context) {
  auto* State = static_cast<ZorvoVossaRpc_State*>(Context);
  if (Bytes != nullptr || Length > 0) {
    // The CRC covers the CBOR bytes before COBS encoding, as the receiver checks it after
    // decoding.
    for (uint32_t i = 0; i < Length; ++i) State->TxCrc = Zvm_Crc16_Update(State->TxCrc, Bytes[i]);
    State->TxCrcPending = 1;
    return Cobs_EncodeStream(&State->TxCobsEncoder, Bytes, Length, TxCobsStreamCallback, State);
  }
  // An end without any payload closes the frame without a CRC, so HandleRequest can end an idle
  // writer without producing a frame that holds only a CRC.
  if (State->TxCrcPending) {
    uint16_t Crc = Zvm_Crc16_Final(State->TxCrc);
    // The CRC is reset before its bytes are sent, so a failed send cannot carry the old value into
    // the next frame.
    State->TxCrc = Zvm_Crc16_Init();
    State->TxCrcPending = 0;
    const uint8_t Tail[CrcBytes] = {static_cast<uint8_t>(Crc & 0xFF), static_cast<uint8_t>(Crc >> 8)};
    Zvm_Error Result = Cobs_EncodeStream(&State->TxCobsEncoder, Tail, CrcBytes, TxCobsStreamCallback, State);
    if (Result < 0) return Result;
  }
  return Cobs_EncodeStream(&State->TxCobsEncoder, nullptr, 0, TxCobsStreamCallback, State);
}

// ---- Events

Zvm_Error EventCobsStreamCallback(const uint8_t* Bytes, uint32_t Length, void* Context) {
  // The encoded bytes go into the event buffer, and the glue is told that events are pending only
  // once they are stored.
  auto* State = static_cast<ZorvoVossaRpc_State*>(Context);
  if (!IsOpen(State)) return 0;
  Zvm_Error Result = Zvm_EventBuffer_WriteCobsData(State->Events, Bytes, Length);
  if (Result < 0) return Result;
  return ZorvoVossaRpc_App_SignalEvents(State, 1);
}

// The empty call at the start closes a frame that an earlier failure may have left open; without
// it the new event would be glued to those remains. Unlike replies, events get no CRC here.
Zvm_Error EncodeEventFrame(ZorvoVossaRpc_State* State, const uint8_t* Bytes, uint32_t Length) {
  CobsState* Encoder = &State->EventCobsEncoder;
  Zvm_Error Result = Cobs_EncodeStream(Encoder, nullptr, 0, EventCobsStreamCallback, State);
  if (Result < 0) return Result;
  Result = Cobs_EncodeStream(Encoder, Bytes, Length, EventCobsStreamCallback, State);
  if (Result < 0) return Result;
  return Cobs_EncodeStream(Encoder, nullptr, 0, EventCobsStreamCallback, State);
}

Zvm_Error SendFixedEvent(ZorvoVossaRpc_State* State, uint8_t Code) {
  if (!IsOpen(State)) return 0;
  // The CBOR array [Code, []]. Code stands in a single byte, which is a CBOR integer only up to
  // 23.
  const uint8_t Payload[] = {0x82, Code, 0x80};
  return EncodeEventFrame(State, Payload, sizeof Payload);
}

Zvm_Error SendWordEvent(ZorvoVossaRpc_State* State, uint8_t Code, uint32_t Word) {
  if (!IsOpen(State)) return 0;
  // The CBOR array [Code, [Word]]: 0x1A announces a 32-bit unsigned integer, high byte first, so
  // 0x01020304 is sent as 1A 01 02 03 04.
  const uint8_t Payload[] = {0x82,
                             Code,
                             0x81,
                             0x1A,
                             static_cast<uint8_t>(Word >> 24),
                             static_cast<uint8_t>(Word >> 16),
                             static_cast<uint8_t>(Word >> 8),
                             static_cast<uint8_t>(Word)};
  return EncodeEventFrame(State, Payload, sizeof Payload);
}

// ---- Requests

Zvm_Error Dispatch(ZorvoVossaRpc_State* State, uint64_t RequestId, uint64_t MethodId, uint32_t Count) {
  // This check also guarantees that the table lookup at the end does not give null.
  if (MethodId == 0 || MethodId > RPC_METHOD_COUNT) {
    return RPC_ERROR_CREATE(RPC_ERROR_UNSUPPORTED_METHOD, "Unsupported Method");
  }
  Zvm_Error Result = ZorvoVossaRpc_App_BeforeRequest(State);
  if (Result < 0) return Result;
  // Only methods 1 to 11 count as user activity, and only when BeforeRequest returned exactly 0; a
  // positive result lets the request go on without it.
  if (MethodId <= 11 && Result == 0) {
    Result = ZorvoVossaRpc_App_OnUserActivity(State);
    if (Result < 0) return Result;
  }
  // Access is checked before the method reads a parameter, so a refused request changes nothing
  // through its method.
  Result = ZorvoVossaRpc_App_CheckAccess(State, static_cast<uint32_t>(MethodId));
  if (Result < 0) return Result;
  return Rpc_MethodOf(MethodId)(State, RequestId, Count);
}

// Cuts a half-written reply (the peer's CRC check drops it) and answers the
// failure's root code as a frame of its own.
Zvm_Error AnswerError(ZorvoVossaRpc_State* State, Zvm_Error Failure, bool HaveRequestId, uint64_t RequestId) {
  Zvm_Error_Report(Failure);
  Zvm_Error Held = 0;
  // The merge moves the failure into Held, which this function then owns: the root code is taken
  // from it first, and it is freed after the reply is written.
  Zvm_Error_Merge(&Failure, &Held);
  Zvm_Error Code = Zvm_Error_GetRootCause(Held);
  // The encoder is ended directly, past the writer's callback, because that would append a valid
  // CRC and make the cut reply look whole. The CRC state must then be reset, as it still covers
  // the cut bytes.
  Zvm_Error Result = Cobs_EncodeStream(&State->TxCobsEncoder, nullptr, 0, TxCobsStreamCallback, State);
  State->TxCrc = Zvm_Crc16_Init();
  State->TxCrcPending = 0;
  CborWriter* W = &State->TxWriter;
  if (Result >= 0) Result = CborWriter_WriteArrayHead(W, 3);
  // The reply is [request id, code, null], the reverse of a success, where null comes second. The
  // id is null when the request failed before its id could be read.
  if (Result >= 0) Result = HaveRequestId ? CborWriter_WriteUInt(W, RequestId) : CborWriter_WriteNull(W);
  if (Result >= 0) Result = CborWriter_WriteInt(W, Code);
  if (Result >= 0) Result = CborWriter_WriteNull(W);
  if (Result >= 0) Result = CborWriter_End(W);
  Zvm_Error_Free(&Held);
  if (Result < 0) return Result;
  return Uart_FlushTxBuffer(static_cast<int32_t>(State->UartIndex), 1);
}

// A whole frame with a good CRC: decode, dispatch, reply.
Zvm_Error HandleRequest(ZorvoVossaRpc_State* State) {
  Zvm_CborBuffer* In = &State->RxCborBuffer;
  // The methods read no further than the CBOR bytes: a missing parameter
  // must not be taken from the CRC.
  In->WriteIndex -= CrcBytes;
  bool HaveRequestId = false;
  uint64_t RequestId = 0;
  int32_t Elements = 0;
  Zvm_Error Result = Zvm_Cbor_ReadArrayHead(In, &Elements);
  // A request is [request id, method id, parameters]. An indefinite-length outer array has no
  // count of 3 and is refused too.
  if (Result >= 0 && Elements != 3) Result = RPC_ERROR_CREATE(RPC_ERROR_UNEXPECTED_LENGTH, "Unexpected Length1");
  if (Result >= 0) Result = Zvm_Cbor_ReadUInt(In, &RequestId);
  uint64_t MethodId = 0;
  int32_t Count = 0;
  if (Result >= 0) {
    // From here on a failure is answered with the request's own id, so the peer can match it.
    HaveRequestId = true;
    Result = Zvm_Cbor_ReadUInt(In, &MethodId);
  }
  if (Result >= 0) Result = Zvm_Cbor_ReadArrayHead(In, &Count);
  // Closes whatever the writer still has open, so the reply starts as a frame of its own.
  if (Result >= 0) Result = CborWriter_End(&State->TxWriter);
  if (Result >= 0) {
    // A negative count means an indefinite length. It becomes the largest unsigned number and
    // passes each minimum check; a parameter that is really missing then fails in its reader.
    uint32_t Parameters = Count < 0 ? RPC_COUNT_INDEFINITE : static_cast<uint32_t>(Count);
    Result = Dispatch(State, RequestId, MethodId, Parameters);
  }
  if (Result < 0) return AnswerError(State, Result, HaveRequestId, RequestId);
  return Uart_FlushTxBuffer(static_cast<int32_t>(State->UartIndex), 1);
}

// The three belong together: a new frame with an old CRC, old bytes or a set overflow mark would
// be rejected or dropped.
void RestartFrame(ZorvoVossaRpc_State* State) {
  Zvm_Cbor_Reset(&State->RxCborBuffer);
  State->RxCrc = Zvm_Crc16_Init();
  State->RxOverflow = 0;
}

// The decoder hands over the frame's bytes in pieces and then calls once with a null pointer at
// its end. Data is only collected; the request runs at the end, inside this callback and therefore
// inside the receive drain.
Zvm_Error RxCobsStreamCallback(const uint8_t* Bytes, uint32_t Length, void* Context) {
  auto* State = static_cast<ZorvoVossaRpc_State*>(Context);
  if (Bytes != nullptr) {
    for (uint32_t i = 0; i < Length; ++i) State->RxCrc = Zvm_Crc16_Update(State->RxCrc, Bytes[i]);
    if (State->RxOverflow) return 0;
    Zvm_Error Result = Zvm_Cbor_WriteBytes(&State->RxCborBuffer, Bytes, Length);
    if (Result < 0) {
      // The frame is lost whole: one error now, and the rest of it, up to
      // its end, is dropped without further errors.
      State->RxOverflow = 1;
      return RPC_ERROR_CREATE(Result, "Frame longer than %d bytes", static_cast<int>(RPC_RX_FRAME_SIZE));
    }
    return Result;
  }
  uint32_t Held = State->RxCborBuffer.WriteIndex;
  // An empty frame, such as one between two delimiters in a row, is no error. An overlong one has
  // already been reported and is dropped silently.
  if (State->RxOverflow || Held == 0) {
    RestartFrame(State);
    return 0;
  }
  // The CRC has run over the payload and its own two bytes, so a good frame ends in the constant
  // residue and the received CRC need not be split off to compare. The length test protects the
  // subtraction in HandleRequest.
  if (Zvm_Crc16_Final(State->RxCrc) != CrcResidue || Held < CrcBytes) {
    RestartFrame(State);
    return RPC_ERROR_CREATE(RPC_ERROR_CRC, "CRC Error with State->RxCborBuffer.WriteIndex = %d", static_cast<int>(Held));
  }
  // The frame is restarted after the request, not before, because the methods read their
  // parameters from this buffer. The result is negative only if the answer itself could not be
  // sent.
  Zvm_Error Result = HandleRequest(State);
  RestartFrame(State);
  return Result;
}

}  // namespace

// Clearing the state also closes an instance that was open. The writer keeps a pointer to the
// state and the queue lies in its memory, so the object must stay at its address afterwards. A
// failed step returns at once and leaves the instance closed.
Zvm_Error ZorvoVossaRpc_Init(ZorvoVossaRpc_State* State, uint32_t UartIndex) {
  if (State == nullptr) return ZVM_ERROR_NULL;
  std::memset(static_cast<void*>(State), 0, sizeof *State);
  State->UartIndex = UartIndex;
  State->RxQueue = Zvm_RingBuffer_Create(State->RxQueueArea, RPC_RX_QUEUE_AREA);
  if (State->RxQueue == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result = Cobs_Init(&State->RxCobsDecoder);
  if (Result < 0) return Result;
  State->RxCrc = Zvm_Crc16_Init();
  Zvm_Cbor_InitBuffer(&State->RxCborBuffer, State->RxData, RPC_RX_FRAME_SIZE);
  Result = CborWriter_Init(&State->TxWriter, TxCborWriteCallback, State);
  if (Result < 0) return Result;
  State->TxCrc = Zvm_Crc16_Init();
  Result = Cobs_Init(&State->TxCobsEncoder);
  if (Result < 0) return Result;
  Result = Zvm_EventBuffer_Init(State->EventArea, ZVM_EVENT_BUFFER_AREA_SIZE, &State->Events);
  if (Result < 0) return Result;
  Result = Cobs_Init(&State->EventCobsEncoder);
  if (Result < 0) return Result;
  // Only a whole instance opens: the entry points test Magic alone.
  State->Magic = ZORVO_VOSSA_RPC_MAGIC;
  return 0;
}

// Sends event 7 on each call that brings the count to RPC_HEARTBEAT_PERIOD and starts counting
// again; with a period of 10 that would be calls 10, 20 and 30. HeartbeatCount stops at its limit
// instead of wrapping to zero.
Zvm_Error ZorvoVossaRpc_Periodic(ZorvoVossaRpc_State* State) {
  if (State == nullptr) return 0;
  if (State->PeriodicCount < RPC_HEARTBEAT_LIMIT) {
    State->PeriodicCount += 1;
    if (State->PeriodicCount < RPC_HEARTBEAT_PERIOD) return 0;
  }
  State->PeriodicCount = 0;
  if (State->HeartbeatCount < RPC_HEARTBEAT_LIMIT) State->HeartbeatCount += 1;
  return SendFixedEvent(State, 7);
}

// Decodes queued bytes one at a time, so a complete request is handled as soon as its delimiter is
// read. The first error ends the call and the bytes behind it stay queued for the next one.
Zvm_Error ZorvoVossaRpc_ProcessRx(ZorvoVossaRpc_State* State) {
  if (!IsOpen(State)) return 0;
  Zvm_Error Result = 0;
  uint8_t Byte;
  while (Zvm_RingBuffer_Read(State->RxQueue, &Byte, 1)) {
    Result = Cobs_DecodeStream(&State->RxCobsDecoder, &Byte, 1, RxCobsStreamCallback, State);
    if (Result < 0) {
      // A failed frame end leaves the decoder inside the frame; the next
      // frame must not be glued to its remains.
      if (Byte == 0) Cobs_Init(&State->RxCobsDecoder);
      return Result;
    }
  }
  return Result;
}

// Only puts the byte into the queue; decoding is left to ZorvoVossaRpc_ProcessRx. A value above
// 0xFF is ignored, and when the queue is full the byte is dropped while 0 is still returned.
Zvm_Error ZorvoVossaRpc_PutRxByte(ZorvoVossaRpc_State* State, uint32_t Byte) {
  if (!IsOpen(State) || Byte > 0xFF) return 0;
  auto Value = static_cast<uint8_t>(Byte);
  if (Zvm_RingBuffer_GetFree(State->RxQueue) > 0) Zvm_RingBuffer_Write(State->RxQueue, &Value, 1);
  return 0;
}

// Takes the plain bytes of an event and frames them here, in contrast to
// ZorvoVossaRpc_QueueCobsEvent.
Zvm_Error ZorvoVossaRpc_SendEvent(ZorvoVossaRpc_State* State, const uint8_t* Bytes, uint32_t Length) {
  if (!IsOpen(State)) return 0;
  return EncodeEventFrame(State, Bytes, Length);
}

// The bytes must already be COBS-encoded: they bypass the event encoder and are stored as they
// are.
Zvm_Error ZorvoVossaRpc_QueueCobsEvent(ZorvoVossaRpc_State* State, const uint8_t* Bytes, uint32_t Length) {
  if (!IsOpen(State)) return 0;
  Zvm_Error Result = Zvm_EventBuffer_WriteCobsData(State->Events, Bytes, Length);
  if (Result < 0) return Result;
  return ZorvoVossaRpc_App_SignalEvents(State, 1);
}

Zvm_Error ZorvoVossaRpc_EncodeCobsEvent_UartRx(ZorvoVossaRpc_State* State, uint32_t UartIndex, Zvm_RingBuffer* Ring) {
  if (!IsOpen(State)) return 0;
  if (UartIndex > RPC_UART_EVENT_MAX_INDEX) return RPC_ERROR_CREATE(RPC_ERROR_UART_INDEX, "UartIndex out of range");
  if (Ring == nullptr) return RPC_ERROR_CREATE(RPC_ERROR_RX_BUFFER_NULL, "RxBuffer is NULL");
  uint32_t Count = Zvm_RingBuffer_GetUsed(Ring);
  // At most RPC_UART_EVENT_BYTES go into one event; the rest stays in Ring for a later call. An
  // empty ring sends no event.
  if (Count > RPC_UART_EVENT_BYTES) Count = RPC_UART_EVENT_BYTES;
  if (Count == 0) return 0;
  constexpr uint32_t Head = 6;
  // The CBOR array [1, [UartIndex, bytes]], where 0x58 announces a byte string with a one-byte
  // length. Bytes 41 42 43 from port 0 give 82 01 82 00 58 03 41 42 43.
  uint8_t Frame[Head + RPC_UART_EVENT_BYTES] = {0x82, 0x01, 0x82, static_cast<uint8_t>(UartIndex), 0x58,
                                                static_cast<uint8_t>(Count)};
  Zvm_RingBuffer_Read(Ring, Frame + Head, Count);
  return EncodeEventFrame(State, Frame, Head + Count);
}

// Events 2 and 3 carry a fixed 32-bit word and events 4 to 6 an empty list. On a closed instance
// they do nothing and return 0.
Zvm_Error ZorvoVossaRpc_SendEvent2(ZorvoVossaRpc_State* State) { return SendWordEvent(State, 2, RPC_EVENT2_WORD); }
Zvm_Error ZorvoVossaRpc_SendEvent3(ZorvoVossaRpc_State* State) { return SendWordEvent(State, 3, RPC_BUILD_TIME); }
Zvm_Error ZorvoVossaRpc_SendEvent4(ZorvoVossaRpc_State* State) { return SendFixedEvent(State, 4); }
Zvm_Error ZorvoVossaRpc_SendEvent5(ZorvoVossaRpc_State* State) { return SendFixedEvent(State, 5); }
Zvm_Error ZorvoVossaRpc_SendEvent6(ZorvoVossaRpc_State* State) { return SendFixedEvent(State, 6); }

// ---- What the methods share

RpcMethod Rpc_MethodOf(uint64_t MethodId) {
  // The dispatch table by method id; slot 0 is never reached.
  static const RpcMethod Methods[RPC_METHOD_COUNT + 1] = {
      nullptr,
      Rpc_GetMenuPath,
      Rpc_GetMenu,
      Rpc_PressKey,
      Rpc_PerformAction,
      Rpc_EnterOperatorCode,
      Rpc_GetValueDescriptor,
      Rpc_DisplayValue,
      Rpc_SetValue,
      Rpc_StepAndConfirm,
      Rpc_GetVirtualLines,
      Rpc_PerformVirtualAction,
      Rpc_GetValue,
      Rpc_GetStorageGeometry,
      Rpc_StorageBlockOperation,
      Rpc_WriteStorage,
      Rpc_RequestReset,
      Rpc_GetRpcVersion,
      Rpc_ReadEvents,
      Rpc_TransmitUart,
      Rpc_ForwardInteger,
      Rpc_ForwardParameters,
      Rpc_SetUpdateHeaderOffset,
      Rpc_ApplyUpdate,
  };
  return MethodId >= 1 && MethodId <= RPC_METHOD_COUNT ? Methods[MethodId] : nullptr;
}

// An indefinite-length array passes for every minimum, as its count is the largest unsigned
// number. More parameters than needed are accepted.
Zvm_Error Rpc_NeedParameters(uint32_t Count, uint32_t Minimum, const char* Message) {
  if (Count >= Minimum) return 0;
  return RPC_ERROR_CREATE(RPC_ERROR_MISSING_PARAMETER, "%s", Message);
}

Zvm_Error Rpc_ReadUInt(ZorvoVossaRpc_State* State, uint64_t* Value) {
  return Zvm_Cbor_ReadUInt(&State->RxCborBuffer, Value);
}

Zvm_Error Rpc_ReadInt(ZorvoVossaRpc_State* State, int64_t* Value) {
  return Zvm_Cbor_ReadInt(&State->RxCborBuffer, Value);
}

Zvm_Error Rpc_ReadBool(ZorvoVossaRpc_State* State, bool* Value) {
  // The kernel's reader stores a byte, not a bool, hence the detour. Value is written even when
  // the read fails, so the status decides whether it counts.
  uint8_t Byte = 0;
  Zvm_Error Result = Zvm_Cbor_ReadBool(&State->RxCborBuffer, &Byte);
  *Value = Byte != 0;
  return Result;
}

Zvm_Error Rpc_ReadValueId(ZorvoVossaRpc_State* State, uint16_t* Id) {
  // Id is set to 0 before the read, so a failed read does not leave the caller with an undefined
  // id.
  uint64_t Wide = 0;
  *Id = 0;
  Zvm_Error Result = Rpc_ReadUInt(State, &Wide);
  if (Result < 0) return Result;
  // A value id is its low 16 bits, as every method takes it.
  *Id = static_cast<uint16_t>(Wide & 0xFFFF);
  return 0;
}

// The caller sets Buffer and Size beforehand; Length is filled in by the read.
Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, RpcBytes* Bytes) {
  return Zvm_Cbor_ReadByteString(&State->RxCborBuffer, Bytes->Buffer, Bytes->Size, &Bytes->Length);
}

Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, RpcNumberOrBytes* Value) {
  uint8_t Major = 0;
  uint64_t Argument = 0;
  uint32_t HeadLength = 0;
  // Peeking leaves the head in place, so the reader chosen below still finds the whole parameter.
  Zvm_Error Result = Zvm_Cbor_PeekHead(&State->RxCborBuffer, &Major, &Argument, &HeadLength);
  if (Result < 0) return Result;
  // Major types 0 and 1 are unsigned and negative integers, 2 is a byte string: 0x20 is read as
  // the number -1, 0x43 starts a string of three bytes. Only the matching member of Value is
  // filled.
  Value->IsBytes = Major == 2;
  if (Major == 0 || Major == 1) return Rpc_ReadInt(State, &Value->Number);
  if (Value->IsBytes) return Rpc_ReadParameter(State, &Value->Bytes);
  return RPC_ERROR_CREATE(RPC_ERROR_UNEXPECTED_TYPE, "Unexpected CBOR type %d", static_cast<int>(Major));
}

// Announces three elements but writes two; the caller must add exactly one more, the results, and
// then end the message.
Zvm_Error Rpc_BeginReply(ZorvoVossaRpc_State* State, uint64_t RequestId) {
  CborWriter* W = &State->TxWriter;
  Zvm_Error Result = CborWriter_WriteArrayHead(W, 3);
  if (Result >= 0) Result = CborWriter_WriteUInt(W, RequestId);
  if (Result >= 0) Result = CborWriter_WriteNull(W);
  return Result;
}

// For request id 7 the CBOR bytes are 83 07 F6 80; ending the message adds the CRC and closes the
// frame.
Zvm_Error Rpc_ReplyEmpty(ZorvoVossaRpc_State* State, uint64_t RequestId) {
  Zvm_Error Result = Rpc_BeginReply(State, RequestId);
  if (Result >= 0) Result = CborWriter_WriteArrayHead(&State->TxWriter, 0);
  if (Result >= 0) Result = CborWriter_End(&State->TxWriter);
  return Result;
}
