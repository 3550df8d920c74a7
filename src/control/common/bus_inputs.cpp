#include "control/common/bus_inputs.h"

int16_t Bus_ModulAlter[BUS_ANZAHL_MODULE] = {BUS_ALTER_NIE, BUS_ALTER_NIE, BUS_ALTER_NIE, BUS_ALTER_NIE,
                                             BUS_ALTER_NIE};
uint32_t Bus_ModulEingangswerte[BUS_ANZAHL_MODULE * BUS_EINGAENGE_PRO_MODUL];
BusRaumgeraet Bus_Raumgeraet[BUS_ANZAHL_RAUMGERAETE];

namespace {

// No answer yet: unknown inputs, every device too old to count as online.
struct NieGehoert {
  NieGehoert() { BusInputs_Reset(); }
} Anfang;

}  // namespace

void BusInputs_Reset() {
  for (int16_t& Alter : Bus_ModulAlter) Alter = BUS_ALTER_NIE;
  for (uint32_t& Eingang : Bus_ModulEingangswerte) Eingang = BUS_EINGANG_UNBEKANNT;
  for (BusRaumgeraet& Rc : Bus_Raumgeraet) Rc = BusRaumgeraet{BUS_ALTER_NIE, 0, 0, 0, 0, 0, 0, 0};
}
