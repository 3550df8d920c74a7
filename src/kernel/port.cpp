/*
 * Holds the pointer to the port in use, through which callers reach the platform's functions. It
 * starts at a built-in port, so Zvm_Port_Get has a valid one to return even before an
 * installation.
 */
#include "kernel/port.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void NoInterrupts() {}
uint32_t NoTime() { return 0; }
int64_t SameInterval(uint32_t Microseconds) { return Microseconds; }
void NoSwitch() {}
void NoIdle(uint32_t) {}
[[noreturn]] void AbortReport(int32_t Code, const char* Message, const char* File, int32_t Line, const char* Format,
                              va_list Args) {
  std::fprintf(stderr, "Fatal error %d: %s at %s:%d: ", static_cast<int>(Code), Message ? Message : "",
               File ? File : "", static_cast<int>(Line));
  std::vfprintf(stderr, Format ? Format : "", Args);
  std::fputc('\n', stderr);
  std::abort();
}
Zvm_Error DropTrace(const char*, int32_t, void*) { return 0; }
Zvm_Error NoConfiguration(uint32_t, uint32_t, uint8_t*, int32_t, int32_t* Length) {
  if (Length != nullptr) *Length = 0;
  return ZVM_ERROR_HOST_MISSING;
}

// The entries are positional and must follow the field order of Zvm_Port. Several neighbours share
// a type, so a swapped pair would still compile.
const Zvm_Port IdlePort = {NoInterrupts, NoInterrupts, NoTime,   SameInterval, NoTime,    NoSwitch, NoSwitch,
                           NoSwitch,     NoIdle,       AbortReport, DropTrace,  NoConfiguration};

std::atomic<const Zvm_Port*> Installed{&IdlePort};

}  // namespace

// Only the pointer is kept, so the port must stay alive for as long as it is installed.
void Zvm_Port_Install(const Zvm_Port* Port) { Installed.store(Port != nullptr ? Port : &IdlePort); }

const Zvm_Port& Zvm_Port_Get() { return *Installed.load(std::memory_order_acquire); }

void Zvm_Port_Fatal(const char* File, int32_t Line, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Zvm_Port_Get().ReportFatal(ZVM_ERROR_FATAL_REPORT, "Fatal error occured!", File, Line, Format, Args);
  va_end(Args);
  std::abort();
}
