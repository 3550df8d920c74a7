// The quantity-key lookup: which quantity code (0 temperature, 1 temperature
// difference, 2 flow, 3 pressure, 4 irradiation, 5 switch state, 6 humidity,
// 7 and 8 two keys no value carries) a value's QuantityKey stands for.
#pragma once

#include <cstdint>

// The physical quantity a described value measures (both unit copies carry
// the same key).
enum : uint32_t {
  QuantityKey_Temperature = 0x4022F0AE,
  QuantityKey_TemperatureDifference = 0x28A1ADB3,
  QuantityKey_Flow = 0x00283CB8,
  QuantityKey_Pressure = 0x0FFCAE19,
  QuantityKey_Irradiance = 0x464A6396,
  QuantityKey_Switch = 0x4A411E92,
  QuantityKey_Humidity = 0x26C8A0ED,
};


// For one of the nine known keys: *List := its list of quantity codes (one
// entry) and 1; for any other key: *List := null and 0. List may be null.
uint32_t QuantityKey_Lookup(uint32_t Key, const uint8_t** List);
// 1 when the key's list holds Code, else 0.
uint32_t QuantityKey_Matches(uint32_t Key, uint8_t Code);
