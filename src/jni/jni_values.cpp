// The host's value and storage functions of the Controller class: the
// arrays are checked and taken apart here, the work is the controller's
// (app/host_transfer.h, app/host_values.h). Counts are cut to the arrays, a count of 0 or less
// does nothing and a null array is refused, so no call reads or writes past
// an array. The work runs while the kernel idles.
#include <jni.h>

#include <iterator>
#include <vector>

#include "app/host_transfer.h"
#include "app/host_values.h"
#include "app/remote_access.h"
#include "jni/jni_kernel.h"
#include "platform/platform.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "storage/redundant_storage.h"

namespace {

// Serialises the call with the kernel and the other host calls; a call that
// comes from the running kernel thread itself (a host callback) already has
// the kernel. An idling kernel thread's call (a held wait's condition) waits
// as a host thread's does.
class HostCall {
 public:
  HostCall() : Entered(!Zvm_JniKernel_HoldsKernel()) {
    if (Entered) Platform_BeginHostCall();
  }
  ~HostCall() {
    if (Entered) Platform_EndHostCall();
  }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

 private:
  bool Entered;
};

// A host call from inside an interrupt call of the host (a Java tick hook,
// say) is a fault of the host: the kernel or another host call may wait for
// that interrupt call to end (a mask does) while it waits for them, so it
// would hang sooner or later. It is refused at once instead, with an
// IllegalStateException, whatever it would have done.
bool RefusedInInterruptCall(JNIEnv* Env) {
  if (!Zvm_JniKernel_InInterruptCall()) return false;
  jclass Refused = Env->FindClass("java/lang/IllegalStateException");
  if (Refused != nullptr) {
    Env->ThrowNew(Refused,
                  "a host call from inside an interrupt call (a tick or received bytes) was refused: the "
                  "kernel may wait for the interrupt call to end; make the call outside it");
  }
  return true;
}

jsize Smallest(jsize A, jsize B) { return A < B ? A : B; }

// Room for the screen's lines: every item with its text and position.
constexpr int32_t SCREEN_TEXT_CAPACITY = 16384;

// The count that the request and both arrays allow; 0 when nothing.
jsize UsableCount(JNIEnv* Env, jint Count, jintArray Ids, jintArray Values) {
  if (Ids == nullptr || Values == nullptr || Count <= 0) return 0;
  return Smallest(Count, Smallest(Env->GetArrayLength(Ids), Env->GetArrayLength(Values)));
}

using ValueWork = void (*)(jint* Ids, jint* Values, jsize Count);

void WithValueArrays(JNIEnv* Env, jint Count, jintArray Ids, jintArray Values, bool ValuesOut, ValueWork Work) {
  jsize Usable = UsableCount(Env, Count, Ids, Values);
  if (Usable <= 0) return;
  jint* IdElements = Env->GetIntArrayElements(Ids, nullptr);
  if (IdElements == nullptr) return;
  jint* ValueElements = Env->GetIntArrayElements(Values, nullptr);
  if (ValueElements != nullptr) {
    Work(IdElements, ValueElements, Usable);
    Env->ReleaseIntArrayElements(Values, ValueElements, ValuesOut ? 0 : JNI_ABORT);
  }
  Env->ReleaseIntArrayElements(Ids, IdElements, JNI_ABORT);
}

void GetValues(jint* Ids, jint* Values, jsize Count) {
  HostCall Call;
  Controller_GetValuesById(Count, Ids, Values);
}

void SetValues(jint* Ids, jint* Values, jsize Count) {
  HostCall Call;
  Controller_SetValuesById(Count, Ids, Values);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeGetValuesById(JNIEnv* Env, jobject, jint Count,
                                                                           jintArray Ids, jintArray Values) {
  if (RefusedInInterruptCall(Env)) return;
  WithValueArrays(Env, Count, Ids, Values, true, GetValues);
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeSetValuesById(JNIEnv* Env, jobject, jint Count,
                                                                           jintArray Ids, jintArray Values) {
  if (RefusedInInterruptCall(Env)) return;
  WithValueArrays(Env, Count, Ids, Values, false, SetValues);
}

// The settings as consecutive 512-byte settings buffers, as many whole ones
// as the array holds; Size is not consulted. The bytes written.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeStorageToBuffer(JNIEnv* Env, jobject, jint,
                                                                             jbyteArray Buffer) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  if (Buffer == nullptr) return 0;
  jsize Capacity = Env->GetArrayLength(Buffer);
  jbyte* Bytes = Env->GetByteArrayElements(Buffer, nullptr);
  if (Bytes == nullptr) return 0;
  int32_t Written;
  {
    HostCall Call;
    Written = Controller_StorageToBuffer(reinterpret_cast<uint8_t*>(Bytes), Capacity);
  }
  Env->ReleaseByteArrayElements(Buffer, Bytes, Written > 0 ? 0 : JNI_ABORT);
  return Written;
}

// Loads the settings from the first Length bytes of the array (at most the
// array). A buffer that is no settings buffer changes nothing and raises
// IllegalArgumentException in the host.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeBufferToStorage(JNIEnv* Env, jobject, jint Length,
                                                                             jbyteArray Buffer) {
  if (RefusedInInterruptCall(Env)) return;
  if (Buffer == nullptr || Length <= 0) return;
  jsize Usable = Smallest(Length, Env->GetArrayLength(Buffer));
  if (Usable <= 0) return;
  jbyte* Bytes = Env->GetByteArrayElements(Buffer, nullptr);
  if (Bytes == nullptr) return;
  Zvm_Error Result;
  {
    HostCall Call;
    Result = Controller_BufferToStorage(reinterpret_cast<const uint8_t*>(Bytes), Usable);
  }
  Env->ReleaseByteArrayElements(Buffer, Bytes, JNI_ABORT);
  if (Result < 0) {
    jclass Refused = Env->FindClass("java/lang/IllegalArgumentException");
    if (Refused != nullptr) Env->ThrowNew(Refused, "not a settings buffer; the settings were left as they were");
  }
}

// The value's description into Out (HostValueField order, as many fields as
// Out holds).
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeDescribeValue(JNIEnv* Env, jobject, jint Id,
                                                                           jint Candidate, jintArray Out) {
  if (RefusedInInterruptCall(Env)) return;
  if (Out == nullptr) return;
  jint Record[HOST_VALUE_FIELDS];
  jsize Count = Smallest(Env->GetArrayLength(Out), HOST_VALUE_FIELDS);
  {
    HostCall Call;
    Controller_DescribeValue(Id, Candidate, Record, HOST_VALUE_FIELDS);
  }
  Env->SetIntArrayRegion(Out, 0, Count, Record);
}

// The value's text for Value as the controller prints it; "" for an unknown id.
JNIEXPORT jstring JNICALL Java_de_zorvo_zorvovm_Controller_nativeFormatValue(JNIEnv* Env, jobject, jint Id,
                                                                            jint Value) {
  if (RefusedInInterruptCall(Env)) return nullptr;
  uint16_t Text[TEXT_LINE_SIZE];
  int32_t Length;
  {
    HostCall Call;
    Length = Controller_FormatValue(Id, Value, Text, TEXT_LINE_SIZE);
  }
  return Env->NewString(reinterpret_cast<const jchar*>(Text), Length);
}

// The frame's texts and marks, a line each (Controller_ScreenText).
JNIEXPORT jstring JNICALL Java_de_zorvo_zorvovm_Controller_nativeGetScreenText(JNIEnv* Env, jobject) {
  if (RefusedInInterruptCall(Env)) return nullptr;
  std::vector<uint16_t> Text(SCREEN_TEXT_CAPACITY);
  int32_t Length;
  {
    HostCall Call;
    Length = Controller_ScreenText(Text.data(), SCREEN_TEXT_CAPACITY);
  }
  return Env->NewString(reinterpret_cast<const jchar*>(Text.data()), Length);
}

// A checked write (0, or why it was refused: HOST_SET_*).
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeSetValueChecked(JNIEnv* Env, jobject, jint Id, jint Value) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  HostCall Call;
  return Controller_SetValueChecked(Id, Value);
}

// The value whose text is Text (Controller_FindValueByText): {status, value}.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeFindValue(JNIEnv* Env, jobject, jint Id, jstring Text,
                                                                      jintArray Out) {
  if (RefusedInInterruptCall(Env)) return;
  if (Text == nullptr || Out == nullptr || Env->GetArrayLength(Out) < 2) return;
  jsize Length = Env->GetStringLength(Text);
  std::vector<uint16_t> Characters(static_cast<size_t>(Length) + 1);
  Env->GetStringRegion(Text, 0, Length, reinterpret_cast<jchar*>(Characters.data()));
  int32_t Value = 0;
  int32_t Status;
  {
    HostCall Call;
    Status = Controller_FindValueByText(Id, Characters.data(), Length, &Value);
  }
  const jint Fields[] = {Status, Value};
  Env->SetIntArrayRegion(Out, 0, 2, Fields);
}

// 1 once the plant is set up and known to the value ranges.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeIsPlantKnown(JNIEnv* Env, jobject) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  HostCall Call;
  return Controller_IsPlantKnown();
}

// The checks of a checked write without the write (0, or HOST_SET_*).
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeCheckValue(JNIEnv* Env, jobject, jint Id, jint Value) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  HostCall Call;
  return Controller_CheckValue(Id, Value);
}

// Why a raw write of Value to Id would store nothing or something else (0: it
// stores it).
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeCheckRawWrite(JNIEnv* Env, jobject, jint Id, jint Value) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  HostCall Call;
  return Controller_CheckRawWrite(Id, Value);
}

// Keeps a copy of the settings, or puts it back (Controller_KeepSettings).
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeKeepSettings(JNIEnv* Env, jobject, jboolean Restore) {
  if (RefusedInInterruptCall(Env)) return;
  HostCall Call;
  Controller_KeepSettings(Restore == JNI_TRUE);
}

// What the first Length bytes of Buffer hold, into Out: chunks, first bad
// chunk, settings the import applies, repeated settings, settings of a whole
// export, bytes of a short last chunk, settings the import leaves as they are.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_Controller_nativeSurveySettings(JNIEnv* Env, jobject, jint Length,
                                                                            jbyteArray Buffer, jintArray Out) {
  if (RefusedInInterruptCall(Env)) return;
  if (Buffer == nullptr || Out == nullptr) return;
  jsize Usable = Smallest(Length, Env->GetArrayLength(Buffer));
  jbyte* Bytes = Env->GetByteArrayElements(Buffer, nullptr);
  if (Bytes == nullptr) return;
  HostSettingsSurvey Survey{};
  {
    HostCall Call;
    Controller_SurveySettings(reinterpret_cast<const uint8_t*>(Bytes), Usable, &Survey);
  }
  Env->ReleaseByteArrayElements(Buffer, Bytes, JNI_ABORT);
  const jint Fields[] = {Survey.Chunks,   Survey.BadChunk,   Survey.Settings, Survey.Repeated,
                         Survey.Expected, Survey.ShortBytes, Survey.Skipped,  Survey.Unreadable};
  Env->SetIntArrayRegion(Out, 0, Smallest(Env->GetArrayLength(Out), static_cast<jsize>(std::size(Fields))), Fields);
}

// Loads the settings of the first Length bytes over the defaults or, with
// OverCurrent, over the current settings. The number of settings applied,
// or -1014 when a chunk is no settings buffer and HOST_IMPORT_VALUES_REFUSED
// for a value a checked write refuses (nothing changed then).
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeImportSettings(JNIEnv* Env, jobject, jint Length,
                                                                            jbyteArray Buffer, jboolean OverCurrent) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  if (Buffer == nullptr || Length <= 0) return ZVM_ERROR_ARGUMENT;
  jsize Usable = Smallest(Length, Env->GetArrayLength(Buffer));
  jbyte* Bytes = Env->GetByteArrayElements(Buffer, nullptr);
  if (Bytes == nullptr) return ZVM_ERROR_NULL;
  Zvm_Error Result;
  {
    HostCall Call;
    Result = Controller_ImportSettings(reinterpret_cast<const uint8_t*>(Bytes), Usable, OverCurrent == JNI_TRUE);
  }
  Env->ReleaseByteArrayElements(Buffer, Bytes, JNI_ABORT);
  return Result;
}

// The values of the first Length bytes that an import refuses, as triples
// (id, value, reason) in Refused as far as it holds them; their number.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeCheckImportValues(JNIEnv* Env, jobject, jint Length,
                                                                               jbyteArray Buffer,
                                                                               jintArray Refused) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  if (Buffer == nullptr || Refused == nullptr || Length <= 0) return 0;
  constexpr jsize Most = 64;
  HostImportRefusal Found[Most];
  jsize Usable = Smallest(Length, Env->GetArrayLength(Buffer));
  jbyte* Bytes = Env->GetByteArrayElements(Buffer, nullptr);
  if (Bytes == nullptr) return 0;
  int32_t Count;
  {
    HostCall Call;
    Count = Controller_CheckImportValues(reinterpret_cast<const uint8_t*>(Bytes), Usable, Found, Most);
  }
  Env->ReleaseByteArrayElements(Buffer, Bytes, JNI_ABORT);
  jint Triples[3 * Most];
  jsize Kept = Smallest(Smallest(Count, Most), Env->GetArrayLength(Refused) / 3);
  for (jsize i = 0; i < Kept; ++i) {
    Triples[3 * i] = Found[i].Id;
    Triples[3 * i + 1] = Found[i].Value;
    Triples[3 * i + 2] = Found[i].Reason;
  }
  Env->SetIntArrayRegion(Refused, 0, 3 * Kept, Triples);
  return Count;
}

// Milliohms at which a sensor of the type reads the temperature (0.1 degC);
// negative outside the sensor's curve.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeSensorResistance(JNIEnv*, jobject, jint Type,
                                                                              jint TenthDegrees) {
  int32_t Milliohm = 0;
  Zvm_Error Result = Controller_SensorResistance(Type, TenthDegrees, &Milliohm);
  return Result < 0 ? Result : Milliohm;
}

// Asks for a save now: of everything, or of what changed since it was last
// stored. The save's number.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeRequestSave(JNIEnv* Env, jobject, jboolean Everything) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  HostCall Call;
  return static_cast<jint>(Controller_RequestSave(Everything == JNI_TRUE));
}

// The settings changes of blocks 1 and 2 into the array, five figures a block
// (made, made as of someone's last change, begun, saved, at the start;
// Settings_GetChangeCounts). Read without the kernel: a storage call that
// does not return holds the controller, not these. The entries written.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeGetSettingsChanges(JNIEnv* Env, jobject,
                                                                                jintArray Counts) {
  if (Counts == nullptr) return 0;
  constexpr int32_t Figures = 5;
  jint Values[2 * Figures];
  for (int32_t Block = 1; Block <= 2; ++Block) {
    SettingsChangeCounts C = Settings_GetChangeCounts(Block);
    jint* At = Values + Figures * (Block - 1);
    At[0] = static_cast<jint>(C.Made);
    At[1] = static_cast<jint>(C.Someone);
    At[2] = static_cast<jint>(C.Begun);
    At[3] = static_cast<jint>(C.Saved);
    At[4] = static_cast<jint>(C.AtStart);
  }
  jsize Count = Smallest(Env->GetArrayLength(Counts), static_cast<jsize>(sizeof Values / sizeof Values[0]));
  Env->SetIntArrayRegion(Counts, 0, Count, Values);
  return Count;
}

// The state of the saves into the array: last asked, last done, last failed,
// the failed save's area, target and kind of fault, busy, the targets not
// written in this run, whether a write runs. The entries written.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeGetSaveStatus(JNIEnv* Env, jobject,
                                                                           jintArray Status) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  if (Status == nullptr) return 0;
  RedsSaveStatus Save{};
  {
    HostCall Call;
    if (Controller_GetSaveStatus(&Save) < 0) return 0;
  }
  const jint Values[] = {static_cast<jint>(Save.Asked), static_cast<jint>(Save.Done), static_cast<jint>(Save.Failed),
                         Save.FaultArea,  Save.FaultTarget, Save.FaultKind, Save.Busy, Save.Guarded, Save.Writing};
  jsize Count = Smallest(Env->GetArrayLength(Status), static_cast<jsize>(sizeof Values / sizeof Values[0]));
  Env->SetIntArrayRegion(Status, 0, Count, Values);
  return Count;
}

// Opens the remote procedure server on a serial port with the methods the
// host allows (RPC_ALLOW_*): 0, or why not (-1020 a port without a transmit
// ring, -1015 open already).
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_Controller_nativeOpenRemoteServer(JNIEnv* Env, jobject, jint Port,
                                                                              jint Allowed) {
  if (RefusedInInterruptCall(Env)) return ZVM_ERROR_HOST_EXCEPTION;
  HostCall Call;
  return Controller_OpenRemoteServer(Port, static_cast<uint32_t>(Allowed));
}

}  // extern "C"
