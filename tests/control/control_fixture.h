// Fixture of the control tests on the recording host: the settings at their
// defaults, the host components created, the framework set up as at
// start-up; values are named by their names, and a whole control run (the
// one-second step and the slices that carry its seven steps) is one call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/control_steps.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_store.h"
#include "fakehost/fake_host.h"
#include "platform/platform.h"
#include "framework/zcc_umgebung.h"

namespace steuerung {

inline ValueId Id(const std::string& Name) {
  ValueId Id = Value_FindIdByName(Name.c_str());
  EXPECT_NE(Id, 0) << Name;
  return Id;
}

inline int32_t Wert(const std::string& Name) { return Value_GetById(Id(Name)); }
inline void Setze(const std::string& Name, int32_t Wert) { Value_SetRawById(Id(Name), Wert); }

// Actuator records whose owner renews them before every run (as the block
// classes do): without one a record is freed in the third run.
inline std::vector<int32_t>& Besessen() {
  static std::vector<int32_t> Liste;
  return Liste;
}

// One control run: finishes nothing (the last run is complete), starts the
// next and lets the main cycle's slices carry its seven steps to the end.
inline void Durchlauf() {
  for (int32_t Nr : Besessen()) Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
  Controller_OneSecondStep();
  for (int Slice = 0; Slice < 8; ++Slice) Controller_StepSequenceSlice();
}

inline void Durchlaeufe(int Anzahl) {
  for (int I = 0; I < Anzahl; ++I) Durchlauf();
}

struct Ausgabe {
  int32_t Kanal;
  int32_t Art;
  int32_t Wert;
  bool operator==(const Ausgabe&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const Ausgabe& A) {
  return Out << "{" << A.Kanal << ", " << A.Art << ", " << A.Wert << "}";
}

// The last value written to each host channel since the last call.
inline std::vector<Ausgabe> Ausgaben() {
  std::vector<Ausgabe> Liste;
  for (const auto& Call : fakehost::components::OutputCalls()) Liste.push_back({Call.Channel, Call.Kind, Call.Value});
  return Liste;
}

inline Ausgabe LetzteAusgabe(int32_t Kanal) {
  Ausgabe Letzte{Kanal, -1, -1};
  for (const Ausgabe& A : Ausgaben()) {
    if (A.Kanal == Kanal) Letzte = A;
  }
  return Letzte;
}

// The connections fed by the function's channel, as "target/channel" joined
// by ","; "none" when there is none.
inline std::string VerbindungsZiel(const ZccUmgebung* U, uint16_t Quelle, uint8_t Kanal) {
  std::string Ziele;
  for (const ZccAktorVerbindung& V : Zcc_GetLaufzeitDaten(U)->Aktoren.Verbindung) {
    if ((V.Zustand & ZCC_VERBINDUNG_ZUSTANDSMASKE) != ZCC_VERBINDUNG_FREI && V.QuellId == Quelle &&
        V.QuellKanal == Kanal) {
      Ziele += (Ziele.empty() ? "" : ",") + std::to_string(V.ZielId) + "/" + std::to_string(V.ZielKanal);
    }
  }
  return Ziele.empty() ? "none" : Ziele;
}


class SteuerungTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Besessen().clear();
    fakehost::ResetAll();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsBlock2();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Platform_Initialize(1), 0);
    Starte();
  }
  void TearDown() override { fakehost::ResetAll(); }

  // The framework's start-up again, after the settings were changed.
  static void Starte() { ASSERT_EQ(Controller_InitFramework(), 0); }
  // Past the start-up delay, with commissioning completed.
  static void InBetrieb() {
    Setze("InbetriebnahmeAbgeschlossen", 1);
    Durchlaeufe(CONTROLLER_STARTUP_DELAY_SECONDS);
    ASSERT_EQ(Controller_IsStartupDelayOver(), 1);
  }
};

}  // namespace steuerung
