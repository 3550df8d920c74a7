#include "app/remote_access.h"

#include "app/controller.h"
#include "bus/bus.h"
#include "bus/bus_task.h"
#include "platform/components.h"
#include "kernel/timer.h"
#include "rpc/rpc_glue.h"
#include "rpc/rpc_server.h"

namespace {

constexpr uint32_t PeriodUs = 20000;
constexpr uint32_t WindowUs = 5000;
// Failed frames a drain passes over in one go before it lets the menus run.
constexpr int32_t DrainAttempts = 64;

Zvm_Timer Drain;
Zvm_Timer Periodic;
// The transmit ring of the server's own port, as large as the device bus's.
constexpr uint32_t RemoteTxSize = 144;
alignas(4) uint8_t RemoteTx[RemoteTxSize];

void ReportAndFree(Zvm_Error Result) {
  if (Result >= 0) return;
  Zvm_Error_Report(Result);
  Zvm_Error_Free(&Result);
}

// A bad frame ends a drain with its error; the bytes behind it are drained
// at once, not a tick later.
int32_t OnBytes(Zvm_Timer*) {
  for (int32_t Attempt = 0; Attempt < DrainAttempts; ++Attempt) {
    Zvm_Error Result = ZorvoVossaRpc_App_ProcessRx();
    if (Result >= 0) break;
    ReportAndFree(Result);
  }
  return 0;
}

int32_t OnPeriod(Zvm_Timer* Timer) {
  OnBytes(Timer);
  ReportAndFree(ZorvoVossaRpc_App_Periodic());
  return 0;
}

}  // namespace

Zvm_Error Controller_OpenRemoteServer(int32_t Uart, uint32_t Allowed) {
  if (ZorvoVossaRpc_App_IsOpen()) return ZVM_ERROR_ALREADY_INITIALIZED;
  if (Uart < 0 || Uart >= UART_PORT_LIMIT) return ZVM_ERROR_RANGE;
  // The device bus's ports take none of its frames: the server has a port of
  // its own, set up when it opens.
  if (Uart < BUS_KANAELE) return ZVM_ERROR_STATE;
  if (Uart_GetTxBuffer(Uart) == nullptr) {
    Zvm_Error Attached = Uart_AttachTxBuffer(Uart, Zvm_RingBuffer_Create(RemoteTx, RemoteTxSize));
    if (Attached < 0) return Attached;
  }
  ZorvoVossaRpc_App_Configure(static_cast<uint32_t>(Uart), Allowed);
  Zvm_Error Result = ZorvoVossaRpc_App_Init();
  if (ZorvoVossaRpc_App_IsOpen()) {
    Zvm_TimerGroup* Group = Controller_GetEventTimerGroup();
    Zvm_Timer_InitRingBufferTrigger(Group, &Drain, OnBytes, ZorvoVossaRpc_App_GetInstance()->RxQueue);
    Zvm_Timer_AddToGroup(Group, &Drain);
    Zvm_Timer_InitPeriodic(Group, &Periodic, OnPeriod, PeriodUs, WindowUs, 0);
    Zvm_Timer_AddToGroup(Group, &Periodic);
  }
  // The open's own error object is not kept: its code tells the host.
  Zvm_Error Code = Zvm_Error_GetRootCause(Result);
  Zvm_Error_Free(&Result);
  return Code;
}

void Controller_RouteUartByte(int32_t Port, uint8_t Byte) {
  if (Port < 0) return;
  if (ZorvoVossaRpc_App_IsOpen() && ZorvoVossaRpc_App_GetInstance()->UartIndex == static_cast<uint32_t>(Port)) {
    ZorvoVossaRpc_App_OnUartByte(static_cast<uint32_t>(Port), Byte);
    return;
  }
  Bus_EmpfangeByte(Port, Byte);
  ZorvoVossaRpc_App_OnUartByte(static_cast<uint32_t>(Port), Byte);
}
