/*
 * Forwards value changes to whatever table is installed: the macro makes one routine per name, and
 * each hands its four arguments to Run with a pointer to the table member of the same name. Value
 * descriptions can therefore hold fixed functions while the work behind them is exchanged at run
 * time.
 */
#include "ranges/change_hooks.h"

#include "ranges/test_support.h"

namespace {

const RangeChangeHooks* Installed = nullptr;

// The table may leave members null; such a change is dropped just as if no table were installed.
void Run(ValueChangeRoutine RangeChangeHooks::*Routine, ValueId Id, const ValueDescriptor* Descriptor,
         uint32_t OldValue, uint32_t NewValue) {
  const RangeChangeHooks* Hooks = Installed;
  if (Hooks != nullptr && Hooks->*Routine != nullptr) (Hooks->*Routine)(Id, Descriptor, OldValue, NewValue);
}

}  // namespace

void Range_InstallChangeHooks(const RangeChangeHooks* Hooks) { Installed = Hooks; }

void Range_ResetChangeHooksForTest() { Installed = nullptr; }

// Name is both the function and the table member, so a new hook needs a member of exactly that
// name.
#define ZVM_CHANGE_HOOK(Name)                                                                       \
  void Name(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue, uint32_t NewValue) { \
    Run(&RangeChangeHooks::Name, Id, Descriptor, OldValue, NewValue);                               \
  }

ZVM_CHANGE_HOOK(AktorAuswahl_OnChange)
ZVM_CHANGE_HOOK(AktorAuswahl_OnChangeModus)
ZVM_CHANGE_HOOK(AktorAuswahl_OnChangeORelais)
ZVM_CHANGE_HOOK(AktorAuswahl_OnChangeOAusgang)
ZVM_CHANGE_HOOK(AktorAuswahl_OnChangeRelaisNr)
ZVM_CHANGE_HOOK(AktorAuswahl_OnChangeAusgangNr)
ZVM_CHANGE_HOOK(Value_OnChangeUeberwaermeabfuhr)
ZVM_CHANGE_HOOK(Value_OnChangeRelaisAktivierung)
ZVM_CHANGE_HOOK(Value_OnChangeAnforderungRelais)
ZVM_CHANGE_HOOK(Value_OnChangeAnforderungAusgang)
ZVM_CHANGE_HOOK(Value_OnChangeBetriebsart)
ZVM_CHANGE_HOOK(AktorAuswahl_DrehzahlGeaendert)
ZVM_CHANGE_HOOK(Wmz_ImpulszaehlerUebertragGeaendert)

#undef ZVM_CHANGE_HOOK
