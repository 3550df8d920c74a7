// The solar system (block group 1): collector fields, stores and the single
// solar classes, their shared run-time records, and the loading release
// that tells each collector field which stores it may load.
//
// Masks: bit n-1 for collector field or store n. Temperatures and
// differences in 0.1 units of the environment's unit.
#pragma once

#include <cstdint>

#include "control/solar/solar_function_records.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"

constexpr int32_t SOLAR_GRUPPE = 1;
constexpr int32_t SOLAR_KOLLEKTORFELDER = 3;
constexpr int32_t SOLAR_SPEICHER = 5;
constexpr int32_t SOLAR_KLASSEN = 8;
constexpr int32_t SOLAR_OBJEKTE = 14;

enum : int32_t {
  SOLAR_KLASSE_KOL = 1,
  SOLAR_KLASSE_SP = 2,
  SOLAR_KLASSE_FREIGABE = 3,
  SOLAR_KLASSE_LADELOGIK = 4,
  SOLAR_KLASSE_RELAIS = 5,
  SOLAR_KLASSE_FUNKTIONSKONTROLLE = 6,
  SOLAR_KLASSE_URLAUB = 7,
  SOLAR_KLASSE_UEBERWAERMEABFUHR = 8,
};

constexpr uint32_t SOLAR_TYP_KOL = 0xA9680338u;
constexpr uint32_t SOLAR_TYP_SP = 0xD9ED1874u;
constexpr uint32_t SOLAR_TYP_FREIGABE = 0x748BD5D6u;
constexpr uint32_t SOLAR_TYP_LADELOGIK = 0xBAA5726Du;
constexpr uint32_t SOLAR_TYP_RELAIS = 0xA351BE5Au;
constexpr uint32_t SOLAR_TYP_FUNKTIONSKONTROLLE = 0xAF25A61Cu;
constexpr uint32_t SOLAR_TYP_URLAUB = 0x6F782115u;
// The flow and pressure monitoring classes of the solar optional functions.
constexpr uint32_t SOLAR_TYP_VOLUMENSTROM = 0x9791181Cu;
constexpr uint32_t SOLAR_TYP_DRUCK = 0x0872E8BAu;
constexpr uint32_t SOLAR_TYP_UEBERWAERME = 0xB1579CB5u;

// ---- Shared run-time records of collectors and stores.

struct KollektorZustand {
  uint8_t Konfiguriert;
  uint8_t Sensorfehler;
  uint8_t Notabschaltung;
  uint8_t Freigegeben;
  uint8_t Gesperrt;       // fault | emergency | not configured
  uint8_t LaedtNicht;     // blocked | not released
  uint16_t Sensor[SOLAR_KOLLEKTORFELDER];
};

struct SpeicherFeldBlock {
  uint8_t Einschalten;          // Tc - Ts reached dTein (dTaus)
  uint8_t EinschaltenVlRl;      // the same by flow and return
  uint8_t LadenGewuenscht;
  uint8_t Reserve;
  int16_t DifferenzMinusSoll[SOLAR_SPEICHER];
  int16_t Drehzahlstufen[SOLAR_SPEICHER];
  uint16_t Differenz[SOLAR_SPEICHER];
};

struct SpeicherZustand {
  uint8_t Fehler[SOLAR_SPEICHER];    // bit k: sensor k of the store's four
  uint8_t Grenze1[SOLAR_SPEICHER];
  uint8_t Grenze2[SOLAR_SPEICHER];
  uint8_t Maximum[SOLAR_SPEICHER];
  uint8_t Konfiguriert;
  uint8_t Inaktiv;
  uint8_t Sensorfehler;
  uint8_t Grenze1Erreicht;
  uint8_t Grenze2Erreicht;
  uint8_t MaximumErreicht;
  uint8_t TmaxPlus5;
  uint8_t TmaxPlus10;
  uint8_t TsollErreicht;
  uint8_t Reserve;
  SpeicherFeldBlock Feld[SOLAR_KOLLEKTORFELDER];
  int8_t Vorrang[SOLAR_SPEICHER];
  uint8_t MinDrehzahl[SOLAR_SPEICHER];
  int16_t tMin[SOLAR_SPEICHER];
  int16_t dTsoll[SOLAR_SPEICHER];
  int16_t Anstieg[SOLAR_SPEICHER];
  uint8_t GesperrtLaden;        // blocked for loading
  uint8_t GesperrtLaden2;       // its second copy
  uint8_t GesperrtGrenze2;      // blocked at limit 2
  uint8_t Reihenfolge[SOLAR_SPEICHER];  // store indexes, hottest first
  uint16_t Sensor[SOLAR_SPEICHER];
};

// ---- The loading release.

struct SolarFreigabeFeld {
  uint8_t Gesperrt;
  uint8_t NichtLadbar;
  uint8_t GesperrtGrenze2;
  uint8_t Reserve;
  int16_t Timer[SOLAR_SPEICHER];
  uint8_t Zustand[SOLAR_SPEICHER];  // 0 idle, 1 drainback filling, 2 minimum run, 3 running
  uint8_t Anfordernd;
  uint8_t Bereitschaft;
  uint8_t Verfuegbar;
  uint8_t AnforderndLadbar;
  uint8_t Fortschritt[SOLAR_SPEICHER];
  uint8_t Mindestlauf;
  uint8_t Reserve2;
};

struct SolarFreigabeZustand {
  SolarFreigabeFeld Feld[SOLAR_KOLLEKTORFELDER];
  uint8_t GesperrtAlle;
  uint8_t NichtLadbarAlle;
  uint8_t GesperrtGrenze2Alle;
  uint8_t FelderOhneSpeicher;
  uint8_t FelderOhneSpeicherNichtLadbar;
  uint8_t BereitschaftAlle;
  uint8_t Ladbar;
  uint8_t Angefordert;
  uint8_t FelderMitAnforderung;
  uint8_t MindestlaufVerfuegbar;
  uint8_t KleinsterFortschritt;
};

enum : uint8_t {
  FREIGABE_RUHE = 0,
  FREIGABE_FUELLEN = 1,
  FREIGABE_MINDESTLAUF = 2,
  FREIGABE_LAEUFT = 3,
};


struct LadelogikZustand;

// The solar run-time table: the records through which the solar classes of
// groups 1 and 2 reach one another.
constexpr int32_t SOLAR_AKTOR_IDS = 22;
// Words: collector pumps 0..2, collector valves 3..5, the common pump 6,
// store pumps 7..11, store valves 12..16, second store valves 17..21.
constexpr int32_t SOLAR_WORT_KOLLEKTORPUMPE = 0;
constexpr int32_t SOLAR_WORT_KOLLEKTORVENTIL = 3;
constexpr int32_t SOLAR_WORT_GEMEINSAME_PUMPE = 6;
constexpr int32_t SOLAR_WORT_SPEICHERPUMPE = 7;
constexpr int32_t SOLAR_WORT_SPEICHERVENTIL = 12;
constexpr int32_t SOLAR_WORT_SPEICHERVENTIL2 = 17;
struct SolarLaufzeitTabelle {
  KollektorZustand* Kollektoren;
  SpeicherZustand* Speicher;
  SolarFreigabeZustand* Freigabe;
  const SolarBereitschaftZustand* Bereitschaft;
  LadelogikZustand* Ladelogik;
  // The solar optional functions' records; null while the function is absent.
  const SolarBypassZustand* Bypass;
  const SolarRoehrenkollektorZustand* Roehrenkollektor;
  const SolarFrostschutzZustand* Frostschutz;
  const SolarAnstiegZustand* Anstieg;
  const SolarCsBypassZustand* CsBypass;
  const SolarDrainbackZustand* Drainback;
  const SolarExtWTZustand* ExtWT;
  const SolarZieltemperaturZustand* Zieltemperatur;
  uint16_t KlasseUeberwaerme;       // class references (class << 8 | group)
  uint16_t KlasseVolumenstrom;
  uint16_t KlasseDruck;
  uint16_t RelaisVerbindung[SOLAR_AKTOR_IDS];
  uint16_t AktorFunktion[SOLAR_AKTOR_IDS];
};

// The table, or null when the environment has no run-time data area.
SolarLaufzeitTabelle* Solar_GetLaufzeitRecord(const ZccUmgebung* Umgebung);
// Clears the table's links and ids and sets its references (the records
// themselves keep their state).
void Solar_LeereLaufzeitTabelle(const ZccUmgebung* Umgebung);
// Notes a scheme actuator function id in the table, in the word of its
// function number and index (collector pumps 2.c, collector valves 3.c, the
// common pump 4.0, store pumps 6.s, store valves 7.s and 8.s).
void Solar_NotiereAktorFunktion(const ZccUmgebung* Umgebung, uint16_t FunktionsId);

// The object tables: the places of collector field n's (1..3) and store n's
// (1..5) records. Any other number gives the empty entry, all null, for
// which the user functions do nothing.
struct AppAktivierung;
struct SolarKollektorfeldObjekt {
  uint8_t* Einstellung;  // settings record (block 1)
  uint8_t* Laufzeit;     // run-time record (volatile: sensor link, slot, name)
};
struct SolarSpeicherObjekt {
  uint8_t* Einstellung;
  uint8_t* Laufzeit;
  AppAktivierung* Aktivierung;       // the activation switch's slot and mode
  uint16_t* AktivierungsVerbindung;  // the activation switch's link id
};
const SolarKollektorfeldObjekt& Solar_GetKollektorfeldObjekt(int32_t N);
const SolarSpeicherObjekt& Solar_GetSpeicherObjekt(int32_t N);

// The group's classes with descriptors and user functions.
void Solar_DefiniereKlassen(ZccUmgebung* Umgebung);
// Objects of a scheme with AA collector fields and BB stores: Kol1, Sp1..SpBB,
// Kol2, Kol3 (with four stores: Kol1, Kol2, Sp1..Sp4, Kol3), then classes
// 3..8. Returns the number of collector-field and store objects.
int32_t Solar_DefiniereObjekte(ZccUmgebung* Umgebung, int32_t AA, int32_t BB);

// ---- The processes as functions of their inputs (the classes gather them).

struct KollektorParameter {
  uint16_t Sensor;
  uint8_t ONot;
  int16_t TNot, HNot;
  uint8_t OMin;
  int16_t TMin, HMin;
};
void Kollektor_Schritt(KollektorZustand& Z, const KollektorParameter& P, int32_t Feld, int32_t T, uint8_t Status);
void Kollektor_Abschluss(KollektorZustand& Z);

constexpr int32_t SPEICHER_SENSOREN = 4;
struct SpeicherParameter {
  uint16_t Sensor[SPEICHER_SENSOREN];  // store, (unused), flow, return
  uint8_t Aktiv, FehlerPruefung, GrenzPruefung, MaxPruefung;
  int16_t TGrenze, HGrenze1, HGrenze2;
  int16_t Tmax, Hmax, Tsoll, Hsoll;
  int16_t dTein, dTaus, dTsoll, Anstieg;
  int8_t Vorrang;
  uint8_t MinDrehzahl;
  int16_t tMin;
};
struct Messung {
  int32_t T;
  uint8_t Status;
};
// Messwerte: the four store sensors' readings; Kollektor: the fields'.
void Speicher_Schritt(SpeicherZustand& Z, const SpeicherParameter& P, int32_t Speicher, bool Fahrenheit,
                      const Messung (&Messwerte)[SPEICHER_SENSOREN], const Messung (&Kollektor)[SOLAR_KOLLEKTORFELDER]);
// Messwerte: the store sensors' readings, store 1 first.
void Speicher_Abschluss(SpeicherZustand& Z, const Messung (&Messwerte)[SOLAR_SPEICHER]);

struct FreigabeEingaben {
  const KollektorZustand* Kollektoren;
  const SpeicherZustand* Speicher;
  const SolarBypassZustand* Bypass;
  const SolarExtWTZustand* ExtWT;
  const SolarDrainbackZustand* Drainback;
  const SolarBereitschaftZustand* Bereitschaft;
  uint8_t Volumenstromsperre;
  uint8_t Drucksperre;
  int32_t Schritt;  // seconds per pass
};
void Freigabe_Schritt(SolarFreigabeZustand& Z, const FreigabeEingaben& E);

// The updater of group 1 sets the names; see Solar_AktualisiereModul.
