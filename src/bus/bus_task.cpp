// The bus task's side of the main cycle. The bus protocol, its ports and
// devices are not here yet: each step does only what the main cycle relies
// on, and the device records stay as if no device ever answered.
#include "bus/bus.h"
#include "bus/test_support.h"

#include "bus/bus_port.h"

namespace {
constexpr uint32_t BusWakeUpUs = 1000;
}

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
  BusInputs_Reset();
}
