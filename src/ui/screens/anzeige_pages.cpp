// The screens of the frame: editing rule and editor choice, dialogs, the
// application filter, list, message, editor and operator-code pages, the
// status link, the commissioning wizard and the start-up screens.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "control/common/system_scheme.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "presets/scheme_presets.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/graphics/gfx.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/wochenschaltuhr.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/value_access.h"
#include "values/value_formats.h"
#include "values/value_table.h"
#include "values/version.h"

const char* const ANZEIGE_VERSION = "1.00";
const char* const ANZEIGE_VERSION_SUFFIX = "rc3";
const char* const ANZEIGE_BUILD_ID = VERSION_BUILD_ID;

namespace {

constexpr int32_t ScreenWidth = 128;
// The application's screens: titles and headings in the small font, lines
// in the medium one, the edited value in the large one. The digits entered
// one by one are medium, so that the digit cursor at y 47 stands below them.
const Font* const TitleFont = &Font_Small;
const Font* const LineFont = &Font_Medium;
const Font* const ValueFont = &Font_Large;
const Font* const DigitFont = &Font_Medium;
// The first and last id of the heating-circuit values, which every user may edit.
constexpr uint16_t HeatingCircuitFirstId = 14279;
constexpr uint16_t HeatingCircuitLastId = 18109;
constexpr uint16_t EventWizardStep = 1;

struct PageState {
  MenuConditionEvaluator Conditions;
  uint16_t CodePage;
  uint32_t BacklightOn = 1;
  AnzeigeDialogCallback Callback;
  uint32_t CallbackArgument;
  uint16_t ResetId;
  int32_t ResetValue;
  int32_t SchemaWeight;
  // The scheme editor shows why it did not take the number.
  uint32_t SchemaRefused;
  // Commissioning wizard.
  int32_t Step;
  uint16_t LastConfirmed;
  struct Snapshot {
    uint32_t Valid;
    uint32_t Answer;
    int32_t Step;
  } Answers[2];
  // Start-up screen.
  int32_t StartPhase;
  uint32_t Ready;
};

PageState Pages;

bool IsKey(uint16_t Event) { return Event >= 0x1100 && Event <= 0x111F; }

bool AnyOf(uint16_t Kind, std::initializer_list<uint16_t> Kinds) {
  return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end();
}

bool IsEnumKind(uint16_t K) {
  return AnyOf(K, {3, 17, 20, 32, 33, 39, 70, 74, 85, 90, 95, 96, 97, 98, 100, 101, 102, 110, 119, 120, 154, 156, 175,
                   178, 180, 181, 208, 211, 213, 242, 274, 277}) ||
         (K >= 76 && K <= 78) || (K >= 256 && K <= 268 && K != 263 && K != 267);
}

// Kinds whose editor is a selection list built from the configured relays,
// outputs, actuators or sensors.
bool IsSelectionKind(uint16_t K) {
  return AnyOf(K, {8, 35, 148, 149, 151, 152, 160, 162, 164, 171, 173, 184, 188, 191, 192, 197, 198});
}

// The sensor mask a sensor-reference kind offers.
uint16_t SensorMaskOf(uint16_t K) {
  switch (K) {
    case 160: return 64;
    case 162: return 8;
    case 164: return 36;
    case 171: return 16;  // the irradiation inputs
    case 173: return 2;
    case 184: return 256;
    case 188: return 1;
    case 191: return 160;
    case 192: return 32;
    default: return 4;  // 197, 198
  }
}

// Kind 188 also offers the outdoor sensor for the second sensor of a
// heating circuit and for the sensors of a system function of type 9 (its
// third sensor at type 8).
int32_t SensorModeOf(uint16_t Id, uint16_t K) {
  if (K == 197) return 1;
  if (K != 188) return 0;
  for (int32_t n = 1; n <= 7; ++n) {
    if (Id == Value_IdOf(n, Heizung_HeizkreisWert::Sensor2_Nr)) return 2;
  }
  constexpr Anlage_WfWert Sensors[] = {Anlage_WfWert::Sensor1_Nr, Anlage_WfWert::Sensor2_Nr, Anlage_WfWert::Sensor3_Nr,
                                       Anlage_WfWert::Sensor4_Nr};
  for (int32_t n = 1; n <= 16; ++n) {
    const int32_t Type = Value_GetMember(n, Anlage_WfWert::Type);
    for (int32_t s = 0; s < 4; ++s) {
      if (Id != Value_IdOf(n, Sensors[s])) continue;
      if (Type == 9 || (Type == 8 && s == 2)) return 2;
    }
  }
  return 0;
}

uint16_t SelectionPage(uint16_t Id, uint16_t K, bool Allowed) {
  switch (K) {
    case 8:
      if (Allowed) Anzeige_AktorAuswahlOeffnen(Id);
      return 0;
    case 35:
      return Anzeige_AusgangAuswahlVorbereiten(Id, 0);
    case 148:
      return Anzeige_RelaisAuswahlVorbereiten(Id, 0, 5);
    case 149:
      return Anzeige_RelaisAuswahlVorbereiten(Id, 0, 1);
    case 151:
      return Anzeige_RelaisAuswahlVorbereiten(Id, 0, 0);
    case 152:
      return Anzeige_RelaisOderAusgangAuswahlVorbereiten(Id, 0, 5);
    default:
      return Anzeige_SensorAuswahlVorbereiten(Id, SensorMaskOf(K), SensorModeOf(Id, K));
  }
}

bool IsCarryOver(uint16_t Id) {
  for (int32_t n = 1; n <= Wmz_LastNumber; ++n) {
    if (Id != 0 && (Id == Value_IdOf(n, WmzWert::WertUebertrag) || Id == Value_IdOf(n, WmzWert::Impulszaehler_Uebertrag)))
      return true;
  }
  return false;
}

void DrawUtf8Centred(const char* Text, const Font* F, int32_t Y) {
  int32_t Width = Font_TextWidthUtf8(Text, F);
  Gfx_DrawTextUtf8(Text, F, ScreenWidth / 2 - Width / 2, Y);
}

// The dialog's working value is 1, or the value a reset or an update sets.
void OpenDialog(uint16_t Page, uint32_t Argument, int32_t Preset, AnzeigeDialogCallback Callback,
                int32_t Working = 1) {
  MenuEdit.ValueId = Id_ConfirmMenuValue;
  MenuEdit.Candidate = Working;
  MenuEdit.Answer = static_cast<uint32_t>(Preset);
  Pages.Callback = Callback;
  Pages.CallbackArgument = Argument;
  Menu_PushAndEnter(Page, nullptr, 0);
}

// A line of the wizard's page by index in the visible list.
const MenuItem* VisibleItem(int32_t Index) {
  const MenuEngineState& E = MenuEngine;
  if (Index < 0 || static_cast<uint32_t>(Index) >= E.VisibleCount || E.VisibleLines[Index] == nullptr) return nullptr;
  return E.VisibleLines[Index]->Item;
}

void WizardStep() {
  MenuEngineState& E = MenuEngine;
  int32_t Count = static_cast<int32_t>(E.VisibleCount);
  int32_t n = 1;
  if (Pages.Step >= 0 && Pages.Step + 1 < Count) {
    n = Pages.Step + 1;
  } else {
    Pages.Step = 0;
  }
  int32_t Next = n;
  const MenuItem* Line = VisibleItem(n);
  if (Line != nullptr && Line->ValueId != 0) {
    uint16_t V = Line->ValueId;
    bool Confirmed = V == Pages.LastConfirmed && (V != Id_InbetriebnahmeAbschliessen ||
                                                  Value_GetById(Id_InbetriebnahmeAbschliessen) != 0);
    if (Confirmed) {
      Pages.Step = n;
      Next = n + 1;
    } else {
      Pages.Step = 0;
      Next = 1;
    }
    E.SelectedLine = std::min(Next, std::max(Count - 1, 1));
    E.CursorRow = std::clamp<int32_t>(E.SelectedLine, 1, static_cast<int32_t>(E.Rows > 1 ? E.Rows - 1 : 1));
    const MenuItem* NextItem = VisibleItem(Next);
    if (NextItem != nullptr && NextItem->ValueId != 0) {
      if (Value_GetById(Id_InbetriebnahmeAbgeschlossen) != 0) {
        Value_SetById(Id_InbetriebnahmeAbgeschlossen, 0);
        if (Value_GetById(Id_InbetriebnahmeAbgeschlossen) != 0) {
          Menu_Back();
          return;
        }
      }
      uint16_t W = NextItem->ValueId;
      Pages.LastConfirmed = 0;
      if (W == Id_Language) {
        Menu_OpenMenu(MENU_ID_LANGUAGE);
      } else {
        if (W == Id_InbetriebnahmeAbschliessen) Value_SetRawById(Id_InbetriebnahmeAbschliessen, 1);
        Anzeige_BearbeiteWert(W);
      }
      return;
    }
  }
  // The line after the last value: the wizard ends.
  Anzeige_SetBenutzerstufe(2);
  Value_SetById(Id_InbetriebnahmeAbgeschlossen, 1);
  if (Value_GetById(Id_InbetriebnahmeAbgeschlossen) != 0) Menu_Back();
}

}  // namespace

// Operator code and user levels.

uint32_t Anzeige_IstWertBearbeitbar(uint16_t Id, ValueInfo* Info) {
  ValueInfo_Clear(Info);
  Value_GetInfoById(Id, Value_GetById(Id), Info);
  int32_t L = Anzeige_GetBenutzerstufe();
  uint16_t K = Info->Kind;
  uint32_t Allowed = AnyOf(K, {8, 35, 148, 151, 152, 162, 164, 184, 188, 192, 197, 198}) ? L >= 2
                     : (K == 70 || K == 74)                                               ? 1
                                                                                          : L >= 1;
  if (AnyOf(Id, {Id_Language, Id_AutoSommerWinterzeit, Id_Systemdatum, Id_Systemzeit, Id_EinheitenSelector,
                 Id_TemperatureHysteresisSelector, Id_FlowSelector, Id_PressureSelector, Id_EnergySelector,
                 Id_Relais_Alle_Handbetrieb, Id_Urlaubsfunktion_Tage}) ||
      (Id >= HeatingCircuitFirstId && Id <= HeatingCircuitLastId)) {
    return 1;
  }
  if (Id == Id_Schema || Id == Id_Solar_SystemId) return L >= 2 ? 1 : 0;
  return Allowed;
}

void Anzeige_BenutzerstufeFuerZeile(MenuLine* Line) {
  if (Line == nullptr || Line->Item == nullptr) return;
  // Only lines whose action edits a value are locked, by the value it edits.
  ValueId Edited = Anzeige_BearbeiteterWertDerZeile(Line->Item);
  if (Edited == 0) return;
  ValueInfo Info;
  if (!Anzeige_IstWertBearbeitbar(Edited, &Info)) {
    Line->Flags |= MENU_LINE_LOCKED_BY_LEVEL;
    Line->Selectable = 0;
  }
}

void Anzeige_SetzeBedingungsauswertung(MenuConditionEvaluator Evaluator) {
  Pages.Conditions = Evaluator;
  Menu_InstallConditionEvaluator(Anzeige_BedingungNachStufe);
}

uint32_t Anzeige_BedingungNachStufe(const MenuItem* Item, MenuLine* Line) {
  uint32_t Result = Pages.Conditions != nullptr ? Pages.Conditions(Item, Line) : 0;
  if (Anzeige_GetBenutzerstufe() >= 4) Line->Visible = 1;
  return Result;
}

// Editing a value.

Zvm_Error Anzeige_BearbeiteWert(uint16_t Id) {
  ValueInfo Info;
  uint32_t Allowed = Anzeige_IstWertBearbeitbar(Id, &Info);
  uint16_t K = Info.Kind;
  if (Id == Id_Relais_Alle_Handbetrieb) Value_SetRawById(Id, 1);
  uint16_t Page = MENU_ID_EDIT_NUMBER;
  uint16_t FollowUp = 0;
  if (IsEnumKind(K)) {
    Page = MENU_ID_EDIT_ENUM;
  } else if (IsSelectionKind(K)) {
    // The list builders prepare their page even when the level does not
    // let it open; the actuator page opens only when allowed.
    Page = SelectionPage(Id, K, Allowed != 0);
  } else if (K == 40) {
    Page = MENU_ID_EDIT_DATE_TIME;
  } else if (K == 128) {
    Page = MENU_ID_EDIT_MASK;
  } else if (K == 224) {
    Page = MENU_ID_EDIT_SYSTEM_ID;
    FollowUp = MENU_ID_CONFIRM_SAVE;
  } else if (K == 251) {
    Page = MENU_ID_EDIT_STATUS_LINK;
  } else if (K == 254) {
    Page = MENU_ID_EDIT_TIME;
  } else if (K == 275) {
    Page = MENU_ID_EDIT_DISPLAY_FACTOR;
  }
  if (Id == Id_Schema) {
    Page = MENU_ID_EDIT_SCHEMA;
    FollowUp = MENU_ID_CONFIRM_SAVE;
  } else if (IsCarryOver(Id)) {
    Page = MENU_ID_EDIT_DIGITWISE;
    FollowUp = MENU_ID_CONFIRM_SAVE;
  }
  if (Page == 0 || !Allowed) return ZVM_OK;
  MenuEdit_StartWithCurrent(Id, Page, FollowUp);
  if (FollowUp != 0) {
    MenuEdit.Answer = 1;
    // The editor's own question: a dialog left earlier without an answer
    // (back) must not answer it with its callback.
    Pages.Callback = nullptr;
  }
  return ZVM_OK;
}

void Anzeige_BetriebsartGeaendert(ValueId, const ValueDescriptor*, uint32_t, uint32_t NewValue) {
  // Holiday mode without holiday days: the days' editor opens by itself.
  if (static_cast<int32_t>(NewValue) == 4 && Value_GetById(Id_Urlaubsfunktion_Tage) == 0) {
    Menu_PostEvent(MENU_KEY_SPECIAL_3, 0, 0);
  }
}

void Anzeige_OeffneBestaetigungsdialog(uint32_t Argument, uint32_t Preset, AnzeigeDialogCallback Callback) {
  OpenDialog(MENU_ID_CONFIRM_SAVE, Argument, static_cast<int32_t>(Preset), Callback);
}
void Anzeige_OeffneLoeschdialog(uint32_t Argument, AnzeigeDialogCallback Callback) {
  OpenDialog(MENU_ID_CONFIRM_DELETE, Argument, 0, Callback);
}
void Anzeige_OeffneStartdialog(uint32_t Argument, AnzeigeDialogCallback Callback) {
  OpenDialog(MENU_ID_CONFIRM_START, Argument, 0, Callback);
}
void Anzeige_OeffneAbbruchdialog(uint32_t Argument, AnzeigeDialogCallback Callback) {
  OpenDialog(MENU_ID_CONFIRM_CANCEL, Argument, 0, Callback);
}
void Anzeige_OeffneRuecksetzdialog(uint32_t Argument, uint16_t Id, int32_t Value) {
  Pages.ResetId = Id;
  Pages.ResetValue = Value;
  OpenDialog(MENU_ID_CONFIRM_DELETE, Argument, 0, Anzeige_SetzeWertNachBestaetigung, Value);
}
void Anzeige_OeffneUpdatedialog(uint32_t Argument, uint16_t Id, int32_t Value) {
  Pages.ResetId = Id;
  Pages.ResetValue = Value;
  OpenDialog(MENU_ID_CONFIRM_UPDATE, Argument, 0, Anzeige_SetzeWertNachBestaetigung, Value);
}

void Anzeige_SetzeWertNachBestaetigung(uint32_t, uint32_t Answer) {
  if (Answer == 1 && Pages.ResetId != 0) Value_SetById(Pages.ResetId, Pages.ResetValue);
}

void Anzeige_FrageUpdate() {
  if (Menu_GetCurrentMenuId() != MENU_ID_CONFIRM_UPDATE) Anzeige_OeffneUpdatedialog(0, Id_SDKarte_Anfrage_Update, 1);
}

void Anzeige_ZeigeUpdateFehler(Zvm_Error Error) {
  Value_SetById(Id_SDKarte_Update_Fehler, Zvm_Error_GetRootCause(Error));
  if (Menu_GetCurrentMenuId() != MENU_ID_UPDATE_FAILED) Menu_OpenMenu(MENU_ID_UPDATE_FAILED);
}

uint32_t Anzeige_DialogSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  MenuEngineState& E = MenuEngine;
  switch (Event) {
    case MENU_EVENT_ENTERED:
      E.Rows = MENU_SCREEN_ROWS;
      E.SelectedLine = MenuEdit.Answer == 1 ? 1 : 2;
      E.CursorRow = E.SelectedLine;
      Anzeige_SetzeBeleuchtung(1);
      Menu_ResetInactivityCounter();
      return 1;
    case MENU_EVENT_DRAW: {
      MenuDraw_ClearWithRule(0);
      TextLine[0] = 0;
      if (E.Items != nullptr && E.ItemCount > 0) Text_AppendText(E.Items[0].Label);
      int32_t Width = Font_TextWidth(TextLine, TitleFont, ScreenWidth, 16, FONT_CUT);
      MenuDraw_Text(TextLine, TitleFont, (ScreenWidth - Width) / 2, 0);
      int32_t Free = 64 - 16 - 2 * 16;
      for (int32_t Row = 1; Row <= 2; ++Row) {
        int32_t Y = 16 * Row + Free - 9;
        uint32_t Answer = Row == 1 ? 1 : 0;
        MenuDraw_Image(10, Y + 3, MenuEdit.Answer == Answer ? &Bmp_RadioOn : &Bmp_RadioOff);
        Value_FormatById(Id_ConfirmMenuValue, static_cast<int32_t>(Answer), VALUE_FORMAT_NUMBER);
        Font_TextWidth(TextLine, LineFont, ScreenWidth - 22, 16, FONT_CUT);
        MenuDraw_Text(TextLine, LineFont, 22, Y);
      }
      Anzeige_GibBildAus();
      return 1;
    }
    case MENU_KEY_UP:
    case MENU_KEY_RIGHT:
    case MENU_KEY_DOWN:
    case MENU_KEY_LEFT:
      // Only the answer changes: an editor that led here keeps its value.
      MenuEdit.Answer = Event == MENU_KEY_UP || Event == MENU_KEY_RIGHT ? 1 : 0;
      Menu_ResetInactivityCounter();
      Menu_RequestRedraw();
      return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
    case MENU_KEY_OK: {
      Menu_ResetInactivityCounter();
      uint16_t Page = Menu_GetCurrentMenuId();
      if (Pages.Callback != nullptr) {
        AnzeigeDialogCallback Callback = Pages.Callback;
        Pages.Callback = nullptr;
        Callback(Pages.CallbackArgument, MenuEdit.Answer);
      } else if (MenuEdit.Answer == 1 && MenuEdit.ValueId != Id_ConfirmMenuValue) {
        Value_SetById(MenuEdit.ValueId, MenuEdit.Candidate);
      }
      if (Menu_GetCurrentMenuId() == Page) Menu_Back();
      return 1;
    }
    default:
      return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
  }
}

namespace {

uint32_t EditorPage(uint16_t Event, uint16_t Argument1, uint32_t Argument2, void (*Draw)(),
                    uint32_t (*Handler)(uint16_t, uint16_t, uint32_t)) {
  if (Event == MENU_EVENT_DRAW) {
    Draw();
    Anzeige_GibBildAus();
    return 1;
  }
  Anzeige_EditorTakt(Event, Argument1);
  return Handler(Event, Argument1, Argument2);
}

void DrawNumber() { MenuDraw_NumberEditor(TitleFont, LineFont, ValueFont, &Font_Small); }
void DrawEnum() {
  MenuDraw_SparseList(TitleFont, LineFont, 0);
  MenuDraw_SparseScrollMarks(0);
}
void DrawMask() {
  MenuDraw_BitSet(TitleFont, LineFont, 1);
  Anzeige_ZeichneScrollPfeile();
}
void DrawValuePage() { MenuDraw_ValuePage(TitleFont, LineFont, ValueFont); }
uint32_t SparseHandler(uint16_t E, uint16_t A, uint32_t B) { return MenuEdit_SparseListHandler(E, A, B, 0); }

}  // namespace

uint32_t Anzeige_ZahlEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawNumber, MenuEdit_ConfirmInPlaceHandler);
}
uint32_t Anzeige_AuswahlEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawEnum, SparseHandler);
}
uint32_t Anzeige_MaskenEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawMask, MenuEdit_BitSetHandler);
}
uint32_t Anzeige_DatumEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawValuePage, MenuEdit_DirectHandler);
}
namespace {

// The characters of the value's text that a field covers.
struct FieldSpan {
  int32_t First;
  int32_t Count;
};

int32_t DigitsFrom(int32_t First) {
  int32_t n = 0;
  while (First + n < TEXT_LINE_SIZE && TextLine[First + n] >= '0' && TextLine[First + n] <= '9') ++n;
  return n;
}

// The Index-th run of digits of the text (none past the last).
FieldSpan DigitRun(int32_t Index) {
  int32_t i = 0;
  for (int32_t Run = 0; i < TEXT_LINE_SIZE && TextLine[i] != 0;) {
    int32_t Length = DigitsFrom(i);
    if (Length == 0) {
      ++i;
      continue;
    }
    if (Run++ == Index) return {i, Length};
    i += Length;
  }
  return {0, 0};
}

// The value's text is in the text line when these run, as the field editor
// draws it (every field shown): day, month, year for fields 2, 1, 0. Time of day: hours, minutes; system
// number: collectors, stores, variant.
FieldSpan DateTimeSpan(int32_t Field) {
  if (Field == 2) return {0, 2};
  if (Field == 1) return {3, 2};
  return {6, DigitsFrom(6)};
}
FieldSpan FieldRun(int32_t Field) { return DigitRun(Field); }
FieldSpan DigitSpan(int32_t Field) { return {Field, 1}; }
// The factor's fields: the whole units (field 0), then one field per
// decimal, seven of them. A text with a decimal point shows the units before
// it; a text of digits alone has the decimals as its last seven digits.
constexpr int32_t FactorDecimals = 7;
FieldSpan FactorSpan(int32_t Field) {
  int32_t Leading = DigitsFrom(0);
  if (Leading < TEXT_LINE_SIZE && (TextLine[Leading] == '.' || TextLine[Leading] == ',')) {
    return Field == 0 ? FieldSpan{0, Leading} : FieldSpan{Leading + Field, 1};
  }
  int32_t Units = std::max<int32_t>(Leading - FactorDecimals, 0);
  if (Field == 0) return Units > 0 ? FieldSpan{0, Units} : FieldSpan{0, 0};
  int32_t Digit = Leading - FactorDecimals + Field - 1;
  return Digit >= 0 ? FieldSpan{Digit, 1} : FieldSpan{0, 0};
}

// The value's baseline lies in the middle of the space below the title row.
int32_t ValueTop() { return (64 - 16) / 2 + 16 - static_cast<int32_t>(ValueFont->Baseline); }

FieldSpan CurrentSpan(FieldSpan (*Span)(int32_t)) {
  TextLine[0] = 0;
  Value_FormatById(MenuEdit.ValueId, MenuEdit.Candidate, uint32_t{VALUE_FORMAT_NUMBER} | VALUE_FORMAT_UNIT);
  return MenuEdit_Field >= 0 ? Span(MenuEdit_Field) : FieldSpan{0, 0};
}

void DrawFields(FieldSpan (*Span)(int32_t)) {
  FieldSpan S = CurrentSpan(Span);
  MenuDraw_FieldEditor(TitleFont, ValueFont, -1, ValueTop(), S.First, S.Count);
}

void DrawDateTime() { DrawFields(DateTimeSpan); }
void DrawTime() { DrawFields(FieldRun); }
void DrawDigitwise() { DrawFields(DigitSpan); }
void DrawFactor() { DrawFields(FactorSpan); }

// With a confirmation page the last field leads to it; without one the
// value is set at once.
uint32_t FieldsHandler(uint16_t E, uint16_t A, uint32_t B) {
  return MenuEdit_NumberPageHandler(E, A, B, MenuEdit.ConfirmationPage != 0 ? 0 : 2);
}

}  // namespace

uint32_t Anzeige_ZiffernEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawDigitwise, FieldsHandler);
}
uint32_t Anzeige_DatumZeitEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawDateTime, MenuEdit_DateHandler);
}
uint32_t Anzeige_ZeitEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawTime, MenuEdit_DirectHandler);
}
uint32_t Anzeige_FaktorEditorSeite(uint16_t E, uint16_t A, uint32_t B) {
  return EditorPage(E, A, B, DrawFactor, MenuEdit_DirectHandler);
}

namespace {

bool IsUpKey(uint16_t Event) { return AnyOf(Event, {MENU_KEY_UP, MENU_KEY_RIGHT, MENU_KEY_FORWARD}); }
bool IsDownKey(uint16_t Event) { return AnyOf(Event, {MENU_KEY_DOWN, MENU_KEY_LEFT, MENU_KEY_BACKWARD}); }

void DrawSystemId() {
  FieldSpan S = CurrentSpan(FieldRun);
  int32_t Width = Font_TextWidth(TextLine, &Font_Large, ScreenWidth, 0, 0);
  MenuDraw_FieldEditor(TitleFont, ValueFont, std::max(0, (40 - Width) / 2), 32 + 3, S.First, S.Count);
  Anzeige_ZeichneSystemBild(static_cast<uint32_t>(MenuEdit.Candidate), MenuEdit_Field);
}

}  // namespace

void Anzeige_ZeichneSystemBild(uint32_t Number, int32_t Field) {
  int32_t Collectors = 0;
  int32_t Stores = 0;
  Schema_SplitNumber(Number, &Collectors, &Stores, nullptr);
  Collectors = std::clamp<int32_t>(Collectors, 0, 4);
  int32_t X = 40;
  for (int32_t n = 0; n < Collectors; ++n, X += 20) MenuDraw_Image(X, 20, &Bmp_EditCollector);
  int32_t CollectorsEnd = X;
  X = 40;
  if (Field >= 1) {
    if (Stores > 3) {
      // A row of more stores than fit: their count and one store.
      TextLine[0] = 0;
      Text_AppendNumber(Stores, 10, 0, 0, 0);
      Text_AppendUtf8("x");
      X += MenuDraw_Text(TextLine, &Font_Small, 40, 41) + 2;
      MenuDraw_Image(X, 40, &Bmp_EditStore);
      X += 20;
    } else {
      for (int32_t n = 0; n < Stores; ++n, X += 20) MenuDraw_Image(X, 40, &Bmp_EditStore);
    }
  }
  if (Field < 2) return;
  int32_t CollectorRow = 0;
  int32_t StoreRow = 0;
  Schema_GetRowFields(Number, &CollectorRow, &StoreRow);
  static const Bitmap* const CollectorSymbols[] = {&Bmp_EditCollectorRowPump, &Bmp_EditCollectorRowValve};
  static const Bitmap* const StoreSymbols[] = {&Bmp_EditStoreRowValve, &Bmp_EditStoreRowPumps,
                                               &Bmp_EditStoreRowExchanger};
  if (CollectorRow >= 1 && CollectorRow <= 2) MenuDraw_Image(CollectorsEnd, 22, CollectorSymbols[CollectorRow - 1]);
  if (StoreRow >= 1 && StoreRow <= 3) MenuDraw_Image(X, 44, StoreSymbols[StoreRow - 1]);
}

namespace {

// The first row of the scheme table with these digits (-1: any), or null.
const SchemaEintrag* FirstSchemeRow(int32_t AA, int32_t BB, int32_t CC) {
  const SchemaEintrag* Table = Schema_GetTabelle();
  for (int32_t i = 0; i < SCHEMA_ZEILEN; ++i) {
    const SchemaEintrag& Row = Table[i];
    if (Row.AA == AA && (BB < 0 || Row.BB == BB) && (CC < 0 || Row.CC == CC)) return &Row;
  }
  return nullptr;
}

}  // namespace

uint32_t Anzeige_SolarsystemEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_EVENT_DRAW) {
    DrawSystemId();
    Anzeige_GibBildAus();
    return 1;
  }
  Anzeige_EditorTakt(Event, Argument1);
  if (IsUpKey(Event) || IsDownKey(Event)) {
    // Collectors and stores are chosen with the first variant of their rows.
    if (MenuEdit_Field < 2) MenuEdit.Candidate = MenuEdit.Candidate / 100 * 100 + 1;
    // Only numbers the scheme table has are offered: a step passes over the
    // others, and where none lies ahead the number stays.
    const int32_t Before = MenuEdit.Candidate;
    bool Found = false;
    for (int32_t Round = 0; Round < MENU_EDIT_SEARCH_ROUNDS && !Found; ++Round) {
      if (!MenuEdit_Step(IsUpKey(Event) ? 1 : -1)) break;
      int32_t AA = 0, BB = 0, CC = 0;
      Schema_SplitNumber(static_cast<uint32_t>(MenuEdit.Candidate), &AA, &BB, &CC);
      Found = FirstSchemeRow(AA, MenuEdit_Field >= 1 ? BB : -1, MenuEdit_Field >= 2 ? CC : -1) != nullptr;
    }
    if (!Found) {
      MenuEdit.Candidate = Before;
      MenuEdit_RefreshInfo();
    }
    Menu_RequestRedraw();
    Menu_ResetInactivityCounter();
    return 1;
  }
  uint32_t Result = FieldsHandler(Event, Argument1, Argument2);
  if (Event != MENU_KEY_OK || Menu_GetCurrentMenuId() != MENU_ID_EDIT_SYSTEM_ID) return Result;
  int32_t AA = 0, BB = 0, CC = 0;
  Schema_SplitNumber(static_cast<uint32_t>(MenuEdit.Candidate), &AA, &BB, &CC);
  if (MenuEdit_Field == 1 && MenuEdit.Candidate <= 9999) {
    // No collector field: the system without solar part.
    MenuEdit.Candidate = 1;
  } else if (MenuEdit_Field >= 1 && FirstSchemeRow(AA, BB, MenuEdit_Field >= 2 ? CC : -1) == nullptr) {
    // The next field starts on the first row that the fields chosen so far have.
    const SchemaEintrag* Row = FirstSchemeRow(AA, MenuEdit_Field >= 2 ? BB : -1, -1);
    if (Row != nullptr) MenuEdit.Candidate = AA * 10000 + Row->BB * 100 + Row->CC;
  }
  return Result;
}

namespace {

// The scheme editor's answer to a number without a preset: the title, the
// two lines that say so, and the number as entered.
void DrawSchemaRefused() {
  MenuDraw_ClearWithRule(1);
  TextLine[0] = 0;
  Text_AppendText(&Txt_M_Schema);
  MenuDraw_Text(TextLine, TitleFont, 0, 0);
  const SprachText* Lines[] = {&Txt_M_KeinSchema_Zeile1, &Txt_M_KeinSchema_Zeile2};
  for (int32_t Row = 1; Row <= 2; ++Row) {
    TextLine[0] = 0;
    Text_AppendText(Lines[Row - 1]);
    MenuDraw_Text(TextLine, LineFont, 10, MENU_ROW_HEIGHT * (Row + 1) - static_cast<int32_t>(LineFont->Height));
  }
  TextLine[0] = 0;
  Value_FormatById(Id_Schema, MenuEdit.Candidate, VALUE_FORMAT_NUMBER);
  int32_t Width = Font_TextWidth(TextLine, LineFont, ScreenWidth, 16, FONT_CUT);
  MenuDraw_Text(TextLine, LineFont, (ScreenWidth - Width) / 2, MENU_ROW_HEIGHT * 4 - static_cast<int32_t>(LineFont->Height));
}

}  // namespace

uint32_t Anzeige_SchemaEditorSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_EVENT_ENTERED) {
    MenuEdit.Candidate = Value_GetById(Id_Schema);
    Pages.SchemaWeight = 1000;
    Pages.SchemaRefused = 0;
    MenuEdit_Field = 0;
    return 1;
  }
  if (Event == MENU_EVENT_DRAW) {
    if (Pages.SchemaRefused) {
      DrawSchemaRefused();
    } else {
      MenuDraw_DigitEntry(TitleFont, DigitFont, 1, 0);
    }
    Anzeige_GibBildAus();
    return 1;
  }
  if (Pages.SchemaRefused && IsKey(Event)) {
    // The key that was read the message only puts it away.
    Pages.SchemaRefused = 0;
    Menu_RequestRedraw();
    Menu_ResetInactivityCounter();
    return 1;
  }
  if (Event == MENU_KEY_OK) {
    Menu_ResetInactivityCounter();
    Pages.SchemaWeight /= 10;
    if (Pages.SchemaWeight != 0) {
      MenuEdit_Field += 1;
      Menu_RequestRedraw();
    } else if (!Schema_IsPresetOffered(MenuEdit.Candidate)) {
      // A number without a preset of this device would only wipe the
      // settings: the user is told so, and the next key starts the entry
      // again at the first digit.
      Pages.SchemaWeight = 1000;
      MenuEdit_Field = 0;
      Pages.SchemaRefused = 1;
      Menu_RequestRedraw();
    } else if (MenuEdit.ConfirmationPage != 0) {
      MenuEdit.Answer = 1;
      MenuEdit.MarkedValue = MenuEdit.Candidate;
      Menu_EnterMenu(MenuEdit.ConfirmationPage);
    } else {
      Value_SetById(MenuEdit.ValueId, MenuEdit.Candidate);
      Menu_Back();
    }
    return 1;
  }
  Anzeige_EditorTakt(Event, Argument1);
  if (MenuEdit_AutoCloseHandler(Event, Argument1, Argument2)) return 1;
  // The digit editor's weight follows the page's own.
  MenuEdit.Info.StageIncrement = Pages.SchemaWeight;
  return MenuEdit_DigitHandler(Event, Argument1, Argument2);
}

// The application filter and the list pages.

void Anzeige_SetzeBeleuchtung(uint32_t On) {
  Pages.BacklightOn = On ? 1 : 0;
  Display_SetBacklightDuty(On ? 100 : 0);
}

uint32_t Anzeige_IstBeleuchtungAn() { return Pages.BacklightOn; }

uint32_t Anzeige_BeleuchtungsFilter(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (IsKey(Event)) {
    if (Pages.BacklightOn == 0) {
      Anzeige_SetzeBeleuchtung(1);
      Menu_ResetInactivityCounter();
      return 1;
    }
    if (Event == MENU_KEY_BACK && Anzeige_IstFernzugriffAktiv()) {
      // The key ends the period only: the pages that the return to the
      // status screen closes are not left by the back key (a new function's
      // page would ask on every step back and the return would never end).
      MenuEngine.CurrentKey = 0;
      Anzeige_BeendeFernzugriff();
      return 1;
    }
    return 0;
  }
  if (Event == MENU_EVENT_TICK) {
    Platform_ServiceHook();
    if (Argument1 > ANZEIGE_BACKLIGHT_TICKS && Value_GetById(Id_MesseModus_Display) == 0) Anzeige_SetzeBeleuchtung(0);
    if (Anzeige_IstFernzugriffAktiv()) {
      Anzeige_BeschaeftigtSeite(Event, Argument1, Argument2);
      return 1;
    }
    return 0;
  }
  if (Event == MENU_EVENT_DRAW && Anzeige_IstFernzugriffAktiv()) {
    Anzeige_BeschaeftigtSeite(Event, Argument1, Argument2);
    return 1;
  }
  return 0;
}

uint32_t Anzeige_MitStatusKopf() {
  uint16_t Current = Menu_GetCurrentMenuId();
  return Current == MENU_ID_MAIN || Current == MENU_ID_STATUS || Menu_IsMenuOnStack(MENU_ID_STATUS) ? 1 : 0;
}

void Anzeige_ZeichneListe(uint32_t WithClock) {
  const MenuEngineState& E = MenuEngine;
  MenuDraw_ClearWithRule(1);
  if (E.Rows == 0) return;
  if (E.VisibleCount > 0) {
    int32_t TitleWidth = ScreenWidth;
    if (WithClock) {
      TitleWidth = ScreenWidth - 41;
      Value_FormatById(Id_Systemzeit, Value_GetById(Id_Systemzeit), VALUE_FORMAT_NUMBER);
      MenuDraw_Text(TextLine, &Font_Small, 87, 0);
    } else if (Anzeige_IstBenutzerstufeUeber1()) {
      TitleWidth = ScreenWidth - 18;
      TextLine[0] = 'E';
      TextLine[1] = 0;
      MenuDraw_Text(TextLine, &Font_Small, 110, 0);
    }
    MenuDraw_Line(E.VisibleLines[0], 0, 0, TitleWidth, MENU_ROW_HEIGHT, TitleFont, LineFont);
    for (int32_t Row = 1; Row < std::min<int32_t>(static_cast<int32_t>(E.Rows), MENU_SCREEN_ROWS); ++Row) {
      int64_t Index = int64_t{E.SelectedLine} + Row - E.CursorRow;
      if (Index < 0 || Index >= E.VisibleCount) continue;
      MenuDraw_Line(E.VisibleLines[Index], 10, MENU_ROW_HEIGHT * Row, ScreenWidth - 10, MENU_ROW_HEIGHT, TitleFont,
                    LineFont);
    }
  }
  MenuDraw_Image(0, MENU_ROW_HEIGHT * E.CursorRow + 4, &Bmp_Cursor);
}

void Anzeige_ZeichneScrollPfeile() {
  const MenuEngineState& E = MenuEngine;
  int32_t Above = E.SelectedLine - E.CursorRow;
  if (Above > 0) MenuDraw_Image(120, 1, &Bmp_ScrollUp);
  if (int64_t{Above} + E.Rows < E.VisibleCount) MenuDraw_Image(120, 8, &Bmp_ScrollDown);
}

namespace {

// The keys every page shares, then the list behaviour without wrap.
uint32_t SharedKeysThenList(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Anzeige_BehandleGlobaleEreignisse(Event, Argument1)) return 1;
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
}

}  // namespace

uint32_t Anzeige_MenueSeitenHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_EVENT_DRAW) {
    Anzeige_ZeichneListe(Anzeige_MitStatusKopf());
    Anzeige_ZeichneScrollPfeile();
    Anzeige_GibBildAus();
    return 1;
  }
  if (Event == MENU_EVENT_TICK) {
    Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
    Menu_RebuildAndReselect();
    return 1;
  }
  return SharedKeysThenList(Event, Argument1, Argument2);
}

uint32_t Anzeige_MeldungsSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_EVENT_DRAW) {
    MenuDraw_List(TitleFont, LineFont, 0);
    Anzeige_GibBildAus();
    return 1;
  }
  // A message over the commissioning wizard's editor waits as the editor does.
  Anzeige_EditorTakt(Event, Argument1);
  return SharedKeysThenList(Event, Argument1, Argument2);
}

uint32_t Anzeige_SchornsteinfegerSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_EVENT_DRAW:
      // Always the same way up, whatever the display's inversion.
      MenuDraw_List(TitleFont, LineFont, 0);
      Anzeige_GibBildAusOhneInvertierung();
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_DOWN:
    case MENU_KEY_LEFT:
    case MENU_KEY_RIGHT:
    case MENU_KEY_OK:
    case MENU_KEY_BACK:
    case 0x1110:
    case MENU_KEY_SPECIAL_1:
    case MENU_KEY_SPECIAL_3:
      // The page is left only by its own key or when its time is up.
      Menu_ResetInactivityCounter();
      return 1;
    case MENU_KEY_SPECIAL_2:
      Value_SetRawById(Id_Heizung_HeizkreisX_SchornsteinfegerTimer, 0);
      Menu_Back();
      return 1;
    case MENU_EVENT_TICK:
      // Never idle: the backlight stays on and no return to the status
      // screen replaces the page while it runs.
      Menu_ResetInactivityCounter();
      break;
    default:
      break;
  }
  return Menu_DefaultListHandler(Event, Argument1, Argument2, 0);
}

uint32_t Anzeige_BedienercodeSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_EVENT_DRAW) {
    // The digits already entered show as '*'; the stored code never shows.
    MenuDraw_DigitEntry(TitleFont, DigitFont, 1, 1);
    Anzeige_GibBildAus();
    return 1;
  }
  if (Event == MENU_EVENT_TICK) {
    if (Argument1 > MENU_EDIT_AUTO_CLOSE_TICKS) {
      Menu_ResetInactivityCounter();
      Menu_Back();
    }
    return 1;
  }
  if (Event == MENU_EVENT_LEAVING && MenuEdit.Info.StageIncrement == 0) {
    Value_SetById(Id_Bedienercode, MenuEdit.Candidate);
    int16_t Code = static_cast<int16_t>(Value_GetById(Id_Bedienercode));
    Anzeige_PruefeBedienercode(&Code);
    // Only one evaluation per entry.
    MenuEdit.Info.StageIncrement = -1;
  }
  if (Event == MENU_EVENT_ENTERED) {
    MenuEdit.ValueId = Id_Bedienercode;
    MenuEdit_DigitHandler(Event, Argument1, Argument2);
    MenuEngine.Rows = 0;
    return 1;
  }
  return MenuEdit_DigitHandler(Event, Argument1, Argument2);
}


// Commissioning wizard.

uint32_t Anzeige_InbetriebnahmeSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (IsKey(Event)) return 1;
  if (Event == MENU_EVENT_ENTERED) Menu_PostEvent(EventWizardStep, 0, 0);
  if (Event == EventWizardStep) {
    WizardStep();
    return 1;
  }
  return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
}

void Anzeige_InbetriebnahmeWertBestaetigt(uint16_t Id) {
  Pages.LastConfirmed = Id;
  if (Id == Id_InbetriebnahmeSystemOderSchema || Id == Id_InbetriebnahmeSchemaBoolean) {
    auto& S = Pages.Answers[Id == Id_InbetriebnahmeSchemaBoolean ? 1 : 0];
    S = {1, Value_GetById(Id) != 0 ? 1u : 0u, Pages.Step};
  }
}

uint32_t Anzeige_InbetriebnahmeAntwort(uint16_t Id) {
  const auto& S = Pages.Answers[Id == Id_InbetriebnahmeSchemaBoolean ? 1 : 0];
  if (S.Valid && Pages.Step > S.Step) return S.Answer;
  return Value_GetById(Id) != 0 ? 1 : 0;
}

void Anzeige_InbetriebnahmeNeustart() {
  Value_SetById(Id_InbetriebnahmeAbgeschlossen, 0);
  Value_SetRawById(Id_InbetriebnahmeSystemOderSchema, 0);
  Value_SetRawById(Id_InbetriebnahmeSchemaBoolean, 0);
  Pages.Step = 0;
  Pages.Answers[0] = {};
  Pages.Answers[1] = {};
  Menu_PushEntry(MENU_ID_COMMISSIONING);
}

// Start-up and version screens.

void Anzeige_MeldeBereit() { Pages.Ready = 1; }
void Anzeige_StartBeendet() {}
int32_t Anzeige_GetStartPhase() { return Pages.StartPhase; }

namespace {

// The text line centred on the width at y 48, measured without truncation.
void DrawTextLineCentred(const Font* F) {
  int32_t Width = Font_TextWidth(TextLine, F, ScreenWidth, 16, 0);
  MenuDraw_Text(TextLine, F, ScreenWidth / 2 - Width / 2, 48);
}

void DrawStartPicture(const Font* First, const Font* Second, int32_t Phase) {
  Gfx_Clear();
  // No start-up bitmap: the editions of this platform have none (Edition_GetBootBitmap).
  const char* Partner = Edition_GetDisplayName();
  char Text[48];
  if (Phase == 0 && Partner != nullptr && Partner[0] != 0) {
    TextLine[0] = 0;
    Text_AppendUtf8(Partner);
    DrawTextLineCentred(First);
  } else if (Phase <= 1) {
    TextLine[0] = 0;
    const MenuItem* Items = MenuEngine.Items;
    if (Items != nullptr && MenuEngine.ItemCount > 1) Text_AppendText(Items[1].Label);
    Text_AppendUtf8(" ");
    Text_AppendUtf8(ANZEIGE_VERSION);
    DrawTextLineCentred(First);
  } else {
    const char* Line = Phase == 2 ? ANZEIGE_BUILD_ID : "Booting...";
    Font_FitTextUtf8(Line, Second, ScreenWidth, Text, sizeof Text);
    DrawUtf8Centred(Text, Second, 48);
  }
  Anzeige_GibBildAus();
}

void LeaveForMenus() {
  Menu_ResetInactivityCounter();
  Menu_EnterMenu(MENU_ID_MAIN);
  if (Value_GetById(Id_InbetriebnahmeAbgeschlossen) == 0) {
    Anzeige_SetBenutzerstufe(2);
    Menu_OpenMenu(MENU_ID_COMMISSIONING);
  }
  Anzeige_StartBeendet();
}

// Up and OK held together: the production test's menu over the main menu
// (where the installed pages have it).
void LeaveForProductionTest() {
  Menu_ResetInactivityCounter();
  Menu_EnterMenu(MENU_ID_MAIN);
  if (Menu_GetDescriptor(MENU_Produktionstest_Ostrak) != nullptr) Menu_OpenMenu(MENU_Produktionstest_Ostrak);
  Anzeige_StartBeendet();
}

}  // namespace

uint32_t Anzeige_StartSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_EVENT_ENTERED:
      Pages.StartPhase = 0;
      return Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
    case MENU_EVENT_DRAW:
      DrawStartPicture(&Font_Medium, &Font_Small, Pages.StartPhase);
      return 1;
    case MENU_EVENT_TICK:
      if (Argument1 < 3) return 1;
      if (Pages.StartPhase == 0) {
        Pages.StartPhase = 1;
        Menu_RequestRedraw();
        return 1;
      }
      if (Argument1 < 6) return 1;
      if (Pages.Ready) {
        LeaveForMenus();
      } else if (Pages.StartPhase < 3) {
        Pages.StartPhase = 3;
        Menu_RequestRedraw();
      }
      return 1;
    case MENU_KEY_DOWN:
      // A key event carries its button and how long it has been held (ms).
      if (Argument2 > 100 && Pages.StartPhase <= 1) {
        Menu_ResetInactivityCounter();
        Buttons_ResetButton(Argument1);
        Pages.StartPhase = 2;
        Menu_RequestRedraw();
      }
      return 1;
    case 0x1110:
    case MENU_KEY_SPECIAL_1:
      return 1;
    case MENU_KEY_COMBINATION:
      LeaveForProductionTest();
      return 1;
    default:
      return Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
  }
}

uint32_t Anzeige_PrototypSeite(uint16_t Event, uint16_t, uint32_t) {
  if (Event == MENU_EVENT_DRAW) {
    Gfx_Clear();
    TextLine[0] = 0;
    if (MenuEngine.Items != nullptr && MenuEngine.ItemCount > 0) Text_AppendText(MenuEngine.Items[0].Label);
    int32_t Width = Font_TextWidth(TextLine, &Font_Large, ScreenWidth, 32, 0);
    MenuDraw_Text(TextLine, &Font_Large, ScreenWidth / 2 - Width / 2, 0);
    char Version[32];
    std::snprintf(Version, sizeof Version, "%s-%s", ANZEIGE_VERSION, ANZEIGE_VERSION_SUFFIX);
    DrawUtf8Centred(Version, &Font_Medium, 32);
    DrawUtf8Centred(ANZEIGE_BUILD_ID, &Font_Medium, 48);
    Anzeige_GibBildAus();
    return 1;
  }
  if (Event == MENU_EVENT_TICK) {
    Menu_ResetInactivityCounter();
    return 1;
  }
  if (Event == MENU_KEY_BACK) {
    Menu_Back();
    return 1;
  }
  return 0;
}

void Anzeige_ResetPagesForTest() { Pages = PageState{}; }

namespace {

struct NamedHandler {
  const char* Name;
  MenuPageHandler Handler;
};

// Screens of the menu data that the frame serves; the others are still lists.
constexpr NamedHandler NamedHandlers[] = {
    {"Anzeige_Splash", Anzeige_StartSeite},
    {"Anzeige_Prototyp", Anzeige_PrototypSeite},
    {"Anzeige_Beschaeftigt", Anzeige_BeschaeftigtSeite},
    {"Anzeige_Bedienercode", Anzeige_BedienercodeSeite},
    {"Anzeige_Meldung", Anzeige_MeldungsSeite},
    {"Anzeige_Schornsteinfeger", Anzeige_SchornsteinfegerSeite},
    {"Anzeige_Inbetriebnahme", Anzeige_InbetriebnahmeSeite},
    {"Anzeige_Bestaetigung", Anzeige_DialogSeite},
    {"Anzeige_BearbeiteZahl", Anzeige_ZahlEditorSeite},
    {"Anzeige_BearbeiteAuswahl", Anzeige_AuswahlEditorSeite},
    {"Anzeige_BearbeiteMaske", Anzeige_MaskenEditorSeite},
    {"Anzeige_BearbeiteDatum", Anzeige_DatumEditorSeite},
    {"Anzeige_BearbeiteDatumZeit", Anzeige_DatumZeitEditorSeite},
    {"Anzeige_BearbeiteZiffern", Anzeige_ZiffernEditorSeite},
    {"Anzeige_BearbeiteSchema", Anzeige_SchemaEditorSeite},
    {"Anzeige_StatusBlaetternd", Anzeige_StatusSeiteBlaetternd},
    {"Anzeige_WmzStatus", Anzeige_WmzStatusSeite},
    {"Anzeige_BearbeiteZeit", Anzeige_ZeitEditorSeite},
    {"Anzeige_BearbeiteFaktor", Anzeige_FaktorEditorSeite},
    {"Anzeige_BearbeiteSolarsystem", Anzeige_SolarsystemEditorSeite},
    {"Anzeige_BearbeiteStatusVerknuepfung", Statusmenue_EditSeite},
    {"Anzeige_Messwerte", Anzeige_MesswerteSeite},
    {"Anzeige_Systembild", Anzeige_SystembildSeite},
    {"Anzeige_RelaisAuswahl", Anzeige_RelaisAuswahlSeite},
    {"Anzeige_RelaisOderAusgangAuswahl", Anzeige_RelaisOderAusgangSeite},
    {"Anzeige_SensorAuswahl", Anzeige_SensorAuswahlSeite},
    {"Anzeige_AusgangAuswahl", Anzeige_AusgangAuswahlSeite},
    {"Anzeige_AktorAuswahl", Anzeige_AktorAuswahlSeite},
    {"Anzeige_Fortschritt", Anzeige_FortschrittSeite},
    {"Anzeige_Blockierschutz", Anzeige_BlockierschutzSeite},
    {"SdKarte_UpdateSeite", SdKarte_UpdateSeite},
    {"Anzeige_Balkendiagramm", Anzeige_BalkenDiagrammSeite},
    {"Anzeige_SensorDetail", Anzeige_SensorDetailSeite},
    {"Anzeige_RelaisDetail", Anzeige_RelaisDetailSeite},
    {"Anzeige_WsuUebersicht", Anzeige_WsuUebersicht},
    {"Anzeige_WsuGruppenansicht", Anzeige_WsuGruppenansicht},
    {"Anzeige_WsuGruppenauswahl", Anzeige_WsuGruppenauswahl},
    {"Anzeige_WsuTageauswahl", Anzeige_WsuTageauswahl},
    {"Anzeige_WsuZeitfensteransicht", Anzeige_WsuZeitfensteransicht},
};

}  // namespace

MenuPageHandler Anzeige_SeitenHandlerFuerName(const char* Name) {
  if (Name == nullptr) return Anzeige_MenueSeitenHandler;
  for (const NamedHandler& Entry : NamedHandlers) {
    if (std::strcmp(Entry.Name, Name) == 0) return Entry.Handler;
  }
  return std::strncmp(Name, "Anzeige_", 8) == 0 ? Anzeige_MenueSeitenHandler : nullptr;
}
