// Host configuration records: a chain of typed, checksummed records that the
// host hands over as configuration blob 0x07669AFA (index 0). The chain is
// loaded and checked once at start-up; a damaged chain is not used at all.
//
// Record layout (little-endian): u32 magic 0xCAFEFACE, u32 total length,
// u16 type, u16 subtype, i8 order (-100..100), 3 reserved bytes, u32 payload
// length, u32 CRC-32 of the payload, u32 CRC-32 of header bytes 0..23; then
// the payload. The next record starts total length bytes further on; a
// type-2 record ends the chain.
#pragma once

#include <cstdint>

#include "kernel/error.h"

// The ids of the host's configuration blobs.
enum : uint32_t {
  CONFIG_BLOB_CUSTOMIZATION_ID = 0x77F4ADEDu,
  CONFIG_BLOB_PARAMETERIZATION_ONLY = 0x72E87977u,
  CONFIG_BLOB_RECORD_CHAIN = 0x07669AFAu,
  // The operator codes of user levels 1 to 4 (values/operator_codes.h).
  CONFIG_BLOB_OPERATOR_CODES = 0x3B6C9D21u,
};

constexpr uint32_t ZVM_CONFIG_MAGIC = 0xCAFEFACEu;
constexpr uint32_t ZVM_CONFIG_LISTENER_ID = 0xCAE56377u;
constexpr uint32_t ZVM_CONFIG_HEADER_SIZE = 28;
// The longest chain kept; a longer blob is read up to this length.
constexpr uint32_t ZVM_CONFIG_CHAIN_LIMIT = 65536;

enum : uint16_t {
  ZVM_CONFIG_TYPE_END = 2,
  ZVM_CONFIG_TYPE_VALUE_PRESET = 4,
  ZVM_CONFIG_TYPE_STRINGS = 5,
  ZVM_CONFIG_TYPE_WORD = 6,
};

enum : Zvm_Error {
  ZVM_CONFIG_ERROR_INDEX = -10233,
  ZVM_CONFIG_ERROR_CHECKSUM = -10234,
  ZVM_CONFIG_ERROR_LENGTH = -10236,
  ZVM_CONFIG_ERROR_MAGIC = -10237,
  ZVM_CONFIG_ERROR_NOT_LOADED = -10239,
};

struct Zvm_ConfigStatus {
  Zvm_Error Status;
  const uint8_t* Chain;  // the kept chain, null when there is none
  uint32_t ValidLength;  // bytes up to the first bad record, or to the end record's end
  uint32_t Crc;          // CRC-32 of the valid part
};

// A non-zero result ends the visit.
using Zvm_ConfigRecordCallback = int32_t (*)(int16_t Subtype, const uint8_t* Payload, uint32_t PayloadLength,
                                             void* User);
// Strings missing from the payload (or not ended inside it) are null.
using Zvm_ConfigStringCallback = void (*)(int32_t RecordIndex, const char* String1, const char* String2,
                                          const char* String3, void* User);
using Zvm_ConfigPresetCallback = void (*)(uint16_t Id, uint32_t Value, void* User);

// Registers the listener source 0xCAE56377 (once), then loads the chain.
Zvm_Error Zvm_Config_Initialize();
// Reads the chain blob and checks every record up to the end record;
// notifies the listeners of 0xCAE56377. 0, or the first record's error.
Zvm_Error Zvm_Config_Load();
Zvm_Error Zvm_Config_CheckRecord(const uint8_t* Record, uint32_t Available);
// -10233 for an Index other than 0; Status may be null.
Zvm_Error Zvm_Config_GetStatus(int32_t Index, Zvm_ConfigStatus* Status);
// The chain blob's bytes of that index, at most BufferSize; 0 when missing.
uint32_t Zvm_Config_ReadChainBlob(uint32_t Index, uint8_t* Buffer, uint32_t BufferSize);

// Visits the records of a type (and subtype; 0 = any) in ascending order,
// records of equal order in chain order. Orders outside -100..100 are never
// visited.
Zvm_Error Zvm_Config_ForEachRecord(uint16_t Type, uint16_t Subtype, Zvm_ConfigRecordCallback Callback, void* User);
// As above; -10239 unless the chain loaded.
Zvm_Error Zvm_Config_ForEachRecordChecked(uint16_t Type, uint16_t Subtype, Zvm_ConfigRecordCallback Callback,
                                          void* User);
// Every string record, counted from 1 in visiting order; -10239 unless loaded.
Zvm_Error Zvm_Config_ForEachStringRecord(Zvm_ConfigStringCallback Callback, void* User);
// The word of the first word record with at least 4 payload bytes: 0; none:
// -1 and 0; not loaded: -10239 and 0.
Zvm_Error Zvm_Config_GetFirstWord(uint32_t* Value);

// Value presets: set N (N < 0 the base set, subtype 1; else subtype N + 2).
int32_t Zvm_Config_HasValuePreset(int32_t N);
// Hands the preset entries {u16 id, u32 value} of set N whose id lies in
// FirstId..LastId (1..32767 when both are 0) to Callback, record by record in
// visiting order. Records below 10 payload bytes or with flag bit 0 are
// skipped. -10239 unless the chain loaded, so a damaged chain gives nothing.
Zvm_Error Zvm_Config_VisitValuePreset(int32_t N, uint16_t FirstId, uint16_t LastId, Zvm_ConfigPresetCallback Callback,
                                      void* User);
// Applies set N through the value access by id (with change notification);
// lives with the value access layer.
Zvm_Error Zvm_Config_ApplyValuePreset(int32_t N, uint16_t FirstId, uint16_t LastId);
