// The solar system group: collector and store masks through their edges
// (emergency, minimum, store limit, Tmax and its steps, the store order),
// the loading release (request machine, tMin hold, blocks of every kind,
// the standby fallback) and the group's objects and display numbers per
// scheme.
#include <gtest/gtest.h>

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/startup_context.h"
#include "control/common/system_scheme.h"
#include "control/common/test_support.h"
#include "control/control_fixture.h"
#include "control/solar/solar_system.h"
#include "framework/zcc_bloecke.h"
#include "values/named_values.h"

namespace {

// Status codes handed in beside each temperature. Temperatures and differences here are whole
// tenths, so 1300 stands for 130.0 degC and 60 for 6.0 K.
constexpr uint8_t Gut = 7, Fehler = 8;

// Filled by position, so the values must keep the member order of KollektorParameter. The table
// below shows their effect: emergency on at 1300 and off at 1300 - 100 = 1200, release on at 100
// and off at 100 - 50 = 50.
KollektorParameter KolP() { return {0x0301, 1, 1300, 100, 1, 100, 50}; }

// One collector field over a row of temperatures: its emergency, released
// and blocked bits after each pass.
TEST(SolarCollector, EmergencyStopAndReleaseAcrossTheEdges) {
  struct Zeile {
    int32_t T;
    uint8_t Status;
    int Not, Frei, Gesperrt, LaedtNicht;
  };
  // The rows are one continuous run and their order matters: 51 is still released because 100 came
  // just before it, and 1201 is still an emergency because 1300 was reached. Released reflects the
  // minimum alone, so it stays 1 while the emergency blocks the field.
  const Zeile Tabelle[] = {
      {40, Gut, 0, 0, 0, 1},     {99, Gut, 0, 0, 0, 1},     {100, Gut, 0, 1, 0, 0},  {51, Gut, 0, 1, 0, 0},
      {50, Gut, 0, 0, 0, 1},     {1299, Gut, 0, 1, 0, 0},   {1300, Gut, 1, 1, 1, 1}, {1250, Gut, 1, 1, 1, 1},
      {1210, Gut, 1, 1, 1, 1},   {1201, Gut, 1, 1, 1, 1},   {1200, Gut, 0, 1, 0, 0}, {8888, Fehler, 1, 1, 1, 1},
  };
  // Declared outside the loop because the hysteresis needs the bits of the previous row.
  KollektorZustand Z{};
  const KollektorParameter P = KolP();
  int Nr = 0;
  for (const Zeile& R : Tabelle) {
    ++Nr;
    // Emptied before the step, so a configured bit can only come from this row's
    // Kollektor_Schritt.
    Z.Konfiguriert = 0;
    // Field numbers start at 1 and bits at 0, so field 2 is read back from bit 1 below.
    // Kollektor_Abschluss must follow the step, as it completes the masks the checks read.
    Kollektor_Schritt(Z, P, 2, R.T, R.Status);
    Kollektor_Abschluss(Z);
    EXPECT_EQ((Z.Notabschaltung >> 1) & 1, R.Not) << "row " << Nr;
    EXPECT_EQ((Z.Freigegeben >> 1) & 1, R.Frei) << "row " << Nr;
    EXPECT_EQ((Z.Gesperrt >> 1) & 1, R.Gesperrt) << "row " << Nr;
    // In all rows this bit is set when the field is either not released or blocked.
    EXPECT_EQ((Z.LaedtNicht >> 1) & 1, R.LaedtNicht) << "row " << Nr;
    // Fields without a sensor link are blocked.
    EXPECT_EQ(Z.Gesperrt & 0x05, 0x05);
  }
}

// With both checks switched off the fault value 8888 raises no emergency and the release stands,
// yet the field is still blocked. The sensor fault therefore blocks by itself and does not depend
// on the emergency check.
TEST(SolarCollector, WithoutMinimumReleasedEvenWithAFault) {
  KollektorZustand Z{};
  KollektorParameter P = KolP();
  P.OMin = 0;
  P.ONot = 0;
  Kollektor_Schritt(Z, P, 1, 8888, Fehler);
  Kollektor_Abschluss(Z);
  EXPECT_EQ(Z.Freigegeben & 1, 1);
  EXPECT_EQ(Z.Notabschaltung & 1, 0);
  EXPECT_EQ(Z.Gesperrt & 1, 1);
  EXPECT_EQ(Z.Sensorfehler & 1, 1);
}

// Defaults shared by the store tests; the expected edges in their tables are computed from these
// numbers, so changing one means recomputing the rows. Unlike the temperatures, tMin is in whole
// seconds.
SpeicherParameter SpP(int8_t Vorrang) {
  SpeicherParameter P{};
  P.Sensor[0] = 0x0401;
  P.Aktiv = P.FehlerPruefung = P.GrenzPruefung = P.MaxPruefung = 1;
  P.TGrenze = 950;
  P.HGrenze1 = 50;
  P.HGrenze2 = 5;
  P.Tmax = 600;
  // One hysteresis of 2.0 K for both limits: the maximum clears at 600 - 20 = 580, the nominal
  // temperature at 450 - 20 = 430.
  P.Hmax = P.Hsoll = 20;
  P.Tsoll = 450;
  P.dTein = 60;
  P.dTaus = 40;
  P.dTsoll = 100;
  P.Anstieg = 20;
  P.Vorrang = Vorrang;
  P.tMin = 30;
  return P;
}

// Runs two stores through one pass after another. Z is kept between calls, so a result depends on
// the earlier passes as well as on the temperatures given.
struct Speicherlauf {
  SpeicherZustand Z{};
  SpeicherParameter P[2] = {SpP(1), SpP(2)};
  // Store 1 at T1, store 2 at T2, collector field 1 at Tc.
  void Pass(int32_t T1, int32_t T2, int32_t Tc, uint8_t Status1 = Gut) {
    // Both store steps set their bits again in this pass; Speicher_Abschluss may run only after
    // the loop, once the two stores are in the masks.
    Z.Konfiguriert = 0;
    const Messung Kol[3] = {{Tc, Gut}, {9999, Fehler}, {9999, Fehler}};
    const int32_t T[2] = {T1, T2};
    const uint8_t St[2] = {Status1, Gut};
    for (int32_t S = 0; S < 2; ++S) {
      // One valid reading per store, on the first of its four sensor places.
      const Messung M[4] = {{T[S], St[S]}, {9999, Fehler}, {9999, Fehler}, {9999, Fehler}};
      Speicher_Schritt(Z, P[S], S + 1, false, M, Kol);
    }
    // The closing step orders all five stores, so it needs a reading for the unconfigured ones
    // too; they are passed as faulty.
    const Messung Alle[5] = {{T1, Status1}, {T2, Gut}, {9999, Fehler}, {9999, Fehler}, {9999, Fehler}};
    Speicher_Abschluss(Z, Alle);
  }
};

// Store 1 towards its 95.0 degC limit: every store is blocked from 95.0
// until 90.0; the second limit ends 0.5 K below.
TEST(SolarStore, TheLimitBlocksEveryStore) {
  // Both limits switch on at 950 but clear apart: the second at 950 - 5 = 945, the first at 950 -
  // 50 = 900. Row 5 at 949 shows that the second does not come back before 950 is reached again.
  struct Zeile {
    int32_t T1;
    uint8_t Gesperrt, Grenze2;
  };
  // Stores 3..5 are not configured, so always blocked (0xFC base).
  const Zeile Tabelle[] = {{940, 0xFC, 0xFC}, {950, 0xFF, 0xFF}, {946, 0xFF, 0xFF}, {945, 0xFF, 0xFC},
                           {949, 0xFF, 0xFC}, {901, 0xFF, 0xFC}, {900, 0xFC, 0xFC}, {955, 0xFF, 0xFF}};
  Speicherlauf L;
  int Nr = 0;
  for (const Zeile& R : Tabelle) {
    ++Nr;
    // Store 2 stays at 40.0, far from its own limit, so its bit in 0xFF can only come from store
    // 1.
    L.Pass(R.T1, 400, 300);
    EXPECT_EQ(L.Z.GesperrtLaden, R.Gesperrt) << "row " << Nr;
    EXPECT_EQ(L.Z.GesperrtLaden2, R.Gesperrt) << "row " << Nr;
    EXPECT_EQ(L.Z.GesperrtGrenze2, R.Grenze2) << "row " << Nr;
  }
}

// Tmax 60.0 with Hmax 2.0 K: the maximum, the +5 K and +10 K steps and the
// nominal temperature 45.0, each with the same hysteresis.
TEST(SolarStore, TmaxHmaxAndSteps) {
  struct Zeile {
    int32_t T1;
    int Max, Plus5, Plus10, Soll;
  };
  // The steps use the same 2.0 K: +5 K is on at 650 and off at 630, +10 K on at 700 and off at
  // 680. In the last row +5 K has cleared while the maximum still holds, because 630 is above 580.
  const Zeile Tabelle[] = {{449, 0, 0, 0, 0}, {450, 0, 0, 0, 1}, {431, 0, 0, 0, 1}, {430, 0, 0, 0, 0},
                           {600, 1, 0, 0, 1}, {581, 1, 0, 0, 1}, {580, 0, 0, 0, 1}, {650, 1, 1, 0, 1},
                           {700, 1, 1, 1, 1}, {681, 1, 1, 1, 1}, {680, 1, 1, 0, 1}, {630, 1, 0, 0, 1}};
  Speicherlauf L;
  int Nr = 0;
  for (const Zeile& R : Tabelle) {
    ++Nr;
    L.Pass(R.T1, 400, 300);
    EXPECT_EQ(L.Z.MaximumErreicht & 1, R.Max) << "row " << Nr;
    EXPECT_EQ(L.Z.TmaxPlus5 & 1, R.Plus5) << "row " << Nr;
    EXPECT_EQ(L.Z.TmaxPlus10 & 1, R.Plus10) << "row " << Nr;
    EXPECT_EQ(L.Z.TsollErreicht & 1, R.Soll) << "row " << Nr;
  }
}

// The differences, the switch-on bit with its hysteresis (6.0 K on, 4.0 K
// off) and the loading wish per field and store.
TEST(SolarStore, DifferenceAndLoadingWish) {
  struct Zeile {
    int32_t Tc;
    int Ein, Wunsch;
    int32_t Differenz;
  };
  // The store is at 400, so 460 gives the 60 that switches on. 445 stays on with 45, 440 is off at
  // exactly 40, and 459 stays off because 59 has not reached 60 again.
  const Zeile Tabelle[] = {{450, 0, 0, 50}, {460, 1, 1, 60}, {445, 1, 1, 45}, {440, 0, 0, 40}, {459, 0, 0, 59}};
  Speicherlauf L;
  int Nr = 0;
  for (const Zeile& R : Tabelle) {
    ++Nr;
    L.Pass(400, 900, R.Tc);
    EXPECT_EQ(L.Z.Feld[0].Einschalten & 1, R.Ein) << "row " << Nr;
    EXPECT_EQ(L.Z.Feld[0].LadenGewuenscht & 1, R.Wunsch) << "row " << Nr;
    EXPECT_EQ(L.Z.Feld[0].Differenz[0], R.Differenz) << "row " << Nr;
    // The nominal difference of 10.0 K is subtracted, so the value is negative here, for example
    // 60 - 100 = -40.
    EXPECT_EQ(L.Z.Feld[0].DifferenzMinusSoll[0], R.Differenz - 100) << "row " << Nr;
  }
  // Rank and minimum run are carried from the parameters into the state, which is the record the
  // loading logic and the release are given.
  EXPECT_EQ(L.Z.Vorrang[1], 2);
  EXPECT_EQ(L.Z.tMin[0], 30);
}

// Hottest first; stores with a faulty sensor after every valid one, in
// their own order between themselves.
TEST(SolarStore, OrderWithInvalidReadings) {
  // The order holds indices from 0. Stores 1 and 4 tie at 400 and the lower index goes first; the
  // faulty ones follow by their own values, 500 before 300. The second call reuses Z and shows
  // that equal faulty readings fall back to index order, whatever the order was before.
  SpeicherZustand Z{};
  const Messung M[5] = {{300, Fehler}, {400, Gut}, {500, Fehler}, {450, Gut}, {400, Gut}};
  Speicher_Abschluss(Z, M);
  const uint8_t Erwartet[5] = {3, 1, 4, 2, 0};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Z.Reihenfolge[I], Erwartet[I]) << I;
  const Messung Gleich[5] = {{9999, Fehler}, {9999, Fehler}, {200, Gut}, {9999, Fehler}, {9999, Fehler}};
  Speicher_Abschluss(Z, Gleich);
  const uint8_t Erwartet2[5] = {2, 0, 1, 3, 4};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Z.Reihenfolge[I], Erwartet2[I]) << I;
}

TEST(SolarStore, SwitchedOffIsInactiveAndBlocked) {
  Speicherlauf L;
  L.Pass(400, 400, 300);
  // Baseline with both stores on, so the bit seen after the change comes from Aktiv alone.
  EXPECT_EQ(L.Z.GesperrtLaden & 3, 0);
  L.P[1].Aktiv = 0;
  L.Pass(400, 400, 300);
  EXPECT_EQ(L.Z.Inaktiv & 3, 2);
  EXPECT_EQ(L.Z.GesperrtLaden & 3, 2);
}

// ---- The loading release.

struct Freigabelauf {
  KollektorZustand K{};
  SpeicherZustand S{};
  SolarFreigabeZustand Z{};
  FreigabeEingaben E{};
  // The store record is set by hand instead of through Speicher_Schritt, so its three block masks
  // must agree with Konfiguriert: 0x03 configured leaves 0xFC blocked. E points into this same
  // object, so a copied Freigabelauf would still work on the records of the first.
  Freigabelauf() {
    K.Konfiguriert = K.Freigegeben = 0x07;
    S.Konfiguriert = 0x03;
    S.GesperrtLaden = S.GesperrtLaden2 = S.GesperrtGrenze2 = 0xFC;
    S.tMin[0] = S.tMin[1] = 30;
    E.Kollektoren = &K;
    E.Speicher = &S;
    // One pass counts as one second, so pass counts in these tests can be read as seconds.
    E.Schritt = 1;
  }
  // The collector masks are completed first because the release reads them; a test that sets
  // Sensorfehler or Freigegeben relies on this to see the effect in the same pass.
  void Pass() {
    Kollektor_Abschluss(K);
    Freigabe_Schritt(Z, E);
  }
};

// With tMin 30 s a wish of 5 s keeps the store requested for 30 s; a wish
// that lasts goes on in state 3 and drops with it.
TEST(SolarRelease, MinimumRunHoldsThirtySeconds) {
  Freigabelauf L;
  L.S.Feld[0].LadenGewuenscht = 1;
  int Angefordert = 0;
  for (int Sekunde = 1; Sekunde <= 40; ++Sekunde) {
    // The wish is present in passes 1 to 5; the remaining 25 of the 30 requested passes come from
    // the hold.
    if (Sekunde == 6) L.S.Feld[0].LadenGewuenscht = 0;
    L.Pass();
    if (L.Z.Angefordert & 1) ++Angefordert;
    if (Sekunde == 1) {
      EXPECT_EQ(L.Z.Feld[0].Zustand[0], FREIGABE_MINDESTLAUF);
    }
    // Progress is a percentage of tMin: 15 of 30 seconds is 50.
    if (Sekunde == 15) {
      EXPECT_EQ(L.Z.Feld[0].Fortschritt[0], 50);
    }
  }
  EXPECT_EQ(Angefordert, 30);
  EXPECT_EQ(L.Z.Feld[0].Zustand[0], FREIGABE_RUHE);

  L.S.Feld[0].LadenGewuenscht = 1;
  // The hold covers 30 passes, so the 31st is the first in the running state. There the hold no
  // longer applies, and one pass without the wish ends the request.
  for (int I = 0; I < 31; ++I) L.Pass();
  EXPECT_EQ(L.Z.Feld[0].Zustand[0], FREIGABE_LAEUFT);
  EXPECT_EQ(L.Z.Feld[0].Mindestlauf, 0);
  L.S.Feld[0].LadenGewuenscht = 0;
  L.Pass();
  EXPECT_EQ(L.Z.Angefordert, 0);
}

TEST(SolarRelease, WithoutTminAtOnceAndOnlyWhileWanted) {
  Freigabelauf L;
  L.S.tMin[0] = 0;
  L.S.Feld[0].LadenGewuenscht = 1;
  L.Pass();
  EXPECT_EQ(L.Z.Feld[0].Zustand[0], FREIGABE_LAEUFT);
  EXPECT_EQ(L.Z.Angefordert, 1);
  L.K.Freigegeben = 0x06;  // the collector falls below its minimum
  L.Pass();
  EXPECT_EQ(L.Z.Angefordert, 0);
  // A collector below its minimum makes the stores not loadable without blocking them: the block
  // mask keeps just the unconfigured stores.
  EXPECT_EQ(L.Z.Feld[0].NichtLadbar, 0xFF);
  EXPECT_EQ(L.Z.Feld[0].Gesperrt, 0xFC);
}

// The minimum run ends early when the store becomes not loadable.
TEST(SolarRelease, MinimumRunEndsOnABlock) {
  Freigabelauf L;
  L.S.Feld[0].LadenGewuenscht = 1;
  L.Pass();
  // 0xFD is the base 0xFC plus bit 0, so store 1 is blocked one second into its 30 s hold.
  L.S.GesperrtLaden = L.S.GesperrtLaden2 = 0xFD;
  L.Pass();
  EXPECT_EQ(L.Z.Feld[0].Zustand[0], FREIGABE_RUHE);
}

TEST(SolarRelease, AFlowBlockOfStore2BlocksEveryField) {
  Freigabelauf L;
  L.E.Volumenstromsperre = 0x02;
  L.Pass();
  for (const SolarFreigabeFeld& F : L.Z.Feld) {
    EXPECT_EQ(F.Gesperrt, 0xFE);
    EXPECT_EQ(F.NichtLadbar, 0xFE);
    EXPECT_EQ(F.GesperrtGrenze2, 0xFE);
    EXPECT_EQ(F.Verfuegbar, 0x01);
  }
  EXPECT_EQ(L.Z.GesperrtAlle, 0xFE);
  // The upper five bits stand for fields that do not exist. The three real fields still have store
  // 1, so their bits are 0 until the pressure block takes that store as well.
  EXPECT_EQ(L.Z.FelderOhneSpeicher, 0xF8);
  L.E.Drucksperre = 0x01;
  L.Pass();
  EXPECT_EQ(L.Z.GesperrtAlle, 0xFF);
  EXPECT_EQ(L.Z.FelderOhneSpeicher, 0xFF);
  EXPECT_EQ(L.Z.Ladbar, 0);
}

TEST(SolarRelease, AFaultyCollectorBlocksOnlyItsField) {
  Freigabelauf L;
  // Bit 1 is field 2. It alone loses its stores, which gives 0xF8 + 0x02 = 0xFA in the mask of
  // fields without a store.
  L.K.Sensorfehler = 0x02;
  L.Pass();
  EXPECT_EQ(L.Z.Feld[0].Gesperrt, 0xFC);
  EXPECT_EQ(L.Z.Feld[1].Gesperrt, 0xFF);
  EXPECT_EQ(L.Z.Feld[2].Gesperrt, 0xFC);
  EXPECT_EQ(L.Z.FelderOhneSpeicher, 0xFA);
}

TEST(SolarRelease, BypassExternalExchangerAndDrainback) {
  Freigabelauf L;
  SolarBypassZustand Bypass{};
  Bypass.Umgangen = Bypass.LaedtOhneBypass = 0x01;
  SolarExtWTZustand ExtWT{};
  ExtWT.Behandelt = 0x03;
  ExtWT.NichtNutzbar = 0x02;
  L.E.Bypass = &Bypass;
  L.E.ExtWT = &ExtWT;
  L.Pass();
  // The exchanger takes store 2 from both fields (0xFC + 0x02 = 0xFE); the bypass takes the
  // remaining store from field 1 but not from field 2.
  EXPECT_EQ(L.Z.Feld[0].Gesperrt, 0xFF);
  EXPECT_EQ(L.Z.Feld[1].Gesperrt, 0xFE);

  // With drainback: a 10 s filling wait, then a 60 s hold (its second time
  // beats tMin).
  Freigabelauf D;
  // Filled by position: on, then a filling time and a hold time for each of the three fields.
  SolarDrainbackZustand Db{1, {10, 10, 10}, {60, 60, 60}, 0, 0, 0, 0, 0};
  D.E.Drainback = &Db;
  D.S.Feld[0].LadenGewuenscht = 1;
  int Fuellen = 0, Anfordernd = 0;
  // Filling and hold need 10 + 60 = 70 passes; the rest let the lasting wish reach the running
  // state. The hold bit is not set while filling, so the two counts do not overlap.
  for (int I = 0; I < 80; ++I) {
    D.Pass();
    if (D.Z.Feld[0].Zustand[0] == FREIGABE_FUELLEN) ++Fuellen;
    if (D.Z.Feld[0].Mindestlauf & 1) ++Anfordernd;
  }
  EXPECT_EQ(Fuellen, 10);
  EXPECT_EQ(Anfordernd, 60);
  EXPECT_EQ(D.Z.Feld[0].Zustand[0], FREIGABE_LAEUFT);
}

TEST(SolarRelease, StandbyWhenNothingCanBeLoaded) {
  Freigabelauf L;
  // With both stores at their maximum nothing is loadable, and without a standby record it stays
  // that way.
  L.S.MaximumErreicht = 0x03;
  L.Pass();
  EXPECT_EQ(L.Z.Ladbar, 0);
  EXPECT_EQ(L.Z.BereitschaftAlle, 0);
  SolarBereitschaftZustand B{};
  // Each store is entered as a candidate of one field and as chosen for the same kind. Both kinds
  // make their store available, but BereitschaftAlle ends at 0x02, so the first kind does not
  // enter that mask.
  B.Kandidaten[0][BEREITSCHAFT_ART1] = 0x01;
  B.Gewaehlt[BEREITSCHAFT_ART1] = 0x01;
  B.Kandidaten[1][BEREITSCHAFT_ART2] = 0x02;
  B.Gewaehlt[BEREITSCHAFT_ART2] = 0x02;
  L.E.Bereitschaft = &B;
  L.Pass();
  EXPECT_EQ(L.Z.Feld[0].Verfuegbar, 0x01);
  EXPECT_EQ(L.Z.Feld[1].Verfuegbar, 0x02);
  EXPECT_EQ(L.Z.Feld[1].Bereitschaft, 0x02);
  EXPECT_EQ(L.Z.Ladbar, 0x03);
  EXPECT_EQ(L.Z.BereitschaftAlle, 0x02);
}

// ---- The group per scheme.

using namespace steuerung;

class SolarGroupTest : public SteuerungTest {
 protected:
  static ZccUmgebung* U() { return Aktoren_GetUmgebung(); }
  // The reset comes first so that nothing of the previous scheme remains; the number must be set
  // before the configuration that builds the objects from it.
  static void Schema(int32_t Nummer) {
    Solar_ResetForTest();
    Setze("Solar_SystemId", Nummer);
    App_KonfiguriereVollstaendig(U(), 1);
    App_AktualisiereKonfiguration(U());
  }
  // "K<n>" / "S<n>" / "c<k>" for each object of group 1.
  static std::string Objekte() {
    std::string Liste;
    for (int32_t Nr = 1; Nr <= SOLAR_OBJEKTE; ++Nr) {
      ZccBlockReferenz R{};
      // Numbers without an object are skipped, so a gap does not show in the string. The order of
      // the result is that of the object numbers, not of the classes.
      if (!Zcc_GetBlockObjektReferenz(U(), SOLAR_GRUPPE, Nr, &R)) continue;
      Liste += R.Klasse == 1 ? "K" + std::to_string(R.Instanz)
                             : (R.Klasse == 2 ? "S" + std::to_string(R.Instanz) : "c" + std::to_string(R.Klasse));
      Liste += " ";
    }
    return Liste;
  }
  // The digits are joined without separators, which stays readable because the expected display
  // numbers have one digit.
  static std::string Namen() {
    std::string N;
    for (int32_t I = 1; I <= 3; ++I) N += std::to_string(Value_GetMember(I, Solar_KolWert::Name));
    N += "/";
    for (int32_t I = 1; I <= 5; ++I) N += std::to_string(Value_GetMember(I, Solar_SpWert::Name));
    return N;
  }
};

TEST_F(SolarGroupTest, ObjectsAndDisplayNumbersPerScheme) {
  struct Fall {
    int32_t Nummer;
    const char* Objekte;
    const char* Namen;
  };
  // Scheme 1 has neither collector nor store, yet classes 3 to 8 are present. In 30405 the third
  // collector field comes after the stores, so object numbers must not be taken as sorted by
  // class.
  const Fall Faelle[] = {
      {1, "c3 c4 c5 c6 c7 c8 ", "000/00000"},
      {10101, "K1 S1 c3 c4 c5 c6 c7 c8 ", "100/10000"},
      {10203, "K1 S1 S2 c3 c4 c5 c6 c7 c8 ", "100/23000"},
      {30405, "K1 K2 S1 S2 S3 S4 K3 c3 c4 c5 c6 c7 c8 ", "234/23450"},
  };
  for (const Fall& F : Faelle) {
    Schema(F.Nummer);
    EXPECT_EQ(Objekte(), F.Objekte) << F.Nummer;
    EXPECT_EQ(Namen(), F.Namen) << F.Nummer;
  }
  // Every class carries its type and priority.
  ZccBlockReferenz R{};
  ASSERT_TRUE(Zcc_FindeBlockKlasseNachTypId(U(), SOLAR_GRUPPE, SOLAR_TYP_FREIGABE, &R));
  EXPECT_EQ(R.Klasse, SOLAR_KLASSE_FREIGABE);
  ASSERT_TRUE(Zcc_FindeBlockKlasseNachTypId(U(), SOLAR_GRUPPE, SOLAR_TYP_SP, &R));
  EXPECT_EQ(R.Klasse, SOLAR_KLASSE_SP);
  // The scheme's actuator functions are noted in the run-time table.
  const SolarLaufzeitTabelle* T = Solar_GetLaufzeitRecord(U());
  ASSERT_NE(T, nullptr);
  // 345: 3.1, 3.2, 4.0, 8.1, 8.2, 8.3, 3.3.
  EXPECT_EQ(T->AktorFunktion[SOLAR_WORT_KOLLEKTORPUMPE], 0);
  // The low byte is the function and the high byte its number: 3.3 is 0x0303, 8.3 is 0x0308 and
  // 4.0 is 0x0004. Functions the scheme lacks stay 0.
  EXPECT_EQ(T->AktorFunktion[SOLAR_WORT_KOLLEKTORVENTIL + 2], 0x0303);
  EXPECT_EQ(T->AktorFunktion[SOLAR_WORT_GEMEINSAME_PUMPE], 0x0004);
  EXPECT_EQ(T->AktorFunktion[SOLAR_WORT_SPEICHERVENTIL2 + 2], 0x0308);
  EXPECT_EQ(T->AktorFunktion[SOLAR_WORT_SPEICHERVENTIL2 + 3], 0);
  EXPECT_EQ(T->Speicher->Konfiguriert, 0);
}

// Creating a collector or store writes its defaults in both units.
TEST_F(SolarGroupTest, DefaultsOnCreation) {
  Schema(10101);
  // Values away from the defaults, so the checks below can tell that creation wrote them.
  Setze("Solar_Kol1_Tnot_C", 1100);
  Setze("Solar_Kol1_Omin", 0);
  Setze("Solar_Sp1_tMin", 5);
  // The collector class is the first of the group and the store class the next. The array index
  // starts at 0, while the reference below counts the same group as 1.
  const BenutzerFunktionen* Kol = U()->Bloecke.Klasse[U()->Bloecke.Gruppe[0].ErsteKlasse].Funktionen;
  const BenutzerFunktionen* Sp = U()->Bloecke.Klasse[U()->Bloecke.Gruppe[0].ErsteKlasse + 1].Funktionen;
  ASSERT_NE(Kol, nullptr);
  ZccBlockReferenz R{};
  R.Gruppe = 1;
  R.Instanz = 1;
  Kol->Erzeuge(U(), &R);
  Sp->Erzeuge(U(), &R);
  EXPECT_EQ(Wert("Solar_Kol1_Tnot_C"), 1300);
  // The 10.0 degC minimum in the other unit: 10.0 * 9 / 5 + 32 = 50.0 degF, stored as 500.
  EXPECT_EQ(Wert("Solar_Kol1_Tmin_F"), 500);
  EXPECT_EQ(Wert("Solar_Kol1_Omin"), 1);
  EXPECT_EQ(Wert("Solar_Sp1_tMin"), 30);
  // Outside 1..3 nothing changes.
  Setze("Solar_Kol3_Tnot_C", 1100);
  R.Instanz = 4;
  Kol->Erzeuge(U(), &R);
  EXPECT_EQ(Wert("Solar_Kol3_Tnot_C"), 1100);
}

// The object tables name the records of collector fields 1..3 and stores
// 1..5; any other number gives the all-null entry.
TEST_F(SolarGroupTest, ObjectTables) {
  // Gives the address of a named value's storage. The test compares addresses, not contents, so a
  // table entry must point at the very record the names use.
  auto Ort = [](const std::string& Name) {
    return static_cast<uint8_t*>(Value_FindDescriptor(Value_FindIdByName(Name.c_str()))->Target.Variable());
  };
  for (int32_t N = 1; N <= 3; ++N) {
    const SolarKollektorfeldObjekt& K = Solar_GetKollektorfeldObjekt(N);
    const std::string Kol = "Solar_Kol" + std::to_string(N);
    EXPECT_EQ(K.Einstellung, Ort(Kol + "_Tmin_C")) << N;
    EXPECT_EQ(K.Laufzeit, Ort(Kol + "_Sensor1_Funktion")) << N;
  }
  for (int32_t N = 1; N <= 5; ++N) {
    const SolarSpeicherObjekt& S = Solar_GetSpeicherObjekt(N);
    const std::string Sp = "Solar_Sp" + std::to_string(N);
    EXPECT_EQ(S.Einstellung, Ort(Sp + "_Aktiviert_SensorSchalter_Nr")) << N;
    EXPECT_EQ(S.Laufzeit, Ort(Sp + "_Sensor1_Funktion")) << N;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&S.Aktivierung->Modus), Ort(Sp + "_Aktiviert_Modus")) << N;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(S.AktivierungsVerbindung), Ort(Sp + "_Aktiviert_SensorSchalter_Funktion")) << N;
  }
  // Zero, one past the last and a negative number cover both ends of the range.
  for (int32_t N : {0, 4, -1}) EXPECT_EQ(Solar_GetKollektorfeldObjekt(N).Einstellung, nullptr) << N;
  for (int32_t N : {0, 6, -1}) {
    EXPECT_EQ(Solar_GetSpeicherObjekt(N).Einstellung, nullptr) << N;
    EXPECT_EQ(Solar_GetSpeicherObjekt(N).Aktivierung, nullptr) << N;
  }
}

}  // namespace
