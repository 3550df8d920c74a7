// The bus task's transmit schedule on the recording host: the golden traces
// of a full and an outputs-only cycle for a fixed settings fixture, the
// module outputs from actuator requests, the rotation of the modules and
// room controllers, the value-change notice, the addresses built from
// settings, and the wake-up the task asks of the main cycle.
//
// The golden traces are tests/bus/data/cycle_*.trace (milliseconds into the
// cycle and the bytes of each flush); test_buspeer.py reads them with the
// peer codec. ZVM_WRITE_BUS_TRACES=1 writes them anew from this test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bus/bus_task_fixture.h"
#include "control/common/actuators.h"
#include "values/named_values.h"

namespace bustest {
namespace {

std::string HexOf(const Bytes& Data) { return Hex(Data.data(), Data.size()); }

class BusScheduleTest : public BusTaskTest {
 protected:
  // Runs the bus as the main cycle does until the cycle ends: passes while a
  // step is due, then the 20 ms tick. One line per flush that sent bytes:
  // the milliseconds since the start and the bytes.
  std::vector<std::string> RunCycle(int32_t NurAusgaenge) {
    TakeSent(0);
    Bus_StarteSendezyklus(NurAusgaenge);
    std::vector<std::string> Trace;
    for (int Tick = 0; Tick < 2000 && BusTask.Zustand >= 0; ++Tick) {
      while (BusTask.Zustand >= 0 && BusTask.Sendeverzoegerung == 0) {
        uint32_t WakeUp = 100000;
        Bus_Task(&WakeUp);
        Bytes Sent = TakeSent(0);
        if (!Sent.empty()) {
          char Time[16];
          std::snprintf(Time, sizeof Time, "%5d ", Tick * 20);
          Trace.push_back(Time + HexOf(Sent));
        }
      }
      Bus_Tick20ms();
    }
    EXPECT_EQ(BusTask.Zustand, BUS_ZUSTAND_RUHE) << "the cycle ended";
    return Trace;
  }

  static std::vector<std::string> DecodeTrace(const std::vector<std::string>& Trace) {
    Bytes All;
    for (const std::string& Line : Trace) {
      for (size_t i = 6; i + 1 < Line.size(); i += 2) {
        All.push_back(static_cast<uint8_t>(std::stoul(Line.substr(i, 2), nullptr, 16)));
      }
    }
    return Decode(All);
  }

  static void CompareWithGolden(const std::vector<std::string>& Trace, const std::string& Name) {
    const std::string Path = std::string(ZVM_BUS_TEST_DATA) + "/" + Name;
    if (const char* Write = std::getenv("ZVM_WRITE_BUS_TRACES"); Write != nullptr && Write[0] == '1') {
      std::ofstream Out(Path);
      for (const std::string& Line : Trace) Out << Line << "\n";
    }
    std::ifstream In(Path);
    std::vector<std::string> Golden;
    for (std::string Line; std::getline(In, Line);) Golden.push_back(Line);
    EXPECT_EQ(Trace, Golden) << Path;
  }

  static void Set(ValueId Id, int32_t Value) { Value_SetRawById(Id, Value); }

  // The fixed settings and live values of the golden traces.
  static void SetFixture() {
    const int32_t Temperatures[] = {215, -52, 654, 200, 450, 300, 1234, -1, 0, 999};
    for (int32_t S = 1; S <= 10; ++S) Set(Value_IdOf(S, SensorWert::Wert_C), Temperatures[S - 1]);
    Set(Value_IdOf(21, SensorWert::Wert_C), -150);
    Set(Value_IdOf(22, SensorWert::Wert_C), 855);
    Set(Value_IdOf(16, SensorVolumenstromWert::Wert_LpH), 1200);
    Set(Value_IdOf(21, SensorVolumenstromWert::Wert_LpH), 360000);
    Set(Value_IdOf(21, SensorDruckWert::Wert_Bar), 150);
    Set(Value_IdOf(22, SensorDruckWert::Wert_Bar), 25);
    Set(Value_IdOf(21, SensorLuftfeuchtigkeitWert::Wert), 45);
    Set(Value_IdOf(22, SensorLuftfeuchtigkeitWert::Wert), 55);
    const int32_t Relays[] = {100, 0, 30, 70, 0, 0, 100, 50, 10, 20, 0, 0, 0, 100};
    for (int32_t R = 1; R <= 14; ++R) Set(Value_IdOf(R, RelaisWert::Wert), Relays[R - 1]);
    for (int32_t A = 1; A <= 4; ++A) Set(Value_IdOf(A, AusgangWert::Wert), 25 * (A - 1));
    Set(Id_Systemdatum, 0x2E0A1B3C);
    Set(Id_Error_AktuelleFehlerMaske, 0x00000005);
    Set(Id_Error_AktuelleWarnungsMaske, static_cast<int32_t>(0x80000100u));
    Set(Id_Heizung_WfX_ThDesinfektion_Anzahl, 2);
    Set(Id_Heizung_WfX_ThDesinfektion_ErfolgreichNr, 1);
    Set(Id_Heizung_WfX_ThDesinfektion_AbgebrochenNr, 2);
    Set(Id_Heizung_WfX_ThDesinfektion_ErfolgreichMaske, 0x0001);
    Set(Id_Heizung_WfX_ThDesinfektion_AbgebrochenMaske, 0x0002);
    Set(Id_Heizung_WfX_ThDesinfektion_ErfolgreichZeitstempel, 0x2E000000);
    Set(Id_Heizung_WfX_ThDesinfektion_AbgebrochenZeitstempel, 0x2E000100);
    // Heating circuits 1 and 3 named; circuit 1 set up.
    Set(Value_IdOf(1, Heizung_HeizkreisWert::Name), 1);
    Set(Value_IdOf(1, Heizung_HeizkreisWert::TVorlaufSoll_C), 385);
    Set(Value_IdOf(1, Heizung_HeizkreisWert::Betriebsstatus), 3);
    Set(Value_IdOf(1, Heizung_HeizkreisWert::Kuehlung_Taupunkt_Wert_C), 150);
    Set(Value_IdOf(3, Heizung_HeizkreisWert::Name), 7);
    Set(Value_IdOf(3, Heizung_HeizkreisWert::TVorlaufSoll_C), -200);
    // Heat meters: 1 of type 1 as number 1, 2 of type 1 as number 2, 4 a
    // pulse meter as number 3, 5 of type 1 as number 100 (whose address
    // cannot go on the line).
    Set(Value_IdOf(1, WmzWert::Wert_Wh), 123456789);
    Set(Value_IdOf(1, WmzWert::Type), 1);
    Set(Value_IdOf(1, WmzWert::Nr), 1);
    Set(Value_IdOf(1, WmzWert::Wert_GWh), 7);
    Set(Value_IdOf(2, WmzWert::Type), 1);
    Set(Value_IdOf(2, WmzWert::Nr), 2);
    Set(Value_IdOf(2, WmzWert::Leistung_W), 2500);
    Set(Value_IdOf(4, WmzWert::Type), 2);
    Set(Value_IdOf(4, WmzWert::Nr), 3);
    Set(Value_IdOf(4, WmzWert::Impulszaehler_Zaehlerstand), 4242);
    Set(Value_IdOf(5, WmzWert::Type), 1);
    Set(Value_IdOf(5, WmzWert::Nr), 100);
    // Module 2 and room controller 3 activated.
    Set(Value_IdOf(2, ModulWert::Aktiviert), 1);
    for (int32_t S = 33; S <= 38; ++S) Set(Value_IdOf(S, SensorWert::Wert_C), 10 * S);
    for (int32_t R = 21; R <= 25; ++R) Set(Value_IdOf(R, RelaisWert::Wert), R);
    Set(Value_IdOf(3, RcWert::Aktiviert), 1);
    // Module relay requests: module 2 R1 60 % for 30 s then off for 90 s,
    // R3 steadily on.
    const ZccUmgebungCallbacks* C = Aktoren_GetCallbacks();
    C->RelaisSetzen(Aktoren_GetUmgebung(), 21, 60, 30, 0, 90);
    C->RelaisSetzen(Aktoren_GetUmgebung(), 23, 100, 0, 0, 0);
    // A changed setting waits for its notice.
    Value_SetById(Id_Language, 2);
  }
};

TEST_F(BusScheduleTest, GoldenFullAndOutputsOnlyCycles) {
  SetFixture();
  const std::vector<std::string> Full = RunCycle(0);
  CompareWithGolden(Full, "cycle_full.trace");
  const std::vector<std::string> Calls = DecodeTrace(Full);
  // Every packet as the schedule lists it, in its order; sources from the
  // edition's bases and the meters' numbers.
  std::vector<std::string> Headers;
  for (const std::string& Call : Calls) {
    if (Call.find(" -1 -") != std::string::npos || Call.rfind("20 ", 0) == 0) Headers.push_back(Call);
  }
  EXPECT_EQ(Headers, (std::vector<std::string>{
                         Header10(0x0010, Own, 0x0100, 17),
                         Header10(0x0010, Own, 0x0140, 4),
                         Header10(0x0015, Own, 0x0100, 14),
                         Header10(0x0010, 0x3521, 0x0100, 2),  // heating circuit 1
                         Header10(0x0010, 0x3523, 0x0100, 2),  // heating circuit 3
                         Header10(0x0010, 0x3531, 0x0100, 10),  // heat meter 1, number 1: the base
                         Header10(0x0010, 0x3532, 0x0100, 10),  // heat meter 2, number 2
                         Header10(0x0010, 0x3553, 0x0100, 6),   // pulse meter 4, number 3
                         Header10(0x0010, 0x3542, 0x0100, 5),   // module 2
                         Header10(0x6651, Own, 0x0200, 10),     // module 1 by rotation
                         Header10(0x6652, Own, 0x0200, 10),     // module 2 activated
                         Header30(0x2161, Own, 4, 0),           // room controller 1 by rotation
                         Header30(0x2163, Own, 4, 0),           // room controller 3 activated
                         Packet20(0x0000, Own, 0x0900, Id_Language, 2),
                         Packet20(0x0000, Own, 0x0500, 0, 0),
                     }));
  EXPECT_EQ(Calls.size(), Headers.size() + 17 + 4 + 14 + 2 * 2 + 10 * 2 + 6 + 5 + 10 * 2);
  // Frames of the fixture: S1 and S2, the date, the warning mask with bit 31.
  EXPECT_EQ(Calls[1], Frame10(0x0010, Own, 0x0100, 17, 0, {0xD7, 0x00, 0xCC, 0xFF}));
  EXPECT_EQ(Calls[15], Frame10(0x0010, Own, 0x0100, 17, 14, {0x3C, 0x1B, 0x0A, 0x2E}));
  EXPECT_EQ(Calls[17], Frame10(0x0010, Own, 0x0100, 17, 16, {0x00, 0x01, 0x00, 0x80}));
  EXPECT_EQ(BusTask.ModulIndex, 1);
  EXPECT_EQ(BusTask.RaumreglerIndex, 1);
  EXPECT_EQ(Bus_Wertaenderung.load(), 0u);

  const std::vector<std::string> Outputs = RunCycle(1);
  CompareWithGolden(Outputs, "cycle_outputs.trace");
  Headers.clear();
  for (const std::string& Call : DecodeTrace(Outputs)) {
    if (Call.find(" -1 -") != std::string::npos || Call.rfind("20 ", 0) == 0) Headers.push_back(Call);
  }
  // No live values, the same rotation, no notice pending.
  EXPECT_EQ(Headers, (std::vector<std::string>{
                         Header10(0x6651, Own, 0x0200, 10),
                         Header10(0x6652, Own, 0x0200, 10),
                         Header30(0x2161, Own, 4, 0),
                         Header30(0x2163, Own, 4, 0),
                         Packet20(0x0000, Own, 0x0500, 0, 0),
                     }));
  EXPECT_EQ(BusTask.ModulIndex, 1);
  EXPECT_EQ(BusTask.RaumreglerIndex, 1);
}

TEST_F(BusScheduleTest, ModuleOutputsFromActuatorRequests) {
  const ZccUmgebungCallbacks* C = Aktoren_GetCallbacks();
  Set(Value_IdOf(1, ModulWert::Aktiviert), 1);
  C->RelaisSetzen(Aktoren_GetUmgebung(), 16, 60, 30, 20, 90);   // R1: 60 % 30 s, 20 % 90 s
  C->RelaisSetzen(Aktoren_GetUmgebung(), 18, 100, 0, 0, 0);     // R3: on, no times
  C->RelaisSetzen(Aktoren_GetUmgebung(), 20, 0, 0, 0, 0xFFFF);  // R5: off for long
  std::vector<std::string> Module;
  for (const std::string& Call : DecodeTrace(RunCycle(1))) {
    if (Call.rfind("10 6651", 0) == 0) Module.push_back(Call);
  }
  auto F = [](int Index, const Bytes& Data) { return Frame10(0x6651, Own, 0x0200, 10, Index, Data); };
  EXPECT_EQ(Module, (std::vector<std::string>{
                        Header10(0x6651, Own, 0x0200, 10),
                        F(0, {60, 30, 0, 0}), F(1, {20, 90, 0, 0}),  // R1: on and off phase
                        F(2, {0, 0, 0, 0}), F(3, {0, 1, 0, 0}),      // R2: no request, off time 1
                        F(4, {100, 0, 0, 0}), F(5, {0, 1, 0, 0}),    // R3: no times, off time 1
                        F(6, {0, 0, 0, 0}), F(7, {0, 1, 0, 0}),
                        F(8, {0, 0, 0, 0}), F(9, {0, 0xFF, 0xFF, 0}),
                    }));
}

TEST_F(BusScheduleTest, ModulesAndRoomControllersTakeTurnsInFullCycles) {
  // The KWV edition has three modules and addresses from 0x3411.
  fakehost::ResetAll();
  fakehost::components::SetArticleNumber(1);
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsVolatile();
  ASSERT_EQ(Platform_Initialize(1), 0);
  ASSERT_EQ(Bus_Initialisiere(), 0);
  EXPECT_EQ(BusTask.EigeneAdresse, 0x3411);
  std::vector<std::string> Polled;
  for (int Cycle = 0; Cycle < 9; ++Cycle) {
    std::string Line;
    for (const std::string& Call : DecodeTrace(RunCycle(0))) {
      if (Call.find(" -1 -") == std::string::npos) continue;
      if (Call.rfind("10 665", 0) == 0 || Call.rfind("30 216", 0) == 0) Line += Call.substr(3, 4) + " ";
    }
    Polled.push_back(Line);
  }
  EXPECT_EQ(Polled, (std::vector<std::string>{"6651 2161 ", "6652 2162 ", "6653 2163 ", "2164 ", "6651 2165 ",
                                              "6652 2166 ", "6653 2167 ", "", "6651 2161 "}));
}

TEST_F(BusScheduleTest, OneNoticeWithTheLatestValue) {
  Value_SetById(Id_Language, 3);
  Value_SetById(Id_Language, 5);
  Value_SetById(Id_Systemzeit, 600);  // not a setting
  std::vector<std::string> Notices;
  for (int Cycle = 0; Cycle < 2; ++Cycle) {
    for (const std::string& Call : DecodeTrace(RunCycle(1))) {
      if (Call.rfind("20 0000 3511 900", 0) == 0) Notices.push_back(Call);
    }
  }
  EXPECT_EQ(Notices, std::vector<std::string>{Packet20(0x0000, Own, 0x0900, Id_Language, 5)});
}

// Mend: a source address built from a meter's number is sent only when both
// its bytes are 7-bit; the meter's packet is left out otherwise.
TEST_F(BusScheduleTest, MeterAddressesThatTheLineCannotCarryAreNotSent) {
  const struct {
    int32_t Nr;
    int32_t HeatMeter;   // the source of a type-1 meter; -1: nothing sent
    int32_t PulseMeter;  // of a type-2 meter
  } Cases[] = {{1, 0x3531, 0x3551},  {0, 0x3530, 0x3550},   {47, 0x355F, 0x357F}, {48, 0x3560, -1},
               {79, 0x357F, -1},     {80, -1, -1},          {127, -1, -1},        {-49, -1, 0x351F},
               {-48, 0x3500, 0x3520}};
  for (const auto& C : Cases) {
    Set(Value_IdOf(6, WmzWert::Type), 1);
    Set(Value_IdOf(6, WmzWert::Nr), C.Nr);
    Set(Value_IdOf(7, WmzWert::Type), 2);
    Set(Value_IdOf(7, WmzWert::Nr), C.Nr);
    std::vector<std::string> Expected;
    if (C.HeatMeter >= 0) Expected.push_back(Header10(0x0010, static_cast<uint16_t>(C.HeatMeter), 0x0100, 10));
    if (C.PulseMeter >= 0) Expected.push_back(Header10(0x0010, static_cast<uint16_t>(C.PulseMeter), 0x0100, 6));
    std::vector<std::string> Headers;
    size_t Frames = 0;
    for (const std::string& Call : DecodeTrace(RunCycle(0))) {
      // The meters' packets: to the live-value receiver, not from the own address.
      if (Call.rfind("10 0010 ", 0) != 0 || Call.substr(8, 4) == "3511") continue;
      if (Call.find(" -1 -") != std::string::npos) {
        Headers.push_back(Call);
      } else {
        ++Frames;
      }
    }
    EXPECT_EQ(Headers, Expected) << C.Nr;
    EXPECT_EQ(Frames, (C.HeatMeter >= 0 ? 10u : 0u) + (C.PulseMeter >= 0 ? 6u : 0u)) << C.Nr;
  }
}

TEST_F(BusScheduleTest, TheRoomTemperatureFrameWithoutAHeatingCircuit) {
  std::vector<std::string> Calls = DecodeTrace(RunCycle(0));
  const std::string Last = Frame10(0x0015, Own, 0x0100, 14, 13, {0x0F, 0x27, 0, 0});  // 9999
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), Last), Calls.end());
}

TEST_F(BusScheduleTest, StepsWaitForTheirTicksAndAskForAPassWhenDue) {
  uint32_t WakeUp = 100000;
  Bus_Task(&WakeUp);
  EXPECT_EQ(WakeUp, 100000u);  // idle
  Bus_StarteSendezyklus(0);
  Bus_Task(&WakeUp);  // step 1 sends and waits 10 ticks
  EXPECT_EQ(WakeUp, 100000u);
  EXPECT_EQ(BusTask.Sendeverzoegerung, 10);
  const size_t Sent = fakehost::components::UartSent(0).size();
  for (int Tick = 0; Tick < 9; ++Tick) {
    Bus_Tick20ms();
    Bus_Task(&WakeUp);
  }
  EXPECT_EQ(fakehost::components::UartSent(0).size(), Sent);
  Bus_Tick20ms();
  Bus_Task(&WakeUp);  // step 2
  EXPECT_GT(fakehost::components::UartSent(0).size(), Sent);
  // A step that sends nothing is followed at once, without a wait.
  BusTask.Zustand = 9;  // heating circuit 2, not named
  BusTask.Sendeverzoegerung = 0;
  WakeUp = 100000;
  Bus_Task(&WakeUp);
  EXPECT_EQ(WakeUp, 0u);
  EXPECT_EQ(BusTask.Zustand, 10);
  // A running cycle is not started again.
  Bus_StarteSendezyklus(1);
  EXPECT_EQ(BusTask.Zustand, 10);
}

// Over whole cycles, with nothing set up and with the fixture's items: a
// pass asks for the next one without a wait exactly when a step is due at
// once, and otherwise leaves the wake-up alone (the delay's end wakes the
// cycle), never asking for an early pass of its own; an idle bus asks for
// nothing and sends nothing.
TEST_F(BusScheduleTest, APassAsksForNoEarlyPassUnlessAStepIsDue) {
  for (bool Fixture : {false, true}) {
    SCOPED_TRACE(Fixture ? "fixture" : "nothing set up");
    SetUp();
    if (Fixture) SetFixture();
    Bus_StarteSendezyklus(0);
    int32_t AtOnce = 0;
    int32_t Quiet = 0;
    for (int Tick = 0; Tick < 2000 && BusTask.Zustand >= 0; ++Tick) {
      // Two passes a tick even while a delay counts (something else woke
      // the cycle): those ask for nothing.
      for (int Pass = 0; Pass < 100; ++Pass) {
        uint32_t WakeUp = 100000;
        Bus_Task(&WakeUp);
        const bool Due = BusTask.Zustand >= 0 && BusTask.Sendeverzoegerung == 0;
        ASSERT_EQ(WakeUp, Due ? 0u : 100000u) << "tick " << Tick << ", state " << BusTask.Zustand;
        ++(Due ? AtOnce : Quiet);
        if (!Due && Pass > 0) break;
      }
      Bus_Tick20ms();
    }
    ASSERT_EQ(BusTask.Zustand, BUS_ZUSTAND_RUHE);
    EXPECT_GT(AtOnce, 20);  // the steps of items not set up
    EXPECT_GT(Quiet, 20);
    TakeSent(0);
    for (int Tick = 0; Tick < 100; ++Tick) {
      uint32_t WakeUp = 100000;
      Bus_Task(&WakeUp);
      Bus_Tick20ms();
      EXPECT_EQ(WakeUp, 100000u);
    }
    EXPECT_TRUE(TakeSent(0).empty());
  }
}

TEST_F(BusScheduleTest, NothingBeforeTheBusStarts) {
  fakehost::ResetAll();
  ASSERT_EQ(Platform_Initialize(1), 0);
  Bus_StarteSendezyklus(0);
  uint32_t WakeUp = 100000;
  Bus_Task(&WakeUp);
  Bus_Tick20ms();
  Bus_EmpfangeByte(0, 0xAA);
  EXPECT_EQ(WakeUp, 100000u);
  EXPECT_TRUE(fakehost::components::UartSent(0).empty());
  EXPECT_EQ(BusTask.Zustand, BUS_ZUSTAND_RUHE);
}

}  // namespace
}  // namespace bustest
