/*
 * Keeps the current page and a stack of the pages left behind, and registers the timer that drains
 * the menu event queue. Opening a page pushes the current one and going back pops it; both go
 * through Menu_EnterMenu, which resets the line index to 0.
 */
#include "ui/menu_engine.h"

#include "kernel/timer.h"
#include "kernel/wait_objects.h"
#include "ui/menu_queue.h"
#include "ui/test_support.h"

int32_t Menu_AktuelleZeile = 0;

namespace {

struct EngineState {
  uint16_t CurrentMenu;
  uint16_t Stack[MENU_STACK_CAPACITY];
  int32_t Depth;
  uint32_t Redraw;
  Zvm_Timer Drain;
};

EngineState Engine;

int32_t Drain(Zvm_Timer*) {
  Zvm_MessageQueue* Queue = Menu_GetQueue();
  uint16_t Code = 0;
  uint16_t Argument1 = 0;
  uint32_t Argument2 = 0;
  while (Zvm_MessageQueue_Get(Queue, &Code, &Argument1, &Argument2)) Menu_Dispatch(Code, Argument1, Argument2);
  return 0;
}

}  // namespace

int32_t Menu_InitHelpers() { return 0; }

void Menu_InstallLoop(Zvm_TimerGroup* Group) {
  Zvm_MessageQueue* Queue = Menu_GetQueue();
  // The queue must be created first; without it no timer is registered.
  if (Group == nullptr || Queue == nullptr) return;
  Zvm_Timer_InitMessageQueueTrigger(Group, &Engine.Drain, Drain, Queue);
  Zvm_Timer_AddToGroup(Group, &Engine.Drain);
}

uint32_t Menu_Dispatch(uint16_t, uint16_t, uint32_t) { return 0; }

void Menu_EnterMenu(uint16_t Id) {
  Engine.CurrentMenu = Id;
  Menu_AktuelleZeile = 0;
}

void Menu_OpenMenu(uint16_t Id) {
  // With 16 pages stored, the new page still opens, but the one being left is not remembered.
  if (Engine.Depth < MENU_STACK_CAPACITY) Engine.Stack[Engine.Depth++] = Engine.CurrentMenu;
  Menu_EnterMenu(Id);
}

uint32_t Menu_PopMenu(uint16_t, uint32_t) {
  // On an empty stack the current page stays.
  if (Engine.Depth <= 0) return 0;
  Menu_EnterMenu(Engine.Stack[--Engine.Depth]);
  return 0;
}

void Menu_Back() { Menu_PopMenu(0, 0); }

uint32_t Menu_IsMenuOnStack(uint16_t Id) {
  for (int32_t i = 0; i < Engine.Depth; ++i) {
    if (Engine.Stack[i] == Id) return 1;
  }
  return 0;
}

uint16_t Menu_GetCurrentMenuId() { return Engine.CurrentMenu; }

void Menu_RequestRedraw() { Engine.Redraw = 1; }

// Reading clears the request, so several requests before one call count once.
uint32_t Menu_TakeRedrawRequest() {
  uint32_t Requested = Engine.Redraw;
  Engine.Redraw = 0;
  return Requested;
}

void Menu_ResetEngineForTest() {
  Engine = EngineState{};
  Menu_AktuelleZeile = 0;
}
