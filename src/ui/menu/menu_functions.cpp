// The commands that add, confirm and delete the functions a user sets up in
// the menus: solar, system and heating optional functions, heating circuits
// and heat-quantity measurements. They work on the user interface's working
// copy of the environment; a function added stays marked new until its
// set-up page is confirmed, and leaving that page any other way lets the
// function's family decide (ask or delete).
#include "control/common/optional_functions.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_info.h"

namespace {

struct Family {
  int32_t Gruppe;
  int32_t (*Neu)(ZccUmgebung* Umgebung, uint16_t Id, uint16_t* MenuId);
  int32_t (*Bestaetige)(ZccUmgebung* Umgebung, uint16_t Id);
  int32_t (*Loesche)(ZccUmgebung* Umgebung, uint16_t Id);
  void (*Verlasse)(ZccUmgebung* Umgebung, uint16_t Id);
  // The list of kinds is left before the set-up page opens.
  bool BackBeforeOpen;
  // A deleted function's own two pages are left (else: back twice).
  ValueId (*Menu)(int32_t Objekt);
  ValueId (*StatusMenu)(int32_t Objekt);
};

const Family Families[] = {
    {2, SolarWf_NeueWahlfunktion, SolarWf_BestaetigeNeueFunktion, SolarWf_LoescheWahlfunktion,
     SolarWf_VerlasseNeueFunktion, true, [](int32_t N) { return Value_IdOf(N, Solar_WfWert::MenuId); },
     [](int32_t N) { return Value_IdOf(N, Solar_WfWert::StatusMenuId); }},
    {3, AnlageWf_NeueWahlfunktion, AnlageWf_BestaetigeNeueFunktion, AnlageWf_LoescheWahlfunktion,
     AnlageWf_VerlasseNeueFunktion, true, [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::MenuId); },
     [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::StatusMenuId); }},
    {5, HeizungWf_NeueWahlfunktion, HeizungWf_BestaetigeNeueFunktion, HeizungWf_LoescheWahlfunktion,
     HeizungWf_VerlasseNeueFunktion, true, [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::MenuId); },
     [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::StatusMenuId); }},
    {6, Heizkreis_NeuerHeizkreis, Heizkreis_BestaetigeNeueFunktion, Heizkreis_LoescheHeizkreis,
     Heizkreis_VerlasseNeueFunktion, false, nullptr, nullptr},
    {7, Wmz_NeueWahlfunktion, Wmz_BestaetigeNeueFunktion, Wmz_LoescheWmz, Wmz_VerlasseNeueFunktion, true, nullptr,
     nullptr},
};
enum : uint32_t { SOLAR, ANLAGE, HEIZUNG, HEIZKREIS, WMZ };

// The family of the dialog that is open (one at a time); the dialog's
// argument is the function id.
const Family* Pending = nullptr;

uint16_t FunctionIdOf(const MenuItem* Item) {
  if (Item == nullptr || Item->SecondValueId == 0) return 0;
  return static_cast<uint16_t>(Value_GetById(Item->SecondValueId));
}

uint32_t LeaveNew(uint16_t, uint16_t, uint32_t Argument) {
  uint32_t Index = Argument >> 16;
  if (Index < sizeof(Families) / sizeof(Families[0])) {
    Families[Index].Verlasse(Anzeige_GetUmgebung(), static_cast<uint16_t>(Argument));
  }
  return 0;
}

void Add(uint32_t Index, const MenuItem* Item) {
  const Family& F = Families[Index];
  uint16_t Id = FunctionIdOf(Item);
  if (Id == 0) return;
  Anzeige_KonfiguriereNeuUndAktualisiere();
  uint16_t Page = 0;
  int32_t Result = F.Neu(Anzeige_GetUmgebung(), Id, &Page);
  if ((Result & 0xFF) == 0 || Page == 0 || Page >= MENU_PAGE_COUNT) return;
  if (F.BackBeforeOpen) Menu_Back();
  Menu_PushAndEnter(Page, LeaveNew, Index << 16 | Id);
}

void Saved(uint32_t Id, uint32_t Answer) {
  const Family* F = Pending;
  Pending = nullptr;
  if (F == nullptr) return;
  if (Answer == 1) F->Bestaetige(Anzeige_GetUmgebung(), static_cast<uint16_t>(Id));
  // The dialog and the set-up page; an unconfirmed function is then dealt
  // with by the page's return callback.
  Menu_Back();
  Menu_Back();
}

// The sensor-reference warning before a save: the page being confirmed, the
// line found, how many findings the user chose to ignore, and what follows
// when nothing (more) is found.
struct Warning {
  uint16_t Page;
  const MenuItem* Found;
  uint32_t Ignored;
  void (*Finish)(uint32_t Argument);
  uint32_t Argument;
};
Warning Warn = {};

bool IsSensorReference(uint16_t Kind) {
  constexpr uint16_t Kinds[] = {160, 162, 164, 171, 173, 184, 188, 191, 192, 197, 198};
  for (uint16_t K : Kinds) {
    if (K == Kind) return true;
  }
  return false;
}

// An unconfigured sensor reference: a line's value of a sensor-reference
// kind that is still 0, of a function in use (the id above the reference
// holds the function it serves; 0 is none, and nothing is missing then).
bool IsUnconfigured(const MenuItem* Item) {
  if (Item == nullptr || Item->ValueId == 0 || Value_FindDescriptor(Item->ValueId) == nullptr) return false;
  ValueInfo Info{};
  Value_GetInfoById(Item->ValueId, Value_GetById(Item->ValueId), &Info);
  if (!IsSensorReference(Info.Kind) || Value_GetById(Item->ValueId) != 0) return false;
  const auto Function = static_cast<ValueId>(Item->ValueId + 1);
  return Value_FindDescriptor(Function) != nullptr && Value_GetById(Function) != 0;
}

void CheckReferences() {
  Menu_EnterMenu(Warn.Page);  // builds the page's visible lines
  const MenuEngineState& E = MenuEngine;
  uint32_t Counted = 0;
  for (uint32_t i = 1; i < E.VisibleCount; ++i) {
    const MenuItem* Item = E.VisibleLines[i] != nullptr ? E.VisibleLines[i]->Item : nullptr;
    if (!IsUnconfigured(Item)) continue;
    if (Counted++ < Warn.Ignored) continue;
    Warn.Found = Item;
    // The id above a reference holds the function it serves.
    Value_SetRawById(Id_WarnungNichtKonfigurierteSensorRef_SensorFunktion,
                     Value_GetById(static_cast<ValueId>(Item->ValueId + 1)));
    Menu_EnterMenu(MENU_WarnungNichtKonfigurierteSensorRef);
    return;
  }
  Warn.Found = nullptr;
  if (Warn.Finish == nullptr) return;
  Menu_Back();  // the page under the warning, as it was
  void (*Finish)(uint32_t) = Warn.Finish;
  Warn.Finish = nullptr;
  Finish(Warn.Argument);
}

void StartReferenceCheck(void (*Finish)(uint32_t Argument), uint32_t Argument) {
  Warn = {Menu_GetCurrentMenuId(), nullptr, 0, Finish, Argument};
  Menu_OpenMenu(MENU_WarnungNichtKonfigurierteSensorRef);
  CheckReferences();
}

void AskSave(uint32_t Id) { Anzeige_OeffneBestaetigungsdialog(Id, 1, Saved); }

void Save(uint32_t Index, const MenuItem* Item) {
  uint16_t Id = FunctionIdOf(Item);
  if (Id == 0) return;
  Pending = &Families[Index];
  StartReferenceCheck(AskSave, Id);
}

bool Shown(uint16_t Page) {
  return Page < MENU_PAGE_COUNT && (Menu_GetCurrentMenuId() == Page || Menu_IsMenuOnStack(Page) != 0);
}

void Deleted(uint32_t Id, uint32_t Answer) {
  const Family* F = Pending;
  Pending = nullptr;
  if (F == nullptr || Answer != 1) return;
  ZccUmgebung* U = Anzeige_GetUmgebung();
  if (F->Menu == nullptr) {
    F->Loesche(U, static_cast<uint16_t>(Id));
    Menu_Back();
    Menu_Back();
    return;
  }
  uint16_t Page = 0xFFFF;
  uint16_t StatusPage = 0xFFFF;
  int32_t Objekt = App_FindeBlockObjekt(U, F->Gruppe, static_cast<uint16_t>(Id));
  if (Objekt != 0) {
    Page = static_cast<uint16_t>(Value_GetById(F->Menu(Objekt)));
    StatusPage = static_cast<uint16_t>(Value_GetById(F->StatusMenu(Objekt)));
  }
  F->Loesche(U, static_cast<uint16_t>(Id));
  for (int32_t Step = 0; Step < 10 && (Shown(Page) || Shown(StatusPage)); ++Step) Menu_Back();
}

void Delete(uint32_t Index, const MenuItem* Item) {
  uint16_t Id = FunctionIdOf(Item);
  if (Id == 0) return;
  Pending = &Families[Index];
  Anzeige_OeffneLoeschdialog(Id, Deleted);
}

}  // namespace

void MenuCommands_Solar_NeueWf(const MenuItem* Item) { Add(SOLAR, Item); }
void MenuCommands_Anlage_NeueWf(const MenuItem* Item) { Add(ANLAGE, Item); }
void MenuCommands_Heizung_NeueWf(const MenuItem* Item) { Add(HEIZUNG, Item); }
void MenuCommands_Heizung_NeuerHeizkreis(const MenuItem* Item) { Add(HEIZKREIS, Item); }
void MenuCommands_Wmz_NeueWf(const MenuItem* Item) { Add(WMZ, Item); }

void MenuCommands_Solar_SpeichereWf(const MenuItem* Item) { Save(SOLAR, Item); }
void MenuCommands_Anlage_SpeichereWf(const MenuItem* Item) { Save(ANLAGE, Item); }
void MenuCommands_Heizung_SpeichereWf(const MenuItem* Item) { Save(HEIZUNG, Item); }
void MenuCommands_Heizung_SpeichereHeizkreis(const MenuItem* Item) { Save(HEIZKREIS, Item); }
void MenuCommands_Wmz_SpeichereWf(const MenuItem* Item) { Save(WMZ, Item); }

void MenuCommands_Solar_LoescheWf(const MenuItem* Item) { Delete(SOLAR, Item); }
void MenuCommands_Anlage_LoescheWf(const MenuItem* Item) { Delete(ANLAGE, Item); }
void MenuCommands_Heizung_LoescheWf(const MenuItem* Item) { Delete(HEIZUNG, Item); }
void MenuCommands_Heizung_LoescheHeizkreis(const MenuItem* Item) { Delete(HEIZKREIS, Item); }
void MenuCommands_Wmz_LoescheWf(const MenuItem* Item) { Delete(WMZ, Item); }

void MenuCommands_WarnungAuswaehlen(const MenuItem*) {
  // Back on the page, on the line whose sensor is missing.
  const MenuItem* Found = Warn.Found;
  Warn.Finish = nullptr;
  if (Menu_GetCurrentMenuId() == MENU_WarnungNichtKonfigurierteSensorRef) Menu_Back();
  if (Found != nullptr) Menu_SelectLineByItem(Found);
}

void MenuCommands_WarnungIgnorieren(const MenuItem*) {
  if (Warn.Page == 0 && Warn.Finish == nullptr) return;
  ++Warn.Ignored;
  CheckReferences();
}
