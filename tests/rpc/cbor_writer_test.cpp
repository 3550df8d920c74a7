/*
 * Checks the CBOR writer from two sides: against bytes written out by hand, and by reading its
 * output back with the separate decoder behind Diag(). Each writer sends its output through a
 * callback into a Sink, which records the calls and can return chosen results to play a failing
 * output. Fixture ties one writer to one Sink, so a test writes items, then looks at the separate
 * calls, the joined bytes or the number of calls made. Because the decoder refuses longer heads
 * than needed, a matching text also shows that the heads were in their shortest form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rpc/cbor_writer.h"
#include "rpc/cbor_diagnostic.h"

namespace {

using rpctest::Bytes;
using rpctest::Diag;

// A byte sink that keeps each write call apart; a call with no bytes and
// length 0 is recorded as "end".
struct Sink {
  std::vector<Bytes> Calls;
  int Ends = 0;
  // Indexed by Made, so ends use up entries too: {12, -43} serves two calls of CborWriter_End.
  std::vector<Zvm_Error> Results;  // result of each call; later calls give 0
  // Counts data calls and ends alike, so 0 here proves that the output was not called at all.
  size_t Made = 0;

  static Zvm_Error Take(const uint8_t* Data, uint32_t Length, void* Context) {
    Sink* Self = static_cast<Sink*>(Context);
    Zvm_Error Result = Self->Made < Self->Results.size() ? Self->Results[Self->Made] : 0;
    ++Self->Made;
    if (Data == nullptr && Length == 0) {
      ++Self->Ends;
    } else {
      // An empty piece must still come with a pointer; a null one with length 0 would have been
      // taken for an end above.
      EXPECT_NE(Data, nullptr);
      Self->Calls.emplace_back(Data, Data + Length);
    }
    return Result;
  }

  // Leaves out the ends, which carry no bytes, so the result is the same before and after
  // CborWriter_End.
  Bytes Joined() const {
    Bytes Out;
    for (const Bytes& Call : Calls) Out.insert(Out.end(), Call.begin(), Call.end());
    return Out;
  }
};

// The writer is given the address of Out, so a Fixture has to stay where it was built and must not
// be copied. The constructor uses EXPECT_EQ because gtest's ASSERT macros return from the
// function, which a constructor does not allow.
struct Fixture {
  Sink Out;
  CborWriter Writer{};
  Fixture() { EXPECT_EQ(CborWriter_Init(&Writer, Sink::Take, &Out), 0); }
};


// The values sit on both sides of each change of head form: 23 fits the initial byte, 24 needs one
// more, 256 two, 65536 four and 2^32 eight. A negative n is sent as the argument -1 - n, so -25
// becomes 24 and gives 0x38 0x18, and INT64_MIN becomes 2^63 - 1. The three-byte argument keeps
// just the low bytes of its value, most significant first.
TEST(CborWriter, HeadsAndSimpleValues) {
  struct Case {
    std::string Name;
    Zvm_Error (*Write)(CborWriter*);
    Bytes Expected;
  } Cases[] = {
      {"uint 0", [](CborWriter* W) { return CborWriter_WriteUInt(W, 0); }, {0x00}},
      {"uint 23", [](CborWriter* W) { return CborWriter_WriteUInt(W, 23); }, {0x17}},
      {"uint 24", [](CborWriter* W) { return CborWriter_WriteUInt(W, 24); }, {0x18, 0x18}},
      {"uint 255", [](CborWriter* W) { return CborWriter_WriteUInt(W, 255); }, {0x18, 0xFF}},
      {"uint 256", [](CborWriter* W) { return CborWriter_WriteUInt(W, 256); }, {0x19, 0x01, 0x00}},
      {"uint 65535", [](CborWriter* W) { return CborWriter_WriteUInt(W, 65535); }, {0x19, 0xFF, 0xFF}},
      {"uint 65536", [](CborWriter* W) { return CborWriter_WriteUInt(W, 65536); }, {0x1A, 0x00, 0x01, 0x00, 0x00}},
      {"uint 2^32 - 1", [](CborWriter* W) { return CborWriter_WriteUInt(W, 0xFFFFFFFFull); },
       {0x1A, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"uint 2^32", [](CborWriter* W) { return CborWriter_WriteUInt(W, 0x100000000ull); },
       {0x1B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"uint max", [](CborWriter* W) { return CborWriter_WriteUInt(W, UINT64_MAX); },
       {0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"int 0", [](CborWriter* W) { return CborWriter_WriteInt(W, 0); }, {0x00}},
      {"int 100", [](CborWriter* W) { return CborWriter_WriteInt(W, 100); }, {0x18, 0x64}},
      {"int -1", [](CborWriter* W) { return CborWriter_WriteInt(W, -1); }, {0x20}},
      {"int -24", [](CborWriter* W) { return CborWriter_WriteInt(W, -24); }, {0x37}},
      {"int -25", [](CborWriter* W) { return CborWriter_WriteInt(W, -25); }, {0x38, 0x18}},
      {"int -257", [](CborWriter* W) { return CborWriter_WriteInt(W, -257); }, {0x39, 0x01, 0x00}},
      {"int min", [](CborWriter* W) { return CborWriter_WriteInt(W, INT64_MIN); },
       {0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"array 3", [](CborWriter* W) { return CborWriter_WriteArrayHead(W, 3); }, {0x83}},
      {"array 24", [](CborWriter* W) { return CborWriter_WriteArrayHead(W, 24); }, {0x98, 0x18}},
      {"indefinite array", [](CborWriter* W) { return CborWriter_WriteArrayHead(W, CBOR_WRITER_INDEFINITE); },
       {0x9F}},
      {"break", CborWriter_WriteBreak, {0xFF}},
      {"false", [](CborWriter* W) { return CborWriter_WriteBool(W, false); }, {0xF4}},
      {"true", [](CborWriter* W) { return CborWriter_WriteBool(W, true); }, {0xF5}},
      {"null", CborWriter_WriteNull, {0xF6}},
      {"initial byte", [](CborWriter* W) { return CborWriter_WriteInitialByte(W, 5, 1); }, {0xA1}},
      {"argument 3 bytes", [](CborWriter* W) { return CborWriter_WriteArgument(W, 0x1122334455ull, 3); },
       {0x33, 0x44, 0x55}},
      {"raw", [](CborWriter* W) { return CborWriter_WriteRaw(W, "\x01\x02", 2); }, {0x01, 0x02}},
  };
  for (const Case& C : Cases) {
    // A new Fixture for each case, since Joined() would otherwise hold the bytes of earlier cases
    // too.
    Fixture F;
    EXPECT_EQ(C.Write(&F.Writer), 0) << C.Name;
    EXPECT_EQ(F.Out.Joined(), C.Expected) << C.Name;
    EXPECT_EQ(F.Out.Ends, 0) << C.Name;
  }
}

// The initial byte, the argument bytes and a string's content reach the sink
// in separate calls; an empty string still makes its content call, with a
// pointer, so the sink never mistakes it for the end of the message.
TEST(CborWriter, PiecesOfAnItemGoOutInSeparateCalls) {
  Fixture F;
  EXPECT_EQ(CborWriter_WriteText(&F.Writer, ""), 0);
  // A null pointer is accepted with length 0, yet the sink must still see an empty data call and
  // not an end.
  EXPECT_EQ(CborWriter_WriteBytes(&F.Writer, nullptr, 0), 0);
  EXPECT_EQ(CborWriter_WriteUInt(&F.Writer, 1000), 0);
  std::string Long(300, 'x');
  EXPECT_EQ(CborWriter_WriteTextN(&F.Writer, Long.data(), 300), 0);
  EXPECT_EQ(F.Out.Ends, 0);
  // Lengths of 0 fit the initial byte, so 0x60 and 0x40 are followed directly by their empty
  // content. 1000 is 0x03E8 and 300 is 0x012C, each sent as one two-byte argument call after its
  // initial byte.
  EXPECT_EQ(F.Out.Calls, (std::vector<Bytes>{{0x60}, {}, {0x40}, {}, {0x19}, {0x03, 0xE8}, {0x79}, {0x01, 0x2C},
                                             Bytes(300, 'x')}));
  EXPECT_EQ(CborWriter_End(&F.Writer), 0);
  EXPECT_EQ(F.Out.Ends, 1);
}

TEST(CborWriter, Failures) {
  // A failed initial byte sends no argument and no content.
  {
    Fixture F;
    F.Out.Results = {-40};
    // 26 letters are more than the 23 that fit the initial byte, so this string would take three
    // calls: initial byte, argument, content.
    EXPECT_EQ(CborWriter_WriteTextN(&F.Writer, "abcdefghijklmnopqrstuvwxyz", 26), -40);
    EXPECT_EQ(F.Out.Made, 1u);
  }
  // A failed argument stops the string before its content.
  {
    Fixture F;
    F.Out.Results = {0, -41};
    EXPECT_EQ(CborWriter_WriteBytes(&F.Writer, "abcdefghijklmnopqrstuvwxyz", 26), -41);
    EXPECT_EQ(F.Out.Made, 2u);
  }
  // A failed content call is the result; positive results pass through.
  {
    Fixture F;
    // The text uses the first two results: 3 for its initial byte, which does not stop it, and -42
    // for its content. The integer 300 uses 6 and 7, and the result of its last call is returned.
    F.Out.Results = {3, -42, 6, 7};
    EXPECT_EQ(CborWriter_WriteText(&F.Writer, "ab"), -42);
    EXPECT_EQ(CborWriter_WriteUInt(&F.Writer, 300), 7);
  }
  // The end of the message passes failures on and turns success into 0.
  {
    Fixture F;
    F.Out.Results = {12, -43};
    EXPECT_EQ(CborWriter_End(&F.Writer), 0);
    EXPECT_EQ(CborWriter_End(&F.Writer), -43);
    EXPECT_EQ(F.Out.Ends, 2);
  }
  // The writer's own refusals make no call at all.
  {
    Fixture F;
    EXPECT_EQ(CborWriter_WriteArgument(&F.Writer, 1, 9), ZVM_ERROR_OVERFLOW);
    EXPECT_EQ(CborWriter_WriteBytes(&F.Writer, nullptr, 4), ZVM_ERROR_OVERFLOW);
    EXPECT_EQ(CborWriter_WriteRaw(&F.Writer, nullptr, 4), ZVM_ERROR_OVERFLOW);
    EXPECT_EQ(CborWriter_WriteText(&F.Writer, nullptr), ZVM_ERROR_OVERFLOW);
    // The major type has three bits, so 7 is the largest that fits.
    EXPECT_EQ(CborWriter_WriteInitialByte(&F.Writer, 8, 0), ZVM_ERROR_OVERFLOW);
    // Zero argument bytes are no error: there is nothing to send, so the result is 0 without a
    // call.
    EXPECT_EQ(CborWriter_WriteArgument(&F.Writer, 1, 0), 0);
    EXPECT_EQ(F.Out.Made, 0u);
    EXPECT_EQ(CborWriter_Release(&F.Writer), 0);
  }
  EXPECT_EQ(CborWriter_Init(nullptr, Sink::Take, nullptr), ZVM_ERROR_OVERFLOW);
  // Zeroed but never passed to CborWriter_Init, so it has no output to call.
  CborWriter Unset{};
  EXPECT_EQ(CborWriter_WriteNull(&Unset), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(CborWriter_End(&Unset), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(CborWriter_WriteNull(nullptr), ZVM_ERROR_OVERFLOW);
}

// A reply-shaped message of every kind of item, read back by the decoder of
// this file.
TEST(CborWriter, MessageReadByAnIndependentDecoder) {
  Fixture F;
  CborWriter* W = &F.Writer;
  // Holds 0x00 and 0xFF to show that content is taken by its length: the 0xFF in it must not read
  // as a break.
  const uint8_t Blob[] = {0x00, 0xAB, 0xFF};
  ASSERT_EQ(CborWriter_WriteArrayHead(W, 3), 0);
  ASSERT_EQ(CborWriter_WriteUInt(W, 4711), 0);
  ASSERT_EQ(CborWriter_WriteNull(W), 0);
  // The seven items run up to the empty text, with the indefinite array counting as one. Arrays of
  // fixed length close by count, so the single break below belongs to the indefinite one.
  ASSERT_EQ(CborWriter_WriteArrayHead(W, 7), 0);
  ASSERT_EQ(CborWriter_WriteInt(W, -21089), 0);
  // The literal is split because C is a hex digit and would otherwise be read as part of the \xb0
  // escape.
  ASSERT_EQ(CborWriter_WriteText(W, "Kollektor 1: 61.5 \xc2\xb0" "C"), 0);
  ASSERT_EQ(CborWriter_WriteBytes(W, Blob, 3), 0);
  ASSERT_EQ(CborWriter_WriteArrayHead(W, CBOR_WRITER_INDEFINITE), 0);
  ASSERT_EQ(CborWriter_WriteBool(W, true), 0);
  ASSERT_EQ(CborWriter_WriteBool(W, false), 0);
  ASSERT_EQ(CborWriter_WriteArrayHead(W, 0), 0);
  ASSERT_EQ(CborWriter_WriteBreak(W), 0);
  ASSERT_EQ(CborWriter_WriteUInt(W, 0x123456789ull), 0);
  ASSERT_EQ(CborWriter_WriteInt(W, INT64_MIN), 0);
  ASSERT_EQ(CborWriter_WriteTextN(W, "", 0), 0);
  ASSERT_EQ(CborWriter_End(W), 0);
  EXPECT_EQ(Diag(F.Out.Joined()),
            "[4711, null, [-21089, \"Kollektor 1: 61.5 \xc2\xb0" "C\", h'00abff', [_ true, false, []], "
            "4886718345, -9223372036854775808, \"\"]]");
}

// Integers and string lengths around every boundary of the head forms, and
// random ones, each read back as the same number.
TEST(CborWriter, IntegersAndLengthsReadBackByTheDecoder) {
  std::vector<uint64_t> Unsigned = {0, 1, 23, 24, 255, 256, 65535, 65536, 0xFFFFFFFFull, 0x100000000ull, UINT64_MAX};
  std::mt19937_64 Random(8949);
  // Shifting by 0 to 63 bits spreads the values over all head forms; unshifted draws would nearly
  // all need eight bytes. The fixed seed makes a failure repeatable.
  for (int i = 0; i < 2000; ++i) Unsigned.push_back(Random() >> (Random() % 64));
  for (uint64_t Value : Unsigned) {
    Fixture F;
    ASSERT_EQ(CborWriter_WriteUInt(&F.Writer, Value), 0);
    ASSERT_EQ(Diag(F.Out.Joined()), std::to_string(Value));
    // Values from 2^63 up turn negative here, so the same list also tests negative integers:
    // UINT64_MAX becomes -1.
    int64_t Signed = static_cast<int64_t>(Value);
    Fixture G;
    ASSERT_EQ(CborWriter_WriteInt(&G.Writer, Signed), 0);
    ASSERT_EQ(Diag(G.Out.Joined()), std::to_string(Signed));
  }
  for (uint32_t Length : {0u, 1u, 23u, 24u, 255u, 256u, 65535u, 65536u, 70000u}) {
    std::string Text(Length, 'q');
    Fixture F;
    // Text, bytes and array share one output, so a wrong length in one would also upset the
    // reading of the next.
    ASSERT_EQ(CborWriter_WriteTextN(&F.Writer, Text.data(), Length), 0);
    ASSERT_EQ(CborWriter_WriteBytes(&F.Writer, Text.data(), Length), 0);
    ASSERT_EQ(CborWriter_WriteArrayHead(&F.Writer, Length), 0);
    for (uint32_t i = 0; i < Length; ++i) ASSERT_EQ(CborWriter_WriteBool(&F.Writer, i % 2), 0);
    std::string Array = "[";
    for (uint32_t i = 0; i < Length; ++i) Array += std::string(i ? ", " : "") + (i % 2 ? "true" : "false");
    std::string Hex;
    // 'q' is 0x71, so each byte shows as 71 in the decoder's hex.
    for (uint32_t i = 0; i < Length; ++i) Hex += "71";
    // Diag() puts ", " between top-level items; for length 0 the whole text is "", h'', [].
    ASSERT_EQ(Diag(F.Out.Joined()), "\"" + Text + "\", h'" + Hex + "', " + Array + "]") << Length;
  }
}

}  // namespace
