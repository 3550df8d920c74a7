/*
 * Derives the edition record from the reported article number and answers the edition queries from
 * it. The first query runs the detection, which picks a variant row and expands it into flags, bus
 * addresses and a module count; later queries reuse the stored record. The text getters then
 * choose their row by the record's flags, not by the article number.
 */
#include "values/edition.h"

#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/value_access.h"
#include "platform/components.h"
#include "values/test_support.h"

namespace {

struct Variant {
  uint32_t Article;  // 0: every other article number
  int32_t Flags[4];  // flag bytes to set, 0 ends the list
  uint16_t FirstBusAddress;
  uint8_t ModuleCount;
};

constexpr Variant Variants[] = {
    {EDITION_ARTICLE_TK4, {5, 9, 11, 19}, 0x3511, 5},
    {EDITION_ARTICLE_LUMBRIXOL, {5, 16, 17, 19}, 0x3711, 5},
    {EDITION_ARTICLE_VARNO, {5, 12, 13, 18}, 0x1F11, 3},
    {0, {5, 9, 18, 0}, 0x3411, 3},
};

constexpr uint16_t BusAddressStep = 0x10;

struct EditionTexts {
  int32_t Flag;  // 0: no edition flag set
  const char* DisplayName;
  const char* Directory;
  const char* Pattern;
};

// The first flag set in this order wins.
constexpr EditionTexts Editions[] = {
    {EDITION_FLAG_TK4, nullptr, "/TK4", "TK4?????.SET"},
    {EDITION_FLAG_VARNO, nullptr, "/PELIK/VARNO3", "VARNO???.SET"},
    {EDITION_FLAG_BEMJQ2, "BEM JQ 2", "/DOSKAR/BEMJQ2", "JQSET???.SET"},
    {EDITION_FLAG_LUMBRIXOL, "Lumbrixol GD", "/TESKALIN/GD", "GDSET???.SET"},
    {0, nullptr, "/KWV", "KWVSET??.SET"},
};

EditionRecord Record;
uint8_t Detected;

const EditionTexts& Texts() {
  for (const EditionTexts& Edition : Editions) {
    // Edition_HasFlag triggers the detection if needed. The closing row with Flag 0 matches
    // unconditionally, so it must stay last.
    if (Edition.Flag == 0 || Edition_HasFlag(Edition.Flag)) return Edition;
  }
  return Editions[sizeof Editions / sizeof Editions[0] - 1];
}

}  // namespace

int32_t Edition_Detect() {
  if (Detected) return Record.ModuleCount;
  uint32_t Article = 0;
  // Without an answer the article number stays 0: an unknown variant.
  Controller_GetDeviceMagicNumber(&Article);
  Record = EditionRecord{};
  Record.CustomizationId = Article;
  // An unlisted article number keeps this last row, while CustomizationId still holds the number
  // as reported.
  const Variant* Chosen = &Variants[sizeof Variants / sizeof Variants[0] - 1];
  for (const Variant& V : Variants) {
    if (V.Article == Article) {
      Chosen = &V;
      break;
    }
  }
  for (int32_t Flag : Chosen->Flags) {
    // The range check also skips the 0 that fills a short list; flag 5 lands in Flags[1].
    if (Flag >= EDITION_FLAG_FIRST && Flag <= EDITION_FLAG_LAST) Record.Flags[Flag - EDITION_FLAG_FIRST] = 1;
  }
  for (int32_t Module = 0; Module < 5; ++Module) {
    // All five addresses are filled whatever the module count: 0x3511 gives 0x3511, 0x3521,
    // 0x3531, 0x3541 and 0x3551.
    Record.BusAddresses[Module] = static_cast<uint16_t>(Chosen->FirstBusAddress + Module * BusAddressStep);
  }
  Record.ModuleCount = Chosen->ModuleCount;
  Detected = 1;
  return Record.ModuleCount;
}

uint32_t Edition_GetId() { return Edition_GetRecord()->CustomizationId; }

const EditionRecord* Edition_GetRecord() {
  if (!Detected) Edition_Detect();
  return &Record;
}

int32_t Edition_HasFlag(int32_t FlagByte) {
  if (FlagByte < EDITION_FLAG_FIRST || FlagByte > EDITION_FLAG_LAST) return 0;
  return Edition_GetRecord()->Flags[FlagByte - EDITION_FLAG_FIRST] != 0 ? 1 : 0;
}

const char* Edition_GetDisplayName() { return Texts().DisplayName; }

const char* Edition_GetDirectory() { return Texts().Directory; }

const char* Edition_GetSettingsFilePattern() { return Texts().Pattern; }

const uint8_t* Edition_GetBootBitmap() { return nullptr; }

void Edition_ResetForTest() {
  Record = EditionRecord{};
  // Clearing this makes the next query ask for the article number again.
  Detected = 0;
}
