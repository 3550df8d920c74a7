/*
 * Drives a step-sequence table with scripted steps and checks both the word returned to the caller
 * and the run's state. The scripts sit in a Drehbuch, which the table hands to the steps as
 * context, so a test queues results first, calls the processing function and then reads the log. A
 * returned 0 means a step finished or a periodic run restarted; otherwise the low byte is 2 and
 * the bits above it carry a time. The last tests run the counter arithmetic over tables of cases
 * around its limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "framework/zcc_schrittfolgen.h"

namespace {

// Step functions that return scripted results and log their calls.
struct Drehbuch {
  // Indexed directly by step number, so 8 slots are needed for steps 1 to 7.
  std::deque<uint32_t> Ergebnisse[8];
  std::vector<std::string> Protokoll;
};

// The step number is a template argument because the table stores plain function pointers; each
// instance thus knows its own script and log name.
template <int Nr>
uint32_t Schritt(uint32_t Rest, void* Kontext) {
  auto* D = static_cast<Drehbuch*>(Kontext);
  D->Protokoll.push_back("s" + std::to_string(Nr) + "/" + std::to_string(Rest));
  // An empty script means done, so a test queues only the results that differ from that.
  if (D->Ergebnisse[Nr].empty()) return ZCC_SCHRITT_FERTIG;
  const uint32_t Ergebnis = D->Ergebnisse[Nr].front();
  D->Ergebnisse[Nr].pop_front();
  return Ergebnis;
}

void Start(void* Kontext) { static_cast<Drehbuch*>(Kontext)->Protokoll.push_back("start"); }

// The controller's control pass: one entry of seven steps, period 0.
struct ControlRun : ::testing::Test {
  Drehbuch D;
  // The first number is the budget a step needs: step 1 is held back with 44 left and runs with
  // 45.
  ZccSchritt Schritte[7] = {{45, Schritt<1>, nullptr}, {55, Schritt<2>, nullptr}, {70, Schritt<3>, nullptr},
                            {30, Schritt<4>, nullptr}, {30, Schritt<5>, nullptr}, {30, Schritt<6>, nullptr},
                            {30, Schritt<7>, nullptr}};
  ZccSchrittfolge Eintrag{0, nullptr, 7, Schritte, {}, nullptr};
  ZccSchrittfolgenTabelle Tabelle{&D, 1, &Eintrag};

  void SetUp() override { Zcc_InitialisiereSchrittfolgen(&Tabelle); }
};

TEST_F(ControlRun, OneStepPerCallThenTheRunEnds) {
  EXPECT_EQ(Zcc_IstSchrittfolgeAktiv(&Tabelle, 1), 0) << "period 0 is only started on request";
  // Nothing stands above the low byte here: the word is (0 << 8) + 2.
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), 2u) << "idle, due at once";
  Zcc_StarteSchrittfolge(&Tabelle, 1);
  ASSERT_EQ(Zcc_IstSchrittfolgeAktiv(&Tabelle, 1), 1);
  // Seven calls move the current step from 1 to 8, one past the last; only the eighth call closes
  // the run and returns 2.
  for (int Nr = 1; Nr <= 7; ++Nr) {
    EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), 0u) << "step " << Nr;
    EXPECT_EQ(Eintrag.Lauf.AktuellerSchritt, Nr + 1);
  }
  EXPECT_EQ(Zcc_IstSchrittfolgeAktiv(&Tabelle, 1), 1) << "all steps done, run not yet closed";
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), 2u);
  EXPECT_EQ(Zcc_IstSchrittfolgeAktiv(&Tabelle, 1), 0);
  EXPECT_EQ(D.Protokoll, (std::vector<std::string>{"s1/1000", "s2/1000", "s3/1000", "s4/1000", "s5/1000",
                                                   "s6/1000", "s7/1000"}));
}

TEST_F(ControlRun, AgainAtOnceKeepsTheStepAndTheBudget) {
  // Two queued results cover the first two calls; the third finds the script empty and finishes
  // the step.
  D.Ergebnisse[1] = {ZCC_SCHRITT_NOCHMAL, ZCC_SCHRITT_NOCHMAL};
  Zcc_StarteSchrittfolge(&Tabelle, 1);
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), (1000u << 8) + 2);
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), (1000u << 8) + 2);
  EXPECT_EQ(Eintrag.Lauf.AktuellerSchritt, 1);
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), 0u);
  EXPECT_EQ(Eintrag.Lauf.AktuellerSchritt, 2);
}

TEST_F(ControlRun, AWaitLowersTheBudgetReturned) {
  // The smaller of wait and budget is returned: 40 of 1000 gives 40, 5000 of 1000 gives 1000.
  D.Ergebnisse[1] = {ZccSchrittWarten(40), ZccSchrittWarten(5000)};
  Zcc_StarteSchrittfolge(&Tabelle, 1);
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), (40u << 8) + 2);
  // No tick lies between the two calls, yet the step runs again and uses its second result. The
  // wait only shapes the returned time; it does not block the step.
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000), (1000u << 8) + 2) << "a longer wait than the budget";
  EXPECT_EQ(Eintrag.Lauf.AktuellerSchritt, 1);
}

TEST_F(ControlRun, AStepWhoseBudgetExceedsTheRestWaits) {
  Zcc_StarteSchrittfolge(&Tabelle, 1);
  // 44 is below the 45 that step 1 needs, so the step is not called and the whole rest comes back
  // as the time.
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 44), (44u << 8) + 2);
  EXPECT_TRUE(D.Protokoll.empty());
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 45), 0u);
  EXPECT_EQ(D.Protokoll, std::vector<std::string>{"s1/45"});
}

TEST_F(ControlRun, StartingARunInProgressDoesNothing) {
  Zcc_StarteSchrittfolge(&Tabelle, 1);
  Zcc_VerarbeiteSchrittfolgen(&Tabelle, 1000);
  Zcc_StarteSchrittfolge(&Tabelle, 1);
  // Still 2: the second start did not rewind the run to step 1.
  EXPECT_EQ(Eintrag.Lauf.AktuellerSchritt, 2);
  Zcc_StarteSchrittfolge(&Tabelle, 2);  // no such entry
  EXPECT_EQ(Zcc_IstSchrittfolgeAktiv(&Tabelle, 2), 0);
  // Entries and steps are numbered from 1, so entry 0 and step 8 of 7 give null, while step 7 is
  // array element 6.
  EXPECT_EQ(Zcc_GetSchrittfolgenEintrag(&Tabelle, 0), nullptr);
  EXPECT_EQ(Zcc_GetSchritt(&Eintrag, 8), nullptr);
  EXPECT_EQ(Zcc_GetSchritt(&Eintrag, 7), &Schritte[6]);
}

// A periodic entry with statistics and its time moved on by ticks.
struct Periodic : ::testing::Test {
  Drehbuch D;
  std::vector<std::string> Haken;
  ZccSchrittStatistik StatistikSchritt1{};
  ZccSchritt Schritte[2] = {{10, Schritt<1>, &StatistikSchritt1}, {10, Schritt<2>, nullptr}};
  ZccSchrittfolgenStatistik Statistik{};
  ZccSchrittfolge Eintrag{100, Start, 2, Schritte, {}, &Statistik};
  ZccSchrittfolgenTabelle Tabelle{&D, 1, &Eintrag};
};

TEST_F(Periodic, TicksStartRunsCountOverrunsAndRestart) {
  // Initialising already starts the run, because an entry with a period is due at time 0; period 0
  // stays idle.
  Zcc_InitialisiereSchrittfolgen(&Tabelle);
  EXPECT_EQ(D.Protokoll, std::vector<std::string>{"start"}) << "due at time 0";
  EXPECT_EQ(Statistik.GestarteteLaeufe, 1u);
  EXPECT_EQ(Zcc_GetSchrittfolgeZeitBisFaellig(&Eintrag), 100u);

  Zcc_TickSchrittfolgen(&Tabelle, 30);
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 50), 0u);  // step 1 took 30
  EXPECT_EQ(StatistikSchritt1.Abschluesse, 1u);
  EXPECT_EQ(StatistikSchritt1.LaengsterSchritt, 30u);

  // The clock goes from 30 to 280 and passes two due times during the run, each counted as an
  // overrun.
  Zcc_TickSchrittfolgen(&Tabelle, 250);  // due at 100 and 200 while running
  EXPECT_EQ(Statistik.Ueberlaeufe, 2u);
  EXPECT_EQ(Zcc_GetSchrittfolgeZeitBisFaellig(&Eintrag), 0u) << "restart pending";
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 50), 0u);  // step 2
  // One call closes the old run and starts the next, since the restart was pending. The period-0
  // run returns 2 at this point instead.
  EXPECT_EQ(Zcc_VerarbeiteSchrittfolgen(&Tabelle, 50), 0u) << "run closed and restarted";
  EXPECT_EQ(Statistik.GestarteteLaeufe, 2u);
  EXPECT_EQ(Statistik.LaengsterLauf, 280u);
  EXPECT_EQ(Eintrag.Lauf.AktuellerSchritt, 1);
  // Due times stay on the grid of 100: 300 - 280 = 20, not a full period counted from the late
  // restart.
  EXPECT_EQ(Zcc_GetSchrittfolgeZeitBisFaellig(&Eintrag), 20u) << "next due at 300";
}

// The counters wrap at 1000000000: from 999999990 to 5 is 5 + 1000000000 - 999999990 = 15. A stamp
// ahead of the present, as in 250 to 100, therefore reads as nearly a whole round, 999999850.
TEST(CounterArithmetic, ElapsedTimeModuloTable) {
  struct Fall {
    uint32_t Stempel, Jetzt;
    int32_t Erwartet;
  } Faelle[] = {
      {999999990u, 5u, 15},          {100u, 250u, 150},       {250u, 100u, 999999850},
      {0u, 999999999u, 999999999},   {7u, 7u, 0},             {0u, 2000000000u, 0},  // out of range: no overflow
      {0u, 1500000000u, 500000000},  {4000000000u, 5u, 294967301},
  };
  for (const Fall& F : Faelle) {
    // Works on a copy because the call moves the stamp to the present, ready for the next
    // measurement.
    uint32_t Stempel = F.Stempel;
    EXPECT_EQ(Zcc_GetVergangeneZeit(&Stempel, F.Jetzt), F.Erwartet) << F.Stempel << " -> " << F.Jetzt;
    EXPECT_EQ(Stempel, F.Jetzt);
  }
}

// The carry counts the wraps: 999999999 + INT32_MAX = 3147483646, which leaves 147483646 and
// carries 3. A negative sum stops at 0 without a borrow, as 10 - 11 shows. UINT32_MAX + 1 must
// give 294967296 with carry 4, where a plain 32-bit sum would be 0.
TEST(CounterArithmetic, AdditionModuloWithCarryTable) {
  struct Fall {
    uint32_t Zaehler;
    int32_t Summand;
    uint32_t Erwartet, Uebertrag;
  } Faelle[] = {
      {999999999u, 2, 1u, 1u},
      {5u, 10, 15u, 0u},
      {999999999u, 1000000001, 0u, 2u},
      {999999999u, INT32_MAX, 147483646u, 3u},  // three wraps: no value above the modulus survives
      {10u, -11, 0u, 0u},
      {10u, -10, 0u, 0u},
      {UINT32_MAX, 1, 294967296u, 4u},
  };
  for (const Fall& F : Faelle) {
    uint32_t Zaehler = F.Zaehler;
    uint32_t Uebertrag = 0;
    Zcc_AddiereMitUebertrag(&Zaehler, F.Summand, &Uebertrag);
    EXPECT_EQ(Zaehler, F.Erwartet) << F.Zaehler << " + " << F.Summand;
    EXPECT_EQ(Uebertrag, F.Uebertrag) << F.Zaehler << " + " << F.Summand;
    uint32_t Ohne = F.Zaehler;
    Zcc_AddiereModulo(&Ohne, F.Summand);
    EXPECT_EQ(Ohne, F.Erwartet);
  }
  // The carry pointer may be null; the counter still wraps.
  uint32_t Zaehler = 999999999u;
  Zcc_AddiereMitUebertrag(&Zaehler, 2, nullptr);
  EXPECT_EQ(Zaehler, 1u);
}

// The rows with INT32_MAX and INT32_MIN have sums that do not fit in 32 bits, so the limit must be
// applied without forming an overflowing int32_t sum.
TEST(CounterArithmetic, BoundedAndSaturatedAdditionTable) {
  struct Fall {
    int32_t Wert, Schritt, Minimum, Maximum, Erwartet;
  } Faelle[] = {
      {5, 3, 0, 10, 8},   {7, 3, 0, 10, 10},  {8, 3, 0, 10, 10},  {5, -3, 0, 10, 2},
      {3, -3, 0, 10, 0},  {2, -3, 0, 10, 0},  {5, 0, 0, 10, 5},   {INT32_MAX - 1, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
      {INT32_MIN + 1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN},
  };
  for (const Fall& F : Faelle) {
    int32_t Wert = F.Wert;
    Zcc_AddiereBegrenzt(&Wert, F.Schritt, F.Minimum, F.Maximum);
    EXPECT_EQ(Wert, F.Erwartet) << F.Wert << " + " << F.Schritt;
  }
  // Here the limits are those of int32_t itself; a sum inside them, such as 1 - 3, passes
  // unchanged.
  int32_t Wert = INT32_MAX - 5;
  Zcc_AddiereGesaettigt(&Wert, 100);
  EXPECT_EQ(Wert, INT32_MAX);
  Wert = -10;
  Zcc_AddiereGesaettigt(&Wert, INT32_MIN);
  EXPECT_EQ(Wert, INT32_MIN);
  Wert = 1;
  Zcc_AddiereGesaettigt(&Wert, -3);
  EXPECT_EQ(Wert, -2);
}

}  // namespace
