// The application's side of the remote procedure server: the one instance,
// the entry points that open, feed and serve it, and the hooks its methods
// call to act on the controller.
//
// The start-up does not open the server. The host opens it on a serial port
// of its own choice (ZorvoVossaRpc_App_Configure, then ZorvoVossaRpc_App_Init)
// and says what a peer may do beyond reading: write values, write storage,
// send on a serial port, reset the controller, apply an update image. Those
// methods also need the user level that the peer's own operator code
// (method 5) opened. Everything but the byte input runs on one thread; the
// byte input may come from an interrupt call.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/error.h"
#include "util/cbor.h"

struct ZorvoVossaRpc_State;
struct MenuItem;
struct MenuLine;

// Bit of Rpc_Status by which the glue asks the main cycle for a reset.
constexpr uint32_t Rpc_ResetAnfrage = 0x40;
// Bits of Rpc_Status that the glue serves itself at the end of
// ZorvoVossaRpc_App_ProcessRx: the update copy and the reset after it or
// after a reset request.
constexpr uint32_t Rpc_ApplyUpdatePending = 0x100;
constexpr uint32_t Rpc_ResetPending = 0x200;

// The glue's status word. Set and cleared from different threads, so every
// change is one atomic operation.
extern std::atomic<uint32_t> Rpc_Status;

// What the host allows a peer beyond reading.
enum : uint32_t {
  RPC_ALLOW_VALUES = 0x01,   // method 8: set a value
  RPC_ALLOW_STORAGE = 0x02,  // methods 14 and 15: storage block operations and writes
  RPC_ALLOW_UART = 0x04,     // method 19: send bytes on a serial port
  RPC_ALLOW_RESET = 0x08,    // method 16: reset the controller (on this host: end the host)
  RPC_ALLOW_UPDATE = 0x10,   // methods 22 and 23: apply an update image
  RPC_ALLOW_ALL = 0x1F,
};
// A legitimate peer reads, walks the menu, sets values and forwards bytes;
// storage, reset and update wait for the host's explicit consent.
constexpr uint32_t RPC_ALLOW_DEFAULT = RPC_ALLOW_VALUES | RPC_ALLOW_UART;
// The user level (of the peer's own operator code) a method group needs.
constexpr int32_t RPC_LEVEL_VALUES = 1;
constexpr int32_t RPC_LEVEL_DEVICE = 3;
// The serial port the glue opens on unless the host configures another;
// this host has none with that index, so opening there is refused.
constexpr uint32_t RPC_DEFAULT_UART = 4;
// The serial port whose received bytes are forwarded to the peer as event 1.
constexpr uint32_t RPC_FORWARD_UART = 0;
// The user level a refused access carries, and the code of a method the
// host does not allow.
constexpr Zvm_Error RPC_ERROR_ACCESS = ZVM_ERROR_STATE;
constexpr Zvm_Error RPC_ERROR_NOT_ALLOWED = ZVM_ERROR_NOT_SUPPORTED;
// Update images: their size and the storage area they are copied in.
constexpr uint32_t RPC_UPDATE_SIZE = 4096;
constexpr uint32_t RPC_UPDATE_BLOCK = 256;
constexpr uint32_t RPC_UPDATE_AREA = 0;
// The reset parameter after an update copy.
constexpr uint32_t RPC_UPDATE_RESET_PARAMETER = 40;
// The events-pending flag the glue keeps in a configuration blob.
constexpr uint32_t RPC_EVENTS_BLOB_ID = 0x36740C2Cu;
constexpr uint32_t RPC_EVENTS_BLOB_INDEX = 15;
// The customization id's blob, and the application version.
constexpr uint32_t RPC_CUSTOMIZATION_BLOB_ID = 0x77F4ADEDu;
constexpr uint32_t RPC_APPLICATION_VERSION = 0x7DFE;

// ---- Entry points of the application

// The serial port and the allowed methods of the next ZorvoVossaRpc_App_Init.
void ZorvoVossaRpc_App_Configure(uint32_t UartIndex, uint32_t Allowed);
// Opens the server: refused (-1020) for a port without a transmit ring and
// (-1015) a second time; then event 3. The status.
Zvm_Error ZorvoVossaRpc_App_Init();
// 1 once the server is open.
uint32_t ZorvoVossaRpc_App_IsOpen();
// Event 1 of the forwarded bytes, then the server's periodic call.
Zvm_Error ZorvoVossaRpc_App_Periodic();
// The receive drain, then a pending update copy and reset.
Zvm_Error ZorvoVossaRpc_App_ProcessRx();
// A byte received on a serial port: the server's port feeds the server, the
// forwarded port the forwarding queue; others are ignored. Safe from an
// interrupt call.
Zvm_Error ZorvoVossaRpc_App_OnUartByte(uint32_t UartIndex, uint32_t Byte);
// Event 6, when the display's remote-access session ends.
Zvm_Error ZorvoVossaRpc_App_SendSessionTimeout();
// The application's checked write: 0 when the value may be written, else a
// negative reason. Null: only the variable's width is checked.
using RpcValueCheck = int32_t (*)(int32_t Id, int32_t Value);
void ZorvoVossaRpc_App_InstallValueCheck(RpcValueCheck Check);

// The instance (for tests).
ZorvoVossaRpc_State* ZorvoVossaRpc_App_GetInstance();
// The user level the peer's operator code opened.
int32_t ZorvoVossaRpc_App_GetPeerLevel();

// ---- Hooks the server's methods call

Zvm_Error ZorvoVossaRpc_App_BeforeRequest(ZorvoVossaRpc_State* State);
Zvm_Error ZorvoVossaRpc_App_OnUserActivity(ZorvoVossaRpc_State* State);
// Refuses a method the host does not allow (-1021) or whose user level the
// peer has not opened (-1012).
Zvm_Error ZorvoVossaRpc_App_CheckAccess(ZorvoVossaRpc_State* State, uint32_t MethodId);
Zvm_Error ZorvoVossaRpc_App_CheckValue(uint16_t Id, int32_t Value);
Zvm_Error ZorvoVossaRpc_App_SignalEvents(ZorvoVossaRpc_State* State, uint8_t Flag);
Zvm_Error ZorvoVossaRpc_App_PressVirtualKey(ZorvoVossaRpc_State* State, uint32_t Key);
Zvm_Error ZorvoVossaRpc_App_EnterOperatorCode(ZorvoVossaRpc_State* State, uint16_t Code);
Zvm_Error ZorvoVossaRpc_App_LookUpLine(ZorvoVossaRpc_State* State, const MenuLine* Line, uint32_t* ReferenceCode,
                                       MenuItem* Item, MenuLine* Record);
Zvm_Error ZorvoVossaRpc_App_Method20(ZorvoVossaRpc_State* State, uint32_t Argument);
Zvm_Error ZorvoVossaRpc_App_Method21(ZorvoVossaRpc_State* State, Zvm_CborBuffer* Request);
Zvm_Error ZorvoVossaRpc_App_GetVersion(ZorvoVossaRpc_State* State, uint32_t* Version);
Zvm_Error ZorvoVossaRpc_App_RequestReset(uint32_t Parameter);
Zvm_Error ZorvoVossaRpc_App_SetUpdateHeaderOffset(ZorvoVossaRpc_State* State, Zvm_CborBuffer* Request);
Zvm_Error ZorvoVossaRpc_App_ApplyUpdate(ZorvoVossaRpc_State* State);
