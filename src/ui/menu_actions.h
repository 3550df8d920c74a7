// The menu actions: the callbacks that OK runs on a line. Most are generated
// from the menu data (tools/gen_menus.py), one short function each, and call
// the helpers below; the action table holds every action with its name,
// sorted by name.
#pragma once

#include <cstdint>

#include "ui/menu_model.h"
#include "values/value_table.h"

extern const uint32_t MenuActions_Count;
extern const MenuAction MenuActions_Table[];
extern const char* const MenuActions_Names[];

// Opens the value editor for the item's value (the generic line action).
void Menu_ActionEditLineValue(const MenuItem* Item);
// The same for the fixed value Schema.
void Menu_ActionEditValue_Schema(const MenuItem* Item);
// Leaves the current page with result 0.
void Menu_ActionMenuBack(const MenuItem* Item);

// The value editors and the confirmation dialog come with the editor pages;
// until they are installed an edit or a reset does nothing.
using MenuValueEditor = void (*)(const MenuItem* Item, ValueId Id);
void MenuActions_InstallValueEditor(MenuValueEditor Editor);
// Asks before Id is set to Number; sets it only on a yes.
using MenuResetConfirmation = void (*)(const MenuItem* Item, ValueId Id, int32_t Number);
void MenuActions_InstallResetConfirmation(MenuResetConfirmation Confirmation);

// The helpers of the generated actions.
void MenuActions_Jump(uint16_t MenuId);
void MenuActions_ResetValue(const MenuItem* Item, ValueId Id);
void MenuActions_SetValue(ValueId Id, int32_t Number);
void MenuActions_SetLanguage(int32_t Index);
// Toggles the activation bit of a module or remote control; on activation a
// remote control takes its current fitting (Fitted := Current, when given)
// and the message page opens.
void MenuActions_ToggleActivation(ValueId Active, ValueId Fitted, ValueId Current, uint16_t MessagePage);
// A command whose dialog or screen is not there yet: does nothing.
void MenuActions_NotYet(const MenuItem* Item);
