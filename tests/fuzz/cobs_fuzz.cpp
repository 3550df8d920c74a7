// COBS: a stream of any bytes decoded in pieces of any size against a
// reference decoder of whole frames; and any data encoded in pieces decodes
// to the same data again.
#include <algorithm>

#include "fuzz/fuzz_target.h"
#include "rpc/cobs.h"

namespace {

// What the decoder handed out, frame by frame; a frame is closed by the
// empty call at its end.
struct Frames {
  std::vector<fuzz::Bytes> Done;
  fuzz::Bytes Open;
  uint32_t Longest = 0;
  static Zvm_Error Take(const uint8_t* Bytes, uint32_t Length, void* Context) {
    auto* Self = static_cast<Frames*>(Context);
    if (Bytes == nullptr && Length == 0) {
      Self->Done.push_back(Self->Open);
      Self->Open.clear();
    } else {
      FUZZ_CHECK(Bytes != nullptr && Length > 0);
      Self->Open.insert(Self->Open.end(), Bytes, Bytes + Length);
      Self->Longest = std::max(Self->Longest, Length);
    }
    return ZVM_OK;
  }
};

// The reference: each 0x00 ends a frame; blocks are a code byte n and n - 1
// bytes; a block cut by the frame end is dropped; the 0x00 a block shorter
// than 255 bytes stands for comes only in front of a further block.
std::vector<fuzz::Bytes> ReferenceFrames(const fuzz::Bytes& Stream) {
  std::vector<fuzz::Bytes> Out;
  size_t At = 0;
  while (At < Stream.size()) {
    size_t End = At;
    while (End < Stream.size() && Stream[End] != 0) ++End;
    if (End == Stream.size()) break;  // not ended yet
    fuzz::Bytes Frame;
    bool Pending = false;
    size_t i = At;
    while (i < End) {
      size_t Code = Stream[i];
      if (i + Code > End) break;  // cut short
      if (Pending) Frame.push_back(0);
      Frame.insert(Frame.end(), Stream.begin() + static_cast<long>(i) + 1, Stream.begin() + static_cast<long>(i + Code));
      Pending = Code < 255;
      i += Code;
    }
    Out.push_back(Frame);
    At = End + 1;
  }
  return Out;
}

void Pieces(fuzz::Input& Cuts, const fuzz::Bytes& Data, Zvm_Error (*Step)(const uint8_t*, uint32_t, void*),
                   void* Context) {
  size_t At = 0;
  while (At < Data.size()) {
    size_t N = 1 + Cuts.Byte() % 64;
    if (N > Data.size() - At) N = Data.size() - At;
    FUZZ_CHECK(Step(Data.data() + At, static_cast<uint32_t>(N), Context) == ZVM_OK);
    At += N;
  }
}

struct Coder {
  CobsState State;
  Frames* Out;
};

}  // namespace

// Byte 0 even: the rest is a received stream, cut into pieces by its own
// bytes; odd: the rest is frame data, encoded in pieces, then decoded.
ZVM_FUZZ_TARGET(cobs) {
  fuzz::Input In(Data, Size);
  bool Decode = In.Byte() % 2 == 0;
  fuzz::Bytes Body = In.Rest();
  fuzz::Input Cuts(Body.data(), Body.size());
  Frames Got;
  Coder C{{}, &Got};
  FUZZ_CHECK(Cobs_Init(&C.State) == ZVM_OK);
  if (Decode) {
    Pieces(Cuts, Body, [](const uint8_t* B, uint32_t L, void* X) -> Zvm_Error {
      auto* Self = static_cast<Coder*>(X);
      return Cobs_DecodeStream(&Self->State, B, L, &Frames::Take, Self->Out);
    }, &C);
    FUZZ_CHECK(Got.Done == ReferenceFrames(Body));
    // A block's data with the zero the block before it implied.
    FUZZ_CHECK(Got.Longest <= 255);
    return;
  }
  // Encode: the delimiter in front, the data, the frame end.
  Frames Wire;
  auto Collect = [](const uint8_t* B, uint32_t L, void* X) -> Zvm_Error {
    auto* W = static_cast<Frames*>(X);
    W->Open.insert(W->Open.end(), B, B + L);
    return ZVM_OK;
  };
  FUZZ_CHECK(Cobs_EncodeStream(&C.State, nullptr, 0, Collect, &Wire) == ZVM_OK);
  C.Out = &Wire;
  Pieces(Cuts, Body, [](const uint8_t* B, uint32_t L, void* X) -> Zvm_Error {
    auto* Self = static_cast<Coder*>(X);
    return Cobs_EncodeStream(&Self->State, B, L, [](const uint8_t* B2, uint32_t L2, void* Y) -> Zvm_Error {
      auto* W = static_cast<Frames*>(Y);
      FUZZ_CHECK(L2 <= 256);
      W->Open.insert(W->Open.end(), B2, B2 + L2);
      return ZVM_OK;
    }, Self->Out);
  }, &C);
  FUZZ_CHECK(Cobs_EncodeStream(&C.State, nullptr, 0, Collect, &Wire) == ZVM_OK);
  const fuzz::Bytes& Stream = Wire.Open;
  // One delimiter in front and one at the end, none in between.
  FUZZ_CHECK(Stream.size() >= 2 && Stream.front() == 0 && Stream.back() == 0);
  FUZZ_CHECK(std::find(Stream.begin() + 1, Stream.end() - 1, 0) == Stream.end() - 1);
  // At most one code byte per 254 data bytes beyond the first.
  FUZZ_CHECK(Stream.size() <= Body.size() + 3 + Body.size() / 254);
  CobsState Decoder;
  Cobs_Init(&Decoder);
  Frames Back;
  FUZZ_CHECK(Cobs_DecodeStream(&Decoder, Stream.data(), static_cast<uint32_t>(Stream.size()), &Frames::Take, &Back) ==
             ZVM_OK);
  FUZZ_CHECK(Back.Done.size() == 2 && Back.Done[0].empty() && Back.Done[1] == Body);
}

ZVM_FUZZ_SEEDS(cobs) {
  fuzz::Bytes Long(300, 0x11);
  Long[100] = 0;
  // Flag byte 1 (encode), then the data.
  fuzz::Bytes Encode(1 + Long.size(), 1);
  std::copy(Long.begin(), Long.end(), Encode.begin() + 1);
  return {{0, 0, 3, 'a', 'b', 2, 'c', 0, 1, 1, 0}, {0, 0x05, 0x11, 0x22, 0x33, 0x44, 0x00},
          {1, 0x11, 0x00, 0x00, 0x22}, Encode};
}
