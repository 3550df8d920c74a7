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
  Settings_LoadDefaults(1, 0, 0);
  Anzeige_InbetriebnahmeNeustart();
  App_SpeichereEinstellungen();
}

}  // namespace

void MenuCommands_ResetSensorBilanzwert(const MenuItem* Item) { AskReset(Item, 9999); }
void MenuCommands_ResetSensorDruckBilanzwert(const MenuItem* Item) { AskReset(Item, 9999); }
void MenuCommands_ResetSensorLuftfeuchtigkeitBilanzwert(const MenuItem* Item) { AskReset(Item, -1); }
void MenuCommands_ResetRelaisBilanzwert(const MenuItem* Item) { AskReset(Item, 0); }

void MenuCommands_WmzImpulszaehlerReset(const MenuItem* Item) {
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
  if (Menu_GetCurrentMenuId() != MENU_ModalProgress) Menu_OpenMenu(MENU_ModalProgress);
  Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
}
