// The bus task's receive side on the recording host: parameter commands and
// their answers, the remote session, the checksum over values, the modules'
// and room controllers' answers, the remote temperature, the production
// test's echo, and outside input that must not reach past its tables.
#include <cstring>

#include "bus/bus_task_fixture.h"
#include "control/common/actuator_records.h"
#include "control/common/control_hooks.h"
#include "control/common/sensors.h"
#include "ui/menu/menu_engine.h"
#include "ui/screens/anzeige.h"
#include "util/crc.h"
#include "values/named_values.h"
#include "values/settings.h"

namespace bustest {
namespace {

constexpr ValueId Language = 70;
constexpr ValueId Bedienercode = 71;
constexpr ValueId AutoSommerWinterzeit = 72;  // bit 0 of a settings byte
constexpr ValueId SensorAlias = 287;            // Sensor_Regler_S1_Wert, a unit alias
constexpr ValueId Computed = 65;                // Netzwerk_UpdateAktion
constexpr ValueId Group = 1;                    // WsuMenu, a group node
constexpr ValueId Text = 57;                    // Netzwerk_MacAdresse, raw32
constexpr ValueId Blob = 19261;                 // Wsu0_Schaltuhr_Woche_TagMo_Daten, blob12
constexpr ValueId Unknown = 0xFFFE;

uint8_t* BlobBytes() { return static_cast<uint8_t*>(Value_FindDescriptor(Blob)->Target.Variable()); }

using BusCommandsTest = BusTaskTest;

TEST_F(BusCommandsTest, ReadsAndWritesByIdAnswerAsTheTableSays) {
  Value_SetRawById(Language, 3);
  std::memcpy(BlobBytes(), "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12);
  const struct {
    const char* What;
    uint16_t Command;
    ValueId Id;
    uint32_t Value;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"id 0 is the build time", 0x0300, 0, 0, {Answer(0x0100, 0, 0x59B49AC2)}},
      {"id 0 with a sub-index", 0x0301, 0, 0, {Answer(0x0101, 0, 0)}},
      {"a number", 0x0300, Language, 0, {Answer(0x0100, Language, 3)}},
      {"a number with a sub-index", 0x0305, Language, 0, {Answer(0x0105, Language, 0)}},
      {"an unknown id gets no answer", 0x0300, Unknown, 0, {}},
      {"blob bytes 0-3", 0x0300, Blob, 0, {Answer(0x0100, Blob, 0x04030201)}},
      {"blob bytes 8-11", 0x0302, Blob, 0, {Answer(0x0102, Blob, 0x0C0B0A09)}},
      {"past the blob", 0x0303, Blob, 0, {Answer(0x0103, Blob, 0)}},
      {"the highest sub-index the line carries", 0x037F, Blob, 0, {Answer(0x017F, Blob, 0)}},
      {"a unit alias is followed", 0x0300, SensorAlias, 0,
       {Answer(0x0100, SensorAlias, static_cast<uint32_t>(Value_GetById(SensorAlias)))}},
      {"a write", 0x0200, Language, 5, {Answer(0x0100, Language, 5)}},
      {"a write through the 0x04 range", 0x0400, Language, 6, {Answer(0x0100, Language, 6)}},
      {"a write with a sub-index writes nothing", 0x0201, Language, 9, {Answer(0x0101, Language, 0)}},
      {"a write of an unknown id gets no answer", 0x0200, Unknown, 1, {}},
      {"a blob write at offset 8", 0x0202, Blob, 0xA1B2C3D4, {Answer(0x0102, Blob, 0xA1B2C3D4)}},
      {"a blob write past its end", 0x0203, Blob, 0xEEEEEEEE, {Answer(0x0103, Blob, 0xEEEEEEEE)}},
      {"the storage key of an id", 0x1000, Language, 0, {Answer(0x1001, Language, Value_GetStorageKey(Language))}},
      {"the id of a storage key", 0x1100, 0, 766317539, {Answer(0x1101, Language, 766317539)}},
      {"an unknown key", 0x1100, 0, 12345, {Answer(0x1101, 0, 12345)}},
      {"the command set", 0x1300, 7, 7, {Answer(0x1301, 0, 174)}},
      {"an echo", 0x1700, 0x1234, 0xCAFEBABE, {Answer(0x1701, 0x1234, 0xCAFEBABE)}},
      {"a command nobody knows", 0x1800, 1, 1, {}},
      {"the start delay cleared", 0x0600, 0, 0, {}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Ask(C.Command, C.Id, C.Value), C.Expected) << C.What;
  EXPECT_EQ(Value_GetById(Language), 6);
  const uint8_t Expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(std::memcmp(BlobBytes(), Expected, 12), 0);
}

// A peer writes whole configurations back: beside the editors' ranges it
// may write what the controller's own set-up stores there, and no more.
TEST_F(BusCommandsTest, AWriteTakesWhatTheOwnSetUpStoresBeyondTheRanges) {
  const ValueId Function = Value_IdOf(3, AktorWert::Funktion);  // range 0..73: the function number
  const ValueId Instance = Value_IdOf(1, Solar_WfWert::Nr);      // no range: the editors do not step it
  const ValueId MinSpeed = Value_IdOf(4, AusgangWert::MinDrehzahl);  // 20..100
  const ValueId Sensor = Value_IdOf(1, Heizung_HeizkreisWert::Sensor2_Nr);  // 0..70
  const struct {
    ValueId Id;
    uint32_t Value;
    int32_t Stored;  // what the value reads after the write
  } Cases[] = {
      {Function, 39 + 256, 39 + 256},   // a heating circuit's pump, instance 1
      {Function, 74 + 256, 39 + 256},   // no such function
      {Function, 0x10000 + 39, 39 + 256},  // wider than its 16 bits
      {Instance, 1, 1},
      {MinSpeed, 1, 1},                 // a heat demand's signal output
      {MinSpeed, 2, 1},
      {MinSpeed, 20, 20},
      {Sensor, 78, 78},                 // the bus's remote sensor
      {Sensor, 72, 78},                 // a room controller's: no editor and no preset names it
      {Sensor, 79, 78},
      {Language, 17, 3},
  };
  Value_SetRawById(Language, 3);
  for (const auto& C : Cases) {
    EXPECT_EQ(Ask(0x0200, C.Id, C.Value),
              std::vector<std::string>{Answer(0x0100, C.Id, static_cast<uint32_t>(C.Stored))})
        << C.Id << " " << C.Value;
  }
}

TEST_F(BusCommandsTest, OnlyPacketsToTheOwnAddressAreCommands) {
  TakeSent(0);
  Receive(0, Encode20(0x3411, Tool, 0x0300, 0, 0));
  Receive(0, Encode20(0x0000, Tool, 0x1300, 0, 0));
  EXPECT_TRUE(TakeSent(0).empty());
  // The answer goes back to whoever asked.
  EXPECT_EQ(Ask(0x1300, 0, 0, 0x0042), std::vector<std::string>{Answer(0x1301, 0, 174, 0x0042)});
}

TEST_F(BusCommandsTest, CommandsHoldTheTransmitCyclesBackForTenSeconds) {
  Ask(0x0300, Language, 0);
  for (int Second = 0; Second < BUS_STARTVERZOEGERUNG; ++Second) {
    Bus_StarteSendezyklus(0);
    EXPECT_EQ(BusTask.Zustand, BUS_ZUSTAND_RUHE) << Second;
  }
  Bus_StarteSendezyklus(0);
  EXPECT_EQ(BusTask.Zustand, BUS_ZUSTAND_VOLL);
  // 0x0600 lifts the hold at once.
  BusTask.Zustand = BUS_ZUSTAND_RUHE;
  Ask(0x1000, Language, 0);
  Ask(0x0600, 0, 0);
  Bus_StarteSendezyklus(1);
  EXPECT_EQ(BusTask.Zustand, BUS_ZUSTAND_NUR_AUSGAENGE);
}

TEST_F(BusCommandsTest, InputHoldByCommand) {
  static std::vector<int32_t> Holds;
  Holds.clear();
  static const BusAppHooks Hooks = {[](int32_t Resume) { Holds.push_back(Resume); }, nullptr};
  Bus_InstallAppHooks(&Hooks);
  EXPECT_TRUE(Ask(0x0700, 0, 0).empty());
  EXPECT_TRUE(Ask(0x0800, 0, 0).empty());
  EXPECT_EQ(Holds, (std::vector<int32_t>{0, 1}));
}

// Mend: writes from the bus are checked; a refused one leaves the value and
// answers with it.
TEST_F(BusCommandsTest, WritesOutsideTypeOrRangeAreRefused) {
  Value_SetRawById(Language, 2);
  Value_SetRawById(Bedienercode, 1234);
  Value_SetRawById(AutoSommerWinterzeit, 1);
  const int32_t AliasBefore = Value_GetById(SensorAlias);
  const struct {
    const char* What;
    ValueId Id;
    uint32_t Value;
    uint32_t Answered;
  } Cases[] = {
      {"above the nominal range", Language, 200, 2},
      {"beyond the type", Language, 0x102, 2},
      {"negative for an unsigned byte", Language, 0xFFFFFFFF, 2},
      {"a bit takes 0 or 1 only", AutoSommerWinterzeit, 2, 1},
      {"a unit alias", SensorAlias, 123, static_cast<uint32_t>(AliasBefore)},
      {"a computed value", Computed, 1, static_cast<uint32_t>(Value_GetById(Computed))},
      // A peer writing back what it read (0) would carry 0 into the meter's totals.
      {"a heat meter's carry value", Value_IdOf(1, WmzWert::WertUebertrag), 5, 0},
      {"a group node", Group, 1, static_cast<uint32_t>(Value_GetById(Group))},
      {"a text is no number", Text, 0x41414141, 0},
      {"the operator code is refused without showing it", Bedienercode, 99999, 0},
      {"a preset number the device lacks", Id_Schema, 9999, static_cast<uint32_t>(Value_GetById(Id_Schema))},
  };
  const Bytes TextBefore(static_cast<uint8_t*>(Value_FindDescriptor(Text)->Target.Variable()),
                         static_cast<uint8_t*>(Value_FindDescriptor(Text)->Target.Variable()) + 32);
  for (const auto& C : Cases) {
    EXPECT_EQ(Ask(0x0200, C.Id, C.Value), std::vector<std::string>{Answer(0x0100, C.Id, C.Answered)}) << C.What;
  }
  EXPECT_EQ(Value_GetById(Language), 2);
  EXPECT_EQ(Value_GetById(Bedienercode), 1234);
  EXPECT_EQ(Value_GetById(AutoSommerWinterzeit), 1);
  EXPECT_EQ(Value_GetById(Id_Schema), 0);
  EXPECT_EQ(Value_GetById(SensorAlias), AliasBefore);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(Value_FindDescriptor(Text)->Target.Variable()),
                  static_cast<uint8_t*>(Value_FindDescriptor(Text)->Target.Variable()) + 32),
            TextBefore);
  // Within range and type: written.
  EXPECT_EQ(Ask(0x0200, Language, 4), std::vector<std::string>{Answer(0x0100, Language, 4)});
  EXPECT_EQ(Ask(0x0200, AutoSommerWinterzeit, 0), std::vector<std::string>{Answer(0x0100, AutoSommerWinterzeit, 0)});
}

// A plain write passes the application's check as well (the range the plant
// gives now); what the own set-up stores beyond the static range does not
// ask it, and neither does a session, whose configuration is set up only
// after it.
TEST_F(BusCommandsTest, APlainWritePassesTheApplicationsCheck) {
  static std::vector<std::pair<int32_t, int32_t>> Asked;
  Asked.clear();
  static const BusAppHooks Hooks = {nullptr, [](int32_t Id, int32_t Value) {
                                      Asked.emplace_back(Id, Value);
                                      return Value > 4 ? -6 : 0;
                                    }};
  Bus_InstallAppHooks(&Hooks);
  const ValueId Instance = Value_IdOf(1, Solar_WfWert::Nr);  // no range: the editors do not step it
  Value_SetRawById(Language, 2);
  EXPECT_EQ(Ask(0x0200, Language, 5), std::vector<std::string>{Answer(0x0100, Language, 2)});
  EXPECT_EQ(Ask(0x0200, Language, 4), std::vector<std::string>{Answer(0x0100, Language, 4)});
  EXPECT_EQ(Ask(0x0200, Instance, 7), std::vector<std::string>{Answer(0x0100, Instance, 7)});
  EXPECT_EQ(Asked, (std::vector<std::pair<int32_t, int32_t>>{{Language, 5}, {Language, 4}}));
  Ask(0x1400, 0, 30);
  EXPECT_EQ(Ask(0x1500, Language, 6), std::vector<std::string>{Answer(0x1600, Language, 0)});
  EXPECT_EQ(Value_GetById(Language), 6);
  EXPECT_EQ(Asked.size(), 2u);
  Bus_InstallAppHooks(nullptr);
}

// Mend: the operator code never leaves the device: not in a read, not in a
// notice, not in a checksum over it alone.
TEST_F(BusCommandsTest, TheOperatorCodeIsNeverShown) {
  Value_SetById(Bedienercode, 1234);
  EXPECT_EQ(Bus_Wertaenderung.load(), 0u);
  Value_SetRawById(Bedienercode, 1234);
  EXPECT_EQ(Ask(0x0300, Bedienercode, 0), std::vector<std::string>{Answer(0x0100, Bedienercode, 0)});
  EXPECT_EQ(Ask(0x0200, Bedienercode, 4321), std::vector<std::string>{Answer(0x0100, Bedienercode, 0)});
  EXPECT_EQ(Bus_Wertaenderung.load(), 0u);
  Value_SetRawById(Bedienercode, 1234);
  // The checksum of the code alone is that of the code 0.
  const uint32_t WithCode = Bus_PruefsummeDerWerte(0x010E, Bedienercode, Bedienercode);
  Value_SetRawById(Bedienercode, 0);
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x010E, Bedienercode, Bedienercode), WithCode);
}

TEST_F(BusCommandsTest, NoticesOfChangedSettingsOnly) {
  Value_SetById(Language, 4);
  EXPECT_EQ(Bus_Wertaenderung.load(), uint64_t{Language} << 32 | 4);
  Value_SetById(Language, 7);  // a later change replaces the earlier one
  EXPECT_EQ(Bus_Wertaenderung.load(), uint64_t{Language} << 32 | 7);
  Bus_Wertaenderung.store(0);
  Value_SetById(Id_Systemzeit, 100);  // a volatile value
  Value_SetById(Computed, 1);
  Value_SetById(SensorAlias, 200);
  EXPECT_EQ(Bus_Wertaenderung.load(), 0u);
}

TEST_F(BusCommandsTest, ChecksumOfValuesIsTheCrc32OfTheirRecords) {
  Value_SetRawById(Language, 9);
  // Language and the operator code's neighbours: id, key and data of the
  // block-1 values from 70 to 72 (72 is a bit: no data).
  Bytes Records;
  auto Add = [&Records](uint32_t Value, int Width) {
    for (int i = 0; i < Width; ++i) Records.push_back(static_cast<uint8_t>(Value >> (8 * i)));
  };
  Add(Language, 2), Add(Value_GetStorageKey(Language), 4), Add(9, 4);
  Add(Bedienercode, 2), Add(Value_GetStorageKey(Bedienercode), 4), Add(0, 4);
  Add(AutoSommerWinterzeit, 2), Add(Value_GetStorageKey(AutoSommerWinterzeit), 4);
  const uint32_t Expected = Zvm_Crc32_Calculate(Records.data(), static_cast<int32_t>(Records.size()));
  EXPECT_EQ(Ask(0x1704, 0x010E, 72u << 16 | 66),
            std::vector<std::string>{Answer(0x1705, 0x010E, Expected)});
  // The first id above every id, and flags that select nothing: the CRC of
  // no bytes.
  EXPECT_EQ(Ask(0x1704, 0x010E, 0xFFFFu << 16 | 0xFFF0),
            std::vector<std::string>{Answer(0x1705, 0x010E, 0)});
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x000E, 1, 0xFFFF), 0u);
  // A raw text counts up to its terminating 0, a blob whole.
  std::memcpy(Value_FindDescriptor(Text)->Target.Variable(), "AB\0CD", 5);
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x0408, Text, Text), Zvm_Crc32_Calculate("AB", 3));
  std::memset(Value_FindDescriptor(Text)->Target.Variable(), 'x', 32);  // no terminator at all
  Bytes Full(32, 'x');
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x0408, Text, Text), Zvm_Crc32_Calculate(Full.data(), 32));
  std::memset(BlobBytes(), 0x5A, 12);
  Bytes BlobData(12, 0x5A);
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x0108, Blob, Blob), Zvm_Crc32_Calculate(BlobData.data(), 12));
  // Computed values, aliases and group nodes by their own bits.
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x2002, Computed, Computed), Zvm_Crc32_Calculate(&Computed, 2));
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x1002, SensorAlias, SensorAlias), Zvm_Crc32_Calculate(&SensorAlias, 2));
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x4002, Group, Group), Zvm_Crc32_Calculate(&Group, 2));
  EXPECT_EQ(Bus_PruefsummeDerWerte(0x0802, Id_Diagnostics, Id_Diagnostics),
            Zvm_Crc32_Calculate(&Id_Diagnostics, 2));
}

// The remote session and its mends: it belongs to the address that opened
// it, its duration is bounded and 0 or less opens none.
TEST_F(BusCommandsTest, RemoteSessionLifeCycle) {
  static const MenuDescriptor Pages[MENU_PAGE_COUNT] = {};
  Menu_InstallPages(Pages, MENU_PAGE_COUNT);
  Menu_EnterMenu(MENU_ID_MAIN);
  constexpr uint16_t Other = 0x0020;
  const uint32_t Minus = static_cast<uint32_t>(BUS_ERGEBNIS_KEINE_SITZUNG);
  const uint32_t Foreign = static_cast<uint32_t>(BUS_ERGEBNIS_FREMDE_SITZUNG);

  EXPECT_EQ(Ask(0x1500, Language, 3), std::vector<std::string>{Answer(0x1600, Language, Minus)});
  EXPECT_EQ(Ask(0x1402, 0, 0), std::vector<std::string>{Answer(0x1403, 0, Minus)});
  for (uint32_t Bad : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(Ask(0x1400, 0, Bad), std::vector<std::string>{Answer(0x1401, 0, static_cast<uint32_t>(-1018))})
        << Bad;
    EXPECT_EQ(BusTask.SitzungDauer, 0);
  }
  EXPECT_FALSE(Settings_IsWriteLocked());

  EXPECT_EQ(Ask(0x1400, 0, 0x7FFFFFFF), std::vector<std::string>{Answer(0x1401, 0, 0)});
  EXPECT_EQ(BusTask.SitzungDauer, BUS_SITZUNG_HOECHSTDAUER);
  EXPECT_TRUE(Settings_IsWriteLocked());
  EXPECT_EQ(Menu_GetCurrentMenuId(), MENU_ID_BUSY);
  EXPECT_TRUE(Menu_IsMenuOnStack(MENU_ID_MAIN));
  // No transmit cycle while it runs.
  BusTask.Startverzoegerung = 0;
  Bus_StarteSendezyklus(0);
  EXPECT_EQ(BusTask.Zustand, BUS_ZUSTAND_RUHE);

  // Another address can neither write, end nor take it over.
  EXPECT_EQ(Ask(0x1500, Language, 3, Other), std::vector<std::string>{Answer(0x1600, Language, Foreign, Other)});
  EXPECT_EQ(Ask(0x1402, 0, 0, Other), std::vector<std::string>{Answer(0x1403, 0, Foreign, Other)});
  EXPECT_EQ(Ask(0x1400, 0, 30, Other), std::vector<std::string>{Answer(0x1401, 0, Foreign, Other)});
  EXPECT_NE(Value_GetById(Language), 3);

  // The owner's writes: numbers raw and checked, blobs by offset.
  const struct {
    uint16_t Command;
    ValueId Id;
    uint32_t Value;
    int32_t Result;
  } Writes[] = {
      {0x1500, Language, 3, 0},
      {0x1500, Language, 300, BUS_ERGEBNIS_VERSATZ},
      {0x1500, SensorAlias, 3, BUS_ERGEBNIS_ABGELEHNT},
      {0x1500, Text, 3, BUS_ERGEBNIS_ABGELEHNT},
      {0x1501, Language, 4, BUS_ERGEBNIS_UNTERINDEX},
      {0x1500, Unknown, 1, BUS_ERGEBNIS_UNBEKANNT},
      {0x1501, Blob, 0x44332211, 0},
      {0x1503, Blob, 0x44332211, BUS_ERGEBNIS_VERSATZ},
  };
  for (const auto& W : Writes) {
    EXPECT_EQ(Ask(W.Command, W.Id, W.Value),
              std::vector<std::string>{Answer(static_cast<uint16_t>(W.Command + 0x0100), W.Id,
                                              static_cast<uint32_t>(W.Result))})
        << std::hex << W.Command << " " << W.Id;
  }
  EXPECT_EQ(Value_GetById(Language), 3);
  EXPECT_EQ(std::memcmp(BlobBytes() + 4, "\x11\x22\x33\x44", 4), 0);
  EXPECT_EQ(Bus_Wertaenderung.load(), 0u);  // session writes notify nobody

  // A second 0x1400 of the owner restarts it.
  for (int i = 0; i < 5; ++i) Bus_TickSekunde();
  EXPECT_EQ(Ask(0x1400, 0, 20), std::vector<std::string>{Answer(0x1401, 0, 0)});
  EXPECT_EQ(BusTask.SitzungDauer, 20);
  EXPECT_EQ(BusTask.SitzungVergangen, 0);

  // The end: commissioning done, the lock released, settings saved.
  Value_SetRawById(Id_InbetriebnahmeAbgeschlossen, 0);
  EXPECT_EQ(Ask(0x1402, 0, 0), std::vector<std::string>{Answer(0x1403, 0, 0)});
  EXPECT_EQ(BusTask.SitzungDauer, 0);
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbgeschlossen), 1);
  EXPECT_FALSE(Settings_IsWriteLocked());
  EXPECT_EQ(BusTask.Startverzoegerung, BUS_STARTVERZOEGERUNG);
}

TEST_F(BusCommandsTest, AnIdleSessionRunsOutAndItsLockLapses) {
  EXPECT_EQ(Ask(0x1400, 0, 3), std::vector<std::string>{Answer(0x1401, 0, 0)});
  for (int Second = 0; Second < 3; ++Second) {
    Bus_TickSekunde();
    Settings_CountDownWriteLocks();
  }
  // A write resets the idle seconds.
  EXPECT_EQ(Ask(0x1500, Language, 1), std::vector<std::string>{Answer(0x1600, Language, 0)});
  for (int Second = 0; Second < 3; ++Second) {
    Bus_TickSekunde();
    Settings_CountDownWriteLocks();
    EXPECT_GT(BusTask.SitzungDauer, 0) << Second;
  }
  Bus_TickSekunde();
  EXPECT_EQ(BusTask.SitzungDauer, 0);
  EXPECT_EQ(Ask(0x1500, Language, 2), std::vector<std::string>{Answer(0x1600, Language,
                                                                       static_cast<uint32_t>(BUS_ERGEBNIS_KEINE_SITZUNG))});
  EXPECT_TRUE(Settings_IsWriteLocked());
  for (int Second = 0; Second < SETTINGS_LOCK_SECONDS; ++Second) Settings_CountDownWriteLocks();
  EXPECT_FALSE(Settings_IsWriteLocked());
  EXPECT_EQ(Value_GetById(Id_InbetriebnahmeAbgeschlossen), 0);  // not ended by the tool
}

TEST_F(BusCommandsTest, ModuleAnswersFillTheSensorSlotsAndAgeTheModule) {
  const Bytes Input0 = {0x10, 0x27, 0x00, 0x00};  // 10000 milliohms
  const Bytes Input5 = {0xFF, 0xFF, 0xFF, 0x7F};
  Receive(0, Encode10(Own, 0x6652, 0x0100, {Input0, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, Input5}));
  EXPECT_EQ(Bus_ModulEingangswerte[6], 10000u);
  EXPECT_EQ(Bus_ModulEingangswerte[9], 3u);
  EXPECT_EQ(Bus_ModulEingangswerte[11], 0x7FFFFFFFu);
  EXPECT_EQ(Bus_ModulAlter[1], 0);
  EXPECT_EQ(Bus_ModulAlter[0], BUS_ALTER_MAXIMUM);
  for (int Tick = 0; Tick < 9000; ++Tick) Bus_Tick20ms();
  EXPECT_EQ(Bus_ModulAlter[1], BUS_ALTER_ONLINE_GRENZE);
  for (int Tick = 0; Tick < 30000; ++Tick) Bus_Tick20ms();
  EXPECT_EQ(Bus_ModulAlter[1], BUS_ALTER_MAXIMUM);

  // A header without frames marks the module present.
  Receive(0, Encode10(Own, 0x6655, 0x0100, {}));
  EXPECT_EQ(Bus_ModulAlter[4], 0);
  // Not from a module, not to the controller, not the answer command.
  for (const Bytes& Packet : {Encode10(Own, 0x6650, 0x0100, {{9, 9, 9, 9}}), Encode10(Own, 0x6656, 0x0100, {{9, 9, 9, 9}}),
                              Encode10(0x3411, 0x6651, 0x0100, {{9, 9, 9, 9}}),
                              Encode10(Own, 0x6651, 0x0200, {{9, 9, 9, 9}})}) {
    Receive(0, Packet);
  }
  EXPECT_EQ(Bus_ModulEingangswerte[0], BUS_EINGANG_UNBEKANNT);
  EXPECT_EQ(Bus_ModulAlter[0], BUS_ALTER_MAXIMUM);
}

TEST_F(BusCommandsTest, RoomControllerAnswersFillTheirRecords) {
  // Frame 0: temperature, humidity, set temperature, operating mode; frame 1:
  // pressure, state word, (unused), validity bits.
  Receive(0, Encode30(0x0000, 0x2163, 5,
                      {{0x34, 0x08, 0x88, 0x13, 0x6C, 0x07, 0x03}, {0xE8, 0x03, 0x01, 0x80, 0x00, 0x00, 0x2F}}));
  const BusRaumgeraet& R = Bus_Raumgeraet[2];
  EXPECT_EQ(R.Temperatur, 2100);
  EXPECT_EQ(R.Luftfeuchtigkeit, 5000);
  EXPECT_EQ(R.Solltemperatur, 1900);
  EXPECT_EQ(R.Betriebsart, 3);
  EXPECT_EQ(R.Druck, 1000);
  EXPECT_EQ(R.Zustand, 0x8001);
  EXPECT_EQ(R.Gueltig, 0x2F);
  EXPECT_EQ(R.Alter, 0);
  // Only room controllers 1..7 and their answer command.
  for (uint16_t Source : {0x2160, 0x2168, 0x2171, 0x6651}) {
    Receive(0, Encode30(Own, Source, 5, {{1, 1, 1, 1, 1, 1, 1}}));
  }
  Receive(0, Encode30(Own, 0x2161, 4, {{1, 1, 1, 1, 1, 1, 1}}));
  for (int Rc = 0; Rc < 7; ++Rc) {
    if (Rc != 2) {
      EXPECT_EQ(Bus_Raumgeraet[Rc].Alter, BUS_ALTER_MAXIMUM) << Rc;
    }
  }
}

TEST_F(BusCommandsTest, RemoteTemperatureFromTheDisplayUnitsBlockList) {
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Status), SENSORSTATUS_FEHLER);
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), 9999);
  // Block (2, 10) with two frames, then block (1, 21) and its temperature.
  Receive(1, Encode10(0x0015, 0x0042, 0x0100,
                      {{2, 10, 0, 0}, {0x10, 0x00, 0x20, 0x00}, {0x30, 0, 0, 0}, {1, 21, 0, 0}, {0x00, 0x01, 0, 0}}));
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), 256);
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_F), 780);
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Status), SENSORSTATUS_GUELTIG);
  // Kind 1 counts only from its own source; out of range is kept with status 8.
  Receive(1, Encode10(0x0015, 0x0042, 0x0100, {{1, 1, 0, 0}, {0x64, 0, 0, 0}}));
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), 256);
  Receive(1, Encode10(0x0015, 0x111D, 0x0100, {{1, 1, 0, 0}, {0x60, 0xE0, 0, 0}}));  // -8096
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), -8096);
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_F), -8096);
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Status), SENSORSTATUS_FEHLER);
  Receive(1, Encode10(0x0015, 0x111D, 0x0100, {{1, 1, 0, 0}, {0xFB, 0xFF, 0, 0}}));  // -0.5 degC
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_F), 311);
  // Sixty seconds without a reading: no value.
  for (int Tick = 0; Tick < BUS_FERNFUEHLER_ALTER_MAXIMUM - 1; ++Tick) Bus_Tick20ms();
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Status), SENSORSTATUS_GUELTIG);
  Bus_Tick20ms();
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), 9999);
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Status), SENSORSTATUS_FEHLER);
  // On UART 0 the same packet is no remote temperature.
  Receive(0, Encode10(0x0015, 0x0042, 0x0100, {{1, 21, 0, 0}, {0x00, 0x01, 0, 0}}));
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), 9999);
}

TEST_F(BusCommandsTest, ProductionTestEchoOnTheSecondLine) {
  static int32_t Active = 0;
  static ControlAppHooks Hooks{};
  Hooks.IsProductionTestActive = [] { return Active; };
  Control_InstallAppHooks(&Hooks);
  Value_SetRawById(Id_Produktionstest_ZA_RX, 0);
  Value_SetRawById(Id_Produktionstest_ZA_TX, 0);
  Receive(1, Encode20(Own, Tool, 0x1300, 0, 0));
  EXPECT_TRUE(TakeSent(1).empty());  // only while the test runs
  Active = 1;
  Receive(1, Encode20(Own, Tool, 0x1300, 0, 0));
  Receive(1, Encode20(Own, Tool, 0x1700, 0x55AA, 0x12345678));
  Receive(1, Encode20(Own, Tool, 0x0300, 0, 0));  // no other command
  EXPECT_EQ(TakeDecoded(1), (std::vector<std::string>{Answer(0x1301, 0, 32), Answer(0x1701, 0x55AA, 0x12345678)}));
  EXPECT_TRUE(TakeSent(0).empty());
  EXPECT_EQ(Value_GetById(Id_Produktionstest_ZA_RX), 2);
  // The controller's own packets looped back count as sent.
  Receive(1, Encode20(0x0010, Own, 0x0500, 0, 0));
  Receive(1, Encode20(0x0010, 0x0042, 0x0500, 0, 0));
  EXPECT_EQ(Value_GetById(Id_Produktionstest_ZA_TX), 1);
  Control_InstallAppHooks(nullptr);
}

// Mend: outside input never reaches past the tables it indexes.
TEST_F(BusCommandsTest, HostileInputStaysWithinItsTables) {
  // A module answer of eight frames: the two past the six inputs are
  // dropped, the next module's inputs stay; the last frame that would mark
  // the module present is one of them.
  std::vector<Bytes> Eight;
  for (uint8_t i = 0; i < 8; ++i) Eight.push_back({static_cast<uint8_t>(0xA0 + i), 0, 0, 0});
  Receive(0, Encode10(Own, 0x6651, 0x0100, Eight));
  EXPECT_EQ(Bus_ModulEingangswerte[5], 0xA5u);
  EXPECT_EQ(Bus_ModulEingangswerte[6], BUS_EINGANG_UNBEKANNT);
  EXPECT_EQ(Bus_ModulEingangswerte[7], BUS_EINGANG_UNBEKANNT);
  EXPECT_EQ(Bus_ModulAlter[0], BUS_ALTER_MAXIMUM);
  // Module 5's frame 6 would be past the whole table.
  Receive(0, Encode10(Own, 0x6655, 0x0100, Eight));
  EXPECT_EQ(Bus_ModulEingangswerte[29], 0xA5u);

  // A room-controller answer of three frames: the third is dropped, the
  // next record untouched.
  const BusRaumgeraet Next = Bus_Raumgeraet[1];
  Receive(0, Encode30(Own, 0x2161, 5, {{1, 0, 2, 0, 3, 0, 4}, {5, 0, 6, 0, 7, 0, 8}, {9, 9, 9, 9, 9, 9, 9}}));
  EXPECT_EQ(Bus_Raumgeraet[0].Gueltig, 8);
  EXPECT_EQ(Bus_Raumgeraet[0].Alter, BUS_ALTER_MAXIMUM);
  EXPECT_EQ(std::memcmp(&Bus_Raumgeraet[1], &Next, sizeof Next), 0);
  // Room controller 7 with three frames: nothing past the last record.
  Receive(0, Encode30(Own, 0x2167, 5, {{1, 0, 2, 0, 3, 0, 4}, {5, 0, 6, 0, 7, 0, 8}, {9, 9, 9, 9, 9, 9, 9}}));
  EXPECT_EQ(Bus_Raumgeraet[6].Temperatur, 1);

  // A block list whose counts run past any byte: the block index is wide.
  Receive(1, Encode10(0x0015, 0x0042, 0x0100, {{200, 21, 0, 0}, {0x2C, 0x01, 0, 0}, {0x00, 0x7F, 0, 0}}));
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), 300);
  Receive(1, Encode10(0x0015, 0x0042, 0x0100, {{0xFF, 0x15, 0, 0}, {0xFF, 0x15, 0, 0}}));
  EXPECT_EQ(Value_GetById(Id_Bus_Fern_Wert_C), static_cast<int16_t>(0x15FF));
  EXPECT_EQ(BusTask.FernBlockIndex, 256);

  // A frame count the header promises but never delivers, and stray bytes:
  // the next packet is read whole.
  Receive(0, Encode10(Own, 0x6652, 0x0100, {{1, 0, 0, 0}}, 100));
  Receive(0, {0x80, 0xFF, 0x00, 0x7F});
  EXPECT_EQ(Ask(0x1300, 0, 0), std::vector<std::string>{Answer(0x1301, 0, 174)});

  // Bytes of a port the bus does not serve, and more bytes than the ring
  // holds, are dropped.
  EXPECT_EQ(Bus_EmpfangeByte(-1, 0xAA), 0);
  EXPECT_EQ(Bus_EmpfangeByte(2, 0xAA), 0);
  EXPECT_EQ(Bus_EmpfangeByte(0x7FFFFFFF, 0xAA), 0);
  for (int i = 0; i < 1000; ++i) Bus_EmpfangeByte(0, 0x55);
  uint32_t WakeUp = 100000;
  Bus_Task(&WakeUp);
  EXPECT_EQ(Ask(0x1300, 0, 0), std::vector<std::string>{Answer(0x1301, 0, 174)});
}

}  // namespace
}  // namespace bustest
