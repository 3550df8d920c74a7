// The menu model: the constant page table (pages with their items and
// handlers) and the line records the engine builds when a page is entered.
//
// The engine reads pages only through the table installed at start-up, so
// the application installs the generated menus and tests install small menus
// of their own. The visibility conditions, the user-level test of a line and
// the application's event filter belong to higher rooms of the user
// interface; they reach the engine through the hooks below.
#pragma once

#include <cstdint>

struct SprachText;
struct MenuItem;

// A menu action, run by OK on a line.
using MenuAction = void (*)(const MenuItem* Item);
// A page handler: non-zero when it handled the event.
using MenuPageHandler = uint32_t (*)(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// Called when a page opened with a return callback is left; non-zero (or
// entering a page) means the callback has taken over the navigation.
using MenuReturnCallback = uint32_t (*)(uint16_t Result, uint16_t TargetMenuId, uint32_t Argument);

struct MenuItem {
  const SprachText* Label;
  uint16_t Condition;     // 0 always shown; 1 .. 0x7FFF a value id; 0x8000 + n a visibility condition
  uint16_t LabelValueId;  // 0 or a value whose text follows the label
  uint16_t ValueId;       // 0 or the line's value
  uint16_t SecondValueId; // 0 or the value a toggle line switches
  MenuAction Action;      // run by OK on the line, or null
};

struct MenuDescriptor {
  const MenuItem* Items;  // item 0 is the title
  uint32_t ItemCount;
  MenuPageHandler Handler;
};

// Line styles.
enum : uint32_t {
  MENU_STYLE_PLAIN = 0,
  MENU_STYLE_HEADING = 2,  // centred in the small font
  MENU_STYLE_SUBMENU = 3,  // two chevrons right-aligned
};

// Line kinds.
enum : uint32_t {
  MENU_KIND_PLAIN = 0,
  MENU_KIND_CHECK = 0x8000,      // check mark: the value is non-zero
  MENU_KIND_TOGGLE = 0x8001,     // check box of the second value; OK switches it
  MENU_KIND_RADIO_OFF = 0x8002,
  MENU_KIND_RADIO_ON = 0x8003,
  MENU_KIND_PERCENT_BAR = 0x8004,  // bar of the value, 0 .. 100
  MENU_KIND_BUSY = 0x8005,         // busy animation
};

// Line flag bits.
enum : uint8_t {
  MENU_LINE_HIDDEN_FOR_LEVEL = 0x01,
  MENU_LINE_WAS_VISIBLE = 0x02,
  MENU_LINE_LOCKED_BY_LEVEL = 0x04,  // the value may not be edited at the current user level
};

struct MenuLine {
  const MenuItem* Item;
  uint32_t Style;
  uint32_t Kind;
  int32_t Indent;  // 12 pixels further right per level
  uint32_t Visible;
  uint32_t Selectable;
  uint8_t Flags;
};

// Pages of the menu table.
constexpr uint32_t MENU_PAGE_COUNT = 1018;
// Line records and visible-list entries (entry 0 is the title).
constexpr uint32_t MENU_LINE_CAPACITY = 175;
// Pages left behind that the engine remembers.
constexpr int32_t MENU_STACK_CAPACITY = 16;
// Pixels a nesting level moves a line's text to the right.
constexpr int32_t MENU_INDENT_PIXELS = 12;

// The page table. Count is clamped to MENU_PAGE_COUNT; null or 0 installs
// no pages.
void Menu_InstallPages(const MenuDescriptor* Pages, uint32_t Count);
// The page with that id, or null for an id outside the installed table.
const MenuDescriptor* Menu_GetDescriptor(uint16_t Id);

// Evaluates a line's condition after the engine's own test of a value-id
// condition; runs for every line (condition 0 included, whose line it only
// gives its kind); may clear visible and set style, kind, indent, selectable
// and flags.
using MenuConditionEvaluator = uint32_t (*)(const MenuItem* Item, MenuLine* Line);
// Null restores the default: conditions 0x8000 + n leave the line visible.
void Menu_InstallConditionEvaluator(MenuConditionEvaluator Evaluator);

// Runs on every line record as it is initialised, before the condition: the
// user-level test that locks lines whose value may not be edited.
using MenuLineHook = void (*)(MenuLine* Line);
void Menu_InstallLineHook(MenuLineHook Hook);

// Sees every dispatched event before the page handler; non-zero swallows it.
using MenuEventFilter = uint32_t (*)(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
void Menu_InstallEventFilter(MenuEventFilter Filter);
// Offers an event to the installed filter; 0 when there is none.
uint32_t Menu_FilterEvent(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
