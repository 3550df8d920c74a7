// The JNI binding of the kernel: the host's JavaVM, the host object on which
// the run was started, its Threading object, and the host calls of the
// kernel (time, interrupt mask, print, thread switches, idle). This folder is
// the only code that includes jni.h.
#pragma once

#include <jni.h>

#include <cstdint>

#include "kernel/error.h"

// Keeps the JavaVM, the JNI version, the host object and its Threading
// object (global references) and looks up the host methods. -1024 when the
// host lacks a method (the exception is described and cleared), -1023 when
// there is no host object or Threading object.
Zvm_Error Zvm_JniKernel_Bind(JNIEnv* Env, jobject HostObject);

// The JNIEnv of the calling host thread; null before the binding or on a
// thread the JavaVM does not know. Asked of the JavaVM once per thread.
JNIEnv* Zvm_JniKernel_GetEnv();
// The host object (a global reference); null before the binding.
jobject Zvm_JniKernel_GetPlatformObject();

// The precision timer in microseconds: the host's clock (System.nanoTime's)
// read in the library, from the host's origin taken at the binding.
int64_t Zvm_JniKernel_GetPrecisionTimer();
// The same through a call of the host's getPrecisionTimer.
int64_t Zvm_JniKernel_GetHostPrecisionTimer();
int64_t Zvm_JniKernel_GetPrecisionInterval(int64_t Microseconds);
int64_t Zvm_JniKernel_GetTicksTimer();
void Zvm_JniKernel_SetInterruptsEnabled(bool Enabled);

// Formats into a 10,000-byte buffer (cut at 9,999 characters) and hands the
// text to the host's print.
void Zvm_JniKernel_PrintF(const char* Format, ...) __attribute__((format(printf, 1, 2)));
// Raises java.lang.OutOfMemoryError with Message in the host, in place of
// any exception already pending.
void Zvm_JniKernel_ThrowOutOfMemory(JNIEnv* Env, const char* Message);

// Thread switches to the kernel's current thread and idling; see
// docs/architecture.md, "The host seam", for the protocol.
void Zvm_JniKernel_StartThread();
void Zvm_JniKernel_ResumeThread();
void Zvm_JniKernel_EnterIdleMode(int64_t Ticks);
// True on the host thread of the running kernel thread outside its idle: it
// has the kernel, so its host calls must not wait for the kernel. An idling
// kernel thread has left the kernel; its host calls wait like any other.
bool Zvm_JniKernel_HoldsKernel();
// True on a host thread inside one of the host's interrupt calls (a tick, a
// received byte), where the host says so: a host call there would wait for a
// kernel that may wait for the interrupt call to end.
bool Zvm_JniKernel_InInterruptCall();

// When the host has a pending exception: describe it on the host's console,
// clear it (kernel threads never return to Java, so nobody else would) and
// return -1024; else 0.
Zvm_Error Platform_CheckJniException(JNIEnv* Env);

// One method to look up: where to store its id, its name and JNI signature.
struct Zvm_JniMethod {
  jmethodID* Id;
  const char* Name;
  const char* Signature;
};

// Looks up the methods in table order; stops at the first one that raises
// an exception (-1024, described and cleared).
Zvm_Error Zvm_JniKernel_GetMethods(JNIEnv* Env, jclass Class, const Zvm_JniMethod* Methods, int32_t Count);
