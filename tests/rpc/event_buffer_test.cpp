#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rpc/cobs.h"
#include "rpc/event_buffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Ring {
  alignas(4) uint8_t Area[ZVM_EVENT_BUFFER_AREA_SIZE];
  EventBuffer* Buffer = nullptr;
  Ring() { EXPECT_EQ(Zvm_EventBuffer_Init(Area, sizeof Area, &Buffer), 0); }

  uint32_t Free() {
    uint32_t Value = 0;
    EXPECT_EQ(Zvm_EventBuffer_GetFree(Buffer, &Value), 0);
    return Value;
  }
  uint32_t Used() { return Buffer->Capacity - 1 - Free(); }

  void Write(const Bytes& Data) {
    ASSERT_EQ(Zvm_EventBuffer_Write(Buffer, Data.data(), static_cast<uint32_t>(Data.size())), 0);
  }
  void WriteCobs(const Bytes& Data) {
    ASSERT_EQ(Zvm_EventBuffer_WriteCobsData(Buffer, Data.data(), static_cast<uint32_t>(Data.size())), 0);
  }

  struct Answer {
    uint16_t Position;
    Bytes Data;
  };
  Answer Read(uint16_t Position, uint32_t Maximum = 64) {
    std::vector<uint8_t> Destination(Maximum + 1, 0xEE);
    uint16_t OutPosition = 0xDEAD;
    uint32_t OutLength = 0xDEAD;
    EXPECT_EQ(Zvm_EventBuffer_Read(Buffer, Position, Destination.data(), Maximum, &OutPosition, &OutLength), 0);
    EXPECT_LE(OutLength, Maximum);
    EXPECT_EQ(Destination[Maximum], 0xEE) << "wrote past the maximum";
    return {OutPosition, Bytes(Destination.begin(), Destination.begin() + OutLength)};
  }
};

Bytes Sequence(size_t Count, uint8_t First = 1) {
  Bytes Out(Count);
  for (size_t i = 0; i < Count; ++i) Out[i] = static_cast<uint8_t>(First + i);
  return Out;
}

TEST(EventBuffer, LayoutAndLimits) {
  Ring R;
  EXPECT_EQ(R.Buffer, reinterpret_cast<EventBuffer*>(R.Area));
  EXPECT_EQ(R.Buffer->Capacity, 512u);
  EXPECT_EQ(R.Free(), 511u);
  EXPECT_EQ(R.Buffer->Fresh, 1);

  Bytes Big(600, 7);
  EXPECT_EQ(Zvm_EventBuffer_Write(R.Buffer, Big.data(), 600), ZVM_ERROR_ARGUMENT);
  EXPECT_EQ(Zvm_EventBuffer_Write(R.Buffer, Big.data(), 512), ZVM_ERROR_ARGUMENT);
  EXPECT_EQ(Zvm_EventBuffer_WriteCobsData(R.Buffer, Big.data(), 512), ZVM_ERROR_ARGUMENT);
  EXPECT_EQ(R.Free(), 511u);
  R.Write(Bytes(511, 7));
  EXPECT_EQ(R.Free(), 0u);
  EXPECT_EQ(R.Buffer->Position, 0);

  EventBuffer* Handle = nullptr;
  alignas(4) uint8_t Small[17];
  EXPECT_EQ(Zvm_EventBuffer_Init(Small, 17, &Handle), ZVM_ERROR_ARGUMENT);
  EXPECT_EQ(Zvm_EventBuffer_Init(R.Area + 1, 100, &Handle), ZVM_ERROR_ARGUMENT);
  EXPECT_EQ(Zvm_EventBuffer_Init(nullptr, 100, &Handle), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Init(R.Area, 100, nullptr), ZVM_ERROR_NULL);
  uint32_t Value;
  uint16_t Position;
  EXPECT_EQ(Zvm_EventBuffer_Reset(nullptr), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_GetFree(nullptr, &Value), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Drop(nullptr, 0), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_DropAll(nullptr), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_DropToNextCobsFrame(nullptr), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Write(nullptr, Big.data(), 1), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_WriteCobsData(nullptr, Big.data(), 1), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Write(R.Buffer, nullptr, 1), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Read(nullptr, 0, Big.data(), 1, &Position, &Value), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Read(R.Buffer, 0, nullptr, 1, &Position, &Value), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_EventBuffer_Read(R.Buffer, 0, Big.data(), 1, nullptr, &Value), ZVM_ERROR_NULL);
  EXPECT_EQ(R.Buffer->Fresh, 1);
}

TEST(EventBuffer, PlainWriteDropsTheOldestBytesAndCountsThem) {
  Ring R;
  R.Write(Sequence(500));
  R.Write(Sequence(20, 101));  // 9 bytes short
  EXPECT_EQ(R.Buffer->Position, 9);
  EXPECT_EQ(R.Buffer->Fresh, 0);
  EXPECT_EQ(R.Used(), 511u);
  Ring::Answer A = R.Read(9, 600);
  EXPECT_EQ(A.Position, 9);
  Bytes First = Sequence(500);
  Bytes Expected(First.begin() + 9, First.end());
  Bytes Tail = Sequence(20, 101);
  Expected.insert(Expected.end(), Tail.begin(), Tail.end());
  EXPECT_EQ(A.Data, Expected);
}

TEST(EventBuffer, DropOperations) {
  Ring R;
  R.Write({5, 6, 0, 7});
  EXPECT_EQ(Zvm_EventBuffer_Drop(R.Buffer, 5), ZVM_ERROR_ARGUMENT);
  EXPECT_EQ(Zvm_EventBuffer_Drop(R.Buffer, 0), 0);
  EXPECT_EQ(R.Buffer->Fresh, 1);
  // Up to the 0x00 two bytes in; then the 0x00 is the oldest and stays.
  EXPECT_EQ(Zvm_EventBuffer_DropToNextCobsFrame(R.Buffer), 0);
  EXPECT_EQ(R.Buffer->Position, 2);
  EXPECT_EQ(R.Buffer->Fresh, 0);
  EXPECT_EQ(Zvm_EventBuffer_DropToNextCobsFrame(R.Buffer), 0);
  EXPECT_EQ(R.Buffer->Position, 2);
  // Without a 0x00 everything goes; the emptied ring starts again at 0.
  EXPECT_EQ(Zvm_EventBuffer_Drop(R.Buffer, 1), 0);
  EXPECT_EQ(Zvm_EventBuffer_DropToNextCobsFrame(R.Buffer), 0);
  EXPECT_EQ(R.Buffer->Position, 4);
  EXPECT_EQ(R.Used(), 0u);
  EXPECT_EQ(R.Buffer->ReadIndex, 0u);
  EXPECT_EQ(R.Buffer->WriteIndex, 0u);
  EXPECT_EQ(Zvm_EventBuffer_DropToNextCobsFrame(R.Buffer), 0);
  R.Write({1, 2, 3});
  EXPECT_EQ(Zvm_EventBuffer_DropAll(R.Buffer), 0);
  EXPECT_EQ(R.Buffer->Position, 7);
  EXPECT_EQ(Zvm_EventBuffer_Reset(R.Buffer), 0);
  EXPECT_EQ(R.Buffer->Position, 0);
  EXPECT_EQ(R.Buffer->Fresh, 1);
}

// Frames 00 A 00 and 00 B 00 held and the ring filled up behind them: a
// chunk that needs two more bytes drops 00 A (the 0x00 that closed A is then
// the oldest byte); one that needs three drops the whole first frame.
TEST(EventBuffer, CobsWriteDropsWholeFrames) {
  for (uint32_t Missing : {2u, 3u}) {
    Ring R;
    R.Write({0x00, 0xA1, 0x00, 0x00, 0xB1, 0x00});
    R.Write(Bytes(505, 0x33));
    ASSERT_EQ(R.Free(), 0u);
    R.WriteCobs(Bytes(Missing, 0x44));
    EXPECT_EQ(R.Buffer->Position, Missing) << Missing;
    Ring::Answer A = R.Read(Missing, 4);
    EXPECT_EQ(A.Data, Missing == 2 ? (Bytes{0x00, 0x00, 0xB1, 0x00}) : (Bytes{0x00, 0xB1, 0x00, 0x33}));
  }
  // A cut inside a frame's body drops up to the delimiter behind it.
  Ring R;
  R.Write({0x00, 0x04, 0x11, 0x22, 0x33, 0x00, 0x00, 0x02, 0x44, 0x00});
  R.Write(Bytes(501, 0x55));
  R.WriteCobs({0x66, 0x66});
  EXPECT_EQ(R.Buffer->Position, 5);
  EXPECT_EQ(R.Read(5, 3).Data, (Bytes{0x00, 0x00, 0x02}));
}

// Event frames written chunk by chunk through a COBS encoder, as the RPC
// queues them, far more than the ring holds: whatever is left decodes into
// whole frames only, the newest ones, in order.
TEST(EventBuffer, RingOfEventFramesHoldsOnlyWholeFrames) {
  Ring R;
  CobsState Encoder;
  ASSERT_EQ(Cobs_Init(&Encoder), 0);
  auto Chunk = [](const uint8_t* Data, uint32_t Length, void* Context) -> Zvm_Error {
    return Zvm_EventBuffer_WriteCobsData(static_cast<EventBuffer*>(Context), Data, Length);
  };
  std::mt19937 Random(105);
  std::vector<Bytes> Written;
  for (int Event = 0; Event < 400; ++Event) {
    Bytes Payload(1 + Random() % 130);
    for (uint8_t& Byte : Payload) Byte = (Random() % 5 == 0) ? 0 : static_cast<uint8_t>(Random());
    Payload[0] = static_cast<uint8_t>(Event);
    Written.push_back(Payload);
    ASSERT_EQ(Cobs_EncodeStream(&Encoder, nullptr, 0, Chunk, R.Buffer), 0);
    ASSERT_GE(Cobs_EncodeStream(&Encoder, Payload.data(), static_cast<uint32_t>(Payload.size()), Chunk, R.Buffer),
              0);
    ASSERT_EQ(Cobs_EncodeStream(&Encoder, nullptr, 0, Chunk, R.Buffer), 0);

    // Read the whole ring without acknowledging anything and decode it.
    Ring::Answer A = R.Read(R.Buffer->Position, 600);
    ASSERT_EQ(A.Data.size(), R.Used());
    ASSERT_EQ(A.Data.empty() ? 0 : A.Data[0], 0x00) << "the ring must start at a delimiter";
    CobsState Decoder;
    ASSERT_EQ(Cobs_Init(&Decoder), 0);
    std::pair<std::vector<Bytes>, Bytes> Decoded;
    auto Collect = [](const uint8_t* Data, uint32_t Length, void* Context) -> Zvm_Error {
      auto* Out = static_cast<std::pair<std::vector<Bytes>, Bytes>*>(Context);
      if (Data == nullptr) {
        if (!Out->second.empty()) Out->first.push_back(Out->second);
        Out->second.clear();
      } else {
        Out->second.insert(Out->second.end(), Data, Data + Length);
      }
      return 0;
    };
    ASSERT_EQ(Cobs_DecodeStream(&Decoder, A.Data.data(), static_cast<uint32_t>(A.Data.size()), Collect, &Decoded),
              0);
    ASSERT_TRUE(Decoded.second.empty());
    ASSERT_FALSE(Decoded.first.empty());
    std::vector<Bytes> Newest(Written.end() - static_cast<long>(Decoded.first.size()), Written.end());
    ASSERT_EQ(Decoded.first, Newest) << "after event " << Event;
  }
}

// A reader that starts at 0 and goes on from the position and length of each
// answer receives every byte once, in order, while the positions wrap past
// 65535.
TEST(EventBuffer, ReaderFollowsTheStreamByPosition) {
  Ring R;
  std::mt19937 Random(4711);
  Bytes Sent;
  Bytes Received;
  uint16_t Position = 0;
  uint8_t Next = 0;
  while (Sent.size() < 150000) {
    Bytes Data(Random() % 200);
    if (Data.size() > R.Free()) Data.resize(R.Free());
    for (uint8_t& Byte : Data) Byte = Next++;
    R.Write(Data);
    Sent.insert(Sent.end(), Data.begin(), Data.end());
    Ring::Answer A = R.Read(Position, 1 + Random() % 300);
    ASSERT_EQ(A.Position, static_cast<uint16_t>(Received.size()));
    Received.insert(Received.end(), A.Data.begin(), A.Data.end());
    Position = static_cast<uint16_t>(A.Position + A.Data.size());
  }
  // The last answer is acknowledged by one more read.
  Ring::Answer A = R.Read(Position, 600);
  Received.insert(Received.end(), A.Data.begin(), A.Data.end());
  EXPECT_EQ(Received, Sent);
}

TEST(EventBuffer, ReadsByPosition) {
  // A fresh buffer read from 0: the reader takes it over.
  Ring R;
  R.Write(Sequence(10));
  Ring::Answer A = R.Read(0);
  EXPECT_EQ(A.Position, 0);
  EXPECT_EQ(A.Data, Sequence(10));
  EXPECT_EQ(R.Buffer->Fresh, 0);
  // Reading again from 0 gives the same bytes: reading removes nothing.
  EXPECT_EQ(R.Read(0).Data, Sequence(10));
  // Acknowledging all ten.
  A = R.Read(10);
  EXPECT_EQ(A.Position, 10);
  EXPECT_TRUE(A.Data.empty());
  EXPECT_EQ(R.Used(), 0u);

  // Acknowledging a part; the answer starts behind it.
  R.Write(Sequence(20, 11));
  A = R.Read(14, 5);
  EXPECT_EQ(A.Position, 14);
  EXPECT_EQ(A.Data, Sequence(5, 15));

  // Ahead of the held bytes (less than 0xC000): everything is dropped.
  A = R.Read(14 + 0xBFFF);
  EXPECT_EQ(A.Position, 30);
  EXPECT_TRUE(A.Data.empty());
  EXPECT_EQ(R.Used(), 0u);

  // Behind the oldest byte (0xC000 or more ahead): nothing is dropped, the
  // oldest bytes come back with the buffer's own position.
  R.Write(Sequence(8, 31));
  for (uint16_t Behind : {static_cast<uint16_t>(30 + 0xC000), static_cast<uint16_t>(29), static_cast<uint16_t>(0)}) {
    A = R.Read(Behind);
    EXPECT_EQ(A.Position, 30) << Behind;
    EXPECT_EQ(A.Data, Sequence(8, 31)) << Behind;
  }
  EXPECT_EQ(R.Buffer->Position, 30);
}

// After a restart the buffer is fresh: a reader with a position from before
// is told 0 and gets nothing until it reads from 0.
TEST(EventBuffer, ReaderAfterARestart) {
  Ring R;
  R.Write(Sequence(10));
  Ring::Answer A = R.Read(5);
  EXPECT_EQ(A.Position, 0);
  EXPECT_TRUE(A.Data.empty());
  EXPECT_EQ(R.Buffer->Fresh, 1);
  EXPECT_EQ(R.Used(), 10u);
  A = R.Read(0);
  EXPECT_EQ(A.Data, Sequence(10));

  // The same after a reset of a running buffer.
  EXPECT_EQ(R.Read(10).Position, 10);
  ASSERT_EQ(Zvm_EventBuffer_Reset(R.Buffer), 0);
  R.Write(Sequence(3, 50));
  A = R.Read(10);
  EXPECT_EQ(A.Position, 0);
  EXPECT_TRUE(A.Data.empty());
  A = R.Read(0);
  EXPECT_EQ(A.Position, 0);
  EXPECT_EQ(A.Data, Sequence(3, 50));

  // A buffer that has dropped bytes before any reader came is no longer
  // fresh: a reader from 0 lies behind it and gets the oldest bytes.
  ASSERT_EQ(Zvm_EventBuffer_Reset(R.Buffer), 0);
  R.Write(Bytes(500, 1));
  R.Write(Sequence(40, 2));
  A = R.Read(0, 600);
  EXPECT_EQ(A.Position, 29);
  EXPECT_EQ(A.Data.size(), 511u);
}

}  // namespace
