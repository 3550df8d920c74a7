// Test natives of the JVM tests' library (libzvmjvmtest.so): the same JNI
// binding and controller as libzorvovm.so, plus kernel threads that switch
// far more often than the controller's own, a way to the fatal stop, and
// direct calls of the host components' wrappers.
#include "app/layer_hooks.h"
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "platform/components.h"
#include "platform/config_blobs.h"
#include "jni/jni_kernel.h"
#include "platform/platform.h"

// Declared here by its JNI export name so that nativeReceiveRaw can call the binding's receive
// entry as a plain C function, without going through the Java class.
extern "C" JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_platform_Uart_nativeDidReceive(JNIEnv*, jobject, jint, jbyte);

namespace {

constexpr int PlayerCount = 3;
// This size is both the length of each TestThread's Stack and the size that Create hands to the
// kernel, so the two must stay the same constant.
constexpr uint32_t StackSize = 1024;
// The finisher's entry returns this many times before it stays.
constexpr int64_t FinisherStarts = 5;

// Everything the kernel needs for one test thread, kept together. The instances are static, so the
// addresses given to the kernel stay valid for the life of the process, and PlayerIndex can tell a
// player by the address of its Thread.
struct TestThread {
  Zvm_Thread Thread;
  uint8_t Stack[StackSize];
  Zvm_Event Wake;
};

TestThread Players[PlayerCount];
TestThread Sleeper;
TestThread Finisher;

// The number of kernel threads between the two ends of Occupy at this moment. As kernel threads
// are to run one at a time, it should go from 0 to 1 and back.
std::atomic<int32_t> Inside{0};
std::atomic<int64_t> Overlaps{0};
std::atomic<int64_t> Rounds{0};
std::atomic<int64_t> SleeperWakeUps{0};
std::atomic<int64_t> FinisherRuns{0};
// A plain integer, not an atomic: nativeRunSwitchTest writes it before it creates the players, and
// they only read it.
int64_t TargetRounds = 0;

// Counts the kernel threads inside at once; a host call inside keeps the
// window open long enough for an overlapping thread to show, and lets the host
// see which Java thread calls.
void Occupy() {
  // fetch_add gives the value before the addition. A thread that is alone gets 0; one that comes
  // in while another is still inside gets 1 or more and counts one overlap.
  if (Inside.fetch_add(1) != 0) Overlaps.fetch_add(1);
  Zvm_JniKernel_GetHostPrecisionTimer();
  Inside.fetch_sub(1);
}

// The entry functions take no argument, so a player finds its place in the circle by comparing the
// current kernel thread's address with each player's block.
int PlayerIndex() {
  Zvm_Thread* Current = Zvm_Threading_GetCurrentThread();
  for (int i = 0; i < PlayerCount; ++i) {
    if (&Players[i].Thread == Current) return i;
  }
  // Not reached from PlayerEntry, which is given to the threads in Players and to no others.
  return 0;
}

// The players pass one event round the circle until the target is reached.
void PlayerEntry() {
  int Index = PlayerIndex();
  TestThread& Self = Players[Index];
  for (;;) {
    Zvm_Threading_WaitForEvent(&Self.Wake, ZVM_NO_TIMEOUT);
    // A return from the wait is not taken as proof of a wake-up: unless the event is set, the
    // player goes back to waiting and counts no round.
    if (!Zvm_Event_IsSet(&Self.Wake)) continue;
    // Cleared before the turn is passed on. Cleared afterwards, it could wipe out a wake-up that
    // had already come round the circle, and the game would stop short of the target.
    Zvm_Event_Clear(&Self.Wake);
    Occupy();
    // The sum is the number of the round just played. With a target of 5, players 0, 1, 2, 0 and 1
    // play; rounds 1 to 4 each wake the next player and round 5 wakes nobody, so Rounds stays at
    // 5. A target of 0 still gives one round, because the first wake-up comes from outside.
    if (Rounds.fetch_add(1) + 1 < TargetRounds) Zvm_Event_Set(&Players[(Index + 1) % PlayerCount].Wake);
  }
}

// Brings timed waits into the switching beside the players' event waits. The count goes up before
// the sleep, so the first one marks the thread's start and not the end of a sleep.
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
  // With FinisherStarts at 5, runs 1 to 4 return here and the fifth goes on to the wait below, so
  // FinisherRuns comes to rest at 5.
  if (FinisherRuns.fetch_add(1) + 1 < FinisherStarts) return;
  // Nothing in the test sets this event. The loop keeps the thread here even if a wait returns,
  // since leaving the entry would have it started again.
  for (;;) Zvm_Threading_WaitForEvent(&Finisher.Wake, ZVM_NO_TIMEOUT);
}

// The event is initialized before the thread exists, because the entry may wait on it as soon as
// it runs. Entry must be a function that finds its own TestThread, as no argument is passed along.
void Create(TestThread& Test, Zvm_ThreadEntry Entry) {
  Zvm_Event_Init(&Test.Wake);
  Zvm_Threading_CreateThread(&Test.Thread, Entry, 0, Test.Stack, StackSize);
}

// Binds the host object and starts the platform, its components included.
Zvm_Error BindAndStart(JNIEnv* Env, jobject Self) {
  // The binding comes first, since the platform's components reach Java through the bound host
  // object. When it fails, neither the hooks nor the platform are touched and the caller gets the
  // error.
  Zvm_Error Result = Zvm_JniKernel_Bind(Env, Self);
  if (Result < 0) return Result;
  App_InstallHooks();
  return Platform_Initialize(1);
}

}  // namespace

extern "C" {

// The calling Java thread goes on into the timer loop, so while the test runs its progress is read
// through the counter natives below, from other threads. These counters are atomics for that
// reason.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeRunSwitchTest(JNIEnv* Env, jobject Self,
                                                                                         jint TargetRoundCount) {
  Zvm_Error Result = BindAndStart(Env, Self);
  if (Result < 0) return Result;
  // Has to be in place before the first player can run, as the players read it without
  // synchronization of their own.
  TargetRounds = TargetRoundCount;
  for (TestThread& Player : Players) Create(Player, PlayerEntry);
  Create(Sleeper, SleeperEntry);
  Create(Finisher, FinisherEntry);
  // Puts the single turn into the circle. It must come after the Create calls, whose
  // Zvm_Event_Init would otherwise reset the event. A second event set here would put two turns in
  // play, and Rounds could then pass the target.
  Zvm_Event_Set(&Players[0].Wake);
  return Platform_RunTimerLoop();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeRounds(JNIEnv*, jclass) {
  return Rounds.load();
}

// Stays at 0 as long as no kernel thread has entered Occupy while another was inside.
JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeOverlaps(JNIEnv*, jclass) {
  return Overlaps.load();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeSleeperWakeUps(JNIEnv*, jclass) {
  return SleeperWakeUps.load();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeFinisherRuns(JNIEnv*, jclass) {
  return FinisherRuns.load();
}

// The address of the finisher's kernel thread block as a number. The block is static, so the value
// is the same at each call and across the restarts of the entry.
JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_SwitchController_nativeFinisherBlock(JNIEnv*, jclass) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(&Finisher.Thread));
}

// The binding alone: unlike BindAndStart it installs no hooks and does not initialize the
// platform.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativeBind(JNIEnv* Env, jobject Self) {
  return Zvm_JniKernel_Bind(Env, Self);
}

// Prints Length characters ('0' to '9' over and over) in one print.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativePrint(JNIEnv*, jclass, jint Length) {
  // Static because of its size, which would weigh on the calling thread's stack. All calls share
  // it, so prints must not overlap.
  static char Text[20000];
  // The last place is kept for the terminating zero, so 19999 is the longest text. A negative or
  // longer length prints nothing.
  if (Length < 0 || Length >= static_cast<jint>(sizeof Text)) return;
  // A length of 12 gives 012345678901, so a lost or doubled piece of a long print shows as a break
  // in the count.
  for (jint i = 0; i < Length; ++i) Text[i] = static_cast<char>('0' + i % 10);
  Text[Length] = 0;
  Zvm_JniKernel_PrintF("%s", Text);
}

// Two disables closed by two enables, so the calls are balanced when the native returns and the
// first enable closes just the inner pair.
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
  // The cast lets Java reach the upper half of the unsigned range: -1 asks for 4294967295
  // microseconds.
  return Platform_GetPrecisionInterval(static_cast<uint32_t>(Microseconds));
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativePrecisionTimer(JNIEnv*, jclass) {
  return static_cast<jlong>(Platform_GetPrecisionTimer());
}

// A JNIEnv belongs to one thread, so each lookup on this thread must give the same pointer that
// Java passed in. The first difference returns 0; otherwise the pointer goes back as a number that
// can be compared between threads. A Count of 0 checks nothing and returns the pointer.
JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_BindingController_nativeEnvOfCalls(JNIEnv* Env, jclass,
                                                                                       jint Count) {
  for (jint i = 0; i < Count; ++i) {
    if (Zvm_JniKernel_GetEnv() != Env) return 0;
  }
  return static_cast<jlong>(reinterpret_cast<intptr_t>(Env));
}

JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_FatalChild_nativeRequestReset(JNIEnv*, jclass) {
  Platform_Reset();
}

}  // extern "C"

// ---- Component wrappers, called from the test's Java threads.

namespace {

// Guards ReceivedBytes between the threads that deliver bytes through the hook and the Java thread
// that collects them.
std::mutex ReceivedMutex;
std::vector<uint8_t> ReceivedBytes;  // port, byte, port, byte, ...

// Takes the place of the installed receive hook. Both entries of a pair go in under one lock, so
// pairs from different threads do not mix. The port keeps its low 8 bits: -1 is recorded as 255.
void RecordReceived(int32_t Port, uint8_t Byte) {
  std::lock_guard<std::mutex> Lock(ReceivedMutex);
  ReceivedBytes.push_back(static_cast<uint8_t>(Port));
  ReceivedBytes.push_back(Byte);
}

// The bytes of a Java array (null: none).
std::vector<uint8_t> BytesOf(JNIEnv* Env, jbyteArray Array) {
  if (Array == nullptr) return {};
  std::vector<uint8_t> Bytes(static_cast<size_t>(Env->GetArrayLength(Array)));
  // The region call copies, so there are no pinned elements to release and the vector outlives any
  // change to the Java array.
  Env->GetByteArrayRegion(Array, 0, static_cast<jsize>(Bytes.size()), reinterpret_cast<jbyte*>(Bytes.data()));
  return Bytes;
}

// A null result means that the JVM could not allocate the array. Its exception is then pending and
// is thrown when the native returns to Java.
jbyteArray ArrayOf(JNIEnv* Env, const uint8_t* Bytes, int32_t Count) {
  jbyteArray Array = Env->NewByteArray(Count);
  if (Array != nullptr) Env->SetByteArrayRegion(Array, 0, Count, reinterpret_cast<const jbyte*>(Bytes));
  return Array;
}

// A missing or short Out array is no error: the value is left out. A Java caller can so pass an
// array for just the first values it wants.
void Put(JNIEnv* Env, jintArray Out, jint Index, jint Value) {
  if (Out != nullptr && Index < Env->GetArrayLength(Out)) Env->SetIntArrayRegion(Out, Index, 1, &Value);
}

// Runs a wrapper that takes a card path.
template <typename Call>
jint WithPath(JNIEnv* Env, jstring Path, Call Wrapper) {
  const char* Chars = Env->GetStringUTFChars(Path, nullptr);
  if (Chars == nullptr) return ZVM_ERROR_OVERFLOW;
  // With its own copy of the text the Java string's characters are released here, before the
  // wrapper runs, and no result of the wrapper can skip the release.
  std::string Text = Chars;
  Env->ReleaseStringUTFChars(Path, Chars);
  return Wrapper(Text.c_str());
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeStartPlatform(JNIEnv* Env,
                                                                                             jobject Self) {
  // The start has to come before the hook is set, because App_InstallHooks inside it installs the
  // receive hook that the test replaces.
  Zvm_Error Result = BindAndStart(Env, Self);
  // In place of the device bus, which the installed hooks name.
  Uart_SetReceiveHook(RecordReceived);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeLed(JNIEnv*, jclass, jint Led,
                                                                                   jint Pattern) {
  return Led_SetLedState(Led, Pattern);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeButtonHeld(JNIEnv*, jclass,
                                                                                          jint Index) {
  Buttons_Controller* Set = Buttons_GetSet();
  // With a Count of 4 the indices 0 to 3 are accepted. The -1 for no button set or a bad index
  // stays apart from 0 (released) and 1 (held).
  if (Set == nullptr || Index < 0 || Index >= Set->Count) return -1;
  return Set->Entries[Index].Pressed != 0 ? 1 : 0;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeDisplay(JNIEnv* Env, jclass,
                                                                                       jbyteArray Frame,
                                                                                       jint Backlight) {
  std::vector<uint8_t> Bytes = BytesOf(Env, Frame);
  // A frame longer than the buffer is cut off; a shorter one changes the first bytes and leaves
  // the rest of the picture as it was.
  size_t Count = std::min(Bytes.size(), static_cast<size_t>(Display_GetFrameBufferSize()));
  std::memcpy(Display_GetFrameBuffer(), Bytes.data(), Count);
  Zvm_Error Result = Display_Invalidate();
  // The backlight is set after a successful redraw request only, so an error from either call
  // reaches the test.
  return Result < 0 ? Result : Display_SetBacklightDuty(Backlight);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFrameBufferSize(JNIEnv*, jclass) {
  return Display_GetFrameBufferSize();
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeInput(JNIEnv* Env, jclass,
                                                                                     jint Channel, jint Kind,
                                                                                     jintArray Out) {
  int32_t Value = 0;
  Zvm_Error Result = Input_GetInputValueForType(Channel, Kind, &Value);
  // Stored whatever the result was, so after a failed call the test sees 0 or what the wrapper
  // wrote before it gave up.
  Put(Env, Out, 0, Value);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeOutput(JNIEnv*, jclass, jint Channel,
                                                                                      jint Kind, jint Value) {
  return Output_SetOutputValueForType(Channel, Kind, Value);
}

// Queues the bytes in the port's transmit ring buffer, then flushes it.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeUartSend(JNIEnv* Env, jclass,
                                                                                        jint Port, jbyteArray Data) {
  std::vector<uint8_t> Bytes = BytesOf(Env, Data);
  Zvm_RingBuffer* Ring = Uart_GetTxBuffer(Port);
  // With empty data the ring is not looked at and the call is a plain flush. Otherwise a port
  // without a ring, or a write the ring refuses, ends in the overflow error before anything is
  // flushed.
  if (!Bytes.empty() && (Ring == nullptr || !Zvm_RingBuffer_Write(Ring, Bytes.data(), Bytes.size()))) {
    return ZVM_ERROR_OVERFLOW;
  }
  return Uart_FlushTxBuffer(Port, 0);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeUartPending(JNIEnv*, jclass,
                                                                                           jint Port) {
  return static_cast<jint>(Zvm_RingBuffer_GetUsed(Uart_GetTxBuffer(Port)));
}

JNIEXPORT jbyteArray JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeUartReceived(JNIEnv* Env,
                                                                                                  jclass) {
  // Copying and clearing happen under one lock, so a byte that arrives meanwhile goes into the
  // next call's array and is not lost between the two steps.
  std::lock_guard<std::mutex> Lock(ReceivedMutex);
  jbyteArray Array = ArrayOf(Env, ReceivedBytes.data(), static_cast<int32_t>(ReceivedBytes.size()));
  ReceivedBytes.clear();
  return Array;
}

// The receive export itself, with a port the Java class would refuse.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeReceiveRaw(JNIEnv* Env, jclass,
                                                                                          jint Port, jbyte Value) {
  Java_de_zorvo_zorvovm_platform_Uart_nativeDidReceive(Env, nullptr, Port, Value);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeRtcGet(JNIEnv* Env, jclass,
                                                                                      jintArray Out) {
  int32_t Time = 0;
  int32_t Status = 0;
  Zvm_Error Result = Rtc_GetTime(&Time, &Status);
  Put(Env, Out, 0, Time);
  Put(Env, Out, 1, Status);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeRtcSet(JNIEnv*, jclass, jint Time) {
  return Rtc_SetTime(Time);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeStorageWrite(JNIEnv* Env, jclass,
                                                                                            jint Area, jint Offset,
                                                                                            jbyteArray Data) {
  std::vector<uint8_t> Bytes = BytesOf(Env, Data);
  return Storage_WriteStorage(Area, Offset, Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

// Apart from the write, so that a test can look at the storage between writing and syncing.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeStorageSync(JNIEnv*, jclass,
                                                                                           jint Area) {
  return Storage_SyncStorage(Area);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeStorageRead(JNIEnv* Env, jclass,
                                                                                           jint Area, jint Offset,
                                                                                           jbyteArray Into) {
  // The filling marks what the read left alone: the whole buffer goes back to Java even after an
  // error, and untouched bytes still hold 0xEE.
  std::vector<uint8_t> Bytes(static_cast<size_t>(Env->GetArrayLength(Into)), 0xEE);
  Zvm_Error Result = Storage_ReadStorage(Area, Offset, Bytes.data(), static_cast<int32_t>(Bytes.size()));
  Env->SetByteArrayRegion(Into, 0, static_cast<jsize>(Bytes.size()), reinterpret_cast<jbyte*>(Bytes.data()));
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeStorageGeometry(JNIEnv* Env, jclass,
                                                                                               jint Area,
                                                                                               jintArray Out) {
  Storage_Geometry Geometry{};
  int32_t Size = 0;
  // The structure's size goes in as the room there is, and Size comes back from the call. Out gets
  // the block size, the area size and then Size.
  Zvm_Error Result = Storage_GetGeometry(Area, &Geometry, sizeof Geometry, &Size);
  Put(Env, Out, 0, static_cast<jint>(Geometry.BlockSize));
  Put(Env, Out, 1, static_cast<jint>(Geometry.AreaSize));
  Put(Env, Out, 2, Size);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileMount(JNIEnv*, jclass) {
  return File_Mount();
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileState(JNIEnv* Env, jclass,
                                                                                         jintArray Out) {
  int32_t State = -1;
  int32_t Free = -1;
  Zvm_Error Result = File_GetState(&State);
  Zvm_Error FreeResult = File_GetFree(&Free);
  Put(Env, Out, 0, State);
  Put(Env, Out, 1, Free);
  // Both queries run in any case and both values are stored, -1 standing for one that was not
  // written. The state's error goes first; the free space's result is returned when the state was
  // read.
  return Result < 0 ? Result : FreeResult;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileOpen(JNIEnv* Env, jclass,
                                                                                        jstring Path, jint Mode,
                                                                                        jintArray Out) {
  // Stays -1 in Out when the path could not be read or the open gave no number.
  int32_t FileNr = -1;
  jint Result = WithPath(Env, Path, [&](const char* Text) { return File_Open(Text, Mode, &FileNr); });
  Put(Env, Out, 0, FileNr);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileClose(JNIEnv*, jclass,
                                                                                         jint FileNr) {
  return File_Close(FileNr);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileWrite(JNIEnv* Env, jclass,
                                                                                         jint FileNr, jbyteArray Data,
                                                                                         jintArray Out) {
  std::vector<uint8_t> Bytes = BytesOf(Env, Data);
  int32_t Written = -1;
  Zvm_Error Result = File_Write(FileNr, Bytes.data(), static_cast<int32_t>(Bytes.size()), &Written);
  Put(Env, Out, 0, Written);
  return Result;
}

// Reads up to Size bytes into Into (at least Size long); the count goes to Out.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileRead(JNIEnv* Env, jclass,
                                                                                        jint FileNr, jint Size,
                                                                                        jbyteArray Into,
                                                                                        jintArray Out) {
  // A guard byte behind the buffer shows any write past it.
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size) + 1, 0xEE);
  int32_t Count = -1;
  Zvm_Error Result = File_Read(FileNr, Bytes.data(), Size, &Count);
  // The copy takes in the guard byte when Into has room for it. With a Size of 4 and an array of
  // 5, Into[4] still holds 0xEE after a correct read; with an array of 4 the guard is left out.
  Env->SetByteArrayRegion(Into, 0, std::min<jsize>(Env->GetArrayLength(Into), Size + 1),
                          reinterpret_cast<jbyte*>(Bytes.data()));
  Put(Env, Out, 0, Count);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileSeek(JNIEnv* Env, jclass,
                                                                                        jint FileNr, jint Offset,
                                                                                        jint Whence, jintArray Out) {
  int32_t Position = -1;
  Zvm_Error Result = File_Seek(FileNr, Offset, Whence, &Position);
  Put(Env, Out, 0, Position);
  return Result;
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileMkDir(JNIEnv* Env, jclass,
                                                                                         jstring Path) {
  return WithPath(Env, Path, [](const char* Text) { return File_MkDir(Text); });
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileUnlink(JNIEnv* Env, jclass,
                                                                                          jstring Path) {
  return WithPath(Env, Path, [](const char* Text) { return File_Unlink(Text); });
}

// The names of a directory joined by '/', each read into a buffer of
// NameSize bytes; the status goes to Out.
JNIEXPORT jstring JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileList(JNIEnv* Env, jclass,
                                                                                           jstring Path,
                                                                                           jint NameSize,
                                                                                           jintArray Out) {
  int32_t Dir = -1;
  std::string Names;
  Zvm_Error Result = WithPath(Env, Path, [&](const char* Text) { return File_OpenDir(Text, &Dir); });
  // The limit ends the loop even if the listing never reports its end. Any result other than 0,
  // from the open or from a read, ends it too.
  for (int Entry = 0; Result == 0 && Entry < 1000; ++Entry) {
    char Name[80];
    // With no zeros in the buffer beforehand, the end of each name has to come from File_ReadDir
    // itself; a terminator it left out would show as trailing x characters.
    std::memset(Name, 'x', sizeof Name);
    // Small sizes pass through unchanged, to try names that do not fit; larger ones are held to
    // the 80 bytes that are really there.
    Result = File_ReadDir(Dir, Name, std::min<jint>(NameSize, sizeof Name));
    // An empty name with no error marks the end of the listing.
    if (Result < 0 || Name[0] == 0) break;
    Names += (Names.empty() ? "" : "/") + std::string(Name);
  }
  // The listing is closed after a failed read as well. The close's result counts only if all went
  // well before, so the first error is the one reported.
  if (Dir >= 0) {
    Zvm_Error Closed = File_CloseDir(Dir);
    if (Result == 0) Result = Closed;
  }
  Put(Env, Out, 0, Result);
  return Env->NewStringUTF(Names.c_str());
}

// One name read from the listing DirNr: the status.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeFileReadDir(JNIEnv*, jclass,
                                                                                           jint DirNr) {
  char Name[80];
  return File_ReadDir(DirNr, Name, sizeof Name);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeConfiguration(JNIEnv* Env, jclass,
                                                                                             jint Id, jint Index,
                                                                                             jbyteArray Into,
                                                                                             jintArray Out) {
  // The length of Into is the room offered to the call. The buffer starts as zeros and is copied
  // back whole, and Length stays -1 if the call does not set it.
  std::vector<uint8_t> Bytes(static_cast<size_t>(Env->GetArrayLength(Into)));
  int32_t Length = -1;
  Zvm_Error Result = Platform_GetConfiguration(static_cast<uint32_t>(Id), static_cast<uint32_t>(Index), Bytes.data(),
                                               static_cast<int32_t>(Bytes.size()), &Length);
  Env->SetByteArrayRegion(Into, 0, static_cast<jsize>(Bytes.size()), reinterpret_cast<jbyte*>(Bytes.data()));
  Put(Env, Out, 0, Length);
  return Result;
}

}  // extern "C"

// ---- A kernel thread that calls the component wrappers round after round:
// local references it leaked would pile up on a thread that never returns to
// Java (the JVM's checks report more than its frame's capacity).

namespace {

TestThread Worker;
std::atomic<int64_t> WorkerRounds{0};
std::atomic<int32_t> WorkerError{0};
// Written before the worker is created and only read by it, so it needs no atomic.
int64_t WorkerTarget = 0;

// Keeps the first error: the exchange succeeds only while WorkerError is still 0. After a -3 a
// later -5 changes nothing, and results of 0 or more are not recorded.
void Note(Zvm_Error Result) {
  int32_t None = 0;
  if (Result < 0) WorkerError.compare_exchange_strong(None, Result);
}

void WorkerEntry() {
  Note(File_Mount());
  Note(File_MkDir("0:/loop"));
  // An error does not end the loop, so reaching the target says nothing about success; WorkerError
  // has to be read as well.
  for (int64_t Round = 0; Round < WorkerTarget; ++Round) {
    uint8_t Block[16] = {};
    int32_t Count = 0;
    int32_t Number = -1;
    char Name[32];
    Note(Storage_WriteStorage(1, 0, Block, sizeof Block));
    Note(Storage_ReadStorage(1, 0, Block, sizeof Block));
    // One byte is queued so that the flush after it has something to send.
    Zvm_RingBuffer_Write(Uart_GetTxBuffer(0), Block, 1);
    Note(Uart_FlushTxBuffer(0, 0));
    // The round before removed the file, so this open creates it anew each time. The open for
    // reading below asks for an existing file and so depends on this one.
    Note(File_Open("0:/loop/round.bin", FILE_MODE_WRITE | FILE_MODE_OPEN_ALWAYS, &Number));
    Note(File_Write(Number, Block, sizeof Block, &Count));
    Note(File_Close(Number));
    Note(File_Open("0:/loop/round.bin", FILE_MODE_READ | FILE_MODE_OPEN_EXISTING, &Number));
    Note(File_Read(Number, Block, sizeof Block, &Count));
    Note(File_Close(Number));
    // Number is used again, now for the listing. The file was closed before, so the old number is
    // no longer needed.
    Note(File_OpenDir("0:/loop", &Number));
    Note(File_ReadDir(Number, Name, sizeof Name));
    Note(File_CloseDir(Number));
    // Comes after the file and the listing are closed, and leaves the directory as the next round
    // expects it.
    Note(File_Unlink("0:/loop/round.bin"));
    Note(Display_Invalidate());
    Note(Led_SetLedState(0, static_cast<int32_t>(Round)));
    WorkerRounds.fetch_add(1);
  }
  // Returning would let the kernel start the entry again on a new host thread, which would repeat
  // all rounds and drop the references the test wants to see pile up.
  for (;;) Zvm_Threading_WaitForEvent(&Worker.Wake, ZVM_NO_TIMEOUT);
}

}  // namespace

extern "C" {

// Blocks in the timer loop like nativeRunSwitchTest, with the results read from other threads. The
// parameter Rounds hides the switch test's counter of the same name in this function.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeRunWorker(JNIEnv* Env, jobject Self,
                                                                                        jint Rounds) {
  Zvm_Error Result = BindAndStart(Env, Self);
  if (Result < 0) return Result;
  WorkerTarget = Rounds;
  Create(Worker, WorkerEntry);
  return Platform_RunTimerLoop();
}

JNIEXPORT jlong JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeWorkerRounds(JNIEnv*, jclass) {
  return WorkerRounds.load();
}

// The first error noted by the worker, or 0 while there is none.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ComponentsController_nativeWorkerError(JNIEnv*, jclass) {
  return WorkerError.load();
}

}  // extern "C"

// ---- A host call held open

extern "C" {

// Runs Call.run() inside the host-call gate, as a value or storage call of
// the host runs its work: no other host call and no kernel thread runs meanwhile.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_ConditionGateTest_nativeWithinHostCall(JNIEnv* Env, jclass,
                                                                                         jobject Call) {
  jclass Class = Env->GetObjectClass(Call);
  // Looked up before the gate is entered, so the early return has no gate to leave. When run() is
  // not found, the JVM's exception is pending and reaches the caller.
  jmethodID Run = Class != nullptr ? Env->GetMethodID(Class, "run", "()V") : nullptr;
  if (Run == nullptr) return;
  Platform_BeginHostCall();
  Env->CallVoidMethod(Call, Run);
  // Reached even if run() throws: a Java exception stays pending in native code and does not
  // unwind it, so the gate is left before the exception shows in Java.
  Platform_EndHostCall();
}

}  // extern "C"
