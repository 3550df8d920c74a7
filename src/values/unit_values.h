// Unit-paired values: an alias id X stands for its metric copy X+1 or its
// imperial copy X+2, chosen by a bit of the unit settings byte.
#pragma once

#include <cstdint>

#include "values/value_table.h"

// Bits of the unit settings byte.
enum : uint8_t {
  UNIT_BIT_TEMPERATURE = 1,  // degF and R instead of degC and K
  UNIT_BIT_FLOW = 2,         // US gallons instead of litres
  UNIT_BIT_PRESSURE = 3,     // psi instead of bar
  UNIT_BIT_ENERGY = 4,       // MBTU instead of kWh, display only
  UNIT_BIT_POWER = 5,        // no imperial copy; always clear
};

// The byte of the settings block that holds the unit selector bits.
uint8_t Einheit_GetSettingsByte();

// The five alias functions: X+1 while the alias's bit is clear, X+2 when set.
ValueId Einheit_AliasTemperatur(ValueId Id);
ValueId Einheit_AliasTemperaturdifferenz(ValueId Id);
ValueId Einheit_AliasDruck(ValueId Id);
ValueId Einheit_AliasVolumen(ValueId Id);
ValueId Einheit_AliasLeistung(ValueId Id);

// One unit pair of the getters: the two copies' variables and types.
struct UnitPair {
  const uint8_t* Metric;
  const uint8_t* Imperial;
  uint16_t MetricType;
  uint16_t ImperialType;
  uint8_t Bit;
};

// The copy of the pair in the selected unit, widened with its signedness.
int32_t Einheit_ReadPair(const UnitPair& Pair);

// Einheit_Get<alias name>() for every unit pair.
#include "values/unit_getters_gen.h"
