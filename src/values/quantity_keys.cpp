/*
 * Finds a key's quantity codes by binary search in a constant table; the match test builds on the
 * same lookup.
 */
#include "values/quantity_keys.h"

#include <algorithm>
#include <iterator>


namespace {

struct KeyCodes {
  uint32_t Key;
  uint8_t Codes[1];
};

// Sorted by key for the search.
constexpr KeyCodes Keys[] = {
    {QuantityKey_Flow, {2}},
    {0x02022979u, {8}},
    {QuantityKey_Pressure, {3}},
    {QuantityKey_Humidity, {6}},
    {QuantityKey_TemperatureDifference, {1}},
    {QuantityKey_Temperature, {0}},
    {QuantityKey_Irradiance, {4}},
    {QuantityKey_Switch, {5}},
    {0x7451C92Du, {7}},
};

// Stops the build when a new row breaks the key order that the binary search relies on.
static_assert(std::is_sorted(std::begin(Keys), std::end(Keys),
                             [](const KeyCodes& A, const KeyCodes& B) { return A.Key < B.Key; }));

}  // namespace

uint32_t QuantityKey_Lookup(uint32_t Key, const uint8_t** List) {
  const KeyCodes* Found = std::lower_bound(std::begin(Keys), std::end(Keys), Key,
                                           [](const KeyCodes& Entry, uint32_t K) { return Entry.Key < K; });
  // lower_bound gives the first key not below the one sought, possibly a larger one or the end,
  // hence both checks.
  bool Known = Found != std::end(Keys) && Found->Key == Key;
  if (List != nullptr) *List = Known ? Found->Codes : nullptr;
  return Known ? static_cast<uint32_t>(std::size(Found->Codes)) : 0;
}

uint32_t QuantityKey_Matches(uint32_t Key, uint8_t Code) {
  const uint8_t* List = nullptr;
  uint32_t Count = QuantityKey_Lookup(Key, &List);
  // An unknown key leaves a null list with count 0: an empty range, so the result is 0.
  return std::find(List, List + Count, Code) != List + Count ? 1 : 0;
}
