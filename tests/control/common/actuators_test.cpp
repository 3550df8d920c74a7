// The request slots of relays and signal outputs: posts within a pass, the
// once-a-second evaluation into the relays' values and the host's output
// channels, the anti-seize run, and the block step's holiday countdown.
#include <gtest/gtest.h>

#include "control/common/actuators.h"
#include "control/control_fixture.h"
#include "framework/zcc_io.h"
#include "storage/redundant_storage.h"
#include "storage/settings_storage.h"
#include "values/settings.h"
#include "values/value_store.h"

namespace {

using namespace steuerung;

class ActuatorsTest : public SteuerungTest {
 protected:
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
  static uint8_t PosteRelais(uint8_t Relais, int32_t W1, uint16_t T1, int32_t W2 = 0, uint16_t T2 = 0) {
    return Aktoren_GetCallbacks()->RelaisSetzen(U(), Relais, W1, T1, W2, T2);
  }
  static uint8_t PosteAusgang(uint8_t Ausgang, int32_t W1, uint16_t T1) {
    return Aktoren_GetCallbacks()->AusgangSetzen(U(), Ausgang, W1, T1, 0, 0);
  }
  // One second of the evaluation with the posts the function makes.
  template <typename Posten>
  static void Sekunde(Posten Poste) {
    Aktoren_LoescheAnforderungen();
    Poste();
    Aktoren_AktualisiereRelais();
    Aktoren_AktualisiereAusgaenge();
  }
};

TEST_F(ActuatorsTest, AHigherLevelWinsWithinAPass) {
  const struct {
    int32_t Erste, Zweite, Gehalten;
    uint16_t ZeitErste, ZeitZweite, ZeitGehalten;
  } Faelle[] = {{30, 60, 60, 1, 2, 2}, {60, 60, 60, 1, 2, 2}, {60, 30, 60, 1, 2, 1}};
  for (const auto& Fall : Faelle) {
    Aktoren_LoescheAnforderungen();
    PosteRelais(4, Fall.Erste, Fall.ZeitErste);
    PosteRelais(4, Fall.Zweite, Fall.ZeitZweite);
    EXPECT_EQ(Relais_GetRequestSlot(4)->Wert1, Fall.Gehalten) << Fall.Erste << " then " << Fall.Zweite;
    EXPECT_EQ(Relais_GetRequestSlot(4)->Zeit1, Fall.ZeitGehalten) << Fall.Erste << " then " << Fall.Zweite;
  }
  // A new pass starts afresh: the lower request is taken.
  Aktoren_LoescheAnforderungen();
  EXPECT_EQ(PosteRelais(4, 20, 1), ANFORDERUNG_EIN);
  EXPECT_EQ(Relais_GetRequestSlot(4)->Wert1, 20);
  EXPECT_EQ(PosteRelais(4, 0, 1), ANFORDERUNG_EIN) << "a lower level leaves the request held";
  Aktoren_LoescheAnforderungen();
  EXPECT_EQ(PosteRelais(4, 0, 1), ANFORDERUNG_AUS);
  EXPECT_EQ(PosteRelais(4, 50, 0, 30, 5), ANFORDERUNG_EIN) << "on in its second phase";
  // Slots exist for relays 1..46 and outputs 1..4 only.
  EXPECT_EQ(PosteRelais(47, 50, 1), ZCC_STATUS_KEIN_SLOT);
  EXPECT_EQ(PosteAusgang(5, 50, 1), ZCC_STATUS_KEIN_SLOT);
  EXPECT_EQ(Relais_GetRequestSlot(0)->Gesetzt, 0);
}

TEST_F(ActuatorsTest, CycleWithStartAndMinimumSpeed) {
  // 120 s at 40 %, then 60 s off, over and over; each start runs 10 s at
  // full power.
  auto Verlauf = [&](int32_t Mindestdrehzahl) {
    Setze("Relais_Regler_R3_MinDrehzahl", Mindestdrehzahl);
    std::vector<int32_t> Werte;
    for (int S = 0; S < 2 * 180; ++S) {
      Sekunde([] { PosteRelais(3, 40, 120, 0, 60); });
      Werte.push_back(Wert("Relais_Regler_R3_Wert"));
    }
    return Werte;
  };
  for (int32_t Minimum : {30, 50}) {
    const std::vector<int32_t> Werte = Verlauf(Minimum);
    const int32_t An = std::max(40, Minimum);
    for (int S = 0; S < 2 * 180; ++S) {
      const int InZyklus = S % 180;
      const int32_t Soll = InZyklus < 10 ? 100 : (InZyklus < 120 ? An : 0);
      ASSERT_EQ(Werte[S], Soll) << "second " << S << " with minimum " << Minimum;
    }
    fakehost::ResetAll();
    SetUp();
  }
}

TEST_F(ActuatorsTest, HostChannelsByKind) {
  Setze("Relais_Regler_R2_OAdapter", 1);
  Setze("Ausgang_Regler_A1_Signal", 1);
  Setze("Ausgang_Regler_A2_Profil", 1);
  Setze("Ausgang_Regler_A3_Profil", 1);
  Sekunde([] {
    PosteRelais(1, 40, 1);
    PosteRelais(2, 40, 1);
    PosteRelais(7, 5, 1);
    PosteRelais(8, 60, 1);
    PosteAusgang(1, 70, 1);
    PosteAusgang(2, 70, 1);
  });
  // Relays start at full power; outputs do not.
  EXPECT_EQ(LetzteAusgabe(0), (Ausgabe{0, 0x100, 100000}));
  EXPECT_EQ(LetzteAusgabe(6), (Ausgabe{6, 2, 1})) << "relay 7 switches";
  EXPECT_EQ(LetzteAusgabe(7), (Ausgabe{7, 4, 7000000})) << "a signal output in percent * 100000";
  EXPECT_EQ(LetzteAusgabe(8), (Ausgabe{8, 0x100, 30000})) << "the profile inverts";
  EXPECT_EQ(LetzteAusgabe(9), (Ausgabe{9, 0x100, 100000})) << "an output without request at profile off: 0";
  for (int S = 0; S < 10; ++S) {
    Sekunde([] {
      PosteRelais(1, 40, 1);
      PosteRelais(2, 40, 1);
    });
  }
  EXPECT_EQ(LetzteAusgabe(0), (Ausgabe{0, 0x100, 40000}));
  EXPECT_EQ(LetzteAusgabe(1), (Ausgabe{1, 0x100, 100000})) << "an adapter relay runs at 100 % when on";
  EXPECT_EQ(Wert("Relais_Regler_R2_Wert"), 40);
  EXPECT_EQ(Wert("Relais_Regler_R8_Wert"), 0);
  for (const Ausgabe& A : Ausgaben()) EXPECT_LT(A.Kanal, 11);
}

TEST_F(ActuatorsTest, ManualModeFollowsTheSettings) {
  Setze("Relais_Regler_R5_MinDrehzahl", 35);
  Setze("Relais_Regler_R5_MaxDrehzahl", 85);
  const struct {
    int32_t Handbetrieb;
    int32_t Wert;
    int32_t Status;
  } Faelle[] = {{4, 100, 5}, {3, 85, 4}, {1, 35, 3}, {0, 0, 2}, {2, 0, 9}, {9, 0, 9}};
  for (const auto& Fall : Faelle) {
    Setze("Relais_Regler_R5_Handbetrieb", Fall.Handbetrieb);
    Durchlaeufe(12);  // past the start at full power
    EXPECT_EQ(Wert("Relais_Regler_R5_Wert"), Fall.Wert) << Fall.Handbetrieb;
    EXPECT_EQ(Wert("Relais_Regler_R5_Status"), Fall.Status) << Fall.Handbetrieb;
    EXPECT_EQ(LetzteAusgabe(4), (Ausgabe{4, 0x100, Fall.Wert * 1000})) << Fall.Handbetrieb;
  }
}

TEST_F(ActuatorsTest, AntiSeizeRunsThroughRelaysAndOutputs) {
  Setze("Relais_Regler_R2_OBlockierschutz", 1);
  Setze("Relais_Regler_R5_OBlockierschutz", 1);
  Setze("Ausgang_Regler_A3_OBlockierschutz", 1);
  Setze("Aktor1_Funktion", 0x0106);
  Setze("Aktor1_AusgangNr", 3);
  Besessen().push_back(1);
  Setze("Blockierschutz_dtLaufzeit", 2);
  Setze("Blockierschutz_tStartzeit", 600);
  InBetrieb();
  Setze("Systemzeit", 600);
  std::vector<std::string> Folge;
  for (int S = 0; S < 12; ++S) {
    Durchlauf();
    Folge.push_back(std::to_string(Wert("Blockierschutz_RelaisNr")) + "/" +
                    std::to_string(Wert("Blockierschutz_AusgangNr")) + "/" + std::to_string(Wert("Relais_Regler_R2_Wert")));
    if (S == 0) Setze("Systemzeit", 601);
  }
  // Each relay, then each output with the option, for the running time (and
  // the step that chose it); then the run ends.
  EXPECT_EQ(Folge, (std::vector<std::string>{"2/0/100", "2/0/100", "2/0/100", "5/0/0", "5/0/0", "5/0/0", "0/3/0",
                                             "0/3/0", "0/3/0", "0/0/0", "0/0/0", "0/0/0"}));
  EXPECT_EQ(Wert("Blockierschutz_Status"), 9);
  EXPECT_EQ(Wert("Blockierschutz_Progress"), 0);
}

TEST_F(ActuatorsTest, HolidayDaysCountOnlyInOperation) {
  const uint32_t Tag = 86400;
  Setze("Urlaubsfunktion_Tage", 3);
  Setze("Systemdatum", 10 * Tag);
  Durchlaeufe(20);
  EXPECT_EQ(Wert("Urlaubsfunktion_Tage"), 3) << "commissioning not completed";
  EXPECT_EQ(Wert("Urlaubsfunktion_LokaleZeitGueltig"), 0);
  InBetrieb();
  EXPECT_EQ(Wert("Urlaubsfunktion_LokaleZeitGueltig"), 1);
  EXPECT_EQ(Wert("Urlaubsfunktion_LokaleZeit"), static_cast<int32_t>(10 * Tag));
  // The counted day is saved; the stamp of every second only goes with the
  // next save, since a save asked for every second would put it off for ever.
  uint32_t& Speicher = Controller_GetRedsState()->Flags;
  Speicher &= ~REDS_SAVE_BLOCK2;
  Setze("Systemdatum", 11 * Tag + 5);
  Durchlauf();
  EXPECT_EQ(Wert("Urlaubsfunktion_Tage"), 2);
  EXPECT_NE(Speicher & REDS_SAVE_BLOCK2, 0u);
  Speicher &= ~REDS_SAVE_BLOCK2;
  Durchlauf();
  EXPECT_EQ(Wert("Urlaubsfunktion_Tage"), 2) << "once per day";
  EXPECT_EQ(Wert("Urlaubsfunktion_LokaleZeit"), static_cast<int32_t>(11 * Tag + 5));
  EXPECT_EQ(Speicher & REDS_SAVE_BLOCK2, 0u);
}

}  // namespace
