// State and host operations shared by both fake hosts.
#include "fakehost/common.h"

#include "app/controller.h"
#include "app/host_transfer.h"
#include "app/layer_hooks.h"
#include "app/test_support.h"
#include "bus/bus.h"
#include "bus/test_support.h"
#include "control/common/actuators.h"
#include "control/common/sensors.h"
#include "control/common/test_support.h"
#include "framework/test_support.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"
#include "kernel/listener.h"
#include "kernel/threading.h"
#include "platform/components.h"
#include "platform/config_blobs.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/test_support.h"
#include "presets/settings_defaults.h"
#include "presets/test_support.h"
#include "rpc/rpc_glue.h"
#include "rpc/test_support.h"
#include "storage/redundant_storage.h"
#include "storage/settings_storage.h"
#include "storage/test_support.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/test_support.h"
#include "ui/user_interface.h"
#include "util/config_records.h"
#include "util/test_support.h"
#include "values/edition.h"
#include "values/settings.h"
#include "values/test_support.h"
#include "values/text_line.h"
#include "values/value_access.h"

namespace fakehost {

// Keeps one process-wide record for the fake hosts and implements on it the Host_ calls for time,
// printing, scripted results, restarts and interrupt masking. Tests script and read that record
// through the fakehost functions, while the code under test reaches it through the Host_ calls.
// Clock, Ticks and StepPerRead are atomics used without a lock; the other values are read and
// written under Mutex. RunInterrupt and Host_SetInterruptsEnabled form a gate over Masked and
// InterruptCaller, and each wakes the other's waiters through GateChanged.
Shared& State() {
  static Shared Instance;
  return Instance;
}

// Run it with no thread inside or waiting at the interrupt gate: Masked and InterruptCaller are
// cleared without a notify on GateChanged.
void ResetCommon() {
  Shared& S = State();
  std::lock_guard<std::mutex> Lock(S.Mutex);
  S.Clock.store(0);
  S.Ticks.store(0);
  S.StepPerRead.store(0);
  S.Output.clear();
  S.BindResult = 0;
  S.InitializationCompletedResult = 0;
  S.FatalReports = 0;
  S.RestartTaken = false;
  S.Restarts = 0;
  S.MaskCalls.clear();
  S.Masked = false;
  S.InterruptCaller = std::thread::id();
}

// Leaves the Shared record alone, which is ResetCommon's part. components::Reset also puts the
// component clock's start at 0, so that clock reads 0 only once the host clock is back at 0 too.
void ResetSystem() {
  Zvm_Threading_Reset();
  Platform_ResetForTest();
  Controller_ResetForTest();
  Settings_ResetForTest();
  Edition_ResetForTest();
  Value_ResetForTest();
  Zvm_Error_ResetPool();
  Zvm_Listener_Init();
  Zvm_Config_ResetForTest();
  Platform_ClearConfigurationForTest();
  Controller_ResetKeyEventsForTest();
  Menu_ResetQueueForTest();
  Menu_ResetEngineForTest();
  Menu_ResetModelForTest();
  MenuEdit_ResetForTest();
  MenuDraw_ResetForTest();
  Rpc_ResetForTest();
  Zcc_FehlerAusgeben_ResetForTest();
  Text_ResetForTest();
  Components_ResetForTest();
  components::Reset();
  RedundantStorage_ResetForTest();
  Aktoren_ResetForTest();
  Sensoren_ResetForTest();
  Heizung_ResetForTest();
  Heizkreis_ResetForTest();
  AnlageWf_ResetForTest();
  SolarUeberwaerme_ResetForTest();
  SolarUrlaub_ResetForTest();
  SolarWf_ResetForTest();
  Wmz_ResetForTest();
  Estrich_ResetForTest();
  WTPumpe_ResetForTest();
  Bus_ResetForTest();
  Anzeige_ResetForTest();
  Settings_ResetDefaultsForTest();
  Schema_ResetPresetsForTest();
  Controller_ResetHostTransferForTest();
  SettingsStorage_ResetForTest();
  SdKarte_ResetForTest();
  App_UsePagesForTest(nullptr, 0);
  App_InstallHooks();
}

// Swapping empties Output under the same lock, so a second call returns only what was printed
// since the first.
std::string TakeOutput() {
  Shared& S = State();
  std::lock_guard<std::mutex> Lock(S.Mutex);
  std::string Text;
  Text.swap(S.Output);
  return Text;
}

// Looks at the clock without moving it, unlike Host_GetPrecisionTimer, so tests and the component
// clock can read it freely.
int64_t Now() { return State().Clock.load(); }
void SetNow(int64_t Microseconds) { State().Clock.store(Microseconds); }
void SetTicks(int64_t Ticks) { State().Ticks.store(Ticks); }
void SetClockStepPerRead(int64_t Microseconds) { State().StepPerRead.store(Microseconds); }

void SetBindResult(Zvm_Error Result) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().BindResult = Result;
}

void SetInitializationCompletedResult(Zvm_Error Result) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().InitializationCompletedResult = Result;
}

void SetRestartTaken(bool Taken) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().RestartTaken = Taken;
}

int Restarts() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  return State().Restarts;
}

int FatalReports() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  return State().FatalReports;
}

std::vector<bool> InterruptMaskCalls() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  return State().MaskCalls;
}

// Runs Call on the calling thread once interrupts are unmasked and no other interrupt call is
// running. Call must not start another RunInterrupt, which would wait for its own caller to
// finish.
void RunInterrupt(const std::function<void()>& Call) {
  Shared& S = State();
  {
    std::unique_lock<std::mutex> Lock(S.Mutex);
    S.GateChanged.wait(Lock, [&] { return !S.Masked && S.InterruptCaller == std::thread::id(); });
    // Claimed under the lock that checked the gate, so two callers cannot both enter.
    S.InterruptCaller = std::this_thread::get_id();
  }
  // Runs without the lock: Call may itself print or mask interrupts, and those take this
  // non-recursive mutex.
  Call();
  {
    std::lock_guard<std::mutex> Lock(S.Mutex);
    S.InterruptCaller = std::thread::id();
  }
  S.GateChanged.notify_all();
}

}  // namespace fakehost

using fakehost::State;

int64_t Host_GetPrecisionTimer() {
  fakehost::Shared& S = fakehost::State();
  // Returns the time before the step is added. With the clock at 100 and a step of 5, three reads
  // give 100, 105 and 110.
  return S.Clock.fetch_add(S.StepPerRead.load());
}

int64_t Host_GetPrecisionInterval(int64_t Microseconds) { return Microseconds; }

int64_t Host_GetTicksTimer() { return State().Ticks.load(); }

void Host_SetInterruptsEnabled(bool Enabled) {
  fakehost::Shared& S = State();
  {
    std::unique_lock<std::mutex> Lock(S.Mutex);
    // Recorded before the wait, so a mask call still held at the gate already shows in
    // InterruptMaskCalls.
    S.MaskCalls.push_back(Enabled);
    if (Enabled) {
      S.Masked = false;
    } else {
      // A mask waits for a running interrupt call to finish, unless the call
      // masks for itself, as the Java host's gate lets it.
      S.GateChanged.wait(Lock, [&] {
        return S.InterruptCaller == std::thread::id() || S.InterruptCaller == std::this_thread::get_id();
      });
      S.Masked = true;
    }
  }
  S.GateChanged.notify_all();
}

void Host_Print(const char* Text) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().Output += Text;
}

Zvm_Error Host_BindPlatform() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  return State().BindResult;
}

Zvm_Error Host_InitializationCompleted() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  return State().InitializationCompletedResult;
}

void Host_ProcessTimers() {}

void Host_ReportFatalError() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().FatalReports += 1;
}

// Only accepted requests are counted; a refused one leaves Restarts as it was.
Zvm_Error Host_RequestRestart() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  if (!State().RestartTaken) return ZVM_ERROR_NOT_SUPPORTED;
  State().Restarts += 1;
  return ZVM_OK;
}

// Ends the run by exception instead of ending the process. The report takes the printed text with
// it, so Output is empty afterwards.
void Host_Abort() {
  fakehost::FatalStop Stop;
  Stop.Report = fakehost::TakeOutput();
  throw Stop;
}
