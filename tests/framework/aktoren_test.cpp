/*
 * Exercises the actor network from outside: types are registered, functions defined and joined by
 * connections, requests posted and a processing pass run. The effect is read from the requests on
 * the connections, from the log of device writes and from the trace that the callbacks leave in
 * Rahmen. During a pass the limits come from the global Grenzen, so a test sets it beforehand.
 * Both globals outlive a test, which is why the fixture's SetUp resets them. A type has to be
 * registered before a function can use it, and connections that are not renewed disappear in a
 * sweep.
 */
#include <string>
#include <vector>

#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "framework/zcc_test.h"

namespace {

using Folge = std::vector<std::string>;

// The limits the application gives a relay or output function.
ZccAktorGrenzen Grenzen{0, 100, 100, 0};
// Trace of the callbacks in call order. SetUp empties it but the loops over cases do not, so the
// low indexes a test looks at belong to its first case.
std::vector<std::string> Rahmen;
// The returned 77 is only a marker. It comes back to Ende as Wort, so "ende 77" proves that the
// word travelled from one callback to the other.
uint32_t Beginn(ZccUmgebung*, ZccAktorFunktionsSchluessel F) {
  Rahmen.push_back("beginn " + std::to_string(F.FunktionsId) + " " + std::to_string(F.Kanal));
  return 77;
}
// G is null for a function regulated without limits, such as the switch, so the pointer is tested
// before the copy.
void SetzeGrenzen(ZccUmgebung*, ZccAktorFunktionsSchluessel, ZccAktorGrenzen* G) {
  Rahmen.push_back(G != nullptr ? "grenzen" : "grenzen ohne");
  if (G != nullptr) *G = Grenzen;
}
void Ende(ZccUmgebung*, ZccAktorFunktionsSchluessel, ZccAktorGrenzen* G, uint32_t Wort) {
  Rahmen.push_back((G != nullptr ? "ende " : "ende ohne ") + std::to_string(Wort));
}
const ZccAktorFunktionsCallbacks Callbacks{Beginn, SetzeGrenzen, Ende};

// A request as the tests compare it.
struct Anfrage {
  int8_t Prioritaet;
  int32_t Wert;
  uint16_t Taktzeit1, Taktzeit2;
  bool operator==(const Anfrage&) const = default;
};

// The braces widen int8_t to int; streamed as it is, the priority would come out as a character.
// {50, 70, 2, 0} prints as "50:70 (2,0)".
std::ostream& operator<<(std::ostream& Out, const Anfrage& A) {
  return Out << int{A.Prioritaet} << ":" << A.Wert << " (" << A.Taktzeit1 << "," << A.Taktzeit2 << ")";
}

class ZccActuatorsTest : public zcctest::ZccTest {
 protected:
  void SetUp() override {
    ZccTest::SetUp();
    Grenzen = ZccAktorGrenzen{0, 100, 100, 0};
    Rahmen.clear();
    ASSERT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 1, Zcc_GetAktorRegelungsFunktionenSchalter()), 0);
    ASSERT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 2, Zcc_GetAktorRegelungsFunktionenRelais()), 0);
    ASSERT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 3, Zcc_GetAktorRegelungsFunktionenAusgang()), 0);
    ASSERT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 4, Zcc_GetAktorRegelungsFunktionenZweikanal()), 0);
  }

  // Reads back what the function wrote to an output channel. The return value is dropped; a
  // channel without a request shows as four zeros. Hinein does the same for inputs, where channel
  // 0 takes the channels together.
  Anfrage Heraus(uint16_t Id, uint8_t Kanal) {
    Anfrage A{};
    Zcc_GetAusgangsWertUndTaktzeitenByAktorFunktion(&Umgebung, Id, Kanal, &A.Prioritaet, &A.Wert, &A.Taktzeit1,
                                                    &A.Taktzeit2);
    return A;
  }
  Anfrage Hinein(uint16_t Id, uint8_t Kanal) {
    Anfrage A{};
    Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(&Umgebung, Id, Kanal, &A.Prioritaet, &A.Wert, &A.Taktzeit1,
                                                    &A.Taktzeit2);
    return A;
  }
  // A function whose output channel 1 feeds a collecting function, so that
  // what it writes can be read back.
  uint16_t MitAbnehmer(uint16_t Id) {
    static const ZccAktorRegelungsFunktionen Sammler{nullptr, nullptr};
    // Types count from 1 and table entries from 0, so type 5 is entry 4. The check keeps a second
    // call from defining the type again, which would be refused as a duplicate.
    if (Umgebung.Aktoren.Typ[4] == nullptr) Zcc_DefiniereAktorTyp(&Umgebung, 5, &Sammler);
    // The low byte of an id is the function number, used here as the collector's index. Relay
    // number 52 with index 3 has the id 0x0334, so its collector is number 200, index 52. Two
    // functions of the same number would ask for the same collector.
    const uint16_t Abnehmer = Zcc_DefiniereAktor(&Umgebung, 5, 200, static_cast<uint8_t>(Id), nullptr);
    Zcc_VerbindeAktoren(&Umgebung, Id, 1, Abnehmer, 1);
    return Abnehmer;
  }
  int Zustand(int Index) { return Laufzeit.Aktoren.Verbindung[Index].Zustand; }
};

TEST_F(ZccActuatorsTest, SelectionTakesTheSmallestNonZeroPriorityThenTheLargerValueThenTableOrder) {
  const uint16_t Ziel = Zcc_DefiniereAktor(&Umgebung, 1, 9, 1, nullptr);
  using Post = Anfrage;  // on sources 1.. into channel 1, or channel 2 with Kanal2
  struct Fall {
    const char* Was;
    std::vector<Post> Eingang1;
    Post Kanal2;
    Anfrage Gewinner;
    int32_t Ergebnis;
  } Faelle[] = {
      {"the larger value of equal priorities", {{50, 30, 1, 0}, {50, 70, 2, 0}}, {}, {50, 70, 2, 0}, 1},
      {"a smaller priority wins", {{50, 30, 1, 0}, {50, 70, 2, 0}, {20, 10, 3, 0}}, {}, {20, 10, 3, 0}, 1},
      {"priority 0 is no request", {{0, 90, 1, 0}, {60, 10, 2, 0}}, {}, {60, 10, 2, 0}, 1},
      {"equal requests: the first in the table", {{40, 50, 1, 0}, {40, 50, 9, 9}}, {}, {40, 50, 1, 0}, 1},
      {"nothing posted", {}, {}, {0, 0, 0, 0}, 0},
      {"all channels count", {{50, 30, 1, 0}}, {15, 0, 4, 0}, {15, 0, 4, 0}, 1},
  };
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(F.Was);
    // Connections and their requests live in the run-time area, so zeroing it clears the previous
    // case, while the definition of Ziel stays in Umgebung.
    Laufzeit = ZccLaufzeitDaten{};
    // Source 0, channel 0 is the default input. Defining Ziel had made it, and the reset has just
    // removed it.
    Zcc_VerbindeAktoren(&Umgebung, 0, 0, Ziel, 1);
    uint16_t Quelle = 0x0100;
    for (const Post& P : F.Eingang1) {
      ++Quelle;
      Zcc_VerbindeAktoren(&Umgebung, Quelle, 1, Ziel, 1);
      Zcc_SetEingangsWertUndTaktzeitenByVerbindung(&Umgebung, {Quelle, 1, Ziel, 1}, P.Prioritaet, P.Wert,
                                                   P.Taktzeit1, P.Taktzeit2);
    }
    Zcc_VerbindeAktoren(&Umgebung, 0x0200, 1, Ziel, 2);
    Zcc_SetEingangsWertUndTaktzeitenByVerbindung(&Umgebung, {0x0200, 1, Ziel, 2}, F.Kanal2.Prioritaet,
                                                 F.Kanal2.Wert, F.Kanal2.Taktzeit1, F.Kanal2.Taktzeit2);
    Anfrage A{};
    // Channel 0 asks over the channels together; the result is 1 if a request was found, else 0.
    // With 50:30, 50:70 and 20:10 posted, 20 is the smallest priority, so value 10 wins although
    // 70 is larger.
    EXPECT_EQ(Zcc_GetEingangsWertUndTaktzeitenByAktorFunktion(&Umgebung, Ziel, 0, &A.Prioritaet, &A.Wert,
                                                              &A.Taktzeit1, &A.Taktzeit2),
              F.Ergebnis);
    EXPECT_EQ(A, F.Gewinner);
  }
  // The loop leaves its last case behind: 50:30 on channel 1 and 15:0 on channel 2. The stronger
  // request next door must not show here.
  EXPECT_EQ(Hinein(Ziel, 1), (Anfrage{50, 30, 1, 0})) << "channel 1 alone";
  EXPECT_EQ(Zcc_IteriereEingangsVerbindungen(&Umgebung, Ziel, 0, nullptr, nullptr), 3);
  EXPECT_EQ(Zcc_IteriereEingangsVerbindungen(&Umgebung, Ziel, 2, nullptr, nullptr), 1);
  ErwarteKeinenFehler();
}

// A value of 0 stays 0 instead of being raised to the lower limit 30, while 10 becomes 30 and 95
// becomes 80. Inversion swaps on and off and is not 100 minus the value: 0 turns to full and is
// then limited to 80, 40 turns to 0. Priorities 10 and 15 force 0, even when inverted; 20 no
// longer does.
TEST_F(ZccActuatorsTest, RelayRegulationAppliesLimitsInversionAndTheForcingClass) {
  Zcc_DefiniereRelais(&Umgebung, 3, ZCC_GERAET_REGLER);
  const uint16_t Relais = Zcc_DefiniereAktor(&Umgebung, 2, 52, 3, &Callbacks);
  const uint16_t Abnehmer = MitAbnehmer(Relais);
  struct Fall {
    int8_t Prioritaet;
    int32_t Wert;
    uint8_t Invertieren;
    const char* Gesetzt;
    int32_t Weiter;  // channel 1: the relay's value read back
  } Faelle[] = {
      {50, 95, 0, "R3 80/1 0/0", 80},  {50, 10, 0, "R3 30/1 0/0", 30}, {50, 0, 0, "R3 0/1 0/0", 0},
      {15, 95, 0, "R3 0/1 0/0", 0},   {10, 50, 1, "R3 0/1 0/0", 0},   {50, 0, 1, "R3 80/1 0/0", 80},
      {50, 40, 1, "R3 0/1 0/0", 0},   {20, 95, 0, "R3 80/1 0/0", 80},
  };
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(std::to_string(F.Prioritaet) + ":" + std::to_string(F.Wert) + " inv " + std::to_string(F.Invertieren));
    // The pass fetches the limits through SetzeGrenzen, so they must be in place before it: relay
    // 3, range 30 to 80, and this case's inversion.
    Grenzen = ZccAktorGrenzen{3, 30, 80, F.Invertieren};
    NimmLog();
    Zcc_SetEingangsWertByAktorFunktion(&Umgebung, Relais, 1, F.Prioritaet, F.Wert);
    EXPECT_GE(Zcc_VerarbeiteAktoren(&Umgebung), 1);
    EXPECT_EQ(NimmLog(), Folge{F.Gesetzt});
    EXPECT_EQ(Heraus(Relais, 1), (Anfrage{F.Prioritaet, F.Weiter, 1, 0}));
    EXPECT_EQ(Hinein(Abnehmer, 1).Wert, F.Weiter);
  }
  // The limits are fetched before the function begins. The id is 3 * 256 + 52 = 820, so the second
  // line reads "beginn 820 -1".
  EXPECT_EQ(Rahmen[0], "grenzen");
  EXPECT_EQ(Rahmen[1], "beginn " + std::to_string(Relais) + " -1");
  EXPECT_EQ(Rahmen[2], "ende 77");
  ErwarteKeinenFehler();
}

TEST_F(ZccActuatorsTest, SignalOutputPassesTheClampedValueAndKeepsCycleTimes) {
  Zcc_DefiniereAusgang(&Umgebung, 2, ZCC_GERAET_REGLER, 0);
  Grenzen = ZccAktorGrenzen{2, 30, 80, 0};
  const uint16_t Ausgang = Zcc_DefiniereAktor(&Umgebung, 3, 53, 2, &Callbacks);
  MitAbnehmer(Ausgang);
  // 95 exceeds the upper limit and becomes 80, while 120 and 60 pass unchanged. The log pairs
  // value and time: 80 with 120, then 0 with 60.
  Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(&Umgebung, Ausgang, 1, 40, 95, 120, 60);
  Zcc_VerarbeiteAktoren(&Umgebung);
  EXPECT_EQ(NimmLog(), Folge{"A2 80/120 0/60"});
  EXPECT_EQ(Heraus(Ausgang, 1), (Anfrage{40, 80, 120, 60}));
}

// The switch turns 15:60 (7,3) into 15:0 (1,0), so forcing off replaces the cycle times too; 19:0
// shows this where the value was 0 already. Priorities 20 and -15 lie outside the class. The
// two-channel type does not force: channel 1 repeats the request, channel 2 gives 100 for 60 and 0
// for 0, with times 1 and 0.
TEST_F(ZccActuatorsTest, SwitchForcesOffInPriorityClassOneAndTwoChannelPassesEverything) {
  const uint16_t Schalter = Zcc_DefiniereAktor(&Umgebung, 1, 10, 1, &Callbacks);
  const uint16_t Zweikanal = Zcc_DefiniereAktor(&Umgebung, 4, 11, 1, &Callbacks);
  MitAbnehmer(Schalter);
  // The inner call runs first: it creates the collector and joins channel 1. Its result is then
  // the target for channel 2, so both outputs end at one collector.
  Zcc_VerbindeAktoren(&Umgebung, Zweikanal, 2, MitAbnehmer(Zweikanal), 2);

  struct Fall {
    int8_t Prioritaet;
    int32_t Wert;
    Anfrage Schalter, Kanal1, Kanal2;
  } Faelle[] = {
      {15, 60, {15, 0, 1, 0}, {15, 60, 7, 3}, {15, 100, 1, 0}},
      {19, 0, {19, 0, 1, 0}, {19, 0, 7, 3}, {19, 0, 1, 0}},
      {20, 60, {20, 60, 7, 3}, {20, 60, 7, 3}, {20, 100, 1, 0}},
      {-15, 60, {-15, 60, 7, 3}, {-15, 60, 7, 3}, {-15, 100, 1, 0}},
  };
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(int{F.Prioritaet});
    Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(&Umgebung, Schalter, 1, F.Prioritaet, F.Wert, 7, 3);
    Zcc_SetEingangsWertUndTaktzeitenByAktorFunktion(&Umgebung, Zweikanal, 1, F.Prioritaet, F.Wert, 7, 3);
    Zcc_VerarbeiteAktoren(&Umgebung);
    EXPECT_EQ(Heraus(Schalter, 1), F.Schalter);
    EXPECT_EQ(Heraus(Zweikanal, 1), F.Kanal1);
    EXPECT_EQ(Heraus(Zweikanal, 2), F.Kanal2);
  }
  // The switch reports to its callbacks without a limits record and never begins.
  EXPECT_EQ(Rahmen[0], "grenzen ohne");
  EXPECT_EQ(Rahmen[1], "ende ohne 0");
}

// Relay 41 is shared: each function using it is a switch feeding the relay's
// own function.
class SharedRelay : public ZccActuatorsTest {
 protected:
  void SetUp() override {
    ZccActuatorsTest::SetUp();
    Zcc_DefiniereRelais(&Umgebung, 41, ZCC_GERAET_VIRTUELL);
    Zcc_SetRelaisMehrfachBelegbar(&Umgebung, 41, 1);
    Grenzen = ZccAktorGrenzen{41, 0, 100, 0};
    Konfiguriere(true);
    Zcc_InvalidiereAktoren(&Umgebung);
    // Four functions and a second regulation of the relay make 5. This pass uses up their being
    // new, so the counts in the tests come from changed requests and connections alone.
    EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), 5) << "first pass: all new, the relay twice";
    NimmLog();
  }
  // What the configuration does on every run: define, connect, sweep.
  void Konfiguriere(bool MitZweitem) {
    // Drops the earlier definitions; otherwise the types made by the base SetUp would cause the
    // next two lines to be refused as duplicates.
    Zcc_InitialisiereUmgebung(&Umgebung, 1);
    Zcc_DefiniereAktorTyp(&Umgebung, 1, Zcc_GetAktorRegelungsFunktionenSchalter());
    Zcc_DefiniereAktorTyp(&Umgebung, 2, Zcc_GetAktorRegelungsFunktionenRelais());
    Zcc_DefiniereRelais(&Umgebung, 41, ZCC_GERAET_VIRTUELL);
    Zcc_SetRelaisMehrfachBelegbar(&Umgebung, 41, 1);
    Relais = Zcc_DefiniereAktor(&Umgebung, 2, 52, 41, &Callbacks);
    // The pumps share number 20 and differ by index: 0x0114 and 0x0214. Ids follow from number and
    // index alone, so a repeated run yields the same ids and renews the same connections.
    Pumpe1 = Zcc_DefiniereAktor(&Umgebung, 1, 20, 1, nullptr);
    Pumpe2 = Zcc_DefiniereAktor(&Umgebung, 1, 20, 2, nullptr);
    Ventil = Zcc_DefiniereAktor(&Umgebung, 1, 21, 1, nullptr);
    Zcc_VerbindeAktoren(&Umgebung, Pumpe1, 1, Relais, 1);
    if (MitZweitem) Zcc_VerbindeAktoren(&Umgebung, Pumpe2, 1, Relais, 1);
    Zcc_VerbindeAktoren(&Umgebung, Ventil, 1, Relais, 1);
  }
  uint16_t Relais = 0, Pumpe1 = 0, Pumpe2 = 0, Ventil = 0;
};

TEST_F(SharedRelay, OnePassCarriesTheStrongestRequestToTheRelay) {
  Zcc_SetStandardEingangsWertByAktorFunktion(&Umgebung, Pumpe1, 1, 40);
  Zcc_SetStandardEingangsWertByAktorFunktion(&Umgebung, Pumpe2, 1, 100);
  Zcc_SetStandardEingangsWertByAktorFunktion(&Umgebung, Ventil, 1, 0);
  // Sources are regulated before their target, so the relay sees the three new requests together
  // and is written once. At equal priority the 100 beats 40 and 0.
  EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), 4) << "three switches, then the relay once";
  EXPECT_EQ(NimmLog(), Folge{"R41 100/1 0/0"});
  EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), 0) << "nothing changed";

  // The valve's switch turns 12:100 into 12:0, and 12 is smaller than the pumps' 75, so its 0
  // beats their 100. Only the valve and the relay are regulated again.
  Zcc_SetEingangsWertByAktorFunktion(&Umgebung, Ventil, 1, 12, 100);  // class 1: forced off
  EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), 2);
  EXPECT_EQ(NimmLog(), Folge{"R41 0/1 0/0"});
  EXPECT_EQ(Hinein(Relais, 0), (Anfrage{12, 0, 1, 0}));
  EXPECT_EQ(Zcc_GetRelaisStatus(&Umgebung, 41), 9);
}

TEST_F(SharedRelay, SweepAgesConnectionsAndRequestsAndTheTargetIsRegulatedAgain) {
  Zcc_SetStandardEingangsWertByAktorFunktion(&Umgebung, Pumpe1, 1, 40);
  Zcc_SetStandardEingangsWertByAktorFunktion(&Umgebung, Pumpe2, 1, 100);
  Zcc_VerarbeiteAktoren(&Umgebung);
  EXPECT_EQ(NimmLog(), Folge{"R41 100/1 0/0"});

  // The next run makes the first pump's and the valve's connections again, not the second pump's.
  Zcc_VerbindeAktoren(&Umgebung, Pumpe1, 1, Relais, 1);
  Zcc_VerbindeAktoren(&Umgebung, Ventil, 1, Relais, 1);
  Zcc_InvalidiereAktoren(&Umgebung);
  EXPECT_EQ(Zcc_IteriereEingangsVerbindungen(&Umgebung, Relais, 0, nullptr, nullptr), 3) << "default, pump 1, valve";
  // The second pump's 100 went with its connection. The first pump's 40 is left, at the priority
  // 75 that the standard call posts.
  EXPECT_EQ(Hinein(Relais, 0), (Anfrage{75, 40, 1, 0})) << "the posted request survives one sweep";
  EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), 1) << "the relay lost an input";
  EXPECT_EQ(NimmLog(), Folge{"R41 40/1 0/0"});

  // Requests not posted again lapse at the next sweep; a revived connection stays.
  Konfiguriere(false);
  // Renews what enters the relay on channel 1. Connections and requests age separately: the
  // connections stay, while the requests have already outlived one sweep and go now.
  Zcc_BelebeAktorVerbindung(&Umgebung, Relais, 1);
  Zcc_InvalidiereAktoren(&Umgebung);
  EXPECT_EQ(Hinein(Relais, 0), (Anfrage{}));
  // Nothing was renewed since the last sweep, so the connections go as well. The default input
  // needs no renewal and remains.
  Zcc_InvalidiereAktoren(&Umgebung);  // not renewed, not revived
  EXPECT_EQ(Zcc_IteriereEingangsVerbindungen(&Umgebung, Relais, 0, nullptr, nullptr), 1) << "only the default input";
  EXPECT_EQ(Zcc_IteriereAusgangsVerbindungen(&Umgebung, Pumpe1, 1, nullptr, nullptr), 0);

  // Connecting the same key twice keeps one connection.
  Zcc_VerbindeAktoren(&Umgebung, Ventil, 1, Relais, 1);
  Zcc_VerbindeAktoren(&Umgebung, Ventil, 1, Relais, 1);
  EXPECT_EQ(Zcc_IteriereAusgangsVerbindungen(&Umgebung, Ventil, 0, nullptr, nullptr), 1);
  ErwarteKeinenFehler();
}

// 3 to the power 20 is 3486784401, more than INT32_MAX, and 25 stages have 24 links. The depth has
// to stop at the maximum, since a wrap to negative numbers would break the order.
TEST_F(ZccActuatorsTest, DepthOrderCarriesAChangeThroughALongNetworkAndSaturates) {
  // Each stage feeds the next on three channels, so the depth triples per
  // stage and passes any 32-bit value long before the end.
  constexpr int Stufen = 25;
  uint16_t Stufe[Stufen];
  for (int I = 0; I < Stufen; ++I) Stufe[I] = Zcc_DefiniereAktor(&Umgebung, 4, 30, static_cast<uint8_t>(I), nullptr);
  // 24 links of 3 connections and 25 default inputs take 97 of the table's 100 entries, so one
  // more stage would not fit.
  for (int I = 0; I + 1 < Stufen; ++I) {
    Zcc_VerbindeAktoren(&Umgebung, Stufe[I], 1, Stufe[I + 1], 1);
    Zcc_VerbindeAktoren(&Umgebung, Stufe[I], 1, Stufe[I + 1], 2);
    Zcc_VerbindeAktoren(&Umgebung, Stufe[I], 2, Stufe[I + 1], 3);
  }
  ASSERT_EQ(Zcc_SortiereAktorVerbindungen(&Umgebung), 0);
  int32_t Vorher = -1;
  int Saettigungen = 0;
  // Reihenfolge lists entries of the connection table by depth. Free entries have depth -1, hence
  // the start value of Vorher.
  for (uint8_t Index : Laufzeit.Aktoren.Reihenfolge) {
    const int32_t Tiefe = Umgebung.Aktoren.Tiefe[Index];
    EXPECT_GE(Tiefe, Vorher) << "ascending";
    Vorher = Tiefe;
    Saettigungen += Tiefe == INT32_MAX;
  }
  EXPECT_GT(Saettigungen, 0);
  Zcc_VerarbeiteAktoren(&Umgebung);

  Zcc_SetEingangsWertByAktorFunktion(&Umgebung, Stufe[0], 1, 30, 55);
  // A stage that ran before one of its sources would have to run again, and the count would exceed
  // 25.
  EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), Stufen) << "one regulation per stage";
  EXPECT_EQ(Hinein(Stufe[1], 1), (Anfrage{30, 55, 1, 0}));
  EXPECT_EQ(Heraus(Stufe[Stufen - 2], 2), (Anfrage{30, 100, 1, 0}));
  EXPECT_EQ(Hinein(Stufe[Stufen - 1], 0), (Anfrage{30, 100, 1, 0})) << "the change reached the end";
  ErwarteKeinenFehler();
}

TEST_F(ZccActuatorsTest, ALoopInTheNetworkIsSortedAndProcessed) {
  const uint16_t A = Zcc_DefiniereAktor(&Umgebung, 1, 40, 1, nullptr);
  const uint16_t B = Zcc_DefiniereAktor(&Umgebung, 1, 40, 2, nullptr);
  Zcc_VerbindeAktoren(&Umgebung, A, 1, B, 2);
  Zcc_VerbindeAktoren(&Umgebung, B, 1, A, 2);
  ASSERT_EQ(Zcc_SortiereAktorVerbindungen(&Umgebung), 0);
  for (int I = 0; I < 4; ++I) EXPECT_GE(Umgebung.Aktoren.Tiefe[I], 1) << I;
  EXPECT_EQ(Umgebung.Aktoren.Tiefe[4], -1) << "a free entry";
  Zcc_SetEingangsWertByAktorFunktion(&Umgebung, A, 1, 50, 20);
  // A switch passes 50:20 on unchanged, so when the request comes back to A it brings nothing new
  // and the loop settles. Only a lower bound is checked.
  EXPECT_GE(Zcc_VerarbeiteAktoren(&Umgebung), 2);
  EXPECT_EQ(Hinein(B, 2), (Anfrage{50, 20, 1, 0}));
}

int32_t Ereignis(ZccUmgebung*, ZccAktorFunktionsSchluessel F, uint8_t E) {
  Rahmen.push_back("ereignis " + std::to_string(F.FunktionsId) + " " + std::to_string(E));
  return Zcc_GetAktorFunktionsIndex(F.FunktionsId) % 2;
}
const ZccAktorRegelungsFunktionen MitEreignis{nullptr, Ereignis};

TEST_F(ZccActuatorsTest, EventsReachTheTypesThatHandleThem) {
  ASSERT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 5, &MitEreignis), 0);
  Zcc_DefiniereAktor(&Umgebung, 5, 1, 1, nullptr);
  Zcc_DefiniereAktor(&Umgebung, 1, 1, 2, nullptr);
  Zcc_DefiniereAktor(&Umgebung, 5, 1, 3, nullptr);
  Zcc_DefiniereAktor(&Umgebung, 5, 1, 4, nullptr);
  // The functions of type 5 have indexes 1, 3 and 4 and answer 1, 1 and 0. The result 2 thus
  // reflects the answers and not the three calls.
  EXPECT_EQ(Zcc_SendeAktorEreignis(&Umgebung, 2), 2);
  EXPECT_EQ(Rahmen, (Folge{"ereignis 257 2", "ereignis 769 2", "ereignis 1025 2"}));
}

TEST_F(ZccActuatorsTest, DefinitionErrorsAndAMissingRunTimeAreaAreReported) {
  EXPECT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 6, Zcc_GetAktorRegelungsFunktionenSchalter()), -16375);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORTYP, 6);
  EXPECT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 1, Zcc_GetAktorRegelungsFunktionenSchalter()), -16375);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORTYP, 1);
  EXPECT_EQ(Zcc_DefiniereAktorTyp(&Umgebung, 5, nullptr), -16374);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORREGELUNGSFUNKTIONEN, 0);
  // The refused call above left type 5 undefined, so no function can use it.
  EXPECT_EQ(Zcc_DefiniereAktor(&Umgebung, 5, 1, 1, nullptr), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORTYP, 5);
  EXPECT_EQ(Zcc_DefiniereAktor(&Umgebung, 1, 0, 1, nullptr), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSID, 0);
  const uint16_t Id = Zcc_DefiniereAktor(&Umgebung, 1, 7, 2, nullptr);
  EXPECT_EQ(Id, 0x0207);
  EXPECT_EQ(Zcc_GetAktorFunktionsNr(Id), 7);
  EXPECT_EQ(Zcc_GetAktorFunktionsIndex(Id), 2);
  EXPECT_EQ(Zcc_DefiniereAktor(&Umgebung, 2, 7, 2, nullptr), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORFUNKTION, 0x0207);
  EXPECT_EQ(Zcc_SetBenutzerDatenByAktorFunktion(&Umgebung, 0x0909, 5), -16370);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORFUNKTION, 0x0909);
  EXPECT_EQ(Zcc_SetBenutzerDatenByAktorFunktion(&Umgebung, Id, 5), 0);
  EXPECT_EQ(Zcc_GetBenutzerDatenByAktorFunktion(&Umgebung, Id), 5u);
  // Starts at 1 because Id already holds an entry; 59 more fill the 60.
  for (int I = 1; I < ZCC_MAX_AKTORFUNKTIONEN; ++I) ASSERT_NE(Zcc_DefiniereAktor(&Umgebung, 1, 8, I, nullptr), 0);
  EXPECT_EQ(Zcc_DefiniereAktor(&Umgebung, 1, 9, 1, nullptr), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERAKTORFUNKTIONSINDEX, 60);

  // 60 default inputs and 40 more fill the connection table; the next is lost, and said so.
  for (int I = 0; I < 40; ++I) ASSERT_EQ(Zcc_VerbindeAktoren(&Umgebung, Id, 1, 0x0108, static_cast<uint8_t>(I)), 0);
  EXPECT_EQ(Zcc_VerbindeAktoren(&Umgebung, Id, 2, 0x0108, 1), ZVM_ERROR_OVERFLOW);
  ErwarteFehler(ZVM_ERROR_OVERFLOW, 0x0108);

  // From here on the run-time area is missing. Calls that return an id or a count give 0, the
  // others -16383, so only the report tells a failed pass from one with nothing to do.
  Zcc_SetLaufzeitDaten(&Umgebung, nullptr);
  EXPECT_EQ(Zcc_HatLaufzeitDaten(&Umgebung), 0);
  // The function table is still full, yet the status is reported: the area is checked before the
  // search for a free entry.
  EXPECT_EQ(Zcc_DefiniereAktor(&Umgebung, 1, 9, 9, nullptr), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
  EXPECT_EQ(Zcc_VerbindeAktoren(&Umgebung, Id, 1, Id, 2), -16383);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
  EXPECT_EQ(Zcc_InvalidiereAktoren(&Umgebung), -16383);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
  EXPECT_EQ(Zcc_SetEingangsWertByAktorFunktion(&Umgebung, Id, 1, 50, 50), -16383);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
  EXPECT_EQ(Zcc_VerarbeiteAktoren(&Umgebung), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
  EXPECT_EQ(Zcc_SendeAktorEreignis(&Umgebung, 2), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGERUMGEBUNGSTATUS, 0);
}

}  // namespace
