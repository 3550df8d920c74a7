// The block groups, one row each, in the order in which the start-up
// machine defines them (its steps 0 to 8) and in which the configuration is
// applied again to every group (App_AktualisiereKonfiguration): the two
// orders are the same. A new group fills its row: the definition of its
// classes and objects, its updater, and nothing else changes.
#pragma once

#include <cstdint>

#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

struct BlockGroupRow {
  uint8_t Group;  // block group; 8 for the step that registers one class of group 8
  uint8_t Class;  // the class of group 8 the step registers; 0 for a whole group
  // Defines the group's classes and objects and runs its block update.
  // Argument is the start-up machine's (1 keeps the environment's callbacks
  // and run-time data).
  void (*Define)(ZccUmgebung* Umgebung, uint32_t Argument);
  // Applies the configuration again after a run (names, menu ids); null for
  // a group without one.
  Zvm_Error (*Update)(ZccUmgebung* Umgebung);
  // What the step records after the definition (the relays and outputs
  // taken so far); null for nothing.
  void (*After)(ZccUmgebung* Umgebung);
};

constexpr int32_t APP_BLOCK_GROUP_ROWS = 9;
// Row k is step k of the start-up machine.
extern const BlockGroupRow App_BlockGroupTable[APP_BLOCK_GROUP_ROWS];
