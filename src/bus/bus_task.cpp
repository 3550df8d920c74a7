// The bus task's side of the main cycle. The bus protocol, its ports and
// devices are not here yet: each step does only what the main cycle relies
// on, and the device records stay as if no device ever answered.
#include "bus/bus.h"

#include "bus/bus_port.h"

namespace {
constexpr uint32_t BusWakeUpUs = 1000;
}

int16_t Bus_ModulAlter[BUS_ANZAHL_MODULE] = {BUS_ALTER_NIE, BUS_ALTER_NIE, BUS_ALTER_NIE, BUS_ALTER_NIE,
                                             BUS_ALTER_NIE};
uint32_t Bus_ModulEingangswerte[BUS_ANZAHL_MODULE * BUS_EINGAENGE_PRO_MODUL];
BusRaumgeraet Bus_Raumgeraet[BUS_ANZAHL_RAUMGERAETE];

namespace {

// No answer yet: unknown inputs, every device too old to count as online.
struct NieGehoert {
  NieGehoert() { Bus_ResetForTest(); }
} Anfang;

}  // namespace

Zvm_Error Bus_Initialisiere() { return ZVM_OK; }

Zvm_Error Bus_Task(uint32_t* WakeUpUs) {
  if (WakeUpUs != nullptr && *WakeUpUs > BusWakeUpUs) *WakeUpUs = BusWakeUpUs;
  return ZVM_OK;
}

Zvm_Error Bus_Tick20ms() { return ZVM_OK; }

Zvm_Error Bus_TickSekunde() { return ZVM_OK; }

Zvm_Error Bus_StarteSendezyklus(int32_t) { return ZVM_OK; }

void Bus_ResetForTest() {
  BusPort_ResetForTest();
  for (int16_t& Alter : Bus_ModulAlter) Alter = BUS_ALTER_NIE;
  for (uint32_t& Eingang : Bus_ModulEingangswerte) Eingang = BUS_EINGANG_UNBEKANNT;
  for (BusRaumgeraet& Rc : Bus_Raumgeraet) Rc = BusRaumgeraet{BUS_ALTER_NIE, 0, 0, 0, 0, 0, 0, 0};
}
