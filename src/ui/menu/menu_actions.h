// The menu actions: the callbacks that OK runs on a line. Most are generated
// from the menu data (tools/gen_menus.py), one short function each, and call
// the helpers below; the action table holds every action with its name,
// sorted by name.
#pragma once

#include <cstdint>

#include "ui/menu/menu_model.h"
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

// Commands carried out by a layer above the menus (MENU_COMMAND_... of
// ui/menus_gen.h): that layer installs the function at start-up; until then
// the command does nothing.
using MenuCommandHook = void (*)(const MenuItem* Item);
void MenuActions_InstallCommandHook(uint16_t Command, MenuCommandHook Hook);
void MenuActions_RunCommandHook(uint16_t Command, const MenuItem* Item);

// The commands of the menus (src/ui/menu_commands.cpp). Each asks first
// where it changes or deletes something, and only a yes does it.
// Minimum and maximum of a temperature or pressure sensor back to 9999, of a
// humidity sensor to -1; a relay's operating time to 0 (the line's value).
void MenuCommands_ResetSensorBilanzwert(const MenuItem* Item);
void MenuCommands_ResetSensorDruckBilanzwert(const MenuItem* Item);
void MenuCommands_ResetSensorLuftfeuchtigkeitBilanzwert(const MenuItem* Item);
void MenuCommands_ResetRelaisBilanzwert(const MenuItem* Item);
// The irradiation sensor's offset adjustment (the line's value := -1) and a
// function check's acknowledgement (the line's second value := -1).
void MenuCommands_EinstrahlungOffsetAbgleich(const MenuItem* Item);
void MenuCommands_FunktionskontrolleQuittieren(const MenuItem* Item);
// The pulse counter whose reading the line's second value is: reading 0 and
// the carry-over unlocked.
void MenuCommands_WmzImpulszaehlerReset(const MenuItem* Item);
// The defaults of settings block 1, commissioning from the start, all saved.
void MenuCommands_ResetToDefaults(const MenuItem* Item);
// Memory card: eject; write the settings to a new file behind the progress page.
void MenuCommands_SDKarteAuswerfen(const MenuItem* Item);
void MenuCommands_SDKarteEinstellungenSpeichern(const MenuItem* Item);
// Screed drying: start (asks; the notice page when no circuit is chosen)
// and cancel (asks).
void MenuCommands_EstrichtrocknungStarten(const MenuItem* Item);
void MenuCommands_EstrichtrocknungAbbrechen(const MenuItem* Item);
// Opens the page whose id the line's second value holds (0..1017 only).
void MenuCommands_ExtraRefMenuJump(const MenuItem* Item);
// Opens the editor of the line's second value.
void MenuCommands_EditExtraValue(const MenuItem* Item);
// Commissioning from the start, after a yes.
void MenuCommands_InbetriebnahmeStarten(const MenuItem* Item);
// Asks before the memory card's firmware update is requested.
void MenuCommands_SDKarteUpdate(const MenuItem* Item);
// Selectable, does nothing.
void MenuCommands_Nop(const MenuItem* Item);
// Opens the status page of the first twin pump (by priority) whose flow
// check failed; nothing when none has.
void MenuCommands_ErsteFehlerhafteZwillingspumpe(const MenuItem* Item);
// Reads the settings file the line's label value names (nothing for an
// empty name) behind the progress page.
void MenuCommands_SDKarteEinstellungenLesen(const MenuItem* Item);
// Opens the settings page of the demand relay (41 or 42) being assigned.
void MenuCommands_AnforderungEinstellwerte(const MenuItem* Item);
// Opens the flow detail page of the sensor whose name the label value is.
void MenuCommands_ZeigeVolumenstromBilanzwerte(const MenuItem* Item);
void MenuCommands_ZeigeSensorBilanzwerte(const MenuItem* Item);
void MenuCommands_ZeigeRelaisBilanzwerte(const MenuItem* Item);
void MenuCommands_AktorAuswahlRelaisNr(const MenuItem* Item);
void MenuCommands_AusgangAuswahl(const MenuItem* Item);
void MenuCommands_RelaisAuswahl(const MenuItem* Item);
void MenuCommands_RelaisOderAusgangAuswahl(const MenuItem* Item);
void MenuCommands_SensorAuswahl(const MenuItem* Item);
void MenuCommands_SensorAuswahlKonfiguration(const MenuItem* Item);
void MenuCommands_SensorKonfiguration(const MenuItem* Item);
// Asks, then clears the total energy of the measurement the line's second
// value belongs to and unlocks its carry-over.
void MenuCommands_WmzResetWert(const MenuItem* Item);
// Opens the bar chart of the measurement whose history the second value is.
void MenuCommands_ZeigeWmzGraph(const MenuItem* Item);
// The weekly-timer editor's commands are in ui/wochenschaltuhr.h.

// Add, confirm and delete of the functions a user sets up (menu_functions.cpp).
// Add: the line's second value holds the id the new function gets; the
// set-up page opens with a return callback that deals with a function still
// unconfirmed. Confirm and delete: the line's second value holds the
// function's id; both ask first.
void MenuCommands_Solar_NeueWf(const MenuItem* Item);
void MenuCommands_Anlage_NeueWf(const MenuItem* Item);
void MenuCommands_Heizung_NeueWf(const MenuItem* Item);
void MenuCommands_Heizung_NeuerHeizkreis(const MenuItem* Item);
void MenuCommands_Wmz_NeueWf(const MenuItem* Item);
void MenuCommands_Solar_SpeichereWf(const MenuItem* Item);
void MenuCommands_Anlage_SpeichereWf(const MenuItem* Item);
void MenuCommands_Heizung_SpeichereWf(const MenuItem* Item);
void MenuCommands_Heizung_SpeichereHeizkreis(const MenuItem* Item);
void MenuCommands_Wmz_SpeichereWf(const MenuItem* Item);
void MenuCommands_Solar_LoescheWf(const MenuItem* Item);
void MenuCommands_Anlage_LoescheWf(const MenuItem* Item);
void MenuCommands_Heizung_LoescheWf(const MenuItem* Item);
void MenuCommands_Heizung_LoescheHeizkreis(const MenuItem* Item);
void MenuCommands_Wmz_LoescheWf(const MenuItem* Item);
// The warning before a save when a line of the page still has a sensor
// reference unset: choose (back on that line) or ignore (look for the next;
// with none left the save goes on).
void MenuCommands_WarnungAuswaehlen(const MenuItem* Item);
void MenuCommands_WarnungIgnorieren(const MenuItem* Item);
