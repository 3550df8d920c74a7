// The start-up load of the settings from damaged storage areas. The areas
// hold a save of known values; the input damages them (flips, overwrites,
// erased runs; with their blocks' checks put right when it asks, so that the
// damage reaches the image and settings-buffer readers behind them). After
// the load every value holds the saved value or its default, never a mix
// or rubbish; damage to one copy alone loses nothing; no damage loads the
// save exactly. Small areas keep an input fast: one restore copies 520 KiB.
#include <memory>
#include <random>

#include "fakehost/fake_host.h"
#include "fuzz/fuzz_target.h"
#include "platform/platform.h"
#include "presets/settings_defaults.h"
#include "storage/redundant_storage.h"
#include "storage/test_support.h"
#include "util/bytes.h"
#include "util/crc.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr uint32_t Area0 = 8192;
constexpr uint32_t Area1 = 512 * 1024;
constexpr uint32_t Block = STORAGE_BLOCK_SIZE;
constexpr uint32_t BlockData = Block - REDS_TRAILER_SIZE;

struct Saved {
  fuzz::Bytes Areas[2];
  fuzz::Bytes Values[2];    // the blocks as saved
  fuzz::Bytes Defaults[2];  // the blocks with their defaults
};

uint8_t* BlockOf(int i) { return i == 0 ? ValueStoreBlock1 : ValueStoreBlock2; }
uint32_t SizeOf(int i) { return i == 0 ? VALUE_STORE_BLOCK1_SIZE : VALUE_STORE_BLOCK2_SIZE; }

std::unique_ptr<RedsState> Boot() {
  std::memset(ValueStoreBlock1, 0x5A, sizeof ValueStoreBlock1);
  std::memset(ValueStoreBlock2, 0xA5, sizeof ValueStoreBlock2);
  auto State = std::make_unique<RedsState>();
  std::memset(static_cast<void*>(State.get()), 0, sizeof *State);
  State->Descriptor = &RedundantStorage_ValueStoreDescriptor;
  RedundantStorage_Initialize(State.get());
  RedundantStorage_LoadAtStartup(State.get());
  return State;
}

void Seconds(RedsState* State, int Count) {
  for (int i = 0; i < Count; ++i) {
    RedundantStorage_TickSM(State);
    RedundantStorage_RunToCompletion(State);
  }
}

// Every number and byte block of both settings blocks gets a value of its
// own (not its default where that can be helped).
void NewValues() {
  std::mt19937 Random(4711);
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    if (D == nullptr || D->Target.Variable() == nullptr || D->Type == VALUE_TYPE_ALIAS || D->Type == VALUE_TYPE_GROUP) {
      continue;
    }
    int Block = ValueStore_GetBlock(D->Target.Variable());
    if (Block != 1 && Block != 2) continue;
    if ((D->Type & 0xF000) == VALUE_TYPE_BLOB) {
      auto* V = static_cast<uint8_t*>(D->Target.Variable());
      for (uint32_t i = 0; i < ValueType_ByteBlockLength(D->Type); ++i) V[i] = static_cast<uint8_t>(Random());
    } else if (ValueType_IsNumber(D->Type)) {
      Value_SetRaw(Id, D, ValueType_IsBit(D->Type) ? !Value_Get(Id, D, 0) : static_cast<int32_t>(Random() % 1000));
    }
  }
}

const Saved& Save() {
  static const Saved S = [] {
    Saved Out;
    fakehost::components::SetStorageSizes({static_cast<int32_t>(Area0), static_cast<int32_t>(Area1)});
    fakehost::ResetAll();
    FUZZ_CHECK(Platform_Initialize(1) == 0);
    Settings_LoadDefaults(1, 1, 1);
    for (int i = 0; i < 2; ++i) Out.Defaults[i].assign(BlockOf(i), BlockOf(i) + SizeOf(i));
    auto State = Boot();
    Seconds(State.get(), 6);
    NewValues();
    RedundantStorage_RequestWriteStorageSM(State.get(), 1, 1);
    Seconds(State.get(), 6);
    for (int i = 0; i < 2; ++i) {
      Out.Values[i].assign(BlockOf(i), BlockOf(i) + SizeOf(i));
      Out.Areas[i] = fakehost::components::StorageArea(i);
    }
    // The save loads again as it was.
    RedundantStorage_ResetForTest();
    State = Boot();
    for (int i = 0; i < 2; ++i) FUZZ_CHECK(fuzz::Bytes(BlockOf(i), BlockOf(i) + SizeOf(i)) == Out.Values[i]);
    return Out;
  }();
  return S;
}

// Which copy of the settings a position of area 1 belongs to: 0 primary,
// 1 mirror (block 1 in the first half, block 2 in the second, the mirror a
// quarter of the area behind its primary).
int CopyOf(uint32_t Position) { return (Position % (Area1 / 2)) >= Area1 / 4 ? 1 : 0; }

void Reseal(fuzz::Bytes& Area, uint32_t Position) {
  uint8_t* B = Area.data() + (Position / Block) * Block;
  Zvm_Bytes_StoreU32LE(B + BlockData + 4, Zvm_Crc32_Calculate(B, BlockData));
  Zvm_Bytes_StoreU32LE(B + BlockData + 12, Zvm_Crc32_Calculate(B + BlockData, 12));
}

// The value of every number and byte block: the saved one or the default.
struct Variable {
  const ValueDescriptor* D;
  int Block;      // 0: settings block 1, 1: block 2
  size_t Offset;  // in the block
};

const std::vector<Variable>& Variables() {
  static const std::vector<Variable> All = [] {
    std::vector<Variable> Out;
    for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
      const ValueDescriptor* D = Value_FindDescriptor(Id);
      if (D == nullptr || D->Target.Variable() == nullptr) continue;
      if (!ValueType_IsNumber(D->Type) && !ValueType_IsByteBlock(D->Type)) continue;
      int B = ValueStore_GetBlock(D->Target.Variable());
      if (B != 1 && B != 2) continue;
      Out.push_back({D, B - 1, static_cast<size_t>(static_cast<const uint8_t*>(D->Target.Variable()) - BlockOf(B - 1))});
    }
    return Out;
  }();
  return All;
}

void CheckValues(const Saved& S) {
  for (int i = 0; i < 2; ++i) {
    if (std::memcmp(BlockOf(i), S.Values[i].data(), SizeOf(i)) == 0) continue;
    for (const Variable& V : Variables()) {
      if (V.Block != i) continue;
      const uint8_t* Now = BlockOf(i) + V.Offset;
      const uint8_t* Was = S.Values[i].data() + V.Offset;
      const uint8_t* Default = S.Defaults[i].data() + V.Offset;
      if (ValueType_IsNumber(V.D->Type)) {
        int32_t Value = ValueStore_Read(Now, V.D->Type);
        FUZZ_CHECK(Value == ValueStore_Read(Was, V.D->Type) || Value == ValueStore_Read(Default, V.D->Type));
      } else {
        uint32_t Size = ValueType_ByteBlockLength(V.D->Type);
        FUZZ_CHECK(std::memcmp(Now, Was, Size) == 0 || std::memcmp(Now, Default, Size) == 0);
      }
    }
  }
}

}  // namespace

// Byte 0: bit 0 puts the damaged blocks' checks right, bits 1 and 2 both set
// run the saves the load asks for. Then damage records:
// kind, area, offset (u32, within the area), length, and for an overwrite
// its bytes.
ZVM_FUZZ_TARGET(storage) {
  const Saved& S = Save();
  Variables();
  fuzz::Input In(Data, Size);
  uint8_t Flags = In.Byte();
  bool Seal = Flags & 1;
  // The save back in the areas (assigned over them: no new allocation).
  fuzz::Bytes* Areas[2] = {&fakehost::components::StorageArea(0), &fakehost::components::StorageArea(1)};
  for (int i = 0; i < 2; ++i) *Areas[i] = S.Areas[i];
  bool Copies[2] = {false, false};  // a copy of the settings in area 1 damaged
  bool Other = false;               // the statistics in area 0 damaged
  int Records = 0;
  while (!In.Empty() && Records++ < 16) {
    uint8_t Kind = In.Byte();
    int Area = Kind >> 7;
    fuzz::Bytes& A = *Areas[Area];
    uint32_t At = In.U32() % A.size();
    uint32_t Length = std::min<uint32_t>(1 + In.Byte(), static_cast<uint32_t>(A.size()) - At);
    switch (Kind % 4) {
      case 0:
        A[At] ^= static_cast<uint8_t>(1u << (Length % 8));
        Length = 1;
        break;
      case 1:
        std::fill(A.begin() + At, A.begin() + At + Length, 0xFF);
        break;
      default:
        for (uint32_t i = 0; i < Length; ++i) A[At + i] = In.Byte();
        break;
    }
    bool Changed = false;
    for (uint32_t i = 0; i < Length; ++i) Changed = Changed || A[At + i] != S.Areas[Area][At + i];
    if (!Changed) continue;
    if (Seal) {
      for (uint32_t P = At / Block * Block; P < At + Length; P += Block) Reseal(A, P);
    }
    if (Area == 0) {
      Other = true;
    } else {
      for (uint32_t P = At; P < At + Length; ++P) Copies[CopyOf(P)] = true;
    }
  }
  RedundantStorage_ResetForTest();
  auto State = Boot();
  CheckValues(S);
  // One copy damaged, or only the statistics: nothing of the save is lost.
  if (!(Copies[0] && Copies[1])) {
    for (int i = 0; i < 2; ++i) FUZZ_CHECK(fuzz::Bytes(BlockOf(i), BlockOf(i) + SizeOf(i)) == S.Values[i]);
  }
  (void)Other;
  // The machine goes on from there: the saves it asked for run to their end
  // (a save walks every value: only some inputs pay for it).
  if ((Flags & 6) == 6) Seconds(State.get(), 3);
}

ZVM_FUZZ_SEEDS(storage) {
  auto Record = [](fuzz::Bytes& B, uint8_t Kind, uint32_t At, uint8_t Length) {
    B.insert(B.end(), {Kind, static_cast<uint8_t>(At), static_cast<uint8_t>(At >> 8), static_cast<uint8_t>(At >> 16),
                       static_cast<uint8_t>(At >> 24), Length});
  };
  fuzz::Bytes None{0};
  fuzz::Bytes Primary{0};
  Record(Primary, 0x80, 10 * Block + 17, 3);  // a flipped bit in a primary raw block of block 1
  fuzz::Bytes BothRaw{1};
  Record(BothRaw, 0x82, 20 * Block + 5, 4);   // the same raw block overwritten in both copies, sealed
  BothRaw.insert(BothRaw.end(), {1, 2, 3, 4});
  Record(BothRaw, 0x82, Area1 / 4 + 20 * Block + 5, 4);
  BothRaw.insert(BothRaw.end(), {5, 6, 7, 8});
  fuzz::Bytes Keyed{1};
  Record(Keyed, 0x81, 0, 255);                // both raw images' first blocks erased: the keyed image loads
  Record(Keyed, 0x81, Area1 / 4, 255);
  Record(Keyed, 0x82, 280 * Block + 12, 2);   // and a key in it changed
  Keyed.insert(Keyed.end(), {0x19, 0x01});
  fuzz::Bytes Statistics{0};
  Record(Statistics, 0x02, 3, 2);
  Statistics.insert(Statistics.end(), {0xAB, 0xCD});
  return {None, Primary, BothRaw, Keyed, Statistics};
}
