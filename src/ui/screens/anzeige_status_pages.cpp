// The status pages that step to their neighbours with the left and right
// keys, in the order of the status-page lookup menu, and the heat-quantity
// status pages whose up and down keys keep a section under its heading.
#include <algorithm>
#include <cstring>

#include "ui/menu/conditions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/value_access.h"
#include "values/value_table_data.h"

namespace {

// Lines of the lookup page (item 0 is its title) whose page is fixed.
constexpr int32_t SolarSystemLine = 0;
constexpr int32_t FirstRelayRequestLine = 49;
constexpr int32_t SecondRelayRequestLine = 50;
constexpr uint16_t RelayRequestPages[] = {761, 762};
constexpr int32_t LastPageId = 1017;
constexpr int32_t NoPage = -1;

constexpr uint16_t LookupPageId = MENU_PageableStatusMenuLookup;

// The page a lookup line stands for; NoPage for a line without one.
int32_t PageOfLine(const MenuItem* Item) {
  const MenuDescriptor* Lookup = Menu_GetDescriptor(LookupPageId);
  if (Item == nullptr || Lookup == nullptr || Item < Lookup->Items) return NoPage;
  int32_t Line = static_cast<int32_t>(Item - Lookup->Items) - 1;
  if (Line == SolarSystemLine) return MENU_ID_STATUS_SOLAR;
  if (Line == FirstRelayRequestLine || Line == SecondRelayRequestLine) {
    return RelayRequestPages[Line - FirstRelayRequestLine];
  }
  if (Item->SecondValueId == 0) return NoPage;
  int32_t Page = Value_GetById(Item->SecondValueId);
  return Page < 0 || Page > LastPageId ? 0 : Page;
}

// The visible lines of the open lookup page, without its title.
const MenuItem* LookupLine(int32_t Index) {
  const MenuEngineState& E = MenuEngine;
  uint32_t Visible = static_cast<uint32_t>(Index) + 1;
  if (Index < 0 || Visible >= E.VisibleCount || E.VisibleLines[Visible] == nullptr) return nullptr;
  return E.VisibleLines[Visible]->Item;
}

uint16_t TopHeaderCondition() {
  static uint16_t Id = 0;
  if (Id != 0) return Id;
  const NamedIds& Names = ValueTable_ConditionNames;
  for (uint32_t i = 0; i < Names.Count; ++i) {
    if (std::strcmp(Names.Name(i), "TopHeader") == 0) Id = static_cast<uint16_t>(Names.Ids[i]);
  }
  return Id;
}

// A heading: the line's condition is the top heading or a composite with it.
bool IsHeading(int32_t Index) {
  const MenuEngineState& E = MenuEngine;
  if (Index < 1 || static_cast<uint32_t>(Index) >= E.VisibleCount || E.VisibleLines[Index] == nullptr) return false;
  const MenuItem* Item = E.VisibleLines[Index]->Item;
  uint16_t Heading = TopHeaderCondition();
  return Item != nullptr && Heading != 0 && Bedingung_EnthaeltBedingung(Item->Condition, Heading);
}

// Moves the selection by one line, keeping a section under its heading.
void MoveByHeadings(int32_t Step) {
  MenuEngineState& E = MenuEngine;
  int32_t Count = static_cast<int32_t>(E.VisibleCount);
  int32_t Rows = static_cast<int32_t>(E.Rows);
  if (Count < 2 || Rows < 2) return;
  int32_t Target = E.SelectedLine + Step;
  int32_t Line = std::clamp(Target, 1, Count - 1);
  int32_t Row = E.CursorRow;
  bool Placed = false;
  if (Step > 0 && IsHeading(Line)) {
    Row = 1;
    Placed = true;
  } else if (Step < 0) {
    for (int32_t k = 0; k < Rows - 1 && !Placed; ++k) {
      if (!IsHeading(Target - k)) continue;
      Row = std::min({k + 1, Rows - 1, Line});
      Placed = true;
    }
  }
  if (!Placed) Row = std::clamp(E.CursorRow + Step, 1, std::min(Rows - 1, Line));
  Row = std::max(Row, 1);
  if (Line == E.SelectedLine && Row == E.CursorRow) return;
  E.SelectedLine = Line;
  E.CursorRow = Row;
  Menu_RequestRedraw();
}

}  // namespace

void Anzeige_NachbarStatusSeite(int32_t Step) {
  Menu_OpenMenu(LookupPageId);
  if (Menu_GetCurrentMenuId() != LookupPageId) return;
  // The ring: the pages of the lookup's shown lines. Page 0 is no status
  // page in this page table (a number out of range reads as 0), so a line
  // naming it stands for none.
  uint16_t Ring[MENU_LINE_CAPACITY];
  int32_t Count = 0;
  for (int32_t i = 0; LookupLine(i) != nullptr && Count < static_cast<int32_t>(MENU_LINE_CAPACITY); ++i) {
    int32_t Page = PageOfLine(LookupLine(i));
    if (Page > 0) Ring[Count++] = static_cast<uint16_t>(Page);
  }
  if (Count == 0) {
    Menu_Back();
    return;
  }
  // The page the user came from: the first of the ring on the stack; none
  // counts as one past the end with the last line's page.
  int32_t From = Count;
  uint16_t FromPage = Ring[Count - 1];
  for (int32_t i = 0; i < Count; ++i) {
    if (Menu_IsMenuOnStack(Ring[i])) {
      From = i;
      FromPage = Ring[i];
      break;
    }
  }
  uint16_t ToPage = Ring[((From + Step) % Count + Count) % Count];
  Menu_Back();
  if (ToPage == FromPage) return;
  while (Menu_IsMenuOnStack(FromPage)) Menu_Back();
  if (Menu_GetCurrentMenuId() != FromPage) return;
  Menu_Back();
  Menu_EnterMenu(Menu_GetCurrentMenuId());
  Menu_OpenMenu(ToPage);
}

uint32_t Anzeige_StatusSeiteBlaetternd(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event == MENU_KEY_LEFT || Event == MENU_KEY_RIGHT) {
    Anzeige_NachbarStatusSeite(Event == MENU_KEY_LEFT ? -1 : 1);
    return 1;
  }
  return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
}

uint32_t Anzeige_WmzStatusSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_KEY_LEFT:
    case MENU_KEY_RIGHT:
      return Anzeige_StatusSeiteBlaetternd(Event, Argument1, Argument2);
    case MENU_KEY_UP:
    case MENU_KEY_BACKWARD:
    case MENU_KEY_DOWN:
    case MENU_KEY_FORWARD:
      // The keys every page shares come first, as in the list page.
      if (Anzeige_BehandleGlobaleEreignisse(Event, Argument1)) return 1;
      Menu_ResetInactivityCounter();
      MoveByHeadings(Event == MENU_KEY_UP || Event == MENU_KEY_BACKWARD ? -1 : 1);
      return 1;
    default:
      return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  }
}
