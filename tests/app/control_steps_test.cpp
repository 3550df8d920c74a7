// The control-step sequence on the recording host: one step per main-cycle
// slice, nothing but the manual modes while a settings write lock is held,
// the statistics with their wrap-arounds, the status masks and the LED.
// The block pass is counted on its way (ld --wrap of Zcc_VerarbeiteBloecke).
#include <gtest/gtest.h>

#include <atomic>

#include "bus/bus.h"
#include "control/common/actuators.h"
#include "control/common/sensors.h"
#include "control/control_fixture.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "ui/menu/menu_queue.h"
#include "values/settings.h"

namespace {
// Never set back to 0, so the tests compare it with a reading taken earlier. Atomic, so a count is
// not lost if passes run on another thread.
std::atomic<int> BlockLaeufe{0};
}

Zvm_Error Real_Zcc_VerarbeiteBloecke(ZccUmgebung*, int32_t, int32_t, uint16_t) asm(
    "__real__Z21Zcc_VerarbeiteBloeckeP11ZccUmgebungiit");
Zvm_Error Wrap_Zcc_VerarbeiteBloecke(ZccUmgebung*, int32_t, int32_t, uint16_t) asm(
    "__wrap__Z21Zcc_VerarbeiteBloeckeP11ZccUmgebungiit");
// Counts the pass and hands arguments and result through unchanged, so the control steps behave as
// they do without the wrapper.
Zvm_Error Wrap_Zcc_VerarbeiteBloecke(ZccUmgebung* Umgebung, int32_t Gruppe, int32_t Klasse, uint16_t Intervall) {
  ++BlockLaeufe;
  return Real_Zcc_VerarbeiteBloecke(Umgebung, Gruppe, Klasse, Intervall);
}

namespace {

using namespace steuerung;
namespace components = fakehost::components;

class ControlStepsTest : public SteuerungTest {
 protected:
  // Pattern of the latest LED call, or -1 when there was none, which matches none of the patterns
  // expected below.
  static int32_t LetzteLed() {
    const auto Aufrufe = components::LedCalls();
    return Aufrufe.empty() ? -1 : Aufrufe.back().Pattern;
  }
};

TEST_F(ControlStepsTest, OneStepPerSlice) {
  // 2600000 is beyond what S1 can read as a temperature and comes out as 8888, the open circuit;
  // 1000000 further down reads as 0.
  components::SetInput(0, 32, 2600000);
  Controller_OneSecondStep();
  Controller_StepSequenceSlice();
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 8888) << "step 1: the sensors";
  EXPECT_TRUE(components::OutputCalls().empty());
  // Slices 2 to 6 must leave the outputs alone; the seventh then makes all eleven output calls at
  // once.
  for (int Slice = 2; Slice <= 6; ++Slice) Controller_StepSequenceSlice();
  EXPECT_TRUE(components::OutputCalls().empty()) << "the outputs come with step 7";
  Controller_StepSequenceSlice();
  EXPECT_EQ(components::OutputCalls().size(), 11u);
  // The next second finishes nothing left and starts the next run.
  components::SetInput(0, 32, 1000000);
  Controller_OneSecondStep();
  Controller_StepSequenceSlice();
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 0);
}

TEST_F(ControlStepsTest, TheSecondCatchesUpWhatTheSlicesLeft) {
  components::SetInput(0, 32, 1000000);
  Controller_OneSecondStep();
  // No slice ran since the first second, so this call has to finish that run before it starts the
  // next. Eleven output calls are one run's worth; two finished runs would give 22.
  Controller_OneSecondStep();
  EXPECT_EQ(Wert("Sensor_Regler_S1_Wert_C"), 0);
  EXPECT_EQ(components::OutputCalls().size(), 11u) << "the whole first run, then the second started";
}

TEST_F(ControlStepsTest, AWriteLockLeavesOnlyTheManualModes) {
  InBetrieb();
  // The counter carries over from other tests, so only the difference counts: one block pass for
  // each Durchlauf.
  const int Vorher = BlockLaeufe.load();
  Durchlauf();
  EXPECT_EQ(BlockLaeufe.load(), Vorher + 1);

  // The same byte goes into taking, renewing and releasing the lock, so it must live until the
  // release.
  uint8_t Sperre = 0;
  ASSERT_EQ(Settings_TakeWriteLock(&Sperre), 0);
  Setze("Relais_Regler_R2_Handbetrieb", 4);
  // Changed only after the lock is taken: if the sensor step still ran, S1 would turn to 8888 and
  // the check below would fail.
  components::SetInput(0, 32, 2600000);
  const int Gesperrt = BlockLaeufe.load();
  for (int S = 0; S < 3; ++S) {
    Controller_OneSecondStep();
    // Eight slices are more than the seven that reach the outputs, so a run gets far enough each
    // second for the manual mode to act.
    for (int Slice = 0; Slice < 8; ++Slice) Controller_StepSequenceSlice();
    // Renews the lock after each second so that it is still held in the next one.
    Settings_TakeWriteLock(&Sperre);
  }
  EXPECT_EQ(BlockLaeufe.load(), Gesperrt) << "no block runs while the lock is held";
  EXPECT_NE(Wert("Sensor_Regler_S1_Wert_C"), 8888) << "nor does the sensor conversion";
  EXPECT_EQ(LetzteAusgabe(1), (Ausgabe{1, 0x100, 100000})) << "the manual mode acts";
  EXPECT_EQ(Menu_GetInactivityCounter(), 3);
  Settings_ReleaseWriteLock(&Sperre);
  Durchlauf();
  // Exactly one more pass: the three seconds under the lock are not made up for.
  EXPECT_EQ(BlockLaeufe.load(), Gesperrt + 1);
}

TEST_F(ControlStepsTest, CountersWrapAround) {
  // The manual mode keeps relay 3 active so that its counter runs; relay 4 is left alone for
  // comparison.
  Setze("Relais_Regler_R3_Handbetrieb", 4);
  // Both counters start two below their limit, so the first pass reaches the highest value and the
  // second gives 0. Counted in seconds, 360000000 is 100000 hours and 864000000 is 10000 days.
  Setze("Relais_Regler_R3_Betriebssekunden", 359999998);
  Setze("Betriebssekunden", 863999998);
  Durchlauf();
  EXPECT_EQ(Wert("Relais_Regler_R3_Betriebssekunden"), 359999999);
  EXPECT_EQ(Wert("Betriebssekunden"), 863999999);
  Durchlauf();
  EXPECT_EQ(Wert("Relais_Regler_R3_Betriebssekunden"), 0);
  EXPECT_EQ(Wert("Betriebssekunden"), 0);
  EXPECT_EQ(Wert("Relais_Regler_R4_Betriebssekunden"), 0) << "an inactive relay does not count";
}

TEST_F(ControlStepsTest, ExtremeValuesOfTheSensors) {
  ASSERT_EQ(Wert("Sensor_Regler_S1_MinimumWert_C"), 9999) << "no value yet";
  // The open circuit comes before any valid reading, so 8888 would show up in the extremes if it
  // were taken as a value.
  components::SetInput(0, 32, 2600000);
  Durchlauf();
  EXPECT_EQ(Wert("Sensor_Regler_S1_MinimumWert_C"), 9999) << "an open circuit is no reading";
  components::SetInput(0, 32, 1100000);
  Durchlauf();
  // Read back instead of written as a number, since this test is about the extremes and not about
  // the conversion.
  const int32_t Erste = Wert("Sensor_Regler_S1_Wert_C");
  EXPECT_EQ(Wert("Sensor_Regler_S1_MinimumWert_C"), Erste) << "the first valid reading replaces 9999";
  EXPECT_EQ(Wert("Sensor_Regler_S1_MaximumWert_C"), Erste);
  EXPECT_EQ(Wert("Sensor_Regler_S1_MinimumWert_F"), Wert("Sensor_Regler_S1_Wert_F"));
  // The lower reading may move only the minimum and the higher one after it only the maximum. The
  // last reading is also the highest, so the maximum equals the current value.
  components::SetInput(0, 32, 1000000);
  Durchlauf();
  components::SetInput(0, 32, 1200000);
  Durchlauf();
  EXPECT_EQ(Wert("Sensor_Regler_S1_MinimumWert_C"), 0);
  EXPECT_EQ(Wert("Sensor_Regler_S1_MaximumWert_C"), Wert("Sensor_Regler_S1_Wert_C"));
  EXPECT_GT(Wert("Sensor_Regler_S1_MaximumWert_C"), Erste);
  // The remote sensor is defined, but nothing fills its record here.
  EXPECT_EQ(Wert("Sensor_Za_MinimumWert_C"), 9999);
  EXPECT_EQ(Wert("Sensor_Za_MaximumWert_C"), 9999);
}

TEST_F(ControlStepsTest, NoMessageBeforeCommissioning) {
  // Without InBetrieb the controller counts as not commissioned. A present message and an
  // activated module would otherwise be candidates for the masks.
  Setze("Solar_Funktionskontrolle_Unterbrechung_Basis_MeldungVorhanden", 1);
  Setze("Modul1_Aktiviert", 1);
  Durchlauf();
  for (const char* Maske : {"Error_AktuelleFehlerMaske", "Error_AktuelleWarnungsMaske", "Error_UnquittierteFehlerMaske",
                            "Error_UnquittierteWarnungsMaske"}) {
    EXPECT_EQ(Wert(Maske), 0) << Maske;
  }
  EXPECT_EQ(LetzteLed(), 0xF000);
  // The timer changes the LED although no message is reported, so the LED does not depend on the
  // masks alone.
  Setze("Heizung_HeizkreisX_SchornsteinfegerTimer", 30);
  Durchlauf();
  EXPECT_EQ(LetzteLed(), 0x0808) << "the chimney-sweep timer runs";
}

TEST_F(ControlStepsTest, MasksAndLed) {
  // Collector (S1) and store (S2) of the default scheme read valid
  // temperatures, about 103 and 39 degC.
  components::SetInput(0, 32, 1400000);
  components::SetInput(1, 32, 1150000);
  // The clock of these passes stands and their time of day is night: those
  // two checks would speak too.
  Setze("Solar_Funktionskontrolle_Echtzeituhr_Basis_Aktiviert", 0);
  Setze("Solar_Funktionskontrolle_Nachtzirkulation_Basis_Aktiviert", 0);
  InBetrieb();
  EXPECT_EQ(Wert("Error_AktuelleFehlerMaske"), 0);
  // The solar function control raises its own messages: the difference
  // above 50 K while the store loads latches its message after 20 minutes;
  // an open store sensor then raises the open-circuit message and ends the
  // difference, whose message stays latched.
  Durchlaeufe(1205);
  EXPECT_EQ(Wert("Solar_Funktionskontrolle_dTZuHoch_Basis_MeldungVorhanden"), 1);
  components::SetInput(1, 32, 100000000);
  Setze("Heizung_Heizkreis3_Kuehlung_Taupunkt_NotAus_Gesperrt", 1);
  Setze("Error_ZwillingspumpeFehler", 1);
  Setze("Modul4_Aktiviert", 1);  // activated, never answers: status 8
  Durchlauf();
  // Bits 0, 12, 16 and 17 together are 200705.
  EXPECT_EQ(Wert("Error_AktuelleFehlerMaske"), (1 << 0) | (1 << 12) | (1 << 16) | (1 << 17));
  EXPECT_EQ(Wert("Error_AktuelleWarnungsMaske"), 0);
  // A present message of the function control is latched as well.
  EXPECT_EQ(Wert("Error_UnquittierteFehlerMaske"), (1 << 0) | (1 << 16) | (1 << 17));
  // Bit 12 is a current error but is latched among the warnings, so the latched masks are no plain
  // copy of the current ones. Bit 2 is latched while the current warnings mask is 0: an entry here
  // outlives its condition.
  EXPECT_EQ(Wert("Error_UnquittierteWarnungsMaske"), (1 << 2) | (1 << 12));
  EXPECT_EQ(Wert("Error_ModulFehler"), 1);
  // The number of the module activated above.
  EXPECT_EQ(Wert("Error_ModulFehlerNr"), 4);
  EXPECT_EQ(LetzteLed(), 0x0202);

  // At a fair the messages are cleared and nothing is reported.
  Setze("MesseModus_Fehlerunterdrueckung", 1);
  Durchlauf();
  EXPECT_EQ(Wert("Solar_Funktionskontrolle_Unterbrechung_Basis_MeldungVorhanden"), 0);
  EXPECT_EQ(Wert("Solar_Funktionskontrolle_dTZuHoch_Basis_MerkerVorhanden"), 0);
  EXPECT_EQ(Wert("Error_AktuelleFehlerMaske"), 0);
  EXPECT_EQ(Wert("Error_UnquittierteWarnungsMaske"), 0);
  // Takes back each fault set above, so that the manual-mode cases below see the LED without one.
  Setze("MesseModus_Fehlerunterdrueckung", 0);
  components::SetInput(1, 32, 1150000);
  Setze("Heizung_Heizkreis3_Kuehlung_Taupunkt_NotAus_Gesperrt", 0);
  Setze("Error_ZwillingspumpeFehler", 0);
  Setze("Modul4_Aktiviert", 0);

  // Manual modes: off wins over the others; a module relay of a module in
  // fault does not count.
  const struct {
    const char* Einstellung;
    int32_t Handbetrieb;
    // 0 stands for no manual mode, 1 for one other than off, and 2 as soon as one of them is off.
    int32_t Zustand;
    int32_t Led;
  } Faelle[] = {{"Relais_Regler_R3_Handbetrieb", 4, 1, 0x4004},
                {"Ausgang_Regler_A2_Handbetrieb", 0, 2, 0x4004},
                {"Relais_Regler_R3_Handbetrieb", 2, 2, 0x4004},
                {"Ausgang_Regler_A2_Handbetrieb", 2, 0, 0xF000},
                {"Relais_Regler_R12_Handbetrieb", 0, 0, 0xF000}};  // relay 12 is not defined
  // The rows build on each other, as no setting is put back between them. Relay 3 alone gives 1,
  // output 2 switched off gives 2, which stays when relay 3 returns to 2, and only output 2
  // returning to 2 gives 0. Reordering the rows changes the expected values.
  for (const auto& Fall : Faelle) {
    Setze(Fall.Einstellung, Fall.Handbetrieb);
    Durchlauf();
    EXPECT_EQ(LetzteLed(), Fall.Led) << Fall.Einstellung << " = " << Fall.Handbetrieb;
    EXPECT_EQ(Aktoren_GetHandbetriebZustand(), Fall.Zustand) << Fall.Einstellung << " = " << Fall.Handbetrieb;
  }
  Setze("Modul1_Aktiviert", 1);
  Setze("Relais_Modul1_R1_Handbetrieb", 0);
  Starte();
  Durchlauf();
  EXPECT_EQ(Aktoren_GetHandbetriebZustand(), 0) << "the relay of a module that does not answer";
  // Index 0 is module 1. With age 0 it counts as just heard from, so the off setting of its relay
  // now takes effect.
  Bus_ModulAlter[0] = 0;
  Durchlauf();
  EXPECT_EQ(Aktoren_GetHandbetriebZustand(), 2);
  // Screed drying shows 0x4004, the same pattern as a manual mode. The module whose relay is off
  // must be gone first, or the next LED check could pass without the drying.
  Setze("Modul1_Aktiviert", 0);
  Setze("Error_ModulFehler", 0);
  Starte();

  Setze("Heizung_Estrichtrocknung_Aktiviert", 1);
  Durchlauf();
  EXPECT_EQ(LetzteLed(), 0x4004) << "screed drying";
  Setze("Heizung_Estrichtrocknung_FehlerMaske", 2);
  Durchlauf();
  EXPECT_EQ(LetzteLed(), 0x0F00);
}

TEST_F(ControlStepsTest, ThermalDisinfectionCombined) {
  // The masks stay 0 before commissioning, and the warning checked at the end needs them.
  InBetrieb();
  struct Wf {
    int Slot;
    int Typ;
    int Nr;
    int Neu;
    int Erfolg;
    int Abbruch;
    // The unconfirmed slot 4 and slot 5 of type 2 carry the latest date, 9999, so either would win
    // the comparison if it were counted by mistake.
    int32_t Datum;
  } Slots[] = {{1, 1, 1, 0, 1, 0, 5000}, {2, 1, 2, 0, 0, 1, 7000}, {3, 1, 3, 0, 1, 0, 9000},
               {4, 1, 4, 1, 1, 0, 9999}, {5, 2, 5, 0, 1, 0, 9999}, {6, 1, 6, 0, 0, 1, 7000}};
  for (const Wf& W : Slots) {
    const std::string P = "Heizung_Wf" + std::to_string(W.Slot) + "_";
    Setze(P + "Type", W.Typ);
    Setze(P + "Nr", W.Nr);
    Setze(P + "NeueFunktion", W.Neu);
    Setze(P + "ThDesinfektion_Status_Ereignis_Zaehler", 1);
    Setze(P + "ThDesinfektion_Status_ZuletztErfolgreich", W.Erfolg);
    Setze(P + "ThDesinfektion_Status_ZuletztAbgebrochen", W.Abbruch);
    Setze(P + "ThDesinfektion_Status_Ereignis_Datum", W.Datum);
  }
  Durchlauf();
  // Slots 1, 2, 3 and 6 count.
  EXPECT_EQ(Wert("Heizung_WfX_ThDesinfektion_Anzahl"), 4) << "type 1 and confirmed";
  // Slot n sets bit n - 1: successes in slots 1 and 3 give 0b101, aborts in slots 2 and 6 give
  // 0b100010.
  EXPECT_EQ(Wert("Heizung_WfX_ThDesinfektion_ErfolgreichMaske"), 0b101);
  EXPECT_EQ(Wert("Heizung_WfX_ThDesinfektion_AbgebrochenMaske"), 0b100010);
  // Slot 3 with 9000 is later than slot 1 with 5000.
  EXPECT_EQ(Wert("Heizung_WfX_ThDesinfektion_ErfolgreichNr"), 3);
  EXPECT_EQ(Wert("Heizung_WfX_ThDesinfektion_ErfolgreichZeitstempel"), 9000);
  EXPECT_EQ(Wert("Heizung_WfX_ThDesinfektion_AbgebrochenNr"), 2) << "the strictly latest: the first of two equal";
  EXPECT_EQ(Wert("Error_AktuelleWarnungsMaske"), 1 << 14);
  EXPECT_EQ(Wert("Error_UnquittierteWarnungsMaske"), 1 << 14);
}

}  // namespace
