// The weekly-timer editor: the work copy of one timer, its day groups, the
// windows of the group being edited and the commands of the five pages.
#include <cstring>
#include <utility>

#include "control/common/weekly_timers.h"
#include "platform/platform.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/wochenschaltuhr.h"
#include "ui/test_support.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/value_access.h"
#include "values/value_info.h"

namespace {

constexpr int32_t Days = 7;
constexpr int32_t Windows = WSU_FENSTER_PRO_TAG;
// Start and end alternate: window i has its start at 2 * i and its end at 2 * i + 1.
constexpr int32_t TimesPerDay = 2 * Windows;
constexpr int32_t Groups = 7;
constexpr int32_t DayChoices = 10;
constexpr int32_t Empty = -1;
// The kinds of the timer's week value and of a function's timer number.
constexpr uint16_t KindWeek = 290;
// The bytes the editor saves: the days and the initialised byte.
constexpr uint32_t SavedBytes = 86;
// Results the window page is left with.
constexpr uint16_t ResultSave = 1234;
constexpr uint16_t ResultDelete = 4321;

constexpr ValueId GroupMask[Groups] = {
    Id_WsuMenu_Gruppe1_TageauswahlMaske, Id_WsuMenu_Gruppe2_TageauswahlMaske, Id_WsuMenu_Gruppe3_TageauswahlMaske,
    Id_WsuMenu_Gruppe4_TageauswahlMaske, Id_WsuMenu_Gruppe5_TageauswahlMaske, Id_WsuMenu_Gruppe6_TageauswahlMaske,
    Id_WsuMenu_Gruppe7_TageauswahlMaske};
constexpr const ValueId (&ViewWindow)[6] = WSU_GRUPPENANSICHT_FENSTER;
constexpr const ValueId (&ChoiceWindow)[6] = WSU_GRUPPENAUSWAHL_FENSTER;
// The day choice's entries in page order: their bit, name and days.
struct DayChoice {
  // Selected is 0 or 1. Name holds the entry's index in Choices while it is offered and -1 while
  // it is hidden. Bit 0 of Mask is Monday.
  ValueId Selected;
  ValueId Name;
  int32_t Mask;
};
constexpr DayChoice Choices[DayChoices] = {
    {Id_WsuMenu_Tageauswahl_MoBisSo_Auswahl, Id_WsuMenu_Tageauswahl_MoBisSo_Name, 0x7F},
    {Id_WsuMenu_Tageauswahl_MoBisFr_Auswahl, Id_WsuMenu_Tageauswahl_MoBisFr_Name, 0x1F},
    {Id_WsuMenu_Tageauswahl_SaBisSo_Auswahl, Id_WsuMenu_Tageauswahl_SaBisSo_Name, 0x60},
    {Id_WsuMenu_Tageauswahl_Mo_Auswahl, Id_WsuMenu_Tageauswahl_Mo_Name, 0x01},
    {Id_WsuMenu_Tageauswahl_Di_Auswahl, Id_WsuMenu_Tageauswahl_Di_Name, 0x02},
    {Id_WsuMenu_Tageauswahl_Mi_Auswahl, Id_WsuMenu_Tageauswahl_Mi_Name, 0x04},
    {Id_WsuMenu_Tageauswahl_Do_Auswahl, Id_WsuMenu_Tageauswahl_Do_Name, 0x08},
    {Id_WsuMenu_Tageauswahl_Fr_Auswahl, Id_WsuMenu_Tageauswahl_Fr_Name, 0x10},
    {Id_WsuMenu_Tageauswahl_Sa_Auswahl, Id_WsuMenu_Tageauswahl_Sa_Name, 0x20},
    {Id_WsuMenu_Tageauswahl_So_Auswahl, Id_WsuMenu_Tageauswahl_So_Name, 0x40},
};

// Menu_Wochenschaltuhr_Bearbeite fills this, the pages' commands change Copy, and SaveRecord
// writes Copy through Record, which points at the timer's own record.
struct EditorState {
  WsuSchaltuhr* Record;
  int32_t Number;
  ValueId Heading;
  const SprachText* HeadingText;
  // Minutes of the day (0 .. 1440), -1 for an empty time.
  int16_t Copy[Days][TimesPerDay];
  // The window value the window page was opened for.
  ValueId PendingWindow;
};

EditorState Editor;

int32_t Get(ValueId Id) { return Value_GetById(Id); }
void Set(ValueId Id, int32_t Value) { Value_SetRawById(Id, Value); }

// Gives 5 for Saturday and Sunday (0x60) and -1 for an empty mask.
int32_t LowestDay(int32_t Mask) {
  for (int32_t Day = 0; Day < Days; ++Day) {
    if (Mask & (1 << Day)) return Day;
  }
  return -1;
}

// A record without its initialised bit reads as a week of empty times, whatever its bytes hold.
// Otherwise quarter hours become minutes: step 26 gives 390, which is 06:30.
void ReadRecord() {
  const bool Initialised = Editor.Record != nullptr && (Editor.Record->Initialisiert & 1) != 0;
  for (int32_t Day = 0; Day < Days; ++Day) {
    for (int32_t i = 0; i < TimesPerDay; ++i) {
      const uint8_t Step = Initialised ? Editor.Record->Tag[Day].Fenster[i / 2][i % 2] : WSU_LEER;
      Editor.Copy[Day][i] = Step == WSU_LEER ? int16_t{Empty} : static_cast<int16_t>(Step * WSU_MINUTEN_PRO_SCHRITT);
    }
  }
}

// Minutes that are no quarter hour are cut to the one below.
void SaveRecord() {
  // The whole week is written, not just the days changed. Copy keeps its uncut minutes: 397 is
  // stored as step 26 and becomes 390 once the record is read again.
  WsuSchaltuhr* R = Editor.Record;
  if (R == nullptr) return;
  for (int32_t Day = 0; Day < Days; ++Day) {
    for (int32_t i = 0; i < TimesPerDay; ++i) {
      const int32_t Minutes = Editor.Copy[Day][i];
      R->Tag[Day].Fenster[i / 2][i % 2] =
          Minutes < 0 ? WSU_LEER : static_cast<uint8_t>(Minutes / WSU_MINUTEN_PRO_SCHRITT);
    }
  }
  // Without this bit ReadRecord would take the saved week for empty.
  R->Initialisiert |= 1;
  Settings_MarkChanged(R, SavedBytes, 0);
}

bool DayIsEmpty(int32_t Day) {
  for (int16_t Time : Editor.Copy[Day]) {
    if (Time >= 0) return false;
  }
  return true;
}

// Days with the same programme form a group, numbered by their first day;
// the group of the days without a window, and the group LeaveOut, get mask 0.
void Regroup(int32_t LeaveOut) {
  // With Monday to Friday alike and an empty weekend the groups are 0x1F and 0x60; the first mask
  // value gets 0x1F, the second 0.
  int32_t Masks[Groups] = {};
  int32_t First[Groups] = {};
  int32_t Count = 0;
  int32_t GroupOf[Days] = {};
  for (int32_t Day = 0; Day < Days; ++Day) {
    int32_t Group = -1;
    for (int32_t Earlier = 0; Earlier < Day && Group < 0; ++Earlier) {
      // Compares the times as they lie, so the same windows in another order make a different
      // group.
      if (std::memcmp(Editor.Copy[Earlier], Editor.Copy[Day], sizeof Editor.Copy[Day]) == 0) Group = GroupOf[Earlier];
    }
    if (Group < 0) {
      Group = Count++;
      First[Group] = Day;
    }
    GroupOf[Day] = Group;
    Masks[Group] |= 1 << Day;
  }
  for (int32_t Group = 0; Group < Groups; ++Group) {
    // A group not shown leaves a 0 in its place; later ones do not move up. LeaveOut has to equal
    // a group's whole mask, so a part of a group leaves nothing out.
    const bool Shown = Group < Count && !DayIsEmpty(First[Group]) && (LeaveOut == 0 || Masks[Group] != LeaveOut);
    Set(GroupMask[Group], Shown ? Masks[Group] : 0);
  }
}

// Ascending as unsigned numbers (so by end, then start), empty windows last.
void SortWindows(const ValueId (&Ids)[Windows]) {
  // The end lies in the upper 16 bits, so 06:00 to 08:00 comes before 05:00 to 09:00.
  uint32_t W[Windows];
  for (int32_t i = 0; i < Windows; ++i) W[i] = static_cast<uint32_t>(Get(Ids[i]));
  for (int32_t Pass = 0; Pass < Windows - 1; ++Pass) {
    for (int32_t i = 0; i + 1 < Windows - Pass; ++i) {
      // 0 is the smallest number but means empty, so it is compared separately and moved to the
      // back.
      const bool Swap = W[i] == 0 ? W[i + 1] != 0 : W[i + 1] != 0 && W[i] > W[i + 1];
      if (Swap) std::swap(W[i], W[i + 1]);
    }
  }
  for (int32_t i = 0; i < Windows; ++i) Set(Ids[i], static_cast<int32_t>(W[i]));
}

// Relies on sorted windows: with the empty ones last, an empty last window means there is room for
// another.
void UpdateNewWindowPossible() {
  Set(Id_WsuMenu_Gruppenansicht_NeuesZeitfensterMoeglich, Get(ViewWindow[Windows - 1]) == 0 ? 1 : 0);
}

// The windows of the group's first day into the window values Ids.
void LoadWindows(int32_t Mask, const ValueId (&Ids)[Windows]) {
  // The lowest day speaks for all. Days picked by hand may differ; they all take over the first
  // day's windows with the next WriteGroup. Mask 0 gives empty windows.
  const int32_t Day = LowestDay(Mask);
  for (int32_t i = 0; i < Windows; ++i) {
    const uint32_t W = Day < 0 ? 0
                               : Menu_Wochenschaltuhr_PackeZeitfenster(Editor.Copy[Day][2 * i],
                                                                       Editor.Copy[Day][2 * i + 1]);
    Set(Ids[i], static_cast<int32_t>(W));
  }
}

void LoadGroup(int32_t Mask) {
  LoadWindows(Mask, ViewWindow);
  SortWindows(ViewWindow);
  UpdateNewWindowPossible();
}

// The group view's windows onto every day of the group being edited, then
// saved and grouped anew. Sorted first, so that days with the same windows
// always hold them in the same order and fall into one group.
void WriteGroup() {
  SortWindows(ViewWindow);
  const int32_t Mask = Get(Id_WsuMenu_Gruppenansicht_Tageauswahl);
  for (int32_t Day = 0; Day < Days; ++Day) {
    if ((Mask & (1 << Day)) == 0) continue;
    for (int32_t i = 0; i < Windows; ++i) {
      int32_t Start = 0;
      int32_t End = 0;
      Menu_Wochenschaltuhr_EntpackeZeitfenster(static_cast<uint32_t>(Get(ViewWindow[i])), &Start, &End);
      Editor.Copy[Day][2 * i] = static_cast<int16_t>(Start);
      Editor.Copy[Day][2 * i + 1] = static_cast<int16_t>(End);
    }
  }
  SaveRecord();
  Regroup(0);
}

void EditGroup(int32_t Mask) {
  // The mask is kept in this value because WriteGroup and the group choice page read it later. The
  // windows are loaded before the page opens and builds its lines from them.
  Set(Id_WsuMenu_Gruppenansicht_Tageauswahl, Mask);
  LoadGroup(Mask);
  Menu_OpenMenu(MENU_WsuGruppenansicht);
}

// Leaves the window page: on save the edited times are taken, on delete the
// window is emptied, otherwise it stays; the group is written either way.
uint32_t WindowPageLeft(uint16_t Result, uint16_t, uint32_t Argument) {
  const ValueId Window = static_cast<ValueId>(Argument);
  int32_t Start = 0;
  int32_t End = 0;
  Menu_Wochenschaltuhr_EntpackeZeitfenster(static_cast<uint32_t>(Get(Window)), &Start, &End);
  if (Result == ResultSave) {
    Start = Get(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tAnfang);
    End = Get(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tEnde);
  } else if (Result == ResultDelete) {
    Start = Empty;
    End = Empty;
  }
  // If one time is still unset the pair packs to 0, so saving half a window empties it.
  Set(Window, static_cast<int32_t>(Menu_Wochenschaltuhr_PackeZeitfenster(Start, End)));
  WriteGroup();
  Menu_RequestRedraw();
  return 0;
}

// The page works on separate start and end values, so leaving it without saving keeps the window.
// An empty window opens with both times at -1 and NichtNeu at 0.
void EditWindow(ValueId Window) {
  int32_t Start = 0;
  int32_t End = 0;
  const uint32_t Value = static_cast<uint32_t>(Get(Window));
  Menu_Wochenschaltuhr_EntpackeZeitfenster(Value, &Start, &End);
  Set(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tAnfang, Start);
  Set(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tEnde, End);
  Set(Id_WsuMenu_Zeitfensteransicht_NichtNeu, Value != 0 ? 1 : 0);
  Editor.PendingWindow = Window;
  Menu_PushAndEnter(MENU_WsuZeitfensteransicht, WindowPageLeft, Window);
}

// Keeps the choices free of overlap: an entry not chosen itself is hidden once it shares a day
// with a chosen one. With Monday to Friday chosen the mask is 0x1F; the whole week and the five
// single days go, while the weekend, Saturday and Sunday stay.
void RecomputeDayChoice() {
  int32_t Mask = 0;
  for (const DayChoice& C : Choices) {
    if (Get(C.Selected) != 0) Mask |= C.Mask;
  }
  for (int32_t i = 0; i < DayChoices; ++i) {
    const bool Hidden = Get(Choices[i].Selected) == 0 && (Choices[i].Mask & Mask) != 0;
    Set(Choices[i].Name, Hidden ? -1 : i);
  }
  Set(Id_WsuMenu_Tageauswahl_Tageauswahl, Mask);
}

// A chosen mask becomes the group being edited; the overview's stack entry
// is left for the group view, so that back from it leads to the overview.
uint32_t DayChoiceLeft(uint16_t Result, uint16_t, uint32_t) {
  const int32_t Mask = static_cast<int8_t>(Result & 0x7F);
  if (Mask == 0) return 0;
  Menu_PopMenu(0, 1);
  EditGroup(Mask);
  return 1;
}

// Copies the chosen group's windows onto the days being edited; the source days stay as they are.
// If both then hold the same times in the same order, Regroup joins them.
uint32_t GroupChoiceLeft(uint16_t Result, uint16_t, uint32_t) {
  const int32_t Mask = Result & 0x7F;
  if (Mask != 0) {
    LoadWindows(Mask, ViewWindow);
    WriteGroup();
    UpdateNewWindowPossible();
  }
  return 0;
}

void ClearAllDays(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  for (auto& Day : Editor.Copy) {
    for (int16_t& Time : Day) Time = Empty;
  }
  SaveRecord();
  Regroup(0);
}

// Only the days of the edited group are emptied. Their mask is kept, so a window added afterwards
// goes to the same days.
void ClearGroup(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  for (ValueId Id : ViewWindow) Set(Id, 0);
  SortWindows(ViewWindow);
  UpdateNewWindowPossible();
  WriteGroup();
}

// After a yes the dialog and then the window page are left with the result.
void LeaveWindowPage(uint16_t Result) {
  Menu_PopMenu(0, 0);
  // The result is meant for WindowPageLeft alone; if another page is on top after the dialog, the
  // second pop is left out.
  if (Menu_GetCurrentMenuId() == MENU_WsuZeitfensteransicht) Menu_PopMenu(Result, 0);
}
void SaveAnswered(uint32_t, uint32_t Answer) {
  if (Answer == 1) LeaveWindowPage(ResultSave);
}
void DeleteAnswered(uint32_t, uint32_t Answer) {
  if (Answer == 1) LeaveWindowPage(ResultDelete);
}

// Three rows (heading and two lines), the first line selected.
void StartThreeRows() {
  MenuEngine.Rows = 3;
  MenuEngine.SelectedLine = 1;
  MenuEngine.CursorRow = 1;
}

uint16_t MaskResult(int32_t Mask) { return static_cast<uint16_t>(Mask & 0x7F); }

}  // namespace

// The start goes in the lower and the end in the upper 16 bits: 360 and 510 (06:00 to 08:30) give
// 510 * 65536 + 360 = 33423720. The value 0 is kept for an empty window, which a negative time
// also yields.
uint32_t Menu_Wochenschaltuhr_PackeZeitfenster(int32_t Anfang, int32_t Ende) {
  if (Anfang < 0 || Ende < 0) return 0;
  // Midnight to midnight would pack to 0 and read as empty; the full-day end keeps the two apart.
  if (Anfang == 0 && Ende == 0) Ende = static_cast<int32_t>(WSU_GANZER_TAG);
  return static_cast<uint32_t>(Anfang & 0xFFFF) | static_cast<uint32_t>(Ende & 0xFFFF) << 16;
}

// An empty window gives -1 for both times. A full-day end is turned into 0, and packing restores
// it only when the start is 0 too, so 360 to 1440 comes back as 360 to 0. Either pointer may be
// null.
void Menu_Wochenschaltuhr_EntpackeZeitfenster(uint32_t Fenster, int32_t* Anfang, int32_t* Ende) {
  int32_t Start = Empty;
  int32_t End = Empty;
  if (Fenster != 0) {
    Start = static_cast<int32_t>(Fenster & 0xFFFF);
    End = static_cast<int32_t>(Fenster >> 16);
    if (End == static_cast<int32_t>(WSU_GANZER_TAG)) End = 0;
  }
  if (Anfang != nullptr) *Anfang = Start;
  if (Ende != nullptr) *Ende = End;
}

// Takes the id of the week value or the id just before it; if neither is of the week kind,
// Platform_Fatal is called.
void Menu_Wochenschaltuhr_Bearbeite(ValueId Timer, ValueId Ueberschrift, const SprachText* Titel) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfoById(Timer, Get(Timer), &Info);
  if (Info.Kind != KindWeek) {
    Timer = static_cast<ValueId>(Timer + 1);
    ValueInfo_Clear(&Info);
    Value_GetInfoById(Timer, Get(Timer), &Info);
    if (Info.Kind != KindWeek) Platform_Fatal(ZVM_SOURCE_PATH, __LINE__, "Unsupported root type ID");
  }
  // Cleared first, so that a timer not found leaves no earlier record open for saving.
  Editor.Record = nullptr;
  Editor.Number = 0;
  for (int32_t Nr = 1; Nr <= WSU_TIMER_COUNT; ++Nr) {
    if (Wsu_GetWocheWertId(Nr) != Timer) continue;
    Editor.Record = Wsu_GetDescriptor(Nr)->Schaltuhr;
    Editor.Number = Nr;
  }
  // A week value outside the pool (the spare record) has nothing to edit.
  if (Editor.Record == nullptr) return;
  Editor.Heading = Ueberschrift;
  Editor.HeadingText = Titel;
  // Has to come before the page opens, as building the overview's lines groups the days from Copy.
  ReadRecord();
  Menu_OpenMenu(MENU_WsuUebersicht);
}

int32_t Menu_Wochenschaltuhr_GetNummer() { return Editor.Number; }

// Eintrag is an index as kept in a Name value, so the -1 of a hidden entry gives 0.
int32_t Menu_Wochenschaltuhr_TagesMaske(int32_t Eintrag) {
  return Eintrag >= 0 && Eintrag < DayChoices ? Choices[Eintrag].Mask : 0;
}

// Page handlers.

uint32_t Menu_Wochenschaltuhr_Uebersicht(uint16_t Event, uint16_t, uint32_t) {
  // The group choice page leaves the edited group out of the same mask values, so the overview has
  // to set them anew. Returning 0 passes the event on to the shared list handling.
  if (Event == MENU_EVENT_BUILD_LINES) Regroup(0);
  return 0;
}

uint32_t Menu_Wochenschaltuhr_Gruppenansicht(uint16_t Event, uint16_t, uint32_t) {
  if (Event == MENU_EVENT_BUILD_LINES) {
    SortWindows(ViewWindow);
    UpdateNewWindowPossible();
    return 0;
  }
  if (Event == MENU_EVENT_ENTERED) {
    // Returning 1 ends the event here, so the shared page handler does not act on it after the
    // rows and cursor are set.
    StartThreeRows();
    return 1;
  }
  return 0;
}

uint32_t Menu_Wochenschaltuhr_Gruppenauswahl(uint16_t Event, uint16_t, uint32_t) {
  if (Event == MENU_EVENT_BUILD_LINES) {
    // Leaves out the edited group, which would otherwise be offered as a source for itself.
    Regroup(Get(Id_WsuMenu_Gruppenansicht_Tageauswahl));
    return 0;
  }
  if (Event == MENU_EVENT_ENTERED) {
    StartThreeRows();
    return 1;
  }
  if (Event == MENU_EVENT_BEFORE_DRAW) {
    // The day axis shows the windows of the group under the cursor, so they are loaded anew before
    // the draw.
    const MenuItem* Item = Menu_GetSelectedItem();
    const int32_t Mask = Item != nullptr && Item->LabelValueId != 0 ? Get(Item->LabelValueId) : 0;
    LoadWindows(Mask, ChoiceWindow);
    if (Mask == 0) {
      for (ValueId Id : ChoiceWindow) Set(Id, 0);
    }
    return 0;
  }
  return 0;
}

uint32_t Menu_Wochenschaltuhr_Tageauswahl(uint16_t, uint16_t, uint32_t) { return 0; }

uint32_t Menu_Wochenschaltuhr_Zeitfensteransicht(uint16_t Event, uint16_t, uint32_t) {
  if (Event == MENU_EVENT_BUILD_LINES) {
    // 0 is midnight and counts as set; only a negative time is missing.
    const bool Both = Get(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tAnfang) >= 0 &&
                      Get(Id_WsuMenu_Zeitfensteransicht_Zeitfenster_tEnde) >= 0;
    Set(Id_WsuMenu_Zeitfensteransicht_Bearbeitet, Both ? 1 : 0);
  }
  return 0;
}

// Commands.

void MenuCommands_WsuUebersicht_WaehleGruppe(const MenuItem* Item) {
  if (Item == nullptr || Item->LabelValueId == 0) return;
  const int32_t Mask = Get(Item->LabelValueId);
  if (Mask != 0) EditGroup(Mask);
}

void MenuCommands_WsuUebersicht_ZeigeTageauswahl(const MenuItem*) {
  // Starts with nothing chosen, so that the recomputation offers all ten entries before the page
  // is entered.
  for (const DayChoice& C : Choices) Set(C.Selected, 0);
  RecomputeDayChoice();
  Menu_PushAndEnter(MENU_WsuTageauswahl, DayChoiceLeft, 0);
}

void MenuCommands_WsuUebersicht_Werkseinstellung(const MenuItem*) { Anzeige_OeffneLoeschdialog(0, ClearAllDays); }

void MenuCommands_WsuGruppenansicht_BearbeiteZeitfenster(const MenuItem* Item) {
  if (Item != nullptr && Item->ValueId != 0) EditWindow(Item->ValueId);
}

void MenuCommands_WsuGruppenansicht_NeuesZeitfenster(const MenuItem*) {
  // Takes the first empty slot; after saving, WriteGroup sorts the new window into place. With all
  // slots taken nothing opens.
  for (ValueId Id : ViewWindow) {
    if (Get(Id) == 0) {
      EditWindow(Id);
      return;
    }
  }
}

void MenuCommands_WsuGruppenansicht_KopiereVonGruppe(const MenuItem*) {
  Menu_PushAndEnter(MENU_WsuGruppenauswahl, GroupChoiceLeft, 0);
}

void MenuCommands_WsuGruppenansicht_Werkseinstellung(const MenuItem*) { Anzeige_OeffneLoeschdialog(0, ClearGroup); }

void MenuCommands_WsuGruppenauswahl_WaehleGruppe(const MenuItem* Item) {
  if (Item == nullptr || Item->LabelValueId == 0) return;
  Menu_PopMenu(MaskResult(Get(Item->LabelValueId)), 0);
}

void MenuCommands_WsuTageauswahl_WaehleTag(const MenuItem* Item) {
  if (Item == nullptr || Item->ValueId == 0) return;
  // Toggled first, since the mask and the hidden entries are worked out from the choices, and the
  // lines are refreshed from those.
  Set(Item->ValueId, Get(Item->ValueId) != 0 ? 0 : 1);
  RecomputeDayChoice();
  Menu_RefreshLines();
  Menu_RequestRedraw();
}

void MenuCommands_WsuTageauswahl_Uebernahme(const MenuItem*) {
  // DayChoiceLeft receives the mask; with no day chosen it is 0 and no group is opened.
  Menu_PopMenu(MaskResult(Get(Id_WsuMenu_Tageauswahl_Tageauswahl)), 0);
}

void MenuCommands_WsuZeitfensteransicht_SpeichereZeitfenster(const MenuItem*) {
  Anzeige_OeffneBestaetigungsdialog(0, 1, SaveAnswered);
}

void MenuCommands_WsuZeitfensteransicht_LoescheZeitfenster(const MenuItem*) {
  Anzeige_OeffneLoeschdialog(0, DeleteAnswered);
}

void MenuCommands_WsuBearbeiteZeit(const MenuItem* Item) {
  if (Item == nullptr || Item->ValueId == 0) return;
  const bool Unset = Get(Item->ValueId) < 0;
  const uint16_t Page = Menu_GetCurrentMenuId();
  Anzeige_BearbeiteWert(Item->ValueId);
  // An unset time is -1, and its editing starts at 0 (midnight) instead. That is done only if
  // another page has opened and the edit is for this value, so that no other edit is changed.
  if (!Unset || Menu_GetCurrentMenuId() == Page || MenuEdit.ValueId != Item->ValueId) return;
  MenuEdit.Candidate = 0;
  MenuEdit.MarkedValue = 0;
  MenuEdit_RefreshInfo();
  Menu_RequestRedraw();
}

// Texts.

uint32_t Format_WsuMenuUeberschrift(ValueId, int32_t, uint32_t Flags) {
  const ValueId Heading = Editor.Heading;
  // The title text comes first and the value's text after it, hence the append flag. A heading of
  // 0 or the menu heading's own id is not formatted as a value.
  if (Editor.HeadingText != nullptr) Text_AppendText(Editor.HeadingText);
  if (Heading == 0 || Heading == Id_WsuMenu_Ueberschrift) return Text_AppendUtf8(nullptr);
  return Value_FormatById(Heading, Get(Heading), Flags | VALUE_FORMAT_APPEND);
}

void Menu_ResetWochenschaltuhrForTest() { Editor = EditorState{}; }
