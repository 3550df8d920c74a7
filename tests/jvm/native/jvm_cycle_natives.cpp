// Test natives of the main-cycle JVM test and the idle benchmark
// (libzvmjvmcycle.so): the production binding and controller, with the main
// cycle's steps counted on their way (ld --wrap): the passes and the
// processor time they took, the bus task (once per pass), and the bus's
// 20-ms and one-second ticks (once per pass with that flag).
//
// With ZVM_CYCLE_REPORT set in the environment the library prints the
// passes and their mean processor time when the process ends.
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bus/bus.h"

namespace {

std::atomic<int64_t> Passes{0};
std::atomic<int64_t> PassNanoseconds{0};
std::atomic<int64_t> BusTasks{0};
std::atomic<int64_t> TwentyMsWork{0};
std::atomic<int64_t> SecondWork{0};

int64_t ThreadCpuNanoseconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return static_cast<int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

struct ExitReport {
  ~ExitReport() {
    if (std::getenv("ZVM_CYCLE_REPORT") == nullptr) return;
    int64_t Count = Passes.load();
    double Mean = Count > 0 ? static_cast<double>(PassNanoseconds.load()) / static_cast<double>(Count) / 1000 : 0;
    std::fprintf(stderr, "main-cycle passes: %lld, mean processor time per pass: %.2f us\n",
                 static_cast<long long>(Count), Mean);
  }
};
ExitReport Report;

}  // namespace

int32_t RealMainCycle(uint32_t*) asm("__real__Z20Controller_MainCyclePj");
int32_t CountMainCycle(uint32_t*) asm("__wrap__Z20Controller_MainCyclePj");

int32_t CountMainCycle(uint32_t* WakeUpUs) {
  int64_t Begin = ThreadCpuNanoseconds();
  int32_t Result = RealMainCycle(WakeUpUs);
  PassNanoseconds.fetch_add(ThreadCpuNanoseconds() - Begin);
  Passes.fetch_add(1);
  return Result;
}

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

// {passes, bus tasks, passes with 20-ms work, passes with one-second work}.
extern "C" JNIEXPORT jlongArray JNICALL Java_de_zorvo_zorvovm_jvmtest_CycleTest_nativeCycleCounts(JNIEnv* Env,
                                                                                                   jclass) {
  jlong Counts[4] = {Passes.load(), BusTasks.load(), TwentyMsWork.load(), SecondWork.load()};
  jlongArray Result = Env->NewLongArray(4);
  if (Result != nullptr) Env->SetLongArrayRegion(Result, 0, 4, Counts);
  return Result;
}
