/*
 * Turns polled button levels into events, which go out through the controller's Post callback.
 * Each entry keeps its own phase and times, while the result record remembers the button pressed
 * last, the only one to get hold and double-press events. Buttons_Init has to run before the first
 * Buttons_Process, because it sets the times that later differences are taken from.
 */
#include "util/buttons.h"

#include "kernel/port.h"

namespace {

constexpr uint32_t PressedMarker = 0xFFFFFFFFu;
// A click is reported only when more than this many ticks have passed since the release, as until
// then a second press makes it a double press.
constexpr uint32_t ClickWindow = 5;
// The pauses between hold events run 18, 15, 12, 9, 6, 3 and then stay at 3. FirstRepeat has to
// exceed FastestRepeat by a multiple of Acceleration: from 17 the pauses would end at 2.
constexpr uint8_t FirstRepeat = 18;
constexpr uint8_t Acceleration = 3;
constexpr uint8_t FastestRepeat = 3;

uint32_t Now() { return Zvm_Port_GetTicksTimer(); }

Buttons_Entry* EntryOf(Buttons_Controller* Controller, uint16_t Index) {
  if (Controller == nullptr || Controller->Entries == nullptr || Index >= Controller->Count) return nullptr;
  return &Controller->Entries[Index];
}

void Post(Buttons_Controller* Controller, uint16_t Event, uint16_t Index, uint32_t Argument) {
  if (Controller->Post) Controller->Post(Event, Index, Argument);
}

// Posts no event.
void Release(Buttons_Entry& Entry, uint32_t Time) {
  Entry.Pressed = 0;
  Entry.Phase = 0;
  Entry.RepeatInterval = 0;
  Entry.ChangeTime = Time;
  Entry.RepeatTime = Time;
}

}  // namespace

void Buttons_Init(Buttons_Controller* Controller, Buttons_Result* Result) {
  uint32_t Time = Now();
  for (uint16_t i = 0; Controller && Controller->Entries && i < Controller->Count; ++i) {
    Release(Controller->Entries[i], Time);
  }
  if (Result) *Result = Buttons_Result{};
}

void Buttons_Process(Buttons_Controller* Controller, Buttons_Result* Result) {
  if (Controller == nullptr || Controller->Entries == nullptr || Result == nullptr) return;
  uint32_t Time = Now();
  for (uint16_t i = 0; i < Controller->Count; ++i) {
    Buttons_Entry& Entry = Controller->Entries[i];
    // Without a Read callback every button counts as released.
    bool Down = Controller->Read != nullptr && Controller->Read(i) != 0;
    if (Down && Entry.Pressed == 0) {
      Result->LastChanged = i;
      Result->LastPressed = i;
      Entry.Phase = Entry.Phase == 2 ? 3 : 1;
      Entry.Pressed = PressedMarker;
      Entry.ChangeTime = Time;
      Entry.RepeatTime = Time;
      Entry.RepeatInterval = 0;
      Post(Controller, BUTTON_EVENT_PRESSED, i, 0);
    } else if (!Down && Entry.Pressed != 0) {
      Result->LastChanged = i;
      // Only the release of a first press can become a click. After a double press or a cleared
      // phase it leads back to idle.
      Entry.Phase = Entry.Phase == 1 ? 2 : 0;
      Entry.Pressed = 0;
      Entry.ChangeTime = Time;
      Entry.RepeatTime = Time;
      Entry.RepeatInterval = 0;
      Post(Controller, BUTTON_EVENT_RELEASED, i, 0);
    }
    // The unsigned difference holds across a wrap of the tick counter: a change at 0xFFFFFFFE seen
    // at 4 gives 6.
    if (Time - Entry.ChangeTime > ClickWindow && Entry.Phase == 2) {
      Post(Controller, BUTTON_EVENT_CLICK, i, 0);
      Entry.Phase = 0;
    }
  }
  Buttons_Entry* Last = EntryOf(Controller, Result->LastPressed);
  if (Last == nullptr) return;
  // The first hold event comes in the step of the press (held 0 ticks), so
  // that every press is a key, the next ones at shrinking intervals; a second
  // press within the click window is a double press: its first hold event
  // still comes, no more follow while it lasts.
  if (Last->Pressed != 0 && Last->Phase != 0 && Time - Last->RepeatTime >= Last->RepeatInterval) {
    Post(Controller, BUTTON_EVENT_HELD, Result->LastPressed, Time - Last->ChangeTime);
    Last->RepeatTime = Time;
    if (Last->RepeatInterval == 0) {
      Last->RepeatInterval = FirstRepeat;
    } else if (Last->RepeatInterval > FastestRepeat) {
      Last->RepeatInterval = static_cast<uint8_t>(Last->RepeatInterval - Acceleration);
    }
  }
  if (Last->Phase == 3) {
    Post(Controller, BUTTON_EVENT_DOUBLE, Result->LastPressed, 0);
    // Phase 0 stops further hold events and keeps the coming release from counting as a click.
    Last->Phase = 0;
  }
}

// A button that is still held is seen as newly pressed by the next Buttons_Process.
void Buttons_Reset(Buttons_Controller* Controller, int32_t, uint16_t Index) {
  if (Buttons_Entry* Entry = EntryOf(Controller, Index)) Release(*Entry, Now());
}

// Cancels click, double press and repeat for the current press. Pressed is kept, so the release is
// still reported.
void Buttons_ClearPhase(Buttons_Controller* Controller, int32_t, uint16_t Index) {
  if (Buttons_Entry* Entry = EntryOf(Controller, Index)) {
    Entry->Phase = 0;
    Entry->ChangeTime = Now();
  }
}

// The next hold event comes 18 ticks from now, and the held time it reports starts again from
// here.
void Buttons_RestartRepeat(Buttons_Controller* Controller, int32_t, uint16_t Index) {
  if (Buttons_Entry* Entry = EntryOf(Controller, Index)) {
    Entry->RepeatInterval = FirstRepeat;
    Entry->ChangeTime = Now();
    Entry->RepeatTime = Now();
  }
}
