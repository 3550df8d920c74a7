// The heat demands in the recorded control pass: a new demand's defaults,
// the signal curve with equal temperatures, a source that stops posting, and
// the switch-on counter's wrap; the objects' table entries.
#include <gtest/gtest.h>

#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/control_fixture.h"
#include "control/heat_demands/heating_demands.h"
#include "control/system_opt/system_opt_parallel_relay.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io_data.h"

namespace {

using namespace steuerung;

class HeatDemandTest : public SteuerungTest {
 protected:
  void SetUp() override {
    // An overriding SetUp replaces the inherited one, so the base has to be called explicitly, and
    // before the first value is set.
    SteuerungTest::SetUp();
    Setze("Solar_SystemId", 1);
  }
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
};

TEST_F(HeatDemandTest, ANewDemandGetsItsDefaults) {
  Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 0);
  // Deliberately away from the default of 10; otherwise the check after the creation could not
  // tell a reset from a value left alone.
  Setze("Heizung_RelaisAnforderung2_Ausgang_Spannung1", 55);
  Durchlauf();
  ASSERT_EQ(Zcc_ErzeugeBlockObjekt(U(), HEIZUNG_GRUPPE, 1, 2, 2), 2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Aktiviert_Modus"), 1);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_Ausgang_Spannung1"), 10) << "back to its default";
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_ARelais1_Funktion"), 0x0238);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung2_AAusgang1_Funktion"), 0x0239);
  const int32_t Nr = Wert("Heizung_RelaisAnforderung2_ARelais1_Nr");
  // The number becomes part of the record's value names below, so 0 would lead to a record that
  // the demand does not own.
  ASSERT_GT(Nr, 0);
  // The demand and its actuator record have to carry the same function id, as that ties the two
  // together.
  EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_Funktion"), 0x0238);
  EXPECT_EQ(Wert("Aktor" + std::to_string(Nr) + "_RelaisNr"), 0) << "no relay until one is chosen";
}

TEST_F(HeatDemandTest, EqualTemperaturesGiveSignal1) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisAnforderung1_OAusgang1", 1);
  Setze("Heizung_RelaisAnforderung1_Ausgang1_Nr", 1);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Temperatur1_C", 500);
  Setze("Heizung_RelaisAnforderung1_Ausgang_Temperatur2_C", 500);
  // Not the default of 10, so the output's 35 can only come from this setting. The target of 800
  // lies above both temperatures of 500, and signal 1 still applies.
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
TEST_F(HeatDemandTest, ActuatorsKeepTheirSpeedOptions) {
  // The round with settings alone comes first and leaves demand 2 active, which is why the second
  // round switches it off for a pass before creating it.
  for (const bool Erzeugt : {false, true}) {
    SCOPED_TRACE(Erzeugt ? "created" : "defined by its settings");
    if (Erzeugt) {
      Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 0);
      Durchlauf();
      ASSERT_EQ(Zcc_ErzeugeBlockObjekt(U(), HEIZUNG_GRUPPE, 1, 2, 2), 2);
    } else {
      Setze("Heizung_RelaisAnforderung2_Aktiviert_Modus", 1);
      // With both record numbers at 0, the checks for numbers above 0 further down prove that the
      // control pass took new records.
      Setze("Heizung_RelaisAnforderung2_ARelais1_Nr", 0);
      Setze("Heizung_RelaisAnforderung2_AAusgang1_Nr", 0);
    }
    // The outputs are chosen only after the creation, because creating the object puts its
    // settings back to their defaults.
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
    // Each of the two records drives one thing: the first has relay 2 and no output, the second
    // output 1 and no relay.
    EXPECT_EQ(Wert("Aktor" + std::to_string(Relais) + "_RelaisNr"), 2);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Relais) + "_AusgangNr"), 0);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Ausgang) + "_RelaisNr"), 0);
    EXPECT_EQ(Wert("Aktor" + std::to_string(Ausgang) + "_AusgangNr"), 1);

    // What the user sets stays set.
    Setze("Ausgang_Regler_A1_ODrehzahl", 1);
    // The passes give the control a chance to overwrite the option; it has to leave it at 1.
    Durchlaeufe(2);
    EXPECT_EQ(Wert("Ausgang_Regler_A1_ODrehzahl"), 1);
    EXPECT_EQ(Wert("Relais_Regler_R2_ODrehzahl"), 0);
    // Values last from one round to the next, and the second round expects the option to be off
    // again.
    Setze("Ausgang_Regler_A1_ODrehzahl", 0);
  }
}

TEST_F(HeatDemandTest, ASourceThatStopsPostingGoesAfterFourPasses) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  InBetrieb();
  const int32_t Aktor = Aktoren_BelegeAktor(U(), 0x0721, 41);
  ZccBlockReferenz Objekt{};
  Objekt.Gruppe = 6;
  Objekt.Klasse = 1;
  Objekt.Schluessel = 3;
  // Braces do not allow an int32_t to be narrowed silently, hence the cast to the field's type.
  const HeizungAnforderungQuelle Quelle{0x0721, static_cast<int8_t>(Aktor)};
  // Posted once and never again, so the passes below run without any renewal.
  HeizungAnforderung_MeldeQuelle(U(), &Objekt, &Quelle);
  // The name packs one byte each of group, key and class: 6, 3 and 1 give 0x060301.
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_Quelle1_GruppeObjektName"), 0x060301);
  std::vector<int32_t> Namen;
  for (int I = 0; I < 5; ++I) {
    Durchlauf();
    // Kept as 0 or 1 for each pass, so that one comparison covers the whole course: three passes
    // with the source, gone in the fourth, and still gone in the fifth.
    Namen.push_back(Wert("Heizung_RelaisAnforderung1_Quelle1_GruppeObjektName") != 0);
  }
  EXPECT_EQ(Namen, (std::vector<int32_t>{1, 1, 1, 0, 0}));
}

TEST_F(HeatDemandTest, TheSwitchOnCounterWrapsAfter9999) {
  Setze("Heizung_RelaisAnforderung1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisAnforderung1_Relais1_Nr", 3);
  // Any count other than 0 will do; it belongs to the time before relay 3 was chosen and has to be
  // dropped.
  Setze("Heizung_RelaisAnforderung1_AnzahlAnforderungen", 17);
  InBetrieb();
  Durchlauf();
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 0) << "a new relay starts at 0";
  // Set only after the pass that noticed the new relay. Set earlier, that reset would also give 0
  // and hide the wrap.
  Setze("Heizung_RelaisAnforderung1_AnzahlAnforderungen", 9999);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 4);
  Durchlaeufe(2);
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 0);
  // The counter counts switch-ons, so the demand has to go off before it can count again.
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 0);
  Durchlaeufe(2);
  Setze("Heizung_RelaisAnforderung1_Handbetrieb", 4);
  Durchlaeufe(2);
  // One more switch-on takes the count from 0 to 1, and the second pass with the demand still on
  // adds nothing.
  EXPECT_EQ(Wert("Heizung_RelaisAnforderung1_AnzahlAnforderungen"), 1);
}

// The six objects' entries: class and instance, the settings record whose
// first word is the function id stored, an object memory of each one's own,
// the Name value; any other number gives the empty entry.
TEST_F(HeatDemandTest, ObjectEntries) {
  // Two different ids other than 0, so that an entry pointing to the wrong settings record does
  // not pass merely because both hold 0.
  Setze("Heizung_RelaisAnforderung2_ARelais1_Funktion", 0x0238);
  Setze("Heizung_RelaisVentil1_Relais1_Funktion", 0x0144);
  const struct {
    int32_t Klasse, Instanz;
    const char* Funktion;
    const char* Name;
  } Faelle[] = {
      {1, 1, "Heizung_RelaisAnforderung1_ARelais1_Funktion", "Heizung_RelaisAnforderung1_Name"},
      {1, 2, "Heizung_RelaisAnforderung2_ARelais1_Funktion", "Heizung_RelaisAnforderung2_Name"},
      {2, 1, "Heizung_RelaisPumpe1_Relais1_Funktion", "Heizung_RelaisPumpe1_Name"},
      {2, 2, "Heizung_RelaisPumpe2_Relais1_Funktion", "Heizung_RelaisPumpe2_Name"},
      {3, 1, "Heizung_RelaisVentil1_Relais1_Funktion", "Heizung_RelaisVentil1_Name"},
      {3, 2, "Heizung_RelaisVentil2_Relais1_Funktion", "Heizung_RelaisVentil2_Name"},
  };
  for (int32_t N = 1; N <= 6; ++N) {
    // Object numbers start at 1, the table at 0.
    const auto& F = Faelle[N - 1];
    const HeizungRelaisObjekt& O = Heizung_GetRelaisObjekt(N);
    EXPECT_EQ(O.Klasse, F.Klasse) << N;
    EXPECT_EQ(O.Instanz, F.Instanz) << N;
    // The copy below reads through this pointer, so the test has to stop here if it is null.
    ASSERT_NE(O.Einstellung, nullptr) << N;
    uint16_t Gespeichert = 0;
    // Copies the first two bytes, which works whatever the record's type and alignment are.
    std::memcpy(&Gespeichert, O.Einstellung, sizeof Gespeichert);
    EXPECT_EQ(Gespeichert, Wert(F.Funktion)) << N;
    EXPECT_EQ(O.NameId, Value_FindIdByName(F.Name)) << N;
    EXPECT_NE(O.Daten, nullptr) << N;
    // Comparing with the lower numbers only covers each pair once, 15 pairs for the six objects.
    for (int32_t M = 1; M < N; ++M) EXPECT_NE(Heizung_GetRelaisObjekt(M).Daten, O.Daten) << M << " and " << N;
  }
  // Just below the range, just above it and negative. The function returns a reference, so even
  // these have to yield an entry that can be read.
  for (int32_t N : {0, 7, -1}) {
    const HeizungRelaisObjekt& Leer = Heizung_GetRelaisObjekt(N);
    EXPECT_EQ(Leer.Einstellung, nullptr) << N;
    EXPECT_EQ(Leer.Daten, nullptr) << N;
    EXPECT_EQ(Leer.NameId, 0) << N;
  }
}

// The record a pump or valve hands the parallel relay: its virtual relay as
// the reference, full output whenever it runs, its manual mode; a pump's
// start and run-on by mode (1 temperature, 2 time) with the temperatures in
// the environment's unit.
TEST_F(HeatDemandTest, PumpAndValveParameters) {
  Setze("Heizung_RelaisPumpe2_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisVentil1_Aktiviert_Modus", 1);
  Setze("Heizung_RelaisPumpe2_Anlauf_TAnlauf_C", 550);
  // The same temperature as in degC: 55.0 * 1.8 + 32 = 131.0, just as 45.0 gives 113.0 for the
  // run-on. The differing numbers show which unit's value was handed over.
  Setze("Heizung_RelaisPumpe2_Anlauf_TAnlauf_F", 1310);
  Setze("Heizung_RelaisPumpe2_Nachlauf_TNachlauf_C", 450);
  Setze("Heizung_RelaisPumpe2_Nachlauf_TNachlauf_F", 1130);
  Setze("Heizung_RelaisPumpe2_Anlauf_dtAnlauf", 40);
  Setze("Heizung_RelaisPumpe2_Nachlauf_dtNachlauf", 90);
  Setze("Heizung_RelaisVentil1_Handbetrieb", 0);
  InBetrieb();
  // Goes the two steps from object number to record: first the reference, then the parameters
  // behind it. It uses EXPECT because a failing ASSERT returns without a value, which does not
  // compile in a lambda that returns one.
  const auto Fuelle = [](int32_t Objekt) {
    ZccBlockReferenz R{};
    EXPECT_NE(Zcc_GetBlockObjektReferenz(U(), HEIZUNG_GRUPPE, Objekt, &R), 0) << Objekt;
    ParallelrelaisParameter P{};
    EXPECT_EQ(Zcc_GetBlockObjektParameter(U(), &R, &P), 1) << Objekt;
    return P;
  };
  // Object 5 is valve 1 and object 4 below is pump 2, in the order of the entries tested above;
  // their virtual relays are 45 and 44.
  const ParallelrelaisParameter Ventil = Fuelle(5);
  EXPECT_EQ(Ventil.BezugRelais, 45);
  EXPECT_EQ(Ventil.Relais, Wert("Heizung_RelaisVentil1_Relais1_Funktion"));
  EXPECT_EQ(Ventil.L.Minimum, 100);
  EXPECT_EQ(Ventil.L.Betriebsart, ZCC_BETRIEBSART_AUS);
  EXPECT_FALSE(Ventil.L.StartNachTemperatur || Ventil.L.OVerzoegerung || Ventil.L.ONachlauf);

  // Start mode 1 sets StartT and 2 sets Verzoegerung; run-on mode 1 sets NachlaufT and 2 sets
  // Nachlauf_. The rows cross the two, so a start mode read as a run-on mode would show. Only the
  // last row uses Fahrenheit.
  const struct {
    int32_t Anlauf, Nachlauf, Fahrenheit;
    bool StartT, Verzoegerung, NachlaufT, Nachlauf_;
    int32_t TStart, TNachlauf;
  } Faelle[] = {
      {0, 0, 0, false, false, false, false, 550, 450}, {1, 2, 0, true, false, false, true, 550, 450},
      {2, 1, 0, false, true, true, false, 550, 450},   {1, 1, 1, true, false, true, false, 1310, 1130},
  };
  for (const auto& F : Faelle) {
    Setze("Heizung_RelaisPumpe2_Anlauf_Modus", F.Anlauf);
    Setze("Heizung_RelaisPumpe2_Nachlauf_Modus", F.Nachlauf);
    Setze("TemperatureHysteresisSelector", F.Fahrenheit);
    Durchlauf();
    const ParallelrelaisParameter P = Fuelle(4);
    const std::string Fall = std::to_string(F.Anlauf) + "/" + std::to_string(F.Nachlauf);
    EXPECT_EQ(P.BezugRelais, 44) << Fall;
    EXPECT_EQ(P.L.Betriebsart, ZCC_BETRIEBSART_AUTOMATIK) << Fall;
    EXPECT_EQ(P.L.StartNachTemperatur, F.StartT) << Fall;
    EXPECT_EQ(P.L.OVerzoegerung, F.Verzoegerung) << Fall;
    // The same in every row, even with both modes at 0: times and temperatures are handed over
    // regardless, and the flags alone decide whether they count.
    EXPECT_EQ(P.L.VerzoegerungS, 40) << Fall;
    EXPECT_EQ(P.L.NachlaufNachTemperatur, F.NachlaufT) << Fall;
    EXPECT_EQ(P.L.ONachlauf, F.Nachlauf_) << Fall;
    EXPECT_EQ(P.L.NachlaufS, 90) << Fall;
    EXPECT_EQ(P.L.TStart, F.TStart) << Fall;
    EXPECT_EQ(P.L.TNachlauf, F.TNachlauf) << Fall;
    // The sensor is linked only while a mode goes by temperature.
    EXPECT_EQ(P.Sensor != 0, F.StartT || F.NachlaufT) << Fall;
  }
}

}  // namespace
