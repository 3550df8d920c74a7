/*
 * Turns queued events into calls of the current page's handler and keeps the page, its lines and
 * the cursor in one shared state, MenuEngine. A timer triggered by the message queue runs the
 * drain, which dispatches until the queue is empty and then draws if something asked for a redraw.
 * Handlers steer from inside these dispatches: they enter pages, push and pop return entries and
 * move the cursor, so dispatches nest. Entering a page resets the cursor and rows, which is why
 * the steps that set or restore them come afterwards.
 */
#include "ui/graphics/display_output.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_engine.h"

#include <algorithm>
#include <iterator>

#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "ui/menu/menu_queue.h"
#include "ui/test_support.h"
#include "values/value_access.h"
#include "values/value_table.h"

MenuEngineState MenuEngine;
int32_t& Menu_AktuelleZeile = MenuEngine.SelectedLine;

namespace {

// The 32 codes match the 32 bits of KeyBlockMask; a wider range would shift past the mask.
constexpr uint16_t FirstKey = 0x1100;
constexpr uint16_t LastKey = 0x111F;

Zvm_Timer DrainTimer;

bool IsKey(uint16_t Code) { return Code >= FirstKey && Code <= LastKey; }

int32_t DrainOnTimer(Zvm_Timer*) {
  Menu_DrainQueue();
  return 0;
}

// The row on which line Index is shown so that a list ending above the
// bottom of the screen is moved down to fill it.
int32_t RowFor(int32_t Index) {
  const MenuEngineState& E = MenuEngine;
  int64_t Rows = E.Rows;
  int64_t Row = E.CursorRow;
  int64_t Below = Rows - Row - (static_cast<int64_t>(E.VisibleCount) - Index);
  return static_cast<int32_t>(std::min<int64_t>(Index, Row + std::max<int64_t>(0, Below)));
}

// Returns 1 and asks for a redraw only when line or row really changes, so repeated selection
// costs no frame.
uint32_t Select(int32_t Cursor, int32_t Row) {
  MenuEngineState& E = MenuEngine;
  if (E.SelectedLine == Cursor && E.CursorRow == Row) return 0;
  E.SelectedLine = Cursor;
  E.CursorRow = Row;
  E.Redraw = 1;
  return 1;
}

}  // namespace

int32_t Menu_InitHelpers() { return 0; }

void Menu_InstallLoop(Zvm_TimerGroup* Group) {
  Zvm_MessageQueue* Queue = Menu_GetQueue();
  if (Group == nullptr || Queue == nullptr) return;
  Zvm_Timer_InitMessageQueueTrigger(Group, &DrainTimer, DrainOnTimer, Queue);
  Zvm_Timer_AddToGroup(Group, &DrainTimer);
}

void Menu_DrainQueue() {
  MenuEngineState& E = MenuEngine;
  Zvm_MessageQueue* Queue = Menu_GetQueue();
  if (Queue == nullptr) return;
  // Blocks set by Menu_BlockKey last for one drain: they are dropped here, before the first event
  // is taken.
  E.KeyBlockMask = 0;
  uint16_t Code = 0;
  uint16_t Argument1 = 0;
  uint32_t Argument2 = 0;
  while (Zvm_MessageQueue_Get(Queue, &Code, &Argument1, &Argument2)) Menu_Dispatch(Code, Argument1, Argument2);
  if (E.Redraw) {
    // Cleared before drawing, so a request made by a handler while it draws is kept for the next
    // drain.
    E.Redraw = 0;
    Menu_Dispatch(MENU_EVENT_BEFORE_DRAW, 0, 0);
    Menu_Dispatch(MENU_EVENT_DRAW, 0, 0);
    // A page that drew and did not hand its picture to the display yet gets
    // it handed over here, so every drawn frame reaches the host.
    if (Zvm_Event_IsSet(Gfx_GetDirtyEvent())) Anzeige_GibBildAus();
  }
}

uint32_t Menu_Dispatch(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  MenuEngineState& E = MenuEngine;
  // A handler may dispatch further events; saving and restoring the key lets the outer handler
  // still see its own afterwards.
  uint16_t SavedKey = E.CurrentKey;
  if (IsKey(Code)) {
    E.CurrentKey = Code;
    // Code 0x1103 tests bit 3. A blocked key counts as handled and reaches neither the filter nor
    // the page.
    if (E.KeyBlockMask & (1u << (Code - FirstKey))) {
      E.CurrentKey = SavedKey;
      return 1;
    }
  }
  uint32_t Result = Menu_FilterEvent(Code, Argument1, Argument2);
  if (Result == 0 && E.Handler != nullptr) Result = E.Handler(Code, Argument1, Argument2);
  E.CurrentKey = SavedKey;
  return Result;
}

uint32_t Menu_EnterMenu(uint16_t Id) {
  const MenuDescriptor* Page = Menu_GetDescriptor(Id);
  if (Page == nullptr) return 0;
  MenuEngineState& E = MenuEngine;
  // Sent while the old handler is still installed, so the page being left receives it.
  Menu_Dispatch(MENU_EVENT_LEAVING, 0, 0);
  E.CurrentMenuId = Id;
  E.Entered = 1;
  E.SelectedLine = 0;
  E.CursorRow = 0;
  E.VisibleCount = 0;
  E.Items = Page->Items;
  E.ItemCount = Page->Items != nullptr ? Page->ItemCount : 0;
  E.LineCount = std::min<uint32_t>(E.ItemCount, MENU_LINE_CAPACITY);
  E.Handler = Page->Handler;
  // A page starts with the title row alone; list pages raise this when they get the entered event.
  E.Rows = 1;
  std::fill(std::begin(E.VisibleLines), std::end(E.VisibleLines), nullptr);
  // A nonzero answer from the handler means it built the lines itself, and the default build is
  // skipped. The new handler and items must already be in place here.
  if (Menu_Dispatch(MENU_EVENT_BUILD_LINES, 0, 0) != 0 || Menu_BuildVisibleLines() != 0) E.Redraw = 1;
  uint32_t Result = Menu_Dispatch(MENU_EVENT_ENTERED, 0, 0);
  E.Redraw = 1;
  return Result;
}

uint32_t Menu_PushAndEnter(uint16_t Id, MenuReturnCallback Callback, uint32_t Argument) {
  // Checked before pushing, so an unknown id leaves no stray entry on the stack.
  if (Menu_GetDescriptor(Id) == nullptr) return 0;
  MenuEngineState& E = MenuEngine;
  // A full stack takes no further entry; the page is entered all the same
  // and back from it leads to the page below.
  if (E.StackDepth < MENU_STACK_CAPACITY) {
    // Item and row are recorded before entering, since Menu_EnterMenu resets the selection.
    E.Stack[E.StackDepth++] = MenuStackEntry{E.CurrentMenuId, Menu_GetSelectedItem(),
                                             static_cast<uint32_t>(E.CursorRow), Callback, Id, Argument};
  }
  Menu_Dispatch(MENU_EVENT_BEFORE_PUSH, 0, 0);
  return Menu_EnterMenu(Id);
}

void Menu_OpenMenu(uint16_t Id) { Menu_PushAndEnter(Id, nullptr, 0); }

uint32_t Menu_PushEntry(uint16_t Id) {
  MenuEngineState& E = MenuEngine;
  if (Menu_GetDescriptor(Id) == nullptr || E.StackDepth >= MENU_STACK_CAPACITY) return 0;
  E.Stack[E.StackDepth++] = MenuStackEntry{Id, nullptr, 1, nullptr, 0, 0};
  return 1;
}

// A callback decides first: a nonzero answer ends the pop with the entry left in place, and so
// does a page entered by the callback. Only on 0 with no page entered is the recorded page opened
// again.
uint32_t Menu_PopMenu(uint16_t Result, uint32_t SkipCallback) {
  MenuEngineState& E = MenuEngine;
  if (E.StackDepth <= 0) return 0;
  int32_t Top = E.StackDepth - 1;
  MenuStackEntry Entry = E.Stack[Top];
  // A callback that goes back itself pops its own entry without being called
  // again, so it cannot call itself without end.
  if (Entry.Callback != nullptr && SkipCallback == 0 && E.CallbackEntry != Top) {
    // Cleared so that the test after the callback can tell whether it entered a page.
    E.Entered = 0;
    int32_t Outer = E.CallbackEntry;
    E.CallbackEntry = Top;
    uint32_t Answer = Entry.Callback(Result, Entry.TargetMenuId, Entry.Argument);
    E.CallbackEntry = Outer;
    if (Answer != 0) return Answer;
    if (E.Entered) return 1;
    // The callback may have changed the stack; the entry to leave is on top.
    if (E.StackDepth <= 0) return 0;
    Top = E.StackDepth - 1;
    Entry = E.Stack[Top];
  }
  Menu_EnterMenu(Entry.MenuId);
  // Must follow Menu_EnterMenu, which zeroes the row, and precede the selection, which works out
  // the screen row from it.
  E.CursorRow = static_cast<int32_t>(Entry.SelectedRow);
  Menu_SelectLineByItem(Entry.Item);
  // The entry is dropped only now, so while the page is being entered its handler still finds it
  // on the stack.
  E.StackDepth = Top;
  return Menu_Dispatch(MENU_EVENT_RETURNED, 0, 0);
}

void Menu_Back() { Menu_PopMenu(0, 0); }

// Looks only at pages to return to; the current page does not count unless it was also pushed.
uint32_t Menu_IsMenuOnStack(uint16_t Id) {
  for (int32_t i = 0; i < MenuEngine.StackDepth; ++i) {
    if (MenuEngine.Stack[i].MenuId == Id) return 1;
  }
  return 0;
}

uint32_t Menu_MoveCursor(int32_t Delta, uint32_t Wrap) {
  MenuEngineState& E = MenuEngine;
  int64_t N = E.VisibleCount;
  if (N < 2) return 0;  // nothing but the title
  int64_t Cursor = E.SelectedLine;
  int64_t Next = Cursor + Delta;
  if (Wrap) {
    if (Next < 1) {
      Next += N - 1;
    } else if (Next >= N) {
      Next -= N - 1;
    }
  }
  Next = std::clamp<int64_t>(Next, 1, N - 1);
  int64_t Row = std::max<int64_t>(1, std::min({static_cast<int64_t>(E.CursorRow) + Delta,
                                               static_cast<int64_t>(E.Rows) - 1, Next}));
  return Select(static_cast<int32_t>(Next), static_cast<int32_t>(Row));
}

uint32_t Menu_SelectLineByItem(const MenuItem* Item) {
  MenuEngineState& E = MenuEngine;
  if (Item == nullptr) Item = Menu_GetSelectedItem();
  uint32_t Count = std::min<uint32_t>(E.VisibleCount, MENU_LINE_CAPACITY);
  for (uint32_t i = 0; Item != nullptr && i < Count; ++i) {
    if (E.VisibleLines[i] != nullptr && E.VisibleLines[i]->Item == Item) {
      int32_t Index = static_cast<int32_t>(i);
      return Select(Index, RowFor(Index));
    }
  }
  return Select(1, 1);
}

uint32_t Menu_RebuildLines() {
  if (Menu_Dispatch(MENU_EVENT_BUILD_LINES, 0, 0) != 0 || Menu_BuildVisibleLines() != 0) {
    MenuEngine.Redraw = 1;
    return 1;
  }
  return 0;
}

int32_t Menu_RefreshLines() {
  // Taken before the rebuild, because afterwards the same index may stand for another item.
  const MenuItem* Selected = Menu_GetSelectedItem();
  if (Menu_RebuildLines() == 0) return 0;
  MenuEngine.Redraw = 1;
  Menu_SelectLineByItem(Selected);
  return 1;
}

uint32_t Menu_RebuildAndReselect() {
  MenuEngineState& E = MenuEngine;
  int32_t Record = Menu_GetLineIndex(Menu_GetSelectedLine());
  if (Menu_RebuildLines() == 0) return 0;
  MenuLine* Target = Record >= 0 ? &E.Lines[Record] : nullptr;
  if (Target != nullptr && !Target->Visible) Target = Menu_FindVisibleLineBefore(Target);
  uint32_t Count = std::min<uint32_t>(E.VisibleCount, MENU_LINE_CAPACITY);
  for (uint32_t i = 1; Target != nullptr && i < Count; ++i) {
    if (E.VisibleLines[i] == Target) {
      int32_t Index = static_cast<int32_t>(i);
      Select(Index, RowFor(Index));
      return 1;
    }
  }
  Select(1, 1);
  return 1;
}

// An item's own action takes precedence, even on a toggle line.
void Menu_ActivateLine() {
  MenuLine* Line = Menu_GetSelectedLine();
  if (Line == nullptr || !Line->Selectable || Line->Item == nullptr) return;
  const MenuItem* Item = Line->Item;
  if (Item->Action != nullptr) {
    Item->Action(Item);
    return;
  }
  if (Line->Kind == MENU_KIND_TOGGLE && Item->SecondValueId != 0 &&
      Value_FindDescriptor(Item->SecondValueId) != nullptr) {
    // Any nonzero value becomes 0, and 0 becomes 1. The refresh follows because the visibility of
    // other lines can depend on the value.
    Value_SetById(Item->SecondValueId, Value_GetById(Item->SecondValueId) == 0 ? 1 : 0);
    Menu_RefreshLines();
  }
}

// Keys count as handled even when the cursor cannot move. A tick refreshes the lines but leaves
// the inactivity counter running.
uint32_t Menu_ListHandler(uint16_t Code, uint16_t, uint32_t, uint32_t Wrap) {
  switch (Code) {
    case MENU_EVENT_TICK:
      Menu_RefreshLines();
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_LEFT:
    case MENU_KEY_BACKWARD:
      Menu_ResetInactivityCounter();
      Menu_MoveCursor(-1, Wrap);
      return 1;
    case MENU_KEY_DOWN:
    case MENU_KEY_RIGHT:
    case MENU_KEY_FORWARD:
      Menu_ResetInactivityCounter();
      Menu_MoveCursor(1, Wrap);
      return 1;
    case MENU_KEY_OK:
      Menu_ResetInactivityCounter();
      Menu_ActivateLine();
      return 1;
    case MENU_KEY_BACK:
      Menu_ResetInactivityCounter();
      Menu_Back();
      return 1;
    default:
      return 0;
  }
}

uint32_t Menu_DefaultListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Wrap) {
  if (Code == MENU_EVENT_ENTERED) {
    MenuEngine.Rows = 4;
    MenuEngine.SelectedLine = 1;
    MenuEngine.CursorRow = 1;
  }
  return Menu_ListHandler(Code, Argument1, Argument2, Wrap);
}

uint16_t Menu_GetCurrentMenuId() { return MenuEngine.CurrentMenuId; }

// Zero outside a key dispatch; during another event nested in a key's dispatch it is still that
// key.
uint16_t Menu_GetCurrentEvent() { return MenuEngine.CurrentKey; }

void Menu_BlockKey(uint16_t Code) {
  if (IsKey(Code)) MenuEngine.KeyBlockMask |= 1u << (Code - FirstKey);
}

void Menu_RequestRedraw() { MenuEngine.Redraw = 1; }

// Taking the flag before the drain checks it keeps that drain from drawing.
uint32_t Menu_TakeRedrawRequest() {
  uint32_t Requested = MenuEngine.Redraw;
  MenuEngine.Redraw = 0;
  return Requested;
}

void Menu_ResetEngineForTest() {
  // Assigning a fresh state also puts CallbackEntry back to -1; zero would mean that the callback
  // of the bottom entry is running.
  MenuEngine = MenuEngineState{};
  DrainTimer = Zvm_Timer{};
}
