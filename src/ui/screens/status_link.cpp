// The status link: the part of the system whose status page opens on top of
// the status screen, the objects that its codes name, and its edit page.
#include <cstdint>

#include "control/common/actuator_records.h"
#include "framework/zcc_bloecke.h"
#include "ui/menu/menu_edit.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/formats_gen.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"

namespace {

constexpr uint16_t NoObject = 65535;
constexpr int32_t HeatingCircuitBase = 49;
constexpr int32_t HeatingCircuitPageOffset = 705;
constexpr int32_t DemandBase = 65;
constexpr int32_t DemandPageOffset = 696;
// Block group 4: the two heating demands, two pumps and two valves.
constexpr int32_t HeatingRelayGroup = 4;
constexpr int32_t HeatingRelayObjects = 6;

// A group of numbered objects whose codes are found through their block
// objects: the first code, the number of objects, the block group, and per
// object its stored function id and its status page.
struct LinkGroup {
  int32_t Base;
  int32_t Count;
  int32_t BlockGroup;
  ValueId (*Type)(int32_t N);
  ValueId (*Nr)(int32_t N);
  uint16_t (*Page)(int32_t N);
  ValueId (*Name)(int32_t N);
};

uint16_t PageOfValue(ValueId Id) { return static_cast<uint16_t>(Value_GetById(Id)); }

constexpr uint16_t MeasurementPages[] = {MENU_Status_Wmz1, MENU_Status_Wmz2, MENU_Status_Wmz3, MENU_Status_Wmz4,
                                         MENU_Status_Wmz5, MENU_Status_Wmz6, MENU_Status_Wmz7};
static_assert(sizeof MeasurementPages / sizeof MeasurementPages[0] == Wmz_LastNumber);

constexpr LinkGroup Groups[] = {
    {1, Solar_Wf_LastNumber, 2, [](int32_t N) { return Value_IdOf(N, Solar_WfWert::Type); },
     [](int32_t N) { return Value_IdOf(N, Solar_WfWert::Nr); },
     [](int32_t N) { return PageOfValue(Value_IdOf(N, Solar_WfWert::StatusMenuId)); },
     [](int32_t N) { return Value_IdOf(N, Solar_WfWert::Name); }},
    {17, Anlage_Wf_LastNumber, 3, [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::Type); },
     [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::Nr); },
     [](int32_t N) { return PageOfValue(Value_IdOf(N, Anlage_WfWert::StatusMenuId)); },
     [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::Name); }},
    {33, Heizung_Wf_LastNumber, 5, [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::Type); },
     [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::Nr); },
     [](int32_t N) { return PageOfValue(Value_IdOf(N, Heizung_WfWert::StatusMenuId)); },
     [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::Name); }},
    {56, Wmz_LastNumber, 7, [](int32_t N) { return Value_IdOf(N, WmzWert::Type); },
     [](int32_t N) { return Value_IdOf(N, WmzWert::Nr); }, [](int32_t N) { return MeasurementPages[N - 1]; },
     [](int32_t N) { return Value_IdOf(N, WmzWert::Name); }},
};

const LinkGroup* GroupOf(int32_t Code) {
  for (const LinkGroup& G : Groups) {
    if (Code >= G.Base && Code < G.Base + G.Count) return &G;
  }
  return nullptr;
}

// The function id that object N's settings hold (0: none).
uint16_t StoredId(const LinkGroup& G, int32_t N) {
  int32_t Type = Value_GetById(G.Type(N));
  int32_t Nr = Value_GetById(G.Nr(N));
  if (Type == 0) return 0;
  return App_BildeFunktionsId(static_cast<uint8_t>(Type), static_cast<uint8_t>(Nr));
}

// The function id that block object N carries (0: there is none).
uint16_t BlockId(const LinkGroup& G, int32_t N) {
  ZccUmgebung* U = Anzeige_GetUmgebung();
  ZccBlockReferenz R{};
  if (U == nullptr || !Zcc_GetBlockObjektReferenz(U, G.BlockGroup, N, &R)) return 0;
  return App_BildeFunktionsId(static_cast<uint8_t>(R.Klasse), static_cast<uint8_t>(R.Instanz));
}

// The first object 1..Count for which Matches holds, as a code.
template <typename Test>
uint16_t FirstMatch(const LinkGroup& G, uint16_t Id, Test Matches) {
  if (Id == 0) return NoObject;
  for (int32_t N = 1; N <= G.Count; ++N) {
    if (Matches(N) == Id) return static_cast<uint16_t>(G.Base + N - 1);
  }
  return NoObject;
}

// The value that names the object of a code: an optional function, a
// heating circuit, a heating demand or a measurement; 0 for other codes and
// for an object that does not exist (its name is 0).
ValueId NameOf(int32_t Code) {
  ValueId Name = 0;
  if (const LinkGroup* G = GroupOf(Code)) {
    Name = G->Name(Code - G->Base + 1);
  } else if (Code >= HeatingCircuitBase && Code < HeatingCircuitBase + Heizung_Heizkreis_LastNumber) {
    Name = Value_IdOf(Code - HeatingCircuitBase + 1, Heizung_HeizkreisWert::Name);
  } else if (Code >= DemandBase && Code < DemandBase + Heizung_RelaisAnforderung_LastNumber) {
    Name = Value_IdOf(Code - DemandBase + 1, Heizung_RelaisAnforderungWert::Name);
  }
  return Name != 0 && Value_GetById(Name) != 0 ? Name : 0;
}

// The page's items in order and their codes: the solar system, the solar and
// system optional functions, the two heating demands, the heating optional
// functions, the heating circuits, the measurements, then the measured
// values, the messages and the info page.
constexpr int32_t LinkCount = 68;
struct LinkTable {
  uint8_t Codes[LinkCount];
  constexpr LinkTable() : Codes{} {
    int32_t i = 0;
    Codes[i++] = 0;
    for (int32_t c = 1; c <= 32; ++c) Codes[i++] = static_cast<uint8_t>(c);
    Codes[i++] = 65;
    Codes[i++] = 66;
    for (int32_t c = 33; c <= 62; ++c) Codes[i++] = static_cast<uint8_t>(c);
    Codes[i++] = 63;
    Codes[i++] = 64;
    Codes[i++] = 67;
  }
};
constexpr LinkTable Links;

// The code of an item of the edit page; -1 for an item not in the table.
int32_t CodeOfItem(const MenuItem* Item) {
  const MenuDescriptor* Page = Menu_GetDescriptor(MENU_ID_EDIT_STATUS_LINK);
  if (Page == nullptr || Item == nullptr || Page->Items == nullptr) return -1;
  // Item 0 is the title.
  if (Item <= Page->Items || Item >= Page->Items + Page->ItemCount) return -1;
  int64_t Index = Item - Page->Items - 1;
  return Index < LinkCount ? Links.Codes[Index] : -1;
}

const MenuItem* ItemOfCode(int32_t Code) {
  const MenuDescriptor* Page = Menu_GetDescriptor(MENU_ID_EDIT_STATUS_LINK);
  if (Page == nullptr || Page->Items == nullptr) return nullptr;
  for (int32_t i = 0; i < LinkCount && i + 1 < static_cast<int32_t>(Page->ItemCount); ++i) {
    if (Links.Codes[i] == Code) return &Page->Items[i + 1];
  }
  return nullptr;
}

}  // namespace

uint16_t Statusmenue_FindeObjekt(int32_t Code) {
  const LinkGroup* G = GroupOf(Code);
  if (G == nullptr) return static_cast<uint16_t>(Code);
  const int32_t N = Code - G->Base + 1;
  return FirstMatch(*G, BlockId(*G, N), [G](int32_t M) { return StoredId(*G, M); });
}

uint16_t Statusmenue_CodeFuerAuswahl(int32_t Code) {
  const LinkGroup* G = GroupOf(Code);
  if (G == nullptr) return static_cast<uint16_t>(Code);
  const int32_t N = Code - G->Base + 1;
  return FirstMatch(*G, StoredId(*G, N), [G](int32_t M) { return BlockId(*G, M); });
}

uint16_t Statusmenue_SeiteFuerCode(int32_t Code) {
  if (Code == 0) return MENU_ID_STATUS_SOLAR;
  if (Code >= HeatingCircuitBase && Code < HeatingCircuitBase + 7) {
    return static_cast<uint16_t>(Code + HeatingCircuitPageOffset);
  }
  if (Code == 63) return MENU_ID_STATUS_BALANCE;
  if (Code == 64) return MENU_ID_STATUS_MESSAGES;
  if (Code == DemandBase || Code == DemandBase + 1) return static_cast<uint16_t>(Code + DemandPageOffset);
  if (Code == 67) return MENU_ID_STATUS_INFO;
  const LinkGroup* G = GroupOf(Code);
  if (G == nullptr) return 0;
  uint16_t Found = Statusmenue_FindeObjekt(Code);
  if (Found == NoObject) return 0;
  uint16_t Page = G->Page(Found - G->Base + 1);
  // An object without a status page (0) or a page id past the table opens nothing.
  return Page < MENU_PAGE_COUNT ? Page : 0;
}

void Statusmenue_OeffneVerknuepfung() {
  uint16_t Page = Statusmenue_SeiteFuerCode(Value_GetById(Id_StatusMenuVerknuepfung));
  if (Page != 0 && Menu_GetDescriptor(Page) != nullptr) Menu_OpenMenu(Page);
}

uint32_t Statusmenue_IstGruppeBelegt(int32_t Group) {
  auto AnyStored = [](const LinkGroup& G) {
    for (int32_t N = 1; N <= G.Count; ++N) {
      if (StoredId(G, N) != 0) return true;
    }
    return false;
  };
  switch (Group) {
    case 0:
      return static_cast<uint32_t>(Value_GetById(Id_Solar_SystemId)) > 9999 ? 1 : 0;
    case 1:
      return AnyStored(Groups[1]) ? 1 : 0;
    case 2: {
      if (AnyStored(Groups[2])) return 1;
      for (int32_t N = 1; N <= Heizung_RelaisAnforderung_LastNumber; ++N) {
        if (Value_GetById(Value_IdOf(N, Heizung_RelaisAnforderungWert::Name)) != 0) return 1;
      }
      // The pumps and valves of the heating part are in use while their
      // block objects exist (the group has them only when activated).
      for (int32_t N = 1; N <= HeatingRelayObjects; ++N) {
        ZccBlockReferenz R{};
        if (Zcc_GetBlockObjektReferenz(Anzeige_GetUmgebung(), HeatingRelayGroup, N, &R)) return 1;
      }
      for (int32_t N = 1; N <= Heizung_Heizkreis_LastNumber; ++N) {
        if (Value_GetById(Value_IdOf(N, Heizung_HeizkreisWert::Type)) != 0) return 1;
      }
      return 0;
    }
    case 3:
      return AnyStored(Groups[3]) ? 1 : 0;
    default:
      return 0;
  }
}

uint32_t Statusmenue_IstGespeicherteVerknuepfung(const MenuItem* Item) {
  int32_t Code = CodeOfItem(Item);
  return Code >= 0 && Code == Statusmenue_FindeObjekt(Value_GetById(Id_StatusMenuVerknuepfung)) ? 1 : 0;
}

void Statusmenue_MarkiereZeile(MenuLine* Line) {
  if (Line == nullptr) return;
  int32_t Code = CodeOfItem(Line->Item);
  if (Code < 0) return;
  Line->Kind = Code == Value_GetById(Id_EditableStatusMenuVerknuepfung) ? MENU_KIND_RADIO_ON : MENU_KIND_RADIO_OFF;
}

void Statusmenue_BearbeiteVerknuepfung(const MenuItem*) {
  Value_SetRawById(Id_EditableStatusMenuVerknuepfung,
                   static_cast<int16_t>(Statusmenue_FindeObjekt(Value_GetById(Id_StatusMenuVerknuepfung))));
  Anzeige_BearbeiteWert(Id_EditableStatusMenuVerknuepfung);
}

void Statusmenue_WaehleEintrag(const MenuItem* Item) {
  int32_t Code = CodeOfItem(Item);
  if (Code < 0) return;
  if (Code == Value_GetById(Id_EditableStatusMenuVerknuepfung)) {
    // A second OK on the marked line stores it.
    Value_SetById(Id_StatusMenuVerknuepfung, static_cast<int16_t>(Statusmenue_CodeFuerAuswahl(Code)));
    Menu_Back();
    return;
  }
  Value_SetRawById(Id_EditableStatusMenuVerknuepfung, Code);
  Menu_RebuildAndReselect();
  Menu_RequestRedraw();
}

uint32_t Statusmenue_EditSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  uint32_t Result = Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  if (Event == MENU_EVENT_ENTERED) {
    const MenuItem* Item = ItemOfCode(Statusmenue_FindeObjekt(Value_GetById(Id_StatusMenuVerknuepfung)));
    if (Item != nullptr) Menu_SelectLineByItem(Item);
  }
  return Result;
}

uint32_t Statusmenue_FormatVerknuepfung(ValueId Id, int32_t Code, uint32_t Flags) {
  ValueId Name = NameOf(Code);
  if (Name == 0) return Value_FormatStatusMenuVerknuepfung(Id, Code, Flags);
  return Value_FormatById(Name, Value_GetById(Name), Flags | VALUE_FORMAT_APPEND);
}

uint32_t Statusmenue_FormatWaehlbar(ValueId, int32_t Code, uint32_t Flags) {
  ValueId Name = NameOf(Code);
  if (Name == 0) return Text_AppendUtf8("");  // nothing appended: the length as it stands
  return Value_FormatById(Name, Value_GetById(Name), Flags | VALUE_FORMAT_APPEND);
}
