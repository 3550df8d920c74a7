/*
 * Keeps one atomic pointer to the hook table in force, so readers always find a table, even before
 * the first installation.
 */
#include "control/common/control_hooks.h"

#include <atomic>

namespace {

int32_t No() { return 0; }
PulseInput* NoPulseInput(int32_t, int32_t) { return nullptr; }
uint16_t NoMenu() { return 0; }
void OpenNothing(uint16_t) {}
void Nothing() {}
void KeepNothing(const ZccUmgebung*) {}

// The last five hooks stay null, so their callers must test them before calling.
const ControlAppHooks NotStarted = {No, No, No, NoPulseInput, NoMenu, NoMenu, OpenNothing, Nothing, KeepNothing, nullptr, nullptr, nullptr, nullptr, nullptr};
std::atomic<const ControlAppHooks*> Installed{&NotStarted};

}  // namespace

// Only the pointer is kept: the caller's table must outlive its use.
void Control_InstallAppHooks(const ControlAppHooks* Hooks) {
  Installed.store(Hooks != nullptr ? Hooks : &NotStarted, std::memory_order_release);
}

const ControlAppHooks& Control_AppHooks() { return *Installed.load(std::memory_order_acquire); }
