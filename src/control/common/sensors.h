// Sensor conversion: once per control pass the raw readings of the inputs
// become the sensor records that the rest of the system reads (temperatures
// in 0.1 degC and 0.1 degF with a status, switch states, operating-mode
// switches, flows with their volume totals, pressures, humidity, room-unit
// values and the heating circuits' virtual sensors); and the framework's
// sensor read that delivers them by capability.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"

// The live part of a sensor's temperature record.
struct SensorErgebnis {
  int16_t Wert_C;
  int16_t Wert_F;
  uint8_t Status;
  uint8_t Reserve;
  uint8_t Flags;  // SENSOR_MOEGLICH: the input is present
};

enum : uint8_t {
  SENSORSTATUS_NICHT_KONFIGURIERT = 6,
  SENSORSTATUS_GUELTIG = 7,
  SENSORSTATUS_FEHLER = 8,
};
constexpr uint8_t SENSOR_MOEGLICH = 0x01;

// Fault values in 0.1 units.
constexpr int16_t SENSOR_OFFEN = 8888;
constexpr int16_t SENSOR_KURZSCHLUSS = -8888;
constexpr int16_t SENSOR_KEIN_WERT = 9999;

// Sensor type settings of the resistance inputs.
enum : int32_t {
  SENSORTYP_KEINER = 0,
  SENSORTYP_KTY = 1,
  SENSORTYP_PT500 = 2,
  SENSORTYP_PT1000 = 3,
  SENSORTYP_BEREICHSCODIERT = 4,
  SENSORTYP_RAUMVERSTELLER = 5,
  SENSORTYP_SCHALTER = 6,
};

// The record of sensor 1..78 (zeroed for any other number) and its writing.
SensorErgebnis Sensoren_GetErgebnis(int32_t Sensor);
void Sensoren_SetErgebnis(int32_t Sensor, const SensorErgebnis& Ergebnis);

// The switch input 1..10 read from the host now (for a 20-ms step): 1
// closed, 0 open, -1 for an input that is no switch or gives no reading.
int32_t Sensoren_LiesSchalterJetzt(int32_t Sensor);

// Conversions of one reading (pure).
// A resistance input of type 1, 2, 3 or 5, in ohms; the offsets in 0.1 K and
// 0.1 degF difference.
SensorErgebnis Sensoren_WandleWiderstand(int32_t Typ, double Ohm, int16_t Offset_K, int16_t Offset_R);
// A range-coded adjuster (milliohms): the temperature difference and, through
// *Betriebsart, the switch position of its range (0 outside).
SensorErgebnis Sensoren_WandleBereichscodiert(uint32_t Milliohm, int8_t* Betriebsart);
// A voltage (volts) of the direct analogue sensors.
SensorErgebnis Sensoren_WandleSpannungsTemperatur(double Volt, int16_t Offset_K, int16_t Offset_R);
SensorErgebnis Sensoren_WandleRatiometrisch(double Volt, int16_t Offset_K, int16_t Offset_R);

// Step 1 of the control pass: clears the posted flags of the actuator
// requests, then (unless the input hold counts) converts every input.
uint32_t Sensoren_Schritt(uint32_t Budget, void* Kontext);
void Sensoren_Aktualisiere();

// The framework's sensor read: the reading of one capability of sensor
// 1..78 in the environment's unit, and its status.
uint8_t Sensoren_Lesen(ZccUmgebung* Umgebung, uint8_t Sensor, uint16_t Faehigkeit, int32_t* Wert);
