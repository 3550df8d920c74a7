// Block group 3: the system optional functions. Sixteen slots (Anlage_Wf1
// .. Anlage_Wf16), each holding one object of one of eleven classes; the
// slot is the object number, the class its Type. This is the group as a
// whole: its definition and update, what all classes share (create, delete,
// object data), and the helpers the class bindings (system_opt_*.cpp) use.
#pragma once

#include <cstdint>

#include "control/system_opt/system_opt_function_block_logic.h"
#include "control/system_opt/system_opt_heat_transfer_logic.h"
#include "control/system_opt/system_opt_mixer_logic.h"
#include "control/system_opt/system_opt_return_admixing_logic.h"
#include "control/system_opt/system_opt_switching_logic.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "values/named_values.h"

constexpr int32_t ANLAGE_WF_GRUPPE = 3;
constexpr int32_t ANLAGE_WF_PLAETZE = 16;
constexpr int32_t ANLAGE_WF_KLASSEN = 12;
static_assert(Anlage_Wf_FirstNumber == 1 && Anlage_Wf_LastNumber == ANLAGE_WF_PLAETZE);

// The classes (a slot's Type). Class 7 is retired: a slot holding it is
// cleared at the next definition.
enum : int32_t {
  ANLAGE_WF_PARALLELRELAIS = 1,
  ANLAGE_WF_MISCHER = 2,
  ANLAGE_WF_BOILERLADUNG = 3,
  ANLAGE_WF_FEHLERRELAIS = 4,
  ANLAGE_WF_WAERMEAUSTAUSCH = 5,
  ANLAGE_WF_FESTSTOFFKESSEL = 6,
  ANLAGE_WF_ZIRKULATION_ALT = 7,
  ANLAGE_WF_RUECKLAUFANHEBUNG = 8,
  ANLAGE_WF_FUNKTIONSBLOCK = 9,
  ANLAGE_WF_STRAHLUNGSSCHALTER = 10,
  ANLAGE_WF_RLBEIMISCHUNG = 11,
  ANLAGE_WF_VOLUMENSTROMUEBERWACHUNG = 12,
};

// Step 2 of the start-up machine: the group, its classes and the objects of
// the slots in use, then their IO.
void AnlageWf_DefiniereGruppe(ZccUmgebung* Umgebung);
// After every configuration change: each object's name and menu ids, the
// list of functions in processing order, the names a new function of each
// class would get.
Zvm_Error AnlageWf_Aktualisiere(ZccUmgebung* Umgebung);
// 1 while fewer than 16 slots hold a function.
int32_t AnlageWf_IstFreierPlatzVorhanden();
// A reference output: a relay, or a signal output when its high byte is 2.
void AnlageWf_ZerlegeBezugsrelais(int32_t Referenz, int32_t* Relais, int32_t* Ausgang);

// The slot's object data: 40 bytes of the run-time data area that each
// class reads as its own state, zeroed when the slot's class changes.
union AnlageWfDaten {
  FunctionBlockState Funktionsblock;
  MixerState Mischer;
  ReturnIncreaseState Ruecklaufanhebung;
  BoilerLoadingState Boilerladung;
  HeatExchangeState Waermeaustausch;
  SolidFuelBoilerState Feststoffkessel;
  ErrorRelayState Fehlerrelais;
  IrradiationSwitchState Strahlungsschalter;
  FlowMonitoringState Volumenstromueberwachung;
  ParallelRelayState Parallelrelais;
  ReturnAdmixingState RLBeimischung;
  uint8_t Bytes[40];
};
static_assert(sizeof(AnlageWfDaten) == 40);

// One slot: its first value id, its settings record (AnlageWfEinstellung,
// 204 bytes) and run-time record (AnlageWfZustand, 48 bytes), the class byte
// and data of its object, and the values of place n of the sorted list.
struct AnlageWfObjekt {
  ValueId Wurzel;
  uint8_t* Einstellung;
  uint8_t* Zustand;
  uint8_t* Klasse;
  AnlageWfDaten* Daten;
  ValueId SortiertName, SortiertStatus, SortiertMenuId, SortiertStatusMenuId;
};
// Slot 1..16; the empty entry (all null) otherwise.
const AnlageWfObjekt& AnlageWf_GetObjekt(int32_t Slot);

// ---- User functions shared by all classes.
int32_t AnlageWf_DarfErzeugen(ZccUmgebung* Umgebung, const ZccBlockReferenz* Klasse);
void AnlageWf_Erzeuge(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
void AnlageWf_SetzeZurueck(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
void* AnlageWf_GetObjektDaten(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);

// ---- For the class bindings.
using AnlageW = Anlage_WfWert;
// The slot 1..16 of an object reference; 0 for none.
int32_t AnlageWf_Platz(const ZccBlockReferenz* Objekt);
inline int32_t AnlageWf_Lies(int32_t Platz, AnlageW Glied) { return Value_GetMember(Platz, Glied); }
inline ValueId AnlageWf_Id(int32_t Platz, AnlageW Glied) { return Value_IdOf(Platz, Glied); }
// The activation setting gives status 10 (active).
bool AnlageWf_Aktiviert(const ZccUmgebung* Umgebung, int32_t Platz);
// The slot's weekly timer now: 6 none (or its option off), 9 outside its
// windows, 10 inside.
int32_t AnlageWf_Schaltuhr(const ZccUmgebung* Umgebung, int32_t Platz);
// The minimum speed of the actuator of Relais1 (100 without one).
int32_t AnlageWf_MinDrehzahl(int32_t Platz);
// Links the sensor slot Nr with the capability and function number, under
// the object's key, when Option holds (else the slot number is cleared);
// the link goes to the run-time member Funktion.
void AnlageWf_VerbindeSensor(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, bool Option, AnlageW Nr,
                             AnlageW Funktion, uint16_t Faehigkeit, uint8_t FunktionsNr);
// Renews the actuator record a relay member names and links its relay.
void AnlageWf_VerbindeRelais(ZccUmgebung* Umgebung, int32_t Platz, AnlageW Nr);
// The activation switch (mode 2) and the weekly timer of classes that have one.
void AnlageWf_VerbindeAktivierung(ZccUmgebung* Umgebung, int32_t Platz);
void AnlageWf_HalteSchaltuhr(ZccUmgebung* Umgebung, int32_t Platz);
// The °C or °F (K or °R) member of a pair, by the environment's unit.
int32_t AnlageWf_Einheit(const ZccUmgebung* Umgebung, int32_t Platz, AnlageW Celsius, AnlageW Fahrenheit);
// A request of pulses on a relay function (priority 75, value 100, on and
// off time); nothing for function 0.
void AnlageWf_Pulse(ZccUmgebung* Umgebung, uint16_t Funktion, const Pulse& P);
// A value 0..100 on input 1 of a relay function (priority 75); nothing for
// function 0.
void AnlageWf_Stelle(ZccUmgebung* Umgebung, uint16_t Funktion, int32_t Wert);
// The slot's Status and Status_Anzeige.
void AnlageWf_SchreibeStatus(const ZccBlockReferenz* Objekt, int32_t Status, int32_t Anzeige);

// The parameter record of most classes: the slot's sensor links and relay
// functions beside the logic's settings.
template <typename Logik>
struct AnlageWfParameter {
  uint16_t Sensor[4];
  uint16_t Relais[3];
  Logik L;
};
void AnlageWf_LiesVerbindungen(int32_t Platz, uint16_t (&Sensor)[4], uint16_t (&Relais)[3]);

// The process of a class: its object data and parameters, then Lauf
// (parameters, object data, result) reads the inputs, runs the step and
// posts; the result goes to the class's write-back.
template <typename Parameter, typename Ergebnis, typename Lauf>
Zvm_Error AnlageWf_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt, Lauf Schritt) {
  auto* D = static_cast<AnlageWfDaten*>(Zcc_GetBlockObjektDaten(Umgebung, Objekt));
  Parameter P{};
  if (D == nullptr || !Zcc_GetBlockObjektParameter(Umgebung, Objekt, &P)) return ZVM_OK;
  Ergebnis E{};
  Schritt(P, *D, E);
  Zcc_SetBlockObjektErgebnisse(Umgebung, Objekt, &E, 0);
  return ZVM_OK;
}

// The classes' descriptors and user functions (system_opt_*.cpp).
#define ANLAGE_WF_KLASSE(Name)                                     \
  extern const ZccBlockKlassenBeschreibung AnlageWf_##Name##Klasse; \
  extern const BenutzerFunktionen AnlageWf_##Name##Funktionen;
ANLAGE_WF_KLASSE(Parallelrelais)
ANLAGE_WF_KLASSE(Mischer)
ANLAGE_WF_KLASSE(Boilerladung)
ANLAGE_WF_KLASSE(Fehlerrelais)
ANLAGE_WF_KLASSE(Waermeaustausch)
ANLAGE_WF_KLASSE(Feststoffkessel)
ANLAGE_WF_KLASSE(Ruecklaufanhebung)
ANLAGE_WF_KLASSE(Funktionsblock)
ANLAGE_WF_KLASSE(Strahlungsschalter)
ANLAGE_WF_KLASSE(RLBeimischung)
ANLAGE_WF_KLASSE(Volumenstromueberwachung)
#undef ANLAGE_WF_KLASSE
