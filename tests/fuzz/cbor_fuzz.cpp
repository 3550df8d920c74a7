// The CBOR reader: a skip over any input against a reference walk of the
// item, the copy of an item against its bytes, and typed reads whose values
// read back the same after writing them again.
#include "fuzz/fuzz_target.h"
#include "util/cbor.h"

namespace {

constexpr uint64_t NoItem = ~0ull;

// The reference: where the item at At ends (NoItem when the skip must
// fail), written from the format's definition as a recursion; Open counts
// the arrays and maps around the item that hold items or are indefinite.
uint64_t ReferenceEnd(const fuzz::Bytes& D, uint64_t At, int Open) {
  if (At >= D.size()) return NoItem;
  uint8_t Initial = D[At];
  uint8_t Major = Initial >> 5, Info = Initial & 0x1F;
  uint64_t Argument = Info;
  uint64_t After = At + 1;
  if (Info >= 24 && Info <= 27) {
    uint64_t Count = 1ull << (Info - 24);
    if (After + Count > D.size()) return NoItem;
    Argument = 0;
    for (uint64_t i = 0; i < Count; ++i) Argument = Argument << 8 | D[After + i];
    After += Count;
  } else if (Info >= 28 && !(Info == 31 && (Major == 4 || Major == 5))) {
    return NoItem;  // reserved, or indefinite where only containers may be
  }
  switch (Major) {
    case 0:
      return After;
    case 1:
      // Negative integers below the signed 64-bit range are outside the
      // reader's subset, in a skip too.
      return Argument <= 0x7FFFFFFFFFFFFFFFull ? After : NoItem;
    case 2:
    case 3:
      return Argument <= D.size() - After ? After + Argument : NoItem;
    case 4:
    case 5: {
      bool Indefinite = Info == 31;
      if (!Indefinite && Argument == 0) return After;
      if (Open == ZVM_CBOR_MAX_DEPTH) return NoItem;
      if (Indefinite) {
        for (uint64_t Items = 0;; ++Items) {
          if (After >= D.size()) return NoItem;
          if (D[After] == 0xFF) return (Major == 5 && Items % 2 == 1) ? NoItem : After + 1;
          After = ReferenceEnd(D, After, Open + 1);
          if (After == NoItem) return NoItem;
        }
      }
      uint64_t Items = Major == 5 ? 2 * Argument : Argument;
      if (Argument > D.size()) return NoItem;  // more items than bytes: cut short either way
      for (uint64_t i = 0; i < Items; ++i) {
        After = ReferenceEnd(D, After, Open + 1);
        if (After == NoItem) return NoItem;
      }
      return After;
    }
    case 6:
      return NoItem;
    default:
      return Initial >= 0xF4 && Initial <= 0xF7 ? After : NoItem;
  }
}

void CheckSkipAndCopy(const fuzz::Bytes& D) {
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, D.data(), static_cast<uint32_t>(D.size()));
  Zvm_Error Result = Zvm_Cbor_Skip(&Reader);
  uint64_t Expected = ReferenceEnd(D, 0, 0);
  FUZZ_CHECK((Result == ZVM_OK) == (Expected != NoItem));
  if (Result != ZVM_OK) return;
  FUZZ_CHECK(Reader.ReadIndex == Expected);

  fuzz::Bytes Copy(D.size());
  Zvm_CborBuffer Writer;
  Zvm_Cbor_InitBuffer(&Writer, Copy.data(), static_cast<uint32_t>(Copy.size()));
  Zvm_Cbor_InitReader(&Reader, D.data(), static_cast<uint32_t>(D.size()));
  FUZZ_CHECK(Zvm_Cbor_CopyItem(&Writer, &Reader) == ZVM_OK);
  FUZZ_CHECK(Writer.WriteIndex == Expected && Reader.ReadIndex == Expected);
  FUZZ_CHECK(std::memcmp(Copy.data(), D.data(), Expected) == 0);
  // One byte short of room: the copy fails and writes nothing past it.
  if (Expected > 0) {
    Zvm_Cbor_InitBuffer(&Writer, Copy.data(), static_cast<uint32_t>(Expected - 1));
    Zvm_Cbor_InitReader(&Reader, D.data(), static_cast<uint32_t>(D.size()));
    FUZZ_CHECK(Zvm_Cbor_CopyItem(&Writer, &Reader) != ZVM_OK);
    FUZZ_CHECK(Writer.WriteIndex == 0);
  }
}

// Writes a value again with the writer and reads it back with the reader
// that gave it.
template <typename Write, typename Read>
void RoundTrip(Write W, Read R) {
  uint8_t Buffer[600];
  Zvm_CborBuffer Writer;
  Zvm_Cbor_InitBuffer(&Writer, Buffer, sizeof Buffer);
  FUZZ_CHECK(W(&Writer) == ZVM_OK);
  Zvm_CborBuffer Again;
  Zvm_Cbor_InitReader(&Again, Buffer, Writer.WriteIndex);
  FUZZ_CHECK(R(&Again) == ZVM_OK);
  FUZZ_CHECK(Again.ReadIndex == Writer.WriteIndex);
}

// Typed reads chosen by the input's first bytes over the rest: every
// success stays inside the data and reads back the same after writing it
// again; every failure zeroes what it gives.
void CheckTypedReads(fuzz::Input& In) {
  fuzz::Bytes Ops = In.Take(In.Byte() % 16);
  fuzz::Bytes D = In.Rest();
  Zvm_CborBuffer Reader;
  Zvm_Cbor_InitReader(&Reader, D.data(), static_cast<uint32_t>(D.size()));
  for (uint8_t Op : Ops) {
    uint32_t Before = Reader.ReadIndex;
    Zvm_Error Result = ZVM_OK;
    switch (Op % 9) {
      case 0: {
        uint64_t V;
        Result = Zvm_Cbor_ReadUInt(&Reader, &V);
        if (Result == ZVM_OK) {
          RoundTrip([&](Zvm_CborBuffer* B) { return Zvm_Cbor_WriteUInt(B, V); },
                    [&](Zvm_CborBuffer* B) {
                      uint64_t W;
                      Zvm_Error R = Zvm_Cbor_ReadUInt(B, &W);
                      return R == ZVM_OK && W == V ? ZVM_OK : ZVM_ERROR_MALFORMED;
                    });
        } else {
          FUZZ_CHECK(V == 0);
        }
        break;
      }
      case 1: {
        int64_t V;
        Result = Zvm_Cbor_ReadInt(&Reader, &V);
        if (Result == ZVM_OK) {
          RoundTrip([&](Zvm_CborBuffer* B) { return Zvm_Cbor_WriteInt(B, V); },
                    [&](Zvm_CborBuffer* B) {
                      int64_t W;
                      Zvm_Error R = Zvm_Cbor_ReadInt(B, &W);
                      return R == ZVM_OK && W == V ? ZVM_OK : ZVM_ERROR_MALFORMED;
                    });
        } else {
          FUZZ_CHECK(V == 0);
        }
        break;
      }
      case 2:
      case 3: {
        char Text[512];
        uint32_t Size = 1 + Op % 200, Length = 77;
        Result = Op % 9 == 2 ? Zvm_Cbor_ReadByteString(&Reader, Text, Size, &Length)
                             : Zvm_Cbor_ReadTextString(&Reader, Text, Size, &Length);
        FUZZ_CHECK(Length <= Size);
        if (Result == ZVM_OK) {
          FUZZ_CHECK(Reader.ReadIndex - Before >= Length);
          FUZZ_CHECK(std::memcmp(Text, D.data() + Reader.ReadIndex - Length, Length) == 0);
        } else {
          FUZZ_CHECK(Length == 0);
        }
        break;
      }
      case 4: {
        char Text[64];
        std::memset(Text, 'x', sizeof Text);
        Result = Zvm_Cbor_ReadCString(&Reader, Text, sizeof Text);
        FUZZ_CHECK(std::memchr(Text, 0, sizeof Text) != nullptr);
        break;
      }
      case 5:
      case 6: {
        int32_t Count;
        Result = Op % 9 == 5 ? Zvm_Cbor_ReadArrayHead(&Reader, &Count) : Zvm_Cbor_ReadMapHead(&Reader, &Count);
        FUZZ_CHECK(Count >= -1);
        if (Result != ZVM_OK) FUZZ_CHECK(Count == 0);
        break;
      }
      case 7: {
        uint8_t Flag = 9;
        Result = Zvm_Cbor_ReadBool(&Reader, &Flag);
        FUZZ_CHECK(Flag <= 1);
        break;
      }
      default: {
        uint8_t Present = 9;
        Result = Zvm_Cbor_ReadNull(&Reader, &Present);
        FUZZ_CHECK(Present <= 1);
        if (Result == ZVM_OK) Result = Zvm_Cbor_Skip(&Reader);
        break;
      }
    }
    FUZZ_CHECK(Result == ZVM_OK || Result == ZVM_ERROR_MALFORMED || Result == ZVM_ERROR_OVERFLOW);
    FUZZ_CHECK(Reader.ReadIndex >= Before && Reader.ReadIndex <= D.size());
    if (Result != ZVM_OK) break;
  }
}

fuzz::Bytes Encoded(void (*Write)(Zvm_CborBuffer*)) {
  uint8_t Buffer[256];
  Zvm_CborBuffer Writer;
  Zvm_Cbor_InitBuffer(&Writer, Buffer, sizeof Buffer);
  Write(&Writer);
  return fuzz::Bytes(Buffer, Buffer + Writer.WriteIndex);
}

}  // namespace

// Byte 0 even: the skip and copy of the rest; odd: typed reads.
ZVM_FUZZ_TARGET(cbor) {
  fuzz::Input In(Data, Size);
  if (In.Byte() % 2 == 0) {
    CheckSkipAndCopy(In.Rest());
  } else {
    CheckTypedReads(In);
  }
}

ZVM_FUZZ_SEEDS(cbor) {
  auto Skip = [](fuzz::Bytes Item) {
    Item.insert(Item.begin(), 0);
    return Item;
  };
  auto Reads = [](fuzz::Bytes Ops, fuzz::Bytes Item) {
    fuzz::Bytes Out{1, static_cast<uint8_t>(Ops.size())};
    Out.insert(Out.end(), Ops.begin(), Ops.end());
    Out.insert(Out.end(), Item.begin(), Item.end());
    return Out;
  };
  // A request as the remote procedure calls send them: an array of id,
  // method name and a map of parameters.
  fuzz::Bytes Request = Encoded([](Zvm_CborBuffer* W) {
    Zvm_Cbor_WriteArrayHead(W, 3);
    Zvm_Cbor_WriteUInt(W, 7);
    Zvm_Cbor_WriteCString(W, "values.get");
    Zvm_Cbor_WriteMapHead(W, ZVM_CBOR_INDEFINITE);
    Zvm_Cbor_WriteCString(W, "ids");
    Zvm_Cbor_WriteArrayHead(W, 2);
    Zvm_Cbor_WriteUInt(W, 70);
    Zvm_Cbor_WriteUInt(W, 19261);
    Zvm_Cbor_WriteCString(W, "raw");
    Zvm_Cbor_WriteBool(W, 1);
    Zvm_Cbor_WriteCString(W, "blob");
    Zvm_Cbor_WriteByteString(W, "\x01\x02\x03", 3);
    Zvm_Cbor_WriteCString(W, "min");
    Zvm_Cbor_WriteInt(W, -0x7FFFFFFFFFFFFFFFll - 1);
    Zvm_Cbor_WriteNull(W);
    Zvm_Cbor_WriteUndefined(W);
    Zvm_Cbor_WriteBreak(W);
  });
  fuzz::Bytes Numbers = Encoded([](Zvm_CborBuffer* W) {
    Zvm_Cbor_WriteUInt(W, 0xFFFFFFFFFFFFFFFFull);
    Zvm_Cbor_WriteInt(W, -500);
    Zvm_Cbor_WriteCString(W, "Kollektor");
    Zvm_Cbor_WriteByteString(W, "\0\xFF", 2);
  });
  return {Skip(Request), Skip(Numbers), Skip({0x9F, 0x9F, 0xFF, 0xFF}), Skip({0xA1, 0x01, 0x80}),
          Reads({5, 0, 3, 8}, Request), Reads({0, 1, 3, 2}, Numbers), Reads({4, 6, 7}, {0x63, 'a', 'b', 'c', 0xA0, 0xF5})};
}
