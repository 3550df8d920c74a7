#include "jni/jni_kernel.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "kernel/threading.h"
#include "platform/platform.h"

namespace {

constexpr int32_t PrintBufferSize = 10000;
constexpr jint PrintFrameSize = 16;

struct KernelBinding {
  JavaVM* Vm;
  jint Version;
  jobject Host;
  jclass HostClass;
  jmethodID GetPrecisionTimer;
  jmethodID GetPrecisionInterval;
  jmethodID GetTicksTimer;
  jmethodID SetInterruptsEnabled;
  jmethodID Print;
  jmethodID GetThreading;
  // Optional: a host without it has its host calls taken from any thread.
  jmethodID IsInInterruptCall;
  jobject Threading;
  jclass ThreadingClass;
  jmethodID StartThreadInternal;
  jmethodID ResumeThreadInternal;
  jmethodID EnterIdleModeInternal;
  jclass OutOfMemoryError;
  // Host precision time minus the monotonic clock, in microseconds: the
  // kernel reads the clock itself and still counts from the host's origin.
  int64_t ClockOffsetUs;
};

// Written once by the binding, before any kernel thread or host timer exists.
KernelBinding Binding;

// The host object of the running kernel thread. Only the running kernel
// thread writes it; the host may read it from any thread.
std::atomic<jobject> Running{nullptr};

// The control block this host thread runs; null on host threads that are not
// kernel threads (the thread inside nativeRun, the host's timer threads).
thread_local Zvm_Thread* OwnThread = nullptr;
// Set once this thread's entry function returned: its hand-overs no longer
// block it, so that its host thread can end.
thread_local bool EntryReturned = false;

bool IsKernelThread() { return OwnThread != nullptr && !EntryReturned; }

// Set while this kernel thread idles: it has left the kernel (see
// Platform_EnterIdleMode), and what it calls meanwhile (a held wait's
// condition) is a host call like any other.
thread_local bool Idling = false;

// The environment of this host thread, once asked for. A thread's JNIEnv
// stays the same as long as the thread is attached, and a host thread that
// calls into the library is attached for its whole life.
thread_local JNIEnv* OwnEnv = nullptr;
thread_local const JavaVM* OwnEnvVm = nullptr;

// The monotonic clock that the host's System.nanoTime reads, in microseconds.
int64_t MonotonicMicroseconds() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<int64_t>(Now.tv_sec) * 1000000 + Now.tv_nsec / 1000;
}

// Time methods of the host object; Fallback when the call is impossible or
// raised an exception.
jlong CallHostLong(jmethodID Method, jlong Fallback, jlong Argument = 0) {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env == nullptr || Binding.Host == nullptr || Method == nullptr) return Fallback;
  jlong Value = Env->CallLongMethod(Binding.Host, Method, Argument);
  return Platform_CheckJniException(Env) < 0 ? Fallback : Value;
}

void PrintText(const char* Text) {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env == nullptr || Binding.Host == nullptr || Binding.Print == nullptr) return;
  if (Env->PushLocalFrame(PrintFrameSize) != 0) {
    Zvm_JniKernel_ThrowOutOfMemory(Env, "Zvm_JniKernel_PrintF");
    Platform_CheckJniException(Env);
    return;
  }
  jstring String = Env->NewStringUTF(Text);
  if (String != nullptr) Env->CallVoidMethod(Binding.Host, Binding.Print, jint{0}, jint{0}, String);
  Platform_CheckJniException(Env);
  Env->PopLocalFrame(nullptr);
}

// One call of a Threading method that hands the processor over: the first
// argument is the running thread's host object, or null when the caller is
// not a kernel thread that goes on (the host then does not block it).
void HandOver(jmethodID Method, jvalue Target, bool MustSwitch) {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env == nullptr || Binding.Threading == nullptr || Method == nullptr) {
    Platform_Fatal(ZVM_SOURCE_PATH, __LINE__, "No host to switch threads");
  }
  bool Kernel = IsKernelThread();
  jvalue Arguments[2];
  Arguments[0].l = Kernel ? Running.load() : nullptr;
  Arguments[1] = Target;
  Env->CallVoidMethodA(Binding.Threading, Method, Arguments);
  if (Platform_CheckJniException(Env) < 0 && MustSwitch) {
    // The kernel already made another thread current; running on would run
    // two threads at once.
    Platform_Fatal(ZVM_SOURCE_PATH, __LINE__, "Host thread switch failed");
  }
  // The thread inside nativeRun leaves Running alone: the started thread sets
  // it, and may already run.
  if (Kernel) Running.store(static_cast<jobject>(Zvm_Threading_GetCurrentThread()->HostThread));
}

// The control block at Address if it is one of the kernel's threads.
Zvm_Thread* FindThread(jlong Address) {
  Zvm_Thread* First = Zvm_Threading_GetCurrentThread();
  if (First == nullptr || Address == 0) return nullptr;
  Zvm_Thread* Thread = First;
  do {
    if (reinterpret_cast<intptr_t>(Thread) == static_cast<intptr_t>(Address)) return Thread;
    Thread = Thread->Next;
  } while (Thread != nullptr && Thread != First);
  return nullptr;
}

jobject LocalRef(JNIEnv* Env, void* Object) {
  return Object != nullptr ? Env->NewLocalRef(static_cast<jobject>(Object)) : nullptr;
}

}  // namespace

Zvm_Error Platform_CheckJniException(JNIEnv* Env) {
  if (Env == nullptr || !Env->ExceptionCheck()) return 0;
  Env->ExceptionDescribe();
  Env->ExceptionClear();
  return ZVM_ERROR_HOST_EXCEPTION;
}

Zvm_Error Zvm_JniKernel_GetMethods(JNIEnv* Env, jclass Class, const Zvm_JniMethod* Methods, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    *Methods[i].Id = Env->GetMethodID(Class, Methods[i].Name, Methods[i].Signature);
    // A method the host lacks shows as the lookup's exception.
    if (Platform_CheckJniException(Env) < 0) return ZVM_ERROR_HOST_MISSING;
  }
  return 0;
}

Zvm_Error Zvm_JniKernel_Bind(JNIEnv* Env, jobject HostObject) {
  if (Env == nullptr || HostObject == nullptr) return ZVM_ERROR_NULL;
  KernelBinding B{};
  if (Env->GetJavaVM(&B.Vm) != JNI_OK) return ZVM_ERROR_NULL;
  B.Version = Env->GetVersion();
  jclass HostClass = Env->GetObjectClass(HostObject);
  const Zvm_JniMethod HostMethods[] = {
      {&B.GetPrecisionTimer, "getPrecisionTimer", "()J"},
      {&B.GetPrecisionInterval, "getPrecisionInterval", "(J)J"},
      {&B.GetTicksTimer, "getTicksTimer", "()J"},
      {&B.SetInterruptsEnabled, "setInterruptsEnabled", "(Z)V"},
      {&B.Print, "print", "(IILjava/lang/String;)V"},
      {&B.GetThreading, "getThreading", "()Lde/zorvo/zorvovm/platform/Threading;"},
  };
  Zvm_Error Result = Zvm_JniKernel_GetMethods(Env, HostClass, HostMethods, 6);
  if (Result >= 0) {
    B.IsInInterruptCall = Env->GetMethodID(HostClass, "isInInterruptCall", "()Z");
    if (Env->ExceptionCheck()) Env->ExceptionClear();
  }
  jobject Threading = nullptr;
  jclass ThreadingClass = nullptr;
  jclass OutOfMemoryError = nullptr;
  if (Result >= 0) {
    Threading = Env->CallObjectMethod(HostObject, B.GetThreading);
    Result = Platform_CheckJniException(Env);
    if (Result >= 0 && Threading == nullptr) Result = ZVM_ERROR_NULL;
  }
  if (Result >= 0) {
    ThreadingClass = Env->GetObjectClass(Threading);
    const Zvm_JniMethod ThreadingMethods[] = {
        {&B.StartThreadInternal, "startThreadInternal", "(Lde/zorvo/zorvovm/platform/Threading$ZvmThread;J)V"},
        {&B.ResumeThreadInternal, "resumeThreadInternal",
         "(Lde/zorvo/zorvovm/platform/Threading$ZvmThread;Lde/zorvo/zorvovm/platform/Threading$ZvmThread;)V"},
        {&B.EnterIdleModeInternal, "enterIdleModeInternal", "(Lde/zorvo/zorvovm/platform/Threading$ZvmThread;J)V"},
    };
    Result = Zvm_JniKernel_GetMethods(Env, ThreadingClass, ThreadingMethods, 3);
  }
  if (Result >= 0) {
    OutOfMemoryError = Env->FindClass("java/lang/OutOfMemoryError");
    Result = Platform_CheckJniException(Env);
  }
  if (Result >= 0) {
    // Everything kept beyond this call must be a global reference.
    B.Host = Env->NewGlobalRef(HostObject);
    B.HostClass = static_cast<jclass>(Env->NewGlobalRef(HostClass));
    B.Threading = Env->NewGlobalRef(Threading);
    B.ThreadingClass = static_cast<jclass>(Env->NewGlobalRef(ThreadingClass));
    B.OutOfMemoryError = static_cast<jclass>(Env->NewGlobalRef(OutOfMemoryError));
    if (B.Host == nullptr || B.HostClass == nullptr || B.Threading == nullptr || B.ThreadingClass == nullptr ||
        B.OutOfMemoryError == nullptr) {
      Platform_CheckJniException(Env);
      for (jobject Global : {B.Host, static_cast<jobject>(B.HostClass), B.Threading,
                             static_cast<jobject>(B.ThreadingClass), static_cast<jobject>(B.OutOfMemoryError)}) {
        if (Global != nullptr) Env->DeleteGlobalRef(Global);
      }
      Result = ZVM_ERROR_HOST_REFUSED;
    }
  }
  for (jobject Local : {static_cast<jobject>(HostClass), Threading, static_cast<jobject>(ThreadingClass),
                        static_cast<jobject>(OutOfMemoryError)}) {
    if (Local != nullptr) Env->DeleteLocalRef(Local);
  }
  if (Result < 0) return Result;
  // The host's precision timer, read here only, gives the offset of its
  // origin: against the middle of the clock readings around the call, from
  // the narrowest of a few tries.
  int64_t Narrowest = INT64_MAX;
  for (int Try = 0; Try < 3; ++Try) {
    int64_t Before = MonotonicMicroseconds();
    jlong HostTime = Env->CallLongMethod(B.Host, B.GetPrecisionTimer);
    int64_t After = MonotonicMicroseconds();
    if (Platform_CheckJniException(Env) < 0) break;
    if (After - Before < Narrowest) {
      Narrowest = After - Before;
      B.ClockOffsetUs = static_cast<int64_t>(HostTime) - (Before + After) / 2;
    }
  }
  Binding = B;
  Running.store(nullptr);
  return 0;
}

JNIEnv* Zvm_JniKernel_GetEnv() {
  if (Binding.Vm == nullptr) return nullptr;
  if (OwnEnv != nullptr && OwnEnvVm == Binding.Vm) return OwnEnv;
  void* Env = nullptr;
  if (Binding.Vm->GetEnv(&Env, Binding.Version) != JNI_OK) return nullptr;
  OwnEnv = static_cast<JNIEnv*>(Env);
  OwnEnvVm = Binding.Vm;
  return OwnEnv;
}

jobject Zvm_JniKernel_GetPlatformObject() { return Binding.Host; }

int64_t Zvm_JniKernel_GetPrecisionTimer() {
  // The host's ticks are microseconds of System.nanoTime's clock: read here,
  // without a call into the host.
  return MonotonicMicroseconds() + Binding.ClockOffsetUs;
}

int64_t Zvm_JniKernel_GetHostPrecisionTimer() { return CallHostLong(Binding.GetPrecisionTimer, 0); }

int64_t Zvm_JniKernel_GetPrecisionInterval(int64_t Microseconds) {
  // Precision ticks are microseconds on this host, so the time itself is the
  // best answer when the host cannot give one.
  return CallHostLong(Binding.GetPrecisionInterval, Microseconds, Microseconds);
}

int64_t Zvm_JniKernel_GetTicksTimer() { return CallHostLong(Binding.GetTicksTimer, 0); }

void Zvm_JniKernel_SetInterruptsEnabled(bool Enabled) {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env == nullptr || Binding.Host == nullptr || Binding.SetInterruptsEnabled == nullptr) return;
  Env->CallVoidMethod(Binding.Host, Binding.SetInterruptsEnabled, static_cast<jboolean>(Enabled ? JNI_TRUE : JNI_FALSE));
  Platform_CheckJniException(Env);
}

void Zvm_JniKernel_PrintF(const char* Format, ...) {
  char Buffer[PrintBufferSize];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Buffer, sizeof Buffer, Format, Args);
  va_end(Args);
  PrintText(Buffer);
}

void Zvm_JniKernel_ThrowOutOfMemory(JNIEnv* Env, const char* Message) {
  if (Env == nullptr) return;
  if (Env->ExceptionCheck()) Env->ExceptionClear();
  if (Binding.OutOfMemoryError != nullptr) Env->ThrowNew(Binding.OutOfMemoryError, Message);
}

bool Zvm_JniKernel_HoldsKernel() { return IsKernelThread() && !Idling; }

bool Zvm_JniKernel_InInterruptCall() {
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env == nullptr || Binding.Host == nullptr || Binding.IsInInterruptCall == nullptr) return false;
  jboolean Inside = Env->CallBooleanMethod(Binding.Host, Binding.IsInInterruptCall);
  return Platform_CheckJniException(Env) == 0 && Inside == JNI_TRUE;
}

void Zvm_JniKernel_StartThread() {
  jvalue Block;
  Block.j = static_cast<jlong>(reinterpret_cast<intptr_t>(Zvm_Threading_GetCurrentThread()));
  HandOver(Binding.StartThreadInternal, Block, true);
}

void Zvm_JniKernel_ResumeThread() {
  jvalue Target;
  Target.l = static_cast<jobject>(Zvm_Threading_GetCurrentThread()->HostThread);
  HandOver(Binding.ResumeThreadInternal, Target, true);
}

void Zvm_JniKernel_EnterIdleMode(int64_t Ticks) {
  jvalue Limit;
  Limit.j = Ticks;
  Idling = true;
  HandOver(Binding.EnterIdleModeInternal, Limit, false);
  Idling = false;
}

extern "C" {

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_platform_Threading_00024ZvmThread_nativeStartThread(JNIEnv* Env,
                                                                                               jobject Self,
                                                                                               jlong Block) {
  // Only the thread the kernel is starting may run: any other block would
  // run a second kernel thread beside the current one.
  Zvm_Thread* Thread = Zvm_Threading_GetCurrentThread();
  if (Thread == nullptr || reinterpret_cast<intptr_t>(Thread) != static_cast<intptr_t>(Block) ||
      OwnThread != nullptr) {
    return;
  }
  jobject Object = Env->NewGlobalRef(Self);
  if (Object == nullptr) {
    Platform_CheckJniException(Env);
    Platform_Fatal(ZVM_SOURCE_PATH, __LINE__, "No reference for the host thread");
  }
  // A thread started again after its entry returned gets a new host object.
  auto Previous = static_cast<jobject>(Thread->HostThread);
  Thread->HostThread = Object;
  Running.store(Object);
  if (Previous != nullptr) Env->DeleteGlobalRef(Previous);
  OwnThread = Thread;
  EntryReturned = false;
  Thread->Entry();
  EntryReturned = true;
  Zvm_Threading_EndThread();
}

JNIEXPORT jobject JNICALL Java_de_zorvo_zorvovm_platform_Threading_00024ZvmThread_nativeGetJniObject(JNIEnv* Env,
                                                                                                  jclass,
                                                                                                  jlong Block) {
  Zvm_Thread* Thread = FindThread(Block);
  return Thread != nullptr ? LocalRef(Env, Thread->HostThread) : nullptr;
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_platform_Threading_nativeGetCurrentThread(JNIEnv*, jclass) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(Zvm_Threading_GetCurrentThread()));
}

JNIEXPORT jobject JNICALL Java_de_zorvo_zorvovm_platform_Threading_nativeGetJniCurrentThreadObject(JNIEnv* Env,
                                                                                                 jclass) {
  return LocalRef(Env, Running.load());
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_platform_Threading_nativeGetEnv(JNIEnv* Env, jclass) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(Env));
}

}  // extern "C"
