// Modal and small screens of the plant: the progress page of the memory
// card's transfers, the anti-blocking run's status page with its bar, the
// heat-quantity bar chart, and the holiday function's excess-heat dump,
// which creates or deletes its block object when it is switched.
#include <algorithm>

#include "framework/zcc_bloecke.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/font.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_formats.h"

namespace {

// Page handlers for four screens, plus helpers for energy values and one value-change hook. A
// handler turns a draw event into a frame: text is composed in the shared TextLine buffer,
// measured, placed, and the finished picture handed to the output call. TextLine holds one text at
// a time, so each must be drawn before the next is composed. The progress page keeps its state in
// three Id_ModalProgress values, reset by the opener and read again at every draw and key press.
// The chart page draws through a table of callbacks that fetch history differences for the
// selected meter.
constexpr int32_t ScreenWidth = 128;

// The line's text followed by the text of its label value.
void LineText(const MenuItem* Item) {
  // Cleared before the null check, so a missing item gives an empty text and not the previous one.
  TextLine[0] = 0;
  if (Item == nullptr) return;
  Text_AppendText(Item->Label);
  if (Item->LabelValueId == 0) return;
  // The separator is added only after a label; a line with just a value starts without a blank.
  if (TextLine[0] != 0) Text_AppendUtf8(" ");
  Value_FormatById(Item->LabelValueId, Value_GetById(Item->LabelValueId),
                   uint32_t{VALUE_FORMAT_APPEND} | VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT);
}

// ---- Progress page.

const MenuItem* Subject = nullptr;

// Phase 0 means the transfer is still working; the handler holds back leaving the page as long as
// this is true.
bool Running() { return Value_GetById(Id_ModalProgress_Phase) == 0; }

// Takes positions in the page's full line list, not the visible one: 0 is the fallback title, 1
// the phase, 2 the progress, 3 the line for phase 2. Reordering the page's items breaks
// DrawProgress.
const MenuLine* Record(uint32_t Index) {
  const MenuEngineState& E = MenuEngine;
  return Index < E.LineCount ? &E.Lines[Index] : nullptr;
}

void DrawProgress() {
  MenuDraw_ClearWithRule(1);
  LineText(Subject != nullptr ? Subject : (Record(0) != nullptr ? Record(0)->Item : nullptr));
  // The width is not needed for left-aligned text; the call is made for the cut to the screen
  // width.
  Font_TextWidth(TextLine, &Font_Small, ScreenWidth, 0, FONT_CUT);
  MenuDraw_Text(TextLine, &Font_Small, 0, 0);
  if (const MenuLine* Phase = Record(1))
    MenuDraw_Line(Phase, 10, 32, ScreenWidth - 10, MENU_ROW_HEIGHT, &Font_Small, &Font_Medium);
  const int32_t Phase = Value_GetById(Id_ModalProgress_Phase);
  const MenuLine* Bottom = nullptr;
  // Progress starts at -1, so the bottom row stays empty until a value of 0 or more arrives.
  // Phases other than 0 and 2 leave it empty too.
  if (Phase == 0 && Value_GetById(Id_ModalProgress_Progress) >= 0) Bottom = Record(2);
  if (Phase == 2) Bottom = Record(3);
  if (Bottom != nullptr) MenuDraw_Line(Bottom, 10, 48, ScreenWidth - 10, MENU_ROW_HEIGHT, &Font_Small, &Font_Medium);
  Anzeige_GibBildAus();
}

// ---- Anti-blocking page.

void DrawBar(int32_t Y, int32_t Value) {
  // Each of the five segments stands for 20 units, giving a full bar at 100.
  constexpr int32_t Segments = 5, Columns = 12, Pitch = 15;
  const int32_t Left = ScreenWidth / 2 - 38;
  for (int32_t s = 0; s < Segments; ++s) {
    const int32_t X = Left + s * Pitch;
    MenuDraw_Image(X, Y + 3, &Bmp_BarSegment);
    for (int32_t k = 0; k < Columns; ++k) {
      // A column is filled when its threshold lies below Value. For 50, segments 0 and 1 are full
      // and segment 2 fills columns 0 to 5, since column 6 has threshold 10 + 40 = 50. Value 0
      // fills nothing; values above 100 simply stay full.
      if (20 * k / 12 + 20 * s < Value) MenuDraw_Image(X + 2 + k, Y + 3, &Bmp_BarFill);
    }
  }
}

void DrawAntiBlocking() {
  const MenuEngineState& E = MenuEngine;
  Gfx_Clear();
  if (E.VisibleCount > 0) {
    LineText(E.VisibleLines[0]->Item);
    Font_TextWidth(TextLine, &Font_Small, ScreenWidth, 0, FONT_CUT);
    MenuDraw_Text(TextLine, &Font_Small, 0, 0);
  }
  for (int32_t Row = 1; Row < MENU_SCREEN_ROWS; ++Row) {
    const int64_t Index = int64_t{E.SelectedLine} + Row - E.CursorRow;
    if (Index < 1 || Index >= E.VisibleCount) continue;
    const MenuLine* Line = E.VisibleLines[Index];
    const int32_t Y = MENU_ROW_HEIGHT * Row;
    if (Line->Kind == MENU_KIND_PERCENT_BAR) {
      DrawBar(Y, Line->Item != nullptr && Line->Item->ValueId != 0 ? Value_GetById(Line->Item->ValueId) : 0);
      continue;
    }
    LineText(Line->Item);
    const int32_t Width = Font_TextWidth(TextLine, &Font_Medium, ScreenWidth, 0, FONT_CUT);
    MenuDraw_Text(TextLine, &Font_Medium, (ScreenWidth - Width) / 2, Y);
  }
  Anzeige_GibBildAusOhneInvertierung();
}

// ---- Bar chart.

constexpr WmzWert History[] = {WmzWert::Verlauf0_Wh, WmzWert::Verlauf1_Wh, WmzWert::Verlauf2_Wh,
                               WmzWert::Verlauf3_Wh, WmzWert::Verlauf4_Wh, WmzWert::Verlauf5_Wh,
                               WmzWert::Verlauf6_Wh, WmzWert::Verlauf7_Wh};

int32_t ChartValue(int32_t Index) { return Wmz_VerlaufDifferenz(Anzeige_GewaehltesBalkendiagramm(), Index); }
// Number only, because the chart's heading already names the unit.
void ChartLabel(int32_t Value) { Wmz_FormatEnergie(0, Value, VALUE_FORMAT_NUMBER); }
void ChartPixel(int32_t X, int32_t Y, uint8_t Colour) { Gfx_SetPixel(X, Y, Colour); }
void ChartImage(int32_t X, int32_t Y, const Bitmap* Image) { MenuDraw_Image(X, Y, Image); }
void ChartText(const uint16_t* Text, const Font* F, int32_t X, int32_t Y, int32_t, int32_t) {
  MenuDraw_Text(Text, F, X, Y);
}

// One constant table serves every meter, since ChartValue asks for the selected one at each call.
const MenuChart Chart = {ChartPixel, ChartImage, ChartText, 4,       14, 120, 48, &Bmp_ChartArrow, &Font_Digits,
                         ChartValue, 7,          10,        6,         0, 999999, ChartLabel};

void DrawChart() {
  Gfx_Clear();
  const int32_t N = Anzeige_GewaehltesBalkendiagramm();
  TextLine[0] = 0;
  // With no valid meter selected, the heading shows the unit alone and the chart is left out
  // below.
  if (N >= 1 && N <= 7) {
    const ValueId Name = Value_IdOf(N, WmzWert::Name);
    Value_FormatById(Name, Value_GetById(Name), uint32_t{VALUE_FORMAT_APPEND} | VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT);
  }
  Text_AppendUtf8(Value_GetById(Id_EnergySelector) != 0 ? " [MBTU]" : " [kWh]");
  const int32_t Width = Font_TextWidth(TextLine, &Font_Small, ScreenWidth, 0, FONT_CUT);
  MenuDraw_Text(TextLine, &Font_Small, (ScreenWidth - Width) / 2, 0);
  if (N >= 1 && N <= 7) MenuDraw_BarChart(&Chart);
  Anzeige_GibBildAus();
}

}  // namespace

// Energy gained between two neighbouring history samples, in Wh. Index 0 is the oldest pair
// (Verlauf7 to Verlauf6), index 6 the newest (Verlauf1 to Verlauf0). An invalid meter or index
// gives 0, a missing sample -1.
int32_t Wmz_VerlaufDifferenz(int32_t N, int32_t Index) {
  if (N < Wmz_FirstNumber || N > Wmz_LastNumber || Index < 0 || Index > 6) return 0;
  // A negative reading is a sample not taken yet; the meter counts on from 0
  // after 10^9 Wh.
  constexpr int64_t Wrap = 1000000000;
  const int64_t Older = Value_GetById(Value_IdOf(N, History[7 - Index]));
  const int64_t Newer = Value_GetById(Value_IdOf(N, History[6 - Index]));
  if (Older < 0 || Newer < 0) return -1;
  // Adding Wrap before the modulo keeps the difference positive across a rollover: from 999999000
  // to 500 gives 1500. The result is below 10^9 and fits 32 bits.
  return static_cast<int32_t>((Newer + Wrap - Older) % Wrap);
}

void Anzeige_OeffneFortschritt() {
  // Read before the page opens, while the selection is still the entry whose text becomes the
  // title.
  Subject = Menu_GetSelectedItem();
  // The values are reset before opening, so the first frame cannot show the phase or progress of
  // an earlier transfer.
  Value_SetRawById(Id_ModalProgress_Result, 0);
  Value_SetRawById(Id_ModalProgress_Phase, 0);
  Value_SetRawById(Id_ModalProgress_Progress, -1);
  if (Menu_GetCurrentMenuId() != MENU_ModalProgress) Menu_OpenMenu(MENU_ModalProgress);
}

uint32_t Anzeige_FortschrittSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_EVENT_DRAW:
      DrawProgress();
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_DOWN:
    case MENU_KEY_LEFT:
    case MENU_KEY_RIGHT:
    case MENU_KEY_OK:
      // These keys are consumed and only count as activity; the page has no cursor to move.
      Menu_ResetInactivityCounter();
      return 1;
    case MENU_KEY_BACK:
      Menu_ResetInactivityCounter();
      // Not while the card works: the result would have no page to show on.
      if (!Running()) Menu_Back();
      return 1;
    case 0x1110:
    case MENU_KEY_SPECIAL_1:
    case MENU_KEY_SPECIAL_2:
    case MENU_KEY_SPECIAL_3:
      Menu_ResetInactivityCounter();
      // Global key handling waits for the end of the transfer, like the back key.
      if (!Running()) Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
      return 1;
    case MENU_EVENT_TICK:
      // The card task reports in the page's values: show them as they come.
      Menu_RequestRedraw();
      // Leaves the switch without returning, so the default handler also receives the tick.
      break;
    default:
      break;
  }
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
}

// The memory card's firmware update while it runs: back is held off until
// the update ends, and its ticks keep the page from timing out (no return
// to the status screen, no dark backlight); every event ends here.
uint32_t SdKarte_UpdateSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_EVENT_DRAW:
      MenuDraw_List(&Font_Small, &Font_Medium, 0);
      Anzeige_GibBildAus();
      break;
    case MENU_EVENT_TICK:
      Menu_ResetInactivityCounter();
      Menu_RequestRedraw();
      break;
    case MENU_EVENT_BUILD_LINES:
      // The page's lines, shown as a list without a cursor.
      Menu_BuildVisibleLines();
      break;
    case MENU_EVENT_ENTERED:
      // The default entry work is still wanted, but its result is dropped because this page
      // reports every event as handled.
      Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
      break;
    case MENU_KEY_BACK:
      if (Value_GetById(Id_SDKarte_Update_InProgress) == 0) Menu_Back();
      break;
    default:
      break;
  }
  return 1;
}

uint32_t Anzeige_BlockierschutzSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_EVENT_DRAW) {
    DrawAntiBlocking();
    return 1;
  }
  // Does not end the event: the tick goes on to the global handler and, if that declines it, to
  // the list handler.
  if (Event == MENU_EVENT_TICK) Menu_RequestRedraw();
  if (Anzeige_BehandleGlobaleEreignisse(Event, Argument1)) return 1;
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
}

uint32_t Anzeige_BalkenDiagrammSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_EVENT_DRAW:
      DrawChart();
      return 1;
    case MENU_KEY_BACK:
      Menu_ResetInactivityCounter();
      Menu_Back();
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_DOWN:
    case MENU_KEY_LEFT:
    case MENU_KEY_RIGHT:
    case MENU_KEY_OK:
    case 0x1110:
      // Consumed here so that neither the global nor the list handler acts on them.
      Menu_ResetInactivityCounter();
      return 1;
    default:
      break;
  }
  if (Anzeige_BehandleGlobaleEreignisse(Event, Argument1)) return 1;
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
}

// Appends an energy given in Wh to TextLine; Flags choose number, unit or both. The caller clears
// the buffer if it wants a fresh text.
uint32_t Wmz_FormatEnergie(int32_t, int32_t Value, uint32_t Flags) {
  const bool Mbtu = Value_GetById(Id_EnergySelector) != 0;
  if ((Flags & VALUE_FORMAT_NUMBER) != 0) {
    // 1 BTU is 0.293071 Wh and MBTU counts thousands, so 2000000 Wh reads 2000 kWh or 6824 MBTU.
    // Fractions are cut off, not rounded: 999 Wh shows 0 kWh.
    const int32_t Shown = Mbtu ? static_cast<int32_t>(Value / 0.293071 / 1000) : Value / 1000;
    Text_AppendNumber(Shown, 10, 12, 0, 0);
  }
  if ((Flags & VALUE_FORMAT_UNIT) != 0) Text_AppendUtf8(Mbtu ? " MBTU" : " kWh");
  return 0;
}

void Anzeige_UrlaubUeberwaermeGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  // Writing the same value again must not create a second block object.
  if (Old == New) return;
  constexpr int32_t SolarGroup = 1, HolidayDumpClass = 8, Instance = 1, AnyKey = 255;
  ZccUmgebung* U = Anzeige_GetUmgebung();
  if (New != 0) {
    // The object takes whatever number is free and that number is not kept, which is why switching
    // off has to search for it.
    Zcc_ErzeugeBlockObjektMitFreierNr(U, SolarGroup, HolidayDumpClass, Instance);
    return;
  }
  ZccBlockReferenz R{};
  R.Gruppe = SolarGroup;
  R.Klasse = HolidayDumpClass;
  R.Instanz = Instance;
  // 255 does not fit the signed 8-bit field and is stored as -1.
  R.Schluessel = static_cast<int8_t>(AnyKey);
  const int32_t Number = Zcc_FindeBlockObjekt(U, &R);
  // Number 0 means no such object exists, and there is nothing to delete.
  if (Number != 0) Zcc_LoescheBlockObjekt(U, SolarGroup, Number);
}

// Subject outlives the page, so a test would otherwise inherit the title of the one before.
void Anzeige_ResetFortschrittForTest() { Subject = nullptr; }
