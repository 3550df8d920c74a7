// Plain questions the visibility conditions and the screens ask about the
// user interface's working copy of the environment: what a sensor slot can
// measure or which function uses it, whether an actuator drives a heating
// demand, whether a function was added and not yet confirmed.
#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/optional_functions.h"
#include "framework/zcc_io.h"
#include "ui/menu/conditions.h"
#include "ui/menu/menu_actions.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

// The virtual relays that stand for the heating demands 1 and 2.
constexpr int32_t DemandRelayFirst = 41;
constexpr int32_t DemandRelayLast = 42;

// A value id the item names in its second field, as a function id.
uint16_t SecondValueOf(const MenuItem* Item) {
  if (Item == nullptr || Item->SecondValueId == 0) return 0;
  return static_cast<uint16_t>(Value_GetById(Item->SecondValueId));
}

}  // namespace

uint32_t Anzeige_SensorPruefen(int32_t Sensor, uint32_t MaskeOderId, int32_t Modus) {
  const ZccUmgebung* U = Anzeige_GetUmgebung();
  if (Modus == 0) return Zcc_GetSensorTypMaske(U, Sensor) & MaskeOderId;
  // The slot's links, from the first until there is none.
  uint16_t Link = 0;
  for (int32_t I = 0; Zcc_GetSensorVerbindung(U, Sensor, &Link, nullptr, I) != 0; ++I) {
    if (Link == MaskeOderId) return 1;
  }
  return 0;
}

uint32_t Anzeige_SensorIstVolumenstrom(const uint8_t* Sensor) {
  if (Sensor == nullptr) return 0;
  return Sensoren_IstVolumenstromEingang(Anzeige_GetUmgebung(), *Sensor) != 0 ? 1 : 0;
}

uint32_t Anzeige_SensorIstSchalteingang(const uint8_t* Sensor) {
  if (Sensor == nullptr) return 0;
  return Sensoren_IstSchaltEingang(Anzeige_GetUmgebung(), *Sensor) != 0 ? 1 : 0;
}

uint32_t Anzeige_IstAnforderungsAktor(int32_t Aktor) {
  ValueId Relay = Value_IdOf(Aktor, AktorWert::RelaisNr);
  if (Relay == 0) return 0;
  int32_t Number = Value_GetById(Relay);
  return Number >= DemandRelayFirst && Number <= DemandRelayLast ? 1 : 0;
}

uint32_t Anzeige_AktorIstAnforderung(const MenuItem* Item) {
  return Item != nullptr && Item->SecondValueId != 0 ? Anzeige_IstAnforderungsAktor(Value_GetById(Item->SecondValueId))
                                                     : 0;
}

uint32_t Anzeige_IstNeueFunktion(int32_t Gruppe, const MenuItem* Item) {
  uint16_t Id = SecondValueOf(Item);
  if (Id == 0) return 0;
  ZccUmgebung* U = Anzeige_GetUmgebung();
  switch (Gruppe) {
    case ANZEIGE_GRUPPE_SOLAR_WF:
      return SolarWf_IstNeueFunktion(U, Id) != 0 ? 1 : 0;
    case ANZEIGE_GRUPPE_ANLAGE_WF:
      return AnlageWf_IstNeueFunktion(U, Id) != 0 ? 1 : 0;
    case ANZEIGE_GRUPPE_HEIZUNG_WF:
      return HeizungWf_IstNeueFunktion(U, Id) != 0 ? 1 : 0;
    case ANZEIGE_GRUPPE_HEIZKREIS:
      return Heizkreis_IstNeueFunktion(U, Id) != 0 ? 1 : 0;
    case ANZEIGE_GRUPPE_WMZ:
      return Wmz_IstNeueFunktion(U, Id) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

uint32_t Anzeige_IstVorhandeneFunktion(int32_t Gruppe, const MenuItem* Item) {
  uint16_t Id = SecondValueOf(Item);
  if (Id == 0 || App_FindeBlockObjekt(Anzeige_GetUmgebung(), Gruppe, Id) == 0) return 0;
  return Anzeige_IstNeueFunktion(Gruppe, Item) == 0 ? 1 : 0;
}

uint32_t Anzeige_BedingungWeiterleiten(const MenuItem* Item, MenuLine* Line) {
  return Bedingung_PruefeMenuZeile(Item, Line);
}

// The menu actions that edit a value are known by their names (the
// generated ones exist only where the menu data uses them).
namespace {

MenuAction ActionNamed(const char* Name) {
  for (uint32_t i = 0; i < MenuActions_Count; ++i) {
    if (std::strcmp(MenuActions_Names[i], Name) == 0) return MenuActions_Table[i];
  }
  return nullptr;
}

}  // namespace

ValueId Anzeige_BearbeiteterWertDerZeile(const MenuItem* Item) {
  if (Item == nullptr || Item->Action == nullptr) return 0;
  static const MenuAction EditExtra = ActionNamed("Menu_ActionCommand_EditExtraValue");
  static const MenuAction EditLink = ActionNamed("Menu_ActionCommand_EditStatusMenuVerknuepfung");
  static const MenuAction TimerOption = ActionNamed("Menu_ActionCommand_ToggleWochenschaltuhrOption");
  static const MenuAction TimerTime = ActionNamed("Menu_ActionCommand_WsuZeitfensteransicht_BearbeiteZeit");
  if (Item->Action == Menu_ActionEditLineValue) return Item->ValueId;
  if (TimerOption != nullptr && Item->Action == TimerOption) return Item->ValueId;
  if (TimerTime != nullptr && Item->Action == TimerTime) return Item->ValueId;
  if (Item->Action == Menu_ActionEditValue_Schema) return Id_Schema;
  if (EditExtra != nullptr && Item->Action == EditExtra) return Item->SecondValueId;
  if (EditLink != nullptr && Item->Action == EditLink) return Id_EditableStatusMenuVerknuepfung;
  return 0;
}

uint32_t Anzeige_IstSprungZeile(const MenuItem* Item) {
  static const MenuAction Jump = ActionNamed("Menu_ActionCommand_ExtraRefMenuJump");
  return Item != nullptr && Jump != nullptr && Item->Action == Jump ? 1 : 0;
}

// Line rules by user level, with the level the visibility conditions use.

uint32_t Anzeige_ZeileAbStufe(MenuLine* Line, int32_t Level) {
  if (Line == nullptr) return 0;
  if (static_cast<int32_t>(Bedingung_GetBenutzerstufe()) >= Level) return 1;
  Line->Flags |= MENU_LINE_HIDDEN_FOR_LEVEL;
  if (Line->Visible != 0) Line->Flags |= MENU_LINE_WAS_VISIBLE;
  return 0;
}

void Anzeige_ZeileWaehlbarAbStufe(const MenuItem*, MenuLine* Line, int32_t Level) {
  if (Line != nullptr && static_cast<int32_t>(Bedingung_GetBenutzerstufe()) < Level) Line->Selectable = 0;
}

void Anzeige_ZeileMitWertStufe3(const MenuItem* Item, MenuLine* Line) {
  if (Item == nullptr || Line == nullptr) return;
  if (Bedingung_GetBenutzerstufe() > 2) Line->Indent = 1;
  // The emergency temperature follows its switch, 8 ids below it.
  if (Item->ValueId <= 8 || Value_GetById(static_cast<ValueId>(Item->ValueId - 8)) == 0) Line->Visible = 0;
}

void Anzeige_ZeileMitSprungziel(const MenuItem* Item, MenuLine* Line) {
  if (Item == nullptr || Line == nullptr || Item->Action == nullptr) return;
  if (Anzeige_IstSprungZeile(Item)) {
    // Only a line whose second value names a page of the table (not 0, which
    // stands for none) leads somewhere.
    if (Item->SecondValueId == 0) return;
    uint16_t Page = static_cast<uint16_t>(Value_GetById(Item->SecondValueId));
    if (Page == 0 || Page >= MENU_PAGE_COUNT) return;
  }
  Line->Style = MENU_STYLE_SUBMENU;
}
