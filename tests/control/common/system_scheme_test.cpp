// The system scheme: the scheme number's digits, the table's lookups, and
// every code of the set-up's list set up in turn (sensors, relay slots and
// their records, the parallel flag, the pump function, the names); a code
// the list lacks runs without a solar circuit and is reported.
#include <gtest/gtest.h>

#include <set>

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/io_setup.h"
#include "control/common/startup_context.h"
#include "control/common/system_scheme.h"
#include "control/control_fixture.h"
#include "fakehost/fake_host.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "ui/user_interface.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/test_support.h"

namespace {

using namespace steuerung;

class SystemSchemeTest : public SteuerungTest {
 protected:
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
  static uint32_t Nummer(int32_t Code) {
    return static_cast<uint32_t>(Code / 100 * 10000 + Code / 10 % 10 * 100 + Code % 10);
  }
};

TEST_F(SystemSchemeTest, DigitsAndTable) {
  int32_t AA = -1, BB = -1, CC = -1;
  Schema_SplitNumber(30405, &AA, &BB, &CC);
  EXPECT_EQ(AA * 100 + BB * 10 + CC, 345);
  Schema_SplitNumber(1, &AA, &BB, &CC);
  EXPECT_EQ(AA + BB, 0);
  EXPECT_EQ(CC, 1);
  EXPECT_EQ(Schema_FindRow(2, 3, 3), nullptr) << "233 is set up but not offered";
  ASSERT_NE(Schema_FindRow(2, 3, 4), nullptr);
  EXPECT_EQ(Schema_FindRow(2, 3, 4)->AusgangsMaske, 6);
  // Open digits: the highest variant, the highest stores of a field count.
  EXPECT_EQ(Schema_FindBestRow(2, 2, -1)->CC, 5);
  EXPECT_EQ(Schema_FindBestRow(1, -1, 1)->BB, 4);
  EXPECT_EQ(Schema_FindBestRow(-1, 1, 1)->AA, 3);
  EXPECT_EQ(Schema_FindBestRow(4, -1, -1), nullptr);
  uint32_t Variante = 0;
  EXPECT_EQ(Schema_GetLastVariant(20301, &Variante), 20305u);
  EXPECT_EQ(Variante, 20305u);
  EXPECT_EQ(Schema_GetLastVariant(10501, &Variante), 0u);
  int32_t B3 = -1, B4 = -1;
  Schema_GetRowFields(30202, &B3, &B4);
  EXPECT_EQ(B3 * 10 + B4, 12);
  Schema_GetRowFields(20303, &B3, &B4);
  EXPECT_EQ(B3 + B4, 0);
  // Every row of the table is a scheme of the list.
  for (int32_t I = 0; I < SCHEMA_ZEILEN; ++I) {
    const SchemaEintrag& Z = Schema_GetTabelle()[I];
    EXPECT_NE(Schema_FindeCode(Z.AA * 100 + Z.BB * 10 + Z.CC), nullptr) << I;
  }
}

// Each code of the list, set up on its own: the digits decide the fields,
// stores and sensors; slot k drives relay k with its function; the rest of
// the slots are empty.
TEST_F(SystemSchemeTest, EveryCodeOfTheList) {
  std::set<int32_t> Codes;
  for (int32_t I = 0; I < SCHEMA_CODES; ++I) {
    const SchemaListenEintrag& E = Schema_GetListe()[I];
    Codes.insert(E.Code);
    const int32_t AA = E.Code / 100, BB = E.Code / 10 % 10;
    Setze("Solar_SystemId", static_cast<int32_t>(Nummer(E.Code)));
    App_KonfiguriereVollstaendig(U(), 1);
    App_KonfiguriereVollstaendig(U(), 1);
    App_AktualisiereKonfiguration(U());
    const std::string C = "code " + std::to_string(E.Code);
    EXPECT_NE(U()->LetzterFehler, ZVM_ERROR_RANGE) << C;
    EXPECT_EQ(U()->Anwendung.Systemcode, Nummer(E.Code)) << C;
    EXPECT_EQ(U()->Anwendung.Kollektorfelder, AA) << C;
    EXPECT_EQ(U()->Anwendung.Speicher, BB) << C;
    EXPECT_EQ(U()->Anwendung.ParallelLadung, E.Parallel) << C;
    EXPECT_EQ(Wert("Solar_ParallelbeladungMoeglich"), E.Parallel) << C;
    EXPECT_EQ(U()->Anwendung.PumpenFunktion, E.PumpenFunktion) << C;
    for (int32_t F = 1; F <= 3; ++F) {
      const std::string K = "Solar_Kol" + std::to_string(F);
      EXPECT_EQ(Wert(K + "_Sensor1_Nr"), F <= AA ? Schema_KollektorSensor(F) : 0) << C << " field " << F;
      EXPECT_EQ(Wert(K + "_Name"), F > AA ? 0 : (AA == 1 ? 1 : F + 1)) << C << " field " << F;
    }
    std::set<int32_t> Sensoren;
    for (int32_t S = 1; S <= 5; ++S) {
      const std::string K = "Solar_Sp" + std::to_string(S);
      EXPECT_EQ(Wert(K + "_Name"), S > BB ? 0 : (BB == 1 ? 1 : S + 1)) << C << " store " << S;
      if (S <= BB) Sensoren.insert(Wert(K + "_Sensor1_Nr"));
      if (S > BB) {
        EXPECT_EQ(Wert(K + "_Sensor1_Nr"), 0) << C;
      }
    }
    for (int32_t F = 1; F <= AA; ++F) Sensoren.insert(Schema_KollektorSensor(F));
    EXPECT_EQ(static_cast<int32_t>(Sensoren.size()), AA + BB) << C << ": every field and store has its own sensor";
    bool Ende = false;
    bool Umschaltventil = false;
    for (int32_t K = 1; K <= 10; ++K) {
      const std::string S = "Solar_Relais" + std::to_string(K);
      const uint16_t Id = K <= SCHEMA_MAX_RELAIS ? E.Relais[K - 1] : 0;
      Ende = Ende || Id == 0;
      if (Ende) {
        EXPECT_EQ(Wert(S + "_Funktion"), 0) << C << " slot " << K;
        EXPECT_EQ(Wert(S + "_Nr"), 0) << C << " slot " << K;
        continue;
      }
      Umschaltventil = Umschaltventil || Zcc_GetAktorFunktionsNr(Id) == 8;
      EXPECT_EQ(Wert(S + "_Funktion"), Id) << C << " slot " << K;
      const int32_t Nr = Wert(S + "_Nr");
      ASSERT_GT(Nr, 0) << C << " slot " << K;
      EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_Funktion"), Id) << C;
      EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_RelaisNr"), K) << C << ": slot k drives relay k";
      EXPECT_EQ(Zcc_GetRelaisByVerbindung(U(), Id), K) << C << " slot " << K;
    }
    // The schemes with change-over valves (function 8) load one store at a
    // time.
    EXPECT_EQ(E.Parallel, Umschaltventil ? 0 : 1) << C;
    EXPECT_EQ(Wert("Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Funktion"), 0x0012) << C;
  }
  EXPECT_EQ(Codes.size(), 48u);
  EXPECT_EQ(*Codes.begin(), 1);
  EXPECT_EQ(*Codes.rbegin(), 345);
}

TEST_F(SystemSchemeTest, SingleCodes) {
  struct Fall {
    int32_t Code;
    std::vector<int32_t> Sensoren;  // Kol1..3, Sp1..5
    int32_t Paare;
  };
  const Fall Faelle[] = {
      {1, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {111, {1, 0, 0, 2, 0, 0, 0, 0}, 1},
      {141, {1, 0, 0, 2, 4, 5, 6, 0}, 1},
      {153, {1, 0, 0, 2, 4, 5, 6, 7}, 5},
      {241, {1, 6, 0, 2, 4, 5, 7, 0}, 2},
      {345, {1, 6, 8, 2, 4, 5, 7, 0}, 1},
  };
  for (const Fall& F : Faelle) {
    Setze("Solar_SystemId", static_cast<int32_t>(Nummer(F.Code)));
    App_KonfiguriereVollstaendig(U(), 1);
    std::vector<int32_t> Ist;
    for (const char* N : {"Kol1", "Kol2", "Kol3", "Sp1", "Sp2", "Sp3", "Sp4", "Sp5"}) {
      Ist.push_back(Wert(std::string("Solar_") + N + "_Sensor1_Nr"));
    }
    EXPECT_EQ(Ist, F.Sensoren) << F.Code;
    const SchemaListenEintrag* E = Schema_FindeCode(F.Code);
    ASSERT_NE(E, nullptr);
    int32_t Paare = 0;
    for (const auto& P : E->Paare) Paare += P[0] != 0 ? 1 : 0;
    EXPECT_EQ(Paare, F.Paare) << F.Code;
  }
}

// A code from outside that the list lacks: reported, and set up as code 1
// instead of stopping the controller.
TEST_F(SystemSchemeTest, AnUnknownCodeBecomesCodeOne) {
  for (int32_t Nummer_ : {0, 10102, 20306, 40101, 999999, -5}) {
    Setze("Solar_SystemId", Nummer_);
    App_KonfiguriereVollstaendig(U(), 1);
    EXPECT_EQ(U()->LetzterFehler, ZVM_ERROR_RANGE) << Nummer_;
    EXPECT_EQ(U()->Anwendung.Systemcode, 1) << Nummer_;
    EXPECT_EQ(U()->Anwendung.Kollektorfelder, 0) << Nummer_;
    EXPECT_EQ(Wert("Solar_Relais1_Funktion"), 0) << Nummer_;
    EXPECT_EQ(Wert("Solar_SystemId"), Nummer_) << "the setting itself is left as it is";
  }
}

}  // namespace

namespace {

using namespace steuerung;

// Choosing a scheme on the user interface's working copy.
// Choosing a scheme on an edition that writes its standard preset: the TK4
// article of the fake host would set every scheme without a variant preset of
// its own back to 1.
class SchemeChoiceTest : public SteuerungTest {
 protected:
  void SetUp() override {
    SteuerungTest::SetUp();
    Edition_ResetForTest();
    fakehost::components::SetArticleNumber(static_cast<int32_t>(StandardArticle));
    Edition_Detect();
  }
  static constexpr uint32_t StandardArticle = 10386000;
  static ZccUmgebung* Kopie() {
    Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
    return Anzeige_GetUmgebung();
  }
};

TEST_F(SchemeChoiceTest, NewSchemeWithPairsAndDefaults) {
  const int32_t Alter = Wert("Solar_Relais1_Nr");
  ASSERT_GT(Alter, 0) << "scheme 111 of the defaults";
  const int32_t Standard = Wert("Solar_Sp1_dTein_K");
  Setze("Solar_Sp1_dTein_K", Standard + 7);
  Setze("Solar_Funktionskontrolle_Neustarts_Erkannt", 1);
  Schema_ApplySystemId(Kopie(), 20101);
  EXPECT_EQ(Wert("Solar_SystemId"), 20101);
  EXPECT_EQ(Wert("Solar_Sp1_dTein_K"), Standard) << "the solar settings went back to their defaults";
  EXPECT_EQ(Wert("Solar_Funktionskontrolle_Neustarts_Erkannt"), 1) << "kept";
  EXPECT_EQ(Wert("Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske"), 1);
  EXPECT_EQ(Wert("Solar_Relais1_Funktion"), 0x0102);
  EXPECT_EQ(Wert("Solar_Relais2_Funktion"), 0x0202);
  // Pairs 1-1 and 2-2: each record drives its output, the relays switch.
  for (int32_t K : {1, 2}) {
    const int32_t Nr = Wert("Solar_Relais" + std::to_string(K) + "_Nr");
    ASSERT_GT(Nr, 0);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_RelaisNr"), K);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_AusgangNr"), K);
    const std::string R = "Relais_Regler_R" + std::to_string(K);
    const std::string A = "Ausgang_Regler_A" + std::to_string(K);
    EXPECT_EQ(Wert(R + "_MinDrehzahl"), 100);
    EXPECT_EQ(Wert(R + "_ODrehzahl"), 0);
    EXPECT_EQ(Wert(A + "_MinDrehzahl"), 20);
    EXPECT_EQ(Wert(A + "_ODrehzahl"), 1);
  }
  EXPECT_NE(Wert("Aktor" + std::to_string(Alter) + "_Funktion"), 0x0004) << "the old pump's record is gone";
}

// A relay that another function (groups 3 to 7) holds and the new scheme
// takes: the function keeps its id but loses the relay.
TEST_F(SchemeChoiceTest, AConflictTakesTheRelayFromTheFunction) {
  Setze("Aktor50_Funktion", 0x0123);
  Setze("Aktor50_RelaisNr", 3);
  ZccUmgebung* U = Kopie();
  U->Anwendung.RelaisBelegtNachGruppe2 = 0;
  U->Anwendung.RelaisBelegtNachGruppe7 = 0x0004;  // relay 3
  Schema_ApplySystemId(U, 20102);  // scheme 212: 3.1, 3.2, 4.0 on relays 1..3
  EXPECT_EQ(Wert("Aktor50_Funktion"), 0x0123);
  EXPECT_EQ(Wert("Aktor50_RelaisNr"), 0);
  EXPECT_EQ(Wert("Solar_Relais3_Funktion"), 0x0004);
  const int32_t Pumpe = Wert("Solar_Relais3_Nr");
  EXPECT_EQ(Wert("Aktor" + std::to_string(Pumpe) + "_RelaisNr"), 3);
  EXPECT_EQ(Wert("Aktor" + std::to_string(Pumpe) + "_AusgangNr"), 1) << "pair 3-1";
}

// A scheme relay slot's record: its function and actuator record; slot 1's
// for a number outside 1..10.
TEST_F(SystemSchemeTest, RelaySlots) {
  Setze("Solar_Relais1_Funktion", 0x0102);
  Setze("Solar_Relais1_Nr", 3);
  Setze("Solar_Relais10_Funktion", 0x0206);
  Setze("Solar_Relais10_Nr", 7);
  EXPECT_EQ(Schema_GetRelaisSlot(10).Funktion, 0x0206);
  EXPECT_EQ(Schema_GetRelaisSlot(10).Nr, 7);
  for (int32_t N : {1, 0, 11, -3}) {
    EXPECT_EQ(Schema_GetRelaisSlot(N).Funktion, 0x0102) << N;
    EXPECT_EQ(Schema_GetRelaisSlot(N).Nr, 3) << N;
  }
}

}  // namespace
