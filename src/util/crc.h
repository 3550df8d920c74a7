// CRC-16/X-25 of the settings storage and the RPC frames, and the IEEE 802.3
// CRC-32 of the storage images, settings files and configuration records.
// Both are reflected and table-driven: a run of bytes goes 16 at a time
// through sixteen tables (slicing), single bytes through the first. On x86-64
// with a carry-less multiply, runs of 64 bytes and more are folded 16 bytes at
// a time first (same results).
#pragma once

#include <cstdint>

uint16_t Zvm_Crc16_Init();
uint16_t Zvm_Crc16_Update(uint16_t Crc, uint8_t Byte);
// Update over Length bytes (none for a length below 1).
uint16_t Zvm_Crc16_UpdateBlock(uint16_t Crc, const void* Data, int32_t Length);
uint16_t Zvm_Crc16_Final(uint16_t Crc);
// The whole CRC of a block; 0 for a length below 1.
uint16_t Zvm_Crc16_Calculate(const void* Data, int32_t Length);

uint32_t Zvm_Crc32_Init();
uint32_t Zvm_Crc32_Update(uint32_t Crc, uint8_t Byte);
uint32_t Zvm_Crc32_UpdateBlock(uint32_t Crc, const void* Data, int32_t Length);
uint32_t Zvm_Crc32_Final(uint32_t Crc);
uint32_t Zvm_Crc32_Calculate(const void* Data, int32_t Length);
