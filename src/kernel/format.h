// The controller's own printf-style formatter: output goes piece by piece to a
// sink callback.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kernel/error.h"

struct Zvm_FormatBuffer {
  char* Buffer;
  int32_t Limit;     // buffer size - 1
  int32_t Position;  // bytes written
};

// Flags of Zvm_Format_Integer.
enum : uint32_t {
  ZVM_FORMAT_LEFT = 1u << 0,       // left-justify, pad with blanks on the right
  ZVM_FORMAT_ALTERNATE = 1u << 1,  // "0x" before hexadecimal, a leading 0 before octal
};

Zvm_Error Zvm_Format_Core(Zvm_FormatSink Sink, void* Context, const char* Format, va_list Args);
Zvm_Error Zvm_Format_PrintF(Zvm_FormatSink Sink, void* Context, const char* Format, ...)
    __attribute__((format(printf, 3, 4)));
void Zvm_Format_VsnPrintF(char* Buffer, int32_t Size, const char* Format, va_list Args);
void Zvm_Format_SnPrintF(char* Buffer, int32_t Size, const char* Format, ...) __attribute__((format(printf, 3, 4)));
Zvm_Error Zvm_Format_BufferSink(const char* Bytes, int32_t Count, void* Context);
Zvm_Error Zvm_Format_BufferSinkTruncating(const char* Bytes, int32_t Count, void* Context);
int32_t Zvm_Format_CopyString(char* Target, const char* Source, int32_t Size);

// Radix 2..16; a negative radix selects lower-case digits. Sign is 0, '-', '+' or ' '.
Zvm_Error Zvm_Format_Integer(Zvm_FormatSink Sink, void* Context, uint64_t Value, int32_t Radix, int32_t Width,
                             char Sign, char Pad, uint32_t Flags);
Zvm_Error Zvm_Format_SignedInteger(Zvm_FormatSink Sink, void* Context, int32_t Value, int32_t Radix, int32_t Width,
                                   char Pad, uint32_t Flags);
Zvm_Error Zvm_Format_Float(Zvm_FormatSink Sink, void* Context, double Value, int32_t Precision, int32_t Width,
                           char Pad, uint32_t Flags);
