#include "values/value_formats.h"

#include <bit>
#include <cstring>

#include "kernel/format.h"
#include "values/edition.h"
#include "values/formats_gen.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/unit_values.h"
#include "values/value_access.h"
#include "values/range_texts.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "util/datetime.h"

namespace {


// The lock of a twin pump names the slot's reference actuator and its twin
// relay, which stand these many ids below it in every solar function slot.
constexpr ValueId TwinReferenceBelow = 18;
constexpr ValueId TwinRelayBelow = 25;

constexpr int32_t SensorCount = Sensor_LastNumber;
constexpr int32_t RelayCount = Relais_LastNumber;
constexpr int32_t OutputCount = Ausgang_LastNumber;
// The relay the edition with its own hooks shows as "RMS".
constexpr int32_t RmsRelay = 11;
constexpr int32_t WeeklyTimerCount = Wsu_LastNumber;

// Heat sources of a heating demand: the block group in the high half.
constexpr uint32_t GroupHeatingFunctions = 5;
constexpr uint32_t GroupHeatingCircuits = 6;

// Litres per US gallon.
constexpr double LitresPerGallon = 3.785411784;
// Watt hours per BTU.
constexpr double WhPerBtu = 0.293071;

// Numbers are printed in radix 10 with at most this many digits.
constexpr int32_t NumberWidth = 12;

uint32_t Length() { return Text_AppendUtf8(nullptr); }

uint32_t Append(const char* Text) { return Text_AppendUtf8(Text); }

uint32_t AppendDecimal(int32_t Value) { return Text_AppendNumber(Value, 10, NumberWidth, 0, 0); }

uint32_t AppendTwoDigits(int32_t Value) { return Text_AppendNumber(Value, 10, 2, 0, 1); }

bool UnitBit(uint8_t Bit) { return (Einheit_GetSettingsByte() >> Bit) & 1; }

// A word and a number without a blank between them ("Anf.1", "M2-S1").
uint32_t AppendNamed(const char* Prefix, int32_t Number) {
  Append(Prefix);
  return AppendDecimal(Number);
}

uint32_t AppendTextNumbered(const SprachText& Text, int32_t Number) {
  Text_AppendText(&Text);
  return AppendDecimal(Number);
}

// The short names of the inputs and relays of extension modules 1 to 5,
// followed by the input's or relay's number on its module.
constexpr const char* ModuleSensorPrefix[] = {"M1-S", "M2-S", "M3-S", "M4-S", "M5-S"};
constexpr const char* ModuleRelayPrefix[] = {"M1-R", "M2-R", "M3-R", "M4-R", "M5-R"};

uint32_t AppendModuleInput(const char* const (&Prefix)[5], int32_t Index, int32_t PerModule) {
  return AppendNamed(Prefix[Index / PerModule], Index % PerModule + 1);
}

uint32_t AppendOutputLetter(int32_t Number) {
  const char Letter[2] = {static_cast<char>('A' + Number - 1), 0};
  return Append(Letter);
}

// A number with two decimals, '.' before them and ' ' between groups of
// three; wider than 32 bits it is printed in two pieces.
uint32_t AppendGroupedHundredths(int64_t Value) {
  constexpr int64_t Split = 100000;  // three integer digits and the decimals
  if (Value <= INT32_MAX) {
    return Text_AppendNumberGrouped(static_cast<int32_t>(Value), 10, NumberWidth, 2, 0, '.', ' ');
  }
  Text_AppendNumberGrouped(static_cast<int32_t>(Value / Split), 10, NumberWidth, 0, 0, '.', ' ');
  Append(" ");
  return Text_AppendNumberGrouped(static_cast<int32_t>(Value % Split), 10, 5, 2, 1, '.', ' ');
}

uint32_t AppendGroupedWhole(int32_t Value) { return Text_AppendNumberGrouped(Value, 10, NumberWidth, 0, 0, '.', ' '); }

// Minutes as hours, ':' and two-digit minutes; the hours take as many digits
// as they need, so that a long duration is not cut to its last two.
uint32_t AppendHoursMinutes(int32_t Minutes) {
  AppendDecimal(Minutes / 60);
  Append(":");
  return AppendTwoDigits(Minutes % 60);
}

// Two numbers through a format of the controller's formatted output.
uint32_t AppendPrinted(const char* Format, int32_t First, int32_t Second) {
  char Text[32];
  Zvm_Format_SnPrintF(Text, sizeof Text, Format, static_cast<int>(First), static_cast<int>(Second));
  return Append(Text);
}

// "1 d, 2 h".
uint32_t AppendDaysCommaHours(int64_t Days, int64_t Hours) {
  return AppendPrinted("%d d, %d h", static_cast<int32_t>(Days), static_cast<int32_t>(Hours));
}

// "02:05": hours and minutes of a duration below a day.
uint32_t AppendClock(int64_t Hours, int64_t Minutes) {
  return AppendPrinted("%02d:%02d", static_cast<int32_t>(Hours), static_cast<int32_t>(Minutes));
}

// "1d 2h" from hours.
uint32_t AppendDaysHours(int32_t Hours) {
  AppendDecimal(Hours / 24);
  Append("d ");
  AppendDecimal(Hours % 24);
  return Append("h");
}

uint32_t AppendDate(uint32_t Seconds, uint32_t Flags) {
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  Zvm_DateTime_Split(Seconds, &Year, &Month, &Day, nullptr, nullptr, nullptr, nullptr);
  bool Editing = (Flags & VALUE_FORMAT_EDITING) != 0;
  // While the year (stage 0) or the month (stage 1) is entered, the fields
  // after it are not known yet.
  if (Editing && (MenuEdit_Field == 0 || MenuEdit_Field == 1)) {
    Append("??.");
  } else {
    AppendTwoDigits(Day);
    Append(".");
  }
  if (Editing && MenuEdit_Field == 0) {
    Append("??.");
  } else {
    AppendTwoDigits(Month);
    Append(".");
  }
  return Text_AppendNumber(Year, 10, 4, 0, 1);
}

// The mask as far as its variable is wide: a signed byte read as -128 is the
// mask 0x80, not bits 8 to 31 as well.
uint32_t MaskOfValue(ValueId Id, int32_t Value) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  uint32_t Mask = static_cast<uint32_t>(Value);
  if (Descriptor == nullptr) return Mask;
  switch (Descriptor->Type) {
    case VALUE_TYPE_S8:
    case VALUE_TYPE_U8:
      return Mask & 0xFFu;
    case VALUE_TYPE_S16:
    case VALUE_TYPE_U16:
      return Mask & 0xFFFFu;
    default:
      return Mask;
  }
}

// The name of a block object: the type text of its class (low byte), "???"
// for a class without one, then " " and its number (second byte) unless 0.
uint32_t AppendObjectName(uint32_t Word, uint32_t (*TypeText)(int32_t)) {
  if (TypeText(static_cast<int32_t>(Word & 0xFF)) == 0) Append("???");
  int32_t Number = static_cast<int32_t>((Word >> 8) & 0xFF);
  if (Number != 0) {
    Append(" ");
    AppendDecimal(Number);
  }
  return Length();
}

// The member's text of a short list of records; 0 and nothing outside it.
template <size_t Count>
uint32_t AppendListed(const SprachText* const (&Texts)[Count], int32_t Member) {
  if (Member < 0 || Member >= static_cast<int32_t>(Count)) return 0;
  Text_AppendText(Texts[Member]);
  return 1;
}

// The classes of the heat-quantity measurements (0: no object).
const SprachText* const MeasurementClasses[] = {&Txt_Frei, &Txt_WmzWaermemenge, &Txt_WmzImpulszaehler};
// The room value a circuit's room influence follows: 1 the lowest, 2 the
// mean, 3 the highest.
const SprachText* const RoomValues[] = {nullptr, &Txt_RaumwertNiedrigster, &Txt_RaumwertMittel,
                                        &Txt_RaumwertHoechster};

uint32_t NoClassText(int32_t) { return 0; }

uint32_t MeasurementClassText(int32_t Class) { return AppendListed(MeasurementClasses, Class); }

uint32_t NamedObject(int32_t Value, uint32_t (*TypeText)(int32_t)) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value == 0) return Append("-");
  return AppendObjectName(static_cast<uint32_t>(Value), TypeText);
}

// What an actuator does: a level in percent (0 and above), or a state coded
// below 0: -1 off and -2 on for a switching relay, -3 .. -6 the manual modes
// off, minimum, maximum and on.
constexpr int32_t StateOff = -1;
constexpr int32_t StateOn = -2;
constexpr int32_t ManualOff = -3;
constexpr int32_t ManualOn = -6;
constexpr int32_t ManualModeOfState[] = {0, 1, 3, 4};  // -3 .. -6 in the manual-mode list

uint32_t AppendActuatorState(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value >= 0) return Format_Prozent(Id, Value, Flags);
  if (Value == StateOff) return Text_AppendText(&Txt_Aus);
  if (Value == StateOn) return Text_AppendText(&Txt_Ein);
  if (Value <= ManualOff && Value >= ManualOn) Wertebereich_TextRelaisHandbetrieb(ManualModeOfState[ManualOff - Value]);
  return Length();
}

uint32_t AppendFunction(int32_t Value, uint32_t (*Text)(int32_t)) {
  if (Text(Value & 0xFF) == 0) Text_AppendNumber(Value, 16, 8, 0, 0);
  if (Value > 0xFF) {
    Append(" ");
    AppendDecimal(Value >> 8);
  }
  return Length();
}

// The value Below ids under Id, printed with its own format callback.
uint32_t AppendValueBelow(ValueId Id, ValueId Below, uint32_t Flags) {
  if (Id <= Below) return Length();
  auto Other = static_cast<ValueId>(Id - Below);
  return Value_FormatById(Other, Value_GetById(Other), Flags | VALUE_FORMAT_APPEND);
}

}  // namespace

uint32_t Format_AppendNumber(int32_t Value, int32_t Divisor, int32_t Decimals, const char* Suffix, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  uint32_t Result = Length();
  if (Flags & VALUE_FORMAT_NUMBER) {
    Result = Text_AppendNumber(Divisor > 1 ? Value / Divisor : Value, 10, NumberWidth, Decimals, 0);
  }
  if (Flags & VALUE_FORMAT_UNIT) Result = Append(Suffix);
  return Result;
}

uint32_t Format_AppendByUnit(ValueId Id, int32_t Value, uint32_t Flags, uint8_t Bit, int32_t Floor,
                             ValueFormatCallback Metric, ValueFormatCallback Imperial) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value < Floor) return Append("-");
  return (UnitBit(Bit) ? Imperial : Metric)(Id, Value, Flags);
}

uint32_t Format_AppendMemberText(const TextList* List, int32_t Member) {
  const SprachText* Text = Text_ListEntry(List, Member);
  if (Text == nullptr) return 0;
  Text_AppendText(Text);
  return 1;
}

uint32_t Format_AppendSensorName(int32_t Number) {
  if (Number >= 1 && Number <= 15) return AppendNamed("S", Number);
  if (Number == 16) return Append("IMP");
  // The other pulse inputs have no name of their own; they are inputs 17..19.
  if (Number >= 17 && Number <= 19) return AppendNamed("S", Number);
  if (Number == 20) return Append("LX58");
  if (Number >= 21 && Number <= 22) return AppendNamed("Ga", Number - 20);
  if (Number >= 23 && Number <= 24) return AppendNamed("Gd", Number - 22);
  if (Number >= 25 && Number <= 26) return AppendNamed("FR", Number - 24);
  if (Number >= 27 && Number <= 56) return AppendModuleInput(ModuleSensorPrefix, Number - 27, 6);
  if (Number >= 57 && Number <= 63) return AppendTextNumbered(Txt_HeizkreisKurz, Number - 56);
  if (Number >= 64 && Number <= 70) return AppendNamed("FV", Number - 63);
  if (Number >= 71 && Number <= 77) return AppendNamed("RC", Number - 70);
  if (Number == SensorCount) return Append("ZA");
  return Length();
}

uint32_t Format_AppendRelayName(int32_t Number) {
  if (Number >= 1 && Number <= 15) return AppendNamed("R", Number);
  if (Number >= 16 && Number <= 40) return AppendModuleInput(ModuleRelayPrefix, Number - 16, 5);
  if (Number >= 41 && Number <= 42) return AppendTextNumbered(Txt_AnforderungKurz, Number - 40);
  if (Number >= 43 && Number <= 44) return AppendTextNumbered(Txt_Pumpe, Number - 42);
  if (Number >= 45 && Number <= RelayCount) return AppendTextNumbered(Txt_Ventil, Number - 44);
  return Length();
}

uint32_t Format_SensorNr(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value == 0) return Append("-");
  return Format_AppendSensorName(Value);
}

uint32_t Format_RelaisNr(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value == 0) return Append("-");
  // The edition with its own hooks names relay 11 by what it drives there.
  if (Value == RmsRelay && Edition_HasFlag(EDITION_FLAG_VARNO) != 0) return Append("RMS");
  return Format_AppendRelayName(Value);
}

uint32_t Format_AusgangNr(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value == 0) return Append("-");
  if (Value >= 1 && Value <= OutputCount) return AppendOutputLetter(Value);
  return Length();
}

uint32_t Format_AusgangsReferenz(ValueId Id, int32_t Value, uint32_t Flags) {
  int32_t Number = Value & 0xFF;
  if (Value == 0) return Append("-");
  switch ((Value >> 8) & 0xFF) {
    case 0:
    case 1:
      return Format_AppendRelayName(Number);
    case 2:
      return Number >= 1 && Number <= OutputCount ? AppendOutputLetter(Number) : Length();
    default:
      return Length();
  }
}

uint32_t Format_AktorZuordnung(ValueId Id, int32_t Value, uint32_t Flags) {
  const ObjectDataRecord* Record = Aktor_GetDataRecord(Value);
  if (Record == nullptr || Record->Part(0) == nullptr) return Append("-");
  // The actuator record: function id (u16), relay (i8), signal output (i8).
  auto Relay = static_cast<int8_t>(Record->Part(0)[2]);
  auto Output = static_cast<int8_t>(Record->Part(0)[3]);
  bool HasRelay = Relay >= 1 && Relay <= RelayCount;
  bool HasOutput = Output >= 1 && Output <= OutputCount;
  if (!HasRelay && !HasOutput) return Append("-");
  if (HasRelay) Format_AppendRelayName(Relay);
  if (HasRelay && HasOutput) Append(";");
  return HasOutput ? AppendOutputLetter(Output) : Length();
}

uint32_t Format_Tage(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == -1) return Text_AppendText(&Txt_Keine);
  return Format_TageZahl(Id, Value, Flags);
}

uint32_t Format_Energie(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Id < 3) return Length();
  auto Low = static_cast<uint32_t>(Value_GetById(static_cast<ValueId>(Id - 2)));
  auto High = static_cast<uint32_t>(Value_GetById(static_cast<ValueId>(Id - 1)));
  double Energy = static_cast<double>(High) * 1e9 + static_cast<double>(Low);
  const char* Suffix;
  if (UnitBit(UNIT_BIT_ENERGY)) {
    Energy /= WhPerBtu;
    Suffix = Energy >= 1e12 ? " MMMBTU" : Energy >= 1e9 ? " MMBTU" : " MBTU";
  } else {
    Suffix = Energy >= 1e12 ? " GWh" : Energy >= 1e9 ? " MWh" : " kWh";
  }
  double Divisor = Energy >= 1e12 ? 1e7 : Energy >= 1e9 ? 1e4 : 10.0;
  uint32_t Result = Length();
  if (Flags & VALUE_FORMAT_NUMBER) Result = AppendGroupedHundredths(static_cast<int64_t>(Energy / Divisor));
  if (Flags & VALUE_FORMAT_UNIT) Result = Append(Suffix);
  return Result;
}

uint32_t Format_Volumen(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Id < 2) return Length();
  auto Litres = static_cast<uint32_t>(Value_GetById(static_cast<ValueId>(Id - 1)));
  double Gallons = Litres / LitresPerGallon;
  bool CubicMetres = UnitBit(UNIT_BIT_FLOW) ? Gallons >= 1e6 : Litres > 999999;
  int32_t Number = CubicMetres             ? static_cast<int32_t>(Litres / 1000)
                   : UnitBit(UNIT_BIT_FLOW) ? static_cast<int32_t>(Gallons)
                                            : static_cast<int32_t>(Litres);
  const char* Suffix = CubicMetres ? " m³" : UnitBit(UNIT_BIT_FLOW) ? " gal" : " l";
  uint32_t Result = Length();
  if (Flags & VALUE_FORMAT_NUMBER) Result = AppendGroupedWhole(Number);
  if (Flags & VALUE_FORMAT_UNIT) Result = Append(Suffix);
  return Result;
}

uint32_t Format_Zaehler(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Flags & VALUE_FORMAT_NUMBER) return Text_AppendNumber(Value, 10, 9, 0, 1);
  return Length();
}

uint32_t Format_ZaehlerKwh(ValueId Id, int32_t Value, uint32_t Flags) {
  uint32_t Result = Format_Zaehler(Id, Value, Flags);
  if (Value != VALUE_NO_VALUE && (Flags & VALUE_FORMAT_UNIT)) Result = Append(" kWh");
  return Result;
}

uint32_t Format_Uhrzeit(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value < 0) return Append("-");
  return AppendHoursMinutes(Value);
}

uint32_t Format_UhrzeitSekunden(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value < 0) return Append("-");
  AppendHoursMinutes(Value / 60);
  Append(":");
  return AppendTwoDigits(Value % 60);
}

uint32_t Format_HeizungWfPhaseTimer(ValueId Id, int32_t Value, uint32_t Flags) {
  constexpr int32_t PhaseUeberwachung = 20, PhaseDesinfektion = 21;
  const int32_t Phase = Value_GetById(static_cast<ValueId>(Id - 1));
  if (Phase == PhaseUeberwachung || Phase == PhaseDesinfektion) return Format_Uhrzeit(Id, Value, Flags);
  return Format_UhrzeitSekunden(Id, Value, Flags);
}

uint32_t Format_MinutenDesTages(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value < 0) return Append("-");
  return AppendHoursMinutes(static_cast<int32_t>((static_cast<int64_t>(Value) + 59) / 60));
}

uint32_t Format_Dauer(ValueId Id, int32_t Value, uint32_t Flags) {
  int64_t Seconds = Value;
  if (Seconds > 86399) {
    int64_t Days = (Seconds + 3599) / 86400;
    return AppendDaysCommaHours(Days, (Seconds + 3599) / 3600 - Days * 24);
  }
  if (Seconds < 1) return Append("-");
  return AppendClock((Seconds + 59) / 3600, (Seconds + 59) / 60 % 60);
}

uint32_t Format_DauerTage(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value < 0) return Append("-");
  if (Value < 86400) return AppendClock(Value / 3600 % 24, Value / 60 % 60);
  return AppendDaysCommaHours(Value / 86400, Value / 3600 % 24);
}

uint32_t Format_TageStunden(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value < 0) return Append("-");
  return AppendDaysHours(Value);
}

uint32_t Format_DauerLang(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value <= 0) return Append("-");
  if (Value < 3600) {
    Wertebereich_TextDauerStdMin(Id, Value, Flags);
    return Length();
  }
  return AppendDaysHours(Value / 3600);
}

uint32_t Format_Datum(ValueId Id, int32_t Value, uint32_t Flags) {
  return AppendDate(static_cast<uint32_t>(Value), Flags);
}

uint32_t Format_SystemdatumUndZeit(ValueId Id, int32_t Value, uint32_t Flags) {
  AppendDate(static_cast<uint32_t>(Value_GetById(Id_Systemdatum)), 0);
  Append(" ");
  return Format_Uhrzeit(Id_Systemzeit, Value_GetById(Id_Systemzeit), Flags);
}

uint32_t Format_Schema(ValueId Id, int32_t Value, uint32_t Flags) {
  int32_t Collectors = Value / 10000 % 100;
  if (Collectors < 1) return AppendDecimal(Value);
  AppendDecimal(Collectors);
  Append("-");
  AppendDecimal(Value / 100 % 100);
  Append("-");
  return AppendDecimal(Value % 100);
}

uint32_t Format_Vierstellig(ValueId Id, int32_t Value, uint32_t Flags) { return Text_AppendNumber(Value, 10, 4, 0, 1); }

uint32_t Format_Text(ValueId Id, int32_t Value, uint32_t Flags) {
  const ValueDescriptor* Descriptor = Value_FindDescriptor(Id);
  if (Descriptor == nullptr || !ValueType_IsByteBlock(Descriptor->Type) || Descriptor->Target.Variable() == nullptr) {
    return Length();
  }
  // The block need not hold a zero byte: it is read no further than its
  // length. More bytes than the line can show are not needed.
  char Text[4 * TEXT_LINE_SIZE];
  uint32_t Count = ValueType_ByteBlockLength(Descriptor->Type);
  if (Count > sizeof Text - 1) Count = sizeof Text - 1;
  std::memcpy(Text, Descriptor->Target.Variable(), Count);
  Text[Count] = 0;
  return Append(Text);
}

uint32_t Format_TextOderStrich(ValueId Id, int32_t Value, uint32_t Flags) {
  uint32_t Before = Length();
  uint32_t After = Format_Text(Id, Value, Flags);
  return After != Before ? After : Append("-");
}

uint32_t Format_Bitmaske(ValueId Id, int32_t Value, uint32_t Flags) {
  uint32_t Mask = MaskOfValue(Id, Value);
  if (Flags & VALUE_FORMAT_EDITING) {
    if (Mask == 0) return Append("???");
    int32_t Lowest = std::countr_zero(Mask);
    AppendDecimal(Lowest + 1);
    return (Mask >> Lowest) > 1 ? Append("+") : Length();
  }
  if (Mask == 0) return Append("-");
  bool First = true;
  for (int32_t Bit = 0; Bit < 32;) {
    if (((Mask >> Bit) & 1) == 0) {
      ++Bit;
      continue;
    }
    int32_t End = Bit;
    while (End + 1 < 32 && ((Mask >> (End + 1)) & 1)) ++End;
    if (!First) Append(",");
    First = false;
    if (End - Bit >= 2) {
      AppendDecimal(Bit + 1);
      Append("-");
      AppendDecimal(End + 1);
    } else {
      // A pair is two numbers, not a run.
      for (int32_t Each = Bit; Each <= End; ++Each) {
        if (Each > Bit) Append(",");
        AppendDecimal(Each + 1);
      }
    }
    Bit = End + 1;
  }
  return Length();
}

uint32_t Value_FormatFunktionSensor(ValueId Id, int32_t Value, uint32_t Flags) {
  return AppendFunction(Value, Wertebereich_TextSensorFunktion);
}

uint32_t Value_FormatFunktionRelais(ValueId Id, int32_t Value, uint32_t Flags) {
  return AppendFunction(Value, Wertebereich_TextRelaisFunktion);
}

uint32_t Format_AnforderungQuelleName(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == 0) return Append("-");
  auto Word = static_cast<uint32_t>(Value);
  switch (Word >> 16) {
    case GroupHeatingFunctions:
      return AppendObjectName(Word, Wertebereich_TextHeizungWfTyp);
    case GroupHeatingCircuits:
      return AppendObjectName(Word, Wertebereich_TextHeizkreisTyp);
    default:
      // An unknown group names no class; the number still tells sources apart.
      return AppendObjectName(Word, NoClassText);
  }
}

uint32_t Format_ZwillingspumpeGesperrt(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value < 1 || Value > 3) {
    Wertebereich_TextZwillingspumpeGesperrt(Id, Value, Flags);
    return Length();
  }
  if (Value == 1 || Value == 3) AppendValueBelow(Id, TwinReferenceBelow, Flags);
  if (Value == 3) Append(",");
  if (Value == 2 || Value == 3) AppendValueBelow(Id, TwinRelayBelow, Flags);
  return Length();
}

uint32_t Format_SchaltuhrNr(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  // Outside the pool's numbers the owner holds no timer (a failed allocation
  // leaves -1).
  if (Value < 1 || Value > WeeklyTimerCount) return Append("-");
  return AppendDecimal(Value);
}

uint32_t Format_RelaisZustandOderWert(ValueId Id, int32_t Value, uint32_t Flags) {
  return AppendActuatorState(Id, Value, Flags);
}

uint32_t Format_RelaisStatusOderWert(ValueId Id, int32_t Value, uint32_t Flags) {
  return AppendActuatorState(Id, Value, Flags);
}

uint32_t Format_RelaisWert(ValueId Id, int32_t Value, uint32_t Flags) {
  return AppendActuatorState(Id, Value, Flags);
}

uint32_t Format_SolarWfName(ValueId Id, int32_t Value, uint32_t Flags) {
  return NamedObject(Value, Wertebereich_TextSolarWfTyp);
}

uint32_t Format_AnlageWfName(ValueId Id, int32_t Value, uint32_t Flags) {
  return NamedObject(Value, Wertebereich_TextAnlageWfTyp);
}

uint32_t Format_HeizungWfName(ValueId Id, int32_t Value, uint32_t Flags) {
  return NamedObject(Value, Wertebereich_TextHeizungWfTyp);
}

uint32_t Format_HeizkreisName(ValueId Id, int32_t Value, uint32_t Flags) {
  return NamedObject(Value, Wertebereich_TextHeizkreisTyp);
}

uint32_t Format_HeizungRelaisName(ValueId Id, int32_t Value, uint32_t Flags) {
  return NamedObject(Value, Wertebereich_TextHeizungRelaisTyp);
}

uint32_t Format_WmzName(ValueId Id, int32_t Value, uint32_t Flags) { return NamedObject(Value, MeasurementClassText); }

uint32_t Format_HeizkreisRaumeinflussAbweichung(ValueId Id, int32_t Value, uint32_t Flags) {
  if (Value == VALUE_NO_VALUE) return Append(VALUE_FORMAT_NO_VALUE_TEXT);
  if (Value >= 1) AppendListed(RoomValues, Value);
  return Length();
}

// The weekly-timer editor's values: a time of day in minutes (negative: not
// set), a window of two times, a mask of days.
namespace {

constexpr int32_t DaysPerWeek = 7;
constexpr int32_t FirstDayText = 3;  // day-group text of Monday

uint32_t AppendTimerTime(int32_t Minutes) {
  if (Minutes < 0) return Append("--:--");
  return Text_AppendTimeOfDay(Minutes, 1);
}

}  // namespace

uint32_t Format_WsuUhrzeit(ValueId Id, int32_t Value, uint32_t Flags) { return AppendTimerTime(Value); }

uint32_t Format_WsuZeitfenster(ValueId Id, int32_t Value, uint32_t Flags) {
  auto Window = static_cast<uint32_t>(Value);
  bool Set = Window != 0;
  AppendTimerTime(Set ? static_cast<int32_t>(Window & 0xFFFF) : -1);
  Append("-");
  return AppendTimerTime(Set ? static_cast<int32_t>(Window >> 16) : -1);
}

uint32_t Format_WsuTageauswahlMaske(ValueId Id, int32_t Value, uint32_t Flags) {
  auto Mask = static_cast<uint32_t>(Value) & 0x7F;
  if (Mask == 0) return Append("-");
  bool First = true;
  for (int32_t Day = 0; Day < DaysPerWeek;) {
    if (!(Mask & (1u << Day))) {
      ++Day;
      continue;
    }
    int32_t Last = Day;
    while (Last + 1 < DaysPerWeek && (Mask & (1u << (Last + 1)))) ++Last;
    if (!First) Append(",");
    First = false;
    Wertebereich_TextTagesgruppe(FirstDayText + Day);
    if (Last > Day) {
      Append(Last - Day >= 2 ? "-" : ",");
      Wertebereich_TextTagesgruppe(FirstDayText + Last);
    }
    Day = Last + 1;
  }
  return Length();
}
