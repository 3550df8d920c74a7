// The host components: the controller's hardware as the host plays it (LED,
// buttons, display, inputs, outputs, serial ports, clock, storage areas and
// the memory card).
//
// The operations that reach the host are implemented by the JNI binding
// (jni/jni_components.cpp) and by the fake hosts of the tests; what
// both need (frame-buffer sizes, storage budget and geometry, the transmit
// ring buffers, the button set, the operations this platform lacks) is
// implemented once in platform/components.cpp.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "util/buttons.h"

struct Zvm_RingBuffer;

// ---- Limits of the static component state.
constexpr int32_t DISPLAY_FRAME_BUFFER_LIMIT = 128 * 64 * 2;  // the largest frame of a 128 x 64 display
constexpr int32_t BUTTONS_LIMIT = 16;
constexpr int32_t UART_PORT_LIMIT = 10;
constexpr int32_t STORAGE_AREA_LIMIT = 8;
constexpr int32_t STORAGE_BLOCK_SIZE = 256;

// ---- LED
Zvm_Error Led_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Led_SetLedState(int32_t Led, int32_t Pattern);

// ---- Buttons
Zvm_Error Buttons_Initialize(int32_t Count, const int32_t* Parameters);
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
Zvm_Error Display_Initialize(int32_t Type, int32_t Width, int32_t Height);
Zvm_Error Display_Invalidate();
Zvm_Error Display_SetBacklightDuty(int32_t Duty);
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
Zvm_Error Input_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Input_GetInputValueForType(int32_t Channel, int32_t Kind, int32_t* Value);
Zvm_Error Input_GetInputValue(int32_t Channel, int32_t* Value);
Zvm_Error Input_ProcessRequest();

Zvm_Error Output_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Output_SetOutputValueForType(int32_t Channel, int32_t Kind, int32_t Value);
Zvm_Error Output_SetOutputValue(int32_t Channel, int32_t Value);

// ---- Serial ports
Zvm_Error Uart_Initialize(int32_t Count, const int32_t* BaudRates, Zvm_RingBuffer* const* TxBuffers);
// Hands the bytes of the port's transmit ring buffer to the host; they leave
// the ring buffer only once the host took them.
Zvm_Error Uart_FlushTxBuffer(int32_t Port, int32_t Flag);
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
// Number of ports set up.
int32_t Uart_GetPortCount();

// The receive path: the host hands every received byte to
// Uart_DeliverReceived, which passes it to the hook (the device bus registers
// one). Without a hook the byte is dropped. -1020 for a port that was not set
// up. Runs on the host's interrupt calls.
using Uart_ReceiveHook = void (*)(int32_t Port, uint8_t Byte);
void Uart_SetReceiveHook(Uart_ReceiveHook Hook);
Zvm_Error Uart_DeliverReceived(int32_t Port, uint8_t Byte);

// ---- Clock: seconds since 2001-01-01 00:00 UTC.
Zvm_Error Rtc_Initialize();
// *Status := 6 (valid) on success.
Zvm_Error Rtc_GetTime(int32_t* Time, int32_t* Status);
Zvm_Error Rtc_SetTime(int32_t Time);

// ---- Storage areas
struct Storage_Geometry {
  uint32_t FirstBlock;
  uint32_t BlockSize;
  uint32_t AreaSize;  // bytes
  uint32_t PerBlockFlag;
};
static_assert(sizeof(Storage_Geometry) == 16);

Zvm_Error Storage_Initialize(int32_t Count, const int32_t* Parameters);
Zvm_Error Storage_ReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length);
Zvm_Error Storage_WriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length);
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

// ---- Stage2: the device's article number, from the host's Stage2 object
// (created and registered on first use; a missing class is looked for again
// at the next call). 0 with the number, or the failure with *Number 0
// (-1024 when the host has no Stage2).
Zvm_Error Controller_GetDeviceMagicNumber(uint32_t* Number);

// ---- Memory card: FAT-like paths ("0:" drive prefix, '/' separators, names
// compared without regard to case), confined to the card.
enum : int32_t {
  FILE_MODE_READ = 0x01,
  FILE_MODE_WRITE = 0x02,
  FILE_MODE_OPEN_EXISTING = 0x04,  // fails for a missing file
  FILE_MODE_OPEN_ALWAYS = 0x08,    // creates a missing file; a writer starts at the end (appends)
  FILE_MODE_CREATE_NEW = 0x10,     // fails for an existing file
};

// File_GetState bits.
enum : int32_t {
  FILE_STATE_INSERTED = 0x01,
  FILE_STATE_WRITE_PROTECTED = 0x02,
};

// File_Seek origins.
enum : int32_t {
  FILE_SEEK_SET = 0,
  FILE_SEEK_CUR = 1,
  FILE_SEEK_END = 2,
};

// The card's failures, numbered after the usual FAT results.
enum : Zvm_Error {
  FILE_ERROR_DISK = -2001,
  FILE_ERROR_NOT_READY = -2003,      // no card, or not mounted
  FILE_ERROR_NO_FILE = -2004,
  FILE_ERROR_NO_PATH = -2005,
  FILE_ERROR_INVALID_NAME = -2006,   // bad characters, "..", another drive, a link
  FILE_ERROR_DENIED = -2007,         // wrong kind (a directory opened as a file), full card, wrong mode
  FILE_ERROR_EXIST = -2008,
  FILE_ERROR_INVALID_OBJECT = -2009, // unknown file or directory number
  FILE_ERROR_WRITE_PROTECTED = -2010,
  FILE_ERROR_TOO_MANY_OPEN_FILES = -2018,
  FILE_ERROR_INVALID_PARAMETER = -2019,
};

Zvm_Error File_Initialize(int32_t First, int32_t Second);
Zvm_Error File_GetState(int32_t* State);
Zvm_Error File_Mount();
Zvm_Error File_Unmount();
Zvm_Error File_Open(const char* Path, int32_t Mode, int32_t* FileNr);
Zvm_Error File_Close(int32_t FileNr);
Zvm_Error File_Seek(int32_t FileNr, int32_t Offset, int32_t Whence, int32_t* Position);
Zvm_Error File_Read(int32_t FileNr, uint8_t* Buffer, int32_t Size, int32_t* ReadLength);
Zvm_Error File_Write(int32_t FileNr, const uint8_t* Buffer, int32_t Length, int32_t* WrittenLength);
Zvm_Error File_Sync(int32_t FileNr);
Zvm_Error File_Truncate(int32_t FileNr);
Zvm_Error File_Unlink(const char* Path);
Zvm_Error File_MkDir(const char* Path);
Zvm_Error File_OpenDir(const char* Dirname, int32_t* DirNr);
Zvm_Error File_CloseDir(int32_t DirNr);
// The next entry's name (without "." and ".."); an empty name at the end.
Zvm_Error File_ReadDir(int32_t DirNr, char* Name, int32_t NameSize);
Zvm_Error File_MkFs();
// Free space in kilobytes.
Zvm_Error File_GetFree(int32_t* Free);
