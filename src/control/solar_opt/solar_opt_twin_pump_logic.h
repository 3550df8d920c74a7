// The twin pump (class 11 of the solar optional functions), apart from the
// value store and the framework: a reference pump that another function
// drives and a twin relay take turns. After each demand period in which the
// running pump has run its switch-over time the next demand goes to the other
// pump; with flow monitoring, no flow for the delay locks the running pump and
// hands over; a reset unlocks and test-runs the locked pump.
#pragma once

#include <cstdint>

#include "control/solar_opt/solar_opt_logic.h"

enum : uint8_t {
  ZWILLING_BEREIT_REFERENZ = 0,  // idle, the next demand goes to the reference pump
  ZWILLING_REFERENZ = 1,
  ZWILLING_BEREIT_ZWILLING = 2,
  ZWILLING_ZWILLING = 3,
  ZWILLING_TEST_REFERENZ = 5,
  ZWILLING_TEST_ZWILLING = 7,
  ZWILLING_GESPERRT = 8,  // both pumps locked
};
// What the twin pump posts on its actuator connections.
enum class ZwillingAusgabe : uint8_t {
  Aus,           // no demand: both pumps left to nobody
  Referenz,      // the reference pump runs on its own request
  Zwilling,      // the twin relay takes the reference's request, the reference is held off
  TestReferenz,  // the reference pump at 100
  TestZwilling,  // the twin relay at 100
  Gesperrt,      // both held off
};

struct ZwillingParameters {
  bool Enabled;
  uint32_t Laufzeit;  // switch-over run time, seconds
  bool Flussueberwachung;
  bool Ruecksetzen;
  uint32_t Verzoegerung;  // seconds without flow before a lock
};
struct ZwillingInputs {
  bool Anforderung;  // the reference actuator is asked to run
  SensorReading Fluss;
  uint32_t Schritt;
};
// The object's memory (16 bytes of the slot).
struct ZwillingDaten {
  uint8_t Zustand;
  uint8_t ZwillingGesperrt, ReferenzGesperrt;
  uint8_t Sperrcode;  // 0 none, 1 reference, 2 twin, 3 both
  uint32_t Laufzeit;  // seconds
  uint32_t OhneFluss;
};
struct ZwillingResult {
  int32_t Status;
  int32_t Sperrcode;
  ZwillingAusgabe Ausgabe;
  int32_t Reserve;  // the pump standing by: 0 none, 1 the twin relay, 2 the reference pump
};
void Zwilling_Step(const ZwillingParameters& P, const ZwillingInputs& E, ZwillingDaten& D, ZwillingResult& R);
// The length of a test run after a reset: the flow delay and 29 s more.
constexpr uint32_t ZWILLING_TESTZUSCHLAG = 29;
