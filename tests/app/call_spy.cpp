/*
 * Records calls to chosen controller functions for the tests, and lets a test run a hook at a call
 * or put a fixed result in the function's place. Each ZVM_SPY line defines a wrapper that passes
 * its name to Enter; depending on the answer it returns the set result or calls the real function.
 * Enter consults one process-wide Spy, which a test prepares with Reset, Only, Fail and OnCall and
 * reads with Take. That state is read and written under its mutex, so wrapped functions may be
 * called from several threads.
 */
#include "app/call_spy.h"

#include <map>
#include <mutex>
#include <set>

#include "kernel/error.h"

struct Zvm_Thread;
// Only pointers to these types pass through the wrappers, so declarations without a definition are
// enough.
struct Zvm_TimerGroup;
struct Zvm_RingBuffer;
struct RedsState;

namespace callspy {
namespace {

struct Spy {
  std::mutex Mutex;
  std::vector<std::string> Calls;
  std::set<std::string> Only;
  // An entry stays until Reset, so the function is replaced on each call, not just on the next
  // one.
  std::map<std::string, int32_t> Fail;
  std::map<std::string, std::function<void()>> Hooks;
};

Spy& State() {
  // Built at the first use, so a wrapper that runs during static initialization already finds it
  // constructed.
  static Spy Instance;
  return Instance;
}

}  // namespace

void Reset() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().Calls.clear();
  State().Only.clear();
  State().Fail.clear();
  State().Hooks.clear();
}

std::vector<std::string> Take() {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  std::vector<std::string> Calls;
  // Swapping under the lock empties the list in the same step, so a call from another thread lands
  // either in this result or in the next one. Filter, hooks and results stay set.
  Calls.swap(State().Calls);
  return Calls;
}

void Only(const std::vector<std::string>& Names) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  // Replaces the earlier filter instead of adding to it.
  State().Only = std::set<std::string>(Names.begin(), Names.end());
}

// Any Result, even 0, keeps the real function from running, because Enter reports that an entry
// exists and not whether its value is an error.
void Fail(const std::string& Name, int32_t Result) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().Fail[Name] = Result;
}

void OnCall(const std::string& Name, std::function<void()> Hook) {
  std::lock_guard<std::mutex> Lock(State().Mutex);
  State().Hooks[Name] = std::move(Hook);
}

// Records the call and runs its hook; true with *Result when the function is
// to fail instead of running.
bool Enter(const char* Name, int32_t* Result) {
  // The hook is copied under the lock and run after it is released. The mutex is not recursive, so
  // a hook that calls Take, Fail or a wrapped function would otherwise deadlock.
  std::function<void()> Hook;
  bool Fails = false;
  {
    std::lock_guard<std::mutex> Lock(State().Mutex);
    Spy& S = State();
    // A recorded result ("Name=...") is let through by its name.
    std::string Key(Name);
    // "Controller_MainCycle=0/500" becomes "Controller_MainCycle". Without a '=' find gives npos
    // and the whole name stays.
    Key = Key.substr(0, Key.find('='));
    // The filter limits only the recording; hooks and set results work for names that it leaves
    // out.
    if (S.Only.empty() || S.Only.count(Key)) S.Calls.emplace_back(Name);
    auto Found = S.Hooks.find(Name);
    if (Found != S.Hooks.end()) Hook = Found->second;
    auto Failing = S.Fail.find(Name);
    // A null Result marks a wrapper that cannot replace its function.
    if (Failing != S.Fail.end() && Result != nullptr) {
      *Result = Failing->second;
      Fails = true;
    }
  }
  // Fails is settled before the hook runs, so a Fail made inside the hook acts from the next call
  // on.
  if (Hook) Hook();
  return Fails;
}

}  // namespace callspy

// ld --wrap sends the calls of Mangled to the wrapper and gives the real
// function the name __real_<Mangled>.
#define ZVM_SPY(Name, Mangled, Params, Args)            \
  Zvm_Error Real_##Name Params asm("__real_" Mangled);  \
  Zvm_Error Wrap_##Name Params asm("__wrap_" Mangled);  \
  Zvm_Error Wrap_##Name Params {                        \
    Zvm_Error Result = 0;                               \
    if (callspy::Enter(#Name, &Result)) return Result;  \
    return Real_##Name Args;                            \
  }
// There is no result to replace, so Enter gets null and the real function runs each time.
#define ZVM_SPY_VOID(Name, Mangled, Params, Args)  \
  void Real_##Name Params asm("__real_" Mangled);  \
  void Wrap_##Name Params asm("__wrap_" Mangled);  \
  void Wrap_##Name Params {                        \
    callspy::Enter(#Name, nullptr);                \
    Real_##Name Args;                              \
  }

// Platform start and the host components.
ZVM_SPY(Host_BindPlatform, "_Z17Host_BindPlatformv", (), ())
ZVM_SPY(Controller_InitPlatform, "_Z23Controller_InitPlatformv", (), ())
ZVM_SPY(Uart_Initialize, "_Z15Uart_InitializeiPKiPKP14Zvm_RingBuffer",
        (int32_t C, const int32_t* B, Zvm_RingBuffer* const* T), (C, B, T))
ZVM_SPY(Led_Initialize, "_Z14Led_InitializeiPKi", (int32_t C, const int32_t* P), (C, P))
ZVM_SPY(Display_Initialize, "_Z18Display_Initializeiii", (int32_t T, int32_t W, int32_t H), (T, W, H))
ZVM_SPY(Buttons_Initialize, "_Z18Buttons_InitializeiPKi", (int32_t C, const int32_t* P), (C, P))
ZVM_SPY(Input_Initialize, "_Z16Input_InitializeiPKi", (int32_t C, const int32_t* P), (C, P))
ZVM_SPY(Output_Initialize, "_Z17Output_InitializeiPKi", (int32_t C, const int32_t* P), (C, P))
ZVM_SPY(Rtc_Initialize, "_Z14Rtc_Initializev", (), ())
ZVM_SPY(Storage_Initialize, "_Z18Storage_InitializeiPKi", (int32_t C, const int32_t* P), (C, P))
ZVM_SPY(File_Initialize, "_Z15File_Initializeii", (int32_t A, int32_t B), (A, B))
ZVM_SPY(Host_InitializationCompleted, "_Z28Host_InitializationCompletedv", (), ())
ZVM_SPY(Zvm_Config_Initialize, "_Z21Zvm_Config_Initializev", (), ())
ZVM_SPY(RedundantStorage_Initialize, "_Z27RedundantStorage_InitializeP9RedsState", (RedsState * S), (S))
ZVM_SPY(RedundantStorage_LoadAtStartup, "_Z30RedundantStorage_LoadAtStartupP9RedsState", (RedsState * S), (S))
// The application's start-up.
ZVM_SPY(Menu_InitHelpers, "_Z16Menu_InitHelpersv", (), ())
ZVM_SPY(Controller_InitFramework, "_Z24Controller_InitFrameworkv", (), ())
ZVM_SPY(Anzeige_Initialisiere, "_Z21Anzeige_Initialisierev", (), ())
ZVM_SPY_VOID(Menu_CreateQueue, "_Z16Menu_CreateQueuev", (), ())
ZVM_SPY_VOID(Menu_InstallLoop, "_Z16Menu_InstallLoopP14Zvm_TimerGroup", (Zvm_TimerGroup * G), (G))
ZVM_SPY(Bus_Initialisiere, "_Z17Bus_Initialisierev", (), ())
ZVM_SPY(SdKarte_Initialisiere, "_Z21SdKarte_Initialisierev", (), ())
ZVM_SPY(App_StarteModule, "_Z16App_StarteModulev", (), ())
ZVM_SPY_VOID(Controller_EnableKeyEvents, "_Z26Controller_EnableKeyEventsv", (), ())
ZVM_SPY(Platform_RunTimerLoop, "_Z21Platform_RunTimerLoopv", (), ())
ZVM_SPY(Zvm_Threading_Run, "_Z17Zvm_Threading_Runv", (), ())
// The main cycle's steps.
ZVM_SPY(Rtc_SetTime, "_Z11Rtc_SetTimei", (int32_t T), (T))
ZVM_SPY(Rtc_GetTime, "_Z11Rtc_GetTimePiS_", (int32_t * T, int32_t* S), (T, S))
ZVM_SPY(RedundantStorage_ProcessSM, "_Z26RedundantStorage_ProcessSMP9RedsState", (RedsState * S), (S))
// A pass with its result and wake-up time: "Controller_MainCycle=R/W".
int32_t Real_Controller_MainCycle(uint32_t*) asm("__real__Z20Controller_MainCyclePj");
int32_t Wrap_Controller_MainCycle(uint32_t*) asm("__wrap__Z20Controller_MainCyclePj");
// Recorded after the real pass returns, because the name needs its result; calls made during the
// pass therefore stand before it in the list.
int32_t Wrap_Controller_MainCycle(uint32_t* WakeUpUs) {
  int32_t Result = Real_Controller_MainCycle(WakeUpUs);
  std::string Name = "Controller_MainCycle=" + std::to_string(Result);
  // With a null pointer the wake-up part is missing: "Controller_MainCycle=0".
  if (WakeUpUs != nullptr) Name += "/" + std::to_string(*WakeUpUs);
  callspy::Enter(Name.c_str(), nullptr);
  return Result;
}

// The main cycle's yield point is an idle of no time; a thread's sleep idles
// longer.
void Real_Platform_EnterIdleMode(uint32_t) asm("__real__Z22Platform_EnterIdleModej");
void Wrap_Platform_EnterIdleMode(uint32_t) asm("__wrap__Z22Platform_EnterIdleModej");
void Wrap_Platform_EnterIdleMode(uint32_t Ticks) {
  // The two names let a test filter or hook the yield point apart from longer idles.
  callspy::Enter(Ticks == 0 ? "Platform_EnterIdleMode(0)" : "Platform_EnterIdleMode", nullptr);
  Real_Platform_EnterIdleMode(Ticks);
}
// The mangled string holds the length of the name and the parameter types: 28 characters and v for
// none here, Pj for the uint32_t* of Bus_Task below. A changed signature needs a new string here
// and in the link options.
ZVM_SPY(Controller_StepSequenceSlice, "_Z28Controller_StepSequenceSlicev", (), ())
ZVM_SPY(Controller_ProductionTestStep, "_Z29Controller_ProductionTestStepv", (), ())
ZVM_SPY(Bus_Task, "_Z8Bus_TaskPj", (uint32_t * W), (W))
ZVM_SPY(App_VerarbeiteSchalteingang, "_Z27App_VerarbeiteSchalteingangv", (), ())
ZVM_SPY(Bus_Tick20ms, "_Z12Bus_Tick20msv", (), ())
ZVM_SPY(RedundantStorage_TickSM, "_Z23RedundantStorage_TickSMP9RedsState", (RedsState * S), (S))
ZVM_SPY_VOID(Settings_CountDownWriteLocks, "_Z28Settings_CountDownWriteLocksv", (), ())
ZVM_SPY(Controller_OneSecondStep, "_Z24Controller_OneSecondStepv", (), ())
ZVM_SPY(Bus_TickSekunde, "_Z15Bus_TickSekundev", (), ())
ZVM_SPY_VOID(SdKarte_Wecke, "_Z13SdKarte_Weckev", (), ())
