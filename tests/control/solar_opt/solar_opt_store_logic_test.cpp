// Target temperature, after-heating suppression, parallel relay and excess
// heat, apart from the framework.
#include "control/solar_opt/solar_opt_store_logic.h"

#include <gtest/gtest.h>

namespace {

TEST(SolarOptZieltemperatur, RaiseInTenthsWithHysteresisAndNoRiseNoRaise) {
  struct Row {
    int32_t T;
    int16_t Anhebung;
  };
  // Target 65.0, rise 2.0 K: ten times the difference over the rise.
  // On the way up a half-way quotient rounds down, on the way down it holds.
  const Row Rows[] = {{640, 0}, {650, 0}, {670, 10}, {681, 15}, {686, 18}, {685, 18}, {684, 17}, {685, 17}, {700, 25}};
  ZieltemperaturKlasse K{};
  for (const Row& R : Rows) {
    ZieltemperaturResult E{};
    Zieltemperatur_VorKlasse(K);
    Zieltemperatur_Step({true, 650, 20}, {R.T, true}, K, E);
    EXPECT_EQ(K.Z.Anhebung, R.Anhebung) << R.T;
    EXPECT_EQ(E.Status, SOLAR_WF_AKTIV);
    EXPECT_EQ(E.dTZiel, R.T - 650);
    EXPECT_EQ(K.Z.GelaufenDiesenDurchlauf, 0xFF);
  }
  ZieltemperaturKlasse Null{};
  ZieltemperaturResult E{};
  Zieltemperatur_Step({true, 650, 0}, {900, true}, Null, E);
  EXPECT_EQ(Null.Z.Anhebung, 0) << "a rise of 0 never divides";
  Zieltemperatur_Step({true, 650, 20}, {8888, false}, Null, E);
  EXPECT_EQ(E.Status, SOLAR_WF_FEHLER);
  EXPECT_EQ(Null.Z.SensorFehler, 1);
  Zieltemperatur_VorKlasse(Null);
  Zieltemperatur_Step({false, 650, 20}, {700, true}, Null, E);
  EXPECT_EQ(E.Status, SOLAR_WF_NICHT_AKTIV);
  EXPECT_EQ(Null.Z.GelaufenDiesenDurchlauf, 0);
}

TEST(SolarOptStoreRelay, OnWhileItsStoresLoad) {
  struct Row {
    bool Enabled, Daten;
    uint8_t Geladen;
    int32_t Relais, Status;
  };
  const Row Rows[] = {
      {true, true, 0x02, 100, SOLAR_WF_AKTIV}, {true, true, 0x04, 0, SOLAR_WF_INAKTIV},
      {true, false, 0x02, 0, SOLAR_WF_INAKTIV}, {false, true, 0x02, 0, SOLAR_WF_NICHT_AKTIV},
  };
  for (const Row& R : Rows) {
    StoreRelayResult E{};
    StoreRelay_Step({R.Enabled, 0x03}, R.Daten, R.Geladen, E);
    EXPECT_EQ(E.Relais, R.Relais);
    EXPECT_EQ(E.Status, R.Status);
  }
}

UeberwaermeParameters Ueber(bool Variante) { return UeberwaermeParameters{true, 0x01, Variante, 1100, 50, 30}; }
UeberwaermeInputs Kollektor(int32_t Tk, uint8_t Frei) {
  UeberwaermeInputs E{};
  for (SensorReading& K : E.Kollektor) K = {Tk, true};
  E.FreieSpeicher = Frei;
  return E;
}

TEST(SolarOptUeberwaerme, RelayOnlyWhileNoStoreIsFree) {
  struct Row {
    int32_t Tk;
    uint8_t Frei;
    int32_t Relais;
    uint8_t Ventil;
  };
  // Variant set: switching limit 110.0 - 3.0 = 107.0, hysteresis 5.0 K.
  const Row Rows[] = {
      {1060, 0, 0, 0}, {1070, 0, 100, 0}, {1100, 0, 100, 1}, {1100, 1, 0, 0}, {1050, 0, 100, 0},
      {1020, 0, 0, 0},
  };
  UeberwaermeDaten D{};
  for (const Row& R : Rows) {
    UeberwaermeResult E{};
    Ueberwaerme_Step(Ueber(true), Kollektor(R.Tk, R.Frei), D, E);
    EXPECT_EQ(E.Relais, R.Relais) << R.Tk;
    EXPECT_EQ(D.Kopf.Maske, R.Ventil) << R.Tk;
  }
  // Without the variant the limit is the maximum and there is no valve.
  UeberwaermeDaten O{};
  UeberwaermeResult E{};
  Ueberwaerme_Step(Ueber(false), Kollektor(1080, 0), O, E);
  EXPECT_EQ(E.Relais, 0);
  Ueberwaerme_Step(Ueber(false), Kollektor(1100, 0), O, E);
  EXPECT_EQ(E.Relais, 100);
  EXPECT_EQ(O.Kopf.Maske, 0);
  // A flagged collector field does not count.
  UeberwaermeInputs M = Kollektor(1150, 0);
  M.Markiert = 0x01;
  Ueberwaerme_Step(Ueber(true), M, O, E);
  EXPECT_EQ(E.Relais, 0);
}

}  // namespace
