/*
 * Finds out which edition the device is and adapts settings to it. The article number is read once
 * and matched to a variant, whose flags, bus addresses and module count are cached in one record;
 * any query that needs the record triggers the detection if it has not run yet. The flags then
 * select the edition's texts and decide whether the Edition_Passe functions do anything. Those
 * functions write over the defaults of a settings block, finding each value by its name in the
 * value table, so the block and its type must be set before they are called.
 */
#include "core/edition.h"

#include <cstdio>

#include "control/weekly_timers.h"
#include "core/object_maps.h"
#include "core/settings.h"
#include "core/value_access.h"
#include "platform/components.h"

namespace {

struct Variant {
  uint32_t Article;  // 0: every other article number
  int32_t Flags[4];  // flag bytes to set, 0 ends the list
  uint16_t FirstBusAddress;
  uint8_t ModuleCount;
};

// The last row must stay the one with article 0, because detection starts from it and keeps it
// when no article matches.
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

// Holds meaningful data only once Detected is set, so read it through Edition_GetRecord.
EditionRecord Record;
uint8_t Detected;

const EditionTexts& Texts() {
  for (const EditionTexts& Edition : Editions) {
    if (Edition.Flag == 0 || Edition_HasFlag(Edition.Flag)) return Edition;
  }
  return Editions[sizeof Editions / sizeof Editions[0] - 1];
}

// ---- The hooks write named settings of the new block's record.

// The id of a value whose name is Format with the number filled in; 0 when
// the table has none.
ValueId IdOf(const char* Format, int32_t Number) {
  // Format needs exactly one %d: "Aktor%d_RelaisNr" with 4 looks up "Aktor4_RelaisNr". A name
  // longer than 95 characters is cut.
  char Name[96];
  std::snprintf(Name, sizeof Name, Format, static_cast<int>(Number));
  return Value_FindIdByName(Name);
}

// Block defaults are written raw: the creating block reports its record.
void Put(const char* Format, int32_t Number, int32_t Value) {
  ValueId Id = IdOf(Format, Number);
  // A name the table does not know is skipped silently, so a misspelt format shows up only as a
  // default that stays unchanged.
  if (Id != 0) Value_SetRawById(Id, Value);
}

int32_t Read(const char* Format, int32_t Number) {
  ValueId Id = IdOf(Format, Number);
  // The result 0 can mean an unknown name as well as a stored 0; callers treat both as not set.
  return Id != 0 ? Value_GetById(Id) : 0;
}

// A temperature-difference pair: the K copy and the R copy.
void PutPair(const char* KFormat, const char* RFormat, int32_t Number, int32_t K, int32_t R) {
  Put(KFormat, Number, K);
  Put(RFormat, Number, R);
}

bool Applies() { return Edition_HasFlag(EDITION_FLAG_VARNO) != 0; }

bool InRange(int32_t Number, int32_t Last) { return Number >= 1 && Number <= Last; }

// The option byte of a relay or signal output: speed control is bit 0 of a
// relay's, bit 2 of an output's.
constexpr uint32_t OptionByte = 4;
constexpr uint8_t RelaySpeedControl = 0x01;
constexpr uint8_t OutputSpeedControl = 0x04;

// Clears one bit in the record's option byte and leaves the others: 0x05 with bit 0x04 becomes
// 0x01. Unlike Put, it changes a record other than the new block's, so it has to report the byte
// itself.
void ClearOption(const ObjectDataRecord* Object, uint8_t Bit) {
  if (Object == nullptr || Object->Parts[0] == nullptr) return;
  uint8_t* Byte = Object->Parts[0] + OptionByte;
  // A bit that is already clear returns early, so an unchanged byte is not reported as changed.
  if ((*Byte & Bit) == 0) return;
  *Byte = static_cast<uint8_t>(*Byte & ~Bit);
  Settings_MarkChanged(Byte, 1, 0);
}

// The actuators of a system optional function lose their speed control.
void ClearSpeedControl(int32_t Slot) {
  static const char* const ActuatorNumbers[] = {"Anlage_Wf%d_Relais1_Nr", "Anlage_Wf%d_Relais2_Nr",
                                                "Anlage_Wf%d_Relais3_Nr"};
  for (const char* Format : ActuatorNumbers) {
    int32_t Actuator = Read(Format, Slot);
    // No actuator is assigned in this place; the later ones are still looked at.
    if (Actuator <= 0) continue;
    ClearOption(Relais_GetDataRecord(Read("Aktor%d_RelaisNr", Actuator)), RelaySpeedControl);
    ClearOption(Ausgang_GetDataRecord(Read("Aktor%d_AusgangNr", Actuator)), OutputSpeedControl);
  }
}

// Each constant is valid only against the _Type value of its own family: 2 stands for
// AnlageMischer in Anlage_Wf but for HeizungThBwErwaermung in Heizung_Wf.
enum : int32_t {
  AnlageMischer = 2,
  AnlageWaermeaustausch = 5,
  AnlageFeststoffkessel = 6,
  AnlageRuecklaufanhebung = 8,
  AnlageRLBeimischung = 11,
  HeizungThBwErwaermung = 2,
  WmzWaermemenge = 1,
};

// Must match the layout of the value table; if values are inserted ahead of the timer number, the
// timer would be registered to the wrong owner.
constexpr int32_t SchaltuhrOwnerOffset = 135;  // Heizung_HeizkreisN_SchaltuhrNr from the circuit's root

}  // namespace

// Returns the module count, from the cache after the first call. An unanswered article query is
// cached too, so it is not repeated until the record is reset.
int32_t Edition_Detect() {
  if (Detected) return Record.ModuleCount;
  uint32_t Article = 0;
  // Without an answer the article number stays 0: an unknown variant.
  Controller_GetDeviceMagicNumber(&Article);
  Record = EditionRecord{};
  // Keeps the number as read, even when no variant matches and the last row supplies the rest.
  Record.CustomizationId = Article;
  const Variant* Chosen = &Variants[sizeof Variants / sizeof Variants[0] - 1];
  for (const Variant& V : Variants) {
    if (V.Article == Article) {
      Chosen = &V;
      break;
    }
  }
  for (int32_t Flag : Chosen->Flags) {
    // Flag numbers are shifted to start at index 0; numbers outside the range are skipped, so they
    // cannot write past the array.
    if (Flag >= EDITION_FLAG_FIRST && Flag <= EDITION_FLAG_LAST) Record.Flags[Flag - EDITION_FLAG_FIRST] = 1;
  }
  // Five addresses are filled in whatever the module count. From 0x1F11 they run in steps of 0x10
  // up to 0x1F51, although that variant has 3 modules.
  for (int32_t Module = 0; Module < 5; ++Module) {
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
  // An out-of-range number answers 0 without starting the detection.
  if (FlagByte < EDITION_FLAG_FIRST || FlagByte > EDITION_FLAG_LAST) return 0;
  return Edition_GetRecord()->Flags[FlagByte - EDITION_FLAG_FIRST] != 0 ? 1 : 0;
}

// Null for editions without a display name, so callers must check.
const char* Edition_GetDisplayName() { return Texts().DisplayName; }

const char* Edition_GetDirectory() { return Texts().Directory; }

const char* Edition_GetSettingsFilePattern() { return Texts().Pattern; }

const uint8_t* Edition_GetBootBitmap() { return nullptr; }

Zvm_Error Edition_PasseSolarWfKlasse2An(int32_t Field) {
  if (!Applies() || !InRange(Field, 3)) return 0;
  PutPair("Solar_Wf%d_Bypass_dTein_K", "Solar_Wf%d_Bypass_dTein_R", Field, 30, 60);
  PutPair("Solar_Wf%d_Bypass_dTaus_K", "Solar_Wf%d_Bypass_dTaus_R", Field, 20, 40);
  return 0;
}

// The number passed in is ignored and record 1 is always written.
Zvm_Error Edition_PasseSolarWfKlasse4An(int32_t) {
  if (!Applies()) return 0;
  // The target temperature has one record.
  PutPair("Solar_Wf%d_Zieltemperatur_Anstieg_K", "Solar_Wf%d_Zieltemperatur_Anstieg_R", 1, 10, 20);
  return 0;
}

Zvm_Error Edition_PasseSolarWfKlasse9An(int32_t Store) {
  if (!Applies() || !InRange(Store, 5)) return 0;
  PutPair("Solar_Wf%d_ExtWT_dTein_K", "Solar_Wf%d_ExtWT_dTein_R", Store, 50, 100);
  PutPair("Solar_Wf%d_ExtWT_dTaus_K", "Solar_Wf%d_ExtWT_dTaus_R", Store, 30, 60);
  return 0;
}

Zvm_Error Edition_PasseAnlageWfAn(int32_t Slot) {
  if (!Applies() || !InRange(Slot, 16)) return 0;
  // Done before the type is looked at, so it applies to slots of every type, including those
  // without a case below.
  ClearSpeedControl(Slot);
  switch (Read("Anlage_Wf%d_Type", Slot)) {
    case AnlageMischer:
      Put("Anlage_Wf%d_Mischer_dtIntervall", Slot, 2);
      break;
    case AnlageWaermeaustausch:
      PutPair("Anlage_Wf%d_Waermeaustausch_dTEin_K", "Anlage_Wf%d_Waermeaustausch_dTEin_R", Slot, 50, 100);
      PutPair("Anlage_Wf%d_Waermeaustausch_dTAus_K", "Anlage_Wf%d_Waermeaustausch_dTAus_R", Slot, 30, 60);
      PutPair("Anlage_Wf%d_Waermeaustausch_dTSoll_K", "Anlage_Wf%d_Waermeaustausch_dTSoll_R", Slot, 60, 120);
      break;
    case AnlageFeststoffkessel:
      Put("Anlage_Wf%d_Feststoffkessel_Mischer_dtIntervall", Slot, 2);
      break;
    case AnlageRuecklaufanhebung:
      PutPair("Anlage_Wf%d_Ruecklaufanhebung_dTEin_K", "Anlage_Wf%d_Ruecklaufanhebung_dTEin_R", Slot, 50, 100);
      PutPair("Anlage_Wf%d_Ruecklaufanhebung_dTAus_K", "Anlage_Wf%d_Ruecklaufanhebung_dTAus_R", Slot, 30, 60);
      break;
    case AnlageRLBeimischung:
      Put("Anlage_Wf%d_RLBeimischung_Detektionswinkel", Slot, 60);
      PutPair("Anlage_Wf%d_RLBeimischung_dTSoll_K", "Anlage_Wf%d_RLBeimischung_dTSoll_R", Slot, 150, 300);
      Put("Anlage_Wf%d_RLBeimischung_Mischerlaufzeit", Slot, 140);
      break;
    default:
      break;
  }
  return 0;
}

Zvm_Error Edition_PasseHeizungWfAn(int32_t Slot) {
  if (!Applies() || !InRange(Slot, 16)) return 0;
  // The type must already be stored when this runs; other types keep their defaults.
  if (Read("Heizung_Wf%d_Type", Slot) != HeizungThBwErwaermung) return 0;
  Put("Heizung_Wf%d_ThBwErwaermung_TEin_C", Slot, 500);
  Put("Heizung_Wf%d_ThBwErwaermung_TEin_F", Slot, 1220);
  Put("Heizung_Wf%d_ThBwErwaermung_TAus_C", Slot, 550);
  Put("Heizung_Wf%d_ThBwErwaermung_TAus_F", Slot, 1320);
  return 0;
}

Zvm_Error Edition_PasseHeizkreisAn(int32_t Circuit) {
  if (!Applies() || !InRange(Circuit, 7)) return 0;
  Put("Heizung_Heizkreis%d_OSchaltuhr", Circuit, 1);
  Put("Heizung_Heizkreis%d_Nachheizung_Modus", Circuit, 2);
  // A circuit that already has a timer keeps it, so running this again does not use up another
  // from the shared pool.
  if (Read("Heizung_Heizkreis%d_SchaltuhrNr", Circuit) == 0) {
    ValueId Root = IdOf("Heizung_Heizkreis%d", Circuit);
    // The owner is the id of the circuit's timer-number value, not the circuit number.
    int32_t Timer = Wsu_AllocateSchaltuhr(static_cast<ValueId>(Root + SchaltuhrOwnerOffset));
    // With no free timer the result is -1 and the number stays 0, while the settings below are
    // still written.
    if (Timer > 0) Put("Heizung_Heizkreis%d_SchaltuhrNr", Circuit, Timer);
  }
  Put("Heizung_Heizkreis%d_OHeizgrenze", Circuit, 1);
  Put("Heizung_Heizkreis%d_Heizgrenze", Circuit, 1);
  Put("Heizung_Heizkreis%d_tSommerTagEin", Circuit, 360);
  Put("Heizung_Heizkreis%d_tSommerTagAus", Circuit, 1320);
  return 0;
}

Zvm_Error Edition_PasseWmzAn(int32_t Number) {
  if (!Applies() || !InRange(Number, 7)) return 0;
  // Only a meter of this type gets the two values; for other types nothing is written.
  if (Read("Wmz%d_Type", Number) != WmzWaermemenge) return 0;
  Put("Wmz%d_FrostschutzArt", Number, 1);
  Put("Wmz%d_FrostschutzGehalt", Number, 45);
  return 0;
}

void Edition_ResetForTest() {
  // The next query detects the edition again, so a test can supply another article number.
  Record = EditionRecord{};
  Detected = 0;
}
