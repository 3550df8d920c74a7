// Host configuration records: chains built here, handed over as the
// configuration blob, loaded, checked and visited.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fakehost/fake_host.h"
#include "kernel/listener.h"
#include "platform/config_blobs.h"
#include "util/config_chain.h"
#include "util/config_records.h"
#include "util/crc.h"

namespace {

using configchain::Build;
using configchain::Bytes;
using configchain::End;
using configchain::Load;
using configchain::Preset;
using configchain::PutU32;
using configchain::Record;
using configchain::Text;

using Applied = std::vector<std::pair<uint16_t, uint32_t>>;

// Runs the value visit of set N and collects its (id, value) pairs in the order the callback
// receives them. The lambda captures nothing so that it can serve as a plain function pointer,
// which is why the vector travels through User. With First and Last both left at 0, ids up to
// 32767 come through, but 32768 does not. The visit's status is dropped unless Result is given.
Applied Visit(int32_t N, uint16_t First = 0, uint16_t Last = 0, Zvm_Error* Result = nullptr) {
  Applied Out;
  Zvm_Error Status = Zvm_Config_VisitValuePreset(
      N, First, Last, [](uint16_t Id, uint32_t Value, void* User) { static_cast<Applied*>(User)->emplace_back(Id, Value); },
      &Out);
  if (Result != nullptr) *Result = Status;
  return Out;
}

using Strings = std::vector<std::string>;

// Flattens each string record into one line so that index, order and missing strings can be
// compared in a single check. Result receives the status of the walk and must not be null.
Strings VisitStrings(Zvm_Error* Result) {
  Strings Out;
  *Result = Zvm_Config_ForEachStringRecord(
      [](int32_t Index, const char* A, const char* B, const char* C, void* User) {
        std::string Line = std::to_string(Index);
        // A null pointer becomes the word null, while an empty string would leave nothing behind
        // its bar, so the two stay distinguishable. Index 1 with "Vendor", "Model" and no third
        // string gives "1|Vendor|Model|null".
        for (const char* S : {A, B, C}) Line += S ? "|" + std::string(S) : "|null";
        static_cast<Strings*>(User)->push_back(Line);
      },
      &Out);
  return Out;
}

// The loaded chain and the registered listeners are shared state outside the fixture, so they are
// reset on both sides of each test. Tests that expect no chain depend on this.
class ConfigRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }
};

int Notifications = 0;
// Starts at a value that no notification here delivers, so reading 0 later proves that the
// listener ran and stored its argument.
uint32_t LastArgument = 99;
// Has static storage because its address is handed to the listener list and must stay valid while
// it is registered. The counts are globals because the callback captures nothing.
Zvm_Listener Counter{[](Zvm_ListenerEvent* Event) {
                       Notifications += 1;
                       LastArgument = Event->Argument;
                     },
                     0, nullptr};

TEST_F(ConfigRecordsTest, AGoodChainLoadsAndNotifiesItsListeners) {
  Notifications = 0;
  EXPECT_EQ(Zvm_Config_Initialize(), 0);  // no chain yet
  Zvm_Listener_AddListener(ZVM_CONFIG_LISTENER_ID, &Counter);
  // The second field of a preset record is the set number plus 2: the 1 here is set -1, and a 2
  // would be set 0. That is why set -1 is found below and set 0 is not.
  Bytes Chain = Build({{4, 1, 0, Preset(0, {{100, 7}, {200, 0xFFFFFFFF}})}, End});
  EXPECT_EQ(Load(Chain), 0);
  EXPECT_EQ(Notifications, 1);
  EXPECT_EQ(LastArgument, 0u);
  Zvm_ConfigStatus Status{};
  EXPECT_EQ(Zvm_Config_GetStatus(0, &Status), 0);
  EXPECT_EQ(Status.Status, 0);
  EXPECT_NE(Status.Chain, nullptr);
  // The valid length and the checksum both cover the whole chain, end record included.
  EXPECT_EQ(Status.ValidLength, Chain.size());
  EXPECT_EQ(Status.Crc, Zvm_Crc32_Calculate(Chain.data(), static_cast<int32_t>(Chain.size())));
  EXPECT_EQ(Zvm_Config_GetStatus(1, &Status), -10233);
  // A null status pointer is accepted for index 0 and still reports success, whereas index 1 is
  // refused even with a valid pointer.
  EXPECT_EQ(Zvm_Config_GetStatus(0, nullptr), 0);
  EXPECT_EQ(Zvm_Config_HasValuePreset(-1), 1);
  EXPECT_EQ(Zvm_Config_HasValuePreset(0), 0);
  EXPECT_EQ(Visit(-1), (Applied{{100, 7}, {200, 0xFFFFFFFF}}));
  // Initialising again registers nothing twice: the notification ends.
  EXPECT_EQ(Zvm_Config_Initialize(), 0);
  EXPECT_EQ(Notifications, 2);
  EXPECT_EQ(Zvm_Listener_HasSource(ZVM_CONFIG_LISTENER_ID), 1);
}

TEST_F(ConfigRecordsTest, WithoutAChainThereIsNoRecord) {
  EXPECT_EQ(Zvm_Config_Initialize(), 0);
  Zvm_ConfigStatus Status{};
  Zvm_Config_GetStatus(0, &Status);
  EXPECT_EQ(Status.Status, 0);
  EXPECT_EQ(Status.Chain, nullptr);
  EXPECT_EQ(Status.ValidLength, 0u);
  EXPECT_EQ(Status.Crc, 0u);
  EXPECT_EQ(Zvm_Config_HasValuePreset(-1), 0);
  // Preset to a non-zero value so that the check for 0 shows the output being cleared even when no
  // word is found.
  uint32_t Word = 5;
  EXPECT_EQ(Zvm_Config_GetFirstWord(&Word), -1);
  EXPECT_EQ(Word, 0u);
  // Begins at 1 because an absent chain counts as success for the visits: they must overwrite it
  // with 0 and call nothing.
  Zvm_Error Result = 1;
  EXPECT_EQ(VisitStrings(&Result), Strings{});
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(Visit(-1, 0, 0, &Result), Applied{});
  EXPECT_EQ(Result, 0);
}

TEST_F(ConfigRecordsTest, ADamagedChainIsNotUsedAtAll) {
  Bytes Chain = Build({{6, 0, 0, {1, 0, 0, 0}}, {4, 1, 0, Preset(0, {{100, 7}})}, End});
  // The word record takes 28 header bytes and 4 payload bytes, so the preset's header starts at 32
  // and its payload at 60. The changed byte is number 65.
  Chain[28 + 4 + 28 + 5] ^= 0x01;  // one bit of the preset's payload
  EXPECT_EQ(Load(Chain), -10234);
  Zvm_ConfigStatus Status{};
  Zvm_Config_GetStatus(0, &Status);
  EXPECT_EQ(Status.Status, -10234);
  EXPECT_EQ(Status.ValidLength, 32u);  // the word record before it
  EXPECT_EQ(Status.Crc, Zvm_Crc32_Calculate(Chain.data(), 32));
  uint32_t Word = 5;
  // Once loading has failed, readers answer -10239 instead of the load's own code, even though the
  // word record in front of the damage is intact.
  EXPECT_EQ(Zvm_Config_GetFirstWord(&Word), -10239);
  EXPECT_EQ(Word, 0u);
  EXPECT_EQ(Zvm_Config_HasValuePreset(-1), 0);
  Zvm_Error Result = 0;
  EXPECT_EQ(Visit(-1, 0, 0, &Result), Applied{});
  EXPECT_EQ(Result, -10239);
  VisitStrings(&Result);
  EXPECT_EQ(Result, -10239);
  EXPECT_EQ(Zvm_Config_ForEachRecordChecked(6, 0, [](int16_t, const uint8_t*, uint32_t, void*) { return 0; }, nullptr),
            -10239);
  // A chain that ends without its end record.
  EXPECT_EQ(Load(Build({{4, 1, 0, Preset(0, {{1, 1}})}})), -10236);
}

TEST_F(ConfigRecordsTest, EachCheckOfARecordHasItsCode) {
  Bytes Good = Build({{5, 0, 0, Text("abc")}});  // 31 bytes
  // Recomputes the header checksum, kept at offset 24 over the 24 bytes before it. Without this,
  // an edited length would already fail as -10234 and the length checks behind it would not be
  // reached.
  auto Resign = [](Bytes R) {
    PutU32(R, 24, Zvm_Crc32_Calculate(R.data(), 24));
    return R;
  };
  Bytes LongPayload = Good;
  // 28 + 4 = 32 bytes are claimed, but the record's total length is 31.
  PutU32(LongPayload, 16, 4);  // more payload than the record holds
  Bytes WrappingPayload = Good;
  PutU32(WrappingPayload, 16, 0xFFFFFFF0u);  // + 28 wraps to 12 in 32 bits
  Bytes BadMagic = Good;
  // The checksum is deliberately left stale here: the expected -10237 shows that the magic is
  // judged before the header checksum.
  BadMagic[0] ^= 0xFF;
  Bytes BadHeader = Good;
  BadHeader[13] = 1;  // a reserved byte
  Bytes BadPayload = Good;
  // Byte 30 is the last of the three payload bytes, which start at 28. The header stays valid, so
  // only the payload checksum can object.
  BadPayload[30] ^= 0x20;
  Bytes ShortTotal = Good;
  // Offset 4 holds the total length. A total of 8 fits the 8 bytes available but cannot hold the
  // 28-byte header.
  PutU32(ShortTotal, 4, 8);
  const struct {
    const char* Name;
    Bytes Record;
    uint32_t Available;
    Zvm_Error Result;
  } Cases[] = {
      {"good", Good, 31, 0},
      {"good, more available", Good, 100, 0},
      {"fewer than 8 bytes", Good, 7, -10236},
      {"longer than available", Good, 30, -10236},
      {"bad magic", BadMagic, 31, -10237},
      {"header cut short", Resign(ShortTotal), 8, -10236},
      {"header checksum", BadHeader, 31, -10234},
      {"payload beyond the record", Resign(LongPayload), 31, -10236},
      {"payload length that wraps", Resign(WrappingPayload), 31, -10236},
      {"payload checksum", BadPayload, 31, -10234},
  };
  for (const auto& Case : Cases) {
    Bytes Buffer = Case.Record;
    // Grows the buffer with zeros when a case claims more bytes than the record has, so the check
    // cannot read past the vector. It never shrinks the buffer: the short cases lower only the
    // stated count.
    Buffer.resize(std::max<size_t>(Buffer.size(), Case.Available));
    EXPECT_EQ(Zvm_Config_CheckRecord(Buffer.data(), Case.Available), Case.Result) << Case.Name;
  }
  EXPECT_EQ(Zvm_Config_CheckRecord(nullptr, 31), -1023);
}

TEST_F(ConfigRecordsTest, RecordsAreVisitedByOrderThenChainOrder) {
  Bytes Chain = Build({
      {4, 1, 5, Preset(0, {{10, 5}, {11, 5}})},
      {4, 1, -3, Preset(0, {{10, -3}})},
      {4, 1, 5, Preset(0, {{12, 55}})},
      {4, 1, 101, Preset(0, {{13, 101}})},
      {4, 1, -101, Preset(0, {{14, static_cast<uint32_t>(-101)}})},
      {4, 1, 100, Preset(0, {{15, 100}})},
      {4, 1, -100, Preset(0, {{16, static_cast<uint32_t>(-100)}})},
      End,
  });
  // Orders from -100 to 100 are visited, both ends included, so the records at -101 and 101 load
  // but do not appear. The two records of order 5 keep their chain order, giving 10 and 11 before
  // 12.
  ASSERT_EQ(Load(Chain), 0);
  EXPECT_EQ(Visit(-1), (Applied{{16, static_cast<uint32_t>(-100)}, {10, static_cast<uint32_t>(-3)}, {10, 5},
                                {11, 5}, {12, 55}, {15, 100}}));
  // A callback that answers non-zero ends the visit.
  int Calls = 0;
  // The counter reaches 2 on the second of the matching records, where the callback returns 1, so
  // the remaining ones are not visited.
  Zvm_Config_ForEachRecord(
      4, 0, [](int16_t, const uint8_t*, uint32_t, void* User) { return ++*static_cast<int*>(User) == 2 ? 1 : 0; },
      &Calls);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Zvm_Config_ForEachRecord(4, 0, nullptr, nullptr), 0);
}

TEST_F(ConfigRecordsTest, PresetSetsRangesAndSkippedRecords) {
  // A preset payload is 4 bytes plus 6 for each entry: one entry takes 10 bytes and two take 16.
  // Dropping one byte leaves 9, too few for a single entry.
  Bytes NineBytes = Preset(0, {{40, 4}});
  NineBytes.pop_back();
  Bytes Chain = Build({
      {4, 1, 0, Preset(0, {{1, 1}, {32767, 2}, {32768, 3}})},
      {4, 2, 0, Preset(0, {{20, 20}, {21, 21}})},  // set 0: two entries in 16 bytes
      {4, 3, 0, NineBytes},                        // set 1: too short, skipped
      {4, 4, 0, Preset(1, {{50, 5}})},             // set 2: flagged as ignored
      {4, 4, 1, Preset(2, {{51, 6}})},             // other flag bits count for nothing
      {4, 2, 0, Preset(0, {{22, 22}}), 3},         // padding behind the payload
      End,
  });
  ASSERT_EQ(Load(Chain), 0);
  EXPECT_EQ(Visit(-1), (Applied{{1, 1}, {32767, 2}}));
  // Both ends of the range are inclusive. Giving it explicitly also brings in id 32768, which the
  // default range leaves out.
  EXPECT_EQ(Visit(-1, 2, 40000), (Applied{{32767, 2}, {32768, 3}}));
  EXPECT_EQ(Visit(0), (Applied{{20, 20}, {21, 21}, {22, 22}}));
  EXPECT_EQ(Visit(0, 21, 21), (Applied{{21, 21}}));
  EXPECT_EQ(Visit(1), Applied{});
  EXPECT_EQ(Visit(2), (Applied{{51, 6}}));
  // Presence is judged by the record alone: set 1 exists although its payload is too short to
  // yield an entry.
  EXPECT_EQ(Zvm_Config_HasValuePreset(1), 1);
  EXPECT_EQ(Zvm_Config_HasValuePreset(3), 0);
  // The largest set number must simply be absent; adding the 2 of the record's numbering to it
  // would overflow a signed 32-bit value.
  EXPECT_EQ(Zvm_Config_HasValuePreset(INT32_MAX), 0);
}

TEST_F(ConfigRecordsTest, StringAndWordRecords) {
  Bytes Chain = Build({
      {5, 0, 0, Text(std::string("Vendor\0Model\0Rev", 16))},  // the third not ended
      {6, 0, 0, {1, 2}},                                       // too short for a word
      {5, 9, 1, Text(std::string("a\0b\0c\0", 6))},
      {6, 0, 2, {0x78, 0x56, 0x34, 0x12, 0xFF}},
      {6, 0, 3, {1, 0, 0, 0}},
      {5, 0, 4, {}},
      End,
  });
  ASSERT_EQ(Load(Chain), 0);
  Zvm_Error Result = 1;
  // Indexes start at 1 and follow the visiting order. The 9 in the second record's second field
  // does not matter, and an empty payload still counts as a record with three null strings.
  EXPECT_EQ(VisitStrings(&Result), (Strings{"1|Vendor|Model|null", "2|a|b|c", "3|null|null|null"}));
  EXPECT_EQ(Result, 0);
  uint32_t Word = 0;
  EXPECT_EQ(Zvm_Config_GetFirstWord(&Word), 0);
  // The two-byte record is passed over, so the word comes from the order 2 record: 78 56 34 12
  // read little-endian, with the fifth byte ignored. The order 3 record comes too late to count.
  EXPECT_EQ(Word, 0x12345678u);
}

TEST_F(ConfigRecordsTest, AChainBeyondTheKeptLengthIsCut) {
  // The last field adds padding behind the payload, so this one record already exceeds the limit
  // before the end record is reached, and no valid prefix remains.
  Record Big{4, 1, 0, Preset(0, {{1, 1}}), ZVM_CONFIG_CHAIN_LIMIT};
  EXPECT_EQ(Load(Build({Big, End})), -10236);
  Zvm_ConfigStatus Status{};
  Zvm_Config_GetStatus(0, &Status);
  EXPECT_EQ(Status.ValidLength, 0u);
}

// Every byte of a chain changed once: the chain is refused with its code, or
// (bytes no checksum covers) loads and gives exactly the entries it had.
TEST_F(ConfigRecordsTest, EveryChangedByteIsRefusedOrChangesNothing) {
  // The first record takes 28 + 16 = 44 bytes, so the two padding bytes of the second sit at 44 +
  // 28 + 6 = 78 and at 79.
  Bytes Chain = Build({
      {4, 1, 2, Preset(0, {{100, 1}, {101, 2}})},
      {5, 0, 0, Text(std::string("x\0y\0z\0", 6)), 2},
      {4, 1, -1, Preset(0, {{102, 3}})},
      End,
  });
  ASSERT_EQ(Load(Chain), 0);
  const Applied Whole = Visit(-1);
  ASSERT_EQ(Whole, (Applied{{102, 3}, {100, 1}, {101, 2}}));
  int Refused = 0;
  for (size_t i = 0; i < Chain.size(); ++i) {
    // Lowest bit, highest bit and all bits: none of the masks is zero, so the byte really changes
    // each time.
    for (uint8_t Flip : {0x01, 0x80, 0xFF}) {
      // Starts from the intact chain again, so changes do not pile up and each result belongs to
      // one byte.
      Bytes Changed = Chain;
      Changed[i] ^= Flip;
      Zvm_Error Result = Load(Changed);
      Zvm_Error VisitResult = 0;
      Applied Got = Visit(-1, 0, 0, &VisitResult);
      if (Result < 0) {
        ++Refused;
        EXPECT_TRUE(Result == -10234 || Result == -10236 || Result == -10237) << i << " " << Result;
        EXPECT_EQ(VisitResult, -10239) << i;
        EXPECT_EQ(Got, Applied{}) << i;
      } else {
        EXPECT_EQ(Got, Whole) << "byte " << i << " changed by " << int(Flip);
      }
    }
  }
  // Only the two padding bytes go unnoticed.
  EXPECT_EQ(Refused, 3 * static_cast<int>(Chain.size() - 2));
}

}  // namespace
