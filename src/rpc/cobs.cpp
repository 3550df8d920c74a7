#include "rpc/cobs.h"

namespace {

constexpr uint8_t FullCode = 0xFF;

void MakeIdle(CobsState* State) {
  State->Mode = COBS_MODE_IDLE;
  State->Count = 0;
  State->Fresh = 1;
}

// Takes one received non-zero byte; a completed block goes to the callback.
Zvm_Error DecodeByte(CobsState* State, uint8_t Byte, Cobs_Callback Callback, void* Context, bool* Called) {
  State->Block[State->Count++] = Byte;
  uint8_t Code = State->Block[0];
  if (State->Count != Code) return ZVM_OK;
  // The code position carries the zero that the previous block implied; it
  // is delivered only when another block of the same frame follows.
  State->Block[0] = 0x00;
  bool WasFresh = State->Fresh != 0;
  uint32_t Count = State->Count;
  State->Count = 0;
  State->Fresh = Code == FullCode ? 1 : 0;
  if (!WasFresh) {
    *Called = true;
    return Callback(State->Block, Count, Context);
  }
  if (Count > 1) {
    *Called = true;
    return Callback(State->Block + 1, Count - 1, Context);
  }
  return ZVM_OK;
}

// Emits Block[0..Count) with its code byte set. The block counts as sent
// even when the output fails, so that nothing of it is sent twice.
Zvm_Error EmitBlock(CobsState* State, uint32_t Count, Cobs_Callback Callback, void* Context) {
  State->Block[0] = static_cast<uint8_t>(Count);
  return Callback(State->Block, Count, Context);
}

Zvm_Error EndFrame(CobsState* State, Cobs_Callback Callback, void* Context) {
  uint32_t Open = State->Count;
  State->Count = 0;
  if (Open > 0) {
    Zvm_Error Result = EmitBlock(State, Open, Callback, Context);
    if (Result < 0) return Result;
  }
  static const uint8_t Delimiter = 0x00;
  MakeIdle(State);
  Zvm_Error Result = Callback(&Delimiter, 1, Context);
  return Result < 0 ? Result : ZVM_OK;
}

}  // namespace

Zvm_Error Cobs_Init(CobsState* State) {
  if (State == nullptr) return ZVM_ERROR_NULL_STATE;
  MakeIdle(State);
  return ZVM_OK;
}

Zvm_Error Cobs_DecodeStream(CobsState* State, const uint8_t* Bytes, uint32_t Length, Cobs_Callback Callback,
                            void* Context) {
  if (State == nullptr || Callback == nullptr) return ZVM_ERROR_NULL_STATE;
  if (State->Mode == COBS_MODE_ENCODING) return ZVM_ERROR_WRONG_MODE;
  if (Bytes == nullptr) return Length == 0 ? ZVM_OK : ZVM_ERROR_NULL_STATE;
  Zvm_Error Result = ZVM_OK;
  for (uint32_t i = 0; i < Length; ++i) {
    if (State->Mode != COBS_MODE_DECODING) {
      State->Mode = COBS_MODE_DECODING;
      State->Count = 0;
      State->Fresh = 1;
    }
    if (Bytes[i] == 0x00) {
      // A refused frame end leaves the frame open, so the next 0x00 reports
      // it again.
      Result = Callback(nullptr, 0, Context);
      if (Result < 0) return Result;
      MakeIdle(State);
      Result = ZVM_OK;
      continue;
    }
    bool Called = false;
    Zvm_Error Step = DecodeByte(State, Bytes[i], Callback, Context, &Called);
    if (Called) Result = Step;
    if (Result < 0) return Result;
  }
  return Result;
}

Zvm_Error Cobs_EncodeStream(CobsState* State, const uint8_t* Bytes, uint32_t Length, Cobs_Callback Callback,
                            void* Context) {
  if (State == nullptr || Callback == nullptr) return ZVM_ERROR_NULL_STATE;
  if (State->Mode == COBS_MODE_DECODING) return ZVM_ERROR_WRONG_MODE;
  if (Bytes == nullptr) {
    if (Length > 0) return ZVM_ERROR_NULL_STATE;
    return EndFrame(State, Callback, Context);
  }
  if (State->Mode != COBS_MODE_ENCODING) {
    State->Mode = COBS_MODE_ENCODING;
    State->Count = 0;
  }
  Zvm_Error Result = ZVM_OK;
  for (uint32_t i = 0; i < Length; ++i) {
    uint8_t Byte = Bytes[i];
    if (Byte == 0x00) {
      // The zero closes the open block (or an empty one) and opens the next.
      uint32_t Count = State->Count == 0 ? 1 : State->Count;
      State->Count = 1;
      Result = EmitBlock(State, Count, Callback, Context);
      if (Result < 0) return Result;
      continue;
    }
    if (State->Count == 0) State->Count = 1;
    State->Block[State->Count++] = Byte;
    if (State->Count == FullCode) {
      State->Count = 0;
      Result = EmitBlock(State, FullCode, Callback, Context);
      if (Result < 0) return Result;
    }
  }
  return Result;
}
