// The control-step sequence: one entry of seven budgeted steps, started by
// the one-second step and advanced one step per main-cycle pass, so that the
// control work of a second is spread between the main cycle's other work.
#include "app/control_steps.h"

#include <atomic>
#include <iterator>

#include "app/production_test.h"
#include "app/test_support.h"
#include "bus/bus.h"
#include "control/common/actuators.h"
#include "control/common/optional_functions.h"
#include "control/common/sensors.h"
#include "control/common/startup_context.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_schrittfolgen.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "values/named_values.h"
#include "values/settings.h"

namespace {

constexpr uint32_t SliceBudget = 1000;
constexpr int32_t Sequence = 1;

uint32_t PerSecondStep(uint32_t, void*) {
  Controller_PerSecondStep(Aktoren_GetUmgebung());
  return ZCC_SCHRITT_FERTIG;
}

// Sensor conversion, the reconfiguration (set up, then run in slices), the
// environment for the screens, blocks, actuators, and the second's end.
ZccSchritt Steps[] = {
    {45, Sensoren_Schritt, nullptr},
    {55, App_KonfigurationEinrichten, nullptr},
    {70, App_KonfigurationScheibe, nullptr},
    {30, App_UmgebungUebergeben, nullptr},
    {30, Bloecke_Schritt, nullptr},
    {30, Aktoren_Schritt, nullptr},
    {30, PerSecondStep, nullptr},
};

struct ControlSteps {
  // The reconfiguration's context, handed to every step.
  AppStartKontext Context;
  ZccSchrittfolge Entry;
  ZccSchrittfolgenTabelle Table;
};

ControlSteps State;
// Read by the sensor conversion and the actuators, set by the screens.
std::atomic<int8_t> StartupDelay{0};
std::atomic<int8_t> InputHold{0};

void SetUpTable() {
  State.Entry = ZccSchrittfolge{0, nullptr, static_cast<int32_t>(std::size(Steps)), Steps, {}, nullptr};
  State.Table = ZccSchrittfolgenTabelle{&State.Context, 1, &State.Entry};
}

void CountDown(std::atomic<int8_t>& Counter) {
  int8_t Value = Counter.load();
  while (Value > 0 && !Counter.compare_exchange_weak(Value, static_cast<int8_t>(Value - 1))) {
  }
}


}  // namespace

Zvm_Error Controller_InitFramework() {
  StartupDelay.store(CONTROLLER_STARTUP_DELAY_SECONDS);
  Aktoren_LoescheAnforderungen();
  SetUpTable();
  Zcc_InitialisiereSchrittfolgen(&State.Table);
  ZccUmgebung* Environment = Aktoren_GetUmgebung();
  Aktoren_BindeUmgebung(Environment);
  App_KonfiguriereVollstaendig(Environment, 1);
  App_LoescheUnbestaetigteFunktionen(Environment);
  return ZVM_OK;
}

Zvm_Error Controller_StepSequenceSlice() {
  Zcc_VerarbeiteSchrittfolgen(&State.Table, SliceBudget);
  return ZVM_OK;
}

int32_t Controller_IsStepSequenceActive() { return Zcc_IstSchrittfolgeAktiv(&State.Table, Sequence) ? 1 : 0; }

Zvm_Error Controller_OneSecondStep() {
  if (Settings_IsWriteLocked()) {
    // Settings are being changed: no control step, only the manual modes.
    Aktoren_LoescheAnforderungen();
    Aktoren_AktualisiereRelais();
    Aktoren_AktualisiereAusgaenge();
    Zvm_Error Result = Bus_StarteSendezyklus(1);
    Menu_Tick();
    Menu_RequestRedraw();
    return Result;
  }
  // What the last run left is done now, so every step runs once a second.
  while (Zcc_IstSchrittfolgeAktiv(&State.Table, Sequence)) Zcc_VerarbeiteSchrittfolgen(&State.Table, SliceBudget);
  Zcc_StarteSchrittfolge(&State.Table, Sequence);
  return ZVM_OK;
}

Zvm_Error Controller_PerSecondStep(ZccUmgebung* Environment) {
  if (!Controller_IsProductionTestActive()) {
    Aktoren_AktualisiereRelais();
    Aktoren_AktualisiereAusgaenge();
  }
  Controller_UpdateStatistics(Environment);
  Controller_UpdateStatusMasks(Environment);
  Bus_StarteSendezyklus(StartupDelay.load() > 0 ? 1 : 0);
  CountDown(InputHold);
  CountDown(StartupDelay);
  return ZVM_OK;
}

int32_t Controller_IsStartupDelayOver() { return StartupDelay.load() == 0 ? 1 : 0; }

void Controller_SetInputHold(int32_t Resume) { InputHold.store(Resume == 0 ? CONTROLLER_INPUT_HOLD_SECONDS : 0); }

int32_t Controller_GetInputHold() { return InputHold.load(); }

void Controller_ResetControlStepsForTest() {
  State = ControlSteps{};
  SetUpTable();
  StartupDelay.store(0);
  InputHold.store(0);
}
