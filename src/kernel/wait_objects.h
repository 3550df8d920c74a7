// Event flags, byte ring buffers, record queues and message queues. None of
// them blocks; waiting goes through the thread waits.
//
// Interrupt calls run on host threads beside the running kernel thread, so a
// ring buffer or message queue may have its one writer and its one reader on
// different host threads: each side moves only its own index, with
// release/acquire ordering. Record queues move their content on removal and
// are shared with interrupt code only inside the interrupt bracket.
#pragma once

#include <cstddef>
#include <cstdint>

using Zvm_Event = uint8_t;

// The head of a ring buffer; Capacity data bytes follow it in the owner's block.
struct Zvm_RingBuffer {
  uint32_t Capacity;
  uint32_t WriteIndex;
  uint32_t ReadIndex;
};

// The head of a record queue; the records follow it: a length word, the
// payload padded to whole words, and a 0 word after the last record.
struct Zvm_RecordQueue {
  uint32_t Capacity;  // in 32-bit words, counted from the first record
  uint32_t Used;      // words in use
};

using Zvm_MessageQueue = Zvm_RingBuffer;

struct Zvm_Message {
  uint16_t Code;
  uint16_t Argument1;
  uint32_t Argument2;
};
static_assert(sizeof(Zvm_Message) == 8);

constexpr uint32_t ZVM_RING_BUFFER_HEAD = 12;
constexpr uint32_t ZVM_RECORD_QUEUE_HEAD = 8;

void Zvm_Event_Init(Zvm_Event* Flag);
void Zvm_Event_Clear(Zvm_Event* Flag);
void Zvm_Event_Set(Zvm_Event* Flag);
int32_t Zvm_Event_IsSet(const Zvm_Event* Flag);

Zvm_RingBuffer* Zvm_RingBuffer_Create(void* Block, uint32_t Size);
uint32_t Zvm_RingBuffer_GetUsed(const Zvm_RingBuffer* Ring);
uint32_t Zvm_RingBuffer_GetFree(const Zvm_RingBuffer* Ring);
int32_t Zvm_RingBuffer_Write(Zvm_RingBuffer* Ring, const void* Bytes, uint32_t Count);
int32_t Zvm_RingBuffer_Read(Zvm_RingBuffer* Ring, void* Buffer, uint32_t Count);
int32_t Zvm_RingBuffer_Peek(const Zvm_RingBuffer* Ring, void* Buffer, uint32_t Count);
int32_t Zvm_RingBuffer_Skip(Zvm_RingBuffer* Ring, uint32_t Count);
void Zvm_RingBuffer_Reset(Zvm_RingBuffer* Ring);

Zvm_RecordQueue* Zvm_RecordQueue_Create(void* Block, uint32_t Size);
uint32_t Zvm_RecordQueue_GetFree(const Zvm_RecordQueue* Queue);
void* Zvm_RecordQueue_GetWritePointer(Zvm_RecordQueue* Queue);
void Zvm_RecordQueue_Commit(Zvm_RecordQueue* Queue, uint32_t Length);
uint32_t Zvm_RecordQueue_GetFirstLength(const Zvm_RecordQueue* Queue);
void* Zvm_RecordQueue_GetFirst(Zvm_RecordQueue* Queue);
void Zvm_RecordQueue_DropFirst(Zvm_RecordQueue* Queue);
void Zvm_RecordQueue_Reset(Zvm_RecordQueue* Queue);

Zvm_MessageQueue* Zvm_MessageQueue_Create(void* Block, uint32_t Size);
void Zvm_MessageQueue_Reset(Zvm_MessageQueue* Queue);
uint32_t Zvm_MessageQueue_GetCount(const Zvm_MessageQueue* Queue);
uint32_t Zvm_MessageQueue_GetFree(const Zvm_MessageQueue* Queue);
int32_t Zvm_MessageQueue_Post(Zvm_MessageQueue* Queue, uint16_t Code, uint16_t Argument1, uint32_t Argument2);
int32_t Zvm_MessageQueue_Get(Zvm_MessageQueue* Queue, uint16_t* Code, uint16_t* Argument1, uint32_t* Argument2);
int32_t Zvm_MessageQueue_Peek(const Zvm_MessageQueue* Queue, uint16_t* Code, uint16_t* Argument1,
                              uint32_t* Argument2);
