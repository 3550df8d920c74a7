// The value formats: number formatters with their suffixes, the special
// formatters, short names, enumerated types and version values, printed into
// the shared text line directly and through the value table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/formats_gen.h"
#include "values/object_maps.h"
#include "app/production_test.h"
#include "values/quantity_keys.h"
#include "values/value_fixture.h"
#include "values/value_formats.h"
#include "values/version.h"
#include "ranges/range_contract.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "util/datetime.h"

namespace valuetest {
namespace {

// Both output flags together, the default for the two print helpers. With 215 and
// Format_Temperatur_C the pair gives "21.5 °C", the number flag alone "21.5", the unit flag alone
// " °C" with its leading space, and no flag an empty text.
constexpr uint32_t NumberAndUnit = VALUE_FORMAT_NUMBER | VALUE_FORMAT_UNIT;

// Literal ids of the value table, beside those the fixture lists. They hold only while the table
// keeps its numbering: a shifted id would make a test write or print a different value, so they
// have to move with the table. Values named by text go through IdOf instead and don't depend on
// the numbers.
enum : ValueId {
  StatusMenuVerknuepfung = 50,
  NetzwerkMacAdresse = 57,
  Betriebssekunden = 83,
  SolarVorlaufSensorWert = 3710,
  SolarSystemId = 3948,
  Aktor5 = 3211,
  Aktor5RelaisNr = 3213,
  Aktor5AusgangNr = 3214,
  Wmz1WertWh = 18267,
  Wmz1WertGWh = 18268,
  Wmz1WertAnzeige = 18269,
  Wmz1VolumenL = 18302,
  Wmz1VolumenAnzeige = 18303,
  Softwareartikelnummer = 19944,
  Buildversion = 19945,
  ShortChangesetId = 19946,
  VadoArtikelnummer = 19948,
  BiosCustomizationId = 19951,
};

// Copies the shared line up to its terminating zero into a string of its own, so a result stays
// valid when the next print overwrites the line.
std::u16string Line() {
  std::u16string Text;
  // The index is tested before the element is read, so a line without a terminator ends at the
  // buffer's size instead of being read beyond it.
  for (int32_t Index = 0; Index < TEXT_LINE_SIZE && TextLine[Index] != 0; ++Index) Text += char16_t(TextLine[Index]);
  return Text;
}

// Looks a value up by its table name. An unknown name records a failure with that name, but the
// test carries on with id 0, so further failures in the same row may just follow from the first.
ValueId IdOf(const std::string& Name) {
  ValueId Id = Value_FindIdByName(Name.c_str());
  EXPECT_NE(Id, 0) << Name;
  return Id;
}

// A callback, a value, the flags, and the text the callback appends.
struct Printed {
  // Called directly with an id of 0, so a row tests the callback alone and not which value it is
  // bound to.
  ValueFormatCallback Format;
  int32_t Value;
  uint32_t Flags;
  std::u16string Text;
};

// The same without flags, in a language.
struct InLanguage {
  // Has as many fields as Printed, and the third differs only in being signed. A bare braced list
  // could therefore match both ExpectAll overloads, which is why the callers spell out the
  // vector's type.
  ValueFormatCallback Format;
  int32_t Value;
  int32_t Language;
  std::u16string Text;
};

// Offers two routes to a text. Print calls a callback directly and shows what it writes; PrintById
// goes through the value's descriptor and so also shows which callback the table binds. Both end
// in the one shared text line, which Line reads back, and both depend on the current language and
// on the unit bits.
class FormatTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    // Set after the base set-up has reset the shared state, so a test starts in German whatever
    // language the one before it ended in.
    Menu_SetLanguage(LANGUAGE_DE);
  }
  // The text a callback appends to an empty line.
  std::u16string Print(ValueFormatCallback Format, int32_t Value, uint32_t Flags = NumberAndUnit, ValueId Id = 0) {
    // Callbacks append at the terminator, so a zero in the first place is enough to empty the
    // line. Without it the text of the previous print would stand in front of the new one.
    TextLine[0] = 0;
    Format(Id, Value, Flags);
    return Line();
  }
  // Leaves the language alone, so the rows are printed in whatever language the test has set.
  void ExpectAll(const std::vector<Printed>& Cases) {
    for (const Printed& C : Cases) EXPECT_EQ(Print(C.Format, C.Value, C.Flags), C.Text) << C.Value;
  }
  // Sets the language row by row and passes no flags. The last row's language stays in force
  // afterwards, so a test that goes on printing words should set the language it needs again.
  void ExpectAll(const std::vector<InLanguage>& Cases) {
    for (const InLanguage& C : Cases) {
      Menu_SetLanguage(C.Language);
      EXPECT_EQ(Print(C.Format, C.Value, 0), C.Text) << C.Value;
    }
  }
  // The text of a value through its descriptor.
  std::u16string PrintById(ValueId Id, int32_t Value, uint32_t Flags = NumberAndUnit) {
    // Needs no emptied line: without VALUE_FORMAT_APPEND, Value_FormatById starts the line afresh,
    // and the tests call this several times in a row and expect just the new text. Value is what
    // gets printed; it isn't stored, though some callbacks ignore it and read other stored values.
    Value_FormatById(Id, Value, Flags);
    return Line();
  }
};

// The stored number carries a fixed scale that the callback turns into a decimal point: 150
// hundredths are "1.50 bar", 2500 thousandths "2.500 V". Formats showing fewer places cut rather
// than round, so 157 gives "1.5 bar", 99 gives "9 °R", and 7199 s gives "1 h" although one second
// is missing to the second hour.
TEST_F(FormatTest, NumberFormattersPrintTheNumberAndTheSuffixTheFlagsAskFor) {
  // Rows to keep when the number printing changes: -5 tenths must keep its sign although the whole
  // part is 0, 5 at seven places needs its zeros filled in, and INT32_MIN has no positive
  // counterpart in 32 bits, so negating it before printing would overflow. The no-value mark
  // replaces number and unit together.
  ExpectAll(std::vector<Printed>{
      {Format_Temperatur_C, 215, NumberAndUnit, u"21.5 °C"},
      {Format_TemperaturGanz_C, 215, NumberAndUnit, u"21 °C"},
      {Format_TemperaturGanz_C, -215, NumberAndUnit, u"-21 °C"},  // truncated
      {Format_Temperatur_F, -5, NumberAndUnit, u"-0.5 °F"},
      {Format_Temperatur_C, 215, VALUE_FORMAT_NUMBER, u"21.5"},
      {Format_Temperatur_C, 215, VALUE_FORMAT_UNIT, u" °C"},
      {Format_Temperatur_C, 215, 0, u""},
      {Format_Differenz_K, 50, NumberAndUnit, u"5.0 K"},
      {Format_DifferenzGanz_R, 99, NumberAndUnit, u"9 °R"},
      {Format_Bar, 150, NumberAndUnit, u"1.50 bar"},
      {Format_Bar_1, 10, NumberAndUnit, u"1.0 bar"},
      {Format_BarZehntel, 157, NumberAndUnit, u"1.5 bar"},
      {Format_Psi, 218, NumberAndUnit, u"21.8 psi"},
      {Format_PsiGanz, 218, NumberAndUnit, u"21 psi"},
      {Format_LproH, 1200, NumberAndUnit, u"1200 l/h"},
      {Format_GalproMin, 53, NumberAndUnit, u"5.3 gal/min"},
      {Format_WproQm, 800, NumberAndUnit, u"800 W/m²"},
      {Format_Prozent, 30, NumberAndUnit, u"30%"},
      {Format_Faktor, 3, NumberAndUnit, u"3x"},
      {Format_Volt, 2500, NumberAndUnit, u"2.500 V"},
      {Format_Stunden_1, 15, NumberAndUnit, u"1.5 h"},
      {Format_SekundenAlsStunden, 7199, NumberAndUnit, u"1 h"},
      {Format_SekundenAlsTage, 172800, NumberAndUnit, u"2 d"},
      {Format_Zahl, -42, NumberAndUnit, u"-42"},
      {Format_Zahl_7, 5, NumberAndUnit, u"0.0000005"},
      {Format_Zahl, INT32_MIN, NumberAndUnit, u"-2147483648"},
      {Format_Temperatur_C, VALUE_NO_VALUE, NumberAndUnit, u"---"},
      {Format_Zahl, VALUE_NO_VALUE, VALUE_FORMAT_NUMBER, u"---"},
  });
}

// These formats don't convert. The unit bit merely chooses the suffix, and the caller has to pass
// a number already in that unit: 705 is taken as 70.5 °F as it stands.
TEST_F(FormatTest, ReadingsOfComputedValuesPickTheirUnitAndPrintTheNoValueMarker) {
  EXPECT_EQ(PrintById(SolarVorlaufSensorWert, 215), u"21.5 °C");
  SetUnitBit(UNIT_BIT_TEMPERATURE, true);
  EXPECT_EQ(PrintById(SolarVorlaufSensorWert, 705), u"70.5 °F");
  EXPECT_EQ(PrintById(SolarVorlaufSensorWert, VALUE_NO_VALUE), u"---");
  // The whole-degree form cuts the tenth, 705 to "70". The reading -8001, which an alias write
  // also passes on unconverted, prints as a single dash without a unit, unlike the three dashes of
  // the no-value mark.
  EXPECT_EQ(Print(Format_TemperaturGanzEinheit, 705), u"70 °F");
  EXPECT_EQ(Print(Format_TemperaturGanzEinheit, -8001), u"-");
  SetUnitBit(UNIT_BIT_PRESSURE, true);
  EXPECT_EQ(Print(Format_DruckEinheit, 218), u"21.8 psi");
  SetUnitBit(UNIT_BIT_FLOW, true);
  EXPECT_EQ(Print(Format_VolumenstromEinheit, 30), u"30 gal/h");
  // A unit alias prints through the copy its selector picks.
  SetUnitBit(UNIT_BIT_TEMPERATURE, false);
  // 215 is printed with the °C copy's format because the temperature bit was cleared just before;
  // with the bit still set the °F copy's format would be used.
  EXPECT_EQ(PrintById(SensorS1Wert, 215), u"21.5 °C");
  // Operating seconds are shown in whole hours.
  EXPECT_EQ(PrintById(Betriebssekunden, 36000), u"10 h");
}

TEST_F(FormatTest, EnergyIsShownInKilowattMegawattOrGigawattHoursOrInBtu) {
  struct Case {
    uint32_t High;  // 10^9 Wh
    uint32_t Low;   // Wh
    bool Btu;
    std::u16string Text;
  } Cases[] = {
      {0, 123456, false, u"123.45 kWh"},
      {2, 0, false, u"2 000.00 MWh"},
      {0, 999999999, false, u"999 999.99 kWh"},
      {1000, 0, false, u"1 000.00 GWh"},
      // More than 32 bits of hundredths.
      {4000000000u, 0, false, u"4 000 000 000.00 GWh"},
      {0, 586143, true, u"2 000.00 MBTU"},
      {1, 0, true, u"3 412.14 MMBTU"},
      {4000, 0, true, u"13 648.56 MMMBTU"},
  };
  for (const Case& C : Cases) {
    // The display value holds no total of its own. Its format reads the two counters, so both have
    // to be stored before the print, and the 0 passed as the value has no influence. The cast
    // hands the unsigned count over by its bits, so 4000000000 travels as a negative number and
    // must be read back as unsigned.
    Value_SetRawById(Wmz1WertGWh, static_cast<int32_t>(C.High));
    Value_SetRawById(Wmz1WertWh, static_cast<int32_t>(C.Low));
    SetUnitBit(UNIT_BIT_ENERGY, C.Btu);
    EXPECT_EQ(PrintById(Wmz1WertAnzeige, 0), C.Text) << C.High << " " << C.Low;
  }
  // Relies on the state the last row left behind, 4000 in High and the BTU bit set. The unit alone
  // still depends on the size of the total, so a different last row would change the expected
  // suffix.
  EXPECT_EQ(PrintById(Wmz1WertAnzeige, 0, VALUE_FORMAT_UNIT), u" MMMBTU");
}

// Litres change to cubic metres at 1 000 000, with the rest cut off. Gallons are litres divided by
// 3.785411784: 3785 l is 999.89 and prints "999 gal". A gallon total that has grown too large is
// shown in cubic metres as well, as 3785411784 l, a billion gallons, shows.
TEST_F(FormatTest, VolumesAreShownInLitresGallonsOrCubicMetres) {
  struct Case {
    uint32_t Litres;
    bool Gallons;
    std::u16string Text;
  } Cases[] = {
      {999999, false, u"999 999 l"},
      {1000000, false, u"1 000 m³"},
      {3785, true, u"999 gal"},
      {3785411784u, true, u"3 785 411 m³"},
      {4294967295u, false, u"4 294 967 m³"},
  };
  for (const Case& C : Cases) {
    // The largest count, 4294967295 l, becomes -1 through this cast. The expected 4 294 967 m³
    // comes out only if the format treats the stored bits as unsigned.
    Value_SetRawById(Wmz1VolumenL, static_cast<int32_t>(C.Litres));
    SetUnitBit(UNIT_BIT_FLOW, C.Gallons);
    EXPECT_EQ(PrintById(Wmz1VolumenAnzeige, 0), C.Text) << C.Litres;
  }
}

// The inputs differ in unit although the texts look alike. Format_Uhrzeit takes minutes, so 545 is
// 9:05; Format_UhrzeitSekunden takes seconds, so 3725 is 1:02:05; Format_TageStunden takes hours,
// so 26 is 1d 2h. Format_DauerLang takes seconds and shows minutes and seconds for 125, but days
// and hours for 93600.
TEST_F(FormatTest, TimesAndDurations) {
  // Format_Dauer and Format_MinutenDesTages round up, so a running time doesn't show as zero: 1 s
  // is 00:01 and 61 s is 0:02. INT32_MAX seconds are 24855 days and 11647 s, a little over 3 h,
  // shown as 4 h. Adding to that input in 32 bits before dividing would overflow, which is what
  // the row guards.
  ExpectAll(std::vector<Printed>{
      {Format_Uhrzeit, 545, 0, u"9:05"},
      {Format_Uhrzeit, 0, 0, u"0:00"},
      {Format_Uhrzeit, 6000, 0, u"100:00"},  // a long duration keeps all its hours
      {Format_Uhrzeit, -1, 0, u"-"},
      {Format_UhrzeitSekunden, 3725, 0, u"1:02:05"},
      {Format_MinutenDesTages, 61, 0, u"0:02"},
      {Format_Dauer, 90000, 0, u"1 d, 1 h"},
      {Format_Dauer, 60, 0, u"00:01"},
      {Format_Dauer, 1, 0, u"00:01"},
      {Format_Dauer, 3599, 0, u"01:00"},
      {Format_Dauer, 0, 0, u"-"},
      {Format_Dauer, INT32_MAX, 0, u"24855 d, 4 h"},
      {Format_DauerTage, 3660, 0, u"01:01"},
      {Format_DauerTage, 90000, 0, u"1 d, 1 h"},
      {Format_TageStunden, 26, 0, u"1d 2h"},
      {Format_DauerLang, 0, NumberAndUnit, u"-"},
      {Format_DauerLang, 125, NumberAndUnit, u"02:05"},
      {Format_DauerLang, 125, VALUE_FORMAT_UNIT, u""},
      {Format_DauerLang, 93600, NumberAndUnit, u"1d 2h"},
      {Format_Tage, 3, NumberAndUnit, u"3 d"},
      {Format_Tage, -1, NumberAndUnit, u"Keine"},
  });
}

// Editing runs from year to month to day, the reverse of the printed order, so the question marks
// disappear from right to left as MenuEdit_Field goes from 0 to 2.
TEST_F(FormatTest, DatesShowPlaceholdersForTheFieldsNotReachedWhileEdited) {
  auto Date = static_cast<int32_t>(Zvm_DateTime_Compose(2024, 3, 15, 12, 0, 0));
  // Printed without the editing flag, so the full date appears whatever MenuEdit_Field holds.
  EXPECT_EQ(PrintById(Systemdatum, Date), u"15.03.2024");
  MenuEdit_Field = 0;
  EXPECT_EQ(Print(Format_Datum, Date, VALUE_FORMAT_EDITING), u"??.??.2024");
  MenuEdit_Field = 1;
  EXPECT_EQ(Print(Format_Datum, Date, VALUE_FORMAT_EDITING), u"??.03.2024");
  MenuEdit_Field = 2;
  EXPECT_EQ(Print(Format_Datum, Date, VALUE_FORMAT_EDITING), u"15.03.2024");
  // A count of zero is a valid date, the first day the clock can express, and not a missing one.
  EXPECT_EQ(Print(Format_Datum, 0, 0), u"01.01.2001");
  // The combined value is put together from two stored values. The date was composed for 12:00,
  // yet 9:05 is expected: the time must come from Systemzeit, 545 minutes, and not from the
  // seconds within the date.
  Value_SetRawById(Systemdatum, Date);
  Value_SetRawById(Systemzeit, 545);
  EXPECT_EQ(PrintById(SystemdatumUndZeit, 0), u"15.03.2024 9:05");
}

// A number is mapped by ranges. Sensors of module m start after 26 with six to a module, so 33 =
// 26 + 6 + 1 is M2-S1 and 56 is M5-S6. Relays of modules start after 15 with five to a module, so
// 40 = 15 + 20 + 5 is M5-R5. Zero means unassigned and prints a dash; numbers past the last name,
// 79 for sensors and 47 for relays, print nothing.
TEST_F(FormatTest, ShortNamesOfSensorsAndRelays) {
  // Format_AusgangsReferenz takes a packed number: the high byte tells relays (1) from signal
  // outputs (2) and the low byte is the number among them, so 0x103 is R3 and 0x202 is B. The
  // first letters of some groups follow the language, such as HK, CC and HC for the heating
  // circuits.
  ExpectAll(std::vector<InLanguage>{
      {Format_SensorNr, 0, LANGUAGE_DE, u"-"},
      {Format_SensorNr, -1, LANGUAGE_DE, u""},
      {Format_SensorNr, 1, LANGUAGE_DE, u"S1"},
      {Format_SensorNr, 15, LANGUAGE_DE, u"S15"},
      {Format_SensorNr, 16, LANGUAGE_DE, u"IMP"},
      {Format_SensorNr, 17, LANGUAGE_DE, u"S17"},
      {Format_SensorNr, 20, LANGUAGE_DE, u"LX58"},
      {Format_SensorNr, 22, LANGUAGE_DE, u"Ga2"},
      {Format_SensorNr, 23, LANGUAGE_DE, u"Gd1"},
      {Format_SensorNr, 26, LANGUAGE_DE, u"FR2"},
      {Format_SensorNr, 27, LANGUAGE_DE, u"M1-S1"},
      {Format_SensorNr, 33, LANGUAGE_DE, u"M2-S1"},
      {Format_SensorNr, 56, LANGUAGE_DE, u"M5-S6"},
      {Format_SensorNr, 57, LANGUAGE_DE, u"HK1"},
      {Format_SensorNr, 63, LANGUAGE_FR, u"CC7"},
      {Format_SensorNr, 58, LANGUAGE_PL, u"HC2"},
      {Format_SensorNr, 64, LANGUAGE_DE, u"FV1"},
      {Format_SensorNr, 77, LANGUAGE_DE, u"RC7"},
      {Format_SensorNr, 78, LANGUAGE_DE, u"ZA"},
      {Format_SensorNr, 79, LANGUAGE_DE, u""},
      {Format_RelaisNr, 0, LANGUAGE_DE, u"-"},
      {Format_RelaisNr, 1, LANGUAGE_DE, u"R1"},
      {Format_RelaisNr, 16, LANGUAGE_DE, u"M1-R1"},
      {Format_RelaisNr, 40, LANGUAGE_DE, u"M5-R5"},
      {Format_RelaisNr, 41, LANGUAGE_DE, u"Anf.1"},
      {Format_RelaisNr, 42, LANGUAGE_EN, u"Dem.2"},
      {Format_RelaisNr, 43, LANGUAGE_DE, u"Pumpe1"},
      {Format_RelaisNr, 44, LANGUAGE_EN, u"Pump2"},
      {Format_RelaisNr, 46, LANGUAGE_RU, u"Клапан2"},
      {Format_RelaisNr, 47, LANGUAGE_DE, u""},
      {Format_AusgangNr, 0, LANGUAGE_DE, u"-"},
      {Format_AusgangNr, 1, LANGUAGE_DE, u"A"},
      {Format_AusgangNr, 4, LANGUAGE_DE, u"D"},
      {Format_AusgangNr, 5, LANGUAGE_DE, u""},
      {Format_AusgangsReferenz, 0x103, LANGUAGE_DE, u"R3"},
      {Format_AusgangsReferenz, 0x202, LANGUAGE_DE, u"B"},
      {Format_AusgangsReferenz, 0, LANGUAGE_DE, u"-"},
  });
  // The computed number of a relay prints "---" when its object is missing.
  EXPECT_EQ(Print(Format_RelaisNr, VALUE_NO_VALUE, 0), u"---");
}

// The printed value is the number of an actuator record, and the text comes from the relay and
// output numbers stored in that record. Zero in one of them leaves that part and the semicolon
// out; zero in both gives a dash.
TEST_F(FormatTest, AnActuatorShowsItsRelayAndItsSignalOutput) {
  struct Case {
    int8_t Relay;
    int8_t Output;
    int32_t Actuator;
    std::u16string Text;
  } Cases[] = {
      {7, 2, 5, u"R7;B"}, {7, 0, 5, u"R7"}, {0, 2, 5, u"B"}, {0, 0, 5, u"-"},
      {7, 2, 0, u"-"},    {7, 2, 101, u"-"}, {47, 5, 5, u"-"},  // numbers outside the slots
  };
  for (const Case& C : Cases) {
    // Raw writes put the numbers straight into record 5, whichever actuator the row then asks for.
    Value_SetRawById(Aktor5RelaisNr, C.Relay);
    Value_SetRawById(Aktor5AusgangNr, C.Output);
    EXPECT_EQ(Print(Format_AktorZuordnung, C.Actuator, 0), C.Text) << int(C.Relay) << " " << int(C.Output);
  }
  // Ties the literal ids to the record: if record 5 moved in the table, the writes above would hit
  // other values and this check would name the reason.
  EXPECT_EQ(Aktor_GetValueId(5), Aktor5);
}

// Bit n stands for number n + 1. Three or more neighbours are joined to a range while two stay
// separate: 0x17 has bits 0, 1, 2 and 4 and prints "1-3,5", and 0x6E gives "2-4,6,7". While
// edited, the text is shortened to the lowest number with a plus when more are set, so 6 prints
// "2+".
TEST_F(FormatTest, BitMasks) {
  struct Case {
    int32_t Mask;
    uint32_t Flags;
    std::u16string Text;
  } Cases[] = {
      {0, 0, u"-"},
      {1, 0, u"1"},
      {2, 0, u"2"},
      {3, 0, u"1,2"},
      {5, 0, u"1,3"},
      {7, 0, u"1-3"},
      {11, 0, u"1,2,4"},
      {0x17, 0, u"1-3,5"},
      {0x7F, 0, u"1-7"},
      {0x6E, 0, u"2-4,6,7"},
      {static_cast<int32_t>(0x80000001u), 0, u"1,32"},
      {-1, 0, u"1-32"},
      {0, VALUE_FORMAT_EDITING, u"???"},
      {4, VALUE_FORMAT_EDITING, u"3"},
      {6, VALUE_FORMAT_EDITING, u"2+"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Print(Format_Bitmaske, C.Mask, C.Flags), C.Text) << C.Mask;
  // Sixteen single numbers do not fit: the line is cut at its capacity.
  EXPECT_EQ(Print(Format_Bitmaske, 0x55555555), u"1,3,5,7,9,11,13,15,17,19,21,23,");
  // A signed byte read as -128 is the mask of bit 7 only.
  ValueId ByteMask = IdOf("Solar_Wf1_NhUnterdrueckung_SpeicherMaske");
  // As a 32-bit number -128 has bits 7 to 31 set and would print "8-32". The format has to cut the
  // mask to the width of the value, which it can learn only from the id, so this case goes through
  // the descriptor.
  EXPECT_EQ(PrintById(ByteMask, -128), u"8");
}

// A number outside a type's list prints nothing, below as well as above it. The rows pair a last
// member with the number after it, such as 16 and 17 for Format_Language or 31 and 32 for
// Format_FunktionStatus, so a list that grows needs its rows moved. Language names appear in their
// own language whatever the current one is.
TEST_F(FormatTest, EnumeratedTypesPrintTheirMembersInTheCurrentLanguage) {
  ExpectAll(std::vector<InLanguage>{
      {Format_Language, 16, LANGUAGE_DE, u"Magyar"},
      {Format_Language, 16, LANGUAGE_RU, u"Magyar"},
      {Format_Language, 13, LANGUAGE_EN, u"Русский"},
      {Format_Language, 17, LANGUAGE_DE, u""},
      {Format_Language, -1, LANGUAGE_DE, u""},
      // The same value in three languages.
      {Format_HeizkreisBetriebsstatus, 1, LANGUAGE_DE, u"Laufzeit"},
      {Format_HeizkreisBetriebsstatus, 1, LANGUAGE_EN, u"Runtime"},
      {Format_HeizkreisBetriebsstatus, 1, LANGUAGE_FR, u"Durée marche"},
      {Format_JaNein, 0, LANGUAGE_TR, u"Hayır"},
      {Format_JaNein, 1, LANGUAGE_EN, u"Yes"},
      {Format_JaNein, 2, LANGUAGE_EN, u""},
      {Format_AktiviertModus, 0, LANGUAGE_DE, u"Deaktiviert"},
      {Format_Estrichtrocknung_Phase, 7, LANGUAGE_EN, u"Cancelled"},
      {Format_FunktionStatus, 31, LANGUAGE_EN, u"Adjusting"},
      {Format_FunktionStatus, 32, LANGUAGE_EN, u""},
      {Format_ObjektStatus, 5, LANGUAGE_EN, u"Man. on"},
      {Format_FunktionskontrolleStatus, 5, LANGUAGE_EN, u"Deactivated"},
      {Value_FormatTagesgruppe, 2, LANGUAGE_EN, u"Sat-Sun"},
      {Value_FormatTagesgruppe, 9, LANGUAGE_DE, u"So"},
      {Value_FormatTagesgruppe, 10, LANGUAGE_DE, u""},
      {Value_FormatStatusMenuVerknuepfung, 67, LANGUAGE_EN, u"Info"},
      {Value_FormatStatusMenuVerknuepfung, 1, LANGUAGE_EN, u""},
      {Format_EinheitenSelector, 0, LANGUAGE_DE, u"°C / Liter / kWh"},
      {Format_EinheitenSelector, 1, LANGUAGE_FI, u"°F / gal / MBTU"},
      {Format_Produktionstest_Tasten_Test, 6, LANGUAGE_DE, u"ESCAPE"},
      {Format_RelaisHandbetrieb, 2, LANGUAGE_DE, u"Auto"},
      {Format_RelaisHandbetrieb, 4, LANGUAGE_EN, u"On"},
      {Format_HeizkreisHeizsystem, 5, LANGUAGE_DE, u"Raumeinfl."},
      {Format_HeizkreisHeizsystem, 0, LANGUAGE_EN, u"None"},
      {Format_HeizkreisHeizsystem, 0, LANGUAGE_DE, u"kein"},
      {Format_HeizkreisKuehlungModus, 2, LANGUAGE_DE, u"beides"},
      // A circuit's system: 1 cools only, 2 heats and cools (as the control reads it).
      {Format_HeizkreisSystem, 0, LANGUAGE_DE, u"Heizen"},
      {Format_HeizkreisSystem, 1, LANGUAGE_DE, u"Kühlen"},
      {Format_HeizkreisSystem, 2, LANGUAGE_DE, u"Heiz./Kühl."},
      {Format_HeizkreisMischerStatus, 1, LANGUAGE_DE, u"Öffnet"},
      {Format_HeizkreisFernzugriffModus, 1, LANGUAGE_EN, u"Remote"},
      {Format_HeizkreisNachkuehlungModus, 3, LANGUAGE_IT, u"Assoluto"},
  });
  // A sensor's status is an object status.
  Menu_SetLanguage(LANGUAGE_EN);
  // Goes through the descriptor to check that the sensor's value is bound to the object status
  // list. No flags are passed: words are printed without them, unlike numbers.
  ValueId SensorStatus = IdOf("Sensor_Regler_S1_Status");
  EXPECT_EQ(PrintById(SensorStatus, 7, 0), u"OK");
  EXPECT_EQ(PrintById(SensorStatus, 8, 0), u"Error");
  EXPECT_EQ(PrintById(RelaisR1Handbetrieb, 0, 0), u"Off");
  // A text function reports whether the member has a text.
  TextLine[0] = 0;
  // The text function appends and returns whether it found a member, so the line is emptied first
  // and 17, one past the last language, must return 0.
  EXPECT_EQ(Wertebereich_TextLanguage(16), 1u);
  EXPECT_EQ(Wertebereich_TextLanguage(17), 0u);
  // Several members share one text.
  Menu_SetLanguage(LANGUAGE_DE);
  // The text is copied before the second print reuses the line. Functions 14 and 19 are compared
  // with each other first and then with the wording, so a change to one of the two shows up as
  // such.
  std::u16string Fourteen = Print(Value_FormatFunktionRelais, 14, 0);
  EXPECT_EQ(Print(Value_FormatFunktionRelais, 19, 0), Fourteen);
  EXPECT_EQ(Fourteen, u"Parallelrelais");
}

// The low byte is the function and the high byte its instance, which is left out when it is 0:
// 0x0302 is function 2, instance 3, "Kol.-Pumpe 3". A function without a text prints the whole
// number in hexadecimal followed by the instance in decimal, so 0x0128 gives "128 1" and 0xFFFF
// gives "FFFF 255".
TEST_F(FormatTest, FunctionsOfSensorsAndRelaysWithTheirInstance) {
  ExpectAll(std::vector<Printed>{
      {Value_FormatFunktionRelais, 2, 0, u"Kol.-Pumpe"},
      {Value_FormatFunktionRelais, 0x0302, 0, u"Kol.-Pumpe 3"},
      {Value_FormatFunktionRelais, 40, 0, u"28"},         // no function: hexadecimal
      {Value_FormatFunktionRelais, 0x0128, 0, u"128 1"},  // and its instance
      {Value_FormatFunktionRelais, 0xFFFF, 0, u"FFFF 255"},
      {Value_FormatFunktionSensor, 3, 0, u"Kollektor"},
      {Value_FormatFunktionSensor, 0x0203, 0, u"Kollektor 2"},
      {Format_AnforderungQuelleName, 0, 0, u"-"},
      {Format_AnforderungQuelleName, (5 << 16) | (1 << 8) | 2, 0, u"BW-Erwärmung 1"},
      {Format_AnforderungQuelleName, (6 << 16) | (3 << 8) | 1, 0, u"Heizkreis 3"},
      {Format_AnforderungQuelleName, (6 << 16) | 1, 0, u"Heizkreis"},
      {Format_AnforderungQuelleName, (7 << 16) | 1, 0, u"???"},
  });
}

// Valid numbers run from 1 to 50. The rows on both sides of that range give one dash, while the
// no-value mark keeps its three, so "no timer" and "nothing to read" stay distinguishable.
TEST_F(FormatTest, WeeklyTimerNumbers) {
  ExpectAll(std::vector<Printed>{
      {Format_SchaltuhrNr, 1, 0, u"1"},
      {Format_SchaltuhrNr, 50, 0, u"50"},
      {Format_SchaltuhrNr, 0, 0, u"-"},
      {Format_SchaltuhrNr, -1, 0, u"-"},  // a failed allocation holds no timer
      {Format_SchaltuhrNr, 51, 0, u"-"},
      {Format_SchaltuhrNr, VALUE_NO_VALUE, 0, u"---"},
  });
}

// One number carries two meanings: from 0 upward it is a level in percent, below 0 it is a code
// for a state. -1 and -2 are off and on, and Format_RelaisStatusOderWert adds -3 to -6 for the
// manual modes. Codes below these print nothing, down to INT32_MIN.
TEST_F(FormatTest, AnActuatorShowsItsLevelOrItsState) {
  ExpectAll(std::vector<InLanguage>{
      {Format_RelaisZustandOderWert, -1, LANGUAGE_DE, u"Aus"},
      {Format_RelaisZustandOderWert, -2, LANGUAGE_EN, u"On"},
      {Format_RelaisZustandOderWert, VALUE_NO_VALUE, LANGUAGE_DE, u"---"},
      // The manual modes, each by its own text.
      {Format_RelaisStatusOderWert, -3, LANGUAGE_EN, u"Off"},
      {Format_RelaisStatusOderWert, -4, LANGUAGE_DE, u"Min."},
      {Format_RelaisStatusOderWert, -5, LANGUAGE_DE, u"Max."},
      {Format_RelaisStatusOderWert, -6, LANGUAGE_FR, u"Marche"},
      {Format_RelaisStatusOderWert, -7, LANGUAGE_DE, u""},
      {Format_RelaisStatusOderWert, INT32_MIN, LANGUAGE_DE, u""},
      {Format_RelaisWert, VALUE_NO_VALUE, LANGUAGE_DE, u"---"},
  });
  // The level follows the flags like every percentage.
  Menu_SetLanguage(LANGUAGE_DE);
  // Here the flags matter, since levels are numbers: 70 with the number flag alone loses its
  // percent sign.
  ExpectAll(std::vector<Printed>{
      {Format_RelaisZustandOderWert, 0, NumberAndUnit, u"0%"},
      {Format_RelaisZustandOderWert, 100, NumberAndUnit, u"100%"},
      {Format_RelaisZustandOderWert, 70, VALUE_FORMAT_NUMBER, u"70"},
      {Format_RelaisStatusOderWert, 45, NumberAndUnit, u"45%"},
      {Format_RelaisWert, 30, NumberAndUnit, u"30%"},
  });
  // A state is a word, not a number with a unit, so the number flag neither adds to it nor
  // suppresses it.
  EXPECT_EQ(Print(Format_RelaisZustandOderWert, -2, VALUE_FORMAT_NUMBER), u"Ein");
}

// The low byte is the class and the high byte the number within it: 0x0102 is class 2, number 1,
// "Bypass 1". Number 0 leaves the figure out. An unknown class prints question marks but keeps its
// number, so 0x0702 in the heating circuit format still shows that it is the seventh. A whole
// value of 0 is a dash.
TEST_F(FormatTest, NamesOfObjectsAreTheirClassAndNumber) {
  ExpectAll(std::vector<InLanguage>{
      {Format_SolarWfName, 0x0102, LANGUAGE_DE, u"Bypass 1"},
      {Format_SolarWfName, 0x0001, LANGUAGE_EN, u"Tube collector"},  // the only one of its class
      {Format_SolarWfName, 0x0110, LANGUAGE_DE, u"??? 1"},
      {Format_AnlageWfName, 0x0302, LANGUAGE_DE, u"Mischer 3"},
      {Format_AnlageWfName, 0x000D, LANGUAGE_DE, u"???"},
      {Format_HeizungWfName, 0x0204, LANGUAGE_DE, u"Zirkulation 2"},
      {Format_HeizungWfName, 0, LANGUAGE_DE, u"-"},
      {Format_HeizungWfName, VALUE_NO_VALUE, LANGUAGE_DE, u"---"},
      {Format_HeizkreisName, 0x0701, LANGUAGE_EN, u"Heating circuit 7"},
      {Format_HeizkreisName, 0x0702, LANGUAGE_DE, u"??? 7"},
      {Format_HeizungRelaisName, 0x0101, LANGUAGE_DE, u"Anforderung 1"},
      {Format_HeizungRelaisName, 0x0202, LANGUAGE_EN, u"Pump 2"},
      {Format_HeizungRelaisName, 0x0203, LANGUAGE_RU, u"Клапан 2"},
      {Format_HeizungRelaisName, 0x0104, LANGUAGE_DE, u"??? 1"},
      {Format_WmzName, 0x0301, LANGUAGE_DE, u"Wärmemenge 3"},
      {Format_WmzName, 0x0102, LANGUAGE_EN, u"Pulse counter 1"},
      {Format_WmzName, 0x0103, LANGUAGE_DE, u"??? 1"},
      {Format_WmzName, 0, LANGUAGE_DE, u"-"},
      {Format_HeizungRelaisType, 0, LANGUAGE_DE, u"Frei"},
      {Format_HeizungRelaisType, 3, LANGUAGE_EN, u"Valve"},
      {Format_HeizungRelaisType, 4, LANGUAGE_DE, u""},
      {Format_HeizungRelaisType, -1, LANGUAGE_DE, u""},
  });
}

// The value isn't the number shown. 1 stands for a single field or store without a figure, and
// from 2 upward the figure is one less than the value, so 4 is collector 3 and 6 is store 5.
// Treating the value as the number would be wrong by one.
TEST_F(FormatTest, CollectorFieldsAndStoresAreNumberedOnlyWhenThereAreSeveral) {
  ExpectAll(std::vector<InLanguage>{
      {Format_SolarKolName, 1, LANGUAGE_DE, u"Kollektor"},
      {Format_SolarKolName, 2, LANGUAGE_DE, u"Kollektor 1"},
      {Format_SolarKolName, 4, LANGUAGE_EN, u"Collector 3"},
      {Format_SolarKolName, 0, LANGUAGE_DE, u"-"},
      // Outside the list nothing, like every enumerated type.
      {Format_SolarKolName, -1, LANGUAGE_DE, u""},
      {Format_SolarKolName, 5, LANGUAGE_DE, u""},
      {Format_SolarSpName, 1, LANGUAGE_EN, u"Store"},
      {Format_SolarSpName, 6, LANGUAGE_DE, u"Speicher 5"},
      {Format_SolarSpName, 0, LANGUAGE_DE, u"-"},
  });
}

// Runs the whole path from a name to its id, descriptor and callback, so it catches a value bound
// to a format of the wrong scale, which the direct calls can't see.
TEST_F(FormatTest, TheValuesPrintThroughTheFormatsTheyName) {
  struct Case {
    const char* Name;
    int32_t Value;
    std::u16string Text;
  };
  // Equal numbers may need different texts: 510 is "5.1 bar" for a threshold and "5.10 bar" for a
  // reading, though both are stored in hundredths. Flows are in tenths, so 5000 is 500.0 l/min.
  // Packed names follow the same rule as in the direct tests: 0x0209 is class 9, number 2.
  const Case Cases[] = {
      {"Anlage_Wf1_SchaltuhrNr", 7, u"7"},
      {"Heizung_Heizkreis7_Raumthermostat5_SchaltuhrNr", 0, u"-"},
      {"Solar_Kol1_Name", 1, u"Kollektor"},
      {"Solar_Sp5_Name", 6, u"Speicher 5"},
      {"Anlage_SortierteWf16_Name", 0x0209, u"Funktionsblock 2"},
      {"Solar_SortierteWf1_Name", 0x0102, u"Bypass 1"},
      {"Heizung_SortierteWf1_Name", 0x0001, u"Therm. Desinf."},
      {"Heizung_Heizkreis1_Name", 0x0101, u"Heizkreis 1"},
      {"Heizung_RelaisVentil2_Name", 0x0203, u"Ventil 2"},
      {"Heizung_RelaisPumpe1_Type", 2, u"Pumpe"},
      {"Wmz7_Name", 0x0701, u"Wärmemenge 7"},
      {"Heizung_Heizkreis1_Heizkurve", 12, u"1.2"},
      {"Heizung_Heizkreis7_Heizsystem_Raumeinfluss_Abweichung", 2, u"Mittelwert"},
      {"Anlage_Wf1_Bezugsrelais1_ZustandOderWert", 55, u"55%"},
      {"Heizung_Heizkreis1_Relais5_StatusOderWert", -5, u"Max."},
      {"Solar_Relais10_Wert", 100, u"100%"},
      {"Produktionstest_Ausgang_A4_Handbetrieb", 2, u"70%"},
      {"SensorGrundfosAnalog_Regler_S21_Type", 0, u"Keine"},
      {"SensorGrundfosDigital_Regler_S23_Type", 0, u"Keine"},
      {"SensorGrundfosDigital_Regler_S23_FlowRange", 0, u"1-12 l/min"},
      {"SDKarte_Logging_Methode", 1, u"Erweitert"},
      {"Wmz1_AlternativAnzeigeEinheit", 0, u"EUR"},
      {"Produktionstest_Led_Test", 0, u"Rot"},
      {"StatusMenuVerknuepfung", 0, u"System"},
      {"ConfirmMenuValue", 0, u"Nein"},
      // The loading's hold time counts seconds.
      {"Solar_Sp1_tMin", 30, u"30 s"},
      // Collector maxima in 0.1 degrees, flows in 0.1 l/min (the gal/min
      // copies alike), pressure thresholds in 0.01 bar and 0.1 psi shown to
      // 0.1 bar and whole psi.
      {"Solar_Wf1_Bereitschaft_TKolMax_C", 1000, u"100.0 °C"},
      {"Solar_Wf1_Bereitschaft_TKolMax_F", 2120, u"212.0 °F"},
      {"Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C", 1000, u"100.0 °C"},
      {"Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_F", 2120, u"212.0 °F"},
      {"Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin", 80, u"8.0 l/min"},
      {"Anlage_Wf16_Funktionsblock_VolumenstromAus_LpMin", 75, u"7.5 l/min"},
      {"Anlage_Wf1_Funktionsblock_VolumenstromEin_GpMin", 21, u"2.1 gal/min"},
      {"Wmz1_Durchfluss_LpMin", 5000, u"500.0 l/min"},
      {"Wmz7_Durchfluss_GpMin", 3, u"0.3 gal/min"},
      {"Solar_Wf1_Druckueberwachung_Ueberdruck_pEin_Bar", 510, u"5.1 bar"},
      {"Solar_Wf16_Druckueberwachung_Minderdruck_pAus_Bar", 1000, u"10.0 bar"},
      {"Solar_Wf1_Druckueberwachung_Ueberdruck_pAus_Psi", 740, u"74 psi"},
      // A pressure reading keeps its hundredths.
      {"SensorDruck_Regler_S21_Wert_Bar", 510, u"5.10 bar"},
  };
  // The name is part of the failure message because many rows share one kind of text and the
  // number alone wouldn't tell them apart.
  for (const Case& C : Cases) {
    TextLine[0] = 0;
    EXPECT_EQ(PrintById(IdOf(C.Name), C.Value), C.Text) << C.Name;
  }
}

// The heat-exchanger pump and the optional functions: each duration in the
// unit it is counted in, each status in words that say what the function
// does. A row with a phase first sets the slot's Status_Phase, which tells
// a heating function's time left in minutes (disinfection) from seconds.
TEST_F(FormatTest, PumpAndFunctionStatesAndTimesSayWhatTheyAre) {
  // The language is a field of the row because the table mixes status words in two languages with
  // durations.
  struct Case {
    const char* Name;
    int32_t Value;
    int32_t Language;
    std::u16string Text;
    // The default lets the many rows without a phase leave the field out. Such a row doesn't reset
    // a phase that an earlier row has stored.
    int32_t Phase = -1;
  };
  // The same 90 is "1:30" in phases 20 and 21, where it counts minutes, and "0:01:30" in phase 18,
  // where it counts seconds. Likewise 3600 in phase 16 is one hour.
  const Case Cases[] = {
      {"Anlage_WTUmwaelzpumpe_Status", 1, LANGUAGE_DE, u"Deaktiviert"},
      {"Anlage_WTUmwaelzpumpe_Status", 2, LANGUAGE_DE, u"Fehler"},
      {"Anlage_WTUmwaelzpumpe_Status", 3, LANGUAGE_DE, u"Aus"},
      {"Anlage_WTUmwaelzpumpe_Status", 4, LANGUAGE_DE, u"Ein"},
      {"Anlage_WTUmwaelzpumpe_Status", 5, LANGUAGE_DE, u"Nachlauf"},
      {"Anlage_WTUmwaelzpumpe_Status", 6, LANGUAGE_DE, u"Ruhemodus"},
      {"Anlage_WTUmwaelzpumpe_Status", 4, LANGUAGE_EN, u"On"},
      {"Anlage_WTUmwaelzpumpe_Status", 6, LANGUAGE_EN, u"Idle mode"},
      {"Anlage_WTUmwaelzpumpe_Nachlaufzeit", 5, LANGUAGE_DE, u"5 s"},
      {"Anlage_WTUmwaelzpumpe_Status_Nachlaufzeit_Countdown", 3, LANGUAGE_DE, u"3 s"},
      {"Anlage_WTUmwaelzpumpe_Status_Ruhemodus_Countdown", 54, LANGUAGE_DE, u"0:54"},
      {"Anlage_WTUmwaelzpumpe_RuhemodusDauer", 10, LANGUAGE_DE, u"1.0 h"},
      // A system function's delay and run-on count seconds.
      {"Anlage_Wf1_Status_PhaseTimer", 125, LANGUAGE_DE, u"0:02:05"},
      {"Anlage_Wf16_Status_Phase", 17, LANGUAGE_DE, u"Verzögerung"},
      {"Anlage_Wf1_Status_Phase", 0, LANGUAGE_DE, u"-"},
      {"Heizung_Wf1_Status_Phase", 21, LANGUAGE_EN, u"Disinfection"},
      {"Heizung_Wf1_Status_PhaseTimer", 90, LANGUAGE_DE, u"1:30", 21},
      {"Heizung_Wf1_Status_PhaseTimer", 90, LANGUAGE_DE, u"1:30", 20},
      {"Heizung_Wf1_Status_PhaseTimer", 90, LANGUAGE_DE, u"0:01:30", 18},
      {"Heizung_Wf16_Status_PhaseTimer", 3600, LANGUAGE_DE, u"1:00:00", 16},
      {"Anlage_Wf1_Funktionsblock_Status_Countdown", 2, LANGUAGE_DE, u"Aktiv"},
      {"Anlage_Wf1_Funktionsblock_Status_Countdown", 1, LANGUAGE_DE, u"Inaktiv"},
  };
  for (const Case& C : Cases) {
    const ValueId Id = IdOf(C.Name);
    // Depends on the table's order: the phase must be the value directly before the timer. If
    // another value were put between them, this would write that one and the timer would be
    // printed for a stale phase. It has to happen before the print, since the callback reads the
    // stored phase.
    if (C.Phase >= 0) Value_SetRawById(static_cast<ValueId>(Id - 1), C.Phase);
    Menu_SetLanguage(C.Language);
    TextLine[0] = 0;
    EXPECT_EQ(PrintById(Id, C.Value), C.Text) << C.Name << " " << C.Value;
  }
}

// The room value's list starts at 1, so 0 prints nothing, just like 4 after its end. The curve is
// a number in tenths and follows the flags: 10 prints "1.0", but an empty text without flags.
TEST_F(FormatTest, HeatingCurvesAndTheRoomValueOfTheRoomInfluence) {
  ExpectAll(std::vector<InLanguage>{
      {Format_Heizkurve, 10, LANGUAGE_DE, u""},  // no flags, no number
      {Format_HeizkreisRaumeinflussAbweichung, 1, LANGUAGE_DE, u"Niedrigster"},
      {Format_HeizkreisRaumeinflussAbweichung, 2, LANGUAGE_EN, u"Mean"},
      {Format_HeizkreisRaumeinflussAbweichung, 3, LANGUAGE_DE, u"Höchster"},
      {Format_HeizkreisRaumeinflussAbweichung, 0, LANGUAGE_DE, u""},
      {Format_HeizkreisRaumeinflussAbweichung, 4, LANGUAGE_DE, u""},
  });
  ExpectAll(std::vector<Printed>{
      {Format_Heizkurve, 10, NumberAndUnit, u"1.0"},
      {Format_Heizkurve, 3, NumberAndUnit, u"0.3"},
      {Format_Heizkurve, 30, NumberAndUnit, u"3.0"},
      {Format_Heizkurve, VALUE_NO_VALUE, NumberAndUnit, u"---"},
  });
}

// The value is a selection, not a percentage: 2 prints "70%", not "2%". A selection past the end
// shows 0% instead of the empty text that the lists of words give.
TEST_F(FormatTest, ProductionTestSelectionsShowTheDutyTheyDrive) {
  ExpectAll(std::vector<Printed>{
      {Format_ProduktionstestAuswahl, 0, NumberAndUnit, u"0%"},
      {Format_ProduktionstestAuswahl, 1, NumberAndUnit, u"30%"},
      {Format_ProduktionstestAuswahl, 2, NumberAndUnit, u"70%"},
      {Format_ProduktionstestAuswahl, 3, NumberAndUnit, u"100%"},
      {Format_ProduktionstestAuswahl, 4, NumberAndUnit, u"0%"},  // driven as 0
  });
}

// The lock is a two-bit mask: bit 0 for the reference relay and bit 1 for the twin, so 3 names
// both. 0 is the word for no, and 4, outside the mask, prints nothing. The relays aren't part of
// the value; the callback has to find them from the lock's id, so the check is repeated for the 16
// slots.
TEST_F(FormatTest, TheLockOfATwinPumpNamesTheLockedRelays) {
  for (int Slot = 1; Slot <= 16; ++Slot) {
    std::string Prefix = "Solar_Wf" + std::to_string(Slot) + "_";
    ValueId Lock = IdOf(Prefix + "Zwillingspumpe_Volumenstromueberwachung_Status_Gesperrt");
    ValueId Reference = IdOf(Prefix + "Bezugsaktor1_Nr");
    ValueId Twin = IdOf(Prefix + "Relais1_Nr");
    // The two numbers are coded differently. The reference is a packed output reference, kind 1
    // and number 3, while the twin is the number of an actuator record whose own relay number, 7,
    // is what gets printed.
    Value_SetRawById(Reference, 0x103);  // relay 3
    Value_SetRawById(Twin, 5);           // actuator record 5
    Value_SetRawById(Aktor5RelaisNr, 7);
    Value_SetRawById(Aktor5AusgangNr, 0);
    EXPECT_EQ(PrintById(Lock, 1), u"R3") << Slot;
    EXPECT_EQ(PrintById(Lock, 2), u"R7") << Slot;
    EXPECT_EQ(PrintById(Lock, 3), u"R3,R7") << Slot;
    EXPECT_EQ(PrintById(Lock, 0), u"Nein") << Slot;
    EXPECT_EQ(PrintById(Lock, 4), u"") << Slot;
  }
  Menu_SetLanguage(LANGUAGE_EN);
  // With the value 0 no relay has to be looked up, so a direct call without a slot's id is enough
  // here.
  EXPECT_EQ(Print(Format_ZwillingspumpeGesperrt, 0, 0), u"No");
}

// Counters are filled with zeros to nine digits and lose what lies above them: 1234567890 keeps
// 234567890. The system id packs three parts as two decimal digits each, so 20304 is 2-3-4, while
// 1 has no upper parts and prints as it is.
TEST_F(FormatTest, CountersNumbersAndTexts) {
  EXPECT_EQ(Print(Format_Zaehler, 42), u"000000042");
  EXPECT_EQ(Print(Format_Zaehler, 1234567890), u"234567890");  // the display's nine digits
  EXPECT_EQ(Print(Format_ZaehlerKwh, 12), u"000000012 kWh");
  EXPECT_EQ(Print(Format_ZaehlerKwh, VALUE_NO_VALUE), u"---");
  EXPECT_EQ(PrintById(SolarSystemId, 10101), u"1-1-1");
  EXPECT_EQ(PrintById(SolarSystemId, 20304), u"2-3-4");
  EXPECT_EQ(PrintById(SolarSystemId, 1), u"1");
  EXPECT_EQ(PrintById(Bedienercode, 7), u"0007");

  // A raw text block up to its first zero byte, and no further than its
  // length when it has none.
  auto* Block = static_cast<char*>(Value_FindDescriptor(NetzwerkMacAdresse)->Target.Variable());
  // Writes straight into the value's store. The eight bytes include the inner zero and "XY" behind
  // it, which must not appear in the text.
  std::memcpy(Block, "AB:CD\0XY", 8);
  EXPECT_EQ(PrintById(NetzwerkMacAdresse, 0), u"AB:CD");
  std::memset(Block, 'x', 32);
  // The capacity is shared state that callers may shorten, so it is set to the full line here;
  // otherwise the text could be cut by the line instead of by the block.
  TextLine_Capacity = TEXT_LINE_SIZE;
  // The block of 32 bytes has no zero, so reading on would run into whatever is stored behind it.
  // 31 characters come out.
  EXPECT_EQ(PrintById(NetzwerkMacAdresse, 0), std::u16string(31, u'x'));
  // An address the device does not have shows as a dash.
  std::memset(Block, 0, 32);
  EXPECT_EQ(PrintById(NetzwerkMacAdresse, 0), u"-");
}

// A window packs two times in minutes, the start in the low half and the end in the high half: 360
// | (1320 << 16) is 06:00-22:00, and a start after the end is printed as given. An end of 1440 is
// the whole day, while both at 0 mean no window. In the day mask bit 0 is Monday; runs of three or
// more are joined, so 0x60 is "Sa,So" but 0x1F is "Mo-Fr".
TEST_F(FormatTest, WeeklyTimerTimesWindowsAndDays) {
  ExpectAll(std::vector<Printed>{
      {Format_WsuUhrzeit, 375, 0, u"06:15"},
      {Format_WsuUhrzeit, -1, 0, u"--:--"},
      {Format_WsuZeitfenster, 360 | (1320 << 16), 0, u"06:00-22:00"},
      {Format_WsuZeitfenster, 1320 | (360 << 16), 0, u"22:00-06:00"},
      {Format_WsuZeitfenster, 1440 << 16, 0, u"00:00-24:00"},  // the whole day
      {Format_WsuZeitfenster, 0, 0, u"--:-----:--"},
      {Format_WsuTageauswahlMaske, 0x1F, 0, u"Mo-Fr"},
      {Format_WsuTageauswahlMaske, 0x60, 0, u"Sa,So"},
      {Format_WsuTageauswahlMaske, 0x55, 0, u"Mo,Mi,Fr,So"},
      {Format_WsuTageauswahlMaske, 0x7F, 0, u"Mo-So"},
      {Format_WsuTageauswahlMaske, 0, 0, u"-"},
  });
}

// A pulse input's volume per pulse is kept in 0.1 l; the controller counts
// a litre a pulse at its default of 10.
TEST_F(FormatTest, PulseVolumeIsPrintedInLitresWithItsTenth) {
  // Printed through its name, since the tenth is a property of this value and other volumes are
  // printed as whole litres.
  const ValueId Id = IdOf("SensorVolumenstromImpuls_Regler_S16_VolumenProImpuls");
  EXPECT_EQ(PrintById(Id, 10), u"1.0 l");
  EXPECT_EQ(PrintById(Id, 1), u"0.1 l");
  EXPECT_EQ(PrintById(Id, 1000), u"100.0 l");
  // Still the default: the prints before it only show the number they are given and store nothing.
  EXPECT_EQ(Value_GetById(Id), 10);
}

// The network update action holds no request between two: it reads 0, not
// the no-value mark, on a new data directory.
TEST_F(FormatTest, NetworkUpdateActionReadsNoAction) {
  EXPECT_EQ(Value_GetById(IdOf("Netzwerk_UpdateAktion")), 0);
}

// The article number and the two build texts come from the program itself, so the 0 passed as the
// value has no effect and they print even without the number flag. The customization id differs:
// it prints the number it is given and is empty without that flag.
TEST_F(FormatTest, VersionValues) {
  EXPECT_EQ(PrintById(Softwareartikelnummer, 0, 0), u"10386247");
  EXPECT_EQ(PrintById(Buildversion, 0, 0), u"rc3");
  EXPECT_EQ(PrintById(ShortChangesetId, 0, VALUE_FORMAT_UNIT), u"59b4");
  // The start-up screen's build identifier: twelve hexadecimal digits that
  // begin with the short form the version page shows.
  const std::string Build = VERSION_BUILD_ID;
  // The length is checked apart from the digits and the prefix, because a shorter or longer
  // identifier could still pass those two.
  EXPECT_EQ(Build.size(), 12u);
  EXPECT_EQ(Build.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Build.substr(0, 4), "59b4");
  EXPECT_EQ(PrintById(BiosCustomizationId, 10386250, VALUE_FORMAT_NUMBER), u"10386250");
  EXPECT_EQ(PrintById(BiosCustomizationId, 10386250, 0), u"");

  // A device string of 40 characters is kept as its first 31.
  std::string Long(40, 'v');
  // 40 characters go into a block of 32 bytes: 31 are kept and the last byte stays for the zero.
  EXPECT_EQ(Controller_SetDeviceStrings(1, Long.c_str(), "4711", nullptr), 0);
  EXPECT_EQ(PrintById(VadoVersionsnummer, 0), std::u16string(31, u'v'));
  EXPECT_EQ(PrintById(VadoArtikelnummer, 0), u"4711");
  // A shorter string leaves nothing of the longer one behind it.
  Controller_SetDeviceStrings(2, "1.2", nullptr, nullptr);
  const auto* Block = static_cast<const char*>(Value_FindDescriptor(VadoVersionsnummer)->Target.Variable());
  // Compares the 32 bytes of the block and not just its text, 3 characters and 29 zeros. Printing
  // would stop at the first zero and hide leftovers of the longer string.
  EXPECT_EQ(std::string(Block, 32), std::string("1.2") + std::string(29, '\0'));
  EXPECT_EQ(PrintById(VadoArtikelnummer, 0), u"4711");  // a missing string changes nothing
}

// Combines the table's ids with 14 values, 3 languages, 2 capacities and 2 sets of flags. What is
// printed doesn't matter here, just where the writing stops, so a new value is covered as soon as
// it is in the table.
TEST_F(FormatTest, EveryFormatCallbackStopsAtTheLinesCapacity) {
  // Every value's callback with telling values, appended to a line that is
  // nearly full, and to one whose capacity is set short: nothing is written
  // past the capacity and the line stays terminated.
  const int32_t Values[] = {0, 1, -1, 7, 255, 0x0128, 12345, 10101, 999999, 86400, 90000,
                            INT32_MAX, INT32_MIN, VALUE_NO_VALUE};
  // The short capacity leaves room behind it inside the buffer, where a write too far can be seen.
  // At the full size there is no such room, and the check for the terminator does the work.
  const uint32_t Capacities[] = {TEXT_LINE_SIZE, 9};
  const int32_t Languages[] = {LANGUAGE_DE, LANGUAGE_FR, LANGUAGE_BG};
  // Both counters hold 4294967295 when read as unsigned, which makes the energy texts long enough
  // to meet the end of the line.
  Value_SetRawById(Wmz1WertGWh, -1);
  Value_SetRawById(Wmz1WertWh, -1);
  for (uint32_t Capacity : Capacities) {
    for (int32_t Language : Languages) {
      Menu_SetLanguage(Language);
      // Walks the table through its own successor function; 0 is both the start and the end mark,
      // as it is no value's id.
      for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
        for (int32_t Value : Values) {
          for (uint32_t Flags : {NumberAndUnit, NumberAndUnit | VALUE_FORMAT_EDITING}) {
            // Set again for every print, so a callback that changed the shared capacity couldn't
            // influence the next one.
            TextLine_Capacity = Capacity;
            // A pattern that isn't zero and isn't part of the texts. It marks untouched places and
            // keeps an old zero from passing as the terminator of this print.
            for (int32_t Index = 0; Index < TEXT_LINE_SIZE; ++Index) TextLine[Index] = 0x7777;
            // Leaves room for three characters and the zero. With a capacity of 9 the zero goes to
            // place 5, five x fill places 0 to 4, and places 5 to 7 are free for text with place 8
            // for the terminator.
            TextLine[Capacity - 4] = 0;
            for (int32_t Index = 0; Index < static_cast<int32_t>(Capacity) - 4; ++Index) TextLine[Index] = 'x';
            // The append flag keeps the x in front; without it the line would be started afresh
            // and short texts wouldn't reach the end at all.
            Value_FormatById(Id, Value, Flags | VALUE_FORMAT_APPEND);
            uint32_t Length = 0;
            while (Length < Capacity && TextLine[Length] != 0) ++Length;
            // The count stops at the capacity, so a line whose terminator is missing gives a
            // length equal to it and fails. An assertion ends the test at the first such case,
            // which would otherwise be repeated for a great many combinations.
            ASSERT_LE(Length, Capacity - 1) << Id << " " << Value;
            for (int32_t Index = Capacity; Index < TEXT_LINE_SIZE; ++Index) {
              // Finds a write behind the capacity even when the line itself is properly
              // terminated.
              ASSERT_EQ(TextLine[Index], 0x7777) << Id << " " << Value;
            }
          }
        }
      }
    }
  }
}

// Settings and states chosen from short lists, printed through the values'
// descriptors, so that a value bound to no text or to the wrong list shows.
TEST_F(FormatTest, ChoicesFromShortListsPrintTheirMembersThroughTheirValues) {
  // Lists differ in where they start: the function block states have inactive at 1 and active at
  // 2, while switches and selectors begin at 0. Rows with an empty text lie just outside a list,
  // so a value bound to a longer list would print a word there and fail.
  struct Case {
    const char* Name;
    int32_t Value;
    int32_t Language;
    std::u16string Text;
  } Cases[] = {
      {"SensorSchalter_Regler_S1_Wert", 1, LANGUAGE_DE, u"Ein"},
      {"SensorSchalter_Regler_S1_Wert", 0, LANGUAGE_EN, u"Off"},
      {"Heizung_RelaisAnforderung1_Quelle1_Zustand", 1, LANGUAGE_PL, u"Wł."},
      {"Heizung_Wf1_Relais1_Zustand", 1, LANGUAGE_EN, u"On"},
      {"Heizung_Wf1_SensorDurchfluss1_Zustand", 2, LANGUAGE_DE, u""},
      {"Anlage_Wf1_Funktionsblock_Status_Thermostat1", 2, LANGUAGE_DE, u"Aktiv"},
      {"Anlage_Wf1_Funktionsblock_Status_Timer", 1, LANGUAGE_EN, u"Inactive"},
      {"Anlage_Wf1_Funktionsblock_Status_Differenz", 3, LANGUAGE_EN, u""},
      {"Anlage_Wf1_Mischer_Status_Richtung", 2, LANGUAGE_DE, u"Schliesst"},
      {"Anlage_Wf1_RLBeimischung_Status_Richtung", 1, LANGUAGE_EN, u"Opening"},
      {"Heizung_Heizkreis1_Raumthermostat1_Typ", 0, LANGUAGE_CZ, u"Čidlo"},
      {"Heizung_Heizkreis1_Raumthermostat1_Typ", 1, LANGUAGE_EN, u"Switch"},
      {"Anlage_Wf1_Funktionsblock_Bezugsrelais_Modus", 3, LANGUAGE_DE, u"Nicht alle"},
      {"Anlage_Wf1_Funktionsblock_Bezugsrelais_Modus", 0, LANGUAGE_EN, u"Any"},
      {"Anlage_Wf1_Funktionsblock_Bezugsrelais_Modus", 4, LANGUAGE_EN, u""},
      {"Heizung_Wf1_ThBwErwaermung_Modus", 1, LANGUAGE_DE, u"2 Sensoren"},
      {"Heizung_Wf1_Zirkulation_Variante", 4, LANGUAGE_EN, u"Demand+timer"},
      {"Heizung_Wf1_Zirkulation_Variante", 2, LANGUAGE_RU, u"Терм.+таймер"},
      {"Heizung_Wf1_Zirkulation_Variante", 5, LANGUAGE_DE, u""},
      {"Heizung_Estrichtrocknung_Heizkreis1_Status", 0, LANGUAGE_DE, u"OK"},
      {"Heizung_Estrichtrocknung_Heizkreis1_Status", 5, LANGUAGE_EN, u"Error"},
      {"Wmz1_Type", 2, LANGUAGE_DE, u"Impuls"},
      {"Wmz1_FrostschutzArt", 0, LANGUAGE_EN, u"Water"},
      {"Wmz1_FrostschutzArt", 1, LANGUAGE_HU, u"Propilénglikol"},
      {"Wmz1_FrostschutzArt", 4, LANGUAGE_EN, u""},
      {"Heizung_RelaisVentil1_Type", 3, LANGUAGE_DE, u"Ventil"},
      {"Heizung_RelaisPumpe1_Type", 2, LANGUAGE_FR, u"Pompe"},
      {"Ausgang_Regler_A1_Signal", 1, LANGUAGE_DE, u"PWM"},
      {"AktorAuswahl_Signal", 0, LANGUAGE_BG, u"0-10 V"},
      {"Ausgang_Regler_A1_Profil", 1, LANGUAGE_EN, u"Inverted"},
      {"Heizung_RelaisPumpe1_Nachlauf_Modus", 2, LANGUAGE_DE, u"Zeit"},
      {"Heizung_RelaisPumpe1_Anlauf_Modus", 1, LANGUAGE_IT, u"Temperatura"},
      {"Solar_Wf1_Roehrenkollektor_Status_ProgressPhase", 4, LANGUAGE_DE, u"Verzögerung"},
      {"Solar_Wf1_Roehrenkollektor_Status_ProgressPhase", 6, LANGUAGE_DE, u""},
      {"Solar_Wf1_Bypass_Variante", 0, LANGUAGE_EN, u"Pump"},
      {"Solar_Wf1_Ueberwaerme_Variante", 1, LANGUAGE_DE, u"Ventil"},
      {"Solar_Wf1_Bereitschaft_Variante", 2, LANGUAGE_EN, u"Col. cool."},
      {"Solar_Urlaubsfunktion_Kuehlung", 1, LANGUAGE_DE, u"Anl.-Kühlung"},
      {"Solar_Kol1_Name", 1, LANGUAGE_EN, u"Collector"},
      {"Solar_Kol2_Name", 3, LANGUAGE_DE, u"Kollektor 2"},
      {"Solar_Sp1_Name", 6, LANGUAGE_EN, u"Store 5"},
      {"Solar_Sp1_Name", 7, LANGUAGE_EN, u""},
      {"TemperatureHysteresisSelector", 1, LANGUAGE_DE, u"°F"},
      {"FlowSelector", 0, LANGUAGE_EN, u"l"},
      {"PressureSelector", 1, LANGUAGE_FR, u"psi"},
      {"EnergySelector", 0, LANGUAGE_DE, u"kWh"},
      {"EnergySelector", 2, LANGUAGE_DE, u""},
      {"InbetriebnahmeSystemOderSchema", 1, LANGUAGE_EN, u"Scheme"},
      {"ModalProgress_Phase", 0, LANGUAGE_DE, u"Läuft"},
      {"ModalProgress_Phase", 2, LANGUAGE_EN, u"Error"},
      {"AktorAuswahl_Modus", 1, LANGUAGE_EN, u"Demand"},
      {"Solar_Beladungstyp", 1, LANGUAGE_PL, u"Ścisły"},
      {"Blockierschutz_Phase", 2, LANGUAGE_DE, u"Ausgänge"},
      {"Blockierschutz_Phase", -1, LANGUAGE_DE, u""},
  };
  for (const Case& C : Cases) {
    Menu_SetLanguage(C.Language);
    // No flags, since words don't need them; a value wrongly bound to a number format would print
    // nothing and show up here.
    EXPECT_EQ(PrintById(IdOf(C.Name), C.Value, 0), C.Text) << C.Name << " " << C.Value;
  }
  // The kind block gives each type its own kind and the range of its list;
  // of the switch states only the switch inputs' are the switch quantity.
  constexpr uint32_t None = 0;
  // The kind and the quantity are separate properties. The pump's switch state has the same kind,
  // 248, as the switch inputs but no quantity, and the demand source's state has kind 249 although
  // it is an on/off value too.
  struct Kind {
    const char* Name;
    uint16_t Kind;
    int32_t Max;
    uint32_t Quantity;
  } Kinds[] = {
      {"SensorSchalter_Regler_S1_Wert", 248, 1, QuantityKey_Switch},
      {"SensorSchalter_Modul5_S6_Wert", 248, 1, QuantityKey_Switch},
      {"Anlage_WTUmwaelzpumpe_SchalterZustand", 248, 1, None},
      {"Heizung_RelaisAnforderung1_Quelle1_Zustand", 249, 1, None},
      {"Anlage_Wf1_Funktionsblock_Status_Thermostat1", 272, 2, None},
      {"Anlage_Wf1_Funktionsblock_Bezugsrelais_Modus", 20, 3, None},
      {"Heizung_Wf1_Zirkulation_Variante", 120, 4, None},
      {"Wmz1_FrostschutzArt", 277, 3, None},
      {"Solar_Sp1_Name", 206, 6, None},
      {"Solar_Wf1_Roehrenkollektor_Status_ProgressPhase", 219, 5, None},
      {"PressureSelector", 264, 1, None},
  };
  for (const Kind& K : Kinds) {
    // A fresh record for each row, because Value_GetInfoById keeps the stage it is handed and
    // clears the rest.
    ValueInfo Info{};
    Value_GetInfoById(IdOf(K.Name), 0, &Info);
    EXPECT_EQ(Info.Kind, K.Kind) << K.Name;
    EXPECT_EQ(Info.Min, 0) << K.Name;
    EXPECT_EQ(Info.Max, K.Max) << K.Name;
    EXPECT_EQ(Info.QuantityKey, K.Quantity) << K.Name;
  }
}

// Compares the callbacks themselves and not their output, so a wrong binding shows even where two
// formats print the same text for a number, as happens with similar units.
TEST_F(FormatTest, TheValueTableBindsTheFormatsByTheirNames) {
  struct Case {
    const char* Name;
    ValueFormatCallback Format;
  } Cases[] = {
      {"Language", Format_Language},
      {"Bedienercode", Format_Vierstellig},
      {"Systemdatum", Format_Datum},
      {"Betriebssekunden", Format_SekundenAlsStunden},
      {"Sensor_Regler_S1_Wert_C", Format_Temperatur_C},
      {"SensorVolumenstrom_Regler_S16_TotalWert_L", Format_Liter},
      {"SensorVolumenstrom_Regler_S16_TotalWert_G", Format_Gallonen},
      {"Relais_Regler_R1_AktorFunktion", Value_FormatFunktionRelais},
      {"Heizung_Heizkreis1_Betriebsstatus", Format_HeizkreisBetriebsstatus},
      {"Wmz1_Wert_Anzeige", Format_Energie},
      {"Softwareartikelnummer", Format_Softwareartikelnummer},
      {"Bios_CustomizationId", Format_Bios_CustomizationId},
  };
  for (const Case& C : Cases) {
    const ValueDescriptor* Descriptor = Value_FindDescriptor(IdOf(C.Name));
    // Ends the test when the descriptor is missing, since the next line has no callback to compare
    // without one.
    ASSERT_NE(Descriptor, nullptr) << C.Name;
    EXPECT_EQ(Value_GetFormatCallback(Descriptor), C.Format) << C.Name;
  }
}

// The limits here are the editing range of a value, and the last member of a list is its maximum:
// 16 for the languages and 67 for the status menu links. Adding a member to a list means changing
// its maximum here as well.
TEST_F(FormatTest, DescriptionsOfTheEnumeratedTypes) {
  ValueInfo Info{};
  Value_GetInfoById(Language, 0, &Info);
  EXPECT_EQ(Info.Kind, 129);
  EXPECT_EQ(Info.Min, 0);
  EXPECT_EQ(Info.Max, 16);
  EXPECT_EQ(Info.Step, 1);
  EXPECT_EQ(Info.StageIncrement, 1);
  EXPECT_EQ(Info.WrapAround, 0u);
  Info = {};
  // The stage is an input and has to be set after the record is cleared and before the call. This
  // value has a single stage, so stage 1 has no increment, though kind and limits are filled in as
  // usual.
  Info.Stage = 1;
  Value_GetInfoById(StatusMenuVerknuepfung, 0, &Info);
  EXPECT_EQ(Info.Kind, 251);
  EXPECT_EQ(Info.Max, 67);
  EXPECT_EQ(Info.StageIncrement, 0);

  // The time of day on a quarter-hour grid, whole hours first, wrapping
  // round; the weekly-timer editor's times start at 00:00 (the time of day
  // itself at -1, not set).
  struct Stage {
    // The step and the increment differ: the step, 15, is the grid at each stage, while the
    // increment is what one turn adds, 60 at stage 0 for whole hours and 15 at stage 1 for
    // quarters. Stages outside these two, -1 as well as 2, have no increment and no next stage.
    int32_t Stage;
    int32_t Increment;
    uint32_t HasNextStage;
  } Stages[] = {{0, 60, 1}, {1, 15, 1}, {2, 0, 0}, {-1, 0, 0}};
  ValueId Tagesbeginn = IdOf("WsuMenu_Zeitfensteransicht_Zeitfenster_tAnfang");
  for (const Stage& S : Stages) {
    Info = {};
    Info.Stage = S.Stage;
    Value_GetInfoById(Tagesbeginn, 0, &Info);
    EXPECT_EQ(Info.Kind, 292);
    EXPECT_EQ(Info.Min, 0);
    EXPECT_EQ(Info.Max, 1439);
    EXPECT_EQ(Info.Step, 15);
    EXPECT_EQ(Info.WrapAround, 1u);
    EXPECT_EQ(Info.StageIncrement, S.Increment) << S.Stage;
    EXPECT_EQ(Info.HasNextStage, S.HasNextStage) << S.Stage;
  }
}

// Lookup and match must agree on a key: the first byte of the list that the lookup returns is the
// code, and the match accepts that code and no other.
TEST_F(FormatTest, QuantityKeys) {
  struct Case {
    uint32_t Key;
    int32_t Code;  // -1: not a known key
  } Cases[] = {
      {QuantityKey_Temperature, 0}, {QuantityKey_TemperatureDifference, 1}, {QuantityKey_Flow, 2},
      {QuantityKey_Pressure, 3},    {QuantityKey_Irradiance, 4},            {QuantityKey_Switch, 5},
      {QuantityKey_Humidity, 6},    {0x7451C92D, 7},                        {0x02022979, 8},
      {0, -1},                      {0x4022F0AF, -1},                       {0xFFFFFFFF, -1},
  };
  for (const Case& C : Cases) {
    // Starts out pointing at something on purpose. Had it been null from the beginning, the check
    // for unknown keys couldn't tell whether the lookup cleared it.
    const uint8_t* List = reinterpret_cast<const uint8_t*>(&C);
    EXPECT_EQ(QuantityKey_Lookup(C.Key, &List), C.Code < 0 ? 0u : 1u) << C.Key;
    if (C.Code < 0) {
      EXPECT_EQ(List, nullptr);
    } else {
      EXPECT_EQ(List[0], C.Code);
    }
    // Goes one past the highest code, 8, so that 9 must match no key. For unknown keys the
    // expected code is -1, which the loop doesn't reach, so a match is wrong throughout.
    for (int32_t Code = 0; Code <= 9; ++Code) {
      EXPECT_EQ(QuantityKey_Matches(C.Key, static_cast<uint8_t>(Code)), Code == C.Code ? 1u : 0u) << C.Key;
    }
  }
  // The output pointer is optional: a caller who only wants to know whether a key is known may
  // pass null.
  EXPECT_EQ(QuantityKey_Lookup(QuantityKey_Flow, nullptr), 1u);
}

}  // namespace
}  // namespace valuetest
