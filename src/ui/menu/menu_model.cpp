/*
 * Turns the installed page table into line records and the ordered list of visible lines kept in
 * the shared MenuEngine state. A build takes its items from the current page, a rebuild from the
 * records already there. Both initialise each record in turn, let the installed line hook and
 * condition evaluator adjust it, and then collect it if it is still visible. The lookups by line,
 * parent and cursor read the same state, so their answers fit the last build.
 */
#include "ui/menu/menu_model.h"

#include "ui/menu/menu_engine.h"
#include "ui/test_support.h"
#include "values/value_access.h"

namespace {

struct ModelHooks {
  const MenuDescriptor* Pages;
  uint32_t PageCount;
  MenuConditionEvaluator Condition;
  MenuLineHook LineHook;
  MenuEventFilter Filter;
};

ModelHooks Hooks;

// The items of the list being replaced, to tell whether a build changed it.
const MenuItem* PreviousItems[MENU_LINE_CAPACITY];

// Returns 1 when the new visible list differs from the previous one in length or in the item at
// some position, else 0. A line that only changed its style or kind does not count as a change.
uint32_t BuildVisible(bool FromRecords) {
  MenuEngineState& E = MenuEngine;
  uint32_t PreviousCount = E.VisibleCount < MENU_LINE_CAPACITY ? E.VisibleCount : MENU_LINE_CAPACITY;
  // The items are copied before the loop below, because the old list points into the same records
  // that the loop overwrites.
  for (uint32_t i = 0; i < PreviousCount; ++i) {
    PreviousItems[i] = E.VisibleLines[i] != nullptr ? E.VisibleLines[i]->Item : nullptr;
  }
  uint32_t Count = FromRecords ? E.LineCount : E.ItemCount;
  // A page with more items than records shows its first items only.
  if (Count > MENU_LINE_CAPACITY) Count = MENU_LINE_CAPACITY;
  // Set before the loop: Menu_GetLineIndex rejects records at or beyond LineCount, so an evaluator
  // calling Menu_ParentVisibility during the build depends on it.
  if (!FromRecords) E.LineCount = Count;
  uint32_t Visible = 0;
  for (uint32_t i = 0; i < Count; ++i) {
    MenuLine* Line = &E.Lines[i];
    const MenuItem* Item = FromRecords ? Line->Item : (E.Items != nullptr ? &E.Items[i] : nullptr);
    if (Item == nullptr) {
      *Line = MenuLine{};
      continue;
    }
    // This clears the whole record, Line->Item included, which is why a rebuild reads the item
    // into a local first.
    Menu_InitLineRecord(Item, Line);
    if (Line->Visible) E.VisibleLines[Visible++] = Line;
  }
  for (uint32_t i = Visible; i < MENU_LINE_CAPACITY; ++i) E.VisibleLines[i] = nullptr;
  uint32_t Changed = Visible != PreviousCount ? 1 : 0;
  for (uint32_t i = 0; i < Visible && !Changed; ++i) {
    if (E.VisibleLines[i]->Item != PreviousItems[i]) Changed = 1;
  }
  E.VisibleCount = Visible;
  return Changed;
}

}  // namespace

void Menu_InstallPages(const MenuDescriptor* Pages, uint32_t Count) {
  if (Pages == nullptr) Count = 0;
  Hooks.Pages = Pages;
  Hooks.PageCount = Count < MENU_PAGE_COUNT ? Count : MENU_PAGE_COUNT;
}

const MenuDescriptor* Menu_GetDescriptor(uint16_t Id) {
  if (Hooks.Pages == nullptr || Id >= Hooks.PageCount) return nullptr;
  return &Hooks.Pages[Id];
}

void Menu_InstallConditionEvaluator(MenuConditionEvaluator Evaluator) { Hooks.Condition = Evaluator; }
void Menu_InstallLineHook(MenuLineHook Hook) { Hooks.LineHook = Hook; }
void Menu_InstallEventFilter(MenuEventFilter Filter) { Hooks.Filter = Filter; }

uint32_t Menu_FilterEvent(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Hooks.Filter != nullptr ? Hooks.Filter(Event, Argument1, Argument2) : 0;
}

void Menu_InitLineRecord(const MenuItem* Item, MenuLine* Line) {
  if (Line == nullptr) return;
  *Line = MenuLine{};
  Line->Item = Item;
  Line->Visible = 1;
  Line->Selectable = 1;
  if (Item == nullptr) return;
  if (Hooks.LineHook != nullptr) Hooks.LineHook(Line);
  uint16_t Condition = Item->Condition;
  // This test can only hide a line. Condition 0x0123 hides it while value 0x0123 is not set;
  // 0x8005 is left to the evaluator.
  if (Condition != 0 && Condition < 0x8000 && !Value_IsSetById(Condition)) Line->Visible = 0;
  // Every line goes through the evaluation: beside the conditions it sets
  // the kind of a line by its value (yes/no, percentage), condition 0 or not.
  if (Hooks.Condition != nullptr) Hooks.Condition(Item, Line);
}

uint32_t Menu_BuildVisibleLines() { return BuildVisible(false); }

uint32_t Menu_RebuildVisibleFromRecords() { return BuildVisible(true); }

int32_t Menu_GetLineIndex(const MenuLine* Line) {
  const MenuEngineState& E = MenuEngine;
  if (Line == nullptr || Line < E.Lines) return -1;
  intptr_t Index = Line - E.Lines;
  if (Index >= static_cast<intptr_t>(E.LineCount) || Index >= static_cast<intptr_t>(MENU_LINE_CAPACITY)) return -1;
  return static_cast<int32_t>(Index);
}

// Walks back to the nearest earlier line with an indent below Level and returns its index, or -1
// if there is none. With indents 0, 1, 2, 2 and Level 2, record 3 skips record 2 and stops at
// record 1. Only that one parent is tested, and Line is only ever hidden, so parents must be
// evaluated before their children.
int32_t Menu_ParentVisibility(MenuLine* Line, int32_t Level, uint32_t CheckValue, uint32_t CheckSecond) {
  int32_t Index = Menu_GetLineIndex(Line);
  if (Index < 0) return -1;
  if (Level < 0) Level = Line->Indent;
  for (int32_t i = Index - 1; i >= 0; --i) {
    const MenuLine& Parent = MenuEngine.Lines[i];
    if (Parent.Indent >= Level) continue;
    const MenuItem* Item = Parent.Item;
    if (!Parent.Visible) Line->Visible = 0;
    if (CheckValue && Item != nullptr && Item->ValueId != 0 && !Value_IsSetById(Item->ValueId)) Line->Visible = 0;
    if (CheckSecond && Item != nullptr && Item->SecondValueId != 0 && !Value_IsSetById(Item->SecondValueId)) {
      Line->Visible = 0;
    }
    return i;
  }
  return -1;
}

MenuLine* Menu_GetSelectedLine() {
  const MenuEngineState& E = MenuEngine;
  // The cursor counts visible lines, not records.
  int32_t Cursor = E.SelectedLine;
  if (Cursor < 0 || static_cast<uint32_t>(Cursor) >= E.VisibleCount ||
      static_cast<uint32_t>(Cursor) >= MENU_LINE_CAPACITY) {
    return nullptr;
  }
  return E.VisibleLines[Cursor];
}

const MenuItem* Menu_GetSelectedItem() {
  MenuLine* Line = Menu_GetSelectedLine();
  return Line != nullptr ? Line->Item : nullptr;
}

MenuLine* Menu_FindVisibleLineBefore(const MenuLine* Line) {
  int32_t Index = Menu_GetLineIndex(Line);
  // For a line outside the records Index is -1, so the loop does not run and the result is null.
  for (int32_t i = Index - 1; i >= 0; --i) {
    if (MenuEngine.Lines[i].Visible) return &MenuEngine.Lines[i];
  }
  return nullptr;
}

void Menu_ResetModelForTest() { Hooks = ModelHooks{}; }
