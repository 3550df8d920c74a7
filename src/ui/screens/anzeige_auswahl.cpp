// The selection pages of relays, relay-or-output, outputs and sensors, and
// the actuator assignment. A setting that names a relay, an output or a
// sensor is edited by choosing a line from a list grouped by device, each
// group folded under its heading; choosing writes the number, re-applies the
// configuration and returns. The actuator page assigns a relay and an
// output to an actuator slot and sets its speed range, signal, inversion,
// anti-seize run and manual mode; its working values are written back to
// the slot's records whenever one of them changes.
#include <cstring>
#include <initializer_list>

#include "control/common/actuator_records.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "ui/menu/conditions.h"
#include "ui/menu/menu_actions.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/menus_gen.h"
#include "ui/screens/anzeige.h"
#include "ui/user_interface.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/value_access.h"
#include "values/value_info.h"
#include "values/value_store.h"
#include "values/value_table.h"

namespace {

constexpr int32_t LastRelay = 46;
constexpr int32_t LastOutput = 4;
constexpr int32_t FirstDemandRelay = 41;

// What the preparers leave for the page handlers and the line commands, which get no target of
// their own. It holds one selection of each kind, so a preparer must run before its page opens,
// and a second call for the same kind replaces the first.
struct Context {
  // Relays.
  ValueId RelayTarget;
  int32_t Relay;
  uint8_t RelayDevice;
  int32_t RelayKind;
  // Outputs.
  ValueId OutputTarget;
  int32_t Output;
  int32_t OutputMode;
  // Sensors.
  ValueId SensorTarget;
  int32_t Sensor;
  uint16_t SensorMask;
  int32_t SensorMode;
};
Context Chosen;

// Hands the selection to the visibility conditions. The sensor number stays out because it serves
// only to unfold a group and pick the starting line.
void Publish() {
  ConditionSelection S{};
  S.Relay = Chosen.Relay;
  S.RelayDevice = Chosen.RelayDevice;
  S.RelayKind = Chosen.RelayKind;
  S.Output = Chosen.Output;
  S.OutputMode = Chosen.OutputMode;
  S.SensorMask = Chosen.SensorMask;
  S.SensorMode = Chosen.SensorMode;
  Bedingung_SetzeAuswahl(S);
}

// The fold bits of the groups by device 1..7 (the controller, modules 1..5,
// the virtual group).
constexpr ValueId RelayGroups[] = {Id_Collapsible_RelaisAuswahl_Regler, Id_Collapsible_RelaisAuswahl_Modul1,
                                   Id_Collapsible_RelaisAuswahl_Modul2, Id_Collapsible_RelaisAuswahl_Modul3,
                                   Id_Collapsible_RelaisAuswahl_Modul4, Id_Collapsible_RelaisAuswahl_Modul5,
                                   Id_Collapsible_RelaisAuswahl_Virtuell};
constexpr ValueId SensorGroups[] = {Id_Collapsible_SensorAuswahl_Regler, Id_Collapsible_SensorAuswahl_Modul1,
                                    Id_Collapsible_SensorAuswahl_Modul2, Id_Collapsible_SensorAuswahl_Modul3,
                                    Id_Collapsible_SensorAuswahl_Modul4, Id_Collapsible_SensorAuswahl_Modul5,
                                    Id_Collapsible_SensorAuswahl_Virtuell};
constexpr ValueId ConfigurationGroups[] = {
    Id_Collapsible_SensorKonfiguration_Regler,  Id_Collapsible_SensorKonfiguration_Modul1,
    Id_Collapsible_SensorKonfiguration_Modul2,  Id_Collapsible_SensorKonfiguration_Modul3,
    Id_Collapsible_SensorKonfiguration_Modul4,  Id_Collapsible_SensorKonfiguration_Modul5,
    Id_Collapsible_SensorKonfiguration_Virtuell};

// Leaves at most one group open: device 3 sets entry 2, module 2, to 1 and the other six to 0.
// Device 0 matches no entry and so closes all seven.
void Fold(const ValueId (&Groups)[7], uint8_t ExpandedDevice) {
  for (int32_t d = 1; d <= 7; ++d) Value_SetRawById(Groups[d - 1], d == ExpandedDevice ? 1 : 0);
}

void Expand(const ValueId (&Groups)[7], uint8_t Device) {
  if (Device >= 1 && Device <= 7) Value_SetRawById(Groups[Device - 1], 1);
}

// After the folds changed: the lines again, and the line of the current
// choice selected (its `_Nr` id is the line's second value), else line 1.
void SelectChoice(ValueId ChoiceNr) {
  Menu_RebuildLines();
  const MenuEngineState& E = MenuEngine;
  // Index 0 is the title, so the search starts at 1. A choice of 0 skips the search and falls
  // through to the first line, as does a choice that is not among the visible lines.
  for (uint32_t i = 1; ChoiceNr != 0 && i < E.VisibleCount; ++i) {
    const MenuItem* Item = E.VisibleLines[i] != nullptr ? E.VisibleLines[i]->Item : nullptr;
    if (Item != nullptr && Item->SecondValueId == ChoiceNr) {
      Menu_SelectLineByItem(Item);
      return;
    }
  }
  if (E.VisibleCount > 1) Menu_SelectLineByItem(E.VisibleLines[1]->Item);
}

ValueId RelayNr(int32_t Relay) {
  return Relay >= 1 && Relay <= LastRelay ? Value_IdOf(Relay, RelaisWert::Nr) : 0;
}
ValueId OutputNr(int32_t Output) {
  return Output >= 1 && Output <= LastOutput ? Value_IdOf(Output, AusgangWert::Nr) : 0;
}

// Leaves the page when it is still the current one.
void Done(uint16_t Page) {
  // The page is tested after the reconfiguration, so that Menu_Back cannot leave some other page
  // that has become current in the meantime.
  Anzeige_KonfiguriereNeuUndAktualisiere();
  if (Menu_GetCurrentMenuId() == Page) Menu_Back();
}

}  // namespace

// ---- Preparing the pages.

uint16_t Anzeige_RelaisAuswahlVorbereitenMit(ValueId Target, uint8_t Device, int32_t Kind, int32_t Current) {
  // Current is passed apart from Target because the target may hold a combined relay-or-output
  // reference, from which the relay number must first be split off.
  Chosen.RelayTarget = Target;
  Chosen.RelayDevice = Device;
  Chosen.RelayKind = Kind;
  Chosen.Relay = Current;
  Publish();
  return MENU_RelaisAuswahl;
}

uint16_t Anzeige_RelaisAuswahlVorbereiten(ValueId Target, uint8_t Device, int32_t Kind) {
  return Anzeige_RelaisAuswahlVorbereitenMit(Target, Device, Kind, Value_GetById(Target));
}

uint16_t Anzeige_AusgangAuswahlVorbereitenMit(ValueId Target, int32_t Mode, int32_t Current) {
  Chosen.OutputTarget = Target;
  Chosen.OutputMode = Mode;
  Chosen.Output = Current;
  Publish();
  return MENU_ID_OUTPUT_CHOICE;
}

uint16_t Anzeige_AusgangAuswahlVorbereiten(ValueId Target, int32_t Mode) {
  return Anzeige_AusgangAuswahlVorbereitenMit(Target, Mode, Value_GetById(Target));
}

uint16_t Anzeige_RelaisOderAusgangAuswahlVorbereiten(ValueId Target, uint8_t Device, int32_t Kind) {
  // The setting holds one reference for either kind, so it is split and both selections are
  // filled. The second call publishes the whole record, relay fields included, and its returned
  // page id is dropped in favour of the combined page.
  int32_t Relay = 0;
  int32_t Output = 0;
  Aktoren_ZerlegeAusgangsReferenz(Value_GetById(Target), &Relay, &Output);
  Anzeige_RelaisAuswahlVorbereitenMit(Target, Device, Kind, Relay);
  Anzeige_AusgangAuswahlVorbereitenMit(Target, 0, Output);
  return MENU_RelaisOderAusgangAuswahl;
}

uint16_t Anzeige_SensorAuswahlVorbereiten(ValueId Target, uint16_t Mask, int32_t Mode) {
  Chosen.SensorTarget = Target;
  Chosen.Sensor = Value_GetById(Target);
  Chosen.SensorMask = Mask;
  Chosen.SensorMode = Mode;
  Publish();
  return MENU_SensorAuswahl;
}

// ---- The pages.

uint32_t Anzeige_RelaisAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  // The list handler sees each event first; only entry sets folds and selection, so a group the
  // user opens or closes later is not reset by the events that follow.
  uint32_t Result = Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  if (Event != MENU_EVENT_ENTERED) return Result;
  const uint8_t Device = Chosen.Relay != 0 ? Aktoren_GetRelaisGeraetNr(Chosen.Relay) : 0;
  Fold(RelayGroups, Device);
  // The demand relays are virtual: their group opens for them in any case.
  if (Chosen.RelayKind == 1) Expand(RelayGroups, 7);
  SelectChoice(RelayNr(Chosen.Relay));
  return Result;
}

uint32_t Anzeige_RelaisOderAusgangSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  uint32_t Result = Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  if (Event != MENU_EVENT_ENTERED) return Result;
  uint8_t Device = 0;
  if (Chosen.Relay != 0) {
    Device = Aktoren_GetRelaisGeraetNr(Chosen.Relay);
  } else if (Chosen.Output != 0) {
    Device = Aktoren_GetAusgangGeraetNr(Chosen.Output);
  }
  Fold(RelayGroups, Device);
  SelectChoice(Chosen.Relay != 0 ? RelayNr(Chosen.Relay) : OutputNr(Chosen.Output));
  return Result;
}

uint32_t Anzeige_SensorAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  uint32_t Result = Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  if (Event != MENU_EVENT_ENTERED) return Result;
  const uint8_t Device = Chosen.Sensor != 0 ? Sensoren_GetGeraetNr(Chosen.Sensor) : 0;
  // The remote controls' and the outdoor sensor's devices open no group;
  // the remote controls' fold stays as it was.
  Fold(SensorGroups, Device <= 7 ? Device : 0);
  const ValueId Root = Chosen.Sensor != 0 ? Sensor_GetValueId(Chosen.Sensor) : 0;
  SelectChoice(Root != 0 ? static_cast<ValueId>(Root + 1) : 0);
  return Result;
}

uint32_t Anzeige_AusgangAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
}

// ---- The choices.

void MenuCommands_RelaisAuswahl(const MenuItem* Item) {
  if (Item == nullptr || Chosen.RelayTarget == 0) return;
  // A line without a second value writes 0, which clears the setting.
  const int32_t Relay = Item->SecondValueId != 0 ? Aktoren_GetRelaisNrVonWertId(Item->SecondValueId) : 0;
  Value_SetById(Chosen.RelayTarget, Relay);
  Done(MENU_RelaisAuswahl);
}

void MenuCommands_RelaisOderAusgangAuswahl(const MenuItem* Item) {
  if (Item == nullptr || Chosen.RelayTarget == 0) return;
  int32_t Relay = 0;
  int32_t Output = 0;
  if (Item->SecondValueId != 0) {
    // The id is tried as a relay first and as an output only when that gives 0, so at most one of
    // the two numbers is set when the reference is built.
    Relay = Aktoren_GetRelaisNrVonWertId(Item->SecondValueId);
    Output = Relay == 0 ? Aktoren_GetAusgangNrVonWertId(Item->SecondValueId) : 0;
  }
  int32_t Reference = 0;
  Aktoren_BildeAusgangsReferenz(Relay, Output, &Reference);
  Value_SetById(Chosen.RelayTarget, Reference);
  Done(MENU_RelaisOderAusgangAuswahl);
}

void MenuCommands_AusgangAuswahl(const MenuItem* Item) {
  // Unlike the relay and sensor lists, this one cannot clear its setting: a line without an id, or
  // one that names no output, changes nothing.
  if (Item == nullptr || Item->SecondValueId == 0 || Chosen.OutputTarget == 0) return;
  const int32_t Output = Aktoren_GetAusgangNrVonWertId(Item->SecondValueId);
  if (Output == 0) return;
  Value_SetById(Chosen.OutputTarget, Output);
  Done(MENU_ID_OUTPUT_CHOICE);
}

void MenuCommands_SensorAuswahl(const MenuItem* Item) {
  if (Item == nullptr || Chosen.SensorTarget == 0) return;
  const int32_t Sensor = Item->SecondValueId != 0 ? Sensoren_GetSensorNrVonWertId(Item->SecondValueId) : 0;
  Value_SetById(Chosen.SensorTarget, Sensor);
  Done(MENU_SensorAuswahl);
}

void MenuCommands_SensorAuswahlKonfiguration(const MenuItem*) {
  for (ValueId Group : ConfigurationGroups) Value_SetRawById(Group, 0);
  // The configuration replaces the selection page on the stack.
  Menu_EnterMenu(MENU_SensorKonfiguration);
}

void MenuCommands_SensorKonfiguration(const MenuItem* Item) {
  if (Item == nullptr || Item->SecondValueId == 0 || Chosen.SensorTarget == 0) return;
  const int32_t Sensor = Sensoren_GetSensorNrVonWertId(Item->SecondValueId);
  if (Sensor == 0) return;
  const ValueId Root = Sensor_GetValueId(Sensor);
  constexpr ValueId TypeOffset = 7;
  int32_t Type = -1;
  // The wanted mask decides the type the chosen sensor is switched to: mask 32 or 160 writes 6 at
  // root + 7, mask 64 writes 4. A mask without a case leaves Type at -1, so this step writes no
  // type.
  switch (Chosen.SensorMask) {
    case 2: Type = 5; break;
    case 32:
    case 160: Type = 6; break;
    case 64: Type = 4; break;
    default: break;
  }
  if (Root != 0 && Type >= 0) Value_SetById(static_cast<ValueId>(Root + TypeOffset), Type);
  if (Chosen.SensorMask == 256) {
    // The direct sensors: two analogue, two digital.
    if (Sensor == 21 || Sensor == 22) Value_SetById(Value_IdOf(Sensor, SensorGrundfosAnalogWert::Type), 3);
    if (Sensor == 23 || Sensor == 24) Value_SetById(Value_IdOf(Sensor, SensorGrundfosDigitalWert::Type), 3);
  }
  // The type is set before the sensor is assigned, so the reconfiguration in Done comes after
  // both. Since the configuration page replaced the selection page, one step back returns to the
  // page that opened the selection.
  Value_SetById(Chosen.SensorTarget, Sensor);
  Done(MENU_SensorKonfiguration);
}

// ---- Actuator assignment.

namespace {

// Keeps the setting and not the slot number, so each use looks the slot up afresh. Once
// LeaveActuator has set the setting to 0, a late write-back finds slot 0 and stops.
struct ActuatorPage {
  ValueId Edited;      // the setting that names the actuator slot
  bool Writing;        // the write-back runs (its own writes change nothing)
};
ActuatorPage Actuator;

int32_t Get(ValueId Id) { return Value_GetById(Id); }
void Put(ValueId Id, int32_t Value) { Value_SetRawById(Id, Value); }

// Permissions by function number: bit 0 the relay may be set, bit 1 the
// speed, bit 2 a heating demand may be chosen.
int32_t Permissions(int32_t Function) {
  // The bits add up: 5 is relay plus demand without speed, 2 is speed alone. A number without a
  // case gets 3, relay and speed, so a new function that must not be speed-controlled needs a case
  // here.
  switch (Function) {
    case 3: case 7: case 8:
      return 0;
    case 10: case 13: case 15: case 17: case 18: case 20: case 21: case 22: case 23: case 27: case 29: case 30:
    case 31: case 38: case 39: case 40: case 41: case 42: case 44: case 45: case 46: case 47: case 48: case 49:
    case 50: case 51: case 62: case 63: case 66:
      return 1;
    case 2: case 4: case 5: case 6:
      return 2;
    case 33: case 35: case 43: case 71:
      return 5;
    default:
      return 3;
  }
}

bool Bit(ValueId Id) { return Get(Id) != 0; }

// A setting's default, read from the default image of settings block 1.
int32_t DefaultOf(ValueId Id) {
  // A setting without a variable, or one stored outside block 1, has no entry in the default image
  // and counts as 0. Within the block the default sits at the same offset as the variable.
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr || D->Target.Variable() == nullptr) return 0;
  const auto* V = static_cast<const uint8_t*>(D->Target.Variable());
  if (V < ValueStoreBlock1 || V >= ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE) return 0;
  const uint8_t* Default = ValueStoreBlock1Defaults + (V - ValueStoreBlock1);
  // Bit types count down from 0xFFFF: type 0xFFFD gives 0xFFFF - 0xFFFD = 2, so bit 2 of the byte
  // is returned.
  if (ValueType_IsBit(D->Type)) return (*Default >> (0xFFFF - D->Type)) & 1;
  switch (D->Type) {
    // Type 7 is signed and type 8 is not: a byte 0xFF gives -1 here and 255 there.
    case 7: return static_cast<int8_t>(*Default);
    case 8: return *Default;
    case 15: { int16_t X; std::memcpy(&X, Default, 2); return X; }
    case 16: { uint16_t X; std::memcpy(&X, Default, 2); return X; }
    default: { int32_t X; std::memcpy(&X, Default, 4); return X; }
  }
}

void Restore(ValueId Id) { App_SetzeWert(Id, DefaultOf(Id), 0); }

void Write(ValueId Id, int32_t Value) { App_SetzeWert(Id, Value, 0); }

}  // namespace

void Anzeige_RelaisStandard(int32_t Relay) {
  // Relay 0 and relays without a data record are passed over, so the change routines may hand in a
  // working value that names no relay.
  if (Relay < 1 || Relay > LastRelay || Relais_GetDataRecord(Relay) == nullptr) return;
  for (RelaisWert M : {RelaisWert::MinDrehzahl, RelaisWert::MaxDrehzahl, RelaisWert::Handbetrieb, RelaisWert::ODrehzahl,
                       RelaisWert::OAdapter, RelaisWert::OInvertiert, RelaisWert::OBlockierschutz})
    Restore(Value_IdOf(Relay, M));
}

void Anzeige_AusgangStandard(int32_t Output) {
  if (Output < 1 || Output > LastOutput || Ausgang_GetDataRecord(Output) == nullptr) return;
  for (AusgangWert M : {AusgangWert::MinDrehzahl, AusgangWert::MaxDrehzahl, AusgangWert::Handbetrieb,
                        AusgangWert::ODrehzahl, AusgangWert::OAdapter, AusgangWert::OInvertiert,
                        AusgangWert::OBlockierschutz})
    Restore(Value_IdOf(Output, M));
}

uint32_t Anzeige_AktorAuswahlRechte(int32_t Function) { return static_cast<uint32_t>(Permissions(Function)); }

namespace {

// The callback that Anzeige_AktorAuswahlOeffnen passes along with the page. It undoes the claim on
// an unused slot: the function goes back to 0, which is what the search for a free slot looks for,
// and the setting no longer names the slot.
uint32_t LeaveActuator(uint16_t, uint16_t, uint32_t) {
  const ValueId V = Actuator.Edited;
  const int32_t Slot = V != 0 ? Get(V) : 0;
  if (Slot < 1 || Slot > App_GetAnzahlAktoren()) return 0;
  if (Get(Value_IdOf(Slot, AktorWert::RelaisNr)) == 0 && Get(Value_IdOf(Slot, AktorWert::AusgangNr)) == 0) {
    // A slot with neither a relay nor an output is given back.
    Write(Value_IdOf(Slot, AktorWert::Funktion), 0);
    Value_SetById(V, 0);
  }
  return 0;
}

}  // namespace

namespace {

// The function value beside an actuator setting: the id above it, or, as
// the value table lays every actuator setting out, the one below it.
ValueId FunctionBeside(ValueId V) {
  constexpr uint16_t KindFunction = 5;
  // The id above wins when both neighbours are function values. When neither is of the function
  // kind the result is 0, and the actuator page is not opened.
  for (ValueId Id : {static_cast<ValueId>(V + 1), static_cast<ValueId>(V - 1)}) {
    if (Value_FindDescriptor(Id) == nullptr) continue;
    ValueInfo Info{};
    Value_GetInfoById(Id, Get(Id), &Info);
    if (Info.Kind == KindFunction) return Id;
  }
  return 0;
}

}  // namespace

void Anzeige_AktorAuswahlOeffnen(ValueId V) {
  // The page opens in three steps: find or claim a slot, copy its relay and output settings into
  // the working values, then enter. Without a function it returns before anything is changed.
  const ValueId FunctionId = FunctionBeside(V);
  const int32_t Function = FunctionId != 0 ? Get(FunctionId) : 0;
  if (Function == 0) return;
  Actuator.Edited = V;
  // While the working values are being filled, Writing makes their change routines and the
  // write-back return early; otherwise a half-filled page could overwrite the slot's records.
  Actuator.Writing = true;
  int32_t Slot = Get(V);
  if (Slot == 0) {
    // A slot is free while its function is 0; writing the function claims it. With every slot
    // taken Slot stays 0: the page still opens with the starting values below, and the write-back
    // refuses slot 0.
    for (int32_t n = 1; n <= App_GetAnzahlAktoren(); ++n) {
      if (Get(Value_IdOf(n, AktorWert::Funktion)) != 0) continue;
      Write(Value_IdOf(n, AktorWert::Funktion), Function);
      Value_SetById(V, n);
      Slot = n;
      break;
    }
  }
  const int32_t Rights = Permissions(App_GetFunktionsNr(static_cast<uint16_t>(Function)));
  Put(Id_AktorAuswahl_AktorFunktion, Function);
  Put(Id_AktorAuswahl_ErlaubeRelaisEinstellung, Rights & 1);
  Put(Id_AktorAuswahl_ErlaubeDrehzahlEinstellung, Rights >> 1 & 1);
  Put(Id_AktorAuswahl_ErlaubeAnforderungAuswahl, Rights >> 2 & 1);
  int32_t Relay = 0, Output = 0, Manual = 2, Min = 30, Max = 100;
  bool Speed = false, SpeedKnown = false, Adapter = false, Inverted = false, AntiSeize = false, Signal = false,
       Profile = false;
  const bool HasSlot = Slot >= 1 && Slot <= App_GetAnzahlAktoren();
  if (HasSlot) {
    Relay = Get(Value_IdOf(Slot, AktorWert::RelaisNr));
    Output = Get(Value_IdOf(Slot, AktorWert::AusgangNr));
    if (Relay >= 1 && Relay <= LastRelay && Relais_GetDataRecord(Relay) != nullptr) {
      Min = Get(Value_IdOf(Relay, RelaisWert::MinDrehzahl));
      Max = Get(Value_IdOf(Relay, RelaisWert::MaxDrehzahl));
      Manual = Get(Value_IdOf(Relay, RelaisWert::Handbetrieb));
      Speed = Bit(Value_IdOf(Relay, RelaisWert::ODrehzahl));
      SpeedKnown = true;
      Adapter = Bit(Value_IdOf(Relay, RelaisWert::OAdapter));
      Inverted = Bit(Value_IdOf(Relay, RelaisWert::OInvertiert));
      AntiSeize = Bit(Value_IdOf(Relay, RelaisWert::OBlockierschutz));
    }
    // The output is read after the relay and overrides it, because beside an output the relay may
    // hold only the plain switching range of 100 to 100 that the write-back gives it.
    if (Output >= 1 && Output <= LastOutput && Ausgang_GetDataRecord(Output) != nullptr) {
      Signal = Bit(Value_IdOf(Output, AusgangWert::Signal));
      Profile = Bit(Value_IdOf(Output, AusgangWert::Profil));
      Min = Get(Value_IdOf(Output, AusgangWert::MinDrehzahl));
      Max = Get(Value_IdOf(Output, AusgangWert::MaxDrehzahl));
      Manual = Get(Value_IdOf(Output, AusgangWert::Handbetrieb));
      Speed = Bit(Value_IdOf(Output, AusgangWert::ODrehzahl));
      SpeedKnown = true;
      Adapter = Bit(Value_IdOf(Output, AusgangWert::OAdapter));
      Inverted = Bit(Value_IdOf(Output, AusgangWert::OInvertiert));
      AntiSeize = Bit(Value_IdOf(Output, AusgangWert::OBlockierschutz));
    } else {
      Output = 0;
    }
  }
  constexpr int32_t FunctionWithoutSpeed = 36;
  if (!SpeedKnown) Speed = App_GetFunktionsNr(static_cast<uint16_t>(Function)) != FunctionWithoutSpeed;
  Put(Id_AktorAuswahl_MinDrehzahl, Min);
  Put(Id_AktorAuswahl_MaxDrehzahl, Max);
  Put(Id_AktorAuswahl_Handbetrieb, Manual);
  Put(Id_AktorAuswahl_Signal, Signal);
  Put(Id_AktorAuswahl_Profil, Profile);
  Put(Id_AktorAuswahl_OAdapter, Adapter);
  Put(Id_AktorAuswahl_OInvertiert, Inverted);
  Put(Id_AktorAuswahl_OBlockierschutz, AntiSeize);
  Put(Id_AktorAuswahl_AusgangNr, Output);
  Put(Id_AktorAuswahl_OAusgang, Output != 0);
  // Relay 42 with demand permission loads as mode 1 with demand 42, and the ordinary relay number
  // and its tick are cleared. Below 41 it is the other way round, so one number never fills both
  // fields.
  if (Relay >= FirstDemandRelay) {
    Put(Id_AktorAuswahl_Modus, 1);
    Put(Id_AktorAuswahl_AnforderungNr, (Rights & 4) != 0 ? Relay : 0);
    Put(Id_AktorAuswahl_RelaisNr, 0);
    Put(Id_AktorAuswahl_ORelais, 0);
  } else {
    Put(Id_AktorAuswahl_Modus, 0);
    Put(Id_AktorAuswahl_AnforderungNr, 0);
    Put(Id_AktorAuswahl_RelaisNr, Relay);
    Put(Id_AktorAuswahl_ORelais, Relay != 0);
  }
  const bool Supports = Output != 0 || (Relay != 0 && Relay < FirstDemandRelay && Aktoren_IstRelaisDrehzahlfaehig(Relay));
  Put(Id_AktorAuswahl_UnterstuetztDrehzahlEinstellung, Supports);
  Put(Id_AktorAuswahl_ODrehzahl, (Rights & 2) != 0 && Speed);
  Actuator.Writing = false;
  Menu_PushAndEnter(MENU_ID_ACTUATOR, LeaveActuator, 0);
}

// Rewrites the slot and the records of the chosen relay and output as a whole from the working
// values, whichever of them changed. The change routines call it last, after they have reset
// whatever was deselected.
void Anzeige_AktorAuswahlSchreiben() {
  const ValueId V = Actuator.Edited;
  const int32_t Slot = V != 0 ? Get(V) : 0;
  // Refuses a nested call from its own writes and a setting that names no valid slot, such as one
  // opened when every slot was taken.
  if (Actuator.Writing || Slot < 1 || Slot > App_GetAnzahlAktoren()) return;
  Actuator.Writing = true;
  const bool OutputChosen = Bit(Id_AktorAuswahl_OAusgang);
  const bool RelayChosen = Bit(Id_AktorAuswahl_ORelais);
  int32_t Relay = Get(Id_AktorAuswahl_RelaisNr);
  int32_t Output = Get(Id_AktorAuswahl_AusgangNr);
  const bool Supports =
      OutputChosen || (RelayChosen && Relay >= 1 && Relay < FirstDemandRelay && Aktoren_IstRelaisDrehzahlfaehig(Relay));
  Put(Id_AktorAuswahl_UnterstuetztDrehzahlEinstellung, Supports);
  // Speed values count only if the function permits them and the hardware supports them. Otherwise
  // the records get a fixed 100 to 100 range with speed control and adapter off, whatever the page
  // still holds.
  const bool SpeedAllowed = Bit(Id_AktorAuswahl_ErlaubeDrehzahlEinstellung) && Supports;
  bool Speed = SpeedAllowed && Bit(Id_AktorAuswahl_ODrehzahl);
  bool Adapter = SpeedAllowed && Bit(Id_AktorAuswahl_OAdapter);
  int32_t Min = SpeedAllowed ? Get(Id_AktorAuswahl_MinDrehzahl) : 100;
  int32_t Max = SpeedAllowed ? Get(Id_AktorAuswahl_MaxDrehzahl) : 100;
  bool UseRelay = RelayChosen;
  bool UseOutput = OutputChosen;
  // In demand mode the demand number takes the place of the relay number and no output is used,
  // whatever the two ticks say. Demand 0 leaves the slot without a relay.
  if (Bit(Id_AktorAuswahl_ErlaubeAnforderungAuswahl) && Bit(Id_AktorAuswahl_Modus)) {
    Relay = Get(Id_AktorAuswahl_AnforderungNr);
    UseRelay = Relay != 0;
    UseOutput = false;
  }
  Write(Value_IdOf(Slot, AktorWert::Funktion), Get(Id_AktorAuswahl_AktorFunktion));
  if (UseRelay && Relay >= 1 && Relay <= LastRelay) {
    Write(Value_IdOf(Slot, AktorWert::RelaisNr), Relay);
    if (Relais_GetDataRecord(Relay) != nullptr) {
      // Beside an output the relay only switches, unless an adapter drives it.
      const bool Plain = UseOutput && Output != 0 && !Adapter;
      // With output 1 and relay 5, no adapter and a permitted range of 30 to 100, the relay gets
      // 100 to 100 with speed off while the output gets 30 to 100. With the adapter set, both get
      // 30 to 100.
      Write(Value_IdOf(Relay, RelaisWert::MinDrehzahl), Plain ? 100 : Min);
      Write(Value_IdOf(Relay, RelaisWert::MaxDrehzahl), Plain ? 100 : Max);
      Write(Value_IdOf(Relay, RelaisWert::Handbetrieb), Get(Id_AktorAuswahl_Handbetrieb));
      Write(Value_IdOf(Relay, RelaisWert::ODrehzahl), Plain ? 0 : Speed);
      Write(Value_IdOf(Relay, RelaisWert::OAdapter), Adapter);
      Write(Value_IdOf(Relay, RelaisWert::OInvertiert), Bit(Id_AktorAuswahl_OInvertiert));
      Write(Value_IdOf(Relay, RelaisWert::OBlockierschutz), Bit(Id_AktorAuswahl_OBlockierschutz));
    }
  } else {
    Write(Value_IdOf(Slot, AktorWert::RelaisNr), 0);
  }
  if (UseOutput && Output >= 1 && Output <= LastOutput) {
    Write(Value_IdOf(Slot, AktorWert::AusgangNr), Output);
    if (Ausgang_GetDataRecord(Output) != nullptr) {
      Write(Value_IdOf(Output, AusgangWert::MinDrehzahl), Min);
      Write(Value_IdOf(Output, AusgangWert::MaxDrehzahl), Max);
      Write(Value_IdOf(Output, AusgangWert::Handbetrieb), Get(Id_AktorAuswahl_Handbetrieb));
      Write(Value_IdOf(Output, AusgangWert::Signal), Bit(Id_AktorAuswahl_Signal));
      Write(Value_IdOf(Output, AusgangWert::Profil), Bit(Id_AktorAuswahl_Profil));
      Write(Value_IdOf(Output, AusgangWert::ODrehzahl), Speed);
      Write(Value_IdOf(Output, AusgangWert::OAdapter), Adapter);
      Write(Value_IdOf(Output, AusgangWert::OInvertiert), Bit(Id_AktorAuswahl_OInvertiert));
      Write(Value_IdOf(Output, AusgangWert::OBlockierschutz), Bit(Id_AktorAuswahl_OBlockierschutz));
    }
  } else {
    Write(Value_IdOf(Slot, AktorWert::AusgangNr), 0);
  }
  App_SpeichereEinstellungen();
  Actuator.Writing = false;
}

// ---- The change routines of the page's working values.

void Anzeige_AktorAuswahlGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  // Writing is not tested here because the write-back tests it; the routines below test it
  // themselves, since they reset relays or outputs before they get that far.
  if (Old != New) Anzeige_AktorAuswahlSchreiben();
}

void Anzeige_AktorAuswahlModusGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New || Actuator.Writing) return;
  if (New == 0) {
    Put(Id_AktorAuswahl_AnforderungNr, 0);
    return;
  }
  // Switching to demand mode gives up the ordinary relay and output. Their defaults are restored
  // while the working values still name them; after the numbers are cleared there would be nothing
  // left to restore.
  Anzeige_RelaisStandard(Get(Id_AktorAuswahl_RelaisNr));
  Anzeige_AusgangStandard(Get(Id_AktorAuswahl_AusgangNr));
  Put(Id_AktorAuswahl_RelaisNr, 0);
  Put(Id_AktorAuswahl_AusgangNr, 0);
  Anzeige_AktorAuswahlSchreiben();
}

void Anzeige_AktorAuswahlORelaisGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New || Actuator.Writing) return;
  // Unticking the relay releases it: defaults first, by its number, then the number itself.
  // Ticking it only triggers the write-back, which keeps the slot's relay at 0 until a number is
  // chosen.
  if (New == 0) {
    Anzeige_RelaisStandard(Get(Id_AktorAuswahl_RelaisNr));
    Put(Id_AktorAuswahl_RelaisNr, 0);
  }
  Anzeige_AktorAuswahlSchreiben();
}

void Anzeige_AktorAuswahlOAusgangGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New || Actuator.Writing) return;
  // As for the relay, the output must be reset before its number is lost.
  if (New == 0) {
    Anzeige_AusgangStandard(Get(Id_AktorAuswahl_AusgangNr));
    Put(Id_AktorAuswahl_AusgangNr, 0);
  }
  Anzeige_AktorAuswahlSchreiben();
}

void Anzeige_AktorAuswahlRelaisNrGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New || Actuator.Writing) return;
  // The relay chosen before goes back to its defaults, so it keeps no speed range, manual mode or
  // inversion from this actuator; Old 0 means there was none.
  if (Old != 0) Anzeige_RelaisStandard(static_cast<int32_t>(Old));
  Anzeige_AktorAuswahlSchreiben();
}

void Anzeige_AktorAuswahlAusgangNrGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New || Actuator.Writing) return;
  if (Old != 0) Anzeige_AusgangStandard(static_cast<int32_t>(Old));
  Anzeige_AktorAuswahlSchreiben();
}

uint32_t Anzeige_AktorAuswahlSeite(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
}

void MenuCommands_AktorAuswahlRelaisNr(const MenuItem* Item) {
  // The item's value is the relay setting to write, and its second value holds the function, from
  // which the relay kind to offer follows. Below user level 2 the line does nothing.
  if (Item == nullptr || Item->ValueId == 0 || Anzeige_GetBenutzerstufe() < 2) return;
  const int32_t Function = Item->SecondValueId != 0 ? App_GetFunktionsNr(static_cast<uint16_t>(Get(Item->SecondValueId))) : 0;
  int32_t Filter = 0;
  switch (Function) {
    case 34: case 36: case 37: case 39: case 44: case 72:
      Filter = 3;
      break;
    case 38: case 40: case 45: case 46: case 47: case 48: case 49:
      Filter = 4;
      break;
    default:
      break;
  }
  // The preparer runs as the argument, so the selection is in place before the page is opened.
  Menu_OpenMenu(Anzeige_RelaisAuswahlVorbereiten(Item->ValueId, 0, Filter));
}

void Anzeige_VerbindeAktorMitAusgang(int32_t Relay, int32_t Output, int32_t Slot) {
  if (Relay < 1 || Relay > LastRelay || Relais_GetDataRecord(Relay) == nullptr) return;
  if (Slot < 1 || Slot > App_GetAnzahlAktoren()) return;
  // Nothing is marked changed here: the caller saves.
  Put(Value_IdOf(Slot, AktorWert::AusgangNr), Output);
  // The relay only switches from now on, with a fixed 100 to 100 range, while the output takes
  // over the speed from 20 up, the same division of work as in the write-back.
  Put(Value_IdOf(Relay, RelaisWert::ODrehzahl), 0);
  Put(Value_IdOf(Relay, RelaisWert::OAdapter), 0);
  Put(Value_IdOf(Relay, RelaisWert::MinDrehzahl), 100);
  Put(Value_IdOf(Relay, RelaisWert::MaxDrehzahl), 100);
  if (Output >= 1 && Output <= LastOutput && Ausgang_GetDataRecord(Output) != nullptr) {
    Put(Value_IdOf(Output, AusgangWert::MinDrehzahl), 20);
    Put(Value_IdOf(Output, AusgangWert::Signal), 0);
    Put(Value_IdOf(Output, AusgangWert::Profil), 0);
    Put(Value_IdOf(Output, AusgangWert::ODrehzahl), 1);
  }
}

void Anzeige_ResetAuswahlForTest() {
  Chosen = Context{};
  Actuator = ActuatorPage{};
}

// ---- The heating demands' relays and outputs.

void Anzeige_RelaisAktivierungGeaendert(ValueId Id, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New) return;
  constexpr int32_t DemandGroup = 4;
  // The request, pump and valve of demand n are objects n, n + 2 and n + 4
  // of classes 1, 2 and 3.
  int32_t Class = 0, Number = 0, Demand = 0;
  // The changed id is compared with the three settings of both demands, and the loop ends once one
  // matches. Demand 2's valve gives class 3, number 2 + 4 = 6 and demand 2.
  for (int32_t n = 1; n <= 2 && Class == 0; ++n) {
    if (Id == Value_IdOf(n, Heizung_RelaisAnforderungWert::Aktiviert_Modus)) Class = 1, Number = n, Demand = n;
    if (Id == Value_IdOf(n, Heizung_RelaisPumpeWert::Aktiviert_Modus)) Class = 2, Number = n + 2, Demand = n;
    if (Id == Value_IdOf(n, Heizung_RelaisVentilWert::Aktiviert_Modus)) Class = 3, Number = n + 4, Demand = n;
  }
  if (Class == 0) return;
  ZccUmgebung* U = Anzeige_GetUmgebung();
  if (New != 0) {
    Zcc_ErzeugeBlockObjekt(U, DemandGroup, Class, Number, Demand);
    return;
  }
  ZccBlockReferenz R{};
  // The lookup comes first so that only an object that exists is deleted; the reference it fills
  // is not used further.
  if (Zcc_GetBlockObjektReferenz(U, DemandGroup, Number, &R) != 0) Zcc_LoescheBlockObjekt(U, DemandGroup, Number);
}

void Anzeige_AnforderungRelaisGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New) return;
  // Both relays start from their defaults: the old one sheds what was set while the demand used
  // it, the new one what an earlier use left. Number 0 stands for none on either side.
  if (Old != 0) Anzeige_RelaisStandard(static_cast<int32_t>(Old));
  if (New != 0) Anzeige_RelaisStandard(static_cast<int32_t>(New));
  App_SpeichereEinstellungen();
}

void Anzeige_AnforderungAusgangGeaendert(ValueId, const ValueDescriptor*, uint32_t Old, uint32_t New) {
  if (Old == New) return;
  if (Old != 0) Anzeige_AusgangStandard(static_cast<int32_t>(Old));
  const int32_t Output = static_cast<int32_t>(New);
  if (Output >= 1 && Output <= LastOutput && Ausgang_GetDataRecord(Output) != nullptr) {
    // Defaults come first because they would otherwise overwrite the presets below, which share
    // members such as MinDrehzahl and OInvertiert.
    Anzeige_AusgangStandard(Output);
    // A demand drives its output as a speed-controlled signal.
    Write(Value_IdOf(Output, AusgangWert::MinDrehzahl), 1);
    Write(Value_IdOf(Output, AusgangWert::MaxDrehzahl), 100);
    Write(Value_IdOf(Output, AusgangWert::Handbetrieb), 2);
    Write(Value_IdOf(Output, AusgangWert::Signal), 1);
    Write(Value_IdOf(Output, AusgangWert::Profil), 0);
    Write(Value_IdOf(Output, AusgangWert::ODrehzahl), 1);
    Write(Value_IdOf(Output, AusgangWert::OAdapter), 0);
    Write(Value_IdOf(Output, AusgangWert::OInvertiert), 0);
    Write(Value_IdOf(Output, AusgangWert::OBlockierschutz), 0);
  }
  // Reached with a new number of 0 as well, so that the old output's defaults are saved.
  App_SpeichereEinstellungen();
}
