#include "app/layer_hooks.h"

#include <cstring>

#include "app/test_support.h"

#include "app/control_steps.h"
#include "app/controller.h"
#include "app/host_values.h"
#include "app/production_test.h"
#include "app/remote_access.h"
#include "bus/bus.h"
#include "control/common/actuator_readings.h"
#include "control/common/actuator_records.h"
#include "control/common/control_hooks.h"
#include "control/heat_demands/heating_demands.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "presets/scheme_presets.h"
#include "ranges/change_hooks.h"
#include "ranges/value_hooks.h"
#include "rpc/rpc_glue.h"
#include "storage/memory_card.h"
#include "storage/settings_storage.h"
#include "ui/menu/conditions.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_model.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/screens/data_logger.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/value_access.h"

// The value callbacks by slot, generated from the value list.
extern const ValueDescribeCallback ValueBindings_Describe[];
extern const uint32_t ValueBindings_DescribeCount;
extern const ValueFormatCallback ValueBindings_Format[];
extern const uint32_t ValueBindings_FormatCount;

namespace {

const PlatformControllerHooks ControllerHooks = {
    Controller_InitPlatform, Controller_MainCycle,   Controller_OnButtonEvent,
    Controller_OnTimer5ms,   Controller_OnTimer20ms, Controller_OnTimer1s,
};

const MemoryCardHooks CardHooks = {
    Controller_IsStartupDelayOver,
    Anzeige_LogDataLogger,
    App_SperreEinstellungen,
    App_SpeichereEinstellungen,
    Controller_CountRefusedInChunk,
};

// The application's value-changed notice for the device bus.
void BusValueChanged(uint16_t Id, const ValueDescriptor* Descriptor, int32_t Value) {
  Bus_MerkeWertaenderung(Id, Descriptor, Value);
}

// Bytes of the serial ports go to the device bus, or to the remote
// procedure server on the port the host opened it on.
void UartZeichenEmpfangen(int32_t Port, uint8_t Byte) { Controller_RouteUartByte(Port, Byte); }

// A peer's write by id passes the checks of the host's checked write.
const BusAppHooks BusHooks = {Controller_SetInputHold, Controller_CheckValue};

// The question a new function's set-up page asks when the back key leaves
// it: the dialog's answer goes to the function's family.
void (*NewFunctionAnswer)(int32_t Yes) = nullptr;
void AnswerNewFunction(uint32_t, uint32_t Answer) {
  void (*Pending)(int32_t) = NewFunctionAnswer;
  NewFunctionAnswer = nullptr;
  if (Pending != nullptr) Pending(Answer == 1 ? 1 : 0);
}
void AskNewFunction(void (*Answer)(int32_t Yes), int32_t Preset) {
  NewFunctionAnswer = Answer;
  Anzeige_OeffneBestaetigungsdialog(0, static_cast<uint32_t>(Preset), AnswerNewFunction);
}

const ControlAppHooks ControlHooks = {
    Controller_IsStartupDelayOver,
    Controller_IsProductionTestActive,
    Controller_GetInputHold,
    Controller_GetPulseInput,
    Menu_GetInactivityCounter,
    Menu_GetCurrentMenuId,
    Menu_OpenMenu,
    Menu_Back,
    Anzeige_UebernimmUmgebung,
    BusValueChanged,
    SdKarte_WertGeaendert,
    Menu_GetCurrentEvent,
    AskNewFunction,
    Menu_PopMenu,
};

// The generated pages with the frame's screen handlers: a page whose data
// names a screen gets the frame's handler for it, the others keep the list
// handler.
MenuDescriptor Pages[MENU_PAGE_COUNT];
// A test's own pages in place of the generated ones (null: the generated).
const MenuDescriptor* TestPages = nullptr;
uint32_t TestPageCount = 0;

// The production test's pages, whose handlers live with the controller.
MenuPageHandler ScreenOfApplication(const char* Screen) {
  if (std::strcmp(Screen, "Controller_ProductionTestPage") == 0) return Controller_ProductionTestPageHandler;
  if (std::strcmp(Screen, "Controller_ProductionTestDisplay") == 0) return Controller_ProductionTestDisplayHandler;
  return nullptr;
}

// The table depends on the generated tables alone: it is built once (the
// handlers are looked up by name, which costs more than a reset of the rest).
const MenuDescriptor* PagesWithScreens() {
  static bool Built = false;
  if (Built) return Pages;
  Built = true;
  uint32_t Count = MenuPages_Count < MENU_PAGE_COUNT ? MenuPages_Count : MENU_PAGE_COUNT;
  for (uint32_t Id = 0; Id < Count; ++Id) {
    Pages[Id] = MenuPages_Table[Id];
    const char* Screen = MenuPages_HandlerNames[Id];
    if (Screen == nullptr || Screen[0] == 0) {
      // A plain list: the frame's list page (header, clock, arrows, output).
      if (Pages[Id].Handler == MenuPages_ListHandler) Pages[Id].Handler = Anzeige_MenueSeitenHandler;
      continue;
    }
    if (MenuPageHandler Handler = ScreenOfApplication(Screen)) {
      Pages[Id].Handler = Handler;
    } else if (MenuPageHandler Handler = Anzeige_SeitenHandlerFuerName(Screen)) {
      Pages[Id].Handler = Handler;
    }
  }
  return Pages;
}

// The line edit opens the editor the value's kind asks for.
void EditLineValue(const MenuItem*, ValueId Id) { Anzeige_BearbeiteWert(Id); }

// A reset asks on the confirmation page; only a yes sets the value (and the
// notifying write saves it).
void ConfirmReset(const MenuItem*, ValueId Id, int32_t Number) { Anzeige_OeffneRuecksetzdialog(0, Id, Number); }

// The application's answers to the menu conditions (the questions' numbers
// are the constants of data/conditions): the commissioning wizard's answers as
// of its step, and whether the heating's shared relay functions (demands 1
// and 2, pumps 1 and 2, valves 1 and 2: questions 26 to 31) can be had.
constexpr int32_t FirstSharedRelayQuestion = 26;
constexpr int32_t SharedRelayObjects = 6;

uint32_t ApplicationAnswer(int32_t Question) {
  if (Question >= FirstSharedRelayQuestion && Question < FirstSharedRelayQuestion + SharedRelayObjects) {
    return Heizung_IstRelaisFunktionMoeglich(Anzeige_GetUmgebung(), Question - FirstSharedRelayQuestion + 1) != 0 ? 1
                                                                                                                     : 0;
  }
  switch (Question) {
    case 22:
      return Anzeige_InbetriebnahmeAntwort(Id_InbetriebnahmeSystemOderSchema) == 0 ? 1 : 0;
    case 23:
      return Anzeige_InbetriebnahmeAntwort(Id_InbetriebnahmeSystemOderSchema) != 0 ? 1 : 0;
    case 24:
      return Anzeige_InbetriebnahmeAntwort(Id_InbetriebnahmeSchemaBoolean) != 0 ? 1 : 0;
    case 25:
      return Anzeige_InbetriebnahmeAntwort(Id_InbetriebnahmeSchemaBoolean) == 0 ? 1 : 0;
    default:
      return 1;
  }
}

uint8_t UserLevel() { return static_cast<uint8_t>(Anzeige_GetBenutzerstufe()); }

// The change routines that the value descriptions name and the user
// interface carries out.
RangeChangeHooks ChangeRoutines() {
  RangeChangeHooks H{};
  H.Value_OnChangeBetriebsart = Anzeige_BetriebsartGeaendert;
  H.AktorAuswahl_OnChange = Anzeige_AktorAuswahlGeaendert;
  H.AktorAuswahl_DrehzahlGeaendert = Anzeige_AktorAuswahlGeaendert;
  H.AktorAuswahl_OnChangeModus = Anzeige_AktorAuswahlModusGeaendert;
  H.AktorAuswahl_OnChangeORelais = Anzeige_AktorAuswahlORelaisGeaendert;
  H.AktorAuswahl_OnChangeOAusgang = Anzeige_AktorAuswahlOAusgangGeaendert;
  H.AktorAuswahl_OnChangeRelaisNr = Anzeige_AktorAuswahlRelaisNrGeaendert;
  H.AktorAuswahl_OnChangeAusgangNr = Anzeige_AktorAuswahlAusgangNrGeaendert;
  H.Value_OnChangeUeberwaermeabfuhr = Anzeige_UrlaubUeberwaermeGeaendert;
  H.Value_OnChangeRelaisAktivierung = Anzeige_RelaisAktivierungGeaendert;
  H.Value_OnChangeAnforderungRelais = Anzeige_AnforderungRelaisGeaendert;
  H.Value_OnChangeAnforderungAusgang = Anzeige_AnforderungAusgangGeaendert;
  H.Wmz_ImpulszaehlerUebertragGeaendert = Anzeige_ImpulszaehlerUebertragen;
  return H;
}
const RangeChangeHooks ChangeHooks = ChangeRoutines();

// A preset chosen by the user runs under the application's settings lock
// (whose release applies the language again), gives the user the level of
// the operator code kept, with its time-out restarted, and saves block 1.
void CheckKeptOperatorCode(int16_t Code) { Anzeige_PruefeBedienercode(&Code); }
const SchemaPresetHooks PresetHooks = {App_SperreEinstellungen, CheckKeptOperatorCode, App_SpeichereEinstellungen};

}  // namespace

void App_InstallHooks() {
  Platform_InstallPort();
  Platform_InstallControllerHooks(&ControllerHooks);
  Value_InstallCallbacks(ValueBindings_Describe, ValueBindings_DescribeCount, ValueBindings_Format,
                         ValueBindings_FormatCount);
  // The controller's value hooks, with the actuator readings of the control
  // application in the getter.
  static ValueHooks Hooks = Value_ControllerHooks;
  Hooks.Get = Anzeige_HookGetValue;
  Hooks.Format = Anzeige_HookFormatValue;
  Hooks.Set = Anzeige_HookSetValue;
  // The plant the ranges narrow by (collector fields, stores, the functions
  // linked to a sensor) is the user interface's copy of the environment,
  // the one its screens and the unit copies read.
  Hooks.Environment = Anzeige_GetUmgebung;
  Value_InstallHooks(&Hooks);
  Range_InstallChangeHooks(&ChangeHooks);
  Schema_InstallPresetHooks(&PresetHooks);
  SettingsStorage_Install();
  SdKarte_InstallHooks(&CardHooks);
  Control_InstallAppHooks(&ControlHooks);
  Bus_InstallAppHooks(&BusHooks);
  Uart_SetReceiveHook(UartZeichenEmpfangen);
  Anzeige_SetEventTimerGroup(Controller_GetEventTimerGroup());
  // The remote procedure server: the end of a remote-access session is its
  // event 6, and a peer's value write passes the host's checked write.
  Anzeige_SetzeFernzugriffEndeMelder(ZorvoVossaRpc_App_SendSessionTimeout);
  ZorvoVossaRpc_App_InstallValueCheck(Controller_CheckValue);
  if (TestPages != nullptr) {
    Menu_InstallPages(TestPages, TestPageCount);
  } else {
    Menu_InstallPages(PagesWithScreens(), MenuPages_Count);  // clamped to the page count there
  }
  // The visibility conditions, then the level-4 rule that shows every line.
  Bedingung_InstallUserLevelSource(UserLevel);
  Bedingung_InstallApplicationQuery(ApplicationAnswer);
  Anzeige_SetzeBedingungsauswertung(Bedingung_PruefeMenuZeile);
  MenuActions_InstallValueEditor(EditLineValue);
  MenuActions_InstallResetConfirmation(ConfirmReset);
  MenuActions_InstallCommandHook(MENU_COMMAND_Produktionstest_CycleValue, Controller_ProductionTestCycleValue);
  Value_InstallMenuActionNames(MenuActions_Table, MenuActions_Names, MenuActions_Count);
}

void App_UsePagesForTest(const MenuDescriptor* Pages, uint32_t Count) {
  TestPages = Pages;
  TestPageCount = Pages != nullptr ? Count : 0;
}
