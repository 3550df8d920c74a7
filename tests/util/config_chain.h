// Host configuration record chains for tests: records built with their
// header and checksums, and the chain handed over as the configuration blob.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/config_blobs.h"
#include "util/config_records.h"
#include "util/crc.h"

namespace configchain {

using Bytes = std::vector<uint8_t>;

struct Record {
  uint16_t Type;
  uint16_t Subtype;
  int8_t Order;
  Bytes Payload;
  uint32_t Padding = 0;  // bytes of 0xA5 after the payload, inside the record
};

inline void PutU32(Bytes& Out, size_t At, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.at(At + i) = static_cast<uint8_t>(Value >> (8 * i));
}

inline Bytes Build(const std::vector<Record>& Records) {
  Bytes Chain;
  for (const Record& R : Records) {
    Bytes Head(28, 0);
    PutU32(Head, 0, ZVM_CONFIG_MAGIC);
    PutU32(Head, 4, static_cast<uint32_t>(28 + R.Payload.size() + R.Padding));
    Head[8] = static_cast<uint8_t>(R.Type);
    Head[9] = static_cast<uint8_t>(R.Type >> 8);
    Head[10] = static_cast<uint8_t>(R.Subtype);
    Head[11] = static_cast<uint8_t>(R.Subtype >> 8);
    Head[12] = static_cast<uint8_t>(R.Order);
    PutU32(Head, 16, static_cast<uint32_t>(R.Payload.size()));
    PutU32(Head, 20, Zvm_Crc32_Calculate(R.Payload.data(), static_cast<int32_t>(R.Payload.size())));
    PutU32(Head, 24, Zvm_Crc32_Calculate(Head.data(), 24));
    Chain.insert(Chain.end(), Head.begin(), Head.end());
    Chain.insert(Chain.end(), R.Payload.begin(), R.Payload.end());
    Chain.insert(Chain.end(), R.Padding, 0xA5);
  }
  return Chain;
}

inline const Record End{ZVM_CONFIG_TYPE_END, 0, 0, {}};

inline void AppendLE(Bytes& Out, uint32_t Value, int Width) {
  for (int i = 0; i < Width; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// A value-preset payload: flags, then {u16 id, u32 value} entries.
inline Bytes Preset(uint32_t Flags, const std::vector<std::pair<uint16_t, uint32_t>>& Entries) {
  Bytes Payload;
  AppendLE(Payload, Flags, 4);
  for (const auto& [Id, Value] : Entries) {
    AppendLE(Payload, Id, 2);
    AppendLE(Payload, Value, 4);
  }
  return Payload;
}

inline Bytes Text(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }

// Hands the chain over as the configuration blob and loads it.
inline Zvm_Error Load(const Bytes& Chain) {
  Platform_SetConfiguration(CONFIG_BLOB_RECORD_CHAIN, 0, Chain.data(), static_cast<uint32_t>(Chain.size()));
  return Zvm_Config_Load();
}

}  // namespace configchain
