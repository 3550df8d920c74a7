/*
 * Runs software timers by polling: a callback fires only from within Zvm_Timer_ProcessGroup,
 * called directly or through Zvm_Timer_RunGroup. A group holds two lists, one of registered timers
 * and triggers and one of due entries with their tick times. A periodic timer is in both:
 * Zvm_Timer_AddToGroup links it and Schedule queues its embedded Due entry, from which Expire
 * calls the user's callback and books the next slot. Triggers have no due entry; their object is
 * polled on each pass. The lists link the caller's own records, so these must be initialised first
 * and stay alive while linked.
 */
#include "kernel/timer.h"

#include <cstring>

#include "kernel/error.h"
#include "kernel/threading.h"
#include "kernel/wait_objects.h"
#include "kernel/port.h"

namespace {

uint32_t Now() { return Zvm_Port_GetPrecisionTimer(); }

// Ticks of a time in microseconds, held to the range that signed 32-bit time
// differences can compare.
uint32_t Ticks(uint32_t Microseconds) {
  int64_t Ticks = Zvm_Port_GetPrecisionInterval(Microseconds);
  if (Ticks < 0) return 0;
  return Ticks > INT32_MAX ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(Ticks);
}

// Appends an entry that is not on the due list (callers unlink it first, so
// re-adding never makes a cycle or cuts the list).
void AppendDue(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry) {
  Entry->Next = nullptr;
  Zvm_DueEntry** Link = &Group->FirstDue;
  while (*Link != nullptr) Link = &(*Link)->Next;
  *Link = Entry;
}

// Membership is found by walking the list, not from Timer->Group, so the answer does not depend on
// that field.
bool InTriggerList(const Zvm_TimerGroup* Group, const Zvm_Timer* Timer) {
  for (const Zvm_Timer* Entry = Group->FirstTrigger; Entry != nullptr; Entry = Entry->Next) {
    if (Entry == Timer) return true;
  }
  return false;
}

int32_t Expire(Zvm_DueEntry* Entry);

// Books the next expiry on the timer's grid, so that late processing does not shift later
// expiries.
void Schedule(Zvm_Timer* Timer) {
  uint32_t Period = Ticks(Timer->PeriodUs);
  uint32_t Window = Ticks(Timer->WindowUs);
  uint32_t Time = Now();
  uint32_t Slot;
  // A period that converts to 0 ticks is due at once; the branch also keeps the division below
  // from dividing by zero.
  if (Period == 0) {
    Slot = Time;
  } else {
    uint32_t Missed = (Time - Timer->GridBase) / Period;
    // After a long delay the missed slots collapse into one. With GridBase 1000, Period 100 and
    // Time 1350, Missed is 3 and the slot is 1300: due at once, and the expiry after it falls on
    // 1400 again.
    Slot = Missed <= 1 ? Timer->GridBase + Period : Timer->GridBase + Missed * Period;
  }
  Timer->GridBase = Slot;
  Zvm_DueEntry* Due = &Timer->Due;
  // The entry must leave the list before the memset clears its Next, or everything queued behind
  // it would be lost.
  Zvm_Timer_RemoveDue(Timer->Group, Due);
  std::memset(Due, 0, sizeof *Due);
  Due->Group = Timer->Group;
  Due->Callback = Expire;
  Due->Argument = Timer;
  Due->StartTime = Time;
  Due->DueTime = Slot;
  Due->LatestTime = Slot + Window;
  AppendDue(Timer->Group, Due);
}

// Due callback of periodic timers. The count goes up before the user's callback, which therefore
// sees the current expiry included. Scheduling comes after it, so time spent in the callback
// counts towards missed slots.
int32_t Expire(Zvm_DueEntry* Entry) {
  auto* Timer = static_cast<Zvm_Timer*>(Entry->Argument);
  Timer->ExpiryCount += 1;
  int32_t Result = Timer->Callback ? Timer->Callback(Timer) : 0;
  if (Timer->MaxCount == 0 || Timer->ExpiryCount < Timer->MaxCount) Schedule(Timer);
  return Result;
}

// Only looks at the object and consumes nothing: a trigger stays ready on each pass until its
// callback or someone else clears the event or empties the queue. A null object counts as not
// ready. Known tells an idle trigger from an unknown type.
bool IsTriggerReady(const Zvm_Timer* Trigger, bool& Known) {
  Known = true;
  switch (Trigger->Type) {
    case ZVM_TIMER_EVENT_TRIGGER:
      return Zvm_Event_IsSet(static_cast<const Zvm_Event*>(Trigger->Object)) != 0;
    case ZVM_TIMER_MESSAGE_QUEUE_TRIGGER:
      return Zvm_MessageQueue_GetCount(static_cast<const Zvm_MessageQueue*>(Trigger->Object)) > 0;
    case ZVM_TIMER_RING_BUFFER_TRIGGER:
      return Zvm_RingBuffer_GetUsed(static_cast<const Zvm_RingBuffer*>(Trigger->Object)) > 0;
    default:
      Known = false;
      return false;
  }
}

// Clears the list link, so it must not be called on a trigger that is still in a group.
int32_t InitTrigger(Zvm_Timer* Trigger, uint8_t Type, Zvm_TimerCallback Callback, void* Object) {
  Trigger->Group = nullptr;
  Trigger->Next = nullptr;
  Trigger->Callback = Callback;
  Trigger->Type = Type;
  Trigger->Object = Object;
  return 0;
}

}  // namespace

void Zvm_TimerGroup_Init(Zvm_TimerGroup* Group) { std::memset(Group, 0, sizeof *Group); }

int32_t Zvm_Timer_InitPeriodic(Zvm_TimerGroup* Group, Zvm_Timer* Timer, Zvm_TimerCallback Callback, uint32_t PeriodUs,
                               uint32_t WindowUs, uint32_t MaxCount) {
  std::memset(Timer, 0, sizeof *Timer);
  Timer->Type = ZVM_TIMER_PERIODIC;
  Timer->Callback = Callback;
  Timer->PeriodUs = PeriodUs;
  Timer->WindowUs = WindowUs;
  Timer->MaxCount = MaxCount;
  // The grid starts at initialisation, not when the timer is added: the first expiry is one period
  // after this moment.
  Timer->GridBase = Now();
  return 0;
}

int32_t Zvm_Timer_InitEventTrigger(Zvm_TimerGroup*, Zvm_Timer* Trigger, Zvm_TimerCallback Callback, uint8_t* Event) {
  return InitTrigger(Trigger, ZVM_TIMER_EVENT_TRIGGER, Callback, Event);
}

int32_t Zvm_Timer_InitMessageQueueTrigger(Zvm_TimerGroup*, Zvm_Timer* Trigger, Zvm_TimerCallback Callback,
                                          void* Queue) {
  return InitTrigger(Trigger, ZVM_TIMER_MESSAGE_QUEUE_TRIGGER, Callback, Queue);
}

int32_t Zvm_Timer_InitRingBufferTrigger(Zvm_TimerGroup*, Zvm_Timer* Trigger, Zvm_TimerCallback Callback, void* Ring) {
  return InitTrigger(Trigger, ZVM_TIMER_RING_BUFFER_TRIGGER, Callback, Ring);
}

int32_t Zvm_Timer_AddToGroup(Zvm_TimerGroup* Group, Zvm_Timer* Timer) {
  // A timer added again stays where it is in the list and is only scheduled anew.
  if (!InTriggerList(Group, Timer)) {
    Timer->Group = Group;
    Timer->Next = Group->FirstTrigger;
    Group->FirstTrigger = Timer;
  }
  if (Timer->Type == ZVM_TIMER_PERIODIC) Schedule(Timer);
  return 0;
}

// Makes one pass, triggers first and then due entries. Returns 0 if something was ready and 1 if
// nothing was. With Run 0 it only looks: no callback is called and no entry is removed.
int32_t Zvm_Timer_ProcessGroup(Zvm_TimerGroup* Group, int32_t Run) {
  // The clock is read only for due entries: a group of triggers alone (the
  // scheduler asks a waiting thread's group every round) costs no host call.
  // Entries a trigger puts on the list wait for the next processing, as
  // entries put on it during the walk always do.
  bool HadDue = Group->FirstDue != nullptr;
  uint32_t Start = HadDue ? Now() : 0;
  uint32_t Time = Start;
  int32_t Ready = 0;
  for (Zvm_Timer* Trigger = Group->FirstTrigger; Trigger != nullptr; Trigger = Trigger->Next) {
    // Periodic timers fire through their due entry, so here they are passed over.
    if (Trigger->Type == ZVM_TIMER_PERIODIC) continue;
    bool Known = false;
    bool IsReady = IsTriggerReady(Trigger, Known);
    if (!Known) {
      // A damaged group is reported; the walk goes on with the next record.
      Zvm_Error Error = ZVM_ERROR_CREATE(ZVM_ERROR_STATE, "Unknown timer trigger type %u",
                                         static_cast<unsigned>(Trigger->Type));
      Zvm_Error_Report(Error);
      Zvm_Error_Free(&Error);
      continue;
    }
    if (!IsReady) continue;
    if (Run) {
      Trigger->Callback(Trigger);
      // A callback may take long, so the clock is read again and entries that fell due meanwhile
      // are seen below.
      if (HadDue) Time = Now();
    }
    ++Ready;
  }
  // A trigger callback has just filled the empty due list; those entries are counted if due, but
  // not run in this pass.
  if (!HadDue && Group->FirstDue != nullptr) Time = Now();
  Zvm_DueEntry** Link = &Group->FirstDue;
  while (*Link != nullptr) {
    Zvm_DueEntry* Entry = *Link;
    // The signed difference stays right when the 32-bit clock wraps: Time 0x10 minus DueTime
    // 0xFFFFFFF0 is 32, so the entry is due.
    if (static_cast<int32_t>(Time - Entry->DueTime) < 0) {
      Link = &Entry->Next;
      continue;
    }
    ++Ready;
    // An entry put on the list during this processing waits for the next pass.
    if (!Run || !HadDue || static_cast<int32_t>(Start - Entry->StartTime) <= 0) {
      Link = &Entry->Next;
      continue;
    }
    *Link = Entry->Next;
    // The entry is unlinked before its callback, which may therefore queue the same entry again.
    Entry->Next = nullptr;
    Entry->Callback(Entry);
    Time = Now();
  }
  return Ready == 0 ? 1 : 0;
}

// Waits and processes until the group is stopped or, with Once, until a pass finds something
// ready. Returns the last pass's result, or 1 if no pass was made.
int32_t Zvm_Timer_RunGroup(Zvm_TimerGroup* Group, int32_t, int32_t Once) {
  // Saving and restoring Stop lets a callback run the same group again: stopping the inner run
  // does not end the outer one.
  uint32_t SavedStop = Group->Stop;
  Group->Stop = 0;
  int32_t Result = 1;
  while (Group->FirstTrigger != nullptr && Group->Stop == 0) {
    Zvm_Threading_WaitForTimerGroup(Group, ZVM_NO_TIMEOUT);
    Result = Zvm_Timer_ProcessGroup(Group, 1);
    if (Result == 0 && Once) break;
  }
  Group->Stop = SavedStop;
  return Result;
}

// Takes effect when RunGroup next tests its loop condition, so the current pass still finishes.
int32_t Zvm_Timer_StopGroup(Zvm_TimerGroup* Group) {
  Group->Stop = 1;
  return 0;
}

// Times are absolute ticks. An entry already queued in this group is replaced, not doubled; it is
// unlinked before its Next is cleared.
int32_t Zvm_Timer_AddDeferredCall(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry, Zvm_DueCallback Callback,
                                  void* Argument, uint32_t Start, uint32_t Due, uint32_t Latest) {
  Zvm_Timer_RemoveDue(Group, Entry);
  std::memset(Entry, 0, sizeof *Entry);
  Entry->Group = Group;
  Entry->Callback = Callback;
  Entry->Argument = Argument;
  Entry->StartTime = Start;
  Entry->DueTime = Due;
  Entry->LatestTime = Latest;
  AppendDue(Group, Entry);
  return 0;
}

int32_t Zvm_Timer_AddOneShot(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry, Zvm_DueCallback Callback, void* Argument,
                             uint32_t DelayUs, uint32_t WindowUs) {
  uint32_t Time = Now();
  uint32_t Delay = Ticks(DelayUs);
  // The sum is made in 64 bits and capped: 4000000000 + 500000000 would wrap in 32 bits and put
  // the latest time before the due time.
  uint64_t Total = static_cast<uint64_t>(DelayUs) + WindowUs;
  uint32_t Latest = Ticks(Total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(Total));
  return Zvm_Timer_AddDeferredCall(Group, Entry, Callback, Argument, Time, Time + Delay, Time + Latest);
}

// Returns -1 for a null group or an entry not found, which callers that merely want it gone can
// ignore. Walking the links rather than the entries makes the head an ordinary case.
int32_t Zvm_Timer_RemoveDue(Zvm_TimerGroup* Group, Zvm_DueEntry* Entry) {
  if (Group == nullptr) return -1;
  for (Zvm_DueEntry** Link = &Group->FirstDue; *Link != nullptr; Link = &(*Link)->Next) {
    if (*Link == Entry) {
      *Link = Entry->Next;
      Entry->Next = nullptr;
      return 0;
    }
  }
  return -1;
}

// Only ever lowers the timeout, so several limits can be applied in any order and the smallest
// wins.
void Zvm_Timer_LimitTimeout(uint32_t* Timeout, uint32_t Value) {
  if (Timeout != nullptr && Value < *Timeout) *Timeout = Value;
}
