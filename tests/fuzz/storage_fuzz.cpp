// The start-up load of the settings from damaged storage areas. The areas
// hold a save of known values; the input damages them (flips, overwrites,
// erased runs; with their blocks' checks put right when it asks, so that the
// damage reaches the image and settings-buffer readers behind them). After
// the load every value holds the saved value or its default, never a mix
// or rubbish; damage to one copy alone loses nothing; no damage loads the
// save exactly. The one exception is damage the controller cannot see: a
// value may hold what a storage block with fitting checks holds instead
// (see Unseen). Small areas keep an input fast: one restore copies about
// 1 MiB, the least in which both keyed images fit.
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
#include "values/settings.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

// The statistics' copies in area 0 hold a keyed image too (of no values):
// 288 blocks each.
constexpr uint32_t Area0 = 2 * 288 * 256;
// Each copy of settings block 1 holds its raw image, then its keyed image,
// which needs more than the 238 blocks a 512 KiB area leaves it.
constexpr uint32_t Area1 = 1024 * 1024;
constexpr uint32_t Block = STORAGE_BLOCK_SIZE;
constexpr uint32_t BlockData = Block - REDS_TRAILER_SIZE;
// Where a copy's keyed image begins: behind room for a raw image of up to
// 65,535 bytes.
constexpr uint32_t Slot = (65535 + Block) / BlockData * Block;

struct Saved {
  fuzz::Bytes Areas[2];
  fuzz::Bytes Values[2];    // the blocks as saved
  fuzz::Bytes Defaults[2];  // the blocks with their defaults
};

uint8_t* BlockOf(int i) { return i == 0 ? ValueStoreBlock1 : ValueStoreBlock2; }
uint32_t SizeOf(int i) { return i == 0 ? VALUE_STORE_BLOCK1_SIZE : VALUE_STORE_BLOCK2_SIZE; }
// The bytes of a settings block that its CRC guards, the CRC included: what follows it (block 1's
// two bytes of padding) holds no value, and damage there with fitting storage checks loads unseen.
uint32_t GuardedOf(int i) {
  return (i == 0 ? VALUE_STORE_BLOCK1_CRC_OFFSET : VALUE_STORE_BLOCK2_CRC_OFFSET) + 2;
}
// Whether the guarded bytes of a settings block hold what a save of it held.
bool Holds(int i, const fuzz::Bytes& Saved) { return std::memcmp(BlockOf(i), Saved.data(), GuardedOf(i)) == 0; }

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

uint32_t SizeOfValue(const ValueDescriptor* D) {
  return ValueType_IsByteBlock(D->Type) ? ValueType_ByteBlockLength(D->Type) : Settings_GetValueSize(D->Type);
}

// The value of every number and byte block: the saved one or the default.
struct Variable {
  const ValueDescriptor* D;
  ValueId Id;
  int Block;      // 0: settings block 1, 1: block 2
  size_t Offset;  // in the block
  uint32_t Size;  // bytes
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
      auto Offset = static_cast<size_t>(static_cast<const uint8_t*>(D->Target.Variable()) - BlockOf(B - 1));
      Out.push_back({D, Id, B - 1, Offset, SizeOfValue(D)});
    }
    return Out;
  }();
  return All;
}

// ---- Damage the controller cannot see
//
// A storage block whose damage came with fitting checks (magic, tag and both
// CRCs) reads good. The controller takes such a block where nothing says it
// is wrong, and then the damage itself loads: from a raw image that is whole
// (every block good with one tag and the settings block's own CRC right),
// from a raw block of an image put together from both copies when the other
// copy's block is not good with the same tag and other bytes (with a gap,
// the settings block's CRC cannot be checked), or from a chunk of a keyed
// image (a chunk has no other check). Anything else that is neither saved
// nor default is a fault.

const uint8_t* BlockAt(const fuzz::Bytes& A, uint32_t Position) { return A.data() + Position; }

bool ReadsGood(const uint8_t* B) {
  return Zvm_Bytes_LoadU32LE(B + BlockData) == REDS_TRAILER_MAGIC &&
         Zvm_Bytes_LoadU32LE(B + BlockData + 4) == Zvm_Crc32_Calculate(B, BlockData) &&
         Zvm_Bytes_LoadU32LE(B + BlockData + 12) == Zvm_Crc32_Calculate(B + BlockData, 12);
}

uint32_t TagOf(const uint8_t* B) { return Zvm_Bytes_LoadU32LE(B + BlockData + 8); }

uint32_t CopyStart(int Block, int Copy) { return Block * (Area1 / 2) + Copy * (Area1 / 4); }
uint32_t RawBlocks(int Block) { return (SizeOf(Block) + BlockData - 1) / BlockData; }

// The raw image of a copy as the controller would take it whole, or empty.
fuzz::Bytes WholeCopy(const fuzz::Bytes& A, int Block, int Copy) {
  fuzz::Bytes Out(SizeOf(Block));
  uint32_t Start = CopyStart(Block, Copy);
  for (uint32_t i = 0; i < RawBlocks(Block); ++i) {
    const uint8_t* B = BlockAt(A, Start + i * STORAGE_BLOCK_SIZE);
    if (!ReadsGood(B) || TagOf(B) != TagOf(BlockAt(A, Start))) return {};
    uint32_t Count = std::min(BlockData, SizeOf(Block) - i * BlockData);
    std::memcpy(Out.data() + i * BlockData, B, Count);
  }
  const RedsDescriptor& R = RedundantStorage_ValueStoreDescriptor;
  auto CrcAt = static_cast<uint32_t>((Block == 0 ? R.Block1Crc - R.Block1Start : R.Block2Crc - R.Block2Start));
  if (Zvm_Crc16_Calculate(Out.data(), static_cast<int32_t>(CrcAt)) != Zvm_Bytes_LoadU16LE(Out.data() + CrcAt)) {
    return {};
  }
  return Out;
}

// Whether the bytes [Offset, Offset + Size) of a settings block as loaded
// are what its raw storage blocks hold where the controller cannot tell.
bool FromUnseenRawDamage(const fuzz::Bytes& A, int Block, uint32_t Offset, uint32_t Size, const uint8_t* Now) {
  for (int Copy = 0; Copy < 2; ++Copy) {
    fuzz::Bytes Whole = WholeCopy(A, Block, Copy);
    if (!Whole.empty() && std::memcmp(Whole.data() + Offset, Now, Size) == 0) return true;
  }
  for (uint32_t i = Offset / BlockData; i <= (Offset + Size - 1) / BlockData; ++i) {
    uint32_t From = std::max(Offset, i * BlockData);
    uint32_t To = std::min(Offset + Size, (i + 1) * BlockData);
    bool Fits = false;
    for (int Copy = 0; Copy < 2 && !Fits; ++Copy) {
      const uint8_t* Mine = BlockAt(A, CopyStart(Block, Copy) + i * STORAGE_BLOCK_SIZE);
      const uint8_t* Other = BlockAt(A, CopyStart(Block, 1 - Copy) + i * STORAGE_BLOCK_SIZE);
      bool Contradicted = ReadsGood(Other) && TagOf(Other) == TagOf(Mine) &&
                          std::memcmp(Other, Mine, std::min(BlockData, SizeOf(Block) - i * BlockData)) != 0;
      Fits = ReadsGood(Mine) && !Contradicted &&
             std::memcmp(Mine + (From - i * BlockData), Now + (From - Offset), To - From) == 0;
    }
    if (!Fits) return false;
  }
  return true;
}

struct PairSearch {
  ValueId Id;
  uint16_t Type;
  int32_t Value;
  bool Number;
  bool Found;
};

// A number as its variable holds it.
int32_t Stored(uint16_t Type, int32_t Value) {
  uint8_t Variable[4] = {};
  ValueStore_Write(Variable, Type, Value);
  return ValueStore_Read(Variable, Type);
}

// Whether a keyed chunk of the settings block that reads good and is not as
// saved holds the value as loaded (a byte block: holds the value at all).
bool FromUnseenKeyedDamage(const Saved& S, const fuzz::Bytes& A, int Block, const Variable& V, int32_t Value,
                           bool Number) {
  static RedsState Reader;
  std::memset(static_cast<void*>(&Reader), 0, sizeof Reader);
  Reader.Descriptor = &RedundantStorage_ValueStoreDescriptor;
  Reader.Data = BlockOf(Block);
  Reader.DataLength = SizeOf(Block);
  PairSearch Search{V.Id, V.D->Type, Value, Number, false};
  for (int Copy = 0; Copy < 2 && !Search.Found; ++Copy) {
    uint32_t Start = CopyStart(Block, Copy);
    uint32_t End = Start + Area1 / 4;
    for (uint32_t P = Start + Slot; P + STORAGE_BLOCK_SIZE <= End && !Search.Found; P += STORAGE_BLOCK_SIZE) {
      if (!ReadsGood(BlockAt(A, P)) || std::memcmp(BlockAt(A, P), S.Areas[1].data() + P, BlockData) == 0) continue;
      std::memcpy(Reader.Buffer, BlockAt(A, P), BlockData);
      RedundantStorage_ListPairsInBufferKeyed(
          &Reader, BlockData,
          [](ValueId PairId, int32_t PairValue, bool PairNumber, bool, void* Context) {
            auto* Want = static_cast<PairSearch*>(Context);
            if (PairId == Want->Id && PairNumber == Want->Number &&
                (!PairNumber || Stored(Want->Type, PairValue) == Want->Value)) {
              Want->Found = true;
            }
          },
          &Search);
    }
  }
  return Search.Found;
}

void CheckValues(const Saved& S) {
  const fuzz::Bytes& A = fakehost::components::StorageArea(1);
  for (int i = 0; i < 2; ++i) {
    if (std::memcmp(BlockOf(i), S.Values[i].data(), SizeOf(i)) == 0) continue;
    for (const Variable& V : Variables()) {
      if (V.Block != i) continue;
      const uint8_t* Now = BlockOf(i) + V.Offset;
      const uint8_t* Was = S.Values[i].data() + V.Offset;
      const uint8_t* Default = S.Defaults[i].data() + V.Offset;
      bool Number = ValueType_IsNumber(V.D->Type);
      int32_t Value = Number ? ValueStore_Read(Now, V.D->Type) : 0;
      if (Number ? Value == ValueStore_Read(Was, V.D->Type) || Value == ValueStore_Read(Default, V.D->Type)
                 : std::memcmp(Now, Was, V.Size) == 0 || std::memcmp(Now, Default, V.Size) == 0) {
        continue;
      }
      FUZZ_CHECK(FromUnseenRawDamage(A, i, static_cast<uint32_t>(V.Offset), V.Size, Now) ||
                 FromUnseenKeyedDamage(S, A, i, V, Value, Number));
    }
  }
}

}  // namespace

// Byte 0: bit 0 puts the damaged blocks' checks right, bits 1 to 3 all set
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
  fakehost::TakeOutput();
  auto State = Boot();
  CheckValues(S);
  // One copy damaged, or only the statistics: nothing of the save is lost.
  if (!(Copies[0] && Copies[1])) {
    for (int i = 0; i < 2; ++i) FUZZ_CHECK(Holds(i, S.Values[i]));
  }
  (void)Other;
  // The machine goes on from there: the saves it asked for run to their end
  // (the fifth second writes both blocks), and they rebuild what was
  // damaged: the next start loads what the controller held. A save walks
  // every value and the CRC of block 1 once per storage block: only some
  // inputs pay for it.
  if ((Flags & 14) == 14) {
    Seconds(State.get(), 5);
    constexpr uint32_t Pending = REDS_SAVE_BLOCK1 | REDS_SAVE_BLOCK2 | REDS_WRITE_BLOCK1 | REDS_WRITE_BLOCK2;
    FUZZ_CHECK(State->SaveCountdown1 == 0 && (State->Flags & Pending) == 0);
    fuzz::Bytes Held[2];
    for (int i = 0; i < 2; ++i) Held[i].assign(BlockOf(i), BlockOf(i) + SizeOf(i));
    fakehost::TakeOutput();
    RedundantStorage_ResetForTest();
    State = Boot();
    for (int i = 0; i < 2; ++i) FUZZ_CHECK(fuzz::Bytes(BlockOf(i), BlockOf(i) + SizeOf(i)) == Held[i]);
    // Whole again: the start has nothing to tell.
    FUZZ_CHECK(fakehost::TakeOutput().find("Storage:") == std::string::npos);
  }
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
