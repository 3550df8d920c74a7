// The button state machine: polled pressed/released states become press,
// release, hold (with auto-repeat), click and double-press events. Times are
// ticks of the host's tick timer.
#pragma once

#include <cstdint>

enum : uint16_t {
  BUTTON_EVENT_PRESSED = 0x4001,
  BUTTON_EVENT_RELEASED = 0x4002,
  BUTTON_EVENT_HELD = 0x4003,
  BUTTON_EVENT_CLICK = 0x4004,
  BUTTON_EVENT_DOUBLE = 0x4005,
};

using Buttons_ReadCallback = int32_t (*)(uint16_t Index);
using Buttons_PostCallback = void (*)(uint16_t Event, uint16_t Index, uint32_t Argument);

struct Buttons_Entry {
  uint32_t Pressed;  // 0xFFFFFFFF pressed, 0 released
  uint32_t ChangeTime;
  uint32_t RepeatTime;
  uint8_t Phase;  // 0 idle, 1 pressed, 2 released after a press, 3 pressed again
  uint8_t RepeatInterval;
  uint8_t Reserved[2];
};
static_assert(sizeof(Buttons_Entry) == 16);

struct Buttons_Controller {
  Buttons_ReadCallback Read;
  Buttons_PostCallback Post;
  uint16_t Count;
  Buttons_Entry* Entries;
};

struct Buttons_Result {
  uint16_t LastChanged;
  uint16_t LastPressed;
};

void Buttons_Init(Buttons_Controller* Controller, Buttons_Result* Result);
void Buttons_Process(Buttons_Controller* Controller, Buttons_Result* Result);
void Buttons_Reset(Buttons_Controller* Controller, int32_t Ignored, uint16_t Index);
void Buttons_ClearPhase(Buttons_Controller* Controller, int32_t Ignored, uint16_t Index);
void Buttons_RestartRepeat(Buttons_Controller* Controller, int32_t Ignored, uint16_t Index);
