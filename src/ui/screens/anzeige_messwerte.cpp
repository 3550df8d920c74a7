// The measured values: every input and output of the controller and its
// modules, one line each, built from the slot registry of the user
// interface's working copy; for the selected one the functions that use it,
// stepped through with left and right; OK opens its detail page (minimum,
// maximum, operating time), which is the page written for sensor 1 or
// relay 1 with its ids moved to the chosen one.
#include <cstring>

#include "control/common/actuator_records.h"
#include "framework/zcc_io.h"
#include "ui/fonts.h"
#include "ui/graphics/display_output.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "values/value_access.h"
#include "values/value_formats.h"

namespace {

constexpr int32_t ScreenWidth = 128;
constexpr int32_t LastSensor = 78;
constexpr int32_t LastRelay = 46;
constexpr int32_t LastOutput = 4;
// A relay's or output's status value that marks it absent.
constexpr int32_t StatusAbsent = 6;

// A sensor's quantities: the bit, the object map of the quantity's values
// and the offset of the measured value from the quantity's root id. The
// order is the one in which a slot's lines follow each other.
struct Quantity {
  uint16_t Bit;
  ValueId (*Root)(int32_t Number);
  uint16_t Offset;
};
constexpr Quantity Quantities[] = {
    {1, Sensor_GetValueId, 4},
    {32, SensorSchalter_GetValueId, 2},
    {2, Sensor_GetValueId, 4},
    {2048, SensorSolltemperatur_GetValueId, 2},
    {64, SensorBetriebsartenschalter_GetValueId, 4},
    {4, SensorVolumenstrom_GetValueId, 4},
    {8, SensorDruck_GetValueId, 2},
    {256, SensorLuftfeuchtigkeit_GetValueId, 2},
    {16, SensorEinstrahlung_GetValueId, 1},
};

const Quantity* QuantityOf(uint32_t Bit) {
  for (const Quantity& Q : Quantities) {
    if (Q.Bit == Bit) return &Q;
  }
  return nullptr;
}

// The links a quantity's line steps through: the sensor capability its
// functions link with (temperature either way, flow, pressure, switch,
// irradiation); the others have none.
uint16_t LinkCapability(uint32_t Bit) {
  switch (Bit) {
    case 1:
    case 2:
      return 3;
    case 4:
    case 8:
    case 16:
    case 32:
      return static_cast<uint16_t>(Bit);
    default:
      return 0;
  }
}

// ---- Openers of the detail pages.

// The offsets the sensor and relay detail pages move their ids by.
ValueId SensorOffset = 0;
ValueId RelayOffset = 0;

void OpenSensorDetail(int32_t Sensor) {
  ValueId Root = Sensor_GetValueId(Sensor);
  if (Root == 0) return;
  SensorOffset = static_cast<ValueId>(Root - Sensor_GetValueId(1));
  Menu_OpenMenu(MENU_Status_MessBilanzwerte_Sensor);
}

void OpenRelayDetail(int32_t Relay) {
  ValueId Root = Relais_GetValueId(Relay);
  if (Root == 0) return;
  RelayOffset = static_cast<ValueId>(Root - Relais_GetValueId(1));
  Menu_OpenMenu(MENU_Status_MessBilanzwerte_Relais);
}

// The number a name value reads (a sensor's or relay's `_Nr` reads its
// number); 0 for no item or no name.
int32_t NumberOfName(const MenuItem* Item) {
  if (Item == nullptr || Item->LabelValueId == 0) return 0;
  return Value_GetById(Item->LabelValueId);
}

void OpenSensorOfLine(const MenuItem* Item) {
  int32_t Sensor = NumberOfName(Item);
  if (Sensor >= 1 && Sensor <= LastSensor) OpenSensorDetail(Sensor);
}

void OpenRelayOfLine(const MenuItem* Item) {
  int32_t Relay = NumberOfName(Item);
  if (Relay >= 1 && Relay <= LastRelay) OpenRelayDetail(Relay);
}

// Pressure and humidity detail pages: sensors 21..24 of the controller and
// the remote controls' sensors 71..77.
void OpenByNumber(const MenuItem* Item, uint16_t FirstController, uint16_t FirstRemote) {
  int32_t Sensor = NumberOfName(Item);
  if (Sensor >= 21 && Sensor <= 24) Menu_OpenMenu(static_cast<uint16_t>(FirstController + Sensor - 21));
  if (Sensor >= 71 && Sensor <= 77) Menu_OpenMenu(static_cast<uint16_t>(FirstRemote + Sensor - 71));
}

void OpenPressureOfLine(const MenuItem* Item) {
  OpenByNumber(Item, MENU_Status_MessBilanzwerte_SensorDruck_Regler_S21, MENU_Status_MessBilanzwerte_SensorDruck_Rc1);
}

void OpenHumidityOfLine(const MenuItem* Item) {
  OpenByNumber(Item, MENU_Status_MessBilanzwerte_SensorLuftfeuchtigkeit_Regler_S21,
               MENU_Status_MessBilanzwerte_SensorLuftfeuchtigkeit_Rc1);
}

// The openers of the action table, as the page's lines carry them (item 1
// temperatures, 2 flows, 3 relays).
MenuAction TableAction(uint32_t Line) {
  const MenuDescriptor* Page = Menu_GetDescriptor(MENU_ID_STATUS_BALANCE);
  return Page != nullptr && Page->Items != nullptr && Line < Page->ItemCount ? Page->Items[Line].Action : nullptr;
}

MenuAction SensorAction(uint32_t Bit) {
  switch (Bit) {
    case 1:
    case 2:
      return TableAction(1);
    case 4:
      return TableAction(2);
    case 8:
      return OpenPressureOfLine;
    case 256:
      return OpenHumidityOfLine;
    default:
      return nullptr;
  }
}

// ---- The overview's lines.

struct Overview {
  uint32_t Codes[MENU_LINE_CAPACITY];
  MenuItem Items[MENU_LINE_CAPACITY];
  uint32_t Count;
  int32_t LinkIndex;
};
Overview Lines;

void Add(uint32_t Code) {
  if (Lines.Count >= MENU_LINE_CAPACITY) return;
  Lines.Codes[Lines.Count] = Code;
  MenuLine Unused{};
  Anzeige_ErzeugeVirtuelleZeile(Code, &Lines.Items[Lines.Count], &Unused);
  ++Lines.Count;
}

bool RecordExists(const ObjectDataRecord* Record) {
  return Record != nullptr && (Record->Part(0) != nullptr || Record->Part(1) != nullptr || Record->Part(2) != nullptr);
}

void BuildOverview() {
  const ZccUmgebung* U = Anzeige_GetUmgebung();
  Lines.Count = 0;
  // Line 0: the page's own title.
  const MenuDescriptor* Page = Menu_GetDescriptor(MENU_ID_STATUS_BALANCE);
  Lines.Codes[0] = 0;
  Lines.Items[0] = Page != nullptr && Page->Items != nullptr && Page->ItemCount > 0 ? Page->Items[0] : MenuItem{};
  Lines.Count = 1;
  for (int32_t Slot = 1; Slot <= LastSensor; ++Slot) {
    uint16_t Mask = Zcc_GetSensorTypMaske(U, Slot);
    for (const Quantity& Q : Quantities) {
      if ((Mask & Q.Bit) != 0) Add(uint32_t{Q.Bit} << 16 | static_cast<uint32_t>(Slot) << 8 | ANZEIGE_IO_SENSOR);
    }
  }
  for (int32_t Relay = 1; Relay <= LastRelay; ++Relay) {
    if (!RecordExists(Relais_GetDataRecord(Relay))) continue;
    if (Value_GetById(Value_IdOf(Relay, RelaisWert::Status)) == StatusAbsent) continue;
    Add(static_cast<uint32_t>(Relay) << 8 | ANZEIGE_IO_RELAY);
  }
  for (int32_t Output = 1; Output <= LastOutput; ++Output) {
    if (!RecordExists(Ausgang_GetDataRecord(Output))) continue;
    if (Value_GetById(Value_IdOf(Output, AusgangWert::Status)) == StatusAbsent) continue;
    Add(static_cast<uint32_t>(Output) << 8 | ANZEIGE_IO_OUTPUT);
  }
  Add(1u << 8 | ANZEIGE_IO_OPERATING);
}

uint32_t SelectedCode() { return Anzeige_ReferenzcodeDerZeile(Menu_GetSelectedLine()); }

// The name of the block object that made a link: the name value of its
// group's numbered objects; empty for the other groups.
void AppendObjectName(const ZccBlockReferenz& Ref) {
  ValueId Name = 0;
  switch (Ref.Gruppe) {
    case 2: Name = Value_IdOf(Ref.Objekt, Solar_WfWert::Name); break;
    case 3: Name = Value_IdOf(Ref.Objekt, Anlage_WfWert::Name); break;
    case 5: Name = Value_IdOf(Ref.Objekt, Heizung_WfWert::Name); break;
    case 7: Name = Value_IdOf(Ref.Objekt, WmzWert::Name); break;
    default: break;
  }
  TextLine[0] = 0;
  if (Name != 0) Value_FormatById(Name, Value_GetById(Name), VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT);
}

void DrawCentred(int32_t Y) {
  int32_t Width = Font_TextWidth(TextLine, &Font_Small, ScreenWidth - 10, 0, FONT_CUT);
  MenuDraw_Text(TextLine, &Font_Small, 5 + (ScreenWidth - 10 - Width) / 2, Y);
}

void DrawOverview() {
  const MenuEngineState& E = MenuEngine;
  MenuDraw_ClearWithRule(1);
  int32_t TitleWidth = ScreenWidth;
  if (Anzeige_MitStatusKopf()) {
    TitleWidth = ScreenWidth - 41;
    Value_FormatById(Id_Systemzeit, Value_GetById(Id_Systemzeit), VALUE_FORMAT_NUMBER);
    MenuDraw_Text(TextLine, &Font_Small, 87, 0);
  }
  if (E.VisibleCount > 0) MenuDraw_Line(E.VisibleLines[0], 0, 0, TitleWidth, MENU_ROW_HEIGHT, &Font_Small, &Font_Medium);
  const uint32_t Code = SelectedCode();
  const MenuItem* Item = Menu_GetSelectedItem();
  if (Code != 0) {
    MenuDraw_Line(Menu_GetSelectedLine(), 0, MENU_ROW_HEIGHT, ScreenWidth, MENU_ROW_HEIGHT, &Font_Small, &Font_Medium);
  }
  if (Code != 0 && Item != nullptr && Item->LabelValueId != 0 && Item->ValueId != 0) {
    AnzeigeVerbindung Link{};
    if (Anzeige_GibVerbindung(Code, Lines.LinkIndex, &Link) != 0) {
      int32_t FunctionY = 41;
      AppendObjectName(Link.Objekt);
      if (TextLine[0] != 0) {
        DrawCentred(48);
        FunctionY = 34;
      }
      TextLine[0] = 0;
      if ((Code & 0xFF) == ANZEIGE_IO_SENSOR) {
        Value_FormatFunktionSensor(0, Link.Id, VALUE_FORMAT_NUMBER);
      } else {
        Value_FormatFunktionRelais(0, Link.Id, VALUE_FORMAT_NUMBER);
      }
      DrawCentred(FunctionY);
    } else {
      TextLine[0] = 0;
      Text_AppendText(&Txt_M_OhneFunktion);
      DrawCentred(41);
    }
    if (Lines.LinkIndex > 0) MenuDraw_Image(0, 45, &Bmp_LinkLeft);
    AnzeigeVerbindung Next{};
    if (Anzeige_GibVerbindung(Code, Lines.LinkIndex + 1, &Next) != 0) MenuDraw_Image(ScreenWidth - 3, 45, &Bmp_LinkRight);
  }
  Anzeige_ZeichneScrollPfeile();
  Anzeige_GibBildAus();
}

// Steps the link index; 1 when it changed.
uint32_t StepLink(int32_t Step) {
  const uint32_t Code = SelectedCode();
  int32_t Index = Lines.LinkIndex;
  uint32_t Changed = Anzeige_BlaettereVerbindung(Code, Step, &Index);
  Lines.LinkIndex = Index;
  if (Changed) Menu_RequestRedraw();
  return Changed;
}

void MoveEntry(int32_t Step) {
  if (Menu_MoveCursor(Step, 0) != 0) Lines.LinkIndex = 0;
  Menu_RequestRedraw();
}

// ---- Detail pages: the page's items with the ids of sensor 1 or relay 1
// moved to the chosen one.

MenuItem DetailItems[MENU_LINE_CAPACITY];

ValueId Moved(ValueId Id, ValueId First, ValueId Count, ValueId Offset) {
  return Id >= First && Id < First + Count ? static_cast<ValueId>(Id + Offset) : Id;
}

uint32_t DetailPage(uint16_t Event, uint16_t Argument1, uint32_t Argument2, ValueId First, ValueId Count,
                    ValueId Offset) {
  if (Event != MENU_EVENT_BUILD_LINES) return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  MenuEngineState& E = MenuEngine;
  const MenuDescriptor* Page = Menu_GetDescriptor(E.CurrentMenuId);
  if (Page == nullptr || Page->Items == nullptr) return 0;
  uint32_t N = Page->ItemCount < MENU_LINE_CAPACITY ? Page->ItemCount : MENU_LINE_CAPACITY;
  for (uint32_t i = 0; i < N; ++i) {
    MenuItem Item = Page->Items[i];
    Item.LabelValueId = Moved(Item.LabelValueId, First, Count, Offset);
    Item.ValueId = Moved(Item.ValueId, First, Count, Offset);
    Item.SecondValueId = Moved(Item.SecondValueId, First, Count, Offset);
    if (Item.Condition != 0 && Item.Condition < 0x8000) Item.Condition = Moved(Item.Condition, First, Count, Offset);
    DetailItems[i] = Item;
  }
  E.Items = DetailItems;
  E.ItemCount = N;
  // The engine builds the visible lines from the moved items.
  return 0;
}

}  // namespace

Zvm_Error Anzeige_ErzeugeVirtuelleZeile(uint32_t Code, MenuItem* Item, MenuLine* Line) {
  if (Item == nullptr || Line == nullptr) return ZVM_ERROR_NULL;
  *Item = MenuItem{};
  *Line = MenuLine{};
  const uint32_t Kind = Code & 0xFF;
  const int32_t Number = static_cast<int32_t>(Code >> 8 & 0xFF);
  const uint32_t Bit = Code >> 16;
  // A code from outside that names nothing gives an empty line and an error.
  switch (Kind) {
    case ANZEIGE_IO_SENSOR: {
      const Quantity* Q = QuantityOf(Bit);
      if (Q == nullptr || Number < 1 || Number > LastSensor) return ZVM_ERROR_ARGUMENT;
      Item->Label = &Txt_M_Sensor;
      ValueId Root = Q->Root(Number);
      ValueId Name = Sensor_GetValueId(Number);
      // A number the value tables hold no block for shows nothing.
      if (Root != 0 && Name != 0) {
        Item->LabelValueId = static_cast<uint16_t>(Name + 1);
        Item->ValueId = static_cast<uint16_t>(Root + Q->Offset);
        Item->Action = SensorAction(Bit);
      }
      break;
    }
    case ANZEIGE_IO_RELAY: {
      if (Number < 1 || Number > LastRelay) return ZVM_ERROR_ARGUMENT;
      Item->Label = &Txt_M_Relais;
      ValueId Root = Relais_GetValueId(Number);
      if (Root != 0) {
        Item->LabelValueId = static_cast<uint16_t>(Root + 1);
        Item->ValueId = static_cast<uint16_t>(Root + 4);
        Item->Action = TableAction(3);
      }
      break;
    }
    case ANZEIGE_IO_OUTPUT: {
      if (Number < 1 || Number > LastOutput) return ZVM_ERROR_ARGUMENT;
      Item->Label = &Txt_M_Ausgang;
      ValueId Root = Ausgang_GetValueId(Number);
      if (Root != 0) {
        Item->LabelValueId = static_cast<uint16_t>(Root + 1);
        Item->ValueId = static_cast<uint16_t>(Root + 4);
      }
      break;
    }
    case ANZEIGE_IO_OPERATING:
      if (Number != 1 || Bit != 0) return ZVM_ERROR_ARGUMENT;
      Item->Label = &Txt_M_Betrieb;
      Item->ValueId = Id_Betriebssekunden;
      break;
    default:
      return ZVM_ERROR_ARGUMENT;
  }
  Line->Item = Item;
  Line->Visible = 1;
  Line->Selectable = 1;
  return ZVM_OK;
}

uint32_t Anzeige_ReferenzcodeDerZeile(const MenuLine* Line) {
  if (Menu_GetCurrentMenuId() != MENU_ID_STATUS_BALANCE) return 0;
  const int32_t Index = Menu_GetLineIndex(Line);
  return Index > 0 && static_cast<uint32_t>(Index) < Lines.Count ? Lines.Codes[Index] : 0;
}

uint32_t Anzeige_GibVerbindung(uint32_t Code, int32_t Index, AnzeigeVerbindung* Link) {
  if (Link == nullptr || Index < 0) return 0;
  *Link = AnzeigeVerbindung{};
  const ZccUmgebung* U = Anzeige_GetUmgebung();
  const int32_t Number = static_cast<int32_t>(Code >> 8 & 0xFF);
  switch (Code & 0xFF) {
    case ANZEIGE_IO_SENSOR: {
      uint16_t Capability = LinkCapability(Code >> 16);
      if (Capability == 0 || Number < 1 || Number > LastSensor) return 0;
      // The links whose capability shares a bit with the line's quantity
      // (a temperature link may name either temperature bit).
      int32_t Found = 0;
      uint16_t Id = 0;
      uint16_t Linked = 0;
      for (int32_t I = 0; Zcc_GetSensorVerbindung(U, Number, &Id, &Linked, I) != 0; ++I) {
        if ((Linked & Capability) == 0) continue;
        if (Found++ == Index) return Zcc_GetSensorVerbindungUndBlockObjekt(U, Number, 0, &Link->Id, &Link->Objekt, I);
      }
      return 0;
    }
    case ANZEIGE_IO_RELAY:
      if (Number < 1 || Number > LastRelay) return 0;
      return Zcc_GetRelaisVerbindungUndBlockObjekt(U, Number, &Link->Id, &Link->Objekt, Index) != 0 ? 1 : 0;
    case ANZEIGE_IO_OUTPUT:
      if (Number < 1 || Number > LastOutput) return 0;
      return Zcc_GetAusgangVerbindungUndBlockObjekt(U, Number, &Link->Id, &Link->Objekt, Index) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

uint32_t Anzeige_BlaettereVerbindung(uint32_t Code, int32_t Step, int32_t* Index) {
  if (Index == nullptr) return 0;
  const int32_t Before = *Index;
  MenuItem Item{};
  MenuLine Line{};
  int32_t New = Before + Step > 0 ? Before + Step : 0;
  if (Anzeige_ErzeugeVirtuelleZeile(Code, &Item, &Line) != ZVM_OK || Item.LabelValueId == 0 || Item.ValueId == 0) {
    New = 0;
  } else {
    // The nearest index at or below the new one that has a link.
    AnzeigeVerbindung Link{};
    while (New > 0 && Anzeige_GibVerbindung(Code, New, &Link) == 0) --New;
  }
  *Index = New;
  return New != Before ? 1 : 0;
}

uint32_t Anzeige_MesswerteSeite(uint16_t Event, uint16_t Argument1, uint32_t) {
  MenuEngineState& E = MenuEngine;
  switch (Event) {
    case MENU_EVENT_BUILD_LINES:
      BuildOverview();
      E.Items = Lines.Items;
      E.ItemCount = Lines.Count;
      return 0;
    case MENU_EVENT_ENTERED:
      Lines.LinkIndex = 0;
      Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
      E.Rows = 2;
      E.SelectedLine = E.VisibleCount > 1 ? 1 : 0;
      E.CursorRow = 1;
      return 1;
    case MENU_EVENT_DRAW:
      DrawOverview();
      return 1;
    case MENU_EVENT_TICK:
      // The readings change: a fresh frame every tick.
      Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
      Menu_RequestRedraw();
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_DOWN:
      Menu_ResetInactivityCounter();
      MoveEntry(Event == MENU_KEY_UP ? -1 : 1);
      return 1;
    case MENU_KEY_LEFT:
    case MENU_KEY_RIGHT:
      Menu_ResetInactivityCounter();
      StepLink(Event == MENU_KEY_LEFT ? -1 : 1);
      return 1;
    case MENU_KEY_FORWARD:
    case MENU_KEY_BACKWARD:
      Menu_ResetInactivityCounter();
      if (StepLink(Event == MENU_KEY_FORWARD ? 1 : -1) == 0) MoveEntry(Event == MENU_KEY_FORWARD ? 1 : -1);
      return 1;
    case MENU_KEY_OK: {
      Menu_ResetInactivityCounter();
      const MenuItem* Item = Menu_GetSelectedItem();
      if (Item != nullptr && Item->Action != nullptr) Item->Action(Item);
      return 1;
    }
    case MENU_KEY_BACK:
      Menu_ResetInactivityCounter();
      Menu_Back();
      return 1;
    default:
      return Anzeige_BehandleGlobaleEreignisse(Event, Argument1);
  }
}

uint32_t Anzeige_SensorDetailSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  constexpr ValueId SensorIds = 17;
  return DetailPage(Event, Argument1, Argument2, Sensor_GetValueId(1), SensorIds, SensorOffset);
}

uint32_t Anzeige_RelaisDetailSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  constexpr ValueId RelayIds = 14;
  return DetailPage(Event, Argument1, Argument2, Relais_GetValueId(1), RelayIds, RelayOffset);
}

void MenuCommands_ZeigeSensorBilanzwerte(const MenuItem* Item) { OpenSensorOfLine(Item); }
void MenuCommands_ZeigeRelaisBilanzwerte(const MenuItem* Item) { OpenRelayOfLine(Item); }

void Anzeige_ResetMesswerteForTest() {
  Lines = Overview{};
  SensorOffset = 0;
  RelayOffset = 0;
}
