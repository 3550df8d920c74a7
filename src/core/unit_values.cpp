/*
 * Chooses between the metric and the imperial form of a value by a bit in a shared settings byte.
 * The alias functions answer with the id of the chosen copy, while Einheit_ReadPair reads the
 * chosen variable itself and widens it to 32 bits.
 */
#include "core/unit_values.h"

#include <cstring>

#include "core/value_table_data.h"

namespace {

bool UnitBitSet(uint8_t Bit) { return (*ValueTable_UnitSettingsByte >> Bit) & 1; }

// The copies follow the base id directly: for Id 10 a clear bit gives 11 and a set bit 12.
ValueId SelectCopy(ValueId Id, uint8_t Bit) {
  return static_cast<ValueId>(Id + (UnitBitSet(Bit) ? 2 : 1));
}

int32_t ReadNumber(const uint8_t* Variable, uint16_t Type) {
  switch (Type) {
    case VALUE_TYPE_S8:
      return static_cast<int8_t>(*Variable);
    case VALUE_TYPE_U8:
      return *Variable;
    case VALUE_TYPE_S16: {
      int16_t Number;
      // memcpy because a byte pointer promises no alignment for wider types.
      std::memcpy(&Number, Variable, sizeof Number);
      return Number;
    }
    case VALUE_TYPE_U16: {
      uint16_t Number;
      std::memcpy(&Number, Variable, sizeof Number);
      return Number;
    }
    case VALUE_TYPE_32: {
      int32_t Number;
      std::memcpy(&Number, Variable, sizeof Number);
      return Number;
    }
    default:
      return 0;
  }
}

}  // namespace

uint8_t Einheit_GetSettingsByte() { return *ValueTable_UnitSettingsByte; }

ValueId Einheit_AliasTemperatur(ValueId Id) { return SelectCopy(Id, UNIT_BIT_TEMPERATURE); }
ValueId Einheit_AliasTemperaturdifferenz(ValueId Id) { return SelectCopy(Id, UNIT_BIT_TEMPERATURE); }
ValueId Einheit_AliasDruck(ValueId Id) { return SelectCopy(Id, UNIT_BIT_PRESSURE); }
ValueId Einheit_AliasVolumen(ValueId Id) { return SelectCopy(Id, UNIT_BIT_FLOW); }
ValueId Einheit_AliasLeistung(ValueId Id) { return SelectCopy(Id, UNIT_BIT_POWER); }

int32_t Einheit_ReadPair(const UnitPair& Pair) {
  if (UnitBitSet(Pair.Bit)) return ReadNumber(Pair.Imperial, Pair.ImperialType);
  return ReadNumber(Pair.Metric, Pair.MetricType);
}
