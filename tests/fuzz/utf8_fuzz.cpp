// The UTF-8 decoder over any 0-terminated text, against a reference written
// from the decoder's rules; and every character it gives encodes to bytes
// that decode to it again.
#include "fuzz/fuzz_target.h"
#include "util/utf8.h"

namespace {

// One step of the reference: the character and the bytes it takes.
uint16_t ReferenceDecode(const uint8_t* T, int32_t* Taken) {
  if (T[0] == 0) {
    *Taken = 0;
    return 0;
  }
  if (T[0] < 0xC0) {
    *Taken = 1;
    return T[0] & 0x7F;
  }
  bool Two = T[0] < 0xE0;
  if (T[1] == 0) {
    *Taken = 1;
    return static_cast<uint16_t>(Two ? (T[0] & 0x1F) << 6 : T[0] << 12);
  }
  if (Two) {
    *Taken = 2;
    return static_cast<uint16_t>((T[0] & 0x1F) << 6 | (T[1] & 0x3F));
  }
  uint32_t High = static_cast<uint32_t>(T[0]) << 12 | (T[1] & 0x3Fu) << 6;
  if (T[2] == 0) {
    *Taken = 2;
    return static_cast<uint16_t>(High);
  }
  *Taken = 3;
  return static_cast<uint16_t>(High | (T[2] & 0x3F));
}

}  // namespace

ZVM_FUZZ_TARGET(utf8) {
  // The decoder reads up to the terminator and never past it.
  std::vector<char> Text(Data, Data + Size);
  Text.push_back(0);
  const auto* T = reinterpret_cast<const uint8_t*>(Text.data());
  int32_t Index = 0;
  for (;;) {
    int32_t Taken;
    uint16_t Expected = ReferenceDecode(T + Index, &Taken);
    int32_t Before = Index;
    uint16_t Character = Zvm_Utf8_Decode(Text.data(), &Index);
    FUZZ_CHECK(Character == Expected);
    FUZZ_CHECK(Index == Before + Taken);
    FUZZ_CHECK(static_cast<size_t>(Index) < Text.size());
    if (Character == 0) break;
    // The character in the encoder's bytes, and back.
    char Encoded[4] = {};
    int32_t Length = 0;
    Zvm_Utf8_Encode(Encoded, &Length, Character);
    FUZZ_CHECK(Length >= 1 && Length <= 3);
    int32_t Again = 0;
    FUZZ_CHECK(Zvm_Utf8_Decode(Encoded, &Again) == Character);
    FUZZ_CHECK(Again == Length);
    // A well-formed sequence of the decoder's own form comes back as it was.
    if (Length == Taken && std::memcmp(Encoded, Text.data() + Before, static_cast<size_t>(Length)) != 0) {
      bool WellFormed = true;
      for (int32_t i = 1; i < Taken; ++i) WellFormed = WellFormed && (T[Before + i] & 0xC0) == 0x80;
      bool Shortest = Taken == 1   ? T[Before] < 0x80
                      : Taken == 2 ? Character >= 0x80 && T[Before] < 0xE0
                                   : Character >= 0x800 && T[Before] < 0xF0;
      FUZZ_CHECK(!(WellFormed && Shortest));
    }
  }
}

ZVM_FUZZ_SEEDS(utf8) {
  auto Text = [](const char* S) { return fuzz::Bytes(S, S + std::strlen(S)); };
  return {Text("Kollektor 1"), Text("T\xC3\xBCr \xE2\x82\xAC \xC3\x9F"), Text("\xE6\x97\xA5\xE6\x9C\xAC"),
          Text("\x80\xBF\xC3"), Text("\xE2\x82"), Text("\xF0\x9F\x98\x80")};
}
