// Software timers and timer groups: periodic timers on a fixed grid and
// triggers that fire while a kernel object is ready.
#pragma once

#include <cstdint>

struct Zvm_TimerGroup;
struct Zvm_Timer;
struct Zvm_DueEntry;

using Zvm_TimerCallback = int32_t (*)(Zvm_Timer* Timer);
using Zvm_DueCallback = int32_t (*)(Zvm_DueEntry* Entry);

// The type decides how a group handles a timer: 1 goes through the due list, 2 to 4 are polled
// through Object.
enum : uint8_t {
  ZVM_TIMER_PERIODIC = 1,
  ZVM_TIMER_EVENT_TRIGGER = 2,
  ZVM_TIMER_MESSAGE_QUEUE_TRIGGER = 3,
  ZVM_TIMER_RING_BUFFER_TRIGGER = 4,
};

// All zero is a valid empty group. The group owns none of the records it links.
struct Zvm_TimerGroup {
  Zvm_Timer* FirstTrigger;  // newest first
  Zvm_DueEntry* FirstDue;   // in order of insertion
  // Nonzero ends the running RunGroup loop, which clears it on entry and restores the old value on
  // exit.
  uint32_t Stop;
};

// One pending call. It is unlinked before Callback runs, so it fires once unless queued again.
struct Zvm_DueEntry {
  Zvm_TimerGroup* Group;
  Zvm_DueEntry* Next;
  Zvm_DueCallback Callback;
  void* Argument;
  // Tick at which the entry was queued; a pass leaves entries queued since its own start for the
  // next one.
  uint32_t StartTime;
  uint32_t DueTime;
  // DueTime plus the permitted window. ProcessGroup decides by DueTime alone.
  uint32_t LatestTime;
};

// Serves both periodic timers and triggers; Type tells which fields count.
struct Zvm_Timer {
  Zvm_TimerGroup* Group;
  Zvm_Timer* Next;
  Zvm_TimerCallback Callback;
  uint8_t Type;
  void* Object;       // triggers: the event flag, message queue or ring buffer
  uint32_t PeriodUs;  // periodic timers
  uint32_t WindowUs;
  uint32_t MaxCount;  // 0 = unlimited
  // Tick of the slot last booked, from which the next one is computed.
  uint32_t GridBase;
  // Compared with MaxCount after each callback; once it is reached, the timer is not scheduled
  // again but stays in the group's list.
  uint32_t ExpiryCount;
  // Embedded, so scheduling needs no allocation and a timer has at most one pending expiry.
  Zvm_DueEntry Due;
};

void Zvm_TimerGroup_Init(Zvm_TimerGroup* Group);
int32_t Zvm_Timer_InitPeriodic(Zvm_TimerGroup* Group, Zvm_Timer* Timer, Zvm_TimerCallback Callback, uint32_t PeriodUs,
                               uint32_t WindowUs, uint32_t MaxCount);
int32_t Zvm_Timer_InitEventTrigger(Zvm_TimerGroup* Group, Zvm_Timer* Trigger, Zvm_TimerCallback Callback,
                                   uint8_t* Event);
int32_t Zvm_Timer_InitMessageQueueTrigger(Zvm_TimerGroup* Group, Zvm_Timer* Trigger, Zvm_TimerCallback Callback,
                                          void* Queue);
int32_t Zvm_Timer_InitRingBufferTrigger(Zvm_TimerGroup* Group, Zvm_Timer* Trigger, Zvm_TimerCallback Callback,
                                        void* Ring);
int32_t Zvm_Timer_AddToGroup(Zvm_TimerGroup* Group, Zvm_Timer* Timer);
// 0 means something was ready, 1 means nothing was.
int32_t Zvm_Timer_ProcessGroup(Zvm_TimerGroup* Group, int32_t Run);
int32_t Zvm_Timer_RunGroup(Zvm_TimerGroup* Group, int32_t Ignored, int32_t Once);
int32_t Zvm_Timer_StopGroup(Zvm_TimerGroup* Group);
int32_t Zvm_Timer_AddDeferredCall(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry, Zvm_DueCallback Callback,
                                  void* Argument, uint32_t Start, uint32_t Due, uint32_t Latest);
int32_t Zvm_Timer_AddOneShot(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry, Zvm_DueCallback Callback, void* Argument,
                             uint32_t DelayUs, uint32_t WindowUs);
// 0 if the entry was unlinked, -1 if it was not in the list.
int32_t Zvm_Timer_RemoveDue(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry);
void Zvm_Timer_LimitTimeout(uint32_t* Timeout, uint32_t Value);
