// The quantity-key lookup: which quantity code (0 temperature, 1 temperature
// difference, 2 flow, 3 pressure, 4 irradiation, 5 switch state, 6 humidity,
// 7 and 8 two keys no value carries) a value's QuantityKey stands for.
#pragma once

#include <cstdint>

// For one of the nine known keys: *List := its list of quantity codes (one
// entry) and 1; for any other key: *List := null and 0. List may be null.
uint32_t QuantityKey_Lookup(uint32_t Key, const uint8_t** List);
// 1 when the key's list holds Code, else 0.
uint32_t QuantityKey_Matches(uint32_t Key, uint8_t Code);
