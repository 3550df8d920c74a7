// One heating circuit second by second, apart from the framework: the curve
// and the dew point against the published formulas, the operating-state
// codes, the mixer's band and cycle, frost, cooling with humidity and room
// thermostats.
#include "control/heating_circuits/heating_circuit_logic.h"
#include "control/heating_circuits/heating_circuits.h"
#include "values/named_values.h"
#include "values/value_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The settings of a fresh circuit, in degC.
HkParameter Standard() {
  HkParameter P{};
  P.Aktiviert = true;
  P.Betriebsart = 1;
  P.Kurvenart = 1;
  P.Heizkurve = 10;
  P.Raummodus = 1;
  P.RaumAuswahl = 2;
  P.SchaltuhrAktiv = true;
  P.dTNacht = -50;
  P.TVorgabe = 450;
  P.TVorlaufMin = 200;
  P.TVorlaufMax = 500;
  P.OHeizgrenze = true;
  P.TSommerTag = 200;
  P.TSommerNacht = 140;
  P.tSommerTagEin = 540;
  P.tSommerTagAus = 1260;
  P.MinuteDesTages = 720;
  P.FrostModus = 1;
  P.TFrost = 50;
  P.TFrostSoll = 200;
  P.FrostLaufzeitS = 1800;
  P.MischerIntervall = 4;
  P.MischerEin = 15;
  P.MischerAus = 10;
  P.OPumpeAus = true;
  P.dTPumpeAus = 50;
  P.KuehlTAussen = 280;
  P.KuehlTV = 200;
  P.KuehlTA1 = 200;
  P.KuehlTV1 = 200;
  P.KuehlTA2 = 400;
  P.KuehlTV2 = 100;
  P.KuehlMin = 100;
  P.KuehlMax = 250;
  P.TaupunktErhoehung = 20;
  P.NotAusFeuchte = 95;
  P.NotAusHysterese = 5;
  for (HkRaumParameter& R : P.Raum) {
    R.TRaum = 180;
    R.dTRaum = 5;
    R.dTAbsenkung = 50;
    R.SchaltuhrAktiv = true;
  }
  return P;
}

struct Kreis {
  HkParameter P = Standard();
  HkEingaben E{};
  HkZustand Z{};
  HkErgebnis R{};
  Kreis() {
    E.Vorlauf = {400, true};
    E.Aussen = {0, true};
  }
  const HkErgebnis& Sekunde() {
    Heizkreis_Sekunde(P, E, Z, R);
    ++P.Sekunden;
    return R;
  }
};

// The published heating-curve formula, in degC.
double Kurve(double Aussen, double Steilheit) {
  return 20.0 + 1.843297641 * std::pow(20.0 - Aussen, 0.828739627) * Steilheit;
}
// Cooling only, by outdoor temperature (29.0 degC) with a humidity sensor
// at 25.0 degC.
Kreis Kuehlkreis(int32_t Betriebsart) {
  Kreis K;
  K.P.Mittelwert = false;
  K.P.Betriebsart = Betriebsart;
  K.P.Kuehlung = K.P.NurKuehlung = true;
  K.P.Kurvenart = 0;
  K.P.TaupunktModus = 2;
  K.E.Aussen = {290, true};
  K.E.FeuchteTemperatur = {250, true};
  return K;
}

// Magnus with b = 17.62, c = 243.12 degC.
double Magnus(double T, double Feuchte) {
  const double Gamma = 17.62 * T / (243.12 + T) + std::log(Feuchte / 100.0);
  return 243.12 * Gamma / (17.62 - Gamma);
}

TEST(HeatingCircuitLogic, CurveAndDewPointByTheFormulas) {
  const struct {
    int32_t Aussen, Erwartet;
  } Kurven[] = {{-200, 592}, {-100, 509}, {0, 421}, {100, 324}};
  for (const auto& K : Kurven) {
    EXPECT_EQ(static_cast<int32_t>(std::lround(Kurve(K.Aussen / 10.0, 1.0) * 10)), K.Erwartet);
    EXPECT_EQ(Heizkreis_Kurve(K.Aussen, 10, false), K.Erwartet) << K.Aussen;
  }
  EXPECT_EQ(Heizkreis_Kurve(200, 10, false), 200);
  EXPECT_EQ(Heizkreis_Kurve(250, 10, false), 200);
  // In degF the curve of the same house: 32 degF outdoor.
  EXPECT_NEAR(Heizkreis_Kurve(320, 10, true) / 10.0, 42.1 * 9 / 5 + 32, 0.3);

  const struct {
    int32_t Feuchte, Erwartet;
  } Punkte[] = {{50, 139}, {80, 213}, {100, 250}};
  for (const auto& P : Punkte) {
    EXPECT_EQ(static_cast<int32_t>(std::lround(Magnus(25.0, P.Feuchte) * 10)), P.Erwartet);
    EXPECT_EQ(Heizkreis_Taupunkt(250, P.Feuchte), P.Erwartet) << P.Feuchte;
  }
  // 0 % counts as 1 %: a finite dew point far below the temperature.
  EXPECT_EQ(Heizkreis_Taupunkt(250, 0), Heizkreis_Taupunkt(250, 1));
  EXPECT_LT(Heizkreis_Taupunkt(250, 0), -300);
}

TEST(HeatingCircuitLogic, CurveKindFromHeatingSystem) {
  const int32_t Erwartet[] = {0, 1, 2, 3, 1, 1};
  for (int32_t H = 0; H <= 5; ++H) EXPECT_EQ(Heizkreis_Kurvenart(H, 0), Erwartet[H]) << H;
  // Outside the table: the first kind, the curve.
  EXPECT_EQ(Heizkreis_Kurvenart(9, 0), 1);
  EXPECT_EQ(Heizkreis_Kurvenart(-3, 2), 1);
  EXPECT_EQ(Heizkreis_Kurvenart(1, 1), 0) << "cooling only";
}

// Day mode, curve 1.0, outdoor 0.0: 42.1; the mixer opens 4 s and pauses
// 8 s at 35.0, rests at 41.5 and 43.0, closes at 43.6; outdoor 20.0 is
// summer.
TEST(HeatingCircuitLogic, DayModeMixerAndSummer) {
  Kreis K;
  K.P.Mittelwert = false;
  K.E.Vorlauf = {350, true};
  std::string Auf;
  for (int S = 0; S < 24; ++S) {
    const HkErgebnis& R = K.Sekunde();
    ASSERT_EQ(R.Soll, 421);
    ASSERT_EQ(R.Code, HK_CODE_TAG);
    ASSERT_EQ(R.Art, 6);
    ASSERT_EQ(R.Stufe, 4);
    EXPECT_TRUE(R.Pumpe);
    EXPECT_FALSE(R.Schliessen);
    EXPECT_EQ(R.Pause, 8);
    Auf += R.Oeffnen ? '1' : '0';
  }
  EXPECT_EQ(Auf, "111100000000111100000000");
  EXPECT_EQ(K.R.Status, 10);
  const struct {
    int32_t Vorlauf;
    bool Auf, Zu;
  } Schritte[] = {{415, false, false}, {430, false, false}, {436, false, true}, {433, false, true}, {431, false, false}};
  for (const auto& S : Schritte) {
    K.E.Vorlauf = {S.Vorlauf, true};
    K.Z.Zyklus = 0;
    const HkErgebnis& R = K.Sekunde();
    EXPECT_EQ(R.Oeffnen, S.Auf) << S.Vorlauf;
    EXPECT_EQ(R.Schliessen, S.Zu) << S.Vorlauf;
  }
  K.E.Aussen = {200, true};
  const HkErgebnis& R = K.Sekunde();
  EXPECT_EQ(R.Code, HK_CODE_SOMMER);
  EXPECT_EQ(R.Soll, 0);
  EXPECT_FALSE(R.Pumpe);
  EXPECT_FALSE(R.Oeffnen || R.Schliessen);
  EXPECT_EQ(R.Status, 9);
}

TEST(HeatingCircuitLogic, MixerPauseAndPumpOff) {
  const struct {
    int32_t Abweichung, Pause;
  } Pausen[] = {{15, 40}, {71, 8}, {600, 1}, {-600, 1}};
  for (const auto& P : Pausen) {
    Kreis K;
    K.P.Mittelwert = false;
    K.P.OPumpeAus = false;
    K.P.TVorlaufMax = 1000;
    K.E.Vorlauf = {421 + P.Abweichung, true};
    EXPECT_EQ(K.Sekunde().Pause, P.Pause) << P.Abweichung;
  }
  // Pump off at TVorlaufMax + 5.0 K, on again at TVorlaufMax.
  Kreis K;
  K.P.Mittelwert = false;
  const struct {
    int32_t Vorlauf;
    bool Pumpe;
  } Pumpe[] = {{540, true}, {550, false}, {510, false}, {500, true}};
  for (const auto& S : Pumpe) {
    K.E.Vorlauf = {S.Vorlauf, true};
    EXPECT_EQ(K.Sekunde().Pumpe, S.Pumpe) << S.Vorlauf;
  }
}

// Frost on the flow sensor in mode "Aus": flow 4.0 runs the pump at 20.0
// with code 8 for the run time, although the flow warms at once.
TEST(HeatingCircuitLogic, FrostRunAtTheFlow) {
  Kreis K;
  K.P.Mittelwert = false;
  K.P.Betriebsart = 5;
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_HK_AUS);
  EXPECT_FALSE(K.R.Pumpe);
  K.E.Vorlauf = {40, true};
  EXPECT_EQ(K.Sekunde().Soll, 200);
  EXPECT_EQ(K.R.Code, HK_CODE_FROSTSCHUTZ);
  EXPECT_EQ(K.R.Art, 11);
  EXPECT_TRUE(K.R.Pumpe);
  K.E.Vorlauf = {150, true};
  for (int S = 2; S <= 1800; ++S) {
    ASSERT_EQ(K.Sekunde().Code, HK_CODE_FROSTSCHUTZ) << S;
    ASSERT_TRUE(K.R.Pumpe);
  }
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_HK_AUS);
  EXPECT_FALSE(K.R.Pumpe);
  // Frost raises, never lowers: day mode keeps its own higher set point.
  K.P.Betriebsart = 1;
  K.E.Vorlauf = {40, true};
  EXPECT_EQ(K.Sekunde().Soll, 421);
  EXPECT_EQ(K.R.Code, HK_CODE_TAG);
}

// Cooling by outdoor temperature with a humidity sensor: the set point
// stays 2.0 K above the dew point; 95 % stops the pump with the emergency
// relay, 92 % holds, 90 % resumes (dew point 23.2: the floor of 25.2 is
// held to the cooling maximum of 25.0).
TEST(HeatingCircuitLogic, CoolingWithHumidity) {
  Kreis K = Kuehlkreis(0);
  K.P.ONotAus = true;
  K.E.Vorlauf = {240, true};
  const struct {
    int32_t Feuchte, Soll, Code;
    bool Pumpe, NotAus;
  } Schritte[] = {
      {80, 233, HK_CODE_KUEHLUNG, true, false}, {95, 0, HK_CODE_NOTAUS, false, true},
      {92, 0, HK_CODE_NOTAUS, false, true},     {90, 250, HK_CODE_KUEHLUNG, true, false},
  };
  for (const auto& S : Schritte) {
    K.E.Feuchte = {S.Feuchte, true};
    const HkErgebnis& R = K.Sekunde();
    EXPECT_EQ(R.Soll, S.Soll) << S.Feuchte;
    EXPECT_EQ(R.Code, S.Code) << S.Feuchte;
    EXPECT_EQ(R.Pumpe, S.Pumpe) << S.Feuchte;
    EXPECT_EQ(R.NotAusRelais, S.NotAus) << S.Feuchte;
    EXPECT_EQ(R.Taupunkt_C, Heizkreis_Taupunkt(250, S.Feuchte));
  }
  EXPECT_EQ(K.R.Stufe, 5);
  // A flow above the cooling set point opens the mixer (cooling is reversed).
  K.E.Feuchte = {50, true};
  K.E.Vorlauf = {300, true};
  K.Z.Zyklus = 0;
  EXPECT_TRUE(K.Sekunde().Oeffnen);
  // A failed humidity reading stops through the emergency stop.
  K.E.Feuchte = {0, false};
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_NOTAUS);
}

// The cooling set point: the dew point + 2.0 K raises the constant 20.0 degC,
// a third of the remote adjustment is added, and the cooling limits bound
// the result last, the dew-point raise included.
TEST(HeatingCircuitLogic, CoolingLimitsComeLast) {
  const struct {
    int32_t Feuchte, Fernversteller, Min, Max, Soll;
  } Faelle[] = {
      {80, 0, 100, 250, 233},     // dew point 21.3: raised to 23.3
      {70, 0, 100, 200, 200},     // dew point 19.1: 21.1 held to the maximum of 20.0
      {90, 0, 100, 250, 250},     // dew point 23.2: 25.2 held to 25.0
      {80, -120, 100, 250, 193},  // 23.3 - 4.0: the adjustment applies below the raise
      {40, -120, 100, 250, 160},  // a low dew point: 20.0 - 4.0
      {40, -120, 180, 250, 180},  // held to the minimum
      {40, 120, 100, 220, 220},   // 20.0 + 4.0, held to the maximum
  };
  for (const auto& F : Faelle) {
    Kreis K = Kuehlkreis(1);
    K.P.OFernzugriff = true;
    K.P.KuehlMin = F.Min;
    K.P.KuehlMax = F.Max;
    K.E.Feuchte = {F.Feuchte, true};
    K.E.Fernversteller = {F.Fernversteller, true};
    EXPECT_EQ(K.Sekunde().Code, HK_CODE_KUEHLUNG) << F.Feuchte << " " << F.Fernversteller;
    EXPECT_EQ(K.R.Soll, F.Soll) << F.Feuchte << " " << F.Fernversteller << " " << F.Min << ".." << F.Max;
  }
}

TEST(HeatingCircuitLogic, OutdoorAverage) {
  Kreis K;
  K.P.Mittelwert = true;
  K.P.Sekunden = 600;
  K.E.Aussen = {100, true};
  K.Sekunde();
  EXPECT_EQ(K.Z.Aussen, 100);
  K.E.Aussen = {300, true};
  for (int S = 1; S < 300; ++S) K.Sekunde();
  EXPECT_EQ(K.Z.Aussen, 100) << "the first reading holds through its window";
  K.Sekunde();
  EXPECT_EQ(K.Z.Aussen, (100 + 299 * 300) / 300);
  K.E.Aussen = {0, false};
  EXPECT_EQ(K.Sekunde().Soll, 450) << "no outdoor reading: TVorlaufMax - 5.0 K";
  EXPECT_EQ(K.Z.Aussen, HK_KEIN_WERT);
}

// Room thermostat 1 (18.0 degC, 0.5 K) with RTH_HKaus: 20.5 is warm enough
// and switches relay and circuit off; 17.5 demands heat; a failed sensor
// keeps demanding.
TEST(HeatingCircuitLogic, RoomThermostat) {
  Kreis K;
  K.P.Mittelwert = false;
  K.P.RTH_HKaus = true;
  K.P.Raum[0].InBenutzung = true;
  const struct {
    int32_t Raum;
    bool Gueltig, Relais;
    int32_t Code;
  } Schritte[] = {{205, true, false, HK_CODE_RTH_AUS}, {178, true, false, HK_CODE_RTH_AUS},
                  {175, true, true, HK_CODE_TAG},      {179, true, true, HK_CODE_TAG},
                  {180, true, false, HK_CODE_RTH_AUS}, {0, false, true, HK_CODE_TAG}};
  for (const auto& S : Schritte) {
    K.E.Raum[0] = {S.Raum, S.Gueltig};
    const HkErgebnis& R = K.Sekunde();
    EXPECT_EQ(R.RaumRelais[0], S.Relais) << S.Raum;
    EXPECT_EQ(R.Code, S.Code) << S.Raum;
    EXPECT_EQ(R.Pumpe, S.Code == HK_CODE_TAG) << S.Raum;
  }
  // Setback 5.0 K with the room timer off: heat from 12.5, off at 13.0.
  K.P.Raum[0].SchaltuhrAktiv = false;
  const struct {
    int32_t Raum;
    bool Relais;
  } Absenkung[] = {{140, false}, {125, true}, {129, true}, {130, false}};
  for (const auto& S : Absenkung) {
    K.E.Raum[0] = {S.Raum, true};
    EXPECT_EQ(K.Sekunde().RaumRelais[0], S.Relais) << S.Raum;
  }
  // Room frost at 4.8 with the relay forced on, cleared at 6.0.
  K.P.Raum[0].SchaltuhrAktiv = true;
  K.E.Raum[0] = {48, true};
  K.Sekunde();
  EXPECT_TRUE(K.R.Frost);
  K.E.Raum[0] = {60, true};
  K.Sekunde();
  EXPECT_FALSE(K.R.Frost);
}

// Energy saving with a 1-minute pause and run: close readings pause the
// circuit (code 20, no pump), then it runs a minute and pauses again.
TEST(HeatingCircuitLogic, EnergySaving) {
  Kreis K;
  K.P.Mittelwert = false;
  K.P.OEnergiespar = true;
  K.P.EnergieAus = 40;
  K.P.EnergiePauseS = 60;
  K.P.EnergieLaufS = 60;
  K.E.Energie = {380, true};
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_TAG) << "the pause code follows from the next second";
  EXPECT_FALSE(K.R.Pumpe) << "the pump stops at once";
  EXPECT_EQ(K.Z.EsZustand, 1);
  for (int S = 1; S < 60; ++S) {
    ASSERT_EQ(K.Sekunde().Code, HK_CODE_PAUSE) << S;
    ASSERT_FALSE(K.R.Pumpe);
    ASSERT_EQ(K.R.Soll, 0);
  }
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_PAUSE);
  EXPECT_EQ(K.Z.EsZustand, 2);
  for (int S = 0; S < 59; ++S) ASSERT_EQ(K.Sekunde().Code, HK_CODE_TAG) << S;
  K.Sekunde();
  EXPECT_EQ(K.Z.EsZustand, 1) << "still close: another pause";
  K.E.Energie = {0, false};
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_PAUSE);
  EXPECT_EQ(K.Z.EsZustand, 3) << "a failed energy sensor waits";
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_TAG);
}

// Reheating "Therm." on the store sensor against the day set point 42.1:
// on at 5.0 K above it and below, off at 15.0 K above; the second output
// runs on for one second; the temperature asked of the heat demand is the
// set point plus 15.0 K.
TEST(HeatingCircuitLogic, Reheating) {
  Kreis K;
  K.P.Mittelwert = false;
  K.P.ONachheizung = K.P.NhAktiv = K.P.NhSchaltuhrAktiv = true;
  K.P.NhEin = 50;
  K.P.NhAus = 150;
  const struct {
    int32_t Speicher;
    bool Gueltig, Relais1, Relais2;
    int32_t Temperatur;
  } Schritte[] = {
      {480, true, false, false, HK_KEINE_ANFORDERUNG}, {471, true, true, true, 571},
      {560, true, true, true, 571},                    {571, true, false, true, HK_KEINE_ANFORDERUNG},
      {560, true, false, false, HK_KEINE_ANFORDERUNG}, {400, true, true, true, 571},
      {0, false, false, false, HK_KEINE_ANFORDERUNG},
  };
  for (const auto& S : Schritte) {
    K.E.Speicher1 = {S.Speicher, S.Gueltig};
    const HkErgebnis& R = K.Sekunde();
    EXPECT_EQ(R.NhRelais1, S.Relais1) << S.Speicher;
    EXPECT_EQ(R.NhRelais2, S.Relais2) << S.Speicher;
    EXPECT_EQ(R.NhTemperatur, S.Temperatur) << S.Speicher;
  }
  // The reference follows the reheating's timer in auto mode: with the timer blocked it
  // is the night set point 37.1, so a store at 42.5 asks for nothing; under
  // the day set point 42.1 it does.
  K.E.Speicher1 = {425, true};
  K.P.Betriebsart = 0;
  K.P.NhSchaltuhrAktiv = false;
  EXPECT_FALSE(K.Sekunde().NhRelais1) << "5.4 K above 37.1";
  K.P.NhSchaltuhrAktiv = true;
  EXPECT_TRUE(K.Sekunde().NhRelais1);
  // Domestic hot water first: off at once, without run-on.
  K.P.OBwVorrang = K.P.BwLaeuft = true;
  EXPECT_FALSE(K.Sekunde().NhRelais2);
  // "Ein/Aus" follows the pump.
  K.P.OBwVorrang = K.P.BwLaeuft = false;
  K.P.NhModus = 2;
  EXPECT_TRUE(K.Sekunde().NhRelais1);
  EXPECT_EQ(K.R.NhTemperatur, 421);
  K.P.Betriebsart = 5;
  EXPECT_FALSE(K.Sekunde().NhRelais1);
}

// After-cooling "Therm." against the cooling set point 23.3: on at 21.3
// and above, off at 16.3 and below; only while the circuit cools and the
// timer window (with its start optimisation) allows.
TEST(HeatingCircuitLogic, AfterCooling) {
  Kreis K = Kuehlkreis(0);
  K.P.ONachkuehlung = K.P.NkAktiv = true;
  K.P.NkEin = -20;
  K.P.NkAus = -70;
  K.E.Feuchte = {80, true};
  K.E.Vorlauf = {240, true};
  const struct {
    int32_t Sensor;
    bool Relais;
  } Schritte[] = {{200, false}, {213, true}, {170, true}, {163, false}, {0, false}};
  for (const auto& S : Schritte) {
    K.E.Nachkuehl1 = {S.Sensor, S.Sensor != 0};
    EXPECT_EQ(K.Sekunde().NkRelais, S.Relais) << S.Sensor;
    EXPECT_EQ(K.R.NkTimer, 6);
  }
  K.E.Nachkuehl1 = {250, true};
  K.P.KuehlOTimer = true;
  K.P.KuehlTimerEin = 780;  // 13:00, one hour ahead
  K.P.KuehlTimerAus = 1080;
  EXPECT_FALSE(K.Sekunde().NkRelais);
  EXPECT_EQ(K.R.NkTimer, 9);
  K.P.NkOStart = true;
  K.P.NkStartMin = 60;
  EXPECT_TRUE(K.Sekunde().NkRelais);
  EXPECT_EQ(K.R.NkTimer, 10);
  K.P.NkModus = 3;  // "Absolut": 12.0 on, 8.0 off; no optimisation
  EXPECT_FALSE(K.Sekunde().NkRelais);
  K.P.KuehlOTimer = false;
  K.P.NkTEin = 120;
  K.P.NkTAus = 80;
  K.E.Nachkuehl1 = {130, true};
  EXPECT_TRUE(K.Sekunde().NkRelais);
  K.E.Nachkuehl1 = {90, true};
  EXPECT_TRUE(K.Sekunde().NkRelais);
  K.E.Nachkuehl1 = {80, true};
  EXPECT_FALSE(K.Sekunde().NkRelais);
  K.P.NkModus = 2;
  K.E.Aussen = {250, true};
  EXPECT_FALSE(K.Sekunde().NkRelais) << "no cooling, no after-cooling";
}

TEST(HeatingCircuitLogic, RemoteAdjusterAndFault) {
  Kreis K;
  K.P.Mittelwert = false;
  K.P.OFernzugriff = true;
  K.E.Fernversteller = {-150, true};
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_FV_AUS);
  K.E.Fernversteller = {150, true};
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_PARTY);
  EXPECT_EQ(K.R.Soll, 500);
  K.E.Fernversteller = {20, true};
  EXPECT_EQ(K.Sekunde().Soll, 441);
  K.E.Vorlauf = {0, false};
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_DEFEKT);
  EXPECT_EQ(K.R.Status, 8);
  K.E.Vorlauf = {400, true};
  K.P.Aktiviert = false;
  EXPECT_EQ(K.Sekunde().Code, HK_CODE_DEAKTIVIERT);
  EXPECT_EQ(K.R.Status, 6);
}

// Each circuit's values at the same distance from its root; the block ends
// with Nachkuehlung_Aktiviert, 542 above the root.
TEST(HeatingCircuitLogic, ValueBlock) {
  using W = Heizung_HeizkreisWert;
  EXPECT_EQ(Value_IdOf(1, W::Wurzel), 14279);
  EXPECT_EQ(Value_IdOf(7, W::Nachkuehlung_Aktiviert), 18109);
  for (int32_t N = 1; N <= 7; ++N) {
    EXPECT_EQ(Value_IdOf(N, W::Wurzel), Heizkreis_GetBasis(N));
    EXPECT_EQ(Value_IdOf(N, W::Nachkuehlung_Aktiviert) - Value_IdOf(N, W::Wurzel), 542);
    EXPECT_EQ(Value_IdOf(N, W::SchaltuhrNr) - Value_IdOf(N, W::Wurzel), 135);
  }
  EXPECT_EQ(Heizkreis_FindeObjektVonWertId(15375), 3);
  EXPECT_EQ(Heizkreis_FindeObjektVonWertId(15922), 3);
  EXPECT_EQ(Heizkreis_FindeObjektVonWertId(14278), 0);
  EXPECT_EQ(Heizkreis_FindeObjektVonWertId(18114), 7);
  EXPECT_EQ(Heizkreis_FindeObjektVonWertId(18115), 0);
  EXPECT_EQ(Heizkreis_GetBasis(0), 0);
  EXPECT_EQ(Heizkreis_GetBasis(8), 0);
}

// The circuit entries: the seven settings records lie one after another,
// each entry names its records, value block, screed-drying record and Name
// value; any other number gives the all-zero entry and no descriptor.
TEST(HeatingCircuitLogic, ObjectsAndDescriptors) {
  using W = Heizung_HeizkreisWert;
  auto Ort = [](ValueId Id) { return static_cast<uint8_t*>(Value_FindDescriptor(Id)->Target.Variable()); };
  for (int32_t N = 1; N <= 7; ++N) {
    const HeizkreisObjekt& O = Heizkreis_GetObjekt(N);
    const HeizkreisDeskriptor* D = Heizkreis_GetDescriptor(N);
    ASSERT_EQ(D, &O.Deskriptor);
    EXPECT_EQ(O.Basis, Heizkreis_GetBasis(N));
    EXPECT_EQ(O.NameId, Value_IdOf(N, W::Name));
    EXPECT_EQ(O.NameId, O.Basis + 1);
    EXPECT_EQ(D->Einstellung + 318, Ort(Value_IdOf(N, W::Nr)));
    EXPECT_EQ(D->Einstellung + 326, Ort(Value_IdOf(N, W::Betriebsart)));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(D->Brennerstarts), Ort(Value_IdOf(N, W::Brennerstarts)));
    EXPECT_EQ(D->Status + 78, Ort(Value_IdOf(N, W::Status)));
    const std::string Estrich = "Heizung_Estrichtrocknung_Heizkreis" + std::to_string(N) + "_FehlerTimer1";
    EXPECT_EQ(O.Estrichueberwachung, Ort(Value_FindIdByName(Estrich.c_str())));
    EXPECT_NE(O.Daten, nullptr);
    if (N > 1) {
      EXPECT_EQ(D->Einstellung - Heizkreis_GetDescriptor(N - 1)->Einstellung, 350);
      EXPECT_NE(O.Daten, Heizkreis_GetObjekt(N - 1).Daten);
    }
  }
  for (int32_t N : {0, 8, -1}) {
    const HeizkreisObjekt& Leer = Heizkreis_GetObjekt(N);
    EXPECT_EQ(Heizkreis_GetDescriptor(N), nullptr) << N;
    EXPECT_EQ(Leer.Deskriptor.Einstellung, nullptr);
    EXPECT_EQ(Leer.Deskriptor.Brennerstarts, nullptr);
    EXPECT_EQ(Leer.Deskriptor.Status, nullptr);
    EXPECT_EQ(Leer.Daten, nullptr);
    EXPECT_EQ(Leer.Basis, 0);
    EXPECT_EQ(Leer.Estrichueberwachung, nullptr);
    EXPECT_EQ(Leer.NameId, 0);
  }
}

}  // namespace
