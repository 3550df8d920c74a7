// Buttons to key events: four buttons act at once and repeat while held,
// three act on a short release (two of them with a long-press meaning), and
// one pair of buttons has a meaning of its own.
#include <atomic>
#include <mutex>

#include "app/controller.h"
#include "app/test_support.h"
#include "ui/menu/menu_queue.h"
#include "util/buttons.h"

namespace {

// Times held, in milliseconds.
constexpr uint32_t LongPressMilliseconds = 250;
constexpr uint32_t CombinationMilliseconds = 50;
constexpr uint32_t CombinationMask = 0x28;

struct KeyState {
  uint32_t Pressed;
  uint32_t Handled;
};

KeyState Keys;
// Button events come from the host's timer thread and from kernel threads.
std::mutex KeysMutex;
std::atomic<uint8_t> KeyEventsEnabled{0};

void Post(uint16_t Code, uint16_t Button, uint32_t Time) {
  if (KeyEventsEnabled.load(std::memory_order_acquire)) Menu_PostEvent(Code, Button, Time);
}

// Keys that act at once and repeat with every held event.
uint16_t RepeatKeyOf(uint32_t Mask) {
  switch (Mask) {
    case 0x08:
      return MENU_KEY_UP;
    case 0x10:
      return MENU_KEY_DOWN;
    case 0x02:
      return MENU_KEY_LEFT;
    case 0x04:
      return MENU_KEY_RIGHT;
    default:
      return 0;
  }
}

void OnHeld(uint16_t Button, uint32_t Time) {
  uint32_t P = Keys.Pressed;
  uint32_t& H = Keys.Handled;
  if (uint16_t Key = RepeatKeyOf(P)) {
    if ((H & P) == 0) Post(Key, Button, Time);
    return;
  }
  if ((P == 0x40 || P == 0x80) && (H & P) == 0 && Time >= LongPressMilliseconds) {
    Post(P == 0x40 ? MENU_KEY_SPECIAL_3 : MENU_KEY_SPECIAL_2, Button, Time);
    H |= P;
    return;
  }
  if (P == CombinationMask && (H & CombinationMask) == 0 && Time >= CombinationMilliseconds) {
    Post(MENU_KEY_COMBINATION, Button, Time);
    H |= CombinationMask;
  }
}

void OnReleased(uint16_t Button, uint32_t Time, uint32_t Bit) {
  uint32_t P = Keys.Pressed;
  if ((Keys.Handled & P) == 0) {
    if (P == 0x20) Post(MENU_KEY_OK, Button, Time);
    if (P == 0x40) Post(MENU_KEY_BACK, Button, Time);
    if (P == 0x80) Post(MENU_KEY_SPECIAL_1, Button, Time);
  }
  Keys.Pressed &= ~Bit;
  Keys.Handled &= ~Bit;
}

}  // namespace

void Controller_OnButtonEvent(uint16_t Event, uint16_t Button, uint32_t Time) {
  if (Button > 6) return;
  std::lock_guard<std::mutex> Lock(KeysMutex);
  uint32_t Bit = 1u << (Button + 1);
  switch (Event) {
    case BUTTON_EVENT_PRESSED:
      Keys.Pressed |= Bit;
      Keys.Handled &= ~Bit;
      break;
    case BUTTON_EVENT_HELD:
      OnHeld(Button, Time);
      break;
    case BUTTON_EVENT_RELEASED:
      OnReleased(Button, Time, Bit);
      break;
    default:
      break;
  }
}

void Controller_EnableKeyEvents() { KeyEventsEnabled.store(1, std::memory_order_release); }

void Controller_ResetKeyEventsForTest() {
  std::lock_guard<std::mutex> Lock(KeysMutex);
  Keys = KeyState{};
  KeyEventsEnabled.store(0);
}
