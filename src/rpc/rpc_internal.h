// What the server's request handling shares with its methods: the parameter
// readers, the reply head, the two composite encoders and the methods by id.
#pragma once

#include <cstdint>

#include "rpc/rpc_server.h"

struct MenuLine;

// The server's error objects record where the server's own source names
// itself, whichever of our files raised them.
constexpr char RPC_SOURCE_PATH[] = "ZorvoVossaRpc/src/ZorvoVossaRpc";
#define RPC_ERROR_CREATE(Code, ...) Zvm_Error_Create((Code), RPC_SOURCE_PATH, __LINE__, __func__, __VA_ARGS__)

// A method: reads its parameters from RxCborBuffer, writes its reply through
// TxWriter and returns a status (a negative one becomes the error reply).
using RpcMethod = Zvm_Error (*)(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);

// The parameter count of an indefinite-length parameter array.
constexpr uint32_t RPC_COUNT_INDEFINITE = 0xFFFFFFFFu;

// -21087 with Message when Count is below Minimum, else 0.
Zvm_Error Rpc_NeedParameters(uint32_t Count, uint32_t Minimum, const char* Message);
// The parameter readers (the kernel's CBOR reader on RxCborBuffer).
Zvm_Error Rpc_ReadUInt(ZorvoVossaRpc_State* State, uint64_t* Value);
Zvm_Error Rpc_ReadInt(ZorvoVossaRpc_State* State, int64_t* Value);
Zvm_Error Rpc_ReadBool(ZorvoVossaRpc_State* State, bool* Value);
// A value id: an unsigned integer up to 0xFFFF (a wider one names no value).
Zvm_Error Rpc_ReadValueId(ZorvoVossaRpc_State* State, uint16_t* Id);

// One parameter, read by the type of its target: an unsigned or signed
// integer, a bool, or a value id (uint16_t: the only 16-bit parameter the
// methods take).
inline Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, uint64_t* Value) { return Rpc_ReadUInt(State, Value); }
inline Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, int64_t* Value) { return Rpc_ReadInt(State, Value); }
inline Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, bool* Value) { return Rpc_ReadBool(State, Value); }
inline Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, uint16_t* Id) { return Rpc_ReadValueId(State, Id); }
// A byte string into Buffer, Size bytes at most; Length gets its length.
struct RpcBytes {
  uint8_t* Buffer;
  uint32_t Size;
  uint32_t Length;
};
Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, RpcBytes* Bytes);
// An integer into Number, or a byte string into Bytes (IsBytes set), as the
// parameter's CBOR type says; any other type is refused.
struct RpcNumberOrBytes {
  int64_t Number;
  RpcBytes Bytes;
  bool IsBytes;
};
Zvm_Error Rpc_ReadParameter(ZorvoVossaRpc_State* State, RpcNumberOrBytes* Value);
// A method's leading parameters: -21087 with Message when fewer came than
// there are targets, else each read in order into its target up to the
// first failure, whose status it gives.
template <typename... Targets>
Zvm_Error Rpc_ReadParameters(ZorvoVossaRpc_State* State, uint32_t Count, const char* Message, Targets*... Values) {
  Zvm_Error Result = Rpc_NeedParameters(Count, static_cast<uint32_t>(sizeof...(Targets)), Message);
  ((Result = Result >= 0 ? Rpc_ReadParameter(State, Values) : Result), ...);
  return Result;
}

// [request id, null, then the caller writes the results array and ends.
Zvm_Error Rpc_BeginReply(ZorvoVossaRpc_State* State, uint64_t RequestId);
// [request id, null, []] and the end of the reply.
Zvm_Error Rpc_ReplyEmpty(ZorvoVossaRpc_State* State, uint64_t RequestId);
// A method's last step: a failed Status as it stands (it becomes the error
// reply), else the empty reply.
inline Zvm_Error Rpc_ReplyEmptyUnlessFailed(ZorvoVossaRpc_State* State, uint64_t RequestId, Zvm_Error Status) {
  return Status < 0 ? Status : Rpc_ReplyEmpty(State, RequestId);
}

// The value's text as the menus show it (number and unit), at most 62 bytes;
// null for id 0.
Zvm_Error Rpc_EncodeValueText(CborWriter* Writer, uint16_t Id);
// One menu line: label, two value texts, two values and the line record's
// fields behind its item, as an indefinite-length array.
Zvm_Error Rpc_EncodeMenuLine(CborWriter* Writer, const MenuLine* Line);
// The text line's characters as UTF-8 into Out (at least 64 bytes): no
// character starts at byte 60 or later; zero-terminated. The byte count.
uint32_t Rpc_TextLineToUtf8(char* Out);

// The method of an id 1..23; null for any other id.
RpcMethod Rpc_MethodOf(uint64_t MethodId);

// Methods of the menu and its keys.
Zvm_Error Rpc_GetMenuPath(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_GetMenu(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_PressKey(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_PerformAction(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_EnterOperatorCode(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_StepAndConfirm(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_GetVirtualLines(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_PerformVirtualAction(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
// Methods below the menu: storage, reset, versions, events, serial ports,
// the application's two, the update image.
Zvm_Error Rpc_GetStorageGeometry(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_StorageBlockOperation(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_WriteStorage(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
// Sends no reply.
Zvm_Error Rpc_RequestReset(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_GetRpcVersion(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_ReadEvents(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_TransmitUart(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_ForwardInteger(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_ForwardParameters(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_SetUpdateHeaderOffset(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_ApplyUpdate(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);

// Methods of the value group.
Zvm_Error Rpc_GetValueDescriptor(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_DisplayValue(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_SetValue(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
Zvm_Error Rpc_GetValue(ZorvoVossaRpc_State* State, uint64_t RequestId, uint32_t Count);
// The most candidates method 6 asks the value's callback about one by one;
// a wider range is one run.
constexpr int64_t RPC_RUN_CANDIDATE_LIMIT = 4096;
