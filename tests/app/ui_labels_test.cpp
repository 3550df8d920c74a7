// The labels of the generated menus against the display's width, in every
// language: lines drawn as the list pages draw them, with their values, marks
// and submenu markers at the default settings and every line shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/layer_hooks.h"
#include "fakehost/fake_host.h"
#include "ui/fonts.h"
#include "ui/menu/menu_draw.h"
#include "ui/menu/menu_engine.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/test_support.h"
#include "util/utf8.h"
#include "values/text_line.h"
#include "values/value_store.h"
#include "values/value_table.h"

namespace {

std::string Utf8(const uint16_t* Text) {
  std::string Out;
  for (; *Text != 0; ++Text) {
    char Bytes[4] = {};
    int32_t Length = 0;
    Zvm_Utf8_Encode(Bytes, &Length, *Text);
    Out.append(Bytes, static_cast<size_t>(Length));
  }
  return Out;
}

bool Cut(const std::string& Text) { return Text.size() >= 3 && Text.compare(Text.size() - 3, 3, "...") == 0; }

class LabelsTest : public ::testing::Test {
 protected:
  static inline std::string LastValue;
  void SetUp() override {
    fakehost::ResetAll();
    App_InstallHooks();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsVolatile();
    Anzeige_SetBenutzerstufe(4);
  }
  void TearDown() override {
    MenuDraw_ResetForTest();
    Menu_SetLanguage(0);
    fakehost::ResetAll();
  }
  // The label a list row draws for the item (the row's last text); Touching
  // is set when its value (a text drawn before it) starts less than 4 pixels
  // after the label's end.
  static std::string DrawnLabel(const MenuItem& Item, std::string* Full, bool* Touching) {
    MenuLine Line{};
    Menu_InitLineRecord(&Item, &Line);
    TextLine[0] = 0;
    Text_AppendText(Item.Label);
    *Full = Utf8(TextLine);
    MenuDraw_StartLogForTest();
    MenuDraw_Line(&Line, 10, 16, 118, 16, &Font_Small, &Font_Medium);
    const MenuDrawCall* Calls = nullptr;
    uint32_t Count = MenuDraw_GetLogForTest(&Calls);
    *Touching = false;
    LastValue.clear();
    for (uint32_t i = 0; i + 1 < Count; ++i) {
      if (Calls[i].Kind == MENU_DRAW_TEXT) LastValue = Utf8(Calls[i].Text);
    }
    if (Count == 0 || Calls[Count - 1].Kind != MENU_DRAW_TEXT) return std::string();
    const MenuDrawCall& Label = Calls[Count - 1];
    for (uint32_t i = 0; i + 1 < Count; ++i) {
      // The submenu marker keeps its own 2 pixels.
      bool Marker = Calls[i].Text[0] == 10095;
      if (Calls[i].Kind == MENU_DRAW_TEXT && !Marker && Calls[i].Width > 0 && Label.Width > 0 &&
          Calls[i].X < Label.X + Label.Width + 4) {
        *Touching = true;
      }
    }
    return Utf8(Label.Text);
  }
  static bool IsUserPage(uint16_t Page) {
    // The data logger's column lists and the status pages' lookup are no
    // pages a user sees.
    return Page != MENU_DataLoggerBilanzwerte && Page != MENU_DataLoggerSensoren &&
           Page != MENU_PageableStatusMenuLookup;
  }
};

// A label cut with "..." is rare, lines of one page never read the same
// where their labels differ only after the cut, and no label runs into its
// value. ZVM_LABEL_REPORT=1 lists every cut line (language, German label,
// label, what is drawn, the value, the page) for the translators.
TEST_F(LabelsTest, CutLabelsAreRareAndNeverHideTheirDifference) {
  for (int32_t Language = 0; Language < TEXT_LANGUAGE_COUNT; ++Language) {
    Menu_SetLanguage(Language);
    uint32_t Lines = 0;
    uint32_t CutLines = 0;
    std::string Ambiguous;
    std::string Together;
    for (uint16_t Page = 0; Page < MENU_PAGE_COUNT; ++Page) {
      const MenuDescriptor* D = Menu_GetDescriptor(Page);
      if (D == nullptr || !IsUserPage(Page)) continue;
      std::map<std::string, std::set<std::string>> Drawn;
      for (uint32_t i = 1; i < D->ItemCount && i < MENU_LINE_CAPACITY; ++i) {
        std::string Full;
        bool Touching = false;
        std::string Label = DrawnLabel(D->Items[i], &Full, &Touching);
        ++Lines;
        if (Touching) Together += std::string(Menu_GetName(Page)) + ": " + Label + "\n";
        if (!Cut(Label)) continue;
        ++CutLines;
        Drawn[Label].insert(Full);
        if (std::getenv("ZVM_LABEL_REPORT") != nullptr) {
          std::printf("CUT\t%d\t%s\t%s\t%s\t%s\t%s\n", Language, D->Items[i].Label->Text[0], Full.c_str(), Label.c_str(),
                      LastValue.c_str(), Menu_GetName(Page));
        }
      }
      for (const auto& [Label, Fulls] : Drawn) {
        if (Fulls.size() > 1) Ambiguous += std::string(Menu_GetName(Page)) + ": " + Label + "\n";
      }
    }
    std::printf("language %d: %u of %u lines cut\n", Language, CutLines, Lines);
    // Rare: at most 5 lines in 100 (the texts were shortened where they did
    // not fit; the rest is cut beside wide values and shows whole in the
    // marquee).
    EXPECT_LE(CutLines * 100, Lines * 5) << "language " << Language;
    EXPECT_EQ(Ambiguous, "") << "language " << Language;
    EXPECT_EQ(Together, "") << "language " << Language;
  }
}

}  // namespace
