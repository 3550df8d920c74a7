// The menu event queue: other threads reach the user interface only by
// posting events to it; the event thread drains it.
#pragma once

#include <cstdint>

#include "kernel/wait_objects.h"

enum : uint16_t {
  MENU_EVENT_DRAW = 0x1000,
  MENU_EVENT_TICK = 0x1001,
  MENU_EVENT_ENTERED = 0x1002,
  MENU_EVENT_LEAVING = 0x1003,
  MENU_EVENT_BUILD_LINES = 0x1004,
  MENU_EVENT_BEFORE_DRAW = 0x1005,
  MENU_EVENT_BEFORE_PUSH = 0x1007,
  MENU_EVENT_RETURNED = 0x1008,
  MENU_KEY_UP = 0x1100,
  MENU_KEY_DOWN = 0x1101,
  MENU_KEY_LEFT = 0x1102,
  MENU_KEY_RIGHT = 0x1103,
  MENU_KEY_OK = 0x1104,
  MENU_KEY_BACK = 0x1105,
  MENU_KEY_SPECIAL_1 = 0x1111,
  MENU_KEY_SPECIAL_2 = 0x1112,
  MENU_KEY_SPECIAL_3 = 0x1113,
  MENU_KEY_FORWARD = 0x1114,
  MENU_KEY_BACKWARD = 0x1115,
  MENU_KEY_COMBINATION = 0x1116,
};

// Lays the queue out (14 messages) and lets posts and ticks through.
void Menu_CreateQueue();
Zvm_MessageQueue* Menu_GetQueue();
// Posts while the queue exists; before that, or when it is full, the event is
// dropped.
void Menu_PostEvent(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
void Menu_Tick();
uint16_t Menu_GetInactivityCounter();
void Menu_ResetInactivityCounter();
