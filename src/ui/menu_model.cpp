/*
 * Holds the menu's page table and hook functions in one file-wide record, which the installers
 * fill and page lookups read; until a table is installed a lookup gives null.
 */
#include "ui/menu_model.h"

#include "ui/test_support.h"

namespace {

struct ModelHooks {
  const MenuDescriptor* Pages;
  uint32_t PageCount;
  MenuConditionEvaluator Condition;
  MenuLineHook LineHook;
  MenuEventFilter Filter;
};

ModelHooks Hooks;

}  // namespace

void Menu_InstallPages(const MenuDescriptor* Pages, uint32_t Count) {
  // A null table forces the count to 0, whatever the caller passed.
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

void Menu_ResetModelForTest() { Hooks = ModelHooks{}; }
