// The host components: the controller's hardware as the host plays it (LED,
// buttons, display, inputs, outputs, serial ports, clock, storage areas and
// the memory card).
//
// The operations that reach the host are the host's (platform/host.h, the
// seam's contract: the JNI binding in jni/jni_components.cpp, the fake hosts
// of the tests); what both need (frame-buffer sizes, storage budget and
// geometry, the transmit ring buffers, the button set, the operations this
// platform lacks) is declared here and implemented once in
// platform/components.cpp.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "platform/host.h"
#include "util/buttons.h"

struct Zvm_RingBuffer;

// ---- Limits of the static component state.
constexpr int32_t DISPLAY_FRAME_BUFFER_LIMIT = 128 * 64 * 2;  // the largest frame of a 128 x 64 display
constexpr int32_t BUTTONS_LIMIT = 16;
constexpr int32_t UART_PORT_LIMIT = 10;
constexpr int32_t STORAGE_AREA_LIMIT = 8;
constexpr int32_t STORAGE_BLOCK_SIZE = 256;

// ---- Buttons
// Per button of the state-machine set: start the button over, forget its
// click phase, restart its repeat. 0, or -1020 for an index outside the set.
Zvm_Error Buttons_ResetButton(int32_t Index);
Zvm_Error Buttons_ClearButtonPhase(int32_t Index);
Zvm_Error Buttons_RestartButtonRepeat(int32_t Index);
// One step of the button state machine while the host has a Buttons object.
Zvm_Error Buttons_ProcessIfPresent();

// The host's tick counter counts one tick per 20 ms, one poll of the buttons:
// the state machine's click window and repeats are whole polls. The time a
// button has been held reaches the key events in milliseconds.
constexpr uint32_t BUTTONS_TICK_MILLISECONDS = 20;

// Shared part of the creation: the state-machine set of Count buttons, read
// through Read and posting to Controller_OnButtonEvent (a hold's time in
// milliseconds). Present says whether
// the host's object exists (the 20 ms tick steps the set only then).
Zvm_Error Buttons_CreateSet(int32_t Count, Buttons_ReadCallback Read, bool Present);
// The set (for tests and the host's read callback); null before creation.
Buttons_Controller* Buttons_GetSet();

// ---- Display
uint8_t* Display_GetFrameBuffer();
int32_t Display_GetFrameBufferSize();
int32_t Display_GetWidth();
int32_t Display_GetHeight();
// Display-controller operations the host does not need; they do nothing.
Zvm_Error Display_ResetController();
Zvm_Error Display_InitInterface();
Zvm_Error Display_SetChipSelect(int32_t On);
Zvm_Error Display_WriteCommand(uint8_t Command);
Zvm_Error Display_WriteData(const uint8_t* Data, int32_t Count);

// Frame-buffer bytes of a display type (-1 for a negative or oversized
// geometry): type 2 (1 bit per pixel, pages of 8 rows) W * H / 8, type 1
// W * H / 2, type 10 W * H * 2, type 7 W, types 3 and 8 16, type 5 40, any
// other 32.
int32_t Display_FrameBufferSizeFor(int32_t Type, int32_t Width, int32_t Height);
// Shared part of the creation: sizes and clears the frame buffer. -1018 for
// a negative geometry, -1020 for a frame beyond the static limit.
Zvm_Error Display_PrepareFrameBuffer(int32_t Type, int32_t Width, int32_t Height);

// ---- Inputs and outputs
Zvm_Error Input_GetInputValue(int32_t Channel, int32_t* Value);
Zvm_Error Input_ProcessRequest();

Zvm_Error Output_SetOutputValue(int32_t Channel, int32_t Value);

// ---- Serial ports
// The port's transmit ring buffer; null for a port without one.
Zvm_RingBuffer* Uart_GetTxBuffer(int32_t Port);
Zvm_Error Uart_Configure(int32_t Port, int32_t Flag);
Zvm_Error Uart_Enable(int32_t Port, int32_t Flag);
Zvm_Error Uart_SetOutputEnable(int32_t Port, int32_t Flag);
int32_t Uart_IsTransmitting(int32_t Port);

// Shared part of the creation: keeps the transmit ring buffers by port and
// writes each one's free space (0 for a port without one) to FreeSpace.
// -1020 for a count outside 0..10.
Zvm_Error Uart_SetTxBuffers(int32_t Count, Zvm_RingBuffer* const* TxBuffers, int32_t* FreeSpace);
// Number of ports set up at the start.
int32_t Uart_GetPortCount();
// Gives a port that has no transmit ring one after the start (the remote
// procedure server's own port): its transmit bytes go to the host's flush
// and its received bytes are delivered like those of the first ports.
// -1020 for a port outside 0..9, -1023 for a null ring, -1015 for a port
// that has one.
Zvm_Error Uart_AttachTxBuffer(int32_t Port, Zvm_RingBuffer* TxBuffer);

// The receive path: the host hands every received byte to
// Uart_DeliverReceived, which passes it to the hook (the device bus registers
// one). Without a hook the byte is dropped. -1020 for a port that was not set
// up. Runs on the host's interrupt calls.
using Uart_ReceiveHook = void (*)(int32_t Port, uint8_t Byte);
void Uart_SetReceiveHook(Uart_ReceiveHook Hook);
Zvm_Error Uart_DeliverReceived(int32_t Port, uint8_t Byte);

// ---- Storage areas
struct Storage_Geometry {
  uint32_t FirstBlock;
  uint32_t BlockSize;
  uint32_t AreaSize;  // bytes
  uint32_t PerBlockFlag;
};
static_assert(sizeof(Storage_Geometry) == 16);

Zvm_Error Storage_GetGeometry(int32_t Area, Storage_Geometry* Geometry, int32_t Size, int32_t* Out);
Zvm_Error Storage_GetBlockSize(int32_t* Out);
Zvm_Error Storage_PrepareBlock(int32_t Area, int32_t Position);
// The host's areas are writable everywhere: the prepared end is the
// requested position itself.
Zvm_Error Storage_ContinueOperation(int32_t Area, int32_t Position, uint32_t* PreparedUpTo);

// Shared part of the creation: a budget of 0x200000 bytes; -1024 asks for
// 0x80000 bytes of it, -1025 for the rest (never below 0), any other size is
// taken as it is. Writes the sizes to Sizes and keeps them for the geometry.
// -1020 for a count outside 0..8, -1018 for any other negative size.
Zvm_Error Storage_ResolveAreaSizes(int32_t Count, const int32_t* Parameters, int32_t* Sizes);
// 0 when Length bytes from Offset lie inside the area, else -1020 (-1018
// for a negative length).
Zvm_Error Storage_CheckAccess(int32_t Area, int32_t Offset, int32_t Length);
// The area's failed syncs so far (Storage_GetSyncFailures); 0 when the
// platform cannot tell.
uint32_t Storage_CountSyncFailures(int32_t Area);
// Syncs the area for a writer that took *Failures (Storage_CountSyncFailures)
// before its writes: a sync that succeeds while the count moved meanwhile
// fails all the same (STORAGE_ERROR_TOLD: the host told the sync that
// failed), as that one may have taken the writes' fault with it. *Failures
// is the count now. STORAGE_SYNC_HELD where the host held the sync in memory.
Zvm_Error Storage_SyncWrites(int32_t Area, uint32_t* Failures);
