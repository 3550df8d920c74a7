// One second of the system optional functions that move heat into a store
// through one relay, apart from the value store and the framework: boiler
// loading (class 3) by two store sensors, heat exchange (class 5) by the
// difference of a source and a sink with speed control, and the solid-fuel
// boiler (class 6) with its optional target temperature and mixer.
// Temperatures are in 0.1 of the environment's unit, differences in 0.1 K or
// 0.1 degR; the bindings fill the parameters and post the results.
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"

// Status codes of these functions (and of the others of the group).
enum : int32_t {
  ANLAGE_WF_NICHT_AKTIV = 6,
  ANLAGE_WF_FEHLER = 8,
  ANLAGE_WF_AUS = 9,
  ANLAGE_WF_EIN = 10,
};
// The slot's shown status while the weekly timer keeps the function off.
constexpr int32_t ANLAGE_WF_ANZEIGE_SCHALTUHR = 11;

// The shown status of a function with the common fill: 6 when not enabled,
// 11 while the weekly timer is outside its windows, else 0.
int32_t AnlageWf_Anzeige(bool Enabled, int32_t Timer);

// ---- Boiler loading.
struct BoilerLoadingParameters {
  bool Enabled;
  int32_t Timer;  // weekly-timer state: 6 none, 9 outside its windows, 10 inside
  int32_t TEin, TAus;
};
struct BoilerLoadingInputs {
  SensorReading Oben, Unten;
};
struct BoilerLoadingState {
  uint8_t Bedarf1, Bedarf2, Laden;
};
struct BoilerLoadingResult {
  int32_t Status, Relay, Anzeige;
};
void BoilerLoading_Step(const BoilerLoadingParameters& P, const BoilerLoadingInputs& E, BoilerLoadingState& Z,
                        BoilerLoadingResult& R);

// ---- Heat exchange.
struct HeatExchangeParameters {
  bool Enabled;
  int32_t Timer;
  int32_t dTEin, dTAus, dTSoll, Anstieg;
  int32_t TMax;     // of the sink
  int32_t TMin;     // of the source
  int32_t HMinMax;  // hysteresis of both limits
  int32_t MinDrehzahl;
};
struct HeatExchangeInputs {
  SensorReading Quelle, Senke;
};
struct HeatExchangeState {
  uint8_t Differenz, SenkeMaximum, QuelleMinimum;
  int32_t Drehzahlstufen;
};
struct HeatExchangeResult {
  int32_t Status, Relay, Anzeige;
  int32_t Differenz;  // source minus sink while the exchange runs, else 0
};
void HeatExchange_Step(const HeatExchangeParameters& P, const HeatExchangeInputs& E, HeatExchangeState& Z,
                       HeatExchangeResult& R);

// ---- Solid-fuel boiler.
struct SolidFuelBoilerParameters {
  bool Enabled;
  bool Fahrenheit;  // the fixed hystereses are taken in the environment's unit
  bool OZieltemperatur, OMischer;
  int32_t dTEin, dTAus, dTSoll, Anstieg;
  int32_t TMax;  // of the store
  int32_t TMin;  // of the boiler
  int32_t TZiel;
  int32_t MischerAuf, MischerZu;  // dTAuf, dTZu
  int32_t MischerIntervall;       // seconds
  int32_t MinDrehzahl;
};
struct SolidFuelBoilerInputs {
  SensorReading Kessel, Speicher, Ziel, Mischer;
};
struct SolidFuelBoilerState {
  uint8_t Differenz, SpeicherMaximum, KesselMinimum, ZielErreicht;
  int32_t Drehzahlstufen;
};
// A pulse request on a mixer relay: on for Ein seconds, then off for Aus;
// Ein 0 for none.
struct Pulse {
  int32_t Ein, Aus;
};
struct SolidFuelBoilerResult {
  int32_t Status, Pumpe, Anzeige;
  Pulse Auf, Zu;      // Relais2 opens, Relais3 closes
  int32_t Richtung;   // 0 none, 1 Relais2 pulsing, 2 Relais3 pulsing
};
void SolidFuelBoiler_Step(const SolidFuelBoilerParameters& P, const SolidFuelBoilerInputs& E, SolidFuelBoilerState& Z,
                          SolidFuelBoilerResult& R);
