// The solar loading logic, the solar relays' speed rules and the function
// control, driven through their records pass by pass: the pendulum, the
// pendulum pause and its restart by a warming collector, strict priority,
// spread loading, the pump delay; the pump and valve values; the checks'
// latch and reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "control/solar/solar_function_control.h"
#include "control/solar/solar_loading.h"
#include "control/solar/solar_relays.h"

namespace {

constexpr uint8_t Gut = 7, Fehler = 8;

// Stores 1..3 of one collector field, requesting and loadable unless a test
// says otherwise.
struct Lauf {
  SpeicherZustand S{};
  SolarFreigabeZustand F{};
  SolarLaufzeitTabelle T{};
  LadelogikZustand Z{};
  LadelogikParameter P{};
  LadelogikEingaben E{};
  int32_t Temperatur[SOLAR_SPEICHER] = {400, 450, 470, 9999, 9999};

  Lauf() {
    P.Anstieg = P.Hysterese = 20;
    P.Schrittweite = 50;
    P.SpreizEin = 400;
    P.SpreizAus = 380;
    P.Umwaelzzeit = 900;
    P.Pendelpause = 120;
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      S.Vorrang[I] = 1;
      S.MinDrehzahl[I] = 30;
      S.Reihenfolge[I] = static_cast<uint8_t>(I);
    }
    S.Konfiguriert = 0x07;
    S.GesperrtLaden = S.GesperrtLaden2 = 0xF8;
    for (SolarFreigabeFeld& Fe : F.Feld) Fe.NichtLadbar = Fe.Gesperrt = 0xFF;
    Laden(0x07);
    E.Speicher = &S;
    E.Freigabe = &F;
    E.Tabelle = &T;
    E.Schritt = 1;
    E.Kollektortemperatur[0] = 800;
  }
  // Field 1 requests and may load the stores of the mask.
  void Laden(uint8_t M, uint8_t Ladbar = 0x07) {
    SolarFreigabeFeld& Fe = F.Feld[0];
    Fe.Gesperrt = 0xF8;
    Fe.NichtLadbar = static_cast<uint8_t>(~Ladbar);
    Fe.Anfordernd = M;
    Fe.Verfuegbar = Ladbar;
    Fe.AnforderndLadbar = M & Ladbar;
    F.Ladbar = Ladbar;
    F.Angefordert = M & Ladbar;
  }
  void Pass() {
    for (int32_t I = 0; I < SOLAR_SPEICHER; ++I) {
      E.Speichertemperatur[I] = {Temperatur[I], static_cast<uint8_t>(I < 3 ? Gut : Fehler)};
    }
    // Hottest first, as the stores order themselves.
    for (int32_t I = 0; I < 3; ++I) S.Reihenfolge[I] = static_cast<uint8_t>(I);
    std::sort(S.Reihenfolge, S.Reihenfolge + 3, [this](uint8_t A, uint8_t B) { return Temperatur[A] > Temperatur[B]; });
    Ladelogik_Schritt(Z, P, E);
  }
  uint8_t Laedt() const { return Z.Feld[0].M.Laden[0]; }
};

// Three stores of one rank at 40, 45 and 47 degC without parallel loading:
// the coldest loads; the reference follows Tmin + 5.0 K up to Tmax, so the
// first store loads up to 47.0 before the turn passes to the 45.0 store
// (each loading store warms 0.1 K per pass; "stores@T1/T2 mode").
TEST(LoadingLogic, PendulumWithThreeStores) {
  Lauf L;
  std::string Folge;
  uint8_t Vorher = 0;
  for (int I = 0; I < 200; ++I) {
    L.Pass();
    const uint8_t Jetzt = L.Laedt();
    if (Jetzt != Vorher) {
      Folge += std::to_string(Jetzt) + "@" + std::to_string(L.Temperatur[0]) + "/" + std::to_string(L.Temperatur[1]) +
               " m" + std::to_string(L.Z.PendelModus) + " ";
    }
    Vorher = Jetzt;
    for (int32_t S = 0; S < 3; ++S) {
      if ((Jetzt >> S) & 1) L.Temperatur[S] += 1;  // 0.1 K per pass
    }
  }
  // Then all three lie within 2.0 K: level mode, reference 52.0, the
  // lowest-numbered open store first.
  EXPECT_EQ(Folge, "1@400/450 m1 2@470/450 m1 1@470/471 m3 2@520/471 m3 4@520/520 m3 ");
  EXPECT_EQ(L.Z.PendelKandidaten, 0x07);

  // With parallel loading every candidate loads.
  Lauf P;
  P.P.Parallel = 1;
  P.Pass();
  EXPECT_EQ(P.Laedt(), 0x07);
  EXPECT_EQ(P.Z.PendelModus, PENDEL_KEINER);
}

// Stores within 2.0 K of each other: level mode, the lowest-numbered store
// below Tmin + 5.0 K loads; one candidate alone returns to mode 0.
TEST(LoadingLogic, LevelAndSingleCandidate) {
  Lauf L;
  L.Temperatur[0] = 450;
  L.Temperatur[1] = 440;
  L.Temperatur[2] = 455;
  L.Pass();
  EXPECT_EQ(L.Z.PendelModus, PENDEL_NIVEAU);
  EXPECT_EQ(L.Z.PendelReferenz, 490);
  EXPECT_EQ(L.Laedt(), 0x01);
  L.Laden(0x02);
  L.Pass();
  EXPECT_EQ(L.Z.PendelModus, PENDEL_KEINER);
  EXPECT_EQ(L.Laedt(), 0x02);
}

// Rank 1 loadable but not requesting, rank 2 requesting: rank 2 circulates
// for 15 minutes, then pauses for 2 minutes; a collector 2.0 K warmer
// during the pause starts the pause again.
TEST(LoadingLogic, PendulumPauseAndRestartByRise) {
  Lauf L;
  L.S.Vorrang[1] = 2;
  L.Laden(0x02, 0x03);
  int Geladen = 0;
  for (int Pass = 1; Pass <= 900; ++Pass) {
    L.Pass();
    if (L.Laedt() == 0x02) ++Geladen;
  }
  EXPECT_EQ(Geladen, 900);
  L.Pass();  // 901
  EXPECT_EQ(L.Laedt(), 0);
  EXPECT_EQ(L.Z.Feld[0].M.Pausiert[0], 0x02);
  EXPECT_EQ(L.Z.PauseZustand, PAUSE_PAUSE);
  for (int Pass = 902; Pass < 960; ++Pass) L.Pass();
  L.E.Kollektortemperatur[0] = 819;  // 1.9 K: no restart
  L.Pass();                          // 960
  L.E.Kollektortemperatur[0] = 820;
  L.Pass();  // 961: restarts the pause
  EXPECT_EQ(L.Z.PauseTimer, 1);
  int Pause = 0;
  while (L.Laedt() == 0 && Pause < 500) {
    L.Pass();
    ++Pause;
  }
  EXPECT_EQ(Pause, 120);

  // Without a higher rank waiting there is no pause.
  Lauf Ohne;
  Ohne.S.Vorrang[1] = 2;
  Ohne.Laden(0x02, 0x02);
  for (int Pass = 0; Pass < 1000; ++Pass) Ohne.Pass();
  EXPECT_EQ(Ohne.Laedt(), 0x02);
}

// Strict priority: a rank-1 store that could still be loaded holds every
// lower rank back; the nominal temperature sends a store five ranks down.
TEST(LoadingLogic, StrictPriorityAndSetTemperature) {
  Lauf L;
  L.P.Strikt = 1;
  L.S.Vorrang[1] = 2;
  L.S.Vorrang[2] = 3;
  L.Laden(0x02, 0x03);
  L.Pass();
  EXPECT_EQ(L.Laedt(), 0);
  L.S.TsollErreicht = 0x01;
  L.Pass();
  EXPECT_EQ(L.Laedt(), 0x02);

  Lauf R;
  R.S.Vorrang[1] = 2;
  R.Laden(0x03);
  R.Pass();
  EXPECT_EQ(R.Laedt(), 0x01);
  R.S.TsollErreicht = 0x01;
  R.Pass();
  EXPECT_EQ(R.Laedt(), 0x02);
}

// Spread loading: a best-rank store 40.0 K below a collector makes every
// requested store a candidate; the bit clears 2.0 K below.
TEST(LoadingLogic, SpreadLoading) {
  Lauf L;
  L.P.Spreizladung = 1;
  L.P.Parallel = 1;
  L.S.Vorrang[1] = 2;
  L.S.Feld[0].Differenz[0] = 400;
  L.Pass();
  EXPECT_EQ(L.Laedt(), 0x07);
  L.S.Feld[0].Differenz[0] = 381;
  L.Pass();
  EXPECT_EQ(L.Laedt(), 0x07);
  L.S.Feld[0].Differenz[0] = 380;
  L.Pass();
  EXPECT_EQ(L.Laedt(), 0x05);
}

// The pump delay: 30 passes before the delayed bit, cleared at once.
TEST(LoadingLogic, PumpDelay) {
  Lauf L;
  L.P.PumpenverzoegerungEin = 1;
  L.P.Pumpenverzoegerung = 30;
  L.Laden(0x01);
  int Ohne = 0;
  for (int Pass = 0; Pass < 40; ++Pass) {
    L.Pass();
    if ((L.Z.Verzoegert[1] & 1) == 0) ++Ohne;
  }
  EXPECT_EQ(Ohne, 30);
  L.Laden(0);
  L.Pass();
  EXPECT_EQ(L.Z.Verzoegert[1], 0);
  // Without the delay the bit follows the mask in the same pass.
  L.P.PumpenverzoegerungEin = 0;
  L.Laden(0x01);
  L.Pass();
  EXPECT_EQ(L.Z.Verzoegert[1], 0x01);
}

// Drainback and the rise function put stores into the function masks; a
// bypass of kind 4 keeps them out of channel 2.
TEST(LoadingLogic, FunctionMasksAndBypass) {
  Lauf L;
  L.Laden(0);
  SolarDrainbackZustand Db{};
  Db.GelaufenDiesenDurchlauf = 1;
  Db.PumpeVoll = 0x01;
  L.T.Drainback = &Db;
  SolarBypassZustand B{};
  B.Umgangen = 0x01;
  B.RelaisVariante0[0] = 0x0101;
  L.T.Bypass = &B;
  L.Pass();
  const LadelogikMasken& M = L.Z.Feld[0].M;
  EXPECT_EQ(M.Funktion[0], 0x01);
  EXPECT_EQ(M.Funktion[1], 0);
  EXPECT_EQ(M.Funktion[2], 0);
  EXPECT_EQ(M.AlleFunktionen, 0x01);
  SolarAnstiegZustand A{0x01, 0x01};
  L.T.Anstieg = &A;
  L.T.Drainback = nullptr;
  L.Temperatur[1] = 300;
  L.Pass();
  EXPECT_EQ(M.Funktion[0], 0x02) << "the coldest store";
}

// ---- The solar relays.

struct Relais {
  Lauf L;
  SolarRelaisWerte W{};
  void Berechne() {
    const SolarRelaisEingaben E{&L.Z, &L.S, &L.F, &L.T};
    SolarRelais_Berechne(E, W);
  }
};

TEST(SolarRelays, LoadingSpeedAfterTheDelay) {
  Relais R;
  R.L.Laden(0x01);
  R.L.S.Feld[0].Drehzahlstufen[0] = 20;  // 2.0 steps
  R.L.P.PumpenverzoegerungEin = 1;
  R.L.P.Pumpenverzoegerung = 30;
  R.L.Pass();
  R.Berechne();
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_KOLLEKTORVENTIL], 100);
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_KOLLEKTORPUMPE], 0);
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_SPEICHERVENTIL], 100);
  for (int I = 0; I < 30; ++I) R.L.Pass();
  R.Berechne();
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_KOLLEKTORPUMPE], 50);
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_GEMEINSAME_PUMPE], 50);
  EXPECT_EQ(R.W.KollektorAktiv, 0x01);
  EXPECT_EQ(R.W.SpeicherAktiv, 0x01);
  // A minimum of 0 % still loads at 10 %.
  R.L.S.MinDrehzahl[0] = 0;
  R.L.S.Feld[0].Drehzahlstufen[0] = -20;
  R.Berechne();
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_GEMEINSAME_PUMPE], 10);
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_SPEICHERPUMPE + 1], 0);
}

// The pause speed: 40 % or the store's larger minimum; off without it.
TEST(SolarRelays, PauseSpeed) {
  for (const auto& [Ein, Minimum, Erwartet] : {std::tuple{1, 30, 40}, std::tuple{1, 50, 50}, std::tuple{0, 30, 0}}) {
    Relais R;
    R.L.S.Vorrang[1] = 2;
    R.L.Laden(0x02, 0x03);
    R.L.P.PausendrehzahlEin = static_cast<uint8_t>(Ein);
    R.L.P.Pausendrehzahl = 40;
    R.L.S.MinDrehzahl[1] = static_cast<uint8_t>(Minimum);
    for (int I = 0; I < 901; ++I) R.L.Pass();
    ASSERT_EQ(R.L.Z.PauseZustand, PAUSE_PAUSE);
    R.Berechne();
    EXPECT_EQ(R.W.Wert[SOLAR_WORT_GEMEINSAME_PUMPE], Erwartet) << Ein << " " << Minimum;
  }
}

// Standby cooling runs the pump at 100 % whatever the speeds; with nothing
// to do every value is 0.
TEST(SolarRelays, CoolingFullAndRest) {
  Relais R;
  R.L.Laden(0);
  R.L.Pass();
  R.Berechne();
  for (int32_t I = 0; I < SOLAR_AKTOR_IDS; ++I) EXPECT_EQ(R.W.Wert[I], 0) << I;
  EXPECT_EQ(R.W.KollektorAktiv, 0);
  SolarBereitschaftZustand B{};
  B.Kandidaten[0][BEREITSCHAFT_KUEHLUNG] = 0x04;
  B.Gewaehlt[BEREITSCHAFT_KUEHLUNG] = 0x04;
  R.L.T.Bereitschaft = &B;
  R.L.Pass();
  R.Berechne();
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_GEMEINSAME_PUMPE], 100);
  EXPECT_EQ(R.W.Wert[SOLAR_WORT_SPEICHERVENTIL + 2], 100);
  EXPECT_EQ(R.W.SpeicherAktiv, 0x04);
}

// ---- The function control.

struct Kontrolle {
  FunktionskontrolleZustand Z{};
  FunktionskontrolleParameter P{};
  FunktionskontrolleEingaben E{};
  LadelogikZustand L{};
  SpeicherZustand S{};
  Kontrolle() {
    for (uint8_t& A : P.Aktiviert) A = 1;
    P.SpeicherMaske = 1;
    E.Kollektor[0] = {300, Gut};
    E.Kollektor[1] = E.Kollektor[2] = {9999, Fehler};
    E.Speicher[0] = {300, Gut};
    for (int I = 1; I < SOLAR_SPEICHER; ++I) E.Speicher[I] = {9999, Fehler};
    E.Ladelogik = &L;
    E.Speicherzustand = &S;
    E.Tageszeit = 720;
  }
  void Pass(int Anzahl = 1) {
    for (int I = 0; I < Anzahl; ++I) {
      Funktionskontrolle_Schritt(Z, P, E);
      ++E.DatumZeit;
    }
  }
};

// A 50.0 K difference while store 1 loads: the message after 20 minutes
// (a pause holds the count); latched after the condition goes until reset.
TEST(FunctionControl, DifferenceTooHighLatchAndReset) {
  Kontrolle K;
  K.E.Kollektor[0].T = 1200;
  K.E.Speicher[0].T = 700;
  K.L.Feld[0].M.Laden[3] = 0x01;
  K.Pass(600);
  K.L.Feld[0].M.Laden[3] = 0;
  K.L.Feld[0].M.Pausiert[3] = 0x01;
  K.Pass(100);
  K.L.Feld[0].M.Laden[3] = 0x01;
  K.Pass(600);
  EXPECT_EQ(K.Z.Vorhanden[FK_DT_ZU_HOCH], 0);
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_DT_ZU_HOCH], 1);
  EXPECT_EQ(K.P.Neu[FK_DT_ZU_HOCH], 1);
  K.Pass();
  EXPECT_EQ(K.P.Neu[FK_DT_ZU_HOCH], 0);
  K.E.Kollektor[0].T = 1100;  // 40.0 K: below the switch-off difference
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_DT_ZU_HOCH], 0);
  EXPECT_EQ(K.Z.Gemerkt[FK_DT_ZU_HOCH], 1);
  K.P.Ruecksetzen[FK_DT_ZU_HOCH] = 1;
  K.Pass();
  EXPECT_EQ(K.Z.Gemerkt[FK_DT_ZU_HOCH], 0);
}

TEST(FunctionControl, NightCirculation) {
  Kontrolle K;
  K.E.Tageszeit = 1410;  // 23:30
  K.E.Kollektor[0].T = 410;
  K.Pass(60);
  EXPECT_EQ(K.Z.Vorhanden[FK_NACHTZIRKULATION], 0);
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_NACHTZIRKULATION], 1);
  K.E.Tageszeit = 360;  // 06:00: outside, all cleared
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_NACHTZIRKULATION], 0);
  EXPECT_EQ(K.Z.Gemerkt[FK_NACHTZIRKULATION], 1);
  // A night in which the standby function cooled stores raises nothing.
  SolarBereitschaftZustand B{};
  B.Kandidaten[0][BEREITSCHAFT_KUEHLUNG] = B.Gewaehlt[BEREITSCHAFT_KUEHLUNG] = 0x01;
  K.E.Bereitschaft = &B;
  K.E.Tageszeit = 60;
  K.Pass();
  K.E.Bereitschaft = nullptr;
  K.Pass(100);
  EXPECT_EQ(K.Z.Vorhanden[FK_NACHTZIRKULATION], 0);
}

// Five loadings of 300 s without a 2.0 K collector rise; a loading with
// the rise clears the count.
TEST(FunctionControl, FlowAndReturnSwapped) {
  Kontrolle K;
  auto Ladung = [&K](int32_t Anstieg) {
    K.L.Feld[0].M.Laden[0] = 0x01;
    K.E.Kollektor[0].T = 500;
    K.Pass();
    K.E.Kollektor[0].T = 500 + Anstieg;
    K.Pass(300);
    K.L.Feld[0].M.Laden[0] = 0;
    K.Pass();
  };
  for (int I = 0; I < 4; ++I) Ladung(10);
  EXPECT_EQ(K.Z.Feld[0].VlRlAnzahl, 4);
  Ladung(20);
  EXPECT_EQ(K.Z.Feld[0].VlRlAnzahl, 0);
  for (int I = 0; I < 5; ++I) Ladung(0);
  EXPECT_EQ(K.Z.Vorhanden[FK_VLRL_VERTAUSCHT], 1);
}

TEST(FunctionControl, ClockStandsAndDataStore) {
  Kontrolle K;
  for (int I = 0; I < 179; ++I) Funktionskontrolle_Schritt(K.Z, K.P, K.E);
  EXPECT_EQ(K.Z.Vorhanden[FK_ECHTZEITUHR], 0);
  Funktionskontrolle_Schritt(K.Z, K.P, K.E);
  Funktionskontrolle_Schritt(K.Z, K.P, K.E);
  EXPECT_EQ(K.Z.Vorhanden[FK_ECHTZEITUHR], 1);
  ++K.E.DatumZeit;
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_ECHTZEITUHR], 0);

  // The storage's error statistic: counted from 51 on; a statistic below
  // the count taken starts again instead of wrapping into a burst.
  int32_t Gezaehlt = 0;
  EXPECT_EQ(Funktionskontrolle_DatenspeicherInkrement(50, &Gezaehlt), 0);
  EXPECT_EQ(Funktionskontrolle_DatenspeicherInkrement(58, &Gezaehlt), 8);
  EXPECT_EQ(Gezaehlt, 8);
  EXPECT_EQ(Funktionskontrolle_DatenspeicherInkrement(58, &Gezaehlt), 0);
  EXPECT_EQ(Funktionskontrolle_DatenspeicherInkrement(53, &Gezaehlt), 0);
  EXPECT_EQ(Gezaehlt, 3);
  EXPECT_EQ(Funktionskontrolle_DatenspeicherInkrement(55, &Gezaehlt), 2);
  K.P.DatenspeicherInkrement = 8;
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_DATENSPEICHER], 0);
  K.P.DatenspeicherInkrement = 2;
  K.Pass();
  EXPECT_EQ(K.Z.Vorhanden[FK_DATENSPEICHER], 1);
}

// Store 1 over Tmax + 5 K is reported once; the standby function's own
// store is not.
TEST(FunctionControl, StoreMaximum) {
  Kontrolle K;
  K.S.Konfiguriert = 0x03;
  K.P.SpeicherMaske = 0x03;
  K.S.TmaxPlus5 = 0x03;
  SolarBereitschaftZustand B{};
  B.Gewaehlt[BEREITSCHAFT_ART2] = 0x02;
  K.E.Bereitschaft = &B;
  K.Pass();
  EXPECT_EQ(K.P.SpeicherMaxNeu, 0x01);
  EXPECT_EQ(K.Z.BereitschaftMaxMaske, 0x02);
  K.Pass();
  EXPECT_EQ(K.P.SpeicherMaxNeu, 0);
  EXPECT_EQ(K.Z.Vorhanden[FK_SPEICHER_MAXIMAL], 1);
}

}  // namespace
