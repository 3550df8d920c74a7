// The methods below the menu: the storage areas, a reset, the versions, the
// event stream, the other serial ports, the two methods left to the
// application and the update image. Areas and ports a peer names are
// checked before the platform sees them.
#include <cstring>

#include "platform/components.h"
#include "platform/config_blobs.h"
#include "platform/host.h"
#include "rpc/rpc_glue.h"
#include "rpc/rpc_internal.h"

namespace {

constexpr uint32_t RpcVersion = 0x0100;
// The customization blob must have exactly this many bytes to be used as a number.
constexpr uint32_t CustomizationSize = 4;

// The working buffers of one request (one set for the module).
uint8_t RpcEventReadBuffer[64];
uint8_t RpcUartBuffer[512];
uint8_t RpcStorageBuffer[512];

// A storage area the platform has, read as a parameter of its own type; a
// number beyond 32 bits names none.
struct StorageArea {
  int32_t Number;
};
// Gives Rpc_ReadParameters a type that is checked while it is read, so the methods below never
// hold an area number that failed the check.
Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, StorageArea* Area) {
  int64_t Wide = 0;
  Zvm_Error R = Rpc_ReadInt(State, &Wide);
  if (R < 0) return R;
  // The range is tested on the 64-bit value before it is narrowed; 4294967296 would otherwise
  // become area 0. The access check with offset 0 and length 0 then asks about the area alone.
  if (Wide < 0 || Wide > INT32_MAX || Storage_CheckAccess(static_cast<int32_t>(Wide), 0, 0) < 0) {
    return RPC_ERROR_CREATE(ZVM_ERROR_RANGE, "No storage area %lld", static_cast<long long>(Wide));
  }
  Area->Number = static_cast<int32_t>(Wide);
  return 0;
}

// Answers with an array of one number. Each step runs only when the one before it succeeded, and
// the first failure is what the caller gets.
Zvm_Error ReplyWithUInt(ZorvoVossaRpc_State* State, uint64_t RequestId, uint64_t Value) {
  CborWriter* W = &State->TxWriter;
  Zvm_Error R = Rpc_BeginReply(State, RequestId);
  if (R >= 0) R = CborWriter_WriteArrayHead(W, 1);
  if (R >= 0) R = CborWriter_WriteUInt(W, Value);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

// A failure the method reports and drops.
void ReportAndFree(Zvm_Error Error) {
  // Reporting comes before freeing, since the error is given up afterwards. The caller must not
  // use its own copy after this call.
  Zvm_Error_Report(Error);
  Zvm_Error_Free(&Error);
}

}  // namespace

Zvm_Error Rpc_GetStorageGeometry(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  StorageArea Area{0};
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Area);
  Storage_Geometry Geometry{};
  if (R >= 0) R = Storage_GetGeometry(Area.Number, &Geometry, sizeof Geometry, nullptr);
  if (R < 0) return R;
  CborWriter* W = &State->TxWriter;
  // An area that names no block size gets the default, which also keeps the division below from
  // dividing by zero.
  uint32_t BlockSize = Geometry.BlockSize > 0 ? Geometry.BlockSize : STORAGE_BLOCK_SIZE;
  R = Rpc_BeginReply(State, RequestId);
  if (R >= 0) R = CborWriter_WriteArrayHead(W, 2);
  if (R >= 0) R = CborWriter_WriteUInt(W, BlockSize);
  // Whole blocks only: 10000 bytes in blocks of 4096 count as 2, and the remainder is not
  // announced.
  if (R >= 0) R = CborWriter_WriteUInt(W, Geometry.AreaSize / BlockSize);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

Zvm_Error Rpc_StorageBlockOperation(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  StorageArea Area{0};
  int64_t Block = 0;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Area, &Block);
  if (R < 0) return R;
  // INT32_MAX is refused as well, because Block + 1 is passed on as a 32-bit number below.
  if (Block < 0 || Block >= INT32_MAX) return RPC_ERROR_CREATE(ZVM_ERROR_RANGE, "No block %lld", static_cast<long long>(Block));
  R = Storage_PrepareBlock(Area.Number, static_cast<int32_t>(Block));
  uint32_t Prepared = 0;
  // The operation continues with the block after the prepared one, so block 7 passes 8 here. The
  // reply carries what this call stores in Prepared, or 0 when it stores nothing.
  if (R >= 0) R = Storage_ContinueOperation(Area.Number, static_cast<int32_t>(Block + 1), &Prepared);
  if (R < 0) return R;
  return ReplyWithUInt(State, RequestId, Prepared);
}

Zvm_Error Rpc_WriteStorage(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  StorageArea Storage{0};
  int64_t Offset = 0;
  // The data are read straight into the module's storage buffer, and Length then tells how much of
  // it is valid. Its size of 512 bytes bounds a single write.
  RpcBytes Data{RpcStorageBuffer, sizeof RpcStorageBuffer, 0};
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Storage, &Offset, &Data);
  if (R < 0) return R;
  const int32_t Area = Storage.Number;
  const uint32_t Length = Data.Length;
  // The offset is compared as a 64-bit value first, so the casts in the access check cannot change
  // it. Offset and length are checked together, before anything is written.
  if (Offset < 0 || Offset > INT32_MAX ||
      Storage_CheckAccess(Area, static_cast<int32_t>(Offset), static_cast<int32_t>(Length)) < 0) {
    return RPC_ERROR_CREATE(ZVM_ERROR_RANGE, "%u bytes at %lld outside storage area %d", static_cast<unsigned>(Length),
                            static_cast<long long>(Offset), static_cast<int>(Area));
  }
  // Taken before the write, so the sync below starts from a count that cannot yet include a
  // failure of this write.
  uint32_t SyncFailures = Storage_CountSyncFailures(Area);
  R = Storage_WriteStorage(Area, static_cast<int32_t>(Offset), RpcStorageBuffer, static_cast<int32_t>(Length));
  // The peer learns of the write once it is on the disk.
  if (R >= 0) R = Storage_SyncWrites(Area, &SyncFailures);
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

Zvm_Error Rpc_RequestReset(ZorvoVossaRpc_State* State, uint64_t, uint32_t Count) {
  uint64_t Parameter = 0;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Parameter);
  // This only notes the request; ZorvoVossaRpc_App_ProcessRx acts on it once the server has
  // returned from its processing.
  if (R >= 0) R = ZorvoVossaRpc_App_RequestReset(static_cast<uint32_t>(Parameter));
  // No reply: the reset follows the request's handling.
  return R;
}

// Parameters are ignored. A missing or odd-sized customization is reported and dropped, and the
// peer still gets its answer; a failing application version ends the method before a reply is
// begun.
Zvm_Error Rpc_GetRpcVersion(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t) {
  uint8_t Blob[CustomizationSize] = {};
  int32_t Length = 0;
  bool HaveCustomization = false;
  Zvm_Error Found = Platform_GetConfiguration(RPC_CUSTOMIZATION_BLOB_ID, 0, Blob, CustomizationSize, &Length);
  if (Found < 0) {
    ReportAndFree(Found);
  } else if (Length != static_cast<int32_t>(CustomizationSize)) {
    ReportAndFree(RPC_ERROR_CREATE(RPC_ERROR_CUSTOMIZATION_SIZE, "Unexpected Customization-ID size %d", static_cast<int>(Length)));
  } else {
    HaveCustomization = true;
  }
  uint32_t Version = 0;
  Zvm_Error R = ZorvoVossaRpc_App_GetVersion(State, &Version);
  if (R < 0) return R;
  CborWriter* W = &State->TxWriter;
  // The lowest byte comes first: 01 02 03 04 gives 0x04030201. Without a usable blob this value is
  // not sent.
  uint32_t Customization = static_cast<uint32_t>(Blob[0]) | static_cast<uint32_t>(Blob[1]) << 8 |
                           static_cast<uint32_t>(Blob[2]) << 16 | static_cast<uint32_t>(Blob[3]) << 24;
  R = Rpc_BeginReply(State, RequestId);
  if (R >= 0) R = CborWriter_WriteArrayHead(W, 4);
  if (R >= 0) R = CborWriter_WriteUInt(W, RpcVersion);
  if (R >= 0) R = CborWriter_WriteUInt(W, RPC_BUILD_TIME);
  // Null tells the peer that there is no customization, which a plain 0 could not, as 0 is a
  // possible number.
  if (R >= 0) R = HaveCustomization ? CborWriter_WriteUInt(W, Customization) : CborWriter_WriteNull(W);
  if (R >= 0) R = CborWriter_WriteUInt(W, Version);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

// One call both acknowledges and fetches, at most 64 bytes at a time. A peer that asks for 100 and
// gets 64 bytes with First 100 asks for 164 next, and that request removes those 64 from the ring.
Zvm_Error Rpc_ReadEvents(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  uint64_t Position = 0;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Position);
  uint16_t First = 0;
  uint32_t Copied = 0;
  if (R >= 0) {
    R = Zvm_EventBuffer_Read(State->Events, static_cast<uint16_t>(Position), RpcEventReadBuffer,
                             sizeof RpcEventReadBuffer, &First, &Copied);
  }
  uint32_t Held = 0;
  if (R >= 0) R = Zvm_EventBuffer_GetLength(State->Events, &Held);
  // Copying leaves the bytes in the ring, so it is empty only when the peer has acknowledged them
  // all or nothing was pending. Then the counters restart and the event signal is taken back.
  if (R >= 0 && Held == 0) {
    State->PeriodicCount = 0;
    State->HeartbeatCount = 0;
    R = ZorvoVossaRpc_App_SignalEvents(State, 0);
  }
  if (R < 0) return R;
  CborWriter* W = &State->TxWriter;
  R = Rpc_BeginReply(State, RequestId);
  if (R >= 0) R = CborWriter_WriteArrayHead(W, 2);
  if (R >= 0) R = CborWriter_WriteUInt(W, First);
  if (R >= 0) R = CborWriter_WriteBytes(W, RpcEventReadBuffer, Copied);
  if (R >= 0) R = CborWriter_End(W);
  return R;
}

Zvm_Error Rpc_TransmitUart(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  int64_t Index = 0;
  RpcBytes Data{RpcUartBuffer, sizeof RpcUartBuffer, 0};
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Index, &Data);
  if (R < 0) return R;
  const uint32_t Length = Data.Length;
  // The server's own port is no other port: its reply has opened its frame
  // on that line already, so bytes put there would land inside the reply and
  // break it (and a peer could forge frames for the others on the line).
  const bool OwnPort = Index == static_cast<int64_t>(State->UartIndex);
  // The limits are tested on the 64-bit index before it is narrowed. A number out of range, the
  // server's own port and a port without a transmit ring all end in the same error.
  Zvm_RingBuffer* Ring = Index >= 0 && Index < UART_PORT_LIMIT && !OwnPort
                             ? Uart_GetTxBuffer(static_cast<int32_t>(Index))
                             : nullptr;
  if (Ring == nullptr) return RPC_ERROR_CREATE(RPC_ERROR_UART_INDEX, "Unexpected UART index");
  uint32_t Queued = 0;
  // Bytes go in singly, so a ring that fills up takes the front part instead of refusing the
  // whole. With 10 bytes and room for 6 the reply is 6, and the peer can send the rest from the
  // seventh on.
  while (Queued < Length && Zvm_RingBuffer_GetFree(Ring) > 0 && Zvm_RingBuffer_Write(Ring, RpcUartBuffer + Queued, 1)) {
    ++Queued;
  }
  // With nothing queued there is nothing to flush, and the peer simply gets 0.
  if (Queued > 0) {
    R = Uart_FlushTxBuffer(static_cast<int32_t>(Index), 0);
    if (R < 0) return R;
  }
  return ReplyWithUInt(State, RequestId, Queued);
}

Zvm_Error Rpc_ForwardInteger(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  int64_t Value = 0;
  Zvm_Error R = Rpc_ReadParameters(State, Count, "Missing parameters", &Value);
  // The low 32 bits are passed on, so -1 arrives as 0xFFFFFFFF.
  if (R >= 0) R = ZorvoVossaRpc_App_Method20(State, static_cast<uint32_t>(Value));
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

Zvm_Error Rpc_ForwardParameters(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  // Only the number of parameters is checked here; they stay unread in the request buffer that the
  // application method receives.
  Zvm_Error R = Rpc_NeedParameters(Count, 8, "Missing parameters");
  if (R >= 0) R = ZorvoVossaRpc_App_Method21(State, &State->RxCborBuffer);
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

Zvm_Error Rpc_SetUpdateHeaderOffset(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count) {
  Zvm_Error R = Rpc_NeedParameters(Count, 1, "Missing parameters");
  // The application method reads the offset from the request buffer itself, so it must not be read
  // here first.
  if (R >= 0) R = ZorvoVossaRpc_App_SetUpdateHeaderOffset(State, &State->RxCborBuffer);
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}

Zvm_Error Rpc_ApplyUpdate(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t) {
  // Success means that the image was accepted, not copied: the copy starts after the server has
  // finished processing, so this reply says nothing about its outcome.
  Zvm_Error R = ZorvoVossaRpc_App_ApplyUpdate(State);
  return Rpc_ReplyEmptyUnlessFailed(State, RequestId, R);
}
