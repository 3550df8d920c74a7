// The port: what the kernel (and the utilities above it) need from the
// platform that hosts them. The platform installs its functions at start-up
// (Zvm_Port_Install); until then a port that does nothing stands in, so the
// kernel's pure logic can run on its own.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kernel/error.h"

// The idle without a time limit: it ends only with an interrupt call.
constexpr uint32_t ZVM_PORT_IDLE_NO_LIMIT = 0xFFFFFFFFu;

struct Zvm_Port {
  // Masks the host's interrupt calls, with a nesting count.
  void (*DisableInterrupts)();
  // Unmasks them on the outermost enable.
  void (*EnableInterrupts)();
  // The precision timer in host ticks, and the ticks of a time in microseconds.
  uint32_t (*GetPrecisionTimer)();
  int64_t (*GetPrecisionInterval)(uint32_t Microseconds);
  // The host's tick counter of the buttons and pulse inputs (20 ms a tick).
  uint32_t (*GetTicksTimer)();
  // Thread switches to the kernel's new current thread: its first run, or a
  // resume; the start of the scheduler; idling until an interrupt or Ticks
  // (ZVM_PORT_IDLE_NO_LIMIT: until an interrupt).
  void (*StartThread)();
  void (*ResumeThread)();
  void (*StartScheduler)();
  void (*EnterIdleMode)(uint32_t Ticks);
  // Prints the fatal report and ends the process. (A pointer cannot carry
  // [[noreturn]]: Zvm_Port_Fatal stops the process should a port return.)
  void (*ReportFatal)(int32_t Code, const char* Message, const char* File, int32_t Line, const char* Format,
                      va_list Args);
  // Output of the error printout (the trace channel).
  Zvm_Error (*TraceSink)(const char* Text, int32_t Length, void* Context);
  // A configuration blob of the host by id and index.
  Zvm_Error (*GetConfiguration)(uint32_t Id, uint32_t Index, uint8_t* Buffer, int32_t Size, int32_t* Length);
};

// Installs the platform's port; null brings back the port that does nothing.
void Zvm_Port_Install(const Zvm_Port* Port);
const Zvm_Port& Zvm_Port_Get();

inline void Zvm_Port_DisableInterrupts() { Zvm_Port_Get().DisableInterrupts(); }
inline void Zvm_Port_EnableInterrupts() { Zvm_Port_Get().EnableInterrupts(); }
inline uint32_t Zvm_Port_GetPrecisionTimer() { return Zvm_Port_Get().GetPrecisionTimer(); }
inline int64_t Zvm_Port_GetPrecisionInterval(uint32_t Microseconds) {
  return Zvm_Port_Get().GetPrecisionInterval(Microseconds);
}
inline uint32_t Zvm_Port_GetTicksTimer() { return Zvm_Port_Get().GetTicksTimer(); }
inline void Zvm_Port_StartThread() { Zvm_Port_Get().StartThread(); }
inline void Zvm_Port_ResumeThread() { Zvm_Port_Get().ResumeThread(); }
inline void Zvm_Port_StartScheduler() { Zvm_Port_Get().StartScheduler(); }
inline void Zvm_Port_EnterIdleMode(uint32_t Ticks) { Zvm_Port_Get().EnterIdleMode(Ticks); }
inline Zvm_Error Zvm_Port_TraceSink(const char* Text, int32_t Length, void* Context) {
  return Zvm_Port_Get().TraceSink(Text, Length, Context);
}
inline Zvm_Error Zvm_Port_GetConfiguration(uint32_t Id, uint32_t Index, uint8_t* Buffer, int32_t Size,
                                           int32_t* Length) {
  return Zvm_Port_Get().GetConfiguration(Id, Index, Buffer, Size, Length);
}
// The fatal stop with the kernel's overflow code, as the platform's.
[[noreturn]] void Zvm_Port_Fatal(const char* File, int32_t Line, const char* Format, ...)
    __attribute__((format(printf, 3, 4)));
