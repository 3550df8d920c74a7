// The host-independent part of the host components: frame buffer, button
// set, transmit ring buffers, storage sizes and geometry, and the operations
// that have nothing to do on this platform.
#include "platform/components.h"

#include <atomic>
#include <cstring>

#include "kernel/wait_objects.h"
#include "platform/platform.h"
#include "platform/test_support.h"

namespace {

constexpr int64_t StorageBudget = 0x200000;
constexpr int32_t StorageDefaultArea = 0x80000;
// These two negative values are requests in the size parameters, not sizes; other negative values
// are rejected.
constexpr int32_t StorageAskDefault = -1024;
constexpr int32_t StorageAskRest = -1025;

struct DisplayState {
  uint8_t FrameBuffer[DISPLAY_FRAME_BUFFER_LIMIT];
  int32_t Size;
  int32_t Width;
  int32_t Height;
};

// The controller in Set points to Entries beside it, so this state must stay at a fixed address.
struct ButtonState {
  Buttons_Controller Set;
  Buttons_Entry Entries[BUTTONS_LIMIT];
  Buttons_Result Result;
};

// Starts as all zero bytes, which means no buttons, no ports and no areas.
struct ComponentState {
  DisplayState Display;
  ButtonState Buttons;
  Zvm_RingBuffer* TxBuffers[UART_PORT_LIMIT];
  int32_t PortCount;
  int32_t AreaSizes[STORAGE_AREA_LIMIT];
  int32_t AreaCount;
};

ComponentState State;
// Read by the host's timer and receive calls while kernel threads run.
std::atomic<bool> ButtonsPresent{false};
std::atomic<Uart_ReceiveHook> ReceiveHook{nullptr};
// Ports set up after the start (Uart_AttachTxBuffer), one bit each: read by
// the host's receive calls.
std::atomic<uint32_t> AttachedPorts{0};

// Runs a button operation of the kernel threads with the host's interrupt
// calls held off, so that it never meets the 20 ms step halfway.
template <typename Operation>
Zvm_Error WithButton(int32_t Index, Operation Apply) {
  // Before a set is created its Count is 0, so each index is refused here.
  if (Index < 0 || Index >= State.Buttons.Set.Count) return ZVM_ERROR_RANGE;
  Platform_DisableInterrupts();
  Apply(&State.Buttons.Set, static_cast<uint16_t>(Index));
  Platform_EnableInterrupts();
  return 0;
}

// The button machine posts to the controller through the platform's hooks;
// the time a button has been held goes on in milliseconds.
void PostButtonEvent(uint16_t Event, uint16_t Button, uint32_t Ticks) {
  uint32_t Time = Event == BUTTON_EVENT_HELD ? Ticks * BUTTONS_TICK_MILLISECONDS : Ticks;
  // Holds the time at the maximum when the product would not fit in 32 bits, so a very long press
  // does not appear short.
  if (Event == BUTTON_EVENT_HELD && Ticks > UINT32_MAX / BUTTONS_TICK_MILLISECONDS) Time = UINT32_MAX;
  Platform_GetControllerHooks().OnButtonEvent(Event, Button, Time);
}

}  // namespace

// ---- Buttons

Zvm_Error Buttons_CreateSet(int32_t Count, Buttons_ReadCallback Read, bool Present) {
  // Checked before anything changes, so a refused count leaves the old set in place.
  if (Count < 0 || Count > BUTTONS_LIMIT) return ZVM_ERROR_RANGE;
  ButtonState& Buttons = State.Buttons;
  Buttons.Set = Buttons_Controller{Read, PostButtonEvent, static_cast<uint16_t>(Count), Buttons.Entries};
  Buttons_Init(&Buttons.Set, &Buttons.Result);
  // Stored after the set is initialised, so the periodic step does not start on a new set that is
  // half built. With Present false the set exists, but Buttons_ProcessIfPresent leaves it alone.
  ButtonsPresent.store(Present);
  return 0;
}

// Entries is null until a set has been created, even one with a count of 0.
Buttons_Controller* Buttons_GetSet() { return State.Buttons.Set.Entries != nullptr ? &State.Buttons.Set : nullptr; }

Zvm_Error Buttons_ResetButton(int32_t Index) {
  return WithButton(Index, [](Buttons_Controller* Set, uint16_t Button) { Buttons_Reset(Set, 0, Button); });
}

Zvm_Error Buttons_ClearButtonPhase(int32_t Index) {
  return WithButton(Index, [](Buttons_Controller* Set, uint16_t Button) { Buttons_ClearPhase(Set, 0, Button); });
}

Zvm_Error Buttons_RestartButtonRepeat(int32_t Index) {
  return WithButton(Index, [](Buttons_Controller* Set, uint16_t Button) { Buttons_RestartRepeat(Set, 0, Button); });
}

Zvm_Error Buttons_ProcessIfPresent() {
  if (ButtonsPresent.load()) Buttons_Process(&State.Buttons.Set, &State.Buttons.Result);
  return 0;
}

// ---- Display

int32_t Display_FrameBufferSizeFor(int32_t Type, int32_t Width, int32_t Height) {
  if (Width < 0 || Height < 0) return -1;
  // Computed in 64 bits, since two large 32-bit sides would overflow; even twice the largest
  // product still fits.
  int64_t Pixels = static_cast<int64_t>(Width) * Height;
  int64_t Size;
  // The type sets the bytes needed: for 128 by 64 pixels, type 2 takes 1024, type 1 takes 4096 and
  // type 10 takes 16384. Type 7 depends on the width alone and the remaining types have a fixed
  // size.
  switch (Type) {
    case 2: Size = Pixels / 8; break;
    case 1: Size = Pixels / 2; break;
    case 10: Size = Pixels * 2; break;
    case 7: Size = Width; break;
    case 3:
    case 8: Size = 16; break;
    case 5: Size = 40; break;
    default: Size = 32; break;
  }
  // A size that does not fit the result is reported as -1, like a negative side.
  return Size > INT32_MAX ? -1 : static_cast<int32_t>(Size);
}

Zvm_Error Display_PrepareFrameBuffer(int32_t Type, int32_t Width, int32_t Height) {
  if (Width < 0 || Height < 0) return ZVM_ERROR_ARGUMENT;
  int32_t Size = Display_FrameBufferSizeFor(Type, Width, Height);
  // All checks come before the first change, so a refused size keeps the previous picture and
  // dimensions.
  if (Size < 0 || Size > DISPLAY_FRAME_BUFFER_LIMIT) return ZVM_ERROR_RANGE;
  DisplayState& Display = State.Display;
  // Clears the whole buffer, not just Size bytes, so nothing of an earlier, larger picture
  // remains.
  std::memset(Display.FrameBuffer, 0, sizeof Display.FrameBuffer);
  Display.Size = Size;
  Display.Width = Width;
  Display.Height = Height;
  return 0;
}

uint8_t* Display_GetFrameBuffer() { return State.Display.FrameBuffer; }
int32_t Display_GetFrameBufferSize() { return State.Display.Size; }
int32_t Display_GetWidth() { return State.Display.Width; }
int32_t Display_GetHeight() { return State.Display.Height; }

// This and the next four report success without doing anything, so callers can go through their
// usual display sequence.
Zvm_Error Display_ResetController() { return 0; }
Zvm_Error Display_InitInterface() { return 0; }
Zvm_Error Display_SetChipSelect(int32_t) { return 0; }
Zvm_Error Display_WriteCommand(uint8_t) { return 0; }
Zvm_Error Display_WriteData(const uint8_t*, int32_t) { return 0; }

// ---- Inputs

Zvm_Error Input_GetInputValue(int32_t Channel, int32_t* Value) { return Input_GetInputValueForType(Channel, 0, Value); }

Zvm_Error Input_ProcessRequest() { return ZVM_ERROR_NOT_SUPPORTED; }

Zvm_Error Output_SetOutputValue(int32_t Channel, int32_t Value) {
  return Output_SetOutputValueForType(Channel, 0, Value);
}

// ---- Serial ports

Zvm_Error Uart_SetTxBuffers(int32_t Count, Zvm_RingBuffer* const* TxBuffers, int32_t* FreeSpace) {
  if (Count < 0 || Count > UART_PORT_LIMIT) return ZVM_ERROR_RANGE;
  // Goes over all slots, not just Count, so that ports beyond the new count lose their old
  // buffers.
  for (int32_t Port = 0; Port < UART_PORT_LIMIT; ++Port) {
    Zvm_RingBuffer* Ring = Port < Count && TxBuffers != nullptr ? TxBuffers[Port] : nullptr;
    State.TxBuffers[Port] = Ring;
    // A port without a ring reports 0 bytes free.
    if (Port < Count && FreeSpace != nullptr) FreeSpace[Port] = static_cast<int32_t>(Zvm_RingBuffer_GetFree(Ring));
  }
  State.PortCount = Count;
  // The loop has overwritten the buffers of ports attached later, so their marks go too.
  AttachedPorts.store(0);
  return 0;
}

// Adds a buffer to an empty slot only; an existing one is not replaced. The port count stays as it
// is.
Zvm_Error Uart_AttachTxBuffer(int32_t Port, Zvm_RingBuffer* TxBuffer) {
  if (Port < 0 || Port >= UART_PORT_LIMIT) return ZVM_ERROR_RANGE;
  if (TxBuffer == nullptr) return ZVM_ERROR_NULL;
  if (State.TxBuffers[Port] != nullptr) return ZVM_ERROR_ALREADY_INITIALIZED;
  // The buffer and the port's bit change together as seen by the host's interrupt calls.
  Platform_DisableInterrupts();
  State.TxBuffers[Port] = TxBuffer;
  // The bit makes the port count as present for received bytes even if its number is not below the
  // port count: port 1 sets the value 2.
  AttachedPorts.fetch_or(1u << Port);
  Platform_EnableInterrupts();
  return 0;
}

int32_t Uart_GetPortCount() { return State.PortCount; }

// Null means either a port out of range or one without a buffer.
Zvm_RingBuffer* Uart_GetTxBuffer(int32_t Port) {
  if (Port < 0 || Port >= UART_PORT_LIMIT) return nullptr;
  return State.TxBuffers[Port];
}

Zvm_Error Uart_Configure(int32_t, int32_t) { return 0; }
Zvm_Error Uart_Enable(int32_t, int32_t) { return 0; }
Zvm_Error Uart_SetOutputEnable(int32_t, int32_t) { return 0; }
int32_t Uart_IsTransmitting(int32_t) { return 0; }

void Uart_SetReceiveHook(Uart_ReceiveHook Hook) { ReceiveHook.store(Hook); }

Zvm_Error Uart_DeliverReceived(int32_t Port, uint8_t Byte) {
  // The limit is tested before the shift, which would be undefined for a port number of 32 or
  // more.
  bool Present = Port >= 0 && (Port < State.PortCount ||
                                (Port < UART_PORT_LIMIT && (AttachedPorts.load() & (1u << Port)) != 0));
  if (!Present) return ZVM_ERROR_RANGE;
  // The hook is loaded once into a local, so clearing it at the same moment cannot lead to a call
  // through null. Without a hook the byte is dropped, but the main cycle is still woken.
  if (Uart_ReceiveHook Hook = ReceiveHook.load()) Hook(Port, Byte);
  // The bus task takes the byte in the next pass, without waiting for a tick.
  Platform_WakeMainCycle();
  return 0;
}

// ---- Storage

Zvm_Error Storage_ResolveAreaSizes(int32_t Count, const int32_t* Parameters, int32_t* Sizes) {
  if (Count < 0 || Count > STORAGE_AREA_LIMIT) return ZVM_ERROR_RANGE;
  if (Count > 0 && (Parameters == nullptr || Sizes == nullptr)) return ZVM_ERROR_NULL;
  // Areas are served in order from one budget. The parameters -1024, 0x100000 and -1025 give
  // 0x80000, 0x100000 and the remaining 0x80000.
  int64_t Budget = StorageBudget;
  for (int32_t Area = 0; Area < Count; ++Area) {
    int64_t Size = Parameters[Area];
    if (Size == StorageAskDefault) {
      Size = StorageDefaultArea;
    } else if (Size == StorageAskRest) {
      // Plain sizes before may have spent more than the budget.
      Size = Budget > 0 ? Budget : 0;
    } else if (Size < 0) {
      // Sizes may be partly filled by now, but the stored area table is still the old one.
      return ZVM_ERROR_ARGUMENT;
    }
    // May go below zero, as plain and default sizes are granted without looking at the budget.
    Budget -= Size;
    Sizes[Area] = static_cast<int32_t>(Size);
  }
  // Taken over only when all parameters were valid; unused areas get size 0.
  for (int32_t Area = 0; Area < STORAGE_AREA_LIMIT; ++Area) State.AreaSizes[Area] = Area < Count ? Sizes[Area] : 0;
  State.AreaCount = Count;
  return 0;
}

Zvm_Error Storage_CheckAccess(int32_t Area, int32_t Offset, int32_t Length) {
  if (Length < 0) return ZVM_ERROR_ARGUMENT;
  if (Area < 0 || Area >= State.AreaCount || Offset < 0) return ZVM_ERROR_RANGE;
  // Added in 64 bits, as a large offset plus a length could overflow. For an area of 524288 bytes,
  // offset 524284 with length 4 just fits and length 5 does not.
  if (static_cast<int64_t>(Offset) + Length > State.AreaSizes[Area]) return ZVM_ERROR_RANGE;
  return 0;
}

uint32_t Storage_CountSyncFailures(int32_t Area) {
  uint32_t Count = 0;
  // A count that cannot be read is taken as 0.
  if (Storage_GetSyncFailures(Area, &Count) < 0) Count = 0;
  return Count;
}

// Failures holds the count the caller last saw and must be set before the first call.
Zvm_Error Storage_SyncWrites(int32_t Area, uint32_t* Failures) {
  Zvm_Error Result = Storage_SyncStorage(Area);
  uint32_t Now = Storage_CountSyncFailures(Area);
  // A sync that succeeds still fails here if the count has changed since the last call; an error
  // from the sync itself keeps its own code. With 2 known failures and a count of 3 this reports
  // once, and the next call compares with 3.
  if (Result >= 0 && Now != *Failures) Result = STORAGE_ERROR_TOLD;
  *Failures = Now;
  return Result;
}

// Either output may be null, and an unknown area leaves both untouched. Out receives the size of
// the structure even when no geometry is asked for.
Zvm_Error Storage_GetGeometry(int32_t Area, Storage_Geometry* Geometry, int32_t, int32_t* Out) {
  if (Area < 0 || Area >= State.AreaCount) return ZVM_ERROR_RANGE;
  if (Geometry != nullptr) {
    *Geometry = Storage_Geometry{0, STORAGE_BLOCK_SIZE, static_cast<uint32_t>(State.AreaSizes[Area]), 0};
  }
  if (Out != nullptr) *Out = sizeof(Storage_Geometry);
  return 0;
}

Zvm_Error Storage_GetBlockSize(int32_t* Out) {
  if (Out != nullptr) *Out = STORAGE_BLOCK_SIZE;
  return 0;
}

Zvm_Error Storage_PrepareBlock(int32_t, int32_t) { return 0; }

// There is no work to continue, so everything up to Position is reported as prepared at once.
Zvm_Error Storage_ContinueOperation(int32_t Area, int32_t Position, uint32_t* PreparedUpTo) {
  if (Area < 0 || Area >= State.AreaCount) return ZVM_ERROR_RANGE;
  if (PreparedUpTo != nullptr) *PreparedUpTo = static_cast<uint32_t>(Position);
  return 0;
}

void Components_ResetForTest() {
  // Zeroing makes the button entries pointer null and the counts 0, so Buttons_GetSet returns null
  // again and areas are refused. ButtonsPresent and ReceiveHook lie outside State and need stores
  // of their own.
  std::memset(static_cast<void*>(&State), 0, sizeof State);
  ButtonsPresent.store(false);
  ReceiveHook.store(nullptr);
}
