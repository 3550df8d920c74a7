/*
 * Exercises the kernel's ring buffer, message queue, record queue and event through their C-style
 * calls. The queues live in storage the caller provides, so the tests size their blocks as header
 * plus data and then check counts to the exact byte or word. The message queue runs on a block
 * made by the ring buffer's create call and therefore inherits its limit of one byte that stays
 * free. The record queue counts in 4-byte words instead and keeps a word back for its end. Each
 * test builds its own objects, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/wait_objects.h"

namespace {

// A block that gives a ring buffer exactly Capacity data bytes.
template <uint32_t Capacity>
struct RingBlock {
  // The alignment matters: Create rounds the start up to a multiple of 4, and bytes lost to
  // rounding would lower the capacity below the template argument.
  alignas(4) uint8_t Bytes[ZVM_RING_BUFFER_HEAD + Capacity];
  Zvm_RingBuffer* Create() { return Zvm_RingBuffer_Create(Bytes, sizeof Bytes); }
};

// One byte stays unused so that a full buffer can be told from an empty one; 8 data bytes
// therefore hold 7.
TEST(RingBuffer, HoldsCapacityMinusOneAndWraps) {
  RingBlock<8> Block;
  Zvm_RingBuffer* Ring = Block.Create();
  ASSERT_NE(Ring, nullptr);
  EXPECT_EQ(Ring->Capacity, 8u);
  const uint8_t Seven[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(Zvm_RingBuffer_Write(Ring, Seven, 7), 1);
  const uint8_t One = 8;
  // With 7 bytes stored the eighth is refused, and the count on the next line shows that nothing
  // changed.
  EXPECT_EQ(Zvm_RingBuffer_Write(Ring, &One, 1), 0);
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(Ring), 7u);
  uint8_t Out[8];
  EXPECT_EQ(Zvm_RingBuffer_Read(Ring, Out, 3), 1);
  EXPECT_EQ(Out[0], 1);
  EXPECT_EQ(Out[2], 3);
  const uint8_t Three[] = {8, 9, 10};
  EXPECT_EQ(Zvm_RingBuffer_Write(Ring, Three, 3), 1);
  // The write index was 7 and 3 bytes follow: (7 + 3) mod 8 = 2.
  EXPECT_EQ(Ring->WriteIndex, 2u);  // wrapped
  EXPECT_EQ(Zvm_RingBuffer_GetFree(Ring), 0u);
  // The read crosses the end of the storage: five bytes come from indexes 3 to 7 and two from 0
  // and 1. Peek leaves them in place, as the used count below confirms.
  EXPECT_EQ(Zvm_RingBuffer_Peek(Ring, Out, 7), 1);
  const uint8_t Expected[] = {4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(std::memcmp(Out, Expected, 7), 0);
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(Ring), 7u);
  // Skip wraps as Read does: 3 + 6 = 9 becomes index 1, where the last byte, 10, is stored.
  EXPECT_EQ(Zvm_RingBuffer_Skip(Ring, 6), 1);
  EXPECT_EQ(Zvm_RingBuffer_Read(Ring, Out, 1), 1);
  EXPECT_EQ(Out[0], 10);
}

// A request that cannot be met in full moves nothing, so a caller never has to handle part of a
// transfer.
TEST(RingBuffer, AllOrNothing) {
  RingBlock<8> Block;
  Zvm_RingBuffer* Ring = Block.Create();
  const uint8_t Four[] = {1, 2, 3, 4};
  Zvm_RingBuffer_Write(Ring, Four, 4);
  uint8_t Out[5] = {};
  EXPECT_EQ(Zvm_RingBuffer_Read(Ring, Out, 5), 0);
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(Ring), 4u);
  EXPECT_EQ(Zvm_RingBuffer_Skip(Ring, 5), 0);
  // Four bytes are used and one stays unused, so 3 are free and a write of 4 fails.
  EXPECT_EQ(Zvm_RingBuffer_Write(Ring, Four, 4), 0);
  // A write of no bytes counts as a success, even straight after a refusal.
  EXPECT_EQ(Zvm_RingBuffer_Write(Ring, Four, 0), 1);
  Zvm_RingBuffer_Reset(Ring);
  EXPECT_EQ(Zvm_RingBuffer_GetUsed(Ring), 0u);
  Zvm_RingBuffer_Reset(nullptr);
}

TEST(RingBuffer, CreateAlignsTheStartAndRefusesTinyBlocks) {
  alignas(4) uint8_t Bytes[40];
  // The start moves from offset 1 to 4, which costs 3 of the 39 bytes; the 12-byte header leaves
  // 36 - 12 = 24 for data.
  Zvm_RingBuffer* Ring = Zvm_RingBuffer_Create(Bytes + 1, 39);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(Ring), Bytes + 4);
  EXPECT_EQ(Ring->Capacity, 40u - 4 - 12);
  // Twelve bytes hold the header and no data, so no buffer is made.
  EXPECT_EQ(Zvm_RingBuffer_Create(Bytes, 12), nullptr);
  EXPECT_EQ(Zvm_RingBuffer_Create(nullptr, 40), nullptr);
}

TEST(MessageQueue, CapacityInWholeMessages) {
  constexpr uint32_t N = 4;
  // A message takes 8 bytes. Of these 32 one stays unused, and the remaining 31 hold three whole
  // messages.
  RingBlock<8 * N> Exact;
  Zvm_MessageQueue* Queue = Exact.Create();
  uint32_t Posted = 0;
  while (Zvm_MessageQueue_Post(Queue, static_cast<uint16_t>(Posted), 0, 0)) ++Posted;
  EXPECT_EQ(Posted, N - 1);

  // One byte more gives 32 usable bytes and so room for the fourth message.
  RingBlock<8 * N + 1> OneMore;
  Queue = OneMore.Create();
  Posted = 0;
  while (Zvm_MessageQueue_Post(Queue, static_cast<uint16_t>(Posted), 7, 0xDEADBEEF)) ++Posted;
  EXPECT_EQ(Posted, N);
  EXPECT_EQ(Zvm_MessageQueue_GetCount(Queue), N);
  EXPECT_EQ(Zvm_MessageQueue_GetFree(Queue), 0u);
  // The starting values differ from those posted, so a Peek that returned 1 without storing
  // anything would be noticed.
  uint16_t Code = 99, First = 0;
  uint32_t Second = 0;
  EXPECT_EQ(Zvm_MessageQueue_Peek(Queue, &Code, &First, &Second), 1);
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(Zvm_MessageQueue_GetCount(Queue), N);
  for (uint16_t i = 0; i < N; ++i) {
    EXPECT_EQ(Zvm_MessageQueue_Get(Queue, &Code, &First, &Second), 1);
    EXPECT_EQ(Code, i);
    EXPECT_EQ(First, 7);
    EXPECT_EQ(Second, 0xDEADBEEFu);
  }
  EXPECT_EQ(Zvm_MessageQueue_Get(Queue, &Code, &First, &Second), 0);
}

// The payload is written first at the write pointer, and Commit then makes it a record. The
// pointer has to be fetched again after a Commit, since the next record begins further on.
TEST(RecordQueue, RecordsUseWholeWordsAndDropMovesTheRestForward) {
  alignas(4) uint8_t Block[8 + 4 * 16];
  Zvm_RecordQueue* Queue = Zvm_RecordQueue_Create(Block, sizeof Block);
  ASSERT_EQ(Queue->Capacity, 16u);
  // Two words are set aside, one for the record's length and one for the closing word, which
  // leaves 64 - 8 = 56 payload bytes.
  EXPECT_EQ(Zvm_RecordQueue_GetFree(Queue), 16u * 4 - 8);

  std::memcpy(Zvm_RecordQueue_GetWritePointer(Queue), "hello", 5);
  Zvm_RecordQueue_Commit(Queue, 5);
  EXPECT_EQ(Queue->Used, 3u);  // the length word and two payload words
  std::memcpy(Zvm_RecordQueue_GetWritePointer(Queue), "12345678", 8);
  Zvm_RecordQueue_Commit(Queue, 8);
  // Eight bytes fill two words exactly, so this record adds 1 + 2 to the 3 words in use.
  EXPECT_EQ(Queue->Used, 6u);

  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(Queue), 5u);
  EXPECT_EQ(std::memcmp(Zvm_RecordQueue_GetFirst(Queue), "hello", 5), 0);
  // The first record's 3 words go and the second takes its place, so a pointer from an earlier
  // GetFirst no longer refers to the same record.
  Zvm_RecordQueue_DropFirst(Queue);
  EXPECT_EQ(Queue->Used, 3u);
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(Queue), 8u);
  EXPECT_EQ(std::memcmp(Zvm_RecordQueue_GetFirst(Queue), "12345678", 8), 0);
  Zvm_RecordQueue_DropFirst(Queue);
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(Queue), 0u);
  EXPECT_EQ(Queue->Used, 0u);
}

TEST(RecordQueue, FreeCountNeverGoesNegativeAndAnOverrunIsRefused) {
  alignas(4) uint8_t Block[8 + 4 * 6];
  Zvm_RecordQueue* Queue = Zvm_RecordQueue_Create(Block, sizeof Block);
  ASSERT_EQ(Queue->Capacity, 6u);
  EXPECT_EQ(Zvm_RecordQueue_GetFree(Queue), 16u);
  // Seventeen bytes need 5 payload words, a length word and the closing word, 7 in all against a
  // capacity of 6.
  Zvm_RecordQueue_Commit(Queue, 17);  // does not fit: refused, queue intact
  EXPECT_EQ(Queue->Used, 0u);
  Zvm_RecordQueue_Commit(Queue, 12);  // 4 words
  EXPECT_EQ(Queue->Used, 4u);
  EXPECT_EQ(Zvm_RecordQueue_GetFree(Queue), 0u);
  Zvm_RecordQueue_Commit(Queue, 0);  // an empty record needs one word and the closing word
  EXPECT_EQ(Queue->Used, 5u);
  EXPECT_EQ(Zvm_RecordQueue_GetFree(Queue), 0u);  // one word left: no room, not a huge number
  // One byte needs a length word and a payload word besides the closing word, but a single word is
  // left.
  Zvm_RecordQueue_Commit(Queue, 1);
  EXPECT_EQ(Queue->Used, 5u);
  Zvm_RecordQueue_Reset(Queue);
  EXPECT_EQ(Queue->Used, 0u);
  // The first record had length 12 before the reset; 0 shows that the old length is not read any
  // more.
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(Queue), 0u);
}

TEST(RecordQueue, NullQueueReadsAsEmpty) {
  EXPECT_EQ(Zvm_RecordQueue_GetFree(nullptr), 0u);
  EXPECT_EQ(Zvm_RecordQueue_GetFirstLength(nullptr), 0u);
  EXPECT_EQ(Zvm_RecordQueue_GetFirst(nullptr), nullptr);
  // These two return nothing, so the check is that they come back from a null queue at all.
  Zvm_RecordQueue_Commit(nullptr, 4);
  Zvm_RecordQueue_DropFirst(nullptr);
}

TEST(Event, SetClearAndNull) {
  // Starts from a value other than 0 or 1, so that Init has to clear it.
  Zvm_Event Flag = 5;
  Zvm_Event_Init(&Flag);
  EXPECT_EQ(Zvm_Event_IsSet(&Flag), 0);
  Zvm_Event_Set(&Flag);
  EXPECT_EQ(Zvm_Event_IsSet(&Flag), 1);
  Zvm_Event_Clear(&Flag);
  EXPECT_EQ(Zvm_Event_IsSet(&Flag), 0);
  EXPECT_EQ(Zvm_Event_IsSet(nullptr), 0);
  Zvm_Event_Set(nullptr);
  Zvm_Event_Clear(nullptr);
}

}  // namespace
