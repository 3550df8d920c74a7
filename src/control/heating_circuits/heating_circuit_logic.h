// One second of a heating circuit, apart from the value store and the
// framework: the flow set point and its reason from the heating curve, the
// operating mode, the weekly timer, summer, frost and the room thermostats;
// cooling with its dew-point guard; the mixer's rest band and pulse cycle and
// the pump. The block class of group 6 fills the parameters from the
// settings, reads the sensors into the inputs and posts the outputs.
// Temperatures are in 0.1 of the environment's unit (degC or degF),
// differences in 0.1 K or 0.1 degR.
#pragma once

#include <cstdint>

constexpr int32_t HK_RAEUME = 5;
constexpr int32_t HK_KEIN_WERT = 8888;
constexpr int32_t HK_KEINE_ANFORDERUNG = -9999;  // no reheating temperature requested

// Betriebsstatus codes.
enum HkCode : int8_t {
  HK_CODE_FREI = 0,
  HK_CODE_DEAKTIVIERT = 2,
  HK_CODE_DEFEKT = 3,
  HK_CODE_RTH_AUS = 5,
  HK_CODE_SCHORNSTEINFEGER = 6,
  HK_CODE_BW_VORRANG = 7,
  HK_CODE_FROSTSCHUTZ = 8,
  HK_CODE_PARTY = 9,
  HK_CODE_SOMMER = 10,
  HK_CODE_FV_AUS = 11,
  HK_CODE_HK_AUS = 12,
  HK_CODE_NACHT = 13,
  HK_CODE_TAG = 14,
  HK_CODE_ESTRICH = 16,
  HK_CODE_KUEHLUNG = 18,
  HK_CODE_UEBERWAERME = 19,
  HK_CODE_PAUSE = 20,
  HK_CODE_NOTAUS = 21,
};

struct HkMessung {
  int32_t Wert;
  bool Gueltig;  // status 7
};

struct HkRaumParameter {
  bool InBenutzung;
  bool Schalter;           // Typ: a switch input instead of a temperature sensor
  int32_t TRaum, dTRaum, dTAbsenkung;
  bool SchaltuhrAktiv;     // the room's weekly timer (active without a timer)
};

struct HkParameter {
  bool Fahrenheit;
  bool Aktiviert;
  int32_t Betriebsart;     // effective mode 0..6
  int32_t Kurvenart;       // 0 none, 1 curve, 2 constant, 3 straight line
  int32_t Heizkurve;       // steepness x 10
  int32_t Raummodus;       // 1 outdoor curve, 2 room influence, 3 room
  int32_t RaumAuswahl, RaumFaktor, RaumBasis;
  bool SchaltuhrAktiv;     // the circuit's weekly timer (active without a timer)
  bool ModusSchaltuhr;     // inactive timer means off instead of night
  int32_t dTTag, dTNacht, TVorgabe, TVorlaufMin, TVorlaufMax;
  int32_t GeradeTA1, GeradeTV1, GeradeTA2, GeradeTV2;
  bool OHeizgrenze, Heizgrenze;
  int32_t TSommerTag, TSommerNacht, tSommerTagEin, tSommerTagAus;
  int32_t MinuteDesTages;
  int32_t FrostModus;      // 0 off, 1 flow sensor, 2 outdoor sensor
  int32_t TFrost, TFrostSoll, FrostLaufzeitS;
  bool SchornsteinfegerLaeuft, OBwVorrang, BwLaeuft;
  bool OFernzugriff, BasModus;
  bool UrlaubAlsNacht;     // holiday mode with holiday days left
  bool Mittelwert;         // outdoor averaging over 300 s windows
  uint32_t Sekunden;       // the environment's seconds counter
  bool RTH_HKaus;
  HkRaumParameter Raum[HK_RAEUME];
  int32_t EstrichSoll;     // mode 6
  // Heat dump.
  bool OUeberwaerme;
  int32_t UeberwaermeEin, UeberwaermeAus, UeberwaermeSoll;
  // Mixer and pump.
  int32_t MischerIntervall, MischerEin, MischerAus;
  bool OPumpeAus;
  int32_t dTPumpeAus;
  // Reheating: its own activation, a stop (solar heat or a solid-fuel
  // boiler), mode 0 "Therm.", 1 "Zone", 2 "Ein/Aus", the switch-on and
  // switch-off differences and the timer state with early start and blocking.
  bool ONachheizung, NhAktiv, NhStopp;
  int32_t NhModus, NhEin, NhAus;
  bool NhSchaltuhrAktiv;
  // After-cooling: mode 0 "Therm.", 1 "Zone", 2 "Ein/Aus", 3 "Absolut".
  bool ONachkuehlung, NkAktiv, NkOStart, NkOStopp;
  int32_t NkModus, NkEin, NkAus, NkTEin, NkTAus, NkStartMin, NkStoppMin;
  // Energy saving: pauses while flow and the energy sensor read close.
  bool OEnergiespar;
  int32_t EnergieAus, EnergiePauseS, EnergieLaufS;
  // Cooling.
  bool Kuehlung;           // System 1 or 2
  bool NurKuehlung;        // System 1
  int32_t KuehlModus;      // 0 outdoor, 1 external switch, 2 both
  bool ExtInvertiert;
  int32_t KuehlTAussen;
  bool KuehlGerade;
  int32_t KuehlTV, KuehlTA1, KuehlTV1, KuehlTA2, KuehlTV2, KuehlMin, KuehlMax;
  bool KuehlOTimer;
  int32_t KuehlTimerEin, KuehlTimerAus;
  int32_t TaupunktModus;   // 0 off, 1 switch, 2 humidity
  int32_t TaupunktErhoehung;
  bool ONotAus;
  int32_t NotAusFeuchte, NotAusHysterese;
  bool UnterMinRuecksetzen;
};

struct HkEingaben {
  HkMessung Vorlauf, Aussen, Fernversteller, Bas, Ueberwaerme, Energie, Speicher1, Speicher2, Nachkuehl1, Nachkuehl2;
  HkMessung Raum[HK_RAEUME];
  HkMessung ExtSchalter, TaupunktSchalter, Feuchte, FeuchteTemperatur;
};

struct HkRaumZustand {
  bool InBenutzung, Heizen, Kuehlen, UnterSoll, Warm, Frost, Gueltig;
  int32_t Abweichung;
};

// The circuit's memory between seconds.
struct HkZustand {
  // Outdoor averaging.
  bool MittelLaeuft;
  uint32_t Fenster;
  int32_t Summe, Anzahl, Aussen;
  int32_t FvZustand, FvKorrektur;
  bool SommerTag, SommerNacht, AussenFrost, VorlaufFrost;
  int32_t FrostZaehler;
  bool FrostLauf;
  bool Ueberwaerme;
  HkRaumZustand Raum[HK_RAEUME];
  bool MischerRuht;
  int32_t Zyklus;
  bool PumpeAus;
  int32_t EsZustand, EsZaehler;
  int32_t NhZustand;  // 0 off, 1 requesting, 2 one second of run-on
  bool NhAnf1, NhAnf2, NhAngefordert;
  bool NkAnf1, NkAnf2, NkAnforderung;  // energy saving: 0 idle, 1 pause, 2 run, 3 waiting
  bool KuehlAnforderung, KuehlAussen, NotAus, UnterMin, UnterMinErsteSekunde;
};

struct HkErgebnis {
  int32_t Soll;
  int8_t Art, Stufe;
  int8_t Code;
  uint32_t Maske;
  int8_t Status;
  int8_t SchalterBetriebsart;
  bool SchalterAktiv;
  bool Pumpe, Oeffnen, Schliessen;
  int32_t Pause;           // seconds of the mixer cycle's pause
  bool RaumRelais[HK_RAEUME];
  bool KuehlRelais, TaupunktRelais, NotAusRelais;
  bool Sommer, Frost, Kuehlt;
  int8_t Modus;  // the effective mode after the room unit's switch
  bool NhRelais1, NhRelais2;
  int32_t NhTemperatur;
  int8_t NkTimer;  // after-cooling timer state: 6 none, 9 outside, 10 inside
  bool NkRelais;
  bool TaupunktGueltig;
  int32_t Taupunkt_C, Taupunkt_F, Taupunkt;  // Taupunkt in the environment's unit
};

// The heating curve's flow temperature (0.1 of the unit) for the outdoor
// temperature T_a and steepness x 10, before the limits.
int32_t Heizkreis_Kurve(int32_t Aussen, int32_t Heizkurve, bool Fahrenheit);
// The Magnus dew point in 0.1 degC from 0.1 degC and percent; humidity below
// 1 % counts as 1 %.
int32_t Heizkreis_Taupunkt(int32_t Temperatur_C, int32_t Feuchte);
// The curve kind of a Heizsystem value; values outside the table take the
// first kind.
int32_t Heizkreis_Kurvenart(int32_t Heizsystem, int32_t System);

void Heizkreis_Sekunde(const HkParameter& P, const HkEingaben& E, HkZustand& Z, HkErgebnis& R);
