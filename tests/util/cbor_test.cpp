/*
 * Tests the CBOR reader and writer of util/cbor.h against published vectors, truncated, refused
 * and random input, and buffers that are too small. A small tree type, Item, stands between the
 * test data and the library: Write turns a tree into library calls, and Read rebuilds a tree by
 * peeking at the next initial byte and calling the matching reader. Most input starts as hex text.
 * The library works on caller-owned storage through a Zvm_CborBuffer, which has to be initialised
 * again before the same bytes are read a second time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/cbor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two digits make one byte, so "1818" gives 18 18. A single digit left over at the end would be
// dropped, and empty text gives no bytes.
Bytes Hex(const std::string& Text) {
  Bytes Out;
  for (size_t i = 0; i + 1 < Text.size(); i += 2) Out.push_back(static_cast<uint8_t>(std::stoul(Text.substr(i, 2), nullptr, 16)));
  return Out;
}

// A data item of the supported subset, built by the tests and written and
// read through the library's item calls.
struct Item {
  // UInt and Int differ by encoding, not by C++ type: Read yields UInt for major type 0 and Int
  // for major type 1. An expected value of zero or more therefore has to be built with U, because
  // N(5) would be read back as UInt and compare unequal.
  enum Kind { UInt, Int, ByteString, TextString, Array, Map, Bool, Null, Undefined } Type = UInt;
  // Also holds the value of a Bool, as 0 or 1.
  uint64_t Unsigned = 0;
  int64_t Signed = 0;
  std::string Content;
  std::vector<Item> Children;  // for a map: key, value, key, value ...
  bool Indefinite = false;

  // Compares every field, children included. Unused fields must keep their defaults, and a
  // definite array never equals an indefinite one with the same content.
  bool operator==(const Item&) const = default;
};

// These builders fill the aggregate by position, so they depend on the order of the fields in
// Item.
Item U(uint64_t Value) { return {Item::UInt, Value, 0, "", {}}; }
Item N(int64_t Value) { return {Item::Int, 0, Value, "", {}}; }
// A string literal passed here ends at its first zero byte, so content with an embedded zero needs
// an explicit std::string.
Item B(const std::string& Content) { return {Item::ByteString, 0, 0, Content, {}}; }
Item T(const std::string& Content) { return {Item::TextString, 0, 0, Content, {}}; }
Item A(std::vector<Item> Children, bool Indefinite = false) { return {Item::Array, 0, 0, "", Children, Indefinite}; }
Item M(std::vector<Item> Children, bool Indefinite = false) { return {Item::Map, 0, 0, "", Children, Indefinite}; }
Item Bool(bool Value) { return {Item::Bool, Value ? 1u : 0u, 0, "", {}}; }
Item Null() { return {Item::Null, 0, 0, "", {}}; }
Item Undefined() { return {Item::Undefined, 0, 0, "", {}}; }

// Writes the tree depth first, head before children. The first failing call ends the output, and
// its error is returned; what was written before it stays in the buffer.
Zvm_Error Write(Zvm_CborBuffer* Out, const Item& I) {
  switch (I.Type) {
    case Item::UInt: return Zvm_Cbor_WriteUInt(Out, I.Unsigned);
    case Item::Int: return Zvm_Cbor_WriteInt(Out, I.Signed);
    case Item::ByteString: return Zvm_Cbor_WriteByteString(Out, I.Content.data(), static_cast<uint32_t>(I.Content.size()));
    case Item::TextString: return Zvm_Cbor_WriteTextString(Out, I.Content.data(), static_cast<uint32_t>(I.Content.size()));
    case Item::Array:
    case Item::Map: {
      // A map head counts pairs, while Children counts keys and values: four children make a map
      // of 2.
      uint32_t Count = static_cast<uint32_t>(I.Type == Item::Map ? I.Children.size() / 2 : I.Children.size());
      // An indefinite container gives no count in its head, so a break has to follow the last
      // child to close it.
      if (I.Indefinite) Count = ZVM_CBOR_INDEFINITE;
      Zvm_Error Result = I.Type == Item::Map ? Zvm_Cbor_WriteMapHead(Out, Count) : Zvm_Cbor_WriteArrayHead(Out, Count);
      for (const Item& Child : I.Children) {
        if (Result == 0) Result = Write(Out, Child);
      }
      if (Result == 0 && I.Indefinite) Result = Zvm_Cbor_WriteBreak(Out);
      return Result;
    }
    case Item::Bool: return Zvm_Cbor_WriteBool(Out, static_cast<uint8_t>(I.Unsigned));
    case Item::Null: return Zvm_Cbor_WriteNull(Out);
    case Item::Undefined: return Zvm_Cbor_WriteUndefined(Out);
  }
  // Reached only if Type holds none of the enumerators.
  return -1;
}

// Declared ahead because Read and ReadChildren call each other for nested containers.
Zvm_Error Read(Zvm_CborBuffer* In, Item* I);

// Count comes from the head just read: a negative value means indefinite, otherwise it is the
// number of elements or pairs. A failure leaves the children read so far in the item.
Zvm_Error ReadChildren(Zvm_CborBuffer* In, Item* I, int32_t Count) {
  int32_t Per = I->Type == Item::Map ? 2 : 1;
  I->Indefinite = Count < 0;
  // The product is taken in 64 bits, since a map of 2^31 - 1 pairs has more items than an int32_t
  // can count. A huge count costs nothing by itself: the loop ends at the first missing item.
  for (int64_t n = 0; Count < 0 || n < int64_t{Count} * Per; ++n) {
    // A break may stand only where a new element or pair would begin. In "bf01ff" the ff comes
    // where a value is due, so it goes to Read, which refuses it.
    if (Count < 0 && n % Per == 0) {
      uint8_t IsBreak;
      if (Zvm_Cbor_ReadBreak(In, &IsBreak) < 0) return ZVM_ERROR_OVERFLOW;
      if (IsBreak) break;
    }
    Item Child{};
    if (Read(In, &Child) < 0) return ZVM_ERROR_OVERFLOW;
    I->Children.push_back(Child);
  }
  return 0;
}

// Peeking leaves the initial byte in place, so the typed reader called next sees the whole item.
// Recursion is bounded by the input, as each nested container takes at least its head byte.
Zvm_Error Read(Zvm_CborBuffer* In, Item* I) {
  uint8_t Major, Info;
  if (Zvm_Cbor_PeekInitialByte(In, &Major, &Info) < 0) return ZVM_ERROR_OVERFLOW;
  // The longest string this helper accepts is 64 bytes; a longer one would fail in the library
  // call.
  char Content[64];
  uint32_t Length = 0;
  int32_t Count = 0;
  uint8_t Flag = 0;
  Zvm_Error Result;
  switch (Major) {
    case 0:
      I->Type = Item::UInt;
      return Zvm_Cbor_ReadUInt(In, &I->Unsigned);
    case 1:
      I->Type = Item::Int;
      return Zvm_Cbor_ReadInt(In, &I->Signed);
    case 2:
    case 3:
      I->Type = Major == 2 ? Item::ByteString : Item::TextString;
      Result = Major == 2 ? Zvm_Cbor_ReadByteString(In, Content, sizeof Content, &Length)
                          : Zvm_Cbor_ReadTextString(In, Content, sizeof Content, &Length);
      // Length is 0 after a failed read, so the item gets empty content and not bytes of an unset
      // array.
      I->Content.assign(Content, Length);
      return Result;
    case 4:
      I->Type = Item::Array;
      if (Zvm_Cbor_ReadArrayHead(In, &Count) < 0) return ZVM_ERROR_OVERFLOW;
      return ReadChildren(In, I, Count);
    case 5:
      I->Type = Item::Map;
      if (Zvm_Cbor_ReadMapHead(In, &Count) < 0) return ZVM_ERROR_OVERFLOW;
      return ReadChildren(In, I, Count);
    // Tags are outside the subset, so nothing is read for them.
    case 6:
      return ZVM_ERROR_OVERFLOW;
    default:
      // In major type 7 the low five bits select the value: 20 is false and 21 is true.
      if (Info == 20 || Info == 21) {
        I->Type = Item::Bool;
        Result = Zvm_Cbor_ReadBool(In, &Flag);
        I->Unsigned = Flag;
        return Result;
      }
      if (Info == 22) {
        I->Type = Item::Null;
        return Zvm_Cbor_ReadNull(In, &Flag);
      }
      if (Info == 23) {
        I->Type = Item::Undefined;
        return Zvm_Cbor_ReadUndefined(In, &Flag);
      }
      // Floats, other simple values and a break in the place of an item end here.
      return ZVM_ERROR_OVERFLOW;
  }
}

// One encoding and the tree it stands for. The pair is used in both directions, so the hex must be
// in the exact form the writer produces.
struct Vector {
  const char* Encoded;
  Item Decoded;
};

// Crosses the border between one-byte and two-byte integers: 1 to 23 take a byte each, 24 and 25
// take two. The count 25 itself also needs a second head byte.
std::vector<Item> Count1To25() {
  std::vector<Item> Items;
  for (uint64_t i = 1; i <= 25; ++i) Items.push_back(U(i));
  return Items;
}

// The examples of RFC 8949 Appendix A inside the supported subset: no
// floats, tags, other simple values or indefinite-length strings.
const std::vector<Vector>& AppendixA() {
  // Built on the first call and kept, so the returned reference stays valid for later tests.
  static const std::vector<Vector> Vectors = {
      {"00", U(0)},
      {"01", U(1)},
      {"0a", U(10)},
      {"17", U(23)},
      {"1818", U(24)},
      {"1819", U(25)},
      {"1864", U(100)},
      {"1903e8", U(1000)},
      {"1a000f4240", U(1000000)},
      {"1b000000e8d4a51000", U(1000000000000)},
      {"1bffffffffffffffff", U(18446744073709551615ull)},
      {"20", N(-1)},
      {"29", N(-10)},
      {"3863", N(-100)},
      {"3903e7", N(-1000)},
      {"f4", Bool(false)},
      {"f5", Bool(true)},
      {"f6", Null()},
      {"f7", Undefined()},
      {"40", B("")},
      {"4401020304", B("\x01\x02\x03\x04")},
      {"60", T("")},
      {"6161", T("a")},
      {"6449455446", T("IETF")},
      {"62225c", T("\"\\")},
      {"62c3bc", T("\xc3\xbc")},
      {"63e6b0b4", T("\xe6\xb0\xb4")},
      {"64f0908591", T("\xf0\x90\x85\x91")},
      {"80", A({})},
      {"83010203", A({U(1), U(2), U(3)})},
      {"8301820203820405", A({U(1), A({U(2), U(3)}), A({U(4), U(5)})})},
      {"98190102030405060708090a0b0c0d0e0f101112131415161718181819", A(Count1To25())},
      {"a0", M({})},
      {"a201020304", M({U(1), U(2), U(3), U(4)})},
      {"a26161016162820203", M({T("a"), U(1), T("b"), A({U(2), U(3)})})},
      {"826161a161626163", A({T("a"), M({T("b"), T("c")})})},
      {"a56161614161626142616361436164614461656145",
       M({T("a"), T("A"), T("b"), T("B"), T("c"), T("C"), T("d"), T("D"), T("e"), T("E")})},
      {"9fff", A({}, true)},
      {"9f018202039f0405ffff", A({U(1), A({U(2), U(3)}), A({U(4), U(5)}, true)}, true)},
      {"9f01820203820405ff", A({U(1), A({U(2), U(3)}), A({U(4), U(5)})}, true)},
      {"83018202039f0405ff", A({U(1), A({U(2), U(3)}), A({U(4), U(5)}, true)})},
      {"83019f0203ff820405", A({U(1), A({U(2), U(3)}, true), A({U(4), U(5)})})},
      {"9f0102030405060708090a0b0c0d0e0f101112131415161718181819ff", A(Count1To25(), true)},
      {"bf61610161629f0203ffff", M({T("a"), U(1), T("b"), A({U(2), U(3)}, true)}, true)},
      {"826161bf61626163ff", A({T("a"), M({T("b"), T("c")}, true)})},
      {"bf6346756ef563416d7421ff", M({T("Fun"), Bool(true), T("Amt"), N(-2)}, true)},
  };
  return Vectors;
}

// The reader gets the expected bytes, not the writer's output, so a mistake made alike in both
// directions cannot cancel out.
TEST(Cbor, AppendixAVectorsBothWays) {
  for (const Vector& V : AppendixA()) {
    SCOPED_TRACE(V.Encoded);
    Bytes Expected = Hex(V.Encoded);

    uint8_t Storage[64];
    Zvm_CborBuffer Writer;
    Zvm_Cbor_InitBuffer(&Writer, Storage, sizeof Storage);
    ASSERT_EQ(Write(&Writer, V.Decoded), 0);
    // Only the part up to WriteIndex was written; the rest of Storage is uninitialised.
    EXPECT_EQ(Bytes(Storage, Storage + Writer.WriteIndex), Expected);

    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Expected.data(), static_cast<uint32_t>(Expected.size()));
    Item Decoded{};
    ASSERT_EQ(Read(&Reader, &Decoded), 0);
    EXPECT_TRUE(Decoded == V.Decoded);
    // The index at the end shows that the reader left no byte of the item behind.
    EXPECT_EQ(Reader.ReadIndex, Expected.size());

    // Skip and CopyItem take exactly the one item.
    Zvm_Cbor_InitReader(&Reader, Expected.data(), static_cast<uint32_t>(Expected.size()));
    Zvm_Cbor_InitBuffer(&Writer, Storage, sizeof Storage);
    ASSERT_EQ(Zvm_Cbor_CopyItem(&Writer, &Reader), 0);
    EXPECT_EQ(Reader.ReadIndex, Expected.size());
    EXPECT_EQ(Bytes(Storage, Storage + Writer.WriteIndex), Expected);
  }
}

// Every proper prefix of every vector is a short input: reading and skipping
// fail cleanly. Each prefix sits in a heap block of exactly its size, so the
// address sanitizer sees any read beyond it.
TEST(Cbor, EveryTruncationFailsCleanly) {
  for (const Vector& V : AppendixA()) {
    Bytes Whole = Hex(V.Encoded);
    // Length starts at 0, so the empty input is covered too; there the data pointer may be null.
    for (size_t Length = 0; Length < Whole.size(); ++Length) {
      SCOPED_TRACE(std::string(V.Encoded) + " cut to " + std::to_string(Length));
      Bytes Prefix(Whole.begin(), Whole.begin() + static_cast<ptrdiff_t>(Length));
      Zvm_CborBuffer Reader;
      Zvm_Cbor_InitReader(&Reader, Prefix.data(), static_cast<uint32_t>(Length));
      Item Decoded{};
      // One data item is complete only with its last byte, so no proper prefix may be accepted as
      // a shorter item.
      EXPECT_EQ(Read(&Reader, &Decoded), ZVM_ERROR_OVERFLOW);
      EXPECT_LE(Reader.ReadIndex, Length);
      Zvm_Cbor_InitReader(&Reader, Prefix.data(), static_cast<uint32_t>(Length));
      EXPECT_EQ(Zvm_Cbor_Skip(&Reader), ZVM_ERROR_OVERFLOW);
      EXPECT_LE(Reader.ReadIndex, Length);
    }
  }
}

// Outside the subset, or outside what fits: each of these fails with -1024.
TEST(Cbor, UnsupportedAndOversizedItemsFail) {
  // Several entries aim at narrowing. 2^63 pairs make 2^64 items, which wraps to 0 in 64 bits and
  // would look like an empty map; a length of 2^32 becomes 0 in 32 bits and would look like an
  // empty string. Skip has to refuse them just as the typed readers do, although it delivers no
  // value.
  const char* Refused[] = {
      "3bffffffffffffffff",          // -2^64: below the signed 64-bit range
      "3b8000000000000000",          // -2^63 - 1
      "c11a514b67b0",                // tag 1
      "fa47c35000",                  // single-precision float
      "f93c00",                      // half-precision float
      "f0",                          // simple(16)
      "f8ff",                        // simple(255)
      "ff",                          // a stray break
      "5f42010243030405ff",          // indefinite byte string
      "7f657374726561646d696e67ff",  // indefinite text string
      "1c",                          // reserved additional information
      "9bffffffffffffffff",          // an array count of 2^64 - 1
      "bb8000000000000000",          // a map count whose key and value count wraps
      "5b0000000100000000",          // a byte string of 2^32 bytes
      "7affffffff",                  // a text string longer than the data
      "9a7fffffff00",                // 2^31 - 1 items, one present
      "bf01ff",                      // a key without its value
      "9f01",                        // an indefinite array without its break
  };
  for (const char* Text : Refused) {
    SCOPED_TRACE(Text);
    Bytes Data = Hex(Text);
    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Data.data(), static_cast<uint32_t>(Data.size()));
    EXPECT_EQ(Zvm_Cbor_Skip(&Reader), ZVM_ERROR_OVERFLOW);
    // The failed skip may have moved the index, so Read starts again from a fresh reader.
    Zvm_Cbor_InitReader(&Reader, Data.data(), static_cast<uint32_t>(Data.size()));
    Item Decoded{};
    EXPECT_EQ(Read(&Reader, &Decoded), ZVM_ERROR_OVERFLOW);
  }
}

TEST(Cbor, IntegersAtTheEdgesOfTheSignedRange) {
  struct Case {
    const char* Encoded;
    int64_t Value;
  };
  // A negative integer is stored as -1 - n: 3901f3 holds n = 499 and gives -500, and n = 2^63 - 1
  // gives INT64_MIN. The last case shows that the signed read takes major type 0 as well.
  const Case Cases[] = {
      {"1b7fffffffffffffff", INT64_MAX},
      {"3b7fffffffffffffff", INT64_MIN},
      {"3901f3", -500},
      {"17", 23},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Encoded);
    Bytes Data = Hex(C.Encoded);
    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Data.data(), static_cast<uint32_t>(Data.size()));
    int64_t Value = 0;
    ASSERT_EQ(Zvm_Cbor_ReadInt(&Reader, &Value), 0);
    EXPECT_EQ(Value, C.Value);
    // Nine bytes are the longest head: the initial byte and an eight-byte argument.
    uint8_t Storage[9];
    Zvm_CborBuffer Writer;
    Zvm_Cbor_InitBuffer(&Writer, Storage, sizeof Storage);
    ASSERT_EQ(Zvm_Cbor_WriteInt(&Writer, C.Value), 0);
    EXPECT_EQ(Bytes(Storage, Storage + Writer.WriteIndex), Data);
  }
  // Above the signed range: the integer read fails and leaves the input,
  // the unsigned read takes it.
  Bytes Big = Hex("1b8000000000000000");
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, Big.data(), 9);
  int64_t Value = 5;
  EXPECT_EQ(Zvm_Cbor_ReadInt(&Reader, &Value), ZVM_ERROR_OVERFLOW);
  // A failed read clears the result, so the earlier 5 does not survive.
  EXPECT_EQ(Value, 0);
  // Because nothing was consumed, a caller can try the signed read first and fall back to the
  // unsigned one on the same reader.
  EXPECT_EQ(Reader.ReadIndex, 0u);
  uint64_t Unsigned = 0;
  ASSERT_EQ(Zvm_Cbor_ReadUInt(&Reader, &Unsigned), 0);
  EXPECT_EQ(Unsigned, 0x8000000000000000ull);
}

TEST(Cbor, HeadsUseTheShortestForm) {
  struct Case {
    uint64_t Argument;
    const char* Encoded;
  };
  // The values sit on both sides of each change of width: up to 23 the argument is in the initial
  // byte, then it takes 1, 2, 4 or 8 more bytes.
  const Case Cases[] = {
      {23, "17"}, {24, "1818"}, {255, "18ff"}, {256, "190100"}, {65535, "19ffff"},
      {65536, "1a00010000"}, {0xFFFFFFFFu, "1affffffff"}, {0x100000000ull, "1b0000000100000000"},
  };
  for (const Case& C : Cases) {
    uint8_t Storage[9];
    Zvm_CborBuffer Writer;
    Zvm_Cbor_InitBuffer(&Writer, Storage, sizeof Storage);
    ASSERT_EQ(Zvm_Cbor_WriteUInt(&Writer, C.Argument), 0);
    Bytes Expected = Hex(C.Encoded);
    EXPECT_EQ(Bytes(Storage, Storage + Writer.WriteIndex), Expected) << C.Encoded;

    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Expected.data(), static_cast<uint32_t>(Expected.size()));
    // 9 is no possible major type, which has three bits, so a result of 0 must come from the call.
    uint8_t Major = 9;
    uint64_t Argument = 0;
    uint32_t HeadLength = 0;
    ASSERT_EQ(Zvm_Cbor_PeekHead(&Reader, &Major, &Argument, &HeadLength), 0);
    EXPECT_EQ(Major, 0);
    EXPECT_EQ(Argument, C.Argument);
    EXPECT_EQ(HeadLength, Expected.size());
    // Peeking reports the head's length but does not step over it.
    EXPECT_EQ(Reader.ReadIndex, 0u);
  }
  // Additional information 28..31 has no definite argument.
  for (uint8_t Byte : {0x1C, 0x1F, 0x9F}) {
    // 0x1F and 0x9F both carry 31 in the low five bits, which for an array marks the indefinite
    // form. PeekHead refuses that too, so such heads need the array or map reader.
    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, &Byte, 1);
    uint8_t Major;
    uint64_t Argument = 7;
    uint32_t HeadLength = 7;
    EXPECT_EQ(Zvm_Cbor_PeekHead(&Reader, &Major, &Argument, &HeadLength), ZVM_ERROR_OVERFLOW);
    EXPECT_EQ(Argument, 0u);
  }
}

// Nesting within the limit is skipped; one level deeper fails, and so does
// nesting far beyond it, without recursion.
TEST(Cbor, SkipLimitsTheNestingDepth) {
  // An array of one element, an indefinite array and a map of one pair: each opens one level per
  // head.
  for (uint8_t Open : {0x81, 0x9F, 0xA1}) {
    for (int Depth : {ZVM_CBOR_MAX_DEPTH, ZVM_CBOR_MAX_DEPTH + 1, 100000}) {
      SCOPED_TRACE(std::to_string(Open) + " x " + std::to_string(Depth));
      Bytes Data;
      for (int i = 0; i < Depth; ++i) {
        if (Open == 0xA1) Data.push_back(0x00);  // a key before each nested value
        // For a map the head goes in front of the key just added, so two levels give a1 00 a1 00.
        // The other two kinds are simply appended.
        Data.insert(Data.end() - (Open == 0xA1 ? 1 : 0), Open);
      }
      // The innermost value, which completes the nest; without it the definite kinds would be
      // truncated and fail for another reason.
      Data.push_back(0x00);
      // Each open indefinite array needs its own break.
      if (Open == 0x9F) Data.insert(Data.end(), static_cast<size_t>(Depth), 0xFF);
      Zvm_CborBuffer Reader;
      Zvm_Cbor_InitReader(&Reader, Data.data(), static_cast<uint32_t>(Data.size()));
      bool Within = Depth <= ZVM_CBOR_MAX_DEPTH;
      EXPECT_EQ(Zvm_Cbor_Skip(&Reader), Within ? 0 : ZVM_ERROR_OVERFLOW);
      // The position is checked only after success; a refused item may leave the index somewhere
      // inside the data.
      if (Within) {
        EXPECT_EQ(Reader.ReadIndex, Data.size());
      }
    }
  }
}

TEST(Cbor, ReadersOfOptionalItems) {
  Bytes Data = Hex("01ff");
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, Data.data(), 2);
  uint8_t IsBreak = 9;
  // Asking for a break or null that is not there is no error: the call succeeds, reports 0 and
  // consumes nothing, so a caller can probe before reading.
  ASSERT_EQ(Zvm_Cbor_ReadBreak(&Reader, &IsBreak), 0);
  EXPECT_EQ(IsBreak, 0);
  EXPECT_EQ(Reader.ReadIndex, 0u);
  uint8_t IsNull = 9;
  ASSERT_EQ(Zvm_Cbor_ReadNull(&Reader, &IsNull), 0);
  EXPECT_EQ(IsNull, 0);
  uint8_t Value = 9;
  // A bool is not optional in this way: another item in its place is an error, and the output is
  // cleared.
  EXPECT_EQ(Zvm_Cbor_ReadBool(&Reader, &Value), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Value, 0);
  // Steps over the 01, which is still unread after the three calls above, and brings the reader to
  // the ff.
  ASSERT_EQ(Zvm_Cbor_SkipBytes(&Reader, 1), 0);
  ASSERT_EQ(Zvm_Cbor_ReadBreak(&Reader, &IsBreak), 0);
  EXPECT_EQ(IsBreak, 1);
  EXPECT_EQ(Reader.ReadIndex, 2u);
  // At the end of the data there is nothing to look at.
  EXPECT_EQ(Zvm_Cbor_ReadBreak(&Reader, &IsBreak), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Zvm_Cbor_ReadUndefined(&Reader, &IsNull), ZVM_ERROR_OVERFLOW);
  uint8_t Major = 9, Info = 9;
  EXPECT_EQ(Zvm_Cbor_ReadInitialByte(&Reader, &Major, &Info), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Major, 0);
  EXPECT_EQ(Info, 0);
}

TEST(Cbor, StringsMustFitTheCallersBuffer) {
  Bytes Data = Hex("450102030405");
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, Data.data(), 6);
  uint8_t Out[4];
  uint32_t Length = 9;
  // All five content bytes are present, so the failure comes from the four-byte buffer alone.
  EXPECT_EQ(Zvm_Cbor_ReadByteString(&Reader, Out, sizeof Out, &Length), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Length, 0u);
  // The head is already consumed here, so repeating the call with a larger buffer would start in
  // the content.
  EXPECT_EQ(Reader.ReadIndex, 1u);  // behind the head

  Bytes Text = Hex("63616263");
  char CString[4];
  // "abc" needs four bytes with its terminator. Size 3 fails but still leaves an empty string;
  // with size 0 there is no room even for a terminator, so the buffer is not looked at.
  for (uint32_t Size : {4u, 3u, 0u}) {
    Zvm_Cbor_InitReader(&Reader, Text.data(), 4);
    // The filler makes sure that a terminator found later was written by the call.
    std::memset(CString, 'x', sizeof CString);
    Zvm_Error Result = Zvm_Cbor_ReadCString(&Reader, CString, Size);
    if (Size == 4) {
      EXPECT_EQ(Result, 0);
      EXPECT_STREQ(CString, "abc");
    } else {
      EXPECT_EQ(Result, ZVM_ERROR_OVERFLOW);
      if (Size > 0) {
        EXPECT_STREQ(CString, "");
      }
    }
  }
  // Wrong major type: nothing is consumed.
  Zvm_Cbor_InitReader(&Reader, Text.data(), 4);
  EXPECT_EQ(Zvm_Cbor_ReadByteString(&Reader, Out, sizeof Out, &Length), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Reader.ReadIndex, 0u);
}

TEST(Cbor, WritesStopAtTheCapacity) {
  uint8_t Storage[4] = {};
  Zvm_CborBuffer Writer;
  // The capacity is one less than the array, so Storage[3] is a guard that must stay 0.
  Zvm_Cbor_InitBuffer(&Writer, Storage, 3);
  // The head fits, the content does not: the head stays, the call fails.
  EXPECT_EQ(Zvm_Cbor_WriteByteString(&Writer, "\x01\x02\x03", 3), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Writer.WriteIndex, 1u);
  EXPECT_EQ(Storage[3], 0);
  // Head and letter take the two bytes left after the kept head, filling the buffer exactly: 1 + 2
  // = 3.
  EXPECT_EQ(Zvm_Cbor_WriteCString(&Writer, "a"), 0);
  EXPECT_EQ(Writer.WriteIndex, 3u);
  EXPECT_EQ(Zvm_Cbor_WriteNull(&Writer), ZVM_ERROR_OVERFLOW);
  // Nine bytes are more than a uint64_t holds. The read with the same width also sets its result
  // to 0.
  EXPECT_EQ(Zvm_Cbor_WriteBigEndian(&Writer, 1, 9), ZVM_ERROR_OVERFLOW);
  uint64_t Value = 7;
  EXPECT_EQ(Zvm_Cbor_ReadBigEndian(&Writer, 9, &Value), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Value, 0u);

  // A reader is read-only.
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, Storage, 3);
  EXPECT_EQ(Zvm_Cbor_WriteNull(&Reader), ZVM_ERROR_OVERFLOW);
  // CopyItem into a full writer fails after the reader has moved on.
  Zvm_Cbor_Reset(&Writer);
  Zvm_CborBuffer Source;
  Bytes Data = Hex("83010203");
  Zvm_Cbor_InitReader(&Source, Data.data(), 4);
  // The item has four bytes and the capacity is three. Nothing of it is written, unlike the string
  // above, whose head stayed.
  EXPECT_EQ(Zvm_Cbor_CopyItem(&Writer, &Source), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Writer.WriteIndex, 0u);

  Zvm_Error Result = 0;
  // Storage is a local array owned by the test; disposing detaches the writer from it and leaves
  // no capacity to write to.
  Zvm_Cbor_Dispose(&Writer, &Result);
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(Writer.WriteData, nullptr);
  EXPECT_EQ(Writer.Capacity, 0u);
}

TEST(Cbor, BoolWritesOnlyFalseOrTrue) {
  uint8_t Storage[3];
  Zvm_CborBuffer Writer;
  Zvm_Cbor_InitBuffer(&Writer, Storage, sizeof Storage);
  ASSERT_EQ(Zvm_Cbor_WriteBool(&Writer, 0), 0);
  ASSERT_EQ(Zvm_Cbor_WriteBool(&Writer, 1), 0);
  // Any other nonzero value must not reach the encoding as it is: 2 comes out as f5, the same as
  // 1.
  ASSERT_EQ(Zvm_Cbor_WriteBool(&Writer, 2), 0);
  EXPECT_EQ(Bytes(Storage, Storage + 3), Hex("f4f5f5"));
}

// Random bytes: skipping either succeeds or fails with -1024, and never
// moves past the data.
TEST(Cbor, RandomInputStaysInsideTheBuffer) {
  // A fixed seed gives the same inputs on every run, so a failing round can be repeated.
  std::mt19937 Random(4711);
  for (int Round = 0; Round < 20000; ++Round) {
    // Lengths run from 0 to 23, which also keeps the recursion of Read shallow.
    Bytes Data(Random() % 24);
    for (uint8_t& Byte : Data) Byte = static_cast<uint8_t>(Random());
    Zvm_CborBuffer Reader;
    Zvm_Cbor_InitReader(&Reader, Data.data(), static_cast<uint32_t>(Data.size()));
    Zvm_Error Result = Zvm_Cbor_Skip(&Reader);
    ASSERT_TRUE(Result == 0 || Result == ZVM_ERROR_OVERFLOW);
    ASSERT_LE(Reader.ReadIndex, Data.size());
    Zvm_Cbor_InitReader(&Reader, Data.data(), static_cast<uint32_t>(Data.size()));
    Item Decoded{};
    // Skip and Read are each held to the same limits, but their results are not compared with one
    // another.
    Result = Read(&Reader, &Decoded);
    ASSERT_TRUE(Result == 0 || Result == ZVM_ERROR_OVERFLOW);
    ASSERT_LE(Reader.ReadIndex, Data.size());
  }
}

}  // namespace
