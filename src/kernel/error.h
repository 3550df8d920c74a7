// Status results, error objects and assertions of the controller.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Signed status of every fallible operation: 0 done, 1 busy (call again), other
// positive values are results, negative values are error codes or the handle of
// an error object (-1900 .. -1896).
using Zvm_Error = int32_t;

enum : Zvm_Error {
  ZVM_OK = 0,
  ZVM_BUSY = 1,
  ZVM_ERROR_STATE = -1012,               // a check of an object's state failed
  ZVM_ERROR_DATA = -1014,                // a check of a condition on data failed
  ZVM_ERROR_ALREADY_INITIALIZED = -1015, // already initialised (a second start)
  ZVM_ERROR_ARGUMENT = -1018,            // an argument with an invalid value; an unknown conversion
  ZVM_ERROR_RANGE = -1020,               // an index or length outside its buffer or range
  ZVM_ERROR_NOT_SUPPORTED = -1021,       // not supported on this platform
  ZVM_ERROR_RESULT = -1022,              // a result other than expected (fewer bytes written)
  ZVM_ERROR_NULL = -1023,                // a required pointer is null

  // -1024 is the code of many unrelated causes. Each has its own name, so a
  // reader sees which one a place means; the value is the same for all,
  // since callers, peers, the host and the fatal report see the number.
  ZVM_ERROR_OVERFLOW = -1024,            // no free slot; a buffer, table or storage room full; a number too wide
  ZVM_ERROR_MALFORMED = -1024,           // input too short, malformed or outside what a codec reads or writes (CBOR)
  ZVM_ERROR_NULL_STATE = -1024,          // a codec handed a null state, writer, callback, or null bytes with a
                                         // length (COBS, CBOR writer), which answer this rather than -1023
  ZVM_ERROR_WRONG_MODE = -1024,          // what the object's mode forbids: a COBS state used in the other
                                         // direction, a read-only CBOR buffer written
  ZVM_ERROR_MACHINE_MISUSE = -1024,      // a state machine asked for what its rules forbid: a transition without
                                         // target or out of an entry handler, a received event handled
  ZVM_ERROR_TRANSITION_LOCAL = -1024,    // a state machine's transition to its own state or an ancestor: done,
                                         // and told apart from an ordinary one
  ZVM_ERROR_BAD_BLOCK = -1024,           // a storage block whose trailer, CRC or image tag does not hold
  ZVM_ERROR_NOT_READ_BACK = -1024,       // a written storage block, or a copy checked, that does not read back
  ZVM_ERROR_TARGET_GUARDED = -1024,      // a save refused: the target's area could not be read at start-up
  ZVM_ERROR_HOST_EXCEPTION = -1024,      // the host raised an exception in a call (described and cleared), a
                                         // storage fault among them
  ZVM_ERROR_HOST_MISSING = -1024,        // a host method or object that a call needs is missing; no host
                                         // port installed
  ZVM_ERROR_HOST_REFUSED = -1024,        // the host's virtual machine refused a reference, an array or a local
                                         // frame (out of memory)
  ZVM_ERROR_REMOTE_REFUSED = -1024,      // a remote access refused while the menus are in use
  ZVM_ERROR_FATAL_REPORT = -1024,        // the code the fatal report carries
  ZVM_ERROR_CARD_GONE = -1024,           // a memory-card request ended because no card is in
};

constexpr int ZVM_ERROR_OBJECT_COUNT = 5;
constexpr Zvm_Error ZVM_ERROR_HANDLE_BASE = -1900;
constexpr int ZVM_ERROR_MESSAGE_SIZE = 80;

struct Zvm_ErrorObject {
  int32_t Cause;  // 0 = slot free
  const char* File;
  uint32_t Line;
  const char* Function;
  char Message[ZVM_ERROR_MESSAGE_SIZE];
};

// Output callback of the formatter and of the error printout.
using Zvm_FormatSink = Zvm_Error (*)(const char* Bytes, int32_t Count, void* Context);

inline bool Zvm_Error_IsHandle(Zvm_Error Error) {
  return Error >= ZVM_ERROR_HANDLE_BASE && Error < ZVM_ERROR_HANDLE_BASE + ZVM_ERROR_OBJECT_COUNT;
}

Zvm_Error Zvm_Error_Create(Zvm_Error Code, const char* File, uint32_t Line, const char* Function,
                           const char* Format, ...) __attribute__((format(printf, 5, 6)));
Zvm_Error Zvm_Error_CreateV(Zvm_Error Code, const char* File, uint32_t Line, const char* Function,
                            const char* Format, va_list Args);
int Zvm_Error_Free(Zvm_Error* Variable);
void Zvm_Error_Merge(Zvm_Error* Source, Zvm_Error* Result);
Zvm_Error Zvm_Error_Print(Zvm_FormatSink Sink, void* SinkContext, Zvm_Error Error);
void Zvm_Error_Report(Zvm_Error Error);
int Zvm_Error_ReportAllExcept(Zvm_Error Error);
Zvm_Error Zvm_Error_GetRootCause(Zvm_Error Error);
void Zvm_Error_GetInfo(Zvm_Error Error, Zvm_Error* Code, const char** Message, const char** File,
                       uint32_t* Line, const char** Function);
uint32_t Zvm_Error_GetUsedMask();
Zvm_Error Zvm_Error_GetNext(Zvm_Error After, uint32_t SkipMask);
[[noreturn]] void Zvm_Error_Fatal();

// Test support: forget every error object.
void Zvm_Error_ResetPool();

namespace zvm_detail {
// The source path recorded in error objects: the file's path inside the
// project without its extension ("src/kernel/error").
template <size_t N>
struct SourcePath {
  char Text[N]{};
  consteval SourcePath(const char (&File)[N]) {
    size_t Start = 0;
    for (size_t i = 0; i + 4 < N; ++i) {
      if (File[i] == 's' && File[i + 1] == 'r' && File[i + 2] == 'c' && File[i + 3] == '/' &&
          (i == 0 || File[i - 1] == '/')) {
        Start = i;
      }
      if (File[i] == 't' && File[i + 1] == 'e' && File[i + 2] == 's' && File[i + 3] == 't' &&
          File[i + 4] == 's' && (i == 0 || File[i - 1] == '/') && Start == 0) {
        Start = i;
      }
    }
    size_t End = N - 1;
    for (size_t i = N - 1; i > Start; --i) {
      if (File[i] == '.') {
        End = i;
        break;
      }
      if (File[i] == '/') break;
    }
    size_t Out = 0;
    for (size_t i = Start; i < End; ++i) Text[Out++] = File[i];
    Text[Out] = 0;
  }
};
}  // namespace zvm_detail

#define ZVM_SOURCE_PATH                                                     \
  ([]() -> const char* {                                                    \
    static constexpr ::zvm_detail::SourcePath<sizeof(__FILE__)> Path(__FILE__); \
    return Path.Text;                                                       \
  }())

#define ZVM_ERROR_CREATE(Code, ...) Zvm_Error_Create((Code), ZVM_SOURCE_PATH, __LINE__, __func__, __VA_ARGS__)

// A failed check records an error object and returns its handle from the
// enclosing function.
#define ZVM_CHECK_CODE(Code, Condition)                                          \
  do {                                                                           \
    if (!(Condition)) return ZVM_ERROR_CREATE((Code), "Assertion failed: %s", #Condition); \
  } while (0)
#define ZVM_CHECK_STATE(Condition) ZVM_CHECK_CODE(ZVM_ERROR_STATE, Condition)
#define ZVM_CHECK_DATA(Condition) ZVM_CHECK_CODE(ZVM_ERROR_DATA, Condition)
#define ZVM_CHECK_ARG(Condition) ZVM_CHECK_CODE(ZVM_ERROR_ARGUMENT, Condition)
#define ZVM_CHECK_INDEX(Condition) ZVM_CHECK_CODE(ZVM_ERROR_RANGE, Condition)
#define ZVM_CHECK_RESULT(Condition) ZVM_CHECK_CODE(ZVM_ERROR_RESULT, Condition)
// The message names the pointer alone ("Assertion failed: State").
#define ZVM_CHECK_NULL(Pointer)                                                              \
  do {                                                                                       \
    if ((Pointer) == nullptr) return ZVM_ERROR_CREATE(ZVM_ERROR_NULL, "Assertion failed: %s", #Pointer); \
  } while (0)

// A failed call wraps the callee's error in an object of its own and returns it.
#define ZVM_CALL(Call)                                                \
  do {                                                                \
    Zvm_Error ZvmCallResult_ = (Call);                                \
    if (ZvmCallResult_ < 0) return ZVM_ERROR_CREATE(ZvmCallResult_, "%s", #Call); \
  } while (0)

// As ZVM_CALL, keeping a non-negative result in Variable.
#define ZVM_CALL_RESULT(Variable, Call)                             \
  do {                                                              \
    (Variable) = (Call);                                            \
    if ((Variable) < 0) return ZVM_ERROR_CREATE((Variable), "%s", #Call); \
  } while (0)

// A check that a consistent configuration never fails.
#define ZVM_FATAL_UNLESS(Condition) \
  do {                              \
    if (!(Condition)) Zvm_Error_Fatal(); \
  } while (0)
