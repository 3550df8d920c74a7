// The host components over JNI: each component is a Java object of the
// host (de/zorvo/zorvovm/platform/<Class>), created once at start-up and
// registered with the platform object; its operations call the object's
// methods.
//
// Every call checks for a host exception afterwards (described, cleared,
// -1024): kernel threads never return to Java, so an exception left pending
// would break their next call. A component without object or method answers
// -1023 and makes no call. Local references made on kernel threads are
// deleted or bounded by a local frame.
#include <jni.h>

#include <cstring>

#include "kernel/format.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "jni/jni_kernel.h"
#include "jni/jni_platform.h"

namespace {

constexpr jint LocalFrameSize = 16;
constexpr int32_t ValidClock = 6;

struct ComponentBinding {
  jobject Led;
  jmethodID SetLedState;
  jobject Buttons;
  jmethodID GetButtonState;
  // The host's bit mask of the buttons that have anything to report (bit n:
  // button n); a host without it does not start.
  jfieldID ButtonsTouched;
  jobject Display;
  jbyteArray FrameArray;
  jmethodID Invalidate;
  // The frame the host holds: a frame like it is not handed over again (the
  // screens are drawn anew every second), which spares the host a wake-up.
  uint8_t HandedFrame[DISPLAY_FRAME_BUFFER_LIMIT];
  bool FrameHanded;
  jmethodID SetBacklightDuty;
  jobject Input;
  jmethodID GetInputValueForType;
  jobject Output;
  jmethodID SetOutputValueForType;
  jobject Uart;
  jmethodID FlushTxBuffer;
  jobject Rtc;
  jmethodID GetTime;
  jmethodID SetTime;
  jobject Storage;
  jclass StorageFault;  // the host storage's own fault, already reported by it
  jmethodID ReadStorage;
  jmethodID WriteStorage;
  jmethodID SyncStorage;
  jmethodID GetSyncFailures;
  jobject File;
  jmethodID GetState;
  jmethodID Mount;
  jmethodID Unmount;
  jmethodID Open;
  jmethodID Close;
  jmethodID Seek;
  jmethodID Read;
  jmethodID Write;
  jmethodID Sync;
  jmethodID Truncate;
  jmethodID Unlink;
  jmethodID Rename;
  jmethodID MkDir;
  jmethodID OpenDir;
  jmethodID CloseDir;
  jmethodID ReadDir;
  jmethodID MkFs;
  jmethodID GetFree;
  // The card's own failure (File.CardException) and its code.
  jclass CardException;
  jmethodID CardExceptionCode;
  jobject Stage2;
  jmethodID GetMagicNumber;
};

// Written by the start-up on the thread inside nativeRun, before any kernel
// thread runs and before the host's timers start.
ComponentBinding B;

// Fills the constructor's arguments; runs inside the creation's local frame.
using BuildArguments = Zvm_Error (*)(JNIEnv* Env, jvalue* Arguments, const void* Context);

struct IntArrays {
  int32_t Count;
  const int32_t* First;
  const int32_t* Second;
};

jintArray NewIntArray(JNIEnv* Env, int32_t Count, const int32_t* Values) {
  jintArray Array = Env->NewIntArray(Count > 0 ? Count : 0);
  if (Array != nullptr && Count > 0 && Values != nullptr) Env->SetIntArrayRegion(Array, 0, Count, Values);
  return Array;
}

Zvm_Error OneIntArray(JNIEnv* Env, jvalue* Arguments, const void* Context) {
  const auto* Arrays = static_cast<const IntArrays*>(Context);
  Arguments[0].l = NewIntArray(Env, Arrays->Count, Arrays->First);
  return Platform_CheckJniException(Env);
}

Zvm_Error TwoIntArrays(JNIEnv* Env, jvalue* Arguments, const void* Context) {
  const auto* Arrays = static_cast<const IntArrays*>(Context);
  Arguments[0].l = NewIntArray(Env, Arrays->Count, Arrays->First);
  Arguments[1].l = NewIntArray(Env, Arrays->Count, Arrays->Second);
  return Platform_CheckJniException(Env);
}

Zvm_Error PlainIntegers(JNIEnv*, jvalue* Arguments, const void* Context) {
  const auto* Values = static_cast<const int32_t*>(Context);
  Arguments[0].i = Values[0];
  Arguments[1].i = Values[1];
  return 0;
}

Zvm_Error NoArguments(JNIEnv*, jvalue*, const void*) { return 0; }

// The common creation: find the class, look up the methods, build the
// arguments, construct the object and register it with the platform object.
// On any failure the object and the method ids stay null.
Zvm_Error CreateComponent(const char* ClassName, const char* ConstructorSignature, const Zvm_JniMethod* Methods,
                          int32_t MethodCount, BuildArguments Build, const void* Context, jobject* Object) {
  *Object = nullptr;
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  jobject Host = Zvm_JniKernel_GetPlatformObject();
  jmethodID AddComponent = Platform_GetAddPlatformComponentMethod();
  if (Env == nullptr || Host == nullptr || AddComponent == nullptr) return ZVM_ERROR_NULL;
  if (Env->PushLocalFrame(LocalFrameSize) != 0) return Platform_CheckJniException(Env);
  jclass Class = Env->FindClass(ClassName);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result >= 0) Result = Zvm_JniKernel_GetMethods(Env, Class, Methods, MethodCount);
  jvalue Arguments[4] = {};
  if (Result >= 0) Result = Build(Env, Arguments, Context);
  jmethodID Constructor = nullptr;
  if (Result >= 0) {
    Constructor = Env->GetMethodID(Class, "<init>", ConstructorSignature);
    Result = Platform_CheckJniException(Env);
  }
  jobject Local = nullptr;
  if (Result >= 0) {
    Local = Env->NewObjectA(Class, Constructor, Arguments);
    Result = Platform_CheckJniException(Env);
  }
  if (Result >= 0 && Local != nullptr) {
    Env->CallVoidMethod(Host, AddComponent, Local);
    Result = Platform_CheckJniException(Env);
  }
  if (Result >= 0 && Local != nullptr) {
    *Object = Env->NewGlobalRef(Local);
    if (*Object == nullptr) Result = ZVM_ERROR_HOST_REFUSED;
  }
  if (Result < 0) {
    for (int32_t i = 0; i < MethodCount; ++i) *Methods[i].Id = nullptr;
  }
  Env->PopLocalFrame(nullptr);
  return Result;
}

// The environment for a call of Method on Object; null when either is
// missing.
JNIEnv* CallEnv(jobject Object, jmethodID Method) {
  if (Object == nullptr || Method == nullptr) return nullptr;
  return Zvm_JniKernel_GetEnv();
}

// Pushes a local frame; when that fails, the host learns which operation
// gave up (an OutOfMemoryError named after it, described and cleared).
Zvm_Error PushFrame(JNIEnv* Env, const char* Label) {
  if (Env->PushLocalFrame(LocalFrameSize) == 0) return 0;
  Zvm_JniKernel_ThrowOutOfMemory(Env, Label);
  Platform_CheckJniException(Env);
  return ZVM_ERROR_HOST_REFUSED;
}

// The result of a card method that answers a number: a pending exception
// -1024, a negative number is the card's failure code, else the number.
Zvm_Error CardResult(JNIEnv* Env, jint Value, int32_t* Out) {
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  if (Value < 0) return Value;
  if (Out != nullptr) *Out = Value;
  return 0;
}

// A Java string of a UTF-8 path. Decoded here rather than by NewStringUTF,
// which takes only the JVM's own encoding; a malformed byte becomes U+FFFD.
jstring NewPathString(JNIEnv* Env, const char* Path) {
  constexpr int32_t Limit = 1024;
  jchar Chars[Limit];
  int32_t Count = 0;
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Path);
  while (*Bytes != 0 && Count < Limit - 1) {
    uint32_t Code = *Bytes++;
    int Extra = Code >= 0xF0 && Code < 0xF8 ? 3 : Code >= 0xE0 ? 2 : Code >= 0xC0 ? 1 : 0;
    if (Code >= 0x80 && Extra == 0) Code = 0xFFFD;
    if (Extra > 0) Code &= 0x3Fu >> Extra;
    for (; Extra > 0; --Extra) {
      if ((*Bytes & 0xC0) != 0x80) {
        Code = 0xFFFD;
        break;
      }
      Code = Code << 6 | (*Bytes++ & 0x3F);
    }
    if (Code >= 0x10000 && Code <= 0x10FFFF) {
      Code -= 0x10000;
      Chars[Count++] = static_cast<jchar>(0xD800 + (Code >> 10));
      Code = 0xDC00 + (Code & 0x3FF);
    } else if (Code > 0x10FFFF) {
      Code = 0xFFFD;
    }
    Chars[Count++] = static_cast<jchar>(Code);
  }
  return Env->NewString(Chars, Count);
}

// The result of a card method that answers nothing: the card's own failure
// (a missing file, a write-protected card, a card pulled out) is its code and
// is not described, since it is no fault of the host; any other exception is
// described (-1024).
Zvm_Error CardCallResult(JNIEnv* Env) {
  if (B.CardException == nullptr || B.CardExceptionCode == nullptr || !Env->ExceptionCheck()) {
    return Platform_CheckJniException(Env);
  }
  jthrowable Thrown = Env->ExceptionOccurred();
  Env->ExceptionClear();
  if (Env->IsInstanceOf(Thrown, B.CardException) != JNI_TRUE) {
    Env->Throw(Thrown);
    Env->DeleteLocalRef(Thrown);
    return Platform_CheckJniException(Env);
  }
  jint Code = Env->CallIntMethod(Thrown, B.CardExceptionCode);
  Env->DeleteLocalRef(Thrown);
  if (Platform_CheckJniException(Env) < 0 || Code >= 0) return ZVM_ERROR_HOST_EXCEPTION;
  return Code;
}

// A card method that takes a path and answers nothing.
Zvm_Error CallWithPath(jmethodID Method, const char* Path) {
  JNIEnv* Env = CallEnv(B.File, Method);
  if (Env == nullptr || Path == nullptr) return ZVM_ERROR_NULL;
  jstring String = NewPathString(Env, Path);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  Env->CallVoidMethod(B.File, Method, String);
  Env->DeleteLocalRef(String);
  return CardCallResult(Env);
}

// A card method that takes one number and answers nothing.
Zvm_Error CallWithNumber(jmethodID Method, int32_t Number) {
  JNIEnv* Env = CallEnv(B.File, Method);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Env->CallVoidMethod(B.File, Method, static_cast<jint>(Number));
  return CardCallResult(Env);
}

// A card method that takes nothing and answers nothing.
Zvm_Error CallCard(jmethodID Method) {
  JNIEnv* Env = CallEnv(B.File, Method);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Env->CallVoidMethod(B.File, Method);
  return CardCallResult(Env);
}

// The button read of the state machine, on the host's 20 ms interrupt call:
// a button counts as released when the host cannot tell.
int32_t ReadButton(uint16_t Index) {
  JNIEnv* Env = CallEnv(B.Buttons, B.GetButtonState);
  if (Env == nullptr || B.ButtonsTouched == nullptr) return 0;
  // A button nobody touched reads released without a call into the host:
  // the seven polls of every 20 ms tick are most of the calls into it.
  // Buttons beyond the mask's 64 bits are always asked.
  if (Index < 64 && ((static_cast<uint64_t>(Env->GetLongField(B.Buttons, B.ButtonsTouched)) >> Index) & 1u) == 0) {
    return 0;
  }
  jint State = Env->CallIntMethod(B.Buttons, B.GetButtonState, static_cast<jint>(Index));
  return Platform_CheckJniException(Env) < 0 ? 0 : State;
}

}  // namespace

// ---- LED, buttons, display, inputs, outputs

Zvm_Error Led_Initialize(int32_t Count, const int32_t* Parameters) {
  const Zvm_JniMethod Methods[] = {{&B.SetLedState, "setLedState", "(II)V"}};
  IntArrays Arrays{Count, Parameters, nullptr};
  return CreateComponent("de/zorvo/zorvovm/platform/Led", "([I)V", Methods, 1, OneIntArray, &Arrays, &B.Led);
}

Zvm_Error Led_SetLedState(int32_t Led, int32_t Pattern) {
  JNIEnv* Env = CallEnv(B.Led, B.SetLedState);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Env->CallVoidMethod(B.Led, B.SetLedState, static_cast<jint>(Led), static_cast<jint>(Pattern));
  return Platform_CheckJniException(Env);
}

Zvm_Error Buttons_Initialize(int32_t Count, const int32_t* Parameters) {
  const Zvm_JniMethod Methods[] = {{&B.GetButtonState, "getButtonState", "(I)I"}};
  IntArrays Arrays{Count, Parameters, nullptr};
  Zvm_Error Result =
      CreateComponent("de/zorvo/zorvovm/platform/Buttons", "([I)V", Methods, 1, OneIntArray, &Arrays, &B.Buttons);
  B.ButtonsTouched = nullptr;
  if (Result >= 0 && B.Buttons != nullptr) {
    // The mask of touched buttons is the host's (Buttons.touched): without
    // it every poll would call into the host, so such a host is refused at
    // the start (the missing field is described, -1024) rather than run slow.
    JNIEnv* Env = Zvm_JniKernel_GetEnv();
    jclass Class = Env->GetObjectClass(B.Buttons);
    B.ButtonsTouched = Env->GetFieldID(Class, "touched", "J");
    Result = Platform_CheckJniException(Env);
    Env->DeleteLocalRef(Class);
    if (Result < 0) {
      Zvm_JniKernel_PrintF("The host's Buttons class lacks its mask of touched buttons (long touched), which the "
                           "library reads: the controller does not start.\n");
    }
  }
  Zvm_Error SetResult = Buttons_CreateSet(Count, ReadButton, B.Buttons != nullptr);
  return Result < 0 ? Result : SetResult;
}

namespace {

Zvm_Error DisplayArguments(JNIEnv* Env, jvalue* Arguments, const void* Context) {
  const auto* Geometry = static_cast<const int32_t*>(Context);
  jbyteArray Array = Env->NewByteArray(Display_GetFrameBufferSize());
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  // Kept for every invalidate; the frame goes to the host through it.
  B.FrameArray = static_cast<jbyteArray>(Env->NewGlobalRef(Array));
  if (B.FrameArray == nullptr) return ZVM_ERROR_HOST_REFUSED;
  Arguments[0].i = Geometry[0];
  Arguments[1].i = Geometry[1];
  Arguments[2].i = Geometry[2];
  Arguments[3].l = Array;
  return 0;
}

}  // namespace

Zvm_Error Display_Initialize(int32_t Type, int32_t Width, int32_t Height) {
  Zvm_Error Result = Display_PrepareFrameBuffer(Type, Width, Height);
  if (Result < 0) return Result;
  const Zvm_JniMethod Methods[] = {{&B.Invalidate, "invalidate", "()V"},
                                   {&B.SetBacklightDuty, "setBacklightDuty", "(I)V"}};
  const int32_t Geometry[3] = {Type, Width, Height};
  Result = CreateComponent("de/zorvo/zorvovm/platform/Display", "(III[B)V", Methods, 2, DisplayArguments, Geometry,
                           &B.Display);
  if (Result < 0 && B.FrameArray != nullptr) {
    if (JNIEnv* Env = Zvm_JniKernel_GetEnv()) Env->DeleteGlobalRef(B.FrameArray);
    B.FrameArray = nullptr;
  }
  return Result;
}

Zvm_Error Display_Invalidate() {
  JNIEnv* Env = CallEnv(B.Display, B.Invalidate);
  if (Env == nullptr || B.FrameArray == nullptr) return ZVM_ERROR_NULL;
  const int32_t Size = Display_GetFrameBufferSize();
  const uint8_t* Frame = Display_GetFrameBuffer();
  if (B.FrameHanded && std::memcmp(B.HandedFrame, Frame, static_cast<size_t>(Size)) == 0) return 0;
  B.FrameHanded = false;
  Env->SetByteArrayRegion(B.FrameArray, 0, Size, reinterpret_cast<const jbyte*>(Frame));
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  Env->CallVoidMethod(B.Display, B.Invalidate);
  Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  std::memcpy(B.HandedFrame, Frame, static_cast<size_t>(Size));
  B.FrameHanded = true;
  return 0;
}

Zvm_Error Display_SetBacklightDuty(int32_t Duty) {
  JNIEnv* Env = CallEnv(B.Display, B.SetBacklightDuty);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Env->CallVoidMethod(B.Display, B.SetBacklightDuty, static_cast<jint>(Duty));
  return Platform_CheckJniException(Env);
}

Zvm_Error Input_Initialize(int32_t Count, const int32_t* Parameters) {
  const Zvm_JniMethod Methods[] = {{&B.GetInputValueForType, "getInputValueForType", "(II)I"}};
  IntArrays Arrays{Count, Parameters, nullptr};
  return CreateComponent("de/zorvo/zorvovm/platform/Input", "([I)V", Methods, 1, OneIntArray, &Arrays, &B.Input);
}

Zvm_Error Input_GetInputValueForType(int32_t Channel, int32_t Kind, int32_t* Value) {
  JNIEnv* Env = CallEnv(B.Input, B.GetInputValueForType);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  jint Read = Env->CallIntMethod(B.Input, B.GetInputValueForType, static_cast<jint>(Channel), static_cast<jint>(Kind));
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result == 0 && Value != nullptr) *Value = Read;
  return Result;
}

Zvm_Error Output_Initialize(int32_t Count, const int32_t* Parameters) {
  const Zvm_JniMethod Methods[] = {{&B.SetOutputValueForType, "setOutputValueForType", "(III)V"}};
  IntArrays Arrays{Count, Parameters, nullptr};
  return CreateComponent("de/zorvo/zorvovm/platform/Output", "([I)V", Methods, 1, OneIntArray, &Arrays, &B.Output);
}

Zvm_Error Output_SetOutputValueForType(int32_t Channel, int32_t Kind, int32_t Value) {
  JNIEnv* Env = CallEnv(B.Output, B.SetOutputValueForType);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Env->CallVoidMethod(B.Output, B.SetOutputValueForType, static_cast<jint>(Channel), static_cast<jint>(Kind),
                      static_cast<jint>(Value));
  return Platform_CheckJniException(Env);
}

// ---- Serial ports

Zvm_Error Uart_Initialize(int32_t Count, const int32_t* BaudRates, Zvm_RingBuffer* const* TxBuffers) {
  int32_t Free[UART_PORT_LIMIT] = {};
  Zvm_Error Result = Uart_SetTxBuffers(Count, TxBuffers, Free);
  if (Result < 0) return Result;
  const Zvm_JniMethod Methods[] = {{&B.FlushTxBuffer, "flushTxBuffer", "(I[BII)V"}};
  IntArrays Arrays{Count, BaudRates, Free};
  return CreateComponent("de/zorvo/zorvovm/platform/Uart", "([I[I)V", Methods, 1, TwoIntArrays, &Arrays, &B.Uart);
}

Zvm_Error Uart_FlushTxBuffer(int32_t Port, int32_t) {
  JNIEnv* Env = CallEnv(B.Uart, B.FlushTxBuffer);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  if (Port < 0 || Port >= UART_PORT_LIMIT) return ZVM_ERROR_RANGE;
  Zvm_Error Result = PushFrame(Env, "Uart_FlushTxBuffer()");
  if (Result < 0) return Result;
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(Port);
  auto Count = static_cast<jint>(Zvm_RingBuffer_GetUsed(Ring));
  jbyteArray Array = Env->NewByteArray(Count);
  Result = Platform_CheckJniException(Env);
  if (Result == 0 && Count > 0) {
    jbyte* Bytes = Env->GetByteArrayElements(Array, nullptr);
    Result = Bytes != nullptr ? 0 : ZVM_ERROR_HOST_REFUSED;
    if (Bytes != nullptr) {
      Zvm_RingBuffer_Peek(Ring, Bytes, static_cast<uint32_t>(Count));
      Env->ReleaseByteArrayElements(Array, Bytes, 0);
    }
    if (Result < 0) Platform_CheckJniException(Env);
  }
  if (Result == 0) {
    Env->CallVoidMethod(B.Uart, B.FlushTxBuffer, static_cast<jint>(Port), Array, jint{0}, Count);
    Result = Platform_CheckJniException(Env);
  }
  // The bytes leave the ring buffer only once the host took them.
  if (Result == 0) Zvm_RingBuffer_Skip(Ring, static_cast<uint32_t>(Count));
  Env->PopLocalFrame(nullptr);
  return Result;
}

// ---- Clock

Zvm_Error Rtc_Initialize() {
  const Zvm_JniMethod Methods[] = {{&B.GetTime, "getTime", "()I"}, {&B.SetTime, "setTime", "(I)V"}};
  // A missing clock is not an error of the start-up; its calls answer -1023.
  CreateComponent("de/zorvo/zorvovm/platform/Rtc", "()V", Methods, 2, NoArguments, nullptr, &B.Rtc);
  return 0;
}

Zvm_Error Rtc_GetTime(int32_t* Time, int32_t* Status) {
  JNIEnv* Env = CallEnv(B.Rtc, B.GetTime);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  jint Seconds = Env->CallIntMethod(B.Rtc, B.GetTime);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  if (Time != nullptr) *Time = Seconds;
  if (Status != nullptr) *Status = ValidClock;
  return 0;
}

Zvm_Error Rtc_SetTime(int32_t Time) {
  JNIEnv* Env = CallEnv(B.Rtc, B.SetTime);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Env->CallVoidMethod(B.Rtc, B.SetTime, static_cast<jint>(Time));
  return Platform_CheckJniException(Env);
}

// ---- Stage2

// Stage2 is made on its first use, which the edition detection serialises
// with the kernel like every other use of the binding after the start.
Zvm_Error Controller_GetDeviceMagicNumber(uint32_t* Number) {
  if (Number != nullptr) *Number = 0;
  Zvm_Error Result = 0;
  if (B.Stage2 == nullptr) {
    const Zvm_JniMethod Methods[] = {{&B.GetMagicNumber, "Stage2_GetMagicNumber", "()I"}};
    // A missing class raises a host exception there (-1024); it is looked
    // for again at the next call.
    Result = CreateComponent("de/zorvo/zorvovm/platform/Stage2", "()V", Methods, 1, NoArguments, nullptr, &B.Stage2);
    if (Result < 0) return Result;
  }
  JNIEnv* Env = CallEnv(B.Stage2, B.GetMagicNumber);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  jint Value = Env->CallIntMethod(B.Stage2, B.GetMagicNumber);
  Result = Platform_CheckJniException(Env);
  if (Result >= 0 && Number != nullptr) *Number = static_cast<uint32_t>(Value);
  return Result;
}

// ---- Storage areas

Zvm_Error Storage_Initialize(int32_t Count, const int32_t* Parameters) {
  int32_t Sizes[STORAGE_AREA_LIMIT] = {};
  Zvm_Error Result = Storage_ResolveAreaSizes(Count, Parameters, Sizes);
  if (Result < 0) return Result;
  const Zvm_JniMethod Methods[] = {{&B.ReadStorage, "readStorage", "(II[BII)V"},
                                   {&B.WriteStorage, "writeStorage", "(II[BII)V"},
                                   {&B.SyncStorage, "syncStorage", "(I)Z"},
                                   {&B.GetSyncFailures, "getSyncFailures", "(I)I"}};
  IntArrays Arrays{Count, Sizes, nullptr};
  // A missing storage is not an error of the start-up; its calls answer -1023.
  CreateComponent("de/zorvo/zorvovm/platform/Storage", "([I)V", Methods, 4, OneIntArray, &Arrays, &B.Storage);
  B.StorageFault = nullptr;
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env != nullptr) {
    jclass Fault = Env->FindClass("de/zorvo/zorvovm/platform/StorageFault");
    if (Fault != nullptr) {
      B.StorageFault = static_cast<jclass>(Env->NewGlobalRef(Fault));
      Env->DeleteLocalRef(Fault);
    }
    // Without the class every storage exception is described.
    if (Env->ExceptionCheck()) Env->ExceptionClear();
  }
  return 0;
}

namespace {

// The result of a storage call: a fault the host's storage reported itself
// (one line for the user) fails as told; any other exception is described.
Zvm_Error StorageCallResult(JNIEnv* Env) {
  if (B.StorageFault == nullptr || !Env->ExceptionCheck()) return Platform_CheckJniException(Env);
  jthrowable Thrown = Env->ExceptionOccurred();
  Env->ExceptionClear();
  bool Reported = Env->IsInstanceOf(Thrown, B.StorageFault) == JNI_TRUE;
  if (!Reported) Env->Throw(Thrown);
  Env->DeleteLocalRef(Thrown);
  return Reported ? STORAGE_ERROR_TOLD : Platform_CheckJniException(Env);
}

// One storage transfer: Read copies the host's bytes into Buffer, else
// Buffer's bytes go to the host. A host exception or a failed local frame is
// a failure (-1024), never a success.
Zvm_Error StorageTransfer(jmethodID Method, const char* Label, int32_t Area, int32_t Offset, uint8_t* Buffer,
                          int32_t Length, bool Read) {
  JNIEnv* Env = CallEnv(B.Storage, Method);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result = Storage_CheckAccess(Area, Offset, Length);
  if (Result == 0 && Length > 0 && Buffer == nullptr) Result = ZVM_ERROR_NULL;
  if (Result < 0) return Result;
  Result = PushFrame(Env, Label);
  if (Result < 0) return Result;
  jbyteArray Array = Env->NewByteArray(Length);
  Result = Platform_CheckJniException(Env);
  if (Result == 0 && !Read) {
    Env->SetByteArrayRegion(Array, 0, Length, reinterpret_cast<const jbyte*>(Buffer));
    Result = Platform_CheckJniException(Env);
  }
  if (Result == 0) {
    Env->CallVoidMethod(B.Storage, Method, static_cast<jint>(Area), static_cast<jint>(Offset), Array, jint{0},
                        static_cast<jint>(Length));
    Result = StorageCallResult(Env);
  }
  if (Result == 0 && Read) {
    Env->GetByteArrayRegion(Array, 0, Length, reinterpret_cast<jbyte*>(Buffer));
    Result = Platform_CheckJniException(Env);
  }
  Env->PopLocalFrame(nullptr);
  return Result;
}

}  // namespace

Zvm_Error Storage_ReadStorage(int32_t Area, int32_t Offset, uint8_t* Buffer, int32_t Length) {
  return StorageTransfer(B.ReadStorage, "Storage_ReadStorage()", Area, Offset, Buffer, Length, true);
}

Zvm_Error Storage_WriteStorage(int32_t Area, int32_t Offset, const uint8_t* Buffer, int32_t Length) {
  return StorageTransfer(B.WriteStorage, "Storage_WriteStorage()", Area, Offset, const_cast<uint8_t*>(Buffer), Length,
                         false);
}

Zvm_Error Storage_SyncStorage(int32_t Area) {
  JNIEnv* Env = CallEnv(B.Storage, B.SyncStorage);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result = Storage_CheckAccess(Area, 0, 0);
  if (Result < 0) return Result;
  jboolean Held = Env->CallBooleanMethod(B.Storage, B.SyncStorage, static_cast<jint>(Area));
  Result = StorageCallResult(Env);
  return Result >= 0 && Held == JNI_TRUE ? STORAGE_SYNC_HELD : Result;
}

Zvm_Error Storage_GetSyncFailures(int32_t Area, uint32_t* Count) {
  JNIEnv* Env = CallEnv(B.Storage, B.GetSyncFailures);
  if (Env == nullptr || Count == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result = Storage_CheckAccess(Area, 0, 0);
  if (Result < 0) return Result;
  jint Failures = Env->CallIntMethod(B.Storage, B.GetSyncFailures, static_cast<jint>(Area));
  Result = Platform_CheckJniException(Env);
  if (Result >= 0) *Count = static_cast<uint32_t>(Failures);
  return Result;
}

// ---- Memory card

Zvm_Error File_Initialize(int32_t First, int32_t Second) {
  const Zvm_JniMethod Methods[] = {
      {&B.GetState, "getState", "()I"},
      {&B.Mount, "mount", "()V"},
      {&B.Unmount, "unmount", "()V"},
      {&B.Open, "open", "(Ljava/lang/String;I)I"},
      {&B.Close, "close", "(I)V"},
      {&B.Seek, "seek", "(III)I"},
      {&B.Read, "read", "(I[BII)I"},
      {&B.Write, "write", "(I[BII)I"},
      {&B.Sync, "sync", "(I)V"},
      {&B.Truncate, "truncate", "(I)V"},
      {&B.Unlink, "unlink", "(Ljava/lang/String;)V"},
      {&B.Rename, "rename", "(Ljava/lang/String;Ljava/lang/String;)V"},
      {&B.MkDir, "mkDir", "(Ljava/lang/String;)V"},
      {&B.OpenDir, "openDir", "(Ljava/lang/String;)I"},
      {&B.CloseDir, "closeDir", "(I)V"},
      {&B.ReadDir, "readDir", "(I)Ljava/lang/String;"},
      {&B.MkFs, "mkFs", "()V"},
      {&B.GetFree, "getFree", "()I"},
  };
  const int32_t Arguments[2] = {First, Second};
  // A missing card is not an error of the start-up; its calls answer -1023.
  CreateComponent("de/zorvo/zorvovm/platform/File", "(II)V", Methods, 18, PlainIntegers, Arguments, &B.File);
  B.CardException = nullptr;
  B.CardExceptionCode = nullptr;
  JNIEnv* Env = Zvm_JniKernel_GetEnv();
  if (Env != nullptr && B.File != nullptr) {
    jclass Failure = Env->FindClass("de/zorvo/zorvovm/platform/File$CardException");
    if (Failure != nullptr) {
      B.CardExceptionCode = Env->GetMethodID(Failure, "getCode", "()I");
      B.CardException = static_cast<jclass>(Env->NewGlobalRef(Failure));
      Env->DeleteLocalRef(Failure);
    }
    // Without the class every card exception is described.
    if (Env->ExceptionCheck()) Env->ExceptionClear();
  }
  return 0;
}

Zvm_Error File_GetState(int32_t* State) {
  JNIEnv* Env = CallEnv(B.File, B.GetState);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  return CardResult(Env, Env->CallIntMethod(B.File, B.GetState), State);
}

Zvm_Error File_Mount() { return CallCard(B.Mount); }

// The host is not told: a later mount finds the card as it was.
Zvm_Error File_Unmount() { return 0; }

Zvm_Error File_Open(const char* Path, int32_t Mode, int32_t* FileNr) {
  JNIEnv* Env = CallEnv(B.File, B.Open);
  if (Env == nullptr || Path == nullptr) return ZVM_ERROR_NULL;
  jstring String = NewPathString(Env, Path);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  jint Number = Env->CallIntMethod(B.File, B.Open, String, static_cast<jint>(Mode));
  Env->DeleteLocalRef(String);
  return CardResult(Env, Number, FileNr);
}

Zvm_Error File_Close(int32_t FileNr) { return CallWithNumber(B.Close, FileNr); }

Zvm_Error File_Seek(int32_t FileNr, int32_t Offset, int32_t Whence, int32_t* Position) {
  JNIEnv* Env = CallEnv(B.File, B.Seek);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  jint Reached = Env->CallIntMethod(B.File, B.Seek, static_cast<jint>(FileNr), static_cast<jint>(Offset),
                                    static_cast<jint>(Whence));
  return CardResult(Env, Reached, Position);
}

Zvm_Error File_Read(int32_t FileNr, uint8_t* Buffer, int32_t Size, int32_t* ReadLength) {
  if (ReadLength != nullptr) *ReadLength = 0;
  JNIEnv* Env = CallEnv(B.File, B.Read);
  if (Env == nullptr || (Buffer == nullptr && Size > 0)) return ZVM_ERROR_NULL;
  if (Size < 0) return ZVM_ERROR_ARGUMENT;
  jbyteArray Array = Env->NewByteArray(Size);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  int32_t Count = 0;
  Result = CardResult(Env, Env->CallIntMethod(B.File, B.Read, static_cast<jint>(FileNr), Array, jint{0},
                                              static_cast<jint>(Size)),
                      &Count);
  // A host that answers more than was asked gets only what fits.
  if (Count > Size) Count = Size;
  if (Result == 0 && Count > 0) {
    Env->GetByteArrayRegion(Array, 0, Count, reinterpret_cast<jbyte*>(Buffer));
    Result = Platform_CheckJniException(Env);
  }
  Env->DeleteLocalRef(Array);
  if (Result == 0 && ReadLength != nullptr) *ReadLength = Count;
  return Result;
}

Zvm_Error File_Write(int32_t FileNr, const uint8_t* Buffer, int32_t Length, int32_t* WrittenLength) {
  if (WrittenLength != nullptr) *WrittenLength = 0;
  JNIEnv* Env = CallEnv(B.File, B.Write);
  if (Env == nullptr || (Buffer == nullptr && Length > 0)) return ZVM_ERROR_NULL;
  if (Length < 0) return ZVM_ERROR_ARGUMENT;
  jbyteArray Array = Env->NewByteArray(Length);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  Env->SetByteArrayRegion(Array, 0, Length, reinterpret_cast<const jbyte*>(Buffer));
  int32_t Count = 0;
  Result = Platform_CheckJniException(Env);
  if (Result == 0) {
    Result = CardResult(Env, Env->CallIntMethod(B.File, B.Write, static_cast<jint>(FileNr), Array, jint{0},
                                                static_cast<jint>(Length)),
                        &Count);
  }
  Env->DeleteLocalRef(Array);
  if (Result == 0 && WrittenLength != nullptr) *WrittenLength = Count > Length ? Length : Count;
  return Result;
}

Zvm_Error File_Sync(int32_t FileNr) { return CallWithNumber(B.Sync, FileNr); }

Zvm_Error File_Truncate(int32_t FileNr) { return CallWithNumber(B.Truncate, FileNr); }

Zvm_Error File_Unlink(const char* Path) { return CallWithPath(B.Unlink, Path); }

Zvm_Error File_MkDir(const char* Path) { return CallWithPath(B.MkDir, Path); }

Zvm_Error File_Rename(const char* From, const char* To) {
  JNIEnv* Env = CallEnv(B.File, B.Rename);
  if (Env == nullptr || From == nullptr || To == nullptr) return ZVM_ERROR_NULL;
  jstring FromString = NewPathString(Env, From);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  jstring ToString = NewPathString(Env, To);
  Result = Platform_CheckJniException(Env);
  if (Result >= 0) {
    Env->CallVoidMethod(B.File, B.Rename, FromString, ToString);
    Result = CardCallResult(Env);
  }
  Env->DeleteLocalRef(FromString);
  if (ToString != nullptr) Env->DeleteLocalRef(ToString);
  return Result;
}

Zvm_Error File_OpenDir(const char* Dirname, int32_t* DirNr) {
  JNIEnv* Env = CallEnv(B.File, B.OpenDir);
  if (Env == nullptr || Dirname == nullptr) return ZVM_ERROR_NULL;
  jstring String = NewPathString(Env, Dirname);
  Zvm_Error Result = Platform_CheckJniException(Env);
  if (Result < 0) return Result;
  jint Number = Env->CallIntMethod(B.File, B.OpenDir, String);
  Env->DeleteLocalRef(String);
  return CardResult(Env, Number, DirNr);
}

Zvm_Error File_CloseDir(int32_t DirNr) { return CallWithNumber(B.CloseDir, DirNr); }

Zvm_Error File_ReadDir(int32_t DirNr, char* Name, int32_t NameSize) {
  JNIEnv* Env = CallEnv(B.File, B.ReadDir);
  if (Env == nullptr || Name == nullptr) return ZVM_ERROR_NULL;
  if (NameSize > 0) Name[0] = 0;
  auto String = static_cast<jstring>(Env->CallObjectMethod(B.File, B.ReadDir, static_cast<jint>(DirNr)));
  // A listing that is not open (the host's stop closes them) is the card's own failure.
  Zvm_Error Result = CardCallResult(Env);
  if (Result < 0 || String == nullptr) return Result;
  const char* Chars = Env->GetStringUTFChars(String, nullptr);
  if (Chars != nullptr) {
    if (NameSize > 1) Zvm_Format_CopyString(Name, Chars, NameSize);
    Env->ReleaseStringUTFChars(String, Chars);
  }
  Result = Platform_CheckJniException(Env);
  Env->DeleteLocalRef(String);
  return Result;
}

Zvm_Error File_MkFs() { return CallCard(B.MkFs); }

Zvm_Error File_GetFree(int32_t* Free) {
  JNIEnv* Env = CallEnv(B.File, B.GetFree);
  if (Env == nullptr) return ZVM_ERROR_NULL;
  return CardResult(Env, Env->CallIntMethod(B.File, B.GetFree), Free);
}

extern "C" {

// Every byte a serial port received, on the host's interrupt call. A port
// that was not set up is refused.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_platform_Uart_nativeDidReceive(JNIEnv*, jobject, jint Port, jbyte Value) {
  Uart_DeliverReceived(Port, static_cast<uint8_t>(Value));
}

}  // extern "C"
