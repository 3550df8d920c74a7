// The heat demands in the recorded control pass: a new demand's defaults,
// the signal curve with equal temperatures, a source that stops posting, and
// the switch-on counter's wrap.
#include <gtest/gtest.h>

#include "control/actuator_records.h"
#include "control/actuators.h"
#include "control/control_fixture.h"
#include "control/heating_demands.h"
#include "framework/zcc_bloecke.h"

namespace {

using namespace steuerung;

// Test base for the demand tests: they write settings by name with Setze, run control passes with
// Durchlauf or Durchlaeufe, and read the outcome by name with Wert, so a misspelt name tests
// nothing useful.
class AnforderungTest : public SteuerungTest {
 protected:
  void SetUp() override {
    SteuerungTest::SetUp();
    Setze("Solar_SystemId", 1);
  }
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
};

TEST_F(AnforderungTest, NeueAnforderungBekommtIhreStandardwerte) {
  Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 0);
  // 55 is planted as a value other than the default, so the 10 read back below can only come from
  // the creation itself. Mode 0 plus one pass leaves slot 2 without an active demand first.
  Setze("Heizung_RelaisAnforderung2_Ausgang_Spannung1", 55);
  Durchlauf();
  ASSERT_EQ(Zcc_ErzeugeBlockObjekt(U(), HEIZUNG_GRUPPE, 1, 2, 2), 2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Aktiviert_Modus"), 1);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Ausgang_Spannung1"), 10) << "back to its default";
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_ARelais1_Funktion"), 0x0238);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_AAusgang1_Funktion"), 0x0239);
  // The record number is read back and not assumed, because the creation picks it. It must be
  // above 0 before it is used to build a name such as Aktor5_Funktion.
  const int32_t Nr = Wert("Heizung_RelaisAnforderung2_ARelais1_Nr");
  ASSERT_GT(Nr, 0);
  EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_Funktion"), 0x0238);
  EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_RelaisNr"), 0) << "no relay until one is chosen";
}

TEST_F(AnforderungTest, GleicheTemperaturenGebenSpannung1) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisAnforderung1_OAusgang1", 1);
  Setze("Heizung_RelaisAnforderung1_Ausgang1_Nr", 1);
  // Both curve points lie at 50.0 degC, so the curve has no width and a plain interpolation would
  // divide by 500 - 500 = 0. The signal has to come out as Spannung1, 35.
  Setze("Heizung_RelaisAnforderung1_Ausgang_Temperatur1_C", 500);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Temperatur2_C", 500);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Spannung1", 35);
  Setze("Ausgang_Regler_A1_ODrehzahl", 1);  // the signal follows the curve only with speed control
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 3);  // maximum: the curve at TMax
  Besessen().clear();
  InBetrieb();
  Durchlaeufe(3);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Status"), 10);
  EXPECT_EQ(Wert("Ausgang_Regler_A1_Wert"), 35);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Status_SollTemperatur_C"), 800) << "TMax + 5 K, limited to TMax";
}

// A demand on relay 2 and output 1 drives them without touching their speed
// options: whether it was created in the menus or defined by its settings
// alone (its records then taken anew), the options stay as the user left
// them, and with the output's option off the signal shows 100 %.
TEST_F(AnforderungTest, AktorenBehaltenIhreDrehzahloptionen) {
  // Both rounds share one fixture, so the second starts from what the first left behind. That is
  // why each branch prepares its starting state itself.
  for (const bool Erzeugt : {false, true}) {
    SCOPED_TRACE(Erzeugt ? "created" : "defined by its settings");
    if (Erzeugt) {
      Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 0);
      Durchlauf();
      ASSERT_EQ(Zcc_ErzeugeBlockObjekt(U(), HEIZUNG_GRUPPE, 1, 2, 2), 2);
    } else {
      Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 1);
      // With both record numbers at 0 the demand owns no actuator records. The checks for numbers
      // above 0 further down then show that the passes took new ones.
      Setze("Heizung_RelaisAnforderung2_ARelais1_Nr", 0);
      Setze("Heizung_RelaisAnforderung2_AAusgang1_Nr", 0);
    }
    Setze("Heizung_RelaisAnforderung2_ORelais1", 1);
    Setze("Heizung_RelaisAnforderung2_Relais1_Nr", 2);
    Setze("Heizung_RelaisAnforderung2_OAusgang1", 1);
    Setze("Heizung_RelaisAnforderung2_Ausgang1_Nr", 1);
    Setze("Heizung_RelaisAnforderung2_Handbetrieb", 4);  // on
    InBetrieb();
    Durchlaeufe(3);
    EXPECT_EQ(Wert("Relais_Regler_R2_ODrehzahl"), 0);
    EXPECT_EQ(Wert("Ausgang_Regler_A1_ODrehzahl"), 0);
    EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Status"), 10);
    EXPECT_EQ(Wert("Ausgang_Regler_A1_Wert"), 100) << "no speed control: full signal";
    const int32_t Relais = Wert("Heizung_RelaisAnforderung2_ARelais1_Nr");
    const int32_t Ausgang = Wert("Heizung_RelaisAnforderung2_AAusgang1_Nr");
    ASSERT_GT(Relais, 0);
    ASSERT_GT(Ausgang, 0);
    // Each record drives one actuator: the relay's record carries relay 2 and output 0, the
    // output's record relay 0 and output 1.
    EXPECT_EQ(Wert("Aktor" + std::to_string(Relais) + "_RelaisNr"), 2);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Relais) + "_AusgangNr"), 0);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Ausgang) + "_RelaisNr"), 0);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Ausgang) + "_AusgangNr"), 1);

    // What the user sets stays set.
    Setze("Ausgang_Regler_A1_ODrehzahl", 1);
    Durchlaeufe(2);
    EXPECT_EQ(Wert("Ausgang_Regler_A1_ODrehzahl"), 1);
    EXPECT_EQ(Wert("Relais_Regler_R2_ODrehzahl"), 0);
    // Put back to 0 because the next round expects the option to be off and the signal at 100.
    Setze("Ausgang_Regler_A1_ODrehzahl", 0);
  }
}

TEST_F(AnforderungTest, QuelleOhneMeldungVerschwindetNachVierDurchlaeufen) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  InBetrieb();
  const int32_t Aktor = Aktoren_BelegeAktor(U(), 0x0721, 41);
  ZccBlockReferenz Objekt{};
  Objekt.Gruppe = 6;
  Objekt.Klasse = 1;
  Objekt.Schluessel = 3;
  const HeizungAnforderungQuelle Quelle{0x0721, static_cast<int8_t>(Aktor)};
  HeizungAnforderung_MeldeQuelle(U(), &Objekt, &Quelle);
  // The name packs the reference as group, key, class, one byte each: group 6, key 3 and class 1
  // give 0x060301. The order differs from the order in which the fields are filled above.
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Quelle1_GruppeObjektName"), 0x060301);
  std::vector<int32_t> Namen;
  // The source was posted once before the loop and is not posted again. Recording every pass pins
  // the moment it goes: still listed after passes 1 to 3, cleared by the fourth, and not coming
  // back in the fifth.
  for (int I = 0; I < 5; ++I) {
    Durchlauf();
    Namen.push_back(Wert("Heizung_RelaisAnforderung1_Quelle1_GruppeObjektName") != 0);
  }
  EXPECT_EQ(Namen, (std::vector<int32_t>{1, 1, 1, 0, 0}));
}

TEST_F(AnforderungTest, EinschaltzaehlerLaeuftUeber9999) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisAnforderung1_Relais1_Nr", 3);
  Setze("Heizung_RelaisAnforderung1_AnzahlAnforderungen", 17);
  InBetrieb();
  Durchlauf();
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 0) << "a new relay starts at 0";
  // One switch-on takes the counter from 9999 to 0, not to 10000. Set only after the pass above,
  // since that pass clears the counter for the new relay.
  Setze("Heizung_RelaisAnforderung1_AnzahlAnforderungen", 9999);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 4);
  Durchlaeufe(2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 0);
  // Leaving manual operation lets the demand go off, so the next switch-on is a new one. The
  // counter ends at 1 after two passes switched on, which shows that it counts switch-ons and not
  // passes.
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 0);
  Durchlaeufe(2);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 4);
  Durchlaeufe(2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 1);
}

}  // namespace
