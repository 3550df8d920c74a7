// Streaming COBS (consistent overhead byte stuffing) for the RPC's serial
// frames: 0x00 ends a frame and never occurs inside one. Input comes in
// pieces of any size, output leaves through a callback block by block, and
// no frame is ever held whole.
//
// Encoding: each block is a code byte n (1..255) followed by n - 1 data
// bytes; a block shorter than 255 bytes implies a 0x00 after its data, except
// at the end of the frame. Decoding delivers the implied 0x00 only in front
// of the next block of the same frame, so a frame's data never ends in a
// phantom zero; a frame end inside a block drops the partial block.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Output of the coder: (bytes, length, context); negative = failure. The
// decoder calls it with no bytes and length 0 at every frame end.
using Cobs_Callback = Zvm_Error (*)(const uint8_t* Bytes, uint32_t Length, void* Context);

enum : uint32_t {
  COBS_MODE_IDLE = 0,
  COBS_MODE_DECODING = 1,
  COBS_MODE_ENCODING = 2,
};

struct CobsState {
  uint32_t Mode;
  uint8_t Block[256];  // Block[0] is the code byte
  // Bytes of the block so far, the code position included. Encoder: 0 = no
  // block open, 1 = a block open without data yet.
  uint32_t Count;
  // Decoder: the next block's data needs no implied 0x00 in front (start of
  // a frame, or the previous block was a full 0xFF block).
  uint8_t Fresh;
};

// Idle state; -1024 for a null state.
Zvm_Error Cobs_Init(CobsState* State);

// Decodes the bytes; every 0x00 is a frame end and resynchronises the
// decoder. Result: the last callback result (a frame end counts as 0), 0 when
// none was made; -1024 for a null state or callback, an encoding state, or
// null bytes with a length. A negative callback result ends the call at once.
Zvm_Error Cobs_DecodeStream(CobsState* State, const uint8_t* Bytes, uint32_t Length, Cobs_Callback Callback,
                            void* Context);

// With bytes: encodes them, emitting every block as soon as it is complete;
// result: the last output call's result (0 when none was made). With bytes
// and length 0: only enters encoding. With no bytes and length 0: ends the
// frame (the open block, then 0x00) and returns 0; on an idle state this
// emits just the 0x00 that the RPC writes in front of each frame.
// -1024 for a null state or callback, a decoding state, or null bytes with a
// length; a refused call changes nothing. A negative output result ends the
// call at once and is returned; the block or delimiter of that call counts as
// gone, so nothing is repeated later and no block grows past 255 bytes.
Zvm_Error Cobs_EncodeStream(CobsState* State, const uint8_t* Bytes, uint32_t Length, Cobs_Callback Callback,
                            void* Context);
