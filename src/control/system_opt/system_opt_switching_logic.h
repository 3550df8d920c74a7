// One second of the four small system optional functions, apart from the
// value store and the framework: the error relay (class 4), the irradiation
// switch (class 10), the flow monitoring (class 12) and the parallel relay
// (class 1, whose step also serves the pumps and valves of the heat
// demands' group with their temperature conditions).
#pragma once

#include <cstdint>

#include "control/common/block_logic.h"
#include "control/system_opt/system_opt_heat_transfer_logic.h"

// ---- Error relay: on while the controller has an error.
struct ErrorRelayParameters {
  bool Enabled;
  uint32_t Fehlermaske;
};
struct ErrorRelayState {
  uint32_t Fehlermaske;
};
struct ErrorRelayResult {
  int32_t Status, Relay;
};
void ErrorRelay_Step(const ErrorRelayParameters& P, ErrorRelayState& Z, ErrorRelayResult& R);

// ---- Irradiation switch: on while the irradiation reaches the threshold,
// each change after a delay.
enum : uint8_t {
  STRAHLUNG_AUS = 0,
  STRAHLUNG_EINSCHALTEN = 1,
  STRAHLUNG_EIN = 2,
  STRAHLUNG_AUSSCHALTEN = 3,
};
struct IrradiationSwitchParameters {
  bool Enabled, Invertiert;
  int32_t Schwelle;
  int32_t VerzoegerungS;
};
struct IrradiationSwitchInputs {
  int32_t Einstrahlung;  // as read
  int32_t Sekunden;      // since the last pass
};
struct IrradiationSwitchState {
  uint8_t Zustand;
  int16_t Timer;
};
struct IrradiationSwitchResult {
  int32_t Status, Relay;
  int32_t Phase;       // 17 while waiting to switch on, else 0
  int32_t PhaseTimer;  // seconds left of that wait
};
void IrradiationSwitch_Step(const IrradiationSwitchParameters& P, const IrradiationSwitchInputs& E,
                            IrradiationSwitchState& Z, IrradiationSwitchResult& R);

// ---- Flow monitoring: a reference actuator that runs without flow for the
// monitoring time is blocked until a reset.
struct FlowMonitoringParameters {
  bool Enabled;
  int32_t UeberwachungS;
  bool Ruecksetzen;  // a reset the user asked for, taken once
};
struct FlowMonitoringInputs {
  bool BezugLaeuft;        // the reference relay or output is active
  bool BezugsrelaisAktiv;  // the reference relay is (for the status)
  int32_t Volumenstrom;    // as read
  int32_t Sekunden;        // since the last pass
};
struct FlowMonitoringState {
  uint16_t Zaehler;
  uint8_t Gesperrt;
};
struct FlowMonitoringResult {
  int32_t Status;
  bool Sperre;  // post the block on the reference
};
void FlowMonitoring_Step(const FlowMonitoringParameters& P, const FlowMonitoringInputs& E, FlowMonitoringState& Z,
                         FlowMonitoringResult& R);

// ---- Parallel relay: follows a reference relay or output, with an
// optional start delay and run-on (by time, or by a temperature).
enum : uint8_t {
  PARALLEL_AUS = 0,
  PARALLEL_VERZOEGERUNG = 1,
  PARALLEL_EIN = 2,
  PARALLEL_NACHLAUF = 3,
};
struct ParallelRelayParameters {
  bool Enabled, Invertiert;
  int32_t Minimum;  // the least value while on (0: none)
  bool OVerzoegerung;
  int32_t VerzoegerungS;
  bool ONachlauf;
  int32_t NachlaufS;
  bool MitSensor;  // a temperature sensor is linked
  bool StartNachTemperatur;
  int32_t TStart;
  bool NachlaufNachTemperatur;
  int32_t TNachlauf;
  // The framework's manual mode of a shared pump or valve: off, minimum,
  // maximum and on fix the output and show as the status; 0 (the system
  // optional functions) and automatic follow the reference.
  uint8_t Betriebsart;
};
struct ParallelRelayInputs {
  int32_t Bezug;  // the larger of the reference relay's and output's value, %
  SensorReading Temperatur;
};
struct ParallelRelayState {
  uint8_t StartErreicht, NachlaufErreicht, Zustand;
  uint16_t Timer;
  uint8_t LetzterWert;
};
struct ParallelRelayResult {
  int32_t Status, Relay;
  int32_t Phase;  // 0 none, 1 start delay, 2 run-on
  int32_t Rest;   // seconds left of that phase
};
void ParallelRelay_Step(const ParallelRelayParameters& P, const ParallelRelayInputs& E, ParallelRelayState& Z,
                        ParallelRelayResult& R);
