// The value table's lookups, the object-number maps, the unit aliases and the
// default images, checked against the ids and names other parts rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/value_access.h"
#include "values/value_fixture.h"
#include "values/unit_values.h"
#include "values/value_store.h"
#include "values/value_table.h"
#include "values/value_table_data.h"

namespace {

// Looks a value up the way the tests name it, from name to id and from id to descriptor. Name must
// be one the table holds. The checks are the EXPECT kind because gtest's ASSERT macros leave the
// function with a plain return, which one that returns a reference cannot do. The result refers to
// the table's own descriptor, so callers read type, flags and target from it without a copy.
const ValueDescriptor& Descriptor(const char* Name) {
  ValueId Id = Value_FindIdByName(Name);
  EXPECT_NE(Id, 0) << Name;
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  EXPECT_NE(D, nullptr) << Name;
  return *D;
}

// Raw address of a value in the store, meant for names whose target is a variable, not an alias or
// a group. It is typed as bytes: values of several bytes are moved with memcpy, and for a
// single-bit value this is the whole byte it shares with others, so the caller still has to shift
// and mask.
uint8_t* Variable(const char* Name) { return static_cast<uint8_t*>(Descriptor(Name).Target.Variable()); }

using valuetest::SetUnitBit;

// The store's blocks are global and outlive a test, while several tests overwrite them with fill
// patterns, offsets or unit bits. Reloading all three before each test keeps the results
// independent of the order in which the tests run.
class ValueTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsBlock2();
    ValueStore_CopyDefaultsVolatile();
  }
};

TEST_F(ValueTableTest, NextIdWalksAscendingAndRestartsForUnknownIds) {
  struct Case {
    // The id passed in; it need not exist in the table.
    ValueId Id;
    // The expected successor, where 0 means that the walk has ended.
    ValueId Next;
  } Cases[] = {
      {0, 1},        // not an id: the first one
      {286, 1},      // a gap between two ids: not found, so the first one again
      {1, 2},        //
      {287, 288},    // alias, then its degC copy
      {19987, 0},    // the last id
      {65535, 1},    //
  };
  for (const Case& C : Cases) EXPECT_EQ(Value_GetNextId(C.Id), C.Next) << C.Id;

  uint32_t Count = 0;
  ValueId Previous = 0;
  // The id 0 both starts and ends a walk: it is not an id, so it yields the first one, and the
  // last id answers 0. Only ids that came from the walk may be fed back, since an unknown one such
  // as 286 would start it again at 1.
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    // Being strictly ascending is also what makes the loop end. An id that led backwards would
    // send the walk round for good, so this has to be an ASSERT that leaves the test. Previous can
    // start at 0 because the first id is 1.
    ASSERT_GT(Id, Previous);
    Previous = Id;
    ++Count;
  }
  // A walk that skipped an id would still ascend; only the count shows that none was left out.
  EXPECT_EQ(Count, Value_GetCount());
}

// Probes both sides of the ids: 0 before the first, 286 in a gap, and 19988 just after the last.
// The name and key lookups answer for a missing id too, with null and 0.
TEST_F(ValueTableTest, FindDescriptorKnowsTheGaps) {
  EXPECT_EQ(Value_FindDescriptor(0), nullptr);
  EXPECT_EQ(Value_FindDescriptor(286), nullptr);
  ASSERT_NE(Value_FindDescriptor(287), nullptr);
  EXPECT_EQ(Value_FindDescriptor(287)->Type, VALUE_TYPE_ALIAS);
  EXPECT_EQ(Value_FindDescriptor(19988), nullptr);
  EXPECT_EQ(Value_GetName(286), nullptr);
  // Key 0 alone does not tell that an id is missing, because groups, which do exist, have key 0 as
  // well.
  EXPECT_EQ(Value_GetStorageKey(286), 0u);
}

// Named reads take a short way to plain variables: every id, of every type
// and kind of target, must read what the general path reads, whatever bytes
// the store holds (sign bits and single bits set and clear); an id without
// descriptor reads 0.
TEST_F(ValueTableTest, NamedReadsReadWhatTheGeneralPathReads) {
  // 0xA5 and 0x5A are complements, so between them each bit of block 1 is seen set and clear. 0x80
  // sets just the top bit of a byte: a signed 16-bit value then holds 0x8080 and must read as
  // -32640, not 32896.
  for (const uint8_t Fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0xA5}, uint8_t{0x5A}, uint8_t{0x80}}) {
    std::memset(ValueStoreBlock1, Fill, sizeof ValueStoreBlock1);
    // The XOR gives each block bytes of its own, so a read from the wrong block shows up. With the
    // fill 0xA5, block 1 holds 0xA5, block 2 holds 0xAA and the volatile block 0x55.
    std::memset(ValueStoreBlock2, Fill ^ 0x0F, sizeof ValueStoreBlock2);
    std::memset(ValueStoreVolatile, Fill ^ 0xF0, sizeof ValueStoreVolatile);
    int Checked = 0;
    // The counter is wider than an id on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t Id = 0; Id <= 0xFFFF; ++Id) {
      const auto V = static_cast<ValueId>(Id);
      const ValueDescriptor* D = Value_FindDescriptor(V);
      // The descriptor is tested first because the general path takes it as an argument, and ids
      // in the gaps have none. The fill is widened to int for the message, since a uint8_t would
      // be streamed as a character.
      ASSERT_EQ(Value_GetNumber(V), D != nullptr ? Value_Get(V, D, 1) : 0) << "id " << Id << " fill " << int{Fill};
      Checked += D != nullptr;
    }
    // Shows that the comparison really ran for the whole table and did not pass because
    // descriptors were missing.
    EXPECT_EQ(static_cast<uint32_t>(Checked), Value_GetCount());
  }
}

TEST_F(ValueTableTest, NamesAreExactAndCaseSensitive) {
  // Names and ids are fixed as pairs, since other parts rely on both. Numbered families advance by
  // a constant step: the Heizkreis groups by 548, so number 7 is 14279 + 6 * 548 = 17567, and the
  // Wf members by 151, so number 16 is 11946 + 15 * 151 = 14211. The last four rows must find
  // nothing: a wrong case, a name cut short, a name with one character too many, and the empty
  // name.
  struct Case {
    const char* Name;
    ValueId Id;
  } Cases[] = {
      {"WsuMenu", 1},
      {"StatusMenuVerknuepfung", 50},
      {"Language", 70},
      {"Bedienercode", 71},
      {"AutoSommerWinterzeit", 72},
      {"Systemdatum", 73},
      {"SystemdatumLevel", 74},
      {"Systemzeit", 75},
      {"SystemdatumUndZeit", 76},
      {"TemperatureHysteresisSelector", 78},
      {"FlowSelector", 79},
      {"PressureSelector", 80},
      {"EnergySelector", 81},
      {"PowerSelector", 82},
      {"Betriebssekunden", 83},
      {"InbetriebnahmeAbgeschlossen", 86},
      {"Schema", 104},
      {"Modul1", 218},
      {"Rc1_Bestueckung1", 251},
      {"Sensor_Regler_S1", 283},
      {"Sensor_Regler_S1_Wert", 287},
      {"Sensor_Regler_S1_Wert_C", 288},
      {"Sensor_Regler_S1_Wert_F", 289},
      {"Sensor_Regler_S1_Type", 290},
      {"Relais_Alle_Handbetrieb", 3130},
      {"Ausgang_Regler_A1", 3131},
      {"Wsu0_Schaltuhr_Woche_TagMo_Daten", 19261},
      {"Heizung_HeizkreisX_SchornsteinfegerTimer", 49},
      {"EditableStatusMenuVerknuepfung", 51},
      {"Netzwerk_MacAdresse", 57},
      {"Netzwerk_UpdateHeaderOffset", 63},
      {"InbetriebnahmeSystemOderSchema", 87},
      {"InbetriebnahmeSchemaBoolean", 88},
      {"Error_AktuelleFehlerMaske", 91},
      {"Error_UnquittierteWarnungsMaske", 94},
      {"Error_ModulFehler", 98},
      {"Error_ModulFehlerNr", 99},
      {"Solar_SystemId", 3948},
      {"Solar_Kol1_Tmin_C", 4072},
      {"Solar_Kol1_Tmin_F", 4073},
      {"Solar_Kol1_Tnot", 4074},
      {"Solar_Kol2_Tmin_C", 4086},
      {"Solar_Kol3_Tmin_F", 4101},
      {"Solar_Wf1_Anstiegsfunktion_tAus", 4632},
      {"Solar_Wf2_Anstiegsfunktion_tAus", 4648},
      {"Solar_Wf3_Anstiegsfunktion_tAus", 4664},
      {"Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax", 6911},
      {"Heizung_Wf1_ThDesinfektion_OAbbruch", 11946},
      {"Heizung_Wf1_ThDesinfektion_dtAbbruch", 11947},
      {"Heizung_Wf16_ThDesinfektion_OAbbruch", 11946 + 151 * 15},
      {"Heizung_Heizkreis1", 14279},
      {"Heizung_Heizkreis1_Name", 14280},
      {"Heizung_Heizkreis1_SchaltuhrNr", 14279 + 135},
      {"Heizung_Heizkreis3", 15375},
      {"Heizung_Heizkreis7", 17567},
      {"Heizung_Estrichtrocknung_Aktiviert", 18183},
      {"ConfirmMenuValue", 19187},
      {"MesseModus_HomeTimeout", 19189},
      {"MesseModus_BedienercodeReset", 19193},
      {"Display_Invertiert", 19230},
      {"Blockierschutz_Status", 19245},
      {"Urlaubsfunktion_Tage", 19918},
      {"Wochenschaltuhr_Ueberschrift", 19921},
      {"FirmwareSignature", 19923},
      {"Softwareartikelnummer", 19944},
      {"Buildversion", 19945},
      {"ShortChangesetId", 19946},
      {"Vado_Versionsnummer", 19947},
      {"Vado_Artikelnummer", 19948},
      {"Bios_Versionsnummer", 19949},
      {"Bios_CustomizationId", 19951},
      {"WarnungNichtKonfigurierteSensorRef_SensorFunktion", 19960},
      {"Produktionstest_SystemzeitSekunden", 19962},
      {"Produktionstest_Relais_R1_Handbetrieb", 19963},
      {"Produktionstest_Relais_R15_Handbetrieb", 19977},
      {"Produktionstest_Ausgang_TestModus", 19978},
      {"Produktionstest_Ausgang_A4_Handbetrieb", 19982},
      {"Produktionstest_SDKarte_Test", 19983},
      {"Produktionstest_Tasten_Test", 19984},
      {"Produktionstest_Led_Test", 19985},
      {"IsParameterizationOnly", 19922},
      {"language", 0},
      {"Languag", 0},
      {"Language_", 0},
      {"", 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Value_FindIdByName(C.Name), C.Id) << C.Name;
    // The way back is tested for real ids only; a name that was not found has no id to ask with.
    if (C.Id != 0) {
      EXPECT_STREQ(Value_GetName(C.Id), C.Name);
    }
  }
  EXPECT_EQ(Value_FindIdByName(nullptr), 0);
  // An entry of the name order picks an offset, and the offset points into the one text that holds
  // the names. The first entry in that order is Aktor1.
  EXPECT_STREQ(ValueTable_NameText + ValueTable_NameOffsets[ValueTable_NameOrder[0]], "Aktor1");
}

// Round trips over the whole table. They also prove that names and nonzero keys are unique: if two
// values shared one, the lookup could return only one of the two ids and the other would fail
// here.
TEST_F(ValueTableTest, EveryNameAndKeyLeadsBackToItsId) {
  uint32_t Keys = 0;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    const char* Name = Value_GetName(Id);
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Value_FindIdByName(Name), Id) << Name;
    uint32_t Key = Value_GetStorageKey(Id);
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    // Group nodes only hold other values together, so they must not have a storage key.
    if (D->Type == VALUE_TYPE_GROUP) {
      EXPECT_EQ(Key, 0u) << Name;
    }
    // Key 0 means that there is no key. Many values share it, so it cannot lead back to an id and
    // is left out of the round trip and the count.
    if (Key == 0) continue;
    ++Keys;
    // The top bit of a key stays clear, which also keeps 0xFFFFFFFF, probed below, from ever being
    // a key.
    EXPECT_LT(Key, 0x80000000u);
    EXPECT_EQ(Value_FindIdByStorageKey(Key), Id) << Name;
  }
  EXPECT_EQ(Keys, ValueTable_KeyCount);
  EXPECT_EQ(Value_FindIdByStorageKey(0), 0);
  EXPECT_EQ(Value_FindIdByStorageKey(0xFFFFFFFFu), 0);
  // A key that is none of them is not found, also one with a key's low bits,
  // whose search starts at that key's slot and steps past it.
  uint32_t Absent = 0;
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    uint32_t Key = Value_GetStorageKey(Id);
    if (Key == 0) continue;
    // The first probe usually lands on another slot. The second adds one more than the slot mask
    // and so leaves the slot bits as they are: with a mask of 0xFF, for example, 0x1234 would
    // become 0x1334.
    for (uint32_t Other : {Key + 1, Key + ValueTable_KeySlotMask + 1}) {
      ValueId Found = Value_FindIdByStorageKey(Other);
      if (Found == 0) {
        ++Absent;
      } else {
        // A probe may happen to be the key of another value. That is a correct hit as long as the
        // id found really carries the probed key.
        EXPECT_EQ(Value_GetStorageKey(Found), Other);
      }
    }
  }
  // There are two probes for each key, so either kind alone can add at most ValueTable_KeyCount
  // misses. A higher total proves that both kinds met absent keys.
  EXPECT_GT(Absent, ValueTable_KeyCount);
}

// Some types are a base plus or minus a number. Bit types count downwards, so bit 6 is
// VALUE_TYPE_BIT0 - 6, while the RAW and BLOB types count upwards, as in VALUE_TYPE_BLOB + 12.
TEST_F(ValueTableTest, TypesOfTellingValues) {
  struct Case {
    const char* Name;
    uint16_t Type;
  } Cases[] = {
      {"StatusMenuVerknuepfung", VALUE_TYPE_S8},
      {"Language", VALUE_TYPE_U8},
      {"Bedienercode", VALUE_TYPE_S16},
      {"Systemzeit", VALUE_TYPE_S16},
      {"Rc1_Bestueckung1", VALUE_TYPE_U16},
      {"Systemdatum", VALUE_TYPE_32},
      {"AutoSommerWinterzeit", VALUE_TYPE_BIT0},
      {"InbetriebnahmeAbgeschlossen", VALUE_TYPE_BIT0 - 6},
      {"SystemdatumUndZeit", VALUE_TYPE_COMPUTED},
      {"EinheitenSelector", VALUE_TYPE_COMPUTED},
      {"Sensor_Regler_S1_Wert", VALUE_TYPE_ALIAS},
      {"WsuMenu", VALUE_TYPE_GROUP},
      {"Modul1", VALUE_TYPE_GROUP},
      {"Vado_Versionsnummer", VALUE_TYPE_RAW + 32},
      {"Wsu0_Schaltuhr_Woche_TagMo_Daten", VALUE_TYPE_BLOB + 12},
      {"FirmwareSignature", VALUE_TYPE_BLOB + 32},
      {"Netzwerk_MacAdresse", VALUE_TYPE_RAW + 32},
      {"Solar_SystemId", VALUE_TYPE_32},
      {"Display_Invertiert", VALUE_TYPE_BIT0},
      {"WarnungNichtKonfigurierteSensorRef_SensorFunktion", VALUE_TYPE_U16},
      {"Wochenschaltuhr_Ueberschrift", VALUE_TYPE_BIT0},
      {"Produktionstest_Ausgang_TestModus", VALUE_TYPE_BIT0},
      {"Produktionstest_SystemzeitSekunden", VALUE_TYPE_COMPUTED},
      {"Aktor1_Funktion", VALUE_TYPE_U16},
      {"Aktor1_RelaisNr", VALUE_TYPE_S8},
      {"Relais_Regler_R1_MinDrehzahl", VALUE_TYPE_S8},
      {"Relais_Regler_R1_Betriebssekunden", VALUE_TYPE_32},
      {"Wmz1_Impulszaehler_Zaehlerstand", VALUE_TYPE_32},
      {"Wmz1_Impulszaehler_UebertragGesperrt", VALUE_TYPE_BIT0},
      {"Wmz1_Leistung", VALUE_TYPE_ALIAS},
      {"Wmz1_Wert", VALUE_TYPE_GROUP},
  };
  for (const Case& C : Cases) EXPECT_EQ(Descriptor(C.Name).Type, C.Type) << C.Name;
}

// The figures that other parts rely on: how many values announce changes,
// how many unit aliases and byte blocks exist, and where the ids end.
TEST_F(ValueTableTest, TableFiguresOfTheWholeList) {
  uint32_t Notify = 0, Aliases = 0, DayBlocks = 0, SignatureBlocks = 0;
  // P is a position in the table, not an id. The ids and descriptors are parallel arrays, so
  // position ValueTable_Count - 1 holds the last id, 19987, although there are fewer values than
  // that because of the gaps.
  for (uint32_t P = 0; P < ValueTable_Count; ++P) {
    const ValueDescriptor& D = ValueTable_Descriptors[P];
    Notify += (D.Flags & VALUE_FLAG_NOTIFY) != 0;
    Aliases += D.Type == VALUE_TYPE_ALIAS;
    DayBlocks += D.Type == VALUE_TYPE_BLOB + 12;
    SignatureBlocks += D.Type == VALUE_TYPE_BLOB + 32;
  }
  // These are exact totals, so adding or removing a value of one of these sorts has to change the
  // figure here as well.
  EXPECT_EQ(Notify, 67u);
  EXPECT_EQ(Aliases, 1757u);
  EXPECT_EQ(DayBlocks, 357u);
  EXPECT_EQ(SignatureBlocks, 1u);
  EXPECT_EQ(ValueTable_Ids[ValueTable_Count - 1], 19987);
  // The whole flags field is compared, so this selector must announce changes and carry no other
  // flag.
  EXPECT_EQ(Value_FindDescriptor(Value_FindIdByName("EinheitenSelector"))->Flags, VALUE_FLAG_NOTIFY);
}

// Eight values live in one byte of block 1, so writing one of them must leave the other seven bits
// alone.
TEST_F(ValueTableTest, UnitSelectorsShareOneSettingsByte) {
  // A name's place in this array is the bit it must have: AutoSommerWinterzeit is bit 0,
  // PowerSelector bit 5 and SDKarte_Logging_Methode bit 7. The order therefore must not change.
  const char* Bits[] = {"AutoSommerWinterzeit", "TemperatureHysteresisSelector", "FlowSelector",
                        "PressureSelector", "EnergySelector", "PowerSelector",
                        "InbetriebnahmeAbgeschlossen", "SDKarte_Logging_Methode"};
  for (int Bit = 0; Bit < 8; ++Bit) {
    const ValueDescriptor& D = Descriptor(Bits[Bit]);
    EXPECT_EQ(D.Target.Variable(), ValueTable_UnitSettingsByte) << Bits[Bit];
    EXPECT_EQ(ValueType_BitIndex(D.Type), Bit) << Bits[Bit];
    EXPECT_EQ(ValueStore_GetBlock(D.Target.Variable()), 1) << Bits[Bit];
  }
}

// The kind's name and its two id maps.
#define MAP(Kind) #Kind, Kind##_GetValueId, Kind##_GetNumber

// Tests each kind in both directions, at its ends and where the numbering jumps. Some kinds follow
// a formula: relays are 14 ids apart, so number 46 is 2486 + 45 * 14 = 3116. Sensors do not keep
// one step: 1 and 2 are 17 apart, yet number 27 is 1115 and not 725. A number names an object only
// together with its kind, as sensor 21 exists for both SensorDruck and SensorLuftfeuchtigkeit.
TEST_F(ValueTableTest, ObjectMapsFollowTheirFormulasAndTables) {
  struct Case {
    const char* Kind;
    ValueId (*GetValueId)(int32_t);
    int32_t (*GetNumber)(ValueId);
    int32_t Number;
    // Id of the object's group node, the only id of the object that maps back to its number.
    ValueId Root;
  } Cases[] = {
      {MAP(Relais), 1, 2486},
      {MAP(Relais), 16, 2696},
      {MAP(Relais), 46, 3116},
      {MAP(Ausgang), 1, 3131},
      {MAP(Ausgang), 4, 3176},
      {MAP(Aktor), 1, 3191},
      {MAP(Aktor), 100, 3686},
      {MAP(Wmz), 1, 18226},
      {MAP(Wmz), 7, 19024},
      {MAP(Modul), 1, 218},
      {MAP(Modul), 5, 242},
      {MAP(Rc), 1, 248},
      {MAP(Rc), 7, 278},
      {MAP(Sensor), 1, 283},
      {MAP(Sensor), 2, 300},
      {MAP(Sensor), 27, 1115},
      {MAP(Sensor), 77, 2270},
      {MAP(Sensor), 78, 2469},
      {MAP(SensorBetriebsartenschalter), 1, 1020},
      {MAP(SensorBetriebsartenschalter), 77, 2317},
      {MAP(SensorSchalter), 1, 960},
      {MAP(SensorSchalter), 56, 1741},
      {MAP(SensorDruck), 21, 860},
      {MAP(SensorDruck), 77, 2423},
      {MAP(SensorLuftfeuchtigkeit), 21, 1095},
      {MAP(SensorLuftfeuchtigkeit), 77, 2464},
      {MAP(SensorVolumenstrom), 16, 725},
      {MAP(SensorVolumenstrom), 26, 842},
      {MAP(SensorVolumenstromImpuls), 16, 926},
      {MAP(SensorVolumenstromImpuls), 19, 932},
      {MAP(SensorSolltemperatur), 71, 2322},
      {MAP(SensorSolltemperatur), 77, 2352},
      {MAP(SensorEinstrahlung), 20, 855},
      {MAP(SensorGrundfosAnalog), 22, 940},
      {MAP(SensorGrundfosDigital), 24, 951},
      {MAP(SensorQuindavel), 26, 958},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(C.GetValueId(C.Number), C.Root) << C.Kind << " " << C.Number;
    EXPECT_EQ(C.GetNumber(C.Root), C.Number) << C.Kind << " " << C.Root;
    // The id after the root is a member of the object. The reverse map must refuse it instead of
    // rounding down to the root, so 2487 is not relay 1.
    EXPECT_EQ(C.GetNumber(static_cast<ValueId>(C.Root + 1)), -1) << C.Kind << " " << C.Root;
  }
  // Numbers outside a kind's range, and numbers without an object inside it.
  EXPECT_EQ(Relais_GetValueId(0), 0);
  EXPECT_EQ(Relais_GetValueId(47), 0);
  EXPECT_EQ(Relais_GetValueId(-1), 0);
  // 20 lies between the valid numbers 16 and 26 but has no object, so a range check alone is not
  // enough. The id map answers 0 and the record map null.
  EXPECT_EQ(SensorVolumenstrom_GetValueId(20), 0);
  EXPECT_EQ(SensorVolumenstrom_GetDataRecord(20), nullptr);
  EXPECT_EQ(SensorDruck_GetValueId(27), 0);
  EXPECT_EQ(Aktor_GetDataRecord(101), nullptr);
  // The reverse maps answer -1 when an id is no root of their kind, while the forward maps answer
  // 0.
  EXPECT_EQ(Relais_GetNumber(0), -1);
  EXPECT_EQ(Wmz_GetNumber(18227), -1);
  EXPECT_EQ(Wmz_GetValueId(8), 0);
}

// The ids the generator writes for code name the values of the list: the
// constants of single values, and the members of every instance of a
// numbered family.
TEST_F(ValueTableTest, GeneratedIdsNameTheirValues) {
  const struct {
    ValueId Id;
    const char* Name;
  } Single[] = {
      {Id_Systemdatum, "Systemdatum"},
      {Id_Heizung_HeizkreisX_SchornsteinfegerTimer, "Heizung_HeizkreisX_SchornsteinfegerTimer"},
      {Id_Blockierschutz_Status, "Blockierschutz_Status"},
      {Id_Solar_Funktionskontrolle_Echtzeituhr_Basis_MerkerVorhanden,
       "Solar_Funktionskontrolle_Echtzeituhr_Basis_MerkerVorhanden"},
  };
  for (const auto& S : Single) EXPECT_STREQ(Value_GetName(S.Id), S.Name);

  // The bounds come from the generated constants, so the loop follows the family if its size
  // changes. The expected names are built from the number, independently of the ids.
  for (int32_t N = Heizung_Heizkreis_FirstNumber; N <= Heizung_Heizkreis_LastNumber; ++N) {
    const std::string Kreis = "Heizung_Heizkreis" + std::to_string(N);
    EXPECT_STREQ(Value_GetName(Value_IdOf(N, Heizung_HeizkreisWert::Wurzel)), Kreis.c_str());
    EXPECT_STREQ(Value_GetName(Value_IdOf(N, Heizung_HeizkreisWert::Fernzugriff_SensorApp_Wert_R)),
                 (Kreis + "_Fernzugriff_SensorApp_Wert_R").c_str());
  }
  for (int32_t N = 1; N <= 16; ++N) {
    EXPECT_STREQ(Value_GetName(Value_IdOf(N, Heizung_WfWert::ThDesinfektion_Status_ZuletztAbgebrochen)),
                 ("Heizung_Wf" + std::to_string(N) + "_ThDesinfektion_Status_ZuletztAbgebrochen").c_str());
  }
  // Objects whose label groups start at ids of their own, and numbers that
  // do not start at 1 or leave gaps.
  for (int32_t N = 1; N <= 46; ++N) {
    EXPECT_EQ(Value_IdOf(N, RelaisWert::Wurzel), Relais_GetValueId(N)) << N;
    // The middle of a relay's name depends on where the relay sits, as in Relais_Regler_R1 or
    // Relais_Modul1_R1, and cannot be built from N alone. So only the start and the end of the
    // name are compared.
    const std::string Name = Value_GetName(Value_IdOf(N, RelaisWert::Betriebssekunden));
    EXPECT_TRUE(Name.starts_with("Relais_") && Name.ends_with("_Betriebssekunden")) << Name;
  }
  // The loop runs past both ends and across the gaps. Where there is no object the answer must be
  // plain 0: adding the member's offset to a missing root would give 12, which looks like an id.
  // For number 16 the result is 725 + 12 = 737.
  for (int32_t N = 0; N <= 80; ++N) {
    const ValueId Root = SensorVolumenstrom_GetValueId(N);
    EXPECT_EQ(Value_IdOf(N, SensorVolumenstromWert::TotalWert_G), Root != 0 ? Root + 12 : 0) << N;
  }
  EXPECT_STREQ(Value_GetName(Value_IdOf(26, SensorVolumenstromWert::TotalWert_G)),
               "SensorVolumenstrom_Regler_S26_TotalWert_G");
  EXPECT_STREQ(Value_GetName(Value_IdOf(77, SensorSolltemperaturWert::Wert_F)), "SensorSolltemperatur_Rc7_Wert_F");
  // Value_IdOf has to stay usable in constant expressions, which these asserts also require.
  // Handbetrieb is 7 ids after the root: 2486 + 7 = 2493.
  static_assert(Value_IdOf(1, RelaisWert::Handbetrieb) == 2493);
  static_assert(Value_IdOf(0, RelaisWert::Handbetrieb) == 0 && Value_IdOf(47, RelaisWert::Handbetrieb) == 0);
  // 70 is just below 71, the first number with such a sensor.
  static_assert(Value_IdOf(70, SensorSolltemperaturWert::Wert_C) == 0);
}

// A record leads from an object to the variables it owns, without going through names or ids. The
// same record must be reached by the object's number and by its group node's descriptor.
TEST_F(ValueTableTest, DataRecordsPointAtTheObjectsParts) {
  // The record of a root's group node is the object's data record.
  for (int32_t N = 1; N <= 4; ++N) {
    const ValueDescriptor* D = Value_FindDescriptor(Ausgang_GetValueId(N));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->Target.Record(), Ausgang_GetDataRecord(N));
  }
  const ObjectDataRecord* Relay = Relais_GetDataRecord(1);
  ASSERT_NE(Relay, nullptr);
  EXPECT_EQ(Relay->Part(0), Variable("Relais_Regler_R1_MinDrehzahl"));
  EXPECT_EQ(Relay->Part(1), Variable("Relais_Regler_R1_Betriebssekunden"));
  // A part's index has a meaning only within its kind: AktorFunktion is part 2 of a relay but part
  // 1 of an output.
  EXPECT_EQ(Relay->Part(2), Variable("Relais_Regler_R1_AktorFunktion"));
  const ObjectDataRecord* Output = Ausgang_GetDataRecord(1);
  EXPECT_EQ(Output->Part(0), Variable("Ausgang_Regler_A1_MinDrehzahl"));
  EXPECT_EQ(Output->Part(1), Variable("Ausgang_Regler_A1_AktorFunktion"));
  // Parts an object does not have read as null, so a caller must test for that.
  EXPECT_EQ(Output->Part(2), nullptr);
  const ObjectDataRecord* Sensor = Sensor_GetDataRecord(1);
  EXPECT_EQ(Sensor->Part(0), Variable("Sensor_Regler_S1_Offset_K"));
  EXPECT_EQ(Sensor->Part(1), Variable("Sensor_Regler_S1_MinimumWert_C"));
  EXPECT_EQ(Sensor->Part(2), Variable("Sensor_Regler_S1_Wert_C"));
  const ObjectDataRecord* Actuator = Aktor_GetDataRecord(100);
  EXPECT_EQ(Actuator->Part(0), Variable("Aktor100_Funktion"));
  EXPECT_EQ(Actuator->Part(1), Variable("Aktor100_Alter"));
  const ObjectDataRecord* Meter = Wmz_GetDataRecord(1);
  EXPECT_EQ(Meter->Part(0), Variable("Wmz1_Aktiviert_SensorSchalter_Nr"));
  EXPECT_EQ(Meter->Part(1), Variable("Wmz1_Wert_Wh"));
  EXPECT_EQ(Meter->Part(2), Variable("Wmz1_Aktiviert_SensorSchalter_Funktion"));
  // Parts lie in their blocks, in block order.
  EXPECT_EQ(ValueStore_GetBlock(Relay->Part(0)), 1);
  // The running seconds lie in block 2, apart from the relay's settings in block 1 and its
  // volatile part in block 3.
  EXPECT_EQ(ValueStore_GetBlock(Relay->Part(1)), 2);
  EXPECT_EQ(ValueStore_GetBlock(Relay->Part(2)), 3);
}

// An alias holds no number itself. Its callback receives the alias's id and returns the id of the
// copy in the chosen unit: a clear bit selects degC or bar, a set bit degF, psi or the copy ending
// in _G. The bits are independent of each other, one for each quantity.
TEST_F(ValueTableTest, AliasFollowsTheUnitBitOfItsQuantity) {
  const ValueDescriptor* Alias = Value_FindDescriptor(287);
  ASSERT_NE(Alias, nullptr);
  SetUnitBit(UNIT_BIT_TEMPERATURE, false);
  EXPECT_EQ(Alias->Target.Alias()(287), 288);
  SetUnitBit(UNIT_BIT_TEMPERATURE, true);
  EXPECT_EQ(Alias->Target.Alias()(287), 289);

  const ValueDescriptor& Pressure = Descriptor("SensorDruck_Regler_S21_Wert");
  ValueId PressureId = Value_FindIdByName("SensorDruck_Regler_S21_Wert");
  SetUnitBit(UNIT_BIT_PRESSURE, false);
  EXPECT_STREQ(Value_GetName(Pressure.Target.Alias()(PressureId)), "SensorDruck_Regler_S21_Wert_Bar");
  SetUnitBit(UNIT_BIT_PRESSURE, true);
  EXPECT_STREQ(Value_GetName(Pressure.Target.Alias()(PressureId)), "SensorDruck_Regler_S21_Wert_Psi");

  const ValueDescriptor& Flow = Descriptor("SensorVolumenstrom_Regler_S16_TotalWert");
  SetUnitBit(UNIT_BIT_FLOW, true);
  EXPECT_STREQ(Value_GetName(Flow.Target.Alias()(Value_FindIdByName("SensorVolumenstrom_Regler_S16_TotalWert"))),
               "SensorVolumenstrom_Regler_S16_TotalWert_G");
}

// The two copies get different numbers so that the result tells which one was read. Both are
// negative to test the width and sign: -25 is stored as 0xFFE7 and would come out as 65511 if it
// were read as unsigned.
TEST_F(ValueTableTest, UnitGettersReadTheSelectedCopyWithItsWidth) {
  int16_t Kelvin = -25, Rankine = -45;
  std::memcpy(Variable("Sensor_Regler_S1_Offset_K"), &Kelvin, sizeof Kelvin);
  std::memcpy(Variable("Sensor_Regler_S1_Offset_R"), &Rankine, sizeof Rankine);
  SetUnitBit(UNIT_BIT_TEMPERATURE, false);
  EXPECT_EQ(Einheit_GetSensor_Regler_S1_Offset(), -25);
  SetUnitBit(UNIT_BIT_TEMPERATURE, true);
  EXPECT_EQ(Einheit_GetSensor_Regler_S1_Offset(), -45);
}

TEST_F(ValueTableTest, DefaultImagesHoldTheDefaults) {
  struct Case {
    const char* Name;
    int32_t Value;
  } Cases[] = {
      {"Relais_Regler_R1_MinDrehzahl", 30},
      {"Relais_Virtuell_R6_MaxDrehzahl", 100},
      {"Relais_Modul1_R1_Handbetrieb", 2},
      {"Ausgang_Regler_A4_MinDrehzahl", 30},
  };
  // The cast restores the sign, because Variable gives unsigned bytes and these values are signed
  // 8-bit numbers.
  for (const Case& C : Cases) EXPECT_EQ(static_cast<int8_t>(*Variable(C.Name)), C.Value) << C.Name;
  int16_t Minimum;
  // Copied with memcpy because the store is addressed as bytes, so reading through a cast pointer
  // would depend on alignment.
  std::memcpy(&Minimum, Variable("Sensor_Regler_S1_MinimumWert_C"), sizeof Minimum);
  EXPECT_EQ(Minimum, 9999);
  EXPECT_EQ(*Variable("Sensor_Regler_S1_Type"), 3);
  EXPECT_EQ(*Variable("Sensor_Regler_S11_Type"), 0);
  uint32_t SystemId;
  std::memcpy(&SystemId, Variable("Solar_SystemId"), sizeof SystemId);
  EXPECT_EQ(SystemId, 10101u);
  // Coupling with the previous circuit is on by default for circuits 2..7 only.
  const ValueDescriptor& Coupling1 = Descriptor("Heizung_Heizkreis1_Kopplung");
  const ValueDescriptor& Coupling2 = Descriptor("Heizung_Heizkreis2_Kopplung");
  // The coupling is a single bit in a byte that may hold others, so it is shifted down by its bit
  // index and masked before the comparison.
  EXPECT_EQ((*static_cast<uint8_t*>(Coupling1.Target.Variable()) >> ValueType_BitIndex(Coupling1.Type)) & 1, 0);
  EXPECT_EQ((*static_cast<uint8_t*>(Coupling2.Target.Variable()) >> ValueType_BitIndex(Coupling2.Type)) & 1, 1);

  // Defaults replace what the blocks hold; the volatile block is zeroed.
  *Variable("Relais_Regler_R1_MinDrehzahl") = 55;
  *Variable("Aktor1_Alter") = 9;
  // This word has a default of its own, so it must come back as that and not simply as zero.
  ValueStoreVolatileWord = 0x1234;
  // Only the two blocks changed above are reloaded: the relay's setting lies in block 1 and the
  // actuator's age in the volatile one.
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsVolatile();
  EXPECT_EQ(*Variable("Relais_Regler_R1_MinDrehzahl"), 30);
  EXPECT_EQ(*Variable("Aktor1_Alter"), 0);
  EXPECT_EQ(ValueStoreVolatileWord, ValueStoreVolatileWordDefault);
  // The version and CRC slots hold no value's default.
  EXPECT_EQ(ValueStoreBlock1Defaults[VALUE_STORE_BLOCK1_CRC_OFFSET], 0);
  EXPECT_EQ(ValueStoreBlock2Defaults[VALUE_STORE_BLOCK2_CRC_OFFSET], 0);
}

// Menu ids start at 0, so a name that is not found answers -1 here, unlike value names, where 0 is
// free to mean that.
TEST_F(ValueTableTest, UserInterfaceNameTablesAnswerByIdAndName) {
  EXPECT_STREQ(Menu_GetName(0), "AktorAuswahl");
  EXPECT_STREQ(Menu_GetName(573), "Status");
  EXPECT_EQ(Menu_FindIdByName("Status"), 573);
  EXPECT_EQ(Menu_FindIdByName("Sprache"), 572);
  EXPECT_EQ(Menu_FindIdByName("KeineSolcheSeite"), -1);
  EXPECT_EQ(Menu_FindIdByName(nullptr), -1);
  EXPECT_EQ(Menu_GetName(1018), nullptr);
  // Conditions are numbered from 0x8000 in name order.
  const char* First = Bedingung_GetName(0x8000);
  ASSERT_NE(First, nullptr);
  const char* Second = Bedingung_GetName(0x8001);
  ASSERT_NE(Second, nullptr);
  // Strictly less, so two conditions with the same name would fail as well.
  EXPECT_LT(std::strcmp(First, Second), 0);
  // One below the first condition number, which must not be taken as an index into the names.
  EXPECT_EQ(Bedingung_GetName(0x7FFF), nullptr);
  // The action names come with the actions; none are installed here.
  EXPECT_EQ(MenuAction_GetName(nullptr), nullptr);
}

}  // namespace
