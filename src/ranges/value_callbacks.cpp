/*
 * Adjusts the limits in a ValueInfo to the plant as it is set up, or blocks the candidate being
 * asked about. A describe callback first runs a base range, because the later steps change the
 * limits that the base has filled in. Sibling settings are found by name, built from the asking
 * value's own name or from a slot number, and a name that is not found becomes id 0, which bounds
 * nothing where availability is checked. Counts of stores and collector fields come from the
 * framework environment instead. The change routines at the end of each group work the other way
 * and write dependent settings after a value has changed.
 */
#include "ranges/value_callbacks.h"

#include <cstdio>
#include <cstring>

#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/unit_values.h"
#include "values/value_access.h"
#include "ranges/value_hooks.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "framework/zcc_umgebung.h"
#include "ranges/range_contract.h"

namespace {

constexpr size_t NameSize = 96;
constexpr int32_t CollectorFieldCount = 3;
constexpr int32_t StoreCount = 5;
constexpr int32_t HeatingCircuitCount = 7;
constexpr int32_t SolidFuelSlots = 7;
constexpr int32_t HeatingFunctionCount = 16;
constexpr int32_t SolidFuelBoilerType = 6;
constexpr int32_t HotWaterHeatingType = 2;
constexpr int32_t StatusActive = 10;
constexpr int32_t HolidayCollectorCooling = 2;
// The solar optional functions: their block group, slots and the classes
// whose collector maximum the emergency temperature stays above.
constexpr int32_t SolarFunctionGroup = 2;
constexpr int32_t SolarFunctionSlots = 16;
constexpr int32_t StandbyClass = 8;
constexpr int32_t ExcessHeatClass = 12;
constexpr int32_t StandbyCoolsCollectors = 2;  // Solar_Wf1_Bereitschaft_Variante
constexpr int32_t HolidayMode = 4;
constexpr int32_t HeatMeterCount = 7;
constexpr int32_t KilowattHoursPerMillion = 1000000;
constexpr uint32_t HeatMeterTotalsSize = 176;  // WmzSummen in settings block 2
// The objects' status kind, and the last status the heat-exchanger pump
// writes (6, resting): it never shows the objects' statuses 7 to 10.
constexpr uint16_t ObjectStatusKind = 270;
constexpr int32_t PumpStatusLast = 6;

// 1 K in 0.1 degC and in 0.1 degF; 10 K likewise.
constexpr int32_t OneKelvin[2] = {10, 20};
// Indexed by the Imperial flag, 0 for degC and 1 for degF. These are temperature differences, so
// no 32 degree offset applies: 10 K is 18.0 degF, stored as 180.
constexpr int32_t TenKelvin[2] = {100, 180};

bool StaticOnly(const ValueInfo* Info) { return (Info->Flags & VALUE_INFO_STATIC_ONLY) != 0; }

ValueId FindFormatted(const char* Format, int32_t Number) {
  char Name[NameSize];
  int Length = std::snprintf(Name, sizeof Name, Format, Number);
  // snprintf returns the length the whole name needs, so a result of NameSize or more means the
  // name was cut. A cut name could match another value, hence 0 instead of a search.
  if (Length <= 0 || static_cast<size_t>(Length) >= sizeof Name) return 0;
  return Value_FindIdByName(Name);
}

int32_t ReadFormatted(const char* Format, int32_t Number) {
  return Range_ReadSibling(FindFormatted(Format, Number));
}

// The value named as Id up to Marker, followed by Suffix (the same circuit's
// or function's other setting); 0 when there is none.
ValueId Related(ValueId Id, const char* Marker, const char* Suffix) {
  // Marker itself is cut off too, so Suffix has to repeat the part of it that stays. With Marker
  // "_Kuehlung_" and Suffix "_Kuehlung_Kuehlsystem", "Heizung_Heizkreis2_Kuehlung_TVorlaufMin_C"
  // leads to "Heizung_Heizkreis2_Kuehlung_Kuehlsystem", which keeps the circuit number.
  const char* Name = Value_GetName(Id);
  const char* At = Name != nullptr ? std::strstr(Name, Marker) : nullptr;
  if (At == nullptr) return 0;
  auto Keep = static_cast<size_t>(At - Name);
  size_t Length = std::strlen(Suffix);
  char Buffer[NameSize];
  // Equality is refused as well, since the terminating zero needs one more byte. The copy of
  // Suffix brings that zero along with its Length + 1 bytes.
  if (Keep + Length >= sizeof Buffer) return 0;
  std::memcpy(Buffer, Name, Keep);
  std::memcpy(Buffer + Keep, Suffix, Length + 1);
  return Value_FindIdByName(Buffer);
}

bool EndsWith(const char* Name, const char* Tail) {
  size_t N = std::strlen(Name), T = std::strlen(Tail);
  // The length test has to come first: with a tail longer than the name, N - T would wrap around
  // and point outside the string.
  return N >= T && std::strcmp(Name + N - T, Tail) == 0;
}

// 1 for a degF copy, 0 for a degC copy; an alias is in the current unit.
int ImperialIndex(ValueId Id) {
  const char* Name = Value_GetName(Id);
  // The suffix decides before the unit setting does, so a _C copy keeps degC offsets even while
  // the controller shows degF.
  if (Name != nullptr && EndsWith(Name, "_F")) return 1;
  if (Name != nullptr && EndsWith(Name, "_C")) return 0;
  return (Einheit_GetSettingsByte() >> UNIT_BIT_TEMPERATURE) & 1;
}

// A sibling's current setting and whether it bounds at all (it exists and is
// available).
bool ReadAvailable(ValueId Sibling, int32_t* Value) {
  // On false, Value is left unwritten, so callers must test the result before they use their
  // limit. Id 0 is sorted out here, which lets them pass on the result of a failed name search
  // directly.
  if (Sibling == 0 || Value_IsActiveById(Sibling, 1) != 1) return false;
  *Value = Range_ReadSibling(Sibling);
  return true;
}

// The environment's counts of configured collector fields and stores; -1
// without an environment.
int32_t ConfiguredCollectorFields() {
  ZccUmgebung* Environment = Value_GetEnvironment();
  // The -1 differs from a true count of 0: SetMaximumFrom leaves the base maximum alone for -1,
  // but takes 0 as the maximum.
  return Environment != nullptr ? Environment->Anwendung.Kollektorfelder : -1;
}

int32_t ConfiguredStores() {
  ZccUmgebung* Environment = Value_GetEnvironment();
  return Environment != nullptr ? Environment->Anwendung.Speicher : -1;
}

// Sets the lowest Count bits, so 3 gives 7 and 0 gives 0. From 31 on the shift would no longer fit
// a signed 32-bit number, so the result stays at INT32_MAX.
int32_t MaskOf(int32_t Count) { return Count >= 31 ? INT32_MAX : (1 << Count) - 1; }

// Raises the emergency temperature above the holiday function's collector
// cooling maximum while that function cools the collector.
void RaiseAboveHolidayCooling(int Imperial, ValueInfo* Info) {
  if (Range_ReadSibling(Id_Solar_Urlaubsfunktion_Kuehlung) != HolidayCollectorCooling) return;
  const ValueId Alias = Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax;
  const ValueId Copy =
      Imperial ? Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_F : Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C;
  int32_t Limit;
  // The limit is read from the copy in the asked unit, while the alias is recorded as its source.
  // A cooling maximum of 1000 (100.0 degC) raises the minimum to 1100.
  if (ReadAvailable(Copy, &Limit)) ValueInfo_RaiseMin(Info, Range_AddOffset(Limit, TenKelvin[Imperial]), Alias, 0);
}

// The collector maximum of the solar optional function in the slot that
// bounds the emergency temperature: the standby function's while it cools
// the collectors, every excess-heat function's; 0 for any other.
ValueId CollectorMaximumOf(int32_t Slot, int32_t Class, int Imperial) {
  // A deleted function's entry stays in the environment until it is set up
  // anew; its slot is free at once.
  if (Value_GetMember(Slot, Solar_WfWert::Type) != Class) return 0;
  if (Class == StandbyClass) {
    // The variant is a single setting with a fixed id, so the standby function's maximum does not
    // depend on Slot, unlike that of the excess-heat functions below.
    if (Range_ReadSibling(Id_Solar_Wf1_Bereitschaft_Variante) != StandbyCoolsCollectors) return 0;
    return Imperial ? Id_Solar_Wf1_Bereitschaft_TKolMax_F : Id_Solar_Wf1_Bereitschaft_TKolMax_C;
  }
  if (Class == ExcessHeatClass) {
    return Value_IdOf(Slot, Imperial ? Solar_WfWert::Ueberwaerme_TKolMax_F : Solar_WfWert::Ueberwaerme_TKolMax_C);
  }
  return 0;
}

// Raises the emergency temperature 10 K above the collector maxima of the
// solar optional functions configured in the plant (no source recorded).
void RaiseAboveSolarFunctions(int Imperial, ValueInfo* Info) {
  ZccUmgebung* Environment = Value_GetEnvironment();
  if (Environment == nullptr) return;
  for (int32_t Slot = 1; Slot <= SolarFunctionSlots; ++Slot) {
    ZccBlockReferenz Object;
    if (!Zcc_GetBlockObjektReferenz(Environment, SolarFunctionGroup, Slot, &Object)) continue;
    int32_t Limit;
    if (ReadAvailable(CollectorMaximumOf(Slot, Object.Klasse, Imperial), &Limit)) {
      // Raising never loosens the minimum, so the highest collector maximum wins whatever the slot
      // order: 1000 and 1200 in degC leave at least 1300.
      ValueInfo_RaiseMin(Info, Range_AddOffset(Limit, TenKelvin[Imperial]), 0, 0);
    }
  }
}

void DescribeKolTnot(ValueId Id, int32_t Candidate, ValueInfo* Info, int Imperial) {
  if (Imperial) {
    Wertebereich_KollektorTnot_F(Id, Candidate, Info);
  } else {
    Wertebereich_KollektorTnot_C(Id, Candidate, Info);
  }
  // A static description ends here with the generated limits, before any sibling or the
  // environment is read.
  if (StaticOnly(Info)) return;
  RaiseAboveSolarFunctions(Imperial, Info);
  RaiseAboveHolidayCooling(Imperial, Info);
}

// A count or mask from the environment becomes the maximum.
void SetMaximumFrom(int32_t Count, bool Mask, ValueInfo* Info) {
  // A count of 0 gets through and becomes the maximum. Under a minimum of 1 the limits then cross,
  // and Range_Step leaves the value as it is.
  if (StaticOnly(Info) || Count < 0) return;
  ValueInfo_SetMax(Info, Mask ? MaskOf(Count) : Count);
}

}  // namespace

void ValueInfo_DescribeKolTnot_C(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  DescribeKolTnot(Id, Candidate, Info, 0);
}

void ValueInfo_DescribeKolTnot_F(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  DescribeKolTnot(Id, Candidate, Info, 1);
}

void ValueInfo_DescribeVorrang(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(VALUE_KIND_PLAIN_NUMBER, Info);
  ValueInfo_SetMin(Info, 1);
  ValueInfo_SetMax(Info, StoreCount);
  // The routine checks the static flag itself, so no test is needed here. With three stores the
  // range becomes 1..3, while the static description keeps 1..5.
  ValueInfo_NarrowAnzahlSpeicher(Id, Candidate, Info);
}

void ValueInfo_DescribeKollektorNr(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(VALUE_KIND_PLAIN_NUMBER, Info);
  ValueInfo_SetMin(Info, 1);
  ValueInfo_SetMax(Info, CollectorFieldCount);
  ValueInfo_NarrowAnzahlKollektorfelder(Id, Candidate, Info);
}

void ValueInfo_DescribeHeizkreisBetriebsart(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_HeizkreisBetriebsart(Id, Candidate, Info);
  if (!StaticOnly(Info) && Candidate != HolidayMode &&
      Range_ReadSibling(Related(Id, "_Betriebsart", "_BetriebsartenschalterAktiv")) != 0) {
    Info->CandidateBlocked = 1;
  }
  // Set outside the condition above, so the static description ends at 5 too.
  ValueInfo_SetMax(Info, HolidayMode + 1);
}

void ValueInfo_DescribeWTUmwaelzpumpeStatus(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(ObjectStatusKind, Info);
  // Has to follow the kind block, which fills in the maximum of the shared status kind and would
  // overwrite this one.
  ValueInfo_SetMax(Info, PumpStatusLast);
}

namespace {

constexpr int32_t SensorLinkQueries = 100;
constexpr uint16_t TemperatureBit = 0x0001;
constexpr uint16_t FlowBit = 0x0004;
constexpr int32_t PulseType = 7;
// Only sensor 11 takes pulses.
constexpr int32_t PulseSensor = 11;
// What the types 4 (BAS), 5 (remote) and 6 (switch) can give.
constexpr uint16_t TypeMasks[3] = {0x0042, 0x0002, 0x0020};

// The capabilities the functions linked to the sensor read.
uint16_t LinkedCapabilities(int32_t Sensor) {
  ZccUmgebung* Environment = Value_GetEnvironment();
  if (Environment == nullptr || Sensor <= 0) return 0;
  uint16_t Bits = 0;
  // Link is the running index of the sensor's connections, and the first one that does not exist
  // ends the loop. The fixed count bounds the search in case that end never comes.
  for (int32_t Link = 0; Link < SensorLinkQueries; ++Link) {
    uint16_t Bit = 0;
    if (!Zcc_GetSensorVerbindung(Environment, Sensor, nullptr, &Bit, Link)) break;
    Bits |= Bit;
  }
  return Bits;
}

bool SensorTypeBlocked(ValueId Id, int32_t Candidate, uint16_t Bits) {
  // Greater than the temperature bit means that some other capability is wanted too: temperature
  // alone (1) passes, temperature with flow (5) blocks these types.
  if (Candidate >= 1 && Candidate <= 3) return Bits > TemperatureBit;
  // Blocked when a wanted bit lies outside the type's mask. For type 4 with mask 0x0042, wanted
  // bits 0x0003 leave 0x0001 over and block it, while 0x0002 passes.
  if (Candidate >= 4 && Candidate <= 6) return (Bits & ~TypeMasks[Candidate - 4]) != 0;
  if (Candidate == PulseType) {
    return !(Bits == 0 || Bits == FlowBit) || Id != Value_IdOf(PulseSensor, SensorWert::Type);
  }
  // Type 0 and anything above 7 stay open only while no linked function reads the input.
  return Bits != 0;
}

}  // namespace

void ValueInfo_DescribeSensorTyp(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_SensorTyp(Id, Candidate, Info);
  if (StaticOnly(Info)) return;
  int32_t Sensor = Sensor_GetNumber(Related(Id, "_Type", ""));
  // A sensor number of 0 or below counts as having no links, and then the pulse type is the only
  // one that can be blocked.
  if (SensorTypeBlocked(Id, Candidate, LinkedCapabilities(Sensor))) Info->CandidateBlocked = 1;
}

void ValueInfo_NarrowKuehlungTVorlauf(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info) || Range_ReadSibling(Related(Id, "_Kuehlung_", "_Kuehlung_Kuehlsystem")) != 0) return;
  int Imperial = ImperialIndex(Id);
  ValueId Minimum = Related(Id, "_Kuehlung_", Imperial ? "_Kuehlung_TVorlaufMin_F" : "_Kuehlung_TVorlaufMin_C");
  int32_t Limit;
  // Counterpart of the upper bound in ValueInfo_NarrowKuehlungTVorlaufMin. Together they keep the
  // two settings 1 K apart whichever is edited, so their offsets must change together: a minimum
  // of 150 (15.0 degC) allows a flow temperature from 160.
  if (ReadAvailable(Minimum, &Limit)) ValueInfo_RaiseMin(Info, Range_AddOffset(Limit, OneKelvin[Imperial]), Minimum, 0);
}

void ValueInfo_NarrowKuehlungTVorlaufMin(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info) || Range_ReadSibling(Related(Id, "_Kuehlung_", "_Kuehlung_Kuehlsystem")) != 0) return;
  int Imperial = ImperialIndex(Id);
  ValueId Flow = Related(Id, "_Kuehlung_", Imperial ? "_Kuehlung_Kuehlsystem_TVorlauf_F" : "_Kuehlung_Kuehlsystem_TVorlauf_C");
  // The source named is the flow temperature in the form this value has: the
  // alias for the alias, the copy for a copy.
  const char* Name = Value_GetName(Id);
  // This choice affects just the recorded source; the limit below is read from the copy in the
  // matching unit in either case.
  bool IsCopy = Name != nullptr && (EndsWith(Name, "_C") || EndsWith(Name, "_F"));
  ValueId Source = IsCopy ? Flow : Related(Id, "_Kuehlung_", "_Kuehlung_Kuehlsystem_TVorlauf");
  int32_t Limit;
  if (ReadAvailable(Flow, &Limit)) ValueInfo_LowerMax(Info, Range_AddOffset(Limit, -OneKelvin[Imperial]), Source, 0);
}

void ValueInfo_NarrowKollektorkuehlungTKolMax(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info)) return;
  int Imperial = ImperialIndex(Id);
  ValueId Emergency = FindFormatted(Imperial ? "Solar_Kol%d_Tnot_F" : "Solar_Kol%d_Tnot_C", 1);
  int32_t Limit;
  if (ReadAvailable(Emergency, &Limit)) {
    // The other side of RaiseAboveHolidayCooling: an emergency temperature of 1300 (130.0 degC)
    // allows a cooling maximum up to 1200.
    ValueInfo_LowerMax(Info, Range_AddOffset(Limit, -TenKelvin[Imperial]), FindFormatted("Solar_Kol%d_Tnot", 1), 0);
  }
}

void ValueInfo_NarrowUeberwaermeTKolMax(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info)) return;
  int Imperial = ImperialIndex(Id);
  int32_t Fields = ConfiguredCollectorFields();
  // Two limits apply: the configured count, which is -1 without an environment and then skips the
  // loop, and the three fields handled here.
  for (int32_t Field = 1; Field <= Fields && Field <= CollectorFieldCount; ++Field) {
    if (ReadFormatted("Solar_Kol%d_Onot", Field) == 0) continue;
    int32_t Limit;
    if (ReadAvailable(FindFormatted(Imperial ? "Solar_Kol%d_Tnot_F" : "Solar_Kol%d_Tnot_C", Field), &Limit)) {
      // Lowering never widens the range, so the coolest emergency temperature counts: 1300 and
      // 1200 in degC leave at most 1100.
      ValueInfo_LowerMax(Info, Range_AddOffset(Limit, -TenKelvin[Imperial]), 0, 0);
    }
  }
}

void ValueInfo_NarrowAnzahlSpeicher(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  SetMaximumFrom(ConfiguredStores(), false, Info);
}

void ValueInfo_NarrowAnzahlKollektorfelder(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  SetMaximumFrom(ConfiguredCollectorFields(), false, Info);
}

void ValueInfo_NarrowKollektorMaske(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  // Two collector fields give the mask 3, the value with both fields selected.
  SetMaximumFrom(ConfiguredCollectorFields(), true, Info);
}

void ValueInfo_NarrowSpeicherMaske(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  SetMaximumFrom(ConfiguredStores(), true, Info);
}

void ValueInfo_NarrowHeizkreisInternMaske(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info)) return;
  int32_t Mask = 0;
  for (int32_t Circuit = 1; Circuit <= HeatingCircuitCount; ++Circuit) {
    // Circuit n owns bit n - 1, so circuits 1 and 3 in use give 5. With no circuit in use the
    // maximum is 0.
    if (ReadFormatted("Heizung_Heizkreis%d_Type", Circuit) != 0) Mask |= 1 << (Circuit - 1);
  }
  ValueInfo_SetMax(Info, Mask);
}

void ValueInfo_NarrowFeststoffkesselMaske(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info)) return;
  int32_t Mask = 0;
  for (int32_t Slot = 1; Slot <= SolidFuelSlots; ++Slot) {
    // Slots 2 and 4 holding solid-fuel boilers give 2 + 8 = 10; other function types leave their
    // bit clear.
    if (ReadFormatted("Anlage_Wf%d_Type", Slot) == SolidFuelBoilerType) Mask |= 1 << (Slot - 1);
  }
  ValueInfo_SetMax(Info, Mask);
}

void ValueInfo_NarrowImpulsSensor(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  if (StaticOnly(Info)) return;
  // The limits stay untouched and the gap is closed by blocking, so Range_Step passes over 1 to 15
  // on the way from 0 to 16.
  bool PulseInput = Candidate >= 16 && Candidate <= 19;
  if (Candidate != 0 && !PulseInput) Info->CandidateBlocked = 1;
}

void Wmz_WertUebertragGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                uint32_t NewValue) {
  int32_t Meter = 0;
  // The meter number is not part of the arguments, so it is recovered by comparing Id with the id
  // of each meter's setting until one matches.
  for (int32_t N = 1; N <= HeatMeterCount && Meter == 0; ++N) {
    if (FindFormatted("Wmz%d_WertUebertrag", N) == Id) Meter = N;
  }
  const ObjectDataRecord* Record = Meter != 0 ? Wmz_GetDataRecord(Meter) : nullptr;
  // Checked before the first write, so a meter without a totals block is left entirely unchanged.
  if (Record == nullptr || Record->Part(1) == nullptr) return;
  auto Entered = static_cast<int32_t>(NewValue);
  // The remainder is taken before the multiplication, which keeps the product at 999,999,000 or
  // less and inside 32 bits. An entry of 2,345,678 kWh becomes 345,678,000 Wh here and 2 GWh in
  // the next line.
  Value_SetRawById(FindFormatted("Wmz%d_Wert_Wh", Meter), (Entered % KilowattHoursPerMillion) * 1000);
  Value_SetRawById(FindFormatted("Wmz%d_Wert_GWh", Meter), Entered / KilowattHoursPerMillion);
  Value_SetRawById(FindFormatted("Wmz%d_WertUebertragGesperrt", Meter), 1);
  Settings_MarkChanged(Record->Part(1), HeatMeterTotalsSize, 0);
}

int32_t HeizungWf_IsThBwErwaermungActive() {
  for (int32_t Slot = 1; Slot <= HeatingFunctionCount; ++Slot) {
    // Type and status must match in the same slot; an active function of another type does not
    // count.
    if (ReadFormatted("Heizung_Wf%d_Type", Slot) == HotWaterHeatingType &&
        ReadFormatted("Heizung_Wf%d_Status", Slot) == StatusActive) {
      return 1;
    }
  }
  return 0;
}

namespace {

constexpr int32_t FirstDigitalFlowInput = 23;
constexpr int32_t LastDigitalFlowInput = 24;
// Types above this one are sensors of which one alone may be connected.
constexpr int32_t LastSharedDigitalType = 1;
constexpr int32_t DigitalTypeWithRange = 1;

// The number (23 or 24) of the digital flow input whose type Id is; 0 none.
int32_t DigitalFlowInputOf(ValueId Id) {
  for (int32_t Number = FirstDigitalFlowInput; Number <= LastDigitalFlowInput; ++Number) {
    if (Id == Value_IdOf(Number, SensorGrundfosDigitalWert::Type)) return Number;
  }
  return 0;
}

}  // namespace

void Menu_SperreBelegtenSensortyp(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_SensorDigitalTyp(Id, Candidate, Info);
  int32_t Number = DigitalFlowInputOf(Id);
  // Types 0 and 1 may be set on both inputs at once. With type 2 on input 23, candidate 2 is
  // blocked for input 24 while 3 stays open.
  if (Number == 0 || Candidate <= LastSharedDigitalType) return;
  int32_t Other = Number == FirstDigitalFlowInput ? LastDigitalFlowInput : FirstDigitalFlowInput;
  if (Range_ReadSibling(Value_IdOf(Other, SensorGrundfosDigitalWert::Type)) == Candidate) {
    Info->CandidateBlocked = 1;
  }
}

void Menu_SperreBelegtenDurchflussbereich(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Wertebereich_SensorDigitalFlowRange(Id, Candidate, Info);
  int32_t Number = 0;
  for (int32_t N = FirstDigitalFlowInput; N <= LastDigitalFlowInput; ++N) {
    if (Id == Value_IdOf(N, SensorGrundfosDigitalWert::FlowRange)) Number = N;
  }
  if (Number == 0) return;
  int32_t Other = Number == FirstDigitalFlowInput ? LastDigitalFlowInput : FirstDigitalFlowInput;
  // The other input's stored flow range counts only while its type is 1; under another type it
  // blocks nothing.
  if (Range_ReadSibling(Value_IdOf(Other, SensorGrundfosDigitalWert::Type)) == DigitalTypeWithRange &&
      Range_ReadSibling(Value_IdOf(Other, SensorGrundfosDigitalWert::FlowRange)) == Candidate) {
    Info->CandidateBlocked = 1;
  }
}

void Value_OnChangeGrundfosTyp(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                               uint32_t NewValue) {
  (void)Descriptor;
  (void)OldValue;
  int32_t Number = DigitalFlowInputOf(Id);
  // The flow range matters for type 1 alone, so a change to another type leaves the stored range
  // as it is.
  if (Number == 0 || static_cast<int32_t>(NewValue) != DigitalTypeWithRange) return;
  Value_ClampById(Value_IdOf(Number, SensorGrundfosDigitalWert::FlowRange), 1);
}
