// The bus task's side of the main cycle. The bus protocol, its ports and
// devices are not here yet: each step does only what the main cycle relies
// on, and the device records stay as if no device ever answered.
#include "bus/bus.h"

#include <atomic>

#include "bus/test_support.h"

#include "bus/bus_port.h"

namespace {
constexpr uint32_t BusWakeUpUs = 1000;
// Written by the bus's transmit and receive paths, which may run in a
// receive interrupt call.
std::atomic<bool> TrafficPending{false};
}  // namespace

Zvm_Error Bus_Initialisiere() { return ZVM_OK; }

Zvm_Error Bus_Task(uint32_t* WakeUpUs) {
  // Only a bus with something under way needs the main cycle soon; an idle
  // one would make the controller wake a thousand times a second for nothing.
  if (TrafficPending.load() && WakeUpUs != nullptr && *WakeUpUs > BusWakeUpUs) *WakeUpUs = BusWakeUpUs;
  return ZVM_OK;
}

void Bus_SetTrafficPending(bool Pending) { TrafficPending.store(Pending); }

bool Bus_IsTrafficPending() { return TrafficPending.load(); }

Zvm_Error Bus_Tick20ms() { return ZVM_OK; }

Zvm_Error Bus_TickSekunde() { return ZVM_OK; }

Zvm_Error Bus_StarteSendezyklus(int32_t) { return ZVM_OK; }

void Bus_ResetForTest() {
  BusPort_ResetForTest();
  BusInputs_Reset();
  TrafficPending.store(false);
}
