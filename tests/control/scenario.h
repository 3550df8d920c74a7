// Scenarios of the control application in the running controller on the
// threaded fake host: settings from a fixture file or by name, sensor
// inputs as temperatures (through the sensor's own type) or resistances,
// seconds of virtual time with the host's one-second tick, and every host
// output channel, relay status and value read back. A scenario is a table:
// each row sets its inputs, lets its seconds pass and checks its values.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/controller.h"
#include "control/common/sensors.h"
#include "control/control_fixture.h"
#include "control/settings_fixture.h"
#include "fakehost/fake_host.h"
#include "storage/redundant_storage.h"
#include "values/named_values.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace szenario {

// One row: the inputs, then the seconds, then the checks. An input or check
// name is a value's name, "S<n>" (input n as a temperature in degC, by the
// sensor's type setting, S21 and S22 as ratiometric direct sensors; as a
// check: its 0.1 degC reading), "R<n>" (input n as a resistance in ohms),
// "F21" or "F22" (the relative humidity of that direct sensor, percent) or,
// for checks, "Kanal<k>" (the last value written to host output channel k;
// -1 for none yet).
struct Zeile {
  std::vector<std::pair<std::string, double>> Eingaben;
  int Sekunden;
  std::vector<std::pair<std::string, int32_t>> Erwartet;
};

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Letzte().clear();
    fakehost::ResetAll();
    ValueStore_CopyDefaultsBlock1();
    ValueStore_CopyDefaultsBlock2();
    ValueStore_CopyDefaultsVolatile();
    ASSERT_EQ(Controller_Run(), 0);
    fakehost::threaded::RunFor(500);
    PruefFehler = RamPruefFehler();
  }
  void TearDown() override {
    // Every settings byte the controller changed was reported: a byte
    // changed unreported fails the check of the settings in memory, which
    // takes the block back from storage.
    EXPECT_EQ(RamPruefFehler(), PruefFehler) << "settings changed without a change report";
    fakehost::threaded::Stop();
    fakehost::ResetAll();
  }

  static uint32_t RamPruefFehler() {
    const RedsStatistics* S = RedundantStorage_GetStatistics();
    return static_cast<uint32_t>(S->Block1RamCheckFailures) + S->Block2RamCheckFailures;
  }
  uint32_t PruefFehler = 0;

  static std::map<int32_t, steuerung::Ausgabe>& Letzte() {
    static std::map<int32_t, steuerung::Ausgabe> Kanaele;
    return Kanaele;
  }

  static ValueId Id(const std::string& Name) {
    const ValueId Id = Value_FindIdByName(Name.c_str());
    EXPECT_NE(Id, 0) << Name;
    return Id;
  }
  // Written as the host writes a value raw (reported quietly, so that the
  // storage's check of the settings in memory keeps it).
  static void Setze(const std::string& Name, int32_t Wert) { steuerung::SchreibeRoh(Id(Name), Wert); }
  static void Setze(std::initializer_list<std::pair<const char*, int32_t>> Werte) {
    for (const auto& [Name, Wert] : Werte) Setze(Name, Wert);
  }
  static int32_t Lies(const std::string& Name) { return Value_GetById(Id(Name)); }
  static void Lade(const std::string& Fixtur) { steuerung::LadeEinstellungen(Fixtur); }

  // Seconds of the host's one-second tick, each followed by the passes of
  // the rest of the second.
  static void Sekunden(int Anzahl) {
    for (int S = 0; S < Anzahl; ++S) {
      fakehost::threaded::At(fakehost::Now() + 980000, [] { Controller_OnTimer1s(); });
      fakehost::threaded::RunFor(1000000);
    }
    for (const auto& Call : fakehost::components::OutputCalls()) {
      Letzte()[Call.Channel] = {Call.Channel, Call.Kind, Call.Value};
    }
  }
  // The last write to host channel K: {channel, kind, value}, kind and value
  // -1 when there was none.
  static steuerung::Ausgabe LetzteAusgabe(int32_t K) {
    Sekunden(0);
    const auto It = Letzte().find(K);
    return It != Letzte().end() ? It->second : steuerung::Ausgabe{K, -1, -1};
  }
  static int32_t Kanal(int32_t K) { return LetzteAusgabe(K).Wert; }

  // Input 1..10 of the controller: a resistance, or the resistance that the
  // input's type turns into the temperature (to 0.1 degC).
  static void Widerstand(int32_t Eingang, double Ohm) {
    fakehost::components::SetInput(Eingang - 1, 32, static_cast<int32_t>(Ohm * 1000.0 + 0.5));
  }
  static void Temperatur(int32_t Eingang, double Celsius) {
    const int32_t Typ = Value_GetMember(Eingang, SensorWert::Type);
    const auto Ziel = static_cast<int32_t>(Celsius * 10.0 + (Celsius < 0 ? -0.5 : 0.5));
    // The readings rise with the resistance (an open input reads 8888): the
    // smallest resistance that reads the target.
    double Unten = 101.0, Oben = 5000.0;
    for (int I = 0; I < 60; ++I) {
      const double Mitte = (Unten + Oben) / 2;
      const SensorErgebnis E = Sensoren_WandleWiderstand(Typ, Mitte, 0, 0);
      if (E.Wert_C >= Ziel) {
        Oben = Mitte;
      } else {
        Unten = Mitte;
      }
    }
    auto Milliohm = static_cast<int32_t>(Oben * 1000.0 + 0.5);
    while (Sensoren_WandleWiderstand(Typ, Milliohm / 1000.0, 0, 0).Wert_C < Ziel) ++Milliohm;
    fakehost::components::SetInput(Eingang - 1, 32, Milliohm);
  }

  // The direct analogue sensors S21 and S22 as a ratiometric temperature
  // and humidity sensor (kind 3): the voltages that read the temperature (to
  // 0.1 degC) and the relative humidity (whole percent).
  static int32_t Temperaturkanal(int32_t Sensor) { return Sensor == 21 ? 12 : 10; }
  static void AnalogTemperatur(int32_t Sensor, double Celsius) {
    const double X = (Celsius + (Celsius < 0 ? -0.05 : 0.05) + 66.875) / 218.75;
    fakehost::components::SetVoltage(Temperaturkanal(Sensor), X * 3.3);
  }
  static void Feuchte(int32_t Sensor, double Prozent) {
    fakehost::components::SetVoltage(Temperaturkanal(Sensor) + 1, (Prozent + 13.0) * 3.3 / 125.0);
  }

  static void Eingabe(const std::string& Name, double Wert) {
    if (Name.size() > 1 && Name[0] == 'F' && std::isdigit(static_cast<unsigned char>(Name[1]))) {
      Feuchte(std::stoi(Name.substr(1)), Wert);
      return;
    }
    if (Name.size() > 1 && (Name[0] == 'S' || Name[0] == 'R') && std::isdigit(static_cast<unsigned char>(Name[1]))) {
      const int32_t Eingang = std::stoi(Name.substr(1));
      if (Name[0] == 'S' && (Eingang == 21 || Eingang == 22)) {
        AnalogTemperatur(Eingang, Wert);
      } else if (Name[0] == 'S') {
        Temperatur(Eingang, Wert);
      } else {
        Widerstand(Eingang, Wert);
      }
      return;
    }
    Setze(Name, static_cast<int32_t>(Wert));
  }
  static int32_t Ablesen(const std::string& Name) {
    if (Name.rfind("Kanal", 0) == 0) return Kanal(std::stoi(Name.substr(5)));
    if (Name.size() > 1 && Name[0] == 'S' && std::isdigit(static_cast<unsigned char>(Name[1]))) {
      return Value_GetMember(std::stoi(Name.substr(1)), SensorWert::Wert_C);
    }
    return Lies(Name);
  }

  static void Spiele(const std::vector<Zeile>& Tabelle) {
    int Nr = 0;
    for (const Zeile& Z : Tabelle) {
      ++Nr;
      for (const auto& [Name, Wert] : Z.Eingaben) Eingabe(Name, Wert);
      Sekunden(Z.Sekunden);
      for (const auto& [Name, Wert] : Z.Erwartet) EXPECT_EQ(Ablesen(Name), Wert) << "row " << Nr << ": " << Name;
    }
  }
};

}  // namespace szenario
