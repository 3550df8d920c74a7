// The screens of the weekly-timer editor's pages, the day axis with the
// windows' bars, and the two commands that lead into the editor from a
// function's or circuit's page.
#include <algorithm>

#include "control/common/weekly_timers.h"
#include "platform/platform.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/wochenschaltuhr.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/value_access.h"
#include "values/value_info.h"

namespace {

constexpr int32_t ScreenWidth = 128;
// The day axis: one pixel per quarter hour from x 16.
constexpr int32_t AxisX = 16;
constexpr int32_t AxisWidth = 96;
constexpr int32_t AxisY = 24;
constexpr int32_t TickY = 26;
constexpr int32_t HourLabelY = 30;
constexpr int32_t BarY = 18;
constexpr int32_t BarHeight = 6;
constexpr int32_t MinutesPerPixel = 15;
// The two list rows under the axis.
constexpr int32_t RowY[3] = {0, 34, 48};
constexpr uint16_t KindTimerNumber = 291;

constexpr const ValueId (&ViewWindow)[6] = WSU_GRUPPENANSICHT_FENSTER;
constexpr const ValueId (&ChoiceWindow)[6] = WSU_GRUPPENAUSWAHL_FENSTER;

void Finish() {
  Anzeige_ZeichneScrollPfeile();
  Anzeige_GibBildAus();
}

// A bar from x0 to x1 (exclusive); the marked window's pixels in rows 19..23
// are cleared where row and column offsets add up to an odd number.
void Bar(int32_t X0, int32_t X1, bool Marked) {
  if (X1 <= X0) return;
  Gfx_FillRect(X0, BarY, X1 - X0, BarHeight, GFX_DARK);
  if (!Marked) return;
  for (int32_t Y = BarY + 1; Y < AxisY; ++Y) {
    for (int32_t X = X0; X < X1; ++X) {
      if (((AxisY - Y) + (X - AxisX)) % 2 != 0) Gfx_SetPixel(X, Y, GFX_LIGHT);
    }
  }
}

void DrawWindow(uint32_t Window, bool Marked) {
  if (Window == 0) return;
  const int32_t Start = static_cast<int32_t>(Window & 0xFFFF);
  const int32_t End = static_cast<int32_t>(Window >> 16);
  const int32_t StartX = AxisX + Start / MinutesPerPixel;
  const int32_t EndX = AxisX + (End + MinutesPerPixel - 1) / MinutesPerPixel;
  if (Start < End) {
    Bar(StartX, std::min(EndX, AxisX + AxisWidth), Marked);
  } else if (Start > End) {
    // Over midnight: from the start to the end of the axis, and from its
    // beginning to the end.
    Bar(StartX, AxisX + AxisWidth, Marked);
    Bar(AxisX, EndX, Marked);
  }
  // A start equal to its end never switches on: no bar.
}

// The heading across the width, the day axis, the bars and the two lines.
void DrawDayPage(const ValueId (&Windows)[6], bool MarkCurrent) {
  const MenuEngineState& E = MenuEngine;
  MenuDraw_ClearWithRule(1);
  if (E.VisibleCount > 0) MenuDraw_Line(E.VisibleLines[0], 0, RowY[0], ScreenWidth, MENU_ROW_HEIGHT, &Font_Medium,
                                        &Font_Medium);
  uint32_t Values[6];
  for (int32_t i = 0; i < 6; ++i) Values[i] = static_cast<uint32_t>(Value_GetById(Windows[i]));
  // The current line's window: the window lines come first, in order.
  int32_t Marked = 0;
  if (MarkCurrent) {
    const MenuItem* Item = Menu_GetSelectedItem();
    for (int32_t i = 0; Item != nullptr && i < 6; ++i) {
      if (Item->ValueId == Windows[i]) Marked = i + 1;
    }
  }
  Anzeige_ZeichneWochenschaltuhrTag(Values, Marked);
  for (int32_t Row = 1; Row <= 2; ++Row) {
    const int64_t Index = int64_t{E.SelectedLine} + Row - E.CursorRow;
    if (Index < 1 || Index >= E.VisibleCount) continue;
    MenuDraw_Line(E.VisibleLines[Index], 10, RowY[Row], ScreenWidth - 10, MENU_ROW_HEIGHT, &Font_Medium,
                  &Font_Medium);
  }
  if (E.CursorRow >= 1 && E.CursorRow <= 2) MenuDraw_Image(0, RowY[E.CursorRow] + 4, &Bmp_Cursor);
}

void DrawList() { Anzeige_ZeichneListe(0); }

// Draw events are the screen's; the rest goes to the editor's handler of the
// page, then to the list behaviour every page shares.
uint32_t Screen(uint16_t Event, uint16_t Argument1, uint32_t Argument2, void (*Draw)(),
                uint32_t (*Editor)(uint16_t, uint16_t, uint32_t)) {
  if (Event == MENU_EVENT_DRAW) {
    Draw();
    Finish();
    return 1;
  }
  if (Editor(Event, Argument1, Argument2)) return 1;
  return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
}

void DrawGroupView() { DrawDayPage(ViewWindow, true); }
void DrawGroupChoice() { DrawDayPage(ChoiceWindow, false); }

// The page's first visible line shows the function's name: the editor's
// heading.
const MenuItem* TitleOfCurrentPage() {
  const MenuEngineState& E = MenuEngine;
  if (E.VisibleCount == 0 || E.VisibleLines[0] == nullptr) return nullptr;
  return E.VisibleLines[0]->Item;
}

}  // namespace

void Anzeige_ZeichneWochenschaltuhrTag(const uint32_t (&Fenster)[6], int32_t Markiert) {
  Gfx_FillRect(AxisX, AxisY, AxisWidth, 1, GFX_DARK);
  for (int32_t Hour = 0; Hour < 24; ++Hour) {
    const int32_t X = AxisX + 4 * Hour;
    if (Hour % 6 != 0) {
      Gfx_FillRect(X, TickY, 1, 1, GFX_DARK);
      continue;
    }
    Gfx_FillRect(X, TickY, 1, 3, GFX_DARK);
    TextLine[0] = 0;
    Text_AppendNumber(Hour, 10, 2, 0, 1);
    MenuDraw_Text(TextLine, &Font_Digits, X - 3, HourLabelY);
  }
  for (int32_t i = 0; i < 6; ++i) DrawWindow(Fenster[i], Markiert == i + 1);
}

uint32_t Anzeige_WsuUebersicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Screen(Event, Argument1, Argument2, DrawList, Menu_Wochenschaltuhr_Uebersicht);
}
uint32_t Anzeige_WsuGruppenansicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Screen(Event, Argument1, Argument2, DrawGroupView, Menu_Wochenschaltuhr_Gruppenansicht);
}
uint32_t Anzeige_WsuGruppenauswahl(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Screen(Event, Argument1, Argument2, DrawGroupChoice, Menu_Wochenschaltuhr_Gruppenauswahl);
}
uint32_t Anzeige_WsuTageauswahl(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Screen(Event, Argument1, Argument2, DrawList, Menu_Wochenschaltuhr_Tageauswahl);
}
uint32_t Anzeige_WsuZeitfensteransicht(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Screen(Event, Argument1, Argument2, DrawList, Menu_Wochenschaltuhr_Zeitfensteransicht);
}

void MenuCommands_ShowWochenschaltuhr(const MenuItem* Item) {
  if (Item == nullptr) return;
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfoById(Item->SecondValueId, Value_GetById(Item->SecondValueId), &Info);
  if (Info.Kind != KindTimerNumber) Platform_Fatal(ZVM_SOURCE_PATH, __LINE__, "Unsupported root type ID");
  const ValueId Week = Wsu_GetWocheWertId(Value_GetById(Item->SecondValueId));
  // The heading reads as the title of the page the timer belongs to (its
  // text and the number or name after it); a title without such a value
  // names no function, and the heading says "timer".
  const MenuItem* Title = TitleOfCurrentPage();
  ValueId Heading = Title != nullptr ? Title->LabelValueId : 0;
  const SprachText* Text = Title != nullptr ? Title->Label : nullptr;
  if (Heading == 0) {
    Heading = Id_Wochenschaltuhr_Ueberschrift;
    Text = nullptr;
    Value_SetRawById(Heading, 0);
  }
  if (Week != 0) Menu_Wochenschaltuhr_Bearbeite(Week, Heading, Text);
}

void MenuCommands_ToggleWochenschaltuhrOption(const MenuItem* Item) {
  if (Item == nullptr || Item->ValueId == 0 || Item->SecondValueId == 0) return;
  // A level that may not change the option takes no timer either.
  ValueInfo Info;
  if (!Anzeige_IstWertBearbeitbar(Item->ValueId, &Info)) return;
  if (Value_GetById(Item->SecondValueId) <= 0) {
    const int32_t Number = Wsu_AllocateSchaltuhr(Item->SecondValueId);
    if (Number < 0) {
      Menu_OpenMenu(MENU_OutOfWochenschaltuhren);
      return;
    }
    Value_SetById(Item->SecondValueId, Number);
  }
  Anzeige_BearbeiteWert(Item->ValueId);
}

// The heading when the page names none.
uint32_t Format_WochenschaltuhrUeberschrift(ValueId, int32_t, uint32_t) { return Text_AppendText(&Txt_M_Schaltuhr); }
