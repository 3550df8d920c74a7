/*
 * Supplies the callbacks that let a function block run the holiday dissipation of excess heat as a
 * thermostat. Erzeuge claims an actuator record and Loesche gives it back; DefiniereIO connects
 * sensor and relay and stores the sensor's function id, which Parameter later hands to the block
 * along with the temperatures. The record number and the function ids live in the value store,
 * while the block's memory is the static Zustand.
 */
#include "control/solar/solar_excess_heat.h"

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/test_support.h"
#include "control/system_opt/system_opt_function_block.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"

namespace {

constexpr uint8_t FnRelais = 18;
constexpr uint8_t FnSensor = 17;

FunctionBlockState Zustand;

int8_t* RelaisNr() { return BlockBinding_Variable<int8_t>(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Nr); }
bool Aktiviert() { return Value_GetNumber(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Aktiviert) != 0; }

void Erzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const uint16_t Id = App_BildeFunktionsId(FnRelais, static_cast<uint8_t>(R->Instanz));
  // The id stored here is the one the record is claimed under, so Parameter can name the relay by
  // it.
  App_SetzeWert(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Funktion, Id, 0);
  App_SetzeWert(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Nr, Aktoren_BelegeAktorMitRelais(U, Id, 0), 0);
}

void Loesche(ZccUmgebung* U, const ZccBlockReferenz*) {
  const int8_t* Nr = RelaisNr();
  // No record is held at 0 or below. Setting the number to 0 after the release keeps a second call
  // from freeing a record that has since gone to another function.
  if (Nr == nullptr || *Nr <= 0) return;
  Aktoren_GebeAktorFrei(U, *Nr);
  App_SetzeWert(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Nr, 0, 0);
}

void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  Value_SetRawById(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Sensor1_Funktion,
                   Aktoren_VerbindeSensorMitMaske(
                       U, 1, BlockBinding_Variable<int8_t>(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Sensor1_Nr),
                       ZCC_SENSOR_TEMPERATUR, FnSensor, static_cast<uint8_t>(R->Schluessel)));
  // A record chosen while the dissipation is off is given back.
  Aktoren_VerbindeAktor(U, Aktiviert() ? 1 : 0, RelaisNr());
}

// The block reference is not looked at, so the memory suits a single object.
void* Daten(ZccUmgebung* U, const ZccBlockReferenz*) { return Zcc_HatLaufzeitDaten(U) ? &Zustand : nullptr; }

// The holiday's thermostat: on at the switch-on temperature, off at the
// switch-off temperature below it, no timer. Its option is set: the block
// holds back a thermostat whose option is off, and the relay would never
// run.
int32_t Parameter(ZccUmgebung* U, const ZccBlockReferenz*, void* Ziel) {
  auto* P = static_cast<FunktionsblockParameter*>(Ziel);
  if (P == nullptr) return 0;
  const bool F = BlockBinding_IsFahrenheit(U);
  P->Thermostat1 = static_cast<uint16_t>(Value_GetNumber(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Sensor1_Funktion));
  P->Relais = static_cast<uint16_t>(Value_GetNumber(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Funktion));
  FunctionBlockParameters& L = P->Logik;
  // Both must hold: with the option on but 0 holiday days the block stays disabled.
  L.Enabled = Value_GetNumber(Id_Urlaubsfunktion_Tage) != 0 && Aktiviert();
  L.OThermostat1 = true;
  L.TTh1Ein = Value_GetNumber(F ? Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TEin_F
                                 : Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TEin_C);
  L.TTh1Aus = Value_GetNumber(F ? Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_F
                                 : Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_TAus_C);
  L.Timer = FUNKTIONSBLOCK_NICHT_AKTIV;
  return 1;
}

}  // namespace

// The last slot, where the screed class has its result writer, is empty: these callbacks write no
// results back to the values.
const BenutzerFunktionen Solar_UeberwaermeabfuhrFunktionen = {nullptr, Erzeuge, Loesche, DefiniereIO,
                                                              Daten,   Parameter, nullptr};

void SolarUeberwaerme_ResetForTest() { Zustand = FunctionBlockState{}; }
