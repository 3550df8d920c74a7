// The ring of pending RPC event frames. Writers never block: when the ring
// is full the oldest bytes give way, and for COBS data whole old frames give
// way, so that the ring always starts at a frame boundary. Readers address
// bytes by a 16-bit running position (the number of bytes ever dropped,
// modulo 65536) and acknowledge what they have received by asking for a
// later position; reading alone removes nothing.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Laid out at the start of the caller's memory area (4-byte aligned); the
// data follow the 16-byte head. The area belongs to the caller.
struct EventBuffer {
  uint32_t Capacity;    // area size - 16; one byte always stays free
  uint32_t ReadIndex;   // offset of the oldest byte
  uint32_t WriteIndex;  // offset where the next byte goes
  uint16_t Position;    // running position of the oldest byte
  uint8_t Fresh;        // 1 until the first drop or a reader's take-over at position 0
  uint8_t Reserved;
};
static_assert(sizeof(EventBuffer) == 16);

// The head plus the 512-byte ring of the RPC.
constexpr uint32_t ZVM_EVENT_BUFFER_AREA_SIZE = 528;

// Every operation returns -1023 for a null buffer or out-parameter.

// Lays the buffer out empty and fresh; -1018 for an area of 17 bytes or less
// or one that is not 4-byte aligned.
Zvm_Error Zvm_EventBuffer_Init(void* Area, uint32_t Size, EventBuffer** Handle);
// Empty, position 0, fresh.
Zvm_Error Zvm_EventBuffer_Reset(EventBuffer* Buffer);
Zvm_Error Zvm_EventBuffer_GetFree(EventBuffer* Buffer, uint32_t* Free);
// The bytes held.
Zvm_Error Zvm_EventBuffer_GetLength(EventBuffer* Buffer, uint32_t* Used);
// Drops the Count oldest bytes; -1018 when fewer are held.
Zvm_Error Zvm_EventBuffer_Drop(EventBuffer* Buffer, uint32_t Count);
Zvm_Error Zvm_EventBuffer_DropAll(EventBuffer* Buffer);
// Drops the bytes in front of the oldest 0x00 (all of them when none is held).
Zvm_Error Zvm_EventBuffer_DropToNextCobsFrame(EventBuffer* Buffer);
// Copies the bytes in, first dropping the oldest bytes, regardless of frames,
// when the free space is short; -1018 when Length is not below the capacity.
Zvm_Error Zvm_EventBuffer_Write(EventBuffer* Buffer, const uint8_t* Bytes, uint32_t Length);
// As Zvm_EventBuffer_Write, but room is made by dropping whole COBS frames
// from the oldest end.
Zvm_Error Zvm_EventBuffer_WriteCobsData(EventBuffer* Buffer, const uint8_t* Bytes, uint32_t Length);
// Acknowledges everything before Position (when it lies less than 0xC000
// ahead of the oldest byte), then copies up to Maximum bytes from the oldest
// byte on. *OutPosition is the position of the first byte copied. A fresh
// buffer answers a reader with any position but 0 with nothing and its own
// position 0, so that a reader from before a restart starts anew.
Zvm_Error Zvm_EventBuffer_Read(EventBuffer* Buffer, uint16_t Position, uint8_t* Destination, uint32_t Maximum,
                               uint16_t* OutPosition, uint32_t* OutLength);
