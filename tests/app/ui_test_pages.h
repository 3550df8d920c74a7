// Small page tables for the frame's tests: texts the same in every language
// and the pages every test table has, with the frame's real handlers.
#pragma once

#include <array>

#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_model.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/text_line.h"

namespace uitest {

inline SprachText Text(const char* Label) {
  SprachText T{};
  for (auto& Entry : T.Text) Entry = Label;
  return T;
}

inline const SprachText Empty = Text("");
inline const SprachText VersionText = Text("Version");
inline const SprachText EditTitle = Text("Bearbeiten");
inline const MenuItem SplashItems[] = {{&Empty, 0, 0, 0, 0, nullptr}, {&VersionText, 0, 0, 0, 0, nullptr}};
inline const MenuItem EditItems[] = {{&EditTitle, 0, 0, 0, 0, nullptr}};

using PageArray = std::array<MenuDescriptor, MENU_PAGE_COUNT>;

// The splash and the number and list editors; the rest is the test's own.
inline PageArray BasePages() {
  PageArray P{};
  P[MENU_ID_SPLASH] = {SplashItems, 2, Anzeige_StartSeite};
  P[MENU_ID_EDIT_NUMBER] = {EditItems, 1, Anzeige_ZahlEditorSeite};
  P[MENU_ID_EDIT_ENUM] = {EditItems, 1, Anzeige_AuswahlEditorSeite};
  return P;
}

// The menus' own line edit, which the frame's line hook knows as an edit
// (it opens the editor through the value editor the hooks install).
inline constexpr MenuAction EditLineValue = Menu_ActionEditLineValue;

}  // namespace uitest
