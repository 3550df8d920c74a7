// The user interface's start-up and the hooks the controller core calls.
#pragma once

#include <cstdint>

#include "kernel/error.h"
#include "values/value_table.h"

struct ZccUmgebung;
struct Zvm_TimerGroup;

// The event thread's timer group, on which the menu loop runs (the
// application sets it before the start-up).
void Anzeige_SetEventTimerGroup(Zvm_TimerGroup* Group);

// User-interface start-up: the menu event queue and its drain on the event
// thread's timer group. A negative status ends the controller's start-up.
Zvm_Error Anzeige_Initialisiere();
// The application's one-second hook, run by the one-second timer interrupt.
int32_t Anzeige_Sekundentakt();
// The default page handler that pages of their own fall back to; non-zero
// when it handled the event.
uint32_t Anzeige_MenueSeitenHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2);

// The value-set hook: after every value set with notification, the unit
// copies of the value, the menu language, a chosen scheme preset or system
// number (not while the settings are locked), the change tracking, and the
// commissioning wizard's note of the confirmed value.
void Anzeige_HookSetValue(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value);
// The other value hooks: a value without storage is computed (the actuator
// readings among them); the default format.
int32_t Anzeige_HookGetValue(ValueId Id, const ValueDescriptor* Descriptor);
uint32_t Anzeige_HookFormatValue(ValueId Id, const ValueDescriptor* Descriptor, int32_t Value, uint32_t Flags);

// Takes a copy of the controller's environment for the screens: the whole
// record, with the copy's callback table cleared so that nothing done on the
// copy reaches the hardware. Marks the copy new.
void Anzeige_UebernimmUmgebung(const ZccUmgebung* Umgebung);
// The user interface's working copy of the environment.
ZccUmgebung* Anzeige_GetUmgebung();
// The start-up machine's full run on an environment (mode 1) with the
// actuator part of its run-time data kept as it was.
void Anzeige_KonfiguriereUmgebungNeu(ZccUmgebung* Umgebung);
// After a configuration change in the menus: the same on the working copy
// (whose run-time data is the controller's own), then the configuration is
// applied again to every block group.
Zvm_Error Anzeige_KonfiguriereNeuUndAktualisiere();
// 1 once the controller handed its environment over (the plant is known to
// the screens and the value ranges); 0 before.
uint32_t Anzeige_HatUmgebung();
// 1 when a copy arrived since the last call; clears the mark.
uint32_t Anzeige_NimmNeueUmgebung();
