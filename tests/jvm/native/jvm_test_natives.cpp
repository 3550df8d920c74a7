// Test natives of the JVM tests' library (libzvmjvmtest.so): the same JNI
// binding and controller as libzorvovm.so, plus kernel threads that switch
// far more often than the controller's own, and a way to the fatal stop.
#include <jni.h>

#include <atomic>
#include <cstdint>

#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/jni/jni_kernel.h"
#include "platform/platform.h"

namespace {

constexpr int PlayerCount = 3;
constexpr uint32_t StackSize = 1024;
// The finisher's entry returns this many times before it stays.
constexpr int64_t FinisherStarts = 5;

struct TestThread {
  Zvm_Thread Thread;
  uint8_t Stack[StackSize];
  Zvm_Event Wake;
};

TestThread Players[PlayerCount];
TestThread Sleeper;
TestThread Finisher;

std::atomic<int32_t> Inside{0};
std::atomic<int64_t> Overlaps{0};
std::atomic<int64_t> Rounds{0};
std::atomic<int64_t> SleeperWakeUps{0};
std::atomic<int64_t> FinisherRuns{0};
int64_t TargetRounds = 0;

// Counts the kernel threads inside at once; a host call inside keeps the
// window open long enough for an overlapping thread to show.
void Occupy() {
  if (Inside.fetch_add(1) != 0) Overlaps.fetch_add(1);
  Platform_GetPrecisionTimer();
  Inside.fetch_sub(1);
}

int PlayerIndex() {
  Zvm_Thread* Current = Zvm_Threading_GetCurrentThread();
  for (int i = 0; i < PlayerCount; ++i) {
    if (&Players[i].Thread == Current) return i;
  }
  return 0;
}

// The players pass one event round the circle until the target is reached.
void PlayerEntry() {
  int Index = PlayerIndex();
  TestThread& Self = Players[Index];
  for (;;) {
    Zvm_Threading_WaitForEvent(&Self.Wake, ZVM_NO_TIMEOUT);
    if (!Zvm_Event_IsSet(&Self.Wake)) continue;
    Zvm_Event_Clear(&Self.Wake);
    Occupy();
    if (Rounds.fetch_add(1) + 1 < TargetRounds) Zvm_Event_Set(&Players[(Index + 1) % PlayerCount].Wake);
  }
}

void SleeperEntry() {
  for (;;) {
    Occupy();
    SleeperWakeUps.fetch_add(1);
    Zvm_Threading_Sleep(1000);
  }
}

// Returns from its entry a few times (the kernel starts it again each time
// on a new host thread), then stays for good.
void FinisherEntry() {
  Occupy();
  if (FinisherRuns.fetch_add(1) + 1 < FinisherStarts) return;
  for (;;) Zvm_Threading_WaitForEvent(&Finisher.Wake, ZVM_NO_TIMEOUT);
}

void Create(TestThread& Test, Zvm_ThreadEntry Entry) {
  Zvm_Event_Init(&Test.Wake);
  Zvm_Threading_CreateThread(&Test.Thread, Entry, 0, Test.Stack, StackSize);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeRunSwitchTest(JNIEnv* Env, jobject Self,
                                                                                         jint TargetRoundCount) {
  Zvm_Error Result = Zvm_JniKernel_Bind(Env, Self);
  if (Result < 0) return Result;
  Result = Platform_Initialize(1);
  if (Result < 0) return Result;
  TargetRounds = TargetRoundCount;
  for (TestThread& Player : Players) Create(Player, PlayerEntry);
  Create(Sleeper, SleeperEntry);
  Create(Finisher, FinisherEntry);
  Zvm_Event_Set(&Players[0].Wake);
  return Platform_RunTimerLoop();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeRounds(JNIEnv*, jclass) {
  return Rounds.load();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeOverlaps(JNIEnv*, jclass) {
  return Overlaps.load();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeSleeperWakeUps(JNIEnv*, jclass) {
  return SleeperWakeUps.load();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeFinisherRuns(JNIEnv*, jclass) {
  return FinisherRuns.load();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeFinisherBlock(JNIEnv*, jclass) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(&Finisher.Thread));
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativeBind(JNIEnv* Env, jobject Self) {
  return Zvm_JniKernel_Bind(Env, Self);
}

// Prints Length characters ('0' to '9' over and over) in one print.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativePrint(JNIEnv*, jclass, jint Length) {
  static char Text[20000];
  if (Length < 0 || Length >= static_cast<jint>(sizeof Text)) return;
  for (jint i = 0; i < Length; ++i) Text[i] = static_cast<char>('0' + i % 10);
  Text[Length] = 0;
  Zvm_JniKernel_PrintF("%s", Text);
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativeMaskNested(JNIEnv*, jclass) {
  Platform_DisableInterrupts();
  Platform_DisableInterrupts();
  Platform_EnableInterrupts();
  Platform_EnableInterrupts();
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativeIdleWithoutLimit(JNIEnv*, jclass) {
  Platform_EnterIdleMode(ZVM_NO_TIMEOUT);
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativeInterval(JNIEnv*, jclass,
                                                                                     jint Microseconds) {
  return Platform_GetPrecisionInterval(static_cast<uint32_t>(Microseconds));
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_FatalChild_nativeRequestReset(JNIEnv*, jclass) {
  Platform_Reset();
}

}  // extern "C"
