// Fixture of the framework tests: a fresh environment with a run-time data
// area and a callback table whose error slot records every report.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "framework/zcc_umgebung.h"

namespace zcctest {

struct Fehlermeldung {
  std::string Funktion;
  std::string Pfad;
  std::string Name;
  int32_t Code;
  int32_t Wert;
};

inline std::vector<Fehlermeldung>& Meldungen() {
  static std::vector<Fehlermeldung> Liste;
  return Liste;
}

inline void NotiereFehler(ZccUmgebung*, const char* Funktion, const char* Pfad, uint32_t, const char* Name,
                          int32_t Code, int32_t Wert) {
  Meldungen().push_back({Funktion, Pfad, Name, Code, Wert});
}

class ZccTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    Meldungen().clear();
    std::memset(&Umgebung, 0xA5, sizeof Umgebung);  // the reset must not rely on zeroed memory
    Umgebung.Callbacks = nullptr;
    Umgebung.LaufzeitDaten = nullptr;
    Zcc_InitialisiereUmgebung(&Umgebung, 0);
    Rueckrufe = ZccUmgebungCallbacks{};
    Rueckrufe.Fehler = NotiereFehler;
    Zcc_SetUmgebungCallbacks(&Umgebung, &Rueckrufe);
    Laufzeit = ZccLaufzeitDaten{};
    Zcc_SetLaufzeitDaten(&Umgebung, &Laufzeit);
  }
  void TearDown() override { fakehost::ResetAll(); }

  // The single report since the last call, with its code and value.
  void ErwarteFehler(int32_t Code, int32_t Wert) {
    ASSERT_EQ(Meldungen().size(), 1u) << "reports: " << Meldungen().size();
    EXPECT_EQ(Meldungen()[0].Code, Code);
    EXPECT_EQ(Meldungen()[0].Wert, Wert);
    EXPECT_EQ(Umgebung.LetzterFehler, Code);
    Meldungen().clear();
  }
  void ErwarteKeinenFehler() {
    EXPECT_TRUE(Meldungen().empty()) << Meldungen()[0].Funktion << " " << Meldungen()[0].Name;
    Meldungen().clear();
  }

  ZccUmgebung Umgebung;
  ZccUmgebungCallbacks Rueckrufe;
  ZccLaufzeitDaten Laufzeit;
};

}  // namespace zcctest
