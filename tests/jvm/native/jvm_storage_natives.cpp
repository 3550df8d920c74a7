// Test natives of the settings storage over the host's real storage files:
// the start-up load, a counter kept in a 32-bit value of each settings block,
// and seconds of the main cycle that save it.
#include <jni.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "values/settings.h"
#include "values/value_store.h"
#include "values/value_table.h"
#include "storage/redundant_storage.h"

namespace {

RedsState Main;

// The first 32-bit value whose variable lies in the block.
uint8_t* CounterOf(int32_t Block) {
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
    if (Descriptor != nullptr && Descriptor->Type == VALUE_TYPE_32 &&
        ValueStore_GetBlock(Descriptor->Target.Variable()) == Block) {
      return static_cast<uint8_t*>(Descriptor->Target.Variable());
    }
  }
  return nullptr;
}

// A byte of a settings block in one of the test's fillings: two fillings
// differ in every byte.
uint8_t Filling(int32_t Seed, uint32_t Offset) { return static_cast<uint8_t>(Offset * 131u + Offset / 256u + Seed); }

// Calls Visit(Bytes, Offset, Size) for every value of the block (1 or 2)
// that lies in its data, apart from the version word and the CRC.
template <typename Visitor>
void ForEachValue(int32_t Block, Visitor Visit) {
  const RedsDescriptor& Reds = RedundantStorage_ValueStoreDescriptor;
  uint8_t* Start = Block == 1 ? Reds.Block1Start : Reds.Block2Start;
  uint32_t Length = Block == 1 ? Reds.Block1Size : Reds.Block2Size;
  const uint8_t* Version = Block == 1 ? Reds.Block1Version : Reds.Block2Version;
  const uint8_t* Crc = Block == 1 ? Reds.Block1Crc : Reds.Block2Crc;
  for (ValueId Id = Reds.NextId(0); Id != 0; Id = Reds.NextId(Id)) {
    const ValueDescriptor* Descriptor = Reds.FindDescriptor(Id);
    if (Descriptor == nullptr || Descriptor->Target.Variable() == nullptr) continue;
    auto* Bytes = static_cast<uint8_t*>(Descriptor->Target.Variable());
    if (Bytes < Start || Bytes >= Start + Length) continue;
    uint32_t Size = ValueType_IsByteBlock(Descriptor->Type) ? ValueType_ByteBlockLength(Descriptor->Type)
                                                             : Settings_GetValueSize(Descriptor->Type);
    auto Offset = static_cast<uint32_t>(Bytes - Start);
    Size = std::min(Size, Length - Offset);
    auto Touches = [Bytes, Size](const uint8_t* Slot) { return Bytes < Slot + 2 && Slot < Bytes + Size; };
    if (Size == 0 || Touches(Version) || Touches(Crc)) continue;
    Visit(Bytes, Offset, Size);
  }
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageChild_nativeBoot(JNIEnv*, jclass) {
  std::memset(static_cast<void*>(&Main), 0, sizeof Main);
  Main.Descriptor = &RedundantStorage_ValueStoreDescriptor;
  RedundantStorage_Initialize(&Main);
  return RedundantStorage_LoadAtStartup(&Main);
}

JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageChild_nativeCounter(JNIEnv*, jclass, jint Block) {
  const uint8_t* Counter = CounterOf(Block);
  int32_t Value = -1;
  if (Counter != nullptr) std::memcpy(&Value, Counter, sizeof Value);
  return Value;
}

// Sets the counter of both blocks and asks for their save.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageChild_nativeSetCounter(JNIEnv*, jclass, jint Value) {
  uint8_t* One = CounterOf(1);
  uint8_t* Two = CounterOf(2);
  if (One == nullptr || Two == nullptr) return -1;
  std::memcpy(One, &Value, sizeof Value);
  std::memcpy(Two, &Value, sizeof Value);
  return RedundantStorage_RequestWriteStorageSM(&Main, 1, 1);
}

// Seconds of the main cycle: the tick, then the state machine until idle.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageChild_nativeSeconds(JNIEnv*, jclass, jint Count) {
  Zvm_Error Last = 0;
  for (jint i = 0; i < Count; ++i) {
    RedundantStorage_TickSM(&Main);
    Zvm_Error Result = RedundantStorage_RunToCompletion(&Main);
    if (Result < 0) Last = Result;
  }
  return Last;
}

// Every value of both settings blocks set to the filling of the seed, and a
// save of every target asked for and run to its end: 0 when it is done.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_CrashStateTest_nativeFillAndSave(JNIEnv*, jclass, jint Seed) {
  for (int32_t Block = 1; Block <= 2; ++Block) {
    ForEachValue(Block, [Seed](uint8_t* Bytes, uint32_t Offset, uint32_t Size) {
      for (uint32_t i = 0; i < Size; ++i) Bytes[i] = Filling(Seed, Offset + i);
    });
  }
  RedundantStorage_RequestUpdateDataInRamSM(&Main, 1, 1);
  uint32_t Save = RedundantStorage_RequestSaveNow(&Main, REDS_ALL_TARGETS, false);
  Zvm_Error Result = RedundantStorage_RunToCompletion(&Main);
  RedsSaveStatus Status{};
  RedundantStorage_GetSaveStatus(&Main, &Status);
  return Result < 0 ? Result : Status.Done == Save ? 0 : -1;
}

// The values of the block (1 or 2) that hold the filling of the seed, and
// all its values, in Out.
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_jvmtest_CrashStateTest_nativeCountFilled(JNIEnv* Env, jclass, jint Block,
                                                                                     jint Seed, jintArray Out) {
  jint Counts[2] = {0, 0};
  ForEachValue(Block, [Seed, &Counts](const uint8_t* Bytes, uint32_t Offset, uint32_t Size) {
    bool Filled = true;
    for (uint32_t i = 0; i < Size && Filled; ++i) Filled = Bytes[i] == Filling(Seed, Offset + i);
    Counts[0] += Filled ? 1 : 0;
    Counts[1] += 1;
  });
  Env->SetIntArrayRegion(Out, 0, 2, Counts);
}

// The data length of a storage target: settings block 1 or 2, else the
// statistics.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_CrashStateTest_nativeTargetLength(JNIEnv*, jclass, jint Block) {
  const RedsDescriptor& Reds = RedundantStorage_ValueStoreDescriptor;
  return static_cast<jint>(Block == 1 ? Reds.Block1Size : Block == 2 ? Reds.Block2Size : sizeof(RedsStatistics));
}

// Block 1 set to the filling of the seed and its write begun, stepped until
// the write is about to run the step (a sync: 14 the middle one, 13 the
// last): 0, or -1 when it never came.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageSyncTest_nativeWriteUntil(JNIEnv*, jclass, jint Seed,
                                                                                     jint Step) {
  ForEachValue(1, [Seed](uint8_t* Bytes, uint32_t Offset, uint32_t Size) {
    for (uint32_t i = 0; i < Size; ++i) Bytes[i] = Filling(Seed, Offset + i);
  });
  RedundantStorage_RequestUpdateDataInRamSM(&Main, 1, 0);
  Main.Flags |= REDS_WRITE_BLOCK1;
  for (int32_t Calls = 0; Calls < 100000; ++Calls) {
    if (Main.Job == REDS_JOB_WRITE && Main.Step == Step) return 0;
    if (RedundantStorage_ProcessSM(&Main) != 1) return -1;
  }
  return -1;
}

// The running job to its end: the last result.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageSyncTest_nativeFinish(JNIEnv*, jclass) {
  return RedundantStorage_RunToCompletion(&Main);
}

// Another writer's sync of the area, as the remote storage write asks for.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageSyncTest_nativeSync(JNIEnv*, jclass, jint Area) {
  return Storage_SyncStorage(Area);
}

// The area's failed syncs as the host counts them, or the call's error.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageSyncTest_nativeSyncFailures(JNIEnv*, jclass, jint Area) {
  uint32_t Count = 0;
  Zvm_Error Result = Storage_GetSyncFailures(Area, &Count);
  return Result < 0 ? Result : static_cast<jint>(Count);
}

// A save of what changed, run to its end: 0 when it is done.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_StorageSyncTest_nativeSaveChanged(JNIEnv*, jclass) {
  uint32_t Save = RedundantStorage_RequestSaveNow(&Main, REDS_ALL_TARGETS, true);
  Zvm_Error Result = RedundantStorage_RunToCompletion(&Main);
  RedsSaveStatus Status{};
  RedundantStorage_GetSaveStatus(&Main, &Status);
  return Result < 0 ? Result : Status.Done == Save ? 0 : -1;
}

// The failures the controller's check of the settings in memory counted so
// far (both blocks), read as a host call.
JNIEXPORT jint JNICALL Java_de_zorvo_zorvovm_jvmtest_ValuesTest_nativeRamCheckFailures(JNIEnv*, jclass) {
  Platform_BeginHostCall();
  const RedsStatistics* Statistics = RedundantStorage_GetStatistics();
  jint Failures = Statistics->Block1RamCheckFailures + Statistics->Block2RamCheckFailures;
  Platform_EndHostCall();
  return Failures;
}

}  // extern "C"
