// What the controller core reads of the remote procedure glue.
#pragma once

#include <atomic>
#include <cstdint>

// Bit of Rpc_Status by which the glue asks the main cycle for a reset.
constexpr uint32_t Rpc_ResetAnfrage = 0x40;

// The glue's status word. Set and cleared from different threads, so every
// change is one atomic operation.
extern std::atomic<uint32_t> Rpc_Status;
