// The solar function control (class 6 of the solar system): twelve checks
// of the solar system, each a message with present, latched, new and
// to-send flags in the value table, cleared by its reset bit.
#pragma once

#include <cstdint>

#include "control/solar/solar_loading.h"

enum : int32_t {
  FK_UNTERBRECHUNG = 0,
  FK_KURZSCHLUSS,
  FK_DT_ZU_HOCH,
  FK_NACHTZIRKULATION,
  FK_VLRL_VERTAUSCHT,
  FK_VOLUMENSTROM,
  FK_UEBERDRUCK,
  FK_MINDERDRUCK,
  FK_SPEICHER_MAXIMAL,
  FK_DATENSPEICHER,
  FK_ECHTZEITUHR,
  FK_NEUSTARTS,
  FK_PRUEFUNGEN
};

struct FunktionskontrolleFeld {
  int16_t dTTimer[SOLAR_SPEICHER];
  uint8_t dTMaske;
  int16_t NachtTimer;
  uint8_t VlRlZustand;
  uint8_t VlRlAnzahl;
  int16_t VlRlTimer;
  int16_t VlRlReferenz;
};

// The run-time record shared by the solar relays and the function control.
struct FunktionskontrolleZustand {
  FunktionskontrolleFeld Feld[SOLAR_KOLLEKTORFELDER];
  uint8_t Vorhanden[FK_PRUEFUNGEN];
  uint8_t Gemerkt[FK_PRUEFUNGEN];
  int8_t UnterbrechungNr, KurzschlussNr;  // latched sensor numbers
  uint8_t NachtMaske;
  uint8_t HeuteGekuehlt;
  uint8_t SpeicherMaxMaske;
  uint8_t BereitschaftMaxMaske;
  int16_t DatenspeicherZaehler;
  uint32_t LetzteZeit;
  int16_t UhrZaehler;
};

struct FunktionskontrolleParameter {
  uint8_t Aktiviert[FK_PRUEFUNGEN];
  uint8_t Ruecksetzen[FK_PRUEFUNGEN];
  uint8_t Neu[FK_PRUEFUNGEN];  // result: the message came up this pass
  uint8_t SpeicherMaske;
  int16_t DatenspeicherInkrement;
  uint8_t NeustartErkannt;
  // Results besides the messages.
  uint8_t SpeicherMaxNeu;
  int16_t VolumenstromWf, UeberdruckWf, MinderdruckWf;  // function ids of the objects in alarm
  int8_t VolumenstromSensorNr;
};

// One pass's readings and the records the checks look at.
struct FunktionskontrolleEingaben {
  bool Fahrenheit;
  int32_t UnterbrechungNr, KurzschlussNr;  // the last slot marked this pass, 0 none
  Messung Kollektor[SOLAR_KOLLEKTORFELDER];
  Messung Speicher[SOLAR_SPEICHER];
  const SpeicherZustand* Speicherzustand;
  const LadelogikZustand* Ladelogik;
  const SolarBereitschaftZustand* Bereitschaft;
  bool Volumenstromalarm, Ueberdruck, Minderdruck;
  uint16_t Tageszeit;  // minutes
  uint32_t DatumZeit;
};

void Funktionskontrolle_Schritt(FunktionskontrolleZustand& Z, FunktionskontrolleParameter& P,
                                const FunktionskontrolleEingaben& E);
// The increment of the data-storage check from the storage's error
// statistic and the count already taken (*Gezaehlt, updated).
int32_t Funktionskontrolle_DatenspeicherInkrement(int32_t Statistik, int32_t* Gezaehlt);

// The start of the application: marks the restart that the restart check
// counts and reports in its first pass.
Zvm_Error Funktionskontrolle_Starte();
Zvm_Error Funktionskontrolle_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
void* Funktionskontrolle_ObjektDaten(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
int32_t Funktionskontrolle_FuelleParameter(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, void* Parameter);
int32_t Funktionskontrolle_Ergebnisse(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, const void* Ergebnis,
                                      uint32_t Wort);
void Funktionskontrolle_ResetForTest();
