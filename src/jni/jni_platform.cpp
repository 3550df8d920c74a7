// The host seam over JNI: the Host_* functions of platform/host.h, the
// platform object's methods, and the exports that start the controller and
// deliver the host's timer interrupts.
#include "jni/jni_platform.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "app/controller.h"
#include "platform/config_blobs.h"
#include "platform/host.h"
#include "jni/jni_kernel.h"
#include "platform/platform.h"

namespace {

struct PlatformMethods {
  jmethodID AddPlatformComponent;
  jmethodID ProcessTimers;
  jmethodID ReportFatalError;
};

PlatformMethods Methods;
std::atomic<bool> RunStarted{false};

void CallPlatformMethod(jmethodID Method) {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  jobject Host = Zvm_JniKernel_GetPlatformObject();
  if (Env == nullptr || Host == nullptr || Method == nullptr) return;
  Env->CallVoidMethod(Host, Method);
  Platform_CheckJniException(Env);
}

}  // namespace

jmethodID Platform_GetAddPlatformComponentMethod() { return Methods.AddPlatformComponent; }

int64_t Host_GetPrecisionTimer() { return Zvm_JniKernel_GetPrecisionTimer(); }

int64_t Host_GetPrecisionInterval(int64_t Microseconds) { return Zvm_JniKernel_GetPrecisionInterval(Microseconds); }

int64_t Host_GetTicksTimer() { return Zvm_JniKernel_GetTicksTimer(); }

void Host_SetInterruptsEnabled(bool Enabled) { Zvm_JniKernel_SetInterruptsEnabled(Enabled); }

void Host_Print(const char* Text) { Zvm_JniKernel_PrintF("%s", Text); }

// Thread is the kernel's current thread, which the binding takes itself.
void Host_StartThread(Zvm_Thread*) { Zvm_JniKernel_StartThread(); }

void Host_ResumeThread(Zvm_Thread*) { Zvm_JniKernel_ResumeThread(); }

void Host_EnterIdleMode(int64_t Ticks) { Zvm_JniKernel_EnterIdleMode(Ticks); }

Zvm_Error Host_BindPlatform() {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  jobject Host = Zvm_JniKernel_GetPlatformObject();
  if (Env == nullptr || Host == nullptr) return ZVM_ERROR_NULL;
  PlatformMethods Found{};
  const Zvm_JniMethod Table[] = {
      {&Found.AddPlatformComponent, "addPlatformComponent", "(Lde/zorvo/zorvovm/platform/PlatformComponent;)V"},
      {&Found.ProcessTimers, "processTimers", "()V"},
      {&Found.ReportFatalError, "reportFatalError", "()V"},
  };
  jclass Class = Env->GetObjectClass(Host);
  Zvm_Error Result = Zvm_JniKernel_GetMethods(Env, Class, Table, 3);
  Env->DeleteLocalRef(Class);
  if (Result >= 0) Methods = Found;
  return Result;
}

Zvm_Error Host_InitializationCompleted() {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  jobject Host = Zvm_JniKernel_GetPlatformObject();
  if (Env == nullptr || Host == nullptr) return ZVM_ERROR_NULL;
  jclass Class = Env->GetObjectClass(Host);
  jmethodID Method = Env->GetMethodID(Class, "initializationCompleted", "()V");
  Env->DeleteLocalRef(Class);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  Env->CallVoidMethod(Host, Method);
  return Platform_CheckJniException(Env);
}

void Host_ProcessTimers() { CallPlatformMethod(Methods.ProcessTimers); }

void Host_ReportFatalError() { CallPlatformMethod(Methods.ReportFatalError); }

void Host_Abort() { std::abort(); }

Zvm_Error Host_RequestRestart() {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  jobject Host = Zvm_JniKernel_GetPlatformObject();
  if (Env == nullptr || Host == nullptr) return ZVM_ERROR_NOT_SUPPORTED;
  // Looked up when asked: a host without the method has no restart, and that
  // is no failure of its start.
  jclass Class = Env->GetObjectClass(Host);
  jmethodID Method = Env->GetMethodID(Class, "requestRestart", "()Z");
  Env->DeleteLocalRef(Class);
  if (Method == nullptr || Env->ExceptionCheck()) {
    Env->ExceptionClear();
    return ZVM_ERROR_NOT_SUPPORTED;
  }
  jboolean Taken = Env->CallBooleanMethod(Host, Method);
  if (Platform_CheckJniException(Env) < 0) return ZVM_ERROR_NOT_SUPPORTED;
  return Taken == JNI_TRUE ? ZVM_OK : ZVM_ERROR_NOT_SUPPORTED;
}

extern "C" {

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeRun(JNIEnv* Env, jobject Self) {
  // One run per process: a second one would create the kernel's threads anew
  // beneath the ones already running.
  if (RunStarted.exchange(true)) return ZVM_ERROR_ALREADY_INITIALIZED;
  Zvm_Error Result = Zvm_JniKernel_Bind(Env, Self);
  if (Result < 0) return Result;
  // The start-up works on the settings: the host's value calls wait for it.
  Platform_EnterKernel();
  Result = Controller_Run();
  // Once the threads run, they hold the kernel until they idle.
  if (Result < 0) Platform_LeaveKernel();
  return Result;
}

// A configuration blob from the host, kept by (id, index) for the controller.
// The bytes are copied out first: the list takes a lock, which must not be
// held inside a critical array access. A null array is refused.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeSetConfiguration(JNIEnv* Env, jobject, jint Id,
                                                                             jint Index, jbyteArray Data) {
  if (Data == nullptr) return;
  jsize Length = Env->GetArrayLength(Data);
  auto Bytes = std::make_unique<uint8_t[]>(Length > 0 ? static_cast<size_t>(Length) : 1);
  Env->GetByteArrayRegion(Data, 0, Length, reinterpret_cast<jbyte*>(Bytes.get()));
  if (Platform_CheckJniException(Env) < 0) return;
  Platform_SetConfiguration(static_cast<uint32_t>(Id), static_cast<uint32_t>(Index), Bytes.get(),
                            static_cast<uint32_t>(Length));
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_platform_Platform_nativeTimer5msInterrupt(JNIEnv*, jclass) {
  Platform_OnTimer5ms();
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_platform_Platform_nativeTimer20msInterrupt(JNIEnv*, jclass) {
  Platform_OnTimer20ms();
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_platform_Platform_nativeTimer1sInterrupt(JNIEnv*, jclass) {
  Platform_OnTimer1s();
}

}  // extern "C"
