// The host's value and storage functions: values read and written by id,
// the settings exported as consecutive 512-byte settings buffers and
// imported from them. The JNI binding takes the host's arrays apart and calls
// these with counts that fit them.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "storage/settings_tally.h"

struct RedsState;
struct RedsSaveStatus;

constexpr int32_t HOST_TRANSFER_CHUNK = 512;

// A value request word: the id in bits 0..15, a sub-index in bits 16..23
// that picks the 4-byte word of a byte-block value.
// Values[i] := the value of Ids[i], sign-extended; a byte block gives the
// bytes of its word (a word cut by the block's end keeps its other bytes);
// an unknown id, or a sub-index that names nothing, leaves Values[i].
void Controller_GetValuesById(int32_t Count, const int32_t* Ids, int32_t* Values);
// Writes Values[i] to Ids[i] without notification under the host-transfer
// lock; settings bytes written are reported quietly, so that the check of
// the settings in memory keeps them.
void Controller_SetValuesById(int32_t Count, const int32_t* Ids, const int32_t* Values);
// The settings as settings buffers of 512 bytes, as many whole ones as fit
// Capacity; the bytes written.
int32_t Controller_StorageToBuffer(uint8_t* Buffer, int32_t Capacity);
// Loads the block-1 defaults, then the settings of each 512-byte chunk of
// the Length bytes (as they are, like raw writes), and saves block 1. 0; a
// buffer with a chunk that is no settings buffer gives -1014 and changes
// nothing.
Zvm_Error Controller_BufferToStorage(const uint8_t* Buffer, int32_t Length);
// As Controller_BufferToStorage; with OverCurrent the settings of the chunks
// go over the current settings instead of over the defaults. The number of
// settings applied; -1014 for a chunk that is no settings buffer, and
// HOST_IMPORT_VALUES_REFUSED for a buffer with a value that a checked write
// would refuse (Controller_CheckImportValues): nothing changes then.
int32_t Controller_ImportSettings(const uint8_t* Buffer, int32_t Length, bool OverCurrent);
constexpr Zvm_Error HOST_IMPORT_VALUES_REFUSED = ZVM_ERROR_ARGUMENT;
// What a walk over settings buffers met (storage/settings_tally.h).
using HostSettingsCount = RedsSettingsCount;
// Applies (Apply) or only lists the settings of each 512-byte chunk of the
// Length bytes into *Count; a chunk that is no settings buffer is passed
// over.
void Controller_WalkSettings(const uint8_t* Buffer, int32_t Length, bool Apply, HostSettingsCount* Count);
// 0 when the Length bytes are one settings buffer: a header record with its
// CRC and, in the map formats, well-formed items (a map cut by the end of
// the bytes counts); else -1014.
Zvm_Error Controller_CheckSettingsBuffer(const uint8_t* Chunk, int32_t Length);

// Asks the settings storage to save now: every target (after a set or an
// import), or only what changed since it was last stored (a stop). The
// save's number for Controller_GetSaveStatus.
uint32_t Controller_RequestSave(bool Everything);
Zvm_Error Controller_GetSaveStatus(RedsSaveStatus* Status);

Zvm_Error Controller_TakeHostTransferLock();
Zvm_Error Controller_ReleaseHostTransferLock();
// A storage state for a transfer: the value store's descriptor, settings
// block 1 as its data, 512-byte chunks.
Zvm_Error Controller_InitTransferState(RedsState* State);
