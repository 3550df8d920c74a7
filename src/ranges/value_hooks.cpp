#include "ranges/value_hooks.h"

#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/unit_values.h"
#include "values/value_store.h"
#include "values/value_access.h"
#include "values/value_table_data.h"
#include "framework/zcc_io.h"
#include "ranges/range_contract.h"
#include "values/text_line.h"
#include "util/datetime.h"

namespace {

// Computed values that read 0 (besides EinheitenSelector), and three ids the
// value list has no value for, which read 0 as well. The network update
// action holds nothing between requests: it reads "no action".
constexpr ValueId ZeroIds[] = {Id_WsuMenu_Ueberschrift, 90,
                               7091, 7092,
                               Id_Softwareartikelnummer, Id_Buildversion,
                               Id_ShortChangesetId, Id_Produktionstest_SystemzeitSekunden,
                               Id_Netzwerk_UpdateAktion};

// Where the readings lie within the value blocks of the sensor views (ids
// after the view's root).
constexpr auto SensorTemperature = static_cast<ValueId>(SensorWert::Wert);
constexpr auto FlowReading = static_cast<ValueId>(SensorVolumenstromWert::Wert);
constexpr auto FlowTotal = static_cast<ValueId>(SensorVolumenstromWert::TotalWert);
constexpr auto SwitchState = static_cast<ValueId>(SensorSchalterWert::Wert);
constexpr auto IrradiationReading = static_cast<ValueId>(SensorEinstrahlungWert::Wert);
constexpr auto PressureReading = static_cast<ValueId>(SensorDruckWert::Wert);
constexpr auto HumidityReading = static_cast<ValueId>(SensorLuftfeuchtigkeitWert::Wert);
constexpr auto RelayLevel = static_cast<ValueId>(RelaisWert::Wert);
static_assert(RelayLevel == static_cast<ValueId>(AusgangWert::Wert), "relays and outputs keep their level alike");

// Blocks of value ids per object: a value belongs to the object whose block
// starts at or below it.
constexpr ValueId SensorBlock = Sensor_Ids[1] - Sensor_Ids[0];
constexpr ValueId RelayBlock = Relais_Ids[1] - Relais_Ids[0];
constexpr ValueId OutputBlock = Ausgang_Ids[1] - Ausgang_Ids[0];
constexpr int32_t SensorCount = Sensor_LastNumber;
constexpr int32_t RelayCount = Relais_LastNumber;
constexpr int32_t OutputCount = Ausgang_LastNumber;

// The relay settings group: manual mode at byte 2, option bits at byte 4
// (bit 0 speed control); the signal output's option bit 2 is its speed
// control.
constexpr uint32_t ManualModeByte = 2;
constexpr uint32_t OptionByte = 4;
constexpr uint8_t RelaySpeedControl = 0x01;
constexpr uint8_t OutputSpeedControl = 0x04;

// The speed-controlled manual modes.
bool IsSpeedMode(int32_t Mode) { return Mode == 1 || Mode == 3; }

bool UnitBit(uint8_t Bit) { return (Einheit_GetSettingsByte() >> Bit) & 1; }

// The number of the object whose block of Span ids holds Id; 0 when none.
int32_t NumberOfBlock(ValueId (*RootOf)(int32_t), int32_t Count, ValueId Span, ValueId Id) {
  for (int32_t Number = 1; Number <= Count; ++Number) {
    ValueId Root = RootOf(Number);
    if (Root != 0 && Id >= Root && Id - Root < Span) return Number;
  }
  return 0;
}

// The value Offset ids after the root of object Number, followed through
// its unit alias; the no-value marker when the object does not exist.
int32_t ReadOfObject(ValueId (*RootOf)(int32_t), int32_t Number, ValueId Offset) {
  ValueId Root = RootOf(Number);
  if (Root == 0) return VALUE_NO_VALUE;
  return Value_GetById(static_cast<ValueId>(Root + Offset));
}

int32_t RootNumber(ValueId Id, ValueId Below) {
  return Id > Below ? Value_GetById(static_cast<ValueId>(Id - Below)) : 0;
}

// An output reference: relay numbers in the low byte under the high byte 0
// or 1, signal outputs under 2.
int32_t ReadOutputReference(int32_t Reference) {
  int32_t Slot = Reference & 0xFF;
  switch ((Reference >> 8) & 0xFF) {
    case 0:
    case 1:
      if (Relais_GetValueId(Slot) != 0) return Value_GetById(static_cast<ValueId>(Relais_GetValueId(Slot) + RelayLevel));
      return 0;
    case 2:
      if (Ausgang_GetValueId(Slot) != 0) return Value_GetById(static_cast<ValueId>(Ausgang_GetValueId(Slot) + RelayLevel));
      return 0;
    default:
      return 0;
  }
}

// The kinds that read object records: the object's number stands Below ids
// under the computed value, the reading Offset ids after the object's root.
// Without a root map the kind reads an output reference (kind 153) or an
// actuator function of the framework's environment.
struct ObjectReading {
  uint16_t Kind;
  ValueId (*RootOf)(int32_t Number);
  ValueId Below;
  ValueId Offset;
};

const ObjectReading ObjectReadings[] = {
    {VALUE_KIND_TEMPERATURE_READING, Sensor_GetValueId, 2, SensorTemperature},
    {VALUE_KIND_HUMIDITY_TEMPERATURE_READING, Sensor_GetValueId, 2, SensorTemperature},
    {VALUE_KIND_FLOW_READING, SensorVolumenstrom_GetValueId, 2, FlowReading},
    {VALUE_KIND_SWITCH_READING, SensorSchalter_GetValueId, 2, SwitchState},
    {VALUE_KIND_IRRADIATION_READING, SensorEinstrahlung_GetValueId, 2, IrradiationReading},
    {VALUE_KIND_PRESSURE_READING, SensorDruck_GetValueId, 2, PressureReading},
    {VALUE_KIND_FLOW_OR_NONE_READING, SensorVolumenstrom_GetValueId, 2, FlowReading},
    {VALUE_KIND_FLOW_TOTAL_READING, SensorVolumenstrom_GetValueId, 3, FlowTotal},
    {VALUE_KIND_SWITCH_OR_NONE_READING, SensorSchalter_GetValueId, 4, SwitchState},
    {VALUE_KIND_HUMIDITY_READING, SensorLuftfeuchtigkeit_GetValueId, 3, HumidityReading},
    {VALUE_KIND_OUTPUT_REFERENCE_VALUE, nullptr, 3, 0},
    {VALUE_KIND_ACTOR_SHORT, nullptr, 3, 0},
    {VALUE_KIND_ACTOR_STATE_OR_VALUE, nullptr, 4, 0},
    {VALUE_KIND_ACTOR_STATE, nullptr, 5, 0},
    {VALUE_KIND_ACTOR_STATE_OR_VALUE_2, nullptr, 6, 0},
    {VALUE_KIND_ACTOR_REQUEST, nullptr, 1, 0},
};

const ObjectReading* FindObjectReading(uint16_t Kind) {
  for (const ObjectReading& Reading : ObjectReadings) {
    if (Reading.Kind == Kind) return &Reading;
  }
  return nullptr;
}

int32_t ReadObject(const ObjectReading& Reading, ValueId Id) {
  int32_t Number = RootNumber(Id, Reading.Below);
  if (Reading.RootOf != nullptr) return ReadOfObject(Reading.RootOf, Number, Reading.Offset);
  if (Reading.Kind == VALUE_KIND_OUTPUT_REFERENCE_VALUE) return ReadOutputReference(Number);
  // The actuator functions live in the framework's environment.
  return VALUE_NO_VALUE;
}

int32_t ReadById(ValueId Id) {
  if (Id == Id_SystemdatumUndZeit) return Value_GetById(Id_Systemdatum);
  if (Id == Id_EinheitenSelector) return 0;
  for (ValueId Zero : ZeroIds) {
    if (Id == Zero) return 0;
  }
  return VALUE_NO_VALUE;
}

// Writes the copy unless no value within its limits may be chosen; then the
// copy keeps what it holds.
void SetRoundedCopy(ValueId Copy, double X) {
  int32_t Rounded;
  if (Value_SearchStep(Copy, X, &Rounded)) Value_SetById(Copy, Rounded);
}

// Writes V into the copy of the selected unit and the converted value into
// the other one.
void SetUnitPair(ValueId Alias, int32_t V, bool Imperial, double ToMetric(double), double ToImperial(double)) {
  auto Metric = static_cast<ValueId>(Alias + 1);
  auto Other = static_cast<ValueId>(Alias + 2);
  if (Imperial) {
    Value_SetById(Other, V);
    SetRoundedCopy(Metric, ToMetric(V));
  } else {
    Value_SetById(Metric, V);
    SetRoundedCopy(Other, ToImperial(V));
  }
}

void SetBothCopies(ValueId Alias, int32_t V) {
  Value_SetById(static_cast<ValueId>(Alias + 1), V);
  Value_SetById(static_cast<ValueId>(Alias + 2), V);
}

constexpr double LitresPerGallon = 3.785411784;
constexpr double BarPerPsi = 0.689475729;  // 0.01 bar per 0.1 psi
constexpr int32_t PressureNoValue = 9999;
constexpr int32_t TemperatureLimit = 8000;

void SetAliasCopies(ValueId Id, const ValueDescriptor* Descriptor, int32_t V) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfo(Id, Descriptor, V, &Info, 0);
  switch (Info.Kind) {
    case VALUE_KIND_VOLUME:
      SetUnitPair(Id, V, UnitBit(UNIT_BIT_FLOW), [](double X) { return X * LitresPerGallon; },
                  [](double X) { return X / LitresPerGallon; });
      return;
    case VALUE_KIND_TEMPERATURE_DIFFERENCE:
      SetUnitPair(Id, V, UnitBit(UNIT_BIT_TEMPERATURE), [](double X) { return X * 0.5; },
                  [](double X) { return X * 2.0; });
      return;
    case VALUE_KIND_PRESSURE:
      if (V >= PressureNoValue) {
        SetBothCopies(Id, V);
        return;
      }
      SetUnitPair(Id, V, UnitBit(UNIT_BIT_PRESSURE), [](double X) { return X * BarPerPsi; },
                  [](double X) { return X / BarPerPsi; });
      return;
    case VALUE_KIND_TEMPERATURE:
      if (V < -TemperatureLimit || V > TemperatureLimit) {
        SetBothCopies(Id, V);
        return;
      }
      SetUnitPair(Id, V, UnitBit(UNIT_BIT_TEMPERATURE), [](double X) { return (X - 320.0) / 1.8; },
                  [](double X) { return X * 1.8 + 320.0; });
      return;
    default:
      return;
  }
}

void SetGroupCopies(ValueId Id, const ValueDescriptor* Descriptor, int32_t V) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfo(Id, Descriptor, V, &Info, 0);
  if (Info.Kind == VALUE_KIND_HEAT_QUANTITY) {
    Value_SetById(static_cast<ValueId>(Id + 1), V);
    Value_SetById(static_cast<ValueId>(Id + 2), 0);
  } else if (Info.Kind == VALUE_KIND_HEAT_VOLUME) {
    Value_SetById(static_cast<ValueId>(Id + 1), V);
  }
}

// Blocks the speed-controlled candidates of a manual mode when the option
// byte of the slot (found by the value's block of ids) lacks speed control.
void BlockSpeedModes(ValueId Id, int32_t Candidate, ValueInfo* Info, ValueId (*RootOf)(int32_t),
                     const ObjectDataRecord* (*RecordOf)(int32_t), int32_t Count, ValueId Span,
                     uint8_t SpeedBit) {
  if (!IsSpeedMode(Candidate)) return;
  int32_t Number = NumberOfBlock(RootOf, Count, Span, Id);
  const ObjectDataRecord* Record = Number != 0 ? RecordOf(Number) : nullptr;
  if (Record == nullptr || Record->Part(0) == nullptr) return;
  if (!(Record->Part(0)[OptionByte] & SpeedBit)) Info->CandidateBlocked = 1;
}

constexpr int32_t HeatingRelayManualMax = 3;

// Relais_Alle_Handbetrieb: every relay and signal output that is not virtual
// gets manual mode 2 (switched on) or 0 (switched off) at once.
constexpr uint8_t VirtualDevice = 7;
constexpr uint8_t AllManualUsed = 0x08;  // bit 3 of the byte of Relais_Alle_Handbetrieb

void SetAllManualModes(ZccUmgebung* Environment, const ValueDescriptor* Descriptor, int32_t Value) {
  auto Mode = static_cast<uint8_t>(Value == 1 ? 2 : 0);
  if (Environment != nullptr) {
    for (int32_t Relay = 1; Relay <= RelayCount; ++Relay) {
      const ObjectDataRecord* Record = Relais_GetDataRecord(Relay);
      if (Record == nullptr || Record->Part(0) == nullptr) continue;
      if (Zcc_GetRelaisGeraetNr(Environment, Relay) != VirtualDevice) Record->Part(0)[ManualModeByte] = Mode;
    }
    for (int32_t Output = 1; Output <= OutputCount; ++Output) {
      const ObjectDataRecord* Record = Ausgang_GetDataRecord(Output);
      if (Record == nullptr || Record->Part(0) == nullptr) continue;
      if (Zcc_GetAusgangGeraetNr(Environment, Output) != VirtualDevice) Record->Part(0)[ManualModeByte] = Mode;
    }
  }
  if (ValueType_IsBit(Descriptor->Type)) *static_cast<uint8_t*>(Descriptor->Target.Variable()) |= AllManualUsed;
  for (int32_t Request = Heizung_RelaisAnforderung_FirstNumber; Request <= Heizung_RelaisAnforderung_LastNumber;
       ++Request) {
    Value_SetMemberRaw(Request, Heizung_RelaisAnforderungWert::Handbetrieb, Mode);
  }
  Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 0);
}
constexpr uint16_t DateKind = 40;

}  // namespace

int32_t Value_GetComputed(ValueId Id, const ValueDescriptor* Descriptor) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfoReset(Id, Descriptor, 0, &Info, 0);
  uint16_t Kind = Info.Kind;
  if (const ObjectReading* Reading = FindObjectReading(Kind)) {
    // Object records may be half rewritten while the settings are locked.
    if (Settings_IsWriteLocked()) return VALUE_NO_VALUE;
    return ReadObject(*Reading, Id);
  }
  switch (Kind) {
    case VALUE_KIND_SENSOR_NUMBER:
      return NumberOfBlock(Sensor_GetValueId, SensorCount, SensorBlock, Id);
    case VALUE_KIND_RELAY_NUMBER:
      return NumberOfBlock(Relais_GetValueId, RelayCount, RelayBlock, Id);
    case VALUE_KIND_OUTPUT_NUMBER:
      return NumberOfBlock(Ausgang_GetValueId, OutputCount, OutputBlock, Id);
    case VALUE_KIND_VOLUME_DISPLAY:
    case VALUE_KIND_HEAT_DISPLAY:
    case VALUE_KIND_HEAT_CARRY:
    case VALUE_KIND_PULSE_CARRY:
      return 0;
    default:
      return ReadById(Id);
  }
}

bool Value_IsCarryValue(ValueId Id, const ValueDescriptor* Descriptor) {
  if (Descriptor == nullptr || Descriptor->Type != VALUE_TYPE_COMPUTED || !(Descriptor->Flags & VALUE_FLAG_NOTIFY)) {
    return false;
  }
  // Described as a set describes it to find the change routine.
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Info.Flags = VALUE_INFO_STATIC_ONLY;
  Value_GetInfo(Id, Descriptor, 0, &Info, 0);
  return (Info.Kind == VALUE_KIND_HEAT_CARRY || Info.Kind == VALUE_KIND_PULSE_CARRY) && Info.OnChange != nullptr;
}

void Value_SetUnitVariants(ZccUmgebung* Environment, ValueId Id, const ValueDescriptor* Descriptor,
                           int32_t Value) {
  if (Descriptor == nullptr) return;
  if (Descriptor->Type == VALUE_TYPE_ALIAS) {
    SetAliasCopies(Id, Descriptor, Value);
  } else if (Descriptor->Type == VALUE_TYPE_GROUP) {
    SetGroupCopies(Id, Descriptor, Value);
  }
  if (Id == Id_Relais_Alle_Handbetrieb && !Settings_IsWriteLocked()) SetAllManualModes(Environment, Descriptor, Value);
}

void Value_DefaultSetHook(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value) {
  Value_SetUnitVariants(Value_GetEnvironment(), Id, Descriptor, Value);
  if (Id == Id_Language) Menu_SetLanguage(Value);
  Controller_OnValueChanged(Id, Descriptor);
}

namespace {

void DescribeNothing(ValueId, const ValueDescriptor*, int32_t, ValueInfo*) {}
ZccUmgebung* NoEnvironment() { return nullptr; }

}  // namespace

const ValueHooks Value_ControllerHooks = {
    DescribeNothing, Value_GetComputed, Value_FormatDefault, Value_DefaultSetHook, NoEnvironment,
};

uint32_t Value_FormatDefault(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags) {
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Value_GetInfo(Id, Descriptor, Value, &Info, 0);
  return 0;
}

void Value_OnChangeEinheitenSelector(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                     uint32_t NewValue) {
  constexpr uint8_t Selectors = (1u << UNIT_BIT_TEMPERATURE) | (1u << UNIT_BIT_FLOW) |
                                (1u << UNIT_BIT_PRESSURE) | (1u << UNIT_BIT_ENERGY);
  uint8_t* Byte = ValueTable_UnitSettingsByte;
  uint8_t Kept = *Byte & static_cast<uint8_t>(~(Selectors | (1u << UNIT_BIT_POWER)));
  *Byte = static_cast<uint8_t>(Kept | ((NewValue & 1) ? Selectors : 0));
  // Reported like any setting, so that the choice is saved and the check of
  // the settings in memory does not take it for damage.
  Settings_MarkChanged(Byte, 1, 0);
}

void Value_OnChangeThDesinfektionAbbruch(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                         uint32_t NewValue) {
  if (OldValue == 0 && NewValue == 1) Value_LimitById(static_cast<ValueId>(Id + 1));
}

void Netzwerk_UpdateAktion(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                           uint32_t NewValue) {}

void ValueInfo_DescribeRelaisNr(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(VALUE_KIND_RELAY_NUMBER, Info);
}

void Wertebereich_Estrichtrocknung_HeizkreisMaske(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  constexpr uint16_t KindBitMask = 128;
  Range_DescribeKind(KindBitMask, Info);
  // The bits offered are those of the heating circuits in use.
  int32_t Offered = 0;
  for (int32_t N = Heizung_Heizkreis_FirstNumber; N <= Heizung_Heizkreis_LastNumber; ++N) {
    if (Value_GetById(Value_IdOf(N, Heizung_HeizkreisWert::Type)) != 0) Offered |= 1 << (N - 1);
  }
  ValueInfo_SetMax(Info, Offered);
}

void ValueInfo_DescribeAnforderungNr(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(VALUE_KIND_REQUEST_NUMBER, Info);
}

void ValueInfo_DescribeAusgangNr(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(VALUE_KIND_OUTPUT_NUMBER, Info);
}

void ValueInfo_DescribeRelaisHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_RelaisHandbetrieb(Id, Candidate, Info);
  BlockSpeedModes(Id, Candidate, Info, Relais_GetValueId, Relais_GetDataRecord, RelayCount, RelayBlock,
                  RelaySpeedControl);
}

void ValueInfo_DescribeAusgangHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_AusgangHandbetrieb(Id, Candidate, Info);
  BlockSpeedModes(Id, Candidate, Info, Ausgang_GetValueId, Ausgang_GetDataRecord, OutputCount, OutputBlock,
                  OutputSpeedControl);
}

void ValueInfo_DescribeRelaisAnforderungHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_RelaisAnforderungHandbetrieb(Id, Candidate, Info);
  Info->Max = HeatingRelayManualMax;
}

void ValueInfo_DescribeRelaisPumpeHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_RelaisPumpeHandbetrieb(Id, Candidate, Info);
  Info->Max = HeatingRelayManualMax;
}

void ValueInfo_DescribeRelaisVentilHandbetrieb(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_RelaisVentilHandbetrieb(Id, Candidate, Info);
  Info->Max = HeatingRelayManualMax;
}

void ValueInfo_DescribeSystemdatum(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(DateKind, Info);
  ValueInfo_SetMin(Info, 0);
  ValueInfo_SetMax(Info, static_cast<int32_t>(ZVM_DATETIME_LAST));
}

uint32_t Format_Leer(ValueId Id, int32_t Value, uint32_t Flags) { return 0; }
