/*
 * Picks between the two stored copies of a unit-dependent value by one bit of the settings byte,
 * read afresh on each call, so a changed selector counts from the next access.
 */
#include "values/unit_values.h"

#include "values/value_store.h"
#include "values/value_table_data.h"

namespace {

bool UnitBitSet(uint8_t Bit) { return (*ValueTable_UnitSettingsByte >> Bit) & 1; }

// Relies on the copies' ids directly following the alias: Id 100 gives 101 while the bit is clear,
// 102 when set.
ValueId SelectCopy(ValueId Id, uint8_t Bit) {
  return static_cast<ValueId>(Id + (UnitBitSet(Bit) ? 2 : 1));
}

}  // namespace

uint8_t Einheit_GetSettingsByte() { return *ValueTable_UnitSettingsByte; }

ValueId Einheit_AliasTemperatur(ValueId Id) { return SelectCopy(Id, UNIT_BIT_TEMPERATURE); }
ValueId Einheit_AliasTemperaturdifferenz(ValueId Id) { return SelectCopy(Id, UNIT_BIT_TEMPERATURE); }
ValueId Einheit_AliasDruck(ValueId Id) { return SelectCopy(Id, UNIT_BIT_PRESSURE); }
ValueId Einheit_AliasVolumen(ValueId Id) { return SelectCopy(Id, UNIT_BIT_FLOW); }
ValueId Einheit_AliasLeistung(ValueId Id) { return SelectCopy(Id, UNIT_BIT_POWER); }

int32_t Einheit_ReadPair(const UnitPair& Pair) {
  if (UnitBitSet(Pair.Bit)) return ValueStore_Read(Pair.Imperial, Pair.ImperialType);
  return ValueStore_Read(Pair.Metric, Pair.MetricType);
}
