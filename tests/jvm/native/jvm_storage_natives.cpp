// Test natives of the settings storage over the host's real storage files:
// the start-up load, a counter kept in a 32-bit value of each settings block,
// and seconds of the main cycle that save it.
#include <jni.h>

#include <cstring>

#include "platform/platform.h"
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
