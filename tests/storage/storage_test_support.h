// Helpers of the storage tests: the value store in a known state, values
// changed by their type, and fresh storage states.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "storage/redundant_storage.h"

namespace storagetest {

using Bytes = std::vector<uint8_t>;

// The layout with the host's geometry: 256-byte blocks of 240 data bytes,
// image slots of 274 blocks, area 1 of 1 MiB (block 2 from its half, mirror
// copies a quarter further).
constexpr uint32_t T = 256;
constexpr uint32_t Data = T - 16;
constexpr uint32_t Slot = 274 * 256;
constexpr uint32_t Area0 = 3u << 20;
constexpr uint32_t Area1 = 1u << 20;
constexpr uint32_t Block2Base = Area1 / 2;
constexpr uint32_t Mirror = Area1 / 4;

// Defaults in all blocks, the statistics and the failure counter cleared.
void ResetValueStore();
// Gives every value whose variable lies in the block a new random value by
// its type; the number of values changed.
int32_t ScrambleBlockValues(uint8_t* Block, uint32_t Size, std::mt19937& Random);
// A state over the value store's directory whose data range is the block.
std::unique_ptr<RedsState> TransferState(uint8_t* Block, uint32_t Size);
// A zeroed main state bound to the value store's descriptor.
std::unique_ptr<RedsState> MainState();

// A restart: the RAM blocks hold rubbish, a fresh main state brings the
// storage up and loads the settings; the load's mask.
int32_t Boot(std::unique_ptr<RedsState>& State,
             const RedsDescriptor* Descriptor = &RedundantStorage_ValueStoreDescriptor);
// A first start on the (empty) areas, then new values from Seed in both
// blocks, saved; the first start's load mask.
int32_t BootAndSaveNewValues(std::unique_ptr<RedsState>& State, uint32_t Seed);
// Seconds of the main cycle: the tick, then the state machine until idle.
void Seconds(RedsState* State, int32_t Count);

Bytes Block1();
Bytes Block2();
void SetBlock1(const Bytes& Image);
void SetBlock2(const Bytes& Image);

}  // namespace storagetest
