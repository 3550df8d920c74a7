// The system picture: the plant drawn instead of listed. Picture 1 shows the
// solar store with its temperatures, the collector(s) with the solar pump and
// the heating flow; picture 2, offered while the heating part has something
// to show, the heat demands with their counters and burner, two heating
// circuits and the further pump. Pumps blink while they run, the page
// changes pictures by itself, and the corner tells whether an error is
// active.
#include "control/common/actuator_records.h"
#include "framework/zcc_aktoren.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/font.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/value_access.h"

namespace {

constexpr int32_t WheelDx = 3;
constexpr int32_t WheelDy = 3;

// The presence and running flags are filled by Anzeige_BerechneSystembild, the phase and the
// counters by the page's events. Stale starts true so that the first draw fills the flags before
// it uses them.
struct PictureState {
  bool Stale = true;
  bool SolarAktiv;
  bool Wf4Vorhanden, Wf4An;
  bool Hk1Vorhanden, Hk1An, Hk2Vorhanden, Hk2An;
  bool Anf1Vorhanden, Anf1An, Anf2Vorhanden, Anf2An;
  int32_t Blinkphase;
  // Ticks since the page was entered, a key was pressed or the pictures last changed.
  int32_t WechselZaehler;
  int32_t WachZaehler;
};
PictureState Picture;

// Temperature limits in whole degrees, metric and imperial.
struct Limits {
  int32_t Low[2];
  int32_t High[2];
};
constexpr Limits StoreLimits{{0, 32}, {99, 210}};
constexpr Limits CollectorLimits{{-40, -40}, {260, 500}};
constexpr Limits HeatingLimits{{0, 32}, {99, 210}};
// The heating flow of picture 1: the collector's low limit, the heating's high one.
constexpr Limits FlowLimits{{-40, -40}, {99, 210}};

bool Runs(uint16_t Function) {
  int8_t Priority = 0;
  int32_t Value = 0;
  Zcc_GetAusgangsWertByAktorFunktion(Anzeige_GetUmgebung(), Function, 1, &Priority, &Value);
  return Value >= 1;
}

// A circuit needs both a type and a first relay. The relay's function is looked up only then, so
// an absent circuit never shows as running.
void CircuitState(int32_t N, bool* Present, bool* On) {
  *Present = Value_GetMember(N, Heizung_HeizkreisWert::Type) != 0 &&
             Value_GetMember(N, Heizung_HeizkreisWert::Relais1_Nr) != 0;
  *On = *Present && Runs(static_cast<uint16_t>(Value_GetMember(N, Heizung_HeizkreisWert::Relais1_Funktion)));
}

void DemandState(int32_t N, bool* Present, bool* On) {
  constexpr int32_t Active = 10;
  *Present = Value_GetMember(N, Heizung_RelaisAnforderungWert::Aktiviert_Modus) != 0;
  *On = *Present && Value_GetMember(N, Heizung_RelaisAnforderungWert::Status) == Active;
}

int32_t Unit() { return Value_GetById(Id_TemperatureHysteresisSelector) != 0 ? 1 : 0; }

void DrawText(int32_t X, int32_t Y) { MenuDraw_Text(TextLine, &Font_Small, X, Y); }
// Measures what TextLine holds now, so the text has to be complete before the call and drawn
// before the next text replaces it.
int32_t Width() { return Font_TextWidth(TextLine, &Font_Small, 128, 0, 0); }

// Leaves the text in TextLine undrawn, so that the caller can place it by its width. The line is
// emptied first because Anzeige_TemperaturText only appends.
void Temperature(ValueId Id, const Limits& L) {
  TextLine[0] = 0;
  Anzeige_TemperaturText(Id, L.Low[Unit()], L.High[Unit()]);
}

void TemperatureCentred(ValueId Id, const Limits& L, int32_t X, int32_t Y) {
  Temperature(Id, L);
  DrawText(X - Width() / 2, Y);
}

void Utf8(const char* Text, int32_t X, int32_t Y) {
  TextLine[0] = 0;
  Text_AppendUtf8(Text);
  DrawText(X, Y);
}

// A pump: its housing, and its wheel unless it runs in the dark phase of
// the blinking.
void Pump(int32_t X, int32_t Y, bool On) {
  MenuDraw_Image(X, Y, &Bmp_SystemPumpHousing);
  if (!(On && Picture.Blinkphase == 0)) MenuDraw_Image(X + WheelDx, Y + WheelDy, &Bmp_SystemPumpWheel);
}

// Store, collector and heating flow are drawn on separate conditions. The collector goes by the
// system number alone, so a system up to 10100 has none even when the store is shown.
void DrawPicture1() {
  if (Picture.SolarAktiv) {
    MenuDraw_Image(0, 0, &Bmp_SystemStore);
    TemperatureCentred(Value_IdOf(4, SensorWert::Wert), StoreLimits, 22, 10);
    TemperatureCentred(Value_IdOf(3, SensorWert::Wert), StoreLimits, 22, 26);
    TemperatureCentred(Value_IdOf(2, SensorWert::Wert), StoreLimits, 22, 42);
  }
  const int32_t System = Value_GetById(Id_Solar_SystemId);
  if (System > 10100) {
    MenuDraw_Image(59, 12, &Bmp_SystemCollector);
    Utf8("S1", 70, 0);
    Temperature(Value_IdOf(1, SensorWert::Wert), CollectorLimits);
    DrawText(65 - Width(), 8);
    // Only these two systems get a pump: 10101 takes its state from relay 1, 20102 from relay 3.
    // Other numbers above 10100 show the collector without one.
    if (System == 10101 || System == 20102) {
      const bool On = Value_GetById(System == 10101 ? Value_IdOf(1, RelaisWert::Wert) : Value_IdOf(3, RelaisWert::Wert)) != 0;
      Pump(81, 22, On);
    }
    if (System == 20102) {
      MenuDraw_Image(93, 12, &Bmp_SystemCollector);
      Utf8("S6", 90, 0);
      Temperature(Value_IdOf(6, SensorWert::Wert), CollectorLimits);
      DrawText(107, 8);
    }
  }
  if (Picture.Hk1Vorhanden || Picture.Hk2Vorhanden) {
    MenuDraw_Image(51, 40, &Bmp_SystemHeatingCircuit);
    Temperature(Value_IdOf(1, Heizung_HeizkreisWert::Sensor2_Wert), FlowLimits);
    DrawText(73, 45);
  }
}

// The count is written before the mark and the text starts at a fixed x, so the count stays in
// place while the mark blinks.
void DemandLine(int32_t N, const char* Mark, bool Blinks, int32_t Y) {
  TextLine[0] = 0;
  Text_AppendNumber(Value_GetMember(N, Heizung_RelaisAnforderungWert::AnzahlAnforderungen), 10, 4, 0, 1);
  if (!(Blinks && Picture.Blinkphase == 0)) Text_AppendUtf8(Mark);
  DrawText(5, Y);
}

// The caller gives the coordinates. Circuit 2 has branch, pump and temperature 35 pixels right of
// circuit 1: 56, 61 and 66 become 91, 96 and 101.
void Circuit(int32_t N, int32_t BranchX, int32_t PumpX, const char* Mark, int32_t MarkX, int32_t TextX, bool On) {
  MenuDraw_Image(BranchX, 15, &Bmp_SystemCircuitBranch);
  Pump(PumpX, 3, On);
  Utf8(Mark, MarkX, 15);
  TemperatureCentred(Value_IdOf(N, Heizung_HeizkreisWert::Sensor1_Wert), HeatingLimits, TextX, 26);
}

void DrawPicture2() {
  if (Picture.Anf1Vorhanden || Picture.Anf2Vorhanden) {
    MenuDraw_Image(11, 25, &Bmp_SystemHeatDemand);
    // The burner appears in phase 1, in which the marks are shown as well, so both blink in step.
    if ((Picture.Anf1An || Picture.Anf2An) && Picture.Blinkphase == 1) MenuDraw_Image(16, 29, &Bmp_SystemBurner);
    if (Picture.Anf1Vorhanden) DemandLine(1, " I ", Picture.Anf1An, 12);
    if (Picture.Anf2Vorhanden) DemandLine(2, " II", Picture.Anf2An, 0);
  }
  if (Picture.Hk1Vorhanden) Circuit(1, 56, 61, "I", 48, 66, Picture.Hk1An);
  if (Picture.Hk2Vorhanden) Circuit(2, 91, 96, "II", 81, 101, Picture.Hk2An);
  if (Picture.Wf4Vorhanden) {
    MenuDraw_Image(55, 39, &Bmp_SystemPumpBranch);
    Pump(75, 45, Picture.Wf4An);
  }
}

void DrawCorner() {
  if (Value_GetById(Id_Error_AktuelleFehlerMaske) != 0) {
    MenuDraw_Image(108, 46, &Bmp_SystemWarning);
    return;
  }
  TextLine[0] = 0;
  Text_AppendUtf8("OK");
  DrawText(122 - Width(), 48);
  Gfx_DrawRect(105, 48, 20, 14, GFX_DARK);
}

}  // namespace

// Appends a reading given in tenths as whole degrees, held within Low and High. With limits 0 and
// 99 a value of 456 gives 45, -5 gives 0 and 1234 gives 99. The division cuts toward zero and does
// not round.
void Anzeige_TemperaturText(ValueId Id, int32_t Low, int32_t High) {
  const int32_t Value = Value_GetById(Id);
  constexpr int32_t LastReading = 8887;
  // Checked before the limits, as a value such as 8888 would otherwise read as High.
  if (Value < -LastReading || Value > LastReading) {
    Text_AppendUtf8("--");
  } else if (Value < Low * 10) {
    Text_AppendNumber(Low, 10, 10, 0, 0);
  } else if (Value > High * 10) {
    Text_AppendNumber(High, 10, 10, 0, 0);
  } else {
    Text_AppendNumber(Value / 10, 10, 10, 0, 0);
  }
}

// Besides the flags this writes the value that lets the second picture's line show. Entering the
// page and the picture change rebuild the menu lines after this call; a draw only refreshes the
// flags.
void Anzeige_BerechneSystembild() {
  PictureState& P = Picture;
  const ZccUmgebung* U = Anzeige_GetUmgebung();
  AppAktivierung Store{static_cast<int8_t>(Value_GetMember(1, Solar_SpWert::Aktiviert_SensorSchalter_Nr)),
                       static_cast<uint8_t>(Value_GetMember(1, Solar_SpWert::Aktiviert_Modus))};
  constexpr int32_t Active = 10;
  const int32_t SolarPresent = Value_GetById(Id_Solar_SystemId) > 9999 ? 1 : 0;
  P.SolarAktiv = App_GetAktiviertStatus(U, SolarPresent, &Store) == Active;
  P.Wf4Vorhanden = false;
  P.Wf4An = false;
  constexpr int32_t PumpType = 4;
  // Goes through all 16 without stopping at the first pump found, as a later one may be the one
  // that runs. Name serves as the function number for Runs, and 0 marks an entry to skip.
  for (int32_t N = 1; N <= 16; ++N) {
    const uint16_t Function = static_cast<uint16_t>(Value_GetMember(N, Heizung_WfWert::Name));
    if (Function == 0 || Value_GetMember(N, Heizung_WfWert::Type) != PumpType) continue;
    P.Wf4Vorhanden = true;
    if (Runs(Function)) P.Wf4An = true;
  }
  CircuitState(1, &P.Hk1Vorhanden, &P.Hk1An);
  CircuitState(2, &P.Hk2Vorhanden, &P.Hk2An);
  DemandState(1, &P.Anf1Vorhanden, &P.Anf1An);
  DemandState(2, &P.Anf2Vorhanden, &P.Anf2An);
  const bool Second = P.Anf1Vorhanden || P.Anf2Vorhanden || P.Hk1Vorhanden || P.Hk2Vorhanden || P.Wf4Vorhanden;
  Value_SetRawById(Id_Status_TeskalinLumbrixolRsInfoMenu_Bild2Vorhanden, Second ? 1 : 0);
  P.Stale = false;
}

// The selected menu line chooses the picture: item 2 of the page gives the second, any other
// selection the first. The page's draw event puts the result out afterwards.
void Anzeige_ZeichneSystembild() {
  Gfx_Clear();
  const MenuItem* Item = Menu_GetSelectedItem();
  const MenuDescriptor* Page = Menu_GetDescriptor(MenuEngine.CurrentMenuId);
  const bool Second = Page != nullptr && Page->ItemCount > 2 && Item == &Page->Items[2];
  if (Second) {
    DrawPicture2();
  } else {
    DrawPicture1();
  }
  DrawCorner();
}

uint32_t Anzeige_SystembildSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  PictureState& P = Picture;
  switch (Event) {
    case MENU_EVENT_ENTERED:
      Menu_ResetInactivityCounter();
      P.Stale = true;
      P.Blinkphase = 0;
      P.WechselZaehler = 0;
      P.WachZaehler = 0;
      // The second picture's line shows by the value computed here.
      Anzeige_BerechneSystembild();
      Menu_BuildVisibleLines();
      break;
    // A key gives the picture a full ten ticks again; the key itself goes on to the list handler
    // at the end.
    case MENU_KEY_UP:
    case MENU_KEY_DOWN:
    case MENU_KEY_LEFT:
    case MENU_KEY_RIGHT:
    case MENU_KEY_OK:
      P.WechselZaehler = 0;
      P.WachZaehler = 0;
      break;
    case MENU_KEY_BACK:
      Menu_ResetInactivityCounter();
      Menu_Back();
      return 1;
    case MENU_EVENT_DRAW:
      // Each tick sets Stale, so several draws between two ticks compute the flags just once.
      if (P.Stale) Anzeige_BerechneSystembild();
      Anzeige_ZeichneSystembild();
      // Always the same way up, whatever the display's inversion.
      Anzeige_GibBildAusOhneInvertierung();
      return 1;
    case MENU_EVENT_TICK:
      P.Blinkphase ^= 1;
      P.Stale = true;
      Menu_RequestRedraw();
      // On the tenth tick the flags are computed and the lines rebuilt before the cursor moves, so
      // that it moves over lines matching the plant's present state.
      if (++P.WechselZaehler > 9) {
        P.WechselZaehler = 0;
        Anzeige_BerechneSystembild();
        Menu_RebuildLines();
        Menu_MoveCursor(1, 1);
      }
      // While the display value is not 0 the count runs on past 61, so the reset comes with the
      // first tick after the value returns to 0; a test for exactly 61 would miss it.
      if (++P.WachZaehler >= 61 && Value_GetById(Id_MesseModus_Display) == 0) {
        Menu_ResetInactivityCounter();
        P.WachZaehler = 0;
      }
      break;
    default:
      break;
  }
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 1);
}

void Anzeige_ResetSystembildForTest() { Picture = PictureState{}; }
