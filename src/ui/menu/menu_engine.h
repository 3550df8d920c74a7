// The menu engine: enters the pages of the installed page table, keeps a
// stack of the pages left behind, moves a cursor over the visible lines with
// wrap-around and scrolling, runs a line's action on OK and delivers the
// events of the menu event queue to the page handlers.
//
// Everything here belongs to the event thread; other threads reach it only
// through the menu event queue (ui/menu_queue.h).
#pragma once

#include <cstdint>

#include "ui/menu/menu_model.h"

struct Zvm_TimerGroup;

struct MenuStackEntry {
  uint16_t MenuId;           // the page that was left
  const MenuItem* Item;      // the item of its selected line, or null
  uint32_t SelectedRow;      // its selected row
  MenuReturnCallback Callback;  // called when the opened page is left, or null
  uint16_t TargetMenuId;     // the page that was opened
  uint32_t Argument;         // passed to the callback
};

struct MenuEngineState {
  uint16_t CurrentMenuId;
  const MenuItem* Items;
  uint32_t ItemCount;
  // Line records in use: the page's items (at most the record capacity),
  // raised by editors that append records of their own.
  uint32_t LineCount;
  MenuPageHandler Handler;
  MenuLine Lines[MENU_LINE_CAPACITY];
  // The visible lines in display order; entry 0 is the title. Entries past
  // the built ones are null.
  MenuLine* VisibleLines[MENU_LINE_CAPACITY];
  // Entries of the visible list; list editors set it to their row count.
  uint32_t VisibleCount;
  int32_t SelectedLine;  // index in the visible list; 0 is the title
  int32_t CursorRow;     // screen row of the selected line, 1 .. Rows - 1
  uint32_t Rows;         // rows on the screen including the title
  MenuStackEntry Stack[MENU_STACK_CAPACITY];
  int32_t StackDepth;
  uint32_t Entered;       // set whenever a page is entered
  uint32_t Redraw;        // a change needs a new frame
  uint32_t KeyBlockMask;  // bit k blocks key 0x1100 + k until the end of the drain
  uint16_t CurrentKey;
  // The stack entry whose return callback is running (-1: none).
  int32_t CallbackEntry = -1;
};

extern MenuEngineState MenuEngine;

// The selected line's index in the visible list (MenuEngine.SelectedLine).
extern int32_t& Menu_AktuelleZeile;

// Start-up hook of the menu helpers (the weekly-timer editor has nothing to
// set up); 0.
int32_t Menu_InitHelpers();
// Hangs the drain of the menu event queue on the group: it runs whenever the
// queue holds messages.
void Menu_InstallLoop(Zvm_TimerGroup* Group);
// Takes every queued event, dispatches each, then draws at most one frame.
void Menu_DrainQueue();
// Delivers one event: the filter, then the current page's handler.
uint32_t Menu_Dispatch(uint16_t Code, uint16_t Argument1, uint32_t Argument2);

// Line records and the visible list.
void Menu_InitLineRecord(const MenuItem* Item, MenuLine* Line);
// 1 when the visible list changed (length or any entry's item), else 0.
uint32_t Menu_BuildVisibleLines();
uint32_t Menu_RebuildVisibleFromRecords();
// Hides a nested line under a hidden parent (or one whose value or second
// value reads 0, when asked); the parent's record index, or -1.
int32_t Menu_ParentVisibility(MenuLine* Line, int32_t Level, uint32_t CheckValue, uint32_t CheckSecond);
int32_t Menu_GetLineIndex(const MenuLine* Line);
MenuLine* Menu_GetSelectedLine();
const MenuItem* Menu_GetSelectedItem();
// The nearest visible line record before the given one, or null.
MenuLine* Menu_FindVisibleLineBefore(const MenuLine* Line);

// Navigation. An id outside the installed page table opens nothing.
uint32_t Menu_EnterMenu(uint16_t Id);
uint32_t Menu_PushAndEnter(uint16_t Id, MenuReturnCallback Callback, uint32_t Argument);
// Pushes the current page (not beyond 16) and enters the page.
void Menu_OpenMenu(uint16_t Id);
// Records a page to come back to without entering anything; 0 when refused
// (full stack or unknown page).
uint32_t Menu_PushEntry(uint16_t Id);
// Back to the page on top of the stack; nothing on an empty stack.
uint32_t Menu_PopMenu(uint16_t Result, uint32_t SkipCallback);
void Menu_Back();
uint32_t Menu_IsMenuOnStack(uint16_t Id);

// The cursor and the lines.
uint32_t Menu_MoveCursor(int32_t Delta, uint32_t Wrap);
uint32_t Menu_SelectLineByItem(const MenuItem* Item);
uint32_t Menu_RebuildLines();
int32_t Menu_RefreshLines();
uint32_t Menu_RebuildAndReselect();
void Menu_ActivateLine();

// The list behaviour page handlers fall back to.
uint32_t Menu_ListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Wrap);
// Starts a list page (four rows, line 1 selected) on entering, then as
// Menu_ListHandler.
uint32_t Menu_DefaultListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Wrap);

uint16_t Menu_GetCurrentMenuId();
// The key being dispatched.
uint16_t Menu_GetCurrentEvent();
// Blocks a key (0x1100 .. 0x111F) until the end of the current drain.
void Menu_BlockKey(uint16_t Code);
// Asks for the current page to be drawn again.
void Menu_RequestRedraw();
// 1 when a redraw was asked for since the last call; clears the flag.
uint32_t Menu_TakeRedrawRequest();
