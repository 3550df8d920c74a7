// Test natives of the main-cycle JVM test and the idle benchmark
// (libzvmjvmcycle.so): the production binding and controller, with the main
// cycle's steps counted on their way (ld --wrap): the passes and the
// processor time they took, the storage steps that ask for a quick pass, the bus task (once per pass), and the bus's
// 20-ms and one-second ticks (once per pass with that flag), and the calls
// from the library into Java (each host call of the binding, and each JNIEnv
// that the component wrappers fetch for one; prints are not counted).
//
// With ZVM_CYCLE_REPORT=<seconds> in the environment the library prints, when
// the process ends, the passes, their mean processor time and the calls into
// Java, per second of the time from <seconds> after it was loaded on.
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bus/bus.h"
#include "storage/redundant_storage.h"
#include "jni/jni_kernel.h"

namespace {

std::atomic<int64_t> Passes{0};
std::atomic<int64_t> PassNanoseconds{0};
std::atomic<int64_t> BusTasks{0};
std::atomic<int64_t> TwentyMsWork{0};
std::atomic<int64_t> SecondWork{0};
std::atomic<int64_t> JavaCalls{0};
std::atomic<int64_t> StorageSteps{0};

int64_t ClockNanoseconds(clockid_t Clock) {
  timespec Now{};
  clock_gettime(Clock, &Now);
  return static_cast<int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

int64_t ThreadCpuNanoseconds() { return ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID); }

// The counts at the start of the reported time.
struct Mark {
  int64_t Time;
  int64_t Passes;
  int64_t PassNanoseconds;
  int64_t JavaCalls;
};

struct Report {
  const char* Setting = std::getenv("ZVM_CYCLE_REPORT");
  int64_t Loaded = ClockNanoseconds(CLOCK_MONOTONIC);
  int64_t Delay = Setting != nullptr ? static_cast<int64_t>(std::atof(Setting) * 1e9) : 0;
  std::atomic<bool> Marked{false};
  Mark At{};

  // On the pass's thread: takes the mark once the delay is over.
  void Pass() {
    if (Setting == nullptr || Marked.load(std::memory_order_relaxed)) return;
    int64_t Now = ClockNanoseconds(CLOCK_MONOTONIC);
    if (Now - Loaded < Delay) return;
    At = {Now, Passes.load(), PassNanoseconds.load(), JavaCalls.load()};
    Marked.store(true);
  }

  ~Report() {
    if (Setting == nullptr) return;
    Mark From = Marked.load() ? At : Mark{Loaded, 0, 0, 0};
    double Seconds = static_cast<double>(ClockNanoseconds(CLOCK_MONOTONIC) - From.Time) / 1e9;
    int64_t Count = Passes.load() - From.Passes;
    int64_t Nanoseconds = PassNanoseconds.load() - From.PassNanoseconds;
    double Mean = Count > 0 ? static_cast<double>(Nanoseconds) / static_cast<double>(Count) / 1000 : 0;
    double Calls = static_cast<double>(JavaCalls.load() - From.JavaCalls);
    std::fprintf(stderr,
                 "main-cycle passes: %lld in %.1f s (%.1f a second), mean processor time per pass: %.2f us; "
                 "calls into Java: %.0f a second\n",
                 static_cast<long long>(Count), Seconds, static_cast<double>(Count) / Seconds, Mean, Calls / Seconds);
  }
};
Report TheReport;

}  // namespace

int32_t RealMainCycle(uint32_t*) asm("__real__Z20Controller_MainCyclePj");
int32_t CountMainCycle(uint32_t*) asm("__wrap__Z20Controller_MainCyclePj");

int32_t CountMainCycle(uint32_t* WakeUpUs) {
  int64_t Begin = ThreadCpuNanoseconds();
  int32_t Result = RealMainCycle(WakeUpUs);
  PassNanoseconds.fetch_add(ThreadCpuNanoseconds() - Begin);
  Passes.fetch_add(1);
  TheReport.Pass();
  return Result;
}

// The library's ways into Java, counted on their way.
#define ZVM_COUNT_JAVA_CALL(Result, Mangled, Parameters, Arguments)        \
  Result Real_##Mangled Parameters asm("__real_" #Mangled);               \
  Result Wrap_##Mangled Parameters asm("__wrap_" #Mangled);               \
  Result Wrap_##Mangled Parameters {                                       \
    JavaCalls.fetch_add(1, std::memory_order_relaxed);                     \
    return Real_##Mangled Arguments;                                       \
  }
ZVM_COUNT_JAVA_CALL(JNIEnv*, _Z20Zvm_JniKernel_GetEnvv, (), ())
ZVM_COUNT_JAVA_CALL(int64_t, _Z34Zvm_JniKernel_GetPrecisionIntervall, (int64_t Us), (Us))
ZVM_COUNT_JAVA_CALL(int64_t, _Z27Zvm_JniKernel_GetTicksTimerv, (), ())
ZVM_COUNT_JAVA_CALL(void, _Z34Zvm_JniKernel_SetInterruptsEnabledb, (bool Enabled), (Enabled))
ZVM_COUNT_JAVA_CALL(void, _Z25Zvm_JniKernel_StartThreadv, (), ())
ZVM_COUNT_JAVA_CALL(void, _Z26Zvm_JniKernel_ResumeThreadv, (), ())
ZVM_COUNT_JAVA_CALL(void, _Z27Zvm_JniKernel_EnterIdleModel, (int64_t Ticks), (Ticks))
#undef ZVM_COUNT_JAVA_CALL

Zvm_Error RealBusTask(uint32_t*) asm("__real__Z8Bus_TaskPj");
Zvm_Error RealBusTick20ms() asm("__real__Z12Bus_Tick20msv");
Zvm_Error RealBusTickSekunde() asm("__real__Z15Bus_TickSekundev");
Zvm_Error CountBusTask(uint32_t*) asm("__wrap__Z8Bus_TaskPj");
Zvm_Error CountBusTick20ms() asm("__wrap__Z12Bus_Tick20msv");
Zvm_Error CountBusTickSekunde() asm("__wrap__Z15Bus_TickSekundev");

Zvm_Error CountBusTask(uint32_t* WakeUpUs) {
  BusTasks.fetch_add(1);
  return RealBusTask(WakeUpUs);
}

Zvm_Error CountBusTick20ms() {
  TwentyMsWork.fetch_add(1);
  return RealBusTick20ms();
}

Zvm_Error CountBusTickSekunde() {
  SecondWork.fetch_add(1);
  return RealBusTickSekunde();
}

// A storage step that has more to do asks for the next pass within a millisecond.
Zvm_Error RealStorageProcess(RedsState*) asm("__real__Z26RedundantStorage_ProcessSMP9RedsState");
Zvm_Error CountStorageProcess(RedsState*) asm("__wrap__Z26RedundantStorage_ProcessSMP9RedsState");

Zvm_Error CountStorageProcess(RedsState* State) {
  Zvm_Error Result = RealStorageProcess(State);
  if (Result == 1) StorageSteps.fetch_add(1);
  return Result;
}

// {passes, bus tasks, passes with 20-ms work, passes with one-second work,
//  storage steps with more to do}.
extern "C" JNIEXPORT jlongArray JNICALL Java_de_zorvo_zorvovm_jvmtest_CycleTest_nativeCycleCounts(JNIEnv* Env,
                                                                                                   jclass) {
  jlong Counts[5] = {Passes.load(), BusTasks.load(), TwentyMsWork.load(), SecondWork.load(), StorageSteps.load()};
  jlongArray Result = Env->NewLongArray(5);
  if (Result != nullptr) Env->SetLongArrayRegion(Result, 0, 5, Counts);
  return Result;
}
