#include "ui/menu/conditions.h"

#include "ui/screens/anzeige.h"

#include "values/edition.h"

#include "control/common/actuator_records.h"
#include "control/common/optional_functions.h"
#include "framework/zcc_io.h"
#include "ui/menu/menu_engine.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_info.h"
#include "values/value_table.h"


namespace {

// Info kinds that give a line its kind.
constexpr uint16_t INFO_KIND_YES_NO = 39;
constexpr uint16_t INFO_KIND_PROGRESS = 143;
constexpr uint32_t HIGHEST_USER_LEVEL = 4;
// Page ids run 0 .. MENU_PAGE_COUNT - 1; a stored id beyond is no link.
constexpr uint32_t LAST_PAGE_ID = MENU_PAGE_COUNT - 1;

uint32_t AnswerYes(int32_t) { return 1; }
uint8_t LevelZero() { return 0; }

ConditionApplicationQuery ApplicationQuery = AnswerYes;
ConditionUserLevelSource UserLevelSource = LevelZero;
ConditionSelection Selection{};

const ConditionRecord* FindRecord(uint16_t ConditionId) {
  if (ConditionId < CONDITION_ID_BASE) return nullptr;
  uint32_t Number = ConditionId - CONDITION_ID_BASE;
  return Number < Conditions_Count ? &Conditions_Records[Number] : nullptr;
}

// The first member of a composite condition in the member table; 0 for a
// simple condition, a value id or an id beyond the table. Members run up to
// the next 0.
uint32_t FirstMember(uint16_t ConditionId) {
  if (ConditionId < CONDITION_ID_BASE) return 0;
  uint32_t Number = ConditionId - CONDITION_ID_BASE;
  return Number < Conditions_Count ? Conditions_CompositeIndex[Number] : 0;
}

bool IsMember(uint32_t Index) {
  return Index != 0 && Index < Conditions_MemberCount && Conditions_Members[Index] != 0;
}

void Hide(MenuLine* Line) { Line->Visible = 0; }

void HideUnless(MenuLine* Line, bool Shown) {
  if (!Shown) Hide(Line);
}

// A switch-type thermostat switches by its input; a sensor-type one whose
// sensor is a room unit that measures the room itself needs no set room
// temperature either.
bool NeedsRoomTemperature(int32_t SwitchType, int32_t Sensor) {
  return SwitchType == 0 && Sensoren_IstRcBestueckungBit6(Sensor) == 0;
}

// The sensors of the selection: the registry's capabilities against the
// mask asked for; the flow mode takes only the flow inputs, and the outdoor
// sensor 78 is offered only in mode 2.
constexpr int32_t OUTDOOR_SENSOR = 78;
constexpr int32_t LAST_CONFIGURABLE_SENSOR = 77;
constexpr uint8_t VIRTUAL_DEVICE = 7;

bool SensorChoice(const ZccUmgebung* Umgebung, int32_t Sensor) {
  if (Selection.SensorMode == 1 && Sensor != 11 && (Sensor < 16 || Sensor > 19)) return false;
  if (Sensor == OUTDOOR_SENSOR && Selection.SensorMode != 2) return false;
  return Sensoren_HatFaehigkeit(Umgebung, Sensor, Selection.SensorMask) != 0;
}

// A sensor that may be set up for the mask asked for (Device 0: any): its
// fixed capabilities fit, no function uses it yet, and an input not yet
// defined is one of the controller's that can be defined from here.
bool SensorConfigurable(const ZccUmgebung* Umgebung, int32_t Sensor, uint8_t Device) {
  if ((Sensoren_GetTypMaske(Sensor) & Selection.SensorMask) == 0) return false;
  uint16_t Link = 0;
  if (Zcc_GetSensorVerbindung(Umgebung, Sensor, &Link, nullptr, 0) != 0) return false;
  uint8_t Defined = Zcc_GetSensorGeraetNr(Umgebung, Sensor);
  if (Defined == 0) {
    bool Definable = (Sensor >= 1 && Sensor <= 6) || Sensor == 11 || Sensor == 16 || Sensor == 21 || Sensor == 22;
    return (Device == 0 || Device == 1) && Definable;
  }
  return Device == 0 || Device == Defined;
}

bool SensorGroupConfigurable(const ZccUmgebung* Umgebung, uint8_t Device) {
  if (Device == VIRTUAL_DEVICE) return false;
  for (int32_t Sensor = 1; Sensor <= LAST_CONFIGURABLE_SENSOR; ++Sensor) {
    if (Sensoren_GetGeraetNr(Sensor) == Device && SensorConfigurable(Umgebung, Sensor, Device)) return true;
  }
  return false;
}

bool ConfigurationOffered() {
  switch (Selection.SensorMask) {
    case 2:
    case 32:
    case 64:
    case 160:
    case 256:
      return true;
    default:
      return false;
  }
}

// The weekly-timer editor's groups (day masks, 0 for none): one that is not
// the group being edited can be copied from.
bool OtherTimerGroup() {
  constexpr ValueId Groups[] = {Id_WsuMenu_Gruppe1_TageauswahlMaske, Id_WsuMenu_Gruppe2_TageauswahlMaske,
                                Id_WsuMenu_Gruppe3_TageauswahlMaske, Id_WsuMenu_Gruppe4_TageauswahlMaske,
                                Id_WsuMenu_Gruppe5_TageauswahlMaske, Id_WsuMenu_Gruppe6_TageauswahlMaske,
                                Id_WsuMenu_Gruppe7_TageauswahlMaske};
  const int32_t Edited = Value_GetById(Id_WsuMenu_Gruppenansicht_Tageauswahl);
  for (ValueId Group : Groups) {
    const int32_t Mask = Value_GetById(Group);
    if (Mask != 0 && Mask != Edited) return true;
  }
  return false;
}

// Indented and collapsed lines follow the nearest earlier line with less
// indentation.
void ApplyParentRule(MenuLine* Line, int32_t Indent, bool FirstValue) {
  Line->Indent = Indent;
  Menu_ParentVisibility(Line, -1, FirstValue ? 1 : 0, FirstValue ? 0 : 1);
}

// The test of one simple condition; false when the record has none.
// Tests of the line's values against each other and the constant; true when the
// test is one of them.
bool ValueTest(const ConditionRecord& Record, MenuLine* Line) {
  auto Value = [&]() { return Value_GetById(Record.ValueId); };
  switch (Record.Test) {
    case CONDITION_PRESENT:
      HideUnless(Line, Value_IsSetById(Record.ValueId) != 0);
      return true;
    case CONDITION_BIT_SET:
      HideUnless(Line, Value() != 0);
      return true;
    case CONDITION_ABSENT:
    case CONDITION_BIT_CLEAR:
      HideUnless(Line, Value() == 0);
      return true;
    case CONDITION_EQUALS:
      HideUnless(Line, Value() == Record.Constant);
      return true;
    case CONDITION_DIFFERS:
      HideUnless(Line, Value() != Record.Constant);
      return true;
    case CONDITION_ONE_OF: {
      int32_t Mode = Value();
      HideUnless(Line, Mode >= 0 && Mode < 32 && ((static_cast<uint32_t>(Record.Constant) >> Mode) & 1U) != 0);
      return true;
    }
    case CONDITION_COUNTER:
      HideUnless(Line, Value() > 0);
      return true;
    case CONDITION_MENU_LINK:
      HideUnless(Line, static_cast<uint16_t>(Value()) <= LAST_PAGE_ID);
      return true;
    case CONDITION_MENU_LINK_NONZERO: {
      uint16_t Page = static_cast<uint16_t>(Value());
      HideUnless(Line, Page != 0 && Page <= LAST_PAGE_ID);
      return true;
    }
    case CONDITION_ABOVE:
      HideUnless(Line, Value() > Record.Constant);
      return true;
    case CONDITION_BELOW:
      HideUnless(Line, Value() < Record.Constant);
      return true;
    case CONDITION_NEVER:
      Hide(Line);
      return true;
    case CONDITION_MESSAGES:
      HideUnless(Line, Value() == 0 && Value_GetById(Record.SecondValueId) == 0);
      return true;
    case CONDITION_SCHEME_SOLAR:
      HideUnless(Line, static_cast<uint32_t>(Value()) > 9999);
      return true;
    case CONDITION_SCHEME_MULTISTORE:
      HideUnless(Line, static_cast<uint32_t>(Value()) % 10000 >= 200);
      return true;
    case CONDITION_BOTH:
      HideUnless(Line, Value() != 0 && Value_GetById(Record.SecondValueId) != 0);
      return true;
    case CONDITION_MASK_BIT:
      HideUnless(Line, Record.Constant >= 0 && Record.Constant < 32 &&
                           ((static_cast<uint32_t>(Value()) >> Record.Constant) & 1U) != 0);
      return true;
    case CONDITION_DAY_CHOICE:
      Line->Kind = MENU_KIND_CHECK;
      HideUnless(Line, Value() >= 0);
      return true;
    case CONDITION_EITHER:
      HideUnless(Line, Value() != 0 || Value_GetById(Record.SecondValueId) != 0);
      return true;
    case CONDITION_EITHER_EQUALS:
      HideUnless(Line, Value() == Record.Constant || Value_GetById(Record.SecondValueId) == Record.Constant);
      return true;
    case CONDITION_LATCHED:
      HideUnless(Line, Value() != 0 && Value_GetById(Record.SecondValueId) == 0);
      return true;
    case CONDITION_ROOM_TEMPERATURE_NEEDED:
      HideUnless(Line, NeedsRoomTemperature(Value(), Value_GetById(Record.SecondValueId)));
      return true;
    case CONDITION_PUMP_STATE:
      HideUnless(Line, Value() != 0 && (Value_GetById(Record.SecondValueId) != 0) == (Record.Constant != 0));
      return true;
    case CONDITION_STORE_MAXIMUM:
      HideUnless(Line, Value() != 0 && Record.Constant >= 0 && Record.Constant < 8 &&
                           ((static_cast<uint32_t>(Value_GetById(Record.SecondValueId)) >> Record.Constant) & 1U) != 0);
      return true;
    case CONDITION_RELAY_OR_OUTPUT: {
      uint32_t Numbers = static_cast<uint32_t>(Record.Constant);
      bool Relay = Value() != 0 && Value_GetById(static_cast<ValueId>(Numbers >> 16)) != 0;
      bool Output = Value_GetById(Record.SecondValueId) != 0 && Value_GetById(static_cast<ValueId>(Numbers & 0xFFFF)) != 0;
      HideUnless(Line, Relay || Output);
      return true;
    }
    default:
      return false;
  }
}

// Questions to the application: user level, edition, sensors and relays of
// the settings, free slots, the page's function, the status links.
bool ApplicationTest(const ConditionRecord& Record, const MenuItem* Item, MenuLine* Line) {
  auto Value = [&]() { return Value_GetById(Record.ValueId); };
  switch (Record.Test) {
    case CONDITION_USER_LEVEL:
      if (!Anzeige_ZeileAbStufe(Line, Record.Constant)) Hide(Line);
      return true;
    case CONDITION_APPLICATION:
      HideUnless(Line, ApplicationQuery(Record.Constant) != 0);
      return true;
    case CONDITION_EDITION:
      HideUnless(Line, (Edition_HasFlag(EDITION_FLAG_HEATING_CIRCUIT_CONTROLLER) != 0) == (Record.Constant != 0));
      return true;
    case CONDITION_SENSOR_CAPABILITY: {
      // The slot registry of the environment the controller last handed over.
      int32_t Slot = static_cast<int32_t>(static_cast<uint32_t>(Record.Constant) >> 16);
      uint16_t Mask = static_cast<uint16_t>(Record.Constant & 0xFFFF);
      HideUnless(Line, Anzeige_SensorPruefen(Slot, Mask, 0) != 0);
      return true;
    }
    case CONDITION_SENSOR_OF_SETTING: {
      // A flow sensor setting: is the sensor it names a switch or a flow input.
      uint8_t Sensor = static_cast<uint8_t>(Value());
      uint32_t Is = Record.Constant == SENSOR_CAPABILITY_SWITCH ? Anzeige_SensorIstSchalteingang(&Sensor)
                    : Record.Constant == SENSOR_CAPABILITY_FLOW ? Anzeige_SensorIstVolumenstrom(&Sensor)
                                                                : Anzeige_SensorPruefen(Sensor, Record.Constant, 0);
      HideUnless(Line, Is != 0);
      return true;
    }
    case CONDITION_DEMAND_RELAY:
      HideUnless(Line, Anzeige_IstAnforderungsAktor(Value()) != 0);
      return true;
    case CONDITION_STATUS_LINK_GROUP:
      // The link's own lookup, so that a group shows exactly when it can link;
      // the link stored now stays offered, so that the page shows it marked.
      HideUnless(Line, Statusmenue_IstGruppeBelegt(Record.Constant) != 0 ||
                           Statusmenue_IstGespeicherteVerknuepfung(Item) != 0);
      return true;
    case CONDITION_FREE_SLOT:
      HideUnless(Line, App_IstFreierPlatzVorhanden(Record.Constant) != 0);
      return true;
    case CONDITION_FUNCTION_NEW:
    case CONDITION_FUNCTION_EXISTING: {
      // The page's own function: the id its save and delete lines carry.
      uint16_t Id = Item->SecondValueId != 0 ? static_cast<uint16_t>(Value_GetById(Item->SecondValueId)) : 0;
      HideUnless(Line, App_FunktionsZustand(Record.Constant, Id) == (Record.Test == CONDITION_FUNCTION_NEW ? 2 : 1));
      return true;
    }
    case CONDITION_SOLID_FUEL_BOILER:
      HideUnless(Line, AnlageWf_IstFeststoffkesselVorhanden() != 0);
      return true;
    case CONDITION_OTHER_TIMER_GROUP:
      HideUnless(Line, OtherTimerGroup());
      return true;
    default:
      return false;
  }
}

// The selection pages' tests against the selection the page was opened for.
bool SelectionTest(const ConditionRecord& Record, MenuLine* Line) {
  switch (Record.Test) {
    // A relay's or sensor's line stands folded under its device's heading
    // (the outdoor sensor alone stands outside the groups): the test carries
    // the fold rule, so that the lines need no composite with it.
    case CONDITION_RELAY_CHOICE:
      HideUnless(Line, Aktoren_IstRelaisWaehlbar(Anzeige_GetUmgebung(), Record.Constant, Selection.RelayDevice,
                                                 Selection.Relay, Selection.RelayKind) != 0);
      ApplyParentRule(Line, 1, false);
      return true;
    case CONDITION_RELAY_GROUP_CHOICE:
      HideUnless(Line, Aktoren_IstRelaisAufGeraetWaehlbar(Anzeige_GetUmgebung(), static_cast<uint8_t>(Record.Constant),
                                                          Selection.Relay, Selection.RelayKind) != 0);
      return true;
    case CONDITION_OUTPUT_CHOICE:
      HideUnless(Line, Aktoren_IstAusgangWaehlbar(Anzeige_GetUmgebung(), Record.Constant, 0, Selection.Output,
                                                  Selection.OutputMode) != 0);
      return true;
    case CONDITION_SENSOR_CHOICE:
      HideUnless(Line, SensorChoice(Anzeige_GetUmgebung(), Record.Constant));
      if (Record.Constant != OUTDOOR_SENSOR) ApplyParentRule(Line, 1, false);
      return true;
    case CONDITION_SENSOR_GROUP_CHOICE:
      HideUnless(Line, Sensoren_IstGeraetEingangMitFaehigkeit(Anzeige_GetUmgebung(), static_cast<uint8_t>(Record.Constant),
                                                              Selection.SensorMask) != 0);
      return true;
    case CONDITION_SENSOR_GROUP_PRESENT:
      HideUnless(Line, Sensoren_IstGeraetVorhanden(Anzeige_GetUmgebung(), static_cast<uint8_t>(Record.Constant)) != 0);
      return true;
    case CONDITION_SENSOR_CONFIGURABLE:
      HideUnless(Line, SensorConfigurable(Anzeige_GetUmgebung(), Record.Constant, 0));
      ApplyParentRule(Line, 1, false);
      return true;
    case CONDITION_SENSOR_GROUP_CONFIGURABLE:
      HideUnless(Line, SensorGroupConfigurable(Anzeige_GetUmgebung(), static_cast<uint8_t>(Record.Constant)));
      return true;
    case CONDITION_CONFIGURATION_OFFERED:
      HideUnless(Line, ConfigurationOffered());
      return true;
    default:
      return false;
  }
}

// Layout tests: they set the line's style, kind or indent and never hide.
bool LayoutTest(const ConditionRecord& Record, const MenuItem* Item, MenuLine* Line) {
  switch (Record.Test) {
    case CONDITION_NOP:
      return true;
    case CONDITION_STATUS_LINK_SELECTABLE:
      Statusmenue_MarkiereZeile(Line);
      return true;
    case CONDITION_SUBHEADER:
      Line->Style = MENU_STYLE_HEADING;
      return true;
    case CONDITION_CHEVRON:
      Line->Style = MENU_STYLE_SUBMENU;
      return true;
    case CONDITION_CHEVRON_IF_JUMP:
      Anzeige_ZeileMitSprungziel(Item, Line);
      return true;
    case CONDITION_LEVEL1:
      Line->Indent = 1;
      return true;
    case CONDITION_INDENTED1:
      ApplyParentRule(Line, 1, true);
      return true;
    case CONDITION_INDENTED2:
      ApplyParentRule(Line, 2, true);
      return true;
    case CONDITION_COLLAPSED1:
      ApplyParentRule(Line, 1, false);
      return true;
    case CONDITION_COLLAPSIBLE0:
      Line->Kind = MENU_KIND_TOGGLE;
      Line->Indent = 0;
      return true;
    case CONDITION_PROGRESS_BAR:
      Line->Kind = MENU_KIND_PERCENT_BAR;
      return true;
    case CONDITION_DISABLE_BY_LEVEL:
      Anzeige_ZeileWaehlbarAbStufe(Item, Line, 2);
      return true;
    case CONDITION_COLLECTOR_EMERGENCY:
      Anzeige_ZeileMitWertStufe3(Item, Line);
      return true;

    default:
      return false;
  }
}

bool ApplyTest(const ConditionRecord& Record, const MenuItem* Item, MenuLine* Line) {
  return ValueTest(Record, Line) || ApplicationTest(Record, Item, Line) || SelectionTest(Record, Line) ||
         LayoutTest(Record, Item, Line);
}

}  // namespace

// The value-level step between the single test and the user-level override.
uint32_t Value_PrepareMenuLine(const MenuItem* Item, uint16_t ConditionId, MenuLine* Line) {
  if (Bedingung_PruefeSichtbarkeit(Item, ConditionId, Line) == 0) {
    for (uint32_t Index = FirstMember(ConditionId); IsMember(Index); ++Index) {
      Bedingung_PruefeSichtbarkeit(Item, Conditions_Members[Index], Line);
    }
  }
  if (Item->ValueId != 0) {
    ValueInfo Info{};
    Info.Flags = VALUE_INFO_STATIC_ONLY;
    Value_GetInfoById(Item->ValueId, Value_GetById(Item->ValueId), &Info);
    if (Info.Kind == INFO_KIND_YES_NO) Line->Kind = MENU_KIND_CHECK;
    if (Info.Kind == INFO_KIND_PROGRESS) Line->Kind = MENU_KIND_PERCENT_BAR;
  }
  return 0;
}

void Bedingung_InstallApplicationQuery(ConditionApplicationQuery Query) {
  ApplicationQuery = Query != nullptr ? Query : AnswerYes;
}

void Bedingung_InstallUserLevelSource(ConditionUserLevelSource Source) {
  UserLevelSource = Source != nullptr ? Source : LevelZero;
}

uint32_t Bedingung_GetBenutzerstufe() { return UserLevelSource(); }

void Bedingung_SetzeAuswahl(const ConditionSelection& Chosen) { Selection = Chosen; }

uint32_t Bedingung_PruefeSichtbarkeit(const MenuItem* Item, uint16_t ConditionId, MenuLine* Line) {
  const ConditionRecord* Record = FindRecord(ConditionId);
  if (Record == nullptr || Item == nullptr || Line == nullptr) return 0;
  return ApplyTest(*Record, Item, Line) ? 1 : 0;
}

uint32_t Bedingung_PruefeZeile(const MenuItem* Item, uint16_t ConditionId, MenuLine* Line) {
  if (Item == nullptr || Line == nullptr) return 0;
  Value_PrepareMenuLine(Item, ConditionId, Line);
  if (UserLevelSource() >= HIGHEST_USER_LEVEL) Line->Visible = 1;
  return 0;
}

uint32_t Bedingung_PruefeMenuZeile(const MenuItem* Item, MenuLine* Line) {
  if (Item == nullptr || Line == nullptr) return 0;
  uint16_t Condition = Item->Condition;
  for (uint32_t Index = FirstMember(Condition); IsMember(Index); ++Index) {
    uint32_t Result = Bedingung_PruefeZeile(Item, Conditions_Members[Index], Line);
    if (Result != 0) return Result;
  }
  return Bedingung_PruefeZeile(Item, Condition, Line);
}

bool Bedingung_EnthaeltBedingung(uint16_t ConditionId, uint16_t Wanted) {
  if (ConditionId == Wanted) return true;
  for (uint32_t Index = FirstMember(ConditionId); IsMember(Index); ++Index) {
    if (Conditions_Members[Index] == Wanted) return true;
  }
  return false;
}

void Bedingung_ResetForTest() {
  ApplicationQuery = AnswerYes;
  UserLevelSource = LevelZero;
  Selection = ConditionSelection{};
}
