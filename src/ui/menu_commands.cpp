/*
 * Carries out menu commands that reset values, start or stop functions, raise memory card requests
 * and jump to pages. Most commands that change something open a dialog first and pass it either
 * the value and number to set or a callback. The callbacks here act only on answer 1. The pulse
 * counter reset also shares PendingCounter between the command and its callback.
 */
#include "control/actuator_records.h"
#include "presets/settings_defaults.h"
#include "ui/anzeige.h"
#include "ui/menu_actions.h"
#include "ui/menu_engine.h"
#include "ui/menus_gen.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

void AskReset(const MenuItem* Item, int32_t Number) {
  if (Item == nullptr || Item->ValueId == 0) return;
  Anzeige_OeffneRuecksetzdialog(0, Item->ValueId, Number);
}

// The pulse counter's reading a dialog was opened for (one dialog at a time).
ValueId PendingCounter = 0;

// The dialog is opened with argument 0, so the counter's id arrives through PendingCounter, which
// is cleared whatever the answer. The loop finds the number from 1 to 7 that owns the id: if it
// matches number 3, the UebertragGesperrt value of number 3 is zeroed before the reading itself.
// An id that matches none changes nothing.
void ResetPulseCounter(uint32_t, uint32_t Answer) {
  ValueId Id = PendingCounter;
  PendingCounter = 0;
  if (Answer != 1 || Id == 0) return;
  for (int32_t Number = 1; Number <= 7; ++Number) {
    if (Id != Value_IdOf(Number, WmzWert::Impulszaehler_Zaehlerstand)) continue;
    Value_SetById(Value_IdOf(Number, WmzWert::Impulszaehler_UebertragGesperrt), 0);
    Value_SetById(Id, 0);
    return;
  }
}

void LoadDefaults(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  // Saving comes last, so it runs after the defaults are loaded.
  Settings_LoadDefaults(1, 0, 0);
  Anzeige_InbetriebnahmeNeustart();
  App_SpeichereEinstellungen();
}

}  // namespace

void MenuCommands_ResetSensorBilanzwert(const MenuItem* Item) { AskReset(Item, 9999); }
void MenuCommands_ResetSensorDruckBilanzwert(const MenuItem* Item) { AskReset(Item, 9999); }
void MenuCommands_ResetSensorLuftfeuchtigkeitBilanzwert(const MenuItem* Item) { AskReset(Item, -1); }
void MenuCommands_ResetRelaisBilanzwert(const MenuItem* Item) { AskReset(Item, 0); }
// -1 starts the irradiation sensor's offset adjustment.
void MenuCommands_EinstrahlungOffsetAbgleich(const MenuItem* Item) { AskReset(Item, -1); }

void MenuCommands_FunktionskontrolleQuittieren(const MenuItem* Item) {
  if (Item != nullptr && Item->SecondValueId != 0) Anzeige_OeffneRuecksetzdialog(0, Item->SecondValueId, -1);
}

void MenuCommands_WmzImpulszaehlerReset(const MenuItem* Item) {
  // Stored before the dialog opens, since the callback reads it. Without an item it is 0, and a
  // yes then does nothing.
  PendingCounter = Item != nullptr ? Item->SecondValueId : 0;
  Anzeige_OeffneLoeschdialog(0, ResetPulseCounter);
}

void MenuCommands_ResetToDefaults(const MenuItem*) { Anzeige_OeffneLoeschdialog(0, LoadDefaults); }

void MenuCommands_SDKarteAuswerfen(const MenuItem*) { Value_SetRawById(Id_SDKarte_Anfrage_KarteEntfernen, 1); }

void MenuCommands_SDKarteEinstellungenSpeichern(const MenuItem*) {
  // The card task reports phase, progress and result in these values.
  Value_SetRawById(Id_ModalProgress_Result, 0);
  Value_SetRawById(Id_ModalProgress_Phase, 0);
  Value_SetRawById(Id_ModalProgress_Progress, -1);
  // Opening the page again while it is current would put it on the stack a second time.
  if (Menu_GetCurrentMenuId() != MENU_ModalProgress) Menu_OpenMenu(MENU_ModalProgress);
  // Raised only after the three values are reset; otherwise the resets could overwrite what the
  // card task has already reported.
  Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
}

namespace {

void StartScreed(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  Value_SetById(Id_Heizung_Estrichtrocknung_Aktiviert, 1);
  // While commissioning is not completed, the user stays in the current menu.
  if (Value_GetById(Id_InbetriebnahmeAbgeschlossen) != 0) Anzeige_ZurueckZumStatus();
}

void CancelScreed(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  Value_SetRawById(Id_Heizung_Estrichtrocknung_AbbruchAnfrage, 1);
  Value_SetById(Id_Heizung_Estrichtrocknung_Aktiviert, 0);
}

// The controller stops its functions until commissioning is completed
// again, so it asks first.
void RestartCommissioning(uint32_t, uint32_t Answer) {
  if (Answer == 1) Anzeige_InbetriebnahmeNeustart();
}

}  // namespace

void MenuCommands_EstrichtrocknungStarten(const MenuItem*) {
  // With no heating circuit in the mask, a notice page opens instead of the start dialog.
  if (Value_GetById(Id_Heizung_Estrichtrocknung_HeizkreisMaske) == 0) {
    Menu_OpenMenu(MENU_Heizung_Estrichtrocknung_StartOhneHeizkreis);
    return;
  }
  Anzeige_OeffneStartdialog(0, StartScreed);
}

void MenuCommands_EstrichtrocknungAbbrechen(const MenuItem*) { Anzeige_OeffneAbbruchdialog(0, CancelScreed); }

void MenuCommands_ExtraRefMenuJump(const MenuItem* Item) {
  if (Item == nullptr || Item->SecondValueId == 0) return;
  int32_t Page = Value_GetById(Item->SecondValueId);
  // The range is checked before narrowing to 16 bits, as 65541 would otherwise turn into page 5.
  if (Page >= 0 && Page < static_cast<int32_t>(MENU_PAGE_COUNT)) Menu_OpenMenu(static_cast<uint16_t>(Page));
}

void MenuCommands_EditExtraValue(const MenuItem* Item) {
  if (Item != nullptr && Item->SecondValueId != 0) Anzeige_BearbeiteWert(Item->SecondValueId);
}

void MenuCommands_InbetriebnahmeStarten(const MenuItem*) { Anzeige_OeffneStartdialog(0, RestartCommissioning); }

void MenuCommands_SDKarteUpdate(const MenuItem*) {
  // A repeated command does not open a second dialog over the first.
  if (Menu_GetCurrentMenuId() == MENU_ConfirmUpdate) return;
  Anzeige_OeffneUpdatedialog(0, Id_SDKarte_Anfrage_Update, 1);
}
