/*
 * Checks the environment's reset, its error reporting and the printed form of the reports.
 * Zcc_MeldeFehler stores the code in LetzterFehler and passes the report to the error slot of the
 * callback table, if there is one. The first fixture records reports through that slot, while
 * ErrorOutputTest swaps in the printing function and reads the captured output. Limits on printing
 * depend on DatumZeit, which the tests set by hand.
 */
#include <string>

#include "framework/zcc_test.h"
#include "framework/zcc_umgebung.h"

namespace {

using zcctest::Meldungen;

class EnvironmentTest : public zcctest::ZccTest {};

TEST_F(EnvironmentTest, ResetClearsEverythingButTheStepWordAndKeepsReferencesOnlyWhenAsked) {
  // Dirties fields in different parts of the structure so that the comparison below would catch
  // any that the reset leaves.
  Umgebung.Einheit = 1;
  Umgebung.Bloecke.AnzahlKlassen = 7;
  Umgebung.Relais.Slot[3].Geraet = 2;
  Umgebung.LetzterFehler = -5;

  ASSERT_EQ(Zcc_InitialisiereUmgebung(&Umgebung, 1), 0);
  EXPECT_EQ(Umgebung.Callbacks, &Rueckrufe);
  EXPECT_EQ(Zcc_GetLaufzeitDaten(&Umgebung), &Laufzeit);
  EXPECT_EQ(Zcc_HatLaufzeitDaten(&Umgebung), 1);
  EXPECT_EQ(Umgebung.Schritt, 1u);
  ZccUmgebung Erwartet;
  // memcmp compares padding as well, so the expected value is zeroed as raw bytes before its three
  // fields are set.
  std::memset(&Erwartet, 0, sizeof Erwartet);
  Erwartet.Callbacks = &Rueckrufe;
  Erwartet.LaufzeitDaten = &Laufzeit;
  Erwartet.Schritt = 1;
  EXPECT_EQ(std::memcmp(&Umgebung, &Erwartet, sizeof Erwartet), 0);

  // With 0 as the second argument both references are dropped, while Schritt is 1 as before.
  ASSERT_EQ(Zcc_InitialisiereUmgebung(&Umgebung, 0), 0);
  EXPECT_EQ(Umgebung.Callbacks, nullptr);
  EXPECT_EQ(Zcc_HatLaufzeitDaten(&Umgebung), 0);
  EXPECT_EQ(Umgebung.Schritt, 1u);
}

TEST_F(EnvironmentTest, ErrorReachesTheErrorSlotWithAllArgumentsAndIsStored) {
  // The code comes back as the result, so a caller can report and return in one statement.
  EXPECT_EQ(Zcc_MeldeFehler(&Umgebung, "Zcc_X", "pfad", 12, "ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR", -16382, 9),
            -16382);
  ASSERT_EQ(Meldungen().size(), 1u);
  EXPECT_EQ(Meldungen()[0].Funktion, "Zcc_X");
  EXPECT_EQ(Meldungen()[0].Pfad, "pfad");
  EXPECT_EQ(Meldungen()[0].Name, "ZCC_FEHLER_UNGUELTIGEBLOCKGRUPPENNR");
  EXPECT_EQ(Meldungen()[0].Wert, 9);
  EXPECT_EQ(Umgebung.LetzterFehler, -16382);
}

TEST_F(EnvironmentTest, ErrorWithoutCallbackTableOrErrorSlotIsStillStored) {
  Zcc_SetUmgebungCallbacks(&Umgebung, nullptr);
  Zcc_MeldeFehler(&Umgebung, "f", "p", 1, "n", -16370, 3);
  EXPECT_EQ(Umgebung.LetzterFehler, -16370);

  // All slots are null here. The code differs from the one above, so a value left over from the
  // first report cannot satisfy the check.
  ZccUmgebungCallbacks OhneFehlerSlot{};
  Zcc_SetUmgebungCallbacks(&Umgebung, &OhneFehlerSlot);
  Zcc_MeldeFehler(&Umgebung, "f", "p", 1, "n", -16371, 3);
  EXPECT_EQ(Umgebung.LetzterFehler, -16371);
  EXPECT_TRUE(Meldungen().empty());
}

TEST_F(EnvironmentTest, EnvironmentIsPlainDataThatSurvivesAByteCopy) {
  // Stops the build as soon as a member is added that a memcpy could not carry over.
  static_assert(std::is_trivially_copyable_v<ZccUmgebung>);
  Umgebung.Einheit = 1;
  Umgebung.Bloecke.Klasse[4].Intervall = 60000;
  ZccUmgebung Kopie;
  std::memcpy(&Kopie, &Umgebung, sizeof Kopie);
  Zcc_SetUmgebungCallbacks(&Kopie, nullptr);
  EXPECT_EQ(Kopie.Bloecke.Klasse[4].Intervall, 60000);
  EXPECT_EQ(Umgebung.Callbacks, &Rueckrufe);
}

// The ready error slot prints reports through the platform trace.
class ErrorOutputTest : public zcctest::ZccTest {
 protected:
  void SetUp() override {
    // The base must run first: it fills the whole callback table and would overwrite the slot set
    // next. The environment points at Rueckrufe, so the change takes effect without setting the
    // table again.
    ZccTest::SetUp();
    Rueckrufe.Fehler = Zcc_FehlerAusgeben;
    fakehost::TakeOutput();
  }
  void Melde(int32_t Wert, uint32_t Zeile = 40) {
    Zcc_MeldeFehler(&Umgebung, "Zcc_DefiniereBlockKlasse", "ZorvoControllerFramework/src/ZccBloecke.cpp", Zeile,
                    "ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR", -16381, Wert);
  }
  // A report is one line, so counting line ends counts reports.
  static int Berichte(const std::string& Text) {
    int Anzahl = 0;
    for (char Zeichen : Text) Anzahl += Zeichen == '\n';
    return Anzahl;
  }
};

TEST_F(ErrorOutputTest, ARefusedDefinitionIsPrintedWithItsNameValueAndPlace) {
  Melde(54);
  const std::string Text = fakehost::TakeOutput();
  EXPECT_EQ(Text,
            "Zcc_DefiniereBlockKlasse: ZCC_FEHLER_UNGUELTIGEBLOCKKLASSENNR (-16381) value 54 at "
            "ZorvoControllerFramework/src/ZccBloecke.cpp:40\n");
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u) << "no error object is taken";
}

TEST_F(ErrorOutputTest, TheSameErrorIsHeldBackForAnHourThenReportedWithTheCount) {
  Umgebung.DatumZeit = 1000;
  Melde(54);
  for (int Durchlauf = 1; Durchlauf <= 10; ++Durchlauf) {
    Umgebung.DatumZeit = 1000 + Durchlauf;
    Melde(54);
  }
  EXPECT_EQ(Berichte(fakehost::TakeOutput()), 1);

  // Exactly 3600 after the printed report is late enough; the ten repeats from 1001 to 1010 appear
  // only as a count.
  Umgebung.DatumZeit = 1000 + 3600;
  Melde(54);
  const std::string Text = fakehost::TakeOutput();
  EXPECT_EQ(Berichte(Text), 1);
  EXPECT_NE(Text.find("(10 held back)"), std::string::npos) << Text;
}

TEST_F(ErrorOutputTest, AtMostEightReportsAMinute) {
  Umgebung.DatumZeit = 500;
  // Different values count as different errors, so the repeat rule does not apply: 1 to 8 are
  // printed and 9 to 12 fall to the limit.
  for (int Wert = 1; Wert <= 12; ++Wert) Melde(Wert);
  EXPECT_EQ(Berichte(fakehost::TakeOutput()), 8);

  Umgebung.DatumZeit = 560;  // next minute: the held-back ones are new errors again
  for (int Wert = 9; Wert <= 12; ++Wert) Melde(Wert);
  const std::string Text = fakehost::TakeOutput();
  EXPECT_EQ(Berichte(Text), 4);
  // Value 9 itself was held back once; the 4 is the total dropped by the limit, carried by the
  // first report printed afterwards.
  EXPECT_NE(Text.find("value 9 at ZorvoControllerFramework/src/ZccBloecke.cpp:40 (4 held back)\n"), std::string::npos) << Text;
}

}  // namespace
