/*
 * Stages restarts and saves of the value store for tests, without real time passing. All helpers
 * work on the global RAM blocks and on a storage state that the caller owns. A typical run boots,
 * lets some seconds pass, scrambles the live blocks, requests a write and ticks again until it has
 * been carried out. Scrambling draws from a seeded generator, so a seed gives the same values in
 * each run.
 */
#include "storage/storage_test_support.h"

#include <cstring>

#include "presets/settings_defaults.h"
#include "values/value_store.h"
#include "storage/test_support.h"

namespace storagetest {

void ResetValueStore() {
  Settings_LoadDefaults(1, 1, 1);
  RedundantStorage_ResetForTest();
}

int32_t ScrambleBlockValues(uint8_t* Block, uint32_t Size, std::mt19937& Random) {
  int32_t Count = 0;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
    // Skipped before the variable is looked up, and without using up a random word.
    if (Descriptor == nullptr || Descriptor->Type == VALUE_TYPE_ALIAS || Descriptor->Type == VALUE_TYPE_GROUP) {
      continue;
    }
    auto* Variable = static_cast<uint8_t*>(Descriptor->Target.Variable());
    // Only variables inside the range pass, so Block must be the live RAM block; a copy would
    // match nothing.
    if (Variable == nullptr || Variable < Block || Variable >= Block + Size) continue;
    uint16_t Type = Descriptor->Type;
    uint32_t Word = Random();
    if (ValueType_IsBit(Type)) {
      uint8_t Mask = static_cast<uint8_t>(1u << ValueType_BitIndex(Type));
      // Other bits of the byte stay: bit index 3 gives mask 0x08, so an odd word turns 0x41 into
      // 0x49.
      Variable[0] = static_cast<uint8_t>((Word & 1) ? Variable[0] | Mask : Variable[0] & ~Mask);
    } else if (Type == VALUE_TYPE_S8 || Type == VALUE_TYPE_U8) {
      Variable[0] = static_cast<uint8_t>(Word);
    } else if (Type == VALUE_TYPE_S16 || Type == VALUE_TYPE_U16) {
      // Now and then a small one, so that every encoding length occurs.
      uint16_t V = static_cast<uint16_t>((Word >> 16) & 1 ? Word % 30 : Word);
      std::memcpy(Variable, &V, sizeof V);
    } else if (Type == VALUE_TYPE_32) {
      // One word in sixteen has its top four bits clear and becomes 0 to 299.
      uint32_t V = (Word >> 28) == 0 ? Word % 300 : Word;
      std::memcpy(Variable, &V, sizeof V);
    } else if ((Type & 0xF000) == VALUE_TYPE_BLOB) {
      for (uint32_t i = 0; i < ValueType_ByteBlockLength(Type); ++i) Variable[i] = static_cast<uint8_t>(Random());
    } else {
      continue;
    }
    ++Count;
  }
  return Count;
}

std::unique_ptr<RedsState> TransferState(uint8_t* Block, uint32_t Size) {
  auto State = MainState();
  State->Data = Block;
  State->DataLength = Size;
  return State;
}

std::unique_ptr<RedsState> MainState() {
  auto State = std::make_unique<RedsState>();
  // Clears the padding bytes too.
  std::memset(static_cast<void*>(State.get()), 0, sizeof *State);
  State->Descriptor = &RedundantStorage_ValueStoreDescriptor;
  return State;
}

int32_t Boot(std::unique_ptr<RedsState>& State, const RedsDescriptor* Descriptor) {
  // Differing fill patterns keep old RAM contents from passing for loaded settings.
  std::memset(ValueStoreBlock1, 0x5A, sizeof ValueStoreBlock1);
  std::memset(ValueStoreBlock2, 0xA5, sizeof ValueStoreBlock2);
  // Frees the previous state, so pointers taken from it end here.
  State = MainState();
  State->Descriptor = Descriptor;
  RedundantStorage_Initialize(State.get());
  return RedundantStorage_LoadAtStartup(State.get());
}

int32_t BootAndSaveNewValues(std::unique_ptr<RedsState>& State, uint32_t Seed) {
  int32_t Mask = Boot(State);
  // Gives work left over from the start its ticks before the values change.
  Seconds(State.get(), 6);
  std::mt19937 Random(Seed);
  ScrambleBlockValues(ValueStoreBlock1, sizeof ValueStoreBlock1, Random);
  ScrambleBlockValues(ValueStoreBlock2, sizeof ValueStoreBlock2, Random);
  RedundantStorage_RequestWriteStorageSM(State.get(), 1, 1);
  Seconds(State.get(), 6);
  return Mask;
}

void Seconds(RedsState* State, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    RedundantStorage_TickSM(State);
    RedundantStorage_RunToCompletion(State);
  }
}

Bytes Block1() { return Bytes(ValueStoreBlock1, ValueStoreBlock1 + sizeof ValueStoreBlock1); }
Bytes Block2() { return Bytes(ValueStoreBlock2, ValueStoreBlock2 + sizeof ValueStoreBlock2); }
// Copies the full block length whatever the image's size, so the image must be at least that long.
void SetBlock1(const Bytes& Image) { std::memcpy(ValueStoreBlock1, Image.data(), sizeof ValueStoreBlock1); }
void SetBlock2(const Bytes& Image) { std::memcpy(ValueStoreBlock2, Image.data(), sizeof ValueStoreBlock2); }

}  // namespace storagetest
