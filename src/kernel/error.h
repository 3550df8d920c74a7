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
  ZVM_ERROR_STATE = -1012,
  ZVM_ERROR_DATA = -1014,
  ZVM_ERROR_ALREADY_INITIALIZED = -1015,
  ZVM_ERROR_ARGUMENT = -1018,
  ZVM_ERROR_RANGE = -1020,
  ZVM_ERROR_NOT_SUPPORTED = -1021,
  ZVM_ERROR_RESULT = -1022,
  ZVM_ERROR_NULL = -1023,
  ZVM_ERROR_OVERFLOW = -1024,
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
#define ZVM_CHECK_NULL(Pointer) ZVM_CHECK_CODE(ZVM_ERROR_NULL, (Pointer) != nullptr)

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
