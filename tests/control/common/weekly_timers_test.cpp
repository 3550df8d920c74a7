// The weekly-timer pool: allocation with and without the default programme,
// a full pool, holding and ageing over runs of the start-up machine (one a
// day), freeing, the record layout against the values, and the status
// queries on day programmes with plain, wrapping and whole-day windows.
#include <gtest/gtest.h>

#include <cstring>

#include "control/common/actuators.h"
#include "control/common/startup_context.h"
#include "control/common/weekly_timers.h"
#include "control/control_fixture.h"
#include "values/named_values.h"

namespace {

using namespace steuerung;

constexpr uint32_t Tag = 86400;
// A Monday: a multiple of seven days after 2001-01-01, itself a Monday.
constexpr uint32_t Montag = 9128 * Tag;

uint32_t Um(uint32_t Wochentag, int Stunde, int Minute) {
  return Montag + Wochentag * Tag + static_cast<uint32_t>(Stunde * 3600 + Minute * 60);
}

class WeeklyTimerTest : public SteuerungTest {
 protected:
  static WsuSchaltuhr* Uhr(int32_t Nr) { return Wsu_GetDescriptor(Nr)->Schaltuhr; }
};

TEST_F(WeeklyTimerTest, TheRecordLiesAsTheValues) {
  for (int32_t Nr : {1, 50}) {
    WsuSchaltuhr* U = Uhr(Nr);
    ASSERT_NE(U, nullptr);
    std::memset(U, 0, sizeof *U);
    U->Belegt = 1;
    U->Initialisiert = 1;
    U->Tag[6].Fenster[5][1] = 0x42;
    const std::string Name = "Wsu" + std::to_string(Nr);
    EXPECT_EQ(Wert(Name + "_Belegt"), 1);
    EXPECT_EQ(Wert(Name + "_Schaltuhr_Woche_Initialisiert"), 1);
    EXPECT_EQ(Wsu_GetWocheWertId(Nr), Id(Name + "_Schaltuhr_Woche"));
    EXPECT_EQ(Wsu_GetSlot(Nr)->Id, Id(Name));
  }
  EXPECT_EQ(Wsu_GetDescriptor(0), nullptr);
  EXPECT_EQ(Wsu_GetDescriptor(51), nullptr);
  EXPECT_EQ(Wsu_GetWocheWertId(51), 0);
}

TEST_F(WeeklyTimerTest, AssignWithAndWithoutTheDefaultProgramme) {
  EXPECT_EQ(Wsu_ZaehleFreie(), 50);
  const int32_t Kreis = Wsu_AllocateSchaltuhr(Id("Heizung_Heizkreis3_Raumthermostat2_SchaltuhrNr"));
  const int32_t Anderer = Wsu_AllocateSchaltuhr(Id("Anlage_Wf1_SchaltuhrNr"));
  EXPECT_EQ(Kreis, 1);
  EXPECT_EQ(Anderer, 2);
  EXPECT_EQ(Wsu_ZaehleFreie(), 48);
  for (const WsuTagesprogramm& T : Uhr(Kreis)->Tag) {
    EXPECT_EQ(T.Fenster[0][0], 0x18);
    EXPECT_EQ(T.Fenster[0][1], 0x58);
    EXPECT_EQ(T.Fenster[1][0], 0xFF);
  }
  EXPECT_EQ(Uhr(Kreis)->Initialisiert, 1);
  const uint8_t Null[84] = {};
  EXPECT_EQ(std::memcmp(Uhr(Anderer)->Tag, Null, sizeof Null), 0) << "every day empty";
  EXPECT_EQ(Uhr(Anderer)->Initialisiert, 0);
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 1, Kreis, Um(2, 6, 0)), 10);
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 1, Kreis, Um(2, 22, 0)), 9);
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 1, Anderer, Um(2, 12, 0)), 9) << "no window gives 9";
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 0, Kreis, Um(2, 12, 0)), 6);
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 1, 3, Um(2, 12, 0)), 6) << "not in use";
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 1, 51, Um(2, 12, 0)), 6);
}

TEST_F(WeeklyTimerTest, FullPoolAndRelease) {
  for (int32_t Nr = 1; Nr <= 50; ++Nr) ASSERT_EQ(Wsu_AllocateSchaltuhr(0), Nr);
  Uhr(7)->Tag[0].Fenster[0][0] = 3;
  EXPECT_EQ(Wsu_AllocateSchaltuhr(0), -1);
  EXPECT_EQ(Uhr(7)->Tag[0].Fenster[0][0], 3) << "nothing changes";
  Wsu_GibSchaltuhrFrei(7);
  EXPECT_EQ(Wsu_ZaehleFreie(), 1);
  EXPECT_EQ(Uhr(7)->Tag[0].Fenster[0][0], 0);
  Uhr(7)->Reserve1 = 9;  // a free timer keeps whatever it holds
  Wsu_GibSchaltuhrFrei(7);
  EXPECT_EQ(Uhr(7)->Reserve1, 9);
  EXPECT_EQ(Wsu_AllocateSchaltuhr(0), 7);
  EXPECT_EQ(Uhr(7)->Reserve1, 0) << "cleared on allocation";
}

// One run of the start-up machine a day: a held timer stays, one whose
// owner went away is freed in the tenth run.
TEST_F(WeeklyTimerTest, AgeingOverDays) {
  const int32_t Gehalten = Wsu_AllocateSchaltuhr(Id("Heizung_Heizkreis1_SchaltuhrNr"));
  const int32_t Verlassen = Wsu_AllocateSchaltuhr(Id("Heizung_Heizkreis2_SchaltuhrNr"));
  std::vector<int32_t> Frei;
  for (int Tag_ = 1; Tag_ <= 12; ++Tag_) {
    Setze("Systemdatum", static_cast<int32_t>(Montag + Tag_ * Tag));
    Wsu_HalteSchaltuhr(Aktoren_GetUmgebung(), 0, Gehalten);
    App_KonfiguriereVollstaendig(Aktoren_GetUmgebung(), 1);
    Frei.push_back(Wsu_ZaehleFreie());
    if (Tag_ <= 10) {
      EXPECT_EQ(Wert("Wsu" + std::to_string(Verlassen) + "_Ttl"), Tag_) << Tag_;
    }
  }
  EXPECT_EQ(Frei, (std::vector<int32_t>{48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 49, 49}));
  EXPECT_EQ(Wert("Wsu" + std::to_string(Gehalten) + "_Ttl"), 1);
  EXPECT_EQ(Wert("Wsu" + std::to_string(Verlassen) + "_Belegt"), 0);
  EXPECT_EQ(Wert("Wsu" + std::to_string(Verlassen) + "_Ttl"), 0) << "a free timer's age stays 0";
  EXPECT_EQ(Wsu_StatusZuDatum(Aktoren_GetUmgebung(), 1, Gehalten), 9) << "midnight is outside 06:00..22:00";
}

TEST_F(WeeklyTimerTest, WindowsAndNextSwitchingPoint) {
  const int32_t Nr = Wsu_AllocateSchaltuhr(0);
  WsuSchaltuhr* U = Uhr(Nr);
  std::memset(U->Tag, 0xFF, sizeof U->Tag);
  U->Initialisiert = 1;
  U->Tag[0].Fenster[0][0] = 92;  // Monday 23:00 .. 01:00 over midnight
  U->Tag[0].Fenster[0][1] = 4;
  U->Tag[0].Fenster[3][0] = 40;  // and 10:00 .. 10:15
  U->Tag[0].Fenster[3][1] = 41;
  U->Tag[2].Fenster[1][0] = 0;  // Wednesday: the whole day
  U->Tag[2].Fenster[1][1] = 0;
  U->Tag[4].Fenster[0][0] = 20;  // Friday: an entry with one empty time is no window
  U->Tag[4].Fenster[0][1] = 0xFF;
  U->Tag[5].Fenster[0][0] = 8;  // Saturday: equal times are no window
  U->Tag[5].Fenster[0][1] = 8;
  U->Tag[6].Fenster[0][0] = 200;  // Sunday: a time beyond the day is no window
  U->Tag[6].Fenster[0][1] = 4;
  struct Fall {
    uint32_t Zeit;
    int32_t Ergebnis;
  };
  const Fall Faelle[] = {
      {Um(0, 0, 30), 2}, {Um(0, 1, 0), 1}, {Um(0, 10, 14), 2}, {Um(0, 10, 15), 1}, {Um(0, 23, 0), 2},
      {Um(1, 0, 30), 0}, {Um(2, 0, 0), 2}, {Um(2, 23, 59), 2}, {Um(4, 5, 0), 0},   {Um(5, 2, 0), 0},
      {Um(6, 0, 30), 0},
  };
  for (const Fall& F : Faelle) EXPECT_EQ(Wsu_IstEingeschaltet(U, F.Zeit), F.Ergebnis) << (F.Zeit - Montag) / 60;

  uint32_t Zeit = Um(0, 2, 7) + 13;
  EXPECT_EQ(Wsu_StatusNaechsterSchaltpunkt(nullptr, 1, Nr, &Zeit), 10);
  EXPECT_EQ(Zeit, Um(0, 10, 0) + 13) << "to the minute, seconds kept";
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 1);
  EXPECT_EQ(Zeit, Um(0, 10, 15) + 13);
  Zeit = Um(0, 23, 30);
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 1);
  EXPECT_EQ(Zeit, Um(1, 0, 0)) << "each day reads its own programme: Tuesday has no window";
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 2);
  EXPECT_EQ(Zeit, Um(2, 0, 0));
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 1);
  EXPECT_EQ(Zeit, Um(3, 0, 0));
  U->Initialisiert = 0;
  Zeit = Um(0, 0, 0);
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 0) << "no window within eight days";
  EXPECT_EQ(Zeit, Um(0, 0, 0));
  EXPECT_EQ(Wsu_StatusZuZeit(nullptr, 1, Nr, Um(2, 12, 0)), 9) << "not initialised: every day empty";
}

// The queries as the editor stores windows: a window over midnight holds on
// its own day before its end and from its start on; 00:00-00:00 is the whole
// day; the next switching point is the nearest window edge (a start wins at
// the same minute), or a midnight where the day's programme changes state.
TEST_F(WeeklyTimerTest, QueriesByTable) {
  const int32_t Nr = Wsu_AllocateSchaltuhr(0);
  WsuSchaltuhr* U = Uhr(Nr);
  std::memset(U->Tag, 0xFF, sizeof U->Tag);
  U->Initialisiert = 1;
  auto Fenster = [&](int32_t Wochentag, int32_t i, int32_t Ein, int32_t Aus) {
    U->Tag[Wochentag].Fenster[i][0] = static_cast<uint8_t>(Ein / 15);
    U->Tag[Wochentag].Fenster[i][1] = static_cast<uint8_t>(Aus / 15);
  };
  Fenster(0, 0, 22 * 60, 6 * 60);   // Monday 22:00-06:00
  Fenster(1, 0, 0, 0);              // Tuesday the whole day
  Fenster(2, 0, 6 * 60, 10 * 60);   // Wednesday 06:00-10:00 and 08:00-12:00,
  Fenster(2, 1, 8 * 60, 12 * 60);   // overlapping, and 12:00-14:00 after it
  Fenster(2, 2, 12 * 60, 14 * 60);
  Fenster(3, 0, 9 * 60, 9 * 60);    // Thursday: a start equal to its end never holds
  struct Ist {
    uint32_t Zeit;
    int32_t Ergebnis;
  };
  const Ist An[] = {
      {Um(0, 23, 0), 2}, {Um(0, 5, 59), 2}, {Um(0, 6, 0), 1},  {Um(0, 21, 59), 1}, {Um(0, 22, 0), 2},
      {Um(1, 0, 0), 2},  {Um(1, 23, 59), 2}, {Um(2, 5, 59), 1}, {Um(2, 9, 0), 2},   {Um(2, 13, 59), 2},
      {Um(2, 14, 0), 1}, {Um(3, 9, 0), 0},   {Um(4, 12, 0), 0},
  };
  for (const Ist& F : An) EXPECT_EQ(Wsu_IstEingeschaltet(U, F.Zeit), F.Ergebnis) << (F.Zeit - Montag) / 60;

  struct Naechster {
    uint32_t Von;
    int32_t Ergebnis;
    uint32_t Bis;
  };
  const Naechster Punkte[] = {
      {Um(0, 0, 0), 1, Um(0, 6, 0)},     // Monday's own end before midnight's window
      {Um(0, 6, 0), 2, Um(0, 22, 0)},    // strictly after the time
      {Um(0, 22, 0), 2, Um(1, 0, 0)},    // Tuesday's whole day starts where Monday's window goes on
      {Um(1, 0, 0), 1, Um(2, 0, 0)},     // the whole day ends at 1440
      {Um(2, 7, 0), 2, Um(2, 8, 0)},     // an edge inside a window already on
      {Um(2, 11, 0), 2, Um(2, 12, 0)},   // an end and a start at one minute: the start
      {Um(2, 12, 30), 1, Um(2, 14, 0)},
      {Um(2, 14, 0), 2, Um(0, 0, 0) + 7 * Tag},  // Monday is on from midnight: a switching point
  };
  for (const Naechster& P : Punkte) {
    uint32_t Zeit = P.Von;
    EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), P.Ergebnis) << (P.Von - Montag) / 60;
    EXPECT_EQ(Zeit, P.Bis) << (P.Von - Montag) / 60;
  }
  // Only a Tuesday over midnight: it ends at Tuesday's midnight, and the
  // next Tuesday starts inside it.
  std::memset(U->Tag, 0xFF, sizeof U->Tag);
  Fenster(1, 0, 23 * 60, 60);
  uint32_t Zeit = Um(1, 23, 0);
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 1);
  EXPECT_EQ(Zeit, Um(2, 0, 0)) << "Wednesday does not continue the window";
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 2);
  EXPECT_EQ(Zeit, Um(1, 0, 0) + 7 * Tag);
  // Only Monday 06:00-10:00: from Monday noon the search reaches the eighth
  // day, 9,720 minutes ahead.
  std::memset(U->Tag, 0xFF, sizeof U->Tag);
  Fenster(0, 0, 6 * 60, 10 * 60);
  Zeit = Um(0, 12, 0);
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 2);
  EXPECT_EQ(Zeit, Um(0, 12, 0) + 9720u * 60u);
  // A whole day on every day: from Monday 00:00 the first edges lie at
  // 1,440 minutes (Monday's end and Tuesday's start: the start wins).
  for (int32_t T = 0; T < 7; ++T) Fenster(T, 0, 0, 0);
  Zeit = Um(0, 0, 0);
  EXPECT_EQ(Wsu_FindeNaechstenSchaltpunkt(U, &Zeit), 2);
  EXPECT_EQ(Zeit, Um(1, 0, 0));
}

}  // namespace
