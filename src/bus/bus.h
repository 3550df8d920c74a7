// The device bus's entry points that the controller core calls, and the
// records of the extension modules and room units that the bus keeps for the
// sensor conversion (control/bus_inputs.h).
//
// Two serial channels: UART 0 is the main bus (live values, module outputs,
// room-controller polls, value-change notices, parameter commands, the
// modules' and room controllers' answers), UART 1 a second line on which a
// remote temperature is picked up and a production-test echo answers.
#pragma once

#include <cstdint>

#include "control/common/bus_inputs.h"
#include "kernel/error.h"
#include "values/value_table.h"

// What the bus asks of the layers above it; the application installs it.
// Until then nothing is called.
struct BusAppHooks {
  // 0 starts the hold of the input update, anything else ends it.
  void (*SetInputHold)(int32_t Resume);
  // The check of a value written by id that the editors, the host and the
  // remote procedures pass (the range the plant gives now, the grid, the
  // value's own rules): 0 when the value may be written, else negative.
  int32_t (*CheckValue)(int32_t Id, int32_t Value);
};
// Null brings back the hooks that do nothing.
void Bus_InstallAppHooks(const BusAppHooks* Hooks);

// Bus start-up: the addresses from the edition record, the port layer, both
// channels and their receive rings. A negative status ends the controller's
// start-up.
Zvm_Error Bus_Initialisiere();
// A byte received on a serial port, from the host's receive call (a host
// thread beside the kernel's): it only goes into the channel's receive ring,
// whose one reader is the bus task. Bytes of other ports and bytes that find
// the ring full are lost. 0.
Zvm_Error Bus_EmpfangeByte(int32_t Port, uint8_t Byte);
// One step of the bus task, every main-cycle pass: the received bytes into
// the receivers, one step of the transmit schedule, the port layer. When the
// next step of the schedule is due at once it sets *WakeUpUs to 0 (the next
// pass follows without a wait); an idle bus, or one whose next step waits
// for the 20 ms tick, leaves it alone.
Zvm_Error Bus_Task(uint32_t* WakeUpUs);
// The 20 ms tick: the send delay, the ages of the modules, room controllers
// and remote sensor, the port layer's timers.
Zvm_Error Bus_Tick20ms();
// The one-second tick of the remote session.
Zvm_Error Bus_TickSekunde();
// Starts a transmit cycle (only the module outputs when NurAusgaenge is
// non-zero) unless a remote session runs, the start delay counts or a cycle
// runs; once a second.
Zvm_Error Bus_StarteSendezyklus(int32_t NurAusgaenge);
// The value-changed hook: a changed value of a settings block becomes the
// pending value-change notice (a later change replaces one not yet sent).
// May be called from any thread. 0.
Zvm_Error Bus_MerkeWertaenderung(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);
