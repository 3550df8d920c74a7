/*
 * Carries out the menu commands: most open a dialog or work out which page, measurement or file a
 * line stands for from the value ids of its item. A dialog answers later through a callback that
 * acts only on answer 1. Where the callback must know its target, the command first leaves it in a
 * file variable, and the callback takes and clears it before looking at the answer. Memory card
 * commands only raise a request value, which the card task picks up.
 */
#include "control/common/actuator_records.h"
#include "framework/zcc_bloecke.h"
#include "presets/settings_defaults.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/value_access.h"

namespace {

// An item without a value opens no dialog. The value is not changed here: the dialog gets the id
// and the number to set.
void AskReset(const MenuItem* Item, int32_t Number) {
  if (Item == nullptr || Item->ValueId == 0) return;
  Anzeige_OeffneRuecksetzdialog(0, Item->ValueId, Number);
}

// The pulse counter's reading a dialog was opened for (one dialog at a time).
ValueId PendingCounter = 0;

// The pending id is cleared whatever the answer, so a refused dialog leaves nothing behind for a
// later one. The id is compared with the reading of each measurement 1 to 7; for the reading of
// measurement 3, the numbers 1 and 2 are passed over and 3 is reset. An id that matches none
// changes nothing.
void ResetPulseCounter(uint32_t, uint32_t Answer) {
  ValueId Id = PendingCounter;
  PendingCounter = 0;
  if (Answer != 1 || Id == 0) return;
  for (int32_t Number = 1; Number <= 7; ++Number) {
    if (Id != Value_IdOf(Number, WmzWert::Impulszaehler_Zaehlerstand)) continue;
    // Clears the lock that Anzeige_ImpulszaehlerUebertragen sets, so that a carry can be entered
    // again.
    Value_SetById(Value_IdOf(Number, WmzWert::Impulszaehler_UebertragGesperrt), 0);
    Value_SetById(Id, 0);
    return;
  }
}

// The order matters: the defaults must be in place before the language is read from them, and the
// save comes last so that it follows both the defaults and the restart of commissioning.
void LoadDefaults(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  Settings_LoadDefaults(1, 0, 0);
  // The defaults hold a language of their own: the wizard speaks it.
  Menu_SetLanguage(Value_GetById(Id_Language));
  Menu_RequestRedraw();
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

// Without an item or a second value the pending id is 0, and ResetPulseCounter then changes
// nothing even on a yes.
void MenuCommands_WmzImpulszaehlerReset(const MenuItem* Item) {
  PendingCounter = Item != nullptr ? Item->SecondValueId : 0;
  Anzeige_OeffneLoeschdialog(0, ResetPulseCounter);
}

void MenuCommands_ResetToDefaults(const MenuItem*) { Anzeige_OeffneLoeschdialog(0, LoadDefaults); }

void MenuCommands_SDKarteAuswerfen(const MenuItem*) { Value_SetRawById(Id_SDKarte_Anfrage_KarteEntfernen, 1); }

namespace {

// The card task reports phase, progress and result on the progress page.
void OpenProgress() { Anzeige_OeffneFortschritt(); }

}  // namespace

void MenuCommands_SDKarteEinstellungenSpeichern(const MenuItem*) {
  // The page opens before the request is raised, so it is already there when the card task begins
  // to report.
  OpenProgress();
  Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
}

namespace {

void StartScreed(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  // An abort asked before (the defaults ask one) does not end the new run.
  Value_SetRawById(Id_Heizung_Estrichtrocknung_AbbruchAnfrage, 0);
  Value_SetById(Id_Heizung_Estrichtrocknung_Aktiviert, 1);
  // While commissioning is still incomplete the display stays where it is, so the wizard is not
  // left by starting the screed run.
  if (Value_GetById(Id_InbetriebnahmeAbgeschlossen) != 0) Anzeige_ZurueckZumStatus();
}

void CancelScreed(uint32_t, uint32_t Answer) {
  if (Answer != 1) return;
  // The abort request is raised before the activation is cleared, so the activation is not yet 0
  // while the request is still missing.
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
  // A mask of 0 means no heating circuit is chosen. This is tested before asking, so StartScreed
  // is not reached without a circuit.
  if (Value_GetById(Id_Heizung_Estrichtrocknung_HeizkreisMaske) == 0) {
    Menu_OpenMenu(MENU_Heizung_Estrichtrocknung_StartOhneHeizkreis);
    return;
  }
  Anzeige_OeffneStartdialog(0, StartScreed);
}

void MenuCommands_EstrichtrocknungAbbrechen(const MenuItem*) { Anzeige_OeffneAbbruchdialog(0, CancelScreed); }

void MenuCommands_ExtraRefMenuJump(const MenuItem* Item) {
  if (Item == nullptr || Item->SecondValueId == 0) return;
  // The values these lines carry name no page with 0 (page 0 is no status
  // or set-up page), nor with a number beyond the table.
  int32_t Page = Value_GetById(Item->SecondValueId);
  // The upper bound also protects the cast, which keeps only 16 bits: 65541 would otherwise open
  // page 5.
  if (Page > 0 && Page < static_cast<int32_t>(MENU_PAGE_COUNT)) Menu_OpenMenu(static_cast<uint16_t>(Page));
}

void MenuCommands_EditExtraValue(const MenuItem* Item) {
  if (Item != nullptr && Item->SecondValueId != 0) Anzeige_BearbeiteWert(Item->SecondValueId);
}

void MenuCommands_InbetriebnahmeStarten(const MenuItem*) { Anzeige_OeffneStartdialog(0, RestartCommissioning); }

void MenuCommands_SDKarteUpdate(const MenuItem*) {
  // OK on the confirmation page itself must not open the same dialog again.
  if (Menu_GetCurrentMenuId() == MENU_ConfirmUpdate) return;
  Anzeige_OeffneUpdatedialog(0, Id_SDKarte_Anfrage_Update, 1);
}

// A line that may be selected but whose OK does nothing on purpose.
void MenuCommands_Nop(const MenuItem*) {}

namespace {

// Carries the search result through the untyped context pointer; 0 means that no failed pump has
// been found yet.
struct FaultyTwinPump {
  int32_t Number;
};

// The callback returns nothing and so cannot end the iteration; instead it ignores further objects
// once a number is stored. If the objects come as 5, 3, 9 and both 3 and 9 have failed, 3 is kept,
// the first by priority.
void FindFaultyTwinPump(const ZccBlockReferenz* Referenz, void* Kontext) {
  auto* Search = static_cast<FaultyTwinPump*>(Kontext);
  if (Search->Number != 0) return;
  // 8: the twin pump's flow check has failed.
  if (Value_GetMember(Referenz->Objekt, Solar_WfWert::Status) == 8) Search->Number = Referenz->Objekt;
}

}  // namespace

void MenuCommands_ErsteFehlerhafteZwillingspumpe(const MenuItem*) {
  constexpr int32_t SolarOptional = 2;
  constexpr int32_t TwinPumpClass = 11;
  FaultyTwinPump Search{0};
  Zcc_IteriereObjekteSortiertNachPrioritaet(Anzeige_GetUmgebung(), SolarOptional, TwinPumpClass, ZCC_MAX_PRIORITAET,
                                            FindFaultyTwinPump, &Search);
  // The status pages of functions 1 to 16 must have consecutive ids for this sum: function 3 opens
  // the first page's id plus 2. The range test also drops the 0 of a search without a hit.
  if (Search.Number >= 1 && Search.Number <= 16)
    Menu_OpenMenu(static_cast<uint16_t>(MENU_Status_Solar_Wf1_Zwillingspumpe + Search.Number - 1));
}

void MenuCommands_SDKarteEinstellungenLesen(const MenuItem* Item) {
  if (Item == nullptr) return;
  const ValueDescriptor* Name = Value_FindDescriptor(Item->LabelValueId);
  const ValueDescriptor* Selected = Value_FindDescriptor(Id_SDKarte_Settings_FileNameSelected);
  // The name is copied directly between the variables behind the two values, so both must be byte
  // blocks with storage; the type also gives the length that bounds the copy.
  if (Name == nullptr || !ValueType_IsByteBlock(Name->Type) || Name->Target.Variable() == nullptr ||
      Selected == nullptr || !ValueType_IsByteBlock(Selected->Type) || Selected->Target.Variable() == nullptr)
    return;
  const char* Text = static_cast<const char*>(Name->Target.Variable());
  const size_t Available = ValueType_ByteBlockLength(Name->Type);
  if (Available == 0 || Text[0] == '\0') return;
  char* Target = static_cast<char*>(Selected->Target.Variable());
  // The chosen name is always terminated, however long the listed one is.
  const size_t Capacity = ValueType_ByteBlockLength(Selected->Type);
  // With a capacity of 0, Capacity - 1 would wrap round to the largest size_t and the loop below
  // would write past the target.
  if (Capacity == 0) return;
  size_t Length = 0;
  // The source need not be terminated, since Available bounds the reading. With a capacity of 8
  // and a name of 12 characters, 7 are copied and index 7 is left for the terminator.
  while (Length < Capacity - 1 && Length < Available && Text[Length] != '\0') {
    Target[Length] = Text[Length];
    ++Length;
  }
  // Fills up to the end, not just one terminator, so nothing of a longer name chosen earlier
  // remains in the block.
  for (size_t Rest = Length; Rest < Capacity; ++Rest) Target[Rest] = '\0';
  OpenProgress();
  // Raised last, because the selected name must be complete before the card task is asked to read
  // that file.
  Value_SetRawById(Id_SDKarte_Anfrage_LeseEinstellwerte, 1);
}

void MenuCommands_AnforderungEinstellwerte(const MenuItem*) {
  switch (Value_GetById(Id_AktorAuswahl_AnforderungNr)) {
    case 41: Menu_OpenMenu(MENU_Heizung_RelaisAnforderung1); break;
    case 42: Menu_OpenMenu(MENU_Heizung_RelaisAnforderung2); break;
    default: break;
  }
}

void MenuCommands_ZeigeVolumenstromBilanzwerte(const MenuItem* Item) {
  if (Item == nullptr || Item->LabelValueId == 0) return;
  // The sensor numbers have a gap at 20, so each page is paired with its sensor instead of being
  // computed from the number.
  static constexpr struct {
    int32_t Sensor;
    uint16_t Page;
  } Pages[] = {
      {16, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S16},
      {17, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S17},
      {18, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S18},
      {19, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S19},
      {21, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S21},
      {22, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S22},
      {23, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S23},
      {24, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S24},
      {25, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S25},
      {26, MENU_Status_MessBilanzwerte_SensorVolumenstrom_Regler_S26},
  };
  // Two label ids lead to the same page. If sensor 17 had the value id 500, a line labelled 501
  // would match as well as one labelled with the flow sensor's own entry. A label that matches no
  // sensor opens nothing.
  for (const auto& Entry : Pages) {
    // The flow sensor's name or, on the measured values' lines, the sensor's.
    if (Value_IdOf(Entry.Sensor, SensorVolumenstromWert::Nr) == Item->LabelValueId ||
        Sensor_GetValueId(Entry.Sensor) + 1 == Item->LabelValueId) {
      Menu_OpenMenu(Entry.Page);
      return;
    }
  }
}

namespace {

// The measurement whose total a dialog was opened for (one dialog at a time).
int32_t PendingTotal = 0;

// Finds the measurement whose block of value ids contains Id, or 0 if there is none. The block
// length is the distance between the first two roots, so all seven blocks must be equally spaced.
// With roots at 1000 and 1040 the stride is 40, and id 1085 lies in 1080 to 1119, which is
// measurement 3.
int32_t MeasurementOf(ValueId Id) {
  if (Id == 0) return 0;
  const ValueId Stride = Value_IdOf(2, WmzWert::Wurzel) - Value_IdOf(1, WmzWert::Wurzel);
  for (int32_t Number = 1; Number <= 7; ++Number) {
    ValueId First = Value_IdOf(Number, WmzWert::Wurzel);
    if (Id >= First && Id < First + Stride) return Number;
  }
  return 0;
}

// A measurement's settings record (second settings block) begins with its
// total and is saved whole.
void SaveMeasurementRecord(int32_t Number) {
  // The length is a fixed number counted from the address of the total, so it must be changed
  // together with the record's layout.
  constexpr uint32_t RecordBytes = 176;
  const ValueDescriptor* Record = Value_FindDescriptor(Value_IdOf(Number, WmzWert::Wert_Wh));
  if (Record != nullptr && Record->Target.Variable() != nullptr)
    Settings_MarkChanged(Record->Target.Variable(), RecordBytes, 0);
}

void ResetTotal(uint32_t, uint32_t Answer) {
  int32_t Number = PendingTotal;
  PendingTotal = 0;
  if (Answer != 1 || Number == 0) return;
  // The total is kept in two values, so both must go to 0; clearing only one would leave part of
  // the energy standing.
  Value_SetRawById(Value_IdOf(Number, WmzWert::Wert_Wh), 0);
  Value_SetRawById(Value_IdOf(Number, WmzWert::Wert_GWh), 0);
  Value_SetRawById(Value_IdOf(Number, WmzWert::WertUebertragGesperrt), 0);
  SaveMeasurementRecord(Number);
}

}  // namespace

// Takes a newly entered carry over as the counter reading of the same measurement. Ids that are
// not a carry value fall through the loop without effect. The lock set here stays until
// ResetPulseCounter clears it.
void Anzeige_ImpulszaehlerUebertragen(ValueId Id, const ValueDescriptor*, uint32_t, uint32_t New) {
  for (int32_t Number = 1; Number <= 7; ++Number) {
    if (Id != Value_IdOf(Number, WmzWert::Impulszaehler_Uebertrag)) continue;
    // Taken over once: the line that offers the carry hides from now on.
    Value_SetRawById(Value_IdOf(Number, WmzWert::Impulszaehler_Zaehlerstand), static_cast<int32_t>(New));
    Value_SetRawById(Value_IdOf(Number, WmzWert::Impulszaehler_UebertragGesperrt), 1);
    SaveMeasurementRecord(Number);
    return;
  }
}

void MenuCommands_WmzResetWert(const MenuItem* Item) {
  // Any id within a measurement's block will do here, not just that of the total. An id outside
  // all blocks gives 0, and then no dialog opens.
  PendingTotal = Item != nullptr ? MeasurementOf(Item->SecondValueId) : 0;
  if (PendingTotal == 0) return;
  Anzeige_OeffneLoeschdialog(0, ResetTotal);
}

namespace {
// Stays 0 until a chart is first chosen, then keeps the last choice.
int32_t ChartMeasurement = 0;
}  // namespace

void Anzeige_WaehleBalkendiagramm(int32_t Wmz) { ChartMeasurement = Wmz; }
int32_t Anzeige_GewaehltesBalkendiagramm() { return ChartMeasurement; }

void MenuCommands_ZeigeWmzGraph(const MenuItem* Item) {
  if (Item == nullptr || Item->SecondValueId == 0) return;
  for (int32_t Number = 1; Number <= 7; ++Number) {
    if (Value_IdOf(Number, WmzWert::Verlauf0_Wh) != Item->SecondValueId) continue;
    // The page id does not say which measurement is meant, so the choice is stored before the page
    // opens; the other way round, the page could still find the earlier choice while opening.
    Anzeige_WaehleBalkendiagramm(Number);
    Menu_OpenMenu(MENU_BarChart);
    return;
  }
}
