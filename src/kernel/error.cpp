/*
 * Keeps failure records in a fixed pool and passes them around as negative numbers, so a result
 * can be a plain code or the handle of a record. A record's Cause is the code it was created with;
 * when that code is itself a handle, the records form a chain that ends in the plain code. Zero in
 * Cause alone marks a slot as free. Whoever ends up holding a handle has to free it, or the pool
 * fills and later failures carry just their code.
 */
#include "kernel/error.h"

#include <cstring>

#include "kernel/format.h"
#include "kernel/port.h"

namespace {

Zvm_ErrorObject Pool[ZVM_ERROR_OBJECT_COUNT];

// Handles count up from -1900, so -1898 is slot 2. A reused slot gives the same number again, so a
// handle kept after its free may name a later failure.
int SlotOf(Zvm_Error Handle) { return Handle - ZVM_ERROR_HANDLE_BASE; }

// Frees a handle and every object reached through its causes. The walk is
// bounded by the pool size, so a damaged chain cannot loop.
void FreeChain(Zvm_Error Error) {
  for (int Step = 0; Step < ZVM_ERROR_OBJECT_COUNT && Zvm_Error_IsHandle(Error); ++Step) {
    Zvm_ErrorObject& Object = Pool[SlotOf(Error)];
    // Read before the clear, which zeroes Cause with the rest and so frees the slot.
    Zvm_Error Cause = Object.Cause;
    std::memset(&Object, 0, sizeof Object);
    Error = Cause;
  }
}

const Zvm_ErrorObject* UsedObject(Zvm_Error Error) {
  if (!Zvm_Error_IsHandle(Error)) return nullptr;
  const Zvm_ErrorObject& Object = Pool[SlotOf(Error)];
  return Object.Cause == 0 ? nullptr : &Object;
}

}  // namespace

Zvm_Error Zvm_Error_CreateV(Zvm_Error Code, const char* File, uint32_t Line, const char* Function,
                            const char* Format, va_list Args) {
  if (Code >= 0) return Code;
  for (int Slot = 0; Slot < ZVM_ERROR_OBJECT_COUNT; ++Slot) {
    Zvm_ErrorObject& Object = Pool[Slot];
    if (Object.Cause != 0) continue;
    Object.Cause = Code;
    Object.File = File;
    Object.Line = Line;
    Object.Function = Function;
    Object.Message[0] = 0;
    // The formatter stores each piece whole or not at all: after the 18 characters of "Assertion
    // failed: " a condition of up to 61 characters fits, a longer one is left out.
    Zvm_Format_VsnPrintF(Object.Message, ZVM_ERROR_MESSAGE_SIZE, Format, Args);
    return ZVM_ERROR_HANDLE_BASE + Slot;
  }
  // Pool exhausted: the failure degrades to its plain code.
  return Code;
}

Zvm_Error Zvm_Error_Create(Zvm_Error Code, const char* File, uint32_t Line, const char* Function,
                           const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Zvm_Error Result = Zvm_Error_CreateV(Code, File, Line, Function, Format, Args);
  va_end(Args);
  return Result;
}

// Frees the whole chain and zeroes the caller's variable, so a second call does nothing. The
// answer is 1 for any nonzero value, plain codes included.
int Zvm_Error_Free(Zvm_Error* Variable) {
  if (Variable == nullptr) return 0;
  Zvm_Error Value = *Variable;
  *Variable = 0;
  FreeChain(Value);
  return Value != 0;
}

void Zvm_Error_Merge(Zvm_Error* Source, Zvm_Error* Result) {
  if (Source == nullptr) return;
  Zvm_Error Taken = *Source;
  *Source = 0;
  // The first failure wins: a -1012 already in Result stays, and the newcomer's chain is freed
  // below. Source is emptied either way, so the handle has one owner.
  if (Result != nullptr && *Result >= 0 && Taken < 0) {
    *Result = Taken;
    return;
  }
  FreeChain(Taken);
}

Zvm_Error Zvm_Error_Print(Zvm_FormatSink Sink, void* SinkContext, Zvm_Error Error) {
  if (Error >= 0) return 0;
  const Zvm_ErrorObject* Object = UsedObject(Error);
  if (Object == nullptr) {
    return Zvm_Format_PrintF(Sink, SinkContext, "\n\n======== GURU MEDITATION ========\nError: %d\n", Error);
  }
  Zvm_Error Result =
      Zvm_Format_PrintF(Sink, SinkContext, "\n\n======== GURU MEDITATION ========\nFile: %s\nLine: %d\nFunc: %s\nMessage:\n%s\n",
                        Object->File, static_cast<int>(Object->Line), Object->Function, Object->Message);
  if (Result < 0) return Result;
  int Position = 0;
  for (const Zvm_ErrorObject* Cause = UsedObject(Object->Cause);
       Cause != nullptr && Position < ZVM_ERROR_OBJECT_COUNT; Cause = UsedObject(Cause->Cause)) {
    if (Position == 0) {
      Result = Zvm_Format_PrintF(Sink, SinkContext, "\nBacktrace:\n");
      if (Result < 0) return Result;
    }
    ++Position;
    Result = Zvm_Format_PrintF(Sink, SinkContext, "#%d: %s (%s:%d)\n", Position, Cause->Function, Cause->File,
                               static_cast<int>(Cause->Line));
    if (Result < 0) return Result;
  }
  return Result;
}

void Zvm_Error_Report(Zvm_Error Error) {
  Zvm_Error Printed = Zvm_Error_Print(Zvm_Port_TraceSink, nullptr, Error);
  // A failing sink may answer with an error object of its own, which would otherwise keep its
  // slot. The caller's error is left for the caller to free.
  if (Zvm_Error_IsHandle(Printed) && Printed != Error) Zvm_Error_Free(&Printed);
}

int Zvm_Error_ReportAllExcept(Zvm_Error Error) {
  int Reported = 0;
  for (int Slot = 0; Slot < ZVM_ERROR_OBJECT_COUNT; ++Slot) {
    Zvm_Error Handle = ZVM_ERROR_HANDLE_BASE + Slot;
    if (Pool[Slot].Cause == 0 || Handle == Error) continue;
    Zvm_Error_Report(Handle);
    Zvm_Error_Free(&Handle);
    Reported = 1;
  }
  return Reported;
}

Zvm_Error Zvm_Error_GetRootCause(Zvm_Error Error) {
  // With -1898 caused by -1900 and that by -1012, two steps give -1012.
  for (int Step = 0; Step < 6 && Zvm_Error_IsHandle(Error); ++Step) {
    Error = Pool[SlotOf(Error)].Cause;
  }
  return Error;
}

void Zvm_Error_GetInfo(Zvm_Error Error, Zvm_Error* Code, const char** Message, const char** File, uint32_t* Line,
                       const char** Function) {
  Zvm_Error OutCode = Error;
  const char* OutMessage = Error == 0 ? "ZVM_OK" : "<unknown ZVM_ERROR>";
  const char* OutFile = nullptr;
  uint32_t OutLine = 0;
  const char* OutFunction = nullptr;
  if (Zvm_Error_IsHandle(Error)) {
    const Zvm_ErrorObject& Object = Pool[SlotOf(Error)];
    if (Object.Cause == 0) {
      OutCode = 0;
      OutMessage = "<freed ZVM_ERROR>";
    } else {
      // This is the immediate cause and may be another handle. The message points into the pool
      // and lasts until the object is freed.
      OutCode = Object.Cause;
      OutMessage = Object.Message;
      OutFile = Object.File;
      OutLine = Object.Line;
      OutFunction = Object.Function;
    }
  }
  if (Code) *Code = OutCode;
  if (Message) *Message = OutMessage;
  if (File) *File = OutFile;
  if (Line) *Line = OutLine;
  if (Function) *Function = OutFunction;
}

uint32_t Zvm_Error_GetUsedMask() {
  uint32_t Mask = 0;
  for (int Slot = 0; Slot < ZVM_ERROR_OBJECT_COUNT; ++Slot) {
    if (Pool[Slot].Cause != 0) Mask |= 1u << Slot;
  }
  return Mask;
}

Zvm_Error Zvm_Error_GetNext(Zvm_Error After, uint32_t SkipMask) {
  // Passing the last handle back continues the walk: after -1899, slot 1, the search resumes at
  // slot 2. 0 starts it and also marks its end.
  int Slot = Zvm_Error_IsHandle(After) ? SlotOf(After) + 1 : 0;
  for (; Slot < ZVM_ERROR_OBJECT_COUNT; ++Slot) {
    if (Pool[Slot].Cause != 0 && (SkipMask & (1u << Slot)) == 0) return ZVM_ERROR_HANDLE_BASE + Slot;
  }
  return 0;
}

// The header declares this noreturn, so Zvm_Port_Fatal must not come back.
void Zvm_Error_Fatal() { Zvm_Port_Fatal("???", 0, "Fatal occurred in release mode"); }

void Zvm_Error_ResetPool() { std::memset(Pool, 0, sizeof Pool); }
