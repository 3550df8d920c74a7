// The remote procedure server: one peer on one serial channel. Requests and
// replies are CBOR arrays followed by their CRC-16/X-25 (low byte first),
// framed with COBS between 0x00 delimiters; events wait as COBS frames
// without CRC in an event buffer that the peer reads with a request.
//
// Road of a request: byte -> RxQueue -> COBS decoder -> RxCborBuffer -> CRC
// residue -> request handling and method -> reply through TxWriter (CRC and
// COBS on the way) -> the UART's transmit ring -> flush.
//
// Every entry point takes the instance first and does nothing (result 0) for
// a null instance or one whose Magic is not set; ZorvoVossaRpc_Periodic
// counts all the same and only its event needs Magic. One thread serves an
// instance (the byte input may come from an interrupt call: RxQueue is a
// ring with one writer and one reader).
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "kernel/wait_objects.h"
#include "rpc/cbor_writer.h"
#include "rpc/cobs.h"
#include "rpc/event_buffer.h"
#include "util/cbor.h"

constexpr uint32_t ZORVO_VOSSA_RPC_MAGIC = 0xA55A1337u;
constexpr uint32_t RPC_RX_QUEUE_AREA = 656;
constexpr uint32_t RPC_RX_FRAME_SIZE = 640;
constexpr uint32_t RPC_VALUE_BLOB_SIZE = 16;
// Periodic calls per heartbeat event, and the most heartbeats counted.
constexpr uint32_t RPC_HEARTBEAT_PERIOD = 500;
constexpr uint32_t RPC_HEARTBEAT_LIMIT = 10000;
// The most bytes event 1 carries, and the highest UART index it names.
constexpr uint32_t RPC_UART_EVENT_BYTES = 122;
constexpr uint32_t RPC_UART_EVENT_MAX_INDEX = 23;
// The build-time word of event 3 and of the version method.
constexpr uint32_t RPC_BUILD_TIME = 0x59B49AC2u;
constexpr uint32_t RPC_EVENT2_WORD = 0x8CD72191u;
// Method ids 1..23.
constexpr uint64_t RPC_METHOD_COUNT = 23;

// The server's own error codes.
enum : Zvm_Error {
  RPC_ERROR_RX_BUFFER_NULL = -21084,
  RPC_ERROR_UNSUPPORTED_METHOD = -21085,
  RPC_ERROR_UNEXPECTED_TYPE = -21086,
  RPC_ERROR_MISSING_PARAMETER = -21087,
  RPC_ERROR_UNEXPECTED_LENGTH = -21088,
  RPC_ERROR_CRC = -21089,
  RPC_ERROR_TX_SPACE = -21090,
  RPC_ERROR_UART_INDEX = -21091,
  RPC_ERROR_CUSTOMIZATION_SIZE = -21092,
  RPC_ERROR_NOT_A_BUFFER = -21093,
  RPC_ERROR_BLOB_LENGTH = -21094,
  RPC_ERROR_NO_VALUE = -21095,
  RPC_ERROR_NO_LINE = -21096,
  RPC_ERROR_LINE_INDEX = -21097,
  RPC_ERROR_MENU_ID = -21098,
};

struct ZorvoVossaRpc_State {
  uint32_t UartIndex;
  uint32_t Magic;
  alignas(4) uint8_t RxQueueArea[RPC_RX_QUEUE_AREA];
  Zvm_RingBuffer* RxQueue;
  CobsState RxCobsDecoder;
  uint8_t RxData[RPC_RX_FRAME_SIZE];
  uint16_t RxCrc;
  // 1 from the chunk that overflowed the frame buffer to the frame's end: the
  // rest of that frame is dropped without a further error.
  uint8_t RxOverflow;
  Zvm_CborBuffer RxCborBuffer;
  CborWriter TxWriter;
  uint16_t TxCrc;
  uint8_t TxCrcPending;
  CobsState TxCobsEncoder;
  uint8_t ValueBlob[RPC_VALUE_BLOB_SIZE];
  alignas(4) uint8_t EventArea[ZVM_EVENT_BUFFER_AREA_SIZE];
  EventBuffer* Events;
  CobsState EventCobsEncoder;
  uint32_t PeriodicCount;
  uint32_t HeartbeatCount;
};

// Lays the instance out; Magic is set only when every step succeeded.
Zvm_Error ZorvoVossaRpc_Init(ZorvoVossaRpc_State* State, uint32_t UartIndex);
// Counts the call; every 500th raises the heartbeat event 7.
Zvm_Error ZorvoVossaRpc_Periodic(ZorvoVossaRpc_State* State);
// Drains RxQueue into the decoder until it is empty or a step fails (the
// failure is returned; the bytes still queued wait for the next call).
Zvm_Error ZorvoVossaRpc_ProcessRx(ZorvoVossaRpc_State* State);
// A byte above 255, or one that finds the queue full, is dropped.
Zvm_Error ZorvoVossaRpc_PutRxByte(ZorvoVossaRpc_State* State, uint32_t Byte);
// Frames an event payload (CBOR bytes) into the event buffer.
Zvm_Error ZorvoVossaRpc_SendEvent(ZorvoVossaRpc_State* State, const uint8_t* Bytes, uint32_t Length);
// Writes bytes that are already a COBS frame into the event buffer.
Zvm_Error ZorvoVossaRpc_QueueCobsEvent(ZorvoVossaRpc_State* State, const uint8_t* Bytes, uint32_t Length);
// Event 1 from up to 122 of the bytes waiting in Ring (the rest stay).
Zvm_Error ZorvoVossaRpc_EncodeCobsEvent_UartRx(ZorvoVossaRpc_State* State, uint32_t UartIndex, Zvm_RingBuffer* Ring);
Zvm_Error ZorvoVossaRpc_SendEvent2(ZorvoVossaRpc_State* State);
Zvm_Error ZorvoVossaRpc_SendEvent3(ZorvoVossaRpc_State* State);
Zvm_Error ZorvoVossaRpc_SendEvent4(ZorvoVossaRpc_State* State);
Zvm_Error ZorvoVossaRpc_SendEvent5(ZorvoVossaRpc_State* State);
Zvm_Error ZorvoVossaRpc_SendEvent6(ZorvoVossaRpc_State* State);
