// Cooperative kernel threads and the scheduler. One kernel thread runs at a
// time; the host performs the actual switch.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "kernel/timer.h"

using Zvm_ThreadEntry = void (*)();

// Wait-object types.
enum : uint8_t {
  ZVM_WAIT_EVENT = 1,
  ZVM_WAIT_RING_BUFFER = 2,
  ZVM_WAIT_RECORD_QUEUE = 3,
  ZVM_WAIT_MESSAGE_QUEUE = 4,
  ZVM_WAIT_TIMER_GROUP = 5,
};

// Thread states; bit 0x80 marks an armed time-out.
enum : uint8_t {
  ZVM_THREAD_NOT_STARTED = 0,
  ZVM_THREAD_READY = 1,
  ZVM_THREAD_WAITING = 16,
  ZVM_THREAD_TIMEOUT = 0x80,
};

// The time-out of a wait without limit (microseconds).
constexpr uint32_t ZVM_NO_TIMEOUT = 0xFFFFFFFFu;

struct Zvm_Thread {
  Zvm_Thread* Next;
  Zvm_ThreadEntry Entry;
  uint32_t StackSize;
  uint8_t Priority;
  uint8_t State;
  uint8_t* StackBase;
  uint32_t SwitchWord;
  int32_t WaitCount;
  const uint8_t* WaitTypes;
  void* const* WaitObjects;
  uint32_t WakeUpTime;
  uint32_t SwitchCount;
  uint32_t RunTime;
  Zvm_TimerGroup OwnTimerGroup;
  void* HostThread;  // the host's object that runs this thread
};

Zvm_Thread* Zvm_Threading_CreateThread(Zvm_Thread* Thread, Zvm_ThreadEntry Entry, uint8_t Priority, void* Stack,
                                       uint32_t StackSize);
void Zvm_Threading_Reset();
Zvm_Error Zvm_Threading_Run();
void Zvm_Threading_StartScheduling();
void Zvm_Threading_Schedule();
void Zvm_Threading_SetStateAndSuspend(uint8_t State, uint32_t TimeoutUs);
void Zvm_Threading_WaitForObjects(int32_t Count, const uint8_t* Types, void* const* Objects, uint32_t TimeoutUs);
void Zvm_Threading_WaitForObject(uint8_t Type, void* Object, uint32_t TimeoutUs);
void Zvm_Threading_WaitForEvent(void* Event, uint32_t TimeoutUs);
void Zvm_Threading_WaitForRingBuffer(void* Ring, uint32_t TimeoutUs);
void Zvm_Threading_WaitForRecordQueue(void* Queue, uint32_t TimeoutUs);
void Zvm_Threading_WaitForMessageQueue(void* Queue, uint32_t TimeoutUs);
void Zvm_Threading_WaitForTimerGroup(Zvm_TimerGroup* Group, uint32_t TimeoutUs);
void Zvm_Threading_Sleep(uint32_t TimeoutUs);
void Zvm_Threading_EndThread();
void Zvm_Threading_SetReady(Zvm_Thread* Thread);
Zvm_Thread* Zvm_Threading_GetCurrentThread();
int32_t Zvm_Threading_IsStarted();
Zvm_TimerGroup* Zvm_Threading_GetCurrentTimerGroup();
uint32_t Zvm_Threading_GetUnusedStackOf(const Zvm_Thread* Thread);
uint32_t Zvm_Threading_GetUnusedStack();

int32_t Zvm_Atomic_Increment(volatile int32_t* Counter);
int32_t Zvm_Atomic_Decrement(volatile int32_t* Counter);

// Whether a wait object of the given type is ready (any other type never is).
bool Zvm_Threading_IsObjectReady(uint8_t Type, void* Object);
