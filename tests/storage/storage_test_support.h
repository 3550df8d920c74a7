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

// Defaults in all blocks, the statistics and the failure counter cleared.
void ResetValueStore();
// Gives every value whose variable lies in the block a new random value by
// its type; the number of values changed.
int32_t ScrambleBlockValues(uint8_t* Block, uint32_t Size, std::mt19937& Random);
// A state over the value store's directory whose data range is the block.
std::unique_ptr<RedsState> TransferState(uint8_t* Block, uint32_t Size);
// A zeroed main state bound to the value store's descriptor.
std::unique_ptr<RedsState> MainState();

Bytes Block1();
Bytes Block2();
void SetBlock1(const Bytes& Image);
void SetBlock2(const Bytes& Image);

}  // namespace storagetest
