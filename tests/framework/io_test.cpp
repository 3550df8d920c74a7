/*
 * Exercises the relay, output and sensor slots of the framework and its small numeric helpers
 * against a fake host. The slot tests define slots in Umgebung, link or set them, and then compare
 * returned status codes with the callback log and the recorded error messages. Configuration comes
 * first because an undefined slot answers with a status or an error instead of acting. Refusals
 * come in two strengths: a reported error that returns 0, and a FatalStop exception for misuse by
 * configuration code. The helper tests need no slots and compare results with worked values.
 */
#include <cmath>
#include <string>
#include <vector>

#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "framework/zcc_test.h"

namespace {

using fakehost::FatalStop;
using Folge = std::vector<std::string>;

class IoTest : public zcctest::ZccTest {};

// Reading and setting are checked together because they differ in automatic mode: relay 6 reads
// back status 9 from its slot, yet a set request on it still reaches the callback and returns 10.
// In the manual modes both directions return the mode number as status, so the requested 50 is
// dropped.
TEST_F(IoTest, RelayModesGiveTheStatusTableAndManualModesReachNoCallback) {
  for (int R = 1; R <= 6; ++R) Zcc_DefiniereRelais(&Umgebung, R, ZCC_GERAET_REGLER);
  Zcc_SetRelaisMinimalWert(&Umgebung, 3, 30);
  // The mode number equals the relay number here, so row R of the table below describes mode R for
  // relays 1 to 5. Relay 3 also has the minimum 30 that its manual minimum mode must report.
  for (int R = 1; R <= 5; ++R) Zcc_SetRelaisBetriebsart(&Umgebung, R, static_cast<uint8_t>(R));
  Zcc_SetRelaisBetriebsart(&Umgebung, 6, 0);  // not a mode: automatic
  // The first number of a slot comes back as the value and the last as the status: relay 1 reads
  // 40 with status 10, relay 6 reads 0 with status 9.
  zcctest::Hw().Relais[1] = {40, 0, 1, 0, 10};
  zcctest::Hw().Relais[6] = {0, 0, 0, 0, 9};

  struct Fall {
    int Relais;
    int32_t Wert;
    uint8_t Status;
    int32_t Aktiv;
    uint8_t Setzen;  // status of a set request; 10 = reached the callback
  } Faelle[] = {
      {1, 40, 10, 1, 10},  // automatic: the application's slot
      {2, 0, 2, 0, 2},     // manual off
      {3, 30, 3, 1, 3},    // manual minimum
      {4, 100, 4, 1, 4},   // manual maximum
      {5, 100, 5, 1, 5},   // manual on
      {6, 0, 9, 0, 10},
      {7, 0, 6, 0, 6},     // not defined
      {47, 0, 1, 0, 1},    // no such slot
      {0, 0, 1, 0, 1},
  };
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(F.Relais);
    uint8_t Status = 0;
    EXPECT_EQ(Zcc_GetRelaisWertUndStatus(&Umgebung, F.Relais, &Status), F.Wert);
    EXPECT_EQ(Status, F.Status);
    EXPECT_EQ(Zcc_IstRelaisAktiv(&Umgebung, F.Relais), F.Aktiv);
    // Status 10 must go with exactly one log entry and any other status with none. Taking the log
    // also empties it, otherwise the entry of relay 1 would be counted again for relay 2.
    const bool Erreicht = F.Setzen == 10;
    EXPECT_EQ(Zcc_SetRelaisWert(&Umgebung, F.Relais, 50), F.Setzen);
    EXPECT_EQ(NimmLog().size(), Erreicht ? 1u : 0u);
  }
  // The undefined relay 7 and the slot numbers 0 and 47 were answered by status alone, so no error
  // may have been reported.
  ErwarteKeinenFehler();
}

TEST_F(IoTest, RelayMinimumRaisesEachNonZeroValueAndOutputsHaveNoOnMode) {
  Zcc_DefiniereRelais(&Umgebung, 2, ZCC_GERAET_MODUL1);
  Zcc_SetRelaisMinimalWert(&Umgebung, 2, 30);
  // The minimum applies only to a value other than 0: the request 10 is raised to 30, while the 0
  // of the next call stays 0 so that the relay can still be switched off. The three timing
  // arguments pass through unchanged.
  Zcc_SetRelaisWertUndTaktzeiten(&Umgebung, 2, 10, 120, 0, 60);
  Zcc_SetRelaisWertUndTaktzeiten(&Umgebung, 2, 0, 1, 45, 1);
  EXPECT_EQ(NimmLog(), (Folge{"R2 30/120 0/60", "R2 0/1 45/1"}));

  Zcc_DefiniereAusgang(&Umgebung, 1, ZCC_GERAET_REGLER, 1);
  Zcc_SetAusgangMinimalWert(&Umgebung, 1, 20);
  struct Fall {
    uint8_t Betriebsart;
    int32_t Wert;
    uint8_t Status;
    int32_t Aktiv;
  } Faelle[] = {{ZCC_BETRIEBSART_AUS, 0, 2, 0},     {ZCC_BETRIEBSART_MINIMUM, 20, 3, 1},
                {ZCC_BETRIEBSART_MAXIMUM, 100, 4, 1}, {ZCC_BETRIEBSART_EIN, 0, 9, 0},
                {ZCC_BETRIEBSART_AUTOMATIK, 0, 9, 0}};
  // Modes EIN and AUTOMATIK expect the same row, value 0 with status 9, because an output takes
  // both from its slot, which nothing has written yet. A relay in mode 5 would report 100 instead.
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(F.Betriebsart);
    Zcc_SetAusgangBetriebsart(&Umgebung, 1, F.Betriebsart);
    uint8_t Status = 0;
    EXPECT_EQ(Zcc_GetAusgangWertUndStatus(&Umgebung, 1, &Status), F.Wert);
    EXPECT_EQ(Status, F.Status);
    EXPECT_EQ(Zcc_IstAusgangAktiv(&Umgebung, 1), F.Aktiv);
  }
  // The loop ended in automatic, so the mode has to be set again before the write can show that
  // EIN lets it through. The value 5 is below the minimum 20 and therefore arrives as 20, with the
  // timings 1, 0 and 0 of a plain set.
  Zcc_SetAusgangBetriebsart(&Umgebung, 1, ZCC_BETRIEBSART_EIN);
  EXPECT_EQ(Zcc_SetAusgangWert(&Umgebung, 1, 5), 10) << "mode 5 of an output acts as automatic";
  EXPECT_EQ(NimmLog(), Folge{"A1 20/1 0/0"});
  EXPECT_EQ(Zcc_SetAusgangWert(&Umgebung, 2, 5), 6) << "not defined";
}

// One set of links serves the whole test, and later expectations depend on the order in which they
// were made. A link is identified by a number built from its function number and instance, and it
// also remembers which block object was current when it was made.
TEST_F(IoTest, LinksRecordTheirBlockObjectAndAreFoundInTheOrderMade) {
  Zcc_DefiniereSensor(&Umgebung, 3, ZCC_GERAET_REGLER, ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_VOLUMENSTROM);
  Zcc_DefiniereRelais(&Umgebung, 41, ZCC_GERAET_VIRTUELL);
  Zcc_SetRelaisMehrfachBelegbar(&Umgebung, 41, 1);
  Zcc_DefiniereRelais(&Umgebung, 2, ZCC_GERAET_REGLER);
  Zcc_DefiniereBlockGruppe(&Umgebung, 2, 1, 4);
  Zcc_DefiniereBlockKlasse(&Umgebung, 2, 1, 4, nullptr);
  Zcc_DefiniereBlockObjekt(&Umgebung, 2, 1, 3, 2);

  const uint16_t Vorab = Zcc_VerbindeRelais(&Umgebung, 41, 9, 1);  // outside an IO definition
  // AktuellesObjekt decides which object a new link is attributed to. It is set by hand around
  // these three links and returned to 0 afterwards; the link made before it, with no current
  // object, reports group 0.
  Umgebung.Bloecke.AktuellesObjekt = 3;  // as the update does while object 3 defines its IO
  const uint16_t Temperatur = Zcc_VerbindeSensor(&Umgebung, 3, ZCC_SENSOR_TEMPERATUR, 7, 2);
  const uint16_t Durchfluss = Zcc_VerbindeSensor(&Umgebung, 3, ZCC_SENSOR_VOLUMENSTROM, 8, 2);
  const uint16_t Pumpe = Zcc_VerbindeRelais(&Umgebung, 41, 4, 2);
  Umgebung.Bloecke.AktuellesObjekt = 0;
  // The instance is in the high byte and the function number in the low byte: function 7, instance
  // 2 gives 0x0207. The flow link is thus 0x0208 and the pump link 0x0204.
  EXPECT_EQ(Temperatur, 0x0207);
  EXPECT_EQ(Zcc_GetSensorVerbindungFunktionsNr(Durchfluss), 8);

  uint8_t Sensor;
  uint16_t Bit;
  ASSERT_EQ(Zcc_FindeSensorVerbindung(&Umgebung, Durchfluss, &Sensor, &Bit), 1);
  EXPECT_EQ(Sensor, 3);
  EXPECT_EQ(Bit, ZCC_SENSOR_VOLUMENSTROM);
  // No link has function 9 with instance 9. Relay 41 does have function 9 with instance 1, 0x0109,
  // so the relay lookup of 0x0909 below also shows that the whole number must match.
  EXPECT_EQ(Zcc_FindeSensorVerbindung(&Umgebung, 0x0909, &Sensor, &Bit), 0);
  EXPECT_EQ(Zcc_GetRelaisByVerbindung(&Umgebung, Pumpe), 41);
  EXPECT_EQ(Zcc_GetRelaisByVerbindung(&Umgebung, 0x0909), 0);

  uint16_t Id;
  ZccBlockReferenz R;
  // The last argument is a zero-based index among the links of this relay, in the order made.
  // Index 2 is past the end, which returns 0 and also clears Id.
  ASSERT_EQ(Zcc_GetRelaisVerbindungUndBlockObjekt(&Umgebung, 41, &Id, &R, 0), 1);
  EXPECT_EQ(Id, Vorab);
  EXPECT_EQ(R.Gruppe, 0) << "no block object made it";
  ASSERT_EQ(Zcc_GetRelaisVerbindungUndBlockObjekt(&Umgebung, 41, &Id, &R, 1), 1);
  EXPECT_EQ(Id, Pumpe);
  EXPECT_EQ(R.Gruppe, 2);
  EXPECT_EQ(R.Objekt, 3);
  EXPECT_EQ(R.Instanz, 2);
  EXPECT_EQ(Zcc_GetRelaisVerbindung(&Umgebung, 41, &Id, 2), 0);
  EXPECT_EQ(Id, 0);
  // With a sensor type given, the index counts only links of that type, so the flow link is index
  // 0 here. Zcc_GetSensorVerbindung takes no type, and there the same link is index 1.
  ASSERT_EQ(Zcc_GetSensorVerbindungUndBlockObjekt(&Umgebung, 3, ZCC_SENSOR_VOLUMENSTROM, &Id, &R, 0), 1);
  EXPECT_EQ(Id, Durchfluss);
  EXPECT_EQ(Zcc_GetSensorVerbindungUndBlockObjekt(&Umgebung, 3, ZCC_SENSOR_VOLUMENSTROM, &Id, &R, 1), 0);
  ASSERT_EQ(Zcc_GetSensorVerbindung(&Umgebung, 3, &Id, &Bit, 1), 1);
  EXPECT_EQ(Bit, ZCC_SENSOR_VOLUMENSTROM);

  // Availability: a linked relay is taken unless it may be linked more than once.
  EXPECT_EQ(Zcc_IstRelaisVerfuegbar(&Umgebung, 41, 0, 1), 1);
  EXPECT_EQ(Zcc_IstRelaisVerfuegbar(&Umgebung, 2, ZCC_GERAET_REGLER, 1), 1);
  // From here relay 2 is linked and not shareable, so it fails only when the last argument asks
  // for free slots. That leaves relay 41 as the single free one in the count.
  Zcc_VerbindeRelais(&Umgebung, 2, 4, 3);
  EXPECT_EQ(Zcc_IstRelaisVerfuegbar(&Umgebung, 2, 0, 1), 0);
  EXPECT_EQ(Zcc_IstRelaisVerfuegbar(&Umgebung, 2, 0, 0), 1);
  EXPECT_EQ(Zcc_IstRelaisVerfuegbar(&Umgebung, 2, ZCC_GERAET_MODUL1, 0), 0);
  EXPECT_EQ(Zcc_ZaehleVerfuegbareRelais(&Umgebung, 0, 1), 1);
  EXPECT_EQ(Zcc_IstSensorVerfuegbar(&Umgebung, 3, 0, ZCC_SENSOR_DRUCK, 0), 0);
  // One matching capability is enough: the sensor lacks pressure but has temperature. A mask of 0
  // sets no condition on the type, so the next call fails only because the sensor is already
  // linked.
  EXPECT_EQ(Zcc_IstSensorVerfuegbar(&Umgebung, 3, 0, ZCC_SENSOR_DRUCK | ZCC_SENSOR_TEMPERATUR, 0), 1);
  EXPECT_EQ(Zcc_IstSensorVerfuegbar(&Umgebung, 3, 0, 0, 1), 0);
  EXPECT_EQ(Zcc_ZaehleVerfuegbareSensoren(&Umgebung, ZCC_GERAET_REGLER, 0, 0), 1);

  // Reads and writes through the links.
  uint8_t Status;
  EXPECT_EQ(Zcc_LeseSensorByVerbindung(&Umgebung, Temperatur, &Status), 301);
  EXPECT_EQ(Status, ZCC_SENSORSTATUS_GUELTIG);
  // An unknown link gives the no-value marker with an error status and never reaches the host. The
  // log at the end therefore holds a single sensor read.
  EXPECT_EQ(Zcc_LeseSensorByVerbindung(&Umgebung, 0x0909, &Status), ZCC_SENSOR_KEIN_WERT);
  EXPECT_EQ(Status, ZCC_SENSORSTATUS_FEHLER);
  EXPECT_EQ(Zcc_LeseSensor(&Umgebung, 3, ZCC_SENSOR_DRUCK, &Status), 9999) << "a capability the slot lacks";
  EXPECT_EQ(Status, ZCC_SENSORSTATUS_FEHLER);
  EXPECT_EQ(Zcc_SetRelaisWertByVerbindung(&Umgebung, Pumpe, 60), 10);
  EXPECT_EQ(Zcc_SetRelaisWertByVerbindung(&Umgebung, 0x0909, 60), 1);
  EXPECT_EQ(Zcc_KopiereRelaisAnforderungByVerbindung(&Umgebung, Pumpe, 2), 9);
  // Copying a slot onto itself makes no callback, which is why the log below has only one copy
  // entry.
  EXPECT_EQ(Zcc_KopiereRelaisAnforderung(&Umgebung, 2, 2), 9) << "the same slot: its status";
  Zcc_LoescheRelaisAnforderung(&Umgebung, 2);
  EXPECT_EQ(NimmLog(), (Folge{"S3 1", "R41 60/1 0/0", "copy R41 R2", "reset R2"}));
  ErwarteKeinenFehler();
}

// The counting functions are compared with a plain sum over the single-slot checks, so the two
// must be changed together.
TEST_F(IoTest, CountsOfAvailableRelaysAndOutputsAreTheSlotsThatAreEachAvailable) {
  // Relays on three devices, some linked (one twice), some shareable.
  for (int R = 1; R <= 20; ++R) {
    Zcc_DefiniereRelais(&Umgebung, R, R <= 8 ? ZCC_GERAET_REGLER : R <= 14 ? ZCC_GERAET_MODUL1 : ZCC_GERAET_VIRTUELL);
  }
  Zcc_DefiniereRelais(&Umgebung, ZCC_ANZAHL_RELAIS, ZCC_GERAET_REGLER);
  // Relay 3 is linked twice but must be counted once. The last slot is included so that a count
  // stopping one slot early is noticed.
  for (int R : {2, 3, 3, 9, 15, 16, ZCC_ANZAHL_RELAIS}) Zcc_VerbindeRelais(&Umgebung, R, 4, static_cast<uint8_t>(R));
  for (int R : {3, 10, 16}) Zcc_SetRelaisMehrfachBelegbar(&Umgebung, R, 1);
  for (int A = 1; A <= ZCC_ANZAHL_AUSGAENGE; ++A) Zcc_DefiniereAusgang(&Umgebung, A, ZCC_GERAET_REGLER, 0);
  Zcc_VerbindeAusgang(&Umgebung, 1, 5, 1);
  // Device 0 stands for no device filter. ZCC_GERAET_RAUMGERAET has no slots here and must give 0
  // both ways.
  for (int G : {0, int{ZCC_GERAET_REGLER}, int{ZCC_GERAET_MODUL1}, int{ZCC_GERAET_VIRTUELL}, int{ZCC_GERAET_RAUMGERAET}}) {
    const auto Geraet = static_cast<uint8_t>(G);
    for (int32_t NurFrei : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "device " << int{Geraet} << ", only free " << NurFrei);
      int32_t Relais = 0;
      // The range goes one past each end on purpose: slot 0 and the slot after the last must
      // contribute nothing.
      for (int R = 0; R <= ZCC_ANZAHL_RELAIS + 1; ++R) Relais += Zcc_IstRelaisVerfuegbar(&Umgebung, R, Geraet, NurFrei);
      EXPECT_EQ(Zcc_ZaehleVerfuegbareRelais(&Umgebung, Geraet, NurFrei), Relais);
      int32_t Ausgaenge = 0;
      for (int A = 0; A <= ZCC_ANZAHL_AUSGAENGE + 1; ++A) {
        Ausgaenge += Zcc_IstAusgangVerfuegbar(&Umgebung, A, Geraet, NurFrei);
      }
      EXPECT_EQ(Zcc_ZaehleVerfuegbareAusgaenge(&Umgebung, Geraet, NurFrei), Ausgaenge);
    }
  }
  // 20 relays plus the last slot make 21. Six of them are linked, but 3 and 16 are shareable and
  // stay available, which leaves 17.
  EXPECT_EQ(Zcc_ZaehleVerfuegbareRelais(&Umgebung, 0, 1), 21 - 4) << "linked and not shareable: 2, 9, 15, the last";
}

TEST_F(IoTest, FullLinkTablesBadSlotsAndMissingCapabilitiesAreRefusedWithoutAStop) {
  Zcc_DefiniereSensor(&Umgebung, 1, ZCC_GERAET_REGLER, ZCC_SENSOR_TEMPERATUR);
  Zcc_DefiniereRelais(&Umgebung, 1, ZCC_GERAET_REGLER);
  Zcc_DefiniereAusgang(&Umgebung, 1, ZCC_GERAET_REGLER, 0);
  // The tables must be completely full before the cases below run, hence ASSERT. Instances start
  // at 0, yet the result is not 0, because the function number in the low byte is 1.
  for (int I = 0; I < ZCC_MAX_SENSORVERBINDUNGEN; ++I) {
    ASSERT_NE(Zcc_VerbindeSensor(&Umgebung, 1, ZCC_SENSOR_TEMPERATUR, 1, static_cast<uint8_t>(I)), 0);
  }
  for (int I = 0; I < ZCC_MAX_RELAISVERBINDUNGEN; ++I) ASSERT_NE(Zcc_VerbindeRelais(&Umgebung, 1, 2, I), 0);
  for (int I = 0; I < ZCC_MAX_AUSGANGSVERBINDUNGEN; ++I) ASSERT_NE(Zcc_VerbindeAusgang(&Umgebung, 1, 3, I), 0);
  ErwarteKeinenFehler();

  // The lambdas capture nothing, so they convert to plain function pointers. Wert is the slot
  // number the error must carry. The range and argument cases run with full tables too, so those
  // checks must come before the overflow check.
  struct Fall {
    const char* Was;
    uint16_t (*Rufe)(ZccUmgebung*);
    const char* Funktion;
    int32_t Code, Wert;
  } Faelle[] = {
      {"257th sensor link", [](ZccUmgebung* U) { return Zcc_VerbindeSensor(U, 1, ZCC_SENSOR_TEMPERATUR, 1, 0); },
       "Zcc_VerbindeSensor", ZVM_ERROR_OVERFLOW, 1},
      {"61st relay link", [](ZccUmgebung* U) { return Zcc_VerbindeRelais(U, 1, 2, 99); }, "Zcc_VerbindeRelais",
       ZVM_ERROR_OVERFLOW, 1},
      {"5th output link", [](ZccUmgebung* U) { return Zcc_VerbindeAusgang(U, 1, 3, 99); }, "Zcc_VerbindeAusgang",
       ZVM_ERROR_OVERFLOW, 1},
      {"sensor 79", [](ZccUmgebung* U) { return Zcc_VerbindeSensor(U, 79, ZCC_SENSOR_TEMPERATUR, 1, 0); },
       "Zcc_VerbindeSensor", ZVM_ERROR_RANGE, 79},
      {"relay 0", [](ZccUmgebung* U) { return Zcc_VerbindeRelais(U, 0, 2, 0); }, "Zcc_VerbindeRelais",
       ZVM_ERROR_RANGE, 0},
      {"output 5", [](ZccUmgebung* U) { return Zcc_VerbindeAusgang(U, 5, 3, 0); }, "Zcc_VerbindeAusgang",
       ZVM_ERROR_RANGE, 5},
      {"pressure of a temperature sensor", [](ZccUmgebung* U) { return Zcc_VerbindeSensor(U, 1, ZCC_SENSOR_DRUCK, 1, 0); },
       "Zcc_VerbindeSensor", ZVM_ERROR_ARGUMENT, 1},
      {"an undefined sensor", [](ZccUmgebung* U) { return Zcc_VerbindeSensor(U, 2, ZCC_SENSOR_TEMPERATUR, 1, 0); },
       "Zcc_VerbindeSensor", ZVM_ERROR_ARGUMENT, 2},
  };
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(F.Was);
    // A refused link must leave the environment untouched, so it is copied byte for byte, padding
    // included, and compared the same way afterwards.
    ZccUmgebung Vorher;
    std::memcpy(&Vorher, &Umgebung, sizeof Vorher);
    EXPECT_EQ(F.Rufe(&Umgebung), 0);
    ASSERT_EQ(zcctest::Meldungen().size(), 1u);
    // The function name has to be read before ErwarteFehler, which uses up the message; the next
    // round again expects exactly one.
    EXPECT_EQ(zcctest::Meldungen()[0].Funktion, F.Funktion);
    ErwarteFehler(F.Code, F.Wert);
    // The last error is the one field a refusal may change, so it is put back before the
    // comparison.
    Umgebung.LetzterFehler = Vorher.LetzterFehler;
    EXPECT_EQ(std::memcmp(&Vorher, &Umgebung, sizeof Vorher), 0);
  }
  EXPECT_EQ(zcctest::Meldungen().size(), 0u);
}

TEST_F(IoTest, MisuseByTheConfigurationCodeIsAFatalStop) {
  Zcc_DefiniereRelais(&Umgebung, 1, ZCC_GERAET_REGLER);
  EXPECT_THROW(Zcc_DefiniereRelais(&Umgebung, 1, ZCC_GERAET_REGLER), FatalStop) << "second definition";
  EXPECT_THROW(Zcc_DefiniereRelais(&Umgebung, 47, ZCC_GERAET_REGLER), FatalStop);
  EXPECT_THROW(Zcc_DefiniereSensor(&Umgebung, 5, 10, 1), FatalStop) << "device 10";
  EXPECT_THROW(Zcc_DefiniereSensor(&Umgebung, 5, 0, 1), FatalStop);
  EXPECT_THROW(Zcc_DefiniereAusgang(&Umgebung, 2, ZCC_GERAET_MODUL1, 0), FatalStop) << "outputs only on the controller";
  // Function number 0 with instance 0 would give the link number 0, which is the value a refused
  // link returns. Unlike a bad slot number, it stops the program.
  EXPECT_THROW(Zcc_VerbindeRelais(&Umgebung, 1, 0, 1), FatalStop) << "function number 0";
  EXPECT_THROW(Zcc_SetRelaisMinimalWert(&Umgebung, 47, 10), FatalStop);
  EXPECT_THROW(Zcc_GetAusgangBetriebsart(&Umgebung, 0), FatalStop);
  EXPECT_EQ(Zcc_GetRelaisGeraetNr(&Umgebung, 47), 0) << "device getters give 0";
  EXPECT_EQ(Zcc_GetSensorTypMaske(&Umgebung, 79), 0);
  EXPECT_EQ(Zcc_GetRelaisMehrfachBelegbar(&Umgebung, 0), 0);
  // The repeated definition and the one for slot 47 must not have been counted.
  EXPECT_EQ(Zcc_GetAnzahlRelais(&Umgebung), 1);
  fakehost::TakeOutput();
}

// Temperatures are whole tenths of a degree: 1000 is 100.0 °C and becomes 1000 * 9 / 5 + 320 =
// 2120. Fractions are cut off toward zero, so -178 gives -0.4 and thus 0, while 0 converts back to
// -177.8 and thus -177. A round trip can therefore lose a tenth.
TEST(HelperFunctions, ConversionTable) {
  struct Fall {
    int16_t Celsius, Fahrenheit;
  } Paare[] = {{1000, 2120}, {-400, -400}, {0, 320}, {5, 329}, {-178, -0}, {7999, 14718}};
  for (const Fall& F : Paare) {
    EXPECT_EQ(Zcc_CelsiusNachFahrenheit(F.Celsius), F.Fahrenheit) << F.Celsius;
  }
  struct Zurueck {
    int16_t Fahrenheit, Celsius;
  } Rueck[] = {{2120, 1000}, {-400, -400}, {320, 0}, {329, 5}, {0, -177}, {1, -177}};
  for (const Zurueck& F : Rueck) EXPECT_EQ(Zcc_FahrenheitNachCelsius(F.Fahrenheit), F.Celsius) << F.Fahrenheit;
  // Out of range and the fault markers stay as they are in both directions.
  for (int16_t Marke : {int16_t{8000}, int16_t{-8000}, int16_t{8888}, int16_t{-8888}, int16_t{9999}}) {
    EXPECT_EQ(Zcc_CelsiusNachFahrenheit(Marke), Marke);
    EXPECT_EQ(Zcc_FahrenheitNachCelsius(Marke), Marke);
  }
  ZccUmgebung Umgebung{};
  Umgebung.Einheit = 0;
  EXPECT_EQ(Zcc_CelsiusNachEinheit(&Umgebung, 1000), 1000);
  Umgebung.Einheit = ZCC_EINHEIT_FAHRENHEIT;
  EXPECT_EQ(Zcc_CelsiusNachEinheit(&Umgebung, 1000), 2120);
  EXPECT_EQ(Zcc_EinheitNachCelsius(&Umgebung, 2120), 1000);
  // A unit number that is neither Celsius nor Fahrenheit leaves the value as it is.
  Umgebung.Einheit = 2;
  EXPECT_EQ(Zcc_EinheitNachCelsius(&Umgebung, 2120), 2120);
}

TEST(HelperFunctions, PercentBitsWeekdaysAndRecordVisitor) {
  struct Fall {
    // The result is limited to 0 to 100 and a divisor of 0 gives 0. INT32_MAX would overflow 32
    // bits if multiplied by 100 there, and two negative numbers still give a positive share.
    int32_t A, B, Prozent;
  } Faelle[] = {{150, 100, 100}, {-5, 100, 0}, {50, 200, 25}, {1, 0, 0}, {INT32_MAX, 1, 100}, {-50, -100, 50}};
  for (const Fall& F : Faelle) EXPECT_EQ(Zcc_BerechneProzent(F.A, F.B), F.Prozent) << F.A << "/" << F.B;

  EXPECT_EQ(Zcc_GetNiedrigstesBit(0), 0u);
  EXPECT_EQ(Zcc_GetNiedrigstesBit(12), 4u);
  EXPECT_EQ(Zcc_GetNiedrigstesBit(0x80000000u), 0x80000000u);

  // Second 0 is a Monday, which is bit 0. Sonntag is the last second of the week, bit 6 or 0x40,
  // and one second later the week starts again at bit 0.
  const uint32_t Montag = 0, Sonntag = 6 * 86400 + 86399, NaechsterMontag = 7 * 86400;
  EXPECT_EQ(Zcc_IstWochentagInMaske(Montag, 0x01), 1);
  EXPECT_EQ(Zcc_IstWochentagInMaske(Sonntag, 0x40), 1);
  EXPECT_EQ(Zcc_IstWochentagInMaske(Sonntag, 0x3F), 0);
  EXPECT_EQ(Zcc_IstWochentagInMaskeDatum(&NaechsterMontag, 0x01), 1);

  ZccU32Eintrag Eintrag{};
  const uint8_t Kurz[] = {1, 2, 3};
  // The visitor returns 1 whether or not it could read a value, so only Gefunden tells the
  // difference. Fewer than four bytes are not read; from a longer record the first four are taken,
  // lowest byte first, and the 0xFF is ignored.
  EXPECT_EQ(Zcc_LeseU32Eintrag(0, Kurz, 3, &Eintrag), 1);
  EXPECT_EQ(Eintrag.Gefunden, 0u);
  const uint8_t Lang[] = {0x78, 0x56, 0x34, 0x12, 0xFF};
  EXPECT_EQ(Zcc_LeseU32Eintrag(0, Lang, 5, &Eintrag), 1);
  EXPECT_EQ(Eintrag.Wert, 0x12345678u);
  EXPECT_EQ(Eintrag.Gefunden, 1u);
}

// Vorher is both input and output: each call stores its result there for the next one, so the
// calls cannot be reordered.
TEST(HelperFunctions, DivisionWithHysteresisMovesUpOnlyOnceTheQuotientIsReached) {
  // 10 * A / B in tenths: rising from 7 / 4 = 1.75 (17.5 tenths).
  int32_t Vorher = 0;
  EXPECT_EQ(Zcc_DividiereMitHysterese(7, 4, &Vorher), 17) << "17.5 with a lower previous: truncated";
  EXPECT_EQ(Vorher, 17);
  EXPECT_EQ(Zcc_DividiereMitHysterese(72, 40, &Vorher), 18) << "exactly 18";
  EXPECT_EQ(Zcc_DividiereMitHysterese(7, 4, &Vorher), 18) << "falling back to 17.5 keeps 18";
  // 690 / 40 = 17.25 is far enough below 18 to let the result drop, whereas 17.5 was not.
  EXPECT_EQ(Zcc_DividiereMitHysterese(69, 40, &Vorher), 17);
  EXPECT_EQ(Zcc_DividiereMitHysterese(-5, 4, &Vorher), 0) << "never below 0";
  EXPECT_EQ(Zcc_DividiereMitHysterese(5, 0, &Vorher), 0);
  EXPECT_EQ(Zcc_DividiereMitHysterese(INT32_MAX, 1, &Vorher), INT32_MAX) << "no overflow in 10 * A";

  // Whole units, A / B + 1: 7 / 4 + 1 = 2.75.
  Vorher = 0;
  // Vorher restarts at 0, so 2.75 counts as rising and is cut to 2. After 8 / 4 + 1 = 3 the same
  // 2.75 keeps 3, and only 5 / 4 + 1 = 2.25 lets it fall to 2.
  EXPECT_EQ(Zcc_DividiereAufrundendMitHysterese(7, 4, &Vorher), 2);
  EXPECT_EQ(Zcc_DividiereAufrundendMitHysterese(8, 4, &Vorher), 3);
  EXPECT_EQ(Zcc_DividiereAufrundendMitHysterese(7, 4, &Vorher), 3);
  EXPECT_EQ(Zcc_DividiereAufrundendMitHysterese(5, 4, &Vorher), 2);
  EXPECT_EQ(Zcc_DividiereAufrundendMitHysterese(5, -4, &Vorher), 0);
}

TEST(HelperFunctions, LinearInterpolation) {
  // The arguments are two points, the position and a flag. Without the flag a position outside the
  // points gets the value of the nearer end; with it the line continues, so position 15 gives 25
  // instead of 20.
  EXPECT_FLOAT_EQ(Zcc_InterpoliereLinear(0, 10, 10, 20, 5, 0), 15);
  EXPECT_FLOAT_EQ(Zcc_InterpoliereLinear(0, 10, 10, 20, 15, 0), 20);
  EXPECT_FLOAT_EQ(Zcc_InterpoliereLinear(0, 10, 10, 20, -5, 0), 10);
  EXPECT_FLOAT_EQ(Zcc_InterpoliereLinear(0, 10, 10, 20, 15, 1), 25);
  EXPECT_FLOAT_EQ(Zcc_InterpoliereLinear(0, 20, 10, 10, 15, 0), 10) << "falling line";
  // Both points share position 3, so no slope exists. NaN is unequal even to itself, so it needs
  // isnan rather than a comparison.
  EXPECT_TRUE(std::isnan(Zcc_InterpoliereLinear(3, 10, 3, 20, 3, 0)));
}

}  // namespace
