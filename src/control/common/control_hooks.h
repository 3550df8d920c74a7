// What the control application asks of the layers above it (the
// application's start-up state, the production test, the pulse input and the
// menus): the application installs these at start-up. Until then the answers
// are those of a controller that has not started: no start-up delay over, no
// production test, no input hold, no pulse input, no menu.
#pragma once

#include <cstdint>

struct PulseInput;
struct ValueDescriptor;
struct ZccUmgebung;

struct ControlAppHooks {
  int32_t (*IsStartupDelayOver)();
  int32_t (*IsProductionTestActive)();
  int32_t (*GetInputHold)();
  PulseInput* (*GetPulseInput)(int32_t Index, int32_t TimeoutTicks);
  // The menus: inactivity ticks, the page shown, open a page, go back.
  uint16_t (*GetMenuInactivity)();
  uint16_t (*GetCurrentMenuId)();
  void (*OpenMenu)(uint16_t Id);
  void (*MenuBack)();
  // Hands a configured environment to the user interface's copy.
  void (*TakeEnvironment)(const ZccUmgebung* Umgebung);
  // Notices of a changed value for the device bus and the memory card (may
  // be null: nobody to tell).
  void (*BusValueChanged)(uint16_t Id, const ValueDescriptor* Descriptor, int32_t Value);
  int32_t (*CardValueChanged)(uint16_t Id, const ValueDescriptor* Descriptor, int32_t Value);
  // The menu event being dispatched, the yes/no confirmation page (the
  // answer callback and the preset answer) and leaving a page (may be null:
  // no menus).
  uint16_t (*CurrentMenuEvent)();
  void (*OpenConfirmation)(void (*Answer)(int32_t Yes), int32_t Preset);
  uint32_t (*PopMenu)(uint16_t Result, uint32_t SkipCallback);
};

// Null brings back the answers of a controller that has not started.
void Control_InstallAppHooks(const ControlAppHooks* Hooks);
const ControlAppHooks& Control_AppHooks();
