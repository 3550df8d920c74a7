#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rpc/cobs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Everything a coder handed to its callback: each call as one entry, a frame
// end (no bytes, length 0) as an entry with End set.
struct Call {
  Bytes Data;
  bool End = false;
  bool operator==(const Call&) const = default;
};

struct Sink {
  std::vector<Call> Calls;
  // Result of each further call; the calls beyond the list return Default.
  std::vector<Zvm_Error> Results;
  Zvm_Error Default = 0;
  uint32_t LongestCall = 0;

  static Zvm_Error Take(const uint8_t* Data, uint32_t Length, void* Context) {
    Sink* Self = static_cast<Sink*>(Context);
    Call Entry;
    if (Data == nullptr && Length == 0) {
      Entry.End = true;
    } else {
      Entry.Data.assign(Data, Data + Length);
    }
    Self->LongestCall = std::max(Self->LongestCall, Length);
    size_t Index = Self->Calls.size();
    Self->Calls.push_back(Entry);
    return Index < Self->Results.size() ? Self->Results[Index] : Self->Default;
  }

  Bytes Joined() const {
    Bytes Out;
    for (const Call& Entry : Calls) Out.insert(Out.end(), Entry.Data.begin(), Entry.Data.end());
    return Out;
  }
};

// The calls' bytes joined as they come, for the loops that compare only the
// wire: an entry of its own for each call cost most of their time under the
// sanitizers.
struct JoinedSink {
  Bytes Wire;
  uint32_t LongestCall = 0;

  static Zvm_Error Take(const uint8_t* Data, uint32_t Length, void* Context) {
    JoinedSink* Self = static_cast<JoinedSink*>(Context);
    if (Data != nullptr) Self->Wire.insert(Self->Wire.end(), Data, Data + Length);
    Self->LongestCall = std::max(Self->LongestCall, Length);
    return 0;
  }
};

Call D(Bytes Data) { return {std::move(Data), false}; }
Call End() { return {{}, true}; }

Bytes Repeat(uint8_t Byte, size_t Count) { return Bytes(Count, Byte); }

Bytes Concat(std::initializer_list<Bytes> Parts) {
  Bytes Out;
  for (const Bytes& Part : Parts) Out.insert(Out.end(), Part.begin(), Part.end());
  return Out;
}

CobsState Fresh() {
  CobsState State;
  EXPECT_EQ(Cobs_Init(&State), 0);
  return State;
}

Bytes EncodeFrame(const Bytes& Data) {
  CobsState State = Fresh();
  Sink Out;
  // An empty vector may have no data pointer, which would end the frame.
  if (!Data.empty()) {
    EXPECT_GE(Cobs_EncodeStream(&State, Data.data(), static_cast<uint32_t>(Data.size()), Sink::Take, &Out), 0);
  }
  EXPECT_EQ(Cobs_EncodeStream(&State, nullptr, 0, Sink::Take, &Out), 0);
  return Out.Joined();
}

std::vector<Call> DecodeByteByByte(const Bytes& Wire, CobsState* State = nullptr) {
  CobsState Own = Fresh();
  if (State == nullptr) State = &Own;
  Sink Out;
  for (uint8_t Byte : Wire) EXPECT_GE(Cobs_DecodeStream(State, &Byte, 1, Sink::Take, &Out), 0);
  return Out.Calls;
}

TEST(Cobs, EncoderVectors) {
  Bytes Digits254;
  for (int i = 0; i < 255; ++i) Digits254.push_back(static_cast<uint8_t>(1 + i % 200));
  Bytes Digits253(Digits254.begin(), Digits254.begin() + 253);
  Bytes Digits255 = Digits254;
  Digits254.pop_back();
  struct Case {
    std::string Name;
    Bytes Input;
    Bytes Expected;
  } Cases[] = {
      {"zero inside", {0x11, 0x00, 0x22}, {0x02, 0x11, 0x02, 0x22, 0x00}},
      {"lone zero", {0x00}, {0x01, 0x01, 0x00}},
      {"two zeros", {0x00, 0x00}, {0x01, 0x01, 0x01, 0x00}},
      {"trailing zero", {0x11, 0x00}, {0x02, 0x11, 0x01, 0x00}},
      {"nothing", {}, {0x00}},
      {"253 data bytes", Digits253, Concat({{0xFE}, Digits253, {0x00}})},
      {"254 data bytes: no further block", Digits254, Concat({{0xFF}, Digits254, {0x00}})},
      {"255 data bytes", Digits255, Concat({{0xFF}, Digits254, {0x02, Digits255.back(), 0x00}})},
      {"254 data bytes then zero", Concat({Digits254, {0x00}}), Concat({{0xFF}, Digits254, {0x01, 0x01, 0x00}})},
  };
  for (const Case& C : Cases) EXPECT_EQ(EncodeFrame(C.Input), C.Expected) << C.Name;
}

TEST(Cobs, EncoderEmitsEachBlockWhenItIsComplete) {
  CobsState State = Fresh();
  Sink Out;
  const uint8_t Data[] = {0x11, 0x00, 0x22};
  EXPECT_EQ(Cobs_EncodeStream(&State, Data, 3, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x02, 0x11})}));
  EXPECT_EQ(State.Mode, COBS_MODE_ENCODING);
  EXPECT_EQ(Cobs_EncodeStream(&State, nullptr, 0, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x02, 0x11}), D({0x02, 0x22}), D({0x00})}));
  EXPECT_EQ(State.Mode, COBS_MODE_IDLE);
  // An end of frame with no data in between gives just the delimiter.
  Out.Calls.clear();
  EXPECT_EQ(Cobs_EncodeStream(&State, nullptr, 0, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x00})}));
}

TEST(Cobs, EncoderReturnsTheLastOutputResult) {
  CobsState State = Fresh();
  Sink Out;
  Out.Results = {5, 7};
  const uint8_t Data[] = {0x00, 0x00, 0x33};
  EXPECT_EQ(Cobs_EncodeStream(&State, Data, 3, Sink::Take, &Out), 7);
  // Data that completes no block makes no call and gives 0.
  EXPECT_EQ(Cobs_EncodeStream(&State, Data + 2, 1, Sink::Take, &Out), 0);
  // Bytes with length 0 only enter encoding mode.
  CobsState Other = Fresh();
  EXPECT_EQ(Cobs_EncodeStream(&Other, Data, 0, Sink::Take, &Out), 0);
  EXPECT_EQ(Other.Mode, COBS_MODE_ENCODING);
}

TEST(Cobs, DecoderVectorsByteByByte) {
  Bytes Data254 = Repeat(0x5A, 254);
  struct Case {
    std::string Name;
    Bytes Wire;
    std::vector<Call> Expected;
  } Cases[] = {
      {"zero inside", {0x02, 0x11, 0x02, 0x22, 0x00}, {D({0x11}), D({0x00, 0x22}), End()}},
      {"lone zero", {0x01, 0x01, 0x00}, {D({0x00}), End()}},
      {"empty frame", {0x00}, {End()}},
      {"delimiters around a frame", {0x00, 0x02, 0x11, 0x00}, {End(), D({0x11}), End()}},
      {"full block then another: no zero between", Concat({{0xFF}, Data254, {0x02, 0x33, 0x00}}),
       {D(Data254), D({0x33}), End()}},
      {"partial block at frame end dropped", {0x02, 0x11, 0x05, 0x22, 0x33, 0x00}, {D({0x11}), End()}},
      {"decoder resynchronises on the next frame", {0x05, 0x22, 0x00, 0x02, 0x44, 0x00},
       {End(), D({0x44}), End()}},
  };
  for (const Case& C : Cases) EXPECT_EQ(DecodeByteByByte(C.Wire), C.Expected) << C.Name;
}

TEST(Cobs, DecoderReturnsTheLastCallbackResult) {
  CobsState State = Fresh();
  Sink Out;
  Out.Results = {9, 4};
  const uint8_t Wire[] = {0x02, 0x11, 0x00, 0x02};
  // The data call gives 9; the frame end's 4 counts as 0; the open block
  // makes no call.
  EXPECT_EQ(Cobs_DecodeStream(&State, Wire, 2, Sink::Take, &Out), 9);
  EXPECT_EQ(Cobs_DecodeStream(&State, Wire + 2, 2, Sink::Take, &Out), 0);
  EXPECT_EQ(Cobs_DecodeStream(&State, nullptr, 0, Sink::Take, &Out), 0);
}

// Frames of random data of many shapes, encoded in chunks of every size and
// decoded one byte at a time, as the RPC drains its receive queue.
TEST(Cobs, RandomRoundTripInChunksOfEverySize) {
  std::mt19937 Random(0xC0B5);
  std::vector<Bytes> Payloads;
  for (size_t Length : {1u, 2u, 253u, 254u, 255u, 256u, 508u, 509u, 600u}) {
    for (int Shape = 0; Shape < 3; ++Shape) {
      Bytes Data(Length);
      for (uint8_t& Byte : Data) {
        uint32_t Draw = Random();
        // Shape 0: any byte; 1: half zeros; 2: long runs without zeros.
        if (Shape == 0) Byte = static_cast<uint8_t>(Draw);
        if (Shape == 1) Byte = (Draw & 1) ? 0 : static_cast<uint8_t>(Draw >> 8);
        if (Shape == 2) Byte = (Draw % 400 == 0) ? 0 : static_cast<uint8_t>(1 + (Draw >> 8) % 255);
      }
      Payloads.push_back(Data);
    }
  }
  Payloads.push_back(Repeat(0x00, 300));
  Payloads.push_back(Repeat(0xFF, 508));

  for (const Bytes& Payload : Payloads) {
    // Two frames back to back, each behind a leading delimiter as the RPC
    // sends them: the wire that every chunk size must give, decoded one byte
    // at a time into the two payloads again.
    const Bytes Expected = Concat({{0x00}, EncodeFrame(Payload), {0x00}, EncodeFrame(Payload)});
    // Only the delimiters are zero.
    ASSERT_EQ(std::count(Expected.begin(), Expected.end(), 0), 4) << Payload.size();
    std::vector<Bytes> Frames;
    Bytes Current;
    for (const Call& Entry : DecodeByteByByte(Expected)) {
      if (!Entry.End) {
        Current.insert(Current.end(), Entry.Data.begin(), Entry.Data.end());
      } else if (!Current.empty()) {
        Frames.push_back(Current);
        Current.clear();
      }
    }
    ASSERT_EQ(Frames, (std::vector<Bytes>{Payload, Payload})) << Payload.size();

    for (size_t Chunk = 1; Chunk <= Payload.size(); ++Chunk) {
      CobsState Encoder = Fresh();
      JoinedSink Out;
      Out.Wire.reserve(Expected.size());
      for (int Frame = 0; Frame < 2; ++Frame) {
        ASSERT_EQ(Cobs_EncodeStream(&Encoder, nullptr, 0, JoinedSink::Take, &Out), 0);
        for (size_t At = 0; At < Payload.size(); At += Chunk) {
          uint32_t Count = static_cast<uint32_t>(std::min(Chunk, Payload.size() - At));
          ASSERT_GE(Cobs_EncodeStream(&Encoder, Payload.data() + At, Count, JoinedSink::Take, &Out), 0);
        }
        ASSERT_EQ(Cobs_EncodeStream(&Encoder, nullptr, 0, JoinedSink::Take, &Out), 0);
      }
      ASSERT_LE(Out.LongestCall, 255u);
      ASSERT_EQ(Out.Wire, Expected) << "chunk " << Chunk << " of " << Payload.size();
    }
  }
}

TEST(Cobs, RefusedCallsChangeNothing) {
  Sink Out;
  const uint8_t Data[] = {0x11};
  EXPECT_EQ(Cobs_Init(nullptr), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_EncodeStream(nullptr, Data, 1, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_DecodeStream(nullptr, Data, 1, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);

  // A decoder in the middle of a frame survives every refused call.
  CobsState Decoder = Fresh();
  const uint8_t Head[] = {0x03, 0x11};
  ASSERT_EQ(Cobs_DecodeStream(&Decoder, Head, 2, Sink::Take, &Out), 0);
  EXPECT_EQ(Cobs_EncodeStream(&Decoder, Data, 1, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_EncodeStream(&Decoder, nullptr, 0, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_EncodeStream(&Decoder, nullptr, 3, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_DecodeStream(&Decoder, nullptr, 3, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_DecodeStream(&Decoder, Data, 1, nullptr, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_TRUE(Out.Calls.empty());
  const uint8_t Tail[] = {0x22, 0x00};
  ASSERT_EQ(Cobs_DecodeStream(&Decoder, Tail, 2, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x11, 0x22}), End()}));

  // An encoder keeps its open block through a refused decode call.
  CobsState Encoder = Fresh();
  Out.Calls.clear();
  ASSERT_EQ(Cobs_EncodeStream(&Encoder, Data, 1, Sink::Take, &Out), 0);
  EXPECT_EQ(Cobs_DecodeStream(&Encoder, Tail, 2, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Cobs_EncodeStream(&Encoder, nullptr, 2, Sink::Take, &Out), ZVM_ERROR_OVERFLOW);
  ASSERT_EQ(Cobs_EncodeStream(&Encoder, nullptr, 0, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Joined(), (Bytes{0x02, 0x11, 0x00}));
}

TEST(Cobs, DecoderFailuresStopTheInput) {
  // A failed data call has consumed its block; the rest of the input waits.
  CobsState State = Fresh();
  Sink Out;
  Out.Results = {-77};
  const uint8_t Wire[] = {0x02, 0x11, 0x02, 0x22, 0x00};
  EXPECT_EQ(Cobs_DecodeStream(&State, Wire, 5, Sink::Take, &Out), -77);
  EXPECT_EQ(Out.Calls.size(), 1u);
  EXPECT_EQ(State.Count, 0u);
  EXPECT_EQ(Cobs_DecodeStream(&State, Wire + 2, 3, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x11}), D({0x00, 0x22}), End()}));

  // A refused frame end leaves the frame open: what follows belongs to the
  // same frame, and the next 0x00 reports the end again.
  State = Fresh();
  Out = Sink{};
  Out.Results = {0, -5};
  const uint8_t Cut[] = {0x02, 0x11, 0x03, 0x00, 0x33, 0x44, 0x00};
  EXPECT_EQ(Cobs_DecodeStream(&State, Cut, 4, Sink::Take, &Out), -5);
  EXPECT_EQ(State.Mode, COBS_MODE_DECODING);
  EXPECT_EQ(Cobs_DecodeStream(&State, Cut + 4, 3, Sink::Take, &Out), 0);
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x11}), End(), D({0x00, 0x33, 0x44}), End()}));
}

// A failed output loses exactly its own block: later output repeats none of
// it, and no block grows past 255 bytes.
TEST(Cobs, EncoderFailureLosesOnlyTheFailedBlock) {
  Bytes Data = Concat({Repeat(0x41, 300), {0x00}, Repeat(0x42, 10)});
  for (size_t Failing = 0; Failing < 4; ++Failing) {
    CobsState State = Fresh();
    Sink Out;
    Out.Results.assign(Failing + 1, 0);
    Out.Results[Failing] = -9;
    Zvm_Error First = Cobs_EncodeStream(&State, Data.data(), static_cast<uint32_t>(Data.size()), Sink::Take, &Out);
    if (First >= 0) {
      // The failing call is the end of the frame.
      EXPECT_EQ(Cobs_EncodeStream(&State, nullptr, 0, Sink::Take, &Out), -9) << Failing;
    } else {
      EXPECT_EQ(First, -9);
      // The rest of the input was not encoded; the frame can still end.
      EXPECT_EQ(Cobs_EncodeStream(&State, nullptr, 0, Sink::Take, &Out), 0) << Failing;
    }
    EXPECT_LE(Out.LongestCall, 255u);
    for (size_t i = 0; i + 1 < Out.Calls.size(); ++i) {
      EXPECT_NE(Out.Calls[i], Out.Calls[i + 1]) << "a block sent twice after failure " << Failing;
    }
  }
  // Full expectation for a failure of the very first block.
  CobsState State = Fresh();
  Sink Out;
  Out.Results = {-3};
  Bytes Short = {0x11, 0x00, 0x22};
  EXPECT_EQ(Cobs_EncodeStream(&State, Short.data(), 3, Sink::Take, &Out), -3);
  EXPECT_EQ(Cobs_EncodeStream(&State, nullptr, 0, Sink::Take, &Out), 0);
  // The zero that closed the lost block still ends the frame's data.
  EXPECT_EQ(Out.Calls, (std::vector<Call>{D({0x02, 0x11}), D({0x01}), D({0x00})}));
}

}  // namespace
