// The application's start-up machine: one resumable run fills a framework
// environment from the settings (relay, output and sensor slots, actuator
// functions, block groups, the block update, the clean-up of what nobody
// claimed). It runs to its end at start-up and again and again in the
// background, so that a changed setting takes effect without an apply step.
#pragma once

#include <cstdint>

#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

struct AppStartKontext;
// One step of the machine; 1 while steps remain, 0 when done.
using AppStartSchrittFunktion = int32_t (*)(AppStartKontext* Kontext);

// The last step of a run.
constexpr uint8_t APP_START_LETZTER_SCHRITT = 13;

struct AppStartKontext {
  AppStartSchrittFunktion Schritt;  // always App_StartSchritt; callers call what is stored here
  ZccUmgebung* Umgebung;
  uint32_t Argument;  // handed to the environment's reset: 1 keeps callbacks and run-time data
  uint8_t SchrittNr;  // the next step
  ZccBlockIterator Iterator;  // the block update of steps 9 and 10
};

// Clears the context and sets it up for a run on the environment; returns
// the argument.
uint32_t App_InitStartKontext(ZccUmgebung* Umgebung, uint32_t Argument, AppStartKontext* Kontext);
// Performs the step the context stands at: 1 while steps remain (also after
// the last), 0 once the run is over (and on every later call).
int32_t App_StartSchritt(AppStartKontext* Kontext);
// A whole run in one go; returns the last step result (0).
int32_t App_KonfiguriereVollstaendig(ZccUmgebung* Umgebung, uint32_t Argument);
// The relay and output set-up with the scheme set-up for a newly chosen
// scheme; the masks after groups 2 and 7 are cleared.
Zvm_Error App_KonfiguriereMitSchema(ZccUmgebung* Umgebung, uint32_t Argument, uint32_t Systemcode);
// Applies the configuration again to every block group through its
// updater, in the order of the group table (block_groups.h); the last
// updater's result.
Zvm_Error App_AktualisiereKonfiguration(ZccUmgebung* Umgebung);
// A whole run on a copy of the environment (the user interface's working
// copy) that leaves the run-time data it shares with the controller as it
// was.
Zvm_Error App_KonfiguriereKopie(ZccUmgebung* Umgebung);
