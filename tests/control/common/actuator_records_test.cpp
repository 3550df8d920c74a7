// The actuator records and the routines block classes configure themselves
// with: claims, links, release and ageing, sensor linking, the selection
// tests, the fixed tables and the actuator readings of the value table.
#include <gtest/gtest.h>

#include "app/layer_hooks.h"
#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/io_setup.h"
#include "control/common/startup_context.h"
#include "control/control_fixture.h"
#include "framework/zcc_io.h"
#include "fakehost/fake_host.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/test_support.h"
#include "values/text_line.h"

namespace {

using namespace steuerung;

// Tests start with all 100 records free, which is why the first claim of a test can be expected to
// return number 1. State is set and checked through the value table by name, while U() is the one
// environment the routines under test work on.
class ActuatorRecordsTest : public SteuerungTest {
 protected:
  // Without a solar circuit no scheme relay takes a record.
  void SetUp() override {
    SteuerungTest::SetUp();
    Setze("Solar_SystemId", 1);
    // Runs after the base set-up, so that records claimed there are emptied as well.
    for (int32_t Nr = 1; Nr <= 100; ++Nr) Aktoren_GebeAktorFrei(U(), Nr);
  }
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
  static std::string Aktor(int Nr, const char* Glied) { return "Aktor" + std::to_string(Nr) + "_" + Glied; }
  // Relay 1..15 on the controller, 16..40 on the modules.
  static std::string Relais(int32_t Nr) {
    // A module has five relays: 16 gives Modul1_R1, 20 gives Modul1_R5, 21 gives Modul2_R1 and 40
    // gives Modul5_R5.
    return Nr <= 15 ? "Relais_Regler_R" + std::to_string(Nr)
                    : "Relais_Modul" + std::to_string((Nr - 16) / 5 + 1) + "_R" + std::to_string((Nr - 16) % 5 + 1);
  }
  // One run of the start-up machine on the live environment.
  static void Lauf() { App_KonfiguriereVollstaendig(U(), 1); }
};

// The function id is the key of a record: claiming a known id again returns the same number, with
// the age back at 0 and the new relay entered, while an unknown id takes the next free record.
TEST_F(ActuatorRecordsTest, ClaimingFindsTheSameRecord) {
  EXPECT_EQ(Aktoren_ZaehleFreieAktoren(), 100);
  const int32_t Nr = Aktoren_BelegeAktor(U(), 0x0104, 3);
  EXPECT_EQ(Nr, 1);
  EXPECT_EQ(Wert(Aktor(1, "Funktion")), 0x0104);
  EXPECT_EQ(Wert(Aktor(1, "RelaisNr")), 3);
  EXPECT_EQ(Wert("Relais_Regler_R3_ODrehzahl"), 1) << "a new claim sets the relay's speed option";
  // The age is raised by hand, so that the 0 checked below can only come from the second claim.
  Setze(Aktor(1, "Alter"), 2);
  EXPECT_EQ(Aktoren_BelegeAktor(U(), 0x0104, 5), 1) << "the same function keeps its record";
  EXPECT_EQ(Wert(Aktor(1, "Alter")), 0);
  EXPECT_EQ(Wert(Aktor(1, "RelaisNr")), 5) << "and moves to the new relay";
  EXPECT_EQ(Aktoren_BelegeAktor(U(), 0x0204, 6), 2);
  EXPECT_EQ(Aktoren_FindeAktor(0x0204), 2);
  EXPECT_EQ(Aktoren_FindeAktor(0x0304), 0);
  EXPECT_EQ(Aktoren_BelegeAktor(U(), 0, 6), 0) << "function id 0 claims nothing";
}

TEST_F(ActuatorRecordsTest, AFullTableTakesNothingMore) {
  // The ids run from 0x1001 to 0x1064, so 0x0999 matches none of them and its claim would need a
  // free record.
  for (int Nr = 1; Nr <= 100; ++Nr) Setze(Aktor(Nr, "Funktion"), 0x1000 + Nr);
  EXPECT_EQ(Aktoren_ZaehleFreieAktoren(), 0);
  EXPECT_EQ(Aktoren_BelegeAktorMitAusgang(U(), 0x0999, 2, 1), 0);
  EXPECT_EQ(Wert("Ausgang_Regler_A1_ODrehzahl"), 0) << "nothing changes";
  // Beyond record 60 the framework holds no function: such a claim is
  // found by the anti-seize and the readings, but not by FindeAktor.
  EXPECT_EQ(Aktoren_FindeAktor(0x1000 + 61), 0);
  EXPECT_EQ(Aktoren_FindeAktor(0x1000 + 60), 60);
}

// A relay taken alone gets its speed option where it can run
// speed-controlled: relays 1 and 4 by the device variant (the default
// article, the plain product, switches them; article 1 is the standard
// edition).
TEST_F(ActuatorRecordsTest, SpeedOptionsOfANewRecord) {
  struct Fall {
    int32_t Artikel, Relais, Ausgang, RelaisDrehzahl, AusgangDrehzahl;
  };
  // RelaisDrehzahl -1 marks the case without a relay. Relay 4 gets the option with article 1 but
  // not with 10386247, and relays 7 and 20 get none. With relay 5 and output 2 together the option
  // goes to the output and the relay's is cleared.
  const Fall Faelle[] = {{10386247, 2, 0, 1, 0}, {10386247, 4, 0, 0, 0}, {10386247, 1, 0, 0, 0},
                         {1, 4, 0, 1, 0},        {1, 1, 0, 1, 0},        {1, 7, 0, 0, 0},
                         {1, 20, 0, 0, 0},       {1, 5, 2, 0, 1},        {1, 0, 3, -1, 1}};
  // Each case needs an id of its own, because a repeated id would get its old record back instead
  // of a new one.
  uint16_t Id = 0x0110;
  for (const Fall& F : Faelle) {
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(F.Artikel);
    // Presets the opposite of the expected option, so a claim that writes nothing fails the check.
    // Relay 0 has no settings, so that case presets relay 1 instead.
    Setze(Relais(F.Relais == 0 ? 1 : F.Relais) + "_ODrehzahl", F.RelaisDrehzahl == 1 ? 0 : 1);
    const int32_t Nr = Aktoren_BelegeAktorMitAusgang(nullptr, Id++, F.Relais, F.Ausgang);
    ASSERT_NE(Nr, 0);
    if (F.RelaisDrehzahl >= 0) {
      EXPECT_EQ(Wert(Relais(F.Relais) + "_ODrehzahl"), F.RelaisDrehzahl) << F.Artikel << " R" << F.Relais;
    }
    if (F.Ausgang != 0) {
      EXPECT_EQ(Wert("Ausgang_Regler_A" + std::to_string(F.Ausgang) + "_ODrehzahl"), F.AusgangDrehzahl);
    }
  }
}

TEST_F(ActuatorRecordsTest, ReleaseResetsTheRelaySettings) {
  // Read before anything changes it, so the test does not depend on the number the default happens
  // to have.
  const int32_t Standard = Wert("Relais_Regler_R3_MinDrehzahl");
  const int32_t Nr = Aktoren_BelegeAktorMitAusgang(nullptr, 0x0105, 3, 2);
  Setze("Relais_Regler_R3_MinDrehzahl", Standard + 20);
  Setze("Relais_Regler_R3_Handbetrieb", 4);
  Setze("Relais_Regler_R3_OBlockierschutz", 1);
  Setze("Ausgang_Regler_A2_Profil", 1);
  Aktoren_GebeAktorFrei(U(), Nr);
  EXPECT_EQ(Wert(Aktor(Nr, "Funktion")), 0);
  EXPECT_EQ(Wert(Aktor(Nr, "RelaisNr")), 0);
  EXPECT_EQ(Wert(Aktor(Nr, "AusgangNr")), 0);
  EXPECT_EQ(Wert("Relais_Regler_R3_MinDrehzahl"), Standard);
  // The reset value is 2 and not 0, since 0 is a manual mode of its own: the readings test below
  // reports it as -3, but shows the plain value for mode 2.
  EXPECT_EQ(Wert("Relais_Regler_R3_Handbetrieb"), 2);
  EXPECT_EQ(Wert("Relais_Regler_R3_OBlockierschutz"), 0);
  EXPECT_EQ(Wert("Relais_Regler_R3_ODrehzahl"), 0);
  EXPECT_EQ(Wert("Ausgang_Regler_A2_Profil"), 0);
  EXPECT_EQ(Wert("Ausgang_Regler_A2_ODrehzahl"), 0);
}

TEST_F(ActuatorRecordsTest, UnclaimedRecordsGoInTheThirdRun) {
  Aktoren_BelegeAktor(U(), 0x0104, 3);
  Aktoren_BelegeAktor(U(), 0x0204, 4);
  std::vector<std::string> Verlauf;
  for (int Lauf_ = 1; Lauf_ <= 5; ++Lauf_) {
    // Record 2 keeps its owner, record 1 has none any more.
    Aktoren_BelegeAktor(U(), 0x0204, 4);
    Lauf();
    Verlauf.push_back(std::to_string(Wert(Aktor(1, "Funktion")) != 0) + std::to_string(Wert(Aktor(1, "Alter"))));
  }
  // Each entry is a held flag followed by the age. Without a claim the age climbs to 1, 2 and 3
  // over three runs with the record still held; after the fourth run the record is free and its
  // age is 0 again.
  EXPECT_EQ(Verlauf, (std::vector<std::string>{"11", "12", "13", "00", "00"}));
  EXPECT_EQ(Wert(Aktor(2, "Funktion")), 0x0204) << "a held record stays";
}

TEST_F(ActuatorRecordsTest, LinkAndClear) {
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  const int32_t Nr = Aktoren_BelegeAktorMitAusgang(nullptr, 0x0306, 2, 1);
  // The field belongs to the caller and is passed by address, because linking writes 0 into it
  // when the number turns out to be unusable.
  int8_t Feld = static_cast<int8_t>(Nr);
  Setze(Aktor(Nr, "Alter"), 2);
  EXPECT_EQ(Aktoren_VerbindeAktor(U(), 1, &Feld), 0x0306);
  // Linking sets the age back just as a claim does, so a function that links its record in each
  // run keeps it.
  EXPECT_EQ(Wert(Aktor(Nr, "Alter")), 0);
  EXPECT_EQ(Zcc_GetRelaisByVerbindung(U(), 0x0306), 2);
  EXPECT_EQ(Zcc_GetAusgangByVerbindung(U(), 0x0306), 1);
  // A number naming a free record is cleared, with the record.
  int8_t Leer = 7;
  EXPECT_EQ(Aktoren_VerbindeAktor(U(), 1, &Leer), 0);
  EXPECT_EQ(Leer, 0);
  // 120 fits the field's type but lies above the last record, 100.
  int8_t Falsch = 120;
  EXPECT_EQ(Aktoren_VerbindeAktor(U(), 1, &Falsch), 0) << "a number beyond the records";
  EXPECT_EQ(Falsch, 0);
}

TEST_F(ActuatorRecordsTest, NumberZeroAndForeignNumbersDoNotReachTheFramework) {
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  // Kept for comparison: relay 0 and output 0 mean that none is assigned, and linking such a
  // record must leave the error code as it was.
  const int32_t Fehler = U()->LetzterFehler;
  Setze("Aktor5_Funktion", 0x0407);
  Setze("Aktor5_RelaisNr", 0);
  Setze("Aktor5_AusgangNr", 0);
  int8_t Feld = 5;
  EXPECT_EQ(Aktoren_VerbindeAktor(U(), 1, &Feld), 0x0407);
  // Goes through all 46 relays, because a 0 wrongly used as an index could land on any of them.
  for (int32_t R = 1; R <= 46; ++R) {
    uint16_t Id = 0;
    EXPECT_EQ(Zcc_GetRelaisVerbindung(U(), R, &Id, 0), 0) << "relay 0 links no relay, not " << R;
  }
  EXPECT_EQ(U()->LetzterFehler, Fehler) << "no slot is not a fault";
  // 60 lies above the last relay, 46, and -3 below the first output. The function id is still
  // returned, so a caller sees the fault only in LetzterFehler.
  Setze("Aktor5_RelaisNr", 60);
  Setze("Aktor5_AusgangNr", -3);
  EXPECT_EQ(Aktoren_VerbindeAktor(U(), 1, &Feld), 0x0407);
  EXPECT_EQ(U()->LetzterFehler, ZVM_ERROR_RANGE) << "numbers out of range are reported";
}

TEST_F(ActuatorRecordsTest, RecordsBeyond60AreReported) {
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  // Shows that the definition reports nothing while the table is empty, so the range error below
  // must come from record 75.
  EXPECT_NE(U()->LetzterFehler, ZVM_ERROR_RANGE);
  Setze("Aktor75_Funktion", 0x0108);
  Setze("Aktor75_RelaisNr", 3);
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  EXPECT_EQ(U()->LetzterFehler, ZVM_ERROR_RANGE);
  EXPECT_EQ(Wert("Relais_Regler_R3_AktorFunktion"), 0) << "it drives nothing";
}

TEST_F(ActuatorRecordsTest, LinkSensors) {
  // Below, type 3 is accepted as a temperature sensor and type 6 as a switch. Both are set before
  // the inputs are defined.
  Setze("Sensor_Regler_S4_Type", 3);
  Setze("Sensor_Regler_S5_Type", 6);
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  int8_t Feld = 4;
  // Function 9 and index 2 make the id 0x0209, with the index in the high byte.
  const uint16_t Id = Aktoren_VerbindeSensorWennAktiv(U(), 1, &Feld, 9, 2);
  EXPECT_EQ(Id, 0x0209);
  uint8_t Sensor = 0;
  uint16_t Faehigkeit = 0;
  EXPECT_EQ(Zcc_FindeSensorVerbindung(U(), Id, &Sensor, &Faehigkeit), 1);
  EXPECT_EQ(Sensor, 4);
  // Sensor 0 differs from an unsuitable sensor: it still yields the id 0x0309, whereas the switch
  // below yields 0 and has its field cleared.
  int8_t Null = 0;
  EXPECT_EQ(Aktoren_VerbindeSensorWennAktiv(U(), 1, &Null, 9, 3), 0x0309) << "no sensor: the bare id";
  int8_t Schalter = 5;
  EXPECT_EQ(Aktoren_VerbindeSensorWennAktiv(U(), 1, &Schalter, 9, 4), 0) << "a switch measures no temperature";
  EXPECT_EQ(Schalter, 0);
  // Sensor 4 was accepted above, so here only the 0 passed for the function being active can cause
  // the refusal.
  int8_t Aus = 4;
  EXPECT_EQ(Aktoren_VerbindeSensorWennAktiv(U(), 0, &Aus, 9, 5), 0);
  EXPECT_EQ(Aus, 0) << "a disabled function gives its sensor up";
  int8_t Fluss = 16;
  EXPECT_NE(Aktoren_VerbindeFlussOderSchalter(U(), 1, &Fluss, 9, 6), 0) << "the flow input";
  int8_t Schalt = 5;
  EXPECT_NE(Aktoren_VerbindeFlussOderSchalter(U(), 1, &Schalt, 9, 7), 0) << "a switch input";

  AppAktivierung A{5, 2};
  // Starts at a value that neither call should leave behind, so a missing write shows.
  uint16_t Verbindung = 0xFFFF;
  Aktoren_VerbindeAktivierungsSchalter(U(), 1, &A, &Verbindung);
  EXPECT_EQ(Verbindung, 0x0002);
  AppAktivierung Ohne{4, 2};
  Aktoren_VerbindeAktivierungsSchalter(U(), 1, &Ohne, &Verbindung);
  EXPECT_EQ(Verbindung, 0);
  EXPECT_EQ(Ohne.SensorSchalter_Nr, 0) << "a temperature input is no switch";

  // Defined anew because sensor 4 was linked above and has to be on offer again as the preferred
  // one.
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  EXPECT_EQ(Sensoren_VerbindeFreienSensor(U(), 0x0001, 1, 4), 4) << "the preferred sensor";
  EXPECT_NE(Sensoren_VerbindeFreienSensor(U(), 0x0001, 1, 4), 4) << "taken now";
  // Type 0 takes S1 to S4 out of the choice and S5 is still a switch, which leaves S6 as the first
  // match.
  for (const char* S : {"S1", "S2", "S3", "S4"}) Setze(std::string("Sensor_Regler_") + S + "_Type", 0);
  Setze("Sensor_Regler_S6_Type", 3);
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  EXPECT_EQ(Sensoren_VerbindeFreienSensor(U(), 0x0001, 1, 4), 6) << "else the first free one";
  EXPECT_EQ(Sensoren_VerbindeFreienSensor(U(), 0x0001, 2, 0), 0) << "no module";
}

TEST_F(ActuatorRecordsTest, ActivationStatus) {
  Setze("SensorSchalter_Regler_S5_Wert", 1);
  struct Fall {
    int32_t Vorhanden;
    AppAktivierung A;
    int32_t Status;
  };
  // A function that is not present gives 6 whatever its mode. Mode 0 gives 9 and mode 1 gives 10
  // without looking at a switch. Mode 2 follows the switch: S5 reads 1 and gives 10, while S6 and
  // the numbers 0 and -4 give 9. The unknown mode 7 also gives 9.
  const Fall Faelle[] = {{0, {0, 1}, 6}, {1, {0, 0}, 9}, {1, {0, 1}, 10}, {1, {5, 2}, 10},
                         {1, {6, 2}, 9}, {1, {0, 2}, 9}, {1, {0, 7}, 9},  {1, {-4, 2}, 9}};
  for (const Fall& F : Faelle) {
    EXPECT_EQ(App_GetAktiviertStatus(U(), F.Vorhanden, &F.A), F.Status) << int(F.A.SensorSchalter_Nr) << "/"
                                                                        << int(F.A.Modus);
  }
}

TEST_F(ActuatorRecordsTest, SelectionTests) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisPumpe1_Aktiviert_Modus", 1);
  Setze("Modul1_Aktiviert", 1);
  App_DefiniereEinUndAusgaenge(U(), 1, 1);
  // Makes relay 3 the occupied one for the cases below.
  Zcc_VerbindeRelais(U(), 3, 9, 1);
  struct Fall {
    int32_t Relais, Geraet, Aktuell, Art, Ergebnis;
  };
  // Device 0 accepts a relay on any device. Relay 3 is taken and refused, unless it is the current
  // choice or the kind is 5; with device 2 it fails even then, since it sits on device 1. Relay 16
  // belongs to module 1, which is device 2. Relay 21 needs module 2, which is off. Relay 41 passes
  // for kinds 1 and 2 but not for 0, relay 43 for 3 and 5 but not for 2. Numbers 0 and 47 lie
  // outside the relays.
  const Fall Faelle[] = {
      {2, 0, 0, 0, 1},  {3, 0, 0, 0, 0},  {3, 0, 3, 0, 1},  {3, 0, 0, 5, 1},  {3, 2, 0, 5, 0},
      {16, 2, 0, 0, 1}, {16, 1, 0, 0, 0}, {21, 0, 0, 5, 0}, {41, 0, 0, 0, 0}, {41, 0, 0, 2, 1},
      {41, 0, 0, 1, 1}, {2, 0, 0, 1, 0},  {43, 0, 0, 2, 0}, {43, 0, 0, 3, 1}, {42, 0, 0, 2, 0},
      {45, 0, 0, 4, 0}, {43, 7, 0, 5, 1}, {8, 0, 0, 0, 0},  {0, 0, 0, 0, 0},  {47, 0, 0, 5, 0},
  };
  for (const Fall& F : Faelle) {
    EXPECT_EQ(Aktoren_IstRelaisWaehlbar(U(), F.Relais, static_cast<uint8_t>(F.Geraet), F.Aktuell, F.Art), F.Ergebnis)
        << F.Relais << " device " << F.Geraet << " current " << F.Aktuell << " kind " << F.Art;
  }
  EXPECT_EQ(Aktoren_IstRelaisAufGeraetWaehlbar(U(), 2, 0, 0), 1);
  EXPECT_EQ(Aktoren_IstRelaisAufGeraetWaehlbar(U(), 3, 0, 5), 0) << "module 2 is off";
  // Output 2 now behaves like relay 3 above: refused when taken, but accepted as the current
  // choice or with kind 5. Kind 5 does not help output 5, which does not exist.
  Zcc_VerbindeAusgang(U(), 2, 9, 2);
  EXPECT_EQ(Aktoren_IstAusgangWaehlbar(U(), 2, 0, 0, 0), 0);
  EXPECT_EQ(Aktoren_IstAusgangWaehlbar(U(), 2, 0, 2, 0), 1);
  EXPECT_EQ(Aktoren_IstAusgangWaehlbar(U(), 2, 0, 0, 5), 1);
  EXPECT_EQ(Aktoren_IstAusgangWaehlbar(U(), 1, 0, 0, 0), 1);
  EXPECT_EQ(Aktoren_IstAusgangWaehlbar(U(), 5, 0, 0, 5), 0);

  EXPECT_EQ(Sensoren_IstVolumenstromEingang(U(), 16), 1);
  EXPECT_EQ(Sensoren_IstGeraetVorhanden(U(), 2), 1) << "module 1's inputs";
  EXPECT_EQ(Sensoren_IstGeraetVorhanden(U(), 3), 0);
  // 0x0004 is the type mask the table test below expects for sensor 16, an input of device 1.
  EXPECT_EQ(Sensoren_IstGeraetEingangMitFaehigkeit(U(), 1, 0x0004), 1);
  EXPECT_EQ(Sensoren_IstGeraetEingangMitFaehigkeit(U(), 9, 0x0004), 0);
  // Compares two counts instead of fixing one, so the number of relays otherwise free does not
  // matter.
  EXPECT_EQ(Aktoren_ZaehleFreieRelais(U(), 1) - Aktoren_ZaehleFreieRelais(U(), 0), 2) << "41 and 43";
}

TEST_F(ActuatorRecordsTest, FixedTables) {
  // The pairs sit on the range limits: 1 to 15 are device 1, each five from 16 to 40 are devices 2
  // to 6, and 41 to 46 are device 7. Numbers outside give 0.
  const std::pair<int32_t, int32_t> Relais[] = {{1, 1}, {15, 1}, {16, 2}, {20, 2}, {21, 3}, {40, 6},
                                                {41, 7}, {46, 7}, {0, 0}, {47, 0}};
  for (auto [R, G] : Relais) EXPECT_EQ(Aktoren_GetRelaisGeraetNr(R), G) << R;
  // Each entry holds sensor, device and type mask. Numbers 0 and 79 lie just outside the table and
  // give 0 for both.
  const std::tuple<int32_t, int32_t, int32_t> Sensoren[] = {
      {1, 1, 0x63},  {12, 1, 0},     {16, 1, 4},       {21, 1, 0x10D}, {27, 2, 0x63},  {32, 2, 0x63},
      {33, 3, 0x63}, {56, 6, 0x63},  {57, 7, 1},       {64, 7, 0x42},  {71, 8, 0x949}, {78, 9, 1},
      {0, 0, 0},     {79, 0, 0},
  };
  for (auto [S, G, M] : Sensoren) {
    EXPECT_EQ(Sensoren_GetGeraetNr(S), G) << S;
    EXPECT_EQ(Sensoren_GetTypMaske(S), M) << S;
  }
  // The mask of sensor 23 is not fixed but follows the type set at S24: type 1 gives 0x0100, type
  // 3 gives none.
  Setze("SensorGrundfosDigital_Regler_S24_Type", 1);
  EXPECT_EQ(Sensoren_GetTypMaske(23), 0x0100);
  Setze("SensorGrundfosDigital_Regler_S24_Type", 3);
  EXPECT_EQ(Sensoren_GetTypMaske(23), 0);
  EXPECT_EQ(Aktoren_GetRelaisNrVonWertId(Id("Relais_Regler_R2_Handbetrieb")), 2);
  EXPECT_EQ(Aktoren_GetAusgangNrVonWertId(Id("Ausgang_Regler_A4_OBlockierschutz")), 4);
  EXPECT_EQ(Sensoren_GetSensorNrVonWertId(Id("Sensor_Regler_S3_Offset_K")), 3);
  EXPECT_EQ(Aktoren_GetAusgangNrVonWertId(0), 0);
  Setze("Rc3_Aktiviert", 1);
  // 0x40 is bit 6 alone. Set for Rc3, it shows at sensor 73 and not at its neighbour 74.
  Setze("Rc3_Bestueckung1", 0x40);
  EXPECT_EQ(Sensoren_IstRcBestueckungBit6(73), 1);
  EXPECT_EQ(Sensoren_IstRcBestueckungBit6(74), 0);
}

TEST_F(ActuatorRecordsTest, OutputReferenceThereAndBack) {
  struct Fall {
    int32_t Relais, Ausgang, Referenz;
  };
  // A relay is coded as 0x100 plus its number and an output as 0x200 plus its number, so relay 5
  // is 0x105 and output 3 is 0x203. If both are given the relay wins, and the output cannot be
  // recovered from the reference.
  const Fall Faelle[] = {{5, 0, 0x105}, {5, 2, 0x105}, {0, 3, 0x203}, {0, 0, 0}};
  for (const Fall& F : Faelle) {
    int32_t Referenz = -1, Relais = -1, Ausgang = -1;
    Aktoren_BildeAusgangsReferenz(F.Relais, F.Ausgang, &Referenz);
    EXPECT_EQ(Referenz, F.Referenz);
    Aktoren_ZerlegeAusgangsReferenz(Referenz, &Relais, &Ausgang);
    EXPECT_EQ(Relais, F.Relais) << "a built reference names its relay again";
    EXPECT_EQ(Ausgang, F.Relais != 0 ? 0 : F.Ausgang);
  }
  int32_t Relais = -1, Ausgang = -1;
  // A high byte of 0 is read as a relay too, so 0x0007 means relay 7. The high byte 3 below names
  // neither kind and gives 0 for both.
  Aktoren_ZerlegeAusgangsReferenz(0x0007, &Relais, &Ausgang);
  EXPECT_EQ(Relais, 7);
  Aktoren_ZerlegeAusgangsReferenz(0x0307, &Relais, &Ausgang);
  EXPECT_EQ(Relais + Ausgang, 0);
}

TEST_F(ActuatorRecordsTest, UnitsAndIds) {
  int16_t C = 0, F = 0;
  U()->Einheit = ZCC_EINHEIT_FAHRENHEIT;
  // Values are in tenths of a degree. The Fahrenheit input comes back unchanged, while the Celsius
  // result is 375 although (1000 - 320) * 5 / 9 gives 377.
  App_CelsiusUndFahrenheit(U(), 1000, &C, &F);
  EXPECT_EQ(C, 375);
  EXPECT_EQ(F, 1000);
  U()->Einheit = 0;
  App_CelsiusUndFahrenheit(U(), 375, &C, &F);
  EXPECT_EQ(C, 375);
  EXPECT_EQ(F, 995);
  // -5 * 9 / 5 is -9, and adding 320 gives 311.
  App_CelsiusUndFahrenheit(U(), -5, &C, &F);
  EXPECT_EQ(F, 311) << "truncated toward zero";
  EXPECT_EQ(App_BildeFunktionsId(4, 2), 0x0204);
  EXPECT_EQ(App_GetFunktionsNr(0x0204), 4);
  EXPECT_EQ(App_GetFunktionsIndex(0x0204), 2);
  // The order of the bytes is not that of the arguments: the first goes to the top, the third to
  // the middle and the second to the bottom.
  EXPECT_EQ(App_BildeId3(1, 2, 3), 0x010302u);
  EXPECT_EQ(App_GetByte2(0x010302), 1);
}

TEST_F(ActuatorRecordsTest, MinimumSpeedAndAssignment) {
  // The two minimum speeds differ, so the result tells which one was read. They are set before the
  // claims, which must leave them alone.
  Setze("Relais_Regler_R3_MinDrehzahl", 35);
  Setze("Ausgang_Regler_A2_MinDrehzahl", 45);
  const int32_t NurRelais = Aktoren_BelegeAktor(U(), 0x0101, 3);
  const int32_t Beide = Aktoren_BelegeAktorMitAusgang(nullptr, 0x0201, 3, 2);
  EXPECT_EQ(Aktoren_GetMinDrehzahl(NurRelais), 35);
  EXPECT_EQ(Aktoren_GetMinDrehzahl(Beide), 45) << "the output's";
  // Record 99 is free, and without a relay or output the answer is 100.
  EXPECT_EQ(Aktoren_GetMinDrehzahl(99), 100);
  // Writes to the relay and the output of the record. Relay 3 is shared with the first record,
  // whose minimum speed therefore changes as well.
  Aktoren_SetMinDrehzahl(Beide, 50);
  EXPECT_EQ(Wert("Relais_Regler_R3_MinDrehzahl"), 50);
  EXPECT_EQ(Wert("Ausgang_Regler_A2_MinDrehzahl"), 50);
  int32_t D = -1, H = -1, W = -1;
  Setze("Ausgang_Regler_A2_Wert", 60);
  EXPECT_EQ(Aktoren_GetAktorZuordnung(Beide, &D, &H, &W), 1);
  EXPECT_EQ(W, 60) << "the output before the relay";
  EXPECT_EQ(Aktoren_GetAktorZuordnung(77, &D, &H, &W), 0);
  uint16_t Feld = 0;
  int8_t AktorFeld = static_cast<int8_t>(NurRelais);
  // The caller's id field and the record it names are changed together, so the two cannot disagree
  // afterwards.
  Aktoren_SetzeFunktion(&Feld, &AktorFeld, 0x0901);
  EXPECT_EQ(Feld, 0x0901);
  EXPECT_EQ(Wert(Aktor(NurRelais, "Funktion")), 0x0901);
}

// The readings beside a function's relay choice follow the record its
// number names: the manual mode, the state or the value.
TEST_F(ActuatorRecordsTest, ActuatorReadings) {
  App_InstallHooks();
  Setze("Aktor4_Funktion", 0x0203);
  Setze("Aktor4_RelaisNr", 5);
  // Three functions name record 4, and the record names relay 5, so one relay feeds three readings
  // of different form.
  Setze("Anlage_Wf1_Relais1_Nr", 4);
  Setze("Heizung_Heizkreis1_Relais1_Nr", 4);
  Setze("Solar_Relais1_Nr", 4);
  Setze("Relais_Regler_R5_Wert", 70);
  struct Fall {
    int32_t Handbetrieb, Drehzahl, Wert;
    int32_t ZustandOderWert, StatusOderWert, Kurz;
  };
  // The first reading is the value if the speed option is set, else -2 for on and -1 for off. The
  // second is the value in mode 2, else -3, -4, -5 or -6 for modes 0, 1, 3 and 4. The third is the
  // plain value in each case.
  const Fall Faelle[] = {
      {2, 1, 70, 70, 70, 70}, {2, 0, 70, -2, 70, 70}, {2, 0, 0, -1, 0, 0},
      {0, 0, 0, -1, -3, 0},   {1, 1, 30, 30, -4, 30}, {3, 0, 100, -2, -5, 100}, {4, 0, 100, -2, -6, 100},
  };
  for (const Fall& F : Faelle) {
    Setze("Relais_Regler_R5_Handbetrieb", F.Handbetrieb);
    Setze("Relais_Regler_R5_ODrehzahl", F.Drehzahl);
    Setze("Relais_Regler_R5_Wert", F.Wert);
    // No control pass runs between the settings and this check, so the readings have to be worked
    // out when they are read.
    EXPECT_EQ(Wert("Anlage_Wf1_Relais1_ZustandOderWert"), F.ZustandOderWert) << F.Handbetrieb << "/" << F.Wert;
    EXPECT_EQ(Wert("Heizung_Heizkreis1_Relais1_StatusOderWert"), F.StatusOderWert) << F.Handbetrieb;
    EXPECT_EQ(Wert("Solar_Relais1_Wert"), F.Kurz) << F.Handbetrieb;
  }
  Setze("Anlage_Wf1_Relais1_Nr", 9);
  EXPECT_EQ(Wert("Anlage_Wf1_Relais1_ZustandOderWert"), -1) << "a free record";
  Setze("Heizung_Heizkreis1_Relais1_Nr", 0);
  // Number 0 names no record and reads like manual mode 0.
  EXPECT_EQ(Wert("Heizung_Heizkreis1_Relais1_StatusOderWert"), -3);
  uint8_t Sperre = 0;
  // While the write lock is held the reading gives no value at all, not the last one. The release
  // takes the same flag that took the lock.
  Settings_TakeWriteLock(&Sperre);
  EXPECT_EQ(Wert("Solar_Relais1_Wert"), VALUE_NO_VALUE);
  Settings_ReleaseWriteLock(&Sperre);
}

// The application's own write lock: held, any lock shows; released, the
// menus speak the language of Language again.
TEST_F(ActuatorRecordsTest, TheApplicationsSettingsLock) {
  Setze("Language", 1);
  EXPECT_EQ(App_IstEinstellungenGesperrt(), 0);
  App_SperreEinstellungen(1);
  EXPECT_EQ(App_IstEinstellungenGesperrt(), 1);
  // Changes the menu language while the lock is held, so that the release has something to put
  // back.
  Menu_SetLanguage(0);
  App_SperreEinstellungen(0);
  EXPECT_EQ(App_IstEinstellungenGesperrt(), 0);
  EXPECT_EQ(Menu_GetLanguage(), 1);
}

}  // namespace
