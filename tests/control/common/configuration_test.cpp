// A whole configuration from a settings fixture: the registry and the
// actuator functions it gives, the same bytes from run to run and from a
// sliced run, the release of unclaimed records, the scheme variant of the
// set-up and the re-application of the configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/block_groups.h"
#include "control/common/io_setup.h"
#include "control/common/startup_context.h"
#include "control/control_fixture.h"
#include "control/settings_fixture.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "ui/user_interface.h"
#include "values/named_values.h"

namespace {

using namespace steuerung;

class ConfigurationTest : public SteuerungTest {
 protected:
  void SetUp() override {
    SteuerungTest::SetUp();
    LadeEinstellungen("anlage_basic.txt");
  }
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
  // The records' owners renew them, as the block classes do in every run.
  static void Erneuere() {
    for (int32_t Nr = 1; Nr <= 100; ++Nr) {
      if (Value_GetMember(Nr, AktorWert::Funktion) != 0) Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
    }
  }
  static void Lauf() {
    Erneuere();
    App_KonfiguriereVollstaendig(U(), 1);
  }
  struct Abbild {
    std::vector<uint8_t> Umgebung;
    std::vector<uint8_t> Verbindungen;
    bool operator==(const Abbild&) const = default;
  };
  static Abbild Bytes() {
    Abbild A;
    const auto* E = reinterpret_cast<const uint8_t*>(U());
    A.Umgebung.assign(E, E + sizeof *U());
    const auto* V = reinterpret_cast<const uint8_t*>(Zcc_GetLaufzeitDaten(U()));
    A.Verbindungen.assign(V, V + sizeof(ZccLaufzeitDaten));
    return A;
  }
  static std::vector<int32_t> Definiert(uint8_t (*Geraet)(const ZccUmgebung*, int32_t), int32_t Anzahl) {
    std::vector<int32_t> Liste;
    for (int32_t N = 1; N <= Anzahl; ++N) {
      if (Geraet(U(), N) != 0) Liste.push_back(N);
    }
    return Liste;
  }
};

TEST_F(ConfigurationTest, WholeConfigurationFromTheFixture) {
  // The scheme claims its records at the end of a run: their functions
  // exist from the next run on.
  Lauf();
  Lauf();
  // Scheme 111 (the default 10101): its pump on relay 1 takes the first free
  // record.
  EXPECT_EQ(Wert("Solar_Relais1_Funktion"), 0x0004);
  EXPECT_EQ(Wert("Solar_Relais1_Nr"), 6);
  EXPECT_EQ(Wert("Aktor6_RelaisNr"), 1);
  EXPECT_EQ(Definiert(Zcc_GetSensorGeraetNr, 78),
            (std::vector<int32_t>{1, 2, 3, 4, 16, 27, 28, 29, 30, 31, 32, 78}));
  EXPECT_EQ(Zcc_GetSensorTypMaske(U(), 4), 0x0020);
  EXPECT_EQ(Definiert(Zcc_GetRelaisGeraetNr, 46),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 41}));
  EXPECT_EQ(Zcc_GetRelaisMehrfachBelegbar(U(), 41), 1);

  // A relay of its own: the record's function is the relay function.
  EXPECT_EQ(Wert("Relais_Regler_R2_AktorFunktion"), 0x0104);
  // The virtual relay 41: one shared relay function, each record a switch
  // into it.
  const uint16_t R41 = Zcc_BildeAktorFunktionsId(APP_FUNKTION_RELAIS, 41);
  EXPECT_EQ(Wert("Relais_Virtuell_R1_AktorFunktion"), R41);
  EXPECT_EQ(VerbindungsZiel(U(), 0x0204, 1), std::to_string(R41) + "/1");
  EXPECT_EQ(VerbindungsZiel(U(), 0x0304, 1), std::to_string(R41) + "/1");
  // Two channels: the relay on channel 1 with its adapter, else on 2; the
  // output always on channel 1.
  const uint16_t R3 = Zcc_BildeAktorFunktionsId(APP_FUNKTION_RELAIS, 3);
  const uint16_t R4 = Zcc_BildeAktorFunktionsId(APP_FUNKTION_RELAIS, 4);
  const uint16_t A1 = Zcc_BildeAktorFunktionsId(APP_FUNKTION_AUSGANG, 1);
  const uint16_t A2 = Zcc_BildeAktorFunktionsId(APP_FUNKTION_AUSGANG, 2);
  EXPECT_EQ(VerbindungsZiel(U(), 0x0105, 1), std::to_string(R3) + "/1," + std::to_string(A1) + "/1")
      << "the adapter relay shares channel 1 with the output";
  EXPECT_EQ(VerbindungsZiel(U(), 0x0105, 2), "none");
  EXPECT_EQ(VerbindungsZiel(U(), 0x0205, 2), std::to_string(R4) + "/1");
  EXPECT_EQ(VerbindungsZiel(U(), 0x0205, 1), std::to_string(A2) + "/1");
  EXPECT_EQ(Wert("Relais_Regler_R3_AktorFunktion"), R3);
  EXPECT_EQ(U()->Aktoren.Anzahl, 12)
      << "six records, the shared 41, relays 3 and 4, outputs 1 and 2, the heat demand's temperature input";
  EXPECT_EQ(U()->Anwendung.RelaisBelegtNachEinrichtung & 0x3F80, 0x3F80) << "8..14 undefined";
  EXPECT_EQ(U()->Anwendung.RelaisBelegtNachEinrichtung & 0x61, 0x01) << "1 taken by the scheme, 6 and 7 free";
  EXPECT_EQ(U()->Anwendung.Systemcode, Wert("Solar_SystemId"));
}

// The machine's steps 0 to 8 define the groups in this order, and the
// updaters run in the same one.
TEST(BlockGroupTable, RowsFollowTheMachineSteps) {
  std::vector<std::pair<int, int>> Rows;
  for (const BlockGroupRow& Row : App_BlockGroupTable) Rows.emplace_back(Row.Group, Row.Class);
  const std::vector<std::pair<int, int>> Expected = {{1, 0}, {2, 0}, {3, 0}, {8, 2}, {4, 0},
                                                     {6, 0}, {8, 1}, {5, 0}, {7, 0}};
  EXPECT_EQ(Rows, Expected);
  EXPECT_NE(App_BlockGroupTable[0].Define, nullptr) << "the set-up with the solar system";
  EXPECT_NE(App_BlockGroupTable[1].After, nullptr) << "the masks after group 2";
  EXPECT_NE(App_BlockGroupTable[8].After, nullptr) << "the masks after group 7";
}

TEST_F(ConfigurationTest, TwoRunsGiveTheSameBytes) {
  Lauf();
  Lauf();
  const Abbild Erster = Bytes();
  Lauf();
  EXPECT_TRUE(Erster == Bytes());
}

TEST_F(ConfigurationTest, SlicesGiveTheSameAsOneRun) {
  Lauf();
  Lauf();
  const Abbild Ganz = Bytes();
  // One step per slice, with the live control pass's steps in between.
  Erneuere();
  AppStartKontext K;
  App_KonfigurationEinrichten(0, &K);
  int Scheiben = 0;
  while (K.Schritt(&K) == 1) ++Scheiben;
  EXPECT_GE(Scheiben, 15) << "14 steps, step 10 as long as the block update works";
  EXPECT_TRUE(Ganz == Bytes());
  Erneuere();
  App_KonfigurationEinrichten(0, &K);
  EXPECT_EQ(App_KonfigurationScheibe(0, &K), 0u);
  EXPECT_TRUE(Ganz == Bytes()) << "the 20-ms slice as well";
}

TEST_F(ConfigurationTest, UnclaimedRecordsGoInTheThirdRun) {
  Lauf();  // the last run with owners
  std::vector<int32_t> R2;
  for (int I = 0; I < 4; ++I) {
    App_KonfiguriereVollstaendig(U(), 1);
    R2.push_back(Wert("Relais_Regler_R2_AktorFunktion"));
  }
  EXPECT_EQ(R2, (std::vector<int32_t>{0x0104, 0x0104, 0x0104, 0}));
  EXPECT_EQ(Aktoren_ZaehleFreieAktoren(), 97) << "the scheme and the heat demand renew their own records";
  EXPECT_EQ(Wert("Relais_Regler_R3_OAdapter"), 0) << "its relay's settings went back to the defaults";
  EXPECT_EQ(Wert("Relais_Virtuell_R1_AktorFunktion"), Zcc_BildeAktorFunktionsId(APP_FUNKTION_RELAIS, 41))
      << "the shared relay keeps its function";
}

TEST_F(ConfigurationTest, ConfigurationWithSchemeAndUpdate) {
  Lauf();
  EXPECT_EQ(App_KonfiguriereMitSchema(U(), 1, 20101), ZVM_OK);
  EXPECT_EQ(U()->Anwendung.Systemcode, 20101);
  EXPECT_EQ(U()->Anwendung.Kollektorfelder, 2);
  EXPECT_EQ(Wert("Solar_Relais2_Funktion"), 0x0202);
  EXPECT_EQ(U()->Anwendung.RelaisBelegtNachGruppe2, 0);
  EXPECT_EQ(U()->Anwendung.RelaisBelegtNachGruppe7, 0);
  EXPECT_EQ(U()->Anwendung.AusgaengeBelegtNachGruppe2, 0);
  EXPECT_EQ(U()->Anwendung.RelaisBelegtNachEinrichtung & 0x3F80, 0x3F80);
  EXPECT_EQ(App_AktualisiereKonfiguration(U()), ZVM_OK);
}

TEST_F(ConfigurationTest, TheDateLevelOverwritesNoError) {
  Setze("SystemdatumLevel", 3);
  Setze("Aktor1_RelaisNr", 99);  // refused and reported
  Lauf();
  EXPECT_EQ(U()->DatumLevel, 3);
  EXPECT_EQ(U()->LetzterFehler, ZVM_ERROR_RANGE);
}

// A slot whose Type was written without adding its function (so without
// its instance number) stays without object and the run reports nothing;
// with its number it is defined.
TEST_F(ConfigurationTest, ATypeWithoutInstanceDefinesNothing) {
  const struct {
    const char* Slot;
    int32_t Gruppe, Typ;
  } Slots[] = {{"Solar_Wf2", 2, 2},         {"Anlage_Wf2", 3, 2}, {"Heizung_Wf2", 5, 4},
               {"Heizung_Heizkreis2", 6, 1}, {"Wmz2", 7, 1}};
  for (const auto& S : Slots) {
    Setze(std::string(S.Slot) + "_Type", S.Typ);
    Setze(std::string(S.Slot) + "_Nr", 0);
  }
  U()->LetzterFehler = 0;
  Lauf();
  EXPECT_EQ(U()->LetzterFehler, 0);
  for (const auto& S : Slots) {
    ZccBlockReferenz R{};
    EXPECT_FALSE(Zcc_GetBlockObjektReferenz(U(), S.Gruppe, 2, &R)) << S.Slot;
  }
  for (const auto& S : Slots) Setze(std::string(S.Slot) + "_Nr", 1);
  Lauf();
  for (const auto& S : Slots) {
    // The solar optional functions need the scheme's collectors and stores.
    if (S.Gruppe == 2) continue;
    ZccBlockReferenz R{};
    EXPECT_TRUE(Zcc_GetBlockObjektReferenz(U(), S.Gruppe, 2, &R)) << S.Slot;
  }
}

// The user interface runs the machine on its copy: the controller's actuator
// connections, which the copy shares, come out as they went in.
TEST_F(ConfigurationTest, RunOnTheWorkingCopy) {
  Lauf();
  Lauf();
  Anzeige_UebernimmUmgebung(U());
  const Abbild Vorher = Bytes();
  Setze("Aktor2_RelaisNr", 0);
  Erneuere();
  EXPECT_EQ(Anzeige_KonfiguriereNeuUndAktualisiere(), ZVM_OK);
  EXPECT_TRUE(Vorher.Verbindungen == Bytes().Verbindungen);
  EXPECT_EQ(Anzeige_GetUmgebung()->Aktoren.Anzahl, 11) << "the copy has one record fewer";
  EXPECT_EQ(U()->Aktoren.Anzahl, 12);
}

}  // namespace
