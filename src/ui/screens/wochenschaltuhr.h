// The weekly-timer editor and its screens. One timer of the pool is edited
// at a time through five pages: the overview of its day groups, the group
// view with the group's six windows and their bars on a day axis, the window
// view with a window's start and end, the group choice (copy from another
// group) and the day choice (a new group). Days with the same programme form
// a group; a group's windows are edited once and written to all its days,
// and every committed change is saved at once.
//
// Everything here runs on the event thread.
#pragma once

#include <cstdint>

#include "ui/menu/menu_model.h"
#include "values/named_values.h"
#include "values/value_table.h"

// The six window values of the group being edited and of the group on the
// group choice's current line.
inline constexpr ValueId WSU_GRUPPENANSICHT_FENSTER[6] = {
    Id_WsuMenu_Gruppenansicht_Zeitfenster1, Id_WsuMenu_Gruppenansicht_Zeitfenster2,
    Id_WsuMenu_Gruppenansicht_Zeitfenster3, Id_WsuMenu_Gruppenansicht_Zeitfenster4,
    Id_WsuMenu_Gruppenansicht_Zeitfenster5, Id_WsuMenu_Gruppenansicht_Zeitfenster6};
inline constexpr ValueId WSU_GRUPPENAUSWAHL_FENSTER[6] = {
    Id_WsuMenu_Gruppenauswahl_Zeitfenster1, Id_WsuMenu_Gruppenauswahl_Zeitfenster2,
    Id_WsuMenu_Gruppenauswahl_Zeitfenster3, Id_WsuMenu_Gruppenauswahl_Zeitfenster4,
    Id_WsuMenu_Gruppenauswahl_Zeitfenster5, Id_WsuMenu_Gruppenauswahl_Zeitfenster6};

// Window values: start minutes in the low 16 bits, end minutes in the high
// 16 bits, 0 for no window; a whole day (00:00-00:00) keeps its end as 1440.
constexpr uint32_t WSU_GANZER_TAG = 1440;
uint32_t Menu_Wochenschaltuhr_PackeZeitfenster(int32_t Anfang, int32_t Ende);
// 0 gives -1 and -1; an end of 1440 gives 0.
void Menu_Wochenschaltuhr_EntpackeZeitfenster(uint32_t Fenster, int32_t* Anfang, int32_t* Ende);

// Opens the editor on the timer whose week value is Timer (or the value after
// it); the heading shows the text Titel (when given) followed by the text of
// the value Ueberschrift, as the title of the page it came from reads. A value
// of another kind is a fatal error.
void Menu_Wochenschaltuhr_Bearbeite(ValueId Timer, ValueId Ueberschrift, const SprachText* Titel = nullptr);
// The timer number being edited (0: none).
int32_t Menu_Wochenschaltuhr_GetNummer();
// The day mask of the ten day-choice entries (Mo-So, Mo-Fr, Sa-So, Monday ..
// Sunday).
int32_t Menu_Wochenschaltuhr_TagesMaske(int32_t Eintrag);

// The editor's handlers of its five pages (the screens call them for every
// event but the draw): 1 when they handled the event.
uint32_t Menu_Wochenschaltuhr_Uebersicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Menu_Wochenschaltuhr_Gruppenansicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Menu_Wochenschaltuhr_Gruppenauswahl(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Menu_Wochenschaltuhr_Tageauswahl(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Menu_Wochenschaltuhr_Zeitfensteransicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2);

// The commands of the pages' lines.
void MenuCommands_WsuUebersicht_WaehleGruppe(const MenuItem* Item);
void MenuCommands_WsuUebersicht_ZeigeTageauswahl(const MenuItem* Item);
void MenuCommands_WsuUebersicht_Werkseinstellung(const MenuItem* Item);
void MenuCommands_WsuGruppenansicht_BearbeiteZeitfenster(const MenuItem* Item);
void MenuCommands_WsuGruppenansicht_NeuesZeitfenster(const MenuItem* Item);
void MenuCommands_WsuGruppenansicht_KopiereVonGruppe(const MenuItem* Item);
void MenuCommands_WsuGruppenansicht_Werkseinstellung(const MenuItem* Item);
void MenuCommands_WsuGruppenauswahl_WaehleGruppe(const MenuItem* Item);
void MenuCommands_WsuTageauswahl_WaehleTag(const MenuItem* Item);
void MenuCommands_WsuTageauswahl_Uebernahme(const MenuItem* Item);
void MenuCommands_WsuZeitfensteransicht_SpeichereZeitfenster(const MenuItem* Item);
void MenuCommands_WsuZeitfensteransicht_LoescheZeitfenster(const MenuItem* Item);
// A window's start or end in the value editor (from 00:00 when unset).
void MenuCommands_WsuBearbeiteZeit(const MenuItem* Item);

// The heading's text: the text of the value the editor was opened with
// (the times, windows and day masks have theirs in values/value_formats.h).
uint32_t Format_WsuMenuUeberschrift(ValueId Id, int32_t Value, uint32_t Flags);

// The screens of the five pages (menu data handler names Anzeige_Wsu...).
uint32_t Anzeige_WsuUebersicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_WsuGruppenansicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_WsuGruppenauswahl(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_WsuTageauswahl(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
uint32_t Anzeige_WsuZeitfensteransicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The day axis and the bars of the six windows (values as packed above); the
// window Markiert (1..6, 0 none) checkered.
void Anzeige_ZeichneWochenschaltuhrTag(const uint32_t (&Fenster)[6], int32_t Markiert);

// The heading when the page names none: "Weekly timer".
uint32_t Format_WochenschaltuhrUeberschrift(ValueId Id, int32_t Value, uint32_t Flags);

// From a function's or circuit's page: the line's second value holds the
// timer number (kind 291); opens the editor on that timer.
void MenuCommands_ShowWochenschaltuhr(const MenuItem* Item);
// The timer option (the line's value) of a function whose timer number is
// the second value: takes a timer from the pool first when it has none
// (page 419 when all are taken), then edits the option.
void MenuCommands_ToggleWochenschaltuhrOption(const MenuItem* Item);
