// A table-driven hierarchical state machine: events go to the innermost
// state first and bubble up to its ancestors; transitions run the exit and
// entry handlers along the way.
#pragma once

#include <cstdint>

#include "kernel/error.h"

struct Zvm_Hsm;

// Handler results.
enum : uint32_t {
  ZVM_HSM_HANDLED = 0,
  ZVM_HSM_NOT_HANDLED = 1,  // offer the event to the parent
  ZVM_HSM_TRANSITION = 2,   // go to the state written into *NextState
  ZVM_HSM_CONSUMED = 3,
};

// Event kinds: entry and exit calls of the engine; the users dispatch their
// periodic step and received events.
enum : uint8_t {
  ZVM_HSM_ENTRY = 0,
  ZVM_HSM_EXIT = 1,
  ZVM_HSM_STEP = 2,
  ZVM_HSM_EVENT = 3,
};

constexpr uint8_t ZVM_HSM_NONE = 255;
// States nest at most this deep.
constexpr int32_t ZVM_HSM_MAX_DEPTH = 8;

using Zvm_HsmHandler = uint32_t (*)(Zvm_Hsm* Machine, void* EventData, uint8_t Kind, uint8_t* NextState);

// One row of a constant state table.
struct Zvm_HsmState {
  Zvm_HsmHandler Handler;
  uint8_t Parent;        // ZVM_HSM_NONE for a top state
  uint8_t InitialChild;  // ZVM_HSM_NONE for a leaf
  uint8_t Spare[2];
};

struct Zvm_Hsm {
  uint8_t CurrentState;
  const Zvm_HsmState* Table;
  uint32_t LastResult;
};

Zvm_Error Zvm_Hsm_Init(Zvm_Hsm* Machine, const Zvm_HsmState* Table, uint8_t InitialState);
// Enters the current state from its outermost ancestor down to its initial
// leaf, which becomes the current state.
Zvm_Error Zvm_Hsm_Start(Zvm_Hsm* Machine, void* EventData);
Zvm_Error Zvm_Hsm_Dispatch(Zvm_Hsm* Machine, void* EventData, uint8_t Kind);
// 1 for the current state, 2 for one of its first seven ancestors, else 0.
int32_t Zvm_Hsm_IsInState(const Zvm_Hsm* Machine, uint8_t State);
// The state's initial leaf followed by its ancestors, ZVM_HSM_NONE above the
// outermost one.
void Zvm_Hsm_BuildPath(const Zvm_Hsm* Machine, uint8_t State, uint8_t Path[ZVM_HSM_MAX_DEPTH]);
