// What the solar optional functions publish for the solar system's classes
// (loading release, loading logic, solar relays, function control). The
// solar run-time table holds a reference to each record; a null reference
// means the function is absent, and every reader then takes it as doing
// nothing. Masks: bit c-1 for collector field c, bit s-1 for store s.
#pragma once

#include <cstdint>

constexpr int32_t SOLAR_WF_FELDER = 3;
constexpr int32_t SOLAR_WF_SPEICHER = 5;

// Irradiation bypass per collector field.
struct SolarBypassZustand {
  uint16_t RelaisVariante0[SOLAR_WF_FELDER];  // bypass relay function ids
  uint16_t RelaisVariante1[SOLAR_WF_FELDER];
  uint16_t Wort3[SOLAR_WF_FELDER];
  uint16_t Wort4[SOLAR_WF_FELDER];
  uint8_t Umgangen;          // fields with a bypass this pass
  uint8_t SensorFehler;      // fields whose bypass sensor is faulty
  uint8_t VentilInvertiert;  // fields whose valve acts inverted
  uint8_t LaedtOhneBypass;   // not bypassed, or bypassed with a faulty sensor
  uint8_t SpeicherMaske[SOLAR_WF_FELDER];  // stores the bypass condition holds for
};

// Tube-collector flushing: the fields handled and their phase.
struct SolarRoehrenkollektorZustand {
  uint8_t Behandelt;
  uint8_t Phase1;  // pause
  uint8_t Phase2;  // pump delay
  uint8_t Phase3;  // flushing
};

// Frost protection: the fields where it runs and the stores it uses.
struct SolarFrostschutzZustand {
  uint8_t Behandelt;
  uint8_t Laeuft;
  uint8_t SpeicherInGebrauch[SOLAR_WF_FELDER];
};

// Rise function: the fields whose pump it runs.
struct SolarAnstiegZustand {
  uint8_t Behandelt;
  uint8_t PumpeLaeuft;
};

// Store-bound irradiation bypass.
struct SolarCsBypassZustand {
  uint8_t Behandelt;
  uint8_t Aktiv;
  uint8_t OSpMaxAus;  // fields whose bypass avoids stores at their maximum
};

struct SolarDrainbackZustand {
  uint8_t GelaufenDiesenDurchlauf;
  int16_t Zeit1[SOLAR_WF_FELDER];  // filling wait, seconds
  int16_t Zeit2[SOLAR_WF_FELDER];  // least run after filling, seconds
  uint8_t PumpeVoll;               // fields whose pump fills the system
  uint8_t Ablassimpuls;            // fields in a drain impulse
  uint8_t BoosterAktiv;
  uint16_t BoosterVerbindung;      // relay link id of the booster
  uint16_t BoosterFunktion;        // its actuator function id
};

// Standby function: per field the candidate stores of kind 1, kind 2 and
// store cooling, and the stores chosen of each kind.
enum : int32_t { BEREITSCHAFT_ART1 = 0, BEREITSCHAFT_ART2 = 1, BEREITSCHAFT_KUEHLUNG = 2 };
struct SolarBereitschaftZustand {
  uint8_t Kandidaten[SOLAR_WF_FELDER][3];
  uint8_t Gewaehlt[3];
};

// External heat exchangers (one instance per store at most).
struct SolarExtWTZustand {
  uint16_t Worte[SOLAR_WF_SPEICHER][4];  // primary link and function, secondary link and function
  uint8_t InstanzMaske[SOLAR_WF_SPEICHER];
  uint8_t Behandelt;
  uint8_t Ladebedingung;
  uint8_t Frost;            // exchanger frost
  uint8_t OZieltemperatur;
  uint8_t NichtNutzbar;
  int8_t HalbAuf[SOLAR_WF_SPEICHER];
  int8_t HalbAb[SOLAR_WF_SPEICHER];
  int16_t Drehzahl2[SOLAR_WF_SPEICHER];
  uint16_t Nachlaufzeit[SOLAR_WF_SPEICHER];  // seconds
  uint8_t MinDrehzahl[SOLAR_WF_SPEICHER];
};

// Target temperature: a speed raise for every loading.
struct SolarZieltemperaturZustand {
  uint8_t GelaufenDiesenDurchlauf;
  uint8_t SensorFehler;
  int16_t Anhebung;
};

// The head of the data record of an object of the flow-monitoring,
// pressure-monitoring or excess-heat class: the mask it publishes (locked
// stores; stores to shut down; collector fields to circulate through the
// excess-heat valve). Pressure objects also tell their two states.
struct SolarSperrDaten {
  uint8_t Maske;
  uint8_t Ueberdruck;
  uint8_t Minderdruck;
  int8_t SensorNr;
};
