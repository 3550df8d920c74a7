/*
 * Implements flags and queues that live in memory supplied by the caller and report full or empty
 * at once instead of waiting. A Create call places a small head at the first aligned address of
 * the block and uses the rest for data. Ring buffers carry bytes between one writer and one
 * reader, and message queues are ring buffers filled in units of 8 bytes. Record queues keep
 * variable-length records packed from the front, so the oldest record is at a fixed place and
 * removal moves the others down.
 */
#include "kernel/wait_objects.h"

#include <atomic>
#include <cstring>

namespace {

uint32_t Load(const uint32_t& Word, std::memory_order Order) {
  // atomic_ref needs a non-const object, so the const is cast away although the word is only read.
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(Word)).load(Order);
}
void Store(uint32_t& Word, uint32_t Value, std::memory_order Order) {
  std::atomic_ref<uint32_t>(Word).store(Value, Order);
}

uint8_t* DataOf(Zvm_RingBuffer* Ring) { return reinterpret_cast<uint8_t*>(Ring) + ZVM_RING_BUFFER_HEAD; }
const uint8_t* DataOf(const Zvm_RingBuffer* Ring) {
  return reinterpret_cast<const uint8_t*>(Ring) + ZVM_RING_BUFFER_HEAD;
}

// When the write index has wrapped, the capacity is added back: Capacity 10, Write 2, Read 7 gives
// 5 bytes used. Both indices must be below Capacity.
uint32_t UsedBetween(uint32_t Capacity, uint32_t Write, uint32_t Read) {
  return Write >= Read ? Write - Read : Write + Capacity - Read;
}

// One byte stays empty, because equal indices already mean an empty ring. In the example of 5 used
// out of 10, 4 are free.
uint32_t FreeBetween(uint32_t Capacity, uint32_t Write, uint32_t Read) {
  return Capacity - 1 - UsedBetween(Capacity, Write, Read);
}

// Copies Count bytes out of the ring from index Read without moving it.
void CopyOut(const Zvm_RingBuffer* Ring, uint32_t Read, void* Buffer, uint32_t Count) {
  const uint32_t Capacity = Ring->Capacity;
  // The copy is split at the end of the data: Capacity 10, Read 8 and Count 5 take 2 bytes from
  // index 8 and 3 from index 0. Without a wrap the second copy has length 0.
  uint32_t First = Capacity - Read < Count ? Capacity - Read : Count;
  std::memcpy(Buffer, DataOf(Ring) + Read, First);
  std::memcpy(static_cast<uint8_t*>(Buffer) + First, DataOf(Ring), Count - First);
}

// One subtraction is enough, since Index is below Capacity and Count does not exceed it: 8 + 5 in
// a ring of 10 gives 3.
uint32_t Advance(uint32_t Index, uint32_t Count, uint32_t Capacity) {
  Index += Count;
  return Index >= Capacity ? Index - Capacity : Index;
}

// Rounds up to a multiple of 4, so 0x1001 becomes 0x1004. Up to 3 bytes of the block are lost,
// which is why the Create functions measure from the aligned start.
uint8_t* AlignUp(void* Block) {
  auto Address = reinterpret_cast<uintptr_t>(Block);
  return reinterpret_cast<uint8_t*>((Address + 3) & ~uintptr_t{3});
}

uint32_t* WordsOf(Zvm_RecordQueue* Queue) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(Queue) + ZVM_RECORD_QUEUE_HEAD);
}
const uint32_t* WordsOf(const Zvm_RecordQueue* Queue) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(Queue) + ZVM_RECORD_QUEUE_HEAD);
}

// One length word plus the payload rounded up: 5 bytes take 1 + 2 = 3 words.
uint32_t WordsOfRecord(uint32_t Length) { return 1 + (Length + 3) / 4; }

}  // namespace

void Zvm_Event_Init(Zvm_Event* Flag) { Zvm_Event_Clear(Flag); }

void Zvm_Event_Clear(Zvm_Event* Flag) {
  if (Flag) std::atomic_ref<uint8_t>(*Flag).store(0, std::memory_order_release);
}

// Release here and acquire in Zvm_Event_IsSet let a thread that sees the flag also see what was
// written before it was set.
void Zvm_Event_Set(Zvm_Event* Flag) {
  if (Flag) std::atomic_ref<uint8_t>(*Flag).store(1, std::memory_order_release);
}

int32_t Zvm_Event_IsSet(const Zvm_Event* Flag) {
  if (Flag == nullptr) return 0;
  return std::atomic_ref<uint8_t>(const_cast<Zvm_Event&>(*Flag)).load(std::memory_order_acquire) != 0;
}

// Returns null if no data byte would remain. An aligned block of 32 bytes gives Capacity 20, of
// which 19 can be filled. The indices are written plainly, so the ring must not be shared before
// this returns.
Zvm_RingBuffer* Zvm_RingBuffer_Create(void* Block, uint32_t Size) {
  if (Block == nullptr) return nullptr;
  uint8_t* Start = AlignUp(Block);
  uint8_t* End = static_cast<uint8_t*>(Block) + Size;
  if (End <= Start + ZVM_RING_BUFFER_HEAD) return nullptr;
  auto* Ring = reinterpret_cast<Zvm_RingBuffer*>(Start);
  Ring->Capacity = static_cast<uint32_t>(End - (Start + ZVM_RING_BUFFER_HEAD));
  Ring->WriteIndex = 0;
  Ring->ReadIndex = 0;
  return Ring;
}

// A snapshot: the other side may move its index meanwhile. For the reader it is a lower bound,
// since the writer can only add.
uint32_t Zvm_RingBuffer_GetUsed(const Zvm_RingBuffer* Ring) {
  if (Ring == nullptr) return 0;
  return UsedBetween(Ring->Capacity, Load(Ring->WriteIndex, std::memory_order_acquire),
                     Load(Ring->ReadIndex, std::memory_order_acquire));
}

uint32_t Zvm_RingBuffer_GetFree(const Zvm_RingBuffer* Ring) {
  if (Ring == nullptr) return 0;
  return FreeBetween(Ring->Capacity, Load(Ring->WriteIndex, std::memory_order_acquire),
                     Load(Ring->ReadIndex, std::memory_order_acquire));
}

// Writes all of Count or nothing, and is for the single writer only. Zero bytes succeed even
// without a ring.
int32_t Zvm_RingBuffer_Write(Zvm_RingBuffer* Ring, const void* Bytes, uint32_t Count) {
  if (Count == 0) return 1;
  if (Ring == nullptr) return 0;
  const uint32_t Capacity = Ring->Capacity;
  uint32_t Write = Load(Ring->WriteIndex, std::memory_order_relaxed);
  // Acquire pairs with the reader's release, so space is reused only after the reader has finished
  // copying out of it.
  uint32_t Read = Load(Ring->ReadIndex, std::memory_order_acquire);
  if (FreeBetween(Capacity, Write, Read) < Count) return 0;
  uint32_t First = Capacity - Write < Count ? Capacity - Write : Count;
  std::memcpy(DataOf(Ring) + Write, Bytes, First);
  std::memcpy(DataOf(Ring), static_cast<const uint8_t*>(Bytes) + First, Count - First);
  // Moved last and with release: a reader that sees the new index also sees the bytes.
  Store(Ring->WriteIndex, Advance(Write, Count, Capacity), std::memory_order_release);
  return 1;
}

// Reader's side only. It needs all Count bytes to be there and leaves the buffer untouched
// otherwise.
int32_t Zvm_RingBuffer_Peek(const Zvm_RingBuffer* Ring, void* Buffer, uint32_t Count) {
  if (Count == 0) return 1;
  if (Ring == nullptr) return 0;
  uint32_t Read = Load(Ring->ReadIndex, std::memory_order_relaxed);
  uint32_t Write = Load(Ring->WriteIndex, std::memory_order_acquire);
  if (UsedBetween(Ring->Capacity, Write, Read) < Count) return 0;
  CopyOut(Ring, Read, Buffer, Count);
  return 1;
}

int32_t Zvm_RingBuffer_Read(Zvm_RingBuffer* Ring, void* Buffer, uint32_t Count) {
  if (!Zvm_RingBuffer_Peek(Ring, Buffer, Count)) return 0;
  // A zero count passes the peek even with a null ring, so this return must come before Ring is
  // used.
  if (Count == 0) return 1;
  uint32_t Read = Load(Ring->ReadIndex, std::memory_order_relaxed);
  Store(Ring->ReadIndex, Advance(Read, Count, Ring->Capacity), std::memory_order_release);
  return 1;
}

// Drops bytes without copying them; asking for more than is there drops none.
int32_t Zvm_RingBuffer_Skip(Zvm_RingBuffer* Ring, uint32_t Count) {
  if (Ring == nullptr) return Count == 0;
  uint32_t Read = Load(Ring->ReadIndex, std::memory_order_relaxed);
  uint32_t Write = Load(Ring->WriteIndex, std::memory_order_acquire);
  if (UsedBetween(Ring->Capacity, Write, Read) < Count) return 0;
  Store(Ring->ReadIndex, Advance(Read, Count, Ring->Capacity), std::memory_order_release);
  return 1;
}

// Moves both sides' indices, so neither the reader nor the writer may be active meanwhile.
void Zvm_RingBuffer_Reset(Zvm_RingBuffer* Ring) {
  if (Ring == nullptr) return;
  Store(Ring->WriteIndex, 0, std::memory_order_release);
  Store(Ring->ReadIndex, 0, std::memory_order_release);
}

Zvm_RecordQueue* Zvm_RecordQueue_Create(void* Block, uint32_t Size) {
  if (Block == nullptr) return nullptr;
  uint8_t* Start = AlignUp(Block);
  uint8_t* End = static_cast<uint8_t*>(Block) + Size;
  // There must be room for the head and at least the closing 0 word, which alone marks an empty
  // queue.
  if (End < Start + ZVM_RECORD_QUEUE_HEAD + 4) return nullptr;
  auto* Queue = reinterpret_cast<Zvm_RecordQueue*>(Start);
  Queue->Capacity = static_cast<uint32_t>((End - (Start + ZVM_RECORD_QUEUE_HEAD)) / 4);
  Queue->Used = 0;
  WordsOf(Queue)[0] = 0;
  return Queue;
}

uint32_t Zvm_RecordQueue_GetFree(const Zvm_RecordQueue* Queue) {
  if (Queue == nullptr) return 0;
  // One length word and the closing 0 word are needed besides the payload; a
  // nearly full queue has no room rather than a negative amount.
  if (Queue->Used + 2 > Queue->Capacity) return 0;
  // An aligned block of 64 bytes has 14 words; when empty, 14 * 4 - 8 = 48 payload bytes are free.
  return (Queue->Capacity - Queue->Used) * 4 - 8;
}

// Points past the length word still to be written. Room is not checked: ask
// Zvm_RecordQueue_GetFree first, fill in the payload, then commit. Until then the record does not
// exist for readers.
void* Zvm_RecordQueue_GetWritePointer(Zvm_RecordQueue* Queue) {
  if (Queue == nullptr) return nullptr;
  return WordsOf(Queue) + Queue->Used + 1;
}

void Zvm_RecordQueue_Commit(Zvm_RecordQueue* Queue, uint32_t Length) {
  if (Queue == nullptr) return;
  if (Length > Zvm_RecordQueue_GetFree(Queue)) return;  // the writer overran its room: keep the queue intact
  uint32_t* Words = WordsOf(Queue);
  Words[Queue->Used] = Length;
  Queue->Used += WordsOfRecord(Length);
  // Closes the queue again, keeping the rule that the word at index Used is 0.
  Words[Queue->Used] = 0;
}

// 0 means there is no record, as the closing word then stands first.
uint32_t Zvm_RecordQueue_GetFirstLength(const Zvm_RecordQueue* Queue) {
  if (Queue == nullptr) return 0;
  return WordsOf(Queue)[0];
}

// Valid only until the next drop or reset, and meaningful only if the first length is not 0.
void* Zvm_RecordQueue_GetFirst(Zvm_RecordQueue* Queue) {
  if (Queue == nullptr) return nullptr;
  return WordsOf(Queue) + 1;
}

void Zvm_RecordQueue_DropFirst(Zvm_RecordQueue* Queue) {
  if (Queue == nullptr) return;
  uint32_t* Words = WordsOf(Queue);
  uint32_t Length = Words[0];
  if (Length == 0) return;
  uint32_t Drop = WordsOfRecord(Length);
  // Keeps a damaged length from making the size of the move below wrap around.
  if (Drop > Queue->Used) Drop = Queue->Used;
  // The rest of the records and the closing 0 word move to the front.
  std::memmove(Words, Words + Drop, (Queue->Used - Drop + 1) * sizeof(uint32_t));
  Queue->Used -= Drop;
}

void Zvm_RecordQueue_Reset(Zvm_RecordQueue* Queue) {
  if (Queue == nullptr) return;
  Queue->Used = 0;
  WordsOf(Queue)[0] = 0;
}

Zvm_MessageQueue* Zvm_MessageQueue_Create(void* Block, uint32_t Size) { return Zvm_RingBuffer_Create(Block, Size); }

void Zvm_MessageQueue_Reset(Zvm_MessageQueue* Queue) { Zvm_RingBuffer_Reset(Queue); }

// Messages go in and out whole, so the bytes divide evenly into messages.
uint32_t Zvm_MessageQueue_GetCount(const Zvm_MessageQueue* Queue) { return Zvm_RingBuffer_GetUsed(Queue) / 8; }

// Because of the ring's spare byte, n messages need 8 * n + 1 data bytes: a capacity of 16 holds
// one message, 17 holds two.
uint32_t Zvm_MessageQueue_GetFree(const Zvm_MessageQueue* Queue) { return Zvm_RingBuffer_GetFree(Queue) / 8; }

// Returns 0 when the queue is full or null; the message is then not queued, not even in part.
int32_t Zvm_MessageQueue_Post(Zvm_MessageQueue* Queue, uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  Zvm_Message Message{Code, Argument1, Argument2};
  return Zvm_RingBuffer_Write(Queue, &Message, sizeof Message);
}

// Each output may be null if that part is not wanted; on an empty queue none is changed.
int32_t Zvm_MessageQueue_Peek(const Zvm_MessageQueue* Queue, uint16_t* Code, uint16_t* Argument1,
                              uint32_t* Argument2) {
  Zvm_Message Message;
  if (!Zvm_RingBuffer_Peek(Queue, &Message, sizeof Message)) return 0;
  if (Code) *Code = Message.Code;
  if (Argument1) *Argument1 = Message.Argument1;
  if (Argument2) *Argument2 = Message.Argument2;
  return 1;
}

// The peek has shown that a message is there and only the reader removes any, so the skip finds it
// still in place.
int32_t Zvm_MessageQueue_Get(Zvm_MessageQueue* Queue, uint16_t* Code, uint16_t* Argument1, uint32_t* Argument2) {
  if (!Zvm_MessageQueue_Peek(Queue, Code, Argument1, Argument2)) return 0;
  return Zvm_RingBuffer_Skip(Queue, sizeof(Zvm_Message));
}
