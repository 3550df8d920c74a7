/*
 * Exercises the block tables, in which a group holds classes and objects, and an object belongs to
 * a class under an instance number. Definitions go from group to class to object; an update then
 * computes keys and offers, and a pass processes the objects. Callbacks append short lines such as
 * "o1.5" to one shared log, which a test takes after a call and compares with the expected order.
 * The fixture empties the log and resets Erlaubt, as both outlive a test. Refused calls are
 * checked for their code, the reported value and unchanged tables.
 */
#include <functional>
#include <string>
#include <vector>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_test.h"

namespace {

using zcctest::Meldungen;

// The local static is built on first use and shared by the callbacks. Returning a reference lets
// them append to it and lets Nimm swap it out.
std::vector<std::string>& Log() {
  static std::vector<std::string> Eintraege;
  return Eintraege;
}

std::string Klasse(const ZccBlockReferenz* R) {
  return "g" + std::to_string(R->Gruppe) + "k" + std::to_string(R->Klasse);
}
std::string Objekt(const ZccBlockReferenz* R) {
  return std::to_string(R->Gruppe) + "." + std::to_string(R->Objekt);
}

Zvm_Error Verarbeite(ZccUmgebung*, const ZccBlockReferenz* R) {
  Log().push_back("o" + Objekt(R));
  return 0;
}
// Vor and Nach bracket the objects of a class in a block pass. They run once per class, even if
// its objects are passive and nothing comes between them.
void Vor(ZccUmgebung*, const ZccBlockReferenz* R) { Log().push_back("vor " + Klasse(R)); }
void Nach(ZccUmgebung*, const ZccBlockReferenz* R) { Log().push_back("nach " + Klasse(R)); }
int8_t PrioritaetMinus5() { return -5; }
uint32_t TypA() { return 0xA0A0; }
uint32_t TypB() { return 0xB0B0; }
uint32_t TypUeberschrieben() { return 0xCCCC; }

// The second slot gives the class priority. It is null here, which counts as 0, so classes of this
// description come after those of BeschreibungB with -5: smaller numbers go first.
const ZccBlockKlassenBeschreibung BeschreibungA{TypA, nullptr, nullptr, Verarbeite, Vor, Nach};
const ZccBlockKlassenBeschreibung BeschreibungB{TypB, PrioritaetMinus5, nullptr, Verarbeite, Vor, Nach};

bool Erlaubt = true;
// Asked during an update whether a class may offer another object; R carries the instance and key
// the object would get. With Erlaubt false the answer is 0, and the class ends up with no offer.
int32_t DarfErzeugen(ZccUmgebung*, const ZccBlockReferenz* R) {
  Log().push_back("darf " + Klasse(R) + " i" + std::to_string(R->Instanz) + " s" + std::to_string(R->Schluessel));
  return Erlaubt ? 1 : 0;
}
void Erzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  Log().push_back("neu " + Objekt(R) + " i" + std::to_string(R->Instanz) + " s" + std::to_string(R->Schluessel));
}
void Loesche(ZccUmgebung*, const ZccBlockReferenz* R) { Log().push_back("weg " + Objekt(R)); }
// Also records AktuellesObjekt, which the framework sets to the object's number for the length of
// this call. The expected text is therefore "io 1.5 @5".
void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  Log().push_back("io " + Objekt(R) + " @" + std::to_string(U->Bloecke.AktuellesObjekt));
}
int Daten = 0;
void* ObjektDaten(ZccUmgebung*, const ZccBlockReferenz*) { return &Daten; }
// The results 5 and 6 serve only to show which of the two functions was reached.
int32_t Parameter(ZccUmgebung*, const ZccBlockReferenz*, void*) { return 5; }
int32_t ParameterUeberschrieben(ZccUmgebung*, const ZccBlockReferenz*, void*) { return 6; }

const BenutzerFunktionen Funktionen{DarfErzeugen, Erzeuge, Loesche, DefiniereIO, ObjektDaten, Parameter, nullptr};
const BenutzerFunktionen OhneIO{DarfErzeugen, Erzeuge, Loesche, nullptr, nullptr, nullptr, nullptr};

class BlocksTest : public zcctest::ZccTest {
 protected:
  void SetUp() override {
    ZccTest::SetUp();
    Log().clear();
    Erlaubt = true;
  }

  // Group 1: classes 1 and 2 of priority 0, class 3 of priority -5 (class 2
  // runs every minute); group 2: one class. Objects with user priorities and
  // instances in no particular order.
  void Beispielkonfiguration() {
    // Groups come first, because they reserve the room for their classes and objects. Group 1 gets
    // 8 objects and uses 7, group 2 gets 2 and uses 1, so both keep a free object and can make
    // offers.
    ASSERT_EQ(Zcc_DefiniereBlockGruppe(&Umgebung, 1, 3, 8), 0);
    ASSERT_EQ(Zcc_DefiniereBlockGruppe(&Umgebung, 2, 1, 2), 0);
    ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Umgebung, 1, 1, 3, &BeschreibungA), 0);
    ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Umgebung, 1, 2, 3, &BeschreibungA), 0);
    ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Umgebung, 1, 3, 3, &BeschreibungB), 0);
    ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Umgebung, 2, 1, 2, &BeschreibungA), 0);
    // The other classes keep their default interval. It is 1000, as the pass restricted to 1000
    // visits them and leaves this class out.
    ASSERT_EQ(Zcc_SetBlockKlassenIntervall(&Umgebung, 1, 2, 60000), 0);
    for (int K = 1; K <= 3; ++K) Zcc_SetBlockKlassenBenutzerFunktionen(&Umgebung, 1, K, &Funktionen);
    Zcc_SetBlockKlassenBenutzerFunktionen(&Umgebung, 2, 1, &Funktionen);
    struct {
      int Gruppe, Nr, Klasse, Instanz, Prioritaet;
    } Objekte[] = {{1, 1, 1, 2, 0}, {1, 2, 1, 1, 0}, {1, 3, 2, 1, 5}, {1, 4, 2, 2, -3},
                   {1, 5, 3, 1, 0}, {1, 6, 1, 3, -1}, {1, 7, 1, 2, 0}, {2, 1, 1, 1, 0}};
    for (const auto& O : Objekte) {
      // The class comes before the object number in this call, and the number is also the result.
      // A refused definition would return 0.
      ASSERT_EQ(Zcc_DefiniereBlockObjekt(&Umgebung, O.Gruppe, O.Klasse, O.Nr, O.Instanz), O.Nr);
      ASSERT_EQ(Zcc_SetBlockObjektBenutzerPrioritaet(&Umgebung, O.Gruppe, O.Nr, O.Prioritaet), 0);
    }
    ErwarteKeinenFehler();
  }

  std::vector<std::string> Nimm() {
    std::vector<std::string> Ergebnis;
    // The swap leaves the shared log empty, so the next check sees only what was logged after this
    // one.
    Ergebnis.swap(Log());
    return Ergebnis;
  }
};

using Folge = std::vector<std::string>;

TEST_F(BlocksTest, BlockPassVisitsClassesByPriorityAndObjectsByUserPriorityInstanceAndIndex) {
  Beispielkonfiguration();
  const Folge Klasse3{"vor g1k3", "o1.5", "nach g1k3"};
  // Object 6 leads with priority -1. The other three have priority 0, so the instance decides:
  // object 2 has instance 1, objects 1 and 7 both have 2 and follow in index order.
  const Folge Klasse1{"vor g1k1", "o1.6", "o1.2", "o1.1", "o1.7", "nach g1k1"};
  const Folge Klasse2{"vor g1k2", "o1.4", "o1.3", "nach g1k2"};
  const Folge Gruppe2{"vor g2k1", "o2.1", "nach g2k1"};
  auto Verbinde = [](std::initializer_list<Folge> Teile) {
    Folge Alle;
    for (const Folge& Teil : Teile) Alle.insert(Alle.end(), Teil.begin(), Teil.end());
    return Alle;
  };
  struct Fall {
    int Gruppe, Klasse;
    // In these three numbers 0 means no restriction. With 60000 only class 2 of group 1 runs,
    // hooks included; the other classes are passed over without a hook.
    uint16_t Intervall;
    Folge Erwartet;
  } Faelle[] = {
      {0, 0, 0, Verbinde({Klasse3, Klasse1, Klasse2, Gruppe2})},
      {1, 0, 0, Verbinde({Klasse3, Klasse1, Klasse2})},
      {1, 2, 0, Klasse2},
      {2, 0, 0, Gruppe2},
      {0, 0, 1000, Verbinde({Klasse3, Klasse1, Gruppe2})},
      {0, 0, 60000, Klasse2},
  };
  for (const Fall& F : Faelle) {
    EXPECT_EQ(Zcc_VerarbeiteBloecke(&Umgebung, F.Gruppe, F.Klasse, F.Intervall), 0);
    EXPECT_EQ(Nimm(), F.Erwartet) << "group " << F.Gruppe << " class " << F.Klasse << " interval " << F.Intervall;
  }
  ErwarteKeinenFehler();
}

TEST_F(BlocksTest, OtherWalksUseUserPriorities) {
  Beispielkonfiguration();
  Zcc_SetBlockKlassenBenutzerPrioritaet(&Umgebung, 1, 1, 10);
  Zcc_SetBlockKlassenBenutzerPrioritaet(&Umgebung, 1, 2, -20);
  // In a walk over classes Objekt is 0 and gets no suffix, so the same function serves both kinds
  // of walk.
  auto Notiere = [](const ZccBlockReferenz* R, void*) { Log().push_back(Klasse(R) + (R->Objekt ? "." + std::to_string(R->Objekt) : "")); };

  Zcc_IteriereKlassenSortiertNachPrioritaet(&Umgebung, 0, 0, 0, Notiere, nullptr);
  EXPECT_EQ(Nimm(), (Folge{"g1k3", "g1k1", "g1k2", "g2k1"}));
  // The flag 1 switches from the class's own priority to the user priority: class 2 leads with
  // -20, class 1 ends with 10, and the two left at 0 keep their table order. The walk before, with
  // flag 0, was not affected by the user priorities.
  Zcc_IteriereKlassenSortiertNachPrioritaet(&Umgebung, 0, 0, 1, Notiere, nullptr);
  EXPECT_EQ(Nimm(), (Folge{"g1k2", "g1k3", "g2k1", "g1k1"}));
  Zcc_IteriereObjekteSortiertNachPrioritaet(&Umgebung, 1, 0, 1, Notiere, nullptr);
  EXPECT_EQ(Nimm(), (Folge{"g1k2.4", "g1k2.3", "g1k3.5", "g1k1.6", "g1k1.2", "g1k1.1", "g1k1.7"}));
  Zcc_IteriereObjekteSortiertNachPrioritaet(&Umgebung, 1, 9, 1, Notiere, nullptr);  // bad class: no call
  EXPECT_TRUE(Nimm().empty());

  // Objects alone by user priority, then index; no class hooks.
  Zcc_SetBlockObjektFlags(&Umgebung, 1, 7, ZCC_BLOCKOBJEKT_PASSIV);
  EXPECT_EQ(Zcc_VerarbeiteBloeckeSortiertNachBenutzerPrioritaet(&Umgebung, 0, 0), 0);
  // The priorities run -3, -1, 0, 0, 0, 0, 5. Object 1 comes before object 2 although its instance
  // is higher, since instances do not count here. Class priorities do not either: class 1 has 10
  // and still precedes class 3.
  EXPECT_EQ(Nimm(), (Folge{"o1.4", "o1.6", "o1.1", "o1.2", "o1.5", "o2.1", "o1.3"}));
  EXPECT_EQ(Zcc_VerarbeiteBloeckeSortiertNachBenutzerPrioritaet(&Umgebung, 1, 1000), 0);
  EXPECT_EQ(Nimm(), (Folge{"o1.6", "o1.1", "o1.2", "o1.5"}));
  ErwarteKeinenFehler();
}

TEST_F(BlocksTest, PassiveObjectIsSkippedByProcessingButCountedAndGivenItsIO) {
  Beispielkonfiguration();
  // The extra bit 0x40 shows that the flags are stored whole, and that processing tests for the
  // passive bit instead of comparing the full value.
  ASSERT_EQ(Zcc_SetBlockObjektFlags(&Umgebung, 1, 5, ZCC_BLOCKOBJEKT_PASSIV | 0x40), 0);
  EXPECT_EQ(Zcc_GetBlockObjektFlags(&Umgebung, 1, 5), ZCC_BLOCKOBJEKT_PASSIV | 0x40);
  Zcc_VerarbeiteBloecke(&Umgebung, 1, 3, 0);
  EXPECT_EQ(Nimm(), (Folge{"vor g1k3", "nach g1k3"}));

  Zcc_SetBlockKlassenBenutzerFunktionen(&Umgebung, 1, 1, &OhneIO);  // class 1 defines no IO
  // The last argument 1 asks for the IO definitions as well; with 0 an update only computes keys
  // and offers.
  Zcc_AktualisiereBloecke(&Umgebung, 1, 0, 1);
  Folge IO;
  for (const std::string& Eintrag : Nimm()) {
    // The update also logs its offers as "darf" lines. Searching backwards from position 0 can
    // match only at the start, so this keeps just the IO lines.
    if (Eintrag.rfind("io ", 0) == 0) IO.push_back(Eintrag);
  }
  EXPECT_EQ(IO, (Folge{"io 1.5 @5", "io 1.4 @4", "io 1.3 @3"}));
  EXPECT_EQ(Umgebung.Bloecke.AktuellesObjekt, 0);
  // Classes of a group lie side by side in one table, so entry 2 is class 3 of group 1, whose
  // single object is the passive one.
  EXPECT_EQ(Umgebung.Bloecke.Klasse[2].AnzahlObjekte, 1) << "the passive object still counts";
  EXPECT_EQ(Umgebung.Bloecke.Objekt[4].Schluessel, 0) << "instance 1, alone in its class";
  ErwarteKeinenFehler();
}

TEST_F(BlocksTest, StepwiseIteratorsReachTheSameStateAsTheOneShotCalls) {
  Beispielkonfiguration();
  Zcc_SetBlockObjektFlags(&Umgebung, 1, 2, ZCC_BLOCKOBJEKT_PASSIV);
  ZccUmgebung Kopie;
  // Copied before the update, so that the one-shot call and the iterator start from the same
  // tables. A byte copy also makes the memcmp further down meaningful.
  std::memcpy(&Kopie, &Umgebung, sizeof Kopie);

  ASSERT_EQ(Zcc_AktualisiereBloecke(&Umgebung, 0, 0, 1), 0);
  const Folge AufEinmal = Nimm();

  ZccBlockIterator Iterator;
  ASSERT_EQ(Zcc_ErzeugeIterator_AktualisiereBloecke(&Kopie, 0, 0, 1, &Iterator), 0);
  int Schritte = 0;
  size_t Vorher = 0;
  // Schritt returns non-zero as long as it did something. The limit of 1000 turns an iterator that
  // never finishes into a failed test instead of a hang.
  while (Iterator.Schritt(&Iterator) != 0) {
    ++Schritte;
    EXPECT_LE(Log().size(), Vorher + 1) << "one callback per step at most";
    Vorher = Log().size();
    ASSERT_LT(Schritte, 1000);
  }
  EXPECT_EQ(Iterator.Schritt(&Iterator), 0) << "done stays done";
  // Eleven lines in 17 steps: 8 for IO and 3 offers. Class 1 of group 1 has its three instances
  // taken, so its offer step asks nothing, and the key and free-object steps log nothing either.
  EXPECT_EQ(Nimm(), AufEinmal);
  // 4 key steps, 8 IO calls, the free-object step and 4 offers.
  EXPECT_EQ(Schritte, 4 + 8 + 1 + 4);
  EXPECT_EQ(std::memcmp(&Kopie.Bloecke, &Umgebung.Bloecke, sizeof Kopie.Bloecke), 0);

  ASSERT_EQ(Zcc_VerarbeiteBloecke(&Umgebung, 0, 0, 0), 0);
  const Folge Durchlauf = Nimm();
  ASSERT_EQ(Zcc_ErzeugeIterator_VerarbeiteBloecke(&Kopie, 0, 0, 0, &Iterator), 0);
  for (Schritte = 0; Iterator.Schritt(&Iterator) != 0; ++Schritte) ASSERT_LT(Schritte, 1000);
  EXPECT_EQ(Nimm(), Durchlauf);
  // In a pass each step makes exactly one call. Four classes give 8 hook lines and the 7 active
  // objects one line each, so both numbers are 15.
  EXPECT_EQ(static_cast<size_t>(Schritte), Durchlauf.size());
  ErwarteKeinenFehler();
}

TEST_F(BlocksTest, OfferedInstanceAndKeyFollowCreationsAndDeletions) {
  ASSERT_EQ(Zcc_DefiniereBlockGruppe(&Umgebung, 3, 1, 4), 0);
  ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Umgebung, 3, 1, 3, &BeschreibungA), 0);
  Zcc_SetBlockKlassenBenutzerFunktionen(&Umgebung, 3, 1, &Funktionen);
  // K and O point into Umgebung itself, so they show each later change without being fetched
  // again. Class entries are handed out in order of definition, which puts the only class at 0.
  const ZccBlockKlasse& K = Umgebung.Bloecke.Klasse[0];
  const ZccBlockObjekt* O = Umgebung.Bloecke.Objekt;

  Zcc_AktualisiereBloecke(&Umgebung, 3, 0, 0);
  EXPECT_EQ(Nimm(), Folge{"darf g3k1 i1 s0"});
  EXPECT_EQ(K.AngebotInstanz, 1);
  EXPECT_EQ(K.AngebotSchluessel, 0);

  EXPECT_EQ(Zcc_ErzeugeBlockObjektMitFreierNr(&Umgebung, 3, 1, 0), 1);
  // An instance of 0 in the call means the offered one. The first object is alone in its class and
  // gets key 0; the next offer is instance 2 with key 2, because two objects need keys that differ
  // and then use their instance number.
  EXPECT_EQ(Nimm(), (Folge{"neu 3.1 i1 s0", "darf g3k1 i2 s2"}));
  EXPECT_EQ(O[0].Schluessel, 0);
  EXPECT_EQ(K.AngebotInstanz, 2);

  EXPECT_EQ(Zcc_ErzeugeBlockObjekt(&Umgebung, 3, 1, 3, 0), 3);
  EXPECT_EQ(Nimm(), (Folge{"neu 3.3 i2 s2", "darf g3k1 i3 s3"}));
  // The key is not fixed at creation. When the second object arrives, the first one's key changes
  // from 0 to its instance number 1.
  EXPECT_EQ(O[0].Schluessel, 1) << "no longer alone in its class";
  EXPECT_EQ(O[2].Schluessel, 2);

  EXPECT_EQ(Zcc_ErzeugeBlockObjektMitFreierNr(&Umgebung, 3, 1, 0), 2);
  EXPECT_EQ(Nimm(), Folge{"neu 3.2 i3 s3"}) << "every instance taken: no offer asked";
  EXPECT_EQ(K.AngebotInstanz, 0);
  // Object 4 is still free, but the class allows three instances and they are taken, so the
  // instance number is what gets reported.
  EXPECT_EQ(Zcc_ErzeugeBlockObjektMitFreierNr(&Umgebung, 3, 1, 0), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGEBLOCKINSTANZNR, 0);

  // Deleting informs the class through Loesche but keeps the table entry. It is the next
  // definition run that leaves the object out.
  EXPECT_EQ(Zcc_LoescheBlockObjekt(&Umgebung, 3, 1), 0);
  EXPECT_EQ(Nimm(), Folge{"weg 3.1"});
  EXPECT_EQ(K.AnzahlObjekte, 3) << "the entry stays until the configuration is defined anew";

  // Defined anew without the deleted object: its instance is offered again.
  Zcc_InitialisiereUmgebung(&Umgebung, 1);
  Zcc_DefiniereBlockGruppe(&Umgebung, 3, 1, 4);
  Zcc_DefiniereBlockKlasse(&Umgebung, 3, 1, 3, &BeschreibungA);
  Zcc_SetBlockKlassenBenutzerFunktionen(&Umgebung, 3, 1, &Funktionen);
  Zcc_DefiniereBlockObjekt(&Umgebung, 3, 1, 2, 3);
  Zcc_DefiniereBlockObjekt(&Umgebung, 3, 1, 3, 2);
  Zcc_AktualisiereBloecke(&Umgebung, 3, 0, 0);
  // Instances 3 and 2 are taken, so the lowest free one is 1. Its key is 1 and not 0, because the
  // new object would not be alone.
  EXPECT_EQ(Nimm(), Folge{"darf g3k1 i1 s1"});
  EXPECT_EQ(K.AngebotInstanz, 1);
  EXPECT_EQ(K.AngebotSchluessel, 1);

  // A refusal also takes back the offer made before: instance and key both return to 0.
  Erlaubt = false;
  Zcc_AktualisiereBloecke(&Umgebung, 3, 1, 0);
  EXPECT_EQ(Nimm(), Folge{"darf g3k1 i1 s1"});
  EXPECT_EQ(K.AngebotInstanz, 0);
  EXPECT_EQ(K.AngebotSchluessel, 0);
  ErwarteKeinenFehler();
}

TEST_F(BlocksTest, NoOfferWhenTheGroupHasNoFreeObject) {
  Zcc_DefiniereBlockGruppe(&Umgebung, 4, 1, 2);
  Zcc_DefiniereBlockKlasse(&Umgebung, 4, 1, 2, nullptr);
  Zcc_SetBlockKlassenBenutzerFunktionen(&Umgebung, 4, 1, &Funktionen);
  Zcc_DefiniereBlockObjekt(&Umgebung, 4, 1, 1, 1);
  Zcc_AktualisiereBloecke(&Umgebung, 4, 0, 0);
  // Counted from 0, so 1 means object 2; -1 further down means that no object is free.
  EXPECT_EQ(Umgebung.Bloecke.Gruppe[3].ErstesFreiesObjekt, 1);
  EXPECT_EQ(Umgebung.Bloecke.Klasse[0].AngebotInstanz, 2);
  // Two objects may share an instance. Instance 2 stays free in the class, yet without a free
  // object there is no offer, and the class is not even asked.
  Zcc_DefiniereBlockObjekt(&Umgebung, 4, 1, 2, 1);  // a second object of instance 1
  Nimm();
  Zcc_AktualisiereBloecke(&Umgebung, 4, 0, 0);
  EXPECT_EQ(Umgebung.Bloecke.Gruppe[3].ErstesFreiesObjekt, -1);
  EXPECT_EQ(Umgebung.Bloecke.Klasse[0].AngebotInstanz, 0);
  EXPECT_TRUE(Nimm().empty());
  EXPECT_EQ(Zcc_ErzeugeBlockObjektMitFreierNr(&Umgebung, 4, 1, 2), 0);
  ErwarteFehler(ZCC_FEHLER_UNGUELTIGEBLOCKOBJEKTNR, 0);
}

TEST_F(BlocksTest, LimitsAndDuplicatesAreRefusedWithTheirCodesAndLeaveTheTablesAlone) {
  // The sum is 53, the full class table. With 10 objects for each of the 8 groups 80 are reserved,
  // so a request for 11 more passes the limit of 90.
  const int Klassen[] = {8, 15, 12, 3, 4, 7, 2, 2};
  for (int G = 1; G <= 8; ++G) ASSERT_EQ(Zcc_DefiniereBlockGruppe(&Umgebung, G, Klassen[G - 1], 10), 0);
  ASSERT_EQ(Umgebung.Bloecke.AnzahlKlassen, 53);
  ASSERT_EQ(Zcc_DefiniereBlockKlasse(&Umgebung, 1, 1, 2, &BeschreibungA), 0);
  ASSERT_EQ(Zcc_DefiniereBlockObjekt(&Umgebung, 1, 1, 1, 1), 1);
  ErwarteKeinenFehler();

  ZccBlockReferenz OhneBeschreibung{};
  ZccBlockReferenz OhneFunktionen{};
  OhneFunktionen.Beschreibung = &BeschreibungA;
  using Aufruf = std::function<int32_t(ZccUmgebung*)>;
  struct Fall {
    const char* Was;
    Aufruf Rufe;
    // Ergebnis is what the call returns, Code and Wert are what it reports. Calls that return an
    // object number give 0 on failure, so there the code appears only in the report. An undefined
    // class is reported through the instance number, not the class number. For a direct call the
    // value 0, 1 or 2 says which part was missing: reference, description or functions.
    int32_t Ergebnis, Code, Wert;
  } Faelle[] = {
      {"a 54th class", [](ZccUmgebung* U) { return Zcc_DefiniereBlockGruppe(U, 1, 1, 0); }, -16381, -16381, 1},
      {"a 91st object", [](ZccUmgebung* U) { return Zcc_DefiniereBlockGruppe(U, 1, 0, 11); }, -16379, -16379, 11},
      {"group 0", [](ZccUmgebung* U) { return Zcc_DefiniereBlockGruppe(U, 0, 1, 1); }, -16382, -16382, 0},
      {"group 9", [](ZccUmgebung* U) { return Zcc_DefiniereBlockGruppe(U, 9, 1, 1); }, -16382, -16382, 9},
      {"negative class count", [](ZccUmgebung* U) { return Zcc_DefiniereBlockGruppe(U, 1, -1, 0); }, -16381, -16381, -1},
      {"negative object count", [](ZccUmgebung* U) { return Zcc_DefiniereBlockGruppe(U, 1, 0, -1); }, -16379, -16379, -1},
      {"class 0", [](ZccUmgebung* U) { return Zcc_DefiniereBlockKlasse(U, 1, 0, 1, nullptr); }, -16381, -16381, 0},
      {"class 9 of 8", [](ZccUmgebung* U) { return Zcc_DefiniereBlockKlasse(U, 1, 9, 1, nullptr); }, -16381, -16381, 9},
      {"more instances than objects", [](ZccUmgebung* U) { return Zcc_DefiniereBlockKlasse(U, 1, 2, 11, nullptr); }, -16379, -16379, 11},
      {"negative instances", [](ZccUmgebung* U) { return Zcc_DefiniereBlockKlasse(U, 1, 2, -1, nullptr); }, -16379, -16379, -1},
      {"class twice", [](ZccUmgebung* U) { return Zcc_DefiniereBlockKlasse(U, 1, 1, 1, nullptr); }, -16381, -16381, 1},
      {"object 0", [](ZccUmgebung* U) { return Zcc_DefiniereBlockObjekt(U, 1, 1, 0, 1); }, 0, -16379, 0},
      {"object 11 of 10", [](ZccUmgebung* U) { return Zcc_DefiniereBlockObjekt(U, 1, 1, 11, 1); }, 0, -16379, 11},
      {"instance 3 of 2", [](ZccUmgebung* U) { return Zcc_DefiniereBlockObjekt(U, 1, 1, 2, 3); }, 0, -16378, 3},
      {"instance 0", [](ZccUmgebung* U) { return Zcc_DefiniereBlockObjekt(U, 1, 1, 2, 0); }, 0, -16378, 0},
      {"undefined class", [](ZccUmgebung* U) { return Zcc_DefiniereBlockObjekt(U, 1, 2, 2, 1); }, 0, -16378, 1},
      {"object twice", [](ZccUmgebung* U) { return Zcc_DefiniereBlockObjekt(U, 1, 1, 1, 2); }, 0, -16379, 1},
      {"creation on a used object", [](ZccUmgebung* U) { return Zcc_ErzeugeBlockObjekt(U, 1, 1, 1, 2); }, 0, -16379, 1},
      {"class priority 101", [](ZccUmgebung* U) { return Zcc_SetBlockKlassenBenutzerPrioritaet(U, 1, 1, 101); }, -16380, -16380, 101},
      {"class priority -101", [](ZccUmgebung* U) { return Zcc_SetBlockKlassenBenutzerPrioritaet(U, 1, 1, -101); }, -16380, -16380, -101},
      {"object priority 200", [](ZccUmgebung* U) { return Zcc_SetBlockObjektBenutzerPrioritaet(U, 1, 1, 200); }, -16380, -16380, 200},
      {"priority of object 11", [](ZccUmgebung* U) { return Zcc_SetBlockObjektBenutzerPrioritaet(U, 1, 11, 0); }, -16379, -16379, 11},
      {"flags in group 9", [](ZccUmgebung* U) { return Zcc_SetBlockObjektFlags(U, 9, 1, 1); }, -16382, -16382, 9},
      {"interval of class 9", [](ZccUmgebung* U) { return Zcc_SetBlockKlassenIntervall(U, 1, 9, 5); }, -16381, -16381, 9},
      {"deleting object 0", [](ZccUmgebung* U) { return Zcc_LoescheBlockObjekt(U, 1, 0); }, -16379, -16379, 0},
      {"deleting a free object", [](ZccUmgebung* U) { return Zcc_LoescheBlockObjekt(U, 1, 2); }, -16379, -16379, 2},
      {"update of group 9", [](ZccUmgebung* U) { return Zcc_AktualisiereBloecke(U, 9, 0, 0); }, -16382, -16382, 9},
      {"update of class 9", [](ZccUmgebung* U) { return Zcc_AktualisiereBloecke(U, 1, 9, 0); }, -16381, -16381, 9},
      {"a class of group 0", [](ZccUmgebung* U) { return Zcc_AktualisiereBloecke(U, 0, 1, 0); }, -16381, -16381, 1},
      {"pass over class 9", [](ZccUmgebung* U) { return Zcc_VerarbeiteBloecke(U, 1, 9, 0); }, -16381, -16381, 9},
      {"pass by user priority in group -1", [](ZccUmgebung* U) { return Zcc_VerarbeiteBloeckeSortiertNachBenutzerPrioritaet(U, -1, 0); }, -16382, -16382, -1},
      {"class walk of group 0 class 1", [](ZccUmgebung* U) { return Zcc_IteriereKlassenSortiertNachPrioritaet(U, 0, 1, 0, nullptr, nullptr); }, -16381, -16381, 1},
      {"direct without reference", [](ZccUmgebung* U) { return Zcc_VerarbeiteBlockDirekt(U, nullptr); }, -16377, -16377, 0},
      {"direct without descriptor", [&](ZccUmgebung* U) { return Zcc_VerarbeiteBlockDirekt(U, &OhneBeschreibung); }, -16377, -16377, 1},
      {"direct without user functions", [&](ZccUmgebung* U) { return Zcc_VerarbeiteBlockDirekt(U, &OhneFunktionen); }, -16377, -16377, 2},
  };
  for (const Fall& F : Faelle) {
    SCOPED_TRACE(F.Was);
    // Taken anew for each case, so a call that changes a table before refusing is caught under its
    // own name.
    const ZccBlockTabellen Vorher = Umgebung.Bloecke;
    EXPECT_EQ(F.Rufe(&Umgebung), F.Ergebnis);
    ErwarteFehler(F.Code, F.Wert);
    EXPECT_EQ(std::memcmp(&Vorher, &Umgebung.Bloecke, sizeof Vorher), 0);
  }
  EXPECT_EQ(Umgebung.Bloecke.Objekt[0].Instanz, 1) << "the first definition stays";
  EXPECT_TRUE(Log().empty()) << "no refused call reached a class";

  // Repeats the refused definition to look at the whole message: function, name of the code and
  // path. The size of 1 relies on ErwarteFehler having removed the earlier messages.
  Zcc_DefiniereBlockKlasse(&Umgebung, 1, 1, 1, nullptr);
  ASSERT_EQ(Meldungen().size(), 1u);
  EXPECT_EQ(Meldungen()[0].Funktion, "Zcc_DefiniereBlockKlasse");
  EXPECT_EQ(Meldungen()[0].Name, "ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR");
  EXPECT_EQ(Meldungen()[0].Pfad, "ZorvoControllerFramework/src/ZccBloecke.cpp");
}

TEST_F(BlocksTest, LookupsFindClassesAndObjectsAndGiveZeroedReferencesOtherwise) {
  Beispielkonfiguration();
  // Keys are computed by the update. Object 4 has key 2 below because class 2 holds two objects,
  // so its key equals its instance.
  Zcc_AktualisiereBloecke(&Umgebung, 0, 0, 0);
  ZccBlockReferenz R;

  ASSERT_EQ(Zcc_GetBlockObjektReferenz(&Umgebung, 1, 4, &R), 1);
  EXPECT_EQ(Klasse(&R), "g1k2");
  EXPECT_EQ(R.Objekt, 4);
  EXPECT_EQ(R.Instanz, 2);
  EXPECT_EQ(R.Schluessel, 2);
  EXPECT_EQ(Zcc_GetBlockObjektReferenz(&Umgebung, 2, 2, &R), 0) << "free entry";
  EXPECT_EQ(R.Gruppe, 0);
  EXPECT_EQ(Zcc_GetBlockObjektReferenz(&Umgebung, 1, 9, &R), 0);

  ASSERT_EQ(Zcc_FindeBlockKlasseNachTypId(&Umgebung, 0, 0xB0B0, &R), 1);
  EXPECT_EQ(Klasse(&R), "g1k3");
  // Group 1 also has classes of this type. Naming group 2 restricts the search, whereas 0 above
  // searches the groups in turn.
  ASSERT_EQ(Zcc_FindeBlockKlasseNachTypId(&Umgebung, 2, 0xA0A0, &R), 1);
  EXPECT_EQ(Klasse(&R), "g2k1");
  EXPECT_EQ(Zcc_FindeBlockKlasseNachTypId(&Umgebung, 2, 0xB0B0, &R), 0);
  EXPECT_EQ(Zcc_GetBlockKlassenInfo(&Umgebung, 1, 4, &R), 0);

  struct Fall {
    // An object matches by instance or by key, and -1 switches the key off. Instance 9 with key 2
    // finds object 4 by its key alone. Key 0 finds object 5, alone in class 3, but nothing in
    // class 2, whose two objects have keys 1 and 2.
    int Klasse, Instanz, Schluessel, Erwartet;
  } Faelle[] = {
      {1, 2, -1, 1},  // instance 2: the first in index order
      {1, 3, -1, 6},  {1, 0, 1, 2},   {1, 4, -1, 0},  {3, 0, 0, 5},  // alone in its class: key 0
      {3, 1, -1, 5},  {2, 0, 0, 0},   {2, 9, 2, 4},  // instance or key
  };
  for (const Fall& F : Faelle) {
    ZccBlockReferenz Suche{};
    Suche.Gruppe = 1;
    Suche.Klasse = static_cast<int8_t>(F.Klasse);
    Suche.Instanz = static_cast<int8_t>(F.Instanz);
    Suche.Schluessel = static_cast<int8_t>(F.Schluessel);
    EXPECT_EQ(Zcc_FindeBlockObjekt(&Umgebung, &Suche), F.Erwartet) << F.Klasse << " " << F.Instanz << " " << F.Schluessel;
    EXPECT_EQ(Zcc_FindeBlockObjektReferenz(&Umgebung, &Suche), F.Erwartet != 0 ? 1 : 0);
    // The search record is also the result: the object number is written into it, or 0 if nothing
    // was found.
    EXPECT_EQ(Suche.Objekt, F.Erwartet);
  }
  ErwarteKeinenFehler();
}

TEST_F(BlocksTest, UserFunctionsAndTypeIdComeFromTheOverrideFirst) {
  Beispielkonfiguration();
  ZccBlockReferenz R;
  Zcc_GetBlockObjektReferenz(&Umgebung, 1, 1, &R);
  EXPECT_EQ(Zcc_GetBlockObjektDaten(&Umgebung, &R), &Daten);
  EXPECT_EQ(Zcc_GetBlockObjektParameter(&Umgebung, &R, nullptr), 5);
  EXPECT_EQ(Zcc_SetBlockObjektErgebnisse(&Umgebung, &R, nullptr, 0), 0) << "no slot";
  EXPECT_EQ(Zcc_GetBlockKlassenTypId(&Umgebung, &R), 0xA0A0u);

  // Only the parameter slot is filled, so one record shows both ways: the parameter comes from
  // here, the object data from the class.
  const BenutzerFunktionen Ueberschrieben{nullptr, nullptr, nullptr, nullptr, nullptr, ParameterUeberschrieben, nullptr};
  const ZccBlockKlassenBeschreibung Eigene{TypUeberschrieben, nullptr, nullptr, Verarbeite, nullptr, nullptr};
  // The override belongs to this reference alone, and the class keeps its own functions. R holds
  // plain pointers, so both records must live as long as R is used.
  R.Funktionen = &Ueberschrieben;
  R.Beschreibung = &Eigene;
  EXPECT_EQ(Zcc_GetBlockObjektParameter(&Umgebung, &R, nullptr), 6);
  EXPECT_EQ(Zcc_GetBlockObjektDaten(&Umgebung, &R), &Daten) << "a null override slot falls back to the class";
  EXPECT_EQ(Zcc_GetBlockKlassenTypId(&Umgebung, &R), 0xCCCCu);
  EXPECT_EQ(Zcc_VerarbeiteBlockDirekt(&Umgebung, &R), 0);
  EXPECT_EQ(Nimm(), Folge{"o1.1"});

  // Group 5 was never defined. The lookups answer 0 and report no error, unlike calls that change
  // the tables.
  ZccBlockReferenz Fremd{};
  Fremd.Gruppe = 5;
  Fremd.Klasse = 1;
  EXPECT_EQ(Zcc_GetBlockObjektParameter(&Umgebung, &Fremd, nullptr), 0);
  EXPECT_EQ(Zcc_GetBlockKlassenTypId(&Umgebung, &Fremd), 0u);
  ErwarteKeinenFehler();
}

}  // namespace
