/*
 * Turns the framework's link and actuator function numbers into the plain readings the block logic
 * takes, and posts switch states back. Number 0 means not linked and never reaches the framework.
 */
#include "control/common/block_binding.h"

#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"

SensorReading BlockBinding_ReadSensor(ZccUmgebung* Umgebung, uint16_t Verbindung) {
  if (Verbindung == 0) return {0, false};
  uint8_t Status = 0;
  const int32_t Wert = Zcc_LeseSensorByVerbindung(Umgebung, Verbindung, &Status);
  // With any other status the value is still passed on, so callers must test Valid first.
  return {Wert, Status == 7};
}

SensorReading BlockBinding_ReadRequest(ZccUmgebung* Umgebung, uint16_t Funktion) {
  int8_t Prioritaet = 0;
  int32_t Wert = 0;
  if (Funktion == 0 || !Zcc_GetEingangsWertByAktorFunktion(Umgebung, Funktion, 1, &Prioritaet, &Wert)) return {0, false};
  return {Wert, true};
}

void BlockBinding_Switch(ZccUmgebung* Umgebung, uint16_t Funktion, bool Ein) {
  if (Funktion != 0) Zcc_SetStandardEingangsWertByAktorFunktion(Umgebung, Funktion, 1, Ein ? 100 : 0);
}
