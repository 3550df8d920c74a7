// The relay and output set-up and the start-up machine: which slots the
// settings define, the manual modes, settings out of range refused and
// reported, the actuator functions of the actuator records, and the steps of
// a run.
#include <gtest/gtest.h>

#include "control/common/actuators.h"
#include "control/common/io_setup.h"
#include "control/common/startup_context.h"
#include "control/control_fixture.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"

namespace {

using namespace steuerung;

// Writes settings by name, runs the set-up on the shared environment and reads back what it
// defined: sensor and relay slots, operating modes, minimum values and actuator connections. Each
// set-up run works from the settings as they are then, so a test can change some and run it again
// on the same environment. The last test leaves the fixture aside, prepares host and value store
// itself and drives the start-up machine call by call until it reports that it has finished.
class IoSetupTest : public SteuerungTest {
 protected:
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
  static void Einrichten() {
    App_DefiniereEinUndAusgaenge(U(), 1, 1);  // scheme 1: no solar circuit, no scheme relays
    Zcc_InvalidiereAktoren(U());
  }
  // A slot counts as defined when its device number is not 0. The walk is ascending, so the result
  // can be compared with a sorted literal list.
  static std::vector<int32_t> Sensoren() {
    std::vector<int32_t> Liste;
    for (int32_t S = 1; S <= 78; ++S) {
      if (Zcc_GetSensorGeraetNr(U(), S) != 0) Liste.push_back(S);
    }
    return Liste;
  }
  static std::vector<int32_t> Relais() {
    std::vector<int32_t> Liste;
    for (int32_t R = 1; R <= 46; ++R) {
      if (Zcc_GetRelaisGeraetNr(U(), R) != 0) Liste.push_back(R);
    }
    return Liste;
  }
  // Gives the targets of one channel as text, function id and channel joined by a slash, such as
  // "260/1" for function 0x0104 on channel 1.
  static std::string Ziel(uint16_t Quelle, uint8_t Kanal) { return VerbindungsZiel(U(), Quelle, Kanal); }
};

TEST_F(IoSetupTest, SlotsByTheSettings) {
  // The defaults give some of these inputs a type, so all ten are cleared to leave only the slots
  // that need no type setting.
  for (int S = 1; S <= 10; ++S) Setze("Sensor_Regler_S" + std::to_string(S) + "_Type", 0);
  Einrichten();
  EXPECT_EQ(Sensoren(), (std::vector<int32_t>{16, 78})) << "all types 0, no module, no circuit, no room unit";
  EXPECT_EQ(Relais(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7})) << "relays 8..15 are never defined";
  EXPECT_EQ(Zcc_GetAnzahlAusgaenge(U()), 4);

  Setze("Sensor_Regler_S2_Type", 4);
  Setze("Sensor_Regler_S3_Type", 6);
  Setze("SensorGrundfosAnalog_Regler_S22_Type", 3);
  Setze("Modul1_Aktiviert", 1);
  Setze("Sensor_Modul1_S2_Type", 1);
  Setze("Heizung_Heizkreis2_Type", 1);
  Setze("Heizung_Heizkreis2_OFernzugriff", 1);
  Setze("Heizung_Heizkreis2_Fernzugriff_Modus", 2);
  Setze("Rc4_Aktiviert", 1);
  Setze("Rc4_Bestueckung1", 0x01 | 0x08 | 0x20);
  Setze("Heizung_RelaisPumpe1_Aktiviert_Modus", 1);
  Einrichten();
  // Module inputs are Pt1000 unless set otherwise.
  EXPECT_EQ(Sensoren(), (std::vector<int32_t>{2, 3, 16, 22, 27, 28, 29, 30, 31, 32, 58, 65, 74, 78}));
  // The type setting is translated into a bit mask and not stored as it is: type 4 gives 0x0042
  // with two bits set, type 6 gives 0x0020 with one.
  EXPECT_EQ(Zcc_GetSensorTypMaske(U(), 2), 0x0042);
  EXPECT_EQ(Zcc_GetSensorTypMaske(U(), 3), 0x0020);
  EXPECT_EQ(Zcc_GetSensorTypMaske(U(), 22), 0x0101);
  // Module 1's inputs start at slot 27, so its input 2 is slot 27 + 2 - 1 = 28.
  EXPECT_EQ(Zcc_GetSensorGeraetNr(U(), 28), 2);
  EXPECT_EQ(Zcc_GetSensorTypMaske(U(), 65), 0x0042);
  EXPECT_EQ(Zcc_GetSensorTypMaske(U(), 74), 0x0002 | 0x0100 | 0x0008);
  EXPECT_EQ(Relais(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 43}));
  EXPECT_EQ(Zcc_GetRelaisGeraetNr(U(), 43), 7);
  EXPECT_EQ(Zcc_GetRelaisMehrfachBelegbar(U(), 43), 1);

  // A module switched off takes its inputs and relays along at the next run.
  Setze("Modul1_Aktiviert", 0);
  Einrichten();
  EXPECT_EQ(Zcc_GetSensorGeraetNr(U(), 28), 0);
  EXPECT_EQ(Zcc_GetRelaisGeraetNr(U(), 16), 0);
}

TEST_F(IoSetupTest, ManualModesAndMinimumValues) {
  // Setting and operating mode number the same choices differently, so the value cannot be passed
  // through: setting 2 becomes mode 1, automatic, while 0 becomes 2. Relays and outputs share the
  // mapping.
  const struct {
    int32_t Handbetrieb;
    uint8_t Betriebsart;
  } Faelle[] = {{0, 2}, {1, 3}, {2, 1}, {3, 4}, {4, 5}};
  for (const auto& Fall : Faelle) {
    Setze("Relais_Regler_R3_Handbetrieb", Fall.Handbetrieb);
    Setze("Ausgang_Regler_A2_Handbetrieb", Fall.Handbetrieb);
    Einrichten();
    EXPECT_EQ(Zcc_GetRelaisBetriebsart(U(), 3), Fall.Betriebsart) << Fall.Handbetrieb;
    EXPECT_EQ(Zcc_GetAusgangBetriebsart(U(), 2), Fall.Betriebsart) << Fall.Handbetrieb;
  }
  Setze("Relais_Regler_R3_MinDrehzahl", 45);
  Setze("Relais_Regler_R4_MinDrehzahl", -20);
  Einrichten();
  EXPECT_EQ(Zcc_GetRelaisMinimalWert(U(), 3), 45);
  EXPECT_EQ(Zcc_GetRelaisMinimalWert(U(), 4), 0) << "a negative minimum is no minimum";
}

TEST_F(IoSetupTest, SettingsOutOfRangeAreRefusedAndReported) {
  // Empties the captured output first, so the messages searched below come from this run alone.
  fakehost::TakeOutput();
  Setze("Relais_Regler_R2_Handbetrieb", 7);
  Setze("Ausgang_Regler_A1_Handbetrieb", -1);
  Setze("Sensor_Regler_S5_Type", 9);
  Setze("SensorGrundfosAnalog_Regler_S21_Type", 4);
  Setze("Aktor1_Funktion", 0x0104);
  Setze("Aktor1_RelaisNr", 99);
  Einrichten();
  // The controller goes on: the relay and output stay automatic, the inputs
  // undefined, the record drives nothing.
  EXPECT_EQ(Zcc_GetRelaisBetriebsart(U(), 2), 1);
  EXPECT_EQ(Zcc_GetAusgangBetriebsart(U(), 1), 1);
  EXPECT_EQ(Zcc_GetSensorGeraetNr(U(), 5), 0);
  EXPECT_EQ(Zcc_GetSensorGeraetNr(U(), 21), 0);
  // The neighbour of the refused input 5 is still defined: a refusal costs only its own slot.
  EXPECT_EQ(Zcc_GetSensorGeraetNr(U(), 6), 1);
  EXPECT_EQ(U()->Aktoren.Anzahl, 0);
  const std::string Ausgabe = fakehost::TakeOutput();
  for (const char* Einstellung : {"Relais_Regler_R2_Handbetrieb", "Ausgang_Regler_A1_Handbetrieb",
                                         "Sensor_Regler_S5_Type", "SensorGrundfosAnalog_Regler_S21_Type", "Aktor1"}) {
    // The space after the number is part of the search, so that id 12 is not found inside a
    // message about id 123.
    EXPECT_NE(Ausgabe.find("value " + std::to_string(Id(Einstellung)) + " "), std::string::npos)
        << Einstellung << " in:\n"
        << Ausgabe;
  }
  // The same refusals again are held back.
  Einrichten();
  EXPECT_EQ(fakehost::TakeOutput(), "");
}

TEST_F(IoSetupTest, ActuatorsOfTheActuatorRecords) {
  // The default set-up has no relay above 7, so this request must be active before records 2 and 3
  // can use relay 41.
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  // Record 1: relay 3 alone; records 2 and 3 share virtual relay 41; record
  // 4 drives relay 5 and output 2 (relay without adapter: channel 2).
  const struct {
    int Nr;
    int32_t Funktion;
    int32_t Relais;
    int32_t Ausgang;
  } Datensaetze[] = {{1, 0x0104, 3, 0}, {2, 0x0127, 41, 0}, {3, 0x0227, 41, 0}, {4, 0x010C, 5, 2}};
  for (const auto& D : Datensaetze) {
    const std::string Name = "Aktor" + std::to_string(D.Nr);
    Setze(Name + "_Funktion", D.Funktion);
    Setze(Name + "_RelaisNr", D.Relais);
    Setze(Name + "_AusgangNr", D.Ausgang);
  }
  Einrichten();
  EXPECT_EQ(Wert("Relais_Regler_R3_AktorFunktion"), 0x0104) << "the record's own function drives the relay";
  // The id is built from the relay kind and the slot, so it belongs to neither record; both can
  // lead into it without one owning the relay.
  const int32_t Gemeinsam = Zcc_BildeAktorFunktionsId(APP_FUNKTION_RELAIS, 41);
  EXPECT_EQ(Wert("Relais_Virtuell_R1_AktorFunktion"), Gemeinsam);
  EXPECT_EQ(Ziel(0x0127, 1), std::to_string(Gemeinsam) + "/1") << "a switch into the shared relay's function";
  EXPECT_EQ(Ziel(0x0227, 1), std::to_string(Gemeinsam) + "/1");
  EXPECT_EQ(Ziel(0x010C, 2), std::to_string(Zcc_BildeAktorFunktionsId(APP_FUNKTION_RELAIS, 5)) + "/1");
  EXPECT_EQ(Ziel(0x010C, 1), std::to_string(Zcc_BildeAktorFunktionsId(APP_FUNKTION_AUSGANG, 2)) + "/1");

  // The relay function's limits: the relay's speed range with its speed
  // option, else full power; relay 14 only switches.
  Setze("Relais_Regler_R3_ODrehzahl", 1);
  Setze("Relais_Regler_R3_MinDrehzahl", 25);
  Setze("Relais_Regler_R3_MaxDrehzahl", 80);
  ZccAktorGrenzen G{};
  // No set-up run lies between the settings and this call, so the limits follow the speed settings
  // at once. Slot 3 is found from the function id the set-up gave that relay.
  Aktoren_RelaisGrenzen(U(), {0x0104, -1}, &G);
  EXPECT_EQ(G.Slot, 3);
  EXPECT_EQ(G.Minimum, 25);
  EXPECT_EQ(G.Maximum, 80);
  Setze("Relais_Regler_R3_ODrehzahl", 0);
  Aktoren_RelaisGrenzen(U(), {0x0104, -1}, &G);
  // The stored minimum is still 25; with the speed option off it is ignored and 100 applies.
  EXPECT_EQ(G.Minimum, 100);
}

TEST(StartContext, EveryRunVisitsEveryStep) {
  fakehost::ResetAll();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsVolatile();
  ZccUmgebung* U = Aktoren_GetUmgebung();
  Aktoren_BindeUmgebung(U);
  AppStartKontext K;
  EXPECT_EQ(App_InitStartKontext(U, 1, &K), 1u);
  int Schritte = 0;
  std::vector<int> Besucht;
  for (;;) {
    // Read before the call, because the call may move on to the next step and the list would then
    // be off by one.
    const int Schritt = K.SchrittNr;
    if (K.Schritt(&K) != 1) break;
    ++Schritte;
    // A step that needs several calls is listed once but counted each time, so 14 listed steps go
    // with at least 15 calls. The call that ends the loop is neither listed nor counted.
    if (Besucht.empty() || Besucht.back() != Schritt) Besucht.push_back(Schritt);
  }
  EXPECT_EQ(Besucht, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})) << "each step in order";
  EXPECT_GE(Schritte, 15) << "step 10 once more at least, while the block update works";
  EXPECT_EQ(K.Schritt(&K), 0) << "done stays done";
  EXPECT_EQ(K.SchrittNr, APP_START_LETZTER_SCHRITT + 1);
  EXPECT_EQ(U->Relais.Anzahl, 7);
  // The array counts from 0, so index 7 is group 8.
  EXPECT_EQ(U->Bloecke.Gruppe[7].AnzahlKlassen, 2) << "group 8 is declared by the set-up";
  EXPECT_EQ(U->Callbacks, Aktoren_GetCallbacks()) << "the run keeps the callback table";
  // A whole run on the environment just set up step by step must succeed too: configuring again
  // needs no reset.
  EXPECT_EQ(App_KonfiguriereVollstaendig(U, 1), 0);
  fakehost::ResetAll();
}

}  // namespace
