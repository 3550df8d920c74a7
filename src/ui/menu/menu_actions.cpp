/*
 * Runs the menu actions by passing them on: page changes go to the menu engine, numbers to the
 * value access, and edits, resets and commands to functions that other layers install here. Those
 * function pointers are shared file state; they start as null and are tested at each call, so the
 * layers may install them in any order.
 */
#include "ui/menu/menu_actions.h"

#include "ui/menu/menu_engine.h"
#include "ui/menus_gen.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

MenuValueEditor ValueEditor = nullptr;
MenuResetConfirmation ResetConfirmation = nullptr;
// The extra element keeps the array from having length 0 when the count is 0; the index checks
// below stop short of it.
MenuCommandHook CommandHooks[MENU_COMMAND_HOOK_COUNT + 1] = {};

}  // namespace

void MenuActions_InstallValueEditor(MenuValueEditor Editor) { ValueEditor = Editor; }

void MenuActions_InstallResetConfirmation(MenuResetConfirmation Confirmation) {
  ResetConfirmation = Confirmation;
}

void Menu_ActionEditLineValue(const MenuItem* Item) {
  if (Item != nullptr && Item->ValueId != 0 && ValueEditor != nullptr) ValueEditor(Item, Item->ValueId);
}

void Menu_ActionEditValue_Schema(const MenuItem* Item) {
  if (ValueEditor != nullptr) ValueEditor(Item, Id_Schema);
}

void Menu_ActionMenuBack(const MenuItem*) { Menu_Back(); }

void MenuActions_Jump(uint16_t MenuId) { Menu_OpenMenu(MenuId); }

void MenuActions_ResetValue(const MenuItem* Item, ValueId Id) {
  // Only a confirmed reset changes the value.
  if (ResetConfirmation != nullptr) ResetConfirmation(Item, Id, 0);
}

void MenuActions_SetValue(ValueId Id, int32_t Number) { Value_SetById(Id, Number); }

void MenuActions_SetLanguage(int32_t Index) {
  Value_SetById(Id_Language, Index);
  // Goes back only from the language page itself, so a language set elsewhere leaves the open page
  // alone.
  if (Menu_GetCurrentMenuId() == MENU_Sprache) Menu_Back();
}

// Switching off leaves Fitted as it was and opens no page. A 0 for Fitted or Current skips the
// copy but not the page.
void MenuActions_ToggleActivation(ValueId Active, ValueId Fitted, ValueId Current, uint16_t MessagePage) {
  if (Value_GetById(Active) != 0) {
    Value_SetById(Active, 0);
    Menu_RequestRedraw();
    return;
  }
  Value_SetById(Active, 1);
  if (Fitted != 0 && Current != 0) Value_SetById(Fitted, Value_GetById(Current));
  Menu_OpenMenu(MessagePage);
}

void MenuActions_NotYet(const MenuItem*) {}

void MenuActions_InstallCommandHook(uint16_t Command, MenuCommandHook Hook) {
  if (Command < MENU_COMMAND_HOOK_COUNT) CommandHooks[Command] = Hook;
}

void MenuActions_RunCommandHook(uint16_t Command, const MenuItem* Item) {
  if (Command < MENU_COMMAND_HOOK_COUNT && CommandHooks[Command] != nullptr) CommandHooks[Command](Item);
}

uint32_t MenuPages_ListHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
}

void MenuActions_ResetForTest() {
  ValueEditor = nullptr;
  ResetConfirmation = nullptr;
  for (MenuCommandHook& Hook : CommandHooks) Hook = nullptr;
}
