// The settings buffer: chunk layout, the integer and byte-string encoding,
// the resumable writer, the reader with its older record formats, and a round
// trip of every value of settings block 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "values/value_store.h"
#include "storage/redundant_storage.h"
#include "storage/storage_test_support.h"
#include "util/crc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small directory of its own: ids 5, 6, 7 ... with variables in one block.
struct TestValue {
  // Offset counts from the start of TestBlock. Key 0 means that the value has no storage key.
  ValueId Id;
  uint16_t Type;
  uint32_t Offset;
  uint32_t Key;
};

// The test's values live at the start of the volatile block: a descriptor
// names its variable by block and offset.
constexpr uint32_t TestBlockSize = 128;
uint8_t* const TestBlock = ValueStoreVolatile;
std::vector<TestValue> TestValues;
// Runs parallel to TestValues: entry i describes value i. Add rebuilds it, so a pointer that
// TestFind returned is stale after the next Add.
std::vector<ValueDescriptor> TestDescriptors;

const ValueDescriptor* TestFind(ValueId Id) {
  for (size_t i = 0; i < TestValues.size(); ++i) {
    if (TestValues[i].Id == Id) return &TestDescriptors[i];
  }
  return nullptr;
}

// Takes the first id above the given one in list order, which is the next id only because values
// are added in ascending order. Asking with 0 gives the first value, and the answer 0 ends a walk.
ValueId TestNext(ValueId Id) {
  for (const TestValue& Value : TestValues) {
    if (Value.Id > Id) return Value.Id;
  }
  return 0;
}

uint32_t TestKey(ValueId Id) {
  for (const TestValue& Value : TestValues) {
    if (Value.Id == Id) return Value.Key;
  }
  return 0;
}

// Key 0 is refused before the comparison; otherwise it would match the first value that was added
// without a key.
ValueId TestIdOfKey(uint32_t Key) {
  for (const TestValue& Value : TestValues) {
    if (Key != 0 && Value.Key == Key) return Value.Id;
  }
  return 0;
}

// Keyed chooses what names a value in a chunk: with 1 it is the storage key and the writer gives
// KeyedHeader, with 0 it is the id and the writer gives IdHeader.
RedsDescriptor TestDirectory(uint32_t Keyed) {
  RedsDescriptor Reds{};
  Reds.FindDescriptor = TestFind;
  Reds.NextId = TestNext;
  Reds.KeyOfId = TestKey;
  Reds.IdOfKey = TestIdOfKey;
  Reds.Keyed = Keyed;
  return Reds;
}

class SettingsBufferTest : public ::testing::Test {
 protected:
  // The block and the two lists outlive the fixture, so what one test leaves there would reach the
  // next one.
  void SetUp() override {
    std::memset(TestBlock, 0, TestBlockSize);
    TestValues.clear();
    TestDescriptors.clear();
    State = std::make_unique<RedsState>();
    std::memset(static_cast<void*>(State.get()), 0, sizeof *State);
  }

  // Values are added in ascending id order.
  void Add(ValueId Id, uint16_t Type, uint32_t Offset, uint32_t Key = 0) {
    // The descriptors are built anew from the whole list, which keeps both lists at the same
    // length and order.
    TestValues.push_back({Id, Type, Offset, Key});
    TestDescriptors.clear();
    for (const TestValue& Value : TestValues) {
      ValueDescriptor Descriptor{};
      // The block number goes into the top byte and the offset into the 24 bits below it, so a
      // value at offset 4 gets the block number shifted left by 24, plus 4.
      Descriptor.Target.Word = ValueTarget::Volatile << 24 | Value.Offset;
      Descriptor.Type = Value.Type;
      TestDescriptors.push_back(Descriptor);
    }
  }

  // Has to run before Write or Read, because SetUp leaves the state without a directory or data
  // range. The state keeps a pointer to the fixture's Directory, which is declared before State
  // and so is destroyed after it. Values may still be added later, as the directory functions look
  // at the lists on each call.
  void Use(uint32_t Keyed) {
    Directory = TestDirectory(Keyed);
    State->Descriptor = &Directory;
    State->Data = TestBlock;
    State->DataLength = TestBlockSize;
  }

  // Resume goes in as the id to begin with, 0 for the first value, and comes back as the first id
  // not yet written, or 0 at the end. The result is 1 while values are left. The copy takes all
  // Size bytes, so the comparisons cover the fill as well.
  Bytes Write(ValueId* Resume, int32_t Size, int32_t* Result = nullptr) {
    int32_t R = RedundantStorage_WriteValuesToBufferKeyed(State.get(), Resume, Size);
    if (Result != nullptr) *Result = R;
    return Bytes(State->Buffer, State->Buffer + Size);
  }

  int32_t Read(const Bytes& Chunk) {
    // The data pointer of an empty vector may be null, which memcpy does not allow even for a
    // length of 0.
    if (!Chunk.empty()) std::memcpy(State->Buffer, Chunk.data(), Chunk.size());
    // The mark for "no header record read": a test that still finds -1 afterwards knows that the
    // reader took no data version from the chunk.
    State->DataVersion = -1;
    return RedundantStorage_ReadValuesFromBufferKeyed(State.get(), static_cast<int32_t>(Chunk.size()));
  }

  RedsDescriptor Directory{};
  std::unique_ptr<RedsState> State;
};

// Laid out as Record0 builds it: id 0, the value 0x00030001 with its low byte first, and the
// CRC-16. The high half of the value is the format (3 for keys, 2 for ids) and the low half the
// data version, 1. The ninth byte, 0xBF, opens a map of open length.
const Bytes KeyedHeader = {0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x5C, 0xC1, 0xBF};
const Bytes IdHeader = {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x84, 0xD8, 0xBF};

// The fill 0xFF is also the byte that closes an open map, so a reader that reaches it where a key
// should stand is at the end. Size must not be less than header and pairs together, or resize cuts
// them.
Bytes Chunk(const Bytes& Header, const Bytes& Pairs, size_t Size) {
  Bytes Out = Header;
  Out.insert(Out.end(), Pairs.begin(), Pairs.end());
  Out.resize(Size, 0xFF);
  return Out;
}

TEST_F(SettingsBufferTest, EmptyDirectoryGivesHeaderAndFill) {
  Use(1);
  ValueId Resume = 0;
  int32_t Result = -1;
  Bytes Out = Write(&Resume, 240, &Result);
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(Resume, 0);
  EXPECT_EQ(Out, Chunk(KeyedHeader, {}, 240));
  // The same chunk carries no content for a reader, but it is a map chunk.
  EXPECT_EQ(Read(Out), 1);
}

// A variable outside the range is dropped, not put off: the result is 0, so no later chunk is
// promised for it.
TEST_F(SettingsBufferTest, ValueOutsideTheDataRangeIsNotWritten) {
  Add(5, VALUE_TYPE_U8, 0, 77);
  Use(1);
  State->DataLength = 0;  // the range holds no variable
  ValueId Resume = 0;
  int32_t Result = -1;
  EXPECT_EQ(Write(&Resume, 64, &Result), Chunk(KeyedHeader, {}, 64));
  EXPECT_EQ(Result, 0);
}

TEST_F(SettingsBufferTest, IntegerEncodingTable) {
  Add(5, VALUE_TYPE_32, 0);
  Use(0);  // keyed by id: the key is the byte 05
  struct Row {
    int32_t Value;
    Bytes Encoded;
  };
  // Numbers up to 23 sit in the head byte itself; 0x18, 0x19 and 0x1A announce one, two or four
  // more bytes, high byte first. A negative n is stored as -1 - n with 0x20 added to the head: -25
  // becomes 24, hence 0x38 0x18, and INT32_MIN becomes 0x7FFFFFFF. The rows stand on both sides of
  // each change of length.
  const Row Rows[] = {
      {23, {0x17}},
      {24, {0x18, 0x18}},
      {255, {0x18, 0xFF}},
      {256, {0x19, 0x01, 0x00}},
      {65535, {0x19, 0xFF, 0xFF}},
      {65536, {0x1A, 0x00, 0x01, 0x00, 0x00}},
      {-1, {0x20}},
      {-24, {0x37}},
      {-25, {0x38, 0x18}},
      {INT32_MIN, {0x3A, 0x7F, 0xFF, 0xFF, 0xFF}},
      {INT32_MAX, {0x1A, 0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Value);
    std::memcpy(TestBlock, &R.Value, 4);
    ValueId Resume = 0;
    Bytes Pair = {0x05};
    Pair.insert(Pair.end(), R.Encoded.begin(), R.Encoded.end());
    Bytes Out = Write(&Resume, 32);
    EXPECT_EQ(Out, Chunk(IdHeader, Pair, 32));
    // And back.
    std::memset(TestBlock, 0, 4);
    EXPECT_EQ(Read(Out), 1);
    int32_t Back;
    std::memcpy(&Back, TestBlock, 4);
    EXPECT_EQ(Back, R.Value);
  }
}

// A byte string's head is 0x40 plus its length up to 23, so 12 bytes give 0x4C; 32 bytes need the
// longer head 0x58 0x20. The keys follow the integer rules: 0x1234 takes three bytes, 0x10 only
// one. Bytes 12 to 15 of the block belong to neither value and must not appear in the chunk.
TEST_F(SettingsBufferTest, BlobsAreByteStrings) {
  Add(5, VALUE_TYPE_BLOB + 12, 0, 0x1234);
  Add(6, VALUE_TYPE_BLOB + 32, 16, 0x10);
  Use(1);
  for (int i = 0; i < 48; ++i) TestBlock[i] = static_cast<uint8_t>(i + 1);
  ValueId Resume = 0;
  Bytes Out = Write(&Resume, 128);
  Bytes Pairs = {0x19, 0x12, 0x34, 0x4C};
  Pairs.insert(Pairs.end(), TestBlock, TestBlock + 12);
  Pairs.insert(Pairs.end(), {0x10, 0x58, 0x20});
  Pairs.insert(Pairs.end(), TestBlock + 16, TestBlock + 48);
  EXPECT_EQ(Out, Chunk(KeyedHeader, Pairs, 128));
}

TEST_F(SettingsBufferTest, AllValueTypesRoundTrip) {
  // Bit types count downwards from VALUE_TYPE_BIT0, so VALUE_TYPE_BIT0 - 3 is bit 3. The three
  // bits share byte 12, and reading one must leave the other two alone.
  const uint16_t Types[] = {VALUE_TYPE_S8, VALUE_TYPE_U8, VALUE_TYPE_S16, VALUE_TYPE_U16, VALUE_TYPE_32,
                            VALUE_TYPE_BIT0, VALUE_TYPE_BIT0 - 3, VALUE_TYPE_BIT7};
  const uint32_t Offsets[] = {0, 1, 2, 4, 8, 12, 12, 12};
  for (int i = 0; i < 8; ++i) Add(static_cast<ValueId>(10 + i), Types[i], Offsets[i], 100 + i);
  Use(1);
  // Mostly the limits of the types, low byte first: -128, 254, -32768, 65535 and INT32_MIN, then
  // 0x89 with bits 0, 3 and 7 set. Bytes 6 and 7 belong to no value; they are 0 here because the
  // block is cleared before the reading.
  const uint8_t Image[13] = {0x80, 0xFE, 0x00, 0x80, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0x00, 0x80, 0x89};
  std::memcpy(TestBlock, Image, sizeof Image);
  ValueId Resume = 0;
  // The eight pairs take 34 bytes, so together with the header they fit into this one chunk.
  Bytes Out = Write(&Resume, 64);
  std::memset(TestBlock, 0, TestBlockSize);
  EXPECT_EQ(Read(Out), 1);
  EXPECT_EQ(0, std::memcmp(TestBlock, Image, sizeof Image));
}

TEST_F(SettingsBufferTest, PairsNeverUseTheLastByteAndResumeWhereTheyStopped) {
  for (int i = 0; i < 6; ++i) Add(static_cast<ValueId>(20 + i), VALUE_TYPE_U16, 2 * i);
  Use(0);
  for (int i = 0; i < 12; ++i) TestBlock[i] = 0x80;  // every value 0x8080: pairs of 4 bytes
  // 9 + 4 + 4 = 17 bytes: a third pair would end on the last byte of 21.
  ValueId Resume = 0;
  int32_t Result = 0;
  Bytes First = Write(&Resume, 21, &Result);
  EXPECT_EQ(Result, 1);
  EXPECT_EQ(Resume, 22);
  // The third pair would fill bytes 17 to 20 exactly, but byte 20 has to stay 0xFF.
  EXPECT_EQ(First, Chunk(IdHeader, {0x14, 0x19, 0x80, 0x80, 0x15, 0x19, 0x80, 0x80}, 21));
  // A chunk one byte longer takes the third pair.
  Resume = 0;
  Write(&Resume, 22, &Result);
  EXPECT_EQ(Resume, 23);
  // Going on: the next chunks hold the rest, the last one ends the walk.
  Resume = 22;
  // Six values at two a chunk make three chunks: 20 and 21, 22 and 23, 24 and 25. The third leaves
  // nothing over, so it already returns 0 and sets Resume back to 0; no empty chunk follows.
  Write(&Resume, 21, &Result);
  EXPECT_EQ(Result, 1);
  EXPECT_EQ(Resume, 24);
  Write(&Resume, 21, &Result);
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(Resume, 0);
}

// With no room for any pair the value is not passed over: result 1 and Resume 30 offer it to the
// next chunk. The last byte is here the 0xBF of the header, not fill.
TEST_F(SettingsBufferTest, NineByteChunkHoldsOnlyTheHeader) {
  Add(30, VALUE_TYPE_U8, 0);
  Use(1);
  ValueId Resume = 0;
  int32_t Result = 0;
  EXPECT_EQ(Write(&Resume, 9, &Result), KeyedHeader);
  EXPECT_EQ(Result, 1);
  EXPECT_EQ(Resume, 30);
}

// The blob needs 35 bytes, one for the key, two for the head and 32 of data, while a 24-byte chunk
// has 14 between the header and its last byte. Stopping at it would bring the walk back to id 5
// each time, so it is left out and the result does not tell.
TEST_F(SettingsBufferTest, ValueTooLargeForAnEmptyChunkIsSkipped) {
  Add(5, VALUE_TYPE_BLOB + 32, 0);
  Add(6, VALUE_TYPE_U8, 40);
  Use(0);
  TestBlock[40] = 7;
  ValueId Resume = 0;
  int32_t Result = 1;
  Bytes Out = Write(&Resume, 24, &Result);
  EXPECT_EQ(Out, Chunk(IdHeader, {0x06, 0x07}, 24));
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(Resume, 0);
}

TEST_F(SettingsBufferTest, ReaderEdgeCases) {
  Add(5, VALUE_TYPE_U8, 0, 0x51);
  Add(6, VALUE_TYPE_BLOB + 12, 4, 0x52);
  Add(7, VALUE_TYPE_U8, 1, 0x53);
  Use(1);
  struct Case {
    const char* Name;
    Bytes Chunk;
    int32_t Result;
    Bytes Expect;  // TestBlock[0..16)
  };
  Bytes Twelve(12);
  for (int i = 0; i < 12; ++i) Twelve[i] = static_cast<uint8_t>(0xA0 + i);
  // Head and Count are passed separately and have to agree: 0x50 goes with 16 bytes, 0x44 with 4.
  auto BlobPair = [](uint8_t Head, size_t Count, uint8_t First) {
    Bytes Pair = {0x18, 0x52, Head};
    for (size_t i = 0; i < Count; ++i) Pair.push_back(static_cast<uint8_t>(First + i));
    return Pair;
  };
  Bytes Longer = BlobPair(0x50, 16, 0xA0);  // 16 bytes for a 12-byte value
  Longer.insert(Longer.end(), {0x18, 0x53, 0x09});
  // 4 bytes: not the value (half a value is neither the old nor the new
  // one), and the walk ends.
  Bytes Shorter = BlobPair(0x44, 4, 0xA0);
  Shorter.insert(Shorter.end(), {0x18, 0x53, 0x09});
  Bytes Expect16(16, 0);
  // The first 12 of the 16 bytes are taken and the other four stepped over, so the pair behind the
  // string is still found and puts 9 into byte 1.
  Bytes ExpectLonger = Expect16;
  ExpectLonger[1] = 9;
  std::copy(Twelve.begin(), Twelve.end(), ExpectLonger.begin() + 4);
  Bytes ExpectFirst = Expect16;
  ExpectFirst[0] = 3;
  Bytes ExpectSecond = Expect16;
  ExpectSecond[1] = 4;
  Bytes NoMap = KeyedHeader;
  NoMap.back() = 0xA1;  // a definite map: not ours
  NoMap.insert(NoMap.end(), {0x18, 0x51, 0x03});
  // A pair with an unknown key, with key 0 or with the wrong kind of value is stepped over, and
  // the valid pair behind it counts. A head the reader does not take, such as 0x1B or 0x1C, ends
  // the walk, so the valid pair behind that one must leave no trace.
  const Case Cases[] = {
      {"empty", {}, 0, Expect16},
      {"no map", Chunk(NoMap, {}, 32), 1, Expect16},
      {"longer byte string", Chunk(KeyedHeader, Longer, 64), 1, ExpectLonger},
      {"shorter byte string", Chunk(KeyedHeader, Shorter, 64), 1, Expect16},
      {"unknown key skipped", Chunk(KeyedHeader, {0x19, 0x77, 0x77, 0x05, 0x18, 0x53, 0x04}, 32), 1, ExpectSecond},
      {"key 0 skipped", Chunk(KeyedHeader, {0x00, 0x05, 0x18, 0x51, 0x03}, 32), 1, ExpectFirst},
      {"duplicates: the last wins", Chunk(KeyedHeader, {0x18, 0x51, 0x01, 0x18, 0x51, 0x03}, 32), 1, ExpectFirst},
      {"malformed key ends", Chunk(KeyedHeader, {0x1B, 0, 0, 0, 0, 0, 0, 0, 1, 0x18, 0x51, 0x03}, 32), 1, Expect16},
      {"malformed value ends", Chunk(KeyedHeader, {0x18, 0x51, 0x1C, 0x18, 0x53, 0x04}, 32), 1, Expect16},
      // A length beyond any chunk must neither wrap around nor read past it.
      {"huge byte string", Chunk(KeyedHeader, {0x18, 0x52, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0x18, 0x51, 3}, 32), 1,
       Expect16},
      {"huge string under a number", Chunk(KeyedHeader, {0x18, 0x51, 0x5A, 0xFF, 0xFF, 0xFF, 0xF0}, 32), 1,
       Expect16},
      {"byte string under a number is skipped", Chunk(KeyedHeader, {0x18, 0x51, 0x42, 1, 2, 0x18, 0x53, 4}, 32), 1,
       ExpectSecond},
      {"number under a blob is skipped", Chunk(KeyedHeader, {0x18, 0x52, 0x07, 0x18, 0x53, 0x04}, 32), 1,
       ExpectSecond},
      {"pair on the last byte is not read", Chunk(KeyedHeader, {0x18, 0x51, 0x03}, 12), 1, Expect16},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::memset(TestBlock, 0, TestBlockSize);
    // The result alone does not show that a value was taken: the chunk without a map returns 1 and
    // changes nothing. Hence the bytes are compared too.
    EXPECT_EQ(Read(C.Chunk), C.Result);
    EXPECT_EQ(Bytes(TestBlock, TestBlock + 16), C.Expect);
  }
}

// Fixed records of the older formats: {u16 id | u32 key, i32 value, CRC-16}.
Bytes Record0(uint16_t Id, int32_t Value) {
  Bytes R = {static_cast<uint8_t>(Id), static_cast<uint8_t>(Id >> 8)};
  // The cast makes the shifts work on the plain bit pattern: -300 is 0xFFFFFED4 and goes out as D4
  // FE FF FF.
  for (int i = 0; i < 4; ++i) R.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i)));
  uint16_t Crc = Zvm_Crc16_Calculate(R.data(), 6);
  R.push_back(static_cast<uint8_t>(Crc));
  R.push_back(static_cast<uint8_t>(Crc >> 8));
  return R;
}

// Two bytes longer than Record0 because of the wider key; the CRC covers the eight bytes before
// it.
Bytes Record1(uint32_t Key, int32_t Value) {
  Bytes R;
  for (int i = 0; i < 4; ++i) R.push_back(static_cast<uint8_t>(Key >> (8 * i)));
  for (int i = 0; i < 4; ++i) R.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i)));
  uint16_t Crc = Zvm_Crc16_Calculate(R.data(), 8);
  R.push_back(static_cast<uint8_t>(Crc));
  R.push_back(static_cast<uint8_t>(Crc >> 8));
  return R;
}

// Size only pads and never cuts, so 0 returns the parts just as joined.
Bytes Join(std::initializer_list<Bytes> Parts, size_t Size, uint8_t Fill = 0xFF) {
  Bytes Out;
  for (const Bytes& Part : Parts) Out.insert(Out.end(), Part.begin(), Part.end());
  if (Size > Out.size()) Out.resize(Size, Fill);
  return Out;
}

TEST_F(SettingsBufferTest, OlderRecordFormats) {
  Add(5, VALUE_TYPE_U8, 0, 0x51);
  Add(7, VALUE_TYPE_S16, 2, 0x53);
  Use(1);
  Bytes BadCrc = Record0(5, 99);
  // Byte 6 is the low byte of the CRC, so the id and the value stay intact and only the check
  // fails.
  BadCrc[6] ^= 1;
  Bytes Header0 = Record0(0, 0x00000001);  // data version 1, format 0: the empty header record
  Bytes Terminator;
  // Thirty records of 8 bytes make 240 bytes of nothing but headers.
  for (int i = 0; i < 30; ++i) Terminator = Join({Terminator, Header0}, 0);
  struct Case {
    const char* Name;
    Bytes Chunk;
    int32_t Result;
    uint8_t Value5;
    int16_t Value7;
    // The low half of the header's value: 0x00010004 means format 1 and data version 4. It stays
    // -1 where no good header record comes first.
    int32_t DataVersion;
  };
  // The header record decides how the bytes behind it are read, not the directory: the last row is
  // read by id although this directory is keyed. A record with a bad CRC still counts as content,
  // while a good one with an unknown key does not.
  const Case Cases[] = {
      {"format 0 records", Join({Record0(5, 17), Record0(7, -300)}, 32, 0), 1, 17, -300, -1},
      {"terminator block", Terminator, 0, 0, 0, 1},
      {"too short for a record", Bytes(7, 0), 0, 0, 0, -1},
      {"header to format 1", Join({Record0(0, 0x00010004), Record1(0x53, 1234), Record1(0x99, 5)}, 40, 0), 1, 0,
       1234, 4},
      {"format 1 unknown key only: no content", Join({Record0(0, 0x00010001), Record1(0x99, 5)}, 20, 0), 0, 0, 0, 1},
      {"bad record CRC is content", Join({BadCrc}, 8), 1, 0, 0, -1},
      {"header to the keyed map", Join({Record0(0, 0x00030001), {0xBF, 0x18, 0x51, 0x09, 0xFF}}, 24), 1, 9, 0, 1},
      {"header to the map by id", Join({Record0(0, 0x00020007), {0xBF, 0x07, 0x19, 0x01, 0x00, 0xFF}}, 24), 1, 0,
       256, 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::memset(TestBlock, 0, TestBlockSize);
    EXPECT_EQ(Read(C.Chunk), C.Result);
    EXPECT_EQ(TestBlock[0], C.Value5);
    int16_t Value7;
    std::memcpy(&Value7, TestBlock + 2, 2);
    EXPECT_EQ(Value7, C.Value7);
    EXPECT_EQ(State->DataVersion, C.DataVersion);
  }
}

// The directory could translate key 0x51 to id 5, so it is Keyed = 0 alone that keeps the keyed
// forms out. The map chunk returns 1 even so, as map chunks do whether or not a value is taken.
TEST_F(SettingsBufferTest, UnkeyedDirectoryIgnoresKeyedRecords) {
  Add(5, VALUE_TYPE_U8, 0, 0x51);
  Use(0);
  EXPECT_EQ(Read(Join({Record0(0, 0x00010001), Record1(0x51, 5)}, 20, 0)), 0);
  EXPECT_EQ(Read(Chunk(KeyedHeader, {0x18, 0x51, 0x05}, 16)), 1);
  EXPECT_EQ(TestBlock[0], 0);
  // By id it is read.
  EXPECT_EQ(Read(Chunk(IdHeader, {0x05, 0x05}, 16)), 1);
  EXPECT_EQ(TestBlock[0], 5);
}

// The check gets only bytes and a length, no state, so it judges the form and not whether a key is
// known. That is why the test needs neither Add nor Use.
TEST_F(SettingsBufferTest, CheckBeforeAnythingIsApplied) {
  const Bytes BadCrc = {0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x5C, 0xC0, 0xBF};
  struct Case {
    const char* Name;
    Bytes Chunk;
    Zvm_Error Result;
  };
  // Pairs cut off by the end of the chunk pass; heads of a kind that has no place in the map do
  // not. In the first row the second key is negative, 0x3A with 0x00010000 for -65537, and keys of
  // either sign are accepted.
  const Case Cases[] = {
      {"keyed pairs", Chunk(KeyedHeader, {0x18, 0x51, 0x09, 0x3A, 0x00, 0x01, 0x00, 0x00, 0x43, 1, 2, 3}, 32), 0},
      {"pairs by id", Chunk(IdHeader, {0x05, 0x05}, 16), 0},
      {"a value cut by the end", Chunk(KeyedHeader, {0x18, 0x51, 0x19, 0x01}, 13), 0},
      {"a byte string cut by the end", Chunk(KeyedHeader, {0x05, 0x45, 1, 2}, 14), 0},
      {"older records", Join({Record0(0, 0x00010001), Record1(0x53, 1234)}, 32), 0},
      {"a byte-string key", Chunk(KeyedHeader, {0x41, 0x00, 0x05}, 16), ZVM_ERROR_DATA},
      {"a text value", Chunk(KeyedHeader, {0x05, 0x61, 0x78}, 16), ZVM_ERROR_DATA},
      {"an eight-byte head", Chunk(KeyedHeader, {0x1B, 0, 0, 0, 0, 0, 0, 0, 1, 0x05}, 24), ZVM_ERROR_DATA},
      {"an indefinite head", Chunk(KeyedHeader, {0x05, 0x5F}, 16), ZVM_ERROR_DATA},
      {"no map", Join({Bytes(KeyedHeader.begin(), KeyedHeader.end() - 1), {0xA0}}, 16), ZVM_ERROR_DATA},
      {"format 4", Join({Record0(0, 0x00040001), {0xBF}}, 16), ZVM_ERROR_DATA},
      {"header CRC", Chunk(BadCrc, {}, 16), ZVM_ERROR_DATA},
      {"only the header record", Bytes(KeyedHeader.begin(), KeyedHeader.end() - 1), ZVM_ERROR_DATA},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(RedundantStorage_CheckBufferKeyed(C.Chunk.data(), static_cast<int32_t>(C.Chunk.size())), C.Result);
  }
  EXPECT_EQ(RedundantStorage_CheckBufferKeyed(nullptr, 512), ZVM_ERROR_DATA);
}

// ---- Every value of settings block 1 through chunks of 240 and 512 bytes.

class Block1RoundTrip : public ::testing::TestWithParam<int32_t> {};

TEST_P(Block1RoundTrip, InAnyOrder) {
  const int32_t Size = GetParam();
  storagetest::ResetValueStore();
  // Seeded with the chunk size, so a failing run can be repeated with the same values and the same
  // shuffle.
  std::mt19937 Random(Size);
  int32_t Written = storagetest::ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
  // Guards the test itself: with few values changed, the defaults restored below would hide values
  // that were lost.
  ASSERT_GT(Written, 300);
  Bytes Expected(ValueStoreBlock1, ValueStoreBlock1 + sizeof ValueStoreBlock1);

  auto State = storagetest::TransferState(ValueStoreBlock1, sizeof ValueStoreBlock1);
  std::vector<Bytes> Chunks;
  ValueId Resume = 0;
  int32_t Result;
  do {
    Result = RedundantStorage_WriteValuesToBufferKeyed(State.get(), &Resume, Size);
    Chunks.emplace_back(State->Buffer, State->Buffer + Size);
    ASSERT_EQ(Chunks.back()[Size - 1], 0xFF);
    // Stops a writer that keeps returning 1 without getting on, which would otherwise loop until
    // memory runs out.
    ASSERT_LT(Chunks.size(), 1000u);
  } while (Result == 1);
  EXPECT_EQ(Resume, 0);
  EXPECT_GT(Chunks.size(), 1u);

  // Written order, then reversed, then shuffled. Any order has to work, because each chunk carries
  // its own header and only whole pairs.
  for (int Order = 0; Order < 3; ++Order) {
    SCOPED_TRACE(Order);
    if (Order == 1) std::reverse(Chunks.begin(), Chunks.end());
    if (Order == 2) std::shuffle(Chunks.begin(), Chunks.end(), Random);
    // Without this the values of the pass before would still be in place, and a chunk that was not
    // applied would go unnoticed.
    ValueStore_CopyDefaultsBlock1();
    for (const Bytes& C : Chunks) {
      std::memcpy(State->Buffer, C.data(), C.size());
      State->DataVersion = -1;
      EXPECT_EQ(RedundantStorage_ReadValuesFromBufferKeyed(State.get(), Size), 1);
    }
    // Compares the whole block, so bytes that no chunk carries must equal their defaults.
    EXPECT_EQ(Bytes(ValueStoreBlock1, ValueStoreBlock1 + sizeof ValueStoreBlock1), Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(ChunkSizes, Block1RoundTrip, ::testing::Values(240, 512));

}  // namespace
