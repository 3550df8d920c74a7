/*
 * Runs the pump on two time scales. In the block's own step Verarbeite takes the settings from
 * Fuelle, reads the switch, lets Pump_Step decide, posts the relay and signal, and hands the
 * result to Schreibe for the live values. Between those steps App_VerarbeiteSchalteingang
 * debounces the raw switch and writes the outputs directly. The two paths meet in Entprellung and
 * in the output numbers and values that DefiniereIO and Schreibe store, so the direct write
 * depends on both having run.
 */
#include "control/heat_metering/heat_exchanger_pump.h"

#include "control/common/actuator_records.h"
#include "control/common/actuators.h"
#include "control/common/app.h"
#include "control/common/block_binding.h"
#include "control/common/sensors.h"
#include "control/common/test_support.h"
#include "control/heat_metering/heat_exchanger_pump_logic.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

constexpr int32_t Objekt = 2;
constexpr uint8_t FnPumpe = 67;     // the pump's relay function
constexpr uint8_t FnSchalter = 2;   // its switch input's function
// What the pump posts on its own actuator function beside the direct
// requests on its relay and signal output: nothing (0), at the priority
// below the functions' standard, so that the record stays in use.
constexpr uint8_t PumpenKanal = 1;
constexpr int8_t PumpenPrioritaet = 0x55;

int32_t Lies(ValueId Id) { return Value_GetNumber(Id); }
void Setze(ValueId Id, int32_t Wert) { Value_SetRawById(Id, Wert); }

struct Speicher {
  PumpState Zustand;
};
Speicher Pumpe;
// Advanced only by the 20-ms step; Verarbeite reads its Level, so a closing already accepted there
// also counts in the next second.
SwitchDebounce Entprellung;

// Gates both the class definition and the 20-ms step: the pump must be enabled and have a switch
// number above 0.
bool SchalterAktiv() {
  return Lies(Id_Anlage_WTUmwaelzpumpe_Aktiviert_Modus) != 0 && Lies(Id_Anlage_WTUmwaelzpumpe_SensorSchalter_Nr) > 0;
}

void* Daten(ZccUmgebung*, const ZccBlockReferenz*) { return &Pumpe; }

// The relay and signal output of the pump's actuator record, kept for the
// 20-ms step.
void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz*) {
  // An id already stored is kept; only a missing one is built, and this happens before the
  // actuator is connected.
  if (Lies(Id_Anlage_WTUmwaelzpumpe_Relais_Funktion) == 0) {
    App_SetzeWert(Id_Anlage_WTUmwaelzpumpe_Relais_Funktion, App_BildeFunktionsId(FnPumpe, 1), 0);
  }
  const uint16_t Funktion =
      Aktoren_VerbindeAktor(U, 1, BlockBinding_Variable<int8_t>(Id_Anlage_WTUmwaelzpumpe_Relais_Nr));
  const int32_t Aktor = Lies(Id_Anlage_WTUmwaelzpumpe_Relais_Nr);
  // The record number is checked against its range before it is used to look up a member. Without
  // a connection both output numbers become 0, which Verarbeite takes as no output to post to.
  const bool Gebunden = Funktion != 0 && Aktor >= 1 && Aktor <= Aktor_LastNumber;
  Setze(Id_Anlage_WTUmwaelzpumpe_ARelais_OutputNr, Gebunden ? Value_GetMember(Aktor, AktorWert::RelaisNr) : 0);
  Setze(Id_Anlage_WTUmwaelzpumpe_AAusgang_OutputNr, Gebunden ? Value_GetMember(Aktor, AktorWert::AusgangNr) : 0);
  Setze(Id_Anlage_WTUmwaelzpumpe_SensorSchalter_Funktion,
        Aktoren_VerbindeSensorMitMaske(U, 1, BlockBinding_Variable<int8_t>(Id_Anlage_WTUmwaelzpumpe_SensorSchalter_Nr),
                                       ZCC_SENSOR_SCHALTER, FnSchalter, 1));
  // Stays 0 when there is no activation record, so the stored function id is then cleared.
  uint16_t Verbindung = 0;
  if (auto* A = BlockBinding_Variable<AppAktivierung>(Id_Anlage_WTUmwaelzpumpe_Aktiviert_SensorSchalter_Nr)) {
    Aktoren_VerbindeAktivierungsSchalter(U, 1, A, &Verbindung);
  }
  Setze(Id_Anlage_WTUmwaelzpumpe_Aktiviert_SensorSchalter_Funktion, Verbindung);
}

// Fuelle fills this through an untyped pointer, so Verarbeite must pass exactly this type.
struct Parameter {
  PumpParameters Logik;
  uint16_t Schalter;
  uint16_t Funktion;
  int32_t Relais, Ausgang;
};

int32_t Fuelle(ZccUmgebung*, const ZccBlockReferenz*, void* Ziel) {
  auto* Z = static_cast<Parameter*>(Ziel);
  if (Z == nullptr) return 0;
  PumpParameters& P = Z->Logik;
  P.Enabled = Lies(Id_Anlage_WTUmwaelzpumpe_Aktiviert_Modus) != 0;
  P.TargetSpeed = Lies(Id_Anlage_WTUmwaelzpumpe_SollDrehzahl);
  P.RunOn = Lies(Id_Anlage_WTUmwaelzpumpe_ONachlauf) != 0;
  P.RunOnTime = Lies(Id_Anlage_WTUmwaelzpumpe_Nachlaufzeit);
  P.Rest = Lies(Id_Anlage_WTUmwaelzpumpe_ORuhemodus) != 0;
  // Pump_Step counts one per call, so the setting is scaled to calls: 5 gives 1800, which the rest
  // countdown, divided by 60, shows as 30 at the start.
  P.RestDuration = Lies(Id_Anlage_WTUmwaelzpumpe_RuhemodusDauer) * 360;
  Z->Schalter = static_cast<uint16_t>(Lies(Id_Anlage_WTUmwaelzpumpe_SensorSchalter_Funktion));
  Z->Funktion = static_cast<uint16_t>(Lies(Id_Anlage_WTUmwaelzpumpe_Relais_Funktion));
  Z->Relais = Lies(Id_Anlage_WTUmwaelzpumpe_ARelais_OutputNr);
  Z->Ausgang = Lies(Id_Anlage_WTUmwaelzpumpe_AAusgang_OutputNr);
  return 1;
}

Zvm_Error Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  Parameter P{};
  // Without the object's memory or its parameters the step ends before the state, the outputs or
  // the live values change.
  if (S == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  PumpInputs E{};
  E.Switch = BlockBinding_ReadSensor(U, P.Schalter);
  // The sensor value may still be the old one when the 20-ms step has already started the pump;
  // the debounced level keeps this step from switching it off again.
  E.Debounced = Entprellung.Level;
  PumpResult Ergebnis{};
  Pump_Step(P.Logik, E, S->Zustand, Ergebnis);
  if (Ergebnis.Post) {
    if (P.Relais > 0) Zcc_SetRelaisWert(U, P.Relais, Ergebnis.Relay);
    if (P.Ausgang > 0) Zcc_SetAusgangWert(U, P.Ausgang, static_cast<int16_t>(Ergebnis.Signal));
    if (P.Funktion != 0) Zcc_SetEingangsWertByAktorFunktion(U, P.Funktion, PumpenKanal, PumpenPrioritaet, 0);
  }
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

int32_t Schreibe(ZccUmgebung*, const ZccBlockReferenz*, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const PumpResult*>(Quelle);
  if (E == nullptr) return 0;
  Setze(Id_Anlage_WTUmwaelzpumpe_Status, E->PumpStatus);
  Setze(Id_Anlage_WTUmwaelzpumpe_SchalterZustand, E->SwitchOn ? 1 : 0);
  // Each countdown is shown only in its own phase and is 0 otherwise, so at most one of the two is
  // above 0.
  Setze(Id_Anlage_WTUmwaelzpumpe_Status_Nachlaufzeit_Countdown, E->PumpStatus == PUMP_RUN_ON ? E->RunOnLeft : 0);
  Setze(Id_Anlage_WTUmwaelzpumpe_Status_Ruhemodus_Countdown, E->PumpStatus == PUMP_REST ? E->RestLeft : 0);
  // What the 20-ms step writes when the switch closes between the seconds.
  Setze(Id_Anlage_WTUmwaelzpumpe_ARelais_OutputValue, 100);
  // Refreshed in every step, even while the pump is off, so that a direct start uses the same
  // speed Pump_Step would give.
  Setze(Id_Anlage_WTUmwaelzpumpe_AAusgang_OutputValue, Lies(Id_Anlage_WTUmwaelzpumpe_SollDrehzahl));
  return 1;
}

constexpr ZccBlockKlassenBeschreibung Beschreibung = {nullptr, nullptr, nullptr, Verarbeite, nullptr, nullptr};
constexpr BenutzerFunktionen Funktionen = {nullptr, nullptr, nullptr, DefiniereIO, Daten, Fuelle, Schreibe};

}  // namespace

void WTPumpe_DefiniereKlasse(ZccUmgebung* U) {
  if (!SchalterAktiv()) return;
  Zcc_DefiniereBlockKlasse(U, WT_PUMPE_GRUPPE, WT_PUMPE_KLASSE, 1, &Beschreibung);
  Zcc_SetBlockKlassenBenutzerFunktionen(U, WT_PUMPE_GRUPPE, WT_PUMPE_KLASSE, &Funktionen);
  Zcc_DefiniereBlockObjekt(U, WT_PUMPE_GRUPPE, WT_PUMPE_KLASSE, Objekt, 1);
  Zcc_AktualisiereBloecke(U, WT_PUMPE_GRUPPE, WT_PUMPE_KLASSE, 1);
}

Zvm_Error App_VerarbeiteSchalteingang() {
  if (!SchalterAktiv()) return ZVM_OK;
  const int32_t Roh = Sensoren_LiesSchalterJetzt(Lies(Id_Anlage_WTUmwaelzpumpe_SensorSchalter_Nr));
  // A negative reading is no switch state; the debouncer keeps its count and level as they were.
  if (Roh < 0) return ZVM_OK;
  // True only once per accepted closing. An opening changes the level but writes nothing here,
  // because the run-on and the rest mode are decided in Pump_Step.
  if (SwitchDebounce_Step(Entprellung, Roh != 0)) {
    Aktoren_SchreibeDirekt(Lies(Id_Anlage_WTUmwaelzpumpe_ARelais_OutputNr),
                           Lies(Id_Anlage_WTUmwaelzpumpe_ARelais_OutputValue),
                           Lies(Id_Anlage_WTUmwaelzpumpe_AAusgang_OutputNr),
                           Lies(Id_Anlage_WTUmwaelzpumpe_AAusgang_OutputValue));
  }
  return ZVM_OK;
}

// State and debouncer are cleared together; a level left on would make the first Pump_Step see a
// closed switch.
Zvm_Error WTPumpe_Starte() {
  Pumpe = Speicher{};
  Entprellung = SwitchDebounce{};
  return ZVM_OK;
}

void WTPumpe_ResetForTest() { WTPumpe_Starte(); }
