/*
 * Joins the RPC server to the device: it owns the one server instance, feeds it bytes and calls
 * its periodic work, and it answers the server's hooks for access, values, keys, menu lines and
 * updates. Configuration is stored first and taken over by ZorvoVossaRpc_App_Init; until that has
 * opened the server, the byte input and both work functions do nothing. Requests that would
 * disturb their own handling, an update copy or a reset, only set a bit in Rpc_Status.
 * ZorvoVossaRpc_App_ProcessRx carries them out after the server has returned, the update before
 * the reset.
 */
#include "rpc/rpc_glue.h"

#include <cstring>

#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/config_blobs.h"
#include "platform/platform.h"
#include "rpc/rpc_server.h"
#include "rpc/test_support.h"
#include "ui/menu/menu_engine.h"
#include "ui/screens/anzeige.h"
#include "values/named_values.h"
#include "values/value_access.h"

// Bits for work put off until the server has returned. The methods set them and
// ZorvoVossaRpc_App_ProcessRx clears each one in the same atomic step that tests it.
std::atomic<uint32_t> Rpc_Status{0};

namespace {

constexpr uint32_t ForwardQueueArea = 144;
// Stands for no port. It cannot equal the server's port, since Init refuses numbers from
// UART_PORT_LIMIT up.
constexpr uint32_t NoUart = 0xFFFFFFFFu;
// Button events of a brief press.
constexpr uint16_t ButtonPressed = 0x4001;
constexpr uint16_t ButtonReleased = 0x4002;
constexpr uint16_t ButtonHeld = 0x4003;

struct Glue {
  ZorvoVossaRpc_State Server;
  alignas(4) uint8_t ForwardArea[ForwardQueueArea];
  // Filled byte by byte in ZorvoVossaRpc_App_OnUartByte and handed to the event encoder in
  // ZorvoVossaRpc_App_Periodic.
  Zvm_RingBuffer* ForwardQueue;
  uint8_t CopyBuffer[RPC_UPDATE_BLOCK];
  uint32_t ResetParameter;
  uint32_t Uart;
  // The host's permissions as they stood when the server was opened; a later Configure does not
  // change them.
  uint32_t Allowed;
  // The user level after the last operator code from the peer; 0 from opening until a code is
  // entered.
  int32_t PeerLevel;
  // The last flag signalled, or -1 before the first. No 8-bit flag equals -1, so the first signal
  // is always written out.
  int32_t EventsFlag;
  RpcValueCheck ValueCheck;
};

Glue G{};
// Set once the server is whole; the byte input (an interrupt call) reads
// the instance only after it.
std::atomic<uint32_t> Open{0};
// The configured values wait here until Init copies them into the instance.
std::atomic<uint32_t> ConfiguredUart{RPC_DEFAULT_UART};
std::atomic<uint32_t> ConfiguredAllowed{RPC_ALLOW_DEFAULT};

// The forwarded port gives way when the server itself runs on it, as its bytes are then requests
// and not data to pass on.
uint32_t ForwardUart() { return G.Uart == RPC_FORWARD_UART ? NoUart : RPC_FORWARD_UART; }

struct Rule {
  uint32_t Method;
  uint32_t Allow;
  int32_t Level;
};
// Each row names a method, the permission it needs from the host and the lowest user level.
// Methods without a row pass CheckAccess without a test, so a new method that needs protection
// needs a row here.
constexpr Rule Rules[] = {
    {8, RPC_ALLOW_VALUES, RPC_LEVEL_VALUES},   {14, RPC_ALLOW_STORAGE, RPC_LEVEL_DEVICE},
    {15, RPC_ALLOW_STORAGE, RPC_LEVEL_DEVICE}, {16, RPC_ALLOW_RESET, RPC_LEVEL_DEVICE},
    {19, RPC_ALLOW_UART, RPC_LEVEL_DEVICE},    {22, RPC_ALLOW_UPDATE, RPC_LEVEL_DEVICE},
    {23, RPC_ALLOW_UPDATE, RPC_LEVEL_DEVICE},
};

// 0 when the update image at Offset lies whole in the area, apart from the
// place it is copied to (the first RPC_UPDATE_SIZE bytes); else -1020.
Zvm_Error CheckUpdateImage(uint32_t Offset) {
  Storage_Geometry Geometry{};
  Zvm_Error Result = Storage_GetGeometry(RPC_UPDATE_AREA, &Geometry, sizeof Geometry, nullptr);
  if (Result < 0) return Result;
  // Added in 64 bits, because an offset close to 4 GiB would wrap in 32 bits and appear to end
  // inside the area.
  uint64_t End = static_cast<uint64_t>(Offset) + RPC_UPDATE_SIZE;
  // An offset equal to RPC_UPDATE_SIZE is the lowest allowed, as the image then starts right
  // behind its destination. In an area of three image sizes, offsets from one to two sizes pass.
  if (Offset < RPC_UPDATE_SIZE || End > Geometry.AreaSize) {
    return ZVM_ERROR_CREATE(ZVM_ERROR_RANGE, "Update image at %u outside storage area %u (%u bytes)",
                            static_cast<unsigned>(Offset), static_cast<unsigned>(RPC_UPDATE_AREA),
                            static_cast<unsigned>(Geometry.AreaSize));
  }
  return 0;
}

// Copies the update image to the start of the area, block by block; the
// first failure ends it. The image was checked whole before the first write.
Zvm_Error CopyUpdateImage(uint32_t Offset, uint32_t* Copied) {
  *Copied = 0;
  // Checked again although ApplyUpdate has done so, because ServeUpdate reads the offset anew and
  // it may have been set since.
  Zvm_Error Result = CheckUpdateImage(Offset);
  if (Result < 0) return Result;
  uint32_t SyncFailures = Storage_CountSyncFailures(RPC_UPDATE_AREA);
  Result = Storage_PrepareBlock(RPC_UPDATE_AREA, 0);
  // The condition on Result ends the loop at the first failure, and every pass calls the service
  // hook before it touches the disk. Source and destination never overlap, so no block is
  // overwritten before it is read.
  for (uint32_t At = 0; Result >= 0 && At < RPC_UPDATE_SIZE; At += RPC_UPDATE_BLOCK) {
    Result = Platform_ServiceHook();
    if (Result >= 0) {
      Result = Storage_ReadStorage(RPC_UPDATE_AREA, static_cast<int32_t>(Offset + At), G.CopyBuffer, RPC_UPDATE_BLOCK);
    }
    if (Result >= 0) Result = Storage_WriteStorage(RPC_UPDATE_AREA, static_cast<int32_t>(At), G.CopyBuffer, RPC_UPDATE_BLOCK);
    // Moves on only after a successful write: a failure in the third block leaves two blocks
    // counted for the message.
    if (Result >= 0) *Copied = At + RPC_UPDATE_BLOCK;
  }
  // The copy is on the disk before the reset that starts it.
  if (Result >= 0) Result = Storage_SyncWrites(RPC_UPDATE_AREA, &SyncFailures);
  if (Result >= 0) Result = Storage_PrepareBlock(RPC_UPDATE_AREA, static_cast<int32_t>(Offset));
  return Result;
}

void ServeUpdate() {
  auto Offset = static_cast<uint32_t>(Value_GetById(Id_Netzwerk_UpdateHeaderOffset));
  uint32_t Copied = 0;
  Zvm_Error Result = CopyUpdateImage(Offset, &Copied);
  if (Result >= 0) {
    G.ResetParameter = RPC_UPDATE_RESET_PARAMETER;
    // ProcessRx tests this bit right after this function returns, so the reset follows in the same
    // call.
    Rpc_Status.fetch_or(Rpc_ResetPending);
    Platform_PrintF("Remote update: %u bytes copied from %u to the start of storage area %u.\n",
                    static_cast<unsigned>(RPC_UPDATE_SIZE), static_cast<unsigned>(Offset),
                    static_cast<unsigned>(RPC_UPDATE_AREA));
  } else {
    Zvm_Error Again = Storage_PrepareBlock(RPC_UPDATE_AREA, 0);
    // The outcome of this second call is merged with the copy's error first; Result is then
    // printed, reported and freed.
    Zvm_Error_Merge(&Again, &Result);
    Platform_PrintF("Remote update failed after %u of %u bytes (error %d); no reset follows.\n",
                    static_cast<unsigned>(Copied), static_cast<unsigned>(RPC_UPDATE_SIZE),
                    static_cast<int>(Zvm_Error_GetRootCause(Result)));
    Zvm_Error_Report(Result);
    Zvm_Error_Free(&Result);
  }
  // Cleared after success and failure alike. ApplyUpdate refuses 0, so a further attempt needs a
  // new offset from the peer.
  Value_SetById(Id_Netzwerk_UpdateHeaderOffset, 0);
}

}  // namespace

// Takes effect at the next successful Init. Bits outside RPC_ALLOW_ALL are dropped.
void ZorvoVossaRpc_App_Configure(uint32_t UartIndex, uint32_t Allowed) {
  ConfiguredUart.store(UartIndex);
  ConfiguredAllowed.store(Allowed & RPC_ALLOW_ALL);
}

Zvm_Error ZorvoVossaRpc_App_Init() {
  if (Open.load(std::memory_order_acquire)) {
    return ZVM_ERROR_CREATE(ZVM_ERROR_ALREADY_INITIALIZED, "The remote procedure server is open already");
  }
  uint32_t Uart = ConfiguredUart.load();
  // Every reply goes into the port's transmit ring: a port without one could
  // take none.
  if (Uart >= static_cast<uint32_t>(UART_PORT_LIMIT) || Uart_GetTxBuffer(static_cast<int32_t>(Uart)) == nullptr) {
    return ZVM_ERROR_CREATE(ZVM_ERROR_RANGE, "Serial port %u has no transmit buffer", static_cast<unsigned>(Uart));
  }
  G.Uart = Uart;
  G.Allowed = ConfiguredAllowed.load();
  G.PeerLevel = 0;
  G.EventsFlag = -1;
  G.ResetParameter = 0;
  // Requests left from before must not start a copy or a reset in the new server; other status
  // bits stay.
  Rpc_Status.fetch_and(~(Rpc_ApplyUpdatePending | Rpc_ResetPending));
  G.ForwardQueue = Zvm_RingBuffer_Create(G.ForwardArea, ForwardQueueArea);
  Zvm_Error Result = ZorvoVossaRpc_Init(&G.Server, Uart);
  // Open is still 0 here, so after a failure the entry points stay idle and Init may be called
  // again.
  if (Result < 0) return Result;
  // The release pairs with the acquire in ZorvoVossaRpc_App_IsOpen: an interrupt that reads 1 also
  // sees everything written to the instance above. Setup placed after this line would lose that
  // guarantee.
  Open.store(1, std::memory_order_release);
  return ZorvoVossaRpc_SendEvent3(&G.Server);
}

uint32_t ZorvoVossaRpc_App_IsOpen() { return Open.load(std::memory_order_acquire); }

Zvm_Error ZorvoVossaRpc_App_Periodic() {
  if (!ZorvoVossaRpc_App_IsOpen()) return 0;
  uint32_t Forward = ForwardUart();
  if (Forward != NoUart) {
    // Forwarded bytes are turned into events first; a failure here skips the server's own periodic
    // work for this call.
    Zvm_Error Result = ZorvoVossaRpc_EncodeCobsEvent_UartRx(&G.Server, Forward, G.ForwardQueue);
    if (Result < 0) return Result;
  }
  return ZorvoVossaRpc_Periodic(&G.Server);
}

Zvm_Error ZorvoVossaRpc_App_ProcessRx() {
  if (!ZorvoVossaRpc_App_IsOpen()) return 0;
  Zvm_Error Result = ZorvoVossaRpc_ProcessRx(&G.Server);
  // Pending bits stay set on this path, so a later successful call still serves them.
  if (Result < 0) return Result;
  // Must come before the reset test, because a completed copy sets the reset bit. Testing and
  // clearing in one step means that a bit set meanwhile is neither lost nor served twice.
  if (Rpc_Status.fetch_and(~Rpc_ApplyUpdatePending) & Rpc_ApplyUpdatePending) ServeUpdate();
  if (Rpc_Status.fetch_and(~Rpc_ResetPending) & Rpc_ResetPending) {
    // Both ways here passed the host's consent: method 16 needs the reset
    // group, and the reset after an update copy is part of the update. A host
    // that restarts the controller saves first; on any other the reset is the
    // fatal stop.
    G.ResetParameter = 0;
    Platform_Reset();
  }
  return Result;
}

Zvm_Error ZorvoVossaRpc_App_OnUartByte(uint32_t UartIndex, uint32_t Byte) {
  if (!ZorvoVossaRpc_App_IsOpen()) return 0;
  // The server's own port passes the full 32-bit value on; the limit of 0xFF below applies to the
  // forwarded port alone.
  if (UartIndex == G.Uart) return ZorvoVossaRpc_PutRxByte(&G.Server, Byte);
  if (UartIndex == ForwardUart() && static_cast<int32_t>(Byte) <= 0xFF && G.ForwardQueue != nullptr) {
    auto Value = static_cast<uint8_t>(Byte);
    // A full queue drops the new byte and the call still succeeds, so the interrupt never waits
    // for Periodic.
    if (Zvm_RingBuffer_GetFree(G.ForwardQueue) > 0) Zvm_RingBuffer_Write(G.ForwardQueue, &Value, 1);
  }
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_SendSessionTimeout() { return ZorvoVossaRpc_SendEvent6(&G.Server); }

void ZorvoVossaRpc_App_InstallValueCheck(RpcValueCheck Check) { G.ValueCheck = Check; }

ZorvoVossaRpc_State* ZorvoVossaRpc_App_GetInstance() { return &G.Server; }

int32_t ZorvoVossaRpc_App_GetPeerLevel() { return G.PeerLevel; }

// ---- Hooks

Zvm_Error ZorvoVossaRpc_App_BeforeRequest(ZorvoVossaRpc_State*) { return 0; }

Zvm_Error ZorvoVossaRpc_App_OnUserActivity(ZorvoVossaRpc_State*) { return Anzeige_StarteFernzugriff(); }

Zvm_Error ZorvoVossaRpc_App_CheckAccess(ZorvoVossaRpc_State*, uint32_t MethodId) {
  for (const Rule& R : Rules) {
    if (R.Method != MethodId) continue;
    // The host's permission is tested before the user level, so no operator code can open a method
    // that the host has closed.
    if ((G.Allowed & R.Allow) == 0) {
      return ZVM_ERROR_CREATE(RPC_ERROR_NOT_ALLOWED, "Method %u not allowed by the host", static_cast<unsigned>(MethodId));
    }
    if (G.PeerLevel < R.Level) {
      return ZVM_ERROR_CREATE(RPC_ERROR_ACCESS, "Method %u needs user level %d, the peer has %d",
                              static_cast<unsigned>(MethodId), static_cast<int>(R.Level), static_cast<int>(G.PeerLevel));
    }
  }
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_CheckValue(uint16_t Id, int32_t Value) {
  if (G.ValueCheck == nullptr) return 0;
  int32_t Refused = G.ValueCheck(Id, Value);
  // Only a negative answer refuses: -3 becomes a range error with reason -3, while 0 or 5 lets the
  // value pass. Without an installed check every value passes.
  if (Refused >= 0) return 0;
  return ZVM_ERROR_CREATE(ZVM_ERROR_RANGE, "Value %d refused for id %u (reason %d)", static_cast<int>(Value),
                          static_cast<unsigned>(Id), static_cast<int>(Refused));
}

Zvm_Error ZorvoVossaRpc_App_SignalEvents(ZorvoVossaRpc_State*, uint8_t Flag) {
  // The blob changes only when the flag does.
  if (G.EventsFlag == Flag) return 0;
  G.EventsFlag = Flag;
  return Platform_SetConfiguration(RPC_EVENTS_BLOB_ID, RPC_EVENTS_BLOB_INDEX, &Flag, 1);
}

Zvm_Error ZorvoVossaRpc_App_PressVirtualKey(ZorvoVossaRpc_State*, uint32_t Key) {
  // Checked before the subtraction below, which would turn key 0 into button 65535. Keys 1 to 7
  // become buttons 0 to 6.
  if (Key < 1 || Key > 7) return ZVM_ERROR_CREATE(ZVM_ERROR_MALFORMED, "Key %u outside 1..7", static_cast<unsigned>(Key));
  auto Press = Platform_GetControllerHooks().OnButtonEvent;
  if (Press == nullptr) return 0;
  auto Button = static_cast<uint16_t>(Key - 1);
  Press(ButtonPressed, Button, 0);
  // The held event lies between press and release, so one request runs through the complete
  // sequence and leaves no button down.
  Press(ButtonHeld, Button, 0);
  Press(ButtonReleased, Button, 0);
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_EnterOperatorCode(ZorvoVossaRpc_State*, uint16_t Code) {
  auto Entered = static_cast<int16_t>(Code);
  Anzeige_PruefeBedienercode(&Entered);
  // Read after the code has been checked, so the peer gets the level that results from it;
  // CheckAccess uses it from the next request on.
  G.PeerLevel = Anzeige_GetBenutzerstufe();
  Menu_RefreshLines();
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_LookUpLine(ZorvoVossaRpc_State*, const MenuLine* Line, uint32_t*, MenuItem* Item,
                                       MenuLine* Record) {
  // A line of the input and output overview is its reference code's
  // virtual line; a code that names nothing gives an empty line. Every
  // other line (the title, the lines of other pages) is its own item.
  if (Line == nullptr) return 0;
  const uint32_t Code = Anzeige_ReferenzcodeDerZeile(Line);
  if (Code != 0) {
    if (Anzeige_ErzeugeVirtuelleZeile(Code, Item, Record) != ZVM_OK) {
      *Item = MenuItem{};
      *Record = MenuLine{};
    }
    // The record points to the caller's item, which must therefore live as long as the record is
    // used.
    Record->Item = Item;
    return 0;
  }
  *Record = *Line;
  // A line without an item leaves the caller's item as it was, and the record still points to it.
  if (Line->Item != nullptr) *Item = *Line->Item;
  Record->Item = Item;
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_Method20(ZorvoVossaRpc_State*, uint32_t) { return 0; }

Zvm_Error ZorvoVossaRpc_App_Method21(ZorvoVossaRpc_State*, Zvm_CborBuffer*) { return 0; }

Zvm_Error ZorvoVossaRpc_App_GetVersion(ZorvoVossaRpc_State*, uint32_t* Version) {
  if (Version != nullptr) *Version = RPC_APPLICATION_VERSION;
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_RequestReset(uint32_t Parameter) {
  G.ResetParameter = Parameter;
  Rpc_Status.fetch_or(Rpc_ResetPending);
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_SetUpdateHeaderOffset(ZorvoVossaRpc_State*, Zvm_CborBuffer* Request) {
  uint64_t Offset = 0;
  Zvm_Error Result = Zvm_Cbor_ReadUInt(Request, &Offset);
  if (Result < 0) return Result;
  // The offset is stored as its 32-bit pattern: 0xFFFFF000 becomes -4096 and is cast back
  // unchanged when read. Whether it fits the area is decided in ApplyUpdate.
  Value_SetById(Id_Netzwerk_UpdateHeaderOffset, static_cast<int32_t>(static_cast<uint32_t>(Offset)));
  return 0;
}

Zvm_Error ZorvoVossaRpc_App_ApplyUpdate(ZorvoVossaRpc_State*) {
  auto Offset = static_cast<uint32_t>(Value_GetById(Id_Netzwerk_UpdateHeaderOffset));
  if (Offset == 0) return ZVM_ERROR_CREATE(ZVM_ERROR_NULL, "No update image offset set");
  // Refused before the reply when the copy could not be made whole.
  Zvm_Error Result = CheckUpdateImage(Offset);
  if (Result < 0) return Result;
  // Set only after the check has passed. The copy itself waits for ProcessRx, so the reply can be
  // built first.
  Rpc_Status.fetch_or(Rpc_ApplyUpdatePending);
  return 0;
}

void Rpc_ResetForTest() {
  // Closed first, so that the byte input no longer enters the instance when it is cleared.
  Open.store(0);
  G = Glue{};
  Rpc_Status.store(0);
  ConfiguredUart.store(RPC_DEFAULT_UART);
  ConfiguredAllowed.store(RPC_ALLOW_DEFAULT);
}
