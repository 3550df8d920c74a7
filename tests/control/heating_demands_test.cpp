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

class HeatDemandTest : public SteuerungTest {
 protected:
  void SetUp() override {
    SteuerungTest::SetUp();
    Setze("Solar_SystemId", 1);
  }
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
};

TEST_F(HeatDemandTest, ANewDemandGetsItsDefaults) {
  Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 0);
  Setze("Heizung_RelaisAnforderung2_Ausgang_Spannung1", 55);
  Durchlauf();
  ASSERT_EQ(Zcc_ErzeugeBlockObjekt(U(), HEIZUNG_GRUPPE, 1, 2, 2), 2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Aktiviert_Modus"), 1);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Ausgang_Spannung1"), 10) << "back to its default";
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_ARelais1_Funktion"), 0x0238);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_AAusgang1_Funktion"), 0x0239);
  const int32_t Nr = Wert("Heizung_RelaisAnforderung2_ARelais1_Nr");
  ASSERT_GT(Nr, 0);
  EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_Funktion"), 0x0238);
  EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_RelaisNr"), 0) << "no relay until one is chosen";
}

TEST_F(HeatDemandTest, EqualTemperaturesGiveSignal1) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisAnforderung1_OAusgang1", 1);
  Setze("Heizung_RelaisAnforderung1_Ausgang1_Nr", 1);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Temperatur1_C", 500);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Temperatur2_C", 500);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Spannung1", 35);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 3);  // maximum: the curve at TMax
  Besessen().clear();
  InBetrieb();
  Durchlaeufe(3);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Status"), 10);
  EXPECT_EQ(Wert("Ausgang_Regler_A1_Wert"), 35);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Status_SollTemperatur_C"), 800) << "TMax + 5 K, limited to TMax";
}

TEST_F(HeatDemandTest, ASourceThatStopsPostingGoesAfterFourPasses) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  InBetrieb();
  const int32_t Aktor = Aktoren_BelegeAktor(U(), 0x0721, 41);
  ZccBlockReferenz Objekt{};
  Objekt.Gruppe = 6;
  Objekt.Klasse = 1;
  Objekt.Schluessel = 3;
  const HeizungAnforderungQuelle Quelle{0x0721, static_cast<int8_t>(Aktor)};
  HeizungAnforderung_MeldeQuelle(U(), &Objekt, &Quelle);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Quelle1_GruppeObjektName"), 0x060301);
  std::vector<int32_t> Namen;
  for (int I = 0; I < 5; ++I) {
    Durchlauf();
    Namen.push_back(Wert("Heizung_RelaisAnforderung1_Quelle1_GruppeObjektName") != 0);
  }
  EXPECT_EQ(Namen, (std::vector<int32_t>{1, 1, 1, 0, 0}));
}

TEST_F(HeatDemandTest, TheSwitchOnCounterWrapsAfter9999) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisAnforderung1_Relais1_Nr", 3);
  Setze("Heizung_RelaisAnforderung1_AnzahlAnforderungen", 17);
  InBetrieb();
  Durchlauf();
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 0) << "a new relay starts at 0";
  Setze("Heizung_RelaisAnforderung1_AnzahlAnforderungen", 9999);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 4);
  Durchlaeufe(2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 0);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 0);
  Durchlaeufe(2);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 4);
  Durchlaeufe(2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 1);
}

}  // namespace
