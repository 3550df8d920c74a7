// The menu engine's entry points that the controller core uses: the current
// page, the stack of pages left behind, the selected line, dispatch and the
// drain of the menu event queue on a timer group.
//
// The engine itself (the page table, line records, cursor movement,
// drawing) belongs to the user interface; until it is there these keep the
// page ids only and deliver every event to no page.
#pragma once

#include <cstdint>

#include "ui/menu_model.h"

struct Zvm_TimerGroup;

// Start-up hook of the menu helpers (the weekly-timer editor has nothing to
// set up); 0.
int32_t Menu_InitHelpers();
// Hangs the drain of the menu event queue on the group: it runs whenever the
// queue holds messages.
void Menu_InstallLoop(Zvm_TimerGroup* Group);
uint32_t Menu_Dispatch(uint16_t Code, uint16_t Argument1, uint32_t Argument2);

void Menu_EnterMenu(uint16_t Id);
// Pushes the current page (not beyond 16) and enters the page.
void Menu_OpenMenu(uint16_t Id);
// Back to the page on top of the stack; nothing on an empty stack.
uint32_t Menu_PopMenu(uint16_t Result, uint32_t SkipCallback);
void Menu_Back();
uint32_t Menu_IsMenuOnStack(uint16_t Id);
uint16_t Menu_GetCurrentMenuId();
// Asks for the current page to be drawn again; the drawing takes the flag.
void Menu_RequestRedraw();
// 1 when a redraw was asked for since the last call; clears the flag.
uint32_t Menu_TakeRedrawRequest();

// Index of the selected line in the visible list (0 is the title).
extern int32_t Menu_AktuelleZeile;
