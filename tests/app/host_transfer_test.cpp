// The host's value and storage functions: reads and writes by id with
// sub-indexes, the settings exported as 512-byte settings buffers and
// imported again, and what the storage's check of the settings in memory
// and a restart make of both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/host_transfer.h"
#include "app/host_values.h"
#include "control/common/sensors.h"
#include "fakehost/fake_host.h"
#include "platform/components.h"
#include "presets/scheme_presets.h"
#include "control/common/system_scheme.h"
#include "presets/settings_defaults.h"
#include "storage/settings_storage.h"
#include "ui/fonts.h"
#include "ui/graphics/gfx.h"
#include "ui/graphics/screen_record.h"
#include "ui/screens/anzeige.h"
#include "util/crc.h"
#include "values/edition.h"
#include "values/storage_requests_spy.h"
#include "values/test_support.h"
#include "values/value_fixture.h"

namespace valuetest {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr ValueId MacAdresse = 57;           // raw block of 32 bytes, volatile
constexpr ValueId StatusMenuVerknuepfung = 50;  // signed 8-bit, block 1
constexpr ValueId TagMo = 19271;             // Wsu1 Monday: a 12-byte block in block 1
constexpr int32_t Chunk = HOST_TRANSFER_CHUNK;

int32_t Word(ValueId Id, uint32_t SubIndex, uint32_t Ignored = 0) {
  return static_cast<int32_t>(Id | SubIndex << 16 | Ignored << 24);
}

uint8_t* Variable(ValueId Id) { return static_cast<uint8_t*>(Value_FindDescriptor(Id)->Target.Variable()); }

class HostTransferTest : public ValueTest {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    ValueTest::SetUp();
    const int32_t Sizes[2] = {0x300000, 0x100000};
    Storage_Initialize(2, Sizes);
    requestspy::Clear();
  }
  void TearDown() override {
    ValueTest::TearDown();
    fakehost::ResetAll();
  }
  static ValueId Id(const char* Name) { return Value_FindIdByName(Name); }

  // The start-up's settings load from the storage areas.
  static int32_t Boot() {
    RedsState* Storage = Controller_GetRedsState();
    *Storage = RedsState{};
    Storage->Descriptor = &RedundantStorage_ValueStoreDescriptor;
    std::memset(ValueStoreBlock1, 0xA5, VALUE_STORE_BLOCK1_SIZE);
    RedundantStorage_Initialize(Storage);
    return RedundantStorage_LoadAtStartup(Storage);
  }
  // Seconds of the main cycle's storage work.
  static void Seconds(int32_t Count) {
    RedsState* Storage = Controller_GetRedsState();
    for (int32_t i = 0; i < Count; ++i) {
      RedundantStorage_TickSM(Storage);
      Settings_CountDownWriteLocks();
      while (RedundantStorage_ProcessSM(Storage) == 1) {
      }
    }
  }
  static Bytes Export(int32_t Capacity = 256 * Chunk) {
    Bytes Buffer(static_cast<size_t>(Capacity), 0xEE);
    int32_t Written = Controller_StorageToBuffer(Buffer.data(), Capacity);
    Buffer.resize(static_cast<size_t>(Written));
    return Buffer;
  }
};

TEST_F(HostTransferTest, ReadsByIdWithSubIndexesAndSignExtension) {
  Value_SetRawById(Bedienercode, -5);                 // signed 16-bit
  Value_SetRawById(StatusMenuVerknuepfung, -3);       // signed 8-bit
  Value_SetRawById(Rc1Bestueckung1, 60000);           // unsigned 16-bit
  for (int i = 0; i < 32; ++i) Variable(MacAdresse)[i] = static_cast<uint8_t>(i + 1);
  for (int i = 0; i < 12; ++i) Variable(TagMo)[i] = static_cast<uint8_t>(0xB0 + i);
  SetUnitBit(UNIT_BIT_TEMPERATURE, true);
  const ValueId Alias = Id("Heizung_Heizkreis1_TSommerNacht");

  struct Case {
    int32_t Request;
    int32_t Expected;  // 77: left as it was
  } Cases[] = {
      {Word(Bedienercode, 0), -5},
      {Word(Bedienercode, 0, 0xAB), -5},  // bits 24..31 are not looked at
      {Word(StatusMenuVerknuepfung, 0), -3},
      {Word(Rc1Bestueckung1, 0), 60000},
      {Word(Alias, 0), 580},                           // the unit copy the selector picks
      {Word(MacAdresse, 0), 0x04030201},
      {Word(MacAdresse, 7), static_cast<int32_t>(0x201F1E1D)},  // the last word of 32 bytes
      {Word(MacAdresse, 8), 77},                       // past the block
      {Word(TagMo, 2), static_cast<int32_t>(0xBBBAB9B8)},
      {Word(TagMo, 3), 77},
      {Word(Bedienercode, 1), 77},                     // a plain value has no words
      {Word(NoSuchId, 0), 77},
      {Word(0, 0), 77},
  };
  std::vector<int32_t> Ids, Values;
  for (const Case& C : Cases) {
    Ids.push_back(C.Request);
    Values.push_back(77);
  }
  Controller_GetValuesById(static_cast<int32_t>(Ids.size()), Ids.data(), Values.data());
  for (size_t i = 0; i < Ids.size(); ++i) EXPECT_EQ(Values[i], Cases[i].Expected) << "case " << i;

  // Counts of 0 or less, and null arrays, do nothing.
  Values.assign(Values.size(), 77);
  Controller_GetValuesById(0, Ids.data(), Values.data());
  Controller_GetValuesById(-4, Ids.data(), Values.data());
  Controller_GetValuesById(3, nullptr, Values.data());
  Controller_GetValuesById(3, Ids.data(), nullptr);
  EXPECT_EQ(Values, std::vector<int32_t>(Values.size(), 77));
  Controller_GetValuesById(1, Ids.data(), Values.data());
  EXPECT_EQ(Values[0], -5);
  EXPECT_EQ(Values[1], 77);
}

TEST_F(HostTransferTest, WritesByIdAreRawAndReportedQuietly) {
  const ValueId Alias = Id("Heizung_Heizkreis1_TSommerNacht");
  const int32_t Ids[] = {Word(Language, 0), Word(Bedienercode, 3), Word(TagMo, 1), Word(TagMo, 3),
                         Word(MacAdresse, 7), Word(Alias, 0),      Word(NoSuchId, 0), Word(Bedienercode, 0)};
  const int32_t Values[] = {9, 1234, static_cast<int32_t>(0x44332211), 5, static_cast<int32_t>(0xDDCCBBAA),
                            999, 1, 4321};
  Controller_SetValuesById(8, Ids, Values);
  EXPECT_EQ(Value_GetById(Language), 9);
  EXPECT_EQ(Menu_GetLanguage(), 0);  // raw: no set hook
  EXPECT_EQ(Value_GetById(Bedienercode), 4321);
  const uint8_t* Day = Variable(TagMo);
  EXPECT_EQ(Day[4], 0x11);
  EXPECT_EQ(Day[7], 0x44);
  EXPECT_EQ(Day[8], 0);  // the sub-index past the block wrote nothing
  EXPECT_EQ(Variable(MacAdresse)[28], 0xAA);
  EXPECT_EQ(Variable(MacAdresse)[31], 0xDD);
  EXPECT_EQ(Value_GetById(Alias), 140);  // an alias stores nothing raw
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
  // The settings bytes refresh the RAM image; nothing is saved by this call.
  EXPECT_EQ(requestspy::Count('W', 1), 0);
  EXPECT_EQ(requestspy::Count('R', 1), 3);
  EXPECT_EQ(requestspy::Count('R', 2), 0);
  Controller_SetValuesById(-1, Ids, Values);
  Controller_SetValuesById(2, nullptr, Values);
  EXPECT_EQ(requestspy::Count('R', 1), 3);
}

TEST_F(HostTransferTest, RawWritesSurviveTheCheckOfTheSettingsInMemory) {
  ASSERT_EQ(Boot(), 0x11);  // empty areas: defaults
  Seconds(6);
  // A raw write that nobody reports is taken back by the check of the RAM
  // image after about twenty seconds...
  Value_SetRawById(Bedienercode, 1111);
  Seconds(25);
  EXPECT_EQ(Value_GetById(Bedienercode), 0);
  // ...the host's raw write is reported quietly and stays.
  const int32_t Ids[] = {Word(Bedienercode, 0)};
  const int32_t Values[] = {2222};
  Controller_SetValuesById(1, Ids, Values);
  Seconds(25);
  EXPECT_EQ(Value_GetById(Bedienercode), 2222);
}

TEST_F(HostTransferTest, ExportGivesWholeChunksThatFit) {
  Bytes All = Export();
  ASSERT_GT(All.size(), static_cast<size_t>(Chunk));
  ASSERT_EQ(All.size() % Chunk, 0u);
  ASSERT_LT(All.size(), 256u * Chunk);  // all of them
  const size_t Chunks = All.size() / Chunk;
  for (size_t c = 0; c < Chunks; ++c) {
    const uint8_t* Head = All.data() + c * Chunk;
    EXPECT_EQ(Bytes(Head, Head + 6), (Bytes{0, 0, 1, 0, 3, 0})) << c;
    EXPECT_EQ(Head[8], 0xBF);
    EXPECT_EQ(Head[Chunk - 1], 0xFF);
    EXPECT_EQ(Controller_CheckSettingsBuffer(Head, Chunk), 0);
  }
  // A buffer too small for all of them gets the whole chunks that fit.
  Bytes Buffer(static_cast<size_t>(2 * Chunk + 100), 0xEE);
  EXPECT_EQ(Controller_StorageToBuffer(Buffer.data(), static_cast<int32_t>(Buffer.size())), 2 * Chunk);
  EXPECT_EQ(Bytes(Buffer.begin(), Buffer.begin() + 2 * Chunk), Bytes(All.begin(), All.begin() + 2 * Chunk));
  EXPECT_EQ(Buffer[2 * Chunk], 0xEE);
  EXPECT_EQ(Controller_StorageToBuffer(Buffer.data(), Chunk - 1), 0);
  EXPECT_EQ(Controller_StorageToBuffer(nullptr, 100000), 0);
  EXPECT_EQ(Export(static_cast<int32_t>(Chunks) * Chunk), All);
}

TEST_F(HostTransferTest, ImportRestoresTheExportedSettingsAndSavesThem) {
  Value_SetRawById(Bedienercode, 1357);
  Value_SetRawById(Language, 6);
  for (int i = 0; i < 12; ++i) Variable(TagMo)[i] = static_cast<uint8_t>(i * 3);
  Bytes Saved = Export();
  Value_SetRawById(Bedienercode, 1);
  Value_SetRawById(Language, 2);
  std::memset(Variable(TagMo), 0, 12);
  Value_SetRawById(Id("Heizung_Heizkreis3_TSommerNacht_C"), 99);

  EXPECT_EQ(Controller_BufferToStorage(Saved.data(), static_cast<int32_t>(Saved.size())), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 1357);
  EXPECT_EQ(Value_GetById(Language), 6);
  EXPECT_EQ(Variable(TagMo)[11], 33);
  EXPECT_EQ(Value_GetById(Id("Heizung_Heizkreis3_TSommerNacht_C")), 140);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
  // Block 1 is reported whole and saved once the transfer lock is gone.
  ASSERT_FALSE(requestspy::Log().empty());
  EXPECT_EQ(requestspy::Log().back(), "write 1");
  EXPECT_EQ(requestspy::Count('W', 1), 1);
}

TEST_F(HostTransferTest, ABufferThatIsNoSettingsBufferChangesNothing) {
  Bytes Saved = Export();
  Value_SetRawById(Bedienercode, 4444);
  const Bytes Before(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);

  auto Refused = [&](Bytes Buffer, const char* What) {
    SCOPED_TRACE(What);
    EXPECT_EQ(Controller_BufferToStorage(Buffer.data(), static_cast<int32_t>(Buffer.size())), ZVM_ERROR_DATA);
    EXPECT_EQ(Bytes(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE), Before);
    EXPECT_TRUE(requestspy::Log().empty());
  };
  Bytes Text(Chunk * 2, 'x');
  Refused(Text, "text");
  Bytes BadCrc = Saved;
  BadCrc[Chunk + 6] ^= 1;  // the second chunk's header
  Refused(BadCrc, "header CRC of the second chunk");
  Bytes NoMap = Saved;
  NoMap[8] = 0xA0;
  Refused(NoMap, "no map");
  Bytes LongHead = Saved;
  LongHead[9] = 0x1B;  // an eight-byte head, which the codec does not write
  Refused(LongHead, "eight-byte head");
  Bytes TextKey = Saved;
  TextKey[9] = 0x61;
  Refused(TextKey, "text key");
  Refused(Bytes{0, 0, 1, 0, 3, 0}, "too short");
  Bytes Empty;
  EXPECT_EQ(Controller_BufferToStorage(Empty.data(), 0), 0);
  EXPECT_EQ(Controller_BufferToStorage(nullptr, 512), 0);
  EXPECT_EQ(Controller_BufferToStorage(Saved.data(), -5), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 4444);
}

TEST_F(HostTransferTest, ALengthOf700ReadsAChunkAndAShorterOne) {
  // Two chunks of their own: 512 bytes, then the first 188 of the next.
  Bytes Saved = Export();
  ASSERT_GE(Saved.size(), static_cast<size_t>(2 * Chunk));
  Bytes Buffer(Saved.begin(), Saved.begin() + 700);
  // The first value of the second chunk, which sits within its first 188 bytes.
  RedsState State;
  Controller_InitTransferState(&State);
  ValueId Resume = 0;
  RedundantStorage_WriteValuesToBufferKeyed(&State, &Resume, Chunk);
  const ValueId Second = Resume;
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Second);
  ASSERT_NE(Descriptor, nullptr);
  int32_t Stored = Value_Get(Second, Descriptor, 1);
  ValueStore_Write(Descriptor->Target.Variable(), Descriptor->Type, Stored ^ 1);

  EXPECT_EQ(Controller_BufferToStorage(Buffer.data(), static_cast<int32_t>(Buffer.size())), 0);
  EXPECT_EQ(Value_Get(Second, Descriptor, 1), Stored);
}

TEST_F(HostTransferTest, ImportedSettingsSurviveTheRamCheckAndARestart) {
  ASSERT_EQ(Boot(), 0x11);
  Seconds(6);
  Value_SetRawById(Bedienercode, 8642);
  Bytes Saved = Export();
  Value_SetRawById(Bedienercode, 0);
  Settings_MarkChanged(nullptr, 0, 0);

  ASSERT_EQ(Controller_BufferToStorage(Saved.data(), static_cast<int32_t>(Saved.size())), 0);
  Seconds(30);
  EXPECT_EQ(Value_GetById(Bedienercode), 8642);
  EXPECT_EQ(Boot(), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 8642);
}

TEST_F(HostTransferTest, TheTransferLockDefersOtherSaves) {
  Controller_TakeHostTransferLock();
  Value_SetById(Bedienercode, 5);
  EXPECT_EQ(requestspy::Count('W', 1), 0);
  Controller_TakeHostTransferLock();  // taken again: refreshed
  Controller_ReleaseHostTransferLock();
  EXPECT_EQ(requestspy::Count('W', 1), 1);
  EXPECT_EQ(Settings_IsWriteLocked(), 0);
}

// ---- What the command line needs beyond reads and writes by id

TEST_F(HostTransferTest, TheSurveyTellsAWholeExportFromACutOrJoinedOne) {
  Bytes Saved = Export();
  auto Survey = [](const Bytes& Buffer) {
    HostSettingsSurvey S{};
    Controller_SurveySettings(Buffer.data(), static_cast<int32_t>(Buffer.size()), &S);
    return S;
  };
  HostSettingsSurvey Whole = Survey(Saved);
  EXPECT_GT(Whole.Expected, 1000);
  EXPECT_EQ(Whole.Settings, Whole.Expected) << "a whole export holds every setting once";
  EXPECT_EQ(Whole.Repeated, 0);
  EXPECT_EQ(Whole.BadChunk, -1);
  EXPECT_EQ(Whole.ShortBytes, 0);
  EXPECT_EQ(Whole.Chunks, static_cast<int32_t>(Saved.size()) / Chunk);

  HostSettingsSurvey Cut = Survey(Bytes(Saved.begin(), Saved.begin() + 10 * Chunk));
  EXPECT_LT(Cut.Settings, Whole.Expected);
  EXPECT_EQ(Cut.ShortBytes, 0);

  HostSettingsSurvey Odd = Survey(Bytes(Saved.begin(), Saved.end() - 100));
  EXPECT_EQ(Odd.ShortBytes, Chunk - 100);

  Bytes Twice = Saved;
  Twice.insert(Twice.end(), Saved.begin(), Saved.end());
  HostSettingsSurvey Joined = Survey(Twice);
  EXPECT_EQ(Joined.Settings, Whole.Expected);
  EXPECT_EQ(Joined.Repeated, Whole.Expected);

  Bytes Damaged = Saved;
  Damaged[3 * Chunk + 6] ^= 1;
  EXPECT_EQ(Survey(Damaged).BadChunk, 3);

  // A key changed: its setting is lost, and the key names no value, which
  // the pairs of a whole or a cut export never do.
  EXPECT_EQ(Whole.Unreadable, 0);
  EXPECT_EQ(Cut.Unreadable, 0);
  EXPECT_EQ(Joined.Unreadable, 0);
  ASSERT_EQ(Saved[5 * Chunk + 9], 0x1A) << "the sixth chunk's first key in four bytes";
  for (size_t At = 10; At < 14; ++At) {
    Bytes Key = Saved;
    Key[5 * Chunk + At] ^= 0x04;
    const HostSettingsSurvey Changed = Survey(Key);
    EXPECT_EQ(Changed.BadChunk, -1) << At;
    EXPECT_EQ(Changed.Unreadable, 1) << At;
    EXPECT_EQ(Changed.Settings, Whole.Expected - 1) << At;
  }
  // Nothing of the survey reached the values.
  EXPECT_TRUE(requestspy::Log().empty());
}

// ---- An exported file damaged in the ways the survey once missed

// The pairs of a map chunk as the bytes of their key and value items.
struct Pair {
  Bytes Key;
  Bytes Value;
};
size_t ItemLength(const uint8_t* Item) {
  const uint8_t Info = Item[0] & 0x1F;
  const size_t Head = Info < 24 ? 1 : Info == 24 ? 2 : Info == 25 ? 3 : 5;
  uint32_t Argument = Info < 24 ? Info : 0;
  for (size_t i = 1; i < Head; ++i) Argument = Argument << 8 | Item[i];
  return Head + ((Item[0] >> 5) == 2 ? Argument : 0);
}
std::vector<Pair> PairsOf(const uint8_t* Chunk512) {
  std::vector<Pair> Pairs;
  for (size_t At = 9; Chunk512[At] != 0xFF;) {
    const size_t KeyLength = ItemLength(Chunk512 + At);
    const size_t ValueLength = ItemLength(Chunk512 + At + KeyLength);
    Pairs.push_back({Bytes(Chunk512 + At, Chunk512 + At + KeyLength),
                     Bytes(Chunk512 + At + KeyLength, Chunk512 + At + KeyLength + ValueLength)});
    At += KeyLength + ValueLength;
  }
  return Pairs;
}
// The chunk again with its header, the pairs and 0xFF to its end.
void Rebuild(uint8_t* Chunk512, const std::vector<Pair>& Pairs) {
  Bytes Out(Chunk512, Chunk512 + 9);
  for (const Pair& P : Pairs) {
    Out.insert(Out.end(), P.Key.begin(), P.Key.end());
    Out.insert(Out.end(), P.Value.begin(), P.Value.end());
  }
  ASSERT_LT(Out.size(), static_cast<size_t>(Chunk));
  Out.resize(Chunk, 0xFF);
  std::memcpy(Chunk512, Out.data(), Out.size());
}
// Changes the pair of the value in whichever chunk holds it; Change gets
// the chunk's pairs and the index of the value's pair.
template <typename F>
void ChangePair(Bytes& File, ValueId Id, F Change) {
  const uint32_t Key = Value_GetStorageKey(Id);
  for (size_t At = 0; At < File.size(); At += Chunk) {
    std::vector<Pair> Pairs = PairsOf(File.data() + At);
    for (size_t i = 0; i < Pairs.size(); ++i) {
      const Bytes& K = Pairs[i].Key;
      uint32_t Found = K[0] < 24 ? K[0] : 0;
      for (size_t b = 1; b < K.size(); ++b) Found = Found << 8 | K[b];
      if (Found != Key) continue;
      Change(Pairs, i);
      Rebuild(File.data() + At, Pairs);
      return;
    }
  }
  ADD_FAILURE() << "no pair for value " << Id;
}

TEST_F(HostTransferTest, TheSurveyCountsExactlyWhatTheImportApplies) {
  // The settings of a controller as it starts: the defaults with the
  // edition's presets (its system number the one this article keeps).
  Settings_LoadDefaults(1, 1, 1);
  const Bytes Saved = Export();
  std::vector<ValueId> Settings;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    int32_t Record[HOST_VALUE_FIELDS];
    Controller_DescribeValue(Id, 0, Record, HOST_VALUE_FIELDS);
    if (Record[HOST_VALUE_KEPT] == HOST_KEPT_SETTINGS && Value_GetStorageKey(Id) != 0) Settings.push_back(Id);
  }
  // A setting as its bytes: a byte block's own, a number's value.
  auto Snapshot = [](ValueId Id) {
    const uint16_t Type = Value_FindDescriptor(Id)->Type;
    if (ValueType_IsByteBlock(Type)) return Bytes(Variable(Id), Variable(Id) + ValueType_ByteBlockLength(Type));
    const int32_t Value = Value_GetById(Id);
    return Bytes(reinterpret_cast<const uint8_t*>(&Value), reinterpret_cast<const uint8_t*>(&Value) + 4);
  };
  // A fixed record (format 1: key, value, CRC) in a chunk of its own.
  auto FixedRecordChunk = [](ValueId Id) {
    Bytes C(Chunk, 0xFF);
    const uint8_t Header[6] = {0, 0, 1, 0, 1, 0};  // version 1, format 1
    std::memcpy(C.data(), Header, 6);
    const uint16_t HeaderCrc = Zvm_Crc16_Calculate(Header, 6);
    C[6] = static_cast<uint8_t>(HeaderCrc);
    C[7] = static_cast<uint8_t>(HeaderCrc >> 8);
    const uint32_t Key = Value_GetStorageKey(Id);
    const uint8_t Record[8] = {static_cast<uint8_t>(Key), static_cast<uint8_t>(Key >> 8),
                               static_cast<uint8_t>(Key >> 16), static_cast<uint8_t>(Key >> 24), 7, 0, 0, 0};
    std::memcpy(C.data() + 8, Record, 8);
    const uint16_t Crc = Zvm_Crc16_Calculate(Record, 8);
    C[16] = static_cast<uint8_t>(Crc);
    C[17] = static_cast<uint8_t>(Crc >> 8);
    return C;
  };
  struct Damage {
    const char* Name;
    Bytes File;
  };
  std::vector<Damage> Damages;
  Damages.push_back({"a byte string under a number", Saved});
  ChangePair(Damages.back().File, Bedienercode, [](std::vector<Pair>& P, size_t i) { P[i].Value = {0x40}; });
  Damages.push_back({"a number under a byte block", Saved});
  ChangePair(Damages.back().File, TagMo, [](std::vector<Pair>& P, size_t i) { P[i].Value = {0x07}; });
  Damages.push_back({"a byte block one byte short", Saved});
  ChangePair(Damages.back().File, TagMo, [](std::vector<Pair>& P, size_t i) {
    ASSERT_EQ(P[i].Value.size(), 13u);
    P[i].Value.pop_back();
    P[i].Value[0] = 0x4B;
  });
  Damages.push_back({"a fixed record for a byte block", Saved});
  ChangePair(Damages.back().File, TagMo, [](std::vector<Pair>& P, size_t i) { P.erase(P.begin() + i); });
  const Bytes Record = FixedRecordChunk(TagMo);
  Damages.back().File.insert(Damages.back().File.end(), Record.begin(), Record.end());

  for (const Damage& D : Damages) {
    SCOPED_TRACE(D.Name);
    HostSettingsSurvey Survey{};
    Controller_SurveySettings(D.File.data(), static_cast<int32_t>(D.File.size()), &Survey);
    EXPECT_EQ(Survey.BadChunk, -1);
    EXPECT_EQ(Survey.Skipped, 1) << "the damaged setting is found and would be left as it is";
    EXPECT_LT(Survey.Settings, Survey.Expected) << "so the file is not whole";
    // Over settings that differ from the file in every bit, the import
    // changes exactly the settings the survey counts, back to the file's.
    for (uint8_t* B = ValueStoreBlock1; B < ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE; ++B) *B ^= 0xFF;
    std::vector<Bytes> Before;
    for (ValueId Id : Settings) Before.push_back(Snapshot(Id));
    EXPECT_EQ(Controller_ImportSettings(D.File.data(), static_cast<int32_t>(D.File.size()), true), Survey.Settings);
    int32_t Changed = 0;
    for (size_t i = 0; i < Settings.size(); ++i) Changed += Snapshot(Settings[i]) != Before[i];
    EXPECT_EQ(Changed, Survey.Settings);
    // Back to the exported settings for the next case.
    ASSERT_EQ(Controller_ImportSettings(Saved.data(), static_cast<int32_t>(Saved.size()), false),
              static_cast<int32_t>(Settings.size()));
  }
}

TEST_F(HostTransferTest, AnImportOverTheCurrentSettingsKeepsWhatTheFileLacks) {
  Value_SetRawById(Bedienercode, 1357);
  Bytes Saved = Export();
  // Only the first chunk: the operator code (id 71) lies in it, Language's later chunks do not.
  Bytes First(Saved.begin(), Saved.begin() + Chunk);
  const ValueId Late = Id("Heizung_Heizkreis3_TSommerNacht_C");
  Value_SetRawById(Late, 99);
  Value_SetRawById(Bedienercode, 1);
  HostSettingsSurvey Survey{};
  Controller_SurveySettings(First.data(), Chunk, &Survey);
  EXPECT_GT(Survey.Settings, 0);
  EXPECT_EQ(Controller_ImportSettings(First.data(), Chunk, true), Survey.Settings) << "the settings applied";
  EXPECT_EQ(Value_GetById(Bedienercode), 1357);
  EXPECT_EQ(Value_GetById(Late), 99) << "a setting missing from the file keeps its current value";
  Value_SetRawById(Bedienercode, 1);
  EXPECT_EQ(Controller_ImportSettings(First.data(), Chunk, false), Survey.Settings);
  EXPECT_EQ(Value_GetById(Late), 140) << "over the defaults it goes back to its default";
}

// A system number of another article's file: on an article whose presets
// set every choice back to 1, a solar scheme is refused as a checked write
// refuses it (the controller would not keep it); on an article with scheme
// presets the same file imports.
TEST_F(HostTransferTest, AnImportRefusesASystemNumberThisArticleWouldNotKeep) {
  const ValueId SystemId = Id("Solar_SystemId");
  const struct {
    uint32_t Article;
    int32_t Refused;
  } Cases[] = {
      {EDITION_ARTICLE_TK4, 1},
      {EDITION_ARTICLE_VARNO, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Article);
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(static_cast<int32_t>(Case.Article));
    Edition_Detect();
    Settings_LoadDefaults(1, 1, 1);
    const int32_t Own = Value_GetById(SystemId);
    // A scheme of the table other than the controller's own.
    int32_t Scheme = 0;
    for (int32_t i = 0; i < SCHEMA_CODES && Scheme == 0; ++i) {
      const int32_t Code = Schema_GetListe()[i].Code;
      const int32_t Number = Code / 100 * 10000 + Code / 10 % 10 * 100 + Code % 10;
      if (Number != Own && Controller_CheckValue(SystemId, Number) == 0) Scheme = Number;
    }
    ASSERT_NE(Scheme, 0);
    Value_SetRawById(SystemId, Scheme);
    const Bytes Other = Export();
    Value_SetRawById(SystemId, Own);
    HostImportRefusal Refused[2] = {};
    EXPECT_EQ(Controller_CheckImportValues(Other.data(), static_cast<int32_t>(Other.size()), Refused, 2),
              Case.Refused);
    if (Case.Refused > 0) {
      EXPECT_EQ(Refused[0].Id, SystemId);
      EXPECT_EQ(Refused[0].Reason, HOST_SET_NOT_KEPT);
      EXPECT_EQ(Controller_ImportSettings(Other.data(), static_cast<int32_t>(Other.size()), false),
                HOST_IMPORT_VALUES_REFUSED);
      EXPECT_EQ(Value_GetById(SystemId), Own);
    }
  }
  Edition_ResetForTest();
}

// The controller's own export imports again after its presets wrote what
// no editor offers: function ids with their instance, instance numbers, a
// heat demand's output at minimum speed 1, the bus's remote sensor.
TEST_F(HostTransferTest, TheOwnExportImportsAfterThePresets) {
  const ValueId MinSpeed = Id("Ausgang_Regler_A4_MinDrehzahl");
  const ValueId Instance = Id("Solar_Wf1_Nr");
  const ValueId Function = Id("Aktor4_Funktion");
  const ValueId Sensor = Id("Heizung_Heizkreis1_Sensor2_Nr");
  Edition_ResetForTest();
  fakehost::components::SetArticleNumber(static_cast<int32_t>(EDITION_ARTICLE_LUMBRIXOL));
  Edition_Detect();
  for (int32_t Preset : {1, 2}) {
    Settings_ResetToDefaults(1, 0, 0);
    ASSERT_TRUE(Schema_WriteEditionPreset(Preset)) << Preset;
    ASSERT_TRUE(Schema_WriteVariantPreset(11));
    const std::vector<int32_t> Written = {Value_GetById(MinSpeed), Value_GetById(Instance), Value_GetById(Function),
                                          Value_GetById(Sensor)};
    ASSERT_EQ(Written, (std::vector<int32_t>{1, 1, 66 + 256, 78}));
    Bytes Saved = Export();
    HostImportRefusal Refused[4] = {};
    EXPECT_EQ(Controller_CheckImportValues(Saved.data(), static_cast<int32_t>(Saved.size()), Refused, 4), 0)
        << Preset << ": " << Value_GetName(static_cast<ValueId>(Refused[0].Id)) << " " << Refused[0].Value;
    Settings_ResetToDefaults(1, 0, 0);
    EXPECT_GT(Controller_ImportSettings(Saved.data(), static_cast<int32_t>(Saved.size()), false), 0) << Preset;
    EXPECT_EQ((std::vector<int32_t>{Value_GetById(MinSpeed), Value_GetById(Instance), Value_GetById(Function),
                                    Value_GetById(Sensor)}),
              Written);
  }
  Edition_ResetForTest();
}

// An import checks every value as a checked write would: one too wide for
// its variable or out of its range refuses the whole file, and is named.
TEST_F(HostTransferTest, AnImportRefusesValuesACheckedWriteRefuses) {
  const ValueId Language = Id("Language");
  const ValueId Bestueckung = Id("Rc1_Bestueckung1");
  Bytes Good = Export();
  EXPECT_EQ(Controller_CheckImportValues(Good.data(), static_cast<int32_t>(Good.size()), nullptr, 0), 0);
  Value_SetRawById(Language, 99);
  Bytes Wrong = Export();
  // One chunk of its own: Rc1_Bestueckung1 70000, which its 16 bits would wrap to 4464.
  Bytes Wide(Chunk, 0xFF);
  const uint8_t Header[6] = {0, 0, 1, 0, 3, 0};
  std::memcpy(Wide.data(), Header, 6);
  uint16_t Crc = Zvm_Crc16_Calculate(Header, 6);
  Wide[6] = static_cast<uint8_t>(Crc);
  Wide[7] = static_cast<uint8_t>(Crc >> 8);
  uint32_t Key = Value_GetStorageKey(Bestueckung);
  const uint8_t Pair[] = {0xBF, 0x1A, static_cast<uint8_t>(Key >> 24), static_cast<uint8_t>(Key >> 16),
                          static_cast<uint8_t>(Key >> 8), static_cast<uint8_t>(Key), 0x1A, 0x00, 0x01, 0x11, 0x70};
  std::memcpy(Wide.data() + 8, Pair, sizeof Pair);
  Wrong.insert(Wrong.end(), Wide.begin(), Wide.end());

  Value_SetRawById(Language, 1);
  Value_SetRawById(Bestueckung, 7);
  HostImportRefusal Refused[4] = {};
  EXPECT_EQ(Controller_CheckImportValues(Wrong.data(), static_cast<int32_t>(Wrong.size()), Refused, 4), 2);
  EXPECT_EQ(Refused[0].Id, Language);
  EXPECT_EQ(Refused[0].Value, 99);
  EXPECT_EQ(Refused[0].Reason, HOST_SET_ABOVE);
  EXPECT_EQ(Refused[1].Id, Bestueckung);
  EXPECT_EQ(Refused[1].Value, 70000);
  EXPECT_EQ(Refused[1].Reason, HOST_SET_WIDTH);
  for (bool OverCurrent : {false, true}) {
    EXPECT_EQ(Controller_ImportSettings(Wrong.data(), static_cast<int32_t>(Wrong.size()), OverCurrent),
              HOST_IMPORT_VALUES_REFUSED);
    EXPECT_EQ(Value_GetById(Language), 1) << "nothing was loaded";
    EXPECT_EQ(Value_GetById(Bestueckung), 7) << "nothing was loaded";
  }
  // The good file loads, every setting of it.
  HostSettingsSurvey Survey{};
  Controller_SurveySettings(Good.data(), static_cast<int32_t>(Good.size()), &Survey);
  EXPECT_EQ(Survey.Settings, Survey.Expected);
  EXPECT_EQ(Controller_ImportSettings(Good.data(), static_cast<int32_t>(Good.size()), false), Survey.Settings);
  EXPECT_EQ(Value_GetById(Language), 0);
}

TEST_F(HostTransferTest, ACheckedWriteRefusesWhatTheEditorWouldRefuse) {
  const Bytes Before(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  struct Case {
    const char* Name;
    int32_t Value;
    int32_t Expected;
  };
  const Case Cases[] = {
      {"Bedienercode", 99999, HOST_SET_ABOVE},      // once stored as -31073
      {"Bedienercode", -1, HOST_SET_BELOW},
      {"Language", 300, HOST_SET_ABOVE},            // once stored as 44
      {"Sensor_Regler_S1_Nr", 1, HOST_SET_COMPUTED},
      {"Sensor_Regler_S16", 0, HOST_SET_GROUP},
      {"Netzwerk_MacAdresse", 0, HOST_SET_BLOCK},
      {"PowerSelector", 0, HOST_SET_CONSTANT},      // its range is 0 .. 0
      // A function's Type is given by adding the function, with its number.
      {"Heizung_Heizkreis2_Type", 1, HOST_SET_FUNCTION_TYPE},
      {"Solar_Wf1_Type", 2, HOST_SET_FUNCTION_TYPE},
      {"Anlage_Wf16_Type", 2, HOST_SET_FUNCTION_TYPE},
      {"Heizung_Wf1_Type", 4, HOST_SET_FUNCTION_TYPE},
      {"Wmz7_Type", 1, HOST_SET_FUNCTION_TYPE},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " = " + std::to_string(C.Value));
    ValueId Value = Id(C.Name);
    ASSERT_NE(Value, 0);
    EXPECT_EQ(Controller_SetValueChecked(Value, C.Value), C.Expected);
  }
  EXPECT_EQ(Controller_SetValueChecked(0, 1), HOST_SET_UNKNOWN);
  // The Type it holds is no change; the circuit's other settings are no Type.
  EXPECT_EQ(Controller_CheckValue(Id("Heizung_Heizkreis2_Type"), 0), 0);
  EXPECT_EQ(Controller_CheckValue(Id("Heizung_Heizkreis2_OSchornsteinfeger"), 0), 0);
  EXPECT_EQ(Controller_CheckValue(Id("Heizung_RelaisAnforderung1_Type"), 1), 0);
  EXPECT_EQ(Bytes(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE), Before);
  EXPECT_TRUE(requestspy::Log().empty());

  EXPECT_EQ(Controller_CheckRawWrite(Id("Sensor_Regler_S1_Wert"), 200), HOST_SET_ALIAS_RAW);
  EXPECT_EQ(Controller_CheckRawWrite(Bedienercode, 99999), HOST_SET_WIDTH);
  EXPECT_EQ(Controller_CheckRawWrite(Id("Netzwerk_MacAdresse"), 99999), 0);
}

TEST_F(HostTransferTest, ACheckedWriteOfAUnitAliasFillsBothCopiesAndIsSaved) {
  const ValueId Alias = Id("Heizung_Heizkreis3_TSommerNacht");
  ASSERT_NE(Alias, 0);
  EXPECT_EQ(Controller_SetValueChecked(Alias, 200), 0);
  EXPECT_EQ(Value_GetById(static_cast<ValueId>(Alias + 1)), 200);
  EXPECT_EQ(Value_GetById(static_cast<ValueId>(Alias + 2)), 680);
  EXPECT_EQ(Controller_SetValueChecked(Bedienercode, 9843), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 9843);
  Seconds(10);
  EXPECT_GE(requestspy::Count('W', 1), 1) << "the settings were saved";
}

// The operator code written by the host sets the user level as the code page
// does. A code that is none of the operator codes was once kept and reported
// set, and only the next start cleared it: now it is cleared at once, and the
// host learns that it was not kept.
TEST_F(HostTransferTest, ACheckedWriteOfTheOperatorCodeSetsTheUserLevel) {
  EXPECT_EQ(Controller_SetValueChecked(Bedienercode, 9051), 0);
  EXPECT_EQ(Value_GetById(Bedienercode), 9051);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 3);
  Seconds(10);
  EXPECT_EQ(Controller_SetValueChecked(Bedienercode, 1234), HOST_SET_NOT_KEPT);
  EXPECT_EQ(Value_GetById(Bedienercode), 0);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
  requestspy::Log().clear();
  Seconds(10);
  EXPECT_GE(requestspy::Count('W', 1), 1) << "the cleared code is saved";

  // A host command that fails puts the code back, and its level with it.
  ASSERT_EQ(Controller_SetValueChecked(Bedienercode, 9843), 0);
  Controller_KeepSettings(false);
  EXPECT_EQ(Controller_SetValueChecked(Bedienercode, 7315), 0);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 4);
  Controller_KeepSettings(true);
  EXPECT_EQ(Value_GetById(Bedienercode), 9843);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 1);
  EXPECT_EQ(Controller_SetValueChecked(Bedienercode, 0), 0);
  EXPECT_EQ(Anzeige_GetBenutzerstufe(), 0);
}

// The heat meters' carry values take a number as their editors do: a total
// in kWh is carried into the meter's energy total (1 234 567 kWh: one
// million kWh and 234 567 000 Wh), a pulse-counter reading into the counter,
// and the totals are saved. The value holds nothing and reads 0 again; a
// number beyond nine digits is refused, and so is a raw write, which runs no
// change routine.
TEST_F(HostTransferTest, ACarryValueSetIsCarriedIntoTheMetersTotals) {
  const ValueId Carry = Value_IdOf(2, WmzWert::WertUebertrag);
  const ValueId Pulses = Value_IdOf(5, WmzWert::Impulszaehler_Uebertrag);
  int32_t Out[HOST_VALUE_FIELDS];
  Controller_DescribeValue(Carry, 0, Out, HOST_VALUE_FIELDS);
  EXPECT_EQ(Out[HOST_VALUE_KEPT], HOST_KEPT_CARRIED);
  EXPECT_EQ(Out[HOST_VALUE_MIN], 0);
  EXPECT_EQ(Out[HOST_VALUE_MAX], 999999999);
  Controller_DescribeValue(Id("Sensor_Regler_S1_Nr"), 0, Out, HOST_VALUE_FIELDS);
  EXPECT_EQ(Out[HOST_VALUE_KEPT], HOST_KEPT_NONE);
  EXPECT_EQ(Controller_CheckValue(Carry, 1000000000), HOST_SET_ABOVE);
  EXPECT_EQ(Controller_CheckValue(Pulses, -1), HOST_SET_BELOW);
  EXPECT_EQ(Controller_CheckRawWrite(Carry, 5), HOST_SET_CARRY_RAW);

  EXPECT_EQ(Controller_SetValueChecked(Carry, 1234567), 0);
  EXPECT_EQ(Value_GetById(Value_IdOf(2, WmzWert::Wert_Wh)), 234567000);
  EXPECT_EQ(Value_GetById(Value_IdOf(2, WmzWert::Wert_GWh)), 1);
  EXPECT_EQ(Value_GetById(Value_IdOf(2, WmzWert::WertUebertragGesperrt)), 1);
  EXPECT_EQ(Value_GetById(Value_IdOf(1, WmzWert::Wert_Wh)), 0);
  EXPECT_EQ(Value_GetById(Carry), 0);
  EXPECT_EQ(Controller_SetValueChecked(Pulses, 4321), 0);
  EXPECT_EQ(Value_GetById(Value_IdOf(5, WmzWert::Impulszaehler_Zaehlerstand)), 4321);
  EXPECT_EQ(Value_GetById(Value_IdOf(5, WmzWert::Impulszaehler_UebertragGesperrt)), 1);
  Seconds(10);
  EXPECT_GE(requestspy::Count('W', 2), 1) << "the totals were saved";
}

TEST_F(HostTransferTest, DescriptionAndTextOfAValue) {
  int32_t Out[HOST_VALUE_FIELDS];
  Controller_DescribeValue(Bedienercode, 0, Out, HOST_VALUE_FIELDS);
  EXPECT_EQ(Out[HOST_VALUE_EXISTS], 1);
  EXPECT_EQ(Out[HOST_VALUE_KEPT], HOST_KEPT_SETTINGS);
  EXPECT_EQ(Out[HOST_VALUE_MIN], 0);
  EXPECT_EQ(Out[HOST_VALUE_MAX], 9999);
  Controller_DescribeValue(MacAdresse, 0, Out, HOST_VALUE_FIELDS);
  EXPECT_EQ(Out[HOST_VALUE_KEPT], HOST_KEPT_VOLATILE);
  Controller_DescribeValue(0, 0, Out, HOST_VALUE_FIELDS);
  EXPECT_EQ(Out[HOST_VALUE_EXISTS], 0);

  uint16_t Text[TEXT_LINE_SIZE];
  int32_t Length = Controller_FormatValue(Bedienercode, 42, Text, TEXT_LINE_SIZE);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(Text), static_cast<size_t>(Length)), u"0042");
  Length = Controller_FormatValue(Id("Heizung_Heizkreis3_TSommerNacht"), 205, Text, TEXT_LINE_SIZE);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(Text), static_cast<size_t>(Length)), u"20.5 \u00b0C");
  EXPECT_EQ(Controller_FormatValue(0, 1, Text, TEXT_LINE_SIZE), 0);
  EXPECT_EQ(Controller_FormatValue(Bedienercode, 1, Text, 3), 2) << "cut to the caller's buffer";
}

TEST_F(HostTransferTest, ATemperatureBecomesTheResistanceTheControllerReadsItFrom) {
  struct Case {
    int32_t Type;
    int32_t Tenths;
  };
  for (Case C : {Case{SENSORTYP_PT1000, 0}, Case{SENSORTYP_PT1000, 450}, Case{SENSORTYP_PT1000, -200},
                 Case{SENSORTYP_PT500, 1200}, Case{SENSORTYP_KTY, 250}, Case{SENSORTYP_KTY, -305}}) {
    SCOPED_TRACE(std::to_string(C.Type) + " at " + std::to_string(C.Tenths));
    int32_t Milliohm = 0;
    ASSERT_EQ(Controller_SensorResistance(C.Type, C.Tenths, &Milliohm), 0);
    SensorErgebnis E = Sensoren_WandleWiderstand(C.Type, Milliohm / 1000.0, 0, 0);
    EXPECT_EQ(E.Wert_C, C.Tenths);
    EXPECT_EQ(E.Status, SENSORSTATUS_GUELTIG);
  }
  int32_t Milliohm = 0;
  ASSERT_EQ(Controller_SensorResistance(SENSORTYP_PT1000, 0, &Milliohm), 0);
  EXPECT_NEAR(Milliohm, 1000000, 100) << "Pt1000: 1000 ohm at 0 degC";
  EXPECT_EQ(Controller_SensorResistance(SENSORTYP_PT1000, 9000, &Milliohm), ZVM_ERROR_RANGE);
  EXPECT_EQ(Controller_SensorResistance(0, 200, &Milliohm), ZVM_ERROR_RANGE);
  EXPECT_EQ(Controller_SensorResistance(SENSORTYP_PT1000, 200, nullptr), ZVM_ERROR_NULL);
}

// The host's text of the screen puts the characters under an editor's cursor
// in brackets, as the caret under them shows them on the display.
TEST_F(HostTransferTest, TheScreenTextBracketsTheCharactersUnderTheCursor) {
  const struct {
    const char* Case;
    int32_t First;
    int32_t Count;
    const char* Shown;
  } Cases[] = {
      {"the day", 0, 2, "[12].03.2026"},
      {"the year", 6, 4, "12.03.[2026]"},
      {"one digit", 4, 1, "12.0[3].2026"},
      {"cut at the text's end", 8, 5, "12.03.20[26]"},
      {"beyond the text", 10, 1, "12.03.2026"},
      {"none", 0, 0, "12.03.2026"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    Gfx_Clear();
    Gfx_DrawTextUtf8("12.03.2026", &Font_Medium, 20, 30);
    ScreenRecord_MarkLastText(Case.First, Case.Count);
    std::vector<uint16_t> Out(512);
    const int32_t Length = Controller_ScreenText(Out.data(), static_cast<int32_t>(Out.size()));
    std::string Text(Out.begin(), Out.begin() + Length);
    EXPECT_EQ(Text, std::string("T 20 30 ") + std::to_string(Gfx_DrawTextUtf8("12.03.2026", &Font_Medium, 20, 30)) +
                        " " + std::to_string(Font_Medium.Height) + "\t" + Case.Shown + "\n");
  }
  Gfx_Clear();
}

}  // namespace
}  // namespace valuetest
