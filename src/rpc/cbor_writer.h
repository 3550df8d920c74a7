// A streaming CBOR (RFC 8949) writer: every item goes, head and content, to
// a write function as it is written, so that a reply is never built whole in
// memory (the RPC's write function checksums and frames the bytes on their
// way to the UART). Unsigned and signed integers, byte and text strings,
// definite and indefinite arrays, break, booleans and null; no maps, tags or
// floats. Reading CBOR is util/cbor's buffer reader.
//
// An item may reach the write function in several calls (the initial byte,
// the argument bytes, the content); the write function must not rely on one
// item per call. A call with no bytes and length 0 means "end of message"
// and is made only by CborWriter_End; every other call passes a valid
// pointer, also for empty content.
#pragma once

#include <cstdint>

#include "kernel/error.h"

using CborWriter_WriteFunction = Zvm_Error (*)(const uint8_t* Bytes, uint32_t Length, void* Context);

struct CborWriter {
  CborWriter_WriteFunction Write;
  void* Context;
};

// The count of CborWriter_WriteArrayHead that opens an indefinite-length
// array (closed by CborWriter_WriteBreak).
constexpr uint32_t CBOR_WRITER_INDEFINITE = 0xFFFFFFFFu;

// Every operation returns the write function's result, or the first negative
// one when it makes several calls; -1024 for a null writer or one without a
// write function, and for null bytes with a length. The writer keeps no
// state between items, so a failed write leaves nothing to undo here.
Zvm_Error CborWriter_Init(CborWriter* Writer, CborWriter_WriteFunction Write, void* Context);
// The end-of-message call; its result when negative, else 0.
Zvm_Error CborWriter_End(CborWriter* Writer);
Zvm_Error CborWriter_Release(CborWriter* Writer);

Zvm_Error CborWriter_WriteRaw(CborWriter* Writer, const void* Bytes, uint32_t Length);
// One byte: (Major << 5) | Info.
Zvm_Error CborWriter_WriteInitialByte(CborWriter* Writer, uint8_t Major, uint8_t Info);
// The low Count bytes of Value, most significant first, in one call; a Count
// above 8 fails with -1024 and writes nothing, a Count of 0 writes nothing.
Zvm_Error CborWriter_WriteArgument(CborWriter* Writer, uint64_t Value, uint32_t Count);
// The head in shortest form: the initial byte in one call, then, if the
// initial byte went out, the argument bytes in one further call.
Zvm_Error CborWriter_WriteHead(CborWriter* Writer, uint8_t Major, uint64_t Argument);

Zvm_Error CborWriter_WriteUInt(CborWriter* Writer, uint64_t Value);
Zvm_Error CborWriter_WriteInt(CborWriter* Writer, int64_t Value);
Zvm_Error CborWriter_WriteBytes(CborWriter* Writer, const void* Bytes, uint32_t Length);
Zvm_Error CborWriter_WriteTextN(CborWriter* Writer, const char* Text, uint32_t Length);
// A zero-terminated text, the terminator excluded.
Zvm_Error CborWriter_WriteText(CborWriter* Writer, const char* Text);
Zvm_Error CborWriter_WriteArrayHead(CborWriter* Writer, uint32_t Count);
Zvm_Error CborWriter_WriteBreak(CborWriter* Writer);
Zvm_Error CborWriter_WriteBool(CborWriter* Writer, bool Value);
Zvm_Error CborWriter_WriteNull(CborWriter* Writer);
