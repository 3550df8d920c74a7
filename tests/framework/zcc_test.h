// Fixture of the framework tests: a fresh environment with a run-time data
// area and a callback table whose error slot records every report.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakehost/fake_host.h"
#include "framework/zcc_io.h"
#include "framework/zcc_umgebung.h"

namespace zcctest {

// Holds strings rather than the pointers passed in, so a record stays valid whatever happens to
// the caller's text.
struct Fehlermeldung {
  std::string Funktion;
  std::string Pfad;
  std::string Name;
  int32_t Code;
  int32_t Wert;
};

// A static inside an inline function is one object for the whole test program. It outlives each
// test, which is why SetUp clears it.
inline std::vector<Fehlermeldung>& Meldungen() {
  static std::vector<Fehlermeldung> Liste;
  return Liste;
}

// The application's side of the callback table, recording every call: a
// request slot per relay and output (held as posted), and sensors that read
// slot * 100 + capability bit.
struct Anforderung {
  // Each value belongs to the cycle time of the same number; a value whose time is 0 has no
  // effect.
  int32_t Wert1, Wert2;
  uint16_t Taktzeit1, Taktzeit2;
  uint8_t Status;
};

struct Hardware {
  std::vector<std::string> Log;
  // One element more than there are relays, so that the highest slot number is itself a valid
  // index.
  Anforderung Relais[ZCC_ANZAHL_RELAIS + 1];
  Anforderung Ausgang[ZCC_ANZAHL_AUSGAENGE + 1];
};

// The callbacks are plain functions without a fixture pointer, so they reach the shared state
// through here.
inline Hardware& Hw() {
  static Hardware Instanz;
  return Instanz;
}

// Gives the log its form: slot 3 with 50 for 10 and an empty second pair becomes "R3 50/10 0/0".
inline std::string Text(const char* Art, int Slot, int32_t W1, int T1, int32_t W2, int T2) {
  return std::string(Art) + std::to_string(Slot) + " " + std::to_string(W1) + "/" + std::to_string(T1) + " " +
         std::to_string(W2) + "/" + std::to_string(T2);
}

// Status becomes 10 when at least one pair has both value and time above 0, else 9: 50 with time
// 10 gives 10, 50 with time 0 gives 9.
inline uint8_t Poste(Anforderung& A, int32_t W1, uint16_t T1, int32_t W2, uint16_t T2) {
  A = Anforderung{W1, W2, T1, T2, 9};
  if ((W1 > 0 && T1 > 0) || (W2 > 0 && T2 > 0)) A.Status = 10;
  return A.Status;
}

// The larger value among the pairs with a running time, and at least 0: 30 with time 5 beside 80
// with time 0 gives 30.
inline int32_t Wert(const Anforderung& A) {
  int32_t Ergebnis = 0;
  if (A.Taktzeit1 > 0 && A.Wert1 > Ergebnis) Ergebnis = A.Wert1;
  if (A.Taktzeit2 > 0 && A.Wert2 > Ergebnis) Ergebnis = A.Wert2;
  return Ergebnis;
}

inline uint8_t SensorLesen(ZccUmgebung*, uint8_t Sensor, uint16_t Faehigkeit, int32_t* Wert) {
  Hw().Log.push_back("S" + std::to_string(Sensor) + " " + std::to_string(Faehigkeit));
  *Wert = Sensor * 100 + Faehigkeit;
  return ZCC_SENSORSTATUS_GUELTIG;
}
inline uint8_t RelaisSetzen(ZccUmgebung*, uint8_t R, int32_t W1, uint16_t T1, int32_t W2, uint16_t T2) {
  Hw().Log.push_back(Text("R", R, W1, T1, W2, T2));
  return Poste(Hw().Relais[R], W1, T1, W2, T2);
}
inline int32_t RelaisStatus(ZccUmgebung*, uint8_t R, uint8_t* Status) {
  *Status = Hw().Relais[R].Status;
  return Wert(Hw().Relais[R]);
}
inline uint8_t RelaisKopieren(ZccUmgebung*, uint8_t R, uint8_t Folge) {
  Hw().Log.push_back("copy R" + std::to_string(R) + " R" + std::to_string(Folge));
  // Copies the whole request, status included, so later changes to the source slot do not show in
  // the copy.
  Hw().Relais[R] = Hw().Relais[Folge];
  return Hw().Relais[R].Status;
}
inline void RelaisZuruecksetzen(ZccUmgebung*, uint8_t R) {
  Hw().Log.push_back("reset R" + std::to_string(R));
  // Clears values and times but keeps the status, which is read before the slot is overwritten.
  Hw().Relais[R] = Anforderung{0, 0, 0, 0, Hw().Relais[R].Status};
}
inline uint8_t AusgangSetzen(ZccUmgebung*, uint8_t A, int32_t W1, uint16_t T1, int32_t W2, uint16_t T2) {
  Hw().Log.push_back(Text("A", A, W1, T1, W2, T2));
  return Poste(Hw().Ausgang[A], W1, T1, W2, T2);
}
inline int32_t AusgangStatus(ZccUmgebung*, uint8_t A, uint8_t* Status) {
  *Status = Hw().Ausgang[A].Status;
  return Wert(Hw().Ausgang[A]);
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
    Hw() = Hardware{};
    // Hardware{} leaves the status at 0, so the slots are set to 9, the status Poste gives a
    // request without effect.
    for (Anforderung& A : Hw().Relais) A.Status = 9;
    for (Anforderung& A : Hw().Ausgang) A.Status = 9;
    // Filled by position: the order must match the slots of ZccUmgebungCallbacks.
    Rueckrufe = ZccUmgebungCallbacks{SensorLesen,    RelaisSetzen,  RelaisStatus,  RelaisKopieren,
                                     RelaisZuruecksetzen, AusgangSetzen, AusgangStatus, NotiereFehler};
    // Must follow the initialisation above, which drops both references when called with 0.
    Zcc_SetUmgebungCallbacks(&Umgebung, &Rueckrufe);
    Laufzeit = ZccLaufzeitDaten{};
    Zcc_SetLaufzeitDaten(&Umgebung, &Laufzeit);
  }
  void TearDown() override { fakehost::ResetAll(); }

  // The single report since the last call, with its code and value.
  void ErwarteFehler(int32_t Code, int32_t Wert) {
    // A failed assertion leaves only this helper, before element 0 is touched; the calling test
    // goes on.
    ASSERT_EQ(Meldungen().size(), 1u) << "reports: " << Meldungen().size();
    EXPECT_EQ(Meldungen()[0].Code, Code);
    EXPECT_EQ(Meldungen()[0].Wert, Wert);
    EXPECT_EQ(Umgebung.LetzterFehler, Code);
    Meldungen().clear();
  }
  std::vector<std::string> NimmLog() {
    std::vector<std::string> Log;
    // Swapping empties the shared log, so the next call returns only what was recorded since.
    Log.swap(Hw().Log);
    return Log;
  }
  void ErwarteKeinenFehler() {
    // The streamed text is evaluated only when the check fails, and then element 0 exists.
    EXPECT_TRUE(Meldungen().empty()) << Meldungen()[0].Funktion << " " << Meldungen()[0].Name;
    Meldungen().clear();
  }

  ZccUmgebung Umgebung;
  // Umgebung keeps pointers to this table and to Laufzeit, so both must live as long as it does; a
  // test may change a slot directly.
  ZccUmgebungCallbacks Rueckrufe;
  ZccLaufzeitDaten Laufzeit;
};

}  // namespace zcctest
